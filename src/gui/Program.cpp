/*
 * Starts the window program and keeps it going when something throws. RunProgram hands RunWindow
 * to RunGuarded; RunWindow reads the options, builds the main window, applies the options through
 * the form's controls and actions, and then enters the event loop. Exceptions meet two nets:
 * notify catches those leaving an event handler, RunGuarded those thrown outside event delivery,
 * and both report through ShowError. PrepareDisplay has to run before the Application is
 * constructed, because it may set QT_QPA_PLATFORM, which Qt reads at that moment.
 */
#include "gui/Program.h"

#include <QCommandLineParser>
#include <QMessageBox>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <exception>

#include "controls/SysUtils.h"
#include "gui/GuiSupport.h"
#include "gui/MainWindow.h"
#include "gui/ReplayWindow.h"
#include "gui/ResultsView.h"
#include "gui/RoutingView.h"

namespace tess::gui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  // The parser's --version text is made of this name and the version set below.
  setApplicationName(QStringLiteral("tessaran"));
  // No display name: the platform would append it to every window's caption,
  // and the main window's caption is "WMN Simulation" exactly.
  setApplicationVersion(QStringLiteral(TESSARAN_VERSION));
}

// Qt's event loop is not built to have exceptions pass through it, so they end here. After the box
// the event counts as not handled and the loop goes on with the next one.
bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ShowError(QString::fromStdString(e.what()));
  } catch (...) {
    ShowError(QString());
  }
  return false;
}

int PrepareDisplay(int argc, char** argv) {
  // A variable that is present but empty counts as not set, so DISPLAY="" is treated like no
  // DISPLAY at all.
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
  };
  if (set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY")) return 0;
  // The arguments are scanned by hand because the real parser runs only later, with the
  // application object. A "--" ends the options: in "-- --help" the second word is a plain
  // argument and does not count.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") break;
    if (a == "-h" || a == "--help" || a == "-?" || a == "--help-all" || a == "-v" ||
        a == "--version") {
      qputenv("QT_QPA_PLATFORM", "offscreen");
      return 0;
    }
  }
  // Only stderr can carry this: a message box needs the application object, which does not exist
  // yet.
  std::fprintf(stderr,
               "tessaran: there is no display to open the window on (DISPLAY and "
               "WAYLAND_DISPLAY are not set). Start it in a desktop session or over "
               "ssh -X; on a machine without a display use tessaran-cli, or set "
               "QT_QPA_PLATFORM=offscreen to take --screenshot pictures.\n");
  return 1;
}

// The text goes to stderr first, since the box blocks until it is answered. Needs a constructed
// Application.
void ShowError(const QString& text) {
  std::fprintf(stderr, "tessaran: %s\n", text.toLocal8Bit().constData());
  QMessageBox box(QMessageBox::Critical, QStringLiteral("WMN Simulation"), text, QMessageBox::Ok);
  // By default Qt guesses the format from the content, and a message containing something like
  // markup would be rendered instead of shown as it is.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

int RunGuarded(const std::function<int()>& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    ShowError(QString::fromStdString(e.what()));
  } catch (...) {
    ShowError(QString());
  }
  return 0;
}

namespace {

// Grabs the window into a PNG once it is shown and laid out, then quits.
void ScheduleScreenshot(MainWindow& w, const QString& file) {
  // With `w` as context the timer is dropped if the window is destroyed first, so the captured
  // reference cannot dangle; `file` is copied because it must outlive this call. While a trace
  // loads, each expiry starts another 600 ms wait.
  QTimer::singleShot(600, &w, [&w, file] {
    // A trace still being read is waited for.
    if (auto* replay = w.findChild<ReplayWindow*>(); replay && replay->Loading())
      return ScheduleScreenshot(w, file);
    w.SyncAll();
    // The results view or the replay when it was asked for, else the main
    // window.
    QWidget* shown = &w;
    // The later assignment wins: with both views open the replay is the one pictured.
    if (auto* results = w.findChild<ResultsView*>()) shown = results;
    if (auto* replay = w.findChild<ReplayWindow*>()) shown = replay;
    const QPixmap shot = shown->grab();
    if (!shot.save(file, "PNG"))
      std::fprintf(stderr, "tessaran: cannot write %s\n", file.toLocal8Bit().constData());
    // Ends app.exec() in RunWindow, also when the picture could not be written.
    QApplication::quit();
  });
}

int RunWindow(Application& app, ParameterSet set) {
  QCommandLineParser args;
  args.setApplicationDescription(QStringLiteral("Video multicast over wireless mesh networks"));
  args.addHelpOption();
  args.addVersionOption();
  const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                      QStringLiteral("Save a picture of the window and quit."),
                                      QStringLiteral("file"));
  const QCommandLineOption open(QStringLiteral("open"),
                                QStringLiteral("Open a topology file at start."),
                                QStringLiteral("file"));
  const QCommandLineOption page(QStringLiteral("info-page"),
                                QStringLiteral("Show the info screen on page N (0-3)."),
                                QStringLiteral("N"));
  const QCommandLineOption algorithm(
      QStringLiteral("algorithm"),
      QStringLiteral("Choose the routing variant: 1..8 (1 = \"Original Paper\") or its caption."),
      QStringLiteral("N"));
  const QCommandLineOption routing(QStringLiteral("routing"),
                                   QStringLiteral("Show View > Routing at start."));
  const QCommandLineOption results(QStringLiteral("results"),
                                   QStringLiteral("Show View > Results of a folder at start."),
                                   QStringLiteral("folder"));
  const QCommandLineOption replay(QStringLiteral("replay"),
                                  QStringLiteral("Show View > Replay of a trace at start (open its network with --open)."),
                                  QStringLiteral("file"));
  const QCommandLineOption replayAt(QStringLiteral("replay-at"),
                                    QStringLiteral("With --replay: show the replay at this simulated second."),
                                    QStringLiteral("seconds"));
  args.addOptions({screenshot, open, page, algorithm, routing, results, replay, replayAt});
  // For --help, --version or an unknown option this prints its text and exits the process, so no
  // window is built.
  args.process(app);

