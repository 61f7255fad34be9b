// Spawners aimed along a line: from the acting unit's cell toward a target
// cell, from one cell toward another, along a direction from one cell, and
// sprays at an affected cell aimed back toward the attacker.
#include <algorithm>

#include "exe/display/options.h"
#include "exe/effects/effect_helpers.h"
#include "exe/shell/memory_helpers.h"
#include "exe/units/unit_values.h"

namespace game::exe {

using namespace effects;

namespace {

constexpr uint32_t kModel38 = 0x4c24d8u;
constexpr uint32_t kModelTrain = 0x4c2490u;
constexpr uint32_t kModel72 = 0x4c2510u;
constexpr uint32_t kImpactFailedText = 0x4c227cu;
// The train's name buffer in the frame: as large as the other spawners'
// name buffers, 100 bytes; a model name from the game's data that is longer
// is cut to it rather than written on past the frame.
constexpr uint32_t kTrainNameBuffer = 100;
constexpr uint8_t kRandomTrain = 255;
constexpr int32_t kOwnerNone = 255;


// trunc(d x m x c) with m as a double, formed left to right.
Point scaled_step(GuestContext& ctx, const Direction& d, int32_t m, double c) {
  // The grouping matters: d.x * (m * c) could round differently and truncate to a neighbouring
  // integer. Each component loses its fraction separately, and the m-th point is computed afresh
  // from the start, so truncation errors do not add up along the line.
  return {trunc_value(ctx, d.x * m * c), trunc_value(ctx, d.y * m * c), trunc_value(ctx, d.slope * m * c)};
}



// The two cells of a shot: the source with its unit and reach, the target
// with its unit's reach when it holds one.
struct Shot {
  Point source;           // the source's ground object
  int32_t reach = 0;      // the acting unit's
  Point target;           // the target's ground object
  bool target_has_unit = false;
  // Stays 0 when the target cell holds no unit, so raising the target by it then aims at the
  // ground object itself.
  int32_t target_reach = 0;
  // An id of 0x0123 is kept as 0x23. It is read before the check for a unit, so it is filled in
  // for an empty cell as well.
  uint8_t target_unit_id = 0;  // low byte of the target cell's unit id
};

// The source must hold a unit, the target need not. The log lines go, in order, to the source's
// cell and ground object, its unit, the target cell, the target's unit and the target's ground
// object. On false the shot may be partly filled, so callers return without using it.
bool find_shot(GuestContext& ctx, uint32_t sx, uint32_t sy, uint32_t tx, uint32_t ty, const int32_t (&lines)[6],
               Shot& shot) {
  Site s;
  if (!find_site(ctx, sx, sy, lines[0], lines[1], s)) return false;
  const uint32_t unit = find_unit(ctx, s.cell, lines[2]);
  if (unit == 0) return false;
  shot.source = s.obj;
  shot.reach = GetUnitReach(ctx, unit);
  const uint32_t target = find_cell(ctx, tx, ty, lines[3]);
  if (target == 0) return false;
  shot.target_unit_id = static_cast<uint8_t>(ctx.read16(target + kCellOccupantId));
  if (has_unit(ctx, target)) {
    const uint32_t target_unit = find_unit(ctx, target, lines[4]);
    if (target_unit == 0) return false;
    shot.target_has_unit = true;
    shot.target_reach = GetUnitReach(ctx, target_unit);
  }
  const uint32_t object = find_ground_object(ctx, target, lines[5]);
  if (object == 0) return false;
  shot.target = object_position(ctx, object);
  return true;
}

// The offset of the train's aim for a selector of 0 to 5, through the game's
// switch.
Point train_offset(GuestContext& ctx, uint8_t selector) {
  // The selector must be at most 5; the caller checks this before the table is indexed.
  const uint32_t target = jump_table_target(ctx, kTrainOffsetTable, selector);
  switch (target) {
    case 0x426205: return {-12800, -9600, 6400};
    case 0x42621c: return {6400, 3200, 12800};
    case 0x426233: return {-8000, -11200, 4800};
    case 0x42624a: return {6400, 4800, 8000};
    case 0x426261: return {3200, 3200, 9600};
    case 0x426275: return {-12800, -11200, 12800};
    default: bad_jump_target(SpawnModelTowardCell.address, target);
  }
}

// The sprays' settings by mode.
struct Spray {
  // Passes counts the loop rounds, vertical_span bounds the draw for vz, height_spread the draw
  // for z, and walk sets how far the point wanders per pass, 0 meaning not at all.
  int32_t passes, vertical_span, height_spread, walk;
};

}  // namespace

// ---- between two cells ----

GUEST_BODY(SpawnModelTowardCell)(GuestContext& ctx, uint32_t source_x, uint32_t source_y, uint32_t target_x,
                                 uint32_t target_y, uint32_t, uint32_t selector) {
  // Six copies of one model leave the same point with the same velocity; only their delays, 0 to
  // 5, differ, and that strings them out into a train. The selector decides the aim's offset and
  // whether the records are of kind 26 or 27.
  Shot shot;
  if (!find_shot(ctx, source_x, source_y, target_x, target_y, {9683, 9695, 9707, 9725, 9747, 9766}, shot)) return 0;
  // Only the low byte counts, so 0x1ff selects the random train just as 255 does.
  const uint8_t sel = static_cast<uint8_t>(selector);
  Point offset;
  if (sel == kRandomTrain) {
    offset.x = rand_int(ctx, -4800, 9600);
    offset.y = rand_int(ctx, -4800, 9600);
    offset.z = rand_int(ctx, 0, 16000);
  } else if (sel <= 5) {
    offset = train_offset(ctx, sel);
  } else {
    offset.x = rand_int(ctx, -8000, 16000);
    offset.y = rand_int(ctx, -8000, 16000);
    offset.z = rand_int(ctx, 0, 12800);
  }
  const int32_t cells = Distance(ctx, static_cast<uint8_t>(source_x), static_cast<uint8_t>(source_y),
                                 static_cast<uint8_t>(target_x), static_cast<uint8_t>(target_y));
  // At five cells or fewer the shot goes straight at the target's ground object, except for the
  // random train, which keeps its scatter. The offset is dropped after the draws, so selectors
  // above 5 use three random numbers at any distance.
  if (cells <= 5 && sel != kRandomTrain) offset = {};
  const Point launch = raised(shot.source, shot.reach);
  const Direction d = heading(ctx, launch, plus(shot.target, offset));
  GuestFrame frame(ctx);
  // The name is copied into a frame buffer, and all six specs refer to that one address, so the
  // frame has to outlive the loop.
  const uint32_t buffer = copy_name(ctx, frame.alloc(kTrainNameBuffer), kTrainNameBuffer, kModelTrain);
  set_hit_signal(ctx, 0);
  for (uint32_t i = 0; i < 6; ++i) {
    const Point p = minus(launch, scaled(ctx, d, constant(ctx, 0x4b12d8)));
    const Point v = scaled(ctx, d, constant(ctx, 0x4b12d0));
    // The size field carries the low byte of the target's unit id here, not a dimension.
    spawn(ctx, {.name = buffer, .effect_class = kEffectActionModel, .x = p.x, .y = p.y, .z = p.z,
                .kind = sel == kRandomTrain ? 27u : 26u, .life = 100, .vx = v.x, .vy = v.y, .vz = v.z,
                .size = shot.target_unit_id, .delay = i});
  }
  return 1;
}

GUEST_BODY(SpawnParticlesKind22TowardCell)(GuestContext& ctx, uint32_t source_x, uint32_t source_y,
                                           uint32_t target_x, uint32_t target_y) {
  Shot shot;
  if (!find_shot(ctx, source_x, source_y, target_x, target_y, {10455, 10467, 10479, 10497, 10519, 10538}, shot))
    return 0;
  const Point launch = raised(shot.source, shot.reach);
  const Direction d = heading(ctx, launch, raised(shot.target, shot.target_reach));
  // The particle's life follows the distance. A difference of 8000 gives 8000 / 800 - 2 = 8;
  // anything below 2400 gives 0, and then the hit signal is set to 1 at once instead of 0.
  int32_t n = larger_difference(shot.source, shot.target) / 800 - 2;
  if (n <= 0) n = 0;
  set_hit_signal(ctx, n == 0 ? 1 : 0);
  const Point v = scaled(ctx, d, constant(ctx, 0x4b12c8));
  // The particle starts one velocity step out from the launch point, not on it.
  const Point p = plus(launch, v);
  // The extra upward speed grows with the life, 80 for every two steps: a life of 8 adds 320, and
  // so does a life of 9, since n / 2 drops the half.
  spawn(ctx, {.x = p.x, .y = p.y, .z = p.z, .col = 3, .kind = 22, .life = static_cast<uint32_t>(n), .vx = v.x,
              .vy = v.y, .vz = wrap_add(v.z, (n / 2) * 80), .size = 15});
  return 1;
}

GUEST_BODY(SpawnModelsKind38TowardCell)(GuestContext& ctx, uint32_t source_x, uint32_t source_y, uint32_t target_x,
                                        uint32_t target_y) {
  Shot shot;
  if (!find_shot(ctx, source_x, source_y, target_x, target_y, {11203, 11215, 11227, 11245, 11267, 11286}, shot))
    return 0;
  // An empty target cell has no reach of its own, so the acting unit's reach stands in for the
  // height of the impact.
  const int32_t target_height = shot.target_has_unit ? shot.target_reach : shot.reach;
  Point impact;
  impact.x = wrap_add(shot.target.x, rand_int(ctx, -600, 1200));
  impact.y = wrap_add(shot.target.y, rand_int(ctx, -600, 1200));
  impact.z = wrap_add(wrap_add(shot.target.z, target_height), rand_int(ctx, -600, 1200));
  // The impact is spawned before the trail, and the trail is aimed at the same scattered point, so
  // the two line up. A failure here ends the call before any trail model exists.
  if (SpawnParticleAndModelKind51And34AtPoint(ctx, impact.x, impact.y, impact.z, 0) == 0) {
    log_line(ctx, kImpactFailedText, 11306);
    return 0;
  }
  const Point launch = raised(shot.source, shot.reach);
  const Direction d = heading(ctx, launch, impact);
  // The loop runs to n + 1, so a difference of 8000 gives n = 2 and three models, and 3200 gives n
  // = 0 and one. At 800 or less, n is -1 or lower and no trail is laid.
  const int32_t n = (larger_difference(shot.source, shot.target) - 3200) / 2400;
  set_hit_signal(ctx, 1);
  const double spacing = constant(ctx, 0x4b1278);
  // The angles are taken once, from the launch point to the first trail point, and shared by every
  // model, so the whole trail has one orientation.
  const Angles a = direction_angles(ctx, launch, minus(launch, scaled(ctx, d, spacing)));
  for (int32_t m = 1; m <= n + 1; ++m) {
    const Point p = minus(launch, scaled_step(ctx, d, m, spacing));
    const Point v = scaled(ctx, d, constant(ctx, 0x4b12b0));
    spawn(ctx, {.name = kModel38, .effect_class = kEffectActionModel, .x = p.x, .y = p.y, .z = p.z,
                .col = a.elevation, .ang = a.heading, .kind = 38, .life = 5, .vx = v.x, .vy = v.y, .vz = v.z});
  }
  return 1;
}

GUEST_BODY(SpawnModelsKind12And1TowardCell)(GuestContext& ctx, uint32_t source_x, uint32_t source_y,
                                            uint32_t target_x, uint32_t target_y) {
  Shot shot;
  if (!find_shot(ctx, source_x, source_y, target_x, target_y, {11431, 11443, 11455, 11473, 11495, 11514}, shot))
    return 0;
  const Point launch = raised(shot.source, shot.reach);
  const Direction d = heading(ctx, launch, raised(shot.target, shot.target_reach));
  // A difference of 12000 gives n = 4: the three kind-1 models live 4 >> 1 = 2, and the loop
  // further down covers five points with two models each.
  const int32_t n = (larger_difference(shot.source, shot.target) - 2400) / 2400;
  set_hit_signal(ctx, 1);
  const Angles a = direction_angles(ctx, launch, minus(launch, scaled(ctx, d, constant(ctx, 0x4b12e0))));
  const double spacing = constant(ctx, 0x4b1278);
  // All three models start from the same place with the same velocity; the delays of 0, 5 and 10
  // separate them, and each draws its own row.
  for (uint32_t k = 0; k < 3; ++k) {
    const Point p = minus(launch, scaled(ctx, d, spacing));
    const Point v = scaled(ctx, d, constant(ctx, 0x4b12e8));
    spawn(ctx, {.name = kModel8First, .effect_class = kEffectActionModel, .x = p.x, .y = p.y, .z = p.z,
                .col = a.elevation, .row = rand_int(ctx, 0, 4096), .ang = a.heading, .kind = 1,
                .life = static_cast<uint32_t>(static_cast<uint8_t>(n) >> 1), .vx = v.x, .vy = v.y, .vz = v.z,
                .delay = 5 * k});
  }
  for (int32_t m = 1; m <= n + 1; ++m) {
    const Point p = minus(launch, scaled_step(ctx, d, m, spacing));
    // Both models stand at the same point with the same angles. The row is drawn anew for each, so
    // one draw shared between them would change the random sequence.
    for (uint32_t name : {kModel61High, kModel61Low})
      spawn(ctx, {.name = name, .effect_class = kEffectActionModel, .x = p.x, .y = p.y, .z = p.z,
                  .col = a.elevation, .row = rand_int(ctx, 0, 4096), .ang = a.heading, .kind = 12, .life = 10});
  }
  return 1;
}

GUEST_BODY(SpawnParticlesKind62TowardCell)(GuestContext& ctx, uint32_t x, uint32_t y, uint32_t toward_x,
                                           uint32_t toward_y, int32_t steps) {
  // Unlike the shots above, this needs no unit in either cell, just a ground object in each. All
  // four look-ups precede the first spawn.
  const uint32_t start = find_cell(ctx, x, y, 12680);
  if (start == 0) return 0;
  const uint32_t toward = find_cell(ctx, toward_x, toward_y, 12692);
  if (toward == 0) return 0;
  const uint32_t start_object = find_ground_object(ctx, start, 12704);
  if (start_object == 0) return 0;
  const uint32_t toward_object = find_ground_object(ctx, toward, 12716);
  if (toward_object == 0) return 0;
  const Point a = object_position(ctx, start_object);
  const Point b = object_position(ctx, toward_object);
  // The far end takes the start's height, so a difference in ground level between the cells does
  // not affect the direction.
  const Direction d = heading(ctx, a, {b.x, b.y, a.z});
  const double scale = constant(ctx, 0x4b12b8);
  // The step is truncated before it is added, so a share of 12.7 moves the point by 12 every time.
  // Adding up the fractions instead would shift the far end of the trail.
  const auto step_x = [&] { return trunc_value(ctx, d.x * scale); };
  const auto step_y = [&] { return trunc_value(ctx, d.y * scale); };
  // The point begins one step out, at a fixed height of 3200 whatever the ground, and moves again
  // before the first spawn, so the first trail particle stands two steps from the start.
  Point point{wrap_add(a.x, step_x()), wrap_add(a.y, step_y()), 3200};
  // A step count below 1 lays no trail (the game's bound 2 x count - 1 is
  // then no count at all).
  uint32_t k = 0;
  if (steps >= 1) {
    // Three steps give 2 x 3 - 1 = 5 particles with delays 0 to 4, and k leaves the loop as 5.
    const uint32_t trail = 2 * static_cast<uint32_t>(steps) - 1;
    do {
      point.x = wrap_add(point.x, step_x());
      point.y = wrap_add(point.y, step_y());
      spawn(ctx, {.x = point.x, .y = point.y, .z = point.z, .row = 3, .kind = 62, .life = 7, .size = 25,
                  .delay = k});
      ++k;
    } while (k < trail);
  }
  // Six particles burst from the trail's last point, in pairs that continue its timing: with k = 5
  // the delays are 5, 5, 6, 6, 7, 7. Even and odd ones swap between two col and row settings.
  // Without a trail, k is 0 and they start at the first step.
  for (uint32_t j = 0; j < 6; ++j) {
    const bool even = j % 2 == 0;
    EffectSpec e{.x = point.x, .y = point.y, .z = point.z, .col = even ? 0 : 2, .row = even ? 3 : 0, .kind = 62,
                 .life = 7, .vz = 800, .size = 30, .delay = (k + j / 2) & 0xff};
    e.vy = rand_int(ctx, -3000, 6000);
    e.vx = rand_int(ctx, -3000, 6000);
    spawn(ctx, e);
  }
  return 1;
}

// ---- along a direction from one cell ----

GUEST_BODY(SpawnModelsKind1AndParticlesKind51InDirection)(GuestContext& ctx, uint32_t x, uint32_t y,
                                                          uint32_t selector, uint32_t count) {
  Site s;
  if (!find_site(ctx, x, y, 12504, 12516, s)) return 0;
  // Selectors above 3 leave the step at zero, so no table entry is read for them.
  Point step;  // (0, 0): no direction, the records stand at the cell
  const uint8_t sel = static_cast<uint8_t>(selector);
  if (sel <= 3) {
    const uint32_t target = jump_table_target(ctx, kLineSpawnDirectionTable, sel);
    switch (target) {
      case 0x428a29: step = {0, 1, 0}; break;
      case 0x428a30: step = {0, -1, 0}; break;
      case 0x428a35: step = {-1, 0, 0}; break;
      case 0x428a3a: step = {1, 0, 0}; break;
      default: bad_jump_target(SpawnModelsKind1AndParticlesKind51InDirection.address, target);
    }
  }
  const Point p0 = raised(s.obj, -2400);
  // The aim lies 100 units along one axis at the same height as p0, so the direction has no climb.
  const Point q{wrap_add(s.obj.x, 100 * step.x), wrap_add(s.obj.y, 100 * step.y), p0.z};
  const Direction d = heading(ctx, p0, q);
  const Angles a = direction_angles(ctx, p0, q);
  const double near = constant(ctx, 0x4b1270);
  // Three particles are stacked 800 apart, at 2400, 1600 and 800 below the ground object's z.
  for (int32_t k = 0; k < 3; ++k)
    spawn(ctx, {.x = wrap_sub(s.obj.x, trunc_value(ctx, d.x * near)), .y = wrap_sub(s.obj.y, trunc_value(ctx, d.y * near)),
                .z = wrap_add(p0.z, 800 * k), .col = 5, .kind = 51, .life = 16, .size = 10});
  Point point = p0;
  const double spacing = constant(ctx, 0x4b12e0);
  // The count is cut to a byte, so 256 spawns no models. The point moves before each group of
  // three, which puts the first group one spacing away from p0; a count of 2 gives six models.
  for (uint8_t n = static_cast<uint8_t>(count); n > 0; --n) {
    point = minus(point, scaled(ctx, d, spacing));
    for (int32_t j = 0; j < 3; ++j)
      spawn(ctx, {.name = kModel1, .effect_class = kEffectActionModel, .x = point.x, .y = point.y,
                  .z = wrap_add(point.z, 800 * j), .col = a.elevation, .ang = a.heading, .kind = 1, .life = 9});
  }
  return 1;
}

GUEST_BODY(SpawnModelsKind72AtCell)(GuestContext& ctx, uint32_t x, uint32_t y, uint32_t count, uint32_t) {
  Site s;
  if (!find_site(ctx, x, y, 13105, 13117, s)) return 0;
  // Each model gets its own aim above the cell, and kind72_toward draws its delay, speeds and
  // life, so the aim's three draws come first for each model.
  for (uint8_t n = static_cast<uint8_t>(count); n > 0; --n) {
    Point aim;
    aim.x = wrap_add(s.obj.x, rand_int(ctx, -160, 320));
    aim.y = wrap_add(s.obj.y, rand_int(ctx, -160, 320));
    aim.z = wrap_add(s.obj.z, rand_int(ctx, 640, 640));
    kind72_toward(ctx, s.obj, aim, kModel72);
  }
  return 1;
}

// ---- sprays at an affected cell ----

namespace {

// A spray's look-ups, height, direction and the point that walks across the
// affected cell; false after the log line.
struct SprayRun {
  Spray settings;
  Point affected;
  uint32_t unit = 0;
  int32_t h = 0;
  // Worked out in mode 0 alone; in the other modes it keeps its default, and share and next still
  // read it.
  Direction d;
  // Absolute coordinates, not offsets: start_spray sets them to the affected cell's object, and
  // next carries them from pass to pass.
  int32_t wx = 0, wy = 0;

