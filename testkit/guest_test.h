// The test kit for translated code: a fixture with a fresh guest address
// space, context and host state; helpers to plant data at guest addresses;
// fakes that stand in for routines at chosen addresses and record their
// calls; a call helper that checks the caller's registers and stack are
// balanced; capture of standard output; and expectations of a fatal stop.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cpu/guest_context.h"
#include "cpu/routine.h"
#include "host/host_state.h"
#include "sys/fatal.h"
#include "temp_folder.h"

namespace recomp::testkit {

// Every argument of an emulated function is one dword, whatever the test
// passes.
template <class>
using Dword = uint32_t;

// What a fake saw when it was called.
struct FakeCall {
  uint32_t return_address = 0;
  uint32_t args[8] = {};  // the stack dwords at ESP+4 ... ESP+32
  uint32_t eax = 0, ecx = 0, edx = 0, ebx = 0, esi = 0, edi = 0, ebp = 0;
  uint32_t arg(unsigned i) const { return args[i - 1]; }  // 1-based, as on the stack
};

// A stand-in installed at a guest address. By default it removes only the
// return address and leaves EAX alone.
class Fake {
 public:
  Fake& returns(uint32_t eax) {
    result_ = eax;
    return *this;
  }
  // Bytes of arguments the fake removes (stdcall, this-call, COM methods).
  Fake& pops(uint32_t bytes) {
    pops_ = bytes;
    return *this;
  }
  // Runs `action` after recording the call and before returning.
  Fake& does(std::function<void(GuestContext&)> action) {
    action_ = std::move(action);
    return *this;
  }
  const std::vector<FakeCall>& calls() const { return calls_; }
  size_t count() const { return calls_.size(); }
  // The latest call; with none recorded (since the calls were last
  // forgotten) the test fails and the call read is all zeros.
  const FakeCall& last() const;
  // The one call recorded since the calls were last forgotten; the test
  // fails when there were none or more. A table of cases forgets the calls
  // before each case and reads them so (for_each_case), so that a case
  // whose call is missing is not hidden by the call the case before made.
  const FakeCall& single() const;
  // Drops the recorded calls: a fixture that lives through many inputs (a
  // fuzz target's) would otherwise keep every call it ever served.
  void forget_calls() { calls_.clear(); }

  void serve(GuestContext& ctx);  // the fake's body

 private:
  std::optional<uint32_t> result_;
  uint32_t pops_ = 0;
  std::function<void(GuestContext&)> action_;
  std::vector<FakeCall> calls_;
};

// Captures standard output (printf and std::cout), or standard error when
// given stderr, between construction and text().
class CapturedOutput {
 public:
  explicit CapturedOutput(std::FILE* stream = stdout);
  ~CapturedOutput();
  std::string text();  // ends the capture; later calls give the same text
  // What has reached the stream's descriptor so far, the capture going on;
  // bytes the C library still holds in the stream's buffer are not in it.
  std::string reached() const;

 private:
  std::FILE* stream_;
  int saved_fd_ = -1;
  ScratchFile file_;
  std::string text_;
  bool done_ = false;
};

// The guest stack below the first ESP a test starts with holds this byte.
inline constexpr uint8_t kUnsetStackByte = 0xCC;
inline constexpr uint32_t kUnsetStackBytes = 64 * 1024;

class GuestTest : public ::testing::Test {
 protected:
  GuestTest();
  ~GuestTest() override;

  GuestContext ctx;
  HostState& host() { return *host_; }

  // The heap gives each block exactly the bytes asked for, followed by guard
  // bytes, and holds a freed block back a while before handing it out again;
  // a block whose guard was overwritten, or that was written after it was
  // freed, fails the test when it ends. The heap's own tests take the game's
  // layout instead, before allocating; tests of what a reused block holds
  // take the game's reuse.
  void use_unguarded_heap();
  void reuse_freed_blocks_at_once();
  // Fails the test for every guard found broken so far (the fixture does it
  // at the end of every test).
  void check_heap_guards();
  // A test that plants bytes past a block's end on purpose, to see that
  // nothing reads or writes them, puts the guard back once it has looked.
  void restore_heap_guard(uint32_t block);

  // ---- planting data ----
  void plant_bytes(uint32_t at, std::initializer_list<uint8_t> bytes);
  void plant_bytes(uint32_t at, const std::vector<uint8_t>& bytes);
  void plant8(uint32_t at, uint8_t v) { ctx.write8(at, v); }
  void plant16(uint32_t at, uint16_t v) { ctx.write16(at, v); }
  void plant32(uint32_t at, uint32_t v) { ctx.write32(at, v); }
  void plant_f32(uint32_t at, float v) { ctx.write_f32(at, v); }
  void plant_f64(uint32_t at, double v) { ctx.write_f64(at, v); }
  // Consecutive dwords: jump tables, virtual tables, import-table words.
  void plant_dwords(uint32_t at, std::initializer_list<uint32_t> words);
  // Bytes of a NUL-terminated 8-bit string (taken as raw bytes); returns `at`.
  uint32_t plant_cstr(uint32_t at, std::string_view bytes);
  // A NUL-terminated UTF-16 string from units; returns `at`.
  uint32_t plant_wstr(uint32_t at, std::initializer_list<uint16_t> units);
  // A virtual table of `methods` at `table`, and an object at `object` whose
  // first dword points to it.
  void plant_object(uint32_t object, uint32_t table, std::initializer_list<uint32_t> methods);
  // A slot in the context's import table with the given host function;
  // returns its guest address.
  uint32_t plant_import(std::string_view name, GuestFn function);

