// The in-game frame with the engine and the 2D routines stood in for: when
// the 3D view is rendered and where, the exact copies of the picture, the
// overlay lines as the font draws them, the status strip by game mode, and
// a frame without a screen to draw into.
#include <limits>

#include "exe/common/guest_format.h"
#include "exe/display/blitter.h"
#include "exe/display/display.h"
#include "exe/display/event_messages.h"
#include "exe/display/fonts.h"
#include "exe/display/message_lines.h"
#include "exe/display/mouse.h"
#include "exe/display/options.h"
#include "exe/display/options_panel.h"
#include "exe/display/presentation.h"
#include "exe/engine_binding/camera.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/players/players.h"
#include "exe/screens/ingame_controls.h"
#include "exe/screens/screens.h"
#include "exe/shell/frame.h"
#include "exe/shell/memory_helpers.h"
#include "exe/turns/network.h"
#include "exe/turns/turns.h"
#include "exe/units/units.h"
#include "screens/screens_fixture.h"

namespace game::exe::test {
namespace {

// The addresses lie 0x200000 bytes apart while a 480-row picture with a pitch of 1280 takes 614400
// bytes, so the two areas cannot overlap and a recorded address tells which of them a copy or
// render used.
constexpr uint32_t kDrawScreen = 0x0a000000;
constexpr uint32_t kDrawPicture = 0x0a200000;
constexpr uint32_t kDrawBankTexts = 0x08400000;  // bank text n at kDrawBankTexts + 16 n
constexpr uint32_t kNotice = 0x523dec;

// One recorded DrawFontText call. The string is copied out of guest memory while the call runs,
// because the frame may format a later line into the same buffer. The defaulted equality compares
// every field, so an expected list checks font, place, colours and alignment at once.
struct TextCall {
  int32_t font;
  std::string text;
  int32_t x, y;
  uint32_t colour, second;
  int32_t align;
  bool operator==(const TextCall&) const = default;
};
// Lets a failed comparison print the call in readable form. The stream goes back to decimal before
// the alignment, which would otherwise come out in hexadecimal like the colours.
std::ostream& operator<<(std::ostream& o, const TextCall& t) {
  return o << "{" << t.font << " '" << t.text << "' " << t.x << "," << t.y << " " << std::hex << t.colour << "/"
           << t.second << std::dec << " " << t.align << "}";
}

// Plants a complete game state in guest memory and replaces the functions the frame calls, so that
// DrawGameScreen itself runs while its surroundings only record. Calls with interesting arguments
// go to the texts, renders, copies and info lists, the others leave their name in log. A test
// changes the fields at the bottom or plants other words, calls draw, and compares the lists.
class GameDraw : public ScreensTest {
 protected:
  GameDraw() {
    // The picture is reached by way of its block number: 3 here selects the entry whose data
    // address, height and pitch follow. A test that plants another number therefore takes away the
    // whole picture.
    plant32(kPictureBlock, 3);
    const uint32_t entry = memory_block_entry(3);
    plant32(entry + kBlockInUse, 1);
    plant32(entry + kBlockData, kDrawPicture);
    plant32(entry + kBlockHeight, 480);
    plant32(entry + kBlockPitch, 1280);
    // The view spans x 60 to 580 and y 34 to 374. The strips expected around it come from these
    // numbers: 34 rows above, 480 - 374 = 106 rows below and 120 bytes on either side.
    plant32(kGameViewLeft, 60);
    plant32(kGameViewTop, 34);
    plant32(kGameViewWidth, 520);
    plant32(kGameViewHeight, 340);
    // The cell shown in play. The editor tests use cell 8, 9 instead, so the recorded coordinates
    // show which pair the frame read.
    plant32(kHoverCellX, 4);
    plant32(kHoverCellY, 5);
    plant8(kGameMode, 1);
    plant8(kTurnCounter, 2);
    // A text names its own number, so an expected "B127" means that text 127 was asked for. Up to
    // three digits and the terminator fit well within the 16 bytes between two texts.
    for (int n = 0; n < 200; ++n) plant_cstr(kDrawBankTexts + 16 * n, "B" + std::to_string(n));
    // The frame reads its formats from guest memory, so the strings expected by the tests follow
    // from these: round 7 with the message "msg" gives "R7 msg" through the round format.
    plant_cstr(texts::kFormatOneNumber, "R%d");
    plant_cstr(kRoundMessageFormat, "R%d %s");
    plant_cstr(kTimePerUnitFormat, "%s %d %d %d");
    plant_cstr(kTimePerTurnFormat, "%s %d %d");
    plant_cstr(kNetNoticeFormat, "%s: %s");
    plant_cstr(kNoComputerText, "no computer");
    plant_cstr(kStatisticsFormat, "%.1f %d %d %d %d %d");

    // The replacements that capture this read the fixture's fields when they are called, so a test
    // can change a field between two frames without replacing the function again.
    stand_in(LockScreen, [this](GuestContext&) { return screen; });
    stand_in(GetScreenPitch, [](GuestContext&) { return 1280; });
    stand_in(GetOptionWord8, [this](GuestContext&) { return option8; });
    stand_in(GetDisplayParam, [](GuestContext&, int32_t) { return 2; });
    // Fonts 20 and 21 in the expected calls are therefore the frame's fonts 0 and 1.
    stand_in(GetFont, [](GuestContext&, int32_t n) { return 20 + n; });
    stand_in(GetTextBank, [this](GuestContext&) { return bank; });
    // The bank is remembered as well as logged, so that a test can check that the frame puts back
    // the bank it found. The texts themselves do not depend on the bank.
    stand_in(SelectTextBank, [this](GuestContext&, int32_t n) {
      log.push_back("SelectTextBank " + std::to_string(n));
      bank = n;
      return 1;
    });
    stand_in(GetBankText, [](GuestContext&, int32_t n) { return kDrawBankTexts + 16 * static_cast<uint32_t>(n); });
    stand_in(DrawFontText, [this](GuestContext& c, int32_t font, uint32_t at, int32_t x, int32_t y, uint32_t r5,
                                  uint32_t colour, uint32_t second, uint32_t r8, uint32_t r9, int32_t align) {
      // These three arguments are not recorded; their OR is zero just when all three are zero.
      EXPECT_EQ(r5 | r8 | r9, 0u);
      texts.push_back({font, recomp::read_guest_cstr(c, at), x, y, colour, second, align});
      return 1;
    });
    // A recorded row holds target, pitch, x, y, width, height and the two flags, in that order.
    // The first element tells a render into the picture from one onto the screen.
    stand_in(RedrawView, [this](GuestContext&, uint32_t p, int32_t pitch, int32_t x, int32_t y, int32_t w, int32_t h,
                                int32_t render, int32_t objects) {
      renders.push_back({p, static_cast<uint32_t>(pitch), static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                         static_cast<uint32_t>(w), static_cast<uint32_t>(h), static_cast<uint32_t>(render),
                         static_cast<uint32_t>(objects)});
      return 1;
    });
    // Nothing is copied; a row holds source, destination, the two pitches, the bytes per row and
    // the number of rows.
    stand_in(CopyRows32, [this](GuestContext&, uint32_t src, uint32_t dst, int32_t sp, int32_t dp, uint32_t bytes,
                                uint32_t rows) {
      copies.push_back({src, dst, static_cast<uint32_t>(sp), static_cast<uint32_t>(dp), bytes, rows});
    });
    // The row keeps the info mode, the cell, the font and the last flag; the remaining arguments
    // are dropped.
    stand_in(DrawCellInfo, [this](GuestContext&, uint32_t, int32_t, uint32_t mode, int32_t, int32_t, int32_t,
                                  int32_t, int32_t x, int32_t y, int32_t font, int32_t flag) {
      info.push_back({mode, static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(font),
                      static_cast<uint32_t>(flag)});
      return 1;
    });
    stand_in(GetComputerPlayerFlag, [this](GuestContext&) { return computer_flag; });
    stand_in(CountRosterUnits, [this](GuestContext&, int32_t) { return roster; });
    // One field drives both answers: a negative message_value means that there is no mission
    // message, otherwise it is the round the message belongs to.
    stand_in(HasMissionMessage, [this](GuestContext&) { return message_value >= 0 ? 1 : 0; });
    stand_in(GetMissionMessageValue, [this](GuestContext&) { return message_value; });
    stand_in(GetMissionMessage, [this](GuestContext&) { return plant_cstr(0x08500000, "msg"); });
    stand_in(GetSessionOption3IfOff, [this](GuestContext&) { return per_turn; });
    stand_in(GetNetModuleWordB, [this](GuestContext&) { return net_b; });
    stand_in(GetNetModuleWordC, [this](GuestContext&) { return net_c; });
    stand_in(GetGameViewModeWord, [this](GuestContext&) { return panel_request; });
    stand_in(IsMultiSideGame, [this](GuestContext&) { return multi_side; });
    stand_in(GetRenderStatistics, [](GuestContext& c, uint32_t a, uint32_t b, uint32_t d) {
      c.write32(a, 1);
      c.write32(b, 2);
      c.write32(d, 3);
    });
    // The statistics line is expected to show this as 4, so the figure is cut down to a whole
    // number; rounding would give 5.
    stand_in(CheckSpanPoolUse, [](GuestContext&) { return 4999u; });
    stand_in(GetTextureLoadCount, [](GuestContext&) { return 6u; });
    // These functions need no behaviour of their own. Their names in the log give the order of the
    // frame's steps, and the stored fakes let a test read the last arguments or set a result.
    for (const auto& [name, address] : std::vector<std::pair<const char*, uint32_t>>{
             {"LimitFrameRate", LimitFrameRate.address},
             {"UnlockScreen", UnlockScreen.address},
             {"FillRows32", FillRows32.address},
             {"SetClipRectEdges", SetClipRectEdges.address},
             {"SetFontTarget", SetFontTarget.address},
             {"DrawOptionsPanel", DrawOptionsPanel.address},
             {"DrawOptionsHint", DrawOptionsHint.address},
             {"DrawOrderButtonHint", DrawOrderButtonHint.address},
             {"DrawGamePanelTexts", DrawGamePanelTexts.address},
             {"DrawOverviewMap", DrawOverviewMap.address},
             {"DrawEventMessage", DrawEventMessage.address},
             {"SetCursorTarget", SetCursorTarget.address},
             {"DrawCursor", DrawCursor.address},
             {"OpenMessageFile", OpenMessageFile.address},
             {"DismissEventMessage", DismissEventMessage.address},
             {"DrawPlayerPanel", DrawPlayerPanel.address},
             {"PresentFrame", PresentFrame.address},
             {"PollNetworkStatus", PollNetworkStatus.address},
             {"DrawGameChatLines", DrawGameChatLines.address},
             {"GetViewPosition", GetViewPosition.address},
             {"DrawMessageLines", DrawMessageLines.address},
         }) {
      fakes[name] = &logged(name, address);
    }
  }

