#include "engine/objects/draw_lists.h"

#include "engine/interface/interface.h"
#include "engine/startup/startup.h"
#include "engine/state/render_state.h"

namespace game::engine::ENGINE_NS {

namespace {


// (a0 b0 + a1 b1 + a2 b2) >> 14, the products and sum in 64 bits, the low 32 bits kept.
int32_t dot14(int32_t a0, int32_t a1, int32_t a2, int32_t b0, int32_t b1, int32_t b2) {
  const int64_t sum = int64_t{a0} * b0 + int64_t{a1} * b1 + int64_t{a2} * b2;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(sum >> 14)));
}
// (a b) >> s, the low 32 bits of the shifted 64-bit product.
int32_t mul_shift(int32_t a, int32_t b, int s) { return static_cast<int32_t>(static_cast<uint32_t>((int64_t{a} * b) >> s)); }
int32_t abs32(int32_t v) { return v < 0 ? i32(0u - u32(v)) : v; }

// The object a handle names. The handle is the game's word, unchecked: past
// the 2,500 entries the words after the table would be taken for an object's
// address, so such a handle names none.
uint32_t object_of_handle(GuestContext& ctx, uint32_t handle) {
  if (handle >= static_cast<uint32_t>(kHandleCount)) return 0;
  return ctx.read32(Startup::kObjectHandleTable + 4u * handle);
}

bool list_holds(const DrawList& list, uint32_t slot) {
  return slot >= list.slots && slot < list.slots + 4u * kListSlots && (slot - list.slots) % 4 == 0;
}

struct Walk {
  int visits = 0;
};

int32_t walk(GuestContext& ctx, uint32_t instance, int depth, Walk& w);

// Places and walks the children of `instance`.
void walk_children(GuestContext& ctx, uint32_t instance, int depth, Walk& w) {
  uint32_t child = ctx.read32(instance + kInstanceFirstChild);
  for (int n = 0; child != 0 && n < kMaxChainLength && w.visits < kMaxWalkVisits; ++n) {
    const BodyResult offset = call_body_registers(
        ctx, Objects::kRotateVectorToRegisters, {.ebx = instance + kInstanceRotation, .esi = child + kInstanceLocalOffset});
    const uint32_t out[3] = {offset.eax, offset.ebx, offset.ecx};
    for (uint32_t i = 0; i < 3; ++i)
      ctx.write32(child + kInstancePosition + 4 * i, ctx.read32(instance + kInstancePosition + 4 * i) + out[i]);
    call_body(ctx, Objects::kMultiplyMatrix,
              {.ebx = instance + kInstanceRotation, .esi = child + kInstanceLocalRotation, .edi = child + kInstanceRotation});
    walk(ctx, child, depth + 1, w);
    child = ctx.read32(child + kInstanceNext);
  }
}

