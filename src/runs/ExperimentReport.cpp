#include "runs/ExperimentReport.h"

#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <ostream>

#include "app/Files.h"
#include "controls/SysUtils.h"

namespace tess::runs {

namespace fs = std::filesystem;

namespace {

const char* const kCaptions[] = {"Original Paper", "TIA Enh1",  "TIA Enh2",      "Enhanced TIA",
                                 "LCRT Enh1",      "LCRT Enh2", "Enhanced LCRT", "AllEnhancements"};
const char* const kColours[] = {"#666666", "#1b9e77", "#d95f02", "#7570b3",
                                "#e7298a", "#66a61e", "#e6ab02", "#a6761d"};

double ParseValue(const std::string& text) {
  double v = NAN;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return NAN;
  return v;
}

}  // namespace

// Numbers written by this file never depend on the process locale.
std::string Num(double v, int precision) {
  if (!std::isfinite(v)) return "NaN";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, precision);
  return std::string(buf, r.ptr);
}
std::string Fixed(double v, int decimals) {
  if (!std::isfinite(v)) return "-";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  return std::string(buf, r.ptr);
}

const char* VariantColour(int variant) { return kColours[(variant - 1) & 7]; }

const std::vector<Figure>& Figures() {
  static const std::vector<Figure> figures = {
      {"throughput", "Average video throughput", "Throughput (kbit/s)", &ResultRow::throughput,
       1.0},
      {"delay", "Average video delay", "Delay (ms)", &ResultRow::delay, 0.001},
      {"jitter", "Average video jitter", "Jitter (ms)", &ResultRow::jitter, 0.001},
      {"coverage", "Covered receivers", "Coverage (%)", &ResultRow::coverage, 1.0},
      {"delivery", "Video packets delivered to the covered receivers", "Delivery ratio (%)",
       &ResultRow::delivery, 1.0},
  };
  return figures;
}

bool Figure::Share() const {
  return field == &ResultRow::coverage || field == &ResultRow::delivery;
}

Stat StatOf(const std::vector<double>& v) {
  Stat s;
  s.n = static_cast<int>(v.size());
  if (s.n == 0) return s;
  double sum = 0;
  for (double x : v) sum += x;
  s.mean = sum / s.n;
  if (s.n > 1) {
    double ss = 0;
    for (double x : v) ss += (x - s.mean) * (x - s.mean);
    s.half = TQuantile95(s.n - 1) * std::sqrt(ss / (s.n - 1)) / std::sqrt(double(s.n));
  }
  return s;
}

