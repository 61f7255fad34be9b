// The session screen's set-up pages played as a player would, on the
// synthetic game in its double-byte language: the game set-up page's
// switches, its mission list scrolled, its briefing and the way back, each
// button's text drawn in two-byte characters.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "exe/display/menu_kit.h"
#include "exe/display/text_windows.h"
#include "exe/players/players.h"
#include "exe/screens/screens.h"
#include "exe/shell/process.h"
#include "synthetic_files.h"
#include "synthetic_front_end.h"
#include "synthetic_game.h"
#include "synthetic_mission.h"
#include "synthetic_one_computer.h"
#include "synthetic_run.h"
#include "temp_folder.h"

namespace game::synthetic {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// The picture's pixel at (x, y) of 640 x 480 coordinates.
uint32_t pixel(const recomp::png_test::DecodedPng& shot, int x, int y) {
  const uint32_t scale = shot.width / 640;
  const uint8_t* p = &shot.pixels[3 * (static_cast<size_t>(y) * scale * shot.width + static_cast<size_t>(x) * scale)];
  return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

// The two-byte characters drawn in the area, left to right, each known by
// the row its glyph draws across its frame. A glyph's top is a run of 12
// pixels of one colour (a row of glyphs of one colour one run of a
// multiple of 12) whose next row begins with that colour and goes on with
// another; the topmost row that has such runs is the glyphs' top. Below it
// each glyph's first row all of its colour again is its mark.
std::vector<int> drawn_glyphs(const recomp::png_test::DecodedPng& shot, Area a) {
  const int width = static_cast<int>(a.x1 - a.x0);
  for (int y = static_cast<int>(a.y0); y + 1 < static_cast<int>(a.y1); ++y) {
    std::vector<int> marks;
    for (int x = static_cast<int>(a.x0); x < static_cast<int>(a.x1);) {
      const uint32_t colour = pixel(shot, x, y);
      int end = x;
      while (end < static_cast<int>(a.x1) && pixel(shot, end, y) == colour) ++end;
      const int run = end - x;
      // The area's background runs across it; a row of glyphs does not.
      if (run >= 12 && run % 12 == 0 && run < width - 24 && pixel(shot, x, y + 1) == colour &&
          pixel(shot, x + 1, y + 1) != colour) {
        for (int g = x; g < end; g += 12) {
          int mark = 0;
          for (int r = 1; r <= 10 && mark == 0 && y + r < static_cast<int>(a.y1); ++r) {
            bool across = true;
            for (int k = 0; k < 12; ++k) across = across && pixel(shot, g + k, y + r) == colour;
            if (across) mark = r;
          }
          marks.push_back(mark);
        }
      }
      x = end;
    }
    if (!marks.empty()) return marks;
  }
  return {};
}

// The mark rows of the glyphs of a text of two-byte characters, in order.
std::vector<int> marks_of(const std::string& text) {
  std::map<uint16_t, int> by_code;
  for (const DoubleByteGlyph& g : double_byte_glyphs()) by_code[g.code] = g.mark_row;
  std::vector<int> marks;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    const auto code = static_cast<uint16_t>(static_cast<uint8_t>(text[i]) << 8 | static_cast<uint8_t>(text[i + 1]));
    if (const auto it = by_code.find(code); it != by_code.end()) marks.push_back(it->second), ++i;
  }
  return marks;
}

// Window w of the set-up page, where its text is drawn.
Area window_area(int w) {
  for (const PageWindow& p : one_computer_page_windows())
    if (p.selector == 10 && p.window == w)
      return {static_cast<uint32_t>(p.x), static_cast<uint32_t>(p.y), static_cast<uint32_t>(p.x + 120),
              static_cast<uint32_t>(p.y + 20)};
  ADD_FAILURE() << "no window " << w;
  return {0, 0, 1, 1};
}

// A click on the set-up page's window w a few pixels right of
// on_setup_page's: two quick clicks on one spot are a double click, which
// the page does not take.
std::string again_on_setup_page(int w) {
  for (const PageWindow& p : one_computer_page_windows())
    if (p.selector == 10 && p.window == w)
      return "click:" + std::to_string(p.x + 66) + "," + std::to_string(p.y + 10) + " frame frame ";
  ADD_FAILURE() << "no window " << w;
  return "";
}

std::string window_peeks(int w) {
  return peek(exe::text_window(w) + exe::kWindowOpen) + peeks(exe::text_window(w) + exe::kWindowText, 8);
}

// What the run's nth report of window w's peeks showed: open, and its text.
struct Shown {
  bool open;
  std::string text;
};
Shown shown(const std::string& output, int w, size_t nth) {
  const std::vector<int32_t> open = peeked(output, exe::text_window(w) + exe::kWindowOpen);
  std::string text;
  for (uint32_t at = exe::text_window(w) + exe::kWindowText;; ++at) {
    const std::vector<int32_t> word = peeked(output, at & ~3u);
    if (word.size() <= nth) break;
    const char c = static_cast<char>(static_cast<uint32_t>(word[nth]) >> 8 * (at & 3u));
    if (c == 0 || text.size() == 8) break;
    text += c;
  }
  return {open.size() > nth && open[nth] != 0, text};
}

// Two players at one computer set up their game in the double-byte
// language. On the game
// set-up page each switch steps its value and shows it in its window: the
// balance in steps of the shared balance's thousands, then, the sharing
// switched off (which opens the windows of session value 6 and the start
// slot), by hundreds up to 3000 and round to 0; session value 6 by two,
// the start slot round to 0, option 3 on and the network byte by ten. The
// switch of several sides closes the values it decides for and lists the
// missions of several sides; switched off again it sets the balance to
// 2000 and lists the thirteen missions for two players again, which scroll
// by ten rows down and up again, and not past either end. The focus key
// makes the first row the active window, whose command key chooses its
// mission. The briefing of a
// game with no mission chosen yet is the language's default message file,
// its two-byte characters in the colour marks' colours; back leads to the
// start page. Every button of the page draws its two-byte characters from
// the glyph tables, in both engines.
TEST(SyntheticFrontEnd, TheSetUpPageInTheDoubleByteLanguage) {
  for (const char* command : {kDoubleByteGlideCommand, kDoubleByteSoftwareCommand}) {
    SCOPED_TRACE(command);
    recomp::testkit::TempFolder folder;
    write_folder(front_end_game_files(), folder / "game");
    std::string values;  // the values' windows and the first and eleventh rows
    for (int w : {12, 13, 14, 15, 16, 17, 18, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}) values += window_peeks(w);
    const std::string script = std::string(kToThePlayersPage) + two_players() + name_the_second() +
                               players_continue() + values + "move:320,250 frame shot:setup " + on_setup_page(12) + on_setup_page(14) +
                               values + again_on_setup_page(12) + on_setup_page(12) + on_setup_page(13) + on_setup_page(15) +
                               on_setup_page(16) + on_setup_page(17) + values + on_setup_page(18) + values +
                               again_on_setup_page(18) + values + on_setup_page(20) + values +
                               again_on_setup_page(20) + values + on_setup_page(19) + values +
                               again_on_setup_page(19) + values +
                               // The keys: the next window (the first row), its command (chosen).
                               "move:320,250 frame down:right,320,250 frame up:right frame type:\x1b frame " +
                               expect_step(exe::kActiveTextWindow, 0) + " type:\x08 frame " +
                               expect_step(exe::text_window(21) + exe::kWindowOpen, 1) + " " + on_setup_page(23) +
                               "frame frame frame frame frame frame frame frame shot:brief " + on_setup_page(10) +
                               expect_step(exe::kScreenState, 1) + " " + values + "shot:start quit";
    const EngineCommandLine command_line(command);
    const GameRun run = run_game(folder, script, "--addon");
    EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
    EXPECT_EQ(run.code, 0) << run.output;

    // The values' windows at each report: open, and the text shown.
    const std::vector<std::map<int, std::string>> expected = {
        {{12, "2000"}, {14, "Share"}, {16, "Off"}, {17, "0"}, {18, "Off"}},
        // 2000 steps to 3000 with the sharing on; off, 13 and 15 open.
        {{12, "3000"}, {13, "6"}, {14, "Own"}, {15, "4"}, {16, "Off"}, {17, "0"}, {18, "Off"}},
        // 3000 steps round to 0, then 100; 6 to 8; 4 round to 0.
        {{12, "100"}, {13, "8"}, {14, "Own"}, {15, "0"}, {16, "On"}, {17, "10"}, {18, "Off"}},
        // Several sides: the balance, option 3, value 6 and the start slot
        // are the mission's.
        {{14, "Own"}, {17, "10"}, {18, "On"}},
        // Off again: the balance is 2000.
        {{12, "2000"}, {13, "8"}, {14, "Own"}, {15, "0"}, {16, "On"}, {17, "10"}, {18, "Off"}},
    };
    for (size_t k = 0; k < expected.size(); ++k)
      for (int w = 12; w <= 18; ++w) {
        const Shown s = shown(run.output, w, k);
        const auto it = expected[k].find(w);
        EXPECT_EQ(s.open, it != expected[k].end()) << "report " << k << ", window " << w;
        if (it != expected[k].end()) {
          EXPECT_EQ(s.text, it->second) << "report " << k << ", window " << w;
        }
      }
    // The list's rows before and after the scrolls: the thirteen missions
    // for two players (the Arena, the campaign's five, the seven added), in
    // the order of their names, the one named for the reference bank's text
    // shown as that text (its first eight characters here); down by ten to
    // the last three, not past the end, up again, not past the top.
    const std::vector<std::string> first_rows = {std::string(kReferenceBankText).substr(0, 8), kArenaMissionName,
                                                 kFirstMissionName, kSecondMissionName, kCampaignMapName,
                                                 kFlyoverMissionName, listed_mission_name(1), listed_mission_name(2),
                                                 listed_mission_name(3), listed_mission_name(4)};
    const std::vector<std::string> last_rows = {listed_mission_name(5), listed_mission_name(6), kEndingMissionName,
                                                "", "", "", "", "", "", ""};
    for (const auto& [report, rows] : {std::pair{4, first_rows}, {5, last_rows}, {6, last_rows}, {7, first_rows},
                                       {8, first_rows}})
      for (int w = 0; w < 10; ++w)
        EXPECT_EQ(shown(run.output, w, static_cast<size_t>(report)).text, rows[static_cast<size_t>(w)])
            << "report " << report << ", row " << w;
    // Back on the start page, the set-up page's windows are gone.
    EXPECT_FALSE(shown(run.output, 12, 9).open);

    // The buttons' two-byte characters, each the glyph of its code.
    const std::map<int, std::string> texts = double_byte_session_texts();
    const recomp::png_test::DecodedPng setup = picture(folder, "setup");
    for (const auto& [window, text] : {std::pair{10, texts.at(69)}, {11, texts.at(70)}, {19, texts.at(73)}, {20, texts.at(74)}})
      EXPECT_THAT(drawn_glyphs(setup, window_area(window)), ElementsAreArray(marks_of(text))) << "window " << window;
    // The briefing's glyphs, in its message box.
    EXPECT_THAT(drawn_glyphs(picture(folder, "brief"), {200, 100, 440, 200}),
                ElementsAreArray({4, 5, 6, 7, 9}));
  }
}

// A copy made for one of the other languages: its launcher starts the game
// with the language's word, and the copy holds its texts, the event texts
// among them, only in that language's folders. The game takes the language's
// name, reads its banks from there, and plays on to the campaign map.
TEST(SyntheticFrontEnd, ACopyOfEachOtherLanguageReadsItsOwnTexts) {
  struct Language {
    const char* word;
    const char* name;
  };
  for (const Language& language : {Language{"-GERMAN", "German"}, Language{"-FRENCH", "French"},
                                   Language{"-SPANISH", "Spanish"}, Language{"-ITALIAN", "Italian"}}) {
    SCOPED_TRACE(language.word);
    recomp::testkit::TempFolder folder;
    Files files;
    const std::string english = "/English/";
    for (const auto& [path, bytes] : game_files()) {
      const size_t at = path.find(english);
      files[path.starts_with("Text/") && at != std::string::npos
                ? path.substr(0, at + 1) + language.name + path.substr(at + english.size() - 1)
                : path] = bytes;
    }
    write_folder(files, folder / "game");
    uint32_t name_word = 0;
    for (int k = 0; k < 4; ++k) name_word |= static_cast<uint32_t>(static_cast<uint8_t>(language.name[k])) << (8 * k);
    const std::string script = expect_step(exe::kLanguageName, name_word) + " " + kToTheMap +
                               expect_step(exe::kScreenState, 2) + " quit";
    const EngineCommandLine command_line((std::string("Morvanteth.exe -DIRECTX ") + language.word).c_str());
    const GameRun run = run_game(folder, script, "--addon");
    EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
    EXPECT_EQ(run.code, 0) << run.output;
    // The start page's rows across their first runs, where a row's codes
    // read out of step show first.
    for (uint32_t x : {0u, 40u, 200u}) expect_bands(picture(folder, "start"), 112, x, "start page");
  }
}

// The session screen's window whose bank text is wider than its button
// allows: the start page shows it in the menu's narrow font (menu font 3)
// in place of the font its definition names (menu font 2).
TEST(SyntheticFrontEnd, AButtonTextTooWideTakesTheNarrowFont) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files(), folder / "game");
  const uint32_t window = exe::text_window(kWideTextWindow);
  const std::string script = "click:320,430 frame " + expect_step(exe::kScreenState, 1) + " " +
                             expect_step(window + exe::kWindowOpen, 1) + " " + peek(window + exe::kWindowFont) +
                             peek(window + exe::kWindowWidth) + peek(exe::kMenuFonts + 4 * 2) +
                             peek(exe::kMenuFonts + 4 * 3) + "quit";
  const GameRun run = run_game(folder, script, "--addon");
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  ASSERT_EQ(run.code, 0) << run.output;
  const std::vector<int32_t> font = peeked(run.output, window + exe::kWindowFont),
                             width = peeked(run.output, window + exe::kWindowWidth),
                             named = peeked(run.output, exe::kMenuFonts + 4 * 2),
                             narrow = peeked(run.output, exe::kMenuFonts + 4 * 3);
  ASSERT_EQ(font.size(), 1u);
  ASSERT_EQ(width.size(), 1u);
  ASSERT_EQ(named.size(), 1u);
  ASSERT_EQ(narrow.size(), 1u);
  // Wider than the button's room in the glyphs of six pixels.
  EXPECT_GT(static_cast<int32_t>(std::strlen(kWideTextWords)) * 6, width[0] - 40);
  EXPECT_NE(named[0], narrow[0]);
  EXPECT_EQ(font[0], narrow[0]);
}

