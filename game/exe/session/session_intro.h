// The session screen's intro and closing pages: the intro page with its
// pictures, the closing page's scrolling texts, and the set-up page's panel
// frame that both draw with.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/common/pending_routine.h"

namespace game::exe {

using namespace recomp;

int32_t ShowIntroPage(GuestContext& ctx);
void DrawIntroPageExtras(GuestContext& ctx);
inline PendingRoutine<int32_t()> ShowScrollingTextPage{"ShowScrollingTextPage"};
void DrawScrollingTextPage(GuestContext& ctx, uint32_t pixels, int32_t pitch);

// Dims the set-up page's panel and draws its frame (kind 10, or 12).
void DrawSetupPanelFrame(GuestContext& ctx, int32_t kind);

}  // namespace game::exe
