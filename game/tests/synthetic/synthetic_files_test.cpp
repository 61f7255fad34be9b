// The synthetic game's start-up files read by the game's own readers: the
// executable's texts planted, the files written to a game folder, and the
// paths built, the files opened and their contents taken as the start-up
// and the session screen take them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "crt/crt.h"
#include "description.h"
#include "exe/common/image_data.h"
#include "exe/display/bitmaps.h"
#include "exe/display/display.h"
#include "exe/display/blitter.h"
#include "exe/display/fonts.h"
#include "exe/display/menu_kit.h"
#include "exe/display/mouse.h"
#include "exe/display/options.h"
#include "exe/display/options_panel.h"
#include "exe/display/presentation.h"
#include "exe/display/text_windows.h"
#include "exe/entry/game_main.h"
#include "exe/mission/info_panels.h"
#include "exe/mission/mission.h"
#include "exe/script_commands/script_commands.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/memory_helpers.h"
#include "exe/shell/process.h"
#include "exe/shell/sound.h"
#include "exe/shell/text_banks.h"
#include "exe/units/units.h"
#include "guest_test.h"
#include "loader/imports.h"
#include "synthetic_files.h"
#include "synthetic_library.h"
#include "synthetic_mission.h"
#include "synthetic_fixture.h"
#include "temp_folder.h"
#include "test_memory.h"

namespace game::synthetic {
namespace {

using namespace game::exe;

constexpr uint32_t kImageTexts = 0x08000000u;  // the image-data entries' texts
constexpr uint32_t kWord = 0x08100000u;
constexpr uint32_t kBuffer = 0x08200000u;

// The start-up's and the session screen's files by directory and the address
// of their name, as the game's code names them.
struct Opened {
  uint32_t directory, name;
};
std::vector<Opened> start_up_opens() {
  std::vector<Opened> opens = {{4, kGameFont0Name},       {4, kGameFont1Name},         {5, kUnitDefinitionsFile},
                               {4, kCursorPictureName},   {0, kCursorPaletteName},     {8, kClickSoundName},
                               {4, kOptionsPictureName},  {0, kOptionsPaletteName},    {5, kStartUpScriptName},
                               {8, kMenuClickSoundName},  {8, kMenuSecondSoundName},   {8, kMarkupSoundName},
                               {4, kMenuFontName},        {4, kMenuNarrowFontName},    {0, kMenuFixedPaletteFile}};
  for (uint32_t n = 0; n < kMapIconRecordCount; ++n) {
    opens.push_back({4, kMapIconPictureNames[n]});
    opens.push_back({0, kMapIconPaletteNames[n]});
  }
  for (int n = 1; n <= 5; ++n) {
    opens.push_back({4, info_panel_slot(n).picture_name});
    opens.push_back({0, info_panel_slot(n).palette_name});
  }
  return opens;
}

class SyntheticFilesTest : public SyntheticFixture<recomp::testkit::GuestTest> {
 protected:
  SyntheticFilesTest() {
    host().game_folder = folder_.path();
    Files files;
    add_start_up_files(files);
    write_folder(files, folder_.path());

    for (const auto& [at, text] : start_up_texts()) plant_cstr(at, text);
    plant_image_texts(start_up_image_texts(), kImageTexts, 0x100);

    plant_file_imports(exe::test::kTestCrtBase);
    // The scripts' class tables and the dispatcher's letters, as the
    // synthetic executable holds them.
    plant_code_tables();

    call(InitPathTable);
    call(SetLanguageName, kDialogLanguageName);
  }

  std::string text(uint32_t at) { return recomp::read_guest_bytes_until_nul(ctx, at, 4096); }
  // The bytes of the file the game reads whole from directory `directory`.
  uint32_t read_whole(uint32_t directory, uint32_t name) {
    if (call(ReadFileToBlock, BuildDataPath(ctx, directory, name), kWord) == 0) return 0;
    return ctx.read32(memory_block_entry(ctx.read_i32(kWord)) + kBlockData);
  }