// Culls one instance and queues it when it is not culled and its list has room.
void queue(GuestContext& ctx, uint32_t instance, uint32_t object) {
  const int32_t r = ctx.read_i32(object + kObjectRadius);
  int32_t rel[3];
  for (uint32_t i = 0; i < 3; ++i)
    rel[i] = i32(ctx.read32(instance + kInstancePosition + 4 * i) - ctx.read32(Objects::kCameraPosition + 4 * i));
  const auto [x, y, z] = rel;
  auto bound = [&](uint32_t at, uint32_t i) { return ctx.read_i32(at + 4 * i); };
  if (i32(u32(x) + u32(r)) < bound(Render::kBoundsMin, 0) || i32(u32(y) + u32(r)) < bound(Render::kBoundsMin, 1) ||
      i32(u32(z) + u32(r)) < bound(Render::kBoundsMin, 2) || i32(u32(x) - u32(r)) > bound(Render::kBoundsMax, 0) ||
      i32(u32(y) - u32(r)) > bound(Render::kBoundsMax, 1) || i32(u32(z) - u32(r)) > bound(Render::kBoundsMax, 2))
    return;

  const DrawList list = (ctx.read16(object + kObjectFlags) & 1) ? unsorted_list() : sorted_list();
  const uint32_t cursor = ctx.read32(list.cursor);
  // The cursor is a word of the library's data that only the reset and the
  // walk set; before the first reset, or after a stray store, it may point
  // anywhere, and the record it names would be written there.
  if (!list_holds(list, cursor)) return;
  const uint32_t rec = ctx.read32(cursor);
  auto m = [&](int i) { return ctx.read_i32(Render::kCameraRotation + 4u * static_cast<uint32_t>(i)); };
  const int32_t depth = dot14(x, y, z, m(1), m(4), m(7));
  ctx.write32(rec + kRecordDepth, u32(depth));
  const int32_t limit = ctx.read_i32(Render::kDepthLimit);
  const int32_t near = ctx.read_i32(Render::kProjectionDistance);
  if (i32(u32(depth) - u32(r)) > limit || i32(u32(depth) + u32(r)) < near) return;

  uint8_t clip = 0;
  ctx.write8(rec + kRecordClip, clip);
  const int32_t vx = dot14(x, y, z, m(0), m(3), m(6));
  ctx.write32(rec + kRecordX, u32(vx));
  const int32_t hx = mul_shift(depth, ctx.read_i32(Render::kSideSlopeX), 16);
  const int32_t ax = abs32(vx), rx = mul_shift(r, ctx.read_i32(Render::kSideRadiusScaleX), 16);
  if (i32(u32(ax) - u32(rx)) >= hx) return;
  const int32_t vy = dot14(x, y, z, m(2), m(5), m(8));
  ctx.write32(rec + kRecordY, u32(vy));
  if (i32(u32(ax) + u32(rx)) >= hx) {
    clip |= 1;
  } else {
    const int32_t hy = mul_shift(depth, ctx.read_i32(Render::kSideSlopeY), 16);
    const int32_t ay = abs32(vy), ry = mul_shift(r, ctx.read_i32(Render::kSideRadiusScaleY), 16);
    if (i32(u32(ay) - u32(ry)) >= hy) return;
    if (i32(u32(ay) + u32(ry)) >= hy) clip |= 1;
  }
  if (i32(u32(depth) + u32(r)) > limit || i32(u32(depth) - u32(r)) < near) clip |= 2;

  const int64_t d = i32(u32(depth) + ctx.read32(object + kObjectSortBias));
  const uint64_t key = static_cast<uint64_t>(d * d) + static_cast<uint64_t>(int64_t{vx} * vx) +
                       static_cast<uint64_t>(int64_t{vy} * vy);
  ctx.write32(rec + kRecordKeyHigh, static_cast<uint32_t>(key >> 32));
  ctx.write32(rec + kRecordKeyLow, static_cast<uint32_t>(key));
  ctx.write32(rec + kRecordInstance, instance);
  ctx.write8(rec + kRecordClip, clip);
  const uint32_t next = cursor + 4;
  if (i32(next) >= i32(list.slots + 4u * kListSlots)) return;  // full: the entry is dropped
  ctx.write32(list.cursor, next);
  ctx.write32(next, rec + kRecordSize);
}

int32_t walk(GuestContext& ctx, uint32_t instance, int depth, Walk& w) {
  if (depth > kMaxTreeDepth || ++w.visits > kMaxWalkVisits) return 1;
  const uint32_t word = ctx.read32(instance + kInstanceHandle);
  if (word & kHideBit) {
    walk_children(ctx, instance, depth, w);
    return 1;
  }
  // A handle that names no object queues nothing and walks no children:
  // the object's radius and flags would be read from guest address 0.
  const uint32_t object = object_of_handle(ctx, word);
  if (object == 0) return 1;
  ctx.write32(Objects::kCurrentObject, object);
  queue(ctx, instance, object);
  if ((ctx.read16(object + kObjectFlags) & 2) == 0) return 1;
  walk_children(ctx, instance, depth, w);
  return 1;
}

