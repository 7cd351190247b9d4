// One simulation: an integer microsecond clock that jumps from event time to
// event time (ends of transmissions, availability times of blocked video
// packets, video generation times, data slots). At every event time every
// node that can send without colliding sends one packet; the senders are
// drawn at random among the candidates.
//
// Event list: TimeValuesToBeJumped, by the rules of engine/EventTimes.h; a
// data slot earlier than every listed time is taken without touching the list.
#include <algorithm>

#include "app/Unit1.h"
#include "engine/EventTimes.h"
#include "engine/Simulation.h"

namespace tess {

void TForm1::AppendTimeValue(int t) {
  if (NumOfTimeValuesToBeJumped < TIME_VALUES_CAP) {
    TimeValuesToBeJumped[NumOfTimeValuesToBeJumped++] = t;
    return;
  }
  if (!EventListFullWarned) {
    EventListFullWarned = true;
    ShowMessage("Warning: event time list is full");
  }
  events::PlaceInFullList(TimeValuesToBeJumped, NumOfTimeValuesToBeJumped, t);
}

void TForm1::AddTimeValueIfAbsent(int t) {
  if (!events::Holds(TimeValuesToBeJumped, NumOfTimeValuesToBeJumped, t)) AppendTimeValue(t);
}

int TForm1::NextTimeValue() {
  const int mi = events::Earliest(TimeValuesToBeJumped, NumOfTimeValuesToBeJumped);
  const int m =
      mi < 0 ? SimulationDuration * 1000000 + VideoPacketInterval + 1 : TimeValuesToBeJumped[mi];
  if (DataTrafficEnabled && NextDataSlotTime < m) return NextDataSlotTime;
  if (mi < 0) {
    // Nothing is left to happen. The count stays 0 so that the list is never
    // written at a negative index; the run loop ends on -1.
    ShowMessage("NumOfTimeValuesToBeJumped<0, hence returning -1");
    return -1;
  }
  events::Remove(TimeValuesToBeJumped, NumOfTimeValuesToBeJumped, mi);
  return m;
}

void TForm1::BuildCandidateList() {
  NumOfNodesWhichHasDataToSendAndAvailableToTransmit = 0;
  for (int p = 0; p < NumOfActiveNodes; ++p) {
    const int n = ActiveNodeList[p];
    const TNodeInformation& rec = NodeInformation[n - 1];
    if (rec.NumOfAvaliableElementsAtVideoBuffer > 0 || rec.NumOfAvaliableElementsAtDataBuffer > 0)
      ListOfNodesWhichHasDataToSendAndAvailableToTransmit
          [NumOfNodesWhichHasDataToSendAndAvailableToTransmit++] = n;
  }
}

int TForm1::SelectNodeToTransmit() {
  return ListOfNodesWhichHasDataToSendAndAvailableToTransmit[SenderBelow(
      NumOfNodesWhichHasDataToSendAndAvailableToTransmit)];
}

void TForm1::RemoveCandidate(int node) {
  int& count = NumOfNodesWhichHasDataToSendAndAvailableToTransmit;
  for (int i = 0; i < count; ++i)
    if (ListOfNodesWhichHasDataToSendAndAvailableToTransmit[i] == node) {
      ListOfNodesWhichHasDataToSendAndAvailableToTransmit[i] =
          ListOfNodesWhichHasDataToSendAndAvailableToTransmit[count - 1];
      --count;
      return;
    }
}

void TForm1::PruneCandidates() {
  int i = 0;
  while (i < NumOfNodesWhichHasDataToSendAndAvailableToTransmit) {
    const int n = ListOfNodesWhichHasDataToSendAndAvailableToTransmit[i];
    const TNodeInformation& rec = NodeInformation[n - 1];
    if (rec.NumOfAvaliableElementsAtVideoBuffer == 0 && rec.NumOfAvaliableElementsAtDataBuffer == 0)
      RemoveCandidate(n);  // the last entry moved here: look at this place again
    else
      ++i;
  }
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

void TForm1::ShowSimulationProgress(int now) {
  ProgressBarSimulation.Position =
      std::clamp(now, ProgressBarSimulation.Min, ProgressBarSimulation.Max);
  // Built in a kept buffer: the caption changes at every event and should not
  // cost an allocation each time.
  ProgressCaption.clear();
  ProgressCaption += IntToStr(ProgressBarSimulation.Position);
  ProgressCaption += '/';
  ProgressCaption += IntToStr(ProgressBarSimulation.Max);
  LabelSimulationProgress.SetCaption(ProgressCaption);
  LabelSimulationProgress.Refresh();
  LabelTrialNum.Refresh();
}

// The run itself is the simulation class's (engine/Simulation.h): one
// object a form, made at its first run unless one was given to it.
void TForm1::RunSimulation(int group) {
  if (!SimulationEngine) SimulationEngine = std::make_shared<Simulation>();
  SimulationEngine->Run(*this, group);
}

}  // namespace tess
