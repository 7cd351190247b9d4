// The command line run in process, and folders read back, for the study tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "runs/ExperimentReport.h"

namespace tess::test {

struct CliResult {
  int rc;
  std::string out, err;
};

inline CliResult RunCli(std::vector<std::string> args) {
  args.insert(args.begin(), "tessaran-cli");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int rc = cli::Run(static_cast<int>(argv.size()), argv.data(), out, err);
  return {rc, out.str(), err.str()};
}

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

// Every file of a folder but the pictures (drawn by gnuplot when it is
// installed), by name.
inline std::map<std::string, std::string> FilesOf(const std::filesystem::path& dir) {
  std::map<std::string, std::string> m;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() != ".png") m[e.path().filename().string()] = ReadFile(e.path());
  return m;
}

// The rows of a run's (variant, trial) tasks, read from their rows files;
// a task whose file is missing or not whole gives no row.
inline std::vector<cli::ResultRow> RowsOfTasks(const std::filesystem::path& dir, int trials,
                                               const std::vector<int>& variants) {
  std::vector<cli::ResultRow> rows;
  for (int v : variants)
    for (int t = 1; t <= trials; ++t) {
      const auto task = ParseTaskRows(ReadFile(dir / TaskRowsFolder / TaskRowsFileName(v, t)));
      if (!task) continue;
      const auto r = cli::RowsOfTask(*task);
      rows.insert(rows.end(), r.begin(), r.end());
    }
  return rows;
}

// The bundled study files.
inline std::filesystem::path StudiesFolder() {
  return std::filesystem::path(TESSARAN_EXAMPLES).parent_path() / "studies";
}

}  // namespace tess::test
