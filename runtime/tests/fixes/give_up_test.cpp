// The give-up question before in-game command 9: who asks, in which
// language, and what each answer does.
#include "../video/fake_window.h"
#include "host/host_state.h"
#include "video/dialog.h"
#include "mod_test.h"

namespace recomp {
namespace {

using namespace mods;

constexpr uint32_t kKeyEscape = 27;

class GiveUp : public testkit::ModTest {
 protected:
  GiveUp() : original(install(kGameMenuCommand, give_up_question)) {
    // 0x55 marks a result that came from the game's routine; the fix itself returns 0 when the
    // player keeps playing.
    original.returns(0x55);
    host().script_running = true;  // answers without the dialog
  }
  uint32_t command(uint32_t number) { return call_fix(kGameMenuCommand, {number}); }

  testkit::Fake& original;
};

TEST_F(GiveUp, OtherCommandsOrTheOptionOffNeverAsk) {
  using Options = std::vector<std::pair<std::string, uint32_t>>;
  const Options on = host().mod_values;  // the question asked
  // 8 and 10 are the neighbours of 9, and 0x109 has 9 in its low byte, so the whole number must be
  // compared. The last case is command 9 itself with the option off.
  struct Case {
    Options options;
    uint32_t number;
  } cases[] = {
      {on, 0}, {on, 8}, {on, 10}, {on, 0x109}, {{{"give_up", 0}}, 7}, {{{"frame_limiter", 1}, {"give_up", 0}}, 9},
  };
  for (const Case& c : cases) {
    host().mod_values = c.options;
    testkit::CapturedOutput output;
    const size_t before = original.count();
    EXPECT_EQ(command(c.number), 0x55u) << c.number;
    EXPECT_EQ(output.text(), "") << c.number;
    ASSERT_EQ(original.count(), before + 1) << c.number;
    EXPECT_EQ(original.last().arg(1), c.number);
    // The game's routine sees the game's own return address, as if the fix didn't stand between
    // them.
    EXPECT_EQ(original.last().return_address, kCaller);
  }
}

TEST_F(GiveUp, FirstAnswerRunsTheGamesCommand) {
  testkit::CapturedOutput output;
  EXPECT_EQ(command(9), 0x55u);
  EXPECT_EQ(output.text(), "question: Give up? Give up\n");
  ASSERT_EQ(original.count(), 1u);
  EXPECT_EQ(original.last().arg(1), 9u);
}

TEST_F(GiveUp, SecondAnswerKeepsTheMissionGoing) {
  host().script_answer = false;
  testkit::CapturedOutput output;
  // A leftover value in eax, the result register: the 0 below has to be set by the fix, as the
  // game's routine isn't run.
  ctx.eax = 0x1234;
  EXPECT_EQ(command(9), 0u);
  EXPECT_EQ(output.text(), "question: Give up? Keep playing\n");
  EXPECT_EQ(original.count(), 0u);
}

TEST_F(GiveUp, LanguageFromTheGamesCommandLine) {
  struct Case {
    std::string built;
    std::optional<std::string> environment;
    std::string printed;
  };
  // The option counts in upper or lower case. Where RECOMP_COMMAND is set, it replaces the built
  // command line in both directions, so a German build can ask in English.
  const Case cases[] = {
      {"Morvanteth.exe -english -3dfx", std::nullopt, "question: Give up? Give up\n"},
      {"Morvanteth.exe -GERMAN -3dfx", std::nullopt, "question: Aufgeben? Aufgeben\n"},
      {"Morvanteth.exe -english", "Morvanteth.exe -german", "question: Aufgeben? Aufgeben\n"},
      {"Morvanteth.exe -german", "Morvanteth.exe -english", "question: Give up? Give up\n"},
  };
  for (const Case& c : cases) {
    host().command_line = c.built;
    // The map lives through the loop, so a command from an earlier case would otherwise decide the
    // later ones.
    environment.erase("RECOMP_COMMAND");
    if (c.environment) environment["RECOMP_COMMAND"] = *c.environment;
    testkit::CapturedOutput output;
    command(9);
    EXPECT_EQ(output.text(), c.printed) << c.built;
  }
  EXPECT_STREQ(give_up_texts("x -German").text,
               "Willst du die Mission wirklich aufgeben? Alle deine Einheiten gehen verloren, und die Mission ist "
               "verloren.");
  // A command line that names no language gives the English texts.
  EXPECT_STREQ(give_up_texts("x").text,
               "Do you really want to give up? All your units will be lost, and so will the mission.");
}

TEST_F(GiveUp, MissingFontsAreReportedAtEveryQuestion) {
  testing::internal::CaptureStderr();
  command(9);
  command(9);
  const std::string message = "The game's fonts couldn't be read; questions use the runtime's own.\n";
  // The test's game folder holds no fonts. The failure isn't remembered: the second question tries
  // again and reports again.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), message + message);
  EXPECT_FALSE(host().question_font);
}

// The question is a real dialog in the window, whatever draws it; only a
// test script answers it without asking.
TEST_F(GiveUp, WindowAsksThePlayerEvenWithoutOpenGl) {
  host().script_running = false;
  host().video = std::make_shared<VideoState>();
  testkit::install_fake_sdl(*host().video);
  // Makes sure that the window really runs without OpenGL, which is the case this test is about.
  ASSERT_EQ(host().video->kind, RendererKind::sdl_renderer);
  // The key events are queued before the command because it doesn't return until the dialog has
  // its answer; nothing could press a key in between.
  testkit::fake_sdl().events.push_back(testkit::key_event(sdl3::kEventKeyDown, kKeyEscape));
  testkit::fake_sdl().events.push_back(testkit::key_event(sdl3::kEventKeyUp, kKeyEscape));
  testkit::CapturedOutput output;
  EXPECT_EQ(command(9), 0u) << "Escape keeps playing";
  EXPECT_EQ(output.text(), "") << "asked, not answered for the player";
  // Polling shows that the dialog's own loop ran and took the key from the window.
  EXPECT_GT(testkit::fake_sdl().polls, 0);
  EXPECT_EQ(original.count(), 0u);
}

}  // namespace
}  // namespace recomp
