// Camera, scene, emitter and map-change commands on a small planted map, the
// scenes, the camera and the map effects faked.
#include <functional>
#include <string>
#include <vector>

#include "exe/common/shared_texts.h"
#include "exe/effects/effects.h"
#include "exe/script_commands/script_commands.h"
#include "exe/sequences/sequences.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/engine_binding/camera.h"
#include "exe/actions/actions.h"
#include "exe/screens/screens.h"
#include "exe/players/players.h"
#include "exe/sequences/unit_sequences.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/random.h"
#include "exe/shell/sound.h"
#include "scripts/script_fixture.h"

namespace game::exe::test {
namespace {

using SceneCalls = std::vector<std::vector<int32_t>>;

class ScriptScenesTest : public ScriptTest {
 protected:
  ScriptScenesTest() {
    plant_world();
    stand_in(GetCamera,
             [this](GuestContext& c, uint32_t a, uint32_t b, uint32_t d, uint32_t e, uint32_t f, uint32_t g) {
               const uint32_t out[6] = {a, b, d, e, f, g};
               for (int i = 0; i < 6; ++i) c.write32(out[i], static_cast<uint32_t>(camera[i]));
             });
    stand_in(MoveCameraToward, [this](GuestContext&, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f) {
      moves.push_back({a, b, c, d, e, f});
      return 1;
    });
  }

  // Notes a scene's call as its name and arguments; 0, a scene that could
  // not be played.
  int32_t note(const char* name, std::initializer_list<int64_t> v) {
    // The numbers are taken as 64-bit so that each keeps the sign of its own type: a uint32_t of
    // 0xffffffff prints as 4294967295, an int32_t of -1 as -1. The expected lines rely on this to
    // tell the two apart.
    std::string line = name;
    for (int64_t x : v) line += " " + std::to_string(x);
    noted.push_back(line);
    return 0;
  }

  // Runs each case's command alone: the one call it notes is the case's.
  struct NotedCase {
    std::function<void()> run;
    std::string call;
  };
  void expect_each_notes(std::initializer_list<NotedCase> cases, const std::function<void(const std::string&)>& after) {
    for (const NotedCase& c : cases) {
      noted.clear();
      c.run();
      EXPECT_EQ(noted, std::vector<std::string>{c.call}) << c.call;
      after(c.call);
    }
  }

