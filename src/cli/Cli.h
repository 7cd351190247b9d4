// The headless command line: its options, its text and its exit statuses.
// The work itself (results folders, plans, tasks, studies and their reports)
// is the library's (runs/Runs.h), which the window calls the same way.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "runs/Context.h"

namespace CLI {
class App;
class Option;
class Validator;
}

namespace tess::runs {
struct RunOptions;
}

namespace tess::cli {

// The library's names, as the commands use them.
using namespace tess::runs;
// The host of a command's form: its messages on stderr, kept for the summary.
using CliHost = runs::SessionHost;

// Set by SIGINT and SIGTERM; the runs of a command stop cleanly at their next
// check of the context's stop.
void InstallInterruptHandler();
bool Interrupted();

// Each command adds its sub-command; it sets `handler`, which the dispatcher
// runs after parsing and whose result is the exit code.
using Handler = std::function<int()>;
void AddTopologyCommand(CLI::App& app, Context& ctx, Handler& handler);
void AddRouteCommand(CLI::App& app, Context& ctx, Handler& handler);
void AddSimulateCommand(CLI::App& app, Context& ctx, Handler& handler);
void AddExperimentCommands(CLI::App& app, Context& ctx, Handler& handler);
void AddStudyCommand(CLI::App& app, Context& ctx, Handler& handler);
void AddTaskCommands(CLI::App& app, Context& ctx, Handler& handler);
// plan's --extend and --precision options; the returned call gives, once the
// line is parsed, the handler of a plan with them (none when they are not given).
std::function<Handler()> AddPlanWaveOptions(CLI::App& plan, Context& ctx,
                                            std::shared_ptr<RunOptions> opt);
void AddParametersCommand(CLI::App& app, Context& ctx, Handler& handler);
void AddPlotCommand(CLI::App& app, Context& ctx, Handler& handler);
void AddTraceSummaryCommand(CLI::App& app, Context& ctx, Handler& handler);
// Ends the help of tessaran-cli and of each command with examples.
void AddHelpExamples(CLI::App& app);

// The exit statuses of every command (its --help lists them).
namespace exit_status {
constexpr int kDone = 0;
constexpr int kFailed = 1;         // the work failed or was refused; the reason on stderr
constexpr int kUsage = 2;          // the command line is wrong
constexpr int kNetworkProblems = 3;  // topology: the network file has problems
constexpr int kModelErrors = 4;    // a simulation's final routing failed (files written, marked)
constexpr int kStopped = 130;      // Ctrl-C or SIGTERM
}  // namespace exit_status

// A string as JSON writes it, quoted.
std::string JsonString(const std::string& s);

// A number of the core's text (FloatToStr) as JSON and CSV write it: "."
// as the decimal point whatever the locale; "null" for what is no number.
std::string JsonNumber(std::string text);

// The text of the exit statuses and of the model-error rule, as --help shows it.
std::string ExitStatusText();
// The same for a command that only reads a file and runs no simulation.
std::string ReadOnlyExitStatusText();

// A model message that stands for a failed routing ("ERROR!!! ..."), as
// against a warning.
bool IsModelError(const std::string& text);
// A command that shows its own model messages says that one was an error;
// the dispatcher then exits with kModelErrors unless they are accepted.
void NoteModelError();
bool ModelErrorsSeen();
// -q/--quiet was given.
bool Quiet();
// Shows a single run's model messages on `err`, each by its kind ("model
// error: ...", "warning: ..."), and notes the errors.
void ShowModelMessages(std::ostream& err, const std::vector<std::string>& messages, bool quiet);

// Options every command takes, before or after its name.
struct GlobalOptions {
  bool quiet = false;
  bool allowModelErrors = false;
};
// Adds --parameter-set, -q/--quiet and --allow-model-errors to `command`;
// a command that runs no simulation (`simulates` false) takes the first and
// the last without listing them in its --help.
void AddGlobalOptions(CLI::App& command, Context& ctx, GlobalOptions& globals,
                      bool simulates = true);

// A whole number from `lo` to `hi` ("--trials abc" says it wants one).
CLI::Validator WholeNumber(int lo, int hi, std::string why = {});
// The trials of a precision run's wave: 2 to 1000, saying why not 1.
CLI::Validator WaveTrials();
// A --trace choice ("variant=V,trial=T,topology=P,simulation=S", in a study
// with point=K) that can be read; the reason otherwise.
CLI::Validator TraceChoiceCheck();
// The -j/--jobs option: N threads, 0 or "auto" for the machine's cores.
CLI::Option* AddJobsOption(CLI::App& command, int& jobs, const std::string& help);

// The required --algorithm option of the commands that route.
void AddAlgorithmOption(CLI::App& command, std::string& algorithm);
// The --multicast-rate option of the commands that simulate (default "1 Mbps",
// the item the rate box shows at start).
CLI::Option* AddMulticastRateOption(CLI::App& command, std::string& rate);

// The --baseline option of the commands that report a Run Simulation run: the
// variant (1..8) the paired differences are taken to.
void AddBaselineOption(CLI::App& command, int& baseline);

// Parses the arguments and runs the command; returns the exit code.
int Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// Loads a topology file into the form through MemoNodeText and the reader.
// Returns false (with the error in `error`) when reading failed.
bool LoadTopology(TForm1& form, const std::string& file, std::string& error);

}  // namespace tess::cli
