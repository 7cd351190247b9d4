// Program entry of the window programs.
#pragma once

#include <QApplication>
#include <functional>

#include "app/Parameters.h"

namespace tess::gui {

// The application object. An exception that escapes an event handler of the
// window is shown in a message box and the program goes on, as the platform
// handles an exception escaping a handler.
class Application : public QApplication {
 public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Before the application object: for --help/-h/--help-all/--version/-v
// without a display the offscreen platform is taken, so the text is printed
// on a machine without one; any other start without a display (no DISPLAY,
// WAYLAND_DISPLAY or QT_QPA_PLATFORM) says so on stderr and gives 1. 0 when
// the program may go on.
int PrepareDisplay(int argc, char** argv);

// Shows an error in a message box (and on stderr).
void ShowError(const QString& text);

// Runs `body` as the program entry runs the program: an exception escaping
// it is shown with ShowError and 0 is returned; otherwise body's result.
int RunGuarded(const std::function<int()>& body);

// Builds the window with the parameter set, runs the event loop and returns
// 0; an exception escaping start-up or the loop is shown and 0 returned.
// Options: --open FILE (open a topology file at start), --algorithm N (the
// routing variant, 1..8 or its caption), --routing (View → Routing at
// start), --info-page N (the info screen on page N), --results FOLDER (View
// → Results of the folder), --screenshot FILE (save a picture of the window,
// or of the results view when it is shown, after start and quit).
int RunProgram(Application& app, ParameterSet set);

}  // namespace tess::gui
