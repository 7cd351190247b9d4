#include "cli/Cli.h"

#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <iostream>

namespace tess::cli {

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

void AddAlgorithmOption(CLI::App& command, std::string& algorithm) {
  command
      .add_option("--algorithm", algorithm,
                  "Routing variant: 1..8 (1 = \"Original Paper\", 2 = \"TIA Enh1\", ...) or its "
                  "caption")
      ->required()
      ->check(CLI::Validator(
          [](std::string& s) {
            return AlgorithmItemOf(s) >= 0
                       ? std::string()
                       : "takes 1..8 or one of the captions \"Original Paper\" ... "
                         "\"AllEnhancements\"";
          },
          "ALGORITHM"));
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

CLI::Option* AddMulticastRateOption(CLI::App& command, std::string& rate) {
  return command
      .add_option("--multicast-rate", rate,
                  "Multicast rate of the forwarders (Mbps): 1, 2, 5.5 or 11, as the rate box "
                  "offers them")
      ->capture_default_str()
      ->check(CLI::Validator(
          [](std::string& s) {
            return MulticastRateItemOf(s) >= 0 ? std::string() : "takes 1, 2, 5.5 or 11";
          },
          "RATE"));
}

void AddBaselineOption(CLI::App& command, int& baseline) {
  command
      .add_option("--baseline", baseline,
                  "Variant (1..8) that the paired differences in the summary and paired.csv "
                  "are taken to (default: the first variant run)")
      ->check(CLI::Range(1, 8));
}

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

int Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App app{"Tessaran: video multicast over wireless mesh networks, headless runs",
               "tessaran-cli"};
  app.set_version_flag("--version", std::string("tessaran-cli ") + TESSARAN_VERSION);
  Context ctx;
  ctx.out = &out;
  ctx.err = &err;
  app.add_option("--parameter-set", ctx.parameterSet, "Simulation parameter set (A or B)")
      ->check(CLI::IsMember({"A", "B"}))
      ->capture_default_str();
  Handler handler;
  AddTopologyCommand(app, ctx, handler);
  AddRouteCommand(app, ctx, handler);
  AddSimulateCommand(app, ctx, handler);
  AddExperimentCommands(app, ctx, handler);
  AddStudyCommand(app, ctx, handler);
  AddTaskCommands(app, ctx, handler);
  AddPlotCommand(app, ctx, handler);
  app.require_subcommand(0, 1);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e, out, err);
  }
  if (!handler) {
    out << app.help();
    return 0;
  }
  try {
    return handler();
  } catch (const std::exception& e) {
    err << "error: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace tess::cli
