#include "engine_example.h"

namespace game::engine::ENGINE_NS {

ENGINE_BODY(AddToTotal)(GuestContext& ctx, int32_t amount) {
  if constexpr (Library::kGlide) amount *= 2;
  return AddToTotalCore(ctx, amount);
}

ENGINE_BODY(AddToTotalCore)(GuestContext& ctx, int32_t amount) {
  const int32_t total = ctx.read_i32(Example::kTotal) + amount;
  ctx.write32(Example::kTotal, static_cast<uint32_t>(total));
  return total;
}

ENGINE_BODY(WalkCommands)(GuestContext& ctx, uint32_t list) {
  constexpr int kMaxCommands = 64;  // a list without an end stops here
  uint32_t position = list + 2;     // the operand of the first command
  for (int n = 0; n < kMaxCommands; ++n) {
    const int16_t word = ctx.read_i16(position - 2);
    if (word < 0) return;
    const int32_t operand = ctx.read_i32(position);
    const uint32_t handler = ctx.read32(Example::kCommandTable + static_cast<uint32_t>(word));
    ctx.push32(position);  // the handler may move it
    call_guest<CommandConv, CommandFn>(ctx, handler, operand, position + static_cast<uint32_t>(operand));
    position = ctx.pop32() + 6;
  }
}

ENGINE_BODY(CmdAddData)(GuestContext& ctx, int32_t operand, uint32_t data) {
  AddToTotalCore(ctx, ctx.read_i32(data));
}

ENGINE_BODY(CmdSkipNext)(GuestContext& ctx, int32_t operand, uint32_t data) {
  const uint32_t word = walker_word(ctx);  // read before anything is pushed
  ctx.write32(word, ctx.read32(word) + 6);
}

ENGINE_BODY(ExampleVersion)(GuestContext& ctx) { return 100; }

}  // namespace game::engine::ENGINE_NS
