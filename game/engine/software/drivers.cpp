// The polygon drivers: a face of a model's draw list gathered into work
// corners, clipped as the object needs, then drawn at once through an edge
// slot and a span slot, or queued to be drawn newest first at the frame's end;
// the tails and shared ends the queue flush and the drivers reach; the quad
// entries and the queue flush; and the do-nothing bodies.
#include <bit>

#include "engine/geometry/geometry.h"
#include "engine/geometry/clipping.h"
#include "engine/textures/texture_cache.h"
#include "engine/software/software.h"
#include "engine/textures/texture_directory.h"

namespace game::engine::ENGINE_NS {

namespace {

// Corner record fields.
constexpr uint32_t kSx = 0, kSy = 4, kVx = 8, kVz = 12, kVy = 16, kRz = 20, kU = 24, kV = 28;
// Slots of the routine table.
constexpr uint32_t kSlotFlatEdges = 0, kSlotSolid = 1, kSlotHalf = 2, kSlotRampEdges = 3, kSlotRamp = 4,
                   kSlotTexturedEdges = 5, kSlotTextured = 6, kSlotTailCEdges = 7, kSlotTailC = 8, kSlotNear = 9,
                   kSlotObjectEdges = 10, kSlotObject = 11, kSlotBlendA = 12, kSlotBlendB = 13;

enum Variant { kV0, kV2, kV1, kV12 };
enum class Format { kA, kB, kC };

void call_at(GuestContext& ctx, uint32_t address) {
  ctx.push32(0);
  call_guest_address(ctx, address);
}
void call_slot(GuestContext& ctx, uint32_t slot) { call_at(ctx, ctx.read32(Software::kSpanRoutineSlots + 4 * slot)); }
// An edge slot with EAX = n and ESI = the corner list, then a span slot.
void draw_through(GuestContext& ctx, uint32_t count, uint32_t list, uint32_t edge_slot, uint32_t span_slot) {
  ctx.eax = count;
  ctx.esi = list;
  call_slot(ctx, edge_slot);
  call_slot(ctx, span_slot);
}

// The shared end at `end` (its edge slot, then its span slot), with EAX = n
// and ESI = the corner list; the driver's own return follows.
void end_through(GuestContext& ctx, uint32_t count, uint32_t list, uint32_t end) {
  ctx.eax = count;
  ctx.esi = list;
  call_at(ctx, end);
}

Format format_of(int mode) {
  if (mode == 1 || mode == 10) return Format::kA;
  return mode == 2 ? Format::kB : Format::kC;
}

// Whether some corner the list names lies nearer than NearDepthThreshold.
bool has_near_corner(const GuestContext& ctx, uint32_t count, uint32_t list) {
  const int32_t threshold = ctx.read_i32(Software::kNearDepthThreshold);
  for (uint32_t k = 0; k < count; ++k)
    if (ctx.read_i32(ctx.read32(list + 4 * k) + kVz) < threshold) return true;
  return false;
}

// The clipper of a stage for the format; false when nothing is left.
bool clip(GuestContext& ctx, Format format, bool stage1) {
  static constexpr uint32_t kStage1[3] = {Clip::kClipPolygonStage1A, Clip::kClipPolygonStage1B,
                                          Clip::kClipPolygonStage1C};
  static constexpr uint32_t kStage2[3] = {Clip::kClipPolygonStage2A, Clip::kClipPolygonStage2B,
                                          Clip::kClipPolygonStage2C};
  call_at(ctx, (stage1 ? kStage1 : kStage2)[static_cast<int>(format)]);
  return static_cast<int32_t>(ctx.eax) > 0;
}

uint32_t vertex_index(uint32_t base, uint16_t number) { return (base & 0xFFFF0000u) | ((base + number) & 0xFFFFu); }

// The directory's count is a word of the library's data; taken above the
// record array's size it would let an index past the array through.
bool texture_known(const GuestContext& ctx, uint32_t texture) {
  const uint32_t count = std::min<uint32_t>(ctx.read32(Textures::kTextureCount), kTextureRecordCount);
  return texture < count;
}

void drive(GuestContext& ctx, int mode, Variant variant) {
  uint32_t at = ctx.edx;
  ctx.write32(Software::kFlatColourWord, (ctx.eax & 0xFFFF0000u) | ctx.read16(at - 2));
  const uint32_t count = ctx.read16(at);
  at += 2;
  // Model data naming no corner, or more than the corner lists serve, is
  // dropped: past 24 its corner list would be read from past CornerListTable,
  // out of VertexPointerList, and a list of none has no first corner for the
  // clippers and edge routines to close it with.
  if (count == 0 || count > kMaxCorners) return;
  const bool full_copy = mode == 4 || mode == 5 || mode == 9 || variant == kV1 || variant == kV12;
  const uint32_t base = ctx.read32(Software::kVertexBase);
  const uint32_t numbers = at;
  for (uint32_t k = 0; k < count; ++k, at += 2) {
    const uint32_t index = vertex_index(base, ctx.read16(at));
    const uint32_t corner = Software::kPolygonWorkVertices + kCornerBytes * k;
    const uint32_t screen = Software::kScreenVertexTable + 8 * index, view = Software::kViewVertexTable + 16 * index;
    ctx.write32(corner + kSx, ctx.read32(screen));
    ctx.write32(corner + kSy, ctx.read32(screen + 4));
    if (full_copy) {
      ctx.write32(corner + kVx, ctx.read32(view));
      ctx.write32(corner + kVy, ctx.read32(view + 8));
    }
    ctx.write32(corner + kVz, ctx.read32(view + 4));
    ctx.write32(corner + kRz, ctx.read32(view + 12));
  }
  const Format format = format_of(mode);
  if (mode == 2) {
    for (uint32_t k = 0; k < count; ++k, at += 2)
      ctx.write_f32(Software::kPolygonWorkVertices + kCornerBytes * k + kU, static_cast<float>(ctx.read_i16(at)));
    const uint32_t ramp = ctx.read16(at);
    // The ramp number is model data: past ShadeRampTable the word read would
    // be taken for a ramp's address, which the span routine reads its shades
    // through, so such a polygon is dropped.
    if (ramp >= kShadeRamps) return;
    ctx.write32(Software::kCurrentShadeRamp, ctx.read32(Software::kShadeRampTable + 4 * ramp));
  } else if (format == Format::kC) {
    if (mode == 4) {
      // The angle coordinates of the vertices, wrapped as integers round the
      // corners, then made floats as the edge routines read them. The game
      // stores the raw table word in +24 alone, which neither the wrap (two
      // integers) nor the edge routines (two floats) read as it is, so each
      // coordinate gets its own field here.
      for (uint32_t k = 0; k < count; ++k) {
        const uint32_t angles = ctx.read32(Software::kAngleCoordTable + 4 * vertex_index(base, ctx.read16(numbers + 2 * k)));
        const uint32_t corner = Software::kPolygonWorkVertices + kCornerBytes * k;
        ctx.write32(corner + kU, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(angles))));
        ctx.write32(corner + kV, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(angles >> 16))));
      }
    } else {
      for (uint32_t k = 0; k < count; ++k, at += 4) {
        const uint32_t corner = Software::kPolygonWorkVertices + kCornerBytes * k;
        ctx.write_f32(corner + kU, static_cast<float>(ctx.read_i16(at)));
        ctx.write_f32(corner + kV, static_cast<float>(ctx.read_i16(at + 2)));
      }
    }
    const uint32_t texture = ctx.read32(at);
    // The texture index is model data: one naming no record of the directory
    // would send the texture cache to a record past the array, or to a load
    // by values no directory gave, so such a polygon is dropped.
    if (!texture_known(ctx, texture)) return;
    ctx.write32(Software::kCurrentTexture, texture);
  }
  ctx.esi = ctx.read32(Software::kCornerListTable + 4 * count);
  ctx.eax = count;
  if (mode == 4) {
    // The wrap walks corner records from ESI, not a list of their
    // addresses: it is handed the first work corner, where the game hands it
    // the corner list.
    const uint32_t list = ctx.esi;
    ctx.esi = Software::kPolygonWorkVertices;
    ctx.ecx = count;
    call_at(ctx, Geometry::kWrapTextureCoords);
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t corner = Software::kPolygonWorkVertices + kCornerBytes * k;
      ctx.write_f32(corner + kU, static_cast<float>(ctx.read_i32(corner + kU)));
      ctx.write_f32(corner + kV, static_cast<float>(ctx.read_i32(corner + kV)));
    }
    ctx.esi = list;
    ctx.eax = count;
  }
  if ((variant == kV1 || variant == kV12) && !clip(ctx, format, true)) return;
  if ((variant == kV2 || variant == kV12) && !clip(ctx, format, false)) return;
  const uint32_t n = ctx.eax, list = ctx.esi;
  switch (mode) {
    case 1: return draw_through(ctx, n, list, kSlotFlatEdges, kSlotSolid);
    case 2: return draw_through(ctx, n, list, kSlotRampEdges, kSlotRamp);
    case 3:
    case 4: return draw_through(ctx, n, list, kSlotTexturedEdges, kSlotTextured);
    case 9: return draw_through(ctx, n, list, kSlotObjectEdges, kSlotObject);
    case 5:
      if (!has_near_corner(ctx, n, list)) return end_through(ctx, n, list, Software::kDrawTexturedEnd);
      queue_polygon(ctx, list, static_cast<int32_t>(n), Software::kDrawPolygonCTail);
      return;
    case 8:
      if (!has_near_corner(ctx, n, list)) return end_through(ctx, n, list, Software::kDrawFlatEnd);
      return draw_through(ctx, n, list, kSlotTexturedEdges, kSlotNear);
    case 6: queue_polygon(ctx, list, static_cast<int32_t>(n), Software::kDrawPolygonATail); return;
    case 7: queue_polygon(ctx, list, static_cast<int32_t>(n), Software::kDrawPolygonBTail); return;
    case 10: queue_polygon(ctx, list, static_cast<int32_t>(n), Software::kDrawHalfFlatTail, true); return;
  }
}

