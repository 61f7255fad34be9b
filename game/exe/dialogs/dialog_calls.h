// Shared by the debug, script list and mission dialogs: their table of image
// texts and the user32 calls they make beyond those of the picture tools.
#pragma once

#include <cstdint>
#include <string>

#include "exe/common/guest_format.h"
#include "exe/common/image_data.h"
#include "exe/common/window_messages.h"
#include "exe/dialogs/dialogs.h"
#include "exe/dialogs/picture_internal.h"
#include "exe/shell/process.h"
#include "exe/shell/window_state.h"

namespace game::exe::dialog {

using namespace recomp;
using picture::dialog_item;
using picture::get_item_text;
using picture::guest_atoi;
using picture::is_checked;
using picture::send_message;
using picture::set_item_text;
using picture::stack_text;
using picture::user32;

inline constexpr uint32_t kPaintRecordSize = 64;

inline void enable_item(GuestContext& ctx, uint32_t dialog, int32_t id, bool enable) {
  call_guest<Stdcall, uint32_t(uint32_t, uint32_t)>(ctx, user32(ctx, "EnableWindow"), dialog_item(ctx, dialog, id),
                                                    enable ? 1u : 0u);
}
inline void check_item(GuestContext& ctx, uint32_t dialog, int32_t id, bool checked) {
  call_guest<Stdcall, uint32_t(uint32_t, int32_t, uint32_t)>(ctx, user32(ctx, "CheckDlgButton"), dialog, id,
                                                             checked ? 1u : 0u);
}
inline int32_t message_box(GuestContext& ctx, uint32_t owner, uint32_t text, uint32_t caption, uint32_t style) {
  return static_cast<int32_t>(call_guest<Stdcall, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>(
      ctx, user32(ctx, "MessageBoxA"), owner, text, caption, style));
}
inline void end_dialog(GuestContext& ctx, uint32_t dialog, int32_t result) {
  call_guest<Stdcall, uint32_t(uint32_t, int32_t)>(ctx, user32(ctx, "EndDialog"), dialog, result);
}
// A modal dialog of the game's resources owned by the main window.
inline int32_t open_dialog(GuestContext& ctx, int32_t resource, uint32_t proc) {
  using Fn = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
  return static_cast<int32_t>(call_guest<Stdcall, Fn>(ctx, user32(ctx, "DialogBoxParamA"), ctx.read32(kAppInstance),
                                                      static_cast<uint32_t>(resource), ctx.read32(kMainWindow),
                                                      proc, 0u));
}
// BeginPaint and EndPaint with one paint record; the procedures' WM_PAINT.
inline uint32_t paint(GuestContext& ctx, uint32_t dialog) {
  GuestFrame frame(ctx);
  const uint32_t record = frame.alloc(kPaintRecordSize);
  using PaintFn = uint32_t(uint32_t, uint32_t);
  call_guest<Stdcall, PaintFn>(ctx, user32(ctx, "BeginPaint"), dialog, record);
  call_guest<Stdcall, PaintFn>(ctx, user32(ctx, "EndPaint"), dialog, record);
  return 1;
}
// Starts the outside editor: the editor format applied to `path`. A path with
// a quote in it could end its argument early and hand the editor more
// arguments, so it starts nothing.
inline void launch_editor(GuestContext& ctx, const uint32_t& format, uint32_t path, uint32_t capacity) {
  if (read_guest_bytes_until_nul(ctx, path, kFormatRoom).find('"') != std::string::npos) {
    debug_log(ctx, "dialogs", "quote in an editor path");
    return;
  }
  GuestFrame frame(ctx);
  const uint32_t command = frame.alloc(capacity);
  // The path is built from the options and the mission; with the format's own
  // text the command could be longer than the buffer, so only what fits is
  // kept rather than writing past it.
  format_bounded_text(ctx, command, capacity, image_word(format), {path});
  LaunchProgram(ctx, 0, command);
}

// LB_ADDSTRING of `text` to the list box.
inline void add_line(GuestContext& ctx, uint32_t list_box, uint32_t text) {
  send_message(ctx, list_box, wm::kLbAddString, 0, text);
}

}  // namespace game::exe::dialog
