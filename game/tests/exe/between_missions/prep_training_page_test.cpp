// The training list: one name field per entry of the level range in a grid
// of two columns, coloured by whether the unit could take the entry now, and
// the drawn icons, prices, shortfalls and frame lines in the same cells.
#include <cstdio>
#include <vector>

#include "exe/display/display.h"
#include "exe/display/primitives.h"
#include "prep_unit_page_fixture.h"

namespace game::exe::test {
namespace {

class TrainingList : public UnitPageTest {
 protected:
  TrainingList() {
    plant_cstr(kTrainingOwnedFormat, "[%s]");
    stand_in(SetTextWindowText, [this](GuestContext& c, int32_t n, int32_t font, uint32_t text, int32_t x, int32_t y,
                                       int32_t, int32_t, uint32_t c1, uint32_t c2, uint32_t c3) {
      char line[96];
      std::snprintf(line, sizeof line, "field %d font %d %s %d,%d %04x %04x %04x", n, font,
                    recomp::read_guest_cstr(c, text).c_str(), x, y, c1, c2, c3);
      fields.push_back(line);
      // The line is recorded before the answer is chosen, so a refused field still counts in
      // fields.
      return n == failing_field ? 0 : 1;
    });
    stand_in(GetMenuBackgroundPixels, [](GuestContext&) { return 0x0b000000u; });
    stand_in(GetMenuBackgroundValue, [](GuestContext&) { return 1280u; });
    stand_in(SetInfoPanelTarget, [](GuestContext&, uint32_t, int32_t) { return 1; });
    stand_in(DrawPanelIconA, [this](GuestContext&, int32_t x, int32_t y, int32_t f) {
      return logged("icon A " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(f));
    });
    stand_in(DrawPanelIconB, [this](GuestContext&, int32_t x, int32_t y, int32_t f) {
      return logged("icon B " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(f));
    });
    stand_in(SetFontTarget, [](GuestContext&, int32_t, uint32_t, int32_t) { return 1; });
    stand_in(DrawFontText, [this](GuestContext& c, int32_t, uint32_t text, int32_t x, int32_t y, uint32_t reserved,
                                  uint32_t colour1, uint32_t colour2, uint32_t a, uint32_t b, int32_t align) {
      // These arguments are the same for all texts of the page, so they are checked here once and
      // left out of the logged line.
      EXPECT_EQ((std::vector<uint32_t>{reserved, colour1, colour2, a, b, static_cast<uint32_t>(align)}),
                (std::vector<uint32_t>{0, 0xa4b0, 0x5a87, 0, 0, 0}));
      return logged("text " + recomp::read_guest_cstr(c, text) + " " + std::to_string(x) + "," + std::to_string(y));
    });
    stand_in(DrawLine, [this](GuestContext&, uint32_t, int32_t x, int32_t y, uint32_t direction, int32_t length,
                              uint32_t, int32_t, int32_t) {
      log("line " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(direction) + " " +
          std::to_string(length));
    });
    stand_in(IsRgb565, [](GuestContext&) { return 1; });
    // Bank texts lie 64 bytes apart, so these are numbers 91 and 92. The number follows the
    // trailing space directly, as in "cost 51".
    plant_cstr(kBankTexts + 64 * 91, "need ");
    plant_cstr(kBankTexts + 64 * 92, "cost ");
    set_levels(1, 3);
  }

