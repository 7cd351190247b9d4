// The event list of a run: unordered times, a time possibly listed several
// times; the clock takes the first smallest entry (lowest index among equals)
// and passes an instant once per stored copy. The list holds at most
// MaxNumOfTimeValues entries: when full, a further copy of a listed time is not
// stored, a new time takes the place of a repeated copy, and only when every
// entry is distinct is the new time dropped (the caller warns once per
// simulation). The simulation class keeps its list by these rules, as the
// reference engine (the tests' oracle) keeps the form's.
#pragma once

#include "app/Parameters.h"

namespace tess::events {

inline bool Holds(const int* times, int count, int t) {
  for (int i = 0; i < count; ++i)
    if (times[i] == t) return true;
  return false;
}

// t into a full list of `count` entries, as the rules above say.
inline void PlaceInFullList(int* times, int count, int t) {
  if (Holds(times, count, t)) return;  // the instant is still visited
  for (int i = 0; i < count; ++i)
    for (int j = i + 1; j < count; ++j)
      if (times[i] == times[j]) {
        times[j] = t;  // give up one repeated pass of an instant
        return;
      }
}

// The index of the first smallest entry, -1 for an empty list.
inline int Earliest(const int* times, int count) {
  if (count < 1) return -1;
  int mi = 0, m = times[0];
  for (int i = 1; i < count; ++i)
    if (times[i] < m) {
      m = times[i];
      mi = i;
    }
  return mi;
}

// Takes entry i out; the last entry moves into its place.
inline void Remove(int* times, int& count, int i) { times[i] = times[--count]; }

}  // namespace tess::events
