// Long work on the worker thread: the event loop keeps turning, input is
// locked except Cancel, message boxes come in the program's order and offer
// to stop the run or to send further copies to the log.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <set>
#include <thread>

#include "WindowFixture.h"
#include "app/FolderLock.h"
#include "gui/EditingColumn.h"
#include "gui/NetworkDocument.h"
#include "gui/RunActions.h"
#include "gui/RunControl.h"
#include "cli/CliRun.h"

namespace tess::gui::test {

namespace {
// Waits for the end of the run that is going on.
bool WaitForRun(MainWindow& w, int ms = 60000) {
  if (!w.Running()) return true;
  QSignalSpy spy(&w, &MainWindow::RunFinished);
  return spy.wait(ms);
}
}  // namespace

TEST_F(WindowTest, EventLoopTurnsWhileTheWorkerRuns) {
  // The job ends only when the GUI's timer has ticked 20 times: with a
  // blocked event loop it would give up after 5 s and the test fail.
  std::atomic<int> ticks{0};
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(5);
  bool sawLock = false;
  std::atomic<bool> jobSawTicks{false};
  ASSERT_TRUE(w->RunLong("ticks", [&](TForm1& f) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ticks < 20 && std::chrono::steady_clock::now() < until) {
      f.ProgressBarSimulation.Position = ticks;
      f.ProgressBarSimulation.Refresh();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    jobSawTicks = ticks >= 20;
  }));
  QTimer::singleShot(0, [&] {
    sawLock = w->Running() && !w->View()->isEnabled() && !w->Column().Column()->isEnabled() &&
              w->CancelButton()->isEnabled();
  });
  ASSERT_TRUE(WaitForRun(*w));
  EXPECT_TRUE(jobSawTicks);
  EXPECT_TRUE(sawLock);
  EXPECT_TRUE(w->View()->isEnabled());
  EXPECT_TRUE(w->Column().Column()->isEnabled());
  EXPECT_FALSE(w->CancelButton()->isEnabled());
  EXPECT_TRUE(messages.empty());
}

TEST_F(WindowTest, CancelStopsTheRunSilently) {
  ASSERT_TRUE(w->RunLong("endless", [](TForm1& f) {
    for (;;) {
      f.CheckStop();
      f.LabelTrialNum.Refresh();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }));
  EXPECT_FALSE(w->RunLong("second", [](TForm1&) {}));  // one run at a time
  QTimer::singleShot(50, [&] { QTest::mouseClick(w->CancelButton(), Qt::LeftButton); });
  ASSERT_TRUE(WaitForRun(*w, 10000));
  EXPECT_TRUE(messages.empty());  // a requested stop is not an error
  EXPECT_FALSE(w->Running());
}

TEST_F(WindowTest, MessagesOfTheWorkerKeepTheirOrderAndCanGoToTheLog) {
  choices = {MessageChoice::Ok, MessageChoice::LogFurther};
  ASSERT_TRUE(w->RunLong("messages", [](TForm1& f) {
    f.ShowMessage("first");
    for (int i = 0; i < 4; ++i) f.ShowMessage("no match\nfor that row");
    f.ShowMessage("last");
    f.ShowMessage("no match\nfor that row");
  }));
  ASSERT_TRUE(WaitForRun(*w));
  EXPECT_EQ(messages, (std::vector<std::string>{"first", "no match\nfor that row", "last"}));
  for (bool b : duringRunFlags) EXPECT_TRUE(b);
  QCoreApplication::processEvents();
  EXPECT_EQ(w->Host().MessagesLogged(), 4);
  EXPECT_EQ(w->LogPane()->toPlainText(),
            "no match / for that row  [4 further copies not shown in a box]");

  // The next run asks again.
  messages.clear();
  ASSERT_TRUE(w->RunLong("again", [](TForm1& f) { f.ShowMessage("no match\nfor that row"); }));
  ASSERT_TRUE(WaitForRun(*w));
  EXPECT_EQ(messages.size(), 1u);
}

TEST_F(WindowTest, StopTheRunFromTheMessageBox) {
  choices = {MessageChoice::StopRun};
  bool reachedEnd = false;
  ASSERT_TRUE(w->RunLong("stop", [&](TForm1& f) {
    f.ShowMessage("connection failed");
    f.CheckStop();
    f.ShowMessage("never shown");
    reachedEnd = true;
  }));
  ASSERT_TRUE(WaitForRun(*w));
  EXPECT_EQ(messages, std::vector<std::string>{"connection failed"});
  EXPECT_FALSE(reachedEnd);
}

TEST_F(WindowTest, RealMessageBoxOffersTheRunChoices) {
  w->Host().MessageHook = nullptr;  // the real modal box
  QStringList buttons;
  QString text;
  int boxes = 0;
  // Each box: note it and press "Send further copies…".
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    ++boxes;
    text = box->text();
    buttons.clear();
    QAbstractButton* log = nullptr;
    for (QAbstractButton* b : box->buttons()) {
      buttons << b->text();
      if (b->text().startsWith("Send further")) log = b;
    }
    if (log) log->click();
    else box->buttons().first()->click();
  });
  poll.start(10);
  ASSERT_TRUE(w->RunLong("box", [](TForm1& f) {
    for (int i = 0; i < 3; ++i) f.ShowMessage("Error in ConnectRandNode button");
  }));
  ASSERT_TRUE(WaitForRun(*w));
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(text, "Error in ConnectRandNode button");
  EXPECT_TRUE(buttons.contains("Stop the run")) << buttons.join(", ").toStdString();
  EXPECT_TRUE(buttons.contains("Send further copies of this message to the log"));
  QCoreApplication::processEvents();
  EXPECT_EQ(w->Host().MessagesLogged(), 2);
}

