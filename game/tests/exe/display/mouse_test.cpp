// The mouse state and both cursor modes: the Windows cursor functions stand
// behind their import slots as recorders, the cursor picture set is planted
// in a memory block, and the blitter's draw is recorded.
#include "exe/display/mouse.h"

#include <string>
#include <tuple>
#include <vector>

#include "exe/common/window_messages.h"
#include "exe/display/bitmaps.h"
#include "exe/display/blitter.h"
#include "exe/shell/data_paths.h"
#include "exe/display/display.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/window_state.h"
#include "exe/shell/memory_blocks.h"
#include "exe/display/palette.h"
#include "guest_test.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

constexpr uint32_t kStubs = 0x0E000000u;
constexpr uint32_t kCursorSet = 0x08000000u;
constexpr uint32_t kCursorTable16 = 0x08010000u;
constexpr uint32_t kCursorScreen = 0x09000000u;
constexpr int32_t kCursorPictureIndex = 7;
constexpr int32_t kTableBlock = 8;
// The two handles differ from each other and from 0, so a recorded SetCursor argument tells the
// cross, the arrow and no cursor apart.
constexpr uint32_t kArrowHandle = 0xA000u;
constexpr uint32_t kCrossHandle = 0xC000u;

struct CursorBlit {
  uint32_t set, frame, dest;
  int32_t pitch, x, y;
  bool operator==(const CursorBlit&) const = default;
};

// The fixture keeps the recorded calls in its vectors and lets a test set the system cursor
// position through screen_x and screen_y. The constructor leaves a loaded, visible cursor, but
// neither the mode nor the drawing target is set there; software_target() does that.
class MouseTest : public recomp::testkit::GuestTest {
 protected:
  MouseTest() {
    // The answer 0x5555 is a value nothing else here produces, so a test can tell that
    // ApplySystemCursor passes on what SetCursor returned.
    stub<uint32_t(uint32_t)>(kSetCursorSlot, 0, [this](GuestContext&, uint32_t cursor) {
      cursors.push_back(cursor);
      return 0x5555u;
    });
    // Instance 0 is how Windows is asked for its predefined cursors. Names other than the cross
    // and the arrow give 0, which would then show up among the recorded cursors.
    stub<uint32_t(uint32_t, uint32_t)>(kLoadCursorASlot, 1, [](GuestContext&, uint32_t instance, uint32_t name) {
      EXPECT_EQ(instance, 0u);
      return name == wm::kIdcCross ? kCrossHandle : name == wm::kIdcArrow ? kArrowHandle : 0u;
    });
    stub<uint32_t(uint32_t)>(kGetCursorPosSlot, 2, [this](GuestContext& c, uint32_t point) {
      c.write32(point, static_cast<uint32_t>(screen_x));
      c.write32(point + 4, static_cast<uint32_t>(screen_y));
      return 1u;
    });
    // Only records the move. screen_x and screen_y stay as the test set them, so a later
    // GetCursorPos does not follow the new position.
    stub<uint32_t(int32_t, int32_t)>(kSetCursorPosSlot, 3, [this](GuestContext&, int32_t x, int32_t y) {
      cursor_moves.push_back({x, y});
      return 1u;
    });
    stub<uint32_t(uint32_t)>(kClipCursorSlot, 4, [this](GuestContext& c, uint32_t rect) {
      clips.push_back({c.read_i32(rect), c.read_i32(rect + 4), c.read_i32(rect + 8), c.read_i32(rect + 12)});
      return 1u;
    });
    // Writes 100, 101, 102 and 103 as left, top, right and bottom, so a restored rectangle can be
    // recognised and a swapped side would show.
    stub<uint32_t(uint32_t)>(kGetClipCursorSlot, 5, [](GuestContext& c, uint32_t rect) {
      for (uint32_t i = 0; i < 4; ++i) c.write32(rect + 4 * i, 100 + i);
      return 1u;
    });
    stand_in(BlitClipped, [this](GuestContext&, uint32_t set, uint32_t frame, uint32_t dest, int32_t pitch,
                                 int32_t x, int32_t y) {
      blits.push_back({set, frame, dest, pitch, x, y});
      return 1;
    });

    // A cursor set of three frames; frame 2 has its hot spot at (5, 7).
    plant32(kCursorSet + kPictureFrameCount, 3);
    // The frame table is given as an offset from the start of the set, not as an address: record 2
    // lies at kCursorSet + 0x40 + 2 * kPictureFrameSize.
    plant32(kCursorSet + kPictureFrameTable, 0x40);
    plant32(kCursorSet + 0x40 + 2 * kPictureFrameSize + kFrameRecordOriginX, 5);
    plant32(kCursorSet + 0x40 + 2 * kPictureFrameSize + kFrameRecordOriginY, 7);
    plant32(memory_block_entry(kCursorPictureIndex) + kBlockInUse, 1);
    plant32(memory_block_entry(kCursorPictureIndex) + kBlockData, kCursorSet);
    plant32(memory_block_entry(kTableBlock) + kBlockInUse, 1);
    plant32(memory_block_entry(kTableBlock) + kBlockData, kCursorTable16);
    // These two variables hold block indices, not addresses. The picture is reached in two steps:
    // index 7 leads to the memory block entry, and its data field leads to kCursorSet.
    plant32(kCursorPictureBlock, kCursorPictureIndex);
    plant32(kCursorPaletteBlock, kTableBlock);
    plant32(kCursorVisible, 1);
  }

