// Sub-commands whose subsystems are still being built register nothing yet.
#include "cli/Cli.h"

namespace tess::cli {
void AddSimulateCommand(CLI::App&, Context&, Handler&) {}
}  // namespace tess::cli
