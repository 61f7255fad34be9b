#include "exe/between_missions/password_prompt.h"

#include <algorithm>
#include <string>

#include "exe/common/guest_text.h"
#include "exe/common/window_messages.h"
#include "exe/display/bitmaps.h"
#include "exe/display/blitter.h"
#include "exe/display/display.h"
#include "exe/display/fonts.h"
#include "exe/display/line_editor.h"
#include "exe/display/mouse.h"
#include "exe/display/options_panel.h"
#include "exe/display/palette.h"
#include "exe/display/presentation.h"
#include "exe/players/players.h"
#include "exe/saves/save_menu.h"
#include "exe/saves/saved_games.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/text_banks.h"

namespace game::exe {

namespace {

constexpr int32_t kNone = -1;
constexpr int32_t kBank = 2;
constexpr uint32_t kEditLineSize = kEditLineSaved - kEditLineBuffer;

int32_t word(GuestContext& ctx, uint32_t at) { return ctx.read_i32(at); }
void set(GuestContext& ctx, uint32_t at, int32_t value) { ctx.write32(at, static_cast<uint32_t>(value)); }
std::string text_at(GuestContext& ctx, uint32_t at, uint32_t longest = 4096) {
  return read_guest_bytes_until_nul(ctx, at, longest);
}
bool editing(GuestContext& ctx) { return ctx.read32(kEditLineActive) != 0; }

bool ready(GuestContext& ctx) {
  return block_data_of(ctx, kPasswordPicture) != 0 && block_data_of(ctx, kPasswordColourTable) != 0 &&
         block_data_of(ctx, kPasswordBackdrop) != 0;
}
void free_block(GuestContext& ctx, uint32_t index_word) {
  if (!free_block_of(ctx, index_word)) debug_log(ctx, "LeavePasswordScreen: free failed");
}

// The editor armed from the start text; the line shows `shown` behind it.
// The texts are the game's own (the empty text, the cursor mark) and fit:
// they take the bounded copy the typed line takes, which never cuts them.
void arm_editor(GuestContext& ctx, uint32_t line_text) {
  ctx.write32(kEditLineActive, 1);
  copy_guest_text(ctx, kEditLineSaved, texts::kEmptyText, kEditLineSize);
  copy_guest_text(ctx, kEditLineBuffer, texts::kEmptyText, kEditLineSize);
  copy_guest_text(ctx, kPasswordLine, line_text, kPasswordLineSize);
}

// The entry has just ended: refused entries re-arm the editor; otherwise the
// password is stored (mode 0) or checked (mode 2).
void end_of_entry(GuestContext& ctx, uint32_t code) {
  const std::string line = text_at(ctx, kPasswordLine, kPasswordLineSize - 1);
  if (text_at(ctx, kEditLineSaved, kEditLineSize - 1) == text_at(ctx, kEditCancelledText) ||
      line == text_at(ctx, texts::kEmptyText) || line == text_at(ctx, kDefaultPlayerText2)) {
    arm_editor(ctx, kEditCursorMark);
    return;
  }
  const uint32_t stored = GetPlayerText2(ctx, GetCurrentPlayer(ctx));
  const int32_t mode = word(ctx, kPasswordScreenMode);
  if (stored == 0) {
    // The player's text is 0 for a current player the game has no slot for
    // (a saved game's byte): a password would be stored at guest address 0, and
    // a check against no password must not let anyone through. Nothing is
    // stored and nothing passes.
    debug_log(ctx, "password prompt: no current player");
    if (mode == 2) set(ctx, kPasswordScreenMode, 1);
    else arm_editor(ctx, kEditCursorMark);
    return;
  }
  if (mode == 0) {
    // The player's text is a 25-byte field: a 25-character password fills it
    // without a terminator.
    const auto length = static_cast<uint32_t>(std::min<size_t>(line.size(), kPasswordLongest));
    copy_to_guest(ctx, stored, line.data(), length);
    if (length < static_cast<uint32_t>(kPasswordLongest)) ctx.write8(stored + length, 0);
    SetSaveKind(ctx, 3);
    ctx.write32(code, 11);
    return;
  }
  // Mode 1 shows the wrong password with the editor disarmed, so no entry
  // ends in it; the mode word holds no other value.
  if (mode != 2) return;
  std::string kept = text_at(ctx, stored, kPasswordLongest);
  if (kept == line) {
    ctx.write32(code, 7);
    return;
  }
  // Saved games keep passwords masked; a password read back that way counts.
  std::string masked;
  for (int32_t i = 0; i < kPasswordLongest; ++i) {
    const auto byte = static_cast<char>(ctx.read8(stored + static_cast<uint32_t>(i)) ^ kPlayerTextMask);
    if (byte == '\0') break;
    masked += byte;
  }
  if (masked == line) ctx.write32(code, 7);
  else set(ctx, kPasswordScreenMode, 1);
}

}  // namespace

GUEST_BODY(SetPasswordScreenMode)(GuestContext& ctx, int32_t mode) {
  set(ctx, kPasswordScreenMode, mode);
  return mode;
}

GUEST_BODY(EnterPasswordScreen)(GuestContext& ctx) {
  // The block words start at none: an earlier entry's words name blocks
  // freed on its leave, which may hold other data since, and a failed entry
  // must neither take the prompt for ready through them nor free them again.
  for (uint32_t at : {kPasswordPicture, kPasswordColourTable, kPasswordBackdrop}) set(ctx, at, kNone);
  SetCursorKind(ctx, 255);
  if (LoadTextBank(ctx, kBank, kSaveMenuBankName) == 0) {
    debug_log(ctx, "EnterPasswordScreen: text bank");
    return 0;
  }
  if (ReadFileToBlock(ctx, BuildDataPath(ctx, 4, kSaveMenuPictureName), kPasswordPicture) == 0) {
    debug_log(ctx, "EnterPasswordScreen: picture");
    return 0;
  }
  if (LoadBitmapPalette(ctx, BuildDataPath(ctx, 0, kSaveMenuPaletteName), kPasswordPalette, 0, 255) == 0) {
    debug_log(ctx, "EnterPasswordScreen: palette");
    return 0;
  }
  SetScreenPalette(ctx, kPasswordPalette);
  BuildPalette16(ctx, kPasswordPalette, kPasswordColourTable, IsRgb565(ctx));
  if (!take_screen_copy(ctx, kPasswordBackdrop, kSaveMenuBackdropName)) {
    debug_log(ctx, "EnterPasswordScreen: snapshot");
    return 0;
  }

  arm_editor(ctx, texts::kEmptyText);
  ctx.write8(kEditLineCallerByte, 0);
  ctx.write32(kEditLineMaxWidth, 180);
  set(ctx, kEditLineMaxLength, kPasswordLongest);
  set(ctx, kEditLineFont, GetFont(ctx, 0));
  ctx.write32(kEditLineDigitsOnly, 0);
  // The cursor mark behind the empty line: the game's own text, which fits.
  const auto length = static_cast<uint32_t>(text_at(ctx, kPasswordLine, kPasswordLineSize - 1).size());
  copy_guest_text(ctx, kPasswordLine + length, kEditCursorMark, kPasswordLineSize - length);
  return 1;
}

GUEST_BODY(LeavePasswordScreen)(GuestContext& ctx) {
  if (FreeTextBank(ctx, kBank) == 0) debug_log(ctx, "LeavePasswordScreen: text bank");
  free_block(ctx, kPasswordBackdrop);
  free_block(ctx, kPasswordPicture);
  free_block(ctx, kPasswordColourTable);
  return 1;
}

GUEST_BODY(RedrawPasswordScreen)(GuestContext& ctx) {
  DrawPasswordScreen(ctx);
  return 1;
}

GUEST_BODY(DrawPasswordScreen)(GuestContext& ctx) {
  // After a failed entry the state stays 8 without the picture, the colours
  // or the snapshot to draw from: nothing is drawn.
  if (!ready(ctx)) return 1;
  // A failed lock gives null: the frame would be drawn into the guest's
  // lowest pages. It is skipped; the next one locks again.
  const uint32_t pixels = LockScreen(ctx);
  if (pixels == 0) {
    UnlockScreen(ctx);
    return 1;
  }
  const int32_t pitch = GetScreenPitch(ctx);
  const int32_t x = word(ctx, kPasswordBoxX), y = word(ctx, kPasswordBoxY);
  put_screen_copy(ctx, kPasswordBackdrop, pixels, pitch);
  SetClipRectEdges(ctx, 0, 0, 639, 479);
  const int32_t font = GetFont(ctx, 0);
  SetFontTarget(ctx, font, pixels, pitch);
  SetBlitPalette(ctx, block_data_of(ctx, kPasswordColourTable));
  BlitClipped(ctx, block_data_of(ctx, kPasswordPicture), 0, pixels, pitch, x - 22, y - 58);
  // A text the bank lacks comes back as 0, which the font would read as a
  // text at guest address 0: it is left out.
  auto draw = [&](uint32_t what, int32_t at_x, int32_t at_y, uint32_t first, uint32_t second, int32_t alignment) {
    if (what != 0) DrawFontText(ctx, font, what, at_x, at_y, 0, first, second, 0, 0, alignment);
  };
  const int32_t mode = word(ctx, kPasswordScreenMode);
  if (mode == 1) {
    draw(GetBankText(ctx, 17), x + 8, y + 80, 0xF800, 0x6000, 0);
  } else {
    draw(GetBankText(ctx, mode == 0 ? 14 : 15), x + 8, y + 50, 0xFFFF, 0x7BEF, 0);
    // Typed characters are shown as one mask character; the cursor mark
    // behind them as it is.
    std::string line = text_at(ctx, kPasswordLine, kPasswordLineSize - 1);
    const std::string mark = text_at(ctx, kEditCursorMark, kPasswordLineSize - 1);
    size_t typed = line.size();
    if (editing(ctx) && !mark.empty() && line.size() >= mark.size() &&
        line.compare(line.size() - mark.size(), mark.size(), mark) == 0)
      typed -= mark.size();
    for (size_t i = 0; i < typed; ++i) line[i] = static_cast<char>(kPasswordMaskGlyph);
    GuestFrame frame(ctx);
    const uint32_t shown = frame.alloc(kPasswordLineSize);
    copy_to_guest(ctx, shown, line.c_str(), static_cast<uint32_t>(line.size() + 1));
    draw(shown, x + 8, y + 80, 0xFFE0, 0x7BE0, 0);
  }
  draw(GetBankText(ctx, 16), x + 100, y - 9, 0xCE59, 0x528A, 1);
  DrawOptionsPanel(ctx, pixels, pitch);
  DrawOptionsHint(ctx, pixels, pitch, font);
  SelectTextBank(ctx, kBank);
  UnlockScreen(ctx);
  PresentFrame(ctx, 1, 1);
  return 1;
}

GUEST_BODY(PasswordScreenHandler)(GuestContext& ctx, uint32_t message, uint32_t code, uint32_t wparam,
                                  uint32_t lparam) {
  if (HandleDisplayMessage(ctx, message, wparam, RedrawPasswordScreen.address) != 0) return 1;
  const uint32_t m = message & 0xFFFF;
  const bool press = m == wm::kWmKeyDown || m == wm::kWmChar || m == wm::kWmLButtonDown || m == wm::kWmRButtonDown ||
                     m == wm::kWmMButtonDown;
  if (!ready(ctx)) {
    // A failed entry leaves the state at 8 with nothing drawn and the editor
    // not armed: in modes 0 and 2 no press would ever end the prompt. Any
    // press leaves it with the wrong password's code 4, and nothing is
    // edited, so no password can be set or passed through a prompt that
    // never opened.
    if (press) ctx.write32(code, 4);
    return press ? 1 : 0;
  }
  if (EditTextLine(ctx, message, wparam, lparam, kPasswordLine) != 0) {
    if (!editing(ctx)) end_of_entry(ctx, code);
    return 1;
  }
  if (const auto answer = answer_window_message(ctx, message, RedrawPasswordScreen.address)) return *answer;
  if (!press) return 0;
  if (editing(ctx)) return 1;
  if (word(ctx, kPasswordScreenMode) == 1) ctx.write32(code, 4);
  return 0;
}

}  // namespace game::exe
