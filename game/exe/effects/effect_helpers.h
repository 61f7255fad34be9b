// Helpers the effect module's files share: the pool's records, the random
// draws, truncations, one record offered to SpawnEffect and the look-ups of
// a cell's ground object and unit. Private to the effects folder.
#pragma once

#include <cmath>
#include <cstdint>

#include "exe/common/shared_texts.h"
#include "exe/effects/effects.h"
#include "exe/map/map.h"
#include "exe/scenes/scene_tables.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/memory_helpers.h"
#include "exe/shell/random.h"
#include "exe/units/units.h"

namespace game::exe::effects {

// Model-name texts of the game's image that several spawners pass, named
// after an effect kind they are spawned with.
inline constexpr uint32_t kModel17 = 0x4c22b4u;      // also kind 43
inline constexpr uint32_t kModel1 = 0x4c24c8u;
inline constexpr uint32_t kFanModel = 0x4c2504u;     // kinds 72 and 34
inline constexpr uint32_t kModel25 = 0x4c25dcu;
inline constexpr uint32_t kDebrisModel = 0x4c23c4u;  // kinds 39, 0, 29, 5
inline constexpr uint32_t kModel36 = 0x4c23d4u;      // also the odd bursts of kind 31
inline constexpr uint32_t kModel16 = 0x4c23e4u;      // also every fourth kind 36, the even bursts of kind 31
inline constexpr uint32_t kModel61Low = 0x4c249cu;   // also the second kind-12 model
inline constexpr uint32_t kModel61High = 0x4c24acu;  // also the first kind-12 model
inline constexpr uint32_t kModel8First = 0x4c24e8u;  // also the head of kind 12
inline constexpr uint32_t kModel20 = 0x4c24f8u;      // also kinds 23, 24
// Double: a draw above it picks the second of two models (kind 61) or starts
// the sparks of a falling record.
inline constexpr uint32_t kModelDrawThreshold = 0x4b1230u;

// Address of record `index` of the pool.
inline uint32_t effect_record(GuestContext& ctx, int32_t index) {
  const uint32_t block = ctx.read32(memory_block_entry(ctx.read_i32(kEffectPoolBlockIndex)) + kBlockData);
  return block + kEffectRecordSize * static_cast<uint32_t>(index);
}

inline void set_hit_signal(GuestContext& ctx, int32_t value) { ctx.write32(kEffectHitSignal, static_cast<uint32_t>(value)); }

// One draw of the generator, the floating value.
inline double draw(GuestContext& ctx, int32_t base, int32_t span) { return RandomReal(ctx, base, span); }
// One draw truncated toward zero by the C runtime.
inline int32_t rand_int(GuestContext& ctx, int32_t base, int32_t span) {
  return crt_ftol(ctx, RandomReal(ctx, base, span));
}
// A double truncated toward zero by the C runtime. A direction between two
// equal points has no value (0 / 0, or a height over no distance); the
// runtime's conversion turns such a product into its 64-bit integer
// indefinite, whose low dword, all a 32-bit caller keeps, is 0. The answer
// is the same without the call.
inline int32_t trunc_value(GuestContext& ctx, double v) {
  if (!std::isfinite(v)) return 0;
  return crt_ftol(ctx, v);
}

// 32-bit wrapping sums of world coordinates.
inline int32_t wrap_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrap_sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
// The game's multiply wraps as well; an offset taken from a far direction
// or a steep slope would overflow a plain product.
inline int32_t wrap_mul(int32_t k, int32_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(k) * static_cast<uint32_t>(v));
}

// The fifteen arguments of one SpawnEffect call.
struct EffectSpec {
  uint32_t name = texts::kEmptyText;
  uint32_t effect_class = kEffectActionParticle;
  int32_t x = 0, y = 0, z = 0;
  int32_t col = 0, row = 0, ang = 0;
  uint32_t kind = 0;
  uint32_t life = 0;
  int32_t vx = 0, vy = 0, vz = 0;
  uint32_t size = 0;
  uint32_t delay = 0;
};

inline int32_t spawn(GuestContext& ctx, const EffectSpec& e) {
  return SpawnEffect(ctx, e.name, e.effect_class, e.x, e.y, e.z, static_cast<uint32_t>(e.col),
                     static_cast<uint32_t>(e.row), static_cast<uint32_t>(e.ang), e.kind, e.life, e.vx, e.vy, e.vz,
                     e.size, e.delay);
}

// A record's position.
struct Point {
  int32_t x = 0, y = 0, z = 0;
};

inline void log_at(GuestContext& ctx, int32_t line) { debug_log(ctx, line, kEffectSourceFile); }
inline void log_line(GuestContext& ctx, uint32_t message, int32_t line) {
  debug_log(ctx, message, line, kEffectSourceFile);
}

// A world point of a cell-object record.
inline Point object_position(GuestContext& ctx, uint32_t object) {
  return {ctx.read_i32(object + kCellObjectX), ctx.read_i32(object + kCellObjectY),
          ctx.read_i32(object + kCellObjectZ)};
}

