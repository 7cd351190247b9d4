// The reference engine's radio model, step by step: conflicts, sending one
// packet, forwarding along the tree (the rules the simulation class is held
// to by the differential tests).
#include <gtest/gtest.h>

#include <algorithm>

#include "ReferenceEngine.h"
#include "engine/EngineFixture.h"

namespace tess::test {
namespace {

// A chain 1-2-3-4-5, node 8 hanging on 1, and a far pair 6-7.
struct RadioTest : ::testing::Test {
  TestForm f;
  // gtest builds a fresh fixture for each test, so forwarding flags, buffers and transmissions
  // that one test writes into the form never reach the next.
  void SetUp() override {
    BuildNetwork(*f,
                 {{1, 100, 100, 0}, {2, 160, 100, 0}, {3, 220, 100, 0}, {4, 280, 100, 0},
                  {5, 340, 100, 0}, {6, 700, 500, 0}, {7, 760, 500, 0}, {8, 100, 40, 0}},
                 {{1, 2, 1.0f}, {2, 3, 1.0f}, {3, 4, 1.0f}, {4, 5, 1.0f}, {6, 7, 1.0f},
                  {1, 8, 1.0f}},
                 {});
  }
  // Node numbers start at 1 and the records at 0, so node 3 is element 2. The reference lets a
  // test write straight into the form; n must be at least 1.
  TNodeInformation& Rec(int n) { return f->NodeInformation[n - 1]; }
  // Looks only at the tree of multicast group 0, the group used by all the video packets here.
  TMulticastTreeRecord& Duty(int n) { return f->MulticastTree[0][n - 1]; }
  // Makes node n a forwarder at rate group rg by writing the tree directly, without any routing.
  // The receivers fill the list from slot 0 and replace an earlier list of the same group. An
  // empty list still sets the flag, which is enough for a node to be given a copy.
  void Forward(int n, int rg, std::initializer_list<int> receivers) {
    Duty(n).IsForwarder[rg] = true;
    int i = 0;
    for (int r : receivers) Duty(n).Receivers[rg][i++] = r;
    Duty(n).NumOfReceivers[rg] = i;
  }
  // Puts a transmission into the list without sending a packet: no airtime is charged and no
  // conflict is tested. Nothing checks the capacity either, so the caller must not go beyond
  // ACTIVE_TRANSMISSIONS_CAP.
  void Transmission(int tx, int rx, int end) {
    f->ActiveTransmissions[f->NumOfActiveTransmissions++] = {tx, rx, end};
  }
};

TEST_F(RadioTest, ConflictConditions) {
  // The transmission in progress is 1 to 2 in every case, and n to r is the one asked about. For 3
  // to 4 the conflict comes from the edge 2-3, over which node 3 would disturb receiver 2; node 4
  // has no edge to 1 or 2, so 4 to 5 is free.
  struct Case {
    int n, r;
    bool conflict;
    const char* why;
  } cases[] = {
      {1, 8, true, "n is the sender"},
      {5, 2, true, "r is already receiving"},
      {5, 1, true, "r is sending"},
      {2, 3, true, "n is receiving"},
      {6, 8, true, "r would hear the sender"},
      {3, 4, true, "n two hops from the sender would be heard by the receiver"},
      {4, 5, false, "three hops away"},
      {6, 7, false, "far away"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ref::IsConflicting(*f, 1, 2, c.n, c.r), c.conflict) << c.why;
}

// While 1 sends to 2, a queued packet waits for the latest end among the
// transmissions it conflicts with.
TEST_F(RadioTest, EnqueuedPacketIsBlockedUntilTheLastConflictingTransmissionEnds) {
  // For 3 to 4 the first two count: node 3 is a neighbour of receiver 2 (until 5000) and node 4 is
  // sending (until 9000), so the wait is 9000. The far pair ends last, at 20000, and shows that an
  // end without a conflict is not taken.
  Transmission(1, 2, 5000);
  Transmission(4, 5, 9000);
  Transmission(6, 7, 20000);
  // The queued packet takes its ID from this counter, hence the 17 expected below.
  f->NextDataPacketID = 17;
  ref::EnqueueDataPacket(*f, 3, 4, 0, 100);  // heard by 2 and sending to a node that sends
  ref::EnqueueDataPacket(*f, 8, 1, 0, 100);  // to the sender 1 only
  const TDataBufferElement& a = Rec(3).DataBuffer[0];
  EXPECT_EQ(a.dataPacketID, 17);
  EXPECT_FALSE(a.avaliable);
  EXPECT_EQ(a.timeToBeReAvaliable, 9000);
  EXPECT_EQ(a.insertionTime, 100);
  EXPECT_EQ(Rec(8).DataBuffer[0].timeToBeReAvaliable, 5000);

  // Setting the count to 0 empties the list. With only the far pair on the air, 4 to 5 meets no
  // conflict and is queued as available, with -1 for no release time.
  f->NumOfActiveTransmissions = 0;
  Transmission(6, 7, 20000);
  const int receivers[] = {5};
  ref::EnqueueVideoPacket(*f, 4, receivers, 1, 0, 3, 0, 100);
  EXPECT_TRUE(Rec(4).VideoBuffer[0].avaliable);
  EXPECT_EQ(Rec(4).VideoBuffer[0].timeToBeReAvaliable, -1);
  // Without receivers only "heard by the other receiver" is tested: the
  // receiver 7 itself may queue, its neighbour 6 may not.
  ref::EnqueueVideoPacket(*f, 7, receivers, 0, 0, 3, 0, 100);
  EXPECT_TRUE(Rec(7).VideoBuffer[0].avaliable);
  ref::EnqueueVideoPacket(*f, 6, receivers, 0, 0, 3, 0, 100);
  EXPECT_FALSE(Rec(6).VideoBuffer[0].avaliable);
  EXPECT_EQ(Rec(6).VideoBuffer[0].timeToBeReAvaliable, 20000);
}

TEST_F(RadioTest, OlderOfTheFirstAvailableVideoAndDataPacketIsSent) {
  // An insertion time of -1 leaves that buffer empty. As the cases stand, the packet with the
  // larger insertion time goes: 10 / 20 sends the data packet and 20 / 10 the video packet. Equal
  // times go to video.
  struct Case {
    int videoInserted, dataInserted;
    bool video;
  } cases[] = {{10, 10, true}, {10, 20, false}, {20, 10, true}, {-1, 10, false}, {10, -1, true}};
  const int receivers[] = {2};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.videoInserted) + " / " + std::to_string(c.dataInserted));
    // Clears what the case before left behind; the single transmission and the total time equal to
    // d, both checked below, hold only from an empty start.
    ref::PrepareSimulation(*f);
    if (c.videoInserted >= 0) ref::AddToVideoBuffer(*f, Rec(1), receivers, 1, 0, 0, 3, true, -1, c.videoInserted);
    if (c.dataInserted >= 0) ref::AddToDataBuffer(*f, Rec(1), 1, 2, 1, true, -1, c.dataInserted);
    const int d = ref::SendThePacket(*f, 1, 100);
    // The two packets have different rate groups so that the returned airtime tells which one
    // went: 1788 for the video packet at group 3, 6926 for the data packet at group 1.
    EXPECT_EQ(d, c.video ? 1788 : 6926);
    EXPECT_EQ(Rec(1).NumOfElementsAtVideoBuffer, c.video ? 0 : (c.videoInserted >= 0 ? 1 : 0));
    EXPECT_EQ(Rec(1).TotalTransmissionTime, d);
    ASSERT_EQ(f->NumOfActiveTransmissions, 1);
    EXPECT_EQ(f->ActiveTransmissions[0].endingTime, 100 + d);
  }
}

