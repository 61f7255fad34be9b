// The 8 x 8 font of the debug text where SDL has none of its own (the SDL2
// adapter): printable ASCII, anything else drawn as "?".
#pragma once

#include <array>
#include <cstdint>

namespace recomp {

inline constexpr int kDebugGlyphSize = 8;

// The glyph's rows, top to bottom; bit 7 is the leftmost pixel.
const std::array<uint8_t, 8>& debug_glyph(uint32_t character);

}  // namespace recomp