  // The walk of one pass (when the settings walk) and the pass's place.
  Point next(GuestContext& ctx) {
    // The drift accumulates over the passes. With a walk of 0 no random numbers are drawn, so
    // dropping this test would change every later draw of the spray. The returned z is a mere
    // filler; callers take theirs from height.
    if (settings.walk != 0) {
      wx = wrap_add(wx, rand_int(ctx, -settings.walk, 2 * settings.walk));
      wy = wrap_add(wy, rand_int(ctx, -settings.walk, 2 * settings.walk));
    }
    const double offset = constant(ctx, 0x4b1258);
    return {wrap_sub(wx, trunc_value(ctx, d.x * offset)), wrap_sub(wy, trunc_value(ctx, d.y * offset)), 0};
  }
  // The height of a pass's record, drawn.
  int32_t height(GuestContext& ctx) const {
    return wrap_add(wrap_add(affected.z, h), rand_int(ctx, 0, settings.height_spread));
  }
  // The direction's share of the velocity: x and y by `across`, z by 0x4b1250.
  Point share(GuestContext& ctx, uint32_t across) const {
    return {trunc_value(ctx, d.x * constant(ctx, across)), trunc_value(ctx, d.y * constant(ctx, across)),
            trunc_value(ctx, d.slope * constant(ctx, 0x4b1250))};
  }
};

// Modes 0 to 2 have settings. The game has no pass count for another mode (it
// is left unset, or taken from the cell arguments) and the table here has
// three rows, so such a mode, which no caller passes, sprays nothing: false
// after the look-ups, with the result 1 they earned.
bool start_spray(GuestContext& ctx, uint32_t source_x, uint32_t source_y, uint32_t x, uint32_t y, uint32_t mode,
                 const int32_t (&lines)[5], const Spray (&settings)[3], SprayRun& run, int32_t& result) {
  const uint8_t m = static_cast<uint8_t>(mode);
  Site affected, source;
  result = 0;
  // The affected cell is looked up before the source although the source comes first in the
  // arguments; the log lines follow that order: two for the affected cell, two for the source, one
  // for the unit.
  if (!find_site(ctx, x, y, lines[0], lines[1], affected)) return false;
  if (!find_site(ctx, source_x, source_y, lines[2], lines[3], source)) return false;
  run.unit = find_unit(ctx, affected.cell, lines[4]);
  if (run.unit == 0) return false;
  result = 1;
  if (m > 2) return false;
  run.settings = settings[m];
  run.affected = affected.obj;
  run.h = GetUnitSizeScaled(ctx, run.unit) / 2;
  // Both ends are raised by the affected unit's half size, so the slope reflects the difference in
  // ground height alone.
  if (m == 0) run.d = heading(ctx, raised(affected.obj, run.h), raised(source.obj, run.h));
  run.wx = affected.obj.x;
  run.wy = affected.obj.y;
  return true;
}

}  // namespace

// Spawns models or particles according to the option word: 3 gives models, 1 gives particles, and
// 2 gives models for a unit without an owner and particles for an owned one.
GUEST_BODY(SpawnParticlesKind60TowardCell)(GuestContext& ctx, uint32_t source_x, uint32_t source_y, uint32_t x,
                                           uint32_t y, uint32_t mode) {
  constexpr Spray kSprays[3] = {{12, 20, 160, 800}, {15, 400, 2400, 0}, {35, 400, 6400, 4800}};
  SprayRun run;
  int32_t result = 0;
  if (!start_spray(ctx, source_x, source_y, x, y, mode, {4394, 4406, 4418, 4430, 4442}, kSprays, run, result))
    return result;
  const Point r = run.share(ctx, 0x4b1248);
  const int32_t option = GetOptionWord10(ctx);
  const bool unowned = ctx.read8(run.unit + kUnitOwner) == kOwnerNone;
  for (int32_t i = 0; i < run.settings.passes; ++i) {
    const Point p = run.next(ctx);
    // Placed after next, so the walk still advances and draws its random numbers when the option
    // spawns nothing.
    if (option < 1 || option > 3) continue;
    EffectSpec e{.x = p.x, .y = p.y, .life = 8};
    if (option == 3 || (option == 2 && unowned)) {
      e.name = kModel17;
      e.effect_class = kEffectActionModel;
      e.kind = 17;
      // Passes come in pairs: 0 and 1 have delay 0, and the last two of mode 0's twelve have delay
      // 5.
      e.delay = static_cast<uint32_t>(static_cast<uint8_t>(i) >> 1);
      e.vz = r.z + rand_int(ctx, 100, run.settings.vertical_span);
      // Option 3 keeps the sideways draw small and to one side, while an unowned unit under option
      // 2 gets the same wide draw as the particles.
      const bool narrow = option == 3;
      e.vy = r.y + (narrow ? rand_int(ctx, 0, 50) : rand_int(ctx, -200, 400));
      e.vx = r.x + (narrow ? rand_int(ctx, 0, 50) : rand_int(ctx, -200, 400));
    } else {
      e.col = 5;
      e.kind = 60;
      // The size is drawn ahead of the velocities and only in this branch, so models and particles
      // use up different amounts of random numbers per pass.
      e.size = static_cast<uint32_t>(rand_int(ctx, 5, 10));
      e.vz = r.z + rand_int(ctx, 100, run.settings.vertical_span);
      e.vy = r.y + rand_int(ctx, -200, 400);
      e.vx = r.x + rand_int(ctx, -200, 400);
    }
    e.z = run.height(ctx);
    spawn(ctx, e);
  }
  return 1;
}

// Shares the look-ups and the walk with the kind-60 spray but does not read the option word, so
// each pass spawns one particle. Mode 0 is much smaller here: four passes without a walk, with
// delays 0, 0, 1 and 1.
GUEST_BODY(SpawnParticlesKind50TowardCell)(GuestContext& ctx, uint32_t source_x, uint32_t source_y, uint32_t x,
                                           uint32_t y, uint32_t mode) {
  constexpr Spray kSprays[3] = {{4, 100, 160, 0}, {15, 400, 2400, 0}, {35, 400, 6400, 4800}};
  SprayRun run;
  int32_t result = 0;
  if (!start_spray(ctx, source_x, source_y, x, y, mode, {4668, 4680, 4692, 4704, 4716}, kSprays, run, result))
    return result;
  const Point r = run.share(ctx, 0x4b1260);
  for (int32_t i = 0; i < run.settings.passes; ++i) {
    const Point p = run.next(ctx);
    EffectSpec e{.x = p.x, .y = p.y, .col = 1, .kind = 50, .life = 8, .size = 10,
                 .delay = static_cast<uint32_t>(i / 2)};
    e.vz = r.z + rand_int(ctx, 100, run.settings.vertical_span);
    e.vy = r.y + rand_int(ctx, 0, 100);
    e.vx = r.x + rand_int(ctx, 0, 100);
    e.z = run.height(ctx);
    spawn(ctx, e);
  }
  return 1;
}

}  // namespace game::exe