template <int Mode, Variant V>
void driver(GuestContext& ctx) {
  if (ctx.trace_entries) trace_hook(ctx, Software::kDrivers[Mode - 1][V]);
  const uint32_t sp = ctx.esp;
  drive(ctx, Mode, V);
  ctx.esp = sp + 4;
}

template <int Mode>
bool register_mode() {
  const GuestFn functions[4] = {&driver<Mode, kV0>, &driver<Mode, kV2>, &driver<Mode, kV1>, &driver<Mode, kV12>};
  for (int v = 0; v < 4; ++v)
    if (Software::kDrivers[Mode - 1][v] != kNone)
      RoutineRegistrar(Software::kDrivers[Mode - 1][v], functions[v], "PolygonDriver");
  return true;
}
[[maybe_unused]] const bool kDriversRegistered = register_mode<1>() && register_mode<2>() && register_mode<3>() &&
                                                 register_mode<4>() && register_mode<5>() && register_mode<6>() &&
                                                 register_mode<7>() && register_mode<8>() && register_mode<9>() &&
                                                 register_mode<10>();

// The quad entries: ESI the quad record.
void draw_quad(GuestContext& ctx, uint32_t tail) {
  const uint32_t record = ctx.esi, ebp = ctx.ebp;
  for (uint32_t i = 0; i < 3; ++i)
    ctx.write32(Software::kCurrentObjectPosition + 4 * i,
                ctx.read32(record + 4 * i) - ctx.read32(Software::kCameraPosition + 4 * i));
  const BodyResult view = call_body_registers(ctx, Geometry::kRotateVectorToRegisters,
                                              {.ebx = Software::kCameraMatrix, .esi = Software::kCurrentObjectPosition});
  ctx.ebp = ebp;
  if (static_cast<int32_t>(view.ebx) <= ctx.read_i32(Software::kNearDistance)) return;
  ctx.write32(record + 0, view.eax);
  ctx.write32(record + 4, view.ebx);
  ctx.write32(record + 8, view.ecx);
  ctx.write32(Software::kCurrentTexture, ctx.read32(record + 36));
  ctx.esi = record;
  call_at(ctx, Clip::kClipPolygonFull);
  ctx.ebp = ebp;
  if (static_cast<int32_t>(ctx.eax) <= 0) return;
  queue_polygon(ctx, ctx.esi, static_cast<int32_t>(ctx.eax), tail);
}

