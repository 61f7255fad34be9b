// The runtime's questions: layout in both forms, the dialog's keys, mouse
// and gamepad, and the answer a test script gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "fake_window.h"
#include "host/host_state.h"
#include "user32/messages.h"
#include "video/dialog.h"
#include "sys/platform.h"

namespace recomp {
namespace {

using testkit::fake_sdl;

// SDL gives Return and Escape their control-character codes. A key with no character is its
// scancode with bit 30 set, so Left, scancode 0x50, becomes 0x40000050.
constexpr uint32_t kKeyReturn = 13, kKeyEscape = 27, kKeyLeft = 0x40000050;

// Thrown by the fake exit_process hook, so that a call which must not return unwinds to the test
// and carries the exit code with it.
struct ExitCalled {
  int code;
};

// The null font selects the 8-pixel debug font. The expected numbers are those of a 640 x 480
// screen with the panel centred on it.
TEST(QuestionLayout, PlainDebugFontPanelGrowsWithItsLines) {
  // 52 characters fit in 420 pixels of 8: this text makes three lines.
  const std::string text =
      "The mission is not over yet and every unit you have on the map will be lost. "
      "Do you really want to give up now?";
  const QuestionLayout l = question_layout("Give up?", text, nullptr);
  // 420 / 8 is 52.5, so 52 characters fit. The first line ends after "have" (51), since " on"
  // would make 54; the second ends after "give" (51); "up now?" is the third.
  ASSERT_EQ(l.lines.size(), 3u);
  EXPECT_FALSE(l.skinned);
  // Each line of text adds 12 to the height, and the panel stays centred: (480 - 164) / 2 = 158.
  // Its width is fixed, which puts x at (640 - 460) / 2 = 90.
  EXPECT_EQ(l.panel.y, 158);
  EXPECT_EQ(l.panel.height, 164);
  EXPECT_EQ(l.panel.x, 90);
  EXPECT_EQ(l.panel.width, 460);
  EXPECT_EQ(l.title.y, 178);
  EXPECT_EQ(l.title.x, 320 - 64);  // 8 characters at scale 2
  EXPECT_EQ(l.lines[1].x, 110);
  // From the panel's top: a margin of 20, the title's 16, a gap of 20, then one line of 12 above
  // this one.
  EXPECT_EQ(l.lines[1].y, 158 + 20 + 16 + 20 + 12);
  // The three lines end at 158 + 56 + 36 = 250, and the buttons follow 20 below.
  EXPECT_EQ(l.buttons[0].y, 270);
  EXPECT_EQ(l.buttons[0].x, 140);
  EXPECT_EQ(l.buttons[1].x, 340);
  for (const QuestionLine& line : l.lines) EXPECT_LE(text_width(DialogFont::debug(1), line.text), 420.0f);
  // A long title is kept inside the panel.
  EXPECT_EQ(question_layout(std::string(50, 'x'), "", nullptr).title.x, 110);
}

TEST(QuestionLayout, WordWiderThanTheLineStaysOnItsOwnLine) {
  // 60 characters of 8 pixels are 480, more than the 420 allowed. Wrapping breaks at spaces only,
  // so the word keeps its full width instead of being cut.
  const std::string wide(60, 'w');
  EXPECT_EQ(wrap_text(DialogFont::debug(1), "a " + wide + " b", 420),
            (std::vector<std::string>{"a", wide, "b"}));
  // Text of nothing but blanks gives no lines at all, not one empty line.
  EXPECT_TRUE(wrap_text(DialogFont::debug(1), "  \n ", 420).empty());
}

// Glyphs of one pixel row per font: ascent 6 and descent 2 for every font.
QuestionFont skinned_font() {
  // Fills only the letters a to z. The other characters keep an empty glyph, so tests that check
  // positions write their texts in small letters and spaces.
  QuestionFont f;
  for (GameFont* g : {&f.title, &f.text, &f.button}) {
    g->glyphs.resize(128);
    // Every letter is 6 pixels wide and 8 high, which with the spacing of 1 advances 7 pixels. A
    // space takes 4 + 1 = 5.
    for (int c = 'a'; c <= 'z'; ++c) g->glyphs[c] = Glyph{std::vector<uint8_t>(6 * 8, 1), 6, 8, 0, 6};
    g->spacing = 1;
    g->space_width = 4;
  }
  f.frame_width = 400;
  f.frame_height = 300;
  // The picture must hold frame_width x frame_height pixels. An empty one makes the layout fall
  // back to the plain panel, as a later test does on purpose.
  f.frame.assign(400 * 300, 0xFF000000);
  // The text area is measured from the frame's own corner and lies inside it: 30 + 340 = 370 of
  // 400 across, 60 + 200 = 260 of 300 down.
  f.text_x = 30, f.text_y = 60, f.text_width = 340, f.text_height = 200;
  f.title_centre = 25;
  return f;
}

TEST(QuestionLayout, SkinnedPanelCentresEverythingOnTheFramePicture) {
  const QuestionFont font = skinned_font();
  const QuestionLayout l = question_layout("quit", "abc de", &font);
  ASSERT_TRUE(l.skinned);
  // The panel takes the frame picture's size and is centred: (640 - 400) / 2 = 120 and (480 - 300)
  // / 2 = 90.
  EXPECT_EQ(l.panel.x, 120);
  EXPECT_EQ(l.panel.y, 90);
  EXPECT_EQ(l.panel.width, 400);
  ASSERT_EQ(l.lines.size(), 1u);
  // Line height 11, button height 16: J = (200 - (32 + 11 + 10)) / 2 = 73.5.
  EXPECT_EQ(l.lines[0].y, 90 + 60 + 73);
  // "abc de" measures 3 x 7 + 5 + 2 x 7 = 40.
  EXPECT_EQ(l.lines[0].x, std::floor(120 + 30 + 170 - 20));
  // 120 + 30 + 170 is the middle of the text area, 320. Half of the title's 4 x 7 = 28 pixels is
  // taken from it, giving 306.
  EXPECT_EQ(l.title.x, std::floor(120 + 30 + 170 - 14));  // "quit": 28
  // title_centre is the middle of the title's height, so half of the glyph's 8 rows (ascent 6,
  // descent 2) goes above it.
  EXPECT_EQ(l.title.y, 90 + 25 - 4);
  // The skinned buttons are stacked, not side by side: both span the text area less 6 pixels at
  // each end (150 + 6 = 156, 340 - 12 = 328), the second directly under the first.
  EXPECT_EQ(l.buttons[0].x, 156);
  EXPECT_EQ(l.buttons[0].y, 223 + 11 + 10);
  EXPECT_EQ(l.buttons[1].y, 223 + 11 + 10 + 16);
  EXPECT_EQ(l.buttons[0].width, 328);
  EXPECT_EQ(l.buttons[0].height, 16);
}

// Runs the real dialog loop against the fake SDL. A test queues its events first and then calls
// ask(), which takes them in order until one answers; whatever is left stays queued for the next
// ask().
class QuestionDialog : public testkit::GuestTest {
 protected:
  void SetUp() override {
    host().video = std::make_shared<VideoState>();
    testkit::install_fake_sdl(*host().video);
    // Stands for a DirectDraw picture already on the screen, so a test can see that the dialog
    // clears this record.
    host().video->last_source = PictureSource::ddraw;
    host().video->last_count = 5;
    // A dialog left waiting would loop for ever: stop it after many frames.
    sys::hooks().sleep_ns = [this](uint64_t) {
      // The count runs over the entire test, so several ask() calls share the 50 frames. Throwing
      // is the way out, because the loop itself ends only with an answer.
      if (++frames > 50) throw std::runtime_error("the dialog never answered");
    };
    // The hook must not come back to its caller, just as the real call wouldn't; throwing keeps
    // that promise.
    sys::hooks().exit_process = [](int code) { throw ExitCalled{code}; };
  }
  // The hooks are global and hold this fixture's address, so they must go before the fixture does.
  void TearDown() override { sys::hooks() = {}; }

