// The camera approach, the checked sound calls and the script's camera ride.
#include "scene_fixture.h"

namespace game::exe::test {
namespace {

// Adds one helper to the shared scene fixture, which reduces the recorded camera sets to a single
// value per frame so that a whole approach compares with a short list.
class SceneCameraTest : public SequenceSceneTest {
 protected:
  // The distance of value k from the requested one in every frame shown.
  std::vector<int32_t> shown(int k, int32_t wanted) {
    std::vector<int32_t> d;
    for (const auto& s : camera_sets) d.push_back(s[k] - wanted);
    return d;
  }
};

// The first frame shows the starting distance and later ones subtract a truncated step. The
// divisor is chosen from the starting distance and then kept: 600 still moves by a third at 119
// (119 / 3 = 39, leaving 80). The lists fit an end at a step of 30 or less: 185 / 6 = 30 stops
// after one frame, while 202 / 6 = 33 goes on to 169.
TEST_F(SceneCameraTest, ApproachStepsByAThirdOrASixthOfTheDistanceLeft) {
  const struct Case {
    const char* what;
    int k;          // the value that differs
    int32_t diff;   // its current minus requested value
    std::vector<int32_t> frames;  // the distance shown in each frame
  } cases[] = {
      {"already there", 0, 0, {}},
      {"within 30", 3, 30, {}},
      {"600: a third", 0, 600, {600, 400, 267, 178, 119, 80}},
      {"-600: a third, toward zero", 4, -600, {-600, -400, -267, -178, -119, -80}},
      {"499: a sixth", 4, 499, {499, 416, 347, 290, 242, 202, 169}},
      {"100: one frame where it stands", 5, 100, {100}},
      {"185: one frame where it stands", 1, 185, {185}},
      {"500: a third", 1, 500, {500, 334, 223, 149, 100, 67}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    camera_sets.clear();
    frames = 0;
    int32_t wanted[6] = {1000, 2000, 3000, 4000, 5000, 6000};
    // Start all six values on target, so that only value k has any distance to cover.
    for (int k = 0; k < 6; ++k) camera[k] = wanted[k];
    camera[c.k] += c.diff;
    EXPECT_EQ(call(MoveCameraToward, wanted[0], wanted[1], wanted[2], wanted[3], wanted[4], wanted[5]), 1);
    EXPECT_EQ(shown(c.k, wanted[c.k]), c.frames);
    EXPECT_EQ(frames, static_cast<int>(c.frames.size()));
    EXPECT_EQ(modes.back(), kOverlayStatusOnly);
    for (const auto& s : camera_sets)
      for (int k = 0; k < 6; ++k)
        if (k != c.k) {
          EXPECT_EQ(s[k], wanted[k]);
        }
  }
}

// Alone, 499 would move by a sixth, 83, to 416. The 500 beside it brings the divisor 3 for both,
// so each moves by 166.
TEST_F(SceneCameraTest, OneFarValueSetsTheDivisorForAll) {
  set_camera({499, 0, 0, 500, 0, 0});
  call(MoveCameraToward, 0, 0, 0, 0, 0, 0);
  ASSERT_GE(camera_sets.size(), 2u);
  EXPECT_EQ(camera_sets[1][0], 499 - 166);  // a third, not a sixth
  EXPECT_EQ(camera_sets[1][3], 500 - 166);
}

TEST_F(SceneCameraTest, AHeightChangeAbove32000JumpsAtOnce) {
  set_camera({0, 0, 32000, 0, 0, 0});
  call(MoveCameraToward, 0, 0, 0, 0, 0, 0);
  EXPECT_GT(frames, 0);  // exactly 32000 is animated

  camera_sets.clear();
  frames = 0;
  // One unit past the limit gives a single set of the requested values and no frame, although the
  // look point is off as well.
  set_camera({0, 0, 32001, 7, 7, 7});
  EXPECT_EQ(call(MoveCameraToward, 1, 2, 0, 4, 5, 6), 1);
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(camera_sets, (std::vector<std::vector<int32_t>>{{1, 2, 0, 4, 5, 6}}));
}

// The frame count equals that of the unlocked 600 case, so the approach must end by its own
// running values; distances read back from the stuck camera would never shrink.
TEST_F(SceneCameraTest, ALockedCameraStillRunsTheFrames) {
  camera_locked = true;
  set_camera({600, 0, 0, 0, 0, 0});
  EXPECT_EQ(call(MoveCameraToward, 0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(frames, 6);
  EXPECT_EQ(camera[0], 600);
}

TEST_F(SceneCameraTest, CheckedSoundCallsAnswerOneForAnyNonZeroResult) {
  stand_in(LoadSoundSlot, [](recomp::GuestContext& c, uint32_t var, uint32_t, int32_t, int32_t, int32_t) {
    c.write32(var, 9);
    return 7;
  });
  // Cleared first, so the 9 read below can only have come through the address handed on to the
  // loader.
  plant32(kWord, 0);
  EXPECT_EQ(call(LoadSoundChecked, kWord, kText, 2, 0, 5), 1);
  EXPECT_EQ(ctx.read32(kWord), 9u);
  stand_in(LoadSoundSlot, [](recomp::GuestContext&, uint32_t, uint32_t, int32_t, int32_t, int32_t) { return 0; });
  EXPECT_EQ(call(LoadSoundChecked, kWord, kText, 2, 0, 5), 0);
  EXPECT_EQ(call(PlaySoundChecked, 3, 1u), 0);  // slot 3 not loaded
  EXPECT_EQ(call(FreeSoundChecked, 3), 0);
}

TEST_F(SceneCameraTest, ScriptRideMovesTheEyeAndTheFileObjectsThenCloses) {
  plant_sound_names({0x4c1278, 0x4c1268});
  for (const int32_t count : {0, 5, -3}) {
    SCOPED_TRACE(count);
    frames = 0;
    camera_sets.clear();
    calls.clear();
    plays.clear();
    loads.clear();
    EXPECT_EQ(call(PlayScriptCameraSequence, 100, 200, 300, 1, 2, 3, count, 10, 20, 30), 1);
    // A count of zero or less gives no ride frames, yet both sounds still play and the 30 closing
    // frames still run.
    const int ride = count > 0 ? count : 0;
    EXPECT_EQ(frames, ride + 30);
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0].name, sound_name(0x4c1278));
    EXPECT_EQ(loads[0].level, 74);
    EXPECT_EQ(loads[1].name, sound_name(0x4c1268));
    EXPECT_EQ(loads[1].level, 75);
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].flags, 1u);  // the ride loops
    EXPECT_EQ(plays[0].frame, 0);
    EXPECT_EQ(plays[1].slot, loads[1].slot);
    EXPECT_EQ(plays[1].flags, 0u);
    EXPECT_EQ(plays[1].frame, ride);
    EXPECT_EQ(frees, (std::vector<int32_t>{loads[0].slot, loads[1].slot}));
    EXPECT_TRUE(loaded.empty());
    // The closing frames set no camera, so the eye stays where the ride left it.
    ASSERT_EQ(camera_sets.size(), static_cast<size_t>(ride));
    for (int i = 0; i < ride; ++i) {
      // The eye moves by the negated step while the look point stays: frame 2 has the eye at 80,
      // 160, 240.
      EXPECT_EQ(camera_sets[i], (std::vector<int32_t>{100 - 10 * i, 200 - 20 * i, 300 - 30 * i, 1, 2, 3}));
      EXPECT_EQ(calls[i].args, (std::vector<int32_t>{-10, -20, -30, 0, 0, 0}));
    }
    // Emptied here because the clears at the top of the loop leave this list out, and the check
    // above expects exactly two entries per pass.
    frees.clear();
  }
}

// Silence is no failure: the call still answers 1 and runs its 2 + 30 frames.
TEST_F(SceneCameraTest, ScriptRideWithoutSoundDeviceFreesNothing) {
  silent = true;
  EXPECT_EQ(call(PlayScriptCameraSequence, 0, 0, 0, 0, 0, 0, 2, 1, 1, 1), 1);
  EXPECT_TRUE(frees.empty());
  EXPECT_EQ(frames, 32);
}

}  // namespace
}  // namespace game::exe::test