  // Puts a host function behind an import slot as a stdcall function with the signature Sig. Each
  // n gets its own 16 bytes from kStubs, so n must be unique: reusing one would put two slots on
  // the same address.
  template <class Sig, class F>
  void stub(uint32_t slot, uint32_t n, F f) {
    const uint32_t at = kStubs + 16 * n;
    plant32(slot, at);
    install_function(at, [f](GuestContext& c) mutable { recomp::detail::Shape<recomp::Stdcall, Sig>::serve(c, f); });
  }

  // Software mode with the cursor drawn into kCursorScreen.
  void software_target() {
    // The flag is planted directly, so entering software mode runs no cursor code that could leave
    // a record behind.
    plant32(kSystemCursorFlag, 0);
    call(SetCursorTarget, kCursorScreen, 1280);
  }

  std::vector<uint32_t> cursors;  // SetCursor's arguments
  std::vector<std::pair<int32_t, int32_t>> cursor_moves;
  std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> clips;
  std::vector<CursorBlit> blits;
  int32_t screen_x = 0, screen_y = 0;
};

TEST_F(MouseTest, SoftwareKindsFollowTheFrameCount) {
  software_target();
  struct Case {
    uint8_t kind;
    int32_t result;
    uint8_t kept;
  };
  plant8(kCursorKind, 1);
  // With three frames, kinds 0 to 2 are accepted and 255 is accepted as a special case. 3 and 200
  // are refused, and a refusal keeps the kind before it: after 2, asking for 3 answers 0 and
  // leaves 2.
  for (const Case& c : {Case{2, 1, 2}, Case{3, 0, 2}, Case{0, 1, 0}, Case{200, 0, 0}, Case{255, 1, 255}}) {
    EXPECT_EQ(call(SetCursorKind, c.kind), c.result) << int(c.kind);
    EXPECT_EQ(ctx.read8(kCursorKind), c.kept) << int(c.kind);
  }
  EXPECT_TRUE(cursors.empty());

  // A count no set has refuses every kind but 255.
  plant32(kCursorSet + kPictureFrameCount, 0x80000000u);
  // The count is compared as a signed number: 0x80000000 is negative, so even kind 1 is not below
  // it. An unsigned comparison would accept kind 1 here.
  EXPECT_EQ(call(SetCursorKind, uint8_t{1}), 0);
  EXPECT_EQ(call(SetCursorKind, uint8_t{255}), 1);
  plant32(kCursorSet + kPictureFrameCount, 3);

  // Kind 255: nothing to draw, and that is no failure.
  EXPECT_EQ(call(DrawCursor), 1);
  EXPECT_TRUE(blits.empty());
}

