// A user's topology file: its bytes read once and split into lines the same
// way for every command and the window, and the check that lists every
// problem of the network it describes.
#include "topology/TopologyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <set>

#include "app/Unit1.h"
#include "topology/TopologyText.h"

namespace tess {

namespace fs = std::filesystem;

// Reads a topology file within a size limit, cuts it into lines and either hands them to the
// form's parser or lists the problems in them. ReadTopologyFileLines is the shared way in, and a
// file it cannot accept leaves as TopologyFileRefused, which LoadUserTopology passes on and
// CheckNetworkFile turns into a list of one problem. NetworkChecker goes through the lines once,
// collecting accepted nodes and edges, and afterwards judges the header counts and the reach of
// the gateways. An edge is accepted only if both its nodes came earlier in the file.
std::string NetworkProblem::Text() const {
  if (line > 0) return file + ":" + std::to_string(line) + ": " + message;
  return file + (kind == NetworkProblemKind::NotRead ? " " : ": ") + message;
}

// A list that is empty or holds nothing but warnings counts as free of faults.
bool HasFaults(const std::vector<NetworkProblem>& problems) {
  return std::any_of(problems.begin(), problems.end(),
                     [](const NetworkProblem& p) { return !p.warning; });
}

// The base class is built first, so Text() reads the problem before it is moved into the member.
TopologyFileRefused::TopologyFileRefused(NetworkProblem problem)
    : EFileError(problem.Text()), problem_(std::move(problem)) {}

// On failure, why holds the rest of a sentence that begins with the file's name, such as "does not
// exist", and bytes may hold a part of the file. On success bytes holds the whole content,
// replacing what was there.
bool ReadRegularFile(const fs::path& file, std::uintmax_t limit, std::string& bytes,
                     std::string& why) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; the file's kind is
  // known from the open descriptor, so nothing can be swapped in between.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // Saved at once, because the symbolic link test below makes system calls that may change
    // errno.
    const int e = errno;
    if (e == ENOENT) {
      std::error_code ec;
      // Opening follows links, so a link whose target is gone gives ENOENT too; symlink_status
      // looks at the link itself and tells the two cases apart.
      why = fs::is_symlink(fs::symlink_status(file, ec)) ? "is a symbolic link to nothing"
                                                         : "does not exist";
    } else if (e == ELOOP) {
      why = "cannot be read: its symbolic links lead round in a loop";
    } else if (e == EACCES) {
      why = "cannot be read: permission denied";
    } else {
      why = std::string("cannot be read: ") + std::strerror(e);
    }
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const mode_t mode = st.st_mode;
    ::close(fd);
    why = S_ISDIR(mode)    ? "is a folder, not a file"
          : S_ISFIFO(mode) ? "is a named pipe (FIFO), not a file"
          : S_ISSOCK(mode) ? "is a socket, not a file"
                           : "is a device, not a file";
    return false;
  }
  // An oversized file is refused before any of it is read; the test inside the loop covers a file
  // that grows afterwards.
  if (static_cast<std::uintmax_t>(st.st_size) > limit) {
    ::close(fd);
    why = "is " + std::to_string(st.st_size) + " bytes, more than the " + std::to_string(limit) +
          " bytes this file may hold";
    return false;
  }
  // Back to blocking reads for a regular file.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  bytes.clear();
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // A read interrupted by a signal has delivered nothing and is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::string("cannot be read: ") + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
    // The test follows the append, so bytes can exceed the limit by at most one buffer, 65536
    // bytes, before the file is refused.
    if (bytes.size() > limit) {
      why = "grew beyond " + std::to_string(limit) + " bytes while it was read";
      ::close(fd);
      return false;
    }
  }
  ::close(fd);
  return true;
}

namespace {

const char* const kExpected =
    "a topology file holds the lines \"Active Node Number= N\", \"Active Edge Number= M\", the node "
    "header (\"NodeNum           XCoord       YCoord     NodeType ...\"), one line a node, and "
    "the edge header (\"EdgeNum   FirstNodeNum   SecondNodeNum   EdgeValue ...\") with one line "
    "an edge, in columns of blanks";

[[noreturn]] void Refuse(const std::string& shown, const std::string& why) {
  throw TopologyFileRefused({NetworkProblemKind::NotRead, shown, 0, why});
}

[[noreturn]] void NotATopologyFile(const std::string& shown, const std::string& what) {
  Refuse(shown, "is not a topology file: " + what + "; " + kExpected);
}

}  // namespace

