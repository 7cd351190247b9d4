// What a task hands on when it has written its result file, and the rows
// file made of it: the same numbers as the result file, every simulation's
// figures, and nothing but a whole file read back.
#include <gtest/gtest.h>

#include <sstream>

#include "app/Files.h"
#include "experiment/SmallNetworks.h"
#include "experiment/TaskRows.h"

namespace tess::test {
namespace {

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

std::vector<std::string> FileLines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST(TaskRecord, EveryTaskHandsOnItsResultFileAndTheFiguresBehindIt) {
  TestForm f;
  // Two topologies a trial (38 and 42 non-GW nodes), two trials.
  for (int t = 1; t <= 2; ++t)
    for (int k = 1; k <= 2; ++k) {
      TestForm maker;
      BuildCore(*maker, 32 + 4 * k);
      maker->WorkingFolder = f.folder.path();
      SaveNetwork(*maker, SetFile(t, k));
    }
  std::vector<TaskRecord> records;
  ExperimentOptions o;
  o.trials = 2;
  o.simulations = 2;
  o.firstAlgorithm = 1;
  o.lastAlgorithm = 2;
  o.onTaskFinished = [&](const TaskRecord& r) {
    // The file is on disk, whole, when the task says it is done.
    EXPECT_EQ(f.folder.Read(r.resultFile), r.resultBytes);
    records.push_back(r);
  };
  ASSERT_TRUE(f->Invoke([&] { f->RunExperiment(o); })) << f.host.Messages.front();
  ASSERT_EQ(records.size(), 4u);
  const int order[][2] = {{2, 1}, {2, 2}, {3, 1}, {3, 2}};
  for (size_t i = 0; i < records.size(); ++i) {
    const TaskRecord& r = records[i];
    SCOPED_TRACE(r.resultFile);
    EXPECT_EQ(r.variant, order[i][0]);
    EXPECT_EQ(r.trial, order[i][1]);
    EXPECT_EQ(r.resultFile, "ResultingMatlabDataTrial" + std::to_string(r.trial) + "Alg" +
                                std::to_string(r.variant) + ".txt");
    ASSERT_EQ(r.topologies.size(), 2u);
    EXPECT_EQ(r.topologies[0].nonGWNodes, 38);
    EXPECT_EQ(r.topologies[1].nonGWNodes, 42);
    for (const TopologyFigures& t : r.topologies) EXPECT_EQ(t.simulations.size(), 2u);

    // The rows hold the result file's numbers, text for text.
    const std::string text = TaskRowsText(r, "run1");
    const auto rows = ParseTaskRows(text);
    ASSERT_TRUE(rows.has_value()) << text;
    EXPECT_EQ(rows->run, "run1");
    EXPECT_EQ(rows->resultChecksum, ContentChecksum(r.resultBytes));
    const auto lines = FileLines(r.resultBytes);
    ASSERT_EQ(lines.size(), 5u);
    for (size_t k = 0; k < 2; ++k) {
      const TaskRows::Topology& t = rows->topologies[k];
      EXPECT_EQ(std::to_string(t.nonGWNodes), Words(lines[0])[k]);
      EXPECT_EQ(t.mean.throughput, Words(lines[1])[k]);
      EXPECT_EQ(t.mean.delay, Words(lines[2])[k]);
      EXPECT_EQ(t.mean.jitter, Words(lines[3])[k]);
      EXPECT_EQ(t.mean.coverage, Words(lines[4])[k]);
      ASSERT_EQ(t.simulations.size(), 2u);
      EXPECT_EQ(t.mean.delivery, ResultNumberText(r.topologies[k].mean.delivery));
      EXPECT_EQ(t.simulations[1].delay, ResultNumberText(r.topologies[k].simulations[1].delay));
    }
  }
}

TEST(TaskRows, OnlyAWholeRowsFileReadsBack) {
  TaskRecord r;
  r.variant = 4;
  r.trial = 3;
  r.resultFile = "ResultingMatlabDataTrial3Alg4.txt";
  r.resultBytes = "6 \r\n1 \r\n2 \r\n3 \r\n100 \r\n";
  r.topologies.push_back({6, {119.5f, 0.1f, 2, 66, 99.875f}, {{119.5f, 0.1f, 2, 66, 99.875f}}});
  const std::string text = TaskRowsText(r, "abc");
  const auto rows = ParseTaskRows(text);
  ASSERT_TRUE(rows.has_value());
  EXPECT_EQ(rows->variant, 4);
  EXPECT_EQ(rows->trial, 3);
  EXPECT_EQ(rows->topologies[0].mean.delay, "0.100000001490116");
  EXPECT_EQ(rows->topologies[0].simulations[0].delivery, "99.875");

  const std::string cases[] = {
      text.substr(0, text.size() - 4),                    // cut before "end"
      text.substr(0, text.size() / 2),                    // cut in the middle
      text + "topology 2 6 1 1 1 1 1\n",                  // something after the end
      "task rows\n" + text.substr(text.find("variant")),  // no run
      "",
  };
  for (const std::string& c : cases) EXPECT_FALSE(ParseTaskRows(c).has_value()) << c;
}

}  // namespace
}  // namespace tess::test
