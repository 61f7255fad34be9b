// Unit rules, the questions the game asks of units and cells: directions and
// line steps between cells, fire lines, attack areas, hit chance, reach and
// support checks, the type rules and the derived unit values. What units do
// (attacks, orders, map effects) is in actions/actions.h. "unit" is the
// address of a unit record (units.h), "cell" the address of a map cell.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- geometry constants of the game's data (doubles) ----
inline constexpr uint32_t kRulesZero = 0x4b15d0u;
inline constexpr uint32_t kDirectionUpperRatio = 0x4b15d8u;  // above it the row axis dominates
inline constexpr uint32_t kDirectionLowerRatio = 0x4b15e0u;  // below it the column axis dominates
inline constexpr uint32_t kRulesOne = 0x4b15f8u;
inline constexpr uint32_t kRulesMinusOne = 0x4b1600u;
inline constexpr uint32_t kFireLineMaxSlope = 0x4b15e8u;  // steepest climb a fire line may have
inline constexpr uint32_t kFireLineMinSlope = 0x4b15f0u;  // steepest fall

// Jump tables of the direction switches.
inline constexpr uint32_t kDirectionAngleTable = 0x46a73cu;
inline constexpr uint32_t kDirectionATable = 0x46a974u;
inline constexpr uint32_t kDirectionBTable = 0x46a9e4u;

// The attack patterns' two-level jump table: a byte per class picks an entry.
inline constexpr uint32_t kAttackPatternBytes = 0x46b420u;
inline constexpr uint32_t kAttackPatternTable = 0x46b3b0u;
inline constexpr uint32_t kLastPatternClass = 47;

// Attack marks in a cell's class byte.
inline constexpr uint8_t kMarkMain = 80;
inline constexpr uint8_t kMarkSecondary = 81;
inline constexpr uint8_t kMarkSpread = 83;
inline constexpr uint8_t kMarkTarget12 = 84;
inline constexpr uint8_t kMarkTarget9 = 85;

// Fire-line grades.
inline constexpr int32_t kLineClear = 0;
inline constexpr int32_t kLineUnitInWay = 254;
inline constexpr int32_t kLineGroundInWay = 255;

inline constexpr uint8_t kTargetsSecondCell = 6;

// ---- directions and line steps ----

// Direction 0..7 of point 2 seen from point 1; 255 when they coincide.
GUEST_ROUTINE(GetDirectionTo, 0x46a760, Cdecl, uint32_t(int32_t x1, int32_t y1, int32_t x2, int32_t y2));
// The direction one step round (0 -> 6 -> 3 -> 4 -> 2 -> 7 -> 1 -> 5 -> 0),
// through the game's table; 255 outside 0..7.
GUEST_ROUTINE(MapDirectionA, 0x46a930, Cdecl, uint32_t(uint32_t direction));
// One step round the other way; undoes MapDirectionA. 255 outside 0..7.
GUEST_ROUTINE(MapDirectionB, 0x46a9a0, Cdecl, uint32_t(uint32_t direction));
// The 12-bit yaw that shows a unit facing the direction; 0 outside 0..7.
GUEST_ROUTINE(DirectionToAngle, 0x46a6e0, Cdecl, int32_t(uint32_t direction));
// The per-step vector of the line from point 1 to point 2 (one cell along the
// major axis) and its height slope, written as doubles through the pointers.
// `eighths` nonzero works on the coordinates shifted right by 3.
GUEST_ROUTINE(GetLineStep, 0x46d400, Cdecl,
              void(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2, uint32_t step_x_out,
                   uint32_t step_y_out, uint32_t slope_out, int32_t eighths));

// ---- fire lines ----

// Walks the line from A to B cell by cell, the cells taken at `offset` within
// each step, and grades what stands between (0 clear, 254 a unit, 255 ground
// or too steep). 1 when the walk ended, 0 when it left the map, ran 1000
// cells or met an unknown unit.
GUEST_ROUTINE(TraceFireLine, 0x46c720, Cdecl,
              int32_t(int32_t xa, int32_t ya, int32_t za, int32_t xb, int32_t yb, int32_t zb, double offset,
                      uint32_t grade_out));
// The least grade of two or four shifted lines between the points (one line
// from point 2 with `flag` 0) into *grade_out; 1, or 0 when a line failed
// (the grade is then left unwritten).
GUEST_ROUTINE(CheckFireLines, 0x46c460, Cdecl,
              int32_t(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2, int32_t flag,
                      uint32_t grade_out));

// ---- attack area ----

// Marks the cells the class's attack pattern touches around the target
// (after clearing the old marks); 1 when the marking ran to its end, 0 when it
// stopped early.
GUEST_ROUTINE(MarkAttackArea, 0x46aa10, Cdecl,
              uint32_t(uint32_t unit_class, int32_t target_x, int32_t target_y, int32_t attacker_x,
                       int32_t attacker_y, uint32_t facing));

// ---- hit chance, reach and support ----

// 1 when the target lies within the class's range; writes the distance used
// and, unless a fire line fails, the hit chance (lowered to 0 by anything in
// the way when `check_line` is set). 0 out of range, or when a cell is missing.
GUEST_ROUTINE(CanUnitActOn, 0x46a270, Cdecl,
              uint32_t(uint32_t unit, uint32_t target, uint32_t unit_class, uint32_t unused, uint32_t check_line,
                       uint32_t chance_out, uint32_t distance_out));
