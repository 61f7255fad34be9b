// The synthetic executable's class tables and type records: every slot a
// routine of the program, no two tables or records on the same bytes, and
// the class names the runtime gives for the records.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "crt/crt.h"
#include "exe/common/image_data.h"
#include "exe/objects/library_binding.h"
#include "exe/objects/library_root.h"
#include "exe/objects/lists.h"
#include "exe/objects/callbacks.h"
#include "exe/objects/component_base.h"
#include "exe/objects/scene_nodes.h"
#include "exe/objects/scene_view.h"
#include "exe/objects/library_scene.h"
#include "exe/objects/registry.h"
#include "exe/objects/startup.h"
#include "exe/scenes/scene_tables.h"
#include "guest_test.h"
#include "host/heap.h"
#include "synthetic_class_tables.h"
#include "synthetic_objects.h"
#include "synthetic_game.h"
#include "test_memory.h"

namespace game::synthetic {
namespace {

using recomp::Thiscall;

// The synthetic image's data: from the end of its code to the end of the image.

class SyntheticClassTables : public recomp::testkit::GuestTest {
 protected:
  void plant_tables() {
    for (const ClassTable& t : class_tables())
      for (size_t i = 0; i < t.slots.size(); ++i) plant32(t.address + 4 * static_cast<uint32_t>(i), t.slots[i]);
  }
};

TEST_F(SyntheticClassTables, EverySlotIsARoutineOfTheProgram) {
  // The object lists' operations are served where their table names them,
  // once the code first builds an object list, and the component classes'
  // where the start binds them: at words no routine has yet.
  const std::vector<ClassTable> tables = class_tables();
  for (const ClassTable& t : tables) {
    if (t.address != exe::kObjectListTable) continue;
    for (uint32_t slot : t.slots) EXPECT_FALSE(ctx.functions.contains(slot)) << std::hex << slot;
  }
  plant_tables();
  for (const auto& [address, bytes] : object_class_data()) plant_bytes(address, bytes);
  for (const auto& [address, bytes] : component_entry_code()) plant_bytes(address, bytes);
  exe::BindObjectListClass(ctx);
  // Every place the start binds is in the synthetic tables, as the binding
  // reads them: it stops the test otherwise.
  // Code: the game's code section and the image's own, whose top holds the
  // classes' entries.
  const auto code_end = [](uint32_t address) -> uint32_t {
    if (address >= 0x401000u && address < kDataStart) return kDataStart;
    if (address >= kClassEntryCode && address < kClassEntryCodeEnd) return kClassEntryCodeEnd;
    return 0;
  };
  exe::BindLibraryTables(
      ctx, {[](uint32_t address) { return address >= 0x400000u && address < kClassEntryCodeEnd; },
            [&](uint32_t address) { return code_end(address) != 0; },
            [&, this](uint32_t address) {
              const uint32_t end = code_end(address);
              if (end == 0) return std::span<const uint8_t>();
              return std::span<const uint8_t>(ctx.ptr(address), end - address);
            }});
  for (const ClassTable& t : tables) {
    for (size_t i = 0; i < t.slots.size(); ++i) {
      if (t.slots[i] == 0) continue;
      EXPECT_TRUE(ctx.functions.contains(t.slots[i]))
          << t.name << " slot " << i << ": " << std::hex << t.slots[i] << " is no routine of the program";
    }
  }
}

TEST_F(SyntheticClassTables, DescriptorTablesHoldWhatTheLibraryCalls) {
  // A class descriptor's GetName and Create, a component descriptor's name,
  // kind and create, and consent (which must answer nonzero for the root to
  // take the descriptor in).
  std::map<uint32_t, ClassTable> by_address;
  for (const ClassTable& t : class_tables()) by_address.emplace(t.address, t);
  for (const exe::StaticDescriptor& s : exe::kStaticDescriptors) {
    ASSERT_TRUE(by_address.contains(s.table)) << std::hex << s.table;
    const std::vector<uint32_t>& slots = by_address.at(s.table).slots;
    ASSERT_EQ(slots.size(), s.component ? 7u : 3u) << std::hex << s.table;
    for (uint32_t slot : slots) EXPECT_NE(slot, 0u) << by_address.at(s.table).name;
    if (!s.component) continue;
    plant32(s.object + exe::kComponentDescriptorKind, s.number);
    const uint32_t kind = recomp::call_guest<Thiscall, uint32_t(uint32_t)>(
        ctx, slots[exe::kDescriptorKindSlot / 4], s.object);
    EXPECT_EQ(kind, s.number);
    EXPECT_NE((recomp::call_guest<Thiscall, uint32_t(uint32_t)>(ctx, slots[exe::kDescriptorConsentSlot / 4],
                                                                  s.object)),
              0u);
  }
}

TEST_F(SyntheticClassTables, NoTwoTablesOrRecordsShareBytes) {
  std::vector<ImageRange> ranges = class_data_ranges();
  std::sort(ranges.begin(), ranges.end(), [](const ImageRange& a, const ImageRange& b) { return a.begin < b.begin; });
  for (size_t i = 0; i < ranges.size(); ++i) {
    EXPECT_EQ(ranges[i].begin % 4, 0u) << ranges[i].what;
    EXPECT_GE(ranges[i].begin, kDataStart) << ranges[i].what;
    EXPECT_LE(ranges[i].end, kImageEnd) << ranges[i].what;
    if (i > 0) {
      EXPECT_LE(ranges[i - 1].end, ranges[i].begin) << ranges[i - 1].what << " and " << ranges[i].what;
    }
  }
  // Nor do they lie on the game's data that the code reads at a fixed address.
  for (const exe::ImageEntry& e : exe::image_entries()) {
    if (e.rule.kind != recomp::ImageEntryKind::Given) continue;
    for (const ImageRange& r : ranges) {
      EXPECT_FALSE(e.rule.address >= r.begin && e.rule.address < r.end) << e.name << " lies in " << r.what;
    }
  }
}

TEST_F(SyntheticClassTables, TypeNamesAreTheClassNames) {
  const uint32_t name = recomp::crt_install_for_tests(ctx, exe::test::kTestCrtBase).at("?name@type_info@@QBEPBDXZ");
  std::map<uint32_t, std::string> class_of_table;
  for (const ClassTable& t : class_tables()) class_of_table[t.address] = t.name;
  std::map<uint32_t, std::string> expected;
  // The descriptors register their class under the name of their record.
  for (const exe::StaticDescriptor& s : exe::kStaticDescriptors) expected[s.type] = class_of_table.at(s.table);
  const std::vector<TypeRecord> records = type_records();
  std::set<std::string> names;
  for (const TypeRecord& r : records) {
    // Types compare by their decorated names: no two may carry one.
    EXPECT_TRUE(names.insert(r.decorated_name).second) << r.decorated_name;
    const std::string& d = r.decorated_name;
    ASSERT_TRUE(d.starts_with(".?AV") && d.ends_with("@@")) << d;
    const std::string bare = d.substr(4, d.size() - 6);
    EXPECT_EQ(bare.find_first_of("@? "), std::string::npos) << d;
    if (expected.contains(r.address)) {
      EXPECT_EQ(bare, expected.at(r.address)) << std::hex << r.address;
    }

    plant32(r.address, 0);
    plant32(r.address + 4, 0);
    plant_cstr(r.address + kTypeRecordName, d);
    const uint32_t text = recomp::call_guest<Thiscall, uint32_t(uint32_t)>(ctx, name, r.address);
    EXPECT_EQ(recomp::read_guest_cstr(ctx, text), "class " + bare);
    // The registered name: the type name from character 6 on.
    EXPECT_EQ(recomp::read_guest_cstr(ctx, text + exe::kTypeNamePrefix), bare);
  }
  for (const auto& [address, _] : expected)
    EXPECT_TRUE(std::any_of(records.begin(), records.end(), [&](const TypeRecord& r) { return r.address == address; }))
        << std::hex << address;
}

TEST_F(SyntheticClassTables, TheModelInstanceAndTheSceneNodeCastAsTheSceneCastsThem) {
  // A model instance and a scene node as their factories leave them: each
  // table and virtual-base table where the object's layout has it.
  const auto dynamic_cast_fn = recomp::crt_install_for_tests(ctx, exe::test::kTestCrtBase).at("__RTDynamicCast");
  plant_tables();
  for (const auto& [address, bytes] : object_class_data()) plant_bytes(address, bytes);
  for (const TypeRecord& r : type_records()) plant_cstr(r.address + kTypeRecordName, r.decorated_name);
  for (const ClassTable& t : class_tables())
    if (t.locator != 0) plant32(t.address - 4, t.locator);
  const uint32_t model = 0x08200000u, node = 0x08300000u, camera = 0x08400000u;
  plant_dwords(model, {0x4b2244u, 0x4b2188u, 0x4b2224u, 0x4b2170u});
  for (const auto& [at, table] : std::vector<std::pair<uint32_t, uint32_t>>{
           {164, 0x4b220cu}, {172, 0x4b21dcu}, {176, 0x4b2168u}, {180, 0x4b21c4u}, {184, 0x4b2158u},
           {192, 0x4b21a4u}, {196, 0x4b2148u}})
    plant32(model + at, table);
  plant_dwords(node, {0x4b1fecu, 0x4b1f28u});
  for (const auto& [at, table] : std::vector<std::pair<uint32_t, uint32_t>>{
           {328, 0x4b1fd4u}, {336, 0x4b1fa4u}, {340, 0x4b1f20u}, {344, 0x4b1f8cu}, {348, 0x4b1f10u},
           {352, 0x4b1f44u}, {356, 0x4b1f00u}})
    plant32(node + at, table);
  plant_dwords(camera, {0x4b23ecu, 0x4b2350u, 0x4b2338u});
  for (const auto& [at, table] : std::vector<std::pair<uint32_t, uint32_t>>{
           {116, 0x4b23d4u}, {124, 0x4b23a4u}, {128, 0x4b2330u}, {132, 0x4b238cu}, {136, 0x4b2320u},
           {144, 0x4b236cu}, {148, 0x4b2310u}})
    plant32(camera + at, table);
  // The object's virtual-base table reaches the four interfaces.
  for (const auto& [object, interfaces] : std::vector<std::pair<uint32_t, std::vector<uint32_t>>>{
           {model, {164, 172, 180, 192}}, {node, {328, 336, 344, 352}}, {camera, {116, 124, 132, 144}}})
    for (uint32_t k = 1; k <= 4; ++k)
      EXPECT_EQ(4 + ctx.read32(ctx.read32(object + 4) + 4 * k), interfaces[k - 1]) << std::hex << object << " " << k;
  auto cast = [&](uint32_t object, uint32_t from, uint32_t to) {
    return recomp::call_guest<recomp::Cdecl, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)>(
        ctx, dynamic_cast_fn, object, 0u, from, to, 0u);
  };
  const struct {
    uint32_t object, from, to, expected;
  } casts[] = {
      // The scene attaches what it made as the clocked object it steps and
      // hands it out as the type of its start.
      {model + 172, exe::kComponentInterfaceType, exe::kClockedObjectType, model + 192},
      {model + 172, exe::kComponentInterfaceType, exe::kAttachedObjectType, model},
      {model + 192, exe::kClockedObjectType, exe::kAttachedObjectType, model},
      {model + 172, exe::kComponentInterfaceType, exe::kNodeInterfaceType, 0},
      // A scene node under the model's root takes the model's parameter
      // part as the scale interface it asks for its flag and scale.
      {model + 8, exe::kInterfaceSourceType, exe::kScaleInterfaceType, model + 8},
      // The model's root node: a node interface, and a scene node, never
      // clocked.
      {node + 336, exe::kComponentInterfaceType, exe::kNodeInterfaceType, node + 352},
      {node + 352, exe::kNodeInterfaceType, exe::kSceneNodeType, node},
      {node + 336, exe::kComponentInterfaceType, exe::kClockedObjectType, 0},
      // The scene view casts the camera it made to the camera class (its
      // start), the scene attaches it as a clocked object.
      {camera + 124, exe::kComponentInterfaceType, exe::kCameraType, camera},
      {camera + 124, exe::kComponentInterfaceType, exe::kClockedObjectType, camera + 144},
      {model + 172, exe::kComponentInterfaceType, exe::kCameraType, 0},
  };
  for (const auto& c : casts)
    EXPECT_EQ(cast(c.object, c.from, c.to), c.expected) << std::hex << c.object << " to " << c.to;
}

TEST_F(SyntheticClassTables, LocatorsJoinTablesAndRecords) {
  std::set<uint32_t> tables, records;
  for (const ClassTable& t : class_tables()) tables.insert(t.address);
  for (const TypeRecord& r : type_records()) records.insert(r.address);
  for (const auto& [table, record] : type_locators()) {
    EXPECT_TRUE(tables.contains(table)) << std::hex << table;
    EXPECT_TRUE(records.contains(record)) << std::hex << record;
  }
}

}  // namespace
}  // namespace game::synthetic
