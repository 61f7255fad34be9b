// Steps shared by the turn screen's and the network module's files: the
// status pass that decides every active player's result, and the removal of
// the units of a network slot's player.
#pragma once

#include <cstdint>

#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/turns/network.h"
#include "exe/units/unit_sounds.h"

namespace game::exe {

// Every active player out (status 5), then given the status its totals
// decide; the count is asked again after each player.
inline void run_status_pass(recomp::GuestContext& ctx) {
  for (int32_t i = 0; i < CountActivePlayers(ctx); ++i) {
    SetPlayerStatus(ctx, i, 5);
    SetPlayerStatus(ctx, i, EvaluatePlayerStatus(ctx, i));
  }
}

// Removes the units of the player of a network slot. A slot from another
// machine may hold anything: only 0..3 name a player.
inline void remove_units_of_slot(recomp::GuestContext& ctx, uint32_t slot) {
  if (slot >= static_cast<uint32_t>(kChatSlots)) return;
  RemoveAllUnitsOfPlayer(ctx, static_cast<uint32_t>(GetPlayerOfNetSlot(ctx, slot)));
}

}  // namespace game::exe
