// The save and load overlay (screen state 5): the 30 listed slots ten rows
// at a time with a scroll bar, a title and a back button, over a still copy
// of the screen it was opened from. Clicking a slot edits its label and saves
// into it, or loads it, by the kind of screen that opened the overlay.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/common/shared_texts.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

inline constexpr uint32_t kSaveMenuClickSound = 0x50c238u;
inline constexpr uint32_t kSaveMenuHoverSound = 0x50c23cu;
inline constexpr uint32_t kSaveMenuPictureBlock = 0x50c348u;
inline constexpr uint32_t kSaveMenuPaletteBlock = 0x50c34cu;
inline constexpr uint32_t kSaveMenuPalette = 0x50c350u;        // 1028-byte palette record
inline constexpr uint32_t kSaveMenuBackdropBlock = 0x50c754u;
inline constexpr uint32_t kSaveMenuHoverItem = 0x50c758u;      // row 0..9, 10 back button, -1 none
inline constexpr uint32_t kSaveMenuLastHoverItem = 0x50c75cu;
inline constexpr uint32_t kSaveMenuFirstSlot = 0x50c760u;      // 0..20
inline constexpr uint32_t kSaveMenuCurrentSlot = 0x50c764u;    // the slot a click acts on, or -1
inline constexpr uint32_t kSaveMenuThumbOffset = 0x50c768u;
inline constexpr uint32_t kSaveMenuSavedTextBank = 0x50c770u;  // -1: none to restore
inline constexpr uint32_t kSaveMenuPanelX = 0x4c5be0u;         // the list panel's origin (game data)
inline constexpr uint32_t kSaveMenuPanelY = 0x4c5be4u;

// Texts and tables of the game's image.
inline constexpr uint32_t kSaveMenuBankName = 0x4c5c78u;       // text bank 2
inline constexpr uint32_t kSaveMenuClickSoundName = 0x4c5c24u; // directory 8
inline constexpr uint32_t kSaveMenuPictureName = 0x4c5c14u;    // directory 4
inline constexpr uint32_t kSaveMenuPaletteName = 0x4c5c04u;    // directory 0
inline constexpr uint32_t kSaveMenuBackdropName = 0x4c5be8u;
inline constexpr uint32_t kSaveMenuNewLabelText = texts::kEmptyText;   // a new label's text; the label never saved
inline constexpr uint32_t kSaveMenuButtonTable = 0x448758u;    // messages 0x201..0x205
inline constexpr uint32_t kSaveMenuClickTable = 0x449304u;     // by save kind 0..4
inline constexpr uint32_t kSaveMenuTitleTable = 0x448410u;     // by save kind 0..4

// ---- routines ----

// Enter routine of state 5: text bank 2, the slot list, sounds, panel
// picture, palette and a copy of the screen; 1, or 0.
GUEST_ROUTINE(EnterSaveMenu, 0x447bc0, Cdecl, int32_t());
// Frees what EnterSaveMenu took and brings the earlier text bank back; 1.
GUEST_ROUTINE(LeaveSaveMenu, 0x447e40, Cdecl, int32_t());
// DrawSaveMenu; 1. The overlay's redraw routine.
GUEST_ROUTINE(ShowSaveMenu, 0x447f50, Cdecl, int32_t());
// Draws and presents one frame of the overlay; 1.
GUEST_ROUTINE(DrawSaveMenu, 0x447f60, Cdecl, int32_t());
// The overlay's message handler; may write a screen code into *code.
GUEST_ROUTINE(SaveMenuHandler, 0x448430, Cdecl,
              int32_t(uint32_t message, uint32_t code, uint32_t wparam, uint32_t lparam));
// Updates the item and slot under the cursor.
GUEST_ROUTINE(HoverSaveMenu, 0x448780, Cdecl, void());
// Scrolls the list when the mouse is in the scroll bar; 1 then, else 0.
GUEST_ROUTINE(ScrollSaveMenu, 0x449420, Cdecl, int32_t());
// Acts on the item under the cursor.
GUEST_ROUTINE(HandleSaveMenuClick, 0x4490f0, Cdecl, void(uint32_t code));
// Current slot -1, first slot 0, thumb at 0: once at start-up.
GUEST_ROUTINE(InitSaveMenuState, 0x4494a0, Cdecl, void());

}  // namespace game::exe
