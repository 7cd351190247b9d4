// `tessaran-cli simulate FILE --algorithm N [--source S] [--k K] [--simulations N]
// [--data-traffic on|off] [--multicast-rate R] [--format text|csv|json]`: loads a
// topology, checks it as every run does, and runs the
// simulations of one topology the way an experiment does (reset, one
// simulation of group 0, the receivers, the figures), printing each
// simulation's delay, jitter, throughput, coverage and delivery ratio and
// their mean (csv: a row a simulation; json: one object). The model's
// messages go to stderr by kind; a simulation whose final routing found no
// UGW is marked "routing failed" and makes the exit status 4. The generator
// starts from the same state at every start, so the same input prints the
// same bytes.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "app/Files.h"
#include "topology/TopologyFile.h"
#include "trace/TraceState.h"
#include "trace/TraceWriter.h"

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
  std::string format = "text";
  bool acceptNetworkProblems = false;
  std::string trace;        // file of the trace, empty: none
  int traceSimulation = 1;  // the simulation traced
  std::string state;        // the generators' state of a batch's simulation
};

// The results of one simulation, or their mean: delay and jitter in microseconds, throughput in
// kbit/s, coverage and delivery in percent.
struct Figures {
  float delay = 0, jitter = 0, throughput = 0, coverage = 0, delivery = 0;
};

void PrintFigures(std::ostream& out, const Figures& x) {
  out << "delay " << FloatToStr(x.delay) << " us, jitter " << FloatToStr(x.jitter)
      << " us, throughput " << FloatToStr(x.throughput) << " kbit/s, coverage "
      << FloatToStr(x.coverage) << " %, delivery " << FloatToStr(x.delivery) << " %\n";
}

// The order must stay that of the csv header in RunSimulate: delay, jitter, throughput, coverage,
// delivery. Values pass through FloatToStr first, as in the text output, so the formats start from
// the same digits.
std::string CsvFigures(const Figures& x) {
  return JsonNumber(FloatToStr(x.delay)) + "," + JsonNumber(FloatToStr(x.jitter)) + "," + JsonNumber(FloatToStr(x.throughput)) +
         "," + JsonNumber(FloatToStr(x.coverage)) + "," + JsonNumber(FloatToStr(x.delivery));
}

// Returns the members without braces, so that they can be placed among the other members of a
// simulation's object or wrapped alone for the mean.
std::string JsonFigures(const Figures& x) {
  return "\"delay_us\": " + JsonNumber(FloatToStr(x.delay)) + ", \"jitter_us\": " + JsonNumber(FloatToStr(x.jitter)) +
         ", \"throughput_kbps\": " + JsonNumber(FloatToStr(x.throughput)) +
         ", \"coverage_percent\": " + JsonNumber(FloatToStr(x.coverage)) +
         ", \"delivery_percent\": " + JsonNumber(FloatToStr(x.delivery));
}

// What is kept of a finished simulation. The mean and the JSON document are made from these rows
// after the loop.
struct SimulationRow {
  int k = 0;
  long long events = 0;
  Figures figures;
  bool routingFailed = false;  // a model error came in it: the final routing had no UGW
};

// The source as a node of the network; the reason when it is none.
std::string SourceProblem(const TForm1& f, const std::string& source, const std::string& file) {
  // Nine digits always fit an int, so std::stoi below cannot throw. An empty text, "12a" or a
  // ten-digit number gets the first message; a number with no node in this network gets the
  // second.
  const bool digits = !source.empty() && source.size() <= 9 &&
                      source.find_first_not_of("0123456789") == std::string::npos;
  if (!digits) return "--source takes a node number, not \"" + source + "\"";
  const int n = std::stoi(source);
  // The range is tested first, so IsActiveNode is only asked about numbers from 1 to Cap.nodes.
  if (n < 1 || n > f.Cap.nodes || !f.IsActiveNode(n))
    return "--source " + source + ": " + file + " has no node " + source +
           " (give a node of the network)";
  return "";
}

