// The synthetic game's files for the start-up and the session screen, and
// the executable's texts that name them.
#include "synthetic_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "exe/between_missions/prep_pages.h"
#include "exe/between_missions/prep_pages2.h"
#include "exe/between_missions/result_screen.h"
#include "exe/between_missions/prep_screen.h"
#include "exe/common/shared_texts.h"
#include "exe/display/fonts.h"
#include "exe/display/list_boxes.h"
#include "exe/display/menu_kit.h"
#include "exe/display/mouse.h"
#include "exe/display/options.h"
#include "exe/display/options_panel.h"
#include "exe/entry/game_main.h"
#include "exe/mission/info_panels.h"
#include "exe/mission/mission.h"
#include "exe/script_commands/script_commands.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/screens/screens.h"
#include "exe/screens/ingame_controls.h"
#include "exe/turns/turns.h"
#include "exe/saves/saved_games.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/files.h"
#include "exe/shell/process.h"
#include "exe/shell/text_banks.h"
#include "exe/units/units.h"
#include "dialogs/picture_sets.h"
#include "shell/file_builders.h"
#include "synthetic_mission.h"
#include "synthetic_rules_missions.h"
#include "synthetic_volleys.h"

namespace game::synthetic {

namespace {

namespace test = exe::test;

// The script commands the files use, by their entry in the dispatcher.
constexpr int32_t kSetTextCommand = 1;
constexpr int32_t kWindowCommand = 36;  // a framed text window with a bank text
constexpr int32_t kUnitClassACommand = 74;
constexpr int32_t kUnitClassBCommand = 75;
constexpr int32_t kUnitTypeCommand = 77;

// The session screen's text bank, in the text directory.
constexpr uint32_t kSessionTextBankName = 0x4ca270u;

constexpr char kLanguage[] = "English";

// The directories: the folder of each, as its text names it.
struct Directory {
  uint32_t number;
  const char* text;
};
constexpr Directory kDirectories[] = {
    {0, "Pictures\\"}, {1, "Video\\"},   {2, "Music\\"},   {3, "Data\\"},   {4, "Sets\\"},
    {5, "Text\\"},     {6, "Save\\"},    {8, "Sounds\\"},  {9, "Maps\\"},   {10, "Objects\\"},
    {11, "Scripts\\"}, {12, "Types\\"},  {13, "Screen\\"}, {14, "Speech\\"},
};
constexpr char kPictures[] = "Pictures/";
constexpr char kSets[] = "Sets/";
constexpr char kText[] = "Text/";
constexpr char kSounds[] = "Sounds/";
constexpr char kSave[] = "Save/";

// The files the start-up opens, each named by a text of the executable.
struct NamedFile {
  uint32_t name;
  const char* text;
};
constexpr NamedFile kMapIconSets[] = {{exe::kMapIconPictureNames[0], "Map0"},
                                      {exe::kMapIconPictureNames[1], "Map1"},
                                      {exe::kMapIconPictureNames[2], "Map2"},
                                      {exe::kMapIconPictureNames[3], "Map3"}};
constexpr NamedFile kMapIconPalettes[] = {{exe::kMapIconPaletteNames[0], "Map0"},
                                          {exe::kMapIconPaletteNames[1], "Map1"},
                                          {exe::kMapIconPaletteNames[2], "Map2"},
                                          {exe::kMapIconPaletteNames[3], "Map3"}};
constexpr const char* kInfoPanelNames[] = {"Info1", "Info2", "Info3", "Info4", "Info5"};
constexpr NamedFile kFonts[] = {{exe::kGameFont0Name, "font_0.LIB"},
                                {exe::kGameFont1Name, "font_1.LIB"},
                                {exe::kMenuFontName, "font_2.LIB"},
                                {exe::kMenuNarrowFontName, "font_3.LIB"}};
constexpr NamedFile kSoundFiles[] = {{exe::kClickSoundName, "Click.wav"},
                                  {exe::kMenuClickSoundName, "Press.wav"},
                                  {exe::kMenuSecondSoundName, "Hover.wav"},
                                  {exe::kMarkupSoundName, "Markup.wav"}};
constexpr NamedFile kCursorSet = {exe::kCursorPictureName, "Cursor"};
constexpr NamedFile kCursorPalette = {exe::kCursorPaletteName, "Cursor"};
constexpr NamedFile kOptionsSet = {exe::kOptionsPictureName, "Options"};
constexpr NamedFile kOptionsPalette = {exe::kOptionsPaletteName, "Options"};
constexpr NamedFile kOptionsFile = {exe::kOptionsFileName, "Options.cfg"};
constexpr NamedFile kMenuPalette = {exe::kMenuFixedPaletteFile, "Menu"};
constexpr NamedFile kUnitDefinitions = {exe::kUnitDefinitionsFile, "Units.txt"};
constexpr NamedFile kStartUpScript = {exe::kStartUpScriptName, "Start.txt"};
constexpr NamedFile kMainBank = {exe::kMainTextBankName, "Main.txt"};
constexpr NamedFile kReferenceBank = {exe::kSecondTextBankName, "Refs.txt"};
constexpr NamedFile kSessionBank = {kSessionTextBankName, "Session.txt"};

// The session screen's names, image data read from its code.
constexpr char kSessionPicture[] = "Session.bmp";
constexpr char kSessionData[] = "Session.dat";
constexpr char kWindowSet[] = "Windows";
constexpr char kIntroPicture1[] = "Intro1.bmp";
constexpr char kIntroPicture2[] = "Intro2.bmp";
constexpr char kStartPicture[] = "Begin.bmp";
constexpr char kSharedPicture[] = "Shared.bmp";  // pages 1 and 12
constexpr char kPageScript[] = "Pages.txt";
constexpr char kClosingPicture[] = "Closing.bmp";
constexpr char kScrollEndMarker[] = "End";

// The between-mission screen's files, named by fixed texts of the image.
constexpr NamedFile kPrepBank0 = {exe::kPrepBankName0, "Prep0.txt"};
constexpr NamedFile kPrepBank1 = {exe::kPrepBankName1, "Prep1.txt"};
constexpr NamedFile kPrepData = {exe::kPrepDataFileName, "Prep.dat"};
constexpr NamedFile kPrepBackground = {exe::kPrepBackgroundName, "Prep.bmp"};
constexpr NamedFile kPrepWindows = {exe::kPrepTextWindowFile, "PrepWin"};
constexpr NamedFile kPrepScript = {exe::kPrepMenuScript, "Prep.txt"};
// The ending page's background, and its sound's name in directory 14.
constexpr NamedFile kEndingPicture = {exe::kEndingBackground, "Ending.bmp"};
constexpr NamedFile kEndingSound = {exe::kEndingSoundFormat, "%sEnd.wav"};
constexpr char kSpeech[] = "Speech/";

// The in-game screen's and the turn screen's files and memory-block names.
constexpr NamedFile kGameBank = {exe::kGameBankName, "Game.txt"};
constexpr NamedFile kGameSounds[] = {{exe::kGameOrderSoundName, "Order.wav"}, {exe::kGameViewSoundName, "View.wav"},
                                     {exe::kTurnSoundFile, "Turn.wav"}, {exe::kNextTurnSoundFile, "Next.wav"}};
constexpr NamedFile kGamePalette = {exe::kPaletteFileName, "GamePal"};
constexpr NamedFile kGameBackground = {exe::kBackgroundFileName, "Game.bmp"};
constexpr NamedFile kOrderButtons = {exe::kOrderButtonsFile, "Orders"};
constexpr NamedFile kOrderPalette = {exe::kOrderPaletteFile, "Orders"};
constexpr NamedFile kPanelButtons = {exe::game_panel::kButtonsFile, "Panel"};
constexpr NamedFile kPanelPalette = {exe::game_panel::kPaletteFile, "Panel"};
constexpr NamedFile kOverview = {exe::game_panel::kOverviewFile, "Overvw"};
constexpr NamedFile kOverviewPalette = {exe::game_panel::kOverviewPaletteFile, "Overvw"};
constexpr NamedFile kTurnBank = {exe::kTurnTextBankFile, "Turn.txt"};
constexpr NamedFile kTurnGauge = {exe::kTurnGaugeFile, "Gauge"};
constexpr NamedFile kTurnGaugePalette = {exe::kTurnGaugePaletteFile, "Gauge"};
constexpr NamedFile kResultBank = {exe::kResultBankName, "Result.txt"};
constexpr NamedFile kResultResources = {exe::kResultMenuResources, "Result.bmp"};
constexpr NamedFile kResultRows = {exe::kResultRowPictureName, "Rows"};
constexpr NamedFile kResultBackground = {exe::kResultBackgroundName, "Result.bmp"};
constexpr NamedFile kResultScript = {exe::kResultMenuScript, "Result.txt"};
constexpr NamedFile kBlockNames[] = {
    {exe::kPictureBlockName, "picture"},          {exe::kBackgroundBlockName, "background"},
    {exe::kStripBlockName, "strip"},              {exe::kTurnPictureBlockName, "turn picture"},
    {exe::kTurnTemporaryBlockName, "turn temporary"}};

// The command line's words, in the order GameWinMain tries them, and the
// language names: language code 1 ("-ENGLISH") names the first, the one the
// start-up dialog chooses too; codes 2, 3, 7, 8 and 9 name the others in
// turn, 8 the language of two-byte characters.
constexpr NamedFile kCommandWords[] = {
    {exe::kDialogWord, "-SETUP"},      {exe::kRendererWord5, "-3DFX"},     {exe::kRendererWord4, "-DIRECTX"},
    {exe::kRendererWord6, "-GDI"},     {exe::kLanguageWord1, "-ENGLISH"},  {exe::kLanguageWord2, "-GERMAN"},
    {exe::kLanguageWord3, "-FRENCH"},  {exe::kLanguageWord8, "-JAPANESE"}, {exe::kLanguageWord9, "-ITALIAN"},
    {exe::kLanguageWord7, "-SPANISH"},
};
constexpr NamedFile kLanguageNames[] = {
    {exe::kDialogLanguageName, kLanguage},       {exe::kLanguageNameB, "German"},  {exe::kLanguageNameC, "French"},
    {exe::kLanguageNameD, "Spanish"},            {exe::kDoubleByteLanguageName, "Japanese"},
    {exe::kLanguageNameF, "Italian"},            {exe::kNamelessLanguage, "None"},
};

std::string statement(const std::string& keyword, const std::vector<int>& numbers,
                      const std::vector<std::string>& texts = {}) {
  std::string s = keyword;
  for (int n : numbers) s += " " + std::to_string(n);
  for (const std::string& t : texts) s += " \"" + t + "\"";
  return s;
}

}  // namespace

// ---- builders ----

std::vector<uint8_t> picture_set_file(int count, int width, int height) {
  std::vector<test::SetFrame> frames;
  for (int f = 0; f < count; ++f)
    frames.push_back({width, height, width / 2, height / 2,
                      std::string(static_cast<size_t>(width * height), static_cast<char>(f + 1))});
  return bytes(test::picture_set(frames));
}

std::vector<uint8_t> animation_set_file(int count, int size) {
  std::vector<test::SetFrame> frames;
  for (int f = 0; f < count; ++f) {
    std::string pixels;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const bool edge = x == 0 || y == 0 || x == size - 1 || y == size - 1;
        pixels += static_cast<char>(edge ? kAnimationEdge : kAnimationStep * (f + 1));
      }
    frames.push_back({size, size, size / 2, size / 2, pixels});
  }
  return bytes(test::picture_set(frames));
}

