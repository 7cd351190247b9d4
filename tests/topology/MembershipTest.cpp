// Making nodes video receivers with "SetVideoMgroup".
#include <gtest/gtest.h>

#include "support/TestForm.h"

namespace tess::test {
namespace {

// Node 4 is an ordinary node and node 6 a gateway. Node 8 is added and then deleted, so 8 is a
// number within range that is no longer in the network.
struct MembershipForm : TestForm {
  MembershipForm() {
    form->AddNode(4, 100, 100, 0);
    form->AddNode(6, 200, 100, 1);
    form->AddNode(8, 300, 100, 0);
    form->DeleteNode(8, form->ActiveListIndexOf(8));
  }
  // Works the controls as a user would: items 0 to 9 pick MGroup1 to MGroup10 and item 10 is
  // "Unset the node". The click comes last because the handler works from both fields.
  void Set(int item, const std::string& node) {
    form->ComboBoxMcastGroup.SetItemIndex(item);
    form->EditNode2Mgroup.Text = node;
    form->ButtonSetVideoMgroupClick();
  }
};

TEST(Membership, RefusedInputsLeaveEverythingAsItWas) {
  const std::pair<std::string, std::string> cases[] = {
      {"0", "input error\ninput should be in between the values 0 and 150"},
      {"151", "input error\ninput should be in between the values 0 and 150"},
      {"077", "Node-077 is not existing at the network\nplease try a different node number"},
      {"8", "Node-8 is not existing at the network\nplease try a different node number"},
      {"6", "Node-6 is a GW, so it can not be a video multicast member\nplease try a different node number"},
  };
  for (const auto& [typed, message] : cases) {
    // A new form for each case, so that the message list holds just the one message of that case.
    MembershipForm f;
    f.Set(0, typed);
    EXPECT_EQ(f.host.Messages, std::vector<std::string>{message}) << typed;
    // The typed "077" would mean node 77, so that record is watched too. Records sit at the node
    // number minus one.
    for (int n : {4, 6, 8, 77})
      for (int g = 0; g < 10; ++g) EXPECT_FALSE(f->NodeInformation[n - 1].IsMemberOfMulticastGroup[g]);
  }
  MembershipForm f;
  f->EditNode2Mgroup.Text = "four";
  EXPECT_FALSE(f->Invoke([&] { f->ButtonSetVideoMgroupClick(); }));
  EXPECT_FALSE(f->NodeInformation[3].IsMemberOfMulticastGroup[0]);
}

TEST(Membership, GroupsHaveTheirOwnFlagsAndUnsetClearsThem) {
  MembershipForm f;
  f.Set(9, "4");  // MGroup10: the last flag
  f.Set(2, "4");
  f.Set(2, "4");  // again: nothing changes
  // The pointer leads into the form's own record, so the loop after the unset reads the changed
  // flags.
  const bool* flags = f->NodeInformation[3].IsMemberOfMulticastGroup;
  EXPECT_EQ(std::vector<bool>(flags, flags + 10),
            (std::vector<bool>{false, false, true, false, false, false, false, false, false, true}));
  // Shapes are indexed by the node number itself, unlike the records, which start at 0 for node 1.
  EXPECT_EQ(f->NodeShapes[4]->Brush.Style, TBrushStyle::bsDiagCross);
  EXPECT_TRUE(f.host.Messages.empty());

  f.Set(10, "4");  // "Unset the node"
  for (int g = 0; g < 10; ++g) EXPECT_FALSE(flags[g]);
  EXPECT_EQ(f->NodeShapes[4]->Brush.Style, TBrushStyle::bsSolid);
  EXPECT_TRUE(f.host.Messages.empty());
}

TEST(Membership, NoSelectionMeansTheShownGroup) {
  MembershipForm f;
  ASSERT_EQ(f->ComboBoxMcastGroup.ItemIndex, -1);  // start: "MGroup1" shown, nothing selected
  f->EditNode2Mgroup.Text = "4";
  f->ButtonSetVideoMgroupClick();
  EXPECT_TRUE(f->NodeInformation[3].IsMemberOfMulticastGroup[0]);

  // With the index still at -1 the shown text decides, so a text that names no group is refused.
  f->ComboBoxMcastGroup.Text = "no such group";
  f->ButtonSetVideoMgroupClick();
  EXPECT_EQ(f.host.Messages,
            std::vector<std::string>{
                "No multicast group chosen\nplease choose MGroup1 ... MGroup10 or \"Unset the node\""});
}

}  // namespace
}  // namespace tess::test
