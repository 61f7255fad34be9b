// The players' password prompt (screen state 8): sets the current player's
// password (mode 0) on the way to the save and load overlay, or checks it
// (mode 2) before a four-player game's turn; a wrong password shows its
// message (mode 1) until the next key or press.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"
#include "exe/screens/screens.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

inline constexpr uint32_t kPasswordScreenMode = 0x512fe4u;
inline constexpr uint32_t kPasswordLine = 0x512ab0u;  // the entered line, with the cursor mark while armed
inline constexpr uint32_t kPasswordLineSize = 288;  // up to the picture word at 0x512bd0
inline constexpr uint32_t kPasswordPicture = 0x512bd0u;
inline constexpr uint32_t kPasswordColourTable = 0x512bd4u;
inline constexpr uint32_t kPasswordPalette = 0x512bd8u;
inline constexpr uint32_t kPasswordBackdrop = 0x512fdcu;
inline constexpr uint32_t kPasswordBoxX = 0x4cb1ecu;  // the prompt's origin (game data)
inline constexpr uint32_t kPasswordBoxY = 0x4cb1f0u;
inline constexpr int32_t kPasswordLongest = 25;              // the player text holds 25 bytes
// The character every typed character of the line is shown as.
inline constexpr uint8_t kPasswordMaskGlyph = '*';

// ---- routines ----

// Enter routine of state 8: texts, picture, palette, a copy of the screen,
// and the line editor armed; 1, or 0.
GUEST_ROUTINE(EnterPasswordScreen, 0x462440, Cdecl, int32_t());
// Frees what the entry took; 1.
GUEST_ROUTINE(LeavePasswordScreen, 0x4626e0, Cdecl, int32_t());
// DrawPasswordScreen; 1. The prompt's redraw routine.
GUEST_ROUTINE(RedrawPasswordScreen, 0x462790, Cdecl, int32_t());
// Draws and presents one frame; 1.
GUEST_ROUTINE(DrawPasswordScreen, 0x4627a0, Cdecl, int32_t());
GUEST_ROUTINE(PasswordScreenHandler, 0x462a50, Cdecl,
              int32_t(uint32_t message, uint32_t code, uint32_t wparam, uint32_t lparam));
// SetPasswordScreenMode, the mode the prompt opens in, is set by the screens
// that switch to it and declared with the screen state machine
// (screens/screens.h).

}  // namespace game::exe
