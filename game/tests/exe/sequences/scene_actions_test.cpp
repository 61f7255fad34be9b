// The action scenes with an event line: checks, the line and its colours, the
// sound, the approach, the 40-frame orbit and the flight back.
#include <cmath>

#include "scene_fixture.h"

namespace game::exe::test {
namespace {

constexpr uint32_t kScriptWordBuffer = 0x4fa524u;

class SceneActionTest : public SequenceSceneTest {
 protected:
  SceneActionTest() {
    plant_sound_names({0x4c1154, 0x4c1288, 0x4c1294, 0x4c12dc, 0x4c12e8});
    plant_cstr(0x4c12b4, "[%s]");
    plant_cstr(0x4c12d0, "%s %s %u");
    plant_cstr(0x4c12f4, "%s %u");
    u = add_unit(2, 2, 2, 0, 1);
    plant_cstr(u + kUnitName, "Alpha");
    plant32(object(2, 2) + kCellObjectZ, 100);
    set_saved_camera();
    plant16(kSequenceCaptionColourA, 0x1111);
    plant16(kSequenceCaptionColourB, 0x2222);
  }

  static constexpr int32_t kSaved[6] = {6400, -20000, 9000, 6400, 6400, 0};

  std::string line() { return guest_text(kSequenceCaptionText); }
  uint16_t colour(int n) { return ctx.read16(n == 1 ? kSequenceCaptionColourA : kSequenceCaptionColourB); }
  // The camera sets with the cell's target point: the orbit.
  std::vector<std::vector<int32_t>> orbit_sets(int32_t target_z) {
    std::vector<std::vector<int32_t>> out;
    for (const auto& s : camera_sets)
      if (s[3] == 6400 && s[4] == 6400 && s[5] == target_z) out.push_back(s);
    return out;
  }
  void set_saved_camera() {
    for (int k = 0; k < 6; ++k) camera[k] = kSaved[k];
  }
  bool nothing_shown() { return camera_sets.empty() && loads.empty() && frames == 0 && line().empty(); }
  bool camera_back() {
    for (int k = 0; k < 6; ++k)
      if (std::abs(camera[k] - kSaved[k]) > 185) return false;
    return true;
  }

