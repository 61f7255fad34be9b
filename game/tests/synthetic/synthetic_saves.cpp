// The synthetic game's save and load overlay.
#include "synthetic_saves.h"

#include "exe/between_missions/password_prompt.h"
#include "exe/display/line_editor.h"
#include "exe/display/options_panel.h"
#include "exe/saves/save_menu.h"
#include "shell/file_builders.h"
#include "synthetic_files.h"

namespace game::synthetic {

namespace {

namespace test = exe::test;

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

constexpr char kBankFile[] = "Save.txt";
constexpr char kClickSoundFile[] = "SaveClk.wav";
constexpr char kPanelFile[] = "SavePanel";

// The panel's palette: entry 1, the panel picture's colour, is
// kSavePanelColour's; the others grey.
std::vector<uint8_t> panel_palette_file() {
  test::Picture p;
  p.width = 1, p.height = 1;
  p.data = std::string(4, '\0');
  for (uint32_t i = 0; i < 256; ++i) p.colours.push_back(i << 16 | i << 8 | i);
  p.colours[1] = 0x4080c8u;
  return bytes(test::bitmap_file(p));
}

}  // namespace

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

std::vector<std::pair<uint32_t, std::string>> save_menu_texts() {
  return {{exe::kSaveMenuBankName, kBankFile},      {exe::kSaveMenuClickSoundName, kClickSoundFile},
          {exe::kSaveMenuPictureName, kPanelFile},  {exe::kSaveMenuPaletteName, kPanelFile},
          {exe::kSaveMenuBackdropName, "SaveCopy"}, {exe::kEditCursorMark, "|"},
          {exe::kEditCancelledText, "\x1b"}};
}

std::vector<std::pair<uint32_t, uint32_t>> save_menu_words() {
  return {{exe::kSaveMenuPanelX, static_cast<uint32_t>(kSavePanelX)},
          {exe::kSaveMenuPanelY, static_cast<uint32_t>(kSavePanelY)},
          {exe::kPasswordBoxX, static_cast<uint32_t>(kPasswordPromptX)},
          {exe::kPasswordBoxY, static_cast<uint32_t>(kPasswordPromptY)}};
}

}  // namespace game::synthetic
