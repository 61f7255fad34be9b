// The fault guard of the engine source file's routines: a structured
// exception scope of the C runtime (push ebp; mov ebp, esp; push -1; push
// scope table; push frame handler; push fs:[0]; mov fs:[0], esp; the saved
// stack pointer at EBP-0x18). The routine links the record on entry, sets
// the try level to 0 around its guarded calls and back to -1, and unlinks
// it on every way out. No guest fault is ever dispatched to the chain, so
// the scope's filter and handler are not entered; the record is kept as the
// game keeps it because the guarded engine code can see the chain.
#pragma once

#include <cstdint>

#include "cpu/guest_context.h"

namespace game::exe {

// The C runtime's frame handler every guarded routine registers.
inline constexpr uint32_t kCrtFrameHandler = 0x4ae7b0u;

class FaultGuard {
 public:
  FaultGuard(recomp::GuestContext& ctx, uint32_t scope_table) : ctx_(ctx) {
    ctx.push32(ctx.ebp);
    ctx.ebp = ctx.esp;
    ebp_ = ctx.ebp;
    ctx.push32(0xFFFFFFFFu);  // try level: outside the guarded calls
    ctx.push32(scope_table);
    ctx.push32(kCrtFrameHandler);
    ctx.push32(ctx.read32(ctx.fs_base));
    ctx.write32(ctx.fs_base, ctx.esp);
    ctx.esp -= 8;                        // exception pointers, saved stack pointer
    ctx.write32(ebp_ - 0x18, ctx.esp);
  }
  FaultGuard(const FaultGuard&) = delete;
  FaultGuard& operator=(const FaultGuard&) = delete;
  ~FaultGuard() {
    ctx_.write32(ctx_.fs_base, ctx_.read32(ebp_ - 16));
    ctx_.esp = ebp_;
    ctx_.ebp = ctx_.pop32();
  }

  // The try level around the guarded calls.
  void enter() { ctx_.write32(ebp_ - 4, 0); }
  void leave() { ctx_.write32(ebp_ - 4, 0xFFFFFFFFu); }

 private:
  recomp::GuestContext& ctx_;
  uint32_t ebp_ = 0;
};

}  // namespace game::exe
