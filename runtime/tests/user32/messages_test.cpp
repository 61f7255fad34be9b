// The message queue, the pump's order of work, and the window functions that
// reach the game's window procedure.
#include <string>

#include "dsound/audio.h"
#include "host/script.h"
#include "video/video.h"
#include "input_test.h"

namespace {
using namespace recomp;
using namespace recomp::input_test;

constexpr uint32_t kWndProc = 0x00401000;
// Same address as the fixture's kOut. The window class lies 0x100 higher, so writing a MSG can't
// overwrite it.
constexpr uint32_t kMsg = kScratch;              // a 28-byte MSG
constexpr uint32_t kWndClass = kScratch + 0x100;  // a WNDCLASSA

class MessageTest : public InputTest {
 protected:
  // Replaces the environment for the whole test: RECOMP_HEADLESS is set and every other variable
  // reads as unset, whatever the machine running the tests has. The base fixture's destructor
  // resets all hooks, so nothing is undone here.
  MessageTest() {
    // No window opens in these tests.
    sys::hooks().get_env = [](const std::string& name) -> std::optional<std::string> {
      if (name == "RECOMP_HEADLESS") return std::string();
      return std::nullopt;
    };
  }

  // Plants a fake procedure's address in the class's procedure field, at offset 4, and registers
  // the class. The fake pops 16 bytes, the four stdcall arguments of a window procedure. Call it
  // before create_window() if the procedure should get WM_CREATE. The style at offset 0 isn't
  // touched, so a test can plant it beforehand.
  testkit::Fake& register_window_proc(uint32_t result = 0) {
    testkit::Fake& proc = fake(kWndProc).returns(result).pops(16);
    plant32(kWndClass + 4, kWndProc);
    EXPECT_EQ(user32("RegisterClassA", kWndClass), 1u);
    return proc;
  }
  // The (message, wParam, lParam) of each call the procedure got, with the
  // hwnd it was given.
  static std::vector<std::pair<uint32_t, QueuedMessage>> seen(const testkit::Fake& proc) {
    std::vector<std::pair<uint32_t, QueuedMessage>> out;
    for (const auto& c : proc.calls()) out.push_back({c.arg(1), {c.arg(2), c.arg(3), c.arg(4)}});
    return out;
  }
  // The last argument is 1 (PM_REMOVE) to take the message off the queue and 0 to leave it there.
  // The zeros before it ask for no window or message filter.
  uint32_t peek(bool remove) { return user32("PeekMessageA", kMsg, 0u, 0u, 0u, remove ? 1u : 0u); }
  // Reads message, wParam and lParam at offsets 4, 8 and 12 of the MSG. The window at 0, the time
  // at 16 and the cursor at 20 and 24 are left to the test that needs them.
  QueuedMessage msg() { return {ctx.read32(kMsg + 4), ctx.read32(kMsg + 8), ctx.read32(kMsg + 12)}; }
  uint32_t create_window() { return user32("CreateWindowExA", 0u, 0u, 0u, 0u, 0u, 0u, 640u, 480u, 0u, 0u, 0u, 0u); }
};

TEST_F(MessageTest, PumpRunsItsStepsInOrderAndLeavesTheMsgAloneWhenEmpty) {
  std::string order;
  pump_steps().script = [&](GuestContext&) { order += "script "; };
  pump_steps().present = [&](GuestContext&) { order += "present "; };
  pump_steps().gamepad = [&](GuestContext&) { order += "gamepad "; };
  pump_steps().mix_audio = [&](GuestContext&) { order += "audio "; };
  // A fill pattern that shows any write: with no message to hand out, all 28 bytes must keep it.
  guest_fill(ctx, kMsg, 0xCC, 28);
  EXPECT_EQ(peek(true), 0u);
  EXPECT_EQ(order, "script present gamepad audio ");
  for (uint32_t i = 0; i < 28; ++i) EXPECT_EQ(ctx.read8(kMsg + i), 0xCC) << i;
}

TEST_F(MessageTest, AMessagePostedWhilePresentingIsHandedOutByTheSameCall) {
  // The message enters the queue during the pump, so the call finds it only if it looks at the
  // queue after its steps have run.
  pump_steps().present = [](GuestContext& c) { post_message(c, kWmKeyDown, 65, 0); };
  EXPECT_EQ(peek(true), 1u);
  EXPECT_EQ(msg(), (QueuedMessage{kWmKeyDown, 65, 0}));
}

TEST_F(MessageTest, PeekWithoutRemoveKeepsTheFrontMessage) {
  post_message(ctx, kWmPaint, 0, 0);
  post_message(ctx, kWmKeyDown, 27, 0);
  // Repeated peeks must give the same front message; neither the look nor the pump before it may
  // move the queue on.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(peek(false), 1u);
    EXPECT_EQ(msg().message, kWmPaint);
  }
  ASSERT_EQ(peek(true), 1u);
  EXPECT_EQ(msg().message, kWmPaint);
  ASSERT_EQ(peek(true), 1u);
  EXPECT_EQ(msg(), (QueuedMessage{kWmKeyDown, 27, 0}));
  EXPECT_EQ(peek(true), 0u);
}

