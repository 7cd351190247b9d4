// Bad input a person can give, each with the message it must produce and the
// proof that nothing was lost or corrupted: the network tables stay as they
// were (or at least consistent, where the input is taken), and files on disk
// stay as they were.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "cli/Cli.h"
#include "runs/ExperimentReport.h"
#include "controls/SysUtils.h"
#include "experiment/SmallNetworks.h"
#include "robustness/Networks.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

// Everything of the network a person could lose: nodes with their places,
// types, groups and symbols; edges in list order (their slot numbers are
// handed out anew by every load); neighbour lists; the rate borders.
std::string Snapshot(const TForm1& f) {
  // The network goes into one text so that two states compare with a single EXPECT_EQ and a
  // failure shows where they differ. The counters come first: a node, gateway or free slot counted
  // wrongly shows even when the lists look right.
  std::ostringstream s;
  s << f.NumOfActiveNodes << ' ' << f.NumOfGWs << ' ' << f.NumOfNonGWNodes << ' '
    << f.NumOfActiveEdges << ' ' << f.NumOfFreeEdgeSlots << '\n';
  for (int i = 0; i < f.NumOfActiveNodes; ++i) {
    // ActiveNodeList holds node numbers, and the tables are indexed in two ways: NodeInformation
    // by number - 1, the locations, shapes and labels by the number itself. Mixing them up reads
    // the record of a neighbouring node.
    const int n = f.ActiveNodeList[i];
    const TNodeInformation& rec = f.NodeInformation[n - 1];
    s << n << ' ' << f.NodeLocations[n].XCoord << ',' << f.NodeLocations[n].YCoord << ' '
      << rec.NodeType << ' ';
    for (bool m : rec.IsMemberOfMulticastGroup) s << m;
    // A node without a symbol or label adds nothing here, so one that loses its shape changes the
    // text. The brush style is included because it carries the look of a multicast member.
    if (const TShape* sh = f.NodeShapes[n].get())
      s << " shape " << sh->Left << ',' << sh->Top << ' ' << static_cast<int>(sh->Brush.Style);
    if (const TLabel* l = f.NodeLabels[n].get()) s << " label " << l->Left << ',' << l->Top;
    s << " nb";
    for (int k = 0; k < rec.NumOfNeighbors; ++k) s << ' ' << rec.NeighborList[k];
    s << '\n';
  }
  // The order of the list counts: the same edges in another order give another snapshot. Rates
  // print with the stream's default six significant digits, so 0.1f reads 0.1.
  for (int i = 0; i < f.NumOfActiveEdges; ++i) {
    const int e = f.ActiveEdgeList[i];
    const TEdgeInformation& r = f.EdgeInformation[e];
    s << "edge " << r.FirstNodeNum << '-' << r.SecondNodeNum << ' ' << r.EdgeValue << ' '
      << r.EdgeIsland << '\n';
  }
  // The captions hold the borders as numbers, the bars where they are drawn. Both are needed,
  // because a rejected border changes its caption and leaves the bar where it was.
  s << "borders " << f.LabelBorder11_5_5.Caption << ' ' << f.LabelBorder5_5_2.Caption << ' '
    << f.LabelBorder2_1.Caption << ' ' << f.LabelBorderMax.Caption << " bars "
    << f.Shape5_5Mbps.Left << ' ' << f.Shape2Mbps.Left << ' ' << f.Shape1Mbps.Left << '\n';
  return s.str();
}

// Every file of a folder with its bytes (folders as "<dir>").
std::map<std::string, std::string> FolderBytes(const fs::path& dir) {
  // The map sorts by name, since a directory iterator gives its entries in no fixed order. Folders
  // inside are marked but not entered.
  std::map<std::string, std::string> m;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (e.is_directory()) {
      m[name] = "<dir>";
    } else {
      // Binary mode keeps the carriage returns and odd bytes as they are on disk, so a changed
      // line end counts as a changed file.
      std::ifstream in(e.path(), std::ios::binary);
      std::ostringstream ss;
      ss << in.rdbuf();
      m[name] = ss.str();
    }
  }
  return m;
}

// Gateway 1, source 12 and member 13 on 11 Mbps links, ordinary nodes 2, 3, 4
// without links; the edit boxes point at nodes 2 and 3.
void SmallNetwork(TForm1& f) {
  // The cases rely on these numbers: 1 is refused as a gateway, 12 is in use, 77 is missing, and
  // the nodes 2 and 3 exist without an edge between them, so a valid edge value creates one.
  BuildCore(f, 3);
  // The snapshot holds the brush style, and a load draws members with this brush. Without the line
  // the text before a save would differ from the one after loading it back.
  f.NodeShapes[13]->Brush.Style = TBrushStyle::bsDiagCross;  // the member look
  f.EditFirstEdgeNode.Text = "2";
  f.EditSecondEdgeNode.Text = "3";
  f.EditNode2Mgroup.Text = "4";
  f.ComboBoxAlgorithmSet.SetItemIndex(7);
}

const std::string kNotInteger = " is not a valid integer value";
const std::string kNotFloat = " is not a valid floating point value";
const std::string kRange = "Inappropriate input\nplease choose the number between 1 and 150";
const std::string kBorder =
    "Inappropriate input\nInput has minus sign or is bigger than the next border value";
// K below 1 finds no gateway at first; the coverage loop's larger K does.
const std::string kMendedUGW =
    "Warning: Access Area-0 had no GW to be assigned as UGW at a smaller K; a larger K found one";
const std::string kNoSource =
    " is not existing at the network\nplease try a different source node number";

// One row is one attempt: typed goes into the box that text finds, act works the controls, and
// message must then be all that the host recorded. With taken false the snapshot must also be
// unchanged; with taken true the network need only be consistent.
struct EditCase {
  const char* box;
  // A function rather than a pointer to the box, because a case runs on a form of its own, which
  // does not exist yet when the table is built.
  std::string& (*text)(TForm1&);
  void (*act)(TForm1&, RecordingHost&);
  std::string typed;
  std::string message;  // the one message it must produce; "" for none
  bool taken = false;   // the input is accepted: the network may change, soundly
  int times = 1;        // how often the message comes
};

// A lambda without captures converts to the plain function pointer in EditCase. The written return
// type matters: left out, the lambda would return a copy of the string and its type would no
// longer match the pointer.
#define TEXT_OF(control) [](TForm1& f) -> std::string& { return f.control.Text; }

