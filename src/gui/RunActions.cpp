#include "gui/RunActions.h"

#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <optional>
#include <mutex>
#include <sstream>
#include <streambuf>

#include "app/Unit1.h"
#include "gui/GuiSupport.h"
#include "gui/MainWindow.h"
#include "gui/NetworkDocument.h"
#include "gui/QtHost.h"
#include "gui/RunControl.h"
#include "runs/Context.h"
#include "runs/RunFolder.h"
#include "runs/Runs.h"
#include "topology/TopologyText.h"

namespace tess::gui {

namespace fs = std::filesystem;

namespace {

// The library's lines, one at a time as they are written: its errors and
// notes are kept for the end of the run, its progress lines go to `progress`.
class LineSink : public std::streambuf {
 public:
  explicit LineSink(std::function<void(const std::string&)> progress)
      : progress_(std::move(progress)) {}
  std::vector<std::string> errors, notes;

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return 0;
    if (c == '\n' || c == '\r') {
      Line();
    } else {
      line_ += static_cast<char>(c);
    }
    return c;
  }

 private:
  void Line() {
    if (line_.empty()) return;
    if (line_.rfind("error: ", 0) == 0)
      errors.push_back(line_.substr(7));
    else if (line_.rfind("note: ", 0) == 0)
      notes.push_back(line_.substr(6));
    else if (progress_)
      progress_(line_);
    line_.clear();
  }
  std::function<void(const std::string&)> progress_;
  std::string line_;
};

// What the library said of a batch, for the GUI at its end.
struct Outcome {
  int rc = 0;
  std::vector<std::string> errors, notes;
};

QString Joined(const std::vector<std::string>& lines) {
  QStringList l;
  for (const std::string& s : lines) l << Q(s);
  return l.join('\n');
}

const char* kOtherRun = "holds the files of another run: ";

std::string SetFileName(int trial, int topology) {
  return "_TOPOLOGY_Tr" + std::to_string(trial) + "_Topo" + std::to_string(topology) + ".txt";
}

// "4-10" / "3" / "2, 5-7": trial numbers as ranges.
QString Ranges(const std::vector<int>& n) {
  QStringList parts;
  for (size_t i = 0; i < n.size();) {
    size_t j = i;
    while (j + 1 < n.size() && n[j + 1] == n[j] + 1) ++j;
    parts << (i == j ? QString::number(n[i]) : QStringLiteral("%1-%2").arg(n[i]).arg(n[j]));
    i = j + 1;
  }
  return parts.join(", ");
}

}  // namespace

RunActions::RunActions(MainWindow& window) : QObject(&window), window_(window) {}

bool RunActions::Press(TButton& b) {
  TForm1& f = window_.Form();
  if (&b == &f.Button10) {
    CreateTopologySets();
  } else if (&b == &f.Button9) {
    RunSimulation();
  } else if (&b == &f.Button7) {
    TrialButton();
  } else {
    return false;
  }
  return true;
}

bool RunActions::Start(Batch batch, bool overwrite) {
  auto outcome = std::make_shared<Outcome>();
  MainWindow* w = &window_;
  QtHost* host = &w->Host();
  const QString title = batch.title;
  Handler handler = [outcome, host, w, title, call = batch.call, overwrite,
                     set = batch.parameterSet](TForm1& form) {
    // The progress line in the status bar, a few times a second at most.
    auto last = std::chrono::steady_clock::time_point{};
    LineSink sink([w, title, &last](const std::string& line) {
      const auto now = std::chrono::steady_clock::now();
      if (now - last < std::chrono::milliseconds(200)) return;
      last = now;
      const QString text = Q(line);
      QMetaObject::invokeMethod(
          w, [w, title, text] { w->SetStatus(QObject::tr("%1: %2 (Esc or Cancel stops it)").arg(title, text)); },
          Qt::QueuedConnection);
    });
    std::ostream err(&sink);
    std::ostringstream out;
    runs::Context ctx;
    ctx.parameterSet = !set.empty() ? set : form.BuildSet == ParameterSet::B ? "B" : "A";
    ctx.out = &out;
    ctx.err = &err;
    ctx.stopRequested = [host] { return host->StopRequested(); };
    outcome->rc = call(ctx, overwrite);
    err.flush();
    sink.pubsync();
    outcome->errors = std::move(sink.errors);
    outcome->notes = std::move(sink.notes);
  };
  auto report = [this, outcome, batch](bool stopped) -> QString {
    QtHost& host = window_.Host();
    host.SetOperation(batch.title);
    const QString where = Q(batch.dir.string());
    EndProgress(!stopped && outcome->rc == 0);
    if (stopped || outcome->rc == 130)
      return tr("%1 stopped: the files it finished are whole in %2").arg(batch.title, where);
    if (outcome->rc == 0) return batch.done ? batch.done(0) : tr("%1 finished in %2").arg(batch.title, where);
    for (const std::string& e : outcome->errors) {
      const size_t at = e.find(kOtherRun);
      if (at == std::string::npos) continue;
      // The folder holds another run's files: nothing was written. Ask, once
      // this run has ended, whether to write over them.
      std::string differences = e.substr(at + std::string(kOtherRun).size());
      differences = differences.substr(0, differences.find(". Give --overwrite"));
      QTimer::singleShot(0, this, [this, batch, d = Q(differences)] { OfferOverwrite(batch, d); });
      return tr("%1: the folder holds the files of another run; nothing was written").arg(batch.title);
    }
    const QString text = outcome->errors.empty() ? tr("%1 ended early.").arg(batch.title)
                                                 : Joined(outcome->errors);
    host.ShowMessage(S(text));
    return tr("%1 ended early (%2)").arg(batch.title, where);
  };
  if (window_.Runs().Start(batch.title, handler, report)) return true;
  window_.Host().ShowMessage(S(tr("Another job is running; \"%1\" did not start.").arg(batch.title)));
  return false;
}

