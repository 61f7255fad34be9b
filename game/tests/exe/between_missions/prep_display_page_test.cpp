// The display page (which display, windowed or whole screen, chosen from the
// finished mission's option byte) and the ending page with its sound and its
// texts uncovered row by row.
#include <algorithm>
#include <cstdio>

#include "exe/between_missions/prep_pages2.h"
#include "exe/saves/display_preview.h"
#include "exe/between_missions/result_screen.h"
#include "exe/display/blitter.h"
#include "exe/display/display.h"
#include "exe/display/fonts.h"
#include "exe/display/options.h"
#include "exe/display/presentation.h"
#include "exe/display/primitives.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/shell/sound.h"
#include "prep_page_fixture.h"

namespace game::exe::test {
namespace {

class DisplayPage : public PrepPageTest {
 protected:
  DisplayPage() {
    plant_cstr(kFlyoverPicture, "SHOW.BMP");
    plant_cstr(kEndingBackground, "END.BMP");
    stand_in(LoadMenuBackground, [this](GuestContext& c, uint32_t name) {
      return logged("background " + recomp::read_guest_cstr(c, name));
    });
    // Both page openers answer 0 here while the tests still expect 1 from run, so the display
    // opener must not pass the result of the page it hands over to on to its own caller.
    stand_in(OpenPrepMapPage, [this](GuestContext&) { return logged("map page", 0); });
    stand_in(OpenPrepEndingPage, [this](GuestContext&) { return logged("ending page", 0); });
    stand_in(ResetEngineDisplayState, [this](GuestContext&) { log("reset display"); });
    // Position, size and kind all go into one line, so a windowed and a whole-screen set-up can be
    // told apart by comparing text. The result is read from set_up_ok at the time of the call,
    // which lets a test change it after the constructor has run.
    stand_in(SetUpEngineDisplay, [this](GuestContext&, int32_t x, int32_t y, int32_t w, int32_t h, int32_t kind) {
      return logged("display " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                        std::to_string(h) + " kind " + std::to_string(kind),
                    set_up_ok);
    });
    stand_in(PrepareDisplayResourcesB, [this](GuestContext&) { return logged("resources", resources_ok); });
  }
  // A kind of -1 makes the opener choose from the mission's option and the result screen's
  // argument; other kinds are taken as given.
  int32_t run(int32_t kind) { return call(OpenPrepDisplayPage, kind); }
  int32_t set_up_ok = 1, resources_ok = 1;
};

TEST_F(DisplayPage, TheMissionsOptionChoosesThePage) {
  struct Case {
    int32_t option, arg;
    std::string first;  // what the page does first after the script
  };
  // 179 and 180 are the two sides of a limit: 179 still leads to the map page, 180 to the ending.
  // Option 1 needs a non-zero argument to reach the display, while option 2 goes to the map even
  // with one. 255 opens the display as kind 1 without needing the argument.
  const Case cases[] = {
      {1, 0, "map page"}, {0, 0, "map page"}, {2, 1, "map page"}, {179, 0, "map page"},
      {180, 0, "ending page"}, {1, 1, "display 0,0 640x480 kind 0"}, {255, 0, "display 0,0 640x480 kind 1"},
  };
  for (const Case& c : cases) {
    ctx.write32(kPrepMissionOption, static_cast<uint32_t>(c.option));
    ctx.write32(kResultScreenArg, static_cast<uint32_t>(c.arg));
    calls.clear();
    EXPECT_EQ(run(-1), 1) << c.option;
    bool found = false;
    // The expected line may stand anywhere in the log, because the steps before it, such as the
    // background and the script, differ from page to page. The exact order is checked further
    // down.
    for (const std::string& line : calls) found = found || line == c.first;
    EXPECT_TRUE(found) << c.option << " " << c.arg << " " << calls.front();
  }
  // A whole-screen display shows no notice first and takes the flag.
  ctx.write32(kPrepMissionOption, 255);
  ctx.write32(kResultScreenArg, 1);
  calls.clear();
  run(-1);
  // Unlike the windowed kinds, there is no redraw between the script and the reset. The only
  // redraw comes last, after the resources are ready.
  EXPECT_EQ(calls, (std::vector<std::string>{"background SHOW.BMP", "script", "reset display",
                                             "display 0,0 640x480 kind 1", "resources", "redraw"}));
  // The keep flag at 1 makes DrawPrepDisplayPage return without drawing, so a redraw leaves the
  // whole-screen picture alone.
  EXPECT_EQ(ctx.read32(kPrepViewKeep), 1u);
  // The argument is used up by the opening: it was planted as 1 and must read 0 afterwards.
  EXPECT_EQ(ctx.read32(kResultScreenArg), 0u);
  EXPECT_EQ(ctx.read32(kPrepPage), 8u);
  EXPECT_EQ(ctx.read32(kMenuRedrawCallback), DrawPrepDisplayPage.address);
}

TEST_F(DisplayPage, KindsOpenTheWindowedDisplay) {
  for (int32_t kind : {1, 2, 3, 7, 14, 15}) {
    calls.clear();
    // Both variables start with values the opener must replace, so a pass cannot come from what an
    // earlier round of the loop left behind.
    ctx.write32(kPrepViewKeep, 1);
    ctx.write32(kScriptEventVars, 0);
    EXPECT_EQ(run(kind), 1);
    EXPECT_EQ(ctx.read32(kScriptEventVars), 8u);
    // The first redraw comes before the display is reset, the second after the resources are
    // loaded. The view is the 518x306 area at 65,57, and the kind reaches the set-up unchanged.
    EXPECT_EQ(calls, (std::vector<std::string>{"background SHOW.BMP", "script", "redraw", "reset display",
                                               "display 65,57 518x306 kind " + std::to_string(kind), "resources",
                                               "redraw"}));
    EXPECT_EQ(ctx.read32(kPrepViewKeep), 0u);
    EXPECT_EQ(ctx.read32(kPrepViewWidth), 518u);
  }
  calls.clear();
  // 16 is the first number past the windowed kinds tried above. It goes straight to the ending
  // page: the exact list shows that neither this page's background nor its script is touched.
  EXPECT_EQ(run(16), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"ending page"}));
}

