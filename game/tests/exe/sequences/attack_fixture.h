// Tests of the attack-effect dispatcher: the planted map of the map fixture
// with units, unit types and classes, the dispatcher's tables of the image
// laid out as the game's switches are, recording fakes for every spawner and
// stand-ins for the sounds, text banks, camera, model slots and map services.
// The frame step is a stand-in that counts frames, lowers the label fade in
// overlay mode 0 as the real one does and runs a per-frame hook.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <map>
#include <string>
#include <vector>

#include "exe/effects/effects.h"
#include "exe/engine_binding/camera.h"
#include "exe/net/network_session.h"
#include "exe/objects/objects_decl.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/sequences/sequences.h"
#include "exe/sequences/unit_sequences.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/random.h"
#include "exe/shell/text_banks.h"
#include "exe/units/unit_values.h"
#include "exe/units/units.h"
#include "sequences_fixture.h"

namespace game::exe::test {

class AttackTest : public SequenceTest {
 protected:
  static constexpr uint32_t kUnits = 0x0a100000u;
  static constexpr uint32_t kModelSlots = 0x0a200000u;
  static constexpr uint32_t kImageText = 0x0a300000u;
  static constexpr uint32_t kBankTexts = 0x0a310000u;
  static constexpr uint32_t kPath = 0x0a320000u;
  static constexpr uint32_t kTables = 0x0a330000u;
  static constexpr uint32_t kCaseBody = 0x40c000u;  // + 0x10 x body

  // The tables: target kinds, extra sounds, launch bodies, impact entries;
  // each byte table right behind its jump table.
  static constexpr uint32_t kKindCases = kTables;
  // The table groups have fixed offsets inside one block, so a group that grows must still end
  // before the next one starts. The extra-sound group has 16 bytes of jump table and 45 index
  // bytes, which ends at +0x13d, well short of the launch group at +0x300.
  static constexpr uint32_t kExtraCases = kTables + 0x100;
  static constexpr uint32_t kExtraIndex = kExtraCases + 4 * 4;
  static constexpr uint32_t kLaunchCases = kTables + 0x300;
  static constexpr uint32_t kLaunchIndex = kLaunchCases + 4 * kAttackLaunchBodies;
  static constexpr uint32_t kImpactCases = kTables + 0x500;
  static constexpr uint32_t kImpactIndex = kImpactCases + 4 * kAttackImpactEntries;

