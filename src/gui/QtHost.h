// The window's host: real message boxes and file dialogs, the repaint
// requests of long work, and the Cancel of the person.
//
// Threads. A handler either runs on the GUI thread (short handlers) or on one
// worker thread (the long runs). Everything the host shows runs on the GUI
// thread; a call from the worker is handed over as a blocking queued call, so
// the worker waits for the box or dialog exactly as the platform's modal box
// would make a single-threaded program wait: the order of messages and of
// random draws does not depend on the thread. While the worker is blocked in
// such a call the GUI may read the model (ModelFree() is true); otherwise,
// during a run, the GUI reads nothing of the model and paints the copy taken
// at the last synchronisation.
#pragma once

#include <QObject>
#include <QString>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "controls/Controls.h"

namespace tess::gui {

// What the person chose in a message box raised during a long run.
enum class MessageChoice { Ok, StopRun, LogFurther };

class QtHost : public QObject, public THost {
  Q_OBJECT

 public:
  explicit QtHost(QWidget* window);

  void ShowMessage(const std::string& text) override;
  bool ExecuteOpenDialog(TOpenDialog& dialog) override;
  bool ExecuteSaveDialog(TSaveDialog& dialog) override;
  void Refresh(const TControl& control) override;
  void FormRepainted() override;
  bool StopRequested() override { return stop_.load(); }

  // ---- set by the window (GUI thread) ---------------------------------------
  std::function<void()> SyncNow;                  // bring the widgets up to date now
  std::function<void()> ScheduleSync;             // ... soon, from the event loop
  std::function<std::filesystem::path()> InitialFolder;  // where dialogs open

  // ---- test hooks: when set they stand in for the modal box / dialogs -------
  // duringRun tells whether the box would offer the run choices.
  std::function<MessageChoice(const std::string& text, bool duringRun)> MessageHook;
  // Returns false for Cancel; otherwise sets fileName.
  std::function<bool(bool save, const std::string& title, const QString& filter,
                     std::string& fileName)>
      DialogHook;

  // ---- run state ------------------------------------------------------------
  void BeginRun();   // GUI thread, before the worker starts
  void EndRun();     // GUI thread, after the worker ended
  void RequestStop() { stop_.store(true); }
  bool Running() const { return running_; }
  // GUI thread: the model may be read now (no run, or the worker is waiting
  // for the GUI).
  bool ModelFree() const { return !running_ || workerWaiting_ > 0; }
  // Copies sent to the log during the run: each text with its number of
  // copies, in the order the person chose the log for them. Read it while
  // the model may be read (the worker counts them without a GUI call, so a
  // brute force that fails thousands of times stays fast).
  struct LoggedMessage {
    std::string text;
    int copies = 0;
  };
  const std::vector<LoggedMessage>& LoggedMessages() const { return loggedMessages_; }
  int MessagesLogged() const { return logged_; }

  // Throttle of the synchronisation during a run.
  static constexpr std::chrono::milliseconds kSyncInterval{33};

 private:
  bool OnGuiThread() const;
  // Runs fn on the GUI thread; from the worker it blocks until fn returned.
  void OnGui(const std::function<void()>& fn);
  MessageChoice AskMessage(const std::string& text, bool duringRun);
  bool RunDialog(bool save, std::string title, const std::string& filter,
                 const std::string& defaultExt, std::string& fileName,
                 const std::string& initialDir);

  QWidget* window_;
  std::atomic<bool> stop_{false};
  bool running_ = false;     // GUI thread
  int workerWaiting_ = 0;    // GUI thread: depth of calls the worker waits for
  // Texts the person sent to the log during this run. Written on the GUI
  // thread while the worker waits, read by the worker afterwards.
  std::set<std::string> logged_texts_;
  std::vector<LoggedMessage> loggedMessages_;  // written by the worker
  int logged_ = 0;                             // written by the worker
  std::chrono::steady_clock::time_point lastSync_{};  // worker thread
};

}  // namespace tess::gui
