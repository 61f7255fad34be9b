// Translated routines: typed C++ bodies registered under their guest address,
// with a thin adapter per calling convention, and typed calls between them
// that go through the guest stack and the dispatch map (so a fix or a test
// that replaces the routine at an address is reached by every caller).
//
// See docs/translated-routines.md for the house style and worked examples.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "cpu/dispatch.h"
#include "cpu/guest_context.h"

namespace recomp {

// ---------------------------------------------------------------- registers

enum class Reg : uint8_t { eax, ecx, edx, ebx, esp, ebp, esi, edi };

inline uint32_t& reg(GuestContext& ctx, Reg r) {
  constexpr uint32_t GuestContext::*kRegs[] = {&GuestContext::eax, &GuestContext::ecx, &GuestContext::edx,
                                                &GuestContext::ebx, &GuestContext::esp, &GuestContext::ebp,
                                                &GuestContext::esi, &GuestContext::edi};
  return ctx.*kRegs[static_cast<unsigned>(r)];
}

// -------------------------------------------------------------- conventions

// Every argument on the stack, the caller removes them.
struct Cdecl {};
// Every argument on the stack, the callee removes them (also COM methods,
// whose first argument is `this`).
struct Stdcall {};
// The first parameter (`this`) in ECX, the rest on the stack, callee removes.
struct Thiscall {};
// The leading parameters in the listed registers, the rest on the stack,
// callee removes (the engine libraries' register-argument bodies).
template <Reg... R>
struct Regcall {};
// The body reads and writes registers and stack itself; the adapter removes
// the return address and `Pops` further bytes.
template <uint32_t Pops = 0>
struct Raw {};

// Further arguments of a variable-argument routine (C convention): read them
// one after another as the routine's format says.
class VarArgs {
 public:
  VarArgs(const GuestContext& ctx, uint32_t at) : ctx_(&ctx), at_(at) {}
  uint32_t address() const { return at_; }  // guest address of the next one
  uint32_t next32() {
    uint32_t v = ctx_->read32(at_);
    at_ += 4;
    return v;
  }
  uint64_t next64() {
    uint64_t v = ctx_->read64(at_);
    at_ += 8;
    return v;
  }
  double next_f64() {
    double v = ctx_->read_f64(at_);
    at_ += 8;
    return v;
  }

