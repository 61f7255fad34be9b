// Shared fixture of the screen tests: a call log, fakes that log their name,
// the game's formatters and clock, and memory blocks that remember frees.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "crt/crt.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/text_banks.h"
#include "guest_test.h"
#include "loader/imports.h"

namespace game::exe::test {

using recomp::GuestContext;
using recomp::testkit::Fake;

class ScreensTest : public recomp::testkit::GuestTest {
 protected:
  static constexpr uint32_t kClockFn = 0x0b000000u;
  static constexpr uint32_t kBlockMemory = 0x0c000000u;  // block n's data at kBlockData + n * 0x100000

  ScreensTest() {
    plant32(kWsprintfASlot, plant_import("user32.dll!wsprintfA", recomp::user32_resolve("wsprintfA")));
    plant32(kSprintfSlot, plant_import("msvcrt.dll!sprintf", recomp::crt_function("msvcrt.dll", "sprintf")));
    plant32(kGetTickCountSlot, kClockFn);
    install_function(kClockFn, [this](GuestContext& c) {
      c.eax = clock;
      clock += clock_step;
      c.esp += 4;
    });
  }

  // A fake at `address` that logs `name` and answers `result`.
  Fake& logged(const std::string& name, uint32_t address, uint32_t result = 1) {
    return fake(address).returns(result).does([this, name](GuestContext&) { log.push_back(name); });
  }
  template <class Rt>
  Fake& logged(const std::string& name, const Rt&, uint32_t result = 1) {
    return logged(name, Rt::address, result);
  }

  // AllocMemBlock and FreeMemBlock over the real table, with data the test
  // can see; a free of a block not in use is counted as a double free. A
  // freed entry is held back for the next eight allocations, as the test
  // heap holds back a freed block, so a stale index never finds a new block.
  void fake_blocks() {
    install_function(AllocMemBlock.address, [this](GuestContext& c) {
      const uint32_t out = c.read32(c.esp + 4);
      const uint32_t size = c.read32(c.esp + 8);
      c.esp += 4;
      if (fail_alloc_at >= 0 && allocs++ == fail_alloc_at) {
        c.eax = 0;
        return;
      }
      for (int32_t n = 0; n < kMemoryBlockCount; ++n) {
        const uint32_t entry = memory_block_entry(n);
        if (c.read32(entry + kBlockInUse) != 0) continue;
        if (std::find(freed.end() - std::min<ptrdiff_t>(8, std::ssize(freed)), freed.end(), n) != freed.end())
          continue;
        c.write32(entry + kBlockInUse, 1);
        c.write32(entry + kBlockData, kBlockMemory + static_cast<uint32_t>(n) * 0x100000u);
        c.write32(entry + kBlockBytes, size);
        c.write32(out, static_cast<uint32_t>(n));
        c.eax = 1;
        return;
      }
      c.eax = 0;
    });
    stand_in(FreeMemBlock, [this](GuestContext& c, int32_t n) {
      if (n < 0 || n >= kMemoryBlockCount) return 0;
      const uint32_t entry = memory_block_entry(n);
      if (c.read32(entry + kBlockInUse) == 0) {
        ++double_frees;
        return 0;
      }
      c.write32(entry + kBlockInUse, 0);
      freed.push_back(n);
      return 1;
    });
  }

  std::vector<std::string> log;
  uint32_t clock = 100000;
  uint32_t clock_step = 0;
  int fail_alloc_at = -1;
  int allocs = 0;
  int double_frees = 0;
  std::vector<int32_t> freed;
};

}  // namespace game::exe::test
