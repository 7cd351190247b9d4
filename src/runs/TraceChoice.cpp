/*
 * Turns the --trace choices of a command line into trace files, one for each chosen simulation.
 * MakeBatchTraces parses the texts into a BatchTraces, CheckBatchTraces compares them with what
 * the run will do, and Attach lets the experiment ask SinkFor for a sink. SinkFor hands out a
 * FileTrace that the object owns and that writes its file in Finish; after the run, ReportTraces
 * lists the files and the choices left without one. The list of traces is shared between threads
 * under lock_, while the choices stay as constructed.
 */
#include "runs/TraceChoice.h"

#include <charconv>
#include <system_error>

#include "app/Files.h"
#include "app/FolderNames.h"
#include "app/Unit1.h"
#include "runs/Context.h"
#include "runs/RunFolder.h"
#include "trace/TraceWriter.h"

namespace tess::runs {

namespace fs = std::filesystem;

// A trace that is written whole into its file once its simulation has run to
// its end.
class BatchTraces::FileTrace : public trace::Writer {
 public:
  FileTrace(trace::Identity id, fs::path file) : Writer(std::move(id)), file_(std::move(file)) {}
  // The base class closes the trace first, since Complete() is asked right after it. An incomplete
  // trace leaves written_ false, so no file is made and its choice turns up in NotWritten.
  void Finish(int endUs, bool complete) override {
    Writer::Finish(endUs, complete);
    if (!Complete()) return;
    WriteFileWhole(file_, Text());
    // Set after the write, so a write that throws leaves the trace counted as not written.
    written_ = true;
    Release();  // the bytes are on disk
  }
  bool Written() const { return written_; }
  const fs::path& File() const { return file_; }

 private:
  fs::path file_;
  bool written_ = false;
};

Status ParseTraceChoice(const std::string& text, TraceChoice& out) {
  out = TraceChoice{};
  out.text = text;
  auto bad = [&](const std::string& why) {
    return Status(Code::BadInput, "--trace \"" + text + "\": " + why +
                                      " (give variant=V,trial=T,topology=P,simulation=S)");
  };
  // Indexed by `which`: 0 to 3 are the required keys in the order of `names` below, 4 is the
  // optional point.
  bool seen[5] = {};
  size_t at = 0;
  // With <= an empty text or a trailing comma still yields a last empty item, which is refused
  // because it has no '='. After an ordinary last item `at` is size + 1 and the loop ends.
  while (at <= text.size()) {
    const size_t comma = std::min(text.find(',', at), text.size());
    const std::string item = text.substr(at, comma - at);
    at = comma + 1;
    const size_t eq = item.find('=');
    if (eq == std::string::npos) return bad("\"" + item + "\" is not key=value");
    const std::string key = item.substr(0, eq), value = item.substr(eq + 1);
    int which = -1;
    int* field = nullptr;
    if (key == "variant")
      which = 0, field = &out.variant;
    else if (key == "trial")
      which = 1, field = &out.trial;
    else if (key == "topology")
      which = 2, field = &out.topology;
    else if (key == "simulation")
      which = 3, field = &out.simulation;
    else if (key == "point")
      which = 4, field = &out.point;
    else
      return bad("unknown key \"" + key + "\"");
    if (seen[which]) return bad(key + " is given twice");
    seen[which] = true;
    if (which == 0) {
      // AlgorithmItemOf counts from 0 and gives a negative number for no match; variants count
      // from 1, so item 2 is stored as variant 3.
      const int item = AlgorithmItemOf(value);
      if (item < 0) return bad("variant \"" + value +
                   "\" is none of 1..8 or their captions (\"Original Paper\" ... "
                   "\"AllEnhancements\", letter for letter)");
      out.variant = item + 1;
      continue;
    }
    // from_chars takes no leading blank or plus sign and stops at the first character that does
    // not fit, so "5x" is caught by the end test, an overflow by ec and "0" by the lower limit.
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), *field);
    if (value.empty() || ec != std::errc() || end != value.data() + value.size() || *field < 1)
      return bad(key + " takes a whole number from 1, not \"" + value + "\"");
  }
  const char* names[4] = {"variant", "trial", "topology", "simulation"};
  for (int i = 0; i < 4; ++i)
    if (!seen[i]) return bad(std::string(names[i]) + " is missing");
  return Status::Ok();
}