 private:
  const GuestContext* ctx_;
  uint32_t at_;
};

namespace detail {

template <class Conv>
struct ConvTraits;
template <>
struct ConvTraits<Cdecl> {
  static constexpr size_t reg_params = 0;
  static constexpr bool callee_pops = false;
  static constexpr Reg regs[1] = {Reg::eax};
};
template <>
struct ConvTraits<Stdcall> {
  static constexpr size_t reg_params = 0;
  static constexpr bool callee_pops = true;
  static constexpr Reg regs[1] = {Reg::eax};
};
template <>
struct ConvTraits<Thiscall> {
  static constexpr size_t reg_params = 1;
  static constexpr bool callee_pops = true;
  static constexpr Reg regs[1] = {Reg::ecx};
};
template <Reg... R>
struct ConvTraits<Regcall<R...>> {
  static constexpr size_t reg_params = sizeof...(R);
  static constexpr bool callee_pops = true;
  static constexpr Reg regs[sizeof...(R) + 1] = {R..., Reg::eax};
};

// How a value sits in a stack argument.
template <class T>
struct Arg {
  static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>,
                "guest arguments are integers, floats, doubles or guest addresses (uint32_t)");
  static constexpr uint32_t size = sizeof(T) > 4 ? 8 : 4;
  static T read(const GuestContext& ctx, uint32_t at) {
    if constexpr (std::is_same_v<T, bool>) {
      return ctx.read8(at) != 0;
    } else if constexpr (std::is_floating_point_v<T> || sizeof(T) == 8) {
      return ctx.read<T>(at);
    } else {
      return static_cast<T>(ctx.read32(at));
    }
  }
  static void write(GuestContext& ctx, uint32_t at, T v) {
    if constexpr (std::is_floating_point_v<T> || sizeof(T) == 8) {
      ctx.write<T>(at, v);
    } else {
      ctx.write32(at, static_cast<uint32_t>(v));
    }
  }
  static T from_reg(uint32_t r) {
    if constexpr (std::is_same_v<T, bool>) return (r & 0xFF) != 0;
    else return static_cast<T>(r);
  }
  static uint32_t to_reg(T v) { return static_cast<uint32_t>(v); }
};
template <>
struct Arg<VarArgs> {
  static constexpr uint32_t size = 0;
};

// A variable argument as the caller pushes it: floats promote to double.
template <class T>
using Promoted = std::conditional_t<std::is_same_v<std::decay_t<T>, float>, double, std::decay_t<T>>;

// Where results live.
template <class R>
void put_result(GuestContext& ctx, R r) {
  if constexpr (std::is_floating_point_v<R>) {
    ctx.fpu_push(static_cast<double>(r));
  } else if constexpr (sizeof(R) == 8) {
    uint64_t v = static_cast<uint64_t>(r);
    ctx.eax = static_cast<uint32_t>(v);
    ctx.edx = static_cast<uint32_t>(v >> 32);
  } else if constexpr (sizeof(R) == 1) {
    ctx.set_al(static_cast<uint8_t>(r));
  } else if constexpr (sizeof(R) == 2) {
    ctx.set_ax(static_cast<uint16_t>(r));
  } else {
    ctx.eax = static_cast<uint32_t>(r);
  }
}
template <class R>
R take_result(GuestContext& ctx) {
  if constexpr (std::is_void_v<R>) {
    return;
  } else if constexpr (std::is_same_v<R, bool>) {
    return ctx.al() != 0;
  } else if constexpr (std::is_floating_point_v<R>) {
    return static_cast<R>(ctx.fpu_pop());
  } else if constexpr (sizeof(R) == 8) {
    return static_cast<R>((uint64_t{ctx.edx} << 32) | ctx.eax);
  } else if constexpr (sizeof(R) == 1) {
    return static_cast<R>(ctx.al());
  } else if constexpr (sizeof(R) == 2) {
    return static_cast<R>(ctx.ax());
  } else {
    return static_cast<R>(ctx.eax);
  }
}

template <class... A>
struct Pack {};

// The shape of a call: which parameters travel in registers, where each stack
// parameter sits, and how many bytes the callee removes.
template <class Conv, class Sig>
struct Shape;
template <class Conv, class R, class... A>
struct Shape<Conv, R(A...)> {
  using Traits = ConvTraits<Conv>;
  static constexpr size_t count = sizeof...(A);
  static constexpr size_t reg_params = Traits::reg_params;
  static_assert(reg_params <= count, "more registers than parameters");
  using Types = std::tuple<A...>;
  static constexpr bool variadic = (std::is_same_v<A, VarArgs> || ...);
  static constexpr bool varargs_last() {
    if constexpr (count == 0) return true;
    else return !variadic || std::is_same_v<std::tuple_element_t<count - 1, Types>, VarArgs>;
  }
  static_assert(varargs_last(), "VarArgs is the last parameter");
  static_assert(!variadic || std::is_same_v<Conv, Cdecl>, "variable-argument routines use the C convention");

  static constexpr uint32_t sizes[count + 1] = {Arg<A>::size..., 0};
  static constexpr uint32_t offset(size_t i) {
    uint32_t o = 0;
    for (size_t k = reg_params; k < i; ++k) o += sizes[k];
    return o;
  }
  static constexpr uint32_t stack_bytes = offset(count);
  static constexpr uint32_t popped = Traits::callee_pops ? stack_bytes : 0;

