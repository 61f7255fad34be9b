// Routines of the animated sequences that other parts of the executable call.
// Each scene runs the game's frame loop inside the call and returns when it is
// over. Cell coordinates count by their low bytes.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// The scripted scenes at a cell; 7 and 8 answer 0 when they could not play.
GUEST_ROUTINE(PlayScriptSequence5, 0x411b00, Cdecl, int32_t(uint32_t x, uint32_t y, int32_t value));
GUEST_ROUTINE(PlayScriptSequence6, 0x411fb0, Cdecl, int32_t(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1));
GUEST_ROUTINE(PlayScriptSequence7, 0x4125d0, Cdecl, int32_t(uint32_t x, uint32_t y, int32_t a, int32_t b));
GUEST_ROUTINE(PlayScriptSequence8, 0x412a00, Cdecl, int32_t(uint32_t x, uint32_t y, int32_t a, int32_t b));
// Drops a scene object of the named model onto a free cell, then gives the
// cell terrain 2, the tag and the height; 0 outside the map.
GUEST_ROUTINE(PlayUnitPlacementSequence, 0x414550, Cdecl,
              int32_t(uint32_t x, uint32_t y, uint32_t tag, uint32_t model, int32_t height));
// Unit-loss scenes: the unit on the cell is removed and its loss counted; 0
// when the scene could not play.
GUEST_ROUTINE(PlayUnitLossSequence1, 0x4131c0, Cdecl, int32_t(uint32_t x, uint32_t y));
GUEST_ROUTINE(PlayUnitLossSequence2, 0x413560, Cdecl,
              int32_t(uint32_t x, uint32_t y, uint32_t a, uint32_t b, uint32_t c));
GUEST_ROUTINE(PlayUnitLossSequence3, 0x413a40, Cdecl, int32_t(uint32_t x, uint32_t y));
GUEST_ROUTINE(PlayUnitLossSequence4, 0x414000, Cdecl, int32_t(uint32_t x, uint32_t y, int32_t value));
GUEST_ROUTINE(PlayUnitLossSequence5, 0x414a70, Cdecl, int32_t(uint32_t x, uint32_t y, int32_t value, int32_t zero));
GUEST_ROUTINE(PlayUnitLossSequence6, 0x415110, Cdecl, int32_t(uint32_t x, int32_t y));
// PlayUnitLossSequence3 on every cell whose tag lies in lowest..highest.
GUEST_ROUTINE(PlayUnitLossSequence2Entry, 0x413500, Cdecl, int32_t(uint32_t lowest, uint32_t highest));

// The unit on (x0, y0) turns toward (tx, ty) and jumps.
GUEST_ROUTINE(PlayUnitTurnSequence, 0x411460, Cdecl, int32_t(uint32_t x0, uint32_t y0, uint32_t tx, uint32_t ty));
// The teleport from (x, y) to the exit.
GUEST_ROUTINE(PlayEffectFollowSequence3, 0x4164f0, Cdecl,
              int32_t(uint32_t x, uint32_t y, uint32_t exit_x, uint32_t exit_y, uint32_t unit));
// Effects over a wide box, then a kind-25 model in the rectangle, the camera
// following them.
GUEST_ROUTINE(PlayEffectFollowSequence, 0x415e90, Cdecl, int32_t(int32_t value));
GUEST_ROUTINE(PlayEffectFollowSequence2, 0x4160f0, Cdecl,
              int32_t(int32_t x0, int32_t y0, int32_t width, int32_t height, int32_t value));
// Places a unit of the type with no side on the cell instead of its scene object.
GUEST_ROUTINE(PlayUnitRelocationSequence, 0x4147d0, Cdecl, int32_t(uint32_t x, uint32_t y, int32_t type));
// Particles and models at the cell; `first` picks one of two sounds.
GUEST_ROUTINE(PlayUnitRemovalSequence, 0x4157b0, Cdecl, int32_t(uint32_t x, uint32_t y, int32_t first));
// Starts and frees the push sound.
GUEST_ROUTINE(PlayUnitSoundStart, 0x416470, Cdecl, int32_t());
GUEST_ROUTINE(PlayUnitSoundStop, 0x416a90, Cdecl, int32_t());


}  // namespace game::exe
