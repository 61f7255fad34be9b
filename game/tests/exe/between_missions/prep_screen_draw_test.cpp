// The between-mission screen's frame with its neighbours stood in for: the
// page bodies the game's table chooses, the unit page's animated picture and
// tool tips, the map page's hover, the statistics line, the first network
// round's end and the dimmed map backdrop.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crt/crt.h"
#include "exe/actions/actions.h"
#include "exe/between_missions/prep_pages.h"
#include "exe/between_missions/prep_pages2.h"
#include "exe/between_missions/prep_screen.h"
#include "exe/display/blitter.h"
#include "exe/display/display.h"
#include "exe/display/event_messages.h"
#include "exe/display/fonts.h"
#include "exe/display/list_boxes.h"
#include "exe/display/menu_kit.h"
#include "exe/display/mouse.h"
#include "exe/display/options.h"
#include "exe/display/options_panel.h"
#include "exe/display/presentation.h"
#include "exe/display/primitives.h"
#include "exe/engine_binding/camera.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/saves/display_preview.h"
#include "exe/scenes/scene_tables.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/session/session_screen.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/files.h"
#include "exe/shell/frame.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/memory_helpers.h"
#include "exe/shell/text_banks.h"
#include "exe/shell/window_state.h"
#include "exe/turns/network.h"
#include "guest_test.h"
#include "loader/imports.h"
#include "test_memory.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

constexpr uint32_t kPrepScreen = 0x0A000000u;
constexpr uint32_t kDrawBackground = 0x0B000000u;
constexpr uint32_t kPrepSet = 0x09000000u;
constexpr uint32_t kPrepColours = 0x09100000u;
constexpr uint32_t kPrepCell = 0x08001000u;
constexpr uint32_t kPrepObject = 0x08002000u;
// Text k of the bank lies at this base plus 0x100 times k, so text 166 is at 0x0820A600. A planted
// text may have 255 characters before it runs into the next.
constexpr uint32_t kPrepTexts = 0x08200000u;

// Takes 64 bits so that signed and unsigned 32-bit values both print as they are. A negative
// number held in a uint32_t must be cast to int32_t first, or it prints as a value above four
// thousand million.
std::string n(int64_t v) { return std::to_string(v); }

// Fixture for DrawPrepScreen. Drawing calls that matter to the order write a line to calls;
// helpers such as the clip rectangle and font target stay silent to keep the expected lists short.
class PrepFrame : public recomp::testkit::GuestTest {
 protected:
  PrepFrame() {
    // The frame needs its data block loaded: with the block number at -1 it answers 1 without even
    // locking the screen.
    plant_block(6, 0x08100000u);
    plant32(kPrepDataBlock, 6);
    // Here -1 stands for none, so by default there is no animated picture to draw and no cell set
    // is selected.
    plant32(kPrepAnimationSet, static_cast<uint32_t>(-1));
    plant32(kPrepSelectedCellSet, static_cast<uint32_t>(-1));
    // Text formatting is not stood in: the slot leads to a working wsprintfA, so the tests see the
    // text that was really formatted.
    plant32(kWsprintfASlot, plant_import("user32.dll!wsprintfA", recomp::user32_resolve("wsprintfA")));
    plant_cstr(texts::kFormatOneText, "%s");
    // Entry 0 belongs to page 1, so the index is the page minus one. 0x454ec0, held by pages 3, 5
    // and 7, is the body that adds nothing. Pages 0, 9, 11 and negative ones lie outside the table
    // and are drawn without a body from it.
    plant_dwords(kPrepFrameBodyTable,
                 {0x454d0e, 0x454581, 0x454ec0, 0x454d39, 0x454ec0, 0x454d6d, 0x454ec0, 0x4543db});
    stand_in(LockScreen, [](GuestContext&) { return kPrepScreen; });
    stand_in(UnlockScreen, [](GuestContext&) { return 1; });
    stand_in(GetScreenPitch, [](GuestContext&) { return kScreenPitch; });
    stand_in(GetDisplayParam, [](GuestContext&, int32_t) { return 2; });
    stand_in(SetMenuScreenTarget, [](GuestContext&, uint32_t) {});
    stand_in(GetMenuBackgroundPixels, [](GuestContext&) { return kDrawBackground; });
    stand_in(GetMenuBackgroundValue, [](GuestContext&) { return 1280u; });
    stand_in(ShowMenuBackground, [this](GuestContext&) { return logged("background"); });
    stand_in(LimitFrameRate, [this](GuestContext&, int32_t a, int32_t b) { log("limit " + n(a) + " " + n(b)); });
    // Names the target by its pointer, because the briefing page draws its message into the
    // background and page 4 draws it on the locked screen.
    stand_in(DrawEventMessage, [this](GuestContext&, uint32_t pixels, int32_t, int32_t) {
      return logged(pixels == kPrepScreen ? "event on screen" : "event in background");
    });
    stand_in(DrawMapView, [this](GuestContext&, uint32_t, int32_t, int32_t turn, int32_t rise) {
      return logged("map view " + n(turn) + " " + n(rise));
    });
    // The first logged pair is the hovered cell, the second the selected one, with 255 standing
    // for none. The last four arguments must be the map view's rectangle.
    stand_in(DrawMapObjectLabels, [this](GuestContext&, uint32_t, int32_t, int32_t hx, int32_t hy, int32_t cx,
                                         int32_t cy, int32_t, int32_t l, int32_t t, int32_t w, int32_t h) {
      EXPECT_EQ((std::vector<int32_t>{l, t, w, h}), (std::vector<int32_t>{65, 57, 518, 306}));
      return logged("labels " + n(hx) + " " + n(hy) + " " + n(cx) + " " + n(cy));
    });
    stand_in(GetOptionWord8, [this](GuestContext&) { return option8; });
    // The current bank is 0, so a page that switches banks has to end with "bank 0" to put it
    // back.
    stand_in(GetTextBank, [](GuestContext&) { return 0; });
    stand_in(SelectTextBank, [this](GuestContext&, int32_t bank) { return logged("bank " + n(bank)); });
    stand_in(IsEngineDisplaySetUp, [](GuestContext&) { return 0; });
    stand_in(DrawOptionsPanel, [this](GuestContext&, uint32_t, int32_t) { log("options panel"); });
    stand_in(DrawOptionsHint, [this](GuestContext&, uint32_t, int32_t, int32_t) { log("number bar"); });
    stand_in(DrawEndingText, [this](GuestContext&, uint32_t, int32_t) { return logged("ending text"); });
    stand_in(GetFont, [](GuestContext&, int32_t) { return 0; });
    stand_in(SetFontTarget, [](GuestContext&, int32_t, uint32_t, int32_t) { return 1; });
    stand_in(SetCursorTarget, [](GuestContext&, uint32_t, int32_t) { return 1; });
    stand_in(DrawCursor, [this](GuestContext&) { return logged("cursor"); });
    stand_in(SetClipRectEdges, [](GuestContext&, int32_t, int32_t, int32_t, int32_t) {});
    stand_in(SetClipRect, [](GuestContext&, int32_t, int32_t, int32_t, int32_t) {});
    stand_in(DrawChatLines, [this](GuestContext&, int32_t x, int32_t y) { log("chat " + n(x) + " " + n(y)); });
    stand_in(PresentFrame, [this](GuestContext&, uint32_t, uint32_t) { return logged("present"); });
    stand_in(GetGameMode, [this](GuestContext&) { return mode; });
    stand_in(GetBankText, [](GuestContext&, int32_t k) { return kPrepTexts + 0x100u * static_cast<uint32_t>(k); });
    // The corner is outside the map view and outside the tool tip regions, so a test gets neither
    // unless it moves the mouse.
    mouse_at(0, 0);
  }
  // Makes a memory block look loaded: the code finds the data address through the block's number,
  // and the in-use mark has to be set with it.
  void plant_block(int32_t index, uint32_t data) {
    plant32(memory_block_entry(index) + kBlockInUse, 1);
    plant32(memory_block_entry(index) + kBlockData, data);
  }
  void mouse_at(int32_t x, int32_t y) {
    plant32(kMouseX, static_cast<uint32_t>(x));
    plant32(kMouseY, static_cast<uint32_t>(y));
  }
  void log(const std::string& line) { calls.push_back(line); }
  int32_t logged(const std::string& line, int32_t result = 1) {
    log(line);
    return result;
  }
  // Draws one frame of the given page and returns just that frame's log. It also checks the answer
  // of 1, which DrawPrepScreen gives even when it draws nothing.
  std::vector<std::string> frame_on(int32_t page) {
    calls.clear();
    plant32(kPrepPage, static_cast<uint32_t>(page));
    EXPECT_EQ(call(DrawPrepScreen), 1);
    return calls;
  }
  std::vector<std::string> calls;
  uint32_t mode = 1;
  int32_t option8 = 1;
};

