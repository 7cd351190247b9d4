// The radio model: which queued packets a transmission in progress blocks,
// how a node sends one packet, and how a video packet travels on along the
// multicast tree (and over the wired side from the UGW to the gateways of the
// other access areas).
//
// Capacities: ActiveTransmissions holds at most ACTIVE_TRANSMISSIONS_CAP
// records. A sender keeps all of its packets blocked until its transmission
// ends, so at most one transmission per node (with at most MAX_RX_NODES
// records) is in progress and the array does not fill up in a sound run; a
// record that finds it full is not stored and a warning is shown once per
// simulation. Reception times are kept for video packets 0 .. 799 only.
#include <algorithm>

#include "app/Unit1.h"

namespace tess {

namespace {
bool IsListedNeighbor(const TNodeInformation& rec, int m) {
  for (int i = 0; i < rec.NumOfNeighbors; ++i)
    if (rec.NeighborList[i] == m) return true;
  return false;
}

bool InNodeRange(int n) { return n >= 1 && n <= MAXNODENUM_CAP; }

// A copy that the node has just been handed may not be sent on before the
// packet is fully received.
void HoldUntil(TNodeInformation& rec, TBufferSummary& sum, TVideoBufferElement& e, int end) {
  if (e.avaliable) {
    e.avaliable = false;
    --rec.NumOfAvaliableElementsAtVideoBuffer;
    e.timeToBeReAvaliable = end;
    sum.videoReleaseBound = std::min(sum.videoReleaseBound, end);
  } else if (e.timeToBeReAvaliable < end) {
    e.timeToBeReAvaliable = end;
  }
}

// Blocks an element until `end` (or keeps a later time it has).
template <class Element>
inline void BlockUntil(Element& e, int& avaliableCount, int& bound, int end) {
  if (e.avaliable) {
    e.avaliable = false;
    --avaliableCount;
    if (e.timeToBeReAvaliable < end) e.timeToBeReAvaliable = end;
    bound = std::min(bound, e.timeToBeReAvaliable);
  } else if (e.timeToBeReAvaliable < end) {
    e.timeToBeReAvaliable = end;
  }
}

// The nodes of {n} and n's neighbours (node numbers of the network) into
// `bits`.
void AddNodeAndNeighbors(const TNodeInformation* info, int n, NodeBits& bits) {
  bits.Set(n);
  const TNodeInformation& rec = info[n - 1];
  for (int i = 0; i < rec.NumOfNeighbors; ++i) bits.Set(rec.NeighborList[i]);
}

void SetReceptionTime(TNodeInformation& rec, int k, int end) {
  if (k >= 0 && k < VIDEO_RECEPTION_SLOTS) rec.VideoPacketReceptionTime[k] = end;
}
}  // namespace

bool TForm1::IsConflicting(int tx, int rx, int n, int r) const {
  if (n == tx) return true;  // n is sending
  if (r == rx) return true;  // r is already receiving
  if (r == tx) return true;  // r is sending
  if (n == rx) return true;  // n is receiving
  if (IsListedNeighbor(NodeInformation[tx - 1], r)) return true;  // r would hear the sender
  if (IsListedNeighbor(NodeInformation[rx - 1], n)) return true;  // the receiver would hear n
  return false;
}

void TForm1::EnqueueDataPacket(int n, int d, int rateGroup, int now) {
  // A link without a rate has no airtime: such a packet is never queued.
  if (rateGroup < 0 || rateGroup >= NumOfRateGroups) return;
  bool blocked = false;
  int until = -1;
  for (int i = 0; i < NumOfActiveTransmissions; ++i) {
    const TActiveTransmission& a = ActiveTransmissions[i];
    if (IsConflicting(a.TXnodeNum, a.RXnodeNum, n, d)) {
      blocked = true;
      until = std::max(until, a.endingTime);
    }
  }
  AddToDataBuffer(NodeInformation[n - 1], NextDataPacketID, d, rateGroup, !blocked, until, now);
}

void TForm1::EnqueueVideoPacket(int n, const int* receivers, int count, int group,
                                int videoPacketID, int rateGroup, int now) {
  bool blocked = false;
  int until = -1;
  for (int i = 0; i < NumOfActiveTransmissions; ++i) {
    const TActiveTransmission& a = ActiveTransmissions[i];
    // The conditions that involve a receiver are tested for each of them; the
    // one that does not ("the other receiver would hear n") once. With no
    // receivers only that one is tested.
    bool conflict = false;
    for (int j = 0; j < count && !conflict; ++j) {
      const int r = receivers[j];
      conflict = n == a.TXnodeNum || r == a.RXnodeNum || r == a.TXnodeNum ||
                 n == a.RXnodeNum || IsListedNeighbor(NodeInformation[a.TXnodeNum - 1], r);
    }
    if (!conflict) conflict = IsListedNeighbor(NodeInformation[a.RXnodeNum - 1], n);
    if (conflict) {
      blocked = true;
      until = std::max(until, a.endingTime);
    }
  }
  AddToVideoBuffer(NodeInformation[n - 1], receivers, count, group, videoPacketID, rateGroup,
                   !blocked, until, now);
}

void TForm1::AppendTransmission(int tx, int rx, int endingTime) {
  if (NumOfActiveTransmissions >= ACTIVE_TRANSMISSIONS_CAP) {
    if (!TransmissionsFullWarned) {
      TransmissionsFullWarned = true;
      ShowMessage("Warning: too many transmissions in progress");
    }
    return;
  }
  ActiveTransmissions[NumOfActiveTransmissions++] = {tx, rx, endingTime};
}

// Node m has received video packet k of group g, fully at `end`: it queues one
// copy for every rate group in which it forwards the group (11 Mbps first)
// and notes the reception time. Each copy is held until `end`.
void TForm1::HandOverVideoPacket(int m, int g, int k, int end, int now, bool showThroughput) {
  TNodeInformation& rec = NodeInformation[m - 1];
  TMulticastTreeRecord& duty = MulticastTree[g][m - 1];
  for (int rg = NumOfRateGroups - 1; rg >= 0; --rg) {
    if (!duty.IsForwarder[rg]) continue;
    const int before = rec.NumOfElementsAtVideoBuffer;
    EnqueueVideoPacket(m, duty.Receivers[rg], duty.NumOfReceivers[rg], g, k, rg, now);
    SetReceptionTime(rec, k, end);
    if (showThroughput && rec.IsMemberOfMulticastGroup[g]) ShowInstantThroughput(m, k);
    // A full buffer dropped the copy: there is no element of this packet to hold.
    if (rec.NumOfElementsAtVideoBuffer > before)
      HoldUntil(rec, SummaryOf(rec), rec.VideoBuffer[rec.NumOfElementsAtVideoBuffer - 1], end);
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
// own, and are not held back by transmissions in progress. (At 20 s the
// stream starts once per stored copy of that time; a copy held back by the
// gateway's own transmission of packet 0 from the pass before would cost
// its receivers one airtime.)
void TForm1::HandToOtherAreas(int g, int k, int end, int now, bool madeNow) {
  const int areas = std::min(NumOfAccessAreas[g], MAX_ACCESS_AREAS);
  NodeBits handed;
  for (int a = 1; a < areas; ++a) {
    const int gws = std::min(NumOfAccessAreaGWs[a], MAXGWNUM_CAP);
    for (int i = 0; i < gws; ++i) {
      const int gw = AccessAreaGWs[a][i];
      if (!InNodeRange(gw) || handed.Has(gw)) continue;
      handed.Set(gw);
      if (!madeNow) {
        HandOverVideoPacket(gw, g, k, end, now, false);
        continue;
      }
      TNodeInformation& rec = NodeInformation[gw - 1];
      const TMulticastTreeRecord& duty = MulticastTree[g][gw - 1];
      for (int rg = NumOfRateGroups - 1; rg >= 0; --rg) {
        if (!duty.IsForwarder[rg]) continue;
        AddToVideoBuffer(rec, duty.Receivers[rg], duty.NumOfReceivers[rg], g, k, rg, true, -1, now);
        SetReceptionTime(rec, k, now);
      }
    }
  }
}

int TForm1::SendThePacket(int node, int now) {
  TNodeInformation& rec = NodeInformation[node - 1];
  const bool hasVideo = rec.NumOfAvaliableElementsAtVideoBuffer > 0;
  const bool hasData = rec.NumOfAvaliableElementsAtDataBuffer > 0;
  bool sendVideo = false;
  if (hasVideo && hasData)
    sendVideo = GetFirstAvailableVideoInsertionTime(node) >= GetFirstAvailableDataInsertionTime(node);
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
    ShowMessage("there should be a coding error/nSendThePacket func could not find any avaliable "
                "data to send");
    ShowMessage("selectedNodeToTransmit: " + IntToStr(node));
    ShowMessage("NodeInformation[selectedNodeToTransmit-1].NumOfAvaliableElementsAtDataBuffer: " +
                IntToStr(rec.NumOfAvaliableElementsAtDataBuffer));
    ShowMessage("NodeInformation[selectedNodeToTransmit-1].NumOfAvaliableElementsAtVideoBuffer: " +
                IntToStr(rec.NumOfAvaliableElementsAtVideoBuffer));
    return -1;
  }

  if (!sendVideo) {
    // One hop; nothing is delivered. Data packets are only queued with a rate.
    const TDataBufferElement e = rec.DataBuffer[index];
    const int duration = TransmissionDurationOfRate[e.TransmissionRate];
    rec.TotalTransmissionTime += duration;
    AppendTransmission(node, e.RXnodeNum, now + duration);
    RemoveFromDataBuffer(rec, e.dataPacketID);
    return duration;
  }

  const TVideoBufferElement e = rec.VideoBuffer[index];
  const int g = e.multicastID;
  const int k = e.videoPacketID;
  const int duration = TransmissionDurationOfRate[e.TransmissionRate];
  const int end = now + duration;
  rec.TotalTransmissionTime += duration;
  for (int j = 0; j < e.NumOfRXnodes; ++j) {
    const int rx = e.RXnodes[j];
    if (!InNodeRange(rx)) continue;
    HandOverVideoPacket(rx, g, k, end, now, true);
    if (NodeInformation[rx - 1].IsMemberOfMulticastGroup[g])
      SetReceptionTime(NodeInformation[rx - 1], k, end);
    AppendTransmission(node, rx, end);
    if (rx == UGW) HandToOtherAreas(g, k, end, now, false);
  }
  RemoveFromVideoBuffer(rec, g, k, e.TransmissionRate);
  return duration;
}

// A transmission tx -> rx blocks every packet queued at a node of
// {tx, rx} and the neighbours of rx (the receiver would hear it), and every
// packet with a receiver in {tx, rx} and the neighbours of tx (the receiver
// would hear the sender) -- the six conditions of IsConflicting, read per
// node and per receiver. A video packet without receivers is never blocked
// here. Nodes whose queued packets can meet neither set are skipped.
//
// Every node number the engine meets (senders, receivers, neighbours, the
// active nodes) is one of the network's, 1 .. MAXNODENUM_CAP, which the sets
// hold.
void TForm1::ActiveNodeSet(NodeBits& active) const {
  active.Clear();
  for (int p = 0; p < NumOfActiveNodes; ++p) active.Set(ActiveNodeList[p]);
}

void TForm1::BlockConflictingPackets(int first) {
  if (first >= NumOfActiveTransmissions) return;
  NodeBits active;
  ActiveNodeSet(active);
  for (int t = first; t < NumOfActiveTransmissions; ++t) {
    const TActiveTransmission& a = ActiveTransmissions[t];
    NodeBits hitNodes, hitReceivers;
    hitNodes.Set(a.TXnodeNum);
    AddNodeAndNeighbors(NodeInformation, a.RXnodeNum, hitNodes);
    hitReceivers.Set(a.RXnodeNum);
    AddNodeAndNeighbors(NodeInformation, a.TXnodeNum, hitReceivers);
    const int end = a.endingTime;
    // The nodes this transmission can reach: those it blocks whole and those
    // that may queue a packet for a receiver it blocks; of them the active
    // nodes that may hold a packet. The order of the visits does not matter:
    // each element is changed alone.
    NodeBits visit = hitNodes;
    hitReceivers.ForEach([&](int r) { visit.Add(HoldersOfReceiver[r]); });
    visit.Keep(PacketHolders);
    visit.Keep(active);
    visit.ForEach([&](int n) {
      TBufferSummary& sum = BufferSummary[n - 1];
      TNodeInformation& rec = NodeInformation[n - 1];
      if (hitNodes.Has(n)) {
        for (int i = 0; i < rec.NumOfElementsAtVideoBuffer; ++i) {
          TVideoBufferElement& e = rec.VideoBuffer[i];
          if (e.NumOfRXnodes > 0)
            BlockUntil(e, rec.NumOfAvaliableElementsAtVideoBuffer, sum.videoReleaseBound, end);
        }
        for (int i = 0; i < rec.NumOfElementsAtDataBuffer; ++i)
          BlockUntil(rec.DataBuffer[i], rec.NumOfAvaliableElementsAtDataBuffer,
                     sum.dataReleaseBound, end);
        return;
      }
      // The copies of a node share a few receivers lists: remember the last.
      const int* lastList = nullptr;
      int lastCount = -1;
      bool lastHit = false;
      for (int i = 0; i < rec.NumOfElementsAtVideoBuffer; ++i) {
        TVideoBufferElement& e = rec.VideoBuffer[i];
        if (e.RXnodes != lastList || e.NumOfRXnodes != lastCount) {
          lastList = e.RXnodes;
          lastCount = e.NumOfRXnodes;
          lastHit = false;
          for (int j = 0; j < e.NumOfRXnodes && !lastHit; ++j)
            lastHit = hitReceivers.Has(e.RXnodes[j]);
        }
        if (lastHit)
          BlockUntil(e, rec.NumOfAvaliableElementsAtVideoBuffer, sum.videoReleaseBound, end);
      }
      for (int i = 0; i < rec.NumOfElementsAtDataBuffer; ++i) {
        TDataBufferElement& e = rec.DataBuffer[i];
        if (hitReceivers.Has(e.RXnodeNum))
          BlockUntil(e, rec.NumOfAvaliableElementsAtDataBuffer, sum.dataReleaseBound, end);
      }
    });
  }
}

void TForm1::RemoveEndedTransmissions(int now) {
  int i = 0;
  while (i < NumOfActiveTransmissions) {
    if (ActiveTransmissions[i].endingTime <= now) {
      ActiveTransmissions[i] = ActiveTransmissions[NumOfActiveTransmissions - 1];
      --NumOfActiveTransmissions;
    } else {
      ++i;
    }
  }
}

void TForm1::ShowInstantThroughput(int node, int videoPacketID) {
  const int k = videoPacketID;
  if (k <= InstantThroughputStartPacket || k >= VIDEO_RECEPTION_SLOTS) return;
  const int* times = NodeInformation[node - 1].VideoPacketReceptionTime;
  const int span = times[k] - times[0];
  if (span == 0) return;  // no time has passed: no figure to show
  const float thr = static_cast<float>(k * PacketSizeKbit) * 1000000.0f / static_cast<float>(span);
  Label8.SetCaption("instantThrVal: " + FloatToStr(thr));
  Label8.Refresh();
}

}  // namespace tess
