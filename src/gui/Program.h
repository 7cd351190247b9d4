// Program entry of the window programs.
#pragma once

#include <QApplication>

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

// Shows an error in a message box (and on stderr). With the environment
// variable TESSARAN_TEST_DISMISS_MS set, the box closes itself after that
// many milliseconds (for tests of the program entry).
void ShowError(const QString& text);

// Builds the window with the parameter set, runs the event loop and returns
// 0; an exception escaping start-up or the loop is shown and 0 returned.
// Options: --screenshot FILE (save a picture of the window after start and
// quit), --open FILE (open a topology file at start), --info-page N (show
// the info screen on page N). The environment variable
// TESSARAN_TEST_FAIL_AT_START makes start-up fail (for tests).
int RunProgram(Application& app, ParameterSet set);

}  // namespace tess::gui
