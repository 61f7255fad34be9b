// The five rosters that carry units between missions: entries 0..29 hold
// whole unit records packed at the front, entry 30 is a spare record. Units
// are generated or added into a roster, deployed from it onto the map in the
// deployment round and gathered back at a mission's end; the first 5460
// bytes of the rosters go into saved games.
#include "exe/common/guest_format.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/files.h"
#include "exe/common/guest_text.h"
#include "exe/screens/ingame_controls.h"
#include "exe/map/map.h"
#include "exe/shell/memory_blocks.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/players/players.h"
#include "exe/shell/text_banks.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

// The starting roster's names: texts 60..62 of text bank 3.
constexpr int32_t kStartingNameBank = 3;
constexpr int32_t kStartingNameText = 60;
// Room for the formatted number of a generated unit before it is cut to the name field.
constexpr uint32_t kNumberBufferSize = 256;

bool entry_used(GuestContext& ctx, int32_t roster, int32_t entry) {
  return ctx.read8(roster_entry(roster, entry) + kUnitInUse) != 0;
}

// The changing routines take rosters 0 to the slot count (never past the block).
bool changeable_roster(GuestContext& ctx, int32_t roster) {
  return roster >= 0 && roster <= static_cast<int32_t>(GetPlayerSlotCount(ctx)) && roster < kRosterCount;
}
// The counting routines take rosters below the slot count.
bool countable_roster(GuestContext& ctx, int32_t roster) {
  return roster >= 0 && roster <= static_cast<int32_t>(GetPlayerSlotCount(ctx)) - 1 && roster < kRosterCount;
}
// The game tests nothing in the sort, the refill and the copy; a roster
// index past the five would write over what follows the block (the unit
// table's block index and base), so those routines refuse it.
bool any_roster(int32_t roster) { return roster >= 0 && roster < kRosterCount; }

int32_t first_free_entry(GuestContext& ctx, int32_t roster) {
  for (int32_t entry = 0; entry < kRosterUnitEntries; ++entry)
    if (!entry_used(ctx, roster, entry)) return entry;
  return -1;
}

int32_t count_used(GuestContext& ctx, int32_t roster) {
  int32_t count = 0;
  for (int32_t entry = 0; entry < kRosterUnitEntries; ++entry) count += entry_used(ctx, roster, entry) ? 1 : 0;
  return count;
}

}  // namespace

GUEST_BODY(ClearAllRosters)(GuestContext& ctx) {
  for (int32_t roster = 0; roster < kRosterCount; ++roster) guest_fill(ctx, roster_entry(roster, 0), 0, kRosterUnitBytes);
  return 1;
}

GUEST_BODY(SortRosterByStrength)(GuestContext& ctx, int32_t roster) {
  if (!any_roster(roster)) {
    debug_log(ctx, "sort roster: no such roster");
    return;
  }
  GuestFrame frame(ctx);
  const uint32_t swap = frame.alloc(kUnitRecordSize);
  for (int32_t pass = kRosterUnitEntries - 1; pass >= 0; --pass) {
    for (int32_t j = 1; j <= pass + 1; ++j) {
      const uint32_t lower = roster_entry(roster, j - 1);
      const uint32_t upper = roster_entry(roster, j);
      if (!entry_used(ctx, roster, j - 1) || !entry_used(ctx, roster, j)) continue;
      if (ctx.read8(lower + kUnitStrength) >= ctx.read8(upper + kUnitStrength)) continue;
      guest_copy(ctx, swap, lower, kUnitRecordSize);
      guest_copy(ctx, lower, upper, kUnitRecordSize);
      guest_copy(ctx, upper, swap, kUnitRecordSize);
    }
  }
}

GUEST_BODY(RefillRosterSecondStrength)(GuestContext& ctx, int32_t roster) {
  if (!any_roster(roster)) {
    debug_log(ctx, "refill roster: no such roster");
    return;
  }
  for (int32_t entry = 0; entry < kRosterUnitEntries; ++entry)
    if (entry_used(ctx, roster, entry)) ctx.write8(roster_entry(roster, entry) + kUnitSecondStrength, 120);
}

