// The mission's object file, the saved-game section of the scene tables and
// the rebuilding that follows a load.
#include <string>
#include <vector>

#include "exe/map/map.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"
#include "exe/units/units.h"
#include "scenes/scene_test.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

class SceneFilesTest : public PlantedScenesTest {
 protected:
  SceneFilesTest() {
    resource("tree", 3);
    resource("hut", 4);
  }

  int32_t load(const std::string& text) {
    write_file("objects.txt", text);
    return LoadFileObjects(ctx, plant_cstr(kText, "objects.txt"));
  }
  // The parameters are not in file order: the line holds a, b, c, a fixed 0, then d, e, f. The
  // ones the tests vary most come first, so entry("tree", 0, i) changes just the x position.
  std::string entry(const std::string& name, int a = 0, int d = 0, int e = 0, int f = 0, int b = 0, int c = 0) {
    return "OBJECT " + name + " 0 0 0 " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) +
           " 0 " + std::to_string(d) + " " + std::to_string(e) + " " + std::to_string(f) + "\n";
  }
};

TEST_F(SceneFilesTest, EntriesBecomeFileObjectsInFileOrder) {
  // The leading OBJECT is the file's first token and starts no entry. The name "nothing" has no
  // resource and leaves no record, "junk" is passed over, and the tree after ENDOFFILE is not
  // read. That leaves two objects.
  EXPECT_EQ(load("OBJECT\n" + entry("tree", 64, 10, 5, -3, 2, 3) + entry("nothing") + "junk " + entry("hut") +
                 "ENDOFFILE\n" + entry("tree")),
            1);
  EXPECT_EQ(ctx.read_i32(kFileObjectCount), 2);
  const uint32_t tree = file_object(0);
  EXPECT_EQ(ctx.read_i32(tree + kObjectHandle), 3);
  // Positions are scaled by 16 and the last two fields change places: d = 10 gives x 160, f = -3
  // gives y -48, and e = 5 gives z -80 with its sign turned.
  EXPECT_EQ(ctx.read_i32(tree + kObjectX), 160);
  EXPECT_EQ(ctx.read_i32(tree + kObjectY), -48);
  EXPECT_EQ(ctx.read_i32(tree + kObjectZ), -80);
  // Angles are scaled by 16 as well: 64 becomes 1024.
  EXPECT_EQ(ctx.read16(tree + kObjectAngle1), 1024);
  EXPECT_EQ(ctx.read16(tree + kObjectAngle2), 32);
  EXPECT_EQ(ctx.read16(tree + kObjectAngle3), 48);
  EXPECT_EQ(ctx.read_i32(file_object(1) + kObjectHandle), 4);
  // The block that held the text and the file handle are both given back once the parse is done.
  EXPECT_EQ(blocks_in_use(), 0);
  EXPECT_TRUE(open_handles().empty());
}

TEST_F(SceneFilesTest, KeywordsCompareOverTheirLengths) {
  // A token that begins with the entry keyword starts an entry; the end
  // keyword is compared over eight characters.
  EXPECT_EQ(load("x OBJECTS tree 0 0 0 0 0 0 0 1 2 3 ENDOFFIL"), 1);
  EXPECT_EQ(ctx.read_i32(kFileObjectCount), 1);
}

TEST_F(SceneFilesTest, TheTableHolds151AndTheParseGoesOn) {
  std::string text = "header\n";
  // One entry more than the table holds. Each has its own number as d, so a record's x tells which
  // entry it came from.
  for (int i = 0; i < 152; ++i) text += entry("tree", 0, i);
  EXPECT_EQ(load(text + entry("hut") + "ENDOFFILE"), 1);
  EXPECT_EQ(ctx.read_i32(kFileObjectCount), kFileObjectMax);
  // The last record still belongs to entry 150 (x = 2400): entry 151 was dropped and did not
  // overwrite it.
  EXPECT_EQ(ctx.read_i32(file_object(150) + kObjectX), 16 * 150);
}

TEST_F(SceneFilesTest, BrokenFilesFailAfterEmptyingTheTable) {
  struct Case {
    const char* what;
    std::string text;
    // Objects left in the table after the failure. Entries completed before the break stay, so a
    // cut-short second entry leaves a count of 1.
    int32_t count;
  } cases[] = {
      {"empty", "", 0},
      {"one token", "OBJECT", 0},
      {"no end keyword", "x " + entry("tree"), 1},
      {"entry cut short", "x " + entry("hut") + "OBJECT tree 0 0 0 1", 1},
  };
  for (const Case& c : cases) {
    // A stale count, so that a 0 afterwards shows the table was emptied even though the load
    // failed.
    plant32(kFileObjectCount, 7);
    EXPECT_EQ(load(c.text), 0) << c.what;
    EXPECT_EQ(ctx.read_i32(kFileObjectCount), c.count) << c.what;
    EXPECT_EQ(blocks_in_use(), 0) << c.what;
    EXPECT_TRUE(open_handles().empty()) << c.what;
  }
}