// Makes the opener fail at three steps, the latest ones first, and checks that nothing after the
// failing step runs. Each failure is reported as 0.
TEST_F(DisplayPage, FailuresStopTheOpener) {
  set_up_ok = 0;
  EXPECT_EQ(run(2), 0);
  EXPECT_FALSE(called("resources"));
  set_up_ok = 1;
  resources_ok = 0;
  calls.clear();
  EXPECT_EQ(run(2), 0);
  // A windowed opening has already redrawn once before the set-up, so only the last entry tells
  // whether the closing redraw was left out.
  EXPECT_NE(calls.back(), "redraw");
  script_ok = 0;
  calls.clear();
  EXPECT_EQ(run(2), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"background SHOW.BMP", "script"}));
}

class EndingPage : public PrepPageTest {
 protected:
  static constexpr uint32_t kScreen = 0x0c000000u;

  EndingPage() {
    plant_cstr(kEndingSoundFormat, "%s\\END.WAV");
    plant_cstr(kEndingEndMarker, "#END");
    plant_dwords(kEndingStyleTable, {0x457305, 0x45733a, 0x457387, 0x4573a3, 0x457387});
    // The bank in use before the call is 1, so that the change to bank 3 and the return to 1 both
    // show in the log.
    ctx.write32(kCurrentTextBank, 1);
    stand_in(SelectTextBank, [this](GuestContext& c, int32_t b) {
      c.write32(kCurrentTextBank, static_cast<uint32_t>(b));
      return logged("bank " + std::to_string(b));
    });
    // Bank 3's texts from 230 on; beyond the planted ones an empty line.
    stand_in(GetBankText, [this](GuestContext&, int32_t n) {
      // For n below 230 the cast gives a huge index, but the test of n comes first in the
      // condition, so such a number ends in the empty line. Each text has a slot of 64 bytes,
      // which leaves room for 63 characters and the terminator.
      const auto i = static_cast<size_t>(n - 230);
      if (n < 230 || i >= lines.size()) return kEmpty;
      plant_cstr(kBankTexts + 64 * static_cast<uint32_t>(i), lines[i]);
      return kBankTexts + 64 * static_cast<uint32_t>(i);
    });
    stand_in(SetClipRect, [this](GuestContext&, int32_t, int32_t, int32_t, int32_t h) {
      log("clip " + std::to_string(h));
    });
    // Adding 10 makes a slot that came from GetFont differ from a number used directly: targets 10
    // and 11 were looked up, target 2 was not.
    stand_in(GetFont, [](GuestContext&, int32_t n) { return 10 + n; });
    stand_in(SetFontTarget, [](GuestContext&, int32_t, uint32_t, int32_t) { return 1; });
    // The width of 77 for every text comes back as the length of the rule in LineStyles.
    stand_in(MeasureFontText, [](GuestContext& c, int32_t, uint32_t, uint32_t out) {
      c.write32(out, 77);
      return 1;
    });
    stand_in(DrawFontText, [this](GuestContext& c, int32_t slot, uint32_t text, int32_t x, int32_t y, uint32_t,
                                  uint32_t colour, uint32_t, uint32_t, uint32_t, int32_t) {
      char line[96];
      std::snprintf(line, sizeof line, "text %d %s %d,%d %04x", slot, recomp::read_guest_cstr(c, text).c_str(), x,
                    y, colour);
      return logged(line);
    });
    stand_in(DrawLine, [this](GuestContext&, uint32_t, int32_t x, int32_t y, uint32_t, int32_t length, uint32_t,
                              int32_t, int32_t) {
      log("rule " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(length));
    });
    stand_in(IsRgb565, [](GuestContext&) { return 1; });
    plant_cstr(kEmpty, "");
  }
  static constexpr uint32_t kEmpty = 0x08400000u;
  std::vector<std::string> lines;
};