// Compares the whole call order for each kind of page. Page 1 draws its message before the
// background is shown, since it draws into that background; page 4 shows no background.
TEST_F(PrepFrame, EachPageDrawsTheBodyTheGamesTableNames) {
  using Calls = std::vector<std::string>;
  const Calls plain = {"background", "cursor", "present"};
  EXPECT_EQ(frame_on(0), plain);
  EXPECT_EQ(frame_on(1), (Calls{"limit 10 30", "event in background", "background", "cursor", "present"}));
  EXPECT_EQ(frame_on(2), plain);  // no model, no picture, no tip
  EXPECT_EQ(frame_on(3), plain);
  EXPECT_EQ(frame_on(4), (Calls{"event on screen", "cursor", "present"}));
  // The labels are drawn with bank 1 selected and the former bank is put back before the cursor.
  // The four 255s mean that nothing is hovered and nothing selected.
  EXPECT_EQ(frame_on(6), (Calls{"background", "bank 1", "labels 255 255 255 255", "bank 0", "cursor", "present"}));
  // the display page without the engine display: no cursor, the options panel on top
  EXPECT_EQ(frame_on(8), (Calls{"background", "options panel", "number bar", "present"}));
  EXPECT_EQ(frame_on(9), plain);
  EXPECT_EQ(frame_on(11), (Calls{"background", "ending text", "cursor", "present"}));
  EXPECT_EQ(frame_on(-3), plain);

  // Page 2 reads the second entry, now an address without a body. The frame stops with a fatal
  // error naming that address, where the page commands would take the common exit.
  plant_dwords(kPrepFrameBodyTable, {0x454ec0, 0x454ec1});
  plant32(kPrepPage, 2);
  EXPECT_FATAL(DrawPrepScreen(ctx), "454ec1");
}