  // Draws one frame with fresh records, so that assertions after it see that frame alone. The
  // bank, the planted words and the last arguments kept by the fakes carry over from earlier
  // frames.
  int32_t draw(int32_t full = 1) {
    log.clear();
    texts.clear();
    renders.clear();
    copies.clear();
    info.clear();
    return call(DrawGameScreen, full);
  }
  // Compares whole log entries: a line logged with a number, such as "SelectTextBank 3", is not
  // found by its name alone.
  bool called(const std::string& name) const { return std::find(log.begin(), log.end(), name) != log.end(); }
  // Picks out the texts drawn at exactly this position, in drawing order, so that a test of one
  // line is not disturbed by the others. The result is empty when nothing was drawn there.
  std::vector<TextCall> texts_at(int32_t x, int32_t y) const {
    std::vector<TextCall> out;
    for (const TextCall& t : texts)
      if (t.x == x && t.y == y) out.push_back(t);
    return out;
  }

  std::map<std::string, Fake*> fakes;
  // Shares its name with the namespace in texts::kFormatOneNumber. That still compiles inside the
  // class, because a name in front of :: is looked up among namespaces and types and skips data
  // members.
  std::vector<TextCall> texts;
  std::vector<std::vector<uint32_t>> renders, copies, info;
  uint32_t screen = kDrawScreen;
  // With option8 at 1 the frame keeps a cached view in the picture; with 2 it renders straight
  // onto the screen.
  int32_t option8 = 1, bank = 2, computer_flag = 1, roster = 0, message_value = -1, per_turn = 0;
  int32_t net_b = 0, net_c = 0, panel_request = 0, multi_side = 0;
};

// The cached view makes rendering and copying separate steps: the picture goes to the screen with
// every full frame here, while a render into it waits for kViewChanged.
TEST_F(GameDraw, TheCachedViewIsRenderedOnlyWhenTheViewChanged) {
  EXPECT_EQ(draw(), 1);
  EXPECT_TRUE(renders.empty());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0], (std::vector<uint32_t>{kDrawPicture, kDrawScreen, 1280, 1280, 1280, 480}));
  EXPECT_EQ(info, (std::vector<std::vector<uint32_t>>{{0, 4, 5, 20, 1}}));