TEST_F(RadioTest, DataPacketTravelsOneHopAndDeliversNothing) {
  // This packet's release time of 50 has passed at 1000, yet it is skipped: sending goes by the
  // availability flag, and releasing is a step of its own. So packet 2 goes, at group 2, and ends
  // at 1000 + 2930 = 3930.
  ref::AddToDataBuffer(*f, Rec(3), 1, 4, 0, false, 50, 0);
  ref::AddToDataBuffer(*f, Rec(3), 2, 2, 2, true, -1, 0);
  EXPECT_EQ(ref::SendThePacket(*f, 3, 1000), 2930);
  EXPECT_EQ(Rec(3).NumOfElementsAtDataBuffer, 1);
  EXPECT_EQ(Rec(3).DataBuffer[0].dataPacketID, 1);
  EXPECT_EQ(Rec(2).NumOfElementsAtDataBuffer + Rec(2).NumOfElementsAtVideoBuffer, 0);
  EXPECT_EQ(f->ActiveTransmissions[0].TXnodeNum, 3);
  EXPECT_EQ(f->ActiveTransmissions[0].RXnodeNum, 2);
  EXPECT_EQ(f->ActiveTransmissions[0].endingTime, 3930);
}

// Node 2 forwards at 5.5 Mbps and at 1 Mbps: it gets a copy for each, both
// held until the packet has fully arrived.
TEST_F(RadioTest, ReceiverForwardingAtTwoRateGroupsGetsTwoHeldCopies) {
  Forward(1, 0, {2});
  Forward(2, 2, {3});
  Forward(2, 0, {3});
  ref::AddToVideoBuffer(*f, Rec(1), Duty(1).Receivers[0], 1, 0, 5, 0, true, -1, 0);
  EXPECT_EQ(ref::SendThePacket(*f, 1, 1000), 13206);
  const int end = 14206;
  ASSERT_EQ(Rec(2).NumOfElementsAtVideoBuffer, 2);
  EXPECT_EQ(Rec(2).NumOfAvaliableElementsAtVideoBuffer, 0);
  // The copy for group 2 stands before the one for group 0. The tree keeps only flags, so this
  // order comes from the engine and not from the order of the Forward calls above.
  const int rates[] = {2, 0};
  for (int i = 0; i < 2; ++i) {
    const TVideoBufferElement& e = Rec(2).VideoBuffer[i];
    EXPECT_EQ(e.TransmissionRate, rates[i]);
    EXPECT_EQ(e.videoPacketID, 5);
    EXPECT_FALSE(e.avaliable);
    EXPECT_EQ(e.timeToBeReAvaliable, end);
    // Compares addresses, not contents: a queued copy points at the tree's own receiver list, so
    // changing that list also changes packets already queued.
    EXPECT_EQ(e.RXnodes, Duty(2).Receivers[rates[i]]);
  }
  EXPECT_EQ(Rec(2).VideoPacketReceptionTime[5], end);
  EXPECT_EQ(Rec(1).NumOfElementsAtVideoBuffer, 0);
  ASSERT_EQ(f->NumOfActiveTransmissions, 1);
  EXPECT_EQ(f->ActiveTransmissions[0].RXnodeNum, 2);
  EXPECT_EQ(f->ActiveTransmissions[0].endingTime, end);
}

