// A large run keeps its set, result and task files in folders of trials, and
// a large study its points in folders of points. The limits are lowered here
// (two trials, two points a folder) so that tiny runs take that layout: the
// numbers are those of the flat layout, collect names a missing task with the
// command that runs it, and one process gives the bytes of separate tasks.
#include <gtest/gtest.h>

#include <regex>

#include "app/FolderNames.h"
#include "cli/CliRun.h"
#include "support/TestForm.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

// The large layout from three trials and three points on, two a folder.
struct SmallLimits {
  SmallLimits() { names::SetLimitsForTests("2,2,2"); }
  ~SmallLimits() { names::SetLimitsForTests(""); }
  SmallLimits(const SmallLimits&) = delete;
  SmallLimits& operator=(const SmallLimits&) = delete;
};

// The files of a folder with the group folders taken out of their names
// ("trials/0001-0002/x" is "x", "tasks/0001-0002/x" is "tasks/x",
// "points/0001-0002/point-1/..." is "point-1/..."), in the texts too, the
// plan's line of its layout taken out and the checksums (which name the
// plan, its layout among it) blanked.
std::map<std::string, std::string> Flattened(const std::map<std::string, std::string>& files) {
  static const std::regex group("(trials|points)/[0-9]+-[0-9]+/|(tasks/)[0-9]+-[0-9]+/");
  static const std::regex checksum("[0-9a-f]{16}"), layout("\nfile layout: [^\n]*");
  std::map<std::string, std::string> flat;
  for (const auto& [name, bytes] : files) {
    const std::string text = std::regex_replace(std::regex_replace(bytes, group, "$2"), layout, "");
    flat[std::regex_replace(name, group, "$2")] =
        name.size() > 4 && name.substr(name.size() - 4) == ".png" ? bytes
                                                                  : std::regex_replace(text, checksum, "#");
  }
  return flat;
}

// The names whose bytes differ between two folders' files ("" when none).
std::string Differences(const std::map<std::string, std::string>& a,
                        const std::map<std::string, std::string>& b) {
  std::string list;
  for (const auto& [name, bytes] : a)
    if (!b.count(name) || b.at(name) != bytes) list += name + " ";
  for (const auto& [name, bytes] : b)
    if (!a.count(name)) list += name + " (only in the second) ";
  return list;
}

size_t MostInOneFolder(const fs::path& dir) {
  size_t most = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_directory()) continue;
    most = std::max<size_t>(most, static_cast<size_t>(std::distance(fs::directory_iterator(e),
                                                                    fs::directory_iterator())));
  }
  return most;
}

// Runs the command that collect printed for a task, in process.
CliRunResult RunPrinted(const std::string& err, const std::string& title) {
  const size_t at = err.find(title + ": tessaran-cli run-task --dir ");
  if (at == std::string::npos) return {-1, "", "not named: " + title};
  const size_t from = at + title.size() + 2;
  std::istringstream words(err.substr(from, err.find('\n', from) - from));
  std::vector<std::string> args;
  for (std::string w; words >> w;) args.push_back(w);
  return RunCli({args.begin() + 1, args.end()});
}

