// The route command, run in process on a network written by the topology
// writer.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/Cli.h"
#include "support/TestForm.h"

namespace tess::test {
namespace {

struct Result {
  int rc;
  std::string out, err;
};

Result RunRoute(std::vector<std::string> args) {
  args.insert(args.begin(), {"tessaran-cli", "route"});
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int rc = cli::Run(static_cast<int>(argv.size()), argv.data(), out, err);
  return {rc, out.str(), err.str()};
}

// Source 1 with gateway 3 next to it and gateway 4 two hops out; member 9
// behind 4, gateway 6 with member 10 behind 9, gateway 11 with member 12 far
// away; every link 1 Mbps.
std::string WriteFourGateways(TestForm& f) {
  struct N { int n, x, y, type; bool member; };
  for (const N& s : {N{1, 100, 100, 0, false}, N{3, 150, 100, 1, false}, N{5, 100, 150, 0, false},
                     N{4, 150, 150, 1, false}, N{9, 200, 150, 0, true}, N{6, 250, 150, 1, false},
                     N{10, 300, 150, 0, true}, N{11, 500, 500, 1, false}, N{12, 550, 500, 0, true}}) {
    f->AddNode(s.n, s.x, s.y, s.type);
    f->NodeInformation[s.n - 1].IsMemberOfMulticastGroup[0] = s.member;
  }
  for (auto [a, b] : {std::pair{1, 3}, {1, 5}, {5, 4}, {4, 9}, {9, 6}, {6, 10}, {11, 12}})
    f->CreateEdge(a, b, 1.0f, 1);
  f->BuildTopologyText();
  const std::string file = (f.folder.path() / "four-gateways.txt").string();
  f->MemoNodeText.Lines.SaveToFile(file);
  return file;
}

TEST(RouteCommand, PrintsAreasUGWForwardersAndCoverage) {
  TestForm f;
  const std::string file = WriteFourGateways(f);
  const Result r = RunRoute({file, "--algorithm", "3", "--source", "1", "--k", "3"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "file: " + file + "\n" +
                       "algorithm: 3 (TIA Enh2)\n"
                       "source: 1\n"
                       "rate group: 0 (1 Mbps)\n"
                       "initial K: 3\n"
                       "final K: 3\n"
                       "UGW: 3 (hop count 1)\n"
                       "access areas: 4\n"
                       "area 0: gateways 3\n"
                       "  level 0: 1\n"
                       "  level 1: 3 5\n"
                       "area 1: gateways 4\n"
                       "  level 0: 4\n"
                       "  level 1: 9\n"
                       "area 2: gateways 6\n"
                       "  level 0: 6\n"
                       "  level 1: 10\n"
                       "area 3: gateways 11\n"
                       "  level 0: 11\n"
                       "  level 1: 12\n"
                       "forwarders: 4\n"
                       "  1 (area 0, hop count 0) -> 3\n"
                       "  4 (area 1, hop count 1) -> 9\n"
                       "  6 (area 2, hop count 1) -> 10\n"
                       "  11 (area 3, hop count 1) -> 12\n"
                       "unserved: none\n"
                       "coverage: 100 % (3 of 3 receivers)\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.err, "");
  // The same run again gives the same bytes.
  EXPECT_EQ(RunRoute({file, "--algorithm", "3", "--source", "1", "--k", "3"}).out, r.out);
}

TEST(RouteCommand, CaptionsRateGroupAndTheCoverageLoop) {
  TestForm f;
  const std::string file = WriteFourGateways(f);
  // K 1 covers nothing; K 2 reaches 9 and the secondary areas.
  Result r = RunRoute({file, "--algorithm", "LCRT Enh2", "--source", "1", "--rate-group", "0"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("algorithm: 6 (LCRT Enh2)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("initial K: 1\nfinal K: 2\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("access areas: 4\narea 0: gateways 3 4\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("area 1: empty\narea 2: empty\narea 3: gateways 6 11\n"), std::string::npos)
      << r.out;

  // In the 11 Mbps rate group no link of this network carries the stream.
  r = RunRoute({file, "--algorithm", "1", "--source", "1", "--k", "3", "--rate-group", "11 Mbps"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("rate group: 3 (11 Mbps)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("forwarders: 0\nunserved: 9 3 10 12\n"), std::string::npos) << r.out;

  r = RunRoute({file, "--algorithm", "1", "--source", "1", "--timing"});
  EXPECT_NE(r.err.find("routing time: "), std::string::npos) << r.err;
}

TEST(RouteCommand, RefusedInputs) {
  TestForm f;
  const std::string file = WriteFourGateways(f);

  // A source that is no node: refused before any routing, exit 1.
  Result r = RunRoute({file, "--algorithm", "1", "--source", "7"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.out.find("final K"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
            "error: --source 7: " + file + " has no node 7 (give a node of the network)");

  // Text where a number belongs: the conversion error is the message.
  r = RunRoute({file, "--algorithm", "1", "--source", "1", "--k", "three"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.out.find("final K"), std::string::npos) << r.out;

  // K 0 builds nothing, not even the source: no UGW; the loop goes on to K 2,
  // which finds one: a warning on stderr, not an error, and exit 0.
  r = RunRoute({file, "--algorithm", "1", "--source", "12", "--k", "0"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("final K: 2\nUGW: 11 (hop count 1)\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err,
            "warning: Access Area-0 had no GW to be assigned as UGW at a smaller K; a larger K "
            "found one\n");

  for (const char* bad : {"0", "9", "Fastest"})
    EXPECT_NE(RunRoute({file, "--algorithm", bad}).rc, 0) << bad;
  EXPECT_NE(RunRoute({file, "--algorithm", "1", "--rate-group", "4"}).rc, 0);
  EXPECT_NE(RunRoute({file}).rc, 0);  // the algorithm is required
  r = RunRoute({(f.folder.path() / "missing.txt").string(), "--algorithm", "1"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("error: "), std::string::npos);
}

}  // namespace
}  // namespace tess::test
