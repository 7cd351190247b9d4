// The experiment commands: topology sets from a base network, "Run Simulation"
// over them, both in one go, and the trial button's growing experiment. Each
// command drives one form from a fresh start, as one session of the window
// would, so its files are the bytes the window writes for the same clicks.
#include <CLI/CLI.hpp>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>

#include "cli/Cli.h"
#include "cli/ExperimentReport.h"
#include "controls/SysUtils.h"

namespace tess::cli {

namespace fs = std::filesystem;

namespace {

struct Options {
  std::string base;
  std::string file;
  std::string dir = "results";
  int trials = 0;
  int simulations = 0;
  int algorithm = 0;
  int jobs = 0;       // 0: the one generator of the form, in order
  unsigned seed = 1;  // base seed of the parallel mode
  std::vector<int> variants;          // algorithm numbers; empty: the window's
  std::vector<std::string> runInfo;   // lines that end run-info.txt
};

}  // namespace

// The bundled example networks, found from the program's own folder: beside
// it (a build tree), else in the data folder of an installed copy.
fs::path ExamplesFolder() {
  // With the error_code overloads a failure gives an empty path or false instead of an exception.
  // If the link can't be read, the first candidate becomes "examples" relative to the current
  // folder.
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec).parent_path();
  if (fs::is_directory(program / "examples", ec)) return program / "examples";
  // The ".." parts are folded as text, without touching the disk, so the returned folder may not
  // exist.
  return (program / TESSARAN_EXAMPLES_FROM_PROGRAM).lexically_normal();
}

namespace {

std::string Seconds(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", s);
  return buf;
}

std::string Clock(double seconds) {
  if (seconds < 0 || seconds > 1e7) return "--:--:--";
  const long s = static_cast<long>(seconds + 0.5);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, (s / 60) % 60, s % 60);
  return buf;
}

// The progress line on stderr. On a terminal it is redrawn in place at every
// simulation; otherwise one plain line a topology. The estimate weighs every
// simulation by the square of the node count of its topology: bigger networks
// carry more traffic through longer buffers, and take that much longer.
class Progress {
 public:
  Progress(std::ostream& err, bool terminal, int variants, int trials, int simulations,
           int firstNonGW, int gateways, int maxNonGW, int step, bool growing)
      : err_(err), terminal_(terminal), variants_(variants), trials_(trials),
        simulations_(simulations), gateways_(gateways), step_(step),
        start_(std::chrono::steady_clock::now()) {
    // The topologies a trial steps through, as the experiment loops count them.
    for (int n = firstNonGW; n <= maxNonGW || (!growing && topologies_ == 0); n += step)
      ++topologies_;
    for (int k = 0; k < topologies_; ++k) weightOfTrial_ += Weight(firstNonGW + k * step);
    total_ = weightOfTrial_ * simulations * trials * variants;
    firstNonGW_ = firstNonGW;
  }
  ~Progress() { Finish(); }

  void operator()(const ExperimentProgress& p) {
    if (p.variant != variant_) {
      ++variantOrdinal_;
      variant_ = p.variant;
    }
    done_ = DoneBefore(p);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double left = done_ > 0 ? elapsed * (total_ - done_) / done_ : -1;
    std::string line = "Alg" + std::to_string(p.variant) + " " + VariantCaption(p.variant) + " (" +
                       std::to_string(variantOrdinal_) + "/" + std::to_string(variants_) +
                       ")  trial " + std::to_string(p.trial) + "/" + std::to_string(trials_) +
                       "  topology " + std::to_string(p.topology) + "/" +
                       std::to_string(topologies_) + " (" + std::to_string(p.nonGWNodes) +
                       " non-GW)  simulation " + std::to_string(p.simulation) + "/" +
                       std::to_string(simulations_) + "  elapsed " + Clock(elapsed) + "  left ~" +
                       Clock(left);
    if (terminal_) {
      err_ << "\r" << line << "\x1b[K" << std::flush;
      open_ = true;
    } else if (p.simulation == 1) {
      err_ << line << "\n" << std::flush;
    }
  }

  // Ends the redrawn line so that what follows starts on a line of its own.
  void Finish() {
    if (open_) err_ << "\n" << std::flush;
    open_ = false;
  }

 private:
  double Weight(int nonGW) const {
    const double nodes = nonGW + gateways_ + 1.0;
    return nodes * nodes;
  }
  double DoneBefore(const ExperimentProgress& p) const {
    double w = (variantOrdinal_ - 1) * trials_ * simulations_ * weightOfTrial_;
    w += (p.trial - 1) * simulations_ * weightOfTrial_;
    for (int k = 0; k < p.topology - 1; ++k) w += simulations_ * Weight(firstNonGW_ + k * step_);
    w += (p.simulation - 1) * Weight(p.nonGWNodes);
    return w;
  }

