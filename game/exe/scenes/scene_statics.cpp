// The module's two static objects: the loaded-object list and the error box
// reporter, the toolkit message handler that shows every reported error in a
// Yes/No message box.
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "cpu/dispatch.h"
#include "exe/common/image_data.h"
#include "exe/common/toolkit_imports.h"
#include "exe/common/window_messages.h"
#include "exe/objects/lists.h"
#include "exe/scenes/scene_tables.h"
#include "exe/shell/crt_entries.h"
#include "exe/shell/window_helpers.h"
#include "harvolink/toolkit_message.h"
#include "loader/imports.h"
#include "pe/code_probe.h"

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

// Serves the routine `fn` at the code a class-table slot names, unless a
// routine is there already.
void bind_slot(GuestContext& ctx, uint32_t table, uint32_t slot, GuestFn fn) {
  const uint32_t target = ctx.read32(table + slot);
  if (target != 0 && !ctx.functions.find(target)) replace_function(ctx, target, fn);
}

uint32_t copy_string_text(GuestContext& ctx, uint32_t string) {
  return tk::slot_call<uint32_t>(ctx, tk::kStringTextBSlot, string);
}

// ---- finding the statics in the user's copy ----

using recomp::PeImage;
using recomp::x86::Instruction;
using recomp::x86::Kind;

// A static initializer's code, with that of the routines it calls directly
// (construction and the queuing of the exit routine may be routines of
// their own): the initializer's first, then each callee's, and where each
// routine's lies in it.
struct InitializerCode {
  struct Routine {
    uint32_t entry = 0;
    size_t start = 0, size = 0;  // its instructions in `code`
  };
  std::vector<Instruction> code;
  std::vector<Routine> routines;
};

InitializerCode initializer_code(const PeImage& image, uint32_t entry) {
  InitializerCode found;
  found.code = recomp::probe_routine(image, entry).code;
  const size_t own = found.code.size();
  found.routines.push_back({entry, 0, own});
  for (size_t i = 0; i < own; ++i)
    if (found.code[i].kind == Kind::CallRel) {
      const uint32_t callee_entry = found.code[i].target;
      const std::vector<Instruction> callee = recomp::probe_routine(image, callee_entry).code;
      found.routines.push_back({callee_entry, found.code.size(), callee.size()});
      found.code.insert(found.code.end(), callee.begin(), callee.end());
    }
  return found;
}

bool names(const Instruction& in, uint32_t value) {
  return (in.has_immediate && in.immediate == value) || (in.memory.present && in.memory.disp == value);
}

bool in_data(const PeImage& image, uint32_t address) {
  return !recomp::section_bytes(image, address).empty() && recomp::section_bytes(image, address, true).empty();
}

// The place in the initializer's code of the first call through an import
// word that the loader bound to `entry`: call [word], call reg where every
// path to the call loads reg from the word, or a call of a jmp [word] thunk.
// A register loaded on only some paths to its call does not count.
std::optional<size_t> call_bound_to(const StartWords& words, const PeImage& image, const InitializerCode& initializer,
                                    uint32_t entry) {
  for (const InitializerCode::Routine& routine : initializer.routines)
    for (const recomp::ImportCall& call : recomp::import_calls(image, routine.entry)) {
      if (words(call.word) != entry) continue;
      for (size_t i = routine.start; i < routine.start + routine.size; ++i)
        if (initializer.code[i].address == call.address) return i;
    }
  return std::nullopt;
}

// The reporter's class table: the first constant in the image's data that
// the code after the handler's construction uses, the table it installs.
uint32_t installed_table(const PeImage& image, const std::vector<Instruction>& code, size_t after) {
  for (size_t i = after + 1; i < code.size(); ++i)
    if (code[i].has_immediate && in_data(image, code[i].immediate)) return code[i].immediate;
  return 0;
}

