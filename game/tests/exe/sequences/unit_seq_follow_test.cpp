#include <gtest/gtest.h>

#include "sequences/unit_seq_fixture.h"

namespace game::exe::test {
namespace {

using Script = std::vector<std::string>;

class FollowSceneTest : public UnitSeqTest {
 protected:
  FollowSceneTest() { plant_map(16, 16); }
  // The hit signal rises at the end of these frames.
  void hits_at(std::set<int32_t> at) {
    on_frame = [this, at] {
      if (at.count(frames) != 0) hit = 1;
    };
  }
};

TEST_F(FollowSceneTest, FlightFollowsTheFirstEffectUntilItArrives) {
  live = 100;
  hit_at = 2;
  follow = {{-320000, -320000, 320000}, {-20000, 0, 320000}};
  EXPECT_EQ(call(PlayEffectFollowSequence, 0), 1);
  EXPECT_EQ(events, (Script{"load 87 -> 0",
                            "spawn52 -320000 -320000 320000 48000 48000 320000",
                            "cam -16000 0 320000 5000 6000 0",
                            "play 0 loop",
                            "cam -16000 0 320000 -320000 -320000 320000",
                            "volume 0 0 -2080",
                            "frame",
                            "cam -16000 0 320000 -20000 0 320000",
                            "volume 0 0 -13",
                            "frame",
                            "free 0",
                            "free effects"}));
}

TEST_F(FollowSceneTest, FlightEyeAndVolumeByViewModeAndDistance) {
  struct Case {
    int32_t mode;
    std::array<int32_t, 3> point;
    int32_t option;
    const char* eye;
    const char* volume;
  } const cases[] = {
      {1, {-16000, 0, 0}, 0, "cam -16000 0 80000 -16000 0 0", "volume 0 0 0"},
      {0, {-16100, 100, 0}, -500, "cam -16000 0 320000 -16100 100 0", "volume 0 0 -500"},
      {7, {2984000, 0, 0}, 0, "cam -16000 0 320000 2984000 0 0", "volume 0 0 -10000"},
      {0, {-15701, 0, 0}, 0, "cam -16000 0 320000 -15701 0 0", "volume 0 0 0"},
      {0, {-15700, 0, 0}, 0, "cam -16000 0 320000 -15700 0 0", "volume 0 0 -1"},
  };
  for (const Case& c : cases) {
    events.clear();
    live = 5;
    hit = 0;
    hit_at = frames + 1;
    option_volume = c.option;
    follow = {c.point};
    EXPECT_EQ(call(PlayEffectFollowSequence, c.mode), 1);
    EXPECT_EQ(only("cam ")[1], c.eye) << c.mode;
    EXPECT_EQ(only("volume"), (Script{c.volume})) << c.mode;
  }
}

TEST_F(FollowSceneTest, FlightEndsWhenNoEffectIsLeftToArrive) {
  live = 4;  // the model leaves the pool without an arrival
  EXPECT_EQ(call(PlayEffectFollowSequence, 0), 1);
  EXPECT_EQ(frames, 4);
  answers["spawn52"] = 0;
  events.clear();
  EXPECT_EQ(call(PlayEffectFollowSequence, 0), 0);
  EXPECT_EQ(events, (Script{"load 87 -> 0", "spawn52 -320000 -320000 320000 48000 48000 320000", "free 0"}));

  // The effects' pool not freed at the end: the scene fails after its frames.
  answers.clear();
  answers["free effects"] = 0;
  live = 2;
  frames = 0;
  EXPECT_EQ(call(PlayEffectFollowSequence, 0), 0);
  EXPECT_EQ(frames, 2);
}

TEST_F(FollowSceneTest, FallingModelsLandOnFreeCellsOfTheRectangle) {
  game_draws = {11, 12, 13, 10};
  fractions = {0.5};
  live = 10;
  hits_at({2, 5, 7, 9});
  follow = {{40000, 40000, 48000}, {38400, 38400, 7999}};
  EXPECT_EQ(call(PlayEffectFollowSequence2, 10, 10, 5, 4, 2), 1);
  EXPECT_EQ(draws, (Script{"game 10 5", "game 10 4", "0 200", "game 10 5", "game 10 4", "0 200"}));
  EXPECT_EQ(only("spawn25"), (Script{"spawn25 11 12 100", "spawn25 13 10 0"}));
  EXPECT_EQ(only("cam "), (Script{"cam 0 0 3200 38400 38400 7999", "cam 0 0 3200 38400 38400 7999"}));
  EXPECT_EQ(only("play"), (Script{"play 0", "play 0", "play 1", "play 2", "play 0"}));
  EXPECT_EQ(count("clear hit"), 4);
  EXPECT_EQ(frames, 10);
  EXPECT_EQ(only("free"), (Script{"free 0", "free 1", "free 2"}));
}

TEST_F(FollowSceneTest, FallingModelsAreSkippedOnATakenRectangle) {
  for (uint32_t id = 0; id < 4; ++id) put_unit(id, 3 + static_cast<int32_t>(id % 2), 3 + static_cast<int32_t>(id / 2));
  live = 0;
  EXPECT_EQ(call(PlayEffectFollowSequence2, 3, 3, 2, 2, 2), 1);
  EXPECT_EQ(draws.size(), 20u);  // five pairs for each model
  EXPECT_EQ(count("spawn25"), 0);
  EXPECT_EQ(frames, 2);  // one approach frame (nothing left to arrive), one impact frame
  // Before any effect is found the camera keeps looking where it did.
  EXPECT_EQ(only("cam "), (Script{"cam 0 0 3200 5000 6000 0"}));
  EXPECT_EQ(call(PlayEffectFollowSequence2, 30, 3, 2, 2, 2), 0);  // no centre cell
}

// The rectangle's centre without a ground object, or a model refused, ends the
// scene before its sounds are loaded; an impact sound that cannot be freed
// makes it fail at the end.
TEST_F(FollowSceneTest, FallingModelsFailOnAMissingObjectAModelRefusedOrASoundNotFreed) {
  plant16(cell(4, 4) + kCellGroundObjectId, 0xffff);
  EXPECT_EQ(call(PlayEffectFollowSequence2, 3, 3, 2, 2, 1), 0);
  EXPECT_TRUE(events.empty());

  plant_map(16, 16);
  answers["spawn25"] = 0;
  game_draws = {3, 3};
  EXPECT_EQ(call(PlayEffectFollowSequence2, 3, 3, 2, 2, 2), 0);
  EXPECT_EQ(count("spawn25"), 1);
  EXPECT_EQ(count("load"), 0);

  answers.clear();
  events.clear();
  live = 2;
  on_frame = [this] { loaded.erase(1); };  // the second impact sound is lost
  EXPECT_EQ(call(PlayEffectFollowSequence2, 3, 3, 2, 2, 0), 0);
  EXPECT_EQ(only("free"), (Script{"free 0", "free 1", "free 2"}));
}

TEST_F(FollowSceneTest, CarriedUnitIsSetDownAfterSixtyFrames) {
  const uint32_t u = put_unit(1, 5, 5, 7);
  live = 100;
  follow = {{1, 2, 3}};
  EXPECT_EQ(call(PlayEffectFollowSequence3, 2u, 2u, 5u, 5u, u), 1);
  EXPECT_EQ(frames, 100);
  EXPECT_EQ(count("cam "), 29);
  EXPECT_EQ(only("state"), (Script{"state 7 5", "state 7 1"}));
  EXPECT_EQ(only("inst"), (Script{"inst 7 16000 16000 0"}));
  EXPECT_EQ(only("play"), (Script{"play 0", "play 1"}));
  const Script s = script();
  EXPECT_EQ(std::find(s.begin(), s.end(), "state 7 5") - s.begin(),
            std::find(s.begin(), s.end(), "frame x29") - s.begin() + 1);
  EXPECT_EQ(only("free"), (Script{"free 0", "free 1"}));
}

TEST_F(FollowSceneTest, CarriedUnitFailsWhenEitherSoundCannotBeFreed) {
  const uint32_t u = put_unit(1, 5, 5, 7);
  for (const int32_t lost : {0, 1}) {
    events.clear();
    live = 3;
    on_frame = [this, lost] { loaded.erase(lost); };
    EXPECT_EQ(call(PlayEffectFollowSequence3, 2u, 2u, 5u, 5u, u), 0) << lost;
    EXPECT_EQ(only("free"), (Script{"free 0", "free 1"})) << lost;
  }
}

TEST_F(FollowSceneTest, CarriedUnitKeepsItsStateWhenTheEffectsEndEarly) {
  const uint32_t u = put_unit(1, 5, 5, 7);
  live = 20;
  EXPECT_EQ(call(PlayEffectFollowSequence3, 2u, 2u, 5u, 5u, u), 1);
  EXPECT_EQ(count("state"), 0);
  EXPECT_EQ(count("inst"), 0);

  // No unit handed over: nothing is loaded and no frame runs.
  events.clear();
  frames = 0;
  EXPECT_EQ(call(PlayEffectFollowSequence3, 2u, 2u, 5u, 5u, 0u), 0);
  EXPECT_EQ(count("load"), 0);
  EXPECT_EQ(frames, 0);

  object_count = 5;  // the target's ground object is missing
  events.clear();
  frames = 0;
  EXPECT_EQ(call(PlayEffectFollowSequence3, 2u, 0u, 5u, 5u, u), 0);
  EXPECT_EQ(events, (Script{"load 97 -> 0", "load 98 -> 1", "free 0", "free 1"}));
  EXPECT_EQ(frames, 0);
}

TEST_F(FollowSceneTest, UnitSoundIsHeldUntilStoppedAndNeverFreedTwice) {
  plant32(kUnitActionSoundSlot, 0xffffffffu);
  EXPECT_EQ(call(PlayUnitSoundStop), 1);  // nothing held
  EXPECT_EQ(call(PlayUnitSoundStart), 1);
  EXPECT_EQ(ctx.read_i32(kUnitActionSoundSlot), 0);
  EXPECT_EQ(call(PlayUnitSoundStop), 1);
  EXPECT_EQ(ctx.read_i32(kUnitActionSoundSlot), -1);
  EXPECT_EQ(call(PlayUnitSoundStop), 1);
  EXPECT_EQ(events, (Script{"load 88 -> 0", "play 0 loop", "free 0"}));

  // The first start of a run finds the word as the image left it, naming
  // slot 0, which another sound holds: that sound stays loaded.
  events.clear();
  plant32(kUnitActionSoundSlot, 0);
  loaded.insert(0);
  EXPECT_EQ(call(PlayUnitSoundStart), 1);
  EXPECT_EQ(call(PlayUnitSoundStop), 1);
  EXPECT_EQ(events, (Script{"load 88 -> 1", "play 1 loop", "free 1"}));
  EXPECT_EQ(loaded, (std::set<int32_t>{0}));
  loaded.clear();

  failing_loads = {88};
  EXPECT_EQ(call(PlayUnitSoundStart), 0);
  EXPECT_EQ(ctx.read_i32(kUnitActionSoundSlot), -1);

  // Slots 0 to 20 are held sounds: a load finds record 20 when 0 to 19 are
  // all taken, and the play then refuses it, so the stop must still free it.
  events.clear();
  plant32(kUnitActionSoundSlot, 21);
  EXPECT_EQ(call(PlayUnitSoundStop), 1);
  EXPECT_TRUE(events.empty());
  failing_loads.clear();
  for (int32_t slot = 0; slot < 20; ++slot) loaded.insert(slot);
  EXPECT_EQ(call(PlayUnitSoundStart), 1);
  EXPECT_EQ(ctx.read_i32(kUnitActionSoundSlot), 20);
  EXPECT_EQ(call(PlayUnitSoundStop), 1);
  EXPECT_EQ(only("free"), (Script{"free 20"}));
  EXPECT_EQ(ctx.read_i32(kUnitActionSoundSlot), -1);
  loaded.clear();
}

}  // namespace
}  // namespace game::exe::test
