// The guide's examples, run: every convention, a fake standing in for a
// routine, a fix that wraps the original, a jump-table switch, a virtual call,
// locals on the guest stack and host-to-guest calls.
#include "examples.h"

#include <cmath>
#include <limits>

#include "guest_test.h"
#include "host/heap.h"

namespace examples {
namespace {

class Examples : public testkit::GuestTest {};

TEST_F(Examples, EachConventionLeavesTheCallerBalanced) {
  // call() checks ESP, EBX, ESI, EDI, EBP and the x87 top after every call.
  EXPECT_EQ(call(ClampValue, -5, 0, 10), 0);
  EXPECT_EQ(call(ClampValue, 50, 0, 10), 10);

  plant32(0x520000, 42);
  EXPECT_EQ(call(IsCellInside, 41u, 0u), 1u);
  EXPECT_EQ(call(IsCellInside, 42u, 0u), 0u);

  const uint32_t counter = guest_alloc(ctx, 8);
  plant32(counter + 4, 5);
  EXPECT_EQ(call(CounterAdd, counter, 3u), 8u);
  EXPECT_EQ(ctx.ecx, counter);  // `this` travelled in ECX

  EXPECT_EQ(call(ScaleExport, 3, 4), 48);
  EXPECT_EQ(call(SumValues, 3u, 10, 20, -5), 25);  // extra arguments are the caller's to remove
}

TEST_F(Examples, ResultsFillOnlyTheirPartOfTheRegisters) {
  ctx.eax = 0xAAAAAAAA;
  call(IsEven, 4u);
  EXPECT_EQ(ctx.eax, 0xAAAAAA01u);  // AL only

  ctx.eax = 0xBBBBBBBB;
  call<Cdecl, uint16_t(uint32_t)>(LowWord.address, 0x12345678u);
  EXPECT_EQ(ctx.eax, 0xBBBB5678u);  // AX only

  EXPECT_EQ(call(Widen, 0x11u, 0x22u), 0x1100000022ull);
  EXPECT_EQ(ctx.edx, 0x11u);

  EXPECT_DOUBLE_EQ(call(Average, 1.0, 2.0), 1.5);  // came back on ST0 and was popped

  ctx.push32(0xCAFE0042);  // a raw body: the caller lays out the stack itself
  ctx.push32(0);
  call_guest_address(ctx, SplitWord.address);
  EXPECT_EQ(ctx.esp, kInitialEsp);  // it removed its argument and the return address
  EXPECT_EQ(ctx.eax, 0x42u);
  EXPECT_EQ(ctx.ecx, 0xCAFEu);
}

TEST_F(Examples, DeletingDestructorFreesOnlyWithFlagBitZero) {
  auto& del = fake(OperatorDelete.address);  // record, don't free
  const uint32_t a = guest_alloc(ctx, 8);
  EXPECT_EQ(call(CounterDelete, a, 0u), a);
  EXPECT_EQ(del.count(), 0u);
  EXPECT_EQ(call(CounterDelete, a, 1u), a);
  ASSERT_EQ(del.count(), 1u);
  EXPECT_EQ(del.last().arg(1), a);
  EXPECT_EQ(ctx.read32(a), 0x4c0000u);
}

TEST_F(Examples, AFakeStandsInForACalledRoutine) {
  auto& load = fake(LoadResource.address).returns(7).pops(4);
  EXPECT_EQ(call(OpenResource, 3u), 8u);
  ASSERT_EQ(load.count(), 1u);
  EXPECT_EQ(load.last().arg(1), 3u);

  // A typed stand-in reads the routine's own arguments.
  stand_in(LoadResource, [](GuestContext&, uint32_t id) { return id + 1000; });
  EXPECT_EQ(call(OpenResource, 3u), 1004u);
}

// A fix replaces the routine at its address and still calls the original.
void load_resource_fix(GuestContext& ctx) {
  LoadResource_routine::Shape::serve(ctx, [](GuestContext& c, uint32_t id) {
    return id == 13 ? 0u : LoadResource.call_original(c, id);
  });
}

TEST_F(Examples, AFixWrapsTheOriginalAndEveryCallerReachesIt) {
  replace_function(ctx, LoadResource.address, load_resource_fix);
  EXPECT_EQ(call(OpenResource, 13u), 1u);    // direct call from translated code
  EXPECT_EQ(call(OpenResource, 2u), 201u);   // the fix passed this one to the original
  EXPECT_EQ((call<Stdcall, uint32_t(uint32_t)>(LoadResource.address, 13u)), 0u);  // an indirect call
}

TEST_F(Examples, JumpTableSwitchFollowsTheImageAndStopsOnAnUnknownCase) {
  plant_dwords(kOrderJumpTable, {0x401350, 0x401358, 0x401360, 0x401360});
  EXPECT_EQ(call(OrderCost, 0u), 2u);
  EXPECT_EQ(call(OrderCost, 3u), 5u);
  EXPECT_EQ(call(OrderCost, 9u), 0u);
  plant32(kOrderJumpTable + 4, 0x401999);
  EXPECT_FATAL(call(OrderCost, 1u), "the switch at 0x00401345 jumped to 0x00401999, where no case begins");
}

TEST_F(Examples, VirtualCallGoesThroughTheTableInGuestMemory) {
  auto& method = fake(0x405000).returns(77).pops(4);
  plant_object(0x20001000, 0x4c1000, {0x405100, 0x405200, 0x405000});
  EXPECT_EQ(call(NotifyObject, 0x20001000u, 5u), 77u);
  EXPECT_EQ(method.last().ecx, 0x20001000u);
  EXPECT_EQ(method.last().arg(1), 5u);

  // A virtual base: the table pointer at +4 holds the base's distance from it.
  plant_dwords(0x4c2000, {0xFFFFFFFC, 12});
  plant32(0x20002004, 0x4c2000);
  EXPECT_EQ(virtual_base(ctx, 0x20002000, 4, 1), 0x20002010u);
}

TEST_F(Examples, LocalsOnTheGuestStackAreReleasedOnEveryPath) {
  EXPECT_EQ(call(RectWidth), 100);
  stand_in(GetRect, [](GuestContext&, uint32_t) { recomp::fatal("no rectangle"); });
  const uint32_t esp = ctx.esp;
  EXPECT_FATAL(RectWidth(ctx), "no rectangle");
  EXPECT_EQ(ctx.esp, esp - 4);  // the frame went; only the unwound call's return address stays
}

TEST_F(Examples, HostCallsIntoGuestCodeGetTheirRegistersBack) {
  fake(0x406000).returns(1).pops(16).does([](GuestContext& c) { c.ebx = c.esi = c.edi = c.ebp = 0xDEAD; });
  ctx.ebx = 1, ctx.esi = 2, ctx.edi = 3, ctx.ebp = 4;
  uint32_t r = call_from_host<Stdcall, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>(ctx, 0x406000, 0x104u,
                                                                                           0x0Fu, 0u, 0u);
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(ctx.esp, kInitialEsp);
  EXPECT_EQ(ctx.ebx + ctx.esi + ctx.edi + ctx.ebp, 10u);
}

TEST_F(Examples, FloatToIntegerTruncatesAndGivesTheIndefiniteOutOfRange) {
  struct Case {
    float value, scale;
    int32_t expected;
  } cases[] = {
      {2.9f, 1.0f, 2},
      {-2.9f, 1.0f, -2},
      {1e10f, 1.0f, INT32_MIN},
      {-1e10f, 1.0f, INT32_MIN},
      {std::numeric_limits<float>::quiet_NaN(), 1.0f, INT32_MIN},
      {std::numeric_limits<float>::infinity(), 1.0f, INT32_MIN},
      {0.1f, 3.0f, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(call(ScaledInt, c.value, c.scale), c.expected) << c.value;
}

}  // namespace
}  // namespace examples