// Mode 2 makes the frame draw chat lines, at a place that depends on the page: 67, 360 on the main
// page and 64, 430 on the map page. Pages 2 and 5 show none.
TEST_F(PrepFrame, NetworkGamesShowTheChatLinesByPage) {
  mode = 2;
  stand_in(PollNetworkStatus, [](GuestContext&) { return 0; });
  // A signal of 0 keeps the end of the first round from running after the frame; the test of that
  // step answers 1 instead.
  stand_in(GetDeploymentSignal, [](GuestContext&) { return 0u; });
  auto chat = [&](int32_t page) {
    std::vector<std::string> out;
    // rfind with position 0 can match at the very start and nowhere else, so it serves as a test
    // for the prefix.
    for (const std::string& c : frame_on(page))
      if (c.rfind("chat", 0) == 0) out.push_back(c);
    return out;
  };
  EXPECT_EQ(chat(0), (std::vector<std::string>{"chat 67 360"}));
  EXPECT_EQ(chat(6), (std::vector<std::string>{"chat 64 430"}));
  EXPECT_TRUE(chat(2).empty());
  EXPECT_TRUE(chat(5).empty());
}

// Puts the unit page in front with a picture set in block 7 and its colours in block 8. The
// picture's frame count and size and the width of the tip text are members, read at each call, so
// a test can change them between frames.
class PrepUnitFrame : public PrepFrame {
 protected:
  PrepUnitFrame() {
    plant32(kPrepPage, 2);
    plant_block(7, kPrepSet);
    plant_block(8, kPrepColours);
    plant32(kPrepAnimationSet, 7);
    plant32(kPrepAnimationPalette, 8);
    plant32(kPrepAnimationOff, 0);
    stand_in(SetBlitPalette, [](GuestContext&, uint32_t p) { return p; });
    stand_in(GetPictureWord1, [this](GuestContext&, uint32_t) { return frames; });
    stand_in(GetPictureFrameWidth, [this](GuestContext&, int32_t, uint32_t) { return width; });
    stand_in(GetPictureFrameHeight, [this](GuestContext&, int32_t, uint32_t) { return height; });
    stand_in(BlitClippedVariant, [this](GuestContext&, uint32_t set, uint32_t frame, uint32_t dest, int32_t pitch,
                                        int32_t x, int32_t y, uint32_t key) {
      EXPECT_EQ(set, kPrepSet);
      EXPECT_EQ(dest, kPrepScreen);  // the blitter places and clips the frame itself
      EXPECT_EQ(pitch, kScreenPitch);
      EXPECT_EQ(key, 255u);
      shown.push_back(static_cast<int32_t>(frame));
      places.push_back({x, y});
      return 1;
    });
    // Returns the chosen width through the out pointer, as the caller expects, and keeps the text,
    // which shows what was left after cutting.
    stand_in(MeasureFontText, [this](GuestContext& c, int32_t, uint32_t text, uint32_t out) {
      measured = recomp::read_guest_cstr(c, text);
      c.write32(out, static_cast<uint32_t>(text_width));
      return 1;
    });
    stand_in(DimRect, [this](GuestContext&, uint32_t base, int32_t, int32_t x, int32_t y, int32_t w, int32_t h) {
      EXPECT_EQ(base, kPrepScreen);
      log("dim " + n(x) + " " + n(y) + " " + n(w) + " " + n(h));
    });
    stand_in(DrawFontText, [this](GuestContext& c, int32_t, uint32_t text, int32_t x, int32_t y, uint32_t,
                                  uint32_t colour1, uint32_t colour2, uint32_t, uint32_t, int32_t align) {
      EXPECT_EQ(colour1, 0xFF19u);
      EXPECT_EQ(colour2, 0x62CAu);
      EXPECT_EQ(align, 0);
      return logged(recomp::read_guest_cstr(c, text) + " at " + n(x) + " " + n(y));
    });
    // Fourteen tips, one text per region: region k uses text 160 + k, and each text says its own
    // number.
    for (int32_t k = 160; k <= 173; ++k) plant_cstr(kPrepTexts + 0x100u * static_cast<uint32_t>(k), "tip " + n(k));
    stand_in(SetFontTarget, [this](GuestContext&, int32_t, uint32_t pixels, int32_t pitch) {
      EXPECT_EQ(pitch, kScreenPitch);
      targets.push_back(pixels);
      return 1;
    });
  }
  std::vector<uint32_t> targets;
  uint32_t frames = 3;
  int32_t width = 100, height = 60, text_width = 40;
  std::string measured;
  std::vector<int32_t> shown;
  std::vector<std::pair<int32_t, int32_t>> places;
};

// Three pictures at two frames each make a cycle of six, so the seventh frame shows picture 0
// again. The picture is centred on 500, 200: at 100 by 60 its corner is 500 - 50 and 200 - 30,
// that is 450, 170.
TEST_F(PrepUnitFrame, EachPictureShowsForTwoFramesAndTheSetLoops) {
  for (int i = 0; i < 7; ++i) call(DrawPrepScreen);
  EXPECT_EQ(shown, (std::vector<int32_t>{0, 0, 1, 1, 2, 2, 0}));
  EXPECT_EQ(places[0], (std::pair<int32_t, int32_t>{450, 170}));
  // A frame larger than the screen is placed off its edges and cut there.
  places.clear();
  // Odd sizes are halved downwards: 1201 gives 600 and 801 gives 400, which puts the corner at
  // -100, -200. The negative place goes to the blitter as it is.
  width = 1201;
  height = 801;
  call(DrawPrepScreen);
  EXPECT_EQ(places[0], (std::pair<int32_t, int32_t>{-100, -200}));
}

// Three frames, each with a single thing missing: no pictures in the set, no palette block, then
// the off switch. The former value is put back before the next try, and shown gathers blits over
// all three, so one stray blit would fail the check.
TEST_F(PrepUnitFrame, ASetWithoutFramesOrColoursShowsNothing) {
  frames = 0;
  call(DrawPrepScreen);
  frames = 3;
  plant32(kPrepAnimationPalette, static_cast<uint32_t>(-1));
  call(DrawPrepScreen);
  plant32(kPrepAnimationPalette, 8);
  plant32(kPrepAnimationOff, 1);
  call(DrawPrepScreen);
  EXPECT_TRUE(shown.empty());
}

