#include "runs/Network.h"

#include "topology/TopologyText.h"

namespace tess::runs {

bool ReadNetworkFile(TForm1& form, const std::string& file, std::string& error) {
  try {
    form.MemoNodeText.Lines.LoadFromFile(form.PathOf(file));
    DropByteOrderMark(form.MemoNodeText.Lines);
    form.ParseTopologyText();
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace tess::runs
