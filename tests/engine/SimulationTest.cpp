// The simulation class as a worker of its own: one object serves forms one
// after the other, and its data sources can draw from a generator of their own.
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

// With a generator of their own, the data sources make the same traffic
// whatever the form's generator draws for the senders and the routing.
TEST(SimulationClass, DataSourcesDrawFromTheirOwnGenerator) {
  Figures figures[2];
  unsigned long long dataDraws[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    TestForm f;
    Network(*f);
    f->RandomEngine.seed(100u + static_cast<unsigned>(i));  // the senders' draws differ
    Mt19937 data(42);
    auto simulation = std::make_shared<Simulation>();
    simulation->SetDataTrafficSource(&data, &dataDraws[i]);
    f->SimulationEngine = simulation;
    figures[i] = Simulate(*f);
    // Each slot draws once for every source with neighbours, at least.
    EXPECT_GE(dataDraws[i], 6ull * (100000000ull / 13000));
  }
  EXPECT_EQ(dataDraws[0], dataDraws[1]);
  EXPECT_EQ(figures[0].nextDataPacket, figures[1].nextDataPacket);
  EXPECT_GT(figures[0].nextDataPacket, 1);
  // The form's own generator made only the senders' and the routing's draws.
  EXPECT_LT(figures[0].draws, dataDraws[0]);
}

}  // namespace
}  // namespace tess::test
