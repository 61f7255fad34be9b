// The menu-screen kit: what the network session, between-mission and result
// screens share while one of them is shown. A 640 x 480 menu picture of 8-bit
// pixels with its palette, a background of the same size in the screen's
// pixel format composed from it, up to 30 menu items (captions at fixed
// places), the kit's fonts, three click sounds, two list boxes and the
// screen's extra redraw routine. A screen loads the kit on entering, builds
// its pages with menu scripts, recomposes the background on every change,
// copies it to the screen every frame and frees the kit on leaving.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

// x and y origin of every item's position (+0, +4), and two words that
// SetMenuArea stores and nothing reads (+8, +12).
inline constexpr uint32_t kMenuArea = 0x509ff8u;
inline constexpr uint32_t kMenuAreaX = kMenuArea + 0;
inline constexpr uint32_t kMenuAreaY = kMenuArea + 4;

// 30 items of 36 bytes; the marked-up sections begin where the table ends.
inline constexpr uint32_t kMenuItemTable = 0x50a008u;
inline constexpr int32_t kMenuItemCount = 30;  // items 0..29
inline constexpr uint32_t kMenuItemSize = 36;
inline constexpr uint32_t kMenuItemInUse = 0;      // int32: 1 defined, 0 free
inline constexpr uint32_t kMenuItemFont = 4;       // int32: index into MenuFonts
inline constexpr uint32_t kMenuItemCaption = 8;    // int32: text number; the item's value
inline constexpr uint32_t kMenuItemX = 12;         // int32, from the area's x origin
inline constexpr uint32_t kMenuItemY = 16;         // int32, from the area's y origin
inline constexpr uint32_t kMenuItemReserved = 20;  // passed on to DrawFontText, not read there
inline constexpr uint32_t kMenuItemColour1 = 24;   // uint16 colours 1..4 at +24, +26, +28, +30
inline constexpr uint32_t kMenuItemAlignment = 32; // int32: 0 left, 1 centred, 2 ending at x

constexpr uint32_t menu_item(int32_t n) { return kMenuItemTable + kMenuItemSize * static_cast<uint32_t>(n); }

inline constexpr uint32_t kMenuScriptBlock = 0x50aa48u;     // block of the script being run
inline constexpr uint32_t kMenuScreenTarget = 0x50aa4cu;    // pixels ShowMenuBackground copies to
inline constexpr uint32_t kMenuPictureBlock = 0x50aa50u;    // 640 x 480 bytes
inline constexpr uint32_t kMenuBackgroundBlock = 0x50aa54u; // 640 x 480 screen pixels
inline constexpr uint32_t kMenuBackgroundWidth = 0x50aa58u;
inline constexpr uint32_t kMenuBackgroundHeight = 0x50aa5cu;
inline constexpr uint32_t kMenuBackgroundPitch = 0x50aa60u;
inline constexpr uint32_t kMenuPicturePalette = 0x50aa64u;  // 1028-byte palette record
inline constexpr uint32_t kMenuFixedPalette = 0x50ae68u;    // 1028-byte palette record
inline constexpr uint32_t kMenuFonts = 0x50b26cu;           // 5 font slots
inline constexpr int32_t kMenuFontCount = 5;
inline constexpr uint32_t kMenuPictureColours = 0x50b28cu;  // block of 256 16-bit colours
inline constexpr uint32_t kMenuFixedColours = 0x50b290u;    // block of 256 16-bit colours
inline constexpr uint32_t kMenuRedrawCallback = 0x50b294u;  // guest routine, 0 for none
inline constexpr uint32_t kMarkupWordsSounded = 0x50b298u;
inline constexpr uint32_t kMenuSounds = 0x50b2a0u;          // 3 sound slots

inline constexpr int32_t kMenuPictureWidth = 640;
inline constexpr int32_t kMenuPictureHeight = 480;
inline constexpr uint32_t kMenuPictureBytes = 640 * 480;

// Texts of the game's image.
inline constexpr uint32_t kMenuClickSoundName = 0x4c1ac0u;
inline constexpr uint32_t kMenuSecondSoundName = 0x4c1ab4u;
inline constexpr uint32_t kMarkupSoundName = 0x4c4404u;
inline constexpr uint32_t kMenuFontName = 0x4c43e4u;
inline constexpr uint32_t kMenuNarrowFontName = 0x4c43d8u;
inline constexpr uint32_t kMenuPictureBlockName = 0x4c43bcu;
inline constexpr uint32_t kMenuFixedPaletteFile = 0x4c439cu;
inline constexpr uint32_t kMenuBackgroundBlockName = 0x4c4384u;
// Jump tables: display mode 0..3 to the background composition, colour code
// 1..8 to its colour.
inline constexpr uint32_t kMenuBackgroundModeTable = 0x43ccacu;
inline constexpr uint32_t kMenuColourTable = 0x43e6c4u;

// The slot of menu font `font` (0..4), or -1 for another number, which no
// routine accepts as a slot. The number comes from a menu script: one past
// the five would take the words after the table for a font slot.
inline int32_t menu_font_slot(const GuestContext& ctx, int32_t font) {
  if (font < 0 || font >= kMenuFontCount) return -1;
  return ctx.read_i32(kMenuFonts + 4 * static_cast<uint32_t>(font));
}

