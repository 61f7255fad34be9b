// Helpers shared by the scene tables' own files.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/scenes/scene_tables.h"

namespace game::exe {

// The address of a text or table of the game's image; stops the run when this
// build does not know it.
uint32_t scene_image(uint32_t SceneImageData::*field, const char* what);
// The engine's value B of a resource.
int32_t resource_value_b(recomp::GuestContext& ctx, int32_t handle);
// The C runtime's atoi over at most `limit` bytes of the text at `text`:
// leading blanks, an optional sign, decimal digits up to the first other
// character; 32-bit wrap-around.
int32_t guest_atoi(recomp::GuestContext& ctx, uint32_t text, uint32_t limit);
// strncmp over at most `limit` bytes of two guest texts: equal or not.
bool guest_texts_equal(recomp::GuestContext& ctx, uint32_t a, uint32_t b, uint32_t limit);

}  // namespace game::exe