// Everything that can be refused (file, source, network, state, trace number) is settled before
// the first line goes to stdout. The simulations then run, and the mean, the JSON document, the
// messages and the trace follow in that order.
int RunSimulate(const Context& ctx, const SimulateOptions& opt) {
  std::ostream& out = *ctx.out;
  std::ostream& err = *ctx.err;
  CliHost host(err, Interrupted);
  host.Quiet = true;  // shown by kind on stderr at the end
  auto form = std::make_unique<TForm1>(host, ctx.Set());
  TForm1& f = *form;

  std::string error;
  if (!LoadTopology(f, opt.file, error)) {
    err << "error: " << OneLine(error) << "\n";
    return exit_status::kFailed;
  }
  // Has to come before the network check, which converts the same text with std::stoi and relies
  // on it being a number.
  const std::string sourceProblem = SourceProblem(f, opt.source, opt.file);
  if (!sourceProblem.empty()) {
    err << "error: " << sourceProblem << "\n";
    return exit_status::kFailed;
  }
  // The check every run makes of a user's network, with this run's source
  // and K: a fault stops it before anything runs, unless accepted.
  NetworkCheckOptions check;
  check.set = ctx.Set();
  check.source = std::stoi(opt.source);
  // atoi gives 0 for text that is no number, and the maximum lifts that to 1: "3" checks with 3,
  // "abc" and "-2" with 1. This is for the check only; the form gets the text as typed.
  check.startK = std::max(1, std::atoi(opt.k.c_str()));
  const std::vector<NetworkProblem> problems = CheckNetworkFile(opt.file, opt.file, check);
  // Warnings alone never stop the run. Faults do, unless they were accepted.
  const bool stop = HasFaults(problems) && !opt.acceptNetworkProblems;
  int faults = 0;
  for (const NetworkProblem& p : problems) {
    // A fault is called an error only when it stops the run; once accepted it is printed as a
    // warning. With two faults and one warning not accepted, there are two error lines, one
    // warning line and a closing "has 2 problems".
    const bool fault = stop && !p.warning;
    faults += fault ? 1 : 0;
    err << (fault ? "error: " : "warning: ") << p.Text() << "\n";
  }
  if (stop) {
    err << "error: the network " << opt.file << " has " << faults
        << (faults == 1 ? " problem" : " problems")
        << " (above); nothing was run. Correct it (tessaran-cli topology --check lists every "
           "problem) or run with --accept-network-problems\n";
    return exit_status::kFailed;
  }
  f.AssignEdgeRateGroups();
  f.ComboBoxAlgorithmSet.SetItemIndex(AlgorithmItemOf(opt.algorithm));
  f.Edit1.Text = opt.source;
  f.Edit2.Text = opt.k;
  f.DataTrafficEnabled = opt.dataTraffic == "on";
  f.ComboBoxFixRateSelection.SetItemIndex(MulticastRateItemOf(opt.multicastRate));
  // 0 means that --simulations was not given, since the option takes 1 or more; the number then
  // comes from the form.
  const int S = opt.simulations > 0 ? opt.simulations : f.NumOfSimulationsPerTopology;
  const bool text = opt.format == "text";
  trace::BatchState state;
  // Parsed here and not by a check on the option, because the variant it names has to be compared
  // with the algorithm now set in the form.
  if (!opt.state.empty()) {
    std::string problem;
    if (!trace::ParseBatchState(opt.state, state, problem)) {
      err << "error: --state " << opt.state << ": " << problem << "\n";
      return exit_status::kFailed;
    }
    // A state that names no variant has nothing to compare. Otherwise variant 3 needs item index
    // 2, the index being counted from 0.
    if (state.variant > 0 && state.variant != f.ComboBoxAlgorithmSet.ItemIndex + 1) {
      err << "error: --state names variant " << state.variant << " but --algorithm is "
          << f.ComboBoxAlgorithmSet.ItemIndex + 1 << " (give the same variant)\n";
      return exit_status::kFailed;
    }
  }
  // The option's check knows only the general maximum. The real count is known here: with
  // --simulations 3, asking for simulation 5 is refused before anything runs.
  if (!opt.trace.empty() && opt.traceSimulation > S) {
    err << "error: --trace-simulation " << opt.traceSimulation << ": the run has " << S
        << (S == 1 ? " simulation" : " simulations") << " (give 1 to " << S << ")\n";
    return exit_status::kFailed;
  }
  // Stays null without --trace, and the code below uses that as the test for whether a trace is
  // wanted.
  std::unique_ptr<trace::Writer> writer;
  if (!opt.trace.empty()) {
    trace::Identity id;
    id.network = opt.file;
    try {
      // The checksum is taken over the bytes of the file as they are on disk, not over the
      // topology as loaded into the form.
      id.networkChecksum = ContentChecksum(ReadFileBytes(opt.file));
    } catch (const std::exception& e) {
      err << "error: " << OneLine(e.what()) << "\n";
      return exit_status::kFailed;
    }
    // Without --state the run has no place in a batch, so these members keep the values they were
    // constructed with.
    if (!opt.state.empty()) {
      id.seed = state.seed;
      id.trial = state.trial;
      id.topology = state.topology;
      id.simulation = state.simulation;
    }
    writer = std::make_unique<trace::Writer>(id);
  }

  // Text and csv print their heading now and a line after each simulation. JSON prints nothing
  // until the end, because it is a single object.
  if (text) {
    out << "file: " << opt.file << "\n";
    out << "algorithm: " << f.ComboBoxAlgorithmSet.ItemIndex + 1 << " ("
        << f.ComboBoxAlgorithmSet.Text << ")\n";
    out << "source: " << f.Edit1.Text << "\n";
    out << "initial K: " << f.Edit2.Text << "\n";
    out << "data traffic: " << (f.DataTrafficEnabled ? "on" : "off") << "\n";
    out << "multicast rate: " << f.ComboBoxFixRateSelection.Text << "\n";
    out << "simulations: " << S << "\n";
  } else if (opt.format == "csv") {
    out << "simulation,k,events,delay_us,jitter_us,throughput_kbps,coverage_percent,"
           "delivery_percent,routing_failed\n";
  }

  std::vector<SimulationRow> rows;
  // The result tells whether the loop ran to its end. A row is added as the last step of a round,
  // so after an early end rows holds whole simulations only.
  const bool ran = f.Invoke([&] {
    for (int s = 0; s < S; ++s) {
      // Marks where this simulation's messages begin. With 2 messages before and 5 after, only the
      // last three decide whether its routing failed.
      const size_t before = host.Messages.size();
      // Comes before the state is applied, so that nothing done in the preparation can disturb the
      // restored generators. The state is applied in every round, so with --state each simulation
      // starts from the same one.
      f.PrepareSimulation();
      // The traced simulation draws as it did in its batch when a state is given.
      if (!opt.state.empty()) trace::ApplyBatchState(f, state);
      // s counts from 0 and the option from 1, so the writer is attached in one round at most. It
      // is taken off right after the run, which keeps the evaluation below out of the trace.
      f.Trace = writer && s + 1 == opt.traceSimulation ? writer.get() : nullptr;
      f.RunSimulation(0);
      f.Trace = nullptr;
      // The figures are computed from the finished run, with the receiver list built first. They
      // land at index s of the form's arrays, where the row picks them up.
      f.BuildVideoReceiverList(0);
      f.ComputeSimulationStatistics(s);
      SimulationRow row;
      row.k = f.CurrentK;
      row.events = static_cast<long long>(f.SimulationEventCount);
      row.figures = {f.DelayOfSimulation[s], f.JitterOfSimulation[s], f.ThroughputOfSimulation[s],
                     f.CoverageOfSimulation[s], f.DeliveryRatioOfSimulation[s]};
      // One model error among this simulation's messages is enough to mark the row.
      for (size_t m = before; m < host.Messages.size(); ++m)
        row.routingFailed = row.routingFailed || IsModelError(host.Messages[m]);
      // Each result is printed as soon as it is there, so a run that is stopped has still shown
      // the simulations it finished.
      if (text) {
        out << "simulation " << s + 1 << " (K " << row.k << ", " << row.events << " events"
            << (row.routingFailed ? ", routing failed: model error" : "") << "): ";
        PrintFigures(out, row.figures);
      } else if (opt.format == "csv") {
        out << s + 1 << "," << row.k << "," << row.events << "," << CsvFigures(row.figures) << ","
            << (row.routingFailed ? 1 : 0) << "\n";
      }
      rows.push_back(row);
    }
  });
  const int done = static_cast<int>(rows.size());
  // The mean over the simulations run, summed in order as the experiment
  // averages a topology.
  Figures mean;
  // With no finished simulation there is nothing to divide by: the text shows no average and the
  // JSON mean becomes null.
  if (done > 0) {
    // Float sums depend on the order of the additions in their last digits, so the rows must not
    // be reordered here. Delays of 100 and 200 add up to 300 and give a mean of 150.
    for (const SimulationRow& r : rows) {
      mean.delay += r.figures.delay;
      mean.jitter += r.figures.jitter;
      mean.throughput += r.figures.throughput;
      mean.coverage += r.figures.coverage;
      mean.delivery += r.figures.delivery;
    }
    mean = {mean.delay / done, mean.jitter / done, mean.throughput / done, mean.coverage / done,
            mean.delivery / done};
    // Only the text gets an average line; csv stays one row a simulation, so a reader of the table
    // needs no special case for its end.
    if (text) {
      out << "average: ";
      PrintFigures(out, mean);
    }
  }
  // Also printed after an early end. It then lists the simulations that finished, and its mean is
  // over those alone.
  if (opt.format == "json") {
    out << "{\"file\": " << JsonString(opt.file)
        << ", \"algorithm\": " << f.ComboBoxAlgorithmSet.ItemIndex + 1
        << ", \"caption\": " << JsonString(f.ComboBoxAlgorithmSet.Text)
        << ", \"source\": " << JsonString(f.Edit1.Text)
        << ", \"initial_k\": " << JsonString(f.Edit2.Text)
        << ", \"data_traffic\": " << (f.DataTrafficEnabled ? "true" : "false")
        << ", \"multicast_rate\": " << JsonString(f.ComboBoxFixRateSelection.Text)
        << ", \"simulations\": [";
    for (int s = 0; s < done; ++s)
      out << (s ? ",\n  " : "\n  ") << "{\"simulation\": " << s + 1 << ", \"k\": " << rows[s].k
          << ", \"events\": " << rows[s].events << ", " << JsonFigures(rows[s].figures)
          << ", \"routing_failed\": " << (rows[s].routingFailed ? "true" : "false") << "}";
    out << (done ? "\n]" : "]") << ", \"mean\": ";
    // JsonFigures gives bare members, hence the braces here.
    out << (done ? "{" + JsonFigures(mean) + "}" : std::string("null"));
    out << ", \"messages\": [";
    for (size_t m = 0; m < host.Messages.size(); ++m)
      out << (m ? ", " : "") << "{\"text\": " << JsonString(OneLine(host.Messages[m]))
          << ", \"error\": " << (IsModelError(host.Messages[m]) ? "true" : "false") << "}";
    out << "]}\n";
  }
  // Follows the results so that the lines of the model come after them; the quiet setting is
  // passed on here as well.
  ShowModelMessages(err, host.Messages, Quiet());
  // The trace is written whole, and only of a simulation that ran to its end.
  if (writer && writer->Complete()) {
    try {
      WriteFileWhole(opt.trace, writer->Text());
    } catch (const std::exception& e) {
      // The figures are already on stdout by now, but a trace that could not be saved still makes
      // the command fail.
      err << "error: " << OneLine(e.what()) << "\n";
      return exit_status::kFailed;
    }
    // On stdout with the text; beside a csv or json document, on stderr.
    if (!Quiet()) (text ? out : err) << "trace written: " << opt.trace << "\n";
  } else if (writer) {
    // A writer that is not complete means the traced simulation did not reach its end, so no file
    // is made. The exit status is left to the test below.
    err << "error: --trace " << opt.trace << ": not written: the run ended before simulation "
        << opt.traceSimulation << " did\n";
  }
  // An early end has two causes, told apart by Interrupted: a stop by the user reports how far the
  // run came and returns kStopped, anything else returns kFailed.
  if (!ran) {
    if (Interrupted()) {
      err << "stopped after " << done << " of " << S << " simulations\n";
      return exit_status::kStopped;
    }
    return exit_status::kFailed;
  }
  return exit_status::kDone;
}

}  // namespace