  template <size_t I>
  static auto read_param(GuestContext& ctx, uint32_t args_at) {
    using T = std::tuple_element_t<I, Types>;
    if constexpr (std::is_same_v<T, VarArgs>) {
      return VarArgs(ctx, args_at + offset(I));
    } else if constexpr (I < reg_params) {
      return Arg<T>::from_reg(reg(ctx, Traits::regs[I]));
    } else {
      return Arg<T>::read(ctx, args_at + offset(I));
    }
  }

  // The adapter a body is registered through: reads the arguments, runs the
  // body, removes what the convention says and places the result.
  template <auto Body, uint32_t Address>
  static void entry(GuestContext& ctx) {
    if (ctx.trace_entries) trace_hook(ctx, Address);
    serve(ctx, Body);
  }
  // Runs `f` (anything callable as the body) as the callee of a call that
  // has just been made.
  template <class F>
  static void serve(GuestContext& ctx, F&& f) {
    const uint32_t sp = ctx.esp;
    [&]<size_t... I>(std::index_sequence<I...>) {
      if constexpr (std::is_void_v<R>) {
        f(ctx, read_param<I>(ctx, sp + 4)...);
        ctx.esp = sp + 4 + popped;
      } else {
        R r = f(ctx, read_param<I>(ctx, sp + 4)...);
        ctx.esp = sp + 4 + popped;
        put_result<R>(ctx, r);
      }
    }(std::make_index_sequence<count>{});
  }

  // A call from translated or host code: lays out the arguments as the
  // convention says, pushes the return address, runs `invoke`, and removes
  // the arguments where the caller has to.
  template <class Invoke, class... X>
  static R call(GuestContext& ctx, Invoke&& invoke, X&&... x) {
    constexpr size_t fixed = variadic ? count - 1 : count;
    static_assert(variadic ? sizeof...(X) >= fixed : sizeof...(X) == count, "wrong number of arguments");
    uint32_t extra = 0;
    [&]<size_t... I>(std::index_sequence<I...>) {
      ((extra += I >= fixed ? Arg<Promoted<X>>::size : 0), ...);
    }(std::index_sequence_for<X...>{});
    const uint32_t bytes = offset(fixed) + extra;
    ctx.esp -= bytes;
    const uint32_t base = ctx.esp;
    uint32_t extra_at = base + offset(fixed);
    auto place = [&]<size_t I, class V>(std::integral_constant<size_t, I>, V&& v) {
      if constexpr (I < fixed) {
        using T = std::tuple_element_t<I, Types>;
        if constexpr (I < reg_params) {
          reg(ctx, Traits::regs[I]) = Arg<T>::to_reg(static_cast<T>(v));
        } else {
          Arg<T>::write(ctx, base + offset(I), static_cast<T>(v));
        }
      } else {
        using P = Promoted<V>;
        Arg<P>::write(ctx, extra_at, static_cast<P>(v));
        extra_at += Arg<P>::size;
      }
    };
    [&]<size_t... I>(std::index_sequence<I...>) {
      (place(std::integral_constant<size_t, I>{}, std::forward<X>(x)), ...);
    }(std::index_sequence_for<X...>{});
    ctx.push32(0);  // the return address: data only, control comes back here
    invoke(ctx);
    if constexpr (!Traits::callee_pops) ctx.esp += bytes;
    return take_result<R>(ctx);
  }
};

template <uint32_t Pops, class R>
struct Shape<Raw<Pops>, R()> {
  static_assert(std::is_void_v<R>, "a raw body leaves its results in the registers");
  static constexpr uint32_t popped = Pops;
  template <auto Body, uint32_t Address>
  static void entry(GuestContext& ctx) {
    if (ctx.trace_entries) trace_hook(ctx, Address);
    serve(ctx, Body);
  }
  template <class F>
  static void serve(GuestContext& ctx, F&& f) {
    const uint32_t sp = ctx.esp;
    f(ctx);
    ctx.esp = sp + 4 + Pops;
  }
  // The caller has placed the arguments already.
  template <class Invoke>
  static void call(GuestContext& ctx, Invoke&& invoke) {
    ctx.push32(0);
    invoke(ctx);
  }
};

}  // namespace detail

