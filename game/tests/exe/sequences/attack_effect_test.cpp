// PlayAttackEffect on a planted map: the stages in order, the animation
// slots and kinds, the hit wait, the settling frames, the target scan, the
// voices, the launch and impact selectors and the two ends.
#include <gtest/gtest.h>

#include "attack_fixture.h"
#include "exe/sequences/attack_internal.h"

namespace game::exe::test {
namespace {

class PlayAttackEffectTest : public AttackTest {
 protected:
  static constexpr uint8_t kPlainType = 3, kOtherType = 4;
  static constexpr uint8_t kClass = 10;

  PlayAttackEffectTest() {
    plant8(type_record(kPlainType) + kTypeSizeClass, 2);
    plant8(type_record(kOtherType) + kTypeSizeClass, 1);
    class_sound(kClass, "gun");
    attacker = place_unit(1, 2, 2, 1, kPlainType, kClass);
    target = place_unit(2, 4, 2, 0, kOtherType, 5);
    mark(4, 2, 93);
  }

  std::vector<std::string> sound_entries() const {
    std::vector<std::string> out;
    for (const auto& e : journal)
      if (e.find("Sound") != std::string::npos || e.rfind("SelectTextBank", 0) == 0) out.push_back(e);
    return out;
  }

  uint32_t attacker = 0, target = 0;
};

TEST_F(PlayAttackEffectTest, TheStagesRunInTheirOrder) {
  play_length = 9.0f;
  plant32(kSequenceOverlayMode, 4);
  impact_entry(kClass, 11);
  live_until = 6;
  EXPECT_EQ(attack(2, 2, 4, 2, 0, 3), 1);

  std::vector<std::string> order;
  for (const auto& e : journal) {
    const std::string name = e.substr(0, e.find('('));
    if (!order.empty() && order.back() == name) continue;
    order.push_back(name);
  }
  EXPECT_EQ(order, (std::vector<std::string>{
                       "SelectTextBank",                                    // bank 3
                       "CreateUnitModel", "StepFrame",                      // the animation: 9 / 3 frames
                       "LoadSoundChecked",                                  // class sound and voice
                       "SpawnModelsKind15And11FromUnit",                    // the standard launch
                       "PlaySoundChecked",                                  // the class sound
                       "StepFrame",                                         // the hit wait
                       "SpawnParticlesKind50AtCell", "SpawnModelsKind20AtCell", "SpawnModelKind5AtCell",  // impact
                       "SetInstanceState", "SpawnModelsKind18WithParticlesKind51AtCell",  // the state-3 target
                       "ProjectToScreen",                                                 // its label
                       "PlaySoundChecked",                                                // the voice
                       "StepFrame",                                                       // settling
                       "UpdateModelSlot", "StepFrame",                                    // the model once more
                       "ReleaseUnitModel", "FreeSoundChecked", "SelectTextBank",
                   }));
  EXPECT_EQ(entries("SelectTextBank"), (std::vector<std::string>{"SelectTextBank(3)", "SelectTextBank(1)"}));
  EXPECT_EQ(entries("CreateUnitModel"), (std::vector<std::string>{"CreateUnitModel(3,1,1)"}));
  EXPECT_EQ(frames_in(4), 1 + 3);  // the animation's frames keep the mode before the call
  EXPECT_EQ(guest_text(kSequenceHeadlineText), "Unit1 bank17 3 bank18");
  EXPECT_EQ(ctx.read_i32(kAttackLabelCount), -1);
  EXPECT_EQ(ctx.read_i32(kSequenceOverlayMode), 0);
  EXPECT_EQ(sounds, (std::vector<std::string>{"8/gun.wav:10", "8/voice1.wav:50"}));
  EXPECT_EQ(entries("FreeSoundChecked"), (std::vector<std::string>{"FreeSoundChecked(5)", "FreeSoundChecked(4)"}));
}

TEST_F(PlayAttackEffectTest, TheAnimationGoesIntoSlotThreeOrSixByTheCinematicFlag) {
  struct Case {
    int32_t cinematic, target_x;
    std::string model;
  };
  place_unit(3, 3, 2, 0, kOtherType, 5);
  const Case cases[] = {
      {0, 3, "CreateUnitModel(3,1,3)"},
      {0, 4, "CreateUnitModel(3,1,1)"},
      {1, 3, "CreateUnitModel(6,1,1)"},
      {1, 4, "CreateUnitModel(6,1,1)"},
  };
  for (const Case& c : cases) {
    journal.clear();
    EXPECT_EQ(attack(2, 2, c.target_x, 2, c.cinematic), 1);
    EXPECT_EQ(entries("CreateUnitModel"), (std::vector<std::string>{c.model})) << c.cinematic << " " << c.target_x;
  }
}

TEST_F(PlayAttackEffectTest, TheAnimationRunsAThirdOfItsPlayLength) {
  for (const auto& [length, expected] : {std::pair{2.0f, 0}, {7.0f, 2}, {30.0f, 10}}) {
    journal.clear();
    plant32(kSequenceOverlayMode, 6);
    play_length = length;
    attack(2, 2, 4, 2);
    EXPECT_EQ(frames_in(6), expected) << length;
  }
}

TEST_F(PlayAttackEffectTest, TheHitWaitRunsOneToAHundredFrames) {
  hit_after = -1;
  attack(2, 2, 4, 2);
  EXPECT_EQ(frames_in(4), 100);
  journal.clear();
  frames = 0;
  hit_after = 0;
  attack(2, 2, 4, 2);
  EXPECT_EQ(frames_in(4), 1);
}

TEST_F(PlayAttackEffectTest, SettlingRunsUntilTheEffectsAreGoneOrTwentyOneFrames) {
  play_length = 3.0f;  // one animation frame, in mode 4 from the start
  for (const auto& [live, expected] : {std::pair{0, 1}, {8, 6}, {500, 21}}) {
    plant32(kSequenceOverlayMode, 4);
    journal.clear();
    frames = 0;
    live_until = live;
    attack(2, 2, 4, 2);
    // The settling frames are the mode-0 frames before the model plays again.
    const int replay = position("UpdateModelSlot");
    ASSERT_GE(replay, 0);
    EXPECT_EQ(std::count(journal.begin(), journal.begin() + replay, "StepFrame(0)"), expected) << live;
  }
}

TEST_F(PlayAttackEffectTest, AClearedWaitSkipsTheHitWaitAndSettlingButNotTheClosingFrames) {
  // The three launch rows that clear the wait.
  for (uint8_t row : {9, 2, 3}) {
    journal.clear();
    frames = 0;
    launch_row(kClass, row);
    play_length = 0.0f;
    plant32(kSequenceOverlayMode, 6);
    EXPECT_EQ(attack(2, 2, 4, 2), 1) << "row " << int{row};
    EXPECT_EQ(frames_in(4), 0) << "row " << int{row};
    // Closing: the labels fade from 15 with no effect or model left.
    EXPECT_EQ(frames_in(0), 15) << "row " << int{row};
  }
}

TEST_F(PlayAttackEffectTest, ALongModelKeepsTheClosingFramesRunning) {
  play_length = 40.0f;
  plant32(kSequenceOverlayMode, 6);
  attack(2, 2, 4, 2);
  const int replay = position("UpdateModelSlot");
  EXPECT_EQ(std::count(journal.begin() + replay, journal.end(), "StepFrame(0)"), 40);
}

TEST_F(PlayAttackEffectTest, TwentyNineTargetsAreCountedAndLaterOnesShareTheLastEntry) {
  mark(4, 2, 0);
  // Marked cells row by row from (0, 3): 29, then 31 of them.
  for (int32_t n = 0; n < 31; ++n) place_unit(10 + static_cast<uint32_t>(n), n % 8, 3 + n / 8, 0, kOtherType, 5);
  for (int32_t marked : {29, 31}) {
    journal.clear();
    for (int32_t n = 0; n < 31; ++n) mark(n % 8, 3 + n / 8, n < marked ? 91 : 1);
    EXPECT_EQ(attack(2, 2, 4, 2), 1);
    EXPECT_EQ(entries("ProjectToScreen").size(), 29u) << marked;
    for (uint32_t k = 0; k < 29; ++k) {
      EXPECT_EQ(ctx.read8(kAttackTargetX + k), k % 8) << marked << " " << k;
      EXPECT_EQ(ctx.read8(kAttackTargetY + k), 3 + k / 8) << marked << " " << k;
    }
    if (marked == 31) {
      EXPECT_EQ(ctx.read8(kAttackTargetX + 29), 30 % 8);
      EXPECT_EQ(ctx.read8(kAttackTargetY + 29), 3 + 30 / 8);
    }
  }
  // A marked cell without a unit ends the attack.
  mark(7, 7, 92);
  journal.clear();
  EXPECT_EQ(attack(2, 2, 4, 2), 0);
}

TEST_F(PlayAttackEffectTest, TheLabelsFollowTheTargetKinds) {
  place_unit(3, 5, 2, 0, kPlainType, 5);
  place_unit(4, 6, 2, 0, kOtherType, 5);
  place_unit(5, 7, 2, 0, kOtherType, 5);
  plant8(type_record(kOtherType) + kTypeKind, 2);
  mark(4, 2, 93);  // kind 3, range byte 2: state 5
  mark(5, 2, 92);  // kind 2 on a plain type: state 2 with the cell's number
  set_byte(5, 2, kCellReachMark, 7);
  mark(6, 2, 91);  // kind 1
  mark(7, 2, 90);  // kind 0
  mark(1, 1, 89);
  mark(1, 2, 94);
  EXPECT_EQ(attack(2, 2, 4, 2), 1);
  const std::vector<std::string> labels = {"", "-7", "miss", "bank10"};
  const uint8_t states[] = {5, 2, 1, 0};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(guest_text(kAttackLabelText + kAttackLabelTextSize * i), labels[i]) << i;
    EXPECT_EQ(ctx.read8(kAttackLabelState + i), states[i]) << i;
    EXPECT_EQ(ctx.read16(kAttackLabelColourA + 2 * i), 0xFFFFu);
    EXPECT_EQ(ctx.read16(kAttackLabelColourB + 2 * i), 0x5ACBu);
  }
  EXPECT_EQ(entries("ProjectToScreen").size(), 4u);

