// Optimization history clock and the pair stack of the combination builder.
#pragma once

#include "app/Parameters.h"
#include "app/Tables.h"
#include "controls/SysUtils.h"

namespace tess {

struct TSelectedPair {
  int FirstIndex = 0;
  int SecondIndex = 0;
};

struct OptimizationState {
  TDateTime OptimizationClock = 0.0;
  long double OptimizationStartTimeStamp = 0.0L;
  long double OptimizationTickCount = 0.0L;
  Row<bool> IsPairedNode;  // [node - 1]
  TSelectedPair SelectedPairs[3];
  int NumOfSelectedPairs = 0;
  // Each operation reports a run cut short (no croppable node, or the step
  // bound reached) once, not once per run of a series.
  bool NoCroppableNodeReported = false;
  bool StepBoundReported = false;
};

}  // namespace tess
