// What every run of the library shares: the parameter set, the streams its
// lines go to, what asks it to stop, and the host that the forms it drives
// show their messages through. A front end fills a Context and passes it to
// every call; the library keeps no state of its own between calls.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "runs/Messages.h"
#include "runs/Sink.h"
#include "runs/Status.h"

namespace tess::runs {

// The host of the forms a run drives (a session of the window, as the
// library starts one). Messages go to the error stream as one line each
// ("message: ..." with line breaks shown as " | ") and are kept so that a run
// can summarise them; file dialogs take their answers from a queue filled by
// the front end.
class SessionHost : public THost {
 public:
  // `stop`, when given, says whether the run is to stop (Ctrl-C, the
  // window's Cancel).
  explicit SessionHost(std::ostream& err, std::function<bool()> stop = {})
      : err_(err), stop_(std::move(stop)) {}
  std::vector<std::string> Messages;
  std::deque<std::optional<std::string>> DialogAnswers;
  bool Quiet = false;  // keep messages without printing them
  // In a batch: each distinct message goes to the tally (which shows it the
  // first time it comes) with the place of the simulation under way.
  MessageTally* Tally = nullptr;
  std::string Where;
  void ShowMessage(const std::string& text) override;
  void ShowRepeatedMessage(const std::string& text, unsigned long long count) override;
  bool ExecuteOpenDialog(TOpenDialog& d) override;
  bool ExecuteSaveDialog(TSaveDialog& d) override;
  bool StopRequested() override;

 private:
  // The next of DialogAnswers into `fileName`; false for none or a cancel.
  bool Answer(std::string& fileName);
  std::ostream& err_;
  std::function<bool()> stop_;
};

// What every run shares: the parameter set, where its words go, and what
// asks it to stop.
//
// `sink` gets the errors as values and the progress as numbers; `out` and
// `err` take the run's text lines (what it wrote; notes and warnings) and
// must reach the same place as the sink's Output and Note (SinkStreams makes
// such a pair from a sink). Without a sink, errors and progress are written
// to `err` as the command line shows them. `stopRequested` is asked at every
// simulation and between the steps of a run; nothing else stops a run.
struct Context {
  std::string parameterSet = "A";
  std::ostream* out = nullptr;
  std::ostream* err = nullptr;
  Sink* sink = nullptr;
  std::function<bool()> stopRequested;
  bool terminal = false;  // without a sink: `err` is a terminal (progress redrawn in place)
  // How this front end runs a network with faults, to end a refusal of one
  // with ("run with --accept-network-problems"); empty: it has no way.
  std::string acceptNetworkProblems;
  ParameterSet Set() const { return parameterSet == "B" ? ParameterSet::B : ParameterSet::A; }
  bool StopRequested() const { return stopRequested && stopRequested(); }
};

// Gives a failure to the context's sink (or writes "error: <message>" to its
// error stream) and returns the status's exit code.
int Fail(const Context& ctx, const Status& status);
// The same for an error of no more particular kind.
int Fail(const Context& ctx, const std::string& message, Code code = Code::Failed);
// The kind of failure an exception of the core or the library stands for.
Code CodeOf(const std::exception& e);

// An error written as a line: `ErrorLine(ctx, Code::PlanRefused) << "the plan ... " << x;`
// gives the sink the status with that message when the statement ends (a
// trailing line break is dropped).
class ErrorLine {
 public:
  ErrorLine(const Context& ctx, Code code) : ctx_(ctx), code_(code) {}
  ~ErrorLine();
  ErrorLine(const ErrorLine&) = delete;
  ErrorLine& operator=(const ErrorLine&) = delete;
  template <class T>
  ErrorLine& operator<<(const T& value) {
    text_ << value;
    return *this;
  }

 private:
  const Context& ctx_;
  Code code_;
  std::ostringstream text_;
};

// The bundled example networks: next to the program, or in the data folder
// of an installed copy.
std::filesystem::path ExamplesFolder();

// A message on one line: line breaks shown as " | ".
std::string OneLine(std::string text);
// The summary's message list: their count, then one indented line each.
void PrintMessages(std::ostream& out, const std::vector<std::string>& messages);
// Combo item of a routing variant given as 1..8 (as the result files count
// them) or as its caption; -1 when the text names none.
int AlgorithmItemOf(const std::string& text);
// Item of the multicast rate box for a rate given as 1, 2, 5.5 or 11 (Mbps)
// or as the item's text ("5.5 Mbps"); -1 when the text names none.
int MulticastRateItemOf(const std::string& text);
// The text of a rate box item ("1 Mbps").
std::string MulticastRateText(int item);

}  // namespace tess::runs
