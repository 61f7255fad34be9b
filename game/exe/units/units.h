// The unit table: 200 slots of the 91-byte unit record in one memory block,
// a unit's id being its slot index (0xffff: no unit, also in a cell's
// occupant word). Besides the table itself the unit module keeps the per-turn
// order marks, the five rosters that carry units between missions, the
// display states of what the viewing player sees, and the placement of new
// units; the unit-type and unit-class tables that the scripts fill are read
// from here too.
#pragma once

#include <cstdint>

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

// UnitRecord: 91 bytes, packed, bytes unless noted.
inline constexpr uint32_t kUnitName = 0;             // text, at most 20 characters
inline constexpr uint32_t kUnitNameSize = 21;        // with the terminator
inline constexpr uint32_t kUnitMovesLeft = 21;
inline constexpr uint32_t kUnitInUse = 22;           // 0 free; also a count (type maximum)
inline constexpr uint32_t kUnitStrength = 23;
inline constexpr uint32_t kUnitSecondStrength = 24;
inline constexpr uint32_t kUnitReadiness = 25;       // 0xff none
inline constexpr uint32_t kUnitStateBytes = 26;      // 26..31 (the order and class values)
inline constexpr uint32_t kUnitStateByte32 = 32;
inline constexpr uint32_t kUnitShortSensor = 33;     // 1: senses units below distance 6
inline constexpr uint32_t kUnitLongSensor = 34;      // 1: shows below 6, senses at 6 and 7
inline constexpr uint32_t kUnitStateDwords = 33;     // five dwords at 33, 37, 41, 45, 49
inline constexpr uint32_t kUnitStateByte53 = 53;
inline constexpr uint32_t kUnitStateCode = 54;
inline constexpr uint32_t kUnitStateCode2 = 55;
inline constexpr uint32_t kUnitStateByte56 = 56;
inline constexpr uint32_t kUnitSpecialMark = 57;     // 3 after some special orders
inline constexpr uint32_t kUnitClassValue = 61;      // second requirement of the classes
inline constexpr uint32_t kUnitRecoveryCounter = 62;
inline constexpr uint32_t kUnitClassIndex = 63;      // 0..49 into the class table
inline constexpr uint32_t kUnitStatusCountdown = 64; // 0..5
inline constexpr uint32_t kUnitOrderCode = 65;       // 0 none, 1 sequenced, 7 moves ended
inline constexpr uint32_t kUnitCellX = 66;
inline constexpr uint32_t kUnitCellY = 67;
inline constexpr uint32_t kUnitId = 68;              // its own slot index
inline constexpr uint32_t kUnitOwner = 69;           // player 0..3; 0xff none
inline constexpr uint32_t kUnitFacing = 70;          // direction 0..7
inline constexpr uint32_t kUnitKind = 71;            // behaviour pair, first byte
inline constexpr uint32_t kUnitKindValue = 72;       //   second byte
inline constexpr uint32_t kUnitSavedKind = 73;       // the pair to restore
inline constexpr uint32_t kUnitSavedKindValue = 74;
inline constexpr uint32_t kUnitInstance = 75;        // 3D instance number
inline constexpr uint32_t kUnitTypeIndex = 76;       // into the unit-type table
inline constexpr uint32_t kUnitRosterMark = 77;      // 0 none, 1 generated, 2 starting unit
inline constexpr uint32_t kUnitGroupTag = 78;
inline constexpr uint32_t kUnitDisplayState = 79;    // 0 shown, 1 sensed, 3 hidden
inline constexpr uint32_t kUnitTurnByte = 80;
inline constexpr uint32_t kUnitTurnStartX = 81;
inline constexpr uint32_t kUnitTurnStartY = 82;
inline constexpr uint32_t kUnitCounter83 = 83;
inline constexpr uint32_t kUnitRosterValue = 85;     // 1..6 drawn for roster units
inline constexpr uint32_t kUnitModelSlotIndex = 86;  // 0 none
inline constexpr uint32_t kUnitHeldOrder = 87;       // 1: order 7 at the last turn start
inline constexpr uint32_t kUnitBonusMoves = 88;      // 0 none, 0xff used
inline constexpr uint32_t kUnitOrderSequence = 89;
inline constexpr uint32_t kUnitRosterValue2 = 90;

// Display states.
inline constexpr uint8_t kDisplayShown = 0;
inline constexpr uint8_t kDisplaySensed = 1;
inline constexpr uint8_t kDisplayHidden = 3;
inline constexpr uint8_t kNoOwner = 0xff;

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
inline constexpr uint32_t kTypeInUseValue = 2;    // byte: a new unit's InUse
inline constexpr uint32_t kTypeStrengthFlag = 3;  // byte: 255 no strength level
inline constexpr uint32_t kTypeValue = 4;         // byte
inline constexpr uint32_t kTypeClassIndex = 6;    // byte: a new unit's class
inline constexpr uint32_t kTypeMovement = 7;      // byte: kind of movement
inline constexpr uint32_t kTypeDisplayName = 8;   // text
inline constexpr uint32_t kTypeModelName = 108;   // text: the model file
inline constexpr uint32_t kTypeKind = 121;        // byte: 2 stays when its side is absent
inline constexpr uint32_t kTypeGainAmount = 122;  // byte
inline constexpr uint32_t kTypeMultiCell = 123;   // byte: 1 the 3 x 3 block
inline constexpr uint32_t kTypeSizeClass = 124;   // byte
inline constexpr uint8_t kTypeKindStays = 2;

constexpr uint32_t unit_type_record(uint32_t type) { return kUnitTypeTable + kUnitTypeSize * type; }

// UnitClassRecord: 50 records of 67 bytes.
inline constexpr uint32_t kUnitClassTable = 0x51b2c0u;
inline constexpr uint32_t kUnitClassSize = 67;
inline constexpr int32_t kUnitClassCount = 50;
inline constexpr uint32_t kClassDefined = 0;         // byte
inline constexpr uint32_t kClassName = 1;            // text, ClearText while undefined
inline constexpr uint32_t kClassRequirementKind = 57;// byte: 255 none
inline constexpr uint32_t kClassKeepsRecovery = 58;  // byte: 0xff the counter stays
inline constexpr uint32_t kClassAdvanceTo = 61;      // byte
inline constexpr uint32_t kClassRosterBase = 62;     // byte of record 0

constexpr uint32_t unit_class_record(uint32_t cls) { return kUnitClassTable + kUnitClassSize * cls; }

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
// The unit table of a saved game (kUnitTableBytes); 1, or 0.
GUEST_ROUTINE(SaveUnitTable, 0x4791e0, Cdecl, int32_t(uint32_t file));
GUEST_ROUTINE(LoadUnitTable, 0x479150, Cdecl, int32_t(uint32_t file));

}  // namespace game::exe