  MainWindow w(set);
  if (args.isSet(algorithm)) {
    TComboBox& box = w.Form().ComboBoxAlgorithmSet;
    const QString a = args.value(algorithm);
    bool number = false;
    const int n = a.toInt(&number);
    // "3" gives item 2; "0", or a number above the count of items, leaves -1. Text that is a
    // number is not tried as a caption: the loop below runs only when the conversion failed.
    int item = number && n >= 1 && n <= static_cast<int>(box.Items.size()) ? n - 1 : -1;
    for (size_t i = 0; !number && i < box.Items.size(); ++i)
      if (a == Q(box.Items[i])) item = static_cast<int>(i);
    // Leaves RunWindow before the event loop starts; RunGuarded shows the text and the program
    // ends.
    if (item < 0) throw Exception("--algorithm takes 1..8 or a caption of the routing box, not \"" + S(a) + "\"");
    box.SetItemIndex(item);
    w.SyncAll();
  }
  if (args.isSet(open)) {
    // The Open File handler with its dialog answered by the option.
    const std::string file = S(args.value(open));
    // Returning true stands for a confirmed dialog, with `name` as the chosen file.
    w.Host().DialogHook = [file](bool, const std::string&, const QString&, std::string& name) {
      name = file;
      return true;
    };
    if (QAction* a = w.Action(QStringLiteral("actionButtonOpenFileClick"))) a->trigger();
    // The hook is removed again so that later file dialogs are put to the person.
    w.Host().DialogHook = nullptr;
  }
  if (args.isSet(routing)) w.Routing().SetShown(true);
  if (args.isSet(results)) {
    auto* view = new ResultsView(args.value(results), &w);
    // The view frees itself when closed, so no pointer to it is kept here.
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->show();
  }
  if (args.isSet(replay)) {
    ReplayWindow* r = ShowReplay(w);
    // The picture takes the widget at its current size, so the replay is given the screen's
    // available room first.
    if (args.isSet(screenshot))
      if (QScreen* s = r->screen()) r->resize(s->availableGeometry().size());
    const double at = args.value(replayAt).toDouble();
    // Connected before Open, so that Loaded is caught however early it comes. Seconds become
    // microseconds: 2.5 gives 2500000. Without --replay-at the empty value converts to 0, the
    // start of the trace.
    QObject::connect(r, &ReplayWindow::Loaded, r, [r, at](bool ok) {
      if (ok) r->SetTime(static_cast<Micros>(at * 1e6));
    });
    r->Open(args.value(replay));
  }
  if (args.isSet(page)) {
    w.Form().TabbedNotebookInfoScreen.Visible = true;
    w.Form().TabbedNotebookInfoScreen.PageIndex = args.value(page).toInt();
    w.SyncAll();
  }
  // Without a window manager (a bare X server) maximising does nothing: take
  // the screen's room first.
  if (QScreen* s = w.screen()) w.resize(s->availableGeometry().size());
  // A picture shows the window as the screen holds it: the map fits, the
  // column scrolls.
  if (args.isSet(screenshot)) w.show();
  else w.showMaximized();
  // The timer can fire only once the event loop below runs.
  if (args.isSet(screenshot)) ScheduleScreenshot(w, args.value(screenshot));
  app.exec();
  return 0;
}

}  // namespace

int RunProgram(Application& app, ParameterSet set) {
  // Capturing by reference is enough, as RunGuarded calls the body before it returns.
  return RunGuarded([&] { return RunWindow(app, set); });
}

}  // namespace tess::gui
