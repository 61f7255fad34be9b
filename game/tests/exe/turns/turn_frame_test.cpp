// A frame of the turn screen: the gauge, the frame strips and the phase
// bodies' effects on what the frame does.
#include <gtest/gtest.h>

#include <sstream>

#include "exe/display/blitter.h"
#include "exe/display/display.h"
#include "exe/display/event_messages.h"
#include "exe/display/fonts.h"
#include "exe/display/list_boxes.h"
#include "exe/display/presentation.h"
#include "exe/mission/mission.h"
#include "exe/players/players.h"
#include "exe/screens/screens.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/memory_helpers.h"
#include "exe/shell/sound.h"
#include "exe/shell/window_state.h"
#include "exe/turns/turns.h"
#include "exe/units/unit_sounds.h"
#include "exe/units/units.h"
#include "turns/turns_test.h"

namespace game::exe::test {
namespace {

// Guest addresses of the turn picture's pixels and of the locked screen. The tests build expected
// copy addresses as base plus row times pitch plus column in bytes, with a pitch of 1280 for the
// picture and 2048 for the screen.
constexpr uint32_t kFramePicture = 0x09000000u;
constexpr uint32_t kFrameScreen = 0x09200000u;

// Runs the turn screen's frame with its drawing, sound and screen calls replaced, so that a test
// sees a frame as the calls it made. The constructor supplies the picture blocks, the unit counts,
// the player and the round. A test then plants the phase table, sets kTurnPhase and calls
// UpdateTurnScreen, or calls a drawing routine directly. round, total and moved are read at call
// time and may change between frames. Replacing a routine again starts a new call list, which the
// tests use to count a single frame.
class TurnFrameTest : public TurnsTest {
 protected:
  TurnFrameTest() {
    // Block 20 gets its height and pitch as well, because addresses inside its pixels are computed
    // from them. The gauge goes to a replaced blitter, so an address is enough for block 21.
    ctx.write32(kTurnPictureBlock, 20);
    plant32(memory_block_entry(20) + kBlockData, kFramePicture);
    plant32(memory_block_entry(20) + kBlockHeight, 480);
    plant32(memory_block_entry(20) + kBlockPitch, 1280);
    ctx.write32(kTurnGaugePictureBlock, 21);
    plant32(memory_block_entry(21) + kBlockData, 0x09400000u);
    ctx.write32(kTurnGaugeColourBlock, 22);
    ctx.write32(kTurnSoundSlot, 6);
    stand_in(GetTurnCounter, [this](recomp::GuestContext&) { return round; });
    stand_in(GetSessionOption3IfOff, [](recomp::GuestContext&) { return 0; });
    stand_in(CountPlayerUnits, [this](recomp::GuestContext&, uint32_t) { return total; });
    stand_in(CountUnitsThatMoved, [this](recomp::GuestContext&, uint32_t) { return moved; });
    sound = &fake(PlaySoundSlot.address).returns(1);
    // A width of 10 puts the gauge's segments 10 pixels apart. The last of the 22 is then at 59 +
    // 21 * 10 = 269, which the gauge test checks.
    stand_in(GetPictureFrameWidth, [](recomp::GuestContext&, int32_t, uint32_t) { return 10; });
    blit = &fake(BlitClipped.address).returns(1);
    for (uint32_t a : {SetClipRectEdges.address, SetFontTarget.address, SetBlitPalette.address, GetFont.address,
                       DrawFontText.address, UnlockScreen.address, PresentFrame.address})
      fake(a).returns(0);
    copies = &fake(CopyRows32.address);
    stand_in(GetScreenPitch, [](recomp::GuestContext&) { return 2048; });
    stand_in(GetDisplayParam, [](recomp::GuestContext&, int32_t) { return 2; });
    stand_in(GetCurrentPlayer, [](recomp::GuestContext&) { return uint8_t{1}; });
  }
  // A gauge segment is lit when the second argument of its blit is 0. The count covers the calls
  // since blit was last replaced.
  int lit() {
    int n = 0;
    for (const auto& c : blit->calls()) n += c.arg(2) == 0 ? 1 : 0;
    return n;
  }