TEST_F(WindowTest, SmallExperimentRunsOnTheWorker) {
  std::filesystem::copy_file(tess::test::ExamplePath("base-a.txt"), folder.path() / "base.txt");
  answers = {Path("base.txt")};
  ASSERT_TRUE(w->RunLong("sets", [](TForm1& f) { f.CreateTopologySets(1); }));
  ASSERT_TRUE(WaitForRun(*w));
  ASSERT_TRUE(messages.empty()) << messages[0];
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "_TOPOLOGY_Tr1_Topo2.txt"));

  // Throttled synchronisations happen while it runs; the captions end as the
  // experiment left them.
  const int syncsBefore = w->SyncCount();
  // Pictures of the window while it runs: it paints what the last
  // synchronisation brought.
  QPixmap during;
  QTimer grabber;
  QObject::connect(&grabber, &QTimer::timeout, [&] {
    if (w->Running()) during = w->grab();
  });
  grabber.start(5);
  answers = {Path("base.txt")};
  ASSERT_TRUE(w->RunLong("experiment", [](TForm1& f) {
    ExperimentOptions o;
    o.trials = 1;
    o.simulations = 1;
    o.lastAlgorithm = 1;
    f.RunExperiment(o);
  }));
  ASSERT_TRUE(WaitForRun(*w, 120000));
  ASSERT_TRUE(messages.empty()) << messages[0];
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "ResultingMatlabDataTrial1Alg2.txt"));
  EXPECT_GT(w->SyncCount(), syncsBefore + 1);
  EXPECT_TRUE(W<QLabel>(F().LabelTrialNum)->text().startsWith("Trial Number: 1 / "));
  EXPECT_EQ(W<QComboBox>(F().ComboBoxAlgorithmSet)->currentText(), "TIA Enh1");
  EXPECT_GT(w->View()->SymbolCount(), 0);
  ASSERT_FALSE(during.isNull());
  EXPECT_TRUE(during.save(QStringLiteral(TESSARAN_BUILD_DIR "/window-during-run.png"), "PNG"));
}