  // Six different values, so that a word handed on in the wrong place shows up in the recorded
  // move.
  int32_t camera[6] = {1, 2, 3, 4, 5, 6};
  SceneCalls moves;
  std::vector<std::string> noted;
};

// Cells become positions in steps of 3200: cell (2, 1) is expected as 6400, 3200 and cell (3, 2)
// as 9600, 6400. The words a command does not set itself come from the current camera, which is
// why 1, 2, 3 and 4, 5, 6 appear in the last two moves.
TEST_F(ScriptScenesTest, CameraCommandsAimAtGroundObjects) {
  // The fifth number is a height in steps of 1600, so -1 gives -1600 here and 2 gives 3200 in the
  // next command. That next command also shows the target's cell number cut to a byte: 0x101
  // becomes 1 and then 3200.
  command(ScriptCameraToObject, {2, 1, 2, 1, -1});
  command(ScriptCameraToObject, {2, 1, 3, 0x101, 2});
  command(ScriptCameraToCell, {3, 2});
  // The third number is left out, reaches the command as -1, and is expected as a height of -3200.
  command(ScriptCameraToCellAngle, {3, 2});
  EXPECT_EQ(moves, (SceneCalls{{6400, 3200, -1600, 6400, 3200, 0},
                          {6400, 3200, 3200, 9600, 3200, 0},
                          {1, 2, 3, 9600, 6400, 0},
                          {9600, 6400, -3200, 4, 5, 6}}));
  // Outside the map or without a ground object the camera stays.
  moves.clear();
  // The map's columns end at 7, so 8 is the first one outside. It is tried once in the target cell
  // and once in the starting cell, as either of them alone must keep the camera still.
  command(ScriptCameraToObject, {2, 1, 8, 1, 1});
  command(ScriptCameraToObject, {8, 1, 2, 1, 1});
  command(ScriptCameraToCell, {-1, 1});
  // Cell (3, 2) is inside the map and moved the camera above, so the missing ground object is what
  // stops this command.
  object_count = 0;
  command(ScriptCameraToCellAngle, {3, 2, 1});
  EXPECT_TRUE(moves.empty());
}

TEST_F(ScriptScenesTest, TheSavedCameraComesBackWithTheActionsShown) {
  std::vector<int32_t> flags;
  stand_in(SetShowActionsFlag, [&](GuestContext&, int32_t v) {
    flags.push_back(v);
    return v;
  });
  // Six words of the game's own, and nothing behind them.
  constexpr uint32_t kSavedCamera = 0x50c088u;
  // A marker word directly behind the six saved ones; it would change if the save wrote a seventh
  // word.
  plant32(kSavedCamera + 24, 0x5a5a5a5au);
  command(ScriptSaveCamera, {});
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(ctx.read_i32(kSavedCamera + 4 * i), int32_t(i + 1)) << i;
  EXPECT_EQ(ctx.read32(kSavedCamera + 24), 0x5a5a5a5au);
  // The live camera now differs from the saved one. A restore that asked for the current camera
  // instead of reading the saved words would move to 99 rather than 1.
  camera[0] = 99;
  command(ScriptRestoreCamera, {});
  EXPECT_EQ(moves, (SceneCalls{{1, 2, 3, 4, 5, 6}}));
  // The list covers both commands, so the flag must be set exactly once, to 1, over the save and
  // the restore together.
  EXPECT_EQ(flags, std::vector<int32_t>{1});
}

TEST_F(ScriptScenesTest, ScenesAndEmittersGetScaledAndCutArguments) {
  SceneCalls seen;
  const auto record = [&](std::initializer_list<int32_t> v) {
    seen.push_back(v);
    return 0;
  };
  stand_in(PlayScriptCameraSequence, [&](GuestContext&, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                                         int32_t f, int32_t g, int32_t h, int32_t i, int32_t j) {
    return record({a, b, c, d, e, f, g, h, i, j});
  });
  stand_in(SetEffectEmitter, [&](GuestContext&, uint32_t slot, uint32_t type, int32_t x, int32_t y, int32_t z,
                                 uint32_t b5, uint32_t b6, int32_t interval) {
    return record({int32_t(slot), int32_t(type), x, y, z, int32_t(b5), int32_t(b6), interval});
  });
  stand_in(PlayScriptSequence1, [&](GuestContext&, uint32_t x, uint32_t y, int32_t v) {
    return record({int32_t(x), int32_t(y), v});
  });
  stand_in(PlayScriptSequence7, [&](GuestContext&, uint32_t x, uint32_t y, int32_t a, int32_t b) {
    return record({int32_t(x), int32_t(y), a, b});
  });
  // All ten numbers are multiplied by 16, negative ones included: 1 becomes 16, -1 becomes -16 and
  // 8 becomes 128.
  command(ScriptPlayCameraSequence, {1, 2, 3, 4, 5, 6, 0, -1, 0, 8});
  // Slot and type are cut to bytes, 276 to 20 and 0x102 to 2, and so are the two numbers after the
  // position, where -1 and 0x1ff both give 255. The position and the interval pass unchanged.
  command(ScriptSetEmitter, {276, 0x102, 3, 4, 5, -1, 0x1ff, 9});
  // This command hands its cell on whole, 259 and -1, and multiplies its third number by 160, so 2
  // becomes 320. The next one cuts the same cell to bytes, 3 and 255, and leaves its other numbers
  // alone.
  command(ScriptPlaySequence1, {259, -1, 2});
  command(ScriptPlaySequence7, {259, -1, -5, 6});
  EXPECT_EQ(
      seen,
      (SceneCalls{
          {16, 32, 48, 64, 80, 96, 0, -16, 0, 128}, {20, 2, 3, 4, 5, 255, 255, 9}, {259, -1, 320}, {3, 255, -5, 6}}));
}

// The scenes, sounds and music a mission script starts: each command hands
// its cell on as bytes (or, for scene 9, as whole numbers) and its further
// numbers unchanged; a scene that could not be played ends the command all
// the same.
TEST_F(ScriptScenesTest, SceneSoundAndMusicCommandsHandOnTheirArguments) {
  stand_in(PlayScriptSequence2, [&](GuestContext&, uint32_t x, uint32_t y) { return note("scene2", {x, y}); });
  stand_in(PlayScriptSequence3, [&](GuestContext&, uint32_t x, uint32_t y) { return note("scene3", {x, y}); });
  stand_in(PlayScriptSequence4, [&](GuestContext&, uint32_t x, uint32_t y) { return note("scene4", {x, y}); });
  stand_in(PlayCellObjectSound, [&](GuestContext&, uint32_t x, uint32_t y) { return note("sound", {x, y}); });
  stand_in(PlayScriptSequence8, [&](GuestContext&, uint32_t x, uint32_t y, int32_t direction, int32_t cells) {
    return note("scene8", {x, y, direction, cells});
  });
  stand_in(PlayScriptSequence9, [&](GuestContext&, uint32_t x, uint32_t y) { return note("scene9", {x, y}); });
  // The argument is the address of a guest text, so the text is copied out during the call. The
  // number 4 given with the track list does not appear in the expected line, and a command without
  // texts must still pass an empty one.
  stand_in(SelectMusicTrack, [&](GuestContext&, uint32_t text) {
    noted.push_back("music " + guest_text(text));
    return 1;
  });
  expect_each_notes(
      {
          {[&] { command(ScriptPlaySequence2, {0x302, 0x1ff}); }, "scene2 2 255"},
          {[&] { command(ScriptPlaySequence3, {-3, 0x405}); }, "scene3 253 5"},
          {[&] { command(ScriptPlaySequence4, {7, 6, 99}); }, "scene4 7 6"},
          {[&] { command(ScriptPlayCellSound, {0x106, 0x203}); }, "sound 6 3"},
          {[&] { command(ScriptPlaySequence8, {0x105, 4, -2, 0x10003}); }, "scene8 5 4 -2 65539"},
          {[&] { command(ScriptPlaySequence8, {1, 2}); }, "scene8 1 2 -1 -1"},
          {[&] { command(ScriptPlaySequence9, {0x105, -1}); }, "scene9 261 4294967295"},
          {[&] { command(ScriptPlayMusic, {4}, {"3 1 2"}); }, "music 3 1 2"},
          {[&] { command(ScriptPlayMusic, {}); }, "music "},
      },
      [](const std::string&) {});
}

// The flight-table command hands its five numbers on unchanged (no byte
// cuts); the volume command sets one entry of the volume table, and an
// index past the table changes nothing.
TEST_F(ScriptScenesTest, FlightAndVolumeCommandsHandOnTheirNumbersWhole) {
  // 0x10203 is expected as 66051; a cut to a byte would have left 3. Numbers the script leaves out
  // arrive as -1.
  stand_in(SetCameraFlightEntry, [&](GuestContext&, int32_t n, int32_t s, int32_t a, int32_t b, int32_t c) {
    return note("flight", {n, s, a, b, c});
  });
  expect_each_notes(
      {
          {[&] { command(ScriptSetCameraFlightEntry, {3, 1, 0x10203, -4000, 32000}); }, "flight 3 1 66051 -4000 32000"},
          {[&] { command(ScriptSetCameraFlightEntry, {0x101}); }, "flight 257 -1 -1 -1 -1"},
      },
      [](const std::string&) {});

  // The table has 121 entries of four bytes, indexes 0 to 120. The byte pattern makes neighbouring
  // entries differ, so a write to the wrong entry cannot go unnoticed by matching what was there.
  std::vector<uint8_t> table(121 * 4);
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i * 7 + 3);
  plant_bytes(kSoundVolumeTable, table);
  command(ScriptSetSoundVolume, {5, 70});
  ASSERT_EQ(ctx.read_i32(kSoundVolumeTable + 4 * 5), 70);
  // Putting entry 5 back lets the single comparison at the end cover two things: that setting it
  // touched no other entry, and that the three refused indexes left the table as it was.
  copy_to_guest(ctx, kSoundVolumeTable + 4 * 5, table.data() + 4 * 5, 4);  // as it was
  for (const int32_t index : {121, -1, 1000}) command(ScriptSetSoundVolume, {index, 70});
  std::vector<uint8_t> after(table.size());
  copy_from_guest(ctx, after.data(), kSoundVolumeTable, after.size());
  EXPECT_EQ(after, table);
}

class ScriptMapChangesTest : public ScriptScenesTest {
 protected:
  ScriptMapChangesTest() {
    stand_in(PlaceUnitNear, [this](GuestContext&, uint32_t owner, uint32_t type, uint32_t name, uint32_t level,
                                   uint32_t mark, uint32_t x, uint32_t y, uint32_t, uint32_t) {
      EXPECT_EQ(name, texts::kEmptyText);
      events.push_back("unit " + std::to_string(owner) + " " + std::to_string(type) + " " + std::to_string(level) +
                       std::to_string(mark) + " at " + std::to_string(x) + "," + std::to_string(y));
      return 1;
    });
    stand_in(PlayScriptSequence5, [this](GuestContext&, uint32_t x, uint32_t y, int32_t v) {
      events.push_back("scene5 " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(v));
      return 1;
    });
    // The terrain of cell (2, 2) is read while the scene runs. It must be 0 at that moment and 4
    // again once the command has returned, which a check after the command alone could not show.
    stand_in(PlayScriptSequence6, [this](GuestContext& c, uint32_t x, uint32_t y, uint32_t x1, uint32_t y1) {
      events.push_back("scene6 " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(x1) + "," +
                       std::to_string(y1) + " terrain " + std::to_string(c.read8(cell(2, 2) + kCellTerrainIndex)));
      return 1;
    });
  }
  std::vector<std::string> events;
};

TEST_F(ScriptMapChangesTest, ArrivalsNeedFreeCells) {
  // The type 0x107 is cut to 7, and the third number -1 reaches the scene as -1600, in steps of
  // 1600.
  command(ScriptPlaceUnitSequence, {2, 2, -1, 0x107});
  // Takes cell (5, 5), so the next two commands must add no event at all, neither a unit nor a
  // scene.
  put_unit(0, 5, 5, 1);
  command(ScriptPlaceUnitSequence, {5, 5, 1, 7});
  command(ScriptPlaySequence6, {2, 2, 5, 5, 7});  // the second cell is taken
  // The unit is placed on the second cell, (4, 5), before the scene from (2, 2) is played.
  command(ScriptPlaySequence6, {2, 2, 4, 5, 7});
  EXPECT_EQ(events, (std::vector<std::string>{"unit 255 7 00 at 2,2", "scene5 2,2 -1600", "unit 255 7 00 at 4,5",
                                              "scene6 2,2 4,5 terrain 0"}));
  EXPECT_EQ(byte(2, 2, kCellTerrainIndex), 4);
}

TEST_F(ScriptMapChangesTest, UnitLossesAndDecorations) {
  std::vector<std::string> scenes;
  // The cell's marker is read inside the scene, because the command has to have set it by then.
  stand_in(PlayUnitLossSequence2, [&](GuestContext& c, uint32_t x, uint32_t y, uint32_t a, uint32_t b, uint32_t d) {
    scenes.push_back("loss2 tag " + std::to_string(c.read8(cell(x, y) + kCellMarker)) + " " + std::to_string(a) +
                     std::to_string(b) + std::to_string(d));
    return 0;
  });
  stand_in(PlayUnitLossSequence5, [&](GuestContext&, uint32_t x, uint32_t y, int32_t v, int32_t zero) {
    scenes.push_back("loss5 " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(v) +
                     std::to_string(zero));
    return 1;
  });
  stand_in(PlayUnitLossSequence6, [&](GuestContext&, uint32_t x, int32_t y) {
    scenes.push_back("loss6 " + std::to_string(x) + "," + std::to_string(y));
    return 1;
  });
  stand_in(PlayDecorationRemovalSequence, [&](GuestContext&, uint32_t x, uint32_t y, int32_t a, int32_t b) {
    scenes.push_back("decoration " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(a) +
                     std::to_string(b));
    return 1;
  });
  int32_t around = 0;
  stand_in(ForEachCellAround, [&](GuestContext&, uint32_t x, uint32_t y) {
    scenes.push_back("around " + std::to_string(x) + "," + std::to_string(y));
    return around;
  });

  set_byte(1, 1, kCellMarker, 7);
  // Cell (1, 1) already carries marker 7 and keeps it, although the sixth number is 9. Cell (2,
  // 1), given no marker by this test, shows 9 in the scene, and its 0x103 arrives as 3.
  command(ScriptDestroyUnitC, {1, 1, 1, 2, 3, 9});
  command(ScriptDestroyUnitC, {2, 1, 1, 2, 0x103, 9});
  command(ScriptDestroyUnitF, {3, 2, 4, -1});  // no threshold: a count of 0 is enough
  // The count around the cell must be greater than the last number: 0 is not above 0, so this
  // command asks for the count and plays nothing. With a count of 1 the next one plays, and the -1
  // before was passed by 0.
  command(ScriptDestroyUnitF, {3, 2, 4, 0});
  around = 1;
  command(ScriptDestroyUnitF, {3, 2, 5, 0});
  // The turn counter stands at 4 while the last numbers are 3, 4 and -1; the expected list has a
  // single loss6 for the three commands. The 300 arrives whole, not cut to a byte.
  plant8(kTurnCounter, 4);
  command(ScriptDestroyUnitG, {2, 300, 3});
  command(ScriptDestroyUnitG, {2, 300, 4});
  command(ScriptDestroyUnitG, {2, 300, -1});
  // The unit on (4, 4) blocks the removal there, while the free cell (4, 3) gets its scene, with
  // both left-out numbers as -1.
  put_unit(0, 4, 4, 1);
  command(ScriptRemoveDecoration, {4, 4});
  command(ScriptRemoveDecoration, {4, 3});
  EXPECT_EQ(scenes, (std::vector<std::string>{"loss2 tag 7 123", "loss2 tag 9 123", "around 3,2", "loss5 3,2 40",
                                              "around 3,2", "around 3,2", "loss5 3,2 50", "loss6 2,300",
                                              "decoration 4,3 -1-1"}));

  std::vector<uint32_t> sides;
  stand_in(RecomputeUnitVisibility, [&](GuestContext&, uint32_t side) {
    sides.push_back(side);
    return 1;
  });
  // Without an argument the command takes the current player's side, 2; a given side, 3, is used
  // instead of it.
  plant8(kCurrentPlayer, 2);
  command(ScriptRecomputeVisibility, {});
  command(ScriptRecomputeVisibility, {3});
  EXPECT_EQ(sides, (std::vector<uint32_t>{2, 3}));
}

// The unit-loss scenes a script plays by cell or by tag: the cell's
// numbers as bytes, the strike's direction whole, the tags as bytes; the
// commands leave the cells' tags to the scenes.
TEST_F(ScriptMapChangesTest, UnitLossesByCellAndByTag) {
  stand_in(PlayUnitLossSequence1, [&](GuestContext&, uint32_t x, uint32_t y) { return note("loss1", {x, y}); });
  stand_in(PlayUnitLossSequence3, [&](GuestContext&, uint32_t x, uint32_t y) { return note("loss3", {x, y}); });
  // The direction arrives unsigned and is cast back, so that -7 is noted as -7 and not as
  // 4294967289.
  stand_in(PlayUnitLossSequence4, [&](GuestContext&, uint32_t x, uint32_t y, uint32_t direction) {
    return note("loss4", {x, y, static_cast<int32_t>(direction)});
  });
  stand_in(PlayUnitLossSequence3OnCellRange,
           [&](GuestContext&, uint32_t low, uint32_t high) { return note("tagged", {low, high}); });
  // This is the cell that the first command names once 0x103 and 0x202 are cut to 3 and 2. Its
  // marker is checked after every case, not just that one.
  set_byte(3, 2, kCellMarker, 5);
  expect_each_notes(
      {
          {[&] { command(ScriptDestroyUnitA, {0x103, 0x202}); }, "loss3 3 2"},
          {[&] { command(ScriptDestroyUnitA, {-1, 4}); }, "loss3 255 4"},
          {[&] { command(ScriptDestroyUnitB, {3, 2, -7}); }, "loss4 3 2 -7"},
          {[&] { command(ScriptDestroyUnitB, {0x203, 1, 0x10002}); }, "loss4 3 1 65538"},
          {[&] { command(ScriptDestroyUnitD, {0x105, 0x2ff}); }, "tagged 5 255"},
          {[&] { command(ScriptDestroyUnitD, {9, 3}); }, "tagged 9 3"},
          {[&] { command(ScriptDestroyUnitE, {0x304, 0x405}); }, "loss1 4 5"},
      },
      [&](const std::string& call) { EXPECT_EQ(byte(3, 2, kCellMarker), 5) << call; });
}

TEST_F(ScriptMapChangesTest, RandomDropsDrawYFirstAndWaitForTheirEffects) {
  std::vector<std::pair<int32_t, int32_t>> draws;
  int32_t next = 0;
  // The draws are predictable: the fake adds a running number, modulo the range, to the low bound.
  // The first drop gets y = 2 + 0 and x = 1 + 1, the second y = 2 + 2 % 4 = 4 and x = 1 + 3 % 3 =
  // 1, giving 2,2 and 1,4. Drawing x first would change both cells.
  stand_in(GameRandomInt, [&](GuestContext&, int32_t low, int32_t range) {
    draws.emplace_back(low, range);
    return low + (next++ % range);
  });
  std::vector<std::string> drops;
  stand_in(PlayObjectDropSequence,
           [&](GuestContext&, uint32_t x, uint32_t y, uint32_t tag, uint32_t model, int32_t height) {
             drops.push_back(std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(tag) + " " +
                             guest_text(model) + " " + std::to_string(height));
             return 1;
           });
  int32_t frames = 0, live = 2;
  stand_in(StepFrame, [&](GuestContext&) { ++frames; });
  // Counts down by one per question and then stays at 0. Starting from 2, the command steps a
  // frame before each question and sees 2, 1 and 0, which makes three frames.
  stand_in(GetLiveEffectCount, [&](GuestContext&) { return live > 0 ? live-- : 0; });
  // The numbers are the low x and y, the two ranges, the count, the tag and the height. The tag
  // 0x105 is cut to 5 and the height is multiplied by 16, from 10 to 160.
  command(ScriptDropObjectsRandomly, {1, 2, 3, 4, 2, 0x105, 10}, {"rock.3do"});
  EXPECT_EQ(draws, (std::vector<std::pair<int32_t, int32_t>>{{2, 4}, {1, 3}, {2, 4}, {1, 3}}));
  EXPECT_EQ(drops, (std::vector<std::string>{"2,2 5 rock.3do 160", "1,4 5 rock.3do 160"}));
  EXPECT_EQ(frames, 3);

  // No drops: still one frame, and the wait for effects already alive.
  frames = 0;
  command(ScriptDropObjectsRandomly, {1, 2, 3, 4, 0, 5, 10}, {"rock.3do"});
  EXPECT_EQ(frames, 1);
  frames = 0;
  live = 1;
  // A negative count drops nothing, as 0 does. One live effect costs a second frame: the first
  // question answers 1, the next 0.
  command(ScriptDropObjectsRandomly, {1, 2, 3, 4, -3, 5, 10}, {"rock.3do"});
  EXPECT_EQ(frames, 2);
}

TEST_F(ScriptMapChangesTest, ScattersDrawXFirstMakeTheirTriesAndStopOutsideTheMap) {
  std::vector<int32_t> values = {1, 1, 2, 1, 3, 1, 9, 1, 4, 4};
  size_t drawn = 0;
  stand_in(GameRandomInt, [&](GuestContext&, int32_t, int32_t) { return values[drawn++]; });
  std::vector<std::pair<int32_t, int32_t>> decorated;
  stand_in(PlaceCellDecoration4, [&](GuestContext&, int32_t x, int32_t y, int32_t group) {
    EXPECT_EQ(group, 2);
    decorated.emplace_back(x, y);
  });
  // Gives every cell the same overlay kind and height, so that these do not decide between the
  // cells and the terrain set below does.
  for (int32_t x = 0; x < 8; ++x)
    for (int32_t y = 0; y < 6; ++y) {
      set_byte(x, y, kCellOverlayKind, 255);
      set_height(x, y, 320);
    }
  set_byte(2, 1, kCellTerrainIndex, 2);  // terrain other than 0 and 1
  set_byte(3, 1, kCellTerrainIndex, 1);
  // Ten tries are allowed in the 8 by 6 area. Cell (2, 1) uses up a try without a decoration
  // because of its terrain, and the command goes on to (3, 1).
  command(ScriptScatterOnMap, {0, 0, 2, 8, 6, 10});
  EXPECT_EQ(drawn, 8u);  // the fourth try's cell (9, 1) ends the command
  EXPECT_EQ(decorated, (std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {3, 1}}));

