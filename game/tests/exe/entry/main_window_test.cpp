// The main window, its window procedure and the message loop, against the
// runtime's user32 and gdi32 emulation bound to the executable's import
// slots; failures are injected by planting fakes at single slots. The
// screens are stand-ins that record what the window procedure asks of them.
#include "exe/common/window_messages.h"
#include "exe/entry/game_frame.h"
#include "exe/entry/main_window.h"
#include "exe/shell/window_state.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "exe/shell/frame.h"
#include "exe/shell/process.h"
#include "exe/between_missions/password_prompt.h"
#include "exe/between_missions/prep_screen.h"
#include "exe/between_missions/result_screen.h"
#include "exe/saves/save_menu.h"
#include "exe/session/session_screen.h"
#include "exe/screens/screens.h"
#include "exe/turns/turns.h"
#include "guest_test.h"
#include "loader/imports.h"
#include "user32/messages.h"
#include "sys/platform.h"
#include "exe/module.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;
using recomp::QueuedMessage;

// Guest address of the message record handed to the loop. PeekMessageA fills it and
// TranslateMessage reads it, and a test checks both get this address.
constexpr uint32_t kMsg = 0x08000000u;
// bind_system takes indices 0 to 14, so its recorders end at 0x0E0000E0 and the first injected
// fake lands at 0x0E0000F0.
constexpr uint32_t kWindowRecorders = 0x0E000000u;  // recorder i at kWindowRecorders + 0x10 i
constexpr uint32_t kNewWindowFn = 0x0E100000u;

// What a screen's handler was given: the message, the code word at the
// call, wParam and lParam.
struct HandlerCall {
  uint32_t message, code, wparam, lparam;
  bool operator==(const HandlerCall&) const = default;
};

// A system function as the game called it: its name and the stack dwords
// after the return address.
struct SystemCall {
  std::string name;
  // Twelve covers CreateWindowExA, the longest call recorded here. For a function with fewer
  // parameters the later entries are just whatever lay further up the stack, so compare only the
  // arguments it really takes.
  uint32_t args[12];
  // Counts from 1, as in arg(1) for the window handle; 0 would index outside the array.
  uint32_t arg(unsigned i) const { return args[i - 1]; }
};

class MainWindowTest : public recomp::testkit::GuestTest {
 protected:
  // The initializer copies the global pump settings before the body overwrites them; the
  // destructor puts that copy back.
  MainWindowTest() : saved_steps_(recomp::pump_steps()) {
    recomp::pump_steps() = recomp::PumpSteps{};  // no script, presentation or audio in the pump
    // Every other variable reads as unset, so the host's environment cannot alter a run.
    recomp::sys::hooks().get_env = [](const std::string& name) -> std::optional<std::string> {
      if (name == "RECOMP_HEADLESS") return "1";  // no host window
      return std::nullopt;
    };
    // Sleeping returns at once, so emulated waits cost no real time.
    recomp::sys::hooks().sleep_ns = [](uint64_t) {};

    bind_system();
    // The function of the new window whose result the game does not use.
    plant32(kNewWindowSlot, kNewWindowFn);
    // Removes its own argument: 4 bytes of return address and 4 of window make 8. The recording
    // has to come first, because record finds the arguments relative to the unchanged stack
    // pointer.
    install_function(kNewWindowFn, [this](GuestContext& c) {
      record("NewWindow", c);
      c.esp += 8;  // return address and the window
    });

    stand_in(GetScreenState, [this](GuestContext&) { return state; });
    // Returns the code it was asked for and changes no state, so the screen state stays under the
    // test's control.
    stand_in(RequestScreen, [this](GuestContext&, int32_t code) {
      log("RequestScreen " + std::to_string(code));
      return code;
    });
    stand_in(SwitchScreen, [this](GuestContext&) {
      log("SwitchScreen");
      return 0;  // a failed switch goes unnoticed
    });
    auto leave = [this](const char* name) { return [this, name](GuestContext&) { log(name); }; };
    stand_in(LeaveLobbyScreen, leave("LeaveLobbyScreen"));
    stand_in(LeavePrepScreen, [this](GuestContext&) {
      log("LeavePrepScreen");
      return 1;
    });
    stand_in(LeaveGameScreen, [this](GuestContext&) {
      log("LeaveGameScreen");
      return 1;
    });
    stand_in(LeaveResultScreen, [this](GuestContext&) {
      log("LeaveResultScreen");
      return 1;
    });
    stand_in(LeaveSaveMenu, [this](GuestContext&) {
      log("LeaveSaveMenu");
      return 1;
    });
    stand_in(LeaveTurnScreen, [this](GuestContext&) {
      log("LeaveTurnScreen");
      return 1;
    });
    stand_in(LeavePasswordScreen, [this](GuestContext&) {
      log("LeavePasswordScreen");
      return 1;
    });
    stand_in(ClearTurnScreenActive, leave("ClearTurnScreenActive"));
    auto handler = [this](const char* name) {
      // The order matters: on_handler runs before next_code is stored, so a hook can set next_code
      // and have it take effect in the same message. The log entry is the name and the decimal
      // message, such as "Game 2" for WM_DESTROY.
      return [this, name](GuestContext& c, uint32_t message, uint32_t code, uint32_t wparam, uint32_t lparam) {
        log(std::string(name) + " " + std::to_string(message));
        handler_args.push_back({message, c.read32(code), wparam, lparam});
        if (on_handler) on_handler(c, message, wparam);
        c.write32(code, static_cast<uint32_t>(next_code));
        return handled;
      };
    };
    stand_in(LobbyScreenHandler, handler("Lobby"));
    stand_in(PrepScreenHandler, handler("Prep"));
    stand_in(GameScreenHandler, handler("Game"));
    stand_in(ResultScreenHandler, handler("Result"));
    stand_in(SaveMenuHandler, handler("SaveMenu"));
    stand_in(TurnScreenMessage, handler("Turn"));
    stand_in(PasswordScreenHandler, handler("Password"));
    // The game's state table: states 1..8; state 7's entry is left at 0.
    plant_dwords(kStateCaseTable, {0x44a711, 0x44a667, 0x44a7db, 0x44a778, 0x44a58b, 0x44a6ab, 0, 0x44a536});
  }
  // The hooks go back to a default-constructed set, while the pump settings get the copy saved by
  // the constructor. Both are global and would otherwise leak into the next test.
  ~MainWindowTest() override {
    recomp::sys::hooks() = recomp::sys::Hooks{};
    recomp::pump_steps() = saved_steps_;
  }

