// The synthetic game's object and model data files read by the game's own
// loaders: the files written to a game folder, the image-data entries that
// name them and the node source's class data planted, and the start-up's
// preload and the model loader run on them, with the object library's
// reader, factory and the C runtime's dynamic cast.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <set>
#include <string>
#include <vector>

#include "crt/crt.h"
#include "exe/common/image_data.h"
#include "exe/common/toolkit_imports.h"
#include "exe/objects/factories.h"
#include "exe/objects/file_image.h"
#include "exe/objects/lists.h"
#include "exe/objects/collections.h"
#include "exe/objects/object_groups.h"
#include "exe/objects/registry.h"
#include "exe/objects/scene_nodes.h"
#include "exe/objects/small_classes.h"
#include "exe/objects/startup.h"
#include "exe/scenes/scene_tables.h"
#include "exe/shell/crt_entries.h"
#include "exe/shell/data_paths.h"
#include "loader/imports.h"
#include "objects/objects_test.h"
#include "synthetic_class_tables.h"
#include "synthetic_files.h"
#include "synthetic_fixture.h"
#include "synthetic_objects.h"
#include "synthetic_library.h"
#include "temp_folder.h"
#include "synthetic_game.h"

namespace game::synthetic {
namespace {

using namespace game::exe;
using recomp::GuestContext;

constexpr uint32_t kObjectImageTexts = 0x08400000u;  // the image-data entries' texts
constexpr uint32_t kName = 0x08500000u;
constexpr uint32_t kResult = 0x08500100u;
constexpr uint32_t kTypeLocators = 0x08600000u;
// The synthetic image's data: from the end of its code to the end of the image.

std::string file_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

class SyntheticObjectsTest : public SyntheticFixture<exe::test::ObjectsTest> {
 protected:
  SyntheticObjectsTest() {
    host().game_folder = folder_.path();
    add_object_files(files_);
    write_folder(files_, folder_.path());

    // The path table, the object library's file functions, the format and
    // the dynamic cast.
    for (const auto& [at, text] : start_up_texts()) plant_cstr(at, text);
    for (auto [slot, name] : {std::pair{kSopenSlot, "_sopen"}, {kFilelengthSlot, "_filelength"},
                              {kReadSlot, "_read"}, {kCloseSlot, "_close"}, {kErrnoSlot, "_errno"},
                              {kMemcpySlot, "memcpy"}, {kDynamicCastSlot, "__RTDynamicCast"}})
      plant32(slot, plant_import(std::string("msvcrt.dll!") + name, recomp::crt_function("msvcrt.dll", name)));
    plant32(kWsprintfASlot, plant_import("user32.dll!wsprintfA", recomp::user32_resolve("wsprintfA")));
    call(InitPathTable);
    // The toolkit's string assignment from a text, beside the fixture's.
    uint32_t assign_text = 0;
    fake_code(&assign_text).pops(4).does([this](GuestContext& c) {
      const std::string text = recomp::read_guest_bytes_until_nul(c, c.read32(c.esp + 4), 1000);
      recomp::call_guest<recomp::Thiscall, void(uint32_t)>(c, c.read32(toolkit::kDestroyStringSlot), c.ecx);
      make_string(text, c.ecx);
      c.eax = c.ecx;
    });
    plant32(toolkit::kAssignStringTextSlot, assign_text);

    // The executable's class data, as the synthetic image holds it.
    for (const ClassTable& t : class_tables())
      for (size_t i = 0; i < t.slots.size(); ++i) plant32(t.address + 4 * static_cast<uint32_t>(i), t.slots[i]);
    for (const TypeRecord& r : type_records()) plant_cstr(r.address + kTypeRecordName, r.decorated_name);
    for (const auto& [address, bytes] : object_class_data())
      for (size_t i = 0; i < bytes.size(); ++i) plant8(address + static_cast<uint32_t>(i), bytes[i]);
    // The type data of the classes whose objects the code asks for their
    // type alone, as the executable lays it out in its room.
    uint32_t room = kTypeLocators;
    auto take = [&room](uint32_t size) { return std::exchange(room, room + size); };
    for (const auto& [table, record] : type_locators()) {
      const uint32_t base = take(24), bases = take(4), hierarchy = take(16), locator = take(20);
      plant_dwords(base, {record, 0, 0, 0xffffffffu});
      plant32(bases, base);
      plant_dwords(hierarchy, {0, 0, 1, bases});
      plant_dwords(locator, {0, 0, 0, record, hierarchy});
      plant32(table - 4, locator);
    }

    // The entries read from the code that name the files.
    plant_image_texts(object_file_image_texts(), kObjectImageTexts, 0x20);

    // The class registry with the class the files hold, under the name its
    // descriptor's type record gives it, and the empty loaded-object list.
    call(InitClassRegistry);
    describe(node_source_class_name(), CreateStreamObjectD.address);
    make_list(kLoadedObjectList);
  }

