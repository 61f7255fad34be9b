// Menu text windows and list boxes: the descriptor each opening routine
// fills, the narrow font for texts too wide for their button, texts cut to
// the text field, drawing the menu's windows into the background, and the
// list boxes over the runtime's window emulation.
#include "exe/display/list_boxes.h"

#include <string>
#include <vector>

#include "exe/common/window_messages.h"
#include "exe/display/blitter.h"
#include "exe/display/fonts.h"
#include "exe/shell/window_state.h"
#include "exe/shell/memory_blocks.h"
#include "exe/display/menu_kit.h"
#include "exe/shell/text_banks.h"
#include "exe/display/text_windows.h"
#include "guest_test.h"
#include "loader/imports.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

constexpr uint32_t kListBankTexts = 0x08030000u;
constexpr uint32_t kLongText = 0x08040000u;
constexpr uint32_t kListOut = 0x08050000u;
constexpr uint32_t kFakeImport = 0x0E100000u;
constexpr uint32_t kListBackgroundData = 0x08200000u;
constexpr uint32_t kFixedColours = 0x08300000u;
// Indexes into the memory block table, not addresses. MenuDrawTest fills in the two entries they
// name.
constexpr int32_t kListBackgroundBlockIndex = 91, kListFixedColoursIndex = 93;

class MenuWindowTest : public recomp::testkit::GuestTest {
 protected:
  MenuWindowTest() {
    // The menu area's corner. Windows are placed relative to it, so a routine given 100, 200 must
    // store 140, 230.
    plant_dwords(kMenuArea, {40, 30, 0, 0});
    // The slot numbers differ from their indexes, so a routine that stored the index instead of
    // the table's entry would be caught: font 2 must become slot 13.
    plant_dwords(kMenuFonts, {11, 12, 13, 14, 15});
    stand_in(GetBankText, [this](GuestContext&, int32_t n) {
      const uint32_t at = kListBankTexts + 64 * static_cast<uint32_t>(n & 0xFF);
      plant_cstr(at, "text " + std::to_string(n));
      return at;
    });
    // The descriptor is copied while the call runs, so later writes to that guest memory cannot
    // change the record. Recording comes before the answer, so a refused window is in the list
    // too.
    stand_in(OpenTextWindowFromDescriptor, [this](GuestContext& c, int32_t n, uint32_t d) {
      opened.push_back({n, read(c, d)});
      return open_fails ? 0 : 1;
    });
  }
  static std::vector<uint8_t> read(GuestContext& c, uint32_t d) {
    std::vector<uint8_t> bytes(kTextWindowSize);
    recomp::copy_from_guest(c, bytes.data(), d, kTextWindowSize);
    return bytes;
  }

  struct Opened {
    int32_t n;
    std::vector<uint8_t> d;
    // The top byte is cast before its shift because a uint8_t is promoted to a signed int, where a
    // value of 0x80 or more would be moved into the sign bit.
    uint32_t u32(uint32_t at) const { return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | uint32_t(d[at + 3]) << 24; }
    int32_t i32(uint32_t at) const { return static_cast<int32_t>(u32(at)); }
    uint16_t u16(uint32_t at) const { return static_cast<uint16_t>(d[at] | d[at + 1] << 8); }
    std::string text() const { return std::string(reinterpret_cast<const char*>(&d[kWindowText])); }
  };
  std::vector<Opened> opened;
  bool open_fails = false;
};

// What distinguishes the windows of each routine.
struct Look {
  uint8_t style;
  int32_t first_frame;
  uint8_t pieces;
  int32_t press_look;
  uint8_t one_piece;
  uint16_t normal, colour2, colour3, colour4, active;
  uint8_t align;
  int32_t text_x, text_y;
  int32_t width, height;
  int32_t font;
  std::string text;
};

