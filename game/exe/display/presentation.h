// Putting a drawn frame on view (a DirectDraw flip or blit, a GDI copy of the
// DIB section, or the end of a Glide frame in the engine library), the
// screen palette of the two 8-bit modes, and the display's answer to the
// application being activated again.
#pragma once

#include <cstdint>
#include <optional>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- import slots ----

inline constexpr uint32_t kBitBltSlot = 0x525518u;
inline constexpr uint32_t kRealizePaletteSlot = 0x525520u;
// GetSystemMetrics: kGetSystemMetricsSlot (main_window.h).

// ---- routines ----

// Presents the unlocked picture; 1. copy_instead_of_flip 0 flips in full
// screen; swap_interval goes to the Glide buffer swap.
GUEST_ROUTINE(PresentFrame, 0x4618d0, Cdecl, int32_t(uint32_t copy_instead_of_flip, uint32_t swap_interval));
// In mode 3, ends one more Glide frame when an odd number was presented; 1.
GUEST_ROUTINE(PresentFrameAlt, 0x4620e0, Cdecl, int32_t());
// Applies a 256-colour logical palette in the 8-bit modes; 1, or 0.
GUEST_ROUTINE(SetScreenPalette, 0x461c20, Cdecl, int32_t(uint32_t logical_palette));
// Restores the display on WM_ACTIVATEAPP and then calls `redraw` (mode 2,
// on activation); 1 for WM_ACTIVATEAPP, 0 for any other message.
GUEST_ROUTINE(HandleDisplayMessage, 0x461d00, Cdecl, int32_t(uint32_t message, uint32_t wparam, uint32_t redraw));

// The window messages every screen's handler answers alike: WM_SETCURSOR
// shows the system cursor (answer 1); WM_WINDOWPOSCHANGED, outside full
// screen, takes the window's new origin and redraws through the screen's
// redraw routine at `redraw` (answer 0). Nothing for any other message.
std::optional<int32_t> answer_window_message(GuestContext& ctx, uint32_t message, uint32_t redraw);

// The overlays drawn over a still picture of the screen below: a copy of
// the whole screen in a new memory block named by the text at `block_name`,
// its index in the word at `index_word` (false when no block could be had;
// black when the screen can't be locked), and putting it back onto the
// locked screen at `pixels`.
bool take_screen_copy(GuestContext& ctx, uint32_t index_word, uint32_t block_name);
void put_screen_copy(GuestContext& ctx, uint32_t index_word, uint32_t pixels, int32_t pitch);

}  // namespace game::exe
