// WindowText windows: opening from descriptors, the three looks as the blits and
// texts they draw, hit shapes, pointer tracking, the focus keys and the
// per-screen set-up. The picture set, clip rectangle and display values are
// real; the blitter's draw and the fonts are recording stand-ins.
#include "exe/display/text_windows.h"

#include <string>
#include <vector>

#include "exe/display/blitter.h"
#include "exe/display/display.h"
#include "exe/display/fonts.h"
#include "exe/display/line_editor.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/memory_blocks.h"
#include "guest_test.h"
#include "test_memory.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

constexpr uint32_t kWindowSet = 0x08200000u;
constexpr uint32_t kDescriptor = 0x08000000u;
constexpr uint32_t kWindowTarget = 0x09000000u;
// The word in which UpdateTextWindows reports whether the pointer entered another window.
constexpr uint32_t kChanged = 0x08001000u;
constexpr uint32_t kWindowOutX = 0x08001010u, kWindowOutY = 0x08001014u;
constexpr uint32_t kWindowPictureFile = 0x08002000u;

// Frame f of the window pictures is 10 + f wide and 20 + f high.
constexpr int32_t kWindowFrames = 16;
// Each frame has a width of its own, so a blit's x position shows which frames were measured
// before it: 12 after frame 2, but 15 after frame 5.
constexpr int32_t frame_width(int32_t f) { return 10 + f; }
constexpr int32_t frame_height(int32_t f) { return 20 + f; }

// Windows of these tests start at frame 2: ends 12 and 13 wide, middle 14.
constexpr int32_t kFirst = 2;

// The defaulted comparison lets a test compare a whole list of blits at once, order included.
struct WindowBlit {
  uint32_t frame;
  int32_t x, y;
  bool operator==(const WindowBlit&) const = default;
};

struct WindowText {
  int32_t slot;
  std::string text;
  int32_t x, y;
  uint32_t colours[4];
  int32_t align;
};

// A framed window of two pieces, ready to open; a test changes the fields it is about. The size
// counts when first is -1, since otherwise the pictures are measured, and a text position of -1
// asks for the default one.
struct Descriptor {
  int32_t x = 100, y = 50, width = 80, height = 30;
  std::string text = "Start";
  int32_t font = 3;
  uint16_t normal = 0x1111, colour2 = 0x2222, colour3 = 0x3333, colour4 = 0x4444, active = 0xAAAA;
  uint8_t hit = kHitBox, style = kStyleFramed;
  int32_t first = kFirst;
  uint8_t pieces = 2;
  uint32_t press = 0;
  uint8_t one_piece = 0, align = 1;
  int32_t text_x = 7, text_y = 9;
};

// Plants a small picture set and records every blit and text together with the clip rectangle in
// force at that moment; the rectangle is shared state, so reading it after the draw could give
// another one. Each test starts with the windows closed and none active. Windows are opened
// through the real descriptor code, so the drawing, hit and focus tests depend on opening as well.
class TextWindowTest : public recomp::testkit::GuestTest {
 protected:
  TextWindowTest() {
    plant32(kWindowSet + kPictureFrameTable, 64);
    for (int32_t f = 0; f < kWindowFrames; ++f) {
      const uint32_t record = kWindowSet + 64 + kPictureFrameSize * static_cast<uint32_t>(f);
      plant32(record + kFrameRecordWidth, static_cast<uint32_t>(frame_width(f)));
      plant32(record + kFrameRecordHeight, static_cast<uint32_t>(frame_height(f)));
    }
    plant32(kWindowPictureSet, kWindowSet);
    // GetDisplayParam: 0 y, 1 x, 2 bytes per pixel, 3 height, 4 width, 5 full screen.
    plant_dwords(kDisplayParamTable, {0x461ea0, 0x461ea6, 0x461ebe, 0x461eb2, 0x461eac, 0x461eb8});
    // An origin other than 0 shows whether the display's place is added: the full clip rectangle
    // is 5, 6 to 645, 486.
    plant32(kDisplayOriginX, 5);
    plant32(kDisplayOriginY, 6);
    plant32(kDisplayWidth, 640);
    plant32(kDisplayHeight, 480);

    stand_in(BlitClipped, [this](GuestContext& c, uint32_t set, uint32_t frame, uint32_t dest, int32_t pitch, int32_t x,
                                 int32_t y) {
      EXPECT_EQ(set, kWindowSet);
      EXPECT_EQ(dest, kWindowTarget);
      EXPECT_EQ(pitch, kScreenPitch);
      blits.push_back({frame, x, y});
      blit_clips.push_back(clip(c));
      return 1;
    });
    stand_in(SetFontTarget, [this](GuestContext&, int32_t slot, uint32_t target, int32_t pitch) {
      EXPECT_EQ(target, kWindowTarget);
      EXPECT_EQ(pitch, kScreenPitch);
      targeted.push_back(slot);
      return 1;
    });
    stand_in(DrawFontText, [this](GuestContext& c, int32_t slot, uint32_t text, int32_t x, int32_t y, uint32_t,
                                  uint32_t colour1, uint32_t colour2, uint32_t colour3, uint32_t colour4,
                                  int32_t align) {
      // The text is copied during the call, so later changes to the window's record do not alter
      // what was logged.
      texts.push_back({slot, recomp::read_guest_bytes_until_nul(c, text, 200), x, y,
                       {colour1, colour2, colour3, colour4}, align});
      text_clips.push_back(clip(c));
      return text_draws;
    });
    InitTextWindows(ctx);
    // InitTextWindows leaves the active number as it is, so it is set to -1, no window, by hand.
    plant32(kActiveTextWindow, 0xFFFFFFFFu);
  }