// Record A comes before record B: the 64-bit key, high word signed.
bool before(GuestContext& ctx, uint32_t a_high, uint32_t a_low, uint32_t rec_b) {
  const int32_t bh = ctx.read_i32(rec_b + kRecordKeyHigh);
  return i32(a_high) < bh || (i32(a_high) == bh && a_low < ctx.read32(rec_b + kRecordKeyLow));
}
bool record_before(GuestContext& ctx, uint32_t rec_a, uint32_t rec_b) {
  return before(ctx, ctx.read32(rec_a + kRecordKeyHigh), ctx.read32(rec_a + kRecordKeyLow), rec_b);
}

void sort_range(GuestContext& ctx, uint32_t first, uint32_t last) {
  if (last - first <= 36) {
    for (uint32_t s = first + 4; s <= last; s += 4) {
      const uint32_t rec = ctx.read32(s);
      if (!record_before(ctx, rec, ctx.read32(s - 4))) continue;
      uint32_t gap = s;
      while (gap > first && record_before(ctx, rec, ctx.read32(gap - 4))) {
        ctx.write32(gap, ctx.read32(gap - 4));
        gap -= 4;
      }
      ctx.write32(gap, rec);
    }
    return;
  }
  const uint32_t middle = ctx.read32(first + ((last - first) >> 3) * 4);
  const uint32_t pivot_high = ctx.read32(middle + kRecordKeyHigh), pivot_low = ctx.read32(middle + kRecordKeyLow);
  auto pivot_before = [&](uint32_t rec) { return before(ctx, pivot_high, pivot_low, rec); };
  auto before_pivot = [&](uint32_t rec) {
    const int32_t h = ctx.read_i32(rec + kRecordKeyHigh);
    return h < i32(pivot_high) || (h == i32(pivot_high) && ctx.read32(rec + kRecordKeyLow) < pivot_low);
  };
  uint32_t i = first, j = last;
  do {
    while (before_pivot(ctx.read32(i))) i += 4;
    while (pivot_before(ctx.read32(j))) j -= 4;
    if (i <= j) {
      const uint32_t t = ctx.read32(i);
      ctx.write32(i, ctx.read32(j));
      ctx.write32(j, t);
      i += 4;
      j -= 4;
    }
  } while (i <= j);
  if (first < j) sort_range(ctx, first, j);
  if (i < last) sort_range(ctx, i, last);
}

// Plane value of index p: entry NormalBase + p, negated for negative p.
int32_t plane_value(GuestContext& ctx, int16_t p) {
  const int32_t base = ctx.read_i32(Objects::kNormalBase);
  const int32_t v = ctx.read_i32(Objects::kPlaneValueTable + 4u * u32(base + p));
  return p < 0 ? i32(0u - u32(v)) : v;
}

void draw_leaf(GuestContext& ctx, uint32_t leaf, int32_t count) {
  ctx.write32(Render::kLeafPolygonCount, ctx.read32(Render::kLeafPolygonCount) + u32(count));
  uint32_t rec = leaf + 2;
  for (int32_t k = 0; k < count; ++k) {
    const uint16_t kind = ctx.read16(rec);
    const int16_t p = ctx.read_i16(rec + 2);
    if (p == 0 || plane_value(ctx, p) < ctx.read_i32(rec + 4)) {
      ctx.write32(Render::kDrawnPolygonCount, ctx.read32(Render::kDrawnPolygonCount) + 1);
      const uint32_t driver = ctx.read32(ctx.read32(Objects::kCurrentDriverTable) + kind);
      // The drivers find a normal-table index in EAX, as the game's leaf
      // loop leaves it, and keep its high half (0 for any index of a model)
      // in the flat colour word.
      const uint32_t plane = p == 0 ? 0u : u32(ctx.read_i32(Objects::kNormalBase) + (p < 0 ? -p : p));
      call_body(ctx, driver, {.eax = plane, .edx = rec + 12});
    }
    rec += ctx.read16(rec + 8);
  }
}

