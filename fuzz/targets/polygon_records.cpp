// Polygon records of a model's draw list as the software engine's polygon
// drivers read them (the colour word, the corner count, the vertex numbers,
// the shades, texture coordinates, ramp and texture indices), drawn through
// the real edge routines, span routines and span buffer, then the queue
// flushed. Input: the mode, the clipping variant, then the record. Whatever
// it holds, the drivers write only the frame, the engine's own data and the
// span pool; the span lists stay sorted and linked, and the pool and the
// RunList stay within their room.
#include <bit>

#include "engine/geometry/clipping.h"
#include "engine/textures/texture_cache.h"
#include "engine/software/software.h"
#include "engine/textures/texture_directory.h"
#include "fuzz_target.h"
#include "guest_test.h"
#include "little_endian.h"
#include "software_image.h"

namespace recomp::fuzz {
namespace {

namespace engine = game::engine::ENGINE_NS;
using Software = engine::Software;

// The record starts two bytes before this address. The entry point copies the input's colour word
// to kRecord - 2 and hands the driver kRecord itself, which is where the corner count lies.
constexpr uint32_t kRecord = 0x08100002u;
constexpr uint32_t kLists = 0x08000000u;
constexpr uint32_t kFrame = 0x08400000u, kFrameBytes = 1280 * 480, kGuardBytes = 0x10000;
constexpr uint32_t kPool = 0x08800000u, kSlot = 0x08c00000u;
constexpr uint32_t kRamps = 0x08e00000u;

// Stands in for the texture lookup: whatever texture a record names, the answer is the one slot at
// kSlot, given both in ebx and as the span texel base. Adding 4 to esp drops the return address,
// as the routine's own return would.
void touch_texture(GuestContext& ctx) {
  ctx.ebx = kSlot;
  ctx.write32(Software::kSpanTexelBase, kSlot);
  ctx.esp += 4;
}
void leave_as_is(GuestContext& ctx) { ctx.esp += 4; }  // a clipper that keeps every corner

struct Guest : testkit::GuestTest {
  using GuestTest::forget_fake_calls;
  void TestBody() override {}
  using testkit::GuestTest::ctx;