  std::string name_of(uint32_t object) {
    return text_of(recomp::call_virtual<uint32_t(uint32_t)>(ctx, object, kElementName));
  }
  uint32_t kind_of(uint32_t object) { return recomp::call_virtual<uint32_t(uint32_t)>(ctx, object, kElementKind); }
  std::vector<uint32_t> loaded() { return elements_of(kLoadedObjectList); }

  recomp::testkit::TempFolder folder_;
  Files files_;
};

TEST_F(SyntheticObjectsTest, ThePreloadReadsOneObjectFromEveryFile) {
  EXPECT_EQ(PreloadObjectDataFiles(ctx), 1);
  EXPECT_TRUE(errors.empty()) << errors.front();
  const std::vector<uint32_t> objects = loaded();
  ASSERT_EQ(objects.size(), 134u);
  for (int item = 1; item <= 134; ++item) {
    SCOPED_TRACE(item);
    const uint32_t object = objects[static_cast<size_t>(item - 1)];
    EXPECT_EQ(ctx.read32(object), kStreamObjectDTable);
    EXPECT_EQ(name_of(object), preload_item_name(item));
    EXPECT_EQ(kind_of(object), IsModelPreloadItem(item) ? kModelKind : kObjectKind);
    // The node shows the engine resource of its name; the list holds the
    // one reference.
    EXPECT_EQ(text_of(object + kStreamObjectDResource), preload_item_name(item));
    EXPECT_EQ(ctx.read32(object + kRefCount), 1u);
  }
  // The game's look-ups: objects by name, models by kind and name.
  const std::pair<std::string, bool> lookups[] = {{"obj001", true}, {"mod002", false}};
  for (const auto& [name, object_kind] : lookups) {
    SCOPED_TRACE(name);
    make_string(name, kName);
    call(FindObjectByName, kLoadedObjectList, kResult, kName);
    EXPECT_EQ(ctx.read32(kResult) != 0, object_kind);
    call(FindObjectByKindAndName, kLoadedObjectList, kResult, kName);
    EXPECT_EQ(ctx.read32(kResult) != 0, !object_kind);
  }
}

TEST_F(SyntheticObjectsTest, TheUnitDefinitionsModelsAreModelFiles) {
  // Every file shipped is one the loaders name; the unit models (and the
  // fixed one) load as models of their names.
  std::set<std::string> named;
  for (int item = 1; item <= 134; ++item) named.insert(preload_item_name(item));
  std::vector<std::string> models = unit_model_names();
  models.emplace_back(kFixedModelName);
  for (const std::string& name : models) {
    SCOPED_TRACE(name);
    named.insert(name);
    EXPECT_EQ(LoadModelDataFile(ctx, plant_cstr(kName, name)), 1);
    ASSERT_FALSE(loaded().empty());
    EXPECT_EQ(name_of(loaded().back()), name);
    EXPECT_EQ(kind_of(loaded().back()), kModelKind);
  }
  EXPECT_EQ(loaded().size(), models.size());
  for (const auto& [path, bytes] : files_) EXPECT_TRUE(named.contains(file_name(path))) << path;
  EXPECT_EQ(files_.size(), named.size());
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(SyntheticObjectsTest, TheReaderTakesTheRecordsWholeAndInOrder) {
  // Two records one after the other: both objects, the stream read to its end.
  const std::vector<uint8_t> whole = object_data_file({node_source_record("a", kObjectKind, "ra"),
                                                       node_source_record("b", kModelKind, "rb")});
  const uint32_t list = make_list();
  const uint32_t stream = make_stream(whole);
  call(ReadObjectList, list, stream);
  const std::vector<uint32_t> objects = elements_of(list);
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(name_of(objects[0]), "a");
  EXPECT_EQ(text_of(objects[0] + kStreamObjectDResource), "ra");
  EXPECT_EQ(name_of(objects[1]), "b");
  EXPECT_EQ(kind_of(objects[1]), kModelKind);
  EXPECT_EQ(stream_cursor(stream), whole.size());
  // The node source's version word is the one its reader takes: another
  // version yields no object.
  std::vector<uint8_t> other_version = node_source_record("c", kObjectKind, "rc");
  other_version[4 + node_source_class_name().size()] = 1;
  const uint32_t refused = make_list();
  call(ReadObjectList, refused, make_stream(object_data_file({other_version})));
  EXPECT_TRUE(elements_of(refused).empty());
}

TEST_F(SyntheticObjectsTest, TheClassDataLiesApartFromTheImagesOtherData) {
  // The files name the class by the name its descriptor registers, that of
  // the type record the node source's locator gives.
  const uint32_t locator = ctx.read32(kStreamObjectDTable - 4);
  const uint32_t type = ctx.read32(locator + 12);
  EXPECT_EQ(recomp::read_guest_cstr(ctx, type + kTypeRecordName), ".?AV" + node_source_class_name() + "@@");

  std::vector<ImageRange> ranges = class_data_ranges();
  for (const auto& [address, bytes] : object_class_data()) {
    const ImageRange own{address, address + static_cast<uint32_t>(bytes.size()), "class data"};
    EXPECT_EQ(own.begin % 4, 0u) << std::hex << own.begin;
    EXPECT_GE(own.begin, kDataStart) << std::hex << own.begin;
    EXPECT_LE(own.end, kImageEnd) << std::hex << own.begin;
    for (const ImageRange& r : ranges)
      EXPECT_TRUE(own.end <= r.begin || r.end <= own.begin) << std::hex << own.begin << " and " << r.what;
    for (const ImageEntry& e : image_entries()) {
      if (e.rule.kind != recomp::ImageEntryKind::Given) continue;
      EXPECT_FALSE(e.rule.address >= own.begin && e.rule.address < own.end) << e.name << " lies in the class data";
    }
    ranges.push_back(own);
  }
}

TEST_F(SyntheticObjectsTest, TheLibraryModelsGamePreloadsTheInstanceTemplate) {
  // The library models' road's game folder: its first object file holds the
  // instance template after its own node source.
  Files files;
  for (const auto& [path, bytes] : library_models_game_files())
    if (path.starts_with("Types/")) files[path] = bytes;
  write_folder(files, folder_.path());
  for (const auto& [address, text] : library_texts()) plant_cstr(address, text);
  call(ConstructNoParentMarker);  // the start-up's static, which the trees name their root's parent by
  // The tree's and the model source's classes, registered as the
  // start-up registers them.
  describe(library_class_name(0), CreateStreamObjectA.address);
  describe(library_class_name(1), CreateStreamObjectB.address);
  describe(library_class_name(4), CreateStreamObjectE.address);

  EXPECT_EQ(PreloadObjectDataFiles(ctx), 1);
  EXPECT_TRUE(errors.empty()) << errors.front();
  const std::vector<uint32_t> objects = loaded();
  ASSERT_EQ(objects.size(), 135u);
  EXPECT_EQ(name_of(objects[0]), preload_item_name(1));
  const uint32_t source = objects[1];
  EXPECT_EQ(ctx.read32(source), kStreamObjectETable);
  EXPECT_EQ(name_of(source), kLibraryObjectName);
  EXPECT_EQ(kind_of(source), kObjectKind);
  EXPECT_EQ(ctx.read32(source + kRefCount), 1u);
  // Its node tree, bound to its two node sources.
  const uint32_t tree = ctx.read32(source + kObjectGroupTree);
  ASSERT_NE(tree, 0u);
  const uint32_t root = ctx.read32(tree + kCollectionRoot);
  ASSERT_NE(root, 0u);
  EXPECT_EQ(text_of(root + kNodeName), kHullNode);
  EXPECT_NE(ctx.read32(root + kNodeReference), 0u);
  EXPECT_EQ(name_of(objects[2]), preload_item_name(2));
  // Found by name as the unit type's instance object.
  make_string(kLibraryObjectName, kName);
  call(FindObjectByName, kLoadedObjectList, kResult, kName);
  EXPECT_EQ(ctx.read32(kResult), source);
}

}  // namespace
}  // namespace game::synthetic
