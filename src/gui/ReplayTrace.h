// A trace file as the replay view takes it: the trace reader's rows turned
// into the replay's timeline (sends with their start and end, queue lengths,
// receptions, routings, data sources), and what its header says made it.
#pragma once

#include <string>
#include <vector>

#include "gui/ReplayIndex.h"
#include "routing/RoutingSummary.h"

namespace tess {
class TForm1;
}

namespace tess::gui {

struct ReplayNode {
  int node = -1, x = 0, y = 0, type = 0;  // type 1: a gateway
  bool member = false;                    // of the multicast group
};
struct ReplayLink {
  int a = -1, b = -1, rateGroup = -1;
};

struct ReplayHeader {
  std::string version;           // the program that wrote it
  std::string networkName;       // the traced network's file, as the trace names it
  std::string networkChecksum;   // of that file's bytes
  std::string parameterSet;      // "A" or "B"
  std::string variant;           // the routing variant's caption
  std::string seed, state;       // what reruns the simulation alone (`simulate --state`)
  int source = -1;
  std::vector<ReplayNode> nodes;
  std::vector<ReplayLink> links;
  std::vector<int> receivers;    // the video receivers (the members other than the UGW)
  std::vector<RoutingSummary> routings;  // every routing built, in order (Route events refer here)
};

// One video packet's arrival at a receiver and its delay.
struct DelayPoint {
  Micros arrival = 0, delay = 0;
  int sequence = -1;
};

// A packet lost: dropped at a full queue, or a video packet of the measured
// stream that a receiver never got (at the time the source made it).
struct ReplayLoss {
  Micros time = 0;
  int node = -1;     // the dropping node, or the receiver
  long long id = -1;  // the video sequence number or the data packet's number
  bool dropped = false;
  PacketKind kind = PacketKind::Video;
  int length = 0;    // dropped: the full queue's length
};

struct ReplayFile {
  ReplayHeader header;
  ReplayTimeline timeline;
  // By node number: the measured stream's packets as the receiver's figures
  // count them (the last reception of each), in order of arrival.
  std::vector<std::vector<DelayPoint>> delays;
  std::vector<ReplayLoss> losses;  // in time order
};

// Reads a whole trace; false with `why` set when it is not a trace, is cut
// short or does not read (the message names the file and the line).
bool ReadReplayFile(const std::string& path, ReplayFile& out, std::string& why);

// How the network the form holds differs from the traced one (its nodes,
// their places and kinds, its links and their rates), the first difference
// in words; empty when it is the same network.
std::string NetworkDifference(const ReplayHeader& header, const TForm1& form);

}  // namespace tess::gui