// The tip's text starts at the mouse's x and 5 above its y. The dimmed box behind it starts 2 to
// the left and 17 above the mouse, is 4 wider than the text and 15 high. So the mouse at 336, 106
// with a text 40 wide gives the box 334, 89, 44, 15.
TEST_F(PrepUnitFrame, ToolTipsFollowTheRegionsAndStayOnTheScreen) {
  struct Case {
    int32_t x, y, width;
    std::vector<std::string> tip;
  };
  // The box may reach x 638 and no further. From 573 a width of 65 ends exactly there; 66 moves
  // the box to 572, and 84 moves it to 554. The text moves along and stays 2 inside the box.
  // Neighbouring pairs of mouse places mark the regions' edges, such as 372 inside and 373
  // outside.
  const std::vector<Case> cases = {
      {336, 106, 40, {"dim 334 89 44 15", "tip 160 at 336 101"}},
      {336, 105, 40, {}},
      {336, 147, 40, {"dim 334 130 44 15", "tip 161 at 336 142"}},
      {100, 275, 40, {"dim 98 258 44 15", "tip 173 at 100 270"}},  // 13 wins over 9
      {575, 60, 60, {"dim 573 43 64 15", "tip 166 at 575 55"}},
      {575, 60, 61, {"dim 573 43 65 15", "tip 166 at 575 55"}},    // 575 + 65 just fits
      {575, 60, 62, {"dim 572 43 66 15", "tip 166 at 574 55"}},    // one more is pushed back
      {575, 60, 80, {"dim 554 43 84 15", "tip 166 at 556 55"}},    // pushed back from the right edge
      {372, 342, 40, {"dim 370 325 44 15", "tip 165 at 372 337"}},  // the column's last corner
      {373, 342, 40, {}},
      {231, 300, 40, {"dim 229 283 44 15", "tip 170 at 231 295"}},  // a region's right edge
      {232, 300, 40, {}},
  };
  for (const Case& c : cases) {
    mouse_at(c.x, c.y);
    // Set before the frame is drawn, since MeasureFontText answers with it and the box is placed
    // by that answer.
    text_width = c.width;
    std::vector<std::string> tip;
    targets.clear();
    for (const std::string& line : frame_on(2))
      if (line.rfind("dim", 0) == 0 || line.rfind("tip", 0) == 0) tip.push_back(line);
    EXPECT_EQ(tip, c.tip) << c.x << " " << c.y << " " << c.width;
    // The tip's font draws on the screen.
    EXPECT_EQ(targets, c.tip.empty() ? std::vector<uint32_t>{} : std::vector<uint32_t>{kPrepScreen});
  }
  // A tip text is cut at 199 characters.
  mouse_at(575, 60);
  // 240 characters and the closing zero fit in the 0x100 bytes of this text, so the next text
  // stays whole. The string that reaches the measuring has 199, so the cut happens before the box
  // is sized.
  plant_cstr(kPrepTexts + 0x100u * 166, std::string(240, 'w'));
  frame_on(2);
  EXPECT_EQ(measured, std::string(199, 'w'));
}

// The model is posed, the camera and a view of 200 by 200 are set, and then it is rendered, in
// that order. The angle comes from the turn before it is raised: turn 3 gives -60, and the word
// holds 4 after the frame.
TEST_F(PrepUnitFrame, TheModelTurnsOneStepAFrame) {
  plant32(kPrepModelShown, 1);
  plant32(kPrepModelInstance, 4);
  plant32(kPrepModelTurn, 3);
  // Takes the animated picture away, so that the log holds just the model's calls.
  plant32(kPrepAnimationSet, static_cast<uint32_t>(-1));
  stand_in(SetInstanceAngles, [this](GuestContext&, int32_t id, uint32_t a, uint32_t b, uint32_t c) {
    return logged("angles " + n(id) + " " + n(a) + " " + n(b) + " " + n(static_cast<int32_t>(c)));
  });
  stand_in(SetCamera, [this](GuestContext&, int32_t, int32_t y, int32_t z, int32_t, int32_t, int32_t tz) {
    return logged("camera " + n(y) + " " + n(z) + " " + n(tz));
  });
  stand_in(SetViewTarget, [this](GuestContext&, uint32_t, int32_t, int32_t x, int32_t y, uint32_t w, int32_t h,
                                 int32_t scale) {
    return logged("view " + n(x) + " " + n(y) + " " + n(w) + " " + n(h) + " " + n(scale));
  });
  stand_in(DrawSingleInstance, [this](GuestContext&, int32_t id) { return logged("scene " + n(id)); });
  stand_in(RenderScene, [this](GuestContext&) { return logged("render"); });
  EXPECT_EQ(frame_on(2), (std::vector<std::string>{"background", "limit 10 25", "angles 4 0 0 -60",
                                                   "camera -6000 5000 300", "view 90 130 200 200 200", "scene 4",
                                                   "render", "cursor", "present"}));
  EXPECT_EQ(ctx.read32(kPrepModelTurn), 4u);
}

