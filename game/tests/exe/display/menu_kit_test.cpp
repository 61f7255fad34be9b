// The menu-screen kit: colour codes, the item table and its bounds, drawing
// items, loading and freeing the kit over real picture files of a temporary
// game folder, composing and showing the background, the click sounds, and
// menu scripts read from small files and run by a stand-in of the script
// module.
#include "exe/display/menu_kit.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "exe/common/shared_texts.h"
#include "exe/display/bitmaps.h"
#include "exe/display/blitter.h"
#include "exe/shell/data_paths.h"
#include "exe/display/display.h"
#include "exe/shell/files.h"
#include "exe/display/fonts.h"
#include "exe/display/list_boxes.h"
#include "exe/shell/window_state.h"
#include "exe/display/markup.h"
#include "exe/shell/memory_blocks.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/display/options.h"
#include "exe/display/palette.h"
#include "exe/display/presentation.h"
#include "exe/shell/sound.h"
#include "exe/shell/text_banks.h"
#include "exe/display/text_windows.h"
#include "loader/imports.h"
#include "shell/shell_test.h"
#include "little_endian.h"
#include "test_memory.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

constexpr uint32_t kMenuBankTexts = 0x08030000u;  // where the stand-in text bank keeps its texts
// These regions are spaced so the planted buffers cannot run into each other: the picture takes
// 0x4B000 bytes plus its guard, the background up to 0x96000, and the 2048-byte-pitch screen
// 0xF0000. A bigger buffer must still end before the next address.
constexpr uint32_t kPictureData = 0x08100000u;
constexpr uint32_t kMenuBackgroundData = 0x08200000u;
constexpr uint32_t kMenuScreen = 0x08400000u;
constexpr uint32_t kCallback = 0x0E000000u;
// Fixed entries in the memory-block table for blocks that a test plants by hand. Each needs its
// own index, because plant_block overwrites the whole description of the entry it is given.
constexpr int32_t kMenuPictureBlockIndex = 90, kMenuBackgroundBlockIndex = 91, kMenuPictureColoursIndex = 92,
                  kMenuFixedColoursIndex = 93;

// The colour codes' eight case bodies, in code order, and a table that
// names them out of order.
constexpr uint32_t kColourBodies[8] = {0x43e6a0, 0x43e6a6, 0x43e6ac, 0x43e6b2,
                                       0x43e6b8, 0x43e6be, 0x43e6c0, 0x43e6c2};

using recomp::testkit::le16;
using recomp::testkit::le32;

// An 8-bit picture file; pixel (x, y) of the picture, top row first, is
// pixel(x, y); colour i is 0x00RRGGBB = colour(i).
template <class Pixel, class Colour>
std::string picture_file(int32_t width, int32_t height, Pixel pixel, Colour colour) {
  // Pixels start after the 14-byte file header, the 40-byte info header and 256 palette entries of
  // 4 bytes, at offset 1078.
  constexpr uint32_t kOffBits = 14 + 40 + 1024;
  // Rows are written back to back without padding, while the format rounds each row up to 4 bytes.
  // A picture whose pixels are to be read therefore needs a width divisible by 4, such as 640 or
  // 4.
  const auto size = static_cast<uint32_t>(width * height);
  std::string f = "BM" + le32(kOffBits + size) + le32(0) + le32(kOffBits);
  // The info header gives one plane, 8 bits a pixel and no compression. The zero colour count
  // means the full palette of 256 entries.
  f += le32(40) + le32(static_cast<uint32_t>(width)) + le32(static_cast<uint32_t>(height)) + le16(1) + le16(8) +
       le32(0) + le32(size) + le32(2835) + le32(2835) + le32(0) + le32(0);
  // Little-endian output of 0x00RRGGBB puts the bytes down as blue, green, red, zero, which is the
  // order a bitmap's colour table uses.
  for (uint32_t i = 0; i < 256; ++i) f += le32(colour(i));
  // A positive height means the last row comes first in the file, so the loop counts down while
  // pixel() still gets coordinates from the top.
  for (int32_t row = height - 1; row >= 0; --row)  // bottom-up
    for (int32_t x = 0; x < width; ++x) f += static_cast<char>(pixel(x, row));
  return f;
}

// Values run from 1 to 251 and are never 0, and both neighbours of a pixel differ from it, so a
// shifted or flipped picture shows. For example (10, 3) gives (70 + 9) % 251 + 1 = 80.
uint8_t menu_pattern(int32_t x, int32_t y) { return static_cast<uint8_t>((x * 7 + y * 3) % 251 + 1); }
uint32_t grey(uint32_t i) { return i << 16 | i << 8 | i; }
// Red falls as blue rises, so swapped channels cannot pass unnoticed as they would with grey.
// Entry 10 is 0xF5000A.
uint32_t bluish(uint32_t i) { return (255 - i) << 16 | i; }
// Keeps the top 5, 6 and 5 bits of red, green and blue by cutting off the rest, without rounding.
// 0xF5000A becomes 0xF000 | 0 | 1 = 0xF001, and grey 0xC8C8C8 becomes 0xCE59.
uint16_t menu_rgb565(uint32_t rgb) {
  return static_cast<uint16_t>(((rgb >> 16 & 0xF8) << 8) | ((rgb >> 8 & 0xFC) << 3) | (rgb & 0xFF) >> 3);
}

// Base of all the menu fixtures. It plants the colour table and a text bank that every test needs,
// and offers short ways to plant blocks and to define and read items in guest memory.
class MenuKitTest : public ShellTest {
 protected:
  MenuKitTest() {
    // Stepping by 5 modulo 8 visits every body once, in the order 0, 5, 2, 7, 4, 1, 6, 3. The
    // shuffle proves that a colour is found through the table and not from the code number itself.
    for (uint32_t i = 0; i < 8; ++i) plant32(kMenuColourTable + 4 * i, kColourBodies[(i * 5) % 8]);
    plant_cstr(texts::kEmptyText, "");
    // The stand-in text bank: text n is "text n".
    stand_in(GetBankText, [this](GuestContext&, int32_t n) {
      // Each text has a 64-byte place chosen by the low byte of its number, so numbers 256 apart
      // share one place and the later request overwrites the earlier text.
      const uint32_t at = kMenuBankTexts + 64 * static_cast<uint32_t>(n & 0xFF);
      plant_cstr(at, "text " + std::to_string(n));
      return at;
    });
  }