// Five trials: trial folders 0001-0002, 0003-0004 and 0005-0006, with the
// rows beside in tasks/. The plan says so; the numbers, the report and the
// pictures are those of the flat experiment.
TEST(LargeLayout, AnExperimentInTrialFoldersGivesTheNumbersOfTheFlatOne) {
  TempFolder in, flat, planned, together;
  const std::string base = WriteBase(in);
  const std::vector<std::string> size{"--base", base, "--trials", "5", "--simulations", "1"};
  auto with = [&](std::vector<std::string> args, const fs::path& dir) {
    args.insert(args.end(), {"--dir", dir.string()});
    args.insert(args.end(), size.begin(), size.end());
    return args;
  };
  CliRunResult r = RunCli(with({"experiment", "--jobs", "3"}, flat.path()));
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_FALSE(Has(flat.Read("plan.txt"), "file layout"));

  SmallLimits limits;
  const std::string d = planned.path().string();
  r = RunCli(with({"plan"}, planned.path()));
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(Has(planned.Read("plan.txt"),
                  "\nfile layout: trials from 1 on in folders of 2 trials (trials/<first>-<last>, "
                  "tasks/<first>-<last>)\nset files:\n  _TOPOLOGY_Tr1_Topo1.txt "))
      << planned.Read("plan.txt");
  EXPECT_TRUE(fs::exists(planned.path() / "trials/0005-0006/_TOPOLOGY_Tr5_Topo2.txt"));
  EXPECT_FALSE(fs::exists(planned.path() / "_TOPOLOGY_Tr1_Topo1.txt"));
  const int count = 35;  // seven variants, five trials
  for (int n = count; n >= 1; --n) {
    if (n == 10) continue;  // Alg3 trial 5
    r = RunCli({"run-task", "--dir", d, "--task", std::to_string(n)});
    ASSERT_EQ(r.rc, 0) << n << r.err;
  }
  EXPECT_TRUE(Has(r.out, "task 1 (Alg2 trial 1) done: trials/0001-0002/"
                         "ResultingMatlabDataTrial1Alg2.txt and tasks/0001-0002/Trial1Alg2.txt"))
      << r.out;
  r = RunCli({"collect", "--dir", d});
  EXPECT_EQ(r.rc, 1);
  ASSERT_EQ(RunPrinted(r.err, "task 10 (Alg3 trial 5)").rc, 0) << r.err;
  EXPECT_TRUE(fs::exists(planned.path() / "tasks/0005-0006/Trial5Alg3.txt"));
  r = RunCli({"collect", "--dir", d});
  ASSERT_EQ(r.rc, 0) << r.err;

  // The same layout in one process: the same bytes, plan included.
  r = RunCli(with({"experiment", "--jobs", "3"}, together.path()));
  ASSERT_EQ(r.rc, 0) << r.err;
  const auto grouped = FolderFiles(planned.path(), true);
  EXPECT_EQ(Differences(FolderFiles(together.path(), true), grouped), "");
  EXPECT_EQ(planned.Read("results.csv"), flat.Read("results.csv"));
  EXPECT_EQ(planned.Read("summary.txt"), flat.Read("summary.txt"));
  EXPECT_EQ(Differences(Flattened(grouped), Flattened(FolderFiles(flat.path(), true))), "");
  // The root holds the report and the group folders; a trial folder two
  // trials' sets and results, a task folder their rows and locks.
  EXPECT_LE(MostInOneFolder(planned.path() / "trials"), 2u * (2 + 7));
}

// Three points: point folders in points/0001-0002 and points/0003-0004, each
// point's trials in trial folders. collect names a task by its point's path
// and the rerun command; the numbers are those of the flat study.
TEST(LargeLayout, AStudyInPointFoldersGivesTheNumbersOfTheFlatOne) {
  TempFolder dir;
  const fs::path file = dir.path() / "s.toml";
  dir.Write("s.toml", "base = \"" + ExamplePath("base-a.txt") +
                          "\"\ntrials = 3\nsimulations = 1\nvariants = [2, 5]\n"
                          "[model]\nMaxNumOfNonGWNodes = 10\n"
                          "[sweep]\nOnToOnProbability = [0.2, 0.5, 0.8]\n");
  const fs::path flat = dir.path() / "flat", planned = dir.path() / "planned",
                 together = dir.path() / "together";
  CliRunResult r = RunCli({"study", file.string(), "--dir", flat.string(), "--jobs", "3"});
  ASSERT_EQ(r.rc, 0) << r.err;

  SmallLimits limits;
  r = RunCli({"plan", "--study", file.string(), "--dir", planned.string()});
  ASSERT_EQ(r.rc, 0) << r.err;
  const std::string plan = FolderFiles(planned).at("plan.txt");
  EXPECT_TRUE(Has(plan, "\n  points/0003-0004/point-3 tasks 13-18 plan ")) << plan;
  for (int n = 1; n <= 18; ++n) {
    if (n == 14) continue;
    r = RunCli({"run-task", "--dir", planned.string(), "--task", std::to_string(n)});
    ASSERT_EQ(r.rc, 0) << n << r.err;
  }
  r = RunCli({"collect", "--dir", planned.string()});
  EXPECT_EQ(r.rc, 1);
  ASSERT_EQ(RunPrinted(r.err, "task 14 (points/0003-0004/point-3 Alg2 trial 2)").rc, 0) << r.err;
  r = RunCli({"collect", "--dir", planned.string()});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(fs::exists(planned / "points/0003-0004/point-3/trials/0001-0002"));

  r = RunCli({"study", file.string(), "--dir", together.string(), "--jobs", "3"});
  ASSERT_EQ(r.rc, 0) << r.err;
  const auto grouped = FolderFiles(planned);
  EXPECT_EQ(Differences(FolderFiles(together), grouped), "");
  auto flatFiles = Flattened(FolderFiles(flat));
  auto groupedFiles = Flattened(grouped);
  // The summary's point column is as wide as the points' names.
  flatFiles.erase("summary.txt");
  groupedFiles.erase("summary.txt");
  EXPECT_EQ(Differences(groupedFiles, flatFiles), "");
}

}  // namespace
}  // namespace tess::test
