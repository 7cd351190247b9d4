// Running the command line in process, and what it leaves in a folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "experiment/SmallNetworks.h"

namespace tess::test {

struct CliRunResult {
  int rc;
  std::string out, err;
};

inline CliRunResult RunCli(std::vector<std::string> args) {
  args.insert(args.begin(), "tessaran-cli");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int rc = cli::Run(static_cast<int>(argv.size()), argv.data(), out, err);
  return {rc, out.str(), err.str()};
}

// Every file under a folder by its relative name ("tasks/Trial1Alg2.txt"),
// the pictures left out unless asked for.
inline std::map<std::string, std::string> FolderFiles(const std::filesystem::path& dir,
                                                      bool pictures = false) {
  std::map<std::string, std::string> m;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file() || (!pictures && e.path().extension() == ".png")) continue;
    const std::string name = std::filesystem::relative(e.path(), dir).string();
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    m[name] = ss.str();
  }
  return m;
}

// A base of 38 + extra ordinary nodes saved as `name` in `where`: with no
// extra nodes every trial of set A steps through 38 and 42.
inline std::string WriteBase(const TempFolder& where, int extra = 0,
                             const std::string& name = "base.txt") {
  TestForm maker;
  BuildCore(*maker, 36 + extra);
  maker->WorkingFolder = where.path();
  SaveNetwork(*maker, name);
  return (where.path() / name).string();
}

inline std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

inline bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace tess::test
