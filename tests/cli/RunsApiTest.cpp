// The library as a front end other than the command line calls it: errors
// come to the sink as values with their code and details, progress as
// numbers, and the caller's predicate stops a run.
#include <gtest/gtest.h>

#include "app/FolderLock.h"
#include "cli/CliRun.h"
#include "runs/Runs.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

struct RecordingSink : runs::Sink {
  std::vector<std::string> output, notes;
  std::vector<runs::Status> errors;
  std::vector<runs::ProgressReport> progress;
  void Output(const std::string& line) override { output.push_back(line); }
  void Note(const std::string& line) override { notes.push_back(line); }
  void Error(const runs::Status& status) override { errors.push_back(status); }
  void Progress(const runs::ProgressReport& report) override { progress.push_back(report); }
};

// A context whose every word goes to the sink.
struct Front {
  RecordingSink sink;
  runs::SinkStreams streams{sink};
  runs::Context ctx;
  Front() {
    ctx.out = &streams.Out();
    ctx.err = &streams.Err();
    ctx.sink = &sink;
  }
};

runs::RunOptions Options(const fs::path& dir, const std::string& base = "") {
  runs::RunOptions o;
  o.dir = dir.string();
  o.base = base;
  o.trials = 1;
  o.simulations = 1;
  return o;
}

TEST(RunsApi, RefusalsComeAsStatusesWithTheirCodeAndDetails) {
  TempFolder in, dir;
  const std::string base = WriteBase(in);
  {
    Front f;  // no topology sets yet
    EXPECT_EQ(runs::RunSetsInFolder(f.ctx, Options(dir.path())), 1);
    ASSERT_EQ(f.sink.errors.size(), 1u);
    EXPECT_EQ(f.sink.errors[0].code(), runs::Code::Missing);
    EXPECT_EQ(f.sink.errors[0].Details(), std::vector<std::string>{"_TOPOLOGY_Tr1_Topo1.txt"});
  }
  {
    Front f;
    ASSERT_EQ(runs::GenerateSetsInFolder(f.ctx, Options(dir.path(), base)), 0);
    EXPECT_TRUE(f.sink.errors.empty());
  }
  {
    Front f;  // other sets over the first ones' files
    runs::RunOptions o = Options(dir.path(), base);
    o.trials = 2;
    EXPECT_EQ(runs::GenerateSetsInFolder(f.ctx, o), 1);
    ASSERT_EQ(f.sink.errors.size(), 1u);
    EXPECT_EQ(f.sink.errors[0].code(), runs::Code::OtherRun);
    ASSERT_EQ(f.sink.errors[0].Details().size(), 1u);
    EXPECT_TRUE(Has(f.sink.errors[0].Details()[0], "set trials")) << f.sink.errors[0].Details()[0];
    EXPECT_TRUE(Has(f.sink.errors[0].Message(), f.sink.errors[0].Details()[0]));
  }
  {
    Front f;  // a folder held by another run, named by its holder
    const FolderLock held = FolderLock::Acquire(dir.path(), "tessaran window (Trial Button)");
    EXPECT_EQ(runs::RunSetsInFolder(f.ctx, Options(dir.path())), 1);
    ASSERT_EQ(f.sink.errors.size(), 1u);
    EXPECT_EQ(f.sink.errors[0].code(), runs::Code::FolderInUse);
    EXPECT_TRUE(Has(f.sink.errors[0].Message(), "(tessaran window (Trial Button)) holds it"))
        << f.sink.errors[0].Message();
  }
  {
    Front f;  // collect without a plan
    EXPECT_EQ(runs::CollectFolder(f.ctx, Options(dir.path())), 1);
    ASSERT_EQ(f.sink.errors.size(), 1u);
    EXPECT_EQ(f.sink.errors[0].code(), runs::Code::PlanRefused);
  }
}

TEST(RunsApi, ProgressComesAsNumbersAndTheCallersPredicateStops) {
  TempFolder in, dir;
  const std::string base = WriteBase(in);
  Front f;
  runs::RunOptions o = Options(dir.path(), base);
  o.variants = {2, 3};
  ASSERT_EQ(runs::ExperimentInFolder(f.ctx, o, nullptr), 0);
  EXPECT_TRUE(f.sink.errors.empty());
  ASSERT_FALSE(f.sink.progress.empty());
  const runs::ProgressReport& last = f.sink.progress.back();
  EXPECT_EQ(last.variant, 3);
  EXPECT_EQ(last.variants, 2);
  EXPECT_EQ(last.trials, 1);
  EXPECT_EQ(last.simulations, 1);
  EXPECT_EQ(last.topology, last.topologies);
  EXPECT_GT(last.topologies, 1);
  // The report's lines reached the sink as output, none as an error.
  bool wrote = false;
  for (const std::string& line : f.sink.output) wrote = wrote || Has(line, "wrote ");
  EXPECT_TRUE(wrote);

  TempFolder other;
  Front stopped;
  int asked = 0;
  stopped.ctx.stopRequested = [&] { return ++asked > 3; };
  EXPECT_EQ(runs::ExperimentInFolder(stopped.ctx, Options(other.path(), base), nullptr), 130);
  EXPECT_GT(asked, 3);
  EXPECT_TRUE(Has(other.Read("run-info.txt"), "status: partial (stopped by the user)"))
      << other.Read("run-info.txt");
}

}  // namespace
}  // namespace tess::test
