// The trace file read back: a written trace parses into the rows the writer
// made, and a file that is not a whole trace is refused with its line.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/Cli.h"
#include "support/TestForm.h"
#include "trace/TraceReader.h"

namespace tess::test {
namespace {

int Cli(std::initializer_list<std::string> args, std::string* err = nullptr) {
  std::vector<const char*> argv{"tessaran-cli"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, e;
  const int status = cli::Run(static_cast<int>(argv.size()), argv.data(), out, e);
  if (err) *err = e.str();
  return status;
}

TEST(TraceReader, ReadsWhatSimulateWrote) {
  TempFolder dir;
  const std::string file = (dir.path() / "a.csv").string();
  ASSERT_EQ(Cli({"simulate", ExamplePath("base-a.txt"), "--algorithm", "4", "--simulations", "1",
                 "--trace", file}),
            0);
  trace::Trace t;
  std::string error;
  ASSERT_TRUE(trace::ReadTrace(file, t, error)) << error;
  EXPECT_EQ(t.header.variant, 4);
  EXPECT_EQ(t.header.parameterSet, "A");
  EXPECT_EQ(t.header.IntParameter("SimulationDuration", 0), 100);
  EXPECT_EQ(t.header.state, "draws=0");
  EXPECT_FALSE(t.header.nodes.empty());
  EXPECT_FALSE(t.header.links.empty());
  ASSERT_TRUE(t.hasRouting);
  EXPECT_GT(t.routing.forwarders.size(), 0u);
  EXPECT_TRUE(t.Finished());
  EXPECT_EQ(t.rows.back().time, 100000000);
  // Every send has its end, at begin + airtime, unless it is still on air.
  int sends = 0, ends = 0;
  for (const trace::Row& r : t.rows) {
    sends += r.event == trace::Event::Send;
    ends += r.event == trace::Event::End;
    if (r.event == trace::Event::Send) {
      EXPECT_EQ(r.end, r.time + r.airtime);
      EXPECT_GE(r.numPeers, 1);
    }
  }
  EXPECT_GT(sends, 1000);
  EXPECT_LE(sends - ends, 20);
}

TEST(TraceReader, RefusesWhatIsNoWholeTrace) {
  const std::string head = "# tessaran trace: 1\n# variant: 2\n";
  const std::string columns = std::string(trace::kColumns) + "\n";
  struct Case {
    std::string bytes, reason;
  } cases[] = {
      {"", ": the file is empty"},
      {"time_us,event\n1,send\n", ":1: not a trace file"},
      {"# tessaran trace: 2\n", ":1: trace format 2; this program reads format 1"},
      {head, ":2: the file ends before its column line"},
      {head + "time,event\n", ":3: the column line is"},
      {head + columns + "10,send,3,video,0,0,100,0,110,,4 5\n5,end,3,video,0,0,100,,,,4 5\n",
       ":5: the time goes back"},
      {head + columns + "10,jump,3,,,,,,,,\n", ":4: unknown event \"jump\""},
      {head + columns + "10,send,3,video,x,0,100,0,110,,4\n", ":4: a number column"},
      {head + columns + "10,send,3,video,0,0,100,0,110,,4;5\n", ":4: the peers are not"},
      {head + columns + "10,routing,3,,1,,,,,,\"{\"\"final_k\"\": 1}\"\n", ":4: the routing: "},
      // A last line without its newline: cut halfway through a number, at a
      // field's end (it would parse), or in the header.
      {head + columns + "10,send,3,video,0,0,100,0,110,,4\n20,send,3,vid", ":5: the trace is cut short"},
      {head + columns + "10,send,3,video,0,0,100,0,110,,4", ":4: the trace is cut short"},
      {head + "# varia", ":3: the trace is cut short"},
      // A fault before the cut is told as it is.
      {head + columns + "10,jump,3,,,,,,,,\n20,send", ":4: unknown event \"jump\""},
  };
  for (const Case& c : cases) {
    trace::Trace t;
    std::string error;
    EXPECT_FALSE(trace::ParseTrace(c.bytes, "t.csv", t, error)) << c.bytes;
    EXPECT_EQ(error.rfind("t.csv" + c.reason, 0), 0u) << error;
  }
}

}  // namespace
}  // namespace tess::test
