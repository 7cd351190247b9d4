// The window at start: caption, controls with their start texts and places,
// hidden controls hidden, the info screen, a picture of it; and the program
// entry's handling of a failing start.
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QTabWidget>

#include "WindowFixture.h"
#include "gui/EditingColumn.h"
#include "gui/MenusActions.h"
#include "gui/Program.h"

namespace tess::gui::test {

TEST_F(WindowTest, OpensWithCaptionAndStartTexts) {
  EXPECT_EQ(w->windowTitle(), "WMN Simulation");
  struct EditCase { const TEdit* edit; const char* text; };
  for (const EditCase& c : {EditCase{&F().Edit1, "12"}, EditCase{&F().Edit2, "1"},
                            EditCase{&F().EditItemNum, "1"}, EditCase{&F().EditFirstEdgeNode, "1"},
                            EditCase{&F().EditSecondEdgeNode, "2"},
                            EditCase{&F().EditNode2Mgroup, "Node2Mgroup"}}) {
    auto* e = W<QLineEdit>(*c.edit);
    ASSERT_NE(e, nullptr) << c.edit->Name;
    EXPECT_EQ(e->text(), c.text) << c.edit->Name;
    EXPECT_TRUE(e->isVisible()) << c.edit->Name;
  }
  auto* alg = W<QComboBox>(F().ComboBoxAlgorithmSet);
  ASSERT_NE(alg, nullptr);
  EXPECT_EQ(alg->currentIndex(), -1);
  EXPECT_EQ(alg->placeholderText(), "Choose an alg.");
  EXPECT_EQ(alg->count(), 8);
  EXPECT_EQ(alg->itemText(7), "AllEnhancements");
  auto* rate = W<QComboBox>(F().ComboBoxFixRateSelection);
  EXPECT_EQ(rate->currentText(), "1 Mbps");
  EXPECT_EQ(W<QComboBox>(F().ComboBoxItemType)->currentText(), "Node");

  for (const TButton* b : {&F().ButtonAddItem, &F().Button9, &F().Button10, &F().ButtonSaveFile})
    EXPECT_TRUE(W<QPushButton>(*b)->isVisible()) << b->Name;
  EXPECT_EQ(W<QPushButton>(F().Button9)->text(), "Run Simulation");
  EXPECT_EQ(W<QPushButton>(F().Button10)->text(), "Create Topology Sets");
  for (const TControl* c : std::initializer_list<const TControl*>{
           &F().Button7, &F().Button8, &F().Button3, &F().ButtonOpenInfo, &F().ButtonConnectNode,
           &F().ComboBoxOptimizationNumber, &F().LabelIsland1, &F().MemoNodeText,
           &F().TabbedNotebookInfoScreen})
    EXPECT_FALSE(w->WidgetOf(*c)->isVisible()) << c->Name;

  // The drawing-area frame and the progress bar at their designed places.
  auto* bottom = W<QLabel>(F().PanelBottom);
  EXPECT_EQ(bottom->geometry(), QRect(0, 648, 1166, 18));
  EXPECT_EQ(bottom->text(), "Simulation Area");
  EXPECT_EQ(w->WidgetOf(F().PanelRight)->geometry(), QRect(1158, 8, 8, 640));
  // The editing column, the run figures and the progress bar beside the map.
  for (const TControl* c : std::initializer_list<const TControl*>{
           &F().ButtonAddItem, &F().Button9, &F().ProgressBarSimulation, &F().LabelTrialNum,
           &F().ButtonMoveTopologyRight})
    EXPECT_EQ(w->WidgetOf(*c)->parentWidget(), w->Column().Column()) << c->Name;

  auto* nb = w->InfoScreen();
  ASSERT_EQ(nb->count(), 4);
  EXPECT_EQ(nb->tabText(0), "Throughput Table");
  EXPECT_EQ(nb->tabText(3), "Brute Force");

  const QPixmap shot = w->grab();
  EXPECT_GE(shot.width(), 1366);
  EXPECT_TRUE(shot.save(QStringLiteral(TESSARAN_BUILD_DIR "/window-startup.png"), "PNG"));
}

TEST(WindowSets, EachProgramBuildsTheFormWithItsSet) {
  for (ParameterSet set : {ParameterSet::A, ParameterSet::B}) {
    MainWindow w(set);
    EXPECT_EQ(w.Form().BuildSet, set);
    EXPECT_EQ(w.Form().MaxNumOfTopologiesPerTrial, set == ParameterSet::A ? 11 : 24);
    EXPECT_EQ(w.windowTitle(), "WMN Simulation");
    // The status bar says which set the program runs.
    auto* label = w.findChild<QLabel*>("ParameterSet");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), set == ParameterSet::A ? "Parameter set A" : "Parameter set B");
  }
}

