// The synthetic game's animated unit models: their object-library records
// and files, and the executable's texts their readers compare them with.
#include "synthetic_library.h"

#include <bit>
#include <cmath>

#include "exe/actions/actions.h"
#include "exe/objects/bridges.h"
#include "exe/objects/collections.h"
#include "exe/objects/component_base.h"
#include "exe/objects/file_image.h"
#include "exe/objects/key_tracks.h"
#include "exe/objects/library_scene.h"
#include "exe/objects/scene_nodes.h"
#include "exe/objects/small_classes.h"
#include "exe/objects/startup.h"
#include "exe/objects/track_keys.h"
#include "exe/objects/value_components.h"
#include "exe/rules/unit_rules.h"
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
constexpr int kPlaybackRow = 18, kSceneNodeRow = 19, kModelInstanceRow = 20;
// The position tracks' class (KeyTrackB) among the six.
constexpr int kPositionTrackClass = 1;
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
// node's turn moved to its place: the place in the last column).
void tree_node(Record& r, const TreeNode& n) {
  r.u16(0).str(n.name).str(n.parent);
  const float place[3] = {n.x, n.y, n.z};
  for (size_t row = 0; row < 3; ++row) {
    for (size_t column = 0; column < 3; ++column) r.f32(n.turn[3 * row + column]);
    r.f32(place[row]);
  }
  for (float v : {0.0f, 0.0f, 0.0f, 1.0f}) r.f32(v);
}

// An object group's tree flag and, if it has one, its node tree: of
// version 1 (one class name for all its nodes) or, tagged, of version 0.
void node_tree(Record& r, const std::vector<TreeNode>& tree, bool tagged) {
  r.u16(tree.empty() ? 0 : 1);
  if (tree.empty()) return;
  r.str(library_class_name(kCollectionRow)).u16(tagged ? 0 : kTreeVersion).u32(static_cast<uint32_t>(tree.size()));
  if (!tagged) r.str(library_class_name(kTreeNodeRow));
  for (const TreeNode& n : tree) {
    if (tagged) r.str(library_class_name(kTreeNodeRow));
    tree_node(r, n);
  }
}

// The instance template's tree: the turret under the hull, the barrel
// under the turret.
std::vector<TreeNode> unit_tree() {
  return {{kHullNode, kNoParentMarker},
          {kTurretNode, kHullNode, 0.0f, 0.0f, kTurretRestZ},
          {kBarrelNode, kTurretNode, 0.0f, 0.0f, kBarrelRestZ}};
}

// One key: its version, then its time and values.
void key(Record& r, const std::vector<float>& k) {
  r.u16(0);
  for (float v : k) r.f32(v);
}

std::vector<uint8_t> track_record(const TrackRecord& t, const std::string& name) {
  const int row = kFirstTrackRow + 2 * t.track_class;
  const std::string key_class = library_class_name(row + 1);
  Record r;
  // The key track: version 1 with its keys first, or version 0 without;
  // then the track level (version 1: no key objects, or the old form's
  // keys after their one class name; version 0: the keys as class-tagged
  // key objects) with the markers as named values, the target's names
  // and the track's record, which names the track instance the scene
  // makes of it.
  r.str(library_class_name(row)).u16(t.old_form ? 0 : kTrackVersion);
  if (!t.old_form) {
    r.u32(static_cast<uint32_t>(t.keys.size()));
    if (!t.keys.empty()) r.str(key_class);
    for (const std::vector<float>& k : t.keys) key(r, k);
    r.u16(kTrackLevelVersion).u32(0);
  } else if (t.keys_of_one_class) {
    r.u16(1).u32(static_cast<uint32_t>(t.keys.size()));
    if (!t.keys.empty()) r.str(key_class);
    for (const std::vector<float>& k : t.keys) key(r, k);
  } else {
    r.u16(0).u32(static_cast<uint32_t>(t.keys.size()));
    for (const std::vector<float>& k : t.keys) {
      r.str(key_class);
      key(r, k);
    }
  }
  r.u32(static_cast<uint32_t>(t.markers.size()));
  for (const TrackMarker& m : t.markers) r.f32(m.time).str(m.name);
  r.u16(0).u32(0).str(t.node).str(t.channel).u32(static_cast<uint32_t>(t.path.size()));
  for (const auto& [member, part] : t.path) r.str(part).str(member);
  r.object(library_class_name(kFirstTrackInstanceRow + t.track_class), name, kTrackKind);
  return r.bytes;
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
                                         const std::vector<TreeNode>& tree, bool tagged_tree) {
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
  node_tree(r, tree, tagged_tree);
  r.object(library_class_name(kModelInstanceRow), name, kind);
  return r.bytes;
}

