// The messages of a batch: a model message that comes at every packet is
// shown once as it first comes, and the run's record and summary list it
// once with its count and the simulation it first came in, in the order
// of the form's one generator and in the task mode alike.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "cli/CliRun.h"
#include "runs/Messages.h"
#include "runs/Runs.h"

namespace tess::test {
namespace {

TEST(BatchMessages, AFloodingMessageIsShownOnceAndRecordedWithItsCount) {
  TempFolder in;
  std::map<std::string, std::string> taskMode;  // the folder of the first task-mode run
  for (const int jobs : {0, 2, 1}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    TempFolder dir;
    std::ostringstream out, err;
    runs::StreamSink sink(out, err);
    runs::Context ctx;
    ctx.out = &out;
    ctx.err = &err;
    ctx.sink = &sink;
    runs::ExperimentRun run;
    run.base = WriteBase(in);
    run.dir = dir.path().string();
    run.trials = 1;
    run.simulations = 2;
    run.jobs = jobs;
    run.variants = {2, 3};
    // Sources always ON that make a packet every microsecond: the data
    // buffers are full after the first few packets of every simulation.
    run.prepare = [](TForm1& f) {
      f.DataGenerationInterval = 1;
      f.SimulationDuration = 3;
      f.OnToOnProbability = 1.0f;
      f.OffToOnProbability = 1.0f;
    };
    ASSERT_EQ(runs::RunExperimentFolder(ctx, run), 0) << err.str();

    int shown = 0;
    for (const std::string& line : TextLines(err.str()))
      if (line.rfind("message: Warning: DATA buffer is full", 0) == 0) {
        ++shown;
        // Its count in the first simulation it came in (either task's on two
        // threads), as the record words it.
        EXPECT_TRUE(Has(line, "full: ")) << line;
        EXPECT_TRUE(Has(line, " times in Alg")) << line;
        EXPECT_TRUE(Has(line, " trial 1, topology 1 (")) << line;
        EXPECT_TRUE(Has(line, "(run-info.txt counts the later ones)")) << line;
      }
    EXPECT_EQ(shown, 1) << err.str();

    const std::string record = dir.Read("run-info.txt");
    const size_t at = record.find("Warning: DATA buffer is full: ");
    ASSERT_NE(at, std::string::npos) << record;
    const std::string line = record.substr(at, record.find('\n', at) - at);
    EXPECT_TRUE(Has(line, " times, first at Alg2 trial 1, topology 1 (")) << line;
    EXPECT_TRUE(Has(line, " non-GW), simulation 1")) << line;
    const unsigned long long count =
        std::stoull(line.substr(std::string("Warning: DATA buffer is full: ").size()));
    EXPECT_GT(count, 4u) << line;  // more than once in each of the four simulations
    EXPECT_EQ(record.find("Warning: DATA buffer is full", at + 1), std::string::npos) << record;
    EXPECT_TRUE(Has(dir.Read("summary.txt"), "\nmessages of the run: ")) << dir.Read("summary.txt");
    EXPECT_TRUE(Has(dir.Read("summary.txt"), "  " + line + "\n")) << dir.Read("summary.txt");
    // The task mode lists them from what each task kept beside its rows: the
    // same bytes on one thread as on two, whichever task met them first.
    if (jobs == 0) continue;
    if (taskMode.empty())
      taskMode = FolderFiles(dir.path());
    else
      EXPECT_EQ(FolderFiles(dir.path()), taskMode);
  }
}

// Each distinct message is shown the first time it comes with the count it
// came with, "once" as plainly as "N times", and not again; the record's lines
// add up every later one.
TEST(BatchMessages, EachMessageIsShownOnceWithItsCount) {
  std::vector<std::string> shown;
  runs::MessageTally tally([&](const std::string& line) { shown.push_back(line); });
  tally.Add("Warning: VIDEO buffer is full", 1, "Alg2 trial 1, topology 1 (6 non-GW), simulation 1");
  tally.Add("Warning: DATA buffer is full", 34, "Alg2 trial 1, topology 1 (6 non-GW), simulation 2");
  tally.Add("Warning: VIDEO buffer is full", 900, "Alg3 trial 1, topology 2 (10 non-GW), simulation 1");
  tally.Add("Warning: DATA buffer is full", 1, "Alg3 trial 1, topology 2 (10 non-GW), simulation 1");
  tally.Add("ERROR!!! | no UGW", 1, "");
  tally.Add("Warning: DATA buffer is full", 2, "");
  const std::string later = " (run-info.txt counts the later ones)";
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "message: Warning: VIDEO buffer is full: once in Alg2 trial 1, topology 1 "
                       "(6 non-GW), simulation 1" + later,
                       "message: Warning: DATA buffer is full: 34 times in Alg2 trial 1, topology 1 "
                       "(6 non-GW), simulation 2" + later,
                       "message: ERROR!!! | no UGW: once" + later,
                   }));
  EXPECT_EQ(tally.Lines(),
            (std::vector<std::string>{
                "Warning: VIDEO buffer is full: 901 times, first at Alg2 trial 1, topology 1 (6 "
                "non-GW), simulation 1",
                "Warning: DATA buffer is full: 37 times, first at Alg2 trial 1, topology 1 (6 "
                "non-GW), simulation 2",
                "ERROR!!! | no UGW: once",
            }));
}

}  // namespace
}  // namespace tess::test
