// Per-node simulation records, packet buffers and the engine's lists.
#pragma once

#include <string>

#include "app/Parameters.h"

namespace tess {

// A queued video packet. The receivers of a forwarded copy are always one of
// the Receivers lists of MulticastTree (or a list the caller keeps alive for
// as long as the packet is queued), so the element refers to that list
// instead of holding a private copy of 80 slots: the form stays ~30 MB where
// a copy per element would need ~260 MB, and behaviour is the same because
// the lists do not change while a simulation runs.
struct TVideoBufferElement {
  const int* RXnodes = nullptr;  // NumOfRXnodes valid entries
  int multicastID = -1;
  int videoPacketID = -1;
  int NumOfRXnodes = 0;
  int TransmissionRate = -1;
  int timeToBeReAvaliable = -1;
  int insertionTime = -1;
  bool avaliable = true;
};

struct TDataBufferElement {
  int dataPacketID = -1;
  int RXnodeNum = -1;
  int TransmissionRate = -1;
  int timeToBeReAvaliable = -1;
  int insertionTime = -1;
  bool avaliable = true;
};

// The per-node record. Its first fields belong to the network model and the
// multicast membership; the rest to the engine.
struct TNodeInformation {
  int NeighborList[MAX_NEIGHBORS];
  int NumOfNeighbors = 0;
  int NodeType = -1;  // -1 never used, 0 node, 1 GW
  bool IsMemberOfMulticastGroup[NUM_MULTICAST_GROUPS] = {};
  int TotalTransmissionTime = 0;
  TVideoBufferElement VideoBuffer[VIDEO_BUFFER_CAP];
  int NumOfElementsAtVideoBuffer = 0;
  int NumOfAvaliableElementsAtVideoBuffer = 0;
  TDataBufferElement DataBuffer[DATA_BUFFER_CAP];
  int NumOfElementsAtDataBuffer = 0;
  int NumOfAvaliableElementsAtDataBuffer = 0;
  int VideoPacketReceptionTime[VIDEO_RECEPTION_SLOTS];
  bool IsDataSourceOn = false;
  int DataDestination = -1;
};

struct TActiveTransmission {
  int TXnodeNum = -1;
  int RXnodeNum = -1;
  int endingTime = 0;
};

struct EngineState {
  TNodeInformation NodeInformation[MAXNODENUM_CAP];  // node n at n - 1

  // Traffic generation.
  int VideoPacketCounter = 0;
  int NextVideoGenerationTime = 0;
  int LastTreeConstructionTime = 0;
  int NextDataPacketID = 1;
  int NextDataGenerationTime = 0;
  int NextDataSlotTime = 0;

  // Radio model.
  int TransmissionDurationOfRate[NUM_RATE_GROUPS] = {13206, 6926, 2930, 1788};
  TActiveTransmission ActiveTransmissions[ACTIVE_TRANSMISSIONS_CAP];
  int NumOfActiveTransmissions = 0;

  // Run loop.
  int TimeValuesToBeJumped[TIME_VALUES_CAP];
  int NumOfTimeValuesToBeJumped = 0;
  int ListOfNodesWhichHasDataToSendAndAvailableToTransmit[CANDIDATES_CAP];
  int NumOfNodesWhichHasDataToSendAndAvailableToTransmit = 0;
  int CurrentK = 0;
  int VideoReceiverList[MAXNODENUM_CAP];
  int NumOfVideoReceivers = 0;

  // Passes of the run loop in the last simulation (one per event time taken
  // from the clock, copies of a time included).
  unsigned long long SimulationEventCount = 0;
  // A list that reached its capacity during the running simulation has shown
  // its warning; each warning is shown once per simulation.
  bool EventListFullWarned = false;
  bool TransmissionsFullWarned = false;
  // Text of the progress label, rebuilt in place at every event.
  std::string ProgressCaption;
};

}  // namespace tess
