// The topology text file: fixed text columns built by inserting the field
// texts into a template of blanks, and read back field by field from the
// same columns. Files are written and read through the lines of MemoNodeText.
#include "topology/TopologyText.h"

#include <cmath>
#include <vector>

#include "app/Unit1.h"
#include "topology/TopologyFile.h"

namespace tess {

namespace {
const char* kNodeCount = "Active Node Number= ";
const char* kEdgeCount = "Active Edge Number= ";
const char* kNodeHeader = "NodeNum           XCoord       YCoord     NodeType";
const char* kEdgeHeader = "EdgeNum   FirstNodeNum   SecondNodeNum   EdgeValue";

// Start columns (1-based) and the room of each field up to the next one.
struct Field {
  const char* name;
  int column;
  int room;  // 0 = the last field of the line, no limit
};
constexpr Field kNodeNum{"NodeNum", 1, 19}, kXCoord{"XCoord", 20, 13}, kYCoord{"YCoord", 33, 13},
    kNodeType{"NodeType", 46, 12};
constexpr int kGroupColumn = 58, kGroupRoom = 13;
constexpr Field kEdgeNum{"EdgeNum", 1, 19}, kFirst{"FirstNodeNum", 20, 25},
    kSecond{"SecondNodeNum", 45, 30}, kValue{"EdgeValue", 75, 20}, kIsland{"EdgeIsland", 95, 0};
constexpr int kNodeTemplate = 162, kEdgeTemplate = 110;

// Coordinates the reader accepts: far beyond any drawing area, yet small
// enough that the symbol and label offsets and the distances stay exact.
constexpr int kCoordinateLimit = 1000000;

// Inserts the field texts in column order; each must leave a blank before the
// next field so that the reader finds its end.
class LineBuilder {
 public:
  LineBuilder(int templateLength, std::string what)
      : line_(static_cast<size_t>(templateLength), ' '), what_(std::move(what)) {}
  void Insert(const std::string& name, int column, int room, const std::string& text) {
    if (room > 0 && static_cast<int>(text.size()) >= room)
      throw Exception("The topology text can not be written\nThe " + name + " of " + what_ +
                      " (\"" + text + "\") does not fit in its " + IntToStr(room - 1) +
                      " characters");
    line_.insert(static_cast<size_t>(column - 1), text);
  }
  const std::string& Line() const { return line_; }