  void events(std::initializer_list<sdl3::Event> list) {
    for (const sdl3::Event& e : list) fake_sdl().events.push_back(e);
  }
  // True means the first button, "Give up"; false means the second, "Keep playing".
  bool ask() { return ask_question(ctx, "Give up?", "Really?", "Give up", "Keep playing"); }
  // Made from the same title, text and missing font as ask() uses, so the mouse positions taken
  // from it fall on the buttons the dialog really shows.
  const QuestionLayout layout = question_layout("Give up?", "Really?", nullptr);
  // A point 10 pixels in from the button's left edge, not its middle; being inside is all the
  // tests need.
  float centre_x(int b) const { return layout.buttons[b].x + 10; }
  float centre_y(int b) const { return layout.buttons[b].y + 10; }

  int frames = 0;
};

TEST_F(QuestionDialog, EscapeAnswersTwoAndReturnTheSelection) {
  // Left moves the selection to button 1, yet Escape still gives answer 2: it doesn't look at the
  // selection.
  events({testkit::key_event(sdl3::kEventKeyDown, kKeyLeft), testkit::key_event(sdl3::kEventKeyUp, kKeyLeft),
          testkit::key_event(sdl3::kEventKeyDown, kKeyEscape), testkit::key_event(sdl3::kEventKeyUp, kKeyEscape)});
  EXPECT_FALSE(ask());
  events({testkit::key_event(sdl3::kEventKeyDown, kKeyLeft), testkit::key_event(sdl3::kEventKeyDown, kKeyReturn),
          testkit::key_event(sdl3::kEventKeyUp, kKeyReturn)});
  EXPECT_TRUE(ask());
  // The selection doesn't carry over. The question before ended on button 1, and this one starts
  // on button 2 again.
  events({testkit::key_event(sdl3::kEventKeyDown, kKeyReturn), testkit::key_event(sdl3::kEventKeyUp, kKeyReturn)});
  EXPECT_FALSE(ask()) << "button 2 is selected at the start";
  // The game's next picture replaces the dialog.
  EXPECT_EQ(host().video->last_source, PictureSource::none);
  // SetUp put ddraw and 5 here, so none and 0 show that the record was cleared.
  EXPECT_EQ(host().video->last_count, 0u);
}

TEST_F(QuestionDialog, WhatComesAfterTheAnswerIsLeftForTheGame) {
  events({testkit::key_event(sdl3::kEventKeyDown, kKeyEscape), testkit::key_event(sdl3::kEventKeyUp, kKeyEscape),
          testkit::key_event(sdl3::kEventKeyDown, kKeyReturn)});
  EXPECT_FALSE(ask());
  // Escape's release is taken along with its press, which leaves one of the three events.
  ASSERT_EQ(fake_sdl().events.size(), 1u) << "the press after the answer stays queued";
  EXPECT_TRUE(message_queue(host()).entries.empty());
}

TEST_F(QuestionDialog, KeyPressedBeforeTheQuestionReachesTheGameAfterIt) {
  // A release whose press the dialog never saw belongs to the game. If it were swallowed, the game
  // would go on believing the key is held.
  events({testkit::key_event(sdl3::kEventKeyUp, kKeyReturn),  // pressed before the question opened
          testkit::key_event(sdl3::kEventKeyDown, kKeyEscape), testkit::key_event(sdl3::kEventKeyUp, kKeyEscape)});
  EXPECT_FALSE(ask());
  const std::deque<QueuedMessage>& queue = message_queue(host()).entries;
  ASSERT_EQ(queue.size(), 1u) << "presses made during the dialog never reach the game";
  // Return is 13 both as an SDL key code and as a Windows virtual key.
  EXPECT_EQ(queue.front(), (QueuedMessage{kWmKeyUp, 13, 0}));
}

TEST_F(QuestionDialog, ButtonPressedBeforeTheQuestionIsReleasedToTheGameAfterIt) {
  // The point 2,2 lies outside the panel, and button 1 is SDL's left button, hence the left-button
  // message below.
  events({testkit::mouse_button_event(sdl3::kEventMouseButtonUp, 1, 2, 2),  // pressed before the question opened
          testkit::key_event(sdl3::kEventKeyDown, kKeyEscape), testkit::key_event(sdl3::kEventKeyUp, kKeyEscape)});
  EXPECT_FALSE(ask());
  const std::deque<QueuedMessage>& queue = message_queue(host()).entries;
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue.front().message, kWmLButtonUp);
}

TEST_F(QuestionDialog, MouseAnswersOnlyWhenPressAndReleaseMeetOnOneButton) {
  events({testkit::mouse_button_event(sdl3::kEventMouseButtonDown, 1, centre_x(0), centre_y(0)),
          testkit::mouse_motion_event(centre_x(1), centre_y(1)),
          testkit::mouse_button_event(sdl3::kEventMouseButtonUp, 1, centre_x(1), centre_y(1)),
          // Nothing answered: then a click on button 1.
          testkit::mouse_button_event(sdl3::kEventMouseButtonDown, 1, centre_x(0), centre_y(0)),
          testkit::mouse_button_event(sdl3::kEventMouseButtonUp, 1, centre_x(0), centre_y(0))});
  // Had the first release answered, it would have been over button 2 and the result false. True
  // can only come from the complete click on button 1.
  EXPECT_TRUE(ask());
}

TEST_F(QuestionDialog, PressAndReleaseOnDifferentButtonsKeepsTheLaterSelection) {
  // The motion to button 2 selects it. The release there answers nothing because the press began
  // on button 1, so Return finds button 2 selected.
  events({testkit::mouse_button_event(sdl3::kEventMouseButtonDown, 1, centre_x(0), centre_y(0)),
          testkit::mouse_motion_event(centre_x(1), centre_y(1)),
          testkit::mouse_button_event(sdl3::kEventMouseButtonUp, 1, centre_x(1), centre_y(1)),
          testkit::key_event(sdl3::kEventKeyDown, kKeyReturn), testkit::key_event(sdl3::kEventKeyUp, kKeyReturn)});
  EXPECT_FALSE(ask());
  // A press selects its button, the first one too: released off every
  // button, it answers nothing, and Return then answers it.
  events({testkit::mouse_button_event(sdl3::kEventMouseButtonDown, 1, centre_x(0), centre_y(0)),
          testkit::mouse_button_event(sdl3::kEventMouseButtonUp, 1, 2, 2),
          testkit::key_event(sdl3::kEventKeyDown, kKeyReturn), testkit::key_event(sdl3::kEventKeyUp, kKeyReturn)});
  EXPECT_TRUE(ask());
}

// The game's fonts without the frame picture: a plain panel, and only the
// highlighted button (the second, at the start) outlined.
TEST_F(QuestionDialog, APlainPanelOutlinesOnlyTheHighlightedButton) {
  auto font = std::make_shared<QuestionFont>(skinned_font());
  // Without the picture the layout isn't skinned, but the game's glyphs are still used for the
  // text.
  font->frame.clear();
  font->frame_width = font->frame_height = 0;
  host().question_font = font;
  // Escape after the first frame is drawn.
  sys::hooks().sleep_ns = [this](uint64_t) {
    // The events are queued on the first call only, after a frame has been drawn; a second Escape
    // would be left over in the queue.
    if (++frames > 1) return;
    events({testkit::key_event(sdl3::kEventKeyDown, kKeyEscape), testkit::key_event(sdl3::kEventKeyUp, kKeyEscape)});
  };
  EXPECT_FALSE(ask());
  const QuestionLayout plain = question_layout("Give up?", "Really?", font.get());
  ASSERT_FALSE(plain.skinned);
  const QuestionRect& b = plain.buttons[1];
  const std::vector<std::string>& calls = fake_sdl().calls;
  const auto at = std::find(calls.begin(), calls.end(), "color 200,196,200,255");
  ASSERT_NE(at, calls.end());
  // One such colour in the entire log means that the other button was given no outline.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "color 200,196,200,255"), 1);
  char top[96];
  // %g writes whole numbers without decimals, as the fake's log does. The edge ends at x + width -
  // 1, the last pixel that belongs to the button.
  std::snprintf(top, sizeof top, "line %g,%g,%g,%g", static_cast<double>(b.x), static_cast<double>(b.y),
                static_cast<double>(b.x + b.width - 1), static_cast<double>(b.y));
  // The line is read through at + 1, so the colour must not be the log's last entry.
  ASSERT_NE(at + 1, calls.end());
  EXPECT_EQ(*(at + 1), top);
  host().question_font.reset();
}

TEST_F(QuestionDialog, StickSelectsOnceUntilItComesBack) {
  // -30000 of 32768 is about -0.92, a full push left. The swing to the right without a rest in
  // between is ignored, so the pad's button 0 confirms button 1.
  events({testkit::pad_axis_event(0, -30000),  // left: button 1
          testkit::pad_axis_event(0, 30000),   // still latched: nothing
          testkit::pad_button_event(sdl3::kEventGamepadButtonDown, 0),
          testkit::pad_button_event(sdl3::kEventGamepadButtonUp, 0)});
  EXPECT_TRUE(ask());
  // 5000 / 32768 is about 0.15, under the 0.3 that frees the stick, so the next push counts again.
  events({testkit::pad_axis_event(0, -30000), testkit::pad_axis_event(0, 5000),  // back below 0.3
          testkit::pad_axis_event(0, 30000),                                     // right: button 2
          testkit::pad_button_event(sdl3::kEventGamepadButtonDown, 0),
          testkit::pad_button_event(sdl3::kEventGamepadButtonUp, 0)});
  EXPECT_FALSE(ask());
  events({testkit::pad_button_event(sdl3::kEventGamepadButtonDown, 13),  // D-pad left
          testkit::pad_button_event(sdl3::kEventGamepadButtonDown, 6),
          testkit::pad_button_event(sdl3::kEventGamepadButtonUp, 6)});  // start: answer 2
  EXPECT_FALSE(ask());
}

// Global because SDL_OpenGamepad is a plain function pointer: the lambda put there can't capture
// anything.
std::vector<uint32_t> g_opened_gamepads;

TEST_F(QuestionDialog, AGamepadPluggedInMeanwhileIsOpenedOnce) {
  g_opened_gamepads.clear();
  VideoState& video = *host().video;
  // Any non-null value will do, since only the fakes see it. It is taken out again at the end of
  // the test.
  video.window = reinterpret_cast<sdl3::Window*>(uintptr_t{0x300});  // gamepads open only with a window
  video.sdl.SDL_OpenGamepad = [](uint32_t joystick) {
    g_opened_gamepads.push_back(joystick);
    // A pad that fails to open must neither stop the dialog nor be tried a second time.
    return static_cast<sdl3::Gamepad*>(nullptr);
  };
  sdl3::Event added{};
  added.type = sdl3::kEventGamepadAdded;
  added.gdevice.which = 7;
  events({added, testkit::key_event(sdl3::kEventKeyDown, kKeyEscape),
          testkit::key_event(sdl3::kEventKeyUp, kKeyEscape)});
  EXPECT_FALSE(ask());
  EXPECT_EQ(g_opened_gamepads, std::vector<uint32_t>{7});
  video.window = nullptr;
}

TEST_F(QuestionDialog, ClosingTheWindowEndsTheProcessWithCodeZero) {
  sdl3::Event quit{};
  quit.type = sdl3::kEventQuit;
  events({quit});
  try {
    ask();
    // Reached only if ask() comes back, which the throwing exit hook rules out when the process is
    // really being ended.
    FAIL() << "the question returned";
  } catch (const ExitCalled& e) {
    EXPECT_EQ(e.code, 0);
  }
}

TEST_F(QuestionDialog, ScriptAnswersAtOnceAndSaysWhich) {
  host().script_running = true;
  host().script_answer = false;
  // The script's answer comes without a dialog, so no event is polled; the printed line names the
  // question and the label chosen.
  host().video->kind = RendererKind::opengl;  // no OpenGL table: no picture to save
  testkit::CapturedOutput output;
  EXPECT_FALSE(ask());
  EXPECT_EQ(output.text(), "question: Give up? Keep playing\n");
  EXPECT_EQ(fake_sdl().polls, 0);

  host().video.reset();
  // With no video there is nobody to ask, so script_answer decides even though no script is
  // running.
  host().script_running = false;
  host().script_answer = true;
  testkit::CapturedOutput headless;
  EXPECT_TRUE(ask());
  EXPECT_EQ(headless.text(), "question: Give up? Give up\n");
}

TEST_F(QuestionDialog, PlainPanelWithoutFontsIsDrawnInItsColours) {
  VideoState& video = *host().video;
  // The selected button is counted from 0, so 1 is the second, "Keep playing".
  draw_question(video, layout, "Give up", "Keep playing", 1, nullptr, nullptr);
  const std::vector<std::string>& calls = fake_sdl().calls;
  const std::string panel = "fill 90," + std::to_string(int(layout.panel.y)) + ",460," +
                            std::to_string(int(layout.panel.height));
  EXPECT_NE(std::find(calls.begin(), calls.end(), panel), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "fill 0,0,640,480"), calls.end());
  // The selected button in amber with a dark label, the other one grey.
  EXPECT_EQ(testkit::calls_starting("color 230,180,70").size(), 1u);
  // Only the start of each line is compared, so the alpha value isn't checked. One match each
  // means that neither button took the other's colour.
  EXPECT_EQ(testkit::calls_starting("color 60,66,82").size(), 1u);
  EXPECT_EQ(testkit::calls_starting("color 20,20,20").size(), 1u);
  // The picture is presented after all the drawing; anything drawn later would miss this frame.
  EXPECT_EQ(calls.back(), "present");
}

}  // namespace
}  // namespace recomp
