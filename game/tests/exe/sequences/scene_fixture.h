// Tests of the blocking scenes: the map fixture's planted map with a unit
// table and a scene-object table, and stand-ins that record what a scene did
// frame by frame: the camera it set, the sounds it loaded, played and freed
// (a load takes the lowest free slot of 20), the overlay modes, the effect
// spawners it called and the live-effect count the frames leave.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "exe/display/event_messages.h"
#include "exe/display/options.h"
#include "exe/effects/effects.h"
#include "exe/engine_binding/camera.h"
#include "exe/players/players.h"
#include "exe/scenes/scene_tables.h"
#include "exe/screens/ingame_controls.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/sequences/sequences.h"
#include "exe/sequences/unit_sequences.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/files.h"
#include "exe/shell/sound.h"
#include "exe/shell/text_banks.h"
#include "exe/units/unit_values.h"
#include "exe/units/units.h"
#include "loader/imports.h"
#include "map/map_fixture.h"

namespace game::exe::test {

class SequenceSceneTest : public MapTest {
 protected:
  // Fixed guest addresses, spaced so that the tables, the path buffer and the texts do not
  // overlap.
  static constexpr uint32_t kUnits = 0x0a100000u;
  static constexpr uint32_t kSceneObjects = 0x0a200000u;
  static constexpr uint32_t kPathBuffer = 0x0a300000u;
  static constexpr uint32_t kBankTexts = 0x0a310000u;
  // GetOptionWord3 returns this and LoadSoundSlot expects it back, which proves that the scene
  // passes the option on as the volume.
  static constexpr int32_t kVolume = 55;

  // Logged for successful loads only; a failed or silent load leaves no entry.
  struct Sound {
    std::string name;
    int32_t level;
    int32_t slot;
  };
  // Logged for each play request, even when the slot holds no sound and the request returns 0.
  struct Play {
    int32_t slot;
    uint32_t flags;
    int frame;  // frames run before the play
  };
  struct Call {
    std::string what;
    std::vector<int32_t> args;
    int frame;
    // Tells apart a sound and an effect that fall in the same frame, where the frame number alone
    // gives no order. The "state" and "shift" entries leave it 0.
    size_t plays_before = 0;  // sounds played before the call (effects only)
  };

