// File → Open Study…: a parameter study file read and checked, its resolved
// parameter block shown point by point in a read-only table, and run into a
// folder as `tessaran-cli study --jobs N` runs it (the same files), on the
// window's worker with the usual progress line and Cancel.
#pragma once

#include <QDialog>

#include "study/Study.h"

class QLineEdit;

namespace tess::gui {

class MainWindow;

class StudyDialog : public QDialog {
  Q_OBJECT

 public:
  StudyDialog(MainWindow& window, study::Study study);

 private:
  void Run();

  MainWindow& window_;
  study::Study study_;
  QLineEdit* folder_;
};

// Asks for a study file (through the host's file dialog), checks it and
// opens its dialog; a refused file gets a message with every problem.
void OpenStudy(MainWindow& window);

}  // namespace tess::gui
