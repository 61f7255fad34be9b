// The unit page's panel: requirement rows, the choice's picture set loaded
// once per file name, the price, budget and shortfall colours; and freeing
// the picture set.
#include <cstdio>
#include <vector>

#include "exe/dialogs/info_pages.h"
#include "exe/display/bitmaps.h"
#include "exe/display/display.h"
#include "exe/display/event_messages.h"
#include "exe/display/palette.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/memory_blocks.h"
#include "prep_unit_page_fixture.h"

namespace game::exe::test {
namespace {

// Runs the panel's drawing with the file, memory and text functions replaced by logging ones, so
// rows, file reads, freed blocks and text colours can be checked as lines of the call log.
// DrawUnitClassPanel builds a picture file name from the current choice, compares it with the name
// kept from the last load, and loads a picture set and a palette when they differ.
// FreeUnitPagePicture releases both blocks and forgets the name. The tests share this kept state:
// block numbers, name and tick carry over from one draw to the next within a test.
constexpr uint32_t kDataPath = 0x08300000u;

// Block 7 is the picture set and block 8 its palette throughout. The fields at the end let a test
// make file lookup, reading or freeing fail without replacing the functions again.
class UnitClassPanel : public UnitPageTest {
 protected:
  UnitClassPanel() {
    plant_cstr(kDataPath, "D:");
    plant_cstr(kClassPictureFormat, "%s\\C%d.PIC");
    plant_cstr(kOrderPictureFormat, "%s\\O%d.PIC");
    plant_cstr(kClassPaletteFormat, "%s\\C.BMP");
    plant_cstr(kOrderPaletteFormat, "%s\\O.BMP");
    // Each palette name carries the low byte of its address in decimal, which makes the four
    // distinguishable in the log: 0x4caa28 gives P40, 0x4caa18 P24, 0x4caa08 P8 and 0x4ca9f8 P248.
    for (uint32_t at : {0x4caa28u, 0x4caa18u, 0x4caa08u, 0x4ca9f8u})
      plant_cstr(at, "%s\\P" + std::to_string(at & 0xff) + ".BMP");
    // The game's table gives the four special palettes in reverse order.
    plant_dwords(kClassPaletteTable, {0x45887a, 0x458863, 0x458851, 0x45883a});
    // -1 means that no set is loaded. Together with the empty name below, it makes the first draw
    // load the picture.
    set32(kPrepAnimationSet, -1);
    set32(kPrepAnimationOff, 0);
    plant_cstr(kPrepPictureName, "");

    stand_in(GetMenuBackgroundPixels, [](GuestContext&) { return 0x0b000000u; });
    stand_in(GetMenuBackgroundValue, [](GuestContext&) { return 1280u; });
    stand_in(SetInfoPanelTarget, [](GuestContext&, uint32_t, int32_t) { return 1; });
    stand_in(DrawPanelTextBox, [this](GuestContext&, uint32_t kind, int32_t, int32_t x, int32_t y, uint32_t minimum,
                                      uint32_t value) {
      return logged("row " + std::to_string(kind) + " " + std::to_string(x) + "," + std::to_string(y) + " " +
                    std::to_string(minimum) + "/" + std::to_string(value));
    });
    stand_in(ShowUnitClassInfo, [this](GuestContext&, int32_t n, int32_t, int32_t, int32_t, int32_t, uint32_t) {
      return logged("class info " + std::to_string(n));
    });
    stand_in(ShowOrderInfo, [this](GuestContext&, int32_t n, int32_t, int32_t, int32_t, int32_t, uint32_t) {
      return logged("order info " + std::to_string(n));
    });
    stand_in(GetPathEntry, [](GuestContext&, uint32_t) { return kDataPath; });
    stand_in(FileExists, [this](GuestContext&, uint32_t) { return file_exists; });
    // The block number is written even when read_ok is 0, so a failed read still leaves 7 in the
    // output. Only the result tells the caller of the failure.
    stand_in(ReadFileToBlock, [this](GuestContext& c, uint32_t name, uint32_t out) {
      c.write32(out, 7);
      return logged("read " + recomp::read_guest_cstr(c, name), read_ok);
    });
    stand_in(LoadBitmapPalette, [this](GuestContext& c, uint32_t name, uint32_t, int32_t, int32_t) {
      return logged("palette " + recomp::read_guest_cstr(c, name), read_ok);
    });
    stand_in(BuildPalette16, [](GuestContext& c, uint32_t, uint32_t out, int32_t) {
      c.write32(out, 8);
      return 1;
    });
    // Fixes the pixel format, so the colours expected by the tests are RGB565 values: ffff is
    // white, f800 red.
    stand_in(IsRgb565, [](GuestContext&) { return 1; });
    // failing_block makes one block fail while others still follow free_ok. That is how a test
    // reaches the second of two frees and fails there.
    stand_in(FreeMemBlock, [this](GuestContext&, int32_t n) {
      return logged("free " + std::to_string(n), n == failing_block ? 0 : free_ok);
    });
    stand_in(DrawEventMessage, [this](GuestContext&, uint32_t, int32_t, int32_t) { return logged("event message"); });
    stand_in(DismissEventMessage, [this](GuestContext&) { return logged("event script"); });
    stand_in(DrawUnitStateTexts, [](GuestContext&, int32_t, int32_t, int32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                    uint32_t, uint32_t, uint32_t, uint32_t) { return 1; });
    stand_in(DrawUnitStatsBlock, [](GuestContext&, int32_t, int32_t, int32_t, uint32_t, int32_t, uint32_t, int32_t,
                                    int32_t, uint32_t, uint32_t, uint32_t, int32_t, int32_t, uint32_t,
                                    uint32_t) { return 1; });
    stand_in(DrawUnitBarsBlock, [this](GuestContext&, int32_t x, int32_t y, uint32_t a, uint32_t b, uint32_t n,
                                       uint32_t) {
      return logged("bars " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(a) + " " +
                    std::to_string(b) + " " + std::to_string(n));
    });
    stand_in(DrawUnitValueText, [](GuestContext&, int32_t, int32_t, int32_t, int32_t) { return 1; });
    stand_in(DrawUnitDetailPanel, [](GuestContext&, uint32_t, uint32_t, int32_t, int32_t, int32_t, int32_t) {});
    stand_in(SetFontTarget, [](GuestContext&, int32_t, uint32_t, int32_t) { return 1; });
    stand_in(DrawFontText, [this](GuestContext& c, int32_t, uint32_t text, int32_t x, int32_t y, uint32_t,
                                  uint32_t colour, uint32_t shade, uint32_t, uint32_t, int32_t) {
      char line[64];
      std::snprintf(line, sizeof line, "text %s %d,%d %04x %04x", recomp::read_guest_cstr(c, text).c_str(), x, y,
                    colour, shade);
      return logged(line);
    });

    add_class(0, "RECRUIT", 1, 0);
    // Against the attributes planted below, the scout is short in the first one only, 3 of 5; the
    // second is met exactly, 6 of 6. The total shortfall is 2.
    add_class(3, "SCOUT", 1, 100, {5, 6, 0, 0});
    plant8(unit_class_record(3) + prep::kClassPicture, 4);
    set32(kPrepClassChoice, 3);
    set_attributes({3, 6, 1, 1, 2, 2});
  }

