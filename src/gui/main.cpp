// The window programs: "tessaran" with parameter set A, "tessaran-b" with B.
#include "controls/SysUtils.h"
#include "gui/Program.h"

int main(int argc, char** argv) {
  // --help and --version need no display; a start without one says why it
  // cannot open the window instead of aborting in the platform plugin.
  if (const int rc = tess::gui::PrepareDisplay(argc, argv); rc != 0) return rc;
  tess::gui::Application app(argc, argv);
  // After the application object: it has taken the user's locale.
  tess::UseLocaleDecimalSeparator();
#if defined(TESSARAN_PARAMETER_SET_B)
  return tess::gui::RunProgram(app, tess::ParameterSet::B);
#else
  return tess::gui::RunProgram(app, tess::ParameterSet::A);
#endif
}
