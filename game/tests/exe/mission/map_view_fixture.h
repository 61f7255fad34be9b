// A fixture for the map view: a small map of planted cells with their ground
// objects, units and neighbour markers; a projection that maps world (x, y)
// to view (x / 100, y / 100) and puts points with world z below -1000 behind
// the camera; the blitter and the font recorded as (record, frame, x, y) and
// (text, x, y, colour); the game's jump tables planted in an order of the
// fixture's own, so that a routine that ignores them draws the wrong thing.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "crt/crt.h"
#include "exe/common/shared_texts.h"
#include "exe/display/blitter.h"
#include "exe/display/display.h"
#include "exe/display/fonts.h"
#include "exe/display/mouse.h"
#include "exe/engine_binding/camera.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/players/players.h"
#include "exe/scenes/scene_tables.h"
#include "exe/screens/ingame_controls.h"
#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/text_banks.h"
#include "exe/units/units.h"
#include "guest_test.h"
#include "loader/imports.h"

namespace game::exe::test {

inline constexpr uint32_t kViewCells = 0x08100000u;
inline constexpr uint32_t kViewObjects = 0x08200000u;   // one ground object per cell, 70 bytes each
inline constexpr uint32_t kViewUnits = 0x08300000u;     // unit records by id, 91 bytes each
inline constexpr uint32_t kViewMarkers = 0x08400000u;   // nine 64-byte hover markers
inline constexpr uint32_t kViewScene = 0x08500000u;     // scene objects, 66 bytes each
inline constexpr uint32_t kViewPictures = 0x08600000u;  // record n's picture set at + n * 0x1000
inline constexpr uint32_t kViewColours = 0x08700000u;   // record n's colour table at + n * 0x1000
inline constexpr uint32_t kViewPixels = 0x08800000u;
inline constexpr int32_t kViewPitch = 1280;
// Far below the projection's limit of -1000, so modest negative heights, such as the -319 of a
// label test, still project.
inline constexpr int32_t kViewBehind = -100000;          // world z of a point behind the camera

struct ViewBlit {
  int32_t record, frame, x, y;
  // Compares all four members, so comparing two vectors of blits checks the drawing order as well
  // as the contents.
  bool operator==(const ViewBlit&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const ViewBlit& b) {
  return os << "{" << b.record << ", " << b.frame << ", " << b.x << ", " << b.y << "}";
}
struct ViewText {
  std::string text;
  int32_t x, y;
  uint32_t colour;
  bool operator==(const ViewText&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const ViewText& t) {
  // The stream goes back to decimal after the colour; otherwise numbers printed later in the same
  // failure message would come out in hex.
  return os << "{\"" << t.text << "\", " << t.x << ", " << t.y << ", " << std::hex << t.colour << std::dec << "}";
}

class MapViewTest : public recomp::testkit::GuestTest {
 protected:
  MapViewTest() {
    plant32(kWsprintfASlot, plant_import("user32.dll!wsprintfA", recomp::user32_resolve("wsprintfA")));
    plant32(kSprintfSlot, recomp::crt_install_for_tests(ctx, 0x30000000u).at("sprintf"));
    plant_cstr(texts::kFormatOneNumber, "%d");
    plant_cstr(texts::kCellLabelBlank, ".");
    // The terrain texts lie four bytes apart: "A" to "J" in table order.
    const uint32_t terrain_texts[] = {0x4c18b0, 0x4c18ac, 0x4c18a8, 0x4c18a4, 0x4c18a0, 0x4bfb18,
                                      0x4c189c, 0x4c1898, 0x4c1894, 0x4c1890};
    char name = 'A';
    // A letter and its terminator take two bytes, so neighbouring texts four bytes apart do not
    // overwrite each other.
    for (uint32_t t : terrain_texts) plant_cstr(t, std::string(1, name++));
    plant_cstr(texts::kFormatOneText, "<%s>");
    for (uint32_t n = 0; n < kMapIconRecordCount; ++n) {
      // A record holds memory block numbers, not addresses: record 2 names blocks 12 and 22, whose
      // entries point to 0x08602000 and 0x08702000. The two number ranges stay apart as long as
      // there are at most ten records.
      plant32(map_icon_record(n), 10 + n);
      plant32(map_icon_record(n) + kMapIconColourTable, 20 + n);
      plant_block(static_cast<int32_t>(10 + n), kViewPictures + n * 0x1000);
      plant_block(static_cast<int32_t>(20 + n), kViewColours + n * 0x1000);
    }
    plant_tables();

    stand_in(GetMapCellBase, [](recomp::GuestContext&) { return kViewCells; });
    stand_in(GetMapCellCount, [this](recomp::GuestContext&) { return width * height; });
    stand_in(GetMapCell, [this](recomp::GuestContext&, uint32_t x, uint32_t y) {
      // The low byte alone counts, so a coordinate of -1 becomes 255 and, on these small maps,
      // gives null like any other cell outside.
      x &= 0xff;
      y &= 0xff;
      return x < static_cast<uint32_t>(width) && y < static_cast<uint32_t>(height) ? cell(x, y) : 0u;
    });
    stand_in(GetCellObject, [this](recomp::GuestContext&, uint32_t id) {
      // Ids are 16 bits wide. One past the last cell gives null, which is how a test makes a cell
      // without a ground object by planting 999.
      id &= 0xffff;
      return id < static_cast<uint32_t>(width * height) ? kViewObjects + id * kCellObjectSize : 0u;
    });
    // A record comes back for ids below 200 even when the unit is not in use; 250 and the empty
    // mark 0xffff give null.
    stand_in(GetUnit, [](recomp::GuestContext&, uint32_t id) { return id < 200 ? kViewUnits + id * kUnitRecordSize : 0u; });
    stand_in(ProjectToScreen, [](recomp::GuestContext& c, uint32_t point, uint32_t out) {
      // The test comes before the writes, so a point behind the camera leaves the output
      // untouched. A z of exactly -1000 still projects.
      if (c.read_i32(point + 8) < -1000) return 0;
      c.write32(out, static_cast<uint32_t>(c.read_i32(point) / 100));
      c.write32(out + 4, static_cast<uint32_t>(c.read_i32(point + 4) / 100));
      return 1;
    });
    stand_in(GetViewPosition, [this](recomp::GuestContext& c, uint32_t x, uint32_t y, uint32_t z) {
      c.write32(x, 1);
      c.write32(y, 2);
      // The height is the one part that varies: the tests get the far view's icons at 96000, the
      // near view's at 95999, and none at -1.
      c.write32(z, static_cast<uint32_t>(eye_z));
    });
    stand_in(SetClipRect, [this](recomp::GuestContext&, int32_t x, int32_t y, int32_t w, int32_t h) {
      clips.push_back({x, y, w, h});
    });
    stand_in(SetFontTarget, [](recomp::GuestContext&, int32_t, uint32_t, int32_t) { return 1; });
    stand_in(SetBlitPalette, [this](recomp::GuestContext&, uint32_t palette) {
      // Remembers whose colour table was set last; BlitClipped checks it, so a picture drawn with
      // another record's colours fails the test.
      palette_record = static_cast<int32_t>((palette - kViewColours) / 0x1000);
      return palette;
    });
    stand_in(GetPictureFrameWord28, [](recomp::GuestContext&, int32_t frame, uint32_t) { return frame; });
    // The hot spot of frame f is (f, 2f), so a hot spot taken from the wrong frame, or with x and
    // y swapped, shifts the blit. Frame 17 at view point (65, 39) is drawn at (48, 5).
    stand_in(GetPictureFrameWord32, [](recomp::GuestContext&, int32_t frame, uint32_t) { return 2 * frame; });
    stand_in(BlitClipped, [this](recomp::GuestContext&, uint32_t set, uint32_t frame, uint32_t pixels, int32_t pitch,
                                 int32_t x, int32_t y) {
      const auto record = static_cast<int32_t>((set - kViewPictures) / 0x1000);
      EXPECT_EQ(record, palette_record) << "the record's own colour table is current";
      EXPECT_EQ(pixels, kViewPixels);
      EXPECT_EQ(pitch, kViewPitch);
      blits.push_back({record, static_cast<int32_t>(frame & 0xff), x, y});
      return 1;
    });
    stand_in(DrawFontText, [this](recomp::GuestContext&, int32_t, uint32_t text, int32_t x, int32_t y, uint32_t,
                                  uint32_t colour, uint32_t, uint32_t, uint32_t, int32_t) {
      // Copies the text at the time of the call, so a label buffer reused for the next cell does
      // not change earlier entries.
      texts.push_back({recomp::read_guest_bytes_until_nul(ctx, text, 4096), x, y, colour});
      return 1;
    });
    stand_in(GetObjectModuleValue, [this](recomp::GuestContext&) { return markers_shown; });
    stand_in(GetHoverMarker, [](recomp::GuestContext&, int32_t n) { return kViewMarkers + 64u * static_cast<uint32_t>(n); });
    stand_in(GetHoverCell, [this](recomp::GuestContext& c, uint32_t x, uint32_t y) {
      c.write32(x, static_cast<uint32_t>(hover_x));
      c.write32(y, static_cast<uint32_t>(hover_y));
    });
    stand_in(FindListedObjectAt, [this](recomp::GuestContext& c, int32_t, int32_t, int32_t, int32_t, uint32_t index,
                                        uint32_t distance) {
      // The coordinates passed in are ignored: the test chooses the answer through found_index and
      // found_distance, and their zero defaults mean marker 0 at distance 0.
      c.write32(index, static_cast<uint32_t>(found_index));
      c.write32(distance, static_cast<uint32_t>(found_distance));
      return 1u;
    });
    stand_in(GetNeighbourCell, [this](recomp::GuestContext& c, int32_t d, int32_t x, int32_t y, uint32_t ox,
                                      uint32_t oy, int32_t) {
      // Directions 0 to 3 are the straight neighbours, starting at y - 1 and going on to x + 1; 4
      // to 7 are the diagonals, starting at (+1, -1). From (1, 1), direction 1 gives (2, 1). The
      // direction is not range-checked, and a neighbour off the map returns 0 with the outputs
      // unwritten.
      static constexpr int dx[] = {0, 1, 0, -1, 1, 1, -1, -1}, dy[] = {-1, 0, 1, 0, -1, 1, 1, -1};
      const int32_t nx = x + dx[d], ny = y + dy[d];
      if (nx < 0 || ny < 0 || nx >= width || ny >= height) return 0;
      c.write32(ox, static_cast<uint32_t>(nx));
      c.write32(oy, static_cast<uint32_t>(ny));
      return 1;
    });
    stand_in(GetMouseX, [](recomp::GuestContext&) { return 0; });
    stand_in(GetMouseY, [](recomp::GuestContext&) { return 0; });
    // Player 1 is the local player, so units put with owner 1 are the ones that show numbers.
    stand_in(GetCurrentPlayer, [](recomp::GuestContext&) { return uint8_t{1}; });
    stand_in(GetSceneObjectCount, [this](recomp::GuestContext&) { return scene_count; });
    // An index below the count gives the start of the table, whatever the index; further objects
    // are planted at steps of kSceneObjectSize from there. An empty table gives null.
    stand_in(GetSceneObject, [this](recomp::GuestContext&, int32_t i) { return i < scene_count ? kViewScene : 0u; });
  }

