/*
 * Reads and changes the value bytes of unit records in guest memory; nothing is kept on the host
 * side between calls. Both strength gains go through ScaleStrengthGain, which picks the rule by
 * game mode, option and current strength. Class and order-record bonuses share raise_to, which
 * measures the shortfall and writes only when told to, so the same call serves as a preview. The
 * group-tag routines walk the unit table through one helper, and the four list searches share two
 * walkers that are told the table's layout by a ListTable.
 */
#include "exe/units/unit_values.h"

#include <algorithm>

#include "exe/common/shared_texts.h"
#include "exe/display/options.h"
#include "exe/players/players.h"
#include "exe/units/unit_helpers.h"
#include "exe/rules/unit_rules.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

// A size class of 3 gives 800 + 3 x 80 = 1040.
constexpr int32_t kReachBase = 800;
constexpr int32_t kReachPerSize = 80;
constexpr int32_t kReachWithoutUnit = 2400;
constexpr int32_t kSizeScale = 160;

// The gain rule: strength below 72 scales the gain down from f, up to 108
// leaves it, above 108 takes the image's constants.
constexpr uint32_t kGainFullMode = 1;
// Strength 72 itself is no longer scaled, and 108 itself still takes the plain gain.
constexpr int32_t kGainScaledBelow = 72;
constexpr int32_t kGainPlainUpTo = 108;

// The factor does not follow the order of the option values: 2 gives the smallest, and every value
// outside 0..2 gives 2.
int32_t gain_factor(int32_t option) {
  switch (option) {
    case 0: return 4;
    case 1: return 3;
    case 2: return 1;
    default: return 2;
  }
}

// Calls `f` with the address of every unit in use whose GroupTag is `tag`.
template <class F>
void for_tagged_units(GuestContext& ctx, uint32_t tag, F f) {
  // Between missions there is no table; the game would walk 200 records
  // from address 0.
  if (ctx.read32(kUnitTableBase) == 0) return;
  for (int32_t id = 0; id < kUnitSlotCount; ++id) {
    const uint32_t unit = unit_record(ctx, static_cast<uint32_t>(id));
    // Only the low byte of `tag` counts, so 0x105 selects group 5. The in-use test keeps freed
    // slots out, whose old tag byte may still match.
    if (ctx.read8(unit + kUnitInUse) != 0 && ctx.read8(unit + kUnitGroupTag) == static_cast<uint8_t>(tag)) f(unit);
  }
}

// One value pair: a unit byte raised to the record's byte; how far it was below.
int32_t raise_to(GuestContext& ctx, uint32_t unit_byte, uint32_t record_byte, uint32_t apply) {
  // A byte is raised, not added to, and not lowered: 3 against 5 returns 2, 7 against 5 returns 0.
  // Once applied, the same pair returns 0.
  const uint8_t have = ctx.read8(unit_byte);
  const uint8_t give = ctx.read8(record_byte);
  if (have >= give) return 0;
  if (apply != 0) ctx.write8(unit_byte, give);
  return give - have;
}

struct ValuePair {
  uint32_t unit_offset, record_offset;
};
// The unit's +26 takes the last of the four record bytes, +54, so the offsets do not run in
// parallel and cannot be replaced by one fixed distance.
constexpr ValuePair kClassPairs[] = {{27, 51}, {28, 52}, {29, 53}, {26, 54}};
// Here each record byte lies 9 above its unit byte.
constexpr ValuePair kOrderPairs[] = {{27, 36}, {28, 37}, {29, 38}, {26, 35}, {31, 40}, {30, 39}};

// What the searches need to know of a table: where it starts, how its records are spaced, and the
// offsets of name and key inside a record.
struct ListTable {
  uint32_t base, record_size;
  int32_t count;
  uint32_t name, key;
};
constexpr ListTable kOrderList{kOrderRecordTable, kOrderRecordSize, kOrderRecordCount, kOrderName, kOrderListKey};
constexpr ListTable kClassList{kUnitClassTable, kUnitClassSize, kUnitClassCount, kClassName, kClassListKey};