TEST_F(MouseTest, SystemModeShowsTheWindowsCursorAndDrawsNothing) {
  software_target();
  call(SetCursorKind, uint8_t{2});
  call(SetSystemCursorFlag, 1);

  // In system mode the frame count plays no part: 10 and 3 both lie outside the three frames and
  // still answer 1. Kind 10 shows the cross and 3 the arrow, while the stored kind stays at the 2
  // set in software mode.
  EXPECT_EQ(call(SetCursorKind, uint8_t{10}), 1);
  EXPECT_EQ(call(SetCursorKind, uint8_t{3}), 1);
  EXPECT_EQ(cursors, (std::vector<uint32_t>{kCrossHandle, kArrowHandle}));
  EXPECT_EQ(ctx.read8(kCursorKind), 2);
  EXPECT_EQ(call(DrawCursor), 0);
  EXPECT_TRUE(blits.empty());
}

TEST_F(MouseTest, ApplySystemCursorShowsTheCrossOnlyInSystemModeWhenVisible) {
  struct Case {
    int32_t system, visible;
    uint8_t code;
    uint32_t shown;
  };
  // The code here is not the kind that SetCursorKind takes: 1 gives the cross and 10 the arrow. If
  // the cursor is hidden or software mode is on, SetCursor is still called once, with 0, which
  // removes the Windows cursor.
  for (const Case& c : {Case{1, 1, 1, kCrossHandle}, Case{1, 1, 0, kArrowHandle}, Case{1, 1, 10, kArrowHandle},
                        Case{1, 0, 1, 0}, Case{0, 1, 1, 0}, Case{0, 0, 0, 0}}) {
    cursors.clear();
    plant32(kSystemCursorFlag, static_cast<uint32_t>(c.system));
    plant32(kCursorVisible, static_cast<uint32_t>(c.visible));
    EXPECT_EQ(call(ApplySystemCursor, c.code), 0x5555u);
    EXPECT_EQ(cursors, std::vector<uint32_t>{c.shown}) << c.system << c.visible << int(c.code);
  }
  // Hiding takes the Windows cursor away in both modes.
  for (int32_t system : {0, 1}) {
    cursors.clear();
    plant32(kSystemCursorFlag, static_cast<uint32_t>(system));
    call(SetCursorVisible, 0);
    EXPECT_EQ(ctx.read32(kCursorVisible), 0u);
    EXPECT_EQ(cursors, std::vector<uint32_t>{0u}) << system;
  }
}

TEST_F(MouseTest, DrawCursorPutsTheHotSpotOnTheMouse) {
  software_target();
  call(SetCursorKind, uint8_t{2});
  plant32(kCursorClipLeft, 0);
  plant32(kCursorClipRight, 640);
  plant32(kCursorClipTop, 10);
  plant32(kCursorClipBottom, 480);

  EXPECT_EQ(call(DrawCursor), 1);
  ASSERT_EQ(blits.size(), 1u);
  // The mouse is at (0, 0) and the hot spot of frame 2 at (5, 7), so the picture starts at (-5,
  // -7). The negative corner is passed on as it is, together with the clip area.
  EXPECT_EQ(blits[0], (CursorBlit{kCursorSet, 2, kCursorScreen, 1280, -5, -7}));
  EXPECT_EQ(ctx.read32(kBlitPalette), kCursorTable16);
  // The area is kept left, right, top, bottom; the clip takes left, top, right, bottom.
  EXPECT_EQ(ctx.read_i32(kClipLeft), 0);
  EXPECT_EQ(ctx.read_i32(kClipTop), 10);
  EXPECT_EQ(ctx.read_i32(kClipRight), 640);
  EXPECT_EQ(ctx.read_i32(kClipBottom), 480);
}

TEST_F(MouseTest, DrawCursorDrawsNothingWithoutTargetVisibilityOrInSystemMode) {
  software_target();
  plant8(kCursorKind, 0);
  // One condition is broken at a time. software_target() then puts the target back, so that the
  // next 0 comes from the hidden cursor and not from the missing target.
  plant32(kCursorTarget, 0);
  EXPECT_EQ(call(DrawCursor), 0);
  software_target();
  plant32(kCursorVisible, 0);
  EXPECT_EQ(call(DrawCursor), 0);
  plant32(kCursorVisible, 1);
  plant32(kSystemCursorFlag, 1);
  EXPECT_EQ(call(DrawCursor), 0);
  EXPECT_TRUE(blits.empty());
}

