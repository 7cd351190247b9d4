// The step-by-step engine, kept as the oracle of the production engine.
//
// Every operation of the simulation engine as a free function over the form,
// written exactly as the engine was before it was made fast: every buffer is
// rescanned on every release and after every send. Only the tests and the
// benchmark link it. The routing, the receiver list, the coverage figure and
// the statistics are not copied: both engines call the form's own methods
// for them.
//
// Usage: ref::PrepareSimulation(form) then ref::RunSimulation(form, group)
// take the place of form.PrepareSimulation() and form.RunSimulation(group).
#pragma once

#include "app/Unit1.h"

namespace tess::ref {

// Buffers.
void AddToVideoBuffer(TForm1& f, TNodeInformation& rec, const int* receivers, int NumOfRXnodes,
                      int multicastID, int videoPacketID, int TransmissionRate, bool avaliable,
                      int timeToBeReAvaliable, int insertionTime);
void RemoveFromVideoBuffer(TForm1& f, TNodeInformation& rec, int multicastID, int videoPacketID,
                           int TransmissionRate);
void AddToDataBuffer(TForm1& f, TNodeInformation& rec, int dataPacketID, int RXnodeNum,
                     int TransmissionRate, bool avaliable, int timeToBeReAvaliable,
                     int insertionTime);
void RemoveFromDataBuffer(TForm1& f, TNodeInformation& rec, int dataPacketID);
int GetFirstAvailableVideoInsertionTime(TForm1& f, int node);
int GetFirstAvailableDataInsertionTime(TForm1& f, int node);
void ReleaseBlockedPackets(TForm1& f, int now);
void EmptyAllBuffers(TForm1& f);
void ResetAllBuffers(TForm1& f);
void ClearAllVideoBuffers(TForm1& f);

// Traffic.
void PutSourceVideoPacket(TForm1& f, int source, int group, bool avaliable,
                          int timeToBeReAvaliable, int now);
void StartVideoStream(TForm1& f, int source, int group, int T, int now);
void GenerateNextVideoPacket(TForm1& f, int source, int group, int T, int now);
void CreateDataPacket(TForm1& f, int n, int d, int now);
void GenerateDataTraffic(TForm1& f, int now);

// Radio model.
bool IsConflicting(TForm1& f, int tx, int rx, int n, int r);
void EnqueueDataPacket(TForm1& f, int n, int d, int rateGroup, int now);
void EnqueueVideoPacket(TForm1& f, int n, const int* receivers, int count, int group,
                        int videoPacketID, int rateGroup, int now);
void AppendTransmission(TForm1& f, int tx, int rx, int endingTime);
void HandOverVideoPacket(TForm1& f, int m, int g, int k, int end, int now, bool showThroughput);
void HandToOtherAreas(TForm1& f, int g, int k, int end, int now, bool madeNow);
int SendThePacket(TForm1& f, int node, int now);
void BlockConflictingPackets(TForm1& f, int first);
void RemoveEndedTransmissions(TForm1& f, int now);
void ShowInstantThroughput(TForm1& f, int node, int videoPacketID);

// Run loop.
void AppendTimeValue(TForm1& f, int t);
void AddTimeValueIfAbsent(TForm1& f, int t);
int NextTimeValue(TForm1& f);
void BuildCandidateList(TForm1& f);
int SelectNodeToTransmit(TForm1& f);
void RemoveCandidate(TForm1& f, int node);
void PruneCandidates(TForm1& f);
void ShowSimulationProgress(TForm1& f, int now);
void RunSimulation(TForm1& f, int group);

// The form's PrepareSimulation with the reference's buffer reset.
void PrepareSimulation(TForm1& f);

}  // namespace tess::ref
