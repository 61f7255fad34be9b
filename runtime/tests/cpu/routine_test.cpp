// The routine adapters: entry counting, registration, and the call shapes
// that the examples in the guide don't show.
#include "cpu/routine.h"

#include "guest_test.h"

namespace recomp {
namespace {

// Exercises routine adapters by declaring small routines with GUEST_ROUTINE, giving them bodies
// with GUEST_BODY, and calling them through the test fixture. The tests check results, registers,
// stack contents and entry counts, and the fatal messages for bad jumps, duplicate addresses and
// missing code.
GUEST_ROUTINE(Twice, 0x7f0000, Stdcall, uint32_t(uint32_t v));
GUEST_BODY(Twice)(GuestContext& ctx, uint32_t v) { return 2 * v; }

using EcxEdx = Regcall<Reg::ecx, Reg::edx>;
GUEST_ROUTINE(RegsAndStack, 0x7f0010, EcxEdx, uint32_t(uint32_t a, uint32_t b, double c, uint32_t d));
GUEST_BODY(RegsAndStack)(GuestContext& ctx, uint32_t a, uint32_t b, double c, uint32_t d) {
  // Each argument gets its own decimal digit, so 1, 2, 3.0, 4 gives 1234 and a swapped or misread
  // argument shows in the result.
  return a * 1000 + b * 100 + static_cast<uint32_t>(c) * 10 + d;
}

GUEST_ROUTINE(Mixed, 0x7f0020, Cdecl, uint32_t(uint32_t fmt, VarArgs rest));
GUEST_BODY(Mixed)(GuestContext& ctx, uint32_t fmt, VarArgs rest) {
  // The reads are separate statements because each one advances through the list; inside one sum
  // their order would be unspecified.
  uint32_t a = rest.next32();
  double b = rest.next_f64();  // a float argument arrives as a double
  uint64_t c = rest.next64();
  return fmt + a + static_cast<uint32_t>(b) + static_cast<uint32_t>(c >> 32);
}

class Routines : public testkit::GuestTest {};

TEST_F(Routines, AreRegisteredUnderTheirAddressAndCountedWhileTracing) {
  EXPECT_TRUE(ctx.functions.contains(Twice.address));
  EXPECT_EQ(call(Twice, 21u), 42u);
  EXPECT_TRUE(ctx.hit_counts.empty());
  ctx.trace_entries = 1;
  call(Twice, 1u);
  // The count is 2, not 3, because the first call ran before tracing was on.
  call(Twice, 2u);
  EXPECT_EQ(ctx.hit_counts[Twice.address], 2u);
}

TEST_F(Routines, AJumpTableEntryNoCaseBeginsAtStopsNamingBoth) {
  EXPECT_FATAL(bad_jump_target(0x401345, 0x401999),
               "the switch at 0x00401345 jumped to 0x00401999, where no case begins");
}

TEST_F(Routines, RegisterArgumentsAndWideStackArguments) {
  EXPECT_EQ(call(RegsAndStack, 1u, 2u, 3.0, 4u), 1234u);
  EXPECT_EQ(ctx.ecx, 1u);
  EXPECT_EQ(ctx.edx, 2u);
  // The callee removed 12 bytes: the double's two dwords and d.
  auto& body = fake(RegsAndStack.address).pops(12);
  call(RegsAndStack, 5u, 6u, 7.0, 8u);
  EXPECT_EQ(body.last().ecx, 5u);
  // Stack arguments count in dwords from 1: the double fills 1 and 2, so d is 3.
  EXPECT_EQ(body.last().arg(3), 8u);
  // ESP is back above the removed arguments, so the double still lies 12 bytes below it and d 4
  // below.
  EXPECT_DOUBLE_EQ(ctx.read_f64(ctx.esp - 12), 7.0);
}

TEST_F(Routines, VariableArgumentsFollowTheirPromotedWidths) {
  EXPECT_EQ(call(Mixed, 1u, 10u, 2.5f, uint64_t{0x0000000500000000}), 1u + 10u + 2u + 5u);
}

TEST_F(Routines, TwoRoutinesAtOneAddressStopTheRun) {
  FunctionMap map;
  // Occupies the address first, so registration collides.
  map.set(Twice.address, Twice.entry);
  EXPECT_FATAL(add_registered_routines(map), "two routines are registered at 0x007f0000");
}

TEST_F(Routines, ACallToAnAddressWithoutCodeStops) {
  ctx.functions.erase(Twice.address);
  EXPECT_FATAL(Twice(ctx, 1u), "no recompiled code at 0x007f0000: discovery missed it");
}

}  // namespace
}  // namespace recomp

namespace recomp {
namespace {

uint32_t add_three(GuestContext&, uint32_t a, uint32_t b, uint32_t c) { return a + b + c; }

TEST_F(Routines, EmulatedFunctionsServeTheirConvention) {
  uint32_t slot = plant_import("kernel32.dll!AddThree", emulated<Stdcall, add_three>);
  // The extra parentheses keep the template's commas from splitting the macro's arguments.
  EXPECT_EQ((call<Stdcall, uint32_t(uint32_t, uint32_t, uint32_t)>(slot, 1u, 2u, 3u)), 6u);
  uint32_t cslot = plant_import("msvcrt.dll!add_three", emulated<Cdecl, add_three>);
  EXPECT_EQ((call<Cdecl, uint32_t(uint32_t, uint32_t, uint32_t)>(cslot, 1u, 2u, 3u)), 6u);
}

}  // namespace
}  // namespace recomp
