/*
 * Turns a results folder into rows and the rows into plot points. ReadResults tries results.csv
 * first and falls back to the separate trial files; both paths fill the same rows in file units,
 * with NaN for a figure the source lacks. Input that cannot be read is reported beside the rows,
 * so one bad file does not stop the rest. CurvesOf then groups the rows by variant, x and trial,
 * averages within a trial before averaging across trials, and applies the plotting scale at that
 * point.
 */
#include "gui/ResultFiles.h"

#include "figures/Stats.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace tess::gui {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The position is the figure's index k, so this order must match the column list in ReadCsv and
// lines two to five of a result file. A delay of 2500 µs times 0.001 is plotted as 2.5 ms.
const std::array<FigureInfo, kFigureCount> kFigures = {{
    {"Throughput", "kbit/s", 1.0, false},
    {"Delay", "ms", 0.001, false},
    {"Jitter", "ms", 0.001, false},
    {"Coverage", "%", 1.0, true},
    {"Delivery ratio", "%", 1.0, true},
}};

// CRLF stands first in the pattern so that it counts as one break, not two. A final line end
// leaves an empty piece, which is dropped; a file of zero bytes gives an empty list.
QStringList SplitLines(const QByteArray& bytes) {
  QStringList lines = QString::fromLatin1(bytes).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
  return lines;
}

// Accepts a decimal comma, so "3,5" reads as 3.5. The text is taken by value because replace
// changes it, and callers still quote the original in their messages.
bool Number(QString text, double& v) {
  bool ok = false;
  v = text.replace(',', '.').toDouble(&ok);
  return ok;
}

// results.csv of a run or a study.
bool ReadCsv(const QString& path, ResultData& data) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    data.problems << QStringLiteral("results.csv: cannot be opened");
    return false;
  }
  const QStringList lines = SplitLines(f.readAll());
  int at = 0;
  while (at < lines.size() && lines[at].startsWith('#')) {
    data.partial = lines[at].mid(1).trimmed();
    ++at;
  }
  if (at >= lines.size()) {
    data.problems << QStringLiteral("results.csv: no header line");
    return false;
  }
  const QStringList head = lines[at].split(',');
  const int variantCol = static_cast<int>(head.indexOf(QStringLiteral("variant")));
  if (variantCol < 0) {
    data.problems << QStringLiteral("results.csv: no \"variant\" column");
    return false;
  }
  const auto col = [&head](const char* name) { return static_cast<int>(head.indexOf(QLatin1String(name))); };
  const int pointCol = col("point");
  // A study's swept names stand between "point" and "variant".
  if (pointCol == 0)
    for (int c = 1; c < variantCol; ++c) data.sweptNames << head[c];
  const int trialCol = col("trial"), topoCol = col("topology"), nodesCol = col("non_gw_nodes");
  const std::array<int, kFigureCount> figureCols = {col("throughput_kbps"), col("delay_us"), col("jitter_us"),
                                                    col("coverage_pct"), col("delivery_pct")};
  data.hasDelivery = figureCols[4] >= 0;
  int bad = 0;
  for (int l = at + 1; l < lines.size(); ++l) {
    if (lines[l].isEmpty()) continue;
    // A variant caption holds no comma: the fields split plainly.
    const QStringList fields = lines[l].split(',');
    // A row with a different field count cannot be matched to the header, and the column indexes
    // used below rely on this check.
    if (fields.size() != head.size()) {
      ++bad;
      continue;
    }
    ResultRow r;
    if (pointCol >= 0) r.point = fields[pointCol];
    for (int c = 1; pointCol == 0 && c < variantCol; ++c) r.swept << fields[c];
    r.variant = fields[variantCol].toInt();
    r.trial = trialCol >= 0 ? fields[trialCol].toInt() : 0;
    r.topology = topoCol >= 0 ? fields[topoCol].toInt() : 0;
    // The node count is an x value, so a row without it is dropped and counted, while a missing
    // figure only becomes NaN and the row stays.
    if (nodesCol < 0 || !Number(fields[nodesCol], r.nodes)) {
      ++bad;
      continue;
    }
    for (int k = 0; k < kFigureCount; ++k)
      if (figureCols[k] < 0 || !Number(fields[figureCols[k]], r.figures[k])) r.figures[k] = kNaN;
    data.rows.push_back(r);
  }
  if (bad > 0) data.problems << QStringLiteral("results.csv: %1 line(s) not read").arg(bad);
  // The failing returns above come before a row is stored, so ReadResults can go on to the
  // separate files with the same data and keep the message.
  data.source = QStringLiteral("results.csv");
  data.files = 1;
  return true;
}

}  // namespace

