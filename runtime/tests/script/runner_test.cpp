/*
 * Drives the script runner through its own step language: words are queued in the host's script
 * state, script_step works through them, and the tests check printed lines, posted messages and
 * host state. The fixture joins these together: run() queues and steps, step() steps again once
 * the fake clock has moved, take_messages() drains the queue. Words behind a wait or an ended run
 * stay pending and come first at the next step. Time moves only when a test adds to the clock or,
 * on a script's clock, shows game frames.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../ddraw/display_test.h"
#include "dsound/audio.h"
#include "dinput/dinput.h"
#include "dinput/gamepad.h"
#include "glide/glide.h"
#include "kernel32/kernel32.h"
#include "user32/messages.h"
#include "host/script.h"
#include "png_decode.h"
#include "temp_folder.h"
#include "script/screen_capture.h"

namespace recomp {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Carries the exit code out of the exit_process hook up to step(), which turns it into exit_code.
struct RunEnded {
  int code;
};

// The display fixture's fake clock and DirectDraw calls, a script of our
// own, pictures into a fresh folder, and the end of the run as an exception.
class RunnerTest : public display_test::DisplayTest {
 protected:
  RunnerTest() {
    // Throwing leaves script_step at the step that ended the run, so the process lives on and the
    // words behind that step can still be seen in pending.
    sys::hooks().exit_process = [](int code) { throw RunEnded{code}; };
    ScriptState& s = script();
    s.out_dir = folder.path();
    // Both times start at the fake clock's present value: no wait is open at the first step, and
    // the first "fps" report measures from here, so 50 flips two seconds later make 25.0 a second.
    s.wait_until_ns = s.last_fps_ns = now;
  }

  ScriptState& script() { return *host().script; }

  // Queues the steps and runs one pump's worth of them; the printed lines.
  std::string run(const std::string& steps) {
    std::istringstream words(steps);
    // Words are split at white space and appended behind whatever is still pending. A test that
    // left steps behind must clear them first, or they run ahead of its new ones.
    for (std::string word; words >> word;) script().pending.push_back(word);
    return step();
  }
  std::string step() {
    // Declared outside the try block so that lines printed before the run ended are still there to
    // return.
    testkit::CapturedOutput out;
    try {
      script_step(ctx);
    } catch (const RunEnded& end) {
      // Set only when the run ends and not cleared by a later step, so a test that goes on after
      // an ended run resets it itself.
      exit_code = end.code;
    }
    return out.text();
  }

  // Empties the queue as it reads it, so each call returns only what was posted since the last
  // one.
  std::vector<QueuedMessage> take_messages() {
    MessageQueue& queue = message_queue(host());
    std::vector<QueuedMessage> out(queue.entries.begin(), queue.entries.end());
    queue.entries.clear();
    return out;
  }

  // A 16-bit primary surface, all black; its pixel memory.
  uint32_t screen() {
    // The mode comes before the surface: the primary takes its format from it, here two bytes a
    // pixel, 640 by 480. The result is a guest address, to be used through ctx.
    set_mode(16);
    return pixels(primary(false));
  }

  testkit::TempFolder folder;
  // Empty as long as no step has ended the run; 0 after "quit", 3 after a failed "expect" or
  // "changed".
  std::optional<int> exit_code;
};

// ---- input ----

TEST_F(RunnerTest, InputStepsPostTheirMessages) {
  struct Case {
    const char* steps;
    std::vector<QueuedMessage> messages;
    int32_t x, y;  // the cursor afterwards
  };
  // Mouse messages pack the place into lParam, x in the low 16 bits and y in the high ones: 10 +
  // 20 * 65536 = 1310730.
  const uint32_t at_10_20 = 10 + 20 * 65536;
  // A coordinate that is missing, negative or no number ends up as 0. Key numbers are decimal:
  // "0x41" and 4294967296, which is 2^32, both give key 0. "key" adds a character message for 13,
  // 27 and 32 but not for 65, while "type" and "keyboard" add one for each character they send.
  // "type" drops both bytes of the accented letter and goes on with the Z.
  const Case cases[] = {
      {"move:10,20", {{kWmMouseMove, 0, at_10_20}}, 10, 20},
      {"move:+7", {{kWmMouseMove, 0, 7}}, 7, 0},
      {"click:10,20",
       {{kWmMouseMove, 0, at_10_20}, {kWmLButtonDown, 1, at_10_20}, {kWmLButtonUp, 0, at_10_20}},
       10, 20},
      {"click:33", {{kWmMouseMove, 0, 33}, {kWmLButtonDown, 1, 33}, {kWmLButtonUp, 0, 33}}, 33, 0},
      {"click:-5,x", {{kWmMouseMove, 0, 0}, {kWmLButtonDown, 1, 0}, {kWmLButtonUp, 0, 0}}, 0, 0},
      {"key:65", {{kWmKeyDown, 65, 0}, {kWmKeyUp, 65, 0}}, 320, 240},
      {"key:13", {{kWmKeyDown, 13, 0}, {kWmChar, 13, 0}, {kWmKeyUp, 13, 0}}, 320, 240},
      {"key:27", {{kWmKeyDown, 27, 0}, {kWmChar, 27, 0}, {kWmKeyUp, 27, 0}}, 320, 240},
      {"key:32", {{kWmKeyDown, 32, 0}, {kWmChar, 32, 0}, {kWmKeyUp, 32, 0}}, 320, 240},
      {"key:0x41", {{kWmKeyDown, 0, 0}, {kWmKeyUp, 0, 0}}, 320, 240},
      {"key:4294967296", {{kWmKeyDown, 0, 0}, {kWmKeyUp, 0, 0}}, 320, 240},
      {"type:a1",
       {{kWmKeyDown, 65, 0}, {kWmChar, 97, 0}, {kWmKeyUp, 65, 0}, {kWmKeyDown, 49, 0}, {kWmChar, 49, 0},
        {kWmKeyUp, 49, 0}},
       320, 240},
      {"type:\xC3\xA9Z", {{kWmKeyDown, 90, 0}, {kWmChar, 90, 0}, {kWmKeyUp, 90, 0}}, 320, 240},
      // the last small letter takes its capital's key; the characters on
      // either side of the small letters keep their own
      {"type:`z{",
       {{kWmKeyDown, 96, 0}, {kWmChar, 96, 0}, {kWmKeyUp, 96, 0}, {kWmKeyDown, 90, 0}, {kWmChar, 122, 0},
        {kWmKeyUp, 90, 0}, {kWmKeyDown, 123, 0}, {kWmChar, 123, 0}, {kWmKeyUp, 123, 0}},
       320, 240},
      // The keyboard's keys and text, shift held for the capital and the
      // shifted symbol; what a US keyboard has no key for is skipped.
      {"keyboard:Ab!\xC3\xA9",
       {{kWmKeyDown, 16, 0}, {kWmKeyDown, 65, 0}, {kWmChar, 65, 0}, {kWmKeyUp, 65, 0}, {kWmKeyUp, 16, 0},
        {kWmKeyDown, 66, 0}, {kWmChar, 98, 0}, {kWmKeyUp, 66, 0},
        {kWmKeyDown, 16, 0}, {kWmKeyDown, 49, 0}, {kWmChar, 33, 0}, {kWmKeyUp, 49, 0}, {kWmKeyUp, 16, 0}},
       320, 240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    // Put back before each case, so that steps without a place can be seen to leave the cursor at
    // 320, 240, and "move:+7" to set y to 0 instead of keeping 240.
    host().mouse.x = 320, host().mouse.y = 240;
    EXPECT_EQ(run(c.steps), "");
    EXPECT_EQ(take_messages(), c.messages);
    EXPECT_EQ(host().mouse.x, c.x);
    EXPECT_EQ(host().mouse.y, c.y);
  }
}

// A button held from "down" to "up": the moves between them carry it in
// their wParam, as do the other buttons' messages meanwhile; a step without
// a place presses where the cursor is.
TEST_F(RunnerTest, ButtonsHeldFromDownToUpDragTheMovesBetween) {
  const uint32_t at_300_200 = 300 + 200 * 65536, at_300_210 = 300 + 210 * 65536, at_5_6 = 5 + 6 * 65536;
  // In wParam left counts 1, right 2 and middle 0x10. A press already includes its own button and
  // a release no longer does: with right held, left down gives 3, then right up gives 1. A step
  // with a place posts a move first, even when the cursor is there already, as "up:left,5,6"
  // shows.
  run("down:right,300,200 move:300,210 down:left move:5,6 up:right up:left,5,6 move:7,8 down:middle up:middle");
  EXPECT_EQ(take_messages(), (std::vector<QueuedMessage>{{kWmMouseMove, 0, at_300_200},
                                                         {kWmRButtonDown, 2, at_300_200},
                                                         {kWmMouseMove, 2, at_300_210},
                                                         {kWmLButtonDown, 3, at_300_210},
                                                         {kWmMouseMove, 3, at_5_6},
                                                         {kWmRButtonUp, 1, at_5_6},
                                                         {kWmMouseMove, 1, at_5_6},
                                                         {kWmLButtonUp, 0, at_5_6},
                                                         {kWmMouseMove, 0, 7 + 8 * 65536},
                                                         {kWmMButtonDown, 0x10, 7 + 8 * 65536},
                                                         {kWmMButtonUp, 0, 7 + 8 * 65536}}));
  EXPECT_EQ(host().mouse.x, 7);
  EXPECT_EQ(host().mouse.y, 8);
  // An unknown button voids the whole step: there is no move to 1,1, and the next move has wParam
  // 0 because nothing is held.
  EXPECT_EQ(run("down:thumb,1,1 move:2,2"), "unknown mouse button: thumb\n");
  EXPECT_EQ(take_messages(), (std::vector<QueuedMessage>{{kWmMouseMove, 0, 2 + 2 * 65536}}));
}

// The game's window class asks for double clicks: two clicks on one place
// make one, unless a wait of more than the double-click time parts them.
TEST_F(RunnerTest, TwoClicksWithoutAWaitAreADoubleClick) {
  message_queue(host()).class_style = kCsDblClks;
  // Keeps the presses only, plain or double, and drains the queue like take_messages().
  const auto buttons = [&] {
    std::vector<uint32_t> out;
    for (const QueuedMessage& m : take_messages())
      if (m.message != kWmMouseMove && m.message != kWmLButtonUp) out.push_back(m.message);
    return out;
  };
  // The third click is a plain press again: a double click uses up its pair, so the third starts a
  // new one. The fourth could complete that pair, but comes 600 ms later and is plain too.
  run("click:5,5 click:5,5 click:5,5 wait:0.6 click:5,5");
  EXPECT_EQ(buttons(), (std::vector<uint32_t>{kWmLButtonDown, kWmLButtonDblClk, kWmLButtonDown}));
  now += 600 * display_test::kMs;
  step();
  EXPECT_EQ(buttons(), (std::vector<uint32_t>{kWmLButtonDown}));
}

TEST_F(RunnerTest, ThePumpHandsOutWhatItsStepsPosted) {
  // Queued directly, without step(), because message_pump itself has to run the steps.
  script().pending = {"click:5,6", "wait:1", "key:65"};
  // Guest address that receives the message in the 32-bit Win32 MSG layout: message at 4, wParam
  // at 8, lParam at 12, cursor x at 20 and y at 24.
  constexpr uint32_t kMsg = display_test::kScratch + 0x800;
  ASSERT_TRUE(message_pump(ctx, kMsg, true));
  EXPECT_EQ(ctx.read32(kMsg + 4), kWmMouseMove);
  EXPECT_EQ(ctx.read32(kMsg + 12), 5u + 6 * 65536);
  EXPECT_EQ(ctx.read32(kMsg + 20), 5u);  // the cursor the step placed
  EXPECT_EQ(ctx.read32(kMsg + 24), 6u);
  ASSERT_TRUE(message_pump(ctx, kMsg, true));
  EXPECT_EQ(ctx.read32(kMsg + 4), kWmLButtonDown);
  ASSERT_TRUE(message_pump(ctx, kMsg, true));
  EXPECT_EQ(ctx.read32(kMsg + 4), kWmLButtonUp);
  // With the queue drained and the wait still open, the pump reports no message instead of
  // blocking.
  EXPECT_FALSE(message_pump(ctx, kMsg, true));  // the key waits its second
  now += 1000 * display_test::kMs;
  ASSERT_TRUE(message_pump(ctx, kMsg, true));
  EXPECT_EQ(ctx.read32(kMsg + 4), kWmKeyDown);
  EXPECT_EQ(ctx.read32(kMsg + 8), 65u);
}

TEST_F(RunnerTest, PostedKeysAndButtonsAlsoReachDirectInput) {
  // DirectInput goes by keyboard scan codes, not by the message's key number, so key 65 has to
  // turn up as 0x1E. The mouse button is kept in the same table under a code of its own.
  run("click:1,1 key:65");
  const DInputState& input = dinput_state(host());
  EXPECT_TRUE(input.press_times.count(kDikMouseLeft));
  EXPECT_TRUE(input.press_times.count(0x1E));  // the A key
}

TEST_F(RunnerTest, GamepadStepsGoThroughTheGamepad) {
  host().mouse.x = 100, host().mouse.y = 50;
  // The left trigger is the right mouse button and the right trigger the left one, both at the
  // present cursor.
  EXPECT_EQ(run("trigger:lt"), "trigger lt at (100, 50)\n");
  const uint32_t at = 100 + 50 * 65536;
  EXPECT_EQ(take_messages(), (std::vector<QueuedMessage>{{kWmRButtonDown, 2, at}, {kWmRButtonUp, 0, at}}));
  EXPECT_EQ(run("trigger:rt"), "trigger rt at (100, 50)\n");
  EXPECT_EQ(take_messages(), (std::vector<QueuedMessage>{{kWmLButtonDown, 1, at}, {kWmLButtonUp, 0, at}}));

  // "start" sends key 27 without the character message that "key:27" adds. "east" is a right
  // click, and "pad" without a name is a left click whose line shows an empty name, hence the two
  // spaces.
  EXPECT_EQ(run("pad:start pad:east pad"), "pad start at (100, 50)\npad east at (100, 50)\npad  at (100, 50)\n");
  EXPECT_EQ(take_messages(),
            (std::vector<QueuedMessage>{{kWmKeyDown, 27, 0}, {kWmKeyUp, 27, 0}, {kWmRButtonDown, 2, at},
                                        {kWmRButtonUp, 0, at}, {kWmLButtonDown, 1, at}, {kWmLButtonUp, 0, at}}));

  // Sticks only change the gamepad's state and post nothing; a missing second axis is set to 0,
  // not left at its old value.
  run("stick:0.5,-1");
  EXPECT_EQ(gamepad_state(host()).sticks[0], 0.5f);
  EXPECT_EQ(gamepad_state(host()).sticks[1], -1.0f);
  run("stick:-0.25");
  EXPECT_EQ(gamepad_state(host()).sticks[0], -0.25f);
  EXPECT_EQ(gamepad_state(host()).sticks[1], 0.0f);
  EXPECT_TRUE(take_messages().empty());
}

// ---- order and time ----

TEST_F(RunnerTest, WaitHoldsTheStepsAfterItUntilItsTimeHasCome) {
  // A wait counts from the moment it runs, not from the script's start. After 500 ms, key 2, the
  // zero-length "wait:x" and key 3 all go in one step, and only then does the last wait begin its
  // one millisecond.
  EXPECT_EQ(run("key:1 wait:0.5 key:2 wait:x key:3 wait:+1e-3 key:4"), "");
  EXPECT_THAT(take_messages(), ElementsAre(QueuedMessage{kWmKeyDown, 1, 0}, QueuedMessage{kWmKeyUp, 1, 0}));

  now += 499 * display_test::kMs;
  step();
  EXPECT_TRUE(take_messages().empty());

  now += display_test::kMs;  // half a second after the wait ran; "wait:x" waits 0
  step();
  EXPECT_THAT(take_messages(), ElementsAre(QueuedMessage{kWmKeyDown, 2, 0}, QueuedMessage{kWmKeyUp, 2, 0},
                                           QueuedMessage{kWmKeyDown, 3, 0}, QueuedMessage{kWmKeyUp, 3, 0}));
  now += display_test::kMs;
  step();
  EXPECT_THAT(take_messages(), ElementsAre(QueuedMessage{kWmKeyDown, 4, 0}, QueuedMessage{kWmKeyUp, 4, 0}));
  EXPECT_TRUE(script().pending.empty());
  EXPECT_TRUE(sleeps.empty());  // the runner never sleeps
}

// On a script's clock a wait is the game's time: the host's passing moves
// nothing, the game's waiting and frames do; and the double-click time is
// the game's too. A "clock:" step after the start is only reported.
TEST_F(RunnerTest, OnAScriptsClockWaitsAndDoubleClicksGoByTheGamesTime) {
  message_queue(host()).class_style = kCsDblClks;
  start_scripted_clock(host(), 1000);
  // "clock:7" prints nothing yet because it still stands behind the open wait; its line comes from
  // the step that passes the wait.
  EXPECT_EQ(run("click:5,5 wait:0.05 click:5,5 clock:7"), "");
  EXPECT_EQ(take_messages().size(), 3u);
  // Five seconds of host time would both end the wait and be too long for a double click, if
  // either went by the host's clock.
  now += 5000 * display_test::kMs;
  step();
  EXPECT_TRUE(take_messages().empty());
  guest_frame_shown(host());
  guest_frame_shown(host());
  step();
  EXPECT_TRUE(take_messages().empty()) << "1/30 s of the game's time";
  // Two frames make 33.3 ms, short of the 50 ms asked for; the third makes exactly 50 ms and the
  // wait ends.
  guest_frame_shown(host());
  EXPECT_EQ(step(), "clock ignored: only the script's first step sets the clock\n");
  // 50 ms after the first click of the game's time: a double click.
  const std::vector<QueuedMessage> second = take_messages();
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(second[1].message, kWmLButtonDblClk);
}

TEST_F(RunnerTest, WaitsOutsideTheStepLanguageAreReportedAndSkipped) {
  for (const char* seconds : {"-1", "nan", "inf", "-inf", "1e300"}) {
    SCOPED_TRACE(seconds);
    // A refused wait drops only itself: the key behind it is sent in the same step, with no time
    // passing.
    EXPECT_EQ(run(std::string("wait:") + seconds + " key:9"),
              std::string("wait ignored: ") + seconds + " is no number of seconds to wait\n");
    // Key 9 brings a character message as well, so it posts three messages where key 1 posts two.
    EXPECT_EQ(take_messages().size(), 3u);
  }
  EXPECT_EQ(run("wait:-0 key:9"), "");  // minus zero is no wait at all
  EXPECT_EQ(take_messages().size(), 3u);
}

TEST_F(RunnerTest, QuitEndsTheRunAndNothingAfterItRuns) {
  EXPECT_EQ(run("key:1 quit key:2"), "the script ended the run\n");
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(take_messages().size(), 2u);
  // The ending step has left the queue, and what follows it stays there untouched.
  EXPECT_THAT(script().pending, ElementsAre("key:2"));
}

TEST_F(RunnerTest, SmallStepsChangeTheirSwitches) {
  host().script_answer = true;
  // Only the exact word "no" gives a negative answer; "No" and a bare "answer" both set it to
  // true.
  EXPECT_EQ(run("answer:no f9 f9 launcher:picture stats"), "");
  EXPECT_FALSE(host().script_answer);
  EXPECT_EQ(host().frame_limiter_key_count, 2u);
  run("answer:No");
  EXPECT_TRUE(host().script_answer);
  run("answer:no answer");
  EXPECT_TRUE(host().script_answer);

  // Step names must match exactly, capitals included, and an unknown one is reported without
  // ending the run.
  EXPECT_EQ(run("Quit shot2:x :a"), "unknown script step: Quit\nunknown script step: shot2:x\n"
                                    "unknown script step: :a\n");
  EXPECT_FALSE(exit_code);

  sound_state(host()).sound_peak = 0.5f;
  sound_state(host()).music_peak = 0.125f;
  // Reporting resets both peaks, so the second "audio" of the same step already reads zero.
  EXPECT_EQ(run("audio audio"), "sound peak 0.500, music peak 0.125\nsound peak 0.000, music peak 0.000\n");
}

// ---- guest memory ----

TEST_F(RunnerTest, PeekPokeAndExpectReadAndWriteGuestDwords) {
  plant32(0x4FE3DC, 0x12345678);
  // Addresses and values are hexadecimal without a prefix, in capitals or not, with an optional
  // plus sign. A missing value or an unreadable address counts as 0, so "peek:zz" reads address 0.
  EXPECT_EQ(run("peek:4fe3dc poke:4FE3E0,+DEADbeef poke:4fe3e4 peek:zz"),
            "peek 4fe3dc = 0x12345678\npoke 4fe3e0 = 0xdeadbeef\npoke 4fe3e4 = 0x0\npeek 0 = 0x0\n");
  EXPECT_EQ(ctx.read32(0x4FE3E0), 0xDEADBEEFu);
  EXPECT_EQ(ctx.read32(0x4FE3E4), 0u);

  // The third field is a mask laid over both sides: 0x12345678 & 0xff = 0x78 equals 0xff78 & 0xff.
  // The unreadable mask "nope" is 0, which makes any value match, and a field after the mask is
  // ignored.
  EXPECT_EQ(run("expect:4fe3dc,12345678 expect:4fe3dc,ff78,ff expect:4fe3dc,1,nope expect:4fe3dc,5678,ffff,junk"),
            "expect 4fe3dc = 0x12345678: ok\nexpect 4fe3dc = 0x78: ok\nexpect 4fe3dc = 0x0: ok\n"
            "expect 4fe3dc = 0x5678: ok\n");
  EXPECT_FALSE(exit_code);

  // 0x12345678 & 0xff0 = 0x670, while 0xff & 0xff0 = 0xf0. The line shows the memory value masked
  // but the wanted one as it was written.
  EXPECT_EQ(run("expect:4fe3dc,ff,ff0 key:1"), "expect failed: 4fe3dc holds 0x670, not 0xff\n");
  EXPECT_EQ(exit_code, 3);
  EXPECT_THAT(script().pending, ElementsAre("key:1"));
}

TEST_F(RunnerTest, HitsListTheCountsOfOneModuleSinceProfile) {
  ctx.hit_counts[0x401000] = 9;  // collected before "profile": dropped
  run("profile");
  EXPECT_EQ(ctx.trace_entries, 1);
  EXPECT_TRUE(ctx.hit_counts.empty());
  // A module spans 16 MB from its base, and hits are printed as if it were loaded at 0x400000, in
  // order of address: 0x16FFFFFF - 0x16000000 + 0x400000 = 0x13FFFFF. The entries just below and
  // just above that span are left out.
  ctx.hit_counts = {{0x16000010, 4}, {0x16FFFFFF, 1}, {0x17000000, 8}, {0x15FFFFFF, 2}, {0x16000000, 3}, {0x20, 6}};
  EXPECT_EQ(run("hits:16000000"), "hit 400000 3\nhit 400010 4\nhit 13fffff 1\n");
  EXPECT_EQ(ctx.trace_entries, 0);
  EXPECT_EQ(ctx.hit_counts.size(), 6u);  // the counts stay
  EXPECT_EQ(run("hits:xyz"), "hit 400020 6\n");  // base 0
  // 0x20 minus this base would wrap round to 0x21 in 32 bits and look like a hit inside the
  // module; it must not be listed.
  EXPECT_EQ(run("hits:ffffffff"), "");
}

// ---- pictures ----

std::vector<uint8_t> decoded(const std::string& path) {
  std::string why;
  const auto png = png_test::decode_png(png_test::read_file(path), why);
  // ASSERT_TRUE can't be used in a function that returns a value, so a failed decode is noted here
  // and yields no pixels, which then fails the caller's comparison too.
  EXPECT_TRUE(png) << path << ": " << why;
  return png ? png->pixels : std::vector<uint8_t>{};
}

TEST_F(RunnerTest, ShotWritesTheEmulatedScreenAndKeepsIt) {
  // Without a screen neither the kept picture nor the file comes into being.
  EXPECT_EQ(run("shot:early"), "no frame yet for early\n");
  EXPECT_FALSE(find_shot(script(), "early"));
  EXPECT_FALSE(std::filesystem::exists(folder / "early.png"));

  const uint32_t p = screen();
  ctx.write16(p, 0xF800);                  // red
  // The offset is in bytes, two for each pixel. Red, blue and the black between them are the three
  // colours reported.
  ctx.write16(p + 2 * (640 * 479 + 639), 0x001F);  // blue, bottom right
  host().ddraw->flip_count = 12;
  EXPECT_EQ(run("shot:title"), "frame 12 saved as title.png, 3 colours\n");
  const std::optional<RgbPicture> screen_now = capture_screen(ctx);
  ASSERT_TRUE(screen_now);
  EXPECT_TRUE(decoded(folder / "title.png") == screen_now->pixels);
  const std::optional<SavedShot> kept = find_shot(script(), "title");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->width, 640u);
  EXPECT_EQ(kept->height, 480u);
  EXPECT_TRUE(kept->pixels == screen_now->pixels);

  // The same name again replaces picture and file; the count stops at 256.
  for (uint32_t i = 0; i < 300; ++i) ctx.write16(p + 2 * i, static_cast<uint16_t>(i + 1));
  // The 300 pixels just written all hold different values, which is more than the report counts
  // to.
  EXPECT_EQ(run("shot:title"), "frame 12 saved as title.png, 256 colours\n");
  const std::vector<uint8_t> replaced = capture_screen(ctx)->pixels;
  EXPECT_TRUE(find_shot(script(), "title")->pixels == replaced);
  EXPECT_TRUE(decoded(folder / "title.png") == replaced);
}

TEST_F(RunnerTest, AShotNamesTheFrameItTookWhicheverScreenShowedIt) {
  // A Glide game never flips: its frames are the screen's swaps.
  host().glide = std::make_shared<GlideState>();
  GlideState& glide = *host().glide;
  glide.width = 4;
  glide.height = 2;
  // Eight pixels, 4 by 2, one colour in every buffer, so the colour count is 1 whichever buffer is
  // shown.
  for (auto& buffer : glide.color) buffer.assign(8, 0x00FF0000u);
  glide.swaps = 7;
  EXPECT_EQ(run("shot:glide"), "frame 7 saved as glide.png, 1 colours\n");
  screen();
  host().ddraw->flip_count = 5;
  glide.swaps = 9;
  // The frame number is the sum of both screens' counts: 5 flips + 9 swaps = 14.
  EXPECT_EQ(run("shot:both"), "frame 14 saved as both.png, 1 colours\n");
}

TEST_F(RunnerTest, ChangedComparesTheScreenWithASavedShot) {
  const uint32_t p = screen();
  run("shot:before");
  // 120 of 480 rows turn from black to white, which is 25.0 %.
  std::memset(ctx.ptr(p), 0xFF, 640 * 120 * 2);  // a quarter of the rows
  // A name that was never saved counts as 0 % changed, so it passes only when 0 is asked for.
  EXPECT_EQ(run("changed:before,25 changed:before,+2.5e1 changed:never,0"),
            "changed 25.0% from before: ok\nchanged 25.0% from before: ok\nchanged 0.0% from never: ok\n");
  EXPECT_FALSE(exit_code);

  EXPECT_EQ(run("changed:before,25.5 key:1"), "expect failed: only 25.0% of the screen changed from before, not 25.5%\n");
  EXPECT_EQ(exit_code, 3);
  exit_code.reset();
  // The failed step left "key:1" pending; without this it would run ahead of the next steps.
  script().pending.clear();

  // Without a usable percentage 20 % is asked for.
  EXPECT_EQ(run("changed:before changed:before,junk"),
            "changed 25.0% from before: ok\nchanged 25.0% from before: ok\n");
  EXPECT_EQ(run("changed:never"), "expect failed: only 0.0% of the screen changed from never, not 20%\n");
  EXPECT_EQ(exit_code, 3);
  exit_code.reset();
  // Blackens the first quarter again, then whitens 60 of 480 rows: 12.5 %.
  std::memset(ctx.ptr(p), 0, 640 * 120 * 2);
  std::memset(ctx.ptr(p), 0xFF, 640 * 60 * 2);
  EXPECT_EQ(run("changed:before,12.5"), "changed 12.5% from before: ok\n");
  // The comparison uses the unrounded figures: 12.51 rounds to 12.5 as well, yet it is not
  // reached.
  EXPECT_EQ(run("changed:before,12.51"),
            "expect failed: only 12.5% of the screen changed from before, not 12.51%\n");
  exit_code.reset();

  // A saved picture of another size counts as all changed.
  store_shot(script(), "small", SavedShot{2, 1, {1, 2, 3, 4, 5, 6}});
  // Asking for 100 proves the full figure, as any lesser share would fail.
  EXPECT_EQ(run("changed:small,100"), "changed 100.0% from small: ok\n");
}

TEST_F(RunnerTest, FractionChangedCountsDifferingPixels) {
  const SavedShot a{2, 2, {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}};
  SavedShot b = a;
  EXPECT_EQ(fraction_changed(a, b), 0.0);
  // Pixels are three bytes each, so byte 5 belongs to the second pixel; one of four pixels gives
  // 0.25. A pixel counts once, however many of its channels differ.
  b.pixels[5] = 9;  // one channel of one pixel
  EXPECT_EQ(fraction_changed(a, b), 0.25);
  b.pixels[11] = 9;
  EXPECT_EQ(fraction_changed(a, b), 0.5);
  // The bytes are the same, but 4 by 1 is not 2 by 2. A pixel list too short for its size and two
  // empty pictures also count as wholly changed, the latter with no pixels to divide by.
  EXPECT_EQ(fraction_changed(a, SavedShot{4, 1, a.pixels}), 1.0);
  EXPECT_EQ(fraction_changed(a, SavedShot{2, 2, {0, 0, 0}}), 1.0);
  EXPECT_EQ(fraction_changed(SavedShot{}, SavedShot{}), 1.0);
}

TEST_F(RunnerTest, PictureNamesMustBePlainFileNames) {
  screen();
  host().ddraw->flip_count = 1;
  // A folder within the fixture's own, so that a file written by way of "../" would land in folder
  // and be found there below.
  const std::string out = folder / "out";
  std::filesystem::create_directory(out);
  script().out_dir = out;
  for (const char* name : {"../evil", "a/b", "/tmp/abs", "a\\b", "C:evil", "tab\x01"}) {
    SCOPED_TRACE(name);
    std::string shown = name;
    // The report prints a control character as a question mark, so the expected text needs the
    // same change.
    for (char& c : shown)
      if (c == '\x01') c = '?';
    EXPECT_EQ(run(std::string("shot:") + name),
              "couldn't write " + out + "/" + shown + ".png: the picture's name is not a plain file name\n"
              "frame 1 not saved as " + shown + ".png, 1 colours\n");
  }
  EXPECT_TRUE(std::filesystem::is_empty(out));
  EXPECT_FALSE(std::filesystem::exists(folder / "evil.png"));
  EXPECT_FALSE(std::filesystem::exists("/tmp/abs.png"));

  // A name may hold dots and other marks.
  EXPECT_EQ(run("shot:a..b,c"), "frame 1 saved as a..b,c.png, 1 colours\n");
  EXPECT_TRUE(std::filesystem::exists(out + "/a..b,c.png"));
}

TEST_F(RunnerTest, PictureThatCannotBeWrittenIsNotReportedAsSaved) {
  screen();
  // The runner does not create its output folder; the system's own error text goes into the
  // report.
  script().out_dir = folder / "missing";
  EXPECT_EQ(run("shot:x"), "couldn't write " + (folder / "missing") + "/x.png: No such file or directory\n"
                           "frame 0 not saved as x.png, 1 colours\n");
  EXPECT_TRUE(find_shot(script(), "x"));  // still there to compare with
  EXPECT_EQ(run("changed:x,0"), "changed 0.0% from x: ok\n");
}

TEST_F(RunnerTest, WindowPictureNeedsAnOpenGLWindow) {
  EXPECT_EQ(run("window:w"), "no window drawn with OpenGL for w\n");
  EXPECT_FALSE(std::filesystem::exists(folder / "w.png"));
}

// ---- reports ----

TEST_F(RunnerTest, FpsReportsTheFramesSinceTheLastReportAndResetsItsFigures) {
  ddraw_state(ctx).flip_count = 50;
  FramePacing& pacing = frame_pacing(host());
  // Sorted, these are 1 to 10, and the place is the share of the last index, cut down: 0.5 * 9 =
  // 4.5 takes index 4, which is 5.0, and 0.99 * 9 = 8.91 takes index 8, which is 9.0.
  pacing.frame_times = {10, 1, 9, 2, 8, 3, 7, 4, 6, 5};
  pacing.sleep_seconds = 0.5;
  // Idle time joins the sleep: (0.5 + 0.25) s of 2 s is 37.5 %, printed as 38 %.
  host().clocks.idle_total_ns = 250'000'000;
  host().presentation_seconds = 0.2;
  now += 2000 * display_test::kMs;
  EXPECT_EQ(run("fps"),
            "25.0 frames a second\n"
            "38% asleep, 10% putting frames on screen\n"
            "frames shown 5.0 ms apart in the middle, 10% to 90% 1.0 to 9.0, 1% 9.0, longest 10.0\n");
  EXPECT_TRUE(pacing.frame_times.empty());
  EXPECT_EQ(pacing.sleep_seconds, 0);
  EXPECT_EQ(host().clocks.idle_total_ns, 0u);
  EXPECT_EQ(host().presentation_seconds, 0);

  // The next report counts from this one; the Glide screen's swaps join in.
  host().ddraw->flip_count = 60;
  host().glide = std::make_shared<GlideState>();
  GlideState& glide = *host().glide;
  // Ten new flips and 30 swaps in one second make 40 frames, and 80 locks over 40 frames make 2.0.
  // Lock and unlock time add up to the 10 % on 2D.
  glide.swaps = 30;
  glide.stats.batch_seconds = 0.25;
  glide.stats.lock_seconds = 0.05;
  glide.stats.unlock_seconds = 0.05;
  glide.stats.locks = 80;
  glide.longest_frame = 0.0414;
  now += 1000 * display_test::kMs;
  EXPECT_EQ(run("fps"),
            "40.0 frames a second\n"
            "25% of the time drawing, 10% on 2D, 2.0 2D locks a frame\n"
            "longest frame 41 ms\n"
            "0% asleep, 0% putting frames on screen\n");
  EXPECT_EQ(glide.stats.batch_seconds, 0);
  EXPECT_EQ(glide.stats.lock_seconds + glide.stats.unlock_seconds, 0);
  EXPECT_EQ(glide.stats.locks, 0u);
  EXPECT_EQ(glide.longest_frame, 0);

  // No frames and no time: nothing is divided by zero.
  EXPECT_EQ(run("fps"),
            "0.0 frames a second\n"
            "0% of the time drawing, 0% on 2D, 0.0 2D locks a frame\n"
            "longest frame 0 ms\n"
            "0% asleep, 0% putting frames on screen\n");
}

TEST_F(RunnerTest, FrameIntervalPositionsAreCutTowardZero) {
  FramePacing& pacing = frame_pacing(host());
  pacing.frame_times = {16.5f};
  now += display_test::kMs;
  EXPECT_THAT(run("fps"), HasSubstr("frames shown 16.5 ms apart in the middle, 10% to 90% 16.5 to 16.5, 1% 16.5, "
                                    "longest 16.5\n"));
  // The first report emptied the list, so it holds just these 101 values. They go in falling
  // order, which means the report has to sort them; with a last index of 100 each share falls on
  // its own value.
  for (int i = 0; i < 101; ++i) pacing.frame_times.push_back(static_cast<float>(100 - i));  // 0 .. 100
  now += display_test::kMs;
  EXPECT_THAT(run("fps"), HasSubstr("frames shown 50.0 ms apart in the middle, 10% to 90% 10.0 to 90.0, 1% 99.0, "
                                    "longest 100.0\n"));
}

// ---- the run and its notices ----

TEST_F(RunnerTest, NoticesReachTheWindowOfTheRunOnThisThread) {
  EXPECT_EQ(notice_host(), &host());
  {
    // The inner block ends this capture before the second one starts.
    testkit::CapturedOutput out;
    show_notice("frame rate: 30");  // no window yet
    EXPECT_EQ(out.text(), "note: frame rate: 30\n");
  }
  host().video = std::make_shared<VideoState>();
  int stand_in_window = 0;
  // Only a window pointer that is not null matters here; it is the address of a local int, not a
  // real SDL window.
  host().video->window = reinterpret_cast<sdl3::Window*>(&stand_in_window);
  testkit::CapturedOutput out;
  show_notice("frame rate: 60");
  EXPECT_EQ(out.text(), "note: frame rate: 60\n");
  EXPECT_EQ(host().video->notice, "frame rate: 60");
  EXPECT_EQ(host().video->notice_ns, now);
  // Cleared before the fixture is taken down, since the pointer names no window and the int is
  // about to go.
  host().video->window = nullptr;
}

// A plain TEST, because the fixture brings a host of its own that would already be the one
// receiving notices.
TEST(ScriptRun, TheHostStateKnowsWhetherAScriptRuns) {
  // A script of nothing but blanks holds no steps and counts as no script at all.
  for (const char* text : {"wait:1 quit", " \t "}) {
    SCOPED_TRACE(text);
    sys::hooks().get_env = [text](const std::string& name) -> std::optional<std::string> {
      if (name == "RECOMP_SCRIPT") return text;
      if (name == "RECOMP_OUT") return "pictures";
      return std::nullopt;
    };
    sys::hooks().monotonic_ns = [] { return uint64_t{123'456'789}; };
    std::unique_ptr<HostState> host = create_host_state("game");
    // The hooks are shared by the whole process and go back before the checks, which therefore
    // rest on what the host state took in while it was created.
    sys::hooks().get_env = nullptr;
    sys::hooks().monotonic_ns = nullptr;
    EXPECT_EQ(host->script_running, std::string(text) == "wait:1 quit");
    EXPECT_EQ(host->game_folder, "game");
    EXPECT_EQ(host->clocks.start_ns, 123'456'789u);  // the run's clocks count from here
    EXPECT_EQ(host->script_out_dir, "pictures");
    EXPECT_EQ(notice_host(), host.get());
    host.reset();
    EXPECT_EQ(notice_host(), nullptr);  // gone with its run
  }
}

}  // namespace
}  // namespace recomp
