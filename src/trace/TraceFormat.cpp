/*
 * Holds the words of the trace file, translates events and kinds to and from them, and looks up
 * header parameters by name.
 */
#include "trace/TraceFormat.h"

#include <charconv>

namespace tess::trace {

namespace {
// Indexed by the value of Event, so the order must follow the enum; an event added without a name
// would leave a null pointer here.
constexpr const char* kEventNames[kNumEvents] = {"routing", "stream", "clear", "send",
                                                 "end",     "queue",  "drop",  "recv",
                                                 "wire",    "on",     "off",   "finish"};
}

const char* const kColumns =
    "time_us,event,node,kind,id,rate_group,airtime_us,length,end_us,delay_us,peers";

const char* EventName(Event e) { return kEventNames[static_cast<int>(e)]; }

const char* KindName(Kind k) {
  switch (k) {
    case Kind::Video:
      return "video";
    case Kind::Data:
      return "data";
    default:
      return "";
  }
}

bool EventOf(const std::string& name, Event& e) {
  for (int i = 0; i < kNumEvents; ++i)
    if (name == kEventNames[i]) {
      e = static_cast<Event>(i);
      return true;
    }
  return false;
}

std::string Header::Parameter(const std::string& name) const {
  for (const auto& [key, value] : parameters)
    if (key == name) return value;
  return "";
}

int Header::IntParameter(const std::string& name, int otherwise) const {
  const std::string text = Parameter(name);
  int v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be the number: "12" gives 12, while "12.5" gives otherwise.
  return ec == std::errc() && end == text.data() + text.size() && !text.empty() ? v : otherwise;
}

}  // namespace tess::trace
