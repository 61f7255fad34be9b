// Unit and event-message commands: creating units, changing the units of a
// group, and the event messages a mission talks to the player with.
#include <algorithm>

#include "exe/display/event_messages.h"
#include "exe/display/options.h"
#include "exe/map/map.h"
#include "exe/players/players.h"
#include "exe/screens/ingame_controls.h"
#include "exe/script_commands/script_args.h"
#include "exe/script_commands/script_commands.h"
#include "exe/units/unit_values.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

using RandFn = int32_t();

constexpr uint32_t kRandSlot = 0x5255fcu;  // the C runtime's rand
constexpr uint8_t kNoCreationTag = 71;     // a cell tag that bars creating units

// The cell of numbers 4 and 5 where units may be created, or 0.
uint32_t creation_cell(GuestContext& ctx) {
  const uint32_t cell = GetMapCell(ctx, script_num_low(ctx, 4), script_num_low(ctx, 5));
  if (cell == 0) {
    debug_log(ctx, "no cell for the unit");
    return 0;
  }
  if (ctx.read8(cell + kCellMarker) == kNoCreationTag) return 0;
  return cell;
}

// One new unit as numbers 0..5 and text 0 describe it; its id goes to `id`.
void place_unit(GuestContext& ctx, uint32_t id) {
  PlaceUnitNear(ctx, static_cast<uint32_t>(script_num(ctx, 0)), script_num_low(ctx, 1), script_text_arg(0),
                script_num_low(ctx, 2), script_num_low(ctx, 3), script_num_low(ctx, 4), script_num_low(ctx, 5), 0, id);
}

// r mod divisor, truncated toward zero (divisor is never 0 here). A
// divisor of -1 (the count left out) answers 0 without dividing: the most
// negative r divided by -1 overflows, which stops the machine, where the
// remainder is 0 for every r.
int32_t remainder(int32_t r, int32_t divisor) { return divisor == -1 ? 0 : r % divisor; }

}  // namespace

GUEST_BODY(ScriptCreateUnit)(GuestContext& ctx) {
  if (creation_cell(ctx) == 0) return;
  const int32_t most = script_num(ctx, 6);
  int32_t count = 1;
  if (most != 0) {
    const int32_t option = GetOptionWord6(ctx);
    const int32_t r = call_guest<Cdecl, RandFn>(ctx, ctx.read32(kRandSlot));
    switch (option) {
      case 0:
        count = remainder(r, most > 2 ? most - 1 : most);
        break;
      case 1:
        count = remainder(r, most);
        break;
      case 2:
        count = remainder(r, most) + 1;
        break;
      default:
        // The game leaves the number open here; no unit is the safe answer.
        debug_log(ctx, "no unit count for this option", option);
        count = 0;
    }
  }
  // A placement that fails changes nothing, so the tries after the table's
  // 200 slots could only fail the same way: a huge count ends there.
  count = std::min(count, kUnitSlotCount);
  GuestFrame frame(ctx);
  const uint32_t id = frame.alloc(4);
  for (int32_t i = 0; i < count; ++i) place_unit(ctx, id);
  RecomputeUnitVisibility(ctx, GetCurrentPlayer(ctx));
}

GUEST_BODY(ScriptCreateGroupUnit)(GuestContext& ctx) {
  if (creation_cell(ctx) == 0) return;
  GuestFrame frame(ctx);
  const uint32_t id = frame.alloc(4);
  ctx.write32(id, 0xffffffffu);
  place_unit(ctx, id);
  const uint32_t unit = GetUnit(ctx, ctx.read32(id));
  if (unit == 0) {
    debug_log(ctx, "group unit not created");
    return;
  }
  ctx.write8(unit + kUnitGroupTag, script_num_byte(ctx, 6));
}