// FormClick takes no coordinates, so FormMouseDown has to give the place before it. The unnamed
// host parameter is there to fit the type of act, which OptimizeSeries needs in full.
void AddItem(TForm1& f, RecordingHost&) {
  f.ButtonAddItemClick();
  f.FormMouseDown(600, 400);
  f.FormClick();
}
void CreateEdge(TForm1& f, RecordingHost&) { f.ButtonCreateEdgeClick(); }
void DeleteEdge(TForm1& f, RecordingHost&) { f.ButtonDeleteEdgeClick(); }
void SetMember(TForm1& f, RecordingHost&) { f.ButtonSetVideoMgroupClick(); }
void MoveUp(TForm1& f, RecordingHost&) { f.ButtonMoveTopologyUpClick(); }
void MoveRight(TForm1& f, RecordingHost&) { f.ButtonMoveTopologyRightClick(); }
void Scale(TForm1& f, RecordingHost&) { f.ButtonScaleTopologyClick(); }
// Key 13 is Enter, on which the box's text is taken as the new border.
void Enter11(TForm1& f, RecordingHost&) { f.EditBorder11_5_5KeyPress(13); }
void Enter5(TForm1& f, RecordingHost&) { f.EditBorder5_5_2KeyPress(13); }
void Enter2(TForm1& f, RecordingHost&) { f.EditBorder2_1KeyPress(13); }
// The routing reads the source from Edit1 and K from Edit2, so both boxes are tested through this
// one call.
void Route(TForm1& f, RecordingHost&) {
  f.BuildRoutingWithCoverageLoop(0, f.TreeConstructionTime * 1000000);
}
// The limit must be set before the click, because the click returns only when the series is over.
// It counts from the refreshes already made; without it the row with 2147483647 runs would hardly
// end.
void OptimizeSeries(TForm1& f, RecordingHost& h) {
  h.StopAfterRefreshes = h.Refreshes + 20;  // the person presses Cancel soon
  f.ButtonOptimizeThroughputV2Click();
}

// kLimit and kLowest are the ends of a 32-bit int, so they convert and must be caught by a range
// check. kBeyond does not fit an int and fails in the conversion itself, with the other message.
const std::string kLimit = "2147483647", kBeyond = "99999999999", kLowest = "-2147483648";

