// Camera, scene, music, sound and emitter commands. The scenes block: they
// run the game's frame loop inside the call and the script goes on when they
// are over. Cell coordinates are handed on as low bytes; products of script
// units wrap in 32 bits.
#include "exe/effects/effects.h"
#include "exe/script_commands/script_args.h"
#include "exe/script_commands/script_commands.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/engine_binding/camera.h"
#include "exe/map/map.h"
#include "exe/scenes/scene_tables.h"
#include "exe/screens/screens.h"
#include "exe/sequences/unit_sequences.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/sound.h"

namespace game::exe {

namespace {

// Translates script numbers into camera moves, scenes, sound and emitter settings. Camera commands
// take positions from the ground objects of cells, fill in what the statement leaves open from
// current_camera, and pass eye and target to MoveCameraToward. ScriptSaveCamera and
// ScriptRestoreCamera share six words at this fixed guest address; there is one slot, so a second
// save replaces the first, and a restore uses whatever the words hold. Scene calls whose result is
// tested only log a 0, and the script continues.
constexpr uint32_t kSavedCamera = 0x50c088u;  // eye x, y, z, target x, y, z
constexpr int32_t kLevelHeight = 1600;
constexpr int32_t kScriptUnit = 16;
constexpr int32_t kHeightStep = 160;

// Goes through unsigned because signed overflow is undefined; the result wraps in 32 bits.
int32_t times(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// The ground object of the cell of numbers k and k + 1, or 0.
uint32_t ground_object_of_args(GuestContext& ctx, int32_t k) {
  // k is the index of the first of two numbers: 0 reads numbers 0 and 1, 2 reads numbers 2 and 3.
  // Each failure is logged here, so callers only need to return on 0.
  const uint32_t cell = GetMapCell(ctx, script_num_low(ctx, k), script_num_low(ctx, k + 1));
  if (cell == 0) {
    debug_log(ctx, "no cell");
    return 0;
  }
  const uint32_t object = GetCellObject(ctx, ctx.read16(cell + kCellGroundObjectId));
  if (object == 0) debug_log(ctx, "no ground object");
  return object;
}

// The field order is that of GetCamera's outputs. current_camera fills the struct by position, so
// moving a field would silently swap coordinates.
struct Camera {
  int32_t eye_x, eye_y, eye_z, target_x, target_y, target_z;
};

Camera current_camera(GuestContext& ctx) {
  GuestFrame frame(ctx);
  // Six 4-byte words in guest memory, since GetCamera writes through guest addresses. They are
  // copied into the struct before the frame is released.
  const uint32_t words = frame.alloc(24);
  GetCamera(ctx, words, words + 4, words + 8, words + 12, words + 16, words + 20);
  return {ctx.read_i32(words),      ctx.read_i32(words + 4),  ctx.read_i32(words + 8),
          ctx.read_i32(words + 12), ctx.read_i32(words + 16), ctx.read_i32(words + 20)};
}

}  // namespace

GUEST_BODY(ScriptCameraToObject)(GuestContext& ctx) {
  const uint32_t a = ground_object_of_args(ctx, 0);
  if (a == 0) return;
  const uint32_t b = ground_object_of_args(ctx, 2);
  if (b == 0) return;
  // The eye goes above the first cell, number 4 levels up (2 gives 3200), and looks at the second
  // cell at height 0. Both cells are resolved first, so a bad second one leaves the camera where
  // it was.
  MoveCameraToward(ctx, ctx.read_i32(a + kCellObjectX), ctx.read_i32(a + kCellObjectY),
                   times(kLevelHeight, script_num(ctx, 4)), ctx.read_i32(b + kCellObjectX),
                   ctx.read_i32(b + kCellObjectY), 0);
}

GUEST_BODY(ScriptCameraToCell)(GuestContext& ctx) {
  const uint32_t object = ground_object_of_args(ctx, 0);
  if (object == 0) return;
  // The eye stays where it is now; only the target moves, to the cell at height 0.
  const Camera c = current_camera(ctx);
  MoveCameraToward(ctx, c.eye_x, c.eye_y, c.eye_z, ctx.read_i32(object + kCellObjectX),
                   ctx.read_i32(object + kCellObjectY), 0);
}

GUEST_BODY(ScriptCameraToCellAngle)(GuestContext& ctx) {
  const uint32_t object = ground_object_of_args(ctx, 0);
  if (object == 0) return;
  const Camera c = current_camera(ctx);
  // The reverse of ScriptCameraToCell: the target is kept and the eye moves over the cell. Its
  // height is counted in cell spacings here, not in levels as in ScriptCameraToObject.
  MoveCameraToward(ctx, ctx.read_i32(object + kCellObjectX), ctx.read_i32(object + kCellObjectY),
                   times(kCellSpacing, script_num(ctx, 2)), c.target_x, c.target_y, c.target_z);
}

GUEST_BODY(ScriptSaveCamera)(GuestContext& ctx) {
  const Camera c = current_camera(ctx);
  const int32_t words[6] = {c.eye_x, c.eye_y, c.eye_z, c.target_x, c.target_y, c.target_z};
  // Eye first, then target, four bytes each. ScriptRestoreCamera reads by the same index, so word
  // 3 at offset 12 is the target's x on both sides.
  for (uint32_t i = 0; i < 6; ++i) ctx.write32(kSavedCamera + 4 * i, static_cast<uint32_t>(words[i]));
}

GUEST_BODY(ScriptRestoreCamera)(GuestContext& ctx) {
  const auto saved = [&](uint32_t i) { return ctx.read_i32(kSavedCamera + 4 * i); };
  MoveCameraToward(ctx, saved(0), saved(1), saved(2), saved(3), saved(4), saved(5));
  // Set after the camera move has been requested, and only by this one of the camera commands.
  SetShowActionsFlag(ctx, 1);
}

GUEST_BODY(ScriptSetCameraFlightEntry)(GuestContext& ctx) {
  SetCameraFlightEntry(ctx, script_num(ctx, 0), script_num(ctx, 1), script_num(ctx, 2), script_num(ctx, 3),
                       script_num(ctx, 4));
}

GUEST_BODY(ScriptPlayCameraSequence)(GuestContext& ctx) {
  // Numbers 0..5 and 7..9 are script units and are multiplied by 16, so 10 becomes 160. Number 6
  // is handed on unscaled.
  const auto scaled = [&](int32_t k) { return times(kScriptUnit, script_num(ctx, k)); };
  PlayScriptCameraSequence(ctx, scaled(0), scaled(1), scaled(2), scaled(3), scaled(4), scaled(5), script_num(ctx, 6),
                           scaled(7), scaled(8), scaled(9));
}

GUEST_BODY(ScriptPlaySequence1)(GuestContext& ctx) {
  // The cell numbers are passed whole here, not cut to low bytes; number 2 is a height in steps of
  // 160, so 2 gives 320.
  PlayScriptSequence1(ctx, static_cast<uint32_t>(script_num(ctx, 0)), static_cast<uint32_t>(script_num(ctx, 1)),
                      times(kHeightStep, script_num(ctx, 2)));
}

GUEST_BODY(ScriptPlaySequence9)(GuestContext& ctx) {
  if (PlayScriptSequence9(ctx, static_cast<uint32_t>(script_num(ctx, 0)), static_cast<uint32_t>(script_num(ctx, 1))) ==
      0)
    debug_log(ctx, "scene not played");
}

GUEST_BODY(ScriptPlaySequence2)(GuestContext& ctx) {
  PlayScriptSequence2(ctx, script_num_low(ctx, 0), script_num_low(ctx, 1));
}
GUEST_BODY(ScriptPlaySequence3)(GuestContext& ctx) {
  PlayScriptSequence3(ctx, script_num_low(ctx, 0), script_num_low(ctx, 1));
}
GUEST_BODY(ScriptPlaySequence4)(GuestContext& ctx) {
  PlayScriptSequence4(ctx, script_num_low(ctx, 0), script_num_low(ctx, 1));
}
GUEST_BODY(ScriptPlayCellSound)(GuestContext& ctx) {
  PlayCellObjectSound(ctx, script_num_low(ctx, 0), script_num_low(ctx, 1));
}

GUEST_BODY(ScriptPlaySequence7)(GuestContext& ctx) {
  // Numbers 0 and 1 name the cell and are cut down; numbers 2 and 3 keep their full signed value.
  // ScriptPlaySequence8 reads its arguments the same way.
  if (PlayScriptSequence7(ctx, script_num_low(ctx, 0), script_num_low(ctx, 1), script_num(ctx, 2),
                          script_num(ctx, 3)) == 0)
    debug_log(ctx, "scene not played");
}

GUEST_BODY(ScriptPlaySequence8)(GuestContext& ctx) {
  if (PlayScriptSequence8(ctx, script_num_low(ctx, 0), script_num_low(ctx, 1), script_num(ctx, 2),
                          script_num(ctx, 3)) == 0)
    debug_log(ctx, "scene not played");
}

GUEST_BODY(ScriptSetEmitter)(GuestContext& ctx) {
  // Numbers 0, 1, 5 and 6 are cut down, while 2, 3, 4 and 7 are passed whole, so a negative value
  // keeps its sign only in the latter.
  if (SetEffectEmitter(ctx, script_num_low(ctx, 0), script_num_low(ctx, 1), script_num(ctx, 2), script_num(ctx, 3),
                       script_num(ctx, 4), script_num_low(ctx, 5), script_num_low(ctx, 6), script_num(ctx, 7)) == 0)
    debug_log(ctx, "emitter not set");
}

GUEST_BODY(ScriptPlayMusic)(GuestContext& ctx) { SelectMusicTrack(ctx, script_text_arg(0)); }

GUEST_BODY(ScriptSetSoundVolume)(GuestContext& ctx) {
  SetSoundVolumePercent(ctx, script_num(ctx, 0), script_num(ctx, 1));
}

}  // namespace game::exe
