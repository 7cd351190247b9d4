// What a reader of a results folder is told about its run: the record in
// run-info.txt, and whether the run it calls running still is. A run writes
// "status: running (process N ...)" when it claims the folder and its final
// status when it ends; a run that was killed (SIGKILL, a crash, a machine
// that stopped) never writes the second, so its record goes on saying
// "running". The folder's lock tells the truth: the kernel drops it with the
// process, so a record that says running while no process holds the lock
// belongs to a run that ended before it finished.
#pragma once

#include <filesystem>
#include <string>

#include "runs/RunRecord.h"

namespace tess::runs {

struct FolderState {
  RunRecord record;
  bool recordSaysRunning = false;  // its status begins with "running"
  bool locked = false;             // a run holds the folder now
  long holderPid = -1;             // of the run that holds it (or last noted it)

  // The run that the record calls running is: it still holds the folder.
  bool Running() const { return recordSaysRunning && locked; }
  // The record says running but nothing holds the folder.
  bool EndedUnfinished() const { return recordSaysRunning && !locked; }
  // The status to show: the record's own, or, for a run that ended
  // unfinished, "not running: ..." with what happened and what to do.
  std::string Status() const;
  // "the run of process N ended before it finished (...)".
  std::string Ended() const;
};

// The state of dir; an empty record when it has no run-info.txt.
FolderState ReadFolderState(const std::filesystem::path& dir);

// The status a run records while it runs ("running (process N ...)").
std::string RunningStatus();

}  // namespace tess::runs