  // Two changes before one frame still lead to a single render, and that render clears
  // kViewChanged, which is why the following frame renders nothing.
  call(SetShowActionsFlag, 1);
  call(SetShowActionsFlag, 1);
  draw();
  EXPECT_EQ(renders, (std::vector<std::vector<uint32_t>>{{kDrawPicture, 1280, 60, 34, 520, 340, 1, 1}}));
  EXPECT_EQ(ctx.read32(kViewChanged), 0u);
  draw();
  EXPECT_TRUE(renders.empty());

  // A 2D-only frame renders nothing and draws no info panel.
  call(SetShowActionsFlag, 1);
  // Setting the flag to the value it already has raises kViewChanged again. This frame must leave
  // the word at 1, or the change would be lost to the next full frame.
  draw(0);
  EXPECT_TRUE(renders.empty());
  EXPECT_TRUE(info.empty());
  EXPECT_EQ(ctx.read32(kViewChanged), 1u);
  // Nor does a suppressed panel.
  plant32(kInfoPanelOff, 1);
  draw();
  EXPECT_TRUE(info.empty());
}

// When the view is rendered directly onto the screen, copying the whole picture would be wasted on
// the view's area, so four strips around it are copied: top, bottom, left and right.
TEST_F(GameDraw, WithoutTheCachedViewOnlyTheFrameStripsAreCopied) {
  option8 = 2;
  call(SetShowActionsFlag, 1);
  draw();
  // r is the pitch of the picture and s that of the screen, to keep source and destination offsets
  // apart in the rows below. The right strip starts at byte 1160, two bytes for each of the 60 +
  // 520 pixels before it.
  const uint32_t r = 1280, s = 1280;
  EXPECT_EQ(copies, (std::vector<std::vector<uint32_t>>{
                        {kDrawPicture, kDrawScreen, r, s, r, 34},
                        {kDrawPicture + 374 * r, kDrawScreen + 374 * s, r, s, r, 106},
                        {kDrawPicture + 34 * r, kDrawScreen + 34 * s, r, s, 120, 340},
                        {kDrawPicture + 34 * r + 1160, kDrawScreen + 34 * s + 1160, r, s, 120, 340},
                    }));
  EXPECT_EQ(renders, (std::vector<std::vector<uint32_t>>{{kDrawScreen, 1280, 60, 34, 520, 340, 1, 1}}));
  EXPECT_EQ(ctx.read32(kViewChanged), 1u);  // only the cached view clears it
}

