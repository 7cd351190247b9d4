// The look of each variant in every figure: the files drawn by gnuplot and
// the window's results view take their colour, marker and dash from here, so
// a curve looks the same wherever it is shown. The seven colours are a
// colour-blind-safe set; marker and dash differ per variant as well, so the
// curves stay apart when the figure is printed in grey. No Qt in here.
#pragma once

#include <array>
#include <cstdint>

namespace tess::figures {

// The shape of a variant's marker.
enum class Marker { Circle, Square, TriangleUp, Diamond, TriangleDown, Cross };

struct VariantStyle {
  int variant;          // algorithm number, 2..8 (1 and others: the grey fallback)
  std::uint32_t rgb;    // 0xRRGGBB
  const char* hex;      // "#rrggbb", as gnuplot and CSS take it
  Marker marker;
  bool filled;          // a filled or an open marker
  int gnuplotPoint;     // gnuplot's point type for this marker in the cairo terminals
  // Dash pattern: lengths of drawn and blank pieces in multiples of the line
  // width (as QPen::setDashPattern and gnuplot's "dashtype (a,b,...)" take
  // them); an empty pattern (count 0) is a solid line.
  std::array<double, 6> dash;
  int dashCount;
};

// Variants 2..8 in order; index with StyleOf().
inline constexpr std::array<VariantStyle, 7> kVariantStyles{{
    {2, 0x0072B2, "#0072b2", Marker::Circle, true, 7, {}, 0},
    {3, 0xD55E00, "#d55e00", Marker::Square, true, 5, {6, 3}, 2},
    {4, 0x009E73, "#009e73", Marker::TriangleUp, true, 9, {1.5, 2.5}, 2},
    {5, 0xCC79A7, "#cc79a7", Marker::Diamond, true, 13, {8, 3, 1.5, 3}, 4},
    {6, 0xE69F00, "#e69f00", Marker::TriangleDown, false, 10, {12, 4}, 2},
    {7, 0x56B4E9, "#56b4e9", Marker::Circle, false, 6, {6, 2.5, 1.5, 2.5, 1.5, 2.5}, 6},
    {8, 0x000000, "#000000", Marker::Square, false, 4, {3, 3}, 2},
}};

// Any other variant (the trial button's 1 = "Original Paper"), and the
// baseline drawn behind the variant of a panel.
inline constexpr VariantStyle kOtherStyle{
    0, 0x777777, "#777777", Marker::Cross, false, 2, {}, 0};
inline constexpr std::uint32_t kBaselineGrey = 0xA0A0A0;
inline constexpr const char* kBaselineGreyHex = "#a0a0a0";

inline constexpr const VariantStyle& StyleOf(int variant) {
  return variant >= 2 && variant <= 8 ? kVariantStyles[static_cast<std::size_t>(variant - 2)]
                                      : kOtherStyle;
}

}  // namespace tess::figures
