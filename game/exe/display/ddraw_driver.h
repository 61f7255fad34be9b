// The screen driver over DirectDraw: the DirectDraw object and its second
// interface, the primary surface with its back surface (an attached back
// buffer in full screen, a surface of its own in a window), the main
// window's clipper, the primary surface's pixel layout, and a table of
// eleven plain offscreen surfaces. Every failure is logged; a failed start
// also tears everything down and destroys the main window, which ends the
// game through its normal quit path.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

// DirectDrawState: the one record GetDirectDrawState hands out.
// The driver's state block; its first word is the IDirectDraw (0 when none).
inline constexpr uint32_t kDirectDrawState = 0x4fec80u;
inline constexpr uint32_t kDirectDraw = kDirectDrawState + 0;
inline constexpr uint32_t kDirectDraw2 = 0x4fec84u;  // the second interface of the same object
inline constexpr uint32_t kPrimarySurface = 0x4fec88u;
inline constexpr uint32_t kBackSurface = 0x4fec8cu;
inline constexpr uint32_t kScreenPaletteObject = 0x4fec90u;
inline constexpr uint32_t kWindowClipper = 0x4fec94u;
// The surface description every lock fills (DDSURFACEDESC, 108 bytes).
inline constexpr uint32_t kLockDesc = 0x4fec98u;
inline constexpr uint32_t kLockDescPitch = 0x4feca8u;    // lPitch
inline constexpr uint32_t kLockDescSurface = 0x4fecbcu;  // lpSurface
inline constexpr uint32_t kFullScreenFlag = 0x4fed04u;
inline constexpr uint32_t kBackSurfaceFlag = 0x4fed08u;
inline constexpr uint32_t kPrimaryPixelFormat = 0x4fed0cu;  // DDPIXELFORMAT, 32 bytes
inline constexpr uint32_t kBackPixelFormat = 0x4fed2cu;     // DDPIXELFORMAT, 32 bytes
// 1 = 16-bit 5-6-5, 2 = 16-bit 5-5-5, 0 = anything else.
inline constexpr uint32_t kDriverPixelLayout = 0x4fed4cu;
inline constexpr uint32_t kDDrawErrorTextBuffer = 0x4fed50u;  // 136 bytes

// OffscreenSurfaceTable: eleven records of 20 bytes.
inline constexpr uint32_t kOffscreenSurfaceTable = 0x4fedd8u;
inline constexpr int32_t kOffscreenSurfaceCount = 11;  // slots 0..10
inline constexpr uint32_t kOffscreenSurfaceSize = 20;
inline constexpr uint32_t kOffscreenInUse = 0;
inline constexpr uint32_t kOffscreenWidth = 8;
inline constexpr uint32_t kOffscreenHeight = 12;
inline constexpr uint32_t kOffscreenObject = 16;

constexpr uint32_t offscreen_surface(int32_t slot) {
  return kOffscreenSurfaceTable + kOffscreenSurfaceSize * static_cast<uint32_t>(slot);
}

// InitDirectDraw's mode numbers the display set-ups ask for.
inline constexpr int32_t kDDrawMode640x480x8 = 1;
inline constexpr int32_t kDDrawMode640x480x16 = 5;
// InitDirectDraw's table of mode cases, by mode number minus one.
inline constexpr uint32_t kDDrawModeCaseTable = 0x4332acu;

// Sizes of the structures the driver fills.
inline constexpr uint32_t kSurfaceDescSize = 108;  // DDSURFACEDESC
inline constexpr uint32_t kPixelFormatSize = 32;   // DDPIXELFORMAT

// DirectDraw results the driver looks at.
inline constexpr uint32_t kDdOk = 0;
inline constexpr uint32_t kDdErrGeneric = 0x80004005u;
inline constexpr uint32_t kDdErrOutOfVideoMemory = 0x8876017Cu;
inline constexpr uint32_t kDdErrSurfaceLost = 0x887601C2u;
inline constexpr uint32_t kDdErrWasStillDrawing = 0x8876021Cu;
inline constexpr uint32_t kDdErrUnsupportedMode = 0x8876024Eu;

// DDrawErrorText's texts of the game's file.
inline constexpr uint32_t kDDrawUnknownErrorFormat = 0x4c306cu;
inline constexpr uint32_t kDDrawOkText = 0x4c3068u;
inline constexpr uint32_t kDDrawErrorCaseTable = 0x4338f0u;  // codes 0x88760232..0x88760235

// ---- import slots ----

inline constexpr uint32_t kDirectDrawCreateSlot = 0x5254e0u;
inline constexpr uint32_t kDirectDrawCreateClipperSlot = 0x5254dcu;
inline constexpr uint32_t kClientToScreenSlot = 0x525804u;
// DestroyWindow: kDestroyWindowSlot (main_window.h); sprintf: kSprintfSlot (format_imports.h).

