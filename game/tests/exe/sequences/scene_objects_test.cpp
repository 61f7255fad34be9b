// Scenes at the scene object nearest a cell: the search box, the part
// turns, the slide and the event scene.
#include <algorithm>

#include "exe/rules/unit_rules.h"
#include "scene_fixture.h"

namespace game::exe::test {
namespace {

class SceneObjectTest : public SequenceSceneTest {
 protected:
  SceneObjectTest() {
    plant_sound_names({0x4c12fc, 0x4c1330, 0x4c1340, 0x4c1350, 0x4c1368, 0x4c1514, 0x4c1640});
    // The tag moves' numbering: 0 -x, 1 +x, 2 +y, 3 -y.
    plant_dwords(kTagMoveTable, {kTagMoveBodies[2], kTagMoveBodies[3], kTagMoveBodies[0], kTagMoveBodies[1]});
    stand_in(OpenEventMessage, [this](recomp::GuestContext& c, uint32_t name, int32_t x, int32_t y, int32_t w,
                                      int32_t h, uint32_t k1, uint32_t k2, uint32_t style) {
      EXPECT_EQ(name, 0x4c1304u);
      events.push_back({x, y, w, h, static_cast<int32_t>(k1), static_cast<int32_t>(k2), static_cast<int32_t>(style)});
      (void)c;
      return 1;
    });
    stand_in(DismissEventMessage, [this](recomp::GuestContext&) {
      ++dismissed;
      return 1;
    });
  }

  std::vector<std::vector<int32_t>> events;
  int dismissed = 0;
};

TEST_F(SceneObjectTest, TheSearchBoxIsStrictAndTiesGoToTheLowerIndex) {
  // Cell (2, 2): the anchor is (6400, 6400, 0).
  add_scene_object(6400 + 5000, 6400, 0);
  EXPECT_EQ(call(PlayCellObjectSound, 2u, 2u), 1);
  EXPECT_TRUE(loads.empty());
  EXPECT_EQ(frames, 0);

  const uint32_t a = add_scene_object(6400 + 4999, 6400 - 4999, 4999);
  EXPECT_EQ(call(PlayCellObjectSound, 2u, 2u), 1);
  EXPECT_EQ(part(a, 1), 960);

  const uint32_t b = add_scene_object(6400 + 100, 6400, 0);
  const uint32_t c = add_scene_object(6400, 6400 - 50, 50);
  EXPECT_EQ(call(PlayCellObjectSound, 2u, 2u), 1);
  EXPECT_EQ(part(b, 1), 960);
  EXPECT_EQ(part(c, 1), 0);
}

TEST_F(SceneObjectTest, CellSoundTurnsTwoPartsAndASecondCallTurnsThemBack) {
  const uint32_t o = add_scene_object(6400, 6400, 0);
  EXPECT_EQ(call(PlayCellObjectSound, 2u, 2u), 1);
  EXPECT_EQ(part(o, 1), 960);
  EXPECT_EQ(part(o, 4), -960);
  EXPECT_EQ(frames, 80);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].name, sound_name(0x4c1330));
  EXPECT_EQ(loads[0].level, 79);
  EXPECT_EQ(plays[0].flags, 1u);
  EXPECT_EQ(call(PlayCellObjectSound, 2u, 2u), 1);
  EXPECT_EQ(part(o, 1), 0);
  EXPECT_EQ(part(o, 4), 0);
  EXPECT_TRUE(loaded.empty());
  EXPECT_EQ(modes.back(), kOverlayStatusOnly);
  EXPECT_EQ(call(PlayCellObjectSound, 9u, 2u), 0);  // off the map
  EXPECT_EQ(loads.size(), 2u);
}

TEST_F(SceneObjectTest, ScriptScenesTurnTheirPartsAndNeedAnObject) {
  plant32(object(2, 2) + kCellObjectZ, 6000);

  // Without a scene object in the box the script scenes answer 0 and load nothing.
  EXPECT_EQ(call(PlayScriptSequence2, 2u, 2u), 0);
  EXPECT_EQ(call(PlayScriptSequence3, 2u, 2u), 0);
  const uint32_t low = add_scene_object(6400, 6400, 1000);  // near height 0, 5000 below the anchor
  EXPECT_EQ(call(PlayScriptSequence2, 2u, 2u), 0);
  EXPECT_TRUE(loads.empty());

  EXPECT_EQ(call(PlayScriptSequence4, 2u, 2u), 1);  // searches at height 0
  EXPECT_EQ(part(low, 3), 969);
  EXPECT_EQ(part(low, 6), -969);
  EXPECT_EQ(frames, 19);
  EXPECT_EQ(load_names(), std::vector<std::string>{sound_name(0x4c1350)});

  const uint32_t high = add_scene_object(6400, 6400, 6000);
  frames = 0;
  EXPECT_EQ(call(PlayScriptSequence3, 2u, 2u), 1);
  EXPECT_EQ(part(high, 1), 969);
  EXPECT_EQ(part(high, 4), -969);
  EXPECT_EQ(frames, 19);
  EXPECT_EQ(loads.back().name, sound_name(0x4c1368));
  EXPECT_EQ(loads.back().level, 71);
  EXPECT_TRUE(loaded.empty());

  plant32(kSceneObjectCount, 0);
  add_scene_object(6400, 6400, 5000);  // 5000 above height 0
  EXPECT_EQ(call(PlayScriptSequence4, 2u, 2u), 0);
  EXPECT_EQ(call(PlayScriptSequence4, 9u, 2u), 0);
}

