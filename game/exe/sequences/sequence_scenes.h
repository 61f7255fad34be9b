// The blocking scenes of the animated sequences: the camera approach and the
// checked sound calls every scene uses, the move-order steps, the camera
// flight of the mission preview, and the scenes at a cell (action and event
// texts, decoration removal, scene objects near a cell, short effects). Each
// scene runs the game's frame loop inside the call and returns when it is
// over. Cell coordinates count by their low bytes.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"
#include "exe/sequences/sequences.h"

namespace game::exe {

using namespace recomp;

// ---- shared values ----

inline constexpr uint32_t kSequenceSourceFile = 0x4c0d38u;  // the debug log's file word
inline constexpr int32_t kNoSoundSlot = -1;
inline constexpr uint32_t kSequenceSoundDirectory = 8;       // BuildDataPath directory
inline constexpr int32_t kSequenceSoundKind = 2;

// Overlay modes the scenes choose for the frames.
inline constexpr int32_t kOverlayStepView = 1;
inline constexpr int32_t kOverlayTextLine = 3;
inline constexpr int32_t kOverlayStatusOnly = 4;
inline constexpr int32_t kOverlayEventScene = 5;
inline constexpr int32_t kOverlayPreview = 6;

// The size of the one-line text of overlay mode 3 (kSequenceCaptionText).
inline constexpr uint32_t kOverlayTextSize = 128;

// Log messages of the checked sound calls (a second load message for some
// scenes' later sounds), and of a 3D instance whose state could not be set or
// whose position could not be read.
inline constexpr uint32_t kLogSoundLoad = 0x4c11a8u;
inline constexpr uint32_t kLogSoundLoadB = 0x4c11f0u;
inline constexpr uint32_t kLogSoundPlay = 0x4c0f6cu;
inline constexpr uint32_t kLogSoundFree = 0x4c0d90u;
inline constexpr uint32_t kLogInstanceState = 0x4c0e94u;
inline constexpr uint32_t kLogNoInstancePosition = 0x4c1250u;
// Log messages of failed spawns that several scenes share: the kind-18 model
// burst (the first unit-loss group logs it at a victim's failed particle
// burst as well) and the kind-60 particles.
inline constexpr uint32_t kLogModels18 = 0x4c0e2cu;
inline constexpr uint32_t kLogParticles60 = 0x4c0e48u;
inline constexpr uint32_t kLogParticles50 = 0x4c10a8u;
// A scene object or a decoration that could not be removed.
inline constexpr uint32_t kLogNotRemoved = 0x4c1524u;
inline constexpr uint32_t kLogDecorationNotRemoved = 0x4c1318u;
// A cell without a ground object, in the action scenes and the object-event
// scene.
inline constexpr uint32_t kLogNoActionGroundObject = 0x4c12a0u;

// Sound file names (data directory 8) that several scenes load: the camera
// ride's loop and end (also the shift sequence's loop and end sounds), the
// landing of a jump (also the drop's sound and the placement's settle sound)
// and an impact (also the placement's sound after the camera approach).
inline constexpr uint32_t kRideSound = 0x4c1278u;
inline constexpr uint32_t kRideEndSound = 0x4c1268u;
inline constexpr uint32_t kLandingSound = 0x4c1378u;
inline constexpr uint32_t kImpactSound = 0x4c13a8u;

// The camera approach jumps at once past this eye-height difference.
inline constexpr int32_t kCameraJumpHeight = 32000;

// ---- the move sound ----

inline constexpr uint32_t kMoveSoundNext = 0x4faebcu;      // which of the three plays next
inline constexpr uint32_t kMoveSoundSlots = 0x4faec0u;     // three slot variables
inline constexpr uint32_t kMoveSoundInterval = 0x4faeccu;
inline constexpr uint32_t kMoveSoundCounter = 0x4faed0u;
inline constexpr int32_t kMoveSoundSlotCount = 3;
// The unit type's move sound: a byte per type picks an entry of the jump table.
inline constexpr uint32_t kMoveSoundTypeBytes = 0x40e938u;
inline constexpr uint32_t kMoveSoundJumpTable = 0x40e8f4u;
inline constexpr uint32_t kMoveSoundTypeCount = 69;
inline constexpr uint32_t kMoveSoundNameSize = 128;

// ---- the camera flight ----

inline constexpr uint32_t kCameraFlightTable = 0x4fcbe8u;
inline constexpr uint32_t kCameraFlightEntrySize = 140;
inline constexpr int32_t kCameraFlightEntries = 5;
inline constexpr int32_t kCameraFlightMaxPoints = 9;
inline constexpr uint32_t kFlightPointCount = 0;
inline constexpr uint32_t kFlightCursor = 4;
inline constexpr uint32_t kFlightPoints = 8;     // x, y, z per point, 12 bytes
inline constexpr uint32_t kFlightLookAt = 128;   // x, y, z
inline constexpr int32_t kFlightScale = 16;
// A flight segment that has not arrived after this many frames ends the flight.
inline constexpr int32_t kFlightSegmentFrameLimit = 3000;

// The preview's frame picture (also the display page's background between
// missions) and the mission file's format.
inline constexpr uint32_t kFlyoverMissionFormat = 0x4c1710u;
inline constexpr uint32_t kFlyoverPicture = 0x4c16ecu;

// ---- the camera approach and the checked sound calls ----

// Moves the camera toward the new eye and target frame by frame (at once when
// the eye's height changes by more than 32000). 1.
GUEST_ROUTINE(MoveCameraToward, 0x40eee0, Cdecl,
              int32_t(int32_t eye_x, int32_t eye_y, int32_t eye_z, int32_t target_x, int32_t target_y,
                      int32_t target_z));
// LoadSoundSlot, PlaySoundSlot and FreeSoundSlot with their failures logged;
// 1, or 0.
GUEST_ROUTINE(LoadSoundChecked, 0x4176c0, Cdecl,
              int32_t(uint32_t slot_var, uint32_t path, int32_t kind, int32_t volume, int32_t level));
GUEST_ROUTINE(PlaySoundChecked, 0x417710, Cdecl, int32_t(int32_t slot, uint32_t flags));
GUEST_ROUTINE(FreeSoundChecked, 0x417750, Cdecl, int32_t(int32_t slot));
// The eye starts at (x, y, z), looks at the target for `frames` frames and
// moves by minus the step after each; then a closing sound and 30 frames. 1.
GUEST_ROUTINE(PlayScriptCameraSequence, 0x40f230, Cdecl,
              int32_t(int32_t eye_x, int32_t eye_y, int32_t eye_z, int32_t target_x, int32_t target_y,
                      int32_t target_z, int32_t frames, int32_t step_x, int32_t step_y, int32_t step_z));

// ---- the walk of a unit ----

// Loads the unit type's move sound three times and stores its play interval
// (also through `interval_out`); 1, or 0.
GUEST_ROUTINE(LoadMoveSounds, 0x40e640, Cdecl, int32_t(uint32_t unit, uint32_t interval_out));
// Plays the next of the three; 1, or 0.
GUEST_ROUTINE(PlayMoveSound, 0x40e980, Cdecl, int32_t());
// Frees the three; 1, or 0 when a free failed.
GUEST_ROUTINE(FreeMoveSounds, 0x40e9e0, Cdecl, int32_t());
// Six frames of the camera riding from cell 1 toward cell 2 looking at cell 3.
GUEST_ROUTINE(PlayMoveCameraStep, 0x40ea30, Cdecl,
              int32_t(uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2, uint32_t x3, uint32_t y3, int32_t height));
// Six frames of the unit's instance gliding toward the cell.
GUEST_ROUTINE(PlayMoveInstanceStep, 0x40ebb0, Cdecl, int32_t(uint32_t unit, uint32_t x, uint32_t y));
// Turns the camera onto the unit.
GUEST_ROUTINE(FollowMovingUnit, 0x40edb0, Cdecl, int32_t(uint32_t unit));

// ---- the camera flight and the mission flyover ----

// Selector 0 starts entry n (0..4) with the look-at point (a, b, c), selector
// 1 adds the eye point (a, b, c); script units. 1, or 0.
GUEST_ROUTINE(SetCameraFlightEntry, 0x416ed0, Cdecl,
              int32_t(int32_t n, int32_t selector, int32_t a, int32_t b, int32_t c));
// Selector 0 gives the look-at point and rewinds, selector 1 the next point
// and whether it is the last; 1, or 0.
GUEST_ROUTINE(GetCameraFlightEntry, 0x4173e0, Cdecl,
              int32_t(int32_t n, int32_t selector, uint32_t x_out, uint32_t y_out, uint32_t z_out, uint32_t last_out));
// Flies entry 0 in the preview window until near its last point or a key; 1,
// or 0 when it has no point.
GUEST_ROUTINE(PlayCameraFlight, 0x417000, Cdecl, int32_t());
// Loads the named mission, shows the preview frame and flies its camera; 1,
// or 0.
GUEST_ROUTINE(PlayMissionFlyover, 0x417510, Cdecl, int32_t(uint32_t mission_name));

// ---- action scenes with an event text ----

// Unit-action scenes at the unit on (x, y); 1, or 0 on failure. Kind: the
// malfunction outcome (1 blown up, 2 and 3 jammed).
GUEST_ROUTINE(PlayActionSequence1, 0x40f420, Cdecl, int32_t(uint32_t x, uint32_t y, uint32_t kind));
// Camera move, sound and a model effect on the cell.
GUEST_ROUTINE(PlayActionSequence2, 0x40f8f0, Cdecl, int32_t(uint32_t x, uint32_t y));
// The heal scene.
GUEST_ROUTINE(PlayActionSequence3, 0x40fbe0, Cdecl, int32_t(uint32_t x, uint32_t y, int32_t amount));
// The script's scene at a cell with the script's word as its line.
GUEST_ROUTINE(PlayScriptSequence1, 0x40ff30, Cdecl, int32_t(uint32_t x, uint32_t y, int32_t value));
// The promotion scene of `levels` levels.
GUEST_ROUTINE(PlayActionSequence4, 0x410190, Cdecl, int32_t(uint32_t x, uint32_t y, int32_t levels));
// A unit stops being ready to fire.
GUEST_ROUTINE(PlayActionSequence5, 0x4104a0, Cdecl, int32_t(uint32_t unit));

// ---- the decoration removal ----

// Removes the cell's decoration in a scene, with the unit on (a, b) taking
// part (a = -1: none, -2: no frames).
GUEST_ROUTINE(PlayDecorationRemovalSequence, 0x410a20, Cdecl, int32_t(uint32_t x, uint32_t y, int32_t a, int32_t b));

// ---- scenes at the scene object nearest a cell ----

// The event scene at the object of (nx, ny), named by two character codes.
GUEST_ROUTINE(PlayObjectEventSequence, 0x410780, Cdecl,
              int32_t(uint32_t x, uint32_t y, uint32_t nx, uint32_t ny, int32_t c1, int32_t c2));
// Plays the sound of the 3D object nearest to the cell and waits for its end.
GUEST_ROUTINE(PlayCellObjectSound, 0x410da0, Cdecl, int32_t(uint32_t x, uint32_t y));
// The scripted scenes at a cell; 0 when they could not play.
GUEST_ROUTINE(PlayScriptSequence2, 0x410f10, Cdecl, int32_t(uint32_t x, uint32_t y));
GUEST_ROUTINE(PlayScriptSequence3, 0x411150, Cdecl, int32_t(uint32_t x, uint32_t y));
GUEST_ROUTINE(PlayScriptSequence4, 0x4112e0, Cdecl, int32_t(uint32_t x, uint32_t y));
// The scene object of the cell slides one cell in direction 0..3.
GUEST_ROUTINE(PlayActionSequence6, 0x414360, Cdecl, int32_t(uint32_t cell, int32_t direction));
// One of two animations (variant 0 or 1) of the object nearest (nx, ny).
GUEST_ROUTINE(PlayActionSequence8, 0x416ad0, Cdecl,
              int32_t(uint32_t nx, uint32_t ny, int32_t variant, uint32_t x, uint32_t y));

// ---- short effect scenes ----

// The scene object at the running script command's cell sinks while every
// marked cell bursts; the two values are not read.
GUEST_ROUTINE(PlayScriptSequence9, 0x415c70, Cdecl, int32_t(uint32_t x, uint32_t y));
// A unit lost on a teleport entrance.
GUEST_ROUTINE(PlayActionSequence7, 0x416840, Cdecl, int32_t(uint32_t x, uint32_t y));
// Particles with a sound at (nx, ny); the last two values are not read.
GUEST_ROUTINE(PlayActionSequence9, 0x416cf0, Cdecl, int32_t(uint32_t nx, uint32_t ny, uint32_t x, uint32_t y));
GUEST_ROUTINE(PlayActionSequence10, 0x416de0, Cdecl, int32_t(uint32_t x, uint32_t y));

}  // namespace game::exe
