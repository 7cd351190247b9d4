/*
 * Scans the words of a command line from left to right against the commands and options registered
 * in the CLI11 app, and stops at the first one that is unknown. The command found so far is the
 * state of the scan: before it a plain word has to name a command, after it plain words pass as
 * positional arguments. An unknown word is compared by edit distance with the names that could
 * stand in its place, and the nearest one goes into the message if it is near enough.
 */
#include "cli/Suggestions.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <string>
#include <vector>

namespace tess::cli {

namespace {

// Levenshtein distance with a single row of the table: row[j] is the cost of turning the first i
// letters of `a` into the first j of `b`. "plna" against "plan" gives 2, as a swap of neighbours
// counts as two changes.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // Keeps the previous row's value one column to the left, which the loop has already
    // overwritten in `row` when it is needed.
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
    // The strict comparison keeps the earlier name on a tie.
    if (best.empty() || d < bestDistance) {
      best = n;
      bestDistance = d;
    }
  }
  // Short words may differ by 2 and longer ones by a third of their length: 5 letters allow 2, 12
  // letters allow 4.
  const size_t allowed = std::max<size_t>(2, word.size() / 3);
  return !best.empty() && bestDistance <= allowed ? best : std::string();
}

// CLI11 stores the names without dashes; they are put back so that the names compare with the word
// as typed.
std::vector<std::string> OptionNames(const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::Option* o : command.get_options()) {
    for (const std::string& l : o->get_lnames()) names.push_back("--" + l);
    for (const std::string& s : o->get_snames()) names.push_back("-" + s);
  }
  return names;
}


}  // namespace

// The first word of the command line that names no command or no option of
// its command, said with the nearest name; empty when every word is known.
// `command` gets the command named (nullptr: none).
std::string UnknownWord(CLI::App& app, const std::vector<std::string>& args,
                        CLI::App*& command) {
  command = nullptr;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") break;
    // A lone "-" and a negative number such as "-5" count as plain words, not as options.
    if (a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9')) {
      std::string name = a.substr(0, a.find('='));
      if (name.size() > 2 && name[1] != '-') name = name.substr(0, 2);  // -j4
      if (name == "-h" || name == "--help" || name == "--version") continue;
      const CLI::Option* o = command ? command->get_option_no_throw(name) : nullptr;
      // Options of the app itself are also accepted after the command's name.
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
      // Steps over the value when it is the next word: "--trials 3" skips the "3", while
      // "--trials=3" and "-j4" carry theirs inside the word.
      if (takesValue && a.find('=') == std::string::npos && a.size() == name.size()) ++i;
      continue;
    }
    if (command) continue;  // a positional argument of the command
    // With a filter CLI11 returns the registered subcommands; without an argument it would give
    // only the parsed ones.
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


}  // namespace tess::cli