// Draws a queue's records newest first, each through its tail with the state
// words it was queued with.
void flush(GuestContext& ctx, uint32_t pointer_word, uint32_t base) {
  const uint32_t ebp = ctx.ebp;
  ctx.write32(Software::kFlushBase, base);
  ctx.write32(Software::kSpanPassStamp, ctx.read32(Software::kSpanPassStamp) + 1);
  uint32_t current = ctx.read32(pointer_word);
  while (current != base) {
    // A record reaching below the queue's start is no record of the engine's:
    // the flush ends there.
    if (current < base + kCornerBytes) break;
    const uint32_t header = current - kCornerBytes;
    const uint32_t count = ctx.read32(header);
    // Nor is one whose count names more corners than lie below its header:
    // they would be read from before the queue.
    if (count > (header - base) / kCornerBytes) break;
    const uint32_t corners = header - kCornerBytes * count;
    current = corners;
    // VertexPointerList has room for 28 corners and the slot the edge
    // routine fills, the next word being the view's matrix scale; clipping
    // can leave a polygon of up to 30, and the queue holds up to 48. Such a
    // polygon's list lives on the stack while it is drawn.
    // A count past what the queue takes is no record the drivers queued (its
    // header was written over): it is not drawn, nor a list of up to the whole
    // queue's corners put on the guest stack for it.
    if (count > kMaxQueuedCorners) continue;
    GuestFrame frame(ctx);
    const uint32_t list =
        count < kVertexPointerSlots ? Software::kVertexPointerList : frame.alloc(4 * (count + 1));
    for (uint32_t k = 0; k < count; ++k) ctx.write32(list + 4 * k, corners + kCornerBytes * k);
    ctx.write32(Software::kFlatColourWord, ctx.read32(header + 4));
    ctx.write32(Software::kCurrentTexture, ctx.read32(header + 8));
    ctx.write32(Software::kCurrentToleranceTable, ctx.read32(header + 12));
    ctx.write32(Software::kSpanRoutineSlots + 4 * kSlotTailCEdges, ctx.read32(header + 16));
    ctx.write32(Software::kSpanRoutineSlots + 4 * kSlotTailC, ctx.read32(header + 20));
    ctx.eax = count;
    ctx.esi = list;
    ctx.ebp = header;
    call_at(ctx, ctx.read32(header + 24));
  }
  ctx.ebp = ebp;
}

}  // namespace

