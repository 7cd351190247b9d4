// The trace file: what its header says and the names of its events and
// columns, shared by the writer and the reader (docs/trace.md describes the
// file for its readers).
#pragma once

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "trace/TraceSink.h"

namespace tess::trace {

constexpr int kFormatVersion = 1;
// A numeric field that the row leaves empty.
constexpr int kEmpty = INT_MIN;

enum class Event : unsigned char {
  Routing,  // the routing was built (its JSON in the peers column)
  Stream,   // the video source starts numbering from 0
  Clear,    // the measured stream starts: video queues emptied, reception times reset
  Send,     // a send begins
  End,      // a send ends
  Queue,    // a packet is put into a queue
  Drop,     // a packet is lost at a full buffer
  Receive,  // a reception time is written for a video packet at a receiver
  Wire,     // the UGW hands a video packet to a gateway of another access area
  On,       // a data source turns ON
  Off,      // a data source turns OFF
  Finish,   // the run reached its end
};
constexpr int kNumEvents = static_cast<int>(Event::Finish) + 1;

const char* EventName(Event e);
const char* KindName(Kind k);  // "" for None
// The event of a name, false when it is none.
bool EventOf(const std::string& name, Event& e);

// The column names, in order.
extern const char* const kColumns;

struct NodeRow {
  int node = 0, x = 0, y = 0;
  int type = 0;         // 0 node, 1 gateway
  bool member = false;  // of multicast group 1
};

struct LinkRow {
  int a = 0, b = 0;
  int rateGroup = -1;  // 0..3, -1 none
};

// What made the trace. The trial, topology and simulation are 0 for a
// simulation that is not part of a batch.
struct Header {
  int version = kFormatVersion;
  std::string program;
  std::string network;                                          // the network file's name
  std::string networkChecksum;                                  // ContentChecksum of its bytes
  std::string parameterSet;                                     // "A" or "B"
  std::vector<std::pair<std::string, std::string>> parameters;  // the block, in order
  int variant = 0;                                              // algorithm number 1..8
  std::string variantCaption;
  int source = 0;
  std::string initialK;
  int multicastRate = 0;  // rate group of the multicast rate box
  bool dataTraffic = true;
  unsigned seed = 1;
  int trial = 0, topology = 0, simulation = 0;
  std::string state;  // the generators' state: what `simulate --state` takes
  std::vector<NodeRow> nodes;
  std::vector<LinkRow> links;

  // A parameter's value as text, empty when the header has none.
  std::string Parameter(const std::string& name) const;
  // A whole-number parameter, `otherwise` when absent or not a number.
  int IntParameter(const std::string& name, int otherwise) const;
};

}  // namespace tess::trace
