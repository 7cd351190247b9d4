// `tessaran-cli simulate FILE --algorithm N [--source S] [--k K] [--simulations N]
// [--data-traffic on|off] [--multicast-rate R]`: loads a topology and runs the
// simulations of one topology the way an experiment does (reset, one
// simulation of group 0, the receivers, the figures), printing each
// simulation's delay, jitter, throughput, coverage and delivery ratio and
// their mean. The generator starts from the same
// state at every start, so the same input prints the same bytes.
#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>

#include "cli/Cli.h"

namespace tess::cli {

namespace {

struct SimulateOptions {
  std::string file;
  std::string algorithm;
  std::string source = "12";
  std::string k = "1";
  int simulations = 0;  // 0: NumOfSimulationsPerTopology
  std::string dataTraffic = "on";
  std::string multicastRate = "1";
};

void PrintFigures(std::ostream& out, float delay, float jitter, float throughput, float coverage,
                  float delivery) {
  out << "delay " << FloatToStr(delay) << " us, jitter " << FloatToStr(jitter)
      << " us, throughput " << FloatToStr(throughput) << " kbit/s, coverage "
      << FloatToStr(coverage) << " %, delivery " << FloatToStr(delivery) << " %\n";
}

int RunSimulate(const Context& ctx, const SimulateOptions& opt) {
  std::ostream& out = *ctx.out;
  std::ostream& err = *ctx.err;
  CliHost host(err, Interrupted);
  host.Quiet = true;  // the summary lists the messages
  auto form = std::make_unique<TForm1>(host, ctx.Set());
  TForm1& f = *form;

  std::string error;
  if (!LoadTopology(f, opt.file, error)) {
    err << "error: " << OneLine(error) << "\n";
    return 1;
  }
  f.AssignEdgeRateGroups();
  f.ComboBoxAlgorithmSet.SetItemIndex(AlgorithmItemOf(opt.algorithm));
  f.Edit1.Text = opt.source;
  f.Edit2.Text = opt.k;
  f.DataTrafficEnabled = opt.dataTraffic == "on";
  f.ComboBoxFixRateSelection.SetItemIndex(MulticastRateItemOf(opt.multicastRate));
  const int S = opt.simulations > 0 ? opt.simulations : f.NumOfSimulationsPerTopology;

  out << "file: " << opt.file << "\n";
  out << "algorithm: " << f.ComboBoxAlgorithmSet.ItemIndex + 1 << " ("
      << f.ComboBoxAlgorithmSet.Text << ")\n";
  out << "source: " << f.Edit1.Text << "\n";
  out << "initial K: " << f.Edit2.Text << "\n";
  out << "data traffic: " << (f.DataTrafficEnabled ? "on" : "off") << "\n";
  out << "multicast rate: " << f.ComboBoxFixRateSelection.Text << "\n";
  out << "simulations: " << S << "\n";

  int done = 0;
  const bool ran = f.Invoke([&] {
    for (int s = 0; s < S; ++s) {
      f.PrepareSimulation();
      f.RunSimulation(0);
      f.BuildVideoReceiverList(0);
      f.ComputeSimulationStatistics(s);
      out << "simulation " << s + 1 << " (K " << f.CurrentK << ", " << f.SimulationEventCount
          << " events): ";
      PrintFigures(out, f.DelayOfSimulation[s], f.JitterOfSimulation[s],
                   f.ThroughputOfSimulation[s], f.CoverageOfSimulation[s],
                   f.DeliveryRatioOfSimulation[s]);
      ++done;
    }
  });
  if (done > 0) {
    // The mean over the simulations run, summed in order as the experiment
    // averages a topology.
    float delay = 0, jitter = 0, throughput = 0, coverage = 0, delivery = 0;
    for (int s = 0; s < done; ++s) {
      delay += f.DelayOfSimulation[s];
      jitter += f.JitterOfSimulation[s];
      throughput += f.ThroughputOfSimulation[s];
      coverage += f.CoverageOfSimulation[s];
      delivery += f.DeliveryRatioOfSimulation[s];
    }
    out << "average: ";
    PrintFigures(out, delay / done, jitter / done, throughput / done, coverage / done,
                 delivery / done);
  }
  PrintMessages(out, host.Messages);
  if (!ran) {
    if (Interrupted()) {
      err << "stopped after " << done << " of " << S << " simulations\n";
      return 130;
    }
    return 1;
  }
  return host.Messages.empty() ? 0 : 2;
}

}  // namespace

void AddSimulateCommand(CLI::App& app, Context& ctx, Handler& handler) {
  auto opt = std::make_shared<SimulateOptions>();
  CLI::App* sub = app.add_subcommand(
      "simulate", "Run the simulations of one topology as an experiment does and print each "
                  "simulation's delay, jitter, throughput, coverage and delivery ratio and their "
                  "mean");
  sub->add_option("FILE", opt->file, "Topology text file")->required();
  AddAlgorithmOption(*sub, opt->algorithm);
  sub->add_option("--source", opt->source, "Source node (text of \"Source Node #\")")
      ->capture_default_str();
  sub->add_option("--k", opt->k, "Initial K (text of \"Initial K value\")")->capture_default_str();
  sub->add_option("--simulations", opt->simulations,
                  "Simulations to run (default: NumOfSimulationsPerTopology, 10; at most 10)")
      ->check(CLI::Range(1, NUM_SIMULATIONS_CAP));
  sub->add_option("--data-traffic", opt->dataTraffic, "Background data traffic of the run")
      ->check(CLI::IsMember({"on", "off"}))
      ->capture_default_str();
  AddMulticastRateOption(*sub, opt->multicastRate);
  sub->callback(
      [&ctx, &handler, opt] { handler = [&ctx, opt] { return RunSimulate(ctx, *opt); }; });
}

}  // namespace tess::cli