  // A memory block of `bytes` at `data`, filled with kUntouchedByte, as entry `index`.
  void plant_block(int32_t index, uint32_t data, uint32_t bytes, int32_t pitch) {
    const uint32_t entry = memory_block_entry(index);
    plant32(entry + kBlockInUse, 1);
    plant32(entry + kBlockData, data);
    plant32(entry + kBlockBytes, bytes);
    plant32(entry + kBlockPitch, static_cast<uint32_t>(pitch));
    // The fill reaches 64 bytes past the block, so a write beyond its end can be detected there.
    // It also wipes whatever was at that address, so contents must be planted after this call.
    recomp::guest_fill(ctx, data, kUntouchedByte, bytes + 64);
  }
  uint32_t item(int32_t n, uint32_t field) { return ctx.read32(menu_item(n) + field); }
  // The four colours are 16-bit words next to each other, so k runs from 0 to 3.
  uint16_t colour(int32_t n, int k) { return ctx.read16(menu_item(n) + kMenuItemColour1 + 2 * k); }
  // Defines an item with harmless defaults and returns the kit's answer, 1 when taken and 0 when
  // refused. The list of codes must hold at least four entries, since the first four are read
  // without a check.
  int32_t define(int32_t n, int32_t font = 2, int32_t caption = 7, int32_t x = 10, int32_t y = 20,
                 std::vector<uint32_t> codes = {1, 2, 3, 4}, int32_t alignment = 1) {
    return call(DefineMenuItemFromScript, n, font, caption, x, y, 0x55u, codes[0], codes[1], codes[2], codes[3],
                alignment);
  }
};

// ---- colour codes ----

TEST_F(MenuKitTest, ColourCodesFollowTheTableAndTheRestAreWhite) {
  // Colours listed by case body, not by code. With the shuffled table code 2 reaches body 5 and
  // gives 0xF800, while code 8 reaches body 3 and gives 0x06E0.
  const uint16_t in_code_order[8] = {0xCE59, 0xA514, 0x632C, 0x06E0, 0x0320, 0xF800, 0x6000, 0x3186};
  for (uint32_t code = 1; code <= 8; ++code) {
    EXPECT_EQ(call(MenuColourFromCode, code), in_code_order[((code - 1) * 5) % 8]) << code;
    // Only the low byte of the code counts, so extra bits above it change nothing.
    EXPECT_EQ(call(MenuColourFromCode, code | 0xABCD00u), in_code_order[((code - 1) * 5) % 8]) << code;
  }
  // 0x100 and 0xFFFFFFFF belong here because their low bytes are 0 and 255, both outside 1 to 8.
  for (uint32_t code : {0u, 9u, 255u, 0x100u, 0xFFFFFFFFu}) EXPECT_EQ(call(MenuColourFromCode, code), 0xFFFF) << code;

  // Only AX is the result.
  ctx.eax = 0x12340000;
  // Called directly rather than through call(), so the planted upper half of EAX can be checked
  // afterwards. A caller that uses the full register must not expect it to be cleared.
  MenuColourFromCode(ctx, 0u);
  EXPECT_EQ(ctx.eax >> 16, 0x1234u);
}

TEST_F(MenuKitTest, AColourTableWithTooFewBodiesStopsTheRun) {
  // Entry 1 now repeats body 0, which leaves seven different bodies. The run stops even for code
  // 1, whose own entry is unchanged, so the table is judged as a whole and not just by the entry
  // in use.
  plant32(kMenuColourTable + 4, kColourBodies[0]);
  EXPECT_FATAL(call(MenuColourFromCode, 1u), "");
}

// ---- items ----

TEST_F(MenuKitTest, ADefinedItemHoldsItsFieldsAndIsNotOverwritten) {
  plant_dwords(kMenuArea, {0, 0, 0, 0});
  // Codes 0 and 9 lie just outside the valid range on either side and must both end up white. The
  // negative x checks that positions are kept as signed values.
  ASSERT_EQ(define(4, 3, 12, -5, 300, {1, 6, 0, 9}, 2), 1);
  EXPECT_EQ(item(4, kMenuItemInUse), 1u);
  EXPECT_EQ(item(4, kMenuItemFont), 3u);
  EXPECT_EQ(item(4, kMenuItemCaption), 12u);
  EXPECT_EQ(static_cast<int32_t>(item(4, kMenuItemX)), -5);
  EXPECT_EQ(item(4, kMenuItemY), 300u);
  EXPECT_EQ(item(4, kMenuItemReserved), 0x55u);
  EXPECT_EQ(item(4, kMenuItemAlignment), 2u);
  EXPECT_EQ(colour(4, 0), call(MenuColourFromCode, 1u));
  EXPECT_EQ(colour(4, 1), call(MenuColourFromCode, 6u));
  EXPECT_EQ(colour(4, 2), 0xFFFF);
  EXPECT_EQ(colour(4, 3), 0xFFFF);

  // A number in use must be freed before it can be defined again. The refused call returns 0 and
  // leaves caption 12 in place of the new 99.
  EXPECT_EQ(define(4, 0, 99), 0);
  EXPECT_EQ(item(4, kMenuItemCaption), 12u);

  // Recolouring needs an item in use; freeing keeps the fields.
  EXPECT_EQ(call(RecolourMenuItem, 4, 8u, 8u, 8u, 8u), 1);
  EXPECT_EQ(colour(4, 3), call(MenuColourFromCode, 8u));
  EXPECT_EQ(call(ClearMenuItemFlag, 4), 1);
  // With the flag cleared the recolouring is refused, so the item still shows code 8 on the next
  // line.
  EXPECT_EQ(call(RecolourMenuItem, 4, 1u, 1u, 1u, 1u), 0);
  EXPECT_EQ(colour(4, 0), call(MenuColourFromCode, 8u));
  // Setting the flag alone brings the item back with its old caption, because freeing only clears
  // the flag.
  EXPECT_EQ(call(SetMenuItemFlag, 4), 1);
  EXPECT_EQ(item(4, kMenuItemCaption), 12u);

  EXPECT_EQ(call(SetMenuItemValue, 4, 77), 1);
  EXPECT_EQ(call(GetMenuItemValue, 4), 77);
  // A marker in the flag word of the item that would follow the last one. ClearMenuItems must stop
  // after kMenuItemCount entries and leave it alone.
  plant32(menu_item(kMenuItemCount) + kMenuItemInUse, 0x5a5a5a5au);  // behind the table
  EXPECT_EQ(call(ClearMenuItems), 1);
  for (int32_t n = 0; n < kMenuItemCount; ++n) EXPECT_EQ(item(n, kMenuItemInUse), 0u) << n;
  EXPECT_EQ(ctx.read32(menu_item(kMenuItemCount) + kMenuItemInUse), 0x5a5a5a5au);
}