  void plant_block(int32_t index, uint32_t data) {
    plant32(memory_block_entry(index) + kBlockInUse, 1);
    plant32(memory_block_entry(index) + kBlockData, data);
  }
  // The game's tables in the fixture's own order (see the comment above).
  void plant_tables() {
    const uint32_t terrain[] = {0x41802f, 0x418039, 0x418043, 0x418052, 0x418063, 0x418074,
                                0x418080, 0x418091, 0x4180a2, 0x4180ae, 0x4180bf};
    // Entry 0 gets the last body and entry 10 the first; entry 5 keeps its own place.
    for (uint32_t i = 0; i < 11; ++i) plant32(kTerrainLabelTable + 4 * i, terrain[10 - i]);  // reversed
    const uint32_t bodies[] = {0x418254, 0x418263, 0x418274, 0x41827e, 0x418288, 0x418292, 0x41829c,
                               0x4182a6, 0x4182b0, 0x4182b7, 0x4182be, 0x4182c5, 0x4182cc, 0x4182da};
    // There are 14 bodies for 16 entries, so the last two repeat body 13, the one that draws
    // nothing.
    for (uint32_t i = 0; i < 16; ++i) plant32(kClassIconTable + 4 * i, bodies[i < 14 ? i : 13]);
    // The table has one byte per class, with class 1 at offset 0. This fill must come before the
    // loop below, which overwrites seven classes: class 40, at offset 39, gets index 10.
    for (uint32_t c = 1; c <= 100; ++c) plant8(kClassIconIndexTable + c - 1, 13);  // nothing
    for (auto [cls, index] : {std::pair{5, 0}, {6, 1}, {7, 2}, {8, 8}, {9, 12}, {10, 9}, {40, 10}}) {
      plant8(kClassIconIndexTable + static_cast<uint32_t>(cls) - 1, static_cast<uint8_t>(index));
    }
    const uint32_t owners[] = {0x41852a, 0x41852e, 0x418535, 0x41853c};
    for (uint32_t i = 0; i < 4; ++i) plant32(kOwnerIconTable + 4 * i, owners[3 - i]);  // owner 0: frame 3
    const uint32_t groups[] = {0x418b58, 0x418b5c, 0x418b63, 0x418b6a, 0x418b71, 0x418b78};
    // The groups wrap after six: directions 0 to 4 get groups 1 to 5, and directions 5, 6 and 7
    // get 0, 1 and 2.
    for (uint32_t d = 0; d < 8; ++d) plant32(kNeighbourGroupTable + 4 * d, groups[(d + 1) % 6]);  // d -> group d+1
  }

