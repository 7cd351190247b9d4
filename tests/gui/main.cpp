// Window tests run with a real QApplication, on the offscreen platform unless
// the environment asks for another.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gui/Program.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  tess::gui::Application app(argc, argv);
  return RUN_ALL_TESTS();
}
