// The trace of one simulation as CSV text (docs/trace.md): the header from
// the form as the run starts, then a row for every change the engine tells
// (TraceSink.h), in the engine's order. The writer keeps the text; whoever
// runs the simulation writes it whole (WriteFileWhole) once the run is
// complete, so a stopped run leaves no trace file.
#pragma once

#include <deque>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include "trace/TraceFormat.h"

namespace tess::trace {

// What the form does not know of the simulation: the network file and where
// the simulation stands in a batch (trial, topology, simulation 0: none).
struct Identity {
  std::string network;
  std::string networkChecksum;
  unsigned seed = 1;
  int trial = 0, topology = 0, simulation = 0;
};

// The generators' state of a simulation as the header's `state` says it:
// in the task mode "seed=S,variant=V,trial=T,topology=P,simulation=N,
// routing-draws=D", else "draws=D" (the one generator, D draws after its
// start).
std::string StateText(const TForm1& form, const Identity& id);

class Writer : public Sink {
 public:
  explicit Writer(Identity id);

  void Begin(TForm1& form, int group) override;
  void Finish(int endUs, bool complete) override;
  void Routing(TForm1& form, int now) override;
  void Stream(int now, int source, int originUs) override;
  void Clear(int now) override;
  void Send(int now, int sender, Kind kind, int id, int queue, int rateGroup, int airtime,
            int length, const int* receivers, int numReceivers) override;
  void Queue(int now, int node, Kind kind, int id, int queue, int rateGroup, int length,
             int receiver, int availableAt) override;
  void Drop(int now, int node, Kind kind, int id, int queue, int rateGroup, int length,
            int receiver) override;
  void Receive(int now, int receiver, int seq, int rateGroup, int arrival, int sender,
               bool wired) override;
  void Source(int now, int node, bool on, int destination) override;

  // Whether a run began and ended complete since the writer was made.
  bool Complete() const { return complete_; }
  // The text so far; Release gives its memory back.
  const std::string& Text() const { return out_; }
  void Release() { std::string().swap(out_); }
  const Header& HeaderWritten() const { return header_; }

 private:
  struct PendingEnd {
    int end;
    long long order;
    int sender;
    Kind kind;
    int id, rateGroup, airtime;
    std::vector<int> receivers;
    bool operator>(const PendingEnd& o) const {
      return end != o.end ? end > o.end : order > o.order;
    }
  };
  struct Fields {
    int node = kEmpty;
    Kind kind = Kind::None;
    int id = kEmpty, rateGroup = kEmpty, airtime = kEmpty, length = kEmpty, end = kEmpty,
        delay = kEmpty;
  };
  void Row(int time, Event e, const Fields& f, const int* peers = nullptr, int numPeers = 0);
  // The row itself, without the pending ends before it.
  void WriteRow(int time, Event e, const Fields& f, const int* peers, int numPeers);
  void FlushEnds(int upTo, bool inclusive);
  void Int(int v);
  std::deque<int>& DataIds(int node, int queue);

  Identity id_;
  Header header_;
  std::string out_;
  bool complete_ = false;
  int group_ = 0;
  int videoInterval_ = 0;
  int origin_ = 0;
  int nextDataId_ = 1;
  long long order_ = 0;
  std::priority_queue<PendingEnd, std::vector<PendingEnd>, std::greater<PendingEnd>> ends_;
  std::unordered_map<int, std::deque<int>> dataIds_;  // node * 256 + queue
  std::vector<int> scratch_;
  int nodeNumbers_ = 0;  // the form's node numbers 1 .. nodeNumbers_ (set by Begin)
};

// The header's text (every line, the column line last).
std::string HeaderText(const Header& h);

}  // namespace tess::trace
