// A frame of the turn screen: the gauge, the frame strips and the phase
// bodies' effects on what the frame does.
#include <gtest/gtest.h>

#include <sstream>

#include "exe/display/blitter.h"
#include "exe/display/display.h"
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

constexpr uint32_t kFramePicture = 0x09000000u;
constexpr uint32_t kFrameScreen = 0x09200000u;

class TurnFrameTest : public TurnsTest {
 protected:
  TurnFrameTest() {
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
  int lit() {
    int n = 0;
    for (const auto& c : blit->calls()) n += c.arg(2) == 0 ? 1 : 0;
    return n;
  }

  uint8_t round = 3;
  int32_t total = 21, moved = 0;
  recomp::testkit::Fake *sound, *blit, *copies;
};

TEST_F(TurnFrameTest, TheGaugeLightsTheShareOfUnitsThatActed) {
  const struct {
    int32_t total, moved;
    int lit;
    uint32_t sounds;
  } cases[] = {{21, 0, 1, 0}, {21, 9, 10, 1}, {21, 9, 10, 1}, {21, 21, 22, 2}, {0, 0, 22, 3}, {0, 0, 1, 3}};
  for (const auto& c : cases) {
    total = c.total;
    moved = c.moved;
    blit = &fake(BlitClipped.address).returns(1);
    EXPECT_EQ(call(DrawTurnBanner, 1, kFrameScreen, 2048), 1);
    EXPECT_EQ(blit->count(), 22u);
    EXPECT_EQ(lit(), c.lit) << c.moved << "/" << c.total;
    EXPECT_EQ(sound->count(), c.sounds) << c.moved << "/" << c.total;
  }
  EXPECT_EQ(blit->last().arg(5), 59u + 21 * 10);
  EXPECT_EQ(blit->last().arg(6), 406u);
}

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

TEST_F(TurnFrameTest, ThePanelsCopyTheFourStrips) {
  round = 0;
  call(DrawTurnScreenPanels, kFrameScreen);
  ASSERT_EQ(copies->count(), 4u);
  const auto& right = copies->calls()[3];
  EXPECT_EQ(right.arg(1), kFramePicture + 34 * 1280 + 1160);
  EXPECT_EQ(right.arg(2), kFrameScreen + 34 * 2048 + 1160);
  EXPECT_EQ(right.arg(5), 120u);
  EXPECT_EQ(right.arg(6), 340u);
  EXPECT_EQ(copies->calls()[1].arg(6), 106u);
}

TEST_F(TurnFrameTest, AOnePlayerGameClicksItselfOnAndPhaseTwoNeverPolls) {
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
  ctx.write32(kTurnPhase, 2);
  EXPECT_EQ(call(UpdateTurnScreen), 1);
  EXPECT_EQ(poll.count(), 0u);
  EXPECT_EQ(lock.count(), 2u);
}

TEST_F(TurnFrameTest, TheGameOverAndNoticePhasesDrawTheirTexts) {
  plant_dwords(kTurnPhaseDrawTable, {0x47c900, 0x47c900, 0x47c900, 0x47c900, 0x47c357, 0x47c7e5, 0x47c8ae});
  uint32_t mode = 1;
  int32_t status = 0, bank = 7;
  stand_in(GetGameMode, [&](recomp::GuestContext&) { return mode; });
  stand_in(GetPlayerStatus, [&](recomp::GuestContext&, int32_t) { return status; });
  stand_in(CountActivePlayers, [](recomp::GuestContext&) { return 2; });
  stand_in(GetTextBank, [&](recomp::GuestContext&) { return bank; });
  stand_in(SelectTextBank, [&](recomp::GuestContext&, int32_t b) { return bank = b, 1; });
  // Text n of bank b reads "b.n", each in its own place.
  constexpr uint32_t kTexts = 0x09600000u;
  uint32_t next_text = kTexts;
  stand_in(GetBankText, [&](recomp::GuestContext&, int32_t n) {
    plant_cstr(next_text, std::to_string(bank) + "." + std::to_string(n));
    next_text += 32;
    return next_text - 32;
  });
  stand_in(FormatNetMessageA, [this](recomp::GuestContext&, uint32_t out) { plant_cstr(out, "net"); });
  plant_cstr(kNetNoticeFormat, "[%s|%s]");
  plant_cstr(0x4ccff0, "<%s|%s|%s>");
  fake(PlayNetworkOrders.address).returns(1);
  fake(DrawGameChatLines.address);
  fake(LockScreen.address).returns(kFrameScreen);
  std::vector<std::string> drawn;
  stand_in(DrawFontText, [&](recomp::GuestContext& c, int32_t, uint32_t text, int32_t x, int32_t y, uint32_t,
                             uint32_t c1, uint32_t c2, uint32_t, uint32_t, int32_t) {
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
    bank = 7;
    drawn.clear();
    ctx.write32(kTurnPhase, c.phase);
    EXPECT_EQ(call(UpdateTurnScreen), 1) << c.what;
    EXPECT_EQ(drawn, c.drawn) << c.what;
  }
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
  out = 1;
  EXPECT_EQ(call(UpdateTurnScreen), 1);
  EXPECT_EQ(steps, (std::vector<std::string>{"save", "unmarked", "redraw", "restore"}));
}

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
