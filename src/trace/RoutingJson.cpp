/*
 * Turns a routing summary and its list of video receivers into one line of JSON text, and such
 * text back into the same structures. Writing appends straight to a string, with List for the
 * integer arrays. Reading takes two stages: Parser builds a tree of Value nodes or stops at the
 * first syntax error, then ParseRoutingJson looks keys up in that tree through Member, Int and
 * Ints and fills the summary. The two directions share only the spelling of the keys, so a key
 * changed on one side has to change on the other.
 */
#include "trace/RoutingJson.h"

#include <charconv>
#include <map>
#include <memory>

namespace tess::trace {

namespace {

void List(std::string& out, const std::vector<int>& v) {
  out += '[';
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) out += ", ";
    out += std::to_string(v[i]);
  }
  out += ']';
}

// The coverage figure as a JSON number (the figure's text may use a decimal
// comma).
std::string Number(std::string text) {
  // Only digits, signs, points and exponent letters may reach the JSON unquoted: "97,5" comes out
  // as 97.5, and a text that is empty or holds any other character as null.
  for (char& c : text)
    if (c == ',') c = '.';
  if (text.empty() || text.find_first_not_of("0123456789.-+eE") != std::string::npos) return "null";
  return text;
}

// A small JSON reader: objects, arrays, numbers, strings, true, false, null.
struct Value {
  // Tells which of the fields below carries the value, so readers test it before they touch one.
  enum Type { Null, Bool, Number, String, Array, Object } type = Null;
  double number = 0;
  bool boolean = false;
  std::string text;
  std::vector<Value> items;
  std::map<std::string, Value> members;
};

// Recursive descent over a view of the text, with at_ as the one position the methods share. A
// method that fails leaves its reason in error_ and its callers pass the false straight up, so at_
// still marks where parsing stopped. The text must outlive the parser.
class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}
  bool Parse(Value& v, std::string& error) {
    if (!ParseValue(v, 0)) {
      error = error_ + " at character " + std::to_string(at_ + 1);
      return false;
    }
    Skip();
    // Exactly one value makes a document: "{} x" parses the object, then fails here at character
    // 4.
    if (at_ != s_.size()) {
      error = "text after the JSON object at character " + std::to_string(at_ + 1);
      return false;
    }
    return true;
  }

 private:
  void Skip() {
    while (at_ < s_.size() &&
           (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\t' || s_[at_] == '\r'))
      ++at_;
  }
  bool Fail(const char* what) {
    error_ = what;
    return false;
  }
  bool Word(const char* w) {
    const std::string_view word(w);
    // substr clips at the end of the text, so a truncated "tru" compares unequal instead of
    // reading past the end.
    if (s_.substr(at_, word.size()) != word) return Fail("unknown word");
    at_ += word.size();
    return true;
  }
  bool ParseString(std::string& out) {
    ++at_;  // the opening quote
    while (at_ < s_.size() && s_[at_] != '"') {
      if (s_[at_] == '\\') {
        // A backslash as the last character leaves the loop with at_ at the end, which the check
        // below reports as an unterminated string.
        if (++at_ >= s_.size()) break;
        const char c = s_[at_];
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
      } else {
        out += s_[at_];
      }
      ++at_;
    }
    if (at_ >= s_.size()) return Fail("unterminated string");
    ++at_;
    return true;
  }
  bool ParseValue(Value& v, int depth) {
    // The root has depth 0 and each object or array adds one, so a value at depth 33 is refused.
    // This bounds the recursion, and with it the stack, whatever the text holds.
    if (depth > 32) return Fail("nested too deeply");
    Skip();
    if (at_ >= s_.size()) return Fail("unexpected end");
    const char c = s_[at_];
    if (c == '{') {
      v.type = Value::Object;
      ++at_;
      Skip();
      // The empty object has to end here because the loop demands a key on each pass. For the same
      // reason a comma before the closing brace is an error.
      if (at_ < s_.size() && s_[at_] == '}') return ++at_, true;
      for (;;) {
        Skip();
        if (at_ >= s_.size() || s_[at_] != '"') return Fail("expected a key");
        std::string key;
        if (!ParseString(key)) return false;
        Skip();
        if (at_ >= s_.size() || s_[at_] != ':') return Fail("expected ':'");
        ++at_;
        if (!ParseValue(v.members[key], depth + 1)) return false;
        Skip();
        if (at_ < s_.size() && s_[at_] == ',') {
          ++at_;
          continue;
        }
        if (at_ < s_.size() && s_[at_] == '}') return ++at_, true;
        return Fail("expected ',' or '}'");
      }
    }
    if (c == '[') {
      v.type = Value::Array;
      ++at_;
      Skip();
      if (at_ < s_.size() && s_[at_] == ']') return ++at_, true;
      for (;;) {
        // The element is added first and parsed in place. The reference from back() stays valid
        // because the recursion grows only the new element's own containers.
        v.items.emplace_back();
        if (!ParseValue(v.items.back(), depth + 1)) return false;
        Skip();
        if (at_ < s_.size() && s_[at_] == ',') {
          ++at_;
          continue;
        }
        if (at_ < s_.size() && s_[at_] == ']') return ++at_, true;
        return Fail("expected ',' or ']'");
      }
    }
    if (c == '"') {
      v.type = Value::String;
      return ParseString(v.text);
    }
    // The type is set before Word checks the spelling; a misspelt word fails the whole parse, so
    // the half-set value goes unused.
    if (c == 't') return v.type = Value::Bool, v.boolean = true, Word("true");
    if (c == 'f') return v.type = Value::Bool, v.boolean = false, Word("false");
    if (c == 'n') return v.type = Value::Null, Word("null");
    // Whatever starts none of the forms above is tried as a number. from_chars ignores the locale,
    // so the decimal sign is the point that Number writes.
    v.type = Value::Number;
    const auto [end, ec] = std::from_chars(s_.data() + at_, s_.data() + s_.size(), v.number);
    if (ec != std::errc()) return Fail("expected a value");
    at_ = static_cast<size_t>(end - s_.data());
    return true;
  }

  std::string_view s_;
  size_t at_ = 0;
  std::string error_;
};

// Gives null for a missing key and also when o is no object, so the result can go straight into
// Int or Ints, which treat null as a failure. The pointer leads into the tree and is valid only as
// long as the tree is.
const Value* Member(const Value& o, const char* key) {
  if (o.type != Value::Object) return nullptr;
  const auto it = o.members.find(key);
  return it == o.members.end() ? nullptr : &it->second;
}

// Leaves out untouched on failure, which lets a caller keep a default. A fraction is cut toward
// zero: 2.9 gives 2.
bool Int(const Value* v, int& out) {
  if (v == nullptr || v->type != Value::Number) return false;
  out = static_cast<int>(v->number);
  return true;
}

// On failure out may already hold the numbers before the bad item.
bool Ints(const Value* v, std::vector<int>& out) {
  if (v == nullptr || v->type != Value::Array) return false;
  out.clear();
  for (const Value& x : v->items) {
    if (x.type != Value::Number) return false;
    out.push_back(static_cast<int>(x.number));
  }
  return true;
}

}  // namespace