namespace {

// variant -> node count -> finite values of one figure, over the trials.
using Groups = std::map<int, std::map<int, std::vector<double>>>;
Groups GroupOf(const std::vector<ResultRow>& rows, const Figure& f) {
  Groups g;
  for (const ResultRow& r : rows) {
    auto& cell = g[r.variant][r.nodes];
    const double v = r.*(f.field) * f.scale;
    if (std::isfinite(v)) cell.push_back(v);
  }
  return g;
}

// What a gnuplot started ahead of its script does first: it waits for the
// word "go" on its standard input and ends at once, drawing nothing, when the
// input closes without it (the run ended without a report, or died).
constexpr const char* kWaitForGo = "if (system('head -n 1') ne 'go') exit";

// What StartGnuplot gives for a folder that cannot be entered.
constexpr pid_t kFolderNotEntered = -2;

// Starts gnuplot on a script in dir with fixed arguments (no shell): its
// process id; -1 when gnuplot could not be run, kFolderNotEntered when the
// folder could not be entered. With `waitFor` (a socket), gnuplot reads it
// as its standard input and first waits there for the word to go on
// (kWaitForGo), in a process group of its own, so that a Ctrl-C at the
// terminal while it waits does not reach it.
// The process is spawned, not forked: a fork would copy the page tables of
// this process and leave every page its running tasks write next to be
// faulted in again, while the plots are started beside the last tasks.
pid_t StartGnuplot(const fs::path& dir, const std::string& script, int waitFor = -1) {
  const std::string folder = dir.string();
  if (access(folder.c_str(), X_OK) != 0) return kFolderNotEntered;
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  bool ready = posix_spawn_file_actions_addchdir_np(&actions, folder.c_str()) == 0;
  if (waitFor >= 0)
    ready = ready && posix_spawn_file_actions_adddup2(&actions, waitFor, STDIN_FILENO) == 0 &&
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP) == 0 &&
            posix_spawnattr_setpgroup(&attributes, 0) == 0;
  std::string program = "gnuplot", option = "-e", wait = kWaitForGo, file = script;
  std::vector<char*> args{program.data()};
  if (waitFor >= 0) {
    args.push_back(option.data());
    args.push_back(wait.data());
  }
  args.push_back(file.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  if (!ready || posix_spawnp(&pid, "gnuplot", &actions, &attributes, args.data(), environ) != 0)
    pid = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The exit status of a gnuplot that StartGnuplot started: 126 when its
// folder could not be entered, 127 when it could not be run.
int WaitGnuplot(pid_t pid) {
  if (pid == kFolderNotEntered) return 126;
  if (pid < 0) return 127;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 127;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// What gnuplot's exit status rc means for stem.png: the picture takes its
// name, or the reason it did not come goes to `err`.
bool FinishPlot(const fs::path& dir, const std::string& stem, int rc, std::ostream& out,
                std::ostream& err) {
  const std::string script = stem + ".gp";
  const std::string picture = stem + ".png";
  if (rc == 127) {
    err << "gnuplot is not installed (Debian package gnuplot-nox): the plot data (*.dat) and "
           "scripts (*.gp) are in "
        << dir.string() << "; run gnuplot on each script there to draw them\n";
    return false;
  }
  std::error_code ec;
  if (rc != 0) {
    err << "gnuplot failed on " << script << " (exit status " << rc << ")\n";
    fs::remove(dir / (picture + ".tmp~"), ec);
    return false;
  }
  fs::rename(dir / (picture + ".tmp~"), dir / picture, ec);
  if (ec) {
    err << "cannot create " << (dir / picture).string() << ": " << ec.message() << "\n";
    return false;
  }
  out << "wrote " << (dir / picture).string() << "\n";
  return true;
}

}  // namespace

PlotsAhead::PlotsAhead(const fs::path& dir, const std::vector<std::string>& stems) {
  for (const std::string& stem : stems) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) break;
    Waiting w{stem, StartGnuplot(dir, stem + ".gp", ends[0]), ends[1]};
    close(ends[0]);
    if (w.pid < 0) {
      close(w.go);
      break;
    }
    waiting_.push_back(w);
  }
}

PlotsAhead::~PlotsAhead() {
  // Not drawn: their input closes without the word, and they end.
  for (const Waiting& w : waiting_) {
    close(w.go);
    WaitGnuplot(w.pid);
  }
}

int PlotsAhead::Go(const std::string& stem) {
  for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
    if (it->stem != stem) continue;
    const int pid = it->pid;
    // A gnuplot that could not start has gone: the word goes nowhere, and
    // its exit status says why.
    (void)send(it->go, "go\n", 3, MSG_NOSIGNAL);
    close(it->go);
    waiting_.erase(it);
    return pid;
  }
  return -1;
}

std::vector<std::string> PlotStems() {
  std::vector<std::string> stems;
  for (const Figure& fig : Figures()) stems.push_back(fig.name);
  return stems;
}

bool DrawPlots(const fs::path& dir, const std::vector<std::string>& stems, int atOnce,
               std::ostream& out, std::ostream& err, PlotsAhead* ahead) {
  const size_t batch = static_cast<size_t>(std::max(1, atOnce));
  bool pictures = true;
  for (size_t first = 0; first < stems.size() && pictures; first += batch) {
    const size_t last = std::min(stems.size(), first + batch);
    std::vector<pid_t> started;
    for (size_t k = first; k < last; ++k) {
      const pid_t waiting = ahead ? ahead->Go(stems[k]) : -1;
      started.push_back(waiting >= 0 ? waiting : StartGnuplot(dir, stems[k] + ".gp"));
    }
    std::vector<int> status;
    for (const pid_t pid : started) status.push_back(WaitGnuplot(pid));
    for (size_t k = first; k < last; ++k) {
      if (pictures) {
        pictures = FinishPlot(dir, stems[k], status[k - first], out, err);
      } else {
        // Drawn beside one that failed: as if it had not been started.
        std::error_code ec;
        fs::remove(dir / (stems[k] + ".png.tmp~"), ec);
      }
    }
  }
  return pictures;
}