// The name doubles as the identity of a choice in Check and NotWritten. It leaves out point, so
// choices that differ in point alone count as the same.
std::string TraceFileName(const TraceChoice& c) {
  return "trace-variant" + std::to_string(c.variant) + "-trial" + std::to_string(c.trial) +
         "-topology" + std::to_string(c.topology) + "-simulation" + std::to_string(c.simulation) +
         ".csv";
}

int SetTopologies(const fs::path& dir, int trial) {
  // With an error code, exists gives false on a failure instead of throwing, which ends the count.
  // Files 1, 2 and 4 count as 2, because the first gap stops it.
  std::error_code ec;
  int n = 0;
  while (fs::exists(dir / names::SetFile(trial, n + 1), ec)) ++n;
  return n;
}

BatchTraces::BatchTraces(std::vector<TraceChoice> choices, fs::path dir, unsigned seed)
    : choices_(std::move(choices)), dir_(std::move(dir)), seed_(seed) {}

// Defined here, where FileTrace is complete: the unique_ptrs in traces_ need the full type to
// delete it.
BatchTraces::~BatchTraces() = default;

Status BatchTraces::Check(const std::vector<int>& variants, int trials, int simulations,
                          const std::function<int(int trial)>& topologies) const {
  // Compared by file name, so a variant given by number collides with the same one given by
  // caption. Both would go to one file, and SinkFor serves just the first match.
  for (size_t i = 0; i < choices_.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (TraceFileName(choices_[i]) == TraceFileName(choices_[j]))
        return Status(Code::BadInput, "--trace \"" + choices_[i].text +
                                          "\" chooses the simulation of --trace \"" +
                                          choices_[j].text + "\" again");
  for (const TraceChoice& c : choices_) {
    auto none = [&](const std::string& why) {
      return Status(Code::BadInput,
                    "--trace \"" + c.text + "\" names no simulation of this run: " + why);
    };
    std::string runs;
    for (size_t i = 0; i < variants.size(); ++i)
      runs += (i ? "," : "") + std::to_string(variants[i]);
    bool runsVariant = false;
    for (int v : variants) runsVariant = runsVariant || v == c.variant;
    if (!runsVariant)
      return none((variants.size() == 1 ? "it runs only the variant " : "it runs the variants ") +
                  runs + ", not " + std::to_string(c.variant));
    // Upper limits are enough here, as ParseTraceChoice refuses numbers below 1. The trial is
    // checked before topologies() is asked about it.
    if (c.trial > trials)
      return none("it runs " + std::to_string(trials) + (trials == 1 ? " trial" : " trials"));
    if (c.simulation > simulations)
      return none("it runs " + std::to_string(simulations) +
                  (simulations == 1 ? " simulation" : " simulations") + " per topology");
    const int p = topologies(c.trial);
    if (c.topology > p)
      return none("trial " + std::to_string(c.trial) + " has " + std::to_string(p) +
                  (p == 1 ? " topology" : " topologies"));
  }
  // Made last, so a refused choice leaves no new folder behind. A folder that already exists is no
  // error.
  if (!choices_.empty()) {
    std::error_code ec;
    fs::create_directories(dir_, ec);
    if (ec || !fs::is_directory(dir_, ec))
      return Status(Code::WriteFailed,
                    "cannot make the trace folder \"" + dir_.string() + "\": " + ec.message());
  }
  return Status::Ok();
}

trace::Sink* BatchTraces::SinkFor(const ExperimentProgress& p, TForm1& f) {
  for (const TraceChoice& c : choices_) {
    if (c.variant != p.variant || c.trial != p.trial || c.topology != p.topology ||
        c.simulation != p.simulation)
      continue;
    trace::Identity id;
    id.network = names::SetFile(p.trial, p.topology);
    try {
      id.networkChecksum = ContentChecksum(ReadFileBytes(f.WorkingFolder / id.network));
    } catch (const std::exception&) {
      id.networkChecksum = "";  // the run reads the same file; its own error comes there
    }
    id.seed = seed_;
    id.trial = p.trial;
    id.topology = p.topology;
    id.simulation = p.simulation;
    // Taken after the network file is read, so other threads do not wait for that read.
    std::lock_guard<std::mutex> guard(lock_);
    traces_.push_back(std::make_unique<FileTrace>(id, dir_ / TraceFileName(c)));
    // The vector holds pointers, so its growth does not move a trace that another simulation is
    // using. The sink lives as long as this object.
    return traces_.back().get();
  }
  return nullptr;
}

std::vector<std::string> BatchTraces::Written() const {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<std::string> out;
  for (const auto& t : traces_)
    if (t->Written()) out.push_back(t->File().string());
  return out;
}

// A choice whose simulation never started has no entry in traces_ and is listed as well. The
// pointers lead into choices_, so they must not outlive this object.
std::vector<const TraceChoice*> BatchTraces::NotWritten() const {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<const TraceChoice*> out;
  for (const TraceChoice& c : choices_) {
    bool written = false;
    for (const auto& t : traces_)
      written = written || (t->Written() && t->File().filename() == TraceFileName(c));
    if (!written) out.push_back(&c);
  }
  return out;
}

void BatchTraces::Attach(ExperimentOptions& o) {
  if (choices_.empty()) return;
  // The lambda captures this, so the object must outlive the run that calls o.traceOf.
  o.traceOf = [this](const ExperimentProgress& p, TForm1& f) { return SinkFor(p, f); };
}

}  // namespace tess::runs

