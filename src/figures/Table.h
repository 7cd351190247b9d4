// The rows of a results folder as the figures take them: those of an
// experiment's results.csv (a row per variant, trial and topology) or of a
// study's (the same, with the point and a column per swept member in front),
// read back from the file alone, or given by the report that writes it.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace tess::figures {

// The five figures of a topology, in the order of the CSV columns.
enum FigureIndex { kThroughput, kDelay, kJitter, kCoverage, kDelivery, kFigureCount };

struct FigureInfo {
  const char* name;      // file stem: "throughput"
  const char* column;    // column of the CSVs: "throughput_kbps"
  const char* quantity;  // "Throughput"
  const char* unit;      // unit of the CSVs: "kbit/s", "µs", "%"
  bool time;             // in µs in the files, drawn in ms unless asked otherwise
  bool share;            // a share in % (coverage, delivery)
  bool nonNegative;      // never below 0: its axis starts at 0 and intervals are cut there
};
const std::array<FigureInfo, kFigureCount>& FigureInfos();
// The figure of a name ("delay") or a column ("delay_us"); -1 when none.
int FigureOfName(const std::string& name);

struct Row {
  std::string point;               // "point-3" in a study, else empty
  std::vector<std::string> swept;  // the values of the table's swept members
  int variant = 0, trial = 0, topology = 0, nodes = 0;
  std::array<double, kFigureCount> value{};  // in the CSVs' units; NaN when not a number
};

struct Table {
  std::vector<std::string> swept;  // names of the swept members (a study's), else empty
  std::vector<Row> rows;
  std::string partial;             // the note of a partial run or study, else empty
  int simulations = 0;             // simulations per topology, when known
};

// Reads the text of a results.csv (an experiment's or a study's); throws
// std::runtime_error naming `file`, the line and what is wrong.
Table ReadResultsCsv(const std::string& text, const std::string& file);

// Reads the text of a simulations.csv into rows of topologies: each
// topology's figure the mean over its simulations of those that are numbers.
Table ReadSimulationsCsv(const std::string& text, const std::string& file);

// Caption of the combo item of an algorithm number (1 = "Original Paper").
std::string VariantCaption(int variant);

}  // namespace tess::figures
