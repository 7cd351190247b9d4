// The messages of a batch, each distinct text once: how often it came and
// where it came first (variant, trial, topology, simulation). A message that
// floods a run ("Warning: DATA buffer is full" at every packet of a busy
// simulation) is shown once when it first comes and counted after that; the
// run's record and summary list every distinct message with its count.
//
// Threads: Add may be called from every task thread at once.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "controls/Controls.h"
#include "experiment/ExperimentState.h"

namespace tess::runs {

class MessageTally {
 public:
  struct Entry {
    std::string text;
    unsigned long long count = 0;
    std::string where;  // where it came first; empty when not known
  };

  // `show` gets the line of each message the first time its text comes, with
  // the count it came with ("message: Warning: DATA buffer is full: 1678 times
  // in Alg2 trial 1, topology 1 (38 non-GW), simulation 1 (run-info.txt counts
  // the later ones)"; "once in ..." for one), under the tally's lock.
  explicit MessageTally(std::function<void(const std::string&)> show = {})
      : show_(std::move(show)) {}

  // `count` times `text` at `where`.
  void Add(const std::string& text, unsigned long long count, const std::string& where);
  std::vector<Entry> Entries() const;
  bool Empty() const;
  // One line an entry: "Warning: DATA buffer is full: 278921 times, first at Alg3 trial 2,
  // topology 4 (42 non-GW), simulation 7".
  std::vector<std::string> Lines() const;

 private:
  std::function<void(const std::string&)> show_;
  mutable std::mutex lock_;
  std::vector<Entry> entries_;
};

// The entries as a file keeps them, one a line: "<count>\t<where>\t<text>".
std::string TallyText(const MessageTally& tally);
// Adds the entries of such a text; false when it is not one.
bool AddTallyText(MessageTally& tally, const std::string& text);

// "Alg3 trial 2, topology 4 (42 non-GW), simulation 7".
std::string PlaceOf(const ExperimentProgress& p);

// The host of one task's form in a batch: its messages go to the task's
// tally with the place of the simulation under way, and to the run's (which
// shows each the first time it comes) or, without one, to the host it wraps
// as they come; stops and dialogs are that host's.
class TallyHost : public THost {
 public:
  TallyHost(THost& host, MessageTally& task, MessageTally* run)
      : host_(host), tally_(task), run_(run) {}
  void At(const ExperimentProgress& p) { where_ = PlaceOf(p); }
  void ShowMessage(const std::string& text) override { ShowRepeatedMessage(text, 1); }
  void ShowRepeatedMessage(const std::string& text, unsigned long long count) override {
    tally_.Add(text, count, where_);
    if (run_)
      run_->Add(text, count, where_);
    else if (count == 1)
      host_.ShowMessage(text);
    else
      host_.ShowRepeatedMessage(text, count);
  }
  bool ExecuteOpenDialog(TOpenDialog& d) override { return host_.ExecuteOpenDialog(d); }
  bool ExecuteSaveDialog(TSaveDialog& d) override { return host_.ExecuteSaveDialog(d); }
  bool StopRequested() override { return host_.StopRequested(); }

 private:
  THost& host_;
  MessageTally& tally_;
  MessageTally* run_;
  std::string where_;
};

}  // namespace tess::runs
