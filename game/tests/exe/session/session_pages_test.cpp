#include <string>
#include <vector>

#include "crt/crt.h"
#include "exe/between_missions/result_screen.h"
#include "exe/display/blitter.h"
#include "exe/display/display.h"
#include "exe/display/fonts.h"
#include "exe/display/menu_kit.h"
#include "exe/display/mouse.h"
#include "exe/display/primitives.h"
#include "exe/mission/mission.h"
#include "exe/players/players.h"
#include "exe/session/session_pages.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/files.h"
#include "exe/shell/frame.h"
#include "exe/shell/process.h"
#include "exe/shell/text_banks.h"
#include "exe/units/units.h"
#include "loader/imports.h"
#include "session/session_test.h"

namespace game::exe::test {
namespace {


// Runs LoadLobbySettings for a chosen language and reads back the caption it builds. The version
// text and number are further results of the same call, left in guest memory for the test to read
// afterwards.
class LobbyVersion : public LobbyTest {
 protected:
  // Starting from 0 means that the first 150 a test reads must have been stored by the call
  // itself.
  LobbyVersion() {
    plant32(kVersionNumber, 0);
  }
  // The scratch area is filled with 0x55 first, so the caption ends properly only if the call
  // writes its own terminator. Zeroed memory would hide a missing one.
  std::string caption(const std::string& language) {
    plant_cstr(kLanguage, language);
    guest_fill(ctx, kNetScratch, 0x55, 512);
    call(LoadLobbySettings, kNetScratch);
    return read_text(kNetScratch, 512);
  }
};

// The suffix letter goes into both the caption and the version text, while the number stays 150
// for each language. The comparison is case-sensitive: "deutsch" is as unknown as an empty
// language and gets the e suffix.
TEST_F(LobbyVersion, TheLanguageChoosesTheSuffixAndAnUnknownOneTakesTheFirst) {
  struct Case {
    const char* language;
    const char* caption;
    const char* version;
  };
  for (const Case& c : {Case{"DEUTSCH", "Game0d (5.12.98)", "1.50d"}, Case{"FRANCAIS", "Game0f (5.12.98)", "1.50f"},
                        Case{"ENGLISH", "Game0e (5.12.98)", "1.50e"}, Case{"deutsch", "Game0e (5.12.98)", "1.50e"},
                        Case{"", "Game0e (5.12.98)", "1.50e"}}) {
    // This call must come first in the loop body, because the next two checks read what it left in
    // guest memory.
    EXPECT_EQ(caption(c.language), c.caption) << c.language;
    EXPECT_EQ(read_text(kVersionText), c.version) << c.language;
    EXPECT_EQ(ctx.read_i32(kVersionNumber), 150);
  }
}

TEST_F(LobbyVersion, RepeatedCallsDoNotGrowTheVersionTextAndLongTextsStayInTheirFields) {
  // The text has to be rebuilt from its base each time. Appending to the previous result would
  // leave "1.50ddd" after three calls.
  for (int i = 0; i < 3; ++i) caption("DEUTSCH");
  EXPECT_EQ(read_text(kVersionText), "1.50d");
  // The base is now 23 characters. It is cut to one less than the field, which keeps the last byte
  // for the terminator, and the d suffix finds no room.
  plant_cstr(lobby_image_data().version_text_base, "a version text too long");
  caption("DEUTSCH");
  EXPECT_EQ(read_text(kVersionText), std::string("a version text too long").substr(0, kNetVersionField - 1));
}

// Records what the scrolling page and the set-up panel draw. The scrolling texts start at bank
// text 161, and the first character of each is its style, not part of what is shown.
class LobbyClosing : public LobbyTest {
 protected:
  LobbyClosing() {
    stand_in(LimitFrameRate, [](GuestContext&, int32_t, int32_t) {});
    stand_in(SetClipRect, [this](GuestContext&, int32_t, int32_t, int32_t w, int32_t h) {
      log("clip " + std::to_string(w) + "x" + std::to_string(h));
    });
    stand_in(SetFontTarget, [](GuestContext&, int32_t, uint32_t, int32_t) { return 1; });
    // The handle is 10 plus the font number, so fonts 0 and 1 appear in the log as 10 and 11.
    stand_in(GetFont, [](GuestContext&, int32_t n) { return 10 + n; });
    // The x position and the alignment are the same for each text, so they are checked here and
    // left out of the logged line, which holds font, text, row and colour.
    stand_in(DrawFontText, [this](GuestContext& c, int32_t font, uint32_t text, int32_t x, int32_t y, uint32_t,
                                  uint32_t c1, uint32_t, uint32_t, uint32_t, int32_t align) {
      EXPECT_EQ(x, 600);
      EXPECT_EQ(align, 2);
      return logged("text " + std::to_string(font) + " " + read_text(text) + " " + std::to_string(y) + " " +
                    std::to_string(c1));
    });
    // Eight pixels a character in the rule's font (11), none in any other.
    stand_in(MeasureFontText, [this](GuestContext& c, int32_t font, uint32_t text, uint32_t out) {
      c.write32(out, font == 11 ? static_cast<uint32_t>(8 * read_text(text).size()) : 0u);
      return 1;
    });
    // Answering 1 settles the pixel format, so the colour numbers in the expected logs, such as
    // 65535 for white, are 5-6-5 values.
    stand_in(IsRgb565, [](GuestContext&) { return 1; });
    stand_in(DrawLine, [this](GuestContext&, uint32_t, int32_t x, int32_t y, uint32_t, int32_t len, uint32_t colour,
                              int32_t, int32_t) {
      log("rule " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(len) + " " +
          std::to_string(colour));
    });
    lobby_text(&LobbyImageData::scroll_end_marker, "#END");
    // Each bank text has a cell of 64 bytes, so a planted line may have at most 63 characters.
    // Emptying the cells makes a text that a test does not set an empty line.
    for (int32_t n = 0; n < 400; ++n) plant_cstr(kBankTexts + 64 * n, "");
  }
  // Element 0 becomes text 161, element 1 text 162, and so on. Cells past the end of the list keep
  // what an earlier call put there, so a shorter list relies on its own end marker.
  void texts(std::vector<std::string> lines) {
    for (size_t i = 0; i < lines.size(); ++i) plant_cstr(kBankTexts + 64 * (161 + i), lines[i]);
  }
  // Clears the log first, so calls holds the lines of this one frame only.
  void frame() {
    calls.clear();
    DrawScrollingTextPage(ctx, 0x0b000000, 1280);
  }
};

// Style 2 advances 30 rows and the other lines here 15: Title at 100, Sub at 130, plain at 145,
// the unknown style x at 160 without being drawn, and more at 175. Rules start one row below the
// text's top and are as long as the text is wide: 5 characters give 40 pixels, 3 give 24.
TEST_F(LobbyClosing, StylesAdvanceAndRulesWithinTheClipArea) {
  set_global(&LobbyImageData::scroll_text_top, 100);
  texts({"2Title", "3Sub", "1plain", "xskipped", "4more", "#END", "1after"});
  frame();
  EXPECT_EQ(calls, (std::vector<std::string>{"clip 640x400", "text 11 Title 100 65535", "rule 599 101 40 38066",
                                             "rule 599 103 40 38066", "text 11 Sub 130 38066",
                                             "rule 599 131 24 25388", "text 10 plain 145 65535",
                                             "text 10 more 175 65535"}));
  EXPECT_EQ(global(&LobbyImageData::scroll_text_top), 99);
}

// The replacement reports failure and leaves the output unwritten, so the length must become 0 and
// not whatever the memory held. The rule is still drawn.
TEST_F(LobbyClosing, ARuleOfATextTheFontCannotMeasureHasNoLength) {
  stand_in(MeasureFontText, [](GuestContext&, int32_t, uint32_t, uint32_t) { return 0; });
  set_global(&LobbyImageData::scroll_text_top, 100);
  texts({"3Sub", "#END"});
  frame();
  EXPECT_EQ(count("rule 599 101 0 25388"), 1);
}

// The missing text at row 115 and the hidden one at row 130 each take their 15 rows, which puts
// the last line at 145.
TEST_F(LobbyClosing, StyleZeroAndMissingTextsOnlyAdvance) {
  set_global(&LobbyImageData::scroll_text_top, 100);
  texts({"1plain", "", "0hidden", "1last", "#END"});
  // Text 162 is missing from the bank: its line is empty, not the one before.
  stand_in(GetBankText, [](GuestContext&, int32_t n) { return n == 162 ? 0u : kBankTexts + 64u * static_cast<uint32_t>(n); });
  frame();
  EXPECT_EQ(calls, (std::vector<std::string>{"clip 640x400", "text 10 plain 100 65535", "text 10 last 145 65535"}));
}

TEST_F(LobbyClosing, AnEndMarkerLongerThanALineEndsTheTextsAtItsFirst511Characters) {
  const std::string marker = "#" + std::string(599, 'E');
  const uint32_t long_text = 0x0a700000u;
  // The marker's 600 characters would run over several 64-byte cells of the bank, so it gets an
  // address of its own. Marker and text 162 both point there; comparing a line cut to 511
  // characters with the whole marker would never match.
  plant_cstr(long_text, marker);
  lobby_image_data().scroll_end_marker = long_text;
  set_global(&LobbyImageData::scroll_text_top, 100);
  texts({"1first", "", "1after"});
  stand_in(GetBankText, [long_text](GuestContext&, int32_t n) {
    return n == 162 ? long_text : kBankTexts + 64u * static_cast<uint32_t>(n);
  });
  frame();
  EXPECT_EQ(calls, (std::vector<std::string>{"clip 640x400", "text 10 first 100 65535"}));
}

// The dimmed band covers rows 65 to 87, and two of the rules lie inside it at rows 85 and 86. Kind
// 12 moves the band and those two rules to x 100 with width 415, but the black rule on row 64
// keeps its place and length.
TEST_F(LobbyClosing, TheSetUpPanelsFrameIsDimmedAndLinedAtItsKindsPlace) {
  stand_in(DimRect, [this](GuestContext&, uint32_t pixels, int32_t pitch, int32_t x, int32_t y, int32_t w, int32_t h) {
    EXPECT_EQ(pixels, 0x0b100000u);
    EXPECT_EQ(pitch, 1280);
    log("dim " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h));
  });
  stand_in(GetMenuBackgroundPixels, [](GuestContext&) { return 0x0b100000u; });
  stand_in(GetMenuBackgroundValue, [](GuestContext&) { return 1280u; });
  calls.clear();
  DrawSetupPageExtras(ctx);
  EXPECT_EQ(calls, (std::vector<std::string>{"dim 60 65 510 23", "rule 60 85 510 12678", "rule 60 86 510 6371",
                                             "rule 60 64 510 0"}));
  calls.clear();
  DrawSetupPanelFrame(ctx, 12);
  EXPECT_EQ(calls, (std::vector<std::string>{"dim 100 65 415 23", "rule 100 85 415 12678", "rule 100 86 415 6371",
                                             "rule 60 64 510 0"}));
  calls.clear();
  DrawSetupPanelFrame(ctx, 11);  // a kind without a frame of its own: kind 10's
  EXPECT_EQ(calls, (std::vector<std::string>{"dim 60 65 510 23", "rule 60 85 510 12678", "rule 60 86 510 6371",
                                             "rule 60 64 510 0"}));
}

TEST_F(LobbyClosing, RulesOnRow0Or400AreLeftOutButTheirTextIsDrawn) {
  // A style 3 text has its rule one row below its top, so tops -1 and 399 put it on rows 0 and
  // 400.
  for (int32_t top : {-1, 399}) {
    set_global(&LobbyImageData::scroll_text_top, top);
    texts({"3Sub", "#END"});
    frame();
    EXPECT_EQ(count("rule 599 " + std::to_string(top + 1) + " 24 25388"), 0) << top;
    EXPECT_EQ(count("text 11 Sub " + std::to_string(top) + " 38066"), 1) << top;
  }
  // Rows 1 and 399, the first and last within the clip, keep their rules.
  for (int32_t top : {0, 398}) {
    set_global(&LobbyImageData::scroll_text_top, top);
    texts({"3Sub", "#END"});
    frame();
    EXPECT_EQ(count("rule 599 " + std::to_string(top + 1) + " 24 25388"), 1) << top;
  }
}

TEST_F(LobbyClosing, AnEmptyListStillScrollsAndAListWithoutItsEndStopsAtText399) {
  set_global(&LobbyImageData::scroll_text_top, 410);
  // With a delay of 2 the first frame only counts down and the top stays at 410; the second frame
  // moves it to 409.
  set_global(&LobbyImageData::scroll_text_delay, 2);
  texts({"#END", "1never"});
  frame();
  EXPECT_EQ(calls, std::vector<std::string>{"clip 640x400"});
  EXPECT_EQ(global(&LobbyImageData::scroll_text_top), 410);
  frame();
  EXPECT_EQ(global(&LobbyImageData::scroll_text_top), 409) << "moves as the delay runs out";

  // These 239 lines fill texts 161 to 399 and overwrite the "#END" planted above, so only the
  // upper bound can stop the loop. The read count shows that each text is fetched once.
  std::vector<std::string> many(400 - 161, "1x");
  texts(many);
  int reads = 0;
  stand_in(GetBankText, [&reads](GuestContext&, int32_t n) {
    EXPECT_LE(n, 399);
    ++reads;
    return kBankTexts + 64u * static_cast<uint32_t>(n);
  });
  frame();
  EXPECT_EQ(reads, 399 - 161 + 1);
}

class LobbyCampaign : public LobbyTest {
 protected:
  LobbyCampaign() {
    // Directory 9 holds the missions.
    stand_in(GetPathEntry, [](GuestContext& c, uint32_t n) { return n == 9 ? 0x0a600000u : 0x0a600100u; });
    plant_cstr(0x0a600000u, "MISSIONS");
    // A path built from the wrong directory would show up in the log as ELSEWHERE.
    plant_cstr(0x0a600100u, "ELSEWHERE");
    lobby_text(&LobbyImageData::mission_path_format, "%s\\%s");
    lobby_text(&LobbyImageData::base_first_mission, "first.mis");
    lobby_text(&LobbyImageData::addon_first_mission, "addon.mis");
    stand_in(GetGameVariant, [this](GuestContext&) { return variant; });
    stand_in(FileExists, [this](GuestContext&, uint32_t path) { return logged("exists " + read_text(path), exists); });
    stand_in(SetResultScreenArg, [this](GuestContext&, int32_t v) { return logged("result arg " + std::to_string(v)); });
    stand_in(SetGameMode, [this](GuestContext&, uint8_t m) {
      log("mode " + std::to_string(m));
      return m;
    });
    stand_in(SetSessionByte2, [this](GuestContext&, uint8_t v) {
      log("byte2 " + std::to_string(v));
      return v;
    });
    stand_in(SetUpPlayers, [this](GuestContext&) { log("players"); });
    stand_in(ClearAllRosters, [this](GuestContext&) { return logged("rosters"); });
    // The roster builder answers 0 here, yet the campaign start is still expected to answer 1, so
    // its result does not come from this call.
    stand_in(BuildStartingRoster, [this](GuestContext&, int32_t kind) { return logged("roster " + std::to_string(kind), 0); });
    stand_in(SetCurrentPlayer, [this](GuestContext&, int32_t p) { return logged("current " + std::to_string(p)); });
    stand_in(PressMenuItem, [this](GuestContext&, int32_t, int32_t) { return logged("press"); });
    stand_in(GetMouseX, [](GuestContext&) { return 1; });
    stand_in(GetMouseY, [](GuestContext&) { return 2; });
    stand_in(ReadMissionRecord, [this](GuestContext&, uint32_t path) { return logged("read " + read_text(path)); });
    stand_in(CountActivePlayers, [this](GuestContext&) { return active; });
    stand_in(GetGameMode, [this](GuestContext&) { return mode; });
    stand_in(GetPlayerSlotCount, [](GuestContext&) { return 2u; });
    stand_in(GetMissionPlayerSetting, [](GuestContext&, int32_t p) { return 1000 + p; });
    stand_in(GetMissionValueA, [](GuestContext&) { return 44; });
    // The tests expect start slot 3 from this value, so the upper digits must be dropped.
    stand_in(GetMissionValueB, [](GuestContext&) { return 0x1203; });
    plant_cstr(lobby_image_data().mission_name, "");
  }
  int32_t variant = 0, exists = 1, active = 1;
  uint32_t mode = 1;
};

// Variant 0 passes 1 to the result screen and builds roster 1; variant 1 passes 0 and builds
// roster 2. The rosters are cleared before the starting one is built.
TEST_F(LobbyCampaign, TheCampaignStartsWithItsVariantsFirstMission) {
  EXPECT_EQ(PrepareCampaignGame(ctx), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"exists MISSIONS\\first.mis", "result arg 1", "mode 1", "byte2 1",
                                             "players", "rosters", "roster 1", "current 0", "slot state 0 1"}));
  calls.clear();
  variant = 1;
  EXPECT_EQ(PrepareCampaignGame(ctx), 1);
  EXPECT_EQ(calls[0], "exists MISSIONS\\addon.mis");
  EXPECT_EQ(calls[1], "result arg 0");
  EXPECT_EQ(count("roster 2"), 1);
}