// Throws for content that cannot be a topology file. UTF-16 is tested before the NUL byte, because
// plain Latin text in UTF-16 is full of NULs and would otherwise get the less helpful message.
std::vector<std::string> TopologyLinesOf(const std::string& bytes, const std::string& shown) {
  if (bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') ||
                            (bytes[0] == '\xFE' && bytes[1] == '\xFF')))
    NotATopologyFile(shown, "it is UTF-16 text (save it as plain text)");
  if (const size_t nul = bytes.find('\0'); nul != std::string::npos)
    NotATopologyFile(shown, "it holds binary data (a NUL byte at offset " + std::to_string(nul) +
                                ")");
  // Skips a UTF-8 byte order mark, which would otherwise become part of the first line; input
  // shorter than three bytes does not match.
  size_t i = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  // Line ends: LF, CR LF, any run of CRs before an LF (a file whose CR LF
  // went through a second conversion), or a CR alone.
  std::vector<std::string> lines;
  std::string line;
  // Tells an unfinished last line from text that closed with a line end: "a" and "a\n" both give
  // one line, and no empty line is added at the end.
  bool pending = false;
  const auto end = [&] {
    lines.push_back(std::move(line));
    // A moved-from string has no specified content, so it is cleared before the next line is
    // collected.
    line.clear();
    pending = false;
  };
  for (; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r') {
      // Looks past the whole run of CRs to see what follows it. "a\r\r\nb" gives the lines a and
      // b, while "a\r\rb" gives a, an empty line and b.
      size_t j = i;
      while (j < bytes.size() && bytes[j] == '\r') ++j;
      if (j < bytes.size() && bytes[j] == '\n') {
        end();
        i = j;
      } else {
        for (; i < j; ++i) end();
        // The loop's own increment follows, so stepping back one keeps the character after the run
        // from being skipped.
        --i;
      }
    } else if (c == '\n') {
      end();
    } else {
      line += c;
      pending = true;
    }
  }
  if (pending) lines.push_back(std::move(line));

  // Either header is enough to accept the file, so a network with nodes and no edge section
  // passes.
  bool header = false;
  for (const std::string& l : lines) {
    const TopologyLineKind k = KindOfTopologyLine(l);
    if (k == TopologyLineKind::NodeHeader || k == TopologyLineKind::EdgeHeader) header = true;
  }
  // The lines are good for nothing without a header; the rest only picks the most useful reason:
  // empty, blank, or fields separated by tabs.
  if (!header) {
    bool blank = true;
    for (const char c : bytes)
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') blank = false;
    if (blank) NotATopologyFile(shown, bytes.empty() ? "it is empty" : "it holds only blanks");
    const bool tabs = bytes.find('\t') != std::string::npos;
    NotATopologyFile(shown, std::string("it holds neither the node header line nor the edge header "
                                        "line") +
                                (tabs ? " (its fields are separated by tabs)" : ""));
  }
  return lines;
}

std::vector<std::string> ReadTopologyFileLines(const fs::path& file, const std::string& shown) {
  std::string bytes, why;
  if (!ReadRegularFile(file, kMaxTopologyFileBytes, bytes, why)) Refuse(shown, why);
  return TopologyLinesOf(bytes, shown);
}

// The file is read and split before the form is touched, so a refused file leaves the form's text
// and network as they were.
void LoadUserTopology(TForm1& form, const fs::path& file, const std::string& shown) {
  std::vector<std::string> lines = ReadTopologyFileLines(file, shown);
  form.MemoNodeText.Lines.Items = std::move(lines);
  form.ParseTopologyText();
}

// ---- the check -------------------------------------------------------------------

