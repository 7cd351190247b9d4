// The topology text file: writer, reader and the Save / Open buttons.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/Invariants.h"
#include "support/TestForm.h"
#include "topology/TopologyText.h"

namespace tess::test {
namespace {

// The text form of a network is followed from the form to the memo, to a file and back.
// BuildTopologyText writes the network into MemoNodeText in fixed columns, and ParseTopologyText
// reads whatever lines the memo holds, so a test must fill the memo before it parses. The open
// button goes further than the bare reader: a file that stops the reader leaves the old network in
// place, while ParseTopologyText alone keeps what it read up to that line. Snapshots compare whole
// networks before and after, and ExpectConsistent checks the form's internal lists after loads and
// edits.
void Load(TForm1& f, const std::string& path) {
  f.MemoNodeText.Lines.LoadFromFile(path);
  f.ParseTopologyText();
}

// The text after << is evaluated only when the check fails, and then the list has a first element,
// so front() is not called on an empty list.
void ExpectConsistent(TForm1& f) {
  const auto v = TopologyInvariantViolations(f);
  EXPECT_TRUE(v.empty()) << v.front();
}

TEST(TopologyText, NodeAndEdgeLinesAreFixedColumns) {
  TestForm f;
  f->AddNode(7, 300, 200, 0);
  f->AddNode(12, 345, 210, 0);
  // NodeInformation is indexed by node number less one and the groups from 0, so this puts node 12
  // into group 1.
  f->NodeInformation[11].IsMemberOfMulticastGroup[0] = true;
  // Slot 1000 joins 12 and 7: take slot 1 with another edge first.
  f->AddNode(1, 100, 100, 1);
  f->CreateEdge(1, 7, 1.0f, 1);
  f->CreateEdge(12, 7, 5.5f, 2);
  f->BuildTopologyText();
  const TStrings& l = f->MemoNodeText.Lines;
  // Two counts, a blank line and the node header make 4; then 3 nodes, a blank line with the edge
  // header, and 2 edges.
  ASSERT_EQ(l.Count(), 4 + 3 + 2 + 2);
  EXPECT_EQ(l[0], "Active Node Number= 3");
  EXPECT_EQ(l[1], "Active Edge Number= 2");
  EXPECT_EQ(l[2], "");
  EXPECT_EQ(l[3],
            "NodeNum           XCoord       YCoord     NodeType   VMcastID-1   VMcastID-2   "
            "VMcastID-3   VMcastID-4   VMcastID-5   VMcastID-6   VMcastID-7   VMcastID-8   "
            "VMcastID-9   VMcastID-10   ");
  // Nodes are written in the order they were added, 7, 12, 1, so node 12 is at l[5]. The line is
  // built from blanks with each value at its zero-based offset: 0, 19, 32, 45, then the flags from
  // 57 on.
  std::string node(181, ' ');
  node.replace(0, 2, "12");
  node.replace(19, 3, "345");
  node.replace(32, 3, "210");
  node.replace(45, 1, "0");
  node.replace(57, 1, "1");
  // These are 1-based columns, hence c - 1. The flags stand 13 apart: 57 for group 1, then 70, 83
  // and so on up to 174.
  for (int c : {71, 84, 97, 110, 123, 136, 149, 162, 175}) node.replace(c - 1, 1, "0");
  EXPECT_EQ(l[5], node);
  EXPECT_EQ(l[7], "");
  EXPECT_EQ(l[8], "EdgeNum   FirstNodeNum   SecondNodeNum   EdgeValue   EdgeIsland   ");
  // The offsets are 0 for the slot number, 19 and 44 for the two ends in the order given to
  // CreateEdge, 74 for the value and 94 for the island.
  std::string edge(121, ' ');
  edge.replace(0, 4, "1000");
  edge.replace(19, 2, "12");
  edge.replace(44, 1, "7");
  edge.replace(74, 3, "5.5");
  edge.replace(94, 1, "2");
  EXPECT_EQ(l[10], edge);
}

TEST(TopologyText, EmptyNetworkIsSixLines) {
  TestForm f;
  f->BuildTopologyText();
  const TStrings& l = f->MemoNodeText.Lines;
  // The two counts, a blank line, the node header, a blank line and the edge header; both headers
  // are written even when nothing follows them.
  ASSERT_EQ(l.Count(), 6);
  EXPECT_EQ(l[0], "Active Node Number= 0");
  EXPECT_EQ(l[1], "Active Edge Number= 0");
  EXPECT_EQ(l[4], "");
  EXPECT_EQ(l[5], "EdgeNum   FirstNodeNum   SecondNodeNum   EdgeValue   EdgeIsland   ");
}

TEST(TopologyText, WideValuesWrittenOrRefused) {
  TestForm f;
  f->AddNode(1, 100, 100, 0);
  f->AddNode(2, 150, 100, 0);
  f->CreateEdge(1, 2, 0.1f, 1);
  f->BuildTopologyText();
  // The float nearest to 0.1, printed with 15 significant digits, takes 17 characters; the 18th
  // compared here is the blank behind it.
  EXPECT_EQ(f->MemoNodeText.Lines[8].substr(74, 18), "0.100000001490116 ");
  // A value whose text needs 20 characters does not fit: nothing is replaced.
  f->EdgeInformation[1].EdgeValue = -1.17549435e-38f;
  // Invoke gives false when the action fails and passes the reason to the host as a message.
  EXPECT_FALSE(f->Invoke([&] { f->BuildTopologyText(); }));
  ASSERT_EQ(f.host.Messages.size(), 1u);
  EXPECT_EQ(f.host.Messages[0],
            "The topology text can not be written\nThe EdgeValue of edge 1 "
            "(\"-1.17549435082229E-38\") does not fit in its 19 characters");
  // The memo still holds the earlier text, so a failed build does not leave a half-written one
  // behind.
  EXPECT_EQ(f->MemoNodeText.Lines[8].substr(74, 18), "0.100000001490116 ");
}

TEST(TopologyText, SaveAndOpenRoundTrip) {
  TestForm f;
  f->AddNode(5, 100, 120, 1);
  f->AddNode(9, 180, 130, 0);
  f->AddNode(2, 240, 200, 0);
  f->NodeInformation[8].IsMemberOfMulticastGroup[0] = true;
  f->NodeInformation[8].IsMemberOfMulticastGroup[9] = true;
  // Given -1, this link is rated by its length, about 80.6, when it is made.
  f->CreateEdge(5, 9, -1.0f, 1);
  f->CreateEdge(2, 9, 0.1f, 3);
  f->CreateEdge(5, 2, 54.0f, 2);
  f->DeleteEdge(0);  // the slots are no longer 1, 1000, 999
  f->CreateEdge(9, 5, 2.0f, 2);
  // A bare name is taken from the form's working folder, which is why the file turns up in
  // f.folder.
  f.host.DialogAnswers = {"net.txt"};
  f->ButtonSaveFileClick();
  const std::string saved = f.folder.Read("net.txt");
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(saved.substr(saved.size() - 2), "\r\n");

  TestForm g;
  // The full path is needed because g has a temporary folder of its own.
  g.host.DialogAnswers = {(f.folder.path() / "net.txt").string()};
  g->ButtonOpenFileClick();
  EXPECT_EQ(g->WorkingFolder, f.folder.path());  // the chosen file's folder
  EXPECT_TRUE(g.host.Messages.empty());
  ASSERT_EQ(g->NumOfActiveNodes, 3);
  EXPECT_EQ(g->NumOfGWs, 1);
  // NodeLocations is indexed by the node number itself, unlike NodeInformation, where node 9 is
  // entry 8.
  EXPECT_EQ(g->NodeLocations[2].YCoord, 200);
  EXPECT_TRUE(g->NodeInformation[8].IsMemberOfMulticastGroup[9]);
  EXPECT_FALSE(g->NodeInformation[8].IsMemberOfMulticastGroup[1]);
  EXPECT_EQ(g->NodeShapes[9]->Brush.Style, TBrushStyle::bsDiagCross);
  EXPECT_EQ(g->NodeShapes[2]->Brush.Style, TBrushStyle::bsSolid);
  ASSERT_EQ(g->NumOfActiveEdges, 3);
  // New edges take slot 1 first and then count down from 1000.
  EXPECT_EQ(std::vector<int>(g->ActiveEdgeList.data(), g->ActiveEdgeList + 3),
            (std::vector<int>{1, 1000, 999}));  // new slots in file order
  // The edges are matched by their place in the list, since the slot numbers of f and g differ.
  // The exact comparison of 0.1f holds because 15 digits are more than a float needs to come back
  // unchanged.
  for (int i = 0; i < 3; ++i) {
    const TEdgeInformation& a = f->EdgeInformation[f->ActiveEdgeList[i]];
    const TEdgeInformation& b = g->EdgeInformation[g->ActiveEdgeList[i]];
    EXPECT_EQ(std::make_tuple(a.FirstNodeNum, a.SecondNodeNum, a.EdgeValue, a.EdgeIsland),
              std::make_tuple(b.FirstNodeNum, b.SecondNodeNum, b.EdgeValue, b.EdgeIsland));
  }
  // Written again, the text differs only in the slot numbers.
  g->BuildTopologyText();
  f->BuildTopologyText();
  for (int i = 0; i < 9; ++i) EXPECT_EQ(g->MemoNodeText.Lines[i], f->MemoNodeText.Lines[i]);

  // Cancelled dialogs do nothing.
  g->ButtonOpenFileClick();
  // The one scripted answer was used by the first open, so the host cancels this dialog and the
  // one before it.
  g->ButtonSaveFileClick();
  EXPECT_EQ(g->NumOfActiveNodes, 3);
}

TEST(TopologyText, ReaderRulesOnHandWrittenLines) {
  TestForm f;
  f->AddNode(40, 100, 100, 0);  // replaced by the file
  f->MemoNodeText.Lines.Items = {
      "free text before the counts",
      "Active Node Number= 99",
      "NodeNum           XCoord       YCoord     NodeType",
  };
  // Flags "01" and "2" at the columns of groups 1 and 2.
  std::string line(162, ' ');
  // Inserting from left to right puts each value at its final offset, because a later insert only
  // pushes the blanks behind it. Done in another order, the earlier fields would move.
  line.insert(0, "3");
  line.insert(19, "200");
  line.insert(32, "210");
  line.insert(45, "0");
  const char* flags[10] = {"01", "2", "0", "0", "0", "0", "0", "0", "0", "1"};
  // "01" counts as membership and "2" does not, so a flag is read as a number that has to be 1.
  for (int g = 0; g < 10; ++g) line.insert(57 + 13 * g, flags[g]);
  f->MemoNodeText.Lines.Add(line);
  f->MemoNodeText.Lines.Add("");
  f->MemoNodeText.Lines.Add("EdgeNum   FirstNodeNum   SecondNodeNum   EdgeValue");  // last line
  f->ParseTopologyText();
  EXPECT_TRUE(f.host.Messages.empty());
  // The count of 99 in the header does not bind the reader; the node lines decide.
  EXPECT_EQ(f->NumOfActiveNodes, 1);
  // Reading replaces the old network instead of adding to it.
  EXPECT_FALSE(f->IsActiveNode(40));
  EXPECT_TRUE(f->NodeInformation[2].IsMemberOfMulticastGroup[0]);
  EXPECT_FALSE(f->NodeInformation[2].IsMemberOfMulticastGroup[1]);
  EXPECT_TRUE(f->NodeInformation[2].IsMemberOfMulticastGroup[9]);
  EXPECT_EQ(f->NumOfActiveEdges, 0);
}

TEST(TopologyText, LfOnlyFileLoads) {
  TestForm f;
  Load(*f, FixturePath("lf-only.txt"));
  EXPECT_TRUE(f.host.Messages.empty());
  EXPECT_EQ(f->NumOfActiveNodes, 3);
  EXPECT_EQ(f->NumOfActiveEdges, 2);
  // Slot 1000 holds the second edge of the file.
  EXPECT_FLOAT_EQ(f->EdgeInformation[1000].EdgeValue, 5.5f);
  EXPECT_TRUE(f->NodeInformation[1].IsMemberOfMulticastGroup[0]);
}

// Files whose reading stops with the conversion error: what was read stays.
TEST(TopologyText, ConversionErrorStopsAtTheLine) {
  struct Case {
    const char* file;
    int line;   // 1-based line that stopped the reader
    int nodes;  // nodes read before it
    int edges;
  };
  const Case cases[] = {
      {"truncated-line.txt", 6, 1, 0},  // the last flag of node 2 has no blank after it
      {"hand-aligned.txt", 7, 2, 0},    // XCoord of node 3 one column late
      {"comma-decimal.txt", 11, 3, 1},  // "5,5" under the point separator
  };
  for (const Case& c : cases) {
    TestForm f;
    f->MemoNodeText.Lines.LoadFromFile(FixturePath(c.file));
    bool threw = false;
    // Called without Invoke, so that the exception reaches the test and is not turned into a
    // message.
    try {
      f->ParseTopologyText();
    } catch (const EConvertError&) {
      threw = true;
    }
    EXPECT_TRUE(threw) << c.file;
    // LastParsedLine still names the line that failed after the exception has left the reader.
    EXPECT_EQ(f->LastParsedLine, c.line) << c.file;
    EXPECT_EQ(f->NumOfActiveNodes, c.nodes) << c.file;
    EXPECT_EQ(f->NumOfActiveEdges, c.edges) << c.file;
    // Stopping halfway must not leave the lists and counts of the form at odds with each other.
    ExpectConsistent(*f);
  }
}

TEST(TopologyText, CommaFileLoadsUnderCommaSeparator) {
  TestForm f;
  SetDecimalSeparator(',');
  f->MemoNodeText.Lines.LoadFromFile(FixturePath("comma-decimal.txt"));
  EXPECT_NO_THROW(f->ParseTopologyText());
  // The separator is set by a free function and not on the form, so it would stay changed for
  // later tests. It goes back before the checks, and EXPECT_NO_THROW catches an exception, so this
  // line is reached either way.
  SetDecimalSeparator('.');
  EXPECT_EQ(f->NumOfActiveEdges, 3);
  EXPECT_FLOAT_EQ(f->EdgeInformation[1000].EdgeValue, 5.5f);
}

TEST(TopologyText, RepeatedNodeKeepsTheFirstAndTakesTheFlags) {
  TestForm f;
  Load(*f, FixturePath("repeated-node.txt"));
  EXPECT_EQ(f.host.Messages, std::vector<std::string>{"Node Already Existing\nPlease try another node number"});
  EXPECT_EQ(f->NumOfActiveNodes, 3);
  // Type and place come from the first line for node 3, while the checks below show the flags and
  // the brush following the repeated one.
  EXPECT_EQ(f->NodeInformation[2].NodeType, 0);
  EXPECT_EQ(f->NodeLocations[3].XCoord, 180);
  EXPECT_TRUE(f->NodeInformation[2].IsMemberOfMulticastGroup[2]);
  EXPECT_EQ(f->NodeShapes[3]->Brush.Style, TBrushStyle::bsDiagCross);
  EXPECT_EQ(f->NumOfActiveEdges, 1);
  ExpectConsistent(*f);
}

TEST(TopologyText, OutOfRangeNodesAndTypesAreSkipped) {
  TestForm f;
  Load(*f, FixturePath("out-of-range-node.txt"));
  // Comparing the whole list fixes the order of the messages as well and shows that nothing else
  // was reported.
  EXPECT_EQ(f.host.Messages,
            (std::vector<std::string>{
                "Inappropriate input\nplease choose the number between 1 and 150",
                "Inappropriate input\nplease choose the number between 1 and 150",
                "Node line skipped\nNode-4 has NodeType 2; a node line needs 0 (node) or 1 (GW)",
                "Edge creation error\nNode-151 does not exist, so the edge 1-151 was not created"}));
  EXPECT_EQ(f->NumOfActiveNodes, 2);
  EXPECT_FALSE(f->IsActiveNode(4));
  // A skipped node line does not leave its flags behind either, in contrast to a repeated node,
  // whose flags are taken.
  EXPECT_FALSE(f->NodeInformation[3].IsMemberOfMulticastGroup[0]);
  EXPECT_EQ(f->NumOfActiveEdges, 1);
  ExpectConsistent(*f);
}

TEST(TopologyText, EdgesToMissingNodesAreSkipped) {
  TestForm f;
  Load(*f, FixturePath("edge-missing-node.txt"));
  EXPECT_EQ(f.host.Messages,
            (std::vector<std::string>{
                "Edge creation error\nNode-9 does not exist, so the edge 1-9 was not created",
                "Edge creation error\nNode-0 does not exist, so the edge 0-2 was not created",
                "Edge creation error\nThe edge 3-3 would join Node-3 to itself"}));
  // Refused edges use up no slot: the two that were created sit in 1 and 1000.
  ASSERT_EQ(f->NumOfActiveEdges, 2);
  EXPECT_FLOAT_EQ(f->EdgeInformation[1].EdgeValue, 11.0f);  // -1 in the file: 80 px
  EXPECT_EQ(f->EdgeInformation[1000].EdgeIsland, 7);
  f->RefreshEdges();
  EXPECT_EQ(f->Canvas.Lines[1].Color, clBlack);
  ExpectConsistent(*f);
}

TEST(TopologyText, ExampleNetworkReadsCleanly) {
  TestForm f;
  Load(*f, ExamplePath("small-a.txt"));
  EXPECT_TRUE(f.host.Messages.empty());
  EXPECT_EQ(f->NumOfActiveNodes, 14);
  EXPECT_EQ(f->NumOfGWs, 4);
  EXPECT_TRUE(f->IsActiveNode(12));
  // Each flag is a bool and adds 0 or 1, so the sum is the number of members of group 1.
  int members = 0;
  for (int i = 0; i < f->NumOfActiveNodes; ++i)
    members += f->NodeInformation[f->ActiveNodeList[i] - 1].IsMemberOfMulticastGroup[0];
  EXPECT_EQ(members, 4);
  // Every edge is within the 1 Mbps range, and each gateway is at most three
  // hops from node 12.
  int hops[151];
  // -1 marks a node not reached yet. With 151 entries the node numbers 1 to 150 can be used
  // directly as indexes.
  std::fill(std::begin(hops), std::end(hops), -1);
  hops[12] = 0;
  std::vector<int> queue{12};
  // A breadth-first walk from node 12: nodes are taken in the order they were found, so the first
  // hop count a node gets is its smallest. The loop uses an index because push_back can move the
  // queue's storage and would break iterators.
  for (size_t q = 0; q < queue.size(); ++q) {
    const TNodeInformation& rec = f->NodeInformation[queue[q] - 1];
    for (int k = 0; k < rec.NumOfNeighbors; ++k)
      if (hops[rec.NeighborList[k]] < 0) {
        hops[rec.NeighborList[k]] = hops[queue[q]] + 1;
        queue.push_back(rec.NeighborList[k]);
      }
  }
  // All 14 nodes were reached, so the network is in one piece.
  EXPECT_EQ(queue.size(), 14u);
  for (int k = 0; k < f->NumOfGWs; ++k) EXPECT_LE(hops[f->GWList[k]], 3);
  for (int i = 0; i < f->NumOfActiveEdges; ++i)
    EXPECT_GT(f->EdgeInformation[f->ActiveEdgeList[i]].EdgeValue, 0.0f);
  // Written back, the file is byte for byte the same.
  f->BuildTopologyText();
  // A byte-for-byte match also needs the slot numbers to come out the same, which works because
  // the reader hands them out in file order.
  f->MemoNodeText.Lines.SaveToFile(f.folder.path() / "again.txt");
  std::ifstream in(ExamplePath("small-a.txt"), std::ios::binary);
  std::stringstream original;
  original << in.rdbuf();
  EXPECT_EQ(f.folder.Read("again.txt"), original.str());
}

// ---- "Open File": the whole file or nothing -----------------------------------

// A network of three nodes and two edges whose slots are no longer in their
// first order, with a member and a gateway added after a deletion.
void EditedNetwork(TForm1& f) {
  // Node 4 is added first so that it stands at place 0 of the active list, the place passed to
  // DeleteNode further down.
  f.AddNode(4, 300, 300, 1);
  f.AddNode(2, 100, 100, 1);
  f.AddNode(5, 160, 100, 0);
  f.AddNode(7, 220, 140, 0);
  f.NodeInformation[6].IsMemberOfMulticastGroup[0] = true;
  // The membership flag is written straight into the record, so the brush that goes with it is set
  // by hand.
  f.NodeShapes[7]->Brush.Style = TBrushStyle::bsDiagCross;
  f.CreateEdge(2, 5, 11.0f, 1);
  f.CreateEdge(5, 7, -1.0f, 2);
  f.CreateEdge(7, 4, 2.0f, 1);
  f.DeleteEdge(0);
  f.DeleteNode(4, 0);
  f.AddNode(9, 400, 200, 1);
  f.CreateEdge(9, 7, 1.0f, 3);
  // Draws the edges, which gives the tests a canvas to compare with after a refused file.
  f.RefreshEdges();
}

TEST(TopologyOpen, AFileThatStopsTheReaderLeavesTheNetworkAsItWas) {
  struct Case {
    const char* file;
    int line;
  };
  for (const Case& c : {Case{"truncated-line.txt", 6}, Case{"hand-aligned.txt", 7},
                        Case{"comma-decimal.txt", 11}}) {
    SCOPED_TRACE(c.file);
    TestForm f;
    EditedNetwork(*f);
    // A marker text: if the refused file had reached the memo, this line would be gone.
    f->MemoNodeText.Lines.Items = {"kept"};
    const TopologySnapshot before = TakeTopologySnapshot(*f);
    // An unchanged number of canvas lines shows that the edges were not drawn again.
    const auto lines = f->Canvas.Lines.size();
    f.host.DialogAnswers = {FixturePath(c.file)};
    EXPECT_FALSE(f->Invoke([&] { f->ButtonOpenFileClick(); }));
    ASSERT_EQ(f.host.Messages.size(), 1u);
    const std::string& m = f.host.Messages[0];
    // The message has to begin with the path as it was chosen and the 1-based line where reading
    // stopped.
    EXPECT_EQ(m.rfind("\"" + FixturePath(c.file) + "\" was not opened: reading stopped at line " +
                          std::to_string(c.line) + "\n",
                      0),
              0u)
        << m;
    EXPECT_NE(m.find("\nThe network was left as it was"), std::string::npos) << m;
    EXPECT_EQ(TakeTopologySnapshot(*f), before);
    EXPECT_EQ(f->MemoNodeText.Lines.Items, std::vector<std::string>{"kept"});
    EXPECT_EQ(f->Canvas.Lines.size(), lines);
    ExpectConsistent(*f);
  }
}

TEST(TopologyOpen, AFileWithoutHeaderLinesIsRefusedByName) {
  const std::vector<std::pair<const char*, std::string>> files = {
      {"plain.txt", "Shopping list\r\nmilk\r\n"},
      {"bytes.bin", std::string("\x7f" "ELF\x02\x01\x01\0\0\xff\r\n", 12)},
      {"empty.txt", ""},
      {"counts-only.txt", "Active Node Number= 3\r\nActive Edge Number= 0\r\n"},
  };
  // The last file has both count lines but neither column header and is refused too, so the counts
  // alone do not make a topology file.
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    TestForm f;
    EditedNetwork(*f);
    const TopologySnapshot before = TakeTopologySnapshot(*f);
    f.folder.Write(name, bytes);
    f.host.DialogAnswers = {name};
    EXPECT_FALSE(f->Invoke([&] { f->ButtonOpenFileClick(); }));
    ASSERT_EQ(f.host.Messages.size(), 1u);
    EXPECT_EQ(f.host.Messages[0].rfind("\"" + std::string(name) + "\" is not a topology file\n", 0), 0u)
        << f.host.Messages[0];
    EXPECT_EQ(TakeTopologySnapshot(*f), before);
  }
  TestForm f;
  EditedNetwork(*f);
  const TopologySnapshot before = TakeTopologySnapshot(*f);
  // A folder gets its own message instead of being read as an empty or foreign file.
  std::filesystem::create_directory(f.folder.path() / "sets");
  f.host.DialogAnswers = {"sets"};
  EXPECT_FALSE(f->Invoke([&] { f->ButtonOpenFileClick(); }));
  ASSERT_EQ(f.host.Messages.size(), 1u);
  EXPECT_EQ(f.host.Messages[0].rfind("\"sets\" is a folder, not a topology file\n", 0), 0u);
  EXPECT_EQ(TakeTopologySnapshot(*f), before);
}

TEST(TopologyOpen, AByteOrderMarkIsSkipped) {
  TestForm plain, marked;
  std::ifstream in(ExamplePath("small-a.txt"), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // The same bytes with the three-byte UTF-8 mark in front, so a difference between the two forms
  // can come only from the mark.
  marked.folder.Write("bom.txt", "\xEF\xBB\xBF" + text.str());
  plain.host.DialogAnswers = {ExamplePath("small-a.txt")};
  marked.host.DialogAnswers = {"bom.txt"};
  ASSERT_TRUE(plain->Invoke([&] { plain->ButtonOpenFileClick(); }));
  ASSERT_TRUE(marked->Invoke([&] { marked->ButtonOpenFileClick(); }));
  EXPECT_TRUE(marked.host.Messages.empty()) << marked.host.Messages[0];
  EXPECT_EQ(marked->NumOfActiveNodes, 14);
  EXPECT_EQ(TakeTopologySnapshot(*marked), TakeTopologySnapshot(*plain));
  // If the mark were kept, it would stand in front of this text and the header line would not
  // compare equal.
  EXPECT_EQ(marked->MemoNodeText.Lines[0], "Active Node Number= 14");
}

TEST(TopologyOpen, ReaderMessagesOfAWholeFileStillCome) {
  TestForm f;
  f.host.DialogAnswers = {FixturePath("repeated-node.txt")};
  ASSERT_TRUE(f->Invoke([&] { f->ButtonOpenFileClick(); }));
  // A repeated node is reported but does not stop the reader, so the file is opened and Invoke
  // gives true; only a file that cannot be read to its end is dropped.
  EXPECT_EQ(f.host.Messages,
            std::vector<std::string>{"Node Already Existing\nPlease try another node number"});
  EXPECT_EQ(f->NumOfActiveNodes, 3);
}

TEST(TopologyText, LineSubjectsFollowTheReadersSections) {
  TStrings lines;
  lines.LoadFromFile(FixturePath("repeated-node.txt"));
  const std::pair<int, const char*> cases[] = {
      {1, ""}, {3, ""}, {4, ""}, {5, "node 1"}, {8, "node 3"}, {9, ""}, {10, ""}, {11, "edge 2-3"},
      {12, ""}, {0, ""}, {99, ""}};
  // Lines count from 1. Headers, blank lines and numbers outside the text, such as 0 and 99, give
  // an empty subject instead of an error.
  for (const auto& [line, subject] : cases) EXPECT_EQ(TopologyLineSubject(lines, line), subject) << line;
}

// ---- snapshots of the network ------------------------------------------------------

TEST(TopologySnapshot, RestoreReturnsTheTextSlotsAndPlacesExactly) {
  TestForm f;
  EditedNetwork(*f);
  f->MemoNodeText.Lines.Items = {"debug listing"};
  f->EditItemNum.Text = "31";
  const TopologySnapshot before = TakeTopologySnapshot(*f);
  ASSERT_NE(before.edgeSlots, (std::vector<int>{1, 1000, 999}));  // slots moved by the edits

  // A mixture of changes: a drag, a move of the symbols, an edge, a deletion.
  f->DraggedNode = 5;
  // Drops the dragged node 5 at a new place, which changes coordinates without touching the lists.
  f->FormDragDrop(500, 400);
  f->EditMoveTopology.Text = "15";
  f->MoveTopology(TForm1::MoveDirection::Down);
  f->CreateEdge(2, 9, 5.5f, 1);
  f->DeleteNode(7, f->ActiveListIndexOf(7));
  // Makes sure the edits really changed the network; otherwise the comparison after the restore
  // would prove nothing.
  ASSERT_NE(TakeTopologySnapshot(*f), before);

  RestoreTopologySnapshot(*f, before);
  EXPECT_EQ(TakeTopologySnapshot(*f), before);
  // The memo is checked on its own: g below has another memo text and its snapshot must still
  // equal that of f.
  EXPECT_EQ(f->MemoNodeText.Lines.Items, std::vector<std::string>{"debug listing"});
  EXPECT_EQ(f->EditItemNum.Text, "31");
  EXPECT_EQ(f->NodeShapes[7]->Brush.Style, TBrushStyle::bsDiagCross);
  ExpectConsistent(*f);
  // The next edge takes the slot it would have taken before the changes.
  TestForm g;
  // g goes through the same edits without the detour. If the restore had lost the order of the
  // free slots, the new edge would land in a different slot in f than in g.
  EditedNetwork(*g);
  g->CreateEdge(2, 7, 1.0f, 1);
  f->CreateEdge(2, 7, 1.0f, 1);
  EXPECT_EQ(TakeTopologySnapshot(*f), TakeTopologySnapshot(*g));
}

}  // namespace
}  // namespace tess::test
