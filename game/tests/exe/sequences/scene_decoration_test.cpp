// The decoration removal: the cell's level change, the scene object's two
// words, the sound, the frames and the camera by the acting cell.
#include "scene_fixture.h"

namespace game::exe::test {
namespace {

class SceneDecorationTest : public SequenceSceneTest {
 protected:
  SceneDecorationTest() {
    plant_sound_names({0x4c130c});
    stand_in(RemoveMapDecoration, [this](recomp::GuestContext&, int32_t n) {
      removed.push_back(n);
      return 1;
    });
    stand_in(RecomputeUnitVisibility, [this](recomp::GuestContext&, uint32_t player) {
      visibility.push_back({static_cast<int>(player), frames});
      return 1;
    });
    set_byte(2, 2, kCellDecorKind, 1);
    set_byte(2, 2, kCellDecorIndex, 5);
    set_byte(2, 2, kCellDecorCounter, 1);
    scene = add_scene_object(6400, 6400, 3200);
    plant16(scene + 42, 10);
    plant16(scene + 48, 10);
    add_unit(1, 1, 2, 0, 1);
    set_camera({0, 0, 20000, 0, 0, 0});
  }

  void raised() {
    set_byte(2, 2, kCellMarker, 31);
    set_byte(2, 2, kCellTerrainIndex, 2);
    set_height(2, 2, 3200);
    plant32(object(2, 2) + kCellObjectZ, 3200);
  }
  int16_t word(uint32_t at) { return ctx.read_i16(scene + at); }

  uint32_t scene = 0;
  std::vector<int32_t> removed;
  std::vector<std::pair<int, int>> visibility;  // player, frames before
};

TEST_F(SceneDecorationTest, ARaisedCellGoesDownWatchedFromTheActingUnit) {
  raised();
  EXPECT_EQ(call(PlayDecorationRemovalSequence, 2u, 2u, 1, 2), 1);
  EXPECT_EQ(byte(2, 2, kCellMarker), 30);
  EXPECT_EQ(byte(2, 2, kCellTerrainIndex), 1);
  EXPECT_EQ(height(2, 2), 0);
  EXPECT_EQ(object_z(2, 2), 0);
  EXPECT_EQ(removed, std::vector<int32_t>{5});
  EXPECT_EQ(byte(2, 2, kCellDecorKind), 255);
  EXPECT_EQ(byte(2, 2, kCellDecorCounter), 0);
  EXPECT_EQ(word(42), 10 - 1000);
  EXPECT_EQ(word(48), 10 + 1000);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].level, 67);
  EXPECT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].flags, 1u);
  EXPECT_TRUE(loaded.empty());
  ASSERT_FALSE(camera_sets.empty());
  ASSERT_EQ(visibility.size(), 1u);
  EXPECT_EQ(visibility[0].first, 0);
  EXPECT_EQ(visibility[0].second, plays[0].frame);  // before the animation
  // Back where it was.
  EXPECT_NEAR(camera[0], 0, 185);
  EXPECT_NEAR(camera[2], 20000, 185);
}

// The whole height word goes to 0, and only it: the cell's class byte and the
// cell before it stay.
TEST_F(SceneDecorationTest, ALoweredCellLosesItsWholeHeight) {
  raised();
  set_height(2, 2, 0x01020304);
  const uint8_t before = ctx.read8(cell(2, 2) - 1), cls = byte(2, 2, kCellClass);
  EXPECT_EQ(call(PlayDecorationRemovalSequence, 2u, 2u, -1, 0), 1);
  EXPECT_EQ(height(2, 2), 0);
  EXPECT_EQ(byte(2, 2, kCellClass), cls);
  EXPECT_EQ(ctx.read8(cell(2, 2) - 1), before);
}

// The acting cell may stand in column 0; an acting unit whose cell has no
// ground object is watched from where the camera stands.
TEST_F(SceneDecorationTest, TheActingCellsColumnZeroAndItsMissingObject) {
  raised();
  add_unit(2, 0, 2, 0, 1);
  EXPECT_EQ(call(PlayDecorationRemovalSequence, 2u, 2u, 0, 2), 1);
  EXPECT_FALSE(camera_sets.empty());  // watched from the acting unit

  raised();
  camera_sets.clear();
  frames = 0;
  plant16(cell(0, 2) + kCellGroundObjectId, 0xffff);
  EXPECT_EQ(call(PlayDecorationRemovalSequence, 2u, 2u, 0, 2), 1);
  EXPECT_TRUE(camera_sets.empty());
  EXPECT_EQ(frames, 10);
}

TEST_F(SceneDecorationTest, TheApproachLooksLevelAtTheSceneObject) {
  set_camera({3200, 6400, 3360 + 600, 6400, 6400, 3360});
  raised();
  call(PlayDecorationRemovalSequence, 2u, 2u, 1, 2);
  // The eye stands at the acting cell's ground object; the look point is
  // the scene object at the unit's height.
  ASSERT_GE(camera_sets.size(), 6u);
  EXPECT_EQ(camera_sets[5], (std::vector<int32_t>{3200, 6400, 3360 + 80, 6400, 6400, 3360}));
}