// Checks the bounds of each call that takes an item number. The numbers sit next to both edges and
// at the ends of the integer range, where a multiplied offset could wrap round and land in the
// table again.
TEST_F(MenuKitTest, ItemNumbersOutsideTheTableAreRefusedWithoutATouch) {
  // The table's neighbours: the area words before, the markup sections after.
  recomp::guest_fill(ctx, kMenuItemTable - 64, kUntouchedByte, kMenuItemSize * 30 + 128);
  // The snapshot covers 64 bytes on either side of the table as well as the table itself, so a
  // stray write to a neighbour or to a wrong item is caught by one comparison.
  const std::string before = guest_bytes(kMenuItemTable - 64, kMenuItemSize * 30 + 128);
  for (int32_t n : {-1, 30, 31, 1000, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(call(SetMenuItemFlag, n), 0) << n;
    EXPECT_EQ(call(ClearMenuItemFlag, n), 0) << n;
    EXPECT_EQ(call(SetMenuItemValue, n, 5), 0) << n;
    EXPECT_EQ(call(GetMenuItemValue, n), 0) << n;
    EXPECT_EQ(define(n), 0) << n;
    EXPECT_EQ(call(RecolourMenuItem, n, 1u, 1u, 1u, 1u), 0) << n;
    EXPECT_EQ(call(DrawMenuItem, n), 0) << n;
  }
  EXPECT_EQ(guest_bytes(kMenuItemTable - 64, kMenuItemSize * 30 + 128), before);
  // Item 29 is the last one.
  call(ClearMenuItems);
  // The table was filled with nonzero bytes, so every item counted as in use. Only after the
  // clearing above can the last number be defined.
  EXPECT_EQ(define(29), 1);
}

// Follows an item from its definition to the font calls: the font number picks a slot, the caption
// number picks a text, and the area origin is added to the position. The font module is replaced
// by recorders, so no pixels are drawn and a 16-byte background is enough.
TEST_F(MenuKitTest, DrawingAnItemWritesItsCaptionIntoTheBackground) {
  plant_dwords(kMenuArea, {100, 40, 0, 0});
  plant_dwords(kMenuFonts, {11, 12, 13, 14, 15});
  plant_block(kMenuBackgroundBlockIndex, kMenuBackgroundData, 16, 1280);
  plant32(kMenuBackgroundBlock, kMenuBackgroundBlockIndex);
  plant32(kMenuBackgroundPitch, 1280);
  std::vector<std::vector<uint32_t>> targets;
  // Records where the text would go, since the target must be the background's pixels and pitch
  // and not the screen.
  stand_in(SetFontTarget, [&](GuestContext&, int32_t slot, uint32_t target, int32_t pitch) {
    targets.push_back({static_cast<uint32_t>(slot), target, static_cast<uint32_t>(pitch)});
    return 1;
  });
  struct Drawn {
    int32_t slot;
    std::string text;
    int32_t x, y;
    uint32_t reserved, c1, c2, c3, c4;
    int32_t alignment;
  };
  std::vector<Drawn> drawn;
  stand_in(DrawFontText, [&](GuestContext& c, int32_t slot, uint32_t text, int32_t x, int32_t y, uint32_t reserved,
                             uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, int32_t alignment) {
    drawn.push_back({slot, recomp::read_guest_bytes_until_nul(c, text, 64), x, y, reserved, c1, c2, c3, c4,
                     alignment});
    return 1;
  });

  define(2, 3, 17, -20, 5, {6, 6, 0, 4}, 1);
  define(9, 0, 3, 0, 0);
  define(12, 4, 3, 0, 0);
  // Item 9 keeps its fields but is no longer in use, so drawing it alone returns 0 and drawing all
  // the items passes over it.
  call(ClearMenuItemFlag, 9);
  EXPECT_EQ(call(DrawMenuItem, 9), 0);
  EXPECT_TRUE(drawn.empty());

  EXPECT_EQ(call(DrawMenuItems), 1);
  ASSERT_EQ(drawn.size(), 2u);  // items 2 and 12
  EXPECT_EQ(drawn[0].slot, 14);
  EXPECT_EQ(drawn[0].text, "text 17");
  // The area starts at 100, 40 and the item lies at -20, 5, which gives 80, 45.
  EXPECT_EQ(drawn[0].x, 80);
  EXPECT_EQ(drawn[0].y, 45);
  EXPECT_EQ(drawn[0].reserved, 0x55u);
  EXPECT_EQ(drawn[0].c1, call(MenuColourFromCode, 6u));  // 16-bit values, zero-extended
  EXPECT_EQ(drawn[0].c3, 0xFFFFu);
  EXPECT_EQ(drawn[0].c4, call(MenuColourFromCode, 4u));
  EXPECT_EQ(drawn[0].alignment, 1);
  EXPECT_EQ(drawn[1].slot, 15);  // font 4: the fifth word
  EXPECT_EQ(targets[0], (std::vector<uint32_t>{14, kMenuBackgroundData, 1280}));
  // Drawing also opens the clip rectangle to 640 by 480. Text could otherwise be cut off by limits
  // that an earlier drawing had left.
  EXPECT_EQ(ctx.read32(kClipRight), 640u);
  EXPECT_EQ(ctx.read32(kClipBottom), 480u);

  // A font number outside 0..4 gives no slot rather than a word past the table.
  call(ClearMenuItems);
  // Font 7 is accepted when the item is defined, and the range check comes only when the slot is
  // looked up for drawing.
  define(0, 7);
  call(DrawMenuItem, 0);
  EXPECT_EQ(drawn.back().slot, -1);
}

TEST_F(MenuKitTest, FontsSoundsAndOneLineAccessors) {
  plant_dwords(kMenuFonts, {11, 12, 13, 14, 15});
  // The table has five fonts, so 4 is the last valid number and 5 is the first to give -1.
  const std::map<int32_t, int32_t> fonts = {{0, 11}, {3, 14}, {4, 15}, {5, -1}, {-1, -1}, {INT32_MIN, -1}};
  for (auto [n, slot] : fonts) EXPECT_EQ(call(GetMenuFont, n), slot) << n;

  plant_dwords(kMenuSounds, {4, 6, 8});
  auto& play = fake(PlaySoundSlot.address).returns(1);
  EXPECT_EQ(call(PlayMenuSound, 0), 1);
  EXPECT_EQ(call(PlayMenuSound, 1), 1);
  EXPECT_EQ(call(PlayMenuSound, 2), 1);   // the markup pages' sound: not here
  // An unknown sound number plays nothing but still reports 1, so the result only turns 0 when the
  // sound module itself fails, as shown below with sound 0.
  EXPECT_EQ(call(PlayMenuSound, -1), 1);
  ASSERT_EQ(play.count(), 2u);
  EXPECT_EQ(play.calls()[0].arg(1), 4u);
  EXPECT_EQ(play.calls()[1].arg(1), 6u);
  EXPECT_EQ(play.calls()[1].arg(2), 0u);
  play.returns(0);
  EXPECT_EQ(call(PlayMenuSound, 0), 0);

  call(SetMenuRedrawCallback, 0x401234u);
  EXPECT_EQ(ctx.read32(kMenuRedrawCallback), 0x401234u);
  call(SetMenuScreenTarget, kMenuScreen);
  EXPECT_EQ(ctx.read32(kMenuScreenTarget), kMenuScreen);
  EXPECT_EQ(call(SetMenuArea, 1, 2, 3, 4), 1);
  EXPECT_EQ(guest_bytes(kMenuArea, 16), le32(1) + le32(2) + le32(3) + le32(4));
  plant_block(kMenuBackgroundBlockIndex, kMenuBackgroundData, 16, 1280);
  plant32(kMenuBackgroundBlock, kMenuBackgroundBlockIndex);
  plant32(kMenuBackgroundPitch, 1280);
  EXPECT_EQ(call(GetMenuBackgroundValue), 1280u);
  EXPECT_EQ(call(GetMenuBackgroundPixels), kMenuBackgroundData);
  plant_block(kMenuPictureColoursIndex, kBuffer, 512, 0);
  plant32(kMenuPictureColours, kMenuPictureColoursIndex);
  // The address of the colour table is both returned and stored as the blitter's palette, so the
  // call changes how later drawing looks.
  EXPECT_EQ(call(UseMenuPictureColours), kBuffer);
  EXPECT_EQ(ctx.read32(kBlitPalette), kBuffer);
}

// ---- background ----

class MenuBackgroundTest : public MenuKitTest {
 protected:
  // Names for the three case bodies that the mode table can point to: leave the background alone,
  // copy bytes, or widen each byte to a 16-bit colour.
  static constexpr uint32_t kNothing = 0x43cc00, kCopy = 0x43cc10, kExpand = 0x43cc40;

  MenuBackgroundTest() {
    plant_dwords(kMenuBackgroundModeTable, {kNothing, kCopy, kExpand, kExpand});
    plant_block(kMenuPictureBlockIndex, kPictureData, kMenuPictureBytes, 640);
    plant32(kMenuPictureBlock, kMenuPictureBlockIndex);
    // Each four-byte group differs from the ones near it, so a copy from the wrong offset shows.
    // The picture begins 1, 2, 3, 4, then 5, 2, 3, 4.
    for (uint32_t i = 0; i < kMenuPictureBytes; i += 4) plant32(kPictureData + i, 0x04030201u + i);
    plant_block(kMenuPictureColoursIndex, kBuffer, 512, 0);
    plant32(kMenuPictureColours, kMenuPictureColoursIndex);
    // Colour i is 0x1000 + i, so an expanded pixel reveals the byte it came from. The first pixel,
    // 1, must become 0x1001.
    for (uint32_t i = 0; i < 256; ++i) plant16(kBuffer + 2 * i, static_cast<uint16_t>(0x1000 + i));
  }
  // Plants a fresh background filled with the untouched byte. Calling it again inside a loop wipes
  // the result of the round before, so no case can pass on old pixels.
  void background(uint32_t bytes, int32_t pitch) {
    plant_block(kMenuBackgroundBlockIndex, kMenuBackgroundData, bytes, pitch);
    plant32(kMenuBackgroundBlock, kMenuBackgroundBlockIndex);
    plant32(kMenuBackgroundPitch, static_cast<uint32_t>(pitch));
    plant32(kMenuBackgroundHeight, 480);
  }
  void mode(int32_t m) { plant32(kDisplayMode, static_cast<uint32_t>(m)); }
};

// With one byte a pixel and the same pitch of 640 the picture goes over unchanged, and the byte
// just past its 307200 bytes must stay as it was.
TEST_F(MenuBackgroundTest, TheOneByteModeCopiesThePicture) {
  background(kMenuPictureBytes, 640);
  mode(kDisplayDDraw8);
  EXPECT_EQ(call(ClearMenuBackground), 1);
  EXPECT_EQ(guest_bytes(kMenuBackgroundData, kMenuPictureBytes), guest_bytes(kPictureData, kMenuPictureBytes));
  EXPECT_EQ(ctx.read8(kMenuBackgroundData + kMenuPictureBytes), kUntouchedByte);
}

TEST_F(MenuBackgroundTest, TheSixteenBitModesExpandThroughThePictureColours) {
  for (int32_t m : {kDisplayDDraw16, kDisplayGlide}) {
    // Two bytes a pixel double the row to 1280 bytes and the whole to 614400, while the picture
    // keeps its 640-byte rows.
    background(1280 * 480, 1280);
    mode(m);
    EXPECT_EQ(call(ClearMenuBackground), 1);
    // The corners and one inner point catch errors in either pitch. Pixel (5, 17) is read at 640 *
    // 17 + 5 and checked at 1280 * 17 + 10.
    for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {5, 17}, {639, 479}}) {
      const uint8_t pixel = ctx.read8(kPictureData + 640 * y + x);
      EXPECT_EQ(ctx.read16(kMenuBackgroundData + 1280 * y + 2 * x), 0x1000 + pixel) << m << " " << x << "," << y;
    }
    EXPECT_EQ(ctx.read8(kMenuBackgroundData + 1280 * 480), kUntouchedByte);
  }
}