std::vector<uint8_t> font_file() {
  // A glyph is a box: its edge in colour 1, its inside empty.
  constexpr int kWidth = 6, kHeight = 8;
  std::string glyph;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      glyph += (x == 0 || y == 0 || x == kWidth - 1 || y == kHeight - 1) ? '\1' : '\0';
  std::vector<test::SetFrame> frames(224, test::SetFrame{kWidth, kHeight, 0, 0, glyph});
  frames[0] = {kWidth, kHeight, 0, 0, ""};  // the space
  return bytes(test::picture_set(frames));
}

std::vector<uint8_t> palette_file() {
  test::Picture p;
  p.width = 1, p.height = 1;
  p.data = std::string(4, '\0');
  for (uint32_t i = 0; i < 256; ++i) p.colours.push_back(i << 16 | i << 8 | i);
  return bytes(test::bitmap_file(p));
}

std::vector<uint8_t> screen_picture_file(uint8_t first_colour) {
  constexpr int kWidth = 640, kHeight = 480;
  test::Picture p;
  p.width = kWidth, p.height = kHeight;
  p.compression = 1;
  // Bottom row first; each row an absolute run of three pixels (with its
  // pad byte), a delta that moves nowhere, three runs and its end; the
  // picture's end last. Every way of the format a copy's pictures take
  // lands the row's pixels.
  for (int row = kHeight - 1; row >= 0; --row) {
    const char colour = static_cast<char>(first_colour + row / 16);
    p.data += std::string{'\0', '\3', colour, colour, colour, '\0'};
    p.data += std::string("\0\2\0\0", 4);
    for (int run : {255, 255, kWidth - 3 - 510}) p.data += std::string{static_cast<char>(run), colour};
    p.data += std::string("\0\0", 2);
  }
  p.data += std::string("\0\1", 2);
  for (uint32_t i = 0; i < 256; ++i) p.colours.push_back(i << 16 | (255 - i) << 8);
  return bytes(test::bitmap_file(p));
}

std::vector<uint8_t> music_track_file() {
  const std::filesystem::path path = std::filesystem::path(RECOMP_TEST_TRACKS) / "sine-2-44100-20000.ogg";
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.empty()) throw std::runtime_error("no music track at " + path.string());
  return bytes;
}

std::vector<uint8_t> plain_picture_file(uint8_t first_colour) {
  constexpr int kWidth = 640, kHeight = 480;
  test::Picture p;
  p.width = kWidth, p.height = kHeight;
  for (int row = kHeight - 1; row >= 0; --row)
    p.data += std::string(kWidth, static_cast<char>(first_colour + row / 16));
  for (uint32_t i = 0; i < 256; ++i) p.colours.push_back(i << 16 | (255 - i) << 8);
  return bytes(test::bitmap_file(p));
}

std::vector<uint8_t> script_file(const std::vector<std::string>& statements) {
  std::string text;
  for (const std::string& s : statements) text += s + ";\r\n";
  return bytes(text + ":end\r\n");
}

std::vector<uint8_t> text_bank_file(const std::map<int, std::string>& texts) {
  std::vector<std::string> statements;
  for (const auto& [n, text] : texts) statements.push_back(statement(kSetTextKeyword, {n}, {text}));
  return script_file(statements);
}

std::vector<uint8_t> markup_file(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string text;
  for (const auto& [keys, entry] : entries) text += "{:" + keys + " " + entry + "{*\r\n";
  return bytes(text);
}

std::vector<uint8_t> wave_file() {
  return bytes(test::wave(test::chunk("fmt ", test::kMonoPcmFormat) + test::chunk("data", std::string(2205, '\x80'))));
}

std::vector<uint8_t> options_file(const std::string& player_name, bool follow_computer_moves, int32_t difficulty) {
  // Stereo as is, loud music, full effects, softer units, the difficulty
  // (the middle one unless given), the camera following the computer side's
  // moves; the other words as the game writes them for a new player.
  const int32_t words[] = {1, 25000, 0, 0, 0, -512, difficulty, follow_computer_moves ? 1 : 0, 2, 2, 3};
  std::string f;
  for (int32_t w : words) f += test::le32(static_cast<uint32_t>(w));
  std::string name = player_name.substr(0, 63);
  name.resize(64, '\0');
  return bytes(f + name);
}

