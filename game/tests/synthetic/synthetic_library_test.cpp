// The synthetic game's animated unit models read by the object library's
// own readers: the model source with its node sources and node tree, and
// the playback models with their key track and markers, from the files the
// game folder holds.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "exe/objects/collections.h"
#include "exe/objects/factories.h"
#include "exe/objects/key_tracks.h"
#include "exe/objects/lists.h"
#include "exe/objects/object_groups.h"
#include "exe/objects/scene_nodes.h"
#include "exe/objects/small_classes.h"
#include "exe/objects/streamables.h"
#include "exe/objects/track_keys.h"
#include "objects/tracks_test.h"
#include "synthetic_switch_tables.h"
#include "guest_test.h"
#include "exe/units/units.h"
#include "exe/objects/unit_model_names.h"
#include "synthetic_class_tables.h"
#include "synthetic_files.h"
#include "synthetic_library.h"
#include "synthetic_objects.h"

namespace game::synthetic {
namespace {

using namespace game::exe;
using recomp::GuestContext;

class SyntheticLibraryTest : public exe::test::TracksTest {
 protected:
  SyntheticLibraryTest() {
    register_groups();
    add_library_model_files(files_);
    // The node and model sources' tables, and what the run-time cast makes
    // of them (the list element at the object's start).
    plant_dwords(kStreamObjectDVbTable, {0, 56});
    plant_dwords(kStreamObjectDStreamableTable, {DeleteStreamObjectD.address, GetClassName.address,
                                                 ReadStreamObjectD.address, WriteStreamObjectD.address,
                                                 WriteObject.address});
    plant_dwords(kStreamObjectETable, {StreamableGetClassName.address, StreamableGetObjectName.address,
                                       StreamableHasObjectName.address, StreamableGetKind.address});
    plant_dwords(kStreamObjectDTable, {StreamableGetClassName.address, StreamableGetObjectName.address,
                                       StreamableHasObjectName.address, StreamableGetKind.address});
    plant_dwords(kStreamObjectEVbTable, {0, 68});
    plant_dwords(kStreamObjectEStreamableTable,
                 {0, GetClassName.address, ReadStreamObjectE.address, WriteStreamObjectE.address, WriteObject.address});
    casts(kStreamObjectDStreamableTable, -60, {kListElementType});
    casts(kStreamObjectEStreamableTable, -72, {kListElementType});
    // The executable's texts the readers compare with.
    for (const auto& [address, text] : library_texts()) plant_cstr(address, text);
    // The classes under the names the synthetic game registers them.
    describe(library_class_name(0), CreateStreamObjectA.address);
    describe(library_class_name(1), CreateStreamObjectB.address);
    describe(library_class_name(2), CreateObjectGroupC.address);
    describe(library_class_name(3), CreateStreamObjectD.address);
    describe(library_class_name(4), CreateStreamObjectE.address);
    // The key tracks and their keys, rows 5 to 16: each track's class, then
    // its key class.
    const uint32_t factories[] = {CreateKeyTrackA.address,  CreateScalarKey.address,   CreateKeyTrackB.address,
                                  CreateVector3Key.address, CreateKeyTrackC.address,   CreateQuaternionKey.address,
                                  CreateKeyTrackD.address,  CreateVector3KeyB.address, CreateKeyTrackE.address,
                                  CreateMatrix3Key.address, CreateKeyTrackF.address,   CreateQuaternionKeyB.address};
    for (int row = 0; row < 12; ++row) describe(library_class_name(kFirstTrackRow + row), factories[row]);
  }

