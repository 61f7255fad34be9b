// The scene tables' section of a saved game read by LoadGameObjects (the
// module block with its counts, the scene objects and the cell objects), the
// scene objects bound again to their resources, the unit instances rebuilt,
// every map cell's decorations placed again in the decoration table, and the
// mission's object file parsed into the file objects. Whatever the bytes,
// the load ends, nothing is written beside the tables or the map, the
// counts stay within their tables, every bound scene object names a
// resource the engine has, every file is closed and every memory block
// given back, and a section whose counts are refused leaves the tables and
// the module block as they were.
#include <string>
#include <vector>

#include "scene_world.h"

namespace recomp::fuzz {
namespace {

constexpr uint32_t kMap = 0x09400000u, kMapGuard = 0x1000;

struct Scenes : SceneWorld {
  // The tables, names, texts, fake library, unit table and map.
  static constexpr uint32_t kWorldBegin = kInstances, kWorldEnd = kMap + kMapBlockBytes + kMapGuard;

  Scenes() {
    stand_in(GetMissionRecordTextC, [](GuestContext&) { return kThirdText; });
    stand_in(GetMissionRecordTextB, [](GuestContext&) { return kThirdText + 16; });
    plant_cstr(kThirdText, "eng");
    plant_cstr(kThirdText + 16, "set");
    for (uint32_t id : {2u, 5u, 199u}) plant8(unit(id) + kUnitInUse, 1);
    guest_fill(ctx, kMap - kMapGuard, kUntouched, kMapGuard);
    guest_fill(ctx, kMap + kMapBlockBytes, kUntouched, kMapGuard);
    world_ = guest_bytes(kWorldBegin, kWorldEnd - kWorldBegin);
    module_ = guest_bytes(kSceneModuleBlock, kSceneModuleBlockSize);
    blocks_ = blocks_in_use();
  }

  // Input: the map's rows and cells in a row (a byte each), its cells, the
  // section, and the object file in the rest.
  void run(std::string_view input) {
    if (input.size() < 2) return;
    int32_t rows = static_cast<uint8_t>(input[0]), columns = static_cast<uint8_t>(input[1]);
    if (rows * columns > kMapMaxCells) rows = columns = 0;
    input.remove_prefix(2);
    copy_to_guest(ctx, kWorldBegin, world_.data(), static_cast<uint32_t>(world_.size()));
    copy_to_guest(ctx, kSceneModuleBlock, module_.data(), kSceneModuleBlockSize);
    guest_fill(ctx, kMap, 0, kMapBlockBytes);
    const std::string_view cells = input.substr(0, static_cast<size_t>(rows * columns) * kMapCellSize);
    copy_to_guest(ctx, kMap, cells.data(), static_cast<uint32_t>(cells.size()));
    input.remove_prefix(cells.size());
    plant32(kMapCellArray, kMap);
    plant32(kMapHeight, static_cast<uint32_t>(rows));
    plant32(kMapWidth, static_cast<uint32_t>(columns));
    plant32(kMapCellCount, static_cast<uint32_t>(rows * columns));
    const std::string_view section = input.substr(0, kSceneSectionBytes);
    input.remove_prefix(section.size());
    write_file("save.dat", std::string(section));
    write_file("eng_set.txt", std::string(input));
    instances = 0;

    FUZZ_CHECK(OpenFileRead(ctx, kWord, plant_cstr(kText, "save.dat")) == 1);
    const uint32_t file = ctx.read32(kWord);
    const int32_t loaded = call(LoadGameObjects, file);
    CloseFileHandle(ctx, file);

    check_gaps();
    for (uint32_t at = kMap - kMapGuard; at < kMap; ++at) FUZZ_CHECK(ctx.read8(at) == kUntouched);
    for (uint32_t at = kMap + kMapBlockBytes; at < kWorldEnd; ++at) FUZZ_CHECK(ctx.read8(at) == kUntouched);
    check_tables(loaded != 0);
    if (section.size() >= kSceneModuleBlockSize && !section_counts_fit(section)) {
      FUZZ_CHECK(loaded == 0);
      FUZZ_CHECK(guest_bytes(kSceneModuleBlock, kSceneModuleBlockSize) == module_);
      FUZZ_CHECK(guest_bytes(kWorldBegin, kMap - kWorldBegin) == world_.substr(0, kMap - kWorldBegin));
    }
    if (loaded != 0) FUZZ_CHECK(instances == 3);
    FUZZ_CHECK(open_handles().empty());
    FUZZ_CHECK(blocks_in_use() == blocks_);
  }

 private:
  std::string world_, module_;
  int blocks_ = 0;
};

std::string map(uint8_t rows, uint8_t columns) {
  return std::string{static_cast<char>(rows), static_cast<char>(columns)} + map_cells(rows, columns);
}

}  // namespace

std::vector<std::string> seeds() {
  const std::string& objects = kSeedObjectFile;
  return {map(4, 4) + scene_section(4, 5, 2, kSeedTags) + objects,
          map(4, 4) + scene_section(2501, 5, 2, kSeedTags) + objects,
          map(3, 5) + scene_section(4, 3, 152, kSeedTags) + objects,
          map(4, 4) + scene_section(4, 2, 0, {'q' | 7 << 8}) + objects,
          map(0, 0) + scene_section(0, 0, 0, {}) + "OBJECT " + std::string(200, 'n') + " 1 2 3 4 5 6 7 8 9 10",
          map(4, 4) + scene_section(4, 1, 0, {}).substr(0, 5000)};
}

}  // namespace recomp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static recomp::fuzz::Scenes scenes;  // one guest for the whole run
  if (size > 2 + game::exe::kMapBlockBytes + game::exe::kSceneSectionBytes + (1u << 16)) return 0;
  scenes.run(recomp::fuzz::as_text(data, size));
  return 0;
}
