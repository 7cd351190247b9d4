// The experiment's result files as data for charts.
//
// A result file holds five lines of space-separated numbers, one value per
// topology of a trial: non-GW node counts, throughput (kbit/s), delay (us),
// jitter (us) and coverage (%). "ResultingMatlabDataTrial<t>Alg<a>.txt" comes
// from "Run Simulation", "ResultingMatlabDataTrial<t>.txt" from the Trial
// Button.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace tess::gui {

struct ResultFile {
  int trial = 0;
  int algorithm = 0;  // 0 for the Trial Button's files
  std::vector<double> nodes;
  std::array<std::vector<double>, 4> figures;  // throughput, delay, jitter, coverage
};

// Reads one file; false with a message naming the file and line otherwise.
bool ReadResultFile(const QString& path, ResultFile& out, QString& error);

// One curve per algorithm: each figure averaged over the trials at each
// non-GW node count, the counts ascending.
struct ResultSeries {
  int algorithm = 0;
  int trials = 0;
  std::vector<double> nodes;
  std::array<std::vector<double>, 4> figures;
};

struct ResultFolder {
  std::vector<ResultSeries> series;  // by algorithm number
  int files = 0;
  QStringList errors;  // files that could not be read
};

ResultFolder ReadResultFolder(const QString& folder);

// "Alg2 (TIA Enh1)" and so on; 0 is the Trial Button.
QString AlgorithmTitle(int algorithm);

}  // namespace tess::gui
