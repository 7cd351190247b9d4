// The data slots' threshold test on a run of generator outputs at once, eight
// outputs a step, with no branch on the outcome of a draw.
#include "engine/PercentDraws.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace tess {

namespace {

// The step-by-step test, for the outputs after the last whole step of eight.
void PercentBelowTail(const std::uint32_t* out, int from, int n, int c1, int c2, std::uint64_t& m1,
                      std::uint64_t& m2) {
  for (int k = from; k < n; ++k) {
    const int r = static_cast<int>((out[k] >> 1) % 100u);
    m1 |= static_cast<std::uint64_t>(r < c1) << k;
    m2 |= static_cast<std::uint64_t>(r < c2) << k;
  }
}

#if defined(__GNUC__)
// Eight outputs a step in the compilers' vector extension (two SSE2 words on
// any x86-64; the division by the constant 100 becomes a multiplication).
void PercentBelowVector(const std::uint32_t* out, int n, int c1, int c2, std::uint64_t& below1,
                        std::uint64_t& below2) {
  using V8 = std::int32_t __attribute__((vector_size(32)));
  using U8 = std::uint32_t __attribute__((vector_size(32)));
  // Each lane's pass of the first threshold in bits 0 .. 7 of the step, of
  // the second in bits 8 .. 15, so that one reduction gives both.
  const V8 weight1 = {1, 2, 4, 8, 16, 32, 64, 128};
  const V8 weight2 = weight1 << 8;
  std::uint64_t m1 = 0, m2 = 0;
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    U8 x;
    __builtin_memcpy(&x, out + k, sizeof x);
    const V8 r = (V8)((x >> 1) % 100u);
    const V8 pass = ((r < c1) & weight1) | ((r < c2) & weight2);
    unsigned both = 0;
    for (int l = 0; l < 8; ++l) both |= static_cast<unsigned>(pass[l]);
    m1 |= static_cast<std::uint64_t>(both & 0xffu) << k;
    m2 |= static_cast<std::uint64_t>(both >> 8) << k;
  }
  PercentBelowTail(out, k, n, c1, c2, m1, m2);
  below1 = m1;
  below2 = m2;
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// The same with AVX2, from the fractional part of x / 200 instead of the
// remainder: the draw (x >> 1) % 100 is below c exactly when x % 200 is below
// 2c, that is when frac(x / 200) is below c / 100. Bits 7 .. 38 of
// x * ceil(2^39 / 200) give that fraction in 32 bits, f = floor(frac(x / 200)
// * 2^32) up to an error that stays inside each remainder's range, and for
// every 32-bit x (all 2^32 were checked): (x >> 1) % 100 < c exactly when
// f < floor(c * 2^32 / 100), for 0 <= c <= 99. No x has f = 2^32 - 1 (the
// largest is 4292282941), so 2^32 - 1 lets every draw pass, as c >= 100 does,
// and 0 none, as c <= 0 does. Two multiplications, three shifts and a blend
// for eight draws, where the remainder takes a third (low) multiplication.
std::uint32_t FractionThreshold(int c) {
  if (c <= 0) return 0;
  if (c >= 100) return 0xffffffffu;
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(c) << 32) / 100);
}

// The fractions of eight draws, with their top bit flipped so that the
// signed compare of AVX2 orders them as unsigned numbers (the thresholds are
// flipped alike).
__attribute__((target("avx2"), always_inline)) inline __m256i Fractions8(
    const std::uint32_t* out) {
  const __m256i magic = _mm256_set1_epi32(static_cast<int>(2748779070u));  // ceil(2^39 / 200)
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out));
  // Even lanes: bits 7 .. 38 of the product to the lane's low half; odd
  // lanes: to its high half.
  const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(x, magic), 7);
  const __m256i odd = _mm256_slli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(x, 32), magic), 25);
  return _mm256_xor_si256(_mm256_blend_epi32(even, odd, 0xaa),
                          _mm256_set1_epi32(static_cast<int>(0x80000000u)));
}
__attribute__((target("avx2"), always_inline)) inline __m256i FlippedThreshold(int c) {
  return _mm256_set1_epi32(static_cast<int>(FractionThreshold(c) ^ 0x80000000u));
}

// The passes of 32 draws (four times eight lanes) as 32 bits in output
// order: the lanes' compare results packed to bytes, whose order the packs
// leave as quarters of each half, put back in order, then their signs.
__attribute__((target("avx2"), always_inline)) inline std::uint32_t Signs32(__m256i a, __m256i b,
                                                                           __m256i c, __m256i d) {
  const __m256i bytes = _mm256_packs_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(c, d));
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  return static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_permutevar8x32_epi32(bytes, order)));
}