  // Row by row, using the current width. There is no range check, so cell(0, height) is the
  // address just past the last cell, which a test uses on purpose.
  uint32_t cell(int32_t x, int32_t y) const {
    return kViewCells + static_cast<uint32_t>(y * width + x) * kMapCellSize;
  }
  // A w x h map of plain cells (class 1), each with its ground object at
  // world (100 * (10 x + 5), 100 * (10 y + 5), 0): view point (10 x + 5, 10 y + 5).
  void plant_map(int32_t w, int32_t h) {
    width = w;
    height = h;
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t c = cell(x, y);
        guest_fill(ctx, c, 0, kMapCellSize);
        plant8(c + kCellClass, 1);
        // The same numbering as in object_of and GetCellObject, so a cell's id leads to the object
        // placed for it below. Cell (2, 0) stands at world (2500, 500), view point (25, 5).
        plant16(c + kCellGroundObjectId, static_cast<uint16_t>(y * w + x));
        plant16(c + kCellOccupantId, 0xffff);
        plant8(c + kCellGridX, static_cast<uint8_t>(x));
        plant8(c + kCellGridY, static_cast<uint8_t>(y));
        place_object(kViewObjects + static_cast<uint32_t>(y * w + x) * kCellObjectSize, 100 * (10 * x + 5),
                     100 * (10 * y + 5), 0);
      }
    }
  }
  // Ground objects, hover markers and scene objects all keep their position at these offsets, so
  // one helper serves the three.
  void place_object(uint32_t object, int32_t x, int32_t y, int32_t z) {
    plant32(object + 16, static_cast<uint32_t>(x));
    plant32(object + 20, static_cast<uint32_t>(y));
    plant32(object + 24, static_cast<uint32_t>(z));
  }
  uint32_t object_of(int32_t x, int32_t y) const {
    return kViewObjects + static_cast<uint32_t>(y * width + x) * kCellObjectSize;
  }
  // A unit in use standing on (x, y).
  uint32_t put_unit(uint16_t id, int32_t x, int32_t y, uint8_t owner) {
    const uint32_t unit = kViewUnits + id * kUnitRecordSize;
    guest_fill(ctx, unit, 0, kUnitRecordSize);
    plant8(unit + kUnitInUse, 1);
    plant8(unit + kUnitCellX, static_cast<uint8_t>(x));
    plant8(unit + kUnitCellY, static_cast<uint8_t>(y));
    plant8(unit + kUnitOwner, owner);
    plant16(cell(x, y) + kCellOccupantId, id);
    return unit;
  }

