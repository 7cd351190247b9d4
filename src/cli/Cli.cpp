#include "cli/Cli.h"

#include <CLI/CLI.hpp>
#include <iostream>

namespace tess::cli {

void AddAlgorithmOption(CLI::App& command, std::string& algorithm) {
  command
      .add_option("--algorithm", algorithm,
                  "Routing variant: 1..8 (1 = \"Original Paper\", 2 = \"TIA Enh1\", ...) or its "
                  "caption")
      ->required()
      ->check(CLI::Validator(
          [](std::string& s) {
            return AlgorithmItemOf(s) >= 0
                       ? std::string()
                       : "takes 1..8 or one of the captions \"Original Paper\" ... "
                         "\"AllEnhancements\"";
          },
          "ALGORITHM"));
}

CLI::Option* AddMulticastRateOption(CLI::App& command, std::string& rate) {
  return command
      .add_option("--multicast-rate", rate,
                  "Multicast rate of the forwarders (Mbps): 1, 2, 5.5 or 11, as the rate box "
                  "offers them")
      ->capture_default_str()
      ->check(CLI::Validator(
          [](std::string& s) {
            return MulticastRateItemOf(s) >= 0 ? std::string() : "takes 1, 2, 5.5 or 11";
          },
          "RATE"));
}

void AddBaselineOption(CLI::App& command, int& baseline) {
  command
      .add_option("--baseline", baseline,
                  "Variant (1..8) that the paired differences in the summary and paired.csv "
                  "are taken to (default: the first variant run)")
      ->check(CLI::Range(1, 8));
}

int Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App app{"Tessaran: video multicast over wireless mesh networks, headless runs",
               "tessaran-cli"};
  app.set_version_flag("--version", std::string("tessaran-cli ") + TESSARAN_VERSION);
  Context ctx;
  ctx.out = &out;
  ctx.err = &err;
  app.add_option("--parameter-set", ctx.parameterSet, "Simulation parameter set (A or B)")
      ->check(CLI::IsMember({"A", "B"}))
      ->capture_default_str();
  Handler handler;
  AddTopologyCommand(app, ctx, handler);
  AddRouteCommand(app, ctx, handler);
  AddSimulateCommand(app, ctx, handler);
  AddExperimentCommands(app, ctx, handler);
  AddStudyCommand(app, ctx, handler);
  AddTaskCommands(app, ctx, handler);
  app.require_subcommand(0, 1);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e, out, err);
  }
  if (!handler) {
    out << app.help();
    return 0;
  }
  try {
    return handler();
  } catch (const std::exception& e) {
    err << "error: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace tess::cli