TEST_F(RadioTest, MemberThatDoesNotForwardNotesTheReception) {
  Rec(8).IsMemberOfMulticastGroup[0] = true;
  Forward(1, 1, {8, 2});
  ref::AddToVideoBuffer(*f, Rec(1), Duty(1).Receivers[1], 2, 0, 7, 1, true, -1, 0);
  ref::SendThePacket(*f, 1, 0);
  EXPECT_EQ(Rec(8).VideoPacketReceptionTime[7], 6926);
  EXPECT_EQ(Rec(2).VideoPacketReceptionTime[7], -1);  // neither member nor forwarder
  // One packet to two receivers makes two entries in the list, one for each receiver.
  EXPECT_EQ(f->NumOfActiveTransmissions, 2);
}

// Whatever reaches the UGW goes at once over the wired side to the gateways
// of access areas 1 .. n - 1, without airtime and without a transmission.
TEST_F(RadioTest, UGWHandsThePacketToTheOtherAreasGateways) {
  f->UGW = 2;
  // With 3 areas, indices 1 and 2 are served. Node 4 forwards but sits in area 3, so it shows that
  // the count is respected.
  f->NumOfAccessAreas[0] = 3;
  f->AccessAreaGWs[1][0] = 6;
  f->NumOfAccessAreaGWs[1] = 1;
  f->AccessAreaGWs[2][0] = 7;
  f->AccessAreaGWs[2][1] = 5;
  f->NumOfAccessAreaGWs[2] = 2;
  f->AccessAreaGWs[3][0] = 4;  // beyond the areas of the run
  f->NumOfAccessAreaGWs[3] = 1;
  Forward(1, 0, {2});
  Forward(2, 0, {3});
  Forward(6, 3, {});
  Forward(7, 0, {});
  Forward(4, 0, {});
  ref::AddToVideoBuffer(*f, Rec(1), Duty(1).Receivers[0], 1, 0, 9, 0, true, -1, 0);
  ref::SendThePacket(*f, 1, 100);
  // Sent at 100 with an airtime of 13206. The gateways reached by wire hold their copies until the
  // same end as node 2, which heard the packet by radio.
  const int end = 13306;
  for (int n : {2, 6, 7}) {
    SCOPED_TRACE(n);
    ASSERT_EQ(Rec(n).NumOfElementsAtVideoBuffer, 1);
    EXPECT_FALSE(Rec(n).VideoBuffer[0].avaliable);
    EXPECT_EQ(Rec(n).VideoBuffer[0].timeToBeReAvaliable, end);
    // The insertion time is the start of the sending, not the end of the reception.
    EXPECT_EQ(Rec(n).VideoBuffer[0].insertionTime, 100);
    EXPECT_EQ(Rec(n).VideoPacketReceptionTime[9], end);
  }
  EXPECT_EQ(Rec(6).VideoBuffer[0].TransmissionRate, 3);
  EXPECT_EQ(Rec(5).NumOfElementsAtVideoBuffer, 0);  // a gateway that forwards nothing
  EXPECT_EQ(Rec(5).VideoPacketReceptionTime[9], -1);
  EXPECT_EQ(Rec(4).NumOfElementsAtVideoBuffer, 0);
  EXPECT_EQ(f->NumOfActiveTransmissions, 1);
}

