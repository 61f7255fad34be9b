/*
 * Keeps the camera in one block of guest memory and passes changes on to the engine. SetCamera,
 * RotateCamera and MoveCamera test the lock flag before they write, have the engine build the view
 * matrix inside the block, then hand it eye and matrix. Aiming and turning are separate ways to
 * that matrix: aiming leaves the stored angles alone, turning leaves the stored target alone.
 * Projection uses the block's eye and matrix, while the other geometry helpers work from their
 * arguments.
 */
#include "exe/common/shared_texts.h"
#include "exe/engine_binding/camera.h"

#include "exe/engine_binding/engine_binding.h"
#include "exe/engine_binding/fault_guard.h"

namespace game::exe {

namespace {

constexpr uint32_t kRotateScopeTable = 0x4b1060u;
constexpr uint32_t kMoveScopeTable = 0x4b1070u;
constexpr uint32_t kCameraLockedText = 0x4bfcfcu;

constexpr int16_t kTiltLimit = 1024;  // a quarter turn

bool refused(GuestContext& ctx, int line) {
  if (ctx.read32(kCameraLockFlag) == 0) return false;
  debug_log(ctx, texts::kLogFormat, kCameraLockedText, line, kEngineSourceText);
  return true;
}

int16_t angle(GuestContext& ctx, int i) { return ctx.read_i16(kCameraBlock + kCameraAngles + 2u * i); }

// The deltas are subtracted and only the low 16 bits kept: 10 less 20 is stored as 0xFFF6 and read
// back by angle as -10. A wrap at 65536 is sixteen full turns of 4096, so it does not change the
// direction.
void turn_angles(GuestContext& ctx, uint32_t d0, uint32_t d1, uint32_t d2) {
  const uint32_t deltas[3] = {d0, d1, d2};
  for (int i = 0; i < 3; ++i)
    ctx.write16(kCameraBlock + kCameraAngles + 2u * i, static_cast<uint16_t>(angle(ctx, i) - deltas[i]));
}

// BuildInverseRotation of the angles and SetCameraMatrix, inside the fault guard.
void apply_angles(GuestContext& ctx, uint32_t scope_table) {
  FaultGuard guard(ctx, scope_table);
  guard.enter();
  // Both calls use the matrix inside the camera block, so it has to be built before it is handed
  // over; ProjectToScreen later projects with the same one.
  call_engine<void(int32_t, int32_t, int32_t, uint32_t)>(ctx, kBuildInverseRotationSlot, angle(ctx, 0), angle(ctx, 1),
                                                         angle(ctx, 2), kCameraBlock + kCameraMatrix);
  call_engine<void(uint32_t, uint32_t)>(ctx, kSetCameraMatrixSlot, kCameraBlock + kCameraEye,
                                        kCameraBlock + kCameraMatrix);
  guard.leave();
}

// The three eye words into x, y and z.
void copy_eye(GuestContext& ctx, uint32_t x, uint32_t y, uint32_t z) {
  ctx.write32(x, ctx.read32(kCameraBlock + kCameraEye + 0));
  ctx.write32(y, ctx.read32(kCameraBlock + kCameraEye + 4));
  ctx.write32(z, ctx.read32(kCameraBlock + kCameraEye + 8));
}

}  // namespace

GUEST_BODY(LockCamera)(GuestContext& ctx) { ctx.write32(kCameraLockFlag, 1); }
GUEST_BODY(UnlockCamera)(GuestContext& ctx) { ctx.write32(kCameraLockFlag, 0); }

// The three stored angles are not touched. A later RotateCamera or MoveCamera builds its matrix
// from them, not from the direction set here.
GUEST_BODY(SetCamera)(GuestContext& ctx, int32_t ex, int32_t ey, int32_t ez, int32_t tx, int32_t ty, int32_t tz) {
  if (refused(ctx, 1416)) return 0;
  const int32_t target[3] = {tx, ty, tz};
  const int32_t eye[3] = {ex, ey, ez};
  for (uint32_t i = 0; i < 3; ++i) {
    ctx.write32(kCameraBlock + kCameraTarget + 4 * i, static_cast<uint32_t>(target[i]));
    ctx.write32(kCameraBlock + kCameraEye + 4 * i, static_cast<uint32_t>(eye[i]));
  }
  // The differences wrap in 32 bits: far-apart eye and target must not make
  // the subtraction overflow.
  const auto minus = [](int32_t a, int32_t b) {
    // For example, 2000000000 less -2000000000 wraps to -294967296.
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
  };
  call_engine<void(int32_t, int32_t, int32_t, uint32_t)>(ctx, kBuildLookMatrixSlot, minus(tx, ex), minus(ty, ey),
                                                         minus(tz, ez), kCameraBlock + kCameraMatrix);
  call_engine<void(uint32_t, uint32_t)>(ctx, kSetCameraMatrixSlot, kCameraBlock + kCameraEye,
                                        kCameraBlock + kCameraMatrix);
  return 1;
}

GUEST_BODY(RotateCamera)(GuestContext& ctx, uint32_t d0, uint32_t d1, uint32_t d2) {
  if (refused(ctx, 1538)) return 0;
  turn_angles(ctx, d0, d1, d2);
  // The signed reading makes both limits work: angle 0 at 1000 with a delta of -100 gives 1100 and
  // is stored as 1024. The clamp comes before apply_angles, so the matrix is built from the
  // limited value.
  const int16_t tilt = angle(ctx, 0);
  if (tilt < -kTiltLimit) ctx.write16(kCameraBlock + kCameraAngles, static_cast<uint16_t>(-kTiltLimit));
  if (tilt > kTiltLimit) ctx.write16(kCameraBlock + kCameraAngles, static_cast<uint16_t>(kTiltLimit));
  apply_angles(ctx, kRotateScopeTable);
  return 1;
}

GUEST_BODY(MoveCamera)(GuestContext& ctx, int32_t dx, int32_t dy, int32_t dz, uint32_t d0, uint32_t d1, uint32_t d2) {
  if (refused(ctx, 1659)) return 0;
  const int32_t delta[3] = {dx, dy, dz};
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t at = kCameraBlock + kCameraEye + 4 * i;
    // Only the eye moves; the stored target keeps its old value, and GetCamera goes on returning
    // it.
    ctx.write32(at, ctx.read32(at) - static_cast<uint32_t>(delta[i]));
  }
  turn_angles(ctx, d0, d1, d2);
  apply_angles(ctx, kMoveScopeTable);
  return 1;
}