  // Binds the emulation to every slot the window and the loop use.
  void bind_system() {
    // Restarting the count makes a second call reuse the same recorder addresses. It also points
    // each slot back at its recorder, which undoes a fake planted by inject.
    bound_ = 0;
    auto user32 = [](const char* name) { return recomp::user32_resolve(name); };
    bind(kLoadCursorASlot, "LoadCursorA", user32("LoadCursorA"));
    bind(kGetStockObjectSlot, "GetStockObject", recomp::gdi32_resolve("GetStockObject"));
    bind(kLoadIconASlot, "LoadIconA", user32("LoadIconA"));
    bind(kRegisterClassASlot, "RegisterClassA", user32("RegisterClassA"));
    bind(kGetSystemMetricsSlot, "GetSystemMetrics", user32("GetSystemMetrics"));
    bind(kCreateWindowExASlot, "CreateWindowExA", user32("CreateWindowExA"));
    bind(kShowWindowSlot, "ShowWindow", user32("ShowWindow"));
    bind(kGetDCSlot, "GetDC", user32("GetDC"));
    bind(kDestroyWindowSlot, "DestroyWindow", user32("DestroyWindow"));
    bind(kPostQuitMessageSlot, "PostQuitMessage", user32("PostQuitMessage"));
    bind(kDefWindowProcASlot, "DefWindowProcA", user32("DefWindowProcA"));
    bind(kPeekMessageASlot, "PeekMessageA", user32("PeekMessageA"));
    bind(kTranslateMessageSlot, "TranslateMessage", user32("TranslateMessage"));
    bind(kDispatchMessageASlot, "DispatchMessageA", user32("DispatchMessageA"));
    bind(kWaitMessageSlot, "WaitMessage", user32("WaitMessage"));
  }

