// The points of a study: the cartesian product of the swept lists over the
// block of the parameter set and the [model] values, each point's block
// checked as a whole (the members that must fit together, and the growth of
// the base network that the block asks for).
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "study/Members.h"
#include "study/Problems.h"
#include "study/Study.h"

namespace tess::study {

// One swept member and its values, in the file's order.
struct Axis {
  const Member* member;
  std::vector<Value> values;
};

// What the points are made of, as the reader found it.
struct PointsInput {
  std::vector<std::pair<const Member*, Value>> model;  // the [model] values
  std::vector<Axis> axes;                              // the [sweep] lists
  int baseLine = 0;   // the line of `base` (0: the bundled base)
  int sweepLine = 0;  // the line of [sweep]
  int baseNodes = 0;  // the nodes of the base network
  int baseNonGW = 0;  // of them non-GW
};

// Fills study.points from study.settings and `input`; what does not hold goes
// to `problems`. `poll` is called at every point (it may throw to stop).
void ResolvePoints(Study& study, const PointsInput& input, Problems& problems,
                   const std::function<void()>& poll);

}  // namespace tess::study
