// A user's topology file: the one reader of its bytes for every command and
// the window, and the check of the network it describes.
//
// The reader takes regular files only (a folder, a FIFO, a device, a missing
// file or a symlink loop is refused by name, before anything is read), at most
// kMaxTopologyFileBytes. It ends a line at LF, CR LF, CR CR LF or a lone CR and
// drops a UTF-8 byte-order mark. A file with NUL bytes, a UTF-16 mark, or
// neither the node header nor the edge header is "not a topology file", and
// the message says what one holds.
//
// The check reads the lines the way the form's reader does, but on its own:
// it goes on past a line that would stop the reader and reports every problem
// it finds, each with the file and the line.
//
// The topology set files the program writes for itself are read by the form's
// reader directly (MemoNodeText.Lines.LoadFromFile), not through this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Parameters.h"
#include "controls/SysUtils.h"

namespace tess {

class TForm1;

constexpr std::uintmax_t kMaxTopologyFileBytes = 16u << 20;

enum class NetworkProblemKind {
  NotRead,       // the file could not be read as a topology file at all (line 0)
  Unreadable,    // a line the form's reader stops at (a field that is not a number ...)
  Counts,        // "Active Node Number=" / "Active Edge Number=" disagree with the lines read
  NodeType,      // a NodeType other than 0 (node) and 1 (GW)
  NodeNumber,    // a node number outside 1 ... MAXNODENUM
  DuplicateNode, // a node number listed twice
  Position,      // a node outside the simulation area
  Capacity,      // more nodes, gateways, edges or neighbours than the model holds
  EdgeRate,      // an EdgeValue none of 11, 5.5, 2, 1 (or -1: from the distance)
  EdgeEnds,      // an edge to a node the file does not hold, a loop, an edge listed twice
  Reach,         // a member of MGroup1 that no gateway reaches within MaxK hops, a source
                 // that is not in the network or no gateway reaches; a source whose nearest
                 // gateway lies beyond the starting K (a warning)
};

// One problem of a network file, at a line of it (0: the file as a whole).
struct NetworkProblem {
  NetworkProblemKind kind = NetworkProblemKind::NotRead;
  std::string file;  // as the user named it
  int line = 0;
  std::string message;
  // What the routing recovers from by itself (its coverage loop grows K): a
  // warning, not a fault of the network.
  bool warning = false;
  // "file:line: message"; at line 0 "file: message", or "file message" for a
  // file not read ("x.txt is a folder, not a file").
  std::string Text() const;
};

// Whether any of the problems is more than a warning.
bool HasFaults(const std::vector<NetworkProblem>& problems);

// A file that is not read at all. what() is the problem's Text().
class TopologyFileRefused : public EFileError {
 public:
  explicit TopologyFileRefused(NetworkProblem problem);
  const NetworkProblem& Problem() const { return problem_; }

 private:
  NetworkProblem problem_;
};

// Reads a whole regular file of at most `limit` bytes into `bytes`; false,
// with what happened in `why` (without the file's name: "is a folder, not a
// file"), for anything else. Never blocks on a FIFO.
bool ReadRegularFile(const std::filesystem::path& file, std::uintmax_t limit, std::string& bytes,
                     std::string& why);

// The lines of a user's topology file (`shown` names it in messages). Throws
// TopologyFileRefused.
std::vector<std::string> ReadTopologyFileLines(const std::filesystem::path& file,
                                               const std::string& shown);
// The same from bytes already read.
std::vector<std::string> TopologyLinesOf(const std::string& bytes, const std::string& shown);

// What the routing will be asked to do with the network.
struct NetworkCheckOptions {
  ParameterSet set = ParameterSet::A;
  int source = 12;  // the source node; 0: no check of the source
  int startK = 1;   // the routing's first K
  // The block whose capacities and area the network must fit (a study's);
  // none: the set's.
  const SimulationParameters* block = nullptr;
};

// Every problem of the network the lines describe, in the order of the lines
// (those of the file as a whole last).
std::vector<NetworkProblem> CheckNetworkLines(const std::vector<std::string>& lines,
                                              const std::string& shown,
                                              const NetworkCheckOptions& options = {});
// Reads and checks a file; a file that is not read gives its one problem.
// Never throws.
std::vector<NetworkProblem> CheckNetworkFile(const std::filesystem::path& file,
                                             const std::string& shown,
                                             const NetworkCheckOptions& options = {});

// Reads a user's file into the form: ReadTopologyFileLines, the lines into
// MemoNodeText, then the form's reader (its messages go to the form's host).
// Throws TopologyFileRefused, or the reader's error at the line that stopped it
// (form.LastParsedLine).
void LoadUserTopology(TForm1& form, const std::filesystem::path& file, const std::string& shown);

}  // namespace tess