std::vector<uint8_t> playback_model_record(const std::string& name, uint16_t kind,
                                           const std::vector<TrackRecord>& tracks,
                                           const std::vector<TrackMarker>& group_markers,
                                           const std::vector<TreeNode>& group_tree) {
  Record r;
  // The group: version 0 (its markers are its tracks'), or version 1 with
  // its own markers first; then its object group's members, its tree, its
  // object record.
  r.str(library_class_name(kGroupCRow)).u16(group_markers.empty() ? 0 : 1);
  if (!group_markers.empty()) {
    r.u32(static_cast<uint32_t>(group_markers.size()));
    for (const TrackMarker& m : group_markers) r.f32(m.time).str(m.name);
  }
  r.u16(0).u32(static_cast<uint32_t>(tracks.size()));
  for (size_t k = 0; k < tracks.size(); ++k)
    r.add(track_record(tracks[k], name + (k == 0 ? ".track" : ".track" + std::to_string(k + 1))));
  node_tree(r, group_tree, false);
  r.object(library_class_name(kPlaybackRow), name, kind);
  return r.bytes;
}

std::vector<uint8_t> playback_model_record(const std::string& name, uint16_t kind, const std::string& node,
                                           const std::vector<PositionKey>& keys,
                                           const std::vector<TrackMarker>& markers) {
  TrackRecord track{kPositionTrackClass, node, kPositionChannel, {}, markers};
  for (const PositionKey& k : keys) track.keys.push_back({k.time, k.x, k.y, k.z});
  return playback_model_record(name, kind, {track});
}

Rotation turn_about(float ax, float ay, float az, double degrees) {
  const double half = degrees * std::acos(-1.0) / 360.0;
  const double s = std::sin(half);
  return {static_cast<float>(ax * s), static_cast<float>(ay * s), static_cast<float>(az * s),
          static_cast<float>(std::cos(half))};
}

std::vector<PositionKey> move_track_keys() {
  return {{0.0f, 0.0f, 0.0f, kTurretRestZ},
          {4.0f, 0.0f, 0.0f, kTurretRestZ + 120.0f},
          {8.0f, 0.0f, 0.0f, kTurretRestZ}};
}
std::vector<TrackMarker> move_track_markers() { return {{2.0f, "lift"}, {6.0f, "drop"}}; }

std::vector<PositionKey> hull_sway_keys() {
  return {{0.0f, 0.0f, 0.0f, 0.0f}, {4.0f, kHullSway, -kHullSway, kHullRise}, {8.0f, 0.0f, 0.0f, 0.0f}};
}

std::vector<PositionKey> attack_track_keys() {
  return {{0.0f, 0.0f, 0.0f, kTurretRestZ},
          {kAttackMarkerTime, 0.0f, -1500.0f, kTurretRestZ},
          {60.0f, 0.0f, 0.0f, kTurretRestZ}};
}
std::vector<TrackMarker> attack_track_markers() { return {{kAttackMarkerTime, kAttackMarker}}; }

namespace {
std::vector<float> rotation_key(float time, const Rotation& q) { return {time, q.x, q.y, q.z, q.w}; }
}  // namespace

std::vector<TrackRecord> move_model_tracks() {
  // The turret's lift through tangent keys (the place, then the incoming
  // and outgoing tangents, level at each key); the barrel's swing about
  // the turret's upright axis, to one side, back and to the other; the
  // barrel shown throughout.
  TrackRecord lift{4, kTurretNode, kPositionChannel, {}, move_track_markers()};
  for (const PositionKey& k : move_track_keys()) lift.keys.push_back({k.time, k.x, k.y, k.z, 0, 0, 0, 0, 0, 0});
  const Rotation rest = turn_about(0, 0, 1, 0), left = turn_about(0, 0, 1, kMoveSwingDegrees),
                 right = turn_about(0, 0, 1, -kMoveSwingDegrees);
  TrackRecord swing{5, kBarrelNode, kRotationChannel,
                    {rotation_key(0, rest), rotation_key(2, left), rotation_key(4, rest), rotation_key(6, right),
                     rotation_key(8, rest)}};
  TrackRecord shown{3, kBarrelNode, kVisibilityChannel, {{0, 1, 0, 0}, {8, 1, 0, 0}}, {}, true};
  TrackRecord sway{kPositionTrackClass, kHullNode, kPositionChannel, {}};
  for (const PositionKey& k : hull_sway_keys()) sway.keys.push_back({k.time, k.x, k.y, k.z});
  return {lift, swing, shown, sway};
}

std::vector<TrackRecord> attack_model_tracks() {
  // The turret's thrust, the barrel's tilt up (about the turret's side
  // axis) to the thrust's height and down again, the barrel shown. (A
  // quaternion of a turn about an axis makes the library's matrix of the
  // turn the other way: the tilt up is a negative turn about x.)
  TrackRecord thrust{kPositionTrackClass, kTurretNode, kPositionChannel, {}, attack_track_markers()};
  for (const PositionKey& k : attack_track_keys()) thrust.keys.push_back({k.time, k.x, k.y, k.z});
  const std::vector<PositionKey> keys = attack_track_keys();
  TrackRecord tilt{2, kBarrelNode, kRotationChannel,
                   {rotation_key(keys[0].time, turn_about(1, 0, 0, 0)),
                    rotation_key(keys[1].time, turn_about(1, 0, 0, -kAttackTiltDegrees)),
                    rotation_key(keys[2].time, turn_about(1, 0, 0, 0))}};
  TrackRecord shown{0, kBarrelNode, kVisibilityChannel, {{keys.front().time, 1}, {keys.back().time, 1}}};
  return {thrust, tilt, shown};
}

