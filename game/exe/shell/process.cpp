/*
 * Carries out small process services by calling Win32 functions through the executable's import
 * slots, with arguments and structures in guest memory. The instance mutex's handle lives in one
 * global: CreateInstanceMutex has to run before ReleaseInstanceMutex, which reads the handle back
 * from there. The language name is likewise one global buffer, written by one routine and handed
 * out by address by another.
 */
#include "exe/shell/process.h"

#include "exe/common/guest_text.h"

namespace game::exe {

namespace {

using CreateMutexAFn = uint32_t(uint32_t security, uint32_t initial_owner, uint32_t name);
using GetLastErrorFn = uint32_t();
using HandleFn = uint32_t(uint32_t handle);  // ReleaseMutex, CloseHandle
using CreateProcessAFn = uint32_t(uint32_t application, uint32_t command_line, uint32_t process_security,
                                  uint32_t thread_security, uint32_t inherit_handles, uint32_t creation_flags,
                                  uint32_t environment, uint32_t directory, uint32_t startup_info,
                                  uint32_t process_info);
using FindWindowAFn = uint32_t(uint32_t class_name, uint32_t window_name);
using ShowWindowFn = uint32_t(uint32_t window, int32_t show);

constexpr uint32_t kErrorAlreadyExists = 183;
constexpr uint32_t kCreateNewConsole = 0x10;

// STARTUPINFOA: 68 bytes, dwFlags at +44, wShowWindow at +48.
constexpr uint32_t kStartupInfoSize = 68;
constexpr uint32_t kStartupFlags = 44;
constexpr uint32_t kStartupShowWindow = 48;
constexpr uint32_t kStartfUseShowWindow = 1;
constexpr uint16_t kSwShowMaximized = 3;
constexpr uint32_t kProcessInfoSize = 16;

}  // namespace

GUEST_BODY(CreateInstanceMutex)(GuestContext& ctx, uint32_t name) {
  // The 1 asks for initial ownership, which a thread must hold for ReleaseMutex to succeed.
  const uint32_t mutex = call_guest<Stdcall, CreateMutexAFn>(ctx, ctx.read32(kCreateMutexASlot), 0u, 1u, name);
  ctx.write32(kInstanceMutex, mutex);
  if (mutex == 0) return 0;
  // CreateMutexA also returns a valid handle when the name exists, so only the last error tells
  // the two cases apart. It must be read before another system call can replace it: 183 gives 0,
  // other values give 1.
  return call_guest<Stdcall, GetLastErrorFn>(ctx, ctx.read32(kGetLastErrorSlot)) == kErrorAlreadyExists ? 0 : 1;
}

GUEST_BODY(ReleaseInstanceMutex)(GuestContext& ctx) {
  const uint32_t mutex = ctx.read32(kInstanceMutex);
  if (call_guest<Stdcall, HandleFn>(ctx, ctx.read32(kReleaseMutexSlot), mutex) == 0) {
    debug_log(ctx, "ReleaseMutex failed");
    return 0;
  }
  // Closing comes second because ReleaseMutex needs a handle that is still open; a failed release
  // returns earlier and leaves it open.
  if (call_guest<Stdcall, HandleFn>(ctx, ctx.read32(kCloseHandleSlot), mutex) == 0) {
    debug_log(ctx, "CloseHandle failed");
    return 0;
  }
  return 1;
}

GUEST_BODY(LaunchProgram)(GuestContext& ctx, uint32_t directory, uint32_t command_line) {
  GuestFrame frame(ctx);
  const uint32_t startup = frame.alloc(kStartupInfoSize);
  const uint32_t process = frame.alloc(kProcessInfoSize);
  // Stack memory holds leftovers, and CreateProcessA reads this structure, so fields not set below
  // must be zero.
  guest_fill(ctx, startup, 0, kStartupInfoSize);
  ctx.write32(startup, kStartupInfoSize);
  // Without this flag CreateProcessA ignores wShowWindow.
  ctx.write32(startup + kStartupFlags, kStartfUseShowWindow);
  ctx.write16(startup + kStartupShowWindow, kSwShowMaximized);
  return static_cast<int32_t>(call_guest<Stdcall, CreateProcessAFn>(ctx, ctx.read32(kCreateProcessASlot), 0u,
                                                                     command_line, 0u, 0u, 0u, kCreateNewConsole,
                                                                     0u, directory, startup, process));
}

GUEST_BODY(ShowNamedWindow)(GuestContext& ctx, int32_t show) {
  const uint32_t window =
      call_guest<Stdcall, FindWindowAFn>(ctx, ctx.read32(kFindWindowASlot), kNamedWindowClass, kNamedWindowTitle);
  // ShowWindow answers whether the window was visible before, so 0 doesn't mean failure.
  return static_cast<int32_t>(call_guest<Stdcall, ShowWindowFn>(ctx, ctx.read32(kShowWindowSlot), window, show));
}

// The game only passes its own short language names, but they are texts of
// the user's copy: a longer one is cut to fit the buffer, since copied whole
// it would overwrite the globals that follow it.
GUEST_BODY(SetLanguageName)(GuestContext& ctx, uint32_t text) {
  copy_guest_text(ctx, kLanguageName, text, kLanguageNameSize);
  return 1;
}

// Callers get the buffer itself, so a later SetLanguageName changes the text they see.
GUEST_BODY(GetLanguageName)(GuestContext& ctx) { return kLanguageName; }

// Under cdecl the caller removes the arguments, so an empty body suits calls with differing
// argument counts.
GUEST_BODY(DebugLogStub)(GuestContext& ctx, VarArgs rest) {}

}  // namespace game::exe
