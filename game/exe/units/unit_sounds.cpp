#include "exe/units/unit_sounds.h"

#include <iterator>

#include "exe/common/guest_format.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/files.h"
#include "exe/common/jump_cases.h"
#include "exe/map/map.h"
#include "exe/display/options.h"
#include "exe/players/players.h"
#include "exe/shell/random.h"
#include "exe/shell/sound.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

// wsprintfA writes at most 1023 characters and the terminator; the game's
// name buffer holds 512 bytes.
constexpr uint32_t kFormatScratch = kFormatRoom;
constexpr uint32_t kSoundNameSize = 512;

// LoadSoundSlot's settings for a unit sound.
constexpr int32_t kUnitSoundCategory = 2;
constexpr int32_t kUnitSoundVolumeIndex = -1;

constexpr uint8_t kRandomPickRosterValue = 12;  // draws its pick in category 0
constexpr uint32_t kUnitSoundTextPairs = std::size(kUnitSoundTexts);

// Steps a rotating pick 0..last; the new value.
uint8_t rotate(GuestContext& ctx, uint32_t global, uint32_t last) {
  const uint32_t next = ctx.read32(global) == last ? 0 : ctx.read32(global) + 1;
  ctx.write32(global, next);
  return static_cast<uint8_t>(next);
}

uint8_t random_pick(GuestContext& ctx, int32_t low, int32_t range) {
  return static_cast<uint8_t>(crt_ftol(ctx, RandomReal(ctx, low, range)));
}

struct SoundChoice {
  int32_t category = 0;
  uint8_t pick = 0;
};

// The category and pick of an action, through the game's switch over it.
SoundChoice choose_action(GuestContext& ctx, uint8_t action) {
  if (action >= kUnitSoundActionCount) return {};
  // Seven bodies, and the switch's end when an action has none.
  switch (jump_case_in_code_order<kUnitSoundActionCount>(ctx, kUnitSoundActionJumpTable, action,
                                                         PlayUnitSound.address, 7, 8)) {
    case 0: return {1, random_pick(ctx, 0, 6)};
    case 1: return {5, random_pick(ctx, 1, 6)};
    case 2: return {3, rotate(ctx, kUnitSoundRotationB, 5)};
    case 3: return {4, rotate(ctx, kUnitSoundRotationC, 5)};
    case 4: return {7, rotate(ctx, kUnitSoundRotationC, 5)};
    case 5: return {2, random_pick(ctx, 0, 5)};
    case 6: return {5, rotate(ctx, kUnitSoundRotationD, 4)};
    default: return {};  // past the switch: no case of its own
  }
}

}  // namespace

GUEST_BODY(PlayUnitSound)(GuestContext& ctx, uint32_t x, uint32_t y, uint32_t action) {
  const uint32_t cell = GetMapCell(ctx, x, y);
  if (cell == 0) {
    debug_log(ctx, "PlayUnitSound: no cell", 0);
    return 0;
  }
  const uint32_t unit = GetUnit(ctx, ctx.read16(cell + kCellOccupantId));
  if (unit == 0) {
    debug_log(ctx, "PlayUnitSound: no unit", 0);
    return 0;
  }
  const uint8_t owner = ctx.read8(unit + kUnitOwner);
  if (owner != GetCurrentPlayer(ctx)) return 1;

  const int32_t previous = ctx.read_i32(kUnitSoundSlot);
  if (previous != kNoUnitSound) {
    if (FreeSoundSlot(ctx, previous) == 0) {
      debug_log(ctx, "PlayUnitSound: previous sound not freed", previous);
      return 0;
    }
    ctx.write32(kUnitSoundSlot, static_cast<uint32_t>(kNoUnitSound));
  }

  SoundChoice choice = choose_action(ctx, static_cast<uint8_t>(action));
  if (owner == kNoOwner || ctx.read8(unit + kUnitTypeIndex) == kSilentUnitType) return 1;

  // The roster value chooses the two texts of the file name.
  const uint8_t value = ctx.read8(unit + kUnitRosterValue);
  if (value < 1 || value > kUnitSoundValueCount) return 1;  // no texts: no sound
  // Ten bodies, and the switch's end when a value has none.
  const uint32_t body = jump_case_in_code_order<kUnitSoundValueCount>(
      ctx, kUnitSoundTextJumpTable, value - 1u, PlayUnitSound.address, kUnitSoundTextPairs, kUnitSoundTextPairs + 1);
  if (value == kRandomPickRosterValue) choice = {0, random_pick(ctx, 0, 5)};
  // A value the table sends past the switch sets neither text: the game
  // formats the name from unset buffers, and the pairs here would be read
  // past their end. Like a value outside 1..12, no sound.
  if (body == kUnitSoundTextPairs) return 1;
  const UnitSoundTexts texts = kUnitSoundTexts[body];

  GuestFrame frame(ctx);
  const uint32_t name = frame.alloc(kFormatScratch);
  const uint32_t length = guest_wsprintf(ctx, name, kUnitSoundNameFormat, GetPathEntry(ctx, kUnitSoundDirectory),
                                         texts.b, texts.a, choice.category, int32_t{choice.pick});
  // The game formats into a 512-byte buffer, which a longer name (a long
  // path entry) would overrun; such a name names no file the game has.
  if (length >= kSoundNameSize) return 1;
  if (FileExistsPlain(ctx, name) == 0) return 1;

  if (LoadSoundSlot(ctx, kUnitSoundSlot, name, kUnitSoundCategory, GetOptionWord5(ctx), kUnitSoundVolumeIndex) == 0) {
    debug_log(ctx, "PlayUnitSound: sound not loaded", 0);
    return 0;
  }
  if (PlaySoundSlot(ctx, ctx.read_i32(kUnitSoundSlot), 0) == 0) {
    debug_log(ctx, "PlayUnitSound: sound not played", 0);
    return 0;
  }
  return 1;
}

GUEST_BODY(ReleaseUnitSound)(GuestContext& ctx) {
  const int32_t slot = ctx.read_i32(kUnitSoundSlot);
  if (slot == kNoUnitSound) return 1;
  if (FreeSoundSlot(ctx, slot) == 0) {
    debug_log(ctx, "ReleaseUnitSound: sound not freed", slot);
    return 0;
  }
  // The slot is free now and may be handed to another sound: forget it, so
  // a later release or unit sound cannot free that one.
  ctx.write32(kUnitSoundSlot, static_cast<uint32_t>(kNoUnitSound));
  return 1;
}

GUEST_BODY(RemoveAllUnitsOfPlayer)(GuestContext& ctx, uint32_t player) {
  // Between missions there is no table; the game would walk 200 records
  // from address 0.
  if (ctx.read32(kUnitTableBase) == 0) return;
  for (int32_t id = 0; id < kUnitSlotCount; ++id) {
    const uint32_t unit = unit_record(ctx, static_cast<uint32_t>(id));
    if (ctx.read8(unit + kUnitInUse) == 0 || ctx.read8(unit + kUnitOwner) != player) continue;
    const int32_t x = ctx.read8(unit + kUnitCellX);
    const int32_t y = ctx.read8(unit + kUnitCellY);
    SetCellClass(ctx, x, y, kCellPlain);
    if (RemoveUnit(ctx, static_cast<uint32_t>(x), static_cast<uint32_t>(y)) == 0)
      debug_log(ctx, "RemoveAllUnitsOfPlayer: unit not removed", id);
  }
}

}  // namespace game::exe
