// One build of the engine libraries' source. The build system compiles every
// file of game/engine once per library, with ENGINE_NS (the C++ namespace of
// that build, kovra or kosvelt) and ENGINE_LIBRARY (its tag, Kovra or
// Kosvelt). Both builds link into one program: each declares its routines in
// its own namespace and registers them at its own library's addresses.
//
// How the library's code is written (docs/translated-routines.md, "The engine
// libraries"):
// - every address comes from a layout specialised for `Library`;
// - where the libraries differ, `if constexpr (Library::kGlide)` picks the
//   code, or the routine exists in one build only (`kNone` address, bodies
//   defined with ENGINE_BODY);
// - state lives in the library's guest data, never in C++ variables;
// - entries take their arguments on the stack (C convention); bodies take
//   theirs in the registers the original code uses and are called through
//   call_body; model-command handlers are Raw<0> bodies (ESI data, EBX
//   command word, the list position above the return address).
#pragma once

#include <cstdint>
#include <optional>

#include "cpu/dispatch.h"
#include "cpu/routine.h"
#include "engine/library.h"

#if !defined(ENGINE_NS) || !defined(ENGINE_LIBRARY)
#error "the engine source is built once per engine library (ENGINE_NS, ENGINE_LIBRARY)"
#endif

namespace game::engine {

// The address of a routine or global that one of the libraries lacks.
inline constexpr uint32_t kNone = 0;

// A guest dword read the other way: the same 32 bits as unsigned or signed.
inline constexpr uint32_t u32(int32_t v) { return static_cast<uint32_t>(v); }
inline constexpr int32_t i32(uint32_t v) { return static_cast<int32_t>(v); }

// The engine's bodies (the geometry, the rasteriser, the command handlers)
// take their operands in registers, each in those the original code uses, and
// may leave any register but ESP changed. The entries and the other callers
// reach them through call_body: it loads the registers given, calls, and puts
// EBX, ESI, EDI and EBP back, as the entries that wrap a body save and
// restore them; EAX is the body's result.
struct BodyRegs {
  std::optional<uint32_t> eax, ebx, ecx, edx, esi, edi;
};
// The registers a body leaves, for the few bodies that answer in more than EAX.
struct BodyResult {
  uint32_t eax, ebx, ecx, edx, esi, edi;
};
inline BodyResult call_body_registers(recomp::GuestContext& ctx, uint32_t address, const BodyRegs& in = {}) {
  const uint32_t ebx = ctx.ebx, esi = ctx.esi, edi = ctx.edi, ebp = ctx.ebp;
  if (in.eax) ctx.eax = *in.eax;
  if (in.ebx) ctx.ebx = *in.ebx;
  if (in.ecx) ctx.ecx = *in.ecx;
  if (in.edx) ctx.edx = *in.edx;
  if (in.esi) ctx.esi = *in.esi;
  if (in.edi) ctx.edi = *in.edi;
  ctx.push32(0);  // the return address: data only
  recomp::call_guest_address(ctx, address);
  const BodyResult out{ctx.eax, ctx.ebx, ctx.ecx, ctx.edx, ctx.esi, ctx.edi};
  ctx.ebx = ebx;
  ctx.esi = esi;
  ctx.edi = edi;
  ctx.ebp = ebp;
  return out;
}
inline uint32_t call_body(recomp::GuestContext& ctx, uint32_t address, const BodyRegs& in = {}) {
  return call_body_registers(ctx, address, in).eax;
}

// Puts ECX and EDX back when it goes out of scope: a few entries keep them as
// well as the registers every entry keeps, whatever the routines they call
// leave there.
class KeepEcxEdx {
 public:
  explicit KeepEcxEdx(recomp::GuestContext& ctx) : ctx_(ctx), ecx_(ctx.ecx), edx_(ctx.edx) {}
  ~KeepEcxEdx() { ctx_.ecx = ecx_, ctx_.edx = edx_; }
  KeepEcxEdx(const KeepEcxEdx&) = delete;
  KeepEcxEdx& operator=(const KeepEcxEdx&) = delete;

 private:
  recomp::GuestContext& ctx_;
  uint32_t ecx_, edx_;
};

// The model-command handlers, which walkers reach through the command table,
// are Raw<0> bodies: ESI holds the command's data address (the operand's
// address plus the operand) and EBX the command word; the walker's list
// position (the operand's address) is the stack word just above the
// handler's return address. A handler reads it, and may move it, through
// walker_word before it pushes anything; the walker continues at that
// position + 4 and restores ESI itself.
inline uint32_t walker_word(const recomp::GuestContext& ctx) { return ctx.esp + 4; }
inline int32_t command_operand(const recomp::GuestContext& ctx) { return ctx.read_i32(ctx.read32(walker_word(ctx))); }
// Runs the handler at `handler` for the command whose operand lies at
// `position`; the position to continue from (+4 there).
inline uint32_t run_command(recomp::GuestContext& ctx, uint32_t handler, uint32_t position, uint16_t word) {
  const uint32_t esi = ctx.esi;
  ctx.push32(position);
  call_body(ctx, handler, {.ebx = word, .esi = position + ctx.read32(position)});
  ctx.esi = esi;
  return ctx.pop32() + 4;
}

// A routine's body in the engine: registered at the build's address like
// GUEST_BODY, and not registered at all in a build whose layout gives the
// routine no address (kNone), so one source holds the routines one library
// has and the other lacks.
#define ENGINE_BODY(Name)                                                                                    \
  [[maybe_unused]] static const bool Name##_registered =                                                     \
      Name##_routine::address != ::game::engine::kNone &&                                                    \
      (::recomp::RoutineRegistrar{Name##_routine::address, &Name##_routine::entry, #Name}, true);            \
  Name##_routine::Result Name##_routine::body

namespace ENGINE_NS {
using namespace recomp;
using Library = ::game::engine::ENGINE_LIBRARY;
}  // namespace ENGINE_NS

}  // namespace game::engine