TEST_F(MessageTest, TheMsgCarriesWindowTimeAndTheCursorOfThePump) {
  const uint32_t window = create_window();
  post_message(ctx, kWmMouseMove, 0, 10 | 20 << 16);
  host().mouse.x = 300;  // moved after the message was posted
  host().mouse.y = 200;
  // 1000.999999 ms after the start set by the fixture. The MSG time must read 1000: fractions of a
  // millisecond are cut off, not rounded.
  now += 1'000 * kMs + 999'999;
  guest_fill(ctx, kMsg, 0xCC, 28);
  ASSERT_EQ(peek(true), 1u);
  EXPECT_EQ(ctx.read32(kMsg + 0), window);
  EXPECT_EQ(msg(), (QueuedMessage{kWmMouseMove, 0, 10 | 20 << 16}));
  EXPECT_EQ(ctx.read32(kMsg + 16), 1000u);
  // The cursor fields hold where the mouse is now, 300 and 200, while lParam keeps the 10 and 20
  // of the moment of posting.
  EXPECT_EQ(ctx.read32(kMsg + 20), 300u);
  EXPECT_EQ(ctx.read32(kMsg + 24), 200u);
  // A start set after the clock's reading: no time has passed yet.
  host().clocks.start_ns = now + kMs;
  post_message(ctx, kWmPaint, 0, 0);
  ASSERT_EQ(peek(true), 1u);
  // The clock reads 1 ms before the start; a plain unsigned difference would wrap to a huge time
  // instead of 0.
  EXPECT_EQ(ctx.read32(kMsg + 16), 0u);
}

// WM_QUIT is still written to the MSG, with the exit code in wParam, and taken off the queue. Only
// the return value 0 tells the caller's loop to end.
TEST_F(MessageTest, GetMessageAReturnsZeroForQuit) {
  EXPECT_EQ(user32("PostQuitMessage", 3u), 0u);
  EXPECT_EQ(user32("GetMessageA", kMsg, 0u, 0u, 0u), 0u);
  EXPECT_EQ(msg(), (QueuedMessage{kWmQuit, 3, 0}));
  EXPECT_TRUE(message_queue(host()).entries.empty());
}