TEST_F(GameDraw, TheFrameRunsItsStepsInOrder) {
  // Mode 2 brings in the network steps, the chat lines and the poll at the end, and a round of -1
  // keeps the round line out.
  plant8(kGameMode, 2);
  plant32(kEntryTurn, 0xffffffff);
  draw();
  const std::vector<std::string> expected = {
      "LimitFrameRate", "SetClipRectEdges", "SetFontTarget", "SetClipRectEdges", "SetFontTarget", "SetFontTarget",
      "DrawGameChatLines", "SelectTextBank 3", "SelectTextBank 2", "DrawOptionsPanel", "DrawOptionsHint",
      "DrawOrderButtonHint", "DrawGamePanelTexts", "DrawOverviewMap", "DrawEventMessage", "SetCursorTarget",
      "DrawCursor", "UnlockScreen", "PresentFrame", "PollNetworkStatus"};
  // The bank goes to 3 for the status strip and back to 2 before the panels draw, and the cursor
  // comes last before the screen is unlocked. The frame is presented only after the unlock.
  EXPECT_EQ(log, expected);
  EXPECT_EQ(fakes["LimitFrameRate"]->last().arg(1), 10u);
  EXPECT_EQ(fakes["LimitFrameRate"]->last().arg(2), 30u);
  EXPECT_EQ(fakes["PresentFrame"]->last().arg(1), 0u);
  EXPECT_EQ(fakes["PresentFrame"]->last().arg(2), 1u);
  // No cursor while it is suppressed, and its target stays as it was.
  plant32(kCursorOff, 1);
  draw();
  EXPECT_FALSE(called("DrawCursor"));
  EXPECT_FALSE(called("SetCursorTarget"));
}

