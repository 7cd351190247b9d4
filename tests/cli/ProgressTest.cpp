// The progress line's counts: variants in order, tasks side by side, one task
// of a plan alone; and that every line after the first carries an estimate.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "runs/RunFolder.h"

namespace tess::runs {
namespace {

// Splits on newlines with getline: a newline at the end adds no empty last line, and empty text
// gives an empty vector.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The line up to its times, and whether its estimate is a figure.
std::string Counts(const std::string& line) { return line.substr(0, line.find("  elapsed")); }
// Only the placeholder "left ~--" counts as no estimate, so a line with no "left" part at all
// would pass as having one.
bool HasEstimate(const std::string& line) { return line.find("left ~--") == std::string::npos; }

// Two trials of three topologies (6, 10, 14 non-GW), two simulations each.
Progress Make(std::ostream& out, int variants, int trials) {
  // Node counts from 6 to 14 in steps of 4 make the three topologies; the 2 is the simulations of
  // each.
  return Progress(out, false, variants, trials, 2, 6, 1, 14, 4, false);
}

// The last field must agree with the sizes given in Make: 2 + 4 * topology is 6, 10 and 14 for
// topologies 1 to 3.
ExperimentProgress At(int variant, int trial, int topology, int simulation) {
  return {variant, trial, topology, simulation, 2 + 4 * topology};
}

TEST(ProgressLine, TasksSideBySideAreCountedAsTasksAndTopologies) {
  std::ostringstream out;
  Progress p = Make(out, 7, 10);
  // 70 is 7 variants times 10 trials, a task being one trial of one variant.
  p.CountTasks(70);
  // Three tasks under way at once, their reports interleaved; one ends.
  p(At(2, 1, 1, 1));
  p(At(3, 1, 1, 1));
  p(At(8, 4, 1, 1));
  // The expected list has no line for this report, a second simulation in a topology already
  // shown: eight reports give seven lines.
  p(At(2, 1, 1, 2));
  p(At(3, 1, 2, 1));
  p(At(2, 1, 2, 1));
  // Takes the running count from 3 to 2; the report of variant 4 that follows starts a new task,
  // so its line reads 1 done, 3 running.
  p.TaskFinished(3, 1);
  p(At(4, 1, 1, 1));
  // A skipped task counts as done without having run: the next line has 2 done and still 3
  // running.
  p.TaskSkipped();
  p(At(2, 1, 3, 1));
  p.Finish();
  const std::vector<std::string> lines = Lines(out.str());
  const std::vector<std::string> expected{
      "Alg2 TIA Enh1  trial 1/10  topology 1/3 (6 non-GW)  simulation 1/2  tasks 0/70 done, 1 running",
      "Alg3 TIA Enh2  trial 1/10  topology 1/3 (6 non-GW)  simulation 1/2  tasks 0/70 done, 2 running",
      "Alg8 AllEnhancements  trial 4/10  topology 1/3 (6 non-GW)  simulation 1/2  tasks 0/70 done, 3 running",
      "Alg3 TIA Enh2  trial 1/10  topology 2/3 (10 non-GW)  simulation 1/2  tasks 0/70 done, 3 running",
      "Alg2 TIA Enh1  trial 1/10  topology 2/3 (10 non-GW)  simulation 1/2  tasks 0/70 done, 3 running",
      "Alg4 Enhanced TIA  trial 1/10  topology 1/3 (6 non-GW)  simulation 1/2  tasks 1/70 done, 3 running",
      "Alg2 TIA Enh1  trial 1/10  topology 3/3 (14 non-GW)  simulation 1/2  tasks 2/70 done, 3 running",
  };
  // Stops the test on a mismatch, as the loop indexes both vectors by the same i.
  ASSERT_EQ(lines.size(), expected.size()) << out.str();
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(Counts(lines[i]), expected[i]);
    EXPECT_EQ(HasEstimate(lines[i]), i > 0) << lines[i];
  }
}

TEST(ProgressLine, InOrderTheVariantsCountAndAPlannedTaskAloneShowsItsNumber) {
  std::ostringstream serial;
  {
    // The inner block destroys p before the text is read.
    Progress p = Make(serial, 2, 2);
    // Each report opens another trial, so lines[1] and lines[3] are the second trials of variants
    // 2 and 3. The (1/2) is the variant's place in the run, not its number.
    for (int v : {2, 3})
      for (int t = 1; t <= 2; ++t) p(At(v, t, 1, 1));
  }
  const std::vector<std::string> lines = Lines(serial.str());
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(Counts(lines[1]), "Alg2 TIA Enh1 (1/2)  trial 2/2  topology 1/3 (6 non-GW)  simulation 1/2");
  EXPECT_EQ(Counts(lines[3]), "Alg3 TIA Enh2 (2/2)  trial 2/2  topology 1/3 (6 non-GW)  simulation 1/2");
  EXPECT_FALSE(HasEstimate(lines[0]));
  EXPECT_TRUE(HasEstimate(lines[3]));

  std::ostringstream one;
  {
    Progress p = Make(one, 7, 10);
    // Both numbers appear in the prefix as given here, in place of the variant's place and the
    // tasks done.
    p.OneTask(33, 70);
    p(At(6, 3, 1, 1));
    p(At(6, 3, 2, 1));
  }
  const std::vector<std::string> task = Lines(one.str());
  ASSERT_EQ(task.size(), 2u);
  EXPECT_EQ(Counts(task[1]),
            "task 33/70: Alg6 LCRT Enh2  trial 3/10  topology 2/3 (10 non-GW)  simulation 1/2");
  EXPECT_TRUE(HasEstimate(task[1]));
}

}  // namespace
}  // namespace tess::runs
