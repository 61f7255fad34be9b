#include "engine/textures/texture_cache.h"

#include <algorithm>

#include "engine/startup/startup.h"
#include "engine/textures/texture_directory.h"

namespace game::engine::ENGINE_NS {

namespace {

bool is_record(uint32_t index) { return index < static_cast<uint32_t>(kTextureRecordCount); }

// The counter, one on.
int32_t next_use(GuestContext& ctx) {
  const uint32_t use = ctx.read32(Textures::kTextureUseCounter) + 1;
  ctx.write32(Textures::kTextureUseCounter, use);
  return static_cast<int32_t>(use);
}

// The slot the texture takes: the first free one, else the least recently
// touched unpinned one (ties to the higher slot); -1 when there is none.
int32_t choose_slot(GuestContext& ctx, int32_t best) {
  const uint32_t table = ctx.read32(Startup::kTextureSlotTablePointer);
  // The start-up refuses more than 300 slots; the count is a word of the
  // library's data all the same, and the scan stays within 300 whatever
  // wrote it.
  const int32_t count = std::min(ctx.read_i32(Textures::kTextureSlotCount), kMaxTextureSlots);
  int32_t victim = -1;
  for (int32_t k = 0; k < count; ++k) {
    const uint32_t record = ctx.read32(table + 4 * static_cast<uint32_t>(k));
    if (record == 0) return k;
    const int32_t stamp = ctx.read_i32(record + kTextureStamp);
    if (stamp <= best && ctx.read8(record + kTextureKeep) == 0) {
      best = stamp;
      victim = k;
    }
  }
  if (victim >= 0) ctx.write32(ctx.read32(table + 4 * static_cast<uint32_t>(victim)) + kTextureSlotAddress, 0);
  return victim;
}

}  // namespace

ENGINE_BODY(SetCurrentTexture)(GuestContext& ctx) {
  const uint32_t ebp = ctx.ebp;
  ctx.write32(Textures::kCurrentTexture, ctx.eax);
  const BodyResult touched = call_body_registers(ctx, TextureCache::kTouchTexture);
  ctx.ebx = touched.ebx;
  ctx.ecx = touched.ecx;
  ctx.ebp = ebp;
}

ENGINE_BODY(TouchTexture)(GuestContext& ctx) {
  const int32_t use = next_use(ctx);
  const uint32_t index = ctx.read32(Textures::kCurrentTexture);
  uint32_t slot = 0;
  // The index comes from model data or a caller unchecked: past the 300
  // records its stamp would be written into the data after the array and
  // its "slot address" read from there, so such an index touches nothing and
  // draws nothing.
  if (is_record(index)) {
    const uint32_t record = texture_record(static_cast<int32_t>(index));
    ctx.write32(record + kTextureStamp, static_cast<uint32_t>(use));
    slot = ctx.read32(record + kTextureSlotAddress);
    if (slot == 0) slot = call_body_registers(ctx, TextureCache::kPickTextureSlot, {.ebx = index}).ebx;
  }
  ctx.write32(TextureCache::kTexelBase, slot);
  ctx.ebx = slot;
  ctx.ecx = static_cast<uint32_t>(use);
}

ENGINE_BODY(PickTextureSlot)(GuestContext& ctx) {
  const uint32_t eax = ctx.eax, ecx = ctx.ecx, edx = ctx.edx, esi = ctx.esi, edi = ctx.edi, ebp = ctx.ebp;
  const uint32_t index = ctx.ebx;
  const int32_t use = next_use(ctx);
  // No slot at all, or every slot pinned, leaves nothing to load into; an
  // index outside the records (see TouchTexture) would name a record past the
  // array. Nothing is loaded then.
  const int32_t k = is_record(index) ? choose_slot(ctx, use) : -1;
  uint32_t result = 0;
  if (k >= 0) {
    const uint32_t record = texture_record(static_cast<int32_t>(index));
    ctx.write32(ctx.read32(Startup::kTextureSlotTablePointer) + 4 * static_cast<uint32_t>(k), record);
    const uint32_t slot = static_cast<uint32_t>(k) * ctx.read32(TextureCache::kTextureSlotSize) +
                          ctx.read32(Startup::kTextureMemoryBase);
    ctx.write32(TextureCache::kPickedSlotAddress, slot);
    ctx.write32(record + kTextureSlotAddress, slot);
    const uint32_t loaded = call_guest<Cdecl, uint32_t(uint32_t, uint32_t, uint32_t)>(
        ctx, ctx.read32(Startup::kTextureLoadCallbackSlot), ctx.read32(record + kTextureValueA),
        ctx.read32(record + kTextureValueB), slot);
    if ((loaded & 0xFF) != 0) result = slot;
  }
  ctx.eax = eax, ctx.ecx = ecx, ctx.edx = edx, ctx.esi = esi, ctx.edi = edi, ctx.ebp = ebp;
  ctx.ebx = result;
}

}  // namespace game::engine::ENGINE_NS
