// Unit sounds and player removal: PlayUnitSound against stand-ins for the
// sound slots, the file test, the data paths and the random numbers;
// ReleaseUnitSound; RemoveAllUnitsOfPlayer.
#include <deque>
#include <string>

#include "crt/crt.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/files.h"
#include "exe/shell/memory_helpers.h"
#include "exe/display/options.h"
#include "exe/players/players.h"
#include "exe/shell/random.h"
#include "exe/shell/sound.h"
#include "exe/units/unit_sounds.h"
#include "loader/imports.h"
#include "units/unit_world.h"
#include "test_memory.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

// Guest address of the folder text that the fake GetPathEntry hands out. Tests replant the text
// here to change its length, so the buffer limit can be tested without touching the fake.
constexpr uint32_t kSoundFolder = 0x09500000u;

// The action switch: seven bodies in code order, then the switch's end.
constexpr uint32_t action_body(uint32_t k) { return 0x47b700u + 0x20u * k; }
// Which body each action 0..9 names; 7 is the end of the switch.
constexpr uint32_t kActionBodies[10] = {3, 0, 6, 2, 7, 1, 4, 5, 0, 2};
// The text switch: ten bodies; values 11 and 12 share bodies 3 and 9.
constexpr uint32_t text_body(uint32_t k) { return 0x47b900u + 0x10u * k; }
// Indexed by roster value minus 1, since the values start at 1. Value 11 is entry 10 and reuses
// body 3, the one of value 4; value 12 is entry 11 and reuses body 9, the one of value 10.
constexpr uint32_t kValueBodies[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 3, 9};

// Drives PlayUnitSound through its whole chain: free the previous slot, choose category and pick,
// build the name, ask for the file, load it, play it. The fakes log what they receive and answer
// from the *_ok fields, so a test can break the chain at one link and see which later links stay
// unused.
class UnitSoundTest : public UnitWorldTest {
 protected:
  UnitSoundTest() {
    // The float-to-int helper and the formatter are reached through import slots in guest memory,
    // so both slots must be filled before the first play. _ftol cuts the fraction off, which is
    // why the picks below are the whole part of the planted random numbers.
    plant32(kFtolSlot, recomp::crt_install_for_tests(ctx, kTestCrtBase).at("_ftol"));
    plant32(kWsprintfASlot, plant_import("user32.dll!wsprintfA", recomp::user32_resolve("wsprintfA")));
    // PlayUnitSound reads its switch from guest memory, so the table must hold addresses whose
    // ascending order is the code order of the bodies. Action 0, for example, names body 3 and
    // gets 0x47b760.
    for (uint32_t a = 0; a < 10; ++a) plant32(kUnitSoundActionJumpTable + 4 * a, action_body(kActionBodies[a]));
    for (uint32_t v = 0; v < 12; ++v) plant32(kUnitSoundTextJumpTable + 4 * v, text_body(kValueBodies[v]));
    plant_cstr(kUnitSoundNameFormat, "%s%s-%s-%d-%d.wav");
    // Both texts hold the last three hex digits of their own address. A file name then shows which
    // texts were read, and a swap of the two parts shows up as a mismatch in name_for.
    for (const auto& t : kUnitSoundTexts) {
      plant_cstr(t.a, hex3(t.a));
      plant_cstr(t.b, hex3(t.b));
    }
    plant_cstr(kSoundFolder, "snd\\");

    // A value other than -1 counts as a live sound, so the first play of a test has slot 5 to
    // free.
    plant32(kUnitSoundSlot, 5);  // the previous sound
    stand_in(GetCurrentPlayer, [this](GuestContext&) { return current_player; });
    stand_in(GetPathEntry, [this](GuestContext&, uint32_t directory) {
      EXPECT_EQ(directory, kUnitSoundDirectory);
      return folder;
    });
    // An arbitrary number that the fake LoadSoundSlot expects back as the volume, which proves
    // that the option word is passed on.
    stand_in(GetOptionWord5, [](GuestContext&) { return 77; });
    // Logs the arguments of the draw and then serves the planted numbers in order. An empty queue
    // gives 0.0, so tests that don't care about the pick need not plant one.
    stand_in(RandomReal, [this](GuestContext&, int32_t low, int32_t range) {
      draws.push_back({low, range});
      const double v = randoms.empty() ? 0.0 : randoms.front();
      if (!randoms.empty()) randoms.pop_front();
      return v;
    });
    stand_in(FreeSoundSlot, [this](GuestContext&, int32_t slot) {
      frees.push_back(slot);
      return free_ok;
    });
    stand_in(FileExistsPlain, [this](GuestContext& c, uint32_t path) {
      asked_files.push_back(recomp::read_guest_bytes_until_nul(c, path, 2048));
      return file_exists;
    });
    stand_in(LoadSoundSlot, [this](GuestContext& c, uint32_t slot_out, uint32_t path, int32_t category,
                                   int32_t volume, int32_t volume_index) {
      EXPECT_EQ(slot_out, kUnitSoundSlot);
      EXPECT_EQ(category, 2);
      EXPECT_EQ(volume, 77);
      EXPECT_EQ(volume_index, -1);
      loads.push_back(recomp::read_guest_bytes_until_nul(c, path, 2048));
      // A successful load stores slot 6, distinct from the 5 freed before it. A play of 6
      // therefore shows that the slot is read again after the load. A failed load stores -1.
      c.write32(slot_out, load_ok ? 6u : 0xFFFFFFFFu);
      return load_ok;
    });
    stand_in(PlaySoundSlot, [this](GuestContext&, int32_t slot, uint32_t flags) {
      EXPECT_EQ(flags, 0u);
      plays.push_back(slot);
      return play_ok;
    });
    // Unit 7 stands on cell (2, 3) with type 4 and owner 0. The owner equals current_player's
    // starting value, without which PlayUnitSound would return before doing anything.
    u = add_unit(7, 2, 3, 4, 0);
    plant8(u + kUnitRosterValue, 3);
  }