  // Class 45 on a unit whose byte 65 is 5 gets bank text 19; a long bank
  // text is cut to the 30-byte slot.
  mark(4, 2, 0);
  mark(5, 2, 0);
  mark(7, 2, 0);
  plant8(attacker + kUnitClassIndex, 45);
  plant8(kUnits + kUnitRecordSize * 4 + kUnitOrderCode, 5);
  bank[19] = std::string(60, 'z');
  EXPECT_EQ(attack(2, 2, 4, 2), 1);
  EXPECT_EQ(guest_text(kAttackLabelText), std::string(29, 'z'));
  // Either alone keeps the label of kind 1.
  plant8(attacker + kUnitClassIndex, 44);
  EXPECT_EQ(attack(2, 2, 4, 2), 1);
  EXPECT_EQ(guest_text(kAttackLabelText), "miss");
  plant8(attacker + kUnitClassIndex, 45);
  plant8(kUnits + kUnitRecordSize * 4 + kUnitOrderCode, 4);
  EXPECT_EQ(attack(2, 2, 4, 2), 1);
  EXPECT_EQ(guest_text(kAttackLabelText), "miss");
}

TEST_F(PlayAttackEffectTest, VoicesRotateByResultAndRange) {
  struct Case {
    uint8_t mark_value, range, type;
    std::string voice;  // empty: none
  };
  const Case cases[] = {
      {93, 0, kOtherType, "voice1.wav:50"}, {93, 0, kOtherType, "voice2.wav:51"},
      {93, 0, kOtherType, "voice3.wav:52"}, {93, 0, kOtherType, "voice1.wav:50"},
      {92, 0, kOtherType, "voice6.wav:57"},  // the same counter, on from 1
      {93, 1, kOtherType, "voice1.wav:53"}, {92, 1, kOtherType, "voice9.wav:57"},
      {93, 3, kOtherType, "voice4.wav:63"}, {92, 3, kOtherType, ""},
      {91, 0, kOtherType, ""},              // level 1: no voice, no turn
      {93, 0, 25, ""},                      // type 25: no voice, the counter turns
      {93, 0, kOtherType, "voice1.wav:50"},
  };
  for (const Case& c : cases) {
    sounds.clear();
    mark(4, 2, c.mark_value);
    plant8(type_record(c.type) + kTypeKind, c.range);
    plant8(target + kUnitTypeIndex, c.type);
    EXPECT_EQ(attack(2, 2, 4, 2), 1);
    std::vector<std::string> expected = {"8/gun.wav:10"};
    if (!c.voice.empty()) expected.push_back("8/" + c.voice);
    EXPECT_EQ(sounds, expected) << int(c.mark_value) << " " << int(c.range) << " " << int(c.type);
  }
}

// A voice counter overwritten with a value outside 0..2 starts again at 0;
// a class past the class table loads no class sound; the attack goes on.
TEST_F(PlayAttackEffectTest, StrayCountersAndClassesStayInsideTheirTables) {
  mark(4, 2, 93);
  plant8(type_record(kOtherType) + kTypeKind, 0);
  plant8(target + kUnitTypeIndex, kOtherType);
  plant32(kSequenceVoiceCycleA, 7);
  EXPECT_EQ(attack(2, 2, 4, 2), 1);
  EXPECT_EQ(sounds, (std::vector<std::string>{"8/gun.wav:10", "8/voice1.wav:50"}));
  EXPECT_EQ(ctx.read_i32(kSequenceVoiceCycleA), 1);

  sounds.clear();
  plant8(attacker + kUnitClassIndex, 200);
  EXPECT_EQ(attack(2, 2, 4, 2), 1);
  EXPECT_EQ(sounds, (std::vector<std::string>{"8/voice2.wav:51"}));
}

TEST_F(PlayAttackEffectTest, ExtraSoundsComeFromTheirSelectorUpToClass44) {
  mark(4, 2, 91);  // no voice
  for (const auto& [attack_class, body, extra] :
       {std::tuple{10, 0, "8/extraA.wav:80"}, {11, 1, "8/extraB.wav:81"}, {44, 2, "8/extraC.wav:95"},
        {12, 3, ""}, {45, 0, ""}}) {
    sounds.clear();
    journal.clear();
    next_sound = 4;
    plant8(attacker + kUnitClassIndex, static_cast<uint8_t>(attack_class));
    class_sound(attack_class, "c" + std::to_string(attack_class));
    if (attack_class < 45) plant8(kExtraIndex + static_cast<uint32_t>(attack_class), static_cast<uint8_t>(body));
    EXPECT_EQ(attack(2, 2, 4, 2), 1);
    std::vector<std::string> want = {"8/c" + std::to_string(attack_class) + ".wav:" + std::to_string(attack_class)};
    if (std::string(extra).size() != 0) want.push_back(extra);
    EXPECT_EQ(sounds, want) << attack_class;
    // The class sound plays at the launch, the extra sound at the close.
    std::vector<std::string> plays = {"PlaySoundChecked(4,0)"};
    if (std::string(extra).size() != 0) plays.push_back("PlaySoundChecked(5,0)");
    EXPECT_EQ(entries("PlaySoundChecked"), plays) << attack_class;
  }
  // A selector byte past the table's four bodies stops the run.
  plant8(attacker + kUnitClassIndex, 10);
  plant8(kExtraIndex + 10, 4);
  EXPECT_FATAL(attack(2, 2, 4, 2), "jumped to 0x00000004");
  // A body loads the sound it was found to load, wherever the code lays it
  // out: here B's body comes first, then C's, then A's.
  sequence_image_data().extra_sound_bodies = {kCaseBody + 0x20, kCaseBody, kCaseBody + 0x10};
  for (const auto& [body, extra] : {std::pair{0, "8/extraB.wav:81"}, {1, "8/extraC.wav:95"}, {2, "8/extraA.wav:80"}}) {
    sounds.clear();
    plant8(attacker + kUnitClassIndex, 10);
    plant8(kExtraIndex + 10, static_cast<uint8_t>(body));
    EXPECT_EQ(attack(2, 2, 4, 2), 1);
    EXPECT_EQ(sounds, (std::vector<std::string>{"8/c10.wav:10", extra})) << body;
  }
}

TEST_F(PlayAttackEffectTest, LaunchAndImpactFollowTheirSelectors) {
  struct Case {
    int32_t attack_class;
    int launch_row;  // 0: leave the table
    int impact;      // 0: leave the table
    std::string launched, impacted;
  };
  const Case cases[] = {
      {1, 0, 0, "SpawnModelsKind15And11FromUnit(2,2,4,2,5,1", ""},
      {48, 0, 0, "SpawnModelsKind15And11FromUnit(2,2,4,2,5,1", ""},
      {6, 5, 0, "SpawnParticlesKind22TowardCell(2,2,4,2", ""},
      {47, 18, 0, "SpawnModelsKind77FromUnit(2,2,4,2", ""},
      {7, 7, 3, "SpawnParticlesKind46FromUnit(2,2,4,2,5,1", "SpawnParticleRowKind50AtCell(4,2,0,0"},
      {46, 13, 1, "SpawnParticlesKind49FromUnit(2,2,4,2,4", "SpawnParticleRowKind50AtCell(4,2,0,1"},
      {20, 21, 12, "SpawnParticlesKind63And64FromUnit(2,2,4,2,1", "SpawnModelAndParticlesKind36And44AtCell(4,2"},
      {21, 1, 10, "SpawnParticlesFromUnit(2,2,4,2,3,2", "SpawnEffectKind13AtCell(4,2,2"},
  };
  for (const Case& c : cases) {
    journal.clear();
    plant8(attacker + kUnitClassIndex, static_cast<uint8_t>(c.attack_class));
    if (c.launch_row != 0) launch_row(c.attack_class, static_cast<uint8_t>(c.launch_row));
    if (c.impact != 0) impact_entry(c.attack_class, static_cast<uint8_t>(c.impact));
    EXPECT_EQ(attack(2, 2, 4, 2), 1);
    const int launched = position(c.launched);
    EXPECT_GE(launched, 0) << c.attack_class;
    EXPECT_LT(launched, position("PlaySoundChecked")) << c.attack_class;
    if (!c.impacted.empty()) {
      EXPECT_GT(position(c.impacted), position("PlaySoundChecked")) << c.attack_class;
    }
    // Nothing but the launch and the target's own result spawned.
    size_t spawned = 0;
    for (const auto& e : journal)
      if (e.rfind("Spawn", 0) == 0) ++spawned;
    const size_t launch_calls = c.launch_row == 19 ? 2 : 1;
    size_t impact_calls = c.impacted.empty() ? 0 : c.impact == 10 ? 2 : 1;
    EXPECT_EQ(spawned, launch_calls + impact_calls + 1) << c.attack_class;
  }
  // A launch selector byte past the 26 bodies stops the run.
  plant8(attacker + kUnitClassIndex, 30);
  launch_row(30, kAttackLaunchBodies + 1);
  EXPECT_FATAL(attack(2, 2, 4, 2), "jumped to 0x0000001a");
}

TEST_F(PlayAttackEffectTest, EveryLaunchRowStartsItsOwnEffects) {
  // Class 6 has no impact stage: what is spawned is the launch and the
  // target's own result, which shows the impact style the row left.
  const std::string plain = "SpawnModelsKind18WithParticlesKind51AtCell(4,2";
  const std::string style1 = "SpawnParticlesKind60TowardCell(2,2,4,2,1", style2 = "SpawnParticlesKind60AtCell(4,2",
                    style3 = "SpawnModelsKind17And43AtCell(4,2";
  const std::string toward = "SpawnModelTowardCell(2,2,4,2,10,255";
  struct Case {
    int row;
    std::vector<std::string> spawned;
  };
  const Case cases[] = {
      {2, {style3}},
      {3, {"SpawnParticlesKind50AtCell(2,2,0", "SpawnModelsKind20AtCell(2,2", "SpawnModelKind5AtCell(2,2",
           "SpawnEffectKind13AtCell(2,2,2", style1}},
      {4, {"SpawnParticlesKind47AtCell(2,2", style1}},
      {6, {"SpawnParticlesKind32FromUnit(2,2,4,2,1,0", plain}},
      {8, {"SpawnParticlesKind69FromUnit(2,2,4,2,10,1", plain}},
      {9, {plain}},
      {10, {"SpawnModelsKind15And11FromUnit(2,2,4,2,10,1", plain}},
      {11, {"SpawnModelsKind12And1TowardCell(2,2,4,2", plain}},
      {12, {"SpawnModelsKind61FromUnit(2,2,4,2,0", style1}},
      {14, {"SpawnParticlesKind49FromUnit(2,2,4,2,10", style2}},
      {15, {"SpawnModelTowardCell(2,2,4,2,10,0", style1}},
      {16, {toward, toward, toward, toward, toward, style1}},
      {17, {"SpawnModelsKind6FromUnit(2,2,4,2,1", plain}},
      {19, {"SpawnModelsKind15And11FromUnit(2,2,4,2,9,1", "SpawnModelsKind15And11FromUnit(2,2,4,2,9,1", plain}},
      {20, {"SpawnModelsKind15And11FromUnit(2,2,4,2,9,1", plain}},
      {22, {"SpawnParticlesKind70And71FromUnit(2,2,4,2,1", plain}},
      {23, {"SpawnModelsKind1FromUnit(2,2,4,2", plain}},
      {24, {"SpawnModelsKind38TowardCell(2,2,4,2", plain}},
      {25, {"SpawnModelsKind11And15FromUnit(2,2,4,2", plain}},
      {26, {"SpawnModelsKind15And11FromUnit(2,2,4,2,5,1", plain}},
  };
  plant8(attacker + kUnitClassIndex, 6);
  for (const Case& c : cases) {
    journal.clear();
    launch_row(6, static_cast<uint8_t>(c.row));
    EXPECT_EQ(attack(2, 2, 4, 2), 1) << "row " << c.row;
    std::vector<std::string> spawned;
    for (const auto& e : journal)
      if (e.rfind("Spawn", 0) == 0) spawned.push_back(e);
    ASSERT_EQ(spawned.size(), c.spawned.size()) << "row " << c.row;
    for (size_t i = 0; i < spawned.size(); ++i)
      EXPECT_EQ(spawned[i].rfind(c.spawned[i], 0), 0u) << "row " << c.row << ": " << spawned[i];
  }
}

TEST_F(PlayAttackEffectTest, EveryImpactEntrySpawnsAtTheTarget) {
  launch_row(kClass, 26);
  const std::string launched = "SpawnModelsKind15And11FromUnit(2,2,4,2,5,1";
  const std::string plain = "SpawnModelsKind18WithParticlesKind51AtCell(4,2";
  struct Case {
    int entry;
    std::vector<std::string> impact;
  };
  const Case cases[] = {
      {2, {"SpawnParticleRowKind50AtCell(4,2,0,1"}},
      {4, {"SpawnModelsKind8AtCell(4,2"}},
      {5, {"SpawnModelsKind24AtCell(4,2"}},
      {6, {"SpawnModelsKind72AtCell(4,2,150", "SpawnParticlesKind75AtCell(4,2"}},
      {9, {"SpawnParticlesKind9AtCell(4,2"}},
      {13, {"SpawnParticlesKind50AtCell(4,2,0", "SpawnModelsKind20AtCell(4,2", "SpawnModelKind5AtCell(4,2"}},
      {14, {}},
      {16, {}},
  };
  for (const Case& c : cases) {
    journal.clear();
    impact_entry(kClass, static_cast<uint8_t>(c.entry));
    EXPECT_EQ(attack(2, 2, 4, 2), 1) << "entry " << c.entry;
    std::vector<std::string> expected{launched};
    expected.insert(expected.end(), c.impact.begin(), c.impact.end());
    expected.push_back(plain);
    std::vector<std::string> spawned;
    for (const auto& e : journal)
      if (e.rfind("Spawn", 0) == 0) spawned.push_back(e);
    ASSERT_EQ(spawned.size(), expected.size()) << "entry " << c.entry;
    for (size_t i = 0; i < spawned.size(); ++i)
      EXPECT_EQ(spawned[i].rfind(expected[i], 0), 0u) << "entry " << c.entry << ": " << spawned[i];
  }
}

// The map sweep of entry 4 takes the class bytes 80 to 94 with a unit on
// them, both ends included (the marked target among them). A cell without a
// unit is passed over; the target scan before it refuses one of 90 to 93, so
// 85 stands for it.
TEST_F(PlayAttackEffectTest, TheMapSweepImpactTakesTheMarkedCellsWithAUnit) {
  const struct {
    int32_t x;
    uint8_t mark;
    bool unit;
  } cells[] = {{0, 79, true}, {1, 80, true}, {2, 94, true}, {3, 95, true}, {4, 85, false}};
  for (const auto& c : cells) {
    if (c.unit) place_unit(20 + static_cast<uint32_t>(c.x), c.x, 5, 0, kOtherType, 5);
    mark(c.x, 5, c.mark);
  }
  launch_row(kClass, 26);
  impact_entry(kClass, 4);
  EXPECT_EQ(attack(2, 2, 4, 2), 1);
  EXPECT_EQ(spawned("SpawnModelsKind8AtCell", 2), (std::vector<std::string>{"(4,2)", "(1,5)", "(2,5)"}));
}

TEST_F(PlayAttackEffectTest, ASecondLaunchPointLeftUnresolvedStopsNamingItsEntry) {
  plant8(attacker + kUnitClassIndex, kClass);
  launch_row(kClass, 19);
  sequence_image_data().launch_point_names[1] = 0;
  EXPECT_FATAL(attack(2, 2, 4, 2), "sequences.launch_point_names[1]");
}

TEST_F(PlayAttackEffectTest, CellScansOfTheLaunchCountTheCellsTheyServe) {
  mark(4, 2, 0);
  for (int32_t n = 0; n < 7; ++n) {
    place_unit(10 + static_cast<uint32_t>(n), n, 4, 0, kOtherType, 5);
    mark(n, 4, static_cast<uint8_t>(80 + n));
  }
  mark(7, 4, 85);  // no unit: not served
  mark(7, 3, 85);  // nor here, before the others: the scan goes on past it
  launch_row(kClass, 12);
  EXPECT_EQ(attack(2, 2, 4, 2), 1);
  const auto served = entries("SpawnModelsKind61FromUnit");
  ASSERT_EQ(served.size(), 7u);
  EXPECT_EQ(spawned("SpawnModelsKind61FromUnit", 5),
            (std::vector<std::string>{"(2,2,0,4,0)", "(2,2,1,4,0)", "(2,2,2,4,0)", "(2,2,3,4,1)", "(2,2,4,4,1)",
                                      "(2,2,5,4,1)", "(2,2,6,4,2)"}));
}

// A hit target of a type that covers several cells: particles from the
// attacker with count 2, and its own models unless the launch left style 1
// or 3; style 2 shows only its particles at the cell.
TEST_F(PlayAttackEffectTest, AWideTargetsResultFollowsTheImpactStyle) {
  plant8(type_record(kOtherType) + kTypeMultiCell, 1);
  plant8(attacker + kUnitClassIndex, 6);
  using Calls = std::vector<std::string>;
  const Calls toward{"(2,2,4,2,2)"}, models{"(4,2)"};
  struct Case {
    int row;
    Calls toward, models, at_cell;
  } const cases[] = {{9, toward, models, {}}, {4, toward, {}, {}}, {2, toward, {}, {}}, {14, {}, {}, {"(4,2)"}}};
  for (const Case& c : cases) {
    journal.clear();
    launch_row(6, static_cast<uint8_t>(c.row));
    EXPECT_EQ(attack(2, 2, 4, 2), 1) << "row " << c.row;
    EXPECT_EQ(spawned("SpawnParticlesKind60TowardCell", 5), c.toward) << "row " << c.row;
    EXPECT_EQ(spawned("SpawnModelsKind18AtCell", 2), c.models) << "row " << c.row;
    EXPECT_EQ(spawned("SpawnParticlesKind60AtCell", 2), c.at_cell) << "row " << c.row;
  }
}

// Each label stands where its cell's ground object projects to; a cell that
// does not project keeps its label's x and puts it on row 0.
TEST_F(PlayAttackEffectTest, TheLabelsStandWhereTheirCellsProject) {
  plant32(object(4, 2) + kCellObjectZ, 700);
  projected_row = 55;
  EXPECT_EQ(attack(2, 2, 4, 2), 1);
  EXPECT_EQ(entries("ProjectToScreen"), (std::vector<std::string>{"ProjectToScreen(12800,6400,700)"}));
  EXPECT_EQ(ctx.read_i32(kAttackLabelX), 128);
  EXPECT_EQ(ctx.read_i32(kAttackLabelY), 55);

  journal.clear();
  projects = false;
  plant32(kAttackLabelX, 31);
  plant32(kAttackLabelY, 77);
  EXPECT_EQ(attack(2, 2, 4, 2), 1);
  EXPECT_EQ(ctx.read_i32(kAttackLabelX), 31);
  EXPECT_EQ(ctx.read_i32(kAttackLabelY), 0);
}

TEST_F(PlayAttackEffectTest, OneCellAttacksHaveNoActingUnit) {
  for (const auto& [decoration, expected_class] : {std::pair{0, 36}, {2, 37}, {3, 36}}) {
    journal.clear();
    sounds.clear();
    set_byte(4, 2, kCellDecorKind, static_cast<uint8_t>(decoration));
    class_sound(expected_class, "area");
    EXPECT_EQ(attack(4, 2, 4, 2, 0, 5), 1);
    EXPECT_TRUE(entries("CreateUnitModel").empty());
    EXPECT_TRUE(entries("ReleaseUnitModel").empty());
    EXPECT_EQ(guest_text(kSequenceHeadlineText), "");
    EXPECT_EQ(sounds.front(), "8/area.wav:" + std::to_string(expected_class));
    EXPECT_TRUE(entries("MoveCameraToward").empty());
    EXPECT_TRUE(entries("FocusCameraOnUnit").empty());
  }
}

// Only the map's cells are scanned: a marked cell just past the last is not
// a target (it would have no unit and fail the scan).
TEST_F(PlayAttackEffectTest, TheScanEndsWithTheMap) {
  plant8(cell(0, 8) + kCellClass, 93);
  EXPECT_EQ(attack(2, 2, 4, 2), 1);
  EXPECT_EQ(guest_text(kAttackLabelText), "");
  EXPECT_EQ(ctx.read8(kAttackLabelState), 3);
}

// A map of one cell is scanned too.
TEST_F(PlayAttackEffectTest, AOneCellMapIsScanned) {
  plant_map(1, 1);
  place_unit(2, 0, 0, 0, kOtherType, 5);
  mark(0, 0, 91);
  EXPECT_EQ(attack(0, 0, 0, 0, 0, 5), 1);
  EXPECT_EQ(guest_text(kAttackLabelText), "miss");
  EXPECT_EQ(ctx.read8(kAttackLabelState), 1);
}

TEST_F(PlayAttackEffectTest, TheHeadlineNeedsANumberAndAPlayersUnit) {
  const std::vector<std::tuple<int32_t, uint8_t, std::string>> cases = {
      {3, 1, "Unit1 bank17 3 bank18"}, {0, 1, ""}, {-1, 1, ""}, {3, 255, ""}};
  for (const auto& [number, owner, expected] : cases) {
    plant_cstr(kSequenceHeadlineText, "old");
    plant8(attacker + kUnitOwner, owner);
    attack(2, 2, 4, 2, 0, number);
    EXPECT_EQ(guest_text(kSequenceHeadlineText), expected) << number << " " << int(owner);
  }
  plant8(attacker + kUnitOwner, 1);
  bank[17] = std::string(200, 'b');
  attack(2, 2, 4, 2, 0, 3);
  EXPECT_EQ(guest_text(kSequenceHeadlineText).size(), kSequenceHeadlineSize - 1);
}

TEST_F(PlayAttackEffectTest, AFailedScanRestoresTheBankAndLoadsNoSound) {
  place_unit(3, 6, 6, 0, kOtherType, 5);
  plant16(cell(6, 6) + kCellOccupantId, 0xFFFF);
  mark(6, 6, 90);
  play_length = 6.0f;
  EXPECT_EQ(attack(2, 2, 4, 2), 0);
  EXPECT_EQ(text_bank, 1);
  EXPECT_EQ(ctx.read_i32(kAttackLabelCount), -1);
  EXPECT_TRUE(sounds.empty());
  EXPECT_TRUE(entries("FreeSoundChecked").empty());
  EXPECT_EQ(entries("ReleaseUnitModel"), (std::vector<std::string>{"ReleaseUnitModel(1)"}));

  // An attacker of type 55 keeps its model.
  journal.clear();
  plant8(attacker + kUnitTypeIndex, 55);
  EXPECT_EQ(attack(2, 2, 4, 2), 0);
  EXPECT_TRUE(entries("ReleaseUnitModel").empty());
}

TEST_F(PlayAttackEffectTest, AFatalImpactFreesTheLoadedSounds) {
  impact_entry(kClass, 8);
  failing_spawners.insert("SpawnParticleAndModelKind51And34AtPoint");
  set_byte(4, 2, kCellClass, 93);
  plant32(object(4, 2) + kCellObjectZ, 1000);
  EXPECT_EQ(attack(2, 2, 4, 2), 0);
  EXPECT_EQ(spawned("SpawnParticleAndModelKind51And34AtPoint", 4), (std::vector<std::string>{"(12800,6400,1640,0)"}));
  EXPECT_EQ(entries("FreeSoundChecked"), (std::vector<std::string>{"FreeSoundChecked(4)", "FreeSoundChecked(5)"}));
  EXPECT_EQ(text_bank, 1);
  EXPECT_EQ(ctx.read_i32(kAttackLabelCount), -1);

  // A target whose ground object id names none has no height for the
  // particle: the impact fails before its spawner.
  journal.clear();
  failing_spawners.clear();
  plant16(cell(4, 2) + kCellGroundObjectId, 0x7000);
  EXPECT_EQ(attack(2, 2, 4, 2), 0);
  EXPECT_TRUE(entries("SpawnParticleAndModelKind51And34AtPoint").empty());
  EXPECT_EQ(ctx.read_i32(kAttackLabelCount), -1);
}

TEST_F(PlayAttackEffectTest, ACinematicAttackOnAnEmptyCellEndsBeforeAnySound) {
  EXPECT_EQ(attack(2, 2, 5, 5, 1), 0);
  EXPECT_TRUE(sounds.empty());
  EXPECT_EQ(text_bank, 1);
  EXPECT_TRUE(entries("MoveCameraToward").empty());
}

// A one-cell attack has no acting unit: in a network game the cinematic
// camera takes the attacker's view, framed as for an ordinary unit and at the
// ground objects' own height, since there is no unit to give a size.
TEST_F(PlayAttackEffectTest, ACinematicOneCellAttackFramesWithoutAnActingUnit) {
  game_mode = 2;
  local_player = 1;
  EXPECT_EQ(attack(4, 2, 4, 2, 1), 1);
  EXPECT_EQ(entries("GetClearHeightAt"), (std::vector<std::string>{"GetClearHeightAt(12800,6400,0)"}));
  EXPECT_EQ(entries("MoveCameraToward"), (std::vector<std::string>{"MoveCameraToward(12800,6400,1,12800,6400,0)"}));
}

TEST_F(PlayAttackEffectTest, TheCinematicCameraLooksFromBehindTheAttackerOrTheTarget) {
  // Game mode 2: the local player's unit gets the attacker's view.
  game_mode = 2;
  local_player = 1;
  EXPECT_EQ(attack(2, 2, 4, 2, 1), 1);
  // Eye 2400 behind the source at the size height 320, through the clearance.
  EXPECT_EQ(entries("GetClearHeightAt"), (std::vector<std::string>{"GetClearHeightAt(4000,6400,320)"}));
  EXPECT_EQ(entries("MoveCameraToward"), (std::vector<std::string>{"MoveCameraToward(4000,6400,321,12800,6400,320)"}));

  journal.clear();
  local_player = -1;
  attack(2, 2, 4, 2, 1);
  EXPECT_EQ(entries("MoveCameraToward"), (std::vector<std::string>{"MoveCameraToward(15200,6400,321,6400,6400,320)"}));

  // Other modes draw the view: below the threshold the target's.
  journal.clear();
  game_mode = 1;
  random_value = 7.0;
  attack(2, 2, 4, 2, 1);
  EXPECT_EQ(entries("MoveCameraToward"), (std::vector<std::string>{"MoveCameraToward(4000,6400,321,12800,6400,320)"}));
  journal.clear();
  random_value = 5.0;  // at the threshold: not below it
  attack(2, 2, 4, 2, 1);
  EXPECT_EQ(entries("MoveCameraToward"), (std::vector<std::string>{"MoveCameraToward(4000,6400,321,12800,6400,320)"}));
  journal.clear();
  random_value = 4.9;
  attack(2, 2, 4, 2, 1);
  EXPECT_EQ(entries("MoveCameraToward"), (std::vector<std::string>{"MoveCameraToward(15200,6400,321,6400,6400,320)"}));

  // A target 960 higher: the eye drops by the slope 960 / 6400 over 4800.
  journal.clear();
  random_value = 7.0;
  plant32(object(4, 2) + kCellObjectZ, 960);
  attack(2, 2, 4, 2, 1);
  EXPECT_EQ(entries("MoveCameraToward"), (std::vector<std::string>{"MoveCameraToward(4000,6400,-399,12800,6400,1280)"}));
}

TEST_F(PlayAttackEffectTest, ThePlainCameraMovesOnlyForAUnitOfNoPlayer) {
  EXPECT_EQ(attack(2, 2, 4, 2), 1);
  EXPECT_TRUE(entries("ProjectToScreen").size() == 1u);  // only the label
  plant8(attacker + kUnitOwner, 255);

  struct Case {
    int32_t row, view_mode, height, view_clear;
    std::string move;
  };
  const Case cases[] = {
      {50, 1, 0, 1, ""},                                             // both in view
      {50, 4, 0, 1, "FocusCameraOnUnit(4,2,5,3,1,1)"},               // view mode 4: close framing
      {20, 1, 4800, 1, "FocusCameraOnUnit(4,2,5,3,1,1)"},            // the source's row 20 is out
      {20, 1, 4801, 1, "MoveCameraToward(3200,6400,1920,12800,6400,320)"},  // far view
      {100, 1, 0, 1, "FocusCameraOnUnit(4,2,5,3,1,1)"},
      {50, 1, 0, 0, "FocusCameraOnUnit(4,2,5,3,1,1)"},               // hidden by the scenery
  };
  for (const Case& c : cases) {
    journal.clear();
    projected_row = c.row;
    view_mode = c.view_mode;
    view_clear = c.view_clear;
    set_height(4, 2, c.height);
    attack(2, 2, 4, 2);
    std::vector<std::string> moves = entries("FocusCameraOnUnit");
    for (const auto& m : entries("MoveCameraToward")) moves.push_back(m);
    EXPECT_EQ(moves, c.move.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.move})
        << c.row << " " << c.view_mode << " " << c.height;
  }
  // The target has no lowest row: even the lowest row there is counts as in
  // view, so with the source in view the camera stays.
  journal.clear();
  set_height(4, 2, 0);
  view_mode = 1;
  view_clear = 1;
  row_at_x[12800] = INT32_MIN;  // the target's ground object
  projected_row = 50;
  attack(2, 2, 4, 2);
  EXPECT_TRUE(entries("FocusCameraOnUnit").empty());
  EXPECT_TRUE(entries("MoveCameraToward").empty());
  row_at_x.clear();

