// What the unit page, its panel, its commands and the training list share:
// the unit shown and the two kinds of choice.
#pragma once

#include <cstdint>

#include "cpu/guest_context.h"
#include "exe/between_missions/prep_page_common.h"
#include "exe/between_missions/prep_pages2.h"
#include "exe/mission/info_panels.h"
#include "exe/players/players.h"
#include "exe/units/units.h"

namespace game::exe::prep {

inline constexpr int32_t kModeClasses = 1;
inline constexpr int32_t kModeOrders = 2;

using exe::kUnitAdvanceCount;

// Class and order-record bytes (the prices and the order flags: info_panels.h).
using exe::kClassPicture;
inline constexpr uint32_t kOrderPicture = 34;

// The shown unit: entry PrepRosterIndex of the current player's roster,
// found afresh at every use.
inline uint32_t shown_unit(GuestContext& ctx) {
  return kRosterBlock + kUnitRecordSize * (kRosterEntries * uint32_t{GetCurrentPlayer(ctx)} +
                                           static_cast<uint32_t>(word(ctx, kPrepRosterIndex)));
}
inline uint32_t order_record(uint32_t r) { return kOrderRecordTable + kOrderRecordSize * r; }
inline int32_t unit_page_mode(GuestContext& ctx) { return word(ctx, kPrepUnitPageMode); }
inline int32_t balance(GuestContext& ctx) { return GetPlayerValue(ctx, GetCurrentPlayer(ctx)); }
inline int32_t level_low(GuestContext& ctx) { return ctx.read8(kPrepClassEntryKey); }
inline int32_t level_high(GuestContext& ctx) { return ctx.read8(kPrepClassEntryKey + 1); }

}  // namespace game::exe::prep