GUEST_BODY(BuildStartingRoster)(GuestContext& ctx, int32_t kind) {
  if (kind == 2) return 1;
  for (int32_t n = 0; n < 3; ++n) {
    if (GenerateRosterUnit(ctx, 0) == 0) {
      debug_log(ctx, "starting roster: unit not generated");
      return 0;
    }
  }
  const int32_t saved_bank = ctx.read_i32(kCurrentTextBank);
  SelectTextBank(ctx, kStartingNameBank);
  for (int32_t entry = 0; entry < 3; ++entry) {
    const uint32_t name = GetBankText(ctx, kStartingNameText + entry);
    // A text bank without the text answers null: the unit keeps its
    // generated name instead of a copy read through null. A text longer
    // than the name field is cut there, since whole it would run over the
    // in-use byte and the strengths behind the name.
    if (name != 0) copy_guest_text(ctx, roster_entry(0, entry) + kUnitName, name, kUnitNameSize);
  }
  // Strengths, and the state bytes of the unit rules each starting unit begins with.
  const uint32_t first = roster_entry(0, 0);
  ctx.write8(first + kUnitStrength, 17);
  ctx.write8(first + kUnitSecondStrength, 0);
  ctx.write8(first + 27, 1);
  ctx.write8(first + 31, 2);
  ctx.write8(first + kUnitTypeIndex, 23);
  ctx.write8(first + kUnitRosterMark, 2);
  ctx.write8(first + kUnitRosterValue, 10);
  const uint32_t second = roster_entry(0, 1);
  ctx.write8(second + kUnitStrength, 12);
  ctx.write8(second + kUnitSecondStrength, 0);
  ctx.write8(second + 30, 2);
  ctx.write8(second + 48, 1);
  ctx.write8(second + kUnitRosterValue, 3);
  const uint32_t third = roster_entry(0, 2);
  ctx.write8(third + kUnitStrength, 12);
  ctx.write8(third + kUnitSecondStrength, 12);
  ctx.write8(third + 28, 1);
  ctx.write8(third + kUnitRosterValue, 4);
  if (saved_bank != -1) SelectTextBank(ctx, saved_bank);
  return 1;
}

GUEST_BODY(CountFreeRosterEntries)(GuestContext& ctx, int32_t roster) {
  if (!countable_roster(ctx, roster)) return 0;
  return kRosterUnitEntries - count_used(ctx, roster);
}

GUEST_BODY(CopyRoster)(GuestContext& ctx, int32_t source, int32_t destination) {
  if (!any_roster(source) || !any_roster(destination)) {
    debug_log(ctx, "copy roster: no such roster");
    return 0;
  }
  guest_copy(ctx, roster_entry(destination, 0), roster_entry(source, 0), kRosterUnitBytes);
  return 1;
}

GUEST_BODY(CountRosterUnits)(GuestContext& ctx, int32_t roster) {
  if (!countable_roster(ctx, roster)) return 0;
  return count_used(ctx, roster);
}