// The text ends where the file does, whatever the block holds after it:
// here an end keyword the file itself does not have.
TEST_F(SceneFilesTest, TheTextEndsWithTheFile) {
  stand_in(AllocMemBlock, [](GuestContext& c, uint32_t index_out, uint32_t size, uint32_t name) {
    // Sixteen bytes more than asked for make room for the planted text, which reaches from byte
    // size - 1 to byte size + 9.
    const uint32_t ok = AllocMemBlock.call_original(c, index_out, size + 16, name);
    // The block's index is known after the original has run, so the data address has to be looked
    // up here.
    const uint32_t data = c.read32(memory_block_entry(c.read_i32(index_out)) + kBlockData);
    recomp::copy_to_guest(c, data + size - 1, " ENDOFFILE", 11);
    return ok;
  });
  EXPECT_EQ(load("x " + entry("tree")), 0);
  EXPECT_EQ(ctx.read_i32(kFileObjectCount), 1);
}

// Without a block for the text the file is closed again.
TEST_F(SceneFilesTest, NoBlockForTheTextClosesTheFile) {
  // With every entry of the block table marked as in use, the allocation finds none to hand out.
  for (int32_t i = 0; i < kMemoryBlockCount; ++i) plant32(memory_block_entry(i) + kBlockInUse, 1);
  plant32(kFileObjectCount, 5);
  EXPECT_EQ(load("x " + entry("tree") + "ENDOFFILE"), 0);
  // Unlike a broken file, a failed allocation comes before the table is emptied, so the old count
  // stays.
  EXPECT_EQ(ctx.read_i32(kFileObjectCount), 5);
  EXPECT_TRUE(open_handles().empty());
}

TEST_F(SceneFilesTest, ALongNameIsRefusedWithoutOverrunningItsBuffer) {
  const std::string long_name(200, 'n');
  // The long name does have a resource. Were it accepted, the count would be 2 and the first
  // handle 9.
  resources[long_name] = 9;
  EXPECT_EQ(load("x " + entry(long_name) + entry(std::string(127, 'm')) + entry("tree") + "ENDOFFILE"), 1);
  EXPECT_EQ(ctx.read_i32(kFileObjectCount), 1);
  EXPECT_EQ(ctx.read_i32(file_object(0) + kObjectHandle), 3);
  EXPECT_EQ(lookups.back(), "tree");
  EXPECT_EQ(lookups[lookups.size() - 2], std::string(127, 'm'));  // 127 characters still fit
}

TEST_F(SceneFilesTest, AMissingFileKeepsTheTable) {
  plant32(kFileObjectCount, 5);
  // A file that cannot be found counts as success, whereas one that is found but broken returns 0.
  EXPECT_EQ(LoadFileObjects(ctx, plant_cstr(kText, "gone.txt")), 1);
  EXPECT_EQ(ctx.read_i32(kFileObjectCount), 5);
}

// ---- the saved-game section ----

class SceneSaveTest : public SceneFilesTest {
 protected:
  SceneSaveTest() {
    stand_in(GetMissionRecordTextC, [](GuestContext&) { return kThirdText; });
    stand_in(GetMissionRecordTextB, [](GuestContext&) { return kThirdText + 16; });
    plant_cstr(kThirdText, "eng");
    plant_cstr(kThirdText + 16, "set");
    plant_cstr(kFileObjectNameFormat, "%s_%s.txt");
    // Returns the bare name, so the tests can write the object file under it, and keeps the
    // directory number for a later check.
    stand_in(BuildDataPath, [this](GuestContext&, uint32_t directory, uint32_t name) {
      path_directory = directory;
      return name;
    });
    // Counts the calls and reports success without touching units or cells. The same holds for
    // `restore`.
    rebuild = &fake(RebuildUnitInstances.address).returns(1);
    restore = &fake(RestoreCellDecorations.address).returns(1);
    // The blocks the tables lie in, as the memory-block table gives them.
    plant32(kInstanceBlock, 3);
    plant32(kSceneObjectBlock, 4);
    plant32(kFileObjectBlock, 5);
    plant32(kCellObjectBlock, 6);
    // Completes the chain from a planted block index to an entry of the block table to the table's
    // address. A load that restores the table pointers needs it.
    for (auto [index, table] : {std::pair{3, kInstances}, {4, kScenes}, {5, kFiles}, {6, kCells}})
      plant32(memory_block_entry(index) + kBlockData, table);
  }

