// Video multicast membership set from the editing column.
#include "app/Unit1.h"

namespace tess {

void TForm1::ButtonSetVideoMgroupClick() {
  // The combo box starts with no item selected while it shows "MGroup1"; the
  // group is then the item whose text is shown, as the person sees it.
  int g = ComboBoxMcastGroup.ItemIndex;
  if (g == -1)
    for (size_t i = 0; i < ComboBoxMcastGroup.Items.size(); ++i)
      if (ComboBoxMcastGroup.Items[i] == ComboBoxMcastGroup.Text) g = static_cast<int>(i);
  const int numGroups =
      NumOfMulticastGroups < NUM_MULTICAST_GROUPS ? NumOfMulticastGroups : NUM_MULTICAST_GROUPS;
  const bool unset = g == numGroups;  // the item after the groups: "Unset the node"
  if (g < 0 || g > numGroups) {
    ShowMessage("No multicast group chosen\nplease choose MGroup1 ... MGroup" +
                IntToStr(numGroups) + " or \"Unset the node\"");
    return;
  }

  const std::string& typed = EditNode2Mgroup.Text;
  const int n = StrToInt(typed);
  if (n < 1 || n > MAXNODENUM) {
    ShowMessage("input error\ninput should be in between the values 0 and " + IntToStr(MAXNODENUM));
    return;
  }
  TNodeInformation& rec = NodeInformation[n - 1];
  // A deleted node keeps its NodeType but has no symbol any more: it counts
  // as not existing, like a number that was never used.
  if (rec.NodeType == -1 || !IsActiveNode(n)) {
    ShowMessage("Node-" + typed + " is not existing at the network\nplease try a different node number");
    return;
  }
  if (rec.NodeType == 1) {
    ShowMessage("Node-" + typed +
                " is a GW, so it can not be a video multicast member\nplease try a different node number");
    return;
  }
  TShape* shape = NodeShapes[n].get();
  if (unset) {
    // Leaves every group and drops the member hatching.
    for (int k = 0; k < NUM_MULTICAST_GROUPS; ++k) rec.IsMemberOfMulticastGroup[k] = false;
    if (shape) shape->Brush.Style = TBrushStyle::bsSolid;
    return;
  }
  rec.IsMemberOfMulticastGroup[g] = true;
  if (shape) shape->Brush.Style = TBrushStyle::bsDiagCross;
}

}  // namespace tess