GUEST_BODY(GenerateRosterUnit)(GuestContext& ctx, int32_t roster) {
  if (!changeable_roster(ctx, roster)) return 0;
  const int32_t entry = first_free_entry(ctx, roster);
  if (entry < 0) return 0;
  uint8_t level = 0;
  switch (GetGameMode(ctx)) {
    case 1: level = 0; break;
    case 2:
    case 3:
    case 4: level = static_cast<uint8_t>(GetSessionValue6(ctx)); break;
    default: debug_log(ctx, "generate roster unit: unknown game mode"); return 0;
  }
  const uint32_t record = roster_entry(roster, entry);
  ctx.write8(record + kUnitTypeIndex, static_cast<uint8_t>(roster));
  {
    GuestFrame frame(ctx);
    const uint32_t number = frame.alloc(kNumberBufferSize);
    guest_sprintf(ctx, number, kRosterNameFormat, entry + 1);
    // The game's format with one number fits the name; the bounded copy
    // keeps it within the 21 bytes all the same.
    copy_guest_text(ctx, record + kUnitName, number, kUnitNameSize);
  }
  const auto strength = static_cast<uint8_t>(static_cast<int8_t>(level) * 12);
  ctx.write8(record + kUnitStrength, strength);
  ctx.write8(record + kUnitSecondStrength, strength);
  ctx.write8(record + kUnitReadiness, level >= 3 ? level : 3);
  guest_fill(ctx, record + kUnitStateBytes, 0, 6);
  ctx.write8(record + kUnitAdvanceCount, 0);
  ctx.write8(record + kUnitOwner, static_cast<uint8_t>(roster));
  ctx.write8(record + kUnitClassIndex, 0);
  guest_fill(ctx, record + kUnitOrderFlags, 0, 20);
  ctx.write8(record + kUnitStateByte53, 0);
  ctx.write8(record + kUnitRosterMark, 1);
  ctx.write8(record + kUnitRosterValue2,
             static_cast<uint8_t>((ctx.read8(unit_class_record(0) + kClassPrice) + 50) / 10));
  ctx.write8(record + kUnitRosterValue, draw_roster_value(ctx));
  ComputeUnitPanelValues(ctx, record);
  return 1;
}

GUEST_BODY(RemoveRosterEntry)(GuestContext& ctx, int32_t roster, int32_t entry) {
  if (!changeable_roster(ctx, roster) || entry < 0 || entry > kRosterUnitEntries) {
    debug_log(ctx, "remove roster entry: bad roster or entry");
    return 0;
  }
  for (int32_t n = entry; n < kRosterUnitEntries; ++n)
    guest_copy(ctx, roster_entry(roster, n), roster_entry(roster, n + 1), kUnitRecordSize);
  ctx.write8(roster_entry(roster, kRosterUnitEntries) + kUnitInUse, 0);
  return 1;
}

GUEST_BODY(AddUnitToRoster)(GuestContext& ctx, int32_t roster, uint32_t unit) {
  if (!changeable_roster(ctx, roster)) {
    debug_log(ctx, "add to roster: bad roster");
    return 0;
  }
  const int32_t entry = first_free_entry(ctx, roster);
  if (entry < 0) {
    debug_log(ctx, "add to roster: roster full");
    return 0;
  }
  const uint32_t record = roster_entry(roster, entry);
  guest_copy(ctx, record, unit, kUnitRecordSize);
  if ((CountActivePlayers(ctx) >= 2 || GetGameMode(ctx) == 2) && GetSessionOption2(ctx) != 0)
    ctx.write8(record + kUnitRosterValue, draw_roster_value(ctx));
  return 1;
}

