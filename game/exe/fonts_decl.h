// What other parts of the executable use of the bitmap fonts: a font slot
// draws into the bitmap its target names.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "module.h"

namespace game::exe {

using namespace recomp;

// The slot of standard font n (0 or 1); -1 for another n.
GUEST_ROUTINE(GetFont, 0x439e20, Cdecl, int32_t(int32_t n));
// Points the slot at a bitmap: its first byte and row pitch; 1, or 0 for a bad or free slot.
GUEST_ROUTINE(SetFontTarget, 0x439be0, Cdecl, int32_t(int32_t slot, uint32_t target, int32_t pitch));
// Draws `text` at (x, y) in four colours; alignment 0 left, 1 centred, 2
// right. The fifth argument is not read. 1, or 0 for a bad slot or no text.
GUEST_ROUTINE(DrawFontText, 0x439610, Cdecl,
              int32_t(int32_t slot, uint32_t text, int32_t x, int32_t y, uint32_t reserved, uint32_t colour1,
                      uint32_t colour2, uint32_t colour3, uint32_t colour4, int32_t alignment));

}  // namespace game::exe
