#include "cli/Cli.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <thread>

#include "controls/SysUtils.h"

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

namespace {
std::atomic<bool> g_modelError{false};
}  // namespace

bool IsModelError(const std::string& text) { return text.rfind("ERROR", 0) == 0; }

namespace {
// A model message that is no error, as a warning line.
std::string WarningLine(const std::string& text) {
  return text.rfind("Warning", 0) == 0 ? "w" + text.substr(1) : "warning: " + text;
}
}  // namespace
void NoteModelError() { g_modelError.store(true); }
bool ModelErrorsSeen() { return g_modelError.load(); }
namespace {
bool g_quiet = false;
}  // namespace
bool Quiet() { return g_quiet; }

void ShowModelMessages(std::ostream& err, const std::vector<std::string>& messages, bool quiet) {
  // Each distinct text once, with its count, in the order they first came.
  std::vector<std::pair<std::string, int>> distinct;
  for (const std::string& m : messages) {
    const std::string line = OneLine(m);
    auto it = std::find_if(distinct.begin(), distinct.end(),
                           [&](const auto& d) { return d.first == line; });
    if (it == distinct.end())
      distinct.emplace_back(line, 1);
    else
      ++it->second;
  }
  for (const auto& [line, count] : distinct) {
    const bool error = IsModelError(line);
    if (error) NoteModelError();
    if (!error && quiet) continue;
    err << (error ? "model error: " + line : WarningLine(line))
        << (count > 1 ? " (" + std::to_string(count) + " times)" : std::string()) << "\n";
  }
}

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (const unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string JsonNumber(std::string text) {
  const char sep = DecimalSeparator();
  for (char& c : text)
    if (c == sep) c = '.';
  if (text.empty() || text.find_first_not_of("0123456789.-+eE") != std::string::npos)
    return "null";
  return text;
}

std::string ExitStatusText() {
  return "Exit status: 0 done; 1 the work failed or was refused (the reason on stderr); 2 the "
         "command line is wrong; 3 (topology) the network file has problems; 4 model errors: a "
         "simulation's final routing failed (no UGW for the source's access area, and members "
         "left uncovered by it) - every file is still written, and the messages with their "
         "counts and where they came are listed on stderr, in run-info.txt and summary.txt; "
         "--allow-model-errors exits 0 instead; 130 stopped by Ctrl-C or SIGTERM (every file "
         "finished so far is whole). A routing message that the coverage loop recovered from "
         "(a larger K found a UGW) is a warning with its count and does not change the status. "
         "Model messages go to stderr, each distinct message once with its count. A routing "
         "without a UGW (route shows \"UGW: none\") covers the receivers on access area 0's "
         "trees, which the source reaches without one, and no other: its coverage counts those; "
         "delivery shows what the forwarders of the multicast rate group actually brought.";
}

void AddGlobalOptions(CLI::App& command, Context& ctx, GlobalOptions& globals) {
  command.add_option("--parameter-set", ctx.parameterSet, "Simulation parameter set (A or B)")
      ->check(CLI::IsMember({"A", "B"}))
      ->capture_default_str();
  command.add_flag("-q,--quiet", globals.quiet,
                   "No progress and no notes on stderr (errors are still shown)");
  command.add_flag("--allow-model-errors", globals.allowModelErrors,
                   "Exit 0 when a simulation's final routing failed (the model errors are still "
                   "shown and recorded)");
}

CLI::Validator WholeNumber(int lo, int hi) {
  return CLI::Validator(
      [lo, hi](std::string& s) {
        const std::string range = std::to_string(lo) + " to " + std::to_string(hi);
        const bool digits = !s.empty() && s.size() <= 9 &&
                            std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits) return "takes a whole number (" + range + "), not \"" + s + "\"";
        const long v = std::stol(s);
        if (v < lo || v > hi) return "takes a whole number from " + range + ", not " + s;
        return std::string();
      },
      "N");
}

