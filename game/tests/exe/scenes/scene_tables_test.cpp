// The tables' accessors and the adding, removing and clearing of cell
// objects, scene objects, file objects and decorations; hover markers and the
// extra object; scene-object name tags.
#include <array>

#include "exe/mission/mission_record_decl.h"
#include "exe/rules/unit_rules.h"
#include "exe/shell/memory_blocks.h"
#include "scenes/scene_test.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

class SceneTablesTest : public PlantedScenesTest {
 protected:
  // Arguments 4 to 6 are the angles and 7 and 8 the cell's place, so a field stored in the wrong
  // spot shows up as a wrong number. The new id is written to kWord.
  int32_t add_cell(uint32_t name, int32_t x = 0) {
    return call(AddCellObject, name, x, 2, 3, 4u, 5u, 6u, 7u, 8u, kWord);
  }
  int32_t add_scene(uint32_t name, int32_t x = 0) { return call(AddSceneObject, name, x, 0, 0, 0u, 0u, 0u); }
  // Answers the index of the record taken, or -1. The nine values 11 to 19 differ from each other,
  // so each word's place in the record can be checked by its value.
  int32_t add_decoration(uint32_t name, uint32_t kind = 1) {
    return call(AddMapDecoration, name, 1, 2, 3, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u, 19u, kind, 2u);
  }
  // Reads a name's tag as {character, number}. The word is filled with 0x7777 first, so a reader
  // that reported success without writing would answer {0x77, 0x77}, which matches no expected
  // tag.
  std::array<uint8_t, 2> tag_of(const std::string& name) {
    plant16(kOtherWord, 0x7777);
    EXPECT_EQ(ReadSceneObjectTag(ctx, unknown(name), kOtherWord), 1) << name;
    return {ctx.read8(kOtherWord), ctx.read8(kOtherWord + 1)};
  }
};

