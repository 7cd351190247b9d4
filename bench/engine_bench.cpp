// Whole simulations of the reference engine and the simulation class side by
// side on the same inputs: for every case, simulations per second and events
// (passes of the run loop) per second of each engine, and the ratio of the
// class to the reference; at the end the median and lowest ratios, the
// median per network size, and the peak resident memory of each engine. Each
// case runs on each engine in a child process of its own, the engines one
// after the other, so that each peak is its own and a change of the
// machine's load meets both alike. The figures of every simulation
// (statistics, event count, generator draws) of both engines are compared: a
// difference is reported and makes the exit status 1.
//
// What is timed is a simulation as an experiment runs it, thousands in one
// process: each child of a sparse case first runs one simulation of the case
// untimed (the first run of a process takes its tables' memory from the
// system), then the timed ones. A sparse case runs in several rounds, the two engines one after
// the other in each, and each engine's fastest round counts: a simulation of
// a small network takes a few milliseconds, and on a shared machine a single
// one says more about the neighbours' load than about the engine. (The
// saturated cases take the reference minutes: they run one round.)
//
// The topologies are the bundled base networks grown with the random
// placement of the topology sets (4 connected nodes a step) to about 10, 26
// and 42 non-gateway nodes with parameter set A and 92 with set B, run for
// every routing variant; then saturated cases, where the data sources stay ON
// with probability 0.9 and turn ON with 0.5.
//
// Usage: engine_bench [simulations per case, default 1] [sparse] [--rounds R]
// ("sparse" leaves out the saturated cases, which take the reference minutes;
// R rounds of each sparse case, default 3, 1 for the figures of one run)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ReferenceEngine.h"
#include "app/Unit1.h"
#include "BenchSupport.h"

