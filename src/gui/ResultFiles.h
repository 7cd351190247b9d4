// The results of a folder as data for charts.
//
// A folder of a run holds results.csv (one row per topology of each trial of
// each variant: non-GW nodes, throughput in kbit/s, delay and jitter in µs,
// coverage and delivery in %); a study's folder holds one with the point and
// its swept values in front of each row. A folder without it may still hold
// the five-line result files of the window's runs: non-GW node counts,
// throughput, delay, jitter and coverage, one value per topology
// ("ResultingMatlabDataTrial<t>Alg<a>.txt" from "Run Simulation",
// "ResultingMatlabDataTrial<t>.txt" from the Trial Button); they carry no
// delivery ratio (a large run keeps them in its trial folders, trials/0001-0100
// and so on). A file that cannot be read, or holds no values, is named
// with the reason and not counted.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace tess::gui {

// The figures, in this order everywhere below.
constexpr int kFigureCount = 5;
struct FigureInfo {
  const char* title;
  const char* unit;  // as plotted
  double scale;      // file unit to plotted unit (µs to ms for delay and jitter)
  bool share;        // a share in %: plotted on 0 ... 105
};
const FigureInfo& Figure(int k);

struct ResultRow {
  QString point;             // the study's point ("" in a run's folder)
  QStringList swept;         // the point's swept values, in the order of the names
  int variant = 0;           // 0 for the Trial Button's files
  int trial = 0;
  int topology = 0;
  double nodes = 0;
  std::array<double, kFigureCount> figures{};  // file units; NaN when the source lacks one
};

struct ResultData {
  QString source;           // "results.csv" or "result files"
  QStringList sweptNames;   // a study's swept parameters (empty for a run)
  std::vector<ResultRow> rows;
  int files = 0;            // files whose rows are counted
  QStringList problems;     // files not read or not counted, each with the reason
  QString partial;          // the note of a partial run or study ("" when whole)
  bool hasDelivery = false;
};
ResultData ReadResults(const QString& folder);

// One result file; false with a message naming the file (and line) otherwise.
// A file without a single value counts as not read ("holds no values").
struct ResultFile {
  std::vector<double> nodes;
  std::array<std::vector<double>, 4> figures;  // throughput, delay, jitter, coverage
};
bool ReadResultFile(const QString& path, ResultFile& out, QString& error);

// A curve of one variant: at each x the mean over the trials and the half
// width of its Student t 95 % interval (0 with one trial).
struct CurvePoint {
  double x = 0, mean = 0, half = 0;
  int n = 0;
};
struct Curve {
  int variant = 0;
  int trials = 0;  // distinct trials of the variant
  std::array<std::vector<CurvePoint>, kFigureCount> figures;  // plotted units
};
struct ResultCurves {
  QString xTitle;
  QStringList xLabels;  // for a swept parameter whose values are not numbers: x = 1, 2, ...
  std::vector<Curve> curves;  // by variant number
  int mostTrials = 0;
};
// x: the non-GW node count (sweptIndex -1) or a swept parameter of a study
// (each trial's mean over its topologies and the points of that value).
ResultCurves CurvesOf(const ResultData& data, int sweptIndex);

// "Alg2 (TIA Enh1)" and so on; 0 is the Trial Button.
QString AlgorithmTitle(int algorithm);

}  // namespace tess::gui
