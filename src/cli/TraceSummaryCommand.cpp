// `tessaran-cli trace-summary TRACE [--format text|csv]`: reads a trace
// (simulate --trace, experiment|study --trace) and prints per node its sends,
// airtime share, peak and mean queues and losses, per video receiver its
// delay percentiles, and the simulation's figures recomputed from the rows.
#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>

#include "cli/Cli.h"
#include "trace/TraceReader.h"
#include "trace/TraceSummary.h"

namespace tess::cli {

namespace {

struct TraceSummaryOptions {
  std::string file;
  std::string format = "text";
};

int RunTraceSummary(const Context& ctx, const TraceSummaryOptions& opt) {
  trace::Trace t;
  std::string error;
  if (!trace::ReadTrace(opt.file, t, error)) {
    *ctx.err << "error: " << OneLine(error);
    if (!t.cutShort)
      *ctx.err << "; trace-summary reads the trace that simulate --trace or experiment|study "
                  "--trace writes";
    *ctx.err << "\n";
    return exit_status::kFailed;
  }
  if (!t.Finished()) {
    *ctx.err << "error: " << opt.file
             << " ends before its finish row: it is not the trace of a whole simulation (its "
                "run was stopped, or the file cut short); trace the simulation again\n";
    return exit_status::kFailed;
  }
  const trace::Summary s = trace::Summarise(t);
  *ctx.out << (opt.format == "csv" ? trace::SummaryCsv(s) : trace::SummaryText(t, s));
  return exit_status::kDone;
}

}  // namespace

void AddTraceSummaryCommand(CLI::App& app, Context& ctx, Handler& handler) {
  auto opt = std::make_shared<TraceSummaryOptions>();
  CLI::App* sub = app.add_subcommand(
      "trace-summary",
      "Summarise a trace: per node its sends, airtime, queues and losses, per video receiver its "
      "delay percentiles, and the simulation's figures recomputed from the trace");
  sub->add_option("TRACE", opt->file, "Trace file (simulate --trace, experiment|study --trace)")
      ->required();
  sub->add_option("--format", opt->format,
                  "text (tables) or csv (the node table, an empty line, the receiver table)")
      ->check(CLI::IsMember({"text", "csv"}))
      ->capture_default_str();
  sub->callback(
      [&ctx, &handler, opt] { handler = [&ctx, opt] { return RunTraceSummary(ctx, *opt); }; });
}

}  // namespace tess::cli