TEST_F(RadioTest, SendingWithNothingAvailableReportsAndSendsNothing) {
  // The buffer is not empty, but its one packet is blocked until 900, so nothing can go. The call
  // returns -1, and the packet and the transmission list stay as they were.
  ref::AddToDataBuffer(*f, Rec(4), 1, 5, 0, false, 900, 0);
  EXPECT_EQ(ref::SendThePacket(*f, 4, 0), -1);
  EXPECT_EQ(f.host.Messages,
            (std::vector<std::string>{
                "there should be a coding error/nSendThePacket func could not find any avaliable "
                "data to send",
                "selectedNodeToTransmit: 4",
                "NodeInformation[selectedNodeToTransmit-1].NumOfAvaliableElementsAtDataBuffer: 0",
                "NodeInformation[selectedNodeToTransmit-1].NumOfAvaliableElementsAtVideoBuffer: 0"}));
  EXPECT_EQ(f->NumOfActiveTransmissions, 0);
  EXPECT_EQ(Rec(4).NumOfElementsAtDataBuffer, 1);
}

// After 1 sends to 2, the sender's own packets and those of the nodes that
// would collide are blocked until the end; a far node keeps its packet.
TEST_F(RadioTest, SendBlocksConflictingPacketsOfEveryNode) {
  // Must outlive the queued packet, which keeps a pointer to this array and no copy.
  const int to5[] = {5};
  ref::AddToDataBuffer(*f, Rec(1), 1, 2, 0, true, -1, 0);
  ref::AddToDataBuffer(*f, Rec(1), 2, 8, 0, true, -1, 0);
  ref::AddToDataBuffer(*f, Rec(3), 3, 4, 0, true, -1, 0);
  ref::AddToDataBuffer(*f, Rec(3), 6, 4, 0, false, 99999, 0);
  ref::AddToVideoBuffer(*f, Rec(4), to5, 1, 0, 1, 0, true, -1, 0);
  ref::AddToDataBuffer(*f, Rec(6), 4, 7, 0, true, -1, 0);
  // Taken before the send, so that it is the index of the first transmission the send adds;
  // blocking then starts from there.
  const int first = f->NumOfActiveTransmissions;
  ref::SendThePacket(*f, 1, 0);
  ref::BlockConflictingPackets(*f, first);
  // Packet 1 has left the buffer, so element 0 is now packet 2, the one for node 8.
  EXPECT_FALSE(Rec(1).DataBuffer[0].avaliable);
  EXPECT_EQ(Rec(1).DataBuffer[0].timeToBeReAvaliable, 13206);
  EXPECT_EQ(Rec(1).NumOfAvaliableElementsAtDataBuffer, 0);
  EXPECT_FALSE(Rec(3).DataBuffer[0].avaliable);
  EXPECT_EQ(Rec(3).DataBuffer[0].timeToBeReAvaliable, 13206);
  EXPECT_EQ(Rec(3).DataBuffer[1].timeToBeReAvaliable, 99999);  // a later time stays
  EXPECT_EQ(Rec(3).NumOfAvaliableElementsAtDataBuffer, 0);
  // 4 to 5 is out of reach of 1 to 2, so node 4 may send at the same time.
  EXPECT_TRUE(Rec(4).VideoBuffer[0].avaliable);
  EXPECT_TRUE(Rec(6).DataBuffer[0].avaliable);
}