// Method-table offsets, in the public slot order.
inline constexpr uint32_t kDdQueryInterface = 0 * 4;
inline constexpr uint32_t kDdRelease = 2 * 4;  // every object kind
inline constexpr uint32_t kDdCreatePalette = 5 * 4;
inline constexpr uint32_t kDdCreateSurface = 6 * 4;
inline constexpr uint32_t kDdFlipToGdiSurface = 10 * 4;
inline constexpr uint32_t kDdSetCooperativeLevel = 20 * 4;
inline constexpr uint32_t kDdSetDisplayMode = 21 * 4;
inline constexpr uint32_t kSurfaceBlt = 5 * 4;
inline constexpr uint32_t kSurfaceBltFast = 7 * 4;
inline constexpr uint32_t kSurfaceFlip = 11 * 4;
inline constexpr uint32_t kSurfaceGetAttachedSurface = 12 * 4;
inline constexpr uint32_t kSurfaceGetPixelFormat = 21 * 4;
inline constexpr uint32_t kSurfaceLock = 25 * 4;
inline constexpr uint32_t kSurfaceRestore = 27 * 4;
inline constexpr uint32_t kSurfaceSetClipper = 28 * 4;
inline constexpr uint32_t kSurfaceSetPalette = 31 * 4;
inline constexpr uint32_t kSurfaceUnlock = 32 * 4;
inline constexpr uint32_t kClipperSetHWnd = 8 * 4;

// ---- routines ----

// The address of DirectDrawState.
GUEST_ROUTINE(GetDirectDrawState, 0x432c30, Cdecl, uint32_t());
// Starts DirectDraw in mode 1..8 (1: 640 x 480 x 8, 5: 640 x 480 x 16); the
// screen position of the picture's corner goes to *origin_x, *origin_y
// ((0, 0) in full screen). Two further words are ignored. 1, or 0.
GUEST_ROUTINE(InitDirectDraw, 0x432cd0, Cdecl,
              int32_t(int32_t mode, uint32_t full_screen, uint32_t want_back_surface, uint32_t ignored1,
                      uint32_t ignored2, uint32_t origin_x, uint32_t origin_y));
// Releases and zeroes every DirectDraw object; nothing when none was made.
GUEST_ROUTINE(ReleaseDirectDraw, 0x432c40, Cdecl, void());
// Attaches a clipper of the main window to the primary surface; 1, or 0
// after tearing DirectDraw down and destroying the main window.
GUEST_ROUTINE(CreateWindowClipper, 0x433960, Cdecl, int32_t());
GUEST_ROUTINE(ReleaseWindowClipper, 0x433a50, Cdecl, void());
// A new DirectDraw palette object from a logical palette (4-byte header,
// 256 x red, green, blue, flags); 0 when it could not be made.
GUEST_ROUTINE(CreateScreenPalette, 0x4332d0, Cdecl, uint32_t(uint32_t logical_palette));
// Flips the primary surface; the last result.
GUEST_ROUTINE(FlipScreen, 0x433340, Cdecl, uint32_t());
GUEST_ROUTINE(FlipToGdiSurface, 0x433a70, Cdecl, uint32_t());
// Restores the primary and back surfaces and every offscreen surface in use.
GUEST_ROUTINE(RestoreSurfaces, 0x433900, Cdecl, void());
// The full-screen flag InitDirectDraw was given.
GUEST_ROUTINE(GetDisplayFlag, 0x433950, Cdecl, uint32_t());
GUEST_ROUTINE(ClearSurfaceTable, 0x433380, Cdecl, void());
// Makes a system-memory offscreen surface in the first free slot, whose
// number goes to *slot_out; 1, or 0.
GUEST_ROUTINE(CreateOffscreenSurface, 0x4333a0, Cdecl, int32_t(uint32_t slot_out, int32_t width, int32_t height));
GUEST_ROUTINE(ReleaseOffscreenSurface, 0x4334a0, Cdecl, int32_t(int32_t slot));
GUEST_ROUTINE(ShutdownDirectDrawSurfaces, 0x433520, Cdecl, void());
// Locks the back surface; its pixels (pitch in the lock description), or 0.
GUEST_ROUTINE(LockBackBuffer, 0x4335d0, Cdecl, uint32_t());
GUEST_ROUTINE(UnlockBackBuffer, 0x433620, Cdecl, int32_t());
// Locks an offscreen slot's surface; its pixels, or 0.
GUEST_ROUTINE(LockOffscreenSurface, 0x433550, Cdecl, uint32_t(int32_t slot));
GUEST_ROUTINE(UnlockSurface, 0x433640, Cdecl, int32_t(int32_t slot));
// Copies the game's text for a DirectDraw result to `out`; 1 for a known
// result, 0 (with the code formatted) for any other.
GUEST_ROUTINE(DDrawErrorText, 0x433660, Cdecl, int32_t(uint32_t code, uint32_t out));

}  // namespace game::exe
