// The actions of the screen codes (enter a screen and draw it first), and
// the shutdown of the game's modules after the message loop.
#include "exe/entry/screen_switch.h"

#include "exe/between_missions/password_prompt.h"
#include "exe/between_missions/prep_screen.h"
#include "exe/between_missions/result_screen.h"
#include "exe/display/ddraw_driver.h"
#include "exe/display/display.h"
#include "exe/display/fonts.h"
#include "exe/display/gdi.h"
#include "exe/display/mouse.h"
#include "exe/display/options.h"
#include "exe/display/options_panel.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/mission/info_panels.h"
#include "exe/mission/mission.h"
#include "exe/net/network_session.h"
#include "exe/objects/callbacks.h"
#include "exe/saves/save_menu.h"
#include "exe/scenes/scene_tables.h"
#include "exe/screens/screens.h"
#include "exe/sequences/sequences.h"
#include "exe/session/session_screen.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/process.h"
#include "exe/shell/sound.h"
#include "exe/shell/text_banks.h"
#include "exe/shell/window_helpers.h"
#include "exe/shell/window_state.h"
#include "exe/turns/turns.h"

namespace game::exe {

namespace {

using ReleaseDCFn = int32_t(uint32_t window, uint32_t dc);

// Enter the state, run its enter routine and, when that worked, its first
// draw.
template <class Enter, class Draw>
int32_t enter_state(GuestContext& ctx, int32_t state, Enter enter, Draw draw) {
  // The state changes before the enter routine runs, and a failed enter returns 0 without putting
  // the old state back.
  SetScreenState(ctx, state);
  if (enter(ctx) == 0) return 0;
  // The draw's result is dropped, so 1 means the screen was entered, not that it was drawn.
  draw(ctx);
  return 1;
}

// The shutdown call is made while the arguments are evaluated, so it runs whatever its result; a 0
// is noted and the caller carries on.
void logged(GuestContext& ctx, int32_t result, const char* what) {
  if (result == 0) debug_log(ctx, what);
}

}  // namespace

GUEST_BODY(SwitchScreen)(GuestContext& ctx) {
  // Codes start at 4, which gives index 0. The subtraction is unsigned, so code 3 wraps to
  // 0xffffffff and the single range check below refuses it too.
  const uint32_t index = ctx.read32(kRequestedScreen) - 4;
  if (index >= kScreenCodeCount) return 0;
  // The table in guest memory decides which code leads to which screen; the case labels are its
  // target addresses, not screen codes.
  const uint32_t target = jump_table_target(ctx, kScreenCodeTable, index);
  switch (target) {
    case 0x42e6a8:
      return enter_state(ctx, 8, EnterPasswordScreen, RedrawPasswordScreen);
    case 0x42e6dd:
      return enter_state(ctx, 5, EnterSaveMenu, ShowSaveMenu);
    case 0x42e712:
      RestorePreviousScreenState(ctx);
      return 1;
    case 0x42e71d:
      // This screen passes ReturnOne in place of a draw routine, as enter_state needs something to
      // call.
      if (enter_state(ctx, 6, EnterTurnScreen, ReturnOne) == 0) return 0;
      // Reached only after a successful enter; a failed one returns above with the state set just
      // once.
      SetScreenState(ctx, 6);  // the previous state reads 6 as well
      return 1;
    case 0x42e75f:
      return enter_state(ctx, 2, EnterPrepScreen, RedrawPrepScreen);
    case 0x42e797:
      return enter_state(ctx, 4, EnterResultScreen, RedrawResultScreen);
    case 0x42e7cf:
      return enter_state(ctx, 1, EnterLobbyScreen, DrawLobbyScreen);
    case 0x42e807:
      return enter_state(ctx, 3, EnterGameScreen, ShowGameScreen);
    case 0x42e83f:
      return 0;
    // No return follows the switch, so this relies on bad_jump_target not coming back.
    default:
      bad_jump_target(SwitchScreen.address, target);
  }
}

// A failed step never stops the later ones. The engine is stopped early but its library is unbound
// only near the end, so the modules released in between still find it bound.
GUEST_BODY(ShutdownAll)(GuestContext& ctx) {
  logged(ctx, FreeTextBank(ctx, 3), "ShutdownAll: text bank 3");
  logged(ctx, FreeTextBank(ctx, 4), "ShutdownAll: text bank 4");
  logged(ctx, ShutdownSequenceModule(ctx), "ShutdownAll: sequences");
  logged(ctx, ShutdownComputerPlayer(ctx), "ShutdownAll: computer player");
  logged(ctx, FreeGameFonts(ctx), "ShutdownAll: fonts");
  ShutdownMissionModule(ctx);
  FreeOptionsPanel(ctx);
  FreeInfoPanelGraphics(ctx);
  StopEngine(ctx);
  StopMusicIfPlaying(ctx);
  logged(ctx, ShutdownSound(ctx), "ShutdownAll: sound");
  ReleaseGdiPalette(ctx);
  logged(ctx, ShutdownCursor(ctx), "ShutdownAll: cursor");
  ShutdownDirectDrawSurfaces(ctx);
  FreeGlyphCache(ctx);
  ReleaseAllDibSections(ctx);
  logged(ctx, ShutdownGameData(ctx), "ShutdownAll: game data");
  ShutdownDisplay(ctx);
  logged(ctx, UnbindEngineLibrary(ctx), "ShutdownAll: engine");
  FreeAllMemBlocks(ctx);
  logged(ctx, ReleaseInstanceMutex(ctx), "ShutdownAll: mutex");
  // ReleaseDC is reached through a pointer held in guest memory; it returns 0 when the context was
  // not released, which suits the logging test.
  logged(ctx,
         call_guest<Stdcall, ReleaseDCFn>(ctx, ctx.read32(kReleaseDCSlot), ctx.read32(kMainWindow),
                                          ctx.read32(kMainWindowDC)),
         "ShutdownAll: device context");
  // Runs after FreeAllMemBlocks, so saving the options must not depend on those blocks.
  logged(ctx, SaveOptionsFile(ctx), "ShutdownAll: options file");
  // Failures logged above do not reach the return value: 0 is also the normal result outside a
  // lobby launch.
  if (IsLobbyLaunched(ctx) != 0) return ShutdownNetwork(ctx);
  return 0;
}

}  // namespace game::exe
