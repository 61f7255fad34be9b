#include "examples.h"

#include "host/heap.h"

namespace examples {

GUEST_BODY(ClampValue)(GuestContext& ctx, int32_t value, int32_t low, int32_t high) {
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

GUEST_BODY(IsCellInside)(GuestContext& ctx, uint32_t x, uint32_t y) {
  // The map size is a game global, read at run time.
  const uint32_t size = ctx.read32(0x520000);
  return x < size && y < size ? 1u : 0u;
}

// Counter layout: +0 virtual table, +4 total.
GUEST_BODY(CounterAdd)(GuestContext& ctx, uint32_t self, uint32_t amount) {
  const uint32_t total = ctx.read32(self + 4) + amount;
  ctx.write32(self + 4, total);
  return total;
}

GUEST_BODY(CounterDelete)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  ctx.write32(self, 0x4c0000);  // back to the base class's table
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

GUEST_BODY(OperatorDelete)(GuestContext& ctx, uint32_t block) { guest_free(ctx, block); }

GUEST_BODY(ScaleBody)(GuestContext& ctx, int32_t value, int32_t shift) {
  return static_cast<int32_t>(static_cast<uint32_t>(value) << (shift & 31));
}

GUEST_BODY(ScaleExport)(GuestContext& ctx, int32_t value, int32_t shift) {
  // The wrapper loads the registers and calls the body; the body's result
  // comes back in EAX.
  return ScaleBody(ctx, value, shift);
}

GUEST_BODY(SumValues)(GuestContext& ctx, uint32_t count, VarArgs rest) {
  int32_t sum = 0;
  for (uint32_t i = 0; i < count; ++i) sum += static_cast<int32_t>(rest.next32());
  return sum;
}

GUEST_BODY(IsEven)(GuestContext& ctx, uint32_t value) { return static_cast<uint8_t>((value & 1) == 0); }

GUEST_BODY(LowWord)(GuestContext& ctx, uint32_t value) { return static_cast<uint16_t>(value); }

GUEST_BODY(Widen)(GuestContext& ctx, uint32_t high, uint32_t low) { return (uint64_t{high} << 32) | low; }

GUEST_BODY(Average)(GuestContext& ctx, double a, double b) { return (a + b) / 2.0; }

GUEST_BODY(SplitWord)(GuestContext& ctx) {
  const uint32_t value = ctx.arg(1);
  ctx.eax = value & 0xFFFF;
  ctx.ecx = value >> 16;
}

GUEST_BODY(LoadResource)(GuestContext& ctx, uint32_t id) { return id * 100; }

GUEST_BODY(OpenResource)(GuestContext& ctx, uint32_t id) { return LoadResource(ctx, id) + 1; }

GUEST_BODY(OrderCost)(GuestContext& ctx, uint32_t kind) {
  if (kind > 3) return 0;  // the default case: the guest's bounds test before the table
  const uint32_t target = jump_table_target(ctx, kOrderJumpTable, kind);
  switch (target) {
    case 0x401350:  // move
      return 2;
    case 0x401358:  // turn
      return 1;
    case 0x401360:  // attack (two table entries lead here)
      return 5;
    default:
      bad_jump_target(0x401345, target);
  }
}

GUEST_BODY(NotifyObject)(GuestContext& ctx, uint32_t object, uint32_t code) {
  return call_virtual<uint32_t(uint32_t self, uint32_t code)>(ctx, object, 8, code);
}

GUEST_BODY(GetRect)(GuestContext& ctx, uint32_t rect) {
  ctx.write32(rect + 0, 10);   // left
  ctx.write32(rect + 4, 20);   // top
  ctx.write32(rect + 8, 110);  // right
  ctx.write32(rect + 12, 70);  // bottom
}

GUEST_BODY(RectWidth)(GuestContext& ctx) {
  GuestFrame frame(ctx);
  const uint32_t rect = frame.alloc(16);
  GetRect(ctx, rect);
  return ctx.read_i32(rect + 8) - ctx.read_i32(rect + 0);
}

GUEST_BODY(ScaledInt)(GuestContext& ctx, float value, float scale) {
  return trunc_to_i32(static_cast<double>(value) * static_cast<double>(scale));
}

}  // namespace examples
