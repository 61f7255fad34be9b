// The scene tables of the tests' scene fixture as a loaded game finds them,
// for the targets that read the scene tables' section of a saved game: the
// tables' blocks in the memory-block table, a few resources the engine
// knows, the unit instances stood in for by shown records of the units' ids, the free space
// between the tables marked, and builders of a section and of map cells.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exe/map/map.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/memory_blocks.h"
#include "exe/units/units.h"
#include "fuzz_target.h"
#include "little_endian.h"
#include "scenes/scene_test.h"

namespace recomp::fuzz {

using namespace game::exe;
using namespace game::exe::test;

inline constexpr uint8_t kUntouched = 0xA5;
inline constexpr int32_t kResourceBase = 60;

class SceneWorld : public PlantedScenesTest {
 public:
  void TestBody() override {}

 protected:
  SceneWorld() {
    stand_in(BuildDataPath, [](GuestContext&, uint32_t, uint32_t name) { return name; });
    plant_cstr(kFileObjectNameFormat, "%s_%s.txt");
    stand_in(CreateUnitInstance, [this](GuestContext& c, uint32_t unit) {
      const uint32_t units = GetUnitTableBase(c);
      FUZZ_CHECK(unit >= units && (unit - units) % kUnitRecordSize == 0 &&
                 (unit - units) / kUnitRecordSize < static_cast<uint32_t>(kUnitSlotCount));
      // The unit's instance: the one of its id, shown.
      const uint32_t id = (unit - units) / kUnitRecordSize;
      c.write8(unit + kUnitInstance, static_cast<uint8_t>(id));
      c.write8(instance(id) + kInstanceState, kInstanceShown);
      ++instances;
      return 1;
    });
    for (auto [index, table] : {std::pair{3, kInstances}, {4, kScenes}, {5, kFiles}, {6, kCells}}) {
      plant32(memory_block_entry(index) + kBlockInUse, 1);
      plant32(memory_block_entry(index) + kBlockData, table);
    }
    plant32(kInstanceBlock, 3);
    plant32(kSceneObjectBlock, 4);
    plant32(kFileObjectBlock, 5);
    plant32(kCellObjectBlock, 6);
    // The decorations' models and the game's switch tables that pick them.
    const std::pair<uint32_t, const char*> models[] = {{kDecor1ModelA, "markA"}, {kDecor1ModelB, "markB"},
                                                       {kDecor1ModelC, "markC"}, {kDecor2Model, "wreck"},
                                                       {kDecor3Model, "flash"},  {kDecor4Model1, "overlay1"},
                                                       {kDecor4Model2, "overlay2"}};
    for (auto [at, name] : models) plant_cstr(at, name);
    for (uint32_t j = 0; j < 10; ++j)
      plant_cstr(kFeatureModelFirst + kFeatureModelStride * j, "feature" + std::to_string(j));
    plant_dwords(kDecor1ModelJumpTable, {0x42fa20, 0x42fa00, 0x42fa10, 0x42fa20});
    for (uint32_t m = 0; m < 10; ++m) plant32(kFeatureModelJumpTable + 4 * m, 0x431f00 + 0x10 * (9 - m));
    for (const char* name : {"tree", "hut", "markA", "wreck", "flash", "overlay1", "feature3", "L012x_eng.obj", "S100.obj", "S129.obj", "L000a_eng.obj", "L255z_eng.obj"})
      resource(name, kResourceBase + static_cast<int32_t>(resources.size()));
    for (auto [begin, end] : gaps()) guest_fill(ctx, begin, kUntouched, end - begin);
  }

  // The free space beside the tables.
  static std::vector<std::pair<uint32_t, uint32_t>> gaps() {
    return {{kInstances + kInstanceBlockBytes, kScenes},
            {kScenes + kSceneObjectBlockBytes, kFiles},
            {kFiles + kFileObjectBlockBytes, kCells},
            {kCells + kCellObjectBlockBytes, kDecorations},
            {kDecorations + kDecorationBlockBytes, kNames}};
  }
  void check_gaps() {
    for (auto [begin, end] : gaps())
      for (uint32_t at = begin; at < end; ++at) FUZZ_CHECK(ctx.read8(at) == kUntouched);
  }
  // The counts of the module block stay within their tables, and every
  // tagged scene object is bound to a resource the engine has.
  void check_tables(bool bound) {
    const int32_t cells = ctx.read_i32(kCellObjectCount), scenes = ctx.read_i32(kSceneObjectCount);
    const int32_t files = ctx.read_i32(kFileObjectCount);
    FUZZ_CHECK(cells >= 0 && cells <= kCellObjectMax);
    FUZZ_CHECK(scenes >= 0 && scenes <= kSceneObjectMax);
    FUZZ_CHECK(files >= 0 && files <= kFileObjectMax);
    if (!bound) return;
    for (int32_t i = 0; i < scenes; ++i) {
      const uint32_t record = scene_object(static_cast<uint32_t>(i));
      if (ctx.read8(record + kSceneObjectTagChar) == kUntagged) continue;
      const int32_t handle = ctx.read_i32(record + kObjectHandle);
      FUZZ_CHECK(handle >= kResourceBase && handle < kResourceBase + static_cast<int32_t>(resources.size()));
    }
  }

