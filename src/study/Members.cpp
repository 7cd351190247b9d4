// The member table of the parameter block and the checks of one value.
#include "study/Members.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "app/Unit1.h"
#include "study/Study.h"

namespace tess::study {

using P = SimulationParameters;

namespace {

// The limit in seconds follows from the one in microseconds: 2147 s is 2147000000 µs and fits an
// int, 2148 s would be 2148000000 µs and does not. Members in seconds therefore end at 2147 in the
// table, those in microseconds at kClockLimit.
const char* const kClock =
    "does not fit the simulation clock, an int count of microseconds (at most 2147483647 "
    "µs, 2147 s)";

// Both bounds are inclusive. ValueFor puts `below` or `above` after "name = value: ", so each text
// has to read on from there, as in "SimulationDuration = 0: a simulation lasts at least 1 s".
Member IntMember(const char* name, int P::*m, long long lo, long long hi, const char* below,
                 const char* above) {
  Member x{name, Kind::Int};
  x.i = m;
  x.lo = lo;
  x.hi = hi;
  x.below = below;
  x.above = above;
  return x;
}
// A float has no lo and hi of its own: its range comes from the rule, which ValueFor and
// Acceptable each test. A new rule needs a branch in both.
Member FloatMember(const char* name, float P::*m, FloatRule rule) {
  Member x{name, Kind::Float};
  x.f = m;
  x.rule = rule;
  return x;
}
// Needs no limits, since either value is valid; ValueFor and Acceptable check no more than the
// type.
Member BoolMember(const char* name, bool P::*m) {
  Member x{name, Kind::Bool};
  x.b = m;
  return x;
}
// A non-null `fixed` is what marks a member as closed to a study: SettableMembers leaves it out
// and ValueFor refuses it. The text follows the member's name in that refusal, so it starts with a
// verb. No range is set here, which is why Acceptable tests `fixed` before it looks at lo and hi.
Member FixedInt(const char* name, int P::*m, const char* why) {
  Member x{name, Kind::Int};
  x.i = m;
  x.fixed = why;
  return x;
}
// The float counterpart of FixedInt. It sets no rule, so in Acceptable such a member falls through
// to the comparison with the set's value.
Member FixedFloat(const char* name, float P::*m, const char* why) {
  Member x{name, Kind::Float};
  x.f = m;
  x.fixed = why;
  return x;
}

// A member with what the parameters command and the documentation say of
// it: its unit, its meaning and, for a member that a study key other than
// [model] and [sweep] sets, that key.
Member Described(Member m, const char* unit, const char* meaning, const char* key = nullptr) {
  m.unit = unit;
  m.meaning = meaning;
  m.key = key;
  return m;
}

// The largest node count a study may give the model: its tables for 5000
// nodes take about a gigabyte.
constexpr long long kMaxNodes = 5000;
// Caps the table of reception times and, one by one, the two factors of the measured packet count.
// ValueFor sees a single member at a time, so the product of VideoDuration and
// VideoPacketsPerSecond is not weighed there.
constexpr long long kMaxReceptionTimes = 100000;
// Spells out kMaxNodes as a word in the text, so the two must be changed together.
const char* const kAboveNodes = "exceeds the largest node table the model makes, 5000 nodes";

// A member that run-info.txt records only when it differs from the set's
// value (and reads as the set's when a record does not give it).
Member Recorded(Member m) {
  // The flag has a second effect: IsCapacity counts each member that carries it as a capacity.
  m.recordedWhenSet = true;
  return m;
}

// Shared by the members whose count is an array bound; like the other `fixed` texts it continues a
// sentence that begins with the member's name.
const char* const kCapacity =
    "is a fixed capacity of the model (an array bound); a study cannot change it";

}  // namespace

// Every member, in the block's order.
const std::vector<Member>& Members() {
  // Built once, on the first call, and constant from then on, so pointers that FindMember returns
  // stay valid. Each row is made from the inside out: a maker sets the name, the kind and the
  // limits or the reason it is fixed, Described adds the texts, and Recorded, where used, sets its
  // flag last. MemberNames and SettableMembers give their names in this order, so moving a row
  // changes their results.
  static const std::vector<Member> m = {
      Described(IntMember("SimulationDuration", &P::SimulationDuration, 1, 2147,
                "a simulation lasts at least 1 s", kClock),
                "s", "simulated seconds of one simulation"),
      Described(IntMember("TreeConstructionTime", &P::TreeConstructionTime, 0, 2147,
                "a time of the simulation cannot be negative", kClock),
                "s", "second at which the multicast routing is built and a first, unmeasured video stream starts"),
      Described(IntMember("VideoStartTime", &P::VideoStartTime, 0, 2147,
                "a time of the simulation cannot be negative", kClock),
                "s", "second at which the video buffers are emptied and the measured video stream starts; video packet i is expected at this second plus i × VideoPacketInterval"),
      Described(IntMember("VideoPacketInterval", &P::VideoPacketInterval, 1, kClockLimit,
                "the interval between video packets is at least 1 µs", kClock),
                "µs", "time between two video packets of the source"),
      Described(IntMember("VideoDuration", &P::VideoDuration, 1, kMaxReceptionTimes,
                "the measured video lasts at least 1 s",
                "exceeds the reception times a node can keep, one for each of at most 100000 "
                "measured video packets (MaxNumOfReceptionTimes)"),
                "s", "seconds of measured video: VideoDuration × VideoPacketsPerSecond packets are measured (800)"),
      Described(IntMember("VideoPacketsPerSecond", &P::VideoPacketsPerSecond, 1, kMaxReceptionTimes,
                "at least one video packet a second is measured",
                "exceeds the reception times a node can keep, one for each of at most 100000 "
                "measured video packets (MaxNumOfReceptionTimes)"),
                "packets/s", "measured video packets a second"),
      Described(FixedInt("PacketSizeKbit", &P::PacketSizeKbit,
               "is fixed: the airtimes of the four rate groups (13206, 6926, 2930 and 1788 µs) are "
               "those of a 12 kbit packet"),
                "kbit", "size of a video packet, as the throughput figure counts it"),
      Described(BoolMember("DataTrafficEnabled", &P::DataTrafficEnabled),
                "", "the background ON/OFF data traffic runs (true) or not (false)"),
      Described(BoolMember("VideoTrafficEnabled", &P::VideoTrafficEnabled),
                "", "the source sends its video packets (true) or none (false)"),
      Described(IntMember("DataGenerationInterval", &P::DataGenerationInterval, 1, kClockLimit,
                "the data sources need at least 1 µs between slots", kClock),
                "µs", "time between two data slots; in each slot every node with a neighbour draws whether its data source sends one packet"),
      Described(FloatMember("OnToOnProbability", &P::OnToOnProbability, FloatRule::Probability),
                "probability", "chance that an ON data source stays ON in a slot and sends a data packet to its neighbour; it turns OFF otherwise"),
      Described(FloatMember("OffToOnProbability", &P::OffToOnProbability, FloatRule::Probability),
                "probability", "chance that an OFF data source turns ON in a slot and sends a data packet to a neighbour it picks at random"),
      Described(IntMember("VideoBufferSize", &P::VideoBufferSize, 1, 1000000,
                "a buffer holds at least one packet",
                "exceeds the largest buffer the model makes, 1000000 packets"),
                "packets", "capacity of each node's video buffer"),
      Described(IntMember("DataBufferSize", &P::DataBufferSize, 1, 1000000,
                "a buffer holds at least one packet",
                "exceeds the largest buffer the model makes, 1000000 packets"),
                "packets", "capacity of each node's data buffer"),
      Described(FixedInt("NumOfRateGroups", &P::NumOfRateGroups, kCapacity),
                "rate groups", "link rate groups: 0 = 1 Mbps, 1 = 2 Mbps, 2 = 5.5 Mbps, 3 = 11 Mbps"),
      Described(FixedInt("InstantThroughputStartPacket", &P::InstantThroughputStartPacket,
               "only chooses the packets whose instantaneous throughput the window shows; it "
               "changes no result"),
                "packet number", "the window shows a receiver's instantaneous throughput for the video packets numbered above this"),
      Described(IntMember("MaxK", &P::MaxK, 1, 1000, "the routing starts with K = 1",
                "exceeds the largest route tree the model makes, 1000 hops"),
                "hops", "largest hop limit K: while some receiver is not covered, the routing is built again with K + 1, up to this; the route tree tables hold MaxK + 1 levels"),
      Described(FixedFloat("IdleRatioScale", &P::IdleRatioScale,
                 "is fixed: it scales the idle ratio of every node alike"),
                "factor", "factor of a node's idle ratio (its share of the time not sending) when the UGW is chosen"),
      Described(IntMember("MaxNumOfAccessAreas", &P::MaxNumOfAccessAreas, 2, 200,
                "a routing needs area 0 and one area beside it (the merged area takes the last)",
                "exceeds the largest table of access areas the model makes, 200"),
                "access areas", "access areas of one routing run (area 0 is the source's and holds the UGW); the routing sets it back to this at the start of every run. A capacity: raise it where a network has more gateways than 19 secondary areas take"),
      Described(IntMember("MAXGWNUM", &P::MAXGWNUM, 1, kMaxNodes,
                "the model holds at least one gateway", kAboveNodes),
                "gateways", "capacity of the gateway list and of each access area's gateway list"),
      Described(IntMember("MaxNumOfLevelMembers", &P::MaxNumOfLevelMembers, 1, kMaxNodes,
                "a level holds at least one node", kAboveNodes),
                "nodes", "capacity of one level of a route tree"),
      Described(IntMember("MAXNODENUM", &P::MAXNODENUM, 1, kMaxNodes,
                "the model holds at least one node", kAboveNodes),
                "nodes", "node numbers run from 1 to this (a capacity: every node table holds this many)"),
      Described(IntMember("MAXEDGENUM", &P::MAXEDGENUM, 1, 1000000,
                "the model holds at least one edge",
                "exceeds the largest edge table the model makes, 1000000 edges"),
                "edges", "edge slots run from 1 to this"),
      Described(FixedInt("NumOfMulticastGroups", &P::NumOfMulticastGroups, kCapacity),
                "groups", "multicast groups MGroup1 … MGroup10, the VMcastID columns of a topology file; a simulation routes MGroup1"),
      Described(IntMember("AreaTopBorder", &P::AreaTopBorder, 0, 1000000, "a border of the area cannot be negative", "exceeds the largest area the model takes, 1000000 px"),
                "px", "top border of the area in which new nodes are placed at random"),
      Described(IntMember("AreaBottomBorder", &P::AreaBottomBorder, 0, 1000000, "a border of the area cannot be negative", "exceeds the largest area the model takes, 1000000 px"),
                "px", "bottom border of the area in which new nodes are placed at random"),
      Described(IntMember("AreaLeftBorder", &P::AreaLeftBorder, 0, 1000000, "a border of the area cannot be negative", "exceeds the largest area the model takes, 1000000 px"),
                "px", "left border of the area in which new nodes are placed at random"),
      Described(IntMember("AreaRightBorder", &P::AreaRightBorder, 0, 1000000, "a border of the area cannot be negative", "exceeds the largest area the model takes, 1000000 px"),
                "px", "right border of the area in which new nodes are placed at random"),
      Described(FloatMember("MinDRRangeFactor", &P::MinDRRangeFactor, FloatRule::Fraction),
                "fraction", "a node placed at random is joined by 1 Mbps links to every node within MinDRRangeFactor × 483 px (72.45 px at 0.15; the 1 Mbps range ends at 144.9 px)"),
      Described(FixedInt("NumOfSimulationsPerTopology", &P::NumOfSimulationsPerTopology,
               "is set by the study's `simulations` key"),
                "simulations", "simulations run on each topology", "simulations"),
      Described(FixedInt("NumOfTrials", &P::NumOfTrials, "is set by the study's `trials` key"),
                "trials", "trials of an experiment; each grows its own topology set from the base network", "trials"),
      Described(FixedInt(
          "NumOfAlgorithms", &P::NumOfAlgorithms,
          "is fixed: the eight routing variants; the study's `variants` key chooses which run"),
                "variants", "routing variants, numbered 1 (\"Original Paper\") to 8 (\"AllEnhancements\")"),
      Described(IntMember("MaxNumOfNonGWNodes", &P::MaxNumOfNonGWNodes, 0, kMaxNodes,
                "a node count cannot be negative", kAboveNodes),
                "nodes", "largest non-GW node count of a trial: a trial grows its base by NonGWNodeStep nodes while the count stays at most this"),
      Described(IntMember("NonGWNodeStep", &P::NonGWNodeStep, 1, kMaxNodes,
                "a step adds at least one node", kAboveNodes),
                "nodes", "ordinary nodes added at random places from one topology of a trial to the next"),
      Described(FixedInt("MaxNumOfTopologiesPerTrial", &P::MaxNumOfTopologiesPerTrial,
               "is derived: floor(MaxNumOfNonGWNodes / NonGWNodeStep) + 1"),
                "topologies", "most topologies one trial steps through"),
      Recorded(Described(IntMember("MaxNumOfNeighbors", &P::MaxNumOfNeighbors, 1, 254,
                "a node holds at least one neighbour",
                "exceeds 254, the most neighbours a node's data queues are numbered for"),
                "nodes", "capacity of a node's neighbour list")),
      Recorded(Described(IntMember("MaxNumOfReceivers", &P::MaxNumOfReceivers, 1, kMaxNodes,
                "a forwarded copy has room for one receiver at least", kAboveNodes),
                "nodes", "receivers of one forwarded video copy (a forwarder's list in one rate group)")),
      Recorded(Described(IntMember("MaxNumOfReceptionTimes", &P::MaxNumOfReceptionTimes, 1,
                kMaxReceptionTimes, "a node keeps one reception time at least",
                "exceeds the largest table of reception times the model makes, 100000 a node"),
                "packets", "video packets a node keeps a reception time for: at least VideoDuration × VideoPacketsPerSecond")),
      Recorded(Described(IntMember("MaxNumOfParentNodes", &P::MaxNumOfParentNodes, 1, 1000,
                "a node of a route tree has room for one parent at least",
                "exceeds the largest parent list the model makes, 1000"),
                "nodes", "parents a node keeps in one route tree")),
      Recorded(Described(IntMember("MaxNumOfChildNodes", &P::MaxNumOfChildNodes, 1, 1000,
                "a node of a route tree has room for one child at least",
                "exceeds the largest child list the model makes, 1000"),
                "nodes", "children a node keeps in one route tree, in each rate group")),
      Recorded(Described(IntMember("MaxNumOfActiveTransmissions", &P::MaxNumOfActiveTransmissions, 1,
                10000000, "the medium holds one transmission at least",
                "exceeds the largest list of transmissions the model makes, 10000000"),
                "transmissions", "transmission records in progress at once (one a receiver of a send); beyond, a send makes no record and the model warns once a simulation")),
      Recorded(Described(IntMember("MaxNumOfTimeValues", &P::MaxNumOfTimeValues, 3, 1000000,
                "the event list holds the tree construction time, the start of the video and one more time",
                "exceeds the largest event list the model makes, 1000000"),
                "event times", "pending event times of the run loop; a full list gives up repeated times first, then new ones, and the model warns once a simulation")),
      Recorded(Described(IntMember("MaxNumOfCandidates", &P::MaxNumOfCandidates, 1, kMaxNodes,
                "the candidate list holds one node at least", kAboveNodes),
                "nodes", "candidate transmitters of one event time; a simulation of a network with more active nodes is refused")),
  };
  return m;
}

// Members wrapped in Recorded count through their flag; the older tables in the list below are not
// flagged and are told by their member pointer instead. MAXEDGENUM is thus a capacity, while
// MaxNumOfNonGWNodes is not, although kMaxNodes limits both node counts and tables. A new capacity
// without the flag has to be added to the list.
bool IsCapacity(const Member& m) {
  if (m.recordedWhenSet) return true;
  for (int P::*c : {&P::MAXNODENUM, &P::MAXEDGENUM, &P::MAXGWNUM, &P::MaxNumOfAccessAreas,
                    &P::MaxNumOfLevelMembers})
    if (m.i == c) return true;
  return false;
}

// Compares the whole name, case included, and gives null for an unknown one, so callers have to
// test the result. The pointer leads into the static table and need not be freed.
const Member* FindMember(const std::string& name) {
  for (const Member& m : Members())
    if (name == m.name) return &m;
  return nullptr;
}

std::vector<std::string> MemberNames() {
  std::vector<std::string> v;
  for (const Member& m : Members()) v.push_back(m.name);
  return v;
}

// Leaves out the fixed members, among them NumOfTrials and NumOfSimulationsPerTopology, which a
// study sets through its own keys and not as members.
std::vector<std::string> SettableMembers() {
  std::vector<std::string> v;
  for (const Member& m : Members())
    if (!m.fixed) v.push_back(m.name);
  return v;
}

std::string FloatText(float v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  // to_chars writes no terminating zero, so the string is cut at r.ptr. The shortest form of a
  // float is far below 64 characters, hence no test for a full buffer.
  return std::string(buf, r.ptr);
}

// Goes by the value's own kind, so v.kind must be set properly even where m.kind is at hand.
// ReadBack is the reverse and accepts exactly these forms.
std::string TextOf(const Value& v) {
  switch (v.kind) {
    case Kind::Int: return std::to_string(v.i);
    case Kind::Float: return FloatText(v.f);
    case Kind::Bool: return v.b ? "true" : "false";
  }
  return "";
}

// Writes through the member pointer without any check: neither the range nor `fixed` is looked at,
// so the value has to have passed ValueFor or Acceptable before. The branch follows m.kind, and v
// must hold a value of that kind.
void Apply(P& p, const Member& m, const Value& v) {
  switch (m.kind) {
    // The cast to int loses nothing as long as the value lies within the member's range, which
    // ValueFor tests before it stores v.i.
    case Kind::Int: p.*m.i = static_cast<int>(v.i); break;
    case Kind::Float: p.*m.f = v.f; break;
    case Kind::Bool: p.*m.b = v.b; break;
  }
}

// The reverse of Apply: what it reads from one block can be applied to another with the same
// member. The line is not set, as the value comes from no study file.
Value ValueOf(const P& p, const Member& m) {
  Value v{m.kind};
  switch (m.kind) {
    case Kind::Int: v.i = p.*m.i; break;
    case Kind::Float: v.f = p.*m.f; break;
    case Kind::Bool: v.b = p.*m.b; break;
  }
  return v;
}

// Lines of a parsed TOML document count from 1; a node that was built in code has no source
// position and gives 0.
int LineOf(const toml::node& n) { return static_cast<int>(n.source().begin.line); }

// The words are made to follow "got" in the messages of ValueFor. The default branch takes the
// date, the time and the date-time nodes together.
std::string TypeName(const toml::node& n) {
  switch (n.type()) {
    case toml::node_type::string: return "a string";
    case toml::node_type::integer: return "a whole number";
    case toml::node_type::floating_point: return "a number with a fraction";
    case toml::node_type::boolean: return "true or false";
    case toml::node_type::array: return "a list";
    case toml::node_type::table: return "a table";
    default: return "a date or time";
  }
}

// What a member takes, for the messages about types.
std::string Takes(const Member& m) {
  // Float says "a number" and not "a number with a fraction", because ValueFor accepts a TOML
  // integer such as 1 for it too.
  switch (m.kind) {
    case Kind::Int: return "a whole number";
    case Kind::Float: return "a number";
    case Kind::Bool: return "true or false";
  }
  return "";
}

std::string ValueText(const toml::node& n) {
  // Matches floating-point nodes alone. They are written as the shortest double and not as a
  // float, so a message shows 0.157 the way it was given, before any rounding to float.
  if (const auto d = n.value_exact<double>()) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, *d);
    return std::string(buf, r.ptr);
  }
  std::ostringstream os;
  // The remaining kinds, whole numbers included, are printed by the TOML library's own stream
  // output.
  n.visit([&](auto&& x) { os << x; });
  return os.str();
}