// Position, hit shape and the zero open word are fixed here instead of being part of Look. A
// caller must therefore have placed its window at 100, 200 in the area the fixture plants at 40,
// 30.
void expect_look(const std::vector<uint8_t>& bytes, const Look& l, const char* name) {
  auto i32 = [&](uint32_t at) {
    return static_cast<int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24);
  };
  auto u16 = [&](uint32_t at) { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); };
  SCOPED_TRACE(name);
  EXPECT_EQ(i32(kWindowOpen), 0);
  EXPECT_EQ(i32(kWindowX), 40 + 100);
  EXPECT_EQ(i32(kWindowY), 30 + 200);
  EXPECT_EQ(i32(kWindowWidth), l.width);
  EXPECT_EQ(i32(kWindowHeight), l.height);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[kWindowText])), l.text);
  EXPECT_EQ(i32(kWindowFont), l.font);
  EXPECT_EQ(u16(kWindowNormalColour), l.normal);
  EXPECT_EQ(u16(kWindowColour2), l.colour2);
  EXPECT_EQ(u16(kWindowColour3), l.colour3);
  EXPECT_EQ(u16(kWindowColour4), l.colour4);
  EXPECT_EQ(u16(kWindowActiveColour), l.active);
  EXPECT_EQ(bytes[kWindowHitShape], kHitBox);
  EXPECT_EQ(bytes[kWindowStyle], l.style);
  EXPECT_EQ(i32(kWindowFirstFrame), l.first_frame);
  EXPECT_EQ(bytes[kWindowPieceCount], l.pieces);
  EXPECT_EQ(i32(kWindowPressLook), l.press_look);
  EXPECT_EQ(bytes[kWindowOnePiece], l.one_piece);
  EXPECT_EQ(bytes[kWindowAlign], l.align);
  EXPECT_EQ(i32(kWindowTextX), l.text_x);
  EXPECT_EQ(i32(kWindowTextY), l.text_y);
}

TEST_F(MenuWindowTest, EachRoutineOpensItsKindOfWindow) {
  // Texts fit: the button stays in its font.
  stand_in(MeasureFontText, [](GuestContext& c, int32_t, uint32_t, uint32_t out) {
    // A width of 10 against windows of 200 keeps SetTextWindowFromBank from opening its window a
    // second time in the narrow font, so seven calls leave seven records.
    c.write32(out, 10);
    return 1;
  });
  stand_in(GetTextWindowWidth, [](GuestContext&, int32_t) { return 200; });
  plant_cstr(kLongText, "Typed name");

  // The arguments after the window number are font index 2 (slot 13), bank text 5, first frame 30,
  // the position, the piece count and the press look. The count is stored in one byte, so 0x1234
  // must arrive as 0x34.
  ASSERT_EQ(call(SetTextWindowFromBank, 1, 2, 5, 30, 100, 200, 0x1234u, 7), 1);
  // The three colours come in the order active, normal, second, and lose their high words: 0x1FFFF
  // becomes the active colour 0xFFFF, 0x2ABCD the normal one 0xABCD, and 0x3BEEF the second one
  // 0xBEEF.
  ASSERT_EQ(call(SetTextWindowText, 2, 0, kLongText, 100, 200, 150, 16, 0x1FFFFu, 0x2ABCDu, 0x3BEEFu), 1);
  ASSERT_EQ(call(SetTextWindowBankText, 3, 1, 6, 40, 100, 200, 3u), 1);
  ASSERT_EQ(call(SetPictureButtonWindow, 4, 50, 100, 200), 1);
  ASSERT_EQ(call(SetFramedWindowLeftText, 5, 3, 7, 60, 100, 200, 4u), 1);
  ASSERT_EQ(call(SetGreenLabelWindow, 6, 4, 8, 100, 200, 120, 14), 1);
  ASSERT_EQ(call(SetGreyLabelWindow, 7, 0, 9, 100, 200, 130, 15), 1);
  ASSERT_EQ(opened.size(), 7u);

  //                style          frame pcs press one normal  c2      c3      c4 active  al  tx  ty  w    h   font text
  expect_look(opened[0].d, {kStyleFramed, 30, 0x34, 7, 0, 0xAD34, 0x4227, 0, 0, 0xFFDE, 1, -1, 20, 0, 0, 13, "text 5"},
              "from bank");
  expect_look(opened[1].d, {kStyleText, -1, 0, 0, 0, 0xABCD, 0xBEEF, 0, 0, 0xFFFF, 0, 0, 0, 150, 16, 11, "Typed name"},
              "given text");
  expect_look(opened[2].d, {kStyleFramed, 40, 3, 0, 0, 0x0780, 0x02C0, 0, 0, 0xA7F4, 1, -1, 22, 0, 0, 12, "text 6"},
              "bank text");
  expect_look(opened[3].d, {kStylePicture, 50, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ""}, "picture button");
  expect_look(opened[4].d, {kStyleFramed, 60, 4, 0, 0, 0x0780, 0x02C0, 0, 0, 0xA7F4, 0, 5, 16, 0, 0, 14, "text 7"},
              "left text");
  expect_look(opened[5].d, {kStyleText, -1, 0, 0, 0, 0x0780, 0x02C0, 0, 0, 0xFFFF, 0, 0, 0, 120, 14, 15, "text 8"},
              "green label");
  expect_look(opened[6].d, {kStyleText, -1, 0, 0, 0, 0xCE59, 0x632C, 0x3186, 0, 0xFFFF, 0, 0, 0, 130, 15, 11, "text 9"},
              "grey label");
  for (size_t i = 0; i < opened.size(); ++i) EXPECT_EQ(opened[i].n, static_cast<int32_t>(i + 1));
}

