#include "cli/Cli.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <iostream>

#include "cli/CliStreams.h"
#include "cli/Suggestions.h"

namespace tess::cli {

namespace {
// The signal handler does no more than store this atomic, as little else is permitted there. No
// code clears it, so once set it stays set until the process ends.
std::atomic<bool> g_interrupted{false};
void OnInterrupt(int) { g_interrupted.store(true); }
}  // namespace

void InstallInterruptHandler() {
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
}
bool Interrupted() { return g_interrupted.load(); }

namespace {
std::atomic<bool> g_modelError{false};
}  // namespace

bool IsModelError(const std::string& text) { return text.rfind("ERROR", 0) == 0; }

void NoteModelError() { g_modelError.store(true); }
bool ModelErrorsSeen() { return g_modelError.load(); }
namespace {
bool g_quiet = false;
}  // namespace
bool Quiet() { return g_quiet; }



int Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App app{"Tessaran: video multicast over wireless mesh networks, headless runs",
               "tessaran-cli"};
  app.set_version_flag("--version", std::string("tessaran-cli ") + TESSARAN_VERSION);
  // Errors and progress on stderr, redrawn in place on a terminal; Ctrl-C
  // and SIGTERM stop a run once the handler is installed (main does).
  g_modelError.store(false);
  g_quiet = false;
  CliSink sink(out, err, &err == &std::cerr && ::isatty(STDERR_FILENO));
  Context ctx;
  // The error stream the library and the commands write their lines to: each
  // whole line goes to the sink as a note (a model message shown by its kind,
  // -q applied), so that it never breaks into a progress line.
  runs::SinkStreams notes(sink);
  ReportWatch watch(out);
  std::ostream watchedOut(&watch);
  ctx.out = &watchedOut;
  ctx.err = &notes.Err();
  ctx.sink = &sink;
  ctx.stopRequested = Interrupted;
  ctx.acceptNetworkProblems = "run with --accept-network-problems";
  GlobalOptions globals;
  AddGlobalOptions(app, ctx, globals);
  Handler handler;
  AddTopologyCommand(app, ctx, handler);
  AddRouteCommand(app, ctx, handler);
  AddSimulateCommand(app, ctx, handler);
  AddExperimentCommands(app, ctx, handler);
  AddStudyCommand(app, ctx, handler);
  AddTaskCommands(app, ctx, handler);
  AddParametersCommand(app, ctx, handler);
  AddPlotCommand(app, ctx, handler);
  AddTraceSummaryCommand(app, ctx, handler);
  AddHelpExamples(app);
  // A command's --help ends with the program's footer: the exit statuses.
  for (CLI::App* c : app.get_subcommands([](CLI::App*) { return true; })) {
    // trace-summary reads a file: no parameter set, no model errors.
    const bool simulates = c->get_name() != "trace-summary";
    AddGlobalOptions(*c, ctx, globals, simulates);
    const std::string status = simulates ? ExitStatusText() : ReadOnlyExitStatusText();
    c->footer(c->get_footer().empty() ? status : c->get_footer() + "\n\n" + status);
  }
  app.footer(app.get_footer().empty() ? ExitStatusText()
                                      : app.get_footer() + "\n\n" + ExitStatusText());
  app.require_subcommand(0, 1);
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e, out, err);
  } catch (const CLI::ParseError& e) {
    std::vector<std::string> args(argv + 1, argv + argc);
    CLI::App* command = nullptr;
    const std::string unknown = UnknownWord(app, args, command);
    err << "error: " << (unknown.empty() ? std::string(e.what()) : unknown) << "\n";
    err << "run \"tessaran-cli" << (command ? " " + command->get_name() : std::string())
        << " --help\" for the " << (command ? "options" : "commands") << "\n";
    return exit_status::kUsage;
  }
  sink.quiet = globals.quiet;
  g_quiet = globals.quiet;
  if (!handler) {
    out << app.help();
    return exit_status::kDone;
  }
  int rc = exit_status::kFailed;
  try {
    rc = handler();
  } catch (const std::exception& e) {
    notes.Flush();
    sink.ProgressEnded();
    err << "error: " << e.what() << "\n";
    return exit_status::kFailed;
  }
  notes.Flush();
  sink.ProgressEnded();
  watchedOut.flush();
  if (rc == exit_status::kDone &&
      (sink.sawModelError || !watch.ModelErrors().empty() || ModelErrorsSeen())) {
    if (globals.allowModelErrors) {
      if (!globals.quiet)
        err << "note: model errors accepted (--allow-model-errors)\n";
      return exit_status::kDone;
    }
    const std::vector<std::string> listed = watch.ModelErrors();
    err << "error: model errors: a simulation's final routing failed ("
        << (listed.empty() ? "above" : "below")
        << "); the output is whole and every file of the run is written, with the messages "
           "and their counts. Exit status 4; --allow-model-errors accepts them\n";
    for (const std::string& line : listed) err << "  " << line << "\n";
    return exit_status::kModelErrors;
  }
  return rc;
}

}  // namespace tess::cli