namespace {

// One message a line, the reader's own "title\ndetail" joined.
std::string Flat(std::string s) {
  std::replace(s.begin(), s.end(), '\n', ' ');
  return s;
}

// Serves a single Check call: the maps, counters and problems pile up in the members and are not
// reset.
class NetworkChecker {
 public:
  // A parameter block given in the options takes precedence over the named set, and all limits
  // below come from this copy.
  NetworkChecker(const std::string& shown, const NetworkCheckOptions& options)
      : shown_(shown), options_(options), set_(options.block ? *options.block : ParametersOf(options.set)) {}

  std::vector<NetworkProblem> Check(const std::vector<std::string>& lines) {
    // Bounded by NUM_MULTICAST_GROUPS, whatever the parameters ask for.
    const int groups = std::min(set_.NumOfMulticastGroups, NUM_MULTICAST_GROUPS);
    bool nodeSection = false, edgeSection = false;
    const int count = static_cast<int>(lines.size());
    for (int i = 0; i < count; ++i) {
      std::string text = lines[static_cast<size_t>(i)];
      switch (KindOfTopologyLine(text)) {
        case TopologyLineKind::NodeCount: ReadCount(text, i + 1, nodeCount_); break;
        case TopologyLineKind::EdgeCount: ReadCount(text, i + 1, edgeCount_); break;
        case TopologyLineKind::NodeHeader:
          nodeSection = true;
          // The first record follows the header directly, so it is taken up in the same pass. A
          // header on the last line gives an empty text, which closes the section at once.
          ++i;
          text = i < count ? lines[static_cast<size_t>(i)] : std::string();
          break;
        case TopologyLineKind::EdgeHeader:
          nodeSection = false;
          edgeSection = true;
          ++i;
          text = i < count ? lines[static_cast<size_t>(i)] : std::string();
          break;
        case TopologyLineKind::Other: break;
      }
      const int line = i + 1;
      if (nodeSection) {
        // Only a line without any character ends the section; one holding blanks goes to the
        // record reader.
        if (text.empty()) nodeSection = false;
        else NodeAt(text, line, groups);
      }
      if (edgeSection) {
        if (text.empty()) edgeSection = false;
        else EdgeAt(text, line);
      }
    }
    // Counts and reach need the complete file, so they wait until all lines have been seen.
    CheckCounts();
    CheckReach();
    // Later checks add problems for earlier lines, hence the sort; being stable, it keeps several
    // problems of one line in the order they were found.
    std::stable_sort(problems_.begin(), problems_.end(),
                     [](const NetworkProblem& a, const NetworkProblem& b) {
                       const unsigned la = static_cast<unsigned>(a.line) - 1;  // 0 last
                       const unsigned lb = static_cast<unsigned>(b.line) - 1;
                       return la < lb;
                     });
    return problems_;
  }

 private:
  // A line of 0 means that no readable count was found, and CheckCounts then leaves that count
  // out.
  struct Count {
    int line = 0;
    int value = -1;
  };
  // An accepted node; its line number is kept so that later messages about duplicates and reach
  // can point back to it.
  struct Node {
    int line = 0;
    int x = 0, y = 0;
    bool gateway = false;
    bool member = false;  // of MGroup1, the group the experiments route
  };

  void Add(NetworkProblemKind kind, int line, const std::string& message, bool warning = false) {
    problems_.push_back({kind, shown_, line, message, warning});
  }

  void ReadCount(const std::string& text, int line, Count& c) {
    try {
      // The value is assigned before the line, so if the reader throws, both keep what they held.
      c.value = CountOfTopologyLine(text);
      c.line = line;
    } catch (const Exception& e) {
      Add(NetworkProblemKind::Unreadable, line, "the reader stops here: " + Flat(e.what()));
    }
  }