TEST_F(SceneDecorationTest, ALowCellGoesUpAndTheSightIsRecomputedAfter) {
  set_byte(2, 2, kCellMarker, 30);
  set_byte(2, 2, kCellTerrainIndex, 1);
  set_height(2, 2, 0);
  plant32(object(2, 2) + kCellObjectZ, 0);
  EXPECT_EQ(call(PlayDecorationRemovalSequence, 2u, 2u, -1, 0), 1);
  EXPECT_EQ(byte(2, 2, kCellMarker), 31);
  EXPECT_EQ(byte(2, 2, kCellTerrainIndex), 2);
  EXPECT_EQ(height(2, 2), 3200);
  EXPECT_EQ(object_z(2, 2), 3200);
  EXPECT_EQ(word(42), 10 + 1000);
  EXPECT_EQ(word(48), 10 - 1000);
  EXPECT_EQ(frames, 10);
  EXPECT_TRUE(camera_sets.empty());  // no acting cell: no camera move
  ASSERT_EQ(visibility.size(), 1u);
  EXPECT_EQ(visibility[0].second, 10);
}

TEST_F(SceneDecorationTest, ActingFormsWithoutACameraMove) {
  const struct Case {
    const char* what;
    int32_t ax, ay;
    int frames;
  } cases[] = {
      {"no frames", -2, 0, 0},
      {"script", -1, -1, 10},
      {"below -2", -7, 0, 10},
      {"acting cell without unit", 4, 4, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    frames = 0;
    camera_sets.clear();
    const int16_t before = word(42);
    EXPECT_EQ(call(PlayDecorationRemovalSequence, 2u, 2u, c.ax, c.ay), 1);
    EXPECT_EQ(frames, c.frames);
    EXPECT_TRUE(camera_sets.empty());
    EXPECT_EQ(std::abs(word(42) - before), 1000);
    EXPECT_TRUE(loaded.empty());
  }
}

TEST_F(SceneDecorationTest, AnActingCellWhoseUnitIsGoneIsNotReadThroughNull) {
  plant8(unit(1) + kUnitInUse, 0);  // the cell still names unit 1
  EXPECT_EQ(call(PlayDecorationRemovalSequence, 2u, 2u, 1, 2), 1);
  EXPECT_TRUE(camera_sets.empty());
  EXPECT_EQ(frames, 10);
}

TEST_F(SceneDecorationTest, TheSecondSearchFindsAnObjectRightAboveTheCell) {
  plant32(kSceneObjectCount, 0);
  const uint32_t far = add_scene_object(6402, 6400, 20000);  // 2 off in x: not found
  const uint32_t near = add_scene_object(6401, 6399, 20000);
  EXPECT_EQ(call(PlayDecorationRemovalSequence, 2u, 2u, -1, 0), 1);  // goes up to 3200
  EXPECT_EQ(ctx.read_i16(near + 42), 1000);
  EXPECT_EQ(ctx.read_i16(far + 42), 0);

  // 30000 above the cell's new height: not found either.
  plant32(kSceneObjectCount, 0);
  set_byte(2, 2, kCellMarker, 0);
  set_height(2, 2, 0);
  const uint32_t high = add_scene_object(6400, 6400, 3200 + 30000);
  EXPECT_EQ(call(PlayDecorationRemovalSequence, 2u, 2u, -1, 0), 1);
  EXPECT_EQ(ctx.read_i16(high + 42), 0);

  plant32(kSceneObjectCount, 0);
  add_scene_object(6400, 6400 + 5000, 3200);  // exactly 5000 off: not found
  frames = 0;
  loads.clear();
  EXPECT_EQ(call(PlayDecorationRemovalSequence, 2u, 2u, -1, 0), 1);
  EXPECT_EQ(frames, 0);
  EXPECT_TRUE(loads.empty());
}

TEST_F(SceneDecorationTest, NoCurrentPlayerNoSightAndOtherDecorationsStay) {
  current_player = 255;
  set_byte(2, 2, kCellDecorKind, 2);
  EXPECT_EQ(call(PlayDecorationRemovalSequence, 2u, 2u, -1, 0), 1);
  EXPECT_EQ(call(PlayDecorationRemovalSequence, 2u, 2u, -1, 0), 1);
  EXPECT_TRUE(visibility.empty());
  EXPECT_TRUE(removed.empty());
  EXPECT_EQ(byte(2, 2, kCellDecorKind), 2);
}

TEST_F(SceneDecorationTest, SoundAndLookupFailuresEndWithZero) {
  failing_loads.insert(sound_name(0x4c130c));
  EXPECT_EQ(call(PlayDecorationRemovalSequence, 2u, 2u, -1, 0), 0);
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(byte(2, 2, kCellMarker), 1);  // the cell has changed all the same
  failing_loads.clear();

  stand_in(PlaySoundSlot, [](recomp::GuestContext&, int32_t, uint32_t) { return 0; });
  EXPECT_EQ(call(PlayDecorationRemovalSequence, 2u, 2u, -1, 0), 0);
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(frees.size(), 1u);
  EXPECT_TRUE(loaded.empty());

  EXPECT_EQ(call(PlayDecorationRemovalSequence, 9u, 2u, -1, 0), 0);
  EXPECT_EQ(call(PlayDecorationRemovalSequence, 2u, 2u, 9, 0), 0);
  object_count = 0;
  set_byte(2, 2, kCellDecorKind, 1);
  EXPECT_EQ(call(PlayDecorationRemovalSequence, 2u, 2u, -1, 0), 0);
  EXPECT_EQ(removed.size(), 2u);  // the decoration went before the ground object was missed
}

}  // namespace
}  // namespace game::exe::test
