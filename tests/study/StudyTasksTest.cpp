// A study through plan --study, run-task and collect, against study --jobs.
#include <gtest/gtest.h>

#include <map>

#include "cli/CliRun.h"
#include "support/TestForm.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void Write(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> f;
  std::istringstream in(line);
  for (std::string s; std::getline(in, s, ',');) f.push_back(s);
  return f;
}

// Two points of two trials, two variants each: eight tasks, four a point.
const std::string kStudy = "base = \"" + ExamplePath("base-a.txt") +
                           "\"\ntrials = 2\nsimulations = 1\nvariants = [2, 5]\n"
                           "[model]\nMaxNumOfNonGWNodes = 10\n"
                           "[sweep]\nOnToOnProbability = [0.2, 0.5]\n";

// The tasks run one by one in reverse order, with a collect in between that
// names the task still missing by the study's number; the folder at the end
// is the one study --jobs 3 writes, the combined results.csv has the swept
// column in front of each point's own rows, and the plot data hold each
// point's mean over the trials of the trials' means.
TEST(StudyTasks, PlanRunTaskAndCollectGiveTheBytesOfStudyJobs) {
  TempFolder dir;
  const fs::path file = dir.path() / "s.toml";
  Write(file, kStudy);
  const fs::path planned = dir.path() / "planned";
  CliRunResult r = RunCli({"plan", "--study", file.string(), "--dir", planned.string()});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("planned 8 tasks"), std::string::npos) << r.out;
  for (int n = 8; n >= 2; --n) {
    r = RunCli({"run-task", "--dir", planned.string(), "--task", std::to_string(n)});
    ASSERT_EQ(r.rc, 0) << n << r.err;
  }
  r = RunCli({"collect", "--dir", planned.string()});
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("task 1 (point-1 Alg2 trial 1): tessaran-cli run-task --dir " +
                       planned.string() + " --task 1"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(Read(planned / "results.csv").rfind("# partial study: 1 of 2 points complete", 0), 0u);
  r = RunCli({"run-task", "--dir", planned.string(), "--task", "1"});
  ASSERT_EQ(r.rc, 0) << r.err;
  r = RunCli({"collect", "--dir", planned.string()});
  ASSERT_EQ(r.rc, 0) << r.err;

  const fs::path together = dir.path() / "together";
  r = RunCli({"study", file.string(), "--dir", together.string(), "--jobs", "3"});
  ASSERT_EQ(r.rc, 0) << r.err;
  const auto a = FolderFiles(planned), b = FolderFiles(together);
  EXPECT_EQ(a.size(), b.size());
  EXPECT_TRUE(a == b);

  // results.csv: "point,OnToOnProbability," and then each point's own lines.
  std::istringstream csv(a.at("results.csv"));
  std::string header;
  std::getline(csv, header);
  EXPECT_EQ(header.rfind("point,OnToOnProbability,variant,variant_caption,trial,", 0), 0u);
  std::map<std::string, std::string> ofPoint;  // point -> its lines without the two columns
  std::map<int, std::map<int, std::vector<double>>> throughput;  // point-1 variant -> trial
  for (std::string line; std::getline(csv, line);) {
    const auto f = Fields(line);
    ASSERT_GE(f.size(), 12u) << line;
    EXPECT_EQ(f[1], f[0] == "point-1" ? "0.2" : "0.5") << line;
    ofPoint[f[0]] += line.substr(f[0].size() + f[1].size() + 2) + "\n";
    if (f[0] == "point-1") throughput[std::stoi(f[2])][std::stoi(f[4])].push_back(std::stod(f[7]));
  }
  for (const char* point : {"point-1", "point-2"}) {
    const std::string own = a.at(std::string(point) + "/results.csv");
    EXPECT_EQ(ofPoint[point], own.substr(own.find('\n') + 1)) << point;
  }
  // The x = 0.2 line of each variant's block: the mean of the two trials' means.
  const std::string dat = a.at("throughput-vs-OnToOnProbability.dat");
  for (int variant : {2, 5}) {
    double sum = 0;
    for (const auto& [trial, values] : throughput[variant]) {
      double s = 0;
      for (double v : values) s += v;
      sum += s / static_cast<double>(values.size());
    }
    const size_t block = dat.find("Alg" + std::to_string(variant) + " ");
    ASSERT_NE(block, std::string::npos) << dat;
    std::istringstream line(dat.substr(dat.find('\n', block) + 1));
    double x = 0, mean = 0;
    line >> x >> mean;
    EXPECT_EQ(x, 0.2);
    EXPECT_NEAR(mean, sum / 2, 1e-6) << variant;
  }
}

// A point whose plan was edited after it was made (its recorded block among
// it) is refused by run-task, and nothing is written.
TEST(StudyTasks, AnEditedPointPlanIsRefused) {
  TempFolder dir;
  const fs::path file = dir.path() / "s.toml";
  Write(file, kStudy);
  const fs::path planned = dir.path() / "planned";
  CliRunResult r = RunCli({"plan", "--study", file.string(), "--dir", planned.string()});
  ASSERT_EQ(r.rc, 0) << r.err;
  const fs::path plan = planned / "point-2" / "plan.txt";
  std::string text = Read(plan);
  const size_t at = text.find("OnToOnProbability = 0.5");
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, 23, "OnToOnProbability = 0.9");
  Write(plan, text);
  const auto before = FolderFiles(planned);
  r = RunCli({"run-task", "--dir", planned.string(), "--task", "5"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("the task did not run"), std::string::npos) << r.err;
  EXPECT_TRUE(FolderFiles(planned) == before);
}

}  // namespace
}  // namespace tess::test