// ---- routines ----

// Loads the kit for a menu screen with `picture` as its menu picture; 1, or 0
// when a click sound, list box, font or memory block fails (what was loaded
// stays).
GUEST_ROUTINE(LoadMenuScreenResources, 0x43bf30, Cdecl, int32_t(uint32_t picture));
// Frees the kit, reporting what cannot be freed; 1.
GUEST_ROUTINE(FreeMenuScreenResources, 0x43c280, Cdecl, int32_t());
// Closes every text window, frees every item and hides the marked-up
// sections, then runs the menu script `file`; 1, or 0.
GUEST_ROUTINE(RunMenuScript, 0x43c450, Cdecl, int32_t(uint32_t file));
// Hover and click on the menu's text windows; the window under the mouse or -1.
GUEST_ROUTINE(PressMenuItem, 0x43c500, Cdecl, int32_t(int32_t mouse_x, int32_t mouse_y));
// Makes MenuPictureColours the blitter's colour table; its address.
GUEST_ROUTINE(UseMenuPictureColours, 0x43c630, Cdecl, uint32_t());
// Recomposes the background: picture, the screen's own drawing, items,
// windows and the marked-up page; 1.
GUEST_ROUTINE(RedrawMenuScreen, 0x43c650, Cdecl, int32_t());
GUEST_ROUTINE(GetMenuBackgroundValue, 0x43c690, Cdecl, uint32_t());   // the background pitch
GUEST_ROUTINE(GetMenuBackgroundPixels, 0x43c6a0, Cdecl, uint32_t());  // the background's data
// Frees items 0..29; 1.
GUEST_ROUTINE(ClearMenuItems, 0x43c6c0, Cdecl, int32_t());
// Item accessors: 1 (or the value), or 0 for an item outside 0..29.
GUEST_ROUTINE(SetMenuItemFlag, 0x43c6e0, Cdecl, int32_t(int32_t n));
GUEST_ROUTINE(ClearMenuItemFlag, 0x43c720, Cdecl, int32_t(int32_t n));
GUEST_ROUTINE(SetMenuItemValue, 0x43c760, Cdecl, int32_t(int32_t n, int32_t value));
GUEST_ROUTINE(GetMenuItemValue, 0x43e6f0, Cdecl, int32_t(int32_t n));
// Stores the four words of MenuArea; 1.
GUEST_ROUTINE(SetMenuArea, 0x43c7a0, Cdecl, int32_t(int32_t x, int32_t y, int32_t word3, int32_t word4));
// Defines item n from a script's eleven numbers; 0 when n is in use or not 0..29.
GUEST_ROUTINE(DefineMenuItemFromScript, 0x43c7d0, Cdecl,
              int32_t(int32_t n, int32_t font, int32_t caption, int32_t x, int32_t y, uint32_t reserved,
                      uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, int32_t alignment));
// New colours for item n; 0 when n is free or not 0..29.
GUEST_ROUTINE(RecolourMenuItem, 0x43c8b0, Cdecl,
              int32_t(int32_t n, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4));
// Draws item n into the background; 1, or 0 when it is free.
GUEST_ROUTINE(DrawMenuItem, 0x43c940, Cdecl, int32_t(int32_t n));
GUEST_ROUTINE(DrawMenuItems, 0x43ca20, Cdecl, int32_t());
// Reads a 640 x 480 picture file's pixels and palette; 1, or 0.
GUEST_ROUTINE(LoadMenuPicture, 0x43ca50, Cdecl, int32_t(uint32_t file));
// The same, then rebuilds MenuPictureColours; 1, or 0.
GUEST_ROUTINE(LoadMenuBackground, 0x43caf0, Cdecl, int32_t(uint32_t file));
// Resets the background from the picture for the display mode; 1.
GUEST_ROUTINE(ClearMenuBackground, 0x43cbf0, Cdecl, int32_t());
// Copies the background to MenuScreenTarget; 1.
GUEST_ROUTINE(ShowMenuBackground, 0x43ccc0, Cdecl, int32_t());
GUEST_ROUTINE(SetMenuRedrawCallback, 0x43e5d0, Cdecl, void(uint32_t routine));
// Plays click sound 0 or 1; 1, or 0 when the sound fails; other n: 1.
GUEST_ROUTINE(PlayMenuSound, 0x43e5e0, Cdecl, int32_t(int32_t n));
// MenuFonts[n] for n 0..4, else -1.
GUEST_ROUTINE(GetMenuFont, 0x43e650, Cdecl, int32_t(int32_t n));
GUEST_ROUTINE(SetMenuScreenTarget, 0x43e670, Cdecl, void(uint32_t pixels));
// The 16-bit colour of colour code 1..8 in AX (0xFFFF for any other code).
GUEST_ROUTINE(MenuColourFromCode, 0x43e680, Cdecl, uint16_t(uint32_t code));

}  // namespace game::exe