  // Every node line is counted, even one that is then skipped, because the header count is
  // compared with lines. A skipped node stays out of nodes_, and EdgeAt then reports the edges
  // that name it.
  void NodeAt(const std::string& text, int line, int groups) {
    ++nodeLines_;
    NodeLine n;
    try {
      n = ReadNodeLine(text, groups);
    } catch (const Exception& e) {
      // The message describes the form's reader; the check itself goes on with the next line so
      // that further problems are listed too.
      Add(NetworkProblemKind::Unreadable, line,
          "the reader stops here: " + Flat(e.what()) + " (nothing after this line is read)");
      return;
    }
    const std::string name = "node " + std::to_string(n.number);
    if (n.number < 1 || n.number > set_.MAXNODENUM) {
      Add(NetworkProblemKind::NodeNumber, line,
          name + ": a node number lies between 1 and " + std::to_string(set_.MAXNODENUM) +
              " (MAXNODENUM); the line is skipped");
      return;
    }
    if (n.type != 0 && n.type != 1) {
      Add(NetworkProblemKind::NodeType, line,
          name + " has NodeType " + std::to_string(n.type) +
              "; a node line needs 0 (node) or 1 (GW): the node is skipped, and every edge to it");
      return;
    }
    if (const auto it = nodes_.find(n.number); it != nodes_.end()) {
      Add(NetworkProblemKind::DuplicateNode, line,
          name + " is listed twice (first at line " + std::to_string(it->second.line) +
              "); the second line is skipped, but its group flags overwrite the first's");
      return;
    }
    // The borders belong to the area. A node outside is reported but normally kept, so that its
    // edges do not raise problems of their own.
    const bool inside = n.x >= set_.AreaLeftBorder && n.x <= set_.AreaRightBorder &&
                        n.y >= set_.AreaTopBorder && n.y <= set_.AreaBottomBorder;
    if (!inside)
      Add(NetworkProblemKind::Position, line,
          name + " lies at (" + std::to_string(n.x) + ", " + std::to_string(n.y) +
              "), outside the simulation area (x " + std::to_string(set_.AreaLeftBorder) + " ... " +
              std::to_string(set_.AreaRightBorder) + ", y " + std::to_string(set_.AreaTopBorder) +
              " ... " + std::to_string(set_.AreaBottomBorder) + ")");
    constexpr int kFar = 1000000;  // the form's reader skips such a line
    if (n.x < -kFar || n.x > kFar || n.y < -kFar || n.y > kFar) return;
    Node node;
    node.line = line;
    node.x = n.x;
    node.y = n.y;
    node.gateway = n.type == 1;
    // The first flag is looked at only when there is at least one group.
    node.member = groups > 0 && n.flags[0] == 1;
    nodes_.emplace(n.number, node);
    // The test for equality reports the excess once: with a limit of 10 the eleventh gateway is
    // named and the twelfth is not. The counter moves for gateways alone, since && stops at the
    // first false operand.
    if (node.gateway && ++gateways_ == set_.MAXGWNUM + 1)
      Add(NetworkProblemKind::Capacity, line,
          name + " is gateway number " + std::to_string(gateways_) + "; the model holds " +
              std::to_string(set_.MAXGWNUM) + " (MAXGWNUM)");
  }

