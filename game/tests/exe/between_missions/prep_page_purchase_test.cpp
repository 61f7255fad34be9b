// The purchase window: offer rows by category and add-on, prices in whole
// tens against the balance, the tab lines, and the commands that buy an
// offer or change the category.
#include <array>

#include "exe/display/display.h"
#include "exe/display/fonts.h"
#include "exe/display/primitives.h"
#include "exe/mission/info_panels.h"
#include "exe/rules/unit_rules.h"
#include "exe/units/units.h"
#include "prep_page_fixture.h"

namespace game::exe::test {
namespace {

// Checks drawing and commands of the purchase window against faked game functions and tables
// planted in guest memory. A draw turns the category, the add-on variant and the balance into five
// offer ids, five unit records and the open or closed row windows, which the tests read back. A
// command goes from a window number through the planted byte table to a slot, and from there to a
// body address. Fakes write to two logs: `lines` for lines drawn, and the base fixture's `calls`
// for texts, captions, builds, stores and page changes. Tests that compare a log exactly after an
// earlier draw or command therefore clear it first.
class PurchaseWindow : public PrepPageTest {
 protected:
  PurchaseWindow() {
    // Tab and row case blocks, in code order for categories 0..4.
    plant_dwords(kPurchaseTabTable, {0x456500, 0x456510, 0x456520, 0x456530, 0x456540});
    plant_dwords(kPurchaseRowTable, {0x456600, 0x456610, 0x456620, 0x456630, 0x456640});
    // Window slots: 0..4 rows, 5..9 tabs 0..4, 10 back, the rest the exit.
    plant_dwords(kPurchasePageTable, {0x45bb3f, 0x45bc80, 0x45bc14, 0x45bc2f, 0x45bc4a, 0x45bc65, 0x45bc03, 0x45bda3});
    // The order of the next four steps matters: the thirty windows first get slot 7, the exit, and
    // the later plants then overwrite windows 0 to 10. Done last, this fill would turn the rows
    // and tabs into exits.
    for (int32_t w = 0; w < 30; ++w) plant8(kPurchasePageBytes + w, 7);
    for (int32_t w = 0; w < 5; ++w) plant8(kPurchasePageBytes + w, 0);
    // Windows 5..9 map to slots 1..5, so window 7 gets 7 - 4 = 3, the body at 0x45bc2f that
    // selects category 2.
    for (int32_t w = 5; w < 10; ++w) plant8(kPurchasePageBytes + w, static_cast<uint8_t>(w - 4));
    plant8(kPurchasePageBytes + 10, 6);
    plant_cstr(kPrepOfferLabelFormat, "%s");
    // Bank texts are 64 bytes apart, so this is text 92, the label that the price test expects
    // beside an offer.
    plant_cstr(kBankTexts + 64 * 92, "worth");

    stand_in(GetMenuBackgroundPixels, [](GuestContext&) { return kPrepBackground; });
    stand_in(GetMenuBackgroundValue, [](GuestContext&) { return 1280u; });
    stand_in(IsRgb565, [](GuestContext&) { return 1; });
    stand_in(GetFont, [](GuestContext&, int32_t n) { return n; });
    // The fixed width of 33 comes back as the length of the line drawn under a unit's name, "131
    // 191 1 33 38066" for row 2.
    stand_in(MeasureFontText, [](GuestContext& c, int32_t, uint32_t, uint32_t out) {
      c.write32(out, 33);
      return 1;
    });
    // Recorded as "x y direction length colour" and kept out of `calls`, so that checks on exact
    // call lists are not upset by line drawing.
    stand_in(DrawLine, [this](GuestContext&, uint32_t, int32_t x, int32_t y, uint32_t d, int32_t n, uint32_t colour,
                              int32_t, int32_t) {
      lines.push_back(std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(d) + " " + std::to_string(n) +
                      " " + std::to_string(colour));
    });
    stand_in(SetInfoPanelTarget, [](GuestContext&, uint32_t, int32_t) { return 1; });
    stand_in(DrawUnitCaption, [this](GuestContext& c, int32_t, int32_t x, int32_t y, uint32_t unit) {
      return logged("caption " + recomp::read_guest_cstr(c, unit) + " " + std::to_string(x) + " " + std::to_string(y));
    });
    stand_in(DrawUnitStateTexts, [](GuestContext&, int32_t, int32_t, int32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                    uint32_t, uint32_t, uint32_t, uint32_t) { return 1; });
    stand_in(DrawUnitStatsBlock, [](GuestContext&, int32_t, int32_t, int32_t, uint32_t, int32_t, uint32_t, int32_t,
                                    int32_t, uint32_t, uint32_t, uint32_t, int32_t, int32_t, uint32_t, uint32_t) { return 1; });
    stand_in(DrawUnitValueText, [](GuestContext&, int32_t, int32_t, int32_t, int32_t) { return 1; });
    stand_in(DrawUnitDetailPanel, [](GuestContext&, uint32_t, uint32_t, int32_t, int32_t, int32_t, int32_t) {});
    // Two constant fakes are needed because the functions below differ in return type, one byte
    // against a full word. The value 1 reappears as both amounts in the stats block test.
    const auto byte_one = [](GuestContext&, uint32_t) -> uint8_t { return 1; };
    const auto word_one = [](GuestContext&, uint32_t) { return 1u; };
    stand_in(GetUnitStrengthLevel, byte_one);
    stand_in(GetUnitMoveRange, byte_one);
    stand_in(GetTypeValuePlusStrength, word_one);
    stand_in(GetUnitClassValue, word_one);
    stand_in(GetUnitStateCode, word_one);
    stand_in(GetUnitStateCode2, word_one);
    stand_in(GetUnitCounterFlag, word_one);
    stand_in(DrawFontText, [this](GuestContext& c, int32_t, uint32_t text, int32_t x, int32_t y, uint32_t, uint32_t colour,
                                  uint32_t, uint32_t, uint32_t, int32_t) {
      return logged("text " + recomp::read_guest_cstr(c, text) + " " + std::to_string(x) + " " + std::to_string(y) +
                    " " + std::to_string(colour));
    });
    // The catalogue: entry n is unit "Un" priced `price`.
    stand_in(BuildTemplateUnit, [this](GuestContext& c, uint32_t unit, uint32_t id, uint32_t price_out, uint32_t) {
      // The id goes into the name, so a test can tell from a record's text which catalogue entry
      // was built there. The price is the same for each id and is read at call time, so a test may
      // change it between draws.
      recomp::write_guest_cstr(c, unit, "U" + std::to_string(id));
      c.write8(unit + kUnitInUse, 1);
      c.write32(price_out, static_cast<uint32_t>(price));
      log("build " + std::to_string(id));
      return 1;
    });
    // The worth is read here, from the record handed over, because this is the point at which a
    // purchase leaves the window's code. Setting `store_ok` to 0 plays a roster that refuses the
    // unit.
    stand_in(AddUnitToRoster, [this](GuestContext& c, int32_t r, uint32_t unit) {
      stored_worth = c.read8(unit + kUnitRosterValue2);
      return logged("store " + std::to_string(r) + " " + recomp::read_guest_cstr(c, unit), store_ok);
    });
    stand_in(OpenRosterPage, [this](GuestContext&) { return logged("roster page"); });
  }