  AttackTest() {
    plant_map(8, 8);
    // The unit table is reached through a pointer held in guest memory, so planting kUnits there
    // makes the records written by place_unit the ones the code under test finds.
    plant32(kUnitTableBase, kUnits);
    SceneImageData& scene = scene_image_data();
    scene.model_slots = kModelSlots;

    SequenceImageData& data = sequence_image_data();
    uint32_t at = kImageText;
    // Hands out consecutive 32-byte slots and returns the address of the planted string. A text,
    // with its terminator, must fit in 32 bytes or the next one overwrites its tail.
    const auto text = [&](const std::string& s) {
      const uint32_t here = plant_cstr(at, s);
      at += 32;
      return here;
    };
    data.headline_format = text("%s %s %d %s");
    data.kind_one_label = text("miss");
    data.label_number_format = text("-%d");
    data.class_sound_format = text("%s.wav");
    for (int i = 0; i < 3; ++i) data.extra_sound_names[i] = text("extra" + std::string(1, char('A' + i)) + ".wav");
    for (int i = 0; i < 10; ++i) data.voice_names[i] = text("voice" + std::to_string(i + 1) + ".wav");
    data.launch_point_names[0] = text("gun1");
    data.launch_point_names[1] = text("gun2");
    data.summoned_unit_name = text("Summoned");
    data.target_sound_name = text("target.wav");
    data.view_threshold = at;
    // The threshold is a double read through an address, so it takes the slot after the last text.
    // With 21 texts of 32 bytes before it, that is kImageText + 0x2a0. Any text added later must
    // come before view_threshold is assigned.
    plant_f64(at, 5.0);

    // Kinds 0..3 by marks 90..93 in this order; no class has an extra sound
    // and every class is launched by row 26 and has impact entry 16 until a
    // test says otherwise.
    data.kind_cases = kKindCases;
    plant_cases(kKindCases, 4);
    data.extra_sound_cases = kExtraCases;
    plant_cases(kExtraCases, 4);
    // The three extra-sound bodies are the first three targets of the jump table, so an index byte
    // of 0, 1 or 2 leads to one of them. Byte 3 leads to the fourth target, which equals none of
    // the three and therefore means no extra sound.
    for (uint32_t i = 0; i < 3; ++i) data.extra_sound_bodies[i] = kCaseBody + 0x10 * i;
    for (uint32_t c = 0; c < 45; ++c) plant8(kExtraIndex + c, 3);
    data.launch_cases = kLaunchCases;
    plant_cases(kLaunchCases, 26);
    // Index bytes count from 0 while rows count from 1, so 25 here is row 26. The 46 bytes cover
    // attack classes 2 to 47.
    for (uint32_t c = 0; c < 46; ++c) plant8(kLaunchIndex + c, 25);
    data.impact_cases = kImpactCases;
    plant_cases(kImpactCases, 16);
    // Byte 15 is entry 16. The 40 bytes cover attack classes 7 to 46.
    for (uint32_t c = 0; c < 40; ++c) plant8(kImpactIndex + c, 15);

    for (int n = 0; n < 20; ++n) bank.push_back("bank" + std::to_string(n));
    stand_in(GetTextBank, [this](recomp::GuestContext&) { return text_bank; });
    // The comma chain logs the call, stores the bank and then yields 1 as the result. GetTextBank
    // reads the same field, so a test can check that the earlier bank is selected again at the
    // end.
    stand_in(SelectTextBank, [this](recomp::GuestContext&, int32_t b) { return note("SelectTextBank", b), text_bank = b, 1; });
    // Each number gets its own 0x100-byte buffer, so several texts can be in use at once. The
    // selected bank does not affect the text; only the journal shows which bank was active. A
    // number outside the list yields an empty string.
    stand_in(GetBankText, [this](recomp::GuestContext&, int32_t n) {
      const uint32_t here = kBankTexts + 0x100 * static_cast<uint32_t>(n);
      plant_cstr(here, n >= 0 && n < static_cast<int32_t>(bank.size()) ? bank[static_cast<size_t>(n)] : "");
      return here;
    });
    // Joins the directory number and the name, so directory 3 and "miss.wav" give "3/miss.wav".
    // All calls share one buffer, so a path is valid only until the next call.
    stand_in(BuildDataPath, [this](recomp::GuestContext& c, uint32_t dir, uint32_t name) {
      plant_cstr(kPath, std::to_string(dir) + "/" + read_text(c, name));
      return kPath;
    });
    // LoadSoundChecked below accepts no volume but this value, so a load succeeds only if the
    // caller passes the option word on.
    stand_in(GetOptionWord3, [](recomp::GuestContext&) { return -100; });
    stand_in(LoadSoundChecked, [this](recomp::GuestContext& c, uint32_t out, uint32_t path, int32_t kind,
                                      int32_t volume, int32_t level) {
      // The attempt is recorded before the checks, so the sounds list also holds loads that fail.
      // A failed load writes -1 to the out slot and returns 0; a good one writes the next slot
      // number, the first being 4, and returns 1.
      const std::string file = read_text(c, path);
      sounds.push_back(file + ":" + std::to_string(level));
      note("LoadSoundChecked");
      if (kind != 2 || volume != -100 || failing_sounds.count(file) != 0) {
        c.write32(out, 0xFFFFFFFFu);
        return 0;
      }
      c.write32(out, static_cast<uint32_t>(next_sound));
      return next_sound++, 1;
    });
    stand_in(PlaySoundChecked, [this](recomp::GuestContext&, int32_t slot, int32_t flags) {
      return note("PlaySoundChecked", slot, flags), 1;
    });
    stand_in(FreeSoundChecked, [this](recomp::GuestContext&, int32_t slot) { return note("FreeSoundChecked", slot), 1; });

    // The order matters: the frame is counted first, the mode is logged as it stood on entry, the
    // fade drops, and the hook runs last. On the first frame the hook therefore sees frames == 1
    // and the lowered fade, and a mode it sets shows up only in the next frame's entry.
    stand_in(StepFrame, [this](recomp::GuestContext& c) {
      ++frames;
      const int32_t mode = c.read_i32(kSequenceOverlayMode);
      note("StepFrame", mode);
      if (mode == 0) c.write32(kAttackLabelFade, static_cast<uint32_t>(c.read_i32(kAttackLabelFade) - 1));
      if (on_frame) on_frame();
    });
    // Time advances only through StepFrame. With the default of 1 the signal is off until one
    // frame has run and stays on after that; 0 would set it from the start.
    stand_in(GetEffectHitSignal, [this](recomp::GuestContext&) { return hit_after >= 0 && frames >= hit_after ? 1 : 0; });
    stand_in(GetLiveEffectCount, [this](recomp::GuestContext&) { return frames < live_until ? 3 : 0; });

    // The call is logged even when it is told to fail, and then neither the unit nor the slot
    // changes. On success the unit gets the slot number, and the slot becomes in use with a
    // nonzero controller and the current play_length. Changing play_length later does not alter a
    // slot already made.
    stand_in(CreateUnitModel, [this](recomp::GuestContext& c, int32_t slot, uint32_t unit, uint32_t kind) {
      note("CreateUnitModel", slot, unit_id(unit), kind);
      if (!model_made) return 0;
      c.write8(unit + kUnitModelSlotIndex, static_cast<uint8_t>(slot));
      plant32(kModelSlots + kModelSlotSize * static_cast<uint32_t>(slot) + kModelSlotInUse, 1);
      plant32(kModelSlots + kModelSlotSize * static_cast<uint32_t>(slot) + kModelSlotController, 0x777);
      plant_f32(kModelSlots + kModelSlotSize * static_cast<uint32_t>(slot) + kModelSlotLength, play_length);
      return 1;
    });
    // Logged as "UpdateModelSlot", so tests must search the journal for that name. This hook and
    // the two after it are installed directly, which is why the destructor resets them.
    GetPlaybackControl.install([this](recomp::GuestContext&, uint32_t) { return note("UpdateModelSlot"), 0x1234u; });
    PlaybackRestart.install([](recomp::GuestContext&, uint32_t) {});
    PlaybackRelease.install([](recomp::GuestContext&, uint32_t) {});
    stand_in(ReleaseUnitModel, [this](recomp::GuestContext&, uint32_t unit) {
      return note("ReleaseUnitModel", unit_id(unit)), 1;
    });

    stand_in(GetGameMode, [this](recomp::GuestContext&) { return game_mode; });
    stand_in(GetLocalGamePlayer, [this](recomp::GuestContext&) { return local_player; });
    stand_in(RandomReal, [this](recomp::GuestContext&, int32_t, int32_t) { return random_value; });
    // Steps along the longer planar axis: from (0,0,0) to (300,400,100) the divisor is 400, giving
    // dx 0.75 and dy 1.0, while dz is the rise over the planar length, 100 / 500 = 0.2. The points
    // must differ in x or y, because both divisors come from that distance.
    stand_in(GetLineStep, [](recomp::GuestContext& c, int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2,
                             int32_t z2, uint32_t dx, uint32_t dy, uint32_t dz, int32_t) {
      const double ax = x2 - static_cast<double>(x1), ay = y2 - static_cast<double>(y1);
      const double m = std::max(std::fabs(ax), std::fabs(ay));
      c.write_f64(dx, ax / m);
      c.write_f64(dy, ay / m);
      c.write_f64(dz, z2 == z1 ? 0.0 : (z2 - static_cast<double>(z1)) / std::hypot(ax, ay));
    });
    // Scales with the size class in the unit's type record, so a test that depends on size sets it
    // through type_record(): class 2 gives 320.
    stand_in(GetUnitSizeScaled, [this](recomp::GuestContext& c, uint32_t unit) {
      return 160 * c.read8(unit_type_record(c.read8(unit + kUnitTypeIndex)) + kTypeSizeClass);
    });
    // Returns one more than the height passed in, so a test can tell the adjusted height from the
    // original.
    stand_in(GetClearHeightAt, [this](recomp::GuestContext&, int32_t x, int32_t y, int32_t z) {
      return note("GetClearHeightAt", x, y, z), z + 1;
    });
    stand_in(MoveCameraToward, [this](recomp::GuestContext&, int32_t a, int32_t b, int32_t c2, int32_t d, int32_t e,
                                      int32_t f) { return note("MoveCameraToward", a, b, c2, d, e, f), 1; });
    stand_in(FocusCameraOnUnit, [this](recomp::GuestContext&, uint32_t x, uint32_t y, uint32_t a, uint32_t b,
                                       uint32_t c2, uint32_t d) { return note("FocusCameraOnUnit", x, y, a, b, c2, d), 1; });
    // The column is x / 100 and the row is projected_row unless row_at_x has an entry for exactly
    // this x. A point at x 1500 lands at column 15, row 50 by default. When projects is false the
    // result is 0 and the output is left untouched.
    stand_in(ProjectToScreen, [this](recomp::GuestContext& c, uint32_t point, uint32_t out) {
      note("ProjectToScreen", c.read_i32(point), c.read_i32(point + 4), c.read_i32(point + 8));
      if (!projects) return 0;
      c.write32(out, static_cast<uint32_t>(c.read_i32(point) / 100));
      const auto row = row_at_x.find(c.read_i32(point));
      c.write32(out + 4, static_cast<uint32_t>(row != row_at_x.end() ? row->second : projected_row));
      return 1;
    });
    stand_in(IsCellViewClear, [this](recomp::GuestContext&, uint32_t, uint32_t) { return view_clear; });
    stand_in(GetGameViewMode, [this](recomp::GuestContext&) { return view_mode; });

    stand_in(PlaceCellDecoration1, [this](recomp::GuestContext&, int32_t x, int32_t y, int32_t v, int32_t h) {
      note("PlaceCellDecoration1", x, y, v, h);
    });
    stand_in(PlaceCellDecoration2, [this](recomp::GuestContext&, int32_t x, int32_t y) { note("PlaceCellDecoration2", x, y); });
    stand_in(PlaceCellDecoration3, [this](recomp::GuestContext&, int32_t x, int32_t y) { note("PlaceCellDecoration3", x, y); });
    stand_in(GetCurrentPlayer, [](recomp::GuestContext&) { return uint8_t{2}; });
    stand_in(PlaceUnitNear, [this](recomp::GuestContext& c, uint32_t p, uint32_t type, uint32_t name, uint32_t,
                                   uint32_t, uint32_t x, uint32_t y, uint32_t force, uint32_t) {
      note("PlaceUnitNear", p, type, x, y, force);
      EXPECT_EQ(read_text(c, name), "Summoned");
      return 1;
    });
    stand_in(RecomputeUnitVisibility, [this](recomp::GuestContext&, uint32_t p) {
      return note("RecomputeUnitVisibility", p), visibility_result;
    });
    // Writes the same slot byte that CreateUnitModel sets, so later reads of the unit see the
    // change; the slot is cut to 8 bits.
    stand_in(SetUnitModelSlot, [this](recomp::GuestContext& c, uint32_t unit, uint32_t slot) {
      note("SetUnitModelSlot", unit_id(unit), slot);
      c.write8(unit + kUnitModelSlotIndex, static_cast<uint8_t>(slot));
    });
    stand_in(ReplaceUnitOnCell, [this](recomp::GuestContext&, uint32_t unit, uint32_t by, uint32_t mode) {
      return note("ReplaceUnitOnCell", unit_id(unit), unit_id(by), mode), 1u;
    });
    stand_in(SetInstanceState, [this](recomp::GuestContext&, int32_t id, uint32_t state) {
      return note("SetInstanceState", id, state), 1;
    });

    for (const auto& [name, address] : spawners()) {
      // The name is copied into the lambda because the list from spawners() is gone once the loop
      // ends, while the fake is called later.
      fake(address).does([this, name = name](recomp::GuestContext& c) {
        std::string line = name + "(";
        // Arguments start at esp + 4, past the return address. Seven are always logged, whatever
        // the spawner takes, so the trailing values may be unrelated stack contents. Compare
        // through spawned() with the spawner's real argument count.
        for (int i = 0; i < 7; ++i) line += (i ? "," : "") + std::to_string(c.read_i32(c.esp + 4 + 4 * i));
        journal.push_back(line + ")");
        c.eax = failing_spawners.count(name) != 0 ? 0 : 1;
      });
    }
  }
  // The image data and the playback hooks outlive the test object, and one hook holds a pointer to
  // it. Without these resets the next test would see stale addresses and could call into a
  // destroyed fixture.
  ~AttackTest() override {
    sequence_image_data() = {};
    scene_image_data() = {};
    GetPlaybackControl.reset();
    PlaybackRestart.reset();
    PlaybackRelease.reset();
  }

