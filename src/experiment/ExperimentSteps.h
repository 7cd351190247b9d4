// The steps of an experiment's trial, which the trial of one variant
// (Experiment.cpp) and the trial of several variants run side by side
// (SharedTrial.cpp) take in the same order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/Parameters.h"
#include "experiment/ExperimentState.h"

namespace tess {

class TForm1;
class THost;

namespace steps {

// What a trial keeps from its start: the gateway list of the network on
// screen, given back when the trial's first set file cannot be read.
struct TrialStart {
  std::vector<int> gateways;
};

// The fresh form of task (a, t) of the task mode, with this form's settings
// and the task's generator, talking to `host`; taskOptions gets the options
// it runs with.
std::unique_ptr<TForm1> TaskForm(const TForm1& settings, int a, int t,
                                 const ExperimentOptions& options, THost& host,
                                 ExperimentOptions& taskOptions);

std::string SetFileName(int trial, int topology);
void CheckTopologyRoom(const TForm1& f, int trial, const std::string& next);
void ShowTrial(TForm1& f, int t);
void ShowNodeCount(TForm1& f);

// The variant (combo item a) and the reset of trial t (from 0); the task's
// record is named.
void BeginTrial(TForm1& f, int a, int t, TrialStart& start, TaskRecord& record);
// Loads the trial's next set file (TopologyCounter + 1) with its rate
// groups; returns its non-GW node count.
int LoadTrialTopology(TForm1& f, int t, const TrialStart& start);
// Simulation s (from 0) of the loaded topology: what comes before the run
// (the progress call, the resets, the medium's generators, the captions, the
// form's trace: the caller sets it back to none when the run has ended),
// and the statistics after it.
void StartSimulation(TForm1& f, int variant, int t, int s, const ExperimentOptions& o);
void EndSimulation(TForm1& f, int s);
void RunTopologySimulations(TForm1& f, int variant, int t, const ExperimentOptions& o);
// The topology's averages, noted in the task's record.
void FinishTopology(TForm1& f, TaskRecord& record);
// The trial's result file, then the task's record for whoever follows it.
void FinishTask(TForm1& f, TaskRecord& record, const std::string& file,
                const ExperimentOptions& o);

}  // namespace steps

}  // namespace tess