TEST_F(GameDraw, NoScreenToDrawIntoDrawsNothing) {
  screen = 0;
  // The pending view change and the editor mode would cause a render and a fill in a frame with a
  // screen, so their absence below is due to the missing screen.
  call(SetShowActionsFlag, 1);
  plant32(kEditorMode, 1);
  EXPECT_EQ(draw(), 1);
  EXPECT_TRUE(renders.empty());
  EXPECT_TRUE(copies.empty());
  EXPECT_TRUE(texts.empty());
  EXPECT_FALSE(called("FillRows32"));
  EXPECT_FALSE(called("PresentFrame"));
  // The unlock follows the lock even though the lock returned 0.
  EXPECT_TRUE(called("UnlockScreen"));
  EXPECT_EQ(ctx.read32(kViewChanged), 1u);  // rendered at the next frame that can draw
  EXPECT_FALSE(called("PollNetworkStatus"));
  // In a network game the frame still keeps the session's status current.
  plant8(kGameMode, 2);
  draw();
  EXPECT_EQ(log, (std::vector<std::string>{"LimitFrameRate", "UnlockScreen", "PollNetworkStatus"}));
}

TEST_F(GameDraw, WithoutTheOffScreenPictureOnlyTheScreenIsDrawnInto) {
  plant32(kPictureBlock, 0xffffffffu);  // an entry that failed before making it
  call(SetShowActionsFlag, 1);
  EXPECT_EQ(draw(), 1);
  EXPECT_TRUE(copies.empty());
  EXPECT_TRUE(renders.empty()) << "no cached view to render into";
  EXPECT_TRUE(called("PresentFrame"));
  // Rendering straight onto the screen needs no picture, so the view appears again while the strip
  // copies stay away.
  option8 = 2;
  draw();
  EXPECT_TRUE(copies.empty());
  EXPECT_EQ(renders, (std::vector<std::vector<uint32_t>>{{kDrawScreen, 1280, 60, 34, 520, 340, 1, 1}}));
}

TEST_F(GameDraw, TheEditorFillsThePictureAndTakesItsToolsInfoMode) {
  // One code address for each of the tools 0 to 6. Tools 7 and 0xffffffff lie past these seven
  // entries and get mode 0, and tool 6 gets mode 3, so the mode is not simply the tool's number.
  plant_dwords(kInfoModeTable, {0x41a9e8, 0x41a9ec, 0x41a9f3, 0x41aa0f, 0x41aa01, 0x41aa08, 0x41a9fa});
  plant32(kEditorMode, 1);
  plant32(kEditorCellX, 8);
  plant32(kEditorCellY, 9);
  struct Case {
    uint32_t tool, mode;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 0}, Case{4, 4}, Case{5, 5}, Case{6, 3},
                        Case{7, 0}, Case{0xffffffff, 0}}) {
    plant32(kEditorTool, c.tool);
    // Unlike in play, the editor draws its info panel in a 2D-only frame too.
    draw(0);
    EXPECT_EQ(info, (std::vector<std::vector<uint32_t>>{{c.mode, 8, 9, 20, 1}})) << c.tool;
  }
  EXPECT_EQ(fakes["FillRows32"]->last().arg(1), kDrawPicture);
  EXPECT_EQ(fakes["FillRows32"]->last().arg(2), 0x2222u);
  EXPECT_EQ(fakes["FillRows32"]->last().arg(5), 480u);
  EXPECT_FALSE(called("DrawOptionsPanel"));
  // The word that hides the info panel in play does not hide the editor's.
  plant32(kInfoPanelOff, 1);
  draw(0);
  EXPECT_EQ(info, (std::vector<std::vector<uint32_t>>{{0, 8, 9, 20, 1}}));
  plant32(kInfoPanelOff, 0);
  // With the cached view the editor renders into the picture and onto the screen.
  plant32(kEditorTool, 0);
  call(SetShowActionsFlag, 1);
  // The picture is rendered first and the screen second.
  draw();
  ASSERT_EQ(renders.size(), 2u);
  EXPECT_EQ(renders[0][0], kDrawPicture);
  EXPECT_EQ(renders[1][0], kDrawScreen);
  // A mode word of 2 draws as in play but without the strip and the panels.
  plant32(kEditorMode, 2);
  draw();
  EXPECT_FALSE(called("FillRows32"));
  EXPECT_FALSE(called("DrawOptionsPanel"));
  EXPECT_EQ(info, (std::vector<std::vector<uint32_t>>{{0, 4, 5, 20, 1}}));
}

