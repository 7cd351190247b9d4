// The variants of a trial run side by side (the first seconds of each
// simulation once, the rest once for each routing that differs) give every
// variant the figures, result bytes and messages of its task run alone.
#include <gtest/gtest.h>

#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "experiment/SmallNetworks.h"
#include "support/TestForm.h"

namespace tess::test {
namespace {

struct Outcome {
  TaskRecord record;
  std::vector<std::string> messages;
};

bool SameFigures(const Figures& a, const Figures& b) {
  return std::memcmp(&a, &b, sizeof(Figures)) == 0;
}

bool SameSimulations(const TaskRecord& a, const TaskRecord& b) {
  if (a.topologies.size() != b.topologies.size()) return false;
  for (size_t k = 0; k < a.topologies.size(); ++k) {
    const auto& x = a.topologies[k].simulations;
    const auto& y = b.topologies[k].simulations;
    if (x.size() != y.size()) return false;
    for (size_t s = 0; s < x.size(); ++s)
      if (!SameFigures(x[s], y[s])) return false;
  }
  return true;
}

struct Network {
  const char* name;
  ParameterSet set;
  std::function<void(TForm1&)> build;  // the base network and the settings
  int maxNonGW;                        // the trial's largest topology
  int trials;
  int simulations;
  bool routingsDiffer;  // some variants route differently (and some alike), or all alike
  friend void PrintTo(const Network& n, std::ostream* os) { *os << n.name; }
};

void LoadBase(TForm1& f, const std::string& file) {
  f.MemoNodeText.Lines.LoadFromFile(ExamplePath(file));
  f.ParseTopologyText();
}

class SharedTrial : public ::testing::TestWithParam<Network> {};

TEST_P(SharedTrial, EveryVariantGetsTheFiguresAndMessagesOfItsTaskAlone) {
  const Network& net = GetParam();
  TestForm t(net.set);
  TForm1& f = *t;
  net.build(f);
  f.WorkingFolder = t.folder.path();
  f.MaxNumOfNonGWNodes = net.maxNonGW;
  f.CreateTopologySets(net.trials);

  const std::vector<int> items = {1, 2, 3, 4, 5, 6, 7};
  ExperimentOptions o;
  o.trials = net.trials;
  o.simulations = net.simulations;
  o.seed = 5;
  for (int trial = 0; trial < net.trials; ++trial) {
    std::vector<Outcome> alone(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      RecordingHost host;
      ExperimentOptions own = o;
      own.onTaskFinished = [&](const TaskRecord& r) { alone[i].record = r; };
      f.RunExperimentTask(items[i], trial, own, host);
      alone[i].messages = host.Messages;
    }

    std::vector<Outcome> shared(items.size());
    std::vector<RecordingHost> hosts(items.size());
    std::vector<THost*> hostList;
    std::vector<ExperimentOptions> options;
    for (size_t i = 0; i < items.size(); ++i) {
      hostList.push_back(&hosts[i]);
      ExperimentOptions own = o;
      own.onTaskFinished = [&shared, i](const TaskRecord& r) { shared[i].record = r; };
      options.push_back(own);
    }
    std::vector<std::exception_ptr> errors;
    f.RunExperimentTasks(items, trial, options, hostList, errors);

    int equalPairs = 0, differentPairs = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      SCOPED_TRACE(std::string(net.name) + " trial " + std::to_string(trial + 1) + " Alg" +
                   std::to_string(items[i] + 1));
      EXPECT_FALSE(errors[i]);
      EXPECT_EQ(shared[i].record.resultFile, alone[i].record.resultFile);
      EXPECT_EQ(shared[i].record.resultBytes, alone[i].record.resultBytes);
      EXPECT_TRUE(SameSimulations(shared[i].record, alone[i].record));
      EXPECT_EQ(hosts[i].Messages, alone[i].messages);
      EXPECT_EQ(t.folder.Read(alone[i].record.resultFile), alone[i].record.resultBytes);
      for (size_t j = 0; j < i; ++j)
        (SameSimulations(alone[i].record, alone[j].record) ? equalPairs : differentPairs) += 1;
    }
    // The table holds networks where variants part at the routing and
    // networks where all of them run one simulation.
    EXPECT_GT(equalPairs, 0) << net.name;
    if (net.routingsDiffer)
      EXPECT_GT(differentPairs, 0) << net.name;
    else
      EXPECT_EQ(differentPairs, 0) << net.name;
  }
}

// An error of one variant's work (here its routing, at the first tree
// construction time) ends the trial: that task has the error as it would
// alone, the others are stopped, and no result file is written.
TEST(SharedTrialError, TheFailingTaskHasItsErrorAndTheOthersAreStopped) {
  TestForm t;
  TForm1& f = *t;
  LoadBase(f, "base-a.txt");
  f.WorkingFolder = t.folder.path();
  f.MaxNumOfNonGWNodes = 6;
  f.CreateTopologySets(1);
  f.Edit2.Text = "two";  // the initial K, read when the routing is built

  std::string alone;
  try {
    RecordingHost host;
    f.RunExperimentTask(1, 0, ExperimentOptions{}, host);
  } catch (const std::exception& e) {
    alone = e.what();
  }
  ASSERT_FALSE(alone.empty());

  std::vector<RecordingHost> hosts(3);
  std::vector<THost*> hostList = {&hosts[0], &hosts[1], &hosts[2]};
  std::vector<std::exception_ptr> errors;
  f.RunExperimentTasks({1, 2, 3}, 0, std::vector<ExperimentOptions>(3), hostList, errors);
  ASSERT_EQ(errors.size(), 3u);
  auto what = [](const std::exception_ptr& e) -> std::string {
    try {
      std::rethrow_exception(e);
    } catch (const EAbort&) {
      return "stopped";
    } catch (const std::exception& x) {
      return x.what();
    }
  };
  EXPECT_EQ(what(errors[0]), alone);
  EXPECT_EQ(what(errors[1]), "stopped");
  EXPECT_EQ(what(errors[2]), "stopped");
  for (const auto& entry : std::filesystem::directory_iterator(t.folder.path()))
    EXPECT_NE(entry.path().filename().string().rfind("ResultingMatlabData", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Networks, SharedTrial,
    ::testing::Values(
        Network{"base-a", ParameterSet::A, [](TForm1& f) { LoadBase(f, "base-a.txt"); }, 42, 2, 2, true},
        Network{"base-a, 11 Mbps forwarders, K 2", ParameterSet::A,
                [](TForm1& f) {
                  LoadBase(f, "base-a.txt");
                  f.ComboBoxFixRateSelection.SetItemIndex(3);
                  f.Edit2.Text = "2";
                },
                30, 1, 3, false},
        // The stream starts with the routing: what the last routing left in
        // the forms is compared before the first seconds are shared.
        Network{"base-a, stream from the routing time", ParameterSet::A,
                [](TForm1& f) {
                  LoadBase(f, "base-a.txt");
                  f.VideoStartTime = f.TreeConstructionTime;
                },
                26, 1, 3, true},
        Network{"small-a", ParameterSet::A, [](TForm1& f) { LoadBase(f, "small-a.txt"); }, 30, 1, 2, false},
        Network{"base-b", ParameterSet::B, [](TForm1& f) { LoadBase(f, "base-b.txt"); }, 70, 1, 1, true}),
    [](const ::testing::TestParamInfo<Network>& info) {
      std::string name;
      for (const char* c = info.param.name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      return name;
    });

}  // namespace
}  // namespace tess::test