  // Binds an emulated function to a slot through a recorder.
  void bind(uint32_t slot, const char* name, recomp::GuestFn fn) {
    // A name the emulation does not resolve fails here and leaves before the slot is planted.
    ASSERT_NE(fn, nullptr) << name;
    const uint32_t at = kWindowRecorders + 0x10 * bound_++;
    plant32(slot, at);
    // The emulated function runs on the same context with the stack untouched, so it takes its own
    // arguments and pops them itself. Recording first also puts a call ahead of the messages it
    // sends while running: CreateWindowExA is listed before the DefWindowProcA calls it causes.
    install_function(at, [this, name, fn](GuestContext& c) {
      record(name, c);
      fn(c);
    });
  }
  // Puts a fake at a slot in place of the emulation: failure injection.
  recomp::testkit::Fake& inject(uint32_t slot, uint32_t result, uint32_t pops) {
    // Shares the counter with bind, so a fake never lands on a recorder's address. The pops value
    // is the size of the arguments in bytes, 4 for each: 16 for DefWindowProcA's four. A fake
    // planted this way adds nothing to system or events unless the test gives it an action.
    const uint32_t at = kWindowRecorders + 0x10 * bound_++;
    plant32(slot, at);
    return fake(at).returns(result).pops(pops);
  }
  void record(const char* name, GuestContext& c) {
    SystemCall call{name, {}};
    // On entry the stack pointer is at the return address, so argument 1 is at esp + 4 and
    // argument 12 at esp + 48.
    for (unsigned i = 0; i < 12; ++i) call.args[i] = c.read32(c.esp + 4 + 4 * i);
    system.push_back(call);
    log(name);
  }
  void log(const std::string& what) { events.push_back(what); }

  // Returns copies in call order, which stay valid while system keeps growing.
  std::vector<SystemCall> calls_of(const std::string& name) const {
    std::vector<SystemCall> out;
    for (const SystemCall& c : system)
      if (c.name == name) out.push_back(c);
    return out;
  }
  // The messages the emulated DefWindowProcA was given.
  std::vector<uint32_t> passed_on() const {
    std::vector<uint32_t> out;
    // The message is the second argument, after the window.
    for (const SystemCall& c : calls_of("DefWindowProcA")) out.push_back(c.arg(2));
    return out;
  }
  std::deque<QueuedMessage>& queue() { return recomp::message_queue(host()).entries; }

  // Enters the window procedure directly, bypassing the queue and dispatch. The handle is the one
  // have_window installs.
  uint32_t window_proc(uint32_t message, uint32_t wparam = 0, uint32_t lparam = 0) {
    return call(MainWndProc, 0x1234u, message, wparam, lparam);
  }

  int32_t create() { return call(CreateMainWindow, kModuleBase, MainWndProc.address); }

  // The window as CreateMainWindow leaves it, without going through it.
  void have_window() {
    // Three places must agree: the host's window handle, the procedure the queue dispatches to,
    // and the game's own handle variable. Dispatched messages reach MainWndProc through the
    // second.
    host().main_window = 0x1234;
    recomp::message_queue(host()).window_proc = MainWndProc.address;
    plant32(kMainWindow, 0x1234);
  }

  int32_t state = 0;
  int32_t next_code = 0;
  // The handler's answer: 1 makes the window procedure return 1, 2 makes it return 0, and the
  // other values tried here send the message on to DefWindowProcA.
  int32_t handled = 0;
  std::function<void(GuestContext&, uint32_t message, uint32_t wparam)> on_handler;
  std::vector<HandlerCall> handler_args;
  std::vector<SystemCall> system;
  std::vector<std::string> events;

 private:
  recomp::PumpSteps saved_steps_;
  // Index of the next free recorder address, shared by bind and inject.
  uint32_t bound_ = 0;
};

// ---- creation ----