  SequenceSceneTest() {
    plant_map(6, 6);
    plant32(kUnitTableBase, kUnits);
    plant32(kSceneObjectTable, kSceneObjects);
    plant32(kSceneObjectCount, 0);
    plant32(kWsprintfASlot, plant_import("user32.dll!wsprintfA", recomp::user32_resolve("wsprintfA")));

    // The id is cut to its low 16 bits, so 0x10006 finds unit 6. An id of 200 or more, or a record
    // not in use, gives 0.
    stand_in(GetUnit, [](recomp::GuestContext& c, uint32_t id) -> uint32_t {
      id &= 0xffff;
      return id < 200 && c.read8(unit(id) + kUnitInUse) != 0 ? unit(id) : 0u;
    });
    stand_in(GetUnitSizeScaled, [](recomp::GuestContext& c, uint32_t u) {
      return 160 * static_cast<int32_t>(c.read8(u + kUnitTurnByte));  // the tests keep the size class there
    });

    // The camera.
    stand_in(GetCamera, [this](recomp::GuestContext& c, uint32_t a, uint32_t b, uint32_t d, uint32_t e, uint32_t f,
                               uint32_t g) {
      const uint32_t out[6] = {a, b, d, e, f, g};
      for (int k = 0; k < 6; ++k) c.write32(out[k], static_cast<uint32_t>(camera[k]));
    });
    stand_in(GetViewPosition, [this](recomp::GuestContext& c, uint32_t a, uint32_t b, uint32_t d) {
      c.write32(a, static_cast<uint32_t>(camera[0]));
      c.write32(b, static_cast<uint32_t>(camera[1]));
      c.write32(d, static_cast<uint32_t>(camera[2]));
    });
    // The request is logged before the lock is checked, so camera_sets also shows refused calls.
    // While locked it returns 0 and the camera keeps its old values.
    stand_in(SetCamera, [this](recomp::GuestContext&, int32_t a, int32_t b, int32_t d, int32_t e, int32_t f,
                               int32_t g) {
      const std::vector<int32_t> v{a, b, d, e, f, g};
      camera_sets.push_back(v);
      if (camera_locked) return 0;
      for (int k = 0; k < 6; ++k) camera[k] = v[k];
      return 1;
    });
    // Only the third angle turns the point, in the x-y plane; the first two are merely logged and
    // z passes through unchanged.
    stand_in(RotatePointByAngles, [this](recomp::GuestContext& c, uint32_t in, uint32_t angles, uint32_t out) {
      rotations.push_back({c.read_i32(in), c.read_i32(in + 4), c.read_i32(in + 8), c.read_i16(angles),
                           c.read_i16(angles + 2), c.read_i16(angles + 4)});
      // Angles count 4096 to a full turn; negating and masking keeps the result in 0..4095. Angle
      // 1024 becomes 3072, with cosine 0 and sine -16384, so the point (100, 0) turns to (0,
      // -100).
      const int a = (-c.read16(angles + 4)) & 4095;
      const int64_t cs = std::lround(16384 * std::cos(a * 2 * M_PI / 4096));
      const int64_t sn = std::lround(16384 * std::sin(a * 2 * M_PI / 4096));
      const int64_t x = c.read_i32(in), y = c.read_i32(in + 4);
      // The factors are scaled by 16384, so shifting by 14 bits removes the scale. The products
      // are 64-bit because world coordinates times 16384 can exceed 32 bits.
      c.write32(out, static_cast<uint32_t>((cs * x - sn * y) >> 14));
      c.write32(out + 4, static_cast<uint32_t>((sn * x + cs * y) >> 14));
      c.write32(out + 8, c.read32(in + 8));
      return 1;
    });

    // Frames and the overlay.
    stand_in(StepFrame, [this](recomp::GuestContext& c) {
      // Counted before the callback runs, so on_frame sees 1 during the first frame.
      ++frames;
      if (on_frame) on_frame(c);
    });
    // Like any call, this one leaves old data on the stack below it: what a
    // scene's locals there hold is what the scene writes.
    stand_in(SetSequenceOverlayMode, [this](recomp::GuestContext& c, int32_t mode) {
      modes.push_back(mode);
      // Fills only below esp; the return address and the argument lie at esp and above and must
      // survive.
      for (uint32_t a = c.esp - 0x800; a < c.esp; ++a) c.write8(a, 0xa5);
    });
    // With live_until at 12 the count drops to 0 once the twelfth frame has run; with 0 nothing is
    // live even before the first frame.
    stand_in(GetLiveEffectCount, [this](recomp::GuestContext&) { return frames < live_until ? 1 : 0; });

    // Sounds: slots 0..19, lowest free first.
    stand_in(BuildDataPath, [this](recomp::GuestContext& c, uint32_t directory, uint32_t name) {
      EXPECT_EQ(directory, 8u);
      // One buffer serves all paths, so each call overwrites the previous one. The four-character
      // prefix is what LoadSoundSlot strips again.
      recomp::write_guest_cstr(c, kPathBuffer, "snd\\" + recomp::read_guest_bytes_until_nul(c, name, 200));
      return kPathBuffer;
    });
    stand_in(GetOptionWord3, [](recomp::GuestContext&) { return kVolume; });
    stand_in(LoadSoundSlot, [this](recomp::GuestContext& c, uint32_t var, uint32_t path, int32_t kind,
                                   int32_t volume, int32_t level) {
      EXPECT_EQ(kind, 2);
      EXPECT_EQ(volume, kVolume);
      const std::string name = recomp::read_guest_bytes_until_nul(c, path, 200).substr(4);
      // Reports success without writing the slot variable, so the scene goes on with whatever
      // value it had put there.
      if (silent) return 1;
      // Written ahead of the failure checks, so a failed load leaves -1 in the variable.
      c.write32(var, 0xffffffffu);
      if (failing_loads.count(name) != 0) return 0;
      int32_t slot = 0;
      while (loaded.count(slot) != 0) ++slot;
      if (slot >= 20) return 0;
      loaded.insert(slot);
      loads.push_back({name, level, slot});
      c.write32(var, static_cast<uint32_t>(slot));
      return 1;
    });
    stand_in(PlaySoundSlot, [this](recomp::GuestContext&, int32_t slot, uint32_t flags) {
      plays.push_back({slot, flags, frames});
      return silent || loaded.count(slot) != 0 ? 1 : 0;
    });
    // Each attempt is logged, including those that fail. A slot in failing_frees stays loaded, and
    // freeing an empty slot returns 0.
    stand_in(FreeSoundSlot, [this](recomp::GuestContext&, int32_t slot) {
      frees.push_back(slot);
      if (silent) return 1;
      if (failing_frees.count(slot) != 0) return 0;
      return loaded.erase(slot) != 0 ? 1 : 0;
    });

    // Effects and objects.
    for (const auto& [name, address] : std::initializer_list<std::pair<const char*, uint32_t>>{
             {"kind14", SpawnEffectKind14AtCell.address},
             {"model37", SpawnModelKind37AtCell.address},
             {"pair37", SpawnModelPairKind37AtCell.address},
             {"burst10", SpawnParticleBurstKind10AtCell.address},
             {"burst5and10", SpawnModelKind5AndParticlesKind10AtCell.address},
             {"particles50", SpawnParticlesKind50AtCell.address},
             {"toward60", SpawnParticlesKind60TowardCell.address},
             {"particles66", SpawnParticlesKind66AtCell.address},
             {"particles59", SpawnParticlesKind59AtCell.address},
             {"models18", SpawnModelsKind18AtCell.address},
             {"particles10and50", SpawnParticlesKind10And50AtCell.address},
         }) {
      // The installed function outlives the loop, so it captures its own string.
      const std::string what = name;
      // Works on the raw guest stack: the return address is at esp and the arguments follow. Only
      // the first two are logged, whatever else the spawner takes. Adding 4 to esp pops the return
      // address and leaves the arguments for the caller to remove.
      install_function(address, [this, what](recomp::GuestContext& c) {
        const uint32_t sp = c.esp;
        calls.push_back({what, {c.read_i32(sp + 4), c.read_i32(sp + 8)}, frames, plays.size()});
        // The count check comes first because indexing a missing name would insert 0 and make the
        // next call fail.
        c.eax = spawner_result.count(what) != 0 ? spawner_result[what] : 1u;
        c.esp = sp + 4;
      });
    }
    stand_in(SetInstanceState, [this](recomp::GuestContext&, int32_t id, uint32_t state) {
      calls.push_back({"state", {id, static_cast<int32_t>(state)}, frames});
      return 1;
    });
    stand_in(MoveFileObjects, [this](recomp::GuestContext&, int32_t dx, int32_t dy, int32_t dz, int32_t a,
                                     int32_t b, int32_t d) {
      calls.push_back({"shift", {dx, dy, dz, a, b, d}, frames});
      return 1;
    });

    // Text banks: bank 3 holds "text n" for n below 20.
    stand_in(GetTextBank, [this](recomp::GuestContext&) { return bank; });
    // Refused banks are logged too, but leave the current bank as it was.
    stand_in(SelectTextBank, [this](recomp::GuestContext&, int32_t b) {
      bank_selects.push_back(b);
      if (b < 0 || b > 5) return 0;
      bank = b;
      return 1;
    });
    for (int n = 0; n < 20; ++n) plant_cstr(kBankTexts + 64u * n, "text " + std::to_string(n));
    stand_in(GetBankText, [this](recomp::GuestContext&, int32_t n) -> uint32_t {
      return bank == 3 && n >= 0 && n < 20 && missing_texts.count(n) == 0 ? kBankTexts + 64u * n : 0u;
    });
    // This and the next three read their members at call time, so a test may change the values
    // after construction.
    stand_in(GetCurrentPlayer, [this](recomp::GuestContext&) { return current_player; });
    stand_in(IsMultiSideGame, [this](recomp::GuestContext&) { return multi_side; });
    stand_in(GetGameMode, [this](recomp::GuestContext&) { return game_mode; });
    stand_in(GetGameViewMode, [this](recomp::GuestContext&) { return view_mode; });
  }

