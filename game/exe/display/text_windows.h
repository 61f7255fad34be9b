// Text windows: the buttons and labels of the menu-like screens. Up to 31
// screen rectangles, each with a text, a font, colours, a hit shape and a
// look: plain text, a picture with an active variant, or a framed button put
// together from end and middle pieces of the screen's window picture set.
// The active window is the one under the pointer or the one chosen with the
// focus keys; it is drawn in its active look and the screens read its number
// to learn which button the player means.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

inline constexpr uint32_t kTextWindowTable = 0x508bc0u;
inline constexpr int32_t kTextWindowCount = 31;  // windows 0..30
inline constexpr uint32_t kTextWindowSize = 119;

// TextWindow fields by offset. A descriptor, from which a window is opened,
// has the same layout.
inline constexpr uint32_t kWindowOpen = 0;            // int32: 1 open, 0 closed
inline constexpr uint32_t kWindowX = 4;               // int32
inline constexpr uint32_t kWindowY = 8;               // int32
inline constexpr uint32_t kWindowWidth = 12;          // int32
inline constexpr uint32_t kWindowHeight = 16;         // int32
inline constexpr uint32_t kWindowText = 20;           // 64 bytes, zero-terminated
inline constexpr uint32_t kWindowFont = 84;           // int32: font slot
inline constexpr uint32_t kWindowNormalColour = 88;   // 16-bit colours
inline constexpr uint32_t kWindowColour2 = 90;
inline constexpr uint32_t kWindowColour3 = 92;
inline constexpr uint32_t kWindowColour4 = 94;
inline constexpr uint32_t kWindowActiveColour = 96;
inline constexpr uint32_t kWindowHitShape = 98;       // byte
inline constexpr uint32_t kWindowStyle = 99;          // byte
inline constexpr uint32_t kWindowFirstFrame = 100;    // int32: -1 none
inline constexpr uint32_t kWindowPieceCount = 104;    // byte
inline constexpr uint32_t kWindowPressLook = 105;     // int32
inline constexpr uint32_t kWindowOnePiece = 109;      // byte
inline constexpr uint32_t kWindowAlign = 110;         // byte
inline constexpr uint32_t kWindowTextX = 111;         // int32
inline constexpr uint32_t kWindowTextY = 115;         // int32

inline constexpr uint32_t kWindowTextSize = 64;

// Hit shapes; any other value is never hit.
inline constexpr uint8_t kHitBox = 0;
inline constexpr uint8_t kHitCircle = 1;

// Looks; any other style draws nothing.
inline constexpr uint8_t kStyleReset = 2;   // a closed, reset window
inline constexpr uint8_t kStyleFramed = 3;  // framed button with text
inline constexpr uint8_t kStylePicture = 4; // picture button
inline constexpr uint8_t kStyleText = 6;    // text only

// From a window's first frame f: left end f, right end f + 1, middle f + 2,
// and the active look's left end f + 3, right end f + 4, middle f + 5. A
// picture button shows f, and f + 1 when active.
inline constexpr int32_t kFrameLeftEnd = 0;
inline constexpr int32_t kFrameRightEnd = 1;
inline constexpr int32_t kFrameMiddle = 2;
inline constexpr int32_t kFrameActiveLook = 3;

constexpr uint32_t text_window(int32_t n) {
  return kTextWindowTable + kTextWindowSize * static_cast<uint32_t>(n);
}

inline constexpr uint32_t kActiveTextWindow = 0x509a30u;       // int32: -1 none, -2 after a focus reset
inline constexpr uint32_t kHighlightedTextWindow = 0x509a34u;  // int32: last drawn active; -1 none
inline constexpr uint32_t kWindowPictureBlock = 0x508bb8u;     // memory block of the window picture set
inline constexpr uint32_t kWindowPictureSet = 0x508bbcu;       // guest address of the picture set
inline constexpr uint32_t kTextWindowWorkBlock = 0x509a38u;    // memory block held while set up

inline constexpr int32_t kNoTextWindow = -1;
inline constexpr int32_t kTextWindowFocusReset = -2;