  std::ostream& err_;
  bool terminal_;
  int variants_, trials_, simulations_, gateways_, step_;
  int firstNonGW_ = 0;
  int topologies_ = 0;
  double weightOfTrial_ = 0, total_ = 0, done_ = 0;
  int variant_ = -1, variantOrdinal_ = 0;
  bool open_ = false;
  std::chrono::steady_clock::time_point start_;
};

bool IsTerminal(const Context& ctx) { return ctx.err == &std::cerr && ::isatty(STDERR_FILENO); }

struct Session {
  explicit Session(const Context& ctx) : host(*ctx.err), form(std::make_unique<TForm1>(host, ctx.Set())) {}
  CliHost host;
  std::unique_ptr<TForm1> form;
};

fs::path PrepareFolder(const std::string& dir) {
  fs::path p = fs::absolute(dir);
  fs::create_directories(p);
  return p;
}

// Node counts of a topology file, read from its node lines (the type field
// starts at column 46) without touching a form: the session's form stays as
// a window session would have it, and no second form is built.
bool CountsOf(const fs::path& file, int& nonGW, int& gateways) {
  TStrings lines;
  try {
    lines.LoadFromFile(file);
  } catch (const std::exception&) {
    return false;
  }
  nonGW = gateways = 0;
  bool nodes = false;
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string& l = lines[i];
    if (l.find("NodeNum           XCoord       YCoord     NodeType") != std::string::npos) {
      nodes = true;
    } else if (nodes && l.empty()) {
      break;
    } else if (nodes && l.size() > 45) {
      if (l.compare(45, 2, "1 ") == 0) ++gateways;
      else if (l.compare(45, 2, "0 ") == 0) ++nonGW;
    }
  }
  return nodes;
}

int GenerateSets(const Context& ctx, Session& s, const std::string& base, const fs::path& dir,
                 int trials) {
  TForm1& f = *s.form;
  std::string error;
  if (!LoadTopology(f, base, error)) {
    *ctx.err << "error: cannot read the base network " << base << ": " << error << "\n";
    return 1;
  }
  if (f.NumOfActiveNodes == 0) {
    *ctx.err << "error: the base network " << base << " has no node\n";
    return 1;
  }
  f.WorkingFolder = dir;
  const int n = trials > 0 ? trials : f.NumOfTrials;
  f.CreateTopologySets(n);  // the dialog is answered with Cancel: the loaded base is used
  int steps = 0;
  while (fs::exists(dir / ("_TOPOLOGY_Tr1_Topo" + std::to_string(steps + 1) + ".txt"))) ++steps;
  *ctx.out << "wrote topology sets for " << n << (n == 1 ? " trial" : " trials") << " in "
           << dir.string() << ": " << steps << " files a trial, up to " << f.NumOfNonGWNodes
           << " non-GW nodes\n";
  return 0;
}

std::vector<int> VariantsOf(const ExperimentOptions& o, const TForm1& f) {
  std::vector<int> v;
  const int last = o.lastAlgorithm < 0 ? f.NumOfAlgorithms - 1 : o.lastAlgorithm;
  for (int a = o.firstAlgorithm; a <= last; ++a) v.push_back(a + 1);
  return v;
}

// Writes results.csv and the plots from the result files in dir and prints
// the summary table.
void Report(const Context& ctx, const fs::path& dir, int trials, const std::vector<int>& variants,
            bool trialButton) {
  const auto rows = ReadResultFiles(dir, trials, variants, trialButton);
  WriteReport(dir, rows, *ctx.out, *ctx.err);
  PrintSummary(rows, *ctx.out);
}

// How the results of the folder were made: the mode and, in the parallel
// mode, the seed and the rule that gives every task its generator.
void WriteRunInfo(const fs::path& dir, const Options& opt) {
  TStrings info;
  if (opt.jobs > 0) {
    info.Add("mode: parallel");
    info.Add("jobs: " + std::to_string(opt.jobs));
    info.Add("seed: " + std::to_string(opt.seed));
    info.Add("generator of a task: std::mt19937 seeded with std::seed_seq{seed, variant, trial}");
    info.Add("(variant = the algorithm number of the result file name, trial from 1); the");
    info.Add("result files are the same for every number of jobs");
  } else {
    info.Add("mode: default");
    info.Add("generator: the form's one std::mt19937 from its start state, in order over every");
    info.Add("variant, trial, topology and simulation");
  }
  for (const std::string& line : opt.runInfo) info.Add(line);
  info.SaveToFile(dir / "run-info.txt");
}