  int32_t file_exists = 1;
  int32_t free_ok = 1;
  // Block numbers here are positive, so -1 matches none.
  int32_t failing_block = -1;
  int32_t read_ok = 1;
};

// Rows are logged as minimum/unit value. The attributes 0 to 5 are drawn top to bottom, 42 pixels
// apart, as kinds 3, 0, 1, 4, 5, 2, so the kind is not the attribute's index. A class holds four
// minimums and its last two rows show 0; an order record holds six.
TEST_F(UnitClassPanel, RowsCompareTheUnitWithTheChoice) {
  call(DrawUnitClassPanel);
  EXPECT_TRUE(called("row 3 340,110 5/3"));
  EXPECT_TRUE(called("row 0 340,152 6/6"));
  EXPECT_TRUE(called("row 1 340,194 0/1"));
  EXPECT_TRUE(called("row 4 340,236 0/1"));
  EXPECT_TRUE(called("row 5 340,278 0/2"));  // a class has no minimum here
  EXPECT_TRUE(called("row 2 340,320 0/2"));
  EXPECT_TRUE(called("class info 3"));

  set32(kPrepUnitPageMode, 2);
  add_order(6, "CLIMB", 1, 10, {1, 2, 3, 4, 5, 6});
  set32(kPrepOrderChoice, 6);
  calls.clear();
  call(DrawUnitClassPanel);
  EXPECT_TRUE(called("row 3 340,110 1/3"));
  EXPECT_TRUE(called("row 0 340,152 2/6"));
  EXPECT_TRUE(called("row 1 340,194 3/1"));
  EXPECT_TRUE(called("row 4 340,236 4/1"));
  EXPECT_TRUE(called("row 5 340,278 5/2"));
  EXPECT_TRUE(called("row 2 340,320 6/2"));
  EXPECT_TRUE(called("order info 6"));
}

// The block describes the class the unit has now, 6, and not the choice on the page, which is
// still 3.
TEST_F(UnitClassPanel, TheStatsBlockTakesTheUnitsClassRecord) {
  std::vector<uint32_t> args;
  stand_in(DrawUnitStatsBlock, [&](GuestContext&, int32_t font, int32_t x, int32_t y, uint32_t cls, int32_t weapon,
                                   uint32_t name, int32_t amount, int32_t max_amount, uint32_t used, uint32_t second,
                                   uint32_t badge, int32_t move_cost, int32_t damage, uint32_t rule, uint32_t attack) {
    args = {static_cast<uint32_t>(font), static_cast<uint32_t>(x), static_cast<uint32_t>(y), cls,
            static_cast<uint32_t>(weapon), name, used, badge, static_cast<uint32_t>(move_cost),
            static_cast<uint32_t>(damage), rule, attack};
    (void)amount, (void)max_amount, (void)second;
    return 1;
  });
  plant8(unit() + kUnitClassIndex, 6);
  add_class(6, "SIX", 1, 0);
  const uint32_t r = unit_class_record(6);
  // Each byte is planted as its own offset plus 100, so a value read from the wrong place shows up
  // as a wrong number. The expected 155, for instance, comes from offset 55.
  for (uint32_t at : {kClassWeaponKind, kClassMoveCost, kClassDamage, kClassTransitionRule, kClassAttackCost})
    plant8(r + at, static_cast<uint8_t>(at + 100));
  plant8(unit() + kUnitRecoveryCounter, 21);
  plant8(unit() + kUnitStatusCountdown, 4);
  call(DrawUnitClassPanel);
  // The name is passed as an address inside the class record, not as a copied text. The three
  // arguments left out of the list are not checked.
  EXPECT_EQ(args, (std::vector<uint32_t>{10, 89, 290, 6, 155, r + kClassName, 21, 4, 160, 149, 159, 165}));
}

// The kept file name decides about loading, not the class number. Class 5 with picture 4 gives the
// same C4.PIC as the scout, so nothing is freed or read until its picture changes.
TEST_F(UnitClassPanel, PictureSetIsLoadedOncePerName) {
  call(DrawUnitClassPanel);
  EXPECT_TRUE(called("read D:\\C4.PIC"));
  EXPECT_TRUE(called("palette D:\\C.BMP"));
  EXPECT_EQ(get32(kPrepAnimationSet), 7);
  EXPECT_EQ(get32(kPrepAnimationPalette), 8);
  EXPECT_EQ(recomp::read_guest_cstr(ctx, kPrepPictureName), "D:\\C4.PIC");

  // The same name again, also for another class with the same picture.
  set32(kPrepAnimationTick, 9);
  add_class(5, "RIDER", 1, 0);
  plant8(unit_class_record(5) + prep::kClassPicture, 4);
  set32(kPrepClassChoice, 5);
  calls.clear();
  call(DrawUnitClassPanel);
  EXPECT_FALSE(called("free 7"));
  EXPECT_FALSE(called("read D:\\C4.PIC"));
  // A load sets the tick to 0, so the 9 still being there shows that the animation ran on
  // undisturbed.
  EXPECT_EQ(get32(kPrepAnimationTick), 9);

  // A new picture frees the old one first.
  plant8(unit_class_record(5) + prep::kClassPicture, 14);
  calls.clear();
  call(DrawUnitClassPanel);
  EXPECT_TRUE(called("free 7"));
  EXPECT_TRUE(called("free 8"));
  EXPECT_TRUE(called("read D:\\C14.PIC"));
  EXPECT_TRUE(called("palette D:\\P8.BMP"));  // entry 1 of the table: 0x4caa08
  EXPECT_EQ(get32(kPrepAnimationTick), 0);
}

// In page mode 2 the picture number comes from the order record and goes through the order
// formats. The bars show the unit's own strength, second strength and advance count, in that
// order.
TEST_F(UnitClassPanel, TheOrderListTakesTheRecordsPictureAndTheUnitsBars) {
  add_order(2, "CLIMB", 1, 60);
  plant8(kOrderRecordTable + kOrderRecordSize * 2 + prep::kOrderPicture, 9);
  set32(kPrepOrderChoice, 2);
  set32(kPrepUnitPageMode, 2);
  plant8(unit() + kUnitStrength, 31);
  plant8(unit() + kUnitSecondStrength, 47);
  plant8(unit() + prep::kUnitAdvanceCount, 3);
  call(DrawUnitClassPanel);
  EXPECT_TRUE(called("read D:\\O9.PIC"));
  EXPECT_TRUE(called("palette D:\\O.BMP"));
  EXPECT_TRUE(called("order info 2"));
  EXPECT_TRUE(called("bars 275,278 31 47 3"));
}

// Pictures 13 to 16 index the palette table as picture - 13: 13 takes entry 0 and 16 takes entry
// 3. Numbers outside that range use the common class palette, which the two neighbours 12 and 17
// check.
TEST_F(UnitClassPanel, EachSpecialPictureTakesItsOwnPalette) {
  add_class(5, "RIDER", 1, 0);
  set32(kPrepClassChoice, 5);
  // Pictures 12 and 17 lie just outside the special ones.
  const std::pair<uint8_t, std::string> cases[] = {
      {12, "D:\\C.BMP"},   {13, "D:\\P248.BMP"}, {14, "D:\\P8.BMP"},
      {15, "D:\\P24.BMP"}, {16, "D:\\P40.BMP"},  {17, "D:\\C.BMP"},
  };
  for (const auto& [picture, palette] : cases) {
    plant8(unit_class_record(5) + prep::kClassPicture, picture);
    calls.clear();
    call(DrawUnitClassPanel);
    EXPECT_TRUE(called("palette " + palette)) << int{picture};
  }
}

// When no load takes place, the name must stay empty and the set -1. A name kept without its
// picture would make later draws believe that it is loaded.
TEST_F(UnitClassPanel, MissingOrUnfittingPictureLoadsNothing) {
  file_exists = 0;
  call(DrawUnitClassPanel);
  EXPECT_FALSE(called("read D:\\C4.PIC"));
  EXPECT_EQ(recomp::read_guest_cstr(ctx, kPrepPictureName), "");
  EXPECT_EQ(get32(kPrepAnimationSet), -1);

  // A file name longer than the name buffer is not taken.
  file_exists = 1;
  plant_cstr(kDataPath, std::string(300, 'D'));
  call(DrawUnitClassPanel);
  EXPECT_EQ(get32(kPrepAnimationSet), -1);
  EXPECT_EQ(recomp::read_guest_cstr(ctx, kPrepPictureName), "");
  // The byte right behind the buffer is still 0, so the long name was not written past the end.
  EXPECT_EQ(ctx.read8(kPrepPictureName + kPrepPictureNameSize), 0);

  // A name of the buffer's size has no room for its end; one less fits.
  plant_cstr(kDataPath, std::string(kPrepPictureNameSize - 7, 'D'));
  // The ending \C4.PIC has 7 characters. With size - 7 before it the name fills the whole buffer
  // and the terminator has no place; with size - 8 the terminator takes the last byte.
  call(DrawUnitClassPanel);
  EXPECT_EQ(get32(kPrepAnimationSet), -1);
  EXPECT_EQ(recomp::read_guest_cstr(ctx, kPrepPictureName), "");
  plant_cstr(kDataPath, std::string(kPrepPictureNameSize - 8, 'D'));
  call(DrawUnitClassPanel);
  EXPECT_EQ(get32(kPrepAnimationSet), 7);
  EXPECT_EQ(recomp::read_guest_cstr(ctx, kPrepPictureName), std::string(kPrepPictureNameSize - 8, 'D') + "\\C4.PIC");
  // Set and name go back to the unloaded state. Otherwise the following draw could skip the read
  // because of what was loaded before, and not because the animation is off.
  set32(kPrepAnimationSet, -1);
  plant_cstr(kPrepPictureName, "");
  // While the event message is shown nothing is loaded.
  plant_cstr(kDataPath, "D:");
  set32(kPrepAnimationOff, 1);
  calls.clear();
  call(DrawUnitClassPanel);
  EXPECT_FALSE(called("read D:\\C4.PIC"));
  EXPECT_TRUE(called("event message"));
  EXPECT_TRUE(called("event script"));
}

TEST_F(UnitClassPanel, AnUnreadableSetIsNotReadAgain) {
  // Picture set and palette exist but can't be read: the steps go on, and
  // the name is kept, so the next redraw doesn't try again.
  read_ok = 0;
  // A tick other than 0 shows whether the steps after the failed read still ran: they must reset
  // it.
  set32(kPrepAnimationTick, 9);
  call(DrawUnitClassPanel);
  EXPECT_TRUE(called("read D:\\C4.PIC"));
  EXPECT_TRUE(called("palette D:\\C.BMP"));
  EXPECT_EQ(get32(kPrepAnimationPalette), 8);
  EXPECT_EQ(get32(kPrepAnimationTick), 0);
  EXPECT_EQ(recomp::read_guest_cstr(ctx, kPrepPictureName), "D:\\C4.PIC");
  calls.clear();
  call(DrawUnitClassPanel);
  EXPECT_FALSE(called("read D:\\C4.PIC"));
}

// The budget is training / 12, here 23 / 12 = 1. The shortfall of 2 is above it and is drawn in
// red with a dark red shade, while a price equal to the balance stays white.
TEST_F(UnitClassPanel, PriceBudgetAndShortfallColours) {
  // Two points short of the scout: 3 of 5.
  balance = 100;
  plant8(unit() + kUnitSecondStrength, 23);  // a budget of 1
  call(DrawUnitClassPanel);
  EXPECT_TRUE(called("text 100 521,290 ffff 0000"));
  EXPECT_TRUE(called("text 1 304,349 ffff 6b6d"));
  EXPECT_TRUE(called("text 2 521,305 f800 5800"));

  balance = 99;
  // One point short of 5 is now within the budget of 1, so the shortfall turns white. The price
  // turns red on its own, as 99 is below 100: the two colours don't depend on each other.
  set_attributes({4});
  calls.clear();
  call(DrawUnitClassPanel);
  EXPECT_TRUE(called("text 100 521,290 f800 0000"));
  EXPECT_TRUE(called("text 1 521,305 ffff 6b6d"));
}

// The set is freed before the palette, and the set number and name are cleared just when both
// frees have succeeded. After a failure at either block they keep their old values, 7 and OLD
// here.
TEST_F(UnitClassPanel, FreeingStopsAtAFailedFree) {
  set32(kPrepAnimationSet, 7);
  set32(kPrepAnimationPalette, 8);
  plant_cstr(kPrepPictureName, "OLD");
  free_ok = 0;
  call(FreeUnitPagePicture);
  EXPECT_EQ(calls, (std::vector<std::string>{"free 7"}));
  EXPECT_EQ(get32(kPrepAnimationSet), 7);
  EXPECT_EQ(recomp::read_guest_cstr(ctx, kPrepPictureName), "OLD");

  // A failed free of the palette stops there too.
  free_ok = 1;
  failing_block = 8;
  calls.clear();
  call(FreeUnitPagePicture);
  EXPECT_EQ(calls, (std::vector<std::string>{"free 7", "free 8"}));
  EXPECT_EQ(get32(kPrepAnimationSet), 7);
  EXPECT_EQ(recomp::read_guest_cstr(ctx, kPrepPictureName), "OLD");

  failing_block = -1;
  call(FreeUnitPagePicture);
  EXPECT_EQ(get32(kPrepAnimationSet), -1);
  EXPECT_EQ(recomp::read_guest_cstr(ctx, kPrepPictureName), "");
}

}  // namespace
}  // namespace game::exe::test