  // An empty target cell nearby frames the attacker.
  journal.clear();
  set_height(4, 2, 0);
  projected_row = 100;
  mark(4, 2, 0);
  plant16(cell(4, 2) + kCellOccupantId, 0xFFFF);
  attack(2, 2, 4, 2);
  EXPECT_EQ(entries("FocusCameraOnUnit"), (std::vector<std::string>{"FocusCameraOnUnit(2,2,9,5,1,1)"}));

  // Either cell without its ground object: the camera stays.
  for (const auto& [x, y] : {std::pair{4, 2}, {2, 2}}) {
    journal.clear();
    const uint16_t kept = ctx.read16(cell(x, y) + kCellGroundObjectId);
    plant16(cell(x, y) + kCellGroundObjectId, 0x7000);
    attack(2, 2, 4, 2);
    EXPECT_TRUE(entries("FocusCameraOnUnit").empty()) << x;
    EXPECT_TRUE(entries("MoveCameraToward").empty()) << x;
    plant16(cell(x, y) + kCellGroundObjectId, kept);
  }
}

TEST_F(PlayAttackEffectTest, TheSummoningImpactPlacesAUnitAndKeepsTheAttackModel) {
  impact_entry(kClass, 7);
  play_length = 6.0f;
  failing_spawners.insert("SpawnParticlesKind9AtCell");
  plant32(kReplacementFlag, 0);
  EXPECT_EQ(attack(2, 2, 4, 2), 1);
  EXPECT_EQ(entries("PlaceUnitNear"), (std::vector<std::string>{"PlaceUnitNear(2,24,4,2,0)"}));
  EXPECT_EQ(entries("RecomputeUnitVisibility"), (std::vector<std::string>{"RecomputeUnitVisibility(2)"}));
  EXPECT_EQ(entries("SetUnitModelSlot"), (std::vector<std::string>{"SetUnitModelSlot(1,11)"}));
  EXPECT_EQ(ctx.read32(kReplacementFlag), 1u);
  EXPECT_TRUE(entries("UpdateModelSlot").empty());
  EXPECT_EQ(entries("ReleaseUnitModel").size(), 1u);

  // Without an acting unit the model-slot step is left out.
  journal.clear();
  impact_entry(36, 7);
  class_sound(36, "area");
  EXPECT_EQ(attack(4, 2, 4, 2), 1);
  EXPECT_TRUE(entries("SetUnitModelSlot").empty());

  // A failed visibility pass ends the attack.
  journal.clear();
  visibility_result = 0;
  EXPECT_EQ(attack(2, 2, 4, 2), 0);
}

