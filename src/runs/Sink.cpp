/*
 * Turns a run's progress numbers and messages into lines of text, and text written to a stream
 * back into lines for a sink. StreamSink writes to two streams and remembers in open_ whether a
 * redrawn progress line still lacks its line end. SinkStreams works the other way: a LineBuffer
 * behind each of its streams gathers characters and hands the sink whole lines. The sink must
 * outlive SinkStreams, because destroying the buffers may still deliver a last line.
 */
#include "runs/Sink.h"

#include <mutex>
#include <ostream>
#include <streambuf>

#include "runs/ExperimentReport.h"
#include "runs/RunFolder.h"

namespace tess::runs {

const char* CodeName(Code code) {
  switch (code) {
    case Code::Ok: return "Ok";
    case Code::Stopped: return "Stopped";
    case Code::FolderInUse: return "FolderInUse";
    case Code::OtherRun: return "OtherRun";
    case Code::Missing: return "Missing";
    case Code::PlanRefused: return "PlanRefused";
    case Code::Corrupt: return "Corrupt";
    case Code::BadInput: return "BadInput";
    case Code::WriteFailed: return "WriteFailed";
    case Code::Failed: return "Failed";
  }
  // Reached only by a value that is no enumerator; without a default label the compiler can warn
  // about a code that has no case.
  return "Failed";
}

std::string ProgressLine(const ProgressReport& p) {
  std::string line = "Alg" + std::to_string(p.variant) + " " + VariantCaption(p.variant);
  // Variant 3 as the second of 7 in an ordered run ends in "(2/7)"; task 4 of 20 run alone begins
  // with "task 4/20: ".
  if (p.taskNumber > 0)
    line = "task " + std::to_string(p.taskNumber) + "/" + std::to_string(p.tasks) + ": " + line;
  else if (p.tasks == 0)
    line += " (" + std::to_string(p.variantsSeen) + "/" + std::to_string(p.variants) + ")";
  line += "  trial " + std::to_string(p.trial) + "/" + std::to_string(p.trials) + "  topology " +
          std::to_string(p.topology) + "/" + std::to_string(p.topologies) + " (" +
          std::to_string(p.nonGWNodes) + " non-GW)  simulation " + std::to_string(p.simulation) +
          "/" + std::to_string(p.simulations);
  if (p.tasks > 0 && p.taskNumber == 0)
    line += "  tasks " + std::to_string(p.tasksDone) + "/" + std::to_string(p.tasks) + " done, " +
            std::to_string(p.tasksRunning) + " running";
  return p.prefix + line + "  elapsed " + Clock(p.elapsed) + "  left ~" + Clock(p.left);
}

void StreamSink::Output(const std::string& line) { out_ << line << "\n"; }

void StreamSink::Note(const std::string& line) { err_ << line << "\n"; }

void StreamSink::Error(const Status& status) { err_ << "error: " << status.Message() << "\n"; }

void StreamSink::Progress(const ProgressReport& report) {
  if (inPlace_) {
    // The carriage return goes back to the line's start, and the escape sequence clears what a
    // longer line before it left at the end.
    err_ << "\r" << ProgressLine(report) << "\x1b[K" << std::flush;
    open_ = true;
  } else if (report.firstOfTopology) {
    err_ << ProgressLine(report) << "\n" << std::flush;
  }
}

void StreamSink::ProgressEnded() {
  // A second call writes nothing, so the destructor may call this again.
  if (open_) err_ << "\n" << std::flush;
  open_ = false;
}

namespace {

// Collects what is written and hands each whole line to `deliver`.
class LineBuffer : public std::streambuf {
 public:
  LineBuffer(Sink& sink, bool output) : sink_(sink), output_(output) {}
  ~LineBuffer() override { Flush(); }
  void Flush() {
    std::lock_guard<std::mutex> guard(lock_);
    if (!line_.empty()) Deliver();
  }

 protected:
  int_type overflow(int_type c) override {
    // An end-of-file value carries no character; not_eof reports success without storing one.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    std::lock_guard<std::mutex> guard(lock_);
    Put(traits_type::to_char_type(c));
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::lock_guard<std::mutex> guard(lock_);
    // The lock is held while the sink is called, so a sink must not write back into the same
    // stream.
    for (std::streamsize i = 0; i < n; ++i) Put(s[i]);
    return n;
  }

 private:
  void Put(char c) {
    if (c == '\n')
      Deliver();
    else
      line_ += c;
  }
  void Deliver() {
    std::string line;
    // Emptied before the sink is called: if the sink throws, the same text is not delivered twice.
    line.swap(line_);
    if (output_)
      sink_.Output(line);
    else
      sink_.Note(line);
  }
  Sink& sink_;
  bool output_;
  std::mutex lock_;
  std::string line_;
};

}  // namespace

struct SinkStreams::Impl {
  explicit Impl(Sink& sink) : outBuf(sink, true), errBuf(sink, false), out(&outBuf), err(&errBuf) {}
  // Declared before the streams that point to them, so they are built first and destroyed last.
  LineBuffer outBuf, errBuf;
  std::ostream out, err;
};

SinkStreams::SinkStreams(Sink& sink) : impl_(std::make_unique<Impl>(sink)) {}
SinkStreams::~SinkStreams() = default;
std::ostream& SinkStreams::Out() { return impl_->out; }
std::ostream& SinkStreams::Err() { return impl_->err; }
void SinkStreams::Flush() {
  impl_->out.flush();
  impl_->err.flush();
  // LineBuffer overrides no sync, so an unfinished line moves on here and not by the streams' own
  // flush.
  impl_->outBuf.Flush();
  impl_->errBuf.Flush();
}

}  // namespace tess::runs
