// The synthetic game's animated unit models: their object-library records
// and files, and the executable's texts their readers compare them with.
#include "synthetic_library.h"

#include <bit>

#include "exe/objects/key_tracks.h"
#include "exe/objects/scene_nodes.h"
#include "exe/objects/small_classes.h"
#include "exe/objects/startup.h"
#include "exe/objects/track_keys.h"
#include "exe/objects/value_components.h"
#include "little_endian.h"
#include "../exe/objects/stream_records.h"
#include "synthetic_class_tables.h"
#include "synthetic_objects.h"

namespace game::synthetic {

namespace {

using recomp::testkit::append_le16;
using recomp::testkit::append_le32;

// Rows of the table of statics.
constexpr int kCollectionRow = 0, kTreeNodeRow = 1, kGroupCRow = 2;
constexpr int kTrackBRow = 7, kVector3KeyRow = 8, kPlaybackRow = 18, kSceneNodeRow = 19, kModelInstanceRow = 20;
// The value components: the scalar one and the matrix one.
constexpr int kScalarComponentRow = 28, kMatrixComponentRow = 30;

// The object kinds of the records inside a model.
constexpr uint16_t kNodeSourceKind = 1;
constexpr uint16_t kTrackKind = 3;

// The version words the readers take: the tree of version 1 (one class for
// all its nodes), the key track of version 1 (its keys first), the track
// level's layout of one key class with named values (version 1).
constexpr uint16_t kTreeVersion = 1, kTrackVersion = 1, kTrackLevelVersion = 1;

using exe::test::Record;

// A tree node's record: version 0, name, parent, its row-major matrix (the
// identity moved to the place).
void tree_node(Record& r, const TreeNode& n) {
  r.u16(0).str(n.name).str(n.parent);
  for (int i = 0; i < 16; ++i) r.f32(i == 3 ? n.x : i == 7 ? n.y : i == 11 ? n.z : (i % 5 == 0 ? 1.0f : 0.0f));
}

// The instance template's tree: the turret under the hull.
std::vector<TreeNode> unit_tree() {
  return {{kHullNode, kNoParentMarker}, {kTurretNode, kHullNode, 0.0f, 0.0f, kTurretRestZ}};
}

std::vector<uint8_t> object_file(const std::vector<uint8_t>& record) {
  return object_data_file({record});
}

}  // namespace

std::string library_class_name(int row) {
  for (const ClassTable& t : class_tables())
    if (t.address == exe::kStaticDescriptors[row].table) return t.name;
  return {};
}

std::vector<uint8_t> model_source_record(const std::string& name, uint16_t kind,
                                         const std::vector<std::pair<std::string, std::string>>& nodes,
                                         const std::vector<TreeNode>& tree) {
  Record r;
  // The model source's version, then its object group: the members, the
  // tree flag and the tree, the object record.
  r.str(library_class_name(kModelSourceRow)).u16(0);
  r.u16(0).u32(static_cast<uint32_t>(nodes.size()));
  for (const auto& [node, resource] : nodes) {
    // A node source: version, resource, the record of the scene node it makes.
    r.str(library_class_name(kNodeSourceRow)).u16(0).str(resource);
    r.object(library_class_name(kSceneNodeRow), node, kNodeSourceKind);
  }
  r.u16(tree.empty() ? 0 : 1);
  if (!tree.empty()) {
    r.str(library_class_name(kCollectionRow)).u16(kTreeVersion).u32(static_cast<uint32_t>(tree.size()));
    r.str(library_class_name(kTreeNodeRow));
    for (const TreeNode& n : tree) tree_node(r, n);
  }
  r.object(library_class_name(kModelInstanceRow), name, kind);
  return r.bytes;
}

std::vector<uint8_t> playback_model_record(const std::string& name, uint16_t kind, const std::string& node,
                                           const std::vector<PositionKey>& keys,
                                           const std::vector<TrackMarker>& markers) {
  Record track;
  // The key track: its keys, then the track level (no key objects, the
  // markers as named values), the target's names and the track's record,
  // which names the track instance the scene makes of it.
  track.str(library_class_name(kTrackBRow)).u16(kTrackVersion).u32(static_cast<uint32_t>(keys.size()));
  if (!keys.empty()) track.str(library_class_name(kVector3KeyRow));
  for (const PositionKey& k : keys) track.u16(0).f32(k.time).f32(k.x).f32(k.y).f32(k.z);
  track.u16(kTrackLevelVersion).u32(0).u32(static_cast<uint32_t>(markers.size()));
  for (const TrackMarker& m : markers) track.f32(m.time).str(m.name);
  track.u16(0).u32(0).str(node).str(kPositionChannel).u32(0);
  track.object(library_class_name(kFirstTrackInstanceRow + (kTrackBRow - kFirstTrackRow) / 2), name + ".track",
               kTrackKind);

  Record r;
  // The group: version 0 (its markers are its track's), then its object
  // group's members, no tree, its object record.
  r.str(library_class_name(kGroupCRow)).u16(0);
  r.u16(0).u32(1).add(track.bytes).u16(0);
  r.object(library_class_name(kPlaybackRow), name, kind);
  return r.bytes;
}

std::vector<PositionKey> move_track_keys() {
  return {{0.0f, 0.0f, 0.0f, kTurretRestZ},
          {4.0f, 0.0f, 0.0f, kTurretRestZ + 120.0f},
          {8.0f, 0.0f, 0.0f, kTurretRestZ}};
}
std::vector<TrackMarker> move_track_markers() { return {{2.0f, "lift"}, {6.0f, "drop"}}; }

std::vector<PositionKey> attack_track_keys() {
  return {{0.0f, 0.0f, 0.0f, kTurretRestZ},
          {kAttackMarkerTime, 0.0f, -1500.0f, kTurretRestZ},
          {60.0f, 0.0f, 0.0f, kTurretRestZ}};
}
std::vector<TrackMarker> attack_track_markers() { return {{kAttackMarkerTime, kAttackMarker}}; }

void add_library_model_files(Files& files) {
  files[std::string("Types/Obj/") + kLibraryObjectName] = object_file(model_source_record(
      kLibraryObjectName, kObjectKind, {{kHullNode, kHullResource}, {kTurretNode, kTurretResource}}, unit_tree()));
  files[std::string("Types/Mod/") + kLibraryMoveModel] = object_file(
      playback_model_record(kLibraryMoveModel, kModelKind, kTurretNode, move_track_keys(), move_track_markers()));
  files[std::string("Types/Mod/") + kLibraryAttackModel] = object_file(playback_model_record(
      kLibraryAttackModel, kModelKind, kTurretNode, attack_track_keys(), attack_track_markers()));
}

std::vector<std::pair<uint32_t, std::string>> library_texts() {
  std::vector<std::pair<uint32_t, std::string>> texts;
  const exe::TrackClass* tracks[] = {&exe::kTrackA, &exe::kTrackB, &exe::kTrackC,
                                     &exe::kTrackD, &exe::kTrackE, &exe::kTrackF};
  for (int i = 0; i < 6; ++i) {
    texts.emplace_back(tracks[i]->class_text, library_class_name(kFirstTrackInstanceRow + i));
    texts.emplace_back(tracks[i]->key.name_text, library_class_name(kFirstTrackRow + 2 * i + 1));
  }
  const char* channels[] = {kPositionChannel, "rotation", "visibility"};
  for (int i = 0; i < 3; ++i) texts.emplace_back(exe::kChannelNameTexts[i], channels[i]);
  texts.emplace_back(exe::kNoParentMarkerText, kNoParentMarker);
  // The class a node source makes when its record does not say (the model
  // instance's root node's source): the scene node.
  texts.emplace_back(exe::kStreamObjectDClassText, library_class_name(kSceneNodeRow));
  // The game's value access: the classes of its value components (the
  // scalar one, ComponentL, and the matrix one, ComponentN), the separator
  // of their two names and the name of the group that holds them.
  texts.emplace_back(exe::kScalarComponentClassText, library_class_name(kScalarComponentRow));
  texts.emplace_back(exe::kMatrixComponentClassText, library_class_name(kMatrixComponentRow));
  texts.emplace_back(exe::kValueNameSeparatorText, ".");
  texts.emplace_back(kLibraryObjectNameCase.text, kLibraryObjectName);
  texts.emplace_back(kLibraryMoveModelCase.text, kLibraryMoveModel);
  texts.emplace_back(kLibraryAttackModelCase.text, kLibraryAttackModel);
  return texts;
}

std::vector<std::pair<std::string, std::string>> library_image_texts() {
  return {{"scenes.playback_handler_name", kAttackMarker}};
}

MissionLayout library_models_mission() {
  MissionLayout m = first_mission();
  m.units.at(kLibraryTank).type = kLibraryUnitTypes[0];
  m.units.at(kLibraryHowitzer).type = kLibraryUnitTypes[1];
  m.units.at(kLibraryScout).type = kLibraryUnitTypes[2];
  return m;
}

Files library_models_game_files() {
  Files files = game_files();
  files[std::string("Maps/") + kFirstMissionName + kMissionExtension] = mission_file(library_models_mission());
  add_library_model_files(files);
  // The instance template joins the first object item's file.
  const std::string first = std::string("Types/Obj/") + preload_item_name(1);
  const std::string own = std::string("Types/Obj/") + kLibraryObjectName;
  std::vector<uint8_t>& file = files.at(first);
  const std::vector<uint8_t>& added = files.at(own);
  // Both files are a count and the records: the counts add up.
  const uint32_t count = (file[0] | file[1] << 8 | file[2] << 16 | static_cast<uint32_t>(file[3]) << 24) +
                         (added[0] | added[1] << 8 | added[2] << 16 | static_cast<uint32_t>(added[3]) << 24);
  file.insert(file.end(), added.begin() + 4, added.end());
  for (int i = 0; i < 4; ++i) file[static_cast<size_t>(i)] = static_cast<uint8_t>(count >> 8 * i);
  files.erase(own);
  return files;
}

}  // namespace game::synthetic
