// The gamepad as mouse and keyboard: stick motion integrated over a fake
// clock, the triggers' hysteresis, and the buttons' messages.
#include "../user32/input_test.h"
#include "kernel32/kernel32.h"

namespace {
using namespace recomp;
using namespace recomp::input_test;

constexpr uint64_t kStep = 15'625'000;  // 1/64 s: exact in single precision

class GamepadTest : public InputTest {
 protected:
  // Runs the stick motion `steps` times, 1/64 s apart.
  void pump_for(int steps) {
    for (int i = 0; i < steps; ++i) {
      now += kStep;
      gamepad_move_mouse(ctx);
    }
  }
  void place(int32_t x, int32_t y) {
    host().mouse.x = x;
    host().mouse.y = y;
  }
  GamepadState& pad() { return gamepad_state(host()); }
};

TEST_F(GamepadTest, StickSpeedsFollowTheResponseCurve) {
  struct Case {
    const char* name;
    int stick;  // 0 left x, 2 right x
    float value;
    int32_t want_min, want_max;  // pixels after one second
  } cases[] = {
      {"left stick full", 0, 1.0f, 420, 420},
      {"left stick full back", 0, -1.0f, -420, -420},
      {"right stick full", 2, 1.0f, 90, 90},
      {"left stick half: response 0.25", 0, 0.59f, 104, 105},
      {"dead zone", 0, 0.18f, 0, 0},
      {"dead zone back", 2, -0.18f, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t start = c.value < 0 ? 530 : 110;
    place(start, 240);
    pad() = GamepadState{};
    pad().last_motion_ns = now;
    pad().sticks[c.stick] = c.value;
    pump_for(64);
    EXPECT_GE(host().mouse.x - start, c.want_min);
    EXPECT_LE(host().mouse.x - start, c.want_max);
    EXPECT_EQ(host().mouse.y, 240);
  }
}

TEST_F(GamepadTest, ARestingOrTinyDeflectionPostsNothing) {
  pad().sticks[0] = 0.18f;
  pad().sticks[1] = -0.18f;
  pad().sticks[2] = 0.1f;
  pad().sticks[3] = 0.0f;
  pump_for(640);
  EXPECT_TRUE(drain().empty());
  EXPECT_EQ(host().mouse.x, 320);
  EXPECT_EQ(host().mouse.y, 240);
}

TEST_F(GamepadTest, SlowMotionAccumulatesToAWholePixel) {
  // Right stick y at a response of 0.01: 0.9 pixels a second.
  pad().sticks[3] = 0.18f + 0.1f * 0.82f;
  pump_for(64);
  EXPECT_EQ(host().mouse.y, 240);
  EXPECT_TRUE(drain().empty());
  pump_for(10);
  EXPECT_EQ(host().mouse.y, 241);
  EXPECT_EQ(drain(), (std::vector<QueuedMessage>{{kWmMouseMove, 0, 320 | 241 << 16}}));
}

TEST_F(GamepadTest, ALongPauseMovesByAtMostATenthOfASecond) {
  place(100, 100);
  pad().sticks[0] = 1.0f;
  now += 2'000 * kMs;
  gamepad_move_mouse(ctx);
  EXPECT_EQ(host().mouse.x, 142);
}

TEST_F(GamepadTest, UnderAScriptsClockMotionFollowsTheScriptsTime) {
  place(100, 100);
  pad().sticks[0] = 1.0f;
  pump_for(1);
  drain();
  pad().remainder_x = 0;
  const int32_t x = host().mouse.x;
  // The script's clock starts behind the last reading, and the host's time
  // that passes then is not the game's.
  start_scripted_clock(host(), 0);
  gamepad_move_mouse(ctx);
  now += 2'000 * kMs;
  gamepad_move_mouse(ctx);
  EXPECT_EQ(host().mouse.x, x);
  EXPECT_TRUE(drain().empty());
  guest_clock_moves(host(), kStep);
  gamepad_move_mouse(ctx);
  EXPECT_EQ(host().mouse.x, x + 6);  // 420 / 64 = 6.5625
}

TEST_F(GamepadTest, TheCursorStopsAtTheScreenEdges) {
  place(630, 5);
  pad().sticks[0] = 1.0f;
  pad().sticks[1] = -1.0f;
  pump_for(32);
  EXPECT_EQ(host().mouse.x, 639);
  EXPECT_EQ(host().mouse.y, 0);
  EXPECT_EQ(drain().back(), (QueuedMessage{kWmMouseMove, 0, 639}));
}

TEST_F(GamepadTest, MotionCarriesTheHeldButtonsInWParam) {
  gamepad_button(ctx, 0, true);
  drain();
  pad().sticks[0] = 1.0f;
  pump_for(1);
  EXPECT_EQ(drain(), (std::vector<QueuedMessage>{{kWmMouseMove, 1, 326 | 240 << 16}}));
}

TEST_F(GamepadTest, TriggersPressAndReleaseWithHysteresis) {
  place(10, 20);
  const uint32_t at = 10 | 20 << 16;
  for (float v : {0.0f, 0.4f, 0.6f, 0.35f, 0.25f}) post_gamepad_trigger(ctx, 4, v);
  EXPECT_EQ(drain(), (std::vector<QueuedMessage>{{kWmRButtonDown, 2, at}, {kWmRButtonUp, 0, at}}));
  // At the thresholds themselves: pressed at 0.5, still held at 0.3.
  for (float v : {0.5f, 0.3f}) post_gamepad_trigger(ctx, 5, v);
  EXPECT_EQ(drain(), (std::vector<QueuedMessage>{{kWmLButtonDown, 1, at}}));
  post_gamepad_trigger(ctx, 5, 0.29f);
  EXPECT_EQ(drain(), (std::vector<QueuedMessage>{{kWmLButtonUp, 0, at}}));
  post_gamepad_trigger(ctx, 6, 1.0f);  // no such axis
  EXPECT_TRUE(drain().empty());
}

TEST_F(GamepadTest, TriggersAndFaceButtonsShareTheButtonBits) {
  place(0, 0);
  gamepad_button(ctx, 1, true);         // east: right button, bit 2
  post_gamepad_trigger(ctx, 5, 1.0f);   // right trigger: left button, bit 1
  gamepad_button(ctx, 0, true);         // south: left button again
  post_gamepad_trigger(ctx, 5, 0.0f);   // releases the left button for both
  gamepad_button(ctx, 1, false);
  EXPECT_EQ(drain(), (std::vector<QueuedMessage>{{kWmRButtonDown, 2, 0},
                                                 {kWmLButtonDown, 3, 0},
                                                 {kWmLButtonDown, 3, 0},
                                                 {kWmLButtonUp, 2, 0},
                                                 {kWmRButtonUp, 0, 0}}));
  EXPECT_EQ(dik(kDikMouseRight), 0x80);  // released within 60 ms: still held for polls
}

TEST_F(GamepadTest, ButtonsGiveKeys) {
  struct Case {
    uint32_t button;
    std::optional<uint32_t> vk;
    std::optional<uint32_t> dik_code;
  } cases[] = {
      {6, 0x1B, 0x01},  // start: escape
      {11, 0x26, 0xC8}, {12, 0x28, 0xD0}, {13, 0x25, 0xCB}, {14, 0x27, 0xCD},
      {2, std::nullopt, std::nullopt}, {5, std::nullopt, std::nullopt}, {9, std::nullopt, std::nullopt},
      {15, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    gamepad_button(ctx, c.button, true);
    now += 100 * kMs;
    gamepad_button(ctx, c.button, false);
    if (c.vk) {
      EXPECT_EQ(drain(), (std::vector<QueuedMessage>{{kWmKeyDown, *c.vk, 0}, {kWmKeyUp, *c.vk, 0}}));
      EXPECT_EQ(dinput_state(host()).press_times.count(*c.dik_code), 1u);
    } else {
      EXPECT_TRUE(drain().empty());
    }
  }
}

TEST_F(GamepadTest, RightShoulderTogglesTheStatisticsOnlyWithAWindow) {
  set_gamepad_stats_toggle(video_toggle_stats);  // as the program start sets it
  gamepad_button(ctx, 10, true);  // no window yet: nothing
  EXPECT_TRUE(drain().empty());
  VideoState& video = give_window();
  const bool shown = video.stats_shown;
  gamepad_button(ctx, 10, true);
  gamepad_button(ctx, 10, false);
  EXPECT_NE(video.stats_shown, shown);
  EXPECT_TRUE(drain().empty());

  set_gamepad_stats_toggle(nullptr);  // without one the button does nothing
  gamepad_button(ctx, 10, true);
  EXPECT_NE(video.stats_shown, shown);
  EXPECT_TRUE(drain().empty());
}

}  // namespace
