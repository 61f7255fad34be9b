// The texture records, the "DBIN" texture directory that fills them, the
// search by name, and the slot table of the texture cache.
#pragma once

#include <cstdint>

#include "engine/module.h"

namespace game::engine {

// Declared without a body, so a library that has no specialization below fails to compile instead
// of running with wrong addresses.
template <class Library>
struct TextureLayout;

template <>
struct TextureLayout<Kovra> {
  static constexpr uint32_t kTextureRecords = 0x16015b4cu;
  static constexpr uint32_t kTextureCount = 0x16084a5cu;
  // Read as signed by the cache's scan: a count of 0 or less is stored as it is and gives no slot.
  static constexpr uint32_t kTextureSlotCount = 0x16084a60u;
  // Goes up before each use. A touch that has to load a texture advances it twice, once in
  // TouchTexture and once in PickTextureSlot.
  static constexpr uint32_t kTextureUseCounter = 0x16015b40u;
  static constexpr uint32_t kCurrentTexture = 0x16083f20u;
  static constexpr uint32_t kDirectoryFileName = 0x1601b284u;
  static constexpr uint32_t kTooManySlotsText = 0x1601b204u;
  static constexpr uint32_t kSlotTableFailedText = 0x1601b23cu;
  static constexpr uint32_t kDirectoryFailedText = 0x1601b290u;
  static constexpr uint32_t kNotDbinText = 0x1601b2c0u;
  static constexpr uint32_t kTooManyTexturesText = 0x1601b2ecu;
  static constexpr uint32_t kDirectoryReadFailedText = 0x1601b328u;
  static constexpr uint32_t kFindTextureRecord = 0x16001948u;
  static constexpr uint32_t kAllocTextureSlots = 0x160019e8u;
  static constexpr uint32_t kLoadTextureDirectory = 0x16001ae0u;
};

template <>
struct TextureLayout<Kosvelt> {
  static constexpr uint32_t kTextureRecords = 0x15011988u;
  static constexpr uint32_t kTextureCount = 0x150821bcu;
  static constexpr uint32_t kTextureSlotCount = 0x150821c0u;
  static constexpr uint32_t kTextureUseCounter = 0x1501197cu;
  static constexpr uint32_t kCurrentTexture = 0x15080d9cu;
  static constexpr uint32_t kDirectoryFileName = 0x1501739cu;
  static constexpr uint32_t kTooManySlotsText = 0x1501731cu;
  static constexpr uint32_t kSlotTableFailedText = 0x15017354u;
  static constexpr uint32_t kDirectoryFailedText = 0x150173a8u;
  static constexpr uint32_t kNotDbinText = 0x150173d8u;
  static constexpr uint32_t kTooManyTexturesText = 0x15017404u;
  static constexpr uint32_t kDirectoryReadFailedText = 0x15017440u;
  static constexpr uint32_t kFindTextureRecord = 0x15001948u;
  static constexpr uint32_t kAllocTextureSlots = 0x150019e8u;
  static constexpr uint32_t kLoadTextureDirectory = 0x15001ae0u;
};

// TextureRecord, 32 bytes.
inline constexpr uint32_t kTextureRecordSize = 32;
inline constexpr uint32_t kTextureSlotAddress = 0;  // 0: not resident
// This word and the next follow the name in a directory entry and go to the load callback in this
// order, ahead of the slot address.
inline constexpr uint32_t kTextureValueA = 4;
inline constexpr uint32_t kTextureValueB = 8;
// Compared as signed; the lowest stamp among unpinned residents loses its slot.
inline constexpr uint32_t kTextureStamp = 12;
inline constexpr uint32_t kTextureCardSlot = 16;  // int16, -1 none
// Nonzero pins the texture in its slot; loading a directory entry resets it to 0.
inline constexpr uint32_t kTextureKeep = 18;
// Unaligned: 19 + 13 = 32, so the name ends exactly where the next record begins.
inline constexpr uint32_t kTextureName = 19;
// Twelve letters and the closing zero, which the loader forces into the last byte.
inline constexpr uint32_t kTextureNameSize = 13;
// Also the most slots AllocTextureSlots accepts, so it has to agree with kMaxTextureSlots, which
// bounds the cache's scan.
inline constexpr int32_t kTextureRecordCount = 300;
// Little-endian: the file's first four bytes are 44 42 49 4E.
inline constexpr uint32_t kDbinTag = 0x4E494244u;  // "DBIN"

}  // namespace game::engine

namespace game::engine::ENGINE_NS {

using Textures = TextureLayout<Library>;

// Does no range check; index 2 gives the base plus 64. Callers test the index before they use the
// address.
inline uint32_t texture_record(int32_t index) {
  return Textures::kTextureRecords + kTextureRecordSize * static_cast<uint32_t>(index);
}

// The first of records 0 to TextureCount - 1 whose name equals `name`; -1.
GUEST_ROUTINE(FindTextureRecord, Textures::kFindTextureRecord, Cdecl, int32_t(uint32_t name));
// Prepares the slot table for EngineParams +4 slots; 1, or 0.
GUEST_ROUTINE(AllocTextureSlots, Textures::kAllocTextureSlots, Cdecl, uint32_t(uint32_t params));
// Fills the texture records from the "DBIN" directory; 1, or 0.
GUEST_ROUTINE(LoadTextureDirectory, Textures::kLoadTextureDirectory, Cdecl, uint32_t(uint32_t params));

}  // namespace game::engine::ENGINE_NS
