// The reference engine's traffic, step by step: the video stream at the
// source and the ON/OFF data sources (the rules the simulation class is held
// to by the differential tests).
#include <gtest/gtest.h>

#include <algorithm>

#include "ReferenceEngine.h"
#include "engine/EngineFixture.h"

namespace tess::test {
namespace {

std::vector<int> EventTimes(TForm1& f) {
  std::vector<int> t(f.TimeValuesToBeJumped.data(), f.TimeValuesToBeJumped + f.NumOfTimeValuesToBeJumped);
  std::sort(t.begin(), t.end());
  return t;
}

struct VideoSourceTest : ::testing::Test {
  TestForm f;
  void SetUp() override {
    BuildNetwork(*f, {{1, 100, 100, 0}, {2, 160, 100, 0}, {3, 100, 160, 0}},
                 {{1, 2, 1.0f}, {1, 3, 11.0f}}, {});
  }
  void Forward(int rg, int receiver) {
    TMulticastTreeRecord& d = f->MulticastTree[0][0];
    d.IsForwarder[rg] = true;
    d.Receivers[rg][0] = receiver;
    d.NumOfReceivers[rg] = 1;
  }
  TNodeInformation& Source() { return f->NodeInformation[0]; }
};

// Packet 0 may go at once, packet 1 one interval later; one copy per rate
// group in which the source forwards, 11 Mbps first.
TEST_F(VideoSourceTest, StreamStartPutsTwoPacketsPerForwardingRateGroup) {
  Forward(3, 3);
  Forward(0, 2);
  ref::StartVideoStream(*f, 1, 0, 20, 20000000);
  EXPECT_EQ(f->VideoPacketCounter, 2);
  EXPECT_EQ(f->NextVideoGenerationTime, 20100000);
  ASSERT_EQ(Source().NumOfElementsAtVideoBuffer, 4);
  EXPECT_EQ(Source().NumOfAvaliableElementsAtVideoBuffer, 2);
  struct Expect {
    int id, rate;
    bool avaliable;
    int until;
  } expected[] = {{0, 3, true, -1}, {0, 0, true, -1}, {1, 3, false, 20100000}, {1, 0, false, 20100000}};
  for (int i = 0; i < 4; ++i) {
    const TVideoBufferElement& e = Source().VideoBuffer[i];
    EXPECT_EQ(e.videoPacketID, expected[i].id);
    EXPECT_EQ(e.TransmissionRate, expected[i].rate);
    EXPECT_EQ(e.avaliable, expected[i].avaliable);
    EXPECT_EQ(e.timeToBeReAvaliable, expected[i].until);
    EXPECT_EQ(e.insertionTime, 20000000);
    EXPECT_EQ(e.multicastID, 0);
    EXPECT_EQ(e.RXnodes, f->MulticastTree[0][0].Receivers[expected[i].rate]);
  }
  // The generation time and the availability time of each blocked copy.
  EXPECT_EQ(EventTimes(*f), (std::vector<int>{20100000, 20100000, 20100000}));

  ref::GenerateNextVideoPacket(*f, 1, 0, 20, 20100000);
  EXPECT_EQ(f->VideoPacketCounter, 3);
  EXPECT_EQ(f->NextVideoGenerationTime, 20200000);
  ASSERT_EQ(Source().NumOfElementsAtVideoBuffer, 6);
  for (int i = 4; i < 6; ++i) {
    EXPECT_EQ(Source().VideoBuffer[i].videoPacketID, 2);
    EXPECT_FALSE(Source().VideoBuffer[i].avaliable);
    EXPECT_EQ(Source().VideoBuffer[i].timeToBeReAvaliable, 20200000);
    EXPECT_EQ(Source().VideoBuffer[i].insertionTime, 20100000);
  }
  EXPECT_EQ(f->NumOfTimeValuesToBeJumped, 6);
}

TEST_F(VideoSourceTest, SourceThatForwardsNothingStillAdvancesTheGenerationTimes) {
  ref::StartVideoStream(*f, 1, 0, 10, 10000000);
  ref::GenerateNextVideoPacket(*f, 1, 0, 10, 10100000);
  EXPECT_EQ(Source().NumOfElementsAtVideoBuffer, 0);
  EXPECT_EQ(f->VideoPacketCounter, 3);
  EXPECT_EQ(EventTimes(*f), (std::vector<int>{10100000, 10200000}));
  // A source number that is no node forwards in no rate group either.
  ref::StartVideoStream(*f, 151, 0, 10, 10000000);
  ref::StartVideoStream(*f, 0, 0, 10, 10000000);
  EXPECT_EQ(f->NumOfTimeValuesToBeJumped, 4);
}

// Advances the form's generator so that its next draw of RandomBelow(100)
// is `value`.
void NextDrawWillBe(TForm1& f, int value) {
  std::mt19937 probe = f.RandomEngine;
  int skip = 0;
  while (static_cast<int>((probe() >> 1) % 100u) != value) ++skip;
  for (int i = 0; i < skip; ++i) f.RandomBelow(100);
}

// The first node's draw decides; thresholds 40 (set A) or 30 (set B) for a
// source that is ON, 7 for one that is OFF.
TEST(DataTraffic, OnOffThresholds) {
  struct Case {
    ParameterSet set;
    bool on;
    int draw;
    bool packet, onAfter;
    int draws;  // of node 1
  } cases[] = {
      {ParameterSet::A, true, 39, true, true, 1},   {ParameterSet::A, true, 40, false, false, 1},
      {ParameterSet::B, true, 29, true, true, 1},   {ParameterSet::B, true, 30, false, false, 1},
      {ParameterSet::A, false, 6, true, true, 2},   {ParameterSet::A, false, 7, false, false, 1},
      {ParameterSet::B, false, 6, true, true, 2},   {ParameterSet::B, false, 7, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ParameterSetName(c.set)) + (c.on ? " on " : " off ") +
                 std::to_string(c.draw));
    TestForm f(c.set);
    // Node 1 first in the node list; node 3 has no neighbour and never draws.
    BuildNetwork(*f, {{1, 100, 100, 0}, {3, 500, 500, 0}, {2, 160, 100, 0}}, {{1, 2, 2.0f}}, {});
    TNodeInformation& n1 = f->NodeInformation[0];
    n1.IsDataSourceOn = c.on;
    n1.DataDestination = c.on ? 2 : -1;
    NextDrawWillBe(*f, c.draw);
    const unsigned long long before = f->RandomDrawCount;
    f->NextDataPacketID = 5;
    // Node 2 (OFF) draws after node 1, and a second time if it turns ON.
    ref::GenerateDataTraffic(*f, 0);
    EXPECT_EQ(n1.IsDataSourceOn, c.onAfter);
    ASSERT_EQ(n1.NumOfElementsAtDataBuffer, c.packet ? 1 : 0);
    if (c.packet) {
      EXPECT_EQ(n1.DataBuffer[0].dataPacketID, 5);
      EXPECT_EQ(n1.DataBuffer[0].RXnodeNum, 2);
      EXPECT_EQ(n1.DataBuffer[0].TransmissionRate, 1);
      EXPECT_EQ(n1.DataDestination, 2);
    }
    const bool node2Sent = f->NodeInformation[1].NumOfElementsAtDataBuffer > 0;
    EXPECT_EQ(f->RandomDrawCount - before, c.draws + 1u + (node2Sent ? 1u : 0u));
    EXPECT_EQ(f->NextDataPacketID, 5 + (c.packet ? 1 : 0) + (node2Sent ? 1 : 0));
    EXPECT_FALSE(f->NodeInformation[2].IsDataSourceOn);
  }
}

// A link whose value is none of the four rates has no rate group: the
// source's draws and state change as for any link, but no packet is made.
TEST(DataTraffic, LinkWithoutRateCarriesNoPacket) {
  for (bool on : {false, true}) {
    SCOPED_TRACE(on ? "source on" : "source off");
    TestForm f;
    BuildNetwork(*f, {{1, 100, 100, 0}, {2, 160, 100, 0}}, {{1, 2, 3.0f}}, {});
    ASSERT_EQ(f->EdgeInformation[f->ActiveEdgeList[0]].EdgeRateGroup, -1);
    f->NodeInformation[0].IsDataSourceOn = on;
    f->NodeInformation[0].DataDestination = on ? 2 : -1;
    NextDrawWillBe(*f, 0);
    const unsigned long long before = f->RandomDrawCount;
    ref::GenerateDataTraffic(*f, 0);
    EXPECT_TRUE(f->NodeInformation[0].IsDataSourceOn);
    EXPECT_EQ(f->NodeInformation[0].DataDestination, 2);
    EXPECT_EQ(f->NodeInformation[0].NumOfElementsAtDataBuffer, 0);
    EXPECT_EQ(f->NodeInformation[1].NumOfElementsAtDataBuffer, 0);
    EXPECT_EQ(f->NextDataPacketID, 1);
    EXPECT_GE(f->RandomDrawCount - before, on ? 2u : 3u);
  }
}

// The first slot is due at time 0; a clock that jumped over slots processes
// every overdue slot at once, stamping all packets with the current time,
// while the slot time offered to the clock moves one interval per call.
TEST(DataTraffic, SlotAtTimeZeroAndOverdueSlots) {
  TestForm f;
  BuildNetwork(*f, {{1, 100, 100, 0}, {2, 160, 100, 0}, {3, 500, 500, 0}}, {{1, 2, 1.0f}}, {});
  for (auto* n : {&f->NodeInformation[0], &f->NodeInformation[1]}) {
    n->IsDataSourceOn = true;  // ON sources draw once a slot
    n->DataDestination = n == &f->NodeInformation[0] ? 2 : 1;
  }
  unsigned long long before = f->RandomDrawCount;
  ref::GenerateDataTraffic(*f, 0);
  EXPECT_EQ(f->NextDataGenerationTime, 13000);
  EXPECT_EQ(f->NextDataSlotTime, 13000);
  EXPECT_GE(f->RandomDrawCount - before, 2u);
  ref::GenerateDataTraffic(*f, 12999);  // not due: no draw
  EXPECT_EQ(f->NextDataGenerationTime, 13000);
  EXPECT_EQ(f->NextDataSlotTime, 26000);

  for (auto* n : {&f->NodeInformation[0], &f->NodeInformation[1]}) {
    n->NumOfElementsAtDataBuffer = n->NumOfAvaliableElementsAtDataBuffer = 0;
  }
  before = f->RandomDrawCount;
  const int firstID = f->NextDataPacketID;
  ref::GenerateDataTraffic(*f, 40000);  // slots 13000, 26000 and 39000
  EXPECT_EQ(f->NextDataGenerationTime, 52000);
  EXPECT_EQ(f->NextDataSlotTime, 39000);
  EXPECT_GE(f->RandomDrawCount - before, 6u);
  int packets = 0;
  for (auto* n : {&f->NodeInformation[0], &f->NodeInformation[1]})
    for (int i = 0; i < n->NumOfElementsAtDataBuffer; ++i, ++packets)
      EXPECT_EQ(n->DataBuffer[i].insertionTime, 40000);
  EXPECT_EQ(f->NextDataPacketID - firstID, packets);  // every numbered packet was queued
  EXPECT_FALSE(f->NodeInformation[2].IsDataSourceOn);
  EXPECT_EQ(f->NodeInformation[2].NumOfElementsAtDataBuffer, 0);
}

}  // namespace
}  // namespace tess::test