TEST_F(MainWindowTest, CreatesTheWindowOverTheScreen) {
  // Every field of the class record is written, those of 0 too.
  for (uint32_t i = 0; i < 40; i += 4) plant32(kMainWindowClass + i, 0xA5A5A5A5u);
  // The record was filled with a pattern beforehand, so the fields expected to be 0 below prove
  // they were stored and not merely left alone.
  EXPECT_EQ(create(), 1);
  const uint32_t window = ctx.read32(kMainWindow);
  EXPECT_NE(window, 0u);
  EXPECT_EQ(window, host().main_window);
  EXPECT_EQ(ctx.read32(kMainWindowDC), 32u);  // the emulation's device context

  const uint32_t wc = kMainWindowClass;
  EXPECT_EQ(ctx.read32(wc + 0), 8u);  // CS_DBLCLKS
  EXPECT_EQ(ctx.read32(wc + 4), MainWndProc.address);
  EXPECT_EQ(ctx.read32(wc + 8), 0u);
  EXPECT_EQ(ctx.read32(wc + 12), 0u);
  EXPECT_EQ(ctx.read32(wc + 16), kModuleBase);
  EXPECT_EQ(ctx.read32(wc + 20), 20u);  // icon
  EXPECT_EQ(ctx.read32(wc + 24), 16u);  // cursor
  EXPECT_EQ(ctx.read32(wc + 28), 40u);  // stock object
  EXPECT_EQ(ctx.read32(wc + 32), 0u);
  EXPECT_EQ(ctx.read32(wc + 36), kMainWindowClassName);

  EXPECT_EQ(calls_of("LoadCursorA")[0].arg(2), 0x7f00u);
  EXPECT_EQ(calls_of("GetStockObject")[0].arg(1), 5u);
  EXPECT_EQ(calls_of("LoadIconA")[0].arg(2), 130u);
  const SystemCall made = calls_of("CreateWindowExA").at(0);
  // Listed in argument order. The class name and the title are the same string, and the window is
  // 640 by 480 at the origin.
  const uint32_t expected[] = {0x100, kMainWindowClassName, kMainWindowClassName, 0x90000000u, 0, 0, 640, 480,
                               0,     0,                    kModuleBase,            0};
  for (unsigned i = 0; i < 12; ++i) EXPECT_EQ(made.args[i], expected[i]) << "argument " << i + 1;
  EXPECT_EQ(calls_of("NewWindow").at(0).arg(1), window);
  EXPECT_EQ(calls_of("ShowWindow").at(0).arg(2), 5u);
  EXPECT_EQ(calls_of("GetDC").at(0).arg(1), window);

  // Before any screen state the messages of creation and showing go on to
  // DefWindowProcA.
  EXPECT_EQ(passed_on(), (std::vector<uint32_t>{wm::kWmCreate, recomp::kWmShowWindow, wm::kWmActivateApp, wm::kWmActivate,
                                                wm::kWmSetFocus}));
  // DefWindowProcA is left out because its calls come from messages sent during creation, and
  // GetSystemMetrics because its place and count are not part of the checked order.
  std::vector<std::string> order;
  for (const SystemCall& c : system)
    if (c.name != "DefWindowProcA" && c.name != "GetSystemMetrics") order.push_back(c.name);
  EXPECT_EQ(order, (std::vector<std::string>{"LoadCursorA", "GetStockObject", "LoadIconA", "RegisterClassA",
                                             "CreateWindowExA", "NewWindow", "ShowWindow", "GetDC"}));
  EXPECT_EQ(ctx.read32(kQuitFlag), 0u);
}

TEST_F(MainWindowTest, AFailedStepGivesZeroAndDestroysWhatWasMade) {
  struct Case {
    const char* what;
    // The argument bytes the fake must remove: 4 for the one argument of RegisterClassA and GetDC,
    // 48 for the twelve of CreateWindowExA. A wrong size would leave the caller's stack displaced.
    uint32_t slot, result, pops;
    const char* last_call;  // the last step that ran before DestroyWindow
    bool window_made;
  } cases[] = {
      {"class", kRegisterClassASlot, 0, 4, "RegisterClassA", false},
      {"atom", kRegisterClassASlot, 0xC0DE0000u, 4, "RegisterClassA", false},  // only the low 16 bits count
      {"window", kCreateWindowExASlot, 0, 48, "CreateWindowExA", false},
      {"device context", kGetDCSlot, 0, 4, "GetDC", true},
  };
  for (const Case& c : cases) {
    // Restores the slot that the previous case replaced, so just one step fails in each round.
    bind_system();
    system.clear();
    events.clear();
    host().main_window = 0;
    // Replaces the whole record, so the window procedure registered by the previous case goes too,
    // not just its messages.
    recomp::message_queue(host()) = recomp::MessageQueue{};
    queue().clear();
    plant32(kMainWindow, 0);
    plant32(kQuitFlag, 0);
    // A nonzero start value lets the GetDC case show that the failed result, 0, was stored.
    plant32(kMainWindowDC, 0x99);
    // The fake bypasses record, so it adds its own name to system; without that the failing step
    // would be missing from the list checked below.
    inject(c.slot, c.result, c.pops).does([this, &c](GuestContext&) { system.push_back({c.last_call, {}}); });
    EXPECT_EQ(create(), 0) << c.what;
    // DefWindowProcA and PostQuitMessage are dropped because the window procedure calls them while
    // DestroyWindow is running. What remains ends with the failing step and then DestroyWindow.
    std::vector<std::string> steps;  // what the routine called itself
    for (const SystemCall& call : system)
      if (call.name != "DefWindowProcA" && call.name != "PostQuitMessage") steps.push_back(call.name);
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps.back(), "DestroyWindow") << c.what;  // the last step
    EXPECT_EQ(steps[steps.size() - 2], c.last_call) << c.what;
    const auto destroyed = calls_of("DestroyWindow");
    ASSERT_EQ(destroyed.size(), 1u) << c.what;
    if (c.window_made) {
      // The emulation's DestroyWindow sends WM_DESTROY to the window
      // procedure, which sets the quit flag.
      EXPECT_EQ(destroyed[0].arg(1), host().main_window);
      EXPECT_EQ(ctx.read32(kQuitFlag), 1u);
      EXPECT_EQ(ctx.read32(kMainWindowDC), 0u);
      EXPECT_EQ(queue().back().message, wm::kWmQuit);
    } else {
      // DestroyWindow of no window: what it sends is the emulation's affair.
      EXPECT_EQ(destroyed[0].arg(1), 0u) << c.what;
      EXPECT_EQ(ctx.read32(kMainWindow), 0u) << c.what;
      EXPECT_TRUE(calls_of("ShowWindow").empty()) << c.what;
    }
  }
}