  static uint32_t unit(uint32_t id) { return kUnits + kUnitRecordSize * id; }

  // Unit `id` of `owner` with size class `size` on cell (x, y), instance id + 10.
  uint32_t add_unit(uint32_t id, int32_t x, int32_t y, uint8_t owner, uint8_t size = 1) {
    const uint32_t u = unit(id);
    plant8(u + kUnitInUse, 1);
    plant8(u + kUnitOwner, owner);
    plant8(u + kUnitCellX, static_cast<uint8_t>(x));
    plant8(u + kUnitCellY, static_cast<uint8_t>(y));
    plant8(u + kUnitInstance, static_cast<uint8_t>(id + 10));
    plant8(u + kUnitTurnByte, size);
    // Links the cell back to the unit. A second unit on the same cell replaces the first as its
    // occupant.
    plant16(cell(x, y) + kCellOccupantId, static_cast<uint16_t>(id));
    return u;
  }

  // A scene object at the position; its record.
  uint32_t add_scene_object(int32_t x, int32_t y, int32_t z) {
    // Appends at the current count. Setting the count to 0 therefore makes the next call reuse the
    // first record, which is why the record is zeroed before its position is written.
    const int32_t n = ctx.read_i32(kSceneObjectCount);
    const uint32_t r = kSceneObjects + kSceneObjectSize * static_cast<uint32_t>(n);
    recomp::guest_fill(ctx, r, 0, kSceneObjectSize);
    plant32(r + kObjectX, static_cast<uint32_t>(x));
    plant32(r + kObjectY, static_cast<uint32_t>(y));
    plant32(r + kObjectZ, static_cast<uint32_t>(z));
    plant32(kSceneObjectCount, static_cast<uint32_t>(n + 1));
    return r;
  }
  int16_t part(uint32_t object, int n) { return ctx.read_i16(object + 36 + 2 * n); }

