// What a study's folder holds beside the folders of its points: one
// results.csv of every point's rows with the swept members as columns, the
// plots of each figure against each swept member (one curve per variant,
// the mean over the trials with its 95 % band), and a summary table.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "runs/ExperimentReport.h"
#include "study/Study.h"

namespace tess::runs {

// The rows one point's report holds.
struct StudyPointRows {
  std::string folder;                     // "point-1"
  std::vector<study::SweptValue> swept;   // the point's values, in the study's order
  std::vector<ResultRow> rows;            // as the point's results.csv holds them
  bool complete = false;                  // every task of the point is in its rows
};

// results.csv of the study: "point", a column per swept member, then the
// columns of a point's results.csv, with each point's rows as its own file
// holds them; a partial study's file starts with "# partial study: ...".
std::string StudyResultsCsv(const std::vector<std::string>& swept,
                            const std::vector<StudyPointRows>& points,
                            const std::string& partial = "");

// Writes results.csv, the plot data, scripts and pictures
// (<figure>-vs-<member>.dat/.gp/.png) and summary.txt into dir, and prints
// the summary on `out`. Returns false when gnuplot could not draw; EFileError
// when a file cannot be written.
//
// A point's figure is taken per trial as the mean over the trial's
// topologies (every node count alike), then over the trials with the
// Student t 95 % interval. With several swept members each plot against one
// of them has a panel for every combination of the others' values.
bool WriteStudyReport(const std::filesystem::path& dir, const std::vector<std::string>& swept,
                      const std::vector<StudyPointRows>& points, std::ostream& out,
                      std::ostream& err, const std::string& partial = "");

}  // namespace tess::runs
