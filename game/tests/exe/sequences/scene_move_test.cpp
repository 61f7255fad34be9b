// The walk of a unit: the move sound's three slots and cadence, the camera
// step, the instance step and the camera turning onto the unit.
#include "scene_fixture.h"

namespace game::exe::test {
namespace {

// Guest address handed to LoadMoveSounds as its output argument. The tests read the interval back
// from here as well as from kMoveSoundInterval.
constexpr uint32_t kInterval = 0x0a400000u;
constexpr uint32_t kCases[7] = {0x40e683, 0x40e6ca, 0x40e711, 0x40e758, 0x40e79f, 0x40e7cc, 0x40e810};

class SceneMoveTest : public SequenceSceneTest {
 protected:
  SceneMoveTest() {
    // Type t uses table entry t % 7, and entry k names case 7 - k (1-based).
    for (uint32_t t = 0; t < kMoveSoundTypeCount; ++t) plant8(kMoveSoundTypeBytes + t, static_cast<uint8_t>(t % 7));
    // The table runs backwards through kCases: type 2 uses entry 2, which holds kCases[4], and
    // type 68 uses entry 68 % 7 = 5, which holds kCases[1].
    for (uint32_t k = 0; k < 7; ++k) plant32(kMoveSoundJumpTable + 4 * k, kCases[6 - k]);
    // Five names serve seven cases, because 0x4c1234 and 0x4c120c are each used by two of them.
    plant_sound_names({0x4c1244, 0x4c1234, 0x4c1228, 0x4c1218, 0x4c120c});
    u = add_unit(4, 1, 1, 0, 2);
    // Answers 0 and leaves the three outputs unwritten unless the id is 14 and instance_known is
    // set, which lets a test make the lookup fail.
    stand_in(GetInstancePosition, [this](recomp::GuestContext& c, int32_t id, uint32_t x, uint32_t y, uint32_t z) {
      if (id != 14 || !instance_known) return 0;
      c.write32(x, static_cast<uint32_t>(instance[0]));
      c.write32(y, static_cast<uint32_t>(instance[1]));
      c.write32(z, static_cast<uint32_t>(instance[2]));
      return 1;
    });
    stand_in(SetInstancePosition, [this](recomp::GuestContext&, int32_t id, int32_t x, int32_t y, int32_t z) {
      EXPECT_EQ(id, 14);
      placed.push_back({x, y, z});
      return 1;
    });
  }

  // The type is read when the sounds are loaded, so it has to be set before LoadMoveSounds is
  // called.
  void set_type(uint8_t type) { plant8(u + kUnitTypeIndex, type); }
  // Read as signed, so that an empty slot variable shows as -1.
  int32_t var(int k) { return ctx.read_i32(kMoveSoundSlots + 4 * k); }
  std::vector<int> play_frames() {
    std::vector<int> f;
    for (const auto& p : plays) f.push_back(p.frame);
    return f;
  }