// Both ends of the range count. The bounds are signed and the key is a byte, so a negative `lo`
// admits key 0, and `lo` above `hi` matches nothing.
bool in_list(GuestContext& ctx, const ListTable& table, int32_t n, int32_t lo, int32_t hi) {
  const uint32_t record = table.base + table.record_size * static_cast<uint32_t>(n);
  if (guest_texts_equal(ctx, record + table.name, texts::kEmptyText)) return false;  // not defined
  const int32_t key = ctx.read8(record + table.key);
  return lo <= key && key <= hi;
}

// The only place that writes *out, so a search without a hit leaves the caller's value as it was.
int32_t found(GuestContext& ctx, uint32_t out, int32_t n) {
  ctx.write32(out, static_cast<uint32_t>(n));
  return 1;
}

// Starts outside the table walk only over its records: from a start below -1
// or past the last record the game would read whatever lies before or after
// the table as records, and could answer an index no caller can use.
int32_t find_next(GuestContext& ctx, const ListTable& table, int32_t from, int32_t lo, int32_t hi, uint32_t out) {
  // `from` itself is not tested: -1 starts at record 0, and passing each result back in walks the
  // list without repeats. The 64-bit sum keeps the largest `from` from overflowing.
  for (int64_t n = std::max<int64_t>(int64_t{from} + 1, 0); n < table.count; ++n)
    if (in_list(ctx, table, static_cast<int32_t>(n), lo, hi)) return found(ctx, out, static_cast<int32_t>(n));
  // No wrap-around: after the last match the answer is 0.
  return 0;
}

int32_t find_previous(GuestContext& ctx, const ListTable& table, int32_t from, int32_t lo, int32_t hi,
                      uint32_t out) {
  // Mirror of find_next: a `from` at or past the count starts at the last record, and 0 or less
  // finds nothing. `n` must be signed, as the loop ends at -1.
  for (int64_t n = std::min<int64_t>(int64_t{from} - 1, table.count - 1); n >= 0; --n)
    if (in_list(ctx, table, static_cast<int32_t>(n), lo, hi)) return found(ctx, out, static_cast<int32_t>(n));
  return 0;
}

}  // namespace

// ---- values from the type and value changes ----

GUEST_BODY(GetUnitReach)(GuestContext& ctx, uint32_t unit) {
  if (unit == 0) return kReachWithoutUnit;
  return kReachBase + kReachPerSize * ctx.read8(unit_type_of(ctx, unit) + kTypeSizeClass);
}

GUEST_BODY(GetUnitSizeScaled)(GuestContext& ctx, uint32_t unit) {
  return kSizeScale * ctx.read8(unit_type_of(ctx, unit) + kTypeSizeClass);
}

// The unit is read only in mode kGainFullMode; in other modes the amount's low byte comes back
// unchanged.
GUEST_BODY(ScaleStrengthGain)(GuestContext& ctx, uint32_t unit, uint32_t amount) {
  const uint8_t a = static_cast<uint8_t>(amount);
  if (GetGameMode(ctx) != kGainFullMode) return static_cast<double>(a);
  const int32_t f = gain_factor(GetOptionWord6(ctx));
  const int32_t s = ctx.read8(unit + kUnitStrength);
  // The division is a whole-number one, so the factor falls in steps. With f = 4 it is 4 for
  // strength 0..17, 3 up to 35, 2 up to 53 and 1 up to 71; with f = 1 it stays 1. It does not
  // reach 0 in this range.
  if (s < kGainScaledBelow) return static_cast<double>(static_cast<float>(a)) * (f - s * f / kGainScaledBelow);
  if (s <= kGainPlainUpTo) return static_cast<double>(a);
  // An amount of 1 has a constant of its own instead of the common factor.
  if (a == 1) return static_cast<double>(ctx.read_f32(kGainFirstValue));
  return static_cast<double>(a) * static_cast<double>(ctx.read_f32(kGainFactor));
}

