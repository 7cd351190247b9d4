/*
 * Turns the experiment's text files into averaged curves. ReadResultFile parses and checks one
 * file; ReadResultFolder runs it over the matching names of a folder, takes trial and algorithm
 * from the name, and sums the values per algorithm and node count before dividing. A file that
 * fails leaves its message in errors and adds nothing to the sums.
 */
#include "gui/ResultFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <map>

namespace tess::gui {

bool ReadResultFile(const QString& path, ResultFile& out, QString& error) {
  QFile f(path);
  const QString name = QFileInfo(path).fileName();
  if (!f.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("%1: cannot be opened").arg(name);
    return false;
  }
  const QString text = QString::fromLatin1(f.readAll());
  // A CR LF pair is tried first, so it counts as one break, not two. Pieces after the fifth line,
  // such as the empty one behind a final line break, are ignored.
  QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
  if (lines.size() < 5) {
    error = QStringLiteral("%1: %2 lines, five expected").arg(name).arg(lines.size());
    return false;
  }
  std::array<std::vector<double>, 5> values;
  for (int l = 0; l < 5; ++l) {
    for (QString token : lines[l].split(' ', Qt::SkipEmptyParts)) {
      bool ok = false;
      // A decimal comma is accepted: "3,5" reads as 3.5. replace() changes the token itself, so
      // the error message quotes it with the point.
      const double v = token.replace(',', '.').toDouble(&ok);
      if (!ok) {
        error = QStringLiteral("%1, line %2: \"%3\" is not a number").arg(name).arg(l + 1).arg(token);
        return false;
      }
      values[static_cast<size_t>(l)].push_back(v);
    }
    if (values[static_cast<size_t>(l)].size() != values[0].size()) {
      error = QStringLiteral("%1, line %2: %3 values, line 1 has %4")
                  .arg(name)
                  .arg(l + 1)
                  .arg(values[static_cast<size_t>(l)].size())
                  .arg(values[0].size());
      return false;
    }
  }
  // Filled once the five lines have passed, so a failed read leaves out untouched. The equal
  // lengths checked above let ReadResultFolder use one index for nodes and figures.
  out.nodes = values[0];
  for (size_t k = 0; k < 4; ++k) out.figures[k] = values[k + 1];
  return true;
}

ResultFolder ReadResultFolder(const QString& folder) {
  ResultFolder result;
  static const QRegularExpression kName(
      QStringLiteral("^ResultingMatlabDataTrial(\\d+)(?:Alg(\\d+))?\\.txt$"));
  struct Sum {
    std::array<double, 4> total{};
    int count = 0;
  };
  // Ordered maps give ascending algorithms and node counts without a sort. Throughputs 100 and 140
  // at 20 nodes become total 240, count 2, mean 120.
  std::map<int, std::map<double, Sum>> sums;  // algorithm -> node count -> sums
  std::map<int, int> trials;
  const QDir dir(folder);
  for (const QString& file : dir.entryList({QStringLiteral("ResultingMatlabDataTrial*.txt")},
                                           QDir::Files, QDir::Name)) {
    const auto m = kName.match(file);
    // The glob also lets through names such as "ResultingMatlabDataTrial3old.txt"; they are passed
    // over without an error.
    if (!m.hasMatch()) continue;
    ResultFile rf;
    QString error;
    if (!ReadResultFile(dir.filePath(file), rf, error)) {
      result.errors << error;
      continue;
    }
    rf.trial = m.captured(1).toInt();
    rf.algorithm = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
    ++result.files;
    ++trials[rf.algorithm];
    auto& byNodes = sums[rf.algorithm];
    for (size_t i = 0; i < rf.nodes.size(); ++i) {
      Sum& s = byNodes[rf.nodes[i]];
      for (size_t k = 0; k < 4; ++k) s.total[k] += rf.figures[k][i];
      ++s.count;
    }
  }
  for (const auto& [alg, byNodes] : sums) {
    ResultSeries s;
    s.algorithm = alg;
    s.trials = trials[alg];
    for (const auto& [nodes, sum] : byNodes) {
      s.nodes.push_back(nodes);
      for (size_t k = 0; k < 4; ++k) s.figures[k].push_back(sum.total[k] / sum.count);
    }
    result.series.push_back(std::move(s));
  }
  return result;
}

QString AlgorithmTitle(int algorithm) {
  static const char* kNames[] = {"Original Paper", "TIA Enh1",  "TIA Enh2",      "Enhanced TIA",
                                 "LCRT Enh1",      "LCRT Enh2", "Enhanced LCRT", "AllEnhancements"};
  if (algorithm == 0) return QStringLiteral("Trial Button");
  if (algorithm >= 1 && algorithm <= 8)
    return QStringLiteral("Alg%1 (%2)").arg(algorithm).arg(QLatin1String(kNames[algorithm - 1]));
  return QStringLiteral("Alg%1").arg(algorithm);
}

}  // namespace tess::gui
