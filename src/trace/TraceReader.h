// Reads a trace file (docs/trace.md) into its header and typed rows, with no
// Qt: the replay view, the trace summary and the tests read traces through
// it. A file of a few million rows reads in a fraction of a second.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "routing/RoutingSummary.h"
#include "trace/TraceFormat.h"

namespace tess::trace {

// One row. A field the row leaves empty holds kEmpty; the peers (receivers
// of a send, the receiver of a data packet, the sender of a reception, the
// destination of a source) are Trace::peers[peersAt .. peersAt + numPeers).
struct Row {
  int time = 0;  // us
  Event event = Event::Finish;
  Kind kind = Kind::None;
  int node = kEmpty;
  int id = kEmpty;  // video sequence number, data packet id, final K (routing)
  int rateGroup = kEmpty;
  int airtime = kEmpty;  // us
  int length = kEmpty;   // the node's packets of the row's kind after the change
  int end = kEmpty;      // us: send end, arrival, time a copy may be sent, stream origin
  int delay = kEmpty;    // us
  int peersAt = 0;
  int numPeers = 0;
};

struct Trace {
  Header header;
  std::vector<Row> rows;
  std::vector<int> peers;
  // The routing built in the run (none when `hasRouting` is false), and the
  // group's video receivers it names (the members other than the UGW).
  bool hasRouting = false;
  RoutingSummary routing;
  std::vector<int> videoReceivers;
  std::string routingJson;

  std::span<const int> Peers(const Row& r) const {
    return {peers.data() + r.peersAt, static_cast<size_t>(r.numPeers)};
  }
  // Set when the reading failed because the file stops halfway through its
  // last line (its writer was stopped, or the file was cut).
  bool cutShort = false;
  // Whether the file ended with its finish row.
  bool Finished() const { return !rows.empty() && rows.back().event == Event::Finish; }
};

// The trace in `file`; false with the reason ("<file>:<line>: ...", or
// "<file>: the file is empty") when it cannot be read or is not a trace.
bool ReadTrace(const std::string& file, Trace& out, std::string& error);
// The same from the file's bytes; `name` names it in the reason.
bool ParseTrace(std::string_view bytes, const std::string& name, Trace& out, std::string& error);

}  // namespace tess::trace