// A negative ugw means there is none: it and its hop count are then written as null, and the
// parser keeps the defaults for both.
std::string RoutingJson(const RoutingSummary& r, const std::vector<int>& videoReceivers) {
  std::string out = "{\"final_k\": " + std::to_string(r.finalK) + ", \"ugw\": ";
  out += r.ugw >= 0 ? std::to_string(r.ugw) : "null";
  out += ", \"ugw_hop_count\": ";
  out += r.ugw >= 0 ? std::to_string(r.ugwHopCount) : "null";
  out += ", \"areas\": [";
  for (size_t i = 0; i < r.areas.size(); ++i) {
    const RoutingAreaSummary& a = r.areas[i];
    if (i) out += ", ";
    out += "{\"area\": " + std::to_string(a.area) + ", \"empty\": " + (a.empty ? "true" : "false") +
           ", \"gateways\": ";
    List(out, a.gateways);
    out += ", \"levels\": [";
    for (size_t l = 0; l < a.levels.size(); ++l) {
      if (l) out += ", ";
      List(out, a.levels[l]);
    }
    out += "], \"links\": [";
    for (size_t l = 0; l < a.links.size(); ++l) {
      if (l) out += ", ";
      // A link is a bare triple without keys; the parser depends on this order and on the length
      // of 3.
      List(out, {a.links[l].parent, a.links[l].child, a.links[l].level});
    }
    out += "]}";
  }
  out += "], \"forwarders\": [";
  for (size_t i = 0; i < r.forwarders.size(); ++i) {
    const RoutingForwarder& fw = r.forwarders[i];
    if (i) out += ", ";
    out += "{\"node\": " + std::to_string(fw.node) + ", \"area\": " + std::to_string(fw.area) +
           ", \"hop_count\": " + std::to_string(fw.hopCount) + ", \"receivers\": ";
    List(out, fw.receivers);
    out += '}';
  }
  out += "], \"unserved\": ";
  List(out, r.unserved);
  out += ", \"uncovered\": ";
  List(out, r.uncovered);
  out += ", \"coverage_percent\": " + Number(r.coverage) +
         ", \"covered\": " + std::to_string(r.covered) +
         ", \"receivers\": " + std::to_string(r.receivers) + ", \"video_receivers\": ";
  List(out, videoReceivers);
  out += '}';
  return out;
}

