// Listings of the island records. The records keep their start values for the
// whole run, so the listings show the headers only unless a test or a future
// tool fills the member lists.
#include "app/Unit1.h"

namespace tess {

namespace {
int ValidMembers(const TIslandInformation& isl) {
  if (isl.NumOfIslandMembers < 0) return 0;
  return isl.NumOfIslandMembers < isl.IslandMembers.size() ? isl.NumOfIslandMembers
                                                            : isl.IslandMembers.size();
}
}  // namespace

void TForm1::ShowIslands() {
  TStrings& lines = MemoNodeText.Lines;
  lines.Add("--------------------------------------------");
  for (int k = 1; k <= 3; ++k) {
    const TIslandInformation& isl = IslandInformation[k - 1];
    lines.Add("island " + IntToStr(k) + " members");
    for (int p = 0; p < ValidMembers(isl); ++p)
      lines.Add("member no: " + IntToStr(p) + " node num: " + IntToStr(isl.IslandMembers[p]));
  }
}

void TForm1::IslandNodesCheck() {
  const TIslandInformation& isl = IslandInformation[0];
  for (int p = 0; p < ValidMembers(isl); ++p)
    MemoNodeText.Lines.Add(IntToStr(p) + "th node of the island 1 is :" +
                           IntToStr(isl.IslandMembers[p]));
}

}  // namespace tess
