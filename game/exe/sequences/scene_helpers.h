// What the scenes' files share: the camera as six values, a scene's sound
// slot, the frame loops and the ground-object look-ups with their log lines.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <exception>

#include "cpu/routine.h"
#include "exe/common/shared_texts.h"
#include "exe/display/options.h"
#include "exe/effects/effects.h"
#include "exe/engine_binding/camera.h"
#include "exe/map/map.h"
#include "exe/scenes/scene_tables.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/sequences/sequences.h"
#include "exe/shell/data_paths.h"

namespace game::exe::scenes_detail {

// Log messages of the scenes' look-ups.

inline void log_line(GuestContext& ctx, uint32_t message, int32_t line) {
  debug_log(ctx, message, line, kSequenceSourceFile);
}

// 32-bit world arithmetic wraps as the game's does.
inline int32_t wrap_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrap_sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
// In 64 bits: -2^31 has no 32-bit magnitude.
inline int64_t magnitude(int32_t v) { return std::llabs(static_cast<int64_t>(v)); }

struct Point {
  int32_t x = 0, y = 0, z = 0;
};

inline Point position_of(GuestContext& ctx, uint32_t record) {
  return {ctx.read_i32(record + kObjectX), ctx.read_i32(record + kObjectY), ctx.read_i32(record + kObjectZ)};
}

struct Camera {
  int32_t v[6] = {};  // eye x, y, z, target x, y, z
};

inline Camera read_camera(GuestContext& ctx) {
  GuestFrame frame(ctx);
  const uint32_t words = frame.alloc(24);
  GetCamera(ctx, words, words + 4, words + 8, words + 12, words + 16, words + 20);
  Camera c;
  for (uint32_t k = 0; k < 6; ++k) c.v[k] = ctx.read_i32(words + 4 * k);
  return c;
}

inline Point view_position(GuestContext& ctx) {
  GuestFrame frame(ctx);
  const uint32_t words = frame.alloc(12);
  GetViewPosition(ctx, words, words + 4, words + 8);
  return {ctx.read_i32(words), ctx.read_i32(words + 4), ctx.read_i32(words + 8)};
}

inline void move_camera_back(GuestContext& ctx, const Camera& c) {
  MoveCameraToward(ctx, c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5]);
}

// Frames until the effect pool has no live action record left; one at least.
inline void frames_until_effects_end(GuestContext& ctx) {
  do {
    StepFrame(ctx);
  } while (GetLiveEffectCount(ctx) != 0);
}

// One sound of a scene: its slot variable lives on the guest stack at -1
// until loaded, goes back to -1 when freed, and is freed when the scene
// returns early.
class SceneSound {
 public:
  explicit SceneSound(GuestContext& ctx) : ctx_(ctx), frame_(ctx), var_(frame_.alloc(4)) {
    ctx.write32(var_, static_cast<uint32_t>(kNoSoundSlot));
  }
  // A stopped run unwinds through here: the game is over, and a guest call
  // that failed again would throw out of a destructor during the unwind,
  // which ends the process before the stop is reported.
  ~SceneSound() {
    if (std::uncaught_exceptions() == 0) free(0);
  }
  SceneSound(const SceneSound&) = delete;
  SceneSound& operator=(const SceneSound&) = delete;

  int32_t slot() const { return ctx_.read_i32(var_); }
  bool loaded() const { return slot() != kNoSoundSlot; }

  // Loads the named sound of the scenes' directory at the level.
  bool load(uint32_t name, int32_t level, int32_t line) {
    const uint32_t path = BuildDataPath(ctx_, kSequenceSoundDirectory, name);
    if (LoadSoundChecked(ctx_, var_, path, kSequenceSoundKind, GetOptionWord3(ctx_), level) != 0) return true;
    log_line(ctx_, kLogSoundLoadB, line);
    return false;
  }
  // A variable still at -1 is passed on; the play then fails harmlessly.
  bool play(uint32_t flags, int32_t line) {
    if (PlaySoundChecked(ctx_, slot(), flags) != 0) return true;
    log_line(ctx_, kLogSoundPlay, line);
    return false;
  }
  bool play_if_loaded(uint32_t flags, int32_t line) { return !loaded() || play(flags, line); }
  // Frees a loaded slot and forgets it; nothing to free counts as done.
  bool free(int32_t line) { return !loaded() || free_any(line); }
  // Frees the slot whatever the variable holds: a variable still at -1 (a
  // failed load) makes the free fail, which is logged and harmless.
  bool free_any(int32_t line) {
    const bool ok = FreeSoundChecked(ctx_, slot()) != 0;
    ctx_.write32(var_, static_cast<uint32_t>(kNoSoundSlot));
    if (!ok) log_line(ctx_, kLogSoundFree, line);
    return ok;
  }

 private:
  GuestContext& ctx_;
  GuestFrame frame_;
  uint32_t var_;
};

// The cell and its ground object, logged at the given lines when missing.
struct Anchor {
  uint32_t cell = 0;
  uint32_t object = 0;
  Point at;
};

// A missing cell (0 from GetMapCell, or no cell passed) has no ground
// object: its id would be read through guest address 0.
inline uint32_t ground_object_of(GuestContext& ctx, uint32_t cell) {
  return cell == 0 ? 0u : GetCellObject(ctx, ctx.read16(cell + kCellGroundObjectId));
}

inline bool find_anchor(GuestContext& ctx, uint32_t x, uint32_t y, Anchor& out, int32_t cell_line,
                        uint32_t object_message, int32_t object_line) {
  out.cell = GetMapCell(ctx, x, y);
  if (out.cell == 0) {
    log_line(ctx, texts::kNoCellText, cell_line);
    return false;
  }
  out.object = ground_object_of(ctx, out.cell);
  if (out.object == 0) {
    log_line(ctx, object_message, object_line);
    return false;
  }
  out.at = position_of(ctx, out.object);
  return true;
}

// The scene object nearest the point within the box, or 0; its table index
// through `index`.
inline uint32_t scene_object_near(GuestContext& ctx, const Point& p, int32_t limit_x, int32_t limit_y,
                                  int32_t limit_z, int32_t* index = nullptr) {
  GuestFrame frame(ctx);
  const uint32_t var = frame.alloc(4);
  ctx.write32(var, static_cast<uint32_t>(-1));
  const uint32_t found = FindSceneObjectNear(ctx, p.x, p.y, p.z, limit_x, limit_y, limit_z, var);
  if (index != nullptr) *index = ctx.read_i32(var);
  return found;
}

// Turns the scene object's angle n (1..9) by `by`, 16 bits, wrapping.
inline void turn_part(GuestContext& ctx, uint32_t object, int32_t n, int32_t by) {
  const uint32_t at = object + kObjectAngle3 + 2u * static_cast<uint32_t>(n);
  ctx.write16(at, static_cast<uint16_t>(ctx.read16(at) + static_cast<uint16_t>(by)));
}

}  // namespace game::exe::scenes_detail