GUEST_BODY(ScriptSetGroupUnitsByte85)(GuestContext& ctx) {
  const uint32_t base = GetUnitTableBase(ctx);
  if (base == 0) {
    debug_log(ctx, "no unit table");
    return;
  }
  const uint8_t group = script_num_byte(ctx, 0);
  for (int32_t id = 0; id < kUnitSlotCount; ++id) {
    const uint32_t unit = base + kUnitRecordSize * static_cast<uint32_t>(id);
    if (ctx.read8(unit + kUnitInUse) != 0 && ctx.read8(unit + kUnitGroupTag) == group)
      ctx.write8(unit + kUnitRosterValue, script_num_byte(ctx, 1));
  }
}

GUEST_BODY(ScriptChangeUnit)(GuestContext& ctx) {
  SetTaggedUnitBehaviour(ctx, script_num_low(ctx, 0), script_num_low(ctx, 1), script_num_low(ctx, 2),
                         script_num_low(ctx, 3), script_num_low(ctx, 4));
}

GUEST_BODY(ScriptClearCellUnitByte61)(GuestContext& ctx) {
  const uint32_t cell =
      GetMapCell(ctx, static_cast<uint32_t>(script_num(ctx, 0)), static_cast<uint32_t>(script_num(ctx, 1)));
  if (cell == 0) {
    debug_log(ctx, "no cell");
    return;
  }
  const uint16_t id = ctx.read16(cell + kCellOccupantId);
  if (id == kNoUnit) return;
  const uint32_t unit = GetUnit(ctx, id);
  if (unit == 0) {
    debug_log(ctx, "no unit on the cell");
    return;
  }
  ctx.write8(unit + kUnitClassValue, 0);
}

GUEST_BODY(ScriptSelectNextUnit)(GuestContext& ctx) {
  if (SelectNextUnit(ctx, 0) != 0)
    ApplyGameViewMode(ctx);
  else
    SetCellView(ctx);
}

GUEST_BODY(ScriptShowMessageA)(GuestContext& ctx) {
  if (OpenEventMessage(ctx, script_text_arg(0), script_num(ctx, 0), script_num(ctx, 1), script_num(ctx, 2),
                       script_num(ctx, 3), script_letter(ctx, 1), script_letter(ctx, 2), script_num_low(ctx, 4)) == 0)
    debug_log(ctx, "event message not opened");
}

// The game also pushes numeric argument 5 as a ninth argument, which the
// queue never reads; the queue takes eight, and the caller removes its own
// arguments, so leaving it out changes nothing.
GUEST_BODY(ScriptQueueEventMessage)(GuestContext& ctx) {
  if (QueueEventMessage(ctx, script_num(ctx, 0), script_text_arg(0), script_num(ctx, 1), script_num(ctx, 2),
                        script_num(ctx, 3), script_num(ctx, 4), script_letter(ctx, 1), script_letter(ctx, 2)) == 0)
    debug_log(ctx, "event message not queued");
}

GUEST_BODY(ScriptShowMessageC)(GuestContext& ctx) {
  // Before the unit table is allocated its base is 0; walking 200 records
  // from there would read low memory as units and could name one of them.
  const uint32_t base = GetUnitTableBase(ctx);
  if (base == 0) {
    debug_log(ctx, "no unit table");
    return;
  }
  const int32_t player = script_num(ctx, 1);
  const int32_t wanted = script_num(ctx, 0);
  int32_t counter = -1;
  uint32_t chosen = 0;
  for (int32_t id = 0; id < kUnitSlotCount && chosen == 0; ++id) {
    const uint32_t unit = base + kUnitRecordSize * static_cast<uint32_t>(id);
    if (ctx.read8(unit + kUnitOwner) == player) ++counter;
    if (counter == wanted) chosen = unit;
  }
  if (chosen == 0) return;
  if (OpenEventMessageAlt(ctx, script_text_arg(0), script_num(ctx, 2), script_num(ctx, 3), script_num(ctx, 4),
                          script_num(ctx, 5), script_letter(ctx, 1), script_letter(ctx, 2), chosen,
                          script_num(ctx, 6)) == 0)
    debug_log(ctx, "event message not opened");
}

}  // namespace game::exe