double TQuantile95(int df) {
  static const double table[] = {12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306,
                                 2.262,  2.228, 2.201, 2.179, 2.160, 2.145, 2.131, 2.120,
                                 2.110,  2.101, 2.093, 2.086, 2.080, 2.074, 2.069, 2.064,
                                 2.060,  2.056, 2.052, 2.048, 2.045, 2.042};
  if (df < 1) return NAN;
  if (df <= 30) return table[df - 1];
  if (df <= 40) return 2.021;
  if (df <= 60) return 2.000;
  if (df <= 120) return 1.980;
  return 1.960;
}

std::string VariantCaption(int variant) {
  return variant >= 1 && variant <= 8 ? kCaptions[variant - 1] : "(no variant)";
}

std::string ResultFileName(int trial, int variant) {
  std::string name = "ResultingMatlabDataTrial" + std::to_string(trial);
  if (variant > 0) name += "Alg" + std::to_string(variant);
  return name + ".txt";
}

std::vector<ResultRow> RowsOfTask(const TaskRows& task) {
  std::vector<ResultRow> rows;
  for (size_t k = 0; k < task.topologies.size(); ++k) {
    const TaskRows::Topology& t = task.topologies[k];
    ResultRow r;
    r.variant = task.variant;
    r.trial = task.trial;
    r.topology = static_cast<int>(k) + 1;
    r.nodes = t.nonGWNodes;
    r.nodesText = std::to_string(t.nonGWNodes);
    r.throughputText = t.mean.throughput;
    r.delayText = t.mean.delay;
    r.jitterText = t.mean.jitter;
    r.coverageText = t.mean.coverage;
    r.deliveryText = t.mean.delivery;
    r.throughput = ParseValue(r.throughputText);
    r.delay = ParseValue(r.delayText);
    r.jitter = ParseValue(r.jitterText);
    r.coverage = ParseValue(r.coverageText);
    r.delivery = ParseValue(r.deliveryText);
    rows.push_back(std::move(r));
  }
  return rows;
}

const char* ResultsCsvHeader() {
  return "variant,variant_caption,trial,topology,non_gw_nodes,throughput_kbps,delay_us,jitter_us,"
         "coverage_pct,delivery_pct";
}

std::string ResultsCsvFields(const ResultRow& r) {
  return std::to_string(r.variant) + "," + VariantCaption(r.variant) + "," +
         std::to_string(r.trial) + "," + std::to_string(r.topology) + "," + r.nodesText + "," +
         r.throughputText + "," + r.delayText + "," + r.jitterText + "," + r.coverageText + "," +
         r.deliveryText;
}

std::string ResultsCsv(const std::vector<ResultRow>& rows, const std::string& partial) {
  std::string s = partial.empty() ? std::string() : "# partial run: " + partial + "\n";
  s += std::string(ResultsCsvHeader()) + "\n";
  for (const ResultRow& r : rows) s += ResultsCsvFields(r) + "\n";
  return s;
}

