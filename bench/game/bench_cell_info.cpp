// One frame of the map view's information layer: DrawCellInfo over a 42 x 42
// map in icon mode (every cell in front of the camera, a unit on every
// seventh cell, class icons on), and in a label mode. The engine's projection
// and the scene tables stand in as small host functions; the blit itself
// returns at once, so the figure is the walk's own cost, in microseconds per
// frame.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "../guest_world.h"
#include "cpu/dispatch.h"
#include "cpu/guest_context.h"
#include "cpu/routine.h"
#include "exe/common/format_imports.h"
#include "exe/common/shared_texts.h"
#include "exe/display/blitter.h"
#include "exe/display/fonts.h"
#include "exe/engine_binding/camera.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/scenes/scene_tables.h"
#include "exe/shell/memory_blocks.h"
#include "exe/units/units.h"
#include "loader/imports.h"

namespace {
using namespace recomp;
using namespace game::exe;

// Draws the information layer of a planted 42 x 42 map again and again, in label mode 0 for icons
// and 1 for labels. World puts host functions at the addresses of the object lookup, projection,
// camera, blit and font routines, and plant_map writes the tables, cells and units that
// DrawCellInfo reads. run builds a new World, tries one frame outside the timing and goes on to
// the timed loop only if that frame returned 1.
constexpr int32_t kSide = 42;
constexpr uint32_t kCells = 0x08000000u;
constexpr uint32_t kObjects = 0x08100000u;
constexpr uint32_t kUnits = 0x08200000u;
constexpr uint32_t kPictures = 0x08300000u;
constexpr uint32_t kColours = 0x08400000u;
constexpr uint32_t kPixels = 0x08500000u;

// Removes only the return address, so it suits routines whose caller takes the arguments off the
// stack; with a callee-cleaned routine ESP would drift at each call.
void returns_one(GuestContext& ctx) {
  ctx.eax = 1;
  ctx.esp += 4;
}

void cell_object(GuestContext& ctx) {
  GetCellObject_routine::Shape::serve(ctx, [](GuestContext&, uint32_t id) {
    // Only the low 16 bits of the argument form the id, so 0x12340005 finds object 5. An id past
    // the last cell gives 0 instead of an address beyond the planted objects.
    id &= 0xffff;
    return id < kSide * kSide ? kObjects + id * kCellObjectSize : 0u;
  });
}
void project(GuestContext& ctx) {
  ProjectToScreen_routine::Shape::serve(ctx, [](GuestContext& c, uint32_t point, uint32_t out) {
    // A plain division takes the place of perspective. Objects are planted 1200 apart across and
    // 800 down, so neighbouring cells land 12 and 8 pixels apart, and cell (41, 41) at (492, 328).
    c.write32(out, static_cast<uint32_t>(c.read_i32(point) / 100));
    c.write32(out + 4, static_cast<uint32_t>(c.read_i32(point + 4) / 100));
    return 1;
  });
}
void view_position(GuestContext& ctx) {
  // Writes only the third output; the other two keep what the caller had in them.
  GetViewPosition_routine::Shape::serve(ctx, [](GuestContext& c, uint32_t, uint32_t, uint32_t z) {
    c.write32(z, 50000);
  });
}
void markers_not_shown(GuestContext& ctx) {
  GetObjectModuleValue_routine::Shape::serve(ctx, [](GuestContext&) { return 0; });
}

struct World : bench::GuestWorld {
  World() {
    ctx.functions.set(GetCellObject.address, &cell_object);
    ctx.functions.set(ProjectToScreen.address, &project);
    ctx.functions.set(GetViewPosition.address, &view_position);
    ctx.functions.set(GetObjectModuleValue.address, &markers_not_shown);
    ctx.functions.set(BlitClipped.address, &returns_one);
    ctx.functions.set(DrawFontText.address, &returns_one);
    ctx.functions.set(SetFontTarget.address, &returns_one);
    plant_map();
  }