  // The objects of the file at `path`, read as the loaders read it; the
  // stream read to its end.
  std::vector<uint32_t> read_file(const std::string& path) {
    const auto it = files_.find(path);
    EXPECT_NE(it, files_.end()) << path;
    if (it == files_.end()) return {};
    const uint32_t list = make_list(), stream = make_stream(it->second);
    call(ReadObjectList, list, stream);
    EXPECT_EQ(stream_cursor(stream), it->second.size()) << path;
    return elements_of(list);
  }
  std::string name_of(uint32_t object) { return text_of(object + kObjectName); }
  // The named values of a value list, in list order.
  std::vector<std::pair<float, std::string>> values_of(uint32_t list) {
    std::vector<std::pair<float, std::string>> values;
    for (uint32_t cell = ctx.read32(list + 8); cell != list + 4; cell = ctx.read32(cell + 4))
      values.emplace_back(ctx.read_f32(cell + 8), text_of(cell + 12));
    return values;
  }
  // The tree nodes of a node list, in list order.
  std::vector<uint32_t> nodes_of(uint32_t list) {
    std::vector<uint32_t> nodes;
    for (uint32_t cell = ctx.read32(list + 8); cell != list + 4; cell = ctx.read32(cell + 4))
      nodes.push_back(ctx.read32(cell + 8));
    return nodes;
  }

  Files files_;
};

TEST_F(SyntheticLibraryTest, TheInstanceTemplateIsAModelSourceWithItsTree) {
  const std::vector<uint32_t> objects = read_file(std::string("Types/Obj/") + kLibraryObjectName);
  ASSERT_EQ(objects.size(), 1u);
  const uint32_t source = objects[0];
  EXPECT_EQ(ctx.read32(source), kStreamObjectETable);
  EXPECT_EQ(name_of(source), kLibraryObjectName);
  EXPECT_EQ(ctx.read32(source + exe::kObjectKind), kObjectKind);
  // The scene makes the model instance of it.
  EXPECT_EQ(text_of(source + kObjectClassName), library_class_name(20));

  // The members: the hull's, the turret's and the barrel's node sources,
  // each showing its engine resource and making a scene node.
  const std::vector<uint32_t> members = elements_of(source + kObjectGroupMembers);
  ASSERT_EQ(members.size(), 3u);
  const std::pair<const char*, const char*> expected[] = {
      {kHullNode, kHullResource}, {kTurretNode, kTurretResource}, {kBarrelNode, kBarrelResource}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ctx.read32(members[i]), kStreamObjectDTable);
    EXPECT_EQ(name_of(members[i]), expected[i].first);
    EXPECT_EQ(text_of(members[i] + kStreamObjectDResource), expected[i].second);
    EXPECT_EQ(text_of(members[i] + kObjectClassName), library_class_name(19));
  }

