// The one pseudo-random generator of the simulator: the 32-bit Mersenne
// Twister, output for output the sequence of std::mt19937.
//
// std::mt19937 of the standard library keeps its 624 state words in 64-bit
// integers (its word type is uint_fast32_t) and tempers one output at a time.
// This one keeps them in 32-bit words and, when the state is used up, twists
// all 624 words and tempers all 624 outputs in one go (both loops vectorise),
// so a draw is a load and an index step. Seeding (from an integer or a seed
// sequence), the state layout (624 words and the index of the next one), the
// equality and the text form are those of std::mt19937 of the library, so an
// engine converts to and from std::mt19937 without a change of state.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <random>
#include <sstream>

namespace tess {

class Mt19937 {
 public:
  using result_type = std::uint32_t;
  static constexpr std::size_t state_size = 624;
  static constexpr std::size_t shift_size = 397;
  static constexpr result_type default_seed = 5489u;
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return 0xffffffffu; }

  Mt19937() { seed(default_seed); }
  explicit Mt19937(result_type value) { seed(value); }
  template <class Sseq, class = decltype(std::declval<Sseq&>().generate(
                            static_cast<std::uint32_t*>(nullptr),
                            static_cast<std::uint32_t*>(nullptr)))>
  explicit Mt19937(Sseq& q) {
    seed(q);
  }
  // The state of a library engine, taken over unchanged.
  explicit Mt19937(const std::mt19937& e) {
    std::stringstream s;
    s << e;
    s >> *this;
  }

