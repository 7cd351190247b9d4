// The per-node packet buffers: a video buffer and a data buffer in every
// node's record, appended at the back, searched and emptied from the front.
//
// Invariants: elements 0 .. count - 1 are in use, oldest first; the available
// count equals the number of used elements whose `avaliable` is true; a
// blocked element carries the time from which it may be sent. A buffer never
// holds more than its capacity: an append to a full buffer drops the packet
// (the warning was shown when the last free element was taken).
#include <algorithm>

#include "ReferenceEngine.h"

namespace tess::ref {

namespace {
// Removes element i of a buffer by shifting the later elements one place
// towards the front, so that the order of arrival is kept.
template <class Element>
void ShiftOut(Element* buffer, int& count, int i) {
  for (int j = i; j + 1 < count; ++j) buffer[j] = buffer[j + 1];
  --count;
}
}  // namespace

void AddToVideoBuffer(TForm1& f, TNodeInformation& rec, const int* receivers, int NumOfRXnodes,
                      int multicastID, int videoPacketID, int TransmissionRate, bool avaliable,
                      int timeToBeReAvaliable, int insertionTime) {
  // A full buffer keeps what it holds; the packet is lost at this node.
  if (rec.NumOfElementsAtVideoBuffer >= f.VideoBufferSize) return;
  TVideoBufferElement& e = rec.VideoBuffer[rec.NumOfElementsAtVideoBuffer];
  // The receivers list is one of the forwarding lists of the multicast tree,
  // which stays unchanged while packets are queued: keep a reference to it.
  e.RXnodes = receivers;
  e.NumOfRXnodes = NumOfRXnodes;
  e.multicastID = multicastID;
  e.videoPacketID = videoPacketID;
  e.TransmissionRate = TransmissionRate;
  e.avaliable = avaliable;
  e.timeToBeReAvaliable = timeToBeReAvaliable;
  e.insertionTime = insertionTime;
  ++rec.NumOfElementsAtVideoBuffer;
  if (rec.NumOfElementsAtVideoBuffer == f.VideoBufferSize)
    f.ShowMessage("Warning: VIDEO buffer is full");
  if (avaliable) ++rec.NumOfAvaliableElementsAtVideoBuffer;
}

void RemoveFromVideoBuffer(TForm1& /*f*/, TNodeInformation& rec, int multicastID, int videoPacketID,
                           int TransmissionRate) {
  for (int i = 0; i < rec.NumOfElementsAtVideoBuffer; ++i) {
    const TVideoBufferElement& e = rec.VideoBuffer[i];
    if (e.multicastID == multicastID && e.videoPacketID == videoPacketID &&
        e.TransmissionRate == TransmissionRate) {
      if (e.avaliable) --rec.NumOfAvaliableElementsAtVideoBuffer;
      ShiftOut(rec.VideoBuffer.data(), rec.NumOfElementsAtVideoBuffer, i);
      return;
    }
  }
}

void AddToDataBuffer(TForm1& f, TNodeInformation& rec, int dataPacketID, int RXnodeNum,
                     int TransmissionRate, bool avaliable, int timeToBeReAvaliable,
                     int insertionTime) {
  if (rec.NumOfElementsAtDataBuffer >= f.DataBufferSize) return;
  TDataBufferElement& e = rec.DataBuffer[rec.NumOfElementsAtDataBuffer];
  e.dataPacketID = dataPacketID;
  e.RXnodeNum = RXnodeNum;
  e.TransmissionRate = TransmissionRate;
  e.avaliable = avaliable;
  e.timeToBeReAvaliable = timeToBeReAvaliable;
  e.insertionTime = insertionTime;
  ++rec.NumOfElementsAtDataBuffer;
  if (rec.NumOfElementsAtDataBuffer == f.DataBufferSize)
    f.ShowMessage("Warning: DATA buffer is full");
  if (avaliable) ++rec.NumOfAvaliableElementsAtDataBuffer;
}

void RemoveFromDataBuffer(TForm1& /*f*/, TNodeInformation& rec, int dataPacketID) {
  for (int i = 0; i < rec.NumOfElementsAtDataBuffer; ++i) {
    const TDataBufferElement& e = rec.DataBuffer[i];
    if (e.dataPacketID == dataPacketID) {
      if (e.avaliable) --rec.NumOfAvaliableElementsAtDataBuffer;
      ShiftOut(rec.DataBuffer.data(), rec.NumOfElementsAtDataBuffer, i);
      return;
    }
  }
}

// The callers ask only when the buffer has an available element; -1 is
// returned otherwise.
int GetFirstAvailableVideoInsertionTime(TForm1& f, int node) {
  const TNodeInformation& rec = f.NodeInformation[node - 1];
  for (int i = 0; i < rec.NumOfElementsAtVideoBuffer; ++i)
    if (rec.VideoBuffer[i].avaliable) return rec.VideoBuffer[i].insertionTime;
  return -1;
}

int GetFirstAvailableDataInsertionTime(TForm1& f, int node) {
  const TNodeInformation& rec = f.NodeInformation[node - 1];
  for (int i = 0; i < rec.NumOfElementsAtDataBuffer; ++i)
    if (rec.DataBuffer[i].avaliable) return rec.DataBuffer[i].insertionTime;
  return -1;
}

void ReleaseBlockedPackets(TForm1& f, int now) {
  for (int p = 0; p < f.NumOfActiveNodes; ++p) {
    TNodeInformation& rec = f.NodeInformation[f.ActiveNodeList[p] - 1];
    for (int i = 0; i < rec.NumOfElementsAtVideoBuffer; ++i) {
      TVideoBufferElement& e = rec.VideoBuffer[i];
      if (!e.avaliable && e.timeToBeReAvaliable <= now) {
        e.avaliable = true;
        ++rec.NumOfAvaliableElementsAtVideoBuffer;
      }
    }
    for (int i = 0; i < rec.NumOfElementsAtDataBuffer; ++i) {
      TDataBufferElement& e = rec.DataBuffer[i];
      if (!e.avaliable && e.timeToBeReAvaliable <= now) {
        e.avaliable = true;
        ++rec.NumOfAvaliableElementsAtDataBuffer;
      }
    }
  }
}

// Only the counts: the element contents stay and are overwritten by later
// appends.
void EmptyAllBuffers(TForm1& f) {
  for (int p = 0; p < f.NumOfActiveNodes; ++p) {
    TNodeInformation& rec = f.NodeInformation[f.ActiveNodeList[p] - 1];
    rec.NumOfElementsAtVideoBuffer = 0;
    rec.NumOfAvaliableElementsAtVideoBuffer = 0;
    rec.NumOfElementsAtDataBuffer = 0;
    rec.NumOfAvaliableElementsAtDataBuffer = 0;
  }
}

namespace {
// Every video element back to its start values, except the receivers
// reference and the insertion time, which keep their old values.
void ResetVideoElements(TNodeInformation& rec, int size) {
  for (int i = 0; i < size; ++i) {
    TVideoBufferElement& e = rec.VideoBuffer[i];
    e.multicastID = -1;
    e.videoPacketID = -1;
    e.NumOfRXnodes = 0;
    e.TransmissionRate = -1;
    e.avaliable = true;
    e.timeToBeReAvaliable = -1;
  }
  rec.NumOfElementsAtVideoBuffer = 0;
  rec.NumOfAvaliableElementsAtVideoBuffer = 0;
}

// Every data element back to its start values; the insertion time keeps its
// old value.
void ResetDataElements(TNodeInformation& rec, int size) {
  for (int i = 0; i < size; ++i) {
    TDataBufferElement& e = rec.DataBuffer[i];
    e.dataPacketID = -1;
    e.RXnodeNum = -1;
    e.TransmissionRate = -1;
    e.avaliable = true;
    e.timeToBeReAvaliable = -1;
  }
  rec.NumOfElementsAtDataBuffer = 0;
  rec.NumOfAvaliableElementsAtDataBuffer = 0;
}

// No measured packet received yet.
void ClearReceptionTimes(TNodeInformation& rec, int slots) {
  for (int i = 0; i < slots; ++i) rec.VideoPacketReceptionTime[i] = -1;
}
}  // namespace

void ResetAllBuffers(TForm1& f) {
  const int slots = std::min(f.VideoDuration * f.VideoPacketsPerSecond, f.Cap.receptionTimes);
  for (int p = 0; p < f.NumOfActiveNodes; ++p) {
    TNodeInformation& rec = f.NodeInformation[f.ActiveNodeList[p] - 1];
    ResetVideoElements(rec, f.VideoBufferSize);
    ResetDataElements(rec, f.DataBufferSize);
    ClearReceptionTimes(rec, slots);
    rec.IsDataSourceOn = false;
    rec.DataDestination = -1;
  }
}

// The data buffer and the data source keep their state.
void ClearAllVideoBuffers(TForm1& f) {
  const int slots = std::min(f.VideoDuration * f.VideoPacketsPerSecond, f.Cap.receptionTimes);
  for (int p = 0; p < f.NumOfActiveNodes; ++p) {
    TNodeInformation& rec = f.NodeInformation[f.ActiveNodeList[p] - 1];
    ResetVideoElements(rec, f.VideoBufferSize);
    ClearReceptionTimes(rec, slots);
  }
}

void PrepareSimulation(TForm1& f) {
  f.ClearMulticastTrees();
  ResetAllBuffers(f);
  f.ResetSimulationCounters();
}

}  // namespace tess::ref
