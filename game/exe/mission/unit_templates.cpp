// The unit templates of the between-mission screen and the prices of units.
#include <vector>

#include "exe/common/shared_texts.h"
#include "exe/common/guest_text.h"
#include "exe/mission/info_panels.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/shell/text_banks.h"
#include "exe/units/unit_values.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

constexpr int32_t kTemplateNameBank = 3;

// The bytes a new template record starts cleared (beside the name, the type,
// the owner and the order flags).
constexpr uint32_t kClearedBytes[] = {21, 23, 24, 26, 27, 28, 29, 30, 31, 56, 61, 62, 63, 64,
                                      65, 70, 71, 73, 77, 83, 85};

struct TemplateBody {
  uint32_t entry;
  int32_t name, cls;
  std::vector<int32_t> orders;
  uint8_t strength, level;
  int32_t extra;  // K
};

const TemplateBody kBodies[] = {
    {0x476360, 140, 2, {8, 10, 14, 5}, 120, 10, 120},    {0x476469, 141, 4, {8, 11, 14, 5}, 132, 11, 130},
    {0x47656c, 142, 6, {8, 12, 14, 5}, 144, 12, 200},    {0x47665f, 162, 15, {8, 12, 14, 4, 18}, 144, 12, 220},
    {0x47677a, 143, 1, {3, 14}, 60, 5, -50},             {0x476833, 144, 2, {10}, 96, 8, 0},
    {0x4768c9, 145, 3, {10}, 96, 8, 30},                 {0x47695d, 146, 4, {10}, 108, 9, 40},
    {0x4769f1, 163, 16, {11}, 96, 8, 10},                {0x476a82, 147, 2, {12, 14}, 108, 9, 70},
    {0x476b42, 148, 5, {12, 14, 3}, 132, 11, 90},        {0x476c22, 149, 6, {12, 4, 14}, 144, 12, 120},
    {0x476cef, 160, 14, {12, 4, 14}, 144, 12, 160},      {0x476dd6, 150, 11, {11, 5, 4, 14}, 48, 4, 400},
    {0x476edc, 151, 8, {11}, 144, 12, 240},              {0x476f56, 152, 7, {13, 6, 14, 3}, 120, 10, 110},
    {0x47705a, 153, 10, {10, 14, 5}, 96, 8, 280},        {0x477140, 161, 13, {11, 14}, 120, 10, 270},
    {0x4771fa, 155, 2, {0, 10, 9}, 120, 10, 60},         {0x4772da, 156, 2, {1, 11}, 132, 11, 110},
    {0x477390, 157, 1, {15, 10}, 84, 7, 70},             {0x477447, 158, 1, {16, 11}, 84, 7, 70},
    {0x4774fe, 159, 2, {7, 10, 5, 14}, 144, 12, 130},
};

const TemplateBody& body_at(uint32_t entry) {
  for (const TemplateBody& b : kBodies) {
    if (b.entry == entry) return b;
  }
  bad_jump_target(0x4762f0u, entry);
}

int32_t class_price(GuestContext& ctx, uint32_t cls) { return ctx.read8(unit_class_record(cls) + kClassPrice); }
int32_t order_price(GuestContext& ctx, uint32_t order) {
  return ctx.read8(kOrderRecordTable + kOrderRecordSize * order + kOrderPrice);
}

// One body: name, class and orders bought one after the other, then the
// strength and level; the price of the class, the orders and K.
int32_t run_body(GuestContext& ctx, const TemplateBody& b, uint32_t unit, uint32_t last, int32_t& largest) {
  // Names are cut to the 20 characters the name field holds: a longer text
  // of the bank would run on into the record's following bytes.
  copy_guest_text(ctx, unit + kUnitName, GetBankText(ctx, b.name), kUnitNameSize);
  auto keep_largest = [&] { largest = std::max(largest, ctx.read_i32(last)); };
  SetUnitClass(ctx, unit, b.cls, last);
  int32_t price = class_price(ctx, static_cast<uint32_t>(b.cls));
  keep_largest();
  for (int32_t order : b.orders) {
    ToggleUnitOrder(ctx, unit, order, last);
    price += order_price(ctx, static_cast<uint32_t>(order));
    keep_largest();
  }
  ctx.write8(unit + kUnitStrength, b.strength);
  ctx.write8(unit + kUnitReadiness, b.level);
  ctx.write8(unit + kUnitInUse, static_cast<uint8_t>(GetTypeValuePlusStrength(ctx, unit)));
  return price + b.extra;
}

}  // namespace

GUEST_BODY(BuildTemplateUnit)(GuestContext& ctx, uint32_t unit, uint32_t templ, uint32_t price_out,
                              uint32_t last_out) {
  const int32_t saved = GetTextBank(ctx);
  SelectTextBank(ctx, kTemplateNameBank);
  auto restore_bank = [&] {
    if (saved != -1) SelectTextBank(ctx, saved);
  };
  if (unit == 0) {
    debug_log(ctx, 0x4ccb80u, 3091, 0x4ccb08u);
    restore_bank();
    return 0;
  }
  ctx.write8(unit + kUnitTypeIndex, 0);
  // Cut to the name field as the template names are: the text is the
  // game's data, and a longer one would run on into the record's values.
  copy_guest_text(ctx, unit + kUnitName, texts::kEmptyText, kUnitNameSize);
  for (uint32_t at : kClearedBytes) ctx.write8(unit + at, 0);
  guest_fill(ctx, unit + kUnitOrderFlags, 0, kOrderFlagCount);
  ctx.write8(unit + kUnitOwner, GetCurrentPlayer(ctx));

  GuestFrame frame(ctx);
  const uint32_t last = frame.alloc(4);
  ctx.write32(last, 0);
  int32_t price = 0, largest = 0;
  const uint32_t t = templ & 0xff;
  if (t < kUnitTemplateCount) {
    const uint32_t entry = jump_table_target(ctx, kUnitTemplateBodies, ctx.read8(kUnitTemplateIndex + t));
    price = run_body(ctx, body_at(entry), unit, last, largest);
  }
  price += kPriceBase;
  ctx.write8(unit + 24, static_cast<uint8_t>(largest));
  if (ctx.read8(unit + kUnitClassIndex) >= 20) AdvanceUnitClass(ctx, unit);
  restore_bank();
  ctx.write32(price_out, static_cast<uint32_t>(price));
  ctx.write32(last_out, ctx.read32(last));
  return 1;
}

// Order 1 comes free with order 7, so it isn't charged while 7 is set.
GUEST_BODY(ComputeUnitPrice)(GuestContext& ctx, uint32_t unit) {
  int32_t sum = class_price(ctx, ctx.read8(unit + kUnitClassIndex));
  for (int32_t i = 0; i < kOrderFlagCount; ++i) {
    if (ctx.read8(unit + kUnitOrderFlags + static_cast<uint32_t>(i)) == 1) sum += order_price(ctx, i);
  }
  if (ctx.read8(unit + kUnitOrderFlags + 7) == 1) sum -= order_price(ctx, 1);
  return (sum + kPriceBase) / 10;
}

}  // namespace game::exe