// The look-ups of a spawner: each answers the record, or 0 after logging the
// spawner's line.
inline uint32_t find_cell(GuestContext& ctx, uint32_t x, uint32_t y, int32_t line) {
  const uint32_t cell = GetMapCell(ctx, x, y);
  if (cell == 0) log_line(ctx, texts::kNoCellText, line);
  return cell;
}
inline uint32_t find_ground_object(GuestContext& ctx, uint32_t cell, int32_t line) {
  const uint32_t object = GetCellObject(ctx, ctx.read16(cell + kCellGroundObjectId));
  if (object == 0) log_line(ctx, texts::kNoGroundObjectText, line);
  return object;
}
inline uint32_t find_unit(GuestContext& ctx, uint32_t cell, int32_t line) {
  const uint32_t unit = GetUnit(ctx, ctx.read16(cell + kCellOccupantId));
  if (unit == 0) log_line(ctx, texts::kNoUnitText, line);
  return unit;
}
// A cell and its ground object; false after the log line of the one missing.
struct Site {
  uint32_t cell = 0;
  uint32_t object = 0;
  Point obj;
};
inline bool find_site(GuestContext& ctx, uint32_t x, uint32_t y, int32_t cell_line, int32_t object_line, Site& site) {
  site.cell = find_cell(ctx, x, y, cell_line);
  if (site.cell == 0) return false;
  site.object = find_ground_object(ctx, site.cell, object_line);
  if (site.object == 0) return false;
  site.obj = object_position(ctx, site.object);
  return true;
}
inline bool has_unit(GuestContext& ctx, uint32_t cell) { return ctx.read16(cell + kCellOccupantId) != kNoUnit; }

// The size class of the unit's type.
inline uint8_t unit_size_class(GuestContext& ctx, uint32_t unit) {
  return ctx.read8(unit_type_of(ctx, unit) + kTypeSizeClass);
}
// The ring radius of the unit's type by its multi-cell flag: 0, 1, or none.
inline int32_t ring_radius(GuestContext& ctx, uint32_t unit, int32_t single, int32_t multi) {
  const uint8_t flag = ctx.read8(unit_type_of(ctx, unit) + kTypeMultiCell);
  return flag == 0 ? single : flag == 1 ? multi : 0;
}

// The three doubles of a direction.
struct Direction {
  double x = 0.0, y = 0.0, slope = 0.0;
};

// GetLineStep from a to b (scale 1).
Direction heading(GuestContext& ctx, Point a, Point b);
// DirectionAngles from a to b: elevation and heading.
struct Angles {
  int32_t elevation = 0, heading = 0;
};
Angles direction_angles(GuestContext& ctx, Point a, Point b);
// RotatePointByAngles of (v.x, v.y, 0) by (0, 0, turn); the new x and y, z 0.
Point turn_flat(GuestContext& ctx, Point v, int32_t turn);
// RotatePointByAngles of (v.x, v.y, v.z) by (0, 0, turn), all three kept.
Point turn_about_z(GuestContext& ctx, Point v, int32_t turn);
// Copies a model name, terminator included, into a name buffer of `size`
// bytes; the buffer's address. A longer name is cut so that the copy never
// runs past the buffer.
uint32_t copy_name(GuestContext& ctx, uint32_t buffer, uint32_t size, uint32_t name);

// Points and distances.
inline Point plus(Point a, Point b) { return {wrap_add(a.x, b.x), wrap_add(a.y, b.y), wrap_add(a.z, b.z)}; }
inline Point minus(Point a, Point b) { return {wrap_sub(a.x, b.x), wrap_sub(a.y, b.y), wrap_sub(a.z, b.z)}; }
inline Point raised(Point p, int32_t dz) { return {p.x, p.y, wrap_add(p.z, dz)}; }
// The larger of the horizontal differences.
inline int32_t larger_difference(Point a, Point b) {
  const auto magnitude = [](int32_t v) { return v < 0 ? wrap_sub(0, v) : v; };
  const int32_t dx = magnitude(wrap_sub(a.x, b.x)), dy = magnitude(wrap_sub(a.y, b.y));
  return dx > dy ? dx : dy;
}
// A double of the game's data.
inline double constant(GuestContext& ctx, uint32_t address) { return ctx.read_f64(address); }

// trunc(d x c) for the three parts of a direction.
inline Point scaled(GuestContext& ctx, const Direction& d, double c) {
  return {trunc_value(ctx, d.x * c), trunc_value(ctx, d.y * c), trunc_value(ctx, d.slope * c)};
}

// The aimed fan: `count` models of `kind` from the origin toward random
// points around it, up to `height_span` less 3200 above it.
void aimed_fan(GuestContext& ctx, Point origin, int32_t count, uint32_t kind, uint32_t name, int32_t height_span,
               uint32_t delay);
// A kind-72 model from `from` toward `aim`, its delay, speeds and life drawn.
void kind72_toward(GuestContext& ctx, Point from, Point aim, uint32_t name);
// A burst of `count` kind-20 models of the given life, speed 1 or 2.
void kind20_burst(GuestContext& ctx, Point p, uint32_t count, uint32_t life, int32_t speed);

}  // namespace game::exe::effects
