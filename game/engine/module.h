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
// - bodies take the arguments their entry received, on the stack, in the
//   entry's order (C convention); model-command handlers take their operand
//   in EAX and their data address in EDX (CommandConv) and find the walker's
//   list position in the stack word above their return address.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "engine/library.h"

#if !defined(ENGINE_NS) || !defined(ENGINE_LIBRARY)
#error "the engine source is built once per engine library (ENGINE_NS, ENGINE_LIBRARY)"
#endif

namespace game::engine {

// The address of a routine or global that one of the libraries lacks.
inline constexpr uint32_t kNone = 0;

// The convention of the model-command handlers, which walkers reach through
// the command table: EAX the command's operand, EDX its data address (the
// operand's address plus the operand); no stack arguments, no result.
using CommandConv = recomp::Regcall<recomp::Reg::eax, recomp::Reg::edx>;
using CommandFn = void(int32_t operand, uint32_t data);

// The walker's list position: the stack word just above a handler's return
// address, read and written by the handler on entry (before it pushes
// anything). Walkers push it before the call and continue from it after.
inline uint32_t walker_word(const recomp::GuestContext& ctx) { return ctx.esp + 4; }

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
