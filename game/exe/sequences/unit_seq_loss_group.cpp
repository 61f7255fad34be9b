// The unit-loss scenes that clear a group of cells, sink the scene object
// there together with the units' models and take the units off the map, and
// the removal scene of the units on a cell and its neighbours.
#include <algorithm>
#include <vector>

#include "exe/common/shared_texts.h"
#include "exe/screens/ingame_controls.h"
#include "exe/sequences/unit_seq_common.h"
#include "exe/sequences/unit_sequences.h"

namespace game::exe {

using namespace unit_seq;

namespace {

constexpr uint32_t kSinkSound = 0x4c1544u;
constexpr uint32_t kRemovalSound = 0x4c1578u;
constexpr uint32_t kNoGroupCell = 0x4c1550u;
constexpr uint32_t kBurstFailed = 0x4c1560u;

constexpr size_t kVictimListSize = 10;

struct Victim {
  uint32_t unit = 0;
  uint16_t id = 0;
};

// Adds a unit once, however many cells of the set it covers (a second entry
// would sink its model twice as fast, count its loss twice and end the scene
// when its second removal finds the unit gone). The game's list has ten
// entries, and a sinking group set by a mission script can hold more units
// than that: the game would write the ones past the tenth over its other
// locals, so they are left out.
void collect(std::vector<Victim>& victims, uint32_t unit, uint16_t id) {
  if (victims.size() >= kVictimListSize) return;
  if (std::any_of(victims.begin(), victims.end(), [&](const Victim& v) { return v.unit == unit; })) return;
  victims.push_back({unit, id});
}

// The cells of a sinking group: terrain 4, no decoration; a unit standing on
// one joins the victims. The failure's message and line, or {0, 0}.
struct Failure {
  uint32_t message = 0;
  int32_t line = 0;
};

Failure clear_cell(GuestContext& ctx, uint32_t cell, std::vector<Victim>& victims, int32_t decoration_line,
                   int32_t unit_line) {
  ctx.write8(cell + kCellTerrainIndex, kTerrainCleared);
  if (ctx.read8(cell + kCellDecorKind) != kDecorNone) {
    if (RemoveMapDecoration(ctx, ctx.read8(cell + kCellDecorIndex)) == 0) return {kLogDecorationNotRemoved, decoration_line};
    ctx.write8(cell + kCellDecorIndex, 0);
    ctx.write8(cell + kCellDecorKind, kDecorNone);
    ctx.write8(cell + kCellDecorCounter, 0);
  }
  const uint16_t id = occupant(ctx, cell);
  if (id != kNoUnitId) {
    const uint32_t u = GetUnit(ctx, id);
    if (u == 0) return {texts::kNoUnitText, unit_line};
    collect(victims, u, id);
  }
  return {};
}

struct SinkLines {
  int play, position, angles_read, angles_set, object_removed, loss, free;
};

// The scene shared by the two sinking sequences, from the camera approach to
// the camera's return: the scene object (if any) sinks and spins for `frames`
// frames with the units' models and goes, the units are counted and removed.
int32_t sink_and_remove(GuestContext& ctx, Sound& sound, const Camera& cam, uint32_t object, int32_t index,
                        int32_t frames, const std::vector<Victim>& victims, const SinkLines& at) {
  const auto failed = [&](uint32_t message, int32_t line) { return fail(ctx, message, line, {&sound}); };
  if (object != 0) {
    MoveCameraToward(ctx, cam.ex, cam.ey, cam.ez, ctx.read_i32(object + kObjectX), ctx.read_i32(object + kObjectY),
                     ctx.read_i32(object + kObjectZ));
    sound.play(0, at.play);
    int32_t d = random_int(ctx, -2, 4);
    if (d == 0) d = -1;
    SetSequenceOverlayMode(ctx, 4);
    int32_t eye_z = cam.ez, target_z = cam.tz;
    for (int32_t f = 0; f < frames; ++f) {
      ctx.write16(object + kObjectAngle3, static_cast<uint16_t>(ctx.read16(object + kObjectAngle3) + 25 * d));
      ctx.write16(object + kObjectAngle2, static_cast<uint16_t>(ctx.read16(object + kObjectAngle2) + 17 * d));
      ctx.write32(object + kObjectZ, static_cast<uint32_t>(wrap_sub(ctx.read_i32(object + kObjectZ), 3360)));
      eye_z = wrap_sub(eye_z, 2400);
      target_z = wrap_sub(target_z, 3360);
      for (size_t i = 0; i < victims.size(); ++i) {
        const int32_t inst = unit_instance(ctx, victims[i].unit);
        Point p;
        if (!instance_position(ctx, inst, p)) return failed(kLogNoInstancePosition, at.position);
        SetInstancePosition(ctx, inst, p.x, p.y, wrap_sub(p.z, 3200 - 160));
        const int32_t s = i % 2 == 0 ? 1 : -1;
        GuestFrame frame(ctx);
        const uint32_t angles = frame.alloc(12);
        if (GetInstanceAngles(ctx, inst, angles, angles + 4, angles + 8) == 0) return failed(kLogAnglesFailed, at.angles_read);
        if (SetInstanceAngles(ctx, inst, ctx.read16(angles), static_cast<uint16_t>(ctx.read16(angles + 4) + 12 * s),
                              static_cast<uint16_t>(ctx.read16(angles + 8) + 25 * s)) == 0)
          return failed(kLogAnglesFailed, at.angles_set);
      }
      SetCamera(ctx, cam.ex, cam.ey, eye_z, ctx.read_i32(object + kObjectX), ctx.read_i32(object + kObjectY), target_z);
      StepFrame(ctx);
    }
    if (RemoveSceneObject(ctx, index) == 0) return failed(kLogNotRemoved, at.object_removed);
  }
  for (const Victim& v : victims) {
    if (!count_and_remove(ctx, v.unit)) return failed(kLogRemovalFailed, at.loss);
    GuestFrame frame(ctx);
    const uint32_t sel = frame.alloc(12);
    GetSelection(ctx, sel, sel + 4, sel + 8);
    const uint16_t selected = ctx.read16(sel);
    if (selected != kNoUnitId && selected == v.id) SetSelection(ctx, kNoUnitId, -1, -1);
  }
  sound.free(at.free);
  MoveCameraToward(ctx, cam.ex, cam.ey, cam.ez, cam.tx, cam.ty, cam.tz);
  SetCamera(ctx, cam.ex, cam.ey, cam.ez, cam.tx, cam.ty, cam.tz);
  return 1;
}

}  // namespace

GUEST_BODY(PlayUnitLossSequence5)(GuestContext& ctx, uint32_t x, uint32_t y, int32_t frames, int32_t variant) {
  Sound sound(ctx);
  if (variant == 0) sound.load(kSinkSound, 78, kLogSoundLoad, 10667);
  else if (variant == 1) sound.load(kSinkSound, 100, kLogSoundLoad, 10675);
  const auto failed = [&](uint32_t message, int32_t line) { return fail(ctx, message, line, {&sound}); };
  const Camera cam = read_camera(ctx);

  std::vector<Victim> victims;
  const int32_t cx = static_cast<uint8_t>(x), cy = static_cast<uint8_t>(y);
  for (int32_t xx = cx - 1; xx <= cx + 1; ++xx) {
    for (int32_t yy = cy - 1; yy <= cy + 1; ++yy) {
      const uint32_t cell = GetMapCell(ctx, static_cast<uint32_t>(xx), static_cast<uint32_t>(yy));
      if (cell == 0) return failed(texts::kNoCellText, 10718);
      const Failure f = clear_cell(ctx, cell, victims, 10742, 10767);
      if (f.message != 0) return failed(f.message, f.line);
    }
  }
  const uint32_t cell = GetMapCell(ctx, x, y);
  if (cell == 0) return failed(texts::kNoCellText, 10794);
  const uint32_t ground = ground_object(ctx, cell);
  if (ground == 0) return failed(texts::kNoGroundObjectText, 10806);
  int32_t index = 0;
  const uint32_t object = scene_object_near(ctx, position(ctx, ground), 5000, 5000, 5000, index);
  return sink_and_remove(ctx, sound, cam, object, index, frames, victims,
                         {10843, 10914, 10959, 10976, 11008, 11034, 11064});
}

GUEST_BODY(PlayUnitLossSequence6)(GuestContext& ctx, uint32_t group, int32_t frames) {
  Sound sound(ctx);
  sound.load(kSinkSound, 100, kLogSoundLoad, 11115);
  const auto failed = [&](uint32_t message, int32_t line) { return fail(ctx, message, line, {&sound}); };
  const Camera cam = read_camera(ctx);

  std::vector<Victim> victims;
  std::vector<uint32_t> cells;
  const uint32_t base = GetMapCellBase(ctx);
  const int32_t count = GetMapCellCount(ctx);
  // No cell array (no map loaded) gives no cell of the group, rather than
  // reads from guest address 0.
  for (int32_t i = 0; base != 0 && i < count; ++i) {
    const uint32_t cell = base + static_cast<uint32_t>(i) * kMapCellSize;
    if (ctx.read8(cell + kCellMarker) != static_cast<uint8_t>(group)) continue;
    ctx.write8(cell + kCellMarker, 0);
    const Failure f = clear_cell(ctx, cell, victims, 11192, 11217);
    if (f.message != 0) return failed(f.message, f.line);
    if (cells.size() < 2) cells.push_back(cell);
  }
  if (cells.empty()) return failed(kNoGroupCell, 11248);

  // The scene object is looked for below the first cell of the group, then
  // below the second (a group of one cell has only the first).
  const uint32_t g1 = ground_object(ctx, cells[0]);
  if (g1 == 0) return failed(texts::kNoGroundObjectText, 11260);
  uint32_t g2 = 0;
  if (cells.size() > 1) {
    g2 = ground_object(ctx, cells[1]);
    if (g2 == 0) return failed(texts::kNoGroundObjectText, 11268);
  }
  const auto below = [&](uint32_t g, int32_t& index) {
    const Point p = position(ctx, g);
    return scene_object_near(ctx, {wrap_add(p.x, 160), wrap_add(p.y, 160), wrap_sub(p.z, 4800)}, 500, 500, 12800,
                             index);
  };
  int32_t index = 0;
  uint32_t object = below(g1, index);
  if (object == 0 && g2 != 0) object = below(g2, index);
  return sink_and_remove(ctx, sound, cam, object, index, frames, victims,
                         {11323, 11394, 11439, 11456, 11488, 11514, 11544});
}

GUEST_BODY(PlayUnitRemovalSequence)(GuestContext& ctx, uint32_t x, uint32_t y, int32_t first) {
  SetSequenceOverlayMode(ctx, 4);
  Sound sound(ctx);
  if (sound.load(kRemovalSound, 84) == 0) {
    log(ctx, kLogSoundLoad, 11603);
    return 0;
  }
  const auto failed = [&](uint32_t message, int32_t line) { return fail(ctx, message, line, {&sound}); };
  const uint32_t cell = GetMapCell(ctx, x, y);
  if (cell == 0) return failed(texts::kNoCellText, 11621);
  const uint32_t ground = ground_object(ctx, cell);
  if (ground == 0) return failed(texts::kNoGroundObjectText, 11633);
  const Point g = position(ctx, ground);

  const Camera cam = read_camera(ctx);
  GuestFrame frame(ctx);
  const uint32_t eye = frame.alloc(12);
  ctx.write32(eye, static_cast<uint32_t>(cam.ex));
  ctx.write32(eye + 4, static_cast<uint32_t>(cam.ey));
  ctx.write32(eye + 8, static_cast<uint32_t>(std::max(cam.ez, 12800)));
  if (first != 0) FindClearCameraEye(ctx, eye, eye + 4, eye + 8, g.x, g.y, g.z);

  // The eight neighbours (those on the map), then the cell itself.
  std::vector<Victim> victims;
  const int32_t cx = static_cast<uint8_t>(x), cy = static_cast<uint8_t>(y);
  for (int32_t d = 0; d <= 8; ++d) {
    uint32_t nx = static_cast<uint32_t>(cx), ny = static_cast<uint32_t>(cy);
    if (d < 8) {
      GuestFrame out(ctx);
      const uint32_t n = out.alloc(8);
      if (GetNeighbourCell(ctx, d, cx, cy, n, n + 4, 1) == 0) continue;
      nx = ctx.read32(n);
      ny = ctx.read32(n + 4);
    }
    const uint32_t c = GetMapCell(ctx, nx, ny);
    if (c == 0) return failed(texts::kNoCellText, 11724);
    const uint16_t id = occupant(ctx, c);
    if (id == kNoUnitId || ctx.read8(c + kCellDecorKind) == kDecorShields) continue;
    const uint32_t u = GetUnit(ctx, id);
    if (u == 0) return failed(texts::kNoUnitText, 11752);
    collect(victims, u, id);
  }
  for (const Victim& v : victims) {
    const uint32_t ux = unit_x(ctx, v.unit), uy = unit_y(ctx, v.unit);
    if (SetInstanceState(ctx, unit_instance(ctx, v.unit), 5) == 0) log(ctx, kLogInstanceState, 11776);
    if (SpawnParticlesKind60TowardCell(ctx, ux, uy, ux, uy, 1) == 0) log(ctx, kLogParticles60, 11788);
    if (SpawnModelsKind18AtCell(ctx, ux, uy) == 0) log(ctx, kLogModels18, 11794);
  }
  if (SpawnModelsKind31AtCell(ctx, ctx.read8(cell + kCellGridX), ctx.read8(cell + kCellGridY)) == 0)
    return failed(kBurstFailed, 11803);
  sound.play(0, 11818);
  if (first == 0 && !victims.empty())
    FocusCameraOnUnit(ctx, unit_x(ctx, victims[0].unit), unit_y(ctx, victims[0].unit), 9, 7, 1, 1);
  else
    MoveCameraToward(ctx, ctx.read_i32(eye), ctx.read_i32(eye + 4), ctx.read_i32(eye + 8), g.x, g.y, g.z);
  wait_for_effects(ctx);
  for (const Victim& v : victims)
    if (RemoveUnit(ctx, unit_x(ctx, v.unit), unit_y(ctx, v.unit)) == 0) return failed(kLogRemovalFailed, 11870);
  sound.free(11881);
  return 1;
}

}  // namespace game::exe