  // ---- fakes ----
  // Installs a recording fake at `address` in place of whatever is there.
  Fake& fake(uint32_t address);
  // Drops the calls every fake has recorded so far.
  void forget_fake_calls() {
    for (auto& f : fakes_) f->forget_calls();
  }
  // Runs `check` on every case of a table, the fakes' calls forgotten
  // before each and the case's place in the table named in any failure
  // inside it: each case is checked on the calls it made itself.
  template <class Cases, class F>
  void for_each_case(const Cases& cases, F check) {
    size_t index = 0;
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << "case " << index++ << " of the table");
      forget_fake_calls();
      check(c);
    }
  }
  // Installs a typed stand-in for a declared routine: `f` takes the context
  // and the routine's parameters and returns its result; the routine's
  // convention reads the arguments and removes them.
  template <class Rt, class F>
  void stand_in(const Rt&, F f) {
    install_function(Rt::address, [f](GuestContext& c) mutable { Rt::Shape::serve(c, f); });
  }
  // Installs any host function at `address`.
  void install_function(uint32_t address, std::function<void(GuestContext&)> body);

  // ---- calls with balance checks ----
  // Calls the routine installed at `address` with the given convention and
  // signature, then checks that ESP, the x87 top and EBX, ESI, EDI and EBP are
  // what they were before the call.
  template <class Conv, class Sig, class... X>
  auto call(uint32_t address, X&&... x) {
    Balance before(ctx);
    if constexpr (std::is_void_v<decltype(call_guest<Conv, Sig>(ctx, address, std::forward<X>(x)...))>) {
      call_guest<Conv, Sig>(ctx, address, std::forward<X>(x)...);
      before.check(ctx);
    } else {
      auto r = call_guest<Conv, Sig>(ctx, address, std::forward<X>(x)...);
      before.check(ctx);
      return r;
    }
  }
  // Calls an emulated function the way the game does: through an import
  // slot of its own, every argument a dword; the call checks it removed them.
  template <class... A>
  uint32_t stdcall(GuestFn f, std::string_view name, A... args) {
    if (!f) ADD_FAILURE() << name << " isn't emulated";
    return call<Stdcall, uint32_t(Dword<A>...)>(plant_import(name, f), static_cast<uint32_t>(args)...);
  }
  // The same with the arguments in a list, the function called directly;
  // checks only that it removed its arguments.
  uint32_t stdcall_list(GuestFn f, std::string_view name, const std::vector<uint32_t>& args) {
    if (!f) {
      ADD_FAILURE() << name << " isn't emulated";
      return 0;
    }
    const uint32_t esp = ctx.esp;
    for (auto it = args.rbegin(); it != args.rend(); ++it) ctx.push32(*it);
    ctx.push32(0);  // return address
    ctx.eax = 0x12345678;
    f(ctx);
    EXPECT_EQ(ctx.esp, esp) << name << " removed the wrong number of arguments";
    return ctx.eax;
  }
  // A COM method called through the object's method table, `this` first.
  template <class... A>
  uint32_t method(uint32_t object, uint32_t offset, A... args) {
    return call<Stdcall, uint32_t(uint32_t, Dword<A>...)>(ctx.read32(ctx.read32(object) + offset), object,
                                                          static_cast<uint32_t>(args)...);
  }
  // The same for a declared routine.
  template <class Rt, class... X>
  auto call(const Rt& routine, X&&... x) {
    Balance before(ctx);
    if constexpr (std::is_void_v<typename Rt::Result>) {
      routine(ctx, std::forward<X>(x)...);
      before.check(ctx);
    } else {
      auto r = routine(ctx, std::forward<X>(x)...);
      before.check(ctx);
      return r;
    }
  }

 private:
  struct Balance {
    uint32_t esp, ebx, esi, edi, ebp, fpu_top;
    explicit Balance(const GuestContext& c)
        : esp(c.esp), ebx(c.ebx), esi(c.esi), edi(c.edi), ebp(c.ebp), fpu_top(c.fpu_top) {}
    void check(const GuestContext& c) const;
  };
  uint8_t* memory_ = nullptr;
  std::unique_ptr<HostState> host_;
  std::vector<int> slots_;  // trampoline slots this test holds
  std::vector<std::unique_ptr<Fake>> fakes_;
};

// The message of the fatal stop `f` ends with; fails the test when it
// returns normally.
std::string fatal_message(const std::function<void()>& f);

}  // namespace recomp::testkit

// Expects `statement` to stop the run with a message containing `text`.
#define EXPECT_FATAL(statement, text)                                                               \
  EXPECT_THAT(::recomp::testkit::fatal_message([&] { statement; }), ::testing::HasSubstr(text))
