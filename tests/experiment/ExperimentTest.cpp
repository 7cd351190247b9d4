// The experiment loops: "Run Simulation" over stored topology sets and the
// trial button's growing experiment. The networks are small and mostly idle
// (ordinary nodes without links carry no traffic), so that a simulation is cheap.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "controls/SysUtils.h"
#include "experiment/SmallNetworks.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t p = 0;
  for (size_t q; (q = text.find("\r\n", p)) != std::string::npos; p = q + 2)
    out.push_back(text.substr(p, q - p));
  return out;
}

int Values(const std::string& line) {
  std::istringstream in(line);
  std::string w;
  int n = 0;
  while (in >> w) ++n;
  return n;
}

bool Exists(const TestForm& f, const std::string& name) { return fs::exists(f.folder.path() / name); }

ExperimentOptions Quick(int trials, int simulations, int first = 1, int last = -1) {
  ExperimentOptions o;
  o.trials = trials;
  o.simulations = simulations;
  o.firstAlgorithm = first;
  o.lastAlgorithm = last;
  return o;
}

TEST(RunExperiment, RunsTheSevenVariantsTwoToEightIntoTheirOwnResultFiles) {
  TestForm f;
  BuildCore(*f, 37);  // 39 ordinary nodes: one topology a trial
  SaveNetwork(*f, SetFile(1, 1));
  std::vector<int> variants;
  ExperimentOptions o = Quick(1, 1);
  o.onSimulationStart = [&](const ExperimentProgress& p) {
    variants.push_back(p.variant);
    EXPECT_EQ(p.trial, 1);
    EXPECT_EQ(p.topology, 1);
    EXPECT_EQ(p.simulation, 1);
    EXPECT_EQ(p.nonGWNodes, 39);
  };
  ASSERT_TRUE(f->Invoke([&] { f->RunExperiment(o); })) << f.host.Messages.front();
  EXPECT_EQ(variants, (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));
  EXPECT_FALSE(Exists(f, "ResultingMatlabDataTrial1Alg1.txt"));
  for (int a = 2; a <= 8; ++a) {
    const std::string name = "ResultingMatlabDataTrial1Alg" + std::to_string(a) + ".txt";
    SCOPED_TRACE(name);
    const auto lines = Lines(f.folder.Read(name));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "39 ");
    for (const auto& l : lines) EXPECT_EQ(Values(l), 1);
  }
  EXPECT_EQ(f->ComboBoxAlgorithmSet.ItemIndex, 7);
  EXPECT_EQ(f->LabelTrialNum.Caption, "Trial Number: 1 / 1");
  EXPECT_EQ(f->LabelNonGWNodeNum.Caption, "Non-GW Node Number: 39");
  EXPECT_EQ(f->LabelSimulationNo.Caption, "Simulation Number: 1 / 1");
  // The shortened run gives the parameter block its values back.
  EXPECT_EQ(f->NumOfTrials, 10);
  EXPECT_EQ(f->NumOfSimulationsPerTopology, 10);
}

TEST(RunExperiment, StepsThroughTheSetFilesWhileTheCountStaysWithinTheLargest) {
  TestForm f;
  // Counts 2, 6, ..., 42: eleven files, the last one of set A.
  for (int k = 1; k <= 12; ++k) {
    TestForm maker;
    BuildCore(*maker, 4 * (k - 1));
    maker->WorkingFolder = f.folder.path();
    SaveNetwork(*maker, SetFile(1, k));
  }
  ASSERT_TRUE(f->Invoke([&] { f->RunExperiment(Quick(1, 1, 1, 1)); }));
  const auto lines = Lines(f.folder.Read("ResultingMatlabDataTrial1Alg2.txt"));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "2 6 10 14 18 22 26 30 34 38 42 ");
  for (const auto& l : lines) EXPECT_EQ(Values(l), 11);
  EXPECT_EQ(f->TopologyCounter, 11);
}

TEST(RunExperiment, AHandMadeSetWithMoreTopologiesThanTheListsHoldEndsWithAMessage) {
  TestForm f;
  BuildCore(*f, 0);  // 2 ordinary nodes in every file: the count never passes 42
  for (int k = 1; k <= 12; ++k) SaveNetwork(*f, SetFile(1, k));
  EXPECT_FALSE(f->Invoke([&] { f->RunExperiment(Quick(1, 1, 1, 1)); }));
  ASSERT_EQ(f.host.Messages.size(), 1u);
  EXPECT_NE(f.host.Messages[0].find("more than 11 topologies"), std::string::npos);
  EXPECT_EQ(f->TopologyCounter, 11);
  EXPECT_FALSE(Exists(f, "ResultingMatlabDataTrial1Alg2.txt"));
}

TEST(RunExperiment, AMissingSetFileEndsTheExperimentAndKeepsTheFilesWrittenBefore) {
  TestForm f;
  fs::create_directories(f.folder.path() / "run");
  BuildCore(*f, 37);
  f->WorkingFolder = f.folder.path() / "run";
  SaveNetwork(*f, SetFile(1, 1));  // no set for trial 2
  f->WorkingFolder = f.folder.path();
  // The dialog's file is never opened; it only moves the working folder.
  f.host.DialogAnswers.push_back((f.folder.path() / "run" / "any.txt").string());
  EXPECT_FALSE(f->Invoke([&] { f->RunExperiment(Quick(2, 1)); }));
  ASSERT_EQ(f.host.Messages.size(), 1u);
  EXPECT_NE(f.host.Messages[0].find("_TOPOLOGY_Tr2_Topo1.txt"), std::string::npos);
  EXPECT_TRUE(Exists(f, "run/ResultingMatlabDataTrial1Alg2.txt"));
  EXPECT_FALSE(Exists(f, "run/ResultingMatlabDataTrial2Alg2.txt"));
  EXPECT_FALSE(Exists(f, "run/ResultingMatlabDataTrial1Alg3.txt"));
}