namespace {
using tess::bench::CountingHost;
using tess::bench::StatusKb;



// The base network grown until it has at least `nonGW` non-gateway nodes, as
// topology text.
std::string GrownTopology(tess::ParameterSet set, const char* base, int nonGW) {
  CountingHost host;
  auto f = std::make_unique<tess::TForm1>(host, set);
  f->MemoNodeText.Lines.LoadFromFile(std::string(TESSARAN_EXAMPLES) + "/" + base);
  f->ParseTopologyText();
  while (f->NumOfNonGWNodes < nonGW) f->PlaceRandomNodes();
  f->BuildTopologyText();
  return f->MemoNodeText.Lines.Text();
}

struct Case {
  tess::ParameterSet set;
  const char* base;
  int nonGW;
  int variant;
  bool saturated;
};

// What one engine did on one case.
struct Outcome {
  double seconds = 0;
  unsigned long long events = 0;
  unsigned long long draws = 0;
  unsigned long long fingerprint = 0;  // of the statistics and the generator
  int nonGW = 0;
  float coverage = 0;
};

unsigned long long Mix(unsigned long long h, unsigned long long v) {
  return (h ^ v) * 1099511628211ull + 0x9e3779b97f4a7c15ull;
}

unsigned long long Bits(float x) {
  unsigned u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

enum class Engine { Reference, Class };

Outcome Run(const Case& c, const std::string& text, Engine engine, int S) {
  CountingHost host;
  auto form = std::make_unique<tess::TForm1>(host, c.set);
  tess::TForm1& f = *form;
  f.MemoNodeText.Lines.SetText(text);
  f.ParseTopologyText();
  f.AssignEdgeRateGroups();
  f.ComboBoxAlgorithmSet.SetItemIndex(c.variant);
  if (c.saturated) {
    f.OnToOnProbability = 0.9f;
    f.OffToOnProbability = 0.5f;
  }
  auto simulate = [&](int s) {
    if (engine == Engine::Reference) {
      tess::ref::PrepareSimulation(f);
      tess::ref::RunSimulation(f, 0);
    } else {
      f.PrepareSimulation();
      f.RunSimulation(0);
    }
    f.BuildVideoReceiverList(0);
    f.ComputeSimulationStatistics(s);
  };
  // Untimed: the process's first run (and its draws, which both engines make
  // alike). A saturated run takes long enough for its first-run costs not to
  // count, and the reference's takes minutes: it runs timed only.
  if (!c.saturated) simulate(0);
  Outcome o;
  o.nonGW = f.NumOfNonGWNodes;
  const auto t0 = std::chrono::steady_clock::now();
  for (int s = 0; s < S; ++s) {
    simulate(s);
    o.events += f.SimulationEventCount;
    o.coverage += f.CoverageOfSimulation[s] / S;
  }
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  o.draws = f.RandomDrawCount;
  unsigned long long h = Mix(f.RandomDrawCount, f.RandomEngine());
  h = Mix(h, o.events);
  h = Mix(h, static_cast<unsigned long long>(host.Messages));
  for (int s = 0; s < S; ++s)
    for (float x : {f.DelayOfSimulation[s], f.JitterOfSimulation[s], f.ThroughputOfSimulation[s],
                    f.CoverageOfSimulation[s]})
      h = Mix(h, Bits(x));
  o.fingerprint = h;
  return o;
}

// Runs one case with one engine in a child process; the outcome and the
// child's peak memory come back through a pipe.
Outcome RunInChild(const Case& c, const std::string& text, Engine engine, int S, double& peakMb) {
  int fd[2];
  if (pipe(fd) != 0) std::exit(3);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    const Outcome o = Run(c, text, engine, S);
    const double mb = StatusKb("VmHWM:") / 1024.0;
    if (write(fd[1], &o, sizeof o) != sizeof o) _exit(3);
    if (write(fd[1], &mb, sizeof mb) != sizeof mb) _exit(3);
    _exit(0);
  }
  close(fd[1]);
  Outcome o;
  double mb = 0;
  if (read(fd[0], &o, sizeof o) != sizeof o) std::exit(3);
  if (read(fd[0], &mb, sizeof mb) != sizeof mb) std::exit(3);
  close(fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  peakMb = std::max(peakMb, mb);
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  int S = 1, rounds = 3;
  bool sparseOnly = false, haveS = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "sparse") {
      sparseOnly = true;
    } else if (a == "--rounds" && i + 1 < argc) {
      rounds = std::atoi(argv[++i]);
    } else if (!haveS && !a.empty() && a.find_first_not_of("0123456789") == std::string::npos) {
      S = std::atoi(a.c_str());
      haveS = true;
    } else {
      std::fprintf(stderr, "usage: engine_bench [simulations per case] [sparse] [--rounds R]\n");
      return 2;
    }
  }
  if (S < 1 || S > tess::NUM_SIMULATIONS_CAP) {
    std::fprintf(stderr, "simulations per case: 1..%d\n", tess::NUM_SIMULATIONS_CAP);
    return 2;
  }
  if (rounds < 1 || rounds > 100) {
    std::fprintf(stderr, "rounds: 1..100\n");
    return 2;
  }
  struct Size {
    tess::ParameterSet set;
    const char* base;
    int nonGW;
    bool saturated;
  } sizes[] = {{tess::ParameterSet::A, "base-a.txt", 10, false},
               {tess::ParameterSet::A, "base-a.txt", 26, false},
               {tess::ParameterSet::A, "base-a.txt", 42, false},
               {tess::ParameterSet::B, "base-b.txt", 92, false},
               {tess::ParameterSet::A, "base-a.txt", 26, true},
               {tess::ParameterSet::B, "base-b.txt", 44, true}};
  std::vector<Case> cases;
  std::vector<std::string> texts;
  for (const Size& size : sizes) {
    if (sparseOnly && size.saturated) continue;
    const std::string text = GrownTopology(size.set, size.base, size.nonGW);
    // The saturated cases take every second variant: the reference needs
    // seconds for each.
    for (int v = size.saturated ? 1 : 0; v < 8; v += size.saturated ? 2 : 1) {
      cases.push_back({size.set, size.base, size.nonGW, v, size.saturated});
      texts.push_back(text);
    }
  }
  // Case by case, the two engines one after the other: a change of the
  // machine's load meets both alike.
  double refPeak = 0, fastPeak = 0;
  bool roundsAgree = true;
  std::vector<Outcome> ref, fast;
  for (size_t i = 0; i < cases.size(); ++i) {
    const int R = cases[i].saturated ? 1 : rounds;
    for (int round = 0; round < R; ++round) {
      const Outcome r = RunInChild(cases[i], texts[i], Engine::Reference, S, refPeak);
      const Outcome q = RunInChild(cases[i], texts[i], Engine::Class, S, fastPeak);
      if (round == 0) {
        ref.push_back(r);
        fast.push_back(q);
        continue;
      }
      // Every round computes the same figures; the fastest counts.
      if (r.fingerprint != ref.back().fingerprint || q.fingerprint != fast.back().fingerprint) {
        std::fprintf(stderr, "case %zu: round %d gave other figures\n", i, round + 1);
        roundsAgree = false;
      }
      ref.back().seconds = std::min(ref.back().seconds, r.seconds);
      fast.back().seconds = std::min(fast.back().seconds, q.seconds);
    }
  }

