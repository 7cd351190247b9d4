// Copies of a run of the simulation class and its move to another form: the
// variants of a trial that run the same first seconds of a simulation take a
// copy of it at tree construction time, each on its own form.
//
// A copy takes every member as it is (the tables' storage copied); what
// points into the object itself
// (the data sources' node fields and queues) is then pointed at the copy's
// own tables. What points into the form (the reception times, the neighbour
// lists, the forwarding lists of the video queues and of the sends under
// way, the medium's generators) still refers to the form the run is bound
// to, until MoveTo binds it to another.
#include <cstdint>
#include <memory>

#include "app/Unit1.h"
#include "engine/Simulation.h"

namespace tess {

namespace {

// The place in `to` of a pointer into the object `from` (kept when it points
// elsewhere, or nowhere).
template <class T, class O>
T* Rebased(T* p, const O& from, O& to) {
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  const auto begin = reinterpret_cast<std::uintptr_t>(&from);
  if (p == nullptr || at < begin || at >= begin + sizeof(O)) return p;
  return reinterpret_cast<T*>(reinterpret_cast<std::uintptr_t>(&to) + (at - begin));
}

}  // namespace

std::unique_ptr<Simulation> Simulation::Clone() const {
  std::unique_ptr<Simulation> c(new Simulation(*this));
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
  dataEngine_ = Rebased(dataEngine_, from, form);
  dataDrawCount_ = Rebased(dataDrawCount_, from, form);
  senderEngine_ = Rebased(senderEngine_, from, form);
  senderDrawCount_ = Rebased(senderDrawCount_, from, form);
  dataDrawsAtStart_ = *dataDrawCount_;
  senderDrawsAtStart_ = *senderDrawCount_;
  *dataDrawCount_ += dataDraws;
  if (!oneCount) *senderDrawCount_ += senderDraws;
  for (int s = 0; s < kSlots; ++s) {
    receptionTimes_[s] = Rebased(receptionTimes_[s], from, form);
    for (VideoQueue& vq : video_[s]) vq.receivers = Rebased(vq.receivers, from, form);
  }
  for (DataSource& s : sources_) s.neighbors = Rebased(s.neighbors, from, form);
  for (int i = 0; i < numSends_; ++i)
    sends_[static_cast<size_t>(i)].receivers =
        Rebased(sends_[static_cast<size_t>(i)].receivers, from, form);
  current_.receivers = Rebased(current_.receivers, from, form);
  f_ = &form;
}

}  // namespace tess
