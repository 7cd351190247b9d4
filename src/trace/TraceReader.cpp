/*
 * Reads the bytes of a trace into a Trace and, on failure, gives an error made of the name, the
 * line number and the reason. ReadTrace loads the file and passes its bytes to ParseTrace, which
 * runs one Reader over them. The Reader goes through the lines once, first the "# " lines up to
 * the column line, then the rows; NextLine advances the position and line number both stages
 * share, so their order is fixed. The JSON of a routing row goes on to ParseRoutingJson. A failed
 * read can leave part of the trace in the output.
 */
#include "trace/TraceReader.h"

#include <charconv>
#include <cstring>
#include <exception>

#include "app/Files.h"
#include "trace/RoutingJson.h"

namespace tess::trace {

namespace {

// The whole text has to be the number: "12" reads, "12x" and " 12" do not. After "12x" v already
// holds 12, so it means nothing when the result is false.
bool ParseInt(std::string_view s, int& v) {
  if (s.empty()) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size();
}

// Splits "a,b,c" into its fields (no quotes in header values).
std::vector<std::string_view> Split(std::string_view s, char sep) {
  // Empty fields are kept: "1,,3" gives three fields and "" gives one. The field counts that
  // ReadHeader tests rely on this. The views point into s.
  std::vector<std::string_view> out;
  size_t at = 0;
  for (;;) {
    const size_t next = s.find(sep, at);
    out.push_back(
        s.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
    if (next == std::string_view::npos) return out;
    at = next + 1;
  }
}

// The header's text and number fields by key.
std::string* TextField(Header& h, std::string_view key) {
  if (key == "program") return &h.program;
  if (key == "network") return &h.network;
  if (key == "network_checksum") return &h.networkChecksum;
  if (key == "parameter_set") return &h.parameterSet;
  if (key == "variant_caption") return &h.variantCaption;
  if (key == "initial_k") return &h.initialK;
  if (key == "state") return &h.state;
  return nullptr;
}

// Null tells ReadHeader that the key is not one of these and that it should try the remaining
// kinds.
int* NumberField(Header& h, std::string_view key) {
  if (key == "variant") return &h.variant;
  if (key == "source") return &h.source;
  if (key == "multicast_rate") return &h.multicastRate;
  if (key == "trial") return &h.trial;
  if (key == "topology") return &h.topology;
  if (key == "simulation") return &h.simulation;
  return nullptr;
}

// Keeps only a view and references, so the bytes, the name and the Trace must outlive it. Methods
// report a fault through Fail and return false; Read alone turns that into the caller's error.
class Reader {
 public:
  Reader(std::string_view bytes, const std::string& name, Trace& out)
      : s_(bytes), name_(name), t_(out) {}

  bool Read(std::string& error) {
    t_ = Trace{};
    const bool read = ReadHeader() && ReadRows();
    // Every line of a trace ends with its newline: a last line without one
    // is where the writing stopped, whatever it happens to parse as. A fault
    // on an earlier line is told as it is.
    if (isTrace_ && !s_.empty() && s_.back() != '\n' && (read || at_ >= s_.size())) {
      // Success alone does not show that the last row is whole: peers cut from "12 15" to "12 1"
      // still parse. This message also replaces the fault that the broken line itself may have
      // given.
      t_.cutShort = true;
      Fail("the trace is cut short: its last line stops halfway, without its newline (the "
           "simulation was stopped, or the file was not written whole); trace the simulation "
           "again");
    } else if (read) {
      return true;
    }
    // line_ is still 0 when there was no line to read, as in an empty file; the error then has no
    // line number.
    error = name_ + (line_ > 0 ? ":" + std::to_string(line_) : std::string()) + ": " + error_;
    return false;
  }

 private:
  bool Fail(std::string what) {
    error_ = std::move(what);
    return false;
  }

  // The next line without its '\n'; false at the end.
  bool NextLine(std::string_view& line) {
    if (at_ >= s_.size()) return false;
    const size_t nl = s_.find('\n', at_);
    const size_t end = nl == std::string_view::npos ? s_.size() : nl;
    line = s_.substr(at_, end - at_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Steps over the newline. After a last line without one, at_ is one more than the size, which
    // is why the tests for the end use >= and not ==.
    at_ = end + 1;
    ++line_;
    return true;
  }

  bool ReadHeader() {
    Header& h = t_.header;
    std::string_view line;
    bool first = true;
    while (NextLine(line)) {
      if (line.rfind("# ", 0) != 0) {
        if (first) return Fail("not a trace file: it does not begin with \"# tessaran trace: \"");
        if (line != kColumns)
          return Fail("the column line is \"" + std::string(line.substr(0, 120)) + "\", not \"" +
                      kColumns + "\"");
        return true;
      }
      const size_t colon = line.find(": ");
      // The line begins with "# ", so a colon found is at 2 or later. In "# node: 3,120,80,1,1" it
      // is at 6, which gives the key "node" and a value from character 8 on. A line without a
      // colon gets an empty key and is skipped like an unknown one.
      const std::string_view key = line.substr(2, colon == std::string_view::npos ? 0 : colon - 2);
      const std::string_view value =
          colon == std::string_view::npos ? std::string_view() : line.substr(colon + 2);
      if (first) {
        if (key != "tessaran trace")
          return Fail("not a trace file: it does not begin with \"# tessaran trace: \"");
        if (!ParseInt(value, h.version)) return Fail("the format version is not a number");
        // The version is settled before any other key is read, as another format might give the
        // same keys other meanings.
        if (h.version != kFormatVersion)
          return Fail("trace format " + std::string(value) + "; this program reads format " +
                      std::to_string(kFormatVersion));
        first = false;
        // Set only now, so that a file of another kind or format is reported as such and not as a
        // trace cut short.
        isTrace_ = true;
        continue;
      }
      const std::string v(value);
      if (std::string* text = TextField(h, key)) {
        *text = v;
      } else if (int* number = NumberField(h, key)) {
        if (!ParseInt(value, *number))
          return Fail("the " + std::string(key) + " is not a number");
      } else if (key == "data_traffic") {
        // Any value other than "on" counts as off, without an error.
        h.dataTraffic = v == "on";
      } else if (key == "parameter") {
        // Splits at the first '=', so a value may contain more of them: "a=b=c" is a with the
        // value "b=c".
        const size_t eq = v.find('=');
        if (eq == std::string::npos) return Fail("a parameter line without '='");
        h.parameters.emplace_back(v.substr(0, eq), v.substr(eq + 1));
      } else if (key == "seed") {
        // The seed is unsigned; ParseInt would refuse values above 2147483647.
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), h.seed);
        if (ec != std::errc() || end != value.data() + value.size())
          return Fail("the seed is not a number");
      } else if (key == "node") {
        const auto f = Split(value, ',');
        NodeRow n;
        int member = 0;
        if (f.size() != 5 || !ParseInt(f[0], n.node) || !ParseInt(f[1], n.x) ||
            !ParseInt(f[2], n.y) || !ParseInt(f[3], n.type) || !ParseInt(f[4], member))
          return Fail("a node line is not node,x,y,type,member");
        n.member = member != 0;
        h.nodes.push_back(n);
      } else if (key == "link") {
        const auto f = Split(value, ',');
        LinkRow l;
        if (f.size() != 3 || !ParseInt(f[0], l.a) || !ParseInt(f[1], l.b) ||
            !ParseInt(f[2], l.rateGroup))
          return Fail("a link line is not node_a,node_b,rate_group");
        h.links.push_back(l);
      }
      // Other keys are a later writer's additions: skipped.
    }
    return Fail(first ? "the file is empty" : "the file ends before its column line");
  }

  // A number field up to the next ','; empty reads as kEmpty.
  bool Field(const char*& p, const char* end, int& v) {
    if (p < end && *p == ',') {
      v = kEmpty;
      ++p;
      return true;
    }
    const auto r = std::from_chars(p, end, v);
    // The comma is required, so a row that ends right after a number fails here instead of passing
    // with columns missing.
    if (r.ec != std::errc() || r.ptr >= end || *r.ptr != ',') return false;
    p = r.ptr + 1;
    return true;
  }

  bool ReadRows() {
    std::string_view line;
    // Starting at 0 also refuses a negative first time. Equal times may follow each other.
    int lastTime = 0;
    // Rows are counted from the bytes left: about 40 bytes a row.
    t_.rows.reserve((s_.size() - at_) / 40 + 16);
    t_.peers.reserve((s_.size() - at_) / 16 + 16);
    while (NextLine(line)) {
      if (line.empty()) continue;
      Row r;
      const char* p = line.data();
      const char* const end = p + line.size();
      int time = 0;
      // Field accepts an empty column, so the time needs the extra test; the other number columns
      // may stay empty.
      if (!Field(p, end, time) || time == kEmpty) return Fail("the time is not a number");
      r.time = time;
      if (r.time < lastTime) return Fail("the time goes back");
      lastTime = r.time;
      const char* comma = static_cast<const char*>(memchr(p, ',', static_cast<size_t>(end - p)));
      if (comma == nullptr) return Fail("too few columns");
      const std::string_view name(p, static_cast<size_t>(comma - p));
      if (!Event1(name, r.event)) return Fail("unknown event \"" + std::string(name) + "\"");
      p = comma + 1;
      if (!Field(p, end, r.node)) return Fail("the node is not a number");
      comma = static_cast<const char*>(memchr(p, ',', static_cast<size_t>(end - p)));
      if (comma == nullptr) return Fail("too few columns");
      const std::string_view kind(p, static_cast<size_t>(comma - p));
      if (kind == "video")
        r.kind = Kind::Video;
      else if (kind == "data")
        r.kind = Kind::Data;
      else if (!kind.empty())
        return Fail("unknown kind \"" + std::string(kind) + "\"");
      p = comma + 1;
      // In "1500,recv,3,video,7,,,,,1200," the id is 7, the next four fields become kEmpty, the
      // delay is 1200 and p ends at the empty peers column.
      if (!Field(p, end, r.id) || !Field(p, end, r.rateGroup) || !Field(p, end, r.airtime) ||
          !Field(p, end, r.length) || !Field(p, end, r.end) || !Field(p, end, r.delay))
        return Fail("a number column holds no number, or the row has too few columns");
      // An index and not a pointer, because the rows share t_.peers and it may move as it grows.
      // With 10 entries stored before, the peers "3 5" give peersAt 10 and numPeers 2.
      r.peersAt = static_cast<int>(t_.peers.size());
      if (r.event == Event::Routing) {
        // The JSON contains commas itself; being the last column, it can be taken whole up to the
        // end of the line.
        if (!Routing(std::string_view(p, static_cast<size_t>(end - p)))) return false;
      } else {
        while (p < end) {
          int v = 0;
          const auto res = std::from_chars(p, end, v);
          if (res.ec != std::errc() || (res.ptr < end && *res.ptr != ' '))
            return Fail("the peers are not node numbers separated by spaces");
          t_.peers.push_back(v);
          // Steps over a single space. A trailing space is accepted, but two in a row fail, since
          // from_chars skips no blanks.
          p = res.ptr < end ? res.ptr + 1 : res.ptr;
        }
        r.numPeers = static_cast<int>(t_.peers.size()) - r.peersAt;
      }
      t_.rows.push_back(r);
    }
    return true;
  }

  // Choosing by length first leaves at most four comparisons for a frequent name. Whatever is not
  // matched here, such as "routing" or "finish", still goes through EventOf, so leaving a name out
  // costs time but not correctness.
  static bool Event1(std::string_view name, Event& e) {
    // The common events first.
    switch (name.size()) {
      case 4:
        if (name == "send") return e = Event::Send, true;
        if (name == "recv") return e = Event::Receive, true;
        if (name == "drop") return e = Event::Drop, true;
        if (name == "wire") return e = Event::Wire, true;
        break;
      case 3:
        if (name == "end") return e = Event::End, true;
        if (name == "off") return e = Event::Off, true;
        break;
      case 5:
        if (name == "queue") return e = Event::Queue, true;
        if (name == "clear") return e = Event::Clear, true;
        break;
      case 2:
        if (name == "on") return e = Event::On, true;
        break;
      default:
        break;
    }
    return EventOf(std::string(name), e);
  }

  bool Routing(std::string_view field) {
    if (field.size() < 2 || field.front() != '"' || field.back() != '"')
      return Fail("the routing's JSON is not a quoted field");
    std::string json;
    json.reserve(field.size());
    for (size_t i = 1; i + 1 < field.size(); ++i) {
      json += field[i];
      // A doubled quote stands for one: the first is copied and the second skipped, so ""final_k""
      // becomes "final_k" in its quotes. The bound on i + 2 keeps the closing quote of the field
      // from being taken as half of a pair.
      if (field[i] == '"' && i + 2 < field.size() && field[i + 1] == '"') ++i;
    }
    std::string error;
    if (!ParseRoutingJson(json, t_.routing, t_.videoReceivers, error))
      return Fail("the routing: " + error);
    // Kept only after the text has parsed, so hasRouting implies a complete routing. A later
    // routing row replaces the earlier one.
    t_.routingJson = std::move(json);
    t_.hasRouting = true;
    return true;
  }

  std::string_view s_;
  const std::string& name_;
  Trace& t_;
  size_t at_ = 0;
  int line_ = 0;
  bool isTrace_ = false;  // the first line is a trace's of this format
  std::string error_;
};

}  // namespace

// The name serves only as the prefix of the error; error is left alone on success.
bool ParseTrace(std::string_view bytes, const std::string& name, Trace& out, std::string& error) {
  return Reader(bytes, name, out).Read(error);
}

bool ReadTrace(const std::string& file, Trace& out, std::string& error) {
  std::string bytes;
  try {
    // An exception from reading the file becomes a false result with its message, so callers
    // handle it like a fault in the trace, only without a line number.
    bytes = ReadFileBytes(file);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  return ParseTrace(bytes, file, out, error);
}

}  // namespace tess::trace