GUEST_BODY(DeployRosterEntry)(GuestContext& ctx, int32_t roster, int32_t entry, int32_t x, int32_t y,
                              uint32_t facing) {
  if (!changeable_roster(ctx, roster) || entry < 0 || entry > kRosterUnitEntries) {
    debug_log(ctx, "deploy: bad roster or entry");
    return 0;
  }
  if (IssueUnitArrival(ctx, x, y, roster_entry(roster, entry), facing) == 0) {
    debug_log(ctx, "deploy: arrival failed");
    return 0;
  }
  const uint32_t cell = GetMapCell(ctx, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
  if (cell == 0) {
    debug_log(ctx, "deploy: no cell");
    return 0;
  }
  const uint32_t unit = GetUnit(ctx, ctx.read16(cell + kCellOccupantId));
  // The game takes the unit untested; an arrival that answered 1 but left
  // no unit on the cell would have the panel values computed through null.
  if (unit == 0) {
    debug_log(ctx, "deploy: no unit on the cell");
    return 0;
  }
  ComputeUnitPanelValues(ctx, unit);
  RecomputeUnitVisibility(ctx, GetCurrentPlayer(ctx));
  if (RemoveRosterEntry(ctx, roster, entry) == 0) {
    debug_log(ctx, "deploy: entry not removed");
    return 0;
  }
  return 1;
}

GUEST_BODY(GatherRosterUnits)(GuestContext& ctx, int32_t roster) {
  const int32_t height = GetMapHeight(ctx);
  const int32_t width = GetMapWidth(ctx);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t cell = GetMapCell(ctx, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
      if (cell == 0) {
        debug_log(ctx, "gather roster: no cell");
        return 0;
      }
      const uint32_t id = ctx.read16(cell + kCellOccupantId);
      if (id == kNoUnitId) continue;
      const uint32_t unit = GetUnit(ctx, id);
      if (unit == 0 || ctx.read8(unit + kUnitOwner) != static_cast<uint32_t>(roster)) continue;
      ComputeUnitPanelValues(ctx, unit);
      if (ReturnUnitToRoster(ctx, roster, x, y) == 0) {
        debug_log(ctx, "gather roster: unit not returned");
        return 0;
      }
    }
  }
  return 1;
}

GUEST_BODY(ReturnUnitToRoster)(GuestContext& ctx, int32_t roster, int32_t x, int32_t y) {
  if (!changeable_roster(ctx, roster)) {
    debug_log(ctx, "return to roster: bad roster");
    return 0;
  }
  const uint32_t cell = GetMapCell(ctx, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
  if (cell == 0) {
    debug_log(ctx, "return to roster: no cell");
    return 0;
  }
  const uint32_t id = ctx.read16(cell + kCellOccupantId);
  if (id == kNoUnitId) {
    debug_log(ctx, "return to roster: no unit on the cell");
    return 0;
  }
  const uint32_t unit = GetUnit(ctx, id);
  if (unit == 0) {
    debug_log(ctx, "return to roster: no unit");
    return 0;
  }
  if (ctx.read8(unit + kUnitRosterMark) == 0) return 1;
  // A full roster leaves the unit on the map.
  if (AddUnitToRoster(ctx, roster, unit) == 0) return 1;
  if (IssueRemoveOrder(ctx, ctx.read8(cell + kCellGridX), ctx.read8(cell + kCellGridY)) == 0) {
    debug_log(ctx, "return to roster: unit not removed");
    return 0;
  }
  return 1;
}

GUEST_BODY(LoadUnitDefinitions)(GuestContext& ctx, uint32_t name) {
  const uint32_t path = BuildDataPath(ctx, kUnitScriptDirectory, name);
  GuestFrame frame(ctx);
  const uint32_t block_word = frame.alloc(4);
  if (LoadScriptFile(ctx, block_word, path) == 0) {
    debug_log(ctx, "unit definitions: script not loaded");
    return 0;
  }
  const int32_t block = ctx.read_i32(block_word);
  if (RunScript(ctx, block) == 0) {
    debug_log(ctx, "unit definitions: script failed");
    // The game returns with the script's block still allocated, which keeps
    // a slot of the memory-block table taken for the whole session.
    FreeMemBlock(ctx, block);
    return 0;
  }
  if (FreeMemBlock(ctx, block) == 0) {
    debug_log(ctx, "unit definitions: block not freed");
    return 0;
  }
  return 1;
}

GUEST_BODY(SaveRosters)(GuestContext& ctx, uint32_t file) {
  if (FileWrite(ctx, file, kRosterBlock, kRosterSaveBytes) == 0) {
    debug_log(ctx, "save rosters: write failed");
    return 0;
  }
  return 1;
}

GUEST_BODY(LoadRosters)(GuestContext& ctx, uint32_t file) {
  ClearAllRosters(ctx);
  if (FileRead(ctx, file, kRosterBlock, kRosterSaveBytes) == 0) {
    debug_log(ctx, "load rosters: read failed");
    return 0;
  }
  return 1;
}

}  // namespace game::exe
