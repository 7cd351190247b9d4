// The per-node packet buffers: a video buffer and a data buffer in every
// node's record, appended at the back, searched and emptied from the front.
//
// Invariants: elements 0 .. count - 1 are in use, oldest first; the available
// count equals the number of used elements whose `avaliable` is true; a
// blocked element carries the time from which it may be sent. A buffer never
// holds more than its capacity: an append to a full buffer drops the packet
// (the warning was shown when the last free element was taken).
//
// Each node's TBufferSummary lets the scans skip what cannot change: a lower
// bound of the times of its blocked elements (the release looks at a buffer
// only when that bound is due), the high-water marks of used elements (a
// reset rewrites only what was written since the last one), and a superset
// of the receivers of its queued packets (the blocking skips a node that no
// transmission can reach). Every write of an element goes through the
// functions of the engine, which keep the summaries true.
#include <algorithm>
#include <climits>

#include "app/Unit1.h"

namespace tess {

namespace {
// Removes element i of a buffer by shifting the later elements one place
// towards the front, so that the order of arrival is kept.
template <class Element>
void ShiftOut(Element* buffer, int& count, int i) {
  for (int j = i; j + 1 < count; ++j) buffer[j] = buffer[j + 1];
  --count;
}
}  // namespace

TBufferSummary& TForm1::SummaryOf(const TNodeInformation& rec) {
  const std::ptrdiff_t i = &rec - NodeInformation;
  // A record outside the table (none of the engine's) shares a spare summary
  // that claims nothing.
  if (i < 0 || i >= MAXNODENUM_CAP) {
    static thread_local TBufferSummary spare;
    spare = TBufferSummary{};
    spare.videoHighWater = VIDEO_BUFFER_CAP;
    spare.dataHighWater = DATA_BUFFER_CAP;
    return spare;
  }
  return BufferSummary[i];
}

// Node number of a record of the table, 0 for any other record.
static int NodeOf(const TNodeInformation* table, const TNodeInformation& rec) {
  const std::ptrdiff_t i = &rec - table;
  return i >= 0 && i < MAXNODENUM_CAP ? static_cast<int>(i) + 1 : 0;
}

void TForm1::NoteReceivers(const TNodeInformation& rec, TBufferSummary& sum,
                           const int* receivers, int count) {
  const int n = NodeOf(NodeInformation, rec);
  if (n > 0) PacketHolders.Set(n);
  // Receivers are node numbers of the network (forwarding lists, neighbours).
  for (int j = 0; j < count; ++j) {
    const int r = receivers[j];
    if (!NodeBits::InRange(r)) continue;
    sum.receivers.Set(r);
    if (n > 0) HoldersOfReceiver[r].Set(n);
  }
}

void TForm1::ForgetReceivers(const TNodeInformation& rec, TBufferSummary& sum) {
  const int n = NodeOf(NodeInformation, rec);
  if (n > 0) {
    sum.receivers.ForEach([&](int r) { HoldersOfReceiver[r].Reset(n); });
    PacketHolders.Reset(n);
  }
  sum.receivers.Clear();
}

void TForm1::ForgetReceiversIfEmpty(const TNodeInformation& rec, TBufferSummary& sum) {
  if (rec.NumOfElementsAtVideoBuffer == 0 && rec.NumOfElementsAtDataBuffer == 0)
    ForgetReceivers(rec, sum);
}

void TForm1::AddToVideoBuffer(TNodeInformation& rec, const int* receivers, int NumOfRXnodes,
                              int multicastID, int videoPacketID, int TransmissionRate,
                              bool avaliable, int timeToBeReAvaliable, int insertionTime) {
  // A full buffer keeps what it holds; the packet is lost at this node.
  if (rec.NumOfElementsAtVideoBuffer >= VideoBufferSize) return;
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
  TBufferSummary& sum = SummaryOf(rec);
  sum.videoHighWater = std::max(sum.videoHighWater, rec.NumOfElementsAtVideoBuffer);
  NoteReceivers(rec, sum, receivers, NumOfRXnodes);
  if (!avaliable) sum.videoReleaseBound = std::min(sum.videoReleaseBound, timeToBeReAvaliable);
  if (rec.NumOfElementsAtVideoBuffer == VideoBufferSize) ShowMessage("Warning: VIDEO buffer is full");
  if (avaliable) ++rec.NumOfAvaliableElementsAtVideoBuffer;
}

void TForm1::RemoveFromVideoBuffer(TNodeInformation& rec, int multicastID, int videoPacketID,
                                   int TransmissionRate) {
  for (int i = 0; i < rec.NumOfElementsAtVideoBuffer; ++i) {
    const TVideoBufferElement& e = rec.VideoBuffer[i];
    if (e.multicastID == multicastID && e.videoPacketID == videoPacketID &&
        e.TransmissionRate == TransmissionRate) {
      if (e.avaliable) --rec.NumOfAvaliableElementsAtVideoBuffer;
      ShiftOut(rec.VideoBuffer.data(), rec.NumOfElementsAtVideoBuffer, i);
      ForgetReceiversIfEmpty(rec, SummaryOf(rec));
      return;
    }
  }
}

void TForm1::AddToDataBuffer(TNodeInformation& rec, int dataPacketID, int RXnodeNum,
                             int TransmissionRate, bool avaliable, int timeToBeReAvaliable,
                             int insertionTime) {
  if (rec.NumOfElementsAtDataBuffer >= DataBufferSize) return;
  TDataBufferElement& e = rec.DataBuffer[rec.NumOfElementsAtDataBuffer];
  e.dataPacketID = dataPacketID;
  e.RXnodeNum = RXnodeNum;
  e.TransmissionRate = TransmissionRate;
  e.avaliable = avaliable;
  e.timeToBeReAvaliable = timeToBeReAvaliable;
  e.insertionTime = insertionTime;
  ++rec.NumOfElementsAtDataBuffer;
  TBufferSummary& sum = SummaryOf(rec);
  sum.dataHighWater = std::max(sum.dataHighWater, rec.NumOfElementsAtDataBuffer);
  NoteReceivers(rec, sum, &RXnodeNum, 1);
  if (!avaliable) sum.dataReleaseBound = std::min(sum.dataReleaseBound, timeToBeReAvaliable);
  if (rec.NumOfElementsAtDataBuffer == DataBufferSize) ShowMessage("Warning: DATA buffer is full");
  if (avaliable) ++rec.NumOfAvaliableElementsAtDataBuffer;
}

void TForm1::RemoveFromDataBuffer(TNodeInformation& rec, int dataPacketID) {
  for (int i = 0; i < rec.NumOfElementsAtDataBuffer; ++i) {
    const TDataBufferElement& e = rec.DataBuffer[i];
    if (e.dataPacketID == dataPacketID) {
      if (e.avaliable) --rec.NumOfAvaliableElementsAtDataBuffer;
      ShiftOut(rec.DataBuffer.data(), rec.NumOfElementsAtDataBuffer, i);
      ForgetReceiversIfEmpty(rec, SummaryOf(rec));
      return;
    }
  }
}

// The callers ask only when the buffer has an available element; -1 is
// returned otherwise.
int TForm1::GetFirstAvailableVideoInsertionTime(int node) const {
  const TNodeInformation& rec = NodeInformation[node - 1];
  for (int i = 0; i < rec.NumOfElementsAtVideoBuffer; ++i)
    if (rec.VideoBuffer[i].avaliable) return rec.VideoBuffer[i].insertionTime;
  return -1;
}

int TForm1::GetFirstAvailableDataInsertionTime(int node) const {
  const TNodeInformation& rec = NodeInformation[node - 1];
  for (int i = 0; i < rec.NumOfElementsAtDataBuffer; ++i)
    if (rec.DataBuffer[i].avaliable) return rec.DataBuffer[i].insertionTime;
  return -1;
}

// A buffer whose blocked elements are all due later than `now` (by its
// bound) is not looked at; a buffer that is looked at gets its exact bound.
void TForm1::ReleaseBlockedPackets(int now) {
  for (int p = 0; p < NumOfActiveNodes; ++p) ReleaseBlockedPacketsOf(ActiveNodeList[p], now);
}

void TForm1::ReleaseBlockedPacketsOf(int n, int now) {
  if (n < 1 || n > MAXNODENUM_CAP) return;
  TBufferSummary& sum = BufferSummary[n - 1];
  if (sum.videoReleaseBound > now && sum.dataReleaseBound > now) return;
  TNodeInformation& rec = NodeInformation[n - 1];
  if (sum.videoReleaseBound <= now) {
    int bound = INT_MAX;
    for (int i = 0; i < rec.NumOfElementsAtVideoBuffer; ++i) {
      TVideoBufferElement& e = rec.VideoBuffer[i];
      if (e.avaliable) continue;
      if (e.timeToBeReAvaliable <= now) {
        e.avaliable = true;
        ++rec.NumOfAvaliableElementsAtVideoBuffer;
      } else {
        bound = std::min(bound, e.timeToBeReAvaliable);
      }
    }
    sum.videoReleaseBound = bound;
  }
  if (sum.dataReleaseBound <= now) {
    int bound = INT_MAX;
    for (int i = 0; i < rec.NumOfElementsAtDataBuffer; ++i) {
      TDataBufferElement& e = rec.DataBuffer[i];
      if (e.avaliable) continue;
      if (e.timeToBeReAvaliable <= now) {
        e.avaliable = true;
        ++rec.NumOfAvaliableElementsAtDataBuffer;
      } else {
        bound = std::min(bound, e.timeToBeReAvaliable);
      }
    }
    sum.dataReleaseBound = bound;
  }
}

// Only the counts: the element contents stay and are overwritten by later
// appends.
void TForm1::EmptyAllBuffers() {
  for (int p = 0; p < NumOfActiveNodes; ++p) {
    TNodeInformation& rec = NodeInformation[ActiveNodeList[p] - 1];
    rec.NumOfElementsAtVideoBuffer = 0;
    rec.NumOfAvaliableElementsAtVideoBuffer = 0;
    rec.NumOfElementsAtDataBuffer = 0;
    rec.NumOfAvaliableElementsAtDataBuffer = 0;
    TBufferSummary& sum = SummaryOf(rec);
    ForgetReceivers(rec, sum);
    sum.videoReleaseBound = sum.dataReleaseBound = INT_MAX;
  }
}

namespace {
// Every video element back to its start values, except the receivers
// reference and the insertion time, which keep their old values.
// Elements from the high-water mark on hold these values already.
void ResetVideoElements(TNodeInformation& rec, TBufferSummary& sum, int size) {
  const int upto = std::min(std::max(sum.videoHighWater, rec.NumOfElementsAtVideoBuffer), size);
  for (int i = 0; i < upto; ++i) {
    TVideoBufferElement& e = rec.VideoBuffer[i];
    e.multicastID = -1;
    e.videoPacketID = -1;
    e.NumOfRXnodes = 0;
    e.TransmissionRate = -1;
    e.avaliable = true;
    e.timeToBeReAvaliable = -1;
  }
  // Written elements past `size` (a buffer made smaller) keep their values.
  if (sum.videoHighWater <= size) sum.videoHighWater = 0;
  rec.NumOfElementsAtVideoBuffer = 0;
  rec.NumOfAvaliableElementsAtVideoBuffer = 0;
  sum.videoReleaseBound = INT_MAX;
}

// Every data element back to its start values; the insertion time keeps its
// old value.
void ResetDataElements(TNodeInformation& rec, TBufferSummary& sum, int size) {
  const int upto = std::min(std::max(sum.dataHighWater, rec.NumOfElementsAtDataBuffer), size);
  for (int i = 0; i < upto; ++i) {
    TDataBufferElement& e = rec.DataBuffer[i];
    e.dataPacketID = -1;
    e.RXnodeNum = -1;
    e.TransmissionRate = -1;
    e.avaliable = true;
    e.timeToBeReAvaliable = -1;
  }
  if (sum.dataHighWater <= size) sum.dataHighWater = 0;
  rec.NumOfElementsAtDataBuffer = 0;
  rec.NumOfAvaliableElementsAtDataBuffer = 0;
  sum.dataReleaseBound = INT_MAX;
}

// No measured packet received yet.
void ClearReceptionTimes(TNodeInformation& rec, int slots) {
  for (int i = 0; i < slots; ++i) rec.VideoPacketReceptionTime[i] = -1;
}
}  // namespace

void TForm1::ResetAllBuffers() {
  const int slots = std::min(VideoDuration * VideoPacketsPerSecond, VIDEO_RECEPTION_SLOTS);
  for (int p = 0; p < NumOfActiveNodes; ++p) {
    TNodeInformation& rec = NodeInformation[ActiveNodeList[p] - 1];
    TBufferSummary& sum = SummaryOf(rec);
    ResetVideoElements(rec, sum, VideoBufferSize);
    ResetDataElements(rec, sum, DataBufferSize);
    ForgetReceivers(rec, sum);
    ClearReceptionTimes(rec, slots);
    rec.IsDataSourceOn = false;
    rec.DataDestination = -1;
  }
}

// The data buffer and the data source keep their state.
void TForm1::ClearAllVideoBuffers() {
  const int slots = std::min(VideoDuration * VideoPacketsPerSecond, VIDEO_RECEPTION_SLOTS);
  for (int p = 0; p < NumOfActiveNodes; ++p) {
    TNodeInformation& rec = NodeInformation[ActiveNodeList[p] - 1];
    TBufferSummary& sum = SummaryOf(rec);
    ResetVideoElements(rec, sum, VideoBufferSize);
    // The data packets that stay keep their receivers in the set.
    ClearReceptionTimes(rec, slots);
  }
}

}  // namespace tess
