// The generator of the form gives, draw for draw, the outputs of
// std::mt19937, whichever way it was started, and converts to and from it
// without a change of state.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <sstream>

#include "engine/Mt19937.h"

namespace tess::test {
namespace {

// Ten million draws cover more than sixteen thousand twists of the state.
void ExpectSameSequence(const Mt19937& start, std::mt19937 lib, long draws) {
  Mt19937 mine = start;
  for (long i = 0; i < draws; ++i) {
    const std::uint32_t a = mine();
    const std::uint32_t b = static_cast<std::uint32_t>(lib());
    if (a != b) {
      ADD_FAILURE() << "draw " << i << ": " << a << " instead of " << b;
      return;
    }
  }
  EXPECT_TRUE(Mt19937(lib) == mine);
}

TEST(Generator, SameOutputsAsTheLibraryEngineFromEveryStart) {
  ExpectSameSequence(Mt19937(), std::mt19937(), 10'000'000);
  for (std::uint32_t s : {0u, 1u, 7919u * 12u + 1u, 0xffffffffu})
    ExpectSameSequence(Mt19937(s), std::mt19937(s), 100'000);
  // Seed sequences, as the parallel experiment seeds its tasks.
  for (unsigned v = 1; v <= 8; ++v) {
    std::seed_seq q1{1u, v, 3u}, q2{1u, v, 3u};
    Mt19937 mine;
    mine.seed(q1);
    std::mt19937 lib(q2);
    ExpectSameSequence(mine, lib, 100'000);
  }
}

// Starting again mid-state, discarding, comparing and converting both ways.
TEST(Generator, StateCarriesOverExactly) {
  Mt19937 mine;
  std::mt19937 lib;
  for (int i = 0; i < 1000; ++i) mine(), lib();
  mine.discard(12345);
  lib.discard(12345);
  EXPECT_TRUE(Mt19937(lib) == mine);
  const std::mt19937 back = mine;  // what tests take a copy of
  EXPECT_TRUE(back == lib);
  Mt19937 other;
  EXPECT_FALSE(other == mine);
  other = mine;
  EXPECT_TRUE(other == mine);
  ExpectSameSequence(mine, lib, 5000);
  // The text form is the library's.
  std::ostringstream a, b;
  a << mine;
  b << lib;
  EXPECT_EQ(a.str(), b.str());
  std::istringstream in(b.str());
  Mt19937 read;
  in >> read;
  EXPECT_TRUE(read == mine);
}

// The number of a block names its outputs (the data slots keep the threshold
// tests of a block under it): whatever way an engine got to a block, two
// engines that show the same number show the same outputs, and every new
// block has a number of its own.
TEST(Generator, BlockNumberNamesTheOutputsOfOneBlock) {
  using Block = std::array<std::uint32_t, Mt19937::state_size>;
  std::map<std::uint64_t, Block> seen;
  auto look = [&](Mt19937& e, const char* how) {
    Mt19937::Cursor cursor(e);
    std::size_t left = 0;
    const std::uint32_t* out = cursor.Block(left);
    Block block;
    std::copy(out + left - Mt19937::state_size, out + left, block.begin());
    const auto [at, isNew] = seen.emplace(cursor.BlockId(), block);
    EXPECT_TRUE(at->second == block) << how;
    return isNew;
  };
  Mt19937 a(5), b(6);
  EXPECT_TRUE(look(a, "first block of one seed"));
  EXPECT_TRUE(look(b, "first block of another"));
  Mt19937 copy = a;
  EXPECT_FALSE(look(copy, "a copy"));
  copy.discard(Mt19937::state_size);
  EXPECT_TRUE(look(copy, "the copy's next block"));
  EXPECT_FALSE(look(a, "the original after the copy moved on"));
  copy = b;
  EXPECT_FALSE(look(copy, "assigned"));
  copy.seed(5);
  EXPECT_TRUE(look(copy, "seeded again"));
  std::stringstream text;
  text << b;
  Mt19937 read = a;  // a's block number, then b's state
  text >> read;
  look(read, "read from text");  // b's outputs, under b's or a new number
  std::seed_seq q{1u, 2u};
  copy.seed(q);
  EXPECT_TRUE(look(copy, "seeded from a sequence"));
  for (int i = 0; i < 50; ++i) {
    b.discard(Mt19937::state_size);
    EXPECT_TRUE(look(b, "a later block"));
  }
}

}  // namespace
}  // namespace tess::test
