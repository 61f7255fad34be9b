// The unwinding frame of a translated routine: the registration record on the
// guest stack that the C runtime's exception handling walks from fs:[0].
// Header-only, so translated code of every module (the executable, the toolkit
// library, the C runtime) uses this one frame type.
//
//   GUEST_BODY(ReadString)(GuestContext& ctx, uint32_t result, uint32_t stream) {
//     EhFrame frame(ctx, kEhPrologEntry, 0x4af8c8);  // mov eax, 0x4af8c8; call _EH_prolog
//     frame.reserve(8);                               // the locals at EBP-0x10 and EBP-0x14
//     ctx.write32(frame.local(0x10), block);
//     frame.state(0);
//     ...
//   }                                                 // fs:[0], ESP and EBP put back
//
// While the frame lives, EBP is the frame pointer: unwind entries the body
// calls as plain subroutines find their locals through it, as in the guest.
#pragma once

#include <cstdint>

#include "cpu/dispatch.h"
#include "cpu/guest_context.h"

namespace recomp {

class EhFrame {
 public:
  struct Inline {};

  // `mov eax, handler; call prolog`: runs the C runtime's _EH_prolog, reached
  // at `prolog` (the module's one-jump stub in front of the import, or the
  // import word's value), which builds the record and sets EBP.
  EhFrame(GuestContext& ctx, uint32_t prolog, uint32_t handler) : ctx_(ctx) {
    ctx.eax = handler;
    ctx.push32(0);  // the return address of the call: data only
    call_guest_address(ctx, prolog);
    ebp_ = ctx.ebp;
  }
  // The same record built by the routine's own instructions: push ebp;
  // mov ebp, esp; push -1; push handler; push fs:[0]; mov fs:[0], esp.
  EhFrame(GuestContext& ctx, Inline, uint32_t handler) : ctx_(ctx) {
    ctx.push32(ctx.ebp);
    ctx.ebp = ctx.esp;
    ctx.push32(0xFFFFFFFFu);
    ctx.push32(handler);
    ctx.push32(ctx.read32(ctx.fs_base));
    ctx.write32(ctx.fs_base, ctx.esp);
    ebp_ = ctx.ebp;
  }
  EhFrame(const EhFrame&) = delete;
  EhFrame& operator=(const EhFrame&) = delete;

  // The way out: mov ecx, [ebp-12]; mov fs:[0], ecx; leave.
  ~EhFrame() {
    ctx_.write32(ctx_.fs_base, ctx_.read32(ebp_ - 12));
    ctx_.esp = ebp_;
    ctx_.ebp = ctx_.pop32();
  }

  uint32_t frame_pointer() const { return ebp_; }
  uint32_t record() const { return ebp_ - 12; }
  // The construction state the handler's table reads (-1: nothing to undo).
  void state(int32_t value) { ctx_.write32(ebp_ - 4, static_cast<uint32_t>(value)); }
  // Room for all the routine's locals below the record (sub esp, bytes),
  // rounded up to whole dwords; ESP is the record's address minus that.
  void reserve(uint32_t bytes) { ctx_.esp = ebp_ - 12 - ((bytes + 3) & ~3u); }
  // Room for one more local below those already made (sub esp, bytes rounded
  // up to whole dwords), for routines whose locals are laid out as they go;
  // its address.
  uint32_t alloc(uint32_t bytes) {
    ctx_.esp -= (bytes + 3) & ~3u;
    return ctx_.esp;
  }
  // The local at EBP - distance.
  uint32_t local(uint32_t distance) const { return ebp_ - distance; }

 private:
  GuestContext& ctx_;
  uint32_t ebp_ = 0;
};

}  // namespace recomp
