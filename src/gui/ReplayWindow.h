// View → Replay…: a traced simulation played over the map.
//
// The map of the open network with the run's trees drawn as the routing view
// draws them, and over it, at the time of the slider: the sends in progress
// as arrows in their packet kind's colour, the nodes that cannot start a send
// shaded, each node's queue as a bar, the video packets each receiver has
// received. Below the map: play and pause, the speed (×0.01 … ×100), steps
// to the next event, to the next send of a chosen node and to the next loss,
// and a chart of the chosen receiver's delay over time with the slider's
// time marked.
//
// A trace is read and indexed on a thread of its own, and a trace of the
// open network's next simulation is made on the window's worker like every
// other run: the window never waits for either. The state at a time comes
// from the index (ReplayIndex), so a jump anywhere in a long trace is quick.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "gui/ReplayIndex.h"
#include "gui/ReplayTrace.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QThread;
class QTimer;

namespace tess::gui {

class FormView;
class MainWindow;
class ReplayChart;
class ReplayLayer;
class ReplayLegend;
class ReplayMapArea;

class ReplayWindow : public QWidget {
  Q_OBJECT

 public:
  explicit ReplayWindow(MainWindow& window);
  ~ReplayWindow() override;

  // Reads and indexes a trace on a thread of its own; Loaded follows (also
  // when it failed: Problem() then says why).
  void Open(const QString& file);
  // Runs the open network's next simulation with its trace, as the window's
  // runs go (progress in the status bar, Cancel stops it); the trace opens
  // when it is whole.
  void TraceNextSimulation();
  bool Loading() const { return loader_ != nullptr; }
  bool HasTrace() const { return index_ != nullptr; }
  // What went wrong last (empty when the trace on screen is whole).
  QString Problem() const { return problem_; }
  QString FileName() const { return file_; }
  // A line above the map that says what happened (not an error).
  void Note(const QString& text);

  // The replay's clock (µs of simulated time).
  Micros Time() const { return state_.time; }
  void SetTime(Micros t);
  Micros Duration() const;
  void Play(bool on);
  bool Playing() const;
  void SetSpeed(double factor);
  double Speed() const { return speed_; }
  static const std::vector<double>& Speeds();
  void StepToNextEvent();
  void StepToNextSendOf(int node);
  // To the next lost packet; the line above the map says which it is.
  void StepToNextLoss();
  const std::vector<ReplayLoss>& Losses() const { return losses_; }
  void ChooseNode(int node);      // for "next send of"
  void ChooseReceiver(int node);  // for the delay chart

  // What is shown (for the tests and the pictures).
  const ReplayState& State() const { return state_; }
  const ReplayIndex* Index() const { return index_.get(); }
  const ReplayHeader& Header() const { return header_; }
  // The nodes shaded as blocked at the slider's time.
  std::vector<int> BlockedNodes() const;
  int ChosenReceiver() const { return receiver_; }
  int LayerPaints() const;
  QString StatusText() const;

 signals:
  void Loaded(bool ok);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Reading;
  void Finished();
  void Take(std::unique_ptr<Reading> loaded);
  void Fail(const QString& why);
  void Show();
  void Tick();
  void FillChoices();

  MainWindow& window_;
  FormView* map_;
  ReplayMapArea* mapArea_;
  ReplayLayer* layer_;
  ReplayLegend* legend_;
  ReplayChart* chart_;
  QLabel* file_label_;
  QLabel* status_;
  QLabel* clock_;
  QPushButton* play_;
  QPushButton* traceNext_;
  QPushButton* stop_;
  QProgressBar* busy_;
  QComboBox* speedBox_;
  QComboBox* nodeBox_;
  QComboBox* receiverBox_;
  QSlider* slider_;
  QTimer* timer_;
  QElapsedTimer wall_;
  QThread* loader_ = nullptr;
  std::unique_ptr<ReplayIndex> index_;
  ReplayHeader header_;
  std::vector<std::vector<DelayPoint>> delays_;
  std::vector<ReplayLoss> losses_;
  std::vector<std::vector<int>> neighbours_;  // of the open network, by node
  ReplayState state_;
  QString file_, problem_;
  double speed_ = 1.0;
  int node_ = -1, receiver_ = -1;
  bool sliding_ = false;
  int frames_ = 0;
  QElapsedTimer fpsClock_;
  double fps_ = 0;
};

// View → Replay…: the window's replay (made at the first call), shown.
ReplayWindow* ShowReplay(MainWindow& window);

}  // namespace tess::gui