// The window's batches run through the library for running work, as the
// command line runs them: the same files in the folder, run-info.txt, the
// same folder rules.
class WindowBatchTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Two trials of two simulations over the bases of 38 nodes (38, then 42):
    // the command line's --trials 2 --simulations 2.
    F().NumOfTrials = 2;
    F().NumOfSimulationsPerTopology = 2;
  }
  RunActions& Actions() { return w->Runs().Actions(); }
  // A Run menu entry, and the end of the run it started (if any).
  void Trigger(const char* handler) {
    QAction* a = w->Action(QStringLiteral("action") + handler);
    ASSERT_NE(a, nullptr) << handler;
    ASSERT_TRUE(a->isEnabled()) << handler;
    a->trigger();
    ASSERT_TRUE(WaitForRun(*w, 120000)) << handler;
    QCoreApplication::processEvents();  // a question asked once the run has ended
    ASSERT_TRUE(WaitForRun(*w, 120000)) << handler;
  }
  // The files of a folder without run-info.txt and the networks named.
  std::map<std::string, std::string> Results(const std::string& dir,
                                             const std::vector<std::string>& networks = {}) {
    auto files = tess::test::FolderFiles(folder.path() / dir);
    files.erase("run-info.txt");
    for (const std::string& n : networks) files.erase(n);
    return files;
  }
  // The lines of dir/run-info.txt but those of the keys named.
  std::vector<std::string> Record(const std::string& dir, const std::vector<std::string>& without) {
    std::vector<std::string> lines;
    for (const std::string& l : tess::test::TextLines(folder.Read(dir + "/run-info.txt"))) {
      bool drop = false;
      for (const std::string& k : without) drop = drop || l.rfind(k + ": ", 0) == 0;
      if (!drop) lines.push_back(l);
    }
    return lines;
  }
  std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> n;
    for (const auto& e : std::filesystem::directory_iterator(folder.path() / dir))
      n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
  }
  // base.txt (38 ordinary nodes) in the folder `dir`.
  void Base(const std::string& dir) {
    std::filesystem::create_directories(folder.path() / dir);
    if (!std::filesystem::exists(folder.path() / "base.txt")) tess::test::WriteBase(folder);
    std::filesystem::copy_file(folder.path() / "base.txt", folder.path() / dir / "base.txt");
  }
  // Opens `file` as File → Open does.
  void Open(const std::string& file) {
    answers = {Path(file)};
    Click(F().ButtonOpenFile);
    ASSERT_EQ(w->Document().FileName().toStdString(), Path(file));
  }
};

TEST_F(WindowBatchTest, CancelInEveryDialogOfARunWritesNothing) {
  Base("w");
  const auto before = Names("w");
  // The folder dialogs, each titled by its operation.
  answers = {std::nullopt};
  Trigger("Button10Click");
  answers = {std::nullopt};
  Trigger("Button9Click");
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0].title,
            "Create Topology Sets: choose the base network (the sets are written beside it)");
  EXPECT_EQ(dialogs[1].title, "Run Simulation: choose a topology set file of the folder to run in");
  EXPECT_TRUE(w->StatusText().startsWith("Run Simulation: cancelled")) << w->StatusText().toStdString();

  // The Trial Button with "Choose an alg." asks for a variant first ...
  ASSERT_EQ(F().ComboBoxAlgorithmSet.ItemIndex, -1);
  QStringList offered;
  Actions().VariantHook = [&](const QStringList& v) {
    offered = v;
    return -1;
  };
  Trigger("Button7Click");
  ASSERT_EQ(offered.size(), 8);
  EXPECT_EQ(offered[0], "Original Paper");
  EXPECT_EQ(F().ComboBoxAlgorithmSet.ItemIndex, -1);
  // ... and grows the network from its file: one never saved is saved first,
  // or nothing runs.
  Actions().VariantHook = [](const QStringList&) { return 1; };
  AddNodeWithMouse(200, 150);
  saveAnswers = {SaveChoice::Cancel};
  Trigger("Button7Click");
  EXPECT_EQ(F().ComboBoxAlgorithmSet.ItemIndex, 1);
  ASSERT_EQ(saveQuestions.size(), 1u);
  EXPECT_NE(saveQuestions[0].find("The Trial Button grows the network from its file"),
            std::string::npos);
  EXPECT_EQ(dialogs.size(), 2u);
  EXPECT_TRUE(messages.empty()) << messages[0];
  EXPECT_EQ(Names("w"), before);
  EXPECT_EQ(Names(""), (std::vector<std::string>{"base.txt", "w"}));
}

TEST_F(WindowBatchTest, RunSimulationWithoutSetsSaysWhichAreMissing) {
  Base("w");
  answers = {Path("w/base.txt")};
  Trigger("Button9Click");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "The folder \"" + Path("w") +
                             "\" holds no topology sets: _TOPOLOGY_Tr1_Topo1.txt … "
                             "_TOPOLOGY_Tr2_Topo1.txt are missing.\nCreate them first with Run → "
                             "Create Topology Sets… from a base network, then run the simulation "
                             "in that folder. Nothing was run.");
  EXPECT_EQ(Names("w"), std::vector<std::string>{"base.txt"});

  answers = {Path("w/base.txt")};
  Trigger("Button10Click");
  ASSERT_EQ(messages.size(), 1u) << messages.back();
  const auto sets = Names("w");
  F().NumOfTrials = 5;
  answers = {Path("w/_TOPOLOGY_Tr1_Topo1.txt")};
  Trigger("Button9Click");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].substr(0, messages[1].find('\n')),
            "The folder \"" + Path("w") +
                "\" lacks the sets of trial(s) 3-5 of 5 (_TOPOLOGY_Tr3_Topo1.txt and the files "
                "that grow from it).");

  // A set cut short: the file that the experiment would read next is named.
  F().NumOfTrials = 2;
  std::filesystem::remove(folder.path() / "w" / "_TOPOLOGY_Tr2_Topo2.txt");
  answers = {Path("w/_TOPOLOGY_Tr1_Topo1.txt")};
  Trigger("Button9Click");
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[2].substr(0, messages[2].find('\n')),
            "The folder \"" + Path("w") +
                "\" lacks the set file(s) _TOPOLOGY_Tr2_Topo2.txt (after _TOPOLOGY_Tr2_Topo1.txt).");
  auto now = Names("w");
  now.push_back("_TOPOLOGY_Tr2_Topo2.txt");
  std::sort(now.begin(), now.end());
  EXPECT_EQ(now, sets);
}

