// Whole experiments of the command line: for each parameter set and mode
// (one core, --jobs N), `tessaran-cli experiment` of this build runs in a
// result folder of its own under the system's temporary folder. With
// --against CLI another build of the command line (an earlier commit, say)
// runs the same experiment right before it, on the same machine, and the two
// result folders are compared byte for byte, every file of every subfolder.
// Printed: the wall time and user time of each run, their ratio, the peak
// resident memory of each, and the files that differ. A difference makes
// the exit status 1.
//
// Usage: experiment_bench [--against CLI] [--sets A,B] [--jobs N]
//                         [--modes serial,jobs] [--trials T] [--keep]
//        experiment_bench --scaling N1,N2,... [--sets A] [--trials T] [--keep]
// (defaults: both sets, both modes, N = 8, every trial; --keep leaves the
// result folders in place and prints where they are)
//
// --scaling: for each set, `experiment --jobs N` of this build for every N of
// the list (the first is the one the others are measured from, 1 as a rule),
// each folder compared with the first one's; and what the machine itself
// gives N single-thread programs at once: N copies of a one-trial
// `experiment --jobs 1` start together, and their mean wall time is set
// against that of one copy run alone. Printed per N: the wall time, the
// speed-up, its share of N times, the independent copies' share and the
// experiment's share of theirs. On a shared machine (or virtual cores that
// share physical ones) independent programs slow each other down: their
// share is about the most the threads of one experiment can reach there,
// and the "of theirs" column says how much of it the experiment reached.
// "stolen" is the share of the machine's time that the host of a virtual
// machine gave to others while the experiment ran (the steal time of
// /proc/stat; "-" where there is none to read).
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Outcome {
  double wall = 0, user = 0, peakMb = 0;
  int status = -1;
};

