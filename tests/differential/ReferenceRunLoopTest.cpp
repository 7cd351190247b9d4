// The reference engine's event list and candidate list, step by step: the
// rules the simulation class is held to by the differential tests.
#include <gtest/gtest.h>

#include <algorithm>

#include "ReferenceEngine.h"
#include "engine/EngineFixture.h"

namespace tess::test {
namespace {

const char* kNoTimeLeft = "NumOfTimeValuesToBeJumped<0, hence returning -1";

void SetTimes(TForm1& f, std::initializer_list<int> times) {
  f.NumOfTimeValuesToBeJumped = 0;
  for (int t : times) ref::AppendTimeValue(f, t);
}
std::vector<int> Times(const TForm1& f) {
  return {f.TimeValuesToBeJumped.data(), f.TimeValuesToBeJumped + f.NumOfTimeValuesToBeJumped};
}

// The first smallest entry goes first, the last entry takes its place, and
// each copy of a time is returned once.
TEST(EventList, SmallestFirstOncePerCopy) {
  TestForm f;
  f->DataTrafficEnabled = false;
  SetTimes(*f, {500, 300, 300, 700});
  EXPECT_EQ(ref::NextTimeValue(*f), 300);
  EXPECT_EQ(Times(*f), (std::vector<int>{500, 700, 300}));
  EXPECT_EQ(ref::NextTimeValue(*f), 300);
  EXPECT_EQ(Times(*f), (std::vector<int>{500, 700}));
  EXPECT_EQ(ref::NextTimeValue(*f), 500);
  EXPECT_EQ(ref::NextTimeValue(*f), 700);
  EXPECT_TRUE(f.host.Messages.empty());
  // Nothing left and no data slot: -1 with the message; the count stays 0.
  EXPECT_EQ(ref::NextTimeValue(*f), -1);
  EXPECT_EQ(ref::NextTimeValue(*f), -1);
  EXPECT_EQ(f->NumOfTimeValuesToBeJumped, 0);
  EXPECT_EQ(f.host.Count(kNoTimeLeft), 2);
}

TEST(EventList, EarlierDataSlotIsTakenWithoutTouchingTheList) {
  TestForm f;
  SetTimes(*f, {500, 900});
  f->NextDataSlotTime = 200;
  EXPECT_EQ(ref::NextTimeValue(*f), 200);
  EXPECT_EQ(f->NumOfTimeValuesToBeJumped, 2);
  f->NextDataSlotTime = 500;  // not earlier: the listed time is taken
  EXPECT_EQ(ref::NextTimeValue(*f), 500);
  EXPECT_EQ(Times(*f), (std::vector<int>{900}));
  f->NumOfTimeValuesToBeJumped = 0;
  f->NextDataSlotTime = 13000;  // an empty list still leaves the data slot
  EXPECT_EQ(ref::NextTimeValue(*f), 13000);
  EXPECT_TRUE(f.host.Messages.empty());
}

TEST(EventList, AddIfAbsentKeepsOneCopy) {
  TestForm f;
  SetTimes(*f, {40, 40});
  ref::AddTimeValueIfAbsent(*f, 40);
  ref::AddTimeValueIfAbsent(*f, 41);
  ref::AddTimeValueIfAbsent(*f, 41);
  EXPECT_EQ(Times(*f), (std::vector<int>{40, 40, 41}));
}

// A full list never grows: a further copy of a listed time is not stored, a
// new time replaces a repeated copy, and with all times distinct it is lost;
// one warning per simulation.
TEST(EventList, FullListKeepsItsCapacity) {
  TestForm f;
  f->NumOfTimeValuesToBeJumped = 0;
  for (int i = 0; i < TIME_VALUES_CAP; ++i) ref::AppendTimeValue(*f, 1000 + i);
  ref::AppendTimeValue(*f, 1000);
  ref::AppendTimeValue(*f, 5);
  EXPECT_EQ(f->NumOfTimeValuesToBeJumped, TIME_VALUES_CAP);
  auto times = Times(*f);
  EXPECT_EQ(std::count(times.begin(), times.end(), 1000), 1);
  EXPECT_EQ(std::count(times.begin(), times.end(), 5), 0);
  f->TimeValuesToBeJumped[TIME_VALUES_CAP - 1] = 1000;  // a repeated copy
  ref::AppendTimeValue(*f, 7);
  times = Times(*f);
  EXPECT_EQ(std::count(times.begin(), times.end(), 7), 1);
  EXPECT_EQ(std::count(times.begin(), times.end(), 1000), 1);
  EXPECT_EQ(f->NumOfTimeValuesToBeJumped, TIME_VALUES_CAP);
  EXPECT_EQ(f.host.Messages, std::vector<std::string>{"Warning: event time list is full"});
}

TEST(Candidates, ListRemovalAndPruning) {
  TestForm f;
  for (int n = 1; n <= 4; ++n) f->AddNode(n, 100 * n, 100, 0);
  f->AddNode(5, 600, 100, 0);
  for (int n = 1; n <= 4; ++n) ref::AddToDataBuffer(*f, f->NodeInformation[n - 1], n, 1, 0, true, -1, 0);
  ref::AddToDataBuffer(*f, f->NodeInformation[4], 9, 1, 0, false, 50, 0);  // blocked only
  ref::BuildCandidateList(*f);
  const int* list = f->ListOfNodesWhichHasDataToSendAndAvailableToTransmit;
  int& count = f->NumOfNodesWhichHasDataToSendAndAvailableToTransmit;
  EXPECT_EQ(std::vector<int>(list, list + count), (std::vector<int>{1, 2, 3, 4}));
  ref::RemoveCandidate(*f, 2);
  ref::RemoveCandidate(*f, 9);
  EXPECT_EQ(std::vector<int>(list, list + count), (std::vector<int>{1, 4, 3}));
  // 4 and then 3 (moved into its place) have nothing left.
  for (int n : {3, 4}) f->NodeInformation[n - 1].NumOfAvaliableElementsAtDataBuffer = 0;
  ref::PruneCandidates(*f);
  EXPECT_EQ(std::vector<int>(list, list + count), (std::vector<int>{1}));
}

}  // namespace
}  // namespace tess::test
