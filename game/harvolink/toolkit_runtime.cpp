#include "toolkit_runtime.h"

namespace game::harvolink {

// ---- the one-jump stubs ----

GUEST_BODY(CrtOperatorDelete)(GuestContext& ctx, uint32_t block) {
  call_guest<Cdecl, void(uint32_t)>(ctx, ctx.read32(kOperatorDeleteSlot), block);
}

GUEST_BODY(CrtStrlen)(GuestContext& ctx, uint32_t text) {
  return call_guest<Cdecl, uint32_t(uint32_t)>(ctx, ctx.read32(kStrlenSlot), text);
}

GUEST_BODY(CrtOperatorNew)(GuestContext& ctx, uint32_t size) {
  return call_guest<Cdecl, uint32_t(uint32_t)>(ctx, ctx.read32(kOperatorNewSlot), size);
}

GUEST_BODY(CrtStrcmp)(GuestContext& ctx, uint32_t a, uint32_t b) {
  return call_guest<Cdecl, int32_t(uint32_t, uint32_t)>(ctx, ctx.read32(kStrcmpSlot), a, b);
}

GUEST_BODY(CrtSqrt)(GuestContext& ctx, double value) {
  return call_guest<Cdecl, double(double)>(ctx, ctx.read32(kSqrtSlot), value);
}

GUEST_BODY(CrtAbs)(GuestContext& ctx, int32_t value) {
  return call_guest<Cdecl, int32_t(int32_t)>(ctx, ctx.read32(kAbsSlot), value);
}

GUEST_BODY(CrtFtol)(GuestContext& ctx) {
  // A jump: the C runtime's _ftol finds the caller's return address on top
  // of the stack and its value on ST0.
  call_guest_address(ctx, ctx.read32(kFtolSlot));
}

// ---- the array-destruction routine ----

GUEST_BODY(ToolkitAtExit)(GuestContext& ctx, uint32_t routine) {
  // The routines queued here destroy the library's shared objects when the
  // library is unloaded. That never comes: the runtime ends the process
  // directly, without unloading anything, so the queue would never run.
  // Answer success as atexit does.
  return 0;
}

GUEST_BODY(DestroyToolkitArray)(GuestContext& ctx, uint32_t array, uint32_t size, uint32_t count,
                                uint32_t destructor) {
  uint32_t element = array + size * count;
  for (int32_t left = static_cast<int32_t>(count); --left >= 0;) {
    element -= size;
    call_guest<Thiscall, void(uint32_t)>(ctx, destructor, element);
  }
}

// ---- calls through the slots ----

void crt_memmove(GuestContext& ctx, uint32_t dst, uint32_t src, uint32_t length) {
  call_guest<Cdecl, uint32_t(uint32_t, uint32_t, uint32_t)>(ctx, ctx.read32(kMemmoveSlot), dst, src, length);
}

uint32_t crt_strchr(GuestContext& ctx, uint32_t text, int32_t c) {
  return call_guest<Cdecl, uint32_t(uint32_t, int32_t)>(ctx, ctx.read32(kStrchrSlot), text, c);
}

uint32_t crt_strstr(GuestContext& ctx, uint32_t text, uint32_t pattern) {
  return call_guest<Cdecl, uint32_t(uint32_t, uint32_t)>(ctx, ctx.read32(kStrstrSlot), text, pattern);
}

int32_t crt_stricmp(GuestContext& ctx, uint32_t a, uint32_t b) {
  return call_guest<Cdecl, int32_t(uint32_t, uint32_t)>(ctx, ctx.read32(kStricmpSlot), a, b);
}

int32_t crt_strncmp(GuestContext& ctx, uint32_t a, uint32_t b, uint32_t n) {
  return call_guest<Cdecl, int32_t(uint32_t, uint32_t, uint32_t)>(ctx, ctx.read32(kStrncmpSlot), a, b, n);
}

int32_t crt_strnicmp(GuestContext& ctx, uint32_t a, uint32_t b, uint32_t n) {
  return call_guest<Cdecl, int32_t(uint32_t, uint32_t, uint32_t)>(ctx, ctx.read32(kStrnicmpSlot), a, b, n);
}

int32_t crt_vsnprintf(GuestContext& ctx, uint32_t buffer, uint32_t count, uint32_t format, uint32_t args) {
  return call_guest<Cdecl, int32_t(uint32_t, uint32_t, uint32_t, uint32_t)>(ctx, ctx.read32(kVsnprintfSlot),
                                                                             buffer, count, format, args);
}

int32_t crt_ftol(GuestContext& ctx, double value) {
  ctx.fpu_push(value);
  CrtFtol(ctx);
  return static_cast<int32_t>(ctx.eax);
}

uint32_t console_stream(const GuestContext& ctx) { return ctx.read32(kConsoleStreamSlot); }

uint32_t stream_insert_text(GuestContext& ctx, uint32_t stream, uint32_t text) {
  return call_guest<Thiscall, uint32_t(uint32_t, uint32_t)>(ctx, ctx.read32(kInsertTextSlot), stream, text);
}

uint32_t stream_line_end(GuestContext& ctx, uint32_t stream) {
  return call_guest<Cdecl, uint32_t(uint32_t)>(ctx, ctx.read32(kLineEndSlot), stream);
}

// ---- the unwinding frame ----

uint32_t unwind_table_of(const GuestContext& ctx, uint32_t entry) {
  if (ctx.read8(entry) != 0xE9) return 0;  // jmp rel32
  const uint32_t body = entry + 5 + ctx.read32(entry + 1);
  if (ctx.read8(body) != 0xB8 || ctx.read8(body + 5) != 0xE8) return 0;  // mov eax, imm32; call rel32
  const uint32_t called = body + 10 + ctx.read32(body + 6);
  return called == kEhPrologStub ? ctx.read32(body + 1) : 0;
}

}  // namespace game::harvolink