TEST_F(MainWindowTest, AMissingIconIsOnlyLogged) {
  // The 8 bytes are LoadIconA's two arguments. The 0 ends up in the class record's icon field and
  // creation still returns 1.
  inject(kLoadIconASlot, 0, 8);
  EXPECT_EQ(create(), 1);
  EXPECT_EQ(ctx.read32(kMainWindowClass + 20), 0u);
  EXPECT_NE(ctx.read32(kMainWindow), 0u);
}

// ---- the window procedure ----

TEST_F(MainWindowTest, BeforeTheFirstScreenMessagesGoOnToDefWindowProc) {
  have_window();
  // The marker 0x77 coming back shows that DefWindowProcA's result is returned unchanged.
  auto& def = inject(kDefWindowProcASlot, 0x77, 16);
  EXPECT_EQ(window_proc(wm::kWmKeyDown, 0x41, 0x1E0001), 0x77u);
  EXPECT_EQ(def.last().arg(1), 0x1234u);
  EXPECT_EQ(def.last().arg(2), wm::kWmKeyDown);
  EXPECT_EQ(def.last().arg(3), 0x41u);
  EXPECT_EQ(def.last().arg(4), 0x1E0001u);
  EXPECT_EQ(ctx.read32(kQuitFlag), 0u);

  // Destroying sets the quit flag and posts WM_QUIT, yet the message still goes on to
  // DefWindowProcA, whose result is returned.
  EXPECT_EQ(window_proc(wm::kWmDestroy), 0x77u);
  EXPECT_EQ(ctx.read32(kQuitFlag), 1u);
  ASSERT_EQ(queue().size(), 1u);
  EXPECT_EQ(queue()[0], (QueuedMessage{wm::kWmQuit, 0, 0}));
  EXPECT_TRUE(handler_args.empty());
}

TEST_F(MainWindowTest, TheHandlersAnswerDecidesTheResult) {
  have_window();
  auto& def = inject(kDefWindowProcASlot, 0x77, 16);
  state = 2;
  struct Case {
    int32_t handled;
    uint32_t result;
    bool passed_on;
  } cases[] = {{0, 0x77, true}, {1, 1, false}, {2, 0, false}, {5, 0x77, true}, {-1, 0x77, true}};
  for (const Case& c : cases) {
    handled = c.handled;
    // The fake's count accumulates over the cases, so the difference across one call is what tells
    // whether this message was passed on.
    const size_t before = def.count();
    EXPECT_EQ(window_proc(wm::kWmChar, 'x', 7), c.result) << c.handled;
    EXPECT_EQ(def.count() - before, c.passed_on ? 1u : 0u) << c.handled;
  }
  // The handler gets the message, a code word set to 0, wParam and lParam.
  ASSERT_EQ(handler_args.size(), 5u);
  EXPECT_EQ(handler_args[0], (HandlerCall{wm::kWmChar, 0, 'x', 7}));
}

TEST_F(MainWindowTest, DestroyWhileAScreenRunsGoesToTheHandlerFirst) {
  have_window();
  state = 3;
  handled = 1;
  // Runs inside the handler, so these checks prove that neither the quit flag nor WM_QUIT is set
  // until the handler has returned.
  on_handler = [this](GuestContext& c, uint32_t, uint32_t) {
    EXPECT_EQ(c.read32(kQuitFlag), 0u);
    EXPECT_TRUE(queue().empty());
  };
  EXPECT_EQ(window_proc(wm::kWmDestroy), 1u);
  EXPECT_EQ(events, (std::vector<std::string>{"Game 2", "PostQuitMessage"}));
  EXPECT_EQ(ctx.read32(kQuitFlag), 1u);
  EXPECT_EQ(queue().back().message, wm::kWmQuit);
}