TEST_F(WindowBatchTest, EachRunWritesTheFolderOfTheCommandLine) {
  Base("w");
  answers = {Path("w/base.txt")};
  Trigger("Button10Click");
  auto r = tess::test::RunCli({"generate-sets", Path("base.txt"), "--dir", Path("cli"), "--trials", "2"});
  ASSERT_EQ(r.rc, 0) << r.err;
  const auto sets = Results("w", {"base.txt"});
  EXPECT_EQ(sets.count("_TOPOLOGY_Tr2_Topo2.txt"), 1u);
  EXPECT_TRUE(sets == Results("cli"));
  EXPECT_NE(folder.Read("w/run-info.txt").find("experiment: Run Simulation"), std::string::npos);

  answers = {Path("w/_TOPOLOGY_Tr1_Topo1.txt")};
  Trigger("Button9Click");
  ASSERT_TRUE(messages.empty()) << messages[0];
  EXPECT_TRUE(w->StatusText().startsWith("Run Simulation finished")) << w->StatusText().toStdString();
  r = tess::test::RunCli({"run-sets", "--dir", Path("cli"), "--trials", "2", "--simulations", "2"});
  ASSERT_EQ(r.rc, 0) << r.err;
  const auto window = Results("w", {"base.txt"});
  EXPECT_EQ(window.count("ResultingMatlabDataTrial2Alg8.txt"), 1u);
  EXPECT_EQ(window.count("results.csv"), 1u);
  EXPECT_TRUE(window == Results("cli"));
  EXPECT_EQ(Record("w", {"base"}), Record("cli", {"base"}));

  Base("t");
  Open("t/base.txt");
  Actions().VariantHook = [](const QStringList&) { return 1; };  // TIA Enh1
  Trigger("Button7Click");
  ASSERT_TRUE(messages.empty()) << messages[0];
  r = tess::test::RunCli({"trial-experiment", Path("base.txt"), "--algorithm", "2", "--trials",
                          "2", "--simulations", "2", "--dir", Path("tcli")});
  ASSERT_EQ(r.rc, 0) << r.err;
  const auto trial = Results("t", {"base.txt"});
  EXPECT_EQ(trial.count("ResultingMatlabDataTrial2.txt"), 1u);
  EXPECT_TRUE(trial == Results("tcli"));
  EXPECT_NE(folder.Read("t/run-info.txt").find("Trial Button"), std::string::npos);
  // The same record, but for where the start file lies.
  EXPECT_EQ(Record("t", {"start"}), Record("tcli", {"start"}));
}

