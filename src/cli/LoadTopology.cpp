// A user's topology file into the form, through the one reader of a user's
// file (line ends, a byte-order mark, a file that is no topology file).
#include "cli/Cli.h"
#include "runs/Network.h"

namespace tess::cli {

bool LoadTopology(TForm1& form, const std::string& file, std::string& error) {
  return runs::ReadNetworkFile(form, file, error);
}

}  // namespace tess::cli