std::vector<uint8_t> unit_definitions_file(const std::vector<std::string>& extra) {
  // classA: index, min and max distance, hit chance, damage, flags, four page
  // values, least move allowance, weapon kind, -, full value, shot limit,
  // page value, rule, transition class; name.
  // classB: index, next class, attack cost, picture; sound, info letter.
  // unittype: index, shown value, movement, hit points, strength, front and
  // rear armour, class, category, range, kill value, multi-cell, size;
  // name, model, info letter.
  // The armour and the artillery never miss (a chance of 100 at every
  // distance they reach), and their least damage is more than a rifleman's
  // hit points and than any of player 0's units has (the options' softer
  // units, though it holds for whole ones too): the howitzer's attack
  // on the computer side's scout and the computer side's tank's on a unit of
  // player 0 destroy it whatever the random draws. The armour's attack
  // strikes its target with 70 of every 100 of its damage, of which the
  // least roll is half; the target's armour takes up to half its value and
  // its value less one more. So 100 (70, at least 35) less a tank's front
  // armour of 4 (at most 5) leaves 30, a whole tank's hit points; with the
  // two extra rolls of a unit out of cover the sum still stays below 256.
  // The tank's range byte is not one that gives a destroyed unit a voice
  // (the synthetic image holds none). The mortar's class (9,
  // whose attack strikes every unit within reach of the shell's cell) never
  // misses either, and its damage, 254, takes exactly two hit points from
  // each unit it strikes.
  std::vector<std::string> statements = {
      "# the unit classes and types of the synthetic game",
      statement(kUnitClassAKeyword, {0, 1, 1, 80, 30, 1, 1, 1, 1, 1, 0, 1, 0, 255, 255, 10, 0, 0}, {"Infantry"}),
      statement(kUnitClassBKeyword, {0, 255, 0, 0}, {"rifle", "#"}),
      statement(kUnitClassAKeyword, {1, 1, 4, 100, 100, 1, 2, 2, 2, 2, 0, 2, 0, 255, 255, 20, 0, 1}, {"Armour"}),
      statement(kUnitClassBKeyword, {1, 255, 0, 1}, {"cannon", "#"}),
      statement(kUnitClassAKeyword, {2, 2, 8, 100, 70, 1, 3, 3, 3, 3, 0, 3, 0, 255, 255, 30, 0, 2}, {"Artillery"}),
      statement(kUnitClassBKeyword, {2, 255, 0, 2}, {"gun", "#"}),
      statement(kUnitClassAKeyword, {9, 1, 6, 100, 254, 1, 3, 3, 3, 3, 0, 3, 0, 255, 255, 30, 0, 9}, {"Mortars"}),
      statement(kUnitClassBKeyword, {9, 255, 0, 2}, {"mortar", "#"}),
      statement(kUnitTypeKeyword, {0, 1, 3, 10, 0, 1, 1, 0, 0, 2, 1, 0, 1}, {"Rifleman", "rifle.3do", "A"}),
      statement(kUnitTypeKeyword, {1, 2, 5, 30, 0, 4, 2, 1, 0, 4, 3, 0, 2}, {"Tank", "tank.3do", "B"}),
      statement(kUnitTypeKeyword, {2, 3, 2, 20, 0, 2, 1, 2, 0, 4, 2, 0, 2}, {"Howitzer", "gun.3do", "C"}),
      statement(kUnitTypeKeyword, {3, 3, 2, 12, 0, 2, 1, 9, 0, 4, 2, 0, 2}, {"Mortar", "gun.3do", "D"}),
      // A crate: a thing that stands still and that a unit in front of it
      // can push (type 30 is one of the pushable types).
      statement(kUnitTypeKeyword, {30, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {"Crate", "rifle.3do", "E"}),
      // A walker: armour that stands on its cell and the eight around it.
      statement(kUnitTypeKeyword, {4, 2, 5, 30, 0, 4, 2, 1, 0, 4, 3, 1, 3}, {"Walker", "tank.3do", "F"}),
      // Marksmen: their class hits the aimed cell alone, never misses and,
      // like the mortar's, takes exactly two hit points a hit; a shot limit
      // of 3 counts their shots (the first two risk no malfunction).
      statement(kUnitClassAKeyword, {6, 1, 4, 100, 254, 1, 2, 2, 2, 2, 0, 2, 0, 255, 3, 20, 0, 6}, {"Marksmen"}),
      statement(kUnitClassBKeyword, {6, 255, 0, 1}, {"cannon", "#"}),
      statement(kUnitTypeKeyword, {5, 2, 5, 10, 0, 4, 2, 6, 0, 4, 3, 0, 2}, {"Marksman", "tank.3do", "G"}),
      // A runner: a rifleman of four hit points, two such hits, whose range
      // byte (0, not the rifleman's 2) credits its loss to the unit that
      // destroys it.
      statement(kUnitTypeKeyword, {6, 1, 3, 4, 0, 1, 1, 0, 0, 0, 1, 0, 1}, {"Runner", "rifle.3do", "H"}),
      // The attack classes' road: four classes of the mortar's sure aim and
      // damage (exactly two hit points a hit), each shown by launch and
      // impact effects of its own (the image's attack-effect tables), worn
      // by four unit types without armour; and a bunker of the computer
      // side, whose hit points no single blast can take.
      statement(kUnitClassAKeyword, {16, 1, 6, 100, 254, 1, 3, 3, 3, 3, 0, 3, 0, 255, 255, 30, 0, 16}, {"Rockets"}),
      statement(kUnitClassBKeyword, {16, 255, 0, 2}, {"mortar", "#"}),
      statement(kUnitClassAKeyword, {17, 1, 6, 100, 254, 1, 3, 3, 3, 3, 0, 3, 0, 255, 255, 30, 0, 17}, {"Lances"}),
      statement(kUnitClassBKeyword, {17, 255, 0, 2}, {"mortar", "#"}),
      statement(kUnitClassAKeyword, {18, 1, 6, 100, 254, 1, 3, 3, 3, 3, 0, 3, 0, 255, 255, 30, 0, 18}, {"Charges"}),
      statement(kUnitClassBKeyword, {18, 255, 0, 2}, {"mortar", "#"}),
      statement(kUnitClassAKeyword, {19, 1, 6, 100, 254, 1, 3, 3, 3, 3, 0, 3, 0, 255, 255, 30, 0, 19}, {"Missiles"}),
      statement(kUnitClassBKeyword, {19, 255, 0, 2}, {"mortar", "#"}),
      statement(kUnitTypeKeyword, {9, 3, 2, 12, 0, 0, 0, 16, 0, 4, 2, 0, 2}, {"Rocketeer", "gun.3do", "D"}),
      statement(kUnitTypeKeyword, {10, 3, 2, 12, 0, 0, 0, 17, 0, 4, 2, 0, 2}, {"Lancer", "gun.3do", "D"}),
      statement(kUnitTypeKeyword, {11, 3, 2, 12, 0, 0, 0, 18, 0, 4, 2, 0, 2}, {"Sapper", "gun.3do", "D"}),
      statement(kUnitTypeKeyword, {12, 3, 2, 12, 0, 0, 0, 19, 0, 4, 2, 0, 2}, {"Launcher", "gun.3do", "D"}),
      statement(kUnitTypeKeyword, {13, 0, 0, 200, 0, 0, 0, 0, 0, 0, 0, 0, 2}, {"Bunker", "tank.3do", "E"}),
      // The library models' road: a tank, a howitzer and a rifleman whose
      // units also wear the object library's animated models (their names
      // in the image's name lists), otherwise as the first three types.
      statement(kUnitTypeKeyword, {14, 2, 5, 30, 0, 4, 2, 1, 0, 4, 3, 0, 2}, {"Cruiser", "tank.3do", "B"}),
      statement(kUnitTypeKeyword, {15, 3, 2, 20, 0, 2, 1, 2, 0, 4, 2, 0, 2}, {"Cannon", "gun.3do", "C"}),
      statement(kUnitTypeKeyword, {16, 1, 3, 10, 0, 1, 1, 0, 0, 2, 1, 0, 1}, {"Trooper", "rifle.3do", "A"}),
      // The computer side's mission: a jumper, a rifleman whose own moves
      // reach one cell and whose jump (movement 15) seven; a supply unit,
      // a tank of the support kind (1); a gun pit, a howitzer that cannot
      // move (movement 1); a scout, armour of two hit points.
      statement(kUnitTypeKeyword, {70, 0, 1, 10, 0, 1, 1, 0, 15, 0, 1, 0, 1}, {"Jumper", "rifle.3do", "H"}),
      statement(kUnitTypeKeyword, {71, 0, 5, 20, 0, 2, 2, 1, 0, 1, 0, 0, 2}, {"Supply", "tank.3do", "B"}),
      statement(kUnitTypeKeyword, {72, 0, 2, 20, 0, 2, 1, 2, 1, 4, 2, 0, 2}, {"Gun pit", "gun.3do", "C"}),
      statement(kUnitTypeKeyword, {73, 0, 4, 2, 0, 1, 1, 1, 0, 4, 1, 0, 2}, {"Scout", "tank.3do", "B"}),
      // The rules' roads' (synthetic_rules_missions.h): a seeker, a rifleman
      // of forty moves, whose special orders take the tags ahead of it.
      statement(kUnitTypeKeyword, {kSeekerType, 1, 40, 10, 0, 1, 1, 0, 0, 2, 1, 0, 1}, {"Seeker", "rifle.3do", "A"}),
      // The unit rules' road's classes, each of the marksmen's sure aim and
      // damage: three whose units act on cells and units (the cell
      // classification's cases of open cells, reachable cells and units
      // acted on); one of shot limit 0 (every attack risks a malfunction);
      // one of each transition rule (rules 1 and 2 switching to the plain
      // class, whose rule 3 switches to the first after its attacks); one
      // that advances to the next at each turn's start (which takes what it
      // hits, when the hit leaves it hit points); the third on units is of
      // shot limit 1. A class from 20 on names itself as its next class,
      // but the one that advances.
      statement(kUnitClassAKeyword, {kSurveyorClass, 1, 4, 100, 254, 1, 2, 2, 2, 2, 0, 2, 0, 255, 255, 20, 0, kSurveyorClass}, {"Surveyors"}),
      statement(kUnitClassBKeyword, {kSurveyorClass, kSurveyorClass, 0, 1}, {"cannon", "#"}),
      statement(kUnitClassAKeyword, {kOrderlyClass, 1, 4, 100, 254, 1, 2, 2, 2, 2, 0, 2, 0, 255, 255, 20, 0, kOrderlyClass}, {"Orderlies"}),
      statement(kUnitClassBKeyword, {kOrderlyClass, kOrderlyClass, 0, 1}, {"cannon", "#"}),
      statement(kUnitClassAKeyword, {kHeraldClass, 1, 4, 100, 254, 1, 2, 2, 2, 2, 0, 2, 0, 255, 1, 20, 0, kHeraldClass}, {"Heralds"}),
      statement(kUnitClassBKeyword, {kHeraldClass, kHeraldClass, 0, 1}, {"cannon", "#"}),
      statement(kUnitClassAKeyword, {kGrenadierClass, 1, 4, 100, 254, 1, 2, 2, 2, 2, 0, 1, 0, 255, 0, 20, 0, kGrenadierClass}, {"Grenadiers"}),
      statement(kUnitClassBKeyword, {kGrenadierClass, kGrenadierClass, 0, 1}, {"cannon", "#"}),
      statement(kUnitClassAKeyword, {kLancerClass, 1, 4, 100, 254, 1, 2, 2, 2, 2, 0, 2, 0, 255, 255, 20, 1, kFusilierClass}, {"Lancers"}),
      statement(kUnitClassBKeyword, {kLancerClass, kLancerClass, 0, 1}, {"cannon", "#"}),
      statement(kUnitClassAKeyword, {kPartnerClass, 1, 4, 100, 254, 1, 2, 2, 2, 2, 0, 2, 0, 255, 255, 20, 2, kFusilierClass}, {"Partners"}),
      statement(kUnitClassBKeyword, {kPartnerClass, kPartnerClass, 0, 1}, {"cannon", "#"}),
      statement(kUnitClassAKeyword, {kFusilierClass, 1, 4, 100, 254, 1, 2, 2, 2, 2, 0, 2, 0, 255, 255, 20, 3, kSurveyorClass}, {"Fusiliers"}),
      statement(kUnitClassBKeyword, {kFusilierClass, kFusilierClass, 0, 1}, {"cannon", "#"}),
      statement(kUnitClassAKeyword, {kCaptorClass, 1, 4, 100, 254, 1, 2, 2, 2, 2, 0, 2, 0, 255, 255, 20, 4, kCaptorClass}, {"Captors"}),
      statement(kUnitClassBKeyword, {kCaptorClass, kCaptorClass, 0, 1}, {"cannon", "#"}),
      statement(kUnitClassAKeyword, {kBanisherClass, 1, 4, 100, 254, 1, 2, 2, 2, 2, 0, 2, 0, 255, 255, 20, 5, kBanisherClass}, {"Banishers"}),
      statement(kUnitClassBKeyword, {kBanisherClass, kBanisherClass, 0, 1}, {"cannon", "#"}),
      statement(kUnitClassAKeyword, {kDuelistClass, 1, 4, 100, 254, 1, 2, 2, 2, 2, 0, 2, 0, 255, 255, 20, 0, kDuelistClass}, {"Duelists"}),
      statement(kUnitClassBKeyword, {kDuelistClass, kChampionClass, 0, 1}, {"cannon", "#"}),
      statement(kUnitClassAKeyword, {kChampionClass, 1, 4, 100, 254, 1, 2, 2, 2, 2, 0, 2, 0, 255, 255, 20, 0, kChampionClass}, {"Champions"}),
      statement(kUnitClassBKeyword, {kChampionClass, kChampionClass, 0, 1}, {"cannon", "#"}),
      // And bystanders, which can attack nothing nearer than nine cells.
      statement(kUnitClassAKeyword, {kBystanderClass, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 0, 0, kBystanderClass}, {"Bystanders"}),
      statement(kUnitClassBKeyword, {kBystanderClass, kBystanderClass, 0, 0}, {"rifle", "#"}),
      // Its unit types (types 0 to 100 there are): the grenadier of the
      // malfunctions; the types whose category selects a type rule (9 the
      // husk, replaced when a hit of weapon kind 1, 2 or 4 leaves it below
      // 6 hit points; 3 the caller, which brings forth units of the next
      // type after its attack, the scout, of category 15 (a special range);
      // 7 the recruit, which becomes the next type after it, the medic,
      // whose category 2 gives it back its hit points after a move and
      // whose armour the unit's own values give; 6 the herald, which places
      // three pickets two cells away after a move; 1 the berserker, which
      // drops its armour as it attacks; 4 the stalker, which acts only on
      // units that walked less than three), and the hulk, of no range byte
      // (whose kills promote a unit), whose loss is worth 8 (and so, in a
      // campaign, two levels) to the unit that destroys it.
      statement(kUnitTypeKeyword, {kGrenadierType, 1, 3, 10, 0, 1, 1, kGrenadierClass, 0, 4, 1, 0, 1}, {"Grenadier", "rifle.3do", "A"}),
      statement(kUnitTypeKeyword, {kHuskType, 1, 3, 7, 0, 1, 1, 0, 9, 2, 1, 0, 1}, {"Husk", "rifle.3do", "A"}),
      statement(kUnitTypeKeyword, {kCallerType, 1, 3, 10, 0, 1, 1, kFusilierClass, 3, 4, 1, 0, 1}, {"Caller", "rifle.3do", "A"}),
      statement(kUnitTypeKeyword, {kRulesScoutType, 1, 3, 10, 0, 1, 1, kSurveyorClass, 15, 4, 1, 0, 1}, {"Scout", "rifle.3do", "A"}),
      statement(kUnitTypeKeyword, {kRecruitType, 1, 3, 10, 0, 1, 1, kFusilierClass, 7, 4, 1, 0, 1}, {"Recruit", "rifle.3do", "A"}),
      statement(kUnitTypeKeyword, {kMedicType, 1, 3, 12, 0, 255, 255, kOrderlyClass, 2, 4, 1, 0, 1}, {"Medic", "rifle.3do", "A"}),
      statement(kUnitTypeKeyword, {kHeraldType, 1, 3, 10, 0, 1, 1, kHeraldClass, 6, 4, 1, 0, 1}, {"Herald", "rifle.3do", "A"}),
      statement(kUnitTypeKeyword, {kBerserkerType, 1, 3, 10, 0, 4, 2, kFusilierClass, 1, 4, 1, 0, 1}, {"Berserker", "rifle.3do", "A"}),
      statement(kUnitTypeKeyword, {kStalkerType, 1, 3, 10, 0, 1, 1, kFusilierClass, 4, 4, 1, 0, 1}, {"Stalker", "rifle.3do", "A"}),
      statement(kUnitTypeKeyword, {kHulkType, 1, 3, 2, 0, 1, 1, 0, 0, 0, 8, 0, 1}, {"Hulk", "rifle.3do", "A"}),
      // The attack areas' road's classes (its bombards are seekers of
      // these classes): each of the marksmen's sure aim and damage within
      // six cells, of the attack pattern of its number (the image's pattern
      // table, but for 3, 5 and 8): the target struck to immobilise it (3),
      // around the attacker (4), the cone ahead (5), the target and its ring
      // (7), the spread about the target (8).
      statement(kUnitClassAKeyword, {3, 1, 6, 100, 254, 1, 2, 2, 2, 2, 0, 2, 0, 255, 255, 20, 0, 3}, {"Snares"}),
      statement(kUnitClassBKeyword, {3, 255, 0, 1}, {"cannon", "#"}),
      statement(kUnitClassAKeyword, {4, 1, 6, 100, 254, 1, 2, 2, 2, 2, 0, 2, 0, 255, 255, 20, 0, 4}, {"Bombards"}),
      statement(kUnitClassBKeyword, {4, 255, 0, 1}, {"cannon", "#"}),
      statement(kUnitClassAKeyword, {5, 1, 6, 100, 254, 1, 2, 2, 2, 2, 0, 2, 0, 255, 255, 20, 0, 5}, {"Coners"}),
      statement(kUnitClassBKeyword, {5, 255, 0, 1}, {"cannon", "#"}),
      statement(kUnitClassAKeyword, {7, 1, 6, 100, 254, 1, 2, 2, 2, 2, 0, 2, 0, 255, 255, 20, 0, 7}, {"Ringers"}),
      statement(kUnitClassBKeyword, {7, 255, 0, 1}, {"cannon", "#"}),
      statement(kUnitClassAKeyword, {8, 1, 6, 100, 254, 1, 2, 2, 2, 2, 0, 2, 0, 255, 255, 20, 0, 8}, {"Spreaders"}),
      statement(kUnitClassBKeyword, {8, 255, 0, 1}, {"cannon", "#"}),
      // The types the type rules place, whatever the mission: the pickets
      // of category 6 (type 52) and the wreck that replaces a unit of
      // category 9 (type 54), with no side.
      statement(kUnitTypeKeyword, {kPicketType, 1, 3, 10, 0, 1, 1, 0, 0, 2, 1, 0, 1}, {"Picket", "rifle.3do", "A"}),
      statement(kUnitTypeKeyword, {kWreckType, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {"Wreck", "rifle.3do", "A"}),
  };
  for (const std::string& v : volley_unit_definitions(statement)) statements.push_back(v);
  statements.insert(statements.end(), extra.begin(), extra.end());
  return script_file(statements);
}

std::vector<uint8_t> page_script_file() {
  // window: window, font, bank text, first frame, x, y, pieces, press look.
  // Window 0 at the bottom (the intro's button, the start page's new game,
  // the closing page's quit); the start page's other choices in a row at
  // the top, the closing page's return to the menu the first of them.
  // Pages 12 and 10 have windows of their own (below); a window the
  // script has placed keeps its place, so these are for the other pages.
  const std::string on_page = ">" + std::string(kEventEqualsKeyword) + " _A ";
  const std::string on_either = "|" + std::string(kEventEqualsKeyword) + " _A ";
  std::vector<std::string> statements = {"# the session screen's pages", on_page + "12", on_either + "10",
                                         "^" + statement(kWindowKeyword, {0, 2, 1, 0, 260, 420, 4, 0})};
  for (int w = 1; w <= 5; ++w) statements.push_back(statement(kWindowKeyword, {w, 2, 2, 0, 10 + 125 * (w - 1), 30, 4, 0}));
  statements.push_back(
      statement(kWindowKeyword, {kWideTextWindow, 2, kWideText, 0, kWideTextWindowX, kWideTextWindowY, 4, 0}));
  for (const PageWindow& w : one_computer_page_windows()) {
    if (w.window == 0) statements.push_back(on_page + std::to_string(w.selector));
    statements.push_back(statement(kWindowKeyword, {w.window, 2, w.text, 0, w.x, w.y, 4, 0}));
  }
  // The provider page's back button; its rows are windows 0 to 4 above.
  statements.push_back(on_page + "0");
  for (const PageWindow& w : provider_page_windows())
    statements.push_back(statement(kWindowKeyword, {w.window, 2, w.text, 0, w.x, w.y, 4, 0}));
  return script_file(statements);
}

std::vector<PageWindow> provider_page_windows() { return {{0, 7, 69, 440, 420}}; }

std::vector<PageWindow> one_computer_page_windows() {
  std::vector<PageWindow> windows;
  // Page 12: the players' names (texts 60..63) down the left, the player
  // counts (texts 64..67) beside them, the game-mode switch under those,
  // load, back and continue along the bottom.
  for (int w = 0; w < 4; ++w) windows.push_back({12, w, 60 + w, 60, 80 + 50 * w});
  for (int w = 4; w < 8; ++w) windows.push_back({12, w, 64 + w - 4, 360, 80 + 50 * (w - 4)});
  windows.push_back({12, 8, 92, 360, 300});
  windows.push_back({12, 9, 68, 40, 420});
  windows.push_back({12, 10, 69, 240, 420});
  windows.push_back({12, 11, 70, 440, 420});
  // Page 10: ten mission rows down the left, back, briefing and start
  // along the bottom, the seven set-up values and the list's scroll
  // buttons down the right, the chosen mission's name under the rows.
  for (int w = 0; w < 10; ++w) windows.push_back({10, w, 71, 20, 20 + 32 * w});
  windows.push_back({10, 10, 69, 40, 420});
  windows.push_back({10, 11, 70, 440, 420});
  for (int w = 12; w <= 18; ++w) windows.push_back({10, w, 72, 480, 20 + 40 * (w - 12)});
  windows.push_back({10, 19, 73, 480, 300});
  windows.push_back({10, 20, 74, 480, 340});
  // The page puts the chosen mission's name at x = 210.
  windows.push_back({10, 21, 123, 210, 340});
  windows.push_back({10, 22, 71, 210, 380});
  windows.push_back({10, 23, 75, 240, 420});
  return windows;
}

std::vector<PageWindow> prep_page_windows() {
  std::vector<PageWindow> windows;
  // The pages that share the row along the bottom (bank text 1).
  for (int page : {exe::kPrepMainPage, exe::kPrepBriefingPage, exe::kPrepMapPage, exe::kPrepDisplayPage,
                   exe::kPrepOverviewPage, exe::kPrepEndingPage})
    for (int w = 0; w < 4; ++w) windows.push_back({page, w, 1, 60 + 140 * w, 420});
  // The roster page: the rows (their texts the units' names) and their
  // dismiss controls, the list's controls along the bottom.
  const int roster = exe::kPrepRosterPage;
  for (int k = 0; k < 9; ++k) {
    windows.push_back({roster, k, 3, 130, 80 + 30 * k});
    windows.push_back({roster, 10 + k, 12, 440, 80 + 30 * k});
  }
  windows.push_back({roster, 20, 7, 60, 420});
  windows.push_back({roster, 21, 8, 200, 420});
  windows.push_back({roster, 22, 9, 340, 420});
  windows.push_back({roster, 27, 10, 480, 420});
  windows.push_back({roster, 28, 11, 480, 380});
  // The unit page: its commands in three rows, the unit's name (bank text
  // 110) where the page puts it again on every refresh.
  const int unit = exe::kPrepUnitPage;
  windows.push_back({unit, 0, 4, 60, 420});
  windows.push_back({unit, 1, 3, 200, 420});
  windows.push_back({unit, 9, 9, 340, 420});
  windows.push_back({unit, 18, 11, 480, 420});
  windows.push_back({unit, 2, 6, 60, 380});
  windows.push_back({unit, 4, 5, 200, 380});
  windows.push_back({unit, 5, 13, 340, 380});
  windows.push_back({unit, 8, 14, 480, 380});
  windows.push_back({unit, 6, 15, 60, 20});
  windows.push_back({unit, 7, 16, 200, 20});
  windows.push_back({unit, 20, 6, 340, 20});
  windows.push_back({unit, 21, 5, 480, 20});
  windows.push_back({unit, 3, 110, 145, 95});
  // The training list: its switches along the bottom.
  for (int w = 0; w < 4; ++w) windows.push_back({exe::kPrepTrainingPage, w, w == 3 ? 16 : 15, 60 + 140 * w, 420});
  // The purchase window: a window over each offer row, the tabs over the
  // column of tabs (tab c from y = 66 + 40 c), back along the bottom.
  const int purchase = exe::kPrepPurchasePage;
  for (int r = 0; r < 5; ++r) windows.push_back({purchase, r, 4, 200, 65 + 60 * r});
  for (int c = 0; c < 5; ++c) windows.push_back({purchase, 5 + c, 17 + c, 430, 76 + 40 * c});
  windows.push_back({purchase, 10, 3, 440, 420});
  return windows;
}

std::vector<uint8_t> prep_script_file() {
  // Each page's windows under a test of event variable A, which holds the
  // page's number while its opener runs the script.
  std::vector<std::string> statements = {"# the between-mission screen's pages"};
  int page = -1;
  for (const PageWindow& w : prep_page_windows()) {
    if (w.selector != page) {
      page = w.selector;
      statements.push_back(">" + std::string(kEventEqualsKeyword) + " _A " + std::to_string(page));
    }
    statements.push_back(statement(kWindowKeyword, {w.window, 2, w.text, 0, w.x, w.y, 4, 0}));
  }
  // The main page's menu-kit commands.
  statements.push_back(">" + std::string(kEventEqualsKeyword) + " _A " + std::to_string(exe::kPrepMainPage));
  statements.push_back(statement(kLoadMenuPictureCommand.keyword, {}, {kPrepKitPicture}));
  statements.push_back(kClearMenuBackgroundCommand.keyword);
  statements.push_back(kShowMenuBackgroundCommand.keyword);
  statements.push_back(statement(kMarkupPageCommand.keyword, {kPrepKitMarkupSection}));
  for (const KitWindow& w : prep_kit_windows()) {
    const char* keyword = "";
    for (const ScriptWord& c : kKitCommands)
      if (c.entry == w.command) keyword = c.keyword;
    if (w.command == kPictureButtonCommand.entry)
      statements.push_back(statement(keyword, {w.window, w.frame, w.x, w.y}));
    else if (w.command == kGreenLabelCommand.entry || w.command == kGreyLabelCommand.entry)
      statements.push_back(statement(keyword, {w.window, w.font, w.text, w.x, w.y, w.width, w.height}));
    else
      statements.push_back(statement(keyword, {w.window, w.font, w.text, w.frame, w.x, w.y, w.pieces}));
  }
  return script_file(statements);
}

std::vector<KitWindow> prep_kit_windows() {
  // Windows 24..28, which no page of the screen uses: the buttons in a row
  // at y = 70, the labels at y = 300, clear of the players' panel a game at
  // one computer shows on the page (190..420 x 114..210).
  return {
      {kGreenButtonCommand.entry, 24, 2, 2, 0, 100, 70, 4, 0, 0},
      {kPictureButtonCommand.entry, 25, 0, 0, 0, 250, 70, 0, 0, 0},
      {kLeftTextButtonCommand.entry, 26, 2, 3, 0, 400, 70, 4, 0, 0},
      {kGreenLabelCommand.entry, 27, 2, 4, 0, 100, 300, 0, 120, 20},
      {kGreyLabelCommand.entry, 28, 2, 5, 0, 300, 300, 0, 120, 20},
  };
}

std::vector<uint8_t> result_script_file() {
  // Every page the same four windows in a row along the bottom.
  std::vector<std::string> statements = {"# the result screen's pages"};
  for (int w = 0; w < 4; ++w) statements.push_back(statement(kWindowKeyword, {w, 2, 1, 0, 60 + 140 * w, 420, 4, 0}));
  return script_file(statements);
}

std::map<int, std::string> main_bank_texts() {
  std::map<int, std::string> texts = {{0, "Morvanteth"},
          {198, "Commander"},  // the player's name until the options file gives one
          {110, "No 3D card"},
          {111, "The 3D engine could not start."},
          {112, "No music"},
          {113, "The music could not start."},
          {114, "Old DirectX"},
          {115, "DirectX 5 or later is needed."}};
  // The unit-action scenes' captions: a promotion (before its count), a
  // rest, a unit out of shots and out of points, a weapon blown up, jammed
  // and badly jammed.
  for (const auto& [n, text] : action_captions()) texts[n] = text;
  // The names of the units the between-mission screen's purchase window
  // offers (texts 140 to 163).
  for (int n = 140; n <= 163; ++n) texts[n] = "Squad " + std::to_string(n - 139);
  // The players' panel: each player's label (texts 80 to 83) and the
  // goals' texts by goal value (texts 100 to 107).
  for (const auto& [n, text] : panel_texts()) texts[n] = text;
  // The ending page's column from text 230 on: each line's style digit,
  // then its text, up to the end marker (the scripts' end word).
  for (const auto& [n, line] : ending_lines()) texts[n] = line;
  // The in-game hints of four panel buttons (the restarts from the round's
  // start and the mission's, the unit's eye and the chase view) and of three
  // order buttons (the bonus moves' and the orders of kinds 5 and 8).
  for (const auto& [n, text] : button_hints()) texts[n] = text;
  return texts;
}

std::vector<std::pair<int, std::string>> button_hints() {
  return {{38, "Round again"}, {35, "Mission again"}, {39, "Unit eye"},   {46, "Chase view"},
          {41, "Extra moves"}, {43, "Order five"},    {45, "Eighth order"}};
}

std::vector<std::pair<int, std::string>> action_captions() {
  return {{3, "Promoted by "}, {5, "Rested"},  {6, "No shots left"}, {7, "No points left"},
          {14, "Blown up"},    {15, "Jammed"}, {16, "Badly jammed"}};
}

std::vector<std::pair<int, std::string>> panel_texts() {
  // The goals' texts have letter counts of their own (spaces aside), so a
  // picture of the panel tells which goal a line shows.
  return {{80, "First"},
          {81, "Second"},
          {82, "Third"},
          {83, "Fourth"},
          {100, "None"},
          {101, "Beat one"},
          {102, "Beat player two"},
          {103, "Beat three"},
          {104, "Beat player four"},
          {105, "Hold the sites"},
          {106, "Hold all the posts"},
          {107, "Last sixteen rounds"}};
}

std::vector<std::pair<int, std::string>> ending_lines() {
  // A line of each style, and one whose first character is no style: it
  // draws nothing but still takes its rows.
  return {{230, "0The end"}, {231, "1Synthetic"}, {232, "2Made by the tests"}, {233, "3Played"},
          {234, "xUnseen"},  {235, "4Farewell"},  {236, "end"}};
}

std::map<int, std::string> session_bank_texts() {
  // From text 60 on, the one-computer page's and the set-up page's texts:
  // player 0's name (the second name window is left empty to be typed),
  // the player counts, the buttons, the game modes (92 mode 3, 91 mode 4),
  // the player-count labels, the mission's label and the switches. From
  // text 161 on, the closing page's scrolling lines (a style digit, then
  // the text) up to the end marker.
  return {{0, "Wait.bmp"}, {1, "Start"},       {2, "Quit"},   {60, "Alda"},     {61, ""},         {62, "Cato"},
          {63, "Dara"},    {64, "1"},          {65, "2"},     {66, "3"},        {67, "4"},        {68, "Load"},
          {69, "Back"},    {70, "Go on"},      {71, "-"},     {72, "0"},        {73, "Up"},       {74, "Down"},
          {75, "Brief"},   {91, "Passwords"},  {92, "Open"},  {94, "Player"},   {95, "Players"},  {123, "None"},
          {130, "Share"},  {131, "Own"},       {134, "None"}, {139, "Off"},     {140, "On"},
          {kWideText, kWideTextWords}, {161, "0Morvanteth"}, {162, "2Synthetic"}, {163, "3Roads"}, {164, "End"}};
}

std::map<int, std::string> result_bank_texts() {
  std::map<int, std::string> t = {{0, "ResWait.bmp"}};
  for (int n = 1; n < 40; ++n) t[n] = "R" + std::to_string(n);
  return t;
}

std::map<int, std::string> prep_bank_texts() {
  // Text 0 names the picture shown while the screen sets up; then the
  // pages' window texts. The pages write the texts they show (the roster
  // page from 84 on, the unit page from 107 on, the training list 155 and
  // 156) themselves.
  return {{0, "PrepWait.bmp"}, {1, "Map"},    {2, "Start"},  {3, "Back"},    {4, "Buy"},    {5, "Next"},
          {6, "Prev"},         {7, "Up"},     {8, "Down"},   {9, "Done"},    {10, "Recruit"}, {11, "Undo"},
          {12, "Dismiss"},     {13, "Train"}, {14, "Show"},  {15, "Classes"}, {16, "Orders"}, {17, "Foot"},
          {18, "Armour"},      {19, "Guns"},  {20, "Scouts"}, {21, "Special"}};
}

std::string prep_bank_path() { return std::string(kText) + kLanguage + "/" + kPrepBank0.text; }

std::string unit_definitions_path() { return kText + std::string(kUnitDefinitions.text); }

// ---- the files and their names ----

void add_start_up_files(Files& files) {
  const std::vector<uint8_t> palette = palette_file();
  const std::vector<uint8_t> sound = wave_file();
  const std::string texts = std::string(kText) + kLanguage + "/";

  for (const NamedFile& f : kFonts) files[kSets + std::string(f.text)] = font_file();
  files[unit_definitions_path()] = unit_definitions_file();
  files[texts + kMainBank.text] = text_bank_file(main_bank_texts());
  files[texts + kReferenceBank.text] = text_bank_file({{0, kReferenceBankText}});
  for (const NamedFile& f : kMapIconSets) files[kSets + std::string(f.text)] = picture_set_file(64, 8, 8);
  for (const NamedFile& f : kMapIconPalettes) files[kPictures + std::string(f.text)] = palette;
  for (const NamedFile& f : kSoundFiles) files[kSounds + std::string(f.text)] = sound;
  files[kSets + std::string(kCursorSet.text)] = picture_set_file(16, 16, 16);
  files[kPictures + std::string(kCursorPalette.text)] = palette;
  for (const char* name : kInfoPanelNames) {
    files[kSets + std::string(name)] = picture_set_file(32, 16, 16);
    files[kPictures + std::string(name)] = palette;
  }
  files[kSets + std::string(kOptionsSet.text)] = picture_set_file(32, 16, 16);
  files[kPictures + std::string(kOptionsPalette.text)] = palette;
  files[kText + std::string(kStartUpScript.text)] = script_file({"# the start-up script"});
  files[kOptionsFilePath] = options_file("Tester");

  // The session screen.
  files[texts + kSessionBank.text] = text_bank_file(session_bank_texts());
  files[kPictures + std::string(kMenuPalette.text)] = palette;
  files[kPictures + std::string(kSessionPicture)] = screen_picture_file(16);
  files[kSets + std::string(kSessionData)] = bytes("synthetic session data");
  // A framed window: left end, right end and middle piece, then the same
  // again for the active look.
  files[kSets + std::string(kWindowSet)] = picture_set_file(6, 30, 20);
  files[kPictures + std::string(kIntroPicture1)] = screen_picture_file(48);
  files[kPictures + std::string(kIntroPicture2)] = screen_picture_file(80);
  files[kPictures + std::string(kStartPicture)] = screen_picture_file(112);
  files[kPictures + std::string(kSharedPicture)] = screen_picture_file(56);
  // The waiting picture, named by the session bank's text 0, shown when the
  // screen is entered again.
  files[kPictures + session_bank_texts().at(0)] = screen_picture_file(144);
  files[kText + std::string(kPageScript)] = page_script_file();
  files[kPictures + std::string(kClosingPicture)] = screen_picture_file(24);

  // The compact disc's music: tracks 1 to 3, Ogg Vorbis files of the music
  // folder under the base game's and the add-on's names (the menus play 1,
  // the between-mission screen 2, the result screen and the closing page
  // 3), each a short sine the sound tests keep.
  for (const char* prefix : {"music/Track0", "music/Arack0"})
    for (int track = 1; track <= 3; ++track) files[prefix + std::to_string(track) + ".ogg"] = music_track_file();

  // The between-mission screen: its two text banks (text 0 of bank 0 names
  // the picture shown while the screen sets up), its data file, background
  // and text-window pictures.
  files[prep_bank_path()] = text_bank_file(prep_bank_texts());
  files[texts + kPrepBank1.text] = text_bank_file({{0, "Roster"}});
  files[kSets + std::string(kPrepData.text)] = bytes("synthetic between-mission data");
  files[kPictures + std::string(kPrepBackground.text)] = screen_picture_file(176);
  files[kPictures + prep_bank_texts().at(0)] = screen_picture_file(208);
  files[kSets + std::string(kPrepWindows.text)] = picture_set_file(6, 30, 20);
  files[kText + std::string(kPrepScript.text)] = prep_script_file();
  files[kPictures + std::string(kPrepKitPicture)] = screen_picture_file(kPrepKitPictureColour);
  // The ending page: its background and its sound.
  files[kPictures + std::string(kEndingPicture.text)] = screen_picture_file(kEndingPictureColour);
  files[kSpeech + std::string("End.wav")] = sound;

  // The in-game screen and the turn screen: text banks, sounds, the
  // background (8-bit, 640 x 480, read pixel by pixel) and its palette,
  // the button and overview picture sets with theirs.
  files[texts + kGameBank.text] = text_bank_file({{0, "Turn"}, {1, "Units"}});
  files[texts + kTurnBank.text] = text_bank_file({{0, "Turn"}, {1, "Player"}});
  for (const NamedFile& f : kGameSounds) files[kSounds + std::string(f.text)] = sound;
  files[kPictures + std::string(kGamePalette.text)] = palette;
  files[kPictures + std::string(kGameBackground.text)] = plain_picture_file(40);
  for (const NamedFile& f : {kOrderButtons, kPanelButtons, kOverview, kTurnGauge})
    files[kSets + std::string(f.text)] = picture_set_file(32, 24, 24);
  for (const NamedFile& f : {kOrderPalette, kPanelPalette, kOverviewPalette, kTurnGaugePalette})
    files[kPictures + std::string(f.text)] = palette;

  // The result screen: its text bank (text 0 names the picture shown while
  // it sets up), background, row pictures, menu script and the animated
  // pictures of its third page with their palette.
  files[texts + kResultBank.text] = text_bank_file(result_bank_texts());
  files[kPictures + std::string(kResultResources.text)] = screen_picture_file(200);
  files[kPictures + result_bank_texts().at(0)] = screen_picture_file(232);
  files[kSets + std::string(kResultRows.text)] = picture_set_file(8, 40, 16);
  files[kText + std::string(kResultScript.text)] = result_script_file();
  files[kSets + std::string("ResAnim")] = animation_set_file(kResultAnimationFrames, kResultAnimationSize);
  files[kPictures + std::string("ResAnim")] = palette;
}

std::vector<std::pair<uint32_t, std::string>> start_up_texts() {
  std::vector<std::pair<uint32_t, std::string>> t;
  auto add = [&](const NamedFile& f) { t.emplace_back(f.name, f.text); };

  // The command line and the language.
  t.emplace_back(exe::kInstanceMutexName, "Morvanteth");
  t.emplace_back(exe::texts::kFormatOneText, "%s");
  t.emplace_back(exe::texts::kFormatTextAndNumber, "%s%d");
  t.emplace_back(exe::kCommandLineDelimiter, " ");
  for (const NamedFile& f : kCommandWords) add(f);
  for (const NamedFile& f : kLanguageNames) add(f);
  // The engine libraries' names are the executable's own (-3DFX: KOSVELT.DLL).

  // The directories, the join of a directory and a name, the data drive's
  // probe, the text banks' names.
  for (const Directory& d : kDirectories) t.emplace_back(exe::kPathTexts[d.number], d.text);
  t.emplace_back(exe::kPathJoinFormat, "%s%s");
  t.emplace_back(exe::kDriveRootTemplate, "A:\\");
  t.emplace_back(exe::kDataDriveProbe, "Morvanteth.exe");
  t.emplace_back(exe::kTextBankFileFormat, "%s\\%s");

  // The scripts' end word, the reset text and the keywords the files use.
  t.emplace_back(exe::kScriptEndWord, "end");
  t.emplace_back(exe::kScriptResetText, "");
  t.emplace_back(exe::script_command_keyword(kSetTextCommand), kSetTextKeyword);
  t.emplace_back(exe::script_command_keyword(kUnitTypeCommand), kUnitTypeKeyword);
  t.emplace_back(exe::script_command_keyword(kUnitClassACommand), kUnitClassAKeyword);
  t.emplace_back(exe::script_command_keyword(kUnitClassBCommand), kUnitClassBKeyword);
  t.emplace_back(exe::script_command_keyword(kWindowCommand), kWindowKeyword);
  for (const ScriptWord& c : kKitCommands) t.emplace_back(exe::script_command_keyword(c.entry), c.keyword);
  t.emplace_back(kEventEqualsCondition, kEventEqualsKeyword);

  // The files.
  for (const NamedFile& f : kFonts) add(f);
  add(kUnitDefinitions);
  add(kMainBank);
  add(kReferenceBank);
  for (const NamedFile& f : kMapIconSets) add(f);
  for (const NamedFile& f : kMapIconPalettes) add(f);
  for (const NamedFile& f : kSoundFiles) add(f);
  add(kCursorSet);
  add(kCursorPalette);
  for (int n = 1; n <= 5; ++n) {
    t.emplace_back(exe::info_panel_slot(n).picture_name, kInfoPanelNames[n - 1]);
    t.emplace_back(exe::info_panel_slot(n).palette_name, kInfoPanelNames[n - 1]);
  }
  add(kOptionsSet);
  add(kOptionsPalette);
  add(kOptionsFile);
  add(kStartUpScript);
  add(kSessionBank);
  add(kMenuPalette);
  for (const NamedFile& f : {kPrepBank0, kPrepBank1, kPrepData, kPrepBackground, kPrepWindows, kPrepScript,
                             kEndingPicture, kEndingSound})
    add(f);
  for (const NamedFile& f : {kGameBank, kGamePalette, kGameBackground, kOrderButtons, kOrderPalette, kPanelButtons,
                             kPanelPalette, kOverview, kOverviewPalette, kTurnBank, kTurnGauge, kTurnGaugePalette})
    add(f);
  for (const NamedFile& f : kGameSounds) add(f);
  for (const NamedFile& f : kBlockNames) add(f);
  // The saved games' names (in the save folder): a prefix by campaign and
  // the slot, by save kind; a slot's label.
  t.emplace_back(exe::kSavePrefixPlain, "Game");
  t.emplace_back(exe::kSavePrefixAddon, "Addn");
  t.emplace_back(exe::kSaveFileFormat, "%s%02d.sav");
  t.emplace_back(exe::kSaveFileFormatB, "%sP%02d.sav");
  t.emplace_back(exe::kSaveFileFormatC, "%sN%02d.sav");
  t.emplace_back(exe::kSaveLabelFormat, "%d%c%s");
  for (const NamedFile& f : {kResultBank, kResultResources, kResultRows, kResultBackground, kResultScript}) add(f);
  t.emplace_back(exe::kResultSetFormat, "%sResAnim");
  t.emplace_back(exe::kResultPaletteFormat, "%sResAnim");
  t.emplace_back(exe::kResultMusicText, "3");
  t.emplace_back(exe::kPrepMusicText, "2");
  // The menu kit's list boxes (the set-up page's missions) are windows of
  // the system's list-box class.
  t.emplace_back(exe::kListBoxClassName, "LISTBOX");
  // A recruit's name is its roster entry's number.
  t.emplace_back(exe::kRosterNameFormat, "%d");
  // The music texts are lists of track numbers.
  t.emplace_back(exe::kTrackDelimiters, " ,");
  return t;
}

std::vector<std::pair<std::string, std::string>> start_up_image_texts() {
  return {
      {"lobby.resource_name", kSessionPicture}, {"lobby.data_file", kSessionData},
      {"lobby.text_window_file", kWindowSet},   {"lobby.intro_picture1", kIntroPicture1},
      {"lobby.intro_picture2", kIntroPicture2}, {"lobby.start_picture", kStartPicture},
      {"lobby.page_script", kPageScript},       {"lobby.closing_picture", kClosingPicture},
      {"lobby.scroll_end_marker", kScrollEndMarker},
      {"lobby.music_track", "1"},               {"lobby.closing_music_track", "3"},
      {"lobby.shared_picture", kSharedPicture},
      {"pages.default_player_name", kDefaultPlayerName},
  };
}

}  // namespace game::synthetic
