// Where a run's words go: an observer the front end gives the library. The
// library itself never writes to the process's standard streams; the command
// line's sink writes its terminal, the window's fills its message box and
// status line, a test's keeps everything.
//
// Threads: a run on N threads calls the sink from its worker threads.
// Progress calls come one at a time; a Note (a task's first message) may come
// while another thread is in Progress, so a sink that keeps state across
// calls locks it. A sink that touches a window hands the call over to the
// window's thread itself. Every call returns before the run goes on.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "runs/Status.h"

namespace tess::runs {

// How far a run is, as numbers: the front end formats them (ProgressLine
// gives the command line's text). Counts start at 1; 0 means "not known" or
// "not this kind of run".
struct ProgressReport {
  std::string prefix;  // the point of a study ("point-2: "), empty otherwise
  int variant = 0;     // algorithm number of the simulation under way
  int variantsSeen = 0, variants = 0;  // runs in order: variants begun / in all
  int trial = 0, trials = 0;
  int topology = 0, topologies = 0;
  int nonGWNodes = 0;
  int simulation = 0, simulations = 0;
  int tasksDone = 0, tasks = 0, tasksRunning = 0;  // tasks side by side (tasks > 0)
  int taskNumber = 0;       // one task of a plan alone (run-task): its number
  double elapsed = 0;       // seconds since the run started
  double left = -1;         // estimate of the seconds left; < 0: none yet
  bool firstOfTopology = false;  // simulation 1: the first report of a topology
};

// The command line's progress line for a report:
// "Alg3 Enhanced TIA (2/7)  trial 1/10  topology 2/5 (42 non-GW)  simulation 3/20  elapsed ...".
std::string ProgressLine(const ProgressReport& report);

class Sink {
 public:
  virtual ~Sink() = default;
  // A line about what was done or written ("wrote results.csv", the summary).
  virtual void Output(const std::string& line) = 0;
  // A warning, a note, a model message: a line for the person, not an error.
  virtual void Note(const std::string& line) = 0;
  // A failure, as a value: the run (or the step) did not do what was asked.
  virtual void Error(const Status& status) = 0;
  // Progress of the simulations; ProgressEnded when no more come for now.
  virtual void Progress(const ProgressReport& report) = 0;
  virtual void ProgressEnded() {}
};

// A sink over two text streams, as the command line shows a run: output on
// `out`; notes, errors ("error: " and the message) and progress on `err`.
// With `inPlace` (a terminal) the progress line is redrawn at every
// simulation; otherwise one plain line a topology.
class StreamSink : public Sink {
 public:
  StreamSink(std::ostream& out, std::ostream& err, bool inPlace = false)
      : out_(out), err_(err), inPlace_(inPlace) {}
  ~StreamSink() override { ProgressEnded(); }
  void Output(const std::string& line) override;
  void Note(const std::string& line) override;
  void Error(const Status& status) override;
  void Progress(const ProgressReport& report) override;
  void ProgressEnded() override;

 private:
  std::ostream& out_;
  std::ostream& err_;
  bool inPlace_;
  bool open_ = false;
};

// Two streams whose whole lines go to a sink: `out` as Output, `err` as
// Note. For front ends that give only a sink, so that the library's text
// reaches it line by line. Lines are handed over at each line break (and
// what is left when the object goes).
class SinkStreams {
 public:
  explicit SinkStreams(Sink& sink);
  ~SinkStreams();
  SinkStreams(const SinkStreams&) = delete;
  SinkStreams& operator=(const SinkStreams&) = delete;
  std::ostream& Out();
  std::ostream& Err();
  // Hands on a last line that has no line end yet (as the destructor does).
  void Flush();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tess::runs