TEST_F(WindowTest, HelpListsTheShortcutsAndFindsTheLocalDocumentation) {
  ASSERT_NE(w->Action("actionShortcuts"), nullptr);
  ASSERT_NE(w->Action("actionDocumentation"), nullptr);
  const QString keys = w->findChild<MenusActions*>()->ShortcutsText();
  for (const char* want : {"Ctrl+O", "Ctrl+S", "Ctrl+Z", "F2", "F3", "Ctrl+0", "Ctrl+wheel", "Esc"})
    EXPECT_TRUE(keys.contains(QLatin1String(want))) << want << "\n" << keys.toStdString();
  // Beside the test program, as beside the window program: the sources' docs
  // or README a few folders up.
  const QString doc = MenusActions::DocumentationFile();
  EXPECT_FALSE(doc.isEmpty());
  EXPECT_TRUE(doc.endsWith(".md")) << doc.toStdString();
}

TEST(ProgramEntry, FailingStartIsShownAndEndsWithZero) {
  // The program entry's guard around a start that throws: the error box
  // (answered here), then 0.
  QString shown;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text();
      box->accept();
    }
  });
  poll.start(10);
  const int rc = RunGuarded([]() -> int { throw Exception("Start-up failed"); });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(shown, "Start-up failed");
  // A body that ends normally gives its own result.
  EXPECT_EQ(RunGuarded([] { return 3; }), 3);
}

TEST(ProgramEntry, ScreenshotOptionWritesAPictureOfTheOpenedNetwork) {
  tess::test::TempFolder tmp;
  const QString png = QString::fromStdString((tmp.path() / "window-small-a.png").string());
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(TESSARAN_GUI_BINARY),
          {"--open", QString::fromStdString(tess::test::ExamplePath("small-a.txt")),
           "--screenshot", png});
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 0);
  QImage img(png);
  ASSERT_FALSE(img.isNull());
  // The links are drawn at once, coloured by rate: small-a's 5.5 Mbps links
  // in bluish green.
  int green = 0;
  const QColor want(0x00, 0x9E, 0x73);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      green += std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) +
                   std::abs(c.blue() - want.blue()) < 30;
    }
  EXPECT_GT(green, 50);
  // Kept in the build folder to look at.
  const QString kept = QStringLiteral(TESSARAN_BUILD_DIR "/window-small-a.png");
  QFile::remove(kept);
  QFile::copy(png, kept);
}

// Without a display: --help and --version print their text, and a start
// says why it cannot open the window, instead of aborting in the platform.
TEST(ProgramEntry, WithoutADisplayHelpWorksAndAStartSaysWhy) {
  const struct {
    QStringList args;
    int rc;
    const char* stdoutHas;
    const char* stderrHas;
  } cases[] = {
      {{"--help"}, 0, "--screenshot <file>", ""},
      {{"--version"}, 0, "tessaran ", ""},
      {{}, 1, "", "there is no display to open the window on"},
  };
  for (const auto& c : cases) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TESSARAN_GUI_BINARY), c.args);
    ASSERT_TRUE(p.waitForFinished(30000)) << c.args.join(' ').toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.args.join(' ').toStdString();
    EXPECT_EQ(p.exitCode(), c.rc) << c.args.join(' ').toStdString();
    EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardOutput()).contains(c.stdoutHas))
        << c.args.join(' ').toStdString();
    EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardError()).contains(c.stderrHas))
        << c.args.join(' ').toStdString();
  }
}

}  // namespace tess::gui::test
