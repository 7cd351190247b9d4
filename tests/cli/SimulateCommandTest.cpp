// `tessaran-cli simulate`, run in process.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/Cli.h"
#include "support/TestForm.h"

namespace tess::test {
namespace {

struct CliResult {
  int rc;
  std::string out, err;
};

// Runs the command line inside the test process: the program name and the subcommand go in front
// of `args`, and the two string streams take what would go to stdout and stderr.
CliResult RunSimulate(std::vector<std::string> args) {
  args.insert(args.begin(), {"tessaran-cli", "simulate"});
  std::vector<const char*> argv;
  // The pointers borrow from the strings in `args`, so `args` must not change between here and the
  // return of cli::Run.
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int rc = cli::Run(static_cast<int>(argv.size()), argv.data(), out, err);
  return {rc, out.str(), err.str()};
}

// Counts overlapping matches too, because the search resumes one character after each hit: "aa" is
// found twice in "aaa".
int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

// Source 1 and member 2 one 1 Mbps hop apart, gateway 3 next to the source.
std::string WriteOneHop(const TempFolder& dir) {
  TestForm f;
  f->AddNode(1, 100, 100, 0);
  f->AddNode(2, 160, 100, 0);
  f->AddNode(3, 100, 160, 1);
  f->CreateEdge(1, 2, 1.0f, 1);
  f->CreateEdge(1, 3, 1.0f, 1);
  // Nodes are numbered from 1 but this array from 0, so index 1 is node 2, the member.
  f->NodeInformation[1].IsMemberOfMulticastGroup[0] = true;
  // The file is saved from the memo's text, so nodes, edges and membership are all set before the
  // text is built.
  f->BuildTopologyText();
  const std::string file = (dir.path() / "one-hop.txt").string();
  f->MemoNodeText.Lines.SaveToFile(file);
  return file;
}

TEST(SimulateCommand, OneHopVideoStreamAlone) {
  TempFolder dir;
  const CliResult r = RunSimulate({WriteOneHop(dir), "--algorithm", "TIA Enh1", "--source", "1",
                                   "--simulations", "2", "--data-traffic", "off"});
  EXPECT_EQ(r.rc, 0) << r.err;
  for (const char* line :
       {"algorithm: 2 (TIA Enh1)\n", "source: 1\n", "initial K: 1\n", "data traffic: off\n",
        "multicast rate: 1 Mbps\n", "simulations: 2\n",
        "average: delay 13206 us, jitter 0 us, throughput 120 kbit/s, coverage 100 %, "
        "delivery 100 %\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  // Starting the pattern at "events): " leaves out the "average: " line, so the count is that of
  // the simulations alone, here the 2 asked for.
  EXPECT_EQ(CountOf(r.out, "events): delay 13206 us, jitter 0 us, throughput 120 kbit/s, "
                           "coverage 100 %, delivery 100 %\n"),
            2)
      << r.out;
}

// The link is 1 Mbps: at a multicast rate of 2 Mbps the member is in the tree
// (covered) but no forwarder can send to it, so it receives nothing. The
// delay of 0 hides that; the delivery ratio shows it.
TEST(SimulateCommand, MulticastRateOption) {
  TempFolder dir;
  const CliResult r = RunSimulate({WriteOneHop(dir), "--algorithm", "2", "--source", "1",
                                   "--simulations", "1", "--data-traffic", "off",
                                   "--multicast-rate", "2"});
  // A run in which the member receives nothing is still a success; only the figures tell.
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("multicast rate: 2 Mbps\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("average: delay 0 us, jitter 0 us, throughput 0 kbit/s, coverage 100 %, "
                       "delivery 0 %\n"),
            std::string::npos)
      << r.out;
  // A rate of 3 is refused as a bad option value, with exit code 2.
  EXPECT_EQ(RunSimulate({WriteOneHop(dir), "--algorithm", "2", "--multicast-rate", "3"}).rc, 2);
}

TEST(SimulateCommand, SameInputSameBytesEveryVariant) {
  for (int a = 1; a <= 8; ++a) {
    SCOPED_TRACE(a);
    const std::vector<std::string> args = {ExamplePath("base-a.txt"), "--algorithm",
                                           std::to_string(a), "--simulations", "2"};
    // Both runs share this process, so state that the first leaves behind and the second picks up
    // would show as a difference in the output.
    const CliResult first = RunSimulate(args);
    const CliResult second = RunSimulate(args);
    EXPECT_EQ(first.rc, 0) << first.err;
    EXPECT_EQ(first.out, second.out);
    // Two simulation lines and the average line make 3.
    EXPECT_EQ(CountOf(first.out, "coverage 100 %"), 3) << first.out;
    EXPECT_EQ(first.out.find("nan"), std::string::npos);
    EXPECT_EQ(first.out.find(" -"), std::string::npos) << "no negative figure";
  }
}

// The data traffic is on by default; off leaves the video stream alone, and
// the default run has NumOfSimulationsPerTopology simulations.
TEST(SimulateCommand, DefaultsAndDataTrafficSwitch) {
  const CliResult on = RunSimulate({ExamplePath("base-a.txt"), "--algorithm", "8"});
  const CliResult off =
      RunSimulate({ExamplePath("base-a.txt"), "--algorithm", "8", "--data-traffic", "off"});
  EXPECT_EQ(on.rc, 0) << on.err;
  EXPECT_NE(on.out.find("data traffic: on\nmulticast rate: 1 Mbps\nsimulations: 10\n"),
            std::string::npos)
      << on.out;
  // The space after "simulation" keeps the heading "simulations: 10" out of the count.
  EXPECT_EQ(CountOf(on.out, "simulation "), 10);
  EXPECT_NE(on.out.find("simulation 10 ("), std::string::npos);
  EXPECT_EQ(off.rc, 0) << off.err;
  EXPECT_NE(on.out, off.out);
  // Without background traffic every simulation plays out the same.
  const size_t first = off.out.find("): delay");
  // Takes the first simulation's figures, from "): delay" to the end of its line. The average line
  // has no ")" before its delay, so it cannot add to the 10 matches expected below.
  const std::string figures = off.out.substr(first, off.out.find('\n', first) - first);
  EXPECT_EQ(CountOf(off.out, figures), 10) << off.out;
}

TEST(SimulateCommand, RefusedInput) {
  // Exit code 2 goes with an option value that is not accepted, 1 with an input file that cannot
  // be read.
  struct Case {
    std::vector<std::string> args;
    int rc;
    const char* err;
  } cases[] = {
      {{ExamplePath("base-a.txt"), "--algorithm", "9"}, 2, "takes 1..8"},
      {{ExamplePath("base-a.txt"), "--algorithm", "1", "--simulations", "1001"}, 2, "1 to 1000"},
      {{ExamplePath("base-a.txt"), "--algorithm", "1", "--data-traffic", "no"}, 2, "no"},
      {{"no-such-file.txt", "--algorithm", "1"}, 1, "error: "},
  };
  for (const Case& c : cases) {
    // The missing-file case has only three arguments, so the size is checked before args[3] and
    // args[4] are used.
    SCOPED_TRACE(c.args[2] + " " + (c.args.size() > 3 ? c.args[3] + " " + c.args[4] : ""));
    const CliResult r = RunSimulate(c.args);
    EXPECT_EQ(r.rc, c.rc);
    // Both streams are searched, as a case does not say which one carries its message.
    EXPECT_NE((r.out + r.err).find(c.err), std::string::npos) << r.out << r.err;
    EXPECT_EQ(r.out.find("simulation 1"), std::string::npos);
  }
  // A source that is not a node is refused before anything runs.
  for (const char* source : {"x", "999"}) {
    // "x" is no number and "999" is a number without a node; both end with 1, not with the 2 of
    // the option values above.
    const CliResult r = RunSimulate(
        {ExamplePath("base-a.txt"), "--algorithm", "2", "--source", source, "--simulations", "1"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.out.find("average:"), std::string::npos);
    // rfind from position 0 can match only at the start, so the error must be the first thing on
    // stderr.
    EXPECT_EQ(r.err.rfind("error: --source ", 0), 0u) << r.err;
  }
}

}  // namespace
}  // namespace tess::test
