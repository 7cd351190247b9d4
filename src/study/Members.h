// The members of the parameter block as a study sees them: the table of
// every member (its name, its type, the range a study may give it and what a
// value outside that range means, or why a study cannot set it), and the
// check of one value a study file gives a member.
#pragma once

#include <toml++/toml.h>

#include <climits>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/Parameters.h"
#include "study/Study.h"

namespace tess::study {

// The longest airtime of one packet (1 Mbps): a transmission that starts at
// the last instant of a run ends this much later.
constexpr long long kLongestAirtime = 13206;
constexpr long long kClockLimit = INT_MAX;
constexpr size_t kMaxPoints = kMaxStudyPoints;
constexpr int kMaxTrials = 1000;

enum class Kind { Int, Float, Bool };
enum class FloatRule { None, Probability, Fraction };

struct Member {
  const char* name;
  Kind kind;
  int SimulationParameters::*i = nullptr;
  float SimulationParameters::*f = nullptr;
  bool SimulationParameters::*b = nullptr;
  // Settable members: the range of an int and what a value outside it means.
  long long lo = 0, hi = 0;
  const char* below = nullptr;
  const char* above = nullptr;
  FloatRule rule = FloatRule::None;
  // Members a study cannot set: why not.
  const char* fixed = nullptr;
  // For the reader of the parameters command and the documentation: the
  // unit ("" for a switch), what the member means, and the study key that
  // sets a member a study cannot set by name ("trials", "simulations").
  const char* unit = "";
  const char* meaning = "";
  const char* key = nullptr;
  // A capacity that run-info.txt lists only when it differs from the set's
  // value, so that the records of blocks that leave it keep their lines.
  bool recordedWhenSet = false;
};

// Whether a member sizes the model's tables (MAXNODENUM, MAXEDGENUM, ...).
bool IsCapacity(const Member& m);

// Every member, in the block's order.
const std::vector<Member>& Members();
const Member* FindMember(const std::string& name);
// The position of a member in Members().
inline size_t IndexOf(const Member& m) { return static_cast<size_t>(&m - Members().data()); }
std::vector<std::string> MemberNames();

// One value of a member, with the line of the file that gives it.
struct Value {
  Kind kind = Kind::Int;
  long long i = 0;
  float f = 0;
  bool b = false;
  int line = 0;
};

std::string FloatText(float v);
// A value as run-info.txt and the point table write it.
std::string TextOf(const Value& v);
void Apply(SimulationParameters& p, const Member& m, const Value& v);
Value ValueOf(const SimulationParameters& p, const Member& m);

int LineOf(const toml::node& n);
// What a TOML value is, and what a member takes, for the messages about types.
std::string TypeName(const toml::node& n);
std::string Takes(const Member& m);
// A value as the file writes it (a number with a fraction at its shortest).
std::string ValueText(const toml::node& n);
// A list a member could be swept over, for the messages.
std::string Example(const Member& m);

// The value a file gives a member, checked against the member's type and
// range; `where` prefixes the message ("[sweep] "). Without a value, `why`
// holds the message.
std::optional<Value> ValueFor(const Member& m, const toml::node& n, const std::string& where,
                              std::string& why);

// A recorded value of a member, read back exactly as TextOf wrote it.
bool ReadBack(const Member& m, const std::string& text, Value& v);
// Whether a read-back value is one a study could have given: the members a
// study sets within their ranges, the others as the set has them (the
// counts that the study's keys set, within their capacities).
bool Acceptable(const Member& m, const Value& v, const SimulationParameters& set);

}  // namespace tess::study
