// Menu text windows and list boxes: opening the text windows of a menu page
// at places relative to the menu area, with the kit's fonts and colour sets,
// drawing them into the menu background, and the kit's list boxes, hidden
// list windows the screens keep and sort lists of texts in.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

// Window handles of list boxes 0..2 (2 is never created).
inline constexpr uint32_t kMenuListBoxes = 0x50b280u;
inline constexpr int32_t kMenuListBoxCount = 3;

// The list-box window's class and name.
inline constexpr uint32_t kListBoxClassName = 0x4c44f4u;

// ---- import slots ----

inline constexpr uint32_t kSendMessageASlot = 0x525820u;

// List-box messages and answers.

// ---- text windows of a menu page ----

// Framed button with a bank text, reopened in MenuFonts[3] when the text is
// wider than the window less 40 pixels; 1, or 0.
GUEST_ROUTINE(SetTextWindowFromBank, 0x43cd10, Cdecl,
              int32_t(int32_t n, int32_t font, int32_t text, int32_t frame, int32_t x, int32_t y, uint32_t pieces,
                      int32_t press_look));
// Text-only window showing the text at `text`; 1, or 0.
GUEST_ROUTINE(SetTextWindowText, 0x43ced0, Cdecl,
              int32_t(int32_t n, int32_t font, uint32_t text, int32_t x, int32_t y, int32_t width, int32_t height,
                      uint32_t active_colour, uint32_t normal_colour, uint32_t colour2));
// Framed button in green with a bank text, centred; 1, or 0.
GUEST_ROUTINE(SetTextWindowBankText, 0x43cff0, Cdecl,
              int32_t(int32_t n, int32_t font, int32_t text, int32_t frame, int32_t x, int32_t y, uint32_t pieces));
// Picture button of one frame; 1, or 0.
GUEST_ROUTINE(SetPictureButtonWindow, 0x43d110, Cdecl, int32_t(int32_t n, int32_t frame, int32_t x, int32_t y));
// Framed button in green with a bank text at its left; 1, or 0.
GUEST_ROUTINE(SetFramedWindowLeftText, 0x43d190, Cdecl,
              int32_t(int32_t n, int32_t font, int32_t text, int32_t frame, int32_t x, int32_t y, uint32_t pieces));
// Text-only labels of a bank text, green or grey; 1, or 0.
GUEST_ROUTINE(SetGreenLabelWindow, 0x43d2b0, Cdecl,
              int32_t(int32_t n, int32_t font, int32_t text, int32_t x, int32_t y, int32_t width, int32_t height));
GUEST_ROUTINE(SetGreyLabelWindow, 0x43d3d0, Cdecl,
              int32_t(int32_t n, int32_t font, int32_t text, int32_t x, int32_t y, int32_t width, int32_t height));

// ---- drawing into the menu background ----

// Windows 0..29; 0 at the first one that cannot be drawn.
GUEST_ROUTINE(DrawMenuWindows, 0x43d4f0, Cdecl, int32_t());
// Window n in the fixed colours; 1, or 0.
GUEST_ROUTINE(DrawMenuTextWindows, 0x43d550, Cdecl, int32_t(int32_t n));
// Window n drawn active and made the active window; 1.
GUEST_ROUTINE(DrawMenuWindowsToBackground, 0x43d5c0, Cdecl, int32_t(int32_t n));

// ---- list boxes ----

// Creates list box l, sorted or not; 1, or 0 when no window was had.
GUEST_ROUTINE(CreateMenuListBox, 0x43d610, Cdecl, int32_t(int32_t l, int32_t sorted));
// 1 when list box l's window was destroyed, else 0.
GUEST_ROUTINE(DestroyMenuListBox, 0x43d680, Cdecl, int32_t(int32_t l));
// Empties list box l; the message's answer (nothing sent for l outside 0..2).
GUEST_ROUTINE(ClearMenuListBox, 0x43d6c0, Cdecl, int32_t(int32_t l));
// Adds the text at `text`; 1, or 0.
GUEST_ROUTINE(AddMenuListItem, 0x43d6f0, Cdecl, int32_t(int32_t l, uint32_t text));
// Copies item `index` to `destination`; 1, or 0.
GUEST_ROUTINE(GetMenuListItem, 0x43d770, Cdecl, int32_t(int32_t l, int32_t index, uint32_t destination));
// The number of items; -1 for l outside 0..2.
GUEST_ROUTINE(GetMenuListCount, 0x43d7d0, Cdecl, int32_t(int32_t l));

}  // namespace game::exe