// Each case must leave the background unwritten and still return 1, so a caller cannot tell from
// the result whether anything was drawn. The sizes include one row too few, a pitch of half the
// needed width, and no bytes at all.
TEST_F(MenuBackgroundTest, OtherModesAndTooSmallBackgroundsLeaveItAlone) {
  struct Case {
    int32_t mode;
    uint32_t bytes;
    int32_t pitch;
  } cases[] = {{kDisplayGdi, 1280 * 480, 1280}, {4, 1280 * 480, 1280}, {-1, 1280 * 480, 1280},
               {kDisplayDDraw16, 1280 * 479, 1280}, {kDisplayDDraw16, 640 * 480, 640}, {kDisplayDDraw16, 0, 0}};
  for (const Case& c : cases) {
    background(c.bytes, c.pitch);
    mode(c.mode);
    EXPECT_EQ(call(ClearMenuBackground), 1);
    EXPECT_EQ(ctx.read32(kMenuBackgroundData), 0xEEEEEEEEu) << c.mode << " " << c.bytes;
    EXPECT_EQ(ctx.read8(kMenuBackgroundData + c.bytes), kUntouchedByte) << c.mode << " " << c.bytes;
  }
  // The copy never reads past the picture into a bigger background.
  background(1280 * 480, 1280);
  // The background here is twice the size of the picture. The copy has to take its length from the
  // picture, or it would read on into the memory behind it.
  mode(kDisplayDDraw8);
  call(ClearMenuBackground);
  EXPECT_EQ(ctx.read8(kMenuBackgroundData + kMenuPictureBytes), kUntouchedByte);
}