  // Reads the ids as signed words, since -1 marks a row without an offer.
  std::vector<int32_t> offer_ids() {
    std::vector<int32_t> ids;
    for (uint32_t r = 0; r < 5; ++r) ids.push_back(ctx.read_i32(kPrepOfferIds + 4 * r));
    return ids;
  }

  std::vector<std::string> lines;
  int32_t price = 100;
  int32_t store_ok = 1;
  // Worth in tens, held in one byte: a price of 1239 is stored as 123.
  uint8_t stored_worth = 0;
};

// The id is mostly ten times the category plus the row, but the add-on's fifth offer in category 3
// is 35, not 34. Category 0 has three offers without the add-on and four with it, while category 4
// fills its five rows without it. Categories outside 0..4 must leave the five ids at -1, which
// also shows that ids from the draw before are wiped.
TEST_F(PurchaseWindow, RowsByCategoryAndAddOn) {
  struct Case {
    int32_t category, variant;
    std::vector<int32_t> ids;
  };
  const std::vector<Case> cases = {
      {0, 0, {0, 1, 2, -1, -1}},     {0, 1, {0, 1, 2, 3, -1}},      {1, 0, {10, 11, 12, 13, -1}},
      {1, 1, {10, 11, 12, 13, 14}}, {2, 1, {20, 21, 22, 23, -1}},  {3, 0, {30, 31, 32, 33, -1}},
      {3, 1, {30, 31, 32, 33, 35}}, {4, 0, {40, 41, 42, 43, 44}},  {5, 1, {-1, -1, -1, -1, -1}},
      {-1, 1, {-1, -1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    plant32(kPrepPurchaseCategory, static_cast<uint32_t>(c.category));
    variant = c.variant;
    call(DrawPurchaseWindow);
    EXPECT_EQ(offer_ids(), c.ids) << c.category << " " << c.variant;
    // Each row's offer is built in its own record of the offers' table.
    for (uint32_t r = 0; r < 5; ++r) {
      // An empty row builds nothing, so its record may still hold a unit from an earlier case.
      if (c.ids[r] == -1) continue;
      EXPECT_EQ(recomp::read_guest_cstr(ctx, kPrepOfferUnits + kUnitRecordSize * r), "U" + std::to_string(c.ids[r]))
          << c.category << " row " << r;
    }
  }
  // Category 4 filled five rows in the loop above and the price is now 0, so only the negative
  // balance can be what empties them.
  balance = -1;
  plant32(kPrepPurchaseCategory, 4);
  price = 0;
  call(DrawPurchaseWindow);
  EXPECT_EQ(offer_ids(), (std::vector<int32_t>{-1, -1, -1, -1, -1})) << "a negative balance buys nothing";
}

// The last digit of a price is dropped before it is shown or compared: 1239 / 10 = 123, so the
// offer costs 1230. A balance of 1230 is enough although it is below 1239, and 1229 is one short.
TEST_F(PurchaseWindow, PricesCountInWholeTens) {
  plant32(kPrepPurchaseCategory, 0);
  price = 1239;
  for (auto [money, open] : {std::pair{1230, 1u}, {1229, 0u}}) {
    balance = money;
    // Without this the first pass's text could satisfy the check of the second.
    calls.clear();
    call(DrawPurchaseWindow);
    // In RGB565, 65535 is white and 63488 is pure red, so the colour tells an affordable price
    // from one that is too high.
    EXPECT_TRUE(called(open ? "text 1230 395 73 65535" : "text 1230 395 73 63488")) << money;
    EXPECT_EQ(ctx.read32(window_word(0)), open) << money;
    EXPECT_EQ(ctx.read32(window_word(2)), open) << money;
  }
  // The log now holds only the pass with 1229, so these two lines show that an offer out of reach
  // still gets its caption and worth label.
  EXPECT_TRUE(called("caption U0 131 70"));
  EXPECT_TRUE(called("text worth 345 73 40147"));
}

// The frame leaves a gap for the selected tab. For category 2 the vertical line runs from 58 for
// 88 pixels to 146, resumes at 186, and horizontal lines at 146 and 186 close the tab off to the
// right.
TEST_F(PurchaseWindow, TabLinesAndSeparators) {
  plant32(kPrepPurchaseCategory, 2);
  call(DrawPurchaseWindow);
  const std::vector<std::string> tabs = {"400 58 3 88 25388",    "401 58 3 88 10565",  "400 186 3 174 25388",
                                         "401 186 3 174 10565", "400 146 1 180 25388", "400 186 1 180 25388"};
  // Stops the test here when too few lines came, since the range built next would otherwise run
  // past the end of the vector.
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6), tabs);
  // Rows 0..2 filled (no add-on): separators under rows 0 and 1 only.
  std::vector<std::string> separators;
  // Separators start at x 100 and the tab lines at 400 or 401, so the prefix "100 " picks out the
  // separators alone.
  for (const std::string& l : lines)
    if (l.rfind("100 ", 0) == 0) separators.push_back(l);
  // Rows are 60 pixels apart, which puts the pairs at 116 and 176. A pair at 236 would mean that
  // the last filled row got one too.
  EXPECT_EQ(separators, (std::vector<std::string>{"100 116 1 295 25388", "100 117 1 295 12678", "100 176 1 295 25388",
                                                  "100 177 1 295 12678"}));
  // A name line lies at 71 + 60 * row: 191 for row 2, and 251 for row 3, which must be absent.
  EXPECT_TRUE(std::find(lines.begin(), lines.end(), "131 191 1 33 38066") != lines.end()) << "row 2's name line";
  EXPECT_TRUE(std::find(lines.begin(), lines.end(), "131 251 1 33 38066") == lines.end()) << "no row 3 without add-on";
  lines.clear();
  plant32(kPrepPurchaseCategory, 9);
  call(DrawPurchaseWindow);
  EXPECT_TRUE(lines.empty()) << "no tab for an unknown category";
}

// Gives the source bytes distinct values, so that the argument list shows which byte of the unit
// or of its class record reached which parameter.
TEST_F(PurchaseWindow, AnOfferIsDrawnFromItsRecordAndItsClass) {
  std::vector<std::vector<uint32_t>> blocks;
  std::vector<uint32_t> last_bytes;
  stand_in(DrawUnitCaption, [&](GuestContext& c, int32_t, int32_t, int32_t, uint32_t unit) {
    // Reads one byte past the unit record that the caption receives, to see whether the drawing
    // code passed on more than the record itself.
    last_bytes.push_back(c.read8(unit + kUnitRecordSize));
    return 1;
  });
  stand_in(DrawUnitStatsBlock, [&](GuestContext&, int32_t font, int32_t x, int32_t y, uint32_t cls, int32_t emblem,
                                   uint32_t name, int32_t amount, int32_t max_amount, uint32_t used, uint32_t second,
                                   uint32_t badge, int32_t value60, int32_t value49, uint32_t unused1, uint32_t unused2) {
    EXPECT_EQ(name, texts::kEmptyText);
    blocks.push_back({static_cast<uint32_t>(font), static_cast<uint32_t>(x), static_cast<uint32_t>(y), cls,
                      static_cast<uint32_t>(emblem), static_cast<uint32_t>(amount), static_cast<uint32_t>(max_amount),
                      used, second, badge, static_cast<uint32_t>(value60), static_cast<uint32_t>(value49), unused1,
                      unused2});
    return 1;
  });
  stand_in(BuildTemplateUnit, [this](GuestContext& c, uint32_t unit, uint32_t id, uint32_t price_out, uint32_t) {
    recomp::write_guest_cstr(c, unit, "U" + std::to_string(id));
    c.write8(unit + kUnitInUse, 1);
    c.write8(unit + kUnitClassIndex, 3);
    // Unit bytes hold their own offset, while class bytes below hold 100 plus theirs. A 62 in the
    // result thus came from the unit, and a 158 from offset 58 of the class.
    c.write8(unit + 62, 62);
    c.write8(unit + 64, 64);
    c.write32(price_out, static_cast<uint32_t>(price));
    return 1;
  });
  const uint32_t record = unit_class_record(3);
  for (uint32_t at : {55u, 58u, 60u, 49u, 59u, 65u}) plant8(record + at, static_cast<uint8_t>(100 + at));
  plant32(kPrepPurchaseCategory, 0);
  // The offers' table still holds what an earlier draw built there.
  guest_fill(ctx, kPrepOfferUnits, 0x77, 5 * kUnitRecordSize);
  call(DrawPurchaseWindow);
  // Must hold before `blocks[1]` is read. Three blocks are expected because category 0 has three
  // offers without the add-on.
  ASSERT_EQ(blocks.size(), 3u);
  // Row 1 is checked. The first 155 is the x position and the second is class byte 55; the pair of
  // ones comes from the faked strength functions.
  EXPECT_EQ(blocks[1], (std::vector<uint32_t>{0, 155, 136, 3, 155, 1, 1, 62, 158, 64, 160, 149, 159, 165}));
  // The record's copy ends with the record: the slot's last byte (the next
  // offer's first) is not passed on.
  EXPECT_EQ(last_bytes, (std::vector<uint32_t>{0, 0, 0}));
}

TEST_F(PurchaseWindow, AnOfferOutsideTheRowsOpensOrClosesNoWindow) {
  // The drawing routine takes 26 words after its first two numbers, and only the last three matter
  // here: the price, a zero and the row. The array is spread into arguments by `std::apply`.
  std::array<uint32_t, 26> words{};
  auto offer = [&](int32_t row, int32_t price_shown) {
    words[23] = static_cast<uint32_t>(price_shown);
    words[24] = 0;
    words[25] = static_cast<uint32_t>(row);
    std::apply([&](auto... w) { DrawPurchaseOffer(ctx, 65, 85, w...); }, words);
  };
  balance = 500;
  for (int32_t row : {-1, 5, 6}) {
    // The 7 is neither open (1) nor closed (0), so a write of either value to these windows would
    // show. Window 5 is the first tab, the neighbour that a row number of 5 would hit.
    plant32(window_word(5), 7);
    plant32(window_word(4), 7);
    offer(row, 100);  // affordable
    offer(row, 900);  // not
    EXPECT_EQ(ctx.read32(window_word(5)), 7u) << row;
    EXPECT_EQ(ctx.read32(window_word(4)), 7u) << row;
  }
  EXPECT_FALSE(called("close 5"));
  // A row inside: open while affordable, closed when not.
  plant32(window_word(4), 0);
  offer(4, 100);
  EXPECT_EQ(ctx.read32(window_word(4)), 1u);
  offer(4, 900);
  EXPECT_EQ(ctx.read32(window_word(4)), 0u);
}

// The store comes before the charge, so a roster that refuses the unit costs nothing. The charge
// is the rounded 1230 and the worth kept for a later refund is 123, both from the price 1239.
TEST_F(PurchaseWindow, BuyingChargesWholeTensAndStoresTheWorth) {
  plant32(kPrepOfferIds + 4 * 1, 11);
  price = 1239;
  balance = 1230;
  EXPECT_EQ(RunPurchaseWindowCommand(ctx, 1, 0u), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"build 11", "store 0 U11", "subtract 1230", "roster page"}));
  EXPECT_EQ(stored_worth, 123);
  EXPECT_EQ(balance, 0);