namespace {
void SetLabel(MainWindow& w, TLabel& l, const std::string& caption) {
  l.SetCaption(caption);
  if (auto* label = qobject_cast<QLabel*>(w.WidgetOf(l))) label->setText(Q(caption));
}
void SetBar(MainWindow& w, TProgressBar& b, int position) {
  b.Min = 0;
  b.Max = 1000;
  b.Position = std::clamp(position, 0, 1000);
  if (auto* bar = qobject_cast<QProgressBar*>(w.WidgetOf(b))) {
    bar->setRange(0, 1000);
    bar->setValue(b.Position);
  }
}
}  // namespace

void RunActions::ShowProgress(const QString& title, const Shown& p) {
  TForm1& f = window_.Form();
  if (p.trials > 0)
    SetLabel(window_, f.LabelTrialNum, "Trial Number: " + std::to_string(p.trial) + " / " + std::to_string(p.trials));
  if (p.simulations > 0)
    SetLabel(window_, f.LabelSimulationNo, "Simulation Number: " + std::to_string(p.simulation) + " / " +
                                               std::to_string(p.simulations));
  if (p.nonGW > 0) SetLabel(window_, f.LabelNonGWNodeNum, "Non-GW Node Number: " + std::to_string(p.nonGW));
  std::string status = "Progress Status: ";
  if (p.fraction >= 0) {
    SetBar(window_, f.ProgressBarSimulation, static_cast<int>(p.fraction * 1000 + 0.5));
    status += std::to_string(static_cast<int>(p.fraction * 100)) + " % of the run";
    if (p.left >= 0) status += ", about " + runs::Clock(p.left) + " left";
  }
  SetLabel(window_, f.LabelSimulationProgress, status);
  window_.SetStatus(tr("%1: %2 (Esc or Cancel stops it)").arg(title, p.line));
}

void RunActions::EndProgress(bool whole) {
  TForm1& f = window_.Form();
  SetBar(window_, f.ProgressBarSimulation, whole ? 1000 : 0);
  if (!whole) SetLabel(window_, f.LabelSimulationProgress, "Progress Status: ");
}

void RunActions::OfferOverwrite(const Batch& batch, const QString& differences) {
  const QString question =
      tr("The folder \"%1\" holds the files of another run: %2.\nWrite over them with this run of "
         "\"%3\"? Its result files, topology files and run-info.txt are replaced.")
          .arg(Q(batch.dir.string()), differences, batch.title);
  bool yes = false;
  if (OverwriteHook) {
    yes = OverwriteHook(question);
  } else {
    QMessageBox box(QMessageBox::Warning, batch.title, question, QMessageBox::NoButton, &window_);
    box.setTextFormat(Qt::PlainText);
    QPushButton* over = box.addButton(tr("Write over them"), QMessageBox::DestructiveRole);
    QPushButton* keep = box.addButton(tr("Keep them"), QMessageBox::RejectRole);
    box.setDefaultButton(keep);
    box.exec();
    yes = box.clickedButton() == over;
  }
  if (!yes) {
    window_.SetStatus(tr("%1: the other run's files were kept; nothing was written").arg(batch.title));
    return;
  }
  Start(batch, true);
}

// ---- Create Topology Sets --------------------------------------------------------

