// The in-game screen's entry and leave with every neighbour stood in for:
// automatic saves, reseeding, the deployment skip, the time limit, the
// first view, and what a failed entry leaves for the leave to free.
#include "exe/display/bitmaps.h"
#include "exe/display/blitter.h"
#include "exe/display/display.h"
#include "exe/display/event_messages.h"
#include "exe/display/fonts.h"
#include "exe/display/message_lines.h"
#include "exe/display/mouse.h"
#include "exe/display/options.h"
#include "exe/display/palette.h"
#include "exe/engine_binding/camera.h"
#include "exe/mission/mission.h"
#include "exe/objects/callbacks.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/saves/saved_games.h"
#include "exe/screens/ingame_controls.h"
#include "exe/screens/screens.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/sequences/unit_sequences.h"
#include "exe/sequences/sequences.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/frame.h"
#include "exe/shell/memory_helpers.h"
#include "exe/shell/random.h"
#include "exe/shell/sound.h"
#include "exe/turns/turns.h"
#include "exe/units/units.h"
#include "screens/screens_fixture.h"

namespace game::exe::test {
namespace {

class GameScreenEntry : public ScreensTest {
 protected:
  GameScreenEntry() {
    fake_blocks();
    stand_in(SaveGame, [this](GuestContext&, int32_t slot) {
      saves.push_back(slot);
      return 0;  // a failed automatic save is no error
    });
    stand_in(SeedGameRandom, [this](GuestContext&, double seed) { seeds.push_back(seed); });
    // A data path names its directory in the top byte and the file name's
    // address below it.
    stand_in(BuildDataPath, [](GuestContext&, uint32_t directory, uint32_t name) { return (directory << 24) | name; });
    // The slot number follows from where the output word lies: kHoverSound itself gives 10 and
    // every further four bytes give one more, so the fourth word gives 13. Distinct numbers let a
    // test tell from freed_sounds which word a release came from.
    stand_in(LoadSoundSlot, [this](GuestContext& c, uint32_t out, uint32_t path, int32_t, int32_t, int32_t) {
      sound_paths.push_back(path);
      // Fails without writing the output word, so a test can see what the entry itself had put
      // there beforehand.
      if (out == kViewModeSound && fourth_sound_missing) return 0;
      c.write32(out, 10 + (out - kHoverSound) / 4);
      return 1;
    });
    stand_in(FreeSoundSlot, [this](GuestContext&, int32_t slot) {
      freed_sounds.push_back(slot);
      return 1;
    });
    // Parameter 4 is the width, 3 the height, and any other answers 2, the bytes per pixel. A row
    // is therefore 640 * 2 = 1280 bytes, the pitch that the picture and strip checks rely on.
    stand_in(GetDisplayParam, [](GuestContext&, int32_t n) { return n == 4 ? 640 : n == 3 ? 480 : 2; });
    stand_in(CountRosterUnits, [this](GuestContext&, int32_t) { return roster_units; });
    stand_in(CountPlayerUnits, [this](GuestContext&, uint32_t) { return player_units; });
    stand_in(GetSkipDeploymentFlag, [this](GuestContext&) { return skip_deployment; });
    stand_in(GetNetworkByte, [this](GuestContext&) { return network_seconds; });
    stand_in(GetSessionOption3IfOff, [this](GuestContext&) { return per_turn; });
    // The argument goes into the log text, so tests look for "SelectNextUnit 1" as a whole. The
    // result comes from selectable, where 0 means that no unit could be selected.
    stand_in(SelectNextUnit, [this](GuestContext&, int32_t mode) {
      log.push_back("SelectNextUnit " + std::to_string(mode));
      return selectable;
    });
    stand_in(DrawGameScreen, [this](GuestContext&, int32_t full) {
      log.push_back("DrawGameScreen " + std::to_string(full));
      return 1;
    });
    // Tests reach these by name through fakes[...]. Looking up a name that is not in this table
    // would insert a null pointer and crash on use, so a newly inspected neighbour has to be added
    // here first.
    for (const auto& [name, address] : std::vector<std::pair<const char*, uint32_t>>{
             {"LoadTextBank", LoadTextBank.address},
             {"FreeTextBank", FreeTextBank.address},
             {"ResetFrameTimer", ResetFrameTimer.address},
             {"CheckAutoSaveFile", CheckAutoSaveFile.address},
             {"GetOptionWord3", GetOptionWord3.address},
             {"InitViewCameras", InitViewCameras.address},
             {"ClearMessageLines", ClearMessageLines.address},
             {"LoadBitmapPalette", LoadBitmapPalette.address},
             {"IsRgb565", IsRgb565.address},
             {"LoadBitmapPixels", LoadBitmapPixels.address},
             {"ExpandPixels8To16", ExpandPixels8To16.address},
             {"SetBlitPalette", SetBlitPalette.address},
             {"SetSequenceViewRect", SetSequenceViewRect.address},
             {"SetSequenceBufferRect", SetSequenceBufferRect.address},
             {"GetFont", GetFont.address},
             {"LoadOrderGraphics", LoadOrderGraphics.address},
             {"LoadGamePanelGraphics", LoadGamePanelGraphics.address},
             {"InitRosterDeployment", InitRosterDeployment.address},
             {"SetComputerPlayerBusy", SetComputerPlayerBusy.address},
             {"RefreshUnitsForTurn", RefreshUnitsForTurn.address},
             {"SetCamera", SetCamera.address},
             {"SetGameViewModeTwo", SetGameViewModeTwo.address},
             {"InitCameraPresets", InitCameraPresets.address},
             {"SetViewMode2", SetViewMode2.address},
             {"ApplyGameViewMode", ApplyGameViewMode.address},
             {"SetCellView", SetCellView.address},
             {"SetOrderPhase", SetOrderPhase.address},
             {"CloseEventMessage", CloseEventMessage.address},
             {"ReturnOne", ReturnOne.address},
             {"FreeGamePanelGraphics", FreeGamePanelGraphics.address},
             {"FreeOrderGraphics", FreeOrderGraphics.address},
         }) {
      fakes[name] = &logged(name, address);
    }
    // BuildPalette16 takes a block for the colour table.
    stand_in(BuildPalette16, [this](GuestContext& c, uint32_t, uint32_t out, int32_t) {
      return AllocMemBlock(c, out, 512, 0);
    });
    copy_rows = &fake(CopyRows32.address);
  }