bool ParseRoutingJson(std::string_view text, RoutingSummary& r, std::vector<int>& videoReceivers,
                      std::string& error) {
  Value root;
  if (!Parser(text).Parse(root, error)) return false;
  if (root.type != Value::Object) return error = "the routing is not a JSON object", false;
  // The old contents are dropped only once the text has proved to be an object. A failure after
  // this point leaves r partly filled.
  r = RoutingSummary{};
  auto bad = [&](const std::string& key) {
    error = "the routing's \"" + key + "\" is missing or not of its type";
    return false;
  };
  if (!Int(Member(root, "final_k"), r.finalK)) return bad("final_k");
  const Value* ugw = Member(root, "ugw");
  if (ugw != nullptr && ugw->type == Value::Number) {
    r.ugw = static_cast<int>(ugw->number);
    if (!Int(Member(root, "ugw_hop_count"), r.ugwHopCount)) return bad("ugw_hop_count");
  }
  const Value* areas = Member(root, "areas");
  if (areas == nullptr || areas->type != Value::Array) return bad("areas");
  for (const Value& a : areas->items) {
    RoutingAreaSummary area;
    if (!Int(Member(a, "area"), area.area)) return bad("areas.area");
    const Value* empty = Member(a, "empty");
    // An absent or non-boolean "empty" counts as false, not as an error.
    area.empty = empty != nullptr && empty->type == Value::Bool && empty->boolean;
    if (!Ints(Member(a, "gateways"), area.gateways)) return bad("areas.gateways");
    const Value* levels = Member(a, "levels");
    if (levels == nullptr || levels->type != Value::Array) return bad("areas.levels");
    for (const Value& l : levels->items) {
      area.levels.emplace_back();
      if (!Ints(&l, area.levels.back())) return bad("areas.levels");
    }
    // The links may be absent, but when the array is there each item must be a triple of numbers.
    if (const Value* links = Member(a, "links"); links != nullptr && links->type == Value::Array)
      for (const Value& l : links->items) {
        std::vector<int> v;
        if (!Ints(&l, v) || v.size() != 3) return bad("areas.links");
        area.links.push_back({v[0], v[1], v[2]});
      }
    r.areas.push_back(std::move(area));
  }
  const Value* forwarders = Member(root, "forwarders");
  if (forwarders == nullptr || forwarders->type != Value::Array) return bad("forwarders");
  for (const Value& f : forwarders->items) {
    RoutingForwarder fw;
    if (!Int(Member(f, "node"), fw.node) || !Int(Member(f, "area"), fw.area) ||
        !Int(Member(f, "hop_count"), fw.hopCount) || !Ints(Member(f, "receivers"), fw.receivers))
      return bad("forwarders");
    r.forwarders.push_back(std::move(fw));
  }
  if (!Ints(Member(root, "unserved"), r.unserved)) return bad("unserved");
  if (const Value* u = Member(root, "uncovered"); u != nullptr && !Ints(u, r.uncovered))
    return bad("uncovered");
  if (const Value* c = Member(root, "coverage_percent"); c != nullptr && c->type == Value::Number) {
    // The summary keeps the coverage as text, so the number is printed back in the shortest form
    // that reads as the same double: 97.50 returns as 97.5. With null or no key the default stays.
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, c->number);
    r.coverage.assign(buf, ec == std::errc() ? end : buf);
  }
  // The results are not checked: a missing count keeps the value it got from the reset above.
  Int(Member(root, "covered"), r.covered);
  Int(Member(root, "receivers"), r.receivers);
  videoReceivers.clear();
  if (const Value* v = Member(root, "video_receivers"); v != nullptr && !Ints(v, videoReceivers))
    return bad("video_receivers");
  return true;
}

}  // namespace tess::trace
