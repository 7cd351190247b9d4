// The streams and the sink the command line gives the library: stderr as the
// user sees it (-q, progress redrawn on a terminal or a line every few seconds
// off one, model messages shown by their kind) and stdout watched for the
// model errors a report lists. Used by Run only; one of each per command.
#pragma once

#include <chrono>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "runs/Sink.h"

namespace tess::cli {



// A model message that is no error, as a warning line.
std::string WarningLine(const std::string& text);

// The command line's sink: the library's stream sink, with -q (no progress,
// no notes), progress off a terminal as a line every few seconds, and the
// batch's model messages shown by kind: an error when a simulation's routing
// failed for good, a warning otherwise.
class CliSink : public Sink {
 public:
  CliSink(std::ostream& out, std::ostream& err, bool terminal)
      : inner_(out, err, terminal), err_(err), terminal_(terminal) {}
  bool quiet = false;
  bool sawModelError = false;
  void Output(const std::string& line) override { inner_.Output(line); }
  void Note(const std::string& line) override {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    static const std::string kMessage = "message: ";
    if (line.compare(0, kMessage.size(), kMessage) == 0) {
      const std::string text = line.substr(kMessage.size());
      if (IsModelError(text)) {
        sawModelError = true;
        EndProgressLine();
        err_ << "model error: " << text << "\n";
        return;
      }
      if (quiet) return;
      EndProgressLine();
      inner_.Note(WarningLine(text));
      return;
    }
    if (quiet && IsNote(line)) return;
    EndProgressLine();
    inner_.Note(line);
  }
  void Error(const Status& status) override {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    EndProgressLine();
    inner_.Error(status);
  }
  void Progress(const ProgressReport& report) override {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (quiet) return;
    if (terminal_) {
      inner_.Progress(report);
      return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (shown_ && now - last_ < std::chrono::seconds(5)) return;
    shown_ = true;
    last_ = now;
    err_ << ProgressLine(report) << "\n" << std::flush;
  }
  void ProgressEnded() override {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    inner_.ProgressEnded();
  }

 private:
  // What -q leaves out: a note or a warning, not an error.
  static bool IsNote(const std::string& line) {
    return line.rfind("note:", 0) == 0 || line.rfind("warning:", 0) == 0 ||
           line.rfind("Warning", 0) == 0;
  }
  std::recursive_mutex lock_;
  // On a terminal the progress line is cleared for the line that comes, and
  // the next report draws it again below.
  void EndProgressLine() {
    if (terminal_) err_ << "\r\x1b[K";
  }
  StreamSink inner_;
  std::ostream& err_;
  bool terminal_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_;
};

// The output stream, passed through as it is written, with an eye on the
// report's list of messages ("messages of the run: N kinds" and its indented
// lines): a model error there (collect reports tasks run anywhere) counts as
// one seen.
class ReportWatch : public std::streambuf {
 public:
  explicit ReportWatch(std::ostream& out) : out_(out) {}
  // The report's lines of model errors: "<text>: N times, first at <where>".
  std::vector<std::string> ModelErrors() {
    std::lock_guard<std::mutex> guard(lock_);
    return errors_;
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    std::lock_guard<std::mutex> guard(lock_);
    out_.put(ch);
    Look(ch);
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::lock_guard<std::mutex> guard(lock_);
    out_.write(s, n);
    for (std::streamsize i = 0; i < n; ++i) Look(s[i]);
    return n;
  }
  int sync() override {
    out_.flush();
    return 0;
  }

 private:
  void Look(char c) {
    if (c != '\n') {
      line_ += c;
      return;
    }
    if (line_.rfind("messages of the run: ", 0) == 0)
      inList_ = true;
    else if (inList_ && line_.rfind("  ", 0) == 0) {
      if (IsModelError(line_.substr(2))) errors_.push_back(line_.substr(2));
    } else
      inList_ = false;
    line_.clear();
  }
  std::ostream& out_;
  std::vector<std::string> errors_;
  std::mutex lock_;
  std::string line_;
  bool inList_ = false;
};


}  // namespace tess::cli
