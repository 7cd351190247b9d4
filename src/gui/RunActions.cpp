/*
 * Turns button presses in the window into batch runs of the runs library and brings their progress
 * and results back to the screen. Each action asks for a file, copies the settings it needs from
 * the form into a Batch, and gives that to Start. Start wraps the batch in a handler, which runs
 * the library call with a WindowSink, and a report, which reads the Outcome both share once the
 * run is over. Progress crosses to the window's thread as queued calls of ShowProgress. A folder
 * holding another run's files leads through OfferOverwrite back into Start with the same batch.
 */
#include "gui/RunActions.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "app/FolderNames.h"
#include "app/Unit1.h"
#include "gui/GuiSupport.h"
#include "gui/MainWindow.h"
#include "gui/NetworkDocument.h"
#include "gui/QtHost.h"
#include "gui/RunControl.h"
#include "runs/Context.h"
#include "runs/RunFolder.h"
#include "runs/Runs.h"
#include "runs/Sink.h"
#include "topology/TopologyText.h"

namespace tess::gui {

namespace fs = std::filesystem;

namespace {

// What the library says of a batch, as it says it (on the run's threads:
// progress one call at a time, a note or an error possibly beside it).
// Errors and the model's messages are kept for the end of the run; progress
// goes to the labels and the bar a few times a second at most.
class WindowSink : public runs::Sink {
 public:
  // Bounds the number of different texts kept, not the number of messages: a text already in the
  // list goes on being counted after the list is full.
  static constexpr size_t kMessagesKept = 200;
  WindowSink(RunActions& actions, QString title) : actions_(actions), title_(std::move(title)) {}
  std::vector<runs::Status> errors;

  // The model's messages of the run's form, each text once with its count,
  // in the order they first came.
  std::vector<std::pair<std::string, int>> messages;

  void Output(const std::string&) override {}
  void Note(const std::string& line) override {
    const std::string prefix = "message: ";
    // rfind with position 0 looks only at the start of the line, so this is a prefix test:
    // "message: abc" goes on as "abc", and a line with the prefix further in is ignored.
    if (line.rfind(prefix, 0) != 0) return;  // the library's own notes: the status says it
    const std::string text = line.substr(prefix.size());
    const std::lock_guard<std::mutex> hold(lock_);  // a Note may come beside a Progress
    for (auto& [t, n] : messages)
      if (t == text) {
        ++n;
        return;
      }
    if (messages.size() < kMessagesKept) messages.emplace_back(text, 1);
  }
  void Error(const runs::Status& status) override {
    const std::lock_guard<std::mutex> hold(lock_);
    errors.push_back(status);
  }
  void Progress(const runs::ProgressReport& p) override {
    const auto now = std::chrono::steady_clock::now();
    // A report within 150 ms of the last one shown is dropped, not postponed, so the figures on
    // screen may trail the run a little; EndProgress sets the bar at the end. last_ needs no lock
    // because progress comes one call at a time.
    if (now - last_ < std::chrono::milliseconds(150)) return;
    last_ = now;
    RunActions::Shown shown;
    shown.trial = p.trial;
    shown.trials = p.trials;
    shown.topology = p.topology;
    shown.topologies = p.topologies;
    shown.nonGW = p.nonGWNodes;
    shown.simulation = p.simulation;
    shown.simulations = p.simulations;
    // The estimate of the time left is the weight still to do over the
    // weight done, times the time taken: the share done is its inverse.
    if (p.left >= 0 && p.elapsed + p.left > 0) shown.fraction = p.elapsed / (p.elapsed + p.left);
    shown.left = p.left;
    shown.line = Q(runs::ProgressLine(p));
    // The queued call runs later, in the event loop of the RunActions object's thread, when this
    // sink may be gone. It therefore captures the object's pointer and copies of the title and
    // figures, never the sink itself. Widgets must not be touched from the run's threads.
    RunActions* a = &actions_;
    const QString title = title_;
    QMetaObject::invokeMethod(
        a, [a, title, shown] { a->ShowProgress(title, shown); }, Qt::QueuedConnection);
  }