TEST_F(LobbyCampaign, AMissionsPathIsCutToItsRoom) {
  const std::string name(300, 'f');
  lobby_text(&LobbyImageData::base_first_mission, "");
  const uint32_t long_name = 0x0a610000u;
  plant_cstr(long_name, name);
  lobby_image_data().base_first_mission = long_name;
  EXPECT_EQ(PrepareCampaignGame(ctx), 1);
  // The directory and separator take 9 characters, so 250 of the 300 letters remain in a path of
  // 259, with one byte more for the terminator.
  EXPECT_EQ(calls[0], "exists " + ("MISSIONS\\" + name).substr(0, 259));
}

// The file check comes before any state is set, so a failed start leaves the mode, players and
// rosters as they were.
TEST_F(LobbyCampaign, AMissingFirstMissionChangesNothing) {
  exists = 0;
  EXPECT_EQ(PrepareCampaignGame(ctx), 0);
  EXPECT_EQ(calls, std::vector<std::string>{"exists MISSIONS\\first.mis"});
}

// An empty mission name skips the record altogether. With a name, the record is read even for two
// players or in game mode 2, but its balances, start slot and value6 are then not applied. The
// menu item is pressed in each case.
TEST_F(LobbyCampaign, TheChosenMissionsStartValuesApplyOnlyToOnePlayerOutsideANetworkGame) {
  EXPECT_EQ(ApplyChosenMissionDefaults(ctx), 0);
  EXPECT_EQ(calls, std::vector<std::string>{"press"});
  plant_cstr(lobby_image_data().mission_name, "m03.mis");
  calls.clear();
  ApplyChosenMissionDefaults(ctx);
  EXPECT_EQ(calls, (std::vector<std::string>{"read MISSIONS\\m03.mis", "balance 0 1000", "balance 1 1001",
                                             "start slot 3", "value6 44", "press"}));
  for (auto [players, game_mode] : std::vector<std::pair<int32_t, uint32_t>>{{2, 1}, {1, 2}}) {
    active = players;
    mode = game_mode;
    calls.clear();
    ApplyChosenMissionDefaults(ctx);
    EXPECT_EQ(calls, (std::vector<std::string>{"read MISSIONS\\m03.mis", "press"}));
  }
}

}  // namespace
}  // namespace game::exe::test