int RunSets(const Context& ctx, Session& s, const fs::path& dir, const Options& opt) {
  TForm1& f = *s.form;
  f.WorkingFolder = dir;
  int nonGW = 0, gateways = 0;
  if (!CountsOf(dir / "_TOPOLOGY_Tr1_Topo1.txt", nonGW, gateways)) {
    *ctx.err << "error: no topology set in " << dir.string()
             << " (_TOPOLOGY_Tr1_Topo1.txt is missing or unreadable); make one with generate-sets\n";
    return 1;
  }
  ExperimentOptions o;
  o.trials = opt.trials;
  o.simulations = opt.simulations;
  o.jobs = opt.jobs;
  o.seed = opt.seed;
  WriteRunInfo(dir, opt);
  const std::vector<int> variants = opt.variants.empty() ? VariantsOf(o, f) : opt.variants;
  const int trials = opt.trials > 0 ? opt.trials : f.NumOfTrials;
  const int sims = opt.simulations > 0 ? opt.simulations : f.NumOfSimulationsPerTopology;
  Progress progress(*ctx.err, IsTerminal(ctx), static_cast<int>(variants.size()), trials, sims,
                    nonGW, gateways, f.MaxNumOfNonGWNodes, f.NonGWNodeStep, false);
  o.onSimulationStart = [&](const ExperimentProgress& p) { progress(p); };
  const auto start = std::chrono::steady_clock::now();
  int rc = 0;
  try {
    // the folder dialog is answered with Cancel: dir is used
    if (opt.variants.empty()) {
      f.RunExperiment(o);
    } else {
      // A list of variants runs as its consecutive stretches, in order: the
      // same draws as one run when the list has no gap.
      for (size_t i = 0; i < variants.size();) {
        size_t j = i;
        while (j + 1 < variants.size() && variants[j + 1] == variants[j] + 1) ++j;
        o.firstAlgorithm = variants[i] - 1;
        o.lastAlgorithm = variants[j] - 1;
        f.RunExperiment(o);
        i = j + 1;
      }
    }
  } catch (const EAbort&) {
    progress.Finish();
    *ctx.err << "interrupted: every result file finished so far is whole; the running trial "
                "wrote none\n";
    rc = 130;
  } catch (const std::exception& e) {
    progress.Finish();
    *ctx.err << "error: " << e.what() << "\n";
    rc = 1;
  }
  progress.Finish();
  const double secs =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  *ctx.out << (rc == 0 ? "experiment finished" : "experiment ended early") << " in "
           << Clock(secs) << " (" << Seconds(secs) << " s wall, "
           << (opt.jobs > 0 ? std::to_string(opt.jobs) + " threads" : std::string("one core"))
           << ")\n";
  Report(ctx, dir, trials, variants, false);
  return rc;
}

// The experiment command: sets from the base, then Run Simulation over them.
int ExperimentInFolder(const Context& ctx, const Options& opt,
                       const std::function<void(TForm1&)>& prepare) {
  std::string base = opt.base;
  if (base.empty())
    base = (ExamplesFolder() / (ctx.Set() == ParameterSet::B ? "base-b.txt" : "base-a.txt"))
               .string();
  const fs::path dir = PrepareFolder(opt.dir);
  Session s(ctx);
  if (prepare) prepare(*s.form);
  const auto start = std::chrono::steady_clock::now();
  try {
    if (int rc = GenerateSets(ctx, s, base, dir, opt.trials); rc != 0) return rc;
  } catch (const EAbort&) {
    *ctx.err << "interrupted while the topology sets were generated\n";
    return 130;
  }
  const int rc = RunSets(ctx, s, dir, opt);
  const double secs =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  *ctx.out << "total wall time " << Clock(secs) << "\n";
  return rc;
}

}  // namespace

int RunExperimentFolder(const Context& ctx, const ExperimentRun& run) {
  Options opt;
  opt.base = run.base;
  opt.dir = run.dir;
  opt.trials = run.trials;
  opt.simulations = run.simulations;
  opt.jobs = run.jobs;
  opt.seed = run.seed;
  opt.variants = run.variants;
  opt.runInfo = run.runInfo;
  return ExperimentInFolder(ctx, opt, run.prepare);
}

