// The rows of a (variant, trial) task: every topology's figures and every
// simulation's, written by the task beside its result file, each file whole
// or absent. A report is built from the rows of the tasks of one run, so it
// never mixes in files another run left in the folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/FolderNames.h"
#include "experiment/ExperimentState.h"

namespace tess {

// The sub-folder of a results folder that holds the tasks' rows.
inline constexpr const char* TaskRowsFolder = names::RowsFolder;
// "Trial<t>Alg<v>.txt" in TaskRowsFolder.
std::string TaskRowsFileName(int variant, int trial);

// A figure as the result files write it: FloatToStr with a decimal point.
std::string ResultNumberText(float value);

// The texts of the five figures, as the result file writes them.
struct FigureTexts {
  std::string throughput, delay, jitter, coverage, delivery;
};

struct TaskRows {
  std::string run;  // identity of the run that wrote them
  int variant = 0;
  int trial = 0;
  std::string resultFile;      // name of the task's result file
  std::string resultChecksum;  // ContentChecksum of its bytes
  struct Topology {
    int nonGWNodes = 0;
    FigureTexts mean;
    std::vector<FigureTexts> simulations;
  };
  std::vector<Topology> topologies;
};

// The text of a task's rows file for the run identified by `run` (one word).
std::string TaskRowsText(const TaskRecord& record, const std::string& run);
// The rows of a rows file; nothing when the text is not a whole rows file.
std::optional<TaskRows> ParseTaskRows(const std::string& text);

// Why rows do not agree with the bytes of their result file, which the rows
// checksum: a topology whose node count or figures are not the result file's,
// or whose mean is not the mean of its simulations as the experiment takes it
// (a float sum in order, divided by their count). So a figure changed in the
// rows after the task wrote them is found as a changed result file is. Empty
// when they agree.
std::string RowsDisagreement(const TaskRows& rows, const std::string& resultBytes);

}  // namespace tess
