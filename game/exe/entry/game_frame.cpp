/*
 * Advances the frame timing, then runs one frame routine, picked by sending the screen state
 * through the game's own jump table and matching the address found there.
 */
#include "exe/entry/game_frame.h"

#include "exe/between_missions/password_prompt.h"
#include "exe/between_missions/prep_screen.h"
#include "exe/between_missions/result_screen.h"
#include "exe/saves/save_menu.h"
#include "exe/screens/screens.h"
#include "exe/session/session_screen.h"
#include "exe/shell/frame.h"
#include "exe/turns/turns.h"

namespace game::exe {

GUEST_BODY(GameFrame)(GuestContext& ctx) {
  MeasureFrameTime(ctx);
  const int32_t state = GetScreenState(ctx);
  // States outside 1 to 8 have no table entry; they draw nothing and still answer 1. State 1 uses
  // entry 0, state 8 entry 7.
  if (state < 1 || state > 8) return 1;
  const uint32_t target = jump_table_target(ctx, kFrameCaseTable, static_cast<uint32_t>(state - 1));
  switch (target) {
    case 0x44aaf7: UpdateLobbyScreen(ctx); break;
    case 0x44ab02: DrawGameScreen(ctx, 1); break;
    case 0x44ab12: DrawPrepScreen(ctx); break;
    case 0x44ab1d: DrawResultScreen(ctx); break;
    case 0x44ab28: DrawSaveMenu(ctx); break;
    case 0x44ab33: DrawPasswordScreen(ctx); break;
    case 0x44ab3e: UpdateTurnScreen(ctx); break;
    case 0x44ab43: break;  // no frame routine
    default: bad_jump_target(GameFrame.address, target);
  }
  return 1;
}

}  // namespace game::exe
