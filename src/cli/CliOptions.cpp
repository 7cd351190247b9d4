// The options and texts that every command shares: the global options, the
// checks of whole numbers, jobs, variants, rates and baselines, the exit
// statuses, the JSON helpers and the list of a command's model messages.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/Cli.h"
#include "runs/TraceChoice.h"
#include "cli/CliStreams.h"
#include "controls/SysUtils.h"

namespace tess::cli {

// Supplies what a command needs at both ends of its run: option binders and validators before it,
// message, status and JSON texts after. The Add functions tie each option to a variable of the
// caller, which must therefore outlive the parse. Validators follow the CLI11 convention that an
// empty string accepts the input and any other text is the refusal shown to the user. Most only
// test the text, but the one for jobs also rewrites it. The message list is first reduced to
// distinct lines, then printed with errors exempt from quiet.
void ShowModelMessages(std::ostream& err, const std::vector<std::string>& messages, bool quiet) {
  // Each distinct text once, with its count, in the order they first came.
  std::vector<std::pair<std::string, int>> distinct;
  for (const std::string& m : messages) {
    const std::string line = OneLine(m);
    // A linear search over a vector keeps the order of arrival, which a sorted map would lose.
    auto it = std::find_if(distinct.begin(), distinct.end(),
                           [&](const auto& d) { return d.first == line; });
    if (it == distinct.end())
      distinct.emplace_back(line, 1);
    else
      ++it->second;
  }
  for (const auto& [line, count] : distinct) {
    const bool error = IsModelError(line);
    // Noted once per distinct text, and before the quiet test, so -q cannot hide an error from the
    // command's status.
    if (error) NoteModelError();
    if (!error && quiet) continue;
    // A text "Warning: x" that came three times prints as "warning: x (3 times)"; one that came
    // once gets no count.
    err << (error ? "model error: " + line : WarningLine(line))
        << (count > 1 ? " (" + std::to_string(count) + " times)" : std::string()) << "\n";
  }
}

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  // The unsigned type matters: where char is signed, bytes from 0x80 up would be negative and fall
  // into the control character branch. As it is, UTF-8 bytes pass through unchanged.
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

// Takes a number already formatted as text and makes it fit for JSON: with a comma as separator,
// "2,5" becomes "2.5".
std::string JsonNumber(std::string text) {
  const char sep = DecimalSeparator();
  for (char& c : text)
    if (c == sep) c = '.';
  // JSON has no nan or inf, so such texts, and an empty one, become a bare null. Only the
  // characters are tested, not their order, so the caller must pass a single formatted number.
  if (text.empty() || text.find_first_not_of("0123456789.-+eE") != std::string::npos)
    return "null";
  return text;
}

std::string ExitStatusText() {
  return "Exit status: 0 done; 1 the work failed or was refused (the reason on stderr); 2 the "
         "command line is wrong; 3 (topology) the network file has problems; 4 model errors: a "
         "simulation's final routing failed (no UGW for the source's access area, and members "
         "left uncovered by it) - a run still writes every file, and the messages with their "
         "counts and where they came are listed on stderr (and a run's in run-info.txt and "
         "summary.txt); "
         "--allow-model-errors exits 0 instead; 130 stopped by Ctrl-C or SIGTERM (every file "
         "finished so far is whole). A routing message that the coverage loop recovered from "
         "(a larger K found a UGW) is a warning with its count and does not change the status. "
         "Model messages go to stderr, each distinct message once with its count. A routing "
         "without a UGW (route shows \"UGW: none\") covers the receivers on access area 0's "
         "trees, which the source reaches without one, and no other: its coverage counts those; "
         "delivery shows what the forwarders of the multicast rate group actually brought.";
}

std::string ReadOnlyExitStatusText() {
  return "Exit status: 0 done; 1 the file cannot be read or is no whole trace (the reason on "
         "stderr); 2 the command line is wrong.";
}

void AddGlobalOptions(CLI::App& command, Context& ctx, GlobalOptions& globals, bool simulates) {
  // The help shows the value that ctx holds at this moment as the default, so it must be set
  // before this call.
  CLI::Option* set =
      command.add_option("--parameter-set", ctx.parameterSet, "Simulation parameter set (A or B)")
          ->check(CLI::IsMember({"A", "B"}))
          ->capture_default_str();
  command.add_flag("-q,--quiet", globals.quiet,
                   "No progress and no notes on stderr (errors are still shown)");
  CLI::Option* allow =
      command.add_flag("--allow-model-errors", globals.allowModelErrors,
                       "Exit 0 when a simulation's final routing failed (the model errors are "
                       "still shown and recorded)");
  // Still taken (a script may give them to every command), but not listed.
  if (!simulates) {
    // CLI11 leaves an option with an empty group name out of the help but still parses it.
    set->group("");
    allow->group("");
  }
}

// Both bounds are inclusive. The lambda holds its own copies of them and of the reason, so the
// validator can outlive this call.
CLI::Validator WholeNumber(int lo, int hi, std::string why) {
  return CLI::Validator(
      [lo, hi, why](std::string& s) {
        const std::string range = std::to_string(lo) + " to " + std::to_string(hi);
        // Nine digits at most keep std::stol from overflowing, even with a 32-bit long. Signs and
        // spaces are refused too, so "-1" or "+5" fails here and not at the range test.
        const bool digits = !s.empty() && s.size() <= 9 &&
                            std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits) return "takes a whole number (" + range + "), not \"" + s + "\"";
        const long v = std::stol(s);
        if (v < lo || v > hi)
          return "takes a whole number from " + range + ", not " + s + (why.empty() ? "" : ": " + why);
        return std::string();
      },
      "N");
}

