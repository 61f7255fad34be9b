// Spawners that start an attack's visible part at the acting unit's model
// and send it toward the target cell: model shots, particle shots with
// trails, beams, streams and lines of particles.
#include <algorithm>

#include "exe/common/toolkit_imports.h"
#include "exe/effects/effect_helpers.h"
#include "exe/objects/bridges.h"
#include "exe/units/unit_values.h"

namespace game::exe {

using namespace effects;

namespace {

// Names are passed as 32-bit guest addresses, not host strings. This part name goes to find_origin
// from the spawners that take no part_name argument.
constexpr uint32_t kDefaultPart = 0x4c10d8u;
constexpr uint32_t kShotModel = 0x4c2478u;       // kind 15
constexpr uint32_t kCompanionModel = 0x4c246cu;  // kind 11
constexpr uint32_t kModel6 = 0x4c2484u;
constexpr uint32_t kModel77 = 0x4c24bcu;
// Guest bytes reserved for the copied model name. The same constant sizes the allocation and
// limits copy_name, so the two stay in step.
constexpr uint32_t kModel61Buffer = 512;

// The toolkit library's string class, through the executable's import slots.
constexpr uint32_t kToolkitStringSize = 8;

// Both factors are cut to 8 bits before the product is cut again, so long volleys wrap around:
// shot 20 with step 13 gives 260, which becomes a delay of 4.
uint32_t shot_delay(uint32_t shot, uint32_t step) { return (static_cast<uint8_t>(shot) * static_cast<uint8_t>(step)) & 0xff; }

// The look-ups of a unit-origin spawner, in the spawner's own order: source
// cell, source object, acting unit, target cell, target unit (when the
// cell holds one), target object, and the model part (for a unit with a
// model of its own).
enum class Step { SourceCell, SourceObject, Unit, TargetCell, TargetUnit, TargetObject, ModelPart };

// How the target's height is taken.
enum class TargetHeight {
  UnitOrActing,  // the target unit's reach, else the acting unit's
  UnitOrZero,    // the target unit's reach, else 0
  CheckOnly,     // the target unit must exist; no height
  Fixed800,      // no target unit is looked at; 800
};

// Filled in by find_origin, one step at a time. When that returns false, the later fields still
// hold their defaults, so callers leave at once and use none of it.
struct Origin {
  Point object;   // the source cell's ground object
  int32_t h = 0;  // the acting unit's reach
  Point p;        // the source point, on the model's part when it has one
  Point target;   // the target cell's ground object
  int32_t th = 0; // the height of the aim above the target object
  uint8_t target_unit_id = 0;
  Point aim() const { return raised(target, th); }
};

// Puts the source point on the named part of the unit's model; false when
// the unit's 3D instance is missing.
bool on_model_part(GuestContext& ctx, uint32_t unit, uint32_t part_name, Point& p) {
  // Only the low byte of the slot counts. A unit without its own model is a success, not a
  // failure: p keeps the raised ground position it came in with.
  if (static_cast<uint8_t>(GetUnitModelSlot(ctx, unit)) == 0) return true;
  const uint32_t instance = GetObjectRecord(ctx, ctx.read8(unit + kUnitInstance));
  // Returns without logging; find_origin logs the failure with the number that belongs to the
  // ModelPart step.
  if (instance == 0) return false;
  // The string object and the three coordinates must lie in guest memory because guest code reads
  // and writes them. The frame keeps both alive until the function returns.
  GuestFrame frame(ctx);
  const uint32_t name = frame.alloc(kToolkitStringSize);
  const uint32_t out = frame.alloc(12);
  ctx.write32(out, static_cast<uint32_t>(p.x));
  ctx.write32(out + 4, static_cast<uint32_t>(p.y));
  ctx.write32(out + 8, static_cast<uint32_t>(p.z));
  call_guest<Thiscall, uint32_t(uint32_t, uint32_t, uint32_t)>(ctx, ctx.read32(toolkit::kConstructStringExSlot), name, part_name,
                                                               1);
  // The coordinates are passed by address and read back afterwards, so the same three words carry
  // the input and the result. The name string has to stay constructed until this call is over, and
  // is destroyed only then.
  TransformPointByObject(ctx, ctx.read32(instance + kInstanceObject), name, out, out + 4, out + 8);
  call_guest<Thiscall, void(uint32_t)>(ctx, ctx.read32(toolkit::kDestroyStringSlot), name);
  p = {ctx.read_i32(out), ctx.read_i32(out + 4), ctx.read_i32(out + 8)};
  return true;
}

// Runs the look-ups in the given order and stops at the first failure. Later steps lean on earlier
// ones: Unit needs the source cell and the source object's position, TargetUnit and TargetObject
// need the target cell, and ModelPart needs the unit and the point that Unit sets. TargetUnit must
// also follow Unit, or Unit would overwrite the target's height.
bool find_origin(GuestContext& ctx, uint32_t sx, uint32_t sy, uint32_t tx, uint32_t ty,
                 std::initializer_list<Step> order, std::initializer_list<int32_t> lines, uint32_t part_name,
                 TargetHeight height, int32_t source_lift, Origin& o) {
  uint32_t source = 0, unit = 0, target = 0;
  auto line = lines.begin();
  for (Step step : order) {
    // The two lists are walked side by side without a length check, so lines needs one entry for
    // each step, in the same order. Reordering a step list means reordering the numbers of every
    // caller that uses it.
    const int32_t l = *line++;
    switch (step) {
      case Step::SourceCell:
        if ((source = find_cell(ctx, sx, sy, l)) == 0) return false;
        break;
      case Step::SourceObject: {
        const uint32_t object = find_ground_object(ctx, source, l);
        if (object == 0) return false;
        o.object = object_position(ctx, object);
        break;
      }
      case Step::Unit:
        if ((unit = find_unit(ctx, source, l)) == 0) return false;
        o.h = GetUnitReach(ctx, unit);
        // The lift raises only the starting point. o.h stays the bare reach, so a height borrowed
        // from the acting unit does not include it.
        o.p = raised(o.object, wrap_add(o.h, source_lift));
        // Sets the height that holds when the target cell has no unit. With CheckOnly and
        // UnitOrZero that is 0; for UnitOrZero and UnitOrActing the TargetUnit step replaces it if
        // there is a unit.
        o.th = height == TargetHeight::UnitOrActing ? o.h : height == TargetHeight::Fixed800 ? 800 : 0;
        break;
      case Step::TargetCell:
        if ((target = find_cell(ctx, tx, ty, l)) == 0) return false;
        // Keeps the low byte of the occupant id, whether or not the cell holds a unit.
        o.target_unit_id = static_cast<uint8_t>(ctx.read16(target + kCellOccupantId));
        break;
      case Step::TargetUnit:
        // An empty target cell is fine and leaves the default height. A cell that claims a unit
        // which cannot be found ends the whole spawn.
        if (has_unit(ctx, target)) {
          const uint32_t target_unit = find_unit(ctx, target, l);
          if (target_unit == 0) return false;
          if (height == TargetHeight::UnitOrActing || height == TargetHeight::UnitOrZero)
            o.th = GetUnitReach(ctx, target_unit);
        }
        break;
      case Step::TargetObject: {
        const uint32_t object = find_ground_object(ctx, target, l);
        if (object == 0) return false;
        o.target = object_position(ctx, object);
        break;
      }
      case Step::ModelPart:
        if (!on_model_part(ctx, unit, part_name, o.p)) {
          log_at(ctx, l);
          return false;
        }
        break;
    }
  }
  return true;
}

using enum Step;
// The pattern's order, and the orders of the members that differ.
constexpr std::initializer_list<Step> kPatternOrder = {SourceCell, SourceObject, Unit,      TargetCell,
                                                       TargetUnit, TargetObject, ModelPart};
// The orders give the same points when everything is found. They differ in which look-up fails
// first, and so in which number is logged and which guest calls have already run.
constexpr std::initializer_list<Step> kPartBeforeTarget = {SourceCell, SourceObject, Unit,        ModelPart,
                                                           TargetCell, TargetUnit,   TargetObject};
constexpr std::initializer_list<Step> kPartAfterTargetCell = {SourceCell, SourceObject, Unit,        TargetCell,
                                                              ModelPart,  TargetUnit,   TargetObject};
constexpr std::initializer_list<Step> kPartBeforeTargetObject = {SourceCell, SourceObject, Unit,        TargetCell,
                                                                 TargetUnit, ModelPart,    TargetObject};
// Leaves out TargetUnit, so with Fixed800 the height stays 800 even over an occupied cell. Callers
// pass six numbers instead of seven.
constexpr std::initializer_list<Step> kNoTargetUnit = {SourceCell,   SourceObject, Unit,
                                                       TargetCell,   TargetObject, ModelPart};

// A random spread less the direction's step: x and y within +-spread, z
// within +-spread / 2.
Point spread_step(GuestContext& ctx, const Direction& d, double scale, int32_t spread) {
  // The second argument of rand_int is the width of the range, not its upper end: a spread of 80
  // draws x from -80 over a width of 160, and z from -40 over 80. The separate statements fix the
  // order of the draws as x, y, z.
  Point s;
  s.x = wrap_sub(rand_int(ctx, -spread, 2 * spread), trunc_value(ctx, d.x * scale));
  s.y = wrap_sub(rand_int(ctx, -spread, 2 * spread), trunc_value(ctx, d.y * scale));
  s.z = wrap_sub(rand_int(ctx, -spread / 2, spread), trunc_value(ctx, d.slope * scale));
  return s;
}

// The division drops the remainder toward zero on each axis, so a step of -7 with divisor 5 moves
// the point by -1.
Point fraction(Point p, Point s, int32_t divisor) {
  return {wrap_add(p.x, s.x / divisor), wrap_add(p.y, s.y / divisor), wrap_add(p.z, s.z / divisor)};
}

// The flight frames m / per - less, with the hit signal 1 when there is no
// flight (and the frames 0).
int32_t flight(GuestContext& ctx, int32_t m, int32_t per, int32_t less) {
  // With per 2400 and less 1, a distance of 4800 gives 1 frame and signal 0, while 4799 gives 0
  // frames and signal 1.
  int32_t n = m / per - less;
  if (n <= 0) {
    n = 0;
    set_hit_signal(ctx, 1);
  } else {
    set_hit_signal(ctx, 0);
  }
  return n;
}

// For this effect class the col field carries the elevation and ang the heading, where the
// particle spawners put a small number in col.
EffectSpec oriented_model(uint32_t name, Point p, const Angles& a, uint32_t kind, uint32_t life, Point v,
                          uint32_t delay) {
  return {.name = name, .effect_class = kEffectActionModel, .x = p.x, .y = p.y, .z = p.z, .col = a.elevation,
          .ang = a.heading, .kind = kind, .life = life, .vx = v.x, .vy = v.y, .vz = v.z, .delay = delay};
}

}  // namespace

// ---- first group ----

GUEST_BODY(SpawnParticlesKind69FromUnit)(GuestContext& ctx, uint32_t source_x, uint32_t source_y, uint32_t target_x,
                                         uint32_t target_y, uint32_t shots, uint32_t delay_step, uint32_t part_name) {
  Origin o;
  if (!find_origin(ctx, source_x, source_y, target_x, target_y, kPatternOrder,
                   {7637, 7649, 7661, 7679, 7701, 7720, 7748}, part_name, TargetHeight::UnitOrActing, 0, o))
    return 0;
  const Direction d = heading(ctx, o.p, o.aim());
  // A distance of 3200 gives one frame; anything shorter gives 0 or less and takes the branch that
  // shows the impact at once.
  int32_t n = larger_difference(o.p, o.target) / 1600 - 1;
  if (n > 0) set_hit_signal(ctx, 0);
  const uint8_t count = static_cast<uint8_t>(shots);
  if (n <= 0) {
    // The count is the low byte of shots, so 256 shots count as none. The signal and the zero
    // frame count are set inside the loop, so with no shots the signal keeps its earlier value.
    for (uint8_t j = 0; j < count; ++j) {
      const auto size = static_cast<uint32_t>(rand_int(ctx, 5, 15));
      // The offsets are drawn z first, then y, then x. Swapping the lines would hand the same
      // random numbers to other axes.
      const int32_t oz = rand_int(ctx, -1600, 3200);
      const int32_t oy = rand_int(ctx, -1600, 3200);
      const int32_t ox = rand_int(ctx, -1600, 3200);
      const Point a = o.aim();
      SpawnParticleKind50AtPoint(ctx, wrap_add(a.x, ox), wrap_add(a.y, oy), wrap_add(a.z, oz), 6, size, 8);
      n = 0;
      set_hit_signal(ctx, 1);
    }
  }
  const double scale = constant(ctx, 0x4b1270);
  for (uint8_t i = 0; i < count; ++i) {
    const Point s = spread_step(ctx, d, scale, 80);
    // The step s is both the start offset and the velocity, so a shot first appears one step away
    // from the unit.
    const Point p = plus(o.p, s);
    spawn(ctx, {.x = p.x, .y = p.y, .z = p.z, .col = 6, .row = rand_int(ctx, 0, 7), .kind = 69,
                .life = static_cast<uint32_t>(n), .vx = s.x, .vy = s.y, .vz = s.z, .size = 5,
                .delay = shot_delay(i, delay_step)});
  }
  return 1;
}

GUEST_BODY(SpawnParticlesFromUnit)(GuestContext& ctx, uint32_t source_x, uint32_t source_y, uint32_t target_x,
                                   uint32_t target_y, uint32_t shots, uint32_t delay_step, uint32_t part_name) {
  Origin o;
  if (!find_origin(ctx, source_x, source_y, target_x, target_y, kPatternOrder,
                   {7905, 7917, 7929, 7947, 7969, 7988, 8016}, part_name, TargetHeight::UnitOrActing, 0, o))
    return 0;
  const Direction d = heading(ctx, o.p, o.aim());
  const int32_t n = flight(ctx, larger_difference(o.p, o.target), 2400, 1);
  const double scale = constant(ctx, 0x4b1278);
  for (uint8_t i = 0; i < static_cast<uint8_t>(shots); ++i) {
    const Point s = spread_step(ctx, d, scale, 80);
    // One eighth of the shot's step separates neighbouring trail particles; the remainder is
    // dropped, so steps below 8 units on an axis add nothing there.
    const Point e{s.x / 8, s.y / 8, s.z / 8};
    Point q = o.p;
    // Nine particles share one velocity, life and delay, so they travel as a group. Sizes run from
    // 2 to 10, and the ninth, largest one is kind 73, placed nine eighths of a step out.
    for (uint32_t k = 1; k <= 9; ++k) {
      q = plus(q, e);
      spawn(ctx, {.x = q.x, .y = q.y, .z = q.z, .col = 1, .kind = k < 9 ? 74u : 73u,
                  .life = static_cast<uint32_t>(n), .vx = s.x, .vy = s.y, .vz = s.z, .size = k + 1,
                  .delay = shot_delay(i, delay_step)});
    }
  }
  // Reads back the signal that flight set. It is 1 for distances below 4800, where the shot has no
  // flight frames, so the impact is shown here.
  if (ctx.read_i32(kEffectHitSignal) == 1) {
    const Point a = o.aim();
    SpawnParticleKind50AtPoint(ctx, a.x, a.y, a.z, 1, static_cast<uint32_t>(rand_int(ctx, 5, 15)), 8);
    SpawnModelsKind72AtPoint(ctx, a.x, a.y, a.z, 20);
  }
  return 1;
}

GUEST_BODY(SpawnModelsKind15And11FromUnit)(GuestContext& ctx, uint32_t source_x, uint32_t source_y,
                                           uint32_t target_x, uint32_t target_y, uint32_t shots, uint32_t delay_step,
                                           uint32_t part_name) {
  Origin o;
  if (!find_origin(ctx, source_x, source_y, target_x, target_y, kPatternOrder,
                   {8207, 8219, 8231, 8249, 8271, 8290, 8318}, part_name, TargetHeight::UnitOrActing, 0, o))
    return 0;
  const Direction d = heading(ctx, o.p, o.aim());
  const int32_t n = flight(ctx, larger_difference(o.p, o.target), 2240, 1);
  const double scale = constant(ctx, 0x4b1280);
  for (uint8_t i = 0; i < static_cast<uint8_t>(shots); ++i) {
    const Point s = spread_step(ctx, d, scale, 160);
    // The angles come from this shot's own randomised step, so each model points the way it really
    // moves.
    const Angles a = direction_angles(ctx, o.p, plus(o.p, s));
    const uint32_t delay = shot_delay(i, delay_step);
    spawn(ctx, oriented_model(kShotModel, plus(o.p, s), a, 15, static_cast<uint32_t>(n), s, delay));
    const int32_t r = rand_int(ctx, 0, 160);
    // The x speed is taken from d.y and the y speed from d.x, each with its own constant. The
    // upward speed starts at 320 and gains the random part drawn just before.
    const Point v{trunc_value(ctx, d.y * constant(ctx, 0x4b1290)), trunc_value(ctx, d.x * constant(ctx, 0x4b1288)),
                  320 + r};
    spawn(ctx, oriented_model(kCompanionModel, {wrap_sub(o.p.x, s.x / 3), wrap_sub(o.p.y, s.y / 3), o.p.z}, a, 11, 20,
                              v, delay));
    // The flash sits a fifth of the step from the source point, between the unit and the shot's
    // first position.
    const Point f = fraction(o.p, s, 5);
    SpawnParticleKind50AtPoint(ctx, f.x, f.y, f.z, 0, 10, 8);
  }
  return 1;
}

GUEST_BODY(SpawnModelsKind11And15FromUnit)(GuestContext& ctx, uint32_t source_x, uint32_t source_y,
                                           uint32_t target_x, uint32_t target_y) {
  Origin o;
  if (!find_origin(ctx, source_x, source_y, target_x, target_y, kPartAfterTargetCell,
                   {8506, 8518, 8530, 8548, 8576, 8608, 8627}, kDefaultPart, TargetHeight::UnitOrActing, 0, o))
    return 0;
  const Direction d = heading(ctx, o.p, o.aim());
  const int32_t n = flight(ctx, larger_difference(o.p, o.target), 2400, 0);
  const double scale = constant(ctx, 0x4b1278);
  for (uint32_t i = 0; i < 5; ++i) {
    const Point s = spread_step(ctx, d, scale, 200);
    // The angles are measured to a point five steps away, not one. The multiplication wraps on
    // overflow instead of being undefined.
    const Angles a = direction_angles(
        ctx, o.p, {wrap_add(o.p.x, wrap_mul(5, s.x)), wrap_add(o.p.y, wrap_mul(5, s.y)), wrap_add(o.p.z, wrap_mul(5, s.z))});
    // Shot models appear only when there is a flight, which here means a distance of at least
    // 2400. The companions and the flash below appear in every round.
    if (ctx.read_i32(kEffectHitSignal) == 0) {
      const int32_t ux = trunc_value(ctx, d.x), uy = trunc_value(ctx, d.y);
      const double k5 = constant(ctx, 0x4b1298), k6 = constant(ctx, 0x4b12a0);
      // The two shots are set to opposite sides by swapping the components and changing their
      // signs. With ux 1 and uy 0, the sideways part is +200 in y for the first and -200 for the
      // second.
      const Point first{wrap_sub(wrap_add(o.p.x, trunc_value(ctx, d.x * k6)), wrap_mul(200, uy)),
                        wrap_sub(wrap_add(o.p.y, wrap_mul(200, ux)), trunc_value(ctx, d.y * k5)), o.p.z};
      const Point second{wrap_sub(wrap_add(o.p.x, wrap_mul(200, uy)), trunc_value(ctx, d.x * k5)),
                         wrap_sub(wrap_add(o.p.y, trunc_value(ctx, d.y * k6)), wrap_mul(200, ux)), o.p.z};
      spawn(ctx, oriented_model(kShotModel, first, a, 15, static_cast<uint32_t>(n), s, i));
      spawn(ctx, oriented_model(kShotModel, second, a, 15, static_cast<uint32_t>(n), s, i));
    }
    const double k7 = constant(ctx, 0x4b12a8), k8 = constant(ctx, 0x4b12b0);
    // Both companions start from this one point: a third of the step is taken off in x and y, but
    // the whole step in z.
    const Point back{wrap_sub(o.p.x, s.x / 3), wrap_sub(o.p.y, s.y / 3), wrap_sub(o.p.z, s.z)};
    const int32_t r1 = rand_int(ctx, 0, 160);
    // The pair shares place and angles; what parts them is that k7 and k8 change axes between the
    // two calls, along with a fresh random lift for each.
    spawn(ctx, oriented_model(kCompanionModel, back, a, 11, 20,
                              {trunc_value(ctx, d.y * k8), trunc_value(ctx, d.x * k7), 320 + r1}, i));
    const int32_t r2 = rand_int(ctx, 0, 160);
    spawn(ctx, oriented_model(kCompanionModel, back, a, 11, 20,
                              {trunc_value(ctx, d.y * k7), trunc_value(ctx, d.x * k8), 320 + r2}, i));
    const Point f = fraction(o.p, s, 5);
    SpawnParticleKind50AtPoint(ctx, f.x, f.y, f.z, 0, 10, i);
  }
  return 1;
}

GUEST_BODY(SpawnParticlesKind32FromUnit)(GuestContext& ctx, uint32_t source_x, uint32_t source_y, uint32_t target_x,
                                         uint32_t target_y, uint32_t shots, uint32_t delay_step) {
  Origin o;
  if (!find_origin(ctx, source_x, source_y, target_x, target_y, kPartBeforeTarget,
                   {8866, 8878, 8890, 8924, 8946, 8968, 8987}, kDefaultPart, TargetHeight::UnitOrActing, 0, o))
    return 0;
  // The direction is taken from the point above the ground object, not from the model part. The
  // particles still start at the part, so they fly parallel to that line.
  const Point from = raised(o.object, o.h);
  const Direction d = heading(ctx, from, o.aim());
  const Point v = scaled(ctx, d, constant(ctx, 0x4b12b8));
  // Nothing is subtracted after the division, so distances under 1600 give 0 frames and signal 1.
  // The horizontal part of the first step is already counted as covered.
  const int32_t n = larger_difference(plus(o.object, {v.x, v.y, 0}), o.target) / 1600;
  set_hit_signal(ctx, n == 0 ? 1 : 0);
  const Point p = plus(o.p, v);
  for (uint8_t i = 0; i < static_cast<uint8_t>(shots); ++i) {
    const uint32_t delay = shot_delay(i, delay_step);
    // Each shot is two equal particles one delay apart. The sum is cut to 8 bits again, so a delay
    // of 255 is followed by 0.
    for (uint32_t j = 0; j < 2; ++j)
      spawn(ctx, {.x = p.x, .y = p.y, .z = p.z, .col = 3, .kind = 32, .life = static_cast<uint32_t>(n), .vx = v.x,
                  .vy = v.y, .vz = v.z, .size = 40, .delay = (delay + j) & 0xff});
  }
  return 1;
}

GUEST_BODY(SpawnParticlesKind46FromUnit)(GuestContext& ctx, uint32_t source_x, uint32_t source_y, uint32_t target_x,
                                         uint32_t target_y) {
  Origin o;
  if (!find_origin(ctx, source_x, source_y, target_x, target_y, kPartBeforeTargetObject,
                   {9145, 9157, 9169, 9187, 9209, 9244, 9266}, kDefaultPart, TargetHeight::UnitOrActing, 0, o))
    return 0;
  // Measured between the ground objects, less 3200. A distance of 6080 gives n = 3 and so five
  // groups, i from 0 to 4; at 1280 or less n + 1 is negative and nothing is spawned.
  const int32_t n = (larger_difference(o.object, o.target) - 3200) / 960;
  // The signal is 1 at any distance, since these particles form a standing line and no flight has
  // to end first.
  set_hit_signal(ctx, 1);
  const Direction d = heading(ctx, o.p, o.aim());
  const double spacing = constant(ctx, 0x4b12c0);
  for (int32_t i = 0; i <= n + 1; ++i) {
    for (int k = 0; k < 6; ++k) {
      // The random offset is used twice, as displacement from the line and as velocity, so each
      // particle drifts further away from the line on the side where it starts.
      Point r;
      r.x = rand_int(ctx, -320, 640);
      r.y = rand_int(ctx, -320, 640);
      r.z = rand_int(ctx, -320, 640);
      const Point p{wrap_sub(wrap_add(o.p.x, r.x), trunc_value(ctx, d.x * i * spacing)),
                    wrap_sub(wrap_add(o.p.y, r.y), trunc_value(ctx, d.y * i * spacing)),
                    wrap_sub(wrap_add(o.p.z, r.z), trunc_value(ctx, d.slope * i * spacing))};
      spawn(ctx, {.x = p.x, .y = p.y, .z = p.z, .col = 6, .kind = 46, .life = 8, .vx = r.x, .vy = r.y, .vz = r.z,
                  .size = 5, .delay = static_cast<uint32_t>(i / 4)});
    }
  }
  return 1;
}

// ---- second group ----

namespace {

// The ballistic model of kinds 6 and 77.
int32_t ballistic_model(GuestContext& ctx, const Origin& o, uint32_t name, uint32_t kind) {
  const Direction d = heading(ctx, o.p, o.aim());
  // A distance of 4000 gives 3 frames; below 2400 the result is 0 or less, the signal becomes 1
  // and no model is spawned.
  const int32_t n = larger_difference(o.p, o.target) / 800 - 2;
  set_hit_signal(ctx, n <= 0 ? 1 : 0);
  const Point v = scaled(ctx, d, constant(ctx, 0x4b12c8));
  const Angles a = direction_angles(ctx, o.p, plus(o.p, v));
  // The upward speed grows with the flight time, by 40 for every two whole frames: 3 frames add 40
  // and 8 frames add 160. The angles were taken before this, so they follow the straight step.
  if (n >= 1)
    spawn(ctx, oriented_model(name, plus(o.p, v), a, kind, static_cast<uint32_t>(n),
                              {v.x, v.y, wrap_add(v.z, 40 * (n / 2))}, 0));
  return 1;
}

}  // namespace

GUEST_BODY(SpawnModelsKind6FromUnit)(GuestContext& ctx, uint32_t source_x, uint32_t source_y, uint32_t target_x,
                                     uint32_t target_y) {
  Origin o;
  if (!find_origin(ctx, source_x, source_y, target_x, target_y, kPartBeforeTarget,
                   {9425, 9437, 9449, 9483, 9505, 9527, 9546}, kDefaultPart, TargetHeight::UnitOrZero, 160, o))
    return 0;
  // The height is UnitOrZero, so over an empty cell the model aims at the ground object itself.
  // The start was lifted by 160 in find_origin.
  return ballistic_model(ctx, o, kModel6, 6);
}

GUEST_BODY(SpawnModelsKind77FromUnit)(GuestContext& ctx, uint32_t source_x, uint32_t source_y, uint32_t target_x,
                                      uint32_t target_y) {
  Origin o;
  if (!find_origin(ctx, source_x, source_y, target_x, target_y, kPartBeforeTarget,
                   {10673, 10685, 10697, 10731, 10753, 10775, 10794}, kDefaultPart, TargetHeight::UnitOrZero, 160, o))
    return 0;
  // The result is ignored because the helper returns 1 even when it spawns nothing.
  ballistic_model(ctx, o, kModel77, 77);
  // The particle marks the source point at every distance, including those too short for a model.
  // If it fails, the caller gets 0, though a model may already have been spawned.
  if (SpawnParticleKind50AtPoint(ctx, o.p.x, o.p.y, o.p.z, 4, 20, 8) == 0) {
    log_at(ctx, 10899);
    return 0;
  }
  return 1;
}

GUEST_BODY(SpawnModelsKind61FromUnit)(GuestContext& ctx, uint32_t source_x, uint32_t source_y, uint32_t target_x,
                                      uint32_t target_y) {
  Origin o;
  if (!find_origin(ctx, source_x, source_y, target_x, target_y, kPartBeforeTarget,
                   {9949, 9961, 9973, 10007, 10029, 10051, 10070}, kDefaultPart, TargetHeight::CheckOnly, 0, o))
    return 0;
  // Both offsets are drawn even when the target is near and they go unused, so the number of
  // random draws up to here does not depend on the distance.
  const int32_t ox = rand_int(ctx, -3200, 3200);
  const int32_t oy = rand_int(ctx, -8000, 8000);
  // The cell coordinates are cut to 8 bits for the distance. From 6 cells on, the aim is shifted
  // by the random offsets; at 5 or fewer it is the target object's exact position.
  const int32_t cells = Distance(ctx, static_cast<uint8_t>(source_x), static_cast<uint8_t>(source_y),
                                 static_cast<uint8_t>(target_x), static_cast<uint8_t>(target_y));
  const Point aim = cells >= 6 ? Point{wrap_add(o.target.x, ox), wrap_add(o.target.y, oy), o.target.z} : o.target;
  const Direction d = heading(ctx, o.p, aim);
  set_hit_signal(ctx, 0);
  const uint32_t name = draw(ctx, 0, 10) > ctx.read_f64(kModelDrawThreshold) ? kModel61High : kModel61Low;
  GuestFrame frame(ctx);
  // The name is copied into the guest frame, which lasts until this function returns, so the
  // buffer is valid for both spawns below.
  const uint32_t buffer = copy_name(ctx, frame.alloc(kModel61Buffer), kModel61Buffer, name);
  const Point w = scaled(ctx, d, constant(ctx, 0x4b12d0));
  // Two equal models leave the same point one delay apart. The size field carries the target
  // unit's id byte here, and the life is a fixed 100 whatever the distance.
  for (uint32_t j = 0; j < 2; ++j)
    spawn(ctx, {.name = buffer, .effect_class = kEffectActionModel, .x = o.p.x, .y = o.p.y, .z = o.p.z, .kind = 61,
                .life = 100, .vx = w.x, .vy = w.y, .vz = w.z, .size = o.target_unit_id, .delay = j});
  return 1;
}

GUEST_BODY(SpawnModelsKind1FromUnit)(GuestContext& ctx, uint32_t source_x, uint32_t source_y, uint32_t target_x,
                                     uint32_t target_y) {
  Origin o;
  if (!find_origin(ctx, source_x, source_y, target_x, target_y, kPartAfterTargetCell,
                   {10935, 10947, 10959, 10977, 11005, 11037, 11056}, kDefaultPart, TargetHeight::UnitOrActing, 0, o))
    return 0;
  const Point aim = o.aim();
  // The effect at the target comes first, 800 above the aim. If it fails, the function stops
  // before the signal is changed or any beam model is spawned.
  if (SpawnParticleAndModelKind51And34AtPoint(ctx, aim.x, aim.y, wrap_add(aim.z, 800), 0) == 0) {
    log_at(ctx, 11076);
    return 0;
  }
  const Direction d = heading(ctx, o.p, aim);
  int32_t q = (larger_difference(o.object, o.target) - 3200) / 2400;
  // Turns a quotient of 0 into an empty loop, since j runs up to and including q. Below 5600 there
  // is no beam; at exactly 5600 q is 1 and two models are spawned, so a beam has at least two.
  if (q == 0) q = -1;
  set_hit_signal(ctx, 1);
  const double spacing = constant(ctx, 0x4b1278);
  // One set of angles serves all the models. It looks from the source point along the same
  // subtracted step that places them, so the pieces line up.
  const Angles a = direction_angles(ctx, o.p, minus(o.p, scaled(ctx, d, spacing)));
  for (int32_t j = 0; j <= q; ++j) {
    const Point p{wrap_sub(o.p.x, trunc_value(ctx, d.x * j * spacing)),
                  wrap_sub(o.p.y, trunc_value(ctx, d.y * j * spacing)),
                  wrap_sub(o.p.z, trunc_value(ctx, d.slope * j * spacing))};
    spawn(ctx, oriented_model(kModel1, p, a, 1, 4, {}, 0));
  }
  return 1;
}

GUEST_BODY(SpawnParticlesKind49FromUnit)(GuestContext& ctx, uint32_t source_x, uint32_t source_y, uint32_t target_x,
                                         uint32_t target_y, uint32_t passes) {
  Origin o;
  if (!find_origin(ctx, source_x, source_y, target_x, target_y, kNoTargetUnit,
                   {11689, 11701, 11713, 11731, 11749, 11777}, kDefaultPart, TargetHeight::Fixed800, 0, o))
    return 0;
  // The life is at least 1, and it is exactly 1 for any distance below 3200. That value selects
  // the short-range case inside the loop.
  int32_t n = larger_difference(o.p, o.target) / 1600;
  if (n <= 0) n = 1;
  set_hit_signal(ctx, 0);
  uint8_t k = 2;
  const uint8_t count = static_cast<uint8_t>(passes);
  const bool sweeps = count > 5;
  // The turn runs through -30, -20 and so on up to 40, then back down to -40, because the
  // direction flips only after the value has passed 30 or -30.
  int32_t sweep = -30;
  bool upward = true;
  // With no passes the function still succeeds, and the hit signal has already been set to 0.
  if (count == 0) return 1;
  Point aim = o.aim();
  // The first pass starts at the source point itself: there is no earlier
  // record's direction to step back along.
  Direction last;
  const double back = constant(ctx, 0x4b12c0), speed = constant(ctx, 0x4b12b8), spacing = constant(ctx, 0x4b12f0);
  for (uint32_t i = 0; i < count; ++i) {
    // Later passes start a step back along the previous pass's last direction. At short range that
    // direction was cleared, so they start at the source point again.
    Point p = minus(o.p, scaled(ctx, last, back));
    if (sweeps) {
      // Each turn is applied to the aim the previous pass left, not to the original one. The turns
      // add up: -30, -50, -60, -60, -50 over the first five passes.
      aim = plus(o.p, turn_about_z(ctx, minus(aim, o.p), sweep));
      sweep += upward ? 10 : -10;
      if (sweep > 30) upward = false;
      if (sweep < -30) upward = true;
    }
    for (int r = 0; r < 5; ++r) {
      last = heading(ctx, p, aim);
      // At short range the particles get no velocity: the first stands at the pass's start and the
      // other four directly at the aim.
      if (n <= 1) {
        last = {};
        if (r >= 1) p = aim;
      }
      EffectSpec e{.x = p.x, .y = p.y, .z = p.z, .kind = 49, .life = static_cast<uint32_t>(n), .delay = i};
      // k counts on through all passes, so later particles tend to be larger. The division is
      // whole: k from 2 to 6 adds 0, 1, 1, 1, 2 to the random part. As an 8-bit value it wraps to
      // 0 after 255.
      e.size = static_cast<uint32_t>(crt_ftol(ctx, draw(ctx, 0, 5) + k / 3));
      const Point v = scaled(ctx, last, speed);
      e.vx = v.x, e.vy = v.y, e.vz = v.z;
      e.row = rand_int(ctx, 0, 3);
      spawn(ctx, e);
      ++k;
      p = plus(p, scaled(ctx, last, spacing));
    }
  }
  return 1;
}

GUEST_BODY(SpawnParticlesKind70And71FromUnit)(GuestContext& ctx, uint32_t source_x, uint32_t source_y,
                                              uint32_t target_x, uint32_t target_y) {
  Origin o;
  if (!find_origin(ctx, source_x, source_y, target_x, target_y, kNoTargetUnit,
                   {11990, 12002, 12014, 12032, 12050, 12078}, kDefaultPart, TargetHeight::Fixed800, 0, o))
    return 0;
  const Direction d = heading(ctx, o.p, o.aim());
  // A distance of 3200 gives nine particles of kind 70 and then the closing one. Below 640 the
  // count is 0 or less, and only the closing particle appears, at the source point.
  const int32_t count = larger_difference(o.p, o.target) / 320 - 1;
  set_hit_signal(ctx, count <= 0 ? 1 : 0);
  Point p = o.p;
  const double spacing = constant(ctx, 0x4b12f8);
  // Declared outside the loop because the closing particle uses the final value for its delay.
  // Five neighbours share a delay, so the line appears to grow outward.
  int32_t i = 0;
  for (; i < count; ++i) {
    spawn(ctx, {.x = p.x, .y = p.y, .z = p.z, .col = 5, .kind = 70, .life = 20, .size = 8,
                .delay = static_cast<uint32_t>(i / 5)});
    p = plus(p, scaled(ctx, d, spacing));
  }
  spawn(ctx, {.x = p.x, .y = p.y, .z = p.z, .col = 5, .kind = 71, .life = 20, .size = 8,
              .delay = static_cast<uint32_t>(i / 5)});
  return 1;
}

GUEST_BODY(SpawnParticlesKind63And64FromUnit)(GuestContext& ctx, uint32_t source_x, uint32_t source_y,
                                              uint32_t target_x, uint32_t target_y) {
  Origin o;
  if (!find_origin(ctx, source_x, source_y, target_x, target_y, kNoTargetUnit,
                   {12239, 12251, 12263, 12281, 12299, 12327}, kDefaultPart, TargetHeight::Fixed800, 0, o))
    return 0;
  int32_t n = larger_difference(o.p, o.target) / 3200 - 1;
  if (n <= 0) {
    // Raised to 1 rather than 0, so the particles keep a life of one frame even when the signal
    // reports an immediate hit. This covers distances below 6400; 9600 gives 2.
    n = 1;
    set_hit_signal(ctx, 1);
  } else {
    set_hit_signal(ctx, 0);
  }
  // The hit signal has already been set when this can fail, but none of the stream's particles
  // have been spawned yet.
  if (SpawnParticleKind50AtPoint(ctx, o.p.x, o.p.y, o.p.z, 5, 10, 8) == 0) {
    log_at(ctx, 12396);
    return 0;
  }
  const Point aim = o.aim();
  const double speed = constant(ctx, 0x4b1300), spacing = constant(ctx, 0x4b1308);
  Point p = o.p;
  Direction d;
  for (int step = 0; step < 6; ++step) {
    // The heading is worked out afresh from each particle's own position, so all six converge on
    // the aim instead of flying parallel.
    d = heading(ctx, p, aim);
    const Point v = scaled(ctx, d, speed);
    spawn(ctx, {.x = p.x, .y = p.y, .z = p.z, .col = 5, .kind = 63, .life = static_cast<uint32_t>(n), .vx = v.x,
                .vy = v.y, .vz = v.z, .size = 8});
    p = plus(p, scaled(ctx, d, spacing));
  }
  // The closing particle reuses the sixth particle's heading, although p has moved on one more
  // spacing since then.
  const Point v = scaled(ctx, d, speed);
  spawn(ctx, {.x = p.x, .y = p.y, .z = p.z, .col = 5, .kind = 64, .life = static_cast<uint32_t>(n), .vx = v.x,
              .vy = v.y, .vz = v.z, .size = 8});
  return 1;
}

}  // namespace game::exe
