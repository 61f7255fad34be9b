/*
 * Builds, copies and frees message records in guest memory and passes them through one dispatcher
 * to the current handler. GetMessageDispatcher makes the dispatcher on its first call; handler
 * constructors register themselves there and their destructor takes them out again.
 * DeliverToolkitMessage filters by handler, mute flag and level, then calls the handler through
 * its virtual table. ReportToolkitError turns a message into one console line from the prefix
 * strings, so InitToolkitErrorPrefixes has to run before it.
 */
#include "toolkit_message.h"

#include "toolkit_runtime.h"
#include "toolkit_string.h"

namespace game::harvolink {

namespace {

// Appends one of the library's fixed texts through a temporary string.
void append_library_text(GuestContext& ctx, uint32_t string, uint32_t temp, uint32_t text) {
  // The caller's temp must be raw space here and is raw again on return, so FormatToolkitErrorText
  // can hand in the same one several times.
  ConstructToolkitStringEx(ctx, temp, text, 1u);
  AppendToolkitText(ctx, string, temp, 1u);
  DestroyToolkitString(ctx, temp);
}

}  // namespace

// ---- messages ----

GUEST_BODY(ConstructToolkitMessage)(GuestContext& ctx, uint32_t self, uint32_t text, uint32_t second_text,
                                    uint32_t code, int32_t level) {
  // The state numbers tell unwinding how far construction got: at state 0 only the first string
  // exists, at state 1 both do.
  EhFrame frame(ctx, EhFrame::Inline{}, unwind_table_of(ctx, ConstructToolkitMessage.address));
  ConstructToolkitString(ctx, self + kMessageText, text);
  frame.state(0);
  ConstructToolkitString(ctx, self + kMessageSecondText, second_text);
  frame.state(1);
  ctx.write32(self + kMessageCode, code);
  ctx.write32(self + kMessageLevel, static_cast<uint32_t>(level));
  return self;
}

// The second text is built empty, and FormatToolkitErrorText tests that string, not the zero code,
// to leave the source position out.
GUEST_BODY(ConstructToolkitMessageText)(GuestContext& ctx, uint32_t self, uint32_t text, int32_t level) {
  EhFrame frame(ctx, EhFrame::Inline{}, unwind_table_of(ctx, ConstructToolkitMessageText.address));
  ConstructToolkitString(ctx, self + kMessageText, text);
  frame.state(0);
  ConstructEmptyToolkitString(ctx, self + kMessageSecondText);
  frame.state(1);
  ctx.write32(self + kMessageCode, 0);
  ctx.write32(self + kMessageLevel, static_cast<uint32_t>(level));
  return self;
}

// Expects raw storage in self, since both strings are constructed; AssignToolkitMessage is the one
// for a message that already holds strings.
GUEST_BODY(CopyToolkitMessage)(GuestContext& ctx, uint32_t self, uint32_t other) {
  EhFrame frame(ctx, EhFrame::Inline{}, unwind_table_of(ctx, CopyToolkitMessage.address));
  ctx.write32(self + kMessageLevel, ctx.read32(other + kMessageLevel));
  ConstructToolkitString(ctx, self + kMessageText, other + kMessageText);
  frame.state(0);
  ConstructToolkitString(ctx, self + kMessageSecondText, other + kMessageSecondText);
  frame.state(1);
  ctx.write32(self + kMessageCode, ctx.read32(other + kMessageCode));
  return self;
}

GUEST_BODY(AssignToolkitMessage)(GuestContext& ctx, uint32_t self, uint32_t other) {
  ctx.write32(self + kMessageLevel, ctx.read32(other + kMessageLevel));
  AssignToolkitString(ctx, self + kMessageText, other + kMessageText);
  AssignToolkitString(ctx, self + kMessageSecondText, other + kMessageSecondText);
  ctx.write32(self + kMessageCode, ctx.read32(other + kMessageCode));
  return self;
}

GUEST_BODY(DestroyToolkitMessage)(GuestContext& ctx, uint32_t self) {
  DestroyToolkitString(ctx, self + kMessageSecondText);
  DestroyToolkitString(ctx, self + kMessageText);
}

GUEST_BODY(DeleteToolkitMessage)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_scalar(ctx, self, flags, DestroyToolkitMessage);
}

