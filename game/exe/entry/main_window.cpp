/*
 * Builds the window in guest memory terms, then feeds it from a loop that ends on a flag rather
 * than on WM_QUIT. For each message the window procedure picks a handler by the current screen
 * state, and the handler gives back two things: an answer for Windows and a code in a guest word.
 * A small function per screen turns that code into a change, leaving the old screen before
 * requesting and switching to the next. The quit flag and the active flag in guest memory link the
 * procedure to the loop.
 */
#include "exe/entry/main_window.h"

#include "exe/between_missions/password_prompt.h"
#include "exe/between_missions/prep_screen.h"
#include "exe/between_missions/result_screen.h"
#include "exe/common/jump_cases.h"
#include "exe/common/window_messages.h"
#include "exe/entry/game_frame.h"
#include "exe/saves/save_menu.h"
#include "exe/screens/screens.h"
#include "exe/session/session_screen.h"
#include "exe/shell/process.h"
#include "exe/shell/window_state.h"
#include "exe/turns/turns.h"

namespace game::exe {

namespace {

using LoadCursorAFn = uint32_t(uint32_t instance, uint32_t cursor);
using GetStockObjectFn = uint32_t(uint32_t object);
using LoadIconAFn = uint32_t(uint32_t instance, uint32_t icon);
using RegisterClassAFn = uint32_t(uint32_t window_class);
using GetSystemMetricsFn = int32_t(uint32_t index);
using CreateWindowExAFn = uint32_t(uint32_t ex_style, uint32_t class_name, uint32_t title, uint32_t style, int32_t x,
                                   int32_t y, int32_t width, int32_t height, uint32_t parent, uint32_t menu,
                                   uint32_t instance, uint32_t param);
using WindowFn = uint32_t(uint32_t window);
using ShowWindowFn = uint32_t(uint32_t window, int32_t show);
using PostQuitMessageFn = uint32_t(int32_t exit_code);
using DefWindowProcAFn = uint32_t(uint32_t window, uint32_t message, uint32_t wparam, uint32_t lparam);
using PeekMessageAFn = uint32_t(uint32_t msg, uint32_t window, uint32_t filter_min, uint32_t filter_max,
                                uint32_t remove);
using MsgFn = uint32_t(uint32_t msg);
using WaitMessageFn = uint32_t();

// WNDCLASSA fields.
constexpr uint32_t kClassStyle = 0, kClassProc = 4, kClassExtra = 8, kWindowExtra = 12, kClassInstance = 16,
                   kClassIcon = 20, kClassCursor = 24, kClassBackground = 28, kClassMenuName = 32,
                   kClassName = 36;

// Without CS_DBLCLKS Windows sends the window no double-click messages.
constexpr uint32_t kCsDblClks = 8;
// With the null brush Windows does not paint the background, so the picture is not wiped between
// frames.
constexpr uint32_t kNullBrush = 5;
constexpr uint32_t kWsExWindowEdge = 0x100;
// WS_POPUP (0x80000000) with WS_VISIBLE (0x10000000).
constexpr uint32_t kWsPopupVisible = 0x90000000u;

// The network session's code that ends the game.
constexpr int32_t kCodeQuit = 3;

// A handler's answer: whether the window procedure answers it itself.
constexpr int32_t kPassOn = 0, kAnswerOne = 1, kAnswerZero = 2;

// The window procedure's cases by the state table's entries.
constexpr uint32_t kPasswordCase = 0x44a536u;
constexpr uint32_t kSaveMenuCase = 0x44a58bu;
constexpr uint32_t kPrepCase = 0x44a667u;
constexpr uint32_t kTurnCase = 0x44a6abu;
constexpr uint32_t kLobbyCase = 0x44a711u;
constexpr uint32_t kResultCase = 0x44a778u;
constexpr uint32_t kGameCase = 0x44a7dbu;
// State 7 lies inside the table's range of 1..8 but is turned away before the lookup, so its
// messages go straight to the common tail.
constexpr int32_t kStateWithoutHandler = 7;

void destroy_window(GuestContext& ctx, uint32_t window) {
  call_guest<Stdcall, WindowFn>(ctx, ctx.read32(kDestroyWindowSlot), window);
}

void switch_to(GuestContext& ctx, int32_t code) {
  RequestScreen(ctx, code);
  SwitchScreen(ctx);  // a failed switch is not noticed here
}

// The screen change a code of first..last selects through the byte table
// and the case table: the index of its case body in the code, where the
// change bodies come first and the way on to the common tail last. -1 when
// the code selects no change.
template <uint32_t kCases>
int32_t selected_change(GuestContext& ctx, int32_t code, int32_t first, int32_t last, uint32_t bytes,
                        uint32_t cases) {
  // This range check also guards the byte table: with first 4 and last 17 only bytes 0..13 may be
  // read, and code 0, meaning the handler wrote nothing, stops here.
  if (code < first || code > last) return -1;
  const uint32_t entry = ctx.read8(bytes + static_cast<uint32_t>(code - first));
  const uint32_t body = jump_case_in_code_order<kCases>(ctx, cases, entry, MainWndProc.address, kCases, kCases);
  // With kCases 6, bodies 0..4 are changes that index the caller's list, and body 5 is the common
  // tail.
  return body == kCases - 1 ? -1 : static_cast<int32_t>(body);
}

// Each screen's handling of the code its handler wrote. True when the
// window procedure answers 1 at once, skipping the common tail.
bool lobby_code(GuestContext& ctx, int32_t code) {
  // Quitting requests no screen. The message loop sees the flag once this message has been
  // dispatched and stops.
  if (code == kCodeQuit) {
    LeaveLobbyScreen(ctx);
    ctx.write32(kQuitFlag, 1);
    return true;
  }
  if (code == 16) {
    LeaveLobbyScreen(ctx);
    // Cleared before the switch, as result_code does for the same code.
    ClearTurnScreenActive(ctx);
    switch_to(ctx, 16);
    return true;
  }
  return false;
}

bool prep_code(GuestContext& ctx, int32_t code) {
  if (code == 4) {
    LeavePrepScreen(ctx);
    switch_to(ctx, 4);
    return true;
  }
  // The code is not always the screen requested: here 16 leads to screen 7, while the lobby's 16
  // leads to screen 16.
  if (code == 16) {
    LeavePrepScreen(ctx);
    switch_to(ctx, 7);
    return true;
  }
  return false;
}

// The in-game screen goes on to the common tail after a change.
void game_code(GuestContext& ctx, int32_t code) {
  // Listed in the order of the case bodies, not of the codes, so reordering the list would send
  // codes to the wrong screens. Body 2, for example, requests screen 4.
  static constexpr int32_t kChanges[] = {11, 17, 4, 9, 16};
  const int32_t change = selected_change<6>(ctx, code, 4, 17, kGameCodeBytes, kGameCaseTable);
  // Must come before the list is indexed, since no change is reported as -1.
  if (change < 0) return;
  LeaveGameScreen(ctx);
  switch_to(ctx, kChanges[change]);
}

// So does the mission-result screen.
void result_code(GuestContext& ctx, int32_t code) {
  if (code == 4) {
    LeaveResultScreen(ctx);
    RequestScreen(ctx, 4);
    SwitchScreen(ctx);
  } else if (code == 16) {
    LeaveResultScreen(ctx);
    RequestScreen(ctx, 16);
    ClearTurnScreenActive(ctx);
    SwitchScreen(ctx);
  }
}

bool save_menu_code(GuestContext& ctx, int32_t code) {
  // Each change leaves the menu, then the screen under it where it has to.
  using Leave = void (*)(GuestContext&);
  const Leave lobby = [](GuestContext& c) { LeaveLobbyScreen(c); };
  const Leave game = [](GuestContext& c) { LeaveGameScreen(c); };
  const Leave result = [](GuestContext& c) { LeaveResultScreen(c); };
  // The nine rows follow the case bodies' order and match the nine changes of a ten-entry case
  // table. A target may appear more than once because the screen to leave differs: row 3 leaves
  // the lobby for 7, row 4 the game screen for 7. A null leave means that no screen besides the
  // menu is left here.
  const struct {
    Leave leave;
    int32_t code;
  } changes[] = {{nullptr, 10}, {lobby, 16}, {nullptr, 4}, {lobby, 7},  {game, 7},
                 {game, 5},     {lobby, 5},  {result, 5},  {result, 7}};
  const int32_t change = selected_change<10>(ctx, code, 4, 21, kSaveMenuCodeBytes, kSaveMenuCaseTable);
  if (change < 0) return false;
  LeaveSaveMenu(ctx);
  if (changes[change].leave != nullptr) changes[change].leave(ctx);
  switch_to(ctx, changes[change].code);
  return true;
}

bool turn_code(GuestContext& ctx, int32_t code) {
  // Same targets in part as the game screen's list but in another order, as this screen has its
  // own byte and case tables.
  static constexpr int32_t kChanges[] = {17, 9, 7, 5, 4};
  const int32_t change = selected_change<6>(ctx, code, 4, 17, kTurnCodeBytes, kTurnCaseTable);
  if (change < 0) return false;
  LeaveTurnScreen(ctx);
  switch_to(ctx, kChanges[change]);
  return true;
}

bool password_code(GuestContext& ctx, int32_t code) {
  // These three codes are themselves the screen numbers requested; the other codes change nothing.
  if (code != 4 && code != 7 && code != 11) return false;
  LeavePasswordScreen(ctx);
  switch_to(ctx, code);
  return true;
}

}  // namespace

// The steps depend on each other: the class must be registered before the window is created, and
// the device context needs the window. A return of 1 means that both kMainWindow and kMainWindowDC
// are set.
GUEST_BODY(CreateMainWindow)(GuestContext& ctx, uint32_t instance, uint32_t procedure) {
  const uint32_t wc = kMainWindowClass;
  ctx.write32(wc + kClassStyle, kCsDblClks);
  ctx.write32(wc + kClassProc, procedure);
  ctx.write32(wc + kClassExtra, 0);
  ctx.write32(wc + kWindowExtra, 0);
  ctx.write32(wc + kClassInstance, instance);
  ctx.write32(wc + kClassCursor,
              call_guest<Stdcall, LoadCursorAFn>(ctx, ctx.read32(kLoadCursorASlot), instance, wm::kIdcArrow));
  ctx.write32(wc + kClassBackground,
              call_guest<Stdcall, GetStockObjectFn>(ctx, ctx.read32(kGetStockObjectSlot), kNullBrush));
  ctx.write32(wc + kClassMenuName, 0);
  ctx.write32(wc + kClassName, kMainWindowClassName);
  const uint32_t icon = call_guest<Stdcall, LoadIconAFn>(ctx, ctx.read32(kLoadIconASlot), instance, kMainWindowIcon);
  ctx.write32(wc + kClassIcon, icon);
  // A missing icon is only logged; the class is still registered without one.
  if (icon == 0) debug_log(ctx, "no icon");

  // RegisterClassA answers a 16-bit class atom.
  const uint32_t atom = call_guest<Stdcall, RegisterClassAFn>(ctx, ctx.read32(kRegisterClassASlot), wc);
  // Only the low 16 bits count, because the upper half of the returned register is not part of the
  // atom: 0x12340000 would still be a failure.
  if ((atom & 0xFFFFu) == 0) {
    debug_log(ctx, "window class not registered");
    destroy_window(ctx, ctx.read32(kMainWindow));
    return 0;
  }

  const uint32_t metrics = ctx.read32(kGetSystemMetricsSlot);
  const int32_t width = call_guest<Stdcall, GetSystemMetricsFn>(ctx, metrics, wm::kSmCxScreen);
  const int32_t height = call_guest<Stdcall, GetSystemMetricsFn>(ctx, metrics, wm::kSmCyScreen);
  // Windows calls the window procedure during this call, before kMainWindow holds the new handle.
  // The class name also serves as the title.
  const uint32_t window = call_guest<Stdcall, CreateWindowExAFn>(
      ctx, ctx.read32(kCreateWindowExASlot), kWsExWindowEdge, kMainWindowClassName, kMainWindowClassName,
      kWsPopupVisible, 0, 0, width, height, 0u, 0u, instance, 0u);
  ctx.write32(kMainWindow, window);
  if (window == 0) {
    destroy_window(ctx, window);
    return 0;
  }

  call_guest<Stdcall, WindowFn>(ctx, ctx.read32(kNewWindowSlot), window);
  call_guest<Stdcall, ShowWindowFn>(ctx, ctx.read32(kShowWindowSlot), window, wm::kSwShow);

  const uint32_t dc = call_guest<Stdcall, WindowFn>(ctx, ctx.read32(kGetDCSlot), window);
  ctx.write32(kMainWindowDC, dc);
  if (dc == 0) {
    debug_log(ctx, "no device context");
    destroy_window(ctx, window);
    return 0;
  }
  return 1;
}

// Runs the screen's handler first, then any change its code selects, then the common tail. A
// change made by the lobby, prep, save menu, turn or password screen returns 1 at once, whatever
// the handler answered.
GUEST_BODY(MainWndProc)(GuestContext& ctx, uint32_t window, uint32_t message, uint32_t wparam, uint32_t lparam) {
  int32_t handled = kPassOn;
  const int32_t state = GetScreenState(ctx);
  if (state >= 1 && state <= 8 && state != kStateWithoutHandler) {
    GuestFrame frame(ctx);
    const uint32_t code_word = frame.alloc(4);
    // Zeroed because a handler need not write a code, and 0 selects no change on any screen.
    ctx.write32(code_word, 0);
    // Sets `handled` as a side effect and returns the code, so the answer is still there for the
    // tail when no early return is taken.
    auto handler = [&](auto& routine) {
      handled = routine(ctx, message, code_word, wparam, lparam);
      return ctx.read_i32(code_word);
    };
    // States count from 1 and the table from 0, so state 8 reads entry 7. The switch compares the
    // entry found, not the state, and an entry that matches no known case is reported as a bad
    // jump.
    const uint32_t target = jump_table_target(ctx, kStateCaseTable, static_cast<uint32_t>(state - 1));
    switch (target) {
      case kLobbyCase:
        if (lobby_code(ctx, handler(LobbyScreenHandler))) return 1;
        break;
      case kPrepCase:
        if (prep_code(ctx, handler(PrepScreenHandler))) return 1;
        break;
      case kGameCase:
        // No early return here: even after a screen change the handler's own answer decides what
        // Windows gets.
        game_code(ctx, handler(GameScreenHandler));
        break;
      case kResultCase:
        result_code(ctx, handler(ResultScreenHandler));
        break;
      case kSaveMenuCase:
        if (save_menu_code(ctx, handler(SaveMenuHandler))) return 1;
        break;
      case kTurnCase:
        if (turn_code(ctx, handler(TurnScreenMessage))) return 1;
        break;
      case kPasswordCase:
        if (password_code(ctx, handler(PasswordScreenHandler))) return 1;
        break;
      default:
        bad_jump_target(MainWndProc.address, target);
    }
  }

  // Comes after the handler, so the screen sees WM_DESTROY too. The flag is what ends the message
  // loop.
  if (message == wm::kWmDestroy) {
    ctx.write32(kQuitFlag, 1);
    call_guest<Stdcall, PostQuitMessageFn>(ctx, ctx.read32(kPostQuitMessageSlot), 0);
  }
  // Any other answer, including the initial kPassOn of a state without a handler, goes on to
  // Windows' default handling.
  if (handled == kAnswerOne) return 1;
  if (handled == kAnswerZero) return 0;
  return call_guest<Stdcall, DefWindowProcAFn>(ctx, ctx.read32(kDefWindowProcASlot), window, message, wparam,
                                               lparam);
}

void run_message_loop(GuestContext& ctx, uint32_t msg) {
  // Reset on entry, so a quit flag set before the loop starts has no effect.
  ctx.write32(kQuitFlag, 0);
  ctx.write32(kAppActive, 1);
  do {
    // Window 0 and filters 0, 0 take any message of this thread. Messages come first: a frame runs
    // only on a pass that finds the queue empty.
    if (call_guest<Stdcall, PeekMessageAFn>(ctx, ctx.read32(kPeekMessageASlot), msg, 0u, 0u, 0u, wm::kPmRemove) != 0) {
      call_guest<Stdcall, MsgFn>(ctx, ctx.read32(kTranslateMessageSlot), msg);
      call_guest<Stdcall, MsgFn>(ctx, ctx.read32(kDispatchMessageASlot), msg);
    } else if (ctx.read32(kAppActive) != 0) {
      GameFrame(ctx);
    } else {
      // While inactive the loop sleeps until a new message arrives instead of spinning; the
      // message that sets the active flag again also wakes it.
      call_guest<Stdcall, WaitMessageFn>(ctx, ctx.read32(kWaitMessageSlot));
    }
  } while (ctx.read32(kQuitFlag) == 0);
}

}  // namespace game::exe
