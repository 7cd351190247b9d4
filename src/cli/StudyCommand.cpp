// The study command: a study file checked whole, then each of its points run
// as one experiment into a folder of its own (a fresh session per point, so
// a point gives the bytes the same block gives alone), and the study's own
// report over them. With --jobs it is plan --study, every task and collect
// in one process.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>

#include "cli/Cli.h"
#include "runs/StudyTasks.h"
#include "runs/TraceChoice.h"
#include "study/Members.h"
#include "study/Study.h"

namespace tess::cli {

namespace fs = std::filesystem;

namespace {

// The whole parameter block the points run with, each member with its unit
// and where its value comes from.
void PrintResolvedBlock(std::ostream& out, const study::Study& st) {
  // The values below are read from the first point, so a study without points has nothing to show
  // and front() would be undefined on it.
  if (st.points.empty()) return;
  const auto has = [](const std::vector<std::string>& names, const std::string& n) {
    return std::find(names.begin(), names.end(), n) != names.end();
  };
  out << "parameter block of " << (st.points.size() == 1 ? "the point" : "every point")
      << " (tessaran-cli parameters tells what each member means):\n";
  // One point stands for the whole study here. Its number is right for members that are the same
  // everywhere, while a swept member has another value at other points, so the branches below
  // print words in place of that number.
  for (const auto& [name, text] : study::BlockValues(st.points.front().parameters)) {
    // A name without a known member, or a member with an empty unit, gives an empty string.
    // Otherwise the unit carries its leading space, so it can follow the value directly; the swept
    // branch cuts that space off again with substr(1).
    const study::Member* m = study::FindMember(name);
    const std::string unit = m && *m->unit ? std::string(" ") + m->unit : "";
    out << "  " << name << " = ";
    // The topology count per trial changes with the node counts, so when either of those is swept
    // the first point's number would be wrong for the others. This case is tested before the plain
    // swept case and so wins when both hold.
    const bool derivedFromSwept =
        name == "MaxNumOfTopologiesPerTrial" &&
        (has(st.swept, "MaxNumOfNonGWNodes") || has(st.swept, "NonGWNodeStep"));
    if (derivedFromSwept)
      out << "follows from the swept node counts at each point";
    else if (has(st.swept, name))
      out << "swept, as the points above say" << (unit.empty() ? "" : " (" + unit.substr(1) + ")");
    else
      out << text << unit << (has(st.overridden, name) ? "  [model]" : "");
    out << "\n";
  }
}

// Zero in jobs, trials and simulations means that the option was not given. The checks on --trials
// and --simulations start at 1, so for those two a user cannot type the zero.
struct StudyOptions {
  std::string file;
  std::string dir;
  int jobs = 0;
  int trials = 0;
  int simulations = 0;
  bool check = false;
  bool overwrite = false;
  bool acceptNetworkProblems = false;
  std::vector<std::string> traces;
  std::string traceDir;
};

// Loads and prints the study in both modes, then either stops after the parameter block (--check)
// or hands the loaded study to RunStudyFolder. The return value is the exit code of the program's
// study command.
int RunStudy(const Context& ctx, const StudyOptions& opt) {
  // The folder cannot be marked as required on the command line because --check works without it,
  // so the rule is kept here, before the study file is read.
  if (opt.dir.empty() && !opt.check) {
    *ctx.err << "error: --dir is needed to run a study (or --check to only check it)\n";
    return 1;
  }
  study::Study st;
  // The load takes the command line's trials and simulations along, so what is printed and checked
  // below is the study as it would run. An interrupt during the load gives 130, the shell's usual
  // code for Ctrl-C (128 + 2); other failures give 1.
  if (!LoadStudyFile(ctx, opt.file, opt.trials, opt.simulations, "run", st,
                     opt.acceptNetworkProblems))
    return Interrupted() ? 130 : 1;
  PrintStudy(*ctx.out, st);
  // The check ends before opt.dir is used, as it may be empty here.
  if (opt.check) {
    PrintResolvedBlock(*ctx.out, st);
    return 0;
  }
  StudyRunSettings settings;
  settings.jobs = opt.jobs;
  settings.overwrite = opt.overwrite;
  settings.traces = opt.traces;
  // An empty name is passed on as empty, which keeps "no trace folder given" apart from a real
  // path; a given one is made absolute.
  settings.traceDir = opt.traceDir.empty() ? "" : fs::absolute(opt.traceDir).string();
  return RunStudyFolder(ctx, st, fs::absolute(opt.dir), settings);
}

}  // namespace

// The options write straight into the fields of `opt`, which is shared so that the fields outlive
// this function: parsing happens after it has returned. `ctx` and `handler` are held by reference
// and must outlive the parsing and the run.
void AddStudyCommand(CLI::App& app, Context& ctx, Handler& handler) {
  auto opt = std::make_shared<StudyOptions>();
  CLI::App* c = app.add_subcommand(
      "study",
      "Run a parameter study: every point of a study file (TOML) as one experiment in its own "
      "folder of DIR, then results.csv and plots against the swept parameters in DIR; the "
      "parameter set comes from the file");
  std::string members;
  // The help text takes its member names from the same list the study code offers, so a member
  // added there shows up here without an edit.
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
  AddJobsOption(*c, opt->jobs,
                "Run in the task mode on N threads: plan --study, every (point, variant, trial) "
                "task, collect, as those commands do; each task's generator is seeded from "
                "(the study's seed, variant, trial). The files are the same for every N and for "
                "tasks run anywhere else. Without it every point runs in order with the one "
                "generator, as experiment does");
  c->add_option("--trials", opt->trials, "Trials to run instead of the file's (a quick look)")
      ->check(WholeNumber(1, 1000));
  c->add_option("--simulations", opt->simulations,
                "Simulations per topology instead of the file's (a quick look)")
      ->check(WholeNumber(1, MAX_SIMULATIONS_PER_TOPOLOGY));
  c->add_flag("--accept-network-problems", opt->acceptNetworkProblems,
              "Run on a base network that the check (topology --check) finds faults in");
  c->add_flag("--check", opt->check,
              "Check the study, list its points and print the parameter block they run with, "
              "with units; run and write nothing");
  c->add_flag("--overwrite", opt->overwrite,
              "Write over the files of another run or study in DIR (a point's folder whose "
              "run-info.txt records other options, or other points in points.csv)");
  c->add_option("--trace", opt->traces,
                "Trace a simulation of the study as it runs there: \"point=K,variant=V,trial=T,"
                "topology=P,simulation=S\" (point= may be left out of a study of one point); "
                "repeat it for more. Each trace is written whole to "
                "trace-variantV-trialT-topologyP-simulationS.csv in the point's folder "
                "(docs/trace.md)")
      ->check(TraceChoiceCheck());
  c->add_option("--trace-dir", opt->traceDir,
                "Folder of the traces: each point's go to its own folder in it (default: the "
                "point's folder)");
  // Parsing only stores the job in `handler`; nothing runs inside the parser. The stored function
  // holds its own copy of the pointer to the options.
  c->callback([&ctx, &handler, opt] { handler = [&ctx, opt] { return RunStudy(ctx, *opt); }; });
}

}  // namespace tess::cli
