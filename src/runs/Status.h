// The outcome of a step of a run as a value: what kind of failure it was and
// a message that says what happened and what to do, ready for an error line
// or a message box. The library returns it from the steps that can refuse
// (lock, claim, plan, load, collect) and gives it to the front end's sink;
// nothing has to read an error stream to learn why a run did not go on.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tess::runs {

enum class Code {
  Ok,
  Stopped,      // the person (or a signal) asked the run to stop
  FolderInUse,  // another run holds the results folder
  OtherRun,     // the folder holds the files of another run (no overwrite given): details
                // holds the differences
  Missing,      // a file the run needs is not there (the topology sets): details names it
  PlanRefused,  // no plan, a changed plan, or set files changed since it was made
  Corrupt,      // a file of the folder is not whole or was changed after it was written
  BadInput,     // a network, a study or an option that cannot be used
  WriteFailed,  // a file could not be written (the disk, the rights)
  Failed,       // anything else
};

class Status {
 public:
  Status() = default;  // Ok
  Status(Code code, std::string message, std::vector<std::string> details = {})
      : code_(code), message_(std::move(message)), details_(std::move(details)) {}
  static Status Ok() { return {}; }

  bool IsOk() const { return code_ == Code::Ok; }
  explicit operator bool() const { return IsOk(); }
  Code code() const { return code_; }
  // Without "error: ": the front end adds its own framing.
  const std::string& Message() const { return message_; }
  // The parts of the failure a front end may list or act on (the
  // differences of a refused claim, the missing files); also in the message.
  const std::vector<std::string>& Details() const { return details_; }
  // The exit status a command gives for it: 0, 130 when stopped, 1 otherwise.
  int ExitCode() const { return code_ == Code::Ok ? 0 : code_ == Code::Stopped ? 130 : 1; }

 private:
  Code code_ = Code::Ok;
  std::string message_;
  std::vector<std::string> details_;
};

// The code's name ("FolderInUse"), for logs and tests.
const char* CodeName(Code code);

}  // namespace tess::runs