  uint32_t u = 0;
  bool instance_known = true;
  int32_t instance[3] = {3200, 3200, 160};
  std::vector<std::vector<int32_t>> placed;
};

TEST_F(SceneMoveTest, EachCaseLoadsItsSoundThreeTimesWithItsIntervalAndLevel) {
  const struct Case {
    uint32_t name;
    int32_t interval, level;
  } expected[7] = {{0x4c1244, 4, 62}, {0x4c1234, 2, 45}, {0x4c1228, 8, 90}, {0x4c1234, 2, 91},
                   {0x4c1218, 5, 93}, {0x4c120c, 7, 92}, {0x4c120c, 5, 92}};
  for (uint8_t type = 0; type < 7; ++type) {
    // The expected rows are in the order of kCases, hence the reversed index: type 0 is checked
    // against row 6, interval 5 and level 92.
    const Case& c = expected[6 - type];
    SCOPED_TRACE(type);
    loads.clear();
    // Nonzero leftovers, so that the zeros checked below prove that the load resets both the turn
    // and the counter.
    plant32(kMoveSoundNext, 2);
    plant32(kMoveSoundCounter, 9);
    set_type(type);
    EXPECT_EQ(call(LoadMoveSounds, u, kInterval), 1);
    EXPECT_EQ(load_names(), std::vector<std::string>(3, sound_name(c.name)));
    for (const auto& s : loads) EXPECT_EQ(s.level, c.level);
    EXPECT_EQ(ctx.read_i32(kInterval), c.interval);
    EXPECT_EQ(ctx.read_i32(kMoveSoundInterval), c.interval);
    EXPECT_EQ(ctx.read32(kMoveSoundNext), 0u);
    EXPECT_EQ(ctx.read32(kMoveSoundCounter), 0u);
    EXPECT_EQ(call(FreeMoveSounds), 1);
    EXPECT_TRUE(loaded.empty());
  }
}

TEST_F(SceneMoveTest, ABadUnitOrTypeLoadsNothingAndLeavesNoSlot) {
  // Stale slots of an earlier walk are never freed again.
  for (int k = 0; k < 3; ++k) plant32(kMoveSoundSlots + 4 * k, 7);
  // Type 69 is the first one past the accepted range, 0 to 68.
  set_type(69);
  EXPECT_EQ(call(LoadMoveSounds, u, kInterval), 0);
  EXPECT_EQ(call(LoadMoveSounds, 0u, kInterval), 0);
  EXPECT_TRUE(loads.empty());
  // The refused load has already overwritten the stale 7s with -1, so the free finds nothing to
  // release and still answers 1.
  EXPECT_EQ(call(FreeMoveSounds), 1);
  EXPECT_TRUE(frees.empty());
  for (int k = 0; k < 3; ++k) EXPECT_EQ(var(k), -1);

  set_type(68);  // the last type accepted
  EXPECT_EQ(call(LoadMoveSounds, u, kInterval), 1);
}

TEST_F(SceneMoveTest, AFailedLoadStopsAndOnlyTheLoadedSlotIsFreed) {
  for (int32_t s = 0; s < 19; ++s) loaded.insert(s);  // one slot free
  set_type(0);
  EXPECT_EQ(call(LoadMoveSounds, u, kInterval), 0);
  // The first load takes the last free slot, 19. The second finds none, which ends the loading and
  // leaves the other two variables at -1.
  EXPECT_EQ(var(0), 19);
  EXPECT_EQ(var(1), -1);
  EXPECT_EQ(var(2), -1);
  EXPECT_EQ(call(FreeMoveSounds), 1);
  EXPECT_EQ(frees, std::vector<int32_t>{19});
}

TEST_F(SceneMoveTest, PlaysRotateThroughTheThreeSlotsAndAFailedPlayRetries) {
  set_type(0);
  call(LoadMoveSounds, u, kInterval);
  const int32_t a = var(0), b = var(1), c = var(2);
  // Four plays go a, b, c and back to a, which leaves the turn at index 1, the variable
  // overwritten next.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(call(PlayMoveSound), 1);
  plant32(kMoveSoundSlots + 4, 17);  // slot variable 2 holds a slot that is not loaded
  // A failed play does not advance the turn, so both calls ask for slot 17 and kMoveSoundNext
  // stays 1.
  EXPECT_EQ(call(PlayMoveSound), 0);
  EXPECT_EQ(call(PlayMoveSound), 0);
  std::vector<int32_t> slots;
  for (const auto& p : plays) slots.push_back(p.slot);
  EXPECT_EQ(slots, (std::vector<int32_t>{a, b, c, a, 17, 17}));
  EXPECT_EQ(ctx.read32(kMoveSoundNext), 1u);
  plant32(kMoveSoundSlots + 4, static_cast<uint32_t>(b));

  // A turn past either end of the three starts again at the first.
  for (const int32_t next : {3, -1, 100}) {
    plays.clear();
    plant32(kMoveSoundNext, static_cast<uint32_t>(next));
    EXPECT_EQ(call(PlayMoveSound), 1) << next;
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].slot, a) << next;
    EXPECT_EQ(ctx.read32(kMoveSoundNext), 1u) << next;
  }
}