  // Pairs each spawner with the name used in the journal, in failing_spawners and in spawned(). A
  // spawner that the dispatcher newly calls needs an entry here to be faked and logged.
  static std::vector<std::pair<std::string, uint32_t>> spawners() {
    return {
        {"SpawnParticlesFromUnit", SpawnParticlesFromUnit.address},
        {"SpawnParticlesKind50AtCell", SpawnParticlesKind50AtCell.address},
        {"SpawnModelsKind20AtCell", SpawnModelsKind20AtCell.address},
        {"SpawnModelKind5AtCell", SpawnModelKind5AtCell.address},
        {"SpawnEffectKind13AtCell", SpawnEffectKind13AtCell.address},
        {"SpawnParticlesKind47AtCell", SpawnParticlesKind47AtCell.address},
        {"SpawnParticlesKind22TowardCell", SpawnParticlesKind22TowardCell.address},
        {"SpawnParticlesKind32FromUnit", SpawnParticlesKind32FromUnit.address},
        {"SpawnParticlesKind46FromUnit", SpawnParticlesKind46FromUnit.address},
        {"SpawnParticlesKind69FromUnit", SpawnParticlesKind69FromUnit.address},
        {"SpawnModelsKind15And11FromUnit", SpawnModelsKind15And11FromUnit.address},
        {"SpawnModelsKind12And1TowardCell", SpawnModelsKind12And1TowardCell.address},
        {"SpawnModelsKind61FromUnit", SpawnModelsKind61FromUnit.address},
        {"SpawnParticlesKind49FromUnit", SpawnParticlesKind49FromUnit.address},
        {"SpawnModelTowardCell", SpawnModelTowardCell.address},
        {"SpawnModelsKind6FromUnit", SpawnModelsKind6FromUnit.address},
        {"SpawnModelsKind77FromUnit", SpawnModelsKind77FromUnit.address},
        {"SpawnParticlesKind63And64FromUnit", SpawnParticlesKind63And64FromUnit.address},
        {"SpawnParticlesKind70And71FromUnit", SpawnParticlesKind70And71FromUnit.address},
        {"SpawnModelsKind1FromUnit", SpawnModelsKind1FromUnit.address},
        {"SpawnModelsKind38TowardCell", SpawnModelsKind38TowardCell.address},
        {"SpawnModelsKind11And15FromUnit", SpawnModelsKind11And15FromUnit.address},
        {"SpawnParticleRowKind50AtCell", SpawnParticleRowKind50AtCell.address},
        {"SpawnModelsKind8AtCell", SpawnModelsKind8AtCell.address},
        {"SpawnModelsKind24AtCell", SpawnModelsKind24AtCell.address},
        {"SpawnModelsKind72AtCell", SpawnModelsKind72AtCell.address},
        {"SpawnParticlesKind75AtCell", SpawnParticlesKind75AtCell.address},
        {"SpawnParticlesKind9AtCell", SpawnParticlesKind9AtCell.address},
        {"SpawnParticleAndModelKind51And34AtPoint", SpawnParticleAndModelKind51And34AtPoint.address},
        {"SpawnModelAndParticlesKind36And44AtCell", SpawnModelAndParticlesKind36And44AtCell.address},
        {"SpawnParticlesKind50TowardCell", SpawnParticlesKind50TowardCell.address},
        {"SpawnParticlesKind60TowardCell", SpawnParticlesKind60TowardCell.address},
        {"SpawnParticlesKind60AtCell", SpawnParticlesKind60AtCell.address},
        {"SpawnParticlesKind10AtCell", SpawnParticlesKind10AtCell.address},
        {"SpawnModelsKind3AtCell", SpawnModelsKind3AtCell.address},
        {"SpawnModelsKind5AroundCell", SpawnModelsKind5AroundCell.address},
        {"SpawnModelsKind17And43AtCell", SpawnModelsKind17And43AtCell.address},
        {"SpawnModelsKind18AtCell", SpawnModelsKind18AtCell.address},
        {"SpawnModelsKind18WithParticlesKind51AtCell", SpawnModelsKind18WithParticlesKind51AtCell.address},
    };
  }

