// Hostile study files: each refused at once, by name and line, with nothing
// created; a stop asked for during the check ends it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>

#include "study/Study.h"
#include "study/StudyTestSupport.h"
#include "support/TestForm.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
// Stretches the one-second limits given to RunWithin below, because AddressSanitizer slows the
// code under test. GCC announces it with a macro, Clang through __has_feature, which needs an #if
// of its own: a preprocessor without it could not parse the call.
constexpr double kSlowdown = 5;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr double kSlowdown = 5;
#else
constexpr double kSlowdown = 1;
#endif
#else
constexpr double kSlowdown = 1;
#endif

// What the parent learned about the child. The defaults are also what a failed pipe() returns, so
// a caller must check finished before it trusts the report.
struct Outcome {
  bool finished = false;  // false: still running at the limit, killed
  double seconds = 0;
  std::string report;
};

// Runs `body` in a child process and gives it `limit` seconds: a hang ends
// in a kill, not in a test that never returns.
Outcome RunWithin(double limit, const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    // Only this string comes back: a gtest failure recorded in the child would be lost with its
    // memory. Files that the body creates do stay, so callers can check the output folder
    // afterwards.
    std::string report = body();
    // A pipe may take fewer bytes than offered, so the rest is sent in further rounds while the
    // parent drains the other end.
    for (size_t done = 0; done < report.size();) {
      const ssize_t n = ::write(fds[1], report.data() + done, report.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  Outcome o;
  const auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  char buf[4096];
  for (;;) {
    const double left = limit - elapsed();
    if (left <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    // The extra millisecond keeps a remainder such as 0.0004 s from becoming a zero timeout and a
    // busy loop. A timeout or an interrupted poll goes back to the limit check above.
    if (::poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
    // Zero, the end of the data, comes only when no process holds the write end, which is why the
    // parent closed its own copy before this loop.
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n > 0) {
      o.report.append(buf, static_cast<size_t>(n));
      continue;
    }
    // A child that crashes closes its end too, so finished means "did not hang"; whether it
    // succeeded must be read from the report.
    o.finished = true;  // the child closed its end
    break;
  }
  o.seconds = elapsed();
  // Must come before waitpid, which would otherwise block for as long as the hanging child runs.
  if (!o.finished) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(fds[0]);
  return o;
}

// Packs the exit code and the error output into one string for the pipe: the code is the first
// line, the messages follow.
std::string Report(const CliResult& r) { return std::to_string(r.rc) + "\n" + r.err; }

// Both ends are included: List(1, 3) gives "1, 2, 3". It is empty when from is above to.
std::string List(int from, int to) {
  std::string s;
  for (int v = from; v <= to; ++v) s += (s.empty() ? "" : ", ") + std::to_string(v);
  return s;
}

TEST(StudyFileLimits, HostileFilesAreRefusedAtOnceByNameAndLine) {
  TempFolder dir;
  const std::string base = "base = \"" + ExamplePath("base-a.txt") + "\"\n";
  std::string unknownKeys = base, unknownMembers = base + "[model]\n";
  for (int k = 0; k < 60000; ++k) {
    unknownKeys += "key" + std::to_string(k) + " = 1\n";
    unknownMembers += "Member" + std::to_string(k) + " = 1\n";
  }
  // About 7.9 million bytes, so the size limit refuses it before any line is named. The 40,000
  // values below need only about 270,000 bytes and get as far as the limit on points.
  const std::string million = base + "[sweep]\nVideoPacketInterval = [" + List(1, 1000000) + "]\n";
  struct Case {
    const char* name;
    std::string body;
    std::string expected;  // after "error: <file>"
  };
  const std::vector<Case> cases = {
      {"a million values", million,
       ": the study file is " + std::to_string(million.size()) +
           " bytes, more than the 1048576 bytes this file may hold"},
      {"40,000 values", base + "[sweep]\nVideoPacketInterval = [" + List(1, 40000) + "]\n",
       ":3: [sweep] VideoPacketInterval lists 40000 values; a study has at most 10000 points"},
      {"40,000 points from two lists",
       base + "[sweep]\nVideoPacketInterval = [" + List(1, 200) + "]\nDataBufferSize = [" +
           List(1, 200) + "]\n",
       ":2: the sweep has more than 10000 points"},
      {"60,000 unknown keys", unknownKeys, ":2: unknown key 'key0'"},
      {"60,000 unknown members", unknownMembers, ":3: unknown parameter 'Member0' in [model]"},
      {"nested lists", "a = " + std::string(100000, '[') + "\n",
       ":1: not a valid TOML file: Error while parsing value: exceeded maximum nested value depth"},
      {"0 and -0", base + "[sweep]\nOnToOnProbability = [0, -0.0]\n",
       ":3: [sweep] OnToOnProbability lists 0 twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir.path() / "hostile.toml";
    WriteFile(file, c.body);
    const fs::path out = dir.path() / "out";
    const Outcome o = RunWithin(1.0 * kSlowdown, [&] {
      return Report(RunCli({"study", file.string(), "--dir", out.string()}));
    });
    ASSERT_TRUE(o.finished) << "still running after " << o.seconds << " s";
    EXPECT_EQ(o.report.substr(0, 2), "1\n") << o.report;
    // Cuts out the first error line: from index 2, just after "1\n", up to the next line break.
    const std::string first = o.report.substr(2, o.report.find('\n', 2) - 2);
    // rfind with position 0 can match only at the start, so this is a prefix test; whatever
    // follows the expected text is left open.
    EXPECT_EQ(first.rfind("error: " + file.string() + c.expected, 0), 0u) << first;
    EXPECT_NE(o.report.find("nothing was written"), std::string::npos);
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST(StudyFileLimits, OnlyARegularFileIsReadAndNothingIsCreatedOtherwise) {
  TempFolder dir;
  fs::create_directory(dir.path() / "folder");
  // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here. A
  // command that simply opened it would hang until RunWithin kills it.
  ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
  // Each link names the other, relative to their own folder. The first can be made before its
  // target exists.
  fs::create_symlink("loop-b", dir.path() / "loop-a");
  fs::create_symlink("loop-a", dir.path() / "loop-b");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"folder", ": the study file is a folder, not a file"},
      {"pipe", ": the study file is a named pipe (FIFO), not a file"},
      {"loop-a", ": the study file cannot be read: its symbolic links lead round in a loop"},
      {"missing.toml", ": the study file does not exist"}};
  for (const auto& [name, why] : cases) {
    SCOPED_TRACE(name);
    const std::string file = (dir.path() / name).string();
    const fs::path out = dir.path() / "out";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"study", file, "--check"},
          std::vector<std::string>{"study", file, "--dir", out.string()},
          std::vector<std::string>{"plan", "--study", file, "--dir", out.string()}}) {
      const Outcome o = RunWithin(1.0 * kSlowdown, [&] { return Report(RunCli(args)); });
      ASSERT_TRUE(o.finished) << "still running after " << o.seconds << " s";
      EXPECT_EQ(o.report, "1\nerror: " + file + why + "\nthe study was not " +
                              (args[0] == "plan" ? "planned" : "run") + "; nothing was written\n");
      EXPECT_FALSE(fs::exists(out));
    }
  }
}

TEST(StudyFileLimits, TheBaseIsReadAndCheckedAsEveryCommandReadsIt) {
  TempFolder dir;
  const std::string bytes = ReadFile(ExamplePath("base-a.txt"));
  WriteFile(dir.path() / "bom.txt", "\xEF\xBB\xBF" + bytes);
  // The example file already ends its lines with \r\n, so putting another \r before each \n gives
  // \r\r\n.
  std::string crcrlf;
  for (const char c : bytes) crcrlf += c == '\n' ? "\r\n" : std::string(1, c);
  WriteFile(dir.path() / "crcrlf.txt", crcrlf);
  std::string broken = bytes;
  // The match starts at the line break before node 13: 2 steps over \r\n to the start of its line,
  // 45 more reach the column of the type.
  broken[broken.find("\r\n13 ") + 2 + 45] = '7';  // node 13's NodeType, line 13
  WriteFile(dir.path() / "broken.txt", broken);
  fs::create_symlink("loop-b", dir.path() / "loop-a");
  fs::create_symlink("loop-a", dir.path() / "loop-b");
  const fs::path file = dir.path() / "s.toml";
  for (const char* name : {"bom.txt", "crcrlf.txt"}) {
    SCOPED_TRACE(name);
    WriteFile(file, std::string("trials = 1\nbase = \"") + name + "\"\n");
    const study::Study s = study::LoadStudy(file, TESSARAN_EXAMPLES);
    ASSERT_EQ(s.points.size(), 1u);
    EXPECT_TRUE(s.baseProblems.empty());
  }
  WriteFile(file, "trials = 1\nbase = \"broken.txt\"\n");
  CliResult r = RunCli({"study", file.string(), "--check"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err.rfind("error: " + file.string() + ":2: the base network has a fault: " +
                            (dir.path() / "broken.txt").string() +
                            ":13: node 13 has NodeType 7",
                        0),
            0u)
      << r.err;
  // Told to go on, the study keeps the problems for the run's record.
  study::StudyOverrides goOn;
  // Turns the refusal just tested into entries of baseProblems, which carry the base file's own
  // line but not the study's ":2:" prefix.
  goOn.acceptBaseProblems = true;
  const study::Study s = study::LoadStudy(file, TESSARAN_EXAMPLES, goOn);
  ASSERT_FALSE(s.baseProblems.empty());
  EXPECT_EQ(s.baseProblems[0].rfind((dir.path() / "broken.txt").string() + ":13: node 13", 0), 0u);

  WriteFile(file, "trials = 1\nbase = \"loop-a\"\n");
  r = RunCli({"study", file.string(), "--check"});
  EXPECT_EQ(r.err, "error: " + file.string() + ":2: the base network " +
                       (dir.path() / "loop-a").string() +
                       " cannot be read: its symbolic links lead round in a loop\n"
                       "the study was not run; nothing was written\n");
}

TEST(StudyFileLimits, AStopEndsEveryPhaseAndLeavesNoHalfStudy) {
  TempFolder dir;
  const fs::path file = dir.path() / "s.toml";
  WriteFile(file, "base = \"" + ExamplePath("base-a.txt") +
                      "\"\ntrials = 1\n[sweep]\nVideoPacketInterval = [" + List(1, 100) +
                      "]\nDataBufferSize = [" + List(1, 100) + "]\n");
  // Count the polls of a whole reading: at least one a point.
  int polls = 0;
  study::StudyOverrides counting;
  // Counts and then answers false, so this reading runs to its end. Its 100 x 100 sweep gives
  // exactly the 10000 points a study may have.
  counting.stop = [&] { return ++polls, false; };
  ASSERT_EQ(study::LoadStudy(file, TESSARAN_EXAMPLES, counting).points.size(), 10000u);
  EXPECT_GE(polls, 10000);
  // A stop at any of them ends the reading with StudyStopped, never a study.
  for (const int at : {1, 2, 3, 4, 5, 6, 7, polls / 2, polls}) {
    SCOPED_TRACE(at);
    int n = 0;
    study::StudyOverrides stopping;
    stopping.stop = [&] { return ++n >= at; };
    EXPECT_THROW(study::LoadStudy(file, TESSARAN_EXAMPLES, stopping), study::StudyStopped);
    // Equality shows that the reader asks no more once it has been told to stop.
    EXPECT_EQ(n, at);
  }
}

TEST(StudyFileLimits, SigtermDuringTheCheckStopsTheCommand) {
  TempFolder dir;
  const fs::path file = dir.path() / "s.toml";
  WriteFile(file, "base = \"" + ExamplePath("base-a.txt") + "\"\ntrials = 1\n[sweep]\n"
                  "VideoPacketInterval = [" + List(1, 100) + "]\nDataBufferSize = [" +
                      List(1, 100) + "]\n");
  // The signal arrives while the command runs: the handler the program
  // installs turns it into the stop the reader polls.
  const Outcome o = RunWithin(1.0 * kSlowdown, [&] {
    // Has to precede raise, as SIGTERM would by default kill the child and leave an empty report.
    // raise returns only after the handler has run, so the stop is already pending when RunCli
    // starts. Being in the child, neither handler nor stop reaches the other tests.
    cli::InstallInterruptHandler();
    ::raise(SIGTERM);
    return Report(RunCli({"study", file.string(), "--dir", (dir.path() / "out").string()}));
  });
  ASSERT_TRUE(o.finished);
  EXPECT_EQ(o.report, "130\ninterrupted: the study was not run; nothing was written\n");
  EXPECT_FALSE(fs::exists(dir.path() / "out"));
}

}  // namespace
}  // namespace tess::test