  // Takes at most six values; with fewer, the remaining ones keep what they held.
  void set_camera(std::initializer_list<int32_t> v) {
    int k = 0;
    for (int32_t x : v) camera[k++] = x;
  }
  std::vector<std::string> load_names() const {
    std::vector<std::string> names;
    for (const auto& s : loads) names.push_back(s.name);
    return names;
  }
  // State changes and object shifts share the call log, so they are filtered out to leave the
  // spawner names in call order.
  std::vector<std::string> spawned() const {
    std::vector<std::string> names;
    for (const auto& c : calls)
      if (c.what != "state" && c.what != "shift") names.push_back(c.what);
    return names;
  }
  // The guest text of a sound name at `address` as the stand-ins record it.
  std::string name_at(uint32_t address) { return recomp::read_guest_bytes_until_nul(ctx, address, 200); }
  void plant_sound_names(std::initializer_list<uint32_t> addresses) {
    for (uint32_t a : addresses) plant_cstr(a, "s" + std::to_string(a & 0xffff) + ".wav");
  }
  // Must match the formula in plant_sound_names. Only the low 16 bits count: 0x4c1124 gives
  // 0x1124, or 4388, hence "s4388.wav". Addresses that agree in those bits would share a name.
  static std::string sound_name(uint32_t address) { return "s" + std::to_string(address & 0xffff) + ".wav"; }

  // The first three values double as the view position that GetViewPosition returns.
  int32_t camera[6] = {};
  bool camera_locked = false;
  std::vector<std::vector<int32_t>> camera_sets;
  // Each rotation's point and three angles, as the scene handed them over.
  std::vector<std::array<int32_t, 6>> rotations;
  int frames = 0;
  int live_until = 0;  // the live-effect count is 1 until this many frames have run
  std::function<void(recomp::GuestContext&)> on_frame;
  std::vector<int32_t> modes;

  bool silent = false;
  std::set<std::string> failing_loads;
  std::set<int32_t> failing_frees;
  // Slots in use now; empty after a scene means that it freed all it loaded.
  std::set<int32_t> loaded;
  std::vector<Sound> loads;
  std::vector<Play> plays;
  std::vector<int32_t> frees;

  std::vector<Call> calls;
  // Keyed by the names in the spawner table; a name without an entry returns 1.
  std::map<std::string, uint32_t> spawner_result;

  // Starts away from bank 3, so GetBankText returns 0 until a scene selects that bank.
  int32_t bank = 1;
  std::vector<int32_t> bank_selects;
  std::set<int> missing_texts;
  uint8_t current_player = 0;
  int32_t multi_side = 0;
  uint32_t game_mode = 1;
  int32_t view_mode = 2;
};

}  // namespace game::exe::test