  uint32_t u = 0;
};

TEST_F(SceneActionTest, MalfunctionShowsItsOutcomeCirclesWaitsAndFliesBack) {
  const struct Case {
    uint32_t kind;
    std::string line;
    std::vector<std::string> sounds;
    int32_t level;
    std::vector<std::string> effects;
  } cases[] = {
      {1, "text 14", {sound_name(0x4c1154)}, 63, {"kind14", "particles50", "toward60"}},
      {2, "text 15", {sound_name(0x4c1288)}, 64, {"kind14"}},
      {0x103, "text 16", {sound_name(0x4c1294)}, 65, {"kind14"}},  // the low byte counts
      {4, "", {}, 0, {"kind14"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    ctx.write8(kSequenceCaptionText, 0);
    set_saved_camera();
    camera_sets.clear(), loads.clear(), plays.clear(), calls.clear(), modes.clear();
    frames = 0;
    live_until = 70;  // effects live well past the orbit
    EXPECT_EQ(call(PlayActionSequence1, 2u, 2u, c.kind), 1);
    EXPECT_EQ(line(), c.line);
    EXPECT_EQ(load_names(), c.sounds);
    if (!loads.empty()) {
      EXPECT_EQ(loads[0].level, c.level);
      ASSERT_EQ(plays.size(), 1u);
      EXPECT_EQ(plays[0].flags, 0u);
    } else {
      EXPECT_TRUE(plays.empty());
    }
    EXPECT_EQ(spawned(), c.effects);
    EXPECT_EQ(colour(1), 0xf800);
    EXPECT_EQ(colour(2), 0x6000);
    const bool blown_up = c.kind == 1;
    EXPECT_EQ(!calls.empty() && calls.back().what == "state", blown_up);
    if (blown_up) {
      EXPECT_EQ(calls.back().args, (std::vector<int32_t>{12, 5}));
    }
    // 40 orbit frames at the unit's height, 3200 above and away from the cell.
    const auto orbit = orbit_sets(100 + 160);
    EXPECT_EQ(orbit.size(), 40u + 1u);  // and the first frame of the flight back
    for (const auto& s : orbit) {
      EXPECT_EQ(s[2], 100 + 160 + 3200);
      const double r = std::hypot(s[0] - 6400.0, s[1] - 6400.0);
      EXPECT_GT(r, 3000);
      EXPECT_LT(r, 3220);  // the 2.14 turns round a little either way
    }
    EXPECT_GE(frames, 70);
    EXPECT_EQ(modes[modes.size() - 2], kOverlayTextLine);
    EXPECT_EQ(modes.back(), kOverlayStatusOnly);
    EXPECT_TRUE(camera_back());
    EXPECT_EQ(bank, 1);
    EXPECT_TRUE(loaded.empty());
  }
}

// With no live effect after the orbit the flight back starts at once: every
// frame, the approach's, the orbit's and the flight's, sets the camera.
TEST_F(SceneActionTest, MalfunctionWithNothingLiveFliesBackAtOnce) {
  live_until = 0;
  EXPECT_EQ(call(PlayActionSequence1, 2u, 2u, 2u), 1);
  EXPECT_EQ(orbit_sets(100 + 160).size(), 40u + 1u);
  EXPECT_EQ(frames, static_cast<int>(camera_sets.size()));
  EXPECT_TRUE(camera_back());
}

TEST_F(SceneActionTest, AUnitOfAnotherSideShowsNothing) {
  current_player = 1;
  EXPECT_EQ(call(PlayActionSequence1, 2u, 2u, 1u), 1);
  EXPECT_EQ(call(PlayActionSequence2, 2u, 2u), 1);
  EXPECT_EQ(call(PlayActionSequence3, 2u, 2u, 5), 1);
  EXPECT_TRUE(nothing_shown());
  EXPECT_TRUE(spawned().empty());
  EXPECT_EQ(bank, 1);

  // The side is the unit's own owner byte: side 3's unit shows for side 3.
  plant8(u + kUnitOwner, 3);
  current_player = 3;
  EXPECT_EQ(call(PlayActionSequence1, 2u, 2u, 2u), 1);
  EXPECT_EQ(line(), "text 15");
}

TEST_F(SceneActionTest, HealInAMultiSideGameShowsOwnersZeroToThree) {
  multi_side = 1;
  current_player = 2;
  for (const uint8_t owner : {0, 3, 4, 255}) {
    SCOPED_TRACE(owner);
    plant8(u + kUnitOwner, owner);
    ctx.write8(kSequenceCaptionText, 0);
    frames = 0;
    camera_sets.clear(), loads.clear();
    EXPECT_EQ(call(PlayActionSequence3, 2u, 2u, 0x107), 1);
    if (owner <= 3) {
      EXPECT_EQ(line(), "Alpha text 4 7");
      EXPECT_EQ(load_names(), std::vector<std::string>{sound_name(0x4c12dc)});
      EXPECT_EQ(orbit_sets(260).size(), 41u);
      EXPECT_TRUE(camera_back());
    } else {
      EXPECT_TRUE(nothing_shown());
    }
    EXPECT_EQ(bank, 1);
    EXPECT_TRUE(loaded.empty());
  }
}

TEST_F(SceneActionTest, FailedLookupsEndWithZeroAndTheBankOfEntry) {
  object_count = 0;  // no ground objects
  EXPECT_EQ(call(PlayActionSequence2, 2u, 2u), 0);
  EXPECT_EQ(call(PlayActionSequence4, 2u, 2u, 1), 0);
  EXPECT_EQ(call(PlayActionSequence5, u), 0);
  EXPECT_EQ(call(PlayActionSequence1, 2u, 2u, 1u), 0);
  EXPECT_EQ(call(PlayScriptSequence1, 2u, 2u, 0), 0);
  EXPECT_EQ(call(PlayActionSequence5, 0u), 0);
  object_count = 36;
  EXPECT_EQ(call(PlayActionSequence2, 3u, 3u), 0);  // no unit
  EXPECT_EQ(call(PlayActionSequence4, 9u, 2u, 1), 0);  // no cell
  EXPECT_EQ(call(PlayActionSequence1, 3u, 3u, 1u), 0);  // no unit
  EXPECT_EQ(call(PlayActionSequence3, 3u, 3u, 5), 0);
  EXPECT_TRUE(nothing_shown());
  EXPECT_EQ(bank, 1);
  EXPECT_EQ(bank_selects.back(), 1);
}

TEST_F(SceneActionTest, PromotionPlaysOnlyInGameMode1) {
  for (const uint32_t mode : {2u, 3u, 4u}) {
    game_mode = mode;
    EXPECT_EQ(call(PlayActionSequence4, 2u, 2u, 2), 1);
  }
  EXPECT_TRUE(nothing_shown());
  EXPECT_TRUE(bank_selects.empty());
  game_mode = 1;
  EXPECT_EQ(call(PlayActionSequence4, 2u, 2u, 0x202), 1);
  EXPECT_EQ(line(), "text 3 2");
  EXPECT_EQ(colour(1), 0xffff);
  EXPECT_EQ(colour(2), 0x632c);
  EXPECT_EQ(load_names(), std::vector<std::string>{sound_name(0x4c12e8)});
  EXPECT_EQ(loads[0].level, 73);
  EXPECT_TRUE(camera_back());
  EXPECT_TRUE(loaded.empty());
}

TEST_F(SceneActionTest, ReadyToFireLineFollowsTheUnitsFlag) {
  for (const auto& [flag, text] : {std::pair<uint8_t, const char*>{1, "[text 6]"}, {0, "[text 7]"}}) {
    plant8(u + kUnitClassValue, flag);
    camera_sets.clear();
    EXPECT_EQ(call(PlayActionSequence5, u), 1);
    EXPECT_EQ(line(), text);
    EXPECT_GE(orbit_sets(100 + 160).size(), 40u);  // round the unit's own cell
  }
  EXPECT_EQ(load_names(), std::vector<std::string>(2, sound_name(0x4c1288)));
  EXPECT_EQ(spawned(), (std::vector<std::string>{"kind14", "kind14"}));
  EXPECT_TRUE(camera_back());
  EXPECT_EQ(bank, 1);
}

TEST_F(SceneActionTest, RepairStaysWhereItsOrbitEnded) {
  // Each rotation's point and angles are written in full over the stack's
  // old data.
  EXPECT_EQ(call(PlayActionSequence2, 2u, 2u), 1);
  ASSERT_EQ(rotations.size(), 40u);
  EXPECT_EQ(rotations[0], (std::array<int32_t, 6>{0, 6400, 3200, 0, 0, -40}));
  for (const auto& r : rotations) {
    EXPECT_EQ(r[2], 3200);
    EXPECT_EQ(r[3], 0);
    EXPECT_EQ(r[4], 0);
  }
  EXPECT_EQ(line(), "[text 5]");
  EXPECT_EQ(spawned(), std::vector<std::string>{"model37"});
  const auto orbit = orbit_sets(260);
  ASSERT_EQ(orbit.size(), 40u);
  EXPECT_EQ(camera_sets.back(), orbit.back());
  EXPECT_EQ(modes.back(), kOverlayTextLine);
  EXPECT_EQ(bank, 1);
  // The eye turns the other way, 6400 from the cell.
  EXPECT_NEAR(std::hypot(orbit[1][0] - 6400.0, orbit[1][1] - 6400.0), 6400, 3);
  EXPECT_TRUE(loaded.empty());
}

TEST_F(SceneActionTest, TheLineIsCutToTheOverlayBuffer) {
  plant_cstr(kBankTexts + 64u * 5, std::string(300, 'x'));
  plant_cstr(kBankTexts + 64u * 14, std::string(300, 'y'));
  EXPECT_EQ(call(PlayActionSequence2, 2u, 2u), 1);
  EXPECT_EQ(line().size(), kOverlayTextSize - 1);
  EXPECT_EQ(colour(1), 0xffff);
  EXPECT_EQ(colour(2), 0x632c);
  EXPECT_EQ(call(PlayActionSequence1, 2u, 2u, 1u), 1);
  EXPECT_EQ(line(), std::string(127, 'y'));
  EXPECT_EQ(colour(1), 0xf800);
  EXPECT_EQ(colour(2), 0x6000);
  // A missing bank text shows as an empty one.
  missing_texts.insert(5);
  EXPECT_EQ(call(PlayActionSequence2, 2u, 2u), 1);
  EXPECT_EQ(line(), "[]");
}

TEST_F(SceneActionTest, ScriptSceneShowsTheScriptsWordAsItStands) {
  plant_cstr(kScriptWordBuffer, "50%s %d%%");
  EXPECT_EQ(call(PlayScriptSequence1, 2u, 2u, 0), 1);
  EXPECT_EQ(line(), "50%s %d%%");
  EXPECT_EQ(colour(1), 0x1111);  // the colours are left as they were
  EXPECT_EQ(colour(2), 0x2222);
  // Height 0 circles at the ground object's own height.
  const auto orbit = orbit_sets(100);
  ASSERT_EQ(orbit.size(), 41u);
  for (const auto& s : orbit) EXPECT_EQ(s[2], 100);
  EXPECT_EQ(spawned(), std::vector<std::string>{"kind14"});
  EXPECT_TRUE(bank_selects.empty());
  EXPECT_TRUE(camera_back());
  EXPECT_TRUE(loaded.empty());
}

}  // namespace
}  // namespace game::exe::test
