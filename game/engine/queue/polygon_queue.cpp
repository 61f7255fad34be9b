#include "engine/queue/polygon_queue.h"

#include "cpu/guest_context.h"

namespace game::engine::ENGINE_NS {

bool queue_polygon(GuestContext& ctx, uint32_t corner_list, int32_t n, uint32_t tail, bool translucent_flat) {
  if constexpr (Library::kGlide) {
    return false;
  } else {
    const uint32_t at = ctx.read32(Queue::kMainQueueWritePos);
    if (static_cast<int32_t>(at) > static_cast<int32_t>(Queue::kMainQueueLimit)) return false;  // full: dropped
    // The write position is a word of the library's data that any guest
    // store can reach, and the corner count comes from the caller: a
    // position below the queue or between its units (which the flush, walking
    // back unit by unit to the first record, could never walk back from), or
    // a polygon bigger than the room kept for the last record, would write
    // over the second queue and what follows it. Such a polygon is dropped as
    // a full queue drops it.
    if (at < Queue::kMainQueue || (at - Queue::kMainQueue) % kQueueUnit != 0) return false;
    if (n < 1 || n > kMaxQueuedCorners) return false;
    const uint32_t corners = static_cast<uint32_t>(n);
    for (uint32_t k = 0; k < corners; ++k) guest_copy(ctx, at + kQueueUnit * k, ctx.read32(corner_list + 4 * k), kQueueUnit);
    const uint32_t header = at + kQueueUnit * corners;
    ctx.write32(header + kQueuedCount, corners);
    ctx.write32(header + kQueuedFlatColour, ctx.read32(Queue::kFlatColourWord));
    ctx.write32(header + kQueuedTexture, translucent_flat ? kNoQueuedTexture : ctx.read32(Queue::kCurrentTexture));
    ctx.write32(header + kQueuedToleranceTable, ctx.read32(Queue::kCurrentToleranceTable));
    ctx.write32(header + kQueuedSlot7, ctx.read32(Queue::kSpanRoutineSlot7));
    ctx.write32(header + kQueuedSlot8, ctx.read32(Queue::kSpanRoutineSlot8));
    ctx.write32(header + kQueuedTail, tail);
    ctx.write32(Queue::kMainQueueWritePos, header + kQueueUnit);
    return true;
  }
}

}  // namespace game::engine::ENGINE_NS
