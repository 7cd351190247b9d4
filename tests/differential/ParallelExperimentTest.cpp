// The parallel mode of the experiment: every task on its own form with a
// generator seeded from (seed, variant, trial), so one thread and three
// threads write the same result files, byte for byte, and hand on the same
// rows of every task.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "experiment/TaskRows.h"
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

}  // namespace
}  // namespace tess::test
