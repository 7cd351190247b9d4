// The network check of a user's file and the one reader of its bytes, through
// `tessaran-cli topology` as a user runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "cli/Cli.h"
#include "support/TestForm.h"
#include "topology/TopologyFile.h"

namespace tess::test {
namespace {

// Network files, whole and damaged, are run through the command line in process, and the exit
// status, stdout and stderr are compared with what a user should see. Most inputs are made from
// base-a.txt: BaseA splits it into lines, Put or a vector edit damages one spot, Joined turns the
// lines back into bytes, and Cli runs a command on the result. The tests tell two outcomes apart:
// status 3 for a network with problems, and status 1 for something that is no topology file or
// cannot be read. The last test holds the check against the form's own reader.
struct CliResult {
  int rc;
  std::string out, err;
};

// Takes the arguments by value, so putting the program name in front leaves the caller's list
// alone. argv points into the strings of args, which therefore must not change once the pointers
// are taken.
CliResult Cli(std::vector<std::string> args) {
  args.insert(args.begin(), "tessaran-cli");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int rc = cli::Run(static_cast<int>(argv.size()), argv.data(), out, err);
  return {rc, out.str(), err.str()};
}

// Opened in binary so that CR, LF and NUL bytes arrive unchanged; a file that cannot be opened
// gives an empty string.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// base-a.txt as lines (CR LF): 1-2 the counts, 5-17 nodes 1-7 (GWs) and
// 12-17, 19 the edge header, 20-30 the 11 edges.
std::vector<std::string> BaseA() {
  std::vector<std::string> lines;
  std::istringstream in(Bytes(ExamplePath("base-a.txt")));
  for (std::string l; std::getline(in, l);) {
    // The CR goes here because Joined adds CR LF to each line; keeping it would double the CR.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines, size_t count = std::string::npos) {
  std::string s;
  for (size_t i = 0; i < lines.size() && i < count; ++i) s += lines[i] + "\r\n";
  return s;
}

// Replaces the text at a 1-based column of a line, keeping its length.
void Put(std::vector<std::string>& lines, int line, int column, const std::string& text) {
  // The text overwrites as many characters as it has, so later columns stay in place. In "Active
  // Edge Number= 11" the count starts at column 21, and "10" there changes just the digits. A
  // column past the end of the line throws std::out_of_range.
  lines[static_cast<size_t>(line - 1)].replace(static_cast<size_t>(column - 1), text.size(), text);
}

// Without a line end find gives npos, and substr then returns the whole string.
std::string FirstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

// One damaged input and the answer expected for it. The text in first begins right after the file
// name, with ":line:" for a problem inside a network or with " is not" for a file refused as a
// whole.
struct BrokenFile {
  const char* name;
  std::function<std::string()> bytes;
  int rc;
  std::string first;  // the start of the first line on stderr, after "error: <file>"
};

// Cases with status 3 damage one thing in base-a.txt and correct the header counts where another
// message would otherwise come first. Cases with status 1 are no networks at all. Strings holding
// NUL bytes are given with their length, since a plain literal would end at the first NUL, and
// literals are split after a hex escape so that the next letter is not read as part of it.
std::vector<BrokenFile> BrokenFiles() {
  return {
      {"node type 7",
       [] {
         auto l = BaseA();
         // Column 46 holds NodeType.
         Put(l, 13, 46, "7");  // node 13
         return Joined(l);
       },
       3, ":13: node 13 has NodeType 7; a node line needs 0 (node) or 1 (GW)"},
      {"cut at a line boundary",
       [] { return Joined(BaseA(), 16); },
       3,
       ":1: the header promises 13 nodes and 11 edges, the file holds 12 node lines and 0 edge "
       "lines: the file may be cut short"},
      {"more edges than the header says",
       [] {
         auto l = BaseA();
         Put(l, 2, 21, "10");
         return Joined(l);
       },
       3, ":2: the header promises 13 nodes and 10 edges, the file holds 13 node lines and 11 "
          "edge lines: the header counts are wrong"},
      {"outside the area",
       [] {
         auto l = BaseA();
         // Four digits replace four, so the fields after XCoord keep their columns.
         Put(l, 11, 20, "4500");  // node 7 at x 1050
         return Joined(l);
       },
       3, ":11: node 7 lies at (4500, 580), outside the simulation area (x 22 ... 1148, y 20 ... 638)"},
      {"edge rate 3",
       [] {
         auto l = BaseA();
         Put(l, 20, 75, "3");
         return Joined(l);
       },
       3, ":20: edge 1-15 has EdgeValue 3; a link runs at 11, 5.5, 2 or 1 Mbps"},
      {"duplicate node",
       [] {
         auto l = BaseA();
         l.insert(l.begin() + 17, l[15]);  // node 16 again, after node 17
         // The node count rises from 13 to 14 with the extra line, so the duplicate is the first
         // problem reported and not a wrong count.
         Put(l, 1, 21, "14");
         return Joined(l);
       },
       3, ":18: node 16 is listed twice (first at line 16)"},
      {"edge to a missing node",
       [] {
         auto l = BaseA();
         Put(l, 20, 45, "99");  // edge 1-15 becomes 1-99
         return Joined(l);
       },
       3, ":20: edge 1-99: node 99 is not in the file's nodes"},
      {"node number beyond the capacity",
       [] {
         auto l = BaseA();
         // Overwrites "17" and the blank behind it, so the three digits still end well before the
         // next column.
         Put(l, 17, 1, "151");  // node 17
         return Joined(l);
       },
       3, ":17: node 151: a node number lies between 1 and 150 (MAXNODENUM)"},
      {"member no gateway reaches",
       [] {
         auto l = BaseA();
         for (int line : {29, 23, 21}) l.erase(l.begin() + line - 1);  // every edge of node 17
         // 11 edges less the 3 erased.
         l[1] = "Active Edge Number= 8";
         return Joined(l);
       },
       3, ":17: member 17 of MGroup1 is joined to no gateway"},
      {"a line the reader stops at",
       [] {
         auto l = BaseA();
         Put(l, 22, 75, "x");
         return Joined(l);
       },
       3, ":22: the reader stops here: 'x' is not a valid floating point value"},
      {"empty", [] { return std::string(); }, 1, " is not a topology file: it is empty; "},
      {"binary", [] { return std::string("\x7f" "ELF\x02\x01\x01\0\0\xff\r\n", 12); }, 1,
       " is not a topology file: it holds binary data (a NUL byte at offset 7)"},
      {"HTML", [] { return std::string("<!DOCTYPE html>\n<html><body>404</body></html>\n"); }, 1,
       " is not a topology file: it holds neither the node header line nor the edge header line; "
       "a topology file holds the lines \"Active Node Number= N\""},
      {"tab-separated",
       [] { return std::string("NodeNum\tXCoord\tYCoord\tNodeType\n1\t200\t200\t1\n"); }, 1,
       " is not a topology file: it holds neither the node header line nor the edge header line "
       "(its fields are separated by tabs)"},
      {"Latin-1 text", [] { return std::string("N\xf6" "dliste f\xfcr Stra\xdf" "e\r\n"); }, 1,
       " is not a topology file: it holds neither"},
      {"UTF-16", [] { return std::string("\xff\xfe" "A\0c\0", 6); }, 1,
       " is not a topology file: it is UTF-16 text"},
  };
}

TEST(TopologyCheck, EveryProblemOfABrokenFileWithItsLine) {
  TempFolder dir;
  for (const BrokenFile& c : BrokenFiles()) {
    SCOPED_TRACE(c.name);
    const std::string file = (dir.path() / "net.txt").string();
    // The same name is written again for each case, so only the bytes differ between runs.
    dir.Write("net.txt", c.bytes());
    const CliResult r = Cli({"topology", "--check", file});
    EXPECT_EQ(r.rc, c.rc) << r.err;
    // rfind with position 0 matches only at the start. Just the first line is compared, because
    // one damaged spot can lead to further problems, as a dropped node does for its edges.
    EXPECT_EQ(FirstLine(r.err).rfind("error: " + file + c.first, 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
    // The summary says so too, and never exits 0 on such a file.
    const CliResult plain = Cli({"topology", file});
    EXPECT_NE(plain.rc, 0);
    // With status 3 the summary still appears on stdout and lists the problem, indented by two
    // blanks. With status 1 stdout stays empty and the reason goes to stderr.
    if (c.rc == 3) {
      EXPECT_NE(plain.out.find("  " + file + c.first), std::string::npos) << plain.out;
    } else {
      EXPECT_EQ(plain.out, "");
      EXPECT_EQ(FirstLine(plain.err).rfind("error: " + file + c.first, 0), 0u) << plain.err;
      // simulate names the file as what it is, not a missing source node.
      const CliResult s = Cli({"simulate", file, "--algorithm", "2", "--simulations", "1"});
      EXPECT_EQ(s.rc, 1);
      EXPECT_NE(s.err.find(file + c.first), std::string::npos) << s.err;
    }
  }
}

TEST(TopologyCheck, JsonListsTheSameProblems) {
  TempFolder dir;
  auto l = BaseA();
  Put(l, 13, 46, "7");
  dir.Write("net.txt", Joined(l));
  const CliResult r = Cli({"topology", "--check", (dir.path() / "net.txt").string(), "--format", "json"});
  EXPECT_EQ(r.rc, 3);
  // In JSON form the problems go to stdout, so stderr is empty even with status 3.
  EXPECT_EQ(r.err, "");
  // Node 13 dropped: its two edges have a missing end.
  EXPECT_NE(r.out.find("{\"line\": 13, \"kind\": \"node-type\", \"warning\": false, \"message\": "
                       "\"node 13 has NodeType 7;"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("{\"line\": 27, \"kind\": \"edge-ends\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("{\"line\": 28, \"kind\": \"edge-ends\""), std::string::npos) << r.out;
}

TEST(TopologyCheck, BundledNetworksAreClean) {
  for (const char* name : {"base-a.txt", "base-b.txt"}) {
    const CliResult r = Cli({"topology", "--check", ExamplePath(name)});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.err, "");
  }
  // small-a's source is 3 hops from a gateway: the coverage loop recovers,
  // so it is a warning that leaves the exit status 0.
  const CliResult small = Cli({"topology", "--check", ExamplePath("small-a.txt")});
  EXPECT_EQ(small.rc, 0);
  EXPECT_EQ(FirstLine(small.err).rfind("warning: " + ExamplePath("small-a.txt") +
                                           ":16: the nearest gateway is 3 hops from the source "
                                           "node 12, beyond the starting K = 1",
                                       0),
            0u)
      << small.err;
  // Starting at K = 3 covers the 3 hops, so the warning goes away.
  EXPECT_EQ(Cli({"topology", "--check", ExamplePath("small-a.txt"), "--k", "3"}).err, "");
}

TEST(TopologyCheck, LineEndsAndAByteOrderMarkReadAlikeOnEveryCommand) {
  TempFolder dir;
  const std::string crlf = Bytes(ExamplePath("base-a.txt"));
  // Three variants of the CR LF text: "a\r\n" becomes "a\n" in lf, "a\r\r\n" in crcrlf and "a\r"
  // in cr.
  std::string lf, crcrlf, cr;
  for (const char c : crlf) {
    if (c != '\r') lf += c;
    crcrlf += c == '\n' ? "\r\n" : std::string(1, c);
    if (c != '\n') cr += c;
  }
  const std::vector<std::pair<std::string, std::string>> files = {
      {"crlf.txt", crlf}, {"lf.txt", lf}, {"crcrlf.txt", crcrlf}, {"cr.txt", cr},
      {"bom.txt", "\xEF\xBB\xBF" + crlf}};
  const CliResult reference = Cli({"simulate", ExamplePath("base-a.txt"), "--algorithm", "2",
                                   "--simulations", "1"});
  ASSERT_EQ(reference.rc, 0) << reference.err;
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    dir.Write(name, bytes);
    const std::string file = (dir.path() / name).string();
    const CliResult t = Cli({"topology", file});
    EXPECT_EQ(t.rc, 0) << t.err;
    EXPECT_NE(t.out.find("nodes: 13\n"), std::string::npos) << t.out;
    EXPECT_NE(t.out.find("edges: 11\n"), std::string::npos) << t.out;
    EXPECT_NE(t.out.find("problems: 0\n"), std::string::npos) << t.out;
    EXPECT_EQ(Cli({"topology", "--check", file}).rc, 0);
    // The same network reaches the engine: the figures after the file line.
    const CliResult s = Cli({"simulate", file, "--algorithm", "2", "--simulations", "1"});
    EXPECT_EQ(s.rc, 0) << s.err;
    // The first output line is cut off on both sides because it names the file, and the paths
    // differ.
    EXPECT_EQ(s.out.substr(s.out.find('\n')), reference.out.substr(reference.out.find('\n')));
  }
}

TEST(TopologyCheck, FilesThatAreNoFilesAreNamedAndNothingIsWritten) {
  TempFolder dir;
  const std::string out = (dir.path() / "copy.txt").string();
  std::filesystem::create_directory(dir.path() / "folder");
  // Opening a pipe for reading normally waits for a writer, and there is none here, so the kind of
  // file has to be found out before it is opened or the test would hang.
  ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
  // The link targets are relative and need not exist when the link is made, so the two links can
  // point at each other.
  std::filesystem::create_symlink("loop-b", dir.path() / "loop-a");
  std::filesystem::create_symlink("loop-a", dir.path() / "loop-b");
  std::filesystem::create_symlink("nowhere", dir.path() / "dangling");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"folder", " is a folder, not a file"},
      {"pipe", " is a named pipe (FIFO), not a file"},
      {"loop-a", " cannot be read: its symbolic links lead round in a loop"},
      {"dangling", " is a symbolic link to nothing"},
      {"missing.txt", " does not exist"}};
  for (const auto& [name, why] : cases) {
    SCOPED_TRACE(name);
    const std::string file = (dir.path() / name).string();
    const CliResult r = Cli({"topology", file, "--write", out});
    EXPECT_EQ(r.rc, 1);
    // The whole of stderr is compared, so a further message would fail the test as well.
    EXPECT_EQ(r.err, "error: " + file + why + "\nnothing written to " + out + "\n");
    EXPECT_FALSE(std::filesystem::exists(out));
    const CliResult c = Cli({"topology", "--check", file});
    EXPECT_EQ(c.rc, 1);
    EXPECT_EQ(FirstLine(c.err), "error: " + file + why);
    const CliResult s = Cli({"simulate", file, "--algorithm", "2"});
    EXPECT_EQ(s.rc, 1);
    EXPECT_NE(s.err.find(file + why), std::string::npos) << s.err;
  }
}

TEST(TopologyCheck, TheFormsReaderReadsWhatTheCheckReads) {
  // Every node and edge the check lets through is one the form's reader
  // creates, and the problems name exactly the lines it skips.
  auto l = BaseA();
  Put(l, 13, 46, "7");
  Put(l, 20, 45, "99");
  const std::vector<NetworkProblem> problems = CheckNetworkLines(l, "net.txt");
  std::vector<int> lines;
  for (const NetworkProblem& p : problems) lines.push_back(p.line);
  // Without node 13 and edge 1-15, members 15 and 16 are cut off.
  EXPECT_EQ(lines, (std::vector<int>{13, 15, 16, 20, 27, 28}));
  TestForm f;
  f->MemoNodeText.Lines.Items = l;
  f->ParseTopologyText();
  EXPECT_EQ(f->NumOfActiveNodes, 12);
  EXPECT_EQ(f->NumOfActiveEdges, 8);
}

}  // namespace
}  // namespace tess::test
