// The examples that end each command's --help (and so its man page, where
// "Examples:" becomes a section). Every line is a command that runs as shown
// from the top folder of the source tree, where examples/ and studies/ are.
#include <CLI/CLI.hpp>

#include <string>
#include <utility>
#include <vector>

#include "cli/Cli.h"

namespace tess::cli {

namespace {

// Holds plain pointers to string literals, which live as long as the program, so copying an entry
// copies no text.
struct Examples {
  const char* command;  // "" for tessaran-cli itself
  std::vector<const char*> lines;
};

// The list is built on the first call and then kept, so the returned reference stays valid.
// Commands are looked up by name, so the order of entries is free. The order of lines within an
// entry matters where one makes the input of the next: trace-summary first simulates to get its
// trace file, and run-sets first generates its sets.
const std::vector<Examples>& AllExamples() {
  static const std::vector<Examples> all = {
      {"",
       {"tessaran-cli experiment --trials 1 --simulations 2 --dir quick",
        "tessaran-cli simulate examples/base-a.txt --algorithm \"TIA Enh2\" --simulations 2",
        "tessaran-cli parameters --set B"}},
      {"topology",
       {"tessaran-cli topology examples/small-a.txt",
        "tessaran-cli topology --check examples/base-a.txt",
        "tessaran-cli topology examples/small-a.txt --write small-a-copy.txt"}},
      {"route",
       {"tessaran-cli route examples/small-a.txt --algorithm \"TIA Enh2\" --k 3",
        "tessaran-cli route examples/base-a.txt --algorithm 8 --k 2"}},
      {"simulate",
       {"tessaran-cli simulate examples/base-a.txt --algorithm 3 --simulations 2",
        "tessaran-cli simulate examples/base-a.txt --algorithm AllEnhancements --data-traffic off "
        "--simulations 1",
        "tessaran-cli simulate examples/base-a.txt --algorithm 6 --simulations 1 --trace "
        "base-a-trace.csv"}},
      {"trace-summary",
       {"tessaran-cli simulate examples/base-a.txt --algorithm 6 --simulations 1 --trace "
        "base-a-trace.csv",
        "tessaran-cli trace-summary base-a-trace.csv",
        "tessaran-cli trace-summary base-a-trace.csv --format csv"}},
      {"experiment",
       {"tessaran-cli experiment --dir results",
        "tessaran-cli experiment --trials 1 --simulations 2 --dir quick",
        "tessaran-cli --parameter-set B experiment --jobs 8 --dir results-b",
        "tessaran-cli experiment --trials 1 --simulations 2 --dir quick --trace "
        "\"variant=6,trial=1,topology=3,simulation=2\"",
        "tessaran-cli experiment --precision 5% --precision-figures delay --jobs 8 --dir precise"}},
      {"generate-sets", {"tessaran-cli generate-sets examples/base-a.txt --dir sets --trials 2"}},
      {"run-sets",
       {"tessaran-cli generate-sets examples/base-a.txt --dir sets --trials 2",
        "tessaran-cli run-sets --dir sets --trials 2 --simulations 2"}},
      {"trial-experiment",
       {"tessaran-cli trial-experiment examples/small-a.txt --algorithm 2 --trials 1 "
        "--simulations 1 --dir trial"}},
      {"study",
       {"tessaran-cli study studies/on-probability.toml --check",
        "tessaran-cli study studies/on-probability.toml --dir on-probability --jobs 8",
        "tessaran-cli study studies/on-probability.toml --dir quick-study --trials 1 "
        "--simulations 1"}},
      {"plan",
       {"tessaran-cli plan --dir planned --trials 2 --simulations 2",
        "tessaran-cli plan --study studies/on-probability.toml --dir planned-study",
        "tessaran-cli plan --dir precise --precision 5% --precision-figures delay --min-trials 10",
        "tessaran-cli plan --extend precise --trials 23"}},
      {"run-task",
       {"tessaran-cli run-task --dir planned --task 1",
        "seq 1 14 | xargs -P 8 -I{} tessaran-cli run-task --dir planned --task {}"}},
      {"collect", {"tessaran-cli collect --dir planned"}},
      {"plot",
       {"tessaran-cli plot results",
        "tessaran-cli plot results --format pdf svg --variants 2 8 --out figures",
        "tessaran-cli plot on-probability --x OnToOnProbability --panels"}},
      {"parameters",
       {"tessaran-cli parameters", "tessaran-cli parameters --set B --format toml > my-study.toml",
        "tessaran-cli parameters --format markdown"}},
  };
  return all;
}

// Puts each command on a line of its own, indented by two spaces under the heading. The text ends
// without a line break, so the caller decides what follows.
std::string ExampleText(const Examples& e) {
  std::string text = "Examples:";
  for (const char* line : e.lines) text += std::string("\n  ") + line;
  return text;
}

void AppendFooter(CLI::App& app, const std::string& text) {
  // Setting a footer replaces the old one, so the present text is read first and put in front,
  // with a blank line between. Running this twice with the same text would show it twice.
  const std::string before = app.get_footer();
  app.footer(before.empty() ? text : before + "\n\n" + text);
}

}  // namespace

// Has to run after the commands are registered, since it can only attach text to those that exist.
// The filter that accepts everything makes get_subcommands return all registered commands; without
// a filter CLI11 returns only those found on the parsed command line, which is none before
// parsing. The name comparison is by content, as get_name gives a std::string.
void AddHelpExamples(CLI::App& app) {
  for (const Examples& e : AllExamples()) {
    // The entry with an empty name belongs to the program itself, so its examples go to the
    // top-level help, along with the note on where they run and where to read more.
    if (*e.command == '\0') {
      AppendFooter(app,
                   ExampleText(e) +
                       "\n\nThe examples run from the top folder of the source tree, where examples/ and "
                       "studies/ are. The options of a command: tessaran-cli COMMAND --help. The "
                       "documentation: the docs folder (installed in share/doc/tessaran/docs).");
      // The program's own entry is finished here and must not go on to the search by command name.
      continue;
    }
    // A command this build does not register has no examples to show.
    for (CLI::App* c : app.get_subcommands([](CLI::App*) { return true; }))
      if (c->get_name() == e.command) AppendFooter(*c, ExampleText(e));
  }
}

}  // namespace tess::cli
