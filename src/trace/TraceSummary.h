// What a trace says in figures: per node its sends, airtime, queues and
// losses, per video receiver its delays, and the simulation's figures
// recomputed from the rows as the statistics compute them (the same
// single-precision sums in the same order, so they equal the result files').
#pragma once

#include <string>
#include <vector>

#include "trace/TraceReader.h"

namespace tess::trace {

struct NodeSummary {
  int node = 0;
  long long videoSends = 0, dataSends = 0;
  long long airtimeUs = 0;
  double airtimeShare = 0;             // % of the simulated time the node is on air
  int peakVideo = 0, peakData = 0;     // packets queued at most
  double meanVideo = 0, meanData = 0;  // packets queued, averaged over the simulated time
  long long videoDrops = 0, dataDrops = 0;
};

struct ReceiverSummary {
  int node = 0;
  bool covered = false;
  int packets = 0;                               // measured video packets received
  float delay = 0, jitter = 0, throughput = 0;   // as the statistics compute them (us, us, kbit/s)
  int p50 = kEmpty, p95 = kEmpty, p99 = kEmpty;  // delay percentiles (us), nearest rank
  int maxDelay = kEmpty;
};

struct Summary {
  int durationUs = 0;
  std::vector<NodeSummary> nodes;          // the network's nodes, in header order
  std::vector<ReceiverSummary> receivers;  // the group's video receivers
  // The simulation's figures from the rows.
  float delay = 0, jitter = 0, throughput = 0, coverage = 0, delivery = 0;
};

Summary Summarise(const Trace& t);
std::string SummaryText(const Trace& t, const Summary& s);
// Two tables: nodes, then receivers, each with its header line.
std::string SummaryCsv(const Summary& s);

}  // namespace tess::trace