  std::printf("sparse cases: each engine's fastest of %d rounds, %d timed simulation(s) after one "
              "untimed; saturated cases: one round of %d timed simulation(s)\n",
              rounds, S, S);
  std::printf("%-3s %-5s %-3s %-16s %4s %9s %9s %10s %10s %8s %7s %8s %s\n", "set", "nonGW",
              "sat", "variant", "sims", "ref sim/s", "class s/s", "ref ev/s", "class ev/s",
              "events", "ratio", "coverage", "same");
  std::vector<double> ratios, ratiosSaturated;
  // The ratios of the sparse cases by network size (non-GW nodes).
  std::vector<std::pair<int, std::vector<double>>> bySize;
  bool allSame = roundsAgree;
  CountingHost host;
  auto names = std::make_unique<tess::TForm1>(host);  // for the variant names
  for (size_t i = 0; i < cases.size(); ++i) {
    const Outcome& r = ref[i];
    const Outcome& q = fast[i];
    const bool same = r.fingerprint == q.fingerprint && r.events == q.events && r.draws == q.draws;
    allSame = allSame && same;
    const double ratio = r.seconds / q.seconds;
    ratios.push_back(ratio);
    if (cases[i].saturated) {
      ratiosSaturated.push_back(ratio);
    } else {
      auto it = std::find_if(bySize.begin(), bySize.end(),
                             [&](const auto& e) { return e.first == r.nonGW; });
      if (it == bySize.end()) it = bySize.insert(bySize.end(), {r.nonGW, {}});
      it->second.push_back(ratio);
    }
    names->ComboBoxAlgorithmSet.SetItemIndex(cases[i].variant);
    std::printf("%-3s %-5d %-3s %-16s %4d %9.2f %9.2f %10.0f %10.0f %8llu %6.1fx %7.1f%% %s\n",
                tess::ParameterSetName(cases[i].set), r.nonGW, cases[i].saturated ? "yes" : "no",
                names->ComboBoxAlgorithmSet.Text.c_str(), S, S / r.seconds, S / q.seconds,
                r.events / r.seconds, q.events / q.seconds, r.events / S, ratio, r.coverage,
                same ? "yes" : "NO");
  }
  auto median = [](std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  };
  double refTotal = 0, fastTotal = 0;
  unsigned long long events = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    refTotal += ref[i].seconds;
    fastTotal += fast[i].seconds;
    events += ref[i].events;
  }
  std::printf("median ratio of the class to the reference (simulations per second): %.1fx over %zu "
              "cases (lowest %.1fx), %.1fx over the %zu saturated cases\n",
              median(ratios), ratios.size(),
              ratios.empty() ? 0.0 : *std::min_element(ratios.begin(), ratios.end()),
              median(ratiosSaturated), ratiosSaturated.size());
  std::printf("median ratio by size (sparse):");
  for (const auto& [nonGW, r] : bySize) std::printf("  %d non-GW %.1fx", nonGW, median(r));
  std::printf("\n");
  std::printf("whole suite: %llu events; reference %.2f s (%.2f M events/s), class %.2f s (%.2f M "
              "events/s)\n",
              events, refTotal, events / refTotal / 1e6, fastTotal, events / fastTotal / 1e6);
  std::printf("peak resident memory (VmHWM): reference %.1f MB, class %.1f MB\n", refPeak,
              fastPeak);
  std::printf("outputs %s\n", allSame ? "identical" : "DIFFER");
  return allSame ? 0 : 1;
}
