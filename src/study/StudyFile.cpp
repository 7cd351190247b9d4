// Reading a study file: the TOML text, the top-level keys, the [model] and
// [sweep] tables and the base network, then the points (Points.cpp) from what
// was read. Every problem is collected with its line; a study with any is
// refused as a whole.
#include <toml++/toml.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <optional>
#include <sstream>
#include <unordered_set>

#include "app/Unit1.h"
#include "study/Members.h"
#include "study/Points.h"
#include "study/Problems.h"
#include "study/Study.h"
#include "topology/TopologyFile.h"
#include "topology/TopologyText.h"

namespace tess::study {

namespace fs = std::filesystem;
using P = SimulationParameters;

std::string StudyProblem::Text() const {
  return line > 0 ? file + ":" + std::to_string(line) + ": " + message : file + ": " + message;
}

namespace {

// Why a precision run's wave has two trials at least.
constexpr const char* kWaveOfOne =
    "at least 2: a wave of one trial can never be judged (a half width needs two trials)";

// The newline goes before every problem but the first, so the text has no trailing newline, and an
// empty list gives an empty string.
std::string JoinProblems(const std::vector<StudyProblem>& problems) {
  std::string s;
  for (const StudyProblem& p : problems) s += (s.empty() ? "" : "\n") + p.Text();
  return s;
}

}  // namespace

// The base class is initialised before the members, so JoinProblems still reads the full list
// before it is moved into problems_. Moving it any earlier would leave what() empty.
StudyRefused::StudyRefused(std::vector<StudyProblem> problems)
    : std::runtime_error(JoinProblems(problems)), problems_(std::move(problems)) {}

namespace {

// Edit distance, for the "did you mean" of an unknown name.
size_t Distance(const std::string& a, const std::string& b) {
  // One row of the edit distance table is kept. After pass i, row[j] is the number of edits
  // between the first i characters of a and the first j of b; the start values are the j
  // insertions that an empty a needs.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      // Case is ignored, so "Seed" is at distance 0 from "seed". The cast is needed because
      // tolower is undefined for a negative char, which a byte above 127 can be.
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
      // Here row[j] is still the value of the previous pass (a deletion), row[j - 1] is already
      // that of this pass (an insertion), and diag is the previous pass's entry at j - 1 (a match
      // or a substitution). That is why the old row[j] is saved in up before it is overwritten.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (same ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

std::string Suggestion(const std::string& name, const std::vector<std::string>& known) {
  std::string best;
  // Starting at 4 lets only names at most 3 edits away qualify, and the strict comparison keeps
  // the first of equally near names. "trails" is 2 edits from "trials", so that is suggested; a
  // name far from all of them gets an empty string.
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

const char* const kTopKeys[] = {"base", "parameter-set",  "trials", "simulations", "variants",
                                "seed", "multicast-rate", "model",  "sweep", "precision"};

// A Reader serves one text: problems_ and points_ only grow and are not reset, so ParseStudy makes
// a new one for each study. The Read... methods mostly record a problem and go on, leaving Read to
// decide at the end, so that one run reports as many faults as possible.
class Reader {
 public:
  Reader(const fs::path& file, const fs::path& bundled, const StudyOverrides& overrides)
      : file_(file), fileText_(file.string()), bundled_(bundled), overrides_(overrides) {}

  Study Read(const std::string& text) {
    Poll();
    // LoadStudy already limits what it reads from disk, but ParseStudy can be given any text, so
    // the size is checked again before the parser sees it.
    if (text.size() > kMaxStudyFileBytes) {
      Refuse(0, "the study file is " + std::to_string(text.size()) + " bytes; a study file holds "
                "at most " + std::to_string(kMaxStudyFileBytes));
      throw StudyRefused(problems_.All());
    }
    toml::table doc;
    // A syntax error leaves no table to look into, so it is thrown at once instead of being
    // collected with the others.
    try {
      doc = toml::parse(text, fileText_);
    } catch (const toml::parse_error& e) {
      Refuse(static_cast<int>(e.source().begin.line),
             "not a valid TOML file: " + std::string(e.description()));
      throw StudyRefused(problems_.All());
    }
    Poll();
    Study study;
    study.file = file_;
    ReadTopLevel(doc, study);
    Poll();
    ReadModel(doc, study);
    Poll();
    ReadSweep(doc, study);
    Poll();
    ReadPrecision(doc, study);
    Poll();
    // The base network is checked against capacities taken from [model] and [sweep], so it is read
    // only when those tables brought no problem. ResolvePoints in turn needs the node counts that
    // ReadBase stores, hence the second test. Poll is handed down so that a stop request is also
    // noticed while the points are worked out.
    if (problems_.Empty()) ReadBase(study);
    Poll();
    if (problems_.Empty()) ResolvePoints(study, points_, problems_, [this] { Poll(); });
    if (!problems_.Empty()) throw StudyRefused(problems_.Trimmed());
    return study;
  }

 private:
  void Refuse(int line, const std::string& message) { problems_.Refuse(line, message); }

  // The stop function is optional, so it is tested before it is called. A stop leaves by its own
  // exception and records no problem.
  void Poll() const {
    if (overrides_.stop && overrides_.stop()) throw StudyStopped();
  }

  // ---- top-level keys ----
  void ReadTopLevel(const toml::table& doc, Study& study) {
    StudySettings& s = study.settings;
    const std::vector<std::string> known(std::begin(kTopKeys), std::end(kTopKeys));
    size_t seen = 0;
    for (auto&& [key, node] : doc) {
      // Polling at every 1024th key keeps a very long document stoppable without asking for each
      // key.
      if (++seen % 1024 == 0) Poll();
      const std::string k(key.str());
      if (std::find(known.begin(), known.end(), k) != known.end()) continue;
      const int line = static_cast<int>(key.source().begin.line);
      // A model parameter at the top level has the right name in the wrong place, so it gets a
      // message naming the proper table instead of a spelling suggestion.
      if (FindMember(k))
        Refuse(line, k + " is a parameter of the model: set it in the [model] table (or sweep it "
                         "in [sweep])");
      else
        Refuse(line, "unknown key '" + k + "'" + (problems_.Many() ? "" : Suggestion(k, known)) +
                         "; a study takes base, parameter-set, trials, simulations, variants, "
                         "seed, multicast-rate, [model], [sweep] and [precision]");
    }

    // parameter-set first: the defaults of everything else come from it.
    if (const toml::node* n = doc.get("parameter-set")) {
      const auto v = n->value<std::string>();
      if (v && (*v == "A" || *v == "B"))
        s.parameterSet = *v == "B" ? ParameterSet::B : ParameterSet::A;
      else
        Refuse(LineOf(*n), "parameter-set takes \"A\" or \"B\"");
    }
    // This also runs after a refused parameter-set: s.parameterSet then keeps its initial value,
    // and the remaining keys can still be checked for further problems.
    const P set = ParametersOf(s.parameterSet);
    s.trials = set.NumOfTrials;
    s.simulations = set.NumOfSimulationsPerTopology;
    // The default list starts at 2: with 8 algorithms it is 2 ... 8. Algorithm 1 is run only when
    // the variants key names it, which replaces this list.
    for (int a = 2; a <= set.NumOfAlgorithms; ++a) s.variants.push_back(a);

    if (const toml::node* n = doc.get("base")) {
      // The line is kept for ReadBase, which reports faults of the network at the key that chose
      // it.
      points_.baseLine = LineOf(*n);
      const auto v = n->value<std::string>();
      if (!v || v->empty()) {
        Refuse(points_.baseLine, "base takes the file name of a network, as a string");
      } else {
        // A relative name is taken from the folder of the study file, not from the working
        // directory: "../n.txt" in /w/s/a.toml becomes /w/n.txt.
        fs::path p(*v);
        if (p.is_relative()) p = file_.parent_path() / p;
        s.base = fs::absolute(p).lexically_normal();
      }
    } else {
      // Without a base key the bundled network of the chosen parameter set is used, which is one
      // more reason for reading parameter-set first.
      s.base =
          fs::absolute(bundled_ / (s.parameterSet == ParameterSet::B ? "base-b.txt" : "base-a.txt"))
              .lexically_normal();
    }

    // The last argument is the value already in place, so a refused number leaves the parameter
    // set's default standing while the rest is read.
    if (const toml::node* n = doc.get("trials"))
      s.trials = Count(*n, "trials", 1, kMaxTrials, "an experiment runs at least one trial",
                       "at most 1000 trials", s.trials);
    static const std::string kTooMany =
        "exceeds the statistics' entries, " + std::to_string(MAX_SIMULATIONS_PER_TOPOLOGY) +
        " simulations per topology (MAX_SIMULATIONS_PER_TOPOLOGY)";
    if (const toml::node* n = doc.get("simulations"))
      s.simulations = Count(*n, "simulations", 1, MAX_SIMULATIONS_PER_TOPOLOGY,
                            "a topology runs at least one simulation", kTooMany.c_str(),
                            s.simulations);
    // The front end's reductions, checked as the file's own values are.
    if (overrides_.trials > kMaxTrials || overrides_.trials < 0)
      Refuse(0, "--trials " + std::to_string(overrides_.trials) + ": 1 ... 1000 trials");
    else if (overrides_.trials > 0)
      s.trials = overrides_.trials;
    if (overrides_.simulations > MAX_SIMULATIONS_PER_TOPOLOGY || overrides_.simulations < 0)
      Refuse(0, "--simulations " + std::to_string(overrides_.simulations) + ": 1 ... " +
                    std::to_string(MAX_SIMULATIONS_PER_TOPOLOGY) + " simulations per topology");
    else if (overrides_.simulations > 0)
      s.simulations = overrides_.simulations;

    if (const toml::node* n = doc.get("seed")) {
      // value_exact accepts no 7.0 and no "7". The 64-bit type matters too: 4294967296 is seen as
      // too large and refused, where a cast made first would have wrapped it to 0.
      const auto v = n->value_exact<int64_t>();
      if (!v || *v < 0 || *v > static_cast<int64_t>(UINT_MAX))
        Refuse(LineOf(*n), "seed takes a whole number from 0 to 4294967295");
      else
        s.seed = static_cast<unsigned>(*v);
    }
    if (const toml::node* n = doc.get("variants")) ReadVariants(*n, s);
    if (const toml::node* n = doc.get("multicast-rate")) ReadRate(*n, s);
  }

  // Returns the number when it lies in lo ... hi, otherwise records the problem and returns
  // fallback. trials = 0 gives "trials = 0: an experiment runs at least one trial". The bounds
  // passed in must fit an int, since the result is narrowed to one.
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
      // 0 marks an entry that is no variant. Numbers and captions both end as 1 ... 8, so a list
      // holding 2 and "TIA Enh1" is caught as naming variant 2 twice.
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
    // The variants are kept in ascending order whatever the file's order: [5, 2] becomes 2, 5. If
    // no entry was valid the defaults stay, and the recorded problems refuse the study anyway.
    std::sort(v.begin(), v.end());
    if (!v.empty()) s.variants = v;
  }

  void ReadRate(const toml::node& n, StudySettings& s) {
    // The setting is an index, not a rate: 0 ... 3 for 1, 2, 5.5 and 11 Mbps, so 5.5 is stored as
    // 2. It stays -1 when nothing matches.
    int item = -1;
    if (const auto t = n.value_exact<std::string>()) {
      for (int k = 0; k < 4; ++k)
        if (*t == MulticastRateCaption(k)) item = k;
    } else if (n.is_number()) {
      const double mbps = *n.value<double>();
      // Comparing with == is sound here because all four rates are exact in binary. Integers are
      // converted as well, so 11 and 11.0 both match.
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
  // ---- one value of a member ----
  std::optional<Value> ValueFor(const Member& m, const toml::node& n, const std::string& where) {
    std::string why;
    // The qualified name is required: this member function hides the free function of the same
    // name, and without study:: the call would not compile.
    std::optional<Value> v = study::ValueFor(m, n, where, why);
    if (!v) Refuse(LineOf(n), why);
    return v;
  }

  // Null means that the problem is already recorded, so callers just skip the entry. A suggestion
  // measures the distance to each known name and is left out once there are many problems.
  const Member* MemberFor(const std::string& name, int line, const char* table) {
    const Member* m = FindMember(name);
    if (!m)
      Refuse(line, "unknown parameter '" + name + "' in [" + table + "]" +
                       (problems_.Many() ? "" : Suggestion(name, MemberNames())) +
                       "; a study can set " + SettableList());
    return m;
  }

  static std::string SettableList() {
    std::string s;
    for (const std::string& n : SettableMembers()) s += (s.empty() ? "" : ", ") + n;
    return s;
  }

  // Entries of a table in the order the file gives them.
  static std::vector<std::pair<std::string, const toml::node*>> InFileOrder(const toml::table& t) {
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

  // Null has two causes that callers treat alike: the table is absent, which is allowed, or the
  // key holds something else, which has just been recorded.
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
      // Skipping only this entry lets the faults of the remaining ones be found in the same run.
      if (!m) continue;
      if (const auto v = ValueFor(*m, *node, "")) {
        points_.model.emplace_back(m, *v);
        study.overridden.push_back(name);
      }
    }
  }

  void ReadSweep(const toml::table& doc, Study& study) {
    const toml::table* t = TableAt(doc, "sweep");
    if (!t) return;
    points_.sweepLine = LineOf(*t);
    const std::vector<std::pair<std::string, const toml::node*>> entries = InFileOrder(*t);
    // The size of the study first, from the lengths of the lists alone: a
    // study too large is refused before any of its values is looked at.
    size_t points = 1;
    for (const auto& [name, node] : entries) {
      const toml::array* list = node->as_array();
      // An entry that is no list, or an empty one, does not count towards the size; the second
      // loop refuses it.
      if (!list || list->empty()) continue;
      if (list->size() > kMaxPoints) {
        Refuse(LineOf(*node), "[sweep] " + name + " lists " + std::to_string(list->size()) +
                                  " values; a study has at most " + std::to_string(kMaxPoints) +
                                  " points: split it into smaller ones");
        return;
      }
      // Each list was limited just above and the product is tested after every factor, so both
      // numbers multiplied here are at most kMaxPoints. Lists of 3, 4 and 5 values make 60 points.
      points *= list->size();
      if (points > kMaxPoints) {
        Refuse(points_.sweepLine, "the sweep has more than " + std::to_string(kMaxPoints) +
                                      " points; split the study into smaller ones");
        return;
      }
    }
    for (const auto& [name, node] : entries) {
      Poll();
      const int line = LineOf(*node);
      const Member* m = MemberFor(name, line, "sweep");
      if (!m) continue;
      // m->fixed serves as both flag and message: when it is set, it holds the rest of the
      // sentence saying why the member cannot be swept.
      if (m->fixed) {
        Refuse(line, name + " " + m->fixed);
        continue;
      }
      // ReadModel must have run before this, or a parameter given in both tables would go
      // unnoticed. The values of the list are still checked afterwards, to report their faults
      // too.
      for (const auto& [om, ov] : points_.model)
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
      std::unordered_set<std::string> listed;
      for (const toml::node& e : *list) {
        if (axis.values.size() % 1024 == 1023) Poll();
        auto v = ValueFor(*m, e, "[sweep] ");
        if (!v) {
          ok = false;
          continue;
        }
        // Duplicates are found on the text of the converted value, not on the spelling in the
        // file.
        const std::string text = TextOf(*v);
        if (!listed.insert(text).second) {
          Refuse(v->line, "[sweep] " + name + " lists " + text + " twice");
          ok = false;
        }
        axis.values.push_back(*v);
      }
      // Only a list without any fault becomes an axis, and its name is stored in the same step so
      // that study.swept follows the order of points_.axes.
      if (ok) {
        points_.axes.push_back(axis);
        study.swept.push_back(name);
      }
    }
  }

  // ---- [precision] ----
  void ReadPrecision(const toml::table& doc, Study& study) {
    const toml::table* t = TableAt(doc, "precision");
    if (!t) return;
    StudyPrecision& p = study.settings.precision;
    static const char* const kKeys[] = {"target", "figures", "scope", "min-trials", "max-trials"};
    static const char* const kFigures[] = {"throughput", "delay", "jitter", "coverage", "delivery"};
    for (const auto& entry : InFileOrder(*t)) {
      const std::string& key = entry.first;
      if (std::none_of(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return key == k; }))
        Refuse(LineOf(*entry.second), "unknown key '" + key + "' in [precision]; it takes "
                                      "target, figures, scope, min-trials and max-trials");
    }
    const toml::node* target = t->get("target");
    const int line = LineOf(*t);
    const char* targetWhy =
        "[precision] target takes a relative precision above 0 and below 100 %: \"5%\" or 0.05";
    if (!target) {
      Refuse(line, "[precision] needs a target, e.g. target = \"5%\"");
    } else if (const auto text = target->value_exact<std::string>()) {
      std::string v = *text;
      // Spaces are dropped first, so "5 %" reads like "5%": the sign is cut off, 5 is parsed and
      // divided by 100, giving 0.05. Without the sign the number is taken as a fraction, so "5" is
      // refused and "0.05" accepted.
      v.erase(std::remove(v.begin(), v.end(), ' '), v.end());
      const bool percent = !v.empty() && v.back() == '%';
      if (percent) v.pop_back();
      double g = 0;
      size_t used = 0;
      try {
        g = std::stod(v, &used);
      } catch (const std::exception&) {
        // stod throws when there is no number or it is out of range; used = 0 then fails the
        // length test below. The same test refuses trailing text, as in "5x", where 1 of 2
        // characters is used.
        used = 0;
      }
      if (percent) g /= 100;
      // The range is written as a negation so that "nan", which stod accepts, is refused as well.
      if (v.empty() || used != v.size() || !(g > 0 && g < 1))
        Refuse(LineOf(*target), targetWhy);
      else
        p.target = g;
    } else if (const auto number = target->value<double>(); number && target->is_number() &&
                                                            *number > 0 && *number < 1) {
      p.target = *number;
    } else {
      Refuse(LineOf(*target), targetWhy);
    }
    // Unlike a repeated variant, a repeated figure is no problem: it is taken once, and the file's
    // order is kept.
    if (const toml::node* n = t->get("figures")) {
      const toml::array* list = n->as_array();
      if (!list || list->empty()) Refuse(LineOf(*n), "[precision] figures takes a list of names");
      if (list)
        for (const toml::node& e : *list) {
          const auto name = e.value_exact<std::string>();
          if (!name || std::none_of(std::begin(kFigures), std::end(kFigures),
                                    [&](const char* f) { return *name == f; }))
            Refuse(LineOf(e), "[precision] figures: " + ValueText(e) +
                                  " is no figure; give delay, jitter, throughput, coverage or "
                                  "delivery");
          else if (std::find(p.figures.begin(), p.figures.end(), *name) == p.figures.end())
            p.figures.push_back(*name);
        }
    }
    if (const toml::node* n = t->get("scope")) {
      const auto v = n->value_exact<std::string>();
      if (!v || (*v != "variant" && *v != "paired"))
        Refuse(LineOf(*n), "[precision] scope takes \"variant\" or \"paired\"");
      else
        p.scope = *v;
    }
    if (const toml::node* n = t->get("min-trials"))
      p.minTrials = Count(*n, "[precision] min-trials", 2, kMaxTrials, kWaveOfOne,
                          "at most 1000 trials", 10);
    if (const toml::node* n = t->get("max-trials"))
      p.maxTrials = Count(*n, "[precision] max-trials", 2, kMaxTrials, kWaveOfOne,
                          "at most 1000 trials", 0);
    // A maxTrials of 0 means no maximum, and it cannot be written in the file since Count asks for
    // 2 or more. A refused max-trials falls back to 0, so it does not bring a second message here.
    if (p.maxTrials > 0 && p.minTrials > p.maxTrials)
      Refuse(line, "[precision] min-trials (" + std::to_string(p.minTrials) +
                       ") is more than max-trials (" + std::to_string(p.maxTrials) + ")");
    // The document is asked again because settings.trials holds a number in any case and no longer
    // shows whether the file gave one.
    if (const toml::node* n = doc.get("trials"))
      Refuse(LineOf(*n), "trials and [precision] exclude each other: [precision] finds the "
                         "trials of each point (min-trials sets the first wave)");
    if (overrides_.trials > 0)
      Refuse(0, "--trials and the study's [precision] exclude each other: change its "
                "min-trials and max-trials instead");
    // Under [precision] the number of trials is the size of the first wave, replacing the
    // parameter set's default.
    study.settings.trials = p.minTrials;
  }

  // ---- the base network ----
  // The base network, read and checked as every command reads a user's network.
  void ReadBase(Study& study) {
    const StudySettings& s = study.settings;
    const std::string name = s.base.string();
    const int at = points_.baseLine;
    std::vector<std::string> lines;
    try {
      lines = ReadTopologyFileLines(s.base, name);
    } catch (const TopologyFileRefused& e) {
      Refuse(at, "the base network " + e.Problem().Text());
      return;
    }
    // The base must fit the capacities the points give the model: those of
    // the [model] table, and the largest of a swept capacity.
    SimulationParameters block = ParametersOf(s.parameterSet);
    for (const auto& [m, v] : points_.model) Apply(block, *m, v);
    // Only a value above the current one is applied. With 50 in the block and a sweep of 40, 80,
    // 60, the block ends at 80; a list wholly below 50 leaves 50.
    for (const Axis& axis : points_.axes)
      if (axis.member->kind == Kind::Int)
        for (const Value& v : axis.values)
          if (v.i > block.*(axis.member->i) &&
              (axis.member->recordedWhenSet || IsCapacity(*axis.member)))
            Apply(block, *axis.member, v);
    NetworkCheckOptions check;
    check.set = s.parameterSet;
    // The check gets a pointer to block, so block must be complete by now and live until
    // CheckNetworkLines returns.
    check.block = &block;
    for (const NetworkProblem& p : CheckNetworkLines(lines, name, check)) {
      // Warnings never refuse the study, and faults do not when the caller accepts them; both are
      // then kept in study.baseProblems.
      if (!overrides_.acceptBaseProblems && !p.warning)
        Refuse(at, "the base network has a fault: " + p.Text());
      else
        study.baseProblems.push_back((p.warning ? "warning: " : "") + p.Text());
    }
    // Read calls this method only while there are no problems, so any found here come from the
    // check above.
    if (!problems_.Empty()) return;
    KeptMessagesHost host;
    try {
      auto form = std::make_unique<TForm1>(host, s.parameterSet);
      // The form takes the same block that the check used, and takes it before parsing, so both
      // judge the network by the same capacities. The lines can be moved because this is their
      // last use.
      form->SetParameters(block);
      form->MemoNodeText.Lines.Items = std::move(lines);
      form->ParseTopologyText();
      points_.baseNodes = form->NumOfActiveNodes;
      points_.baseNonGW = form->NumOfNonGWNodes;
    } catch (const std::exception& e) {
      Refuse(at, "cannot read the base network " + name + ": " + e.what());
      return;
    }
    if (points_.baseNodes == 0) Refuse(at, "the base network " + name + " has no node");
  }

  fs::path file_;
  std::string fileText_;
  fs::path bundled_;
  StudyOverrides overrides_;
  // Members are initialised in the order of declaration, so problems_ must stay below fileText_,
  // from which it is built.
  Problems problems_{fileText_};
  PointsInput points_;
};

}  // namespace

// The file itself is not opened here: its path names the study in messages and anchors a relative
// base.
Study ParseStudy(const std::string& text, const fs::path& file, const fs::path& bundledExamples,
                 const StudyOverrides& overrides) {
  return Reader(file, bundledExamples, overrides).Read(text);
}

Study LoadStudy(const fs::path& file, const fs::path& bundledExamples,
                const StudyOverrides& overrides) {
  // The stop request is asked before the disk is touched, as Read first polls only once the text
  // is there.
  if (overrides.stop && overrides.stop()) throw StudyStopped();
  std::string text, why;
  if (!ReadRegularFile(file, kMaxStudyFileBytes, text, why))
    throw StudyRefused({{file.string(), 0, "the study file " + why}});
  return ParseStudy(text, file, bundledExamples, overrides);
}

}  // namespace tess::study
