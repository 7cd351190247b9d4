// The headless command line: its options, its text and its exit statuses.
// The work itself (results folders, plans, tasks, studies and their reports)
// is the library's (runs/Runs.h), which the window calls the same way.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

#include "app/Unit1.h"
#include "runs/Context.h"

namespace CLI {
class App;
class Option;
}

namespace tess::cli {

// The library's names, as the commands use them.
using namespace tess::runs;

// Each command adds its sub-command; it sets `handler`, which the dispatcher
// runs after parsing and whose result is the exit code.
using Handler = std::function<int()>;
void AddTopologyCommand(CLI::App& app, Context& ctx, Handler& handler);
void AddRouteCommand(CLI::App& app, Context& ctx, Handler& handler);
void AddSimulateCommand(CLI::App& app, Context& ctx, Handler& handler);
void AddExperimentCommands(CLI::App& app, Context& ctx, Handler& handler);
void AddStudyCommand(CLI::App& app, Context& ctx, Handler& handler);
void AddTaskCommands(CLI::App& app, Context& ctx, Handler& handler);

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
