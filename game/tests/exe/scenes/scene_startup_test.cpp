// Start-up and shutdown of the scene tables, the data files of the
// loaded-object list, and the release of a unit's model.
#include <string>
#include <vector>

#include "exe/effects/effects.h"
#include "exe/objects/objects_decl.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/random.h"
#include "exe/units/units.h"
#include "scenes/scene_test.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

class SceneStartupTest : public PlantedScenesTest {
 protected:
  static constexpr uint32_t kToolkit = 0x09320000u;  // fakes of the toolkit's imports
  static constexpr uint32_t kRootObject = 0x09330000u;
  static constexpr uint32_t kRootTable = 0x09331000u;

  SceneStartupTest() {
    stand_in(RandomReal, [](GuestContext&, int32_t, int32_t) { return 5.0; });
    // The toolkit's imports: strings and lists record their calls; the
    // iterator walks a plain array of cells.
    toolkit(0x525714, "string", 8, [this](GuestContext& c) { strings.push_back(guest_text(c.read32(c.esp + 4))); });
    toolkit(0x52571c, "~string", 0);
    toolkit(0x52574c, "list", 0);
    toolkit(0x525750, "clear", 0);
    toolkit(0x525754, "~list", 0);
  }

  void toolkit(uint32_t slot, const std::string& name, uint32_t pops, std::function<void(GuestContext&)> body = nullptr) {
    const uint32_t at = kToolkit + (slot & 0xfff) * 4;
    install_function(at, [this, name, pops, body](GuestContext& c) {
      toolkit_calls.push_back(name);
      if (body) body(c);
      c.esp += 4 + pops;
    });
    plant32(slot, at);
  }

  // The library's search by kind and name, finding `model` and taking a
  // reference to it as the library's does.
  auto& find_model(uint32_t model) {
    return fake(FindObjectByKindAndName.address).pops(8).does([model](GuestContext& c) {
      c.write32(c.read32(c.esp + 4), model);
      c.write32(model + 8, c.read32(model + 8) + 1);
    });
  }

  // The loaded-object list's iterator over `count` cells of 16 bytes at
  // `cells` (the object at +8); a removal is told the cell's index.
  void plant_cell_walk(uint32_t cells, uint32_t count, std::function<void(uint32_t)> removed) {
    toolkit(0x525738, "iterator", 4, [this, cells](GuestContext& c) {
      walk_at_ = 0;
      c.write32(c.ecx + 4, cells);
    });
    toolkit(0x52573c, "at end?", 0, [this, count](GuestContext& c) { c.eax = walk_at_ >= count ? 1 : 0; });
    toolkit(0x525734, "next", 0, [this, cells](GuestContext& c) { c.write32(c.ecx + 4, cells + 0x10 * ++walk_at_); });
    toolkit(0x52570c, "remove", 0, [this, removed](GuestContext&) { removed(walk_at_); });
    toolkit(0x525708, "~iterator", 0);
  }

  std::vector<std::string> toolkit_calls;
  std::vector<std::string> strings;  // the texts of the toolkit strings made
  uint32_t walk_at_ = 0;
};