 private:
  RunActions& actions_;
  QString title_;
  std::mutex lock_;  // errors and messages
  std::chrono::steady_clock::time_point last_{};
};

// What the library said of a batch, for the GUI at its end.
struct Outcome {
  int rc = 0;
  std::vector<runs::Status> errors;
  std::vector<std::pair<std::string, int>> messages;
};

QString Joined(const std::vector<runs::Status>& errors) {
  QStringList l;
  for (const runs::Status& e : errors) l << Q(e.Message());
  return l.join('\n');
}

// "4-10" / "3" / "2, 5-7": trial numbers as ranges.
QString Ranges(const std::vector<int>& n) {
  QStringList parts;
  // i is the first number of a stretch and j its last: {4, 5, 6, 9} gives "4-6, 9". The numbers
  // must come in ascending order, as MissingSets collects them; an empty list gives an empty
  // string.
  for (size_t i = 0; i < n.size();) {
    size_t j = i;
    while (j + 1 < n.size() && n[j + 1] == n[j] + 1) ++j;
    parts << (i == j ? QString::number(n[i]) : QStringLiteral("%1-%2").arg(n[i]).arg(n[j]));
    i = j + 1;
  }
  return parts.join(", ");
}

}  // namespace

namespace {
// Changes the form's label and its widget together, so that a later synchronisation finds the same
// caption in both. Where no QLabel stands for the label, the cast gives null and only the form's
// caption changes.
void SetLabel(MainWindow& w, TLabel& l, const std::string& caption) {
  l.SetCaption(caption);
  if (auto* label = qobject_cast<QLabel*>(w.WidgetOf(l))) {
    label->setText(Q(caption));
    label->adjustSize();  // the synchronisation sizes it to the caption it knew
  }
}
// The bar counts in thousandths whatever range it had before, and positions outside are clamped:
// 1200 becomes 1000.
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

// The window is also the QObject parent, so it deletes this object and window_ stays valid for as
// long as the object is used.
RunActions::RunActions(MainWindow& window) : QObject(&window), window_(window) {}

// Buttons are told apart by address, so b must be the form's own button and not a copy. True means
// that the press was dealt with here, even if the user then cancelled; false leaves the button to
// the caller.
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
  // Shared because the handler fills it and the report reads it, and both closures may outlive
  // this call.
  auto outcome = std::make_shared<Outcome>();
  QtHost* host = &window_.Host();
  const QString title = batch.title;
  // The labels and the bar show this run from its start (a run refused
  // before it ran leaves nothing of the last one there).
  EndProgress(false);
  TForm1& f = window_.Form();
  SetLabel(window_, f.LabelTrialNum, "Trial Number:");
  SetLabel(window_, f.LabelSimulationNo, "Simulation Number:");
  SetLabel(window_, f.LabelNonGWNodeNum, "Non-GW Node Number: ");
  Handler handler = [this, outcome, host, title, call = batch.call, overwrite,
                     set = batch.parameterSet](TForm1& form) {
    WindowSink sink(*this, title);
    runs::SinkStreams streams(sink);
    runs::Context ctx;
    // A parameter set named by the batch wins; otherwise the set the run's form was built with
    // decides. The batches built below name none.
    ctx.parameterSet = !set.empty() ? set : form.BuildSet == ParameterSet::B ? "B" : "A";
    ctx.out = &streams.Out();
    ctx.err = &streams.Err();
    ctx.sink = &sink;
    ctx.stopRequested = [host] { return host->StopRequested(); };
    outcome->rc = call(ctx, overwrite);
    // The sink ends with this handler, so its lists move into the outcome, where the report can
    // still reach them.
    outcome->errors = std::move(sink.errors);
    outcome->messages = std::move(sink.messages);
  };
  auto report = [this, outcome, batch](bool stopped) -> QString {
    QtHost& host = window_.Host();
    host.SetOperation(batch.title);
    const QString where = Q(batch.dir.string());
    // Only a run that was neither stopped nor failed fills the bar. The messages that follow are
    // shown for every ending, a stopped or failed one included, before the ending itself is looked
    // at.
    EndProgress(!stopped && outcome->rc == 0);
    if (!outcome->messages.empty()) {
      std::vector<std::string> items;
      for (const auto& [text, count] : outcome->messages)
        items.push_back(count == 1 ? text : text + "  [" + std::to_string(count) + " times]");
      host.ShowMessageList(tr("%1 gave these messages (each text once; run-info.txt in %2 says "
                              "how often each came and where first):")
                               .arg(batch.title, where),
                           items);
    }
    // A return code of 130 counts as a stop even when the run control reports none, so it must be
    // tested before the other non-zero codes are treated as errors.
    if (stopped || outcome->rc == 130)
      return tr("%1 stopped: the files it finished are whole in %2").arg(batch.title, where);
    if (outcome->rc == 0)
      return batch.done ? batch.done(0) : tr("%1 finished in %2").arg(batch.title, where);
    for (const runs::Status& e : outcome->errors) {
      // Only the OtherRun error leads to a question. When no error has that code the loop falls
      // through, and all the errors are shown together below.
      if (e.code() != runs::Code::OtherRun) continue;
      // The folder holds another run's files: nothing was written. Ask, once
      // this run has ended, whether to write over them.
      QStringList differences;
      for (const std::string& d : e.Details()) differences << Q(d);
      // Without the differences one by one, the message says them (without
      // the command line's advice that follows).
      const std::string& m = e.Message();
      // If the advice is not found, find gives npos and substr keeps the whole message. Both
      // branches end in a full stop, so the text is never empty and its first character can be
      // raised to a capital.
      QString what = !differences.isEmpty()
                         ? tr("The folder \"%1\" holds the files of another run: %2.")
                               .arg(where, differences.join("; "))
                         : Q(m.substr(0, m.find(". Give --overwrite"))) + ".";
      what[0] = what[0].toUpper();
      // The zero timer fires from the event loop after this report has returned; asking here would
      // start the new run from inside the end of the old one. The batch is captured by value
      // because the report's own copy may be gone by then, and with this as context the call is
      // dropped if the object is destroyed first.
      QTimer::singleShot(0, this, [this, batch, what] { OfferOverwrite(batch, what); });
      return tr("%1: the folder holds the files of another run; nothing was written")
          .arg(batch.title);
    }
    const QString text =
        outcome->errors.empty() ? tr("%1 ended early.").arg(batch.title) : Joined(outcome->errors);
    host.ShowMessage(S(text));
    return tr("%1 ended early (%2)").arg(batch.title, where);
  };
  if (window_.Runs().Start(batch.title, handler, report)) return true;
  window_.Host().ShowMessage(
      S(tr("Another job is running; \"%1\" did not start.").arg(batch.title)));
  return false;
}

void RunActions::ShowProgress(const QString& title, const Shown& p) {
  TForm1& f = window_.Form();
  // A count of zero means that the run gave no such figure, and the label keeps what it showed.
  if (p.trials > 0)
    SetLabel(window_, f.LabelTrialNum,
             "Trial Number: " + std::to_string(p.trial) + " / " + std::to_string(p.trials));
  if (p.simulations > 0)
    SetLabel(window_, f.LabelSimulationNo,
             "Simulation Number: " + std::to_string(p.simulation) + " / " +
                 std::to_string(p.simulations));
  if (p.nonGW > 0)
    SetLabel(window_, f.LabelNonGWNodeNum, "Non-GW Node Number: " + std::to_string(p.nonGW));
  std::string status = "Progress Status: ";
  // With 30 taken and 90 left the fraction is 30 / 120 = 0.25: the bar goes to 250 and the label
  // says 25 %. The bar rounds but the label cuts, so 0.9999 fills the bar while the label still
  // says 99 %. A negative fraction means no estimate: the bar stays put and no percentage is
  // written.
  if (p.fraction >= 0) {
    SetBar(window_, f.ProgressBarSimulation, static_cast<int>(p.fraction * 1000 + 0.5));
    status += std::to_string(static_cast<int>(p.fraction * 100)) + " %";
    if (p.left >= 1) status += " (" + runs::Clock(p.left) + " left)";
  }
  SetLabel(window_, f.LabelSimulationProgress, status);
  window_.SetStatus(tr("%1: %2 (Esc or Cancel stops it)").arg(title, p.line));
}

// Serves both ends of a run: Start calls it with false to clear what the last run left, and the
// report calls it with the result. A whole run keeps its last status text beside the full bar.
void RunActions::EndProgress(bool whole) {
  TForm1& f = window_.Form();
  SetBar(window_, f.ProgressBarSimulation, whole ? 1000 : 0);
  if (!whole) SetLabel(window_, f.LabelSimulationProgress, "Progress Status: ");
}

void RunActions::OfferOverwrite(const Batch& batch, const QString& what) {
  const QString question = tr("%1\nWrite over them with this run of \"%2\"? Its result files, "
                              "topology files and run-info.txt are replaced.")
                               .arg(what, batch.title);
  bool yes = false;
  // The hook answers in place of the dialog, so that the choice can be made without anyone at the
  // screen.
  if (OverwriteHook) {
    yes = OverwriteHook(question);
  } else {
    QMessageBox box(QMessageBox::Warning, batch.title, question, QMessageBox::NoButton, &window_);
    // The question contains folder names and text from the library; as plain text, characters such
    // as < and & are shown as they are and not read as markup.
    box.setTextFormat(Qt::PlainText);
    QPushButton* over = box.addButton(tr("Write over them"), QMessageBox::DestructiveRole);
    QPushButton* keep = box.addButton(tr("Keep them"), QMessageBox::RejectRole);
    // Enter keeps the files, and so does Esc, since this is the only button with the reject role.
    // Files are replaced only after an explicit click on the other button.
    box.setDefaultButton(keep);
    box.exec();
    yes = box.clickedButton() == over;
  }
  if (!yes) {
    window_.SetStatus(
        tr("%1: the other run's files were kept; nothing was written").arg(batch.title));
    return;
  }
  // The batch still carries the settings copied when its button was pressed, so changes made to
  // the form since then do not enter this run.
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
  // Copied now, because the call runs later and must not read the window's form from the run's
  // thread.
  const int trials = f.NumOfTrials;
  Batch batch;
  batch.title = title;
  batch.dir = dir;
  batch.call = [base, dir, trials](const runs::Context& ctx, bool overwrite) {
    runs::RunOptions opt;
    opt.base = base.string();
    opt.dir = dir.string();
    opt.holder = "tessaran window (Create Topology Sets)";
    opt.trials = trials;
    opt.overwrite = overwrite;
    return runs::GenerateSetsInFolder(ctx, opt);
  };
  batch.done = [title, dir](int) {
    int files = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
      files += names::ParseSetFile(e.path().filename().string()).has_value();
    return tr("%1: %2 topology files written in %3")
        .arg(title)
        .arg(files)
        .arg(Q(dir.filename().string()));
  };
  Start(std::move(batch));
}

// ---- Run Simulation ----------------------------------------------------------------

QString RunActions::MissingSets(const fs::path& dir) const {
  // Returns an empty string when nothing is missing, otherwise the whole message for the user. It
  // only looks at the folder and changes nothing.
  const TForm1& f = window_.Form();
  const int trials = f.NumOfTrials;
  // Each trial's files as the experiment walks them: the next file while the
  // node count of this one plus the step stays within the maximum.
  std::vector<int> noSets;
  QStringList gaps;
  std::error_code ec;
  const names::Layout layout = names::LayoutOfSets(dir, trials);  // a large run's trial folders
  for (int t = 1; t <= trials; ++t) {
    for (int k = 1;; ++k) {
      const fs::path file = dir / layout.SetPath(t, k);
      // With ec given, a path that cannot be examined counts as missing instead of throwing. The
      // walk of a trial ends at its first missing file: without file 1 the trial has no set at
      // all, while a later one is reported as a gap after the file before it.
      if (!fs::is_regular_file(file, ec)) {
        if (k == 1)
          noSets.push_back(t);
        else
          gaps << tr("%1 (after %2)").arg(Q(names::SetFile(t, k)), Q(names::SetFile(t, k - 1)));
        break;
      }
      int nonGW = 0, gateways = 0;
      // With a step of 10 and a maximum of 100, a file of 90 nodes calls for another, since 100 is
      // still allowed, and a file of 100 is the last. A file whose counts cannot be read also ends
      // the walk, because the next size cannot be worked out from it.
      if (!runs::CountsOf(file, nonGW, gateways) || nonGW + f.NonGWNodeStep > f.MaxNumOfNonGWNodes)
        break;
    }
  }
  if (noSets.empty() && gaps.isEmpty()) return {};
  const QString where = Q(dir.string());
  QString what;
  // Every trial lacks its first file, so one short sentence replaces the list of ranges. noSets
  // cannot be empty here: with no trials the loop finds nothing and the function has already
  // returned.
  if (static_cast<int>(noSets.size()) == trials) {
    what = tr("The folder \"%1\" holds no topology sets: %2 … %3 are missing.")
               .arg(where, Q(names::SetFile(1, 1)), Q(names::SetFile(trials, 1)));
  } else {
    QStringList parts;
    if (!noSets.empty())
      parts << tr("the sets of trial(s) %1 of %2 (%3 and the files that grow from it)")
                   .arg(Ranges(noSets))
                   .arg(trials)
                   .arg(Q(names::SetFile(noSets.front(), 1)));
    if (!gaps.isEmpty()) parts << tr("the set file(s) %1").arg(gaps.join(", "));
    what = tr("The folder \"%1\" lacks %2.").arg(where, parts.join(tr("; and ")));
  }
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
  // Checked before the batch exists, so that the user hears of all the incomplete trials at once
  // and nothing is started or written.
  if (const QString missing = MissingSets(dir); !missing.isEmpty()) {
    host.ShowMessage(S(missing));
    window_.SetStatus(
        tr("%1: no topology sets in %2; nothing was run").arg(title, Q(dir.string())));
    return;
  }
  // ItemIndex is -1 when no rate is selected; max turns that into 0, the first entry of the list.
  const std::string rate =
      runs::MulticastRateText(std::max(0, f.ComboBoxFixRateSelection.ItemIndex));
  const int trials = f.NumOfTrials, simulations = f.NumOfSimulationsPerTopology;
  Batch batch;
  batch.title = title;
  batch.dir = dir;
  const Settings settings = RunSettings();
  // Everything is captured by value, so the call does not depend on the form, and a second start
  // after the overwrite question runs with the same values.
  batch.call = [dir, rate, trials, simulations, settings](const runs::Context& ctx,
                                                          bool overwrite) {
    runs::RunOptions opt;
    opt.prepare = settings.prepare;
    opt.runInfo = settings.runInfo;
    opt.dir = dir.string();
    opt.holder = "tessaran window (Run Simulation)";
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

// ---- Run Until Precise ------------------------------------------------------------

std::optional<RunActions::PreciseChoice> RunActions::AskPrecision() {
  // An empty optional means cancelled. The target comes back as typed; the caller parses it and
  // reports a bad one.
  if (PreciseHook) return PreciseHook();
  QDialog d(&window_);
  d.setWindowTitle(tr("Run Until Precise"));
  auto* layout = new QFormLayout(&d);
  layout->addRow(new QLabel(
      tr("Trials are added in waves until the 95 % interval of every variant's delay, jitter "
         "and throughput, at every node count, is at most the target share of its mean.\n"
         "The first wave runs the window's trials (2 at least); see docs/precision.md.")));
  auto* target = new QLineEdit(QStringLiteral("5%"), &d);
  target->setObjectName("precisionTarget");
  layout->addRow(tr("Relative precision:"), target);
  auto* most = new QSpinBox(&d);
  most->setObjectName("precisionMaxTrials");
  most->setRange(2, 1000);
  most->setValue(200);
  layout->addRow(tr("At most trials:"), most);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
  layout->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  if (d.exec() != QDialog::Accepted) return std::nullopt;
  return PreciseChoice{target->text(), most->value()};
}

void RunActions::RunUntilPrecise() {
  TForm1& f = window_.Form();
  const QString title = tr("Run Until Precise");
  QtHost& host = window_.Host();
  host.SetOperation(title);
  TOpenDialog d;
  d.Title = S(tr("%1: choose the base network (the sets and results are written beside it)")
                  .arg(title));
  d.Filter = "Text Files|*.txt|All Files|*.*";
  d.DefaultExt = "txt";
  if (!host.ExecuteOpenDialog(d)) {
    window_.SetStatus(tr("%1: cancelled; nothing was run").arg(title));
    return;
  }
  const fs::path base = fs::absolute(f.PathOf(d.FileName));
  const fs::path dir = base.parent_path();
  f.WorkingFolder = dir;
  const std::optional<PreciseChoice> choice = AskPrecision();
  if (!choice) {
    window_.SetStatus(tr("%1: cancelled; nothing was run").arg(title));
    return;
  }
  runs::PrecisionTarget target;
  // ParsePrecision returns an empty string when it has stored the target in gamma, and otherwise
  // the reason, worded to follow "The target".
  if (const std::string why = runs::ParsePrecision(S(choice->target), target.gamma);
      !why.empty()) {
    host.ShowMessage(S(tr("The target %1.").arg(Q(why))));
    window_.SetStatus(tr("%1: no target; nothing was run").arg(title));
    return;
  }
  // The first wave follows the window's trials within these bounds: 1 trial in the window is
  // raised to 2, and 300 with a maximum of 50 are cut to 50, so the minimum never exceeds the
  // maximum.
  target.maxTrials = choice->maxTrials;
  // A wave of one trial can never be judged: a half width needs two trials.
  target.minTrials = std::min(std::max(2, f.NumOfTrials), target.maxTrials);
  const std::string rate =
      runs::MulticastRateText(std::max(0, f.ComboBoxFixRateSelection.ItemIndex));
  const int simulations = f.NumOfSimulationsPerTopology;
  // hardware_concurrency may return 0 when the number of processors is not known; the clamp then
  // gives one job.
  const int jobs = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 256u));
  Batch batch;
  batch.title = title;
  batch.dir = dir;
  const Settings settings = RunSettings();
  batch.call = [base, dir, rate, simulations, jobs, target, settings](const runs::Context& ctx,
                                                                     bool overwrite) {
    runs::RunOptions opt;
    opt.prepare = settings.prepare;
    opt.runInfo = settings.runInfo;
    opt.base = base.string();
    opt.dir = dir.string();
    opt.holder = "tessaran window (Run Until Precise)";
    opt.simulations = simulations;
    opt.multicastRate = rate;
    opt.overwrite = overwrite;
    opt.jobs = jobs;
    opt.precision = target;
    return runs::ExperimentInFolder(ctx, opt, settings.prepare);
  };
  batch.done = [title, dir](int) {
    // How many trials were needed is known only after the run, so the figures are read from the
    // record in its folder.
    const runs::RunRecord r = runs::RunRecord::Read(dir);
    return tr("%1 finished after %2 trials (target met: %3): the results are in %4")
        .arg(title, Q(r.Get("trials")), Q(r.Get("precision met")), Q(dir.string()));
  };
  Start(std::move(batch));
}

// ---- Trial Button ---------------------------------------------------------------------

bool RunActions::EnsureVariant() {
  TForm1& f = window_.Form();
  // True means that a variant is selected when this returns, which TrialButton relies on when it
  // computes the algorithm number. A variant already selected is used without asking.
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
  // Catches a cancelled dialog (-1) as well as an index from the hook that lies outside the list,
  // before it reaches the combo box.
  if (chosen < 0 || chosen >= variants.size()) return false;
  f.ComboBoxAlgorithmSet.SetItemIndex(chosen);
  window_.SyncAll();
  return true;
}

std::string RunActions::StartFile() {
  NetworkDocument& doc = window_.Document();
  TForm1& f = window_.Form();
  // The run reads the network from a file, so the file may be used directly only if it holds what
  // is on the map. An empty result tells the caller to run nothing.
  if (!doc.FileName().isEmpty() && !doc.Modified())
    return fs::absolute(f.PathOf(S(doc.FileName()))).string();
  QtHost& host = window_.Host();
  const QString file = doc.FileName().isEmpty()
                           ? tr("never saved")
                           : Q(fs::path(S(doc.FileName())).filename().string());
  const QString change = doc.Change().isEmpty() ? QString() : QStringLiteral(": ") + doc.Change();
  const SaveChoice c = host.AskSave(
      tr("The Trial Button grows the network from its file, and the network on the map is not "
         "saved (%1)%2.\nSave it first? (Without saving nothing is run.)")
          .arg(file, change));
  // Declining to save, cancelling and a failed save all end here. The file name is read again
  // afterwards, because saving a network that never had a file gives it one.
  if (c != SaveChoice::Save || !doc.Save()) return {};
  return fs::absolute(f.PathOf(S(doc.FileName()))).string();
}

void RunActions::ShowGrownNetwork(const TopologySnapshot& grown) {
  // An empty snapshot is what the caller passes when the run left no network; the map then stays
  // as it is.
  if (grown.lines.empty()) return;
  TForm1& f = window_.Form();
  // Taken before the restore, which replaces the network. A change is noted in the document only
  // if the number of nodes differs afterwards.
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
  // The combo box counts from 0 and the algorithms from 1, so the first entry gives 1.
  // EnsureVariant has ruled out -1.
  const int algorithm = f.ComboBoxAlgorithmSet.ItemIndex + 1;
  const std::string rate =
      runs::MulticastRateText(std::max(0, f.ComboBoxFixRateSelection.ItemIndex));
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
    // Takes the snapshot while the run's form is at hand and leaves it in the shared optional,
    // which outlives the call. An exception must not escape into the run, whose result files do
    // not depend on the map.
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
    opt.holder = "tessaran window (Trial Button)";
    opt.dir = dir.string();
    opt.algorithm = algorithm;
    opt.multicastRate = rate;
    opt.overwrite = overwrite;
    return runs::TrialExperimentInFolder(ctx, opt);
  };
  batch.done = [this, title, dir, grown](int) {
    // Start calls this only for a run that ended with code 0, so a stopped or failed run leaves
    // the map alone. If no snapshot was taken, an empty one is passed and ignored.
    ShowGrownNetwork(grown->value_or(TopologySnapshot{}));
    return tr("%1 finished: its result files are in %2").arg(title, Q(dir.string()));
  };
  Start(std::move(batch));
}

RunActions::Settings RunActions::RunSettings() const {
  const TForm1& f = window_.Form();
  // A fresh network of the same parameter set supplies the default texts to compare with. If its K
  // is 2 and the window says 3, the run information gets "initial K: 3"; a value left at its
  // default adds no line.
  const std::unique_ptr<ScratchNetwork> fresh = NewScratchNetwork(f.BuildSet);
  Settings s;
  const std::string source = f.Edit1.Text, k = f.Edit2.Text;
  if (source != fresh->form->Edit1.Text) s.runInfo.push_back("source node: " + source);
  if (k != fresh->form->Edit2.Text) s.runInfo.push_back("initial K: " + k);
  // Puts both texts into the run's own form, changed or not. They are captured as copies, so the
  // function can run on another thread without reading the window's form.
  s.prepare = [source, k](TForm1& form) {
    form.Edit1.Text = source;
    form.Edit2.Text = k;
  };
  return s;
}

}  // namespace tess::gui