  // Goes from the edge's own fields to its nodes and then to the whole network. A wrong rate does
  // not end the checks, but an edge with unusable ends, or one listed before, does not enter the
  // maps.
  void EdgeAt(const std::string& text, int line) {
    ++edgeLines_;
    EdgeLine e;
    try {
      e = ReadEdgeLine(text);
    } catch (const Exception& ex) {
      Add(NetworkProblemKind::Unreadable, line,
          "the reader stops here: " + Flat(ex.what()) + " (nothing after this line is read)");
      return;
    }
    const std::string name = "edge " + std::to_string(e.first) + "-" + std::to_string(e.second);
    const float v = e.value;
    if (v != 11.0f && v != 5.5f && v != 2.0f && v != 1.0f && v != -1.0f)
      Add(NetworkProblemKind::EdgeRate, line,
          name + " has EdgeValue " + e.valueText +
              "; a link runs at 11, 5.5, 2 or 1 Mbps (or -1: the rate from the distance)");
    if (e.first == e.second) {
      Add(NetworkProblemKind::EdgeEnds, line,
          name + " joins node " + std::to_string(e.first) + " to itself");
      return;
    }
    bool ends = true;
    // Both ends are looked at before the return, so an edge between two unknown nodes gives two
    // problems.
    for (const int n : {e.first, e.second})
      if (!nodes_.count(n)) {
        Add(NetworkProblemKind::EdgeEnds, line,
            name + ": node " + std::to_string(n) +
                " is not in the file's nodes (or its line was skipped); the edge is not created");
        ends = false;
      }
    if (!ends) return;
    // The smaller number comes first, so 7-3 and 3-7 share the key (3, 7) and count as the same
    // edge.
    const std::pair<int, int> key(std::min(e.first, e.second), std::max(e.first, e.second));
    if (const auto it = edges_.find(key); it != edges_.end()) {
      Add(NetworkProblemKind::EdgeEnds, line,
          name + " is listed twice (first at line " + std::to_string(it->second) +
              "); the second is not created");
      return;
    }
    edges_.emplace(key, line);
    // Reported at the first edge beyond the limit only; edges past it still enter the maps and
    // count for the reach.
    if (static_cast<int>(edges_.size()) == set_.MAXEDGENUM + 1)
      Add(NetworkProblemKind::Capacity, line,
          name + " is edge number " + std::to_string(edges_.size()) + "; the model holds " +
              std::to_string(set_.MAXEDGENUM) + " (MAXEDGENUM)");
    // Records the edge in both directions, which the walk in GatewayHops depends on. The two ends
    // differ here, since an edge from a node to itself has already returned.
    for (const int n : {e.first, e.second}) {
      std::vector<int>& list = neighbours_[n];
      list.push_back(n == e.first ? e.second : e.first);
      if (static_cast<int>(list.size()) == set_.MaxNumOfNeighbors + 1)
        Add(NetworkProblemKind::Capacity, line,
            "node " + std::to_string(n) + " gets its neighbour number " +
                std::to_string(set_.MaxNumOfNeighbors + 1) + " with " + name + "; a node holds " +
                std::to_string(set_.MaxNumOfNeighbors));
    }
  }

  // Makes one problem of both counts, placed at the node count's line if that one differs and at
  // the edge count's line otherwise.
  void CheckCounts() {
    const bool nodesDiffer = nodeCount_.line > 0 && nodeCount_.value != nodeLines_;
    const bool edgesDiffer = edgeCount_.line > 0 && edgeCount_.value != edgeLines_;
    if (!nodesDiffer && !edgesDiffer) return;
    std::string promised, read;
    if (nodeCount_.line > 0) {
      promised += std::to_string(nodeCount_.value) + " nodes";
      read += std::to_string(nodeLines_) + " node lines";
    }
    if (edgeCount_.line > 0) {
      promised += std::string(promised.empty() ? "" : " and ") + std::to_string(edgeCount_.value) +
                  " edges";
      read += std::string(read.empty() ? "" : " and ") + std::to_string(edgeLines_) + " edge lines";
    }
    // One shortfall is enough for this wording: 20 nodes promised and 22 found, with 30 edges
    // promised and 28 found, still reads as a file cut short.
    const bool fewer = (nodeCount_.line > 0 && nodeLines_ < nodeCount_.value) ||
                       (edgeCount_.line > 0 && edgeLines_ < edgeCount_.value);
    Add(NetworkProblemKind::Counts, nodesDiffer ? nodeCount_.line : edgeCount_.line,
        "the header promises " + promised + ", the file holds " + read +
            (fewer ? ": the file may be cut short" : ": the header counts are wrong"));
  }

  // Hops from the nearest gateway, over the edges the reader creates; with
  // `fromSource` the source counts as a start too (access area 0's trees grow
  // from it, with or without a UGW).
  std::map<int, int> GatewayHops(bool fromSource = false) const {
    // A breadth-first walk that starts from all gateways at once, so the first visit to a node
    // gives its distance from the nearest one. In a chain gateway, 4, 9, node 4 gets 1 and node 9
    // gets 2. A node absent from the result is joined to no start.
    std::map<int, int> hops;
    std::deque<int> queue;
    for (const auto& [n, node] : nodes_)
      if (node.gateway || (fromSource && n == options_.source)) {
        hops[n] = 0;
        queue.push_back(n);
      }
    while (!queue.empty()) {
      const int n = queue.front();
      queue.pop_front();
      const auto it = neighbours_.find(n);
      // A node without accepted edges has no entry in neighbours_.
      if (it == neighbours_.end()) continue;
      for (const int m : it->second)
        if (!hops.count(m)) {
          hops[m] = hops[n] + 1;
          queue.push_back(m);
        }
    }
    return hops;
  }