TEST_F(MenuBackgroundTest, ShowingCopiesEveryRowAtTheScreensPitch) {
  background(1280 * 480, 1280);
  // Every word holds its own offset, so each row is different. Row 1 begins with 1280, and a row
  // copied from the wrong place would not match.
  for (uint32_t i = 0; i < 1280 * 480; i += 4) plant32(kMenuBackgroundData + i, i);
  // The screen row is 768 bytes longer than the background's. Those bytes were zeroed and must
  // stay zero, so copying by the screen's pitch would be noticed.
  plant32(kDisplayPitch, 2048);
  recomp::guest_fill(ctx, kMenuScreen, 0, 2048 * 480);
  call(SetMenuScreenTarget, kMenuScreen);
  EXPECT_EQ(call(ShowMenuBackground), 1);
  for (uint32_t row : {0u, 1u, 479u}) {
    EXPECT_EQ(guest_bytes(kMenuScreen + 2048 * row, 1280), guest_bytes(kMenuBackgroundData + 1280 * row, 1280)) << row;
    EXPECT_EQ(ctx.read32(kMenuScreen + 2048 * row + 1280), 0u) << row;  // the rest of the screen row
  }
}

// The order matters because each layer covers the one before, and because the palette changes on
// the way: the callback still draws with the picture's colours, the markup page with the fixed
// ones.
TEST_F(MenuBackgroundTest, RedrawComposesInItsOrder) {
  background(1280 * 480, 1280);
  // In this mode the background step does nothing, so the test sees only the layers above it.
  mode(kDisplayGdi);
  plant_block(kMenuFixedColoursIndex, kBuffer + 0x1000, 512, 0);
  plant32(kMenuFixedColours, kMenuFixedColoursIndex);
  std::vector<std::string> order;
  auto step = [&](const char* name) { return [&order, name](GuestContext&) { order.push_back(name); }; };
  fake(kCallback).does([&](GuestContext& c) {
    order.push_back("callback");
    EXPECT_EQ(c.read32(kBlitPalette), kBuffer);  // still the picture's colours
  });
  fake(DrawMenuItems.address).returns(1).does(step("items"));
  fake(DrawMenuWindows.address).returns(1).does(step("windows"));
  fake(DrawMenuMarkupPage.address).returns(1).does([&](GuestContext& c) {
    order.push_back("markup");
    EXPECT_EQ(c.read32(kBlitPalette), kBuffer + 0x1000);
  });
  plant32(kBlitPalette, kBuffer);

  EXPECT_EQ(call(RedrawMenuScreen), 1);
  EXPECT_EQ(order, (std::vector<std::string>{"items", "windows", "markup"}));  // no callback set
  order.clear();
  call(SetMenuRedrawCallback, kCallback);
  // By its markup step the first redraw had switched to the fixed colours. The picture's colours
  // are planted again, so the callback has the right table to check.
  plant32(kBlitPalette, kBuffer);
  EXPECT_EQ(call(RedrawMenuScreen), 1);
  EXPECT_EQ(order, (std::vector<std::string>{"callback", "items", "windows", "markup"}));
}

// ---- the mouse ----

TEST_F(MenuKitTest, PressingSoundsOnlyWhenTheHoverMovesToAWindowWithContent) {
  plant_dwords(kMenuSounds, {6, 7, 8});
  plant_block(kMenuFixedColoursIndex, kBuffer, 512, 0);
  plant32(kMenuFixedColours, kMenuFixedColoursIndex);
  plant_block(kMenuBackgroundBlockIndex, kMenuBackgroundData, 16, 1280);
  plant32(kMenuBackgroundBlock, kMenuBackgroundBlockIndex);
  plant32(kMenuBackgroundPitch, 1280);
  plant_cstr(kOtherText, "Start");
  plant_cstr(kThirdText, "");
  stand_in(GetOptionWord0, [](GuestContext&) { return -1; });
  auto& pan = fake(SetSoundSlotControl.address).returns(1);
  auto& play = fake(PlaySoundSlot.address).returns(1);

  // Each row sets what the text-window module answers and whether a click is due. An empty text is
  // silent only in the plain text style: the framed window sounds without any text, and the plain
  // one sounds once it has some.
  struct Case {
    int32_t window, changed;
    uint32_t text;
    uint8_t style;
    bool sound;
  } cases[] = {
      {3, 1, kOtherText, kStyleFramed, true},  {3, 0, kOtherText, kStyleFramed, false},
      {-1, 1, kOtherText, kStyleFramed, false}, {4, 1, kThirdText, kStyleText, false},
      {4, 1, kThirdText, kStyleFramed, true},  {4, 1, kOtherText, kStyleText, true},
  };
  for (const Case& c : cases) {
    // Replaced for every case, since the answers come from the current row. Whether the hover
    // moved is handed back through the address in the last argument, and the window number becomes
    // the result of PressMenuItem.
    stand_in(UpdateTextWindows, [&](GuestContext& g, int32_t x, int32_t y, uint32_t target, int32_t pitch,
                                    uint32_t changed) {
      EXPECT_EQ(x, 100);
      EXPECT_EQ(y, 50);
      EXPECT_EQ(target, kMenuBackgroundData);
      EXPECT_EQ(pitch, 1280);
      EXPECT_EQ(g.read32(kBlitPalette), kBuffer);
      g.write32(changed, static_cast<uint32_t>(c.changed));
      return c.window;
    });
    stand_in(GetTextWindowText, [&](GuestContext&, int32_t) { return c.text; });
    stand_in(GetTextWindowStyle, [&](GuestContext&, int32_t) { return static_cast<uint32_t>(c.style); });
    // The recorder keeps counting across the cases, so only the difference tells whether this one
    // made a sound.
    const size_t plays = play.count();
    EXPECT_EQ(call(PressMenuItem, 100, 50), c.window);
    EXPECT_EQ(play.count() - plays, c.sound ? 1u : 0u) << c.window << " " << c.changed;
  }
  // The pan leans to the side of the mouse.
  EXPECT_EQ(pan.last().arg(1), 1u);
  EXPECT_EQ(pan.last().arg(2), 6u);
  // The mouse at x = 100 is 220 left of the middle at 320, which gives -2200.
  EXPECT_EQ(static_cast<int32_t>(pan.last().arg(3)), (320 - 100) * -1 * 10);
  EXPECT_EQ(play.last().arg(1), 6u);
}

// ---- loading and freeing the kit ----