  uint8_t round = 3;
  int32_t total = 21, moved = 0;
  recomp::testkit::Fake *sound, *blit, *copies;
};

// The share is moved * 21 / total in whole numbers, and one segment more than that is lit: 3 of 7
// gives 9 and lights 10. The sound column is a running total that grows when the share differs
// from the frame before. When the share falls from 21 to 0, that frame still lights 22 and the
// next one lights 1.
TEST_F(TurnFrameTest, TheGaugeLightsTheShareOfUnitsThatActed) {
  const struct {
    int32_t total, moved;
    int lit;
    uint32_t sounds;
  } cases[] = {{21, 0, 1, 0}, {21, 9, 10, 1}, {21, 9, 10, 1}, {21, 21, 22, 2}, {0, 0, 22, 3}, {0, 0, 1, 3},
               {0, 4, 1, 3},  // movers counted without units: no share, no division
               {7, 3, 10, 4}};
  auto& clip = fake(SetClipRectEdges.address).returns(0);
  for (const auto& c : cases) {
    total = c.total;
    moved = c.moved;
    // Replaced for each case so that count and lit() see one frame. The sound keeps its fake,
    // because its column is cumulative.
    blit = &fake(BlitClipped.address).returns(1);
    EXPECT_EQ(call(DrawTurnBanner, 1, kFrameScreen, 2048), 1);
    EXPECT_EQ(blit->count(), 22u);
    EXPECT_EQ(lit(), c.lit) << c.moved << "/" << c.total;
    EXPECT_EQ(sound->count(), c.sounds) << c.moved << "/" << c.total;
  }
  EXPECT_EQ(blit->last().arg(5), 59u + 21 * 10);
  EXPECT_EQ(blit->last().arg(6), 406u);
  // The last clip rectangle is the whole 640 by 480 screen with inclusive edges, so what is drawn
  // after the gauge is not cut to it.
  EXPECT_EQ((std::vector<uint32_t>{clip.last().arg(1), clip.last().arg(2), clip.last().arg(3), clip.last().arg(4)}),
            (std::vector<uint32_t>{0, 0, 639, 479}));
}

// A stored value beyond the gauge must not draw more than its 22 segments. The new share, 3 * 21 /
// 21 = 3, is below the clamped old one, so this frame lights all 22 while the word already holds 3
// for the next. In round 0 no segment is drawn at all.
TEST_F(TurnFrameTest, ASavedGaugeValueIsClampedToTheGauge) {
  ctx.write32(kTurnGaugeShown, 0xffffffffu);
  moved = 3;
  call(DrawTurnBanner, 1, kFrameScreen, 2048);
  EXPECT_EQ(blit->count(), 22u);
  EXPECT_EQ(lit(), 22);
  EXPECT_EQ(ctx.read32(kTurnGaugeShown), 3u);
  round = 0;
  blit = &fake(BlitClipped.address).returns(1);
  call(DrawTurnBanner, 1, kFrameScreen, 2048);
  EXPECT_EQ(blit->count(), 0u);
}

// The strips surround the map view of 520 by 340 pixels at 60, 34. With two bytes per pixel the
// right strip starts at byte 1160, which is pixel 580, and its 120 bytes are 60 pixels. The second
// strip's 106 rows fill the space below the view: 34 + 340 + 106 = 480.
TEST_F(TurnFrameTest, ThePanelsCopyTheFourStrips) {
  round = 0;
  EXPECT_EQ(call(DrawTurnScreenPanels, kFrameScreen), 1);
  ASSERT_EQ(copies->count(), 4u);
  const auto& right = copies->calls()[3];
  EXPECT_EQ(right.arg(1), kFramePicture + 34 * 1280 + 1160);
  EXPECT_EQ(right.arg(2), kFrameScreen + 34 * 2048 + 1160);
  EXPECT_EQ(right.arg(5), 120u);
  EXPECT_EQ(right.arg(6), 340u);
  EXPECT_EQ(copies->calls()[1].arg(6), 106u);
}

// With one active player and no sides, phase 0 sends the main window a click and the frame returns
// before it locks the screen. Phase 2 draws a full frame with the map but does not poll the
// network orders, although the game mode is 2.
TEST_F(TurnFrameTest, AOnePlayerGameClicksItselfOnAndPhaseTwoNeverPolls) {
  // Entry n is where the frame goes for phase n: 0 and 1 share the next turn body, 2 and 3 share
  // another address, and 4 to 6 have one each.
  plant_dwords(kTurnPhaseDrawTable, {0x47c3ff, 0x47c3ff, 0x47c900, 0x47c900, 0x47c357, 0x47c7e5, 0x47c8ae});
  stand_in(CountActivePlayers, [](recomp::GuestContext&) { return 1; });
  stand_in(IsMultiSideGame, [](recomp::GuestContext&) { return 0; });
  stand_in(GetGameMode, [](recomp::GuestContext&) { return 2u; });
  plant32(kSendMessageASlot, 0x08400300u);
  plant32(kMainWindow, 0x00c40a26u);
  auto& click = fake(0x08400300u).pops(16).returns(0);
  auto& lock = fake(LockScreen.address).returns(kFrameScreen);
  auto& poll = fake(PlayNetworkOrders.address).returns(1);
  ctx.write32(kTurnPhase, 0);
  EXPECT_EQ(call(UpdateTurnScreen), 1);
  EXPECT_EQ(click.count(), 1u);
  EXPECT_EQ(click.last().arg(1), 0x00c40a26u);
  EXPECT_EQ(click.last().arg(2), 0x201u);
  EXPECT_EQ(click.last().arg(3), 0u);
  EXPECT_EQ(click.last().arg(4), 0u);
  EXPECT_EQ(lock.count(), 0u);

  for (uint32_t a : {SaveUnitDisplayStates.address, RestoreUnitDisplayStates.address, SetUnitDisplayMarks.address,
                     RecomputeUnitVisibility.address, RedrawView.address, GetPreviousPlayer.address,
                     DrawGameChatLines.address})
    fake(a).returns(1);
  auto& redraw = fake(RedrawView.address).returns(1);
  ctx.write32(kTurnPhase, 2);
  EXPECT_EQ(call(UpdateTurnScreen), 1);
  EXPECT_EQ(poll.count(), 0u);
  EXPECT_EQ(lock.count(), 2u);
  ASSERT_EQ(redraw.count(), 1u) << "the computer's turn shows the map";
  EXPECT_EQ(redraw.last().arg(1), kFrameScreen);
}

// The number before the dot shows which bank was selected when a text was fetched. For a game over
// in mode 1, status 5 picks text 26 and status 0 text 25; in mode 3 text 22 is drawn even with
// status 5. Phases 5 and 6 draw the notice through two different formats.
TEST_F(TurnFrameTest, TheGameOverAndNoticePhasesDrawTheirTexts) {
  plant_dwords(kTurnPhaseDrawTable, {0x47c900, 0x47c900, 0x47c900, 0x47c900, 0x47c357, 0x47c7e5, 0x47c8ae});
  // Captured by reference in the fakes below, so one set of fakes serves all cases.
  uint32_t mode = 1;
  int32_t status = 0, bank = 7;
  stand_in(GetGameMode, [&](recomp::GuestContext&) { return mode; });
  // Only player 0's status counts: the others answer the opposite.
  stand_in(GetPlayerStatus, [&](recomp::GuestContext&, int32_t p) { return p == 0 ? status : 5 - status; });
  stand_in(CountActivePlayers, [](recomp::GuestContext&) { return 2; });
  stand_in(GetTextBank, [&](recomp::GuestContext&) { return bank; });
  stand_in(SelectTextBank, [&](recomp::GuestContext&, int32_t b) { return bank = b, 1; });
  // Text n of bank b reads "b.n", each in its own place.
  constexpr uint32_t kTexts = 0x09600000u;
  // Texts are handed out 32 bytes apart and never reused, because a frame may fetch several before
  // it formats them, and a shared buffer would make them all read like the last.
  uint32_t next_text = kTexts;
  stand_in(GetBankText, [&](recomp::GuestContext&, int32_t n) {
    plant_cstr(next_text, std::to_string(bank) + "." + std::to_string(n));
    next_text += 32;
    return next_text - 32;
  });
  stand_in(FormatNetMessageA, [this](recomp::GuestContext&, uint32_t out) { plant_cstr(out, "net"); });
  // The brackets and bars show in the result which format was used and where one argument ends.
  plant_cstr(kNetNoticeFormat, "[%s|%s]");
  plant_cstr(0x4ccff0, "<%s|%s|%s>");
  fake(PlayNetworkOrders.address).returns(1);
  fake(DrawGameChatLines.address);
  auto& lock = fake(LockScreen.address).returns(kFrameScreen);
  std::vector<std::string> drawn;
  stand_in(DrawFontText, [&](recomp::GuestContext& c, int32_t, uint32_t text, int32_t x, int32_t y, uint32_t,
                             uint32_t c1, uint32_t c2, uint32_t, uint32_t, int32_t) {
    // Keeps the texts centred at x 320, the title and the hint, and leaves out the rest of the
    // frame. The colours are recorded too, since the second one differs between a game over, 6b4d,
    // and a notice, 632c.
    if (x == 320) {
      std::ostringstream line;
      line << recomp::read_guest_bytes_until_nul(c, text, 200) << "@" << y << " " << std::hex << c1 << "/" << c2;
      drawn.push_back(line.str());
    }
    return 1;
  });
  const std::string hint = "3.125@220 9cd3/31a6";
  struct Case {
    const char* what;
    uint32_t phase, mode;
    int32_t status;
    std::vector<std::string> drawn;
  } cases[] = {
      {"lost alone", 4, 1, 0, {"0.25@200 ffff/6b4d", hint}},
      {"won alone", 4, 1, 5, {"0.26@200 ffff/6b4d", hint}},
      {"over with others", 4, 3, 5, {"0.22@200 ffff/6b4d", hint}},
      {"a notice alone", 5, 1, 0, {"[3.127|]@200 ffff/632c", hint}},
      {"a network notice", 5, 2, 0, {"[3.127|net]@200 ffff/632c", hint}},
      {"a player's notice", 6, 2, 0, {"<3.126|3.128|net>@200 ffff/632c", hint}},
  };
  for (const Case& c : cases) {
    mode = c.mode;
    status = c.status;
    // No expected text comes from bank 7, so a missing bank change would show as a "7." in front.
    bank = 7;
    drawn.clear();
    ctx.write32(kTurnPhase, c.phase);
    const size_t locks = lock.count();
    EXPECT_EQ(call(UpdateTurnScreen), 1) << c.what;
    EXPECT_EQ(drawn, c.drawn) << c.what;
    // A frame that runs to its end locks the screen twice; one that stops early, as after the
    // click in the one-player test, adds nothing.
    EXPECT_EQ(lock.count() - locks, 2u) << c.what << ": the frame goes on";
  }
  // Outside a network game the notice is a copy of the game's empty text.
  plant_cstr(texts::kEmptyText, "-");
  mode = 1;
  ctx.write32(kTurnPhase, 5);
  drawn.clear();
  call(UpdateTurnScreen);
  EXPECT_EQ(drawn, (std::vector<std::string>{"[3.127|-]@200 ffff/632c", hint}));
}

// The round stands at y 190, the player whose turn it is at 160, the hint at 220, and those who
// are out from 260 down, 20 apart. A pending next turn puts text 132 in the player's place.
// Numbers are the index plus one, so player 1 is shown as 2. The list ends with the active
// players: with two, player 2 is not named although he has no units, and with one nobody is.
TEST_F(TurnFrameTest, TheNextTurnBodyNamesTheRoundThePlayerAndWhoIsOut) {
  plant_dwords(kTurnPhaseDrawTable, {0x47c3ff, 0x47c3ff, 0x47c900, 0x47c900, 0x47c357, 0x47c7e5, 0x47c8ae});
  plant_cstr(texts::kFormatTextAndNumber, "%s%d");
  plant_cstr(kEndNoticeFormat, "%s|%s|%d");
  plant_cstr(0x4cd004u, "out:%s|%s|%d|%s");
  uint32_t mode = 2, pending = 0;
  int32_t players = 2, multi = 0, bank = 7;
  stand_in(GetGameMode, [&](recomp::GuestContext&) { return mode; });
  stand_in(GetNextTurnPending, [&](recomp::GuestContext&) { return pending; });
  stand_in(CountActivePlayers, [&](recomp::GuestContext&) { return players; });
  stand_in(IsMultiSideGame, [&](recomp::GuestContext&) { return multi; });
  // Players 0 and 2 are out, player 1 between them is not.
  stand_in(CountPlayerUnits, [](recomp::GuestContext&, uint32_t p) { return p == 1 ? 4 : 0; });
  // Each player's name has 64 bytes of its own, so the name of the player to move and those of the
  // players who are out can be held in the same frame.
  stand_in(GetPlayerName, [this](recomp::GuestContext&, int32_t p) {
    return plant_cstr(kTurnsScratch + 64 * static_cast<uint32_t>(p), "P" + std::to_string(p));
  });
  stand_in(GetTextBank, [&](recomp::GuestContext&) { return bank; });
  stand_in(SelectTextBank, [&](recomp::GuestContext&, int32_t b) { return bank = b, 1; });
  uint32_t next_text = 0x09600000u;
  stand_in(GetBankText, [&](recomp::GuestContext&, int32_t n) {
    plant_cstr(next_text, std::to_string(bank) + "." + std::to_string(n));
    next_text += 32;
    return next_text - 32;
  });
  fake(PlayNetworkOrders.address).returns(1);
  fake(DrawGameChatLines.address);
  fake(GetNetModuleWordA.address).returns(1);
  auto& lock = fake(LockScreen.address).returns(kFrameScreen);
  plant32(kSendMessageASlot, 0x08400300u);
  auto& click = fake(0x08400300u).pops(16).returns(0);
  std::vector<std::string> drawn;
  stand_in(DrawFontText, [&](recomp::GuestContext& c, int32_t, uint32_t text, int32_t x, int32_t y, uint32_t,
                             uint32_t, uint32_t, uint32_t, uint32_t, int32_t) {
    if (x == 320) drawn.push_back(recomp::read_guest_bytes_until_nul(c, text, 200) + "@" + std::to_string(y));
    return 1;
  });
  const std::string hint = "3.125@220";
  struct Case {
    const char* what;
    uint32_t mode, pending;
    int32_t players, multi;
    std::vector<std::string> drawn;
  } cases[] = {
      {"whose turn", 2, 0, 2, 0, {"7.123@190", "P1|3.128|2@160", hint, "out:P0|3.128|1|3.2@260"}},
      {"the next turn coming", 2, 1, 2, 0, {"7.123@190", "3.132@160", hint, "out:P0|3.128|1|3.2@260"}},
      {"alone but with sides", 1, 0, 1, 1, {"7.123@190", hint}},
      {"three players in a game of sides", 3, 0, 3, 1,
       {"7.123@190", "P1|3.128|2@160", hint, "out:P0|3.128|1|3.2@260", "out:P2|3.128|3|3.2@280"}},
      {"one of two left", 3, 0, 1, 1, {"7.123@190", "P1|3.128|2@160", hint}},
  };
  for (const Case& c : cases) {
    mode = c.mode, pending = c.pending, players = c.players, multi = c.multi;
    // The round line is read from the bank in force, 7, and the others from bank 3, so the frame
    // has to switch, and the check at the end of the case wants 7 back.
    bank = 7;
    drawn.clear();
    const size_t locks = lock.count();
    // Fills the stack below the current pointer with 0x5a, so a buffer that the frame reads before
    // writing it shows as garbage in a text instead of passing on leftover zeros.
    guest_fill(ctx, ctx.esp - 0x4000, 0x5a, 0x4000);
    ctx.write32(kTurnPhase, 0);
    EXPECT_EQ(call(UpdateTurnScreen), 1) << c.what;
    EXPECT_EQ(drawn, c.drawn) << c.what;
    EXPECT_EQ(lock.count() - locks, 2u) << c.what << ": the frame goes on";
    EXPECT_EQ(bank, 7) << c.what;
  }
  // One active player is not enough for the click: the two cases with one player have sides,
  // unlike the one-player test above.
  EXPECT_EQ(click.count(), 0u);
  // The deployment round of a network game: its texts, nobody out, then the
  // click on, in a frame that is not shown.
  round = 0;
  mode = 2, pending = 0, players = 3, multi = 0, bank = 7;
  drawn.clear();
  const size_t locks = lock.count();
  ctx.write32(kTurnPhase, 0);
  EXPECT_EQ(call(UpdateTurnScreen), 1);
  EXPECT_EQ(drawn, (std::vector<std::string>{"7.20@190", "P1|3.128|2@160", hint}));
  EXPECT_EQ(click.count(), 1u);
  EXPECT_EQ(lock.count(), locks);
  round = 3;
  // Game mode 1 clears the second line to the game's empty text: not drawn.
  plant_cstr(texts::kEmptyText, "-");
  mode = 1, players = 1, multi = 1, bank = 7;
  drawn.clear();
  ctx.write32(kTurnPhase, 0);
  call(UpdateTurnScreen);
  EXPECT_EQ(drawn, (std::vector<std::string>{"7.123@190", hint}));
}

// Phase 3 shows the map while another player plays: as the local player
// of the network game sees it, between a save of every unit's display
// state and its restore, so that the units' own states are the turn's
// again once the frame is drawn; a local player who is out sees every unit
// unmarked.
TEST_F(TurnFrameTest, PhaseThreeDrawsTheMapAsTheLocalPlayerSeesIt) {
  plant_dwords(kTurnPhaseDrawTable, {0x47c3ff, 0x47c3ff, 0x47c900, 0x47c900, 0x47c357, 0x47c7e5, 0x47c8ae});
  plant_dwords(kPlayerColourTable, {0x47d0a0, 0x47d0b0, 0x47d0c0, 0x47d0d0});
  plant_cstr(0x4ccfe0, "%s %s %s %d");
  plant_cstr(0x4ccfd4, "%s");
  stand_in(GetGameMode, [](recomp::GuestContext&) { return 2u; });
  uint32_t out = 0;
  stand_in(IsLocalPlayerOut, [&](recomp::GuestContext&) { return out; });
  stand_in(GetLocalGamePlayer, [](recomp::GuestContext&) { return 2; });
  std::vector<std::string> steps;
  // Logs the call by name in one shared list, so the order across different routines can be
  // compared. The name is captured by value because the parameter no longer exists when the fake
  // runs.
  const auto step = [&](uint32_t address, const char* name) {
    fake(address).returns(1).does([&steps, name](recomp::GuestContext&) { steps.push_back(name); });
  };
  step(SaveUnitDisplayStates.address, "save");
  step(RestoreUnitDisplayStates.address, "restore");
  step(ClearUnitDisplayMarks.address, "unmarked");
  step(RedrawView.address, "redraw");
  stand_in(RecomputeUnitVisibility, [&](recomp::GuestContext&, uint32_t player) {
    steps.push_back("view of " + std::to_string(player));
    return 1;
  });
  for (uint32_t a : {ShowMapOverview.address, DrawCellInfo.address, GetNetModuleWordA.address, GetNetModuleWordE.address,
                     ResolveBankTextReference.address, DrawGameChatLines.address})
    fake(a).returns(0);
  stand_in(SkipHashMarker, [](recomp::GuestContext&, uint32_t text) { return text; });
  stand_in(GetPlayerName, [](recomp::GuestContext&, int32_t) { return kBankTexts; });
  stand_in(GetMissionFileName, [](recomp::GuestContext&) { return kBankTexts; });
  fake(PlayNetworkOrders.address).returns(1);
  fake(LockScreen.address).returns(kFrameScreen);
  ctx.write32(kTurnPhase, 3);
  EXPECT_EQ(call(UpdateTurnScreen), 1);
  EXPECT_EQ(steps, (std::vector<std::string>{"save", "view of 2", "redraw", "restore"}));
  steps.clear();
  // For a player who is out the marks are cleared and no visibility is computed. The save and
  // restore stay around it, since clearing the marks overwrites the display states too.
  out = 1;
  EXPECT_EQ(call(UpdateTurnScreen), 1);
  EXPECT_EQ(steps, (std::vector<std::string>{"save", "unmarked", "redraw", "restore"}));
  // The view area is the turn screen's own, whatever rectangle a loaded
  // saved game left in the state's view words.
  plant_dwords(kTurnViewRect, {5000, 7000, 90000, 90000});
  // Replaced once more so that the counts of 1 belong to this frame; the new fake no longer adds
  // to steps.
  auto& redraw = fake(RedrawView.address).returns(1);
  auto& icons = fake(DrawCellInfo.address).returns(0);
  EXPECT_EQ(call(UpdateTurnScreen), 1);
  ASSERT_EQ(redraw.count(), 1u);
  ASSERT_EQ(icons.count(), 1u);
  const auto& r = redraw.last();
  const auto& i = icons.last();
  // The redraw takes the view from its third argument on, the cell info from its fourth. 60 + 520
  // + 60 make the 640 columns, which agrees with the strips at the sides.
  EXPECT_EQ((std::vector<uint32_t>{r.arg(3), r.arg(4), r.arg(5), r.arg(6)}), (std::vector<uint32_t>{60, 34, 520, 340}));
  EXPECT_EQ((std::vector<uint32_t>{i.arg(4), i.arg(5), i.arg(6), i.arg(7)}), (std::vector<uint32_t>{60, 34, 520, 340}));
}

// The title's number is the player plus one, worked out wider than the byte the getter returns:
// 255 gives 256 and not 0. The colour table has entries for players 0 to 3; 4 and 255 lie beyond
// it and get 0xffff. The line below reads B3.196 for a player who is out and B3.193 when word E is
// set, and is missing otherwise.
TEST_F(TurnFrameTest, ThePlayersViewNamesThePlayerInHisColourAndTheMission) {
  plant_dwords(kTurnPhaseDrawTable, {0x47c900, 0x47c900, 0x47c900, 0x47c900, 0x47c900, 0x47c900, 0x47c900});
  plant_dwords(kPlayerColourTable, {0x47d0a0, 0x47d0b0, 0x47d0c0, 0x47d0d0});
  plant_cstr(0x4ccfe0, "%s %s %s %d");
  plant_cstr(0x4ccfd4, "(%s)");
  uint32_t mode = 1, out = 0, word_e = 0;
  uint8_t current = 1;
  stand_in(GetGameMode, [&](recomp::GuestContext&) { return mode; });
  stand_in(GetCurrentPlayer, [&](recomp::GuestContext&) { return current; });
  stand_in(IsLocalPlayerOut, [&](recomp::GuestContext&) { return out; });
  stand_in(GetNetModuleWordE, [&](recomp::GuestContext&) { return word_e; });
  stand_in(GetPlayerName, [this](recomp::GuestContext&, int32_t) { return plant_cstr(kTurnsScratch, "Pl"); });
  stand_in(GetMissionFileName, [](recomp::GuestContext&) { return kBankTexts; });
  // Writes all 512 bytes without a zero, so the frame has to end the buffer itself, which leaves
  // 511 characters.
  stand_in(ResolveBankTextReference, [](recomp::GuestContext& c, uint32_t, uint32_t name) {
    guest_fill(c, name, 'm', 512);  // a name that fills the buffer, unended
    return 1;
  });
  stand_in(SkipHashMarker, [](recomp::GuestContext&, uint32_t text) { return text; });
  for (uint32_t a : {SaveUnitDisplayStates.address, RestoreUnitDisplayStates.address, ClearUnitDisplayMarks.address,
                     RecomputeUnitVisibility.address, ShowMapOverview.address, RedrawView.address,
                     DrawCellInfo.address, GetNetModuleWordA.address, DrawGameChatLines.address,
                     GetSessionOption1.address})
    fake(a).returns(1);
  // Takes back the 1 from the loop above. With this option on, round 0 of a network game opens a
  // message instead of drawing the player panel, as the last part of the test shows.
  fake(GetSessionOption1.address).returns(0);
  fake(PlayNetworkOrders.address).returns(1);
  fake(LockScreen.address).returns(kFrameScreen);
  auto& panel = fake(DrawPlayerPanel.address).returns(1);
  struct Text {
    std::string text;
    int32_t x, y;
    uint32_t colour;
  };
  std::vector<Text> drawn;
  stand_in(DrawFontText, [&](recomp::GuestContext& c, int32_t, uint32_t text, int32_t x, int32_t y, uint32_t,
                             uint32_t c1, uint32_t, uint32_t, uint32_t, int32_t) {
    drawn.push_back({recomp::read_guest_bytes_until_nul(c, text, 600), x, y, c1});
    return 1;
  });
  // Finds the first text drawn exactly at x, y. Where there is none the answer is "-", so a "-" in
  // the cases means that nothing was drawn there.
  const auto at = [&](int32_t x, int32_t y) {
    for (const Text& t : drawn)
      if (t.x == x && t.y == y) return t;
    return Text{"-", x, y, 0};
  };
  ctx.write32(kTurnPhase, 3);
  struct Case {
    uint8_t player;
    uint32_t mode, out, word_e;
    std::string title, sub;
    uint32_t colour;
    size_t panels;
  } cases[] = {
      {1, 1, 0, 0, "B3.129 Pl B3.128 2", "-", 0x849f, 0},
      {0, 1, 1, 0, "B3.129 Pl B3.128 1", "(B3.196)", 0xf986, 0},
      {2, 2, 0, 1, "B3.129 Pl B3.128 3", "(B3.193)", 0xffe6, 0},
      {4, 1, 0, 0, "B3.129 Pl B3.128 5", "-", 0xffff, 0},
      {255, 1, 0, 0, "B3.129 Pl B3.128 256", "-", 0xffff, 0},  // the computer side
  };
  for (const Case& c : cases) {
    current = c.player, mode = c.mode, out = c.out, word_e = c.word_e;
    drawn.clear();
    guest_fill(ctx, ctx.esp - 0x4000, 0x5a, 0x4000);
    EXPECT_EQ(call(UpdateTurnScreen), 1);
    EXPECT_EQ(at(320, 54).text, c.title) << int{c.player};
    EXPECT_EQ(at(320, 54).colour, c.colour) << int{c.player};
    EXPECT_EQ(at(320, 75).text, c.sub) << int{c.player};
    EXPECT_EQ(at(580, 370).text, std::string(511, 'm')) << "the mission's name, cut to the buffer";
  }
  EXPECT_EQ(panel.count(), 0u) << "no player panel after round 0 or outside a network game";
  // The map is redrawn with its units and labels; a name that is not found
  // is drawn empty.
  auto& redraw = fake(RedrawView.address).returns(1);
  stand_in(ResolveBankTextReference, [](recomp::GuestContext&, uint32_t, uint32_t) { return 0; });
  drawn.clear();
  // The lookup now writes nothing, and the stack is filled again, so the empty name has to come
  // from the frame itself and not from a zero that happened to be there.
  guest_fill(ctx, ctx.esp - 0x4000, 0x5a, 0x4000);
  EXPECT_EQ(call(UpdateTurnScreen), 1);
  EXPECT_EQ(at(580, 370).text, "");
  ASSERT_EQ(redraw.count(), 1u);
  EXPECT_EQ(redraw.last().arg(8), 1u);
  EXPECT_EQ(redraw.last().arg(9), 1u);
  // Round 0 of a network game: the player panel too.
  round = 0;
  mode = 2;
  EXPECT_EQ(call(UpdateTurnScreen), 1);
  EXPECT_EQ(panel.count(), 1u);
  // Round 0 alone is not enough: back in mode 1 the frame adds no panel and the count stays at 1.
  mode = 1;
  EXPECT_EQ(call(UpdateTurnScreen), 1);
  EXPECT_EQ(panel.count(), 1u);
  // With the session's first option, the mission's message instead.
  mode = 2;
  fake(GetSessionOption1.address).returns(1);
  auto& message = fake(OpenMessageFile.address).returns(1);
  fake(DrawEventMessage.address).returns(1);
  fake(DismissEventMessage.address).returns(1);
  EXPECT_EQ(call(UpdateTurnScreen), 1);
  EXPECT_EQ(panel.count(), 1u);
  ASSERT_EQ(message.count(), 1u);
  std::vector<uint32_t> args;
  for (unsigned i = 2; i <= 8; ++i) args.push_back(message.last().arg(i));
  EXPECT_EQ(args, (std::vector<uint32_t>{100, 100, 387, 199, 1, 65, 48}));
}

// The game has sides in both frames, so the mode decides. Mode 1 sets the display marks and
// computes no view; mode 2 computes the view of local player 2 and sets no further marks.
TEST_F(TurnFrameTest, TheComputersTurnShowsTheSidesMarksOrTheLocalPlayersView) {
  plant_dwords(kTurnPhaseDrawTable, {0x47c3ff, 0x47c3ff, 0x47c900, 0x47c900, 0x47c357, 0x47c7e5, 0x47c8ae});
  uint32_t mode = 1;
  stand_in(GetGameMode, [&](recomp::GuestContext&) { return mode; });
  stand_in(IsMultiSideGame, [](recomp::GuestContext&) { return 1; });
  stand_in(IsLocalPlayerOut, [](recomp::GuestContext&) { return 0; });
  stand_in(GetLocalGamePlayer, [](recomp::GuestContext&) { return 2; });
  for (uint32_t a : {SaveUnitDisplayStates.address, RestoreUnitDisplayStates.address, RedrawView.address,
                     DrawGameChatLines.address, PlayNetworkOrders.address})
    fake(a).returns(1);
  fake(LockScreen.address).returns(kFrameScreen);
  auto& marks = fake(SetUnitDisplayMarks.address).returns(1);
  auto& view = fake(RecomputeUnitVisibility.address).returns(1);
  ctx.write32(kTurnPhase, 2);
  EXPECT_EQ(call(UpdateTurnScreen), 1);
  EXPECT_EQ(marks.count(), 1u);
  EXPECT_EQ(view.count(), 0u);
  mode = 2;
  EXPECT_EQ(call(UpdateTurnScreen), 1);
  EXPECT_EQ(marks.count(), 1u);
  ASSERT_EQ(view.count(), 1u);
  EXPECT_EQ(view.last().arg(1), 2u) << "the local player's view";
}

// The round number is shown in mode 2, phase 3, while word A is 0; with word A set the label
// stays, but the number and its strip are left out. Orders are polled in phases 1 and 3 of mode 2,
// but not in phase 2 and not in mode 1.
TEST_F(TurnFrameTest, TheNetworkPartShowsTheRoundOnThePlayersTurn) {
  plant_dwords(kTurnPhaseDrawTable, {0x47c900, 0x47c900, 0x47c900, 0x47c900, 0x47c900, 0x47c900, 0x47c900});
  plant_cstr(texts::kFormatOneNumber, "%d");
  uint32_t mode = 2, word_a = 0;
  stand_in(GetGameMode, [&](recomp::GuestContext&) { return mode; });
  stand_in(GetNetModuleWordA, [&](recomp::GuestContext&) { return word_a; });
  for (uint32_t a : {SaveUnitDisplayStates.address, RestoreUnitDisplayStates.address, ClearUnitDisplayMarks.address,
                     RecomputeUnitVisibility.address, ShowMapOverview.address, RedrawView.address,
                     DrawCellInfo.address, DrawGameChatLines.address, ResolveBankTextReference.address,
                     DrawPlayerPanel.address, SetUnitDisplayMarks.address, GetPreviousPlayer.address})
    fake(a).returns(1);
  stand_in(SkipHashMarker, [](recomp::GuestContext&, uint32_t text) { return text; });
  stand_in(GetPlayerName, [](recomp::GuestContext&, int32_t) { return kBankTexts; });
  stand_in(GetMissionFileName, [](recomp::GuestContext&) { return kBankTexts; });
  auto& orders = fake(PlayNetworkOrders.address).returns(1);
  fake(LockScreen.address).returns(kFrameScreen);
  auto& clip = fake(SetClipRectEdges.address).returns(0);
  std::vector<std::string> drawn;
  stand_in(DrawFontText, [&](recomp::GuestContext& c, int32_t, uint32_t text, int32_t x, int32_t y, uint32_t,
                             uint32_t, uint32_t, uint32_t, uint32_t, int32_t) {
    // y 22 is the line of the round's label and number; texts on other lines are dropped.
    if (y == 22) drawn.push_back(recomp::read_guest_bytes_until_nul(c, text, 100) + "@" + std::to_string(x));
    return 1;
  });
  struct Case {
    uint32_t mode, phase, word_a;
    std::vector<std::string> drawn;
    size_t orders, strip_copies;
  } cases[] = {
      {2, 3, 0, {"B3.197@60", "3@560"}, 1, 1},
      {2, 3, 1, {"B3.197@60"}, 1, 0},
      {2, 2, 0, {}, 0, 0},
      {2, 1, 0, {}, 1, 0},
      {1, 3, 0, {}, 0, 0},
  };
  for (const Case& c : cases) {
    mode = c.mode, word_a = c.word_a;
    ctx.write32(kTurnPhase, c.phase);
    drawn.clear();
    copies->forget_calls();
    const size_t polled = orders.count();
    EXPECT_EQ(call(UpdateTurnScreen), 1);
    EXPECT_EQ(drawn, c.drawn) << c.mode << " " << c.phase << " " << c.word_a;
    EXPECT_EQ(orders.count() - polled, c.orders) << c.mode << " " << c.phase;
    size_t strips = 0;
    for (const auto& call : copies->calls()) {
      // The round's strip is recognised by its 16 rows. It is copied inside the turn picture
      // itself, 120 bytes or 60 pixels wide, from x 450 to x 530, so it covers 530 to 589, the
      // area around the number at 560.
      if (call.arg(6) != 16) continue;
      ++strips;
      EXPECT_EQ((std::vector<uint32_t>{call.arg(1), call.arg(2), call.arg(3), call.arg(4), call.arg(5)}),
                (std::vector<uint32_t>{kFramePicture + 6 * 1280 + 900, kFramePicture + 6 * 1280 + 1060, 1280, 1280,
                                       120}));
    }
    EXPECT_EQ(strips, c.strip_copies) << c.mode << " " << c.phase << " " << c.word_a;
  }
  EXPECT_EQ((std::vector<uint32_t>{clip.calls()[0].arg(1), clip.calls()[0].arg(2), clip.calls()[0].arg(3),
                                   clip.calls()[0].arg(4)}),
            (std::vector<uint32_t>{0, 0, 639, 479}));
}

// An answer of 0 from the replay means failure. The frame then sets the ended word, removes the
// units of every active player, 0 to 2 for a count of 3, and sends the current player's notice
// once.
TEST_F(TurnFrameTest, AFailedReplayEndsTheNetworkGame) {
  plant_dwords(kTurnPhaseDrawTable, {0x47c900, 0x47c900, 0x47c900, 0x47c900, 0x47c900, 0x47c900, 0x47c900});
  stand_in(GetGameMode, [](recomp::GuestContext&) { return 2u; });
  stand_in(CountActivePlayers, [](recomp::GuestContext&) { return 3; });
  std::vector<uint32_t> removed;
  stand_in(RemoveAllUnitsOfPlayer, [&](recomp::GuestContext&, uint32_t p) { removed.push_back(p); });
  fake(PlayNetworkOrders.address).returns(0);
  auto& notice = fake(SendCurrentPlayerNotice.address);
  fake(LockScreen.address).returns(kFrameScreen);
  fake(DrawGameChatLines.address);
  ctx.write32(kTurnPhase, 0);
  call(UpdateTurnScreen);
  EXPECT_EQ(ctx.read32(kNetGameEnded), 1u);
  EXPECT_EQ(removed, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(notice.count(), 1u);
}

}  // namespace
}  // namespace game::exe::test