GUEST_BODY(AddStrengthGain)(GuestContext& ctx, uint32_t unit, uint32_t amount) {
  // The sum keeps its fraction for the cap test and is turned into a whole number only when it is
  // stored.
  const double v = ScaleStrengthGain(ctx, unit, amount) + ctx.read8(unit + kUnitStrength);
  const uint8_t strength =
      v < static_cast<double>(ctx.read_f32(kStrengthCap)) ? static_cast<uint8_t>(crt_ftol(ctx, v)) : kStrengthMax;
  ctx.write8(unit + kUnitStrength, strength);
  return 1;
}

GUEST_BODY(AddSecondStrengthGain)(GuestContext& ctx, uint32_t unit, uint32_t amount) {
  const double g = ScaleStrengthGain(ctx, unit, amount);
  const double cap = ctx.read_f32(kStrengthCap);
  // Tests the first strength, which is not changed here. If it would reach the cap with this gain,
  // the second strength gets nothing, and the result is still 1.
  if (ctx.read8(unit + kUnitStrength) + g >= cap) return 1;
  const double w = ctx.read8(unit + kUnitSecondStrength) + g;
  ctx.write8(unit + kUnitSecondStrength, w < cap ? static_cast<uint8_t>(crt_ftol(ctx, w)) : kStrengthMax);
  return 1;
}

GUEST_BODY(RaiseUnitByte83)(GuestContext& ctx, uint32_t unit, uint32_t amount) {
  // Summed in 32 bits so that the limit can act: 250 + 10 is 260 and is stored as 255 instead of
  // wrapping to 4.
  const int32_t sum = ctx.read8(unit + kUnitCounter83) + static_cast<uint8_t>(amount);
  ctx.write8(unit + kUnitCounter83, static_cast<uint8_t>(std::min(sum, 255)));
  return 1;
}

GUEST_BODY(LowerUnitReadiness)(GuestContext& ctx, uint32_t unit, uint32_t amount) {
  const uint8_t a = static_cast<uint8_t>(amount);
  const uint8_t readiness = ctx.read8(unit + kUnitReadiness);
  // Lowering 5 by 8 gives 0; the comparison comes first because the byte would wrap.
  ctx.write8(unit + kUnitReadiness, a > readiness ? 0 : static_cast<uint8_t>(readiness - a));
  return 1;
}

GUEST_BODY(RaiseUnitCount)(GuestContext& ctx, uint32_t unit, uint32_t amount) {
  const int32_t most = static_cast<uint8_t>(GetTypeValuePlusStrength(ctx, unit));
  // The in-use byte is also the unit's count, which is why non-zero means an occupied slot. With 9
  // present and a maximum of 12, adding 5 stores 12; a count already above the maximum comes down
  // to it.
  const int32_t sum = ctx.read8(unit + kUnitInUse) + static_cast<uint8_t>(amount);
  const uint8_t count = sum < most ? static_cast<uint8_t>(sum) : static_cast<uint8_t>(GetTypeValuePlusStrength(ctx, unit));
  ctx.write8(unit + kUnitInUse, count);
  return 1;
}

// Takes one step without conditions; BeginPlayerUnitsTurn decides beforehand whether the class may
// advance.
GUEST_BODY(AdvanceUnitClass)(GuestContext& ctx, uint32_t unit) {
  const uint32_t cls = unit_class_of(ctx, unit);
  ctx.write8(unit + kUnitClassIndex, ctx.read8(cls + kClassAdvanceTo));
  return 1;
}

// ---- the units of a group tag ----

GUEST_BODY(RestoreTaggedUnitKinds)(GuestContext& ctx, uint32_t tag) {
  // The saved pair stays in place, so restoring twice is harmless.
  for_tagged_units(ctx, tag, [&](uint32_t unit) {
    ctx.write8(unit + kUnitKind, ctx.read8(unit + kUnitSavedKind));
    ctx.write8(unit + kUnitKindValue, ctx.read8(unit + kUnitSavedKindValue));
  });
}