  // The low twelve bits of an address as three lower-case hex digits, the same text the
  // constructor plants there.
  static std::string hex3(uint32_t address) {
    static const char digits[] = "0123456789abcdef";
    return {digits[(address >> 8) & 15], digits[(address >> 4) & 15], digits[address & 15]};
  }
  // The file name for roster value v, category c and pick p.
  static std::string name_for(uint32_t v, int32_t c, int32_t p) {
    // v must be 1 to 12: 0 would index before the table. The b text comes first in the name and
    // the a text second.
    const auto& t = kUnitSoundTexts[kValueBodies[v - 1]];
    return "snd\\" + hex3(t.b) + "-" + hex3(t.a) + "-" + std::to_string(c) + "-" + std::to_string(p) + ".wav";
  }
  int32_t play(uint32_t action) { return call(PlayUnitSound, 2u, 3u, action); }
  // The pick of the last file name asked for.
  int32_t last_pick() {
    // Needs at least one name in asked_files. The search runs backwards from ".wav" to the nearest
    // dash, so a name ending in "-3-4.wav" gives 4 whatever the folder and texts contain.
    const std::string& name = asked_files.back();
    const size_t end = name.rfind(".wav"), start = name.rfind('-', end) + 1;
    return std::stoi(name.substr(start, end - start));
  }

  uint8_t current_player = 0;
  uint32_t folder = kSoundFolder;
  std::deque<double> randoms;
  std::vector<std::pair<int32_t, int32_t>> draws;
  int32_t free_ok = 1, file_exists = 1, load_ok = 1, play_ok = 1;
  std::vector<int32_t> frees, plays;
  std::vector<std::string> asked_files, loads;
  uint32_t u = 0;
};

TEST_F(UnitSoundTest, PlaysTheFileOfTheActionAndRosterValue) {
  // 4.99 becomes pick 4, not 5: the draw is truncated, not rounded.
  randoms = {4.99};
  EXPECT_EQ(play(5), 1);  // action 5: body 1, category 5, pick RandomReal(1, 6)
  EXPECT_EQ(frees, std::vector<int32_t>{5});
  EXPECT_EQ(draws, (std::vector<std::pair<int32_t, int32_t>>{{1, 6}}));
  EXPECT_EQ(asked_files, std::vector<std::string>{name_for(3, 5, 4)});
  EXPECT_EQ(loads, asked_files);
  EXPECT_EQ(plays, std::vector<int32_t>{6});
  EXPECT_EQ(ctx.read_i32(kUnitSoundSlot), 6);

  // No previous sound: nothing to free.
  plant32(kUnitSoundSlot, 0xFFFFFFFFu);
  frees.clear();
  EXPECT_EQ(play(5), 1);
  EXPECT_TRUE(frees.empty());
}