const FigureInfo& Figure(int k) { return kFigures[static_cast<size_t>(std::clamp(k, 0, kFigureCount - 1))]; }

// out is written only after all the checks have passed; on failure it stays as the caller gave it
// and error holds the reason.
bool ReadResultFile(const QString& path, ResultFile& out, QString& error) {
  QFile f(path);
  const QString name = QFileInfo(path).fileName();
  if (!f.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("%1: cannot be opened").arg(name);
    return false;
  }
  const QStringList lines = SplitLines(f.readAll());
  std::array<std::vector<double>, 5> values;
  for (int l = 0; l < 5 && l < lines.size(); ++l) {
    for (QString token : lines[l].split(' ', Qt::SkipEmptyParts)) {
      double v = 0;
      if (!Number(token, v)) {
        error = QStringLiteral("%1, line %2: \"%3\" is not a number").arg(name).arg(l + 1).arg(token);
        return false;
      }
      values[static_cast<size_t>(l)].push_back(v);
    }
  }
  // Tested before the line count, so that a file of zero bytes is reported as empty and not as
  // having too few lines.
  const bool empty = std::all_of(values.begin(), values.end(), [](const auto& v) { return v.empty(); });
  if (empty) {
    error = QStringLiteral("%1: holds no values (an empty result file), not counted").arg(name);
    return false;
  }
  if (lines.size() < 5) {
    error = QStringLiteral("%1: %2 lines, five expected").arg(name).arg(lines.size());
    return false;
  }
  // Equal lengths let ReadResults use one index for the node counts and all four figures.
  for (size_t l = 1; l < 5; ++l)
    if (values[l].size() != values[0].size()) {
      error = QStringLiteral("%1, line %2: %3 values, line 1 has %4")
                  .arg(name)
                  .arg(l + 1)
                  .arg(values[l].size())
                  .arg(values[0].size());
      return false;
    }
  out.nodes = values[0];
  for (size_t k = 0; k < 4; ++k) out.figures[k] = values[k + 1];
  return true;
}

