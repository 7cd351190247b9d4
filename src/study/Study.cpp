/*
 * Turns the text of a TOML study file into a list of points, each with a complete parameter block,
 * or throws StudyRefused with the problems it found. One table of parameter members drives the
 * type and range checks, the suggestions, the recorded text of a block and the reading back of
 * that text. The reader collects problems instead of stopping at the first: it takes the top-level
 * keys, then [model], then [sweep], and opens the base network and multiplies out the sweep only
 * while nothing has been refused. A block written by BlockValues is read back by BlockFromLines
 * through the same table, so a change to a member's entry affects both directions.
 */
#include "study/Study.h"

#include <toml++/toml.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/Unit1.h"

namespace tess::study {

namespace fs = std::filesystem;
using P = SimulationParameters;

std::string StudyProblem::Text() const {
  return line > 0 ? file + ":" + std::to_string(line) + ": " + message : file + ": " + message;
}

namespace {

std::string JoinProblems(const std::vector<StudyProblem>& problems) {
  std::string s;
  for (const StudyProblem& p : problems) s += (s.empty() ? "" : "\n") + p.Text();
  return s;
}

}  // namespace

// The base class is initialised before the member, so the joined text is built from the list
// before the list is moved into problems_. what() therefore carries one line per problem.
StudyRefused::StudyRefused(std::vector<StudyProblem> problems)
    : std::runtime_error(JoinProblems(problems)), problems_(std::move(problems)) {}

// ReadRate matches the strings of a study file against these captions, so changing one changes
// what a study may write as well as what RunInfoLines records. An index outside 0 to 3 gives an
// empty text.
const char* MulticastRateCaption(int item) {
  static const char* const kRates[4] = {"1 Mbps", "2 Mbps", "5.5 Mbps", "11 Mbps"};
  return item >= 0 && item < 4 ? kRates[item] : "";
}

namespace {

// ---- the members of the parameter block ------------------------------------

// The longest airtime of one packet (1 Mbps): a transmission that starts at
// the last instant of a run ends this much later.
constexpr long long kLongestAirtime = 13206;
// Simulation times are int microseconds. The limit is held as long long so that sums compared with
// it can exceed it without overflowing.
constexpr long long kClockLimit = INT_MAX;
// A study beyond this many points is almost surely a mistake in the lists.
constexpr size_t kMaxPoints = 10000;
constexpr int kMaxTrials = 1000;

enum class Kind { Int, Float, Bool };
// Probability admits 0 to 1 in whole percents and Fraction admits values above 0 up to 1. None
// belongs to the float members a study cannot set, which Acceptable compares with the parameter
// set instead.
enum class FloatRule { None, Probability, Fraction };

// One row of the parameter table. Of the three member pointers the one that matches kind is set
// and the other two stay null; Apply and ValueOf pick the pointer by kind without testing it, so a
// row with the wrong kind would dereference a null member pointer.
struct Member {
  const char* name;
  Kind kind;
  int P::*i = nullptr;
  float P::*f = nullptr;
  bool P::*b = nullptr;
  // Settable members: the range of an int and what a value outside it means.
  long long lo = 0, hi = 0;
  // Both texts must be set for a settable int, because ValueFor appends one of them to its message
  // when the value lies outside lo to hi.
  const char* below = nullptr;
  const char* above = nullptr;
  FloatRule rule = FloatRule::None;
  // Members a study cannot set: why not.
  const char* fixed = nullptr;
};

const char* const kClock =
    "does not fit the simulation clock, an int count of microseconds (at most 2147483647 "
    "µs, 2147 s)";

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
Member FloatMember(const char* name, float P::*m, FloatRule rule) {
  Member x{name, Kind::Float};
  x.f = m;
  x.rule = rule;
  return x;
}
Member BoolMember(const char* name, bool P::*m) {
  Member x{name, Kind::Bool};
  x.b = m;
  return x;
}
// A non-null reason is what makes a member unsettable. The message is the member's name, a space
// and this text, so the reason has to read on from the name, as in "MAXGWNUM is a fixed capacity
// ...".
Member FixedInt(const char* name, int P::*m, const char* why) {
  Member x{name, Kind::Int};
  x.i = m;
  x.fixed = why;
  return x;
}
Member FixedFloat(const char* name, float P::*m, const char* why) {
  Member x{name, Kind::Float};
  x.f = m;
  x.fixed = why;
  return x;
}

const char* const kCapacity =
    "is a fixed capacity of the model (an array bound); a study cannot change it";
const char* const kArea =
    "is a border of the window's simulation area, where the topology files place their nodes; a "
    "study cannot change it";

// Every member, in the block's order.
const std::vector<Member>& Members() {
  // The vector is built once and never changes, so pointers to its elements stay valid and the
  // distance from data() serves as a member's index in the reader and in BlockFromLines. Its order
  // is also the order of the recorded block. The limit of 2147 for times in seconds comes from the
  // clock: 2147 x 1000000 = 2147000000 fits in an int, one second more does not.
  static const std::vector<Member> m = {
      IntMember("SimulationDuration", &P::SimulationDuration, 1, 2147,
                "a simulation lasts at least 1 s", kClock),
      IntMember("TreeConstructionTime", &P::TreeConstructionTime, 0, 2147,
                "a time of the simulation cannot be negative", kClock),
      IntMember("VideoStartTime", &P::VideoStartTime, 0, 2147,
                "a time of the simulation cannot be negative", kClock),
      IntMember("VideoPacketInterval", &P::VideoPacketInterval, 1, kClockLimit,
                "the interval between video packets is at least 1 µs", kClock),
      IntMember("VideoDuration", &P::VideoDuration, 1, VIDEO_RECEPTION_SLOTS,
                "the measured video lasts at least 1 s",
                "exceeds the reception times a node keeps, one for each of 800 measured video "
                "packets (VIDEO_RECEPTION_SLOTS)"),
      IntMember("VideoPacketsPerSecond", &P::VideoPacketsPerSecond, 1, VIDEO_RECEPTION_SLOTS,
                "at least one video packet a second is measured",
                "exceeds the reception times a node keeps, one for each of 800 measured video "
                "packets (VIDEO_RECEPTION_SLOTS)"),
      FixedInt("PacketSizeKbit", &P::PacketSizeKbit,
               "is fixed: the airtimes of the four rate groups (13206, 6926, 2930 and 1788 µs) are "
               "those of a 12 kbit packet"),
      BoolMember("DataTrafficEnabled", &P::DataTrafficEnabled),
      BoolMember("VideoTrafficEnabled", &P::VideoTrafficEnabled),
      IntMember("DataGenerationInterval", &P::DataGenerationInterval, 1, kClockLimit,
                "the data sources need at least 1 µs between slots", kClock),
      FloatMember("OnToOnProbability", &P::OnToOnProbability, FloatRule::Probability),
      FloatMember("OffToOnProbability", &P::OffToOnProbability, FloatRule::Probability),
      IntMember("VideoBufferSize", &P::VideoBufferSize, 1, VIDEO_BUFFER_CAP,
                "a buffer holds at least one packet",
                "exceeds the capacity of a node's video buffer, 5000 packets (VIDEO_BUFFER_CAP)"),
      IntMember("DataBufferSize", &P::DataBufferSize, 1, DATA_BUFFER_CAP,
                "a buffer holds at least one packet",
                "exceeds the capacity of a node's data buffer, 4000 packets (DATA_BUFFER_CAP)"),
      FixedInt("NumOfRateGroups", &P::NumOfRateGroups, kCapacity),
      FixedInt("InstantThroughputStartPacket", &P::InstantThroughputStartPacket,
               "only chooses the packets whose instantaneous throughput the window shows; it "
               "changes no result"),
      IntMember("MaxK", &P::MaxK, 1, MAX_K_CAP, "the routing starts with K = 1",
                "exceeds the levels of the route tree tables, K up to 20 (MAX_K_CAP)"),
      FixedFloat("IdleRatioScale", &P::IdleRatioScale,
                 "is fixed: it scales the idle ratio of every node alike"),
      FixedInt("MaxNumOfAccessAreas", &P::MaxNumOfAccessAreas,
               "is fixed: the routing sets it to 20 at the start of every run"),
      FixedInt("MAXGWNUM", &P::MAXGWNUM, kCapacity),
      FixedInt("MaxNumOfLevelMembers", &P::MaxNumOfLevelMembers, kCapacity),
      FixedInt("MAXNODENUM", &P::MAXNODENUM, kCapacity),
      FixedInt("MAXEDGENUM", &P::MAXEDGENUM, kCapacity),
      FixedInt("NumOfMulticastGroups", &P::NumOfMulticastGroups, kCapacity),
      FixedInt("AreaTopBorder", &P::AreaTopBorder, kArea),
      FixedInt("AreaBottomBorder", &P::AreaBottomBorder, kArea),
      FixedInt("AreaLeftBorder", &P::AreaLeftBorder, kArea),
      FixedInt("AreaRightBorder", &P::AreaRightBorder, kArea),
      FloatMember("MinDRRangeFactor", &P::MinDRRangeFactor, FloatRule::Fraction),
      FixedInt("NumOfSimulationsPerTopology", &P::NumOfSimulationsPerTopology,
               "is set by the study's `simulations` key"),
      FixedInt("NumOfTrials", &P::NumOfTrials, "is set by the study's `trials` key"),
      FixedInt(
          "NumOfAlgorithms", &P::NumOfAlgorithms,
          "is fixed: the eight routing variants; the study's `variants` key chooses which run"),
      IntMember("MaxNumOfNonGWNodes", &P::MaxNumOfNonGWNodes, 0, MAXNODENUM_CAP,
                "a node count cannot be negative",
                "exceeds the 150 node numbers of the model (MAXNODENUM)"),
      IntMember("NonGWNodeStep", &P::NonGWNodeStep, 1, MAXNODENUM_CAP,
                "a step adds at least one node",
                "exceeds the 150 node numbers of the model (MAXNODENUM)"),
      FixedInt("MaxNumOfTopologiesPerTrial", &P::MaxNumOfTopologiesPerTrial,
               "is derived: floor(MaxNumOfNonGWNodes / NonGWNodeStep) + 1"),
  };
  return m;
}

// The match is exact, including upper and lower case, and an unknown name gives null. Fixed
// members are found too, so callers have to look at fixed themselves.
const Member* FindMember(const std::string& name) {
  for (const Member& m : Members())
    if (name == m.name) return &m;
  return nullptr;
}

// ---- values --------------------------------------------------------------------

struct Value {
  // The kind says which one of i, f and b holds the value. A line of 0 means that the value was
  // not read from a study file.
  Kind kind = Kind::Int;
  long long i = 0;
  float f = 0;
  bool b = false;
  int line = 0;
};

// Without a precision argument to_chars writes the shortest text that reads back as the same
// float, so 0.35f becomes "0.35". It also ignores the locale, which keeps a decimal comma out of
// the comma-separated point table.
std::string FloatText(float v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string TextOf(const Value& v) {
  switch (v.kind) {
    case Kind::Int: return std::to_string(v.i);
    case Kind::Float: return FloatText(v.f);
    case Kind::Bool: return v.b ? "true" : "false";
  }
  return "";
}

// The narrowing to int loses nothing because the value has been checked first: no member's upper
// limit lies above INT_MAX, and ReadBack parses into an int to begin with.
void Apply(P& p, const Member& m, const Value& v) {
  switch (m.kind) {
    case Kind::Int: p.*m.i = static_cast<int>(v.i); break;
    case Kind::Float: p.*m.f = v.f; break;
    case Kind::Bool: p.*m.b = v.b; break;
  }
}

Value ValueOf(const P& p, const Member& m) {
  Value v{m.kind};
  switch (m.kind) {
    case Kind::Int: v.i = p.*m.i; break;
    case Kind::Float: v.f = p.*m.f; break;
    case Kind::Bool: v.b = p.*m.b; break;
  }
  return v;
}

int LineOf(const toml::node& n) { return static_cast<int>(n.source().begin.line); }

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
  switch (m.kind) {
    case Kind::Int: return "a whole number";
    case Kind::Float: return "a number";
    case Kind::Bool: return "true or false";
  }
  return "";
}

// Edit distance, for the "did you mean" of an unknown name.
size_t Distance(const std::string& a, const std::string& b) {
  // Levenshtein distance, ignoring case, with a single row: after round i, row[j] is the distance
  // between the first i characters of a and the first j of b. A swap of neighbours counts as two
  // substitutions, so "trails" and "trials" are 2 apart.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // The old row[j] is needed twice: now as the cell above, and in the next step as the
      // diagonal. It has to be saved before the line below overwrites it.
      const size_t up = row[j];
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (same ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

std::string Suggestion(const std::string& name, const std::vector<std::string>& known) {
  std::string best;
  // Starting at 4 with a strict comparison means that a name more than 3 edits away is not
  // suggested, and that on a tie the earlier name wins. Distance 0 is possible for a name that
  // differs in case alone, such as "maxk" for MaxK.
  size_t bestDistance = 4;
  for (const std::string& k : known) {
    const size_t d = Distance(name, k);
    if (d < bestDistance) {
      bestDistance = d;
      best = k;
    }
  }
  return best.empty() ? "" : " (did you mean " + best + "?)";
}

std::vector<std::string> MemberNames() {
  std::vector<std::string> v;
  for (const Member& m : Members()) v.push_back(m.name);
  return v;
}

// ---- the reader ------------------------------------------------------------------

const char* const kTopKeys[] = {"base", "parameter-set",  "trials", "simulations", "variants",
                                "seed", "multicast-rate", "model",  "sweep"};

// Reads one study and is then done: problems_, model_ and axes_ gather over the whole call of Read
// and are not emptied, so a second study needs a new Reader.
class Reader {
 public:
  Reader(const fs::path& file, const fs::path& bundled, const StudyOverrides& overrides)
      : file_(file), fileText_(file.string()), bundled_(bundled), overrides_(overrides) {}

  // The order of the steps matters. The top-level keys choose the parameter set, [sweep] is
  // compared with the values [model] left in model_, and Resolve needs the node counts from
  // ReadBase. A syntax error is thrown at once, since without a parsed document no key can be
  // looked at.
  Study Read(const std::string& text) {
    toml::table doc;
    try {
      doc = toml::parse(text, fileText_);
    } catch (const toml::parse_error& e) {
      Refuse(static_cast<int>(e.source().begin.line),
             "not a valid TOML file: " + std::string(e.description()));
      throw StudyRefused(problems_);
    }
    Study study;
    study.file = file_;
    ReadTopLevel(doc, study);
    ReadModel(doc, study);
    ReadSweep(doc, study);
    if (problems_.empty()) ReadBase(study.settings);
    if (problems_.empty()) Resolve(study);
    // ReadBase and Resolve add problems of their own, so the list is tested again after them. A
    // Study whose points failed a check is therefore never returned.
    if (!problems_.empty()) throw StudyRefused(Trimmed());
    return study;
  }

 private:
  // The same message at the same line is kept once. A sweep list written on one line with two
  // strings where whole numbers belong would otherwise report the identical sentence twice.
  void Refuse(int line, const std::string& message) {
    for (const StudyProblem& p : problems_)
      if (p.line == line && p.message == message) return;
    problems_.push_back({fileText_, line, message});
  }

  // A file with a long sweep can repeat one mistake at many points.
  std::vector<StudyProblem> Trimmed() const {
    // With 25 problems the result has 21 entries: the first 20 and a last one, without a line
    // number, saying "... and 5 more problems".
    constexpr size_t kShown = 20;
    if (problems_.size() <= kShown) return problems_;
    std::vector<StudyProblem> v(problems_.begin(), problems_.begin() + kShown);
    v.push_back(
        {fileText_, 0, "... and " + std::to_string(problems_.size() - kShown) + " more problems"});
    return v;
  }

  // ---- top-level keys ----
  void ReadTopLevel(const toml::table& doc, Study& study) {
    StudySettings& s = study.settings;
    const std::vector<std::string> known(std::begin(kTopKeys), std::end(kTopKeys));
    for (auto&& [key, node] : doc) {
      const std::string k(key.str());
      if (std::find(known.begin(), known.end(), k) != known.end()) continue;
      const int line = static_cast<int>(key.source().begin.line);
      // A parameter written above the tables is spelled correctly but in the wrong place, so it
      // gets a pointer to [model] and [sweep] rather than a spelling suggestion.
      if (FindMember(k))
        Refuse(line, k + " is a parameter of the model: set it in the [model] table (or sweep it "
                         "in [sweep])");
      else
        Refuse(line, "unknown key '" + k + "'" + Suggestion(k, known) +
                         "; a study takes base, parameter-set, trials, simulations, variants, "
                         "seed, multicast-rate, [model] and [sweep]");
    }

    // parameter-set first: the defaults of everything else come from it.
    if (const toml::node* n = doc.get("parameter-set")) {
      // The result is empty for a value that is not a string, so a wrong type and a wrong letter
      // end in the same refusal.
      const auto v = n->value<std::string>();
      if (v && (*v == "A" || *v == "B"))
        s.parameterSet = *v == "B" ? ParameterSet::B : ParameterSet::A;
      else
        Refuse(LineOf(*n), "parameter-set takes \"A\" or \"B\"");
    }
    const P set = ParametersOf(s.parameterSet);
    s.trials = set.NumOfTrials;
    s.simulations = set.NumOfSimulationsPerTopology;
    // The default list starts at 2: variant 1, "Original Paper", runs only if the study lists it
    // under variants.
    for (int a = 2; a <= set.NumOfAlgorithms; ++a) s.variants.push_back(a);

    if (const toml::node* n = doc.get("base")) {
      // Remembered because the network is opened much later, in ReadBase, and problems found there
      // or in CheckPoint still have to point at this key. It stays 0 when the study has no base
      // key.
      baseLine_ = LineOf(*n);
      const auto v = n->value<std::string>();
      if (!v || v->empty()) {
        Refuse(baseLine_, "base takes the file name of a network, as a string");
      } else {
        fs::path p(*v);
        // A relative name is taken from the folder of the study file, not from the working
        // directory, so a study and its network can be moved together.
        if (p.is_relative()) p = file_.parent_path() / p;
        s.base = fs::absolute(p).lexically_normal();
      }
    } else {
      s.base =
          fs::absolute(bundled_ / (s.parameterSet == ParameterSet::B ? "base-b.txt" : "base-a.txt"))
              .lexically_normal();
    }

    if (const toml::node* n = doc.get("trials"))
      s.trials = Count(*n, "trials", 1, kMaxTrials, "an experiment runs at least one trial",
                       "at most 1000 trials", s.trials);
    if (const toml::node* n = doc.get("simulations"))
      s.simulations = Count(*n, "simulations", 1, NUM_SIMULATIONS_CAP,
                            "a topology runs at least one simulation",
                            "exceeds the statistics' entries, 10 simulations per topology "
                            "(NUM_SIMULATIONS_CAP)",
                            s.simulations);
    // The front end's reductions, checked as the file's own values are.
    if (overrides_.trials > kMaxTrials || overrides_.trials < 0)
      Refuse(0, "--trials " + std::to_string(overrides_.trials) + ": 1 ... 1000 trials");
    else if (overrides_.trials > 0)
      s.trials = overrides_.trials;
    if (overrides_.simulations > NUM_SIMULATIONS_CAP || overrides_.simulations < 0)
      Refuse(0, "--simulations " + std::to_string(overrides_.simulations) +
                    ": 1 ... 10 simulations per topology (NUM_SIMULATIONS_CAP)");
    else if (overrides_.simulations > 0)
      s.simulations = overrides_.simulations;

    if (const toml::node* n = doc.get("seed")) {
      // value_exact takes integers alone, so 5.0 or "5" is refused. The upper bound is UINT_MAX,
      // which lets the cast to unsigned keep the value.
      const auto v = n->value_exact<int64_t>();
      if (!v || *v < 0 || *v > static_cast<int64_t>(UINT_MAX))
        Refuse(LineOf(*n), "seed takes a whole number from 0 to 4294967295");
      else
        s.seed = static_cast<unsigned>(*v);
    }
    if (const toml::node* n = doc.get("variants")) ReadVariants(*n, s);
    if (const toml::node* n = doc.get("multicast-rate")) ReadRate(*n, s);
  }

  // Reads a whole number from lo to hi. After a refusal it returns the fallback, so that reading
  // can go on and find further problems; the recorded problem still keeps the study from being
  // accepted.
  int Count(const toml::node& n, const std::string& key, long long lo, long long hi,
            const char* below, const char* above, int fallback) {
    const auto v = n.value_exact<int64_t>();
    if (!v) {
      Refuse(LineOf(n), key + " takes a whole number; got " + TypeName(n));
      return fallback;
    }
    if (*v < lo || *v > hi) {
      Refuse(LineOf(n), key + " = " + std::to_string(*v) + ": " + (*v < lo ? below : above));
      return fallback;
    }
    return static_cast<int>(*v);
  }

  void ReadVariants(const toml::node& n, StudySettings& s) {
    // The position gives the number: the caption at index k names variant k + 1, so the order must
    // not change. Captions are matched exactly, including case.
    static const char* const kCaptions[8] = {"Original Paper", "TIA Enh1",       "TIA Enh2",
                                             "Enhanced TIA",   "LCRT Enh1",      "LCRT Enh2",
                                             "Enhanced LCRT",  "AllEnhancements"};
    const toml::array* list = n.as_array();
    if (!list || list->empty()) {
      Refuse(LineOf(n),
             "variants takes a list of one or more algorithm numbers (1 ... 8) or "
             "captions (\"Original Paper\" ... \"AllEnhancements\")");
      return;
    }
    std::vector<int> v;
    for (const toml::node& e : *list) {
      // 0 means not recognised. Numbers and captions both end up as a variant number, so the list
      // [2, "TIA Enh1"] is refused as naming variant 2 twice.
      int a = 0;
      if (const auto i = e.value_exact<int64_t>(); i && *i >= 1 && *i <= 8)
        a = static_cast<int>(*i);
      if (const auto t = e.value_exact<std::string>())
        for (int k = 0; k < 8; ++k)
          if (*t == kCaptions[k]) a = k + 1;
      if (a == 0) {
        Refuse(LineOf(e), "variants: " + ValueText(e) +
                              " is no routing variant; give 1 ... 8 or a caption (\"Original "
                              "Paper\", \"TIA Enh1\", ... \"AllEnhancements\")");
      } else if (std::find(v.begin(), v.end(), a) != v.end()) {
        Refuse(LineOf(e),
               "variants: " + std::to_string(a) + " (" + kCaptions[a - 1] + ") is listed twice");
      } else {
        v.push_back(a);
      }
    }
    // The variants are kept by ascending number whatever order the file gives, so [8, 3] becomes
    // 3, 8. If no entry was accepted, the default list stays in place.
    std::sort(v.begin(), v.end());
    if (!v.empty()) s.variants = v;
  }

  void ReadRate(const toml::node& n, StudySettings& s) {
    int item = -1;
    if (const auto t = n.value_exact<std::string>()) {
      for (int k = 0; k < 4; ++k)
        if (*t == MulticastRateCaption(k)) item = k;
    } else if (n.is_number()) {
      // Whole numbers convert as well, so 2 and 2.0 both choose item 1. The comparison with ==
      // below is exact because 1, 2, 5.5 and 11 have exact binary representations.
      const double mbps = *n.value<double>();
      const double rates[4] = {1, 2, 5.5, 11};
      for (int k = 0; k < 4; ++k)
        if (mbps == rates[k]) item = k;
    }
    if (item < 0)
      Refuse(LineOf(n),
             "multicast-rate takes 1, 2, 5.5 or 11 (Mbps), or \"1 Mbps\", \"2 Mbps\", "
             "\"5.5 Mbps\" or \"11 Mbps\"");
    else
      s.multicastRate = item;
  }

  // A value as the file writes it (a number with a fraction at its shortest).
  static std::string ValueText(const toml::node& n) {
    if (const auto d = n.value_exact<double>()) {
      char buf[64];
      const auto r = std::to_chars(buf, buf + sizeof buf, *d);
      return std::string(buf, r.ptr);
    }
    std::ostringstream os;
    n.visit([&](auto&& x) { os << x; });
    return os.str();
  }

  // ---- one value of a member ----
  std::optional<Value> ValueFor(const Member& m, const toml::node& n, const std::string& where) {
    // Gives the checked value, or nothing after recording why not. The text in where is put before
    // the name in messages about type and range; the sweep passes "[sweep] " and the model table
    // an empty text.
    const int line = LineOf(n);
    const std::string name = m.name;
    // Tested before the type, so that a member no study can set is refused for that reason and not
    // for the form of its value.
    if (m.fixed) {
      Refuse(line, name + " " + m.fixed);
      return std::nullopt;
    }
    Value v{m.kind};
    v.line = line;
    switch (m.kind) {
      case Kind::Int: {
        // A whole number is required literally: 3.0 is refused for an int member, while a float
        // member below takes 1 as well as 1.0.
        const auto x = n.value_exact<int64_t>();
        if (!x) {
          Refuse(line, where + name + " takes " + Takes(m) + "; got " + TypeName(n));
          return std::nullopt;
        }
        if (*x < m.lo || *x > m.hi) {
          Refuse(line, where + name + " = " + std::to_string(*x) + ": " +
                           (*x < m.lo ? m.below : m.above));
          return std::nullopt;
        }
        v.i = *x;
        return v;
      }
      case Kind::Float: {
        if (!n.is_number()) {
          Refuse(line, where + name + " takes " + Takes(m) + "; got " + TypeName(n));
          return std::nullopt;
        }
        const double x = *n.value<double>();
        const std::string shown = where + name + " = " + ValueText(n) + ": ";
        // TOML can write inf and nan. A nan must be stopped here, because each range comparison
        // below is false for it and would let it through.
        if (!std::isfinite(x)) {
          Refuse(line, shown + "takes a finite number");
          return std::nullopt;
        }
        v.f = static_cast<float>(x);
        if (m.rule == FloatRule::Probability) {
          if (x < 0 || x > 1) {
            Refuse(line, shown + "a probability lies between 0 and 1");
            return std::nullopt;
          }
          // The data sources draw whole percents (a draw below 100 x p).
          const long percent = std::lround(100.0 * v.f);
          // Both sides are compared as float, so a value such as 0.35, which has no exact binary
          // form, still matches: it gives 35 percent and 0.35f again. 0.333 gives 33 percent and
          // 0.33f, differs, and is refused with the hint that it would act as 0.33.
          if (static_cast<float>(percent / 100.0) != v.f) {
            Refuse(line, shown + "the data sources draw whole percents, so this would act as " +
                             FloatText(static_cast<float>(percent / 100.0)) +
                             "; give a multiple of 0.01");
            return std::nullopt;
          }
        } else if (m.rule == FloatRule::Fraction && (x <= 0 || x > 1)) {
          Refuse(line, shown +
                           "the fraction of the longest link distance lies above 0 and at "
                           "most 1");
          return std::nullopt;
        }
        return v;
      }
      case Kind::Bool: {
        const auto x = n.value_exact<bool>();
        if (!x) {
          Refuse(line, where + name + " takes " + Takes(m) + "; got " + TypeName(n));
          return std::nullopt;
        }
        v.b = *x;
        return v;
      }
    }
    return std::nullopt;
  }

  // Finds the member for a key of the named table, or records the problem and gives null.
  // Suggestions are drawn from the whole table, fixed members included, whereas the list at the
  // end of the message names the settable ones.
  const Member* MemberFor(const std::string& name, int line, const char* table) {
    const Member* m = FindMember(name);
    if (!m)
      Refuse(line, "unknown parameter '" + name + "' in [" + table + "]" +
                       Suggestion(name, MemberNames()) + "; a study can set " + SettableList());
    return m;
  }

  static std::string SettableList() {
    std::string s;
    for (const std::string& n : SettableMembers()) s += (s.empty() ? "" : ", ") + n;
    return s;
  }

  // Entries of a table in the order the file gives them.
  static std::vector<std::pair<std::string, const toml::node*>> InFileOrder(const toml::table& t) {
    // The parser's table iterates by key, not by position, so the entries are sorted by line and,
    // for an inline table on one line, by column. The order is visible outside: it decides which
    // sweep axis varies fastest and the order of the columns in the point table. The node pointers
    // refer into the parsed document, which Read keeps alive while they are used.
    std::vector<std::tuple<toml::source_position, std::string, const toml::node*>> v;
    for (auto&& [key, node] : t) v.emplace_back(key.source().begin, std::string(key.str()), &node);
    std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) {
      const auto& pa = std::get<0>(a);
      const auto& pb = std::get<0>(b);
      return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
    });
    std::vector<std::pair<std::string, const toml::node*>> out;
    for (const auto& e : v) out.emplace_back(std::get<1>(e), std::get<2>(e));
    return out;
  }

  // Null covers two cases: an absent table, which is fine because both tables are optional, and a
  // key of that name holding something else, which is recorded as a problem.
  const toml::table* TableAt(const toml::table& doc, const char* name) {
    const toml::node* n = doc.get(name);
    if (!n) return nullptr;
    if (!n->is_table()) {
      Refuse(LineOf(*n), std::string(name) + " must be a table ([" + name + "])");
      return nullptr;
    }
    return n->as_table();
  }

  void ReadModel(const toml::table& doc, Study& study) {
    const toml::table* t = TableAt(doc, "model");
    if (!t) return;
    for (const auto& [name, node] : InFileOrder(*t)) {
      const Member* m = MemberFor(name, LineOf(*node), "model");
      if (!m) continue;
      if (const auto v = ValueFor(*m, *node, "")) {
        // Only accepted values get here. A parameter refused in [model] is therefore not reported
        // a second time as set in both tables if it is swept too.
        model_.emplace_back(m, *v);
        study.overridden.push_back(name);
      }
    }
  }

  // One swept parameter. Its values are never empty, have passed ValueFor and differ from one
  // another in their text; ReadSweep adds no axis for which this fails.
  struct Axis {
    const Member* member;
    std::vector<Value> values;
  };

  void ReadSweep(const toml::table& doc, Study& study) {
    const toml::table* t = TableAt(doc, "sweep");
    if (!t) return;
    sweepLine_ = LineOf(*t);
    for (const auto& [name, node] : InFileOrder(*t)) {
      const int line = LineOf(*node);
      const Member* m = MemberFor(name, line, "sweep");
      if (!m) continue;
      // Tested before the list is looked at. Otherwise a fixed member given as a single number
      // would be answered with advice to write a list, which would be refused in turn.
      if (m->fixed) {
        Refuse(line, name + " " + m->fixed);
        continue;
      }
      // A parameter in both tables would have its [model] value overwritten at every point. The
      // loop records this and reading goes on, so mistakes in the list itself show up in the same
      // attempt.
      for (const auto& [om, ov] : model_)
        if (om == m)
          Refuse(line, name + " is set in [model] (line " + std::to_string(ov.line) +
                           ") and swept in [sweep]; keep one");
      const toml::array* list = node->as_array();
      if (!list || list->empty()) {
        Refuse(line, "[sweep] " + name + " takes a list of one or more values, e.g. " + name +
                         " = [" + Example(*m) + "]");
        continue;
      }
      Axis axis{m, {}};
      bool ok = true;
      for (const toml::node& e : *list) {
        auto v = ValueFor(*m, e, "[sweep] ");
        if (!v) {
          ok = false;
          continue;
        }
        // Values are compared by the text that the point table will show, so 0.3 and 0.30 count as
        // the same value and no two points can end up with identical columns.
        for (const Value& w : axis.values)
          if (TextOf(w) == TextOf(*v)) {
            Refuse(v->line, "[sweep] " + name + " lists " + TextOf(*v) + " twice");
            ok = false;
          }
        axis.values.push_back(*v);
      }
      // axes_ and study.swept grow together here and nowhere else, which keeps the header of the
      // point table in step with the values of its rows.
      if (ok) {
        axes_.push_back(axis);
        study.swept.push_back(name);
      }
    }
  }

  static std::string Example(const Member& m) {
    switch (m.kind) {
      case Kind::Int: return "1, 2";
      case Kind::Float: return "0.2, 0.3";
      case Kind::Bool: return "true, false";
    }
    return "";
  }

  // ---- the base network ----
  void ReadBase(const StudySettings& s) {
    const std::string name = s.base.string();
    if (!fs::is_regular_file(s.base)) {
      Refuse(baseLine_, "the base network " + name + " does not exist or is not a file");
      return;
    }
    // The network is read with the form's own parser, so the node counts are those the program
    // itself would find. The host drops messages and answers the file dialogs with cancel, which
    // keeps this check from waiting on a person.
    struct QuietHost : THost {
      void ShowMessage(const std::string&) override {}
      bool ExecuteOpenDialog(TOpenDialog&) override { return false; }
      bool ExecuteSaveDialog(TSaveDialog&) override { return false; }
    } host;
    try {
      auto form = std::make_unique<TForm1>(host, s.parameterSet);
      form->MemoNodeText.Lines.LoadFromFile(s.base);
      form->ParseTopologyText();
      // Both counts are needed in CheckPoint: the non-gateway count tells how many growth steps
      // fit, the count of active nodes tells whether the grown network still has enough node
      // numbers.
      baseNodes_ = form->NumOfActiveNodes;
      baseNonGW_ = form->NumOfNonGWNodes;
    } catch (const std::exception& e) {
      Refuse(baseLine_, "cannot read the base network " + name + ": " + e.what());
      return;
    }
    if (baseNodes_ == 0) Refuse(baseLine_, "the base network " + name + " has no node");
  }

  // ---- the points ----
  void Resolve(Study& study) {
    const StudySettings& s = study.settings;
    // The block is filled in layers, and a later layer wins: the parameter set, the trial and
    // simulation counts, the [model] values, and then the axis values of each point. The topology
    // count is derived last, since it depends on the layers before it.
    P block = ParametersOf(s.parameterSet);
    block.NumOfTrials = s.trials;
    block.NumOfSimulationsPerTopology = s.simulations;
    // A 0 that remains here means that the member kept the parameter set's value, so no line of
    // the study can be blamed for it.
    std::vector<int> lines(Members().size(), 0);  // where each member's value comes from
    for (const auto& [m, v] : model_) {
      Apply(block, *m, v);
      lines[static_cast<size_t>(m - Members().data())] = v.line;
    }

    // An empty product is 1, so a study without a sweep has a single point. The limit is tested
    // after each factor, which keeps the product small before the next one: lists of 200 and 100
    // values reach 20000 and stop there, whatever follows.
    size_t count = 1;
    for (const Axis& a : axes_) {
      count *= a.values.size();
      if (count > kMaxPoints) {
        Refuse(sweepLine_, "the sweep has more than " + std::to_string(kMaxPoints) +
                               " points; split the study into smaller ones");
        return;
      }
    }
    // The number of digits of the largest point number. With 12 points the folders run from
    // point-01 to point-12, so sorting them by name keeps them in number order.
    const int width = static_cast<int>(std::to_string(count).size());
    std::vector<size_t> index(axes_.size(), 0);
    for (size_t k = 0; k < count; ++k) {
      StudyPoint point;
      point.number = static_cast<int>(k + 1);
      std::string number = std::to_string(k + 1);
      point.folder =
          "point-" + std::string(static_cast<size_t>(width) - number.size(), '0') + number;
      point.settings = s;
      point.parameters = block;
      std::vector<int> pointLines = lines;
      // The last axis varies fastest.
      size_t rest = k;
      // Takes k apart as a number with one digit per axis. With axes of 2 and 3 values, k = 4
      // gives 4 % 3 = 1 for the last axis and leaves 1, which gives 1 % 2 = 1 for the first: the
      // second value of both.
      for (size_t a = axes_.size(); a-- > 0;) {
        index[a] = rest % axes_[a].values.size();
        rest /= axes_[a].values.size();
      }
      // The values are applied in axis order, separately from the countdown above, so that
      // point.swept has the same order as study.swept.
      for (size_t a = 0; a < axes_.size(); ++a) {
        const Value& v = axes_[a].values[index[a]];
        Apply(point.parameters, *axes_[a].member, v);
        pointLines[static_cast<size_t>(axes_[a].member - Members().data())] = v.line;
        point.swept.push_back({axes_[a].member->name, TextOf(v)});
      }
      P& p = point.parameters;
      // Recomputed per point because either operand may be swept. A limit of 60 nodes with a step
      // of 20 gives 60 / 20 + 1 = 4 topologies. A step read from a study is at least 1, so it
      // cannot divide by zero.
      p.MaxNumOfTopologiesPerTrial = p.MaxNumOfNonGWNodes / p.NonGWNodeStep + 1;
      CheckPoint(point, pointLines);
      study.points.push_back(std::move(point));
    }
  }

  // Picks the line furthest down the file among the members involved in a broken rule, or 0 if the
  // parameter set gave them all. The names must be in the member table: an unknown one would make
  // FindMember return null and the index meaningless.
  int LineOfMember(const std::vector<int>& lines, std::initializer_list<const char*> names) {
    int line = 0;
    for (const char* n : names)
      line = std::max(line, lines[static_cast<size_t>(FindMember(n) - Members().data())]);
    return line;
  }

  // What holds only for the block as a whole.
  void CheckPoint(const StudyPoint& point, const std::vector<int>& lines) {
    // Checks the rules that tie several members together; the range of each single value was
    // settled in ValueFor. The checks are independent, so one point can add several problems, and
    // the prefix names the swept values that lead to it.
    const P& p = point.parameters;
    std::string at;
    for (const SweptValue& v : point.swept)
      at += (at.empty() ? "" : ", ") + v.name + " = " + v.text;
    at = at.empty() ? "" : "at the point " + at + ": ";

    if (p.TreeConstructionTime > p.VideoStartTime)
      Refuse(LineOfMember(lines, {"TreeConstructionTime", "VideoStartTime"}),
             at + "TreeConstructionTime (" + std::to_string(p.TreeConstructionTime) +
                 " s) comes after VideoStartTime (" + std::to_string(p.VideoStartTime) +
                 " s): the routing has to be built by the time the measured video starts");
    if (p.VideoStartTime >= p.SimulationDuration)
      Refuse(LineOfMember(lines, {"VideoStartTime", "SimulationDuration"}),
             at + "VideoStartTime (" + std::to_string(p.VideoStartTime) +
                 " s) is not before the end of the simulation (SimulationDuration = " +
                 std::to_string(p.SimulationDuration) + " s)");
    // Computed in 64 bits, because the sum may exceed the int range that it is tested against. For
    // 2147 s with both intervals below the longest airtime, 2147000000 + 13206 + 1 = 2147013207
    // fits; a video interval of 500000 µs reaches 2147500001 and is refused.
    const long long end = 1000000LL * p.SimulationDuration;
    const long long latest =
        end +
        std::max<long long>({p.VideoPacketInterval, p.DataGenerationInterval, kLongestAirtime}) + 1;
    if (latest > kClockLimit)
      Refuse(LineOfMember(lines,
                          {"SimulationDuration", "VideoPacketInterval", "DataGenerationInterval"}),
             at +
                 "the last times of a run do not fit the simulation clock, an int count of "
                 "microseconds (at most 2147483647 µs): SimulationDuration x 1000000 plus one "
                 "VideoPacketInterval or DataGenerationInterval reaches " +
                 std::to_string(latest) + " µs");
    // Each factor may go up to 800 on its own, so the product needs this check: 80 s at 10 packets
    // a second gives exactly 800 and passes, 81 s gives 810 and is refused.
    const long long measured = 1LL * p.VideoDuration * p.VideoPacketsPerSecond;
    if (measured > VIDEO_RECEPTION_SLOTS)
      Refuse(LineOfMember(lines, {"VideoDuration", "VideoPacketsPerSecond"}),
             at + "VideoDuration x VideoPacketsPerSecond = " + std::to_string(measured) +
                 " measured video packets exceed the reception times a node keeps, 800 "
                 "(VIDEO_RECEPTION_SLOTS)");
    if (p.MaxNumOfTopologiesPerTrial > MAX_TOPOLOGIES_CAP)
      Refuse(LineOfMember(lines, {"MaxNumOfNonGWNodes", "NonGWNodeStep"}),
             at + "MaxNumOfNonGWNodes / NonGWNodeStep gives " +
                 std::to_string(p.MaxNumOfTopologiesPerTrial) +
                 " topologies a trial; the result lists hold " +
                 std::to_string(MAX_TOPOLOGIES_CAP) + " (MAX_TOPOLOGIES_CAP)");
    // The sets grow the base by NonGWNodeStep nodes while another step fits
    // under MaxNumOfNonGWNodes; every node needs a node number.
    // Found with the base: at the line of the values, or of the base when
    // the parameter set gives them.
    int growthLine = LineOfMember(lines, {"MaxNumOfNonGWNodes", "NonGWNodeStep"});
    if (growthLine == 0) growthLine = baseLine_;
    int steps = 0;
    // With 20 nodes in the base, a limit of 60 and a step of 15, (60 - 15 - 20) / 15 + 1 = 2 steps
    // lead to 35 and 50. The condition is needed because integer division rounds toward zero: a
    // base of 50 would give -5 / 15 + 1 = 1 step although none fits.
    if (baseNonGW_ <= p.MaxNumOfNonGWNodes - p.NonGWNodeStep)
      steps = (p.MaxNumOfNonGWNodes - p.NonGWNodeStep - baseNonGW_) / p.NonGWNodeStep + 1;
    // Without a step the sets hold trial 1's file only, and trial 2 of the
    // run would find no set file of its own.
    if (steps == 0 && point.settings.trials > 1)
      Refuse(growthLine,
             at + "the base network already holds " + std::to_string(baseNonGW_) +
                 " non-GW nodes, so no step of NonGWNodeStep = " + std::to_string(p.NonGWNodeStep) +
                 " fits under MaxNumOfNonGWNodes = " + std::to_string(p.MaxNumOfNonGWNodes) +
                 ": the topology sets would hold trial 1 only, and trial 2 would find no set "
                 "file; run one trial or let the base grow by one step at least");
    // Gateways take node numbers too, so the growth is added to the whole node count of the base
    // and not to its non-gateway nodes.
    const long long nodes = baseNodes_ + 1LL * steps * p.NonGWNodeStep;
    if (nodes > MAXNODENUM_CAP)
      Refuse(growthLine,
             at + "growing the base network (" + std::to_string(baseNodes_) + " nodes, " +
                 std::to_string(baseNonGW_) + " of them non-GW) to MaxNumOfNonGWNodes = " +
                 std::to_string(p.MaxNumOfNonGWNodes) + " needs " + std::to_string(nodes) +
                 " nodes; the model has 150 node numbers (MAXNODENUM)");
  }

  fs::path file_;
  std::string fileText_;
  fs::path bundled_;
  StudyOverrides overrides_;
  std::vector<StudyProblem> problems_;
  // In file order. The pointers lead into the static member table, so they can be compared
  // directly to tell whether two entries mean the same parameter.
  std::vector<std::pair<const Member*, Value>> model_;
  std::vector<Axis> axes_;
  int baseLine_ = 0;
  int sweepLine_ = 0;
  // Filled by ReadBase from the parsed network and read in CheckPoint; they are still 0 while the
  // tables of the study are being read.
  int baseNodes_ = 0;
  int baseNonGW_ = 0;
};

}  // namespace

// The text is parsed as given and the study file itself is not opened: its path serves for
// messages and as the starting point of a relative base name. The base network is still read from
// disk, and a refusal arrives as StudyRefused.
Study ParseStudy(const std::string& text, const fs::path& file, const fs::path& bundledExamples,
                 const StudyOverrides& overrides) {
  return Reader(file, bundledExamples, overrides).Read(text);
}

Study LoadStudy(const fs::path& file, const fs::path& bundledExamples,
                const StudyOverrides& overrides) {
  // Opened in binary mode so that the parser gets the bytes unchanged. An empty file is no error
  // here: it parses as a document without keys, which stands for a study made of defaults.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw StudyRefused({{file.string(), 0, "cannot open the study file"}});
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw StudyRefused({{file.string(), 0, "cannot read the study file"}});
  return ParseStudy(text.str(), file, bundledExamples, overrides);
}

// Follows the order of the member table. The reader lists these names in its answer to an unknown
// parameter.
std::vector<std::string> SettableMembers() {
  std::vector<std::string> v;
  for (const Member& m : Members())
    if (!m.fixed) v.push_back(m.name);
  return v;
}

std::vector<std::string> RunInfoLines(const StudyPoint& point) {
  const StudySettings& s = point.settings;
  std::vector<std::string> lines;
  lines.push_back("base: " + s.base.string());
  lines.push_back(std::string("parameter set: ") + ParameterSetName(s.parameterSet));
  lines.push_back("trials: " + std::to_string(s.trials));
  lines.push_back("simulations per topology: " + std::to_string(s.simulations));
  std::string variants;
  for (int v : s.variants) variants += (variants.empty() ? "" : " ") + std::to_string(v);
  lines.push_back("variants: " + variants);
  lines.push_back(std::string("multicast rate: ") + MulticastRateCaption(s.multicastRate));
  lines.push_back("parameter block:");
  // BlockFromLines looks names up exactly as they stand, so the two leading spaces have to be
  // taken off before these lines are handed to it.
  for (const auto& [name, value] : BlockValues(point.parameters))
    lines.push_back("  " + name + " = " + value);
  return lines;
}

// Fixed and derived members are included as well. BlockFromLines depends on this, since it refuses
// a block in which a member is missing.
std::vector<std::pair<std::string, std::string>> BlockValues(const SimulationParameters& block) {
  std::vector<std::pair<std::string, std::string>> v;
  for (const Member& m : Members()) v.emplace_back(m.name, TextOf(ValueOf(block, m)));
  return v;
}

namespace {

// A recorded value of a member, read back exactly as TextOf wrote it.
bool ReadBack(const Member& m, const std::string& text, Value& v) {
  // from_chars skips no leading blanks and stops at the first character it cannot use, so the test
  // that it reached the end is what refuses "12x". An int too large for the type is reported
  // through ec.
  const char* end = text.data() + text.size();
  switch (m.kind) {
    case Kind::Int: {
      int x = 0;
      const auto r = std::from_chars(text.data(), end, x);
      v.i = x;
      return r.ec == std::errc() && r.ptr == end;
    }
    case Kind::Float: {
      const auto r = std::from_chars(text.data(), end, v.f);
      // from_chars also accepts "inf" and "nan", which no study can give, hence the test for a
      // finite value.
      return r.ec == std::errc() && r.ptr == end && std::isfinite(v.f);
    }
    case Kind::Bool:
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
    if (m.rule == FloatRule::Probability) return v.f >= 0 && v.f <= 1;
    if (m.rule == FloatRule::Fraction) return v.f > 0 && v.f <= 1;
    // Exact equality of floats works here because the recorded text is the shortest one that reads
    // back as the same float.
    return v.f == set.*m.f;
  }
  if (m.kind == Kind::Bool) return true;
  if (!m.fixed) return v.i >= m.lo && v.i <= m.hi;
  // These three are marked as fixed for the [model] table but do vary between runs, so they are
  // recognised by their member pointers and checked against their own limits before the general
  // rule for fixed members applies.
  if (m.i == &P::NumOfTrials) return v.i >= 1 && v.i <= kMaxTrials;
  if (m.i == &P::NumOfSimulationsPerTopology) return v.i >= 1 && v.i <= NUM_SIMULATIONS_CAP;
  if (m.i == &P::MaxNumOfTopologiesPerTrial) return v.i >= 1 && v.i <= MAX_TOPOLOGIES_CAP;
  return v.i == set.*m.i;
}

}  // namespace

bool BlockFromLines(const std::string& lines, ParameterSet set, SimulationParameters& block,
                    std::string& why) {
  // The parameter set stays untouched in own as the reference for fixed members, while p collects
  // the values. The caller's block is written only at the very end, so after a failure it is
  // unchanged and why holds the first reason found.
  const P own = ParametersOf(set);
  P p = own;
  std::vector<bool> seen(Members().size(), false);
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    // The first " = " splits the line, and the value starts three characters later: "MaxK = 5" has
    // eq = 4 and its value at 7. A line without the separator is treated like one with an unknown
    // name.
    const size_t eq = line.find(" = ");
    const Member* m = eq == std::string::npos ? nullptr : FindMember(line.substr(0, eq));
    if (!m) {
      why = "the parameter block has a line it cannot read: " + line;
      return false;
    }
    const size_t index = static_cast<size_t>(m - Members().data());
    Value v{m->kind};
    // A repeated member is refused even if both lines agree, so the result never depends on the
    // order of the lines.
    if (seen[index]) {
      why = std::string("the parameter block lists ") + m->name + " twice";
      return false;
    }
    if (!ReadBack(*m, line.substr(eq + 3), v) || !Acceptable(*m, v, own)) {
      why = "the parameter block has a value that no study gives: " + line;
      return false;
    }
    seen[index] = true;
    Apply(p, *m, v);
  }
  // Without this a missing line would silently leave the parameter set's value in place. Once it
  // passes, each member has also gone through Acceptable, so NonGWNodeStep is at least 1 when the
  // check below divides by it.
  for (size_t k = 0; k < Members().size(); ++k)
    if (!seen[k]) {
      why = std::string("the parameter block lacks ") + Members()[k].name;
      return false;
    }
  // The bounds of the arrays that hold a run's figures.
  if (p.MaxNumOfTopologiesPerTrial != p.MaxNumOfNonGWNodes / p.NonGWNodeStep + 1 ||
      1LL * p.VideoDuration * p.VideoPacketsPerSecond > VIDEO_RECEPTION_SLOTS) {
    why = "the parameter block's members do not fit together (MaxNumOfTopologiesPerTrial, or "
          "VideoDuration x VideoPacketsPerSecond beyond 800 measured packets)";
    return false;
  }
  block = p;
  return true;
}

// One header line and one line per point, with the swept parameters as further columns. Without a
// sweep the table is "point,folder" followed by "1,point-1". The values need no quoting, as they
// are numbers, true or false and hold no comma.
std::string PointTable(const Study& study) {
  std::string t = "point,folder";
  for (const std::string& n : study.swept) t += "," + n;
  t += "\n";
  for (const StudyPoint& p : study.points) {
    t += std::to_string(p.number) + "," + p.folder;
    for (const SweptValue& v : p.swept) t += "," + v.text;
    t += "\n";
  }
  return t;
}

}  // namespace tess::study
