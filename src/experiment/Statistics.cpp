// The figures of a simulation (delay, jitter, throughput and coverage of the
// video receivers, and the share of the video packets the covered receivers
// received), their mean over the simulations of a topology, and the
// five-line result file of a trial. Figures are single-precision floats.
//
// Every figure is a finite number, also where a mean would have nothing to
// divide by:
// - delay and jitter are means over the covered receivers that received at
//   least one measured packet (a receiver without packets has no delay);
//   0 when there is no such receiver;
// - throughput is a mean over all covered receivers; a receiver with fewer
//   than two packets (or whose first and last packet arrived at the same
//   time) spans no time and contributes 0; 0 when no receiver is covered;
// - coverage is counted x 100 / receivers in whole numbers (1 of 3 covered
//   is 33, 2 of 3 is 66), and 100 when the group has no receiver (nothing
//   is left to cover), as the coverage figure of the routing says;
// - the delivery ratio is the packets received by the covered receivers
//   over 800 per covered receiver, in percent; with no covered receiver it
//   is 0, and 100 when the group has no receiver at all.
#include <algorithm>
#include <cstdlib>

#include "app/Unit1.h"

namespace tess {

void TForm1::ComputeSimulationStatistics(int s) {
  if (s < 0 || s >= MAX_SIMULATIONS_PER_TOPOLOGY)
    throw Exception("Simulation index " + IntToStr(s) + " is outside the statistics table");
  const int N = std::min(VideoDuration * VideoPacketsPerSecond, Cap.receptionTimes);
  int counted = 0;
  int withPackets = 0;
  long long received = 0;  // measured packets of every covered receiver
  float delaySum = 0, jitterSum = 0, throughputSum = 0;
  for (int v = 0; v < NumOfVideoReceivers; ++v) {
    const int r = VideoReceiverList[v];
    if (!IsCovered[r - 1]) continue;
    ++counted;
    const int* times = NodeInformation[r - 1].VideoPacketReceptionTime;
    float sumD = 0, sumJ = 0;
    int n = 0;
    int previousDelay = 0;  // delay of the last packet received so far
    int firstTime = -1, lastTime = -1;
    for (int i = 0; i < N; ++i) {
      if (times[i] == -1) continue;
      // The delay counts from the packet's expected generation time.
      const int expected = VideoStartTime * 1000000 + i * VideoPacketInterval;
      const int D = times[i] - expected;
      sumD += D;
      // The first packet received has no jitter term; a later one is
      // compared with the last packet received before it, so a lost packet
      // does not break the chain.
      if (n > 0) sumJ += std::abs(D - previousDelay);
      previousDelay = D;
      if (n == 0) firstTime = times[i];
      lastTime = times[i];
      ++n;
    }
    received += n;
    if (n > 0) {
      ++withPackets;
      delaySum += sumD / n;
      jitterSum += sumJ / n;
    }
    // From the first to the last packet the receiver actually received.
    if (n >= 2 && lastTime != firstTime)
      throughputSum += (static_cast<float>((n - 1) * PacketSizeKbit) * 1000000.0f) /
                       static_cast<float>(lastTime - firstTime);
  }
  DelayOfSimulation[s] = withPackets > 0 ? delaySum / withPackets : 0.0f;
  JitterOfSimulation[s] = withPackets > 0 ? jitterSum / withPackets : 0.0f;
  ThroughputOfSimulation[s] = counted > 0 ? throughputSum / counted : 0.0f;
  CoverageOfSimulation[s] =
      NumOfVideoReceivers > 0 ? static_cast<float>(counted * 100 / NumOfVideoReceivers) : 100.0f;
  DeliveryRatioOfSimulation[s] =
      counted > 0 ? static_cast<float>(received) * 100.0f / static_cast<float>(N * counted)
                  : (NumOfVideoReceivers > 0 ? 0.0f : 100.0f);
}

void TForm1::AverageOverSimulations(int t) {
  if (t < 0 || t > Cap.topologies)
    throw Exception("Topology index " + IntToStr(t) + " is outside the result table");
  const int S = std::min(NumOfSimulationsPerTopology, MAX_SIMULATIONS_PER_TOPOLOGY);
  float delay = 0, jitter = 0, throughput = 0, coverage = 0, delivery = 0;
  for (int s = 0; s < S; ++s) {
    delay += DelayOfSimulation[s];
    jitter += JitterOfSimulation[s];
    throughput += ThroughputOfSimulation[s];
    coverage += CoverageOfSimulation[s];
    delivery += DeliveryRatioOfSimulation[s];
  }
  if (S < 1) return;
  AvgDelayOfTopology[t] = delay / S;
  AvgJitterOfTopology[t] = jitter / S;
  AvgThroughputOfTopology[t] = throughput / S;
  AvgCoverageOfTopology[t] = coverage / S;
  AvgDeliveryRatioOfTopology[t] = delivery / S;
}

void TForm1::WriteResultFile(const std::string& fileName) {
  const int topologies = std::clamp(TopologyCounter, 0, Cap.topologies);
  std::string lines[5];
  for (int t = 0; t < topologies; ++t) {
    lines[0] += IntToStr(NonGWNodeNumOfTopology[t]) + " ";
    lines[1] += FloatToStr(AvgThroughputOfTopology[t]) + " ";
    lines[2] += FloatToStr(AvgDelayOfTopology[t]) + " ";
    lines[3] += FloatToStr(AvgJitterOfTopology[t]) + " ";
    lines[4] += FloatToStr(AvgCoverageOfTopology[t]) + " ";
  }
  MemoForMatlabData.Lines.Clear();
  for (const std::string& line : lines) MemoForMatlabData.Lines.Add(line);
  // The plotting tool reads decimal points whatever the locale writes.
  for (int i = 0; i < MemoForMatlabData.Lines.Count(); ++i) {
    std::string& line = MemoForMatlabData.Lines[i];
    for (std::string next = StringReplace(line, ",", ".", false); next != line;
         next = StringReplace(line, ",", ".", false))
      line = next;
  }
  MemoForMatlabData.Lines.SaveToFile(PathOf(fileName));
}

}  // namespace tess