TEST_F(MessageTest, GetMessageAWaitsInMillisecondSleepsCountedAsIdle) {
  int pumps = 0;
  // Pumps one and two find nothing and are each followed by a 1 ms sleep; the third posts the
  // paint message. That makes two sleeps and 2 ms of idle time. The fake sleep moves the clock on,
  // so the test doesn't really wait.
  pump_steps().present = [&](GuestContext& c) {
    if (++pumps == 3) post_message(c, kWmPaint, 0, 0);
  };
  const uint64_t idle = host().clocks.idle_total_ns;
  EXPECT_EQ(user32("GetMessageA", kMsg, 0u, 0u, 0u), 1u);
  EXPECT_EQ(pumps, 3);
  EXPECT_EQ(slept, (std::vector<uint64_t>{kMs, kMs}));
  EXPECT_EQ(host().clocks.idle_total_ns - idle, 2 * kMs);
  EXPECT_EQ(msg().message, kWmPaint);
}

TEST_F(MessageTest, WaitMessageSleepsWithoutPumpingOrCountingIdle) {
  int pumps = 0;
  pump_steps().script = [&](GuestContext&) { ++pumps; };
  EXPECT_EQ(user32("WaitMessage"), 1u);
  EXPECT_EQ(pumps, 0);
  EXPECT_EQ(slept, (std::vector<uint64_t>{kMs}));
  EXPECT_EQ(host().clocks.idle_total_ns, 0u);
}

// No class is registered here, so there is no procedure address to call. Dispatching and sending
// answer 0, yet destroying the main window still succeeds.
TEST_F(MessageTest, WithoutAWindowProcedureNothingIsCalled) {
  const uint32_t window = create_window();
  plant_dwords(kMsg, {window, kWmPaint, 0, 0});
  EXPECT_EQ(user32("DispatchMessageA", kMsg), 0u);
  EXPECT_EQ(user32("SendMessageA", window, kWmPaint, 0u, 0u), 0u);
  EXPECT_EQ(user32("DestroyWindow", window), 1u);
}

TEST_F(MessageTest, DispatchUsesTheMainWindowWhateverTheMsgSays) {
  testkit::Fake& proc = register_window_proc(0x77);
  const uint32_t window = create_window();
  // The procedure may use every register it likes; the runtime gives the
  // game back its own.
  proc.does([](GuestContext& c) { c.ebx = c.esi = c.edi = c.ebp = 0xBAD; });
  // These four registers belong to the caller under stdcall. They get distinct values so that a
  // lost or swapped one shows after the procedure has overwritten them all.
  ctx.ebx = 1, ctx.esi = 2, ctx.edi = 3, ctx.ebp = 4;
  // The MSG names window 0, but the procedure must be given the main window's handle.
  plant_dwords(kMsg, {0, kWmKeyDown, 65, 0x1234});
  EXPECT_EQ(user32("DispatchMessageA", kMsg), 0x77u);  // the fixture checks the registers
  ASSERT_EQ(proc.count(), 2u);                         // WM_CREATE, then the message
  EXPECT_EQ(seen(proc).back(), (std::pair<uint32_t, QueuedMessage>{window, {kWmKeyDown, 65, 0x1234}}));
  EXPECT_EQ(proc.last().return_address, 0u);
}

TEST_F(MessageTest, SendMessageReachesOnlyTheMainWindow) {
  testkit::Fake& proc = register_window_proc(5);
  const uint32_t window = create_window();
  EXPECT_EQ(user32("SendMessageA", window + 4, kWmPaint, 1u, 2u), 0u);
  EXPECT_EQ(user32("SendMessageA", window, kWmPaint, 1u, 2u), 5u);
  EXPECT_EQ(seen(proc).back(), (std::pair<uint32_t, QueuedMessage>{window, {kWmPaint, 1, 2}}));
  // WM_CREATE and the one message sent to the main window; the one for window + 4 never reached
  // the procedure.
  EXPECT_EQ(proc.count(), 2u);
}