// From the report operation's code: the line, the text handed first to the
// toolkit string's constructor; the styles, the first table of words it
// indexes in the image's data.
void take_report_texts(const PeImage& image, uint32_t report, SceneStatics& found) {
  recomp::OperandRule line;
  line.routine = report;
  line.anchor = recomp::ImageAnchor::CallImport;
  line.target = tk::kConstructStringExSlot;
  line.argument = 1;
  const std::optional<recomp::ImageResolution> text =
      recomp::resolve_image_rule_in_image(image, recomp::image_rule::operand(line, recomp::ImageCheck::Text));
  if (text && text->ok) found.error_box_line = text->value;
  for (const Instruction& in : recomp::probe_routine(image, report).code)
    if (in.memory.present && in.memory.index != recomp::x86::kNoReg && in.memory.scale == 4 &&
        in_data(image, in.memory.disp) && recomp::section_bytes(image, in.memory.disp).size() >= 4u * kErrorStyles) {
      found.error_box_styles = in.memory.disp;
      break;
    }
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

void InitLoadedObjectListStatic(GuestContext& ctx) {
  ConstructLoadedObjectList(ctx);
  AtExit(ctx, image_word(scene_image_data().object_list_exit));
}

// ---- the error box reporter ----

void ConstructErrorBoxReporter(GuestContext& ctx) {
  const uint32_t self = image_word(scene_image_data().error_box_reporter);
  const uint32_t table = image_word(scene_image_data().error_box_reporter_table);
  bind_slot(ctx, table, kDeletingDestructorSlot, &emulated<Thiscall, DeleteErrorBoxReporter>);
  bind_slot(ctx, table, kHandleMessageSlot, &emulated<Thiscall, ReportError>);
  harvolink::ConstructToolkitMessageHandler(ctx, self);
  ctx.write32(self, table);
}

void InitErrorBoxReporterStatic(GuestContext& ctx) {
  ConstructErrorBoxReporter(ctx);
  AtExit(ctx, image_word(scene_image_data().error_box_reporter_exit));
}

void ExitErrorBoxReporterStatic(GuestContext& ctx) {
  DestroyErrorBoxReporter(ctx, image_word(scene_image_data().error_box_reporter));
}

void DestroyErrorBoxReporter(GuestContext& ctx, uint32_t self) {
  harvolink::DestroyToolkitPlainObject(ctx, self);
}

uint32_t DeleteErrorBoxReporter(GuestContext& ctx, uint32_t self, uint32_t flags) {
  DestroyErrorBoxReporter(ctx, self);
  if ((flags & 1) != 0) OperatorDelete(ctx, self);
  return self;
}

// The strings are made and destroyed straight through, with no unwind frame
// to destroy those made so far when the toolkit throws while formatting: no
// guest exception is ever dispatched in this runtime, a throw ends the run
// (see DeleteStreamableObject), so that way out can never be taken.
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
  uint32_t style = wm::kMbYesNo | wm::kMbSetForeground;
  if (code >= 0 && code < kErrorStyles)
    style |= ctx.read32(image_word(scene_image_data().error_box_styles) + 4u * static_cast<uint32_t>(code));
  const uint32_t owner = call_guest<Stdcall, uint32_t()>(ctx, import_slot_address(ctx, "user32.dll", "GetActiveWindow"));
  const auto answer = static_cast<int32_t>(call_guest<Stdcall, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>(
      ctx, ctx.read32(kMessageBoxASlot), owner, body, title, style));
  if (answer == wm::kIdNo) {
    // No: the toolkit reports nothing more.
    const uint32_t dispatcher = call_guest<Cdecl, uint32_t()>(ctx, ctx.read32(tk::kErrorSinkSlot));
    harvolink::MuteToolkitMessages(ctx, dispatcher);
  }
  if (title != 0) OperatorDelete(ctx, title);
  OperatorDelete(ctx, body);
  tk::destroy_string(ctx, text);
}

// ---- the statics in the user's copy ----

// Whether the class table at `table` is the error box reporter's: both its
// slots name code, and the report operation shows a message box.
bool reporter_table(const PeImage& image, const StartWords& words, uint32_t table) {
  if (table == 0 || recomp::section_bytes(image, table).size() < kHandleMessageSlot + 4) return false;
  for (uint32_t slot : {kDeletingDestructorSlot, kHandleMessageSlot})
    if (recomp::section_bytes(image, words(table + slot), true).empty()) return false;
  recomp::OperandRule box;
  box.routine = words(table + kHandleMessageSlot);
  box.anchor = recomp::ImageAnchor::CallImport;
  box.dll = "user32.dll";
  box.function = "MessageBoxA";
  box.argument = 0;
  return recomp::probe_operand(image, box).ok;
}

SceneStatics FindSceneStatics(const PeImage& executable, uint32_t begin, uint32_t end, const StartWords& words,
                              const std::function<bool(uint32_t)>& served) {
  SceneStatics found;
  // The reporter is the one static that builds the toolkit's message
  // handler and installs a class table whose report shows a message box;
  // other statics may build message handlers of their own. Where two fit,
  // neither is taken: their initializers stay unserved and stop the run.
  struct Reporter {
    uint32_t initializer, table;
  };
  std::vector<Reporter> reporters;
  for (uint32_t p = begin; p < end; p += 4) {
    const uint32_t initializer = words(p);
    if (initializer == 0 || served(initializer) || recomp::section_bytes(executable, initializer, true).empty())
      continue;
    const InitializerCode read = initializer_code(executable, initializer);
    const std::vector<Instruction>& code = read.code;
    const auto named = [&](uint32_t value) {
      return std::any_of(code.begin(), code.end(), [&](const Instruction& in) { return names(in, value); });
    };
    if (found.list_initializer == 0 && named(kLoadedObjectList) && named(kObjectListTable)) {
      found.list_initializer = initializer;
      continue;
    }
    const std::optional<size_t> construct =
        call_bound_to(words, executable, read, harvolink::ConstructToolkitMessageHandler.address);
    if (!construct) continue;
    const uint32_t table = installed_table(executable, code, *construct);
    if (reporter_table(executable, words, table)) reporters.push_back({initializer, table});
  }
  if (reporters.size() != 1) return found;
  found.reporter_initializer = reporters[0].initializer;
  found.reporter_table = reporters[0].table;
  take_report_texts(executable, words(reporters[0].table + kHandleMessageSlot), found);
  return found;
}

void BindSceneStatics(GuestContext& ctx, const PeImage& executable, uint32_t begin, uint32_t end) {
  const SceneStatics found = FindSceneStatics(
      executable, begin, end, [&](uint32_t address) { return ctx.read32(address); },
      [&](uint32_t address) { return ctx.functions.find(address) != nullptr; });
  if (found.list_initializer != 0)
    ctx.functions.set(found.list_initializer, &emulated<Cdecl, InitLoadedObjectListStatic>);
  if (found.reporter_initializer != 0)
    ctx.functions.set(found.reporter_initializer, &emulated<Cdecl, InitErrorBoxReporterStatic>);
  SceneImageData& data = scene_image_data();
  if (found.reporter_table != 0) data.error_box_reporter_table = found.reporter_table;
  if (found.error_box_line != 0) data.error_box_line = found.error_box_line;
  if (found.error_box_styles != 0) data.error_box_styles = found.error_box_styles;
}

}  // namespace game::exe