TEST_F(UnitSoundTest, EachActionHasItsCategoryAndPick) {
  // The order of the rows matters, because the rotation counters carry over from one row to the
  // next. Action 0 steps rotation C to 1 and action 6 then steps it to 2; action 3 and the later
  // 0x203 do the same with rotation B. Rows with a draw all pick 2, from 2.5.
  const struct Case {
    uint32_t action;
    int32_t category, pick;
    std::vector<std::pair<int32_t, int32_t>> draws;
  } cases[] = {
      {1, 1, 2, {{0, 6}}},   // body 0
      {8, 1, 2, {{0, 6}}},   // body 0 again
      {5, 5, 2, {{1, 6}}},   // body 1
      {3, 3, 1, {}},         // body 2: rotation B
      {0, 4, 1, {}},         // body 3: rotation C
      {6, 7, 2, {}},         // body 4: rotation C again
      {7, 2, 2, {{0, 5}}},   // body 5
      {2, 5, 1, {}},         // body 6: rotation D
      {4, 0, 0, {}},         // the switch's end
      {10, 0, 0, {}},        // beyond the switch
      {0x203, 3, 2, {}},     // the action's low byte: 3
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "action " << c.action);
    // Set afresh for each row: a rotating action leaves its number in the queue, and the empty
    // draws list shows that it asked for none.
    randoms = {2.5};
    draws.clear();
    EXPECT_EQ(play(c.action), 1);
    EXPECT_EQ(draws, c.draws);
    EXPECT_EQ(asked_files.back(), name_for(3, c.category, c.pick));
  }
}

// A counter is stepped before it is used, so the first pick after 0 is 1, and 0 comes up only
// after the wrap. Seven plays on a cycle of six end on 1, as do six plays on rotation D's cycle of
// five.
TEST_F(UnitSoundTest, RotatingPicksStepAndWrap) {
  std::vector<int32_t> b, c, d;
  for (int i = 0; i < 7; ++i) {
    play(3);  // rotation B, 0..5
    b.push_back(last_pick());
  }
  EXPECT_EQ(b, (std::vector<int32_t>{1, 2, 3, 4, 5, 0, 1}));
  for (uint32_t action : {0u, 6u, 0u, 6u, 0u, 6u, 0u}) {  // two actions share rotation C
    play(action);
    c.push_back(last_pick());
  }
  EXPECT_EQ(c, (std::vector<int32_t>{1, 2, 3, 4, 5, 0, 1}));
  for (int i = 0; i < 6; ++i) {
    play(2);  // rotation D, 0..4
    d.push_back(last_pick());
  }
  EXPECT_EQ(d, (std::vector<int32_t>{1, 2, 3, 4, 0, 1}));
  EXPECT_EQ(ctx.read32(kUnitSoundRotationB), 1u);
  EXPECT_EQ(ctx.read32(kUnitSoundRotationC), 1u);
  EXPECT_EQ(ctx.read32(kUnitSoundRotationD), 1u);
}

TEST_F(UnitSoundTest, TheRosterValueChoosesTheTexts) {
  for (uint32_t v = 1; v <= 11; ++v) {
    SCOPED_TRACE(testing::Message() << "value " << v);
    plant8(u + kUnitRosterValue, static_cast<uint8_t>(v));
    EXPECT_EQ(play(3), 1);
    // The pick is taken from the name itself, so this compares the texts and the category and
    // leaves the rotation to its own test.
    EXPECT_EQ(asked_files.back(), name_for(v, 3, last_pick()));
  }
  // Value 12 draws its own pick, in category 0, after the action's draw.
  plant8(u + kUnitRosterValue, 12);
  // Action 1 uses up 1.0, then roster value 12 draws again and replaces both results: 3.7 gives
  // pick 3, and the category turns from 1 to 0.
  randoms = {1.0, 3.7};
  draws.clear();
  EXPECT_EQ(play(1), 1);
  EXPECT_EQ(draws, (std::vector<std::pair<int32_t, int32_t>>{{0, 6}, {0, 5}}));
  EXPECT_EQ(asked_files.back(), name_for(12, 0, 3));
}

