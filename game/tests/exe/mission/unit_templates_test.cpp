// Unit templates and unit prices.
#include <deque>
#include <string>
#include <vector>

#include "exe/mission/info_panels.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/shell/text_banks.h"
#include "exe/units/unit_values.h"
#include "exe/units/units.h"
#include "guest_test.h"

namespace game::exe::test {
namespace {

// The unit record, the price and last-report words and the template names sit in separate guest
// areas, so each result can be checked without the others disturbing it.
constexpr uint32_t kTemplateUnit = 0x08a00000u;
constexpr uint32_t kPrice = 0x08b00000u, kLast = 0x08b00004u;
constexpr uint32_t kTemplateNames = 0x08c00000u;
const uint32_t kBodyEntries[] = {0x476360, 0x476469, 0x47656c, 0x47665f, 0x47677a, 0x476833, 0x4768c9, 0x47695d,
                                 0x4769f1, 0x476a82, 0x476b42, 0x476c22, 0x476cef, 0x476dd6, 0x476edc, 0x476f56,
                                 0x47705a, 0x477140, 0x4771fa, 0x4772da, 0x477390, 0x477447, 0x4774fe};

class UnitTemplates : public recomp::testkit::GuestTest {
 protected:
  UnitTemplates() {
    plant_cstr(0x4fa524u, "");
    // Template t runs body t % 23 (the body table lists the bodies in order).
    for (uint32_t b = 0; b < 23; ++b) plant32(kUnitTemplateBodies + 4 * b, kBodyEntries[b]);
    // There are more templates than bodies, so the bodies repeat: template 44 runs body 44 - 23 =
    // 21.
    for (uint32_t t = 0; t < kUnitTemplateCount; ++t) plant8(kUnitTemplateIndex + t, static_cast<uint8_t>(t % 23));
    stand_in(GetTextBank, [this](recomp::GuestContext&) { return bank; });
    stand_in(SelectTextBank, [this](recomp::GuestContext&, int32_t b) {
      bank = b;
      return 1;
    });
    // Names have to be read while bank 3 is current. Text 140 belongs to template 0 and is 30
    // letters long, more than the name field takes. Each call overwrites the same guest string, so
    // the builder must copy a name before it asks for another.
    stand_in(GetBankText, [this](recomp::GuestContext&, int32_t n) {
      EXPECT_EQ(bank, 3);
      return plant_cstr(kTemplateNames, n == 140 ? std::string(30, 'L') : "name" + std::to_string(n));
    });
    stand_in(GetCurrentPlayer, [](recomp::GuestContext&) { return uint8_t{2}; });
    // The value is wider than a byte on purpose: the record's byte at kUnitInUse can keep only
    // 0x0b of 0x10b.
    stand_in(GetTypeValuePlusStrength, [](recomp::GuestContext&, uint32_t) { return 0x10bu; });
    stand_in(AdvanceUnitClass, [this](recomp::GuestContext&, uint32_t) {
      ++advanced;
      return 1;
    });
    // The class has to be written to the record here, because the builder decides from the
    // record's class byte, not from the class it asked for, whether to call AdvanceUnitClass.
    stand_in(SetUnitClass, [this](recomp::GuestContext& c, uint32_t unit, int32_t cls, uint32_t out) {
      c.write8(unit + kUnitClassIndex, static_cast<uint8_t>(cls));
      bought.push_back("class " + std::to_string(cls));
      report(c, out);
      return 1;
    });
    stand_in(ToggleUnitOrder, [this](recomp::GuestContext& c, uint32_t unit, int32_t order, uint32_t out) {
      c.write8(unit + kUnitOrderFlags + static_cast<uint32_t>(order), 1);
      bought.push_back("order " + std::to_string(order));
      report(c, out);
      return 1;
    });
  }
  // Hands out the next queued report through the out pointer. With the queue empty the word is
  // left alone, so the builder then sees whatever it put there itself.
  void report(recomp::GuestContext& c, uint32_t out) {
    if (reports.empty()) return;
    c.write32(out, static_cast<uint32_t>(reports.front()));
    reports.pop_front();
  }
  // Fills the record with 0xaa before the call, so a byte the builder skips can be told from one
  // it sets to 0. The queued reports are not cleared here; a test that needs them assigns them
  // before each build.
  int32_t build(uint32_t templ) {
    bought.clear();
    guest_fill(ctx, kTemplateUnit, 0xaa, kUnitRecordSize);
    return call(BuildTemplateUnit, kTemplateUnit, templ, kPrice, kLast);
  }