  Guest() {
    ctx.fpu_control = 0x0C7F;
    ctx.functions.set(engine::TextureCache::kTouchTexture, &touch_texture);
    for (uint32_t clipper : {engine::Clip::kClipPolygonStage1A, engine::Clip::kClipPolygonStage1B,
                             engine::Clip::kClipPolygonStage1C, engine::Clip::kClipPolygonStage2A,
                             engine::Clip::kClipPolygonStage2B, engine::Clip::kClipPolygonStage2C})
      ctx.functions.set(clipper, &leave_as_is);
    // List n holds n + 1 pointers to work vertices 36 bytes apart. For n = 3 it lies at kLists +
    // 384 and points at offsets 0, 36, 72 and 108.
    for (uint32_t n = 0; n <= engine::kMaxCorners; ++n) {
      ctx.write32(Software::kCornerListTable + 4 * n, kLists + 128 * n);
      for (uint32_t k = 0; k <= n; ++k) ctx.write32(kLists + 128 * n + 4 * k, Software::kPolygonWorkVertices + 36 * k);
    }
    // The routines the game's image puts in the slots.
    const uint32_t slots[14] = {Software::kScanEdgesA,  Software::kFillSpanSolid,       Software::kFillSpanHalf565,
                                Software::kScanEdgesD,  Software::kDrawSpansE,          Software::kScanEdgesC,
                                Software::kDrawSpansTexturedB, Software::kScanEdgesB,   Software::kDrawSpansPerspectiveG,
                                Software::kDrawSpansPerspectiveA, Software::kScanEdgesB, Software::kDrawSpansTexturedC,
                                Software::kDrawSpansBlendH, Software::kDrawSpansBlendI};
    for (uint32_t s = 0; s < 14; ++s) ctx.write32(Software::kSpanRoutineSlots + 4 * s, slots[s]);
    engine::plant_software_image(ctx);
    ctx.write32(Software::kFrameOrigin, kFrame);
    // 640 columns of two bytes make the 1280-byte pitch, and 480 such lines make kFrameBytes. The
    // guard bytes begin right after the last line, so these values must change together.
    ctx.write32(Software::kFramePitch, 1280);
    ctx.write32(Software::kViewHeight, 480);
    ctx.write32(Software::kLastColumn, 639);
    ctx.write32(Software::kLastLine, 479);
    ctx.write32(Software::kSpanPoolBase, kPool);
    ctx.write_f32(Software::kNearDepthThreshold, 2.0f);
    ctx.write32(engine::Textures::kTextureCount, 10);
    for (uint32_t r = 0; r < engine::kShadeRamps; ++r) ctx.write32(Software::kShadeRampTable + 4 * r, kRamps);
    for (uint32_t i = 0; i < game::engine::kToleranceEntries; ++i) ctx.write32(Software::kToleranceTable2 + 4 * i, 0);
    ctx.write32(Software::kCurrentToleranceTable, Software::kToleranceTable2);
    call(Software::kInitSpanLists);
    call(Software::kBuildReciprocalTables);
    call(Software::kBuildBlendTables565);
    // 64 vertices in and round the view, at depths 1 to 5.
    uint32_t seed = 7;
    for (uint32_t i = 0; i < 64; ++i) {
      seed = seed * 1103515245u + 12345u;
      const float x = static_cast<float>(static_cast<int32_t>(seed >> 8) % 800 - 80);
      const float y = static_cast<float>(static_cast<int32_t>(seed >> 16) % 600 - 60);
      const float z = 1.0f + static_cast<float>(seed % 5);
      ctx.write_f32(Software::kScreenVertexTable + 8 * i, std::max(0.0f, std::min(x, 639.0f)));
      ctx.write_f32(Software::kScreenVertexTable + 8 * i + 4, std::max(0.0f, std::min(y, 479.0f)));
      ctx.write_f32(Software::kViewVertexTable + 16 * i + 4, z);
      ctx.write_f32(Software::kViewVertexTable + 16 * i + 12, 1.0f / z);
    }
  }
  // The pushed zero is the return address that the guest routine pops, so a balanced routine
  // leaves esp as it was before the call.
  void call(uint32_t address) {
    ctx.push32(0);
    call_guest_address(ctx, address);
  }
};

Guest& guest() {
  static Guest g;
  return g;
}

using recomp::testkit::le16;

// Walks each line's list from its left sentinel to its right one, through the next link at +16.
// The step limit turns a circular list into a failure instead of an endless loop, and a node's
// address is checked before anything is read from it.
bool lists_sound(GuestContext& ctx) {
  for (uint32_t y = 0; y < 480; ++y) {
    uint32_t prev = Software::kSpanLeftSentinels + 28 * y;
    int32_t last = ctx.read_i32(prev + 4);
    for (uint32_t steps = 0, r = ctx.read32(prev + 16); r != Software::kSpanRightSentinels + 28 * y; r = ctx.read32(r + 16)) {
      if (++steps > 30000 || r < kPool || r >= kPool + game::engine::kSpanPoolBytes) return false;
      // The back link must name the node just left, and a span must start beyond the previous
      // one's last column: after 10 to 20, the next may start at 21 but not at 20.
      if (ctx.read32(r + 20) != prev || ctx.read_i32(r) <= last || ctx.read_i32(r + 4) < ctx.read_i32(r)) return false;
      last = ctx.read_i32(r + 4);
      prev = r;
    }
  }
  return true;
}

}  // namespace

std::vector<std::string> seeds() {
  // The first two bytes choose the driver, and the halves follow in little-endian order: colour
  // word, corner count, then the rest of the record.
  auto record = [](uint8_t mode, uint8_t variant, std::vector<uint16_t> halves) {
    std::string s{static_cast<char>(mode), static_cast<char>(variant)};
    for (uint16_t h : halves) s += le16(h);
    return s;
  };
  return {record(0, 0, {0xF800, 3, 1, 2, 3}),
          record(1, 2, {0x1234, 4, 4, 5, 6, 7, 0x100, 0x200, 0x300, 0x400, 5}),
          record(2, 3, {7, 3, 8, 9, 10, 0, 0, 256, 0, 256, 256, 2, 0}),
          record(4, 0, {7, 3, 11, 12, 13, 0, 0, 64, 0, 64, 64, 2, 0}),
          record(5, 1, {7, 3, 14, 15, 16, 5, 5, 9, 9, 13, 13, 1, 0}),
          record(9, 0, {0xFFFF, 3, 17, 18, 19}),
          record(2, 0, {7, 3, 8, 9, 10, 0, 0, 256, 0, 256, 256, 2, 0xFFFF, 0xFFFF}),
          record(0, 0, {7, 0}),
          record(0, 0, {7, 25, 1, 2, 3})};
}

}  // namespace recomp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace recomp::fuzz;
  if (size < 4 || size > 4096) return 0;
  Guest& g = guest();
  g.forget_fake_calls();  // one fixture serves every input
  recomp::GuestContext& ctx = g.ctx;
  const int mode = data[0] % 10 + 1;
  const int variant = data[1] % 4;
  // Clears what a longer earlier input left behind. A record that claims 25 corners but gives
  // three vertex numbers then reads zeros for the others, so the result doesn't depend on earlier
  // runs.
  recomp::guest_fill(ctx, kRecord - 2, 0, 4100);
  recomp::copy_to_guest(ctx, kRecord - 2, data + 2, static_cast<uint32_t>(size - 2));
  recomp::guest_fill(ctx, kFrame + kFrameBytes, 0xA5, kGuardBytes);
  ctx.write32(Software::kSpanPassStamp, ctx.read32(Software::kSpanPassStamp) + 1);
  // Empties the queue, so the flush below doesn't meet polygons from the previous input.
  ctx.write32(Software::kQueuePointer, Software::kQueueBase);
  g.call(Software::kResetSpanLists);
  const uint32_t sp = ctx.esp, top = ctx.fpu_top;
  ctx.edx = kRecord;
  ctx.eax = 0;
  // A first byte of 23 gives mode 4, thus row 3 of the table; the remainders keep both indices in
  // range for any input.
  g.call(Software::kDrivers[mode - 1][variant]);
  g.call(Software::kFlushPolygonsCore);
  FUZZ_CHECK(ctx.esp == sp);
  FUZZ_CHECK(ctx.fpu_top == top);
  for (uint32_t i = 0; i < kGuardBytes; ++i) FUZZ_CHECK(ctx.read8(kFrame + kFrameBytes + i) == 0xA5);
  // The subtraction is unsigned, so a pool pointer below kPool wraps to a huge value and fails the
  // same check as one past the end.
  const uint32_t used = ctx.read32(Software::kSpanPoolNext) - kPool;
  FUZZ_CHECK(used <= game::engine::kSpanPoolBytes);
  FUZZ_CHECK(lists_sound(ctx));
  return 0;
}
