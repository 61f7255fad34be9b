// Tests of the effect module: the map fixture's planted map with an effect
// pool in a planted memory block, a unit table, a scripted random generator
// (each draw answers base + span x the next planned fraction, 0 when none is
// planned, and is recorded), and stand-ins for the engine binding, the
// direction helpers and the scene tables, which record what they were asked.
#pragma once

#include <cmath>
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "exe/display/display.h"
#include "exe/display/options.h"
#include "exe/effects/effects.h"
#include "exe/engine_binding/camera.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/objects/bridges.h"
#include "exe/rules/unit_rules.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/random.h"
#include "exe/units/units.h"
#include "map/map_fixture.h"

namespace game::exe::test {

// The type the spawner tests give their units: size class 2, reach 960,
// height 160.
inline constexpr uint8_t kSpawnType = 4;

class EffectsTest : public MapTest {
 protected:
  static constexpr uint32_t kPool = 0x0a000000u;
  static constexpr uint32_t kUnits = 0x0a100000u;
  static constexpr int32_t kPoolBlock = 7;
  static constexpr int32_t kModelHandle = 42;

  EffectsTest() {
    plant32(memory_block_entry(kPoolBlock) + kBlockInUse, 1);
    plant32(memory_block_entry(kPoolBlock) + kBlockData, kPool);
    plant32(kEffectPoolBlockIndex, kPoolBlock);
    plant32(kUnitTableBase, kUnits);

    stand_in(RandomReal, [this](recomp::GuestContext&, int32_t base, int32_t span) {
      draws.emplace_back(base, span);
      double u = 0.0;
      if (!fractions.empty()) {
        u = fractions.front();
        fractions.pop_front();
      }
      return base + span * u;
    });
    stand_in(FindEngineResource, [this](recomp::GuestContext& c, uint32_t name) {
      looked_up.push_back(name);
      looked_up_names.push_back(recomp::read_guest_bytes_until_nul(c, name, 64));
      return unknown_models.count(name) != 0 ? -1 : kModelHandle;
    });
    render_tree = &fake(RenderObjectTree.address).returns(1);
    render_polygon = &fake(RenderPolygon.address).returns(1);
    stand_in(GetOptionWord8, [this](recomp::GuestContext&) { return option_word8; });
    stand_in(GetOptionWord10, [this](recomp::GuestContext&) { return option_word10; });
    stand_in(GetDisplayMode, [this](recomp::GuestContext&) { return display_mode; });

    // The direction: x and y over the larger of their magnitudes, the height
    // difference over the horizontal distance; 0 / 0 between equal points.
    stand_in(GetLineStep, [this](recomp::GuestContext& c, int32_t x1, int32_t y1, int32_t z1, int32_t x2,
                                           int32_t y2, int32_t z2, uint32_t dx, uint32_t dy, uint32_t dz, int32_t eighths) {
      ++headings;
      EXPECT_NE(eighths, 0) << "the effects take the slope on eighths of the coordinates";
      const double ax = x2 - static_cast<double>(x1), ay = y2 - static_cast<double>(y1);
      const double m = std::max(std::fabs(ax), std::fabs(ay));
      c.write_f64(dx, ax / m);
      c.write_f64(dy, ay / m);
      c.write_f64(dz, z2 == z1 ? 0.0 : (z2 - static_cast<double>(z1)) / std::trunc(std::hypot(ax, ay)));
    });
    // Elevation and heading in 4096 steps a turn.
    stand_in(DirectionAngles, [this](recomp::GuestContext& c, int32_t x1, int32_t y1, int32_t z1, int32_t x2,
                                     int32_t y2, int32_t z2, uint32_t, uint32_t e, uint32_t h) {
      angle_calls.push_back({x1, y1, z1, x2, y2, z2});
      const double dx = x2 - static_cast<double>(x1), dy = y2 - static_cast<double>(y1);
      const double dz = z2 - static_cast<double>(z1);
      c.write32(e, static_cast<uint32_t>(std::lround(std::atan2(dz, std::hypot(dx, dy)) * 4096 / (2 * M_PI)) - 1024));
      c.write32(h, static_cast<uint32_t>(std::lround(std::atan2(dy, dx) * 4096 / (2 * M_PI)) & 4095));
      return 1u;
    });
    // A turn about the vertical axis with the engine's 2.14 sine and cosine;
    // the effects never tilt.
    stand_in(RotatePointByAngles, [](recomp::GuestContext& c, uint32_t in, uint32_t angles, uint32_t out) {
      EXPECT_EQ(c.read16(angles), 0u);
      EXPECT_EQ(c.read16(angles + 2), 0u);
      const int a = (-c.read16(angles + 4)) & 4095;
      const int64_t cs = std::lround(16384 * std::cos(a * 2 * M_PI / 4096));
      const int64_t sn = std::lround(16384 * std::sin(a * 2 * M_PI / 4096));
      const int64_t x = c.read_i32(in), y = c.read_i32(in + 4);
      c.write32(out, static_cast<uint32_t>((cs * x - sn * y) >> 14));
      c.write32(out + 4, static_cast<uint32_t>((sn * x + cs * y) >> 14));
      c.write32(out + 8, c.read32(in + 8));
      return 1;
    });
    stand_in(GetInstancePosition,
             [this](recomp::GuestContext& c, int32_t number, uint32_t x, uint32_t y, uint32_t z) {
               if (number != instance_number) return 0;
               c.write32(x, static_cast<uint32_t>(instance_position[0]));
               c.write32(y, static_cast<uint32_t>(instance_position[1]));
               c.write32(z, static_cast<uint32_t>(instance_position[2]));
               return 1;
             });
    stand_in(TransformPointByObject, [](recomp::GuestContext&, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
      return 0;
    });
  }