TEST_F(MainWindowTest, CodesOfTheScreensWithFixedChanges) {
  // WM_DESTROY shows whether the common tail ran after the change: there
  // it queues WM_QUIT; the screens that answer 1 at once skip it.
  struct Case {
    // The steps list what follows the handler's own log entry, without the tail's PostQuitMessage.
    int32_t state, code;
    std::vector<std::string> steps;
    bool at_once;  // returns 1 without the tail
  };
  // The order of the steps differs by screen: for code 16, state 1 calls ClearTurnScreenActive
  // before RequestScreen and state 4 after it. The requested code can differ too: state 2 answers
  // code 16 by requesting 7.
  const Case cases[] = {
      {1, 3, {"LeaveLobbyScreen"}, true},
      {1, 16, {"LeaveLobbyScreen", "ClearTurnScreenActive", "RequestScreen 16", "SwitchScreen"}, true},
      {1, 4, {}, false},
      {2, 4, {"LeavePrepScreen", "RequestScreen 4", "SwitchScreen"}, true},
      {2, 16, {"LeavePrepScreen", "RequestScreen 7", "SwitchScreen"}, true},
      {2, 3, {}, false},
      {4, 4, {"LeaveResultScreen", "RequestScreen 4", "SwitchScreen"}, false},
      {4, 16, {"LeaveResultScreen", "RequestScreen 16", "ClearTurnScreenActive", "SwitchScreen"}, false},
      {4, 7, {}, false},
      {8, 4, {"LeavePasswordScreen", "RequestScreen 4", "SwitchScreen"}, true},
      {8, 7, {"LeavePasswordScreen", "RequestScreen 7", "SwitchScreen"}, true},
      {8, 11, {"LeavePasswordScreen", "RequestScreen 11", "SwitchScreen"}, true},
      {8, 16, {}, false},
  };
  have_window();
  // With the answer 2 the tail returns 0 and does not call DefWindowProcA, so PostQuitMessage is
  // the last event whenever the tail has run.
  handled = 2;
  for (const Case& c : cases) {
    state = c.state;
    next_code = c.code;
    plant32(kQuitFlag, 0);
    queue().clear();
    events.clear();
    const uint32_t result = window_proc(wm::kWmDestroy);
    std::vector<std::string> steps(events.begin() + 1, events.end());  // after the handler
    // Taking the tail's entry off leaves just the screen change, so both kinds of case compare
    // against the same list.
    if (!c.at_once) {
      ASSERT_FALSE(steps.empty());
      EXPECT_EQ(steps.back(), "PostQuitMessage") << c.state << "/" << c.code;
      steps.pop_back();
    }
    EXPECT_EQ(steps, c.steps) << c.state << "/" << c.code;
    EXPECT_EQ(result, c.at_once ? 1u : 0u) << c.state << "/" << c.code;
    EXPECT_EQ(queue().empty(), c.at_once) << c.state << "/" << c.code;
    // Only the network session's quit code and the tail set the quit flag.
    EXPECT_EQ(ctx.read32(kQuitFlag), c.at_once && c.code != 3 ? 0u : 1u) << c.state << "/" << c.code;
  }
}