TEST(BadInput, EveryEditBoxRefusesTextItCannotUse) {
  const EditCase cases[] = {
      {"EditItemNum", TEXT_OF(EditItemNum), AddItem, "abc", "'abc'" + kNotInteger},
      {"EditItemNum", TEXT_OF(EditItemNum), AddItem, "", "''" + kNotInteger},
      {"EditItemNum", TEXT_OF(EditItemNum), AddItem, kBeyond, "'" + kBeyond + "'" + kNotInteger},
      {"EditItemNum", TEXT_OF(EditItemNum), AddItem, kLimit, kRange},
      {"EditItemNum", TEXT_OF(EditItemNum), AddItem, "-5", kRange},
      {"EditItemNum", TEXT_OF(EditItemNum), AddItem, "0", kRange},
      {"EditItemNum", TEXT_OF(EditItemNum), AddItem, "151", kRange},
      {"EditItemNum", TEXT_OF(EditItemNum), AddItem, "12",
       "Node Already Existing\nPlease try another node number"},
      {"EditFirstEdgeNode", TEXT_OF(EditFirstEdgeNode), CreateEdge, "x1", "'x1'" + kNotInteger},
      {"EditFirstEdgeNode", TEXT_OF(EditFirstEdgeNode), CreateEdge, "", "''" + kNotInteger},
      {"EditFirstEdgeNode", TEXT_OF(EditFirstEdgeNode), CreateEdge, kBeyond,
       "'" + kBeyond + "'" + kNotInteger},
      {"EditFirstEdgeNode", TEXT_OF(EditFirstEdgeNode), CreateEdge, "-2",
       "First Edge Node does not exist\nPlease try again"},
      {"EditFirstEdgeNode", TEXT_OF(EditFirstEdgeNode), DeleteEdge, "-2",
       "One or more node numbers are not between 0-150"},
      {"EditFirstEdgeNode", TEXT_OF(EditFirstEdgeNode), DeleteEdge, kLimit,
       "One or more node numbers are not between 0-150"},
      {"EditSecondEdgeNode", TEXT_OF(EditSecondEdgeNode), CreateEdge, "2.5", "'2.5'" + kNotInteger},
      {"EditSecondEdgeNode", TEXT_OF(EditSecondEdgeNode), CreateEdge, kLimit,
       "Second Edge Node does not exist\nPlease try again"},
      {"EditSecondEdgeNode", TEXT_OF(EditSecondEdgeNode), CreateEdge, "2",
       "Two edge node numbers are same\nPlease try different node numbers to create edge"},
      {"EditSecondEdgeNode", TEXT_OF(EditSecondEdgeNode), DeleteEdge, "", "''" + kNotInteger},
      {"EditSecondEdgeNode", TEXT_OF(EditSecondEdgeNode), DeleteEdge, "4",
       "The node numbers are not matched with the existing edge node numbers"},
      {"EditEdgeValue", TEXT_OF(EditEdgeValue), CreateEdge, "fast", "'fast'" + kNotFloat},
      {"EditEdgeValue", TEXT_OF(EditEdgeValue), CreateEdge, "", "''" + kNotFloat},
      {"EditEdgeValue", TEXT_OF(EditEdgeValue), CreateEdge, "5,5", "'5,5'" + kNotFloat},
      {"EditEdgeValue", TEXT_OF(EditEdgeValue), CreateEdge, "1e5000", "'1e5000'" + kNotFloat},
      // Beyond single precision: an edge of infinite rate could be saved but
      // never read back.
      {"EditEdgeValue", TEXT_OF(EditEdgeValue), CreateEdge, "1e39",
       "Edge creation error\nThe edge value 1e39 can not be stored, so the edge 2-3 was not "
       "created\nIt lies beyond single precision, so the file could not hold it"},
      // A value whose text does not fit the file's column could never be saved.
      {"EditEdgeValue", TEXT_OF(EditEdgeValue), CreateEdge, "-1.2e-38",
       "Edge creation error\nThe edge value -1.2e-38 can not be stored, so the edge 2-3 was not "
       "created\nWidened as the file writes it, it takes the text \"-1.19999997810671E-38\" (21 "
       "characters), which does not fit the 19 characters of the EdgeValue column"},
      {"EditEdgeValue", TEXT_OF(EditEdgeValue), CreateEdge, "-7", "", true},
      {"EditEdgeValue", TEXT_OF(EditEdgeValue), CreateEdge, "1e30", "", true},
      {"EditNode2Mgroup", TEXT_OF(EditNode2Mgroup), SetMember, "Node2Mgroup",
       "'Node2Mgroup'" + kNotInteger},
      {"EditNode2Mgroup", TEXT_OF(EditNode2Mgroup), SetMember, "", "''" + kNotInteger},
      {"EditNode2Mgroup", TEXT_OF(EditNode2Mgroup), SetMember, kLimit,
       "input error\ninput should be in between the values 0 and 150"},
      {"EditNode2Mgroup", TEXT_OF(EditNode2Mgroup), SetMember, "-1",
       "input error\ninput should be in between the values 0 and 150"},
      {"EditNode2Mgroup", TEXT_OF(EditNode2Mgroup), SetMember, "77",
       "Node-77 is not existing at the network\nplease try a different node number"},
      {"EditNode2Mgroup", TEXT_OF(EditNode2Mgroup), SetMember, "1",
       "Node-1 is a GW, so it can not be a video multicast member\nplease try a different node "
       "number"},
      {"EditMoveTopology", TEXT_OF(EditMoveTopology), MoveUp, "ten", "'ten'" + kNotInteger},
      {"EditMoveTopology", TEXT_OF(EditMoveTopology), MoveUp, "", "''" + kNotInteger},
      // A move that would push a node out of the area moves none, silently.
      {"EditMoveTopology", TEXT_OF(EditMoveTopology), MoveUp, kLimit, ""},
      {"EditMoveTopology", TEXT_OF(EditMoveTopology), MoveUp, kLowest, ""},
      {"EditMoveTopology", TEXT_OF(EditMoveTopology), MoveRight, kLowest, ""},
      {"EditMoveTopology", TEXT_OF(EditMoveTopology), MoveRight, "-5000", ""},
      {"EditScaleTopology", TEXT_OF(EditScaleTopology), Scale, "half", "'half'" + kNotFloat},
      {"EditScaleTopology", TEXT_OF(EditScaleTopology), Scale, "", "''" + kNotFloat},
      {"EditScaleTopology", TEXT_OF(EditScaleTopology), Scale, "1e39", ""},
      {"EditScaleTopology", TEXT_OF(EditScaleTopology), Scale, "-1e30", ""},
      {"EditScaleTopology", TEXT_OF(EditScaleTopology), Scale, "1e5000", "'1e5000'" + kNotFloat},
      {"EditBorder11_5_5", TEXT_OF(EditBorder11_5_5), Enter11, "wide", "'wide'" + kNotInteger},
      {"EditBorder11_5_5", TEXT_OF(EditBorder11_5_5), Enter11, "", "''" + kNotInteger},
      {"EditBorder11_5_5", TEXT_OF(EditBorder11_5_5), Enter11, kBeyond,
       "'" + kBeyond + "'" + kNotInteger},
      // A rejected border still becomes the label's value (and so the rate
      // border), as designed; the bars stay.
      {"EditBorder11_5_5", TEXT_OF(EditBorder11_5_5), Enter11, kLimit, kBorder, true},
      {"EditBorder11_5_5", TEXT_OF(EditBorder11_5_5), Enter11, "-40", kBorder, true},
      {"EditBorder5_5_2", TEXT_OF(EditBorder5_5_2), Enter5, "x", "'x'" + kNotInteger},
      {"EditBorder5_5_2", TEXT_OF(EditBorder5_5_2), Enter5, kLimit, kBorder, true},
      {"EditBorder5_5_2", TEXT_OF(EditBorder5_5_2), Enter5, kLowest, kBorder, true},
      {"EditBorder2_1", TEXT_OF(EditBorder2_1), Enter2, "", "''" + kNotInteger},
      {"EditBorder2_1", TEXT_OF(EditBorder2_1), Enter2, kLimit, kBorder, true},
      {"EditBorder2_1", TEXT_OF(EditBorder2_1), Enter2, "-1", kBorder, true},
      {"Edit1", TEXT_OF(Edit1), Route, "twelve", "'twelve'" + kNotInteger},
      {"Edit1", TEXT_OF(Edit1), Route, "", "''" + kNotInteger},
      {"Edit1", TEXT_OF(Edit1), Route, kBeyond, "'" + kBeyond + "'" + kNotInteger},
      {"Edit1", TEXT_OF(Edit1), Route, kLimit, "ERROR!!!\nSource Node-" + kLimit + kNoSource},
      {"Edit1", TEXT_OF(Edit1), Route, "-12", "ERROR!!!\nSource Node--12" + kNoSource},
      {"Edit1", TEXT_OF(Edit1), Route, "77", "ERROR!!!\nSource Node-77" + kNoSource},
      {"Edit2", TEXT_OF(Edit2), Route, "one", "'one'" + kNotInteger},
      {"Edit2", TEXT_OF(Edit2), Route, "", "''" + kNotInteger},
      {"Edit2", TEXT_OF(Edit2), Route, kBeyond, "'" + kBeyond + "'" + kNotInteger},
      // Any K routes (and the routing makes the UGW a member): the trees stop
      // at the deepest level the tables hold; a K of 0 or below grows no hop
      // at first, and the rebuilds go on from 0.
      {"Edit2", TEXT_OF(Edit2), Route, kLimit, "", true},
      {"Edit2", TEXT_OF(Edit2), Route, kLowest, kMendedUGW, true},
      {"Edit2", TEXT_OF(Edit2), Route, "-3", kMendedUGW, true},
      {"Edit2", TEXT_OF(Edit2), Route, "0", kMendedUGW, true},
      {"ComboBoxOptimizationNumber", TEXT_OF(ComboBoxOptimizationNumber), OptimizeSeries, "many",
       "'many'" + kNotInteger},
      {"ComboBoxOptimizationNumber", TEXT_OF(ComboBoxOptimizationNumber), OptimizeSeries, "",
       "''" + kNotInteger},
      {"ComboBoxOptimizationNumber", TEXT_OF(ComboBoxOptimizationNumber), OptimizeSeries, "0",
       "Inappropriate number of optimization runs: 0\nPlease choose a number of 1 or more"},
      {"ComboBoxOptimizationNumber", TEXT_OF(ComboBoxOptimizationNumber), OptimizeSeries, kLowest,
       "Inappropriate number of optimization runs: " + kLowest +
           "\nPlease choose a number of 1 or more"},
      // Two thousand million runs: the person stops the series; the network
      // is the one saved before it.
      {"ComboBoxOptimizationNumber", TEXT_OF(ComboBoxOptimizationNumber), OptimizeSeries, kLimit,
       "There is no croppable node in the islands\nThe optimization run ends after 0 steps"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(std::string(c.box) + " = \"" + c.typed + "\"");
    TestForm f;
    SmallNetwork(*f);
    const std::string before = Snapshot(*f);
    const auto filesBefore = FolderBytes(f.folder.path());
    c.text(*f) = c.typed;
    f->Invoke([&] { c.act(*f, f.host); });
    if (c.message.empty())
      EXPECT_EQ(f.host.Messages, std::vector<std::string>{});
    else
      EXPECT_EQ(f.host.Messages, std::vector<std::string>(static_cast<size_t>(c.times), c.message));
    ExpectSound(*f);
    if (!c.taken) {
      EXPECT_EQ(Snapshot(*f), before);
    }
    // Nothing but the optimization's own snapshot of the network is written.
    auto files = FolderBytes(f.folder.path());
    files.erase("networkConfBeforeOpt.txt");
    EXPECT_EQ(files, filesBefore);
  }
}

// Taken input leaves a network that saves and loads back as it is.
TEST(BadInput, TakenEdgeValuesSurviveTheFile) {
  // 0.1 is the telling value: a float cannot hold it exactly, so the file gets the longer text of
  // the stored value, which must read back as the same float. The negative values and 1e30 test
  // sign and size.
  for (const char* typed : {"-7", "1e30", "0.1", "-1"}) {
    SCOPED_TRACE(typed);
    TestForm f;
    SmallNetwork(*f);
    f->EditEdgeValue.Text = typed;
    ASSERT_TRUE(f->Invoke([&] { f->ButtonCreateEdgeClick(); }));
    // Taken after the edge 2-3 was created, so the comparison at the end includes the new edge and
    // its value.
    const std::string before = Snapshot(*f);
    // The save dialog uses up the first answer and the open dialog the second, so both work on the
    // same file.
    f.host.DialogAnswers = {"net.txt", "net.txt"};
    ASSERT_TRUE(f->Invoke([&] { f->ButtonSaveFileClick(); }));
    ASSERT_TRUE(f->Invoke([&] { f->ButtonOpenFileClick(); }));
    EXPECT_TRUE(f.host.Messages.empty());
    // The slots are handed out anew in file order; everything else is back.
    EXPECT_EQ(Snapshot(*f), before);
  }
}

// ---- topology files ------------------------------------------------------------

struct FileCase {
  // The counts say how far the reader came. A field that does not convert ends the reading and
  // keeps what came before it; a line that converts but cannot be used, such as a repeated node,
  // gives its message and the next line is read.
  const char* what;
  std::string bytes;
  // Order matters: node lines come before edge lines, so a refused node is reported before the
  // edges that miss it.
  std::vector<std::string> messages;  // in order
  int nodes, gateways, edges;         // what the reader keeps
};

// Number, XCoord, YCoord, type and multicast group, with type 1 for a gateway. Node 1 is the one
// gateway, which is why most cases built on this list expect a gateway count of 1.
std::vector<NodeRow> FourNodes() {
  return {{1, 100, 100, 1, 0}, {2, 160, 100, 0, 1}, {3, 220, 100, 0, 1}, {4, 280, 100, 0, 0}};
}
// The edge numbers 1, 1000, 999 are neither dense nor sorted, so a reader that used them as
// positions in the list would show. The rate is a text, which lets a case write 5,5 or 1e39 in its
// place.
std::vector<EdgeRow> ThreeEdges() {
  return {{1, 1, 2, "11"}, {1000, 2, 3, "5.5"}, {999, 3, 4, "2", 2}};
}

// Keeps the text up to upTo and the first extra characters of upTo and what follows. upTo must
// occur in s: find would otherwise return npos, and the sum would wrap round to a small length.
std::string Cut(std::string s, const std::string& upTo, size_t extra) {
  return s.substr(0, s.find(upTo) + extra);
}

std::vector<FileCase> FileCases() {
  // Most cases below start from these lines and change one thing, so an unexpected result points
  // at that change. The unchanged text comes first as the reference: 4 nodes, 1 gateway, 3 edges.
  const std::string clean = Joined(TopologyLines(FourNodes(), ThreeEdges()));
  std::vector<FileCase> v;
  v.push_back({"clean", clean, {}, 4, 1, 3});
  std::string lf = clean;
  // Each pass removes the carriage return of the first pair left, so the number of pairs falls
  // until none is found. The CR-only loop further down removes the character at p + 1, the line
  // feed, instead.
  for (size_t p; (p = lf.find("\r\n")) != std::string::npos;) lf.erase(p, 1);
  v.push_back({"LF-only", lf, {}, 4, 1, 3});
  std::string cr = clean;
  for (size_t p; (p = cr.find("\r\n")) != std::string::npos;) cr.erase(p + 1, 1);
  v.push_back({"CR-only", cr, {}, 4, 1, 3});
  // Cut inside the third node line, after its XCoord.
  v.push_back({"truncated in a node line",
               Cut(clean, NodeLine(FourNodes()[2]), 25),
               {"''" + kNotInteger},
               2,
               1,
               0});
  // The cut leaves the two node numbers of the second edge but no value, so an empty text reaches
  // the conversion. The first edge was complete and stays, hence 4 nodes and 1 edge.
  v.push_back({"truncated in an edge line",
               Cut(clean, EdgeLine(ThreeEdges()[1]), 50),
               {"''" + kNotFloat},
               4,
               1,
               1});
  // A text that ends where the first edge line would begin is no error: the nodes stay and there
  // are no edges. The same holds one section earlier, where the node header is the end and the
  // network is empty.
  v.push_back({"ends with the edge header", Cut(clean, "EdgeNum ", 66), {}, 4, 1, 0});
  v.push_back({"ends with the node header", Cut(clean, "NodeNum ", 30), {}, 0, 0, 0});
  v.push_back({"empty file", "", {}, 0, 0, 0});
  // The literal is split after \x7f because a hex escape takes in every hex digit that follows,
  // and the E of ELF is one. Such a file gives an empty network and no message.
  v.push_back({"not a topology file",
               "\x7f"
               "ELF\x02\x01\x01\r\n\r\n\r\n",
               {},
               0,
               0,
               0});
  // Trailing blanks cut off: the last field has no blank after it.
  std::string trimmed;
  // TopologyLines returns a new vector, and l is a copy of each line, so the blanks are cut
  // without touching the other cases. No node is kept, because the reading ends at the first field
  // that lacks its closing blank.
  for (std::string l : TopologyLines(FourNodes(), ThreeEdges())) {
    while (!l.empty() && l.back() == ' ') l.pop_back();
    trimmed += l + "\r\n";
  }
  v.push_back({"trailing blanks cut off", trimmed, {"''" + kNotInteger}, 0, 0, 0});
  // Fields aligned by hand with tabs and single blanks: nothing at the columns.
  v.push_back({"hand-aligned with tabs",
               Joined({"Active Node Number= 2", "Active Edge Number= 1", "",
                       "NodeNum           XCoord       YCoord     NodeType   VMcastID-1",
                       "1\t100\t100\t1\t0", "2\t160\t100\t0\t1", "",
                       "EdgeNum   FirstNodeNum   SecondNodeNum   EdgeValue   EdgeIsland",
                       "1\t1\t2\t11\t1"}),
               {"''" + kNotInteger},
               0,
               0,
               0});
  // XCoord of node 3 written one column early, the rest in place: read from
  // its column, the field would be "20" instead of 220.
  std::vector<std::string> shifted = TopologyLines(FourNodes(), ThreeEdges());
  // Index 6 is node 3, after two count lines, a blank line, the header and two nodes. Erasing the
  // blank at index 18 moves 220 one place left; the blank put in at 21, right behind it, brings
  // the later fields back to their columns.
  shifted[6].erase(18, 1);
  shifted[6].insert(21, " ");
  v.push_back({"a field one column early",
               Joined(shifted),
               {"'220' does not begin at column 20 of field XCoord"},
               2,
               1,
               0});
  // A test runs with the point as separator unless it changes it, so 5,5 does not convert and the
  // reading ends after the first edge. CommaFilesLoadUnderACommaLocale reads the same lines with
  // the other separator.
  std::vector<EdgeRow> comma = ThreeEdges();
  comma[1].value = "5,5";
  v.push_back({"comma as decimal separator",
               Joined(TopologyLines(FourNodes(), comma)),
               {"'5,5'" + kNotFloat},
               4,
               1,
               1});
  // The first line of a number wins. The second Node 2, at (500, 500), is refused and the reading
  // goes on, so all three edges are still made.
  std::vector<NodeRow> repeated = FourNodes();
  repeated.push_back({2, 500, 500, 0, 2});
  v.push_back({"repeated node number",
               Joined(TopologyLines(repeated, ThreeEdges())),
               {"Node Already Existing\nPlease try another node number"},
               4,
               1,
               3});
  // 0 and 151 lie just outside the range of 1 to 150. Node -3 has type 1, so the unchanged gateway
  // count shows that a refused line is not counted either. The edge to 151 then fails for want of
  // its node.
  std::vector<NodeRow> outside = FourNodes();
  outside.push_back({0, 300, 300, 0, 1});
  outside.push_back({151, 300, 300, 0, 1});
  outside.push_back({-3, 300, 300, 1, 0});
  std::vector<EdgeRow> toOutside = ThreeEdges();
  toOutside.push_back({5, 151, 1, "1"});
  v.push_back({"node numbers out of range",
               Joined(TopologyLines(outside, toOutside)),
               {kRange, kRange, kRange,
                "Edge creation error\nNode-151 does not exist, so the edge 151-1 was not created"},
               4,
               1,
               3});
  // Type 7 and XCoord 2000000 are proper integers, so the conversion lets them through and the
  // reader's own checks must refuse them. Both lines are skipped and the rest is kept.
  std::vector<NodeRow> oddType = FourNodes();
  oddType.push_back({5, 300, 300, 7, 0});
  oddType.push_back({6, 2000000, 300, 0, 0});
  v.push_back({"node type and place outside the format",
               Joined(TopologyLines(oddType, ThreeEdges())),
               {"Node line skipped\nNode-5 has NodeType 7; a node line needs 0 (node) or 1 (GW)",
                "Node line skipped\nNode-6 lies at (2000000, 300), far outside the drawing area"},
               4,
               1,
               3});
  // The last line names 2-1 while 1-2 exists: an edge has no direction, so the swapped pair is a
  // repeat and the old value stays. The three refusals leave the three good edges.
  std::vector<EdgeRow> missing = ThreeEdges();
  missing.push_back({4, 1, 99, "1"});
  missing.push_back({5, 4, 4, "1"});
  missing.push_back({6, 2, 1, "2"});
  v.push_back({"edges to missing nodes, loops and repeats",
               Joined(TopologyLines(FourNodes(), missing)),
               {"Edge creation error\nNode-99 does not exist, so the edge 1-99 was not created",
                "Edge creation error\nThe edge 4-4 would join Node-4 to itself",
                "The edge is already existing\nPlease delete it first to change its edge value"},
               4,
               1,
               3});
  // 1e39 is a valid number but above the largest float, about 3.4e38. Stored, it would become
  // infinite; the two edges before it are kept.
  std::vector<EdgeRow> badValue = ThreeEdges();
  badValue[2].value = "1e39";
  v.push_back({"edge value beyond single precision",
               Joined(TopologyLines(FourNodes(), badValue)),
               {"'1e39' is not a valid EdgeValue"},
               4,
               1,
               2});
  // The first line of the file already fails to convert, so no node or edge is read, although the
  // lines below it are in order.
  std::vector<std::string> badCount = TopologyLines(FourNodes(), ThreeEdges());
  badCount[0] = "Active Node Number= four";
  v.push_back({"count that is not a number", Joined(badCount), {"'four'" + kNotInteger}, 0, 0, 0});

  // Limits of the tables.
  std::vector<EdgeRow> star;
  // Node 1 gets the edges to 2 up to 102, which are 101. The first 100 fill its neighbour list, so
  // the refused one is the last, 1-102.
  for (int k = 2; k <= 102; ++k) star.push_back({k - 1, 1, k, "1"});
  v.push_back({"101 neighbours",
               Joined(TopologyLines(GridNodes(102), star)),
               {"Edge creation error\nNode-1 already has 100 neighbours, so the edge 1-102 was "
                "not created"},
               102,
               0,
               100});
  // 31 gateways, one more than the network holds. Node 31 is refused, which leaves 39 of 40 nodes,
  // and the two chain edges that touch it fail with it: 60 - 2 = 58.
  std::vector<int> gws;
  for (int g = 1; g <= 31; ++g) gws.push_back(g);
  v.push_back({"31 gateways",
               Joined(TopologyLines(GridNodes(40, gws, 1), ChainEdges(40, 60))),
               {"GW limit reached\nNode-31 can not be added as a GW: the network already holds 30 "
                "GWs",
                "Edge creation error\nNode-31 does not exist, so the edge 30-31 was not created",
                "Edge creation error\nNode-31 does not exist, so the edge 31-32 was not created"},
               39,
               30,
               58});
  // This case and the one with 1000 edges fill a table to the last place without a message. Each
  // is followed by the same network with one entry more, so a limit that moves by one in either
  // direction fails a case.
  v.push_back({"150 nodes",
               Joined(TopologyLines(GridNodes(150, {1, 2}, 1), ChainEdges(150, 149))),
               {},
               150,
               2,
               149});
  v.push_back({"151 nodes", Joined(TopologyLines(GridNodes(151), {})), {kRange}, 150, 0, 0});
  v.push_back({"1000 edges",
               Joined(TopologyLines(GridNodes(150), ChainEdges(150, 1000))),
               {},
               150,
               0,
               1000});
  // The last edge finds the table full and is refused; the 1000 edges before it stay.
  v.push_back({"1001 edges",
               Joined(TopologyLines(GridNodes(150), ChainEdges(150, 1001))),
               {"Edge creation error\nThere is no room for another edge"},
               150,
               0,
               1000});
  return v;
}

TEST(BadInput, TopologyFilesLoadWhatTheyCanAndSayWhereTheyStop) {
  for (const FileCase& c : FileCases()) {
    SCOPED_TRACE(c.what);
    TestForm f;
    // Starting from a filled form shows that a load replaces the network: an empty file must end
    // with 0 nodes, not with those of SmallNetwork.
    SmallNetwork(*f);  // replaced by what the reader reads of the file
    f.folder.Write("net.txt", c.bytes);
    // The two steps are called directly and in this order, since the parser works on the lines in
    // the memo. The result of Invoke is ignored, because some files end in a conversion error and
    // others do not.
    f->Invoke([&] {
      f->MemoNodeText.Lines.LoadFromFile(f->PathOf("net.txt"));
      f->ParseTopologyText();
    });
    EXPECT_EQ(f.host.Messages, c.messages);
    EXPECT_EQ(f->NumOfActiveNodes, c.nodes);
    EXPECT_EQ(f->NumOfGWs, c.gateways);
    EXPECT_EQ(f->NumOfActiveEdges, c.edges);
    // Needed above all for files that stop halfway, where the lists, counters and neighbour tables
    // must agree on the part that was read.
    ExpectSound(*f);
    EXPECT_EQ(f.folder.Read("net.txt"), c.bytes);  // reading never writes
    // What was read saves and loads back as it is.
    const std::string loaded = Snapshot(*f);
    // The second half expects no messages, so those of the bad file must go first. What was kept
    // of it has to be a network that saves and opens without complaint.
    f.host.Messages.clear();
    f.host.DialogAnswers = {"back.txt", "back.txt"};
    ASSERT_TRUE(f->Invoke([&] { f->ButtonSaveFileClick(); }));
    ASSERT_TRUE(f->Invoke([&] { f->ButtonOpenFileClick(); }));
    EXPECT_TRUE(f.host.Messages.empty());
    EXPECT_EQ(Snapshot(*f), loaded);
  }
}

TEST(BadInput, LineEndsDoNotChangeTheNetwork) {
  std::string snapshots[3];
  const std::string clean = Joined(TopologyLines(FourNodes(), ThreeEdges()));
  const std::string ends[3] = {"\r\n", "\n", "\r"};
  for (int k = 0; k < 3; ++k) {
    TestForm f;
    // Here the file goes through the open dialog, while the cases above fill the memo and parse it
    // directly.
    f.folder.Write("net.txt", Joined(TopologyLines(FourNodes(), ThreeEdges()), ends[k]));
    f.host.DialogAnswers = {"net.txt"};
    ASSERT_TRUE(f->Invoke([&] { f->ButtonOpenFileClick(); }));
    snapshots[k] = Snapshot(*f);
  }
  // The CRLF network is the reference for the other two. Snapshots compare places, groups and edge
  // order, which the counts of the file cases do not.
  EXPECT_EQ(snapshots[1], snapshots[0]);
  EXPECT_EQ(snapshots[2], snapshots[0]);
}

TEST(BadInput, CommaFilesLoadUnderACommaLocale) {
  std::vector<EdgeRow> comma = ThreeEdges();
  comma[1].value = "5,5";
  const char saved = DecimalSeparator();
  // The separator is set for the whole process. It is put back right after the load and before the
  // first ASSERT, which would otherwise leave the test with the comma still in force for those
  // that follow.
  SetDecimalSeparator(',');
  TestForm f;
  f.folder.Write("net.txt", Joined(TopologyLines(FourNodes(), comma)));
  f.host.DialogAnswers = {"net.txt"};
  const bool ok = f->Invoke([&] { f->ButtonOpenFileClick(); });
  SetDecimalSeparator(saved);
  ASSERT_TRUE(ok);
  EXPECT_EQ(f->NumOfActiveEdges, 3);
  // The second edge in file order is the one with 5,5. The value 5.5 is exact in a float, so plain
  // equality works.
  EXPECT_EQ(f->EdgeInformation[f->ActiveEdgeList[1]].EdgeValue, 5.5f);
}

// ---- the source of the video -------------------------------------------------

TEST(BadInput, MissingSourceIsRefusedInEverySimulationWhichStillEnds) {
  // 77 is in range but missing, 0 and 151 lie just outside the range, and -1 is negative. All four
  // must end in the same refusal with their own number in it.
  for (const char* source : {"77", "0", "151", "-1"}) {
    SCOPED_TRACE(source);
    TestForm f;
    SmallNetwork(*f);
    f->Edit1.Text = source;
    const std::string before = Snapshot(*f);
    // Two simulations on one form show that the refusal repeats and leaves nothing behind. The
    // order is fixed: prepare, run, list the receivers, then compute the statistics, which use
    // what the run recorded.
    for (int s = 0; s < 2; ++s) {
      ASSERT_TRUE(f->Invoke([&] {
        f->PrepareSimulation();
        f->RunSimulation(0);
        f->BuildVideoReceiverList(0);
        f->ComputeSimulationStatistics(s);
      }));
      // No route, so no receiver is covered and nothing is received.
      EXPECT_EQ(f->CoverageOfSimulation[s], 0.0f);
      EXPECT_EQ(f->ThroughputOfSimulation[s], 0.0f);
      // IsCovered is indexed by node number - 1. The whole table is checked, not just the nodes in
      // use, so a mark left at an unused number is found too.
      for (int n = 1; n <= MAXNODENUM_CAP; ++n) EXPECT_FALSE(f->IsCovered[n - 1]);
    }
    const std::string refused = "ERROR!!!\nSource Node-" + std::string(source) + kNoSource;
    // One message per simulation, so two in all: a run reports the missing source once and not at
    // each rebuild of the routes.
    EXPECT_EQ(f.host.Messages, (std::vector<std::string>{refused, refused}));
    ExpectSound(*f);
    EXPECT_EQ(Snapshot(*f), before);
  }
}

TEST(BadInput, SourceThatIsNoNumberStopsTheRunAndTheNextRunIsWhole) {
  TestForm f;
  SmallNetwork(*f);
  f->ComboBoxFixRateSelection.SetItemIndex(3);  // the 11 Mbps links carry the stream
  f->Edit1.Text = "twelve";
  // The conversion error leaves RunSimulation in the middle, so its usual end is not reached. What
  // it leaves half done must not harm the next run.
  EXPECT_FALSE(f->Invoke([&] {
    f->PrepareSimulation();
    f->RunSimulation(0);
  }));
  EXPECT_EQ(f.host.Messages, std::vector<std::string>{"'twelve'" + kNotInteger});
  ExpectSound(*f);
  // A clean run afterwards is not disturbed by the one that stopped at 10 s.
  f->Edit1.Text = "12";
  // The same form is used again on purpose: PrepareSimulation has to clear what the broken run
  // left. Full coverage means that the receiver, member 13, was reached from source 12.
  ASSERT_TRUE(f->Invoke([&] {
    f->PrepareSimulation();
    f->RunSimulation(0);
    f->BuildVideoReceiverList(0);
    f->ComputeSimulationStatistics(0);
  }));
  EXPECT_EQ(f->CoverageOfSimulation[0], 100.0f);
  EXPECT_GT(f->ThroughputOfSimulation[0], 0.0f);
}

// ---- folders and files of an experiment ----------------------------------------------

ExperimentOptions Quick(int trials, int first, int last) {
  // One simulation per topology keeps these tests short. The algorithms run from first to last
  // with both ends included, so equal numbers select one.
  ExperimentOptions o;
  o.trials = trials;
  o.simulations = 1;
  o.firstAlgorithm = first;
  o.lastAlgorithm = last;
  return o;
}

// One set file a trial: 40 ordinary nodes, the largest count of set A.
void WriteSetFiles(TForm1& f, int trials) {
  // The files are made on a second form, so the network of f stays as it is; the maker only
  // borrows the folder of f. The 40 ordinary nodes are the 38 asked for plus the source and the
  // member.
  TestForm maker;
  BuildCore(*maker, 38);
  maker->WorkingFolder = f.WorkingFolder;
  for (int t = 1; t <= trials; ++t) SaveNetwork(*maker, SetFile(t, 1));
}

TEST(BadInput, FolderWithoutSetFilesStopsTheExperimentBeforeAnyResult) {
  TestForm f;
  SmallNetwork(*f);
  const std::string before = Snapshot(*f);
  EXPECT_FALSE(f->Invoke([&] { f->RunExperiment(Quick(1, 1, 1)); }));
  // The message names the first file the experiment needs, trial 1 and topology 1, and ends with
  // the system's own reason. The folder must still be empty afterwards, so no result file was
  // begun.
  EXPECT_EQ(f.host.Messages,
            std::vector<std::string>{"Cannot open file \"" +
                                     (f.folder.path() / "_TOPOLOGY_Tr1_Topo1.txt").string() +
                                     "\". No such file or directory"});
  EXPECT_TRUE(fs::is_empty(f.folder.path()));
  ExpectSound(*f);
  EXPECT_EQ(Snapshot(*f), before);
}

TEST(BadInput, FolderThatCannotBeWrittenIsReportedAndNothingIsLost) {
  // Tests may run as root, whom no permission stops: the folder lies under a
  // regular file, which no one can write into.
  TestForm f;
  SmallNetwork(*f);
  f.folder.Write("plain.txt", "keep me");
  // A path that runs through a regular file fails with Not a directory for any user, which is why
  // the expected texts can name the reason exactly.
  const fs::path blocked = f.folder.path() / "plain.txt" / "results";
  const std::string before = Snapshot(*f);
  const std::string cannot =
      "Cannot create file \"" + (blocked / "net.txt").string() + "\". Not a directory";

  // The dialog answer is a full path, so this save does not depend on the working folder, which is
  // changed only for the next two attempts.
  f.host.DialogAnswers = {(blocked / "net.txt").string()};
  EXPECT_FALSE(f->Invoke([&] { f->ButtonSaveFileClick(); }));
  EXPECT_EQ(f.host.Messages, std::vector<std::string>{cannot});
  EXPECT_EQ(Snapshot(*f), before);

  f.host.Messages.clear();
  f->WorkingFolder = blocked;
  // Making the sets builds other networks on the way. The user's own network must be back after
  // the failure, not the last one generated.
  EXPECT_FALSE(f->Invoke([&] { f->CreateTopologySets(1); }));
  EXPECT_EQ(f.host.Messages,
            std::vector<std::string>{"Cannot create file \"" +
                                     (blocked / "_TOPOLOGY_Tr1_Topo1.txt").string() +
                                     "\". Not a directory"});
  EXPECT_EQ(Snapshot(*f), before);

  f.host.Messages.clear();
  f->ComboBoxAlgorithmSet.SetItemIndex(1);
  // The growing experiment writes its first topology file before it has results, so that file is
  // the one named in the message.
  EXPECT_FALSE(f->Invoke([&] { f->RunGrowingTopologyExperiment(Quick(1, 1, 1)); }));
  EXPECT_EQ(f.host.Messages,
            std::vector<std::string>{"Cannot create file \"" +
                                     (blocked / "_Topology_1of1.txt").string() +
                                     "\". Not a directory"});
  ExpectSound(*f);
  EXPECT_EQ(Snapshot(*f), before);
  EXPECT_EQ(FolderBytes(f.folder.path()),
            (std::map<std::string, std::string>{{"plain.txt", "keep me"}}));

  // The command line says so and exits with an error.
  std::ostringstream out, err;
  // The string must live as long as argv, which holds the pointer from c_str. The 8 passed to Run
  // is the number of entries, program name included.
  const std::string dir = blocked.string();
  const char* argv[] = {"tessaran-cli",  "experiment", "--trials", "1",
                        "--simulations", "1",          "--dir",    dir.c_str()};
  EXPECT_NE(cli::Run(8, argv, out, err), 0);
  EXPECT_NE(err.str().find(dir), std::string::npos) << err.str();
  EXPECT_EQ(FolderBytes(f.folder.path()),
            (std::map<std::string, std::string>{{"plain.txt", "keep me"}}));
}

TEST(BadInput, ResultFileThatCannotBeWrittenMidExperimentLeavesEarlierFilesWhole) {
  const std::string first = "ResultingMatlabDataTrial1Alg2.txt";
  const std::string failing = "ResultingMatlabDataTrial2Alg2.txt";
  // An undisturbed run of the same experiment supplies the expected bytes. This works because
  // equal set files and options give equal results.
  TestForm clean;
  WriteSetFiles(*clean, 2);
  ASSERT_TRUE(clean->Invoke([&] { clean->RunExperiment(Quick(2, 1, 1)); }));
  const auto cleanFiles = FolderBytes(clean.folder.path());
  // Makes sure the blocked name is one that the experiment really writes; otherwise the folder
  // made below would be in nobody's way. Algorithm 1 has Alg2 in its file name.
  ASSERT_EQ(cleanFiles.count(failing), 1u);

  TestForm f;
  WriteSetFiles(*f, 2);
  // A folder under the result's name lets the rest of the working folder stay writable, so this
  // one file fails while the earlier ones succeed.
  fs::create_directory(f.folder.path() / failing);  // no room for that file
  EXPECT_FALSE(f->Invoke([&] { f->RunExperiment(Quick(2, 1, 1)); }));
  ASSERT_EQ(f.host.Messages.size(), 1u);
  // rfind with position 0 tests for a beginning: the result is 0 only if the message starts with
  // this text. The reason the system gives after it is left open.
  EXPECT_EQ(f.host.Messages[0].rfind(
                "Cannot create file \"" + (f.folder.path() / failing).string() + "\"", 0),
            0u)
      << f.host.Messages[0];
  auto files = FolderBytes(f.folder.path());
  EXPECT_EQ(files[failing], "<dir>");
  // Every other file is byte for byte the clean run's; no temporary is left.
  files.erase(failing);
  // The blocked name is taken out of both maps and the rest must be equal. That holds because the
  // file is the last one of the run; a file written after it would be missing here.
  auto expected = cleanFiles;
  expected.erase(failing);
  EXPECT_EQ(files, expected);
  ExpectSound(*f);
}

// The command line's report files take their names only when whole: a name
// that cannot be taken (a folder there) fails without a temporary left beside
// the results, and the pictures drawn under a temporary name end under their
// own.
TEST(BadInput, ReportFilesAreWholeOrAbsent) {
  TempFolder dir;
  cli::ResultRow row;
  row.variant = 2;
  row.trial = 1;
  row.topology = 1;
  row.nodesText = "6";
  row.throughputText = row.delayText = row.jitterText = row.coverageText = "1";
  row.nodes = 6;
  row.throughput = row.delay = row.jitter = row.coverage = 1;
  auto temporaries = [&] {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir.path()))
      n += e.path().filename().string().find(".tmp~") != std::string::npos;
    return n;
  };
  fs::create_directory(dir.path() / "results.csv");
  std::ostringstream out, err;
  EXPECT_THROW(cli::WriteReport(dir.path(), {row}, out, err), EFileError);
  EXPECT_EQ(temporaries(), 0);
  fs::remove(dir.path() / "results.csv");
  const bool pictures = cli::WriteReport(dir.path(), {row}, out, err).Whole();
  EXPECT_EQ(temporaries(), 0);
  for (const char* name : {"results.csv", "throughput.dat", "coverage.gp"})
    EXPECT_TRUE(fs::is_regular_file(dir.path() / name)) << name;
  // Where gnuplot is installed, every picture is there under its own name.
  if (pictures) {
    for (const char* name : {"throughput.png", "delay.pdf", "jitter.svg", "coverage.png"})
      EXPECT_GT(fs::file_size(dir.path() / name), 0u) << name;
  }
}