class MenuKitLoadTest : public MenuKitTest {
 protected:
  MenuKitLoadTest() {
    plant_cstr(kPathJoinFormat, "%s%s");
    // Three different folders make the joined path show which entry was used: d0 for pictures, d4
    // for fonts and d8 for sounds.
    for (uint32_t d : {0u, 4u, 8u}) plant_cstr(path_entry(d), "d" + std::to_string(d) + "\\");
    plant_cstr(kMenuClickSoundName, "click.wav");
    plant_cstr(kMenuSecondSoundName, "other.wav");
    plant_cstr(kMarkupSoundName, "word.wav");
    plant_cstr(kMenuFontName, "menu.fnt");
    plant_cstr(kMenuNarrowFontName, "narrow.fnt");
    plant_cstr(kMenuPictureBlockName, "menu picture");
    plant_cstr(kMenuBackgroundBlockName, "menu background");
    plant_cstr(kMenuFixedPaletteFile, "fixed.bmp");
    plant_cstr(kPalette16BlockName, "colours");
    plant_cstr(kBitmapWorkBlockName, "bitmap work");
    plant_cstr(kListBoxClassName, "LISTBOX");
    plant_cstr(kMainWindowClassName, "");
    plant_cstr(kText, "menu.bmp");
    plant32(kSetFilePointerSlot,
            plant_import("kernel32.dll!SetFilePointer", recomp::kernel32_resolve("SetFilePointer")));
    plant32(kCreateWindowExASlot,
            plant_import("user32.dll!CreateWindowExA", recomp::user32_resolve("CreateWindowExA")));
    plant32(kDestroyWindowSlot, plant_import("user32.dll!DestroyWindow", recomp::user32_resolve("DestroyWindow")));
    host().main_window = 0x100;
    std::filesystem::create_directories(std::filesystem::path(host().game_folder) / "d0");
    plant32(kDisplayMode, kDisplayDDraw16);
    // The layout has to be 5-6-5, because the expected colours are worked out by menu_rgb565.
    plant32(kDisplayPixelLayout, kLayout565);
    plant_dwords(kMenuBackgroundModeTable, {0x43cc00, 0x43cc10, 0x43cc40, 0x43cc40});

    stand_in(GetOptionWord3, [](GuestContext&) { return -512; });
    stand_in(GetDisplayParam, [](GuestContext&, int32_t n) { return n == 2 ? 2 : 0; });
    stand_in(SetScreenPalette, [this](GuestContext&, uint32_t palette) {
      screen_palettes.push_back(palette);
      return 0;
    });
    // Fonts 0 and 1 exist already and have slots 5 and 6. The kit borrows these two and loads only
    // the other two itself.
    stand_in(GetFont, [](GuestContext&, int32_t n) { return n == 0 || n == 1 ? 5 + n : -1; });
    stand_in(LoadSoundSlot, [this](GuestContext& c, uint32_t slot_out, uint32_t path, int32_t category,
                                   int32_t volume, int32_t volume_index) {
      // The path is noted before the failure check, so a failing load is counted too.
      loaded.push_back(guest_text(path));
      EXPECT_EQ(category, 2);
      EXPECT_EQ(volume, -512);
      EXPECT_EQ(volume_index, 96);
      if (guest_text(path) == failing) return 0;
      // Slots are numbered by the order of loading, so the three sounds get 1, 2 and 3. Fonts
      // continue the same count with 20 added and get 24 and 25, which keeps the two kinds apart.
      c.write32(slot_out, static_cast<uint32_t>(loaded.size()));
      return 1;
    });
    stand_in(LoadFont, [this](GuestContext& c, uint32_t slot_out, uint32_t path, int32_t line_height,
                              int32_t space_width, int32_t spacing) {
      loaded.push_back(guest_text(path));
      EXPECT_EQ(line_height, 15);
      EXPECT_EQ(space_width, 5);
      EXPECT_EQ(spacing, 1);
      if (guest_text(path) == failing) return 0;
      c.write32(slot_out, static_cast<uint32_t>(loaded.size()) + 20);
      return 1;
    });
  }

  void write_menu_picture(const std::string& name, int32_t width = 640, int32_t height = 480) {
    write_file("d0/" + name, picture_file(width, height, menu_pattern, grey));
  }
  void write_fixed_palette() {
    // Only the palette of this file matters, so a tiny picture of zeros will do.
    write_file("d0/fixed.bmp", picture_file(4, 2, [](int32_t, int32_t) { return 0; }, bluish));
  }
  // Takes the address of the word that holds a block's index, not the index itself, and looks the
  // data up anew because a reload can put another block there.
  uint32_t data_of(uint32_t index_word) {
    return ctx.read32(memory_block_entry(ctx.read_i32(index_word)) + kBlockData);
  }
  std::string block_name(uint32_t index_word) {
    return guest_text(memory_block_entry(ctx.read_i32(index_word)) + kBlockName);
  }

  std::vector<std::string> loaded;
  std::string failing;
  std::vector<uint32_t> screen_palettes;
};

