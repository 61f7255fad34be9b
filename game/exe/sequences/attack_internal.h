// The attack-effect dispatcher's working state and its stages, shared by the
// attack_*.cpp files. Private to the sequences folder.
#pragma once

#include <cstdint>
#include <functional>

#include "cpu/routine.h"

namespace game::exe::attack {

using recomp::GuestContext;

// The four sound slots live in guest memory: the sound wrapper writes the
// loaded slot through its address.
inline constexpr uint32_t kClassSound = 0, kExtraSound = 4, kVoiceSound = 8, kTargetSound = 12;
inline constexpr uint32_t kSoundSlotBytes = 16;

// The unit type whose attacks make no attack model.
inline constexpr uint8_t kUnkillableType = 55;

// The dispatcher's working state for one call.
struct AttackContext {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int32_t cinematic = 0;
  uint32_t source_cell = 0, target_cell = 0;
  uint32_t source_ground = 0, target_ground = 0;
  uint32_t acting_unit = 0;  // 0: none
  int32_t attack_class = 0;
  int32_t attack_model_made = 0;
  // Set once the closing stage has handed the model to ReleaseUnitModel, so
  // that the failure end never releases it a second time.
  bool model_released = false;
  int32_t wait_for_effects = 1;
  int32_t target_count = 0;
  int32_t result_level = 0;
  int32_t impact_style = 0;
  uint32_t last_target_unit = 0;
  uint32_t sounds = 0;  // guest address of the four slots
  int32_t saved_text_bank = 0;

  int32_t sound(GuestContext& ctx, uint32_t which) const { return ctx.read_i32(sounds + which); }
};

// ---- shared helpers ----

// A unit's type record field, read only for a type inside the table (0
// for any other): the type byte comes from a unit record that a saved game
// fills, and a stray one would index past the type table.
uint8_t unit_type_byte(GuestContext& ctx, uint32_t unit, uint32_t field);
// A cell's ground object, or 0 when the cell has none.
uint32_t ground_of(GuestContext& ctx, uint32_t cell);
// Visits the map cells in storage order; the count is asked for again after
// every cell; the walk stops early when `visit` answers false.
void for_each_cell(GuestContext& ctx, const std::function<bool(uint32_t cell)>& visit);
// The body that entry `index` of a byte table selects in a jump table of
// `bodies` entries (code order); an index past the jump table stops the run.
uint32_t selected_body(GuestContext& ctx, uint32_t cases, uint32_t index, uint32_t bodies, uint32_t site);
// Logs a failed step.
void log_failure(GuestContext& ctx, const char* what);

// ---- stages; false means the dispatcher takes its failure end ----

bool move_camera(GuestContext& ctx, AttackContext& a);
bool scan_targets(GuestContext& ctx, AttackContext& a);
void load_sounds(GuestContext& ctx, AttackContext& a);
void launch(GuestContext& ctx, AttackContext& a);
bool play_impact(GuestContext& ctx, AttackContext& a);
bool play_target_results(GuestContext& ctx, AttackContext& a);
// The closing stage up to the freeing of the sounds; false on a fatal step.
bool close_attack(GuestContext& ctx, AttackContext& a);

}  // namespace game::exe::attack