void walk_polygon_tree(GuestContext& ctx, uint32_t e, int depth) {
  if (depth > kMaxPolygonTreeDepth) return;
  const int16_t w = ctx.read_i16(e);
  if (w >= 0) {
    // A leaf of no polygons draws none: the game counts down to zero after
    // each polygon, so from 0 it would take whatever follows the leaf for
    // polygons.
    draw_leaf(ctx, e, w);
    return;
  }
  const uint32_t first = e + 10;
  const uint32_t second = e + 2 + u32(ctx.read_i16(e + 8));
  if (plane_value(ctx, ctx.read_i16(e + 2)) >= ctx.read_i32(e + 4)) {
    walk_polygon_tree(ctx, first, depth + 1);
    walk_polygon_tree(ctx, second, depth + 1);
  } else {
    walk_polygon_tree(ctx, second, depth + 1);
    walk_polygon_tree(ctx, first, depth + 1);
  }
}

// The list's slot range as its start and cursor words give it; false when
// they lie outside the slot area (before the first reset, or after a stray
// store into the library's data), where the sort would swap and the drawing
// follow words that are no slots of the list.
bool list_range(GuestContext& ctx, const DrawList& list, uint32_t& start, uint32_t& cursor) {
  start = ctx.read32(list.start);
  cursor = ctx.read32(list.cursor);
  return list_holds(list, start) && list_holds(list, cursor) && cursor >= start;
}

}  // namespace

DrawList unsorted_list() {
  return {Entries::kUnsortedStart, Entries::kUnsortedCursor, Entries::kUnsortedSlot, Entries::kUnsortedRecord};
}
DrawList sorted_list() {
  return {Entries::kSortedStart, Entries::kSortedCursor, Entries::kSortedSlot, Entries::kSortedRecord};
}

int32_t draw_object_tree(GuestContext& ctx, uint32_t instance) {
  Walk w;
  return walk(ctx, instance, 0, w);
}

void sort_draw_list(GuestContext& ctx, uint32_t first, uint32_t last) {
  if (last > first) sort_range(ctx, first, last);
}

void draw_list(GuestContext& ctx, uint32_t first, uint32_t end) {
  // A list has 2000 slots: bounds that never meet stop there instead of
  // following words past the slot area for records.
  for (uint32_t s = first, n = 0; s != end && n < kListSlots; s += 4, ++n) {
    const uint32_t rec = ctx.read32(s);
    for (uint32_t i = 0; i < 3; ++i) ctx.write32(Objects::kCurrentPosition + 4 * i, ctx.read32(rec + 4 * i));
    const uint32_t instance = ctx.read32(rec + kRecordInstance);
    ctx.write32(Objects::kCurrentInstance, instance);
    // The whole handle word indexes the table in 32-bit address arithmetic,
    // where the hide bit falls away: an instance hidden after it was queued
    // is still drawn.
    const uint32_t object = object_of_handle(ctx, ctx.read32(instance + kInstanceHandle) & 0x3FFFFFFFu);
    if (object == 0) continue;
    ctx.write32(Objects::kCurrentObject, object);
    // The clip byte lies in the library's data, where a stray store may
    // leave any value; the table has four entries, and an index past them
    // would take the words after it for a driver table.
    ctx.write32(Objects::kCurrentDriverTable,
                ctx.read32(Objects::kClipDriverTables + 4u * (ctx.read8(rec + kRecordClip) & 3u)));
    const int32_t radius = ctx.read_i32(object + kObjectRadius);
    if constexpr (Library::kGlide) {
      ctx.write32(Objects::kCurrentToleranceTable, Objects::kCurrentToleranceTable);
    } else {
      ctx.write32(Objects::kCurrentToleranceTable, Objects::kDepthTables[radius <= 24000 ? 0 : radius <= 80000 ? 1 : 2]);
    }
    run_command_list(ctx, object + kObjectCommands);
  }
}

