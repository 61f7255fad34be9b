// Helpers shared by the between-mission screen's source files.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/between_missions/prep_screen.h"

namespace game::exe::prep {

using namespace recomp;

inline int32_t word(GuestContext& ctx, uint32_t at) { return ctx.read_i32(at); }
inline void set(GuestContext& ctx, uint32_t at, int32_t value) { ctx.write32(at, static_cast<uint32_t>(value)); }

// The map view, bounds included on all four sides (x 65..583, y 57..363).
constexpr bool inside_view(int32_t x, int32_t y) {
  return x >= kPrepViewLeft && x <= kPrepViewLeft + kPrepViewAcross && y >= kPrepViewTop &&
         y <= kPrepViewTop + kPrepViewDown;
}

// The screen is set up once its entry read the data file and loaded the menu
// kit; before that nothing of it may be drawn or run.
bool ready(GuestContext& ctx);

// Frees the memory block the word names, reporting a refused free.
void free_block(GuestContext& ctx, uint32_t index_word);

// Frees the sound slot the word holds; the word keeps the slot's number. A
// word naming no loaded sound counts as freed: the sound refuses to free such
// a slot while sound is on, which would leave a page whose sound failed to
// load with no way out. False when a loaded sound could not be freed.
bool free_sound(GuestContext& ctx, uint32_t slot_word);

}  // namespace game::exe::prep