GUEST_BODY(SetTaggedUnitBehaviour)(GuestContext& ctx, uint32_t tag, uint32_t a, uint32_t, uint32_t c, uint32_t d) {
  // The game writes d into both second bytes and never reads b; mission
  // scripts are written against that.
  for_tagged_units(ctx, tag, [&](uint32_t unit) {
    // The first pair acts at once, the second is what RestoreTaggedUnitKinds brings back. With a =
    // 1, c = 4 and d = 7 the unit has 1 and 7 now, and 4 and 7 after a restore.
    ctx.write8(unit + kUnitKind, static_cast<uint8_t>(a));
    ctx.write8(unit + kUnitKindValue, static_cast<uint8_t>(d));
    ctx.write8(unit + kUnitSavedKind, static_cast<uint8_t>(c));
    ctx.write8(unit + kUnitSavedKindValue, static_cast<uint8_t>(d));
  });
}

GUEST_BODY(CountTaggedUnits)(GuestContext& ctx, uint32_t tag) {
  int32_t count = 0;
  for_tagged_units(ctx, tag, [&](uint32_t) { ++count; });
  return count;
}

// ---- class and order-record values and list searches ----

GUEST_BODY(GetClassValues)(GuestContext& ctx, uint32_t n, uint32_t unit, uint32_t apply) {
  // -1 keeps a bad index apart from 0, which means the unit already has everything the class
  // gives. The unsigned compare also turns away negative numbers.
  if (n >= static_cast<uint32_t>(kUnitClassCount)) {
    debug_log(ctx, "GetClassValues: no such class", n);
    return -1;
  }
  const uint32_t cls = unit_class_record(n);
  int32_t sum = 0;
  // Shortfalls of 2, 0, 2 and 0 return 4; a byte above the class's value does not offset another
  // one's shortfall.
  for (const auto& pair : kClassPairs) sum += raise_to(ctx, unit + pair.unit_offset, cls + pair.record_offset, apply);
  return sum;
}

GUEST_BODY(GetOrderPanelValues)(GuestContext& ctx, uint32_t n, uint32_t unit, uint32_t apply) {
  if (n >= static_cast<uint32_t>(kOrderRecordCount)) {
    debug_log(ctx, "GetOrderPanelValues: no such order record", n);
    return -1;
  }
  const uint32_t record = kOrderRecordTable + kOrderRecordSize * n;
  int32_t sum = 0;
  // The six unit bytes are distinct, so no pair affects the next one's shortfall.
  for (const auto& pair : kOrderPairs)
    sum += raise_to(ctx, unit + pair.unit_offset, record + pair.record_offset, apply);
  return sum;
}

// The unnamed fourth parameter has to stay: it holds the place that puts `out` fifth on the stack
// for cdecl callers.
GUEST_BODY(FindNextOrderRecordInRange)(GuestContext& ctx, int32_t from, int32_t lo, int32_t hi, uint32_t,
                                       uint32_t out) {
  return find_next(ctx, kOrderList, from, lo, hi, out);
}

GUEST_BODY(FindPreviousOrderRecordInRange)(GuestContext& ctx, int32_t from, int32_t lo, int32_t hi, uint32_t,
                                           uint32_t out) {
  return find_previous(ctx, kOrderList, from, lo, hi, out);
}

GUEST_BODY(FindNextClassInRange)(GuestContext& ctx, int32_t from, int32_t lo, int32_t hi, uint32_t, uint32_t out) {
  return find_next(ctx, kClassList, from, lo, hi, out);
}

// Differs from the order-record search only in the table description it passes on.
GUEST_BODY(FindPreviousClassInRange)(GuestContext& ctx, int32_t from, int32_t lo, int32_t hi, uint32_t,
                                     uint32_t out) {
  return find_previous(ctx, kClassList, from, lo, hi, out);
}

}  // namespace game::exe
