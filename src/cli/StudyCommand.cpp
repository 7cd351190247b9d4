// The study command: a study file checked whole, then each of its points run
// as one experiment into a folder of its own, on the path of the experiment
// command (a fresh session per point, so a point gives the bytes the same
// block gives alone).
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "app/Files.h"
#include "app/FolderLock.h"
#include "cli/Cli.h"
#include "study/Study.h"

namespace tess::cli {

namespace fs = std::filesystem;

namespace {

struct StudyOptions {
  std::string file;
  std::string dir;
  int jobs = 0;
  int trials = 0;
  int simulations = 0;
  bool check = false;
  bool overwrite = false;
};

std::string Describe(const study::StudyPoint& p) {
  std::string s;
  for (const study::SweptValue& v : p.swept) s += (s.empty() ? "" : ", ") + v.name + " = " + v.text;
  return s.empty() ? "the study's block" : s;
}

void PrintStudy(std::ostream& out, const study::Study& st) {
  const study::StudySettings& s = st.settings;
  out << "study " << st.file.string() << ": " << st.points.size()
      << (st.points.size() == 1 ? " point" : " points") << "\n";
  out << "base: " << s.base.string() << "\n";
  out << "parameter set " << ParameterSetName(s.parameterSet) << ", " << s.trials << " trials, "
      << s.simulations << " simulations per topology, multicast rate "
      << study::MulticastRateCaption(s.multicastRate) << ", seed " << s.seed << "\n";
  out << "variants:";
  for (int v : s.variants) out << " " << v;
  out << "\n";
  std::string set;
  for (const std::string& n : st.overridden) set += " " + n;
  out << "[model] sets:" << (set.empty() ? " nothing" : set) << "\n";
  for (const study::StudyPoint& p : st.points)
    out << "  " << p.folder << ": " << Describe(p) << "\n";
}

int RunStudy(const Context& ctx, const StudyOptions& opt) {
  if (opt.dir.empty() && !opt.check) {
    *ctx.err << "error: --dir is needed to run a study (or --check to only check it)\n";
    return 1;
  }
  study::StudyOverrides overrides;
  overrides.trials = opt.trials;
  overrides.simulations = opt.simulations;
  study::Study st;
  try {
    st = study::LoadStudy(opt.file, ExamplesFolder(), overrides);
  } catch (const study::StudyRefused& e) {
    for (const study::StudyProblem& p : e.Problems()) *ctx.err << "error: " << p.Text() << "\n";
    *ctx.err << "the study was not run; nothing was written\n";
    return 1;
  }
  PrintStudy(*ctx.out, st);
  if (opt.check) return 0;

  const fs::path dir = fs::absolute(opt.dir);
  // The study's folder belongs to this study while it runs; each point's
  // folder has a lock of its own, taken by the point's run.
  FolderLock lock;
  try {
    fs::create_directories(dir);
    lock = FolderLock::Acquire(dir, "tessaran-cli study");
  } catch (const EFolderInUse& e) {
    *ctx.err << "error: " << e.what() << "; this run stopped and wrote nothing\n";
    return 1;
  } catch (const std::exception& e) {
    *ctx.err << "error: " << e.what() << "\n";
    return 1;
  }
  const std::string points = study::PointTable(st);
  std::string recordedPoints;
  if (fs::exists(dir / "points.csv")) {
    try {
      recordedPoints = ReadFileBytes(dir / "points.csv");
    } catch (const std::exception&) {
      recordedPoints = "?";
    }
  }
  if (!recordedPoints.empty() && recordedPoints != points && !opt.overwrite) {
    *ctx.err << "error: the folder \"" << dir.string()
             << "\" holds the points of another study (its points.csv lists other points). "
                "Give --overwrite to write over them, or choose another folder; nothing was "
                "written\n";
    return 1;
  }
  try {
    WriteFileWhole(dir / "points.csv", points);
    // A record of the file the points came from (unless it is that copy itself).
    std::error_code same;
    if (!fs::equivalent(opt.file, dir / "study.toml", same))
      WriteFileWhole(dir / "study.toml", ReadFileBytes(opt.file));
  } catch (const std::exception& e) {
    *ctx.err << "error: " << e.what() << "\n";
    return 1;
  }

  // Every point's session is built with the study's parameter set.
  Context pointCtx = ctx;
  pointCtx.parameterSet = ParameterSetName(st.settings.parameterSet);
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::string> failed;
  int rc = 0;
  for (const study::StudyPoint& p : st.points) {
    *ctx.out << "\npoint " << p.number << "/" << st.points.size() << " (" << Describe(p) << ") in "
             << (dir / p.folder).string() << "\n"
             << std::flush;
    ExperimentRun run;
    run.base = p.settings.base.string();
    run.dir = (dir / p.folder).string();
    run.trials = p.settings.trials;
    run.simulations = p.settings.simulations;
    run.jobs = opt.jobs;
    run.seed = p.settings.seed;
    run.multicastRate = p.settings.multicastRate;
    run.overwrite = opt.overwrite;
    run.command = "study";
    run.variants = p.settings.variants;
    run.runInfo = study::RunInfoLines(p);
    run.prepare = [&p](TForm1& f) {
      static_cast<SimulationParameters&>(f) = p.parameters;
      f.ComboBoxFixRateSelection.SetItemIndex(p.settings.multicastRate);
    };
    const int r = RunExperimentFolder(pointCtx, run);
    if (r == 130) {
      *ctx.err << "the study stopped at " << p.folder << "; the points after it did not run\n";
      return 130;
    }
    if (r != 0) {
      failed.push_back(p.folder);
      if (rc == 0) rc = r;
    }
  }
  const double secs =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  char wall[32];
  std::snprintf(wall, sizeof wall, "%.1f", secs);
  *ctx.out << "\nstudy finished: " << st.points.size() - failed.size() << " of " << st.points.size()
           << " points ran to the end in " << wall << " s wall\n";
  for (const std::string& f : failed) *ctx.err << "error: " << f << " ended early\n";
  return rc;
}

}  // namespace

void AddStudyCommand(CLI::App& app, Context& ctx, Handler& handler) {
  auto opt = std::make_shared<StudyOptions>();
  CLI::App* c = app.add_subcommand(
      "study",
      "Run a parameter study: every point of a study file (TOML) as one experiment in its own "
      "folder of DIR; the parameter set comes from the file");
  std::string members;
  for (const std::string& m : study::SettableMembers())
    members += (members.empty() ? "" : ", ") + m;
  c->footer(
      "A study file takes base, parameter-set, trials, simulations, variants, seed and "
      "multicast-rate, a [model] table that sets members of the parameter block by name "
      "and a [sweep] table with a list of values for each swept member. Members a study "
      "can set: " +
      members + ".");
  c->add_option("file", opt->file, "Study file")->required();
  c->add_option("--dir", opt->dir, "Folder of the study's points (needed unless --check)");
  c->add_option("--jobs", opt->jobs,
                "Run each point's (variant, trial) tasks on N threads, each with its own "
                "generator seeded from (the study's seed, variant, trial)")
      ->check(CLI::Range(1, 256));
  c->add_option("--trials", opt->trials, "Trials to run instead of the file's (a quick look)")
      ->check(CLI::Range(1, 1000));
  c->add_option("--simulations", opt->simulations,
                "Simulations per topology instead of the file's (a quick look)")
      ->check(CLI::Range(1, NUM_SIMULATIONS_CAP));
  c->add_flag("--check", opt->check, "Check the study and list its points; run and write nothing");
  c->add_flag("--overwrite", opt->overwrite,
              "Write over the files of another run or study in DIR (a point's folder whose "
              "run-info.txt records other options, or other points in points.csv)");
  c->callback([&ctx, &handler, opt] { handler = [&ctx, opt] { return RunStudy(ctx, *opt); }; });
}

}  // namespace tess::cli
