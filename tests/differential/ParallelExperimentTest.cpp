// The parallel mode of the experiment: every task on its own form with a
// generator seeded from (seed, variant, trial), so one thread and three
// threads write the same result files, byte for byte, and hand on the same
// rows of every task.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "runs/ExperimentReport.h"
#include "experiment/TaskRows.h"
#include "experiment/SmallNetworks.h"
#include "support/TestForm.h"

namespace tess::test {
namespace {

std::map<std::string, std::string> ResultFiles(const TempFolder& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("ResultingMatlabData", 0) == 0) files[name] = folder.Read(name);
  }
  return files;
}

void RemoveResultFiles(const TempFolder& folder) {
  for (const auto& [name, bytes] : ResultFiles(folder)) std::filesystem::remove(folder.path() / name);
}

TEST(ParallelExperiment, SameResultFilesForOneAndThreeThreadsAndOtherSeedsDiffer) {
  TestForm t;
  TForm1& f = *t;
  f.MemoNodeText.Lines.LoadFromFile(ExamplePath("base-a.txt"));
  f.ParseTopologyText();
  f.WorkingFolder = t.folder.path();
  f.CreateTopologySets(2);

  ExperimentOptions o;
  o.trials = 2;
  o.simulations = 1;
  o.firstAlgorithm = 1;
  o.lastAlgorithm = 3;
  std::map<std::string, std::string> rows;  // of the last run, by task
  o.onTaskFinished = [&](const TaskRecord& r) { rows[r.resultFile] = TaskRowsText(r, "run"); };
  auto run = [&](int jobs, unsigned seed) {
    RemoveResultFiles(t.folder);
    rows.clear();
    o.jobs = jobs;
    o.seed = seed;
    f.RunExperiment(o);
    return ResultFiles(t.folder);
  };
  const auto one = run(1, 1);
  ASSERT_EQ(one.size(), 6u);  // 3 variants x 2 trials
  const auto rowsOfOne = rows;
  ASSERT_EQ(rowsOfOne.size(), 6u);
  const auto three = run(3, 1);
  EXPECT_EQ(one, three);
  EXPECT_EQ(rows, rowsOfOne);
  // A task's files depend on its seed only: the same run again, and another
  // seed, which makes other networks' traffic and other figures.
  EXPECT_EQ(run(2, 1), one);
  EXPECT_NE(run(3, 2), one);
}

// In the task mode the data traffic of a simulation draws from a generator
// seeded from (seed, trial, topology, simulation) alone: the tasks of two
// variants of one trial, whose own generators differ, see the same ON/OFF
// traffic in every simulation (the same draws, sources and packets), while
// the routing and the choice of the sender go on drawing from the task's
// generator. Another seed gives other traffic; without pairing the traffic
// draws from the one generator, as in the window. (The network is a quiet
// chain: a data slot is drawn when the clock reaches it, and on a busy
// network the last slots before the end of a run may find no event left to
// reach them in one variant and one in another.)
TEST(PairedTraffic, EveryVariantOfATrialSeesTheSameTraffic) {
  TestForm maker;
  BuildCore(*maker, 0);  // gateway 1, source 12, member 13 in a chain
  maker->WorkingFolder = maker.folder.path();
  maker->MaxNumOfNonGWNodes = 2;  // one topology a trial
  maker->CreateTopologySets(1);
  auto task = [&](int item, unsigned seed, unsigned ownSeed, bool paired) {
    auto t = std::make_unique<TestForm>();
    TForm1& f = **t;
    f.WorkingFolder = maker.folder.path();
    f.MaxNumOfNonGWNodes = 2;
    f.NumOfSimulationsPerTopology = 3;
    f.RandomEngine.seed(ownSeed);
    ExperimentOptions o;
    o.seed = seed;
    o.pairedTraffic = paired;
    f.RunExperimentTrial(item, 0, o);
    return t;
  };
  auto sameTraffic = [](TForm1& a, TForm1& b) {
    bool same = a.TrafficDrawCount == b.TrafficDrawCount && a.TrafficEngine == b.TrafficEngine &&
                a.NextDataPacketID == b.NextDataPacketID;
    for (int n = 0; n < MAXNODENUM_CAP; ++n)
      same = same && a.NodeInformation[n].IsDataSourceOn == b.NodeInformation[n].IsDataSourceOn &&
             a.NodeInformation[n].DataDestination == b.NodeInformation[n].DataDestination;
    return same;
  };
  auto original = task(0, 7, 11, true);  // "Original Paper"
  auto lcrt = task(4, 7, 55, true);      // "LCRT Enh1"
  EXPECT_GT((*original)->TrafficDrawCount, 3u * 7000u);
  EXPECT_TRUE(sameTraffic(**original, **lcrt));
  EXPECT_GT((*original)->SenderDrawCount, 0u);
  EXPECT_EQ((*original)->SenderDrawCount, (*lcrt)->SenderDrawCount);
  EXPECT_FALSE((*original)->RandomEngine == (*lcrt)->RandomEngine);
  EXPECT_FALSE(sameTraffic(**original, **task(0, 8, 11, true)));

  auto one = task(0, 7, 11, false), other = task(4, 7, 55, false);
  EXPECT_EQ((*one)->TrafficDrawCount, 0u);
  EXPECT_EQ((*one)->SenderDrawCount, 0u);
  EXPECT_GT((*one)->RandomDrawCount, (*original)->RandomDrawCount);
  EXPECT_FALSE(sameTraffic(**one, **other));
}

