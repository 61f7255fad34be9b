// A small map planted straight into guest memory for the tests of the map
// passes: the grid globals, plain cells as InitMapCells leaves them, one
// ground object per cell served by a stand-in GetCellObject, and the two
// neighbour jump tables laid out as the game's switches are.
#pragma once

#include <cstdint>

#include "exe/map/map.h"
#include "exe/scenes/scene_tables.h"
#include "shell/shell_test.h"

namespace game::exe::test {

class MapTest : public ShellTest {
 protected:
  static constexpr uint32_t kCells = 0x09000000u;
  static constexpr uint32_t kCellObjects = 0x09100000u;

  // Case bodies of the two neighbour switches, lowest address first in the
  // order the bodies follow one another in the code.
  static constexpr uint32_t kNeighbourBody = 0x430900u;  // + 0x10 x body
  static constexpr uint32_t kDiagonalBody = 0x430500u;

  MapTest() {
    plant_neighbour_tables({1, 0, 3, 2, 6, 4, 7, 5}, {3, 0, 1, 2});
    stand_in(GetCellObject, [this](recomp::GuestContext&, uint32_t id) {
      id &= 0xffff;
      return id < object_count ? kCellObjects + kCellObjectSize * id : 0u;
    });
  }

  // Table entry d names body neighbour[d] of GetNeighbourCell's switch (0..3
  // the edge steps (-1, 0), (0, +1), (+1, 0), (0, -1); 4..7 the diagonals
  // (-1, +1), (-1, -1), (+1, -1), (+1, +1)), and entry d - 4 body diagonal[d - 4]
  // of IsDiagonalStepFree's (flanking pairs (0, 1), (0, 3), (2, 1), (2, 3)).
  // The default numbering is the one the unit facings use: 0 is +y, 1 -x,
  // 2 -y, 3 +x, 4 (+1, -1), 5 (-1, +1), 6 (+1, +1), 7 (-1, -1).
  void plant_neighbour_tables(std::initializer_list<uint32_t> neighbour, std::initializer_list<uint32_t> diagonal) {
    uint32_t d = 0;
    for (uint32_t body : neighbour) plant32(kNeighbourJumpTable + 4 * d++, kNeighbourBody + 0x10 * body);
    d = 0;
    for (uint32_t body : diagonal) plant32(kDiagonalJumpTable + 4 * d++, kDiagonalBody + 0x10 * body);
  }

  // A width x height map of plain cells; ground object i of cell i stands at
  // (x x 3200, y x 3200, 0).
  void plant_map(int32_t width, int32_t height) {
    width_ = width;
    plant32(kMapWidth, static_cast<uint32_t>(width));
    plant32(kMapHeight, static_cast<uint32_t>(height));
    plant32(kMapCellCount, static_cast<uint32_t>(width * height));
    plant32(kMapCellArray, kCells);
    object_count = static_cast<uint32_t>(width * height);
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t c = cell(x, y);
        const auto id = static_cast<uint16_t>(y * width + x);
        plant_bytes(c, {kCellPlain, 0, 0, 0, 0, 0, 0, 0xff, 0xff, static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0,
                        0, 0, 0, kNoLink, kNoLink, kNoLink, 0, kNoLink, kNoLink, 0, 0});
        plant16(c + kCellGroundObjectId, id);
        const uint32_t o = object(x, y);
        plant32(o + kCellObjectX, static_cast<uint32_t>(x * kCellSpacing));
        plant32(o + kCellObjectY, static_cast<uint32_t>(y * kCellSpacing));
        plant32(o + kCellObjectZ, 0);
      }
    }
  }

  uint32_t cell(int32_t x, int32_t y) const {
    return kCells + static_cast<uint32_t>(y * width_ + x) * kMapCellSize;
  }
  uint32_t object(int32_t x, int32_t y) const {
    return kCellObjects + kCellObjectSize * static_cast<uint32_t>(y * width_ + x);
  }
  uint8_t byte(int32_t x, int32_t y, uint32_t field) { return ctx.read8(cell(x, y) + field); }
  void set_byte(int32_t x, int32_t y, uint32_t field, uint8_t value) { plant8(cell(x, y) + field, value); }
  int32_t height(int32_t x, int32_t y) { return ctx.read_i32(cell(x, y) + kCellGroundHeight); }
  void set_height(int32_t x, int32_t y, int32_t h) { plant32(cell(x, y) + kCellGroundHeight, static_cast<uint32_t>(h)); }
  int32_t object_z(int32_t x, int32_t y) { return ctx.read_i32(object(x, y) + kCellObjectZ); }

  uint32_t object_count = 0;  // GetCellObject answers ids below this

 private:
  int32_t width_ = 0;
};

}  // namespace game::exe::test
