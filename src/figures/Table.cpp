/*
 * Reads the CSV text of a results folder into a Table and describes the figures its rows carry.
 * LinesOf separates notes, header and numbered data lines, and RowsOf finds the columns by name
 * and converts the fields; both public readers go through them. For per-simulation rows,
 * ReadSimulationsCsv then folds the rows of each topology into one row of means. A malformed
 * structure or key number throws std::runtime_error, whereas a figure that is not a number becomes
 * NaN and the row stays.
 */
#include "figures/Table.h"

#include <charconv>
#include <cmath>
#include <map>
#include <stdexcept>
#include <tuple>

namespace tess::figures {

namespace {

const char* const kCaptions[] = {"Original Paper", "TIA Enh1",  "TIA Enh2",      "Enhanced TIA",
                                 "LCRT Enh1",      "LCRT Enh2", "Enhanced LCRT", "AllEnhancements"};

// Quotes have no special meaning, so a field cannot contain a comma. Empty fields are kept, also
// at the end: "a,,b," gives four fields, which the field count check in RowsOf depends on.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t comma = line.find(',', start);
    fields.push_back(line.substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return fields;
}

// Parses independently of the locale, and the whole field must be used up: "", "12x" and " 5" all
// give NaN. The text "inf" does parse, so a result can be infinite.
double Number(const std::string& text) {
  double v = NAN;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return NAN;
  return v;
}

// On false v may still have changed: "12x" stores 12 before the leftover character is noticed. Use
// v only after true.
bool Integer(const std::string& text, int& v) {
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// Lines of a CSV text: the comment lines in front ("# partial ...: note")
// give the note; the first other line is the header.
struct Lines {
  std::string partial;
  std::vector<std::string> header;
  std::vector<std::pair<int, std::string>> rows;  // line number, text
};

Lines LinesOf(const std::string& text, const std::string& file) {
  Lines l;
  int number = 0;
  bool headed = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // When the last line has no newline, end is the text's size, so start moves past it and the
    // loop ends.
    start = end + 1;
    // Counted before blank and comment lines are skipped, so that error messages give the line
    // number in the file itself.
    ++number;
    // Files with CRLF line ends would otherwise keep a '\r' in the last column's name and ColumnOf
    // would not find it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line[0] == '#') {
      // When several lines carry such a note, the last one wins. Other comment lines are dropped,
      // wherever they stand.
      for (const char* lead : {"# partial run: ", "# partial study: "})
        if (line.rfind(lead, 0) == 0) l.partial = line.substr(std::string(lead).size());
      continue;
    }
    if (!headed) {
      l.header = Split(line);
      headed = true;
    } else {
      l.rows.emplace_back(number, line);
    }
  }
  if (!headed) throw std::runtime_error(file + ": no header line: not a results table");
  return l;
}

int ColumnOf(const std::vector<std::string>& header, const std::string& name,
             const std::string& file) {
  for (size_t k = 0; k < header.size(); ++k)
    if (header[k] == name) return static_cast<int>(k);
  throw std::runtime_error(file + ":" + " no column \"" + name +
                           "\": not a results table of this program");
}

// The rows of a table whose columns start at "variant" (with "point" and the
// swept members in front in a study's); `simulation` the column of the
// simulation's number in a simulations.csv, else -1.
Table RowsOf(const Lines& l, const std::string& file, bool simulations) {
  Table t;
  t.partial = l.partial;
  const int variant = ColumnOf(l.header, "variant", file);
  // Only a first column named "point" counts. With the header point,A,variant,... point is 0 and A
  // is the one swept member; with variant in front point is -1 and the loop below does not run.
  const int point = l.header.empty() || l.header[0] != "point" ? -1 : 0;
  for (int k = point + 1; k < variant; ++k) t.swept.push_back(l.header[static_cast<size_t>(k)]);
  const int trial = ColumnOf(l.header, "trial", file);
  const int topology = ColumnOf(l.header, "topology", file);
  const int nodes = ColumnOf(l.header, "non_gw_nodes", file);
  const int simulation = simulations ? ColumnOf(l.header, "simulation", file) : -1;
  std::array<int, kFigureCount> figure{};
  // Looked up once by name, so the figure columns may stand in any order in the file; a missing
  // one throws.
  for (int f = 0; f < kFigureCount; ++f) figure[static_cast<size_t>(f)] = ColumnOf(l.header, FigureInfos()[static_cast<size_t>(f)].column, file);
  for (const auto& [number, text] : l.rows) {
    const std::vector<std::string> fields = Split(text);
    // The init capture copies number because a structured binding cannot be captured directly
    // before C++20.
    auto where = [&, number = number] { return file + ":" + std::to_string(number) + ": "; };
    // Every column index used below comes from the header, so equal counts keep all the field
    // accesses in range.
    if (fields.size() != l.header.size())
      throw std::runtime_error(where() + std::to_string(fields.size()) + " fields where the header has " +
                               std::to_string(l.header.size()));
    Row r;
    if (point >= 0) r.point = fields[0];
    for (int k = point + 1; k < variant; ++k) r.swept.push_back(fields[static_cast<size_t>(k)]);
    int sim = 0;
    if (!Integer(fields[static_cast<size_t>(variant)], r.variant) ||
        !Integer(fields[static_cast<size_t>(trial)], r.trial) ||
        !Integer(fields[static_cast<size_t>(topology)], r.topology) ||
        !Integer(fields[static_cast<size_t>(nodes)], r.nodes) ||
        (simulation >= 0 && !Integer(fields[static_cast<size_t>(simulation)], sim)))
      throw std::runtime_error(where() + "variant, trial, topology" +
                               (simulations ? std::string(", simulation") : std::string()) +
                               " and non_gw_nodes must be whole numbers");
    // The highest simulation number seen serves as the count per topology; without a simulation
    // column sim stays 0, and so does the total.
    t.simulations = std::max(t.simulations, sim);
    for (size_t f = 0; f < kFigureCount; ++f) r.value[f] = Number(fields[static_cast<size_t>(figure[f])]);
    t.rows.push_back(std::move(r));
  }
  return t;
}

}  // namespace

