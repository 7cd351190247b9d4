// The experiment loops: "Run Simulation" over the algorithm variants, trials
// and stored topology sets, and the "Trial Button" that grows its own
// topologies from the one on screen.
#include <algorithm>
#include <random>
#include <string>

#include "app/FolderNames.h"
#include "app/Unit1.h"
#include "controls/SysUtils.h"
#include "experiment/ExperimentSteps.h"

namespace tess {

namespace {

// Sets the trial and simulation counts of the parameter block for one run and
// gives the block its values back when the run ends, however it ends. The
// statistics average over NumOfSimulationsPerTopology entries, so a shorter
// run has to change the block itself, not just its own loop bound.
class RunCounts {
 public:
  RunCounts(TForm1& f, const ExperimentOptions& o)
      : f_(f), trials_(f.NumOfTrials), simulations_(f.NumOfSimulationsPerTopology) {
    if (o.trials < 0) throw Exception("The number of trials must be at least 1");
    if (o.simulations < 0 || o.simulations > MAX_SIMULATIONS_PER_TOPOLOGY)
      throw Exception("The number of simulations per topology must lie between 1 and " +
                      IntToStr(MAX_SIMULATIONS_PER_TOPOLOGY));
    if (o.trials > 0) f.NumOfTrials = o.trials;
    if (o.simulations > 0) f.NumOfSimulationsPerTopology = o.simulations;
  }
  ~RunCounts() {
    f_.NumOfTrials = trials_;
    f_.NumOfSimulationsPerTopology = simulations_;
  }
  RunCounts(const RunCounts&) = delete;
  RunCounts& operator=(const RunCounts&) = delete;