TEST_F(MouseTest, PositionsAreRelativeToTheWindowOrigin) {
  plant32(kDisplayOriginX, 100);
  plant32(kDisplayOriginY, 50);
  screen_x = 110;
  screen_y = 70;
  call(ReadMousePosition);
  // The window origin is subtracted from the screen position: 110 - 100 = 10 and 70 - 50 = 20.
  // ReadMouseScreenPosition below stores 110 and 70 without that step.
  EXPECT_EQ(call(GetMouseX), 10);
  EXPECT_EQ(call(GetMouseY), 20);

  call(SetMousePosition, 10, 20);
  EXPECT_EQ(cursor_moves, (std::vector<std::pair<int32_t, int32_t>>{{10, 20}}));
  EXPECT_EQ(ctx.read_i32(kMouseX), 10);  // read back from the system cursor

  call(ReadMouseScreenPosition);
  EXPECT_EQ(ctx.read_i32(kMouseX), 110);
  EXPECT_EQ(ctx.read_i32(kMouseY), 70);
}

TEST_F(MouseTest, SavedPositionGivesDeltasAndComesBack) {
  plant32(kMouseX, 300);
  plant32(kMouseY, 200);
  call(SaveMousePosition);
  plant32(kMouseX, 290);
  plant32(kMouseY, 215);
  // A delta is the current position minus the saved one: 290 - 300 = -10 and 215 - 200 = 15.
  EXPECT_EQ(call(MouseDeltaX), -10);
  EXPECT_EQ(call(MouseDeltaY), 15);

  call(RestoreMousePosition);
  // screen_x is still 0 here, so the 300 comes from the saved position and not from reading the
  // system cursor back.
  EXPECT_EQ(ctx.read_i32(kMouseX), 300);
  EXPECT_EQ(ctx.read_i32(kMouseY), 200);
  EXPECT_EQ(cursor_moves, (std::vector<std::pair<int32_t, int32_t>>{{300, 200}}));
}

// The three button setters store their byte (the low byte of the argument)
// in their own place and answer it; the other two bytes are left.
TEST_F(MouseTest, EachButtonSetterStoresItsOwnByte) {
  const struct {
    const char* name;
    uint32_t setter, at;
  } cases[] = {{"left", SetLeftButton.address, 0x511b08},
               {"right", SetRightButton.address, 0x511b09},
               {"third", SetThirdButton.address, 0x511b0a}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fills the three button bytes and the one behind them with 0x77, so a setter that writes more
    // than its own byte is noticed.
    plant32(0x511b08, 0x77777777u);
    // The low byte of eax starts as 0xdd, so the answer 1 has to be put there by the setter.
    ctx.eax = 0xaabbccddu;
    EXPECT_EQ((call<recomp::Cdecl, uint8_t(uint8_t)>(c.setter, uint8_t{1})), 1);
    for (uint32_t at = 0x511b08; at < 0x511b0c; ++at) EXPECT_EQ(ctx.read8(at), at == c.at ? 1 : 0x77) << std::hex << at;
  }
}

TEST_F(MouseTest, ResetMouseButtonsShowsKindZeroWithButtonsUp) {
  call(SetLeftButton, uint8_t{1});
  call(SetRightButton, uint8_t{1});
  // Hidden and with kind 255, the cursor starts in a state that differs from the expected result
  // in both fields, so each check needs a real write.
  plant32(kCursorVisible, 0);
  plant8(kCursorKind, 255);
  call(ResetMouseButtons);
  EXPECT_EQ(call(GetLeftButton), 0u);
  EXPECT_EQ(call(GetRightButton), 0u);
  EXPECT_EQ(ctx.read8(kCursorKind), 0);
  EXPECT_EQ(ctx.read32(kCursorVisible), 1u);
}

