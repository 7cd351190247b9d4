// A stop during a simulation: SIGTERM while a simulation floods its log with
// buffer warnings ends the run within a second; the simulation is discarded,
// the trial that finished before keeps its whole result file, and each
// warning of the stopped simulation is given once with its count.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "experiment/ChildProcess.h"
#include "experiment/SmallNetworks.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::atomic<bool> g_terminated{false};
void OnTerminate(int) { g_terminated = true; }

// A host whose stop is SIGTERM, as the command line's is.
class SignalledHost : public RecordingHost {
 public:
  bool StopRequested() override { return g_terminated; }
};

ExperimentOptions TwoTrials() {
  ExperimentOptions o;
  o.trials = 2;
  o.simulations = 1;
  o.firstAlgorithm = 1;  // "TIA Enh1" only
  o.lastAlgorithm = 1;
  return o;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Stop, SigtermDuringAFloodingSimulationStopsWithinASecond) {
  // One topology a trial (39 ordinary nodes, three of them linked).
  TestForm sets;
  BuildCore(*sets, 37);
  SaveNetwork(*sets, SetFile(1, 1));
  SaveNetwork(*sets, SetFile(2, 1));
  const fs::path dir = sets.folder.path();

  // Trial 1 as a run that nothing stops writes it.
  TestForm whole;
  fs::copy_file(dir / SetFile(1, 1), whole.folder.path() / SetFile(1, 1));
  ExperimentOptions one = TwoTrials();
  one.trials = 1;
  ASSERT_TRUE(whole->Invoke([&] { whole->RunExperiment(one); }));
  const std::string trial1 = whole.folder.Read("ResultingMatlabDataTrial1Alg2.txt");
  ASSERT_FALSE(trial1.empty());

  ChildProcess run([&] {
    std::signal(SIGTERM, OnTerminate);
    SignalledHost host;
    auto form = std::make_unique<TForm1>(host);
    TForm1& f = *form;
    f.WorkingFolder = dir;
    ExperimentOptions o = TwoTrials();
    int finished = 0;
    // After trial 1 the sources stay ON and make a packet every microsecond
    // for 2000 s: the data buffers fill at once and again after every send.
    o.onTaskFinished = [&](const TaskRecord&) {
      ++finished;
      f.DataGenerationInterval = 1;
      f.SimulationDuration = 2000;
      f.OnToOnProbability = 1.0f;
      f.OffToOnProbability = 1.0f;
    };
    o.onSimulationStart = [&](const ExperimentProgress& p) {
      if (p.trial == 2) std::ofstream(dir / "flooding") << "now\n";
    };
    std::string stopped = "no";
    try {
      f.RunExperiment(o);
    } catch (const EAbort&) {
      stopped = "yes";
    }
    std::string report = "stopped " + stopped + "\nfinished " + std::to_string(finished) + "\n";
    for (const std::string& m : host.Messages) report += "message " + m + "\n";
    return report;
  });
  ASSERT_TRUE(run.Started());
  const Clock::time_point limit = Clock::now() + std::chrono::seconds(60);
  while (!fs::exists(dir / "flooding") && Clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(dir / "flooding"));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // well inside the simulation

  const Clock::time_point sent = Clock::now();
  run.Signal(SIGTERM);
  const std::string report = run.Wait();
  const double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
  EXPECT_LT(seconds, 1.0);
  ASSERT_FALSE(run.KilledBy(SIGTERM)) << "the handler was not there";

  std::istringstream lines(report);
  std::vector<std::string> messages;
  std::string stopped, finished;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("stopped ", 0) == 0) stopped = line.substr(8);
    if (line.rfind("finished ", 0) == 0) finished = line.substr(9);
    if (line.rfind("message ", 0) == 0) messages.push_back(line.substr(8));
  }
  EXPECT_EQ(stopped, "yes") << report;
  EXPECT_EQ(finished, "1") << report;
  // The finished trial whole, the stopped one not written at all.
  EXPECT_EQ(ReadFile(dir / "ResultingMatlabDataTrial1Alg2.txt"), trial1);
  EXPECT_FALSE(fs::exists(dir / "ResultingMatlabDataTrial2Alg2.txt"));
  // The flood is one message with its count; no message comes twice.
  int buffer = 0;
  for (const std::string& m : messages) {
    EXPECT_EQ(std::count(messages.begin(), messages.end(), m), 1) << m;
    if (m.rfind("Warning: DATA buffer is full (", 0) == 0) ++buffer;
  }
  EXPECT_EQ(buffer, 1) << report;
}

}  // namespace
}  // namespace tess::test
