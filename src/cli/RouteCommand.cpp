// `tessaran-cli route FILE --algorithm N [--source S] [--k K] [--rate-group R] [--format text|json]`:
// loads a topology and builds the multicast routing the way a simulation does
// at tree construction time (no node has sent yet), K raised until every
// receiver is covered or K reaches MaxK; prints the access areas, the UGW, the
// forwarders with their receivers and the coverage.
#include <CLI/CLI.hpp>
#include <chrono>
#include <memory>
#include <ostream>

#include "cli/Cli.h"
#include "routing/RoutingSummary.h"

namespace tess::cli {

namespace {

// source and k stay text because they are put into the form's edit fields as typed. An empty
// rateGroup leaves the form's own rate selection alone.
struct RouteOptions {
  std::string file;
  std::string algorithm;
  std::string source = "12";
  std::string k = "1";
  std::string rateGroup;
  bool timing = false;
  std::string format = "text";
};

// The limit of three characters keeps std::stoi far from overflow. The empty string and longer
// numbers such as "1234" are not digits in this sense.
bool IsDigits(const std::string& s) {
  if (s.empty() || s.size() > 3) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Item index of the rate box (rate group 0..3, or the item text).
int RateIndexOf(const std::string& text) {
  // Plain digits are a group number and not a rate: "2" is item 2, while "11" gives -1 and is not
  // read as 11 Mbps.
  if (IsDigits(text)) {
    const int n = std::stoi(text);
    return (n >= 0 && n <= 3) ? n : -1;
  }
  // Text that is not a group number must contain a space, as the items of the box do. So "5.5" is
  // refused with -1, whatever item the lookup finds, and "5.5 Mbps" gets the item found for it.
  const int item = MulticastRateItemOf(text);
  return text.find(' ') != std::string::npos ? item : -1;
}

// Joins with single spaces: 3 and 7 give "3 7". An empty list prints as "none", so a line never
// ends in nothing after its label.
std::string List(const std::vector<int>& values) {
  std::string s;
  for (size_t i = 0; i < values.size(); ++i) s += (i ? " " : "") + IntToStr(values[i]);
  return s.empty() ? "none" : s;
}

// A negative ugw stands for "none found", and its hop count is then left out. The JSON form
// follows the same rule with null for both values.
void PrintRouting(std::ostream& out, const RoutingSummary& r) {
  out << "final K: " << r.finalK << "\n";
  if (r.ugw >= 0)
    out << "UGW: " << r.ugw << " (hop count " << r.ugwHopCount << ")\n";
  else
    out << "UGW: none\n";
  out << "access areas: " << r.areas.size() << "\n";
  // An empty area still gets its line, so the number of area lines agrees with the count printed
  // above them.
  for (const RoutingAreaSummary& a : r.areas) {
    if (a.empty) {
      out << "area " << a.area << ": empty\n";
      continue;
    }
    out << "area " << a.area << ": gateways " << List(a.gateways) << "\n";
    for (size_t l = 0; l < a.levels.size(); ++l)
      out << "  level " << l << ": " << List(a.levels[l]) << "\n";
  }
  out << "forwarders: " << r.forwarders.size() << "\n";
  for (const RoutingForwarder& fw : r.forwarders)
    out << "  " << fw.node << " (area " << fw.area << ", hop count " << fw.hopCount << ") -> "
        << List(fw.receivers) << "\n";
  out << "unserved: " << List(r.unserved) << "\n";
  out << "coverage: " << r.coverage << " % (" << r.covered << " of " << r.receivers
      << " receivers)\n";
}

// The JSON twin of List: 3 and 7 give "[3, 7]", and an empty list gives "[]", not a word.
std::string JsonList(const std::vector<int>& values) {
  std::string s = "[";
  for (size_t i = 0; i < values.size(); ++i) s += (i ? ", " : "") + IntToStr(values[i]);
  return s + "]";
}

// Writes the object by hand, piece by piece, so a new field needs its own comma. Text goes through
// JsonString for quoting. The settings are read back from the form, so they show what the routing
// was built with; the algorithm is the item index plus 1, as on the command line.
void PrintRoutingJson(std::ostream& out, const RouteOptions& opt, const TForm1& f,
                      const RoutingSummary& r, const std::vector<std::string>& messages) {
  out << "{\"file\": " << JsonString(opt.file)
      << ", \"algorithm\": " << f.ComboBoxAlgorithmSet.ItemIndex + 1
      << ", \"caption\": " << JsonString(f.ComboBoxAlgorithmSet.Text)
      << ", \"source\": " << JsonString(f.Edit1.Text)
      << ", \"rate_group\": " << f.ComboBoxFixRateSelection.ItemIndex
      << ", \"initial_k\": " << JsonString(f.Edit2.Text) << ",\n \"final_k\": " << r.finalK
      << ", \"ugw\": " << (r.ugw >= 0 ? IntToStr(r.ugw) : std::string("null"))
      << ", \"ugw_hop_count\": " << (r.ugw >= 0 ? IntToStr(r.ugwHopCount) : std::string("null"))
      << ",\n \"areas\": [";
  // The separator comes before each element and not after it, which leaves no comma behind the
  // last one. The closing bracket goes on a new line only when the list has elements.
  for (size_t i = 0; i < r.areas.size(); ++i) {
    const RoutingAreaSummary& a = r.areas[i];
    out << (i ? ",\n  " : "\n  ") << "{\"area\": " << a.area
        << ", \"empty\": " << (a.empty ? "true" : "false")
        << ", \"gateways\": " << JsonList(a.gateways) << ", \"levels\": [";
    for (size_t l = 0; l < a.levels.size(); ++l) out << (l ? ", " : "") << JsonList(a.levels[l]);
    out << "]}";
  }
  out << (r.areas.empty() ? "]" : "\n ]") << ",\n \"forwarders\": [";
  for (size_t i = 0; i < r.forwarders.size(); ++i) {
    const RoutingForwarder& fw = r.forwarders[i];
    out << (i ? ",\n  " : "\n  ") << "{\"node\": " << fw.node << ", \"area\": " << fw.area
        << ", \"hop_count\": " << fw.hopCount << ", \"receivers\": " << JsonList(fw.receivers)
        << "}";
  }
  out << (r.forwarders.empty() ? "]" : "\n ]") << ",\n \"unserved\": " << JsonList(r.unserved)
      << ", \"coverage_percent\": " << JsonNumber(r.coverage) << ", \"covered\": " << r.covered
      << ", \"receivers\": " << r.receivers << ",\n \"messages\": [";
  // A message may span several lines, so it is flattened first; the error flag is judged on the
  // original text.
  for (size_t m = 0; m < messages.size(); ++m)
    out << (m ? ", " : "") << "{\"text\": " << JsonString(OneLine(messages[m]))
        << ", \"error\": " << (IsModelError(messages[m]) ? "true" : "false") << "}";
  out << "]}\n";
}

// Loads the file, checks the source, sets the form, routes and prints. A file that cannot be read,
// a source that is not in the network and a routing that is refused all end in kFailed.
int RunRoute(const Context& ctx, const RouteOptions& opt) {
  std::ostream& out = *ctx.out;
  std::ostream& err = *ctx.err;
  CliHost host(err, Interrupted);
  host.Quiet = true;  // the summary lists the messages
  auto form = std::make_unique<TForm1>(host, ctx.Set());
  TForm1& f = *form;

  std::string error;
  if (!LoadTopology(f, opt.file, error)) {
    err << "error: " << OneLine(error) << "\n";
    return exit_status::kFailed;
  }
  const std::string& source = opt.source;
  // At most nine digits means at most 999999999, which fits an int, so the std::stoi calls below
  // cannot throw.
  const bool digits = !source.empty() && source.size() <= 9 &&
                      source.find_first_not_of("0123456789") == std::string::npos;
  // The order of the tests matters: the text is converted only when it is all digits, and
  // IsActiveNode is asked only about a number from 1 to Cap.nodes.
  if (!digits || std::stoi(source) < 1 || std::stoi(source) > f.Cap.nodes ||
      !f.IsActiveNode(std::stoi(source))) {
    err << "error: --source " << source << ": " << opt.file << " has no node " << source
        << " (give a node of the network)\n";
    return exit_status::kFailed;
  }
  f.ComboBoxAlgorithmSet.SetItemIndex(AlgorithmItemOf(opt.algorithm));
  f.Edit1.Text = opt.source;
  f.Edit2.Text = opt.k;
  // The check on --rate-group has already refused text without an item, so the index is not
  // negative here.
  if (!opt.rateGroup.empty()) f.ComboBoxFixRateSelection.SetItemIndex(RateIndexOf(opt.rateGroup));

  // Only the routing itself lies between the two clock readings; loading the file and printing are
  // not in the time shown by --timing.
  const auto start = std::chrono::steady_clock::now();
  const bool routed = RouteAsAtTreeConstruction(f);
  const auto elapsed = std::chrono::steady_clock::now() - start;

  // When the routing is refused, JSON output leaves stdout empty, while text output still shows
  // the settings it was asked for. The messages on stderr come in both cases.
  if (opt.format == "json" && routed) {
    PrintRoutingJson(out, opt, f, SummariseRouting(f), host.Messages);
  } else if (opt.format != "json") {
    out << "file: " << opt.file << "\n";
    out << "algorithm: " << f.ComboBoxAlgorithmSet.ItemIndex + 1 << " ("
        << f.ComboBoxAlgorithmSet.Text << ")\n";
    out << "source: " << f.Edit1.Text << "\n";
    out << "rate group: " << f.ComboBoxFixRateSelection.ItemIndex << " ("
        << f.ComboBoxFixRateSelection.Text << ")\n";
    out << "initial K: " << f.Edit2.Text << "\n";
    // A refused source builds nothing, so no area count is set.
    if (routed) PrintRouting(out, SummariseRouting(f));
  }
  ShowModelMessages(err, host.Messages, Quiet());
  if (opt.timing)
    err << "routing time: "
        << std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() << " us\n";
  return routed ? exit_status::kDone : exit_status::kFailed;
}

}  // namespace

// Binds the options to a shared RouteOptions, which the stored handler keeps alive after this
// function has returned.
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
            // CLI11 takes an empty string as "valid". Using RateIndexOf here too means that the
            // check and the run cannot disagree about which texts are rates.
            return RateIndexOf(s) >= 0 ? std::string() : "takes 0..3 or a rate of the rate box";
          },
          "RATE"));
  sub->add_option("--format", opt->format,
                  "Output on stdout: text or json; the messages go to stderr either way")
      ->check(CLI::IsMember({"text", "json"}))
      ->capture_default_str();
  sub->add_flag("--timing", opt->timing, "Print the routing time to stderr");
  // Only stores the work for later; the topology is not opened during parsing.
  sub->callback([&ctx, &handler, opt] { handler = [&ctx, opt] { return RunRoute(ctx, *opt); }; });
}

}  // namespace tess::cli