void RunActions::CreateTopologySets() {
  TForm1& f = window_.Form();
  const QString title = Q(f.Button10.Caption);
  window_.Host().SetOperation(title);
  TOpenDialog d;
  d.Title = S(tr("%1: choose the base network (the sets are written beside it)").arg(title));
  d.Filter = "Text Files|*.txt|All Files|*.*";
  d.DefaultExt = "txt";
  if (!window_.Host().ExecuteOpenDialog(d)) {
    window_.SetStatus(tr("%1: cancelled; nothing was written").arg(title));
    return;
  }
  const fs::path base = fs::absolute(f.PathOf(d.FileName));
  const fs::path dir = base.parent_path();
  f.WorkingFolder = dir;  // where the next dialog and the results view look
  const int trials = f.NumOfTrials;
  Batch batch;
  batch.title = title;
  batch.dir = dir;
  batch.call = [base, dir, trials](const runs::Context& ctx, bool overwrite) {
    runs::RunOptions opt;
    opt.base = base.string();
    opt.dir = dir.string();
    opt.trials = trials;
    opt.overwrite = overwrite;
    return runs::GenerateSetsInFolder(ctx, opt);
  };
  batch.done = [title, dir](int) {
    int files = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
      files += e.path().filename().string().rfind("_TOPOLOGY_Tr", 0) == 0;
    return tr("%1: %2 topology files written in %3").arg(title).arg(files).arg(Q(dir.filename().string()));
  };
  Start(std::move(batch));
}

// ---- Run Simulation ----------------------------------------------------------------

QString RunActions::MissingSets(const fs::path& dir) const {
  const int trials = window_.Form().NumOfTrials;
  std::vector<int> missing;
  std::error_code ec;
  for (int t = 1; t <= trials; ++t)
    if (!fs::is_regular_file(dir / SetFileName(t, 1), ec)) missing.push_back(t);
  if (missing.empty()) return {};
  const QString where = Q(dir.string());
  const QString what =
      static_cast<int>(missing.size()) == trials
          ? tr("The folder \"%1\" holds no topology sets: %2 … %3 are missing.")
                .arg(where, Q(SetFileName(1, 1)), Q(SetFileName(trials, 1)))
          : tr("The folder \"%1\" lacks the topology sets of trial(s) %2 of %3 (%4 and the "
               "files that grow from it).")
                .arg(where, Ranges(missing))
                .arg(trials)
                .arg(Q(SetFileName(missing.front(), 1)));
  return what + tr("\nCreate them first with Run → Create Topology Sets… from a base network, "
                   "then run the simulation in that folder. Nothing was run.");
}

void RunActions::RunSimulation() {
  TForm1& f = window_.Form();
  const QString title = Q(f.Button9.Caption);
  QtHost& host = window_.Host();
  host.SetOperation(title);
  TOpenDialog d;
  d.Title = S(tr("%1: choose a topology set file of the folder to run in").arg(title));
  d.Filter = "Topology Sets|_TOPOLOGY_Tr*_Topo*.txt|Text Files|*.txt|All Files|*.*";
  d.DefaultExt = "txt";
  if (!host.ExecuteOpenDialog(d)) {
    window_.SetStatus(tr("%1: cancelled; nothing was run").arg(title));
    return;
  }
  const fs::path dir = fs::absolute(f.PathOf(d.FileName)).parent_path();
  f.WorkingFolder = dir;
  if (const QString missing = MissingSets(dir); !missing.isEmpty()) {
    host.ShowMessage(S(missing));
    window_.SetStatus(tr("%1: no topology sets in %2; nothing was run").arg(title, Q(dir.string())));
    return;
  }
  const std::string rate = runs::MulticastRateText(std::max(0, f.ComboBoxFixRateSelection.ItemIndex));
  const int trials = f.NumOfTrials, simulations = f.NumOfSimulationsPerTopology;
  Batch batch;
  batch.title = title;
  batch.dir = dir;
  const Settings settings = RunSettings();
  batch.call = [dir, rate, trials, simulations, settings](const runs::Context& ctx, bool overwrite) {
    runs::RunOptions opt;
    opt.prepare = settings.prepare;
    opt.runInfo = settings.runInfo;
    opt.dir = dir.string();
    opt.trials = trials;
    opt.simulations = simulations;
    opt.multicastRate = rate;
    opt.overwrite = overwrite;
    return runs::RunSetsInFolder(ctx, opt);
  };
  batch.done = [title, dir](int) {
    return tr("%1 finished: results.csv, the plots and the result files are in %2")
        .arg(title, Q(dir.string()));
  };
  Start(std::move(batch));
}

// ---- Trial Button ---------------------------------------------------------------------

