// The short effect scenes: the sinking object with its bursts, the unit lost
// on a teleport entrance and the two one-effect scenes.
#include "exe/map/map.h"
#include "exe/scripts/mission_scripts.h"
#include "scene_fixture.h"

namespace game::exe::test {
namespace {

class SceneEffectTest : public SequenceSceneTest {
 protected:
  SceneEffectTest() {
    plant_sound_names({0x4c1124, 0x4c1188, 0x4c159c, 0x4c1630, 0x4c166c});
    plant32(kScriptNumArgs, 0x302);  // the low bytes count: (2, 2)
    plant32(kScriptNumArgs + 4, 0x402);
    stand_in(UpdateCellHeight, [this](recomp::GuestContext&, uint32_t object, uint32_t terrain, int32_t keep,
                                      int32_t mark) {
      EXPECT_EQ(terrain, 1u);
      EXPECT_EQ(keep, 0);
      EXPECT_EQ(mark, 1);
      updated = object;
      for (const auto& [x, y] : under) set_byte(x, y, kCellClass, 2);
    });
    stand_in(GetOptionWord10, [this](recomp::GuestContext&) { return debris; });
  }

  std::vector<std::pair<int, int>> under = {{3, 2}, {2, 2}};
  uint32_t updated = 0;
  int32_t debris = 1;
};

TEST_F(SceneEffectTest, SinkingObjectBurstsEveryMarkedCellAndGoes) {
  add_scene_object(0, 0, 0);
  const uint32_t o = add_scene_object(6400 + 4999, 6400, 9599);
  live_until = 12;
  EXPECT_EQ(call(PlayScriptSequence9, 0u, 0u), 1);
  EXPECT_EQ(updated, o);
  ASSERT_EQ(calls.size(), 2u);  // row order
  EXPECT_EQ(calls[0].args, (std::vector<int32_t>{2, 2}));
  EXPECT_EQ(calls[1].args, (std::vector<int32_t>{3, 2}));
  EXPECT_EQ(byte(2, 2, kCellClass), 1);
  EXPECT_EQ(byte(3, 2, kCellClass), 1);
  EXPECT_EQ(frames, 12);
  EXPECT_EQ(ctx.read_i32(kSceneObjectCount), 1);  // removed
  EXPECT_EQ(ctx.read_i32(o + kObjectZ), 9599 - 12 * 480);  // sank in every frame
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].level, 86);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].slot, loads[0].slot);
  EXPECT_EQ(plays[0].frame, 0);
  EXPECT_EQ(calls[1].plays_before, 0u);  // after the bursts
  EXPECT_TRUE(loaded.empty());
  EXPECT_EQ(modes.back(), kOverlayStatusOnly);
}

TEST_F(SceneEffectTest, TheObjectSinksAndTurnsOncePerFrame) {
  const uint32_t o = add_scene_object(6400, 6400, 0);
  add_scene_object(0, 0, 0);  // moves down into the sinking one's place afterwards
  std::vector<std::pair<int32_t, int16_t>> seen;
  on_frame = [&](recomp::GuestContext& c) { seen.push_back({c.read_i32(o + kObjectZ), c.read_i16(o + kObjectAngle1)}); };
  under = {{0, 6}};  // marked just past the map's last cell: not a cell of it
  EXPECT_EQ(call(PlayScriptSequence9, 0u, 0u), 1);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int16_t>>{{-480, 102}}));  // one frame
  EXPECT_EQ(ctx.read_i32(kSceneObjectCount), 1);
}

TEST_F(SceneEffectTest, SinkingSceneFailures) {
  // Too far off on x: nothing happens.
  add_scene_object(6400 + 5000, 6400, 0);
  EXPECT_EQ(call(PlayScriptSequence9, 0u, 0u), 1);
  EXPECT_TRUE(loads.empty());
  EXPECT_EQ(frames, 0);

  // A failed burst: the sound is freed, the object stays unsunk, the cells
  // still to burst stay marked.
  plant32(kSceneObjectCount, 0);
  const uint32_t o = add_scene_object(6400, 6400, 0);
  spawner_result["burst5and10"] = 0;
  EXPECT_EQ(call(PlayScriptSequence9, 0u, 0u), 0);
  EXPECT_EQ(byte(2, 2, kCellClass), 2);
  EXPECT_EQ(byte(3, 2, kCellClass), 2);
  EXPECT_EQ(ctx.read_i32(o + kObjectZ), 0);
  EXPECT_EQ(ctx.read_i32(kSceneObjectCount), 1);
  EXPECT_EQ(frames, 0);
  EXPECT_TRUE(loaded.empty());

  // A failed removal.
  spawner_result.clear();
  stand_in(RemoveSceneObject, [](recomp::GuestContext&, int32_t) { return 0; });
  EXPECT_EQ(call(PlayScriptSequence9, 0u, 0u), 0);
  EXPECT_TRUE(loaded.empty());

  // No cell or ground object.
  plant32(kScriptNumArgs, 9);
  EXPECT_EQ(call(PlayScriptSequence9, 0u, 0u), 0);
  plant32(kScriptNumArgs, 2);
  object_count = 0;
  EXPECT_EQ(call(PlayScriptSequence9, 0u, 0u), 0);
}