__attribute__((target("avx2"), always_inline)) inline void PercentBelowAvx2Word(
    const std::uint32_t* out, int n, int c1, int c2, std::uint64_t& below1, std::uint64_t& below2) {
  const __m256i t1 = FlippedThreshold(c1), t2 = FlippedThreshold(c2);
  std::uint64_t m1 = 0, m2 = 0;
  int k = 0;
  if (n == 64) {
    // A whole word: 32 draws at a time.
    for (; k < 64; k += 32) {
      const __m256i r0 = Fractions8(out + k), r1 = Fractions8(out + k + 8);
      const __m256i r2 = Fractions8(out + k + 16), r3 = Fractions8(out + k + 24);
      m1 |= static_cast<std::uint64_t>(Signs32(
                _mm256_cmpgt_epi32(t1, r0), _mm256_cmpgt_epi32(t1, r1), _mm256_cmpgt_epi32(t1, r2),
                _mm256_cmpgt_epi32(t1, r3)))
            << k;
      m2 |= static_cast<std::uint64_t>(Signs32(
                _mm256_cmpgt_epi32(t2, r0), _mm256_cmpgt_epi32(t2, r1), _mm256_cmpgt_epi32(t2, r2),
                _mm256_cmpgt_epi32(t2, r3)))
            << k;
    }
  }
  for (; k + 8 <= n; k += 8) {
    const __m256i r = Fractions8(out + k);
    const unsigned p1 = static_cast<unsigned>(
        _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(t1, r))));
    const unsigned p2 = static_cast<unsigned>(
        _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(t2, r))));
    m1 |= static_cast<std::uint64_t>(p1) << k;
    m2 |= static_cast<std::uint64_t>(p2) << k;
  }
  PercentBelowTail(out, k, n, c1, c2, m1, m2);
  below1 = m1;
  below2 = m2;
}

__attribute__((target("avx2"))) void PercentBelowAvx2(const std::uint32_t* out, int n, int c1,
                                                       int c2, std::uint64_t& below1,
                                                       std::uint64_t& below2) {
  PercentBelowAvx2Word(out, n, c1, c2, below1, below2);
}

// A word after the other in one call, the steps of each written out in it.
__attribute__((target("avx2"))) void PercentBelowAvx2Words(const std::uint32_t* out, int n, int c1,
                                                            int c2, std::uint64_t* below1,
                                                            std::uint64_t* below2) {
  for (int w = 0; 64 * w < n; ++w)
    PercentBelowAvx2Word(out + 64 * w, n - 64 * w < 64 ? n - 64 * w : 64, c1, c2, below1[w],
                         below2[w]);
}

using MasksFunction = void (*)(const std::uint32_t*, int, int, int, std::uint64_t&, std::uint64_t&);
using WordsFunction = void (*)(const std::uint32_t*, int, int, int, std::uint64_t*, std::uint64_t*);
bool HasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
#endif

// Word after word with the one-word test.
void PercentBelowWordByWord(const std::uint32_t* out, int n, int c1, int c2, std::uint64_t* below1,
                            std::uint64_t* below2) {
  for (int w = 0; 64 * w < n; ++w)
    PercentBelowMasks(out + 64 * w, n - 64 * w < 64 ? n - 64 * w : 64, c1, c2, below1[w],
                      below2[w]);
}

}  // namespace

void PercentBelowMasks(const std::uint32_t* out, int n, int c1, int c2, std::uint64_t& below1,
                       std::uint64_t& below2) {
#if defined(__x86_64__) && defined(__GNUC__)
  // The processor picks at the first call.
  static const MasksFunction masks = HasAvx2() ? PercentBelowAvx2 : PercentBelowVector;
  masks(out, n, c1, c2, below1, below2);
#elif defined(__GNUC__)
  PercentBelowVector(out, n, c1, c2, below1, below2);
#else
  std::uint64_t m1 = 0, m2 = 0;
  PercentBelowTail(out, 0, n, c1, c2, m1, m2);
  below1 = m1;
  below2 = m2;
#endif
}

void PercentBelowMaskWords(const std::uint32_t* out, int n, int c1, int c2, std::uint64_t* below1,
                           std::uint64_t* below2) {
#if defined(__x86_64__) && defined(__GNUC__)
  static const WordsFunction words = HasAvx2() ? PercentBelowAvx2Words : PercentBelowWordByWord;
  words(out, n, c1, c2, below1, below2);
#else
  PercentBelowWordByWord(out, n, c1, c2, below1, below2);
#endif
}

}  // namespace tess
