#include "runs/StudyReport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <ostream>
#include <sstream>

#include "app/Files.h"
#include "app/FolderNames.h"

namespace tess::runs {

namespace fs = std::filesystem;

namespace {

// A point's figure for one variant: per trial the mean over its topologies,
// then the mean over the trials with its 95 % interval.
Stat FigureOf(const std::vector<ResultRow>& rows, int variant, double ResultRow::*field) {
  std::map<int, std::pair<double, int>> byTrial;
  for (const ResultRow& r : rows) {
    const double v = r.*field;
    if (r.variant != variant || !std::isfinite(v)) continue;
    auto& [sum, n] = byTrial[r.trial];
    sum += v;
    ++n;
  }
  std::vector<double> means;
  for (const auto& [trial, sn] : byTrial) means.push_back(sn.first / sn.second);
  return StatOf(means);
}

// The rows of every point as the figures' library takes them.
figures::Table TableOf(const std::vector<std::string>& swept,
                       const std::vector<StudyPointRows>& points, const std::string& partial) {
  figures::Table t;
  t.swept = swept;
  t.partial = partial;
  for (const StudyPointRows& p : points) {
    const figures::Table rows = runs::TableOf(p.rows);
    for (figures::Row r : rows.rows) {
      r.point = p.folder;
      for (const study::SweptValue& v : p.swept) r.swept.push_back(v.text);
      t.rows.push_back(std::move(r));
    }
  }
  return t;
}

struct Column {
  const char* caption;
  const char* tex;
  double ResultRow::*field;
  int decimals;
};
// In the units of the CSVs.
const Column kColumns[] = {{"throughput kbit/s", "Throughput (kbit/s)", &ResultRow::throughput, 2},
                           {"delay us", "Delay (\\textmu s)", &ResultRow::delay, 1},
                           {"jitter us", "Jitter (\\textmu s)", &ResultRow::jitter, 1},
                           {"coverage %", "Coverage (\\%)", &ResultRow::coverage, 1},
                           {"delivery %", "Delivery (\\%)", &ResultRow::delivery, 1}};

std::vector<int> VariantsOf(const StudyPointRows& p) {
  std::vector<int> variants;
  for (const ResultRow& r : p.rows)
    if (std::find(variants.begin(), variants.end(), r.variant) == variants.end())
      variants.push_back(r.variant);
  std::sort(variants.begin(), variants.end());
  return variants;
}

std::string Pad(std::string s, size_t w, bool left = false) {
  // Widths count characters, not bytes ("±" is two bytes).
  size_t chars = 0;
  for (unsigned char c : s) chars += (c & 0xC0) != 0x80;
  if (chars < w) s = left ? s + std::string(w - chars, ' ') : std::string(w - chars, ' ') + s;
  return s;
}

std::string Summary(const std::vector<std::string>& swept,
                    const std::vector<StudyPointRows>& points, const std::string& partial) {
  std::ostringstream out;
  if (!partial.empty()) out << "PARTIAL STUDY: " << partial << "\n";
  out << "Study of " << points.size() << (points.size() == 1 ? " point" : " points")
      << ": each figure is the mean over the trials of each trial's mean over its topologies, "
         "with the half width of its Student t 95 % interval over the trials; units as in the "
         "CSVs\n";
  size_t folderWidth = 6;
  for (const StudyPointRows& p : points) folderWidth = std::max(folderWidth, p.folder.size() + 2);
  std::vector<size_t> widths;
  out << Pad("point", folderWidth, true);
  for (const std::string& name : swept) {
    size_t w = name.size() + 2;
    for (const StudyPointRows& p : points)
      for (const study::SweptValue& v : p.swept)
        if (v.name == name) w = std::max(w, v.text.size() + 2);
    widths.push_back(w);
    out << Pad(name, w, true);
  }
  out << Pad("variant", 22, true);
  for (const Column& c : kColumns) out << Pad(c.caption, 26);
  out << "\n";
  for (const StudyPointRows& p : points) {
    const std::vector<int> variants = VariantsOf(p);
    if (variants.empty()) {
      out << Pad(p.folder, folderWidth, true);
      for (size_t k = 0; k < p.swept.size(); ++k) out << Pad(p.swept[k].text, widths[k], true);
      out << "(no task of this point is done)\n";
    }
    for (int variant : variants) {
      out << Pad(p.folder, folderWidth, true);
      for (size_t k = 0; k < p.swept.size(); ++k) out << Pad(p.swept[k].text, widths[k], true);
      out << Pad("Alg" + std::to_string(variant) + " " + VariantCaption(variant), 22, true);
      for (const Column& c : kColumns) {
        const Stat s = FigureOf(p.rows, variant, c.field);
        std::string cell = Fixed(s.n > 0 ? s.mean : NAN, c.decimals);
        if (s.n > 1) cell += " ± " + Fixed(s.half, c.decimals);
        out << Pad("  " + cell, 26);
      }
      out << "\n";
    }
  }
  return out.str();
}


std::string SummaryTex(const std::vector<std::string>& swept,
                       const std::vector<StudyPointRows>& points, const std::string& partial) {
  std::ostringstream s;
  s << "% Needs \\usepackage{booktabs} (and textcomp for \\textmu with older LaTeX).\n";
  if (!partial.empty()) s << "% PARTIAL STUDY: " << partial << "\n";
  s << "% Each figure: the mean over the trials of each trial's mean over its topologies, "
       "$\\pm$ the half width of the Student t 95 % interval over the trials (n - 1 degrees of "
       "freedom).\n";
  s << "\\begin{tabular}{l";
  for (size_t k = 0; k < swept.size() + std::size(kColumns); ++k) s << (k < swept.size() ? "l" : "r");
  s << "}\n\\toprule\nPoint";
  for (const std::string& name : swept) s << " & " << name;
  s << " & Variant";
  for (const Column& c : kColumns) s << " & " << c.tex;
  s << " \\\\\n\\midrule\n";
  for (const StudyPointRows& p : points)
    for (int variant : VariantsOf(p)) {
      s << p.folder;
      for (const study::SweptValue& v : p.swept) s << " & " << v.text;
      s << " & Alg" << variant << " " << VariantCaption(variant);
      for (const Column& c : kColumns) {
        const Stat st = FigureOf(p.rows, variant, c.field);
        s << " & $" << Fixed(st.mean, c.decimals);
        if (st.n > 1) s << " \\pm " << Fixed(st.half, c.decimals);
        s << "$";
      }
      s << " \\\\\n";
    }
  s << "\\bottomrule\n\\end{tabular}\n";
  return s.str();
}

}  // namespace

std::string StudyResultsCsv(const std::vector<std::string>& swept,
                            const std::vector<StudyPointRows>& points, const std::string& partial) {
  std::string s = partial.empty() ? std::string() : "# partial study: " + partial + "\n";
  s += "point";
  for (const std::string& name : swept) s += "," + name;
  s += std::string(",") + ResultsCsvHeader() + "\n";
  for (const StudyPointRows& p : points) {
    std::string head = p.folder;
    for (const study::SweptValue& v : p.swept) head += "," + v.text;
    for (const ResultRow& r : p.rows) s += head + "," + ResultsCsvFields(r) + "\n";
  }
  return s;
}

figures::DrawResult WriteStudyReport(const fs::path& dir, const std::vector<std::string>& swept,
                      const std::vector<StudyPointRows>& points, std::ostream& out,
                      std::ostream& err, const std::string& partial) {
  WriteFileWhole(dir / names::ResultsCsv, StudyResultsCsv(swept, points, partial));
  size_t rows = 0;
  for (const StudyPointRows& p : points) rows += p.rows.size();
  out << "wrote " << (dir / names::ResultsCsv).string() << " (" << rows << " rows of "
      << points.size() << (points.size() == 1 ? " point" : " points")
      << (partial.empty() ? "" : ", partial study") << ")\n";
  const std::string summary = Summary(swept, points, partial);
  WriteFileWhole(dir / names::Summary, summary);
  figures::DrawResult pictures;
  if (rows > 0) {
    WriteFileWhole(dir / "summary.tex", SummaryTex(swept, points, partial));
    // The same figures as `plot` draws from the study's results.csv: each
    // figure against each swept member.
    pictures = figures::WritePlots(dir, TableOf(swept, points, partial), figures::PlotOptions{}, 1,
                                   out, err);
  }
  out << "\n" << summary;
  return pictures;
}

}  // namespace tess::runs