  int32_t bank = 1;
  int advanced = 0;
  std::deque<int32_t> reports;
  std::vector<std::string> bought;
};

TEST_F(UnitTemplates, EveryBodyCostsKPlus50WithFreeClassesAndOrders) {
  // With class and order prices left at zero, only the body's own constant k plus 50 remains. Body
  // 0 has k = 120 and gives 170; body 4 has k = -50 and gives 0, so the constant can be negative.
  const int32_t expected[] = {170, 180, 250, 270, 0,   50,  80,  90,  60,  120, 140, 170,
                              210, 450, 290, 160, 330, 320, 110, 160, 120, 120, 180};
  for (uint32_t t = 0; t < 23; ++t) {
    EXPECT_EQ(build(t), 1);
    EXPECT_EQ(ctx.read_i32(kPrice), expected[t]) << t;
  }
  EXPECT_EQ(bank, 1) << "the bank is current again";
}

// What each body buys, in its order, and the strength and level it gives.
TEST_F(UnitTemplates, EveryBodyBuysItsClassAndOrders) {
  // The purchases are compared as a sequence, so a body that buys the right orders in another
  // order fails. In each row the strength is 12 times the level, as in 132 and 11 for body 1.
  struct Case {
    std::vector<std::string> bought;
    int strength, level;
  } cases[] = {
      {{"class 2", "order 8", "order 10", "order 14", "order 5"}, 120, 10},
      {{"class 4", "order 8", "order 11", "order 14", "order 5"}, 132, 11},
      {{"class 6", "order 8", "order 12", "order 14", "order 5"}, 144, 12},
      {{"class 15", "order 8", "order 12", "order 14", "order 4", "order 18"}, 144, 12},
      {{"class 1", "order 3", "order 14"}, 60, 5},
      {{"class 2", "order 10"}, 96, 8},
      {{"class 3", "order 10"}, 96, 8},
      {{"class 4", "order 10"}, 108, 9},
      {{"class 16", "order 11"}, 96, 8},
      {{"class 2", "order 12", "order 14"}, 108, 9},
      {{"class 5", "order 12", "order 14", "order 3"}, 132, 11},
      {{"class 6", "order 12", "order 4", "order 14"}, 144, 12},
      {{"class 14", "order 12", "order 4", "order 14"}, 144, 12},
      {{"class 11", "order 11", "order 5", "order 4", "order 14"}, 48, 4},
      {{"class 8", "order 11"}, 144, 12},
      {{"class 7", "order 13", "order 6", "order 14", "order 3"}, 120, 10},
      {{"class 10", "order 10", "order 14", "order 5"}, 96, 8},
      {{"class 13", "order 11", "order 14"}, 120, 10},
      {{"class 2", "order 0", "order 10", "order 9"}, 120, 10},
      {{"class 2", "order 1", "order 11"}, 132, 11},
      {{"class 1", "order 15", "order 10"}, 84, 7},
      {{"class 1", "order 16", "order 11"}, 84, 7},
      {{"class 2", "order 7", "order 10", "order 5", "order 14"}, 144, 12},
  };
  for (uint32_t t = 0; t < 23; ++t) {
    EXPECT_EQ(build(t), 1);
    EXPECT_EQ(bought, cases[t].bought) << "body " << t;
    EXPECT_EQ(ctx.read8(kTemplateUnit + kUnitStrength), cases[t].strength) << "body " << t;
    EXPECT_EQ(ctx.read8(kTemplateUnit + kUnitReadiness), cases[t].level) << "body " << t;
  }
}

TEST_F(UnitTemplates, AnUnknownBodyStops) {
  // Body 5 starts at 0x476833. An address one byte further on matches no known entry, and the
  // builder must stop with a fatal error instead of picking a neighbouring body.
  plant32(kUnitTemplateBodies + 4 * 5, 0x476834);
  EXPECT_FATAL(build(5), "the switch at 0x004762f0 jumped to 0x00476834");
}

TEST_F(UnitTemplates, FirstBodyBuildsItsUnit) {
  // A class price of 200 does not fit a signed byte, so this also shows that the price byte is
  // read as unsigned. The order prices become 18, 20, 24 and 15, and the total is 277 + 120 + 50 =
  // 447.
  plant8(unit_class_record(2) + kClassPrice, 200);
  for (uint32_t o : {8u, 10u, 14u, 5u}) plant8(kOrderRecordTable + kOrderRecordSize * o + kOrderPrice, 10 + o);
  build(0);
  EXPECT_EQ(bought, (std::vector<std::string>{"class 2", "order 8", "order 10", "order 14", "order 5"}));
  EXPECT_EQ(ctx.read_i32(kPrice), 200 + 18 + 20 + 24 + 15 + 120 + 50);
  EXPECT_EQ(recomp::read_guest_bytes_until_nul(ctx, kTemplateUnit, 64), std::string(20, 'L')) << "the name is cut";
  EXPECT_EQ(ctx.read8(kTemplateUnit + kUnitStrength), 120);
  EXPECT_EQ(ctx.read8(kTemplateUnit + kUnitReadiness), 10);
  EXPECT_EQ(ctx.read8(kTemplateUnit + kUnitInUse), 0x0b);
  EXPECT_EQ(ctx.read8(kTemplateUnit + kUnitOwner), 2);
  EXPECT_EQ(ctx.read8(kTemplateUnit + kUnitTypeIndex), 0);
  for (uint32_t at : {21u, 26u, 31u, 56u, 61u, 64u, 65u, 70u, 85u}) EXPECT_EQ(ctx.read8(kTemplateUnit + at), 0) << at;
  // Offset 82 is not among the offsets cleared above, so it still holds the 0xaa that build() put
  // there.
  EXPECT_EQ(ctx.read8(kTemplateUnit + 22 + 60), 0xaa) << "bytes outside the list keep their contents";
  EXPECT_EQ(advanced, 0);
}

TEST_F(UnitTemplates, BudgetTakesTheLargestReport) {
  // Body 0 makes five purchases, so each row queues five reports: the class first, then the four
  // orders. The largest goes to the byte at offset 24, starting from 0, so all-negative reports
  // give 0. Only the low byte is kept: 300 becomes 300 - 256 = 44. The last report goes to kLast
  // unchanged, sign included.
  struct Case {
    std::deque<int32_t> reports;
    uint8_t budget;
    int32_t last;
  } cases[] = {{{60, 24, 12, 0, 0}, 60, 0},
               {{300, 24, 12, 0, 0}, 44, 0},
               {{-5, -7, -1, -9, -3}, 0, -3},
               {{10, 24, 70, 12, 5}, 70, 5}};  // an order's report is the largest
  for (const Case& c : cases) {
    reports = c.reports;
    build(0);
    EXPECT_EQ(ctx.read8(kTemplateUnit + 24), c.budget);
    EXPECT_EQ(ctx.read_i32(kLast), c.last);
  }
}

TEST_F(UnitTemplates, TemplateNumbersAndFailures) {
  build(300);  // 300 & 0xff = 44: body 21
  EXPECT_EQ(bought, (std::vector<std::string>{"class 1", "order 16", "order 11"}));
  guest_fill(ctx, ctx.esp - 4096, 0xcc, 4096);  // the report word starts as 0 however the stack was left
  // Template 45 has no body, so nothing is bought and k stays 0: the price is the bare 50. The
  // name is still written, from the starting name at 0x4fa524.
  build(45);
  EXPECT_TRUE(bought.empty());
  EXPECT_EQ(ctx.read_i32(kPrice), 50);
  EXPECT_EQ(ctx.read_i32(kLast), 0);
  EXPECT_EQ(ctx.read8(kTemplateUnit + kUnitInUse), 0xaa) << "no body: +22 keeps its contents";
  EXPECT_EQ(ctx.read8(kTemplateUnit + kUnitName), 0);
  // A long starting name is cut to the name field; +22 still keeps its byte.
  plant_cstr(0x4fa524u, std::string(30, 'e'));
  build(45);
  EXPECT_EQ(recomp::read_guest_bytes_until_nul(ctx, kTemplateUnit, 64), std::string(20, 'e'));
  EXPECT_EQ(ctx.read8(kTemplateUnit + kUnitInUse), 0xaa);
  plant_cstr(0x4fa524u, "");

  // Classes from 20 on advance; template 3 buys class 15, template 8 class 16.
  plant8(kUnitTemplateIndex + 40, 17);  // template 40 -> body 17, class 13
  build(40);
  EXPECT_EQ(advanced, 0);
  stand_in(SetUnitClass, [](recomp::GuestContext& c, uint32_t unit, int32_t, uint32_t) {
    c.write8(unit + kUnitClassIndex, 20);
    return 1;
  });
  build(1);
  EXPECT_EQ(advanced, 1);

  plant32(kPrice, 0xdead);
  // A null unit returns 0 and leaves the caller's price word as it was. The bank is still 1
  // afterwards.
  EXPECT_EQ(call(BuildTemplateUnit, 0u, 1u, kPrice, kLast), 0);
  EXPECT_EQ(ctx.read32(kPrice), 0xdeadu);
  EXPECT_EQ(bank, 1);
  // From here -1 is the bank the builder finds and saves. It selects bank 3 for the name and then
  // skips the restore.
  bank = -1;
  build(1);
  EXPECT_EQ(bank, 3) << "a bank saved as -1 is not restored";
}

TEST_F(UnitTemplates, ComputeUnitPrice) {
  guest_fill(ctx, kTemplateUnit, 0, kUnitRecordSize);
  // With all flags clear and nothing to pay for the class, only the base remains: 50 / 10 = 5.
  EXPECT_EQ(call(ComputeUnitPrice, kTemplateUnit), 5);
  plant8(kTemplateUnit + kUnitClassIndex, 4);
  plant8(unit_class_record(4) + kClassPrice, 30);
  plant8(kOrderRecordTable + kOrderRecordSize * 2 + kOrderPrice, 40);
  plant8(kOrderRecordTable + kOrderRecordSize * 3 + kOrderPrice, 99);
  plant8(kTemplateUnit + kUnitOrderFlags + 2, 1);
  plant8(kTemplateUnit + kUnitOrderFlags + 3, 2);  // not exactly 1: not counted
  plant8(kTemplateUnit + kUnitOrderFlags + kOrderFlagCount, 1);  // the byte after the flags: not a flag
  plant8(kOrderRecordTable + kOrderRecordSize * kOrderFlagCount + kOrderPrice, 70);
  // Only the class and order 2 count, so the price is 120 / 10 = 12. Counting order 3 would give
  // 21, and reading the byte past the flags would give 19.
  EXPECT_EQ(call(ComputeUnitPrice, kTemplateUnit), (30 + 40 + 50) / 10);
  // Order 7 takes order 1's price off: a sum of -61, (-61 + 50) / 10 = -1.
  guest_fill(ctx, kTemplateUnit, 0, kUnitRecordSize);
  plant8(unit_class_record(0) + kClassPrice, 0);
  plant8(kOrderRecordTable + kOrderRecordSize * 1 + kOrderPrice, 61);
  plant8(kTemplateUnit + kUnitOrderFlags + 7, 1);
  // The sum is -11, and the division truncates toward zero. Rounding down would give -2.
  EXPECT_EQ(call(ComputeUnitPrice, kTemplateUnit), -1);
}

}  // namespace
}  // namespace game::exe::test