  // The tree: the hull at its root, bound to the hull's source, the turret
  // under it, raised, bound to the turret's, and the barrel under the
  // turret, raised again, bound to the barrel's.
  const uint32_t tree = ctx.read32(source + kObjectGroupTree);
  ASSERT_NE(tree, 0u);
  uint32_t node = ctx.read32(tree + kCollectionRoot);
  const std::pair<const char*, float> chain[] = {{kHullNode, 0.0f}, {kTurretNode, kTurretRestZ}, {kBarrelNode, kBarrelRestZ}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(chain[i].first);
    ASSERT_NE(node, 0u);
    EXPECT_EQ(text_of(node + kNodeName), chain[i].first);
    EXPECT_EQ(ctx.read32(node + kNodeReference), members[i]);
    EXPECT_EQ(ctx.read_f32(node + kNodeMatrix + 4 * 11), chain[i].second);
    EXPECT_EQ(ctx.read_f32(node + kNodeMatrix + 4 * 3), 0.0f);
    const std::vector<uint32_t> children = nodes_of(node + kNodeChildren);
    ASSERT_EQ(children.size(), i < 2 ? 1u : 0u);
    node = i < 2 ? children[0] : 0;
  }
  EXPECT_TRUE(errors.empty()) << errors.front();
}

// Each playback model holds its tracks, each of its class, driving its
// node's channel with its keys as given (the old form's keys moved from
// their key objects into the track's array; the squad keys' control
// quaternions worked out from their neighbours); the group gathers the
// tracks' markers in time order, all within the first track's keys, which
// give the playback its length; the position tracks start and end at the
// turret's rest place.
TEST_F(SyntheticLibraryTest, ThePlaybackModelsHoldTheirTracksAndMarkers) {
  const struct {
    const char* name;
    std::vector<TrackRecord> tracks;
    std::vector<TrackMarker> markers;
    std::vector<int> classes;
  } models[] = {{kLibraryMoveModel, move_model_tracks(), move_track_markers(), {4, 5, 3, 1}},
                {kLibraryAttackModel, attack_model_tracks(), attack_track_markers(), {1, 2, 0}}};
  const TrackClass* classes[] = {&kTrackA, &kTrackB, &kTrackC, &kTrackD, &kTrackE, &kTrackF};
  for (const auto& m : models) {
    SCOPED_TRACE(m.name);
    const std::vector<uint32_t> objects = read_file(std::string("Types/Mod/") + m.name);
    ASSERT_EQ(objects.size(), 1u);
    const uint32_t group = objects[0];
    EXPECT_EQ(ctx.read32(group), kObjectGroupCTable);
    EXPECT_EQ(name_of(group), m.name);
    EXPECT_EQ(ctx.read32(group + exe::kObjectKind), kModelKind);
    // The scene makes the playback component of it.
    EXPECT_EQ(text_of(group + kObjectClassName), library_class_name(18));

    const std::vector<uint32_t> members = elements_of(group + kObjectGroupMembers);
    ASSERT_EQ(members.size(), m.tracks.size());
    for (size_t i = 0; i < m.tracks.size(); ++i) {
      const TrackRecord& r = m.tracks[i];
      SCOPED_TRACE(r.node + "." + r.channel);
      EXPECT_EQ(r.track_class, m.classes[i]);
      const TrackClass& t = *classes[r.track_class];
      const uint32_t track = members[i];
      EXPECT_EQ(ctx.read32(track), t.table);
      EXPECT_EQ(text_of(track + kTrackFirstName), r.node);
      EXPECT_EQ(text_of(track + kTrackSecondName), r.channel);
      // The track instance it makes.
      EXPECT_EQ(text_of(track + kObjectClassName), library_class_name(22 + r.track_class));
      ASSERT_EQ(ctx.read32(track + kTrackKeyCount), r.keys.size());
      EXPECT_TRUE(elements_of(track + kTrackKeyObjects).empty());
      const uint32_t keys = ctx.read32(track + kTrackKeys);
      for (size_t k = 0; k < r.keys.size(); ++k) {
        SCOPED_TRACE(k);
        const uint32_t key = keys + t.key.size * static_cast<uint32_t>(k);
        EXPECT_EQ(ctx.read32(key), t.key.table);
        ASSERT_EQ(r.keys[k].size(), t.key.streamed_floats + 1);
        for (size_t f = 0; f < r.keys[k].size(); ++f)
          EXPECT_EQ(ctx.read_f32(key + exe::kKeyTime + 4 * static_cast<uint32_t>(f)), r.keys[k][f]) << f;
        if (t.squad) {
          // The incoming control quaternion is the outgoing one, near a
          // unit quaternion like the key's (the library's logarithm and
          // exponential work on the squared length).
          double norm = 0;
          for (uint32_t c = 0; c < 16; c += 4) {
            EXPECT_EQ(ctx.read32(key + 24 + c), ctx.read32(key + 40 + c));
            norm += ctx.read_f32(key + 40 + c) * ctx.read_f32(key + 40 + c);
          }
          EXPECT_NEAR(norm, 1.0, 0.05);
        }
      }
      if (r.channel == kPositionChannel) {
        // Each position track starts and ends at its node's rest place.
        const float rest = r.node == kTurretNode ? kTurretRestZ : 0.0f;
        EXPECT_EQ(r.keys.front()[3], rest);
        EXPECT_EQ(r.keys.back()[3], rest);
      }
    }
    EXPECT_TRUE(m.tracks[2].old_form == (m.name == std::string(kLibraryMoveModel)));
    // The markers: the tracks', gathered by the group in time order, all
    // within the first track's keys.
    std::vector<std::pair<float, std::string>> markers;
    for (const TrackMarker& t : m.markers) markers.emplace_back(t.time, t.name);
    EXPECT_EQ(values_of(group + kObjectGroupValues), markers);
    for (const TrackMarker& t : m.markers) {
      EXPECT_GT(t.time, m.tracks[0].keys.front()[0]);
      EXPECT_LT(t.time, m.tracks[0].keys.back()[0]);
    }
  }
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(SyntheticLibraryTest, TheTextsLieApartFromTheImagesOtherData) {
  // The key classes' names are their registered names, the track
  // instances' the common components'; no text overlaps another, the class
  // data or a text the start-up reads.
  std::vector<ImageRange> ranges = class_data_ranges();
  for (const auto& [address, text] : start_up_texts())
    ranges.push_back({address, address + static_cast<uint32_t>(text.size()) + 1, "start-up text " + text});
  for (const auto& [address, bytes] : object_class_data())
    ranges.push_back({address, address + static_cast<uint32_t>(bytes.size()), "object class data"});
  for (const auto& [address, text] : library_texts()) {
    SCOPED_TRACE(text);
    const ImageRange own{address, address + static_cast<uint32_t>(text.size()) + 1, text};
    for (const ImageRange& r : ranges)
      EXPECT_TRUE(own.end <= r.begin || r.end <= own.begin) << std::hex << own.begin << " and " << r.what;
    ranges.push_back(own);
  }
  EXPECT_EQ(library_texts()[3].second, library_class_name(8));  // track B's key class
}


// The unit types' name lists as the image's switch tables and texts give
// them: the library models' types name their instance object, move model and
// attack model; the first three types, in the same roles, name none.
class SyntheticLibraryNames : public recomp::testkit::GuestTest {};

TEST_F(SyntheticLibraryNames, TheLibraryTypesNameTheirModels) {
  for (const SwitchTable& t : switch_tables())
    for (size_t i = 0; i < t.entries.size(); ++i) {
      const uint32_t at = t.address + t.entry_size * static_cast<uint32_t>(i);
      if (t.entry_size == 1) plant8(at, static_cast<uint8_t>(t.entries[i]));
      else plant32(at, t.entries[i]);
    }
  for (const auto& [address, text] : library_texts()) plant_cstr(address, text);
  constexpr uint32_t kUnit = 0x08000000u, kBuffer = 0x08001000u;
  const uint8_t roles[] = {1, 2, 0};
  for (size_t k = 0; k < std::size(kLibraryUnitTypes); ++k) {
    for (const bool library : {true, false}) {
      const uint8_t type = library ? kLibraryUnitTypes[k] : roles[k];
      SCOPED_TRACE(testing::Message() << "type " << int{type});
      plant8(kUnit + kUnitTypeIndex, type);
      plant8(kUnit + kUnitOwner, 0);
      using Name = uint32_t (*)(recomp::GuestContext&, uint32_t, uint32_t);
      const std::pair<Name, const char*> lists[] = {
          {[](recomp::GuestContext& c, uint32_t u, uint32_t b) { return GetTypeDataNameA(c, u, b); }, kLibraryObjectName},
          {[](recomp::GuestContext& c, uint32_t u, uint32_t b) { return GetTypeDataNameB(c, u, b); }, kLibraryMoveModel},
          {[](recomp::GuestContext& c, uint32_t u, uint32_t b) { return GetTypeDataNameC(c, u, b); }, kLibraryIdleModel},
          {[](recomp::GuestContext& c, uint32_t u, uint32_t b) { return GetTypeDataNameD(c, u, b); },
           kLibraryAttackModel}};
      for (const auto& [name, expected] : lists) {
        plant_cstr(kBuffer, "");
        EXPECT_EQ(name(ctx, kUnit, kBuffer), library ? 1u : 0u);
        EXPECT_EQ(recomp::read_guest_cstr(ctx, kBuffer), library ? expected : "");
      }
    }
  }
}

}  // namespace
}  // namespace game::synthetic