bool RunActions::EnsureVariant() {
  TForm1& f = window_.Form();
  if (f.ComboBoxAlgorithmSet.ItemIndex >= 0) return true;
  QStringList variants;
  for (const std::string& v : f.ComboBoxAlgorithmSet.Items) variants << Q(v);
  int chosen = -1;
  if (VariantHook) {
    chosen = VariantHook(variants);
  } else {
    bool ok = false;
    const QString v = QInputDialog::getItem(
        &window_, Q(f.Button7.Caption),
        tr("The Trial Button grows the network and simulates every stage with one routing "
           "variant.\nWhich variant?"),
        variants, 1, false, &ok);
    chosen = ok ? static_cast<int>(variants.indexOf(v)) : -1;
  }
  if (chosen < 0 || chosen >= variants.size()) return false;
  f.ComboBoxAlgorithmSet.SetItemIndex(chosen);
  window_.SyncAll();
  return true;
}

std::string RunActions::StartFile() {
  NetworkDocument& doc = window_.Document();
  TForm1& f = window_.Form();
  if (!doc.FileName().isEmpty() && !doc.Modified()) return fs::absolute(f.PathOf(S(doc.FileName()))).string();
  QtHost& host = window_.Host();
  const QString file = doc.FileName().isEmpty() ? tr("never saved") : Q(fs::path(S(doc.FileName())).filename().string());
  const SaveChoice c = host.AskSave(
      tr("The Trial Button grows the network from its file, and the network on the map is not "
         "saved (%1).\nSave it first? (Without saving nothing is run.)")
          .arg(file));
  if (c != SaveChoice::Save || !doc.Save()) return {};
  return fs::absolute(f.PathOf(S(doc.FileName()))).string();
}

void RunActions::ShowGrownNetwork(const TopologySnapshot& grown) {
  if (grown.lines.empty()) return;
  TForm1& f = window_.Form();
  const int before = f.NumOfActiveNodes;
  f.Invoke([&] { RestoreTopologySnapshot(f, grown); });
  if (f.NumOfActiveNodes != before)
    window_.Document().NoteChange(
        tr("the Trial Button run grew the network to %1 nodes").arg(f.NumOfActiveNodes));
}

void RunActions::TrialButton() {
  TForm1& f = window_.Form();
  const QString title = Q(f.Button7.Caption);
  window_.Host().SetOperation(title);
  if (!EnsureVariant()) {
    window_.SetStatus(tr("%1: no routing variant chosen; nothing was run").arg(title));
    return;
  }
  const std::string start = StartFile();
  if (start.empty()) {
    window_.SetStatus(tr("%1: the network is not saved; nothing was run").arg(title));
    return;
  }
  const fs::path dir = fs::path(start).parent_path();
  const int algorithm = f.ComboBoxAlgorithmSet.ItemIndex + 1;
  const std::string rate = runs::MulticastRateText(std::max(0, f.ComboBoxFixRateSelection.ItemIndex));
  const int trials = f.NumOfTrials, simulations = f.NumOfSimulationsPerTopology;
  Batch batch;
  batch.title = title;
  batch.dir = dir;
  const Settings settings = RunSettings();
  // The network the run ended with, for the map.
  auto grown = std::make_shared<std::optional<TopologySnapshot>>();
  batch.call = [start, dir, algorithm, rate, trials, simulations, settings, grown](
                   const runs::Context& ctx, bool overwrite) {
    runs::RunOptions opt;
    opt.prepare = settings.prepare;
    opt.runInfo = settings.runInfo;
    opt.finished = [grown](const TForm1& form) {
      try {
        *grown = TakeTopologySnapshot(form);
      } catch (const std::exception&) {
        grown->reset();  // a network the writer refuses stays off the map
      }
    };
    opt.trials = trials;
    opt.simulations = simulations;
    opt.file = start;
    opt.dir = dir.string();
    opt.algorithm = algorithm;
    opt.multicastRate = rate;
    opt.overwrite = overwrite;
    return runs::TrialExperimentInFolder(ctx, opt);
  };
  batch.done = [this, title, dir, grown](int) {
    ShowGrownNetwork(grown->value_or(TopologySnapshot{}));
    return tr("%1 finished: its result files are in %2").arg(title, Q(dir.string()));
  };
  Start(std::move(batch));
}

RunActions::Settings RunActions::RunSettings() const {
  const TForm1& f = window_.Form();
  const std::unique_ptr<ScratchNetwork> fresh = NewScratchNetwork(f.BuildSet);
  Settings s;
  const std::string source = f.Edit1.Text, k = f.Edit2.Text;
  if (source != fresh->form->Edit1.Text) s.runInfo.push_back("source node: " + source);
  if (k != fresh->form->Edit2.Text) s.runInfo.push_back("initial K: " + k);
  s.prepare = [source, k](TForm1& form) {
    form.Edit1.Text = source;
    form.Edit2.Text = k;
  };
  return s;
}

}  // namespace tess::gui
