// Runs of the command line in processes of their own on one results folder:
// a second run while the first holds the folder, a killed run, Ctrl-C, and
// writes that the file system refuses.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "cli/CliRun.h"
#include "experiment/ChildProcess.h"
#include "runs/FolderState.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

// The command line in a child process: its exit code, stdout and stderr.
std::string ChildRun(const std::vector<std::string>& args) {
  const CliRunResult r = RunCli(args);
  return std::to_string(r.rc) + "\n" + r.out + "\n--stderr--\n" + r.err;
}
int ExitCodeOf(const std::string& report) { return std::stoi(report.substr(0, report.find('\n'))); }

// Waits (up to a minute) until `ready` holds.
bool WaitFor(const std::function<bool()>& ready) {
  for (int i = 0; i < 6000; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool HoldsLock(const fs::path& dir, pid_t pid) {
  std::ifstream in(dir / ".tessaran.lock");
  std::string first;
  std::getline(in, first);
  return first == "pid " + std::to_string(pid);
}

int TaskRowsIn(const fs::path& dir) {
  std::error_code ec;
  int n = 0;
  for (fs::directory_iterator it(dir / "tasks", ec), end; !ec && it != end; it.increment(ec)) ++n;
  return n;
}

// Two runs started on one folder: the second stops at once, names the folder
// and the holder, and changes nothing; once the first is killed the folder
// takes a new run at once.
TEST(RunFolder, OneRunAtATimeAndAKilledRunLeavesTheFolderFree) {
  TempFolder in, dir;
  const std::string d = dir.path().string();
  ChildProcess first([&] {
    return ChildRun({"experiment", "--dir", d, "--trials", "2", "--simulations", "10"});
  });
  ASSERT_TRUE(first.Started());
  ASSERT_TRUE(WaitFor([&] { return HoldsLock(dir.path(), first.Pid()); }));
  first.Signal(SIGSTOP);  // a still folder to compare with
  const auto before = FolderFiles(dir.path(), true);

  const CliRunResult second = RunCli(
      {"--parameter-set", "B", "experiment", "--dir", d, "--trials", "2", "--simulations", "1"});
  EXPECT_EQ(second.rc, 1);
  EXPECT_TRUE(Has(second.err, "error: The folder \"" + d + "\" is in use by another run: process " +
                                  std::to_string(first.Pid()) +
                                  " (tessaran-cli experiment) holds it; this run stopped and "
                                  "wrote nothing"))
      << second.err;
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(FolderFiles(dir.path(), true), before);

  first.Signal(SIGKILL);
  first.Wait();
  ASSERT_TRUE(first.KilledBy(SIGKILL));
  const CliRunResult third = RunCli({"experiment", "--base", WriteBase(in), "--dir", d, "--trials",
                                     "1", "--simulations", "1", "--overwrite"});
  EXPECT_EQ(third.rc, 0) << third.err;
  EXPECT_FALSE(Has(third.err, "in use")) << third.err;
  EXPECT_TRUE(Has(dir.Read("run-info.txt"), "status: complete\n"));
}

// A run killed with SIGKILL never writes its last status: run-info.txt goes
// on saying it is running. A reader of the folder is told it is not (no
// process holds the folder's lock), and the next run says so before it goes on.
TEST(RunFolder, AKilledRunReadsAsNotRunning) {
  TempFolder in, dir;
  const std::string d = dir.path().string();
  const std::vector<std::string> args{"experiment", "--base", WriteBase(in), "--dir", d,
                                      "--trials",   "1",      "--simulations", "3"};
  ChildProcess run([&] { return ChildRun(args); });
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(WaitFor([&] { return Has(dir.Read("run-info.txt"), "\nstatus: running"); }));
  run.Signal(SIGSTOP);
  const std::string pid = std::to_string(run.Pid());
  const runs::FolderState live = runs::ReadFolderState(dir.path());
  EXPECT_TRUE(live.Running());
  EXPECT_EQ(live.Status(), live.record.Get("status"));
  EXPECT_TRUE(Has(live.Status(), "running (process " + pid + ", while it holds .tessaran.lock"))
      << live.Status();

  run.Signal(SIGKILL);
  run.Wait();
  ASSERT_TRUE(run.KilledBy(SIGKILL));
  const runs::FolderState dead = runs::ReadFolderState(dir.path());
  EXPECT_TRUE(dead.recordSaysRunning);
  EXPECT_FALSE(dead.locked);
  EXPECT_FALSE(dead.Running());
  EXPECT_EQ(dead.Status(), "not running: the run of process " + pid +
                               " ended before it finished (it was killed, or its machine "
                               "stopped); the files it finished are whole. Run its command "
                               "again to finish it");

  const CliRunResult again = RunCli(args);
  EXPECT_EQ(again.rc, 0) << again.err;
  EXPECT_TRUE(Has(again.err, "note: in run-info.txt, the run of process " + pid +
                                 " ended before it finished"))
      << again.err;
  const runs::FolderState done = runs::ReadFolderState(dir.path());
  EXPECT_FALSE(done.recordSaysRunning);
  EXPECT_EQ(done.Status(), "complete");
}

// Ctrl-C ends the run at the next simulation; the report of what it finished
// is written and says the run is partial.
TEST(RunFolder, AnInterruptedRunStillWritesItsReportMarkedPartial) {
  TempFolder dir;
  const std::string d = dir.path().string();
  ASSERT_EQ(RunCli({"generate-sets", ExamplePath("base-a.txt"), "--dir", d, "--trials", "2"}).rc,
            0);
  ChildProcess run([&] {
    cli::InstallInterruptHandler();
    return ChildRun({"run-sets", "--dir", d, "--trials", "2", "--simulations", "2"});
  });
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(WaitFor([&] { return TaskRowsIn(dir.path()) > 0; }));
  run.Signal(SIGINT);
  const std::string report = run.Wait();
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(ExitCodeOf(report), 130) << report;
  EXPECT_TRUE(Has(report, "PARTIAL RUN: ")) << report;
  const auto csv = TextLines(dir.Read("results.csv"));
  ASSERT_GE(csv.size(), 2u);
  EXPECT_EQ(csv[0].rfind("# partial run: ", 0), 0u) << csv[0];
  EXPECT_TRUE(Has(csv[0], " of 14 tasks finished; missing: ")) << csv[0];
  // Ten topologies a task, for the tasks whose rows were written.
  EXPECT_EQ(csv.size() - 2, 10u * static_cast<size_t>(TaskRowsIn(dir.path())));
  EXPECT_TRUE(Has(dir.Read("run-info.txt"), "status: partial (stopped by the user)\n"));
}

// The set files of a small base (three trials), and what run-sets writes
// over them when nothing stops it.
struct Prepared {
  TempFolder in, sets, reference;
  std::map<std::string, std::string> files;  // of the reference run
  Prepared() {
    const std::string base = WriteBase(in);
    EXPECT_EQ(RunCli({"generate-sets", base, "--dir", sets.path().string(), "--trials", "3"}).rc,
              0);
    fs::copy(sets.path(), reference.path(), fs::copy_options::recursive);
    EXPECT_EQ(RunCli(RunSets(reference.path())).rc, 0);
    files = FolderFiles(reference.path());
  }
  std::vector<std::string> RunSets(const fs::path& dir) const {
    return {"run-sets", "--dir", dir.string(), "--trials", "3", "--simulations", "1"};
  }
};

// What a failed run left: every result and rows file as the reference has
// it; the names of files that differ, and of temporaries left behind.
std::string Damage(const fs::path& dir, const std::map<std::string, std::string>& reference) {
  std::string damage;
  for (const auto& [name, bytes] : FolderFiles(dir)) {
    if (name.find(".tmp~") != std::string::npos) damage += "temporary " + name + "; ";
    const bool result = name.rfind("ResultingMatlabData", 0) == 0 || name.rfind("tasks/", 0) == 0 ||
                        name.rfind("_TOPOLOGY_", 0) == 0;
    if (result && (reference.count(name) == 0 || reference.at(name) != bytes))
      damage += "changed " + name + "; ";
  }
  return damage;
}

// A write the file system refuses (here through a file size limit, which
// lets the small files through and refuses results.csv) says why, and
// leaves every finished file whole.
TEST(RunFolder, ARefusedWriteSaysWhyAndLeavesTheFinishedFilesWhole) {
  Prepared p;
  // Every file the run writes before results.csv is smaller than it, the
  // record too with a line on the report added.
  const size_t limit = p.files.at("results.csv").size() - 1;
  for (const auto& [name, bytes] : p.files) {
    // The report's own files are written after results.csv.
    if (name.rfind("_TOPOLOGY_", 0) == 0 || name == "results.csv" ||
        name == "simulations.csv" || name == "paired.csv" || name == "summary.txt" ||
        name == "summary.tex" || name.find(".dat") != std::string::npos ||
        name.find(".gp") != std::string::npos || name.find(".png") != std::string::npos ||
        name.find(".pdf") != std::string::npos || name.find(".svg") != std::string::npos)
      continue;
    ASSERT_LT(bytes.size() + 300, limit) << name << ": the limit cannot tell it from results.csv";
  }

  TempFolder dir;
  fs::copy(p.sets.path(), dir.path(), fs::copy_options::recursive);
  ChildProcess run([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit size{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &size) != 0) return std::string("no limit");
    return ChildRun(p.RunSets(dir.path()));
  });
  const std::string report = run.Wait();
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(ExitCodeOf(report), 1) << report;
  const std::string reason =
      "Cannot write file \"" + (dir.path() / "results.csv").string() + "\": File too large";
  EXPECT_TRUE(Has(report, "error: " + reason)) << report;
  EXPECT_FALSE(fs::exists(dir.path() / "results.csv"));
  EXPECT_EQ(Damage(dir.path(), p.files), "");
  for (int v = 2; v <= 8; ++v)
    EXPECT_TRUE(
        fs::exists(dir.path() / ("ResultingMatlabDataTrial3Alg" + std::to_string(v) + ".txt")));
  EXPECT_TRUE(Has(dir.Read("run-info.txt"), "report: not written: " + reason))
      << dir.Read("run-info.txt");
}

// A full file system: a small tmpfs of the child's own, mounted where the
// folder is (as root; skipped where mounting is not permitted).
TEST(RunFolder, AFullFileSystemGivesTheReasonAndLeavesTheFinishedFilesWhole) {
  Prepared p;
  TempFolder dir;
  ChildProcess run([&]() -> std::string {
    if (::unshare(CLONE_NEWNS) != 0) return "skip: no mount namespace";
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return "skip: mounts not private";
    if (::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=512k") != 0)
      return "skip: tmpfs not mounted";
    fs::copy(p.sets.path(), dir.path(), fs::copy_options::recursive);
    // Room for a few small files: the run fills it part way through.
    struct statvfs sv {};
    if (::statvfs(dir.path().c_str(), &sv) != 0) return "skip: no statvfs";
    const size_t room = 6 * sv.f_frsize;
    const size_t free = sv.f_bavail * sv.f_frsize;
    if (free > room) {
      std::ofstream fill(dir.path() / "filler", std::ios::binary);
      fill << std::string(free - room, 'x');
    }
    const std::string report = ChildRun(p.RunSets(dir.path()));
    fs::remove(dir.path() / "filler");
    return report + "\n--damage--\n" + Damage(dir.path(), p.files);
  });
  const std::string report = run.Wait();
  if (report.rfind("skip: ", 0) == 0) GTEST_SKIP() << report;
  ASSERT_FALSE(report.empty());
  EXPECT_NE(ExitCodeOf(report), 0) << report;
  EXPECT_TRUE(Has(report, "\": No space left on device")) << report;
  EXPECT_TRUE(Has(report, "error: Cannot write file \"" + dir.path().string())) << report;
  EXPECT_EQ(report.substr(report.find("--damage--\n") + 11), "") << report;
}

}  // namespace
}  // namespace tess::test
