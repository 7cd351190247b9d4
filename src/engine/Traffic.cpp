// Traffic of a simulation: the video stream that the source puts into its own
// buffer, one copy per rate group in which it forwards, and the ON/OFF data
// sources of every node with neighbours, one draw per node and data slot.
#include <climits>
#include <cmath>

#include "app/Unit1.h"

namespace tess {

// Appends one copy of packet VideoPacketCounter to the source's video buffer
// for every rate group in which the source forwards the group, 11 Mbps first.
// A blocked copy offers its availability time to the clock.
void TForm1::PutSourceVideoPacket(int source, int group, bool avaliable, int timeToBeReAvaliable,
                                  int now) {
  // A source outside the node numbers forwards in no rate group.
  if (source < 1 || source > MAXNODENUM_CAP) return;
  TMulticastTreeRecord& duty = MulticastTree[group][source - 1];
  for (int rg = NumOfRateGroups - 1; rg >= 0; --rg) {
    if (!duty.IsForwarder[rg]) continue;
    AddToVideoBuffer(NodeInformation[source - 1], duty.Receivers[rg], duty.NumOfReceivers[rg],
                     group, VideoPacketCounter, rg, avaliable, timeToBeReAvaliable, now);
    if (!avaliable) AppendTimeValue(timeToBeReAvaliable);
  }
  // A source that is itself the UGW never sends its packets to the UGW, so
  // they would never reach the other access areas: they are at the UGW from
  // the moment they are made, and the wired side hands each packet to the
  // other areas' gateways, to be sent on from its availability time (which
  // is also a generation time of the stream, so the clock stops there); a
  // packet available at once is there as it is at the source.
  if (source == UGW)
    HandToOtherAreas(group, VideoPacketCounter, avaliable ? now : timeToBeReAvaliable, now,
                     avaliable);
}

void TForm1::StartVideoStream(int source, int group, int T, int now) {
  VideoPacketCounter = 0;
  NextVideoGenerationTime = T * 1000000 + VideoPacketInterval;
  AppendTimeValue(NextVideoGenerationTime);
  // Packet 0 may be sent at once, packet 1 one interval later.
  for (int pass = 0; pass < 2; ++pass) {
    if (VideoPacketCounter == 0)
      PutSourceVideoPacket(source, group, true, -1, now);
    else
      PutSourceVideoPacket(source, group, false,
                           VideoPacketCounter * VideoPacketInterval + T * 1000000, now);
    ++VideoPacketCounter;
  }
}

void TForm1::GenerateNextVideoPacket(int source, int group, int T, int now) {
  NextVideoGenerationTime += VideoPacketInterval;
  AppendTimeValue(NextVideoGenerationTime);
  // Made one interval before it may be sent.
  PutSourceVideoPacket(source, group, false,
                       VideoPacketCounter * VideoPacketInterval + T * 1000000, now);
  ++VideoPacketCounter;
}

// A data packet from n to its neighbour d at the rate of the link between
// them. A link without a rate (EdgeRateGroup -1, its value is none of the
// four rates) has no airtime: the source's draws have been made as for any
// other link, but no packet is created and no packet number is used.
void TForm1::CreateDataPacket(int n, int d, int now) {
  const int rateGroup = LinkRateGroup(n, d);
  if (rateGroup < 0 || rateGroup >= NumOfRateGroups) return;
  EnqueueDataPacket(n, d, rateGroup, now);
  ++NextDataPacketID;
}

// The rate group of the edge n - d, -1 for a link without a rate and -2 for
// no edge.
int TForm1::LinkRateGroup(int n, int d) {
  const int position = FindEdge(n, d);
  return position < 0 ? -2 : EdgeInformation[ActiveEdgeList[position]].EdgeRateGroup;
}

void TForm1::GenerateDataTraffic(int now) {
  // The probabilities are whole percentages: an ON source sends on a draw
  // below 40 (30 in set B), an OFF source turns ON below 7. The products of
  // the single-precision probabilities lie a hair above the percentage
  // (0.4f x 100 = 40.0000006), which would let a draw of 40 pass as well.
  const int stayOn = static_cast<int>(std::lround(100.0 * OnToOnProbability));
  const int turnOn = static_cast<int>(std::lround(100.0 * OffToOnProbability));
  // Every slot that is due, overdue ones included, with its own draws; all
  // packets carry the current time.
  while (now >= NextDataGenerationTime) {
    NextDataGenerationTime += DataGenerationInterval;
    for (int p = 0; p < NumOfActiveNodes; ++p) {
      const int n = ActiveNodeList[p];
      TNodeInformation& rec = NodeInformation[n - 1];
      if (rec.NumOfNeighbors < 1) continue;
      const int r = TrafficBelow(100);
      if (rec.IsDataSourceOn) {
        if (r < stayOn)
          CreateDataPacket(n, rec.DataDestination, now);
        else
          rec.IsDataSourceOn = false;
      } else if (r < turnOn) {
        const int d = rec.NeighborList[TrafficBelow(rec.NumOfNeighbors)];
        CreateDataPacket(n, d, now);
        rec.DataDestination = d;
        rec.IsDataSourceOn = true;
      }
    }
  }
  // Every pass offers the clock the next slot, so on a busy network the offer
  // runs ahead of the clock; past the end of the run it is never taken, and
  // there it stays instead of wrapping round to a negative time.
  if (NextDataSlotTime <= INT_MAX - DataGenerationInterval)
    NextDataSlotTime += DataGenerationInterval;
}

}  // namespace tess