// SetTextWindowFromBank has to open the window before it can ask for its width. If the text is too
// wide, it resets that window and opens it again with another font, so the narrow case leaves two
// records and one reset.
TEST_F(MenuWindowTest, ATextTooWideForItsButtonIsSetInTheNarrowFont) {
  int32_t text_width = 0, window_width = 0;
  std::vector<int32_t> measured_in, reset;
  stand_in(MeasureFontText, [&](GuestContext& c, int32_t slot, uint32_t text, uint32_t out) {
    measured_in.push_back(slot);
    EXPECT_EQ(recomp::read_guest_bytes_until_nul(c, text, 64), "text 5");
    c.write32(out, static_cast<uint32_t>(text_width));
    return 1;
  });
  stand_in(GetTextWindowWidth, [&](GuestContext&, int32_t) { return window_width; });
  stand_in(ResetTextWindow, [&](GuestContext&, int32_t n) {
    reset.push_back(n);
    return 1;
  });
  // The margin is 40 pixels: in a window of 200 a text of 160 still fits and 161 does not. For a
  // window of 39, 39 - 40 wraps to 0xFFFFFFFF, so even a text of 1000 counts as fitting.
  struct Case {
    int32_t text_width, window_width;
    bool narrow;
  } cases[] = {{160, 200, false}, {161, 200, true}, {0, 40, false}, {1, 40, true},
               // The comparison is unsigned: a window narrower than the margin takes any text.
               {1000, 39, false},
               {300, 100, true}};
  for (const Case& c : cases) {
    text_width = c.text_width;
    window_width = c.window_width;
    opened.clear();
    reset.clear();
    ASSERT_EQ(call(SetTextWindowFromBank, 9, 1, 5, 30, 100, 200, 2u, 0), 1);
    ASSERT_EQ(opened.size(), c.narrow ? 2u : 1u) << c.text_width << " in " << c.window_width;
    EXPECT_EQ(opened[0].i32(kWindowFont), 12);
    // The last measurement is in the button's own font, slot 12. Had the reopened window been
    // measured again in the narrow font, 14 would be the last entry here.
    EXPECT_EQ(measured_in.back(), 12);
    if (c.narrow) {
      EXPECT_EQ(reset, std::vector<int32_t>{9});
      EXPECT_EQ(opened[1].i32(kWindowFont), 14);  // MenuFonts[3]
      // Otherwise the same window.
      opened[1].d[kWindowFont] = opened[0].d[kWindowFont];
      // Copying a single byte of the font field is enough to even out the two records, since slots
      // 12 and 14 differ only in the lowest byte. The comparison then covers the whole descriptor.
      EXPECT_EQ(opened[1].d, opened[0].d);
    }
  }
  // A window that cannot be reset or reopened fails.
  text_width = 500;
  // The window width is still 100 from the last case, so the text of 500 asks for the narrow font.
  // The failed reset must end the call before a second opening.
  stand_in(ResetTextWindow, [](GuestContext&, int32_t) { return 0; });
  opened.clear();
  EXPECT_EQ(call(SetTextWindowFromBank, 9, 1, 5, 30, 100, 200, 2u, 0), 0);
  EXPECT_EQ(opened.size(), 1u);
}