// The limits differ by table. Cell and scene objects are bounded by their current count, with the
// index equal to the count still answered; file objects, instances and decorations are bounded by
// a fixed last index.
TEST_F(SceneTablesTest, AccessorsAnswerUpToTheirLimits) {
  plant32(kCellObjectCount, 3);
  plant32(kSceneObjectCount, 0);
  // With the count at its maximum of 151, index 151 equals the count and is still refused, which
  // tells the fixed bound apart from the count.
  plant32(kFileObjectCount, kFileObjectMax);
  // Each accessor is reached by its address, so one loop can run them all. Only the low 16 bits of
  // a cell id matter: 0x10002 answers record 2, while -1 is past the count and answers 0.
  struct Case {
    const char* what;
    uint32_t address;
    uint32_t n;
    uint32_t expected;
  } cases[] = {
      {"cell 0", GetCellObject.address, 0, cell_object(0)},
      {"cell = count", GetCellObject.address, 3, cell_object(3)},
      {"cell count + 1", GetCellObject.address, 4, 0},
      {"cell -1", GetCellObject.address, 0xffffffffu, 0},
      {"cell high bits ignored", GetCellObject.address, 0x10002u, cell_object(2)},
      {"scene 0 of none", GetSceneObject.address, 0, scene_object(0)},
      {"scene 0xffff", GetSceneObject.address, 0xffff, 0},
      {"file 150", GetFileObject.address, 150, file_object(150)},
      {"file 151 of 151", GetFileObject.address, 151, 0},
      {"instance 200", GetObjectRecord.address, 200, instance(200)},
      {"instance 201", GetObjectRecord.address, 201, 0},
      {"decoration 80", GetMapDecoration.address, 80, decoration(80)},
      {"decoration 81", GetMapDecoration.address, 81, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ((this->call<recomp::Cdecl, uint32_t(uint32_t)>(c.address, c.n)), c.expected) << c.what;
}

// After a load every table's address is read again from its block, but for
// the decorations'.
TEST_F(SceneTablesTest, RefreshTableAddressesRereadsAllButTheDecorations) {
  // Pairs of the variable that holds a table's memory block index and the variable that holds the
  // table's address.
  const std::pair<uint32_t, uint32_t> tables[] = {{kInstanceBlock, kInstanceTable},
                                                  {kSceneObjectBlock, kSceneObjectTable},
                                                  {kCellObjectBlock, kCellObjectTable},
                                                  {kFileObjectBlock, kFileObjectTable},
                                                  {kDecorationBlock, kDecorationTable}};
  // Gives every block its own address, for example 0x0a030000 for index 3, so a table refreshed
  // from another table's block is noticed.
  const auto moved = [](uint32_t index) { return 0x0a000000u + 0x10000u * index; };
  uint32_t index = 3;
  for (const auto& [block, table] : tables) {
    plant32(block, index);
    plant32(memory_block_entry(index) + kBlockData, moved(index));
    // A stale address that the refresh must replace; the decorations' table is expected to keep
    // it.
    plant32(table, 0x1234u);
    ++index;
  }
  RefreshTableAddresses(ctx);
  // Starts over at 3 so that the second pass pairs each table with the index planted for it in the
  // first.
  index = 3;
  for (const auto& [block, table] : tables) {
    EXPECT_EQ(ctx.read32(table), table == kDecorationTable ? 0x1234u : moved(index)) << std::hex << table;
    ++index;
  }
}

// An id is the count before the call, and it is used up only when the call succeeds. So the ids
// run 0, 1 here although a failed call lies between the two.
TEST_F(SceneTablesTest, CellObjectsTakeIdsInCallOrderUpToTheirLimit) {
  const uint32_t ground = resource("ground", 42);
  const uint32_t missing = unknown("nothing");
  EXPECT_EQ(call(ClearCellObjects), 1);
  EXPECT_EQ(add_cell(ground, 100), 1);
  EXPECT_EQ(ctx.read16(kWord), 0);
  // A value that no id here equals, so an unwanted write by the failing call can be seen.
  plant16(kWord, 0x5555);
  EXPECT_EQ(add_cell(missing), 0);
  EXPECT_EQ(ctx.read16(kWord), 0x5555);  // an unknown name writes no id
  EXPECT_EQ(add_cell(ground, 200), 1);
  EXPECT_EQ(ctx.read16(kWord), 1);  // the failed call took no id
  const uint32_t r = cell_object(1);
  EXPECT_EQ(ctx.read_i32(r + kObjectHandle), 42);
  EXPECT_EQ(ctx.read_i32(r + kObjectX), 200);
  EXPECT_EQ(ctx.read16(r + kObjectAngle3), 6);
  EXPECT_EQ(ctx.read8(r + kCellObjectCellX), 7);
  EXPECT_EQ(ctx.read8(r + kCellObjectCellY), 8);
  EXPECT_EQ(ctx.read_i32(r + kCellObjectActive), 1);

  // Jumps to one below the limit instead of adding 2499 objects. The next add takes id 2499 and
  // fills the table, and the one after it must leave both the count and the id word alone.
  plant32(kCellObjectCount, kCellObjectMax - 1);
  EXPECT_EQ(add_cell(ground), 1);
  EXPECT_EQ(ctx.read16(kWord), 2499);
  plant16(kWord, 0x5555);
  EXPECT_EQ(add_cell(ground), 0);
  EXPECT_EQ(ctx.read_i32(kCellObjectCount), kCellObjectMax);
  EXPECT_EQ(ctx.read16(kWord), 0x5555);

  // Clearing keeps the records, marks them active and leaves the last alone.
  plant32(cell_object(5) + kCellObjectActive, 0);
  // Record 2500 lies behind the last id that can be given out. The value 9 is neither 0 nor 1, so
  // clearing it or marking it active would both be seen.
  plant32(cell_object(2500) + kCellObjectActive, 9);
  EXPECT_EQ(call(ClearCellObjects), 1);
  EXPECT_EQ(ctx.read_i32(kCellObjectCount), 0);
  EXPECT_EQ(ctx.read_i32(cell_object(5) + kCellObjectActive), 1);
  EXPECT_EQ(ctx.read_i32(cell_object(2500) + kCellObjectActive), 9);
  EXPECT_EQ(ctx.read_i32(cell_object(1) + kObjectX), 200);
}

// Scene objects are addressed by position, so removing one moves the later records down by one and
// changes their indices. An index or address kept across a removal may then mean another object.
TEST_F(SceneTablesTest, SceneObjectsStartClearedAndShiftDownWhenOneIsRemoved) {
  const uint32_t rock = resource("rock", 5);
  call(ClearSceneObjects);
  // Dirties the nine words of a record before it is taken, to prove that adding writes zeros and
  // does not rely on the memory being clear.
  for (uint32_t w = 0; w < 9; ++w) plant16(scene_object(1) + kObjectWords + 2 * w, 0x5A5A);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(add_scene(rock, 10 * i), 1);
  for (uint32_t w = 0; w < 9; ++w) EXPECT_EQ(ctx.read16(scene_object(1) + kObjectWords + 2 * w), 0) << w;
  // The planted engine answers ten times the resource id as value B, here 5 * 10.
  EXPECT_EQ(ctx.read_i32(scene_object(1) + kObjectValueB), 50);
  EXPECT_EQ(ctx.read8(scene_object(1) + kSceneObjectTagChar), kUntagged);
  EXPECT_EQ(call(GetLastAddedSceneObject), scene_object(2));

  // With three objects, 3 is the first index refused, although the accessor still answers for an
  // index equal to the count.
  for (int32_t bad : {-1, 3}) EXPECT_EQ(call(RemoveSceneObject, bad), 0);
  // The x values 10 and 20 move from records 1 and 2 to records 0 and 1.
  EXPECT_EQ(call(RemoveSceneObject, 0), 1);
  EXPECT_EQ(ctx.read_i32(kSceneObjectCount), 2);
  EXPECT_EQ(ctx.read_i32(scene_object(0) + kObjectX), 10);
  EXPECT_EQ(ctx.read_i32(scene_object(1) + kObjectX), 20);
  EXPECT_EQ(ctx.read_i32(scene_object(2) + kObjectX), 20);  // left behind, outside the count
  EXPECT_EQ(call(RemoveSceneObject, 1), 1);  // the last one: only the count goes down
  EXPECT_EQ(ctx.read_i32(kSceneObjectCount), 1);
  EXPECT_EQ(ctx.read_i32(scene_object(0) + kObjectX), 10);
  EXPECT_EQ(ctx.read_i32(scene_object(1) + kObjectX), 20);
  call(ClearSceneObjects);
  EXPECT_EQ(call(RemoveSceneObject, 0), 0);
}

TEST_F(SceneTablesTest, FailedSceneObjectsChangeNothing) {
  const uint32_t rock = resource("rock", 5);
  // The engine knows this name, so the add can fail only on the tag and not on the lookup.
  const uint32_t bad_lead = resource("x012a.obj", 6);  // tagged but without its "L"
  call(ClearSceneObjects);
  EXPECT_EQ(add_scene(rock), 1);
  EXPECT_EQ(add_scene(unknown("nothing")), 0);
  EXPECT_EQ(add_scene(bad_lead), 0);
  EXPECT_EQ(ctx.read_i32(kSceneObjectCount), 1);
  // The two failed adds must not move the last added object on from record 0.
  EXPECT_EQ(call(GetLastAddedSceneObject), scene_object(0));
  // One place is left: the first add fills the table and the second is refused with the count
  // unchanged.
  plant32(kSceneObjectCount, kSceneObjectMax - 1);
  EXPECT_EQ(add_scene(rock), 1);
  EXPECT_EQ(add_scene(rock), 0);
  EXPECT_EQ(ctx.read_i32(kSceneObjectCount), kSceneObjectMax);
}

// The last record, index 150, is given out too, so a count of 151 means that the block is full.
TEST_F(SceneTablesTest, FileObjectsFillTheWholeBlock) {
  const uint32_t tree = resource("tree", 3);
  call(ClearFileObjects);
  plant32(kFileObjectCount, kFileObjectMax - 1);
  EXPECT_EQ(AddFileObject(ctx, tree, 1, 2, 3, 4, 5, 6), 1);
  EXPECT_EQ(ctx.read_i32(file_object(150) + kObjectValueB), 30);
  EXPECT_EQ(AddFileObject(ctx, tree, 1, 2, 3, 4, 5, 6), 0);
  EXPECT_EQ(ctx.read_i32(kFileObjectCount), kFileObjectMax);
}

TEST_F(SceneTablesTest, MovingFileObjectsWrapsTheirAngles) {
  plant32(kFileObjectCount, 2);
  // 0xfff0 + 0x20 is 0x10010, of which the 16-bit angle keeps 0x10.
  plant16(file_object(1) + kObjectAngle1, 0xfff0);
  plant32(file_object(1) + kObjectX, 100);
  plant_dwords(file_object(0) + kObjectX, {1, 2, 3});
  plant32(file_object(2) + kObjectX, 50);  // past the count
  EXPECT_EQ(call(MoveFileObjects, 5, 0, 0, 0x20, 0, 0), 1);
  EXPECT_EQ(ctx.read16(file_object(1) + kObjectAngle1), 0x10);
  EXPECT_EQ(ctx.read_i32(file_object(1) + kObjectX), 105);
  // Every coordinate and angle of every record by its own delta.
  EXPECT_EQ(call(MoveFileObjects, 10, -20, 30, 1, 2, 3), 1);
  // Record 1 had no y or z planted and starts from 0, so it ends at -20 and 30; record 0 goes from
  // 2 and 3 to -18 and 33. The first move had zero deltas for these fields.
  for (uint32_t i : {0u, 1u}) {
    const uint32_t r = file_object(i);
    EXPECT_EQ(ctx.read_i32(r + kObjectY), (i == 0 ? 2 : 0) - 20) << i;
    EXPECT_EQ(ctx.read_i32(r + kObjectZ), (i == 0 ? 3 : 0) + 30) << i;
    EXPECT_EQ(ctx.read16(r + kObjectAngle2), 2) << i;
    EXPECT_EQ(ctx.read16(r + kObjectAngle3), 3) << i;
  }
  // Both moves add up: 1 + 5 + 10.
  EXPECT_EQ(ctx.read_i32(file_object(0) + kObjectX), 16);
  EXPECT_EQ(ctx.read_i32(file_object(2) + kObjectX), 50);
  // The answers alternate, beginning with 1 from the state the fixture leaves.
  EXPECT_EQ(call(ToggleFileObjects), 1);
  EXPECT_EQ(call(ToggleFileObjects), 0);
}

// A decoration has no count behind it: the kind byte tells whether a record is free, and adding
// takes the lowest free one. Indices therefore stay valid when other decorations are removed.
TEST_F(SceneTablesTest, DecorationsTakeTheFirstFreeRecord) {
  const uint32_t bush = resource("bush", 9);
  call(ClearMapDecorations);
  // Adding and clearing stay below record 80, while removing and the accessor still reach it. The
  // odd kind 77 shows whether it was touched.
  plant8(decoration(80) + kMapDecorationKind, 77);
  // Fills both records with a pattern on either side of what an add may write: value B and the
  // word at kObjectWord28 must become zero, the bytes behind the nine words must survive.
  for (uint32_t i : {0u, 1u}) {
    plant32(decoration(i) + kObjectValueB, 0x5a5a5a5a);
    plant32(decoration(i) + kObjectWord28, 0x5a5a5a5a);
    plant16(decoration(i) + kObjectAngle1 + 18, 0x5a5a);  // the word after the nine
    plant32(decoration(i) + 54, 0x5a5a5a5a);
  }
  EXPECT_EQ(add_decoration(bush), 0);
  EXPECT_EQ(add_decoration(bush), 1);
  for (uint32_t i : {0u, 1u}) {
    EXPECT_EQ(ctx.read32(decoration(i) + kObjectValueB), 0u) << i;
    EXPECT_EQ(ctx.read32(decoration(i) + kObjectWord28), 0u) << i;
    EXPECT_EQ(ctx.read16(decoration(i) + kObjectAngle1 + 18), 0x5a5au) << i;
    EXPECT_EQ(ctx.read32(decoration(i) + 54), 0x5a5a5a5au) << i;
  }
  EXPECT_EQ(ctx.read32(decoration(0) + kObjectHandle), 9u);
  EXPECT_EQ(ctx.read32(decoration(0) + kObjectX), 1u);
  EXPECT_EQ(ctx.read32(decoration(0) + kObjectZ), 3u);
  EXPECT_EQ(ctx.read16(decoration(0) + kObjectAngle1), 11);
  // The ninth word, 8 * 2 bytes behind the first, holds the last of the values 11 to 19.
  EXPECT_EQ(ctx.read16(decoration(0) + kObjectAngle1 + 16), 19);
  EXPECT_EQ(ctx.read8(decoration(0) + kMapDecorationKind), 1);
  EXPECT_EQ(ctx.read8(decoration(0) + kMapDecorationCounter), 2);
  // Frees record 0 while record 1 stays in use. The failed add must not claim it, and the next
  // good one takes 0 again instead of going on to 2.
  EXPECT_EQ(call(RemoveMapDecoration, 0), 1);
  EXPECT_EQ(add_decoration(unknown("nothing")), -1);
  EXPECT_EQ(ctx.read8(decoration(0) + kMapDecorationKind), kDecorationFree);
  EXPECT_EQ(add_decoration(bush), 0);

  // Any kind other than the free one counts as taken, so planting the kind byte is enough to fill
  // the table.
  for (int32_t i = 0; i < kMapDecorationMax; ++i) plant8(decoration(i) + kMapDecorationKind, 1);
  EXPECT_EQ(add_decoration(bush), -1);
  EXPECT_EQ(ctx.read8(decoration(80) + kMapDecorationKind), 77);
  for (int32_t bad : {81, -1, 255}) EXPECT_EQ(call(RemoveMapDecoration, bad), 0);
  EXPECT_EQ(call(RemoveMapDecoration, 80), 1);
  EXPECT_EQ(ctx.read8(decoration(80) + kMapDecorationKind), kDecorationFree);
  EXPECT_EQ(call(RemoveMapDecoration, 80), 1);  // a free record: still a success
  EXPECT_EQ(ctx.read8(decoration(80) + kMapDecorationKind), kDecorationFree);
  EXPECT_EQ(call(ClearMapDecorations), 1);
  // The removal above freed record 80, so it is marked again to show that clearing passes it by.
  plant8(decoration(80) + kMapDecorationKind, 77);
  call(ClearMapDecorations);
  EXPECT_EQ(ctx.read8(decoration(80) + kMapDecorationKind), 77);
}

TEST_F(SceneTablesTest, HoverMarkersRingThePoint) {
  resource("marker", 31);
  // One direction step becomes 512 angle units, so direction 3 gives 1536 and each marker's angle
  // reveals which direction it was given.
  stand_in(DirectionToAngle, [](GuestContext&, uint32_t d) { return static_cast<int32_t>(d * 512); });
  // Marker 8 is the centre. Its handle and angles are planted beforehand because placing must
  // change its position alone.
  plant32(kHoverMarkers + 8 * kObjectHeaderSize + kObjectHandle, 0x1234);
  plant16(kHoverMarkers + 8 * kObjectHeaderSize + kObjectAngle1, 0x111);
  plant16(kHoverMarkers + 8 * kObjectHeaderSize + kObjectAngle3, 0x333);
  call(PlaceHoverMarkers, 0, 0, 1000);
  auto at = [&](int32_t k) {
    const uint32_t m = call(GetHoverMarker, k);
    return std::array<int32_t, 3>{ctx.read_i32(m + kObjectX), ctx.read_i32(m + kObjectY), ctx.read_i32(m + kObjectZ)};
  };
  // Straight markers lie 3550 from the point and diagonal ones 2366 along both axes. The height is
  // 500 below the one given, for the centre as well.
  EXPECT_EQ(at(0), (std::array<int32_t, 3>{0, 3550, 500}));
  EXPECT_EQ(at(6), (std::array<int32_t, 3>{2366, 2366, 500}));
  EXPECT_EQ(at(8), (std::array<int32_t, 3>{0, 0, 500}));
  for (uint32_t k = 0; k < 8; ++k) {
    EXPECT_EQ(ctx.read16(kHoverMarkers + kObjectHeaderSize * k + kObjectAngle3), k * 512);
    EXPECT_EQ(ctx.read_i32(kHoverMarkers + kObjectHeaderSize * k + kObjectHandle), 31);
  }
  EXPECT_EQ(ctx.read32(kHoverMarkers + 8 * kObjectHeaderSize + kObjectHandle), 0x1234u);
  EXPECT_EQ(ctx.read16(kHoverMarkers + 8 * kObjectHeaderSize + kObjectAngle1), 0x111u) << "the centre keeps its angles";
  EXPECT_EQ(ctx.read16(kHoverMarkers + 8 * kObjectHeaderSize + kObjectAngle3), 0x333u);
  EXPECT_EQ(call(SetObjectModuleValue, 1), 1);
  EXPECT_EQ(call(GetObjectModuleValue), 1);
  // A point at the ends of the coordinates' range wraps (the undefined
  // behaviour sanitizer sees signed sums overflow).
  call(PlaceHoverMarkers, INT32_MAX - 100, 0, INT32_MIN + 100);
  // Marker 3 lies at +3550 in x: INT32_MAX - 100 + 3550 wraps to INT32_MIN + 3449. The height
  // INT32_MIN + 100 - 500 wraps the other way, to INT32_MAX - 399.
  EXPECT_EQ(at(3), (std::array<int32_t, 3>{INT32_MIN + 3449, 0, INT32_MAX - 399}));
}

TEST_F(SceneTablesTest, AMarkerNameLeftUnresolvedStopsNamingItsEntry) {
  // Zero stands for a text whose address was not resolved. Placing must stop with the entry's name
  // instead of looking up a resource at address 0.
  scene_image_data().marker_name = 0;
  EXPECT_FATAL(call(PlaceHoverMarkers, 0, 0, 1000), "scenes.marker_name");
}

TEST_F(SceneTablesTest, AnUnknownExtraObjectKeepsTheShownOne) {
  const uint32_t flag = resource("flag", 8);
  // The last angle is stored in 16 bits, so 0x10005 is read back as 5.
  EXPECT_EQ(call(CreateExtraObject, flag, 1, 2, 3, 0u, 0u, 0x10005u), 1);
  EXPECT_EQ(ctx.read_i32(kExtraObjectFlag), 1);
  EXPECT_EQ(ctx.read16(kExtraObject + kObjectAngle3), 5);
  // The lookup has to come before any write: with the name unknown, neither the coordinates 9 nor
  // the flag may reach the object on show.
  EXPECT_EQ(call(CreateExtraObject, unknown("nothing"), 9, 9, 9, 0u, 0u, 0u), 0);
  EXPECT_EQ(ctx.read_i32(kExtraObjectFlag), 1);
  EXPECT_EQ(ctx.read_i32(kExtraObject + kObjectX), 1);
  EXPECT_EQ(call(ClearExtraObject), 1);
  EXPECT_EQ(ctx.read_i32(kExtraObjectFlag), 0);
}

TEST_F(SceneTablesTest, TagsComeFromTaggedNamesOnly) {
  // A tagged name is "L", three characters of number, one tag character and ".obj", in either
  // case. The number is read up to the first non-digit, after leading blanks, and keeps its low
  // byte: 999 becomes 231 and "xyz" becomes 0. Other names get 255 for both.
  struct Case {
    const char* name;
    uint8_t character, number;
  } cases[] = {
      {"tree", 255, 255},        {"a", 255, 255},           {"L012x.obj", 'x', 12},   {"l012x.OBJ", 'x', 12},
      {"L7abQ.obj", 'Q', 7},     {"L 5aZ.obj", 'Z', 5},     {"L999k.obj", 'k', 231},  {"Lxyzk.obj", 'k', 0},
      {"L012x.objx", 255, 255},
  };
  for (const Case& c : cases) EXPECT_EQ(tag_of(c.name), (std::array<uint8_t, 2>{c.character, c.number})) << c.name;
  plant16(kOtherWord, 0x7777);
  // The name has the tagged form but a wrong first letter, which is a failure and not an untagged
  // name; the output word stays as it was.
  EXPECT_EQ(ReadSceneObjectTag(ctx, unknown("M012x.obj"), kOtherWord), 0);
  EXPECT_EQ(ctx.read16(kOtherWord), 0x7777);
}

// Numbers 100 to 129 lead to a shared name built from the number alone. Others lead to a name with
// the letter, number, tag character and mission text, so 99 gives "L099x_dune.obj" and 100 gives
// "S100.obj".
TEST_F(SceneTablesTest, TaggedObjectsAreFoundAgainByTheirRebuiltNames) {
  stand_in(GetMissionRecordTextC, [](GuestContext&) { return kThirdText; });
  plant_cstr(kThirdText, "dune");
  resource("S100.obj", 70);
  resource("S129.obj", 71);
  resource("L099x_dune.obj", 72);
  resource("L130x_dune.obj", 73);
  // The tag word has the character in its low byte and the number in its high byte. The four
  // numbers sit on both sides of each end of the shared range.
  for (auto [number, expected] : {std::pair{100u, 70}, {129u, 71}, {99u, 72}, {130u, 73}}) {
    plant32(kWord, 0);
    EXPECT_EQ(FindSceneObjectResource(ctx, 'L', 'x' | number << 8, kWord), 1) << number;
    EXPECT_EQ(ctx.read_i32(kWord), expected) << number;
  }
  // The character 0xff alone marks an untagged object, whatever the number is: the call succeeds
  // without a lookup result being stored.
  plant32(kWord, 5);
  EXPECT_EQ(FindSceneObjectResource(ctx, 'L', 0xff | 7 << 8, kWord), 1);  // untagged: kept
  EXPECT_EQ(ctx.read_i32(kWord), 5);
  // Neither rebuilt name is known to the engine. A failed lookup does store its -1, so a caller
  // that wants to keep its old handle must not pass the handle's own address.
  EXPECT_EQ(FindSceneObjectResource(ctx, 'M', 'x' | 12 << 8, kWord), 0);
  EXPECT_EQ(FindSceneObjectResource(ctx, 'L', 'y' | 12 << 8, kWord), 0);
  EXPECT_EQ(ctx.read_i32(kWord), -1);

  // Re-binding renews the tagged records and keeps the untagged handles.
  plant32(kSceneObjectCount, 2);
  plant32(scene_object(0) + kObjectHandle, 9);
  plant16(scene_object(0) + kSceneObjectTagChar, 0xffff);
  plant32(scene_object(1) + kObjectHandle, 9);
  plant16(scene_object(1) + kSceneObjectTagChar, 'x' | 99 << 8);
  EXPECT_EQ(RebindSceneObjects(ctx), 1);
  EXPECT_EQ(ctx.read_i32(scene_object(0) + kObjectHandle), 9);
  EXPECT_EQ(ctx.read_i32(scene_object(1) + kObjectHandle), 72);
  // Record 0 is now tagged with a name that is unknown. Rebinding reports the failure, yet the
  // record keeps handle 9 and does not receive the -1.
  plant16(scene_object(0) + kSceneObjectTagChar, 'y' | 99 << 8);
  EXPECT_EQ(RebindSceneObjects(ctx), 0);
  EXPECT_EQ(ctx.read_i32(scene_object(0) + kObjectHandle), 9);
  plant32(kSceneObjectCount, 0);
  EXPECT_EQ(RebindSceneObjects(ctx), 1);
}

TEST_F(SceneTablesTest, ARebuiltNameLongerThanItsBufferIsNotLookedUp) {
  // The mission's engine text comes from its files; the rebuilt name has
  // 264 bytes with its terminator.
  const std::string fits(253, 'm'), too_long(254, 'm');
  // 6 characters in front, 253 of text and 4 of extension make 263, which with the terminator
  // fills the 264 bytes exactly. One more character of text no longer fits.
  resource("L099x_" + fits + ".obj", 74);
  const uint32_t long_text = unknown(too_long);
  const uint32_t fitting_text = unknown(fits);
  uint32_t text = fitting_text;
  // Captures by reference, so that assigning to text later changes what the next call is told.
  stand_in(GetMissionRecordTextC, [&](GuestContext&) { return text; });
  plant32(kWord, 5);
  EXPECT_EQ(FindSceneObjectResource(ctx, 'L', 'x' | 99 << 8, kWord), 1);  // 263 characters
  EXPECT_EQ(ctx.read_i32(kWord), 74);
  text = long_text;
  plant32(kWord, 5);
  // Drops the first call's lookup, so that an empty list proves the long name never reached the
  // engine.
  lookups.clear();
  EXPECT_EQ(FindSceneObjectResource(ctx, 'L', 'x' | 99 << 8, kWord), 0);
  EXPECT_TRUE(lookups.empty());
  // Unlike a lookup that fails, a name that is too long leaves the output word unwritten.
  EXPECT_EQ(ctx.read_i32(kWord), 5);
}

}  // namespace
}  // namespace game::exe::test
