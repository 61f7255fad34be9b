// Tests of the unit module: a fixture with a unit table made by
// CreateUnitTable, a small planted map of 12 x 6 cells served by stand-ins of
// the map accessors, a table of 3D-instance records, the player globals read
// through stand-ins of their accessors, and recording fakes for the scene
// tables and the unit rules. Units are written straight into their slots
// with put_unit, or placed through PlaceUnit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exe/map/map.h"
#include "exe/players/players.h"
#include "exe/units/units.h"
#include "shell/shell_test.h"

namespace game::exe::test {

inline constexpr uint32_t kTestCells = 0x08100000u;
inline constexpr uint32_t kTestInstances = 0x08200000u;  // 201 records of 77 bytes
inline constexpr uint32_t kTestInstanceSize = 77;
inline constexpr int32_t kTestMapWidth = 12;
inline constexpr int32_t kTestMapHeight = 6;

class UnitsTest : public ShellTest {
 protected:
  UnitsTest();

  uint32_t cell(int32_t x, int32_t y) const {
    return kTestCells + static_cast<uint32_t>(y * kTestMapWidth + x) * kMapCellSize;
  }
  uint16_t occupant(int32_t x, int32_t y) { return ctx.read16(cell(x, y) + kCellOccupantId); }
  uint32_t unit(uint32_t id) { return unit_record(ctx, id); }
  uint8_t field(uint32_t id, uint32_t offset) { return ctx.read8(unit(id) + offset); }
  uint32_t instance(uint32_t n) const { return kTestInstances + kTestInstanceSize * n; }

  // A unit in use in slot `id` on cell (x, y), with an active instance of
  // its own number; returns the record.
  uint32_t put_unit(uint32_t id, int32_t x, int32_t y, uint8_t owner, uint8_t type = 0);
  // Takes the unit out of its slot as a free record, leaving its cell.
  void free_slot(uint32_t id) { ctx.write8(unit(id) + kUnitInUse, 0); }
  void set_type(uint8_t type, uint32_t offset, uint8_t value) { plant8(unit_type_record(type) + offset, value); }
  void set_class(uint8_t cls, uint32_t offset, uint8_t value) { plant8(unit_class_record(cls) + offset, value); }
  // The whole table as bytes.
  std::string table_bytes() { return guest_bytes(ctx.read32(kUnitTableBase), kUnitTableBytes); }

  // Player globals.
  bool multi_side = false;
  void set_slots(uint8_t count, const std::vector<int32_t>& states);

  // Fakes of the scene tables and the unit module's other routines; each
  // answers 1 until told otherwise.
  recomp::testkit::Fake* reset_model_slots = nullptr;  // clears ModelSlotIndex of units in use
  recomp::testkit::Fake* rebuild_instances = nullptr;
  recomp::testkit::Fake* remove_instance = nullptr;
  recomp::testkit::Fake* cells_free = nullptr;
  recomp::testkit::Fake* release_sound = nullptr;
  // SetUnitCells: writes the value into the unit's own cell (or the given
  // one); `set_cells_result` 0 makes it refuse without writing.
  uint32_t set_cells_result = 1;
  std::vector<std::vector<uint32_t>> set_cells_calls;  // id, value, cell
};

}  // namespace game::exe::test