TEST_F(PlayAttackEffectTest, TheBlockImpactDecoratesNineCellsAroundTheTarget) {
  impact_entry(kClass, 15);
  set_height(4, 2, 640);
  EXPECT_EQ(attack(2, 2, 4, 2), 1);
  EXPECT_EQ(entries("PlaceCellDecoration1"),
            (std::vector<std::string>{"PlaceCellDecoration1(3,2,3,640)", "PlaceCellDecoration1(3,1,3,640)",
                                      "PlaceCellDecoration1(3,3,3,640)", "PlaceCellDecoration1(5,2,3,640)",
                                      "PlaceCellDecoration1(5,1,3,640)", "PlaceCellDecoration1(5,3,3,640)",
                                      "PlaceCellDecoration1(4,2,4,640)", "PlaceCellDecoration1(4,1,3,640)",
                                      "PlaceCellDecoration1(4,3,3,640)"}));
}

TEST_F(PlayAttackEffectTest, TargetResultsByState) {
  place_unit(3, 5, 2, 0, 12, 5);
  place_unit(4, 6, 2, 0, 12, 5);
  place_unit(5, 7, 2, 0, 16, 5);
  place_unit(6, 1, 1, 0, 13, 5);
  plant8(type_record(12) + kTypeKind, 2);
  plant8(type_record(12) + kTypeMovement, 12);
  plant8(type_record(13) + kTypeKind, 2);
  plant8(type_record(13) + kTypeMovement, 13);
  plant8(type_record(16) + kTypeMovement, 16);
  plant8(kUnits + kUnitRecordSize * 3 + kUnitReadiness, 3);
  mark(4, 2, 92);  // state 2 (range byte 0)
  mark(5, 2, 93);  // state 5
  mark(6, 2, 93);  // state 5
  mark(7, 2, 93);  // state 3 of a type with byte 7 = 16
  mark(1, 1, 93);  // state 5 of a type with byte 7 = 13
  EXPECT_EQ(attack(2, 2, 4, 2), 1);
  EXPECT_EQ(entries("ReplaceUnitOnCell"), (std::vector<std::string>{"ReplaceUnitOnCell(2,1,4)"}));
  EXPECT_EQ(spawned("SpawnParticlesKind60TowardCell", 5), (std::vector<std::string>{"(2,2,4,2,0)"}));
  EXPECT_EQ(spawned("SpawnModelsKind3AtCell", 3), (std::vector<std::string>{"(5,2,6)", "(6,2,0)"}));
  EXPECT_EQ(spawned("SpawnParticlesKind10AtCell", 3), (std::vector<std::string>{"(7,2,0)"}));
  EXPECT_EQ(spawned("SpawnModelsKind5AroundCell", 2), (std::vector<std::string>{"(1,1)"}));
  EXPECT_EQ(entries("SetInstanceState"),
            (std::vector<std::string>{"SetInstanceState(46,5)", "SetInstanceState(43,5)", "SetInstanceState(44,5)",
                                      "SetInstanceState(45,5)"}));
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "8/target.wav:81"), 1);
  // The target sound is freed with the others.
  EXPECT_EQ(entries("FreeSoundChecked").size(), 3u);

  // A state-3 target whose unit has gone is skipped; a state-5 target's ends
  // the attack.
  journal.clear();
  on_frame = [this] { plant16(cell(7, 2) + kCellOccupantId, 0xFFFF); };
  EXPECT_EQ(attack(2, 2, 4, 2), 1);
  EXPECT_TRUE(entries("SpawnParticlesKind10AtCell").empty());
  plant16(cell(7, 2) + kCellOccupantId, 5);
  journal.clear();
  on_frame = [this] { plant16(cell(5, 2) + kCellOccupantId, 0xFFFF); };
  EXPECT_EQ(attack(2, 2, 4, 2), 0);
  // The effects of the targets before it stay started.
  EXPECT_EQ(spawned("SpawnParticlesKind60TowardCell", 5), (std::vector<std::string>{"(2,2,4,2,0)"}));
  EXPECT_TRUE(entries("SpawnModelsKind3AtCell").empty());
}

