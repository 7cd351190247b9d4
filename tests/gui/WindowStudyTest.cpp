// File → Open Study…: a refused file gets its problems in a box, a good one
// shows its points' parameters read only and runs into the folder the files
// of `tessaran-cli study --jobs N`; Cancel stops it and frees the folder.
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>

#include "WindowFixture.h"
#include "cli/CliRun.h"
#include "gui/RunActions.h"
#include "gui/RunControl.h"
#include "gui/StudyWindow.h"

namespace tess::gui::test {

namespace {

bool WaitForRun(MainWindow& w, int ms = 120000) {
  // A run that has already ended sends no further RunFinished, so waiting for the signal then
  // would use up all of `ms`. False means the time ran out with the run still going.
  if (!w.Running()) return true;
  QSignalSpy spy(&w, &MainWindow::RunFinished);
  return spy.wait(ms);
}

// `counts` is pasted in front of the `variants` key, so it must end with a newline. The default
// sweep has two values and so gives two points.
std::string Study(const std::string& counts, int nonGW = 10,
                  const std::string& sweep = "[0.2, 0.5]") {
  // The top-level keys come first because TOML assigns every key after a `[model]` or `[sweep]`
  // header to that table.
  return "base = \"" + tess::test::ExamplePath("base-a.txt") + "\"\n" + counts +
         "variants = [2, 5]\n[model]\nMaxNumOfNonGWNodes = " + std::to_string(nonGW) + "\n"
         "[sweep]\nOnToOnProbability = " + sweep + "\n";
}

}  // namespace

class WindowStudyTest : public WindowTest {
 protected:
  // Opens the study file `name` through File → Open Study….
  StudyDialog* Open(const std::string& name, const std::string& text) {
    {
      // The inner block closes the stream, so the whole text is on disk before the window reads
      // it.
      std::ofstream out(folder.path() / name, std::ios::binary);
      out << text;
    }
    // Queued before the trigger, because the file dialog takes its answer while the action runs.
    answers.push_back(Path(name));
    auto* action = w->findChild<QAction*>("actionOpenStudy");
    EXPECT_NE(action, nullptr);
    // ASSERT_NE needs a function returning void, so the null case is left by hand after the
    // EXPECT.
    if (!action) return nullptr;
    action->trigger();
    QCoreApplication::processEvents();
    // Null when no such dialog exists, which is what the tests of refused files expect.
    return w->findChild<StudyDialog*>("StudyDialog");
  }
  // `d` must not be null. Nothing here checks that the run started; callers do that through
  // Running() or WaitForRun().
  void RunInto(StudyDialog* d, const std::string& dir) {
    d->findChild<QLineEdit*>("studyFolder")->setText(QString::fromStdString(Path(dir)));
    QTest::mouseClick(d->findChild<QPushButton*>("runStudy"), Qt::LeftButton);
  }
};

TEST_F(WindowStudyTest, ARefusedStudyFileShowsItsProblemsAndOpensNothing) {
  EXPECT_EQ(Open("bad.toml", "trials = 1\n[model]\nNoSuchMember = 3\n"), nullptr);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].title, "Open Study");
  ASSERT_EQ(messages.size(), 1u);
  // `NoSuchMember` stands on the third line of the text, after `trials` and `[model]`, hence the
  // 3.
  EXPECT_NE(messages[0].find("bad.toml:3:"), std::string::npos) << messages[0];
  EXPECT_NE(messages[0].find("the study was not opened; nothing was written"), std::string::npos);
}

TEST_F(WindowStudyTest, EveryProblemOfARefusedFileIsListed) {
  EXPECT_EQ(Open("bad2.toml", "trials = 0\n[model]\nNoSuchMember = 3\n"), nullptr);
  ASSERT_EQ(messages.size(), 1u);
  const std::string& box = messages[0];
  EXPECT_EQ(box.substr(0, box.find('\n')),
            "bad2.toml has 2 problems; the study was not opened; nothing was written:")
      << box;
  EXPECT_NE(box.find("bad2.toml:1:"), std::string::npos) << box;
  EXPECT_NE(box.find("bad2.toml:3:"), std::string::npos) << box;
}