  // Plants the three bytes that the entry branches on. Call it again before each entry, because a
  // deployment skip changes the turn counter.
  void game(uint8_t mode, uint8_t turn, uint8_t player) {
    plant8(kGameMode, mode);
    plant8(kTurnCounter, turn);
    plant8(kCurrentPlayer, player);
  }
  bool called(const std::string& name) const { return std::find(log.begin(), log.end(), name) != log.end(); }

  std::map<std::string, Fake*> fakes;
  Fake* copy_rows = nullptr;
  std::vector<int32_t> saves;
  std::vector<double> seeds;
  std::vector<int32_t> freed_sounds;
  std::vector<uint32_t> sound_paths;
  // Makes only the load into kViewModeSound fail; the three loads before it still succeed.
  bool fourth_sound_missing = false;
  int32_t roster_units = 3, player_units = 7, selectable = 1, per_turn = 0;
  uint32_t skip_deployment = 0;
  uint8_t network_seconds = 0;
};

// In these cases slot 31 is written in mode 1 at turn 0. Slot 33 is written in mode 1 only for
// player 0, but in modes 2 to 4 for the other players as well. Mode 2 alone keeps its random seed,
// and the automatic save file is checked at turn 0 in whichever mode.
TEST_F(GameScreenEntry, AutomaticSavesAndReseedingFollowModeRoundAndPlayer) {
  struct Case {
    uint8_t mode, turn, player;
    std::vector<int32_t> saves;
    bool reseeded, checked;
  };
  const std::vector<Case> cases = {
      {1, 0, 0, {31, 33}, true, true}, {1, 0, 2, {31}, true, true}, {1, 3, 1, {}, true, false},
      {1, 3, 0, {33}, true, false},    {2, 0, 1, {33}, false, true}, {2, 4, 3, {33}, false, false},
      {3, 2, 1, {33}, true, false},    {4, 0, 2, {33}, true, true},
  };
  for (const Case& c : cases) {
    saves.clear();
    seeds.clear();
    // The fake's count keeps growing across the cases, so each case compares against the count
    // before its own entry.
    const size_t checks = fakes["CheckAutoSaveFile"]->count();
    game(c.mode, c.turn, c.player);
    clock = 123456;
    EXPECT_EQ(call(EnterGameScreen), 1);
    EXPECT_EQ(saves, c.saves) << int(c.mode) << " " << int(c.turn) << " " << int(c.player);
    EXPECT_EQ(fakes["CheckAutoSaveFile"]->count() - checks, c.checked ? 1u : 0u) << int(c.mode);
    // Has to stop the test on a mismatch, since seeds[0] below would read past an empty vector.
    ASSERT_EQ(seeds.size(), c.reseeded ? 1u : 0u) << int(c.mode);
    if (c.reseeded) {
      EXPECT_EQ(seeds[0], 123456.0);
    }
    // Gives back the blocks and sounds of this case, so that the next entry starts from a released
    // screen.
    call(LeaveGameScreen);
  }
}

// At turn 0 no unit is selected and both entry words stay at -1. The 30 network seconds do not
// switch the time limit on here.
TEST_F(GameScreenEntry, RoundZeroDeploysWithTheCameraPresets) {
  game(3, 0, 1);
  network_seconds = 30;
  ASSERT_EQ(call(EnterGameScreen), 1);
  EXPECT_EQ(ctx.read_i32(kEntryUnitCount), -1);
  EXPECT_EQ(ctx.read_i32(kEntryTurn), -1);
  EXPECT_EQ(ctx.read32(kTimeLimitOn), 0u);
  EXPECT_TRUE(called("SetGameViewModeTwo"));
  EXPECT_TRUE(called("InitCameraPresets"));
  EXPECT_FALSE(called("SelectNextUnit 1"));
  // Round zero draws with argument 0, twice; the entry into a later round draws with 1 instead.
  EXPECT_EQ(std::count(log.begin(), log.end(), "DrawGameScreen 0"), 2);
  // The screen words of the entry.
  EXPECT_EQ(ctx.read_i32(kHoverCellX), -1);
  EXPECT_EQ(ctx.read_i32(kHoverCellY), -1);
  EXPECT_EQ(ctx.read16(kHoverUnused), 0xffffu);
  EXPECT_EQ(ctx.read32(kGameViewLeft), 60u);
  EXPECT_EQ(ctx.read32(kGameViewTop), 34u);
  EXPECT_EQ(ctx.read32(kGameViewWidth), 520u);
  EXPECT_EQ(ctx.read32(kGameViewHeight), 340u);
  // The strip is the picture's bottom 100 rows.
  const auto& strip = copy_rows->last();
  // kPictureBlock holds a block number, not an address. The number leads to the block's table
  // entry, and the entry holds the address of the pixels.
  const uint32_t picture = ctx.read32(memory_block_entry(ctx.read_i32(kPictureBlock)) + kBlockData);
  // Row 380 is where the last 100 of the 480 rows begin, and each row takes 1280 bytes.
  EXPECT_EQ(strip.arg(1), picture + 380 * 1280);
  EXPECT_EQ(strip.arg(3), 1280u);
  EXPECT_EQ(strip.arg(6), 100u);
}

TEST_F(GameScreenEntry, TheEntryResetsTheEditorAndViewWords) {
  game(1, 2, 0);
  const uint32_t zeroed[] = {kMouseMoveSuppressed, kEditorMode, kEditorTool, kInfoPanelOff, kStatisticsLine,
                             kCameraDrag};
  // A nonzero value goes in first, so that a zero afterwards proves the entry wrote the word and
  // did not merely find it clear.
  for (uint32_t w : zeroed) plant32(w, 5);
  plant8(kEditorValue, 5);
  ASSERT_EQ(call(EnterGameScreen), 1);
  for (uint32_t w : zeroed) EXPECT_EQ(ctx.read32(w), 0u) << std::hex << w;
  EXPECT_EQ(ctx.read8(kEditorValue), 0u);
  EXPECT_EQ(ctx.read16(kPanelUnused), 0xffffu);
  // Collects the first n arguments of the most recent call; arguments are numbered from 1.
  const auto args = [this](const char* name, size_t n) {
    std::vector<uint32_t> a;
    for (size_t i = 1; i <= n; ++i) a.push_back(fakes[name]->last().arg(i));
    return a;
  };
  EXPECT_EQ(args("SetSequenceViewRect", 4), (std::vector<uint32_t>{60, 34, 520, 340}));
  EXPECT_EQ(args("SetSequenceBufferRect", 4), (std::vector<uint32_t>{60, 34, 260, 170}));
  // The camera starts over cell (1, 1) once the units are refreshed, before the view is chosen.
  EXPECT_EQ(args("SetCamera", 6), (std::vector<uint32_t>{3200, 3200, 0, 3200, 3200, 3200}));
  // Position of the first matching log entry. A name that is absent gives the log's length, which
  // sorts after every entry present.
  const auto at = [this](const std::string& name) { return std::find(log.begin(), log.end(), name) - log.begin(); };
  EXPECT_LT(at("RefreshUnitsForTurn"), at("SetCamera"));
  EXPECT_LT(at("SetCamera"), at("SelectNextUnit 1"));
  // The off-screen picture is the screen's size, the strip its bottom 100 rows.
  const uint32_t picture = memory_block_entry(ctx.read_i32(kPictureBlock));
  const uint32_t strip = memory_block_entry(ctx.read_i32(kStripBlock));
  const auto info = [this](uint32_t entry) {
    return std::vector<uint32_t>{ctx.read32(entry + kBlockBytes), ctx.read32(entry + kBlockWidth),
                                 ctx.read32(entry + kBlockHeight), ctx.read32(entry + kBlockPitch)};
  };
  // 640 * 2 * 480 is 614400 bytes for the picture. The strip has the same width and pitch but 100
  // rows, 128000 bytes.
  EXPECT_EQ(info(picture), (std::vector<uint32_t>{640 * 2 * 480, 640, 480, 1280}));
  EXPECT_EQ(info(strip), (std::vector<uint32_t>{640 * 2 * 100, 640, 100, 1280}));
}

// The first case meets all three conditions and moves the counter from 0 to 1. Each of the others
// breaks exactly one of them, and the counter stays as planted, including the 2 of the last case.
TEST_F(GameScreenEntry, TheDeploymentSkipNeedsAnEmptyRosterRoundZeroAndTheFlag) {
  struct Case {
    int32_t roster;
    uint8_t turn;
    uint32_t flag;
    uint8_t turn_after;
  } cases[] = {{0, 0, 1, 1}, {3, 0, 1, 0}, {0, 0, 0, 0}, {0, 2, 1, 2}};
  for (const Case& c : cases) {
    game(1, c.turn, 0);
    roster_units = c.roster;
    skip_deployment = c.flag;
    ASSERT_EQ(call(EnterGameScreen), 1);
    EXPECT_EQ(ctx.read8(kTurnCounter), c.turn_after) << c.roster << " " << int{c.turn} << " " << c.flag;
    call(LeaveGameScreen);
  }
}

// The skip takes effect before the rest of the entry looks at the round: the entry words record
// turn 1 and seven units, and the screen takes the path of a later round, with a unit selected and
// a limit running.
TEST_F(GameScreenEntry, ADeploymentSkipMakesItRoundOneWithATimeLimit) {
  game(2, 0, 0);
  roster_units = 0;
  skip_deployment = 1;
  network_seconds = 30;
  ASSERT_EQ(call(EnterGameScreen), 1);
  EXPECT_EQ(ctx.read8(kTurnCounter), 1u);
  EXPECT_EQ(ctx.read_i32(kEntryUnitCount), 7);
  EXPECT_EQ(ctx.read_i32(kEntryTurn), 1);
  EXPECT_EQ(ctx.read32(kTimeLimitOn), 1u);
  // 30 seconds * 7 units * 1000 milliseconds.
  EXPECT_EQ(ctx.read32(kTimeLimit), 210000u);
  EXPECT_EQ(std::count(log.begin(), log.end(), "DrawGameScreen 1"), 2);
  EXPECT_TRUE(called("SelectNextUnit 1"));
  EXPECT_TRUE(called("SetViewMode2"));
  EXPECT_TRUE(called("ApplyGameViewMode"));
}

// With the rule at 0 the seconds are multiplied by the units, 30 * 7 * 1000 = 210000. With the
// rule at 1 they count once for the turn, 30 * 1000 = 30000. The unit count is stored as 7 either
// way, and the start is the clock at entry.
TEST_F(GameScreenEntry, TimeLimitPerUnitOrPerTurn) {
  for (int32_t rule : {0, 1}) {
    game(2, 3, 0);
    network_seconds = 30;
    per_turn = rule;
    clock = 5000;
    ASSERT_EQ(call(EnterGameScreen), 1);
    EXPECT_EQ(ctx.read32(kTimeLimit), rule ? 30000u : 210000u);
    EXPECT_EQ(ctx.read32(kTimeLimitStart), 5000u);
    EXPECT_EQ(ctx.read32(kTimeLimitSeconds), 30u);
    EXPECT_EQ(ctx.read32(kTimeLimitUnits), 7u);
    EXPECT_EQ(ctx.read32(kTimeOver), 0u);
    call(LeaveGameScreen);
  }
  // No limit outside a network session, whatever was left on.
  game(1, 3, 0);
  network_seconds = 0;
  // Both flags are planted as if an earlier session had left them set, so the entry has to clear
  // them itself and not just skip setting them.
  plant32(kTimeLimitOn, 1);
  plant32(kTimeOver, 1);
  ASSERT_EQ(call(EnterGameScreen), 1);
  EXPECT_EQ(ctx.read32(kTimeLimitOn), 0u);
  EXPECT_EQ(ctx.read32(kTimeOver), 0u);
}

// When SelectNextUnit answers 0 there is no unit to follow, so the cell view replaces the two
// calls that set up the view for a selected unit. The entry still succeeds.
TEST_F(GameScreenEntry, LaterRoundsSelectAUnitOrFallBackToTheCellView) {
  game(1, 3, 0);
  selectable = 0;
  ASSERT_EQ(call(EnterGameScreen), 1);
  EXPECT_TRUE(called("SetCellView"));
  EXPECT_FALSE(called("ApplyGameViewMode"));
  EXPECT_FALSE(called("SetViewMode2"));
  EXPECT_EQ(fakes["SetOrderPhase"]->last().arg(1), 1u);
}

// The sounds load before the cameras are set up, so a failure there ends the entry early. The
// entry leaves the text bank and the three loaded slots alone; releasing them is the job of the
// leave, which must therefore be called after a failed entry too.
TEST_F(GameScreenEntry, AMissingFourthSoundKeepsTheOtherThreeForTheLeave) {
  game(1, 2, 0);
  fourth_sound_missing = true;
  EXPECT_EQ(call(EnterGameScreen), 0);
  EXPECT_EQ(sound_paths, (std::vector<uint32_t>{0x084c1ac0, 0x084c1ab4, 0x084c1aa8, 0x084c1a9c}))
      << "the four sound files, from directory 8";
  EXPECT_TRUE(freed_sounds.empty()) << "a failed entry releases nothing";
  EXPECT_EQ(ctx.read_i32(kHoverSound), 10);
  EXPECT_EQ(ctx.read_i32(kClickSound), 11);
  EXPECT_EQ(ctx.read_i32(kOrderSound), 12);
  EXPECT_EQ(ctx.read_i32(kViewModeSound), -1);
  EXPECT_EQ(fakes["FreeTextBank"]->count(), 0u);
  EXPECT_FALSE(called("InitViewCameras"));
  call(LeaveGameScreen);
  // The leave passes all four words on without checking them, so the slot that never loaded
  // arrives as -1.
  EXPECT_EQ(freed_sounds, (std::vector<int32_t>{10, 11, 12, -1}));
  EXPECT_EQ(fakes["FreeTextBank"]->count(), 1u);
}

// Covers both sides of ownership: a block freed twice shows in double_frees, and a block forgotten
// shows as still in use in the table.
TEST_F(GameScreenEntry, AFailedEntryThenALeaveFreesNoBlockTwice) {
  // Each failing step in turn; the leave that follows the failure finds
  // nothing it could free a second time.
  for (const char* step : {"LoadOrderGraphics", "LoadGamePanelGraphics", "InitRosterDeployment",
                           "RefreshUnitsForTurn", "LoadBitmapPixels"}) {
    game(1, 2, 0);
    // A complete visit comes first, so the failing entry runs over the words that an earlier leave
    // left behind, where a stale block number could lead to a second free.
    ASSERT_EQ(call(EnterGameScreen), 1);
    call(LeaveGameScreen);
    freed.clear();
    fakes[step]->returns(0);
    EXPECT_EQ(call(EnterGameScreen), 0) << step;
    EXPECT_NE(ctx.read_i32(kPictureBlock), -1) << step << ": kept for the leave";
    call(LeaveGameScreen);
    EXPECT_EQ(double_frees, 0) << step;
    // Scans the whole block table, so a leaked block is caught even if no screen word refers to it
    // any longer.
    for (int32_t n = 0; n < kMemoryBlockCount; ++n)
      EXPECT_EQ(ctx.read32(memory_block_entry(n) + kBlockInUse), 0u) << step << " block " << n;
    // The fake keeps its answer until told otherwise; without this the next step's successful
    // visit would fail as well.
    fakes[step]->returns(1);
  }
  // A failing allocation of the picture: nothing taken, nothing freed.
  freed.clear();
  // allocs is the running count of allocations, so this picks the very next one, the picture.
  // Adding k further down lets k allocations succeed before the failing one.
  fail_alloc_at = allocs;
  EXPECT_EQ(call(EnterGameScreen), 0);
  EXPECT_TRUE(freed.empty());
  call(LeaveGameScreen);
  EXPECT_EQ(double_frees, 0);
  // Each later allocation failing in turn (colours, background, strip):
  // the entry fails keeping what it took, and the leave frees that once.
  for (int k = 1; k <= 3; ++k) {
    freed.clear();
    fail_alloc_at = allocs + k;
    EXPECT_EQ(call(EnterGameScreen), 0) << "allocation " << k;
    EXPECT_NE(ctx.read_i32(kPictureBlock), -1) << k;
    // The strip is the last of the four allocations, so it is missing whichever of the three later
    // ones fails, and its word must hold -1 for the leave.
    EXPECT_EQ(ctx.read_i32(kStripBlock), -1) << k;
    call(LeaveGameScreen);
    EXPECT_EQ(double_frees, 0) << k;
    for (int32_t n = 0; n < kMemoryBlockCount; ++n)
      EXPECT_EQ(ctx.read32(memory_block_entry(n) + kBlockInUse), 0u) << "allocation " << k << " block " << n;
  }
}

// The leave must also be harmless when repeated: it puts -1 into the sound words after releasing
// them, so a second call passes -1 instead of a slot that may have been given to something else.
TEST_F(GameScreenEntry, LeaveReleasesEverythingOnceAndShowDraws) {
  game(1, 2, 0);
  ASSERT_EQ(call(EnterGameScreen), 1);
  // Drops whatever the entry itself recorded, so the count and the call order below belong to the
  // leave alone.
  freed.clear();
  log.clear();
  EXPECT_EQ(call(LeaveGameScreen), 1);
  EXPECT_EQ(freed_sounds, (std::vector<int32_t>{10, 11, 12, 13}));
  EXPECT_EQ(freed.size(), 3u);
  EXPECT_EQ(log, (std::vector<std::string>{"SetComputerPlayerBusy", "CloseEventMessage", "ReturnOne",
                                           "FreeGamePanelGraphics", "FreeOrderGraphics", "FreeTextBank"}));
  EXPECT_EQ(fakes["SetComputerPlayerBusy"]->last().arg(1), 0u);
  call(LeaveGameScreen);
  EXPECT_EQ(double_frees, 0);
  // The vector is not cleared between the two calls, so the first four values are from the first
  // leave and the four -1 from the second.
  EXPECT_EQ(freed_sounds, (std::vector<int32_t>{10, 11, 12, 13, -1, -1, -1, -1})) << "no slot freed twice";

  log.clear();
  // Only ShowGameScreen needs these two among the tests here, so they are stood in for at this
  // point and not in the fixture.
  logged("DrawGamePanel", DrawGamePanel);
  logged("ResetMouseButtons", ResetMouseButtons);
  EXPECT_EQ(call(ShowGameScreen), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"DrawGamePanel", "DrawGameScreen 1", "ResetMouseButtons"}));
}

}  // namespace
}  // namespace game::exe::test