  std::vector<int32_t> clip(GuestContext& c) {
    return {c.read_i32(kClipLeft), c.read_i32(kClipTop), c.read_i32(kClipRight), c.read_i32(kClipBottom)};
  }

  void plant_descriptor(const Descriptor& d) {
    // Filler instead of zeros, so a field that is not planted below reads as junk and not as a
    // plausible 0.
    guest_fill(ctx, kDescriptor, 0xCC, kTextWindowSize);
    plant32(kDescriptor + kWindowX, static_cast<uint32_t>(d.x));
    plant32(kDescriptor + kWindowY, static_cast<uint32_t>(d.y));
    plant32(kDescriptor + kWindowWidth, static_cast<uint32_t>(d.width));
    plant32(kDescriptor + kWindowHeight, static_cast<uint32_t>(d.height));
    // The text goes in before the font and the colours. A text longer than its 64-byte field runs
    // into what follows, and planting the later fields afterwards gives them their values back.
    plant_cstr(kDescriptor + kWindowText, d.text);
    plant32(kDescriptor + kWindowFont, static_cast<uint32_t>(d.font));
    plant16(kDescriptor + kWindowNormalColour, d.normal);
    plant16(kDescriptor + kWindowColour2, d.colour2);
    plant16(kDescriptor + kWindowColour3, d.colour3);
    plant16(kDescriptor + kWindowColour4, d.colour4);
    plant16(kDescriptor + kWindowActiveColour, d.active);
    plant8(kDescriptor + kWindowHitShape, d.hit);
    plant8(kDescriptor + kWindowStyle, d.style);
    plant32(kDescriptor + kWindowFirstFrame, static_cast<uint32_t>(d.first));
    plant8(kDescriptor + kWindowPieceCount, d.pieces);
    plant32(kDescriptor + kWindowPressLook, d.press);
    plant8(kDescriptor + kWindowOnePiece, d.one_piece);
    plant8(kDescriptor + kWindowAlign, d.align);
    plant32(kDescriptor + kWindowTextX, static_cast<uint32_t>(d.text_x));
    plant32(kDescriptor + kWindowTextY, static_cast<uint32_t>(d.text_y));
  }

  // ASSERT_EQ leaves just this helper when it fails; the calling test goes on, so the window
  // number is printed to help find the cause.
  void open(int32_t n, const Descriptor& d) {
    plant_descriptor(d);
    ASSERT_EQ(call(OpenTextWindowFromDescriptor, n, kDescriptor), 1) << n;
  }

  // A picture button at (x, y): frame kFirst, kFirst + 1 when active.
  void open_button(int32_t n, int32_t x, int32_t y, int32_t width = 20, int32_t height = 10) {
    Descriptor d;
    d.style = kStylePicture;
    d.x = x, d.y = y;
    open(n, d);
    // A size of the test's choosing instead of the pictures'.
    plant32(text_window(n) + kWindowWidth, static_cast<uint32_t>(width));
    plant32(text_window(n) + kWindowHeight, static_cast<uint32_t>(height));
  }

  int32_t field(int32_t n, uint32_t offset) { return ctx.read_i32(text_window(n) + offset); }
  int32_t active() { return ctx.read_i32(kActiveTextWindow); }
  int32_t highlighted() { return ctx.read_i32(kHighlightedTextWindow); }
  // The list of font targets is not emptied, which is why a test looks at its last entry.
  void clear_records() {
    blits.clear();
    texts.clear();
    blit_clips.clear();
    text_clips.clear();
  }

  std::vector<WindowBlit> blits;
  std::vector<std::vector<int32_t>> blit_clips, text_clips;
  std::vector<int32_t> targeted;
  std::vector<WindowText> texts;
  int32_t text_draws = 1;
};

// ---- opening ----

