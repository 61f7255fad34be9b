// One frame of the in-game screen with the cached view (options word 8 = 1)
// and the view unchanged: DrawGameScreen(1) copies the 640 x 480 16-bit
// picture to the screen and runs its 2D layer, whose drawing routines and the
// engine stand in as host functions that return at once. Set beside a plain
// copy of the same 614,400 bytes, in microseconds per frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "../guest_world.h"
#include "cpu/guest_context.h"
#include "cpu/routine.h"
#include "exe/display/blitter.h"
#include "exe/display/display.h"
#include "exe/display/event_messages.h"
#include "exe/display/fonts.h"
#include "exe/display/mouse.h"
#include "exe/display/options.h"
#include "exe/display/options_panel.h"
#include "exe/display/presentation.h"
#include "exe/mission/mission.h"
#include "exe/players/players.h"
#include "exe/screens/ingame_controls.h"
#include "exe/screens/screens.h"
#include "exe/shell/frame.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/text_banks.h"
#include "exe/turns/turn_screen_decl.h"

namespace {
using namespace recomp;
using namespace game::exe;

constexpr uint32_t kPicture = 0x08000000u;
constexpr uint32_t kPixels = 0x08200000u;
constexpr uint32_t kFrameBytes = 640 * 480 * 2;

// The answer is a template argument because the function table takes plain function pointers,
// which carry no state. Adding 4 to ESP removes only the return address, so stack arguments stay
// for the caller to remove.
template <uint32_t kResult>
void answers(GuestContext& ctx) {
  ctx.eax = kResult;
  ctx.esp += 4;
}

struct World : bench::GuestWorld {
  World() {
    for (uint32_t address :
         {LimitFrameRate.address, UnlockScreen.address, RedrawView.address, DrawCellInfo.address,
          SetClipRectEdges.address, SetFontTarget.address, DrawFontText.address, SelectTextBank.address,
          GetBankText.address, DrawOptionsPanel.address, DrawOptionsHint.address, DrawOrderButtonHint.address,
          DrawGamePanelTexts.address, DrawOverviewMap.address, DrawEventMessage.address, SetCursorTarget.address,
          DrawCursor.address, PresentFrame.address, GetComputerPlayerFlag.address, GetOptionWord8.address})
      ctx.functions.set(address, &answers<1>);
    // LockScreen answers with the destination buffer. The pitch of 1280 is 640 pixels of 2 bytes,
    // so rows follow each other without gaps, as in the plain copy.
    ctx.functions.set(LockScreen.address, &answers<kPixels>);
    ctx.functions.set(GetScreenPitch.address, &answers<1280>);
    ctx.functions.set(GetDisplayParam.address, &answers<2>);
    ctx.functions.set(GetFont.address, &answers<0>);
    ctx.functions.set(GetGameViewModeWord.address, &answers<0>);
    ctx.functions.set(GetTextBank.address, &answers<0xffffffffu>);

    // The picture is named by block number, not by address: entry 3 holds its address and its
    // size, 480 rows of 1280 bytes.
    ctx.write32(kPictureBlock, 3);
    const uint32_t entry = memory_block_entry(3);
    ctx.write32(entry + kBlockInUse, 1);
    ctx.write32(entry + kBlockData, kPicture);
    ctx.write32(entry + kBlockHeight, 480);
    ctx.write32(entry + kBlockPitch, 1280);
    for (uint32_t at : {kGameViewLeft, kGameViewTop, kGameViewWidth, kGameViewHeight})
      ctx.write32(at, at == kGameViewLeft ? 60 : at == kGameViewTop ? 34 : at == kGameViewWidth ? 520 : 340);
    ctx.write32(kEntryTurn, 0xffffffffu);
    ctx.write8(kGameMode, 1);
    ctx.write8(kTurnCounter, 3);
  }
};

void BM_DrawGameScreenCachedView(benchmark::State& state) {
  World world;
  for (auto _ : state) {
    const int32_t r = DrawGameScreen(world.ctx, 1);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrameBytes);
}

void BM_PlainFrameCopy(benchmark::State& state) {
  World world;
  for (auto _ : state) {
    // Guest addresses are offsets into world.memory. Nothing reads the copied bytes, so
    // ClobberMemory is needed to keep the compiler from dropping the copy.
    std::memcpy(world.memory + kPixels, world.memory + kPicture, kFrameBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrameBytes);
}

BENCHMARK(BM_DrawGameScreenCachedView)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainFrameCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
