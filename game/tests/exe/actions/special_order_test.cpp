/*
 * Runs the special order in a small planted world, where the cell in front of the unit decides the
 * outcome: a unit there is pushed, a decoration is cleared, and otherwise the cell's tag picks an
 * effect and a script event follows. The fixture plants the effect tables and replaces scenes,
 * sounds and script calls with fakes that write to one journal, so tests can check both what ran
 * and in which order. The push tests extend it with a second unit in front, a budget of clear
 * steps and a frame counter. These counters and the planted memory carry over between orders, so a
 * test with several parts must set them again.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exe/effects/effects.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/actions/actions.h"
#include "exe/scenes/scene_tables.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/sequences/sequences.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/sequences/unit_sequences.h"
#include "exe/units/unit_occupancy.h"
#include "exe/units/unit_sounds.h"
#include "exe/units/unit_targets.h"
#include "exe/units/unit_values.h"
#include "rules/rules_fixture.h"

namespace game::exe {
namespace {

using recomp::GuestContext;
using test::RulesWorldTest;
using test::kRuleObjects;
using Journal = std::vector<std::string>;

// The position in this list is the effect number: the fixture writes entry e to dword e of
// kSpecialEffectTable, so reordering the list would give tags other effects.
constexpr uint32_t kEffectStarts[17] = {0x46dd67, 0x46dd88, 0x46ddc1, 0x46de06, 0x46de4b, 0x46de90,
                                        0x46ded9, 0x46df16, 0x46df51, 0x46df86, 0x46dfb7, 0x46dfe8,
                                        0x46e015, 0x46e046, 0x46e084, 0x46e0bf, 0x46e112};

// Unit 1 stands at (2, 2) and looks at (3, 2), the cell whose tag, decoration or occupant the
// tests change. Tests replace single fakes again when they need another answer.
class RulesSpecialOrderTest : public RulesWorldTest {
 protected:
  RulesSpecialOrderTest() {
    fresh_map();
    plant32(kMissionScriptBlock, 7);
    // Tag 11 + k runs effect k % 17 (entry k % 17 of the dword table names effect k % 17).
    for (uint32_t e = 0; e < 17; ++e) plant32(kSpecialEffectTable + 4 * e, kEffectStarts[e]);
    // The 60 bytes serve tags 11 to 70. Tag 12 has k = 1 and gets effect 1, tag 27 has k = 16 and
    // gets the last one, and tag 28 wraps round to effect 0. Tag 71 lies just past them.
    for (uint32_t k = 0; k < 60; ++k) plant8(kSpecialTagBytes + k, static_cast<uint8_t>(k % 17));
    actor = add_unit(1, 2, 2, 1, 0);
    plant8(actor + kUnitFacing, 2);  // looks at (3, 2)
    // Objects are 32 bytes apart, the same stride fresh_map uses when it plants their positions.
    // The two must agree or the order would read another cell's object.
    stand_in(GetCellObject, [](GuestContext&, uint32_t id) { return kRuleObjects + 32 * id; });
    stand_in(PlayUnitSound, [this](GuestContext&, uint32_t x, uint32_t y, uint32_t k) {
      return note("Sound", x, y, k), 1;
    });
    stand_in(PlayObjectEventSequence, [this](GuestContext&, uint32_t x, uint32_t y, uint32_t nx, uint32_t ny,
                                             int32_t a, int32_t b) { return note("Message", x, y, nx, ny, a, b), 1; });
    // The letter is written as an offset from 'A', so Event(0,..) to Event(3,..) are the variables
    // A to D.
    stand_in(SetScriptEventVar, [this](GuestContext&, uint32_t letter, int32_t v) {
      return note("Event", letter - 'A', v), 1;
    });
    stand_in(RunScript, [this](GuestContext&, int32_t block) { return note("RunScript", block), 1; });
    stand_in(PlayActionSequence8, [this](GuestContext&, uint32_t nx, uint32_t ny, int32_t v, uint32_t, uint32_t) {
      return note("Toggle", nx, ny, v), 1;
    });
    stand_in(PlaceCellDecoration1, [this](GuestContext&, int32_t x, int32_t y, int32_t n, int32_t z) {
      note("Decoration1", x, y, n, z);
    });
    // Answers 0 on purpose: the case for tag 26 expects the order to answer 1 even though this
    // scene fails.
    stand_in(PlayActionSequence9, [this](GuestContext&, uint32_t, uint32_t, uint32_t, uint32_t) {
      return note("Particles"), 0;
    });
    stand_in(PlayDecorationRemovalSequence, [this](GuestContext&, uint32_t x, uint32_t y, int32_t a, int32_t b) {
      return note("RemovalScene", x, y, a, b), 1;
    });
    stand_in(RemoveMapDecoration, [this](GuestContext&, int32_t n) { return note("RemoveDecoration", n), 1; });
    stand_in(PlayActionSequence10, [this](GuestContext&, uint32_t x, uint32_t y) { return note("Cleared", x, y), 1; });
    // 300 does not fit the byte field it ends up in: 300 - 256 = 44, the value the pick-up test
    // expects for tag 12.
    stand_in(GetUnitClassValue, [](GuestContext&, uint32_t) { return 300u; });
  }
  // An 8 x 8 map whose cells have ground objects 3200 apart.
  void fresh_map() {
    // Tests also call this halfway to start over. They then add their units again and repeat what
    // they had planted on them and on the cells.
    make_map(8, 8);
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x) {
        // Each cell gets its own object id, y * 8 + x, so (3, 2) has object 19. Its planted
        // position is then (9600, 6400).
        plant16(cell(x, y) + kCellGroundObjectId, static_cast<uint16_t>(y * 8 + x));
        plant32(kRuleObjects + 32 * (y * 8 + x) + kObjectX, static_cast<uint32_t>(3200 * x));
        plant32(kRuleObjects + 32 * (y * 8 + x) + kObjectY, static_cast<uint32_t>(3200 * y));
      }
  }
  // Clears the journal first, so a test sees the entries of this one order.
  int32_t order() {
    journal.clear();
    return call(ExecuteSpecialOrder, actor);
  }
  void tag(uint8_t t) { plant8(cell(3, 2) + kCellMarker, t); }
  uint8_t front_tag() { return ctx.read8(cell(3, 2) + kCellMarker); }
  uint32_t actor = 0;
};

TEST_F(RulesSpecialOrderTest, PickUpsAndTheirEvent) {
  // Starting values for the counters below. The +28 byte starts at 6 and must stay there, while
  // +27 starts at 5 and has room for one more step.
  plant8(actor + 26, 2);
  plant8(actor + 27, 5);
  plant8(actor + 28, 6);
  plant8(actor + 29, 4);
  struct Case {
    uint8_t tag;
    const char* message;  // the character code of the message
    uint32_t field;
    uint8_t want;
  };
  // Tags 13..15 raise a mission value instead (below); 22 has the message only.
  const Case cases[] = {
      {12, "Message(2,2,3,2,69,49)", kUnitClassValue, 44},  // 300 as a byte
      {16, "Message(2,2,3,2,69,51)", 27, 6},                  // +27 below 6 rises, +28 at 6 stays
      {17, "Message(2,2,3,2,69,52)", 26, 3},
      {18, "Message(2,2,3,2,69,53)", 29, 5},
      {19, "Message(2,2,3,2,69,56)", 58, 4},
      {20, "Message(2,2,3,2,69,65)", 52, 1},
      {21, "Message(2,2,3,2,69,57)", 50, 1},
      {22, "Message(2,2,3,2,69,66)", 29, 5},
      {23, "Message(2,2,3,2,69,67)", 42, 1},
      {13, "Message(2,2,3,2,69,50)", 29, 5},
      {14, "Message(2,2,3,2,69,54)", 29, 5},
      {15, "Message(2,2,3,2,69,55)", 29, 5},
  };
  // All cases run on the same unit, so changes add up: tag 18 raises +29 from 4 to 5, and the
  // later cases that name +29 check that it is still 5.
  for (const Case& c : cases) {
    tag(c.tag);
    EXPECT_EQ(order(), 1);
    EXPECT_EQ(journal_of("Sound"), Journal{"Sound(2,2,9)"});
    EXPECT_EQ(journal_of("Message"), Journal{c.message});
    EXPECT_EQ(ctx.read8(actor + c.field), c.want) << int{c.tag};
    EXPECT_EQ(front_tag(), 0);
    // B and C carry the cell in front, (3, 2). D carries its tag as it is after the effect, here 0
    // because the pick-up was used up.
    EXPECT_EQ(journal_of("Event"), (Journal{"Event(0,4)", "Event(1,3)", "Event(2,2)", "Event(3,0)"}));
  }
  // The loop looks at one field per tag, so these two bytes, which no case names, are checked
  // after it.
  EXPECT_EQ(ctx.read8(actor + 28), 6);
  EXPECT_EQ(ctx.read8(actor + 51), 1);
  // Effect 1 is a message without a sound.
  tag(11);
  order();
  EXPECT_TRUE(journal_of("Sound").empty());
}

TEST_F(RulesSpecialOrderTest, MissionValuePickUps) {
  int32_t value = 5;
  // Value 10 is the one that exists here. A pick-up that asked for another number would get -1 and
  // fail to store, leaving the total unchanged.
  stand_in(GetMissionValue, [&](GuestContext&, uint32_t n) { return n == 10 ? value : -1; });
  stand_in(SetMissionValue, [&](GuestContext&, uint32_t n, int32_t v) { return n == 10 ? (value = v, 1) : 0; });
  for (const auto& [t, add] : {std::pair<uint8_t, int32_t>{13, 50}, {14, 20}, {15, 10}}) {
    // The total runs on through the loop: 5 + 50 = 55, then 75, then 85.
    const int32_t before = value;
    tag(t);
    order();
    EXPECT_EQ(value, before + add) << int{t};
  }
}

TEST_F(RulesSpecialOrderTest, TogglesDecorationSceneAndTagsWithoutEffect) {
  struct Case {
    uint8_t tag;
    Journal effect;
    uint8_t after;
  };
  // The height from which the decoration's 840 follows: it is placed 160 below the planted 1000.
  plant32(cell(3, 2) + kCellGroundHeight, 1000);
  // Tags 24 and 25 turn into 37 and 36. The number in the scene, 0 or 1, tells the two directions
  // apart.
  const Case cases[] = {
      {24, {"Toggle(3,2,0)"}, 37},
      {25, {"Toggle(3,2,1)"}, 36},
      {26, {"Decoration1(3,2,6,840)", "Particles()"}, 71},  // a failing scene is only logged
      {27, {"RemovalScene(3,2,2,2)"}, 27},
      {71, {}, 71},  // 71 and above, and 0..9: no effect, but the event
      {9, {}, 9},
  };
  for (const Case& c : cases) {
    tag(c.tag);
    EXPECT_EQ(order(), 1);
    Journal effect;
    // The script event and the script run follow every tag here, even one without an effect, so
    // they are filtered out before comparing and the event is checked on its own.
    for (const auto& e : journal)
      if (e.rfind("Event", 0) != 0 && e.rfind("RunScript", 0) != 0) effect.push_back(e);
    EXPECT_EQ(effect, c.effect) << int{c.tag};
    EXPECT_EQ(front_tag(), c.after);
    EXPECT_EQ(journal_of("Event").back(), "Event(3," + std::to_string(c.after) + ")");
  }
  // Tag 10 becomes 11, 12 or 13 first.
  draws = {12};
  tag(10);
  order();
  // The draw is asked for with start 11 and count 3, which covers 11 to 13. The planted answer 12
  // then behaves as tag 12 does: message 49 and a cleared tag.
  EXPECT_EQ(draws_asked.back(), std::make_pair(11, 3));
  EXPECT_EQ(journal_of("Message"), Journal{"Message(2,2,3,2,69,49)"});
  EXPECT_EQ(journal_of("Event").back(), "Event(3,0)");
}

TEST_F(RulesSpecialOrderTest, FacingOffTheMapOrADecorationInFront) {
  // With the map 8 cells wide, looking east from x = 7 points at x = 8. The order answers 0 for
  // this, but ClearDecorationAhead answers 1, as having nothing to clear is no failure.
  plant8(actor + kUnitCellX, 7);  // facing off the map
  EXPECT_EQ(order(), 0);
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(call(ClearDecorationAhead, actor), 1);
  EXPECT_TRUE(journal.empty());

  plant8(actor + kUnitCellX, 2);
  plant8(cell(3, 2) + kCellDecorKind, 2);
  plant8(cell(3, 2) + kCellDecorIndex, 6);
  plant8(cell(3, 2) + kCellDecorCounter, 3);
  // A pick-up tag is planted under the decoration to show that the decoration is handled first and
  // ends the order.
  tag(12);
  EXPECT_EQ(order(), 1);
  EXPECT_EQ(journal, (Journal{"RemoveDecoration(6)", "Cleared(3,2)"}));  // no tag effect, no event
  // Kind 255 marks the cell as having no decoration, and the counter goes back to 0 with it.
  EXPECT_EQ(ctx.read8(cell(3, 2) + kCellDecorKind), 255);
  EXPECT_EQ(ctx.read8(cell(3, 2) + kCellDecorCounter), 0);
}

// Puts unit 2, of another owner, on the cell in front, so the same order now pushes. The fakes
// keep occupancy up to date and count frames, which lets tests check the length of each phase.
class RulesPushTest : public RulesSpecialOrderTest {
 protected:
  RulesPushTest() {
    pushed = add_unit(2, 3, 2, 1, 1);
    plant8(pushed + kUnitInstance, 40);
    stand_in(GetUnitSizeScaled, [](GuestContext&, uint32_t) { return 320; });
    // Positions are divided by 3200, the cell spacing, so the journal shows cells. The heights
    // stay as they are.
    stand_in(MoveCameraToward, [this](GuestContext&, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                                      int32_t f) { return note("Camera", a / 3200, b / 3200, c, d / 3200, e / 3200, f), 1; });
    stand_in(PlayUnitSoundStart, [this](GuestContext&) { return note("SoundStart"), 1; });
    stand_in(PlayUnitSoundStop, [this](GuestContext&) { return note("SoundStop"), 1; });
    stand_in(SetSequenceOverlayMode, [this](GuestContext&, int32_t mode) { note("Overlay", mode); });
    // Says yes clear_steps times and no after that, whatever the map holds. The count goes on
    // below zero, so a test must set it again before another push.
    stand_in(IsWayAheadClear, [this](GuestContext&, int32_t x, int32_t y, uint32_t d) {
      return note("Clear", x, y, d), clear_steps-- > 0 ? 1 : 0;
    });
    // An address of 0 means the cell the unit's record names at that moment, so the result depends
    // on whether the record was changed before or after the call.
    stand_in(SetUnitCells, [this](GuestContext& c, uint32_t id, uint32_t value, uint32_t at) {
      if (at == 0) at = cell(c.read8(unit(id) + kUnitCellX), c.read8(unit(id) + kUnitCellY));
      c.write16(at + kCellOccupantId, static_cast<uint16_t>(value));
      return 1;
    });
    // The y position is left out, as the pushes here all go east along row 2.
    stand_in(SetInstancePosition, [this](GuestContext&, int32_t id, int32_t x, int32_t, int32_t z) {
      return note("Place", id, x, z), 1;
    });
    stand_in(StepFrame, [this](GuestContext&) { ++frames; });
    stand_in(SpawnParticleKind10AtPoint, [](GuestContext&, int32_t, int32_t, int32_t) { return 1; });
    // Counts down by one per question. With live_effects = 2 the answers are 2, 1, 0, which costs
    // three frames of waiting; with none alive the wait still takes one, the + 1 in the frame
    // counts below.
    stand_in(GetLiveEffectCount, [this](GuestContext&) { return live_effects > 0 ? live_effects-- : 0; });
    stand_in(ResolveAttack2, [this](GuestContext&, int32_t x, int32_t y) { return note("Blast", x, y), 1; });
    stand_in(RemoveUnit, [this](GuestContext&, uint32_t x, uint32_t y) { return note("RemoveUnit", x, y), 1; });
  }
  // Resets the frame count as well as the journal. Tests that call PlaySpecialOrderSequence
  // directly have to do both themselves.
  int32_t push() {
    journal.clear();
    frames = 0;
    return call(ExecuteSpecialOrder, actor);
  }
  uint32_t pushed = 0;
  // 100 clear steps are far more than a push uses, so the limit of four cells comes from the order
  // and not from the fake.
  int32_t clear_steps = 100, frames = 0, live_effects = 0;
};

TEST_F(RulesPushTest, PushesAtMostFourCellsAndWaitsForTheEffects) {
  live_effects = 2;
  EXPECT_EQ(push(), 1);
  EXPECT_EQ(std::make_pair(ctx.read8(pushed + kUnitCellX), ctx.read8(pushed + kUnitCellY)),
            std::make_pair(uint8_t{7}, uint8_t{2}));
  EXPECT_EQ(occupant_of(7, 2), 2);
  EXPECT_EQ(occupant_of(3, 2), kNoUnit);
  EXPECT_EQ(journal_of("Clear").size(), 4u);
  EXPECT_EQ(journal.front(), "Camera(2,2,320,3,2,320)");
  // One push: four frames from (3, 2) toward (4, 2), a third of the way each, then the target.
  const Journal places = journal_of("Place");
  ASSERT_GE(places.size(), 5u);
  // The step is a whole number, 3200 / 3 = 1066, so the fourth frame reaches 9600 + 3 * 1066 =
  // 12798. The fifth placement sets the exact 12800; without it each cell would leave the model 2
  // short.
  EXPECT_EQ((Journal{places.begin(), places.begin() + 5}),
            (Journal{"Place(40,9600,160)", "Place(40,10666,160)", "Place(40,11732,160)", "Place(40,12798,160)",
                     "Place(40,12800,160)"}));
  EXPECT_EQ(frames, 16 + 3);  // four pushes of four frames, then until no effect lives
  EXPECT_EQ(journal.back(), "SoundStop()");
  // A push leaves the cell's tag alone and raises no script event.
  EXPECT_TRUE(journal_of("Event").empty());
}

TEST_F(RulesPushTest, StopsOnADecorationOrSinkingTerrain) {
  // The decoration is two cells ahead, so the push goes from x = 3 to x = 5 and stops with two of
  // its four cells unused.
  plant8(cell(5, 2) + kCellDecorKind, 2);
  plant8(cell(5, 2) + kCellDecorIndex, 4);
  plant8(cell(5, 2) + kCellDecorCounter, 3);
  EXPECT_EQ(push(), 1);
  EXPECT_EQ(journal_of("Blast"), Journal{"Blast(5,2)"});
  // The overlay mode is set again after the blast.
  EXPECT_EQ(journal_of("Overlay"), (Journal{"Overlay(4)", "Overlay(4)"}));
  EXPECT_EQ(journal.back(), "Overlay(4)");
  EXPECT_EQ(ctx.read8(cell(5, 2) + kCellDecorKind), 255);
  EXPECT_EQ(ctx.read8(cell(5, 2) + kCellDecorCounter), 0);
  EXPECT_EQ(ctx.read8(pushed + kUnitCellX), 5);
  EXPECT_EQ(journal_of("SoundStop").size(), 1u);  // stopped once, before the blast
  EXPECT_EQ(frames, 8 + 1);                        // two pushes, then the wait for the effects

  // Terrain of kind 3 swallows the unit after 50 sinking frames.
  fresh_map();
  actor = add_unit(1, 2, 2, 1, 0);
  plant8(actor + kUnitFacing, 2);
  pushed = add_unit(2, 3, 2, 1, 1);
  // Record 6 gets kind 3 and the next cell points to that record; the kind is not stored in the
  // cell itself.
  plant8(kTerrainTable + kTerrainRecordSize * 6, 3);
  plant8(cell(4, 2) + kCellTerrainIndex, 6);
  EXPECT_EQ(push(), 1);
  EXPECT_EQ(journal_of("RemoveUnit"), Journal{"RemoveUnit(4,2)"});
  // Four frames of sliding, 50 of sinking and one of waiting.
  EXPECT_EQ(frames, 4 + 50 + 1);
  // The first sinking frame is still at 160, so the fiftieth has gone down 49 times. The instance
  // is 0 because the unit added anew was not given 40 again.
  EXPECT_EQ(journal_of("Place").back(), "Place(0,12800,-15520)");  // 160 - 49 x 320

  // No free cell in the first step: nothing moves, the sound still stops.
  fresh_map();
  actor = add_unit(1, 2, 2, 1, 0);
  plant8(actor + kUnitFacing, 2);
  pushed = add_unit(2, 3, 2, 1, 1);
  clear_steps = 0;
  EXPECT_EQ(push(), 1);
  EXPECT_EQ(occupant_of(3, 2), 2);
  EXPECT_EQ(journal,
            (Journal{"Camera(2,2,320,3,2,320)", "SoundStart()", "Overlay(4)", "Clear(3,2,2)", "SoundStop()"}));
  EXPECT_EQ(frames, 1);

  // A blast on sinking terrain: each stops the sound, the end no more.
  fresh_map();
  actor = add_unit(1, 2, 2, 1, 0);
  plant8(actor + kUnitFacing, 2);
  pushed = add_unit(2, 3, 2, 1, 1);
  // The part before left the budget below zero, so without this the unit would not move.
  clear_steps = 100;
  plant8(kTerrainTable + kTerrainRecordSize * 6, 3);
  plant8(cell(4, 2) + kCellTerrainIndex, 6);
  plant8(cell(4, 2) + kCellDecorKind, 2);
  EXPECT_EQ(push(), 1);
  EXPECT_EQ(journal_of("Blast"), Journal{"Blast(4,2)"});
  EXPECT_EQ(journal_of("RemoveUnit"), Journal{"RemoveUnit(4,2)"});
  // One stop comes before the blast and one with the sinking. The usual stop at the end would make
  // three.
  EXPECT_EQ(journal_of("SoundStop").size(), 2u);
}

TEST_F(RulesPushTest, TerrainKindsThreeAndFourSinkTheUnitAndNoKindPastTheTable) {
  struct Case {
    uint8_t index, kind;
    bool sinks;
  };
  // Terrain records 0..10; the bytes past the table's end look like kind 4.
  for (const Case& c : {Case{6, 3, true}, Case{7, 4, true}, Case{8, 2, false}, Case{9, 5, false},
                        Case{10, 4, true}, Case{11, 4, false}}) {
    SCOPED_TRACE(int{c.index});
    fresh_map();
    actor = add_unit(1, 2, 2, 1, 0);
    plant8(actor + kUnitFacing, 2);
    pushed = add_unit(2, 3, 2, 1, 1);
    plant8(kTerrainTable + kTerrainRecordSize * c.index, c.kind);
    plant8(cell(4, 2) + kCellTerrainIndex, c.index);
    // One clear step ends the push on (4, 2) in every case, so the cases that do not sink also
    // take just 4 + 1 frames.
    clear_steps = 1;
    EXPECT_EQ(push(), 1);
    EXPECT_EQ(journal_of("RemoveUnit"), c.sinks ? Journal{"RemoveUnit(4,2)"} : Journal{});
    EXPECT_EQ(frames, c.sinks ? 4 + 50 + 1 : 4 + 1);
  }
}

TEST_F(RulesPushTest, AModelThatCannotBePlacedWhileSinkingEndsThePush) {
  // Five placements slide the unit onto the cell; the sixth is the first
  // frame of its sinking.
  int32_t placements = 0;
  // Counts the placements and fails from the sixth on, replacing the fake that writes to the
  // journal.
  stand_in(SetInstancePosition, [&](GuestContext&, int32_t, int32_t, int32_t, int32_t) {
    return ++placements <= 5 ? 1 : 0;
  });
  plant8(kTerrainTable + kTerrainRecordSize * 6, 3);
  plant8(cell(4, 2) + kCellTerrainIndex, 6);
  clear_steps = 1;
  journal.clear();
  // Calls the sequence directly to see its own answer, 0 for a push that broke off.
  EXPECT_EQ(call(PlaySpecialOrderSequence, actor), 0);
  EXPECT_EQ(placements, 6);
  EXPECT_TRUE(journal_of("RemoveUnit").empty());
  EXPECT_EQ(frames, 4);  // no sinking frame, no wait for the effects
}

TEST_F(RulesPushTest, AMissingGroundObjectInFrontStopsThePushBeforeItStarts) {
  // Id 2 * 8 + 3 = 19 is the object of (3, 2), the cell the pushed unit starts from. All other
  // cells keep theirs.
  stand_in(GetCellObject, [](GuestContext&, uint32_t id) { return id == 2 * 8 + 3 ? 0u : kRuleObjects + 32 * id; });
  journal.clear();
  EXPECT_EQ(call(PlaySpecialOrderSequence, actor), 0);
  EXPECT_TRUE(journal_of("Camera").empty());
  EXPECT_TRUE(journal_of("Clear").empty());
  // The unit keeps its cell, since the failure comes before any occupancy is changed.
  EXPECT_EQ(occupant_of(3, 2), 2);
  // A blast that fails ends the push there.
  stand_in(GetCellObject, [](GuestContext&, uint32_t id) { return kRuleObjects + 32 * id; });
  stand_in(ResolveAttack2, [this](GuestContext&, int32_t x, int32_t y) { return note("Blast", x, y), 0; });
  plant8(cell(4, 2) + kCellDecorKind, 2);
  journal.clear();
  frames = 0;
  EXPECT_EQ(call(PlaySpecialOrderSequence, actor), 0);
  EXPECT_EQ(journal_of("Blast"), Journal{"Blast(4,2)"});
  EXPECT_EQ(frames, 4);  // no wait for the effects
  // And one that succeeds lets it end as usual.
  stand_in(ResolveAttack2, [this](GuestContext&, int32_t x, int32_t y) { return note("Blast", x, y), 1; });
  // The failed push had already slid the unit onto (4, 2), so the map and both units are set up
  // again.
  fresh_map();
  actor = add_unit(1, 2, 2, 1, 0);
  plant8(actor + kUnitFacing, 2);
  pushed = add_unit(2, 3, 2, 1, 1);
  plant8(cell(4, 2) + kCellDecorKind, 2);
  frames = 0;
  EXPECT_EQ(call(PlaySpecialOrderSequence, actor), 1);
  EXPECT_EQ(frames, 4 + 1);
}

TEST_F(RulesPushTest, AtTheMapEdgeTheUnitSlidesOntoItsOwnCell) {
  fresh_map();
  // The actor at x = 6 faces a unit on the last column, so the next cell would be x = 8, off the
  // map. The fake still reports the way as clear, which leaves the edge to the sequence.
  actor = add_unit(1, 6, 2, 1, 0);
  plant8(actor + kUnitFacing, 2);
  pushed = add_unit(2, 7, 2, 1, 1);
  EXPECT_EQ(push(), 1);
  EXPECT_EQ(occupant_of(7, 2), 2);
  EXPECT_EQ(ctx.read8(pushed + kUnitCellX), 7);
  // The push does not end early at the edge: all four steps are asked for and played, 4 * 4 = 16
  // frames, with the unit's own cell as the target.
  EXPECT_EQ(journal_of("Clear").size(), 4u);
  EXPECT_EQ(frames, 16 + 1);
}

}  // namespace
}  // namespace game::exe