// The fixture's recorder answers 0 here, and the routines must pass that on as their own result.
// SetTextWindowFromBank must also stop before measuring, as there is no open window whose width
// could be compared.
TEST_F(MenuWindowTest, ARefusedWindowFailsAndNothingElseHappens) {
  auto& measure = fake(MeasureFontText.address).returns(1);
  open_fails = true;
  EXPECT_EQ(call(SetTextWindowFromBank, 1, 2, 5, 30, 100, 200, 1u, 0), 0);
  EXPECT_EQ(measure.count(), 0u);
  EXPECT_EQ(call(SetTextWindowText, 1, 0, plant_cstr(kLongText, "x"), 0, 0, 1, 1, 0u, 0u, 0u), 0);
  EXPECT_EQ(call(SetTextWindowBankText, 1, 1, 6, 40, 0, 0, 3u), 0);
  EXPECT_EQ(call(SetPictureButtonWindow, 1, 50, 0, 0), 0);
  EXPECT_EQ(call(SetFramedWindowLeftText, 1, 3, 7, 60, 0, 0, 4u), 0);
  EXPECT_EQ(call(SetGreenLabelWindow, 1, 4, 8, 0, 0, 1, 1), 0);
  EXPECT_EQ(call(SetGreyLabelWindow, 1, 0, 9, 0, 0, 1, 1), 0);
}

// The text field holds 64 bytes, so 200 letters become 63 and a terminator. Font indexes 9 and -1
// lie outside the five planted fonts and must give slot -1, not a word read from beside the table.
TEST_F(MenuWindowTest, LongTextsAreCutToTheTextFieldAndBadFontsGiveNoSlot) {
  const std::string long_text(200, 'w');
  plant_cstr(kLongText, long_text);
  stand_in(GetBankText, [](GuestContext&, int32_t) { return kLongText; });
  ASSERT_EQ(call(SetTextWindowText, 1, 9, kLongText, 0, 0, 10, 10, 0u, 0u, 0u), 1);
  ASSERT_EQ(call(SetGreyLabelWindow, 2, -1, 3, 0, 0, 10, 10), 1);
  for (const Opened& o : opened) {
    EXPECT_EQ(o.text(), long_text.substr(0, 63));
    EXPECT_EQ(o.d[kWindowText + 63], 0);
    EXPECT_EQ(o.i32(kWindowFont), -1);  // the field after the text is the font's own
  }

  // A text number the bank does not hold: an empty text, not the bytes at 0.
  opened.clear();
  // With a text planted at address 0, a routine that took the bank's answer of 0 for a text
  // pointer would copy "stray" into the window.
  plant_cstr(0, "stray");
  stand_in(GetBankText, [](GuestContext&, int32_t) { return 0u; });
  ASSERT_EQ(call(SetGreenLabelWindow, 3, 0, 399, 0, 0, 10, 10), 1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].text(), "");
}

// ---- drawing ----

class MenuDrawTest : public MenuWindowTest {
 protected:
  // The menu's words hold block indexes, so the drawing routines must go from the index to the
  // table entry and from there to its data address. Both entries are marked in use as well as
  // given their data.
  MenuDrawTest() {
    const uint32_t bg = memory_block_entry(kListBackgroundBlockIndex);
    plant32(bg + kBlockInUse, 1);
    plant32(bg + kBlockData, kListBackgroundData);
    plant32(kMenuBackgroundBlock, kListBackgroundBlockIndex);
    plant32(kMenuBackgroundPitch, 1280);
    const uint32_t fixed = memory_block_entry(kListFixedColoursIndex);
    plant32(fixed + kBlockInUse, 1);
    plant32(fixed + kBlockData, kFixedColours);
    plant32(kMenuFixedColours, kListFixedColoursIndex);
    // Target and pitch are checked at each draw, and the blitter's palette is noted at that moment
    // because it is shared state that may be changed afterwards. The refused window is recorded
    // before it answers 0.
    stand_in(DrawTextWindow, [this](GuestContext& c, int32_t n, uint32_t target, int32_t pitch) {
      EXPECT_EQ(target, kListBackgroundData);
      EXPECT_EQ(pitch, 1280);
      drawn.push_back(n);
      palettes.push_back(c.read32(kBlitPalette));
      return n == refused ? 0 : 1;
    });
  }
  std::vector<int32_t> drawn;
  std::vector<uint32_t> palettes;
  int32_t refused = -1;
};