namespace tess::runs {

Status MakeBatchTraces(const RunOptions& opt, const std::filesystem::path& runDir,
                       std::unique_ptr<BatchTraces>& out) {
  // Ok with a null `out` means that nothing is traced; ReportTraces accepts that null.
  out.reset();
  if (opt.traces.empty()) {
    if (!opt.traceDir.empty())
      return Status(Code::BadInput, "--trace-dir " + opt.traceDir +
                                        " is given without --trace: choose the simulations to "
                                        "trace with --trace \"variant=V,trial=T,topology=P,"
                                        "simulation=S\"");
    return Status::Ok();
  }
  std::vector<TraceChoice> choices;
  for (const std::string& text : opt.traces) {
    TraceChoice c;
    if (const Status s = ParseTraceChoice(text, c); !s) return s;
    if (c.point > 0 && opt.command != "study")
      return Status(Code::BadInput, "--trace \"" + text +
                                        "\": point= chooses a point of a study; this run is "
                                        "one experiment (leave point= out)");
    choices.push_back(c);
  }
  out = std::make_unique<BatchTraces>(
      std::move(choices), opt.traceDir.empty() ? runDir : fs::path(opt.traceDir), opt.seed);
  return Status::Ok();
}

Status CheckBatchTraces(const BatchTraces& traces, const RunOptions& opt, const TForm1& f,
                        const fs::path& dir, bool growSets) {
  ExperimentOptions o;
  const std::vector<int> variants = opt.variants.empty() ? VariantsOf(o, f) : opt.variants;
  const int trials = opt.trials > 0 ? opt.trials : f.NumOfTrials;
  const int sims = opt.simulations > 0 ? opt.simulations : f.NumOfSimulationsPerTopology;
  // Every trial grows the base by NonGWNodeStep nodes a set while
  // MaxNumOfNonGWNodes allows another step (CreateTopologySets).
  int grown = 1;
  // A step of 0 would loop forever, hence the test. With a base of 20, a step of 10 and a maximum
  // of 50, n passes at 20, 30 and 40, which gives 4 topologies. Subtracting the step from the
  // maximum keeps n from overflowing.
  if (f.NonGWNodeStep > 0)
    for (int n = f.NumOfNonGWNodes; f.MaxNumOfNonGWNodes - f.NonGWNodeStep >= n;
         n += f.NonGWNodeStep)
      ++grown;
  return traces.Check(variants, trials, sims,
                      [&](int trial) { return growSets ? grown : SetTopologies(dir, trial); });
}

int ReportTraces(const Context& ctx, const BatchTraces* traces, int rc) {
  if (traces == nullptr) return rc;
  for (const std::string& file : traces->Written()) *ctx.out << "trace written: " << file << "\n";
  const std::vector<const TraceChoice*> missing = traces->NotWritten();
  for (const TraceChoice* c : missing)
    ErrorLine(ctx, Code::Failed)
        << "--trace \"" << c->text << "\": not traced: "
        << (rc == 0 ? "its task was done before this run and did not run again (run-task --force "
                      "runs it again)"
                    : "the run ended before the simulation did")
        << "\n";
  // A failing rc is kept as it is; only a run that ended with 0 is turned into 1 by a missing
  // trace.
  return rc == 0 && !missing.empty() ? 1 : rc;
}

}  // namespace tess::runs