// The row count goes up before it is used: 10 becomes 11, and 11 is both the clip height and the
// value stored. At 480, the full screen height, it stays. The lone end marker keeps texts out of
// the picture.
TEST_F(EndingPage, RevealGrowsByARowPerFrameUpTo480) {
  lines = {"#END"};
  ctx.write32(kPrepEndingReveal, 10);
  EXPECT_EQ(call(DrawEndingText, kScreen, 1280), 1);
  EXPECT_TRUE(called("clip 11"));
  EXPECT_EQ(ctx.read32(kPrepEndingReveal), 11u);
  EXPECT_EQ(calls.front(), "bank 3");
  EXPECT_EQ(calls.back(), "bank 1");
  ctx.write32(kPrepEndingReveal, 480);
  calls.clear();
  call(DrawEndingText, kScreen, 1280);
  EXPECT_TRUE(called("clip 480"));
  EXPECT_EQ(ctx.read32(kPrepEndingReveal), 480u);
}

TEST_F(EndingPage, LineStyles) {
  lines = {"0TITLE", "1RULED", "2BIG", "3PLAIN", "xNOTHING", "4LAST", "#END", "0AFTER"};
  ctx.write32(kPrepEndingReveal, 100);
  call(DrawEndingText, kScreen, 1280);
  std::vector<std::string> drawn;
  for (const std::string& line : calls)
    if (line.rfind("text", 0) == 0 || line.rfind("rule", 0) == 0) drawn.push_back(line);
  // Texts start at row 30 and move down by their style's step: 30, 52, 74, then 104 after the 30
  // of style 2, 126 for the unknown style and 148 for the last. The rule lies one row below the
  // top of its text, 53 for 52, and is drawn before it. Nothing after the end marker appears.
  EXPECT_EQ(drawn, (std::vector<std::string>{
                       "text 2 TITLE 30,30 fff9",
                       "rule 30,53 77",
                       "text 1 RULED 30,52 94b2",
                       "text 1 BIG 30,74 94b2",     // style 2 moves on by 30
                       "text 1 PLAIN 30,104 d69a",  // ... the others by 22
                       "text 1 LAST 30,148 94b2",   // the unknown style drew nothing but moved on
                   }));
}