GUEST_BODY(DeleteToolkitMessageVector)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_vector(ctx, self, flags, kToolkitMessageSize, DestroyToolkitMessage);
}

// ---- the dispatcher ----

GUEST_BODY(GetMessageDispatcher)(GuestContext& ctx) {
  // Bit 0 is set before the constructor runs, so construction and exit registration happen once;
  // the guard's other bits are kept. A guard of 0 becomes 1, and later calls skip to the return.
  const uint8_t guard = ctx.read8(kMessageDispatcherGuard);
  if (!(guard & 1)) {
    ctx.write8(kMessageDispatcherGuard, guard | 1);
    ConstructToolkitMessageDispatcher(ctx, kMessageDispatcher);
    ToolkitAtExit(ctx, DestroyMessageDispatcherAtExit.address);
  }
  return kMessageDispatcher;
}

// With threshold 2, levels up to 2 pass and level 3 is dropped, but nothing is delivered until a
// handler is set.
GUEST_BODY(ConstructToolkitMessageDispatcher)(GuestContext& ctx, uint32_t self) {
  ctx.write32(self + kDispatcherThreshold, static_cast<uint32_t>(kInitialThreshold));
  ctx.write32(self + kDispatcherMuted, 0);
  ctx.write32(self + kDispatcherHandler, 0);
  return self;
}

GUEST_BODY(DeleteToolkitMessageDispatcherVector)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_vector(ctx, self, flags, 12, EmptyToolkitDestructor);
}

GUEST_BODY(EmptyToolkitDestructor)(GuestContext& ctx, uint32_t self) {}

// Since the destructor is empty, the dispatcher's words and its guard bit stay as they were, and a
// handler destroyed later in the exit can still look itself up there.
GUEST_BODY(DestroyMessageDispatcherAtExit)(GuestContext& ctx) { EmptyToolkitDestructor(ctx, kMessageDispatcher); }

GUEST_BODY(DeliverToolkitMessage)(GuestContext& ctx, uint32_t self, uint32_t message) {
  const uint32_t handler = ctx.read32(self + kDispatcherHandler);
  // Without a handler or while muted the message is dropped, not queued, so unmuting does not
  // bring it back.
  if (handler == 0 || ctx.read32(self + kDispatcherMuted) != 0) return;
  // The comparison is signed: level -1 passes a threshold of 2, where an unsigned one would see
  // 0xFFFFFFFF and drop it.
  if (ctx.read_i32(message + kMessageLevel) > ctx.read_i32(self + kDispatcherThreshold)) return;
  call_virtual<void(uint32_t, uint32_t)>(ctx, handler, kHandleMessageSlot, message);
}

// Returns the new handler, not the one replaced; to put the old one back later, read it with
// GetToolkitMessageHandler first. Passing 0 stops delivery.
GUEST_BODY(SetToolkitMessageHandler)(GuestContext& ctx, uint32_t self, uint32_t handler) {
  ctx.write32(self + kDispatcherHandler, handler);
  return handler;
}

GUEST_BODY(GetToolkitMessageHandler)(GuestContext& ctx, uint32_t self) {
  return ctx.read32(self + kDispatcherHandler);
}

// A flag, not a count: one unmute undoes any number of mutes.
GUEST_BODY(MuteToolkitMessages)(GuestContext& ctx, uint32_t self) { ctx.write32(self + kDispatcherMuted, 1); }

GUEST_BODY(UnmuteToolkitMessages)(GuestContext& ctx, uint32_t self) { ctx.write32(self + kDispatcherMuted, 0); }

// ---- handlers ----

