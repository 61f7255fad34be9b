// Tests of the unit scenes: the map fixture's planted map with a unit table,
// and stand-ins for everything the scenes reach outside the map, which write
// what they were asked into one list of events in call order. Frames, camera
// moves, spawners, unit removals and sound loads, plays and frees all appear
// there; the sound stand-ins also keep the set of slots still loaded.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "exe/display/options.h"
#include "exe/effects/effects.h"
#include "exe/engine_binding/camera.h"
#include "exe/map/map.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/scenes/scene_tables.h"
#include "exe/screens/ingame_controls.h"
#include "exe/sequences/sequences.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/sequences/unit_sequences.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/random.h"
#include "exe/shell/sound.h"
#include "exe/units/unit_occupancy.h"
#include "exe/units/unit_values.h"
#include "exe/units/units.h"
#include "map/map_fixture.h"

namespace game::exe::test {

class UnitSeqTest : public MapTest {
 protected:
  // Guest addresses of the planted tables, 0x100000 bytes apart, so a table must stay below that
  // size to keep out of the next one.
  static constexpr uint32_t kUnits = 0x0a100000u;
  static constexpr uint32_t kSceneObjects = 0x0a200000u;
  static constexpr uint32_t kDecorations = 0x0a300000u;

  using Ctx = recomp::GuestContext;