TEST_F(GameDraw, TheEditorsFirstLineShowsTheCellsAndTheEyeInSixteenths) {
  plant_dwords(kInfoModeTable, {0x41a9e8, 0x41a9ec, 0x41a9f3, 0x41aa0f, 0x41aa01, 0x41aa08, 0x41a9fa});
  plant32(kEditorMode, 1);
  plant32(kEditorCellX, 8);
  plant32(kEditorCellY, 9);
  plant32(kEditorPreview, 7);
  plant32(kMouseX, 300);
  plant32(kMouseY, 200);
  plant_cstr(kEditorLine1Format, "%d %d %d %d %d %d %d %d %d %d");
  stand_in(GetViewPosition, [](GuestContext& c, uint32_t x, uint32_t y, uint32_t z) {
    c.write32(x, static_cast<uint32_t>(-33));  // toward zero: -2
    c.write32(y, 160);
    c.write32(z, 63);
  });
  draw();
  // The line holds the cell, the cell doubled (16 18), the eye divided by 16, the mouse and the
  // preview word. For the eye, -33 becomes -2, where an arithmetic shift would give -3; 160
  // becomes 10 and 63 becomes 3.
  EXPECT_EQ(texts_at(10, 445), (std::vector<TextCall>{{20, "8 9 16 18 -2 10 3 300 200 7", 10, 445, 0xffff, 0, 0}}));
  // Without an off-screen picture the editor fills nothing.
  plant32(kPictureBlock, static_cast<uint32_t>(-1));
  draw(0);
  EXPECT_FALSE(called("FillRows32"));
  EXPECT_EQ(texts_at(10, 445).size(), 1u);
}

TEST_F(GameDraw, TheRoundLineTurnsRedNearTheMessagesRound) {
  struct Case {
    int32_t round, value;
    std::string text;
    uint32_t colour;
  };
  // With the message's round at 10 the line is red (0xf800) from round 8 to round 12 and white at
  // 7 and 13. Without a message the shorter format is used and no round is near.
  for (const Case& c : {Case{7, 10, "R7 msg", 0xffff}, Case{8, 10, "R8 msg", 0xf800}, Case{10, 10, "R10 msg", 0xf800},
                        Case{12, 10, "R12 msg", 0xf800}, Case{13, 10, "R13 msg", 0xffff}, Case{9, -1, "R9", 0xffff}}) {
    plant32(kEntryTurn, static_cast<uint32_t>(c.round));
    message_value = c.value;
    draw();
    EXPECT_EQ(texts_at(560, 22), (std::vector<TextCall>{{20, c.text, 560, 22, c.colour, 0, 2}})) << c.round;
  }
  // Before the first round neither line is drawn, even with the time limit switched on.
  for (int32_t round : {0, -1}) {
    plant32(kEntryTurn, static_cast<uint32_t>(round));
    plant32(kTimeLimitOn, 1);
    draw();
    EXPECT_TRUE(texts_at(560, 22).empty());
    EXPECT_TRUE(texts_at(560, 52).empty());
  }
}

