// A model message that a run raises at every packet (a data buffer that
// fills again whenever a packet has left it) is given once, with the count of
// the times the reference engine shows it.
#include <gtest/gtest.h>

#include <string>

#include "ReferenceEngine.h"
#include "engine/EngineFixture.h"
#include "engine/Simulation.h"

namespace tess::test {
namespace {

// Sources always ON, a slot every 100 us and small buffers: the buffers of a
// chain fill within the first second and fill again after every send.
void Flood(TForm1& f) {
  BuildChain(f, 3);
  SetRun(f, 1, 1, 7, true);
  f.OnToOnProbability = 1.0f;
  f.OffToOnProbability = 1.0f;
  f.DataGenerationInterval = 100;
  f.DataBufferSize = 50;
  f.VideoBufferSize = 20;
  f.SimulationDuration = 12;  // the routing at 10 s, no measured stream
}

TEST(CountedMessages, RepeatedBufferWarningIsGivenOnceWithTheReferencesCount) {
  TestForm reference, product;
  Flood(*reference);
  Flood(*product);
  ref::PrepareSimulation(*reference);
  ref::RunSimulation(*reference, 0);
  product->PrepareSimulation();
  product->RunSimulation(0);

  const int shown = reference.host.Count("Warning: DATA buffer is full");
  ASSERT_GT(shown, 100) << "the case should flood";
  const std::string once =
      "Warning: DATA buffer is full (" + std::to_string(shown) + " times in this simulation)";
  EXPECT_EQ(product.host.Count(once), 1);
  // Nothing else of the run is counted or repeated.
  for (const std::string& m : product.host.Messages)
    EXPECT_EQ(product.host.Count(m), 1) << m;
  EXPECT_EQ(product->SimulationEventCount, reference->SimulationEventCount);

  // A second simulation counts afresh.
  product.host.Clear();
  product->PrepareSimulation();
  product->RunSimulation(0);
  ASSERT_EQ(product.host.Messages.size(), 1u);
  EXPECT_EQ(product.host.Messages[0].rfind("Warning: DATA buffer is full (", 0), 0u);
}

// A message that came once is the message itself, as it always was: the
// stream's start fills a video buffer of two, and the next packet is due after
// the end of the run.
TEST(CountedMessages, MessageThatCameOnceIsGivenAsItIs) {
  TestForm reference, product;
  for (TestForm* t : {&reference, &product}) {
    BuildChain(**t, 1);
    SetRun(**t, 1, 1, 7, false);
    (*t)->VideoBufferSize = 2;
    (*t)->VideoPacketInterval = 2000000;
    (*t)->SimulationDuration = 11;
  }
  ref::PrepareSimulation(*reference);
  ref::RunSimulation(*reference, 0);
  product->PrepareSimulation();
  product->RunSimulation(0);
  ASSERT_EQ(reference.host.Count("Warning: VIDEO buffer is full"), 1);
  EXPECT_EQ(product.host.Messages, reference.host.Messages);
  EXPECT_EQ(product.host.Count("Warning: VIDEO buffer is full"), 1);
}

}  // namespace
}  // namespace tess::test