// The samples depend on the kind alone. Both float samples are whole percents above 0 and below 1,
// so they pass the Probability rule as well as the Fraction rule.
std::string Example(const Member& m) {
  switch (m.kind) {
    case Kind::Int: return "1, 2";
    case Kind::Float: return "0.2, 0.3";
    case Kind::Bool: return "true, false";
  }
  return "";
}

// Checks in the order fixed, type, range, and stops at the first that fails. A refusal gives
// nullopt and puts the full message in `why`; on success `why` is left as it was, so the result
// and not the text tells the outcome. `where` is put directly before the member's name, so it must
// bring its own separator.
std::optional<Value> ValueFor(const Member& m, const toml::node& n, const std::string& where,
                              std::string& why) {
  const int line = LineOf(n);
  const std::string name = m.name;
  // Tested before the type, so a fixed member given a value of the wrong type is still answered
  // with the reason it cannot be set.
  if (m.fixed) {
    why = name + " " + m.fixed;
    return std::nullopt;
  }
  Value v{m.kind};
  v.line = line;
  switch (m.kind) {
    case Kind::Int: {
      // value_exact converts nothing: 800.0, "800" and true are all refused for an int member,
      // although the first has a whole value.
      const auto x = n.value_exact<int64_t>();
      if (!x) {
        why = where + name + " takes " + Takes(m) + "; got " + TypeName(n);
        return std::nullopt;
      }
      // Compared at the full 64 bits, before Apply narrows the value to int; a number too large
      // for an int is therefore refused here and cannot wrap round into the range.
      if (*x < m.lo || *x > m.hi) {
        why = where + name + " = " + std::to_string(*x) + ": " + (*x < m.lo ? m.below : m.above);
        return std::nullopt;
      }
      v.i = *x;
      return v;
    }
    case Kind::Float: {
      // Takes integer and floating-point nodes alike, so 1 is as good as 1.0; a string or a
      // boolean is refused.
      if (!n.is_number()) {
        why = where + name + " takes " + Takes(m) + "; got " + TypeName(n);
        return std::nullopt;
      }
      const double x = *n.value<double>();
      const std::string shown = where + name + " = " + ValueText(n) + ": ";
      // TOML allows inf and nan. This has to come before the range tests, since both comparisons
      // with a nan are false and it would pass as a probability.
      if (!std::isfinite(x)) {
        why = shown + "takes a finite number";
        return std::nullopt;
      }
      // -0.0 is 0: one value, one label.
      v.f = x == 0 ? 0.0f : static_cast<float>(x);
      if (m.rule == FloatRule::Probability) {
        // The range is tested on the double as given and not on v.f. A value a hair above 1, such
        // as 1.00000000001, would round to 1 as a float and slip through.
        if (x < 0 || x > 1) {
          why = shown + "a probability lies between 0 and 1";
          return std::nullopt;
        }
        // The data sources draw whole percents (a draw below 100 x p).
        const long percent = std::lround(100.0 * v.f);
        // Both sides are compared as floats, so they carry the same rounding: 0.15 gives 15
        // percent, and 15 / 100.0 as a float is 0.15f again. For 0.157 the nearest percent is 16,
        // which differs, and the message names 0.16 as the value it would act as.
        if (static_cast<float>(percent / 100.0) != v.f) {
          why = shown + "the data sources draw whole percents, so this would act as " +
                FloatText(static_cast<float>(percent / 100.0)) + "; give a multiple of 0.01";
          return std::nullopt;
        }
      } else if (m.rule == FloatRule::Fraction && (x <= 0 || x > 1)) {
        // Here 0 is refused, unlike for a probability: the lower end is open and the upper end, 1,
        // is included.
        why = shown + "the fraction of the longest link distance lies above 0 and at most 1";
        return std::nullopt;
      }
      return v;
    }
    case Kind::Bool: {
      // An exact match again, so 0, 1 and the string "true" are not taken for booleans.
      const auto x = n.value_exact<bool>();
      if (!x) {
        why = where + name + " takes " + Takes(m) + "; got " + TypeName(n);
        return std::nullopt;
      }
      v.b = *x;
      return v;
    }
  }
  return std::nullopt;
}


