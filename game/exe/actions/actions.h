// Unit actions, what units do: an attack resolved cell by cell with its
// damage, explosions and class transitions; the move, jump, heal, reaction
// fire and special orders; and the map effects the scripts trigger. The
// questions these ask (directions, fire lines, attack areas, checks, type
// rules, unit values) are in rules/unit_rules.h.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- attacks ----

// Attack marks in a cell's class byte besides the area's (80..85,
// rules/unit_rules.h): the results of a resolved cell.
inline constexpr uint8_t kMarkMissed = 90;
inline constexpr uint8_t kMarkHitNoDamage = 91;
inline constexpr uint8_t kMarkDamaged = 92;
inline constexpr uint8_t kMarkDestroyed = 93;

// Tables of the attack resolution in the game's image: the visual kind by
// attacker type (a byte per type 0..66 picks an entry of the jump table) and
// the damage rule by area mark 80..85.
inline constexpr uint32_t kVisualKindBytes = 0x46c400u;
inline constexpr uint32_t kVisualKindTable = 0x46c3d0u;
inline constexpr uint32_t kDamageRuleTable = 0x46c444u;
// The node name the attacker's model aims with (text).
inline constexpr uint32_t kAimPartName = 0x4cc660u;
// The weapon malfunction outcomes: a byte per roll 0..30 picks an entry of
// the four-entry jump table.
inline constexpr uint32_t kMalfunctionBytes = 0x46d3d4u;
inline constexpr uint32_t kMalfunctionTable = 0x46d3c4u;

// Resolves one attack of the unit on (x1, y1) against cell (x2, y2): marks
// the class's area, rolls and deals damage cell by cell (explosions mark more
// cells and run further passes), plays the attack, removes the destroyed
// units and raises the attack event. 1 when resolved (also when the attacker
// could not fire or died), 0 when a lookup failed.
GUEST_ROUTINE(ResolveAttack, 0x46b450, Cdecl,
              int32_t(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t follow_up));
// Mobility state 5 and no moves left; 1.
GUEST_ROUTINE(ImmobiliseUnit, 0x46cc80, Cdecl, int32_t(uint32_t unit));
// Deals the low byte of `damage` to the unit, spread, raised by little cover
// and lowered by the armour on the side `attacker_facing` (255: none) hits;
// the damage taken goes to the byte at `dealt_out`. 1.
GUEST_ROUTINE(ApplyAttackDamage, 0x46c960, Cdecl,
              int32_t(uint32_t unit, int32_t damage, uint32_t attacker_facing, uint32_t dealt_out));
// A blast of class 36's pattern centred on (x, y) that hits every marked
// unit; 1, or 0 when a lookup failed.
GUEST_ROUTINE(ResolveAttack2, 0x4702c0, Cdecl, int32_t(int32_t x, int32_t y));
// A unit at its class's shot limit may jam or blow itself up; 1, or 0 when
// the self-destruction failed a lookup.
GUEST_ROUTINE(CheckWeaponMalfunction, 0x46d1b0, Cdecl, int32_t(uint32_t unit));
// The class's transition rule at moment `mode` (0 before the attack, 1 after
// it, 2 after a damaging hit on `other`); `spare` is not read. 1, or 0.
GUEST_ROUTINE(ApplyClassTransition, 0x46f7e0, Cdecl,
              int32_t(uint32_t unit, uint32_t other, int32_t spare, int32_t mode));

// ---- unit orders ----

// Terrain indexes of the paired teleport cells.
inline constexpr uint8_t kTeleportEntrance = 9;
inline constexpr uint8_t kTeleportExit = 10;
// Cell tags a unit captures by entering: 0x50..0x54 and 0x55..0x59.
inline constexpr uint8_t kCaptureTagFirst = 0x50;
inline constexpr uint8_t kCaptureTagSecond = 0x55;
inline constexpr uint8_t kCaptureTagLast = 0x59;
// Set when the reaction fire moved the camera for a remote player (dword).
inline constexpr uint32_t kCameraRestoreFlag = 0x514324u;
// The current screen state (dword); 6 is the turn screen.

// Walks the unit on (x0, y0) along the route marked 100 toward (tx, ty),
// shown by `camera_mode` (0..3), applying the cells it enters; the points
// spent go to the dword at `spent`. 1 when the walk ended (also with the unit
// destroyed on the way), 0 when a lookup or a step failed.
GUEST_ROUTINE(ExecuteMoveOrder, 0x46e220, Cdecl,
              int32_t(int32_t x0, int32_t y0, int32_t tx, int32_t ty, uint32_t spent, int32_t diagonals,
                      int32_t order_flag, uint32_t camera_mode));
