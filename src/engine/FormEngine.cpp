// What the form keeps of the engine: RunSimulation hands the run to the
// simulation class (engine/Simulation.h); the receivers of a group and their
// coverage figure, which the routing's coverage loop and the statistics read;
// and the reset before each simulation of the per-node fields that the class
// reads from the form (reception times, data sources) and of the form's
// buffer counts.
#include <algorithm>
#include <memory>

#include "app/Unit1.h"
#include "engine/Simulation.h"

namespace tess {

// One simulation object a form, made at its first run unless one was given
// to it.
void TForm1::RunSimulation(int group) {
  if (!SimulationEngine) SimulationEngine = std::make_shared<Simulation>();
  SimulationEngine->Run(*this, group);
}

void TForm1::BuildVideoReceiverList(int group) {
  NumOfVideoReceivers = 0;
  for (int p = 0; p < NumOfActiveNodes; ++p) {
    const int n = ActiveNodeList[p];
    if (NodeInformation[n - 1].IsMemberOfMulticastGroup[group] && n != UGW)
      VideoReceiverList[NumOfVideoReceivers++] = n;
  }
}

// With no receiver there is nothing left to cover: 100 %, so that the
// coverage loop of the run does not raise K for nothing.
float TForm1::CoveragePercentage(int group) {
  BuildVideoReceiverList(group);
  if (NumOfVideoReceivers == 0) return 100.0f;
  int covered = 0;
  for (int i = 0; i < NumOfVideoReceivers; ++i)
    if (IsCovered[VideoReceiverList[i] - 1]) ++covered;
  return static_cast<float>(covered * 100) / static_cast<float>(NumOfVideoReceivers);
}

// The queued packets live in the simulation class, which starts every run
// with empty queues: of the form's buffers only the counts are reset (their
// elements are never written by a run). No measured packet is received yet,
// and every data source is OFF without a destination.
void TForm1::ResetAllBuffers() {
  const int slots = std::min(VideoDuration * VideoPacketsPerSecond, Cap.receptionTimes);
  for (int p = 0; p < NumOfActiveNodes; ++p) {
    TNodeInformation& rec = NodeInformation[ActiveNodeList[p] - 1];
    rec.NumOfElementsAtVideoBuffer = rec.NumOfAvaliableElementsAtVideoBuffer = 0;
    rec.NumOfElementsAtDataBuffer = rec.NumOfAvaliableElementsAtDataBuffer = 0;
    std::fill_n(rec.VideoPacketReceptionTime.data(), std::max(slots, 0), -1);
    rec.IsDataSourceOn = false;
    rec.DataDestination = -1;
  }
}

}  // namespace tess