ResultData ReadResults(const QString& folder) {
  ResultData data;
  const QDir dir(folder);
  if (dir.exists(QStringLiteral("results.csv")) && ReadCsv(dir.filePath(QStringLiteral("results.csv")), data))
    return data;
  data.source = QStringLiteral("result files");
  // "ResultingMatlabDataTrial12Alg3.txt" gives trial 12 and variant 3; without the Alg part the
  // second capture is empty and the variant becomes 0. Names that pass the looser wildcard but not
  // this pattern are skipped without a message.
  static const QRegularExpression kName(
      QStringLiteral("^ResultingMatlabDataTrial(\\d+)(?:Alg(\\d+))?\\.txt$"));
  // A large run keeps its result files in trial folders (trials/0001-0100, ...).
  std::vector<QDir> folders{dir};
  const QDir trials(dir.filePath(QStringLiteral("trials")));
  for (const QString& g : trials.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
    folders.emplace_back(trials.filePath(g));
  for (const QDir& in : folders) {
    for (const QString& file : in.entryList({QStringLiteral("ResultingMatlabDataTrial*.txt")},
                                            QDir::Files, QDir::Name)) {
      const auto m = kName.match(file);
      if (!m.hasMatch()) continue;
      ResultFile rf;
      QString error;
      if (!ReadResultFile(in.filePath(file), rf, error)) {
        data.problems << error;
        continue;
      }
      ++data.files;
      for (size_t i = 0; i < rf.nodes.size(); ++i) {
        ResultRow r;
        r.trial = m.captured(1).toInt();
        r.variant = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
        r.topology = static_cast<int>(i) + 1;
        r.nodes = rf.nodes[i];
        for (size_t k = 0; k < 4; ++k) r.figures[k] = rf.figures[k][i];
        r.figures[4] = kNaN;
        data.rows.push_back(r);
      }
    }
  }
  return data;
}

ResultCurves CurvesOf(const ResultData& data, int sweptIndex) {
  ResultCurves out;
  const bool study = sweptIndex >= 0 && sweptIndex < data.sweptNames.size();
  out.xTitle = study ? data.sweptNames[sweptIndex] : QStringLiteral("Non-GW nodes");
  // The x of a row: its node count, or its value of the swept parameter
  // (its place in the list of values when they are not all numbers).
  std::map<QString, int> category;
  // One value that is not a number turns the whole axis into places numbered by first appearance:
  // "low", "high", "low" give 1, 2, 1. Places are collected for numbers too, since a later row may
  // still switch the mode.
  bool numeric = true;
  if (study) {
    for (const ResultRow& r : data.rows) {
      double v = 0;
      const QString t = r.swept.value(sweptIndex);
      numeric = numeric && Number(t, v);
      if (!category.count(t)) {
        const int next = static_cast<int>(category.size()) + 1;
        category[t] = next;
        out.xLabels << t;
      }
    }
    if (numeric) out.xLabels.clear();
  }
  const auto xOf = [&](const ResultRow& r) {
    if (!study) return r.nodes;
    const QString t = r.swept.value(sweptIndex);
    double v = 0;
    return numeric && Number(t, v) ? v : static_cast<double>(category[t]);
  };
  // variant -> x -> trial -> (sum, count) per figure
  struct Sum {
    std::array<double, kFigureCount> total{};
    std::array<int, kFigureCount> count{};
  };
  std::map<int, std::map<double, std::map<int, Sum>>> sums;
  std::map<int, std::set<int>> trials;
  for (const ResultRow& r : data.rows) {
    trials[r.variant].insert(r.trial);
    // All topologies of a trial at the same x pool here, so a trial later counts once however many
    // rows it has. Trial 1 with 10 and 20 and trial 2 with 30 give 15 and 30, hence a mean of 22.5
    // and not 20.
    Sum& s = sums[r.variant][xOf(r)][r.trial];
    for (int k = 0; k < kFigureCount; ++k)
      if (std::isfinite(r.figures[k])) {
        s.total[k] += r.figures[k];
        ++s.count[k];
      }
  }
  for (const auto& [variant, byX] : sums) {
    Curve c;
    c.variant = variant;
    c.trials = static_cast<int>(trials[variant].size());
    out.mostTrials = std::max(out.mostTrials, c.trials);
    for (const auto& [x, byTrial] : byX)
      for (int k = 0; k < kFigureCount; ++k) {
        std::vector<double> values;
        for (const auto& [trial, s] : byTrial)
          if (s.count[k] > 0) values.push_back(s.total[k] / s.count[k] * Figure(k).scale);
        if (values.empty()) continue;
        CurvePoint p;
        p.x = x;
        p.n = static_cast<int>(values.size());
        double sum = 0;
        for (double v : values) sum += v;
        p.mean = sum / p.n;
        // One trial shows no spread, and n - 1 would divide by zero, so half stays 0. For 10 and
        // 14 the mean is 12 and ss is 8, and the half width is the quantile times sqrt(8) /
        // sqrt(2), that is times 2.
        if (p.n > 1) {
          double ss = 0;
          for (double v : values) ss += (v - p.mean) * (v - p.mean);
          p.half = figures::TQuantile95(p.n - 1) * std::sqrt(ss / (p.n - 1)) / std::sqrt(static_cast<double>(p.n));
        }
        c.figures[static_cast<size_t>(k)].push_back(p);
      }
    out.curves.push_back(std::move(c));
  }
  return out;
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
