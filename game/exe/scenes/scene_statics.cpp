// The module's two static objects: the loaded-object list and the error box
// reporter, the toolkit message handler that shows every reported error in a
// Yes/No message box.
#include "cpu/dispatch.h"
#include "exe/common/image_data.h"
#include "exe/common/toolkit_imports.h"
#include "exe/objects/lists.h"
#include "exe/scenes/scene_internal.h"
#include "exe/scenes/scene_tables.h"
#include "exe/shell/crt_entries.h"
#include "exe/shell/game_main.h"
#include "harvolink/toolkit_message.h"
#include "host/imports.h"

namespace game::exe {

namespace {

namespace tk = toolkit;

// The toolkit's message-handler entries the reporter calls are declared by
// the toolkit (harvolink/toolkit_message.h). The executable reaches them
// through import slots bound by name to those entries, so the entry is the
// word the slot holds.

// Class-table slots (byte offsets): the deleting destructor, then element
// copy and element delete of a list, or the handling of a message handler.
constexpr uint32_t kDeletingDestructorSlot = 0;
constexpr uint32_t kCopyNodeSlot = 4;
constexpr uint32_t kDeleteNodeSlot = 8;
constexpr uint32_t kHandleMessageSlot = 4;

// A toolkit error record: its first word is the level, the error's code.
constexpr uint32_t kErrorCode = 0;
// The toolkit has a title for levels 0..2; the style table has five words.
constexpr int32_t kErrorTitles = 3;
constexpr int32_t kErrorStyles = 5;

constexpr uint32_t kMbYesNo = 4;
constexpr uint32_t kMbSetForeground = 0x10000;
constexpr int32_t kIdNo = 7;

// Serves the routine `fn` at the code a class-table slot names, unless a
// routine is there already.
void bind_slot(GuestContext& ctx, uint32_t table, uint32_t slot, GuestFn fn) {
  const uint32_t target = ctx.read32(table + slot);
  if (target != 0 && !ctx.functions.find(target)) replace_function(ctx, target, fn);
}

uint32_t copy_string_text(GuestContext& ctx, uint32_t string) {
  return tk::slot_call<uint32_t>(ctx, tk::kStringTextBSlot, string);
}

}  // namespace

// ---- the loaded-object list ----

void BindObjectListClass(GuestContext& ctx) {
  bind_slot(ctx, kObjectListTable, kDeletingDestructorSlot, &emulated<Thiscall, DeleteObjectList>);
  bind_slot(ctx, kObjectListTable, kCopyNodeSlot, &emulated<Thiscall, CopyObjectListNode>);
  bind_slot(ctx, kObjectListTable, kDeleteNodeSlot, &emulated<Thiscall, DeleteObjectListNode>);
}

void ConstructLoadedObjectList(GuestContext& ctx) {
  BindObjectListClass(ctx);
  tk::construct_list(ctx, kLoadedObjectList);
  ctx.write32(kLoadedObjectList, kObjectListTable);
}

void DestroyLoadedObjectList(GuestContext& ctx) { DestroyObjectList(ctx, kLoadedObjectList); }

// ---- the error box reporter ----

void ConstructErrorBoxReporter(GuestContext& ctx) {
  const uint32_t self = image_word(scene_image_data().error_box_reporter);
  const uint32_t table = image_word(scene_image_data().error_box_reporter_table);
  bind_slot(ctx, table, kDeletingDestructorSlot, &emulated<Thiscall, DeleteErrorBoxReporter>);
  bind_slot(ctx, table, kHandleMessageSlot, &emulated<Thiscall, ReportError>);
  harvolink::ConstructToolkitMessageHandler(ctx, self);
  ctx.write32(self, table);
}

void DestroyErrorBoxReporter(GuestContext& ctx, uint32_t self) {
  harvolink::DestroyToolkitPlainObject(ctx, self);
}

uint32_t DeleteErrorBoxReporter(GuestContext& ctx, uint32_t self, uint32_t flags) {
  DestroyErrorBoxReporter(ctx, self);
  if ((flags & 1) != 0) OperatorDelete(ctx, self);
  return self;
}

void ReportError(GuestContext& ctx, uint32_t self, uint32_t error) {
  const auto code = static_cast<int32_t>(ctx.read32(error + kErrorCode));
  GuestFrame frame(ctx);
  const uint32_t text = frame.alloc(tk::kStringSize);
  harvolink::FormatToolkitErrorText(ctx, self, text, error);
  {
    GuestFrame line_frame(ctx);
    const uint32_t line = line_frame.alloc(tk::kStringSize);
    tk::construct_string(ctx, line, image_word(scene_image_data().error_box_line));
    tk::append_string(ctx, text, line);
    tk::destroy_string(ctx, line);
  }
  // The toolkit keeps titles for levels 0..2 only and the style table has
  // five words: a level outside them (a negative one is always delivered)
  // gets the system's own caption and no further style.
  uint32_t title = 0;
  if (code >= 0 && code < kErrorTitles) {
    const uint32_t prefix = harvolink::GetToolkitErrorPrefix(ctx, self, code);
    title = copy_string_text(ctx, prefix);
  }
  const uint32_t body = copy_string_text(ctx, text);
  uint32_t style = kMbYesNo | kMbSetForeground;
  if (code >= 0 && code < kErrorStyles)
    style |= ctx.read32(image_word(scene_image_data().error_box_styles) + 4u * static_cast<uint32_t>(code));
  const uint32_t owner = call_guest<Stdcall, uint32_t()>(ctx, import_slot_address(ctx, "user32.dll", "GetActiveWindow"));
  const auto answer = static_cast<int32_t>(call_guest<Stdcall, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>(
      ctx, ctx.read32(kMessageBoxASlot), owner, body, title, style));
  if (answer == kIdNo) {
    // No: the toolkit reports nothing more.
    const uint32_t dispatcher = call_guest<Cdecl, uint32_t()>(ctx, ctx.read32(tk::kErrorSinkSlot));
    harvolink::MuteToolkitMessages(ctx, dispatcher);
  }
  if (title != 0) OperatorDelete(ctx, title);
  OperatorDelete(ctx, body);
  tk::destroy_string(ctx, text);
}

}  // namespace game::exe