  uint32_t open(const std::string& name) {
    // An existing file is not written anew, because a test reopens the section it has just saved.
    if (!file_exists(name)) write_file(name, "");
    EXPECT_EQ(OpenFileReadWrite(ctx, kWord, plant_cstr(kText, name)), 1);
    return ctx.read32(kWord);
  }
  // Fills the module block, the scene objects and the cell objects with a
  // pattern.
  void fill(uint8_t seed) {
    for (uint32_t i = 0; i < kSceneModuleBlockSize; ++i) plant8(kSceneModuleBlock + i, static_cast<uint8_t>(seed + i));
    // Each area multiplies the seed differently, so a mixed-up block does not compare equal. The
    // pattern runs one record past the 150 that are saved.
    for (uint32_t i = 0; i < kSceneObjectSize * 151; ++i) plant8(kScenes + i, static_cast<uint8_t>(seed * 3 + i));
    for (uint32_t i = 0; i < kCellObjectSize * 2501; ++i) plant8(kCells + i, static_cast<uint8_t>(seed * 7 + i));
    // The counts are planted after the pattern, since a load takes them from the section and
    // refuses values out of range.
    plant32(kCellObjectCount, 4);
    plant32(kSceneObjectCount, 3);
    plant32(kFileObjectCount, 2);
    // With this tag a load leaves the record as it was saved; a test that wants a model bound
    // again plants a real tag over it.
    for (uint32_t i = 0; i < kSceneObjectMax; ++i) plant16(scene_object(i) + kSceneObjectTagChar, 0xffff);
  }

  uint32_t path_directory = 0;
  recomp::testkit::Fake* rebuild = nullptr;
  recomp::testkit::Fake* restore = nullptr;
};

TEST_F(SceneSaveTest, TheSectionIsTheThreeBlocksRaw) {
  fill(1);
  const uint32_t file = open("save.dat");
  EXPECT_EQ(call(SaveGameObjects, file), 1);
  CloseFileHandle(ctx, file);
  const std::string bytes = read_file("save.dat");
  ASSERT_EQ(bytes.size(), kSceneSectionBytes);
  EXPECT_EQ(bytes.substr(0, kSceneModuleBlockSize), guest_bytes(kSceneModuleBlock, kSceneModuleBlockSize));
  // The scene objects are 150 records of 66 bytes. They start at 724, so the cell objects follow
  // at 724 + 9900 = 10624.
  EXPECT_EQ(bytes.substr(724, 9900), guest_bytes(kScenes, 9900));
  EXPECT_EQ(bytes.substr(10624, 175000), guest_bytes(kCells, 175000));
}

TEST_F(SceneSaveTest, ALoadBringsTheTablesBackAndRebuildsTheRest) {
  fill(1);
  plant32(kExtraObjectFlag, 1);
  resource("L012x_eng.obj", 66);
  // The low byte is the letter and the high byte the number. 'x' and 12, with the engine text
  // "eng", give the name L012x_eng.obj planted above.
  plant16(scene_object(1) + kSceneObjectTagChar, 'x' | 12 << 8);
  const std::string saved_scene = guest_bytes(kScenes, 9900);
  const std::string saved_cells = guest_bytes(kCells, 175000);
  uint32_t file = open("save.dat");
  ASSERT_EQ(call(SaveGameObjects, file), 1);
  CloseFileHandle(ctx, file);
  write_file("eng_set.txt", "x " + entry("hut") + "ENDOFFILE");

  // A different pattern, so that whatever matches the saved bytes later must have come from the
  // file.
  fill(9);
  plant32(kCellObjectCount, 2);
  plant32(kFileObjectsShown, 1);
  // The load has to set this pointer again from the block table.
  plant32(kSceneObjectTable, 0);

  file = open("save.dat");
  EXPECT_EQ(call(LoadGameObjects, file), 1);
  CloseFileHandle(ctx, file);
  EXPECT_EQ(ctx.read32(kSceneObjectTable), kScenes);
  EXPECT_EQ(ctx.read_i32(kCellObjectCount), 4);
  EXPECT_EQ(ctx.read_i32(kSceneObjectCount), 3);
  EXPECT_EQ(guest_bytes(kCells, 175000), saved_cells);
  EXPECT_EQ(ctx.read_i32(scene_object(1) + kObjectHandle), 66);  // re-bound from its tag
  // Record 2 starts at 2 * 66 = 132. It is compared in place of record 1, whose handle the load
  // has changed.
  EXPECT_EQ(guest_bytes(scene_object(2), 66), saved_scene.substr(132, 66));
  EXPECT_EQ(rebuild->count(), 1u);
  EXPECT_EQ(restore->count(), 1u);
  EXPECT_EQ(path_directory, 10u);
  // The saved count was 2. The one entry of eng_set.txt replaces it, so the object file decides
  // and not the section.
  EXPECT_EQ(ctx.read_i32(kFileObjectCount), 1);  // the mission's file read again
  EXPECT_EQ(ctx.read_i32(kFileObjectsShown), 0);
  EXPECT_EQ(ctx.read_i32(kExtraObjectFlag), 0);
}

