// Helpers the unit scenes share: the log calls of the sequence source file,
// the sound slots a scene loads and must free on every path, the look-ups of
// cells, ground objects and units, camera reads and the waits on the effect
// pool. Private to the sequences folder.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "exe/display/options.h"
#include "exe/effects/effects.h"
#include "exe/engine_binding/camera.h"
#include "exe/map/map.h"
#include "exe/players/players.h"
#include "exe/scenes/scene_tables.h"
#include "exe/sequences/sequences.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/memory_helpers.h"
#include "exe/shell/random.h"
#include "exe/units/units.h"

namespace game::exe::unit_seq {

// Messages of the game's image.
inline constexpr uint32_t kLogRemovalFailed = 0x4c0bbcu;
inline constexpr uint32_t kLogNotPlaced = 0x4c13c8u;
inline constexpr uint32_t kLogNotAdded = 0x4c13e4u;
inline constexpr uint32_t kLogNoDecoration = 0x4c1408u;
inline constexpr uint32_t kLogAnglesFailed = 0x4c1530u;

inline constexpr uint32_t kSoundDirectory = 8;
inline constexpr int32_t kSoundKind = 2;

inline void log(GuestContext& ctx, uint32_t message, int32_t line) { debug_log(ctx, message, line, kSequenceSourceFile); }

// One sound of a scene: a slot variable on the guest stack, -1 until loaded.
class Sound {
 public:
  explicit Sound(GuestContext& ctx) : ctx_(ctx), frame_(ctx), var_(frame_.alloc(4)) { set(-1); }
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  int32_t slot() const { return ctx_.read_i32(var_); }
  void set(int32_t slot) { ctx_.write32(var_, static_cast<uint32_t>(slot)); }
  bool loaded() const { return slot() != -1; }

  // Loads the named file of the sound directory at `level`; 1, or 0.
  int32_t load(uint32_t name, int32_t level) {
    const uint32_t path = BuildDataPath(ctx_, kSoundDirectory, name);
    return LoadSoundChecked(ctx_, var_, path, kSoundKind, GetOptionWord3(ctx_), level);
  }
  // The same with a log line on failure.
  int32_t load(uint32_t name, int32_t level, uint32_t message, int32_t line) {
    const int32_t ok = load(name, level);
    if (ok == 0) log(ctx_, message, line);
    return ok;
  }
  int32_t play(uint32_t flags, int32_t line) {
    const int32_t ok = PlaySoundChecked(ctx_, slot(), flags);
    if (ok == 0) log(ctx_, kLogSoundPlay, line);
    return ok;
  }
  // Frees the slot when one is loaded; it counts as unloaded afterwards, so
  // it is never freed twice. 1, or 0 after the log line.
  int32_t free(int32_t line) {
    if (!loaded()) return 1;
    return free_always(line);
  }
  // Frees a loaded slot without a log line of the scene's own (early returns).
  void release() {
    if (!loaded()) return;
    FreeSoundChecked(ctx_, slot());
    set(-1);
  }
  // Frees whatever the variable holds, as the scenes that free without a test.
  int32_t free_always(int32_t line) {
    const int32_t ok = FreeSoundChecked(ctx_, slot());
    if (ok == 0) log(ctx_, kLogSoundFree, line);
    set(-1);
    return ok;
  }

