// Sub-commands whose subsystems are still being built register nothing yet.
#include "cli/Cli.h"

namespace tess::cli {
}  // namespace tess::cli
