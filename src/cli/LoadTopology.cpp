// A user's topology file into the form, through the one reader of a user's
// file (line ends, a byte-order mark, a file that is no topology file).
#include "cli/Cli.h"
#include "topology/TopologyFile.h"

namespace tess::cli {

bool LoadTopology(TForm1& form, const std::string& file, std::string& error) {
  try {
    LoadUserTopology(form, form.PathOf(file), file);
    return true;
  } catch (const TopologyFileRefused& e) {
    error = e.what();
    return false;
  } catch (const std::exception& e) {
    error = "reading stopped at line " + std::to_string(form.LastParsedLine) + ": " + e.what();
    return false;
  }
}

}  // namespace tess::cli