// A type of range byte 3 gets its kind-50 particles at the unit's own cell,
// not the target cell, for every impact style but 2.
TEST_F(PlayAttackEffectTest, ARangeThreeTargetsParticlesStartAtItsUnitsOwnCell) {
  plant8(type_record(kOtherType) + kTypeKind, 3);
  plant8(target + kUnitCellX, 5);
  plant8(attacker + kUnitClassIndex, 6);
  using Calls = std::vector<std::string>;
  struct Case {
    int row;
    Calls own_cell, at_target;
  } const cases[] = {{9, {"(5,2)"}, {}}, {4, {"(5,2)"}, {}}, {2, {"(5,2)"}, {}}, {14, {}, {"(4,2)"}}};
  for (const Case& c : cases) {
    journal.clear();
    launch_row(6, static_cast<uint8_t>(c.row));
    EXPECT_EQ(attack(2, 2, 4, 2), 1) << "row " << c.row;
    EXPECT_EQ(spawned("SpawnParticlesKind50AtCell", 2), c.own_cell) << "row " << c.row;
    EXPECT_EQ(spawned("SpawnParticlesKind60AtCell", 2), c.at_target) << "row " << c.row;
  }
}

// Every state-2 target flies kind-50 or kind-60 particles by the unit on the
// last marked cell, whatever stands on its own cell.
TEST_F(PlayAttackEffectTest, EveryStateTwoTargetChoosesItsFlightByTheLastTargetUnit) {
  constexpr uint8_t kWide = 12, kNarrow = 13;
  plant8(type_record(kWide) + kTypeMultiCell, 1);
  const std::vector<std::string> both{"(2,2,5,2,0)", "(2,2,6,2,0)"};
  struct Case {
    uint8_t first, last;
    std::vector<std::string> kind50, kind60;
  } const cases[] = {{kWide, kNarrow, {}, both}, {kNarrow, kWide, both, {}}};
  for (const Case& c : cases) {
    journal.clear();
    place_unit(3, 5, 2, 0, c.first, 5);
    place_unit(4, 6, 2, 0, c.last, 5);
    mark(5, 2, 92);
    mark(6, 2, 92);
    EXPECT_EQ(attack(2, 2, 4, 2), 1);
    EXPECT_EQ(spawned("SpawnParticlesKind50TowardCell", 5), c.kind50);
    EXPECT_EQ(spawned("SpawnParticlesKind60TowardCell", 5), c.kind60);
  }
}

}  // namespace
}  // namespace game::exe::test

