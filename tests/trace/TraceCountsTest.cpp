// A trace against the engine's own state: for a table of networks, the
// trace's sends, receptions, queued and lost packets add up to what the run
// left in the form (sending times, reception times, data packet numbers,
// packets still queued), its rows give back the simulation's figures, and
// the run with a trace is the run without one.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "cli/Cli.h"
#include "engine/Simulation.h"
#include "support/TestForm.h"
#include "trace/TraceReader.h"
#include "trace/TraceSummary.h"
#include "trace/TraceWriter.h"

namespace tess::test {
namespace {

struct Case {
  const char* network;
  ParameterSet set;
  int item;  // variant's combo item
  bool data;
  int videoBuffer, dataBuffer;  // 0: the set's
};

// The form's figures and the state a run leaves, with and without a trace.
struct Ran {
  std::vector<int> airtime;                  // per active node
  std::vector<std::vector<int>> receptions;  // per active node
  int nextDataId = 0;
  float figures[5] = {};
};

void Load(TForm1& f, const Case& c) {
  std::string error;
  ASSERT_TRUE(cli::LoadTopology(f, ExamplePath(c.network), error)) << error;
  f.AssignEdgeRateGroups();
  f.ComboBoxAlgorithmSet.SetItemIndex(c.item);
  f.Edit1.Text = "12";
  f.Edit2.Text = "1";
  f.DataTrafficEnabled = c.data;
  if (c.videoBuffer) f.VideoBufferSize = c.videoBuffer;
  if (c.dataBuffer) f.DataBufferSize = c.dataBuffer;
}

Ran RunOnce(TForm1& f, trace::Sink* sink) {
  f.PrepareSimulation();
  f.Trace = sink;
  f.RunSimulation(0);
  f.Trace = nullptr;
  f.BuildVideoReceiverList(0);
  f.ComputeSimulationStatistics(0);
  Ran r;
  const int N = std::min(f.VideoDuration * f.VideoPacketsPerSecond, f.Cap.receptionTimes);
  for (int p = 0; p < f.NumOfActiveNodes; ++p) {
    const TNodeInformation& rec = f.NodeInformation[f.ActiveNodeList[p] - 1];
    r.airtime.push_back(rec.TotalTransmissionTime);
    r.receptions.emplace_back(rec.VideoPacketReceptionTime.data(), rec.VideoPacketReceptionTime + N);
  }
  r.nextDataId = f.NextDataPacketID;
  r.figures[0] = f.DelayOfSimulation[0];
  r.figures[1] = f.JitterOfSimulation[0];
  r.figures[2] = f.ThroughputOfSimulation[0];
  r.figures[3] = f.CoverageOfSimulation[0];
  r.figures[4] = f.DeliveryRatioOfSimulation[0];
  return r;
}

const Case kCases[] = {
    {"base-a.txt", ParameterSet::A, 3, true, 0, 0},   // "Enhanced TIA"
    {"base-a.txt", ParameterSet::A, 5, true, 0, 0},   // "LCRT Enh1"
    {"small-a.txt", ParameterSet::A, 7, true, 0, 0},  // "AllEnhancements"
    {"base-a.txt", ParameterSet::A, 1, false, 0, 0},  // video alone
    {"base-b.txt", ParameterSet::B, 5, true, 0, 0},
    {"base-a.txt", ParameterSet::A, 5, true, 3, 2},  // small buffers: packets are lost
};

TEST(TraceCounts, AddUpToTheEnginesOwnState) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.network) + " item " + std::to_string(c.item) +
                 (c.data ? "" : " video alone") + (c.videoBuffer ? " small buffers" : ""));
    TestForm plain(c.set), traced(c.set);
    Load(*plain, c);
    Load(*traced, c);
    trace::Writer writer({c.network, "", 1, 0, 0, 0});
    const Ran without = RunOnce(*plain, nullptr);
    const Ran with = RunOnce(*traced, &writer);
    // The trace changes nothing.
    EXPECT_EQ(with.airtime, without.airtime);
    EXPECT_EQ(with.receptions, without.receptions);
    EXPECT_EQ(with.nextDataId, without.nextDataId);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(with.figures[i], without.figures[i]) << i;

    ASSERT_TRUE(writer.Complete());
    trace::Trace t;
    std::string error;
    ASSERT_TRUE(trace::ParseTrace(writer.Text(), "trace", t, error)) << error;
    TForm1& f = *traced;
    const int N = std::min(f.VideoDuration * f.VideoPacketsPerSecond, VIDEO_RECEPTION_SLOTS);

    std::map<int, long long> airtime;
    std::map<int, std::vector<int>> receptions;
    std::map<int, int> videoLength, dataLength;
    long long dataNumbered = 0, drops = 0;
    std::map<int, int> queuedAt;  // data packet id -> node that holds it
    for (int p = 0; p < f.NumOfActiveNodes; ++p)
      receptions[f.ActiveNodeList[p]].assign(static_cast<size_t>(N), -1);
    for (const trace::Row& r : t.rows) {
      if (r.event == trace::Event::Send) airtime[r.node] += r.airtime;
      if (r.event == trace::Event::Clear) {
        for (auto& [n, v] : receptions) std::fill(v.begin(), v.end(), -1);
        for (auto& [n, l] : videoLength) l = 0;
      }
      if ((r.event == trace::Event::Receive || r.event == trace::Event::Wire) && r.id < N &&
          receptions.count(r.node))
        receptions[r.node][static_cast<size_t>(r.id)] = r.end;
      if (r.kind == trace::Kind::Data &&
          (r.event == trace::Event::Queue || r.event == trace::Event::Drop))
        ++dataNumbered;
      drops += r.event == trace::Event::Drop;
      if (r.event == trace::Event::Send || r.event == trace::Event::Queue)
        (r.kind == trace::Kind::Video ? videoLength : dataLength)[r.node] = r.length;
      // A data packet leaves the node that queued it, once.
      if (r.kind == trace::Kind::Data && r.event == trace::Event::Queue) queuedAt[r.id] = r.node;
      if (r.kind == trace::Kind::Data && r.event == trace::Event::Send) {
        ASSERT_TRUE(queuedAt.count(r.id)) << "data packet " << r.id << " sent, never queued";
        EXPECT_EQ(queuedAt[r.id], r.node) << "data packet " << r.id;
        queuedAt[r.id] = -1;
      }
    }
    for (int p = 0; p < f.NumOfActiveNodes; ++p) {
      const int n = f.ActiveNodeList[p];
      EXPECT_EQ(airtime[n], with.airtime[static_cast<size_t>(p)]) << "airtime of node " << n;
      EXPECT_EQ(receptions[n], with.receptions[static_cast<size_t>(p)])
          << "receptions of node " << n;
      std::vector<Simulation::QueuedVideo> video;
      std::vector<Simulation::QueuedData> data;
      f.SimulationEngine->QueuedPackets(n, video, data);
      EXPECT_EQ(videoLength[n], static_cast<int>(video.size())) << "video queued at node " << n;
      EXPECT_EQ(dataLength[n], static_cast<int>(data.size())) << "data queued at node " << n;
    }
    EXPECT_EQ(dataNumbered, with.nextDataId - 1);
    if (c.videoBuffer) {
      EXPECT_GT(drops, 0);
    }

    // The figures from the rows, as the statistics compute them.
    const trace::Summary s = trace::Summarise(t);
    EXPECT_EQ(s.delay, with.figures[0]);
    EXPECT_EQ(s.jitter, with.figures[1]);
    EXPECT_EQ(s.throughput, with.figures[2]);
    EXPECT_EQ(s.coverage, with.figures[3]);
    EXPECT_EQ(s.delivery, with.figures[4]);
  }
}

}  // namespace
}  // namespace tess::test