// Run Until Precise runs `experiment --precision` on the chosen base, its
// first wave the window's trials: the same files as the command line's,
// and a target out of range runs nothing.
TEST_F(WindowBatchTest, RunUntilPreciseWritesTheFolderOfTheCommandLine) {
  Base("p");
  answers = {Path("p/base.txt")};
  Actions().PreciseHook = [] { return RunActions::PreciseChoice{"150%", 3}; };
  Trigger("RunUntilPrecise");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("The target takes a relative precision above 0 and below 100 %", 0),
            0u)
      << messages[0];
  EXPECT_EQ(Names("p"), std::vector<std::string>{"base.txt"});
  messages.clear();

  answers = {Path("p/base.txt")};
  Actions().PreciseHook = [] { return RunActions::PreciseChoice{"0.1%", 3}; };
  Trigger("RunUntilPrecise");
  ASSERT_TRUE(messages.empty()) << messages[0];
  EXPECT_TRUE(w->StatusText().startsWith("Run Until Precise finished after 2 trials (target "
                                          "met: yes, after 2 trials)"))
      << w->StatusText().toStdString();
  // The same base file, so that the records, the plan and the rows agree.
  const auto r = tess::test::RunCli({"experiment", "--base", Path("p/base.txt"), "--dir",
                                     Path("cli"), "--precision", "0.1%", "--min-trials", "2",
                                     "--max-trials", "3", "--simulations", "2", "--jobs", "2"});
  ASSERT_EQ(r.rc, 0) << r.err;
  const auto window = Results("p", {"base.txt"});
  EXPECT_EQ(window.count("ResultingMatlabDataTrial2Alg8.txt"), 1u);
  EXPECT_EQ(window.count("plan.txt"), 1u);
  EXPECT_TRUE(window == Results("cli"));
  const std::vector<std::string> precision = {"precision", "precision waves", "precision met"};
  auto only = [&](const std::string& dir) {
    std::vector<std::string> kept;
    for (const std::string& l : tess::test::TextLines(folder.Read(dir + "/run-info.txt")))
      for (const std::string& k : precision)
        if (l.rfind(k + ": ", 0) == 0) kept.push_back(l);
    return kept;
  };
  EXPECT_EQ(only("p").size(), 3u);
  EXPECT_EQ(only("p"), only("cli"));
}

// The window's Source Node # and Initial K reach the library's form, and the
// record says so; the start values are not named.
TEST_F(WindowBatchTest, TheSourceNodeAndInitialKOfTheWindowRunAndAreRecorded) {
  Base("t");
  Open("t/base.txt");
  Actions().VariantHook = [](const QStringList&) { return 1; };
  F().NumOfTrials = 1;
  Trigger("Button7Click");
  const std::string plain = folder.Read("t/ResultingMatlabDataTrial1.txt");
  EXPECT_EQ(folder.Read("t/run-info.txt").find("source node"), std::string::npos);
  Base("u");
  Open("u/base.txt");
  F().Edit1.Text = "2";  // an ordinary node far from the gateways: the routing says so
  F().Edit2.Text = "2";
  Trigger("Button7Click");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("has no GW to be assigned as UGW"), std::string::npos) << messages[0];
  const std::string record = folder.Read("u/run-info.txt");
  EXPECT_NE(record.find("source node: 2"), std::string::npos) << record;
  EXPECT_NE(record.find("initial K: 2"), std::string::npos) << record;
  const std::string other = folder.Read("u/ResultingMatlabDataTrial1.txt");
  EXPECT_NE(other, plain);

  // The same start with the start values again is another run.
  Open("u/base.txt");  // the grown network is discarded
  F().Edit1.Text = "12";
  F().Edit2.Text = "1";
  std::vector<QString> questions;
  Actions().OverwriteHook = [&](const QString& q) {
    questions.push_back(q);
    return false;
  };
  Trigger("Button7Click");
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].indexOf("source node (recorded 2, this run the start value); initial K "
                                 "(recorded 2, this run the start value)"),
            -1)
      << questions[0].toStdString();
  EXPECT_EQ(folder.Read("u/ResultingMatlabDataTrial1.txt"), other);
}

// The bar and the labels show the whole run (not one simulation's clock),
// and the bar is empty again after Stop.
TEST_F(WindowBatchTest, TheBarShowsTheWholeRunAndClearsAfterStop) {
  // base-a grows through 11 topologies a trial: seconds of work.
  F().NumOfTrials = 10;
  F().NumOfSimulationsPerTopology = 10;
  std::filesystem::create_directories(folder.path() / "t");
  std::filesystem::copy_file(tess::test::ExamplePath("base-a.txt"), folder.path() / "t" / "base.txt");
  Open("t/base.txt");
  Actions().VariantHook = [](const QStringList&) { return 1; };
  auto* bar = W<QProgressBar>(F().ProgressBarSimulation);
  ASSERT_NE(bar, nullptr);
  std::vector<int> seen;
  QString trialLabel;
  QTimer sampler;
  std::string holder;  // what another run is told while this one holds the folder
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    if (!w->Running()) return;
    if (holder.empty() && !seen.empty() && seen.back() > 0) {
      try {
        FolderLock::Acquire(folder.path() / "t", "probe");
        holder = "free";
      } catch (const EFolderInUse& e) {
        holder = e.what();
      }
    }
    seen.push_back(bar->value() * 1000 / std::max(1, bar->maximum()));
    if (W<QLabel>(F().LabelTrialNum)->text().contains(" / 10")) trialLabel = W<QLabel>(F().LabelTrialNum)->text();
    // Stopped once past a third of the run.
    if (seen.back() > 333) w->CancelButton()->click();
  });
  sampler.start(5);
  Trigger("Button7Click");
  sampler.stop();
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_GT(seen.back(), 333);
  EXPECT_TRUE(trialLabel.startsWith("Trial Number: ")) << trialLabel.toStdString();
  EXPECT_NE(holder.find("(tessaran window (Trial Button)) holds it"), std::string::npos) << holder;
  EXPECT_TRUE(w->StatusText().startsWith("Trial Button stopped")) << w->StatusText().toStdString();
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(W<QLabel>(F().LabelSimulationProgress)->text(), "Progress Status: ");
  // Stopped, the trials that ran are whole and the rest are missing.
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "t" / "ResultingMatlabDataTrial1.txt"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "t" / "ResultingMatlabDataTrial10.txt"));

  // A whole run ends with the bar full.
  F().NumOfTrials = 1;
  Open("t/base.txt");
  answers = {};
  Actions().OverwriteHook = [](const QString&) { return true; };
  Trigger("Button7Click");
  EXPECT_EQ(bar->value(), bar->maximum());
}

