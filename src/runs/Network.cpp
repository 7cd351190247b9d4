/*
 * Loads a user's network into a form, and checks such a network before a run starts.
 * CheckNetworkOf applies the run's options and hands over to CheckNetworkBeforeRun, which either
 * refuses the file or appends the problems it lets pass to `kept`. The caller carries that list to
 * RecordNetworkProblems once it has a record to put them in.
 */
#include "runs/Network.h"

#include "topology/TopologyFile.h"

namespace tess::runs {

// The one reader of a user's topology file (line ends, a byte-order mark, a
// file that is no topology file named as such), as every command reads it.
bool ReadNetworkFile(TForm1& form, const std::string& file, std::string& error) {
  try {
    LoadUserTopology(form, form.PathOf(file), file);
    return true;
  } catch (const TopologyFileRefused& e) {
    // A refusal is passed on in its own words, without the line number that the other handler
    // adds.
    error = e.what();
    return false;
  } catch (const std::exception& e) {
    error = "reading stopped at line " + std::to_string(form.LastParsedLine) + ": " + e.what();
    return false;
  }
}

Status CheckNetworkBeforeRun(const Context& ctx, const std::string& file, const std::string& what,
                             bool accept, std::vector<std::string>& kept) {
  NetworkCheckOptions options;
  options.set = ctx.Set();
  const std::vector<NetworkProblem> problems = CheckNetworkFile(file, file, options);
  // Decided once for the whole list, so the loop still reports every fault before the run is
  // refused.
  const bool stop = HasFaults(problems) && !accept;
  std::vector<std::string> faults;
  for (const NetworkProblem& p : problems) {
    if (stop && !p.warning) {
      Fail(ctx, Status(Code::BadInput, p.Text()));
      faults.push_back(p.Text());
    } else {
      *ctx.err << "warning: " << p.Text() << "\n";
      // Warnings come here even when the run is about to stop; faults only when they were
      // accepted, and then they are printed as warnings too.
      kept.push_back(p.Text());
    }
  }
  if (!stop) return Status::Ok();
  const Status refused(Code::BadInput,
                       what + " " + file + " has " + std::to_string(faults.size()) +
                           (faults.size() == 1 ? " problem" : " problems") +
                           " (above); nothing was written. Correct it (tessaran-cli topology "
                           "--check lists every problem) and run again" +
                           (ctx.acceptNetworkProblems.empty()
                                ? std::string()
                                : ", or " + ctx.acceptNetworkProblems),
                       faults);
  Fail(ctx, refused);
  return refused;
}

Status CheckNetworkOf(const Context& ctx, const RunOptions& opt, const std::string& file,
                      const std::string& what, std::vector<std::string>& kept) {
  // With the check off the file is not looked at and `kept` stays as it was.
  if (!opt.checkNetwork) return Status::Ok();
  return CheckNetworkBeforeRun(ctx, file, what, opt.acceptNetworkProblems, kept);
}

void RecordNetworkProblems(RunRecord& record, const std::vector<std::string>& kept) {
  if (kept.empty()) return;
  std::string value;
  // One problem a line, with no trailing line break: "a" and "b" become "a", a line break, "b".
  for (const std::string& k : kept) value += (value.empty() ? "" : "\n") + k;
  record.Set("network problems", value);
}

}  // namespace tess::runs
