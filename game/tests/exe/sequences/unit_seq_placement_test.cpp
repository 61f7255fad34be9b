#include <gtest/gtest.h>

#include "sequences/unit_seq_fixture.h"

namespace game::exe::test {
namespace {

using Script = std::vector<std::string>;

class PlacementSceneTest : public UnitSeqTest {
 protected:
  PlacementSceneTest() {
    plant_map(4, 4);
    put_unit(3, 1, 2, 5);
    instances[5] = {3200, 6400, 100};
  }
};

TEST_F(PlacementSceneTest, SinkingUnitDescendsOneCellHeightAFrame) {
  live = 12;  // one action effect left when the last ring starts
  EXPECT_EQ(call(PlayScriptSequence5, 1u, 2u, 6500), 1);
  EXPECT_EQ(script(), (Script{"overlay 4",
                              "inst 5 3200 6400 6660",
                              "load 83 -> 0",
                              "load 82 -> 1",
                              "load 70 -> 2",
                              "play 0",
                              "toward 1000 2000 20000 3200 6400 6500",
                              "frame x4",
                              "play 1",
                              "spawn0 1 2 6500",
                              "frame x5",
                              "cam 1000 2000 20000 3200 6400 6500",
                              "frame",
                              "inst 5 3200 6400 3460",
                              "cam 1000 2000 20000 3200 6400 3300",
                              "frame",
                              "inst 5 3200 6400 260",
                              "play 2",
                              "inst 5 3200 6400 260",
                              "spawn9 1 2",
                              "frame",
                              "free 1",
                              "free 2",
                              "free 0"}));
}

TEST_F(PlacementSceneTest, DescentFramesFollowTheStartHeight) {
  struct Case {
    int32_t height;
    int descents;
  } const cases[] = {{100, 0}, {-5000, 0}, {3300, 1}, {3301, 2}, {9700, 3}};
  for (const Case& c : cases) {
    events.clear();
    EXPECT_EQ(call(PlayScriptSequence5, 1u, 2u, c.height), 1);
    EXPECT_EQ(count("cam "), c.descents) << c.height;
    EXPECT_EQ(events.back(), "free 0") << c.height;
    EXPECT_EQ(instances[5], (std::array<int32_t, 3>{3200, 6400, 260})) << c.height;
    instances[5] = {3200, 6400, 100};
  }
  // An instance near the lowest height: the step past it wraps to the top
  // of the range, which ends the descent instead of going round again.
  events.clear();
  instances[5] = {3200, 6400, INT32_MIN + 1000};
  EXPECT_EQ(call(PlayScriptSequence5, 1u, 2u, INT32_MIN + 5000), 1);
  EXPECT_EQ(count("cam "), 2);
  EXPECT_EQ(events.back(), "free 0");
}

TEST_F(PlacementSceneTest, EvenInstanceLoadsButNeverPlaysItsFirstSound) {
  put_unit(3, 1, 2, 4);
  instances[4] = {3200, 6400, 100};
  EXPECT_EQ(call(PlayScriptSequence5, 1u, 2u, 100), 1);
  EXPECT_EQ(count("play 0"), 0);
  EXPECT_EQ(frames, 5);  // only the five after the landing sound
  EXPECT_EQ(only("free"), (Script{"free 1", "free 2", "free 0"}));
}

TEST_F(PlacementSceneTest, FailuresEndTheSceneWithEverySoundFreed) {
  refused_placements = 2;  // the first descent step
  EXPECT_EQ(call(PlayScriptSequence5, 1u, 2u, 6500), 0);
  EXPECT_EQ(frames, 4 + 5 + 1);
  EXPECT_EQ(count("play 2"), 0);
  EXPECT_EQ(only("free"), (Script{"free 1", "free 2", "free 0"}));

  // The landing sound refused: all three are freed still, B first.
  events.clear();
  frames = 0;
  refused_placements = 0;
  on_frame = [this] { failing_plays = frames >= 4 + 5; };
  EXPECT_EQ(call(PlayScriptSequence5, 1u, 2u, 100), 0);
  EXPECT_EQ(count("play 2"), 1);
  EXPECT_EQ(count("spawn9"), 0);
  EXPECT_EQ(only("free"), (Script{"free 1", "free 2", "free 0"}));
  on_frame = nullptr;
  failing_plays = false;

  events.clear();
  frames = 0;
  failing_loads = {82};
  EXPECT_EQ(call(PlayScriptSequence5, 1u, 2u, 6500), 0);
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(only("free"), (Script{"free 0"}));
  failing_loads.clear();

  events.clear();
  EXPECT_EQ(call(PlayScriptSequence5, 3u, 3u, 6500), 0);  // no unit there
  EXPECT_EQ(events, (Script{"overlay 4"}));
  EXPECT_EQ(call(PlayScriptSequence5, 9u, 3u, 6500), 0);  // off the map
}

TEST_F(PlacementSceneTest, RiseAndGlideInPlaceWhenOriginIsDestination) {
  live = 0;
  EXPECT_EQ(call(PlayScriptSequence6, 1u, 2u, 1u, 2u), 1);
  // h0 = ground height 0 - size 1600 - 3200
  EXPECT_EQ(only("facing"), (Script{"facing 1 2 0"}));
  EXPECT_EQ(only("add object"), (Script{"add object 3200 6400 0 0 0 0"}));
  const Script cams = only("cam ");
  ASSERT_EQ(cams.size(), 14u);
  EXPECT_EQ(cams[0], "cam 1000 2000 20000 3200 6400 -4800");
  EXPECT_EQ(cams[7], "cam 1000 2000 20000 3200 6400 3040");   // the rise's last frame
  EXPECT_EQ(cams[8], "cam 1000 2000 20000 3200 6400 4160");   // the glide starts on top
  EXPECT_EQ(instances[5], (std::array<int32_t, 3>{3200, 6400, 260}));
  EXPECT_EQ(frames, 8 + 6 + 1 + 4);  // rise, glide, at least one waiting frame, odd instance
  EXPECT_EQ(only("free"), (Script{"free 1", "free 0"}));
}

// Scene 6 fails at once, with nothing drawn, on a cell off the map, an
// empty destination or a sound it cannot load; a placement refused in the
// rise ends it with both sounds freed, B first.
TEST_F(PlacementSceneTest, SceneSixFailuresEndItWithTheLoadedSoundsFreed) {
  const struct {
    const char* name;
    uint32_t x1, y1, x2, y2;
    bool failing_load;
    int refused;
    int frames;
    Script frees;
  } cases[] = {
      {"origin off the map", 9, 2, 1, 2, false, 0, 0, {}},
      {"destination off the map", 1, 2, 9, 9, false, 0, 0, {}},
      {"no unit at the destination", 1, 2, 0, 0, false, 0, 0, {}},
      {"a sound not loaded", 1, 2, 1, 2, true, 0, 0, {}},
      {"refused in the rise", 1, 2, 1, 2, false, 2, 4 + 1, {"free 1", "free 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    frames = 0;
    failing_loads.clear();
    if (c.failing_load) failing_loads = {-1};
    refused_placements = c.refused;
    EXPECT_EQ(call(PlayScriptSequence6, c.x1, c.y1, c.x2, c.y2), 0);
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(only("free"), c.frees);
    EXPECT_EQ(count("spawn9"), 0);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "overlay 4");
  }
}

TEST_F(PlacementSceneTest, GlideStepsTruncateTowardZero) {
  put_unit(3, 0, 2, 5);
  instances[5] = {0, 6400, 0};
  plant32(object(1, 2) + kCellObjectX, 3201);  // origin one cell and one unit to the right
  plant32(object(1, 2) + kCellObjectY, 8001);  // and 1601 further down
  adds_fail = true;                            // logged; the scene goes on
  EXPECT_EQ(call(PlayScriptSequence6, 1u, 2u, 0u, 2u), 1);
  const Script insts = only("inst ");
  const Script cams = only("cam ");
  // The rise at the origin, then steps of -640 toward x 0, -320 in y and
  // -832 in height, the camera's target with them; the sixth step's place is
  // never shown.
  ASSERT_EQ(insts.size(), 16u);
  EXPECT_EQ(insts[8], "inst 5 3201 8001 4320");
  EXPECT_EQ(insts[9], "inst 5 2561 7681 3488");
  EXPECT_EQ(insts[13], "inst 5 1 6401 160");
  ASSERT_EQ(cams.size(), 14u);
  EXPECT_EQ(cams[8], "cam 1000 2000 20000 3201 8001 4160");
  EXPECT_EQ(cams[9], "cam 1000 2000 20000 2561 7681 3328");
  EXPECT_EQ(cams[13], "cam 1000 2000 20000 1 6401 0");
  EXPECT_EQ(insts[15], "inst 5 0 6400 160");
}

}  // namespace
}  // namespace game::exe::test