GUEST_BODY(DestroyToolkitHandlerBase)(GuestContext& ctx, uint32_t self) {
  ctx.write32(self, kToolkitHandlerBaseVtable);
}

GUEST_BODY(CopyToolkitHandlerBase)(GuestContext& ctx, uint32_t self, uint32_t other) {
  ctx.write32(self, kToolkitHandlerBaseVtable);
  return self;
}

GUEST_BODY(CopyToolkitHandlerBaseAlt)(GuestContext& ctx, uint32_t self, uint32_t other) {
  ctx.write32(self, kToolkitHandlerBaseVtable);
  return self;
}

GUEST_BODY(DeleteToolkitHandlerBase)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_scalar(ctx, self, flags, DestroyToolkitHandlerBase);
}

GUEST_BODY(ConstructToolkitMessageHandler)(GuestContext& ctx, uint32_t self) {
  EhFrame frame(ctx, EhFrame::Inline{}, unwind_table_of(ctx, ConstructToolkitMessageHandler.address));
  ctx.write32(self, kToolkitHandlerBaseVtable);
  frame.state(0);
  ctx.write32(self, kToolkitMessageHandlerVtable);
  // The latest constructed handler replaces the current one, which is not remembered.
  SetToolkitMessageHandler(ctx, GetMessageDispatcher(ctx), self);
  return self;
}

GUEST_BODY(CopyToolkitMessageHandler)(GuestContext& ctx, uint32_t self, uint32_t other) {
  ctx.write32(self, kToolkitHandlerBaseVtable);
  ctx.write32(self, kToolkitMessageHandlerVtable);
  return self;
}

// Only the current handler is taken out. If A is built and then B, destroying A leaves B in place,
// while destroying B sets 0 and does not bring A back.
GUEST_BODY(DestroyToolkitPlainObject)(GuestContext& ctx, uint32_t self) {
  ctx.write32(self, kToolkitMessageHandlerVtable);
  const uint32_t dispatcher = GetMessageDispatcher(ctx);
  if (GetToolkitMessageHandler(ctx, dispatcher) == self) SetToolkitMessageHandler(ctx, dispatcher, 0u);
  DestroyToolkitHandlerBase(ctx, self);
}

GUEST_BODY(DeleteToolkitMessageHandler)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_scalar(ctx, self, flags, DestroyToolkitPlainObject);
}

GUEST_BODY(DeleteToolkitMessageHandlerVector)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_vector(ctx, self, flags, 4, DestroyToolkitPlainObject);
}

GUEST_BODY(ConstructToolkitConsoleHandler)(GuestContext& ctx, uint32_t self) {
  EhFrame frame(ctx, EhFrame::Inline{}, unwind_table_of(ctx, ConstructToolkitConsoleHandler.address));
  ConstructToolkitMessageHandler(ctx, self);
  frame.state(0);
  // The base constructor has already registered self, so the dispatcher knows the object before
  // the console table is in place; from this write on, delivered messages reach the console
  // handler's own slot.
  ctx.write32(self, kToolkitConsoleHandlerVtable);
  return self;
}

GUEST_BODY(CopyToolkitConsoleHandler)(GuestContext& ctx, uint32_t self, uint32_t other) {
  ctx.write32(self, kToolkitHandlerBaseVtable);
  ctx.write32(self, kToolkitMessageHandlerVtable);
  ctx.write32(self, kToolkitConsoleHandlerVtable);
  return self;
}

// Delegating is enough, because the console handler adds no fields; this also takes it out of the
// dispatcher when it is current.
GUEST_BODY(DestroyToolkitConsoleHandler)(GuestContext& ctx, uint32_t self) { DestroyToolkitPlainObject(ctx, self); }

GUEST_BODY(DeleteToolkitConsoleHandlerVector)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_vector(ctx, self, flags, 4, DestroyToolkitConsoleHandler);
}

// ---- the console report ----