CLI::Option* AddJobsOption(CLI::App& command, int& jobs, const std::string& help) {
  return command
      .add_option("-j,--jobs", jobs, help + ". 0 or \"auto\": as many threads as the machine has cores")
      ->transform(CLI::Validator(
          [](std::string& s) {
            if (s == "auto" || s == "0") {
              const unsigned cores = std::thread::hardware_concurrency();
              s = std::to_string(std::clamp(cores == 0 ? 1u : cores, 1u, 256u));
              return std::string();
            }
            const bool digits = !s.empty() && s.size() <= 9 &&
                                std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (!digits || std::stol(s) > 256)
              return "takes a whole number of threads from 1 to 256, 0 or \"auto\", not \"" + s + "\"";
            return std::string();
          },
          "N|auto"));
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
      ->check(WholeNumber(1, 8));
}

namespace {

// The command line's sink: the library's stream sink, with -q (no progress,
// no notes), progress off a terminal as a line every few seconds, and the
// batch's model messages shown by kind: an error when a simulation's routing
// failed for good, a warning otherwise.
class CliSink : public Sink {
 public:
  CliSink(std::ostream& out, std::ostream& err, bool terminal)
      : inner_(out, err, terminal), err_(err), terminal_(terminal) {}
  bool quiet = false;
  bool sawModelError = false;
  void Output(const std::string& line) override { inner_.Output(line); }
  void Note(const std::string& line) override {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    static const std::string kMessage = "message: ";
    if (line.compare(0, kMessage.size(), kMessage) == 0) {
      const std::string text = line.substr(kMessage.size());
      if (IsModelError(text)) {
        sawModelError = true;
        EndProgressLine();
        err_ << "model error: " << text << "\n";
        return;
      }
      if (quiet) return;
      EndProgressLine();
      inner_.Note(WarningLine(text));
      return;
    }
    if (quiet && IsNote(line)) return;
    EndProgressLine();
    inner_.Note(line);
  }
  void Error(const Status& status) override {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    EndProgressLine();
    inner_.Error(status);
  }
  void Progress(const ProgressReport& report) override {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (quiet) return;
    if (terminal_) {
      inner_.Progress(report);
      return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (shown_ && now - last_ < std::chrono::seconds(5)) return;
    shown_ = true;
    last_ = now;
    err_ << ProgressLine(report) << "\n" << std::flush;
  }
  void ProgressEnded() override {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    inner_.ProgressEnded();
  }

 private:
  // What -q leaves out: a note or a warning, not an error.
  static bool IsNote(const std::string& line) {
    return line.rfind("note:", 0) == 0 || line.rfind("warning:", 0) == 0 ||
           line.rfind("Warning", 0) == 0;
  }
  std::recursive_mutex lock_;
  // On a terminal the progress line is cleared for the line that comes, and
  // the next report draws it again below.
  void EndProgressLine() {
    if (terminal_) err_ << "\r\x1b[K";
  }
  StreamSink inner_;
  std::ostream& err_;
  bool terminal_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_;
};

// The error stream the library and the commands write their lines to: each
// whole line goes to the sink as a note (a model message shown by its kind,
// -q applied), so that it never breaks into a progress line.
class NoteBuffer : public std::streambuf {
 public:
  explicit NoteBuffer(Sink& sink) : sink_(sink) {}
  ~NoteBuffer() override { Flush(); }
  void Flush() {
    std::lock_guard<std::mutex> guard(lock_);
    if (!line_.empty()) Deliver();
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    std::lock_guard<std::mutex> guard(lock_);
    Put(traits_type::to_char_type(c));
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::lock_guard<std::mutex> guard(lock_);
    for (std::streamsize i = 0; i < n; ++i) Put(s[i]);
    return n;
  }