// The messages of the run's own form come after the run in one box, each
// text once with its count, not a box a simulation.
TEST_F(WindowBatchTest, TheMessagesOfARunComeInOneBoxAtItsEnd) {
  Base("t");
  Open("t/base.txt");
  Actions().VariantHook = [](const QStringList&) { return 1; };
  F().NumOfTrials = 1;
  F().Edit1.Text = "99";  // no node of the network
  Trigger("Button7Click");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0],
            "Trial Button gave these messages (each text once; run-info.txt in " + Path("t") +
                " says how often each came and where first):\n"
                "ERROR!!! | Source Node-99 is not existing at the network | please try a "
                "different source node number: once in Alg2 trial 1, topology 1 (38 non-GW), "
                "simulation 1 (run-info.txt counts the later ones)");
  EXPECT_NE(folder.Read("t/run-info.txt").find("4 times"), std::string::npos);
}

// While another run holds the folder, a window's run stops at once with the
// library's message and writes nothing.
TEST_F(WindowBatchTest, ARunStopsWhileAnotherRunHoldsTheFolder) {
  Base("w");
  answers = {Path("w/base.txt")};
  Trigger("Button10Click");
  ASSERT_TRUE(messages.empty()) << messages[0];
  auto sets = tess::test::FolderFiles(folder.path() / "w");
  sets.erase(FolderLock::FileName);
  FolderLock other = FolderLock::Acquire(folder.path() / "w", "tessaran-cli experiment");
  answers = {Path("w/_TOPOLOGY_Tr1_Topo1.txt")};
  Trigger("Button9Click");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("is in use by another run: process " + std::to_string(::getpid()) +
                             " (tessaran-cli experiment) holds it"),
            std::string::npos)
      << messages[0];
  auto now = tess::test::FolderFiles(folder.path() / "w");
  now.erase(FolderLock::FileName);
  EXPECT_TRUE(now == sets);
}