  // A jump table of n distinct bodies in code order.
  void plant_cases(uint32_t table, uint32_t n) {
    // Bodies lie 0x10 apart, so entry 25 points to 0x40c190. The tables share these addresses:
    // equal positions in two tables hold the same body.
    for (uint32_t i = 0; i < n; ++i) plant32(table + 4 * i, kCaseBody + 0x10 * i);
  }
  // Takes a 1-based row and an attack class from 2 to 47. launch_row(9, 3) writes 2 into index
  // byte 7, which selects the third jump-table entry, body 0x40c020.
  void launch_row(int32_t attack_class, uint8_t row) { plant8(kLaunchIndex + static_cast<uint32_t>(attack_class - 2), row - 1); }
  void impact_entry(int32_t attack_class, uint8_t entry) {
    // Same scheme as launch_row, but the index starts at attack class 7 and runs to 46, so
    // impact_entry(9, 3) writes 2 into byte 2.
    plant8(kImpactIndex + static_cast<uint32_t>(attack_class - 7), entry - 1);
  }

  // A unit in use on its cell.
  uint32_t place_unit(uint32_t id, int32_t x, int32_t y, uint8_t owner, uint8_t type, uint8_t unit_class) {
    // Returns the guest address of the record. The id is stored as one byte and the instance is 40
    // + id, also one byte, so ids must stay at 215 or below for the instance not to wrap.
    const uint32_t u = kUnits + kUnitRecordSize * id;
    plant_cstr(u + kUnitName, "Unit" + std::to_string(id));
    plant8(u + kUnitInUse, 1);
    plant8(u + kUnitClassIndex, unit_class);
    plant8(u + kUnitCellX, static_cast<uint8_t>(x));
    plant8(u + kUnitCellY, static_cast<uint8_t>(y));
    plant8(u + kUnitId, static_cast<uint8_t>(id));
    plant8(u + kUnitOwner, owner);
    plant8(u + kUnitInstance, static_cast<uint8_t>(40 + id));
    plant8(u + kUnitTypeIndex, type);
    plant8(u + kUnitModelSlotIndex, 0);
    // The cell must name the unit as well, as the record alone does not make it the cell's
    // occupant. A second unit on the same cell takes over this entry, while the first record keeps
    // its coordinates.
    plant16(cell(x, y) + kCellOccupantId, static_cast<uint16_t>(id));
    return u;
  }
  uint32_t type_record(uint8_t type) { return unit_type_record(type); }
  int64_t unit_id(uint32_t unit) const { return unit == 0 ? -1 : (unit - kUnits) / kUnitRecordSize; }
  void mark(int32_t x, int32_t y, uint8_t value) { set_byte(x, y, kCellClass, value); }
  void class_sound(int32_t attack_class, const std::string& name) {
    // The name goes in without an extension, since the planted class sound format adds ".wav".
    plant_cstr(kUnitClassTable + kUnitClassSize * static_cast<uint32_t>(attack_class) + 37, name);
  }