TEST_F(WindowStudyTest, OpenStudyShowsThePointsAndRunsThemAsTheCommandLineDoes) {
  StudyDialog* d = Open("s.toml", Study("trials = 1\nsimulations = 1\n"));
  ASSERT_NE(d, nullptr) << (messages.empty() ? "" : messages.back());
  auto* table = d->findChild<QTableWidget*>("studyParameters");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->columnCount(), 2);
  EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
  // Keyed by row header, so the order of the rows does not matter. A missing row yields an empty
  // list and fails the comparison instead of crashing.
  std::map<QString, QStringList> rows;
  for (int r = 0; r < table->rowCount(); ++r)
    rows[table->verticalHeaderItem(r)->text()] = {table->item(r, 0)->text(),
                                                  table->item(r, 1)->text()};
  EXPECT_EQ(rows["OnToOnProbability"], QStringList({"0.2", "0.5"}));
  EXPECT_EQ(rows["MaxNumOfNonGWNodes"], QStringList({"10", "10"}));
  EXPECT_EQ(rows["OffToOnProbability"], QStringList({"0.07", "0.07"}));  // set A's own

  RunInto(d, "window");
  ASSERT_TRUE(w->Running());
  ASSERT_TRUE(WaitForRun(*w));
  EXPECT_TRUE(w->StatusText().startsWith("Study finished")) << w->StatusText().toStdString();
  EXPECT_TRUE(messages.empty()) << messages.front();
  // The same study file goes to a sibling folder, so a difference between the two can only come
  // from how the study was run.
  const auto r = tess::test::RunCli(
      {"study", Path("s.toml"), "--dir", Path("cli"), "--jobs", "3"});
  ASSERT_EQ(r.rc, 0) << r.err;
  const auto fromWindow = tess::test::FolderFiles(folder.path() / "window");
  // These two counts keep the comparison below from passing on two empty folders.
  EXPECT_EQ(fromWindow.count("throughput-vs-OnToOnProbability.dat"), 1u);
  EXPECT_EQ(fromWindow.count("point-2/results.csv"), 1u);
  EXPECT_TRUE(fromWindow == tess::test::FolderFiles(folder.path() / "cli"));

  // Another study into the same folder is refused with what differs, and
  // nothing changes unless the person says so.
  std::vector<QString> questions;
  // Returning false declines the overwrite; the question is kept for the checks below.
  w->Runs().Actions().OverwriteHook = [&](const QString& q) {
    questions.push_back(q);
    return false;
  };
  // Only the first sweep value differs, 0.3 for 0.2, so counts and model stay equal and the points
  // alone conflict.
  d = Open("s2.toml", Study("trials = 1\nsimulations = 1\n", 10, "[0.3, 0.5]"));
  ASSERT_NE(d, nullptr);
  RunInto(d, "window");
  // Also passes at once if the declined run never started.
  ASSERT_TRUE(WaitForRun(*w));
  QCoreApplication::processEvents();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_TRUE(questions[0].startsWith("The folder \"" + QString::fromStdString(Path("window")) +
                                      "\" holds the files of another run: its points.csv lists "
                                      "the points of another study."))
      << questions[0].toStdString();
  // `fromWindow` was read before the second attempt, so equality shows that the refusal left the
  // folder's files alone.
  EXPECT_TRUE(tess::test::FolderFiles(folder.path() / "window") == fromWindow);
}

TEST_F(WindowStudyTest, CancelStopsTheStudyAndFreesItsFolder) {
  // 42 nodes with 10 trials of 10 simulations keep the study busy long enough for the steps up to
  // Cancel to meet it running.
  StudyDialog* d = Open("long.toml", Study("trials = 10\nsimulations = 10\n", 42));  // minutes
  ASSERT_NE(d, nullptr);
  RunInto(d, "out");
  ASSERT_TRUE(w->Running());
  // The folder is the study's while its tasks run.
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->StatusText().startsWith("Study: "); }, 60000))
      << w->StatusText().toStdString();
  const auto busy = tess::test::RunCli({"collect", "--dir", Path("out")});
  EXPECT_NE(busy.rc, 0);
  EXPECT_NE(busy.err.find("tessaran window (study)"), std::string::npos) << busy.err;
  w->findChild<QPushButton*>("Cancel")->click();
  // The click only asks for the stop; the status text and the folder are checked once the run has
  // ended.
  ASSERT_TRUE(WaitForRun(*w));
  EXPECT_TRUE(w->StatusText().startsWith("Study stopped")) << w->StatusText().toStdString();
  // Free again: collect takes it and names what is missing.
  const auto after = tess::test::RunCli({"collect", "--dir", Path("out")});
  EXPECT_EQ(after.rc, 1);
  // The exit code alone would not prove the folder free, since a busy folder also gives a nonzero
  // one; this message does.
  EXPECT_NE(after.err.find("tasks not done"), std::string::npos) << after.err;
}

}  // namespace tess::gui::test