  // Not affordable, or a full roster: nothing is bought or charged.
  for (auto [money, ok] : {std::pair{1229, 1}, {5000, 0}}) {
    balance = money;
    store_ok = ok;
    calls.clear();
    EXPECT_EQ(RunPurchaseWindowCommand(ctx, 1, 0u), 0);
    EXPECT_EQ(balance, money);
    EXPECT_FALSE(called("roster page"));
  }
}

TEST_F(PurchaseWindow, TheBuyingBodyTakesOnlyTheFiveRowsAndAPriceLeftUnsetIsNone) {
  // A slot past the rows that leads to the buying body buys nothing.
  plant8(kPurchasePageBytes + 5, 0);
  EXPECT_EQ(RunPurchaseWindowCommand(ctx, 5, 0u), 0);
  // Not even a build is logged, so the row number is refused before the catalogue is asked.
  EXPECT_TRUE(calls.empty());
  // A catalogue entry that names no price costs nothing.
  stand_in(BuildTemplateUnit, [this](GuestContext& c, uint32_t unit, uint32_t id, uint32_t, uint32_t) {
    recomp::write_guest_cstr(c, unit, "U" + std::to_string(id));
    log("build " + std::to_string(id));
    return 1;
  });
  plant32(kPrepOfferIds + 4 * 1, 11);
  balance = 0;
  // Dirties the 16 KiB below the stack pointer, where the command's locals will lie. A price read
  // from an unset local would then be a huge number that a balance of 0 cannot meet.
  guest_fill(ctx, ctx.esp - 0x4000, 0x5a, 0x4000);
  EXPECT_EQ(RunPurchaseWindowCommand(ctx, 1, 0u), 0);
  EXPECT_EQ(stored_worth, 0);
  // This is the check that proves the purchase went through, as `stored_worth` is 0 from the
  // start.
  EXPECT_TRUE(called("roster page"));
}

