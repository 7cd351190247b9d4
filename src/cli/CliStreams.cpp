// The warning form of a model message, shared by the streams and the plain
// list of a command's messages.
#include "cli/CliStreams.h"

namespace tess::cli {

std::string WarningLine(const std::string& text) {
  return text.rfind("Warning", 0) == 0 ? "w" + text.substr(1) : "warning: " + text;
}

}  // namespace tess::cli