GUEST_BODY(GetCameraAngles)(GuestContext& ctx, uint32_t angles) {
  for (uint32_t i = 0; i < 3; ++i) ctx.write16(angles + 2 * i, ctx.read16(kCameraBlock + kCameraAngles + 2 * i));
}

GUEST_BODY(GetViewPosition)(GuestContext& ctx, uint32_t x, uint32_t y, uint32_t z) { copy_eye(ctx, x, y, z); }

GUEST_BODY(GetCamera)(GuestContext& ctx, uint32_t ex, uint32_t ey, uint32_t ez, uint32_t tx, uint32_t ty, uint32_t tz) {
  copy_eye(ctx, ex, ey, ez);
  ctx.write32(tx, ctx.read32(kCameraBlock + kCameraTarget + 0));
  ctx.write32(ty, ctx.read32(kCameraBlock + kCameraTarget + 4));
  ctx.write32(tz, ctx.read32(kCameraBlock + kCameraTarget + 8));
}

// There is a single save area, so a second save replaces the first.
GUEST_BODY(SaveCamera)(GuestContext& ctx) { guest_copy(ctx, kCameraSaveArea, kCameraBlock, kCameraBlockSize); }

GUEST_BODY(RestoreCamera)(GuestContext& ctx) {
  // The whole block is copied because SetCamera does not write the angles; it does rebuild the
  // matrix, from the saved eye and target.
  guest_copy(ctx, kCameraBlock, kCameraSaveArea, kCameraBlockSize);
  auto saved = [&](uint32_t field, uint32_t i) { return ctx.read_i32(kCameraSaveArea + field + 4 * i); };
  return SetCamera(ctx, saved(kCameraEye, 0), saved(kCameraEye, 1), saved(kCameraEye, 2), saved(kCameraTarget, 0),
                   saved(kCameraTarget, 1), saved(kCameraTarget, 2));
}

// ---- projection and angle helpers ----