// Registers the options on a shared SimulateOptions. Limits that depend on the loaded network or
// on other options are left to RunSimulate.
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
  // The range starts at 1, which leaves 0 free to mean that the option was not given.
  sub->add_option("--simulations", opt->simulations,
                  "Simulations to run (default: NumOfSimulationsPerTopology, 10; at most " +
                      std::to_string(MAX_SIMULATIONS_PER_TOPOLOGY) + ")")
      ->check(WholeNumber(1, MAX_SIMULATIONS_PER_TOPOLOGY));
  sub->add_option("--data-traffic", opt->dataTraffic, "Background data traffic of the run")
      ->check(CLI::IsMember({"on", "off"}))
      ->capture_default_str();
  AddMulticastRateOption(*sub, opt->multicastRate);
  sub->add_option("--format", opt->format,
                  "Output on stdout: text, csv (a row a simulation) or json; the messages go to "
                  "stderr either way")
      ->check(CLI::IsMember({"text", "csv", "json"}))
      ->capture_default_str();
  sub->add_flag("--accept-network-problems", opt->acceptNetworkProblems,
                "Run on a network that the check (topology --check) finds faults in");
  CLI::Option* trace = sub->add_option(
      "--trace", opt->trace,
      "Write the trace of one simulation to this CSV file: every send, queued or lost packet, "
      "reception, data source change and the routing (docs/trace.md); written whole once the "
      "simulation has run to its end");
  // Tied to --trace, since a simulation number alone would have no effect. The default of 1 does
  // not count as given.
  sub->add_option("--trace-simulation", opt->traceSimulation,
                  "The simulation that --trace traces")
      ->needs(trace)
      ->check(WholeNumber(1, MAX_SIMULATIONS_PER_TOPOLOGY))
      ->capture_default_str();
  sub->add_option("--state", opt->state,
                  "Run with the generators of a batch's simulation, as the `state` line of its "
                  "trace gives it (\"seed=S,variant=V,trial=T,topology=P,simulation=N,"
                  "routing-draws=D\" of the task mode, or \"draws=D\"), so that the simulation "
                  "runs alone as it ran there");
  // The handler is only stored here. It shares ownership of the options but refers to ctx, which
  // must still exist when it is called.
  sub->callback(
      [&ctx, &handler, opt] { handler = [&ctx, opt] { return RunSimulate(ctx, *opt); }; });
}

}  // namespace tess::cli