std::vector<uint8_t> library_idle_model_record() {
  return playback_model_record(kLibraryIdleModel, kModelKind, move_model_tracks());
}

void add_library_model_files(Files& files) {
  files[std::string("Types/Obj/") + kLibraryObjectName] = object_file(
      model_source_record(kLibraryObjectName, kObjectKind,
                          {{kHullNode, kHullResource}, {kTurretNode, kTurretResource}, {kBarrelNode, kBarrelResource}},
                          unit_tree()));
  files[std::string("Types/Mod/") + kLibraryMoveModel] =
      object_file(playback_model_record(kLibraryMoveModel, kModelKind, move_model_tracks()));
  files[std::string("Types/Mod/") + kLibraryAttackModel] =
      object_file(playback_model_record(kLibraryAttackModel, kModelKind, attack_model_tracks()));
}

std::vector<std::pair<uint32_t, std::string>> library_texts() {
  std::vector<std::pair<uint32_t, std::string>> texts;
  const exe::TrackClass* tracks[] = {&exe::kTrackA, &exe::kTrackB, &exe::kTrackC,
                                     &exe::kTrackD, &exe::kTrackE, &exe::kTrackF};
  for (int i = 0; i < 6; ++i) {
    texts.emplace_back(tracks[i]->class_text, library_class_name(kFirstTrackInstanceRow + i));
    texts.emplace_back(tracks[i]->key.name_text, library_class_name(kFirstTrackRow + 2 * i + 1));
  }
  const char* channels[] = {kPositionChannel, kRotationChannel, kVisibilityChannel};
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
  // The part an attack aims (the node whose parent the aim turns) and the
  // value of that parent its matrix drives.
  texts.emplace_back(exe::kAimPartName, kBarrelNode);
  texts.emplace_back(exe::kPartSecondName, kRotationChannel);
  texts.emplace_back(kLibraryObjectNameCase.text, kLibraryObjectName);
  texts.emplace_back(kLibraryMoveModelCase.text, kLibraryMoveModel);
  texts.emplace_back(kLibraryAttackModelCase.text, kLibraryAttackModel);
  texts.emplace_back(kLibraryIdleModelCase.text, kLibraryIdleModel);
  // The whole-file reader's reports of a file it cannot read.
  texts.emplace_back(exe::kOpenFailedText, kLibraryOpenFailedText);
  texts.emplace_back(exe::kOpenFailedErrnoText, kLibraryErrnoText);
  // A component's report of a child part it could not bind.
  texts.emplace_back(exe::kBindFailedText, kLibraryBindFailedText);
  texts.emplace_back(exe::kBindFailedMiddle, kLibraryBindFailedMiddle);
  texts.emplace_back(exe::kBindFailedTail, kLibraryBindFailedTail);
  texts.emplace_back(exe::kSecondRootText, kLibrarySecondRootText);
  // A scene's reports of a source it can make nothing of, and the names of
  // the kinds they name.
  texts.emplace_back(exe::kBadKindText, kLibraryBadKindText);
  texts.emplace_back(exe::kBadKindNameText, kLibraryBadKindClassText);
  texts.emplace_back(exe::kBadKindTail, kLibraryBadKindTail);
  texts.emplace_back(exe::kNoKindClassText, kLibraryNoClassText);
  texts.emplace_back(exe::kNoKindClassNameText, kLibraryNoClassClassText);
  texts.emplace_back(exe::kNoKindClassKindText, kLibraryNoClassKindText);
  texts.emplace_back(exe::kNoKindClassTail, kLibraryNoClassTail);
  for (size_t k = 0; k < std::size(exe::kObjectKindTexts); ++k)
    texts.emplace_back(exe::kObjectKindTexts[k], kLibraryKindNames[k]);
  return texts;
}

std::vector<std::pair<std::string, std::string>> library_image_texts() {
  return {{"scenes.playback_handler_name", kAttackMarker}, {"sequences.launch_point_names[0]", kBarrelNode}};
}

MissionLayout library_models_mission() {
  MissionLayout m = first_mission();
  // The scout stands on a rise above the howitzer's ground, far enough
  // above it that the howitzer's attack aims its turret at it.
  m.cells.at(static_cast<size_t>(m.units.at(kLibraryScout).y * m.record.row_length + m.units.at(kLibraryScout).x))
      .height += kScoutRise;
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
