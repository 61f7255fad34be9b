// The mouse state: the position in window coordinates, a saved position for
// relative movement, three button bytes the screens' message handlers set,
// and the cursor. In software mode the Windows cursor is hidden and every
// screen draws a frame of the cursor picture set into its locked screen
// memory once a frame; in system mode (options word 8 = 3) Windows shows its
// arrow or cross and nothing is drawn.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/common/window_messages.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

inline constexpr uint32_t kMouseX = 0x511af8u;
inline constexpr uint32_t kMouseY = 0x511afcu;
inline constexpr uint32_t kSavedMouseX = 0x511b00u;
inline constexpr uint32_t kSavedMouseY = 0x511b04u;
inline constexpr uint32_t kLeftButton = 0x511b08u;   // uint8
inline constexpr uint32_t kRightButton = 0x511b09u;  // uint8
inline constexpr uint32_t kThirdButton = 0x511b0au;  // uint8
inline constexpr uint32_t kCursorPictureBlock = 0x511b0cu;
inline constexpr uint32_t kCursorKind = 0x511b10u;  // uint8: frame of the set, 255 none
inline constexpr uint32_t kCursorPalette = 0x511b12u;  // palette record, 1028 bytes
inline constexpr uint32_t kCursorPaletteBlock = 0x511f18u;
inline constexpr uint32_t kSystemCursorFlag = 0x511f1cu;
inline constexpr uint32_t kCursorVisible = 0x511f20u;
inline constexpr uint32_t kCursorTarget = 0x511f34u;  // screen memory drawn into; 0 none
inline constexpr uint32_t kCursorPitch = 0x511f38u;
// The cursor area, kept as left, right, top, bottom.
inline constexpr uint32_t kCursorClipLeft = 0x511f3cu;
inline constexpr uint32_t kCursorClipRight = 0x511f40u;
inline constexpr uint32_t kCursorClipTop = 0x511f44u;
inline constexpr uint32_t kCursorClipBottom = 0x511f48u;
inline constexpr uint32_t kSavedClipRect = 0x511f50u;  // RECT before the game started

inline constexpr uint8_t kNoCursor = 255;
inline constexpr uint8_t kCrossCursorKind = 10;  // system mode: the cross

// Texts of the game's file.
inline constexpr uint32_t kCursorPictureName = 0x4caf84u;  // in data directory 4
inline constexpr uint32_t kCursorPaletteName = 0x4caf5cu;  // in data directory 0

// Import slots (LoadCursorA's is the main window's).
inline constexpr uint32_t kGetClipCursorSlot = 0x525844u;
inline constexpr uint32_t kClipCursorSlot = 0x525840u;
inline constexpr uint32_t kGetCursorPosSlot = 0x5257e0u;
inline constexpr uint32_t kSetCursorPosSlot = 0x5257c0u;
inline constexpr uint32_t kSetCursorSlot = 0x5257bcu;

// ---- routines ----

// GetClipCursor into the saved rectangle; its result.
GUEST_ROUTINE(SaveCursorClip, 0x45ed30, Cdecl, uint32_t());
// Keeps the cursor area, clips the system cursor to it when full-screen,
// loads the cursor pictures and palette; software mode, kind 0. 1, or 0.
GUEST_ROUTINE(InitCursor, 0x45ed40, Cdecl, int32_t(int32_t left, int32_t top, int32_t right, int32_t bottom));
// Puts the system clip rectangle back and frees the cursor blocks; 1.
GUEST_ROUTINE(ShutdownCursor, 0x45ee60, Cdecl, int32_t());
GUEST_ROUTINE(SaveMousePosition, 0x45eed0, Cdecl, void());
// Back to the saved position, also for the system cursor.
GUEST_ROUTINE(RestoreMousePosition, 0x45eef0, Cdecl, void());
GUEST_ROUTINE(GetMouseX, 0x45ef10, Cdecl, int32_t());
GUEST_ROUTINE(GetMouseY, 0x45ef20, Cdecl, int32_t());
// Distance from the saved position.
GUEST_ROUTINE(MouseDeltaX, 0x45ef30, Cdecl, int32_t());
GUEST_ROUTINE(MouseDeltaY, 0x45ef40, Cdecl, int32_t());
// The system cursor's position made relative to the window's origin.
GUEST_ROUTINE(ReadMousePosition, 0x45ef50, Cdecl, void());
// SetCursorPos(x, y) as given, then ReadMousePosition.
GUEST_ROUTINE(SetMousePosition, 0x45ef90, Cdecl, void(int32_t x, int32_t y));
// The system cursor's position in screen coordinates.
GUEST_ROUTINE(ReadMouseScreenPosition, 0x45efb0, Cdecl, void());
// Store the byte and answer it.
GUEST_ROUTINE(SetLeftButton, 0x45efc0, Cdecl, uint8_t(uint8_t state));
GUEST_ROUTINE(SetRightButton, 0x45efd0, Cdecl, uint8_t(uint8_t state));
GUEST_ROUTINE(SetThirdButton, 0x45eff0, Cdecl, uint8_t(uint8_t state));
GUEST_ROUTINE(GetLeftButton, 0x45efe0, Cdecl, uint32_t());
GUEST_ROUTINE(GetRightButton, 0x45f000, Cdecl, uint32_t());
// The screen memory the next DrawCursor draws into; 1.
GUEST_ROUTINE(SetCursorTarget, 0x45f010, Cdecl, int32_t(uint32_t pixels, int32_t pitch));
// System mode: shows the cross for kind 10, else the arrow; 1. Software
// mode: kind below the frame count or 255 is kept, 1; else 0.
GUEST_ROUTINE(SetCursorKind, 0x45f030, Cdecl, int32_t(uint8_t kind));
// Kind 0, cursor shown, both buttons up.
GUEST_ROUTINE(ResetMouseButtons, 0x45f0c0, Cdecl, void());
// Draws the software cursor on the mouse position; 1 when drawn or kind
// 255, 0 when nothing may be drawn.
GUEST_ROUTINE(DrawCursor, 0x45f0f0, Cdecl, int32_t());
// Hides the Windows cursor in software mode or when hidden, else shows the
// cross (code 1) or the arrow; SetCursor's result.
GUEST_ROUTINE(ApplySystemCursor, 0x45f200, Cdecl, uint32_t(uint8_t code));
GUEST_ROUTINE(SetSystemCursorFlag, 0x45f260, Cdecl, int32_t(int32_t value));
GUEST_ROUTINE(SetCursorVisible, 0x45f270, Cdecl, void(int32_t visible));

}  // namespace game::exe