  uint32_t record(int32_t i) const { return kPool + kEffectRecordSize * static_cast<uint32_t>(i); }
  bool live(int32_t i) { return ctx.read_i32(record(i) + kEffectInUse) != 0; }
  int live_records() {
    int n = 0;
    for (int32_t i = 0; i < kEffectCount; ++i) n += live(i) ? 1 : 0;
    return n;
  }
  void fill_pool() {
    for (int32_t i = 0; i < kEffectCount; ++i) plant32(record(i) + kEffectInUse, 1);
  }
  // A live record of the given kind, class, life and start delay.
  uint32_t put_effect(int32_t i, uint8_t kind, uint8_t life, uint8_t cls = kEffectActionParticle, uint8_t delay = 0) {
    const uint32_t r = record(i);
    plant32(r + kEffectInUse, 1);
    plant8(r + kEffectKind, kind);
    plant8(r + kEffectLife, life);
    plant8(r + kEffectClass, cls);
    plant8(r + kEffectDelay, delay);
    return r;
  }
  // A record as {kind, class, x, y, z, col, row, ang, life, vx, vy, vz, size, delay}.
  std::vector<int32_t> effect(int32_t i) {
    const uint32_t r = record(i);
    return {ctx.read8(r + kEffectKind),  ctx.read8(r + kEffectClass), ctx.read_i32(r + kEffectX),
            ctx.read_i32(r + kEffectY),  ctx.read_i32(r + kEffectZ),  ctx.read_i16(r + kEffectCol),
            ctx.read_i16(r + kEffectRow), ctx.read_i16(r + kEffectAng), ctx.read8(r + kEffectLife),
            ctx.read_i32(r + kEffectVx), ctx.read_i32(r + kEffectVy), ctx.read_i32(r + kEffectVz),
            ctx.read8(r + kEffectSize),  ctx.read8(r + kEffectDelay)};
  }
  // Fields from..to - 1 of record i.
  std::vector<int32_t> slice(int32_t i, size_t from, size_t to) {
    const std::vector<int32_t> e = effect(i);
    return {e.begin() + static_cast<std::ptrdiff_t>(from), e.begin() + static_cast<std::ptrdiff_t>(to)};
  }
  using Draws = std::vector<std::pair<int32_t, int32_t>>;
  void plant_kind(uint8_t kind, uint32_t entry) { plant32(kEffectKindTable + 4u * kind, entry); }

  // A unit in use in slot `id` standing on cell (x, y).
  uint32_t put_unit(uint32_t id, int32_t x, int32_t y, uint8_t type = 0, uint8_t owner = 0, uint8_t instance = 0) {
    const uint32_t u = kUnits + kUnitRecordSize * id;
    plant8(u + kUnitInUse, 1);
    plant8(u + kUnitOwner, owner);
    plant8(u + kUnitTypeIndex, type);
    plant8(u + kUnitInstance, instance);
    plant16(cell(x, y) + kCellOccupantId, static_cast<uint16_t>(id));
    return u;
  }

  // The fractions the next draws take, in order.
  void plan(std::initializer_list<double> us) { fractions.insert(fractions.end(), us); }

  std::deque<double> fractions;
  std::vector<std::pair<int32_t, int32_t>> draws;  // (base, span) of every draw
  std::vector<uint32_t> looked_up;                 // names FindEngineResource was asked
  std::vector<std::string> looked_up_names;        // and their texts at the time
  std::set<uint32_t> unknown_models;
  std::vector<std::vector<int32_t>> angle_calls;   // DirectionAngles' six coordinates
  int headings = 0;
  int32_t option_word8 = 0, option_word10 = 3, display_mode = 0;
  int32_t instance_number = 0;
  int32_t instance_position[3] = {0, 0, 0};
  recomp::testkit::Fake* render_tree = nullptr;
  recomp::testkit::Fake* render_polygon = nullptr;
};

}  // namespace game::exe::test
