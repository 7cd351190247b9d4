// The experiment sub-commands: experiment, generate-sets, run-sets and
// trial-experiment. What they do is the library's (runs/Runs.h); here are
// only their options.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/CommaList.h"
#include "cli/Cli.h"
#include "runs/Runs.h"
#include "runs/TraceChoice.h"

namespace tess::cli {

namespace {
// "2,8" or "TIA Enh1, AllEnhancements": the algorithm numbers, ascending and
// each once; the reason when a part names no variant.
std::string ParseVariants(const std::string& text, std::vector<int>& variants) {
  // Starts from an empty list, so calling it twice on the same vector does not add up. After an
  // error the list holds only the parts before the bad one.
  variants.clear();
  for (const std::string& part : CommaListItems(text)) {
    const int item = AlgorithmItemOf(part);
    if (item < 0)
      return "takes a list of variants, each 1..8 or a caption (\"Original Paper\" ... "
             "\"AllEnhancements\"), not \"" + part + "\"";
    // The item is a zero-based position, while algorithm numbers start at 1.
    variants.push_back(item + 1);
  }
  // unique removes only neighbours that are equal, so the sort must come first: 8, 2, 2 becomes 2,
  // 2, 8 and then 2, 8.
  std::sort(variants.begin(), variants.end());
  variants.erase(std::unique(variants.begin(), variants.end()), variants.end());
  // An empty text means success, which is also what a CLI11 validator returns for accepted input,
  // so the validator of --variants can pass the result straight on.
  return "";
}
}  // namespace

// Registers the four commands and lets each one's callback put its work into handler. Parsing
// therefore only chooses what to run; the caller starts it afterwards. ctx and handler are
// captured by reference and have to outlive the parsing, and ctx the run as well.
void AddExperimentCommands(CLI::App& app, Context& ctx, Handler& handler) {
  // One set of options serves all four commands. CLI11 keeps references to the bound fields, and
  // the callbacks hold copies of this pointer, so the fields outlive this function.
  auto opt = std::make_shared<RunOptions>();
  auto addAccept = [&](CLI::App* c) {
    c->add_flag("--accept-network-problems", opt->acceptNetworkProblems,
                "Go on with a network that the check (topology --check) finds faults in; the "
                "faults are recorded in run-info.txt");
  };
  // With simulations false, as for generate-sets, the command gets no simulation count and no
  // multicast rate, since it only grows sets.
  auto addCounts = [&](CLI::App* c, bool simulations) {
    c->add_option("--dir", opt->dir, "Folder of the topology sets and the results")
        ->capture_default_str();
    c->add_option("--trials", opt->trials, "Trials to run (default: all of the parameter set)")
        ->check(WholeNumber(1, 1000));
    if (simulations) {
      c->add_option("--simulations", opt->simulations,
                    "Simulations per topology (default: the parameter set's "
                    "NumOfSimulationsPerTopology, 10; at most " +
                        std::to_string(MAX_SIMULATIONS_PER_TOPOLOGY) + ")")
          ->check(WholeNumber(1, MAX_SIMULATIONS_PER_TOPOLOGY));
      AddMulticastRateOption(*c, opt->multicastRate);
    }
    c->add_flag("--overwrite", opt->overwrite,
                "Write over the files of another run in the folder (other options, base, "
                "parameter set, seed or program version than its run-info.txt records)");
  };

  // Used by experiment and run-sets. trial-experiment simulates too, but is given neither these
  // options nor the trace options.
  auto addJobs = [&](CLI::App* c) {
    AddJobsOption(*c,  opt->jobs,
                  "Run in the task mode on N threads: plan, every (variant, trial) task, collect, "
                  "as the plan, run-task and collect commands do; the files are the same for "
                  "every N and for tasks run anywhere else. Without it the one generator runs "
                  "every task in order");
    c->add_option("--seed", opt->seed, "Base seed of the task mode (--jobs)")
        ->capture_default_str();
    AddBaselineOption(*c, opt->baseline);
  };

  auto addTrace = [&](CLI::App* c) {
    c->add_option("--trace", opt->traces,
                  "Trace a simulation of the run as it runs there: \"variant=V,trial=T,"
                  "topology=P,simulation=S\" with the numbers of the result files (V also a "
                  "caption); repeat it for more. Each trace is written whole to "
                  "trace-variantV-trialT-topologyP-simulationS.csv once its simulation has run "
                  "(docs/trace.md)")
        ->check(TraceChoiceCheck());
    c->add_option("--trace-dir", opt->traceDir,
                  "Folder of the traces (default: the results folder)");
  };

  CLI::App* exp = app.add_subcommand(
      "experiment",
      "Generate the topology sets from a base network and run every algorithm variant over them; "
      "writes the result files, results.csv and plots");
  exp->add_option("--base", opt->base,
                  "Base network (default: the bundled examples/base-a.txt or base-b.txt)");
  addCounts(exp, true);
  addAccept(exp);
  addJobs(exp);
  addTrace(exp);
  // Text options whose stored form differs are handled in two steps. The validator parses into a
  // throwaway value just to reject bad input with a reason, and the callback parses the accepted
  // text again into opt.
  auto variants = std::make_shared<std::string>();
  // Zero stands for "not given": the option's own range starts at 1, and the callback leaves the
  // form's K alone unless this is positive.
  auto k = std::make_shared<int>(0);
  exp->add_option("--variants", *variants,
                  "Routing variants to run, as a comma-separated list of numbers 1..8 or "
                  "captions (\"2,8\", \"TIA Enh1,AllEnhancements\"); default: 2..8, as the "
                  "window runs them")
      ->check(CLI::Validator(
          [](std::string& s) {
            std::vector<int> list;
            return ParseVariants(s, list);
          },
          "LIST"));
  exp->add_option("--k", *k, "Initial K of the routing (text of \"Initial K value\"; default 1)")
      ->check(WholeNumber(1, MAX_K_CAP));
  auto precision = std::make_shared<std::string>();
  auto precisionFigures = std::make_shared<std::string>();
  auto precisionScope = std::make_shared<std::string>();
  // Kept in a variable because the options below refer to it: needs(target) makes CLI11 refuse
  // them when --precision is absent.
  CLI::Option* target =
      exp->add_option("--precision", *precision,
                      "Run trials until the 95 % Student t half width of every chosen figure of "
                      "every variant, at every node count, is at most gamma/(1+gamma) of its "
                      "mean (\"5%\" or 0.05): a first wave of --min-trials, then waves of the "
                      "trials the observed spread says are needed, up to --max-trials. Runs in "
                      "the task mode (--jobs, default 1 thread): a run that ends at T trials "
                      "leaves the files of --trials T with the same options, its run-info.txt "
                      "and the precision table at the end of summary.txt aside")
          ->check(CLI::Validator(
              [](std::string& s) {
                double g = 0;
                return ParsePrecision(s, g);
              },
              "PERCENT"));
  exp->add_option("--precision-figures", *precisionFigures,
                  "Figures the precision is asked of, comma-separated out of delay, jitter, "
                  "throughput, coverage, delivery (default: delay,jitter,throughput)")
      ->needs(target)
      ->check(CLI::Validator(
          [](std::string& s) {
            std::vector<int> f;
            return ParsePrecisionFigures(s, f);
          },
          "LIST"));
  exp->add_option("--precision-scope", *precisionScope,
                  "variant: each variant's figures (default); paired: the per-trial differences "
                  "of each variant to the baseline (--baseline), as paired.csv takes them")
      ->needs(target)
      ->check(CLI::IsMember({"variant", "paired"}));
  // Being a plain number, this is bound directly to opt and needs no second parse in the callback.
  exp->add_option("--min-trials", opt->precision.minTrials,
                  "Trials of the precision run's first wave (default 10)")
      ->needs(target)
      ->check(WaveTrials());
  exp->add_option("--max-trials", opt->precision.maxTrials,
                  "Most trials of the precision run (default 1000); a target not met by then is "
                  "reported, figure by figure, with how far it is")
      ->needs(target)
      ->check(WaveTrials());
  // A precision run decides its number of trials itself, so a fixed count contradicts it.
  // get_option throws for an unknown name, so addCounts must have registered --trials before this
  // line.
  target->excludes(exp->get_option("--trials"));
  exp->callback([&ctx, &handler, exp, opt, variants, k, precision, precisionFigures,
                 precisionScope] {
    // The returned reason can be dropped, as the validator has accepted the same text. With no
    // text given, opt->variants keeps its initial value.
    if (!variants->empty()) ParseVariants(*variants, opt->variants);
    // The remaining precision settings are taken over only when a target was given.
    if (!precision->empty()) {
      ParsePrecision(*precision, opt->precision.gamma);
      if (!precisionFigures->empty())
        ParsePrecisionFigures(*precisionFigures, opt->precision.figures);
      if (!precisionScope->empty())
        ParsePrecisionScope(*precisionScope, opt->precision.scope);
      // Compares two options, so it has to wait until both are parsed. Whether --min-trials was
      // typed decides the wording: with only --max-trials 5 and a default of 10, the message reads
      // "10 (the default) is more than --max-trials 5", which explains a number the user did not
      // enter.
      if (opt->precision.maxTrials > 0 && opt->precision.minTrials > opt->precision.maxTrials)
        throw CLI::ValidationError(
            "--min-trials",
            std::to_string(opt->precision.minTrials) +
                (exp->get_option("--min-trials")->count() > 0 ? "" : " (the default)") +
                " is more than --max-trials " + std::to_string(opt->precision.maxTrials) +
                ": give a --min-trials of at most " + std::to_string(opt->precision.maxTrials));
    }
    // K is passed on twice: as a line for the run information, and as a function that sets the
    // form's Edit2. The lambda copies the text, because the local string is gone by the time the
    // function is called.
    if (*k > 0) {
      const std::string text = std::to_string(*k);
      opt->runInfo.push_back("initial K: " + text);
      opt->prepare = [text](TForm1& f) { f.Edit2.Text = text; };
    }
    // The handler holds its own copy of the pointer and reads the options only when it is called,
    // after the lines above have filled them in.
    handler = [&ctx, opt] { return ExperimentInFolder(ctx, *opt, opt->prepare); };
  });

  CLI::App* gen = app.add_subcommand("generate-sets", "Grow topology sets from a base network");
  // A required positional argument here, but the optional --base in experiment; both fill the same
  // field.
  gen->add_option("base", opt->base, "Base network file")->required();
  addCounts(gen, false);
  addAccept(gen);
  gen->callback([&ctx, &handler, opt] {
    handler = [&ctx, opt] { return GenerateSetsInFolder(ctx, *opt); };
  });

  // Takes no base network and no --accept-network-problems, as it works on sets already in the
  // folder.
  CLI::App* run = app.add_subcommand(
      "run-sets", "Run every algorithm variant over the topology sets of a folder (Run Simulation)");
  addCounts(run, true);
  addJobs(run);
  addTrace(run);
  run->callback([&ctx, &handler, opt] {
    handler = [&ctx, opt] { return RunSetsInFolder(ctx, *opt); };
  });

  CLI::App* trial = app.add_subcommand(
      "trial-experiment",
      "Grow a network from FILE and simulate every stage with one algorithm (the Trial Button)");
  trial->add_option("file", opt->file, "Starting network file")->required();
  // Exactly one algorithm number per run, and captions are not accepted here, unlike in
  // --variants.
  trial->add_option("--algorithm", opt->algorithm,
                    "Algorithm number: 1 Original Paper, 2 TIA Enh1, 3 TIA Enh2, 4 Enhanced TIA, "
                    "5 LCRT Enh1, 6 LCRT Enh2, 7 Enhanced LCRT, 8 AllEnhancements")
      ->required()
      ->check(WholeNumber(1, 8));
  addCounts(trial, true);
  addAccept(trial);
  trial->callback([&ctx, &handler, opt] {
    handler = [&ctx, opt] { return TrialExperimentInFolder(ctx, *opt); };
  });
}

}  // namespace tess::cli
