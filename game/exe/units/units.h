// The unit table: 200 slots of the 91-byte unit record in one memory block,
// a unit's id being its slot index (0xffff: no unit, also in a cell's
// occupant word). Besides the table itself the unit module keeps the per-turn
// order marks, the five rosters that carry units between missions, the
// display states of what the viewing player sees, and the placement of new
// units; the unit-type and unit-class tables that the scripts fill are read
// from here too.
#pragma once

#include <cstdint>
#include <string_view>

#include "cpu/routine.h"
#include "exe/shell/memory_helpers.h"
#include "exe/module.h"
#include "exe/shell/random.h"

namespace game::exe {

using namespace recomp;

// ---- data: the unit table ----

inline constexpr uint32_t kUnitTableBlock = 0x5229c0u;  // int32: memory block of the table
inline constexpr uint32_t kUnitTableBase = 0x5229c4u;   // address of record 0; 0 without a table
inline constexpr int32_t kUnitSlotCount = 200;          // ids 0..199
inline constexpr uint32_t kUnitRecordSize = 91;
inline constexpr uint32_t kUnitTableBytes = kUnitRecordSize * kUnitSlotCount;  // 18200
inline constexpr uint32_t kNoUnitId = 0xffffu;

// UnitRecord: 91 bytes, packed, bytes unless noted. Every subsystem reads the
// record through these names; where subsystems give a byte different uses,
// its comment says each.
inline constexpr uint32_t kUnitName = 0;             // text, at most 20 characters
inline constexpr uint32_t kUnitNameSize = 21;        // with the terminator
inline constexpr uint32_t kUnitMovesLeft = 21;       // moves (action points) left this turn
inline constexpr uint32_t kUnitInUse = 22;           // 0 free; also hit points, a count (type maximum)
                                                     // and the countdown of a timed unit
inline constexpr uint32_t kUnitStrength = 23;        // also the experience of the rules
// Rank points: raised by the attacks, paid 12 for each attribute point that an
// order or class raises (the training value of the preparation screens, the
// purchase budget of the unit panel).
inline constexpr uint32_t kUnitSecondStrength = 24;
inline constexpr uint32_t kUnitReadiness = 25;       // 0xff none; the rules' cover level
inline constexpr uint32_t kUnitStateBytes = 26;      // 26..31: six attribute values
inline constexpr uint32_t kUnitStateByte32 = 32;
// Order flags: byte +33 + i is 1 while the unit holds order i (0..20). Flag 0
// is the short-range sensor (senses units below distance 6); the bytes below
// name the flags that other rules read for themselves.
inline constexpr uint32_t kUnitOrderFlags = 33;
inline constexpr uint32_t kUnitLongSensor = 34;      // flag 1: shows below 6, senses at 6 and 7
inline constexpr uint32_t kUnitPostureA = 36;        // flag 3
inline constexpr uint32_t kUnitPostureB = 37;        // flag 4
inline constexpr uint32_t kUnitHitValueDoubled = 38; // flag 5: doubles the class's hit value
inline constexpr uint32_t kUnitClassValueDoubled = 39;  // flag 6
inline constexpr uint32_t kUnitSpecialFlag = 40;     // flag 7
inline constexpr uint32_t kUnitSupporting = 41;      // flag 8: supports units nearby
// Flag 9: friends of class rule 2 may switch class; the cells ahead of the
// unit may also hold marker 70.
inline constexpr uint32_t kUnitClassChangeAllowed = 42;
inline constexpr uint32_t kUnitArmour3 = 43;         // flag 10
inline constexpr uint32_t kUnitArmour4 = 44;         // flag 11
inline constexpr uint32_t kUnitArmour5 = 45;         // flag 12
inline constexpr uint32_t kUnitSlowed = 46;          // flag 13: one move less; armour 6
inline constexpr uint32_t kUnitHastened = 47;        // flag 14: one move more
inline constexpr uint32_t kUnitMode1 = 48;           // flag 15: healing skill
inline constexpr uint32_t kUnitMode3 = 49;           // flag 16: healing skill
inline constexpr uint32_t kUnitAheadGate = 50;       // flag 17: cells ahead may hold marker 33
inline constexpr uint32_t kUnitHasCounter = 51;      // flag 18: the counter (+58) starts at 4
inline constexpr uint32_t kUnitClassValue2Doubled = 52;  // flag 19: doubles the shot limit
inline constexpr uint32_t kUnitStateByte53 = 53;     // flag 20
inline constexpr int32_t kUnitOrderFlagCount = 21;
inline constexpr uint32_t kUnitStateCode = 54;       // state code A: the rules' front armour
inline constexpr uint32_t kUnitStateCode2 = 55;      // state code B: the rules' rear armour
inline constexpr uint32_t kUnitAdvanceCount = 56;    // advances bought; the panels' fourth bar
// 3 after an order was given (some special orders); nonzero ends a computer
// unit's turn; cleared at each turn start.
inline constexpr uint32_t kUnitSpecialMark = 57;
inline constexpr uint32_t kUnitCounter = 58;
inline constexpr uint32_t kUnitClassValue = 61;      // second requirement of the classes; advance points
inline constexpr uint32_t kUnitRecoveryCounter = 62; // also the shot counter, the used class amount
inline constexpr uint32_t kUnitClassIndex = 63;      // 0..49 into the class table
inline constexpr uint32_t kUnitStatusCountdown = 64; // 0..5; the weapon state; the panel's badge kind
inline constexpr uint32_t kUnitOrderCode = 65;       // 0 none, 1 sequenced, 7 moves ended; mobility
inline constexpr uint32_t kUnitCellX = 66;
inline constexpr uint32_t kUnitCellY = 67;
inline constexpr uint32_t kUnitId = 68;              // its own slot index
// Owning player 0..3; 0xff no player (also the computer side); 252 a timed
// unit of the computer side. The rules count owners below 5 as players.
inline constexpr uint32_t kUnitOwner = 69;
inline constexpr uint32_t kUnitFacing = 70;          // direction 0..7
inline constexpr uint32_t kUnitKind = 71;            // behaviour pair, first byte (computer behaviour 0..10)
inline constexpr uint32_t kUnitKindValue = 72;       //   second byte (its parameter)
// The pair the group-tag routines restore +71/+72 from; the computer player's
// alternate behaviour and parameter.
inline constexpr uint32_t kUnitSavedKind = 73;
inline constexpr uint32_t kUnitSavedKindValue = 74;
inline constexpr uint32_t kUnitInstance = 75;        // 3D instance number
inline constexpr uint32_t kUnitTypeIndex = 76;       // into the unit-type table
inline constexpr uint32_t kUnitRosterMark = 77;      // 0 none, 1 generated, 2 starting unit
inline constexpr uint32_t kUnitGroupTag = 78;
inline constexpr uint32_t kUnitDisplayState = 79;    // 0 shown, 1 sensed, 3 hidden
inline constexpr uint32_t kUnitTurnByte = 80;        // the rules' walked distance
inline constexpr uint32_t kUnitTurnStartX = 81;
inline constexpr uint32_t kUnitTurnStartY = 82;
inline constexpr uint32_t kUnitCounter83 = 83;       // kill count
inline constexpr uint32_t kUnitRosterValue = 85;     // 1..6 drawn for roster units
inline constexpr uint32_t kUnitModelSlotIndex = 86;  // 0 none
inline constexpr uint32_t kUnitHeldOrder = 87;       // 1: order 7 at the last turn start
// Extra moves granted once: 0 none, 0xff used. The unit panel reads it as the
// posture code (order icons 3 and 4 only when it is neither 0 nor 255).
inline constexpr uint32_t kUnitBonusMoves = 88;
inline constexpr uint32_t kUnitOrderSequence = 89;
inline constexpr uint32_t kUnitRosterValue2 = 90;    // price in tens

// Display states.
inline constexpr uint8_t kDisplayShown = 0;
inline constexpr uint8_t kDisplaySensed = 1;
inline constexpr uint8_t kDisplayHidden = 3;
inline constexpr uint8_t kNoOwner = 0xff;
// Owners 0..4 hold together in a multi-side game.
inline constexpr uint8_t kSideOwnerEnd = 5;

// Address of record `id` (no check).
inline uint32_t unit_record(GuestContext& ctx, uint32_t id) {
  return ctx.read32(kUnitTableBase) + kUnitRecordSize * id;
}

// A roster value drawn as the game draws it: RandomInt(1, 6) of the general
// generator, truncated by the C runtime's _ftol, so 1..6.
inline uint8_t draw_roster_value(GuestContext& ctx) {
  return static_cast<uint8_t>(crt_ftol(ctx, RandomReal(ctx, 1, 6)));
}

// The table's block name (a text of the game's image).
inline constexpr uint32_t kUnitTableBlockName = 0x4ccbccu;

// ---- data: the tables the scripts fill ----

// UnitTypeRecord: 101 records of 126 bytes.
inline constexpr uint32_t kUnitTypeTable = 0x51c020u;
inline constexpr uint32_t kUnitTypeSize = 126;
inline constexpr int32_t kUnitTypeCount = 101;
inline constexpr uint32_t kTypeMovePoints = 1;    // byte: the base of the move range
// byte: base hit points: a new unit's InUse (its hit points), and the base of
// its maximum hit points.
inline constexpr uint32_t kTypeHitPoints = 2;
inline constexpr uint32_t kTypeStrengthFlag = 3;  // byte: 255 no strength level
// bytes: front and rear armour, the new unit's state codes (+54, +55) unless
// 255, when the unit's own bytes decide.
inline constexpr uint32_t kTypeFrontArmour = 4;
inline constexpr uint32_t kTypeRearArmour = 5;
inline constexpr uint32_t kTypeClassIndex = 6;    // byte: a new unit's class
inline constexpr uint32_t kTypeMovement = 7;      // byte: kind of movement
inline constexpr uint32_t kTypeDisplayName = 8;   // text
inline constexpr uint32_t kTypeDisplayNameSize = 100;
inline constexpr uint32_t kTypeModelName = 108;   // text: the model file
inline constexpr uint32_t kTypeModelNameSize = 13;
// byte: the type's kind: 2 stays when its side is absent and is never
// examined by sight; as a target, kinds 0, 1 and 3 only (the computer player
// weighs kinds 1 and 2 apart).
inline constexpr uint32_t kTypeKind = 121;
inline constexpr uint32_t kTypeGainAmount = 122;  // byte
inline constexpr uint32_t kTypeMultiCell = 123;   // byte: 1 the 3 x 3 block
inline constexpr uint32_t kTypeSizeClass = 124;   // byte
inline constexpr uint32_t kTypeInfoLetter = 125;  // byte, the record's last: the info page's key
inline constexpr uint8_t kTypeKindStays = 2;
// A value of kTypeMovement: the reach marking runs its special-range pass and
// the rules answer 7 as the special code.
inline constexpr uint8_t kMovementSpecial = 15;

constexpr uint32_t unit_type_record(uint32_t type) { return kUnitTypeTable + kUnitTypeSize * type; }

// UnitClassRecord: 50 records of 67 bytes.
inline constexpr uint32_t kUnitClassTable = 0x51b2c0u;
inline constexpr uint32_t kUnitClassSize = 67;
inline constexpr int32_t kUnitClassCount = 50;
// The script commands fill the records (bytes unless noted); every reader uses
// these names.
inline constexpr uint32_t kClassDefined = 0;
inline constexpr uint32_t kClassName = 1;            // text, ClearText while undefined
inline constexpr uint32_t kClassNameSize = 36;       // +1..+36
inline constexpr uint32_t kClassSoundName = 37;      // text
inline constexpr uint32_t kClassSoundNameSize = 9;
inline constexpr uint32_t kClassLeastDistance = 46;  // cells
// Cells; the computer player also tests it against 1 and 2 (the classes that
// act only in its second pass).
inline constexpr uint32_t kClassGreatestDistance = 47;
inline constexpr uint32_t kClassBaseHitValue = 48;   // percent
inline constexpr uint32_t kClassDamage = 49;         // also printed by the panels
// Bit 0 is the unit's class flag; the computer player's target choice tests
// the byte against 1 and 4.
inline constexpr uint32_t kClassKind = 50;
inline constexpr uint32_t kClassValues = 51;         // +51..+54: minimums for unit +27, +28, +29, +26
inline constexpr uint32_t kClassWeaponKind = 55;     // also the frame of panel picture 4
inline constexpr uint32_t kClassListKey = 56;        // the level byte of the class list searches
// The full value of unit byte +61 (the second requirement); 255: none, and an
// attack costs the unit nothing.
inline constexpr uint32_t kClassRequirementKind = 57;
// The shot limit and the base of the panels' second class amount; 0xff: no
// limit, and the unit keeps its recovery counter.
inline constexpr uint32_t kClassKeepsRecovery = 58;
// Rule code: 1..5 select the class transitions, 6 aims at the target's second
// cell (and judges targets at their turn-start cell).
inline constexpr uint32_t kClassTransitionRule = 59;
// The least move allowance (unit +21) for the class: ClassifyCells and the
// advance test compare it with the moves left; the attack order and the
// computer player's attack choice take it as the moves one attack costs.
inline constexpr uint32_t kClassMoveCost = 60;
inline constexpr uint32_t kClassAdvanceTo = 61;      // the next class; 255 or its own index none
inline constexpr uint32_t kClassPrice = 62;          // the preparation screens' price
inline constexpr uint32_t kClassTransitionTo = 63;   // the class a transition rule switches to
inline constexpr uint32_t kClassInfoLetter = 64;     // '#' no info page
// The cost of one attack, taken from unit byte +61; also the least +61 for
// advancing into the class.
inline constexpr uint32_t kClassAttackCost = 65;
inline constexpr uint32_t kClassPicture = 66;        // frame of the class picture set (panel picture 3)

constexpr uint32_t unit_class_record(uint32_t cls) { return kUnitClassTable + kUnitClassSize * cls; }

// The type and class records of the unit at `unit`, by its own index bytes.
inline uint32_t unit_type_of(GuestContext& ctx, uint32_t unit) {
  return unit_type_record(ctx.read8(unit + kUnitTypeIndex));
}
inline uint32_t unit_class_of(GuestContext& ctx, uint32_t unit) {
  return unit_class_record(ctx.read8(unit + kUnitClassIndex));
}

// Order records: 21 records of 42 bytes.
inline constexpr uint32_t kOrderRecordTable = 0x517bb0u;
inline constexpr uint32_t kOrderRecordSize = 42;
inline constexpr int32_t kOrderRecordCount = 21;
inline constexpr uint32_t kOrderDefined = 0;  // byte
inline constexpr uint32_t kOrderName = 2;     // text, ClearText while undefined

// ---- data: turn state ----

// The last sequence number handed out per player 0..3 (dwords).
inline constexpr uint32_t kOrderSequenceCounters = 0x517f50u;

inline constexpr uint8_t kOrderNone = 0;
inline constexpr uint8_t kOrderSequenced = 1;
inline constexpr uint8_t kOrderMovesEnded = 7;
inline constexpr uint8_t kBonusUsed = 0xff;

// ---- data: rosters ----

// Five rosters of 31 records; entry 30 is a spare record, never a unit.
inline constexpr uint32_t kRosterBlock = 0x51f2a0u;
inline constexpr int32_t kRosterCount = 5;
inline constexpr int32_t kRosterEntries = 31;
inline constexpr int32_t kRosterUnitEntries = 30;  // entries 0..29 hold units
inline constexpr uint32_t kRosterSize = kUnitRecordSize * kRosterEntries;              // 2821
inline constexpr uint32_t kRosterUnitBytes = kUnitRecordSize * kRosterUnitEntries;     // 2730
inline constexpr uint32_t kRosterBlockBytes = kRosterSize * kRosterCount;              // 14105
// A saved game holds roster 0 whole and entries 0..28 of roster 1.
inline constexpr uint32_t kRosterSaveBytes = 5460;

constexpr uint32_t roster_entry(int32_t roster, int32_t entry) {
  return kRosterBlock + kRosterSize * static_cast<uint32_t>(roster) + kUnitRecordSize * static_cast<uint32_t>(entry);
}

// Texts of the game's image.
inline constexpr uint32_t kUnitDefinitionsFile = 0x4c5fe0u;  // the unit-definitions script
inline constexpr uint32_t kRosterNameFormat = 0x4ccc8cu;     // number of a generated unit
inline constexpr uint32_t kUnitScriptDirectory = 5;          // data directory of the script

// ---- data: visibility ----

// One saved DisplayState per unit slot.
inline constexpr uint32_t kSavedUnitDisplayStates = 0x51f1d8u;

// ---- routines: the unit table ----

// Allocates and clears the table; 1, or 0 when the block cannot be had.
GUEST_ROUTINE(CreateUnitTable, 0x477750, Cdecl, int32_t());
// Frees the table and the unit sound; 1.
GUEST_ROUTINE(FreeUnitTable, 0x4777d0, Cdecl, int32_t());
// Puts a copy of `source` into `slot` (-1: the first free one) and onto the
// cell; the id, 0 when the cell is taken or a later step fails, -1 when no
// slot is free or the cells of a multi-cell unit are taken.
GUEST_ROUTINE(PlaceUnit, 0x477830, Cdecl, int32_t(uint32_t source, uint32_t cell, int32_t slot));
// Takes the unit on cell (x, y) off the map; 1, or 0.
GUEST_ROUTINE(RemoveUnit, 0x4779c0, Cdecl, int32_t(uint32_t x, uint32_t y));
GUEST_ROUTINE(GetUnitTableBase, 0x477ad0, Cdecl, uint32_t());
// Address of unit `id` when it is in use, else 0.
GUEST_ROUTINE(GetUnit, 0x477ae0, Cdecl, uint32_t(uint32_t id));
GUEST_ROUTINE(SetUnitModelSlot, 0x477970, Cdecl, void(uint32_t unit, uint32_t slot));
// ModelSlotIndex = 0; the unit's address.
GUEST_ROUTINE(ClearUnitModelSlot, 0x477980, Cdecl, uint32_t(uint32_t unit));
GUEST_ROUTINE(GetUnitModelSlot, 0x477990, Cdecl, uint8_t(uint32_t unit));
// Start-up: every order record and unit class undefined.
GUEST_ROUTINE(ResetOrderRecords, 0x477b70, Cdecl, void());
GUEST_ROUTINE(ResetUnitClassTable, 0x477bb0, Cdecl, void());

// ---- routines: searches and counts ----
// A player argument is compared with the zero-extended owner byte (0xff: the
// units of no player); "next" searches wrap around and never test the
// current unit.

GUEST_ROUTINE(CountPlayerUnits, 0x477bf0, Cdecl, int32_t(uint32_t player));
GUEST_ROUTINE(FindFirstUnitOfPlayer, 0x477c20, Cdecl, uint32_t(uint32_t player));
GUEST_ROUTINE(FindNextUnitOfPlayer, 0x477c60, Cdecl, uint32_t(uint32_t player, uint32_t current));
// The first of the player's units with moves left, else its first unit.
GUEST_ROUTINE(FindFlaggedUnitOfPlayer, 0x477ce0, Cdecl, uint32_t(uint32_t player));
// The next unit with moves left; else `current` while it is in use.
GUEST_ROUTINE(FindNextFlaggedUnitOfPlayer, 0x477d40, Cdecl, uint32_t(uint32_t player, uint32_t current));
// Units of other owners that are shown.
GUEST_ROUTINE(FindFirstShownEnemyUnit, 0x477df0, Cdecl, uint32_t(uint32_t player));
GUEST_ROUTINE(FindNextShownEnemyUnit, 0x477e30, Cdecl, uint32_t(uint32_t player, uint32_t current));
// The player's nearest other unit with moves left; else `id` while in use.
GUEST_ROUTINE(FindNearestReadyUnitOfPlayer, 0x477ec0, Cdecl, uint32_t(uint32_t player, uint32_t id));
GUEST_ROUTINE(CountUnitsThatMoved, 0x477fb0, Cdecl, int32_t(uint32_t player));
// Units of `player` (-1: any) whose cell lies in the rectangle, bounds included.
GUEST_ROUTINE(CountUnitsInRect, 0x478000, Cdecl,
              int32_t(int32_t player, int32_t x_min, int32_t y_min, int32_t x_max, int32_t y_max));
GUEST_ROUTINE(CountTaggedUnitsInRect, 0x4780a0, Cdecl,
              int32_t(uint32_t tag, int32_t x_min, int32_t y_min, int32_t x_max, int32_t y_max));
GUEST_ROUTINE(IsTaggedUnitOnCell, 0x478110, Cdecl, int32_t(uint32_t tag, uint32_t x, uint32_t y));
GUEST_ROUTINE(CountReadyUnits, 0x478180, Cdecl, int32_t(uint32_t player));

// ---- routines: turn state and order marks ----

// Opens the turn of the player's units; 0 when the visibility pass fails.
GUEST_ROUTINE(BeginPlayerUnitsTurn, 0x4781c0, Cdecl, int32_t(uint32_t player));
// Mission load: removes the units of empty player slots.
GUEST_ROUTINE(RemoveUnitsOfAbsentPlayers, 0x4783d0, Cdecl, void());
// Raises the sequence counters to the highest sequence of the loaded units.
GUEST_ROUTINE(RestoreOrderCounters, 0x4784b0, Cdecl, int32_t());
// Order code 1 with the owner's next sequence number; 1, or 0.
GUEST_ROUTINE(SetUnitOrderBytes, 0x478500, Cdecl, int32_t(uint32_t unit));
// Order code 7, no moves left; 1.
GUEST_ROUTINE(SetUnitFlag21, 0x478570, Cdecl, int32_t(uint32_t unit));
// Adds the bonus moves once; 1 when it did.
GUEST_ROUTINE(StepUnitFlag21, 0x4785b0, Cdecl, int32_t(uint32_t unit));

// ---- routines: rosters ----

// Entries 0..29 of every roster cleared (entry 30 stays); 1.
GUEST_ROUTINE(ClearAllRosters, 0x478600, Cdecl, int32_t());
GUEST_ROUTINE(SortRosterByStrength, 0x478630, Cdecl, void(int32_t roster));
GUEST_ROUTINE(RefillRosterSecondStrength, 0x4786e0, Cdecl, void(int32_t roster));
// Kind 1: player 0's three starting units; kind 2: nothing. 1, or 0.
GUEST_ROUTINE(BuildStartingRoster, 0x478710, Cdecl, int32_t(int32_t kind));
GUEST_ROUTINE(CountFreeRosterEntries, 0x4788c0, Cdecl, int32_t(int32_t roster));
GUEST_ROUTINE(CopyRoster, 0x478910, Cdecl, int32_t(int32_t source, int32_t destination));
GUEST_ROUTINE(CountRosterUnits, 0x478960, Cdecl, int32_t(int32_t roster));
// One new unit in the roster's first free entry; 1, or 0.
GUEST_ROUTINE(GenerateRosterUnit, 0x4789b0, Cdecl, int32_t(int32_t roster));
GUEST_ROUTINE(RemoveRosterEntry, 0x478b70, Cdecl, int32_t(int32_t roster, int32_t entry));
GUEST_ROUTINE(AddUnitToRoster, 0x478c10, Cdecl, int32_t(int32_t roster, uint32_t unit));
GUEST_ROUTINE(DeployRosterEntry, 0x478d10, Cdecl,
              int32_t(int32_t roster, int32_t entry, int32_t x, int32_t y, uint32_t facing));
// Every roster unit of the player on the map back into its roster.
GUEST_ROUTINE(GatherRosterUnits, 0x478e50, Cdecl, int32_t(int32_t roster));
GUEST_ROUTINE(ReturnUnitToRoster, 0x478f20, Cdecl, int32_t(int32_t roster, int32_t x, int32_t y));
// Runs the unit-definitions script `name` of the script directory; 1, or 0.
GUEST_ROUTINE(LoadUnitDefinitions, 0x479050, Cdecl, int32_t(uint32_t name));
// The roster area of a saved game (kRosterSaveBytes); 1, or 0.
GUEST_ROUTINE(SaveRosters, 0x479220, Cdecl, int32_t(uint32_t file));
GUEST_ROUTINE(LoadRosters, 0x479260, Cdecl, int32_t(uint32_t file));

// ---- routines: sight and visibility ----

// Writes display state 0, 1 or 3 into the unit and its instance; 1, or 0.
GUEST_ROUTINE(SetUnitDisplayState, 0x479370, Cdecl, int32_t(uint32_t unit, uint32_t state));
GUEST_ROUTINE(SaveUnitDisplayStates, 0x479aa0, Cdecl, void());
GUEST_ROUTINE(RestoreUnitDisplayStates, 0x479ac0, Cdecl, void());
// 1 when cell (x, y) holds a sensed unit.
GUEST_ROUTINE(IsSensedUnitOnCell, 0x479410, Cdecl, int32_t(uint32_t x, uint32_t y));
// What `unit` sees and senses from cell (x, y); *flag_out = 1 when it saw a unit.
GUEST_ROUTINE(UpdateUnitSight, 0x4794b0, Cdecl,
              int32_t(uint32_t unit, uint32_t x, uint32_t y, uint32_t flag_out));
// Every unit's display state for viewing player `player`; 1, or 0.
GUEST_ROUTINE(RecomputeUnitVisibility, 0x4798c0, Cdecl, int32_t(uint32_t player));
GUEST_ROUTINE(IsInFacingArc, 0x4790f0, Cdecl, int32_t(uint32_t unit, int32_t x, int32_t y));
// Turns the unit on cell (x, y) and its model; 1, or 0.
GUEST_ROUTINE(SetUnitFacing, 0x4792a0, Cdecl, int32_t(int32_t x, int32_t y, uint32_t facing));

// ---- routines: placement, instances, saved games ----

// 1 when unit `id` (0xffff: any) may stand on cell (x, y).
GUEST_ROUTINE(IsCellFreeForUnit, 0x479c60, Cdecl, int32_t(uint32_t x, uint32_t y, uint32_t id));
// Builds a unit and places it on (x, y) or a free neighbour; its id goes to
// *id_out. 1, or 0.
GUEST_ROUTINE(PlaceUnitNear, 0x479cf0, Cdecl,
              int32_t(uint32_t owner, uint32_t type, uint32_t name, uint32_t level, uint32_t mark, uint32_t x,
                      uint32_t y, uint32_t force, uint32_t id_out));
// Name, type, state codes, class, InUse and model from unit type `type`; 1, or 0.
GUEST_ROUTINE(InitUnitFromType, 0x479ba0, Cdecl, int32_t(uint32_t unit, uint32_t type));
// The unit's 3D instance at its cell; 1, or 0.
GUEST_ROUTINE(CreateUnitInstance, 0x479ae0, Cdecl, int32_t(uint32_t unit));
// Whether every unit in use of a unit table read from a file can get its 3D
// instance on the map of `cells` (rows of `row_length` cells) with
// `ground_objects` cell objects and the engine started for its mission: its
// type and class are in their tables, its cell is on the map, the cell's
// ground object is in the table and the engine knows its type's model. 1,
// or 0.
int32_t CheckUnitTable(GuestContext& ctx, std::string_view units, std::string_view cells, uint32_t row_length,
                       int32_t ground_objects);
// The unit table of a saved game (kUnitTableBytes); 1, or 0.
GUEST_ROUTINE(SaveUnitTable, 0x4791e0, Cdecl, int32_t(uint32_t file));
GUEST_ROUTINE(LoadUnitTable, 0x479150, Cdecl, int32_t(uint32_t file));

}  // namespace game::exe
