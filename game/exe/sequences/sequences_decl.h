// Routines of the animated sequences that other parts of the executable call.
// Each scene runs the game's frame loop inside the call and returns when it is
// over. Cell coordinates count by their low bytes.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// Moves the camera toward the new eye and target frame by frame (at once when
// the eye's height changes by more than 32000).
GUEST_ROUTINE(MoveCameraToward, 0x40eee0, Cdecl,
              int32_t(int32_t eye_x, int32_t eye_y, int32_t eye_z, int32_t target_x, int32_t target_y,
                      int32_t target_z));
// Stores the four values into entry n (0..4) of the camera-flight table.
GUEST_ROUTINE(SetCameraFlightEntry, 0x416ed0, Cdecl,
              int32_t(int32_t n, int32_t a, int32_t b, int32_t c, int32_t d));
// The eye starts at (x, y, z), looks at the target for `frames` frames and
// moves by minus the step after each; then a closing sound and 30 frames. 1.
GUEST_ROUTINE(PlayScriptCameraSequence, 0x40f230, Cdecl,
              int32_t(int32_t eye_x, int32_t eye_y, int32_t eye_z, int32_t target_x, int32_t target_y,
                      int32_t target_z, int32_t frames, int32_t step_x, int32_t step_y, int32_t step_z));
// The scripted scenes at a cell; 7, 8 and 9 answer 0 when they could not play.
GUEST_ROUTINE(PlayScriptSequence1, 0x40ff30, Cdecl, int32_t(uint32_t x, uint32_t y, int32_t value));
GUEST_ROUTINE(PlayScriptSequence2, 0x410f10, Cdecl, int32_t(uint32_t x, uint32_t y));
GUEST_ROUTINE(PlayScriptSequence3, 0x411150, Cdecl, int32_t(uint32_t x, uint32_t y));
GUEST_ROUTINE(PlayScriptSequence4, 0x4112e0, Cdecl, int32_t(uint32_t x, uint32_t y));
GUEST_ROUTINE(PlayScriptSequence5, 0x411b00, Cdecl, int32_t(uint32_t x, uint32_t y, int32_t value));
GUEST_ROUTINE(PlayScriptSequence6, 0x411fb0, Cdecl, int32_t(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1));
GUEST_ROUTINE(PlayScriptSequence7, 0x4125d0, Cdecl, int32_t(uint32_t x, uint32_t y, int32_t a, int32_t b));
GUEST_ROUTINE(PlayScriptSequence8, 0x412a00, Cdecl, int32_t(uint32_t x, uint32_t y, int32_t a, int32_t b));
GUEST_ROUTINE(PlayScriptSequence9, 0x415c70, Cdecl, int32_t(uint32_t x, uint32_t y));
// Plays the sound of the 3D object nearest to the cell and waits for its end.
GUEST_ROUTINE(PlayCellObjectSound, 0x410da0, Cdecl, int32_t(uint32_t x, uint32_t y));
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
// Removes the cell's decoration in a scene, with the unit on (a, b) taking
// part (a = -1: none).
GUEST_ROUTINE(PlayDecorationRemovalSequence, 0x410a20, Cdecl, int32_t(uint32_t x, uint32_t y, int32_t a, int32_t b));

// One frame of a blocking sequence: pacing, one window message, the redraw.
GUEST_ROUTINE(StepFrame, 0x40b6f0, Cdecl, void());

// The sequences' overlay rectangle and text rectangle (left, top, width,
// height).
GUEST_ROUTINE(SetSequenceOverlayRects, 0x40b670, Cdecl,
              void(int32_t left, int32_t top, int32_t width, int32_t height));
GUEST_ROUTINE(SetSequenceTextRect, 0x40b6b0, Cdecl, void(int32_t left, int32_t top, int32_t width, int32_t height));
// Frees the sequence module's buffer block; 0 on failure.
GUEST_ROUTINE(ShutdownSequenceModule, 0x40b630, Cdecl, int32_t());

}  // namespace game::exe