TEST_F(TextWindowTest, OpeningAPicturedWindowMeasuresItsPictures) {
  Descriptor d;
  d.pieces = 5;
  d.text_x = -1;
  d.text_y = -1;
  // A size the measured pictures must replace.
  d.width = 999;
  d.height = 999;
  open(4, d);
  // Five pieces are two ends and three middles: 12 + 42 + 13 = 67.
  const int32_t width = 12 + 3 * 14 + 13;
  EXPECT_EQ(field(4, kWindowOpen), 1);
  EXPECT_EQ(field(4, kWindowX), 100);
  EXPECT_EQ(field(4, kWindowY), 50);
  EXPECT_EQ(field(4, kWindowWidth), width);
  EXPECT_EQ(field(4, kWindowHeight), frame_height(kFirst));
  // The default text x is the half width, rounded down, plus 3: 33 + 3 = 36.
  EXPECT_EQ(field(4, kWindowTextX), width / 2 + 3);
  EXPECT_EQ(field(4, kWindowTextY), frame_width(kFirst) - 10);
  EXPECT_EQ(field(4, kWindowFont), 3);
  EXPECT_EQ(field(4, kWindowFirstFrame), kFirst);
  EXPECT_EQ(ctx.read16(text_window(4) + kWindowNormalColour), 0x1111);
  EXPECT_EQ(ctx.read16(text_window(4) + kWindowColour4), 0x4444);
  EXPECT_EQ(ctx.read16(text_window(4) + kWindowActiveColour), 0xAAAA);
  EXPECT_EQ(ctx.read8(text_window(4) + kWindowStyle), kStyleFramed);
  EXPECT_EQ(ctx.read8(text_window(4) + kWindowPieceCount), 5);
  EXPECT_EQ(ctx.read8(text_window(4) + kWindowAlign), 1);
  EXPECT_EQ(recomp::read_guest_bytes_until_nul(ctx, GetTextWindowText(ctx, 4), 100), "Start");
  EXPECT_EQ(GetTextWindowStyle(ctx, 4), kStyleFramed);
  EXPECT_EQ(IsTextWindowOpen(ctx, 4), 1);
}

TEST_F(TextWindowTest, OpeningWithoutPicturesTakesTheDescriptorsSize) {
  Descriptor d;
  // A first frame of -1 means there are no pictures to measure, so the size and the text position
  // come from the descriptor.
  d.first = -1;
  d.width = 81;
  d.height = 30;
  open(0, d);
  EXPECT_EQ(field(0, kWindowWidth), 81);
  EXPECT_EQ(field(0, kWindowHeight), 30);
  EXPECT_EQ(field(0, kWindowTextX), 7);
  EXPECT_EQ(field(0, kWindowTextY), 9);
  // Default text position from the window's own size.
  d.text_x = -1;
  d.text_y = -1;
  open(1, d);
  // Halving 81 rounds down to 40, which gives 43; the default y is the height less 10, here 20.
  EXPECT_EQ(field(1, kWindowTextX), 81 / 2 + 3);
  EXPECT_EQ(field(1, kWindowTextY), 30 - 10);
}

TEST_F(TextWindowTest, PictureWidths) {
  struct Case {
    uint8_t pieces, one_piece;
    int32_t width;
  } cases[] = {{0, 0, 25}, {1, 0, 25}, {2, 0, 25}, {3, 0, 39}, {5, 0, 67}, {5, 1, 12}};
  // Fewer than two pieces still measure as both ends, 12 + 13 = 25. Each piece above two adds a
  // middle of 14, so 3 give 39 and 5 give 67. The one-piece flag overrides the count and leaves
  // the first frame's 12.
  for (const Case& c : cases) {
    Descriptor d;
    d.pieces = c.pieces;
    d.one_piece = c.one_piece;
    // An open window refuses to be opened again, so window 9 is reset before each case.
    ResetTextWindow(ctx, 9);
    open(9, d);
    EXPECT_EQ(call(GetTextWindowWidth, 9), c.width) << int(c.pieces);
    EXPECT_EQ(field(9, kWindowWidth), c.width);
    EXPECT_EQ(call(GetTextWindowFrameWidth, 9), 12);
  }
}

TEST_F(TextWindowTest, ALongDescriptorTextIsCutToTheField) {
  Descriptor d;
  d.text = std::string(100, 'x');
  open(7, d);
  // The field holds 64 bytes: 63 characters and the closing zero. The font and colour checked next
  // show that the rest of the text did not spill into the fields behind it.
  EXPECT_EQ(recomp::read_guest_bytes_until_nul(ctx, text_window(7) + kWindowText, 200), std::string(63, 'x'));
  EXPECT_EQ(field(7, kWindowFont), 3);
  EXPECT_EQ(ctx.read16(text_window(7) + kWindowNormalColour), 0x1111);
}

// Valid numbers run from 0 to 30. Opening a window that is already open answers 0 and must leave
// its record as it was, so position and text are still those of the first descriptor.
TEST_F(TextWindowTest, OpeningIsRefusedForBadNumbersAndOpenWindows) {
  Descriptor d;
  plant_descriptor(d);
  EXPECT_EQ(call(OpenTextWindowFromDescriptor, -1, kDescriptor), 0);
  EXPECT_EQ(call(OpenTextWindowFromDescriptor, 31, kDescriptor), 0);
  open(30, d);
  d.x = 1;
  d.text = "Other";
  plant_descriptor(d);
  EXPECT_EQ(call(OpenTextWindowFromDescriptor, 30, kDescriptor), 0);
  EXPECT_EQ(field(30, kWindowX), 100);
  EXPECT_EQ(recomp::read_guest_bytes_until_nul(ctx, text_window(30) + kWindowText, 100), "Start");
}