TEST(RunExperiment, AStopLeavesTheFinishedResultFilesWholeAndWritesNoOther) {
  auto prepare = [](TestForm& f) {
    BuildCore(*f, 37);
    SaveNetwork(*f, SetFile(1, 1));
    SaveNetwork(*f, SetFile(2, 1));
  };
  TestForm full;
  prepare(full);
  ASSERT_TRUE(full->Invoke([&] { full->RunExperiment(Quick(2, 2, 1, 1)); }));

  TestForm stopped;
  prepare(stopped);
  ExperimentOptions o = Quick(2, 2, 1, 1);
  // Cancel is pressed while the first simulation of trial 2 runs.
  o.onSimulationStart = [&](const ExperimentProgress& p) {
    if (p.trial == 2) stopped.host.StopAfterRefreshes = 0;
  };
  EXPECT_FALSE(stopped->Invoke([&] { stopped->RunExperiment(o); }));
  EXPECT_TRUE(stopped.host.Messages.empty());  // a stop is not an error
  EXPECT_EQ(stopped.folder.Read("ResultingMatlabDataTrial1Alg2.txt"),
            full.folder.Read("ResultingMatlabDataTrial1Alg2.txt"));
  EXPECT_FALSE(Exists(stopped, "ResultingMatlabDataTrial2Alg2.txt"));
  for (const auto& e : fs::directory_iterator(stopped.folder.path()))
    EXPECT_EQ(e.path().extension(), ".txt") << e.path().filename();
  EXPECT_EQ(stopped->NumOfSimulationsPerTopology, 10);
}

TEST(RunGrowingTopologyExperiment, SavesEveryTopologyItRunsAndStartsEachTrialFromTheFirst) {
  TestForm f;
  BuildCore(*f, 36);  // 38 ordinary nodes: topologies of 38 and 42
  f->ComboBoxAlgorithmSet.SetItemIndex(1);
  ASSERT_TRUE(f->Invoke([&] { f->RunGrowingTopologyExperiment(Quick(2, 1)); }));
  for (int t = 1; t <= 2; ++t) {
    SCOPED_TRACE(t);
    EXPECT_TRUE(Exists(f, "_Topology_1of" + std::to_string(t) + ".txt"));
    EXPECT_TRUE(Exists(f, "_Topology_2of" + std::to_string(t) + ".txt"));
    EXPECT_FALSE(Exists(f, "_Topology_3of" + std::to_string(t) + ".txt"));
    const auto lines = Lines(f.folder.Read("ResultingMatlabDataTrial" + std::to_string(t) + ".txt"));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "38 42 ");
  }
  // Trial 2 reloads the first topology; the gateway that the routing made a
  // member is left out of every saved file and is a member again afterwards.
  // (The edges get new slot numbers when a file is read, so the node part is compared.)
  auto nodePart = [&](const std::string& name) {
    const std::string text = f.folder.Read(name);
    return text.substr(0, text.find("EdgeNum"));
  };
  EXPECT_EQ(nodePart("_Topology_1of2.txt"), nodePart("_Topology_1of1.txt"));
  ASSERT_EQ(f->UGW, 1);
  EXPECT_TRUE(f->NodeInformation[0].IsMemberOfMulticastGroup[0]);
  TestForm reader;
  reader->MemoNodeText.Lines.LoadFromFile(f.folder.path() / "_Topology_2of1.txt");
  reader->ParseTopologyText();
  EXPECT_EQ(reader->NumOfNonGWNodes, 42);
  EXPECT_FALSE(reader->NodeInformation[0].IsMemberOfMulticastGroup[0]);
  EXPECT_TRUE(reader->NodeInformation[12].IsMemberOfMulticastGroup[0]);
  EXPECT_FALSE(Exists(f, "ResultingMatlabDataTrial3.txt"));
}

TEST(RunGrowingTopologyExperiment, AStartAboveTheLargestCountWritesFiveEmptyLines) {
  TestForm f;
  BuildCore(*f, 41);  // 43 ordinary nodes
  f->ComboBoxAlgorithmSet.SetItemIndex(1);
  // Trial 1 runs nothing and saves no topology, so trial 2 finds no
  // "_Topology_1of1.txt" to start from and the experiment ends there.
  EXPECT_FALSE(f->Invoke([&] { f->RunGrowingTopologyExperiment(); }));
  EXPECT_EQ(f.folder.Read("ResultingMatlabDataTrial1.txt"), "\r\n\r\n\r\n\r\n\r\n");
  EXPECT_FALSE(Exists(f, "ResultingMatlabDataTrial2.txt"));
  ASSERT_EQ(f.host.Messages.size(), 1u);
  EXPECT_NE(f.host.Messages[0].find("_Topology_1of1.txt"), std::string::npos);
  EXPECT_EQ(f->RandomDrawCount, 0u);
}

}  // namespace
}  // namespace tess::test