// Plots drawn side by side end as one after the other would: the pictures
// before the first one that fails, the messages in the order of the plots,
// nothing drawn after it (and no temporary left), whatever the number drawn
// at once. The same when their gnuplot processes were started before the
// scripts were written: those never told to go on draw nothing.
TEST(BadInput, PlotsDrawnAtOnceEndAsOneAfterTheOther) {
  const std::vector<std::string> stems{"first", "broken", "third", "fourth"};
  std::vector<std::string> outs, errs;
  for (const bool startedAhead : {false, true}) {
    for (const int atOnce : {1, 2, 4}) {
      SCOPED_TRACE(std::to_string(atOnce) + " at once" + (startedAhead ? ", started ahead" : ""));
      TempFolder dir;
      std::optional<cli::PlotsAhead> ahead;
      if (startedAhead) ahead.emplace(dir.path(), stems);
      for (const std::string& stem : stems) {
        std::ofstream gp(dir.path() / (stem + ".gp"));
        // The program reads the pictures from descriptors 3, 4 and 5.
        gp << "set terminal pngcairo size 200,150\nset output '/dev/fd/3'\n"
           << (stem == "broken" ? "plot (\n" : "plot x\n")
           << "set terminal pdfcairo\nset output '/dev/fd/4'\nplot x\n"
           << "set terminal svg\nset output '/dev/fd/5'\nplot x\n";
      }
      std::ostringstream out, err;
      EXPECT_FALSE(
          cli::DrawPlots(dir.path(), stems, atOnce, out, err, ahead ? &*ahead : nullptr));
      ahead.reset();
      if (err.str().find("not installed") != std::string::npos)
        GTEST_SKIP() << "gnuplot is not installed here";
      std::string o = out.str(), e = err.str();
      const std::string folder = dir.path().string();
      for (std::string* text : {&o, &e})
        for (size_t at; (at = text->find(folder)) != std::string::npos;)
          text->replace(at, folder.size(), "D");
      outs.push_back(o);
      errs.push_back(e);
      EXPECT_TRUE(fs::is_regular_file(dir.path() / "first.png")) << atOnce;
      for (const char* absent : {"broken.png", "third.png", "fourth.png"})
        EXPECT_FALSE(fs::exists(dir.path() / absent)) << absent << ", " << atOnce << " at once";
      for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp~"), std::string::npos)
            << entry.path().filename() << ", " << atOnce << " at once";
    }
  }
  EXPECT_EQ(outs[0], "wrote D/first.png\nwrote D/first.pdf\nwrote D/first.svg\n");
  EXPECT_EQ(errs[0],
            "gnuplot failed on broken.gp (exit status 1)\nnot drawn after that: third.png, "
            "third.pdf, third.svg, fourth.png, fourth.pdf, fourth.svg\n");
  for (size_t i = 1; i < outs.size(); ++i) {
    EXPECT_EQ(outs[i], outs[0]);
    EXPECT_EQ(errs[i], errs[0]);
  }
}

