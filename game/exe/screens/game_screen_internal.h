// Helpers the in-game screen's files share: the off-screen picture's block,
// the millisecond clock, the view rectangle.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/common/guest_format.h"
#include "exe/screens/screens.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/memory_blocks.h"

namespace game::exe::screens_detail {

using recomp::GuestContext;

// A picture block as its info words describe it; all 0 when the index word
// names no block in use.
struct Picture {
  uint32_t data = 0;
  int32_t rows = 0;
  int32_t row_bytes = 0;
};

inline Picture picture_of(GuestContext& ctx, uint32_t index_word) {
  Picture p;
  const int32_t index = ctx.read_i32(index_word);
  if (index < 0 || index >= kMemoryBlockCount) return p;
  p.data = block_data_of(ctx, index_word);
  if (p.data == 0) return p;
  const uint32_t entry = memory_block_entry(index);
  p.rows = ctx.read_i32(entry + kBlockHeight);
  p.row_bytes = ctx.read_i32(entry + kBlockPitch);
  return p;
}

inline uint32_t tick_count(GuestContext& ctx) {
  return recomp::call_guest<recomp::Stdcall, uint32_t()>(ctx, ctx.read32(kGetTickCountSlot));
}

inline int32_t word(GuestContext& ctx, uint32_t at) { return ctx.read_i32(at); }
inline void set(GuestContext& ctx, uint32_t at, int32_t value) { ctx.write32(at, static_cast<uint32_t>(value)); }

struct ViewRect {
  int32_t left, top, width, height;
};
inline ViewRect view_rect(GuestContext& ctx) {
  return {word(ctx, kGameViewLeft), word(ctx, kGameViewTop), word(ctx, kGameViewWidth), word(ctx, kGameViewHeight)};
}
inline void set_view_rect(GuestContext& ctx) {
  set(ctx, kGameViewLeft, 60);
  set(ctx, kGameViewTop, 34);
  set(ctx, kGameViewWidth, 520);
  set(ctx, kGameViewHeight, 340);
}

}  // namespace game::exe::screens_detail