 private:
  void Put(char c) {
    if (c == '\n')
      Deliver();
    else
      line_ += c;
  }
  void Deliver() {
    std::string line;
    line.swap(line_);
    sink_.Note(line);
  }
  Sink& sink_;
  std::mutex lock_;
  std::string line_;
};

// The output stream, passed through as it is written, with an eye on the
// report's list of messages ("messages of the run: N kinds" and its indented
// lines): a model error there (collect reports tasks run anywhere) counts as
// one seen.
class ReportWatch : public std::streambuf {
 public:
  explicit ReportWatch(std::ostream& out) : out_(out) {}
  // The report's lines of model errors: "<text>: N times, first at <where>".
  std::vector<std::string> ModelErrors() {
    std::lock_guard<std::mutex> guard(lock_);
    return errors_;
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    std::lock_guard<std::mutex> guard(lock_);
    out_.put(ch);
    Look(ch);
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::lock_guard<std::mutex> guard(lock_);
    out_.write(s, n);
    for (std::streamsize i = 0; i < n; ++i) Look(s[i]);
    return n;
  }
  int sync() override {
    out_.flush();
    return 0;
  }

 private:
  void Look(char c) {
    if (c != '\n') {
      line_ += c;
      return;
    }
    if (line_.rfind("messages of the run: ", 0) == 0)
      inList_ = true;
    else if (inList_ && line_.rfind("  ", 0) == 0) {
      if (IsModelError(line_.substr(2))) errors_.push_back(line_.substr(2));
    } else
      inList_ = false;
    line_.clear();
  }
  std::ostream& out_;
  std::vector<std::string> errors_;
  std::mutex lock_;
  std::string line_;
  bool inList_ = false;
};

size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The closest of `names` to `word`, when it is close enough to be a slip.
std::string Closest(const std::string& word, const std::vector<std::string>& names) {
  std::string best;
  size_t bestDistance = 0;
  for (const std::string& n : names) {
    const size_t d = EditDistance(word, n);
    if (best.empty() || d < bestDistance) {
      best = n;
      bestDistance = d;
    }
  }
  const size_t allowed = std::max<size_t>(2, word.size() / 3);
  return !best.empty() && bestDistance <= allowed ? best : std::string();
}

std::vector<std::string> OptionNames(const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::Option* o : command.get_options()) {
    for (const std::string& l : o->get_lnames()) names.push_back("--" + l);
    for (const std::string& s : o->get_snames()) names.push_back("-" + s);
  }
  return names;
}

// The first word of the command line that names no command or no option of
// its command, said with the nearest name; empty when every word is known.
// `command` gets the command named (nullptr: none).
std::string UnknownWord(CLI::App& app, const std::vector<std::string>& args,
                        CLI::App*& command) {
  command = nullptr;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") break;
    if (a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9')) {
      std::string name = a.substr(0, a.find('='));
      if (name.size() > 2 && name[1] != '-') name = name.substr(0, 2);  // -j4
      if (name == "-h" || name == "--help" || name == "--version") continue;
      const CLI::Option* o = command ? command->get_option_no_throw(name) : nullptr;
      if (!o) o = app.get_option_no_throw(name);
      if (!o) {
        CLI::App& owner = command ? *command : app;
        std::vector<std::string> names = OptionNames(owner);
        const std::string near = Closest(name, names);
        const std::string who = command ? command->get_name() : std::string("tessaran-cli");
        return who + " has no option \"" + name + "\"" +
               (near.empty() ? std::string() : "; did you mean \"" + near + "\"?");
      }
      const bool takesValue = o->get_type_size() != 0;
      if (takesValue && a.find('=') == std::string::npos && a.size() == name.size()) ++i;
      continue;
    }
    if (command) continue;  // a positional argument of the command
    for (CLI::App* c : app.get_subcommands([](CLI::App*) { return true; }))
      if (c->get_name() == a) command = c;
    if (command) continue;
    std::vector<std::string> names;
    for (CLI::App* c : app.get_subcommands([](CLI::App*) { return true; }))
      names.push_back(c->get_name());
    const std::string near = Closest(a, names);
    return "\"" + a + "\" is not a command" +
           (near.empty() ? std::string("; the commands are listed by tessaran-cli --help")
                         : "; did you mean \"" + near + "\"?");
  }
  return "";
}

}  // namespace

int Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App app{"Tessaran: video multicast over wireless mesh networks, headless runs",
               "tessaran-cli"};
  app.set_version_flag("--version", std::string("tessaran-cli ") + TESSARAN_VERSION);
  // Errors and progress on stderr, redrawn in place on a terminal; Ctrl-C
  // and SIGTERM stop a run once the handler is installed (main does).
  g_modelError.store(false);
  g_quiet = false;
  CliSink sink(out, err, &err == &std::cerr && ::isatty(STDERR_FILENO));
  Context ctx;
  NoteBuffer notes(sink);
  std::ostream noteStream(&notes);
  ReportWatch watch(out);
  std::ostream watchedOut(&watch);
  ctx.out = &watchedOut;
  ctx.err = &noteStream;
  ctx.sink = &sink;
  ctx.stopRequested = Interrupted;
  GlobalOptions globals;
  AddGlobalOptions(app, ctx, globals);
  Handler handler;
  AddTopologyCommand(app, ctx, handler);
  AddRouteCommand(app, ctx, handler);
  AddSimulateCommand(app, ctx, handler);
  AddExperimentCommands(app, ctx, handler);
  AddStudyCommand(app, ctx, handler);
  AddTaskCommands(app, ctx, handler);
  AddParametersCommand(app, ctx, handler);
  AddPlotCommand(app, ctx, handler);
  AddHelpExamples(app);
  // A command's --help ends with the program's footer: the exit statuses.
  for (CLI::App* c : app.get_subcommands([](CLI::App*) { return true; })) {
    AddGlobalOptions(*c, ctx, globals);
    c->footer(c->get_footer().empty() ? ExitStatusText()
                                      : c->get_footer() + "\n\n" + ExitStatusText());
  }
  app.footer(app.get_footer().empty() ? ExitStatusText()
                                      : app.get_footer() + "\n\n" + ExitStatusText());
  app.require_subcommand(0, 1);
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e, out, err);
  } catch (const CLI::ParseError& e) {
    std::vector<std::string> args(argv + 1, argv + argc);
    CLI::App* command = nullptr;
    const std::string unknown = UnknownWord(app, args, command);
    err << "error: " << (unknown.empty() ? std::string(e.what()) : unknown) << "\n";
    err << "run \"tessaran-cli" << (command ? " " + command->get_name() : std::string())
        << " --help\" for the " << (command ? "options" : "commands") << "\n";
    return exit_status::kUsage;
  }
  sink.quiet = globals.quiet;
  g_quiet = globals.quiet;
  if (!handler) {
    out << app.help();
    return exit_status::kDone;
  }
  int rc = exit_status::kFailed;
  try {
    rc = handler();
  } catch (const std::exception& e) {
    notes.Flush();
    sink.ProgressEnded();
    err << "error: " << e.what() << "\n";
    return exit_status::kFailed;
  }
  notes.Flush();
  sink.ProgressEnded();
  watchedOut.flush();
  if (rc == exit_status::kDone &&
      (sink.sawModelError || !watch.ModelErrors().empty() || ModelErrorsSeen())) {
    if (globals.allowModelErrors) {
      if (!globals.quiet)
        err << "note: model errors accepted (--allow-model-errors)\n";
      return exit_status::kDone;
    }
    const std::vector<std::string> listed = watch.ModelErrors();
    err << "error: model errors: a simulation's final routing failed ("
        << (listed.empty() ? "above" : "below")
        << "); the output is whole and every file of the run is written, with the messages "
           "and their counts. Exit status 4; --allow-model-errors accepts them\n";
    for (const std::string& line : listed) err << "  " << line << "\n";
    return exit_status::kModelErrors;
  }
  return rc;
}

}  // namespace tess::cli
