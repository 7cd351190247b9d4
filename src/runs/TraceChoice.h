// The simulations of a batch that are traced as they run there: chosen as
// "variant=V,trial=T,topology=P,simulation=S", with the numbers the result
// files use (V the algorithm number 1..8 or its caption, the others from 1),
// each traced into a file of its own in the trace folder when its simulation
// has run to its end. The trace is of exactly the simulation whose figures
// are in the results: the same form, the same generators, in the batch's
// own order.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "experiment/ExperimentState.h"
#include "runs/Status.h"

namespace tess::trace {
class Sink;
}

namespace tess::runs {

struct TraceChoice {
  int point = 0;  // a study's point (from 1); 0: none given
  int variant = 0, trial = 0, topology = 0, simulation = 0;
  std::string text;  // as given
};

// "variant=V,trial=T,topology=P,simulation=S" in any order, in a study
// with "point=K" too; BadInput with the reason otherwise.
Status ParseTraceChoice(const std::string& text, TraceChoice& out);

// The file name of a chosen simulation's trace in the trace folder.
std::string TraceFileName(const TraceChoice& c);

class BatchTraces {
 public:
  // `seed` is the task mode's base seed (recorded in the traces' state).
  BatchTraces(std::vector<TraceChoice> choices, std::filesystem::path dir, unsigned seed);
  ~BatchTraces();
  BatchTraces(const BatchTraces&) = delete;
  BatchTraces& operator=(const BatchTraces&) = delete;

  bool Empty() const { return choices_.empty(); }
  // Refuses a choice that names no simulation of the batch: a variant it
  // does not run, a trial, topology (`topologies(trial)`: how many the trial
  // has) or simulation beyond its own; and makes the trace folder.
  Status Check(const std::vector<int>& variants, int trials, int simulations,
               const std::function<int(int trial)>& topologies) const;
  // The trace of the simulation that starts, null when it is not chosen.
  // Any thread may ask.
  trace::Sink* SinkFor(const ExperimentProgress& p, TForm1& form);
  // The choices traced whole so far, as the files written; and those not.
  std::vector<std::string> Written() const;
  std::vector<const TraceChoice*> NotWritten() const;
  // Sets o.traceOf to ask this object.
  void Attach(ExperimentOptions& o);

 private:
  class FileTrace;
  std::vector<TraceChoice> choices_;
  std::filesystem::path dir_;
  unsigned seed_;
  mutable std::mutex lock_;
  std::vector<std::unique_ptr<FileTrace>> traces_;
};

// The number of topologies of `trial` in the folder's sets (set files 1, 2,
// ... in a row).
int SetTopologies(const std::filesystem::path& dir, int trial);

}  // namespace tess::runs

namespace tess::runs {

struct RunOptions;
struct Context;

// The traces that opt chooses (none when it chooses none), into opt.traceDir
// or else `runDir`; BadInput when a choice cannot be read.
Status MakeBatchTraces(const RunOptions& opt, const std::filesystem::path& runDir,
                       std::unique_ptr<BatchTraces>& out);
// The check of the traces a run of `opt` chooses (BatchTraces::Check), before
// the run claims its folder: the form holds the run's block (and, when the
// run grows its sets from it, the base network); the topologies of a trial
// are those of the folder's sets, or those the base grows into.
Status CheckBatchTraces(const BatchTraces& traces, const RunOptions& opt, const TForm1& form,
                        const std::filesystem::path& dir, bool growSets);
// After the run: the trace files written (on the output stream) and the
// choices that were not traced (an error each). Returns rc, or 1 when a run
// that ended well left a chosen simulation untraced.
int ReportTraces(const Context& ctx, const BatchTraces* traces, int rc);

}  // namespace tess::runs
