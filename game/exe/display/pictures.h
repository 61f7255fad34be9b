// Screen-level pictures of the 2D layer: a fixed 640 x 480 picture with a
// caption, shown at once while a front-end screen loads, and the result
// screens' list of the (at most three) best-ranked units.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

inline constexpr uint32_t kFullScreenPictureBlock = 0x512180u;
inline constexpr uint32_t kFullScreenPalette = 0x512184u;  // palette record, 1028 bytes
inline constexpr uint32_t kFullScreenPaletteBlock = 0x512588u;
inline constexpr int32_t kFullScreenWidth = 640;
inline constexpr int32_t kFullScreenHeight = 480;

// Three copies of unit records placed by the result screen, best first.
inline constexpr uint32_t kTopUnitTable = 0x511988u;
inline constexpr int32_t kTopUnitCount = 3;

// Texts of the game's file.
inline constexpr uint32_t kPicturesSourceText = 0x4caf68u;
inline constexpr uint32_t kFullScreenPictureName = 0x4cafd8u;  // in data directory 0
inline constexpr uint32_t kCaptionFontName = 0x4caf90u;        // in data directory 4
inline constexpr uint32_t kFullScreenBlockName = 0x4c16d4u;
inline constexpr uint32_t kTopUnitOwnerFormat = 0x4caf3cu;    // name, value, owner
inline constexpr uint32_t kTopUnitPlainFormat = 0x4caf30u;    // name, value
inline constexpr uint32_t kNoOwnerText = 0x4caf50u;
inline constexpr int32_t kTopUnitTitleText = 43;

// ---- routines ----

// Converts an 8-bit 640 x 480 picture file onto the locked screen through
// its own palette, without presenting; 1, or 0.
GUEST_ROUTINE(LoadFullScreenPicture, 0x45f5c0, Cdecl, int32_t(uint32_t path));
// The loading picture with `caption` centred near its top, presented at
// once; 1, or 0 when the picture or the font cannot be loaded.
GUEST_ROUTINE(ShowFullScreenPicture, 0x45f290, Cdecl, int32_t(uint32_t caption));
// The title centred on x at y and a line for each listed unit below it.
GUEST_ROUTINE(DrawTopUnitList, 0x45eb90, Cdecl, void(int32_t x, int32_t y));

}  // namespace game::exe