TEST_F(MenuDrawTest, TheMenuWindowsAreDrawnUpToTheFirstRefusal) {
  EXPECT_EQ(call(DrawMenuWindows), 1);
  ASSERT_EQ(drawn.size(), 30u);  // window 30 is not the menu's
  EXPECT_EQ(drawn.back(), 29);

  // Window 5 is in the list because it was tried. What matters is that 6 to 29 are not: the first
  // refusal ends the loop and becomes the result.
  drawn.clear();
  refused = 5;
  EXPECT_EQ(call(DrawMenuWindows), 0);
  EXPECT_EQ(drawn, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
}

TEST_F(MenuDrawTest, OneWindowIsDrawnInTheFixedColours) {
  refused = 30;
  EXPECT_EQ(call(DrawMenuTextWindows, 4), 1);
  EXPECT_EQ(call(DrawMenuTextWindows, 30), 0);
  EXPECT_EQ(drawn, (std::vector<int32_t>{4, 30}));
  EXPECT_EQ(palettes[0], kFixedColours);

  std::vector<int32_t> selected;
  stand_in(SelectTextWindow, [&](GuestContext& c, int32_t n, uint32_t target, int32_t pitch) {
    EXPECT_EQ(c.read32(kBlitPalette), kFixedColours);
    EXPECT_EQ(target, kListBackgroundData);
    selected.push_back(n);
  });
  plant32(kBlitPalette, 0);
  EXPECT_EQ(call(DrawMenuWindowsToBackground, 7), 1);
  EXPECT_EQ(selected, std::vector<int32_t>{7});
}

// ---- list boxes ----

class MenuListTest : public recomp::testkit::GuestTest {
 protected:
  // The list routines call user32 through import slots in the image, so each slot gets an address
  // that leads to the runtime's emulation. Tests that need to choose the answers plant a fake over
  // one slot.
  MenuListTest() {
    plant_cstr(kListBoxClassName, "LISTBOX");
    plant_cstr(kMainWindowClassName, "");
    plant32(kCreateWindowExASlot,
            plant_import("user32.dll!CreateWindowExA", recomp::user32_resolve("CreateWindowExA")));
    plant32(kDestroyWindowSlot, plant_import("user32.dll!DestroyWindow", recomp::user32_resolve("DestroyWindow")));
    plant32(kSendMessageASlot, plant_import("user32.dll!SendMessageA", recomp::user32_resolve("SendMessageA")));
    host().main_window = 0x100;
  }
  // Each text is planted at the same address, over the one before. Reading different texts back
  // afterwards therefore also shows that the list keeps its own copies.
  int32_t add(int32_t l, const std::string& text) { return call(AddMenuListItem, l, plant_cstr(kLongText, text)); }
  // A count of -1 skips the loop and gives an empty vector, so a refused list looks like an empty
  // one here.
  std::vector<std::string> items(int32_t l) {
    std::vector<std::string> out;
    const int32_t count = call(GetMenuListCount, l);
    for (int32_t i = 0; i < count; ++i) {
      EXPECT_EQ(call(GetMenuListItem, l, i, kListOut), 1);
      out.push_back(recomp::read_guest_bytes_until_nul(ctx, kListOut, 256));
    }
    return out;
  }
};

TEST_F(MenuListTest, TheKitsTwoListsKeepTheirTextsOneOfThemSorted) {
  ASSERT_EQ(call(CreateMenuListBox, 0, 1), 1);
  ASSERT_EQ(call(CreateMenuListBox, 1, 0), 1);
  EXPECT_NE(ctx.read32(kMenuListBoxes), ctx.read32(kMenuListBoxes + 4));
  for (const char* text : {"Moor", "alder", "Heath"}) {
    EXPECT_EQ(add(0, text), 1);
    EXPECT_EQ(add(1, text), 1);
  }
  // The order ignores case: sorting by byte value would put "Heath" and "Moor" before "alder".
  // List 1 keeps the order of adding.
  EXPECT_EQ(items(0), (std::vector<std::string>{"alder", "Heath", "Moor"}));
  EXPECT_EQ(items(1), (std::vector<std::string>{"Moor", "alder", "Heath"}));

  // A known value in the output buffer shows that a refused index, past the end or negative,
  // writes nothing there.
  plant32(kListOut, 0x12345678);
  EXPECT_EQ(call(GetMenuListItem, 0, 3, kListOut), 0);  // past the end
  EXPECT_EQ(call(GetMenuListItem, 0, -1, kListOut), 0);
  EXPECT_EQ(ctx.read32(kListOut), 0x12345678u);

  // Clearing answers 0 even when it works, so the result says nothing about success; the counts
  // below do. The other list must keep its three items.
  EXPECT_EQ(call(ClearMenuListBox, 0), 0);
  EXPECT_EQ(call(GetMenuListCount, 0), 0);
  EXPECT_EQ(call(GetMenuListCount, 1), 3);

  // The second call fails because the window is gone, not because the handle word was cleared.
  EXPECT_EQ(call(DestroyMenuListBox, 0), 1);
  EXPECT_EQ(call(DestroyMenuListBox, 0), 0);
  EXPECT_NE(ctx.read32(kMenuListBoxes), 0u);  // the handle word stays
}

// SendMessageA is a fake that takes 16 bytes off the stack, its four arguments. Its call count
// shows that a bad list number is refused before the handle table is used for a message.
TEST_F(MenuListTest, ListNumbersOutsideTheKitAreRefusedWithoutAMessage) {
  plant32(kSendMessageASlot, kFakeImport);
  auto& send = fake(kFakeImport).returns(0).pops(16);
  for (int32_t l : {-1, 3, 100}) {
    EXPECT_EQ(call(AddMenuListItem, l, plant_cstr(kLongText, "x")), 0) << l;
    EXPECT_EQ(call(GetMenuListItem, l, 0, kListOut), 0) << l;
    EXPECT_EQ(call(GetMenuListCount, l), -1) << l;
    EXPECT_EQ(call(ClearMenuListBox, l), 0) << l;
  }
  EXPECT_EQ(send.count(), 0u);

  // The answers the list routines take as failures.
  for (int32_t answer : {-1, -2}) {
    send.returns(static_cast<uint32_t>(answer));
    EXPECT_EQ(call(AddMenuListItem, 0, kLongText), 0) << answer;
    EXPECT_EQ(call(GetMenuListItem, 0, 0, kListOut), 0) << answer;
  }
  // The new item's index, 4 here, becomes a plain 1. The fake's arguments count from 1: the
  // message is the second and the text pointer the fourth.
  send.returns(4);
  EXPECT_EQ(call(AddMenuListItem, 1, kLongText), 1);
  EXPECT_EQ(send.last().arg(2), wm::kLbAddString);
  EXPECT_EQ(send.last().arg(4), kLongText);
}

// CreateWindowExA takes twelve arguments, hence the 48 bytes. When it answers 0 the handle word
// must stay 0, and the style it was given is the sort flag alone or nothing.
TEST_F(MenuListTest, NoWindowMeansNoListBox) {
  plant32(kCreateWindowExASlot, kFakeImport);
  auto& create = fake(kFakeImport).returns(0).pops(48);
  EXPECT_EQ(call(CreateMenuListBox, 1, 1), 0);
  EXPECT_EQ(ctx.read32(kMenuListBoxes + 4), 0u);
  ASSERT_EQ(create.count(), 1u);
  EXPECT_EQ(create.last().arg(2), kListBoxClassName);
  EXPECT_EQ(create.last().arg(3), kMainWindowClassName);
  EXPECT_EQ(create.last().arg(4), wm::kLbsSort);
  EXPECT_EQ(call(CreateMenuListBox, 1, 0), 0);
  EXPECT_EQ(create.last().arg(4), 0u);
}

}  // namespace
}  // namespace game::exe::test