// Each count is tried at its largest valid value, one above it, at zero and below zero. The limits
// are 2500 cell objects, 150 scene objects and 151 file objects.
TEST_F(SceneSaveTest, SectionsWithCountsOutOfRangeAreRefused) {
  struct Case {
    uint32_t count_at;
    int32_t value;
    int32_t expected;
  } cases[] = {
      {kCellObjectCount, 2500, 1}, {kCellObjectCount, 2501, 0}, {kCellObjectCount, -1, 0},
      {kCellObjectCount, 0, 1},    {kSceneObjectCount, 150, 1}, {kSceneObjectCount, 151, 0},
      {kSceneObjectCount, 0, 1},   {kSceneObjectCount, -1, 0},  {kFileObjectCount, 151, 1},
      {kFileObjectCount, 152, 0},  {kFileObjectCount, -5, 0},   {kFileObjectCount, 0, 1},
  };
  for (const Case& c : cases) {
    // Truncates the section of the previous case, which open() would otherwise keep.
    write_file("bad.dat", "");
    fill(2);
    plant32(c.count_at, static_cast<uint32_t>(c.value));
    uint32_t file = open("bad.dat");
    // Saving does not check the counts, so the bad value reaches the file and the refusal is left
    // to the load.
    ASSERT_EQ(call(SaveGameObjects, file), 1);
    CloseFileHandle(ctx, file);
    fill(5);
    const std::string before = guest_bytes(kSceneModuleBlock, kSceneModuleBlockSize);
    plant32(kSceneObjectTable, kScenes);
    file = open("bad.dat");
    // This test writes no object file. A missing one counts as success, so the result depends on
    // the counts alone.
    EXPECT_EQ(call(LoadGameObjects, file), c.expected) << c.value;
    CloseFileHandle(ctx, file);
    if (c.expected == 0) {
      // The counts are checked before the current state is replaced, so a refused section leaves
      // the module block as it was.
      EXPECT_EQ(guest_bytes(kSceneModuleBlock, kSceneModuleBlockSize), before);
    }
  }
}

// The file name "<engine text>_<set text>.txt" must leave room for its
// terminator in 264 bytes.
TEST_F(SceneSaveTest, TheObjectFileNameMustFitItsBuffer) {
  fill(1);
  uint32_t file = open("save.dat");
  ASSERT_EQ(call(SaveGameObjects, file), 1);
  CloseFileHandle(ctx, file);
  // The name is 255 + 1 + 3 + 4 = 263 characters, and its terminator fills byte 264. One more
  // character no longer fits.
  for (auto [length, expected] : {std::pair{255u, 1}, {256u, 0}}) {
    plant_cstr(kThirdText + 16, "set");
    plant_cstr(kThirdText + 1024, std::string(length, 'e'));
    stand_in(GetMissionRecordTextC, [](GuestContext&) { return kThirdText + 1024; });
    file = open("save.dat");
    EXPECT_EQ(call(LoadGameObjects, file), expected) << length;
    CloseFileHandle(ctx, file);
  }
}

// A failed read or write is a failure, and a failed read of the state
// block replaces nothing.
TEST_F(SceneSaveTest, FailedReadsAndWritesAnswerZero) {
  fill(3);
  const std::string before = guest_bytes(kSceneModuleBlock, kSceneModuleBlockSize);
  stand_in(FileRead, [](GuestContext&, uint32_t, uint32_t, uint32_t) { return 0; });
  stand_in(FileWrite, [](GuestContext&, uint32_t, uint32_t, uint32_t) { return 0; });
  EXPECT_EQ(call(LoadGameObjects, 1u), 0);
  EXPECT_EQ(guest_bytes(kSceneModuleBlock, kSceneModuleBlockSize), before);
  // The rebuild must not start on tables that were never read.
  EXPECT_EQ(rebuild->count(), 0u);
  EXPECT_EQ(SaveSceneObjects(ctx, 1u), 0);
  EXPECT_EQ(call(SaveGameObjects, 1u), 0);
}

