// The later stages of an attack: the launch effects by attack class, the
// impact at the target cell, the results on the targets and the closing
// frames.
#include <cstdint>
#include <functional>

#include "exe/common/image_data.h"
#include "exe/display/options.h"
#include "exe/effects/effects.h"
#include "exe/engine_binding/camera.h"
#include "exe/map/map.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/scenes/scene_tables.h"
#include "exe/sequences/attack_internal.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/shell/data_paths.h"
#include "exe/units/units.h"

namespace game::exe::attack {

namespace {

constexpr uint32_t kSummonedType = 24;

// A spawner's 0 is logged and the stage goes on.
void logged(GuestContext& ctx, int32_t result, const char* what) {
  if (result == 0) log_failure(ctx, what);
}

// A spawner called with more arguments than it reads: the extra dwords go on
// the stack as the game passes them.
template <class>
using Dword = uint32_t;
template <class... A>
int32_t spawn_with(GuestContext& ctx, uint32_t address, A... args) {
  return call_guest<Cdecl, int32_t(Dword<A>...)>(ctx, address, static_cast<uint32_t>(args)...);
}

uint32_t launch_point(int n) { return image_word(sequence_image_data().launch_point_names[static_cast<size_t>(n)]); }

// ---- launch bodies, rows 1..26 ----

const char* const kLaunchFailed = "PlayAttackEffect: launch";

// Cell scan: every map cell whose class byte lies in low..high (and, with
// `needs_unit`, which holds a unit), by its x and y, in storage order.
void cell_scan(GuestContext& ctx, uint8_t low, uint8_t high, bool needs_unit,
               const std::function<void(uint32_t x, uint32_t y)>& fn) {
  for_each_cell(ctx, [&](uint32_t cell) {
    const uint8_t mark = ctx.read8(cell + kCellClass);
    if (mark < low || mark > high) return true;
    if (needs_unit && ctx.read16(cell + kCellOccupantId) == kNoUnitId) return true;
    fn(ctx.read8(cell + kCellGridX), ctx.read8(cell + kCellGridY));
    return true;
  });
}

// The source and target cells of the launch.
struct LaunchCells {
  uint32_t x1, y1, x2, y2;
};

// Row 12: kind-61 models from the attacker to every marked cell with a unit,
// three cells to each value of the last argument.
void kind61_scan(GuestContext& ctx, AttackContext& a, const LaunchCells& c) {
  uint32_t served = 0;
  cell_scan(ctx, 80, 94, true, [&](uint32_t cx, uint32_t cy) {
    logged(ctx, spawn_with(ctx, SpawnModelsKind61FromUnit.address, c.x1, c.y1, cx, cy, served / 3), kLaunchFailed);
    ++served;
  });
  a.impact_style = 1;
}

// Row 15: a model toward every marked cell with a unit, numbered as a byte.
void model_scan(GuestContext& ctx, AttackContext& a, const LaunchCells& c) {
  uint32_t served = 0;
  cell_scan(ctx, 80, 94, true, [&](uint32_t cx, uint32_t cy) {
    logged(ctx, SpawnModelTowardCell(ctx, c.x1, c.y1, cx, cy, 10, served & 0xFFu), kLaunchFailed);
    ++served;
  });
  a.impact_style = 1;
}

// Row 20: kind-15 and kind-11 models toward every cell of the attack's
// results (marks 90..93), whether or not it holds a unit.
void result_cell_scan(GuestContext& ctx, const LaunchCells& c) {
  cell_scan(ctx, 90, 93, false, [&](uint32_t cx, uint32_t cy) {
    logged(ctx, SpawnModelsKind15And11FromUnit(ctx, c.x1, c.y1, cx, cy, 9, 1, launch_point(0)), kLaunchFailed);
  });
}

// Row 3: the burst at the attacker's own cell, with no hit wait.
void source_cell_burst(GuestContext& ctx, AttackContext& a, const LaunchCells& c) {
  logged(ctx, SpawnParticlesKind50AtCell(ctx, c.x1, c.y1, 0), kLaunchFailed);
  logged(ctx, SpawnModelsKind20AtCell(ctx, c.x1, c.y1), kLaunchFailed);
  logged(ctx, SpawnModelKind5AtCell(ctx, c.x1, c.y1), kLaunchFailed);
  logged(ctx, SpawnEffectKind13AtCell(ctx, c.x1, c.y1, 2), kLaunchFailed);
  a.wait_for_effects = 0;
  a.impact_style = 1;
}

// Row 26, the standard launch.
void standard_launch(GuestContext& ctx, const LaunchCells& c) {
  logged(ctx, SpawnModelsKind15And11FromUnit(ctx, c.x1, c.y1, c.x2, c.y2, 5, 1, launch_point(0)), kLaunchFailed);
}

void launch_row(GuestContext& ctx, AttackContext& a, uint32_t row) {
  const LaunchCells c{static_cast<uint32_t>(a.x1), static_cast<uint32_t>(a.y1), static_cast<uint32_t>(a.x2),
                      static_cast<uint32_t>(a.y2)};
  const auto [x1, y1, x2, y2] = c;
  const char* const what = kLaunchFailed;
  switch (row) {
    case 1:
      logged(ctx, SpawnParticlesFromUnit(ctx, x1, y1, x2, y2, 3, 2, launch_point(0)), what);
      break;
    case 2:
      a.wait_for_effects = 0;
      a.impact_style = 3;
      break;
    case 3:
      source_cell_burst(ctx, a, c);
      break;
    case 4:
      logged(ctx, SpawnParticlesKind47AtCell(ctx, x1, y1), what);
      a.impact_style = 1;
      break;
    case 5:
      logged(ctx, SpawnParticlesKind22TowardCell(ctx, x1, y1, x2, y2), what);
      break;
    case 6:
      logged(ctx, SpawnParticlesKind32FromUnit(ctx, x1, y1, x2, y2, 1, 0), what);
      break;
    case 7:
      logged(ctx, spawn_with(ctx, SpawnParticlesKind46FromUnit.address, x1, y1, x2, y2, 5u, 1u), what);
      break;
    case 8:
      logged(ctx, SpawnParticlesKind69FromUnit(ctx, x1, y1, x2, y2, 10, 1, launch_point(0)), what);
      break;
    case 9:
      a.wait_for_effects = 0;
      break;
    case 10:
      logged(ctx, SpawnModelsKind15And11FromUnit(ctx, x1, y1, x2, y2, 10, 1, launch_point(0)), what);
      break;
    case 11:
      logged(ctx, SpawnModelsKind12And1TowardCell(ctx, x1, y1, x2, y2), what);
      break;
    case 12:
      kind61_scan(ctx, a, c);
      break;
    case 13:
    case 14:
      logged(ctx, SpawnParticlesKind49FromUnit(ctx, x1, y1, x2, y2, row == 13 ? 4 : 10), what);
      a.impact_style = 2;
      break;
    case 15:
      model_scan(ctx, a, c);
      break;
    case 16:
      for (int i = 0; i < 5; ++i) logged(ctx, SpawnModelTowardCell(ctx, x1, y1, x2, y2, 10, 255), what);
      a.impact_style = 1;
      break;
    case 17:
      logged(ctx, spawn_with(ctx, SpawnModelsKind6FromUnit.address, x1, y1, x2, y2, 1u), what);
      break;
    case 18:
      logged(ctx, SpawnModelsKind77FromUnit(ctx, x1, y1, x2, y2), what);
      break;
    case 19:
      logged(ctx, SpawnModelsKind15And11FromUnit(ctx, x1, y1, x2, y2, 9, 1, launch_point(0)), what);
      logged(ctx, SpawnModelsKind15And11FromUnit(ctx, x1, y1, x2, y2, 9, 1, launch_point(1)), what);
      break;
    case 20:
      result_cell_scan(ctx, c);
      break;
    case 21:
      logged(ctx, spawn_with(ctx, SpawnParticlesKind63And64FromUnit.address, x1, y1, x2, y2, 1u), what);
      break;
    case 22:
      logged(ctx, spawn_with(ctx, SpawnParticlesKind70And71FromUnit.address, x1, y1, x2, y2, 1u), what);
      break;
    case 23:
      logged(ctx, SpawnModelsKind1FromUnit(ctx, x1, y1, x2, y2), what);
      break;
    case 24:
      logged(ctx, SpawnModelsKind38TowardCell(ctx, x1, y1, x2, y2), what);
      break;
    case 25:
      logged(ctx, SpawnModelsKind11And15FromUnit(ctx, x1, y1, x2, y2), what);
      break;
    default:
      standard_launch(ctx, c);
      break;
  }
}

// ---- impact entries 1..16 ----

bool impact_entry(GuestContext& ctx, AttackContext& a, uint32_t entry) {
  const auto tx = static_cast<uint32_t>(a.x2), ty = static_cast<uint32_t>(a.y2);
  const char* const what = "PlayAttackEffect: impact";
  // The target cell's ground height, or nothing when the cell is off the map:
  // the stage asks the map for the cell again, and a null answer would be
  // read through.
  const auto target_height = [&](int32_t& h) {
    const uint32_t cell = GetMapCell(ctx, tx, ty);
    if (cell == 0) {
      log_failure(ctx, "PlayAttackEffect: impact cell off the map");
      return false;
    }
    h = ctx.read_i32(cell + kCellGroundHeight);
    return true;
  };
  switch (entry) {
    case 1:
    case 2:
      logged(ctx, SpawnParticleRowKind50AtCell(ctx, tx, ty, 0, 1), what);
      break;
    case 3:
      logged(ctx, SpawnParticleRowKind50AtCell(ctx, tx, ty, 0, 0), what);
      break;
    case 4:
      cell_scan(ctx, 80, 94, true,
                [&](uint32_t x, uint32_t y) { logged(ctx, SpawnModelsKind8AtCell(ctx, x, y), what); });
      break;
    case 5:
      PlaceCellDecoration3(ctx, a.x2, a.y2);
      logged(ctx, SpawnModelsKind24AtCell(ctx, tx, ty), what);
      break;
    case 6:
      SpawnModelsKind72AtCell(ctx, tx, ty, 150, 0);
      SpawnParticlesKind75AtCell(ctx, tx, ty, 0);
      break;
    case 7: {
      GuestFrame frame(ctx);
      const uint32_t id = frame.alloc(4);
      const uint32_t name = image_word(sequence_image_data().summoned_unit_name);
      PlaceUnitNear(ctx, GetCurrentPlayer(ctx), kSummonedType, name, 0, 0, tx, ty, 0, id);
      logged(ctx, SpawnParticlesKind9AtCell(ctx, tx, ty), what);
      if (RecomputeUnitVisibility(ctx, GetCurrentPlayer(ctx)) == 0) {
        log_failure(ctx, "PlayAttackEffect: visibility");
        return false;
      }
      // A one-cell attack has no acting unit whose model the summoning could
      // keep; setting the slot of none would write through a null record, so
      // the step is left out and the summoning goes on.
      if (a.acting_unit != 0) {
        SetUnitModelSlot(ctx, a.acting_unit, static_cast<uint32_t>(kKeptModelSlot));
      } else {
        log_failure(ctx, "PlayAttackEffect: summoning without an acting unit");
      }
      ctx.write32(kReplacementFlag, 1);
      break;
    }
    case 8: {
      // Every cell the map makes has a ground object, but a loaded game's id
      // may name none (and a target off the map has no cell): the particle
      // has no height to start from, so the impact fails as its spawner's
      // failure would, rather than read through null.
      const uint32_t cell = GetMapCell(ctx, tx, ty);
      const uint32_t ground = cell != 0 ? ground_of(ctx, cell) : 0;
      if (ground == 0) {
        log_failure(ctx, "PlayAttackEffect: impact without a ground object");
        return false;
      }
      const int32_t z = ctx.read_i32(ground + kCellObjectZ);
      if (SpawnParticleAndModelKind51And34AtPoint(ctx, ctx.read_i32(ground + kCellObjectX),
                                                  ctx.read_i32(ground + kCellObjectY),
                                                  static_cast<int32_t>(static_cast<uint32_t>(z) + 640u), 0) == 0) {
        log_failure(ctx, what);
        return false;
      }
      break;
    }
    case 9:
      PlaceCellDecoration2(ctx, a.x2, a.y2);
      logged(ctx, SpawnParticlesKind9AtCell(ctx, tx, ty), what);
      break;
    case 10:
      logged(ctx, SpawnEffectKind13AtCell(ctx, tx, ty, 2), what);
      logged(ctx, SpawnParticlesKind50AtCell(ctx, tx, ty, 0), what);
      break;
    case 11:
    case 13:
      logged(ctx, SpawnParticlesKind50AtCell(ctx, tx, ty, 0), what);
      logged(ctx, SpawnModelsKind20AtCell(ctx, tx, ty), what);
      logged(ctx, SpawnModelKind5AtCell(ctx, tx, ty), what);
      break;
    case 12:
      logged(ctx, SpawnModelAndParticlesKind36And44AtCell(ctx, tx, ty, 0), what);
      break;
    case 14: {
      int32_t h = 0;
      if (target_height(h)) PlaceCellDecoration1(ctx, a.x2, a.y2, 3, h);
      break;
    }
    case 15: {
      int32_t h = 0;
      if (!target_height(h)) break;
      struct Step {
        int32_t dx, dy, variant;
      };
      static constexpr Step kBlock[9] = {{-1, 0, 3}, {-1, -1, 3}, {-1, 1, 3}, {1, 0, 3}, {1, -1, 3},
                                         {1, 1, 3},  {0, 0, 4},   {0, -1, 3}, {0, 1, 3}};
      for (const Step& s : kBlock) PlaceCellDecoration1(ctx, a.x2 + s.dx, a.y2 + s.dy, s.variant, h);
      break;
    }
    default:
      break;
  }
  return true;
}

// ---- target results ----

void state_three(GuestContext& ctx, const AttackContext& a, uint32_t x, uint32_t y, uint32_t sx, uint32_t sy) {
  const char* const what = "PlayAttackEffect: target result";
  // A cell off the map holds no unit either: its unit id would be read
  // through a null cell. Without a unit the steps that follow have nothing
  // to set or place, so the target is skipped once the gap is reported.
  const uint32_t cell = GetMapCell(ctx, x, y);
  const uint32_t unit = cell != 0 ? GetUnit(ctx, ctx.read16(cell + kCellOccupantId)) : 0;
  if (unit == 0) {
    log_failure(ctx, "PlayAttackEffect: no unit on a hit target");
    return;
  }
  logged(ctx, SetInstanceState(ctx, ctx.read8(unit + kUnitInstance), 5), what);
  if (unit_type_byte(ctx, unit, kTypeMovement) == 16) {
    logged(ctx, SpawnParticlesKind10AtCell(ctx, x, y, 0), what);
    return;
  }
  const uint8_t range = unit_type_byte(ctx, unit, kTypeKind);
  const uint8_t wide = unit_type_byte(ctx, unit, kTypeMultiCell);
  const uint32_t ux = ctx.read8(unit + kUnitCellX), uy = ctx.read8(unit + kUnitCellY);
  if (a.impact_style == 2) {
    logged(ctx, SpawnParticlesKind60AtCell(ctx, x, y), what);
    return;
  }
  if (range == 3) {
    logged(ctx, SpawnParticlesKind50AtCell(ctx, ux, uy, 0), what);
    return;
  }
  if (wide == 1) {
    logged(ctx, SpawnParticlesKind60TowardCell(ctx, sx, sy, x, y, 2), what);
    if (a.impact_style != 1 && a.impact_style != 3) logged(ctx, SpawnModelsKind18AtCell(ctx, x, y), what);
    return;
  }
  switch (a.impact_style) {
    case 1:
      logged(ctx, SpawnParticlesKind60TowardCell(ctx, sx, sy, x, y, 1), what);
      break;
    case 3:
      logged(ctx, SpawnModelsKind17And43AtCell(ctx, x, y), what);
      break;
    default:
      logged(ctx, SpawnModelsKind18WithParticlesKind51AtCell(ctx, x, y), what);
      break;
  }
}

bool state_five(GuestContext& ctx, AttackContext& a, uint32_t x, uint32_t y) {
  const char* const what = "PlayAttackEffect: target result";
  const uint32_t cell = GetMapCell(ctx, x, y);
  if (cell == 0) {
    log_failure(ctx, "PlayAttackEffect: target cell off the map");
    return false;
  }
  const uint32_t unit = GetUnit(ctx, ctx.read16(cell + kCellOccupantId));
  if (unit == 0) {
    log_failure(ctx, "PlayAttackEffect: no unit on a target");
    return false;
  }
  logged(ctx, SetInstanceState(ctx, ctx.read8(unit + kUnitInstance), 5), what);
  const uint8_t movement = unit_type_byte(ctx, unit, kTypeMovement);
  if (movement == 12) {
    logged(ctx, SpawnModelsKind3AtCell(ctx, x, y, 2u * ctx.read8(unit + kUnitReadiness)), what);
    logged(ctx, SpawnParticlesKind50AtCell(ctx, x, y, 0), what);
    if (a.sound(ctx, kTargetSound) == -1) {
      const uint32_t name = image_word(sequence_image_data().target_sound_name);
      const uint32_t path = BuildDataPath(ctx, 8, name);
      const int32_t volume = GetOptionWord3(ctx);
      logged(ctx, LoadSoundChecked(ctx, a.sounds + kTargetSound, path, 2, volume, 81), what);
      logged(ctx, PlaySoundChecked(ctx, a.sound(ctx, kTargetSound), 0), what);
    }
  } else if (movement == 13) {
    logged(ctx, SpawnModelsKind5AroundCell(ctx, x, y), what);
  }
  return true;
}

}  // namespace

void launch(GuestContext& ctx, AttackContext& a) {
  uint32_t row = kAttackLaunchBodies;  // the standard launch
  if (static_cast<uint32_t>(a.attack_class - 2) <= 45) {
    const uint32_t cases = image_word(sequence_image_data().launch_cases);
    const uint32_t slot =
        ctx.read8(switch_byte_table(cases, kAttackLaunchBodies) + static_cast<uint32_t>(a.attack_class - 2));
    row = 1 + selected_body(ctx, cases, slot, kAttackLaunchBodies, PlayAttackEffect.address);
  }
  launch_row(ctx, a, row);
}

bool play_impact(GuestContext& ctx, AttackContext& a) {
  if (static_cast<uint32_t>(a.attack_class - 7) >= 40) return true;
  const uint32_t cases = image_word(sequence_image_data().impact_cases);
  const uint32_t entry =
      ctx.read8(switch_byte_table(cases, kAttackImpactEntries) + static_cast<uint32_t>(a.attack_class - 7));
  return impact_entry(ctx, a, 1 + selected_body(ctx, cases, entry, kAttackImpactEntries, PlayAttackEffect.address));
}

bool play_target_results(GuestContext& ctx, AttackContext& a) {
  for_each_cell(ctx, [&](uint32_t cell) {
    if (ctx.read8(cell + kCellClass) != 92) return true;
    const uint32_t unit = GetUnit(ctx, ctx.read16(cell + kCellOccupantId));
    if (unit == 0) log_failure(ctx, "PlayAttackEffect: no unit to replace");
    ReplaceUnitOnCell(ctx, unit, a.acting_unit, 4);
    return true;
  });

  const uint32_t sx = ctx.read8(a.source_cell + kCellGridX), sy = ctx.read8(a.source_cell + kCellGridY);
  // The scan stops counting at the last entry of the target arrays; the
  // count is held to them here as well, so that no entry behind the arrays
  // is ever read as a target.
  const int32_t count = a.target_count < kAttackTargetSlots ? a.target_count : kAttackTargetSlots;
  for (int32_t i = 0; i < count; ++i) {
    const auto n = static_cast<uint32_t>(i);
    const uint32_t x = ctx.read8(kAttackTargetX + n), y = ctx.read8(kAttackTargetY + n);
    switch (ctx.read8(kAttackLabelState + n)) {
      case 2: {
        const uint32_t last = a.last_target_unit;
        // The scan ends the attack at a marked cell without a unit, so a
        // state-2 target always comes with a last unit; without one the
        // owner and type would be read through a null record, and the
        // kind-60 flight is shown instead.
        const bool flight = last != 0 && ctx.read8(last + kUnitOwner) != 0xFF &&
                            unit_type_byte(ctx, last, kTypeMultiCell) != 0;
        if (flight) {
          logged(ctx, SpawnParticlesKind50TowardCell(ctx, sx, sy, x, y, 0), "PlayAttackEffect: target result");
        } else {
          logged(ctx, SpawnParticlesKind60TowardCell(ctx, sx, sy, x, y, 0), "PlayAttackEffect: target result");
        }
        break;
      }
      case 3:
        state_three(ctx, a, x, y, sx, sy);
        break;
      case 5:
        if (!state_five(ctx, a, x, y)) return false;
        break;
      default:
        break;
    }
  }
  return true;
}

bool close_attack(GuestContext& ctx, AttackContext& a) {
  ctx.write32(kAttackLabelCount, static_cast<uint32_t>(a.target_count));
  {
    GuestFrame frame(ctx);
    const uint32_t point = frame.alloc(12);
    const uint32_t screen = frame.alloc(8);
    // The target collection stops at 29; the second bound keeps the loop on
    // the 30 label entries should a count ever say more, since the globals
    // behind them are not the labels'.
    for (int32_t i = 0; i < a.target_count && i < kAttackTargetSlots; ++i) {
      const auto n = static_cast<uint32_t>(i);
      const uint32_t cell = GetMapCell(ctx, ctx.read8(kAttackTargetX + n), ctx.read8(kAttackTargetY + n));
      if (cell == 0) {
        log_failure(ctx, "PlayAttackEffect: label cell off the map");
        return false;
      }
      const uint32_t ground = ground_of(ctx, cell);
      if (ground == 0) {
        log_failure(ctx, "PlayAttackEffect: label cell without a ground object");
        return false;
      }
      ctx.write32(point, ctx.read32(ground + kCellObjectX));
      ctx.write32(point + 4, ctx.read32(ground + kCellObjectY));
      ctx.write32(point + 8, ctx.read32(ground + kCellObjectZ));
      if (ProjectToScreen(ctx, point, screen) != 0) {
        ctx.write32(kAttackLabelX + 4 * n, ctx.read32(screen));
        ctx.write32(kAttackLabelY + 4 * n, ctx.read32(screen + 4));
      } else {
        ctx.write32(kAttackLabelY + 4 * n, 0);
      }
    }
  }

  if (a.sound(ctx, kVoiceSound) != -1) {
    logged(ctx, PlaySoundChecked(ctx, a.sound(ctx, kVoiceSound), 0), "PlayAttackEffect: voice play");
  }
  if (a.sound(ctx, kExtraSound) != -1) {
    logged(ctx, PlaySoundChecked(ctx, a.sound(ctx, kExtraSound), 0), "PlayAttackEffect: extra sound play");
  }
  SetSequenceOverlayMode(ctx, 0);

  if (a.wait_for_effects != 0) {
    for (int32_t n = 1; n <= 21; ++n) {
      StepFrame(ctx);
      if (n == 21 || GetLiveEffectCount(ctx) == 0) break;
    }
  }

  const uint32_t unit = a.acting_unit;
  const bool has_model = unit != 0 && ctx.read8(unit + kUnitTypeIndex) != kUnkillableType && a.attack_model_made != 0;
  int32_t k = 0;
  if (has_model) {
    const int32_t slot = GetUnitModelSlot(ctx, unit);
    if (slot != 0 && slot != kKeptModelSlot) {
      if (UpdateModelSlot(ctx, slot) == 0) {
        log_failure(ctx, "PlayAttackEffect: attack model replay");
        return false;
      }
      k = GetModelSlotValue(ctx, slot);
    }
  }

  do {
    StepFrame(ctx);
    --k;
  } while (!(GetLiveEffectCount(ctx) == 0 && k <= 0 && ctx.read_i32(kAttackLabelFade) <= 0));

  if (has_model) {
    a.model_released = true;
    if (ReleaseUnitModel(ctx, unit) == 0) {
      log_failure(ctx, "PlayAttackEffect: attack model release");
      return false;
    }
  }
  return true;
}

}  // namespace game::exe::attack
