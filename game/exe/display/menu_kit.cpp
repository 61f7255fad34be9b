/*
 * Builds and runs the menu screens on two memory blocks: an 8-bit 640 x 480 picture and a
 * background in the display's own pixel size. LoadMenuScreenResources must come first, as the
 * other routines read the sounds, fonts, colour tables and blocks it sets up. A menu script then
 * fills the item table, RedrawMenuScreen restores the picture into the background and draws items,
 * windows and marked-up text over it, and ShowMenuBackground copies the result to the screen
 * target. State lives in guest memory, so routines share it through fixed addresses. Most return 1
 * for success and 0 for failure, with failures logged.
 */
#include "exe/display/menu_kit.h"

#include <algorithm>
#include <string>

#include "exe/common/shared_texts.h"
#include "exe/display/bitmaps.h"
#include "exe/display/blitter.h"
#include "exe/shell/data_paths.h"
#include "exe/display/display.h"
#include "exe/display/fonts.h"
#include "exe/common/jump_cases.h"
#include "exe/display/list_boxes.h"
#include "exe/display/markup.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/memory_helpers.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/display/options.h"
#include "exe/display/palette.h"
#include "exe/display/presentation.h"
#include "exe/shell/sound.h"
#include "exe/shell/text_banks.h"
#include "exe/display/text_windows.h"