TEST_F(MenuKitLoadTest, LoadingBuildsTheBackgroundFromThePicture) {
  write_menu_picture("menu.bmp");
  write_fixed_palette();
  // A callback left over from an earlier menu must be gone after loading, or the next redraw would
  // call into it.
  plant32(kMenuRedrawCallback, 0x401000);
  ASSERT_EQ(call(LoadMenuScreenResources, kText), 1);

  EXPECT_EQ(loaded, (std::vector<std::string>{"d8\\click.wav", "d8\\other.wav", "d8\\word.wav", "d4\\menu.fnt",
                                              "d4\\narrow.fnt"}));
  EXPECT_EQ(guest_bytes(kMenuSounds, 12), le32(1) + le32(2) + le32(3));
  EXPECT_EQ(guest_bytes(kMenuFonts, 16), le32(5) + le32(6) + le32(24) + le32(25));
  EXPECT_EQ(ctx.read32(kMenuRedrawCallback), 0u);
  EXPECT_NE(ctx.read32(kMenuListBoxes), 0u);
  EXPECT_NE(ctx.read32(kMenuListBoxes + 4), 0u);

  EXPECT_EQ(block_name(kMenuPictureBlock), "menu picture");
  EXPECT_EQ(block_name(kMenuBackgroundBlock), "menu background");
  const uint32_t picture_entry = memory_block_entry(ctx.read_i32(kMenuPictureBlock));
  EXPECT_EQ(ctx.read32(picture_entry + kBlockBytes), kMenuPictureBytes);
  // Width, height and pitch lie in three words in a row, so one 12-byte comparison covers them.
  EXPECT_EQ(guest_bytes(picture_entry + kBlockWidth, 12), le32(640) + le32(480) + le32(640));
  const uint32_t background_entry = memory_block_entry(ctx.read_i32(kMenuBackgroundBlock));
  EXPECT_EQ(ctx.read32(background_entry + kBlockBytes), 1280u * 480);
  EXPECT_EQ(guest_bytes(background_entry + kBlockWidth, 12), le32(640) + le32(480) + le32(1280));
  EXPECT_EQ(guest_bytes(kMenuBackgroundWidth, 12), le32(640) + le32(480) + le32(1280));

  // Pixels top row first, the palette of each file, and the screen palette.
  EXPECT_EQ(ctx.read8(data_of(kMenuPictureBlock) + 640 * 3 + 10), menu_pattern(10, 3));
  // The entries start after a 4-byte palette header. In grey all three channels of entry 200 hold
  // 200.
  EXPECT_EQ(ctx.read8(kMenuPicturePalette + 4 + 4 * 200), 200);
  // In memory an entry is red, green, blue, while the file has blue first. Blue is therefore at
  // offset 2, and its value 10 proves the channels were turned round.
  EXPECT_EQ(ctx.read8(kMenuFixedPalette + 4 + 4 * 10 + 2), 10);  // blue of entry 10
  EXPECT_EQ(screen_palettes, (std::vector<uint32_t>{kMenuPicturePalette}));
  EXPECT_EQ(ctx.read16(data_of(kMenuFixedColours) + 2 * 10), menu_rgb565(bluish(10)));
  for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {320, 240}, {639, 479}}) {
    // Checks the whole path from file byte through palette to 16-bit pixel. At (320, 240) the
    // pattern gives 200, its grey is 0xC8C8C8 and the background holds 0xCE59.
    EXPECT_EQ(ctx.read16(data_of(kMenuBackgroundBlock) + 1280 * y + 2 * x), menu_rgb565(grey(menu_pattern(x, y))))
        << x << "," << y;
  }
  EXPECT_TRUE(open_handles().empty());

  // Freeing gives back every block and both list boxes.
  auto& free_sound = fake(FreeSoundSlot.address).returns(1);
  std::vector<int32_t> fonts_freed;
  stand_in(FreeFont, [&](GuestContext&, int32_t slot) {
    fonts_freed.push_back(slot);
    return 1;
  });
  EXPECT_EQ(call(FreeMenuScreenResources), 1);
  ASSERT_EQ(free_sound.count(), 3u);
  EXPECT_EQ(free_sound.calls()[2].arg(1), 3u);
  // The borrowed fonts 5 and 6 must not be freed, since the kit did not load them.
  EXPECT_EQ(fonts_freed, (std::vector<int32_t>{24, 25}));
  EXPECT_EQ(blocks_in_use(), 0);
  EXPECT_EQ(call(DestroyMenuListBox, 0), 0);  // gone already
}

// Neither picture file exists here, yet loading succeeds and still makes all four blocks. A result
// of 1 therefore does not prove that a picture was read.
TEST_F(MenuKitLoadTest, AMissingPictureOrPaletteIsOnlyReported) {
  ASSERT_EQ(call(LoadMenuScreenResources, kText), 1);
  EXPECT_TRUE(screen_palettes.empty());
  EXPECT_EQ(blocks_in_use(), 4);  // picture, both colour tables, background
  EXPECT_TRUE(open_handles().empty());
}

TEST_F(MenuKitLoadTest, APictureOfAnotherSizeIsRefusedBeforeAPixelIsRead) {
  // The picture block starts with the untouched fill, so even one pixel read before the size check
  // would show at the end.
  plant_block(kMenuPictureBlockIndex, kPictureData, kMenuPictureBytes, 640);
  plant32(kMenuPictureBlock, kMenuPictureBlockIndex);
  for (auto [w, h] : {std::pair{800, 600}, {640, 481}, {641, 480}, {320, 240}, {640, -480}}) {
    write_file("d0/odd.bmp", picture_file(w, h < 0 ? -h : h, menu_pattern, grey));
    if (h < 0) {  // a top-down picture
      std::string f = read_file("d0/odd.bmp");
      // The height field is at offset 22, after the file header, the header size and the width. At
      // 640 by -480 the amount of pixel data is right and only the sign gives the picture away.
      f.replace(22, 4, le32(static_cast<uint32_t>(h)));
      write_file("d0/odd.bmp", f);
    }
    EXPECT_EQ(call(LoadMenuPicture, plant_cstr(kOtherText, "odd.bmp")), 0) << w << "x" << h;
    EXPECT_EQ(call(LoadMenuBackground, kOtherText), 0) << w << "x" << h;
  }
  EXPECT_EQ(guest_bytes(kPictureData, kMenuPictureBytes + 64),
            std::string(kMenuPictureBytes + 64, static_cast<char>(kUntouchedByte)));
  EXPECT_TRUE(screen_palettes.empty());
  EXPECT_TRUE(open_handles().empty());
}

TEST_F(MenuKitLoadTest, LoadingAnotherBackgroundRebuildsThePictureColours) {
  write_menu_picture("menu.bmp");
  ASSERT_EQ(call(LoadMenuScreenResources, kText), 1);
  // The same pixels with another palette, so a difference in colour can come only from the
  // palette. Entry 9 is 0x0841 in grey and 0xF001 in the bluish one.
  write_file("d0/second.bmp", picture_file(640, 480, menu_pattern, bluish));
  const uint32_t colours_before = data_of(kMenuPictureColours);
  EXPECT_EQ(ctx.read16(colours_before + 2 * 9), menu_rgb565(grey(9)));

  // Loading just the picture replaces the pixels and the palette but not the 16-bit colour table.
  // A caller who wants matching colours has to go through LoadMenuBackground.
  EXPECT_EQ(call(LoadMenuPicture, plant_cstr(kOtherText, "second.bmp")), 1);
  EXPECT_EQ(ctx.read16(data_of(kMenuPictureColours) + 2 * 9), menu_rgb565(grey(9)));  // not rebuilt
  EXPECT_EQ(call(LoadMenuBackground, kOtherText), 1);
  EXPECT_EQ(ctx.read16(data_of(kMenuPictureColours) + 2 * 9), menu_rgb565(bluish(9)));
  EXPECT_EQ(blocks_in_use(), 4);  // the old colour table went
}

