// The texture cache: the game's texture memory is cut into equal slots, and
// a texture is loaded into one (through the game's load callback) only when
// it is drawn and not resident; with every slot taken, the least recently
// touched texture that is not pinned gives its slot up. A record remembers
// its slot (+0) and the slot word names the record back.
//
// Register bodies (engine/module.h), with the registers listed with each.
#pragma once

#include <cstdint>

#include "engine/module.h"

namespace game::engine {

template <class Library>
struct TextureCacheLayout;

template <>
struct TextureCacheLayout<Kovra> {
  static constexpr uint32_t kSetCurrentTexture = 0x1600ed83u, kTouchTexture = 0x1600ed90u;
  static constexpr uint32_t kPickTextureSlot = 0x16012530u;
  static constexpr uint32_t kTextureSlotSize = 0x16014b24u;  // signed, from the image
  static constexpr uint32_t kPickedSlotAddress = 0x16084a54u;
  static constexpr uint32_t kTexelBase = 0x16045098u;
};

template <>
struct TextureCacheLayout<Kosvelt> {
  static constexpr uint32_t kSetCurrentTexture = kNone, kTouchTexture = kNone;
  static constexpr uint32_t kPickTextureSlot = 0x1500e390u;
  static constexpr uint32_t kTextureSlotSize = 0x15010b24u;
  static constexpr uint32_t kPickedSlotAddress = 0x150821b4u;
  static constexpr uint32_t kTexelBase = kNone;
};

// The slot table has room for at most this many slots (the start-up refuses more).
inline constexpr int32_t kMaxTextureSlots = 300;

}  // namespace game::engine

namespace game::engine::ENGINE_NS {

using TextureCache = TextureCacheLayout<Library>;

// EAX texture index: made current, then as TouchTexture. EBP kept.
GUEST_ROUTINE(SetCurrentTexture, TextureCache::kSetCurrentTexture, Raw<0>, void());
// The current texture touched and made resident: TexelBase = EBX = its slot
// address (0 after a failed load or for an index outside the records), ECX
// the stamp written. EAX, EDX, ESI, EDI, EBP kept.
GUEST_ROUTINE(TouchTexture, TextureCache::kTouchTexture, Raw<0>, void());
// EBX index of a texture that is not resident -> EBX its new slot address,
// or 0 when the load failed or no slot could be had. Other registers kept.
GUEST_ROUTINE(PickTextureSlot, TextureCache::kPickTextureSlot, Raw<0>, void());

}  // namespace game::engine::ENGINE_NS
