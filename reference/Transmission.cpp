// The radio model: which queued packets a transmission in progress blocks,
// how a node sends one packet, and how a video packet travels on along the
// multicast tree (and over the wired side from the UGW to the gateways of the
// other access areas).
//
// Capacities: ActiveTransmissions holds at most f.Cap.transmissions
// records. A sender keeps all of its packets blocked until its transmission
// ends, so at most one transmission per node (with at most MAX_RX_NODES
// records) is in progress and the array does not fill up in a sound run; a
// record that finds it full is not stored and a warning is shown once per
// simulation. Reception times are kept for video packets 0 .. 799 only.
#include <vector>
#include <algorithm>

#include "ReferenceEngine.h"

namespace tess::ref {

namespace {
bool IsListedNeighbor(const TNodeInformation& rec, int m) {
  for (int i = 0; i < rec.NumOfNeighbors; ++i)
    if (rec.NeighborList[i] == m) return true;
  return false;
}

bool InNodeRange(const TForm1& f, int n) { return n >= 1 && n <= f.Cap.nodes; }

// A copy that the node has just been handed may not be sent on before the
// packet is fully received.
void HoldUntil(TNodeInformation& rec, TVideoBufferElement& e, int end) {
  if (e.avaliable) {
    e.avaliable = false;
    --rec.NumOfAvaliableElementsAtVideoBuffer;
    e.timeToBeReAvaliable = end;
  } else if (e.timeToBeReAvaliable < end) {
    e.timeToBeReAvaliable = end;
  }
}

void SetReceptionTime(TNodeInformation& rec, int k, int end) {
  if (k >= 0 && k < rec.VideoPacketReceptionTime.size()) rec.VideoPacketReceptionTime[k] = end;
}
}  // namespace

bool IsConflicting(TForm1& f, int tx, int rx, int n, int r) {
  if (n == tx) return true;                                         // n is sending
  if (r == rx) return true;                                         // r is already receiving
  if (r == tx) return true;                                         // r is sending
  if (n == rx) return true;                                         // n is receiving
  if (IsListedNeighbor(f.NodeInformation[tx - 1], r)) return true;  // r would hear the sender
  if (IsListedNeighbor(f.NodeInformation[rx - 1], n)) return true;  // the receiver would hear n
  return false;
}

void EnqueueDataPacket(TForm1& f, int n, int d, int rateGroup, int now) {
  // A link without a rate has no airtime: such a packet is never queued.
  if (rateGroup < 0 || rateGroup >= f.NumOfRateGroups) return;
  bool blocked = false;
  int until = -1;
  for (int i = 0; i < f.NumOfActiveTransmissions; ++i) {
    const TActiveTransmission& a = f.ActiveTransmissions[i];
    if (IsConflicting(f, a.TXnodeNum, a.RXnodeNum, n, d)) {
      blocked = true;
      until = std::max(until, a.endingTime);
    }
  }
  AddToDataBuffer(f, f.NodeInformation[n - 1], f.NextDataPacketID, d, rateGroup, !blocked, until,
                  now);
}

void EnqueueVideoPacket(TForm1& f, int n, const int* receivers, int count, int group,
                        int videoPacketID, int rateGroup, int now) {
  bool blocked = false;
  int until = -1;
  for (int i = 0; i < f.NumOfActiveTransmissions; ++i) {
    const TActiveTransmission& a = f.ActiveTransmissions[i];
    // The conditions that involve a receiver are tested for each of them; the
    // one that does not ("the other receiver would hear n") once. With no
    // receivers only that one is tested.
    bool conflict = false;
    for (int j = 0; j < count && !conflict; ++j) {
      const int r = receivers[j];
      conflict = n == a.TXnodeNum || r == a.RXnodeNum || r == a.TXnodeNum || n == a.RXnodeNum ||
                 IsListedNeighbor(f.NodeInformation[a.TXnodeNum - 1], r);
    }
    if (!conflict) conflict = IsListedNeighbor(f.NodeInformation[a.RXnodeNum - 1], n);
    if (conflict) {
      blocked = true;
      until = std::max(until, a.endingTime);
    }
  }
  AddToVideoBuffer(f, f.NodeInformation[n - 1], receivers, count, group, videoPacketID, rateGroup,
                   !blocked, until, now);
}

void AppendTransmission(TForm1& f, int tx, int rx, int endingTime) {
  if (f.NumOfActiveTransmissions >= f.Cap.transmissions) {
    if (!f.TransmissionsFullWarned) {
      f.TransmissionsFullWarned = true;
      f.ShowMessage("Warning: too many transmissions in progress");
    }
    return;
  }
  f.ActiveTransmissions[f.NumOfActiveTransmissions++] = {tx, rx, endingTime};
}

// Node m has received video packet k of group g, fully at `end`: it queues one
// copy for every rate group in which it forwards the group (11 Mbps first)
// and notes the reception time. Each copy is held until `end`.
void HandOverVideoPacket(TForm1& f, int m, int g, int k, int end, int now, bool showThroughput) {
  TNodeInformation& rec = f.NodeInformation[m - 1];
  TMulticastTreeRecord& duty = f.MulticastTree[g][m - 1];
  for (int rg = f.NumOfRateGroups - 1; rg >= 0; --rg) {
    if (!duty.IsForwarder[rg]) continue;
    const int before = rec.NumOfElementsAtVideoBuffer;
    EnqueueVideoPacket(f, m, duty.Receivers[rg], duty.NumOfReceivers[rg], g, k, rg, now);
    SetReceptionTime(rec, k, end);
    if (showThroughput && rec.IsMemberOfMulticastGroup[g]) ShowInstantThroughput(f, m, k);
    // A full buffer dropped the copy: there is no element of this packet to hold.
    if (rec.NumOfElementsAtVideoBuffer > before)
      HoldUntil(rec, rec.VideoBuffer[rec.NumOfElementsAtVideoBuffer - 1], end);
  }
}

// The wired side from the UGW: every gateway of access areas 1 .. n - 1 gets
// the packet at once, without airtime, transmission record or membership test.
// A gateway that two parents took is listed twice in its area; it gets the
// packet once, in the order of its first listing.
//
// A packet that the source, being the UGW itself, makes ready to send this
// instant (`madeNow`, packet 0 of a stream) is at the gateways as it is at
// the source: their copies are put there available, as the source puts its
// own, and are not held back by transmissions in progress.
void HandToOtherAreas(TForm1& f, int g, int k, int end, int now, bool madeNow) {
  const int areas = std::min(f.NumOfAccessAreas[g], f.Cap.areas);
  std::vector<char> handed(static_cast<size_t>(f.Cap.nodes) + 1, 0);
  for (int a = 1; a < areas; ++a) {
    const int gws = std::min(f.NumOfAccessAreaGWs[a], f.Cap.gateways);
    for (int i = 0; i < gws; ++i) {
      const int gw = f.AccessAreaGWs[a][i];
      if (!InNodeRange(f, gw) || handed[gw]) continue;
      handed[gw] = true;
      if (!madeNow) {
        HandOverVideoPacket(f, gw, g, k, end, now, false);
        continue;
      }
      TNodeInformation& rec = f.NodeInformation[gw - 1];
      const TMulticastTreeRecord& duty = f.MulticastTree[g][gw - 1];
      for (int rg = f.NumOfRateGroups - 1; rg >= 0; --rg) {
        if (!duty.IsForwarder[rg]) continue;
        AddToVideoBuffer(f, rec, duty.Receivers[rg], duty.NumOfReceivers[rg], g, k, rg, true, -1,
                         now);
        SetReceptionTime(rec, k, now);
      }
    }
  }
}

int SendThePacket(TForm1& f, int node, int now) {
  TNodeInformation& rec = f.NodeInformation[node - 1];
  const bool hasVideo = rec.NumOfAvaliableElementsAtVideoBuffer > 0;
  const bool hasData = rec.NumOfAvaliableElementsAtDataBuffer > 0;
  bool sendVideo = false;
  if (hasVideo && hasData)
    sendVideo =
        GetFirstAvailableVideoInsertionTime(f, node) >= GetFirstAvailableDataInsertionTime(f, node);
  else
    sendVideo = hasVideo;

  int index = -1;
  if (sendVideo) {
    for (int i = 0; i < rec.NumOfElementsAtVideoBuffer && index < 0; ++i)
      if (rec.VideoBuffer[i].avaliable) index = i;
  } else if (hasData) {
    for (int i = 0; i < rec.NumOfElementsAtDataBuffer && index < 0; ++i)
      if (rec.DataBuffer[i].avaliable) index = i;
  }
  if (index < 0) {
    f.ShowMessage(
        "there should be a coding error/nSendThePacket func could not find any avaliable "
        "data to send");
    f.ShowMessage("selectedNodeToTransmit: " + IntToStr(node));
    f.ShowMessage("NodeInformation[selectedNodeToTransmit-1].NumOfAvaliableElementsAtDataBuffer: " +
                  IntToStr(rec.NumOfAvaliableElementsAtDataBuffer));
    f.ShowMessage(
        "NodeInformation[selectedNodeToTransmit-1].NumOfAvaliableElementsAtVideoBuffer: " +
        IntToStr(rec.NumOfAvaliableElementsAtVideoBuffer));
    return -1;
  }

  if (!sendVideo) {
    // One hop; nothing is delivered. Data packets are only queued with a rate.
    const TDataBufferElement e = rec.DataBuffer[index];
    const int duration = f.TransmissionDurationOfRate[e.TransmissionRate];
    rec.TotalTransmissionTime += duration;
    AppendTransmission(f, node, e.RXnodeNum, now + duration);
    RemoveFromDataBuffer(f, rec, e.dataPacketID);
    return duration;
  }

  const TVideoBufferElement e = rec.VideoBuffer[index];
  const int g = e.multicastID;
  const int k = e.videoPacketID;
  const int duration = f.TransmissionDurationOfRate[e.TransmissionRate];
  const int end = now + duration;
  rec.TotalTransmissionTime += duration;
  for (int j = 0; j < e.NumOfRXnodes; ++j) {
    const int rx = e.RXnodes[j];
    if (!InNodeRange(f, rx)) continue;
    HandOverVideoPacket(f, rx, g, k, end, now, true);
    if (f.NodeInformation[rx - 1].IsMemberOfMulticastGroup[g])
      SetReceptionTime(f.NodeInformation[rx - 1], k, end);
    AppendTransmission(f, node, rx, end);
    if (rx == f.UGW) HandToOtherAreas(f, g, k, end, now, false);
  }
  RemoveFromVideoBuffer(f, rec, g, k, e.TransmissionRate);
  return duration;
}

void BlockConflictingPackets(TForm1& f, int first) {
  for (int t = first; t < f.NumOfActiveTransmissions; ++t) {
    const TActiveTransmission& a = f.ActiveTransmissions[t];
    for (int p = 0; p < f.NumOfActiveNodes; ++p) {
      const int n = f.ActiveNodeList[p];
      TNodeInformation& rec = f.NodeInformation[n - 1];
      for (int i = 0; i < rec.NumOfElementsAtVideoBuffer; ++i) {
        TVideoBufferElement& e = rec.VideoBuffer[i];
        // Every conflicting receiver has the same effect; the first suffices.
        for (int j = 0; j < e.NumOfRXnodes; ++j) {
          if (IsConflicting(f, a.TXnodeNum, a.RXnodeNum, n, e.RXnodes[j])) {
            if (e.avaliable) {
              e.avaliable = false;
              --rec.NumOfAvaliableElementsAtVideoBuffer;
            }
            if (e.timeToBeReAvaliable < a.endingTime) e.timeToBeReAvaliable = a.endingTime;
            break;
          }
        }
      }
      for (int i = 0; i < rec.NumOfElementsAtDataBuffer; ++i) {
        TDataBufferElement& e = rec.DataBuffer[i];
        if (IsConflicting(f, a.TXnodeNum, a.RXnodeNum, n, e.RXnodeNum)) {
          if (e.avaliable) {
            e.avaliable = false;
            --rec.NumOfAvaliableElementsAtDataBuffer;
          }
          if (e.timeToBeReAvaliable < a.endingTime) e.timeToBeReAvaliable = a.endingTime;
        }
      }
    }
  }
}

void RemoveEndedTransmissions(TForm1& f, int now) {
  int i = 0;
  while (i < f.NumOfActiveTransmissions) {
    if (f.ActiveTransmissions[i].endingTime <= now) {
      f.ActiveTransmissions[i] = f.ActiveTransmissions[f.NumOfActiveTransmissions - 1];
      --f.NumOfActiveTransmissions;
    } else {
      ++i;
    }
  }
}

void ShowInstantThroughput(TForm1& f, int node, int videoPacketID) {
  const int k = videoPacketID;
  if (k <= f.InstantThroughputStartPacket || k >= f.Cap.receptionTimes) return;
  const int* times = f.NodeInformation[node - 1].VideoPacketReceptionTime;
  const int span = times[k] - times[0];
  if (span == 0) return;  // no time has passed: no figure to show
  const float thr =
      static_cast<float>(k * f.PacketSizeKbit) * 1000000.0f / static_cast<float>(span);
  f.Label8.SetCaption("instantThrVal: " + FloatToStr(thr));
  f.Label8.Refresh();
}

}  // namespace tess::ref