  UnitSeqTest() {
    plant32(kUnitTableBase, kUnits);
    // One frame uses up one live effect, so live = 2 reaches 0 after two frames. With hit_at = 3
    // the hit signal comes up on the third frame and is raised again on each later one, even after
    // being cleared. The hook runs last and sees the frame's final state.
    stand_in(StepFrame, [this](Ctx&) {
      add("frame");
      ++frames;
      if (live > 0) --live;
      if (hit_at > 0 && frames >= hit_at) hit = 1;
      if (on_frame) on_frame();
    });
    stand_in(GetLiveEffectCount, [this](Ctx&) { return live; });
    stand_in(GetEffectHitSignal, [this](Ctx&) { return hit; });
    stand_in(ClearEffectHitSignal, [this](Ctx&) {
      hit = 0;
      add("clear hit");
    });
    stand_in(SetSequenceOverlayMode, [this](Ctx&, int32_t mode) {
      add("overlay " + std::to_string(mode));
    });
    // The six arguments are guest addresses to write to, in the order eye x, y, z and then target
    // x, y, z.
    stand_in(GetCamera, [this](Ctx& c, uint32_t ex, uint32_t ey, uint32_t ez, uint32_t tx, uint32_t ty, uint32_t tz) {
      const uint32_t out[6] = {ex, ey, ez, tx, ty, tz};
      for (int i = 0; i < 6; ++i) c.write32(out[i], static_cast<uint32_t>(camera[i]));
    });
    stand_in(SetCamera, [this](Ctx&, int32_t ex, int32_t ey, int32_t ez, int32_t tx, int32_t ty, int32_t tz) {
      add("cam " + list({ex, ey, ez, tx, ty, tz}));
      camera = {ex, ey, ez, tx, ty, tz};
      return 1;
    });
    // Moves at once, just like SetCamera; only the event name tells a glide from a cut.
    stand_in(MoveCameraToward, [this](Ctx&, int32_t ex, int32_t ey, int32_t ez, int32_t tx, int32_t ty, int32_t tz) {
      add("toward " + list({ex, ey, ez, tx, ty, tz}));
      camera = {ex, ey, ez, tx, ty, tz};
      return 1;
    });
    // Hands back the name's own address as the path, so no path text is built.
    stand_in(BuildDataPath, [](Ctx&, uint32_t, uint32_t name) { return name; });
    stand_in(GetOptionWord3, [this](Ctx&) { return option_volume; });
    // The variable is set to -1 before anything else, so a failed load leaves no stale slot in it.
    // A good load takes the lowest free number: with 0 and 1 loaded and 0 freed, the next load
    // gets 0 again. Failures are chosen by the level argument, as that is what tells the sounds
    // apart here.
    stand_in(LoadSoundChecked, [this](Ctx& c, uint32_t var, uint32_t, int32_t, int32_t, int32_t level) {
      c.write32(var, 0xffffffffu);
      if (failing_loads.count(level) != 0) {
        add("load " + std::to_string(level) + " failed");
        return 0;
      }
      int32_t slot = 0;
      while (loaded.count(slot) != 0) ++slot;
      loaded.insert(slot);
      c.write32(var, static_cast<uint32_t>(slot));
      add("load " + std::to_string(level) + " -> " + std::to_string(slot));
      return 1;
    });
    // The event is written even when the play fails, which happens for a slot that is not loaded
    // or when failing_plays is set.
    stand_in(PlaySoundChecked, [this](Ctx&, int32_t slot, uint32_t flags) {
      add("play " + std::to_string(slot) + (flags == 1 ? " loop" : flags != 0 ? " flags " + std::to_string(flags) : ""));
      return loaded.count(slot) != 0 && !failing_plays ? 1 : 0;
    });
    // Every request is counted in frees, but only the first one for a loaded slot answers 1, so a
    // double free shows up as a count of 2.
    stand_in(FreeSoundChecked, [this](Ctx&, int32_t slot) {
      add("free " + std::to_string(slot));
      ++frees[slot];
      return loaded.erase(slot) != 0 ? 1 : 0;
    });
    stand_in(SetSoundSlotControl, [this](Ctx&, int32_t kind, int32_t slot, int32_t value) {
      add("volume " + list({kind, slot, value}));
      return 1;
    });
    // A queued fraction picks the point in the range, and an empty queue gives the base itself.
    // Draws are logged apart from the events so that they do not disturb the scripts.
    stand_in(RandomReal, [this](Ctx&, int32_t base, int32_t span) {
      draws.push_back(list({base, span}));
      double u = 0.0;
      if (!fractions.empty()) {
        u = fractions.front();
        fractions.pop_front();
      }
      return base + span * u;
    });
    // The queued number is returned as it is, not fitted to base and span, so a test has to queue
    // a value the range could produce.
    stand_in(GameRandomInt, [this](Ctx&, int32_t base, int32_t span) {
      draws.push_back("game " + list({base, span}));
      int32_t v = base;
      if (!game_draws.empty()) {
        v = game_draws.front();
        game_draws.pop_front();
      }
      return v;
    });

    // Units: removal clears the unit's cell and frees the record.
    stand_in(RemoveUnit, [this](Ctx& c, uint32_t x, uint32_t y) {
      add("remove " + list({static_cast<int32_t>(x), static_cast<int32_t>(y)}));
      const uint32_t cl = GetMapCell(c, x, y);
      if (cl == 0 || c.read16(cl + kCellOccupantId) == kNoUnitId) return 0;
      // The id is read before the loop below wipes it from the cell; it is still needed to find
      // the unit's record.
      const uint16_t id = c.read16(cl + kCellOccupantId);
      // Goes over the whole map because several cells may hold the same unit id.
      for (uint32_t i = 0; i < c.read32(kMapCellCount); ++i) {
        const uint32_t other = kCells + i * kMapCellSize;
        if (c.read16(other + kCellOccupantId) == id) c.write16(other + kCellOccupantId, kNoUnitId);
      }
      c.write8(unit(id) + kUnitInUse, 0);
      return 1;
    });
    stand_in(CountUnitEventB, [this](Ctx& c, uint32_t u) {
      add("count " + std::to_string(c.read8(u + kUnitId)));
      return 1;
    });
    // Looks only at the occupant and ignores the unit asked about, so a unit's own cell counts as
    // taken. A cell off the map is not free either.
    stand_in(IsCellFreeForUnit, [this](Ctx& c, uint32_t x, uint32_t y, uint32_t) {
      const uint32_t cl = GetMapCell(c, x, y);
      return cl != 0 && c.read16(cl + kCellOccupantId) == kNoUnitId ? 1 : 0;
    });
    // Refuses when either cell is off the map or the target holds a unit, including the moving
    // unit itself. On success the cells and the position bytes in the record change together, so
    // they keep agreeing.
    stand_in(MoveUnitToCell, [this](Ctx& c, uint32_t fx, uint32_t fy, uint32_t tx, uint32_t ty) {
      add("move unit " + list({int32_t(fx), int32_t(fy), int32_t(tx), int32_t(ty)}));
      const uint32_t from = GetMapCell(c, fx, fy), to = GetMapCell(c, tx, ty);
      if (from == 0 || to == 0 || c.read16(to + kCellOccupantId) != kNoUnitId) return 0;
      const uint16_t id = c.read16(from + kCellOccupantId);
      c.write16(from + kCellOccupantId, kNoUnitId);
      c.write16(to + kCellOccupantId, id);
      c.write8(unit(id) + kUnitCellX, static_cast<uint8_t>(tx));
      c.write8(unit(id) + kUnitCellY, static_cast<uint8_t>(ty));
      return 1;
    });
    // The id is written as 16 bits and the coordinates as 32, matching the widths a scene must
    // reserve.
    stand_in(GetSelection, [this](Ctx& c, uint32_t id, uint32_t x, uint32_t y) {
      c.write16(id, selection_id);
      c.write32(x, static_cast<uint32_t>(selection_x));
      c.write32(y, static_cast<uint32_t>(selection_y));
    });
    stand_in(SetSelection, [this](Ctx&, uint32_t id, int32_t x, int32_t y) {
      add("select " + list({static_cast<int32_t>(id), x, y}));
      selection_id = static_cast<uint16_t>(id);
      selection_x = x;
      selection_y = y;
    });

    // Instances: positions and angles by number.
    stand_in(GetInstancePosition, [this](Ctx& c, int32_t n, uint32_t x, uint32_t y, uint32_t z) {
      if (instances.count(n) == 0) return 0;
      c.write32(x, static_cast<uint32_t>(instances[n][0]));
      c.write32(y, static_cast<uint32_t>(instances[n][1]));
      c.write32(z, static_cast<uint32_t>(instances[n][2]));
      return 1;
    });
    stand_in(SetInstancePosition, [this](Ctx&, int32_t n, int32_t x, int32_t y, int32_t z) {
      add("inst " + list({n, x, y, z}));
      // Counts down to a single refusal: 1 refuses the next call, 2 lets one through and refuses
      // the second. The event is already written by then, but the stored position does not change.
      if (refused_placements > 0 && --refused_placements == 0) return 0;
      instances[n] = {x, y, z};
      return 1;
    });
    // Unlike positions, angles of an unknown instance read as zeros and the call still answers 1.
    stand_in(GetInstanceAngles, [this](Ctx& c, int32_t n, uint32_t a, uint32_t b, uint32_t d) {
      c.write16(a, static_cast<uint16_t>(angles[n][0]));
      c.write16(b, static_cast<uint16_t>(angles[n][1]));
      c.write16(d, static_cast<uint16_t>(angles[n][2]));
      return 1;
    });
    stand_in(SetInstanceAngles, [this](Ctx&, int32_t n, uint32_t a, uint32_t b, uint32_t d) {
      angles[n] = {static_cast<int16_t>(a), static_cast<int16_t>(b), static_cast<int16_t>(d)};
      return 1;
    });
    record(SetInstanceState, "state");

    // Scene objects: the planted records, searched in index order.
    stand_in(FindSceneObjectNear, [this](Ctx& c, int32_t x, int32_t y, int32_t z, int32_t mx, int32_t my, int32_t mz,
                                         uint32_t index_out) {
      add("near " + list({x, y, z, mx, my, mz}));
      // Returns the first record inside the box, not the nearest, so the planting order decides
      // between two candidates. The limits are inclusive, and the differences are taken in 64 bits
      // so that far-apart coordinates cannot overflow.
      for (int32_t i = 0; i < scene_objects; ++i) {
        const uint32_t r = scene_object(i);
        if (std::llabs(int64_t(c.read_i32(r + kObjectX)) - x) <= mx &&
            std::llabs(int64_t(c.read_i32(r + kObjectY)) - y) <= my &&
            std::llabs(int64_t(c.read_i32(r + kObjectZ)) - z) <= mz) {
          c.write32(index_out, static_cast<uint32_t>(i));
          return r;
        }
      }
      return 0u;
    });
    // Only logs the request; the planted record stays and a later search can find it again.
    stand_in(RemoveSceneObject, [this](Ctx&, int32_t n) {
      add("remove object " + std::to_string(n));
      return 1;
    });
    // Answers a number set by the test, which adding objects does not raise, so a full table needs
    // no planted records.
    stand_in(GetSceneObjectCount, [this](Ctx&) { return scene_object_count; });
    stand_in(AddSceneObject, [this](Ctx& c, uint32_t, int32_t x, int32_t y, int32_t z, uint32_t a, uint32_t b,
                                    uint32_t d) {
      add("add object " + list({x, y, z, int32_t(a), int32_t(b), int32_t(d)}));
      // A failed add leaves the last-object pointer on whatever was added before, as a scene has
      // to cope with that.
      if (adds_fail) return 0;
      const uint32_t r = scene_object(scene_objects++);
      plant_object_at(r, x, y, z);
      c.write32(kLastSceneObject, r);
      return 1;
    });
    stand_in(GetLastAddedSceneObject, [](Ctx& c) { return c.read32(kLastSceneObject); });
    // Ten decorations exist, 0 to 9; a higher number answers a null address.
    stand_in(GetMapDecoration, [](Ctx&, uint32_t n) { return n < 10 ? kDecorations + kMapDecorationSize * n : 0u; });
    record(RemoveMapDecoration, "remove decoration");

    // Spawners and the other services: recorded, answering 1.
    record(SpawnModelsKind0AtCell, "spawn0");
    record(SpawnModelsKind29AtCell, "spawn29");
    record(SpawnParticlesKind9AtCell, "spawn9");
    record(SpawnParticlesKind67AtCell, "spawn67");
    record(SpawnParticlesKind10AtCell, "spawn10");
    record(SpawnModelsKind1AndParticlesKind51InDirection, "spawn1-51");
    record(SpawnParticlesKind62TowardCell, "spawn62");
    record(SpawnParticleAndModelKind51And34AtPoint, "spawn51-34");
    record(SpawnModelsKind34AtCell, "spawn34");
    record(SpawnParticlesKind60AtCell, "spawn60");
    record(SpawnParticlesKind60TowardCell, "spawn60to");
    record(SpawnModelsKind18AtCell, "spawn18");
    record(SpawnModelsKind31AtCell, "spawn31");
    record(SpawnParticlesKind68AtPoint, "spawn68");
    record(SpawnModelsKind52AtPoint, "spawn52");
    record(SpawnModelKind25AtCell, "spawn25");
    record(SpawnParticlesKind65AtCell, "spawn65");
    record(SpawnParticlesKind10And50AtPoint, "trail");
    record(SpawnParticleQuadKind10AtPoint, "quad");
    record(FreeAllEffects, "free effects");
    record(UpdateCellHeight, "flatten");
    record(PlaceUnitNear, "place");
    record(RecomputeUnitVisibility, "visibility");
    record(FocusCameraOnUnit, "focus");
    record(FindClearCameraEye, "clear eye");
    record(SetUnitFacing, "facing");
    record(SetUnitDisplayState, "display");
    stand_in(GetUnitSizeScaled, [](Ctx&, uint32_t) { return 1600; });
    stand_in(GetUnitReach, [](Ctx&, uint32_t) { return 2400; });
    // 255 stands for no direction, given when both points are the same; any other pair gets 3,
    // whichever way it lies.
    stand_in(GetDirectionTo, [](Ctx&, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
      return x1 == x2 && y1 == y2 ? 255u : 3u;
    });
    // Each call takes the next position until one is left, and that one then repeats. With an
    // empty list nothing is written, so the caller's variables keep their values.
    stand_in(FindFirstLiveEffect, [this](Ctx& c, uint32_t x, uint32_t y, uint32_t z, uint32_t i) {
      if (follow.empty()) return;
      c.write32(x, static_cast<uint32_t>(follow.front()[0]));
      c.write32(y, static_cast<uint32_t>(follow.front()[1]));
      c.write32(z, static_cast<uint32_t>(follow.front()[2]));
      c.write32(i, 0);
      if (follow.size() > 1) follow.pop_front();
    });
  }