// ---- drawing ----

TEST_F(TextWindowTest, FramedButtons) {
  // Pieces are drawn from left to right: the first frame, then the middles (first + 2), then the
  // right end (first + 1). The active look uses the same order three frames further on: 5, 7, 6,
  // with widths 15 and 17 putting them at 100, 115 and 132. The text changes just when the window
  // is active and has the press look: it moves down 2, from 59 to 61, and takes the active colour.
  struct Case {
    const char* what;
    uint8_t pieces;
    uint32_t press;
    bool active;
    std::vector<WindowBlit> blits;
    int32_t text_y;
    uint32_t colour1;
  } cases[] = {
      {"two ends", 2, 0, false, {{2, 100, 50}, {3, 112, 50}}, 59, 0x1111},
      {"three middles", 5, 0, false, {{2, 100, 50}, {4, 112, 50}, {4, 126, 50}, {4, 140, 50}, {3, 154, 50}}, 59, 0x1111},
      {"active look", 3, 0, true, {{5, 100, 50}, {7, 115, 50}, {6, 132, 50}}, 59, 0x1111},
      {"pressed", 2, 1, true, {{5, 100, 50}, {6, 115, 50}}, 61, 0xAAAA},
      {"press look, not active", 2, 1, false, {{2, 100, 50}, {3, 112, 50}}, 59, 0x1111},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Closes window 12 from the case before, which could not be opened again otherwise.
    InitTextWindows(ctx);
    clear_records();
    Descriptor d;
    d.pieces = c.pieces;
    d.press = c.press;
    open(12, d);
    plant32(kActiveTextWindow, c.active ? 12 : 0xFFFFFFFFu);
    EXPECT_EQ(call(DrawTextWindow, 12, kWindowTarget, kScreenPitch), 1);
    EXPECT_EQ(blits, c.blits);
    const int32_t width = field(12, kWindowWidth);
    // The clip keeps the size measured from the normal frames, even in the active look. With three
    // pieces it is 39 wide, while the active frames together are 15 + 17 + 16 = 48.
    EXPECT_EQ(blit_clips.back(), (std::vector<int32_t>{100, 50, 100 + width, 50 + frame_height(kFirst)}));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].slot, 3);
    EXPECT_EQ(texts[0].text, "Start");
    EXPECT_EQ(texts[0].x, 107);
    EXPECT_EQ(texts[0].y, c.text_y);
    EXPECT_EQ(texts[0].colours[0], c.colour1);
    EXPECT_EQ(texts[0].colours[1], 0x2222u);
    EXPECT_EQ(texts[0].colours[3], 0x4444u);
    EXPECT_EQ(texts[0].align, 1);
    EXPECT_EQ(targeted.back(), 3);
  }
}

TEST_F(TextWindowTest, PictureButtonsAndTextOnlyWindows) {
  open_button(1, 30, 40);
  EXPECT_EQ(call(DrawTextWindow, 1, kWindowTarget, kScreenPitch), 1);
  plant32(kActiveTextWindow, 1);
  EXPECT_EQ(call(DrawTextWindow, 1, kWindowTarget, kScreenPitch), 1);
  // A picture button is one frame: the first normally and the next one when active. No text is
  // drawn, although the descriptor has one.
  EXPECT_EQ(blits, (std::vector<WindowBlit>{{kFirst, 30, 40}, {kFirst + 1, 30, 40}}));
  EXPECT_EQ(blit_clips[0], (std::vector<int32_t>{30, 40, 50, 50}));
  EXPECT_TRUE(texts.empty());

  Descriptor d;
  d.style = kStyleText;
  d.first = -1;
  open(2, d);
  EXPECT_EQ(call(DrawTextWindow, 2, kWindowTarget, kScreenPitch), 1);
  plant32(kActiveTextWindow, 2);
  EXPECT_EQ(call(DrawTextWindow, 2, kWindowTarget, kScreenPitch), 1);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].x, 107);
  // A text-only window puts its text 15 lower than a framed one with the same text position: 50 +
  // 9 + 15 = 74.
  EXPECT_EQ(texts[0].y, 50 + 9 + 15);
  EXPECT_EQ(texts[0].colours[0], 0x1111u);
  // Here the active colour does not depend on the press look, which this descriptor leaves at 0.
  EXPECT_EQ(texts[1].colours[0], 0xAAAAu);
  // Clipped to the display window: x 5, y 6, 640 x 480.
  EXPECT_EQ(text_clips[0], (std::vector<int32_t>{5, 6, 645, 486}));
  // Still the two blits of the button above; the text-only window added none.
  EXPECT_EQ(blits.size(), 2u);
}