 private:
  std::string line_;
  std::string what_;
};

// The text of a field: from its start column up to the first blank at or
// after it. No blank (a line whose trailing blanks were cut off) or a start
// beyond the end gives an empty text, which the conversion refuses.
std::string FieldText(const std::string& line, const Field& f) {
  const size_t start = static_cast<size_t>(f.column - 1);
  if (start >= line.size()) return "";
  // The writer leaves a blank before every field; a text running into the
  // column from the left is a shifted line, whose field would be read as a
  // wrong number instead of stopping the reading.
  if (start > 0 && line[start - 1] != ' ' && line[start] != ' ') {
    size_t from = start - 1;
    while (from > 0 && line[from - 1] != ' ') --from;
    const size_t blank = line.find(' ', start);
    throw EConvertError("'" + line.substr(from, blank == std::string::npos ? blank : blank - from) +
                        "' does not begin at column " + IntToStr(f.column) + " of field " + f.name);
  }
  const size_t blank = line.find(' ', start);
  if (blank == std::string::npos) return "";
  const std::string text = line.substr(start, blank - start);
  if (f.room > 0 && static_cast<int>(text.size()) >= f.room)
    throw EConvertError("'" + text + "' is wider than the " + IntToStr(f.room - 1) +
                        " characters of field " + f.name);
  return text;
}

int IntField(const std::string& line, const Field& f) { return StrToInt(FieldText(line, f)); }

// The text from a field's column up to the next blank, or to the end; no
// checks (for naming a line, not for reading it).
std::string LooseFieldText(const std::string& line, int column) {
  const size_t start = static_cast<size_t>(column - 1);
  if (start >= line.size()) return "";
  return line.substr(start, line.find(' ', start) - start);
}

bool Holds(const std::string& line, const char* part) {
  return line.find(part) != std::string::npos;
}

const char kByteOrderMark[] = "\xEF\xBB\xBF";

std::string Capitalized(std::string s) {
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}
}  // namespace

TopologyLineKind KindOfTopologyLine(const std::string& text) {
  if (Holds(text, kNodeCount)) return TopologyLineKind::NodeCount;
  if (Holds(text, kEdgeCount)) return TopologyLineKind::EdgeCount;
  if (Holds(text, kNodeHeader)) return TopologyLineKind::NodeHeader;
  if (Holds(text, kEdgeHeader)) return TopologyLineKind::EdgeHeader;
  return TopologyLineKind::Other;
}

int CountOfTopologyLine(const std::string& text) { return StrToInt(text.substr(20)); }

NodeLine ReadNodeLine(const std::string& text, int groups) {
  const size_t firstBlank = text.find(' ');
  const std::string numText = firstBlank == std::string::npos ? "" : text.substr(0, firstBlank);
  if (static_cast<int>(numText.size()) >= kNodeNum.room)
    throw EConvertError("'" + numText + "' is wider than the " + IntToStr(kNodeNum.room - 1) +
                        " characters of field NodeNum");
  NodeLine line;
  line.number = StrToInt(numText);
  line.x = IntField(text, kXCoord);
  line.y = IntField(text, kYCoord);
  line.type = IntField(text, kNodeType);
  for (int g = 0; g < groups && g < NUM_MULTICAST_GROUPS; ++g)
    line.flags[g] = IntField(text, Field{"VMcastID", kGroupColumn + kGroupRoom * g, kGroupRoom});
  return line;
}

EdgeLine ReadEdgeLine(const std::string& text) {
  const size_t firstBlank = text.find(' ');
  const std::string numText = firstBlank == std::string::npos ? "" : text.substr(0, firstBlank);
  if (static_cast<int>(numText.size()) >= kEdgeNum.room)
    throw EConvertError("'" + numText + "' is wider than the " + IntToStr(kEdgeNum.room - 1) +
                        " characters of field EdgeNum");
  EdgeLine line;
  line.slot = StrToInt(numText);  // the form's reader does not use it: edges take new slots
  line.first = IntField(text, kFirst);
  line.second = IntField(text, kSecond);
  line.valueText = FieldText(text, kValue);
  line.value = static_cast<float>(StrToFloat(line.valueText));
  line.island = IntField(text, kIsland);
  if (!std::isfinite(line.value))
    throw EConvertError("'" + line.valueText + "' is not a valid EdgeValue");
  return line;
}

std::vector<std::string> TopologyTextOf(const TForm1& form) {
  std::vector<std::string> lines;
  lines.push_back(kNodeCount + IntToStr(form.NumOfActiveNodes));
  lines.push_back(kEdgeCount + IntToStr(form.NumOfActiveEdges));
  lines.push_back("");
  std::string groups;
  for (int g = 1; g <= form.NumOfMulticastGroups; ++g) groups += "VMcastID-" + IntToStr(g) + "   ";
  lines.push_back(std::string(kNodeHeader) + "   " + groups);
  const int numGroups = form.NumOfMulticastGroups < NUM_MULTICAST_GROUPS ? form.NumOfMulticastGroups
                                                                          : NUM_MULTICAST_GROUPS;
  for (int i = 0; i < form.NumOfActiveNodes; ++i) {
    const int n = form.ActiveNodeList[i];
    const TNodeInformation& rec = form.NodeInformation[n - 1];
    LineBuilder b(kNodeTemplate, "node " + IntToStr(n));
    b.Insert(kNodeNum.name, kNodeNum.column, kNodeNum.room, IntToStr(n));
    b.Insert(kXCoord.name, kXCoord.column, kXCoord.room, IntToStr(form.NodeLocations[n].XCoord));
    b.Insert(kYCoord.name, kYCoord.column, kYCoord.room, IntToStr(form.NodeLocations[n].YCoord));
    b.Insert(kNodeType.name, kNodeType.column, kNodeType.room, IntToStr(rec.NodeType));
    for (int g = 0; g < numGroups; ++g)
      b.Insert("VMcastID-" + IntToStr(g + 1), kGroupColumn + kGroupRoom * g, kGroupRoom,
               TForm1::booltostr(rec.IsMemberOfMulticastGroup[g]));
    lines.push_back(b.Line());
  }
  lines.push_back("");
  lines.push_back(std::string(kEdgeHeader) + "   EdgeIsland   ");
  for (int i = 0; i < form.NumOfActiveEdges; ++i) {
    const int e = form.ActiveEdgeList[i];
    const TEdgeInformation& rec = form.EdgeInformation[e];
    LineBuilder b(kEdgeTemplate, "edge " + IntToStr(e));
    b.Insert(kEdgeNum.name, kEdgeNum.column, kEdgeNum.room, IntToStr(e));
    b.Insert(kFirst.name, kFirst.column, kFirst.room, IntToStr(rec.FirstNodeNum));
    b.Insert(kSecond.name, kSecond.column, kSecond.room, IntToStr(rec.SecondNodeNum));
    b.Insert(kValue.name, kValue.column, kValue.room, FloatToStr(rec.EdgeValue));
    b.Insert(kIsland.name, kIsland.column, kIsland.room, IntToStr(rec.EdgeIsland));
    lines.push_back(b.Line());
  }
  return lines;
}

void TForm1::BuildTopologyText() {
  // The lines are built aside first: a field that does not fit leaves the
  // memo (and any file saved from it) as it was.
  const std::vector<std::string> lines = TopologyTextOf(*this);
  MemoNodeText.Lines.Clear();
  for (const std::string& l : lines) MemoNodeText.Lines.Add(l);
}

void TForm1::ParseTopologyText() {
  DeleteAllNodes();
  LastParsedLine = 0;
  const TStrings& lines = MemoNodeText.Lines;
  const int numGroups =
      NumOfMulticastGroups < NUM_MULTICAST_GROUPS ? NumOfMulticastGroups : NUM_MULTICAST_GROUPS;
  bool nodeSection = false, edgeSection = false;
  for (int i = 0; i < lines.Count(); ++i) {
    LastParsedLine = i + 1;
    std::string text = lines[i];
    if (text.find(kNodeCount) != std::string::npos) {
      StrToInt(text.substr(20));
    } else if (text.find(kEdgeCount) != std::string::npos) {
      StrToInt(text.substr(20));
    } else if (text.find(kNodeHeader) != std::string::npos) {
      nodeSection = true;
      ++i;
      LastParsedLine = i + 1;
      text = i < lines.Count() ? lines[i] : std::string();
    } else if (text.find(kEdgeHeader) != std::string::npos) {
      nodeSection = false;
      edgeSection = true;
      ++i;
      LastParsedLine = i + 1;
      text = i < lines.Count() ? lines[i] : std::string();
    }

    if (nodeSection) {
      if (text.empty()) {
        nodeSection = false;
      } else {
        const NodeLine line = ReadNodeLine(text, numGroups);
        const int n = line.number, x = line.x, y = line.y, type = line.type;
        const int* flags = line.flags;

        bool known = false;  // the line's flags belong to an existing node
        if (n < 1 || n > MAXNODENUM) {
          AddNode(n, x, y, type);  // the range message; the flags have no node to go to
        } else if (type != 0 && type != 1) {
          ShowMessage("Node line skipped\nNode-" + IntToStr(n) + " has NodeType " +
                      IntToStr(type) + "; a node line needs 0 (node) or 1 (GW)");
        } else if (x < -kCoordinateLimit || x > kCoordinateLimit || y < -kCoordinateLimit ||
                   y > kCoordinateLimit) {
          ShowMessage("Node line skipped\nNode-" + IntToStr(n) + " lies at (" + IntToStr(x) +
                      ", " + IntToStr(y) + "), far outside the drawing area");
        } else {
          known = AddNode(n, x, y, type);
        }
        if (known) {
          TNodeInformation& rec = NodeInformation[n - 1];
          for (int g = 0; g < numGroups; ++g) {
            if (flags[g] == 1) {
              rec.IsMemberOfMulticastGroup[g] = true;
              NodeShapes[n]->Brush.Style = TBrushStyle::bsDiagCross;
            } else {
              rec.IsMemberOfMulticastGroup[g] = false;
            }
          }
        }
      }
    }

    if (edgeSection) {
      if (text.empty()) {
        edgeSection = false;
      } else {
        const EdgeLine line = ReadEdgeLine(text);
        const int a = line.first, b = line.second, island = line.island;
        const float value = line.value;
        const std::string& valueText = line.valueText;
        if (static_cast<int>(FloatToStr(value).size()) >= kValue.room) {
          ShowMessage("Edge line skipped\nThe EdgeValue " + valueText + " of the edge " +
                      IntToStr(a) + "-" + IntToStr(b) + " can not be written back in " +
                      IntToStr(kValue.room - 1) + " characters");
        } else {
          CreateEdge(a, b, value, island);  // refuses missing nodes with its own message
        }
      }
    }
  }
}

void TForm1::ButtonSaveFileClick() {
  if (!SaveDialogNodeText.Execute(Host)) return;
  BuildTopologyText();
  MemoNodeText.Lines.SaveToFile(PathOf(SaveDialogNodeText.FileName));
}

void TForm1::ButtonOpenFileClick() {
  if (!OpenDialogNodeText.Execute(Host)) return;
  const std::string chosen = OpenDialogNodeText.FileName;
  const std::filesystem::path file = PathOf(chosen);
  AdoptDialogFolder(chosen);
  OpenTopologyFile(*this, file, chosen);
}

// ---- around the reader -----------------------------------------------------------

void DropByteOrderMark(TStrings& lines) {
  if (lines.Count() > 0 && lines[0].rfind(kByteOrderMark, 0) == 0) lines[0].erase(0, 3);
}

bool HasTopologyHeader(const TStrings& lines) {
  for (const std::string& l : lines.Items)
    if (Holds(l, kNodeHeader) || Holds(l, kEdgeHeader)) return true;
  return false;
}

std::string TopologyLineSubject(const TStrings& lines, int lineNumber) {
  // The sections as ParseTopologyText walks them.
  bool nodeSection = false, edgeSection = false;
  for (int i = 0; i < lines.Count(); ++i) {
    std::string text = lines[i];
    if (!Holds(text, kNodeCount) && !Holds(text, kEdgeCount)) {
      if (Holds(text, kNodeHeader)) {
        if (i + 1 == lineNumber) return "";
        nodeSection = true;
        ++i;
        text = i < lines.Count() ? lines[i] : std::string();
      } else if (Holds(text, kEdgeHeader)) {
        if (i + 1 == lineNumber) return "";
        nodeSection = false;
        edgeSection = true;
        ++i;
        text = i < lines.Count() ? lines[i] : std::string();
      }
    }
    const bool target = i + 1 == lineNumber;
    if (nodeSection) {
      if (text.empty()) nodeSection = false;
      else if (target) return "node " + text.substr(0, text.find(' '));
    }
    if (edgeSection) {
      if (text.empty()) edgeSection = false;
      else if (target)
        return "edge " + LooseFieldText(text, kFirst.column) + "-" + LooseFieldText(text, kSecond.column);
    }
    if (target || i + 1 > lineNumber) return "";
  }
  return "";
}

ScratchNetwork::ScratchNetwork() = default;
ScratchNetwork::~ScratchNetwork() = default;

std::unique_ptr<ScratchNetwork> NewScratchNetwork(ParameterSet set) {
  auto scratch = std::make_unique<ScratchNetwork>();
  scratch->form = std::make_unique<TForm1>(scratch->host, set);
  return scratch;
}

void OpenTopologyFile(TForm1& form, const std::filesystem::path& file, const std::string& shownName) {
  const std::string name = "\"" + shownName + "\"";
  const std::string unchanged = "\nThe network was left as it was";
  TStrings lines;
  try {
    lines.Items = ReadTopologyFileLines(file, shownName);
  } catch (const TopologyFileRefused& e) {
    const std::string& why = e.Problem().message;
    if (why.rfind("is not a topology file: ", 0) == 0)
      throw EConvertError(name + " is not a topology file\n" + Capitalized(why.substr(24)) +
                          unchanged);
    if (why == "is a folder, not a file")
      throw EFileError(name + " is a folder, not a topology file" + unchanged);
    throw EFileError(name + " " + why + unchanged);
  }
  // The whole file is read aside first: a line that stops the reader leaves
  // the form as it was. Whether the reading ends well depends on the text
  // alone, so the form's own reading below reads to the end as well.
  {
    const std::unique_ptr<ScratchNetwork> scratch = NewScratchNetwork(form.BuildSet);
    TForm1& aside = *scratch->form;
    aside.MemoNodeText.Lines = lines;
    try {
      aside.ParseTopologyText();
    } catch (const std::exception& e) {
      throw EConvertError(name + " was not opened: reading stopped at line " +
                          IntToStr(aside.LastParsedLine) + "\n" + e.what() + unchanged);
    }
  }
  form.MemoNodeText.Lines = lines;
  form.ParseTopologyText();
}

// ---- snapshots -------------------------------------------------------------------

TopologySnapshot TakeTopologySnapshot(const TForm1& form) {
  TopologySnapshot s;
  s.lines = TopologyTextOf(form);
  s.edgeSlots.assign(form.ActiveEdgeList.data(), form.ActiveEdgeList + form.NumOfActiveEdges);
  s.freeEdgeSlots.assign(form.FreeEdgeSlots.data(), form.FreeEdgeSlots + form.NumOfFreeEdgeSlots);
  for (int e : s.edgeSlots) {
    s.edgeRateGroups.push_back(form.EdgeInformation[e].EdgeRateGroup);
    const TLabel* l = form.EdgeLabels[e].get();
    s.edgeLabels.push_back(l ? TopologySnapshot::Place{l->Left, l->Top} : TopologySnapshot::Place{});
  }
  s.gwList.assign(form.GWList.data(), form.GWList + form.NumOfGWs);
  for (int i = 0; i < form.NumOfActiveNodes; ++i) {
    const int n = form.ActiveNodeList[i];
    const TShape* shape = form.NodeShapes[n].get();
    const TLabel* label = form.NodeLabels[n].get();
    s.symbols.push_back(shape ? TopologySnapshot::Place{shape->Left, shape->Top}
                              : TopologySnapshot::Place{});
    s.nodeLabels.push_back(label ? TopologySnapshot::Place{label->Left, label->Top}
                                 : TopologySnapshot::Place{});
  }
  s.randomNode = form.RandomNode;
  return s;
}

void RestoreTopologySnapshot(TForm1& form, const TopologySnapshot& s) {
  const std::vector<std::string> memo = form.MemoNodeText.Lines.Items;
  const std::string nextItem = form.EditItemNum.Text;
  form.MemoNodeText.Lines.Items = s.lines;
  try {
    form.ParseTopologyText();
  } catch (...) {
    form.MemoNodeText.Lines.Items = memo;
    form.EditItemNum.Text = nextItem;
    throw;
  }
  form.MemoNodeText.Lines.Items = memo;
  form.EditItemNum.Text = nextItem;

  // The edges back into their slots, the pool in its order.
  const int n = form.NumOfActiveEdges;
  if (static_cast<int>(s.edgeSlots.size()) == n &&
      static_cast<int>(s.freeEdgeSlots.size()) == form.NumOfFreeEdgeSlots) {
    std::vector<TEdgeInformation> records(static_cast<size_t>(n));
    std::vector<std::unique_ptr<TLabel>> labels(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      const int e = form.ActiveEdgeList[i];
      records[i] = form.EdgeInformation[e];
      labels[i] = std::move(form.EdgeLabels[e]);
    }
    for (int i = 0; i < n; ++i) {
      const int e = s.edgeSlots[i];
      form.EdgeInformation[e] = records[i];
      form.EdgeInformation[e].EdgeRateGroup = s.edgeRateGroups[i];
      form.EdgeLabels[e] = std::move(labels[i]);
      if (TLabel* l = form.EdgeLabels[e].get()) {
        l->Left = s.edgeLabels[i].left;
        l->Top = s.edgeLabels[i].top;
      }
      form.ActiveEdgeList[i] = e;
    }
    for (size_t k = 0; k < s.freeEdgeSlots.size(); ++k)
      form.FreeEdgeSlots[k] = s.freeEdgeSlots[k];
  }
  // The gateways in their order (the reader lists them in file order).
  if (static_cast<int>(s.gwList.size()) == form.NumOfGWs)
    for (int k = 0; k < form.NumOfGWs; ++k) form.GWList[k] = s.gwList[k];
  for (int i = 0; i < form.NumOfActiveNodes && i < static_cast<int>(s.symbols.size()); ++i) {
    const int node = form.ActiveNodeList[i];
    if (TShape* shape = form.NodeShapes[node].get()) {
      shape->Left = s.symbols[i].left;
      shape->Top = s.symbols[i].top;
    }
    if (TLabel* label = form.NodeLabels[node].get()) {
      label->Left = s.nodeLabels[i].left;
      label->Top = s.nodeLabels[i].top;
    }
  }
  // The reader's deleting of every node forgot the random node.
  if (s.randomNode != -1 && form.IsActiveNode(s.randomNode)) {
    form.RandomNode = s.randomNode;
    form.ButtonCreateRandomNode.Enabled = false;
    form.ButtonConnectNode.Enabled = true;
  }
}

}  // namespace tess