TEST_F(EndingPage, EveryFontOfTheColumnDrawsIntoTheScreen) {
  // The title font (slot 2) is no standard font: left alone it would draw
  // into whatever its last user aimed it at.
  stand_in(SetFontTarget, [this](GuestContext&, int32_t slot, uint32_t target, int32_t pitch) {
    char line[64];
    std::snprintf(line, sizeof line, "target %d %x %d", slot, target, pitch);
    return logged(line);
  });
  lines = {"0TITLE", "#END"};
  ctx.write32(kPrepEndingReveal, 100);
  call(DrawEndingText, kScreen, 1280);
  // Gives a line's place in the log, or the log's length if it is absent, so a missing target also
  // fails the order check below.
  const auto at = [&](const std::string& line) { return std::find(calls.begin(), calls.end(), line) - calls.begin(); };
  for (const char* target : {"target 10 c000000 1280", "target 11 c000000 1280", "target 2 c000000 1280"}) {
    EXPECT_TRUE(called(target)) << target;
    EXPECT_LT(at(target), at("text 2 TITLE 30,30 fff9")) << target;
  }
}

TEST_F(EndingPage, RuleOnlyWithinTheScreenAndTheColumnEndsWithTheBank) {
  // Seventeen lines of style 3 bring the rule to 31 + 17 x 22 = 405.
  lines.assign(17, "3X");
  lines.push_back("1LOW");
  ctx.write32(kPrepEndingReveal, 100);
  call(DrawEndingText, kScreen, 1280);
  EXPECT_TRUE(called("text 1 LOW 30,404 94b2"));
  for (const std::string& line : calls) EXPECT_NE(line.rfind("rule", 0), 0u) << line;
  // Two lines of style 2 and fourteen of style 3 bring it to 399, the last row drawn.
  lines.assign(2, "2X");
  lines.insert(lines.end(), 14, "3X");
  lines.push_back("1EDGE");
  calls.clear();
  call(DrawEndingText, kScreen, 1280);
  EXPECT_TRUE(called("text 1 EDGE 30,398 94b2"));
  // The start row is 30 + 2 x 30 + 14 x 22 = 398, which puts the rule on 399.
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& l) { return l.rfind("rule 30,399", 0) == 0; }),
            1);

  // A bank without the end marker: the column stops after text 399.
  int32_t asked = 0;
  stand_in(GetBankText, [&](GuestContext&, int32_t n) {
    // Keeps the highest number asked for. With texts read from 230 on, a limit of 399 means at
    // most 170 lines.
    asked = std::max(asked, n);
    return kEmpty;
  });
  call(DrawEndingText, kScreen, 1280);
  EXPECT_EQ(asked, 399);
}