// The real question box of a refused run, and the window while a run goes on:
// pictures of both (window-trial-refused.png, window-trial-running.png).
TEST_F(WindowBatchTest, TheRefusalIsARealQuestionThatKeepsTheFilesByDefault) {
  F().NumOfTrials = 4;
  F().NumOfSimulationsPerTopology = 10;
  std::filesystem::create_directories(folder.path() / "t");
  std::filesystem::copy_file(tess::test::ExamplePath("base-a.txt"), folder.path() / "t" / "base.txt");
  Open("t/base.txt");
  Actions().VariantHook = [](const QStringList&) { return 3; };  // Enhanced TIA
  QPixmap during;
  QTimer grabber;
  auto* bar = W<QProgressBar>(F().ProgressBarSimulation);
  QObject::connect(&grabber, &QTimer::timeout, [&] {
    if (w->Running() && bar->value() > 0) during = w->grab();  // the last one while it runs
  });
  grabber.start(20);
  Trigger("Button7Click");
  grabber.stop();
  ASSERT_TRUE(messages.empty()) << messages[0];
  const auto first = Results("t", {"base.txt"});
  ASSERT_FALSE(during.isNull());
  EXPECT_TRUE(during.save(QStringLiteral(TESSARAN_BUILD_DIR "/window-trial-running.png"), "PNG"));

  AddNodeWithMouse(700, 500);
  saveAnswers = {SaveChoice::Save};
  answers = {Path("t/base.txt")};
  QString text;
  QStringList buttons;
  QString defaultButton;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    poll.stop();
    text = box->text();
    for (QAbstractButton* b : box->buttons()) buttons << b->text();
    if (box->defaultButton()) defaultButton = box->defaultButton()->text();
    const QPixmap shot = box->grab();
    shot.save(QStringLiteral(TESSARAN_BUILD_DIR "/window-trial-refused.png"), "PNG");
    QTimer::singleShot(400, box, [box] {
      // The whole screen under a display (the box over the window); nothing
      // on the offscreen platform.
      const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
      if (!screen.isNull() && screen.width() > box->width())
        screen.save(QStringLiteral(TESSARAN_BUILD_DIR "/window-trial-refused-screen.png"), "PNG");
      QTest::keyClick(box, Qt::Key_Return);  // Enter takes the default
    });
  });
  poll.start(10);
  Trigger("Button7Click");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !text.isEmpty(); }, 10000));
  QCoreApplication::processEvents();
  EXPECT_TRUE(text.contains("holds the files of another run")) << text.toStdString();
  buttons.sort();
  EXPECT_EQ(buttons, QStringList({"Keep them", "Write over them"}));
  EXPECT_EQ(defaultButton, "Keep them");
  EXPECT_FALSE(w->Running());
  EXPECT_TRUE(Results("t", {"base.txt"}) == first);
  EXPECT_TRUE(w->StatusText().contains("the other run's files were kept")) << w->StatusText().toStdString();
  EXPECT_EQ(W<QLabel>(F().LabelTrialNum)->text(), "Trial Number:");  // nothing of the first run
}

// A second Trial Button run into a folder that holds another run's files is
// refused with what differs, and writes over them only when the person says so.
TEST_F(WindowBatchTest, ASecondTrialButtonRunAsksBeforeWritingOverTheFirst) {
  Base("t");
  Open("t/base.txt");
  const int start = F().NumOfActiveNodes;
  Actions().VariantHook = [](const QStringList&) { return 1; };
  Trigger("Button7Click");
  ASSERT_TRUE(messages.empty()) << messages[0];
  const auto first = Results("t", {"base.txt"});
  ASSERT_FALSE(first.at("ResultingMatlabDataTrial1.txt").empty());
  // The map shows the network the run grew; the document knows it is not
  // base.txt any more, and one undo brings base.txt back.
  const int grown = F().NumOfActiveNodes;
  EXPECT_GT(grown, start);
  EXPECT_TRUE(w->Document().Modified());
  w->Action("actionUndo")->trigger();
  EXPECT_EQ(F().NumOfActiveNodes, start);
  EXPECT_FALSE(w->Document().Modified());
  w->Action("actionRedo")->trigger();
  EXPECT_EQ(F().NumOfActiveNodes, grown);

  // A second press grows from a file: the grown network is saved first (its
  // own file offered), and the folder then holds another start's run.
  std::vector<QString> questions;
  std::deque<bool> replies = {false, true};
  Actions().OverwriteHook = [&](const QString& q) {
    questions.push_back(q);
    const bool r = replies.front();
    replies.pop_front();
    return r;
  };
  saveAnswers = {SaveChoice::Save};
  answers = {Path("t/grown.txt")};
  Trigger("Button7Click");
  ASSERT_EQ(saveQuestions.size(), 1u);
  EXPECT_NE(saveQuestions[0].find("not saved (base.txt)"), std::string::npos) << saveQuestions[0];
  EXPECT_NE(saveQuestions[0].find("the Trial Button run grew the network to " +
                                  std::to_string(grown) + " nodes"),
            std::string::npos)
      << saveQuestions[0];
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_TRUE(questions[0].startsWith("The folder \"" + QString::fromStdString(Path("t")) +
                                      "\" holds the files of another run: "))
      << questions[0].toStdString();
  EXPECT_NE(questions[0].indexOf("start"), -1) << questions[0].toStdString();
  EXPECT_TRUE(Results("t", {"base.txt", "grown.txt"}) == first);  // kept

  answers = {};
  Trigger("Button7Click");  // asked again; this time written over
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_FALSE(Results("t", {"base.txt", "grown.txt"}) == first);
  EXPECT_TRUE(messages.empty()) << messages[0];
}

}  // namespace tess::gui::test

