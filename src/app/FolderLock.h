// A results folder belongs to one run at a time. The run holds an advisory
// lock on the file ".tessaran.lock" in the folder for as long as it writes
// there; the kernel drops the lock when the process ends, however it ends,
// so a killed run never leaves the folder locked. The lock is taken through
// its own open file, so a second lock on the same folder is refused also
// within one process (the window's jobs, the tests).
#pragma once

#include <filesystem>
#include <string>

#include "app/FolderNames.h"
#include "controls/SysUtils.h"

namespace tess {

// Raised when the folder is held by another run. The message names the
// folder and the holder, ready for a message box or an error line.
class EFolderInUse : public Exception {
 public:
  EFolderInUse(const std::string& message, long holderPid, std::string holder)
      : Exception(message), HolderPid(holderPid), Holder(std::move(holder)) {}
  long HolderPid;      // -1 when the holder did not say
  std::string Holder;  // what the holder said it is ("tessaran-cli experiment")
};

class FolderLock {
 public:
  static constexpr const char* FileName = names::Lock;

  // Takes the lock of `folder` (which must exist) for the run described by
  // `what`, without waiting. EFolderInUse when another run holds it,
  // EFileError when the lock file cannot be made.
  static FolderLock Acquire(const std::filesystem::path& folder, const std::string& what);

  // The folder's lock shared with other holders of a shared lock: the tasks
  // of one plan, each run by a process of its own, hold the folder together
  // (and each one the lock of its own task), while a run that writes the
  // whole folder is kept out and keeps them out. EFolderInUse while a run
  // holds the folder alone.
  static FolderLock AcquireShared(const std::filesystem::path& folder, const std::string& what);

  // The lock of one lock file, `file`, for `what`, without waiting; the
  // message of a refusal starts with `subject` ("Task 3 (Alg2 trial 3) of the
  // plan in \"...\"").
  static FolderLock AcquireFile(const std::filesystem::path& file, const std::string& subject,
                                const std::string& what);

  // Whether a run holds `folder` alone now (Acquire), and who it said it is.
  // Finds it without waiting and without creating the lock file. A run killed
  // however hard holds nothing: its kernel lock went with it, and only the
  // note of who it was may stay in the file.
  struct Holder {
    bool held = false;
    long pid = -1;  // as the holder noted it; -1 when it did not
    std::string host, what;
  };
  static Holder Probe(const std::filesystem::path& folder);

  FolderLock() = default;
  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

  bool Held() const { return fd_ >= 0; }
  // Gives the folder free; the destructor does the same.
  void Release();

 private:
  FolderLock(int fd, bool shared) : fd_(fd), shared_(shared) {}
  static FolderLock Take(const std::filesystem::path& file, bool shared,
                         const std::string& subject, const std::string& what);
  int fd_ = -1;
  bool shared_ = false;  // a shared holder notes nothing and empties nothing
};

}  // namespace tess
