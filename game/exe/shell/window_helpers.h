// Small system services: the mappers that turn a window message's key or
// character into the one-byte edit code the text editors and screen
// handlers act on, centring a window on the screen, and the GDI font slots
// the picture-list dialog draws its texts with.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

// MapKeyToEditCode's tables: bytes for keys 16..46 and the case table.
inline constexpr uint32_t kKeyCodeBytes = 0x47ef78u;
inline constexpr uint32_t kKeyCaseTable = 0x47ef48u;
// MapCharToEditCode's tables: bytes for characters 8..27 and the case table.
inline constexpr uint32_t kCharCodeBytes = 0x47f020u;
inline constexpr uint32_t kCharCaseTable = 0x47f008u;

inline constexpr uint8_t kEditCodeNone = 7;  // a key without a meaning of its own

// GdiFontTable: 11 records of 16 bytes.
inline constexpr uint32_t kGdiFontTable = 0x522e20u;
inline constexpr int32_t kGdiFontCount = 11;
inline constexpr uint32_t kGdiFontSize = 16;
inline constexpr uint32_t kGdiFontInUse = 0;   // int32
inline constexpr uint32_t kGdiFontHandle = 4;  // HFONT
inline constexpr uint32_t kGdiFontHeight = 12; // the requested height's low 16 bits

constexpr uint32_t gdi_font(int32_t slot) { return kGdiFontTable + kGdiFontSize * static_cast<uint32_t>(slot); }

// ---- import slots ----

// The dialog box and the message box every module opens with.
inline constexpr uint32_t kDialogBoxParamASlot = 0x525838u;
inline constexpr uint32_t kMessageBoxASlot = 0x525850u;
inline constexpr uint32_t kScreenDCSlot = 0x5257f0u;  // the screen's device context (no window)
inline constexpr uint32_t kGetDeviceCapsSlot = 0x525544u;
inline constexpr uint32_t kReleaseDCSlot = 0x525828u;
inline constexpr uint32_t kGetWindowRectSlot = 0x52580cu;
inline constexpr uint32_t kSetWindowPosSlot = 0x5257acu;
inline constexpr uint32_t kCreateFontASlot = 0x52553cu;
inline constexpr uint32_t kSelectObjectSlot = 0x52554cu;
inline constexpr uint32_t kTextOutASlot = 0x525540u;
inline constexpr uint32_t kDeleteObjectSlot = 0x525548u;

// ---- routines ----

// Writes the edit code of a WM_KEYDOWN's virtual key to the byte at `code`; 1.
GUEST_ROUTINE(MapKeyToEditCode, 0x47eea0, Cdecl, int32_t(int32_t key, uint32_t lparam, uint32_t code));
// Writes the edit code of a WM_CHAR's character to the byte at `code`; 1.
GUEST_ROUTINE(MapCharToEditCode, 0x47efa0, Cdecl, int32_t(int32_t ch, uint32_t lparam, uint32_t code));
// Centres the window on the screen and shows it; SetWindowPos's result.
GUEST_ROUTINE(PlaceWindowOnScreen, 0x47f040, Cdecl, uint32_t(uint32_t window));
// Makes a font in the first free slot, whose index goes to `slot_out`; 1, or 0.
GUEST_ROUTINE(CreateGdiFont, 0x47ec00, Cdecl,
              int32_t(uint32_t slot_out, int32_t height, int32_t width, int32_t weight, int32_t italic,
                      int32_t underline, int32_t strike_out, uint32_t face));
// Draws `text` at (x, y) into `dc` with the slot's font; 1, or 0 for a bad or free slot.
GUEST_ROUTINE(DrawGdiFontText, 0x47ecd0, Cdecl,
              int32_t(int32_t slot, uint32_t dc, uint32_t text, int32_t x, int32_t y));
// Frees the slot; DeleteObject's result, or 0 for a bad or free slot.
GUEST_ROUTINE(DeleteGdiFont, 0x47ed40, Cdecl, uint32_t(int32_t slot));

}  // namespace game::exe
