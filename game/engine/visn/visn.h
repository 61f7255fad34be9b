// The decoder of "VISN" texture images: prefix-coded 8 x 8 transform blocks
// of Y, U and V (4:2:0 macroblocks or 4:4:4 blocks, the latter also at half
// size), dequantised, inverse transformed and turned into 16-bit pixels of
// the screen format by table lookups.
#pragma once

#include <cstdint>

#include "engine/module.h"

namespace game::engine {

template <class Library>
struct VisnLayout;

template <>
struct VisnLayout<Kovra> {
  static constexpr uint32_t kModeRoutines = 0x1601a97cu, kLastWidth = 0x1601a988u, kPitch = 0x1601a98cu;
  static constexpr uint32_t kTwoRowPitch = 0x1601a990u, kCurrentRoutine = 0x1601a994u;
  static constexpr uint32_t kLengthCodeLengths = 0x1601a998u, kQuantOrder = 0x1601a9acu, kZigzag = 0x1601a9ecu;
  static constexpr uint32_t kLastQuality = 0x1601aa2cu, kBaseQuantLuma = 0x1601aa30u, kBaseQuantChroma = 0x1601aa70u;
  static constexpr uint32_t kQuantScale = 0x1601aab0u, kChannelCurve = 0x1601abb0u, kColourCoefficients = 0x1601acb0u;
  static constexpr uint32_t kDestination = 0x160916c4u, kWidthUnits = 0x160916d0u, kHeightUnits = 0x160916d4u;
  static constexpr uint32_t kPreviousEnds = 0x160916e4u, kCoefficientBlocks = 0x160916fcu;
  static constexpr uint32_t kLumaCode = 0x160922fcu, kChromaCode = 0x16092688u, kLengthCode = 0x16092a2cu;
  static constexpr uint32_t kQuantLuma = 0x16092b88u, kQuantChroma = 0x16092d88u;
  static constexpr uint32_t kRedTable = 0x160931b4u;  // the eight colour tables follow 0x800 apart
  static constexpr uint32_t kSetup = 0x160023d8u, kDecodeFrame = 0x160023e8u, kDecodeFrameShared = 0x160024f8u;
  static constexpr uint32_t kSetupCore = 0x16013bb6u, kDecodeFrameCore = 0x1601263cu, kDecodeFrameAlt = 0x16012630u;
  static constexpr uint32_t kMacroblockRows = 0x16012749u, kRows = 0x16012868u, kRowsHalf = 0x16012945u;
  static constexpr uint32_t kPairOffset = 0x160133bdu;  // the displacement of the quarter routine's second-row stores
};

template <>
struct VisnLayout<Kosvelt> {
  static constexpr uint32_t kModeRoutines = 0x150167b8u, kLastWidth = 0x150167c4u, kPitch = 0x150167c8u;
  static constexpr uint32_t kTwoRowPitch = 0x150167ccu, kCurrentRoutine = 0x150167d0u;
  static constexpr uint32_t kLengthCodeLengths = 0x150167d4u, kQuantOrder = 0x150167e8u, kZigzag = 0x15016828u;
  static constexpr uint32_t kLastQuality = 0x15016868u, kBaseQuantLuma = 0x1501686cu, kBaseQuantChroma = 0x150168acu;
  static constexpr uint32_t kQuantScale = 0x150168ecu, kChannelCurve = 0x150169ecu, kColourCoefficients = 0x15016aecu;
  static constexpr uint32_t kDestination = 0x1508ee24u, kWidthUnits = 0x1508ee30u, kHeightUnits = 0x1508ee34u;
  static constexpr uint32_t kPreviousEnds = 0x1508ee44u, kCoefficientBlocks = 0x1508ee5cu;
  static constexpr uint32_t kLumaCode = 0x1508fa5cu, kChromaCode = 0x1508fde8u, kLengthCode = 0x1509018cu;
  static constexpr uint32_t kQuantLuma = 0x150902e8u, kQuantChroma = 0x150904e8u;
  static constexpr uint32_t kRedTable = 0x15090914u;
  static constexpr uint32_t kSetup = 0x15002e18u, kDecodeFrame = 0x15002e28u, kDecodeFrameShared = 0x15003018u;
  static constexpr uint32_t kSetupCore = 0x1500fa11u, kDecodeFrameCore = 0x1500e49cu, kDecodeFrameAlt = 0x1500e490u;
  static constexpr uint32_t kMacroblockRows = 0x1500e5a4u, kRows = 0x1500e6c3u, kRowsHalf = 0x1500e7a0u;
  static constexpr uint32_t kPairOffset = kNone;  // KOSVELT writes second rows 512 bytes down, always
};

inline constexpr uint32_t kVisnTag = 0x4E534956u;  // "VISN"
inline constexpr uint32_t kVisnMaxSource = 131072;  // the texture-file buffer
inline constexpr uint32_t kVisnMaxDestination = 131072;  // a texture slot
inline constexpr uint32_t kVisnColourTableStride = 0x800;  // red, green, blue, luma, red-V, green-U, green-V, blue-U
inline constexpr uint32_t kVisnSampleOffset = 1536;  // sample blocks after the coefficient blocks

}  // namespace game::engine

namespace game::engine::ENGINE_NS {

using Visn = VisnLayout<Library>;

// The exports: VisnSetup (ordinal 53), VisnDecodeFrame (54; KOSVELT's runs
// the same steps without the second-row offset step, which visn_decode
// leaves out in that build) and the unbound half-size entry.
GUEST_ROUTINE(VisnSetup, Visn::kSetup, Cdecl, void(uint32_t format));
GUEST_ROUTINE(VisnDecodeFrame, Visn::kDecodeFrame, Cdecl, void(uint32_t image, uint32_t destination, int32_t width));
GUEST_ROUTINE(VisnDecodeFrameShared, Visn::kDecodeFrameShared, Cdecl,
              void(uint32_t image, uint32_t destination, int32_t width));

// The bodies, on the stack like their exports.
void visn_setup(GuestContext& ctx, uint32_t format);
// `half`: a mode-2 image at half size. False when the image was rejected (the
// destination is then untouched).
bool visn_decode(GuestContext& ctx, uint32_t image, uint32_t destination, int32_t width, bool half);

}  // namespace game::engine::ENGINE_NS
