// A guest world for benchmarks, set up as the game thread's: the reserved
// address space, a host state and a context whose dispatch map holds every
// registered routine.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "cpu/guest_context.h"
#include "cpu/routine.h"
#include "host/host_state.h"
#include "sys/platform.h"

namespace recomp::bench {

struct GuestWorld {
  uint8_t* memory = nullptr;
  std::unique_ptr<HostState> host;
  GuestContext ctx;

  GuestWorld() {
    memory = sys::reserve_guest_space();
    if (!memory) throw std::runtime_error("couldn't reserve the guest address space");
    host = create_host_state("game");
    ctx.memory = memory;
    ctx.host = host.get();
    add_registered_routines(ctx.functions);
  }
  ~GuestWorld() { sys::release_guest_space(memory); }
  GuestWorld(const GuestWorld&) = delete;
  GuestWorld& operator=(const GuestWorld&) = delete;
};

}  // namespace recomp::bench