TEST_F(GameDraw, TheTimeLimitCountsDownToTimeOver) {
  plant32(kEntryTurn, 3);
  plant32(kTimeLimitOn, 1);
  plant32(kTimeLimitStart, 50000);
  plant32(kTimeLimit, 30000);
  plant32(kTimeLimitUnits, 7);
  plant32(kTimeLimitSeconds, 30);
  struct Case {
    uint32_t now;
    std::string text;
    uint32_t over;
  };
  // The limit ends at 50000 + 30000 = 80000. At 79000 there are 1000 left, shown as 1; at 79001
  // the remaining 999 are cut to 0 and the time is over. Long past the end the line still shows 0
  // and not a negative number.
  for (const Case& c : {Case{79000, "B170 1 7 30", 0}, Case{79001, "B170 0 7 30", 1}, Case{90000, "B170 0 7 30", 1}}) {
    plant32(kTimeOver, 0);
    clock = c.now;
    draw();
    EXPECT_EQ(texts_at(560, 52), (std::vector<TextCall>{{21, c.text, 560, 52, 0xffff, 0, 2}})) << c.now;
    EXPECT_EQ(ctx.read32(kTimeOver), c.over) << c.now;
    EXPECT_EQ(ctx.read32(kTimeLimitShown), c.now);
    EXPECT_EQ(bank, 2);
  }
  // With the per-turn setting the line leaves out the unit figure and shows (80000 - 60000) / 1000
  // = 20 of 30 seconds.
  per_turn = 1;
  clock = 60000;
  draw();
  EXPECT_EQ(texts_at(560, 52)[0].text, "B170 20 30");
}

TEST_F(GameDraw, ANetworkNoticeOfAnyLengthStaysInItsBuffers) {
  plant8(kGameMode, 2);
  plant32(kEntryUnitCount, 5);  // no turn-state texts in the way
  // 511 characters and the terminator make 512 bytes. With "B127: " in front the finished line has
  // 517 characters, so the buffer for the line must be larger than the one for the notice.
  guest_fill(ctx, kNotice, 'n', 511);
  plant8(kNotice + 511, 0);
  plant_cstr(0x4c12b4, "%s");
  stand_in(FormatNetMessageA, [](GuestContext& c, uint32_t out) { guest_wsprintf(c, out, 0x4c12b4u, kNotice); });
  // The stack grows downward, so the frame's buffers lie below this address and a write past their
  // end would run up into the guard bytes. These are checked one by one after the draw.
  const uint32_t guard = ctx.esp;
  guest_fill(ctx, guard, 0x5a, 64);
  net_b = 1;
  net_c = 1;
  draw();
  const std::vector<TextCall> expected = {{20, "B127: " + std::string(511, 'n'), 320, 200, 0xffff, 0x632c, 1},
                                          {21, "B125", 320, 220, 0x9cd3, 0x31a6, 1}};
  EXPECT_EQ(texts, expected);
  for (uint32_t k = 0; k < 64; ++k) ASSERT_EQ(ctx.read8(guard + k), 0x5au) << k;
  EXPECT_EQ(bank, 2);
  // Only the second word: the other notice; neither: the chat lines alone.
  net_b = 0;
  draw();
  EXPECT_EQ(texts[0].text.substr(0, 5), "B126:");
  net_c = 0;
  draw();
  EXPECT_TRUE(texts.empty());
  EXPECT_TRUE(called("DrawGameChatLines"));
}

