// The script list: seven pages, each the lines one list script adds for the
// current mission; a line taken by double click or the take button gives its
// name and the chosen option to the map editor.
#include <algorithm>
#include <string>

#include "exe/common/window_messages.h"
#include "exe/dialogs/dialog_calls.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/window_helpers.h"

namespace game::exe {

using namespace dialog;

namespace {

constexpr uint32_t kMissionTextCSize = 10;
constexpr uint32_t kTitleSize = 264;
constexpr uint32_t kFileNameSize = 264;
// The longest list line the take action reads: the line's buffer is sized
// by the length the list box reports, so a bound keeps a broken answer from
// taking the whole guest stack.
constexpr uint32_t kLineLimit = 4096;
constexpr std::array<int32_t, 3> kOptionButtons = {kScriptOption0, kScriptOption1, kScriptOption2};

uint32_t field(uint32_t offset) { return kScriptDialogState + offset; }
int32_t word(GuestContext& ctx, uint32_t offset) { return ctx.read_i32(field(offset)); }
void set_word(GuestContext& ctx, uint32_t offset, int32_t value) {
  ctx.write32(field(offset), static_cast<uint32_t>(value));
}

uint32_t page_script(int32_t page) {
  return image_word(dialogs_image_data().page_script_names[static_cast<size_t>(page)]);
}

void run_page(GuestContext& ctx, uint32_t dialog, int32_t page) {
  RunChosenScript(ctx, dialog_item(ctx, dialog, kScriptList), field(kScriptStateFilter), page_script(page));
}

void on_init(GuestContext& ctx, uint32_t dialog) {
  PlaceWindowOnScreen(ctx, dialog);
  enable_item(ctx, dialog, kScriptTake, false);
  check_item(ctx, dialog, kScriptEnable, true);
  set_word(ctx, kScriptStatePicked, 0);
  ctx.write8(field(kScriptStateName), 0);
  // The record's text holds at most ten bytes.
  copy_guest_text(ctx, field(kScriptStateFilter), GetMissionRecordTextC(ctx), kMissionTextCSize + 1);
  {
    GuestFrame frame(ctx);
    const uint32_t title = frame.alloc(kTitleSize);
    // The title format is a game text; what it prints is kept to the buffer
    // so that it cannot run on into the frame.
    format_bounded_text(ctx, title, kTitleSize, image_word(dialogs_image_data().script_title_format),
                        {field(kScriptStateFilter)});
    call_guest<Stdcall, uint32_t(uint32_t, uint32_t)>(ctx, user32(ctx, "SetWindowTextA"), dialog, title);
  }
  for (int32_t button : kScriptPageButtons) check_item(ctx, dialog, button, false);
  const int32_t page = word(ctx, kScriptStatePage);
  // The page word is read as the game's data left it before the first use:
  // a negative one would take a script name from before the table.
  if (page >= 0 && page < kScriptPageCount) {
    run_page(ctx, dialog, page);
    check_item(ctx, dialog, kScriptPageButtons[static_cast<size_t>(page)], true);
  }
  for (int32_t button : kOptionButtons) check_item(ctx, dialog, button, false);
  const int32_t option = word(ctx, kScriptStateOption);
  if (option >= 0 && option < 3) check_item(ctx, dialog, kOptionButtons[static_cast<size_t>(option)], true);
}

// The selected line's name part: from its second character up to the first
// '>' or its end, at most 22 characters. Nothing selected takes nothing.
void take_line(GuestContext& ctx, uint32_t dialog) {
  const uint32_t list = dialog_item(ctx, dialog, kScriptList);
  const uint32_t index = send_message(ctx, list, wm::kLbGetCurSel, 0, 0);
  if (index == wm::kLbErr) return;
  const uint32_t length = send_message(ctx, list, wm::kLbGetTextLen, index, 0);
  if (length == wm::kLbErr || length > kLineLimit) return;
  GuestFrame frame(ctx);
  const uint32_t line = frame.alloc(length + 1);
  // A list that answers the read without writing the text leaves an empty
  // line, not the stack's old bytes taken for a script's name.
  ctx.write8(line, 0);
  // LB_ERR here means the line went between the two reads: nothing was
  // read, so nothing is taken, as when nothing is selected.
  if (send_message(ctx, list, wm::kLbGetText, index, line) == wm::kLbErr) return;
  ctx.write8(line + length, 0);
  set_word(ctx, kScriptStatePicked, 1);
  const std::string text = read_guest_bytes_until_nul(ctx, line, length);
  std::string name = text.empty() ? std::string() : text.substr(1);
  name = name.substr(0, std::min(name.find('>'), size_t{kScriptNameSize - 1}));
  copy_to_guest(ctx, field(kScriptStateName), name.data(), static_cast<uint32_t>(name.size()));
  ctx.write8(field(kScriptStateName) + static_cast<uint32_t>(name.size()), 0);
  ReadScriptDialogMode(ctx, dialog);
}

void close(GuestContext& ctx, uint32_t dialog) { end_dialog(ctx, dialog, is_checked(ctx, dialog, kScriptEnable)); }

void on_command(GuestContext& ctx, uint32_t dialog, uint32_t wparam) {
  const uint32_t code = wparam >> 16;
  const auto id = static_cast<int32_t>(wparam & 0xFFFF);
  if (code == 0) {
    const auto page = std::find(kScriptPageButtons.begin(), kScriptPageButtons.end(), id);
    const auto option = std::find(kOptionButtons.begin(), kOptionButtons.end(), id);
    if (page != kScriptPageButtons.end()) {
      const auto k = static_cast<int32_t>(page - kScriptPageButtons.begin());
      run_page(ctx, dialog, k);
      set_word(ctx, kScriptStatePage, k);
    } else if (option != kOptionButtons.end()) {
      check_item(ctx, dialog, id, true);
      set_word(ctx, kScriptStateOption, static_cast<int32_t>(option - kOptionButtons.begin()));
    } else if (id == kScriptEnable) {
      const bool enabled = is_checked(ctx, dialog, kScriptEnable) == 1;
      for (int32_t button : kOptionButtons) enable_item(ctx, dialog, button, enabled);
    }
  }
  if (code == wm::kLbnSelChange && id == kScriptList) enable_item(ctx, dialog, kScriptTake, true);
  if (code == wm::kLbnDblClk && id == kScriptList) {
    take_line(ctx, dialog);
    close(ctx, dialog);
  }
  if (id == kScriptTake) {
    take_line(ctx, dialog);
    close(ctx, dialog);
  }
  if (id == kScriptCancel) {
    set_word(ctx, kScriptStatePicked, 0);
    close(ctx, dialog);
  }
}

}  // namespace

GUEST_BODY(ScriptListDialogProc)(GuestContext& ctx, uint32_t dialog, uint32_t message, uint32_t wparam, uint32_t) {
  switch (message) {
    case wm::kWmInitDialog:
      on_init(ctx, dialog);
      return 0;
    case wm::kWmCommand:
      on_command(ctx, dialog, wparam);
      return 0;
    case wm::kWmPaint:
      return paint(ctx, dialog);
    case wm::kWmClose:
      call_guest<Stdcall, uint32_t(uint32_t)>(ctx, user32(ctx, "DestroyWindow"), dialog);
      return 0;
    default:
      return 0;
  }
}

void ReadScriptDialogMode(GuestContext& ctx, uint32_t dialog) {
  if (is_checked(ctx, dialog, kScriptOption0) == 1) set_word(ctx, kScriptStateMode, 2);
  if (is_checked(ctx, dialog, kScriptOption1) == 1) set_word(ctx, kScriptStateMode, 1);
  if (is_checked(ctx, dialog, kScriptOption2) == 1) set_word(ctx, kScriptStateMode, -1);
}

GUEST_BODY(GetScriptDialogState)(GuestContext&) { return kScriptDialogState; }

GUEST_BODY(RunChosenScript)(GuestContext& ctx, uint32_t list_box, uint32_t filter, uint32_t script_name) {
  send_message(ctx, list_box, wm::kLbResetContent, 0, 0);
  ctx.write32(kScriptListBox, list_box);
  // The filter's own field holds up to 260 characters, and the routine
  // copies whatever text it is handed; the runner's room for it ends with
  // the event variables, which a whole copy would run past.
  copy_guest_text(ctx, kScriptListFilter, filter, kScriptRunnerFilterSize);
  GuestFrame frame(ctx);
  const uint32_t file = frame.alloc(kFileNameSize);
  const uint32_t block_word = frame.alloc(4);
  // Directory 11 comes from the options file and the format is a game text;
  // a long name would run past the buffer into the frame, so only what fits
  // is kept.
  format_bounded_text(ctx, file, kFileNameSize, image_word(dialogs_image_data().script_list_file_format),
                      {BuildDataPath(ctx, 11, script_name)});
  if (LoadScriptFile(ctx, block_word, file) == 0) {
    debug_log(ctx, "script_list", "list script not loaded");
    return 0;
  }
  const int32_t block = ctx.read_i32(block_word);
  if (RunScript(ctx, block) == 0) {
    // The block goes back even when the script stopped: each failing page
    // button would otherwise keep one of the 101 memory blocks for good.
    FreeMemBlock(ctx, block);
    debug_log(ctx, "script_list", "list script failed");
    return 0;
  }
  if (FreeMemBlock(ctx, block) == 0) {
    debug_log(ctx, "script_list", "list script block not freed");
    return 0;
  }
  return 1;
}

}  // namespace game::exe