TEST_F(SceneStartupTest, StartUpAllocatesTheTablesInOrder) {
  std::vector<std::string> steps;
  stand_in(RegisterObjectClasses, [&](GuestContext&) {
    steps.push_back("classes");
    return 1;
  });
  for (uint32_t& name : scene_image_data().preload_names) name = kText;
  plant_cstr(kText, "x");
  // Every data file empty: each item is reported, the start-up goes on.
  auto& open_image = fake(FileImageOpen.address).pops(4);
  // The list class's slots (deleting destructor, copy and delete node) are
  // bound before the first list is read.
  // The image's table names the class's code; the start-up serves it.
  plant_dwords(kObjectListTable, {0x09350000u, 0x09350010u, 0x09350020u});
  std::vector<bool> class_slots_at_first_read;
  fake(ReadObjectList.address).pops(4).does([&](GuestContext& c) {
    if (!class_slots_at_first_read.empty()) return;
    for (uint32_t slot : {0u, 4u, 8u})
      class_slots_at_first_read.push_back(c.functions.find(c.read32(kObjectListTable + slot)) != nullptr);
    EXPECT_EQ(c.read32(c.ecx), kObjectListTable) << "the list read is of the object-list class";
  });
  fake(ObjectListIsEmpty.address).returns(1);
  fake(FileImageClose.address);
  stand_in(BuildDataPath, [](GuestContext&, uint32_t, uint32_t name) { return name; });
  plant32(kFileObjectsShown, 1);
  scene_image_data().object_folder_name = plant_cstr(kOtherText, "obj");
  scene_image_data().model_folder_name = plant_cstr(kOtherText + 8, "mod");
  scene_image_data().object_file_pattern = plant_cstr(kOtherText + 16, "O:%s\\%s");
  scene_image_data().model_file_pattern = plant_cstr(kOtherText + 32, "M:%s\\%s");
  std::vector<std::string> paths;
  open_image.does([&](GuestContext& c) { paths.push_back(guest_text(c.read32(c.esp + 4))); });
  // The library root finds the instance group by name.
  plant32(kLibraryRootPointer, kRootObject);
  plant32(kRootObject, kRootTable);
  auto& find_group = fake(0x09334000).returns(0x0dd00000).pops(4);
  plant32(kRootTable + kRootFindObjectSlot, 0x09334000);
  auto& pool = fake(InitEffectPool.address).returns(0);

  EXPECT_EQ(call(InitGameData), 0);  // the effect pool fails last
  ASSERT_EQ(class_slots_at_first_read.size(), 3u);
  for (bool served : class_slots_at_first_read) EXPECT_TRUE(served);
  EXPECT_EQ(ctx.read32(kFileObjectsShown), 0u);
  EXPECT_EQ(steps, (std::vector<std::string>{"classes"}));
  EXPECT_EQ(paths.size(), 134u);
  EXPECT_EQ(paths[0], "O:obj\\x");
  EXPECT_EQ(paths[1], "M:mod\\x");
  EXPECT_EQ(paths[133], "M:mod\\x");
  EXPECT_EQ(paths[132], "O:obj\\x");
  EXPECT_EQ(find_group.count(), 1u);
  EXPECT_EQ(ctx.read32(kInstanceGroup), 0x0dd00000u);
  EXPECT_EQ(pool.count(), 1u);
  EXPECT_EQ(blocks_in_use(), 5);
  for (auto [block, table] : {std::pair{kInstanceBlock, kInstanceTable}, {kSceneObjectBlock, kSceneObjectTable},
                              {kFileObjectBlock, kFileObjectTable}, {kCellObjectBlock, kCellObjectTable},
                              {kDecorationBlock, kDecorationTable}})
    EXPECT_EQ(ctx.read32(table), ctx.read32(memory_block_entry(ctx.read_i32(block)) + kBlockData));
  EXPECT_EQ(ctx.read_i32(slot(0) + kModelSlotCountdown), 5);
  EXPECT_EQ(library_calls.back(), "RemoveAllObjects");  // the instance table emptied

  auto& library_down = fake(ShutdownObjectLibrary.address);
  fake(FreeEffectPool.address).returns(1);
  EXPECT_EQ(call(ShutdownGameData), 1);
  EXPECT_EQ(library_down.count(), 1u);
  EXPECT_EQ(blocks_in_use(), 0);

  // With the effect pool: the start-up succeeds.
  fake(InitEffectPool.address).returns(1);
  EXPECT_EQ(call(InitGameData), 1);
  EXPECT_EQ(blocks_in_use(), 5);
}

TEST_F(SceneStartupTest, NoTableWithoutTheClassRegistry) {
  fake(RegisterObjectClasses.address).returns(0);
  plant32(slot(0) + kModelSlotCountdown, 99);
  EXPECT_EQ(call(InitGameData), 0);
  EXPECT_EQ(blocks_in_use(), 0);
  EXPECT_EQ(ctx.read_i32(slot(0) + kModelSlotCountdown), 99);
}

