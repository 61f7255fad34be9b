// The script conditions: fourteen keywords of the game's image, each with a
// small test on the statement's operands. A test reads only inside the
// tables it addresses: an absent operand, an event index past the event
// variables or a player outside 0..3 makes it false. The game read whatever
// word lay at such an index (the word before a table, the one behind the
// event variables, a record past the four players): a script is an outside
// file, and a left-out or stray operand should not make its test hang on
// unrelated state.
#include <array>

#include "exe/common/jump_cases.h"
#include "exe/map/map.h"
#include "exe/players/players.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/scripts/script_conditions.h"
#include "exe/units/unit_helpers.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

constexpr int32_t kAnyOwner = 254;
constexpr int32_t kNoOwner = 255;
constexpr uint8_t kTypeKindOnlyB = 3;  // the one kind the B test takes, the A test refuses

int32_t operand(GuestContext& ctx, int32_t k) { return ctx.read_i32(script_var_operand(k)); }
int32_t number(GuestContext& ctx, int32_t k) { return ctx.read_i32(script_num_arg(k)); }

// Event variable or script variable of operand k, if the operand names one.
// The index comes from the script (-1 when the statement leaves it out):
// outside its table it would read whatever lies beside it, so such a test
// is false.
bool event_of(GuestContext& ctx, int32_t k, int32_t& value) {
  const int32_t i = operand(ctx, k);
  if (i < 0 || i >= kScriptEventVarCount) return false;
  value = ctx.read_i32(script_event_var(i));
  return true;
}
bool variable_of(GuestContext& ctx, int32_t k, int32_t& value) {
  const int32_t i = operand(ctx, k);
  if (i < 0 || i >= kScriptVariableCount) return false;
  value = ctx.read_i32(script_variable(i));
  return true;
}

template <class Compare>
int32_t test_event(GuestContext& ctx, Compare compare) {
  int32_t v;
  return event_of(ctx, 0, v) && compare(v, number(ctx, 0)) ? 1 : 0;
}
template <class Compare>
int32_t test_variable(GuestContext& ctx, Compare compare) {
  int32_t v;
  return variable_of(ctx, 0, v) && compare(v, number(ctx, 0)) ? 1 : 0;
}

// The unit on cell (number 1, number 2), or 0.
uint32_t unit_on_cell(GuestContext& ctx) {
  const uint32_t cell = GetMapCell(ctx, static_cast<uint32_t>(number(ctx, 1)), static_cast<uint32_t>(number(ctx, 2)));
  if (cell == 0) return 0;
  const uint16_t id = ctx.read16(cell + kCellOccupantId);
  if (id == kNoUnit) return 0;
  return GetUnit(ctx, id);
}

// Number 0 against the unit's owner: 254 any owner, 255 none, 0..3 that
// player through the game's switch, anything else no owner at all.
bool owner_passes(GuestContext& ctx, uint32_t unit, uint32_t table, uint32_t site) {
  const int32_t wanted = number(ctx, 0);
  const uint8_t owner = ctx.read8(unit + kUnitOwner);
  if (wanted == kAnyOwner) return true;
  if (wanted == kNoOwner) return owner == kNoOwner;
  if (wanted < 0 || wanted >= kPlayerCount) return false;
  return owner == jump_case_in_code_order<kPlayerCount>(ctx, table, static_cast<uint32_t>(wanted), site, kPlayerCount,
                                                        kPlayerCount);
}

uint8_t type_kind(GuestContext& ctx, uint32_t unit) { return ctx.read8(unit_type_of(ctx, unit) + kTypeKind); }

struct Condition {
  uint32_t keyword;
  uint32_t routine;
};

// In the order they are compared.
constexpr std::array<Condition, 14> kConditions = {{
    {0x4c58c0u, ScriptTestEventEquals.address},
    {0x4c58b0u, ScriptTestEventBelow.address},
    {0x4c589cu, ScriptTestEventAbove.address},
    {0x4c5890u, ScriptTestVariableEquals.address},
    {0x4c5884u, ScriptTestVariablesEqual.address},
    {0x4c5870u, ScriptTestTurnInRange.address},
    {0x4c5864u, ScriptTestVariableBelow.address},
    {0x4c5854u, ScriptTestVariableAbove.address},
    {0x4c5840u, ScriptTestMissionValue.address},
    {0x4c5834u, ScriptTestCellUnitA.address},
    {0x4c5824u, ScriptTestCell.address},
    {0x4c5818u, ScriptTestPlayerFlag.address},
    {0x4c580cu, ScriptTestCellUnitB.address},
    {0x4c57fcu, ScriptTestUnitAt.address},
}};

}  // namespace

