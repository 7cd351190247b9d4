#include "runs/Network.h"

#include "topology/TopologyFile.h"

namespace tess::runs {

// The one reader of a user's topology file (line ends, a byte-order mark, a
// file that is no topology file named as such), as every command reads it.
bool ReadNetworkFile(TForm1& form, const std::string& file, std::string& error) {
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

}  // namespace tess::runs
