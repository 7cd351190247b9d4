// The experiment sub-commands: experiment, generate-sets, run-sets and
// trial-experiment. What they do is the library's (runs/Runs.h); here are
// only their options.
#include <CLI/CLI.hpp>

#include <memory>

#include "cli/Cli.h"
#include "runs/Runs.h"

namespace tess::cli {

void AddExperimentCommands(CLI::App& app, Context& ctx, Handler& handler) {
  auto opt = std::make_shared<RunOptions>();
  auto addCounts = [&](CLI::App* c, bool simulations) {
    c->add_option("--dir", opt->dir, "Folder of the topology sets and the results")
        ->capture_default_str();
    c->add_option("--trials", opt->trials, "Trials to run (default: all of the parameter set)")
        ->check(CLI::Range(1, 1000));
    if (simulations) {
      c->add_option("--simulations", opt->simulations,
                    "Simulations per topology (default: all of the parameter set)")
          ->check(CLI::Range(1, NUM_SIMULATIONS_CAP));
      AddMulticastRateOption(*c, opt->multicastRate);
    }
    c->add_flag("--overwrite", opt->overwrite,
                "Write over the files of another run in the folder (other options, base, "
                "parameter set, seed or program version than its run-info.txt records)");
  };

  auto addJobs = [&](CLI::App* c) {
    c->add_option("--jobs", opt->jobs,
                  "Run in the task mode on N threads: plan, every (variant, trial) task, collect, "
                  "as the plan, run-task and collect commands do; the files are the same for "
                  "every N and for tasks run anywhere else. Without it the one generator runs "
                  "every task in order")
        ->check(CLI::Range(1, 256));
    c->add_option("--seed", opt->seed, "Base seed of the task mode (--jobs)")
        ->capture_default_str();
    AddBaselineOption(*c, opt->baseline);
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
    handler = [&ctx, opt] { return GenerateSetsInFolder(ctx, *opt); };
  });

  CLI::App* run = app.add_subcommand(
      "run-sets", "Run every algorithm variant over the topology sets of a folder (Run Simulation)");
  addCounts(run, true);
  addJobs(run);
  run->callback([&ctx, &handler, opt] {
    handler = [&ctx, opt] { return RunSetsInFolder(ctx, *opt); };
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
    handler = [&ctx, opt] { return TrialExperimentInFolder(ctx, *opt); };
  });
}

}  // namespace tess::cli
