// Shared by the picture tools' files: the texts of the game's image they
// name, and the Windows and C library calls they make.
#pragma once

#include <cstdint>
#include <string>

#include "cpu/routine.h"
#include "exe/common/guest_format.h"
#include "exe/common/image_data.h"
#include "exe/common/window_messages.h"
#include "exe/dialogs/picture_tools.h"
#include "exe/shell/cd_music.h"
#include "loader/imports.h"
#include "sys/fatal.h"

namespace game::exe::picture {

using namespace recomp;

inline constexpr uint32_t kPathSize = 260;  // MAX_PATH with the terminator

// OPENFILENAMEA: 76 bytes.
inline constexpr uint32_t kOfnSize = 76;
// Byte offsets of the fields the dialogs fill in. Offset 0 takes the record's own size. Both
// choosers zero the whole record first, so a field they don't write goes in as null or 0.
inline constexpr uint32_t kOfnOwner = 4;
inline constexpr uint32_t kOfnFilter = 12;
inline constexpr uint32_t kOfnFilterIndex = 24;
inline constexpr uint32_t kOfnFile = 28;
inline constexpr uint32_t kOfnMaxFile = 32;
inline constexpr uint32_t kOfnFileTitle = 36;
inline constexpr uint32_t kOfnMaxFileTitle = 40;
inline constexpr uint32_t kOfnInitialDir = 44;
inline constexpr uint32_t kOfnFlags = 52;
inline constexpr uint32_t kOfnDefExt = 60;

// The address of a text of the image that the tools use.
inline uint32_t image_text(uint32_t PictureToolsImageData::*field) {
  return image_word(picture_tools_image_data().*field);
}

inline uint32_t user32(GuestContext& ctx, const char* function) {
  return import_slot_address(ctx, "user32.dll", function);
}
inline uint32_t gdi32(GuestContext& ctx, const char* function) {
  return import_slot_address(ctx, "gdi32.dll", function);
}

inline uint32_t send_message(GuestContext& ctx, uint32_t window, uint32_t message, uint32_t wparam, uint32_t lparam) {
  // Stdcall functions take their own arguments off the stack, so the signature given here must
  // match the real function's argument count.
  return call_guest<Stdcall, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>(ctx, user32(ctx, "SendMessageA"),
                                                                              window, message, wparam, lparam);
}
inline uint32_t dialog_item(GuestContext& ctx, uint32_t dialog, int32_t id) {
  return call_guest<Stdcall, uint32_t(uint32_t, int32_t)>(ctx, user32(ctx, "GetDlgItem"), dialog, id);
}
inline uint32_t set_item_text(GuestContext& ctx, uint32_t dialog, int32_t id, uint32_t text) {
  // SendMessageA returns only after the control has handled the text, so callers may pass a text
  // from a stack frame that ends right afterwards.
  return send_message(ctx, dialog_item(ctx, dialog, id), wm::kWmSetText, 0, text);
}
inline uint32_t get_item_text(GuestContext& ctx, uint32_t dialog, int32_t id, uint32_t buffer, uint32_t capacity) {
  // If the control is missing or writes nothing, the caller reads an empty text instead of old
  // stack bytes.
  ctx.write8(buffer, 0);
  const uint32_t result = send_message(ctx, dialog_item(ctx, dialog, id), wm::kWmGetText, capacity, buffer);
  // The capacity counts the terminator and must be at least 1: a buffer of 20 holds up to 19
  // characters, with this zero at offset 19.
  ctx.write8(buffer + capacity - 1, 0);
  return result;
}
// IsDlgButtonChecked's answer: 0, BST_CHECKED (1) or BST_INDETERMINATE (2).
inline int32_t check_state(GuestContext& ctx, uint32_t dialog, int32_t id) {
  return static_cast<int32_t>(
      call_guest<Stdcall, uint32_t(uint32_t, int32_t)>(ctx, user32(ctx, "IsDlgButtonChecked"), dialog, id));
}
// 1 when the check box is checked (BST_CHECKED), else 0.
inline int32_t is_checked(GuestContext& ctx, uint32_t dialog, int32_t id) {
  // The indeterminate state 2 gives 0 here, while MapViewPointToFrame tests check_state against 0
  // and so treats 2 like 1.
  return check_state(ctx, dialog, id) == 1 ? 1 : 0;
}
inline uint32_t window_rect(GuestContext& ctx, uint32_t window, uint32_t rect) {
  // Fills 16 bytes with left, top, right and bottom at offsets 0, 4, 8 and 12, in screen
  // coordinates.
  return call_guest<Stdcall, uint32_t(uint32_t, uint32_t)>(ctx, user32(ctx, "GetWindowRect"), window, rect);
}
inline uint32_t window_dc(GuestContext& ctx, const char* which, uint32_t window) {
  // The context must go back through release_dc with the same window.
  return call_guest<Stdcall, uint32_t(uint32_t)>(ctx, user32(ctx, which), window);
}
inline uint32_t release_dc(GuestContext& ctx, uint32_t window, uint32_t dc) {
  return call_guest<Stdcall, uint32_t(uint32_t, uint32_t)>(ctx, user32(ctx, "ReleaseDC"), window, dc);
}
inline uint32_t stretch_blt(GuestContext& ctx, uint32_t dc, int32_t x, int32_t y, int32_t width, int32_t height,
                            uint32_t source_dc, int32_t source_width, int32_t source_height) {
  using Fn = uint32_t(uint32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, int32_t, int32_t, int32_t, int32_t,
                      uint32_t);
  // The source is read from its top left corner: 10 x 10 pixels drawn to 40 x 20 are stretched
  // four times across and twice down.
  return call_guest<Stdcall, Fn>(ctx, gdi32(ctx, "StretchBlt"), dc, x, y, width, height, source_dc, 0, 0,
                                 source_width, source_height, wm::kSrcCopy);
}

// The C library's atoi on the text at `text`.
inline int32_t guest_atoi(GuestContext& ctx, uint32_t text) {
  // The slot holds the function's address, hence the read before the call. An empty text gives 0,
  // "12ab" gives 12, and "-1" as the key colour makes CutPicture take the picture's first pixel.
  return static_cast<int32_t>(call_guest<Cdecl, uint32_t(uint32_t)>(ctx, ctx.read32(kAtoiSlot), text));
}

// A host text put on the guest stack for a call.
inline uint32_t stack_text(GuestFrame& frame, GuestContext& ctx, const std::string& text) {
  // The address is good only while the caller's frame lives. The extra byte is for the terminator,
  // the only byte an empty text needs.
  const uint32_t at = frame.alloc(static_cast<uint32_t>(text.size()) + 1);
  copy_to_guest(ctx, at, text.data(), static_cast<uint32_t>(text.size()));
  ctx.write8(at + static_cast<uint32_t>(text.size()), 0);
  return at;
}

}  // namespace game::exe::picture
