// The synthetic game's save and load overlay and the password prompt: their
// text bank, sounds, picture and palette, and the executable's texts and
// words they read.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "synthetic_game.h"
#include "synthetic_mission.h"

namespace game::synthetic {

// The list panel's origin: rows 0 to 9 from y 122 on, 15 pixels apart, the
// back button below them; the scroll bar (x 410..440) beside the list.
inline constexpr int32_t kSavePanelX = 220;
inline constexpr int32_t kSavePanelY = 95;
// The save and load overlay's list row r (its back button is row 11), in
// the middle of the list's width, clicked.
inline std::string overlay_row_point(int row) {
  return std::to_string(kSavePanelX + 80) + "," + std::to_string(kSavePanelY + 29 + 15 * row + 7);
}
inline std::string click_row(int row) {
  return "move:" + overlay_row_point(row) + " frame click:" + overlay_row_point(row) + " frame frame ";
}
// The password prompt's origin: its picture (the overlay's) from
// (x - 22, y - 58), its prompt at (x + 8, y + 50), the entered line 30 lower.
inline constexpr int32_t kPasswordPromptX = 220;
inline constexpr int32_t kPasswordPromptY = 170;
// The panel picture's colour (5-6-5), the palette's entry 1.
inline constexpr uint16_t kSavePanelColour = 0x4419;

// The overlay's files, which the password prompt shares.
void add_save_menu_files(Files& files);
// The executable's texts that name them, and the edit's marks.
std::vector<std::pair<uint32_t, std::string>> save_menu_texts();
// The executable's words the overlay and the prompt read: their origins.
std::vector<std::pair<uint32_t, uint32_t>> save_menu_words();

// Damaged copies of a saved game the game wrote for `mission`, each with
// what was done to it: cut short (inside the name text, a block, the map
// cells, the cell objects, the script variables), emptied, zeroed, a count
// or size past the file or the game's table, an index past the map, a unit
// type or a screen state the game doesn't have, and another session's
// network game.
struct DamagedSave {
  std::string what;
  std::vector<uint8_t> bytes;
};
std::vector<DamagedSave> damaged_saves(const std::vector<uint8_t>& saved, const MissionLayout& mission);

}  // namespace game::synthetic