// Sets up a chain from the mouse to a cell: the pick yields an object, the object's bytes 68 and
// 69 give the cell's place 5, 6, and the map yields the cell for it.
class PrepMapFrame : public PrepFrame {
 protected:
  PrepMapFrame() {
    plant32(kPrepPage, 6);
    plant8(kPrepObject + 68, 5);
    plant8(kPrepObject + 69, 6);
    plant8(kPrepCell + 9, 5);
    plant8(kPrepCell + 10, 6);
    stand_in(PickCellAtScreenPoint, [this](GuestContext&, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                                           uint32_t) {
      log("pick " + n(x) + " " + n(y));
      return picked;
    });
    // Answers for 5, 6 alone. Swapped or wrongly read coordinates would give 0 and leave the
    // hovered cell empty.
    stand_in(GetMapCell, [](GuestContext&, uint32_t x, uint32_t y) { return x == 5 && y == 6 ? kPrepCell : 0u; });
  }
  uint32_t picked = kPrepObject;
};

// The view covers x 65 to 583 and y 57 to 363, both ends included. Its last corner is picked as
// 518, 306, that is 583 - 65 and 363 - 57, because the pick works from the view's own corner.
TEST_F(PrepMapFrame, TheHoveredCellFollowsTheMouseInsideTheView) {
  mouse_at(583, 363);
  frame_on(6);
  EXPECT_EQ(ctx.read32(kPrepHoverCell), kPrepCell);
  EXPECT_EQ(ctx.read32(kPrepPickedObject), kPrepObject);
  // Entry 0 is the background and entry 2 the change to bank 1. The pick comes before the labels,
  // so they already use this frame's hovered cell.
  EXPECT_EQ(calls[1], "pick 518 306");
  EXPECT_EQ(calls[3], "labels 5 6 255 255");
  // Nothing picked: the hovered cell stays.
  picked = 0;
  // The view's first corner is still inside, so the pick does run; it finds nothing, clears the
  // picked object and keeps the hovered cell from the frame before.
  mouse_at(65, 57);
  frame_on(6);
  EXPECT_EQ(ctx.read32(kPrepHoverCell), kPrepCell);
  EXPECT_EQ(ctx.read32(kPrepPickedObject), 0u);
  // Outside the view: no cell.
  picked = kPrepObject;
  // One past the right edge. The log goes from the background straight to the bank change, so no
  // pick was made, and here both the cell and the object are cleared.
  mouse_at(584, 363);
  EXPECT_EQ(frame_on(6)[1], "bank 1");
  EXPECT_EQ(ctx.read32(kPrepHoverCell), 0u);
  EXPECT_EQ(ctx.read32(kPrepPickedObject), 0u);
}

// Kind 1 draws the map view with the two planted arguments. Kind 0 draws it with 0, 0, after a
// frame limit, when option word 8 is 0, and skips it when that word is 1. Kind 2 leaves out the
// view and the labels alike.
TEST_F(PrepMapFrame, TheRedrawKindChoosesTheViewForOneFrame) {
  plant32(kPrepSelectedCellSet, 14);
  // The low byte is x and the next byte y, so 0x0907 reaches the labels as 7, 9.
  plant32(kPrepSelectedCellXY, 0x00000907u);
  plant32(kPrepMapViewArgA, 20);
  plant32(kPrepMapViewArgB, static_cast<uint32_t>(-50));
  struct Case {
    int32_t redraw, option8;
    std::vector<std::string> view;
  };
  const std::vector<Case> cases = {
      {1, 1, {"map view 20 -50", "labels 255 255 7 9"}},
      {0, 1, {"labels 255 255 7 9"}},
      {0, 0, {"limit 10 25", "map view 0 0", "labels 255 255 7 9"}},
      {2, 0, {}},
  };
  for (const Case& c : cases) {
    // Has to be planted in every round, because the frame sets the word back to 0 whatever its
    // kind was.
    plant32(kPrepMapRedraw, static_cast<uint32_t>(c.redraw));
    option8 = c.option8;
    std::vector<std::string> view;
    for (const std::string& line : frame_on(6))
      if (line.rfind("map", 0) == 0 || line.rfind("labels", 0) == 0 || line.rfind("limit", 0) == 0)
        view.push_back(line);
    EXPECT_EQ(view, c.view) << c.redraw;
    EXPECT_EQ(ctx.read32(kPrepMapRedraw), 0u);
  }
}