void run_command_list(GuestContext& ctx, uint32_t commands) {
  uint32_t at = commands;
  for (int n = 0; n < kMaxListCommands; ++n) {
    const int16_t word = ctx.read_i16(at);
    // A negative word ends the list; so does a word past the command table or
    // between its entries, which would read half of two handler addresses.
    if (word < 0 || static_cast<uint32_t>(word) / 4 >= kModelCommandCount || word % 4 != 0) return;
    const uint32_t handler = ctx.read32(Objects::kModelCommandTable + static_cast<uint32_t>(word));
    at = run_command(ctx, handler, at + 2, static_cast<uint16_t>(word));
  }
}

void draw_polygon_tree(GuestContext& ctx, uint32_t data) {
  ctx.write32(Objects::kSpanGroupNumber, ctx.read32(Objects::kSpanGroupNumber) + 1);
  walk_polygon_tree(ctx, data, 0);
}

ENGINE_BODY(CmdDrawPolygonTree)(GuestContext& ctx) { draw_polygon_tree(ctx, ctx.esi); }

ENGINE_BODY(DrawObjectTree)(GuestContext& ctx, uint32_t root) { draw_object_tree(ctx, root); }

ENGINE_BODY(DrawObjectTreeRange)(GuestContext& ctx, uint32_t first, int32_t count, int32_t stride) {
  if (count <= 0) return;
  ctx.write32(Objects::kTreeRangeStride, u32(stride));
  const uint32_t end = first + u32(count) * u32(stride);
  ctx.write32(Objects::kTreeRangeEnd, end);
  uint32_t p = first;
  for (int32_t n = 0; n < count; ++n) {
    draw_object_tree(ctx, p);
    p += u32(stride);
    if (p == end) break;
  }
}

ENGINE_BODY(DrawSortedObjects)(GuestContext& ctx) {
  uint32_t start, cursor;
  if (!list_range(ctx, sorted_list(), start, cursor)) return;
  sort_draw_list(ctx, start, cursor - 4);
  draw_list(ctx, start, cursor);
}

ENGINE_BODY(DrawObjectList)(GuestContext& ctx) {
  uint32_t start, cursor;
  if (!list_range(ctx, unsorted_list(), start, cursor)) return;
  draw_list(ctx, start, cursor);
}

ENGINE_BODY(ObjectListCount)(GuestContext& ctx, uint32_t owner) {
  int32_t n = 0;
  for (uint32_t c = ctx.read32(owner + kInstanceFirstChild); c != 0 && n < kMaxChainLength; c = ctx.read32(c + kInstanceNext)) ++n;
  return n;
}

ENGINE_BODY(ObjectListInsert)(GuestContext& ctx, uint32_t owner, uint32_t child) {
  const uint32_t first = ctx.read32(owner + kInstanceFirstChild);
  ctx.write32(child + kInstanceNext, first);
  ctx.write32(owner + kInstanceFirstChild, child);
  return first;
}

namespace {
// The link (the owner's first-child word or an instance's next word) that holds `child`; 0.
uint32_t link_to(GuestContext& ctx, uint32_t owner, uint32_t child) {
  uint32_t link = owner + kInstanceFirstChild;
  for (int n = 0; n < kMaxChainLength; ++n) {
    const uint32_t c = ctx.read32(link);
    if (c == child) return link;
    if (c == 0) return 0;
    link = c + kInstanceNext;
  }
  return 0;
}
}  // namespace

ENGINE_BODY(ObjectListReplace)(GuestContext& ctx, uint32_t owner, uint32_t old, uint32_t replacement) {
  if (const uint32_t link = link_to(ctx, owner, old); link != 0) ctx.write32(link, replacement);
}

ENGINE_BODY(ObjectListRemove)(GuestContext& ctx, uint32_t owner, uint32_t child) {
  if (const uint32_t link = link_to(ctx, owner, child); link != 0) ctx.write32(link, ctx.read32(child + kInstanceNext));
}

}  // namespace game::engine::ENGINE_NS