CLI::Validator TraceChoiceCheck() {
  return CLI::Validator(
      [](std::string& s) {
        // The parsed choice is dropped; only the verdict counts, and the option keeps its text.
        runs::TraceChoice c;
        const runs::Status parsed = runs::ParseTraceChoice(s, c);
        if (parsed) return std::string();
        // The option's name leads the line already.
        std::string why = parsed.Message();
        // Erases the eight characters of "--trace ", and only at the start of the message.
        if (why.rfind("--trace ", 0) == 0) why.erase(0, 8);
        return why;
      },
      "CHOICE");
}

// The reason is added only to numbers out of range: "1" is answered with it, "x" with the range
// alone.
CLI::Validator WaveTrials() {
  return WholeNumber(2, 1000,
                     "a wave of one trial can never be judged (a half width needs two trials)");
}

// This has to be a transform, not a check: the rewritten text must reach the conversion to int,
// which could not read "auto".
CLI::Option* AddJobsOption(CLI::App& command, int& jobs, const std::string& help) {
  return command
      .add_option("-j,--jobs", jobs, help + ". 0 or \"auto\": as many threads as the machine has cores")
      ->transform(CLI::Validator(
          [](std::string& s) {
            if (s == "auto" || s == "0") {
              const unsigned cores = std::thread::hardware_concurrency();
              // hardware_concurrency may return 0 when the count is unknown, which gives one
              // thread; 512 cores give 256, the same limit as for a typed number.
              s = std::to_string(std::clamp(cores == 0 ? 1u : cores, 1u, 256u));
              return std::string();
            }
            const bool digits = !s.empty() && s.size() <= 9 &&
                                std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
            // The digits test comes first so that std::stol never sees text it would throw on.
            if (!digits || std::stol(s) > 256)
              return "takes a whole number of threads from 1 to 256, 0 or \"auto\", not \"" + s + "\"";
            return std::string();
          },
          "N|auto"));
}

// The string keeps what the user typed, "3" or a caption, so the caller must still resolve it to
// an item.
void AddAlgorithmOption(CLI::App& command, std::string& algorithm) {
  command
      .add_option("--algorithm", algorithm,
                  "Routing variant: 1..8 (1 = \"Original Paper\", 2 = \"TIA Enh1\", ...) or its "
                  "caption")
      ->required()
      ->check(CLI::Validator(
          [](std::string& s) {
            // Items count from 0, so 0 is a match and only a negative result means unknown.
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

// Without the option the caller's value stays untouched, and picking the first variant is left to
// the caller. The check covers the range only, not whether that variant is among those run.
void AddBaselineOption(CLI::App& command, int& baseline) {
  command
      .add_option("--baseline", baseline,
                  "Variant (1..8) that the paired differences in the summary and paired.csv "
                  "are taken to (default: the first variant run)")
      ->check(WholeNumber(1, 8));
}


}  // namespace tess::cli
