// Menu-kit, text-bank and list commands: the scripts that lay out the menu
// screens, fill the text banks and list the scripts of the script list.
#include "exe/common/guest_format.h"
#include "exe/common/window_messages.h"
#include "exe/display/list_boxes.h"
#include "exe/display/markup.h"
#include "exe/display/menu_kit.h"
#include "exe/script_commands/script_args.h"
#include "exe/script_commands/script_commands.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/shell/text_banks.h"

namespace game::exe {

namespace {

using SendMessageFn = uint32_t(uint32_t window, uint32_t message, uint32_t wparam, uint32_t lparam);

// Guest address of the format text in the game's image. It is filled with two text arguments, so
// it has to ask for exactly two texts in that order.
constexpr uint32_t kScriptListFormat = 0x4c52fcu;
constexpr uint32_t kListLineSize = 500;

}  // namespace

GUEST_BODY(ScriptSetBankText)(GuestContext& ctx) { SetBankText(ctx, script_num(ctx, 0), script_text_arg(0)); }

// Text 1 is only tested against the filter; the line shown is built from texts 0 and 2. A script
// that does not match is left out without a log line.
GUEST_BODY(ScriptAddListLine)(GuestContext& ctx) {
  // Text argument 1 must begin with the filter; the texts are at most 99
  // characters, the filter ends at its zero.
  const uint32_t line_text = script_text_arg(1);
  // Compares byte by byte, so case matters: the filter "ab" lets "abc" through but not "aBc". An
  // empty filter stops at once and lets every text through. A text shorter than the filter fails
  // at its own zero, so the loop does not read past its end.
  for (uint32_t i = 0;; ++i) {
    const uint8_t f = ctx.read8(kScriptListFilter + i);
    if (f == 0) break;
    if (ctx.read8(line_text + i) != f) return;
  }
  GuestFrame frame(ctx);
  const uint32_t line = frame.alloc(kListLineSize);
  guest_wsprintf(ctx, line, kScriptListFormat, script_text_arg(0), script_text_arg(2));
  // The function address is read from a slot in guest memory and called with the Win32 convention.
  // SendMessage returns only after the window has handled the message, so the line may live in
  // this frame; a posted message would find the buffer gone.
  call_guest<Stdcall, SendMessageFn>(ctx, ctx.read32(kSendMessageASlot), ctx.read32(kScriptListBox), wm::kLbAddString,
                                     0, line);
}

GUEST_BODY(ScriptSetMenuArea)(GuestContext& ctx) {
  // Numbers 0..3 go to four consecutive 32-bit words at offsets 0, 4, 8 and 12; negative values
  // keep their bit pattern.
  for (int32_t k = 0; k < 4; ++k)
    ctx.write32(kMenuArea + 4 * static_cast<uint32_t>(k), static_cast<uint32_t>(script_num(ctx, k)));
}

GUEST_BODY(ScriptDefineMenuItem)(GuestContext& ctx) {
  // Eleven numbers are handed on strictly by position. Numbers 5..9 are passed as unsigned, so a
  // -1 in the script arrives as 0xFFFFFFFF.
  DefineMenuItemFromScript(ctx, script_num(ctx, 0), script_num(ctx, 1), script_num(ctx, 2), script_num(ctx, 3),
                           script_num(ctx, 4), static_cast<uint32_t>(script_num(ctx, 5)),
                           static_cast<uint32_t>(script_num(ctx, 6)), static_cast<uint32_t>(script_num(ctx, 7)),
                           static_cast<uint32_t>(script_num(ctx, 8)), static_cast<uint32_t>(script_num(ctx, 9)),
                           script_num(ctx, 10));
}

GUEST_BODY(ScriptLoadMenuPicture)(GuestContext& ctx) { LoadMenuPicture(ctx, script_text_arg(0)); }
GUEST_BODY(ScriptClearMenuBackground)(GuestContext& ctx) { ClearMenuBackground(ctx); }
GUEST_BODY(ScriptShowMenuBackground)(GuestContext& ctx) { ShowMenuBackground(ctx); }

GUEST_BODY(ScriptMenuKitCommandA)(GuestContext& ctx) {
  // Takes the same seven leading numbers as ScriptMenuKitCommandC, then an eighth of its own.
  // Number 6 is passed as unsigned in both.
  SetTextWindowFromBank(ctx, script_num(ctx, 0), script_num(ctx, 1), script_num(ctx, 2), script_num(ctx, 3),
                        script_num(ctx, 4), script_num(ctx, 5), static_cast<uint32_t>(script_num(ctx, 6)),
                        script_num(ctx, 7));
}

GUEST_BODY(ScriptMenuKitCommandB)(GuestContext& ctx) { SelectMarkupSection(ctx, script_num(ctx, 0)); }

GUEST_BODY(ScriptMenuKitCommandC)(GuestContext& ctx) {
  SetTextWindowBankText(ctx, script_num(ctx, 0), script_num(ctx, 1), script_num(ctx, 2), script_num(ctx, 3),
                        script_num(ctx, 4), script_num(ctx, 5), static_cast<uint32_t>(script_num(ctx, 6)));
}

GUEST_BODY(ScriptMenuKitCommandD)(GuestContext& ctx) {
  SetPictureButtonWindow(ctx, script_num(ctx, 0), script_num(ctx, 1), script_num(ctx, 2), script_num(ctx, 3));
}

GUEST_BODY(ScriptMenuKitCommandE)(GuestContext& ctx) {
  SetFramedWindowLeftText(ctx, script_num(ctx, 0), script_num(ctx, 1), script_num(ctx, 2), script_num(ctx, 3),
                          script_num(ctx, 4), script_num(ctx, 5), static_cast<uint32_t>(script_num(ctx, 6)));
}

GUEST_BODY(ScriptMenuKitCommandF)(GuestContext& ctx) {
  SetGreenLabelWindow(ctx, script_num(ctx, 0), script_num(ctx, 1), script_num(ctx, 2), script_num(ctx, 3),
                      script_num(ctx, 4), script_num(ctx, 5), script_num(ctx, 6));
}

GUEST_BODY(ScriptMenuKitCommandG)(GuestContext& ctx) {
  // Same seven numbers in the same order as ScriptMenuKitCommandF; only the function called
  // differs.
  SetGreyLabelWindow(ctx, script_num(ctx, 0), script_num(ctx, 1), script_num(ctx, 2), script_num(ctx, 3),
                     script_num(ctx, 4), script_num(ctx, 5), script_num(ctx, 6));
}

}  // namespace game::exe
