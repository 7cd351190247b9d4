// The data slots' draws in bulk: for a run of generator outputs, which of
// them pass a whole-percentage threshold, as TrafficBelow(100) < c reads them.
#pragma once

#include <cstdint>

namespace tess {

// Bit k of below1 (below2), for 0 <= k < n <= 64, tells whether the draw of
// output out[k], (out[k] >> 1) % 100, lies below c1 (c2); a threshold of 0
// or less lets no draw pass, one of 100 or more every draw.
void PercentBelowMasks(const std::uint32_t* out, int n, int c1, int c2, std::uint64_t& below1,
                       std::uint64_t& below2);

// The same for n >= 0 outputs of any number, 64 to a word: words
// below1[0 .. (n + 63) / 64 - 1] are written, bit k of word w for output
// out[64 w + k].
void PercentBelowMaskWords(const std::uint32_t* out, int n, int c1, int c2, std::uint64_t* below1,
                           std::uint64_t* below2);

}  // namespace tess