// Runs the step that follows a presented frame in a network game when the deployment signal is 1
// and IsPlayerStillIn answers 0. It clears the signal first, makes the saved player current,
// advances the turn, runs the mission script, gives players 0 to 3 status 5 and finally opens the
// main page for the local player.
TEST_F(PrepFrame, TheLastPlayerPassingTheFirstRoundEndsIt) {
  mode = 2;
  uint8_t turn = 0;
  stand_in(PollNetworkStatus, [](GuestContext&) { return 0; });
  stand_in(GetDeploymentSignal, [](GuestContext&) { return 1u; });
  stand_in(SetDeploymentSignal, [this](GuestContext&, uint32_t v) {
    log("signal " + n(v));
    return v;
  });
  stand_in(SetCurrentPlayer, [this](GuestContext&, int32_t p) { return logged("player " + n(p)); });
  stand_in(IsPlayerStillIn, [](GuestContext&) { return 0; });
  stand_in(CountActivePlayers, [](GuestContext&) { return 3; });
  stand_in(RecordStartUnitCounts, [this](GuestContext&, int32_t k) { log("unit counts " + n(k)); });
  stand_in(AdvanceTurnCounter, [&](GuestContext&) { ++turn; });
  stand_in(GetTurnCounter, [&](GuestContext&) { return turn; });
  stand_in(ClearDecorationsInClassRange, [this](GuestContext&) { return logged("clear decorations"); });
  stand_in(ScatterCellDecorations, [this](GuestContext&) { log("scatter"); });
  stand_in(SetScriptEventVar, [this](GuestContext&, uint32_t letter, int32_t v) {
    return logged("var " + std::string(1, static_cast<char>(letter)) + " " + n(v));
  });
  stand_in(GetMissionScriptBlock, [](GuestContext&) { return 9; });
  stand_in(RunScript, [this](GuestContext&, int32_t block) { return logged("script " + n(block)); });
  stand_in(AdvanceToNextPlayer, [](GuestContext&) { return 0; });
  stand_in(SetPlayerStatus, [this](GuestContext&, int32_t p, int32_t s) {
    return logged("status " + n(p) + " " + n(s));
  });
  stand_in(GetCurrentPlayer, [](GuestContext&) { return uint8_t{255}; });
  stand_in(GetLocalGamePlayer, [](GuestContext&) { return 1; });
  stand_in(OpenPrepMainPage, [this](GuestContext&) { return logged("main page"); });
  // The player the step has to make current first, which shows as "player 2" right after the
  // signal. After the step the word holds 255.
  plant32(kPrepSavedPlayer, 2);
  const std::vector<std::string> all = frame_on(0);
  // Cuts away the drawing part: the step's calls are those logged after "present", so the frame is
  // on the screen before the round ends.
  const std::vector<std::string> step(std::find(all.begin(), all.end(), "present") + 1, all.end());
  EXPECT_EQ(step, (std::vector<std::string>{"signal 0", "player 2", "unit counts 3", "clear decorations", "scatter",
                                            "var A 5", "var B 1", "script 9", "status 0 5", "status 1 5",
                                            "status 2 5", "status 3 5", "player 1", "main page"}));
  EXPECT_EQ(turn, 1);
  EXPECT_EQ(ctx.read32(kPrepSavedPlayer), 255u);
}

// The rate is 20 divided by the elapsed ticks times 0.001, measured when the frame counter reaches
// 20. Frames in between show the former rate again. The line joins the rate with three render
// counts, the view's position and the number of texture loads.
TEST_F(PrepFrame, TheStatisticsLineMeasuresEveryTwentiethFrame) {
  plant32(kSprintfSlot, plant_import("msvcrt.dll!sprintf", recomp::crt_function("msvcrt.dll", "sprintf")));
  plant32(kGetTickCountSlot, 0x0C000000u);
  // The clock is a fake import, so the test sets the time. It starts at 5000, equal to the planted
  // last measurement, which makes the first interval zero.
  fake(0x0C000000u).returns(5000);
  plant32(kPrepShowStatistics, 1);
  plant_cstr(kPrepStatisticsFormat, "%.1f %d %d %d %d %d %d %d");
  plant_f64(kPrepRateScale, 0.001);
  plant_f64(kPrepRateZero, 0.0);
  plant_f64(kPrepRateNumerator, 20.0);
  plant_f64(kPrepRateLastTicks, 5000.0);
  // One frame short of a measurement, so the very next frame measures and sets the counter back to
  // 0.
  plant32(kPrepRateFrames, 19);
  stand_in(GetRenderStatistics, [](GuestContext& c, uint32_t a, uint32_t b, uint32_t d) {
    c.write32(a, 1);
    c.write32(b, 2);
    c.write32(d, 3);
  });
  stand_in(GetViewPosition, [](GuestContext& c, uint32_t x, uint32_t y, uint32_t z) {
    c.write32(x, 10);
    c.write32(y, 20);
    c.write32(z, static_cast<uint32_t>(-30));
  });
  stand_in(GetTextureLoadCount, [](GuestContext&) { return 7u; });
  stand_in(DrawFontText, [this](GuestContext& c, int32_t, uint32_t text, int32_t x, int32_t y, uint32_t,
                                uint32_t colour1, uint32_t, uint32_t, uint32_t, int32_t align) {
    EXPECT_EQ(colour1, 0xFFFFu);
    EXPECT_EQ(align, 1);
    return logged(recomp::read_guest_cstr(c, text) + " at " + n(x) + " " + n(y));
  });
  // No time since the last measurement: the fixed rate, no division.
  EXPECT_EQ(frame_on(0)[1], "666.0 1 2 3 10 20 -30 7 at 320 70");
  EXPECT_EQ(ctx.read32(kPrepRateFrames), 0u);
  // 19 frames pass without a measurement and keep 666.0, although the clock has moved. The
  // twentieth measures 2000 ticks, which are 2.0 after scaling, and 20 / 2.0 gives 10.0.
  fake(0x0C000000u).returns(7000);
  for (int i = 0; i < 19; ++i) frame_on(0);
  EXPECT_EQ(ctx.read32(kPrepRateFrames), 19u);
  EXPECT_EQ(ctx.read_f64(kPrepFrameRate), 666.0);
  EXPECT_EQ(frame_on(0)[1], "10.0 1 2 3 10 20 -30 7 at 320 70");
  EXPECT_EQ(ctx.read_f64(kPrepRateLastTicks), 7000.0);

  // An interval or a zero that is no number gives the fixed rate too.
  for (const char* which : {"scale", "zero"}) {
    // Replants an interval of 2000 ticks, which would give 10.0 with sound constants. NaN compares
    // unequal to every number, so a plain test for equality with zero would let the division run
    // and print something other than 666.0.
    plant32(kPrepRateFrames, 19);
    plant_f64(kPrepRateLastTicks, 5000.0);
    plant_f64(kPrepRateScale, which[0] == 's' ? std::nan("") : 0.001);
    plant_f64(kPrepRateZero, which[0] == 'z' ? std::nan("") : 0.0);
    EXPECT_EQ(frame_on(0)[1], "666.0 1 2 3 10 20 -30 7 at 320 70") << which;
  }
}