void AddExperimentCommands(CLI::App& app, Context& ctx, Handler& handler) {
  auto opt = std::make_shared<Options>();
  auto addCounts = [&](CLI::App* c, bool simulations) {
    c->add_option("--dir", opt->dir, "Folder of the topology sets and the results")
        ->capture_default_str();
    c->add_option("--trials", opt->trials, "Trials to run (default: all of the parameter set)")
        ->check(CLI::Range(1, 1000));
    if (simulations)
      c->add_option("--simulations", opt->simulations,
                    "Simulations per topology (default: all of the parameter set)")
          ->check(CLI::Range(1, NUM_SIMULATIONS_CAP));
  };

  auto addJobs = [&](CLI::App* c) {
    c->add_option("--jobs", opt->jobs,
                  "Run the (variant, trial) tasks on N threads, each with its own generator "
                  "seeded from (seed, variant, trial); the results are the same for every N. "
                  "Without it the one generator runs every task in order")
        ->check(CLI::Range(1, 256));
    c->add_option("--seed", opt->seed, "Base seed of the --jobs mode")->capture_default_str();
  };

  CLI::App* exp = app.add_subcommand(
      "experiment",
      "Generate the topology sets from a base network and run every algorithm variant over them; "
      "writes the result files, results.csv and plots");
  exp->add_option("--base", opt->base,
                  "Base network (default: the bundled examples/base-a.txt or base-b.txt)");
  addCounts(exp, true);
  addJobs(exp);
  exp->callback([&ctx, &handler, opt] {
    handler = [&ctx, opt] { return ExperimentInFolder(ctx, *opt, nullptr); };
  });

  CLI::App* gen = app.add_subcommand("generate-sets", "Grow topology sets from a base network");
  gen->add_option("base", opt->base, "Base network file")->required();
  addCounts(gen, false);
  gen->callback([&ctx, &handler, opt] {
    handler = [&ctx, opt] {
      const fs::path dir = PrepareFolder(opt->dir);
      Session s(ctx);
      try {
        return GenerateSets(ctx, s, opt->base, dir, opt->trials);
      } catch (const EAbort&) {
        *ctx.err << "interrupted while the topology sets were generated\n";
        return 130;
      }
    };
  });

  CLI::App* run = app.add_subcommand(
      "run-sets", "Run every algorithm variant over the topology sets of a folder (Run Simulation)");
  addCounts(run, true);
  addJobs(run);
  run->callback([&ctx, &handler, opt] {
    handler = [&ctx, opt] {
      const fs::path dir = PrepareFolder(opt->dir);
      Session s(ctx);
      return RunSets(ctx, s, dir, *opt);
    };
  });

  CLI::App* trial = app.add_subcommand(
      "trial-experiment",
      "Grow a network from FILE and simulate every stage with one algorithm (the Trial Button)");
  trial->add_option("file", opt->file, "Starting network file")->required();
  trial->add_option("--algorithm", opt->algorithm,
                    "Algorithm number: 1 Original Paper, 2 TIA Enh1, 3 TIA Enh2, 4 Enhanced TIA, "
                    "5 LCRT Enh1, 6 LCRT Enh2, 7 Enhanced LCRT, 8 AllEnhancements")
      ->required()
      ->check(CLI::Range(1, 8));
  addCounts(trial, true);
  trial->callback([&ctx, &handler, opt] {
    handler = [&ctx, opt] {
      const fs::path dir = PrepareFolder(opt->dir);
      Session s(ctx);
      TForm1& f = *s.form;
      std::string error;
      if (!LoadTopology(f, opt->file, error)) {
        *ctx.err << "error: cannot read " << opt->file << ": " << error << "\n";
        return 1;
      }
      f.WorkingFolder = dir;
      f.ComboBoxAlgorithmSet.SetItemIndex(opt->algorithm - 1);
      ExperimentOptions o;
      o.trials = opt->trials;
      o.simulations = opt->simulations;
      const int trials = opt->trials > 0 ? opt->trials : f.NumOfTrials;
      const int sims = opt->simulations > 0 ? opt->simulations : f.NumOfSimulationsPerTopology;
      Progress progress(*ctx.err, IsTerminal(ctx), 1, trials, sims, f.NumOfNonGWNodes,
                        f.NumOfGWs, f.MaxNumOfNonGWNodes, f.NonGWNodeStep, true);
      o.onSimulationStart = [&](const ExperimentProgress& p) { progress(p); };
      int rc = 0;
      try {
        f.RunGrowingTopologyExperiment(o);
      } catch (const EAbort&) {
        progress.Finish();
        *ctx.err << "interrupted: every result file finished so far is whole\n";
        rc = 130;
      } catch (const std::exception& e) {
        progress.Finish();
        *ctx.err << "error: " << e.what() << "\n";
        rc = 1;
      }
      progress.Finish();
      Report(ctx, dir, trials, {opt->algorithm}, true);
      return rc;
    };
  });
}

}  // namespace tess::cli