  std::vector<std::string> fields;
  // -1 matches no field, as the page's fields are numbered from 4.
  int32_t failing_field = -1;
};

TEST_F(TrainingList, GridOfTwentyOneOrderRecords) {
  // Mode 2 lists order records; the fixture starts in mode 1, which lists classes.
  set32(kPrepUnitPageMode, 2);
  for (uint32_t r = 0; r < 21; ++r) add_order(r, "R" + std::to_string(r), 2, 0);
  ASSERT_EQ(call(OpenTrainingListPage), 1);
  ASSERT_EQ(fields.size(), 21u);
  // Entry i gets field 4 + i at x = 140 + 250 * (i % 2) and y = 70 + 35 * (i / 2). For i = 20 that
  // is field 24 at 140, 70 + 350 = 420.
  EXPECT_EQ(fields[0], "field 4 font 10 R0 140,70 ffff a514 5acb");
  EXPECT_EQ(fields[1], "field 5 font 10 R1 390,70 ffff a514 5acb");
  EXPECT_EQ(fields[2], "field 6 font 10 R2 140,105 ffff a514 5acb");
  EXPECT_EQ(fields[20], "field 24 font 10 R20 140,420 ffff a514 5acb");  // column 0 of row 10
  EXPECT_EQ(get32(kPrepPage), 5);
  EXPECT_EQ(ctx.read32(kMenuRedrawCallback), DrawTrainingListPage.address);
  // The press is the last call logged, after the page has been built.
  EXPECT_EQ(calls.back(), "press");

  call(DrawTrainingListPage);
  // Drawn parts hang off the field's position. The third entry's field is at 140,105, so its icon
  // is at 140 - 30, 105 + 10 and its numbers at y = 105 + 29 = 134. Moving the field grid means
  // moving these too.
  EXPECT_TRUE(called("icon A 110,115 0"));  // the third entry: drawn row 134
  EXPECT_TRUE(called("text cost 0 140,134"));
  EXPECT_TRUE(called("text need 0 200,134"));
  EXPECT_TRUE(called("line 137,122 1 180"));
  EXPECT_TRUE(called("line 137,107 3 30"));
  EXPECT_TRUE(called("text cost 0 140,449"));  // the 21st
}

TEST_F(TrainingList, NamesColouredByAvailability) {
  set32(kPrepUnitPageMode, 2);
  set_attributes({0, 0, 0, 0, 0, 0});
  // All attributes are 0 and a missing point costs 12, so 24 covers a minimum of 2 exactly, while
  // a minimum of 3 would need 36.
  plant8(unit() + kUnitSecondStrength, 24);
  balance = 50;
  add_order(0, "FIRST", 1, 10);
  add_order(1, "HELD", 1, 10);
  // One above the balance. FAIR costs exactly 50 and passes, so the limit itself is still
  // affordable.
  add_order(2, "DEAR", 1, 51);
  add_order(3, "HARD", 1, 50, {0, 0, 3});
  add_order(4, "FAIR", 1, 50, {0, 2});
  // The flag byte has the same index as the order record, so this makes record 1 the unit's own.
  // HELD then gets the bracketed format and font 11 in place of 10.
  plant8(unit() + kUnitOrderFlags + 1, 1);
  call(OpenTrainingListPage);
  ASSERT_EQ(fields.size(), 5u);
  EXPECT_EQ(fields[0], "field 4 font 10 FIRST 140,70 c800 6000 2800");  // barred by record 1
  EXPECT_EQ(fields[1], "field 5 font 11 [HELD] 390,70 c800 6000 2800");
  EXPECT_EQ(fields[2], "field 6 font 10 DEAR 140,105 c800 6000 2800");
  EXPECT_EQ(fields[3], "field 7 font 10 HARD 390,105 c800 6000 2800");
  EXPECT_EQ(fields[4], "field 8 font 10 FAIR 140,140 ffff a514 5acb");  // 12 x 2 = 24 passes
  EXPECT_EQ(bank[155], "50");
  // The points the unit can still pay for: 24 / 12 = 2.
  EXPECT_EQ(bank[156], "2");
  // The drawn prices are the records' own.
  call(DrawTrainingListPage);
  EXPECT_TRUE(called("text cost 10 140,99"));
  EXPECT_TRUE(called("text cost 51 140,134"));
  EXPECT_TRUE(called("text cost 50 390,134"));
}

TEST_F(TrainingList, AClassMustBeBothAffordableAndTrainable) {
  set_attributes({0, 0, 0, 0, 0, 0});
  plant8(unit() + kUnitSecondStrength, 24);
  balance = 50;
  // DEAR fails on its price alone, 60 against 50, and HARD on its minimum alone, 3 x 12 = 36
  // against 24. Dropping either check would therefore turn one of them white.
  add_class(5, "DEAR", 1, 60);
  add_class(6, "HARD", 1, 0, {3});
  add_class(7, "EVEN", 1, 50, {2});
  call(OpenTrainingListPage);
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0], "field 4 font 10 DEAR 140,70 f800 6000 2800");
  EXPECT_EQ(fields[1], "field 5 font 10 HARD 390,70 f800 6000 2800");
  EXPECT_EQ(fields[2], "field 6 font 10 EVEN 140,105 ffff a514 5acb");  // 12 x 2 = 24 passes
  call(DrawTrainingListPage);
  EXPECT_TRUE(called("text cost 60 140,99"));
  EXPECT_TRUE(called("text cost 50 140,134"));
}

TEST_F(TrainingList, ClassesOfTheRangeAndTheUnitsOwnClass) {
  add_class(0, "OWN", 1, 0);
  // Level 9 is outside 1..3. The entry leaves no gap: OTHER, though class 5, takes the second cell
  // and field 5.
  add_class(4, "SKIP", 9, 0);
  add_class(5, "OTHER", 1, 0);
  // The division rounds down: 119 / 12 gives 9, and 120 / 12 gives 10 further on.
  plant8(unit() + kUnitSecondStrength, 119);
  call(OpenTrainingListPage);
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0], "field 4 font 11 [OWN] 140,70 f800 6000 2800");
  EXPECT_EQ(fields[1], "field 5 font 10 OTHER 390,70 ffff a514 5acb");
  EXPECT_EQ(bank[156], "9");
  plant8(unit() + kUnitSecondStrength, 120);
  call(OpenTrainingListPage);
  EXPECT_EQ(bank[156], "10");
}

TEST_F(TrainingList, EmptyRangeAndFailedField) {
  add_class(5, "OTHER", 1, 0);
  add_class(6, "MORE", 1, 0);
  // A low bound above the high one matches no level. That is an empty page and not a failure, so
  // the opener still answers 1 and redraws.
  set_levels(3, 1);
  EXPECT_EQ(call(OpenTrainingListPage), 1);
  EXPECT_TRUE(fields.empty());
  EXPECT_TRUE(called("redraw"));
  calls.clear();
  call(DrawTrainingListPage);
  EXPECT_EQ(calls, (std::vector<std::string>{"backdrop 1"}));

  set_levels(1, 1);
  // Field 4 is the first one, so its refusal has to stop the second entry, the redraw and the
  // press.
  failing_field = 4;
  calls.clear();
  EXPECT_EQ(call(OpenTrainingListPage), 0);
  EXPECT_EQ(fields.size(), 1u);  // the first field only
  EXPECT_FALSE(called("redraw"));
  EXPECT_FALSE(called("press"));

  // A failed script ends the opener before the first field. The page word still reads 5
  // afterwards: a failure does not put it back.
  script_ok = 0;
  fields.clear();
  EXPECT_EQ(call(OpenTrainingListPage), 0);
  EXPECT_TRUE(fields.empty());
  EXPECT_EQ(get32(kPrepPage), 5);
}

}  // namespace
}  // namespace game::exe::test
