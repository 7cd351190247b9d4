// The window's batches: Create Topology Sets…, Run Simulation…, the Trial
// Button and (from the study's dialog) Run Study. Each is run by the library
// for running work exactly as the command line runs generate-sets, run-sets,
// trial-experiment and study, so a window's folder holds the same files and
// the same run-info.txt record, and obeys the same folder rules: the lock, and
// a folder that holds another run's files is refused with what differs, or
// written over only once the person said so.
//
// What the window adds around a batch: the dialog that chooses its folder
// (Cancel runs nothing), the checks that need a person (a variant for the
// Trial Button, the network saved to the file the run starts from, which
// sets a folder lacks), the labels, bar and status line from the library's
// progress, the model's messages of the run in one box at its end, and the
// grown network on the map after a Trial Button run.
//
// Threads: the library runs on the window's worker (RunControl) with a fresh
// form of its own, so the one generator starts where the command line's
// starts. The worker never touches the window's form; the GUI thread shows
// the run's progress in that form's labels and bar meanwhile.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/Controls.h"
#include "gui/Handlers.h"

namespace tess {
struct TopologySnapshot;
}
namespace tess::runs {
struct Context;
}

namespace tess::gui {

class MainWindow;

class RunActions : public QObject {
  Q_OBJECT

 public:
  explicit RunActions(MainWindow& window);

  // A press of Create Topology Sets, Run Simulation or the Trial Button (the
  // button or its menu entry); false when `b` is none of them.
  bool Press(TButton& b);

  // One batch of the library on the worker: `call` gets the context (its
  // streams, the window's stop) and whether the person allowed writing over
  // another run's files, and returns the library's exit code. `done` (GUI
  // thread) gets the exit code and says what the run did for the status line.
  struct Batch {
    QString title;
    std::filesystem::path dir;
    std::function<int(const runs::Context&, bool overwrite)> call;
    std::function<QString(int rc)> done;
    std::string parameterSet;  // "A" or "B"; empty: the window's
  };
  // False when another job is running (said in a box).
  bool Start(Batch batch, bool overwrite = false);

  // What the window shows of a batch's progress: the labels and the bar of
  // the form for the whole run (not one simulation's clock).
  struct Shown {
    int trial = 0, trials = 0, topology = 0, topologies = 0, nonGW = 0;
    int simulation = 0, simulations = 0;
    double fraction = -1;  // of the whole run; < 0: not known yet
    double left = -1;      // seconds; < 0: no estimate yet
    QString line;          // for the status line
  };
  // GUI thread, while the batch runs (its form is the library's, so the
  // window's own controls are free to show it).
  void ShowProgress(const QString& title, const Shown& shown);
  // At the end: the bar full when the run is whole, else empty.
  void EndProgress(bool whole);

  // Run → Run Until Precise…: the sets grown from a chosen base network and
  // trials run in waves until every variant's delay, jitter and throughput
  // meet a relative target, as `experiment --precision` runs it (in the
  // task mode on the machine's cores; the first wave is the window's trials).
  void RunUntilPrecise();
  // What the precision dialog asks: the target ("5%") and the most trials.
  struct PreciseChoice {
    QString target;
    int maxTrials = 200;
  };

  // Test hooks: they stand in for the window's questions. VariantHook gets
  // the variants' captions and returns the chosen index (-1: cancelled);
  // OverwriteHook gets the question and returns the answer.
  std::function<int(const QStringList& variants)> VariantHook;
  std::function<bool(const QString& question)> OverwriteHook;
  // Stands in for the precision dialog (nullopt: cancelled).
  std::function<std::optional<PreciseChoice>()> PreciseHook;

 private:
  void CreateTopologySets();
  void RunSimulation();
  void TrialButton();
  // Asks for the target and the most trials of a precision run; nullopt when cancelled.
  std::optional<PreciseChoice> AskPrecision();
  // Asks for the variant when the box shows none; false when cancelled.
  bool EnsureVariant();
  // The file the Trial Button starts from: the network's own, saved first if
  // it has changes. Empty when the person declined.
  std::string StartFile();
  // The network a Trial Button run ended with, on the map (one step of the
  // edit history; the document says what changed).
  void ShowGrownNetwork(const TopologySnapshot& grown);
  // After a run refused because the folder holds another run's files (`what`
  // says so and what differs): asks whether to write over them and, if so,
  // runs the batch again.
  void OfferOverwrite(const Batch& batch, const QString& what);
  // Which topology set files of `dir` Run Simulation would need and lacks;
  // empty when none are missing.
  QString MissingSets(const std::filesystem::path& dir) const;
  // The window's settings of a run that a fresh form does not have (Source
  // Node #, Initial K): copied into the library's form, and named in the
  // run's record when they are not the start values.
  struct Settings {
    std::function<void(TForm1&)> prepare;
    std::vector<std::string> runInfo;
  };
  Settings RunSettings() const;

  MainWindow& window_;
};

}  // namespace tess::gui