TEST_F(EndingPage, OpenerPlaysTheSound) {
  stand_in(GetPathEntry, [](GuestContext&, uint32_t) { return kPath; });
  plant_cstr(kPath, "D:");
  stand_in(LoadMenuBackground, [this](GuestContext& c, uint32_t name) {
    return logged("background " + recomp::read_guest_cstr(c, name));
  });
  plant_cstr(kEndingBackground, "END.BMP");
  int32_t load_ok = 1, play_ok = 1;
  stand_in(LoadSoundSlot, [&](GuestContext& c, uint32_t out, uint32_t path, int32_t category, int32_t volume,
                              int32_t index) {
    c.write32(out, 4);
    return logged("load " + recomp::read_guest_cstr(c, path) + " " + std::to_string(category) + " " +
                      std::to_string(volume) + " " + std::to_string(index),
                  load_ok);
  });
  stand_in(PlaySoundSlot, [&](GuestContext&, int32_t slot, uint32_t) {
    return logged("play " + std::to_string(slot), play_ok);
  });
  // The sound plays at the options' sound setting, as the briefing's does.
  stand_in(GetOptionWord3, [](GuestContext&) { return 77; });
  // 300 is neither the start value nor a limit, so it shows clearly whether the opener wrote the
  // reveal height.
  ctx.write32(kPrepEndingReveal, 300);
  EXPECT_EQ(call(OpenPrepEndingPage), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"script", "background END.BMP", "redraw", "load D:\\END.WAV 2 77 -1",
                                             "play 4", "press"}));
  EXPECT_EQ(ctx.read32(kPrepEndingReveal), 10u);
  EXPECT_EQ(ctx.read32(kPrepPage), 11u);
  EXPECT_EQ(ctx.read32(kMenuRedrawCallback), 0u);

  ctx.write32(kPrepEndingReveal, 300);
  load_ok = 0;
  EXPECT_EQ(call(OpenPrepEndingPage), 0);
  // The reveal goes back to 10 only once the sound has been both loaded and started. After a
  // failure of either, the old 300 remains.
  EXPECT_EQ(ctx.read32(kPrepEndingReveal), 300u);
  load_ok = 1;
  play_ok = 0;
  EXPECT_EQ(call(OpenPrepEndingPage), 0);
  EXPECT_EQ(ctx.read32(kPrepEndingReveal), 300u);
}

TEST_F(DisplayPage, NoticeOnTheMenuBackground) {
  stand_in(LockScreen, [this](GuestContext&) { return logged("lock", 0x0d000000); });
  stand_in(ShowMenuBackground, [this](GuestContext& c) {
    // Checks that the address returned by the lock is already in kMenuScreenTarget when the
    // background is shown; the line reads "show to 0" if the order is wrong.
    return logged("show to " + std::to_string(c.read32(kMenuScreenTarget) == 0x0d000000u));
  });
  stand_in(UnlockScreen, [this](GuestContext&) { return logged("unlock"); });
  stand_in(PresentFrame, [this](GuestContext&, uint32_t, uint32_t) { return logged("present"); });
  stand_in(GetMenuBackgroundPixels, [](GuestContext&) { return 0x0b000000u; });
  stand_in(GetMenuBackgroundValue, [](GuestContext&) { return 1280u; });
  stand_in(GetFont, [](GuestContext&, int32_t n) { return 10 + n; });
  stand_in(SetFontTarget, [](GuestContext&, int32_t, uint32_t, int32_t) { return 1; });
  stand_in(SetClipRect, [this](GuestContext&, int32_t, int32_t, int32_t w, int32_t h) {
    log("clip " + std::to_string(w) + "x" + std::to_string(h));
  });
  plant_cstr(kBankTexts, "PLEASE WAIT");
  stand_in(DrawFontText, [this](GuestContext& c, int32_t, uint32_t text, int32_t x, int32_t y, uint32_t,
                                uint32_t colour1, uint32_t colour2, uint32_t, uint32_t, int32_t align) {
    return logged("text " + recomp::read_guest_cstr(c, text) + " " + std::to_string(x) + "," + std::to_string(y) +
                  " " + std::to_string(align) + " " + std::to_string(colour1) + "/" + std::to_string(colour2));
  });
  ctx.write32(kPrepViewKeep, 1);
  call(DrawPrepDisplayPage);
  EXPECT_TRUE(calls.empty());
  ctx.write32(kPrepViewKeep, 0);
  call(DrawPrepDisplayPage);
  // The background goes through lock, show, unlock and present twice before the notice is drawn.
  // The notice is aligned on column 320, the middle of the 640 pixel width.
  EXPECT_EQ(calls, (std::vector<std::string>{"lock", "show to 1", "unlock", "present", "lock", "show to 1", "unlock",
                                             "present", "clip 640x480", "text PLEASE WAIT 320,210 1 65535/25388"}));
}

}  // namespace
}  // namespace game::exe::test
