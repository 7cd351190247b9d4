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
#include <string>
#include <vector>

#include "app/Unit1.h"

namespace tess::runs {

// Messages go to the error stream as one line each ("message: ..." with line
// breaks shown as " | "), and are kept so that a run can summarise them; file
// dialogs take their answers from a queue filled by the front end.
class CliHost : public THost {
 public:
  // `stop`, when given, asks to stop as Ctrl-C does (a window that runs the
  // library's work).
  explicit CliHost(std::ostream& err, std::function<bool()> stop = {})
      : err_(err), stop_(std::move(stop)) {}
  std::vector<std::string> Messages;
  std::deque<std::optional<std::string>> DialogAnswers;
  bool Quiet = false;  // keep messages without printing them
  void ShowMessage(const std::string& text) override;
  bool ExecuteOpenDialog(TOpenDialog& d) override;
  bool ExecuteSaveDialog(TSaveDialog& d) override;
  bool StopRequested() override;

 private:
  std::ostream& err_;
  std::function<bool()> stop_;
};

// Set by SIGINT; long runs stop cleanly at the next check.
void InstallInterruptHandler();
bool Interrupted();

// What every run shares: the parameter set and the output streams (and, for
// a front end other than the terminal, what asks its runs to stop).
struct Context {
  std::string parameterSet = "A";
  std::ostream* out = nullptr;
  std::ostream* err = nullptr;
  std::function<bool()> stopRequested;
  ParameterSet Set() const { return parameterSet == "B" ? ParameterSet::B : ParameterSet::A; }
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