// A recorded value of a member, read back exactly as TextOf wrote it.
bool ReadBack(const Member& m, const std::string& text, Value& v) {
  // from_chars works on a pointer range; each number below has to end exactly here, so a text with
  // something left over, such as "12 " or "12abc", does not read back.
  const char* end = text.data() + text.size();
  switch (m.kind) {
    case Kind::Int: {
      int x = 0;
      // An empty text or one that does not fit an int gives an error code and leaves x at 0. v.i
      // is then overwritten with that 0, so v may be used only when the result is true. The
      // member's range is not tested here; Acceptable does that.
      const auto r = std::from_chars(text.data(), end, x);
      v.i = x;
      return r.ec == std::errc() && r.ptr == end;
    }
    case Kind::Float: {
      // from_chars also reads "inf" and "nan", hence the test for a finite value. Since FloatText
      // wrote the shortest exact form, the float comes back bit for bit.
      const auto r = std::from_chars(text.data(), end, v.f);
      return r.ec == std::errc() && r.ptr == end && std::isfinite(v.f);
    }
    case Kind::Bool:
      // Any text but "true" leaves false in v.b, so the return value alone tells "false" from an
      // unreadable text. v.kind is not touched, and the caller has to hand in a value of the
      // member's kind.
      v.b = text == "true";
      return text == "true" || text == "false";
  }
  return false;
}

