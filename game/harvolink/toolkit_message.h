// The toolkit's messages and their delivery: ToolkitMessage records, the one
// static ToolkitMessageDispatcher, the message handlers (the current one gets
// every delivered message), the console handler that writes a message as a
// line on the stream library's standard output, and the level prefixes and
// text of that line.
//
// ToolkitMessage (24 bytes, no virtual table; the error record of the
// console report): +0 level (signed, smaller is more important; it picks the
// prefix), +4 text (ToolkitString), +12 second text (ToolkitString, the
// source name of an error; empty when not given), +20 code (the source line).
//
// ToolkitMessageDispatcher (12 bytes at 0x1100d8f0): +0 threshold level
// (signed), +4 muted flag, +8 current handler (0 for none).
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "module.h"

namespace game::harvolink {

using namespace recomp;

inline constexpr uint32_t kToolkitMessageSize = 24;
inline constexpr uint32_t kMessageLevel = 0;
inline constexpr uint32_t kMessageText = 4;
inline constexpr uint32_t kMessageSecondText = 12;
inline constexpr uint32_t kMessageCode = 20;

inline constexpr uint32_t kMessageDispatcher = 0x1100d8f0u;
inline constexpr uint32_t kMessageDispatcherGuard = 0x1100d8ecu;  // bit 0 once constructed
inline constexpr uint32_t kDispatcherThreshold = 0;
inline constexpr uint32_t kDispatcherMuted = 4;
inline constexpr uint32_t kDispatcherHandler = 8;
inline constexpr int32_t kInitialThreshold = 2;

inline constexpr uint32_t kToolkitHandlerBaseVtable = 0x11007084u;
inline constexpr uint32_t kToolkitMessageHandlerVtable = 0x11007094u;
inline constexpr uint32_t kToolkitConsoleHandlerVtable = 0x110070a4u;
inline constexpr uint32_t kHandleMessageSlot = 4;

// Three ToolkitStrings, one prefix per level, made from the library's texts
// at start-up; the byte after them has bit 0 set once they are destroyed.
inline constexpr uint32_t kToolkitErrorPrefixes = 0x1100d8d0u;
inline constexpr uint32_t kToolkitErrorPrefixTexts[3] = {0x1100d58cu, 0x1100d580u, 0x1100d578u};
inline constexpr uint32_t kToolkitErrorPrefixesGone = 0x1100d8e8u;
// The separator after the prefix, and the three texts around the source
// position of a message's full text.
inline constexpr uint32_t kReportSeparator = 0x1100d604u;
inline constexpr uint32_t kSourceOpening = 0x1100d5f8u;
inline constexpr uint32_t kSourceMiddle = 0x1100d5ecu;
inline constexpr uint32_t kSourceClosing = 0x1100d5e8u;

// ---- messages ----

GUEST_ROUTINE(ConstructToolkitMessage, 0x1100109b, Thiscall,
              uint32_t(uint32_t self, uint32_t text, uint32_t second_text, uint32_t code, int32_t level));
GUEST_ROUTINE(ConstructToolkitMessageText, 0x110011bd, Thiscall, uint32_t(uint32_t self, uint32_t text, int32_t level));
GUEST_ROUTINE(CopyToolkitMessage, 0x110012bc, Thiscall, uint32_t(uint32_t self, uint32_t other));
GUEST_ROUTINE(AssignToolkitMessage, 0x110013e8, Thiscall, uint32_t(uint32_t self, uint32_t other));
GUEST_ROUTINE(DestroyToolkitMessage, 0x11001055, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DeleteToolkitMessage, 0x11001078, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DeleteToolkitMessageVector, 0x11001000, Thiscall, uint32_t(uint32_t self, uint32_t flags));

// ---- the dispatcher ----

// The dispatcher, constructed on the first call.
GUEST_ROUTINE(GetMessageDispatcher, 0x11001244, Cdecl, uint32_t());
GUEST_ROUTINE(ConstructToolkitMessageDispatcher, 0x11001348, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(DeleteToolkitMessageDispatcherVector, 0x110012c6, Thiscall, uint32_t(uint32_t self, uint32_t flags));
// The dispatcher's destructor (and that of other classes): does nothing.
GUEST_ROUTINE(EmptyToolkitDestructor, 0x11001433, Thiscall, void(uint32_t self));
// Exit routine: destroys the dispatcher.
GUEST_ROUTINE(DestroyMessageDispatcherAtExit, 0x11003190, Cdecl, void());
// Hands the message to the current handler unless muted or above the threshold.
GUEST_ROUTINE(DeliverToolkitMessage, 0x110012df, Thiscall, void(uint32_t self, uint32_t message));
GUEST_ROUTINE(SetToolkitMessageHandler, 0x1100114f, Thiscall, uint32_t(uint32_t self, uint32_t handler));
GUEST_ROUTINE(GetToolkitMessageHandler, 0x11001127, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(MuteToolkitMessages, 0x1100107d, Thiscall, void(uint32_t self));
GUEST_ROUTINE(UnmuteToolkitMessages, 0x1100113b, Thiscall, void(uint32_t self));

// ---- handlers ----

GUEST_ROUTINE(DestroyToolkitHandlerBase, 0x11001113, Thiscall, void(uint32_t self));
GUEST_ROUTINE(CopyToolkitHandlerBase, 0x11001163, Thiscall, uint32_t(uint32_t self, uint32_t other));
GUEST_ROUTINE(CopyToolkitHandlerBaseAlt, 0x110013ac, Thiscall, uint32_t(uint32_t self, uint32_t other));
GUEST_ROUTINE(DeleteToolkitHandlerBase, 0x11001375, Thiscall, uint32_t(uint32_t self, uint32_t flags));
// Makes the new handler the current one.
GUEST_ROUTINE(ConstructToolkitMessageHandler, 0x11001046, Thiscall, uint32_t(uint32_t self));
// A copy is not made current.
GUEST_ROUTINE(CopyToolkitMessageHandler, 0x1100117c, Thiscall, uint32_t(uint32_t self, uint32_t other));
// The message handler's destructor: the dispatcher forgets it when it is current.
GUEST_ROUTINE(DestroyToolkitPlainObject, 0x1100131b, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DeleteToolkitMessageHandler, 0x1100112c, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DeleteToolkitMessageHandlerVector, 0x1100128f, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(ConstructToolkitConsoleHandler, 0x11001028, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(CopyToolkitConsoleHandler, 0x11001082, Thiscall, uint32_t(uint32_t self, uint32_t other));
GUEST_ROUTINE(DestroyToolkitConsoleHandler, 0x11001032, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DeleteToolkitConsoleHandlerVector, 0x1100135c, Thiscall, uint32_t(uint32_t self, uint32_t flags));

// ---- the console report ----

// The console handler's handling: "<prefix><separator><full text>" and a line end.
GUEST_ROUTINE(ReportToolkitError, 0x110010c3, Thiscall, void(uint32_t self, uint32_t message));
// The address of the prefix string of a level (`this` is not used).
GUEST_ROUTINE(GetToolkitErrorPrefix, 0x110010dc, Thiscall, uint32_t(uint32_t self, int32_t level));
// The message's text, followed by its source position when it has a second text.
GUEST_ROUTINE(FormatToolkitErrorText, 0x1100147e, Thiscall, uint32_t(uint32_t self, uint32_t result, uint32_t message));
// Start-up: makes the prefixes and queues their destruction for the exit.
GUEST_ROUTINE(InitToolkitErrorPrefixes, 0x11003209, Cdecl, void());
GUEST_ROUTINE(ConstructToolkitErrorPrefixes, 0x11003215, Cdecl, void());
GUEST_ROUTINE(DestroyToolkitErrorPrefixes, 0x11003267, Cdecl, void());

}  // namespace game::harvolink