  // Members are judged by the walk that may also start at the source, the source itself by the
  // walk from gateways alone; with the first walk the source would always be 0 hops away.
  void CheckReach() {
    if (nodes_.empty()) return;
    const std::map<int, int> hops = GatewayHops();
    // A member the source's own trees reach is covered without a gateway.
    const std::map<int, int> reach = GatewayHops(true);
    const int maxK = set_.MaxK;
    for (const auto& [n, node] : nodes_) {
      // A gateway that is a member is itself a start of the walk, so there is nothing to check.
      if (!node.member || node.gateway) continue;
      const auto it = reach.find(n);
      if (it == reach.end())
        Add(NetworkProblemKind::Reach, node.line,
            "member " + std::to_string(n) +
                " of MGroup1 is joined to no gateway; the routing cannot cover it at any K");
      else if (it->second > maxK)
        Add(NetworkProblemKind::Reach, node.line,
            "member " + std::to_string(n) + " of MGroup1 is " + std::to_string(it->second) +
                " hops from the nearest gateway or the source, beyond K = " +
                std::to_string(maxK) +
                " (MaxK); the routing cannot cover it");
    }
    // A source of 0 or less means that none is to be checked.
    if (options_.source <= 0) return;
    const auto src = nodes_.find(options_.source);
    if (src == nodes_.end()) {
      Add(NetworkProblemKind::Reach, 0,
          "the source node " + std::to_string(options_.source) +
              " is not in the network; the video starts there (give another with --source)");
      return;
    }
    // What follows are warnings, which HasFaults ignores; a source exactly startK hops from a
    // gateway gives none.
    const auto h = hops.find(options_.source);
    if (h == hops.end())
      Add(NetworkProblemKind::Reach, src->second.line,
          "the source node " + std::to_string(options_.source) +
              " is joined to no gateway; the routing finds no UGW at any K and covers only the "
              "members the source's own trees reach",
          true);
    else if (h->second > options_.startK)
      Add(NetworkProblemKind::Reach, src->second.line,
          "the nearest gateway is " + std::to_string(h->second) + " hops from the source node " +
              std::to_string(options_.source) + ", beyond the starting K = " +
              std::to_string(options_.startK) +
              ": the routing finds no UGW for access area 0 until its coverage loop has grown K "
              "to " +
              std::to_string(h->second) + " (or start with --k " + std::to_string(h->second) + ")",
          true);
  }

  std::string shown_;
  NetworkCheckOptions options_;
  SimulationParameters set_;
  std::vector<NetworkProblem> problems_;
  Count nodeCount_, edgeCount_;
  // These count the lines met in each section, including those that were refused, and so can
  // exceed the sizes of the maps.
  int nodeLines_ = 0, edgeLines_ = 0;
  int gateways_ = 0;
  // Being ordered by node number, the map also fixes the order in which CheckReach finds its
  // problems.
  std::map<int, Node> nodes_;
  std::map<std::pair<int, int>, int> edges_;  // the line of each pair
  std::map<int, std::vector<int>> neighbours_;
};

}  // namespace

std::vector<NetworkProblem> CheckNetworkLines(const std::vector<std::string>& lines,
                                              const std::string& shown,
                                              const NetworkCheckOptions& options) {
  return NetworkChecker(shown, options).Check(lines);
}

// A file that cannot be read or is no topology file becomes the only entry of the list, so callers
// handle it like any other problem; other exceptions pass through.
std::vector<NetworkProblem> CheckNetworkFile(const fs::path& file, const std::string& shown,
                                             const NetworkCheckOptions& options) {
  try {
    return CheckNetworkLines(ReadTopologyFileLines(file, shown), shown, options);
  } catch (const TopologyFileRefused& e) {
    return {e.Problem()};
  }
}

}  // namespace tess
