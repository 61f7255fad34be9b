// The display state: the one 640 x 480 picture every 2D screen draws into,
// which lives in a GDI DIB section (mode 0), in the DirectDraw back surface at
// 8 or 16 bits per pixel (modes 1 and 2) or in the Glide frame buffer behind
// the engine library (mode 3). The set-up is chosen by a display kind at
// start-up; drawing code locks the screen for a pixel pointer and a pitch,
// draws, unlocks and presents, and never needs to know which device is
// behind the picture.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/display/options.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

// DisplayState.
inline constexpr uint32_t kDisplayOriginY = 0x512a4cu;  // window origin in screen coordinates
inline constexpr uint32_t kDisplayOriginX = 0x512a50u;
inline constexpr uint32_t kDisplayWidth = 0x512a54u;
inline constexpr uint32_t kDisplayHeight = 0x512a58u;
inline constexpr uint32_t kDisplayFullScreen = 0x512a5cu;
inline constexpr uint32_t kDisplayBytesPerPixel = 0x512a60u;  // byte
inline constexpr uint32_t kDisplayFrameCount = 0x512a64u;     // frames presented in mode 3
inline constexpr uint32_t kDisplayMode = 0x512a78u;
inline constexpr uint32_t kDisplaySurfaceSlot = 0x512a80u;  // DIB slot (mode 0) or offscreen slot
inline constexpr uint32_t kDisplayOwnSurface = 0x512a84u;
inline constexpr uint32_t kDisplayRectLeft = 0x512a88u;
inline constexpr uint32_t kDisplayRectTop = 0x512a8cu;
inline constexpr uint32_t kDisplayRectRight = 0x512a90u;
inline constexpr uint32_t kDisplayRectBottom = 0x512a94u;
inline constexpr uint32_t kDisplayPitch = 0x512a9cu;
inline constexpr uint32_t kDisplayPixelLayout = 0x512aa0u;  // 1 = 5-6-5, 2 = 5-5-5, 0 = other
inline constexpr uint32_t kDisplayLocked = 0x512aa4u;

// Display modes.
inline constexpr int32_t kDisplayGdi = 0;
inline constexpr int32_t kDisplayDDraw8 = 1;
inline constexpr int32_t kDisplayDDraw16 = 2;
inline constexpr int32_t kDisplayGlide = 3;

// Pixel layouts.
inline constexpr int32_t kLayoutOther = 0;
inline constexpr int32_t kLayout565 = 1;
inline constexpr int32_t kLayout555 = 2;

// InitDisplay's tables in the image: display kind -> set-up index -> set-up.
inline constexpr uint32_t kDisplayKindTable = 0x4616c8u;   // 12 bytes
inline constexpr uint32_t kDisplaySetupTable = 0x4616b0u;  // 6 case addresses
inline constexpr int32_t kDisplayKindCount = 12;
// GetDisplayParam's table of case addresses.
inline constexpr uint32_t kDisplayParamTable = 0x461ee8u;

// ---- engine entry points (words of the engine library's entry table) ----

inline constexpr uint32_t kGlideOpenScreenSlot = 0x4fa514u;
inline constexpr uint32_t kGlideBegin2DSlot = 0x4fa420u;
inline constexpr uint32_t kGlideEnd2DSlot = 0x4fa08cu;
inline constexpr uint32_t kGlideLockBackBufferSlot = 0x4fa4d8u;
inline constexpr uint32_t kGlideUnlockBackBufferSlot = 0x4f84e4u;
inline constexpr uint32_t kGlideSetFogRangeSlot = 0x4fa478u;
inline constexpr uint32_t kGlideShutdownSlot = 0x4fa41cu;
inline constexpr uint32_t kGlideEndFrameExportSlot = 0x4fa4f8u;

// ---- routines ----

// Sets up the display for a display kind 0..11; 1, or 0.
GUEST_ROUTINE(InitDisplay, 0x461310, Cdecl, int32_t(int32_t kind, uint32_t full_screen));
// The surface of a set-up that draws into one of its own; 1, or 0.
GUEST_ROUTINE(CreateDisplaySurfaces, 0x4616e0, Cdecl, int32_t());
// Locks the picture: its pixels (the pitch in GetScreenPitch), or 0 when the
// lock failed; draw nothing then.
GUEST_ROUTINE(LockScreen, 0x4617b0, Cdecl, uint32_t());
// 1.
GUEST_ROUTINE(UnlockScreen, 0x461880, Cdecl, int32_t());
// The same pair for reading the finished picture (in mode 3 the engine's
// read lock of the back buffer).
GUEST_ROUTINE(LockScreenAlt, 0x461f10, Cdecl, uint32_t());
GUEST_ROUTINE(UnlockScreenAlt, 0x461fe0, Cdecl, int32_t());
GUEST_ROUTINE(IsScreenLocked, 0x461f00, Cdecl, int32_t());
GUEST_ROUTINE(GetDisplayMode, 0x461e80, Cdecl, int32_t());
// The row pitch in bytes.
GUEST_ROUTINE(GetScreenPitch, 0x461e60, Cdecl, int32_t());
// The pixel layout code as it is: 1 = 5-6-5, 2 = 5-5-5, 0 = neither.
GUEST_ROUTINE(IsRgb565, 0x461e70, Cdecl, int32_t());
// Frames presented in mode 3.
GUEST_ROUTINE(GetFrameCount, 0x4620d0, Cdecl, int32_t());
// 0 window y, 1 window x, 2 bytes per pixel, 3 height, 4 width, 5 full
// screen; 0 for any other n.
GUEST_ROUTINE(GetDisplayParam, 0x461e90, Cdecl, int32_t(int32_t n));
// Stores the main window's client corner in screen coordinates as the
// window origin.
GUEST_ROUTINE(UpdateWindowOrigin, 0x461e20, Cdecl, void());
// The Glide fog; 1 in every mode, nothing done outside mode 3.
GUEST_ROUTINE(SetDisplayFog, 0x462030, Cdecl,
              int32_t(uint32_t red, uint32_t green, uint32_t blue, uint32_t fog_near, uint32_t fog_far));
// Ends the display; 1.
GUEST_ROUTINE(ShutdownDisplay, 0x4620a0, Cdecl, int32_t());
// The address of the options record's player name.
GUEST_ROUTINE(GetOptionsText, 0x461300, Cdecl, uint32_t());

}  // namespace game::exe
