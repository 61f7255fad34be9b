// What the session screen's pages share with the screen (session_screen.h):
// the page numbers, the closing page's scrolling texts, the screen's globals,
// texts, import words and callbacks found in the program's image, and the
// screen's draw and update routines that the pages call.
#pragma once

#include <array>
#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// Pages of the session screen.
inline constexpr int32_t kLobbyStartPage = 0;
inline constexpr int32_t kLobbyPlayerPage = 4;
inline constexpr int32_t kLobbySessionPage = 5;
inline constexpr int32_t kLobbySetupPage = 10;
inline constexpr int32_t kLobbyIntroPage = 13;
inline constexpr int32_t kLobbyClosingPage = 15;

// The closing page's scrolling texts.
inline constexpr int32_t kScrollFirstText = 161;
inline constexpr int32_t kScrollLastText = 399;  // the session bank's last text
inline constexpr int32_t kScrollStartRow = 410;

// The session screen's globals, texts, import words and callbacks, found when
// the program starts (session_image_rows.cpp). A word still 0 when a routine
// needs it stops the run with a message that names its entry.
struct LobbyImageData {
  // Globals (int32 unless said otherwise).
  uint32_t enter_intro = 0;      // LobbyEnterIntro
  uint32_t enter_launched = 0;   // LobbyEnterLaunched
  uint32_t enter_closing = 0;    // LobbyEnterClosing
  uint32_t page = 0;             // LobbyPage
  uint32_t pending_action = 0;   // LobbyPendingAction
  uint32_t file_block = 0;       // LobbyScreenFileBlock
  uint32_t provider_list_top = 0;
  uint32_t session_list_top = 0;
  uint32_t mission_list_top = 0;
  uint32_t setup_valid = 0;      // LobbySetupValid
  uint32_t mission_name = 0;     // LobbyMissionName, a text
  // The pending set-up of page 10, which the page logic edits.
  uint32_t pending_balance = 0;
  uint32_t start_balance = 0;    // LobbyStartBalance
  uint32_t pending_session_value6 = 0;
  uint32_t pending_start_slot = 0;
  uint32_t pending_option2 = 0;
  uint32_t pending_option3 = 0;
  uint32_t pending_network_byte = 0;
  uint32_t pending_option1 = 0;
  uint32_t scroll_text_top = 0;
  uint32_t scroll_text_delay = 0;
  // Texts of the game's data.
  uint32_t text_bank_file = 0;
  uint32_t resource_name = 0;
  uint32_t data_file = 0;        // read whole at entry (directory 4)
  uint32_t text_window_file = 0;  // directory 4
  uint32_t music_track = 0;
  uint32_t closing_music_track = 0;
  uint32_t page_script = 0;      // directory 5
  uint32_t intro_picture1 = 0;
  uint32_t intro_picture2 = 0;
  uint32_t closing_picture = 0;
  uint32_t scroll_end_marker = 0;
  uint32_t caption_name_base = 0;
  uint32_t version_text_base = 0;
  uint32_t version_suffix = 0;
  std::array<uint32_t, 3> language_names{};
  std::array<uint32_t, 3> language_suffixes{};
  uint32_t date_format = 0;      // wsprintfA: three numbers
  uint32_t caption_format = 0;   // wsprintfA: name, date
  uint32_t base_first_mission = 0;
  uint32_t addon_first_mission = 0;
  uint32_t mission_path_format = 0;  // wsprintfA: directory path, file name
  uint32_t mission_pattern = 0;      // the mission files of directory 9
  uint32_t start_picture = 0;        // background of the start page
  uint32_t shared_picture = 0;       // background of pages 1 and 12
  uint32_t mission_record_format = 0;  // wsprintfA: the mission's full path
  uint32_t version_open = 0;         // around a player's version text
  uint32_t version_close = 0;
  uint32_t note_separator = 0;       // before the title's status note
  uint32_t multi_side_text = 0;      // text 151 in a multi-side game
  // Redraw callbacks handed to the menu kit.
  uint32_t intro_extras_callback = 0;
  uint32_t setup_extras_callback = 0;
  // ProviderRowTable: int32[10], the provider of each list row, 999 for none.
  uint32_t provider_rows = 0;
  // Import slots of the file search.
  uint32_t set_current_directory_slot = 0;
  uint32_t find_first_file_slot = 0;
  uint32_t find_next_file_slot = 0;
  uint32_t find_close_slot = 0;
};
// The table in use; the image data's resolver (or a test) fills it.
LobbyImageData& lobby_image_data();

// The screen's routines (their bodies are session_screen.cpp's).
// Draws the menu screen once; 1.
GUEST_ROUTINE(DrawLobbyScreen, 0x44b580, Cdecl, int32_t());
GUEST_ROUTINE(UpdateLobbyScreen, 0x44b5e0, Cdecl, void());

}  // namespace game::exe