bool WriteReport(const fs::path& dir, const std::vector<ResultRow>& rows, std::ostream& out,
                 std::ostream& err, const std::string& partial, int plotsAtOnce,
                 PlotsAhead* ahead) {
  WriteFileWhole(dir / "results.csv", ResultsCsv(rows, partial));
  out << "wrote " << (dir / "results.csv").string() << " (" << rows.size() << " rows"
      << (partial.empty() ? "" : ", partial run") << ")\n";
  if (rows.empty()) {
    err << "nothing to plot: no task of this run finished\n";
    return false;
  }
  int trials = 0;
  for (const ResultRow& r : rows) trials = std::max(trials, r.trial);

  std::vector<std::string> stems;
  for (const Figure& fig : Figures()) {
    const Groups groups = GroupOf(rows, fig);
    std::string dat = std::string("# ") + fig.title + " against the non-GW node count, mean of " +
                      "the trials with the 95 % confidence interval\n" +
                      "# columns: non_gw_nodes mean low high trials\n";
    std::string plot;
    int index = 0;
    for (const auto& [variant, byNodes] : groups) {
      dat += "# Alg" + std::to_string(variant) + " " + VariantCaption(variant) + "\n";
      int points = 0;
      for (const auto& [nodes, values] : byNodes) {
        const Stat s = StatOf(values);
        if (s.n == 0) continue;
        dat += std::to_string(nodes) + " " + Num(s.mean) + " " + Num(s.mean - s.half) + " " +
               Num(s.mean + s.half) + " " + std::to_string(s.n) + "\n";
        ++points;
      }
      dat += "\n\n";
      if (points > 0) {
        const std::string c = VariantColour(variant);
        const std::string src = std::string("'") + fig.name + ".dat' index " + std::to_string(index);
        if (!plot.empty()) plot += ", \\\n     ";
        plot += src + " using 1:3:4 with filledcurves lc rgb '" + c + "' notitle, \\\n     " + src +
                " using 1:2 with linespoints lw 2 pt 7 ps 0.7 lc rgb '" + c + "' title 'Alg" +
                std::to_string(variant) + " " + VariantCaption(variant) + "'";
      }
      ++index;
    }
    WriteFileWhole(dir / (std::string(fig.name) + ".dat"), dat);
    const std::string script = std::string(fig.name) + ".gp";
    std::string gp = "set terminal pngcairo size 1100,680 font 'Sans,11'\n";
    // gnuplot draws into a temporary name that takes the picture's name only
    // when it has finished, so a stopped run never leaves half a picture.
    const std::string picture = std::string(fig.name) + ".png";
    gp += "set output '" + picture + ".tmp~'\n";
    gp += std::string("set title '") + fig.title + " (mean of " + std::to_string(trials) +
          (trials == 1 ? " trial" : " trials") + ", 95 % confidence band" +
          (partial.empty() ? "" : "; partial run") + ")'\n";
    gp += "set xlabel 'Non-GW nodes'\n";
    gp += std::string("set ylabel '") + fig.ylabel + "'\n";
    gp += "set grid\nset key outside right top\nset style fill transparent solid 0.07 noborder\n";
    // Coverage and delivery are shares: a fixed range keeps a flat 100 % line readable.
    gp += fig.Share() ? "set yrange [0:105]\n" : "set yrange [0:*]\n";
    gp += plot.empty() ? "set label 'no finite values' at graph 0.4, 0.5\nplot [0:1] NaN notitle\n"
                       : "plot " + plot + "\n";
    WriteFileWhole(dir / script, gp);
    stems.push_back(fig.name);
  }
  return DrawPlots(dir, stems, plotsAtOnce, out, err, ahead);
}

std::vector<SimulationRow> SimulationRowsOfTask(const TaskRows& task) {
  std::vector<SimulationRow> rows;
  for (size_t k = 0; k < task.topologies.size(); ++k) {
    const TaskRows::Topology& t = task.topologies[k];
    for (size_t i = 0; i < t.simulations.size(); ++i)
      rows.push_back({task.variant, task.trial, static_cast<int>(k) + 1, t.nonGWNodes,
                      static_cast<int>(i) + 1, t.simulations[i]});
  }
  return rows;
}

std::string SimulationsCsv(const std::vector<SimulationRow>& rows, const std::string& partial) {
  std::string s = partial.empty() ? std::string() : "# partial run: " + partial + "\n";
  s += "variant,variant_caption,trial,topology,non_gw_nodes,simulation,throughput_kbps,delay_us,"
       "jitter_us,coverage_pct,delivery_pct\n";
  for (const SimulationRow& r : rows) {
    const FigureTexts& f = r.figures;
    s += std::to_string(r.variant) + "," + VariantCaption(r.variant) + "," +
         std::to_string(r.trial) + "," + std::to_string(r.topology) + "," +
         std::to_string(r.nodes) + "," + std::to_string(r.simulation) + "," + f.throughput + "," +
         f.delay + "," + f.jitter + "," + f.coverage + "," + f.delivery + "\n";
  }
  return s;
}

