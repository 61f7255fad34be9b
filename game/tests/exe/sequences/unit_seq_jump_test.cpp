/*
 * Runs PlayUnitJumpSequence on a small planted map and compares the recorded events with positions
 * worked out by hand. The fixture class replaces the two geometry routines with simple ones and
 * plants the step length, so each coordinate follows from plain arithmetic on cells 3200 apart.
 * The tests go from a level arc and a descending diagonal to the number of steps, a unit without a
 * player, and the failures that end the scene before its first frame.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sequences/unit_seq_fixture.h"

namespace game::exe::test {
namespace {

using Script = std::vector<std::string>;

class JumpSceneTest : public UnitSeqTest {
 protected:
  JumpSceneTest() {
    plant_map(6, 6);
    // The distance covered per frame along the longer axis. Between neighbouring cells 3200 / 480
    // gives 6 whole steps: the arc is shown at 3200, 3680 and so on to 5600, and the unit is then
    // put at 6400.
    plant_f64(0x4b11d8u, 480.0);
    // The direction: x and y over the larger of their magnitudes, the height
    // difference over the horizontal distance.
    stand_in(GetLineStep, [](Ctx& c, int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2,
                             uint32_t hx, uint32_t hy, uint32_t hz, int32_t) {
      const double dx = x2 - double(x1), dy = y2 - double(y1);
      // This is 0 when start and target share x and y, so the two writes below test it to avoid 0
      // / 0.
      const double m = std::max(std::fabs(dx), std::fabs(dy));
      c.write_f64(hx, m == 0 ? 0.0 : dx / m);
      c.write_f64(hy, m == 0 ? 0.0 : dy / m);
      c.write_f64(hz, z2 == z1 ? 0.0 : (z2 - double(z1)) / std::trunc(std::hypot(dx, dy)));
    });
    stand_in(DirectionAngles, [this](Ctx& c, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t z2, uint32_t,
                                     uint32_t pitch, uint32_t heading) {
      c.write32(pitch, static_cast<uint32_t>(z2));  // the aim's height, to see it
      c.write32(heading, 1024);
    });
    unit_id = put_unit(1, 1, 1, 9);
  }
  uint32_t unit_id = 0;
};

TEST_F(JumpSceneTest, ArcOverOneCellToAHigherObject) {
  plant32(object(2, 1) + kCellObjectZ, 2400);  // level with the start of the arc
  live = 1;
  EXPECT_EQ(call(PlayUnitJumpSequence, 1u, 1u, 2u, 1u), 1);
  // The eye stays put and only the point looked at follows the jump. With no slope between the
  // ends, the height changes by 480, 320, 160, 0 and -160, so the rise shrinks by 160 each frame.
  EXPECT_EQ(only("cam "), (Script{"cam 1000 2000 20000 3200 3200 2400", "cam 1000 2000 20000 3680 3200 2880",
                                  "cam 1000 2000 20000 4160 3200 3200", "cam 1000 2000 20000 4640 3200 3360",
                                  "cam 1000 2000 20000 5120 3200 3360", "cam 1000 2000 20000 5600 3200 3200"}));
  EXPECT_EQ(only("trail").size(), 6u);
  EXPECT_EQ(only("trail")[1], "trail 3680 3200 4480");
  // The unit is placed 160 above the point looked at. The seventh placement is the landing, at the
  // object's 2400 plus 160.
  EXPECT_EQ(only("inst"), (Script{"inst 9 3200 3200 2560", "inst 9 3680 3200 3040", "inst 9 4160 3200 3360",
                                   "inst 9 4640 3200 3520", "inst 9 5120 3200 3520", "inst 9 5600 3200 3360",
                                   "inst 9 6400 3200 2560"}));
  EXPECT_EQ(angles[9], (std::array<int16_t, 3>{2900, 0, 1024}));
  EXPECT_EQ(only("display"), (Script{"display " + std::to_string(unit_id) + " 0"}));
  EXPECT_EQ(only("spawn9"), (Script{"spawn9 1 1", "spawn9 2 1"}));
  // Both sounds get slot 0, which is possible only if the first is freed before the second is
  // loaded.
  EXPECT_EQ(only("load"), (Script{"load 69 -> 0", "load 70 -> 0"}));
  EXPECT_EQ(only("free"), (Script{"free 0", "free 0"}));
  EXPECT_EQ(frames, 6 + 1 + 1);
}

// A diagonal jump down onto a lower object: the steps in x, y and height
// each come from their own part of the direction.
TEST_F(JumpSceneTest, ADiagonalJumpStepsInEveryCoordinate) {
  plant32(object(2, 2) + kCellObjectZ, -3000);
  EXPECT_EQ(call(PlayUnitJumpSequence, 1u, 1u, 2u, 2u), 1);
  const Script cams = only("cam "), insts = only("inst");
  // 480 a frame in x and y; in height -5400 over 4525 a unit of the
  // direction, -572 a frame, with 160 of rise for each of three frames.
  EXPECT_EQ(cams, (Script{"cam 1000 2000 20000 3200 3200 2400", "cam 1000 2000 20000 3680 3680 2308",
                          "cam 1000 2000 20000 4160 4160 2056", "cam 1000 2000 20000 4640 4640 1644",
                          "cam 1000 2000 20000 5120 5120 1072", "cam 1000 2000 20000 5600 5600 340"}));
  ASSERT_EQ(insts.size(), 7u);
  EXPECT_EQ(insts[1], "inst 9 3680 3680 2468");
  // The landing takes its height from the object, not from the arc: -3000 + 160.
  EXPECT_EQ(insts[6], "inst 9 6400 6400 -2840");
}

TEST_F(JumpSceneTest, FrameCountFollowsTheLargerDistance) {
  struct Case {
    int32_t x2, y2;
    // The larger of the two distances counts, not the diagonal one: for (3, 2) it is 6400 / 480,
    // so 13 frames, where the diagonal's 7155 would give 14. The jump onto its own cell has no arc
    // frame but still places the unit.
    int arcs;
  } const cases[] = {{1, 1, 0}, {3, 2, 13}, {1, 5, 26}};
  for (const Case& c : cases) {
    put_unit(1, 1, 1, 9);
    events.clear();
    EXPECT_EQ(call(PlayUnitJumpSequence, 1u, 1u, uint32_t(c.x2), uint32_t(c.y2)), 1);
    EXPECT_EQ(count("cam "), c.arcs) << c.x2 << "," << c.y2;
    EXPECT_EQ(only("inst").back(), "inst 9 " + std::to_string(c.x2 * 3200) + " " + std::to_string(c.y2 * 3200) + " 160");
  }
}

TEST_F(JumpSceneTest, UnitWithoutPlayerDrawsItsSoundAndLeavesNoTrail) {
  plant8(unit(1) + kUnitOwner, 255);
  // The draw picks one of three take-off sounds: 0.5 * 3 cut to 1 gives 60, and 0.9 * 3 cut to 2
  // gives 61. At 1.0 no take-off sound is loaded, so the first load seen is the landing's 70.
  const std::pair<double, const char*> cases[] = {
      {0.0, "load 59 -> 0"}, {0.5, "load 60 -> 0"}, {0.9, "load 61 -> 0"}, {1.0, "load 70 -> 0"}};  // 3: none
  for (const auto& [u, load] : cases) {
    put_unit(1, 1, 1, 9, 255);
    events.clear();
    fractions = {u};
    EXPECT_EQ(call(PlayUnitJumpSequence, 1u, 1u, 2u, 1u), 1);
    EXPECT_EQ(only("load")[0], load);
    EXPECT_EQ(count("trail"), 0);
    EXPECT_EQ(only("spawn9"), (Script{"spawn9 2 1"}));
  }
}

TEST_F(JumpSceneTest, FailedTakeOffSoundEndsBeforeAnyFrame) {
  failing_loads = {69};
  EXPECT_EQ(call(PlayUnitJumpSequence, 1u, 1u, 2u, 1u), 0);
  // The unit has already been turned and its display call made when the load fails.
  EXPECT_EQ(count("display"), 1);
  EXPECT_EQ(angles.count(9), 1u);
  EXPECT_EQ(frames, 0);
  failing_loads.clear();
  failing_plays = true;
  EXPECT_EQ(call(PlayUnitJumpSequence, 1u, 1u, 2u, 1u), 0);
  // Only the second call, whose load succeeded, has a sound to free.
  EXPECT_EQ(only("free"), (Script{"free 0"}));
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(call(PlayUnitJumpSequence, 2u, 2u, 2u, 1u), 0);  // no unit there
  EXPECT_EQ(count("display"), 2);
}

}  // namespace
}  // namespace game::exe::test