TEST_F(SceneObjectTest, BurstSceneWaitsForEveryLiveEffect) {
  const uint32_t o = add_scene_object(6400, 6400, 0);
  live_until = 50;
  EXPECT_EQ(call(PlayScriptSequence2, 2u, 2u), 1);
  EXPECT_EQ(part(o, 1), 969);
  EXPECT_EQ(frames, 50);
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(plays[0].frame, 0);
  EXPECT_EQ(plays[1].frame, 11);  // after the eleventh frame
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].what, "burst10");
  EXPECT_EQ(calls[0].frame, 11);
  EXPECT_EQ(load_names(), (std::vector<std::string>{sound_name(0x4c1350), sound_name(0x4c1340)}));
  EXPECT_TRUE(loaded.empty());

  live_until = 0;
  frames = 0;
  EXPECT_EQ(call(PlayScriptSequence2, 2u, 2u), 1);
  EXPECT_EQ(frames, 20);  // one frame at least after the nineteen
}

TEST_F(SceneObjectTest, SlideMovesTheObjectOneCellTheWayTheTagMoved) {
  const struct Case {
    int32_t direction;
    int32_t dx, dy;
  } cases[] = {{0, -3200, 0}, {1, 3200, 0}, {2, 0, 3200}, {3, 0, -3200}, {4, 0, 0}, {0x103, 0, -3200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.direction);
    plant32(kSceneObjectCount, 0);
    const uint32_t o = add_scene_object(6400, 6400, 0);
    frames = 0;
    plays.clear();
    set_camera({0, 0, 9000, 6400 + 6400, 6400 - 6400, 0});  // exactly 6400 off: no turn
    camera_sets.clear();
    EXPECT_EQ(call(PlayActionSequence6, cell(2, 2), c.direction), 1);
    EXPECT_EQ(ctx.read_i32(o + kObjectX), 6400 + c.dx);
    EXPECT_EQ(ctx.read_i32(o + kObjectY), 6400 + c.dy);
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(plays.at(0).flags, 1u);
    EXPECT_TRUE(camera_sets.empty());
    EXPECT_TRUE(loaded.empty());
  }
}

TEST_F(SceneObjectTest, SlideTurnsAFarCameraAndFreesItsSoundOnFailure) {
  set_camera({0, 0, 9000, 6400 + 6401, 6400, 0});
  EXPECT_EQ(call(PlayActionSequence6, cell(2, 2), 0), 1);
  EXPECT_EQ(frames, static_cast<int>(camera_sets.size()));  // no object: only the turn's frames
  EXPECT_EQ(camera[0], 0);
  EXPECT_NEAR(camera[3], 6400, 185);
  EXPECT_EQ(plays.size(), 1u);
  EXPECT_TRUE(loaded.empty());

  object_count = 0;
  EXPECT_EQ(call(PlayActionSequence6, cell(2, 2), 0), 0);
  EXPECT_EQ(call(PlayActionSequence6, 0u, 0), 0);
  EXPECT_EQ(loads.size(), 3u);
  EXPECT_TRUE(loaded.empty());
  // After a failed load the early return still frees, the free of -1 failing.
  failing_loads.insert(sound_name(0x4c1514));
  frees.clear();
  EXPECT_EQ(call(PlayActionSequence6, 0u, 0), 0);
  EXPECT_EQ(frees, std::vector<int32_t>{-1});
}