GUEST_BODY(EvaluateScriptCondition)(GuestContext& ctx, uint32_t keyword, uint32_t value) {
  for (const Condition& condition : kConditions) {
    if (!guest_texts_equal(ctx, keyword, condition.keyword)) continue;
    ctx.write32(value, static_cast<uint32_t>(call_guest<Cdecl, int32_t()>(ctx, condition.routine)));
    return 1;
  }
  return 0;
}

GUEST_BODY(ScriptTestEventEquals)(GuestContext& ctx) {
  return test_event(ctx, [](int32_t v, int32_t n) { return v == n; });
}
GUEST_BODY(ScriptTestEventBelow)(GuestContext& ctx) {
  return test_event(ctx, [](int32_t v, int32_t n) { return v < n; });
}
GUEST_BODY(ScriptTestEventAbove)(GuestContext& ctx) {
  return test_event(ctx, [](int32_t v, int32_t n) { return v > n; });
}
GUEST_BODY(ScriptTestVariableEquals)(GuestContext& ctx) {
  return test_variable(ctx, [](int32_t v, int32_t n) { return v == n; });
}
GUEST_BODY(ScriptTestVariableBelow)(GuestContext& ctx) {
  return test_variable(ctx, [](int32_t v, int32_t n) { return v < n; });
}
GUEST_BODY(ScriptTestVariableAbove)(GuestContext& ctx) {
  return test_variable(ctx, [](int32_t v, int32_t n) { return v > n; });
}

GUEST_BODY(ScriptTestVariablesEqual)(GuestContext& ctx) {
  int32_t a, b;
  return variable_of(ctx, 0, a) && variable_of(ctx, 1, b) && a == b ? 1 : 0;
}

GUEST_BODY(ScriptTestTurnInRange)(GuestContext& ctx) {
  const int32_t turn = GetTurnCounter(ctx);
  if (turn < number(ctx, 0)) return 0;
  if (turn > number(ctx, 1)) return 0;
  return 1;
}

GUEST_BODY(ScriptTestMissionValue)(GuestContext& ctx) {
  return GetMissionValue(ctx, static_cast<uint32_t>(number(ctx, 0))) == number(ctx, 1) ? 1 : 0;
}

GUEST_BODY(ScriptTestPlayerFlag)(GuestContext& ctx) {
  const int32_t player = number(ctx, 0);
  // The number comes from the script; outside 0..3 it names no statistics
  // record and would read whatever follows the table.
  if (player < 0 || player >= kPlayerCount) return 0;
  return ctx.read8(player_stats_record(player) + kStatsLossCount) != 0 ? 1 : 0;
}

GUEST_BODY(ScriptTestCell)(GuestContext& ctx) {
  const uint32_t cell = GetMapCell(ctx, static_cast<uint32_t>(number(ctx, 0)), static_cast<uint32_t>(number(ctx, 1)));
  if (cell == 0) return 0;
  return ctx.read16(cell + kCellOccupantId) == kNoUnit ? 1 : 0;
}

GUEST_BODY(ScriptTestCellUnitA)(GuestContext& ctx) {
  const uint32_t unit = unit_on_cell(ctx);
  if (unit == 0) return 0;
  const uint8_t kind = type_kind(ctx, unit);
  if (kind == kTypeKindOnlyB || kind == kTypeKindStays) return 0;
  return owner_passes(ctx, unit, kCellUnitAOwnerTable, ScriptTestCellUnitA.address) ? 1 : 0;
}

GUEST_BODY(ScriptTestCellUnitB)(GuestContext& ctx) {
  const uint32_t unit = unit_on_cell(ctx);
  if (unit == 0) return 0;
  if (type_kind(ctx, unit) != kTypeKindOnlyB) return 0;
  return owner_passes(ctx, unit, kCellUnitBOwnerTable, ScriptTestCellUnitB.address) ? 1 : 0;
}

GUEST_BODY(ScriptTestUnitAt)(GuestContext& ctx) {
  return IsTaggedUnitOnCell(ctx, static_cast<uint32_t>(number(ctx, 0)), static_cast<uint32_t>(number(ctx, 1)),
                            static_cast<uint32_t>(number(ctx, 2))) != 0
             ? 1
             : 0;
}

}  // namespace game::exe