  // Clears the blits and texts so that each draw is judged alone, but not clips, where tests look
  // at the last entry. A cursor of (-1, -1) means no cursor cell. The result is the routine's own:
  // 1 when it finishes, 0 when an inconsistent cell stops it.
  int32_t draw(uint32_t label_mode = 0, int32_t cursor_x = -1, int32_t cursor_y = -1, int32_t class_icons = 1) {
    blits.clear();
    texts.clear();
    return call(DrawCellInfo, kViewPixels, kViewPitch, label_mode, kViewX, kViewY, kViewW, kViewH, cursor_x, cursor_y, 0,
                class_icons);
  }
  // The blits of one record.
  std::vector<ViewBlit> of_record(int32_t record) const {
    std::vector<ViewBlit> out;
    for (const ViewBlit& b : blits) if (b.record == record) out.push_back(b);
    return out;
  }

  // The view's corner differs in x and y, so a forgotten or swapped offset shows: view point (5,
  // 5) is drawn at (65, 39).
  static constexpr int32_t kViewX = 60, kViewY = 34, kViewW = 520, kViewH = 340;
  int32_t width = 0, height = 0;
  int32_t eye_z = 50000;
  int32_t markers_shown = 0;
  int32_t hover_x = 0, hover_y = 0, found_index = 0, found_distance = 0;
  int32_t scene_count = 0;
  // Starts at -1, which matches no record, so a blit before any colour table has been set fails.
  int32_t palette_record = -1;
  std::vector<ViewBlit> blits;
  std::vector<ViewText> texts;
  std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> clips;
};

}  // namespace game::exe::test
