/*
 * Keeps a running total in guest memory that the exported add and a command handler both change
 * through one register-argument body, while a walker runs handlers from a table and lets them move
 * its list position.
 */
#include "engine_example.h"

namespace game::engine::ENGINE_NS {

ENGINE_BODY(AddToTotal)(GuestContext& ctx, int32_t amount) {
  // Doubled here and not in the shared body, so amounts added by CmdAddData stay as they are.
  if constexpr (Library::kGlide) amount *= 2;
  return static_cast<int32_t>(call_body(ctx, Example::kAddToTotalCore, {.eax = static_cast<uint32_t>(amount)}));
}

ENGINE_BODY(AddToTotalCore)(GuestContext& ctx) {
  ctx.ecx = ctx.read32(Example::kTotal);
  ctx.eax += ctx.ecx;
  ctx.write32(Example::kTotal, ctx.eax);
}

ENGINE_BODY(WalkCommands)(GuestContext& ctx, uint32_t list) {
  constexpr int kMaxCommands = 64;  // a list without an end stops here
  uint32_t at = list;               // the next command's word
  for (int n = 0; n < kMaxCommands; ++n) {
    const int16_t word = ctx.read_i16(at);
    if (word < 0) return;
    // The word is a byte offset, not an index: 4 picks the second handler.
    const uint32_t handler = ctx.read32(Example::kCommandTable + static_cast<uint32_t>(word));
    at = run_command(ctx, handler, at + 2, static_cast<uint16_t>(word));
  }
}

ENGINE_BODY(CmdAddData)(GuestContext& ctx) {
  call_body(ctx, Example::kAddToTotalCore, {.eax = ctx.read32(ctx.esi)});
}

ENGINE_BODY(CmdSkipNext)(GuestContext& ctx) {
  const uint32_t word = walker_word(ctx);  // read before anything is pushed
  // Six bytes is one whole command, so the walker resumes past it.
  ctx.write32(word, ctx.read32(word) + 6);
}

ENGINE_BODY(ExampleVersion)(GuestContext& ctx) { return 100; }

}  // namespace game::engine::ENGINE_NS
