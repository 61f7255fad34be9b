// Commands that change who and what stands on the map: units arriving with a
// scene, unit-loss scenes, decoration removal, visibility, objects and
// decorations scattered at random and the scripted map effects. Cells are
// handed on as low bytes; the order of the random draws is the game's.
#include "exe/common/shared_texts.h"
#include "exe/effects/effects.h"
#include "exe/script_commands/script_args.h"
#include "exe/script_commands/script_commands.h"
#include "exe/sequences/sequences.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/map/map.h"
#include "exe/players/players.h"
#include "exe/actions/actions.h"
#include "exe/sequences/unit_sequences.h"
#include "exe/shell/random.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

// Turns the arguments of a script statement into calls that place units, play loss and removal
// scenes, and scatter things over the map. A handler fetches its numbers by index, usually tests
// the cell or another condition first, and returns quietly when it does not hold. Where a unit
// arrives with a scene, arrive places it before the scene starts. Loss and removal scenes pass
// their result to played_or_logged, so a refused scene leaves a log line and the script carries
// on.
constexpr int32_t kLevelHeight = 1600;
// A tenth of kLevelHeight, and the two are used by different commands: the number 2 means 320 for
// ScriptScatterOnMap but 3200 for ScriptPlaceUnitSequence.
constexpr int32_t kHeightStep = 160;
constexpr int32_t kScriptUnit = 16;
constexpr uint32_t kArrivalOwner = 255;  // units that arrive by script belong to no player
constexpr uint32_t kAnyUnit = 0xffff;
constexpr uint8_t kNoFourthDecoration = 255;
constexpr uint32_t kScatterGroup = 2;

// Multiplies as unsigned because signed overflow is undefined in C++. Large products wrap instead:
// 1600 * 2000000 comes out as -1094967296.
int32_t times(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

uint32_t x_arg(GuestContext& ctx) { return script_num_low(ctx, 0); }
uint32_t y_arg(GuestContext& ctx) { return script_num_low(ctx, 1); }

// PlaceUnitNear needs a guest address for its last argument, so a slot is taken from the guest
// stack. It is given up on return and nothing is reported back: the callers go on to their scene
// without knowing how the placing went.
void arrive(GuestContext& ctx, uint32_t type, uint32_t x, uint32_t y) {
  GuestFrame frame(ctx);
  const uint32_t id = frame.alloc(4);
  PlaceUnitNear(ctx, kArrivalOwner, type, texts::kEmptyText, 0, 0, x, y, 0, id);
}

void played_or_logged(GuestContext& ctx, int32_t result) {
  if (result == 0) debug_log(ctx, "scene not played");
}

}  // namespace

GUEST_BODY(ScriptRecomputeVisibility)(GuestContext& ctx) {
  const int32_t side = script_num(ctx, 0);
  // Side -1 stands for the player whose turn it is; other values are passed on as they are.
  RecomputeUnitVisibility(ctx, side == -1 ? GetCurrentPlayer(ctx) : static_cast<uint32_t>(side));
}

GUEST_BODY(ScriptPlaceUnitSequence)(GuestContext& ctx) {
  const uint32_t x = x_arg(ctx), y = y_arg(ctx);
  // A cell that is not free ends the command without a log line, before anything is placed or
  // played.
  if (IsCellFreeForUnit(ctx, x, y, kAnyUnit) == 0) return;
  arrive(ctx, script_num_low(ctx, 3), x, y);
  // Number 2 counts whole levels, so 3 becomes a height of 4800.
  PlayScriptSequence5(ctx, x, y, times(kLevelHeight, script_num(ctx, 2)));
}

GUEST_BODY(ScriptPlaySequence6)(GuestContext& ctx) {
  const uint32_t x = x_arg(ctx), y = y_arg(ctx);
  const uint32_t x1 = script_num_low(ctx, 2), y1 = script_num_low(ctx, 3);
  // Both cells and the map lookup are checked before the unit arrives, so a refused command leaves
  // the map as it was. The unit goes to the second cell (numbers 2 and 3), while the terrain
  // change hits the first.
  if (IsCellFreeForUnit(ctx, x, y, kAnyUnit) == 0) return;
  if (IsCellFreeForUnit(ctx, x1, y1, kAnyUnit) == 0) return;
  const uint32_t cell = GetMapCell(ctx, x, y);
  if (cell == 0) return;
  arrive(ctx, script_num_low(ctx, 4), x1, y1);
  PlayScriptSequence6(ctx, x, y, x1, y1);
  // Written after the scene call, so the cell keeps its old terrain index until then. The cell
  // address was fetched before the scene and has to remain valid across it.
  ctx.write8(cell + kCellTerrainIndex, kTerrainCleared);
}

GUEST_BODY(ScriptRemoveDecoration)(GuestContext& ctx) {
  const uint32_t cell = GetMapCell(ctx, x_arg(ctx), y_arg(ctx));
  if (cell == 0) return;
  // A decoration under a unit is left alone, without a log line.
  if (ctx.read16(cell + kCellOccupantId) != kNoUnit) return;
  played_or_logged(ctx, PlayDecorationRemovalSequence(ctx, x_arg(ctx), y_arg(ctx), -1, -1));
}

GUEST_BODY(ScriptDestroyUnitA)(GuestContext& ctx) {
  played_or_logged(ctx, PlayUnitLossSequence3(ctx, x_arg(ctx), y_arg(ctx)));
}

GUEST_BODY(ScriptDestroyUnitB)(GuestContext& ctx) {
  played_or_logged(ctx, PlayUnitLossSequence4(ctx, x_arg(ctx), y_arg(ctx), script_num(ctx, 2)));
}

