// The networks a run reads from the user: the base its topology sets grow
// from, the Trial Button's starting network.
#pragma once

#include <string>
#include <vector>

#include "app/Unit1.h"
#include "runs/Context.h"
#include "runs/RunFolder.h"
#include "runs/RunRecord.h"
#include "runs/Status.h"

namespace tess::runs {

// Loads a topology file into the form through MemoNodeText and the reader.
// False (with the reader's error in `error`) when reading failed.
bool ReadNetworkFile(TForm1& form, const std::string& file, std::string& error);

// The check every run makes of a user's network before it does any work
// (before the results folder or its lock is made), the same as topology
// --check. A fault stops the run: each one goes to the sink as an error,
// then one that names the file and says nothing was written, which is
// returned. With `accept` the faults are kept like the warnings and the run
// goes on. What is kept (the texts of the problems, warnings shown as notes
// too) goes into `kept`, for the run's record (RecordNetworkProblems).
Status CheckNetworkBeforeRun(const Context& ctx, const std::string& file, const std::string& what,
                             bool accept, std::vector<std::string>& kept);
// The same for the network `file` of a run with options `opt`: nothing when
// opt.checkNetwork is off, faults accepted with opt.acceptNetworkProblems.
Status CheckNetworkOf(const Context& ctx, const RunOptions& opt, const std::string& file,
                      const std::string& what, std::vector<std::string>& kept);
// "network problems: ..." in the record, when there are any.
void RecordNetworkProblems(RunRecord& record, const std::vector<std::string>& kept);

}  // namespace tess::runs
