// The data slots' threshold test in bulk gives, output for output, the
// remainder test of TrafficBelow(100) that each source's draw makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "engine/Mt19937.h"
#include "engine/PercentDraws.h"

namespace tess::test {
namespace {

// Every draw value x < 2^31 (as the output 2x or 2x + 1): the outputs of one
// call share the remainder r, and the thresholds r and r + 1 must let none
// and all of them pass, so the remainder the masks are built from is x % 100
// for every x, whatever the threshold.
TEST(PercentDraws, RemainderOfEveryDrawValue) {
  constexpr std::uint64_t kValues = std::uint64_t{1} << 31;
  std::uint32_t out[64];
  std::uint64_t wrong = 0, firstWrong = 0;
  for (std::uint32_t r = 0; r < 100; ++r) {
    // x = r + 100 m; calls of 64 values, and a shorter last one.
    const std::uint64_t count = (kValues - r + 99) / 100;
    for (std::uint64_t m = 0; m < count; m += 64) {
      const int n = static_cast<int>(count - m < 64 ? count - m : 64);
      for (int k = 0; k < n; ++k) {
        const std::uint64_t x = r + 100 * (m + static_cast<std::uint64_t>(k));
        out[k] = static_cast<std::uint32_t>(2 * x + (x & 1));
      }
      std::uint64_t none = 0, all = 0;
      PercentBelowMasks(out, n, static_cast<int>(r), static_cast<int>(r) + 1, none, all);
      const std::uint64_t expected = n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
      if (none != 0 || all != expected) {
        if (wrong++ == 0) firstWrong = r + 100 * m;
      }
    }
  }
  EXPECT_EQ(wrong, 0u) << "first call that differs starts at draw value " << firstWrong;
}

// Bit k belongs to output k, for every length of run and the thresholds a
// slot may have (none and all included).
TEST(PercentDraws, BitsFollowTheOutputsInOrder) {
  Mt19937 engine(2024);
  std::vector<std::uint32_t> out(64);
  const int thresholds[][2] = {{7, 40}, {7, 30}, {0, 100}, {100, 0}, {-5, 250}, {50, 99}};
  for (const auto& c : thresholds)
    for (int n = 1; n <= 64; ++n)
      for (int round = 0; round < 20; ++round) {
        for (auto& o : out) o = engine();
        std::uint64_t m1 = ~std::uint64_t{0}, m2 = ~std::uint64_t{0};
        PercentBelowMasks(out.data(), n, c[0], c[1], m1, m2);
        std::uint64_t e1 = 0, e2 = 0;
        for (int k = 0; k < n; ++k) {
          const int r = static_cast<int>((out[static_cast<size_t>(k)] >> 1) % 100u);
          e1 |= static_cast<std::uint64_t>(r < c[0]) << k;
          e2 |= static_cast<std::uint64_t>(r < c[1]) << k;
        }
        ASSERT_EQ(m1, e1) << "n " << n << ", threshold " << c[0];
        ASSERT_EQ(m2, e2) << "n " << n << ", threshold " << c[1];
      }
}

// A whole block's outputs at once, 64 to a word: every bit as the one-by-one
// test gives it, for lengths that end inside a word and on its end, and no
// word written past the last one that holds outputs.
TEST(PercentDraws, WordsOfManyOutputs) {
  Mt19937 engine(7);
  std::vector<std::uint32_t> out(Mt19937::state_size);
  const int thresholds[][2] = {{7, 40}, {0, 100}, {100, 0}, {-5, 250}, {50, 99}};
  const int lengths[] = {0, 1, 8, 63, 64, 65, 127, 128, 200, 577, 623, 624};
  constexpr std::uint64_t kUntouched = 0x5a5a5a5a5a5a5a5aULL;
  for (const auto& c : thresholds)
    for (const int n : lengths) {
      for (auto& o : out) o = engine();
      std::uint64_t m1[11], m2[11];
      std::fill(std::begin(m1), std::end(m1), kUntouched);
      std::fill(std::begin(m2), std::end(m2), kUntouched);
      PercentBelowMaskWords(out.data(), n, c[0], c[1], m1, m2);
      const int words = (n + 63) / 64;
      for (int w = 0; w < 11; ++w) {
        std::uint64_t e1 = kUntouched, e2 = kUntouched;
        if (w < words) {
          e1 = e2 = 0;
          for (int k = 0; k < 64 && 64 * w + k < n; ++k) {
            const int r = static_cast<int>((out[static_cast<size_t>(64 * w + k)] >> 1) % 100u);
            e1 |= static_cast<std::uint64_t>(r < c[0]) << k;
            e2 |= static_cast<std::uint64_t>(r < c[1]) << k;
          }
        }
        ASSERT_EQ(m1[w], e1) << "n " << n << ", word " << w << ", threshold " << c[0];
        ASSERT_EQ(m2[w], e2) << "n " << n << ", word " << w << ", threshold " << c[1];
      }
    }
}

}  // namespace
}  // namespace tess::test