// With option word 9 at 1 the preview is drawn small. The view's area of the screen is cleared,
// the engine draws, and the picture is doubled into the background, which is then shown. The
// preview answers 0 here, yet the doubling and the rest of the frame still run; the failure adds
// one message to the main window.
TEST_F(PrepFrame, AFailedDisplayPreviewClicksTheDisplayPageOn) {
  stand_in(IsEngineDisplaySetUp, [](GuestContext&) { return 1; });
  stand_in(GetOptionWord9, [](GuestContext&) { return 1; });
  stand_in(FillRows32, [this](GuestContext&, uint32_t dst, uint32_t, int32_t, uint32_t bytes, uint32_t rows) {
    log("clear " + n(dst - kPrepScreen) + " " + n(bytes) + " " + n(rows));
  });
  stand_in(PrepareDisplayResources, [this](GuestContext&, uint32_t) { return logged("preview", 0); });
  stand_in(ScaleBlit2x, [this](GuestContext&, uint32_t src, uint32_t dst, int32_t, int32_t, uint32_t bytes,
                               int32_t rows) {
    log("double " + n(src - kPrepScreen) + " " + n(dst - kDrawBackground) + " " + n(bytes) + " " + n(rows));
  });
  plant32(kSendMessageASlot, 0x0C000100u);
  // SendMessageA takes four arguments of 4 bytes and removes them itself, hence the 16 bytes to
  // pop.
  auto& send = fake(0x0C000100u).returns(0).pops(16);
  plant32(kMainWindow, 0x1234);
  plant32(kPrepViewX, 65);
  plant32(kPrepViewY, 57);
  plant32(kPrepViewWidth, 518);
  plant32(kPrepViewHeight, 306);
  // A pixel has 2 bytes and a row 1280, so the view's corner at 65, 57 lies 130 + 72960 = 73090
  // bytes into either surface.
  const uint32_t corner = 65 * 2 + 57 * 1280;
  // The clearing covers 518 pixels as 1036 bytes over 306 rows. The doubling reads 518 bytes, or
  // 259 pixels, over 153 rows, which at twice the size fill the same view.
  EXPECT_EQ(frame_on(8), (std::vector<std::string>{"clear " + n(corner) + " 1036 306", "preview",
                                                   "double " + n(corner) + " " + n(corner) + " 518 153",
                                                   "background", "options panel", "number bar", "present"}));
  // Message 513 is WM_LBUTTONDOWN, a press of the left mouse button, sent to the window planted
  // above.
  ASSERT_EQ(send.count(), 1u);
  EXPECT_EQ(send.last().arg(1), 0x1234u);
  EXPECT_EQ(send.last().arg(2), 513u);
}

// With option word 9 at 2 there is no doubling and no background. The screen is cleared unless the
// keep word is set. In display mode 3 with the screen locked, the lock is given up for the
// engine's drawing and taken again afterwards.
TEST_F(PrepFrame, AFullScreenPreviewClearsUnlessKeptAndUnlocksAroundTheEngine) {
  stand_in(IsEngineDisplaySetUp, [](GuestContext&) { return 1; });
  stand_in(GetOptionWord9, [](GuestContext&) { return 2; });
  int32_t display_mode = 3, locked = 1, prepared = 1;
  stand_in(GetDisplayMode, [&](GuestContext&) { return display_mode; });
  stand_in(IsScreenLocked, [&](GuestContext&) { return locked; });
  stand_in(UnlockScreen, [this](GuestContext&) { return logged("unlock"); });
  // The comma logs first and then yields the address as the result.
  stand_in(LockScreen, [this](GuestContext&) { return log("lock"), kPrepScreen; });
  stand_in(FillRows32, [this](GuestContext&, uint32_t, uint32_t, int32_t, uint32_t, uint32_t) { log("clear"); });
  stand_in(PrepareDisplayResources, [&](GuestContext&, uint32_t) { return logged("preview", prepared); });
  plant32(kSendMessageASlot, 0x0C000100u);
  auto& send = fake(0x0C000100u).returns(0).pops(16);
  struct Case {
    int32_t keep, display_mode, locked, prepared;
    std::vector<std::string> body;  // between the frame's lock and the options panel
    size_t clicks;
  };
  // Each case moves away from the first by a condition or two: keep set, screen not locked,
  // another display mode, and last a failed preview, the one case that sends a click.
  for (const Case& c : {Case{0, 3, 1, 1, {"clear", "unlock", "preview", "lock"}, 0},
                        Case{1, 3, 1, 1, {"unlock", "preview", "lock"}, 0},
                        Case{0, 3, 0, 1, {"clear", "preview"}, 0},
                        Case{0, 2, 1, 1, {"clear", "preview"}, 0},
                        Case{1, 2, 1, 0, {"preview"}, 1}}) {
    plant32(kPrepViewKeep, static_cast<uint32_t>(c.keep));
    display_mode = c.display_mode;
    locked = c.locked;
    prepared = c.prepared;
    // The fake counts calls over the whole test, so it is emptied for each case to count that
    // case's clicks alone.
    send.forget_calls();
    std::vector<std::string> expected = {"lock"};
    expected.insert(expected.end(), c.body.begin(), c.body.end());
    expected.insert(expected.end(), {"options panel", "number bar", "unlock", "present"});
    EXPECT_EQ(frame_on(8), expected) << c.keep << " " << c.display_mode << " " << c.locked << " " << c.prepared;
    EXPECT_EQ(send.count(), c.clicks);
  }
}