// A gnuplot that cannot be run, or a results folder it cannot enter, ends
// the plots with the message of the first plot, whether its process was
// started ahead of the scripts or when they were drawn.
TEST(BadInput, PlotsThatCannotStartSayWhy) {
  const std::vector<std::string> stems{"first", "second"};
  const char* path = std::getenv("PATH");
  const std::string searched = path ? path : "";
  TempFolder noGnuplot;  // a search path without gnuplot on it
  for (const bool startedAhead : {false, true}) {
    SCOPED_TRACE(startedAhead ? "started ahead" : "started when drawn");
    auto draw = [&](const fs::path& dir, std::string& err) {
      std::optional<cli::PlotsAhead> ahead;
      if (startedAhead) ahead.emplace(dir, stems);
      std::ostringstream out, errors;
      const bool drawn = cli::DrawPlots(dir, stems, 2, out, errors, ahead ? &*ahead : nullptr);
      ahead.reset();
      EXPECT_EQ(out.str(), "");
      err = errors.str();
      return drawn;
    };
    TempFolder dir;
    for (const std::string& stem : stems) {
      std::ofstream gp(dir.path() / (stem + ".gp"));
      gp << "set terminal pngcairo size 200,150\nset output '/dev/fd/3'\nplot x\n";
    }
    std::string err;
    setenv("PATH", noGnuplot.path().c_str(), 1);
    const bool drawn = draw(dir.path(), err);
    setenv("PATH", searched.c_str(), 1);
    EXPECT_FALSE(drawn);
    EXPECT_EQ(err,
              "gnuplot is not installed (Debian package gnuplot-nox): the plot data (*.dat) and "
              "scripts (*.gp) are in " +
                  dir.path().string() + "; run gnuplot on each script there to draw them\n");

    EXPECT_FALSE(draw(dir.path() / "gone", err));
    EXPECT_EQ(err, "gnuplot cannot run in " + (dir.path() / "gone").string() +
                       ": the folder cannot be entered\nnot drawn after that: second.png, "
                       "second.pdf, second.svg\n");
  }
}

}  // namespace
}  // namespace tess::test