TEST_F(SceneObjectTest, VariantTurnsByModeWatchedFromTheEyeCell) {
  for (const auto& [mode, turn] : {std::pair<int32_t, int>{0, -800}, {1, 800}, {2, 0}}) {
    SCOPED_TRACE(mode);
    plant32(kSceneObjectCount, 0);
    const uint32_t o = add_scene_object(6400, 6400, 100);
    set_camera({0, 0, 20000, 0, 0, 0});
    camera_sets.clear();
    frames = 0;
    EXPECT_EQ(call(PlayActionSequence8, 2u, 2u, mode, 1u, 2u), 1);
    EXPECT_EQ(part(o, 1), turn);
    EXPECT_NEAR(camera[2], 20000, 185);  // back
    // The approach looks level at 3200 above the object from over cell (1, 2).
    bool seen = false;
    for (const auto& s : camera_sets) seen = seen || (std::abs(s[0] - 3200) < 100 && std::abs(s[2] - 3300) < 100);
    EXPECT_TRUE(seen);
    EXPECT_EQ(loads.back().name, sound_name(0x4c1640));
    EXPECT_EQ(loads.back().level, 68);
    EXPECT_TRUE(loaded.empty());
  }
  // Without an eye cell the turn plays where the camera stands.
  camera_sets.clear();
  frames = 0;
  EXPECT_EQ(call(PlayActionSequence8, 2u, 2u, 1, 0xffffffffu, 0u), 1);
  EXPECT_EQ(call(PlayActionSequence8, 2u, 2u, 1, 50u, 0u), 1);
  EXPECT_TRUE(camera_sets.empty());
  EXPECT_EQ(frames, 20);
  // No object: the camera stays and nothing loads.
  plant32(kSceneObjectCount, 0);
  loads.clear();
  EXPECT_EQ(call(PlayActionSequence8, 2u, 2u, 1, 1u, 2u), 1);
  EXPECT_TRUE(loads.empty());
  EXPECT_EQ(call(PlayActionSequence8, 9u, 2u, 1, 1u, 2u), 0);
}

TEST_F(SceneObjectTest, EventSceneOpensTheMessageTurnsTheObjectAndClosesIt) {
  const uint32_t o = add_scene_object(6400, 6400, 0);
  std::vector<int32_t> banks_in_frames;
  on_frame = [&](recomp::GuestContext&) { banks_in_frames.push_back(bank); };
  set_camera({0, 0, 20000, 0, 0, 0});
  EXPECT_EQ(call(PlayObjectEventSequence, 1u, 2u, 2u, 2u, 69, 55), 1);
  EXPECT_EQ(events, (std::vector<std::vector<int32_t>>{{230, 200, 180, 400, 69, 55, 0}}));
  EXPECT_EQ(part(o, 1), 400);
  EXPECT_EQ(dismissed, 1);
  EXPECT_EQ(bank, 1);
  ASSERT_FALSE(banks_in_frames.empty());
  EXPECT_EQ(banks_in_frames.front(), 3);  // the flight there and the turn use bank 3
  EXPECT_EQ(banks_in_frames.back(), 1);   // the flight back the bank of entry
  EXPECT_EQ(std::count(modes.begin(), modes.end(), kOverlayEventScene), 1);
  EXPECT_EQ(load_names(), std::vector<std::string>{sound_name(0x4c12fc)});
  EXPECT_TRUE(loaded.empty());
  EXPECT_NEAR(camera[2], 20000, 185);

  // No scene object: there and back, no sound.
  plant32(kSceneObjectCount, 0);
  loads.clear();
  camera_sets.clear();
  EXPECT_EQ(call(PlayObjectEventSequence, 1u, 2u, 2u, 2u, 69, 48), 1);
  EXPECT_FALSE(camera_sets.empty());
  EXPECT_TRUE(loads.empty());
  EXPECT_EQ(dismissed, 2);

  // A missing cell: 0 with the bank of entry, the message left open.
  EXPECT_EQ(call(PlayObjectEventSequence, 1u, 2u, 9u, 2u, 69, 48), 0);
  EXPECT_EQ(call(PlayObjectEventSequence, 9u, 2u, 2u, 2u, 69, 48), 0);
  EXPECT_EQ(dismissed, 2);
  EXPECT_EQ(bank, 1);
}

}  // namespace
}  // namespace game::exe::test

namespace game::exe::test {
namespace {

TEST_F(SceneObjectTest, AFailedLoadLeavesTheSceneToPlayOnSilently) {
  const uint32_t o = add_scene_object(6400, 6400, 0);
  failing_loads.insert(sound_name(0x4c1330));
  EXPECT_EQ(call(PlayCellObjectSound, 2u, 2u), 1);
  EXPECT_EQ(frames, 80);
  EXPECT_EQ(part(o, 1), 960);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].slot, -1);  // passed on; the play fails harmlessly
  // Freed all the same: the free of -1 fails, logged and harmless.
  EXPECT_EQ(frees, std::vector<int32_t>{-1});
}

}  // namespace
}  // namespace game::exe::test