  // Within the map the command makes exactly its count of tries.
  values = {5, 2, 6, 3, 7, 4, 1, 1};
  drawn = 0;
  decorated.clear();
  command(ScriptScatterOnMap, {0, 0, 2, 8, 6, 3});
  EXPECT_EQ(drawn, 6u);
  EXPECT_EQ(decorated, (std::vector<std::pair<int32_t, int32_t>>{{5, 2}, {6, 3}, {7, 4}}));
}

TEST_F(ScriptMapChangesTest, MapEffectsGetTheirTagsAsBytes) {
  SceneCalls calls;
  stand_in(ScriptCellEffectA, [&](GuestContext&, uint32_t lo, uint32_t hi, int32_t mode) {
    calls.push_back({int32_t(lo), int32_t(hi), mode});
    return 1;
  });
  stand_in(ForEachCellOfClass, [&](GuestContext&, uint32_t lo, uint32_t hi, int32_t type) {
    calls.push_back({int32_t(lo), int32_t(hi), type});
    return 1;
  });
  // Records whether the model argument is the address of the script's text arguments itself, so
  // the command must hand on that address rather than one of a copy.
  stand_in(ScriptCellEffectB, [&](GuestContext&, uint32_t tag, uint32_t model) {
    calls.push_back({int32_t(tag), int32_t(model == kScriptTextArgs)});
    return 1;
  });
  // The three rule commands end in the same routine and differ in the mode they pass, 0, 1 and 2.
  // Their tags are cut to bytes, 0x150 to 0x50 and -1 to 255, while the 300 of the action command
  // after them stays whole.
  command(ScriptUnitRuleA, {0x150, 0x159});
  command(ScriptUnitRuleB, {1, 2});
  command(ScriptUnitRuleC, {1, -1});
  command(ScriptUnitActionA, {1, 2, 300});
  command(ScriptUnitActionB, {0x151}, {"tree.3do"});
  EXPECT_EQ(calls, (SceneCalls{{0x50, 0x59, 0}, {1, 2, 1}, {1, 255, 2}, {1, 2, 300}, {0x51, 1}}));

  // The rectangle effect takes its six numbers whole: no byte cuts.
  calls.clear();
  stand_in(ScriptCellEffectC, [&](GuestContext&, int32_t x, int32_t y, int32_t w, int32_t h, int32_t a, int32_t b) {
    calls.push_back({x, y, w, h, a, b});
    return 1;
  });
  command(ScriptUnitActionC, {0x102, -3, 4, 0x10005, 300, -600});
  command(ScriptUnitActionC, {1, 2, 3, 4});
  EXPECT_EQ(calls, (SceneCalls{{0x102, -3, 4, 0x10005, 300, -600}, {1, 2, 3, 4, -1, -1}}));
}

}  // namespace
}  // namespace game::exe::test