TEST_F(MessageTest, OnlyTheFirstWindowIsCreatedForReal) {
  testkit::Fake& proc = register_window_proc();
  // The 64 bytes whose address WM_CREATE passes as lParam. Filling them first proves that the
  // runtime clears them and that they weren't zero merely because nothing had used them.
  guest_fill(ctx, 0x7FFC0000, 0xCC, 64);
  const uint32_t first = create_window();
  EXPECT_EQ(host().main_window, first);
  EXPECT_EQ(seen(proc), (std::vector<std::pair<uint32_t, QueuedMessage>>{{first, {kWmCreate, 0, 0x7FFC0000}}}));
  for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(ctx.read8(0x7FFC0000 + i), 0) << i;
  EXPECT_EQ(host().video, nullptr);  // headless

  // Later windows still get a handle of their own, 4 higher, but the main window stays the first
  // one and the procedure hears nothing.
  EXPECT_EQ(create_window(), first + 4);
  EXPECT_EQ(host().main_window, first);
  EXPECT_EQ(proc.count(), 1u);
}

TEST_F(MessageTest, ShowWindowActivatesTheMainWindowOnce) {
  testkit::Fake& proc = register_window_proc();
  const uint32_t window = create_window();
  EXPECT_EQ(user32("ShowWindow", window + 4, 1u), 0u);  // not the main window
  EXPECT_EQ(user32("ShowWindow", window, 1u), 0u);
  EXPECT_EQ(user32("ShowWindow", window, 1u), 0u);
  // One run of show and activation messages, in this order, although the window was shown twice:
  // the second call sends none.
  EXPECT_EQ(seen(proc), (std::vector<std::pair<uint32_t, QueuedMessage>>{{window, {kWmCreate, 0, 0x7FFC0000}},
                                                                          {window, {kWmShowWindow, 1, 0}},
                                                                          {window, {kWmActivateApp, 1, 0}},
                                                                          {window, {kWmActivate, 1, 0}},
                                                                          {window, {kWmSetFocus, 0, 0}}}));
}

TEST_F(MessageTest, AProcedureThatUnregistersStopsTheRemainingMessages) {
  testkit::Fake& proc = register_window_proc();
  const uint32_t window = create_window();
  proc.does([](GuestContext& c) {
    // On entry esp points at the return address, esp + 4 at the window and esp + 8 at the message.
    // Clearing the procedure in the middle of the sequence must drop WM_ACTIVATE and WM_SETFOCUS,
    // so the address has to be looked up again before each message.
    if (c.read32(c.esp + 8) == kWmActivateApp) message_queue(*c.host).window_proc = 0;
  });
  user32("ShowWindow", window, 1u);
  EXPECT_EQ(proc.count(), 3u);  // WM_CREATE, WM_SHOWWINDOW, WM_ACTIVATEAPP
}

TEST_F(MessageTest, DestroyWindowSendsItsTwoMessagesEveryTime) {
  testkit::Fake& proc = register_window_proc();
  // Before the main window exists, handle 0 names no window to destroy.
  EXPECT_EQ(user32("DestroyWindow", 0u), 0u);
  const uint32_t window = create_window();
  EXPECT_EQ(user32("DestroyWindow", window + 4), 0u);
  EXPECT_EQ(user32("DestroyWindow", window), 1u);
  EXPECT_EQ(user32("DestroyWindow", window), 1u);
  EXPECT_EQ(seen(proc), (std::vector<std::pair<uint32_t, QueuedMessage>>{{window, {kWmCreate, 0, 0x7FFC0000}},
                                                                          {window, {kWmDestroy, 0, 0}},
                                                                          {window, {kWmNcDestroy, 0, 0}},
                                                                          {window, {kWmDestroy, 0, 0}},
                                                                          {window, {kWmNcDestroy, 0, 0}}}));
  // The main window's handle outlives its destruction, which is why the second DestroyWindow finds
  // it and sends the pair again.
  EXPECT_EQ(host().main_window, window);
}

