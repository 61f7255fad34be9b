// The unit-loss scenes that find their victims around a cell or along a line
// from it, mark them with effects, play their sound and take them off the map
// with their losses counted.
#include <cstdlib>
#include <vector>

#include "exe/common/jump_cases.h"
#include "exe/common/shared_texts.h"
#include "exe/sequences/unit_seq_common.h"
#include "exe/sequences/unit_sequences.h"

namespace game::exe {

using namespace unit_seq;

namespace {

constexpr uint32_t kRingSound = 0x4c148cu;
constexpr uint32_t kLineSound = 0x4c14b4u;
constexpr uint32_t kTurnSound = 0x4c1508u;
constexpr uint32_t kStrikeSound = 0x4c14f8u;

constexpr uint32_t kRingParticlesFailed = 0x4c1474u;
constexpr uint32_t kCentreParticlesFailed = 0x4c145cu;
constexpr uint32_t kLineFlightFailed = 0x4c14c4u;
constexpr uint32_t kVictimModelsFailed = 0x4c149cu;
constexpr uint32_t kVictimPointFailed = 0x4c0ec4u;
constexpr uint32_t kVictimParticlesFailedB = 0x4c14e0u;

// The switches that turn a direction 0..3 into one cell step
// (kLineDirectionTable, kStrikeDirectionTable); their bodies step toward +y,
// -y, -x and +x in code order. Each lies in its routine
// (PlayUnitLossSequence2, PlayUnitLossSequence4), whose entry is the site.

constexpr uint32_t kLineListSize = 40;
constexpr int32_t kRingHeightLimit = 6400;

struct Step {
  int32_t dx = 0, dy = 0;
  bool valid = false;
};

// A direction above 3 selects no step: each step re-enters the start cell.
// The line's collecting walk would then never end, so for it such a
// direction walks no cell at all (`stay` false); the strike's stopping walk
// re-enters the start cell up to its limit (`stay` true).
Step direction_step(GuestContext& ctx, uint32_t table, uint32_t site, uint32_t direction, bool stay) {
  if (direction > 3) return stay ? Step{0, 0, true} : Step{};
  static constexpr Step kSteps[4] = {{0, 1, true}, {0, -1, true}, {-1, 0, true}, {1, 0, true}};
  return kSteps[jump_case_in_code_order<4>(ctx, table, direction, site, 4, 4)];
}

// A walk along a line of cells from (x, y), not counting the start. It ends
// outside the map and at a terrain-2 cell (neither entered), at `limit`
// entered cells, and, when it stops at units, at the first cell holding one.
struct Walk {
  int32_t entered = 0;
  uint32_t end_cell = 0;   // the last cell fetched that exists; 0 for none
  uint16_t victim = 0xffff;
};

template <class OnUnit>
Walk walk_line(GuestContext& ctx, uint32_t x, uint32_t y, Step step, int32_t limit, bool stop_at_unit,
               OnUnit on_unit) {
  Walk w;
  // Without a step every step re-enters the start cell: a collecting walk
  // would never end.
  if (!step.valid) return w;
  int32_t cx = static_cast<uint8_t>(x), cy = static_cast<uint8_t>(y);
  while (w.entered < limit) {
    cx += step.dx;
    cy += step.dy;
    // GetMapCell takes the low byte of each coordinate: below 0 or past 255 the
    // walk would wrap onto a cell at the far edge instead of leaving the map.
    if (cx < 0 || cy < 0 || cx > 255 || cy > 255) break;
    const uint32_t cell = GetMapCell(ctx, static_cast<uint32_t>(cx), static_cast<uint32_t>(cy));
    if (cell == 0) break;
    w.end_cell = cell;
    if (ctx.read8(cell + kCellTerrainIndex) == kTerrainMarked) break;
    ++w.entered;
    const uint16_t id = occupant(ctx, cell);
    if (id == kNoUnitId) continue;
    if (stop_at_unit) {
      w.victim = id;
      break;
    }
    on_unit(id);
  }
  return w;
}

// The trail toward the end of a walk. A walk that entered no cell would give
// the spawner a count of 0, for which its trail of 2 * count - 1 particles
// has no length, and one that left the map at once has no end cell to aim
// at: neither shows a trail.
void flight_to(GuestContext& ctx, uint32_t x, uint32_t y, const Walk& w) {
  if (w.entered < 1 || w.end_cell == 0) return;
  SpawnParticlesKind62TowardCell(ctx, x, y, ctx.read8(w.end_cell + kCellGridX), ctx.read8(w.end_cell + kCellGridY),
                                 w.entered);
}

// The victim a stopping walk met: its instance takes state 5 and particles
// rise on its cell. 0 when its record cannot be read.
uint32_t mark_victim(GuestContext& ctx, uint16_t id, int32_t state_line, int32_t particles_line,
                     uint32_t particles_message) {
  const uint32_t u = GetUnit(ctx, id);
  if (u == 0) return 0;
  if (SetInstanceState(ctx, unit_instance(ctx, u), 5) == 0) log(ctx, kLogInstanceState, state_line);
  if (SpawnParticlesKind60AtCell(ctx, unit_x(ctx, u), unit_y(ctx, u)) == 0) log(ctx, particles_message, particles_line);
  return u;
}

// The centre cell and its ground object; 0 after the log line.
uint32_t cell_with_object(GuestContext& ctx, uint32_t x, uint32_t y, int32_t cell_line, int32_t object_line,
                          uint32_t& object) {
  const uint32_t cell = GetMapCell(ctx, x, y);
  if (cell == 0) {
    log(ctx, texts::kNoCellText, cell_line);
    return 0;
  }
  object = ground_object(ctx, cell);
  if (object == 0) {
    log(ctx, texts::kNoGroundObjectText, object_line);
    return 0;
  }
  return cell;
}

}  // namespace

GUEST_BODY(PlayUnitLossSequence1)(GuestContext& ctx, uint32_t x, uint32_t y) {
  std::vector<uint32_t> victims;  // at most the eight neighbours
  Sound sound(ctx);
  sound.load(kRingSound, 74, kLogSoundLoad, 8751);
  const auto failed = [&](uint32_t message, int32_t line) { return fail(ctx, message, line, {&sound}); };

  const uint32_t cell = GetMapCell(ctx, x, y);
  if (cell == 0) return failed(texts::kNoCellText, 8762);
  const int32_t h = ctx.read_i32(cell + kCellGroundHeight);
  const uint32_t ground = ground_object(ctx, cell);
  if (ground == 0) return failed(texts::kNoGroundObjectText, 8780);

  const int32_t cx = ctx.read8(cell + kCellGridX), cy = ctx.read8(cell + kCellGridY);
  for (int32_t d = 0; d < 8; ++d) {
    GuestFrame frame(ctx);
    const uint32_t out = frame.alloc(8);
    if (GetNeighbourCell(ctx, d, cx, cy, out, out + 4, 1) == 0) continue;
    const uint32_t n = GetMapCell(ctx, ctx.read32(out), ctx.read32(out + 4));
    if (n == 0 || occupant(ctx, n) == kNoUnitId) continue;
    // in 64 bits: the map file's heights, far apart, would wrap a 32-bit difference
    const int64_t rise = static_cast<int64_t>(ctx.read_i32(n + kCellGroundHeight)) - h;
    if (std::llabs(rise) > kRingHeightLimit) continue;
    const uint32_t u = GetUnit(ctx, occupant(ctx, n));
    if (u == 0) return failed(texts::kNoUnitText, 8844);
    if (SpawnParticlesKind10AtCell(ctx, unit_x(ctx, u), unit_y(ctx, u), 20) == 0) log(ctx, kRingParticlesFailed, 8852);
    victims.push_back(u);
    CountUnitEventB(ctx, u);
  }
  if (victims.empty()) {
    sound.free(8957);
    return 1;
  }

  camera_turn(ctx, read_camera(ctx), position(ctx, ground));
  sound.play(0, 8902);
  if (SpawnParticlesKind67AtCell(ctx, static_cast<uint32_t>(cx), static_cast<uint32_t>(cy)) == 0)
    log(ctx, kCentreParticlesFailed, 8908);
  SetSequenceOverlayMode(ctx, 4);
  for (int i = 0; i < 10; ++i) StepFrame(ctx);
  for (uint32_t u : victims) {
    if (!unit_in_use(ctx, u)) continue;  // a unit on two of the cells goes once
    if (RemoveUnit(ctx, unit_x(ctx, u), unit_y(ctx, u)) == 0) return failed(kLogRemovalFailed, 8935);
  }
  wait_for_effects(ctx);
  sound.free(8957);
  return 1;
}

GUEST_BODY(PlayUnitLossSequence3OnCellRange)(GuestContext& ctx, uint32_t low, uint32_t high) {
  const uint32_t base = GetMapCellBase(ctx);
  const int32_t count = GetMapCellCount(ctx);
  const auto lo = static_cast<uint8_t>(low), hi = static_cast<uint8_t>(high);
  // No cell array (no map loaded) gives no cell, rather than reads from
  // guest address 0.
  for (int32_t i = 0; base != 0 && i < count; ++i) {
    const uint32_t cell = base + static_cast<uint32_t>(i) * kMapCellSize;
    const uint8_t mark = ctx.read8(cell + kCellMarker);
    if (mark < lo || mark > hi) continue;
    PlayUnitLossSequence3(ctx, ctx.read8(cell + kCellGridX), ctx.read8(cell + kCellGridY));
  }
  return 1;
}

GUEST_BODY(PlayUnitLossSequence2)(GuestContext& ctx, uint32_t x, uint32_t y, uint32_t direction, uint32_t a,
                                  uint32_t b) {
  uint32_t ground = 0;
  const uint32_t cell = cell_with_object(ctx, x, y, 9027, 9039, ground);
  if (cell == 0) return 0;
  const Point g = position(ctx, ground);
  int32_t index = 0;
  const uint32_t object = scene_object_near(ctx, g, 10000, 10000, 10000, index);
  const Camera cam = read_camera(ctx);

  // The cell's byte +11 switches between a and b: the scene plays every
  // other time.
  if (ctx.read8(cell + kCellMarker) == a) {
    ctx.write8(cell + kCellMarker, static_cast<uint8_t>(b));
    if (object != 0) ctx.write16(object + 42, 2048);
    return 1;
  }
  ctx.write8(cell + kCellMarker, static_cast<uint8_t>(a));
  if (object != 0) ctx.write16(object + 42, 0);

  std::vector<uint32_t> victims;
  const Step step = direction_step(ctx, kLineDirectionTable, PlayUnitLossSequence2.address, direction, false);
  const Walk w = walk_line(ctx, x, y, step, 0x7fffffff, false, [&](uint16_t id) {
    // The game's list has room for 40 entries, and the longest line can pass
    // 41 occupied cells: entries past the 40th would be written beyond it,
    // so units met after that are spared.
    if (victims.size() < kLineListSize) victims.push_back(GetUnit(ctx, id));
  });
  if (SpawnModelsKind1AndParticlesKind51InDirection(ctx, x, y, direction, static_cast<uint32_t>(w.entered)) == 0) {
    log(ctx, kLineFlightFailed, 9209);
    return 0;
  }
  Sound sound(ctx);
  sound.load(kLineSound, 101, kLogSoundLoadB, 9221);
  sound.play(0, 9226);
  const auto failed = [&](uint32_t message, int32_t line) { return fail(ctx, message, line, {&sound}); };

  if (victims.empty()) {
    camera_turn(ctx, cam, g);
    wait_for_effects(ctx);
    sound.free(9262);
    return 1;
  }
  for (uint32_t u : victims) {
    if (u == 0 || !unit_in_use(ctx, u)) continue;  // listed once per cell of the line
    Point p;
    const bool placed = instance_position(ctx, unit_instance(ctx, u), p);
    if (!placed) log(ctx, kLogNoInstancePosition, 9284);
    if (SpawnModelsKind34AtCell(ctx, unit_x(ctx, u), unit_y(ctx, u), 0) == 0) return failed(kVictimModelsFailed, 9289);
    // Without a position there is no point for the burst at the instance.
    if (placed && SpawnParticleAndModelKind51And34AtPoint(ctx, p.x, p.y, p.z, 0) == 0)
      return failed(kVictimPointFailed, 9295);
    if (!count_and_remove(ctx, u)) return failed(kLogRemovalFailed, 9303);
  }
  // The camera turns toward the middle victim's cell. An entry GetUnit gave
  // no record for, or a cell without its ground object, has no position to
  // turn to (the game's code would read one through null): the camera then
  // turns toward the start cell, as for a line without victims.
  Point target = g;
  if (const uint32_t middle = victims[victims.size() / 2]; middle != 0) {
    const uint32_t mc = GetMapCell(ctx, unit_x(ctx, middle), unit_y(ctx, middle));
    const uint32_t mo = mc != 0 ? ground_object(ctx, mc) : 0;
    if (mo != 0) target = position(ctx, mo);
  }
  camera_turn(ctx, cam, target);
  wait_for_effects(ctx);
  sound.free(9344);
  return 1;
}

GUEST_BODY(PlayUnitLossSequence3)(GuestContext& ctx, uint32_t x, uint32_t y) {
  Sound turn(ctx), strike(ctx);
  turn.load(kTurnSound, 74, kLogSoundLoad, 9377);
  strike.load(kStrikeSound, 84, kLogSoundLoad, 9384);
  const auto failed = [&](uint32_t message, int32_t line) { return fail(ctx, message, line, {&turn, &strike}); };

  const uint32_t cell = GetMapCell(ctx, x, y);
  if (cell == 0) return failed(texts::kNoCellText, 9395);
  const uint32_t ground = ground_object(ctx, cell);
  if (ground == 0) return failed(texts::kNoGroundObjectText, 9407);
  int32_t index = 0;
  const uint32_t object = scene_object_near(ctx, position(ctx, ground), 10000, 10000, 10000, index);
  if (object != 0) {
    camera_turn(ctx, read_camera(ctx), position(ctx, object), 32000);
    turn.play(1, 9463);
    SetSequenceOverlayMode(ctx, 4);
    const int16_t v = ctx.read_i16(object + 42);
    for (int i = 0; i < 13; ++i) {
      ctx.write16(object + 42, static_cast<uint16_t>(ctx.read16(object + 42) + 80));
      StepFrame(ctx);
    }
    ctx.write16(object + 42, static_cast<uint16_t>(v + 1024));
    StepFrame(ctx);
  }

  // Bit 0 of byte +11 flips each time and chooses the axis: odd x, even y.
  const uint8_t mark = ctx.read8(cell + kCellMarker) ^ 1u;
  ctx.write8(cell + kCellMarker, mark);
  const Step forward = (mark & 1) != 0 ? Step{1, 0, true} : Step{0, 1, true};
  const Step back{-forward.dx, -forward.dy, true};
  const auto none = [](uint16_t) {};

  uint32_t victim1 = 0, victim2 = 0;
  const Walk w1 = walk_line(ctx, x, y, forward, 6, true, none);
  if (w1.victim != kNoUnitId) {
    victim1 = mark_victim(ctx, w1.victim, 9639, 9645, kLogModels18);
    if (victim1 == 0) return failed(texts::kNoUnitText, 9631);
  }
  flight_to(ctx, x, y, w1);
  const Walk w2 = walk_line(ctx, x, y, back, 6, true, none);
  if (w2.victim != kNoUnitId) {
    victim2 = mark_victim(ctx, w2.victim, 9738, 9744, kVictimParticlesFailedB);
    if (victim2 == 0) return failed(texts::kNoUnitText, 9730);
  }
  flight_to(ctx, x, y, w2);

  turn.free(9767);
  strike.play(0, 9774);
  wait_for_effects(ctx);
  strike.free(9791);
  if (victim1 != 0 && !count_and_remove(ctx, victim1)) return failed(kLogRemovalFailed, 9804);
  // A unit reaching across the centre cell is the victim of both sides: it
  // is counted and removed once, since a second loss step would count its
  // loss twice and remove a record that is already free.
  if (victim2 != 0 && unit_in_use(ctx, victim2) && !count_and_remove(ctx, victim2))
    return failed(kLogRemovalFailed, 9815);
  return 1;
}

GUEST_BODY(PlayUnitLossSequence4)(GuestContext& ctx, uint32_t x, uint32_t y, uint32_t direction) {
  Sound sound(ctx);
  sound.load(kStrikeSound, 84, kLogSoundLoad, 9851);
  const auto failed = [&](uint32_t message, int32_t line) { return fail(ctx, message, line, {&sound}); };

  const uint32_t cell = GetMapCell(ctx, x, y);
  if (cell == 0) return failed(texts::kNoCellText, 9862);
  const uint32_t ground = ground_object(ctx, cell);
  if (ground == 0) return failed(texts::kNoGroundObjectText, 9874);
  camera_turn(ctx, read_camera(ctx), position(ctx, ground), 32000);

  const Step step = direction_step(ctx, kStrikeDirectionTable, PlayUnitLossSequence4.address, direction, true);
  const Walk w = walk_line(ctx, x, y, step, 10, true, [](uint16_t) {});
  uint32_t victim = 0;
  if (w.victim != kNoUnitId) {
    victim = mark_victim(ctx, w.victim, 10015, 10023, kVictimParticlesFailedB);
    if (victim == 0) return failed(texts::kNoUnitText, 10007);
  }
  flight_to(ctx, x, y, w);
  sound.play(0, 10057);
  wait_for_effects(ctx);
  sound.free(10074);
  if (victim != 0 && !count_and_remove(ctx, victim)) return failed(kLogRemovalFailed, 10087);
  return 1;
}

}  // namespace game::exe
