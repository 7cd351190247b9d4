/*
 * Tells a run still going from one that died by weighing the recorded status against the folder's
 * lock; RunningStatus supplies the wording that ReadFolderState and Ended later parse, so the
 * three must change together.
 */
#include "runs/FolderState.h"

#include <unistd.h>

#include "app/FolderLock.h"

namespace tess::runs {

namespace {
constexpr const char* kRunning = "running";
}

std::string RunningStatus() {
  return std::string(kRunning) + " (process " + std::to_string(::getpid()) + ", while it holds " +
         FolderLock::FileName + "; once no process holds it, the run ended before it finished)";
}

std::string FolderState::Ended() const {
  const std::string status = record.Get("status");
  std::string who = "the run";
  const size_t p = status.find("(process ");
  if (p != std::string::npos) {
    // The 9 is the length of "(process ", so "running (process 412, while ..." yields 412.
    const size_t end = status.find_first_not_of("0123456789", p + 9);
    who += " of process " + status.substr(p + 9, end - (p + 9));
  }
  return who + " ended before it finished (it was killed, or its machine stopped)";
}

std::string FolderState::Status() const {
  if (!EndedUnfinished()) return record.Get("status");
  return "not running: " + Ended() +
         "; the files it finished are whole. Run its command again to finish it";
}

FolderState ReadFolderState(const std::filesystem::path& dir) {
  FolderState s;
  s.record = RunRecord::Read(dir);
  // With position 0, rfind matches only at the very start, so a status that mentions running
  // further on does not count.
  s.recordSaysRunning = s.record.Get("status").rfind(kRunning, 0) == 0;
  const FolderLock::Holder holder = FolderLock::Probe(dir);
  s.locked = holder.held;
  s.holderPid = holder.pid;
  return s;
}

}  // namespace tess::runs
