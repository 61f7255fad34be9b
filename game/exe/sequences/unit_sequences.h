// The scenes that place, remove, drop, follow, lift and carry units and
// objects on the map. Each runs the game's frame loop inside the call and
// returns when its scene is over: 1 when it was played (also when there was
// nothing to show), 0 after a failure. Cell coordinates count by their low
// bytes.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- placement of a new unit ----

// The unit on (x, y) sinks from `height` down onto its cell.
GUEST_ROUTINE(PlayScriptSequence5, 0x411b00, Cdecl, int32_t(uint32_t x, uint32_t y, int32_t height));
// The unit on (x2, y2) rises out of the ground at (x1, y1), leaves a model
// there and glides over to its own cell.
GUEST_ROUTINE(PlayScriptSequence6, 0x411fb0, Cdecl, int32_t(uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2));

// ---- unit losses ----

// The switches of PlayUnitLossSequence2 and PlayUnitLossSequence4 that turn
// a direction 0..3 into one cell step.
inline constexpr uint32_t kLineDirectionTable = 0x413a24u;
inline constexpr uint32_t kStrikeDirectionTable = 0x414348u;

// Every unit on the eight cells around (x, y) within 6400 of its height.
GUEST_ROUTINE(PlayUnitLossSequence1, 0x4131c0, Cdecl, int32_t(uint32_t x, uint32_t y));
// PlayUnitLossSequence3 on every cell whose byte +11 lies in low..high.
GUEST_ROUTINE(PlayUnitLossSequence3OnCellRange, 0x413500, Cdecl, int32_t(uint32_t low, uint32_t high));
// Every unit on the line from (x, y) in `direction` (0..3) up to terrain 2 or
// the edge; a cell whose byte +11 equals `a` only switches to `b`.
GUEST_ROUTINE(PlayUnitLossSequence2, 0x413560, Cdecl,
              int32_t(uint32_t x, uint32_t y, uint32_t direction, uint32_t a, uint32_t b));
// The first unit within 6 cells on each side of (x, y) along the axis the
// cell's byte +11 chooses (and flips).
GUEST_ROUTINE(PlayUnitLossSequence3, 0x413a40, Cdecl, int32_t(uint32_t x, uint32_t y));
// The first unit within 10 cells of (x, y) in `direction` (0..3).
GUEST_ROUTINE(PlayUnitLossSequence4, 0x414000, Cdecl, int32_t(uint32_t x, uint32_t y, uint32_t direction));
// The 3 x 3 block around (x, y) is cleared and sinks with its scene object
// and units; variant 0 or 1 picks the sound's level, others play none.
GUEST_ROUTINE(PlayUnitLossSequence5, 0x414a70, Cdecl,
              int32_t(uint32_t x, uint32_t y, int32_t frames, int32_t variant));
// As sequence 5 for every cell whose byte +11 holds `group`.
GUEST_ROUTINE(PlayUnitLossSequence6, 0x415110, Cdecl, int32_t(uint32_t group, int32_t frames));
// The units on (x, y) and its neighbours are removed (not counted as losses).
GUEST_ROUTINE(PlayUnitRemovalSequence, 0x4157b0, Cdecl, int32_t(uint32_t x, uint32_t y, int32_t first));

// ---- objects dropped, units emerging ----

// Drops the named scene object onto the free cell (x, y), then marks the
// cell: byte +11 = `mark`, terrain 2, ground height `height`.
GUEST_ROUTINE(PlayObjectDropSequence, 0x414550, Cdecl,
              int32_t(uint32_t x, uint32_t y, uint32_t mark, uint32_t name, int32_t height));
// By a draw of 0..14, for 0..2 only: the scene object at (x, y) gives way to
// a new unit of `type` with no owner.
GUEST_ROUTINE(PlayUnitEmergenceSequence, 0x4147d0, Cdecl, int32_t(uint32_t x, uint32_t y, int32_t type));

// ---- scenes that follow their effects ----

// One model flies in over the map; the camera and the volume follow it.
GUEST_ROUTINE(PlayEffectFollowSequence, 0x415e90, Cdecl, int32_t(int32_t view_mode));
// Up to `count` models fall onto random free cells of the rectangle.
GUEST_ROUTINE(PlayEffectFollowSequence2, 0x4160f0, Cdecl,
              int32_t(int32_t x0, int32_t y0, int32_t width, int32_t height, int32_t count));
// The unit's move from (x1, y1) to (x2, y2) through a column of particles.
GUEST_ROUTINE(PlayEffectFollowSequence3, 0x4164f0, Cdecl,
              int32_t(uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2, uint32_t unit));
// The looping unit-action sound, held in kUnitActionSoundSlot between the two.
GUEST_ROUTINE(PlayUnitSoundStart, 0x416470, Cdecl, int32_t());
GUEST_ROUTINE(PlayUnitSoundStop, 0x416a90, Cdecl, int32_t());
inline constexpr uint32_t kUnitActionSoundSlot = 0x4faed4u;  // int32: sound slot, -1 none

// ---- jump, lift and shift ----

// The unit on (x1, y1) jumps in an arc onto the ground object of (x2, y2).
GUEST_ROUTINE(PlayUnitJumpSequence, 0x411460, Cdecl, int32_t(uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2));
// Lifts (mode 0) or lowers (mode 1) the cell with its scene object, ground,
// decoration and unit by 800 a frame.
GUEST_ROUTINE(PlayScriptSequence7, 0x4125d0, Cdecl, int32_t(uint32_t x, uint32_t y, int32_t mode, int32_t frames));
// Carries the 3 x 3 block around (x, y) `cells` cells in `direction` (0..3).
GUEST_ROUTINE(PlayScriptSequence8, 0x412a00, Cdecl,
              int32_t(uint32_t x, uint32_t y, int32_t direction, int32_t cells));

}  // namespace game::exe
