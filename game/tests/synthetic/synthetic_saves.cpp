// The synthetic game's save and load overlay.
#include "synthetic_saves.h"

#include <algorithm>

#include "exe/between_missions/password_prompt.h"
#include "exe/display/line_editor.h"
#include "exe/display/options_panel.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/players/players.h"
#include "exe/saves/saved_games.h"
#include "exe/scenes/scene_tables.h"
#include "exe/screens/screens.h"
#include "exe/units/units.h"
#include "exe/saves/save_menu.h"
#include "shell/file_builders.h"
#include "synthetic_files.h"

namespace game::synthetic {

namespace {

namespace test = exe::test;

constexpr char kBankFile[] = "Save.txt";
constexpr char kClickSoundFile[] = "SaveClk.wav";
// One name serves two folders: the picture set goes under Sets/ and the palette under Pictures/,
// so both texts that point here must keep the same string.
constexpr char kPanelFile[] = "SavePanel";

// The panel's palette: entry 1, the panel picture's colour, is
// kSavePanelColour's; the others grey.
std::vector<uint8_t> panel_palette_file() {
  test::Picture p;
  p.width = 1, p.height = 1;
  // A bitmap row is padded to four bytes, so the single pixel still takes four; only the palette
  // of this picture matters.
  p.data = std::string(4, '\0');
  // Repeating i in three bytes gives equal channels, so entry 128 becomes 0x808080.
  for (uint32_t i = 0; i < 256; ++i) p.colours.push_back(i << 16 | i << 8 | i);
  // This has to follow the loop, which fills entry 1 with grey first. In 5-6-5 the channels 0x40,
  // 0x80 and 0xc8 shrink to 8, 32 and 25, which pack to 0x4419, so this value and kSavePanelColour
  // must change together.
  p.colours[1] = 0x4080c8u;
  return bytes(test::bitmap_file(p));
}

}  // namespace

// The keys are built from the same constants that save_menu_texts returns, with the folder added
// here, so a renamed file stays in step on both sides.
void add_save_menu_files(Files& files) {
  // Text 0 the back button, 10 to 13 and 18 the titles by save kind, 19 an
  // empty slot of the network kind; the password prompt's 14 and 15 (set a
  // password, give it), 16 its title and 17 a wrong password's message.
  files[std::string("Text/English/") + kBankFile] =
      text_bank_file({{0, "Back"},
                      {10, "Load game"},
                      {11, "Save game"},
                      {12, "Load a turn"},
                      {13, "Save the turn"},
                      {14, "New password"},
                      {15, "Password"},
                      {16, "Player"},
                      {17, "Wrong password"},
                      {18, "Network"},
                      {19, "Empty"}});
  files[std::string("Sounds/") + kClickSoundFile] = wave_file();
  // The panel behind the list: its frame 0 from (px - 22, py - 58), about the
  // list's 190 x 150 pixels and its back button.
  files[std::string("Sets/") + kPanelFile] = picture_set_file(1, 240, 300);
  files[std::string("Pictures/") + kPanelFile] = panel_palette_file();
}

// Names go out bare, without the folders add_save_menu_files puts before them. SaveCopy has no
// file among those added there, and the cancelled text is the single escape character.
std::vector<std::pair<uint32_t, std::string>> save_menu_texts() {
  return {{exe::kSaveMenuBankName, kBankFile},      {exe::kSaveMenuClickSoundName, kClickSoundFile},
          {exe::kSaveMenuPictureName, kPanelFile},  {exe::kSaveMenuPaletteName, kPanelFile},
          {exe::kSaveMenuBackdropName, "SaveCopy"}, {exe::kEditCursorMark, "|"},
          {exe::kEditCancelledText, "\x1b"}};
}

std::vector<std::pair<uint32_t, uint32_t>> save_menu_words() {
  // The origins are signed while the words are unsigned; a negative origin would be carried as its
  // two's complement bits.
  return {{exe::kSaveMenuPanelX, static_cast<uint32_t>(kSavePanelX)},
          {exe::kSaveMenuPanelY, static_cast<uint32_t>(kSavePanelY)},
          {exe::kPasswordBoxX, static_cast<uint32_t>(kPasswordPromptX)},
          {exe::kPasswordBoxY, static_cast<uint32_t>(kPasswordPromptY)}};
}

// Each result is built from its own copy, so the input stays unchanged. The offsets are summed
// block after block from the mission's size, so the save must come from that same mission, and a
// block added or resized in the format shifts every offset after it.
std::vector<DamagedSave> damaged_saves(const std::vector<uint8_t>& saved, const MissionLayout& mission) {
  // Both factors are widened before multiplying, so the product is computed in size_t.
  const size_t cells = static_cast<size_t>(mission.record.rows) * static_cast<size_t>(mission.record.row_length);
  const size_t cells_at = exe::kSaveMissionRecordAt + exe::kMissionRecordSize;
  const size_t units_at = cells_at + exe::kMapCellSize * cells;
  const size_t section_at = units_at + exe::kUnitTableBytes;
  const size_t cell_objects_at = section_at + exe::kSceneModuleBlockSize + exe::kSavedSceneObjectBytes;
  const size_t screen_at = cell_objects_at + exe::kSavedCellObjectBytes;
  const size_t script_at = screen_at + exe::kScreenStateBlockSize;
  // Index 1 is the second unit record, so the mission has to place the tank there for the two tank
  // entries to hit it.
  const size_t tank = units_at + exe::kUnitRecordSize * 1;
  // The size is clamped to the file's length, so a cut beyond the end returns the whole save
  // instead of reading past it.
  auto cut = [&](size_t size) { return std::vector<uint8_t>(saved.begin(), saved.begin() + std::min(size, saved.size())); };
  // Words are stored lowest byte first: 1000, or 0x3e8, becomes e8 03 00 00. Bytes that would fall
  // past the end are dropped, so the copy keeps its length.
  auto with_word = [&](std::initializer_list<std::pair<size_t, uint32_t>> words) {
    std::vector<uint8_t> f = saved;
    for (auto [at, value] : words)
      for (size_t i = 0; i < 4 && at + i < f.size(); ++i) f[at + i] = static_cast<uint8_t>(value >> 8 * i);
    return f;
  };
  // Used for one-byte fields, where a whole word would also overwrite the three bytes that follow.
  auto with_byte = [&](std::initializer_list<std::pair<size_t, uint8_t>> changes) {
    std::vector<uint8_t> f = saved;
    for (auto [at, value] : changes)
      if (at < f.size()) f[at] = value;
    return f;
  };
  // The constants share one base, so subtracting the block's start leaves the field's distance
  // into the block, which is then added to where the block sits in the file.
  const size_t count_at = section_at + (exe::kCellObjectCount - exe::kSceneModuleBlock);
  const size_t scene_count_at = section_at + (exe::kSceneObjectCount - exe::kSceneModuleBlock);
  const size_t rows_at = exe::kSaveMissionRecordAt + 855;
  const size_t mode_at = exe::kSavePlayerBlockAt + exe::player_block::kGameMode;
  // The zeroed file keeps the save's full length, unlike the empty one. Columns count from 0, so
  // with a row length of 30 the tank gets column 30 where the last is 29; the value is cut to one
  // byte, so the row length must stay below 256.
  return {
      {"an empty file", {}},
      {"a file of zeros", std::vector<uint8_t>(saved.size(), 0)},
      {"cut inside the name text", cut(100)},
      {"cut inside the rosters", cut(3000)},
      {"cut inside the map cells", cut(cells_at + exe::kMapCellSize * cells / 2 + 5)},
      {"cut inside the cell objects", cut(cell_objects_at + 1000)},
      {"cut inside the script variables", cut(script_at + 50)},
      {"a map of 1,000 rows", with_word({{rows_at, 1000}})},
      {"2,501 cell objects", with_word({{count_at, 2501}})},
      {"151 scene objects", with_word({{scene_count_at, 151}})},
      {"the tank past its row's end",
       with_byte({{tank + exe::kUnitCellX, static_cast<uint8_t>(mission.record.row_length)}})},
      {"the tank of unit type 200", with_byte({{tank + exe::kUnitTypeIndex, 200}})},
      {"another session's network game", with_byte({{mode_at, 2}, {mode_at + 2, 7}})},
      {"screen states 0 and 99", with_word({{screen_at + 4, 0}, {screen_at + 8, 99}})},
  };
}

}  // namespace game::synthetic