namespace {

struct PairedFigure {
  const char* column;  // as results.csv names it
  const char* caption;
  double ResultRow::*field;
  double scale;  // to the unit of the summary
  int decimals;
};
const PairedFigure kPairedFigures[] = {
    {"throughput_kbps", "throughput kbit/s", &ResultRow::throughput, 1.0, 2},
    {"delay_us", "delay ms", &ResultRow::delay, 0.001, 3},
    {"jitter_us", "jitter ms", &ResultRow::jitter, 0.001, 3},
    {"coverage_pct", "coverage %", &ResultRow::coverage, 1.0, 2},
    {"delivery_pct", "delivery %", &ResultRow::delivery, 1.0, 2},
};

std::string Signed(double v, int decimals) {
  const std::string s = Fixed(v, decimals);
  return std::isfinite(v) && s[0] != '-' ? "+" + s : s;
}

}  // namespace

std::vector<PairedDifference> PairedDifferences(const std::vector<ResultRow>& rows, int baseline) {
  // variant -> trial -> topology -> row
  std::map<int, std::map<int, std::map<int, const ResultRow*>>> index;
  for (const ResultRow& r : rows) index[r.variant][r.trial][r.topology] = &r;
  std::vector<PairedDifference> out;
  const auto base = index.find(baseline);
  if (base == index.end()) return out;
  for (const auto& [variant, trials] : index) {
    if (variant == baseline) continue;
    for (const PairedFigure& fig : kPairedFigures) {
      std::vector<double> d;
      for (const auto& [trial, topologies] : trials) {
        const auto other = base->second.find(trial);
        if (other == base->second.end()) continue;
        double sumV = 0, sumB = 0;
        int n = 0;
        for (const auto& [topology, row] : topologies) {
          const auto b = other->second.find(topology);
          if (b == other->second.end()) continue;
          const double x = row->*fig.field, y = b->second->*fig.field;
          if (!std::isfinite(x) || !std::isfinite(y)) continue;
          sumV += x;
          sumB += y;
          ++n;
        }
        if (n > 0) d.push_back(sumV / n - sumB / n);
      }
      PairedDifference p;
      p.variant = variant;
      p.baseline = baseline;
      p.figure = fig.column;
      p.trials = static_cast<int>(d.size());
      p.mean = p.low = p.high = NAN;
      if (!d.empty()) {
        // Equal differences in every trial have no spread at all.
        const bool equal = std::all_of(d.begin(), d.end(), [&](double x) { return x == d[0]; });
        const Stat st = StatOf(d);
        p.mean = equal ? d[0] : st.mean;
        if (p.trials > 1) {
          p.low = equal ? d[0] : st.mean - st.half;
          p.high = equal ? d[0] : st.mean + st.half;
        }
      }
      out.push_back(p);
    }
  }
  return out;
}

std::string PairedCsv(const std::vector<PairedDifference>& differences,
                      const std::string& partial) {
  std::string s = partial.empty() ? std::string() : "# partial run: " + partial + "\n";
  s += "variant,variant_caption,baseline,baseline_caption,figure,trials,mean_difference,"
       "ci95_low,ci95_high,differs\n";
  for (const PairedDifference& p : differences) {
    auto num = [](double v) { return std::isfinite(v) ? Num(v) : std::string(); };
    s += std::to_string(p.variant) + "," + VariantCaption(p.variant) + "," +
         std::to_string(p.baseline) + "," + VariantCaption(p.baseline) + "," + p.figure + "," +
         std::to_string(p.trials) + "," + num(p.mean) + "," + num(p.low) + "," + num(p.high) +
         "," + (p.trials > 1 ? (p.Differs() ? "yes" : "no") : "") + "\n";
  }
  return s;
}