// --------------------------------------------------------------- routines

// Base of every routine declared with GUEST_ROUTINE: its address, its entry
// adapter, and typed calls.
template <class Derived, uint32_t Address, class Conv, class Sig>
struct Routine;
template <class Derived, uint32_t Address, class Conv, class R, class... A>
struct Routine<Derived, Address, Conv, R(A...)> {
  using Shape = detail::Shape<Conv, R(A...)>;
  using Result = R;
  using Body = R(GuestContext&, A...);
  static constexpr uint32_t address = Address;

  // Registered under the address: the adapter around Derived::body.
  static void entry(GuestContext& ctx) { Shape::template entry<&Derived::body, Address>(ctx); }

  // Calls whatever is installed at the address (the routine, a fix or a fake).
  template <class... X>
  R operator()(GuestContext& ctx, X&&... x) const {
    return Shape::call(
        ctx, [](GuestContext& c) { direct_target(c, Address)(c); }, std::forward<X>(x)...);
  }
  // Calls this routine's own body even when something else is installed at
  // its address (a fix calling the code it wraps).
  template <class... X>
  R call_original(GuestContext& ctx, X&&... x) const {
    return Shape::call(ctx, &Routine::entry, std::forward<X>(x)...);
  }
};

struct RoutineInfo {
  uint32_t address;
  GuestFn entry;
  const char* name;
};
// Every routine linked into the program, in registration order.
const std::vector<RoutineInfo>& registered_routines();
struct RoutineRegistrar {
  RoutineRegistrar(uint32_t address, GuestFn entry, const char* name);
};
// Puts every registered routine into a dispatch map. Two routines at one
// address stop the run.
void add_registered_routines(FunctionMap& map);

// Declares a routine (in a header, so every caller can reach it):
//   GUEST_ROUTINE(Name, 0x401000, Stdcall, uint32_t(uint32_t a, uint32_t b));
// A Regcall with several registers goes through an alias, since its template
// arguments hold commas.
#define GUEST_ROUTINE(Name, Address, Conv, ...)                                             \
  struct Name##_routine : ::recomp::Routine<Name##_routine, (Address), Conv, __VA_ARGS__> { \
    static ::recomp::Routine<Name##_routine, (Address), Conv, __VA_ARGS__>::Body body;      \
  };                                                                                        \
  inline constexpr Name##_routine Name {}

// Defines a declared routine's body and registers it under its address:
//   GUEST_BODY(Name)(GuestContext& ctx, uint32_t a, uint32_t b) { ... }
#define GUEST_BODY(Name)                                                                              \
  [[maybe_unused]] static const ::recomp::RoutineRegistrar Name##_registrar{Name##_routine::address, \
                                                                          &Name##_routine::entry, #Name}; \
  Name##_routine::Result Name##_routine::body

// ------------------------------------------------- emulated functions

namespace detail {
template <class F>
struct BodySignature;
template <class R, class... A>
struct BodySignature<R (*)(GuestContext&, A...)> {
  using type = R(A...);
};
}  // namespace detail

// A host function the guest calls without a fixed guest address of its own
// (an emulated DLL function, a C runtime function bound to an export): its
// typed body `Fn(GuestContext&, args...)` is served with the convention's
// argument layout, removal and result placement, exactly like a routine.
//   {"GetTickCount", emulated<Stdcall, GetTickCount>}
template <class Conv, auto Fn>
void emulated(GuestContext& ctx) {
  detail::Shape<Conv, typename detail::BodySignature<decltype(Fn)>::type>::serve(ctx, Fn);
}

// ------------------------------------------------------- indirect calls

// A typed call through a guest address known only at run time (a register,
// a memory word, an import slot, a virtual table): goes through
// call_guest_address.
template <class Conv, class Sig, class... X>
auto call_guest(GuestContext& ctx, uint32_t target, X&&... x) {
  return detail::Shape<Conv, Sig>::call(
      ctx, [target](GuestContext& c) { call_guest_address(c, target); }, std::forward<X>(x)...);
}