GUEST_BODY(ProjectToScreen)(GuestContext& ctx, uint32_t point, uint32_t result) {
  GuestFrame frame(ctx);
  const uint32_t offset = frame.alloc(12);
  guest_fill(ctx, offset, 0, 12);
  const uint32_t r = call_engine<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)>(
      ctx, kProjectPointSlot, point, kCameraBlock + kCameraMatrix, kCameraBlock + kCameraEye, offset, result);
  // Only the low 16 bits count, with their sign: 0x10000 becomes 0 and 0xFFFF becomes -1.
  return static_cast<int16_t>(r);
}

GUEST_BODY(RotatePointByAngles)(GuestContext& ctx, uint32_t input, uint32_t angles, uint32_t output) {
  GuestFrame frame(ctx);
  // The matrix is built in the frame, not in the camera block, so the current view stays as it is
  // and no lock test is needed.
  const uint32_t matrix = frame.alloc(36);
  call_engine<void(int32_t, int32_t, int32_t, uint32_t)>(ctx, kBuildInverseRotationSlot, ctx.read_i16(angles),
                                                         ctx.read_i16(angles + 2), ctx.read_i16(angles + 4), matrix);
  call_engine<void(uint32_t, uint32_t, uint32_t)>(ctx, kRotateVectorSlot, input, matrix, output);
  return 1;
}

GUEST_BODY(BuildTiltTurnMatrix)(GuestContext& ctx, int32_t tilt, int32_t turn, uint32_t matrix) {
  const int32_t sa = call_engine<int32_t(int32_t)>(ctx, kSinLookupSlot, tilt);
  const int32_t ca = call_engine<int32_t(int32_t)>(ctx, kCosLookupSlot, tilt);
  const int32_t sb = call_engine<int32_t(int32_t)>(ctx, kSinLookupSlot, turn);
  const int32_t cb = call_engine<int32_t(int32_t)>(ctx, kCosLookupSlot, turn);
  // A 32-bit product, wrapping as the game's does for table entries out of
  // range, then signed division truncating toward zero (not a shift).
  auto scaled = [](int32_t a, int32_t b) {
    // In 2.14 fixed point 16384 stands for 1. A product of two such values has 28 fraction bits
    // and the division brings it back to 14: 8192 times 8192 gives 4096, a half of a half.
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)) / 16384;
  };
  const int32_t m[9] = {cb, -scaled(sb, ca), scaled(sb, sa), sb, scaled(cb, ca), -scaled(cb, sa), 0, sa, ca};
  for (uint32_t i = 0; i < 9; ++i) ctx.write32(matrix + 4 * i, static_cast<uint32_t>(m[i]));
}

GUEST_BODY(DirectionAngles)(GuestContext& ctx, int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2,
                            uint32_t unused, uint32_t tilt, uint32_t turn) {
  GuestFrame frame(ctx);
  const uint32_t matrix = frame.alloc(36);
  const uint32_t v = frame.alloc(12);
  const uint32_t r = frame.alloc(12);
  const int32_t dx = static_cast<int32_t>(static_cast<uint32_t>(x2) - static_cast<uint32_t>(x1));
  const int32_t dy = static_cast<int32_t>(static_cast<uint32_t>(y2) - static_cast<uint32_t>(y1));
  const int32_t dz = static_cast<int32_t>(static_cast<uint32_t>(z2) - static_cast<uint32_t>(z1));
  const int32_t angle = call_engine<int32_t(int32_t, int32_t)>(ctx, kAngleOfVectorSlot, dx, dy);
  ctx.write32(turn, static_cast<uint32_t>(angle));
  // Tilt 0 leaves a pure turn, and the negated angle turns the direction back so that its
  // horizontal part ends up in y. The tilt is then found from y and z alone.
  BuildTiltTurnMatrix(ctx, 0, -angle, matrix);
  ctx.write32(v + 0, static_cast<uint32_t>(dx));
  ctx.write32(v + 4, static_cast<uint32_t>(dy));
  ctx.write32(v + 8, static_cast<uint32_t>(dz));
  call_engine<void(uint32_t, uint32_t, uint32_t)>(ctx, kRotateVectorSlot, v, matrix, r);
  const int32_t up = call_engine<int32_t(int32_t, int32_t)>(ctx, kAngleOfVectorSlot, ctx.read_i32(r + 4), ctx.read_i32(r + 8));
  // Taking a quarter turn off an angle of 0..4095 gives the range -1024..3071; an angle of 1024
  // becomes tilt 0.
  ctx.write32(tilt, static_cast<uint32_t>(up - 1024));
}

}  // namespace game::exe
