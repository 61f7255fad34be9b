// What the unit actions share inside this folder: the spread of an exploding
// unit, the removal of the destroyed units, the attacker's aim and the
// immobilisation of a unit. The words they read of units and cells are the
// rules' (rules/rules_common.h).
#pragma once

#include <cstdint>

#include "exe/rules/rules_common.h"

namespace game::exe::actions {

using namespace recomp;

// An exploding unit's cell marks its eight neighbours at its own height with
// the spread mark, in the game's order.
void spread_explosion(GuestContext& ctx, uint32_t cell);

// The attack resolutions' common ending: every cell marked destroyed that
// still names a unit loses it. false when a removal failed.
bool remove_destroyed_units(GuestContext& ctx);

// Turns the attacker's model toward cell (x2, y2) by the visual kind of its
// type (`record` is its instance record). The answer of the part aim, 0 when
// none was made, -1 when a lookup failed.
int64_t aim_attack(GuestContext& ctx, uint32_t attacker, uint32_t record, int32_t x2, int32_t y2);

// Byte +65 = 5, byte +21 = 0.
void immobilise(GuestContext& ctx, uint32_t unit);

}  // namespace game::exe::actions