TEST_F(GameDraw, TheStatisticsLineSamplesEveryTwentiethFrame) {
  // The planted constants give 20 frames / ((102000 - 100000) * 0.001) = 10.0 frames per second.
  // The nineteen frames before only count; the twentieth takes the sample and sets the count back
  // to 0.
  plant32(kStatisticsLine, 1);
  plant_f64(kRateScale, 0.001);
  plant_f64(kRateNoTime, 0.0);
  plant_f64(kRateNumerator, 20.0);
  plant_f64(kRateSampleTick, 100000.0);
  clock = 102000;
  for (int k = 0; k < 19; ++k) draw();
  EXPECT_EQ(ctx.read32(kRateFrameCount), 19u);
  draw();
  EXPECT_EQ(ctx.read32(kRateFrameCount), 0u);
  EXPECT_DOUBLE_EQ(ctx.read_f64(kFrameRate), 10.0);
  EXPECT_EQ(texts_at(220, 69)[0].text, "10.0 1 2 3 4 6");
  // No time since the last sample: 666; so is a time that does not compare
  // (either side not a number).
  plant32(kRateFrameCount, 19);
  // The previous sample was taken at this same clock value, so the elapsed time is 0 and a
  // division is avoided by giving 666.
  draw();
  EXPECT_DOUBLE_EQ(ctx.read_f64(kFrameRate), 666.0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Sample {
    double last, none, rate;
  } samples[] = {{100000.0, nan, 666.0}, {nan, 0.0, 666.0}, {100000.0, 1.0, 10.0}};
  // A C++ comparison for equality with a NaN is false, so taking the 666 path for one needs an
  // explicit test. The third sample compares 2.0 seconds against 1.0 and divides as usual.
  for (const Sample& k : samples) {
    plant_f64(kRateSampleTick, k.last);
    plant_f64(kRateNoTime, k.none);
    // 1.5 is neither of the expected results, so a rate that was left unwritten would be noticed.
    plant_f64(kFrameRate, 1.5);
    plant32(kRateFrameCount, 19);
    draw();
    EXPECT_DOUBLE_EQ(ctx.read_f64(kFrameRate), k.rate) << k.last << " " << k.none;
  }
  // Counts the engine leaves unwritten read 0.
  stand_in(GetRenderStatistics, [](GuestContext&, uint32_t, uint32_t, uint32_t) {});
  // Fills the stack that the next call will use, so that a count without an initial value would
  // read 0x5a5a5a5a instead of a chance 0.
  guest_fill(ctx, ctx.esp - 0x4000, 0x5a, 0x4000);
  draw();
  EXPECT_EQ(texts_at(220, 69)[0].text, "10.0 0 0 0 4 6");
}

TEST_F(GameDraw, TheStatusStripByRoundAndMode) {
  struct Case {
    uint8_t mode, turn;
    int32_t units_at_entry, roster, computer;
    std::vector<std::string> texts;
  };
  // At turn counter 0 one waiting text is expected. Later the strip depends on the units counted
  // at entry: with 4 it stays empty, with 0 the mode decides between nothing, two lines and three,
  // and in mode 1 the missing computer player brings its own text.
  const std::vector<Case> cases = {
      {1, 0, -1, 2, 1, {"B123"}},        {3, 0, -1, 0, 1, {"B133"}},
      {1, 2, 0, 0, 1, {}},               {1, 2, 0, 0, 0, {"no computer"}},
      {2, 2, 0, 0, 1, {"B130", "B131"}}, {3, 2, 4, 0, 1, {}},
      {4, 2, 0, 0, 1, {"B120", "B121", "B122"}},
  };
  for (const Case& c : cases) {
    plant8(kGameMode, c.mode);
    plant8(kTurnCounter, c.turn);
    plant32(kEntryUnitCount, static_cast<uint32_t>(c.units_at_entry));
    roster = c.roster;
    computer_flag = c.computer;
    texts.clear();
    bank = -1;
    log.clear();
    call(DrawGameStatusBar);
    std::vector<std::string> drawn;
    for (const TextCall& t : texts) {
      drawn.push_back(t.text);
      EXPECT_EQ(t.x, 320);
      EXPECT_EQ(t.align, 1);
    }
    // The casts make the two bytes print as numbers; a uint8_t would be printed as a character.
    EXPECT_EQ(drawn, c.texts) << int(c.mode) << " " << int(c.turn);
    EXPECT_EQ(log, std::vector<std::string>{"SelectTextBank 3"});  // no bank before, none put back
  }
  // The records are cleared at the start of a case, so the last case's three lines are still here.
  EXPECT_EQ(texts.back(), (TextCall{20, "B122", 320, 94, 0xfcc0, 0x9180, 1}));
}

TEST_F(GameDraw, ThePlayerPanelRequest) {
  panel_request = 1;
  draw();
  EXPECT_TRUE(called("DrawPlayerPanel"));
  EXPECT_EQ(fakes["DrawPlayerPanel"]->last().arg(3), 100u);
  multi_side = 1;
  fakes["OpenMessageFile"]->returns(0);
  // In a multi-side game the request opens a message file in place of the player panel. With the
  // open failing, the event message is drawn with a 0 as its third argument and is dismissed.
  draw();
  EXPECT_FALSE(called("DrawPlayerPanel"));
  EXPECT_EQ(fakes["OpenMessageFile"]->last().arg(4), 387u);
  EXPECT_EQ(fakes["DrawEventMessage"]->last().arg(3), 0u);
  EXPECT_TRUE(called("DismissEventMessage"));
}

}  // namespace
}  // namespace game::exe::test
