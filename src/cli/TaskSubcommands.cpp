// The sub-commands of the task mode: plan, run-task and collect. What they do
// is the library's (runs/Runs.h); here are only their options.
#include <CLI/CLI.hpp>

#include <memory>

#include "cli/Cli.h"
#include "runs/Runs.h"

namespace tess::cli {

// Registers plan, run-task and collect on the app and does none of their work itself. All three
// bind their options to one shared RunOptions, so a field such as dir has a single value and a
// single default, whichever sub-command is given. During parsing, the callback of the chosen
// sub-command only fills handler; the work starts when the caller invokes that function. ctx and
// handler are captured by reference and must still exist when they are used, whereas opt is kept
// alive by the copies in the callbacks.
void AddTaskCommands(CLI::App& app, Context& ctx, Handler& handler) {
  auto opt = std::make_shared<RunOptions>();

  CLI::App* plan = app.add_subcommand(
      "plan",
      "Grow the topology sets from a base network and write the plan of the experiment's "
      "(variant, trial) tasks into the folder (plan.txt); nothing else is computed. With "
      "--study, the same for every point of a study in a folder of its own, and one plan over "
      "all of them");
  plan->add_option("--dir", opt->dir,
                   "Folder of the topology sets, the plan and the results (a plan of more than "
                   "200 trials keeps a trial's files in trials/0001-0100 ... and tasks/0001-0100 "
                   "..., a study of more than 500 points its points in points/0001-0100 ...)")
      ->capture_default_str();
  CLI::Option* study = plan->add_option(
      "--study", opt->study,
      "Plan a parameter study (TOML): its points, each with its parameter block, base, counts, "
      "variants, seed and rate from the file, their tasks numbered point by point");
  CLI::Option* base = plan->add_option(
      "--base", opt->base, "Base network (default: the bundled examples/base-a.txt or base-b.txt)");
  // The range is tested only on a value that was given; without the option the field keeps what
  // RunOptions starts with.
  plan->add_option("--trials", opt->trials, "Trials to run (default: all of the parameter set)")
      ->check(WholeNumber(1, 1000));
  plan->add_option("--simulations", opt->simulations,
                   "Simulations per topology (default: all of the parameter set)")
      ->check(WholeNumber(1, MAX_SIMULATIONS_PER_TOPOLOGY));
  CLI::Option* seed = plan->add_option("--seed", opt->seed, "Base seed of the tasks' generators")
                          ->capture_default_str();
  CLI::Option* rate = AddMulticastRateOption(*plan, opt->multicastRate);
  // A study's file says these.
  study->excludes(base)->excludes(seed)->excludes(rate);
  plan->add_flag("--accept-network-problems", opt->acceptNetworkProblems,
                 "Go on with a base network that the check (topology --check) finds faults in; "
                 "the faults are recorded in run-info.txt");
  plan->add_flag("--overwrite", opt->overwrite,
                 "Write over the files of another run in the folder (other options, base, "
                 "parameter set, seed or program version than its run-info.txt records)");
  // Called at registration, because its options must exist before the command line is parsed; the
  // function it returns is kept for the callback.
  const auto waves = AddPlanWaveOptions(*plan, ctx, opt);
  // waves is asked only here, once the parsed values are in opt. An empty function from it means a
  // plain plan, and PlanInFolder takes its place.
  plan->callback([&ctx, &handler, opt, waves] {
    handler = waves();
    if (!handler) handler = [&ctx, opt] { return PlanInFolder(ctx, *opt); };
  });

  CLI::App* task = app.add_subcommand(
      "run-task",
      "Run one task of the folder's plan: its result file and its rows, each whole or absent; a "
      "task that is done is skipped. Tasks of one plan may run side by side, in any order, on "
      "any host that sees the folder");
  task->add_option("--dir", opt->dir, "Folder of the plan")->capture_default_str();
  // The upper limit is fixed because no plan is read during parsing: with a plan of 200 tasks,
  // --task 500 passes here and goes on to RunTaskInFolder.
  task->add_option("--task", opt->task,
                   "Number of the task (1 ... the plan's count; default: SLURM_ARRAY_TASK_ID)")
      ->check(WholeNumber(1, 1000000));
  task->add_flag("--force", opt->force, "Run the task again when it is done");
  task->add_flag("--check", opt->check,
                 "Check the plan and its topology sets and print the number of tasks; run none");
  // The outer function runs during parsing, the inner one when handler is invoked; the inner one
  // holds its own share of opt, so the options outlive the app.
  task->callback(
      [&ctx, &handler, opt] { handler = [&ctx, opt] { return RunTaskInFolder(ctx, *opt); }; });

  CLI::App* collect = app.add_subcommand(
      "collect",
      "Report the tasks of the folder's plan: results.csv, simulations.csv, paired.csv, the "
      "plots, the summary and run-info.txt; names every task that is not done with the command "
      "that runs it");
  collect->add_option("--dir", opt->dir, "Folder of the plan")->capture_default_str();
  AddBaselineOption(*collect, opt->baseline);
  collect->callback(
      [&ctx, &handler, opt] { handler = [&ctx, opt] { return CollectFolder(ctx, *opt); }; });
}

}  // namespace tess::cli
