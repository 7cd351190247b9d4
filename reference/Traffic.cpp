// Traffic of a simulation: the video stream that the source puts into its own
// buffer, one copy per rate group in which it forwards, and the ON/OFF data
// sources of every node with neighbours, one draw per node and data slot.
#include <climits>
#include <cmath>

#include "ReferenceEngine.h"

namespace tess::ref {

// Appends one copy of packet VideoPacketCounter to the source's video buffer
// for every rate group in which the source forwards the group, 11 Mbps first.
// A blocked copy offers its availability time to the clock.
void PutSourceVideoPacket(TForm1& f, int source, int group, bool avaliable, int timeToBeReAvaliable,
                          int now) {
  // A source outside the node numbers forwards in no rate group.
  if (source < 1 || source > f.Cap.nodes) return;
  TMulticastTreeRecord& duty = f.MulticastTree[group][source - 1];
  for (int rg = f.NumOfRateGroups - 1; rg >= 0; --rg) {
    if (!duty.IsForwarder[rg]) continue;
    AddToVideoBuffer(f, f.NodeInformation[source - 1], duty.Receivers[rg], duty.NumOfReceivers[rg],
                     group, f.VideoPacketCounter, rg, avaliable, timeToBeReAvaliable, now);
    if (!avaliable) AppendTimeValue(f, timeToBeReAvaliable);
  }
  // A source that is itself the UGW never sends its packets to the UGW, so
  // they would never reach the other access areas: they are at the UGW from
  // the moment they are made, and the wired side hands each packet to the
  // other areas' gateways, to be sent on from its availability time (which
  // is also a generation time of the stream, so the clock stops there).
  // A packet available at once is there as it is at the source.
  if (source == f.UGW)
    HandToOtherAreas(f, group, f.VideoPacketCounter, avaliable ? now : timeToBeReAvaliable, now,
                     avaliable);
}

void StartVideoStream(TForm1& f, int source, int group, int T, int now) {
  f.VideoPacketCounter = 0;
  f.NextVideoGenerationTime = T * 1000000 + f.VideoPacketInterval;
  AppendTimeValue(f, f.NextVideoGenerationTime);
  // Packet 0 may be sent at once, packet 1 one interval later.
  for (int pass = 0; pass < 2; ++pass) {
    if (f.VideoPacketCounter == 0)
      PutSourceVideoPacket(f, source, group, true, -1, now);
    else
      PutSourceVideoPacket(f, source, group, false,
                           f.VideoPacketCounter * f.VideoPacketInterval + T * 1000000, now);
    ++f.VideoPacketCounter;
  }
}

void GenerateNextVideoPacket(TForm1& f, int source, int group, int T, int now) {
  f.NextVideoGenerationTime += f.VideoPacketInterval;
  AppendTimeValue(f, f.NextVideoGenerationTime);
  // Made one interval before it may be sent.
  PutSourceVideoPacket(f, source, group, false,
                       f.VideoPacketCounter * f.VideoPacketInterval + T * 1000000, now);
  ++f.VideoPacketCounter;
}

// A data packet from n to its neighbour d at the rate of the link between
// them. A link without a rate (EdgeRateGroup -1, its value is none of the
// four rates) has no airtime: the source's draws have been made as for any
// other link, but no packet is created and no packet number is used.
void CreateDataPacket(TForm1& f, int n, int d, int now) {
  const int position = f.FindEdge(n, d);
  if (position < 0) return;
  const int rateGroup = f.EdgeInformation[f.ActiveEdgeList[position]].EdgeRateGroup;
  if (rateGroup < 0 || rateGroup >= f.NumOfRateGroups) return;
  EnqueueDataPacket(f, n, d, rateGroup, now);
  ++f.NextDataPacketID;
}

void GenerateDataTraffic(TForm1& f, int now) {
  // The probabilities are whole percentages: an ON source sends on a draw
  // below 40 (30 in set B), an OFF source turns ON below 7. The products of
  // the single-precision probabilities lie a hair above the percentage
  // (0.4f x 100 = 40.0000006), which would let a draw of 40 pass as well.
  const int stayOn = static_cast<int>(std::lround(100.0 * f.OnToOnProbability));
  const int turnOn = static_cast<int>(std::lround(100.0 * f.OffToOnProbability));
  // Every slot that is due, overdue ones included, with its own draws; all
  // packets carry the current time.
  while (now >= f.NextDataGenerationTime) {
    f.NextDataGenerationTime += f.DataGenerationInterval;
    for (int p = 0; p < f.NumOfActiveNodes; ++p) {
      const int n = f.ActiveNodeList[p];
      TNodeInformation& rec = f.NodeInformation[n - 1];
      if (rec.NumOfNeighbors < 1) continue;
      const int r = f.TrafficBelow(100);
      if (rec.IsDataSourceOn) {
        if (r < stayOn)
          CreateDataPacket(f, n, rec.DataDestination, now);
        else
          rec.IsDataSourceOn = false;
      } else if (r < turnOn) {
        const int d = rec.NeighborList[f.TrafficBelow(rec.NumOfNeighbors)];
        CreateDataPacket(f, n, d, now);
        rec.DataDestination = d;
        rec.IsDataSourceOn = true;
      }
    }
  }
  // Every pass offers the clock the next slot, so on a busy network the offer
  // runs ahead of the clock; past the end of the run it is never taken, and
  // there it stays instead of wrapping round to a negative time.
  if (f.NextDataSlotTime <= INT_MAX - f.DataGenerationInterval)
    f.NextDataSlotTime += f.DataGenerationInterval;
}

}  // namespace tess::ref
