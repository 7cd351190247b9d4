// One simulation: an integer microsecond clock that jumps from event time to
// event time (ends of transmissions, availability times of blocked video
// packets, video generation times, data slots). At every event time every
// node that can send without colliding sends one packet; the senders are
// drawn at random among the candidates.
//
// Event list: TimeValuesToBeJumped is unordered and may hold a time several
// times; the clock takes the first smallest entry (lowest index among equals)
// and passes an instant once per stored copy. A data slot earlier than every
// listed time is taken without touching the list. The list holds at most
// f.Cap.timeValues entries: when full, a further copy of a listed time is not
// stored, a new time takes the place of a repeated copy, and only when every
// entry is distinct is the new time dropped; a warning is shown once per
// simulation in either case.
#include <algorithm>

#include "ReferenceEngine.h"

namespace tess::ref {

void AppendTimeValue(TForm1& f, int t) {
  if (f.NumOfTimeValuesToBeJumped < f.Cap.timeValues) {
    f.TimeValuesToBeJumped[f.NumOfTimeValuesToBeJumped++] = t;
    return;
  }
  if (!f.EventListFullWarned) {
    f.EventListFullWarned = true;
    f.ShowMessage("Warning: event time list is full");
  }
  const int n = f.NumOfTimeValuesToBeJumped;
  for (int i = 0; i < n; ++i)
    if (f.TimeValuesToBeJumped[i] == t) return;  // the instant is still visited
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (f.TimeValuesToBeJumped[i] == f.TimeValuesToBeJumped[j]) {
        f.TimeValuesToBeJumped[j] = t;  // give up one repeated pass of an instant
        return;
      }
}

void AddTimeValueIfAbsent(TForm1& f, int t) {
  for (int i = 0; i < f.NumOfTimeValuesToBeJumped; ++i)
    if (f.TimeValuesToBeJumped[i] == t) return;
  AppendTimeValue(f, t);
}

int NextTimeValue(TForm1& f) {
  int m = f.SimulationDuration * 1000000 + f.VideoPacketInterval + 1;
  int mi = 0;
  if (f.NumOfTimeValuesToBeJumped > 0) {
    m = f.TimeValuesToBeJumped[0];
    for (int i = 1; i < f.NumOfTimeValuesToBeJumped; ++i)
      if (f.TimeValuesToBeJumped[i] < m) {
        m = f.TimeValuesToBeJumped[i];
        mi = i;
      }
  }
  if (f.DataTrafficEnabled && f.NextDataSlotTime < m) return f.NextDataSlotTime;
  if (f.NumOfTimeValuesToBeJumped < 1) {
    // Nothing is left to happen. The count stays 0 so that the list is never
    // written at a negative index; the run loop ends on -1.
    f.ShowMessage("NumOfTimeValuesToBeJumped<0, hence returning -1");
    return -1;
  }
  --f.NumOfTimeValuesToBeJumped;
  f.TimeValuesToBeJumped[mi] = f.TimeValuesToBeJumped[f.NumOfTimeValuesToBeJumped];
  return m;
}

void BuildCandidateList(TForm1& f) {
  f.NumOfNodesWhichHasDataToSendAndAvailableToTransmit = 0;
  for (int p = 0; p < f.NumOfActiveNodes; ++p) {
    const int n = f.ActiveNodeList[p];
    const TNodeInformation& rec = f.NodeInformation[n - 1];
    if (rec.NumOfAvaliableElementsAtVideoBuffer > 0 || rec.NumOfAvaliableElementsAtDataBuffer > 0)
      f.ListOfNodesWhichHasDataToSendAndAvailableToTransmit
          [f.NumOfNodesWhichHasDataToSendAndAvailableToTransmit++] = n;
  }
}

int SelectNodeToTransmit(TForm1& f) {
  return f.ListOfNodesWhichHasDataToSendAndAvailableToTransmit[f.SenderBelow(
      f.NumOfNodesWhichHasDataToSendAndAvailableToTransmit)];
}

void RemoveCandidate(TForm1& f, int node) {
  int& count = f.NumOfNodesWhichHasDataToSendAndAvailableToTransmit;
  for (int i = 0; i < count; ++i)
    if (f.ListOfNodesWhichHasDataToSendAndAvailableToTransmit[i] == node) {
      f.ListOfNodesWhichHasDataToSendAndAvailableToTransmit[i] =
          f.ListOfNodesWhichHasDataToSendAndAvailableToTransmit[count - 1];
      --count;
      return;
    }
}

void PruneCandidates(TForm1& f) {
  int i = 0;
  while (i < f.NumOfNodesWhichHasDataToSendAndAvailableToTransmit) {
    const int n = f.ListOfNodesWhichHasDataToSendAndAvailableToTransmit[i];
    const TNodeInformation& rec = f.NodeInformation[n - 1];
    if (rec.NumOfAvaliableElementsAtVideoBuffer == 0 && rec.NumOfAvaliableElementsAtDataBuffer == 0)
      RemoveCandidate(f, n);  // the last entry moved here: look at this place again
    else
      ++i;
  }
}

// The receiver list and the coverage figure are shared with the production
// engine (the routing and the statistics use them): they are not copied here.

void ShowSimulationProgress(TForm1& f, int now) {
  f.ProgressBarSimulation.Position =
      std::clamp(now, f.ProgressBarSimulation.Min, f.ProgressBarSimulation.Max);
  // Built in a kept buffer: the caption changes at every event and should not
  // cost an allocation each time.
  f.ProgressCaption.clear();
  f.ProgressCaption += IntToStr(f.ProgressBarSimulation.Position);
  f.ProgressCaption += '/';
  f.ProgressCaption += IntToStr(f.ProgressBarSimulation.Max);
  f.LabelSimulationProgress.SetCaption(f.ProgressCaption);
  f.LabelSimulationProgress.Refresh();
  f.LabelTrialNum.Refresh();
}

void RunSimulation(TForm1& f, int group) {
  f.CheckStop();
  // The links' rates hold for the whole run from its start: data packets take
  // the rate group of their link from time 0 (the routing refreshes the same
  // groups at 10 s).
  f.AssignEdgeRateGroups();
  const int end = f.SimulationDuration * 1000000;
  const int treeTime = f.TreeConstructionTime * 1000000;
  const int videoTime = f.VideoStartTime * 1000000;
  f.SimulationEventCount = 0;
  f.EventListFullWarned = false;
  f.TransmissionsFullWarned = false;

  // A fresh clock, empty buffers, and the two fixed instants: the routing at
  // 10 s and the start of the measured stream at 20 s.
  f.NumOfTimeValuesToBeJumped = 0;
  f.NextDataSlotTime = 0;
  f.ProgressBarSimulation.Max = end;
  f.ProgressBarSimulation.Position = 0;
  EmptyAllBuffers(f);
  f.NextVideoGenerationTime = end;  // no periodic video before the stream starts
  AppendTimeValue(f, treeTime);
  AppendTimeValue(f, videoTime);

  int now = 0;
  while (now < end) {
    ++f.SimulationEventCount;
    if (now == treeTime) {
      // BuildMulticastRouting with the K of Edit2, rebuilt with K + 1 while the
      // receivers are not all covered and K < MaxK; CurrentK is the last K.
      f.BuildRoutingWithCoverageLoop(group, now);
      f.LastTreeConstructionTime = f.TreeConstructionTime;
      StartVideoStream(f, StrToInt(f.Edit1.Text), group, f.TreeConstructionTime, now);
    }
    if (now == videoTime) {
      // The routing stays as built; only the measured stream starts anew.
      ClearAllVideoBuffers(f);
      f.LastTreeConstructionTime = f.VideoStartTime;
      StartVideoStream(f, StrToInt(f.Edit1.Text), group, f.VideoStartTime, now);
    }
    RemoveEndedTransmissions(f, now);
    if (f.DataTrafficEnabled) GenerateDataTraffic(f, now);
    if (f.NextVideoGenerationTime <= now && f.VideoTrafficEnabled)
      GenerateNextVideoPacket(f, StrToInt(f.Edit1.Text), group, f.LastTreeConstructionTime, now);
    ReleaseBlockedPackets(f, now);
    BuildCandidateList(f);
    while (f.NumOfNodesWhichHasDataToSendAndAvailableToTransmit > 0) {
      const int sel = SelectNodeToTransmit(f);
      const int first = f.NumOfActiveTransmissions;
      const int d = SendThePacket(f, sel, now);
      // A failed send (-1, reported by SendThePacket) offers no time: the
      // clock never goes back.
      if (d > 0) AddTimeValueIfAbsent(f, now + d);
      BlockConflictingPackets(f, first);
      RemoveCandidate(f, sel);
      PruneCandidates(f);
    }
    now = NextTimeValue(f);
    if (now < 0) break;  // nothing is left to happen: the run ends here
    ShowSimulationProgress(f, now);
  }

  f.MemoForLOG.Lines.Clear();
}

}  // namespace tess::ref