 private:
  TForm1& f_;
  int trials_, simulations_;
};

}  // namespace

namespace steps {

std::string SetFileName(int trial, int topology) {
  return names::SetFile(trial, topology);
}

// The per-topology lists hold MaxNumOfTopologiesPerTrial entries. Growing
// sets never need more, but a hand-made set whose node count falls from one
// file to the next can step through more files than that: the experiment ends
// before the lists would be written past their end.
void CheckTopologyRoom(const TForm1& f, int trial, const std::string& next) {
  if (f.TopologyCounter < f.MaxNumOfTopologiesPerTrial) return;
  throw Exception("Trial " + IntToStr(trial) + " has more than " +
                  IntToStr(f.MaxNumOfTopologiesPerTrial) +
                  " topologies; the experiment stops before " + next);
}

void BeginTrial(TForm1& f, int a, int t, TrialStart& start, TaskRecord& record) {
  f.ComboBoxAlgorithmSet.SetItemIndex(a);  // the routing reads the variant from here
  // The reset empties the topology's gateway list, which loading the
  // first file rebuilds; a first file that cannot be read leaves the
  // network on screen, which gets its list back.
  const int numGateways = std::clamp(f.NumOfGWs, 0, f.Cap.gateways);
  start.gateways.assign(&f.GWList[0], &f.GWList[0] + numGateways);
  f.ResetRunState();
  ShowTrial(f, t);
  f.TopologyCounter = 0;
  record.variant = a + 1;
  record.trial = t + 1;
}

int LoadTrialTopology(TForm1& f, int t, const TrialStart& start) {
  const std::string file = SetFileName(t + 1, f.TopologyCounter + 1);
  CheckTopologyRoom(f, t + 1, file);
  try {
    f.MemoNodeText.Lines.LoadFromFile(f.PathOf(file));
  } catch (...) {
    if (f.TopologyCounter == 0) {
      std::copy(start.gateways.begin(), start.gateways.end(), &f.GWList[0]);
      f.NumOfGWs = static_cast<int>(start.gateways.size());
    }
    throw;
  }
  f.ParseTopologyText();
  f.RefreshEdges();
  const int count = f.NumOfNonGWNodes;
  ShowNodeCount(f);
  f.AssignEdgeRateGroups();
  return count;
}

void ShowTrial(TForm1& f, int t) {
  f.LabelTrialNum.SetCaption("Trial Number: " + IntToStr(t + 1) + " / " +
                             IntToStr(f.NumOfTrials));
  f.LabelTrialNum.Refresh();
}

void ShowNodeCount(TForm1& f) {
  f.LabelNonGWNodeNum.SetCaption("Non-GW Node Number: " + IntToStr(f.NumOfNonGWNodes));
  f.LabelNonGWNodeNum.Refresh();
  f.LabelTrialNum.Refresh();
}

// The simulations of the topology that is loaded, with their statistics.
void StartSimulation(TForm1& f, int variant, int t, int s, const ExperimentOptions& o) {
  f.CheckStop();
  const ExperimentProgress where{variant, t + 1, f.TopologyCounter + 1, s + 1, f.NumOfNonGWNodes};
  if (o.onSimulationStart) o.onSimulationStart(where);
  f.PrepareSimulation();
  f.OwnTrafficGenerator = o.pairedTraffic;
  if (o.pairedTraffic) {
    const unsigned trial = static_cast<unsigned>(t + 1);
    const unsigned topology = static_cast<unsigned>(f.TopologyCounter + 1);
    const unsigned simulation = static_cast<unsigned>(s + 1);
    std::seed_seq traffic{o.seed, trial, topology, simulation};
    f.TrafficEngine.seed(traffic);
    std::seed_seq senders{o.seed, trial, topology, simulation, 2u};
    f.SenderEngine.seed(senders);
  }
  f.LabelSimulationNo.SetCaption("Simulation Number: " + IntToStr(s + 1) + " / " +
                                 IntToStr(f.NumOfSimulationsPerTopology));
  f.LabelSimulationNo.Refresh();
  f.LabelTrialNum.Refresh();
  f.Trace = o.traceOf ? o.traceOf(where, f) : nullptr;
}

void EndSimulation(TForm1& f, int s) {
  f.BuildVideoReceiverList(0);
  f.ComputeSimulationStatistics(s);
}

void RunTopologySimulations(TForm1& f, int variant, int t, const ExperimentOptions& o) {
  for (int s = 0; s < f.NumOfSimulationsPerTopology; ++s) {
    // The form's trace is the simulation's alone, however its run ends.
    struct Traced {
      TForm1& f;
      ~Traced() { f.Trace = nullptr; }
    } traced{f};
    StartSimulation(f, variant, t, s, o);
    f.RunSimulation(0);
    EndSimulation(f, s);
  }
}

// Averages the topology's simulations and notes its figures in the task's
// record.
void FinishTopology(TForm1& f, TaskRecord& record) {
  const int t = f.TopologyCounter;
  f.AverageOverSimulations(t);
  f.NonGWNodeNumOfTopology[t] = f.NumOfNonGWNodes;
  ++f.TopologyCounter;
  TopologyFigures topology;
  topology.nonGWNodes = f.NonGWNodeNumOfTopology[t];
  topology.mean = {f.AvgThroughputOfTopology[t], f.AvgDelayOfTopology[t], f.AvgJitterOfTopology[t],
                   f.AvgCoverageOfTopology[t], f.AvgDeliveryRatioOfTopology[t]};
  for (int s = 0; s < std::min(f.NumOfSimulationsPerTopology, MAX_SIMULATIONS_PER_TOPOLOGY); ++s)
    topology.simulations.push_back({f.ThroughputOfSimulation[s], f.DelayOfSimulation[s],
                                    f.JitterOfSimulation[s], f.CoverageOfSimulation[s],
                                    f.DeliveryRatioOfSimulation[s]});
  record.topologies.push_back(std::move(topology));
}

// The trial's result file, then the task's record for whoever follows the
// experiment.
void FinishTask(TForm1& f, TaskRecord& record, const std::string& file,
                const ExperimentOptions& o) {
  f.WriteResultFile(file);
  record.resultFile = file;
  record.resultBytes = f.MemoForMatlabData.Lines.Text();
  if (o.onTaskFinished) o.onTaskFinished(record);
}

}  // namespace steps

using namespace steps;

void TForm1::RunExperiment() { RunExperiment(ExperimentOptions{}); }

void TForm1::RunExperiment(const ExperimentOptions& options) {
  // The dialog only chooses the folder of the set files and the results; a
  // cancelled dialog keeps the current one, and the experiment runs either way.
  if (OpenDialogNodeText.Execute(Host)) AdoptDialogFolder(OpenDialogNodeText.FileName);
  const FolderLock folder = HoldWorkingFolder("Run Simulation");
  const int last = options.lastAlgorithm < 0 ? NumOfAlgorithms - 1 : options.lastAlgorithm;
  if (options.firstAlgorithm < 0 || last >= NumOfAlgorithms || options.firstAlgorithm > last)
    throw Exception("The algorithm items to run must lie between 0 and " +
                    IntToStr(NumOfAlgorithms - 1));
  RunCounts counts(*this, options);

  if (options.jobs > 0) {
    RunExperimentInParallel(options.firstAlgorithm, last, options);
    return;
  }

  for (int a = options.firstAlgorithm; a <= last; ++a)
    for (int t = 0; t < NumOfTrials; ++t) RunExperimentTrial(a, t, options);
}

void TForm1::RunExperimentTrial(int a, int t, const ExperimentOptions& options) {
  TrialStart start;
  TaskRecord record;
  BeginTrial(*this, a, t, start, record);
  int count = 0;
  do {
    count = LoadTrialTopology(*this, t, start);
    RunTopologySimulations(*this, a + 1, t, options);
    FinishTopology(*this, record);
    count += NonGWNodeStep;
  } while (count <= MaxNumOfNonGWNodes);
  FinishTask(*this, record, names::ResultFile(t + 1, a + 1), options);
}

void TForm1::RunGrowingTopologyExperiment() { RunGrowingTopologyExperiment(ExperimentOptions{}); }

void TForm1::RunGrowingTopologyExperiment(const ExperimentOptions& options) {
  // Runs the variant selected in the combo box on the network loaded now;
  // the algorithm fields of the options do not apply here.
  const FolderLock folder = HoldWorkingFolder("Trial Button");
  RunCounts counts(*this, options);
  const int variant = ComboBoxAlgorithmSet.ItemIndex + 1;
  for (int t = 0; t < NumOfTrials; ++t) {
    if (t > 0) {
      MemoNodeText.Lines.LoadFromFile(PathOf(names::GrowingStageFile(1, 1)));
      ParseTopologyText();
    }
    ShowTrial(*this, t);
    TopologyCounter = 0;
    TaskRecord record;
    record.variant = variant;
    record.trial = t + 1;
    while (NumOfNonGWNodes <= MaxNumOfNonGWNodes) {
      const std::string file = names::GrowingStageFile(TopologyCounter + 1, t + 1);
      CheckTopologyRoom(*this, t + 1, file);
      // The saved file lists the group's members without the gateway that the
      // last routing run made a member; the flag is back before anything else
      // reads it, also when the file cannot be written.
      const bool ugwIsNode = UGW >= 1 && UGW <= MAXNODENUM;
      if (ugwIsNode) NodeInformation[UGW - 1].IsMemberOfMulticastGroup[0] = false;
      try {
        BuildTopologyText();
        MemoNodeText.Lines.SaveToFile(PathOf(file));
      } catch (...) {
        if (ugwIsNode) NodeInformation[UGW - 1].IsMemberOfMulticastGroup[0] = true;
        throw;
      }
      if (ugwIsNode) NodeInformation[UGW - 1].IsMemberOfMulticastGroup[0] = true;

      ShowNodeCount(*this);
      AssignEdgeRateGroups();
      RunTopologySimulations(*this, variant, t, options);
      FinishTopology(*this, record);
      PrepareSimulation();
      PlaceRandomNodes();
    }
    FinishTask(*this, record, names::ResultFile(t + 1, 0), options);
  }
}

}  // namespace tess