namespace tess::gui::test {

TEST_F(WindowTest, BruteForceOnTheWorkerSendsRepeatedMessagesToTheLog) {
  // Ten nodes in a row, 60 pixels apart.
  for (int n = 1; n <= 10; ++n) ASSERT_TRUE(F().AddNode(n, 100 + 60 * n, 300, 0));
  w->SyncAll();
  // The person sends every text after its first box to the log.
  w->Host().MessageHook = [this](const std::string& text, bool) {
    messages.push_back(text);
    return MessageChoice::LogFurther;
  };
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(w->RunLong("brute force", &TForm1::Button3Click));
  ASSERT_TRUE(WaitForRun(*w, 280000));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::set<std::string> distinct(messages.begin(), messages.end());
  EXPECT_EQ(distinct.size(), messages.size());  // each text in one box only
  EXPECT_EQ(F().StringGridBruteForceTable.RowCount(), 75601);
  EXPECT_EQ(F().ProgressBarBruteForce.Position, 75600);
  EXPECT_EQ(W<QLabel>(F().LabelProgressBarStatus)->text(), "75600/75600");
  std::cerr << messages.size() << " boxes, " << w->Host().MessagesLogged() << " copies logged, "
            << seconds << " s\n";
}

}  // namespace tess::gui::test

namespace tess::gui::test {

TEST_F(WindowTest, QuittingDuringARunAsksAndStopsItFirst) {
  ASSERT_TRUE(w->RunLong("endless", [](TForm1& f) {
    for (;;) {
      f.CheckStop();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }));
  std::vector<QString> questions;
  std::deque<bool> stop = {false, true};
  w->Runs().StopQuestionHook = [&](const QString& q) {
    questions.push_back(q);
    const bool s = stop.front();
    stop.pop_front();
    return s;
  };
  EXPECT_FALSE(w->close());  // "Keep running": the run goes on
  QTest::qWait(50);
  EXPECT_TRUE(w->Running());
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_TRUE(questions[0].startsWith("\"endless\" is running. Stop it before \"Quit\"?"))
      << questions[0].toStdString();
  EXPECT_FALSE(w->close());  // "Stop the run": refused while it ends ...
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(w->close());  // a second Quit while it stops asks nothing more
  EXPECT_EQ(questions.size(), 2u);
  ASSERT_TRUE(WaitForRun(*w, 10000));
  QCoreApplication::processEvents();
  EXPECT_FALSE(w->isVisible());  // ... and done once it has stopped
}

}  // namespace tess::gui::test

namespace tess::gui::test {

// The unsaved-changes question names the file the network came from and what
// changed it, and its Save offers that file: never a name left from another
// network.
TEST_F(WindowTest, TheSavePromptOffersTheFileTheNetworkCameFrom) {
  std::vector<std::string> offered;
  w->Host().DialogHook = [&](bool save, const std::string&, const QString&, std::string& name) {
    if (save) offered.push_back(name);
    if (answers.empty()) return false;  // cancelled: nothing is written
    name = *answers.front();
    answers.pop_front();
    return true;
  };
  // A network that never came from a file is offered no name, whatever the
  // form's dialog last held.
  F().SaveDialogNodeText.FileName = Path("stale.txt");
  AddNodeWithMouse(200, 150);
  answers = {Path("first.txt")};
  Click(F().ButtonSaveFile);
  ASSERT_TRUE(std::filesystem::exists(folder.path() / "first.txt"));
  EXPECT_EQ(offered, std::vector<std::string>{""});

  std::filesystem::copy_file(tess::test::ExamplePath("base-a.txt"), folder.path() / "base.txt");
  answers = {Path("base.txt")};
  Click(F().ButtonOpenFile);
  ASSERT_EQ(F().NumOfActiveNodes, 13);
  AddNodeWithMouse(600, 400);
  w->Document().NoteChange("the run grew the network to 42 nodes");
  saveAnswers = {SaveChoice::Save};
  EXPECT_FALSE(w->close());
  ASSERT_EQ(saveQuestions.size(), 1u);
  EXPECT_EQ(saveQuestions[0],
            "The network has changes that are not saved (base.txt): the run grew the network to "
            "42 nodes.\nSave them before \"Quit\"?");
  // Offered the file it came from, not first.txt.
  EXPECT_EQ(offered, (std::vector<std::string>{"", Path("base.txt")}));
  EXPECT_EQ(folder.Read("first.txt").rfind("Active Node Number= 1\r\n", 0), 0u);
}

}  // namespace tess::gui::test