class CursorStartTest : public MouseTest {
 protected:
  CursorStartTest() {
    stand_in(GetDisplayParam, [this](GuestContext&, int32_t n) { return n == 5 ? full_screen : 0; });
    // Adding the directory to the name makes both visible in the result: the picture is expected
    // with directory 4 and the palette with directory 0.
    stand_in(BuildDataPath, [](GuestContext&, uint32_t directory, uint32_t name) { return name + directory; });
    stand_in(ReadFileToBlock, [this](GuestContext& c, uint32_t name, uint32_t block_out) {
      EXPECT_EQ(name, kCursorPictureName + 4);
      if (!picture_loads) return 0;
      // The index written is the block the base fixture already planted with three frames, so
      // after this load kind 0 passes the frame count check.
      c.write32(block_out, kCursorPictureIndex);
      return 1;
    });
    stand_in(LoadBitmapPalette, [this](GuestContext&, uint32_t path, uint32_t palette, int32_t first, int32_t last) {
      EXPECT_EQ(path, kCursorPaletteName + 0);
      EXPECT_EQ(palette, kCursorPalette);
      EXPECT_EQ(first, 0);
      EXPECT_EQ(last, 255);
      return palette_loads ? 1 : 0;
    });
    // Answers 0 although the table index was written. InitCursor must still return 1, so its
    // result may not depend on this answer.
    stand_in(BuildPalette16, [this](GuestContext& c, uint32_t palette, uint32_t index_out, int32_t format) {
      EXPECT_EQ(palette, kCursorPalette);
      formats.push_back(format);
      c.write32(index_out, kTableBlock);
      return 0;  // not looked at
    });
    plant32(kDisplayPixelLayout, kLayout555);
    // System mode and kind 2 are the opposite of what a successful start leaves, so the tests can
    // tell whether InitCursor reached its last steps.
    plant32(kSystemCursorFlag, 1);
    plant8(kCursorKind, 2);
  }
  int32_t full_screen = 1;
  bool picture_loads = true, palette_loads = true;
  std::vector<int32_t> formats;
};

TEST_F(CursorStartTest, LoadsTheCursorAndStartsInSoftwareMode) {
  EXPECT_EQ(call(InitCursor, 1, 2, 630, 470), 1);
  // The arguments come as left, top, right, bottom, and ClipCursor gets them in that order, while
  // the stored area is checked field by field.
  EXPECT_EQ(clips, (decltype(clips){{1, 2, 630, 470}}));
  EXPECT_EQ(ctx.read_i32(kCursorClipLeft), 1);
  EXPECT_EQ(ctx.read_i32(kCursorClipRight), 630);
  EXPECT_EQ(ctx.read_i32(kCursorClipTop), 2);
  EXPECT_EQ(ctx.read_i32(kCursorClipBottom), 470);
  EXPECT_EQ(formats, std::vector<int32_t>{kLayout555});
  EXPECT_EQ(ctx.read32(kSystemCursorFlag), 0u);
  EXPECT_EQ(ctx.read8(kCursorKind), 0);
  // The system flag has to be cleared before the kind is set. In system mode SetCursorKind would
  // call SetCursor and leave the stored kind at 2.
  EXPECT_TRUE(cursors.empty());
}

TEST_F(CursorStartTest, InAWindowTheSystemCursorIsNotClipped) {
  full_screen = 0;
  EXPECT_EQ(call(InitCursor, 0, 0, 640, 480), 1);
  EXPECT_TRUE(clips.empty());
}

TEST_F(CursorStartTest, AFileThatCannotBeReadFailsTheStart) {
  picture_loads = false;
  EXPECT_EQ(call(InitCursor, 0, 0, 640, 480), 0);
  picture_loads = true;
  // Now the picture loads and the palette fails. In both cases the start ends before
  // BuildPalette16 is called and before the kind changes from 2.
  palette_loads = false;
  EXPECT_EQ(call(InitCursor, 0, 0, 640, 480), 0);
  EXPECT_TRUE(formats.empty());
  EXPECT_EQ(ctx.read8(kCursorKind), 2);
}

TEST_F(MouseTest, ShutdownRestoresTheClipAndFreesBothBlocksWhateverHappens) {
  // Has to run before ShutdownCursor, because it stores the rectangle 100 to 103 that the shutdown
  // gives back to ClipCursor.
  EXPECT_EQ(call(SaveCursorClip), 1u);
  std::vector<int32_t> freed;
  stand_in(FreeMemBlock, [&](GuestContext&, int32_t index) {
    freed.push_back(index);
    return 0;  // each free fails; the next still runs
  });
  // The result is 1 even though both frees answer 0. The picture block is freed first, then the
  // table block.
  EXPECT_EQ(call(ShutdownCursor), 1);
  EXPECT_EQ(clips, (decltype(clips){{100, 101, 102, 103}}));
  EXPECT_EQ(freed, (std::vector<int32_t>{kCursorPictureIndex, kTableBlock}));
}

}  // namespace
}  // namespace game::exe::test
