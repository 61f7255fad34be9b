// What every span routine shares: the polygon's entry and rejection, the walk
// over its lines with the line's row address and edge row on the guest stack,
// the span-buffer call, and the entries of the unrolled pixel code that a
// computed jump reaches.
//
// A computed jump goes to the address an entry table of the image names.
// When that is one of the routine's own entries, the routine goes on in place;
// any other address is called through the dispatch map, and what runs there
// finishes the polygon (down to the return to the driver), so the routine
// then returns at once.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "engine/geometry/clipping.h"
#include "engine/textures/texture_cache.h"
#include "engine/software/software.h"

namespace game::engine::ENGINE_NS {

// Polygon entry: PolygonCounter + 1, then the polygon is rejected when either
// line bound lies below the view (unsigned, so negative bounds too) or it
// covers no line. Otherwise SpanLinesLeft, ESI (the first line's edge row) and
// EDI (its row address) are set and the answer is true.
inline bool polygon_head(GuestContext& ctx) {
  ctx.write32(Software::kPolygonCounter, ctx.read32(Software::kPolygonCounter) + 1);
  const uint32_t end = ctx.read32(Software::kEdgeEndLine), first = ctx.read32(Software::kEdgeFirstLine);
  const uint32_t bottom = ctx.read32(Software::kViewHeight);
  if (end > bottom || first > bottom) return false;
  const int32_t count = static_cast<int32_t>(end - first);
  if (count <= 0) return false;
  // The edge tables hold 768 lines: under a render target said to be taller,
  // a polygon reaching past them would have its rows read from the arrays
  // after them, so it is dropped as one below the target is.
  if (end > kLines) return false;
  ctx.write32(Software::kSpanLinesLeft, static_cast<uint32_t>(count));
  ctx.esi = Software::kEdgeLeft + 4 * first;
  ctx.edi = ctx.read32(Software::kFrameOrigin) + first * ctx.read32(Software::kFramePitch);
  return true;
}

// Keeps the line's span inside the view's columns and at most 1024 pixels
// wide (the tables' size): a span the clipping let through is cut, one wholly
// outside the view left empty. Spans within the view are not touched. Drawn
// as it came, such a span would write its pixels past the line into the next
// one or outside the render target, and index the step tables past their end.
inline void clamp_span(GuestContext& ctx, uint32_t row) {
  const int32_t xl = ctx.read_i32(row), xr = ctx.read_i32(row + kRowRightX);
  if (xr < xl) return;
  const int32_t last = ctx.read_i32(Software::kLastColumn);
  const int32_t left = std::max(xl, 0);
  // the widest end in 64 bits: a left end near 2^31 plus the width would overflow
  const int32_t right = static_cast<int32_t>(std::min<int64_t>({xr, last, int64_t{left} + kMaxSpanWidth - 1}));
  if (left == xl && right == xr) return;
  ctx.write32(row, static_cast<uint32_t>(left));
  ctx.write32(row + kRowRightX, static_cast<uint32_t>(right >= left ? right : left - 1));
}

// Line start: the edge row and the row address pushed ([ESP] = row address,
// [ESP+4] = edge row), the span kept in the view.
inline void line_start(GuestContext& ctx) {
  ctx.push32(ctx.esi);
  ctx.push32(ctx.edi);
  clamp_span(ctx, ctx.esi);
}

// Calls the span-buffer insert at `insert` for the line whose edge row is in
// ESI; true when something of the span is visible (ZF clear).
inline bool line_visible(GuestContext& ctx, uint32_t insert) {
  ctx.push32(0);
  call_guest_address(ctx, insert);
  return ctx.zf == 0;
}

// Line end: both words popped, the next line's edge row and row address;
// false when the polygon is done.
inline bool line_end(GuestContext& ctx) {
  ctx.edi = ctx.pop32();
  ctx.esi = ctx.pop32();
  ctx.esi += 4;
  ctx.edi += ctx.read32(Software::kFramePitch);
  const uint32_t left = ctx.read32(Software::kSpanLinesLeft) - 1;
  ctx.write32(Software::kSpanLinesLeft, left);
  return left != 0;
}

// The walk over the polygon's lines: `draw` draws a line just started (its
// span-buffer test included), `resume` goes on with the line an entry of the
// unrolled code was entered in; each answers false when a jump left the
// routine, which has then finished the polygon.
template <class Resume, class Draw>
void walk_lines(GuestContext& ctx, bool mid_line, Resume resume, Draw draw) {
  for (;;) {
    if (mid_line) {
      mid_line = false;
      if (!resume()) return;
    } else {
      line_start(ctx);
      if (!draw()) return;
    }
    if (!line_end(ctx)) return;
  }
}

// The line's runs from the RunList entry at EDX on, EDX following them:
// `draw(n)` for a visible run of n pixels, `skip(n)` for a hidden one; false
// when a jump left the routine.
template <class Draw, class Skip>
bool walk_runs(GuestContext& ctx, Draw draw, Skip skip) {
  for (;; ctx.edx += 4) {
    const int32_t entry = ctx.read_i32(ctx.edx);
    if (entry == 0) return true;
    if (!(entry < 0 ? draw(static_cast<uint32_t>(-entry)) : skip(static_cast<uint32_t>(entry)))) return false;
  }
}

// The row address and edge row of the line being drawn.
inline uint32_t line_row_address(const GuestContext& ctx) { return ctx.read32(ctx.esp); }
inline uint32_t line_edge_row(const GuestContext& ctx) { return ctx.read32(ctx.esp + 4); }

// The texture is made resident on the first line with something visible;
// false (the line skipped) while TouchTexture finds no slot for it.
inline bool texture_ready(GuestContext& ctx) {
  if (ctx.read32(Software::kSpanTexelBase) != 0) return true;
  ctx.push32(0);
  call_guest_address(ctx, TextureCache::kTouchTexture);
  return ctx.ebx != 0;
}

// The jump through entry `count` of the image's table at `table` (EAX twice
// the count), whose first `limit` entries are meant to be the routine's own
// `entries` (by the pixel count each finishes): the count whose work goes on
// in place, or -1 when the table named another address, which has finished
// the polygon.
template <size_t N>
int computed_jump(GuestContext& ctx, uint32_t table, const std::array<uint32_t, N>& entries, uint32_t count,
                  size_t limit = N) {
  ctx.eax = 2 * count;
  const uint32_t target = ctx.read32(table + 4 * count);
  for (size_t c = 0; c < limit; ++c)
    if (entries[c] == target) return static_cast<int>(c);
  call_guest_address(ctx, target);
  return -1;
}

// ---- the texture walk of the textured spans ----
// EBX the texel index (the slot's high half, BH v's texel row, BL u's texel
// column), EBP and ESI u and v rotated (fraction in the high half).
inline void start_texture_walk(GuestContext& ctx, uint32_t u, uint32_t v) {
  ctx.ebp = std::rotl(u, 16);
  ctx.esi = std::rotl(v, 16);
  ctx.ebx = static_cast<uint32_t>(ctx.read_i32(Software::kSpanTexelBase) >> 1);
  ctx.ebx = (ctx.ebx & 0xFFFF0000u) | ((ctx.esi & 0xFFu) << 8) | (ctx.ebp & 0xFFu);
}
// One step by rotated steps: the fraction's carry goes on into the texel's
// byte, which wraps at 256.
inline void texture_step(uint32_t& ebx, uint32_t& ebp, uint32_t& esi, uint32_t du, uint32_t dv) {
  uint32_t before = ebp;
  ebp += du;
  const uint32_t u = (ebx + (du & 0xFF) + (ebp < before ? 1 : 0)) & 0xFF;
  before = esi;
  esi += dv;
  const uint32_t v = ((ebx >> 8) + (dv & 0xFF) + (esi < before ? 1 : 0)) & 0xFF;
  ebx = (ebx & 0xFFFF0000u) | (v << 8) | u;
}
inline void texture_step(GuestContext& ctx, uint32_t du, uint32_t dv) { texture_step(ctx.ebx, ctx.ebp, ctx.esi, du, dv); }
inline uint16_t texel(const GuestContext& ctx) { return ctx.read16(2 * ctx.ebx); }

// An entry reached by a jump: the line's two words are on the stack and the
// return address into the driver above them. `body` finishes the polygon and
// pops the two words; the entry then returns to the driver.
template <uint32_t Address, auto Body>
void jumped_entry(GuestContext& ctx) {
  if (ctx.trace_entries) trace_hook(ctx, Address);
  Body(ctx);
  ctx.esp += 4;
}

// Registers the entries of a table for this build (none where it has no such
// routine).
template <size_t N>
bool register_entries(const std::array<uint32_t, N>& addresses, const std::array<GuestFn, N>& functions,
                      const char* name) {
  for (size_t c = 0; c < N; ++c)
    if (addresses[c] != kNone) RoutineRegistrar(addresses[c], functions[c], name);
  return true;
}

}  // namespace game::engine::ENGINE_NS