// The unit on the teleport entrance (x, y) goes to the exit of the same tag,
// or is lost when the exit is taken; 1 also when there is no exit.
GUEST_ROUTINE(TeleportUnitFromCell, 0x470150, Cdecl, int32_t(int32_t x, int32_t y, uint32_t unit));
// The reaction fire of the ready units of other sides against the unit that
// acted; 1 when over (also when the unit was destroyed), 0 when an attack
// failed.
GUEST_ROUTINE(ExecuteAttackOrder, 0x46cca0, Cdecl, int32_t(uint32_t unit));
// The decoration-removal scene of cell (x, y) with the unit on (a, b); 1, or 0.
GUEST_ROUTINE(RunUnitSequence, 0x46d170, Cdecl, int32_t(int32_t a, int32_t b, int32_t x, int32_t y));
// The jump: the unit on (x0, y0) goes straight to (tx, ty); 1 when done, also
// when a decoration there destroyed it; 0 when a step failed.
GUEST_ROUTINE(ExecuteUnitOrder3, 0x46ef50, Cdecl,
              int32_t(int32_t x0, int32_t y0, int32_t tx, int32_t ty, int32_t animate));
// The heal order: the friendly unit in front, or else the unit itself,
// gains hit points; 1 when a unit was healed, 0 otherwise.
GUEST_ROUTINE(ExecuteNeighbourOrder, 0x470890, Cdecl, int32_t(uint32_t unit));

// The special order's effect by cell tag 11..70: a byte per tag picks an
// entry of the dword table of effect bodies.
inline constexpr uint32_t kSpecialTagBytes = 0x46e1dcu;
inline constexpr uint32_t kSpecialEffectTable = 0x46e194u;

// The special order on the cell in front of the unit: a push, a decoration
// cleared, or the effect of the cell's tag and the special-order event. 1,
// or 0 when the cell in front lies off the map.
GUEST_ROUTINE(ExecuteSpecialOrder, 0x46dc60, Cdecl, int32_t(uint32_t unit));
// The push of the unit in front along the facing, at most four cells; 1, or
// 0 on a failed lookup.
GUEST_ROUTINE(PlaySpecialOrderSequence, 0x46d530, Cdecl, int32_t(uint32_t unit));
// Clears the second-kind decoration in front; 1 (also facing off the map), or 0.
GUEST_ROUTINE(ClearDecorationAhead, 0x46db80, Cdecl, int32_t(uint32_t unit));

// ---- map effects ----

// The neighbour a tag spreads to by a draw of 0..3 (a jump table of the
// game's image); the moves of a tag take kTagMoveTable (rules/unit_rules.h).
inline constexpr uint32_t kTagSpreadTable = 0x470140u;

// Map effects the scripts trigger. The units on the 3 x 3 block around the
// cell; 0 when the block leaves the map.
GUEST_ROUTINE(ForEachCellAround, 0x46fba0, Cdecl, int32_t(uint32_t x, uint32_t y));
// Turns every cell tagged lowest..highest into a unit of the type.
GUEST_ROUTINE(ForEachCellOfClass, 0x46fc30, Cdecl, int32_t(uint32_t lowest, uint32_t highest, int32_t type));
// Moves the tags lowest..highest to random free neighbours; mode 1 and 2 then
// play a scene at the new cell.
GUEST_ROUTINE(ScriptCellEffectA, 0x46fc90, Cdecl, int32_t(uint32_t lowest, uint32_t highest, int32_t mode));
// Spreads the tag to random free neighbours, with a scene object of the model.
GUEST_ROUTINE(ScriptCellEffectB, 0x46ff20, Cdecl, int32_t(uint32_t tag, uint32_t model));
// Two scenes, then second-kind decorations on free cells drawn in the rectangle.
GUEST_ROUTINE(ScriptCellEffectC, 0x470790, Cdecl,
              int32_t(int32_t x0, int32_t y0, int32_t width, int32_t height, int32_t a5, int32_t a6));
// Removes the fourth-kind decorations of group 1 with a scene each; 1.
GUEST_ROUTINE(ClearDecorationsInClassRange, 0x470ab0, Cdecl, int32_t());

}  // namespace game::exe