  // Runs after each test built on this class, so a scene that returns without freeing a sound
  // fails its test even if the test never looks at sounds.
  ~UnitSeqTest() override { EXPECT_TRUE(loaded.empty()) << "sound slots left loaded: " << loaded.size(); }

  // A stand-in that writes "name arg arg ..." and answers `result` (or the
  // answer planted in `answers` under that name).
  template <class Rt>
  void record(const Rt& rt, std::string name, int32_t result = 1) {
    stand_in(rt, [this, name, result](Ctx&, auto... a) {
      std::string s = name;
      ((s += " " + std::to_string(static_cast<int32_t>(a))), ...);
      add(s);
      // Looked up on each call, so an answer planted after construction still counts. The cast to
      // the function's own result type also covers functions that return nothing.
      const auto it = answers.find(name);
      return static_cast<typename Rt::Result>(it != answers.end() ? it->second : result);
    });
  }

  void add(const std::string& e) { events.push_back(e); }
  static std::string list(std::initializer_list<int32_t> v) {
    std::string s;
    // The space goes in front of each number but the first, so an event built from a list has no
    // trailing blank.
    for (int32_t x : v) s += (s.empty() ? "" : " ") + std::to_string(x);
    return s;
  }
  // The events with runs of one event written once as "event xN".
  std::vector<std::string> script() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < events.size();) {
      // j runs to the end of the stretch of equal events that starts at i. Three frames in a row
      // become "frame x3", while a lone event is written without a count.
      size_t j = i;
      while (j < events.size() && events[j] == events[i]) ++j;
      out.push_back(j - i > 1 ? events[i] + " x" + std::to_string(j - i) : events[i]);
      i = j;
    }
    return out;
  }
  // The events that start with `prefix`.
  std::vector<std::string> only(const std::string& prefix) const {
    // Matches by the start of the text alone, so a short prefix can take in more than one kind:
    // "remove" also finds "remove object" and "remove decoration", and "spawn1" finds "spawn18".
    std::vector<std::string> out;
    for (const auto& e : events)
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
  }
  int count(const std::string& prefix) const { return static_cast<int>(only(prefix).size()); }

  uint32_t unit(uint32_t id) const { return kUnits + kUnitRecordSize * id; }
  // A unit in use in slot `id` on cell (x, y) with its 3D instance.
  uint32_t put_unit(uint32_t id, int32_t x, int32_t y, uint8_t instance = 0, uint8_t owner = 0) {
    const uint32_t u = unit(id);
    plant8(u + kUnitInUse, 1);
    // The record keeps the id in one byte, so ids above 255 would not survive here although the
    // cell holds 16 bits.
    plant8(u + kUnitId, static_cast<uint8_t>(id));
    plant8(u + kUnitOwner, owner);
    plant8(u + kUnitInstance, instance);
    plant8(u + kUnitCellX, static_cast<uint8_t>(x));
    plant8(u + kUnitCellY, static_cast<uint8_t>(y));
    plant16(cell(x, y) + kCellOccupantId, static_cast<uint16_t>(id));
    return u;
  }
  bool in_use(uint32_t id) { return ctx.read8(unit(id) + kUnitInUse) != 0; }

  uint32_t scene_object(int32_t i) const { return kSceneObjects + kSceneObjectSize * static_cast<uint32_t>(i); }
  void plant_object_at(uint32_t r, int32_t x, int32_t y, int32_t z) {
    plant32(r + kObjectX, static_cast<uint32_t>(x));
    plant32(r + kObjectY, static_cast<uint32_t>(y));
    plant32(r + kObjectZ, static_cast<uint32_t>(z));
  }
  // A scene object at (x, y, z); its index.
  int32_t put_scene_object(int32_t x, int32_t y, int32_t z) {
    // Uses the next free record; the index returned is the one just filled, so the first object
    // gets 0.
    plant_object_at(scene_object(scene_objects), x, y, z);
    return scene_objects++;
  }
  uint32_t decoration(uint32_t n) const { return kDecorations + kMapDecorationSize * n; }

  std::vector<std::string> events;
  // Answers by the name given to record, for instance "place" to 0 to have a placement refused.
  std::map<std::string, int32_t> answers;
  std::array<int32_t, 6> camera = {1000, 2000, 20000, 5000, 6000, 0};
  // A hit_at of 0 means no hit is ever signalled.
  int32_t frames = 0, live = 0, hit = 0, hit_at = 0;
  int32_t option_volume = 0;
  std::set<int32_t> loaded;
  std::map<int32_t, int> frees;
  // Level arguments whose loads are to fail, not slot numbers.
  std::set<int32_t> failing_loads;
  bool failing_plays = false;
  std::deque<double> fractions;
  std::deque<int32_t> game_draws;
  std::vector<std::string> draws;
  std::map<int32_t, std::array<int32_t, 3>> instances;
  std::map<int32_t, std::array<int16_t, 3>> angles;
  int refused_placements = 0;  // the n-th SetInstancePosition from now is refused
  // The number of planted records, and so the range that the search covers.
  int32_t scene_objects = 0;
  // What GetSceneObjectCount answers, kept independent of scene_objects.
  int32_t scene_object_count = 0;
  bool adds_fail = false;
  uint16_t selection_id = 0xffff;
  int32_t selection_x = -1, selection_y = -1;
  std::deque<std::array<int32_t, 3>> follow;
  std::function<void()> on_frame;  // runs at the end of every frame
};

}  // namespace game::exe::test
