// Display states and what units see: one state into the record and its
// instance, the store and restore of all states, a single unit's sight and
// sensors, contacts of ownerless units, the full recomputation for a viewing
// player, the facing arc and turning a unit.
#include <set>

#include "exe/scenes/scene_tables.h"
#include "exe/rules/unit_rules.h"
#include "exe/units/unit_values.h"
#include "units/units_test.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

class UnitSight : public UnitsTest {
 protected:
  UnitSight() {
    // Line measures: 100 to the units in `clear`, 255 (no clear line) to the others.
    stand_in(CheckFireLines, [this](GuestContext& c, int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2,
                                      int32_t z2, int32_t mode, uint32_t measure_out) -> int32_t {
      // The call is recorded before the failure check, so a refused line test is listed too.
      lines.push_back({x1, y1, z1, x2, y2, z2, mode});
      if (!line_result) return 0;
      // The target is whoever the end cell names as its occupant, so a unit is only found here if
      // the map cell carries its id.
      const uint32_t target = c.read16(map_cell_address(c, x2, y2) + kCellOccupantId);
      c.write32(measure_out, clear.count(target) ? 100u : 255u);
      return 1;
    });
    stand_in(GetUnitSizeScaled, [](GuestContext& c, uint32_t u) -> int32_t {
      // The height grows by 160 per step of the type's size class: class 2 gives 320, class 5
      // gives 800.
      return 160 * c.read8(unit_type_record(c.read8(u + kUnitTypeIndex)) + kTypeSizeClass);
    });
    restore_kinds = &fake(RestoreTaggedUnitKinds.address);
  }
  // The viewer: unit 0 of player 0 on (0, 2) with the given sensor bytes.
  uint32_t viewer(uint8_t short_sensor, uint8_t long_sensor) {
    // put_unit wipes slot 0 and leaves it hidden, so the sensor bytes and the shown state have to
    // be planted after it.
    const uint32_t u = put_unit(0, 0, 2, 0);
    plant8(u + kUnitOrderFlags, short_sensor);
    plant8(u + kUnitLongSensor, long_sensor);
    plant8(u + kUnitDisplayState, kDisplayShown);
    return u;
  }
  int32_t sight(uint32_t u, uint32_t x, uint32_t y) {
    // The result word starts at 0x77, so a later 0 proves that the routine itself wrote it.
    plant32(kWord, 0x77);
    return call(UpdateUnitSight, u, x, y, kWord);
  }
  uint8_t state(uint32_t id) { return field(id, kUnitDisplayState); }
  uint8_t instance_state(uint32_t id) { return ctx.read8(instance(id) + kInstanceState); }

  std::set<uint32_t> clear;
  bool line_result = true;
  std::vector<std::vector<int32_t>> lines;
  recomp::testkit::Fake* restore_kinds = nullptr;
};

