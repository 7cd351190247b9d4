// Sub-commands whose subsystems are still being built register nothing yet.
#include "cli/Cli.h"

namespace tess::cli {
void AddRouteCommand(CLI::App&, Context&, Handler&) {}
void AddSimulateCommand(CLI::App&, Context&, Handler&) {}
}  // namespace tess::cli
