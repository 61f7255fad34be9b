// Scenes that move a piece of the map with what stands on it: one cell
// lifted or lowered, or a block of 3 x 3 cells carried along an axis.
#include <algorithm>
#include <array>
#include <vector>

#include "exe/common/shared_texts.h"
#include "exe/screens/ingame_controls.h"
#include "exe/sequences/unit_seq_common.h"
#include "exe/sequences/unit_sequences.h"
#include "exe/units/unit_occupancy.h"

namespace game::exe {

using namespace unit_seq;

namespace {

constexpr uint32_t kLiftLoopSound = 0x4c1430u;
constexpr uint32_t kLiftEndSound = 0x4c1420u;
constexpr uint32_t kLogNoParticles = 0x4c1440u;

constexpr int32_t kLiftStep = 800;
constexpr int32_t kShiftStep = 320;
constexpr int32_t kFramesPerCell = 10;

struct CellStep {
  int32_t dx = 0, dy = 0;
};

// The unit step of a direction 0..3; any other direction has none.
CellStep shift_step(int32_t direction) {
  static constexpr CellStep kSteps[4] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
  const auto d = static_cast<uint32_t>(direction);
  return d < 4 ? kSteps[d] : CellStep{};
}

uint32_t decoration_of(GuestContext& ctx, uint32_t cell) { return GetMapDecoration(ctx, ctx.read8(cell + kCellDecorIndex)); }
bool has_decoration(GuestContext& ctx, uint32_t cell) { return ctx.read8(cell + kCellDecorKind) != kDecorNone; }

void add_to(GuestContext& ctx, uint32_t at, int32_t delta) {
  ctx.write32(at, static_cast<uint32_t>(wrap_add(ctx.read_i32(at), delta)));
}

struct Carried {
  uint32_t unit = 0;
  uint16_t id = 0;
};

// What a cell hands to the cell it is carried to.
struct CellData {
  uint8_t terrain, counter, index, kind;
};

// The nine cells hand their terrain and decoration to the cells `ox`, `oy`
// over. All nine are read before any is written, so cells of the block that
// are also targets (a distance below 3) pass on what they held. A cell whose
// target is off the map keeps its data: there is no cell to take it (the
// writes would go through null), and clearing it would lose the data
// outright. The cells left behind become terrain 4 without decoration or
// mark. Occupants are left to the unit moves: a unit refused its target cell
// stays where it is, and clearing its cell's occupant would leave it on the
// map on a cell that no longer knows it.
void hand_over_cells(GuestContext& ctx, const std::vector<uint32_t>& cells, int32_t ox, int32_t oy) {
  std::vector<CellData> data;
  std::vector<uint32_t> targets;
  for (uint32_t c : cells) {
    data.push_back({ctx.read8(c + kCellTerrainIndex), ctx.read8(c + kCellDecorCounter), ctx.read8(c + kCellDecorIndex),
                    ctx.read8(c + kCellDecorKind)});
    const uint32_t tx = static_cast<uint8_t>(ctx.read8(c + kCellGridX) + ox);
    const uint32_t ty = static_cast<uint8_t>(ctx.read8(c + kCellGridY) + oy);
    const uint32_t t = GetMapCell(ctx, tx, ty);
    if (t == 0) log(ctx, texts::kNoCellText, 8648);
    targets.push_back(t);
  }
  for (size_t i = 0; i < cells.size(); ++i) {
    if (targets[i] == 0) continue;
    const uint32_t c = cells[i];
    ctx.write8(c + kCellReachMark, 0);
    if (std::find(targets.begin(), targets.end(), c) != targets.end()) continue;  // filled below
    ctx.write8(c + kCellDecorIndex, 0);
    ctx.write8(c + kCellDecorKind, kDecorNone);
    ctx.write8(c + kCellDecorCounter, 0);
    ctx.write8(c + kCellTerrainIndex, kTerrainCleared);
  }
  for (size_t i = 0; i < cells.size(); ++i) {
    const uint32_t t = targets[i];
    if (t == 0) continue;
    ctx.write8(t + kCellTerrainIndex, data[i].terrain);
    ctx.write8(t + kCellDecorCounter, data[i].counter);
    ctx.write8(t + kCellDecorIndex, data[i].index);
    ctx.write8(t + kCellDecorKind, data[i].kind);
  }
}

}  // namespace

GUEST_BODY(PlayScriptSequence7)(GuestContext& ctx, uint32_t x, uint32_t y, int32_t mode, int32_t frames) {
  Sound loop(ctx), end(ctx);
  loop.load(kLiftLoopSound, 76, kLogSoundLoad, 7968);
  end.load(kLiftEndSound, 77, kLogSoundLoad, 7975);
  const auto failed = [&](uint32_t message, int32_t line) { return fail(ctx, message, line, {&loop, &end}); };

  const uint32_t cell = GetMapCell(ctx, x, y);
  if (cell == 0) return failed(texts::kNoCellText, 7996);
  uint32_t unit = 0;
  if (occupant(ctx, cell) != kNoUnitId) {
    unit = GetUnit(ctx, occupant(ctx, cell));
    if (unit == 0) return failed(texts::kNoUnitText, 8016);
  }
  const uint32_t ground = ground_object(ctx, cell);
  if (ground == 0) return failed(texts::kNoGroundObjectText, 8029);
  int32_t index = 0;
  const uint32_t object = scene_object_near(ctx, position(ctx, ground), 5000, 5000, 5000, index);
  if (object != 0) {
    const Camera cam = read_camera(ctx);
    MoveCameraToward(ctx, cam.ex, cam.ey, cam.ez, ctx.read_i32(object + kObjectX), ctx.read_i32(object + kObjectY),
                     ctx.read_i32(object + kObjectZ));
    const int32_t step = mode == 0 ? kLiftStep : mode == 1 ? -kLiftStep : 0;
    loop.play(1, 8091);
    SetSequenceOverlayMode(ctx, 4);
    for (int32_t f = 0; f < frames; ++f) {
      add_to(ctx, object + kObjectZ, step);
      if (unit != 0) {
        const int32_t inst = unit_instance(ctx, unit);
        Point p;
        if (!instance_position(ctx, inst, p)) return failed(kLogNoInstancePosition, 8131);
        if (SetInstancePosition(ctx, inst, p.x, p.y, wrap_add(p.z, step)) == 0) return failed(kLogNotPlaced, 8147);
      }
      add_to(ctx, ground + kObjectZ, step);
      add_to(ctx, cell + kCellGroundHeight, step);
      if (has_decoration(ctx, cell)) {
        const uint32_t deco = decoration_of(ctx, cell);
        if (deco == 0) return failed(kLogNoDecoration, 8174);
        add_to(ctx, deco + kObjectZ, step);
      }
      SetCamera(ctx, cam.ex, cam.ey, cam.ez, ctx.read_i32(object + kObjectX), ctx.read_i32(object + kObjectY),
                ctx.read_i32(object + kObjectZ));
      StepFrame(ctx);
    }
  }
  end.play(0, 8203);
  if (unit != 0 && RecomputeUnitVisibility(ctx, ctx.read8(unit + kUnitOwner)) == 0)
    return failed(texts::kNoVisibilityText, 8215);
  loop.free(8233);
  end.free(8238);
  return 1;
}

GUEST_BODY(PlayScriptSequence8)(GuestContext& ctx, uint32_t x, uint32_t y, int32_t direction, int32_t cells) {
  Sound loop(ctx), end(ctx);
  loop.load(kRideSound, 74, kLogSoundLoad, 8273);
  end.load(kRideEndSound, 75, kLogSoundLoad, 8280);
  const auto failed = [&](uint32_t message, int32_t line) { return fail(ctx, message, line, {&loop, &end}); };

  // The block in the order (x - 1, y - 1), (x - 1, y), ..., (x + 1, y + 1); a
  // unit covering several of its cells is carried once: listed once per
  // cell, its model would slide that many times as fast and end cells away
  // from the unit it shows, and the unit would be moved again from its new
  // cell.
  std::vector<uint32_t> block;
  std::vector<Carried> units;
  const int32_t cx = static_cast<uint8_t>(x), cy = static_cast<uint8_t>(y);
  for (int32_t bx = cx - 1; bx <= cx + 1; ++bx) {
    for (int32_t by = cy - 1; by <= cy + 1; ++by) {
      const uint32_t c = GetMapCell(ctx, static_cast<uint32_t>(bx), static_cast<uint32_t>(by));
      if (c == 0) return failed(texts::kNoCellText, 8308);
      block.push_back(c);
      const uint16_t id = occupant(ctx, c);
      if (id == kNoUnitId) continue;
      const uint32_t u = GetUnit(ctx, id);
      if (u == 0) return failed(texts::kNoUnitText, 8328);
      if (std::none_of(units.begin(), units.end(), [&](const Carried& k) { return k.unit == u; }))
        units.push_back({u, id});
    }
  }
  const uint32_t centre = GetMapCell(ctx, x, y);
  if (centre == 0) return failed(texts::kNoCellText, 8361);
  const uint32_t ground = ground_object(ctx, centre);
  if (ground == 0) return failed(texts::kNoGroundObjectText, 8373);
  int32_t index = 0;
  const uint32_t object = scene_object_near(ctx, position(ctx, ground), 5000, 5000, 5000, index);
  const CellStep step = shift_step(direction);
  if (object != 0) {
    const Camera cam = read_camera(ctx);
    MoveCameraToward(ctx, cam.ex, cam.ey, cam.ez, ctx.read_i32(object + kObjectX), ctx.read_i32(object + kObjectY),
                     ctx.read_i32(object + kObjectZ));
    loop.play(1, 8445);
    SetSequenceOverlayMode(ctx, 4);
    const int32_t n = static_cast<int32_t>(static_cast<uint32_t>(cells) * kFramesPerCell);
    const int32_t sx = step.dx * kShiftStep, sy = step.dy * kShiftStep;
    for (int32_t f = 0; f < n; ++f) {
      add_to(ctx, object + kObjectX, sx);
      add_to(ctx, object + kObjectY, sy);
      for (const Carried& k : units) {
        const int32_t inst = unit_instance(ctx, k.unit);
        Point p;
        if (!instance_position(ctx, inst, p)) return failed(kLogNoInstancePosition, 8482);
        if (SetInstancePosition(ctx, inst, wrap_add(p.x, sx), wrap_add(p.y, sy), p.z) == 0)
          return failed(kLogNotPlaced, 8491);
      }
      for (uint32_t c : block) {
        if (!has_decoration(ctx, c)) continue;
        const uint32_t deco = decoration_of(ctx, c);
        if (deco == 0) return failed(kLogNoDecoration, 8509);
        add_to(ctx, deco + kObjectX, sx);
        add_to(ctx, deco + kObjectY, sy);
      }
      const Point s = position(ctx, object);
      SetCamera(ctx, cam.ex, cam.ey, cam.ez, s.x, s.y, s.z);
      if (SpawnParticleQuadKind10AtPoint(ctx, s.x, s.y, s.z) == 0) return failed(kLogNoParticles, 8534);
      StepFrame(ctx);
    }
  }
  end.play(0, 8550);
  loop.free(8558);
  while (GetLiveEffectCount(ctx) != 0) StepFrame(ctx);
  for (int i = 0; i < 20; ++i) StepFrame(ctx);

  // The units move first, the ones furthest along the step first, so that
  // no carried unit is refused a cell another carried unit is about to leave.
  const int32_t ox = static_cast<int32_t>(static_cast<uint32_t>(step.dx) * static_cast<uint32_t>(cells));
  const int32_t oy = static_cast<int32_t>(static_cast<uint32_t>(step.dy) * static_cast<uint32_t>(cells));
  const auto ahead = [&](const Carried& k) {
    const int32_t along = unit_x(ctx, k.unit) * step.dx + unit_y(ctx, k.unit) * step.dy;
    return cells < 0 ? -along : along;
  };
  std::stable_sort(units.begin(), units.end(), [&](const Carried& a, const Carried& b) { return ahead(a) > ahead(b); });
  for (const Carried& k : units) {
    const uint32_t ux = unit_x(ctx, k.unit), uy = unit_y(ctx, k.unit);
    MoveUnitToCell(ctx, ux, uy, static_cast<uint8_t>(ux + static_cast<uint32_t>(ox)),
                   static_cast<uint8_t>(uy + static_cast<uint32_t>(oy)));
    GuestFrame frame(ctx);
    const uint32_t sel = frame.alloc(12);
    GetSelection(ctx, sel, sel + 4, sel + 8);
    const uint16_t selected = ctx.read16(sel);
    if (selected != kNoUnitId && selected == k.id) SetSelection(ctx, k.id, unit_x(ctx, k.unit), unit_y(ctx, k.unit));
  }
  hand_over_cells(ctx, block, ox, oy);

  {
    GuestFrame frame(ctx);
    const uint32_t sel = frame.alloc(12);
    GetSelection(ctx, sel, sel + 4, sel + 8);
    const uint16_t selected = ctx.read16(sel);
    if (selected != kNoUnitId) {
      const uint32_t u = GetUnit(ctx, selected);
      if (u == 0) return failed(texts::kNoUnitText, 8688);
      if (RecomputeUnitVisibility(ctx, ctx.read8(u + kUnitOwner)) == 0) return failed(texts::kNoVisibilityText, 8694);
    }
  }
  end.free(8705);
  return 1;
}

}  // namespace game::exe