TEST_F(SceneEffectTest, LostUnitShowsItsDebrisByTheOptionAtTheTenthPass) {
  add_unit(6, 2, 2, 1);
  const struct Case {
    int32_t option;
    std::vector<std::string> effects;
  } cases[] = {{1, {"particles66", "particles59"}},
               {2, {"particles66", "particles59"}},
               {3, {"particles66", "models18"}},
               {0, {"particles66"}},
               {4, {"particles66"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    debris = c.option;
    calls.clear(), plays.clear(), loads.clear();
    frames = 0;
    live_until = 30;
    EXPECT_EQ(call(PlayActionSequence7, 2u, 2u), 1);
    EXPECT_EQ(spawned(), c.effects);
    EXPECT_EQ(frames, 30);
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0].level, 97);
    EXPECT_EQ(loads[1].level, 50);
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].slot, loads[0].slot);
    EXPECT_EQ(plays[0].frame, 0);
    EXPECT_EQ(plays[1].slot, loads[1].slot);
    EXPECT_EQ(plays[1].frame, 9);  // after nine frames
    bool state = false;
    for (const auto& k : calls)
      if (k.what == "state") state = k.args == std::vector<int32_t>{16, 5} && k.frame == 9;
    EXPECT_TRUE(state);
    EXPECT_TRUE(loaded.empty());
  }
}

TEST_F(SceneEffectTest, LostUnitFailures) {
  EXPECT_EQ(call(PlayActionSequence7, 2u, 2u), 0);  // no unit
  EXPECT_EQ(call(PlayActionSequence7, 9u, 2u), 0);  // no cell
  EXPECT_TRUE(loads.empty());

  add_unit(6, 2, 2, 1);
  live_until = 0;  // nothing live: one frame and no tenth pass
  EXPECT_EQ(call(PlayActionSequence7, 2u, 2u), 1);
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(plays.size(), 1u);

  failing_frees.insert(0);  // sound A's slot
  EXPECT_EQ(call(PlayActionSequence7, 2u, 2u), 0);
  EXPECT_EQ(frees.size(), 4u);  // B is freed all the same
  failing_frees.clear();
  loaded.erase(0);
}

TEST_F(SceneEffectTest, OneEffectScenesPlayTheirSoundUntilTheEffectsEnd) {
  const struct Case {
    const char* what;
    bool ten;
    std::string sound;
    int32_t level;
    std::string effect;
  } cases[] = {{"particles", false, sound_name(0x4c1188), 81, "particles50"},
               {"columns", true, sound_name(0x4c166c), 94, "particles10and50"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const uint32_t result : {1u, 0u}) {
      spawner_result[c.effect] = result;  // 0: a cell outside the map
      calls.clear(), loads.clear(), plays.clear();
      frames = 0;
      live_until = result != 0 ? 8 : 0;
      const int32_t r = c.ten ? call(PlayActionSequence10, 2u, 3u) : call(PlayActionSequence9, 2u, 3u, 1u, 1u);
      EXPECT_EQ(r, 1);
      EXPECT_EQ(spawned(), std::vector<std::string>{c.effect});
      EXPECT_EQ(calls[0].args, (std::vector<int32_t>{2, 3}));
      EXPECT_EQ(frames, result != 0 ? 8 : 1);
      ASSERT_EQ(loads.size(), 1u);
      EXPECT_EQ(loads[0].name, c.sound);
      EXPECT_EQ(loads[0].level, c.level);
      // The scene's sound, once, before its effect.
      ASSERT_EQ(plays.size(), 1u);
      EXPECT_EQ(plays[0].slot, loads[0].slot);
      EXPECT_EQ(plays[0].frame, 0);
      EXPECT_EQ(calls[0].plays_before, 1u);
      EXPECT_TRUE(loaded.empty());
    }
  }
}

}  // namespace
}  // namespace game::exe::test
