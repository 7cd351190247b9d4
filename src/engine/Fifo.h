// The queues of the simulation class's packets: a first-in first-out queue
// on storage that is kept when it empties, in 24 bytes: its storage is owned
// through one pointer and its capacity is mask_ + 1 (0 before the first
// packet), so that a data queue with its receiver and rate fills half a cache
// line and a data slot's push reads one line. Capacities are powers of two;
// a queue grows by doubling and keeps its storage from run to run.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

namespace tess {

template <class T>
class Fifo {
 public:
  Fifo() = default;
  // A copy holds the same packets in storage of its own, of the same capacity.
  Fifo(const Fifo& o) : head_(o.head_), mask_(o.mask_), size_(o.size_) {
    if (o.buf_) {
      buf_.reset(new T[o.mask_ + 1u]);
      for (unsigned i = 0; i <= o.mask_; ++i) buf_[i] = o.buf_[i];
    }
  }
  Fifo& operator=(const Fifo& o) {
    if (this != &o) *this = Fifo(o);
    return *this;
  }
  Fifo(Fifo&& o) noexcept
      : buf_(std::move(o.buf_)), head_(o.head_), mask_(o.mask_), size_(o.size_) {
    o.head_ = 0, o.mask_ = ~0u, o.size_ = 0;
  }
  Fifo& operator=(Fifo&& o) noexcept {
    buf_ = std::move(o.buf_);
    head_ = o.head_, mask_ = o.mask_, size_ = o.size_;
    o.head_ = 0, o.mask_ = ~0u, o.size_ = 0;
    return *this;
  }
  int Size() const { return size_; }
  bool Empty() const { return size_ == 0; }
  T& operator[](int i) { return buf_[(head_ + static_cast<unsigned>(i)) & mask_]; }
  const T& operator[](int i) const { return buf_[(head_ + static_cast<unsigned>(i)) & mask_]; }
  T& Front() { return buf_[head_]; }
  void PushBack(const T& v) {
    if (static_cast<unsigned>(size_) == mask_ + 1u) Grow();
    buf_[(head_ + static_cast<unsigned>(size_)) & mask_] = v;
    ++size_;
  }
  void PopFront() {
    head_ = (head_ + 1) & mask_;
    --size_;
  }
  // Removes element i, keeping the order of the others.
  void Erase(int i) {
    for (int j = i; j > 0; --j) (*this)[j] = (*this)[j - 1];
    PopFront();
  }
  void Clear() { head_ = 0, size_ = 0; }
  std::size_t Bytes() const { return static_cast<std::size_t>(mask_ + 1u) * sizeof(T); }

 private:
  void Grow() {
    const unsigned capacity = mask_ + 1u == 0 ? 8u : 2u * (mask_ + 1u);
    std::unique_ptr<T[]> bigger(new T[capacity]);
    for (int i = 0; i < size_; ++i) bigger[static_cast<unsigned>(i)] = (*this)[i];
    buf_.swap(bigger);
    head_ = 0;
    mask_ = capacity - 1;
  }
  std::unique_ptr<T[]> buf_;
  unsigned head_ = 0, mask_ = ~0u;
  int size_ = 0;
};

}  // namespace tess
