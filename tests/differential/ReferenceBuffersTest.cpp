// The per-node video and data buffers of the reference engine, step by step:
// the rules the simulation class is held to by the differential tests.
#include <gtest/gtest.h>

#include <functional>

#include "ReferenceEngine.h"
#include "engine/EngineFixture.h"

namespace tess::test {
namespace {

const int kReceivers[MAX_RX_NODES] = {2, 3};

struct BuffersTest : ::testing::Test {
  TestForm f;
  TNodeInformation* rec = nullptr;
  void SetUp() override {
    f->AddNode(1, 100, 100, 0);
    f->AddNode(2, 150, 100, 0);
    rec = &f->NodeInformation[0];
  }
  void Video(int id, int rate, bool avaliable = true, int until = -1, int inserted = 0) {
    ref::AddToVideoBuffer(*f, *rec, kReceivers, 2, 0, id, rate, avaliable, until, inserted);
  }
  void Data(int id, bool avaliable = true, int until = -1, int inserted = 0) {
    ref::AddToDataBuffer(*f, *rec, id, 2, 0, avaliable, until, inserted);
  }
};

// The warning comes with the append that takes the last element, once; a
// full buffer drops further packets and never grows past its capacity.
TEST_F(BuffersTest, FullBufferWarnsOnceAtCapacityAndDropsFurtherPackets) {
  struct Case {
    const char* warning;
    int capacity;
    std::function<void(int)> append;
    std::function<int()> count;
    std::function<int()> avaliable;
  };
  const Case cases[] = {
      {"Warning: VIDEO buffer is full", 5000, [&](int i) { Video(i, 0); },
       [&] { return rec->NumOfElementsAtVideoBuffer; },
       [&] { return rec->NumOfAvaliableElementsAtVideoBuffer; }},
      {"Warning: DATA buffer is full", 4000, [&](int i) { Data(i); },
       [&] { return rec->NumOfElementsAtDataBuffer; },
       [&] { return rec->NumOfAvaliableElementsAtDataBuffer; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    f.host.Clear();
    for (int i = 0; i < c.capacity - 1; ++i) c.append(i);
    EXPECT_EQ(f.host.Count(c.warning), 0);
    c.append(c.capacity - 1);
    EXPECT_EQ(f.host.Messages, std::vector<std::string>{c.warning});
    c.append(c.capacity);
    c.append(c.capacity + 1);
    EXPECT_EQ(c.count(), c.capacity);
    EXPECT_EQ(c.avaliable(), c.capacity);
    EXPECT_EQ(f.host.Messages.size(), 1u);
  }
  // Taking one out leaves room; filling it again warns again.
  ref::RemoveFromDataBuffer(*f, *rec, 0);
  EXPECT_EQ(f.host.Messages.size(), 1u);
  Data(9999);
  EXPECT_EQ(f.host.Count("Warning: DATA buffer is full"), 2);
  EXPECT_EQ(rec->DataBuffer[3999].dataPacketID, 9999);
}

TEST_F(BuffersTest, BlockedPacketIsReleasedWhenItsTimeIsReached) {
  Video(0, 0, false, 500);
  Data(7, false, 500);
  EXPECT_EQ(rec->NumOfElementsAtVideoBuffer, 1);
  EXPECT_EQ(rec->NumOfAvaliableElementsAtVideoBuffer, 0);
  EXPECT_EQ(rec->NumOfAvaliableElementsAtDataBuffer, 0);
  ref::ReleaseBlockedPackets(*f, 499);
  EXPECT_FALSE(rec->VideoBuffer[0].avaliable);
  EXPECT_FALSE(rec->DataBuffer[0].avaliable);
  ref::ReleaseBlockedPackets(*f, 500);
  EXPECT_TRUE(rec->VideoBuffer[0].avaliable);
  EXPECT_TRUE(rec->DataBuffer[0].avaliable);
  EXPECT_EQ(rec->NumOfAvaliableElementsAtVideoBuffer, 1);
  EXPECT_EQ(rec->NumOfAvaliableElementsAtDataBuffer, 1);
  EXPECT_EQ(rec->VideoBuffer[0].timeToBeReAvaliable, 500);  // kept
  ref::ReleaseBlockedPackets(*f, 600);                              // no second count
  EXPECT_EQ(rec->NumOfAvaliableElementsAtVideoBuffer, 1);
}

TEST_F(BuffersTest, RemovalTakesTheOldestMatchAndKeepsTheOrder) {
  // Two copies of packet 5 that differ only in their rate group.
  Video(4, 0);
  Video(5, 3, false, 900);
  Video(5, 0);
  Video(6, 0);
  Video(5, 0);
  ref::RemoveFromVideoBuffer(*f, *rec, 0, 5, 0);
  ASSERT_EQ(rec->NumOfElementsAtVideoBuffer, 4);
  const int ids[] = {4, 5, 6, 5};
  const int rates[] = {0, 3, 0, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(rec->VideoBuffer[i].videoPacketID, ids[i]);
    EXPECT_EQ(rec->VideoBuffer[i].TransmissionRate, rates[i]);
  }
  EXPECT_EQ(rec->NumOfAvaliableElementsAtVideoBuffer, 3);
  // A blocked element lowers only the element count.
  ref::RemoveFromVideoBuffer(*f, *rec, 0, 5, 3);
  EXPECT_EQ(rec->NumOfElementsAtVideoBuffer, 3);
  EXPECT_EQ(rec->NumOfAvaliableElementsAtVideoBuffer, 3);
  // Not in the buffer (other group, other rate): nothing changes.
  ref::RemoveFromVideoBuffer(*f, *rec, 1, 4, 0);
  ref::RemoveFromVideoBuffer(*f, *rec, 0, 4, 2);
  EXPECT_EQ(rec->NumOfElementsAtVideoBuffer, 3);

  Data(1);
  Data(2, false, 10);
  Data(3);
  ref::RemoveFromDataBuffer(*f, *rec, 2);
  EXPECT_EQ(rec->NumOfElementsAtDataBuffer, 2);
  EXPECT_EQ(rec->NumOfAvaliableElementsAtDataBuffer, 2);
  EXPECT_EQ(rec->DataBuffer[1].dataPacketID, 3);
  ref::RemoveFromDataBuffer(*f, *rec, 42);
  EXPECT_EQ(rec->NumOfElementsAtDataBuffer, 2);
}

TEST_F(BuffersTest, ElementRefersToTheReceiversListItWasGiven) {
  Video(0, 1);
  EXPECT_EQ(rec->VideoBuffer[0].RXnodes, kReceivers);
  EXPECT_EQ(rec->VideoBuffer[0].NumOfRXnodes, 2);
}

TEST_F(BuffersTest, FirstAvailableInsertionTimeSkipsBlockedElements) {
  Video(0, 0, false, 50, 10);
  Video(1, 0, true, -1, 20);
  Video(2, 0, true, -1, 30);
  Data(1, false, 50, 11);
  Data(2, true, -1, 21);
  EXPECT_EQ(ref::GetFirstAvailableVideoInsertionTime(*f, 1), 20);
  EXPECT_EQ(ref::GetFirstAvailableDataInsertionTime(*f, 1), 21);
}

TEST_F(BuffersTest, BulkResets) {
  Video(3, 2, false, 70, 40);
  Data(8, false, 70, 40);
  rec->VideoPacketReceptionTime[799] = 123;
  rec->IsDataSourceOn = true;
  rec->DataDestination = 2;

  // Emptying keeps the contents; the next append overwrites element 0.
  ref::EmptyAllBuffers(*f);
  EXPECT_EQ(rec->NumOfElementsAtVideoBuffer + rec->NumOfAvaliableElementsAtVideoBuffer +
                rec->NumOfElementsAtDataBuffer + rec->NumOfAvaliableElementsAtDataBuffer,
            0);
  EXPECT_EQ(rec->VideoBuffer[0].videoPacketID, 3);
  Video(9, 1);
  EXPECT_EQ(rec->VideoBuffer[0].videoPacketID, 9);
  EXPECT_EQ(rec->NumOfElementsAtVideoBuffer, 1);

  // The video reset leaves the data buffer and the data source alone.
  Data(8, false, 70, 40);
  ref::ClearAllVideoBuffers(*f);
  EXPECT_EQ(rec->NumOfElementsAtVideoBuffer, 0);
  EXPECT_EQ(rec->VideoBuffer[0].videoPacketID, -1);
  EXPECT_EQ(rec->VideoBuffer[0].insertionTime, 0);  // kept
  EXPECT_EQ(rec->VideoPacketReceptionTime[799], -1);
  EXPECT_EQ(rec->NumOfElementsAtDataBuffer, 1);
  EXPECT_TRUE(rec->IsDataSourceOn);

  ref::ResetAllBuffers(*f);
  EXPECT_EQ(rec->NumOfElementsAtDataBuffer, 0);
  EXPECT_EQ(rec->DataBuffer[0].dataPacketID, -1);
  EXPECT_TRUE(rec->DataBuffer[0].avaliable);
  EXPECT_EQ(rec->DataBuffer[0].timeToBeReAvaliable, -1);
  EXPECT_EQ(rec->DataBuffer[0].insertionTime, 40);  // kept
  EXPECT_FALSE(rec->IsDataSourceOn);
  EXPECT_EQ(rec->DataDestination, -1);
}

}  // namespace
}  // namespace tess::test
