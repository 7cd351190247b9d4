// The simulation class as a worker of its own: one object serves forms one
// after the other, and the medium draws from generators of its own when the
// form has them.
#include <gtest/gtest.h>

#include <memory>

#include "EngineFixture.h"
#include "engine/Simulation.h"

namespace tess::test {
namespace {

void Network(TForm1& f) {
  BuildNetwork(f,
               {{1, 100, 100, 0}, {2, 160, 100, 0}, {3, 220, 100, 0}, {4, 160, 160, 0},
                {5, 100, 40, 1}, {6, 220, 160, 0}},
               {{1, 2, 1.0f}, {2, 3, 2.0f}, {2, 4, 5.5f}, {3, 4, 11.0f}, {1, 5, 1.0f}, {4, 6, 1.0f}},
               {3, 4, 6});
  SetRun(f, 1, 1, 7, true);
}

struct Figures {
  float delay, jitter, throughput;
  unsigned long long draws, events;
  int nextDataPacket;
  bool operator==(const Figures&) const = default;
};

Figures Simulate(TForm1& f) {
  SimulateOnce(f);
  return {f.DelayOfSimulation[0], f.JitterOfSimulation[0], f.ThroughputOfSimulation[0],
          f.RandomDrawCount, f.SimulationEventCount, f.NextDataPacketID};
}

// A thread's object runs the tasks' forms in turn, each gone before the next
// one runs; every form gets what its own object would give it.
TEST(SimulationClass, OneObjectServesFormsInTurn) {
  auto shared = std::make_shared<Simulation>();
  for (unsigned seed : {1u, 2u, 3u}) {
    Figures own, reused;
    {
      TestForm f;
      Network(*f);
      f->RandomEngine.seed(seed);
      own = Simulate(*f);
    }
    {
      TestForm f;
      Network(*f);
      f->RandomEngine.seed(seed);
      f->SimulationEngine = shared;
      reused = Simulate(*f);
    }
    EXPECT_EQ(own, reused) << "seed " << seed;
    EXPECT_GT(own.draws, 0u);
  }
}

// With the medium's own generators, the data sources make the same traffic
// whatever the form's generator draws for the routing, and the senders are
// chosen the same way too.
TEST(SimulationClass, MediumDrawsFromItsOwnGenerators) {
  Figures figures[2];
  unsigned long long traffic[2] = {0, 0}, senders[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    TestForm f;
    Network(*f);
    f->RandomEngine.seed(100u + static_cast<unsigned>(i));  // the routing's draws differ
    f->OwnTrafficGenerator = true;
    f->TrafficEngine.seed(42);
    f->SenderEngine.seed(43);
    figures[i] = Simulate(*f);
    traffic[i] = f->TrafficDrawCount;
    senders[i] = f->SenderDrawCount;
    // Each slot draws once for every source with neighbours, at least.
    EXPECT_GE(traffic[i], 6ull * (100000000ull / 13000));
  }
  EXPECT_EQ(traffic[0], traffic[1]);
  EXPECT_EQ(senders[0], senders[1]);
  EXPECT_GT(senders[0], 0u);
  EXPECT_EQ(figures[0].nextDataPacket, figures[1].nextDataPacket);
  EXPECT_GT(figures[0].nextDataPacket, 1);
  // The form's own generator made only the routing's draws.
  EXPECT_LT(figures[0].draws, senders[0]);
}

}  // namespace
}  // namespace tess::test