TEST_F(MainWindowTest, CodesOfTheScreensWithSwitchTablesFollowTheCaseBodies) {
  // Each case table lists its bodies out of code order, with the way on to
  // the common tail as the highest address; a code's byte names an entry.
  struct Screen {
    // One screen whose codes go through two tables: a byte for each code from first to last picks
    // an entry, and the entry holds the address of the case body. With at_once set, a body returns
    // 1 without the tail.
    int32_t state;
    const char* leave;
    uint32_t bytes, cases;
    int32_t first, last;
    std::vector<std::vector<std::string>> bodies;  // in code order, after the leave routine
    bool at_once;
  };
  const Screen screens[] = {
      {3, "LeaveGameScreen", kGameCodeBytes, kGameCaseTable, 4, 17,
       {{"LeaveGameScreen", "RequestScreen 11"}, {"LeaveGameScreen", "RequestScreen 17"},
        {"LeaveGameScreen", "RequestScreen 4"}, {"LeaveGameScreen", "RequestScreen 9"},
        {"LeaveGameScreen", "RequestScreen 16"}},
       false},
      {6, "LeaveTurnScreen", kTurnCodeBytes, kTurnCaseTable, 4, 17,
       {{"LeaveTurnScreen", "RequestScreen 17"}, {"LeaveTurnScreen", "RequestScreen 9"},
        {"LeaveTurnScreen", "RequestScreen 7"}, {"LeaveTurnScreen", "RequestScreen 5"},
        {"LeaveTurnScreen", "RequestScreen 4"}},
       true},
      {5, "LeaveSaveMenu", kSaveMenuCodeBytes, kSaveMenuCaseTable, 4, 21,
       {{"LeaveSaveMenu", "RequestScreen 10"},
        {"LeaveSaveMenu", "LeaveLobbyScreen", "RequestScreen 16"},
        {"LeaveSaveMenu", "RequestScreen 4"},
        {"LeaveSaveMenu", "LeaveLobbyScreen", "RequestScreen 7"},
        {"LeaveSaveMenu", "LeaveGameScreen", "RequestScreen 7"},
        {"LeaveSaveMenu", "LeaveGameScreen", "RequestScreen 5"},
        {"LeaveSaveMenu", "LeaveLobbyScreen", "RequestScreen 5"},
        {"LeaveSaveMenu", "LeaveResultScreen", "RequestScreen 5"},
        {"LeaveSaveMenu", "LeaveResultScreen", "RequestScreen 7"}},
       true},
  };
  have_window();
  handled = 2;
  for (const Screen& s : screens) {
    const auto bodies = static_cast<uint32_t>(s.bodies.size());
    // Entry e holds body (e + 3) mod (bodies + 1); the tail is body `bodies`.
    for (uint32_t e = 0; e <= bodies; ++e) plant32(s.cases + 4 * e, 0x44a600u + 0x10 * ((e + 3) % (bodies + 1)));
    state = s.state;
    // Goes one code past each end of the range; those two codes must reach the tail without a byte
    // planted for them.
    for (int32_t code = s.first - 1; code <= s.last + 1; ++code) {
      const bool in_range = code >= s.first && code <= s.last;
      uint32_t body = bodies;  // the tail
      if (in_range) {
        // Entries repeat in a cycle, so every body and the tail are reached. In state 3, code 4
        // gets entry 0 and so body 3, which requests 9; code 9 gets entry 5 and body 2, which
        // requests 4.
        const auto entry = static_cast<uint32_t>(code - s.first) % (bodies + 1);
        plant8(s.bytes + static_cast<uint32_t>(code - s.first), static_cast<uint8_t>(entry));
        body = (entry + 3) % (bodies + 1);
      }
      next_code = code;
      queue().clear();
      events.clear();
      const uint32_t result = window_proc(wm::kWmDestroy);
      std::vector<std::string> steps(events.begin() + 1, events.end());
      std::vector<std::string> expected;
      if (body < bodies) {
        expected = s.bodies[body];
        expected.push_back("SwitchScreen");
      }
      // The bodies of state 3 go on into the tail after switching, so there PostQuitMessage
      // follows SwitchScreen; in the other two screens only the tail entry gets there.
      const bool tail = body == bodies || !s.at_once;
      if (tail) expected.push_back("PostQuitMessage");
      EXPECT_EQ(steps, expected) << s.leave << " code " << code;
      EXPECT_EQ(result, tail ? 0u : 1u) << s.leave << " code " << code;
    }
  }
}

TEST_F(MainWindowTest, StatesWithoutAHandlerAndUnknownCases) {
  have_window();
  // A handler that ran would make the result 1, so the 0 below also shows that none did.
  handled = 1;
  for (int32_t s : {7, 0, 9, -3}) {
    state = s;
    EXPECT_EQ(window_proc(wm::kWmChar), 0u) << s;  // the emulated DefWindowProcA
  }
  EXPECT_TRUE(handler_args.empty());
  // Entry 2 belongs to state 3. The planted word is one above that state's real case address,
  // 0x44a7db, and the run must stop there instead of picking a nearby case.
  plant32(kStateCaseTable + 4 * 2, 0x44a7dc);
  state = 3;
  EXPECT_FATAL(window_proc(wm::kWmChar), "44a7dc");
}

// ---- the message loop ----

