// The topology text file beyond the writer and the reader of the form: the
// text of a network without touching MemoNodeText, the checks of a file before
// it replaces the network on screen, a network read aside, and exact
// snapshots of the network for the window's edit history.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Parameters.h"
#include "controls/Controls.h"

namespace tess {

class TForm1;

// The lines BuildTopologyText puts into MemoNodeText, built without changing
// it. A field that does not fit its column raises the writer's error.
std::vector<std::string> TopologyTextOf(const TForm1& form);

// What a line is to the form's reader, tested in the reader's order: the
// count lines are found anywhere in a line, the headers by their words.
enum class TopologyLineKind { NodeCount, EdgeCount, NodeHeader, EdgeHeader, Other };
TopologyLineKind KindOfTopologyLine(const std::string& text);
// The number of a count line (from its 21st character); the conversion error
// when it is none.
int CountOfTopologyLine(const std::string& text);

// One data line as the form's reader reads it, field by field in the same
// order; the reader's conversion error at the first field that does not read.
struct NodeLine {
  int number = 0, x = 0, y = 0, type = 0;
  int flags[NUM_MULTICAST_GROUPS] = {};
};
NodeLine ReadNodeLine(const std::string& text, int groups);
struct EdgeLine {
  int slot = 0, first = 0, second = 0, island = 0;
  float value = 0;
  std::string valueText;
};
EdgeLine ReadEdgeLine(const std::string& text);

// Drops a UTF-8 byte-order mark at the start of the first line (editors add
// one; it would shift every column of that line).
void DropByteOrderMark(TStrings& lines);

// Whether the lines hold the node header or the edge header: without either
// the reader finds nothing to read and would leave an empty network.
bool HasTopologyHeader(const TStrings& lines);

// What line `lineNumber` (1-based) holds for the reader: "node 3" for a node
// line, "edge 1-9" for an edge line (its end nodes), "" for any other line.
std::string TopologyLineSubject(const TStrings& lines, int lineNumber);

// A host whose messages are kept in order and whose dialogs are cancelled.
class KeptMessagesHost : public THost {
 public:
  std::vector<std::string> Messages;
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  bool ExecuteOpenDialog(TOpenDialog&) override { return false; }
  bool ExecuteSaveDialog(TSaveDialog&) override { return false; }
};

// A network aside from the one on screen: a fresh form of the given parameter
// set whose messages are kept, not shown.
struct ScratchNetwork {
  KeptMessagesHost host;
  std::unique_ptr<TForm1> form;
  ScratchNetwork();
  ~ScratchNetwork();
};
std::unique_ptr<ScratchNetwork> NewScratchNetwork(ParameterSet set);

// Reads a topology file into the form only when the whole file reads: a
// byte-order mark is skipped, a file without either header line is refused,
// and the file is first read into a scratch network. On failure the form is
// left exactly as it was and the error names the file (as `shownName`) and
// the line that stopped the reading. On success the lines are in
// MemoNodeText and the form's reader has read them, with its messages.
void OpenTopologyFile(TForm1& form, const std::filesystem::path& file, const std::string& shownName);

// The network as its file holds it, plus what the file leaves out and an
// exact return to this state needs: the edge slots and the slot pool (the
// file's EdgeNum column and the slot the next edge takes), the rate groups of
// the edges, the order of the gateway list, where the symbols and labels
// stand (moves reach NodeLocations only at the next "Refresh Edges"), and the
// random node of the island tools.
struct TopologySnapshot {
  std::vector<std::string> lines;
  std::vector<int> edgeSlots;      // ActiveEdgeList
  std::vector<int> freeEdgeSlots;  // FreeEdgeSlots, in order
  std::vector<int> edgeRateGroups;
  std::vector<int> gwList;
  struct Place {
    int left = 0, top = 0;
    bool operator==(const Place&) const = default;
  };
  std::vector<Place> symbols, nodeLabels;  // in ActiveNodeList order
  std::vector<Place> edgeLabels;           // in ActiveEdgeList order
  int randomNode = -1;
  bool operator==(const TopologySnapshot&) const = default;
};
TopologySnapshot TakeTopologySnapshot(const TForm1& form);
// Puts the network of the snapshot in place through the form's reader,
// leaving MemoNodeText and the "Add Item No:" box as they were. The lines on
// the canvas stay as they are, as after any edit.
void RestoreTopologySnapshot(TForm1& form, const TopologySnapshot& snapshot);

}  // namespace tess