  void plant_map() {
    ctx.write32(kMapCellArray, kCells);
    ctx.write32(kMapCellCount, kSide * kSide);
    ctx.write32(kMapWidth, kSide);
    ctx.write32(kMapHeight, kSide);
    ctx.write32(kUnitTableBase, kUnits);
    // Record n names two memory blocks, 10 + n for its picture and 20 + n for its colours, and
    // both are marked in use and given data. Record 2 gets block 12 at kPictures + 0x20000 and
    // block 22 at kColours + 0x2000.
    for (uint32_t n = 0; n < kMapIconRecordCount; ++n) {
      ctx.write32(map_icon_record(n), 10 + n);
      ctx.write32(map_icon_record(n) + kMapIconColourTable, 20 + n);
      for (auto [index, data] : {std::pair{10 + n, kPictures + n * 0x10000}, {20 + n, kColours + n * 0x1000}}) {
        ctx.write32(memory_block_entry(static_cast<int32_t>(index)) + kBlockInUse, 1);
        ctx.write32(memory_block_entry(static_cast<int32_t>(index)) + kBlockData, data);
      }
    }
    // The class tables: every class body draws icon 1 = 43.
    for (uint32_t i = 0; i < 16; ++i) ctx.write32(kClassIconTable + 4 * i, 0x41827eu);
    for (uint32_t c = 0; c < 100; ++c) ctx.write8(kClassIconIndexTable + c, 0);
    for (uint32_t i = 0; i < 11; ++i) ctx.write32(kTerrainLabelTable + 4 * i, 0x41802fu);
    ctx.write8(texts::kCellLabelBlank, 0);
    int32_t units = 0;
    for (int32_t y = 0; y < kSide; ++y) {
      for (int32_t x = 0; x < kSide; ++x) {
        const auto i = static_cast<uint32_t>(y * kSide + x);
        const uint32_t cell = kCells + i * kMapCellSize;
        // Classes run from 1 to 90, within the 100 entries of the class index table filled above.
        ctx.write8(cell + kCellClass, static_cast<uint8_t>(1 + i % 90));
        // The object id is the cell's own index, which cell_object turns back into the address of
        // the record written below.
        ctx.write16(cell + kCellGroundObjectId, static_cast<uint16_t>(i));
        // Empty by default; the unit branch below overwrites it, so this write has to come first.
        ctx.write16(cell + kCellOccupantId, 0xffff);
        ctx.write8(cell + kCellGridX, static_cast<uint8_t>(x));
        ctx.write8(cell + kCellGridY, static_cast<uint8_t>(y));
        const uint32_t object = kObjects + i * kCellObjectSize;
        ctx.write32(object + 16, static_cast<uint32_t>(1200 * x));
        ctx.write32(object + 20, static_cast<uint32_t>(800 * y));
        ctx.write32(object + 24, 0);
        // 252 cells are multiples of 7, so the second test keeps the units within the unit table.
        // As 42 is itself a multiple of 7, the units stand in columns 0, 7, 14 and so on to 35.
        if (i % 7 == 0 && units < kUnitSlotCount) {
          const uint32_t unit = kUnits + static_cast<uint32_t>(units) * kUnitRecordSize;
          ctx.write8(unit + kUnitInUse, 3);
          ctx.write8(unit + kUnitMovesLeft, 1);
          ctx.write8(unit + kUnitCellX, static_cast<uint8_t>(x));
          ctx.write8(unit + kUnitCellY, static_cast<uint8_t>(y));
          ctx.write8(unit + kUnitOwner, 0);
          // The increment comes last, after the record's fields, so the cell gets the id of the
          // unit just written.
          ctx.write16(cell + kCellOccupantId, static_cast<uint16_t>(units++));
        }
      }
    }
    // Registers the host's wsprintfA as an import and stores the slot's address where guest code
    // looks for it, so calls through kWsprintfASlot can be dispatched.
    ctx.write32(kWsprintfASlot, register_import_slot(ctx.import_slots, "user32.dll!wsprintfA",
                                                     user32_resolve("wsprintfA")));
  }
};

void run(benchmark::State& state, uint32_t label_mode) {
  World world;
  // The arguments are those of the timed call, so a frame that stops early is reported as an error
  // and not timed as a fast one.
  if (DrawCellInfo(world.ctx, kPixels, 1280, label_mode, 60, 34, 520, 340, 20, 20, 0, 1) != 1) {
    state.SkipWithError("the frame stopped at an inconsistent cell");
    return;
  }
  for (auto _ : state) {
    const int32_t r = DrawCellInfo(world.ctx, kPixels, 1280, label_mode, 60, 34, 520, 340, 20, 20, 0, 1);
    benchmark::DoNotOptimize(r);
  }
  // A plain count beside the time, not a rate: the time stays that of a whole frame.
  state.counters["cells"] = kSide * kSide;
}

void BM_DrawCellInfoIcons(benchmark::State& state) { run(state, 0); }
void BM_DrawCellInfoLabels(benchmark::State& state) { run(state, 1); }
BENCHMARK(BM_DrawCellInfoIcons)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawCellInfoLabels)->Unit(benchmark::kMicrosecond);

}  // namespace
