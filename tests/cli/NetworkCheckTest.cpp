// A user's network with faults stops every command that runs work on it
// before anything is made: each fault named at its line, then that nothing
// was written; the results folder is not even created.
#include <gtest/gtest.h>

#include "cli/CliRun.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

TEST(NetworkCheck, AFaultyNetworkStopsEveryRunBeforeItsFolderIsMade) {
  TempFolder work;
  const std::string bad = FixturePath("out-of-range-node.txt");
  const std::string d = (work.path() / "D").string();
  const std::vector<std::vector<std::string>> commands = {
      {"experiment", "--base", bad, "--dir", d, "--trials", "1", "--simulations", "1"},
      {"experiment", "--base", bad, "--dir", d, "--trials", "1", "--simulations", "1", "--jobs",
       "2"},
      {"generate-sets", bad, "--dir", d, "--trials", "1"},
      {"plan", "--base", bad, "--dir", d, "--trials", "1", "--simulations", "1"},
      {"trial-experiment", bad, "--algorithm", "2", "--dir", d, "--trials", "1"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0]);
    const CliRunResult r = RunCli(args);
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(Has(r.err, "error: " + bad + ":6: node 151: ")) << r.err;
    EXPECT_TRUE(Has(r.err, "error: " + bad + ":13: edge 1-151: ")) << r.err;
    EXPECT_TRUE(Has(r.err, " network " + bad + " has 5 problems (above); nothing was written."))
        << r.err;
    // The command line says how to run it all the same.
    EXPECT_TRUE(Has(r.err, " and run again, or run with --accept-network-problems\n")) << r.err;
    EXPECT_FALSE(fs::exists(d)) << d;
  }
}

}  // namespace
}  // namespace tess::test