// Starts the command line with its output to a log file.
pid_t StartCli(const std::vector<std::string>& args, const fs::path& log) {
  const pid_t pid = fork();
  if (pid == 0) {
    FILE* out = std::fopen(log.c_str(), "w");
    if (out) {
      dup2(fileno(out), STDOUT_FILENO);
      dup2(fileno(out), STDERR_FILENO);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Waits for a started command line; the wall time counts from t0.
Outcome WaitCli(pid_t pid, std::chrono::steady_clock::time_point t0) {
  Outcome o;
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || wait4(pid, &status, 0, &usage) < 0) return o;
  o.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  o.user = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6;
  o.peakMb = usage.ru_maxrss / 1024.0;
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return o;
}

// Runs the command line with its output to a log file.
Outcome RunCli(const std::vector<std::string>& args, const fs::path& log) {
  const auto t0 = std::chrono::steady_clock::now();
  return WaitCli(StartCli(args, log), t0);
}

std::string Contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files of a that b lacks or holds with other bytes, and b's extra ones,
// through every subfolder (the task rows are in one); a folder is compared by
// what it holds, a file by its bytes. The first few are named in `named`.
int Differences(const fs::path& a, const fs::path& b, std::string& named) {
  int n = 0;
  auto note = [&](const fs::path& rel, const char* what) {
    if (n < 4) named += (n == 0 ? "" : ", ") + rel.generic_string() + " " + what;
    ++n;
  };
  for (const auto& e : fs::recursive_directory_iterator(a)) {
    const fs::path rel = fs::relative(e.path(), a);
    const fs::path other = b / rel;
    if (e.is_directory()) {
      if (!fs::is_directory(other)) note(rel, "missing");
    } else if (!fs::is_regular_file(other)) {
      note(rel, "missing");
    } else if (Contents(e.path()) != Contents(other)) {
      note(rel, "differs");
    }
  }
  for (const auto& e : fs::recursive_directory_iterator(b)) {
    const fs::path rel = fs::relative(e.path(), b);
    if (!fs::exists(a / rel)) note(rel, "extra");
  }
  return n;
}

std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> parts;
  std::stringstream in(s);
  for (std::string p; std::getline(in, p, ',');)
    if (!p.empty()) parts.push_back(p);
  return parts;
}

// The arguments of `experiment` of a build on one parameter set.
std::vector<std::string> ExperimentArgs(const std::string& cli, const std::string& set,
                                        const fs::path& dir, int jobs, int trials) {
  std::vector<std::string> args{cli, "--parameter-set", set, "experiment", "--dir", dir.string(),
                                "--base",
                                std::string(TESSARAN_EXAMPLES) + "/base-" +
                                    (set == "B" ? "b" : "a") + ".txt"};
  if (jobs > 0) {
    args.push_back("--jobs");
    args.push_back(std::to_string(jobs));
  }
  if (trials > 0) {
    args.push_back("--trials");
    args.push_back(std::to_string(trials));
  }
  return args;
}

// The machine's time so far by the kernel's count (/proc/stat, all CPUs):
// every kind of time in ticks, and the part of it stolen by the host.
struct MachineTime {
  unsigned long long all = 0, stolen = 0;
  bool known = false;
};

MachineTime ReadMachineTime() {
  MachineTime t;
  std::ifstream in("/proc/stat");
  std::string cpu;
  if (!(in >> cpu) || cpu != "cpu") return t;
  // user nice system idle iowait irq softirq steal: steal is the eighth.
  for (int k = 0; k < 8; ++k) {
    unsigned long long v = 0;
    if (!(in >> v)) return t;
    t.all += v;
    if (k == 7) t.stolen = v;
  }
  t.known = true;
  return t;
}

// The share stolen between two readings, as text ("-" when unknown).
std::string StolenShare(const MachineTime& a, const MachineTime& b) {
  if (!a.known || !b.known || b.all <= a.all) return "-";
  char text[16];
  std::snprintf(text, sizeof text, "%.0f%%",
                100.0 * static_cast<double>(b.stolen - a.stolen) / static_cast<double>(b.all - a.all));
  return text;
}

// The mean wall time of n copies of a one-trial single-thread experiment
// started together (0 when one failed).
double CopiesTogether(const std::string& set, int n, const fs::path& root) {
  std::vector<pid_t> pids;
  std::vector<fs::path> dirs;
  const auto t0 = std::chrono::steady_clock::now();
  for (int c = 0; c < n; ++c) {
    dirs.push_back(root / (set + "-copy-" + std::to_string(n) + "-" + std::to_string(c)));
    fs::remove_all(dirs.back());
    pids.push_back(StartCli(ExperimentArgs(TESSARAN_CLI, set, dirs.back(), 1, 1),
                            dirs.back().string() + ".log"));
  }
  double sum = 0;
  bool ran = true;
  for (pid_t pid : pids) {
    const Outcome o = WaitCli(pid, t0);
    ran = ran && o.status == 0;
    sum += o.wall;
  }
  for (const fs::path& d : dirs) {
    fs::remove_all(d);
    if (ran) fs::remove(d.string() + ".log");  // a failed copy's log stays (--keep keeps it)
  }
  return ran ? sum / n : 0;
}

// The better of two rounds of CopiesTogether (0 when a copy failed in both).
double CopiesBest(const std::string& set, int n, const fs::path& root) {
  double best = 0;
  for (int r = 0; r < 2; ++r) {
    const double t = CopiesTogether(set, n, root);
    if (t > 0 && (best == 0 || t < best)) best = t;
  }
  return best;
}

// --scaling: see the head of this file.
bool Scaling(const std::vector<int>& counts, const std::vector<std::string>& sets, int trials,
             const fs::path& root) {
  bool allSame = true;
  std::printf("%-3s %7s %9s %9s %8s %8s %7s %11s %11s %9s %9s %s\n", "set", "threads",
              "wall s", "speed-up", "of N x", "MB", "stolen", "copy alone", "together", "copies'",
              "of theirs", "result files");
  for (const std::string& set : sets) {
    const double alone = CopiesBest(set, 1, root);
    if (alone == 0) {
      std::printf("%-3s a one-trial experiment alone failed (nothing to measure against)\n",
                  set.c_str());
      allSame = false;
      continue;
    }
    fs::path first;
    double firstWall = 0;
    int firstN = 0;
    for (int n : counts) {
      const fs::path dir = root / (set + "-jobs-" + std::to_string(n));
      fs::remove_all(dir);
      const MachineTime before = ReadMachineTime();
      const Outcome out = RunCli(ExperimentArgs(TESSARAN_CLI, set, dir, n, trials),
                                 dir.string() + ".log");
      const std::string stolen = StolenShare(before, ReadMachineTime());
      if (out.status != 0) {
        std::printf("%-3s %7d  the run failed (see %s.log)\n", set.c_str(), n, dir.c_str());
        allSame = false;
        continue;
      }
      if (first.empty()) first = dir, firstWall = out.wall, firstN = n;
      std::string named;
      const int diffs = dir == first ? 0 : Differences(first, dir, named);
      allSame = allSame && diffs == 0;
      // One copy is the one alone.
      const double together = n == 1 ? alone : CopiesBest(set, n, root);
      allSame = allSame && together > 0;
      const double speedUp = firstWall / out.wall;
      const double share = speedUp * firstN / n;
      const double copies = together > 0 ? alone / together : 0;
      const std::string verdict =
          dir == first ? "(the others are compared with these)"
          : diffs == 0 ? "identical"
                       : std::to_string(diffs) + " DIFFER (" + named + ")";
      std::printf("%-3s %7d %9.2f %8.2fx %7.0f%% %8.1f %7s %10.2fs %10.2fs %8.0f%% %8.0f%% %s\n",
                  set.c_str(), n, out.wall, speedUp, 100 * share, out.peakMb, stolen.c_str(),
                  alone, together,
                  100 * copies, copies > 0 ? 100 * share / copies : 0.0,
                  (together > 0 ? verdict : verdict + "; the copies failed (--keep keeps their logs)").c_str());
      std::fflush(stdout);
    }
  }
  return allSame;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> sets{"A", "B"}, modes{"serial", "jobs"};
  std::string against;
  int jobs = 8, trials = 0;
  std::vector<int> scaling;
  bool keep = false, setsGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--against") against = value();
    else if (a == "--sets") sets = Split(value()), setsGiven = true;
    else if (a == "--modes") modes = Split(value());
    else if (a == "--jobs") jobs = std::atoi(value().c_str());
    else if (a == "--trials") trials = std::atoi(value().c_str());
    else if (a == "--keep") keep = true;
    else if (a == "--scaling") {
      for (const std::string& n : Split(value())) {
        const int v = std::atoi(n.c_str());
        if (v < 1 || v > 1024) {
          std::fprintf(stderr, "--scaling: thread counts from 1 to 1024\n");
          return 2;
        }
        scaling.push_back(v);
      }
    } else {
      std::fprintf(stderr,
                   "usage: experiment_bench [--against CLI] [--sets A,B] [--jobs N] "
                   "[--modes serial,jobs] [--trials T] [--keep]\n"
                   "       experiment_bench --scaling N1,N2,... [--sets A] [--trials T] [--keep]\n");
      return 2;
    }
  }
  if (jobs < 1) jobs = 1;
  if (!against.empty()) {
    std::error_code ec;
    const fs::path full = fs::absolute(against, ec);
    if (ec || access(full.c_str(), X_OK) != 0) {
      std::fprintf(stderr, "--against: no program %s\n", against.c_str());
      return 2;
    }
    against = full.string();
  }
  const bool compare = !against.empty();
  const fs::path root = fs::temp_directory_path() / ("experiment_bench." + std::to_string(getpid()));
  fs::create_directories(root);
  auto done = [&](bool ok) {
    if (keep)
      std::printf("result folders and logs kept in %s\n", root.c_str());
    else
      fs::remove_all(root);
    return ok ? 0 : 1;
  };
  if (!scaling.empty()) {
    if (compare) {
      std::fprintf(stderr, "--scaling runs this build only (no --against)\n");
      fs::remove_all(root);
      return 2;
    }
    return done(Scaling(scaling, setsGiven ? sets : std::vector<std::string>{"A"}, trials, root));
  }

  if (compare)
    std::printf("%-3s %-8s %12s %12s %8s %12s %12s %9s %9s %s\n", "set", "mode", "other s",
                "this s", "ratio", "other user s", "this user s", "other MB", "this MB",
                "result files");
  else
    std::printf("%-3s %-8s %12s %12s %9s\n", "set", "mode", "this s", "this user s", "this MB");
  bool allSame = true;
  for (const std::string& set : sets)
    for (const std::string& mode : modes) {
      Outcome out[2];
      fs::path dirs[2];
      for (int build = compare ? 0 : 1; build < 2; ++build) {  // 0: the other, 1: this one
        dirs[build] = root / (set + "-" + mode + (build == 0 ? "-other" : "-this"));
        fs::remove_all(dirs[build]);
        const std::vector<std::string> args =
            ExperimentArgs(build == 0 ? against : std::string(TESSARAN_CLI), set, dirs[build],
                           mode == "jobs" ? jobs : 0, trials);
        out[build] = RunCli(args, dirs[build].string() + ".log");
      }
      const std::string label = mode == "jobs" ? "jobs " + std::to_string(jobs) : "1 core";
      if (!compare) {
        allSame = allSame && out[1].status == 0;
        std::printf("%-3s %-8s %12.1f %12.1f %9.1f%s\n", set.c_str(), label.c_str(), out[1].wall,
                    out[1].user, out[1].peakMb,
                    out[1].status == 0 ? "" : "  the run failed (see its .log)");
        std::fflush(stdout);
        continue;
      }
      std::string named;
      const bool ran = out[0].status == 0 && out[1].status == 0;
      const int diffs = ran ? Differences(dirs[0], dirs[1], named) : -1;
      allSame = allSame && diffs == 0;
      const std::string verdict =
          !ran ? "a run failed (see its .log)"
               : diffs == 0 ? "identical" : std::to_string(diffs) + " DIFFER (" + named + ")";
      std::printf("%-3s %-8s %12.1f %12.1f %7.2fx %12.1f %12.1f %9.1f %9.1f %s\n", set.c_str(),
                  label.c_str(), out[0].wall, out[1].wall, out[0].wall / out[1].wall,
                  out[0].user, out[1].user, out[0].peakMb, out[1].peakMb, verdict.c_str());
      std::fflush(stdout);
    }
  return done(allSame);
}