GUEST_BODY(ReportToolkitError)(GuestContext& ctx, uint32_t self, uint32_t message) {
  EhFrame frame(ctx, EhFrame::Inline{}, unwind_table_of(ctx, ReportToolkitError.address));
  const uint32_t text = frame.alloc(kToolkitStringSize);
  const uint32_t stream = console_stream(ctx);
  // Every piece goes out as data through the stream's text insertion; none
  // of it is ever a format.
  const uint32_t prefix = GetToolkitErrorPrefix(ctx, self, ctx.read_i32(message + kMessageLevel));
  stream_insert_text(ctx, stream, string_text(ctx, prefix));
  stream_insert_text(ctx, stream, kReportSeparator);
  FormatToolkitErrorText(ctx, self, text, message);
  frame.state(0);
  stream_insert_text(ctx, stream, string_text(ctx, text));
  stream_line_end(ctx, stream);
  // Reset before the destroy, so that unwinding would not destroy the string a second time.
  frame.state(-1);
  DestroyToolkitString(ctx, text);
}

GUEST_BODY(GetToolkitErrorPrefix)(GuestContext& ctx, uint32_t self, int32_t level) {
  // Each prefix is an 8-byte string record, so level 2 lies 16 bytes in, at 0x1100d8e0; the table
  // holds levels 0 to 2.
  return kToolkitErrorPrefixes + 8 * static_cast<uint32_t>(level);
}

GUEST_BODY(FormatToolkitErrorText)(GuestContext& ctx, uint32_t self, uint32_t result, uint32_t message) {
  EhFrame frame(ctx, EhFrame::Inline{}, unwind_table_of(ctx, FormatToolkitErrorText.address));
  const uint32_t text = frame.alloc(kToolkitStringSize);
  const uint32_t temp = frame.alloc(kToolkitStringSize);
  ConstructToolkitString(ctx, text, message + kMessageText);
  frame.state(0);
  // The order is opening, code, middle, second text, closing; temp is built and destroyed for each
  // piece except the second text, which is appended straight from the message.
  if (IsToolkitTextEmpty(ctx, message + kMessageSecondText) == 0) {
    append_library_text(ctx, text, temp, kSourceOpening);
    FormatToolkitNumber(ctx, temp, ctx.read32(message + kMessageCode));
    AppendToolkitText(ctx, text, temp, 1u);
    DestroyToolkitString(ctx, temp);
    append_library_text(ctx, text, temp, kSourceMiddle);
    AppendToolkitText(ctx, text, message + kMessageSecondText, 1u);
    append_library_text(ctx, text, temp, kSourceClosing);
  }
  ConstructToolkitString(ctx, result, text);
  frame.state(-1);
  DestroyToolkitString(ctx, text);
  return result;
}

GUEST_BODY(InitToolkitErrorPrefixes)(GuestContext& ctx) {
  ConstructToolkitErrorPrefixes(ctx);
  ToolkitAtExit(ctx, DestroyToolkitErrorPrefixes.address);
}

GUEST_BODY(ConstructToolkitErrorPrefixes)(GuestContext& ctx) {
  // Index i is the level, so the order of kToolkitErrorPrefixTexts decides which text a level
  // shows.
  for (uint32_t i = 0; i < 3; ++i)
    ConstructToolkitStringEx(ctx, kToolkitErrorPrefixes + kToolkitStringSize * i, kToolkitErrorPrefixTexts[i], 1u);
}

GUEST_BODY(DestroyToolkitErrorPrefixes)(GuestContext& ctx) {
  // The gone bit makes a second call return at once, so the strings are not destroyed twice.
  const uint8_t gone = ctx.read8(kToolkitErrorPrefixesGone);
  if (gone & 1) return;
  ctx.write8(kToolkitErrorPrefixesGone, gone | 1);
  // Testing before decrementing visits 2, 1, 0 and stops; an unsigned i could never fail a test
  // for i >= 0.
  for (uint32_t i = 3; i-- > 0;) DestroyToolkitString(ctx, kToolkitErrorPrefixes + kToolkitStringSize * i);
}

}  // namespace game::harvolink
