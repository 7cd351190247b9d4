// The simulation class's small tools, for its own files only: sets of slots
// on the first W words (the words beyond hold no slot in use), the remainder
// by multiplication that the draws use, and the data sources' ON bits read
// and written 64 at a time.
#pragma once

#include <cstdint>

#include "app/Parameters.h"
#include "engine/EngineState.h"

namespace tess {

namespace {

// Set operations on slots without range checks, on the first W words (the
// words beyond hold no slot in use) of sets of up to NodeBits::kWords words;
// W = 0: on every word of sets of any width.
template <int W>
inline unsigned long long* Bits(NodeBits& a) {
  if constexpr (W > 0)
    return a.w;
  else
    return a.Words();
}
template <int W>
inline const unsigned long long* Bits(const NodeBits& a) {
  if constexpr (W > 0)
    return a.w;
  else
    return a.Words();
}
template <int W>
inline int WordsOf(const NodeBits& a) {
  if constexpr (W > 0)
    return W;
  else
    return a.words();
}
inline bool Has(const NodeBits& a, int n) { return (a.Words()[n >> 6] >> (n & 63)) & 1u; }
// The same for a slot in use by a loop made for W words (n < 64 W).
template <int W>
inline bool In(const NodeBits& a, int n) {
  if constexpr (W == 1)
    return (a.w[0] >> n) & 1u;
  else if constexpr (W > 1)
    return (a.w[n >> 6] >> (n & 63)) & 1u;
  else
    return Has(a, n);
}
// A slot into or out of a set, as NodeBits::Set and Reset do: the sets of a
// loop made for W > 0 words hold their words in place.
template <int W>
inline void Put(NodeBits& a, int n) {
  Bits<W>(a)[n >> 6] |= 1ull << (n & 63);
}
template <int W>
inline void Drop(NodeBits& a, int n) {
  Bits<W>(a)[n >> 6] &= ~(1ull << (n & 63));
}
template <int W>
inline void Or(NodeBits& a, const NodeBits& b) {
  unsigned long long* x = Bits<W>(a);
  const unsigned long long* y = Bits<W>(b);
  for (int i = 0; i < WordsOf<W>(a); ++i) x[i] |= y[i];
}
template <int W>
inline void Copy(NodeBits& a, const NodeBits& b) {
  unsigned long long* x = Bits<W>(a);
  const unsigned long long* y = Bits<W>(b);
  for (int i = 0; i < WordsOf<W>(a); ++i) x[i] = y[i];
}
template <int W>
inline void Clear(NodeBits& a) {
  unsigned long long* x = Bits<W>(a);
  for (int i = 0; i < WordsOf<W>(a); ++i) x[i] = 0;
}
template <int W>
inline bool Meet(const NodeBits& a, const NodeBits& b) {
  const unsigned long long* x = Bits<W>(a);
  const unsigned long long* y = Bits<W>(b);
  unsigned long long any = 0;
  for (int i = 0; i < WordsOf<W>(a); ++i) any |= x[i] & y[i];
  return any != 0;
}
// Whether a holds a slot that b does not.
template <int W>
inline bool Beyond(const NodeBits& a, const NodeBits& b) {
  const unsigned long long* x = Bits<W>(a);
  const unsigned long long* y = Bits<W>(b);
  unsigned long long any = 0;
  for (int i = 0; i < WordsOf<W>(a); ++i) any |= x[i] & ~y[i];
  return any != 0;
}
template <int W, class F>
inline void ForEach(const NodeBits& a, F&& f) {
  const unsigned long long* x = Bits<W>(a);
  for (int i = 0; i < WordsOf<W>(a); ++i)
    for (unsigned long long b = x[i]; b != 0; b &= b - 1) f(i * 64 + __builtin_ctzll(b));
}
// Every word of the sets (all sets of a run have the same width).
inline bool MeetAll(const NodeBits& a, const NodeBits& b) { return Meet<0>(a, b); }

// x % d for a 32-bit x and 0 < d, from the inverse ~0 / d + 1 (the remainder
// by multiplication: exact for every 32-bit x and d).
constexpr std::uint64_t Inverse(unsigned d) { return ~std::uint64_t{0} / d + 1; }
// The inverses of 1 .. 64 NodeBits::kWords (entry 0 unused), at a fixed
// place: the draw among the candidates of sets held in place reads them
// without first reading where a run's table is.
struct SmallInverses {
  static constexpr int kMax = 64 * NodeBits::kWords;
  std::uint64_t of[kMax + 1] = {};
  constexpr SmallInverses() {
    for (unsigned d = 1; d <= kMax; ++d) of[d] = Inverse(d);
  }
};
inline constexpr SmallInverses kSmallInverses;
inline unsigned Remainder(std::uint32_t x, std::uint64_t inverse, unsigned d) {
  const std::uint64_t low = inverse * x;
#if defined(__SIZEOF_INT128__)
  // The high word of the product low * d, from one multiplication where the
  // compiler has a 128-bit type (a shorter wait for the remainder).
  __extension__ using Wide = unsigned __int128;
  return static_cast<unsigned>((static_cast<Wide>(low) * d) >> 64);
#else
  // The high word of the 96-bit product low * d, from its two 32-bit halves.
  const std::uint64_t upper = (low >> 32) * d + (((low & 0xffffffffu) * d) >> 32);
  return static_cast<unsigned>(upper >> 32);
#endif
}
// The sources' ON bits a word at a time, from any source on (the sets have a
// word beyond their last source's for that). Bits i .. i + 63:
inline std::uint64_t ReadBits(const std::uint64_t* w, int i) {
  const int q = i >> 6, r = i & 63;
  return (w[q] >> r) | ((w[q + 1] << 1) << (63 - r));
}
// and the same bits or-ed with those of x.
inline void OrBits(std::uint64_t* w, int i, std::uint64_t x) {
  const int q = i >> 6, r = i & 63;
  w[q] |= x << r;
  w[q + 1] |= (x >> 1) >> (63 - r);
}
}  // namespace

}  // namespace tess
