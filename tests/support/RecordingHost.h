// A host for tests: keeps every message in order and answers the file
// dialogs from a script.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "controls/Controls.h"

namespace tess::test {

class RecordingHost : public THost {
 public:
  std::vector<std::string> Messages;
  // Each dialog takes the next answer: a file name, or nullopt for Cancel.
  // With no answer left, the dialog is cancelled.
  std::deque<std::optional<std::string>> DialogAnswers;
  int Refreshes = 0;
  int FormRepaints = 0;
  int StopAfterRefreshes = -1;  // StopRequested() becomes true after this many refreshes

  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  bool ExecuteOpenDialog(TOpenDialog& d) override { return Answer(d.FileName); }
  bool ExecuteSaveDialog(TSaveDialog& d) override { return Answer(d.FileName); }
  void Refresh(const TControl&) override { ++Refreshes; }
  // Every refresh is shown unless a test says otherwise.
  bool ShowsRefreshes = true;
  bool WantsRefresh() override { return ShowsRefreshes; }
  void FormRepainted() override { ++FormRepaints; }
  bool StopRequested() override { return StopAfterRefreshes >= 0 && Refreshes >= StopAfterRefreshes; }

  // Number of recorded messages equal to text.
  int Count(const std::string& text) const;
  void Clear() { Messages.clear(); }

 private:
  bool Answer(std::string& fileName);
};

}  // namespace tess::test
