// Copies of a run of the simulation class and its move to another form: the
// variants of a trial that run the same first seconds of a simulation take a
// copy of it at tree construction time, each on its own form.
//
// A copy takes every member as it is (the tables' storage copied); what
// points into the object itself (the data sources' node fields and queues)
// is then pointed at the copy's own tables. What points into the form (the reception times, the neighbour
// lists, the forwarding lists of the video queues and of the sends under
// way, the medium's generators) still refers to the form the run is bound
// to, until MoveTo binds it to another: there each is found again in the
// place of the form it was found in here.
#include <memory>

#include "app/Unit1.h"
#include "engine/Simulation.h"
#include "engine/SimulationSets.h"

namespace tess {

std::unique_ptr<Simulation> Simulation::Clone() const {
  std::unique_ptr<Simulation> c(new Simulation(*this));
  c->trace_ = nullptr;  // a trace is of one run, which a copy is not
  for (DataSource& s : c->sources_) {
    // The source's own fields and queues are the copy's.
    const std::vector<DataQueue>& theirs = data_[s.slot];
    s.hot = &c->hot_[s.slot];
    s.queues = c->data_[s.slot].data();
    if (s.queue != nullptr && s.queue >= theirs.data() && s.queue < theirs.data() + theirs.size())
      s.queue = s.queues + (s.queue - theirs.data());
  }
  return c;
}

void Simulation::MoveTo(TForm1& form) {
  TForm1& from = *f_;
  if (&form == &from) return;
  // The medium's generators go on where they stand; the form's counts take
  // the draws of the run so far.
  const unsigned long long dataDraws = *dataDrawCount_ - dataDrawsAtStart_;
  const unsigned long long senderDraws = *senderDrawCount_ - senderDrawsAtStart_;
  const bool oneCount = dataDrawCount_ == senderDrawCount_;
  form.TrafficEngine = from.TrafficEngine;
  form.SenderEngine = from.SenderEngine;
  if (!form.OwnTrafficGenerator || !from.OwnTrafficGenerator) form.RandomEngine = from.RandomEngine;
  auto engine = [&](Mt19937* e) {
    return e == &from.TrafficEngine ? &form.TrafficEngine
           : e == &from.SenderEngine ? &form.SenderEngine
                                     : &form.RandomEngine;
  };
  auto count = [&](unsigned long long* c) {
    return c == &from.TrafficDrawCount ? &form.TrafficDrawCount
           : c == &from.SenderDrawCount ? &form.SenderDrawCount
                                        : &form.RandomDrawCount;
  };
  dataEngine_ = engine(dataEngine_);
  senderEngine_ = engine(senderEngine_);
  dataDrawCount_ = count(dataDrawCount_);
  senderDrawCount_ = count(senderDrawCount_);
  dataDrawsAtStart_ = *dataDrawCount_;
  senderDrawsAtStart_ = *senderDrawCount_;
  *dataDrawCount_ += dataDraws;
  if (!oneCount) *senderDrawCount_ += senderDraws;

  // The form's lists, found again in the other form where they were found
  // in this one.
  for (int s = 0; s < slots_; ++s) {
    const int n = nodeOf_[s];
    receptionTimes_[s] = form.NodeInformation[n - 1].VideoPacketReceptionTime;
    for (int rg = 0; rg < NUM_RATE_GROUPS; ++rg) {
      VideoQueue& vq = video_[s][rg];
      if (vq.receivers == from.MulticastTree[group_][n - 1].Receivers[rg])
        vq.receivers = form.MulticastTree[group_][n - 1].Receivers[rg];
    }
  }
  for (DataSource& src : sources_)
    src.neighbors = form.NodeInformation[nodeOf_[src.slot] - 1].NeighborList;
  // A video send's receivers are the list of its sender's queue in one rate
  // group.
  auto receivers = [&](const int* list, int tx) -> const int* {
    if (list == nullptr || !InNodeRange(tx)) return list;
    for (int rg = 0; rg < NUM_RATE_GROUPS; ++rg)
      if (list == from.MulticastTree[group_][tx - 1].Receivers[rg])
        return form.MulticastTree[group_][tx - 1].Receivers[rg];
    return list;
  };
  for (int i = 0; i < numSends_; ++i) {
    Send& send = sends_[static_cast<size_t>(i)];
    send.receivers = receivers(send.receivers, send.tx);
  }
  current_.receivers = receivers(current_.receivers, current_.tx);
  f_ = &form;
}

}  // namespace tess