 private:
  GuestContext& ctx_;
  GuestFrame frame_;
  uint32_t var_;
};

// The failure return: every sound still loaded is freed (in the order given)
// and the scene answers 0.
inline int32_t fail(GuestContext& ctx, uint32_t message, int32_t line, std::initializer_list<Sound*> sounds) {
  log(ctx, message, line);
  for (Sound* s : sounds) s->release();
  return 0;
}

struct Point {
  int32_t x = 0, y = 0, z = 0;
};

inline Point position(GuestContext& ctx, uint32_t record) {
  return {ctx.read_i32(record + kObjectX), ctx.read_i32(record + kObjectY), ctx.read_i32(record + kObjectZ)};
}

struct Camera {
  int32_t ex = 0, ey = 0, ez = 0, tx = 0, ty = 0, tz = 0;
};

inline Camera read_camera(GuestContext& ctx) {
  GuestFrame frame(ctx);
  const uint32_t v = frame.alloc(24);
  GetCamera(ctx, v, v + 4, v + 8, v + 12, v + 16, v + 20);
  return {ctx.read_i32(v), ctx.read_i32(v + 4), ctx.read_i32(v + 8),
          ctx.read_i32(v + 12), ctx.read_i32(v + 16), ctx.read_i32(v + 20)};
}

// A 3D instance's position; false when it cannot be read.
inline bool instance_position(GuestContext& ctx, int32_t instance, Point& p) {
  GuestFrame frame(ctx);
  const uint32_t v = frame.alloc(12);
  if (GetInstancePosition(ctx, instance, v, v + 4, v + 8) == 0) return false;
  p = {ctx.read_i32(v), ctx.read_i32(v + 4), ctx.read_i32(v + 8)};
  return true;
}

// The scene object within the limits of a point and its index; 0 for none.
inline uint32_t scene_object_near(GuestContext& ctx, Point p, int32_t dx, int32_t dy, int32_t dz, int32_t& index) {
  GuestFrame frame(ctx);
  const uint32_t v = frame.alloc(4);
  // The search writes the index only when it finds an object; without one
  // the index answered is -1 (none), not what the stack held before.
  ctx.write32(v, 0xffffffffu);
  const uint32_t r = FindSceneObjectNear(ctx, p.x, p.y, p.z, dx, dy, dz, v);
  index = ctx.read_i32(v);
  return r;
}

inline int32_t unit_instance(GuestContext& ctx, uint32_t unit) { return ctx.read8(unit + kUnitInstance); }
inline uint8_t unit_x(GuestContext& ctx, uint32_t unit) { return ctx.read8(unit + kUnitCellX); }
inline uint8_t unit_y(GuestContext& ctx, uint32_t unit) { return ctx.read8(unit + kUnitCellY); }
inline bool unit_in_use(GuestContext& ctx, uint32_t unit) { return ctx.read8(unit + kUnitInUse) != 0; }
inline uint16_t occupant(GuestContext& ctx, uint32_t cell) { return ctx.read16(cell + kCellOccupantId); }
inline uint32_t ground_object(GuestContext& ctx, uint32_t cell) {
  return GetCellObject(ctx, ctx.read16(cell + kCellGroundObjectId));
}

// Frames until no action effect is left in the pool, at least one.
inline void wait_for_effects(GuestContext& ctx) {
  do StepFrame(ctx);
  while (GetLiveEffectCount(ctx) != 0);
}

// One draw of the general generator truncated toward zero.
inline int32_t random_int(GuestContext& ctx, int32_t base, int32_t count) {
  return crt_ftol(ctx, RandomReal(ctx, base, count));
}

inline int32_t wrap_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrap_sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// The camera turns toward `target` from where its eye stands, at the eye's
// own height or at `eye_z`.
inline void camera_turn(GuestContext& ctx, const Camera& cam, Point target, int32_t eye_z) {
  MoveCameraToward(ctx, cam.ex, cam.ey, eye_z, target.x, target.y, target.z);
}
inline void camera_turn(GuestContext& ctx, const Camera& cam, Point target) { camera_turn(ctx, cam, target, cam.ez); }

// The loss of a unit: counted in its owner's statistics, then removed from
// the map. false when the removal failed.
inline bool count_and_remove(GuestContext& ctx, uint32_t unit) {
  CountUnitEventB(ctx, unit);
  return RemoveUnit(ctx, unit_x(ctx, unit), unit_y(ctx, unit)) != 0;
}

}  // namespace game::exe::unit_seq
