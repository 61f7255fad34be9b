#include "exe/display/line_editor.h"

#include <string>

#include "exe/common/window_messages.h"
#include "exe/display/fonts.h"
#include "exe/common/guest_text.h"
#include "exe/common/jump_cases.h"
#include "exe/shell/window_helpers.h"

namespace game::exe {

namespace {

// ApplyEditKey's bodies for the codes 1..12, in their order in the code.
enum EditKeyBody : uint32_t { kBodyClear, kBodyDelete, kBodyStatus1, kBodyStatus2, kBodyRefuse, kEditKeyBodies };
constexpr uint32_t kFirstKeyCode = 1, kLastKeyCode = 12;
constexpr uint32_t kEditKeyCases = 5;

// EditTextLine's bodies, in their order in the code; Restore runs on into
// Finish.
enum EditStatusBody : uint32_t { kBodyContinue, kBodyRestore, kBodyFinish, kEditStatusBodies };
constexpr uint32_t kEditStatusCases = 4;

// The cursor mark is a short text of the image; a read of it stops here, so
// that a mark without its terminator cannot run the display buffer, sized
// for the text and a short mark, far past its end.
constexpr uint32_t kMarkLongest = 31;

// The edited text. Its length never counts past the buffer's last character,
// whatever a caller left in it.
std::string edit_text(GuestContext& ctx) { return read_guest_bytes_until_nul(ctx, kEditLineBuffer, kEditLineLongest); }

void set_edit_text(GuestContext& ctx, const std::string& text) {
  copy_to_guest(ctx, kEditLineBuffer, text.data(), static_cast<uint32_t>(text.size()));
  ctx.write8(kEditLineBuffer + static_cast<uint32_t>(text.size()), 0);
}

bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

// The length limit stops an edit at EditLineMaxLength characters or more, not
// only at exactly that many: a text that starts out longer than the limit can
// be shortened but no longer grows.
GUEST_BODY(ApplyEditKey)(GuestContext& ctx, uint32_t code, uint32_t out_status) {
  const std::string text = edit_text(ctx);
  const auto length = static_cast<uint32_t>(text.size());
  const auto key = static_cast<uint8_t>(code);

  if (key >= kFirstKeyCode && key <= kLastKeyCode) {
    const uint32_t entry = ctx.read8(kEditKeyBytes + (key - kFirstKeyCode));
    if (entry >= kEditKeyCases) bad_jump_target(ApplyEditKey.address, entry);
    const uint32_t body = jump_case_in_code_order<kEditKeyCases>(ctx, kEditKeyCaseTable, entry, ApplyEditKey.address,
                                                                 kEditKeyBodies, kEditKeyBodies);
    switch (body) {
      case kBodyClear:
        // A '_' in second place keeps the first two characters.
        ctx.write8(kEditLineBuffer + (ctx.read8(kEditLineBuffer + 1) == kEditLineMarker ? 2 : 0), 0);
        ctx.write8(out_status, kEditShortened);
        return 1;
      case kBodyDelete:
        if (length != 0) {
          if (static_cast<uint8_t>(text.back()) == kEditLineMarker) return 0;
          ctx.write8(kEditLineBuffer + length - 1, 0);
        }
        ctx.write8(out_status, kEditShortened);
        return 1;
      case kBodyStatus1:
        ctx.write8(out_status, kEditStatus1);
        return 1;
      case kBodyStatus2:
        ctx.write8(out_status, kEditStatus2);
        return 1;
      default:  // kBodyRefuse
        return 0;
    }
  }

  ctx.write8(out_status, kEditAppended);
  if (key < 32 || key == kEditLineMarker) return 0;
  if (ctx.read32(kEditLineDigitsOnly) != 0 && !is_digit(key)) return 0;
  // The game stops appending only when the length equals the limit, so a
  // text that starts longer would grow to 161 characters, past a caller's
  // display field sized for the limit (a text window's 64 bytes): at or past
  // the limit nothing is appended.
  if (length >= kEditLineLongest || length >= ctx.read32(kEditLineMaxLength)) return 0;

  GuestFrame frame(ctx);
  const uint32_t candidate = frame.alloc(kEditLineBufferSize);
  const uint32_t width = frame.alloc(4);
  copy_to_guest(ctx, candidate, text.data(), length);
  ctx.write8(candidate + length, key);
  ctx.write8(candidate + length + 1, 0);
  // A bad font slot leaves the width at 0: only the character limits apply.
  ctx.write32(width, 0);
  MeasureFontText(ctx, ctx.read_i32(kEditLineFont), candidate, width);
  if (ctx.read32(width) > ctx.read32(kEditLineMaxWidth)) return 0;

  set_edit_text(ctx, text + static_cast<char>(key));
  return 1;
}

GUEST_BODY(EditTextLine)(GuestContext& ctx, uint32_t message, uint32_t wparam, uint32_t lparam, uint32_t out_text) {
  if (ctx.read32(kEditLineActive) == 0) return 0;
  if ((message & 0xFFFF) != wm::kWmChar) return 0;

  GuestFrame frame(ctx);
  const uint32_t code = frame.alloc(4);
  const uint32_t status = frame.alloc(4);
  if (MapCharToEditCode(ctx, static_cast<int32_t>(wparam), lparam, code) == 0) return 0;
  if (ApplyEditKey(ctx, ctx.read8(code), status) == 0) return 0;

  const uint32_t entry = ctx.read8(status);
  if (entry >= kEditStatusCases) bad_jump_target(EditTextLine.address, entry);
  const uint32_t body = jump_case_in_code_order<kEditStatusCases>(ctx, kEditStatusCaseTable, entry,
                                                                  EditTextLine.address, kEditStatusBodies,
                                                                  kEditStatusBodies);
  if (body == kBodyContinue) {
    const std::string shown = edit_text(ctx) + read_guest_bytes_until_nul(ctx, kEditCursorMark, kMarkLongest);
    copy_to_guest(ctx, out_text, shown.data(), static_cast<uint32_t>(shown.size()));
    ctx.write8(out_text + static_cast<uint32_t>(shown.size()), 0);
    return 1;
  }
  if (body == kBodyRestore) {
    // Both texts are the editor's own size and the cancel mark is the
    // game's: the bound never cuts them.
    copy_guest_text(ctx, kEditLineBuffer, kEditLineSaved, kEditLineBufferSize);
    copy_guest_text(ctx, kEditLineSaved, kEditCancelledText, kEditLineBufferSize);
  }
  // Finish: the text without the cursor mark, and the edit is over.
  const std::string final_text = edit_text(ctx);
  copy_to_guest(ctx, out_text, final_text.data(), static_cast<uint32_t>(final_text.size()));
  ctx.write8(out_text + static_cast<uint32_t>(final_text.size()), 0);
  ctx.write32(kEditLineActive, 0);
  return 1;
}

}  // namespace game::exe