// The paint message is posted to the queue and not sent to the procedure, and handle 0 is accepted
// as well.
TEST_F(MessageTest, UpdateWindowPostsPaintForAnyHandle) {
  EXPECT_EQ(user32("UpdateWindow", 0u), 1u);
  EXPECT_EQ(drain(), (std::vector<QueuedMessage>{{kWmPaint, 0, 0}}));
}

TEST_F(MessageTest, TheQueueKeepsEveryMessageInOrder) {
  // The running number in wParam makes a dropped, merged or reordered message visible.
  for (uint32_t i = 0; i < 5000; ++i) post_message(ctx, kWmChar, i, 0);
  const std::vector<QueuedMessage> all = drain();
  ASSERT_EQ(all.size(), 5000u);
  for (uint32_t i = 0; i < 5000; ++i) ASSERT_EQ(all[i].wparam, i);
}

}  // namespace

namespace {

// ---- double clicks ----

struct Press {
  uint32_t message;
  uint32_t after_ms;  // since the press before
  uint32_t x, y;
};
// A row of presses and what they turn into. Each row sets its own class style, because double
// clicks are made only for classes with kCsDblClks.
struct DoubleClickCase {
  const char* name;
  uint32_t class_style;
  std::vector<Press> presses;
  std::vector<uint32_t> queued;  // the message each press became
};

class DoubleClickTest : public MessageTest {
 protected:
  // Registers a class with the row's style, posts the presses at their times and returns the
  // queued messages. The style has to be in guest memory before RegisterClassA is called, and the
  // clock has to move before each post. The queue is read directly, without a pump, so a press
  // must already have become a double click when it was posted.
  std::vector<uint32_t> press_all(const DoubleClickCase& c) {
    plant32(kWndClass + 0, c.class_style);
    register_window_proc();
    for (const Press& p : c.presses) {
      now += p.after_ms * kMs;
      post_message(ctx, p.message, p.message == kWmRButtonDown ? 2 : 1, p.x | p.y << 16);
    }
    std::vector<uint32_t> out;
    for (const QueuedMessage& m : drain()) {
      out.push_back(m.message);
      // Turning a press into a double click must leave its wParam alone: 2 for the right button, 1
      // for the left.
      EXPECT_EQ(m.wparam, m.message == kWmRButtonDown || m.message == kWmRButtonDblClk ? 2u : 1u);
    }
    return out;
  }
};

TEST_F(DoubleClickTest, ASecondPressCloseInTimeAndPlaceIsADoubleClick) {
  constexpr uint32_t L = kWmLButtonDown, R = kWmRButtonDown, LD = kWmLButtonDblClk, RD = kWmRButtonDblClk;
  // From a first press at (100, 100) the second counts for x and y from 98 to 101; 97 and 102 are
  // too far. A gap of 500 ms still counts, 501 doesn't. A press that comes too late starts a new
  // pair, so the one 500 ms after it is a double click. A completed pair is used up: four quick
  // presses give L, LD, L, LD.
  const DoubleClickCase cases[] = {
      {"left twice", kCsDblClks, {{L, 0, 100, 100}, {L, 0, 100, 100}}, {L, LD}},
      {"right twice", kCsDblClks, {{R, 0, 100, 100}, {R, 500, 100, 100}}, {R, RD}},
      {"other button", kCsDblClks, {{L, 0, 100, 100}, {R, 10, 100, 100}, {R, 10, 100, 100}}, {L, R, RD}},
      {"too late", kCsDblClks, {{L, 0, 100, 100}, {L, 501, 100, 100}, {L, 500, 100, 100}}, {L, L, LD}},
      {"rectangle edges", kCsDblClks, {{L, 0, 100, 100}, {L, 0, 98, 101}}, {L, LD}},
      {"too far right", kCsDblClks, {{L, 0, 100, 100}, {L, 0, 102, 100}}, {L, L}},
      {"too far up", kCsDblClks, {{L, 0, 100, 100}, {L, 0, 100, 97}}, {L, L}},
      {"too far down", kCsDblClks, {{L, 0, 100, 100}, {L, 0, 100, 102}}, {L, L}},
      {"too far left", kCsDblClks, {{L, 0, 100, 100}, {L, 0, 97, 100}}, {L, L}},
      {"the other edges", kCsDblClks, {{L, 0, 100, 100}, {L, 0, 101, 98}}, {L, LD}},
      {"third press", kCsDblClks, {{L, 0, 5, 5}, {L, 0, 5, 5}, {L, 0, 5, 5}, {L, 0, 5, 5}}, {L, LD, L, LD}},
      {"class without the style", 0x3, {{L, 0, 100, 100}, {L, 0, 100, 100}}, {L, L}},
  };
  for (const DoubleClickCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Otherwise a row's last press could pair with the next row's first. "too far right" ends with
    // a single press at (102, 100), and the next row starts 0 ms later at (100, 100), within reach
    // of it.
    message_queue(host()).last_press = {};
    EXPECT_EQ(press_all(c), c.queued);
  }
}

TEST_F(DoubleClickTest, ReleasesMovesAndKeysLeaveTheFirstPressStanding) {
  plant32(kWndClass + 0, kCsDblClks);
  register_window_proc();
  post_message(ctx, kWmLButtonDown, 1, 7 | 8 << 16);
  post_message(ctx, kWmLButtonUp, 0, 7 | 8 << 16);
  // Only the places of the two presses are compared, so moving far away and back between them
  // doesn't matter.
  post_message(ctx, kWmMouseMove, 0, 300 | 300 << 16);
  post_message(ctx, kWmKeyDown, 65, 0);
  now += 200 * kMs;
  post_message(ctx, kWmLButtonDown, 1, 7 | 8 << 16);
  EXPECT_EQ(drain().back(), (QueuedMessage{kWmLButtonDblClk, 1, 7 | 8 << 16}));
}

TEST_F(DoubleClickTest, TheSecondButtonPressOfTheMouseIsQueuedAsADoubleClickButFeedsDirectInputAsAPress) {
  plant32(kWndClass + 0, kCsDblClks);
  register_window_proc();
  give_window();
  host().mouse.x = 40, host().mouse.y = 50;
  // The events themselves carry x = 0 and y = 0; the position in lParam has to come from the
  // host's mouse state.
  const uint32_t at = 40 | 50 << 16;
  handle(button(true, 1));
  handle(button(false, 1));
  now += 100 * kMs;
  handle(button(true, 1));
  // Read before the button is released. DirectInput has no double clicks: the second press must
  // set the pressed bit and a fresh press time like the first.
  EXPECT_EQ(dik(kDikMouseLeft), 0x80);
  EXPECT_EQ(dinput_state(host()).press_times[kDikMouseLeft], now);
  handle(button(false, 1));
  EXPECT_EQ(drain(), (std::vector<QueuedMessage>{{kWmLButtonDown, 1, at},
                                                 {kWmLButtonUp, 0, at},
                                                 {kWmLButtonDblClk, 1, at},
                                                 {kWmLButtonUp, 0, at}}));
}

// The runtime's pump runs each of its own steps in its slot.
TEST(PumpStepsTest, TheDefaultStepsAreTheRuntimesOwn) {
  using Step = void (*)(GuestContext&);
  const PumpSteps steps = default_pump_steps();
  const std::pair<const std::function<void(GuestContext&)>*, Step> slots[] = {
      {&steps.script, script_step},
      {&steps.present, present_frame},
      {&steps.gamepad, gamepad_move_mouse},
      {&steps.mix_audio, mix_audio},
  };
  for (const auto& [slot, own] : slots) {
    // target() gives null unless the std::function holds exactly this function pointer type, so a
    // step wrapped in a lambda would stop at the assertion. The pointers are then compared to
    // catch two steps swapped between slots.
    const Step* held = slot->target<Step>();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(*held, own);
  }
}

}  // namespace
