// `tessaran-cli topology`, run in process.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cli/Cli.h"
#include "support/TestForm.h"

namespace tess::test {
namespace {

struct CliResult {
  int rc;
  std::string out, err;
};

// Takes what follows the subcommand and puts the program name and `topology` in front. The
// pointers in argv point into the strings of args, so args must not change once argv is being
// filled.
CliResult RunTopology(std::vector<std::string> args) {
  args.insert(args.begin(), {"tessaran-cli", "topology"});
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int rc = cli::Run(static_cast<int>(argv.size()), argv.data(), out, err);
  return {rc, out.str(), err.str()};
}

// Binary mode leaves line ends as they are, so two files compare byte for byte. A path that cannot
// be opened gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(TopologyCommand, SummaryOfACleanFileAndWriteBack) {
  TempFolder dir;
  const std::string out = (dir.path() / "copy.txt").string();
  const CliResult r = RunTopology({ExamplePath("small-a.txt"), "--write", out});
  EXPECT_EQ(r.rc, 0) << r.err;
  // The numbers agree with one another: 4 gateways and 10 others make 14 nodes, and the four
  // rates' 2 + 5 + 5 + 6 links make 18 edges. The line end in a part keeps 14 from matching 140.
  for (const char* line : {"nodes: 14\n", "gateways: 4 (1 2 3 4)\n", "non-gateway nodes: 10\n",
                           "edges: 18\n", "  value 11: 2\n", "  value 5.5: 5\n", "  value 2: 5\n",
                           "  value 1: 6\n", "  MGroup1: 4 (6 8 10 13)\n", "  MGroup10: 0\n",
                           "messages: 0\n"})
    EXPECT_TRUE(Has(r.out, line)) << line << "\n" << r.out;
  EXPECT_EQ(ReadFile(out), ReadFile(ExamplePath("small-a.txt")));
}

TEST(TopologyCommand, ReaderMessagesAreListedAndMakeTheReadUnclean) {
  const CliResult r = RunTopology({FixturePath("edge-missing-node.txt")});
  // Code 3 stands for a read that reached its end with messages, apart from the 1 of a read that
  // stopped.
  EXPECT_EQ(r.rc, 3);
  EXPECT_TRUE(Has(r.out, "edges: 2\n"));
  EXPECT_TRUE(Has(r.out, "messages: 3\n"));
  EXPECT_TRUE(Has(r.out, "  Edge creation error | Node-9 does not exist, so the edge 1-9 was not created\n"))
      << r.out;
}

TEST(TopologyCommand, StoppedReadNamesTheLineAndWritesNothing) {
  TempFolder dir;
  const std::string out = (dir.path() / "copy.txt").string();
  const CliResult r = RunTopology({FixturePath("comma-decimal.txt"), "--write", out});
  EXPECT_EQ(r.rc, 1);
  EXPECT_TRUE(Has(r.out, "edges: 1\n"));  // what was read before the error
  EXPECT_TRUE(Has(r.err, "error: reading stopped at line 11: ")) << r.err;
  EXPECT_TRUE(Has(r.err, "5,5")) << r.err;
  // The partial summary goes to the output, but a copy of half a network must not reach the disk.
  EXPECT_FALSE(std::filesystem::exists(out));

  const CliResult missing = RunTopology({(dir.path() / "none.txt").string()});
  EXPECT_EQ(missing.rc, 1);
  EXPECT_TRUE(Has(missing.err, "error: ")) << missing.err;
}

TEST(TopologyCommand, FilesWithoutHeaderLinesAreRefusedAndABomIsSkipped) {
  TempFolder dir;
  for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
           {"plain.txt", "just some notes\r\n"}, {"empty.txt", ""}, {"bytes.bin", "\x01\x02\xff"}}) {
    dir.Write(name, bytes);
    // The three rounds share one target path, which works because no round may create it.
    const std::string out = (dir.path() / "copy.txt").string();
    const CliResult r = RunTopology({(dir.path() / name).string(), "--write", out});
    EXPECT_EQ(r.rc, 1) << name;
    EXPECT_TRUE(Has(r.err, "is not a topology file")) << r.err;
    // Unlike a read that stops midway, a refused file gets no summary.
    EXPECT_FALSE(Has(r.out, "nodes: ")) << r.out;
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  // The three bytes are the UTF-8 byte order mark. The node count shows that the first header line
  // is still recognised behind them.
  dir.Write("bom.txt", "\xEF\xBB\xBF" + ReadFile(ExamplePath("small-a.txt")));
  const CliResult bom = RunTopology({(dir.path() / "bom.txt").string()});
  EXPECT_EQ(bom.rc, 0) << bom.err;
  EXPECT_TRUE(Has(bom.out, "nodes: 14\n")) << bom.out;
}

TEST(TopologyCommand, ParameterSetAndUsage) {
  // The option stands before the subcommand, a place RunTopology cannot fill, so the argument list
  // is built by hand.
  std::vector<std::string> args = {"tessaran-cli", "--parameter-set", "B", "topology",
                                   ExamplePath("small-a.txt")};
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  EXPECT_EQ(cli::Run(static_cast<int>(argv.size()), argv.data(), out, err), 0);
  EXPECT_TRUE(Has(out.str(), "nodes: 14\n"));
  EXPECT_NE(RunTopology({}).rc, 0);  // FILE is required
}

}  // namespace
}  // namespace tess::test
