/*
 * Carries the messages, errors and names that runs have in common. Failures take one path:
 * ErrorLine collects its text and passes it on destruction to Fail, which gives the status to the
 * context's sink or, without one, to its error stream. SessionHost keeps what the forms say,
 * tallies or prints it, and answers their file dialogs from a queue filled beforehand. The lookups
 * turn variant and rate names into item numbers from 0, with -1 for no match.
 */
#include "runs/Context.h"

#include <iostream>

#include "app/FolderLock.h"
#include "runs/TaskPlan.h"

namespace tess::runs {

namespace fs = std::filesystem;


std::string OneLine(std::string text) {
  // The search goes on behind the three characters just put in: "a\nb" becomes "a | b".
  for (size_t p = text.find('\n'); p != std::string::npos; p = text.find('\n', p + 3))
    text.replace(p, 1, " | ");
  return text;
}

void PrintMessages(std::ostream& out, const std::vector<std::string>& messages) {
  out << "messages: " << messages.size() << "\n";
  for (const std::string& m : messages) out << "  " << OneLine(m) << "\n";
}

namespace {
const char* const kAlgorithms[] = {"Original Paper", "TIA Enh1",      "TIA Enh2",
                                   "Enhanced TIA",   "LCRT Enh1",     "LCRT Enh2",
                                   "Enhanced LCRT",  "AllEnhancements"};
}  // namespace

int AlgorithmItemOf(const std::string& text) {
  // At most two digits get through, so stoi cannot overflow. "3" gives item 2, while "0" and "12"
  // give -1.
  if (!text.empty() && text.size() <= 2 && text.find_first_not_of("0123456789") == std::string::npos) {
    const int n = std::stoi(text);
    return (n >= 1 && n <= 8) ? n - 1 : -1;
  }
  for (int i = 0; i < 8; ++i)
    if (text == kAlgorithms[i]) return i;
  return -1;
}

namespace {
const char* const kRateValues[] = {"1", "2", "5.5", "11"};
const char* const kRateItems[] = {"1 Mbps", "2 Mbps", "5.5 Mbps", "11 Mbps"};
}  // namespace

int MulticastRateItemOf(const std::string& text) {
  for (int i = 0; i < 4; ++i)
    if (text == kRateValues[i] || text == kRateItems[i]) return i;
  return -1;
}

std::string MulticastRateText(int item) { return item >= 0 && item < 4 ? kRateItems[item] : ""; }

void SessionHost::ShowMessage(const std::string& text) {
  Messages.push_back(text);
  // A tally takes precedence over Quiet, which matters only without one. The text is kept in
  // Messages in both cases.
  if (Tally)
    Tally->Add(text, 1, Where);
  else if (!Quiet)
    err_ << "message: " << OneLine(text) << "\n";
}

void SessionHost::ShowRepeatedMessage(const std::string& text, unsigned long long count) {
  if (!Tally) return THost::ShowRepeatedMessage(text, count);
  // The text is kept once, whatever the count; the count goes to the tally alone.
  Messages.push_back(text);
  Tally->Add(text, count, Where);
}

bool SessionHost::Answer(std::string& fileName) {
  if (DialogAnswers.empty()) return false;
  auto a = DialogAnswers.front();
  // The entry is used up before it is looked at, so a cancel ends this dialog only and the next
  // one gets the next answer. The file name changes only when there is an answer.
  DialogAnswers.pop_front();
  if (!a) return false;
  fileName = *a;
  return true;
}

bool SessionHost::ExecuteOpenDialog(TOpenDialog& d) { return Answer(d.FileName); }

bool SessionHost::ExecuteSaveDialog(TSaveDialog& d) { return Answer(d.FileName); }

bool SessionHost::StopRequested() { return stop_ && stop_(); }

int Fail(const Context& ctx, const Status& status) {
  // A status that is OK writes nothing and gives 0, so a caller can pass on its result without
  // testing it first.
  if (status.IsOk()) return 0;
  if (ctx.sink)
    ctx.sink->Error(status);
  else if (ctx.err)
    *ctx.err << "error: " << status.Message() << "\n";
  return status.ExitCode();
}

int Fail(const Context& ctx, const std::string& message, Code code) {
  return Fail(ctx, Status(code, message));
}

// The casts are tried in order and the first match decides; an exception of none of these types
// becomes Failed.
Code CodeOf(const std::exception& e) {
  if (dynamic_cast<const EFolderInUse*>(&e)) return Code::FolderInUse;
  if (dynamic_cast<const EPlanRefused*>(&e)) return Code::PlanRefused;
  if (dynamic_cast<const EAbort*>(&e)) return Code::Stopped;
  if (dynamic_cast<const EFileError*>(&e)) return Code::WriteFailed;
  return Code::Failed;
}

// Removes a single line break at most. The exit code that Fail returns is dropped here, so a
// caller that needs one has to return it itself.
ErrorLine::~ErrorLine() {
  std::string message = text_.str();
  if (!message.empty() && message.back() == '\n') message.pop_back();
  Fail(ctx_, Status(code_, std::move(message)));
}

// The bundled example networks, found from the program's own folder: beside
// it (a build tree), else in the data folder of an installed copy.
fs::path ExamplesFolder() {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec).parent_path();
  if (fs::is_directory(program / "examples", ec)) return program / "examples";
  return (program / TESSARAN_EXAMPLES_FROM_PROGRAM).lexically_normal();
}

}  // namespace tess::runs
