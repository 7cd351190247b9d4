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
// The answer to "save the changes first?".
enum class SaveChoice { Save, Discard, Cancel };

class QtHost : public QObject, public THost {
  Q_OBJECT

 public:
  explicit QtHost(QWidget* window);

  void ShowMessage(const std::string& text) override;
  bool ExecuteOpenDialog(TOpenDialog& dialog) override;
  bool ExecuteSaveDialog(TSaveDialog& dialog) override;
  void Refresh(const TControl& control) override;
  // On the GUI thread always; on a worker when the next Refresh would sync.
  bool WantsRefresh() override;
  void FormRepainted() override;
  bool StopRequested() override { return stop_.load(); }

  // ---- set by the window (GUI thread) ---------------------------------------
  std::function<void()> SyncNow;                  // bring the widgets up to date now
  std::function<void()> ScheduleSync;             // ... soon, from the event loop
  std::function<std::filesystem::path()> InitialFolder;  // where dialogs open

  // ---- what the boxes say ------------------------------------------------------
  // The title of the operation going on: message boxes carry it (GUI thread).
  void SetOperation(const QString& title) { operation_ = title; }
  const QString& Operation() const { return operation_; }
  // Error messages show the warning icon; these few report a figure or a
  // state and stay information.
  static bool IsInformation(const std::string& text);
  // The title and icon of the last box (shown or answered by the hook).
  const QString& LastTitle() const { return lastTitle_; }
  bool LastWasWarning() const { return lastWarning_; }

  // Messages of one operation gathered for one box (GUI thread): between
  // BeginBatch and EndBatch each message is kept with what `annotate` says
  // at that moment (where in a file the reader was, for instance).
  struct BatchedMessage {
    std::string where, text;
  };
  void BeginBatch(std::function<std::string()> annotate);
  std::vector<BatchedMessage> EndBatch();
  // One box for many messages: a heading and a scrollable list.
  void ShowMessageList(const QString& heading, const std::vector<std::string>& items);
  // Asks whether to save the changes of the network first.
  SaveChoice AskSave(const QString& text);

  // ---- test hooks: when set they stand in for the modal box / dialogs -------
  // duringRun tells whether the box would offer the run choices. A list box
  // comes as one text: its heading, then one line per message.
  std::function<MessageChoice(const std::string& text, bool duringRun)> MessageHook;
  std::function<SaveChoice(const std::string& text)> SaveHook;
  // Returns false for Cancel; otherwise sets fileName.
  std::function<bool(bool save, const std::string& title, const QString& filter,
                     std::string& fileName)>
      DialogHook;

  // Number of file dialogs confirmed so far (tells whether an operation
  // went as far as its file).
  int DialogsConfirmed() const { return dialogsConfirmed_; }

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

  QString Title() const;

  QWidget* window_;
  QString operation_;
  QString lastTitle_;
  bool lastWarning_ = false;
  bool batching_ = false;
  std::function<std::string()> annotate_;
  std::vector<BatchedMessage> batch_;
  int dialogsConfirmed_ = 0;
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
