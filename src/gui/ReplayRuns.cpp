/*
 * Runs one traced simulation of the saved network on a form separate from the window's. The
 * choices on the window's form are copied first, then two closures go to the run control: the
 * handler simulates and writes the trace, and the report tells the person how it went. The two
 * share one Outcome, which the handler fills and the report reads afterwards. The replay opens the
 * trace only when its text was written without an error.
 */
#include "gui/ReplayRuns.h"

#include <QFileInfo>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>

#include "app/Files.h"
#include "app/Unit1.h"
#include "gui/GuiSupport.h"
#include "gui/MainWindow.h"
#include "gui/NetworkDocument.h"
#include "gui/ReplayWindow.h"
#include "gui/RunControl.h"
#include "runs/Context.h"
#include "runs/Network.h"
#include "topology/TopologyFile.h"
#include "trace/TraceWriter.h"

namespace tess::gui {

namespace fs = std::filesystem;

namespace {

// What the traced simulation did, for the GUI at its end.
struct Outcome {
  bool written = false;
  std::string problem;
  std::vector<std::string> messages;  // the model's, each once
};

// The network's file, saved first when the person agrees; empty when not.
std::string NetworkFile(MainWindow& window) {
  NetworkDocument& doc = window.Document();
  TForm1& f = window.Form();
  // A document that has a name and no changes is used without a question.
  if (!doc.FileName().isEmpty() && !doc.Modified()) return fs::absolute(f.PathOf(S(doc.FileName()))).string();
  const QString file = doc.FileName().isEmpty() ? QObject::tr("never saved")
                                                : Q(fs::path(S(doc.FileName())).filename().string());
  const QString change = doc.Change().isEmpty() ? QString() : QStringLiteral(": ") + doc.Change();
  const SaveChoice c = window.Host().AskSave(
      QObject::tr("The traced simulation runs the network's file, and the network on the map is not "
                  "saved (%1)%2.\nSave it first? (Without saving nothing is run.)")
          .arg(file, change));
  // A refusal and a failed save both give the empty string, which the caller takes as "run
  // nothing".
  if (c != SaveChoice::Save || !window.Document().Save()) return {};
  return fs::absolute(f.PathOf(S(doc.FileName()))).string();
}

}  // namespace

// The checks that need no answer come first, so that the person is asked to save only when the
// simulation could otherwise start.
bool StartTracedSimulation(MainWindow& window, ReplayWindow* replay) {
  const QString title = QObject::tr("Trace the Next Simulation");
  if (window.Running()) {
    replay->Note(QObject::tr("Another run is going on: trace the simulation when it has ended."));
    return false;
  }
  TForm1& f = window.Form();
  if (f.NumOfActiveNodes == 0) {
    replay->Note(QObject::tr("The window holds no network: open one (File → Open File…) or draw one first."));
    return false;
  }
  if (f.ComboBoxAlgorithmSet.ItemIndex < 0) {
    replay->Note(QObject::tr("Choose the routing variant (\"Choose an alg.\") first: the trace is of a "
                             "simulation with it."));
    return false;
  }
  const std::string file = NetworkFile(window);
  if (file.empty()) {
    replay->Note(QObject::tr("The network is not saved: nothing was traced."));
    return false;
  }
  // What the window's controls say of the simulation, as `simulate` takes it.
  const int item = f.ComboBoxAlgorithmSet.ItemIndex;
  const std::string source = f.Edit1.Text, k = f.Edit2.Text;
  // No selection (-1) counts as the first entry, 0.
  const int rate = std::max(0, f.ComboBoxFixRateSelection.ItemIndex);
  const bool dataTraffic = f.DataTrafficEnabled;
  const ParameterSet set = f.BuildSet;
  // For "ring.net" and list index 2 the trace is "ring-alg3-trace.csv" in the same folder: the
  // index counts from 0, the name from 1.
  const fs::path out = fs::path(file).parent_path() /
                       (fs::path(file).stem().string() + "-alg" + std::to_string(item + 1) + "-trace.csv");
  auto outcome = std::make_shared<Outcome>();
  QtHost* windowHost = &window.Host();
  // A fresh form of its own on the worker, so that the one generator starts
  // where the command line's starts: the trace is `simulate --trace`'s.
  Handler handler = [=](TForm1&) {
    std::ostringstream err;
    // The run's own host asks the window's host whether to stop, so the window's Cancel reaches a
    // simulation that runs on another form.
    runs::SessionHost host(err, [windowHost] { return windowHost->StopRequested(); });
    host.Quiet = true;
    auto form = std::make_unique<TForm1>(host, set);
    TForm1& s = *form;
    std::string error;
    if (!runs::ReadNetworkFile(s, file, error)) {
      outcome->problem = error;
      return;
    }
    NetworkCheckOptions check;
    check.set = set;
    // Text that is no number reads as 0 here, and K is raised to at least 1. This is for the check
    // alone: the form below gets the texts as they were typed.
    check.source = std::atoi(source.c_str());
    check.startK = std::max(1, std::atoi(k.c_str()));
    // Warnings are passed over; the first real problem ends the run before anything is simulated.
    for (const NetworkProblem& p : CheckNetworkFile(file, fs::path(file).filename().string(), check))
      if (!p.warning) {
        outcome->problem = p.Text() + "\nCorrect the network (Tools and the column) and trace it again.";
        return;
      }
    s.AssignEdgeRateGroups();
    s.ComboBoxAlgorithmSet.SetItemIndex(item);
    s.Edit1.Text = source;
    s.Edit2.Text = k;
    s.DataTrafficEnabled = dataTraffic;
    s.ComboBoxFixRateSelection.SetItemIndex(rate);
    trace::Identity id;
    id.network = fs::path(file).filename().string();
    try {
      id.networkChecksum = ContentChecksum(ReadFileBytes(file));
    } catch (const std::exception& e) {
      outcome->problem = e.what();
      return;
    }
    trace::Writer writer(id);
    // The writer is attached after the preparation, so that only the simulation itself is traced.
    // It is detached at the end because it is destroyed before the form that points to it.
    s.Invoke([&] {
      s.PrepareSimulation();
      s.Trace = &writer;
      s.RunSimulation(0);
      s.Trace = nullptr;
    });
    // The first of equal messages stays, in order: A, B, A becomes A, B.
    for (const std::string& m : host.Messages)
      if (std::find(outcome->messages.begin(), outcome->messages.end(), m) == outcome->messages.end())
        outcome->messages.push_back(m);
    if (!writer.Complete()) return;  // stopped: no trace is written
    try {
      WriteFileWhole(out, writer.Text());
      outcome->written = true;
    } catch (const std::exception& e) {
      outcome->problem = e.what();
    }
  };
  // Messages are shown whatever the result. A problem is then reported before a stop, since both
  // leave `written` false.
  auto report = [&window, replay, outcome, out, title](bool stopped) -> QString {
    const QString name = Q(out.filename().string());
    if (!outcome->messages.empty()) {
      window.Host().SetOperation(title);
      window.Host().ShowMessageList(QObject::tr("The traced simulation gave these messages:"), outcome->messages);
    }
    if (!outcome->problem.empty()) {
      replay->Note(QObject::tr("%1: %2").arg(title, Q(outcome->problem)));
      return QObject::tr("%1 failed: nothing was written").arg(title);
    }
    if (stopped || !outcome->written) {
      replay->Note(QObject::tr("The traced simulation was stopped: no trace was written."));
      return QObject::tr("%1 stopped: no trace was written").arg(title);
    }
    replay->Open(Q(out.string()));
    return QObject::tr("%1: %2 written beside the network").arg(title, name);
  };
  return window.Runs().Start(title, handler, report);
}

}  // namespace tess::gui