// ---- rebuilding after a load ----

TEST_F(SceneSaveTest, UnitsInUseGetInstancesUntilOneFails) {
  rebuild = nullptr;
  auto& clear = fake(ClearInstances.address).returns(1);
  std::vector<uint32_t> created;
  // Turns the record's address back into the unit's number and lets unit 7 fail.
  stand_in(CreateUnitInstance, [&](GuestContext&, uint32_t unit) {
    created.push_back((unit - kUnits) / kUnitRecordSize);
    return created.back() == 7 ? 0 : 1;
  });
  for (uint32_t id : {2u, 5u, 199u, 200u}) plant8(kUnits + kUnitRecordSize * id + kUnitInUse, 1);  // 200: past the table
  EXPECT_EQ(RebuildUnitInstances.call_original(ctx), 1);
  EXPECT_EQ(created, (std::vector<uint32_t>{2, 5, 199}));
  EXPECT_EQ(clear.count(), 1u);
  plant8(kUnits + kUnitRecordSize * 7 + kUnitInUse, 1);
  created.clear();
  EXPECT_EQ(RebuildUnitInstances.call_original(ctx), 0);
  // Unit 7 ends the pass with 0: the units before it keep their instances, and 199 is not tried.
  EXPECT_EQ(created, (std::vector<uint32_t>{2, 5, 7}));
}

TEST_F(SceneSaveTest, DecorationsArePlacedAgainFromTheCells) {
  constexpr uint32_t kMap = 0x09300000u;
  stand_in(GetMapCellBase, [](GuestContext&) { return kMap; });
  stand_in(GetMapCellCount, [](GuestContext&) { return 4; });
  std::vector<std::string> placed;
  stand_in(PlaceCellDecoration1, [&](GuestContext&, int32_t x, int32_t y, int32_t count, int32_t height) {
    placed.push_back("1:" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(count) + "," +
                     std::to_string(height));
  });
  stand_in(PlaceCellDecoration2, [&](GuestContext&, int32_t x, int32_t) { placed.push_back("2:" + std::to_string(x)); });
  stand_in(PlaceCellDecoration3, [&](GuestContext&, int32_t x, int32_t) { placed.push_back("3:" + std::to_string(x)); });
  stand_in(PlaceCellDecoration4, [&](GuestContext&, int32_t x, int32_t, int32_t variant) {
    placed.push_back("4:" + std::to_string(x) + "," + std::to_string(variant));
  });
  stand_in(PlaceCellDecorationSet, [&](GuestContext&) { placed.push_back("set"); });
  auto cell = [&](uint32_t i) { return kMap + kMapCellSize * i; };
  for (uint32_t i = 0; i < 4; ++i) {
    // The grid x names the cell in the recorded strings: "2:11" is cell 1.
    plant8(cell(i) + kCellGridX, static_cast<uint8_t>(10 + i));
    // Marks the cell as having nothing to place. Cell 2 stays like this, so no string with 12 may
    // appear.
    plant8(cell(i) + kCellDecorKind, kNoLink);
    plant8(cell(i) + kCellOverlayKind, kNoLink);
  }
  // Kind 1 also passes on the cell's counter and ground height, hence "1:10,0,3,700".
  plant8(cell(0) + kCellDecorKind, 1);
  plant8(cell(0) + kCellDecorCounter, 3);
  plant32(cell(0) + kCellGroundHeight, 700);
  // Cell 1 has both an overlay and a decoration; the overlay is placed first.
  plant8(cell(1) + kCellOverlayKind, 4);
  plant8(cell(1) + kCellOverlayVariant, 2);
  plant8(cell(1) + kCellDecorKind, 2);
  plant8(cell(3) + kCellDecorKind, 3);
  plant8(cell(3) + kCellDecorCounter, 9);
  // An entry left in the decoration list. It must be freed, as the cells are what the decorations
  // are placed from.
  plant8(decoration(4) + kMapDecorationKind, 1);
  EXPECT_EQ(RestoreCellDecorations.call_original(ctx), 1);
  EXPECT_EQ(placed, (std::vector<std::string>{"1:10,0,3,700", "4:11,2", "2:11", "3:13", "set"}));
  EXPECT_EQ(ctx.read8(cell(3) + kCellDecorCounter), 0);
  EXPECT_EQ(ctx.read8(cell(3) + kCellDecorKind), kNoLink);
  EXPECT_EQ(ctx.read8(decoration(4) + kMapDecorationKind), kDecorationFree);
}

}  // namespace
}  // namespace game::exe::test