inline constexpr uint32_t kTextWindowWorkSize = 5000;
inline constexpr uint32_t kTextWindowWorkName = 0x4c4240u;  // the work block's name

// ---- routines ----

// Resets every window and loads the window picture file; 1, or 0.
GUEST_ROUTINE(SetUpTextWindows, 0x43a720, Cdecl, int32_t(uint32_t picture_file));
// Closes every window and releases both blocks; 1, or 0.
GUEST_ROUTINE(FreeTextWindows, 0x43a7c0, Cdecl, int32_t());
// Closes and resets all 31 windows; no window is highlighted afterwards.
GUEST_ROUTINE(InitTextWindows, 0x43a830, Cdecl, void());
// Closes and resets window n; 1, or 0 for n outside 0..30.
GUEST_ROUTINE(ResetTextWindow, 0x43a860, Cdecl, int32_t(int32_t n));
// Opens window n from a descriptor of the window's layout; 1, or 0 for a bad
// n or a window already open.
GUEST_ROUTINE(OpenTextWindowFromDescriptor, 0x439e40, Cdecl, int32_t(int32_t n, uint32_t descriptor));
// Width of window n's pictures; frame width of its first frame.
GUEST_ROUTINE(GetTextWindowWidth, 0x43a9d0, Cdecl, int32_t(int32_t n));
GUEST_ROUTINE(GetTextWindowFrameWidth, 0x43aaa0, Cdecl, int32_t(int32_t n));
// Draws window n into the bitmap at `target`; 1, or 0 for a bad n.
GUEST_ROUTINE(DrawTextWindow, 0x43a030, Cdecl, int32_t(int32_t n, uint32_t target, int32_t pitch));
// The lowest-numbered open window the point hits, or -1.
GUEST_ROUTINE(FindHoveredTextWindow, 0x43a650, Cdecl, int32_t(int32_t mouse_x, int32_t mouse_y));
// Makes the window under the pointer active and redraws what changed; the
// active window or -1. *out_changed is 1 when a new window was highlighted.
GUEST_ROUTINE(UpdateTextWindows, 0x43a8b0, Cdecl,
              int32_t(int32_t mouse_x, int32_t mouse_y, uint32_t target, int32_t pitch, uint32_t out_changed));
// Redraws the highlighted window and window n, then makes n active.
GUEST_ROUTINE(SelectTextWindow, 0x43a970, Cdecl, void(int32_t n, uint32_t target, int32_t pitch));
// The focus keys: the next or previous open window becomes active; it, or -1.
GUEST_ROUTINE(FocusNextTextWindow, 0x43abb0, Cdecl, int32_t());
GUEST_ROUTINE(FocusPreviousTextWindow, 0x43ac10, Cdecl, int32_t());
// No window highlighted, the active window -2.
GUEST_ROUTINE(ResetTextWindowFocus, 0x43aad0, Cdecl, void());
GUEST_ROUTINE(CloseTextWindow, 0x43aaf0, Cdecl, void(int32_t n));
GUEST_ROUTINE(OpenTextWindow, 0x43ab30, Cdecl, void(int32_t n));
GUEST_ROUTINE(IsTextWindowOpen, 0x43ab50, Cdecl, int32_t(int32_t n));
// Guest address of window n's text field.
GUEST_ROUTINE(GetTextWindowText, 0x43ab70, Cdecl, uint32_t(int32_t n));
GUEST_ROUTINE(GetTextWindowStyle, 0x43ab90, Cdecl, uint32_t(int32_t n));
GUEST_ROUTINE(GetActiveTextWindow, 0x43ac70, Cdecl, int32_t());
// Moves an open window (a negative coordinate is left as it is); 1, or 0.
GUEST_ROUTINE(SetTextWindowPosition, 0x43ac80, Cdecl, int32_t(int32_t n, int32_t x, int32_t y));
// Writes an open window's position to two dwords; 1, or 0.
GUEST_ROUTINE(GetTextWindowPosition, 0x43acd0, Cdecl, int32_t(int32_t n, uint32_t out_x, uint32_t out_y));

}  // namespace game::exe
