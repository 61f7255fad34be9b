// The synthetic game's object and model data files, the texts that name
// them and the node source's class data.
#include "synthetic_objects.h"

#include <stdexcept>
#include <cstdio>
#include <tuple>

#include "exe/objects/collections.h"
#include "exe/objects/key_tracks.h"
#include "exe/objects/lists.h"
#include "exe/objects/object_groups.h"
#include "exe/objects/registry.h"
#include "exe/objects/scene_nodes.h"
#include "exe/objects/startup.h"
#include "exe/objects/track_keys.h"
#include "exe/objects/streamables.h"
#include "exe/scenes/scene_tables.h"
#include "little_endian.h"
#include "objects/group_a_class_data.h"
#include "synthetic_class_tables.h"

namespace game::synthetic {

namespace {

using recomp::testkit::append_le16;
using recomp::testkit::append_le32;

constexpr int kPreloadItems = static_cast<int>(std::tuple_size_v<decltype(exe::SceneImageData::preload_names)>);

// The folders in the data directory, the patterns that join a folder and a
// name, and the folders as paths of the game folder.
constexpr char kObjectFolder[] = "Obj";
constexpr char kModelFolder[] = "Mod";
constexpr char kFilePattern[] = "%s\\%s";
constexpr char kObjectPath[] = "Types/Obj/";
constexpr char kModelPath[] = "Types/Mod/";

// The class of the scene node a node source makes, as its record names it.
constexpr char kSceneNodeClass[] = "ComponentC";

// The value group's row (ObjectGroupC), and where the node and model
// sources keep their Streamable parts.
constexpr int kValueGroupRow = 2;
constexpr uint32_t kNodeSourceStreamable = 60, kModelSourceStreamable = 72;
// Their Streamable parts' Read and Write entries, which take off the
// displacement word before the part.
constexpr uint32_t kReadNodeSourceEntry = 0x4ae330u, kWriteNodeSourceEntry = 0x4ae340u;
constexpr uint32_t kReadModelSourceEntry = 0x4ae400u, kWriteModelSourceEntry = 0x4ae410u;
constexpr uint32_t kVbEntryZero = 0xfffffffcu;  // from +4 back to the object's start

// Where the synthetic image keeps the sources' type data: a page of the
// room the entries' values are written in, which they leave; its last
// quarter holds a whole ObjectGroupA's class data, which no fixed address
// locates: the start reads it from its constructor's code.
constexpr uint32_t kTypeData = 0x4ee000u, kTypeDataEnd = 0x4eec00u;
constexpr uint32_t kGroupAData = kTypeDataEnd;

void append_string(std::vector<uint8_t>& out, const std::string& text) {
  append_le32(out, static_cast<uint32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

std::vector<uint8_t> words(std::initializer_list<uint32_t> values) {
  std::vector<uint8_t> out;
  for (uint32_t v : values) append_le32(out, v);
  return out;
}
std::vector<uint8_t> words_of(const std::vector<uint32_t>& values) {
  std::vector<uint8_t> out;
  for (uint32_t v : values) append_le32(out, v);
  return out;
}

// The key track classes as the value groups' members are read.
constexpr int kTrackClasses = 6;
struct TrackRoutines {
  const exe::TrackClass& track;
  uint32_t destroy, read, write, key_count, keys;
  uint32_t read_key, write_key, key_time;
};
const TrackRoutines kTrackRoutines[kTrackClasses] = {
    {exe::kTrackA, exe::DeleteKeyTrackA.address, exe::ReadKeyTrackA.address, exe::WriteKeyTrackA.address,
     exe::GetKeyCountA.address, exe::GetKeysA.address, exe::ReadScalarKey.address, exe::WriteScalarKey.address,
     exe::GetScalarKeyTime.address},
    {exe::kTrackB, exe::DeleteKeyTrackB.address, exe::ReadKeyTrackB.address, exe::WriteKeyTrackB.address,
     exe::GetKeyCountB.address, exe::GetKeysB.address, exe::ReadVector3Key.address, exe::WriteVector3Key.address,
     exe::GetVector3KeyTime.address},
    {exe::kTrackC, exe::DeleteKeyTrackC.address, exe::ReadKeyTrackC.address, exe::WriteKeyTrackC.address,
     exe::GetKeyCountC.address, exe::GetKeysC.address, exe::ReadQuaternionKey.address,
     exe::WriteQuaternionKey.address, exe::GetQuaternionKeyTime.address},
    {exe::kTrackD, exe::DeleteKeyTrackD.address, exe::ReadKeyTrackD.address, exe::WriteKeyTrackD.address,
     exe::GetKeyCountD.address, exe::GetKeysD.address, exe::ReadScalarTangentKey.address,
     exe::WriteScalarTangentKey.address, exe::GetScalarTangentKeyTime.address},
    {exe::kTrackE, exe::DeleteKeyTrackE.address, exe::ReadKeyTrackE.address, exe::WriteKeyTrackE.address,
     exe::GetKeyCountE.address, exe::GetKeysE.address, exe::ReadVector3TangentKey.address,
     exe::WriteVector3TangentKey.address, exe::GetVector3TangentKeyTime.address},
    {exe::kTrackF, exe::DeleteKeyTrackF.address, exe::ReadKeyTrackF.address, exe::WriteKeyTrackF.address,
     exe::GetKeyCountF.address, exe::GetKeysF.address, exe::ReadQuaternionKeyB.address,
     exe::WriteQuaternionKeyB.address, exe::GetQuaternionKeyBTime.address},
};

std::vector<uint8_t> file_of(const std::string& name, uint16_t kind) {
  // Each node shows the engine resource of its object's name.
  return object_data_file({node_source_record(name, kind, name)});
}

// Where the synthetic copy keeps a whole ObjectGroupA's class data.
exe::test::GroupAClassPlaces group_a_places() {
  return {kGroupAData + 4, kGroupAData + 0x20, kGroupAData + 0x34, kGroupAData + 0x60, kGroupAData + 0x100,
          group_a_delete_word()};
}

}  // namespace

std::pair<uint32_t, std::vector<uint8_t>> object_group_a_constructor() {
  const uint32_t at = exe::ConstructObjectGroupA.address;
  return {at, exe::test::group_a_constructor_code(at, group_a_places())};
}

exe::test::GroupAClassPlaces object_group_a_places() { return group_a_places(); }

// ---- builders ----

std::string node_source_class_name() {
  for (const ClassTable& t : class_tables())
    if (t.address == exe::kStaticDescriptors[kNodeSourceRow].table) return t.name;
  return {};
}

std::vector<uint8_t> node_source_record(const std::string& name, uint16_t kind, const std::string& resource) {
  std::vector<uint8_t> out;
  append_string(out, node_source_class_name());
  append_le16(out, 0);
  append_string(out, resource);
  append_le16(out, 0);
  append_string(out, kSceneNodeClass);
  append_string(out, name);
  append_le16(out, kind);
  append_le32(out, 0);
  return out;
}

std::vector<uint8_t> object_data_file(const std::vector<std::vector<uint8_t>>& records) {
  std::vector<uint8_t> out;
  append_le32(out, static_cast<uint32_t>(records.size()));
  for (const std::vector<uint8_t>& r : records) out.insert(out.end(), r.begin(), r.end());
  return out;
}

// ---- the files and their names ----

std::string preload_item_name(int item) {
  char name[16];
  std::snprintf(name, sizeof name, "%s%03d", exe::IsModelPreloadItem(item) ? "mod" : "obj", item);
  return name;
}

std::vector<std::string> unit_model_names() { return {"rifle.3do", "tank.3do", "gun.3do"}; }

void add_object_files(Files& files) {
  for (int item = 1; item <= kPreloadItems; ++item) {
    const std::string name = preload_item_name(item);
    const bool model = exe::IsModelPreloadItem(item);
    files[(model ? kModelPath : kObjectPath) + name] = file_of(name, model ? kModelKind : kObjectKind);
  }
  for (const std::string& name : unit_model_names()) files[kModelPath + name] = file_of(name, kModelKind);
  files[kModelPath + std::string(kFixedModelName)] =
      object_data_file({node_source_record(kFixedModelName, kModelKind, unit_model_names().front())});
}

std::vector<std::pair<std::string, std::string>> object_file_image_texts() {
  std::vector<std::pair<std::string, std::string>> t = {
      {"scenes.object_folder_name", kObjectFolder},
      {"scenes.model_folder_name", kModelFolder},
      {"scenes.object_file_pattern", kFilePattern},
      {"scenes.model_file_pattern", kFilePattern},
      {"scenes.fixed_model_name", kFixedModelName},
  };
  for (int item = 1; item <= kPreloadItems; ++item)
    t.emplace_back("scenes.preload_names[" + std::to_string(item - 1) + "]", preload_item_name(item));
  return t;
}

// ---- the reader's class data ----

std::vector<std::pair<uint32_t, std::vector<uint8_t>>> object_class_data() {
  // The two sources the object files hold: the node source and the model
  // source, each a library object at its start with a virtual Streamable
  // base. Their tables as the game's code stores them: the vb table (from
  // +4 back to the start, and to the Streamable part), the Streamable
  // part's table (deleting destructor, class name, Read, Write,
  // WriteObject) and the primary table (the library object's class name,
  // object name, name test and kind), each after its locator's word. Read
  // and Write are the classes' displacement entries.
  struct Source {
    int row;
    uint32_t primary, vb, streamable, streamable_at;
    uint32_t destroy, read, write;
    std::vector<uint32_t> more_slots = {};  // the primary table's own slots after the library object's
    uint32_t more_base = 0;                 // a further base at the object's start
  };
  std::vector<Source> sources = {
      {kNodeSourceRow, exe::kStreamObjectDTable, exe::kStreamObjectDVbTable, exe::kStreamObjectDStreamableTable,
       kNodeSourceStreamable, exe::DeleteStreamObjectD.address, kReadNodeSourceEntry, kWriteNodeSourceEntry},
      {kModelSourceRow, exe::kStreamObjectETable, exe::kStreamObjectEVbTable, exe::kStreamObjectEStreamableTable,
       kModelSourceStreamable, model_source_delete_word(), kReadModelSourceEntry, kWriteModelSourceEntry},
      // The value groups, a playback model's template.
      {kValueGroupRow, exe::kObjectGroupCTable, exe::kObjectGroupCVbTable, exe::kObjectGroupCStreamableTable,
       exe::kObjectGroupCStreamable, group_c_delete_word(), exe::ReadObjectGroupCEntry.address,
       exe::WriteObjectGroupCEntry.address},
  };
  // The key tracks a value group holds: their key count and keys after the
  // library object's operations; they are key tracks at their start.
  for (int i = 0; i < kTrackClasses; ++i) {
    const TrackRoutines& t = kTrackRoutines[i];
    sources.push_back({kFirstTrackRow + 2 * i, t.track.table, t.track.vb_table, t.track.streamable_table,
                       exe::kTrackStreamable, t.destroy, t.read, t.write, {t.key_count, t.keys},
                       exe::kKeyTrackType});
  }
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> data;
  uint32_t at = kTypeData;
  for (const Source& c : sources) {
    const uint32_t type = exe::kStaticDescriptors[c.row].type;
    const uint32_t base_count = c.more_base != 0 ? 4 : 3;
    // The type data: two locators (the primary table's, at offset 0, and
    // the Streamable table's), one hierarchy and its bases: the class
    // itself, the list element at the object's start (and the further
    // base) and Streamable, a virtual base.
    const uint32_t primary_locator = at, streamable_locator = primary_locator + kLocatorSize;
    const uint32_t hierarchy = streamable_locator + kLocatorSize;
    const uint32_t bases = hierarchy + kHierarchySize;
    const uint32_t own_base = bases + 4 * base_count, element_base = own_base + kBaseSize;
    const uint32_t more_base = element_base + kBaseSize;
    const uint32_t streamable_base = c.more_base != 0 ? more_base + kBaseSize : more_base;
    at = streamable_base + kBaseSize;

    std::vector<uint32_t> primary = {primary_locator, exe::StreamableGetClassName.address,
                                     exe::StreamableGetObjectName.address, exe::StreamableHasObjectName.address,
                                     exe::StreamableGetKind.address};
    primary.insert(primary.end(), c.more_slots.begin(), c.more_slots.end());
    data.push_back({c.primary - 4, words_of(primary)});
    data.push_back({c.vb, words({kVbEntryZero, c.streamable_at - 4})});
    data.push_back({c.streamable - 4, words({streamable_locator, c.destroy, exe::GetClassName.address, c.read, c.write,
                                             exe::WriteObject.address})});
    // Locator: signature, offset of its table in the object, constructor
    // displacement, type record, hierarchy.
    data.push_back({primary_locator, words({0, 0, 0, type, hierarchy})});
    data.push_back({streamable_locator, words({0, c.streamable_at, 0, type, hierarchy})});
    // Hierarchy: signature, attributes (single inheritance: the cast takes
    // the first base of the target's type), base count, base array.
    std::vector<uint32_t> array = {own_base, element_base};
    if (c.more_base != 0) array.push_back(more_base);
    array.push_back(streamable_base);
    data.push_back({hierarchy, words({0, 0, base_count, bases})});
    data.push_back({bases, words_of(array)});
    // Bases: type, bases it contains, member displacement, vb-table
    // displacement and the displacement within it, attributes.
    data.push_back({own_base, words({type, base_count - 1, 0, kNoVbTable, 0, 0})});
    data.push_back({element_base, words({exe::kListElementType, 0, 0, kNoVbTable, 0, 0})});
    if (c.more_base != 0) data.push_back({more_base, words({c.more_base, 0, 0, kNoVbTable, 0, 0})});
    data.push_back({streamable_base, words({exe::kStreamableType, 0, 0, 4, 4, 0})});
  }
  // The keys the tracks hold: a table of their own at their start (the
  // deleting destructor, class name, Read, Write, WriteObject and the
  // key's time), each a track key.
  for (int i = 0; i < kTrackClasses; ++i) {
    const TrackRoutines& t = kTrackRoutines[i];
    const exe::KeyClass& k = t.track.key;
    const uint32_t locator = at, hierarchy = locator + kLocatorSize, bases = hierarchy + kHierarchySize;
    const uint32_t own_base = bases + 8, key_base = own_base + kBaseSize;
    at = key_base + kBaseSize;
    data.push_back({k.table - 4, words({locator, k.deleter, exe::GetClassName.address, t.read_key, t.write_key,
                                        exe::WriteObject.address, t.key_time})});
    data.push_back({locator, words({0, 0, 0, k.type, hierarchy})});
    data.push_back({hierarchy, words({0, 0, 2, bases, own_base, key_base})});
    data.push_back({own_base, words({k.type, 1, 0, kNoVbTable, 0, 0})});
    data.push_back({key_base, words({exe::kTrackKeyType, 0, 0, kNoVbTable, 0, 0})});
  }
  if (at > kTypeDataEnd) throw std::logic_error("synthetic image: the object classes' type data runs out of its room");
  // A whole ObjectGroupA (the group a unit's model instance makes): its
  // class data, under a type name of the synthetic copy's own.
  for (auto& piece : exe::test::group_a_class_data(group_a_places(), ".?AVTemplateGroup@@"))
    data.push_back(std::move(piece));
  // The value sources' (KeyTrackBase) virtual-base table: from +4 back to
  // the start, and to their Streamable part.
  data.push_back({exe::kKeyTrackBaseVbTable, words({kVbEntryZero, exe::kKeyTrackBaseStreamable - 4})});
  for (auto& entry : component_type_data()) data.push_back(std::move(entry));
  return data;
}

}  // namespace game::synthetic
