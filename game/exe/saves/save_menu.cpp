#include "exe/saves/save_menu.h"

#include <string>

#include "exe/common/guest_text.h"
#include "exe/common/window_messages.h"
#include "exe/display/bitmaps.h"
#include "exe/display/blitter.h"
#include "exe/display/display.h"
#include "exe/display/fonts.h"
#include "exe/display/line_editor.h"
#include "exe/display/mouse.h"
#include "exe/display/options.h"
#include "exe/display/options_panel.h"
#include "exe/display/palette.h"
#include "exe/display/presentation.h"
#include "exe/display/primitives.h"
#include "exe/saves/saved_games.h"
#include "exe/screens/screens.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/sound.h"
#include "exe/shell/text_banks.h"
#include "exe/shell/window_helpers.h"

namespace game::exe {

namespace {

constexpr int32_t kBank = 2;
constexpr int32_t kNone = -1;
constexpr int32_t kBackButton = 10;
constexpr uint32_t kEditLineSize = kEditLineSaved - kEditLineBuffer;
constexpr uint32_t kLabelLongest = kSaveSlotLabelSize - 1;
constexpr uint32_t kConfirmCode = 2;  // the edit code that clicks the item under the cursor

int32_t word(GuestContext& ctx, uint32_t at) { return ctx.read_i32(at); }
void set(GuestContext& ctx, uint32_t at, int32_t value) { ctx.write32(at, static_cast<uint32_t>(value)); }
int32_t panel_x(GuestContext& ctx) { return word(ctx, kSaveMenuPanelX); }
int32_t panel_y(GuestContext& ctx) { return word(ctx, kSaveMenuPanelY); }
bool editing(GuestContext& ctx) { return ctx.read32(kEditLineActive) != 0; }
bool in_use(GuestContext& ctx, int32_t slot) { return ctx.read32(save_slot(slot) + kSaveSlotInUse) != 0; }

// The texts read here are the labels and the editor's lines (buffers of a few
// hundred bytes at most) and short texts of the game's data, so no real one
// reaches 4096 bytes: the cut only stops a text whose zero was overwritten
// from being read on through the memory after it.
std::string text_at(GuestContext& ctx, uint32_t at) { return read_guest_bytes_until_nul(ctx, at, 4096); }


// The overlay draws and acts only with everything its entry loaded: after a
// failed entry its pictures and colours would be read through blocks it never
// had.
bool ready(GuestContext& ctx) {
  return block_data_of(ctx, kSaveMenuBackdropBlock) != 0 && block_data_of(ctx, kSaveMenuPictureBlock) != 0 &&
         block_data_of(ctx, kSaveMenuPaletteBlock) != 0;
}

// Appends `text` to the label at `label`, within the label's 127 characters.
void append_to_label(GuestContext& ctx, uint32_t label, uint32_t text) {
  const auto length = static_cast<uint32_t>(text_at(ctx, label).size());
  if (length < kLabelLongest) copy_guest_text(ctx, label + length, text, kSaveSlotLabelSize - length);
}

// A word of none holds no sound (the entry sets it so, and a failed load
// leaves it so): there is nothing to free and no failure worth a log line.
// The word goes back to none after a free, so a later leave cannot free a
// slot that has since been given to another screen's sound.
void free_sound(GuestContext& ctx, uint32_t slot_word, int line) {
  if (word(ctx, slot_word) == kNone) return;
  if (FreeSoundSlot(ctx, word(ctx, slot_word)) == 0) debug_log(ctx, 0x4c0d90u, line, kSaveSourceText);
  set(ctx, slot_word, kNone);
}

void free_block(GuestContext& ctx, uint32_t index_word, int line) {
  if (!free_block_of(ctx, index_word)) debug_log(ctx, 0x4bfbe8u, line, kSaveSourceText);
}

// The edit-and-save action: a slot without a game gets a new label, and the
// label's edit begins, with the edit mark shown behind it.
void start_label_edit(GuestContext& ctx, int32_t slot) {
  const uint32_t label = GetSaveSlotLabel(ctx, slot);
  if (!in_use(ctx, slot)) {
    GuestFrame frame(ctx);
    const uint32_t line = frame.alloc(1024);  // the new-label text may be long
    FormatSaveSlotLabel(ctx, slot, kSaveMenuNewLabelText, line);
    copy_guest_text(ctx, label, line, kSaveSlotLabelSize);
  }
  // The editor writes the edited text and its cursor mark into the label:
  // both must fit in the label's 127 characters.
  const auto mark = static_cast<int32_t>(read_guest_bytes_until_nul(ctx, kEditCursorMark, kLabelLongest).size());
  ctx.write32(kEditLineActive, 1);
  ctx.write8(kEditLineCallerByte, 0);
  ctx.write32(kEditLineMaxWidth, 180);
  set(ctx, kEditLineMaxLength, static_cast<int32_t>(kLabelLongest) - mark);
  set(ctx, kEditLineFont, GetFont(ctx, 0));
  ctx.write32(kEditLineDigitsOnly, 0);
  // The 128-byte label always fits the editor's buffers.
  copy_guest_text(ctx, kEditLineSaved, label, kEditLineSize);
  copy_guest_text(ctx, kEditLineBuffer, label, kEditLineSize);
  append_to_label(ctx, label, kEditCursorMark);
}

// The edit has just ended: save into the slot unless it was cancelled or the
// label is the new-label text, then close the overlay (kind 3 only after a
// save attempt). The handler comes here only for a slot's label.
void end_label_edit(GuestContext& ctx, uint32_t code) {
  const int32_t slot = word(ctx, kSaveMenuCurrentSlot);
  const uint32_t label = GetSaveSlotLabel(ctx, slot);
  bool attempted = false;
  const bool cancelled = text_at(ctx, kEditLineSaved) == text_at(ctx, kEditCancelledText);
  if (!cancelled && text_at(ctx, label) != text_at(ctx, kSaveMenuNewLabelText)) {
    if (SaveGame(ctx, slot) == 0) debug_log(ctx, 0x4c1accu, 727, kSaveSourceText);
    attempted = true;
  }
  const int32_t kind = word(ctx, kSaveKind);
  if (attempted) set(ctx, code, kind == 3 ? 4 : 10);
  else if (kind != 3) set(ctx, code, 10);
}

// Without its resources the overlay only lets the player out again.
int32_t leave_unready(GuestContext& ctx, uint32_t message, uint32_t code) {
  const uint32_t m = message & 0xFFFF;
  if (m == wm::kWmChar || m == wm::kWmKeyDown || m == wm::kWmLButtonDown || m == wm::kWmRButtonDown)
    set(ctx, code, word(ctx, kSaveKind) == 3 ? 4 : 10);
  return 1;
}

}  // namespace

GUEST_BODY(InitSaveMenuState)(GuestContext& ctx) {
  set(ctx, kSaveMenuCurrentSlot, kNone);
  set(ctx, kSaveMenuFirstSlot, 0);
  set(ctx, kSaveMenuThumbOffset, 0);
}

GUEST_BODY(EnterSaveMenu)(GuestContext& ctx) {
  SetCursorKind(ctx, 0);
  SetCursorVisible(ctx, 1);
  // Every resource word starts as none: an entry that fails part way, or a
  // sound the sound system does not load, must not leave a word of an
  // earlier opening that looks loaded, since the handler and the drawing
  // act only when all is there and the leave frees what the words name.
  for (uint32_t at : {kSaveMenuClickSound, kSaveMenuHoverSound, kSaveMenuPictureBlock, kSaveMenuPaletteBlock,
                      kSaveMenuBackdropBlock})
    set(ctx, at, kNone);
  auto fail = [&](uint32_t message, int line) {
    debug_log(ctx, message, line, kSaveSourceText);
    return 0;
  };
  set(ctx, kSaveMenuSavedTextBank, GetTextBank(ctx));
  if (LoadTextBank(ctx, kBank, kSaveMenuBankName) == 0) return fail(0x4c1ad8u, 195);
  if (ReadSaveSlotList(ctx) == 0) return fail(0x4c5c30u, 205);
  if (LoadSoundSlot(ctx, kSaveMenuClickSound, BuildDataPath(ctx, 8, kSaveMenuClickSoundName), 2, GetOptionWord3(ctx),
                    -1) == 0)
    debug_log(ctx, 0x4c11f0u, 214, kSaveSourceText);
  if (LoadSoundSlot(ctx, kSaveMenuHoverSound, BuildDataPath(ctx, 8, kClickSoundName), 2, GetOptionWord3(ctx),
                    -1) == 0)
    debug_log(ctx, 0x4c11f0u, 217, kSaveSourceText);
  if (ReadFileToBlock(ctx, BuildDataPath(ctx, 4, kSaveMenuPictureName), kSaveMenuPictureBlock) == 0)
    return fail(0x4c1788u, 225);
  HoverSaveMenu(ctx);
  if (LoadBitmapPalette(ctx, BuildDataPath(ctx, 0, kSaveMenuPaletteName), kSaveMenuPalette, 0, 255) == 0)
    return fail(0x4c176cu, 241);
  SetScreenPalette(ctx, kSaveMenuPalette);
  BuildPalette16(ctx, kSaveMenuPalette, kSaveMenuPaletteBlock, IsRgb565(ctx));
  if (!take_screen_copy(ctx, kSaveMenuBackdropBlock, kSaveMenuBackdropName)) return fail(0x4bf090u, 255);
  return 1;
}

GUEST_BODY(LeaveSaveMenu)(GuestContext& ctx) {
  if (FreeTextBank(ctx, kBank) == 0) debug_log(ctx, 0x4c1b34u, 300, kSaveSourceText);
  if (word(ctx, kSaveMenuSavedTextBank) != kNone) SelectTextBank(ctx, word(ctx, kSaveMenuSavedTextBank));
  free_sound(ctx, kSaveMenuClickSound, 315);
  free_sound(ctx, kSaveMenuHoverSound, 316);
  free_block(ctx, kSaveMenuBackdropBlock, 322);
  free_block(ctx, kSaveMenuPictureBlock, 328);
  free_block(ctx, kSaveMenuPaletteBlock, 334);
  return 1;
}

GUEST_BODY(ShowSaveMenu)(GuestContext& ctx) {
  DrawSaveMenu(ctx);
  return 1;
}

GUEST_BODY(HoverSaveMenu)(GuestContext& ctx) {
  const int32_t x = GetMouseX(ctx), y = GetMouseY(ctx);
  const int32_t px = panel_x(ctx), py = panel_y(ctx);
  if (!(px < x && x < px + 190 && py + 25 < y && y < py + 240)) {
    set(ctx, kSaveMenuLastHoverItem, word(ctx, kSaveMenuHoverItem));
    set(ctx, kSaveMenuHoverItem, kNone);
    set(ctx, kSaveMenuCurrentSlot, kNone);
    return;
  }
  // The tick sounds for a change the previous update made.
  const bool changed = word(ctx, kSaveMenuHoverItem) != word(ctx, kSaveMenuLastHoverItem);
  set(ctx, kSaveMenuLastHoverItem, word(ctx, kSaveMenuHoverItem));
  const int32_t row = (y - py - 29) / 15;
  set(ctx, kSaveMenuHoverItem, row);
  set(ctx, kSaveMenuCurrentSlot, word(ctx, kSaveMenuFirstSlot) + row);
  if (row == 11) {
    set(ctx, kSaveMenuCurrentSlot, kNone);
    set(ctx, kSaveMenuHoverItem, kBackButton);
  } else if (row > 11) {
    set(ctx, kSaveMenuCurrentSlot, kNone);
    set(ctx, kSaveMenuHoverItem, kNone);
  }
  if (changed && PlaySoundSlot(ctx, word(ctx, kSaveMenuHoverSound), 0) == 0)
    debug_log(ctx, 0x4c446cu, 1036, kSaveSourceText);
}

GUEST_BODY(ScrollSaveMenu)(GuestContext& ctx) {
  const int32_t x = GetMouseX(ctx), y = GetMouseY(ctx);
  if (!(410 < x && x < 440 && 118 < y && y < 282)) return 0;
  set(ctx, kSaveMenuThumbOffset, y - 120);
  int32_t first = (y - 120) * 21 / 160;
  if (first >= 20) first = 20;
  set(ctx, kSaveMenuFirstSlot, first);
  return 1;
}

GUEST_BODY(HandleSaveMenuClick)(GuestContext& ctx, uint32_t code) {
  const int32_t slot = word(ctx, kSaveMenuCurrentSlot);
  const int32_t kind = word(ctx, kSaveKind);
  if (slot != kNone) {
    if (PlaySoundSlot(ctx, word(ctx, kSaveMenuClickSound), 0) == 0) debug_log(ctx, 0x4c446cu, 1690, kSaveSourceText);
    if (word(ctx, kSaveMenuHoverItem) < kBackButton && static_cast<uint32_t>(kind) <= 4) {
      switch (const uint32_t target = jump_table_target(ctx, kSaveMenuClickTable, static_cast<uint32_t>(kind))) {
        case 0x449154: start_label_edit(ctx, slot); break;
        case 0x44925e:
          if (in_use(ctx, slot) && LoadGame(ctx, slot) == 1) set(ctx, code, 16);
          break;
        case 0x44928e:
        case 0x4492b7:
          if (in_use(ctx, slot) && LoadGameAndResume(ctx, slot) == 1) set(ctx, code, GetRequestedScreen(ctx));
          break;
        default: bad_jump_target(0x449146, target);
      }
    }
  }
  if (word(ctx, kSaveMenuHoverItem) == kBackButton && kind != 3) set(ctx, code, 10);
}

GUEST_BODY(SaveMenuHandler)(GuestContext& ctx, uint32_t message, uint32_t code, uint32_t wparam, uint32_t lparam) {
  if (HandleDisplayMessage(ctx, message, wparam, ShowSaveMenu.address) != 0) return 1;
  if (!ready(ctx)) return leave_unready(ctx, message, code);
  GuestFrame frame(ctx);
  const uint32_t scratch = frame.alloc(4);
  HandleOptionsPanel(ctx, message, wparam, lparam, scratch);
  // No slot under the cursor has no label to edit into; an edit only runs
  // on a slot's label, so the editor would take nothing here anyway.
  const uint32_t label = GetSaveSlotLabel(ctx, word(ctx, kSaveMenuCurrentSlot));
  if (label != 0 && EditTextLine(ctx, message, wparam, lparam, label) != 0) {
    if (!editing(ctx)) end_label_edit(ctx, code);
    return 1;
  }
  OnMusicNotify(ctx, message, wparam, lparam);
  if (const auto answer = answer_window_message(ctx, message, DrawSaveMenu.address)) return *answer;
  const uint32_t m = message & 0xFFFF;
  switch (m) {
    case wm::kWmKeyDown:
    case wm::kWmChar: {
      if (m == wm::kWmKeyDown) MapKeyToEditCode(ctx, static_cast<int32_t>(wparam), lparam, scratch);
      else MapCharToEditCode(ctx, static_cast<int32_t>(wparam), lparam, scratch);
      if (ctx.read8(scratch) == kConfirmCode && !editing(ctx)) HandleSaveMenuClick(ctx, code);
      return 1;
    }
    case wm::kWmMouseMove:
      SaveMousePosition(ctx);
      ReadMousePosition(ctx);
      if (!editing(ctx)) {
        if (ctx.read8(kLeftButton) == 1) ScrollSaveMenu(ctx);
        HoverSaveMenu(ctx);
      }
      return 1;
    default: break;
  }
  if (m < wm::kWmLButtonDown || m > wm::kWmRButtonUp) return 0;
  switch (jump_table_target(ctx, kSaveMenuButtonTable, m - wm::kWmLButtonDown)) {
    case 0x4486eb:  // left button down: a click unless it lands on the scroll bar
      SetLeftButton(ctx, 1);
      SaveMousePosition(ctx);
      if (!editing(ctx) && !(ctx.read8(kLeftButton) == 1 && ScrollSaveMenu(ctx) == 1)) HandleSaveMenuClick(ctx, code);
      return 1;
    case 0x44873e: SetLeftButton(ctx, 0); return 1;
    case 0x4486c0:
      SetRightButton(ctx, 1);
      SaveMousePosition(ctx);
      return 1;
    case 0x4486d8: SetRightButton(ctx, 0); return 1;
    default: return 0;  // the handler's own end: not handled
  }
}

GUEST_BODY(DrawSaveMenu)(GuestContext& ctx) {
  if (!ready(ctx)) return 1;
  const uint32_t pixels = LockScreen(ctx);
  // A screen that cannot be locked (its surface lost) gives no pixels: the
  // frame would draw through address 0, so it is skipped.
  if (pixels == 0) {
    UnlockScreen(ctx);
    return 1;
  }
  const int32_t pitch = GetScreenPitch(ctx);
  const int32_t format = IsRgb565(ctx);
  const int32_t px = panel_x(ctx), py = panel_y(ctx);
  const int32_t kind = word(ctx, kSaveKind);
  // The texts come from the bank file: one it lacks is 0, and drawing it
  // would read the text at address 0, so such a text is left out; so is the
  // label of a row past the last slot record, which has none.
  put_screen_copy(ctx, kSaveMenuBackdropBlock, pixels, pitch);
  SetClipRectEdges(ctx, 0, 0, 639, 479);
  SetFontTarget(ctx, GetFont(ctx, 0), pixels, pitch);
  SetFontTarget(ctx, GetFont(ctx, 1), pixels, pitch);
  SetBlitPalette(ctx, block_data_of(ctx, kSaveMenuPaletteBlock));
  BlitClipped(ctx, block_data_of(ctx, kSaveMenuPictureBlock), 0, pixels, pitch, px - 22, py - 58);

  // The scroll thumb: 50 lines brightening to the middle and back to black.
  uint8_t red = 0, green = 0, blue = 0;
  for (int32_t i = 0; i < 50; ++i) {
    const int step = i < 25 ? 1 : -1;
    red = static_cast<uint8_t>(red + 6 * step);
    green = static_cast<uint8_t>(green + 5 * step);
    blue = static_cast<uint8_t>(blue + 3 * step);
    const int32_t y = i + word(ctx, kSaveMenuThumbOffset) + 95;
    const uint32_t colour = ((red & 0xF8u) << 8) | ((green & 0xFCu) << 3) | (blue >> 3);
    if (120 < y && y < 280) DrawLine(ctx, pixels, 410, y, 1, 10, colour, pitch, format);
  }

  const int32_t first = word(ctx, kSaveMenuFirstSlot);
  for (int32_t slot = first; slot < first + 10; ++slot) {
    const int32_t row = slot - first;
    uint32_t colour = 0x9CD3;
    if (slot == word(ctx, kSaveMenuCurrentSlot)) {
      DimRect(ctx, pixels, pitch, px, py + 27 + 15 * row, 190, 15);
      DrawLine(ctx, pixels, px, py + 27 + 15 * row, 1, 190, 0x3941, pitch, format);
      DrawLine(ctx, pixels, px, py + 42 + 15 * row, 1, 190, 0x3941, pitch, format);
      colour = 0xFFFF;
    }
    if (kind == 4) {
      const uint32_t text = GetBankText(ctx, in_use(ctx, slot) ? 100 + slot : 19);
      if (text != 0) DrawFontText(ctx, GetFont(ctx, 0), text, px + 100, py + 40 + 15 * row, 0, colour, 0, 0, 0, 0);
    } else {
      const uint32_t label = GetSaveSlotLabel(ctx, slot);
      if (label != 0) DrawFontText(ctx, GetFont(ctx, 0), label, px + 100, py + 40 + 15 * row, 0, colour, 0, 0, 0, 1);
    }
  }
  if (kind != 3) {
    const uint32_t text = GetBankText(ctx, 0);
    const bool hovered = word(ctx, kSaveMenuHoverItem) == kBackButton;
    if (text != 0)
      DrawFontText(ctx, GetFont(ctx, 1), text, px + 100, py + 199, 0, hovered ? 0xFFFFu : 0xA514u,
                   hovered ? 0x632Cu : 0x39C7u, 0, 0, 1);
  }
  if (static_cast<uint32_t>(kind) <= 4) {
    int32_t title = 0;
    switch (const uint32_t target = jump_table_target(ctx, kSaveMenuTitleTable, static_cast<uint32_t>(kind))) {
      case 0x44831b: title = 10; break;
      case 0x44831f: title = 11; break;
      case 0x448323: title = 12; break;
      case 0x448327: title = 13; break;
      case 0x44832b: title = 18; break;
      default: bad_jump_target(0x448310, target);
    }
    const uint32_t text = GetBankText(ctx, title);
    if (text != 0) DrawFontText(ctx, GetFont(ctx, 0), text, px + 100, py - 9, 0, 0xFFFF, 0x528A, 0, 0, 1);
  }
  DrawOptionsPanel(ctx, pixels, pitch);
  DrawOptionsHint(ctx, pixels, pitch, GetFont(ctx, 0));
  SelectTextBank(ctx, kBank);
  SetClipRect(ctx, 0, 0, 640, 480);
  SetCursorTarget(ctx, pixels, pitch);
  DrawCursor(ctx);
  UnlockScreen(ctx);
  PresentFrame(ctx, 1, 1);
  return 1;
}

}  // namespace game::exe