  int32_t attack(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t cinematic = 0, int32_t number = -1) {
    return call(PlayAttackEffect, x1, y1, x2, y2, cinematic, number);
  }
  // Frames run with overlay mode `mode`.
  int frames_in(int32_t mode) const { return static_cast<int>(count_of("StepFrame(" + std::to_string(mode) + ")")); }
  // Matches whole entries, arguments included, unlike position(), which compares only the start.
  size_t count_of(const std::string& entry) const { return static_cast<size_t>(std::count(journal.begin(), journal.end(), entry)); }
  // Index of the first entry starting with `prefix`, or -1.
  int position(const std::string& prefix) const {
    // End the prefix with "(" to pin down one function, since "SpawnParticlesKind50" fits both the
    // AtCell and the TowardCell spawner. When comparing positions to prove an order, also check
    // for -1, which would otherwise pass as the earliest.
    for (size_t i = 0; i < journal.size(); ++i)
      if (journal[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    return -1;
  }

  // The calls of one spawner with their first n arguments, "(a,b,...)".
  std::vector<std::string> spawned(const std::string& name, int n) const {
    std::vector<std::string> out;
    for (const auto& e : entries(name)) {
      // Starts on the opening parenthesis and moves one separator per argument. For
      // "F(1,2,3,4,5,6,7)" and n = 2 it stops at the second comma, and "(1,2" plus ")" is
      // returned. n must be from 1 to 7, the number of logged arguments.
      size_t at = name.size();
      for (int i = 0; i < n && at != std::string::npos; ++i) at = e.find_first_of(",)", at + 1);
      out.push_back(e.substr(name.size(), at - name.size()) + ")");
    }
    return out;
  }

  std::vector<std::string> bank;
  std::vector<std::string> sounds;
  // Compared with the full built path, so entries need the directory number in front, as in
  // "3/miss.wav".
  std::set<std::string> failing_sounds;
  std::set<std::string> failing_spawners;
  std::function<void()> on_frame;
  int32_t text_bank = 1;
  int32_t next_sound = 4;
  // Nothing here sets this back between attacks, so hit_after and live_until count from the start
  // of the test. Before a second attack() in one test, reset it or raise those limits.
  int frames = 0;
  int hit_after = 1;     // the hit signal is set from this frame on; -1 never
  int live_until = 0;    // live effects until this frame
  bool model_made = true;
  float play_length = 0.0f;
  uint32_t game_mode = 1;
  int32_t local_player = -1;
  double random_value = 0.0;
  bool projects = true;
  int32_t projected_row = 50;
  std::map<int32_t, int32_t> row_at_x;  // rows of points at these x, in place of projected_row
  int32_t view_clear = 1;
  int32_t view_mode = 1;
  int32_t visibility_result = 1;
};

}  // namespace game::exe::test
