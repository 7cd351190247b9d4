// `tessaran-cli topology FILE [--write OUT]`: reads a topology file as "Open
// File" does (the one reader of a user's file: line ends, a byte-order mark,
// a file that is no topology file refused by name) and prints what the
// network holds, every message the reader gave and every problem the network
// check finds; a reading that stops prints what was read before the line.
// --write saves the network as the writer builds it.
//
// `tessaran-cli topology --check FILE [--format json] [--source S] [--k K]`
// prints only the check's problems, each as file:line, and exits 3 when there
// is any (1 when the file is not read at all).
#include <CLI/CLI.hpp>
#include <cstdio>
#include <map>
#include <memory>
#include <ostream>

#include "cli/Cli.h"
#include "topology/TopologyFile.h"
#include "topology/TopologyText.h"

namespace tess::cli {

namespace {
// Turns one topology file into either a list of problems or a summary of the network, with an exit
// status that tells scripts which case it was. AddTopologyCommand fills a shared TopologyOptions
// and leaves RunTopology in handler; RunTopology passes on to RunCheck when --check is set.
// Otherwise it loads the lines into a form, lets the form parse them, prints from the form's
// tables, checks the same lines again and only then writes the output file.
struct TopologyOptions {
  std::string file;
  // Empty means that no file is to be written.
  std::string write;
  bool check = false;
  std::string format = "text";
  int source = 12;
  int k = 1;
};

// The problems printed in full; a file of 90,000 broken lines gets a count.
constexpr size_t kShown = 100;

// These words are the "kind" values of the JSON output, so renaming one changes what its readers
// see. A kind without a case here would come out as an empty string.
const char* KindName(NetworkProblemKind k) {
  switch (k) {
    case NetworkProblemKind::NotRead: return "not-read";
    case NetworkProblemKind::Unreadable: return "unreadable-line";
    case NetworkProblemKind::Counts: return "counts";
    case NetworkProblemKind::NodeType: return "node-type";
    case NetworkProblemKind::NodeNumber: return "node-number";
    case NetworkProblemKind::DuplicateNode: return "duplicate-node";
    case NetworkProblemKind::Position: return "position";
    case NetworkProblemKind::Capacity: return "capacity";
    case NetworkProblemKind::EdgeRate: return "edge-rate";
    case NetworkProblemKind::EdgeEnds: return "edge-ends";
    case NetworkProblemKind::Reach: return "reach";
  }
  return "";
}

// Problems in text form go to the error stream, and the line saying that none was found goes to
// the output stream; JSON goes wholly to the output stream.
int RunCheck(const Context& ctx, const TopologyOptions& opt) {
  NetworkCheckOptions options;
  options.set = ctx.Set();
  options.source = opt.source;
  options.startK = opt.k;
  const std::vector<NetworkProblem> problems = CheckNetworkFile(opt.file, opt.file, options);
  // Only the first entry tells whether the file was read; the test for an empty list must come
  // first, as there is no entry 0 then.
  const bool unread = !problems.empty() && problems[0].kind == NetworkProblemKind::NotRead;
  if (opt.format == "json") {
    std::ostream& out = *ctx.out;
    out << "{\"file\": " << JsonString(opt.file) << ", \"read\": " << (unread ? "false" : "true")
        << ", \"problems\": [";
    // Every problem is written here, since the limit kShown holds for text alone. The separator
    // precedes each entry, so no comma follows the last one.
    for (size_t i = 0; i < problems.size(); ++i) {
      const NetworkProblem& p = problems[i];
      out << (i == 0 ? "\n" : ",\n") << "  {\"line\": " << p.line
          << ", \"kind\": " << JsonString(KindName(p.kind))
          << ", \"warning\": " << (p.warning ? "true" : "false")
          << ", \"message\": " << JsonString(p.message) << "}";
    }
    out << (problems.empty() ? "]}\n" : "\n]}\n");
  } else {
    for (size_t i = 0; i < problems.size() && i < kShown; ++i)
      *ctx.err << (problems[i].warning ? "warning: " : "error: ") << problems[i].Text() << "\n";
    // With 150 problems, 100 are printed and this line reports 50 more; the condition also keeps
    // the unsigned subtraction from wrapping.
    if (problems.size() > kShown)
      *ctx.err << "... and " << problems.size() - kShown << " more\n";
    // Warnings alone still count as no problem: two of them give "no problem found (2 warnings)".
    // Once there is a fault the total includes the warnings, so one fault and two warnings give "3
    // problems".
    if (!HasFaults(problems))
      *ctx.out << opt.file << ": no problem found"
               << (problems.empty() ? ""
                   : problems.size() == 1
                       ? " (1 warning)"
                       : " (" + std::to_string(problems.size()) + " warnings)")
               << "\n";
    else
      *ctx.err << problems.size() << (problems.size() == 1 ? " problem" : " problems")
               << " in " << opt.file << "\n";
  }
  return !HasFaults(problems) ? exit_status::kDone
         : unread             ? exit_status::kFailed
                              : exit_status::kNetworkProblems;
}

int RunTopology(const Context& ctx, const TopologyOptions& opt) {
  if (opt.check) return RunCheck(ctx, opt);
  std::ostream& out = *ctx.out;
  std::ostream& err = *ctx.err;
  CliHost host(err);
  host.Quiet = true;  // the summary lists the messages
  // The form takes several megabytes, so it is made on the heap and not on the stack.
  auto form = std::make_unique<TForm1>(host, ctx.Set());
  TForm1& f = *form;

  std::string error;
  bool stopped = false;
  std::vector<std::string> lines;
  // A refused file returns before anything is printed to the output stream.
  try {
    lines = ReadTopologyFileLines(f.PathOf(opt.file), opt.file);
  } catch (const TopologyFileRefused& e) {
    err << "error: " << e.what() << "\n";
    if (!opt.write.empty()) err << "nothing written to " << opt.write << "\n";
    return 1;
  }
  // The lines are copied, not moved, because the network check further down needs them as they
  // were read.
  f.MemoNodeText.Lines.Items = lines;
  // An exception is only noted here, so that the summary can still show what the form took in
  // before the line that stopped it.
  try {
    f.ParseTopologyText();
  } catch (const std::exception& e) {
    error = e.what();
    stopped = true;
  }

  out << "file: " << opt.file << "\n";
  out << "nodes: " << f.NumOfActiveNodes << "\n";
  out << "gateways: " << f.NumOfGWs;
  for (int k = 0; k < f.NumOfGWs; ++k) out << (k == 0 ? " (" : " ") << f.GWList[k];
  out << (f.NumOfGWs > 0 ? ")\n" : "\n");
  out << "non-gateway nodes: " << f.NumOfNonGWNodes << "\n";
  out << "edges: " << f.NumOfActiveEdges << "\n";
  // Sorted from the largest value to the smallest; edges share a row only when their float values
  // are exactly equal.
  std::map<float, int, std::greater<float>> byValue;
  for (int i = 0; i < f.NumOfActiveEdges; ++i)
    ++byValue[f.EdgeInformation[f.ActiveEdgeList[i]].EdgeValue];
  for (const auto& [value, count] : byValue)
    out << "  value " << FloatToStr(value) << ": " << count << "\n";
  out << "members per group:\n";
  // The file may name more groups than the program has room for; the smaller number keeps g within
  // NUM_MULTICAST_GROUPS.
  const int groups = f.NumOfMulticastGroups < NUM_MULTICAST_GROUPS ? f.NumOfMulticastGroups
                                                                     : NUM_MULTICAST_GROUPS;
  for (int g = 0; g < groups; ++g) {
    int count = 0;
    std::string list;
    for (int i = 0; i < f.NumOfActiveNodes; ++i) {
      // Node numbers start at 1 and records at 0, so node 12 is NodeInformation[11].
      const int n = f.ActiveNodeList[i];
      if (!f.NodeInformation[n - 1].IsMemberOfMulticastGroup[g]) continue;
      ++count;
      list += " " + IntToStr(n);
    }
    out << "  MGroup" << g + 1 << ": " << count;
    // Each number was added with a blank before it, and substr(1) drops the first blank. On an
    // empty list substr(1) would throw, hence the test of count.
    if (count > 0) out << " (" << list.substr(1) << ")";
    out << "\n";
  }
  PrintMessages(out, host.Messages);
  NetworkCheckOptions options;
  options.set = ctx.Set();
  options.source = opt.source;
  options.startK = opt.k;
  const std::vector<NetworkProblem> problems = CheckNetworkLines(lines, opt.file, options);
  out << "problems: " << problems.size() << "\n";
  for (size_t i = 0; i < problems.size() && i < kShown; ++i)
    out << "  " << (problems[i].warning ? "warning: " : "") << problems[i].Text() << "\n";
  if (problems.size() > kShown) out << "  ... and " << problems.size() - kShown << " more\n";

  // This return comes before the write, so a partly read network never replaces the output file.
  if (stopped) {
    err << "error: reading stopped at line " << f.LastParsedLine << ": " << OneLine(error) << "\n";
    if (!opt.write.empty()) err << "nothing written to " << opt.write << "\n";
    return 1;
  }
  // Messages and problems do not prevent the write: the file can be written and the exit status
  // still be kNetworkProblems.
  if (!opt.write.empty()) {
    // Must precede the save, which takes its text from MemoNodeText, where the input lines were
    // put. A failed save throws, so "written" is not printed.
    f.BuildTopologyText();
    f.MemoNodeText.Lines.SaveToFile(f.PathOf(opt.write));
    out << "written: " << opt.write << "\n";
  }
  // Lines the reader refused (a message each) and the network's problems make
  // the read unclean.
  return host.Messages.empty() && !HasFaults(problems) ? exit_status::kDone
                                                       : exit_status::kNetworkProblems;
}
}  // namespace

// The callback only stores the run in handler; opt is shared with it because the options refer to
// its fields after this function has returned.
void AddTopologyCommand(CLI::App& app, Context& ctx, Handler& handler) {
  auto opt = std::make_shared<TopologyOptions>();
  CLI::App* sub = app.add_subcommand(
      "topology", "Read a topology file, print a summary of the network and the reader's messages");
  sub->add_option("FILE", opt->file, "Topology text file")->required();
  sub->add_option("--write", opt->write, "Write the network back as a topology text file");
  sub->add_flag("--check", opt->check,
                "Only check the network: every problem with file:line; exit 3 when there is any, "
                "1 when the file is not read");
  sub->add_option("--format", opt->format, "Output of --check: text (on stderr) or json (on stdout)")
      ->check(CLI::IsMember({"text", "json"}));
  sub->add_option("--source", opt->source,
                  "Source node the check expects a gateway near (0: no source check)")
      ->capture_default_str();
  sub->add_option("--k", opt->k, "Starting K of the routing, for the check of the source")
      ->check(WholeNumber(1, MAX_K_CAP))
      ->capture_default_str();
  sub->callback([&ctx, &handler, opt] { handler = [&ctx, opt] { return RunTopology(ctx, *opt); }; });
}

}  // namespace tess::cli
