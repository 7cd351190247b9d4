// run-info.txt: how the files of a results folder were made, and whether a
// new run may write there. A record is a list of "key: value" lines (longer
// values go on indented lines below); the keys that say what the files are
// (program, parameter set, base, counts, variants, rate, mode, seed) decide
// whether a run is the same as the one recorded.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/FolderNames.h"

namespace tess::runs {

inline constexpr const char* RunInfoFileName = names::RunRecord;

class RunRecord {
 public:
  void Set(const std::string& key, const std::string& value);  // replaces or appends
  void Remove(const std::string& key);
  bool Has(const std::string& key) const;
  std::string Get(const std::string& key) const;  // "" when absent
  const std::vector<std::pair<std::string, std::string>>& Fields() const { return fields_; }

  std::string Text() const;
  static RunRecord Parse(const std::string& text);
  // The record of a folder; empty when it has no run-info.txt (or it cannot be read).
  static RunRecord Read(const std::filesystem::path& dir);
  void Write(const std::filesystem::path& dir) const;  // whole or not at all

  // A word that identifies the run: a checksum of the identifying keys.
  std::string Identity() const;

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

// The kinds of files an experiment command leaves in a folder.
enum class Products {
  Sets,     // _TOPOLOGY_Tr<t>_Topo<k>.txt
  Run,      // ResultingMatlabDataTrial<t>Alg<v>.txt
  Growing,  // _Topology_<k>of<t>.txt, ResultingMatlabDataTrial<t>.txt
};

// What a command does with each kind: it writes some, reads some (their
// recorded keys must then agree where both say something), and some depend on
// what it writes (their record must agree with it).
struct FolderUse {
  std::vector<Products> writes, reads, dependent;
};

// Why `mine` may not write into dir, whose record is `recorded`: one entry per
// key that differs or that the folder's files lack a record of, and one per
// kind of file that belongs to another kind of run. Empty: the same run.
std::vector<std::string> DifferencesFromFolder(const std::filesystem::path& dir,
                                               const RunRecord& recorded, const RunRecord& mine,
                                               const FolderUse& use);

// The keys of each kind that identify a run.
const std::vector<std::string>& IdentifyingKeys(Products kind);
const std::vector<std::string>& CommonIdentifyingKeys();

// Result files in dir and its trial folders ("Run Simulation" and "Trial
// Button" names), by name.
std::vector<std::string> ResultFilesIn(const std::filesystem::path& dir);

}  // namespace tess::runs