// Whether a read-back value is one a study could have given: the members a
// study sets within their ranges, the others as the set has them (the
// counts that the study's keys set, within their capacities).
bool Acceptable(const Member& m, const Value& v, const P& set) {
  if (m.kind == Kind::Float) {
    // The limits match those of ValueFor: a probability may be 0, a fraction may not.
    if (m.rule == FloatRule::Probability) return v.f >= 0 && v.f <= 1;
    if (m.rule == FloatRule::Fraction) return v.f > 0 && v.f <= 1;
    // What remains is a float without either rule, such as IdleRatioScale. Exact equality works
    // because a recorded float reads back unchanged.
    return v.f == set.*m.f;
  }
  if (m.kind == Kind::Bool) return true;
  // Members open to a study have their own limits. The lines below deal with fixed ones, whose lo
  // and hi hold no range.
  if (!m.fixed) return v.i >= m.lo && v.i <= m.hi;
  // Three fixed members still differ from the set in a valid study: two have keys of their own and
  // the third is derived from other members. They are told by member pointer and get a range
  // instead of the comparison at the end.
  if (m.i == &P::NumOfTrials) return v.i >= 1 && v.i <= kMaxTrials;
  if (m.i == &P::NumOfSimulationsPerTopology) return v.i >= 1 && v.i <= MAX_SIMULATIONS_PER_TOPOLOGY;
  // The largest derived count is reached with MaxNumOfNonGWNodes at 5000 and NonGWNodeStep at 1:
  // floor(5000 / 1) + 1 = 5001, which is kMaxNodes + 1.
  if (m.i == &P::MaxNumOfTopologiesPerTrial) return v.i >= 1 && v.i <= kMaxNodes + 1;
  // The other fixed integers, PacketSizeKbit for one, cannot be changed by a study, so a recorded
  // value that differs from the set's is not acceptable.
  return v.i == set.*m.i;
}

}  // namespace tess::study