ENGINE_BODY(DrawPolygonCTail)(GuestContext& ctx) {
  draw_through(ctx, ctx.eax, ctx.esi, kSlotTailCEdges, kSlotTailC);
}
ENGINE_BODY(DrawPolygonATail)(GuestContext& ctx) {
  draw_through(ctx, ctx.eax, ctx.esi, kSlotTexturedEdges, kSlotBlendA);
}
ENGINE_BODY(DrawPolygonBTail)(GuestContext& ctx) {
  draw_through(ctx, ctx.eax, ctx.esi, kSlotTexturedEdges, kSlotBlendB);
}
ENGINE_BODY(DrawHalfFlatTail)(GuestContext& ctx) { draw_through(ctx, ctx.eax, ctx.esi, kSlotFlatEdges, kSlotHalf); }
ENGINE_BODY(DrawFlatEnd)(GuestContext& ctx) { draw_through(ctx, ctx.eax, ctx.esi, kSlotFlatEdges, kSlotSolid); }
ENGINE_BODY(DrawTexturedEnd)(GuestContext& ctx) {
  draw_through(ctx, ctx.eax, ctx.esi, kSlotTexturedEdges, kSlotTextured);
}

void software_draw_polygon_core(GuestContext& ctx, uint32_t tail) { draw_quad(ctx, tail); }

ENGINE_BODY(FlushPolygonsCore)(GuestContext& ctx) { flush(ctx, Software::kQueuePointer, Software::kQueueBase); }
ENGINE_BODY(FlushPolygonListCore)(GuestContext& ctx) { flush(ctx, Software::kQueuePointerB, Software::kQueueBaseB); }

ENGINE_BODY(NoOperationBody)(GuestContext&) {}
ENGINE_BODY(NoOperationBody2)(GuestContext&) {}
ENGINE_BODY(NoOperationBody3)(GuestContext&) {}
ENGINE_BODY(NoOperationBody4)(GuestContext&) {}
ENGINE_BODY(NoOperationBody5)(GuestContext&) {}
ENGINE_BODY(NoOperationBody6)(GuestContext&) {}
ENGINE_BODY(NoOperationBody7)(GuestContext&) {}
ENGINE_BODY(EmptyRoutine1)(GuestContext&) {}
ENGINE_BODY(EmptyRoutine2)(GuestContext&) {}

}  // namespace game::engine::ENGINE_NS