TEST_F(SceneMoveTest, FreeingFreesEverySlotOnceAlsoAfterAFailure) {
  set_type(0);
  call(LoadMoveSounds, u, kInterval);
  const int32_t a = var(0), b = var(1), c = var(2);
  // The first free fails, yet b and c must still be freed and all three variables cleared. Only
  // the result, 0, reports the failure.
  failing_frees.insert(a);
  EXPECT_EQ(call(FreeMoveSounds), 0);
  EXPECT_EQ(frees, (std::vector<int32_t>{a, b, c}));
  for (int k = 0; k < 3; ++k) EXPECT_EQ(var(k), -1);
  EXPECT_EQ(call(FreeMoveSounds), 1);  // nothing is freed twice
  EXPECT_EQ(frees.size(), 3u);
  // A play after the free plays no freed slot.
  EXPECT_EQ(call(PlayMoveSound), 0);
  EXPECT_EQ(plays.back().slot, -1);
}

TEST_F(SceneMoveTest, TheSoundComesEveryIntervalPlusOneFramesAcrossSteps) {
  for (const auto& [type, interval] : {std::pair<uint8_t, int>{2, 5}, {5, 2}}) {
    SCOPED_TRACE(interval);
    plays.clear();
    frames = 0;
    set_type(type);
    call(LoadMoveSounds, u, kInterval);
    // Three steps of six frames make the 18 frames that bound the expected list. Interval 5 plays
    // at 5, 11 and 17; interval 2 plays at 2, 5, 8, 11, 14 and 17.
    for (int step = 0; step < 3; ++step) EXPECT_EQ(call(PlayMoveCameraStep, 1u, 1u, 2u, 1u, 4u, 4u, 320), 1);
    std::vector<int> expected;
    for (int f = interval; f < 18; f += interval + 1) expected.push_back(f);
    EXPECT_EQ(play_frames(), expected);
    call(FreeMoveSounds);
  }
}

TEST_F(SceneMoveTest, CameraStepRidesFromTheCellLeftTowardTheCellEntered) {
  plant32(object(1, 1) + kCellObjectZ, 600);
  plant32(object(4, 4) + kCellObjectZ, 100);
  EXPECT_EQ(call(PlayMoveCameraStep, 1u, 1u, 2u, 1u, 4u, 4u, 320), 1);
  EXPECT_EQ(frames, 6);
  EXPECT_EQ(modes.back(), kOverlayStepView);
  ASSERT_EQ(camera_sets.size(), 6u);
  // The eye starts at 600 + 320 = 920 and moves by a sixth of the way each frame, fractions
  // dropped: 3200 / 6 = 533 in x and -600 / 6 = -100 in z. The last frame is i = 5, x 5865 and z
  // 420, so the step ends short of the cell entered. The point looked at stays at 100 + 320 = 420.
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(camera_sets[i], (std::vector<int32_t>{3200 + 533 * i, 3200, 920 - 100 * i, 12800, 12800, 420}));

  // The same cell: the camera stands still; a negative height counts from
  // the camera's own height.
  camera_sets.clear();
  set_camera({0, 0, 5000, 0, 0, 0});
  EXPECT_EQ(call(PlayMoveCameraStep, 1u, 1u, 1u, 1u, 4u, 4u, -1), 1);
  // With height -1 the eye is at 5000 - 1 = 4999 instead of over the cell's 600, while the point
  // looked at is 100 - 1 = 99.
  for (const auto& s : camera_sets) EXPECT_EQ(s, (std::vector<int32_t>{3200, 3200, 4999, 12800, 12800, 99}));

  // Height 0 rides at the cell's own height; a step down the map moves in y.
  camera_sets.clear();
  EXPECT_EQ(call(PlayMoveCameraStep, 1u, 1u, 1u, 2u, 4u, 4u, 0), 1);
  ASSERT_EQ(camera_sets.size(), 6u);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(camera_sets[i], (std::vector<int32_t>{3200, 3200 + 533 * i, 600 - 100 * i, 12800, 12800, 100}));
}

