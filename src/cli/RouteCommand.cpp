// `tessaran-cli route FILE --algorithm N [--source S] [--k K] [--rate-group R]`:
// loads a topology and builds the multicast routing the way a simulation does
// at tree construction time (no node has sent yet), K raised until every
// receiver is covered or K reaches MaxK; prints the access areas, the UGW, the
// forwarders with their receivers and the coverage.
#include <CLI/CLI.hpp>
#include <chrono>
#include <memory>
#include <ostream>

#include "cli/Cli.h"

namespace tess::cli {

namespace {

struct RouteOptions {
  std::string file;
  std::string algorithm;
  std::string source = "12";
  std::string k = "1";
  std::string rateGroup;
  bool timing = false;
};

bool IsDigits(const std::string& s) {
  if (s.empty() || s.size() > 3) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Item index of the rate box (rate group 0..3, or the item text).
int RateIndexOf(const std::string& text) {
  if (IsDigits(text)) {
    const int n = std::stoi(text);
    return (n >= 0 && n <= 3) ? n : -1;
  }
  const int item = MulticastRateItemOf(text);
  return text.find(' ') != std::string::npos ? item : -1;
}

std::string List(const int* values, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += (i ? " " : "") + IntToStr(values[i]);
  return s.empty() ? "none" : s;
}

void PrintRouting(std::ostream& out, TForm1& f) {
  out << "final K: " << f.CurrentK << "\n";
  if (f.UGW >= 1 && f.UGW <= MAXNODENUM_CAP)
    out << "UGW: " << f.UGW << " (hop count " << f.UGWHopCount << ")\n";
  else
    out << "UGW: none\n";
  const int areas = std::min(f.NumOfAccessAreas[0], MAX_ACCESS_AREAS);
  out << "access areas: " << areas << "\n";
  for (int a = 0; a < areas; ++a) {
    const int deepest = std::min(f.MaxNodeLevelNumber[a], LEVEL_ROWS - 1);
    int members = 0;
    for (int l = 0; l <= deepest; ++l) members += f.NumOfLevelMembers[a][l];
    if (members == 0) {
      out << "area " << a << ": empty\n";
      continue;
    }
    out << "area " << a << ": gateways "
        << List(f.AccessAreaGWs[a], std::min(f.NumOfAccessAreaGWs[a], MAXGWNUM_CAP)) << "\n";
    for (int l = 0; l <= deepest; ++l)
      out << "  level " << l << ": "
          << List(f.LevelMembers[a][l], std::min(f.NumOfLevelMembers[a][l], MAX_LEVEL_MEMBERS))
          << "\n";
  }
  int forwarders = 0;
  for (int n = 1; n <= MAXNODENUM_CAP; ++n) forwarders += f.MulticastTree[0][n - 1].IsForwarder[0];
  out << "forwarders: " << forwarders << "\n";
  for (int n = 1; n <= MAXNODENUM_CAP; ++n) {
    const TMulticastTreeRecord& duty = f.MulticastTree[0][n - 1];
    if (!duty.IsForwarder[0]) continue;
    const int a = f.AccessAreaOfNode[n - 1];
    out << "  " << n << " (area " << a << ", hop count "
        << (a >= 0 ? f.RouteTree[a][n - 1].HopCount : -1) << ") -> "
        << List(duty.Receivers[0], std::min(duty.NumOfReceivers[0], MAX_RX_NODES)) << "\n";
  }
  out << "unserved: " << List(f.UnservedNodes, f.NumOfUnservedNodes) << "\n";

  int receivers = 0, covered = 0;
  for (int i = 0; i < f.NumOfActiveNodes; ++i) {
    const int n = f.ActiveNodeList[i];
    if (!f.NodeInformation[n - 1].IsMemberOfMulticastGroup[0] || n == f.UGW) continue;
    ++receivers;
    covered += f.IsCovered[n - 1];
  }
  out << "coverage: " << FloatToStr(f.CoveragePercentage(0)) << " % (" << covered
      << " of " << receivers << " receivers)\n";
}

int RunRoute(const Context& ctx, const RouteOptions& opt) {
  std::ostream& out = *ctx.out;
  std::ostream& err = *ctx.err;
  CliHost host(err);
  host.Quiet = true;  // the summary lists the messages
  auto form = std::make_unique<TForm1>(host, ctx.Set());
  TForm1& f = *form;

  std::string error;
  if (!LoadTopology(f, opt.file, error)) {
    err << "error: " << OneLine(error) << "\n";
    return 1;
  }
  f.ComboBoxAlgorithmSet.SetItemIndex(AlgorithmItemOf(opt.algorithm));
  f.Edit1.Text = opt.source;
  f.Edit2.Text = opt.k;
  if (!opt.rateGroup.empty()) f.ComboBoxFixRateSelection.SetItemIndex(RateIndexOf(opt.rateGroup));

  // As at tree construction time of a simulation in which no node has sent.
  for (int i = 0; i < f.NumOfActiveNodes; ++i)
    f.NodeInformation[f.ActiveNodeList[i] - 1].TotalTransmissionTime = 0;
  const int now = f.TreeConstructionTime * 1000000;
  const auto start = std::chrono::steady_clock::now();
  const bool ran = f.Invoke([&] { f.BuildRoutingWithCoverageLoop(0, now); });
  const auto elapsed = std::chrono::steady_clock::now() - start;

  out << "file: " << opt.file << "\n";
  out << "algorithm: " << f.ComboBoxAlgorithmSet.ItemIndex + 1 << " ("
      << f.ComboBoxAlgorithmSet.Text << ")\n";
  out << "source: " << f.Edit1.Text << "\n";
  out << "rate group: " << f.ComboBoxFixRateSelection.ItemIndex << " ("
      << f.ComboBoxFixRateSelection.Text << ")\n";
  out << "initial K: " << f.Edit2.Text << "\n";
  // A refused source builds nothing, so no area count is set.
  const bool routed = ran && f.NumOfAccessAreas[0] > 0;
  if (routed) PrintRouting(out, f);
  PrintMessages(out, host.Messages);
  if (opt.timing)
    err << "routing time: "
        << std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() << " us\n";
  if (!routed) return 1;
  return host.Messages.empty() ? 0 : 2;
}

}  // namespace

void AddRouteCommand(CLI::App& app, Context& ctx, Handler& handler) {
  auto opt = std::make_shared<RouteOptions>();
  CLI::App* sub = app.add_subcommand(
      "route", "Build the multicast routing of a topology as a simulation does at 10 s and print "
               "access areas, UGW, forwarders and coverage");
  sub->add_option("FILE", opt->file, "Topology text file")->required();
  AddAlgorithmOption(*sub, opt->algorithm);
  sub->add_option("--source", opt->source, "Source node (text of \"Source Node #\")")
      ->capture_default_str();
  sub->add_option("--k", opt->k, "Initial K (text of \"Initial K value\")")->capture_default_str();
  sub->add_option("--rate-group", opt->rateGroup,
                  "Multicast rate group: 0..3 or \"1 Mbps\", \"2 Mbps\", \"5.5 Mbps\", \"11 Mbps\"")
      ->check(CLI::Validator(
          [](std::string& s) {
            return RateIndexOf(s) >= 0 ? std::string() : "takes 0..3 or a rate of the rate box";
          },
          "RATE"));
  sub->add_flag("--timing", opt->timing, "Print the routing time to stderr");
  sub->callback([&ctx, &handler, opt] { handler = [&ctx, opt] { return RunRoute(ctx, *opt); }; });
}

}  // namespace tess::cli
