// `tessaran-cli topology FILE [--write OUT]`: reads a topology file as "Open
// File" does (a byte-order mark skipped, a file without either header line
// refused) and prints what the network holds and every message the reader
// gave; a reading that stops prints what was read before the line. --write
// saves the network as the writer builds it.
#include <CLI/CLI.hpp>
#include <map>
#include <memory>
#include <ostream>

#include "cli/Cli.h"
#include "topology/TopologyText.h"

namespace tess::cli {

namespace {
struct TopologyOptions {
  std::string file;
  std::string write;
};

int RunTopology(const Context& ctx, const TopologyOptions& opt) {
  std::ostream& out = *ctx.out;
  std::ostream& err = *ctx.err;
  CliHost host(err);
  host.Quiet = true;  // the summary lists the messages
  auto form = std::make_unique<TForm1>(host, ctx.Set());
  TForm1& f = *form;

  std::string error;
  bool stopped = false;
  try {
    f.MemoNodeText.Lines.LoadFromFile(f.PathOf(opt.file));
  } catch (const std::exception& e) {
    err << "error: " << e.what() << "\n";
    return 1;
  }
  DropByteOrderMark(f.MemoNodeText.Lines);
  // A file without either header would read as an empty network.
  if (!HasTopologyHeader(f.MemoNodeText.Lines)) {
    err << "error: " << opt.file
        << " is not a topology file: it holds neither the node header line nor the edge header "
           "line\n";
    if (!opt.write.empty()) err << "nothing written to " << opt.write << "\n";
    return 1;
  }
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
  std::map<float, int, std::greater<float>> byValue;
  for (int i = 0; i < f.NumOfActiveEdges; ++i)
    ++byValue[f.EdgeInformation[f.ActiveEdgeList[i]].EdgeValue];
  for (const auto& [value, count] : byValue)
    out << "  value " << FloatToStr(value) << ": " << count << "\n";
  out << "members per group:\n";
  const int groups = f.NumOfMulticastGroups < NUM_MULTICAST_GROUPS ? f.NumOfMulticastGroups
                                                                     : NUM_MULTICAST_GROUPS;
  for (int g = 0; g < groups; ++g) {
    int count = 0;
    std::string list;
    for (int i = 0; i < f.NumOfActiveNodes; ++i) {
      const int n = f.ActiveNodeList[i];
      if (!f.NodeInformation[n - 1].IsMemberOfMulticastGroup[g]) continue;
      ++count;
      list += " " + IntToStr(n);
    }
    out << "  MGroup" << g + 1 << ": " << count;
    if (count > 0) out << " (" << list.substr(1) << ")";
    out << "\n";
  }
  PrintMessages(out, host.Messages);

  if (stopped) {
    err << "error: reading stopped at line " << f.LastParsedLine << ": " << OneLine(error) << "\n";
    if (!opt.write.empty()) err << "nothing written to " << opt.write << "\n";
    return 1;
  }
  if (!opt.write.empty()) {
    f.BuildTopologyText();
    f.MemoNodeText.Lines.SaveToFile(f.PathOf(opt.write));
    out << "written: " << opt.write << "\n";
  }
  // Lines the reader refused (a message each) make the read unclean.
  return host.Messages.empty() ? 0 : 2;
}
}  // namespace

void AddTopologyCommand(CLI::App& app, Context& ctx, Handler& handler) {
  auto opt = std::make_shared<TopologyOptions>();
  CLI::App* sub = app.add_subcommand(
      "topology", "Read a topology file, print a summary of the network and the reader's messages");
  sub->add_option("FILE", opt->file, "Topology text file")->required();
  sub->add_option("--write", opt->write, "Write the network back as a topology text file");
  sub->callback([&ctx, &handler, opt] { handler = [&ctx, opt] { return RunTopology(ctx, *opt); }; });
}

}  // namespace tess::cli
