#include "runs/Context.h"

#include <atomic>
#include <csignal>
#include <iostream>

namespace tess::runs {

namespace fs = std::filesystem;

namespace {
std::atomic<bool> g_interrupted{false};
void OnInterrupt(int) { g_interrupted.store(true); }
}  // namespace

void InstallInterruptHandler() {
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
}
bool Interrupted() { return g_interrupted.load(); }

std::string OneLine(std::string text) {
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

void CliHost::ShowMessage(const std::string& text) {
  Messages.push_back(text);
  if (!Quiet) err_ << "message: " << OneLine(text) << "\n";
}

bool CliHost::ExecuteOpenDialog(TOpenDialog& d) {
  if (DialogAnswers.empty()) return false;
  auto a = DialogAnswers.front();
  DialogAnswers.pop_front();
  if (!a) return false;
  d.FileName = *a;
  return true;
}

bool CliHost::ExecuteSaveDialog(TSaveDialog& d) {
  if (DialogAnswers.empty()) return false;
  auto a = DialogAnswers.front();
  DialogAnswers.pop_front();
  if (!a) return false;
  d.FileName = *a;
  return true;
}

bool CliHost::StopRequested() { return Interrupted() || (stop_ && stop_()); }

// The bundled example networks, found from the program's own folder: beside
// it (a build tree), else in the data folder of an installed copy.
fs::path ExamplesFolder() {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec).parent_path();
  if (fs::is_directory(program / "examples", ec)) return program / "examples";
  return (program / TESSARAN_EXAMPLES_FROM_PROGRAM).lexically_normal();
}

}  // namespace tess::runs
