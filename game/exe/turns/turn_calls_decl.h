// Routines of other subsystems that the turn screen, the computer player and
// the network module call, not translated yet.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- multiplayer session ----

// Sends the 538-byte message to `slot` (kNetEveryone: every other machine),
// stamping the sender and destination; 1 when sent or local.
GUEST_ROUTINE(SendNetMessage, 0x435b30, Cdecl, int32_t(uint32_t slot, uint32_t message, uint32_t size));
// Fills the 538-byte record with one waiting event; 0 when none.
GUEST_ROUTINE(ReceiveNetMessages, 0x435be0, Cdecl, int32_t(uint32_t record));
// Copies the name of slot 0..4 into `buffer`; 1, or 0 (empty text) for a free slot.
GUEST_ROUTINE(GetNetPlayerName, 0x436930, Cdecl, int32_t(uint32_t slot, uint32_t buffer));
// The local network slot, -1 outside a network game.
GUEST_ROUTINE(GetLocalNetSlot, 0x4368b0, Cdecl, int32_t());
// The game player of network slot 0..3 / the network slot of a game player.
GUEST_ROUTINE(GetPlayerOfNetSlot, 0x4369a0, Cdecl, int32_t(uint32_t slot));
GUEST_ROUTINE(GetNetSlotOfPlayer, 0x4369b0, Cdecl, int32_t(uint32_t player));
// The players of the session whose 16-byte GUID is passed by value; -1 outside a network game.
GUEST_ROUTINE(CountNetSessionPlayers, 0x436840, Cdecl,
              int32_t(uint32_t guid0, uint32_t guid1, uint32_t guid2, uint32_t guid3));

// ---- in-game screen ----

// Places the unit the 91-byte record describes on the cell; 0 on failure.
GUEST_ROUTINE(IssuePlaceOrder, 0x472890, Cdecl,
              int32_t(uint32_t x, uint32_t y, uint32_t record, uint32_t facing));
// Sets the view cameras' presets.
GUEST_ROUTINE(InitViewCameras, 0x453320, Cdecl, void());
// Stores `value` in the in-game screen's order-phase word.
GUEST_ROUTINE(GetOrderPhase, 0x473a00, Cdecl, int32_t(int32_t value));
// Sets the camera for the free view.
GUEST_ROUTINE(RestoreFreeCamera, 0x4532a0, Cdecl, void());
// Clears the pending-order word.
GUEST_ROUTINE(ClearOrderRequest, 0x471230, Cdecl, void());
// The order routines that a remote order is replayed through; 1, or 0 when
// the order failed.
GUEST_ROUTINE(IssueMoveOrder, 0x472d40, Cdecl, int32_t(uint32_t x, uint32_t y, uint32_t tx, uint32_t ty, uint32_t flag));
GUEST_ROUTINE(IssueOrder3, 0x472f10, Cdecl, int32_t(uint32_t x, uint32_t y, uint32_t tx, uint32_t ty));
GUEST_ROUTINE(IssueSpecialOrder, 0x473250, Cdecl, int32_t(uint32_t x, uint32_t y, uint32_t value));
GUEST_ROUTINE(IssueAttackOrder, 0x473080, Cdecl, int32_t(uint32_t x, uint32_t y, uint32_t tx, uint32_t ty));
GUEST_ROUTINE(IssueSelectOrder, 0x472990, Cdecl, int32_t(uint32_t x, uint32_t y));
GUEST_ROUTINE(IssueTargetOrder, 0x472b10, Cdecl, int32_t(uint32_t x, uint32_t y));
GUEST_ROUTINE(IssueFacingOrder, 0x4735d0, Cdecl, int32_t(uint32_t x, uint32_t y, uint32_t facing));

// ---- unit rules ----

// One attack of the unit on the attacker's cell on the target cell.
GUEST_ROUTINE(ResolveAttack, 0x46b450, Cdecl, int32_t(uint32_t x, uint32_t y, uint32_t tx, uint32_t ty, int32_t flag));
// The second kind of attack of the unit on the cell.
GUEST_ROUTINE(ResolveAttack2, 0x4702c0, Cdecl, int32_t(uint32_t x, uint32_t y));
// The unit and the units within range fire; the unit may be destroyed.
GUEST_ROUTINE(ExecuteAttackOrder, 0x46cca0, Cdecl, int32_t(uint32_t unit));
// Moves the unit along the marked route, adding the points used into `spent`; 0 on failure.
GUEST_ROUTINE(ExecuteMoveOrder, 0x46e220, Cdecl,
              int32_t(uint32_t x, uint32_t y, uint32_t tx, uint32_t ty, uint32_t spent, int32_t a, int32_t b,
                      int32_t c));
// The third kind of order of the unit on the from cell on the to cell; 0 on failure.
GUEST_ROUTINE(ExecuteUnitOrder3, 0x46ef50, Cdecl,
              int32_t(uint32_t x, uint32_t y, uint32_t tx, uint32_t ty, int32_t flag));

// ---- decorations ----

GUEST_ROUTINE(ClearDecorationsInClassRange, 0x470ab0, Cdecl, void(int32_t player));

// Flies the camera to the unit or object on the cell.
GUEST_ROUTINE(FocusCameraOnUnit, 0x4529d0, Cdecl,
              void(uint32_t x, uint32_t y, int32_t a, int32_t b, int32_t c, int32_t d));

}  // namespace game::exe