// A lock that yields 0 skips all drawing and the presenting, but the unlock still follows. Without
// the data block the frame returns before the lock, so the log stays empty. frame_on checks the
// answer of 1 both times.
TEST_F(PrepFrame, AFrameWithoutTheScreensDataOrALockDrawsNothingAndAnswersOne) {
  stand_in(LockScreen, [this](GuestContext&) { return log("lock"), 0u; });
  stand_in(UnlockScreen, [this](GuestContext&) { return logged("unlock"); });
  EXPECT_EQ(frame_on(0), (std::vector<std::string>{"lock", "unlock"}));
  plant32(kPrepDataBlock, static_cast<uint32_t>(-1));
  EXPECT_TRUE(frame_on(0).empty());
}

// Fixture for DrawDimmedMapView, which is called directly. The view target's log tells whether the
// scene was rendered on the screen or into the background, and the copy's log gives offsets from
// the two surfaces instead of addresses.
class PrepBackdrop : public PrepFrame {
 protected:
  PrepBackdrop() {
    stand_in(SetCamera, [this](GuestContext&, int32_t ex, int32_t ey, int32_t ez, int32_t tx, int32_t ty,
                               int32_t tz) {
      return logged("camera " + n(ex) + " " + n(ey) + " " + n(ez) + " " + n(tx) + " " + n(ty) + " " + n(tz));
    });
    stand_in(SetViewTarget, [this](GuestContext&, uint32_t pixels, int32_t pitch, int32_t x, int32_t y, uint32_t w,
                                   int32_t h, int32_t) {
      EXPECT_EQ((std::vector<int64_t>{x, y, w, h}), (std::vector<int64_t>{65, 57, 518, 306}));
      return logged(std::string(pixels == kPrepScreen ? "view screen " : "view background ") + n(pitch));
    });
    stand_in(DrawSceneObjects, [this](GuestContext&, int32_t) { return logged("objects"); });
    stand_in(RenderScene, [this](GuestContext&) { return logged("render"); });
    // A third surface with a base of its own, so the copy's source cannot be mistaken for the
    // screen or the background.
    stand_in(LockScreenAlt, [](GuestContext&) { return 0x0D000000u; });
    stand_in(UnlockScreenAlt, [](GuestContext&) { return 1; });
    stand_in(CopyRows32, [this](GuestContext&, uint32_t src, uint32_t dst, int32_t, int32_t, uint32_t bytes,
                                uint32_t rows) {
      log("copy " + n(src - 0x0D000000u) + " " + n(dst - kDrawBackground) + " " + n(bytes) + " " + n(rows));
    });
    stand_in(GetMissionValueC, [](GuestContext&) { return 16000; });
    stand_in(GetDisplayMode, [this](GuestContext&) { return display_mode; });
  }
  int32_t display_mode = 1;
};

// Called with 1, the scene goes straight into the background and no copy is needed. The eye's
// height is the 16000 that GetMissionValueC answers. DimRect is not stood in here, so the test can
// check real pixels.
TEST_F(PrepBackdrop, RendersIntoTheBackgroundAndDarkensItToAQuarter) {
  stand_in(IsRgb565, [](GuestContext&) { return 1; });
  // Marks the view's first pixel, its last one at 517, 305 from there, and the pixel left of the
  // first. White in 5-6-5 has the parts 31, 63 and 31; halved twice, rounding down, they are 7, 15
  // and 7, which pack to 0x39E7. The outside pixel must stay white.
  const uint32_t corner = kDrawBackground + 57 * 1280 + 65 * 2;
  plant16(corner, 0xFFFF);
  plant16(corner + 517 * 2 + 305 * 1280, 0xFFFF);
  plant16(corner - 2, 0xFFFF);  // just outside
  EXPECT_EQ(call(DrawDimmedMapView, 1), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"camera 0 0 16000 3200 3200 12800", "view background 1280", "objects",
                                             "render"}));
  EXPECT_EQ(ctx.read16(corner), 0x39E7u);
  EXPECT_EQ(ctx.read16(corner + 517 * 2 + 305 * 1280), 0x39E7u);
  EXPECT_EQ(ctx.read16(corner - 2), 0xFFFFu);
}

// Called with 0 in display mode 3, the scene is rendered on the screen with the saved camera. The
// view is then copied into the background at the same offset, and the background is dimmed in two
// passes.
TEST_F(PrepBackdrop, TheBoardRendersOnTheScreenAndCopiesTheViewBack) {
  stand_in(DimRect, [this](GuestContext&, uint32_t base, int32_t, int32_t, int32_t, int32_t, int32_t) {
    log(base == kDrawBackground ? "dim" : "dim elsewhere");
  });
  display_mode = 3;
  // Six words in a row, eye first and target after it. The values 1 to 6 would show a swapped pair
  // in the camera's log.
  for (int k = 0; k < 6; ++k) plant32(kPrepSavedCamera + 4u * static_cast<uint32_t>(k), static_cast<uint32_t>(k + 1));
  EXPECT_EQ(call(DrawDimmedMapView, 0), 1);
  const std::string corner = n(57 * 1280 + 65 * 2);
  EXPECT_EQ(calls, (std::vector<std::string>{"camera 1 2 3 4 5 6", "view screen 1280", "objects", "render",
                                             "copy " + corner + " " + corner + " 1036 306", "dim", "dim"}));

  // A failed lock of the board's picture copies nothing; the darkening runs
  // all the same.
  calls.clear();
  stand_in(LockScreenAlt, [](GuestContext&) { return 0u; });
  EXPECT_EQ(call(DrawDimmedMapView, 0), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"camera 1 2 3 4 5 6", "view screen 1280", "objects", "render", "dim",
                                             "dim"}));
}

}  // namespace
}  // namespace game::exe::test