TEST_F(SceneStartupTest, ShutdownFreesTheOtherBlocksWhenOneFails) {
  fake(ShutdownObjectLibrary.address);
  std::vector<int32_t> freed;
  stand_in(FreeMemBlock, [&](GuestContext&, int32_t index) {
    freed.push_back(index);
    return index == 2 ? 0 : 1;
  });
  auto& pool = fake(FreeEffectPool.address).returns(0);
  plant32(kInstanceBlock, 1);
  plant32(kSceneObjectBlock, 2);
  plant32(kFileObjectBlock, 3);
  plant32(kCellObjectBlock, 4);
  plant32(kDecorationBlock, 5);
  EXPECT_EQ(call(ShutdownGameData), 1);
  EXPECT_EQ(freed, (std::vector<int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(pool.count(), 1u);
}

TEST_F(SceneStartupTest, ADataFileWithObjectsJoinsTheLoadedList) {
  stand_in(BuildDataPath, [](GuestContext&, uint32_t, uint32_t name) { return name; });
  scene_image_data().object_folder_name = plant_cstr(kOtherText, "obj");
  scene_image_data().object_file_pattern = plant_cstr(kOtherText + 16, "%s/%s");
  std::vector<std::string> order;
  fake(FileImageOpen.address).pops(4).does([&](GuestContext&) { order.push_back("open"); });
  fake(ReadObjectList.address).pops(4).does([&](GuestContext&) { order.push_back("read"); });
  auto& empty = fake(ObjectListIsEmpty.address).returns(0);
  auto& append = fake(ObjectListAppendAll.address).pops(4).does([&](GuestContext&) { order.push_back("append"); });
  fake(FileImageClose.address).does([&](GuestContext&) { order.push_back("close"); });
  EXPECT_EQ(LoadObjectDataFile(ctx, plant_cstr(kText, "trees")), 1);
  EXPECT_EQ(order, (std::vector<std::string>{"open", "read", "append", "close"}));
  EXPECT_EQ(append.last().ecx, kLoadedObjectList);
  EXPECT_EQ(toolkit_calls, (std::vector<std::string>{"list", "clear", "~list"}));

  // A path that does not fit its buffer is refused before any file is opened:
  // "obj/" and 255 characters fit with the terminator in 260 bytes, 256 do not.
  order.clear();
  EXPECT_EQ(LoadObjectDataFile(ctx, plant_cstr(kText, std::string(300, 'n'))), 0);
  EXPECT_EQ(LoadObjectDataFile(ctx, plant_cstr(kText, std::string(256, 'n'))), 0);
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(LoadObjectDataFile(ctx, plant_cstr(kText, std::string(255, 'n'))), 1);
  EXPECT_EQ(order.front(), "open");

  // A file read whole that holds no object: 0, nothing appended, the list
  // and the image released all the same.
  empty.returns(1);
  order.clear();
  toolkit_calls.clear();
  EXPECT_EQ(LoadObjectDataFile(ctx, plant_cstr(kText, "none")), 0);
  EXPECT_EQ(order, (std::vector<std::string>{"open", "read", "close"}));
  EXPECT_EQ(toolkit_calls, (std::vector<std::string>{"list", "clear", "~list"}));
}

TEST_F(SceneStartupTest, UnloadingAModelLoadedTwiceRemovesOnlyItsFirstElement) {
  const uint32_t model = library_object(4, 2);
  auto& find = find_model(model);
  // Three cells: another object, then the model twice (its file loaded twice).
  constexpr uint32_t kCells = 0x09340000u;
  plant32(kCells + 8, 0x1234);
  plant32(kCells + 0x10 + 8, model);
  plant32(kCells + 0x20 + 8, model);
  std::vector<uint32_t> removed;
  plant_cell_walk(kCells, 3, [&](uint32_t at) { removed.push_back(at); });

  EXPECT_EQ(UnloadModelObject(ctx, plant_cstr(kText, "walk")), 1);
  EXPECT_EQ(removed, std::vector<uint32_t>{1});
  EXPECT_EQ(ctx.read32(model + 8), 2u);  // the search's reference dropped again
  EXPECT_EQ(toolkit_calls.back(), "~iterator");

  // No model of kind 2 by that name: 0, the list is not walked.
  find.does([](GuestContext& c) { c.write32(c.read32(c.esp + 4), 0); });
  removed.clear();
  toolkit_calls.clear();
  EXPECT_EQ(UnloadModelObject(ctx, plant_cstr(kText, "walk")), 0);
  EXPECT_TRUE(removed.empty());
  EXPECT_EQ(toolkit_calls, (std::vector<std::string>{"string", "~string"}));
}

TEST_F(SceneStartupTest, ReleasingAUnitsModel) {
  const uint32_t model = library_object(4, 2);
  auto& find = find_model(model);
  // The loaded-object list: two cells, the second holding the model.
  constexpr uint32_t kCells = 0x09340000u;
  plant32(kCells + 8, 0x1234);
  plant32(kCells + 0x10 + 8, model);
  bool removed = false;
  plant_cell_walk(kCells, 2, [&](uint32_t) { removed = true; });

  const uint32_t object = library_object(0);
  auto wear = [&](int32_t n, uint32_t id) {
    plant8(unit(id) + kUnitInUse, 1);
    plant8(instance(1) + kInstanceState, kInstanceShown);
    plant32(instance(1) + kInstanceObject, object);
    plant32(slot(n) + kModelSlotInUse, 1);
    plant32(slot(n) + kModelSlotInstance, instance(1));
    plant32(slot(n) + kModelSlotUnit, unit(id));
    plant_cstr(slot(n) + kModelSlotName, "walk");
    plant8(unit(id) + kUnitModelSlotIndex, static_cast<uint8_t>(n));
  };
  wear(11, 1);
  EXPECT_EQ(call(ReleaseUnitModel, unit(1)), 1);
  EXPECT_EQ(ctx.read8(unit(1) + kUnitModelSlotIndex), 0);
  EXPECT_EQ(ctx.read32(slot(11) + kModelSlotInUse), 1u);
  EXPECT_EQ(ctx.read32(slot(11) + kModelSlotUnit), unit(1));
  EXPECT_EQ(call(ReleaseUnitModel, unit(1)), 1);  // no model: done
  EXPECT_TRUE(library_calls.empty());

  wear(3, 2);
  plant_cstr(slot(3) + kModelSlotName, "march");
  plant32(slot(3) + kModelSlotUnit, unit(5));  // the slot names another unit: both bytes are cleared
  plant8(unit(5) + kUnitModelSlotIndex, 3);
  strings.clear();
  EXPECT_EQ(call(ReleaseUnitModel, unit(2)), 1);
  EXPECT_EQ(strings, std::vector<std::string>{"march"}) << "the model is looked up by the slot's name";
  EXPECT_EQ(ctx.read8(unit(5) + kUnitModelSlotIndex), 0);
  EXPECT_TRUE(removed);
  EXPECT_EQ(ctx.read32(model + 8), 2u);  // the search's reference dropped again
  EXPECT_EQ(ctx.read32(slot(3) + kModelSlotInUse), 0u);
  EXPECT_EQ(ctx.read8(unit(2) + kUnitModelSlotIndex), 0);
  EXPECT_EQ(library_calls, (std::vector<std::string>{"GetMotionControl", "SetMotionFlag 0",
                                                     "DetachModel 0", "MotionRelease"}));

  // No such model: the slot stays, the motion interface is released.
  wear(3, 2);
  library_calls.clear();
  find.does([](GuestContext& c) { c.write32(c.read32(c.esp + 4), 0); });
  EXPECT_EQ(call(ReleaseUnitModel, unit(2)), 0);
  EXPECT_EQ(ctx.read32(slot(3) + kModelSlotInUse), 1u);
  EXPECT_EQ(ctx.read8(unit(2) + kUnitModelSlotIndex), 3);
  EXPECT_EQ(library_calls.back(), "MotionRelease");

  // A slot byte beyond the table is refused, 20 too (where the loaded-object
  // list lies).
  find.does([model](GuestContext& c) { c.write32(c.read32(c.esp + 4), model); });
  for (uint8_t n : {27, 20}) {
    plant32(slot(n) + kModelSlotInUse, 1);
    plant32(slot(n) + kModelSlotInstance, instance(1));
    plant8(unit(2) + kUnitModelSlotIndex, n);
    library_calls.clear();
    strings.clear();
    EXPECT_EQ(call(ReleaseUnitModel, unit(2)), 0) << int{n};
    EXPECT_EQ(ctx.read8(unit(2) + kUnitModelSlotIndex), n);
    EXPECT_TRUE(library_calls.empty()) << int{n};  // refused before the model is touched
    EXPECT_TRUE(strings.empty()) << int{n};
  }
  EXPECT_EQ(call(ReleaseUnitModel, 0u), 0);
  // A unit not in use is refused, whatever its slot byte says.
  wear(4, 6);
  plant8(unit(6) + kUnitInUse, 0);
  EXPECT_EQ(call(ReleaseUnitModel, unit(6)), 0);
  EXPECT_EQ(ctx.read8(unit(6) + kUnitModelSlotIndex), 4);
  EXPECT_EQ(ctx.read32(slot(4) + kModelSlotInUse), 1u);
}

}  // namespace
}  // namespace game::exe::test