TEST_F(MainWindowTest, TheLoopHandlesWaitingMessagesBeforeFrames) {
  have_window();
  state = 3;
  int frames = 0;
  // The second frame posts WM_DESTROY, which the loop takes up before it would draw a third.
  stand_in(GameFrame, [&](GuestContext&) {
    log("frame");
    if (++frames == 2) recomp::post_message(ctx, wm::kWmDestroy, 0, 0);
    return 1;
  });
  plant32(kQuitFlag, 1);  // the loop starts with the flag cleared
  plant32(kAppActive, 0);
  recomp::post_message(ctx, wm::kWmKeyDown, 0x41, 0);
  recomp::post_message(ctx, wm::kWmChar, 'a', 0);
  run_message_loop(ctx, kMsg);
  std::vector<std::string> seen;
  // PeekMessageA is left out because the loop polls it repeatedly, and DefWindowProcA because the
  // handler's answer of 0 passes messages on to it.
  for (const std::string& e : events)
    if (e != "PeekMessageA" && e != "DefWindowProcA") seen.push_back(e);
  EXPECT_EQ(seen, (std::vector<std::string>{"TranslateMessage", "DispatchMessageA", "Game 256", "TranslateMessage",
                                            "DispatchMessageA", "Game 258", "frame", "frame", "TranslateMessage",
                                            "DispatchMessageA", "Game 2", "PostQuitMessage"}));
  EXPECT_EQ(calls_of("TranslateMessage")[0].arg(1), kMsg);
  EXPECT_EQ(calls_of("PeekMessageA")[0].arg(1), kMsg);
  EXPECT_EQ(calls_of("PeekMessageA")[0].arg(5), 1u);  // PM_REMOVE
  // The loop ends on the quit flag; WM_QUIT stays in the queue.
  ASSERT_EQ(queue().size(), 1u);
  EXPECT_EQ(queue()[0].message, wm::kWmQuit);
  // It was planted as 0 above, so the loop itself marks the application active.
  EXPECT_EQ(ctx.read32(kAppActive), 1u);
}

TEST_F(MainWindowTest, TheNetworkSessionsQuitCodeEndsTheLoopWithoutAMessage) {
  have_window();
  state = 1;
  int frames = 0;
  stand_in(GameFrame, [&](GuestContext&) {
    // The key posted in the third frame is handled before a fourth could start, so the count stays
    // at 3.
    if (++frames == 3) recomp::post_message(ctx, wm::kWmKeyDown, 0x1B, 0);
    return 1;
  });
  // Set from within the handler call, the code is stored for that same message. The handler's
  // answer is still 0 here, so code 3 takes effect without an answer of 1 or 2.
  on_handler = [this](GuestContext&, uint32_t, uint32_t) { next_code = 3; };
  run_message_loop(ctx, kMsg);
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(events.back(), "LeaveLobbyScreen");
  EXPECT_TRUE(queue().empty());
  EXPECT_TRUE(calls_of("PostQuitMessage").empty());
}

TEST_F(MainWindowTest, AnInactiveApplicationWaitsInsteadOfDrawing) {
  have_window();
  state = 2;
  int frames = 0, waits = 0;
  stand_in(GameFrame, [&](GuestContext& c) {
    ++frames;
    // Deactivation is posted during the first frame. The handler hook then stores 0 in kAppActive,
    // and the loop waits until the third wait posts the activation that brings it back to 1.
    if (frames == 1) recomp::post_message(c, wm::kWmActivateApp, 0, 0);
    if (frames == 2) c.write32(kQuitFlag, 1);
    return 1;
  });
  // The display's activation handling stores the state in AppActive.
  on_handler = [](GuestContext& c, uint32_t message, uint32_t wparam) {
    if (message == wm::kWmActivateApp) c.write32(kAppActive, wparam);
  };
  // Address 0x800 past the base is clear of the numbered recorders. WaitMessage takes no
  // arguments, so only the 4 bytes of return address come off the stack.
  install_function(kWindowRecorders + 0x800, [&](GuestContext& c) {
    log("WaitMessage");
    if (++waits == 3) recomp::post_message(c, wm::kWmActivateApp, 1, 0);
    c.eax = 1;
    c.esp += 4;
  });
  plant32(kWaitMessageSlot, kWindowRecorders + 0x800);
  run_message_loop(ctx, kMsg);
  EXPECT_EQ(frames, 2);
  EXPECT_EQ(waits, 3);
  std::vector<std::string> seen;
  for (const std::string& e : events)
    if (e == "WaitMessage" || e.rfind("Prep", 0) == 0) seen.push_back(e);
  // Message 28 is WM_ACTIVATEAPP, 0x1C: once for the deactivation before the waits and once for
  // the activation after them.
  EXPECT_EQ(seen, (std::vector<std::string>{"Prep 28", "WaitMessage", "WaitMessage", "WaitMessage", "Prep 28"}));
}

}  // namespace
}  // namespace game::exe::test
