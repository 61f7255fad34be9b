// Placing new units: the free-cell test, the cell chosen at or next to the
// wanted one, the record built from the arguments, the facing toward another
// side; records from their type, a unit's 3D instance, and the unit table in
// saved games.
#include "exe/common/shared_texts.h"
#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/shell/random.h"
#include "exe/scenes/scene_tables.h"
#include "exe/rules/unit_rules.h"
#include "exe/units/unit_sounds.h"
#include "exe/units/unit_targets.h"
#include "units/units_test.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

// The word in which PlaceUnitNear leaves the new unit's id.
constexpr uint32_t kIdOut = kOtherWord;

class UnitPlacement : public UnitsTest {
 protected:
  UnitPlacement() {
    // Directions: 0 +x, 1 +y, 2 -x, 3 -y, then the diagonals.
    stand_in(GetNeighbourCell, [](GuestContext& c, int32_t direction, int32_t x, int32_t y, uint32_t out_x,
                                  uint32_t out_y, int32_t diagonal) -> int32_t {
      // The tests that look for the first free neighbour rest on this order. Reordering the steps
      // changes which cell they must expect.
      static constexpr int32_t steps[8][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
      if (direction >= 4 && diagonal == 0) return 0;
      const int32_t nx = x + steps[direction][0], ny = y + steps[direction][1];
      // Off the map the answer is 0 and the out words are left unwritten.
      if (nx < 0 || ny < 0 || nx >= kTestMapWidth || ny >= kTestMapHeight) return 0;
      c.write32(out_x, static_cast<uint32_t>(nx));
      c.write32(out_y, static_cast<uint32_t>(ny));
      return 1;
    });
    // The three values differ from 0 and from one another, so a test can tell which bytes of the
    // new record come from this call and which are written after it.
    panel_values = &fake(ComputeUnitPanelValues.address).does([](GuestContext& c) {
      c.write8(c.arg(1) + kUnitInUse, 3);
      c.write8(c.arg(1) + kUnitMovesLeft, 5);
      c.write8(c.arg(1) + kUnitReadiness, 2);
    });
    stand_in(RandomReal, [this](GuestContext&, int32_t, int32_t) { return random_value; });
    // The mode of each question is kept, so a test can check how often and in what order the
    // routine asked. The answer 255 means that no unit was found.
    stand_in(FindNearestUnitDirection, [this](GuestContext&, uint32_t, uint32_t, uint32_t mode) -> uint32_t {
      modes.push_back(mode);
      return mode == 1 ? direction_shown : direction_any;
    });
    stand_in(DirectionToAngle, [](GuestContext&, uint32_t d) { return static_cast<int32_t>(512 * d); });
    angles = &fake(SetInstanceAngles.address).returns(1);
    plant_cstr(texts::kEmptyText, "");
    // Placement follows two links, from type 5 to class 14 and from that class to its requirement
    // kind 0x4d. Both end up in the new record.
    set_type(5, kTypeClassIndex, 14);
    set_class(14, kClassRequirementKind, 0x4d);
    plant_cstr(unit_type_record(5) + kTypeDisplayName, "Rover");
    plant_cstr(unit_type_record(24) + kTypeDisplayName, "Nest");
  }
  // PlaceUnitNear with the usual name, level and mark.
  int32_t place(uint32_t x, uint32_t y, uint32_t force = 0, uint32_t owner = 1, uint32_t type = 5) {
    // 0x5555 marks a word the routine never wrote. That tells a refusal before the id is stored
    // from one that stores 0xffffffff.
    plant32(kIdOut, 0x5555);
    return call(PlaceUnitNear, owner, type, plant_cstr(kText, "Alpha"), 3u, 0u, x, y, force, kIdOut);
  }
  uint32_t placed_id() { return ctx.read32(kIdOut); }

  recomp::testkit::Fake* panel_values = nullptr;
  recomp::testkit::Fake* angles = nullptr;
  double random_value = 2.5;
  uint32_t direction_shown = 255, direction_any = 255;
  std::vector<uint32_t> modes;
};

TEST_F(UnitPlacement, WhetherACellCanTakeAUnit) {
  put_unit(6, 3, 3, 1);
  plant8(cell(4, 4) + kCellTerrainIndex, 1);  // impassable
  plant8(cell(5, 4) + kCellDecorKind, 1);
  plant8(cell(6, 4) + kCellDecorKind, 2);
  plant8(cell(7, 4) + kCellDecorKind, 3);
  // A cell held by unit 6 is free for unit 6 itself and for no other id tried, and 0x10006 counts
  // as 6. Decoration kinds 1 and 2 block a cell and 3 doesn't. The map is 12 by 6, so x = 12 and y
  // = 6 are just outside it, while 0x102 and 0x202 both come down to 2.
  struct Case {
    uint32_t x, y, id;
    int32_t free;
  } cases[] = {
      {2, 2, 0xffff, 1}, {3, 3, 6, 1},      {3, 3, 0xffff, 0}, {3, 3, 5, 0},      {3, 3, 0x10006, 1},  // low word
      {4, 4, 0xffff, 0}, {5, 4, 0xffff, 0}, {6, 4, 0xffff, 0}, {7, 4, 0xffff, 1}, {12, 0, 0xffff, 0},
      {0, 6, 0xffff, 0}, {0x102, 0x202, 0xffff, 1},  // low bytes
  };
  for (const Case& c : cases) EXPECT_EQ(call(IsCellFreeForUnit, c.x, c.y, c.id), c.free) << c.x << "," << c.y;
}

TEST_F(UnitPlacement, TheWantedCellOrTheFirstFreeNeighbour) {
  EXPECT_EQ(place(4, 2), 1);
  EXPECT_EQ(placed_id(), 0u);
  EXPECT_EQ(occupant(4, 2), 0);  // although its neighbours are free too

  // Taken: the first free edge neighbour in direction order (0 is taken).
  put_unit(10, 5, 2, 0);
  // Unit 0 stands on the wanted cell and unit 10 on the one in direction 0, so direction 1, the
  // cell (4, 3), is next. The new unit takes id 1, the lowest free record.
  EXPECT_EQ(place(4, 2), 1);
  EXPECT_EQ(occupant(4, 3), 1);
  // Every edge neighbour taken: the first free diagonal.
  put_unit(11, 3, 2, 0);
  put_unit(12, 4, 1, 0);
  EXPECT_EQ(place(4, 2), 1);
  EXPECT_EQ(occupant(5, 3), 2);
  // At the map's corner the neighbours off the map are skipped.
  put_unit(13, 0, 0, 0);
  // Of the corner's neighbours, direction 0 is impassable, so the unit goes to (0, 1) in direction
  // 1.
  plant8(cell(1, 0) + kCellTerrainIndex, 1);
  EXPECT_EQ(place(0, 0), 1);
  EXPECT_EQ(occupant(0, 1), 3);
  // Nothing free around: no unit, no id.
  put_unit(14, 11, 5, 0);
  put_unit(15, 10, 5, 0);
  put_unit(16, 11, 4, 0);
  // The corner (11, 5) has three neighbours on the map. Two hold units, and this decoration blocks
  // the diagonal one.
  plant8(cell(10, 4) + kCellDecorKind, 2);
  // Comparing the whole table shows that the refused placement left no half-built record behind.
  const std::string before = table_bytes();
  EXPECT_EQ(place(11, 5), 0);
  EXPECT_EQ(placed_id(), 0x5555u);
  EXPECT_EQ(table_bytes(), before);
  // Four placements succeeded; the refused one ended before the panel values were computed.
  EXPECT_EQ(panel_values->count(), 4u);
}

TEST_F(UnitPlacement, ForceTakesTheWantedCellWithoutTests) {
  // Terrain and decoration would each block the cell for a placement without force.
  plant8(cell(2, 2) + kCellTerrainIndex, 1);
  plant8(cell(2, 2) + kCellDecorKind, 1);
  EXPECT_EQ(place(2, 2, 1), 1);
  EXPECT_EQ(occupant(2, 2), 0);
  // A taken cell gets no second unit, and the caller no id.
  EXPECT_EQ(place(2, 2, 1), 0);
  // A taken cell is noticed after a record was begun: the id word gets 0xffffffff and record 1 is
  // free again. Off the map, below, the word keeps 0x5555, so that refusal comes before any id is
  // written.
  EXPECT_EQ(placed_id(), 0xffffffffu);
  EXPECT_EQ(field(1, kUnitInUse), 0);
  EXPECT_EQ(occupant(2, 2), 0);
  // Off the map there is no cell.
  EXPECT_EQ(place(12, 2, 1), 0);
  EXPECT_EQ(placed_id(), 0x5555u);
}

TEST_F(UnitPlacement, TheNewRecord) {
  // Type 0x105 and mark 0x102 are stored as 5 and 2. Strength is 12 per level; 0x103 * 12 = 3108
  // has the low byte 36, the same as 3 * 12, so this row can't tell whether the level itself was
  // cut first.
  EXPECT_EQ(call(PlaceUnitNear, 2u, 0x105u, plant_cstr(kText, "Alpha"), 0x103u, 0x102u, 6u, 1u, 0u, kIdOut), 1);
  const uint32_t u = unit(0);
  EXPECT_EQ(guest_text(u + kUnitName), "Alpha");
  EXPECT_EQ(field(0, kUnitTypeIndex), 5);
  EXPECT_EQ(field(0, kUnitOwner), 2);
  EXPECT_EQ(field(0, kUnitStrength), 36);
  EXPECT_EQ(field(0, kUnitSecondStrength), 36);
  EXPECT_EQ(field(0, kUnitClassIndex), 14);
  EXPECT_EQ(field(0, kUnitClassValue), 0x4d);
  EXPECT_EQ(field(0, kUnitRosterMark), 2);
  EXPECT_EQ(field(0, kUnitInUse), 3);      // from the panel values
  EXPECT_EQ(field(0, kUnitReadiness), 2);  // from the panel values
  // The panel values set 5 moves, so the 0 shows that the moves are cleared after that call. With
  // the two steps swapped a new unit could move at once.
  EXPECT_EQ(field(0, kUnitMovesLeft), 0);  // then cleared
  EXPECT_EQ(field(0, kUnitRosterValue), 0);
  EXPECT_EQ(field(0, kUnitRosterValue2), 5);
  EXPECT_EQ(field(0, kUnitCellX), 6);
  EXPECT_EQ(field(0, kUnitCellY), 1);
  EXPECT_EQ(field(0, kUnitFacing), 0);
  for (uint32_t offset : {kUnitOrderCode, kUnitKind, kUnitSavedKind, kUnitCounter83})
    EXPECT_EQ(field(0, offset), 0) << offset;
  for (uint32_t at = 26; at <= 53; ++at) EXPECT_EQ(field(0, at), 0) << at;

  // The type's display name for the empty text; long names cut to the field.
  struct Case {
    const char* name;
    uint32_t type;
    const char* expected;
  } cases[] = {{"", 5, "Rover"}, {"A name much longer than twenty", 5, "A name much longer t"}, {"", 24, "Nest"}};
  // Each name gets a cell of its own in row 4, so no placement depends on finding a free
  // neighbour.
  int32_t x = 0;
  for (const Case& c : cases) {
    plant_cstr(kText, c.name);
    ASSERT_EQ(call(PlaceUnitNear, 1u, c.type, kText, 1u, 0u, static_cast<uint32_t>(x), 4u, 0u, kIdOut), 1);
    EXPECT_EQ(guest_text(unit(placed_id()) + kUnitName), c.expected);
    ++x;
  }
  // Level 22: the low byte of 264.
  ASSERT_EQ(call(PlaceUnitNear, 1u, 5u, kText, 22u, 0u, 9u, 4u, 0u, kIdOut), 1);
  EXPECT_EQ(field(placed_id(), kUnitStrength), 8);
}

TEST_F(UnitPlacement, OwnerlessUnitsDrawTheirRosterValue) {
  // An owner whose low byte is 0xff draws a roster value. For type 5 the draw is cut to a whole
  // number, 6.99 to 6, while type 24 turns 3.0 into 12. Owner 3 keeps 0 whatever the draw.
  struct Case {
    uint32_t owner, type;
    double drawn;
    uint8_t value;
  } cases[] = {{0xff, 24, 3.0, 12}, {0xff, 5, 6.99, 6}, {0xff, 5, 1.0, 1}, {0x1ff, 5, 2.5, 2}, {3, 5, 2.5, 0}};
  uint32_t x = 0;
  for (const Case& c : cases) {
    random_value = c.drawn;
    ASSERT_EQ(place(x, 0, 0, c.owner, c.type), 1);
    EXPECT_EQ(field(placed_id(), kUnitRosterValue), c.value) << c.owner << " " << c.type;
    ++x;
  }
}

TEST_F(UnitPlacement, ANewUnitFacesTheNearestUnitOfAnotherSide) {
  put_unit(20, 0, 0, 0);
  plant8(unit(20) + kUnitInstance, 33);
  direction_shown = 255;
  // Mode 1 is asked first and finds nothing, so mode 2 is asked and answers 3. The angle handed on
  // is 512 * 3 = 1536.
  direction_any = 3;
  EXPECT_EQ(place(6, 3), 1);
  EXPECT_EQ(modes, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(field(placed_id(), kUnitFacing), 3);
  EXPECT_EQ(angles->last().arg(2), 1536u);
  modes.clear();
  // When mode 1 finds a direction, mode 2 isn't asked at all.
  direction_shown = 6;
  EXPECT_EQ(place(8, 3), 1);
  EXPECT_EQ(modes, (std::vector<uint32_t>{1}));
  EXPECT_EQ(field(placed_id(), kUnitFacing), 6);
  direction_shown = direction_any = 255;
  EXPECT_EQ(place(10, 3), 1);
  EXPECT_EQ(field(placed_id(), kUnitFacing), 0);
  // With no unit found in either mode the facing stays 0 and no angles are set, so the count stays
  // at the two earlier placements.
  EXPECT_EQ(angles->count(), 2u);
}

TEST_F(UnitPlacement, AFullTableLeavesNoUnit) {
  for (uint32_t id = 0; id < 200; ++id) plant8(unit(id) + kUnitInUse, 1);
  EXPECT_EQ(place(3, 3), 0);
  EXPECT_EQ(placed_id(), 0xffffffffu);
  EXPECT_EQ(occupant(3, 3), kNoUnit);
  // Without a free record the routine gives up before it looks for a unit to face.
  EXPECT_TRUE(modes.empty());
}

TEST_F(UnitPlacement, ARecordFromItsType) {
  set_type(9, kTypeHitPoints, 4);
  set_type(9, kTypeClassIndex, 17);
  plant_cstr(unit_type_record(9) + kTypeDisplayName, "Heavy transport carrier");
  plant_cstr(unit_type_record(9) + kTypeModelName, "carrier.mdl");
  // The answer is built from the type index in the record at the time of the call. Finding 9
  // stored shows that the new type is written before the state code is asked for, and that 0x309
  // is cut to its low byte.
  stand_in(GetUnitStateCode, [](GuestContext& c, uint32_t u) -> uint32_t { return 0x300u + c.read8(u + kUnitTypeIndex); });
  stand_in(GetUnitStateCode2, [](GuestContext&, uint32_t) -> uint32_t { return 0x42; });
  auto& model = fake(SetInstanceModel.address).returns(1);
  put_unit(7, 1, 1, 2);
  plant8(unit(7) + kUnitInstance, 44);
  EXPECT_EQ(call(InitUnitFromType, unit(7), 0x109u), 1);
  EXPECT_EQ(guest_text(unit(7) + kUnitName), "Heavy transport carr");
  EXPECT_EQ(field(7, kUnitTypeIndex), 9);
  EXPECT_EQ(field(7, kUnitStateCode), 9);  // with the new type, low byte
  EXPECT_EQ(field(7, kUnitStateCode2), 0x42);
  EXPECT_EQ(field(7, kUnitClassIndex), 17);
  // The in-use byte takes the type's hit points. Since 0 there means a free record, a type with 0
  // hit points would leave the unit without one.
  EXPECT_EQ(field(7, kUnitInUse), 4);
  EXPECT_EQ(model.last().arg(1), 44u);
  EXPECT_EQ(guest_text(model.last().arg(2)), "carrier.mdl");

  model.returns(0);
  // A new number of hit points separates the second call's write from the 4 left by the first.
  set_type(9, kTypeHitPoints, 6);
  EXPECT_EQ(call(InitUnitFromType, unit(7), 9u), 0);
  EXPECT_EQ(field(7, kUnitInUse), 6);  // the record is changed all the same
}

TEST_F(UnitPlacement, AUnitsInstanceStandsOnItsGroundObject) {
  constexpr uint32_t kGround = 0x08300000u;
  plant32(kGround + kCellObjectX, 9600);
  plant32(kGround + kCellObjectY, 6400);
  plant32(kGround + kCellObjectZ, static_cast<uint32_t>(-320));
  // The ground object is looked up by cell id, y * width + x, here 2 * 12 + 3 = 27 for the unit on
  // (3, 2). Other cells have none.
  stand_in(GetCellObject, [](GuestContext&, uint32_t id) -> uint32_t { return id == 2 * kTestMapWidth + 3 ? kGround : 0; });
  auto& create = fake(CreateInstance.address).returns(0x137);
  put_unit(5, 3, 2, 1);
  plant8(unit(5) + kUnitFacing, 2);
  EXPECT_EQ(call(CreateUnitInstance, unit(5)), 1);
  const auto& args = create.last().args;
  // The instance takes the object's position, with the negative height passed on as a signed word,
  // and an angle from the facing: 512 * 2 = 1024.
  EXPECT_EQ(std::vector<uint32_t>(args, args + 8),
            (std::vector<uint32_t>{unit(5), 9600, 6400, static_cast<uint32_t>(-320), 0, 0, 1024, 1}));
  EXPECT_EQ(field(5, kUnitInstance), 0x37);

  // On failure the instance byte must keep 0x37; storing the result unchecked would leave 0xff.
  create.returns(0xffffffffu);
  EXPECT_EQ(call(CreateUnitInstance, unit(5)), 0);
  EXPECT_EQ(field(5, kUnitInstance), 0x37);
  put_unit(6, 4, 2, 1);  // its cell's ground object is missing
  EXPECT_EQ(call(CreateUnitInstance, unit(6)), 0);
  plant8(unit(6) + kUnitCellX, 40);  // off the map
  EXPECT_EQ(call(CreateUnitInstance, unit(6)), 0);
  // Two calls reached CreateInstance. The units without a ground object were refused before it.
  EXPECT_EQ(create.count(), 2u);
}

TEST_F(UnitPlacement, TheUnitTableInASavedGame) {
  for (uint32_t id : {0u, 5u, 199u}) {
    put_unit(id, static_cast<int32_t>(id % 12), 1, static_cast<uint8_t>(id % 4));
    plant_cstr(unit(id) + kUnitName, "U" + std::to_string(id));
    plant8(unit(id) + kUnitModelSlotIndex, 7);
    plant8(unit(id) + kUnitOrderCode, kOrderSequenced);
    // The sequence numbers are 1 for unit 0, 6 for unit 5 and 50 for unit 199, whose owners are 0,
    // 1 and 3.
    plant8(unit(id) + kUnitOrderSequence, static_cast<uint8_t>(id % 50 + 1));
  }
  free_slot(5);
  plant8(unit(6) + kUnitModelSlotIndex, 9);  // a free record's bytes travel too
  const std::string saved = table_bytes();
  EXPECT_EQ(OpenFileReadWrite(ctx, kWord, plant_cstr(kText, "units.sav")), 1);
  uint32_t file = ctx.read32(kWord);
  EXPECT_EQ(call(SaveUnitTable, file), 1);
  CloseFileHandle(ctx, file);
  EXPECT_EQ(read_file("units.sav"), saved);

  // The table and the four players' counters are dropped, so what is found after loading must come
  // from the file.
  FreeUnitTable(ctx);
  for (uint32_t p = 0; p < 4; ++p) plant32(kOrderSequenceCounters + 4 * p, 0);
  EXPECT_EQ(OpenFileReadWrite(ctx, kWord, plant_cstr(kText, "units.sav")), 1);
  file = ctx.read32(kWord);
  EXPECT_EQ(call(LoadUnitTable, file), 1);
  CloseFileHandle(ctx, file);
  // Loading clears the model slot of records in use, as units 0 and 199 show. The free records 5
  // and 6 come back byte for byte, including the 9 planted in unit 6.
  std::string expected = saved;
  expected[0 * kUnitRecordSize + kUnitModelSlotIndex] = 0;
  expected[199 * kUnitRecordSize + kUnitModelSlotIndex] = 0;
  EXPECT_EQ(table_bytes(), expected);
  // The counters aren't part of the saved bytes compared above; loading rebuilds them from the
  // sequenced orders, at four bytes per owner. Freed unit 5 carries number 6 but doesn't count, so
  // owner 1 stays at 0.
  EXPECT_EQ(ctx.read32(kOrderSequenceCounters + 0), 1u);   // unit 0
  EXPECT_EQ(ctx.read32(kOrderSequenceCounters + 4), 0u);   // unit 5 is free
  EXPECT_EQ(ctx.read32(kOrderSequenceCounters + 12), 50u); // unit 199
  EXPECT_EQ(ctx.read32(kUnitSoundSlot), 0xffffffffu);
}

TEST_F(UnitPlacement, SavedGameFailures) {
  auto& write = fake(FileWrite.address).returns(0);
  auto& read = fake(FileRead.address).returns(0);
  EXPECT_EQ(call(SaveUnitTable, 5u), 0);
  EXPECT_EQ(call(LoadUnitTable, 5u), 0);
  // The whole table is read in one piece straight into the table's memory.
  EXPECT_EQ(read.last().arg(2), ctx.read32(kUnitTableBase));
  EXPECT_EQ(read.last().arg(3), kUnitTableBytes);
  FreeUnitTable(ctx);
  EXPECT_EQ(call(SaveUnitTable, 5u), 0);  // no table to write
  // The count is still 1 from the first save, so without a table FileWrite isn't called.
  EXPECT_EQ(write.count(), 1u);
  // No memory block for the table: nothing is read.
  while (AllocMemBlock(ctx, kWord, 4, kText) == 1) {
  }
  // The loop above takes blocks until none is left, so the load can't get memory for its table. It
  // must fail before reading and leave the base at 0, which the other routines take as no table.
  EXPECT_EQ(call(LoadUnitTable, 5u), 0);
  EXPECT_EQ(read.count(), 1u);
  EXPECT_EQ(ctx.read32(kUnitTableBase), 0u);
}

}  // namespace
}  // namespace game::exe::test