// The entries must stay in the order of FigureIndex, because RowsOf and FigureOfName use the
// position in this array as the figure's index.
const std::array<FigureInfo, kFigureCount>& FigureInfos() {
  static const std::array<FigureInfo, kFigureCount> infos{{
      {"throughput", "throughput_kbps", "Throughput", "kbit/s", false, false, true},
      {"delay", "delay_us", "Delay", "µs", true, false, true},
      {"jitter", "jitter_us", "Jitter", "µs", true, false, true},
      {"coverage", "coverage_pct", "Coverage", "%", false, true, true},
      {"delivery", "delivery_pct", "Delivery ratio", "%", false, true, true},
  }};
  return infos;
}

int FigureOfName(const std::string& name) {
  for (size_t f = 0; f < kFigureCount; ++f)
    if (name == FigureInfos()[f].name || name == FigureInfos()[f].column) return static_cast<int>(f);
  return -1;
}

std::string VariantCaption(int variant) {
  // The bounds are those of kCaptions, whose entry 0 belongs to variant 1.
  return variant >= 1 && variant <= 8 ? kCaptions[variant - 1] : "(no variant)";
}

Table ReadResultsCsv(const std::string& text, const std::string& file) {
  return RowsOf(LinesOf(text, file), file, false);
}

Table ReadSimulationsCsv(const std::string& text, const std::string& file) {
  Table sims = RowsOf(LinesOf(text, file), file, true);
  // (point, variant, trial, topology) -> the topology's row with sums
  using Key = std::tuple<std::string, int, int, int>;
  std::map<Key, std::pair<Row, std::array<int, kFigureCount>>> topologies;
  // The map sorts its keys as text, with "point-10" before "point-2"; this list keeps the order of
  // first appearance for the output.
  std::vector<Key> order;
  for (const Row& r : sims.rows) {
    const Key key{r.point, r.variant, r.trial, r.topology};
    auto [it, fresh] = topologies.try_emplace(key);
    if (fresh) {
      it->second.first = r;
      // The copied row supplies the swept values and node count, but its figures must be cleared:
      // they serve as sums from here on, and the loop below adds this same row's values.
      it->second.first.value.fill(0);
      it->second.second.fill(0);
      order.push_back(key);
    }
    for (size_t f = 0; f < kFigureCount; ++f)
      if (std::isfinite(r.value[f])) {
        // Each figure has its own count, so a simulation without a finite delay still contributes
        // its throughput.
        it->second.first.value[f] += r.value[f];
        ++it->second.second[f];
      }
  }
  Table t;
  t.swept = sims.swept;
  t.partial = sims.partial;
  t.simulations = sims.simulations;
  for (const Key& key : order) {
    auto& [row, counts] = topologies[key];
    // Delays of 10, NaN and 20 give 30 / 2 = 15. A figure with no finite value becomes NaN, not 0,
    // so that it cannot pass for a measured zero.
    for (size_t f = 0; f < kFigureCount; ++f)
      row.value[f] = counts[f] > 0 ? row.value[f] / counts[f] : NAN;
    t.rows.push_back(row);
  }
  return t;
}

}  // namespace tess::figures