  int instances = 0;
};

using recomp::testkit::le32;
inline int32_t read_le32(std::string_view bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return static_cast<int32_t>(v);
}

// Whether the counts of a section's module block fit the tables.
inline bool section_counts_fit(std::string_view module_block) {
  auto count = [&](uint32_t global) { return read_le32(module_block, global - kSceneModuleBlock); };
  return count(kCellObjectCount) >= 0 && count(kCellObjectCount) <= kCellObjectMax &&
         count(kSceneObjectCount) >= 0 && count(kSceneObjectCount) <= kSceneObjectMax &&
         count(kFileObjectCount) >= 0 && count(kFileObjectCount) <= kFileObjectMax;
}

// A section of the counts given whose scene objects carry the tags given
// (the rest untagged) and whose first four cell objects are resource 60.
inline std::string scene_section(int32_t cells, int32_t scenes, int32_t files, const std::vector<uint16_t>& tags) {
  std::string block(kSceneModuleBlockSize, '\0');
  block.replace(kCellObjectCount - kSceneModuleBlock, 4, le32(static_cast<uint32_t>(cells)));
  block.replace(kSceneObjectCount - kSceneModuleBlock, 4, le32(static_cast<uint32_t>(scenes)));
  block.replace(kFileObjectCount - kSceneModuleBlock, 4, le32(static_cast<uint32_t>(files)));
  std::string scene(kSavedSceneObjectBytes, '\0');
  for (uint32_t i = 0; i < static_cast<uint32_t>(kSceneObjectMax); ++i) {
    const uint16_t tag = i < tags.size() ? tags[i] : 0xFFFF;
    scene[kSceneObjectSize * i + kSceneObjectTagChar] = static_cast<char>(tag & 0xFF);
    scene[kSceneObjectSize * i + kSceneObjectTagNumber] = static_cast<char>(tag >> 8);
  }
  std::string cell(kSavedCellObjectBytes, '\0');
  for (uint32_t i = 0; i < 4; ++i) {
    cell.replace(kCellObjectSize * i + kObjectHandle, 4, le32(static_cast<uint32_t>(kResourceBase)));
    cell[kCellObjectSize * i + kCellObjectCellX] = static_cast<char>(i);
  }
  return block + scene + cell;
}

// The cells of a map of `rows` x `columns` whose ground objects are cell
// objects 0..3, with decorations of every kind.
inline std::string map_cells(uint32_t rows, uint32_t columns) {
  std::string cells(rows * columns * kMapCellSize, '\0');
  for (uint32_t i = 0; i < rows * columns; ++i) {
    char* c = &cells[kMapCellSize * i];
    c[kCellGridX] = static_cast<char>(i % columns);
    c[kCellGridY] = static_cast<char>(i / columns);
    c[kCellGroundObjectId] = static_cast<char>(i % 4);
    c[kCellDecorKind] = static_cast<char>(i % 5 == 4 ? kNoLink : i % 5);
    c[kCellOverlayKind] = static_cast<char>(i % 3 == 0 ? 1 : kNoLink);
    c[kCellOverlayVariant] = static_cast<char>(i);
    c[kCellDecorCounter] = static_cast<char>(i);
    c[kCellDecorIndex] = static_cast<char>(kNoLink);
  }
  return cells;
}

inline const std::vector<uint16_t> kSeedTags = {0xFFFF, 'x' | 12 << 8, 'a' | 100 << 8, 'z' | 255 << 8, 'a' | 0 << 8};
inline const std::string kSeedObjectFile =
    "x OBJECT hut 0 0 0 1 2 3 0 4 5 6\nOBJECT tree 0 0 0 0 0 0 0 1 1 1\nENDOFFILE";

}  // namespace recomp::fuzz