// Resources are loaded in a fixed order: three sounds, then the list boxes, then two fonts. The
// number of recorded loads shows how far each attempt got, and no memory block may be left in use
// after a failure.
TEST_F(MenuKitLoadTest, LoadingStopsAtTheFirstMissingSoundListBoxOrFont) {
  write_menu_picture("menu.bmp");
  struct Case {
    std::string failing;
    size_t loads;
  } cases[] = {{"d8\\click.wav", 1}, {"d8\\word.wav", 3}, {"d4\\menu.fnt", 4}, {"d4\\narrow.fnt", 5}};
  for (const Case& c : cases) {
    loaded.clear();
    failing = c.failing;
    EXPECT_EQ(call(LoadMenuScreenResources, kText), 0) << c.failing;
    EXPECT_EQ(loaded.size(), c.loads) << c.failing;
    EXPECT_EQ(blocks_in_use(), 0) << c.failing;
  }
  // No list box: no font is loaded.
  failing.clear();
  loaded.clear();
  plant32(kCreateWindowExASlot, kCallback + 0x100);
  fake(kCallback + 0x100).returns(0).pops(48);
  EXPECT_EQ(call(LoadMenuScreenResources, kText), 0);
  EXPECT_EQ(loaded.size(), 3u);
}

// ---- menu scripts ----

// The script module in small: LoadScriptFile reads the file into a block,
// RunScript runs its lines, each a command word and numbers, by calling the
// kit; "fail" stops the script with a failure.
class MenuScriptTest : public MenuKitTest {
 protected:
  static constexpr uint32_t kScriptBlockName = 0x08003000u;

  MenuScriptTest() {
    plant_cstr(kScriptBlockName, "script");
    stand_in(LoadScriptFile, [](GuestContext& c, uint32_t block_out, uint32_t path) {
      return load_script_file_whole(c, block_out, path, kScriptBlockName);
    });
    stand_in(RunScript, [this](GuestContext& c, int32_t block) {
      // The block number leads to the text of the whole file, which is then read line by line.
      // Words that are not known commands are passed over.
      std::istringstream lines(guest_text(GetMemBlockPtr(c, block)));
      std::string line;
      while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string command;
        std::vector<int32_t> n;
        words >> command;
        // Reading stops at the first thing that is not a number or at the end of the line. The
        // commands index the list without checking its length, so a script line must give all its
        // numbers.
        for (int32_t v; words >> v;) n.push_back(v);
        if (command == "fail") return 0;
        if (command == "area") SetMenuArea(c, n[0], n[1], n[2], n[3]);
        if (command == "item") {
          auto u = [&](size_t i) { return static_cast<uint32_t>(n[i]); };
          // An item line has eleven numbers: item, font, caption, x, y, the reserved word, four
          // colour codes and the alignment. The result is ignored, so a refused item does not stop
          // the script.
          DefineMenuItemFromScript(c, n[0], n[1], n[2], n[3], n[4], u(5), u(6), u(7), u(8), u(9), n[10]);
        }
        if (command == "label") SetGreenLabelWindow(c, n[0], n[1], n[2], n[3], n[4], n[5], n[6]);
      }
      return 1;
    });
    fake(InitTextWindows.address).does([this](GuestContext&) { steps.push_back("close windows"); });
    fake(ResetTextWindowFocus.address).does([this](GuestContext&) { steps.push_back("reset focus"); });
    fake(HideMarkupSections.address).returns(1).does([this](GuestContext& c) {
      // The count at this moment shows that the old items were freed before the markup was hidden.
      steps.push_back("hide markup, items in use: " + std::to_string(items_in_use(c)));
    });
    stand_in(OpenTextWindowFromDescriptor, [this](GuestContext& c, int32_t n, uint32_t d) {
      steps.push_back("window " + std::to_string(n) + " at " + std::to_string(c.read_i32(d + kWindowX)) + "," +
                      std::to_string(c.read_i32(d + kWindowY)) + ": " +
                      recomp::read_guest_bytes_until_nul(c, d + kWindowText, 64));
      return 1;
    });
    plant_dwords(kMenuFonts, {11, 12, 13, 14, 15});
  }
  int items_in_use(GuestContext& c) {
    int count = 0;
    for (int32_t n = 0; n < kMenuItemCount; ++n) count += c.read32(menu_item(n) + kMenuItemInUse) != 0;
    return count;
  }
  int32_t run(const std::string& name) { return call(RunMenuScript, plant_cstr(kText, name)); }

  std::vector<std::string> steps;
};

TEST_F(MenuScriptTest, AScriptFileBuildsTheMenu) {
  // Two items left from an earlier menu. Number 0 can be defined by the script only if it was
  // freed first, and 29 must be gone at the end because the script does not mention it.
  define(0);
  define(29);
  write_file("lobby.txt",
             "area 40 30 600 400\n"
             "item 0 2 5 10 20 0 1 2 3 4 1\n"
             "item 7 3 6 10 60 0 6 7 0 9 0\n"
             "label 2 1 8 100 200 50 12\n");
  // The label line asks for 100, 200 and the area begins at 40, 30, so its window opens at 140,
  // 230. This works because the area line ran before it.
  ASSERT_EQ(run("lobby.txt"), 1);

  EXPECT_EQ(steps, (std::vector<std::string>{"close windows", "reset focus", "hide markup, items in use: 0",
                                             "window 2 at 140,230: text 8"}));
  EXPECT_EQ(items_in_use(ctx), 2);
  EXPECT_EQ(item(0, kMenuItemCaption), 5u);
  EXPECT_EQ(item(7, kMenuItemFont), 3u);
  EXPECT_EQ(colour(7, 0), call(MenuColourFromCode, 6u));
  EXPECT_EQ(colour(7, 3), 0xFFFF);
  EXPECT_EQ(item(29, kMenuItemInUse), 0u);
  EXPECT_EQ(guest_bytes(kMenuArea, 8), le32(40) + le32(30));
  EXPECT_EQ(blocks_in_use(), 0);
  EXPECT_TRUE(open_handles().empty());
}

TEST_F(MenuScriptTest, AFailingScriptKeepsWhatItDefinedAndItsBlock) {
  define(3);
  // Item 1 is defined twice and item 40 is outside the table, so both extra lines are refused
  // while the script goes on. The line after "fail" is never run, which leaves just one item.
  write_file("broken.txt", "item 1 0 5 0 0 0 1 1 1 1 0\nitem 1 0 6 0 0 0 1 1 1 1 0\nitem 40 0 6 0 0 0 1 1 1 1 0\nfail\n"
                           "item 2 0 5 0 0 0 1 1 1 1 0\n");
  EXPECT_EQ(run("broken.txt"), 0);
  EXPECT_EQ(items_in_use(ctx), 1);
  EXPECT_EQ(item(1, kMenuItemCaption), 5u);  // the second definition was refused
  EXPECT_EQ(blocks_in_use(), 1);

  // A missing script still closes the windows and frees the items.
  steps.clear();
  EXPECT_EQ(run("missing.txt"), 0);
  EXPECT_EQ(items_in_use(ctx), 0);
  // The clean-up comes before the file is opened, so a wrong name leaves an empty menu and not the
  // old one.
  EXPECT_EQ(steps.size(), 3u);
}

}  // namespace
}  // namespace game::exe::test
