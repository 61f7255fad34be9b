// The options panel every 2D screen carries: eight controls along the bottom
// of the 640 x 480 screen, drawn only while the mouse is in the strip (y 450
// and below), with a one-line hint over the control under the mouse. A click
// steps one option word forward or backward and applies it at once.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

inline constexpr uint32_t kOptionsPaletteBlock = 0x5129b8u;
inline constexpr uint32_t kOptionsPictureBlock = 0x5129bcu;
inline constexpr uint32_t kClickSoundSlot = 0x5129c0u;
inline constexpr uint32_t kOptionsPanelPalette = 0x5125b4u;  // palette record, 1028 bytes

inline constexpr int32_t kOptionsStripTop = 450;
inline constexpr int32_t kOptionsControlCount = 8;
inline constexpr int32_t kOptionsDisabledFrame = 26;

// Step directions.
inline constexpr uint8_t kStepBackward = 0;
inline constexpr uint8_t kStepForward = 1;
inline constexpr uint8_t kStepApply = 2;

// Texts of the game's file.
inline constexpr uint32_t kClickSoundName = 0x4c1730u;      // in data directory 8
inline constexpr uint32_t kOptionsPictureName = 0x4cb0ecu;  // in data directory 4
inline constexpr uint32_t kOptionsPaletteName = 0x4cb0e0u;  // in data directory 0

// Case tables of HandleOptionsPanel and DrawOptionsHint in the image.
inline constexpr uint32_t kOptionsMessageCases = 0x4606a4u;   // messages 0x201..0x206
inline constexpr uint32_t kOptionsForwardCases = 0x4606bcu;   // controls 0..7
inline constexpr uint32_t kOptionsBackwardCases = 0x4606dcu;  // controls 0..7
inline constexpr uint32_t kOptionsHintCases = 0x460eacu;      // controls 0..7


// ---- routines ----

// Loads the click sound, the panel pictures and palette, then the options
// (file or defaults), and applies the music and effect volumes; 1, or 0.
GUEST_ROUTINE(InitOptionsPanel, 0x460020, Cdecl, int32_t());
// Frees the click sound and the panel blocks; 1.
GUEST_ROUTINE(FreeOptionsPanel, 0x460250, Cdecl, int32_t());
// Offered every message of a 2D screen first: a mouse click on a control
// steps it and writes its index to *result (else -1). Always 0.
GUEST_ROUTINE(HandleOptionsPanel, 0x460520, Cdecl,
              int32_t(uint32_t message, uint32_t wparam, uint32_t lparam, uint32_t result));
// The band under the mouse in the strip, 0..17 (controls are 0..7), or -1.
GUEST_ROUTINE(HitTestOptionsPanel, 0x460700, Cdecl, int32_t());
// Word 0: the stereo sign of interface sounds.
GUEST_ROUTINE(ToggleSoundOption, 0x460990, Cdecl, void());
// Word 1: the music volume given to the mixer.
GUEST_ROUTINE(SetMusicVolumeOption, 0x460a10, Cdecl, void(uint8_t direction));
// Word 3: the effect volume.
GUEST_ROUTINE(ToggleOptionE, 0x460b10, Cdecl, void(uint8_t direction));
// Word 5: the unit-sound volume.
GUEST_ROUTINE(ToggleOptionF, 0x460c30, Cdecl, void(uint8_t direction));
// Word 8, which also chooses the system cursor.
GUEST_ROUTINE(ToggleOptionB, 0x460820, Cdecl, void(uint8_t direction));
// Word 9.
GUEST_ROUTINE(ToggleOptionC, 0x460900, Cdecl, void(uint8_t direction));
// Word 7.
GUEST_ROUTINE(ToggleOptionD, 0x460740, Cdecl, void());
// Word 6: the difficulty level.
GUEST_ROUTINE(ToggleOptionA, 0x460780, Cdecl, void(uint8_t direction));
// Draws the strip into the screen memory while the mouse is in it.
GUEST_ROUTINE(DrawOptionsPanel, 0x460ed0, Cdecl, void(uint32_t pixels, int32_t pitch));
// Draws the hint of the control under the mouse with `font`.
GUEST_ROUTINE(DrawOptionsHint, 0x460d30, Cdecl, void(uint32_t pixels, int32_t pitch, int32_t font));

}  // namespace game::exe