  recomp::testkit::TempFolder folder_;
};

TEST_F(SyntheticFilesTest, TheTextsFitTheirPlaces) {
  std::vector<std::pair<uint32_t, std::string>> texts = start_up_texts();
  std::sort(texts.begin(), texts.end());
  for (size_t i = 0; i + 1 < texts.size(); ++i)
    EXPECT_LT(texts[i].first + texts[i].second.size(), texts[i + 1].first)
        << "\"" << texts[i].second << "\" runs into the text at 0x" << std::hex << texts[i + 1].first;
  // Each planted as it stands.
  for (const auto& [at, t] : texts) EXPECT_EQ(text(at), t) << std::hex << at;
}

TEST_F(SyntheticFilesTest, EveryFileTheStartUpOpensIsThere) {
  for (const Opened& o : start_up_opens())
    EXPECT_NE(read_whole(o.directory, o.name), 0u) << text(BuildDataPath(ctx, o.directory, o.name));
  for (const char* name : {"lobby.data_file", "lobby.text_window_file"})
    EXPECT_NE(read_whole(4, image_text(name)), 0u) << name;
  for (const char* name :
       {"lobby.resource_name", "lobby.intro_picture1", "lobby.intro_picture2", "lobby.start_picture"})
    EXPECT_NE(read_whole(0, image_text(name)), 0u) << name;
  EXPECT_NE(read_whole(5, image_text("lobby.page_script")), 0u);
  EXPECT_NE(read_whole(6, kOptionsFileName), 0u);
  EXPECT_EQ(text(BuildDataPath(ctx, 4, kGameFont0Name)), "Sets\\font_0.LIB");
}

TEST_F(SyntheticFilesTest, TheCommandLineChoosesEnglishAndGlide) {
  // The program's command line after its name, in upper case as _strupr
  // leaves it, split at the delimiter: each word is the command word that
  // chooses the language named English, or the Glide engine's renderer.
  std::string line(game::description().default_command_line);
  line = line.substr(line.find(' ') + 1);
  std::transform(line.begin(), line.end(), line.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
  const std::string delimiter = text(kCommandLineDelimiter);
  ASSERT_EQ(delimiter.size(), 1u);
  std::vector<uint32_t> chosen;
  for (size_t at = 0; at <= line.size();) {
    const size_t end = std::min(line.find(delimiter[0], at), line.size());
    const std::string word = line.substr(at, end - at);
    for (uint32_t w : {kDialogWord, kRendererWord5, kRendererWord4, kRendererWord6, kLanguageWord1, kLanguageWord2,
                       kLanguageWord3, kLanguageWord8, kLanguageWord9, kLanguageWord7})
      if (!word.empty() && text(w) == word) chosen.push_back(w);
    at = end + 1;
  }
  EXPECT_THAT(chosen, ::testing::ElementsAre(kLanguageWord1, kRendererWord5));
  // Language code 1 names the language of the start-up dialog.
  EXPECT_EQ(text(kDialogLanguageName), "English");
}

TEST_F(SyntheticFilesTest, TheStartUpsLoadersTakeTheirFiles) {
  call(SetSoundState, 2);  // silent: the sounds are the last test's
  // A windowed display of two bytes a pixel.
  stand_in(GetDisplayParam, [](GuestContext&, int32_t n) { return n == 2 ? 2 : 0; });
  stand_in(OpenVolumeMixer, [](GuestContext&) { return 0; });  // no mixer
  call(InitFontSlots);
  EXPECT_EQ(call(LoadGameFonts), 1);
  EXPECT_EQ(call(InitMissionModule), 1);
  EXPECT_EQ(call(InitCursor, 0, 0, 640, 480), 1);
  EXPECT_EQ(call(LoadInfoPanelGraphics), 1);
  EXPECT_EQ(call(InitOptionsPanel), 1);
  EXPECT_EQ(text(kOptionsName), "Tester");
  EXPECT_EQ(call(GetOptionWord3), 0);  // the effects' volume
  // The session screen's picture, into the block the menu kit gives it.
  stand_in(SetScreenPalette, [](GuestContext&, uint32_t) { return 1; });
  ASSERT_EQ(call(AllocMemBlock, kMenuPictureBlock, kMenuPictureBytes, 0u), 1);
  EXPECT_EQ(call(LoadMenuPicture, image_text("lobby.resource_name")), 1);
  const uint32_t pixels = ctx.read32(memory_block_entry(ctx.read_i32(kMenuPictureBlock)) + kBlockData);
  EXPECT_EQ(ctx.read8(pixels), 16);
  EXPECT_EQ(ctx.read8(pixels + 640 * 480 - 1), 16 + 29);
  EXPECT_EQ(ctx.read8(kMenuPicturePalette + 4 + 4 * 10), 10);       // red
  EXPECT_EQ(ctx.read8(kMenuPicturePalette + 4 + 4 * 10 + 1), 245);  // green
}

TEST_F(SyntheticFilesTest, PictureSetsAndFontsReadThroughTheAccessors) {
  const uint32_t font = read_whole(4, kGameFont0Name);
  ASSERT_NE(font, 0u);
  EXPECT_EQ(call(GetPictureWord1, font), 224u);
  EXPECT_EQ(call(GetPictureFrameWidth, 'A' - 32, font), 6);
  EXPECT_EQ(call(GetPictureFrameHeight, 'A' - 32, font), 8);
  const uint32_t glyph = call(GetPictureFramePixels, 'A' - 32, font);
  EXPECT_EQ(ctx.read8(glyph), 1);           // the box's edge
  EXPECT_EQ(ctx.read8(glyph + 6 + 1), 0);   // its inside

  // The font as the game loads it: glyph widths through the font's slot.
  call(InitFontSlots);
  ASSERT_EQ(call(LoadFont, kWord, BuildDataPath(ctx, 4, kMenuFontName), 10, 4, 1), 1);
  const int32_t slot = ctx.read_i32(kWord);
  EXPECT_EQ(call(GetGlyphWidth, slot, 'x'), 6 + 1);
  EXPECT_EQ(call(GetGlyphWidth, slot, ' '), 4 + 1);

  const uint32_t cursor = read_whole(4, kCursorPictureName);
  ASSERT_NE(cursor, 0u);
  EXPECT_EQ(call(GetPictureWord1, cursor), 16u);
  for (int32_t f : {0, 15}) {
    EXPECT_EQ(call(GetPictureFrameWidth, f, cursor), 16);
    EXPECT_EQ(call(GetPictureFrameWord28, f, cursor), 8);  // the hot spot
    EXPECT_EQ(call(GetPictureFrameWord32, f, cursor), 8);
    EXPECT_EQ(ctx.read8(call(GetPictureFramePixels, f, cursor) + 16 * 16 - 1), f + 1);
  }
}

TEST_F(SyntheticFilesTest, PalettesAndScreenPicturesReadAsBitmaps) {
  constexpr uint32_t kPalette = kBuffer;
  ASSERT_EQ(call(LoadBitmapPalette, BuildDataPath(ctx, 0, kCursorPaletteName), kPalette, 0, 255), 1);
  // Colour i is grey i, whatever order of the four bytes the record keeps.
  for (uint32_t i : {0u, 1u, 128u, 255u}) {
    const uint32_t entry = ctx.read32(kPalette + 4 + 4 * i);
    EXPECT_EQ(entry & 0xffffffu, i << 16 | i << 8 | i) << i;
  }

  constexpr uint32_t kHeaders = kBuffer + 0x1000;
  constexpr uint32_t kPixels = kBuffer + 0x2000;
  const uint32_t picture = image_text("lobby.resource_name");
  ASSERT_EQ(call(ReadBitmapHeaders, BuildDataPath(ctx, 0, picture), kHeaders, kHeaders + kBitmapFileHeaderSize), 1);
  EXPECT_EQ(ctx.read_i32(kHeaders + kBitmapFileHeaderSize + kBitmapWidth), 640);
  EXPECT_EQ(ctx.read_i32(kHeaders + kBitmapFileHeaderSize + kBitmapHeight), 480);
  ASSERT_EQ(call(LoadBitmapPixels, BuildDataPath(ctx, 0, picture), kPixels), 1);
  // Rows from the top, every pixel of a row in its band's colour.
  for (uint32_t y : {0u, 15u, 16u, 240u, 479u})
    for (uint32_t x : {0u, 254u, 255u, 510u, 639u})
      EXPECT_EQ(ctx.read8(kPixels + 640 * y + x), 16 + y / 16) << x << "," << y;
}

TEST_F(SyntheticFilesTest, TheUnitDefinitionsDefineClassesAndTypes) {
  call(ResetUnitClassTable);
  ASSERT_EQ(call(LoadUnitDefinitions, kUnitDefinitionsFile), 1);
  const uint32_t tank = unit_type_record(1);
  EXPECT_EQ(text(tank + 8), "Tank");
  EXPECT_EQ(text(tank + 108), "tank.3do");
  EXPECT_EQ(ctx.read8(tank + 2), 30);   // hit points
  EXPECT_EQ(ctx.read8(tank + 6), 1);    // its class
  EXPECT_EQ(ctx.read8(tank + 125), 'B');
  EXPECT_EQ(text(unit_type_record(2) + 108), "gun.3do");
  // The mortar shows the howitzer's model; its class is 9.
  const uint32_t mortar = unit_type_record(3);
  EXPECT_EQ(text(mortar + 8), "Mortar");
  EXPECT_EQ(text(mortar + 108), "gun.3do");
  EXPECT_EQ(ctx.read8(mortar + 6), 9);
  // The walker covers its cell and the eight around it; the marksman's
  // class hits for exactly two hit points, the runner has four.
  const uint32_t walker = unit_type_record(4);
  EXPECT_EQ(text(walker + 8), "Walker");
  EXPECT_EQ(ctx.read8(walker + 123), 1);
  EXPECT_EQ(ctx.read8(unit_type_record(3) + 123), 0);
  EXPECT_EQ(ctx.read8(unit_type_record(5) + 6), 6);
  EXPECT_EQ(ctx.read8(unit_type_record(6) + 2), 4);
  EXPECT_EQ(text(unit_type_record(7) + 108), "");  // none between the runner and the attackers
  // The attack classes' road's attackers, each of its class, and its bunker.
  for (size_t k = 0; k < std::size(kAttackerTypes); ++k) {
    const uint32_t type = unit_type_record(kAttackerTypes[k]);
    EXPECT_EQ(text(type + 108), "gun.3do") << k;
    EXPECT_EQ(ctx.read8(type + 6), kAttackClasses[k]) << k;
    const uint32_t cls = unit_class_record(kAttackClasses[k]);
    EXPECT_EQ(ctx.read8(cls + 48), 100) << k;  // never misses
    EXPECT_EQ(ctx.read8(cls + 49), 254) << k;  // exactly two hit points
  }
  EXPECT_EQ(ctx.read8(unit_type_record(kBunkerType) + 2), kBunkerHitPoints);
  // The library models' types, in the roles of the tank, the howitzer and
  // the rifleman.
  const uint8_t roles[] = {1, 2, 0};
  for (size_t k = 0; k < std::size(kLibraryUnitTypes); ++k) {
    const uint32_t type = unit_type_record(kLibraryUnitTypes[k]), role = unit_type_record(roles[k]);
    EXPECT_EQ(text(type + 108), text(role + 108)) << k;
    EXPECT_EQ(ctx.read8(type + 6), ctx.read8(role + 6)) << k;
    EXPECT_EQ(ctx.read8(type + 2), ctx.read8(role + 2)) << k;
  }
  EXPECT_EQ(kLibraryUnitTypes[0], kBunkerType + 1);
  EXPECT_EQ(text(unit_type_record(kLibraryUnitTypes[2] + 1) + 108), "");  // no more types until the crate's
  EXPECT_EQ(text(unit_type_record(30) + 8), "Crate");

  for (uint32_t cls : {0u, 1u, 2u, 6u, 9u}) EXPECT_EQ(ctx.read8(unit_class_record(cls)), 1) << cls;
  const uint32_t marksmen = unit_class_record(6);
  EXPECT_EQ(ctx.read8(marksmen + 49), 254);
  EXPECT_EQ(ctx.read8(marksmen + 58), 3);  // shot limit
  const uint32_t mortars = unit_class_record(9);
  EXPECT_EQ(text(mortars + 1), "Mortars");
  EXPECT_EQ(ctx.read8(mortars + 48), 100);  // hit chance
  EXPECT_EQ(ctx.read8(mortars + 49), 254);  // damage: exactly two hit points
  const uint32_t armour = unit_class_record(1);
  EXPECT_EQ(text(armour + 1), "Armour");
  EXPECT_EQ(text(armour + 37), "cannon");
  EXPECT_EQ(ctx.read8(armour + 47), 4);   // max distance
  EXPECT_EQ(ctx.read8(armour + 61), 255);  // no next class
  // The armour's strike on its target (70 of every 100 of its damage) at its
  // least roll, less the most a tank's front armour can take, still takes a
  // whole tank's hit points: its attack on player 0's tank destroys it
  // whatever the random draws.
  const int strike = ctx.read8(armour + 49) * 70 / 100;
  const int front = ctx.read8(tank + kTypeFrontArmour);
  EXPECT_GE((strike + 1) / 2 - (front / 2 + front - 1), ctx.read8(tank + kTypeHitPoints));
  EXPECT_EQ(ctx.read8(unit_class_record(28)), 0);
}

TEST_F(SyntheticFilesTest, TheTextBanksHoldTheirTexts) {
  ASSERT_EQ(call(LoadTextBank, 3, kMainTextBankName), 1);
  for (const auto& [n, t] : main_bank_texts()) EXPECT_EQ(text(call(GetBankText, n)), t) << n;
  EXPECT_EQ(call(GetBankText, 1), 0u);
  ASSERT_EQ(call(LoadTextBank, 4, kSecondTextBankName), 1);
  EXPECT_EQ(text(call(GetBankText, 0)), "Reference");
  ASSERT_EQ(call(LoadTextBank, 0, image_text("lobby.text_bank_file")), 1);
  for (const auto& [n, t] : session_bank_texts()) EXPECT_EQ(text(call(GetBankText, n)), t) << n;
  // Text 0 names the picture shown while the screen is entered again.
  EXPECT_NE(read_whole(0, call(GetBankText, 0)), 0u);

  // The start-up script runs to its end.
  ASSERT_EQ(call(LoadScriptFile, kWord, BuildDataPath(ctx, 5, kStartUpScriptName)), 1);
  EXPECT_EQ(call(RunScript, ctx.read_i32(kWord)), 1);
}

TEST_F(SyntheticFilesTest, ThePageScriptPutsTheStartButtonUnderTheClick) {
  ASSERT_EQ(call(LoadTextBank, 0, image_text("lobby.text_bank_file")), 1);
  call(InitFontSlots);
  for (uint32_t n = 0; n < 4; ++n)
    ASSERT_EQ(call(LoadFont, kMenuFonts + 4 * n, BuildDataPath(ctx, 4, kMenuFontName), 10, 4, 1), 1);
  ASSERT_EQ(call(SetUpTextWindows, BuildDataPath(ctx, 4, image_text("lobby.text_window_file"))), 1);
  ASSERT_EQ(call(RunMenuScript, BuildDataPath(ctx, 5, image_text("lobby.page_script"))), 1);
  EXPECT_EQ(text(call(GetTextWindowText, 0)), "Start");
  EXPECT_EQ(call(FindHoveredTextWindow, 320, 430), 0);

  // The pages of a game at one computer (selector 12) and of the game
  // set-up (10) place windows of their own; every other page those above.
  for (const int selector : {12, 10}) {
    ctx.write32(kScriptEventVars, static_cast<uint32_t>(selector));
    ASSERT_EQ(call(RunMenuScript, BuildDataPath(ctx, 5, image_text("lobby.page_script"))), 1);
    for (const PageWindow& w : one_computer_page_windows()) {
      if (w.selector == selector && w.window != 21) {  // the page itself moves 21
        EXPECT_EQ(call(FindHoveredTextWindow, w.x + 60, w.y + 10), w.window) << "page " << selector;
      }
    }
  }
}

TEST_F(SyntheticFilesTest, TheSoundsAreWholePcmWaves) {
  const uint32_t wave = read_whole(8, kMenuClickSoundName);
  ASSERT_NE(wave, 0u);
  constexpr uint32_t kFormat = kBuffer, kSamples = kBuffer + 4, kBytes = kBuffer + 8;
  ASSERT_EQ(call(ParseWaveFile, wave, kFormat, kSamples, kBytes), 1);
  ASSERT_NE(ctx.read32(kFormat), 0u);
  EXPECT_EQ(ctx.read16(ctx.read32(kFormat)), 1);  // PCM
  EXPECT_EQ(ctx.read32(kBytes), 2205u);
  EXPECT_EQ(ctx.read8(ctx.read32(kSamples)), 0x80);
}

// The script keywords the image holds: upper case, each as long as its
// place allows (up to the next keyword's place, the places four-byte
// aligned), and each found by the dispatcher from the command its first
// letter's entry in the letter table names.
TEST(SyntheticScriptKeywords, FillTheirPlacesAndTheirLettersLeadToThem) {
  std::vector<uint32_t> places = {0x4c58c0, 0x4c58b0, 0x4c589c, 0x4c5890, 0x4c5884, 0x4c5870, 0x4c5864,
                                  0x4c5854, 0x4c5840, 0x4c5834, 0x4c5824, 0x4c5818, 0x4c580c, 0x4c57fc};
  places.push_back(0x4c58d0);  // the end of the condition keywords
  std::map<uint32_t, int32_t> commands;
  for (int32_t k = 1; k <= kScriptCommandCount; ++k) {
    places.push_back(script_command_keyword(k));
    commands[script_command_keyword(k)] = k;
  }
  std::sort(places.begin(), places.end());
  // The one keyword outside the area: the game's next string follows it.
  constexpr uint32_t kOutsideKeyword = 0x4c3ff8, kAfterOutsideKeyword = 0x4c4000;

  std::map<uint32_t, std::string> texts;
  for (const auto& [at, text] : start_up_texts()) texts[at] = text;
  for (const auto& [at, text] : campaign_texts()) texts[at] = text;
  std::map<uint32_t, uint32_t> letters;
  for (const auto& [address, bytes] : code_tables()) {
    if (address != kScriptCommandLetterTable) continue;
    ASSERT_EQ(bytes.size(), 4 * kScriptCommandLetterCount);
    for (uint32_t i = 0; i < kScriptCommandLetterCount; ++i)
      letters['A' + i] = static_cast<uint32_t>(bytes[4 * i] | bytes[4 * i + 1] << 8 | bytes[4 * i + 2] << 16 |
                                               bytes[4 * i + 3] << 24);
  }
  ASSERT_EQ(letters.size(), kScriptCommandLetterCount);

  int keywords = 0;
  for (const auto& [at, text] : texts) {
    if (!std::binary_search(places.begin(), places.end(), at) || at == places.back()) continue;
    ++keywords;
    const uint32_t next = at == kOutsideKeyword ? kAfterOutsideKeyword : *std::upper_bound(places.begin(), places.end(), at);
    const size_t room = next - at;
    EXPECT_LE(text.size() + 1, room) << text;
    EXPECT_GE(text.size() + 4, room) << text << " is shorter than its place";
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) << text;
    if (!commands.contains(at) || !letters.contains(static_cast<uint8_t>(text[0]))) continue;
    const uint32_t start = letters.at(static_cast<uint8_t>(text[0]));
    int32_t first = 0;
    for (int32_t k = 1; k <= kScriptCommandCount; ++k)
      if (command_entry_address(k) == start) first = k;
    EXPECT_GE(first, 1) << text << ": the letter table names no command";
    EXPECT_LE(first, commands.at(at)) << text << ": its letter's search starts after it";
  }
  EXPECT_GE(keywords, 9);
}

}  // namespace
}  // namespace game::synthetic