// The closing page, opened by the start page's fifth choice, scrolls its
// lines up a row a frame from below the view. A heading ("2Synthetic") is
// right-aligned at x 600 over two rules of its width in font 1, a row apart;
// a subheading ("3Roads"), 30 rows below it, draws its glyphs in its own
// colour over one darker rule of its width, one row under its top. The
// synthetic glyphs are 7 pixels wide.
TEST(SyntheticFrontEnd, TheClosingPagesHeadingAndSubheadingRules) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files(), folder / "game");
  std::string frames;
  for (int k = 0; k < 60; ++k) frames += "frame ";
  const GameRun run = run_game(folder, "click:320,430 frame click:570,40 frame frame " + frames + "shot:closing quit",
                                 "--addon --mod=frame_limiter:0");
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  EXPECT_EQ(run.code, 0) << run.output;
  const recomp::png_test::DecodedPng shot = picture(folder, "closing");
  const auto in_row = [&](uint32_t y, uint32_t x0, uint32_t x1, uint16_t colour) {
    return count_colour(shot, {x0, y, x1, y + 1}, colour, 1).first;
  };
  constexpr uint16_t kLight = 0x94b2, kDark = 0x632c;
  constexpr uint32_t kHeadingWidth = 7 * 9, kSubheadingWidth = 7 * 5;
  uint32_t rule = 0;
  while (rule < 370 && in_row(rule, 300, 640, kLight) == 0) ++rule;
  ASSERT_LT(rule, 370u) << "no heading's rule in view";
  EXPECT_EQ(in_row(rule, 600 - kHeadingWidth, 600, kLight), static_cast<int>(kHeadingWidth));
  EXPECT_EQ(in_row(rule + 1, 300, 640, kLight), 0);
  EXPECT_EQ(in_row(rule + 2, 600 - kHeadingWidth, 600, kLight), static_cast<int>(kHeadingWidth));
  EXPECT_EQ(in_row(rule, 300, 600 - kHeadingWidth, kLight) + in_row(rule, 600, 640, kLight), 0);
  const uint32_t under = rule + 30;
  EXPECT_EQ(in_row(under, 600 - kSubheadingWidth, 600, kDark), static_cast<int>(kSubheadingWidth));
  EXPECT_EQ(in_row(under, 300, 600 - kSubheadingWidth, kDark) + in_row(under, 600, 640, kDark), 0);
  EXPECT_GT(in_row(under - 1, 600 - kSubheadingWidth, 600, kLight), 0) << "the subheading's glyphs";
}

}  // namespace
}  // namespace game::synthetic
