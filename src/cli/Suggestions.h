// "Did you mean": the word of a command line that names no command or option,
// said with the nearest name that it is a slip of.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace tess::cli {

// The first word of the command line that names no command or no option of
// its command, said with the nearest name; empty when every word is known.
// `command` gets the command named (nullptr: none).
std::string UnknownWord(CLI::App& app, const std::vector<std::string>& args,
                        CLI::App*& command);

}  // namespace tess::cli