TEST_F(PurchaseWindow, EmptyRowTabsAndBack) {
  // An id of -1 makes the row lead back to the roster page without a build or a charge.
  plant32(kPrepOfferIds, static_cast<uint32_t>(-1));
  EXPECT_EQ(RunPurchaseWindowCommand(ctx, 0, 0u), 0);
  EXPECT_EQ(calls, std::vector<std::string>{"roster page"});
  for (int32_t tab = 0; tab < 5; ++tab) {
    calls.clear();
    // Resets the category to one that no tab sets, so that each pass proves its own write.
    plant32(kPrepPurchaseCategory, 9);
    EXPECT_EQ(RunPurchaseWindowCommand(ctx, 5 + tab, 0u), 0);
    EXPECT_EQ(ctx.read_i32(kPrepPurchaseCategory), tab);
    EXPECT_EQ(calls, std::vector<std::string>{"redraw"});
  }
  calls.clear();
  EXPECT_EQ(RunPurchaseWindowCommand(ctx, 10, 0u), 0);
  EXPECT_EQ(RunPurchaseWindowCommand(ctx, 11, 0u), 0);
  // Window 30 lies just past the thirty planted bytes and must do nothing. Window 11 is in the
  // table and reaches the exit, so only window 10 opens a page.
  EXPECT_EQ(RunPurchaseWindowCommand(ctx, 30, 0u), 0);
  EXPECT_EQ(calls, std::vector<std::string>{"roster page"});
}

TEST_F(PurchaseWindow, OpeningBuildsThePage) {
  EXPECT_EQ(call(OpenPurchaseWindow), 1);
  EXPECT_EQ(ctx.read32(kPrepPage), 9u);
  EXPECT_EQ(ctx.read32(kMenuRedrawCallback), DrawPurchaseWindow.address);
  EXPECT_EQ(calls, (std::vector<std::string>{"script", "press", "redraw"}));
  // With the page script failing, opening returns 0 and stops before the button press and the
  // redraw.
  script_ok = 0;
  calls.clear();
  EXPECT_EQ(call(OpenPurchaseWindow), 0);
  EXPECT_EQ(calls, std::vector<std::string>{"script"});
}

}  // namespace
}  // namespace game::exe::test