// Two variants that build the same trees ("Original Paper" and "LCRT Enh1"
// on a 1 Mbps chain of gateway 1, source 12 and member 13, with nodes 14 and
// 15 beside the source and the member sending data) run alike in the task
// mode, whatever their own generators: the traffic and the choice of the
// sender draw from the simulation's generators, so every figure of every
// simulation is the same and the paired difference is zero with an interval
// of no width. Without pairing the same two tasks part.
TEST(PairedTraffic, VariantsThatRouteAlikeGiveAZeroDifference) {
  TestForm maker;
  maker->AddNode(1, 100, 100, 1);
  maker->AddNode(12, 180, 100, 0);
  maker->AddNode(13, 260, 100, 0);
  maker->AddNode(14, 180, 180, 0);
  maker->AddNode(15, 260, 180, 0);
  for (auto [a, b] : {std::pair{1, 12}, {12, 13}, {12, 14}, {13, 15}, {14, 15}})
    maker->CreateEdge(a, b, 1.0f, 1);
  maker->NodeInformation[13 - 1].IsMemberOfMulticastGroup[0] = true;
  maker->WorkingFolder = maker.folder.path();
  maker->MaxNumOfNonGWNodes = 4;  // one topology a trial
  maker->CreateTopologySets(1);
  auto rowsOf = [&](int item, unsigned ownSeed, bool paired) {
    std::vector<runs::ResultRow> rows;
    TestForm t;
    TForm1& f = *t;
    f.WorkingFolder = maker.folder.path();
    f.MaxNumOfNonGWNodes = 4;
    f.NumOfSimulationsPerTopology = 4;
    ExperimentOptions o;
    o.seed = 7;
    o.pairedTraffic = paired;
    o.onTaskFinished = [&](const TaskRecord& r) {
      auto parsed = ParseTaskRows(TaskRowsText(r, "run"));
      ASSERT_TRUE(parsed.has_value());
      for (int trial = 1; trial <= 3; ++trial) {
        parsed->trial = trial;  // the one set stands for three trials
        for (runs::ResultRow row : runs::RowsOfTask(*parsed)) rows.push_back(row);
      }
    };
    f.RandomEngine.seed(ownSeed);
    f.RunExperimentTrial(item, 0, o);
    EXPECT_GT(f.SenderDrawCount + f.RandomDrawCount, 1000u);
    return rows;
  };
  const auto original = rowsOf(0, 11, true);
  const auto lcrt = rowsOf(4, 55, true);
  ASSERT_EQ(original.size(), 3u);
  ASSERT_EQ(lcrt.size(), 3u);
  for (size_t i = 0; i < original.size(); ++i) {
    EXPECT_EQ(original[i].delayText, lcrt[i].delayText);
    EXPECT_EQ(original[i].jitterText, lcrt[i].jitterText);
    EXPECT_EQ(original[i].throughputText, lcrt[i].throughputText);
  }
  std::vector<runs::ResultRow> both = original;
  both.insert(both.end(), lcrt.begin(), lcrt.end());
  const auto differences = runs::PairedDifferences(both, 1);
  ASSERT_EQ(differences.size(), 5u);  // one variant against the baseline, five figures
  for (const runs::PairedDifference& d : differences) {
    EXPECT_EQ(d.variant, 5) << d.figure;
    EXPECT_EQ(d.trials, 3) << d.figure;
    EXPECT_EQ(d.mean, 0.0) << d.figure;
    EXPECT_EQ(d.low, 0.0) << d.figure;
    EXPECT_EQ(d.high, 0.0) << d.figure;
  }

  const auto apart = rowsOf(4, 55, false);
  const auto alone = rowsOf(0, 11, false);
  EXPECT_NE(alone[0].delayText + alone[0].jitterText, apart[0].delayText + apart[0].jitterText);
}

}  // namespace
}  // namespace tess::test