TEST_F(SceneMoveTest, StepsWithoutACellOrGroundObjectRunNoFrame) {
  EXPECT_EQ(call(PlayMoveCameraStep, 1u, 1u, 99u, 1u, 4u, 4u, 320), 0);
  object_count = 3;  // the cells from (3, 0) on have no ground object
  // The cell left, (1, 0), still has a ground object; the cells entered and looked at, (4, 4), do
  // not.
  EXPECT_EQ(call(PlayMoveCameraStep, 1u, 0u, 4u, 4u, 4u, 4u, 320), 0);
  EXPECT_EQ(call(PlayMoveInstanceStep, u, 4u, 4u), 0);
  EXPECT_EQ(call(PlayMoveInstanceStep, 0u, 1u, 0u), 0);
  // Every refusal comes before the first frame, so a failed step shows nothing and moves no
  // camera.
  EXPECT_EQ(frames, 0);
  EXPECT_TRUE(camera_sets.empty());
}

TEST_F(SceneMoveTest, InstanceStepGlidesTheInstanceAndTheCameraWatches) {
  for (const int32_t mode : {2, 4}) {
    SCOPED_TRACE(mode);
    view_mode = mode;
    placed.clear();
    camera_sets.clear();
    set_camera({100, 200, 300, 0, 0, 0});
    EXPECT_EQ(call(PlayMoveInstanceStep, u, 2u, 1u), 1);
    ASSERT_EQ(placed.size(), 6u);
    for (int i = 0; i < 6; ++i) {
      // The glide starts 160 above the instance's own z, at 320, and sinks by 160 / 6 = 26 a
      // frame, fraction dropped. At i = 5 the instance is at x 5865 and z 190.
      EXPECT_EQ(placed[i], (std::vector<int32_t>{3200 + 533 * i, 3200, 160 + 160 - 26 * i}));
      if (mode == 2) {
        // In mode 2 the eye stays where it was and only the point looked at moves, 160 above the
        // placed instance. Mode 4 glides the instance without setting the camera.
        EXPECT_EQ(camera_sets[i], (std::vector<int32_t>{100, 200, 300, 3200 + 533 * i, 3200, 480 - 26 * i}));
      }
    }
    if (mode == 4) {
      EXPECT_TRUE(camera_sets.empty());
    }
  }
  // The move sound keeps its cadence through the instance's steps.
  set_type(5);  // every third frame
  call(LoadMoveSounds, u, kInterval);
  plays.clear();
  frames = 0;
  EXPECT_EQ(call(PlayMoveInstanceStep, u, 2u, 1u), 1);
  EXPECT_EQ(play_frames(), (std::vector<int>{2, 5}));
  call(FreeMoveSounds);
  view_mode = 0;
  placed.clear();
  // In view mode 0 the step still succeeds but never places the instance.
  EXPECT_EQ(call(PlayMoveInstanceStep, u, 2u, 1u), 1);
  EXPECT_TRUE(placed.empty());
  view_mode = 2;
  instance_known = false;
  EXPECT_EQ(call(PlayMoveInstanceStep, u, 2u, 1u), 0);
  EXPECT_TRUE(placed.empty());
}

TEST_F(SceneMoveTest, FollowTurnsTheCameraOntoTheUnitInViewModes2And3) {
  for (const int32_t mode : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(mode);
    view_mode = mode;
    camera_sets.clear();
    set_camera({0, 0, 4000, 0, 0, 0});
    EXPECT_EQ(call(FollowMovingUnit, u), 1);
    if (mode == 2 || mode == 3) {
      ASSERT_FALSE(camera_sets.empty());
      // The eye stays put and only the point looked at turns. It ends near the instance, x 3200
      // and z 160 + 320 = 480, not exactly on it, hence the tolerance.
      EXPECT_EQ(camera[0], 0);
      EXPECT_EQ(camera[2], 4000);
      EXPECT_NEAR(camera[3], 3200, 185);
      EXPECT_NEAR(camera[5], 160 + 320, 185);
    } else {
      // The other modes also answer 1: having nothing to turn is not a failure.
      EXPECT_TRUE(camera_sets.empty());
    }
  }
  view_mode = 2;
  EXPECT_EQ(call(FollowMovingUnit, 0u), 0);
  plant8(u + kUnitInUse, 0);
  EXPECT_EQ(call(FollowMovingUnit, u), 0);
  // The unit is put back in use so that the last call can fail only for its unknown instance.
  plant8(u + kUnitInUse, 1);
  instance_known = false;
  EXPECT_EQ(call(FollowMovingUnit, u), 0);
}

}  // namespace
}  // namespace game::exe::test
