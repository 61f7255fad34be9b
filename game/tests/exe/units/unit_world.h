// A small synthetic world for the unit module's tests: a map of packed cells
// and a unit table in guest memory, with stand-ins for the map and unit
// accessors the routines call (GetMapCell, GetNeighbourCell, GetUnit), so the
// tests depend only on the routines under test.
#pragma once

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "exe/map/map.h"
#include "exe/units/units.h"
#include "guest_test.h"

namespace game::exe::test {

class UnitWorldTest : public recomp::testkit::GuestTest {
 protected:
  static constexpr uint32_t kCells = 0x09000000u;
  static constexpr uint32_t kUnits = 0x09100000u;
  // Scratch words the tests hand to the routines.
  static constexpr uint32_t kOutX = 0x09200000u;
  static constexpr uint32_t kOutY = 0x09200010u;

  UnitWorldTest() {
    make_map(5, 5);
    plant32(kUnitTableBase, kUnits);
    stand_in(GetMapCell, [this](recomp::GuestContext&, uint32_t x, uint32_t y) -> uint32_t {
      map_asks.emplace_back(x, y);
      const int32_t cx = x & 0xFF, cy = y & 0xFF;
      return cx < width && cy < height ? cell(cx, cy) : 0u;
    });
    stand_in(GetNeighbourCell, [this](recomp::GuestContext& c, int32_t direction, int32_t x, int32_t y,
                                      uint32_t out_x, uint32_t out_y, int32_t allow_diagonal) -> int32_t {
      static constexpr int32_t kSteps[8][2] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1},
                                               {-1, 1}, {-1, -1}, {1, -1}, {1, 1}};
      if (static_cast<uint32_t>(direction) > 7) return 0;
      if (direction >= 4 && allow_diagonal == 0) return 0;
      int32_t nx = x + kSteps[direction][0], ny = y + kSteps[direction][1];
      int32_t inside = 1;
      if (nx < 0) nx = 0, inside = 0;
      else if (ny < 0) ny = 0, inside = 0;
      else if (nx >= width) nx = width - 1, inside = 0;
      else if (ny >= height) ny = height - 1, inside = 0;
      c.write32(out_x, static_cast<uint32_t>(nx));
      c.write32(out_y, static_cast<uint32_t>(ny));
      return inside;
    });
    stand_in(GetUnit, [this](recomp::GuestContext& c, uint32_t id) -> uint32_t {
      return id < 200 && c.read8(unit(id) + kUnitInUse) != 0 ? unit(id) : 0u;
    });
  }

  // A fresh map of w x h plain, flat, free cells of terrain 0 without decorations.
  void make_map(int32_t w, int32_t h) {
    width = w;
    height = h;
    plant32(kMapCellArray, kCells);
    plant32(kMapWidth, static_cast<uint32_t>(w));
    plant32(kMapHeight, static_cast<uint32_t>(h));
    plant32(kMapCellCount, static_cast<uint32_t>(w * h));
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t c = cell(x, y);
        recomp::guest_fill(ctx, c, 0, kMapCellSize);
        plant8(c + kCellClass, 1);
        plant16(c + kCellOccupantId, kNoUnit);
        plant8(c + kCellGridX, static_cast<uint8_t>(x));
        plant8(c + kCellGridY, static_cast<uint8_t>(y));
        plant8(c + kCellDecorIndex, 255);
        plant8(c + kCellDecorKind, 255);
      }
  }

  uint32_t cell(int32_t x, int32_t y) const {
    return kCells + static_cast<uint32_t>(y * width + x) * kMapCellSize;
  }
  uint16_t occupant_of(int32_t x, int32_t y) { return ctx.read16(cell(x, y) + kCellOccupantId); }
  static uint32_t unit(uint32_t id) { return kUnits + kUnitRecordSize * id; }

  // Unit `id` in use on (x, y), standing in that cell's occupant word.
  uint32_t add_unit(uint32_t id, int32_t x, int32_t y, uint8_t type = 1, uint8_t owner = 0) {
    const uint32_t u = unit(id);
    recomp::guest_fill(ctx, u, 0, kUnitRecordSize);
    plant8(u + kUnitInUse, 1);
    plant8(u + kUnitCellX, static_cast<uint8_t>(x));
    plant8(u + kUnitCellY, static_cast<uint8_t>(y));
    plant8(u + kUnitId, static_cast<uint8_t>(id));
    plant8(u + kUnitOwner, owner);
    plant8(u + kUnitTypeIndex, type);
    if (x >= 0 && y >= 0 && x < width && y < height) plant16(cell(x, y) + kCellOccupantId, static_cast<uint16_t>(id));
    return u;
  }

  int32_t width = 0, height = 0;
  // Every position GetMapCell was asked for.
  std::vector<std::pair<uint32_t, uint32_t>> map_asks;
};

}  // namespace game::exe::test