// The answer tells a bad number from a window with nothing to show: 0 for a number outside the
// table, 1 for a closed window or one in the reset style.
TEST_F(TextWindowTest, WhatDrawsNothing) {
  Descriptor d;
  d.style = kStyleReset;
  open(3, d);
  EXPECT_EQ(call(DrawTextWindow, 3, kWindowTarget, kScreenPitch), 1);
  open(4, Descriptor{});
  CloseTextWindow(ctx, 4);
  EXPECT_EQ(call(DrawTextWindow, 4, kWindowTarget, kScreenPitch), 1);  // closed
  EXPECT_EQ(call(DrawTextWindow, 31, kWindowTarget, kScreenPitch), 0);
  EXPECT_EQ(call(DrawTextWindow, -1, kWindowTarget, kScreenPitch), 0);
  EXPECT_TRUE(blits.empty());
  EXPECT_TRUE(texts.empty());
  // A text the font cannot draw still counts as drawn.
  text_draws = 0;
  // Opening by number alone brings the closed window back with the record it had, so its text is
  // drawn without a new descriptor.
  OpenTextWindow(ctx, 4);
  EXPECT_EQ(call(DrawTextWindow, 4, kWindowTarget, kScreenPitch), 1);
  EXPECT_EQ(texts.size(), 1u);
}

// ---- hits ----

