// The video source of the simulation class: the start of a stream and its
// next packet, one copy per rate group in which the source forwards.
#include "engine/Simulation.h"

#include "app/Unit1.h"
#include "controls/SysUtils.h"
#include "engine/SimulationClock.h"
#include "engine/SimulationSets.h"

namespace tess {

// The source node of Edit1 (read at each use, as a number; the text is
// converted again only when it changed).
int Simulation::SourceSlot() {
  const std::string& text = f_->Edit1.Text;
  if (sourceText_.empty() || text != sourceText_) {
    sourceNode_ = StrToInt(text);
    sourceText_ = text;
  }
  return InNodeRange(sourceNode_) ? slotOf_[sourceNode_] : -1;
}

void Simulation::StartVideoStream(int T, int now) {
  const int source = SourceSlot();
  if (trace_) [[unlikely]] trace_->Stream(now, source >= 0 ? nodeOf_[source] : 0, T * 1000000);
  videoPacketCounter_ = 0;
  nextVideoGenerationTime_ = T * 1000000 + videoInterval_;
  AppendTimeValue(nextVideoGenerationTime_);
  // Packet 0 may be sent at once, packet 1 one interval later.
  for (int pass = 0; pass < 2; ++pass) {
    if (videoPacketCounter_ == 0)
      PutSourceVideoPacket(source, true, -1, now);
    else
      PutSourceVideoPacket(source, false, videoPacketCounter_ * videoInterval_ + T * 1000000, now);
    ++videoPacketCounter_;
  }
}

void Simulation::GenerateNextVideoPacket(int T, int now) {
  const int source = SourceSlot();
  nextVideoGenerationTime_ += videoInterval_;
  AppendTimeValue(nextVideoGenerationTime_);
  PutSourceVideoPacket(source, false, videoPacketCounter_ * videoInterval_ + T * 1000000, now);
  ++videoPacketCounter_;
}

void Simulation::PutSourceVideoPacket(int source, bool avaliable, int timeToBeReAvaliable,
                                      int now) {
  if (source < 0) return;
  for (int rg = rateGroups_ - 1; rg >= 0; --rg) {
    if (!video_[source][rg].forwards) continue;
    PutUnchecked(source, rg, videoPacketCounter_, avaliable ? -1 : timeToBeReAvaliable, now);
    if (!avaliable) AppendTimeValue(timeToBeReAvaliable);
  }
  // A source that is itself the UGW never sends its packets to the UGW, so
  // they would never reach the other access areas: they are at the UGW from
  // the moment they are made, and the wired side hands each packet to the
  // other areas' gateways, to be sent on from its availability time (which
  // is also a generation time of the stream, so the clock stops there); a
  // packet available at once is there as it is at the source.
  if (source == ugw_)
    HandToOtherAreas(videoPacketCounter_, avaliable ? now : timeToBeReAvaliable, now, avaliable);
}

}  // namespace tess