// 1 when the unit can fire on the cell with the class over a fully clear line.
GUEST_ROUTINE(CanUnitReachCell, 0x46a4e0, Cdecl, uint32_t(uint32_t unit, uint32_t cell, uint32_t unit_class));
// 1 when a supporting unit stands within distance 3 of the unit.
GUEST_ROUTINE(UnitsWithinRange, 0x46fad0, Cdecl, uint32_t(uint32_t unit));

// ---- type rules ----

// Jump tables of the game's image: the type rules' body by situation 0..5,
// the pattern of code 6 by facing, and the neighbour a tag moves to by a
// draw of 0..3 (the map effects' and the scenes' moves of a tag).
inline constexpr uint32_t kTypeRuleTable = 0x46f7a0u;
inline constexpr uint32_t kTrioTable = 0x46f7b8u;
inline constexpr uint32_t kTagMoveTable = 0x46ff04u;
// The case bodies the tag-move table names: (x, y + 1), (x, y - 1), (x - 1, y),
// (x + 1, y). The slide of a moved scene object follows the same numbering.
inline constexpr uint32_t kTagMoveBodies[4] = {0x46fd24u, 0x46fd27u, 0x46fd2au, 0x46fd2du};

// Set by the replacement rule during an attack (dword).
inline constexpr uint32_t kReplacementFlag = 0x4fea4cu;

// Applies the rule the unit type's category selects in `mode` (the situation
// 0..5; `target` another unit's record or 0). 1, or 0 when the replacement
// failed or the other unit may not act on this one.
GUEST_ROUTINE(ReplaceUnitOnCell, 0x46f210, Cdecl, uint32_t(uint32_t unit, uint32_t target, uint32_t mode));
// The side's units on terrain of kind 6 regain cover and moves; 1, or 0 when
// a cell names a unit without a record.
GUEST_ROUTINE(RefreshUnitsForTurn, 0x4706a0, Cdecl, int32_t(uint32_t side));

// ---- unit rule accessors ----

// Strength level: 255 when the type's byte +3 is 255, else the larger of 3
// and experience (unit +23) / 12 (AL).
GUEST_ROUTINE(GetUnitStrengthLevel, 0x475120, Cdecl, uint8_t(uint32_t unit));
// The moves the unit gets for a turn (AL), byte arithmetic.
GUEST_ROUTINE(GetUnitMoveRange, 0x475160, Cdecl, uint8_t(uint32_t unit));
// Maximum hit points: the type's byte +2 for an ownerless unit, else that plus
// experience / 12, at most 15.
GUEST_ROUTINE(GetTypeValuePlusStrength, 0x475240, Cdecl, uint32_t(uint32_t unit));
// The class's byte +57, doubled for a unit with byte +39 set.
GUEST_ROUTINE(GetUnitClassValue, 0x4752a0, Cdecl, uint32_t(uint32_t unit));
// The class's base hit value: 100 at most; doubled (up to 100) for a unit with
// byte +38 set.
GUEST_ROUTINE(GetClassValueCapped, 0x4752e0, Cdecl, uint32_t(uint32_t unit, uint32_t unit_class));
// 1 when byte +36 is 1, 2 when byte +37 is 1, else 0.
GUEST_ROUTINE(GetUnitPostureCode, 0x475320, Cdecl, uint32_t(uint32_t unit));
// The class's byte +58, doubled (as a byte) for a unit with byte +52 set
// unless it is 255.
GUEST_ROUTINE(GetUnitClassValue2, 0x475340, Cdecl, uint32_t(uint32_t unit));
// 5 with byte +40 set and moves left, else 7 for movement kind 15, else 0.
GUEST_ROUTINE(GetUnitSpecialCode, 0x475380, Cdecl, uint32_t(uint32_t unit));
// 3 when byte +49 is 1, 1 when byte +48 is 1, else 0.
GUEST_ROUTINE(GetUnitModeCode, 0x4753c0, Cdecl, uint32_t(uint32_t unit));
// Bit 0 of the class's byte +50 when the unit has 2 moves, no weapon state,
// advancement points and a mobility state other than 1; else 0.
GUEST_ROUTINE(GetUnitClassFlag, 0x4753e0, Cdecl, uint32_t(uint32_t unit));
// 1 when the unit may advance to its class's next class.
GUEST_ROUTINE(GetUnitClassLimit, 0x475430, Cdecl, uint32_t(uint32_t unit));
// Front and rear armour: the type's byte +4 (+5) unless 255, else by the
// unit's state bytes.
GUEST_ROUTINE(GetUnitStateCode, 0x475490, Cdecl, uint32_t(uint32_t unit));
GUEST_ROUTINE(GetUnitStateCode2, 0x4754f0, Cdecl, uint32_t(uint32_t unit));
// 0..3 by experience: below 40, below 60, below 100, 100 and more.
GUEST_ROUTINE(GetUnitHealthClass, 0x475550, Cdecl, uint32_t(uint32_t unit));
// 4 when the unit has a counter (byte +51), else 0.
GUEST_ROUTINE(GetUnitCounterFlag, 0x475580, Cdecl, uint32_t(uint32_t unit));
// The counter (byte +58) when the unit has one, else 0.
GUEST_ROUTINE(GetUnitCounter, 0x475590, Cdecl, uint32_t(uint32_t unit));
// Lowers the counter by 1 when the unit has one and it is not 0.
GUEST_ROUTINE(DecrementUnitCounter, 0x4755b0, Cdecl, void(uint32_t unit));

}  // namespace game::exe