namespace game::exe::test {
namespace {

TEST_F(PlayAttackEffectTest, MissingCellsGroundObjectsAndUnitsAreNeverReadThroughNull) {
  // Off the map, or no acting unit on a source cell of its own: 0 at once.
  EXPECT_EQ(attack(2, 2, 9, 2), 0);
  EXPECT_EQ(attack(1, 1, 4, 2), 0);
  EXPECT_TRUE(sounds.empty());
  EXPECT_EQ(text_bank, 1);

  // A target cell without a ground object: the camera of a unit of no
  // player stays where it is, and the label has nowhere to go.
  plant8(attacker + kUnitOwner, 255);
  plant16(cell(4, 2) + kCellGroundObjectId, 0x7000);
  play_length = 3.0f;
  EXPECT_EQ(attack(2, 2, 4, 2), 0);
  EXPECT_TRUE(entries("MoveCameraToward").empty());
  EXPECT_TRUE(entries("FocusCameraOnUnit").empty());
  EXPECT_EQ(entries("ReleaseUnitModel").size(), 1u);
  EXPECT_EQ(entries("FreeSoundChecked").size(), 2u);  // class sound and voice
  EXPECT_EQ(ctx.read_i32(kAttackLabelCount), -1);
  EXPECT_EQ(text_bank, 1);
}

// The model is played once more after the labels unless the attacker is of
// the type that keeps none; a model that cannot play again ends the attack.
TEST_F(PlayAttackEffectTest, TheModelsReplayNeedsAModelAndEndsTheAttackWhenRefused) {
  play_length = 3.0f;
  EXPECT_EQ(attack(2, 2, 4, 2), 1);
  const size_t replays = entries("UpdateModelSlot").size();
  EXPECT_GE(replays, 1u);

  journal.clear();
  plant8(attacker + kUnitTypeIndex, attack::kUnkillableType);
  plant8(type_record(attack::kUnkillableType) + kTypeSizeClass, 2);
  EXPECT_EQ(attack(2, 2, 4, 2), 1);
  EXPECT_EQ(entries("UpdateModelSlot").size(), replays - 1);

  // A model-slot index of 0 by the closing: no replay, but the release.
  journal.clear();
  plant8(attacker + kUnitTypeIndex, kPlainType);
  plant32(kSequenceOverlayMode, 4);
  on_frame = [this] {
    if (ctx.read_i32(kSequenceOverlayMode) == 0) plant8(attacker + kUnitModelSlotIndex, 0);
  };
  EXPECT_EQ(attack(2, 2, 4, 2), 1);
  EXPECT_EQ(entries("UpdateModelSlot").size(), replays - 1);
  EXPECT_EQ(entries("ReleaseUnitModel").size(), 1u);
  on_frame = nullptr;

  journal.clear();
  GetPlaybackControl.install([this](recomp::GuestContext&, uint32_t) { return note("UpdateModelSlot"), 0u; });
  EXPECT_EQ(attack(2, 2, 4, 2), 0);
  EXPECT_EQ(entries("FreeSoundChecked").size(), 2u);
  EXPECT_EQ(text_bank, 1);
}

TEST_F(PlayAttackEffectTest, AFailedModelReleaseEndsTheAttackWithoutASecondRelease) {
  play_length = 3.0f;
  stand_in(ReleaseUnitModel, [this](recomp::GuestContext&, uint32_t unit) {
    return note("ReleaseUnitModel", unit_id(unit)), 0;
  });
  EXPECT_EQ(attack(2, 2, 4, 2), 0);
  EXPECT_EQ(entries("ReleaseUnitModel").size(), 1u);
  EXPECT_EQ(entries("FreeSoundChecked").size(), 2u);
  EXPECT_EQ(text_bank, 1);
}

}  // namespace
}  // namespace game::exe::test
