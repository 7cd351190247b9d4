// Small helpers for tests that drive the island records by hand (the program
// itself never fills them) and predict draws of the form's generator.
#pragma once

#include <initializer_list>
#include <random>

#include "app/Unit1.h"

namespace tess::test {

// Island k (1..3) gets the members in this order, a weight and an average
// throughput; the throughput table is refreshed to show them.
inline void SetIsland(TForm1& f, int k, std::initializer_list<int> members, int weight = 0,
                      float avg = 1.0f, float airtime = 0.0f) {
  TIslandInformation& isl = f.IslandInformation[k - 1];
  int p = 0;
  for (int m : members) isl.IslandMembers[p++] = m;
  isl.NumOfIslandMembers = p;
  isl.NumOfIslandNodes = weight;
  isl.IslandAvgThroughput = avg;
  isl.IslandAirtimeSum = airtime;
  f.RefreshThroughputTable();
}

// The value RandomBelow(n) gives next, drawn from a copy of the generator.
inline int NextBelow(std::mt19937& copy, int n) {
  return static_cast<int>((copy() >> 1) % static_cast<unsigned>(n));
}

}  // namespace tess::test