GUEST_BODY(ScriptDestroyUnitC)(GuestContext& ctx) {
  const uint32_t cell = GetMapCell(ctx, x_arg(ctx), y_arg(ctx));
  if (cell == 0) return;
  // A marker that is already set wins: 7 stays 7 whatever number 5 says. The write comes before
  // the scene and is not undone if the scene is not played.
  if (ctx.read8(cell + kCellMarker) == 0) ctx.write8(cell + kCellMarker, script_num_byte(ctx, 5));
  played_or_logged(ctx, PlayUnitLossSequence2(ctx, x_arg(ctx), y_arg(ctx), script_num_low(ctx, 2),
                                              script_num_low(ctx, 3), script_num_low(ctx, 4)));
}

GUEST_BODY(ScriptDestroyUnitD)(GuestContext& ctx) {
  played_or_logged(ctx, PlayUnitLossSequence3OnCellRange(ctx, script_num_low(ctx, 0), script_num_low(ctx, 1)));
}

GUEST_BODY(ScriptDestroyUnitE)(GuestContext& ctx) {
  played_or_logged(ctx, PlayUnitLossSequence1(ctx, x_arg(ctx), y_arg(ctx)));
}

GUEST_BODY(ScriptDestroyUnitF)(GuestContext& ctx) {
  // The count must be greater than number 3, not equal to it: with a limit of 3, a result of 3
  // does nothing and 4 plays the scene.
  if (ForEachCellAround(ctx, x_arg(ctx), y_arg(ctx)) <= script_num(ctx, 3)) return;
  played_or_logged(ctx, PlayUnitLossSequence5(ctx, x_arg(ctx), y_arg(ctx), script_num(ctx, 2), 0));
}

GUEST_BODY(ScriptDestroyUnitG)(GuestContext& ctx) {
  // Needs the exact turn. A statement reached a turn later does nothing and is not caught up.
  if (static_cast<int32_t>(GetTurnCounter(ctx)) != script_num(ctx, 2)) return;
  played_or_logged(ctx, PlayUnitLossSequence6(ctx, x_arg(ctx), script_num(ctx, 1)));
}

GUEST_BODY(ScriptDropObjectsRandomly)(GuestContext& ctx) {
  // Zero or a negative number 4 drops nothing, yet the wait below still runs one frame.
  for (int32_t i = 0; i < script_num(ctx, 4); ++i) {
    // y is drawn before x here, unlike in ScriptScatterOnMap. Swapping the two lines would give
    // each axis the other's random value and so move the drops.
    const int32_t y = GameRandomInt(ctx, script_num(ctx, 1), script_num(ctx, 3));
    const int32_t x = GameRandomInt(ctx, script_num(ctx, 0), script_num(ctx, 2));
    PlayObjectDropSequence(ctx, static_cast<uint32_t>(x), static_cast<uint32_t>(y), script_num_low(ctx, 5),
                              script_text_arg(0), times(kScriptUnit, script_num(ctx, 6)));
  }
  // The command ends when every effect of the drops has died away.
  do {
    StepFrame(ctx);
  } while (GetLiveEffectCount(ctx) != 0);
}

GUEST_BODY(ScriptScatterOnMap)(GuestContext& ctx) {
  const int32_t height = times(kHeightStep, script_num(ctx, 2));
  // This counts tries, not decorations. A try that hits an unsuitable cell is used up, so 20 tries
  // may place fewer than 20.
  const int32_t tries = script_num(ctx, 5);
  for (int32_t i = 0; i < tries; ++i) {
    const int32_t x = GameRandomInt(ctx, script_num(ctx, 0), script_num(ctx, 3));
    const int32_t y = GameRandomInt(ctx, script_num(ctx, 1), script_num(ctx, 4));
    const uint32_t cell = GetMapCell(ctx, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    // One draw outside the map ends the whole command, not just this try; decorations placed so
    // far stay.
    if (cell == 0) return;
    const uint8_t terrain = ctx.read8(cell + kCellTerrainIndex);
    // The cell must have overlay byte 255, terrain index 0 or 1, and exactly the wanted ground
    // height: for a script height of 2 that is 320, and 321 does not count.
    if (ctx.read8(cell + kCellOverlayKind) == kNoFourthDecoration && terrain <= 1 &&
        ctx.read_i32(cell + kCellGroundHeight) == height)
      PlaceCellDecoration4(ctx, x, y, kScatterGroup);
  }
}

GUEST_BODY(ScriptUnitActionA)(GuestContext& ctx) {
  ForEachCellOfClass(ctx, script_num_low(ctx, 0), script_num_low(ctx, 1), script_num(ctx, 2));
}

GUEST_BODY(ScriptUnitActionB)(GuestContext& ctx) { ScriptCellEffectB(ctx, script_num_low(ctx, 0), script_text_arg(0)); }

GUEST_BODY(ScriptUnitActionC)(GuestContext& ctx) {
  ScriptCellEffectC(ctx, script_num(ctx, 0), script_num(ctx, 1), script_num(ctx, 2), script_num(ctx, 3),
                    script_num(ctx, 4), script_num(ctx, 5));
}

// The three rule commands share one effect function and take the same two numbers; only the last
// argument, 0, 1 or 2, tells them apart.
GUEST_BODY(ScriptUnitRuleA)(GuestContext& ctx) {
  ScriptCellEffectA(ctx, script_num_low(ctx, 0), script_num_low(ctx, 1), 0);
}
GUEST_BODY(ScriptUnitRuleB)(GuestContext& ctx) {
  ScriptCellEffectA(ctx, script_num_low(ctx, 0), script_num_low(ctx, 1), 1);
}
GUEST_BODY(ScriptUnitRuleC)(GuestContext& ctx) {
  ScriptCellEffectA(ctx, script_num_low(ctx, 0), script_num_low(ctx, 1), 2);
}

}  // namespace game::exe