// The method at `slot_offset` of the virtual table of `object`.
inline uint32_t virtual_target(const GuestContext& ctx, uint32_t object, uint32_t slot_offset) {
  return ctx.read32(ctx.read32(object) + slot_offset);
}
// A virtual call: `this` first in the signature. Member functions use the
// this-call convention; COM methods pass Stdcall.
template <class Sig, class Conv = Thiscall, class... X>
auto call_virtual(GuestContext& ctx, uint32_t object, uint32_t slot_offset, X&&... x) {
  return call_guest<Conv, Sig>(ctx, virtual_target(ctx, object, slot_offset), object, std::forward<X>(x)...);
}
// The address of a virtual base: the object's virtual-base table pointer sits
// at `vbptr_offset`, and entry `index` of that table is the base's distance
// from the table pointer.
inline uint32_t virtual_base(const GuestContext& ctx, uint32_t object, uint32_t vbptr_offset, uint32_t index) {
  uint32_t table = ctx.read32(object + vbptr_offset);
  return object + vbptr_offset + ctx.read32(table + 4 * index);
}

// A call from host code into guest code (window procedure, DLL entry,
// callback): arguments right to left, return address 0, through
// call_guest_address; EBX, EBP, ESI and EDI are the guest's again afterwards.
template <class Conv, class Sig, class... X>
auto call_from_host(GuestContext& ctx, uint32_t target, X&&... x) {
  struct Keep {
    GuestContext& c;
    uint32_t ebx, ebp, esi, edi;
    ~Keep() { c.ebx = ebx, c.ebp = ebp, c.esi = esi, c.edi = edi; }
  } keep{ctx, ctx.ebx, ctx.ebp, ctx.esi, ctx.edi};
  return call_guest<Conv, Sig>(ctx, target, std::forward<X>(x)...);
}

// ------------------------------------------------------------- switches

// Entry `index` of a jump table in the game's image: the guest address of a
// case body.
inline uint32_t jump_table_target(const GuestContext& ctx, uint32_t table, uint32_t index) {
  return ctx.read32(table + 4 * index);
}
// Stops the run: the switch at `site` reached an address no case has.
[[noreturn]] void bad_jump_target(uint32_t site, uint32_t target);

// ---------------------------------------------------------------- locals

// Locals whose address a routine hands to another routine live on the guest
// stack. The frame gives them out below ESP and puts ESP back on every path.
class GuestFrame {
 public:
  explicit GuestFrame(GuestContext& ctx) : ctx_(ctx), saved_(ctx.esp) {}
  GuestFrame(const GuestFrame&) = delete;
  GuestFrame& operator=(const GuestFrame&) = delete;
  ~GuestFrame() { ctx_.esp = saved_; }
  // `bytes` of stack (rounded up to whole dwords); returns their address.
  uint32_t alloc(uint32_t bytes) {
    ctx_.esp -= (bytes + 3) & ~3u;
    return ctx_.esp;
  }

 private:
  GuestContext& ctx_;
  uint32_t saved_;
};

// ------------------------------------------------------ floating point

// Float-to-integer conversion that truncates and gives the integer indefinite
// (the most negative value) for NaN and out-of-range values, as the guest's
// conversions do; never C++'s undefined conversion.
inline int32_t trunc_to_i32(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}
inline int16_t trunc_to_i16(double v) {
  if (!(v > -32769.0 && v < 32768.0)) return std::numeric_limits<int16_t>::min();
  return static_cast<int16_t>(v);
}
inline int64_t trunc_to_i64(double v) {
  if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0)) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

// ------------------------------------------------------------- logging

// The game's debug logger does nothing; a translated call of it keeps EAX and
// every other register, so it is written as this no-op to keep the call
// visible where the game makes it.
template <class... X>
inline void debug_log(GuestContext&, X&&...) {}

}  // namespace recomp