// The owner check comes before the release and the switch. Another player's unit answers 1, keeps
// the playing sound in slot 5 and leaves rotation B at 2.
TEST_F(UnitSoundTest, NoSoundForOtherPlayersUnits) {
  plant8(u + kUnitOwner, 1);
  plant32(kUnitSoundRotationB, 2);
  EXPECT_EQ(play(3), 1);
  EXPECT_TRUE(frees.empty());
  EXPECT_EQ(ctx.read_i32(kUnitSoundSlot), 5);
  EXPECT_EQ(ctx.read32(kUnitSoundRotationB), 2u);
  EXPECT_TRUE(asked_files.empty());
}

// These units pass the owner check, so the old sound is freed and the rotation steps from 0 to 1
// before the silence is decided. Owner 255 equals the current player in its row and is still
// silent.
TEST_F(UnitSoundTest, SilentUnitsStillReleaseAndRotate) {
  const struct Case {
    const char* name;
    uint8_t owner, type, value, current;
  } cases[] = {
      {"type 20", 0, 20, 3, 0},
      {"an ownerless unit on the computer side's turn", 255, 4, 3, 255},
      {"no roster value", 0, 4, 0, 0},
      {"a roster value beyond the switch", 0, 4, 13, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plant32(kUnitSoundSlot, 5);
    plant32(kUnitSoundRotationB, 0);
    frees.clear();
    plant8(u + kUnitOwner, c.owner);
    plant8(u + kUnitTypeIndex, c.type);
    plant8(u + kUnitRosterValue, c.value);
    current_player = c.current;
    EXPECT_EQ(play(3), 1);
    EXPECT_EQ(frees, std::vector<int32_t>{5});
    EXPECT_EQ(ctx.read_i32(kUnitSoundSlot), -1);
    EXPECT_EQ(ctx.read32(kUnitSoundRotationB), 1u);
    EXPECT_TRUE(asked_files.empty());
  }
}

TEST_F(UnitSoundTest, AMissingFileIsNoFailure) {
  file_exists = 0;
  EXPECT_EQ(play(3), 1);
  EXPECT_EQ(asked_files.size(), 1u);
  EXPECT_TRUE(loads.empty());
  EXPECT_EQ(ctx.read_i32(kUnitSoundSlot), -1);
}

TEST_F(UnitSoundTest, ANameTooLongForTheGamesBufferNamesNoFile) {
  // The 8 is the tail "-3-1.wav". With its closing zero the name takes 512 bytes. One more folder
  // character makes the play answer 1 without asking for a file, so the count of asked files stays
  // at 1.
  plant_cstr(kSoundFolder, std::string(496, 'd'));  // 496 + 3 + 1 + 3 + 8 = 511: fits
  EXPECT_EQ(play(3), 1);
  EXPECT_EQ(asked_files.size(), 1u);
  plant_cstr(kSoundFolder, std::string(497, 'd'));  // 512: does not
  EXPECT_EQ(play(3), 1);
  plant_cstr(kSoundFolder, std::string(500, 'd'));
  EXPECT_EQ(play(3), 1);
  EXPECT_EQ(asked_files.size(), 1u);
  EXPECT_EQ(loads.size(), 1u);
}


TEST_F(UnitSoundTest, FailuresAnswer0) {
  // No cell, and a cell without a unit.
  EXPECT_EQ(call(PlayUnitSound, 2u, 9u, 3u), 0);
  EXPECT_EQ(call(PlayUnitSound, 0u, 0u, 3u), 0);
  EXPECT_TRUE(frees.empty());

  // A failed release ends the call at once and keeps slot 5 on record, so the sound is not lost
  // track of.
  free_ok = 0;
  EXPECT_EQ(play(3), 0);
  EXPECT_EQ(ctx.read_i32(kUnitSoundSlot), 5);
  EXPECT_EQ(ctx.read32(kUnitSoundRotationB), 0u);  // failed before the action was looked at
  free_ok = 1;

  load_ok = 0;
  EXPECT_EQ(play(3), 0);
  EXPECT_EQ(ctx.read_i32(kUnitSoundSlot), -1);
  EXPECT_TRUE(plays.empty());
  load_ok = 1;

  // The failed load left the slot at -1, so this play frees nothing; it loads slot 6 and takes its
  // 0 from PlaySoundSlot.
  play_ok = 0;
  EXPECT_EQ(play(3), 0);
  EXPECT_EQ(plays, std::vector<int32_t>{6});
}

TEST_F(UnitSoundTest, AnActionTableOfTooManyBodiesStopsTheRun) {
  // Action 9 shared body 2 with action 3, so the eight known addresses are all still present and
  // this one is extra. The play of action 3 stops although its own entry is unchanged: the table
  // is checked as a whole.
  plant32(kUnitSoundActionJumpTable + 4 * 9, 0x47b800u);  // a ninth address
  EXPECT_FATAL(play(3), "jumped to");
}

// ---- ReleaseUnitSound ----

TEST_F(UnitSoundTest, ReleasesTheLastUnitSoundOnce) {
  EXPECT_EQ(call(ReleaseUnitSound), 1);
  EXPECT_EQ(frees, std::vector<int32_t>{5});
  // The freed slot may go to another sound at once; it is not freed again.
  EXPECT_EQ(ctx.read_i32(kUnitSoundSlot), -1);
  // With the slot at -1 there is nothing to do, and that counts as success.
  EXPECT_EQ(call(ReleaseUnitSound), 1);
  EXPECT_EQ(frees.size(), 1u);

  plant32(kUnitSoundSlot, 8);
  free_ok = 0;
  EXPECT_EQ(call(ReleaseUnitSound), 0);
  EXPECT_EQ(ctx.read_i32(kUnitSoundSlot), 8);
}

// ---- RemoveAllUnitsOfPlayer ----

TEST_F(UnitSoundTest, RemovesEveryUnitOfThePlayer) {
  make_map(5, 5);
  // Clears all 200 records, the fixture's unit 7 among them, so that the walk meets just the units
  // added below.
  for (uint32_t id = 0; id < 200; ++id) plant8(unit(id) + kUnitInUse, 0);
  add_unit(0, 1, 1, 4, 255);
  add_unit(3, 2, 1, 4, 1);
  add_unit(9, 4, 4, 4, 255);
  add_unit(199, 0, 3, 4, 255);
  add_unit(50, 3, 3, 4, 255);
  plant8(unit(50) + kUnitInUse, 0);  // not in use
  std::vector<std::string> steps;
  // Both fakes write to one list, which fixes the order: a unit's cell gets class 1 before the
  // unit is removed, and the units go by ascending id (0, 9, 199).
  stand_in(SetCellClass, [&](GuestContext&, int32_t x, int32_t y, uint32_t cls) {
    steps.push_back("class " + std::to_string(x) + "," + std::to_string(y) + "=" + std::to_string(cls));
  });
  stand_in(RemoveUnit, [&](GuestContext&, uint32_t x, uint32_t y) {
    steps.push_back("remove " + std::to_string(x) + "," + std::to_string(y));
    return x == 4 ? 0 : 1;  // a failure does not stop the walk
  });

  call(RemoveAllUnitsOfPlayer, 255u);
  EXPECT_EQ(steps, (std::vector<std::string>{"class 1,1=1", "remove 1,1", "class 4,4=1", "remove 4,4",
                                             "class 0,3=1", "remove 0,3"}));
  steps.clear();
  call(RemoveAllUnitsOfPlayer, 0x101u);  // the whole word is compared: no owner byte matches
  EXPECT_TRUE(steps.empty());
  call(RemoveAllUnitsOfPlayer, 1u);
  EXPECT_EQ(steps, (std::vector<std::string>{"class 2,1=1", "remove 2,1"}));
  // Between missions there is no table: what lies at address 0 is no unit.
  steps.clear();
  // The planted bytes make address 0 look like unit 0 of player 1, so a walk that did not test the
  // table base for 0 would record a removal.
  plant32(kUnitTableBase, 0);
  plant8(kUnitInUse, 1);
  plant8(kUnitOwner, 1);
  call(RemoveAllUnitsOfPlayer, 1u);
  EXPECT_TRUE(steps.empty());
}

}  // namespace
}  // namespace game::exe::test