void PrintPaired(const std::vector<PairedDifference>& differences, int baseline,
                 const std::string& traffic, std::ostream& out) {
  if (differences.empty()) return;
  auto pad = [](std::string s, size_t w, bool left = false) {
    if (s.size() < w)
      s = left ? s + std::string(w - s.size(), ' ') : std::string(w - s.size(), ' ') + s;
    return s;
  };
  int trials = 0;
  for (const PairedDifference& p : differences) trials = std::max(trials, p.trials);
  out << "\nDifference to Alg" << baseline << " " << VariantCaption(baseline)
      << ", paired by trial: mean over " << trials << (trials == 1 ? " trial" : " trials")
      << " [95 % interval]; * the interval leaves out 0\n";
  if (!traffic.empty()) out << "(" << traffic << ")\n";
  out << pad("variant", 22, true);
  for (const PairedFigure& fig : kPairedFigures) out << pad(fig.caption, 32);
  out << "\n";
  for (size_t i = 0; i < differences.size();) {
    const int variant = differences[i].variant;
    out << pad("Alg" + std::to_string(variant) + " " + VariantCaption(variant), 22, true);
    for (const PairedFigure& fig : kPairedFigures) {
      std::string cell = "-";
      for (size_t j = i; j < differences.size() && differences[j].variant == variant; ++j) {
        const PairedDifference& p = differences[j];
        if (p.figure != fig.column) continue;
        cell = Signed(p.mean * fig.scale, fig.decimals);
        if (p.trials > 1)
          cell += " [" + Signed(p.low * fig.scale, fig.decimals) + ", " +
                  Signed(p.high * fig.scale, fig.decimals) + "]" + (p.Differs() ? " *" : "  ");
      }
      out << pad(cell, 32);
    }
    out << "\n";
    while (i < differences.size() && differences[i].variant == variant) ++i;
  }
}

void PrintSummary(const std::vector<ResultRow>& rows, std::ostream& out,
                  const std::string& partial) {
  if (!partial.empty()) out << "\nPARTIAL RUN: " << partial << "\n";
  if (rows.empty()) return;
  std::map<int, std::vector<const ResultRow*>> byVariant;  // ordered: variant order everywhere
  int minNodes = rows.front().nodes, maxNodes = rows.front().nodes;
  for (const ResultRow& r : rows) {
    byVariant[r.variant].push_back(&r);
    minNodes = std::min(minNodes, r.nodes);
    maxNodes = std::max(maxNodes, r.nodes);
  }
  auto mean = [](const std::vector<const ResultRow*>& v, double ResultRow::*f, int nodes) {
    double sum = 0;
    int n = 0;
    for (const ResultRow* r : v)
      if ((nodes < 0 || r->nodes == nodes) && std::isfinite(r->*f)) {
        sum += r->*f;
        ++n;
      }
    return n ? sum / n : NAN;
  };
  auto pad = [](std::string s, size_t w, bool left = false) {
    if (s.size() < w) s = left ? s + std::string(w - s.size(), ' ') : std::string(w - s.size(), ' ') + s;
    return s;
  };
  out << "\nMeans over every trial and topology (at " << minNodes << " and at " << maxNodes
      << " non-GW nodes in brackets):\n";
  out << pad("variant", 22, true) << pad("throughput kbit/s", 30) << pad("delay ms", 30)
      << pad("jitter ms", 30) << pad("coverage %", 26) << pad("delivery %", 26) << "\n";
  for (const auto& [variant, v] : byVariant) {
    auto cell = [&, &v = v](double ResultRow::*f, double scale, int decimals) {
      return Fixed(mean(v, f, -1) * scale, decimals) + " [" +
             Fixed(mean(v, f, minNodes) * scale, decimals) + " .. " +
             Fixed(mean(v, f, maxNodes) * scale, decimals) + "]";
    };
    out << pad("Alg" + std::to_string(variant) + " " + VariantCaption(variant), 22, true)
        << pad(cell(&ResultRow::throughput, 1.0, 2), 30) << pad(cell(&ResultRow::delay, 0.001, 2), 30)
        << pad(cell(&ResultRow::jitter, 0.001, 2), 30) << pad(cell(&ResultRow::coverage, 1.0, 1), 26)
        << pad(cell(&ResultRow::delivery, 1.0, 1), 26) << "\n";
  }
}

}  // namespace tess::runs
