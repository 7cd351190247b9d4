/*
 * Turns the text of a trace's state line into a BatchState and puts a form's random generators
 * into that state. ParseBatchState reads the items one by one and then checks that the keys found
 * fit one of the two modes. ApplyBatchState checks nothing again, so it needs a state whose parse
 * returned true; after a false return the struct may be half filled.
 */
#include "trace/TraceState.h"

#include <charconv>
#include <random>
#include <vector>

#include "app/Unit1.h"

namespace tess::trace {

namespace {

// Succeeds when from_chars consumes the whole text, so "12x", " 12" and a number too large for T
// fail, as does "-1" for an unsigned T.
template <class T>
bool Number(const std::string& text, T& v) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool ParseBatchState(const std::string& text, BatchState& out, std::string& problem) {
  out = BatchState{};
  bool seen[6] = {};
  size_t at = 0;
  // With <= an empty text or a trailing comma still yields one empty item, which is refused as not
  // key=value. After the last item `at` is size + 1, which ends the loop.
  while (at <= text.size()) {
    const size_t comma = std::min(text.find(',', at), text.size());
    const std::string item = text.substr(at, comma - at);
    at = comma + 1;
    const size_t eq = item.find('=');
    if (eq == std::string::npos) {
      problem = "\"" + item + "\" is not key=value";
      return false;
    }
    const std::string key = item.substr(0, eq), value = item.substr(eq + 1);
    bool ok = false;
    int which = -1;
    if (key == "seed")
      ok = Number(value, out.seed), which = 0;
    else if (key == "variant")
      ok = Number(value, out.variant) && out.variant >= 1, which = 1;
    else if (key == "trial")
      ok = Number(value, out.trial) && out.trial >= 1, which = 2;
    else if (key == "topology")
      ok = Number(value, out.topology) && out.topology >= 1, which = 3;
    else if (key == "simulation")
      ok = Number(value, out.simulation) && out.simulation >= 1, which = 4;
    else if (key == "routing-draws" || key == "draws")
      ok = Number(value, out.draws), which = 5;
    else {
      problem = "unknown key \"" + key +
                "\" (seed, variant, trial, topology, simulation, routing-draws; or draws)";
      return false;
    }
    if (!ok) {
      problem = key + " takes a whole number" + (which >= 1 && which <= 4 ? " from 1" : "") +
                ", not \"" + value + "\"";
      return false;
    }
    if (seen[which]) {
      problem = key + " is given twice";
      return false;
    }
    seen[which] = true;
    // Both draws keys share slot 5, so giving the two together is refused as a repeat, and the one
    // given picks the mode.
    if (which == 5) out.taskMode = key == "routing-draws";
  }
  if (!seen[5]) {
    problem = "routing-draws (task mode) or draws (in order) is missing";
    return false;
  }
  if (out.taskMode && !(seen[0] && seen[1] && seen[2] && seen[3] && seen[4])) {
    problem = "the task mode's state names seed, variant, trial, topology and simulation";
    return false;
  }
  if (!out.taskMode && (seen[0] || seen[1] || seen[2] || seen[3] || seen[4])) {
    problem =
        "draws=D (a run in order) takes nothing else; the task mode's state has routing-draws";
    return false;
  }
  return true;
}

void ApplyBatchState(TForm1& f, const BatchState& s) {
  if (!s.taskMode) {
    f.OwnTrafficGenerator = false;
    f.RandomEngine = Mt19937();
    // The engine must be at its start here, since the draw count is measured from there.
    f.RandomEngine.discard(s.draws);
    f.RandomDrawCount = s.draws;
    return;
  }
  std::seed_seq routing{s.seed, static_cast<unsigned>(s.variant), static_cast<unsigned>(s.trial)};
  f.RandomEngine.seed(routing);
  f.RandomEngine.discard(s.draws);
  f.RandomDrawCount = s.draws;
  f.OwnTrafficGenerator = true;
  const unsigned trial = static_cast<unsigned>(s.trial);
  const unsigned topology = static_cast<unsigned>(s.topology);
  const unsigned simulation = static_cast<unsigned>(s.simulation);
  std::seed_seq traffic{s.seed, trial, topology, simulation};
  f.TrafficEngine.seed(traffic);
  // The extra 2 gives this engine a sequence different from the traffic's, whose other seeds are
  // the same.
  std::seed_seq senders{s.seed, trial, topology, simulation, 2u};
  f.SenderEngine.seed(senders);
}

}  // namespace tess::trace