// State 0 gives instance state 1, state 1 gives 3, and everything else is stored as 3 with
// instance state 2. The case 0x100 shows that the whole argument is compared: its low byte alone
// would be 0 and would show the unit.
TEST_F(UnitSight, ADisplayStateGoesIntoTheRecordAndTheInstance) {
  put_unit(8, 1, 1, 1);
  struct Case {
    uint32_t state;
    uint8_t record, instance;
  } cases[] = {{0, 0, 1}, {1, 1, 3}, {3, 3, 2}, {2, 3, 2}, {4, 3, 2}, {0x100, 3, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(call(SetUnitDisplayState, unit(8), c.state), 1) << c.state;
    EXPECT_EQ(state(8), c.record) << c.state;
    EXPECT_EQ(instance_state(8), c.instance) << c.state;
  }
  // A refused write leaves the record at 3, the value of the last case, so the record and its
  // instance cannot drift apart.
  plant8(instance(8) + kInstanceState, 0);  // the instance is not active
  EXPECT_EQ(call(SetUnitDisplayState, unit(8), 0u), 0);
  EXPECT_EQ(state(8), 3);
  plant8(instance(8) + kInstanceState, 2);
  plant8(unit(8) + kUnitInstance, 201);  // no such instance
  EXPECT_EQ(call(SetUnitDisplayState, unit(8), 0u), 0);
  // The valid instance number comes back first, so that the free slot is the only reason left for
  // the next refusal.
  plant8(unit(8) + kUnitInstance, 8);
  free_slot(8);
  EXPECT_EQ(call(SetUnitDisplayState, unit(8), 0u), 0);
  EXPECT_EQ(call(SetUnitDisplayState, 0u, 0u), 0);
}

// No slot of the new table is in use, so the round trip works only if the states are copied slot
// by slot without skipping free ones.
TEST_F(UnitSight, AllStatesAreStoredAndRestored) {
  for (uint32_t id = 0; id < 200; ++id) plant8(unit(id) + kUnitDisplayState, static_cast<uint8_t>(id % 4));
  free_slot(3);
  call(SaveUnitDisplayStates);
  for (uint32_t id = 0; id < 200; ++id) EXPECT_EQ(ctx.read8(kSavedUnitDisplayStates + id), id % 4);
  // 9 is none of the stored values 0 to 3, so a slot that the restore missed would show up.
  for (uint32_t id = 0; id < 200; ++id) plant8(unit(id) + kUnitDisplayState, 9);
  call(RestoreUnitDisplayStates);
  for (uint32_t id = 0; id < 200; ++id) EXPECT_EQ(state(id), id % 4) << id;
}

// Only a unit in use, in the sensed state and named by the cell counts. Coordinates are cut to
// their low byte: (0x103, 0x203) is read as (3, 3) and finds unit 4, while column 255 and row 6
// lie off the map.
TEST_F(UnitSight, SensedUnitOnACell) {
  put_unit(4, 3, 3, 1);
  plant8(unit(4) + kUnitDisplayState, kDisplaySensed);
  put_unit(5, 4, 3, 1);
  plant16(cell(5, 5) + kCellOccupantId, 9);  // a free slot
  struct Case {
    uint32_t x, y;
    int32_t result;
  } cases[] = {{3, 3, 1}, {0x103, 0x203, 1}, {4, 3, 0}, {2, 3, 0}, {5, 5, 0}, {255, 3, 0}, {3, 6, 0}};
  for (const Case& c : cases) EXPECT_EQ(call(IsSensedUnitOnCell, c.x, c.y), c.result) << c.x << "," << c.y;
}

// The viewer stands on column 0 of row 2, so the target's column is the distance. The short-range
// sensor turns a hidden unit into a sensed one up to distance 5. The long-range sensor shows units
// up to 5 and senses them at 6 and 7. At distance 7 with both sensors on, only the long one
// reaches, which gives state 1. No case moves a unit back to a less visible state.
TEST_F(UnitSight, SensorsReachUnitsWithoutAClearLine) {
  struct Case {
    uint8_t short_sensor, long_sensor;
    int32_t distance;
    uint8_t before, after;
  } cases[] = {
      {1, 0, 1, 3, 1}, {0, 1, 1, 3, 0}, {0, 0, 1, 3, 3}, {1, 1, 1, 3, 0},  // the long-range sensor wins
      {1, 0, 5, 3, 1}, {1, 0, 6, 3, 3}, {0, 1, 5, 1, 0}, {0, 1, 6, 3, 1},
      {0, 1, 7, 3, 1}, {0, 1, 8, 3, 3}, {1, 1, 7, 3, 1}, {1, 0, 1, 0, 0},  // shown stays shown
      {0, 1, 7, 0, 0}, {2, 2, 1, 3, 3},  // only 1 switches a sensor on
  };
  for (const Case& c : cases) {
    const uint32_t v = viewer(c.short_sensor, c.long_sensor);
    put_unit(1, c.distance, 2, 1);
    plant8(unit(1) + kUnitDisplayState, c.before);
    EXPECT_EQ(sight(v, 0, 2), 1);
    EXPECT_EQ(state(1), c.after) << int(c.short_sensor) << int(c.long_sensor) << " d " << c.distance;
    // The word stays 0 even where a sensor has shown the unit, so it does not count what sensors
    // find.
    EXPECT_EQ(ctx.read32(kWord), 0u);  // nothing seen
    // put_unit does not clear the cell a unit stood on before. Without this line the next distance
    // would leave two cells naming unit 1.
    plant16(cell(c.distance, 2) + kCellOccupantId, kNoUnit);
  }
}

// The eye and target heights are the ground height plus the unit's scaled size: 3200 + 160 * 2 =
// 3520 for the viewer and -6400 + 160 * 5 = -5600 for the target.
TEST_F(UnitSight, AClearLineShowsTheUnit) {
  set_type(3, kTypeSizeClass, 2);
  set_type(4, kTypeSizeClass, 5);
  const uint32_t v = viewer(0, 0);
  // The type is planted after viewer(), which always makes a unit of type 0.
  plant8(v + kUnitTypeIndex, 3);
  plant32(cell(2, 3) + kCellGroundHeight, 3200);
  plant32(cell(9, 4) + kCellGroundHeight, static_cast<uint32_t>(-6400));
  put_unit(1, 9, 4, 1, 4);
  clear.insert(1);
  EXPECT_EQ(sight(v, 2, 3), 1);  // seen from another cell than its own
  EXPECT_EQ(state(1), kDisplayShown);
  EXPECT_EQ(instance_state(1), kInstanceShown);
  EXPECT_EQ(ctx.read32(kWord), 1u);
  ASSERT_EQ(lines.size(), 1u);
  // The line starts at the cell passed in, (2, 3), and not at the viewer's own cell (0, 2).
  EXPECT_EQ(lines[0], (std::vector<int32_t>{2, 3, 3200 + 320, 9, 4, -6400 + 800, 1}));
  EXPECT_EQ(restore_kinds->count(), 0u);

  // A failing line test ends the pass.
  line_result = false;
  // Placing the unit again hides it. It is still listed in `clear`, so only the failed line test
  // can keep it hidden.
  put_unit(1, 9, 4, 1, 4);
  EXPECT_EQ(sight(v, 2, 3), 0);
  EXPECT_EQ(state(1), kDisplayHidden);
}

// Each row holds a unit kind and the number of alerts expected: kinds 8, 5 and 6 cause one, kinds
// 7 and 0 none. The alert is a call of RestoreTaggedUnitKinds with the unit's group tag.
TEST_F(UnitSight, SeenOwnerlessUnitsAlertTheirGroup) {
  const uint32_t v = viewer(0, 0);
  const uint8_t kinds[][2] = {{8, 1}, {5, 1}, {6, 1}, {7, 0}, {0, 0}};
  for (const auto& k : kinds) {
    put_unit(1, 4, 4, kNoOwner);
    plant8(unit(1) + kUnitKind, k[0]);
    plant8(unit(1) + kUnitGroupTag, 0x2c);
    clear.insert(1);
    // The fake counts over the whole test, so each round compares with the count taken just before
    // it.
    const size_t before = restore_kinds->count();
    EXPECT_EQ(sight(v, 0, 2), 1);
    EXPECT_EQ(restore_kinds->count() - before, k[1]) << int(k[0]);
    if (k[1]) {
      EXPECT_EQ(restore_kinds->last().arg(1), 0x2cu);
    }
  }
  // A player's unit of such a kind alerts nobody.
  put_unit(1, 4, 4, 2);
  // put_unit has zeroed the record, so the kind must be planted again. Otherwise the missing alert
  // would come from kind 0 and not from the owner.
  plant8(unit(1) + kUnitKind, 8);
  const size_t before = restore_kinds->count();
  sight(v, 0, 2);
  EXPECT_EQ(restore_kinds->count(), before);
}

TEST_F(UnitSight, OwnUnitsAndKind2TypesAreLeftAloneButTypes61And62AreShown) {
  set_type(30, kTypeKind, kTypeKindStays);
  const uint32_t v = viewer(1, 1);
  put_unit(1, 1, 2, 0);            // own side
  put_unit(2, 0, 3, 1, 30);        // kind 2
  put_unit(3, 1, 3, 0, 61);        // own side, type 61
  // Distance 9 is beyond the long-range sensor's 7 cells, so only the type can make this unit
  // visible.
  put_unit(4, 9, 5, 1, 62);        // far away, type 62
  put_unit(5, 2, 2, 1, 63);        // type 63 is an ordinary unit here
  EXPECT_EQ(sight(v, 0, 2), 1);
  EXPECT_EQ(state(1), kDisplayHidden);
  EXPECT_EQ(state(2), kDisplayHidden);
  EXPECT_EQ(state(3), kDisplayShown);
  EXPECT_EQ(state(4), kDisplayShown);
  EXPECT_EQ(state(5), kDisplayShown);  // by the long-range sensor
  // Units that are skipped or shown by their type never reach the line test.
  EXPECT_EQ(lines.size(), 1u);         // for unit 5 only
  EXPECT_EQ(ctx.read32(kWord), 0u);
}

// The pass goes up through the slots and each new contact counts at once for the units after it.
// Unit 3 turns sensed first, so unit 7 beside it finds a sensed neighbour and stays hidden.
TEST_F(UnitSight, HiddenOwnerlessUnitsBecomeContactsUnlessASensedUnitStandsBeside) {
  const uint32_t v = viewer(0, 0);
  put_unit(3, 6, 4, kNoOwner);
  put_unit(7, 7, 4, kNoOwner);   // beside unit 3
  // A neighbour coordinate of -1 becomes 255 in the map accessor's low byte, which is past the 12
  // columns, so no cell is returned.
  put_unit(9, 0, 0, kNoOwner);   // at the corner: neighbours off the map
  put_unit(11, 10, 0, 1);        // hidden but a player's
  put_unit(12, 11, 5, kNoOwner);
  plant8(unit(12) + kUnitDisplayState, kDisplayShown);
  EXPECT_EQ(sight(v, 0, 2), 1);
  EXPECT_EQ(state(3), kDisplaySensed);
  EXPECT_EQ(state(7), kDisplayHidden);  // its neighbour in the lower slot became a contact first
  EXPECT_EQ(state(9), kDisplaySensed);
  EXPECT_EQ(state(11), kDisplayHidden);
  EXPECT_EQ(state(12), kDisplayShown);

  // A sensed unit on any of the eight neighbours keeps a unit hidden.
  for (const auto& [dx, dy] : {std::pair{-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}}) {
    // Both units are hidden again for each direction. Cells from earlier rounds still name unit 7,
    // but it is hidden while unit 3 is tested, so they do not change the result.
    put_unit(3, 6, 4, kNoOwner);
    put_unit(7, 6 + dx, 4 + dy, kNoOwner);
    EXPECT_EQ(sight(v, 0, 2), 1);
    EXPECT_EQ(state(3), kDisplaySensed);
    EXPECT_EQ(state(7), kDisplayHidden) << dx << " " << dy;
  }

  // A null viewer and a viewer whose slot is free both answer 0.
  EXPECT_EQ(call(UpdateUnitSight, 0u, 0u, 2u, kWord), 0);
  free_slot(0);
  EXPECT_EQ(call(UpdateUnitSight, v, 0u, 2u, kWord), 0);
}

// With UpdateUnitSight faked, the states seen here come from the recomputation alone. For side 2
// it shows its own units, the kind that stays and type 63, and hides the others. The free slot 7
// keeps its 9. Sight then runs only for units 1 and 6, with the record and its cell.
TEST_F(UnitSight, TheFullRecomputationForOneSide) {
  auto& unit_sight = fake(UpdateUnitSight.address).returns(1);
  set_type(30, kTypeKind, kTypeKindStays);
  put_unit(1, 1, 1, 2);
  put_unit(2, 2, 1, 1);
  put_unit(3, 3, 1, 1, 30);
  put_unit(4, 4, 1, 1, 63);
  put_unit(5, 5, 1, kNoOwner);
  put_unit(6, 6, 1, 2);
  plant8(unit(6) + kUnitDisplayState, kDisplaySensed);
  put_unit(7, 7, 1, 3);
  free_slot(7);
  plant8(unit(7) + kUnitDisplayState, 9);
  EXPECT_EQ(call(RecomputeUnitVisibility, 2u), 1);
  const uint8_t expected[] = {3, 0, 3, 0, 0, 3, 0, 9};
  for (uint32_t id = 1; id <= 7; ++id) EXPECT_EQ(state(id), expected[id]) << id;
  ASSERT_EQ(unit_sight.count(), 2u);
  EXPECT_EQ(unit_sight.calls()[0].arg(1), unit(1));
  EXPECT_EQ(unit_sight.calls()[0].arg(2), 1u);
  EXPECT_EQ(unit_sight.calls()[0].arg(3), 1u);
  EXPECT_EQ(unit_sight.calls()[1].arg(1), unit(6));

  unit_sight.returns(0);
  EXPECT_EQ(call(RecomputeUnitVisibility, 2u), 0);
  EXPECT_EQ(unit_sight.count(), 3u);  // stops at the first failure
  // A failed state write stops before any sight.
  plant8(instance(4) + kInstanceState, 0);
  plant8(unit(5) + kUnitDisplayState, kDisplaySensed);
  EXPECT_EQ(call(RecomputeUnitVisibility, 2u), 0);
  EXPECT_EQ(unit_sight.count(), 3u);
  EXPECT_EQ(state(5), kDisplaySensed);  // the states after the failure were not written
}

TEST_F(UnitSight, TheFullRecomputationForSeveralSides) {
  auto& unit_sight = fake(UpdateUnitSight.address).returns(1);
  multi_side = true;
  put_unit(1, 1, 1, 2);
  put_unit(2, 2, 1, 1);
  put_unit(3, 3, 1, kNoOwner);
  put_unit(4, 4, 1, kNoOwner, 63);
  put_unit(5, 5, 1, 7);  // an owner outside 0..3
  // In mode 3 the ownerless unit 4 is hidden in spite of its type 63. Mode 2 below shows it again,
  // while the ownerless unit 3 of type 0 is hidden in both.
  plant8(kGameMode, 3);
  EXPECT_EQ(call(RecomputeUnitVisibility, 0u), 1);
  const uint8_t expected[] = {0, 0, 0, 3, 3, 3};
  for (uint32_t id = 1; id <= 5; ++id) EXPECT_EQ(state(id), expected[id]) << id;
  EXPECT_EQ(unit_sight.count(), 2u);  // the units of players 0..3
  plant8(kGameMode, 2);
  EXPECT_EQ(call(RecomputeUnitVisibility, 0u), 1);
  EXPECT_EQ(state(3), kDisplayHidden);
  EXPECT_EQ(state(4), kDisplayShown);  // ownerless units keep the first rule in mode 2
}

// The arc holds the direction to the target and the two directions mapped from it. For a target to
// the east, direction 0, these are 0, 4 and 7, so facing 1 fails. For direction 1 they are 1, 5
// and 0, so facing 3 fails.
TEST_F(UnitSight, FacingArcAndTurning) {
  stand_in(GetDirectionTo, [](GuestContext&, int32_t x1, int32_t y1, int32_t x2, int32_t y2) -> uint32_t {
    if (x1 == x2 && y1 == y2) return 255;
    return x2 > x1 ? 0 : x2 < x1 ? 2 : y2 > y1 ? 1 : 3;
  });
  stand_in(MapDirectionA, [](GuestContext&, uint32_t d) -> uint32_t { return d < 8 ? (d + 4) % 8 : 255; });
  stand_in(MapDirectionB, [](GuestContext&, uint32_t d) -> uint32_t { return d < 8 ? (d + 7) % 8 : 255; });
  put_unit(2, 5, 3, 1);
  struct Case {
    uint8_t facing;
    int32_t x, y, result;
  } cases[] = {{0, 8, 3, 1}, {4, 8, 3, 1}, {7, 8, 3, 1}, {1, 8, 3, 0}, {2, 1, 3, 1}, {1, 5, 4, 1}, {3, 5, 4, 0}};
  for (const Case& c : cases) {
    plant8(unit(2) + kUnitFacing, c.facing);
    EXPECT_EQ(call(IsInFacingArc, unit(2), c.x, c.y), c.result) << int(c.facing) << " " << c.x << "," << c.y;
  }
  // The unit's own cell has direction 255, and both maps keep it at 255, so no facing from 0 to 7
  // can match.
  for (uint8_t f = 0; f < 8; ++f) {
    plant8(unit(2) + kUnitFacing, f);
    EXPECT_EQ(call(IsInFacingArc, unit(2), 5, 3), 0) << int(f);
  }

  stand_in(DirectionToAngle, [](GuestContext&, uint32_t d) { return static_cast<int32_t>(512 * d); });
  auto& angles = fake(SetInstanceAngles.address).returns(1);
  // Instance 17 differs from the unit's slot 2, so the check below proves that the number comes
  // from the record's instance byte.
  plant8(unit(2) + kUnitInstance, 17);
  EXPECT_EQ(call(SetUnitFacing, 5, 3, 6u), 1);
  EXPECT_EQ(field(2, kUnitFacing), 6);
  ASSERT_EQ(angles.count(), 1u);
  EXPECT_EQ(angles.last().arg(1), 17u);
  // Direction 6 becomes the angle 512 * 6 = 3072.
  EXPECT_EQ(angles.last().arg(2), 3072u);
  EXPECT_EQ(angles.last().arg(3), 0u);
  EXPECT_EQ(angles.last().arg(4), 0u);

  // These types report success but keep their facing, and no angles are sent to their instance.
  for (uint8_t type : {61, 62, 63}) {
    put_unit(3, 6, 3, 1, type);
    plant8(unit(3) + kUnitFacing, 2);
    EXPECT_EQ(call(SetUnitFacing, 6, 3, 5u), 1);
    EXPECT_EQ(field(3, kUnitFacing), 2) << int(type);
  }
  EXPECT_EQ(angles.count(), 1u);
  EXPECT_EQ(call(SetUnitFacing, 7, 3, 5u), 0);   // no unit
  EXPECT_EQ(call(SetUnitFacing, 12, 3, 5u), 0);  // off the map
  plant16(cell(7, 3) + kCellOccupantId, 40);     // a free slot
  EXPECT_EQ(call(SetUnitFacing, 7, 3, 5u), 0);
}

}  // namespace
}  // namespace game::exe::test