  void seed(result_type value) {
    x_[0] = value;
    for (std::size_t i = 1; i < state_size; ++i)
      x_[i] = 1812433253u * (x_[i - 1] ^ (x_[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
    p_ = state_size;
  }
  template <class Sseq>
  auto seed(Sseq& q) -> decltype(q.generate(static_cast<std::uint32_t*>(nullptr),
                                            static_cast<std::uint32_t*>(nullptr)),
                                 void()) {
    std::uint32_t words[state_size];
    q.generate(words, words + state_size);
    bool zero = (words[0] & kUpperMask) == 0;
    for (std::size_t i = 0; i < state_size; ++i) {
      x_[i] = words[i];
      if (i > 0 && words[i] != 0) zero = false;
    }
    if (zero) x_[0] = 0x80000000u;
    p_ = state_size;
  }

  result_type operator()() {
    if (p_ >= state_size) Twist();
    return out_[p_++];
  }

  // Draws for a loop that makes many of them and nothing else with the
  // engine meanwhile: the same outputs as operator(), with the position kept
  // in the cursor and written back when it goes.
  class Cursor {
   public:
    explicit Cursor(Mt19937& e) : e_(e), p_(e.p_) {}
    ~Cursor() { e_.p_ = p_; }
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;
    result_type operator()() {
      if (p_ >= state_size) {
        e_.Twist();
        p_ = 0;
      }
      return e_.out_[p_++];
    }
    // The outputs left in the engine's present block (at least one), from the
    // next; Skip(n) takes n of them as n draws would.
    const result_type* Block(std::size_t& left) {
      if (p_ >= state_size) {
        e_.Twist();
        p_ = 0;
      }
      left = state_size - p_;
      return e_.out_ + p_;
    }
    void Skip(std::size_t n) { p_ += n; }
    // The present block, as the one number no other block's outputs have
    // had (a copy of the engine has the same block and the same number).
    std::uint64_t BlockId() const { return e_.block_; }

   private:
    Mt19937& e_;
    std::size_t p_;
  };

  void discard(unsigned long long z) {
    while (z > 0) {
      if (p_ >= state_size) Twist();
      const unsigned long long step =
          z < state_size - p_ ? z : static_cast<unsigned long long>(state_size - p_);
      p_ += static_cast<std::size_t>(step);
      z -= step;
    }
  }

  // The same engine in the library's type (same state, same next outputs).
  operator std::mt19937() const {
    std::stringstream s;
    s << *this;
    std::mt19937 e;
    s >> e;
    return e;
  }

  friend bool operator==(const Mt19937& a, const Mt19937& b) {
    if (a.p_ != b.p_) return false;
    for (std::size_t i = 0; i < state_size; ++i)
      if (a.x_[i] != b.x_[i]) return false;
    return true;
  }
  friend bool operator!=(const Mt19937& a, const Mt19937& b) { return !(a == b); }

  // The library's text form: the 624 words, then the index of the next one.
  friend std::ostream& operator<<(std::ostream& os, const Mt19937& e) {
    const auto flags = os.flags();
    const char fill = os.fill();
    os.flags(std::ios_base::dec | std::ios_base::fixed | std::ios_base::left);
    os.fill(' ');
    for (std::size_t i = 0; i < state_size; ++i) os << e.x_[i] << ' ';
    os << e.p_;
    os.flags(flags);
    os.fill(fill);
    return os;
  }
  friend std::istream& operator>>(std::istream& is, Mt19937& e) {
    const auto flags = is.flags();
    is.flags(std::ios_base::dec | std::ios_base::skipws);
    std::uint32_t x[state_size];
    std::size_t p = 0;
    for (std::size_t i = 0; i < state_size; ++i) is >> x[i];
    is >> p;
    is.flags(flags);
    if (is && p <= state_size) {
      for (std::size_t i = 0; i < state_size; ++i) e.x_[i] = x[i];
      e.p_ = p;
      // Outputs of words already twisted are tempered again from the words.
      e.TemperAll();
    }
    return is;
  }

 private:
  static constexpr std::uint32_t kUpperMask = 0x80000000u;
  static constexpr std::uint32_t kLowerMask = 0x7fffffffu;
  static constexpr std::uint32_t kMatrixA = 0x9908b0dfu;

  // Block numbers come from a range of the thread's own (2^32 numbers, taken
  // from a shared count when the thread starts or uses its range up): no two
  // blocks made anywhere share a number, and the threads of a run in parallel
  // do not write one shared counter at every block.
  static std::uint64_t NewBlockId() {
    static std::atomic<std::uint64_t> ranges{0};
    thread_local std::uint64_t next = 0, last = 0;
    if (next == last) {
      const std::uint64_t r = ranges.fetch_add(1, std::memory_order_relaxed);
      next = (r << 32) + 1;  // 0 is no block
      last = (r + 1) << 32;
    }
    return next++;
  }
  static std::uint32_t Temper(std::uint32_t y) {
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
  }
  static std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const std::uint32_t y = (a & kUpperMask) | (b & kLowerMask);
    return c ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
  }
#if defined(__GNUC__)
  // Eight words at a time (the compilers' vector extension, two SSE2 words or
  // one AVX2 word; plain code below for other compilers). Word k of the new
  // state needs words k and k + 1 of the old one and word k + 397 (old while
  // k < 227, new after), so eight at a time never read a word of the same
  // step that is written.
  using V8 = std::uint32_t __attribute__((vector_size(32)));
  // New words k .. k + 7 from old words k .. k + 8 and words j .. j + 7.
  void Mix8(int k, int j) {
    V8 a, b, c;
    __builtin_memcpy(&a, x_ + k, sizeof a);
    __builtin_memcpy(&b, x_ + k + 1, sizeof b);
    __builtin_memcpy(&c, x_ + j, sizeof c);
    const V8 y = (a & kUpperMask) | (b & kLowerMask);
    a = c ^ (y >> 1) ^ (-(b & 1u) & kMatrixA);
    __builtin_memcpy(x_ + k, &a, sizeof a);
    // The outputs of the new words, tempered while they are at hand.
    a ^= a >> 11;
    a ^= (a << 7) & 0x9d2c5680u;
    a ^= (a << 15) & 0xefc60000u;
    a ^= a >> 18;
    __builtin_memcpy(out_ + k, &a, sizeof a);
  }
  void Mix1(int k, int j) {
    x_[k] = Mix(x_[k], x_[k + 1], x_[j]);
    out_[k] = Temper(x_[k]);
  }
#if defined(__x86_64__) && !defined(__clang__)
  // Made for AVX2 and for any x86-64; the processor picks at start.
  __attribute__((noinline, target_clones("avx2", "default")))
#else
  __attribute__((noinline))
#endif
  void Twist() {
    // 227 = 28 x 8 + 3 words take a word of the old state, 396 = 49 x 8 + 4
    // one of the new, and the last word takes the new first word.
    for (int k = 0; k < 224; k += 8) Mix8(k, k + 397);
    for (int k = 224; k < 227; ++k) Mix1(k, k + 397);
    for (int k = 227; k < 619; k += 8) Mix8(k, k - 227);
    for (int k = 619; k < 623; ++k) Mix1(k, k - 227);
    x_[623] = Mix(x_[623], x_[0], x_[396]);
    out_[623] = Temper(x_[623]);
    p_ = 0;
    block_ = NewBlockId();
  }
  void TemperAll() {
    for (std::size_t i = 0; i < state_size; ++i) out_[i] = Temper(x_[i]);
    block_ = NewBlockId();
  }
#else
  void TemperAll() {
    for (std::size_t i = 0; i < state_size; ++i) out_[i] = Temper(x_[i]);
    block_ = NewBlockId();
  }
  void Twist() {
    constexpr std::size_t n = state_size, m = shift_size;
    for (std::size_t k = 0; k < n - m; ++k) x_[k] = Mix(x_[k], x_[k + 1], x_[k + m]);
    for (std::size_t k = n - m; k < n - 1; ++k) x_[k] = Mix(x_[k], x_[k + 1], x_[k + m - n]);
    x_[n - 1] = Mix(x_[n - 1], x_[0], x_[m - 1]);
    TemperAll();
    p_ = 0;
  }
#endif

  alignas(32) std::uint32_t x_[state_size];
  alignas(32) std::uint32_t out_[state_size];
  std::size_t p_ = state_size;
  std::uint64_t block_ = 0;  // 0: no block has been made (p_ is state_size)
};

}  // namespace tess