namespace game::exe {

namespace {

constexpr int32_t kSoundDirectory = 8;
constexpr int32_t kPictureDirectory = 0;
constexpr int32_t kMenuSoundCategory = 2;
constexpr int32_t kMenuSoundVolumeIndex = 96;
constexpr int32_t kMenuFontLineHeight = 15;
constexpr int32_t kMenuFontSpaceWidth = 5;
constexpr int32_t kMenuFontSpacing = 1;
constexpr int32_t kBytesPerPixelParam = 2;
constexpr int32_t kMenuSoundCentre = 320;  // the pan is 0 at this mouse x
constexpr int32_t kFirstColourCode = 1;
constexpr int32_t kColourCodeCount = 8;
constexpr uint16_t kWhite = 0xFFFF;

// The eight colours in the order their cases lie in MenuColourFromCode.
constexpr uint16_t kCodeColours[kColourCodeCount] = {0xCE59, 0xA514, 0x632C, 0x06E0,
                                                     0x0320, 0xF800, 0x6000, 0x3186};

// Gives the address of the word, not the slot number: loading passes the address so the slot can
// be stored there, while playing and freeing read the number from it.
uint32_t sound_slot_word(int32_t n) { return kMenuSounds + 4 * static_cast<uint32_t>(n); }
uint32_t font_word(int32_t n) { return kMenuFonts + 4 * static_cast<uint32_t>(n); }
// Goes through three steps: the word holds a block number, the number finds the block's record,
// and the record holds the data address. Callers look it up afresh instead of keeping the address,
// so a block that was freed and built again, as the picture colours are, is found at its new
// place.
uint32_t block_data(GuestContext& ctx, uint32_t index_word) {
  return ctx.read32(memory_block_entry(ctx.read_i32(index_word)) + kBlockData);
}

// Item numbers come from menu scripts and callers: one outside the table
// would be read and written past the item records.
bool is_item(int32_t n) { return n >= 0 && n < kMenuItemCount; }
// This flag alone decides whether an item exists; the other fields keep their old contents when it
// is cleared.
bool item_in_use(GuestContext& ctx, int32_t n) { return ctx.read32(menu_item(n) + kMenuItemInUse) != 0; }

// Turns four colour codes into 16-bit pixels stored side by side, two bytes apart. The codes
// themselves are not kept, so a later change of colour has to pass all four again.
void set_item_colours(GuestContext& ctx, int32_t n, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4) {
  const uint32_t item = menu_item(n);
  ctx.write16(item + kMenuItemColour1, MenuColourFromCode(ctx, c1));
  ctx.write16(item + kMenuItemColour1 + 2, MenuColourFromCode(ctx, c2));
  ctx.write16(item + kMenuItemColour1 + 4, MenuColourFromCode(ctx, c3));
  ctx.write16(item + kMenuItemColour1 + 6, MenuColourFromCode(ctx, c4));
}

// The picture's pixels and palette; the picture block holds exactly one
// 640 x 480 picture, so a file of any other size is refused before a pixel
// is read.
int32_t read_menu_picture(GuestContext& ctx, uint32_t file) {
  {
    // The frame lasts only for the header check, so both header buffers are given back before the
    // pixels and palette are loaded.
    GuestFrame frame(ctx);
    const uint32_t file_header = frame.alloc(kBitmapFileHeaderSize);
    const uint32_t info_header = frame.alloc(kBitmapInfoHeaderSize);
    // A file too short for its header still reads as read: the size test
    // below would judge the stack's old bytes.
    guest_fill(ctx, info_header, 0, kBitmapInfoHeaderSize);
    if (ReadBitmapHeaders(ctx, BuildDataPath(ctx, kPictureDirectory, file), file_header, info_header) == 0) {
      debug_log(ctx, "menu picture not read", file);
      return 0;
    }
    if (ctx.read_i32(info_header + kBitmapWidth) != kMenuPictureWidth ||
        ctx.read_i32(info_header + kBitmapHeight) != kMenuPictureHeight) {
      debug_log(ctx, "menu picture is not 640 x 480", file);
      return 0;
    }
  }
  // Needs the picture block to be allocated already, since the pixels go straight into its data.
  if (LoadBitmapPixels(ctx, BuildDataPath(ctx, kPictureDirectory, file), block_data(ctx, kMenuPictureBlock)) == 0) {
    debug_log(ctx, "menu picture not read", file);
    return 0;
  }
  if (LoadBitmapPalette(ctx, BuildDataPath(ctx, kPictureDirectory, file), kMenuPicturePalette, 0, 255) == 0) {
    debug_log(ctx, "menu picture palette not read", file);
    return 0;
  }
  // Reached only when headers, pixels and palette have all been read, so a refused file leaves the
  // screen palette as it was.
  SetScreenPalette(ctx, kMenuPicturePalette);
  return 1;
}

}  // namespace

// Order matters here: blocks exist before anything is loaded into them, and the closing
// ClearMenuBackground needs the picture, its 16-bit colours and the background's recorded pitch. A
// missing sound, list box, font or block ends the routine with 0, while a missing picture or fixed
// palette is only logged.
GUEST_BODY(LoadMenuScreenResources)(GuestContext& ctx, uint32_t picture) {
  const uint32_t sound_names[3] = {kMenuClickSoundName, kMenuSecondSoundName, kMarkupSoundName};
  for (int32_t n = 0; n < 3; ++n) {
    const int32_t volume = GetOptionWord3(ctx);
    if (LoadSoundSlot(ctx, sound_slot_word(n), BuildDataPath(ctx, kSoundDirectory, sound_names[n]),
                      kMenuSoundCategory, volume, kMenuSoundVolumeIndex) == 0) {
      debug_log(ctx, "menu sound not loaded", n);
      return 0;
    }
  }
  if (CreateMenuListBox(ctx, 0, 1) == 0 || CreateMenuListBox(ctx, 1, 0) == 0) {
    debug_log(ctx, "menu list box not created");
    return 0;
  }
  // Words 0 and 1 take fonts that are already loaded; words 2 and 3 get fonts loaded here.
  // FreeMenuScreenResources therefore frees only the last two.
  ctx.write32(font_word(0), static_cast<uint32_t>(GetFont(ctx, 0)));
  ctx.write32(font_word(1), static_cast<uint32_t>(GetFont(ctx, 1)));
  const uint32_t font_names[2] = {kMenuFontName, kMenuNarrowFontName};
  for (int32_t n = 0; n < 2; ++n) {
    if (LoadFont(ctx, font_word(2 + n), BuildDataPath(ctx, kFontDirectory, font_names[n]), kMenuFontLineHeight,
                 kMenuFontSpaceWidth, kMenuFontSpacing) == 0) {
      debug_log(ctx, "menu font not loaded", n);
      return 0;
    }
  }

  // Starts without a callback, so a screen that wants one has to set it after this routine has
  // run.
  ctx.write32(kMenuRedrawCallback, 0);
  if (AllocMemBlock(ctx, kMenuPictureBlock, kMenuPictureBytes, kMenuPictureBlockName) == 0) {
    debug_log(ctx, "no block for the menu picture");
    return 0;
  }
  // Records a pitch of 640, one byte per pixel. ClearMenuBackground later reads it back as the
  // source pitch when it expands the picture.
  SetMemBlockInfo(ctx, ctx.read_i32(kMenuPictureBlock), kMenuPictureWidth, kMenuPictureHeight, kMenuPictureWidth);
  if (LoadMenuPicture(ctx, picture) == 0) debug_log(ctx, "menu picture not loaded", picture);
  // Uses the palette that LoadMenuPicture has just read, so it has to follow that call. The pixel
  // layout asked of IsRgb565 is fixed into the table at this point.
  BuildPalette16(ctx, kMenuPicturePalette, kMenuPictureColours, IsRgb565(ctx));
  if (LoadBitmapPalette(ctx, BuildDataPath(ctx, kPictureDirectory, kMenuFixedPaletteFile), kMenuFixedPalette, 0,
                        255) == 0) {
    debug_log(ctx, "menu fixed palette not read");
  }
  BuildPalette16(ctx, kMenuFixedPalette, kMenuFixedColours, IsRgb565(ctx));

  ctx.write32(kMenuBackgroundWidth, kMenuPictureWidth);
  ctx.write32(kMenuBackgroundHeight, kMenuPictureHeight);
  // With two bytes per pixel the pitch is 2 * 640 = 1280 and the block below takes 1280 * 480 =
  // 614400 bytes; with one byte per pixel they are 640 and 307200.
  const uint32_t pitch = static_cast<uint32_t>(GetDisplayParam(ctx, kBytesPerPixelParam)) * kMenuPictureWidth;
  ctx.write32(kMenuBackgroundPitch, pitch);
  if (AllocMemBlock(ctx, kMenuBackgroundBlock, pitch * kMenuPictureHeight, kMenuBackgroundBlockName) == 0) {
    debug_log(ctx, "no block for the menu background");
    return 0;
  }
  SetMemBlockInfo(ctx, ctx.read_i32(kMenuBackgroundBlock), kMenuPictureWidth, kMenuPictureHeight,
                  static_cast<int32_t>(pitch));
  ClearMenuBackground(ctx);
  return 1;
}

// A failed step is logged and the rest still run, so one resource that cannot be freed does not
// keep the others. The result is 1 in every case.
GUEST_BODY(FreeMenuScreenResources)(GuestContext& ctx) {
  for (int32_t n = 0; n < 3; ++n) {
    if (FreeSoundSlot(ctx, ctx.read_i32(sound_slot_word(n))) == 0) debug_log(ctx, "menu sound not freed", n);
  }
  if (FreeMemBlock(ctx, ctx.read_i32(kMenuPictureColours)) == 0) debug_log(ctx, "picture colours not freed");
  if (FreeMemBlock(ctx, ctx.read_i32(kMenuFixedColours)) == 0) debug_log(ctx, "fixed colours not freed");
  // The window emulation may keep list boxes that cannot be destroyed.
  if (DestroyMenuListBox(ctx, 0) == 0) debug_log(ctx, "list box 0 not destroyed");
  if (DestroyMenuListBox(ctx, 1) == 0) debug_log(ctx, "list box 1 not destroyed");
  if (FreeMemBlock(ctx, ctx.read_i32(kMenuPictureBlock)) == 0) debug_log(ctx, "menu picture not freed");
  if (FreeMemBlock(ctx, ctx.read_i32(kMenuBackgroundBlock)) == 0) debug_log(ctx, "menu background not freed");
  if (FreeFont(ctx, ctx.read_i32(font_word(2))) == 0) debug_log(ctx, "menu font not freed");
  if (FreeFont(ctx, ctx.read_i32(font_word(3))) == 0) debug_log(ctx, "narrow menu font not freed");
  return 1;
}

// The old windows, items and text pages go before the script runs, because
// DefineMenuItemFromScript refuses a number still in use. As this happens before the file is
// loaded, a script that cannot be loaded leaves no item in use.
GUEST_BODY(RunMenuScript)(GuestContext& ctx, uint32_t file) {
  InitTextWindows(ctx);
  ResetTextWindowFocus(ctx);
  ClearMenuItems(ctx);
  HideMarkupSections(ctx);
  if (LoadScriptFile(ctx, kMenuScriptBlock, file) == 0) {
    debug_log(ctx, "menu script not loaded", file);
    return 0;
  }
  if (RunScript(ctx, ctx.read_i32(kMenuScriptBlock)) == 0) {
    debug_log(ctx, "menu script failed", file);
    return 0;
  }
  if (FreeMemBlock(ctx, ctx.read_i32(kMenuScriptBlock)) == 0) {
    debug_log(ctx, "menu script block not freed");
    return 0;
  }
  return 1;
}

// Returns the window that UpdateTextWindows reports for the mouse position, or -1, and plays the
// click only when that call also sets the changed word. Sound failures are logged and do not alter
// the result.
GUEST_BODY(PressMenuItem)(GuestContext& ctx, int32_t mouse_x, int32_t mouse_y) {
  SetBlitPalette(ctx, block_data(ctx, kMenuFixedColours));
  GuestFrame frame(ctx);
  const uint32_t changed = frame.alloc(4);
  const int32_t w = UpdateTextWindows(ctx, mouse_x, mouse_y, block_data(ctx, kMenuBackgroundBlock),
                                      ctx.read_i32(kMenuBackgroundPitch), changed);
  if (ctx.read32(changed) == 0 || w == -1) return w;

  // Moving onto an empty label makes no sound.
  const std::string text = read_guest_bytes_until_nul(ctx, GetTextWindowText(ctx, w), kWindowTextSize);
  const std::string empty = read_guest_bytes_until_nul(ctx, texts::kEmptyText, kWindowTextSize);
  // Both conditions must hold for silence: an empty window of another style still clicks. Only the
  // low byte of the style is compared, so bits above it do not matter.
  if (text == empty && (GetTextWindowStyle(ctx, w) & 0xFF) == kStyleText) return w;

  const int32_t slot = ctx.read_i32(sound_slot_word(0));
  // The pan grows with the distance from the middle: at mouse x 420 with an option value of 3 it
  // is (320 - 420) * 3 * 10 = -3000, and at x 220 it is 3000. Multiplying as unsigned makes an
  // overflow wrap, where signed overflow would be undefined.
  const uint32_t pan = static_cast<uint32_t>(kMenuSoundCentre - mouse_x) *
                       static_cast<uint32_t>(GetOptionWord0(ctx)) * 10u;
  if (SetSoundSlotControl(ctx, kSoundControlPan, slot, static_cast<int32_t>(pan)) == 0) {
    debug_log(ctx, "menu sound pan not set");
  }
  if (PlaySoundSlot(ctx, slot, 0) == 0) debug_log(ctx, "menu sound not played");
  return w;
}

GUEST_BODY(UseMenuPictureColours)(GuestContext& ctx) {
  return SetBlitPalette(ctx, block_data(ctx, kMenuPictureColours));
}

// The picture is restored first because it covers the whole background; everything drawn later
// lies on top, with the marked-up text last. Nothing reaches the screen until ShowMenuBackground
// runs.
GUEST_BODY(RedrawMenuScreen)(GuestContext& ctx) {
  ClearMenuBackground(ctx);
  const uint32_t callback = ctx.read32(kMenuRedrawCallback);
  if (callback != 0) call_guest<Cdecl, void()>(ctx, callback);
  // Set after the callback, which may have chosen another palette, for instance through
  // UseMenuPictureColours.
  SetBlitPalette(ctx, block_data(ctx, kMenuFixedColours));
  DrawMenuItems(ctx);
  DrawMenuWindows(ctx);
  DrawMenuMarkupPage(ctx);
  return 1;
}

GUEST_BODY(GetMenuBackgroundValue)(GuestContext& ctx) { return ctx.read32(kMenuBackgroundPitch); }

// The address is that of the current block and must not be used after FreeMenuScreenResources.
GUEST_BODY(GetMenuBackgroundPixels)(GuestContext& ctx) { return block_data(ctx, kMenuBackgroundBlock); }

// Clears only the in-use words, which is enough to stop the items being drawn and to let their
// numbers be defined again.
GUEST_BODY(ClearMenuItems)(GuestContext& ctx) {
  for (int32_t n = 0; n < kMenuItemCount; ++n) ctx.write32(menu_item(n) + kMenuItemInUse, 0);
  return 1;
}

// Brings an item back with whatever position, font, caption and colours its record still holds, so
// the item should have been defined before.
GUEST_BODY(SetMenuItemFlag)(GuestContext& ctx, int32_t n) {
  if (!is_item(n)) {
    debug_log(ctx, "SetMenuItemFlag: no such item", n);
    return 0;
  }
  ctx.write32(menu_item(n) + kMenuItemInUse, 1);
  return 1;
}

GUEST_BODY(ClearMenuItemFlag)(GuestContext& ctx, int32_t n) {
  if (!is_item(n)) {
    debug_log(ctx, "ClearMenuItemFlag: no such item", n);
    return 0;
  }
  ctx.write32(menu_item(n) + kMenuItemInUse, 0);
  return 1;
}

// Changes the caption number whether or not the item is in use. The new text appears at the next
// redraw.
GUEST_BODY(SetMenuItemValue)(GuestContext& ctx, int32_t n, int32_t value) {
  if (!is_item(n)) {
    debug_log(ctx, "SetMenuItemValue: no such item", n);
    return 0;
  }
  ctx.write32(menu_item(n) + kMenuItemCaption, static_cast<uint32_t>(value));
  return 1;
}

// The 0 for a number outside the table cannot be told from a stored caption of 0.
GUEST_BODY(GetMenuItemValue)(GuestContext& ctx, int32_t n) {
  if (!is_item(n)) {
    debug_log(ctx, "GetMenuItemValue: no such item", n);
    return 0;
  }
  return ctx.read_i32(menu_item(n) + kMenuItemCaption);
}

GUEST_BODY(SetMenuArea)(GuestContext& ctx, int32_t x, int32_t y, int32_t word3, int32_t word4) {
  ctx.write32(kMenuArea + 0, static_cast<uint32_t>(x));
  ctx.write32(kMenuArea + 4, static_cast<uint32_t>(y));
  ctx.write32(kMenuArea + 8, static_cast<uint32_t>(word3));
  ctx.write32(kMenuArea + 12, static_cast<uint32_t>(word4));
  return 1;
}

// The item number comes from a script; one outside the table is refused.
GUEST_BODY(DefineMenuItemFromScript)(GuestContext& ctx, int32_t n, int32_t font, int32_t caption, int32_t x,
                                     int32_t y, uint32_t reserved, uint32_t c1, uint32_t c2, uint32_t c3,
                                     uint32_t c4, int32_t alignment) {
  if (!is_item(n)) {
    debug_log(ctx, "DefineMenuItemFromScript: no such item", n);
    return 0;
  }
  // A second definition is refused, not merged: the first stays unchanged until its flag is
  // cleared.
  if (item_in_use(ctx, n)) {
    debug_log(ctx, "DefineMenuItemFromScript: item already defined", n);
    return 0;
  }
  const uint32_t item = menu_item(n);
  ctx.write32(item + kMenuItemInUse, 1);
  ctx.write32(item + kMenuItemX, static_cast<uint32_t>(x));
  ctx.write32(item + kMenuItemY, static_cast<uint32_t>(y));
  ctx.write32(item + kMenuItemFont, static_cast<uint32_t>(font));
  ctx.write32(item + kMenuItemCaption, static_cast<uint32_t>(caption));
  ctx.write32(item + kMenuItemReserved, reserved);
  set_item_colours(ctx, n, c1, c2, c3, c4);
  ctx.write32(item + kMenuItemAlignment, static_cast<uint32_t>(alignment));
  return 1;
}

// Replaces all four colours of a defined item and leaves its other fields alone; the background is
// not redrawn here.
GUEST_BODY(RecolourMenuItem)(GuestContext& ctx, int32_t n, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4) {
  if (!is_item(n) || !item_in_use(ctx, n)) {
    debug_log(ctx, "RecolourMenuItem: no such item", n);
    return 0;
  }
  set_item_colours(ctx, n, c1, c2, c3, c4);
  return 1;
}

GUEST_BODY(DrawMenuItem)(GuestContext& ctx, int32_t n) {
  if (!is_item(n) || !item_in_use(ctx, n)) return 0;
  const uint32_t item = menu_item(n);
  // The item stores a menu font number, which is turned into a font slot at each draw, so the
  // record never holds a slot.
  const int32_t font = menu_font_slot(ctx, ctx.read_i32(item + kMenuItemFont));
  SetFontTarget(ctx, font, block_data(ctx, kMenuBackgroundBlock), ctx.read_i32(kMenuBackgroundPitch));
  SetClipRect(ctx, 0, 0, kMenuPictureWidth, kMenuPictureHeight);
  const uint32_t text = GetBankText(ctx, ctx.read_i32(item + kMenuItemCaption));
  // Item positions are relative to the menu area: with the area at x 100, an item at x 20 is drawn
  // at 120. The caption is likewise a text number, looked up when drawn.
  DrawFontText(ctx, font, text, ctx.read_i32(kMenuAreaX) + ctx.read_i32(item + kMenuItemX),
               ctx.read_i32(kMenuAreaY) + ctx.read_i32(item + kMenuItemY), ctx.read32(item + kMenuItemReserved),
               ctx.read16(item + kMenuItemColour1), ctx.read16(item + kMenuItemColour1 + 2),
               ctx.read16(item + kMenuItemColour1 + 4), ctx.read16(item + kMenuItemColour1 + 6),
               ctx.read_i32(item + kMenuItemAlignment));
  return 1;
}

GUEST_BODY(DrawMenuItems)(GuestContext& ctx) {
  for (int32_t n = 0; n < kMenuItemCount; ++n) {
    if (item_in_use(ctx, n)) DrawMenuItem(ctx, n);
  }
  return 1;
}

// Leaves the 16-bit colour table as it is, so the caller has to build it afterwards, as
// LoadMenuScreenResources does. LoadMenuBackground is the variant that replaces the table itself.
GUEST_BODY(LoadMenuPicture)(GuestContext& ctx, uint32_t file) { return read_menu_picture(ctx, file); }

GUEST_BODY(LoadMenuBackground)(GuestContext& ctx, uint32_t file) {
  if (read_menu_picture(ctx, file) == 0) return 0;
  // The old table is freed while its block number can still be read, since the build below is
  // given the same word for the new one. A refused picture returns earlier and keeps the old
  // table.
  if (FreeMemBlock(ctx, ctx.read_i32(kMenuPictureColours)) == 0) debug_log(ctx, "picture colours not freed");
  if (BuildPalette16(ctx, kMenuPicturePalette, kMenuPictureColours, IsRgb565(ctx)) == 0) {
    debug_log(ctx, "picture colours not built");
  }
  return 1;
}

// The display mode's case comes from the game's table; the one-byte mode's
// entry names the copy, the 16-bit mode's entry the expansion, and any
// other entry does nothing.
GUEST_BODY(ClearMenuBackground)(GuestContext& ctx) {
  const auto mode = static_cast<uint32_t>(GetDisplayMode(ctx));
  // The cast turns a negative mode into a huge number, so this one test keeps the table lookup in
  // range at both ends.
  if (mode > static_cast<uint32_t>(kDisplayGlide)) return 1;
  const uint32_t target = jump_table_target(ctx, kMenuBackgroundModeTable, mode);
  const uint32_t copy = jump_table_target(ctx, kMenuBackgroundModeTable, kDisplayDDraw8);
  const uint32_t expand = jump_table_target(ctx, kMenuBackgroundModeTable, kDisplayDDraw16);
  // The two cases are told apart by their targets alone; equal targets would make the choice below
  // meaningless.
  if (copy == expand) bad_jump_target(ClearMenuBackground.address, target);

  const uint32_t picture = memory_block_entry(ctx.read_i32(kMenuPictureBlock));
  const uint32_t background = memory_block_entry(ctx.read_i32(kMenuBackgroundBlock));
  if (target == copy) {
    // Never more than the picture holds: the copy is the one-byte mode's,
    // where both blocks are 307200 bytes, but the background's size comes
    // from the display's bytes per pixel and the case from the display
    // mode; a larger background would have the copy read on past the
    // picture block.
    const uint32_t bytes = std::min(ctx.read32(background + kBlockBytes), ctx.read32(picture + kBlockBytes));
    CopyDwords(ctx, ctx.read32(picture + kBlockData), ctx.read32(background + kBlockData), bytes);
  } else if (target == expand) {
    // In the usual 16-bit case the pitch is 1280, which just meets 2 * 640, and 1280 * 480 =
    // 614400 just fills the block, so the expansion goes ahead.
    const auto pitch = ctx.read_i32(background + kBlockPitch);
    // A background too small for 480 rows of 640 16-bit pixels (its size
    // comes from the display's bytes per pixel, not from the mode) is left
    // alone: the expansion would write past its block. The rows' size in
    // 64 bits, where a large pitch would wrap under the size.
    if (pitch < 2 * kMenuPictureWidth ||
        static_cast<uint64_t>(pitch) * kMenuPictureHeight > ctx.read32(background + kBlockBytes)) {
      debug_log(ctx, "menu background too small for the picture");
      return 1;
    }
    ExpandPixelRect8To16(ctx, ctx.read32(picture + kBlockData), ctx.read32(background + kBlockData),
                         block_data(ctx, kMenuPictureColours), ctx.read_i32(picture + kBlockPitch), pitch,
                         kMenuPictureWidth, kMenuPictureHeight);
  }
  return 1;
}

// Copies whole rows of the background, stepping by its own pitch in the source and by the screen's
// pitch in the target. SetMenuScreenTarget must have stored a valid pixel address first.
GUEST_BODY(ShowMenuBackground)(GuestContext& ctx) {
  const int32_t pitch = ctx.read_i32(kMenuBackgroundPitch);
  CopyRows32(ctx, block_data(ctx, kMenuBackgroundBlock), ctx.read32(kMenuScreenTarget), pitch, GetScreenPitch(ctx),
             static_cast<uint32_t>(pitch), ctx.read32(kMenuBackgroundHeight));
  return 1;
}

// The routine is called without arguments, after the picture is restored and before items are
// drawn; 0 means none.
GUEST_BODY(SetMenuRedrawCallback)(GuestContext& ctx, uint32_t routine) { ctx.write32(kMenuRedrawCallback, routine); }

// Any number but 0 and 1 counts as success without a sound, so the third loaded sound cannot be
// played from here.
GUEST_BODY(PlayMenuSound)(GuestContext& ctx, int32_t n) {
  if (n != 0 && n != 1) return 1;
  if (PlaySoundSlot(ctx, ctx.read_i32(sound_slot_word(n)), 0) == 0) {
    debug_log(ctx, "menu sound not played", n);
    return 0;
  }
  return 1;
}

GUEST_BODY(GetMenuFont)(GuestContext& ctx, int32_t n) { return menu_font_slot(ctx, n); }

GUEST_BODY(SetMenuScreenTarget)(GuestContext& ctx, uint32_t pixels) { ctx.write32(kMenuScreenTarget, pixels); }

GUEST_BODY(MenuColourFromCode)(GuestContext& ctx, uint32_t code) {
  // Only the low byte counts. Code 1 gives index 0 and code 8 index 7; code 9 gives 8 and is
  // white, and code 0 wraps to the largest unsigned value and is white too.
  const uint32_t index = (code & 0xFF) - kFirstColourCode;
  if (index >= kColourCodeCount) return kWhite;
  return kCodeColours[jump_case_in_code_order<kColourCodeCount>(ctx, kMenuColourTable, index,
                                                                MenuColourFromCode.address, kColourCodeCount,
                                                                kColourCodeCount)];
}

}  // namespace game::exe
