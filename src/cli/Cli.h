// The headless command line: drives the same form and handlers as the window.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Unit1.h"

namespace CLI {
class App;
class Option;
}

namespace tess::cli {

struct ResultRow;

// Messages go to stderr as one line each ("message: ..." with line breaks
// shown as " | "), and are kept so that a command can summarise them; file
// dialogs take their answers from a queue filled from the command's flags.
class CliHost : public THost {
 public:
  // `stop`, when given, asks to stop as Ctrl-C does (a window that runs the
  // command line's work).
  explicit CliHost(std::ostream& err, std::function<bool()> stop = {})
      : err_(err), stop_(std::move(stop)) {}
  std::vector<std::string> Messages;
  std::deque<std::optional<std::string>> DialogAnswers;
  bool Quiet = false;  // keep messages without printing them
  void ShowMessage(const std::string& text) override;
  bool ExecuteOpenDialog(TOpenDialog& d) override;
  bool ExecuteSaveDialog(TSaveDialog& d) override;
  bool StopRequested() override;

 private:
  std::ostream& err_;
  std::function<bool()> stop_;
};

// Set by SIGINT; long commands stop cleanly at the next check.
void InstallInterruptHandler();
bool Interrupted();

// What every command shares: the parameter set and the output streams (and,
// for a front end other than the terminal, what asks its runs to stop).
struct Context {
  std::string parameterSet = "A";
  std::ostream* out = nullptr;
  std::ostream* err = nullptr;
  std::function<bool()> stopRequested;
  ParameterSet Set() const { return parameterSet == "B" ? ParameterSet::B : ParameterSet::A; }
};

// Each command adds its sub-command; it sets `handler`, which the dispatcher
// runs after parsing and whose result is the exit code.
using Handler = std::function<int()>;
void AddTopologyCommand(CLI::App& app, Context& ctx, Handler& handler);
void AddRouteCommand(CLI::App& app, Context& ctx, Handler& handler);
void AddSimulateCommand(CLI::App& app, Context& ctx, Handler& handler);
void AddExperimentCommands(CLI::App& app, Context& ctx, Handler& handler);
void AddStudyCommand(CLI::App& app, Context& ctx, Handler& handler);
void AddTaskCommands(CLI::App& app, Context& ctx, Handler& handler);
void AddPlotCommand(CLI::App& app, Context& ctx, Handler& handler);

// One experiment into a folder, as the `experiment` command runs it: the
// folder's lock for the whole run, the topology sets grown from `base`, "Run
// Simulation" over them, the result files and every task's rows, then
// results.csv, the plots, the summary and run-info.txt of this run's tasks.
// `prepare` gets the session's form before the base is read; `runInfo` holds
// "key: value" lines (longer values on indented lines below) that the record
// in run-info.txt adds to its own. Returns the exit code.
struct ExperimentRun {
  std::string base;
  std::string dir;
  int trials = 0;       // 0: NumOfTrials
  int simulations = 0;  // 0: NumOfSimulationsPerTopology
  int jobs = 0;
  unsigned seed = 1;
  int multicastRate = 0;  // item of the rate box: 0 "1 Mbps" ... 3 "11 Mbps"
  bool overwrite = false;  // write over the files of another run in dir
  std::vector<int> variants;  // algorithm numbers, ascending; empty: "TIA Enh1" ... "AllEnhancements"
  std::function<void(TForm1&)> prepare;
  std::vector<std::string> runInfo;
  std::string command;  // names the run in the lock and the record; empty: "experiment"
  std::vector<ResultRow>* reported = nullptr;  // if given, gets the rows of the run's report
};
int RunExperimentFolder(const Context& ctx, const ExperimentRun& run);
// The bundled example networks: next to the program, or in the source tree.
std::filesystem::path ExamplesFolder();

// A message on one line: line breaks shown as " | ".
std::string OneLine(std::string text);
// The summary's message list: their count, then one indented line each.
void PrintMessages(std::ostream& out, const std::vector<std::string>& messages);
// Combo item of a routing variant given as 1..8 (as the result files count
// them) or as its caption; -1 when the text names none.
int AlgorithmItemOf(const std::string& text);
// The required --algorithm option of the commands that route.
void AddAlgorithmOption(CLI::App& command, std::string& algorithm);
// Item of the multicast rate box for a rate given as 1, 2, 5.5 or 11 (Mbps)
// or as the item's text ("5.5 Mbps"); -1 when the text names none.
int MulticastRateItemOf(const std::string& text);
// The text of a rate box item ("1 Mbps").
std::string MulticastRateText(int item);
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