TEST_F(RadioTest, TransmissionsEndingExactlyNowAreRemoved) {
  // At 150 the ends 100, 100 and 150 go, and 151 and 200 stay. The rest is sorted before comparing
  // because its order is not part of the rule.
  for (int end : {100, 200, 150, 100, 151}) Transmission(1, 2, end);
  ref::RemoveEndedTransmissions(*f, 150);
  ASSERT_EQ(f->NumOfActiveTransmissions, 2);
  std::vector<int> left = {f->ActiveTransmissions[0].endingTime,
                           f->ActiveTransmissions[1].endingTime};
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<int>{151, 200}));
}

TEST_F(RadioTest, FullTransmissionListKeepsItsCapacityAndWarnsOnce) {
  // Fills the list with the far pair and an end that lies far ahead. Both sends of node 4 still
  // return their full airtime; only their entries are dropped, with one warning for the two.
  for (int i = 0; i < ACTIVE_TRANSMISSIONS_CAP; ++i) Transmission(6, 7, 1 << 30);
  ref::AddToDataBuffer(*f, Rec(4), 1, 5, 0, true, -1, 0);
  ref::AddToDataBuffer(*f, Rec(4), 2, 5, 0, true, -1, 0);
  EXPECT_EQ(ref::SendThePacket(*f, 4, 0), 13206);
  EXPECT_EQ(ref::SendThePacket(*f, 4, 0), 13206);
  EXPECT_EQ(f->NumOfActiveTransmissions, ACTIVE_TRANSMISSIONS_CAP);
  EXPECT_EQ(f.host.Messages, std::vector<std::string>{"Warning: too many transmissions in progress"});
}

TEST_F(RadioTest, InstantThroughputIsShownAbovePacket40) {
  Rec(2).VideoPacketReceptionTime[0] = 1000;
  Rec(2).VideoPacketReceptionTime[40] = 1000 + 4000000;
  Rec(2).VideoPacketReceptionTime[41] = 1000 + 4100000;
  // Refreshes are compared with this starting count, so any made earlier do not matter.
  const int refreshes = f.host.Refreshes;
  ref::ShowInstantThroughput(*f, 2, 40);
  EXPECT_EQ(f->Label8.Caption, "instantThrVal: ");
  EXPECT_EQ(f.host.Refreshes, refreshes);
  ref::ShowInstantThroughput(*f, 2, 41);
  // 41 * 12 * 1000000 / 4100000 = 120, where the divisor is the time from the reception of packet
  // 0 to that of packet 41.
  EXPECT_EQ(f->Label8.Caption, "instantThrVal: 120");
  EXPECT_EQ(f.host.Refreshes, refreshes + 1);
  Rec(2).VideoPacketReceptionTime[41] = 2000 + 4100000;
  ref::ShowInstantThroughput(*f, 2, 41);
  // The divisor is now 2000 + 4100000 - 1000 = 4101000, which gives no whole number. The expected
  // text is computed in float as well, so that its digits can match the caption.
  EXPECT_EQ(f->Label8.Caption, "instantThrVal: " + FloatToStr(41 * 12 * 1000000.0f / 4101000.0f));
}

}  // namespace
}  // namespace tess::test
