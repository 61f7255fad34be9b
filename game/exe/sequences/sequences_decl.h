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
// The scripted scenes at a cell; 9 answers 0 when it could not play.
GUEST_ROUTINE(PlayScriptSequence1, 0x40ff30, Cdecl, int32_t(uint32_t x, uint32_t y, int32_t value));
GUEST_ROUTINE(PlayScriptSequence2, 0x410f10, Cdecl, int32_t(uint32_t x, uint32_t y));
GUEST_ROUTINE(PlayScriptSequence3, 0x411150, Cdecl, int32_t(uint32_t x, uint32_t y));
GUEST_ROUTINE(PlayScriptSequence4, 0x4112e0, Cdecl, int32_t(uint32_t x, uint32_t y));
GUEST_ROUTINE(PlayScriptSequence9, 0x415c70, Cdecl, int32_t(uint32_t x, uint32_t y));
// Plays the sound of the 3D object nearest to the cell and waits for its end.
GUEST_ROUTINE(PlayCellObjectSound, 0x410da0, Cdecl, int32_t(uint32_t x, uint32_t y));
// Removes the cell's decoration in a scene, with the unit on (a, b) taking
// part (a = -1: none).
GUEST_ROUTINE(PlayDecorationRemovalSequence, 0x410a20, Cdecl, int32_t(uint32_t x, uint32_t y, int32_t a, int32_t b));

// The attack's visual and sound sequence from cell (x1, y1) to (x2, y2);
// 1, or 0 on failure.
GUEST_ROUTINE(PlayAttackEffect, 0x40bd70, Cdecl,
              int32_t(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t follow_up, int32_t score));
// The overlay mode StepFrame draws (dword); SetSequenceOverlayMode stores it.
inline constexpr uint32_t kSequenceOverlayMode = 0x4fae80u;

// Unit-action scenes at the unit on (x, y); 1, or 0 on failure. Kind: the
// malfunction outcome (1 blown up, 2 and 3 jammed).
GUEST_ROUTINE(PlayActionSequence1, 0x40f420, Cdecl, int32_t(uint32_t x, uint32_t y, uint32_t kind));
// Camera move, sound and a model effect on the cell.
GUEST_ROUTINE(PlayActionSequence2, 0x40f8f0, Cdecl, int32_t(uint32_t x, uint32_t y));
// The heal scene.
GUEST_ROUTINE(PlayActionSequence3, 0x40fbe0, Cdecl, int32_t(uint32_t x, uint32_t y, int32_t amount));
// The promotion scene of `levels` levels.
GUEST_ROUTINE(PlayActionSequence4, 0x410190, Cdecl, int32_t(uint32_t x, uint32_t y, int32_t levels));
// A unit stops being ready to fire.
GUEST_ROUTINE(PlayActionSequence5, 0x4104a0, Cdecl, int32_t(uint32_t unit));
// The scene object of the cell slides one cell in direction 0..3.
GUEST_ROUTINE(PlayActionSequence6, 0x414360, Cdecl, int32_t(uint32_t cell, int32_t direction));
// A unit lost on a teleport entrance.
GUEST_ROUTINE(PlayActionSequence7, 0x416840, Cdecl, int32_t(uint32_t x, uint32_t y));
// One of two animations (variant 0 or 1) of the object nearest (nx, ny).
GUEST_ROUTINE(PlayActionSequence8, 0x416ad0, Cdecl,
              int32_t(uint32_t nx, uint32_t ny, int32_t variant, uint32_t x, uint32_t y));
// Particles with a sound at (nx, ny).
GUEST_ROUTINE(PlayActionSequence9, 0x416cf0, Cdecl, int32_t(uint32_t nx, uint32_t ny, uint32_t x, uint32_t y));
GUEST_ROUTINE(PlayActionSequence10, 0x416de0, Cdecl, int32_t(uint32_t x, uint32_t y));
// The event scene at the object of (nx, ny), named by two character codes.
GUEST_ROUTINE(PlayObjectEventSequence, 0x410780, Cdecl,
              int32_t(uint32_t x, uint32_t y, uint32_t nx, uint32_t ny, int32_t c1, int32_t c2));

// The walk of a unit: the camera following it, its step sounds, one step
// shown by the camera or by the instance.
GUEST_ROUTINE(FollowMovingUnit, 0x40edb0, Cdecl, int32_t(uint32_t unit));
GUEST_ROUTINE(LoadMoveSounds, 0x40e640, Cdecl, int32_t(uint32_t unit, uint32_t word_out));
GUEST_ROUTINE(FreeMoveSounds, 0x40e9e0, Cdecl, int32_t());
GUEST_ROUTINE(PlayMoveCameraStep, 0x40ea30, Cdecl,
              int32_t(uint32_t x, uint32_t y, uint32_t nx, uint32_t ny, uint32_t tx, uint32_t ty, int32_t height));
GUEST_ROUTINE(PlayMoveInstanceStep, 0x40ebb0, Cdecl, int32_t(uint32_t unit, uint32_t nx, uint32_t ny));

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
