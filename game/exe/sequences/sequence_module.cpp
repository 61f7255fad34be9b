// The sequence module's set-up and setters, and StepFrame: one frame of a
// blocking sequence.
#include <algorithm>

#include "exe/common/image_data.h"
#include "exe/common/jump_cases.h"
#include "exe/common/window_messages.h"
#include "exe/display/blitter.h"
#include "exe/display/display.h"
#include "exe/display/event_messages.h"
#include "exe/display/fonts.h"
#include "exe/display/mouse.h"
#include "exe/display/options.h"
#include "exe/display/options_panel.h"
#include "exe/display/presentation.h"
#include "exe/display/primitives.h"
#include "exe/mission/mission.h"
#include "exe/screens/ingame_controls.h"
#include "exe/screens/screens.h"
#include "exe/sequences/sequences.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/frame.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/window_state.h"
#include "exe/turns/network.h"

namespace game::exe {

namespace {

constexpr uint32_t kMsgSize = 28;
constexpr uint32_t kMsgMessage = 4, kMsgWParam = 8, kMsgLParam = 12;

// Bodies of the button table, in code order.
constexpr uint32_t kRightPress = 0, kRightRelease = 1, kLeftRelease = 2;

constexpr int32_t kRedrawNormal = 0, kRedrawNetWait = 1, kRedrawFastForward = 2;
constexpr int32_t kBoardDisplayMode = 3;
constexpr int32_t kFastForwardSkip = 10;

constexpr uint16_t kWhite = 0xFFFF;
constexpr uint16_t kHeadlineGrey = 0x632C;

int32_t word(GuestContext& ctx, uint32_t at) { return ctx.read_i32(at); }
void set(GuestContext& ctx, uint32_t at, int32_t value) { ctx.write32(at, static_cast<uint32_t>(value)); }

struct Rect {
  int32_t x, y, width, height;
};
Rect rect_at(GuestContext& ctx, uint32_t at) {
  return {word(ctx, at), word(ctx, at + 4), word(ctx, at + 8), word(ctx, at + 12)};
}

// Takes at most one waiting message off the queue and acts on it; it is
// neither translated nor dispatched.
void take_one_message(GuestContext& ctx) {
  using PeekMessageAFn = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
  GuestFrame frame(ctx);
  const uint32_t msg = frame.alloc(kMsgSize);
  if (call_guest<Stdcall, PeekMessageAFn>(ctx, ctx.read32(kPeekMessageASlot), msg, 0u, 0u, 0u, wm::kPmRemove) == 0)
    return;
  const uint32_t message = ctx.read32(msg + kMsgMessage);
  OnMusicNotify(ctx, message, ctx.read32(msg + kMsgWParam), ctx.read32(msg + kMsgLParam));

  if (message == wm::kWmLButtonDown) {
    SetLeftButton(ctx, 1);
    set(ctx, kSequenceSkipFlag, 1);
  } else if (message == wm::kWmKeyDown || message == wm::kWmDestroy) {
    set(ctx, kSequenceSkipFlag, 1);
  } else if (message >= wm::kWmLButtonUp && message <= wm::kWmRButtonDblClk) {
    const uint32_t entry = ctx.read8(kStepFrameButtonIndex + (message - wm::kWmLButtonUp));
    if (entry >= 4) bad_jump_target(StepFrame.address, entry);
    switch (jump_case_in_code_order<4>(ctx, kStepFrameButtonCases, entry, StepFrame.address, 4, 4)) {
      case kRightPress:
        SetRightButton(ctx, 1);
        set(ctx, kSequenceSkipFlag, 1);
        break;
      case kRightRelease:
        SetRightButton(ctx, 0);
        break;
      case kLeftRelease:
        SetLeftButton(ctx, 0);
        SetCursorKind(ctx, GetGamePanelState(ctx) != 0 ? 10 : 0);
        break;
      default:
        break;
    }
  }
}

// The frame buffer's pixels and row pitch; no pixels when the block index
// names no block in use. The index is a guest word that the start-up wrote
// and anything may have overwritten since: an index past the table would read
// some other memory as a block entry.
struct FrameBuffer {
  uint32_t pixels = 0;
  int32_t pitch = 0;
};
FrameBuffer frame_buffer(GuestContext& ctx) {
  const int32_t index = word(ctx, kSequenceFrameBlock);
  if (index < 0 || index >= kMemoryBlockCount) return {};
  const uint32_t entry = memory_block_entry(index);
  if (ctx.read32(entry + kBlockInUse) == 0) return {};
  return {ctx.read32(entry + kBlockData), ctx.read_i32(entry + kBlockPitch)};
}

// The 5-6-5 grey of a label at this fade.
uint16_t label_grey(int32_t fade) {
  const uint32_t g = fade > 6 ? 255u : static_cast<uint32_t>(fade * 255 / 7);
  return static_cast<uint16_t>(((g & 0xF8u) << 8) | ((g & 0xFCu) << 3) | (g >> 3));
}

void draw_labels(GuestContext& ctx, int32_t redraw_mode, int32_t font) {
  const int32_t fade = word(ctx, kAttackLabelFade) - 1;
  set(ctx, kAttackLabelFade, fade);
  const int32_t count = std::min(word(ctx, kAttackLabelCount), kDrawnLabelCount);
  for (int32_t i = 0; i < count; ++i) {
    const auto n = static_cast<uint32_t>(i);
    const uint8_t state = ctx.read8(kAttackLabelState + n);
    if (state == 5 || state == 4 || fade < 1) continue;
    const int32_t label_y = word(ctx, kAttackLabelY + 4 * n) - 2;
    set(ctx, kAttackLabelY + 4 * n, label_y);
    ctx.write16(kAttackLabelColourA + 2 * n, label_grey(fade));
    int32_t x = word(ctx, kAttackLabelX + 4 * n);
    int32_t y = label_y;
    if (GetOptionWord9(ctx) == 1 || redraw_mode == kRedrawFastForward) {
      x *= 2;
      y *= 2;
    }
    x += word(ctx, kSequenceBlitX);
    y += word(ctx, kSequenceBlitY);
    if (redraw_mode == kRedrawNetWait) continue;
    const uint32_t text = kAttackLabelText + kAttackLabelTextSize * n;
    // The label comes from the game's texts; a slot filled to its last byte
    // would be read on into the next entry's label.
    ctx.write8(text + kAttackLabelTextSize - 1, 0);
    DrawFontText(ctx, font, text, x, y, 0, ctx.read16(kAttackLabelColourA + 2 * n),
                 ctx.read16(kAttackLabelColourB + 2 * n), 0, 0, 1);
  }
}

}  // namespace

SequenceImageData& sequence_image_data() {
  static SequenceImageData data;
  return data;
}

GUEST_BODY(InitSequenceModule)(GuestContext& ctx) {
  set(ctx, kSequenceFastForwardCount, 0);
  set(ctx, kSequenceBufferRect, 0);
  set(ctx, kSequenceBufferRect + 4, 0);
  set(ctx, kSequenceVoiceCycleA, 0);
  set(ctx, kSequenceVoiceCycleB, 0);
  set(ctx, kSequenceViewRect, 60);
  set(ctx, kSequenceViewRect + 4, 34);
  set(ctx, kSequenceViewRect + 8, kFrameBufferWidth);
  set(ctx, kSequenceViewRect + 12, kFrameBufferHeight);
  set(ctx, kSequenceBlitX, 60);
  set(ctx, kSequenceBlitY, 34);
  const bool board = GetDisplayMode(ctx) == kBoardDisplayMode;
  set(ctx, kSequenceBufferRect + 8, board ? kFrameBufferWidth : kFrameBufferWidth / 2);
  set(ctx, kSequenceBufferRect + 12, board ? kFrameBufferHeight : kFrameBufferHeight / 2);

  const int32_t bytes_per_pixel = GetDisplayParam(ctx, 2);
  const auto size = static_cast<uint32_t>(bytes_per_pixel * kFrameBufferWidth * kFrameBufferHeight);
  if (AllocMemBlock(ctx, kSequenceFrameBlock, size, image_word(sequence_image_data().frame_block_name)) == 0) {
    debug_log(ctx, "InitSequenceModule: frame buffer");
    return 0;
  }
  const uint32_t entry = memory_block_entry(word(ctx, kSequenceFrameBlock));
  guest_fill(ctx, ctx.read32(entry + kBlockData), 0, ctx.read32(entry + kBlockBytes));
  SetMemBlockInfo(ctx, word(ctx, kSequenceFrameBlock), kFrameBufferWidth, kFrameBufferHeight,
                  bytes_per_pixel * kFrameBufferWidth);
  return 1;
}

GUEST_BODY(ShutdownSequenceModule)(GuestContext& ctx) {
  if (FreeMemBlock(ctx, word(ctx, kSequenceFrameBlock)) == 0) {
    debug_log(ctx, "ShutdownSequenceModule: frame buffer");
  }
  return 1;
}

GUEST_BODY(SetSequenceOverlayMode)(GuestContext& ctx, int32_t mode) {
  set(ctx, kSequenceOverlayMode, mode);
}

GUEST_BODY(SetSequenceViewRect)(GuestContext& ctx, int32_t x, int32_t y, int32_t width, int32_t height) {
  set(ctx, kSequenceViewRect, x);
  set(ctx, kSequenceViewRect + 4, y);
  set(ctx, kSequenceViewRect + 8, width);
  set(ctx, kSequenceViewRect + 12, height);
  set(ctx, kSequenceBlitX, x);
  set(ctx, kSequenceBlitY, y);
}

GUEST_BODY(SetSequenceBufferRect)(GuestContext& ctx, int32_t x, int32_t y, int32_t width, int32_t height) {
  set(ctx, kSequenceBufferRect, 0);
  set(ctx, kSequenceBufferRect + 4, 0);
  set(ctx, kSequenceBufferRect + 8, width);
  set(ctx, kSequenceBufferRect + 12, height);
  set(ctx, kSequenceBlitX, x);
  set(ctx, kSequenceBlitY, y);
}

GUEST_BODY(StepFrame)(GuestContext& ctx) {
  set(ctx, kSequenceSkipFlag, 0);
  take_one_message(ctx);

  int32_t redraw_mode = kRedrawNormal;
  uint32_t swap = 3;
  if (GetNetModuleWordD(ctx) != 0) {
    redraw_mode = kRedrawNetWait;
  } else if (GetRightButton(ctx) == 1) {
    if (GetDisplayMode(ctx) != kBoardDisplayMode) {
      redraw_mode = kRedrawFastForward;
    } else {
      swap = 0;
    }
  } else {
    LimitFrameRate(ctx, 10, 20);
  }
  set(ctx, kSequenceFrameRedrawMode, redraw_mode);

  const uint32_t pixels = LockScreen(ctx);
  if (pixels == 0) {
    // No screen to draw on: nothing is drawn into guest address 0.
    debug_log(ctx, "StepFrame: screen not locked");
    ctx.eax = 1;
    return;
  }
  const int32_t pitch = GetScreenPitch(ctx);
  bool present = true;

  // Drawn straight onto the screen, or at half size into the frame buffer and
  // then doubled. The buffer rectangle is kept inside the buffer: its size
  // comes from the callers' setters, and a rectangle larger than 520 x 340
  // would render and blit past the end of the block.
  const auto direct = [&] {
    const Rect view = rect_at(ctx, kSequenceViewRect);
    RedrawView(ctx, pixels, pitch, view.x, view.y, view.width, view.height, 1, 1);
  };
  const auto buffered = [&](int32_t render) {
    const FrameBuffer buffer = frame_buffer(ctx);
    if (buffer.pixels == 0) {
      // Rendering into a missing block would write through a null pointer;
      // the view is drawn straight onto the screen instead, so the sequence
      // stays visible.
      debug_log(ctx, "StepFrame: no frame buffer");
      if (render != 0) direct();
      return;
    }
    const Rect r = rect_at(ctx, kSequenceBufferRect);
    const int32_t width = std::clamp(r.width, 0, kFrameBufferWidth);
    const int32_t height = std::clamp(r.height, 0, kFrameBufferHeight);
    RedrawView(ctx, buffer.pixels, buffer.pitch, 0, 0, width, height, render, 1);
    if (render == 0) return;
    const int32_t bytes_per_pixel = GetDisplayParam(ctx, 2);
    const uint32_t target = pixels + static_cast<uint32_t>(word(ctx, kSequenceBlitY) * pitch) +
                            static_cast<uint32_t>(word(ctx, kSequenceBlitX) * bytes_per_pixel);
    ScaleBlit2x(ctx, buffer.pixels, target, buffer.pitch, pitch, static_cast<uint32_t>(bytes_per_pixel * width),
                height);
  };

  if (redraw_mode == kRedrawNormal) {
    if (GetOptionWord9(ctx) == 1 && GetDisplayMode(ctx) != kBoardDisplayMode) {
      buffered(1);
    } else {
      direct();
    }
  } else if (redraw_mode == kRedrawNetWait) {
    buffered(0);
  } else {
    int32_t render = 0;
    if (word(ctx, kSequenceFastForwardCount) == kFastForwardSkip) {
      set(ctx, kSequenceFastForwardCount, 0);
      render = 1;
    } else {
      set(ctx, kSequenceFastForwardCount, word(ctx, kSequenceFastForwardCount) + 1);
      present = false;
    }
    buffered(render);
  }

  const int32_t font0 = GetFont(ctx, 0);
  SetFontTarget(ctx, font0, pixels, pitch);
  const int32_t font1 = GetFont(ctx, 1);
  SetFontTarget(ctx, font1, pixels, pitch);
  SetClipRect(ctx, 60, 34, 520, 340);

  const int32_t overlay = word(ctx, kSequenceOverlayMode);
  const bool drawn = redraw_mode != kRedrawNetWait;
  // The headline and caption are built from the game's texts; the last byte
  // of each buffer is made a NUL so an overlong one is cut there rather than
  // read on into the words after it.
  if (overlay == 0) {
    if (drawn) {
      ctx.write8(kSequenceHeadlineText + kSequenceHeadlineSize - 1, 0);
      DrawFontText(ctx, font1, kSequenceHeadlineText, 80, 54, 0, kWhite, kHeadlineGrey, 0, 0, 0);
    }
    draw_labels(ctx, redraw_mode, font1);
  } else if (overlay == 3 && drawn) {
    ctx.write8(kSequenceCaptionText + kSequenceCaptionSize - 1, 0);
    const int32_t x = 60 + static_cast<int32_t>(ctx.read32(kSequenceViewRect + 8) >> 1);
    DrawFontText(ctx, font1, kSequenceCaptionText, x, 84, 0, ctx.read16(kSequenceCaptionColourA),
                 ctx.read16(kSequenceCaptionColourB), 0, 0, 1);
  } else if (overlay == 2 && drawn) {
    DrawEventMessage(ctx, pixels, pitch, 1);
  }
  if (drawn) {
    if (overlay != 6 && overlay != 8) DrawGameStatusBar(ctx);
    DrawEventMessage(ctx, pixels, pitch, 1);
  }

  DrawOptionsPanel(ctx, pixels, pitch);
  DrawOptionsHint(ctx, pixels, pitch, GetFont(ctx, 0));
  UnlockScreen(ctx);
  if (present) PresentFrame(ctx, 0, swap);
  ctx.eax = 1;
}

}  // namespace game::exe