TEST_F(TextWindowTest, HitShapes) {
  Descriptor box;
  box.first = -1, box.x = 100, box.y = 50, box.width = 80, box.height = 30;
  open(5, box);
  Descriptor circle = box;
  circle.hit = kHitCircle, circle.x = 300, circle.y = 300, circle.width = 41, circle.height = 41;  // radius 20
  open(6, circle);
  Descriptor never = box;
  // A hit shape that is neither box nor circle: the window is open but cannot be hit, not even at
  // its own corner (500, 0).
  never.hit = 2, never.x = 500, never.y = 0;
  open(7, never);
  // The box includes its far edges: x = 180 hits and 181 does not. The circle's centre is (320,
  // 320) and its edge counts too: (340, 320) is exactly 20 away. At (334, 334) the squared
  // distance is 14 * 14 * 2 = 392, within 400, while at (335, 335) it is 450. The corner (300,
  // 300) lies in the circle's square but outside the circle.
  struct Case {
    int32_t x, y, window;
  } cases[] = {
      {100, 50, 5},  {180, 80, 5},  {181, 80, -1}, {180, 81, -1}, {99, 60, -1},  {140, 49, -1},
      {320, 320, 6}, {340, 320, 6}, {341, 320, -1}, {320, 300, 6}, {300, 300, -1}, {341, 341, -1},
      {334, 334, 6}, {335, 335, -1}, {500, 0, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(call(FindHoveredTextWindow, c.x, c.y), c.window) << c.x << "," << c.y;
}

// Where windows overlap, the lowest number wins, whatever the order of opening. Point (65, 65)
// lies in 2, 4 and 9 and gives 2; (55, 55) lies in 4 and 9 and gives 4, then 9 once 4 is closed.
TEST_F(TextWindowTest, TheLowestOpenWindowIsFound) {
  open_button(9, 0, 0, 100, 100);
  open_button(4, 50, 50, 100, 100);
  open_button(2, 60, 60, 10, 10);
  EXPECT_EQ(call(FindHoveredTextWindow, 65, 65), 2);
  EXPECT_EQ(call(FindHoveredTextWindow, 55, 55), 4);
  CloseTextWindow(ctx, 4);
  EXPECT_EQ(call(FindHoveredTextWindow, 55, 55), 9);
  // A record behind the table that reads as an open window under the
  // pointer is no window.
  std::vector<uint8_t> record(kTextWindowSize);
  // The copied record is 10 x 10 and open, so at (200, 200) it would be hit by the point (205,
  // 205) if the search ran one record too far.
  recomp::copy_from_guest(ctx, record.data(), text_window(2), kTextWindowSize);
  plant_bytes(text_window(kTextWindowCount), record);
  plant32(text_window(kTextWindowCount) + kWindowX, 200);
  plant32(text_window(kTextWindowCount) + kWindowY, 200);
  EXPECT_EQ(call(FindHoveredTextWindow, 205, 205), -1);
}

// ---- pointer tracking ----

TEST_F(TextWindowTest, PointerTracking) {
  open_button(3, 0, 0);
  open_button(5, 100, 0);
  // The steps build on each other, since each starts from the window the one before left active.
  // The changed word is 1 when the pointer enters a window; leaving for empty space gives 0,
  // although the window left behind is drawn again in its normal look.
  struct Step {
    int32_t x, y;
    int32_t answer, changed;
    std::vector<WindowBlit> drawn;
  } steps[] = {
      {5, 5, 3, 1, {{kFirst + 1, 0, 0}}},                      // enters 3
      {6, 6, 3, 0, {}},                                        // still 3: nothing drawn
      {105, 5, 5, 1, {{kFirst, 0, 0}, {kFirst + 1, 100, 0}}},  // 3 back to normal, 5 active
      {50, 50, -1, 0, {{kFirst, 100, 0}}},                     // leaves: 5 redrawn
      {60, 60, -1, 0, {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.x);
    blits.clear();
    // A value that is neither answer, so an expected 0 must really have been written.
    plant32(kChanged, 0xEE);
    EXPECT_EQ(call(UpdateTextWindows, s.x, s.y, kWindowTarget, kScreenPitch, kChanged), s.answer);
    EXPECT_EQ(ctx.read_i32(kChanged), s.changed);
    EXPECT_EQ(blits, s.drawn);
    EXPECT_EQ(active(), s.answer);
    EXPECT_EQ(highlighted(), s.answer);
  }
}

// The two refusals differ in the changed word. While a line is being edited the call returns
// before writing it, so 0xEE stays; without a target it is set to 0. In both cases no window
// becomes active, though the pointer is over window 3.
TEST_F(TextWindowTest, PointerTrackingWhileEditingOrWithoutABitmap) {
  open_button(3, 0, 0);
  plant32(kEditLineActive, 1);
  plant32(kChanged, 0xEE);
  EXPECT_EQ(call(UpdateTextWindows, 5, 5, kWindowTarget, kScreenPitch, kChanged), -1);
  EXPECT_EQ(ctx.read32(kChanged), 0xEEu);
  EXPECT_EQ(active(), -1);
  plant32(kEditLineActive, 0);
  EXPECT_EQ(call(UpdateTextWindows, 5, 5, 0u, kScreenPitch, kChanged), -1);
  EXPECT_EQ(ctx.read32(kChanged), 0u);
  EXPECT_EQ(active(), -1);
  EXPECT_TRUE(blits.empty());
}

// SelectTextWindow redraws the highlighted window and the chosen one first and changes the active
// number afterwards. The pictures therefore show the state before the call: 3 still in its active
// look and 5 still normal.
TEST_F(TextWindowTest, SelectDrawsBeforeItActivates) {
  open_button(3, 0, 0);
  open_button(5, 100, 0);
  call(UpdateTextWindows, 5, 5, kWindowTarget, kScreenPitch, kChanged);
  blits.clear();
  // The highlighted window 3 is still the active one while it is redrawn.
  call(SelectTextWindow, 5, kWindowTarget, kScreenPitch);
  EXPECT_EQ(blits, (std::vector<WindowBlit>{{kFirst + 1, 0, 0}, {kFirst, 100, 0}}));
  EXPECT_EQ(active(), 5);
  EXPECT_EQ(highlighted(), 5);
  blits.clear();
  call(SelectTextWindow, 5, kWindowTarget, kScreenPitch);  // already active: now in its active look
  // Window 5 is now both the highlighted and the chosen one, so it is drawn twice.
  EXPECT_EQ(blits, (std::vector<WindowBlit>{{kFirst + 1, 100, 0}, {kFirst + 1, 100, 0}}));
  blits.clear();
  // Without a target the choice itself is dropped too: 5 stays active.
  call(SelectTextWindow, 3, 0u, kScreenPitch);
  EXPECT_TRUE(blits.empty());
  EXPECT_EQ(active(), 5);
}

// ---- focus keys ----

TEST_F(TextWindowTest, FocusKeys) {
  // The search goes round the 31 windows once, starting beside the active one and leaving it out,
  // so a lone open window finds no other and answers -1. With no active window (-1 or -2), next
  // finds the lowest open window and previous the highest. When nothing is found, the active
  // number stays as it was, including the difference between -2 and -1.
  struct Case {
    const char* what;
    std::vector<int32_t> open;
    int32_t start;
    bool next;
    int32_t answer, active_after;
  } cases[] = {
      {"next", {2, 5}, 2, true, 5, 5},
      {"next is the very next", {2, 3, 4}, 2, true, 3, 3},
      {"next reaches the window before the active one", {4, 5}, 5, true, 4, 4},
      {"previous reaches the window after the active one", {5, 6}, 5, false, 6, 6},
      {"next wraps", {2, 5}, 5, true, 2, 2},
      {"previous wraps", {2, 5}, 2, false, 5, 5},
      {"previous from 0 to 30", {30}, 0, false, 30, 30},
      {"next from 30 to 0", {0, 30}, 30, true, 0, 0},
      {"only the active one open", {7}, 7, true, -1, 7},
      {"after a focus reset", {0}, -2, true, 0, 0},
      {"after a focus reset, backwards", {0, 4}, -2, false, 4, 4},
      {"after a close", {3}, -1, false, 3, 3},
      {"none open after a reset", {}, -2, true, -1, -2},
      {"none open after a reset, backwards", {}, -2, false, -1, -2},
      {"none open after a close", {}, -1, true, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Closes the windows of the case before. The active number is planted after this, as the call
    // does not set it.
    InitTextWindows(ctx);
    for (int32_t n : c.open) OpenTextWindow(ctx, n);
    plant32(kActiveTextWindow, static_cast<uint32_t>(c.start));
    EXPECT_EQ(c.next ? call(FocusNextTextWindow) : call(FocusPreviousTextWindow), c.answer);
    EXPECT_EQ(active(), c.active_after);
  }
}

TEST_F(TextWindowTest, FocusLooksAtTheTableOnlyAndNotWhileEditing) {
  // Open words just outside the table are not windows.
  plant32(kTextWindowTable - kTextWindowSize, 1);
  plant32(text_window(kTextWindowCount), 1);
  // Two starts below the table and one just behind it; none may lead the search to the planted
  // words.
  for (int32_t start : {-2, -1, 31}) {
    plant32(kActiveTextWindow, static_cast<uint32_t>(start));
    EXPECT_EQ(call(FocusNextTextWindow), -1) << start;
    EXPECT_EQ(call(FocusPreviousTextWindow), -1) << start;
  }
  // An open window that could be found, so the -1 answers below come from the editing flag.
  OpenTextWindow(ctx, 8);
  plant32(kEditLineActive, 1);
  plant32(kActiveTextWindow, 2);
  EXPECT_EQ(call(FocusNextTextWindow), -1);
  EXPECT_EQ(call(FocusPreviousTextWindow), -1);
  EXPECT_EQ(active(), 2);
}

// ---- open, close, move ----

TEST_F(TextWindowTest, ClosingTheActiveWindow) {
  open_button(3, 0, 0);
  open_button(5, 100, 0);
  call(UpdateTextWindows, 5, 5, kWindowTarget, kScreenPitch, kChanged);
  // Window 3 is the active one, so closing 5 leaves both numbers alone. Closing 3 sets the active
  // and the highlighted number to -1.
  CloseTextWindow(ctx, 5);
  EXPECT_EQ(active(), 3);
  EXPECT_EQ(highlighted(), 3);
  CloseTextWindow(ctx, 3);
  EXPECT_EQ(active(), -1);
  EXPECT_EQ(highlighted(), -1);
  EXPECT_EQ(IsTextWindowOpen(ctx, 3), 0);
  // The style is one byte, while field reads four, hence the mask.
  EXPECT_EQ(field(3, kWindowStyle) & 0xFF, kStylePicture);  // only the open word changes
}

TEST_F(TextWindowTest, OpenAndCloseIgnoreNumbersOutsideTheTable) {
  // The records just before and just behind the table. Each gets a value of its own that neither
  // opening nor closing would write.
  const uint32_t before = kTextWindowTable - kTextWindowSize, after = text_window(kTextWindowCount);
  plant32(before, 0x55);
  plant32(after, 0x66);
  plant32(kActiveTextWindow, 0xFFFFFFFFu);
  OpenTextWindow(ctx, -1);
  OpenTextWindow(ctx, 31);
  EXPECT_EQ(ctx.read32(before), 0x55u);
  EXPECT_EQ(ctx.read32(after), 0x66u);
  CloseTextWindow(ctx, -1);
  CloseTextWindow(ctx, 31);
  EXPECT_EQ(ctx.read32(before), 0x55u);
  EXPECT_EQ(ctx.read32(after), 0x66u);
}

TEST_F(TextWindowTest, Positions) {
  open_button(4, 30, 40);
  // A negative coordinate keeps the old value of that coordinate alone: x stays 30 while y becomes
  // 100. Zero is a real position, as the second call shows.
  EXPECT_EQ(call(SetTextWindowPosition, 4, -1, 100), 1);
  EXPECT_EQ(call(GetTextWindowPosition, 4, kWindowOutX, kWindowOutY), 1);
  EXPECT_EQ(ctx.read_i32(kWindowOutX), 30);
  EXPECT_EQ(ctx.read_i32(kWindowOutY), 100);
  EXPECT_EQ(call(SetTextWindowPosition, 4, 0, -5), 1);
  EXPECT_EQ(field(4, kWindowX), 0);
  EXPECT_EQ(field(4, kWindowY), 100);
  EXPECT_EQ(field(4, kWindowWidth), 20);

  plant32(kWindowOutX, 0xEE);
  // For a number outside the table or a closed window the getter answers 0 and must not write its
  // output.
  for (int32_t n : {-1, 31, 5}) {  // 5 is closed
    EXPECT_EQ(call(SetTextWindowPosition, n, 1, 1), 0) << n;
    EXPECT_EQ(call(GetTextWindowPosition, n, kWindowOutX, kWindowOutY), 0) << n;
  }
  EXPECT_EQ(ctx.read32(kWindowOutX), 0xEEu);
}

// ---- set-up and reset ----

TEST_F(TextWindowTest, ResetsLeaveWindowsClosed) {
  open_button(0, 0, 0);
  open_button(30, 0, 0);
  plant32(kHighlightedTextWindow, 30);
  plant32(kActiveTextWindow, 30);
  // Resetting one window leaves the others open, and 31 is refused. InitTextWindows then closes
  // the rest and clears the highlight but keeps the active number 30; ResetTextWindowFocus is what
  // sets that to -2, a different value from the -1 left by a close.
  EXPECT_EQ(call(ResetTextWindow, 31), 0);
  EXPECT_EQ(call(ResetTextWindow, 0), 1);
  EXPECT_EQ(field(0, kWindowOpen), 0);
  EXPECT_EQ(field(0, kWindowFirstFrame), -1);
  EXPECT_EQ(field(30, kWindowOpen), 1);
  call(InitTextWindows);
  EXPECT_EQ(field(30, kWindowOpen), 0);
  EXPECT_EQ(ctx.read8(text_window(30) + kWindowStyle), kStyleReset);
  EXPECT_EQ(ctx.read8(text_window(30) + kWindowOnePiece), 0);
  EXPECT_EQ(highlighted(), -1);
  EXPECT_EQ(active(), 30);
  call(ResetTextWindowFocus);
  EXPECT_EQ(active(), -2);
  EXPECT_EQ(call(GetActiveTextWindow), -2);
}

// Stands in for the memory blocks and the file reader. The work block is number 7 and the picture
// file's block is 8; the two flags make either step fail. Releasing answers 1 for those two
// numbers alone, so a release of -1 counts as a failure, and every number passed in is logged.
class TextWindowSetUpTest : public TextWindowTest {
 protected:
  TextWindowSetUpTest() {
    stand_in(AllocMemBlock, [this](GuestContext& c, uint32_t index_out, uint32_t size, uint32_t name) {
      EXPECT_EQ(size, kTextWindowWorkSize);
      EXPECT_EQ(name, kTextWindowWorkName);
      if (!alloc_works) return 0;
      c.write32(index_out, 7);
      return 1;
    });
    stand_in(ReadFileToBlock, [this](GuestContext& c, uint32_t name, uint32_t block_out) {
      EXPECT_EQ(name, kWindowPictureFile);
      if (!read_works) return 0;
      c.write32(block_out, 8);
      // The block's data address, which set-up must carry over into the picture set word.
      c.write32(memory_block_entry(8) + kBlockData, 0x0A000000u);
      return 1;
    });
    stand_in(FreeMemBlock, [this](GuestContext&, int32_t index) {
      freed.push_back(index);
      return index == 7 || index == 8 ? 1 : 0;
    });
  }
  bool alloc_works = true, read_works = true;
  std::vector<int32_t> freed;
};

TEST_F(TextWindowSetUpTest, SetUpAndFree) {
  // Opened and highlighted first, so the checks below show that set-up closes windows and clears
  // the highlight.
  open_button(3, 0, 0);
  plant32(kHighlightedTextWindow, 3);
  EXPECT_EQ(call(SetUpTextWindows, kWindowPictureFile), 1);
  EXPECT_EQ(IsTextWindowOpen(ctx, 3), 0);
  EXPECT_EQ(active(), -2);
  EXPECT_EQ(highlighted(), -1);
  EXPECT_EQ(ctx.read32(kTextWindowWorkBlock), 7u);
  EXPECT_EQ(ctx.read32(kWindowPictureBlock), 8u);
  EXPECT_EQ(ctx.read32(kWindowPictureSet), 0x0A000000u);

  // Opened again, because set-up closed it and the release has to be seen closing it too.
  open_button(3, 0, 0);
  EXPECT_EQ(call(FreeTextWindows), 1);
  EXPECT_EQ(IsTextWindowOpen(ctx, 3), 0);
  // The work block goes first and the picture block second.
  EXPECT_EQ(freed, (std::vector<int32_t>{7, 8}));
  EXPECT_EQ(ctx.read_i32(kTextWindowWorkBlock), -1);
  EXPECT_EQ(ctx.read_i32(kWindowPictureBlock), -1);
  // Freeing again releases nothing that may have been handed out since.
  freed.clear();
  EXPECT_EQ(call(FreeTextWindows), 0);
  // One entry: the work block's -1 is refused and the release ends there, without trying the
  // picture block.
  EXPECT_EQ(freed, (std::vector<int32_t>{-1}));
}

TEST_F(TextWindowSetUpTest, SetUpFailures) {
  alloc_works = false;
  EXPECT_EQ(call(SetUpTextWindows, kWindowPictureFile), 0);
  alloc_works = true;
  read_works = false;
  // A number left from an earlier picture set. Set-up has to drop it even though the read fails;
  // otherwise the release below would free block 8, which this set-up never obtained.
  plant32(kWindowPictureBlock, 8);
  EXPECT_EQ(call(SetUpTextWindows, kWindowPictureFile), 0);
  // The work block is released; the stale picture block is not.
  EXPECT_EQ(call(FreeTextWindows), 0);
  // The log covers the failed set-up and the release together: 7 is released once, and -1 stands
  // where the stale 8 would have been.
  EXPECT_EQ(freed, (std::vector<int32_t>{7, -1}));
}

}  // namespace
}  // namespace game::exe::test
