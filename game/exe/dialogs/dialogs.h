// The game's own inspection and editing dialogs: the debug information view
// of the start-up dialog, the script list the map editor picks scene objects
// from, the mission settings desk and its mission script file dialog.
#pragma once

#include <array>
#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- dialog controls ----

// Debug information dialog (resource 108).
inline constexpr int32_t kDebugDialogResource = 108;
inline constexpr int32_t kDebugFirstCommand = 1122;  // its six commands lie in 1122..1333
inline constexpr int32_t kDebugLastCommand = 1333;
inline constexpr int32_t kDebugList = 1121;
inline constexpr int32_t kDebugTotal = 1128;
inline constexpr int32_t kDebugListedBlocks = 100;  // entries 0..99 of the block table
inline constexpr int32_t kDebugByteBlock = 5;       // the block the byte view shows
inline constexpr uint32_t kDebugListedBytes = 500;
inline constexpr uint32_t kDebugSummedBytes = 1000;

// Script list dialog (resource 127).
inline constexpr int32_t kScriptListResource = 127;
inline constexpr int32_t kScriptPageCount = 7;
inline constexpr std::array<int32_t, kScriptPageCount> kScriptPageButtons = {1380, 1381, 1501, 1502,
                                                                             1506, 1507, 1508};
inline constexpr int32_t kScriptList = 1335;
inline constexpr int32_t kScriptTake = 1325;
inline constexpr int32_t kScriptCancel = 1337;
inline constexpr int32_t kScriptEnable = 1503;       // enables the options; the dialog's result
inline constexpr int32_t kScriptOption0 = 1504;
inline constexpr int32_t kScriptOption1 = 1505;
inline constexpr int32_t kScriptOption2 = 1382;

// ScriptDialogState: one record of the image, page and option kept from one
// opening to the next.
inline constexpr uint32_t kScriptDialogState = 0x514140u;
inline constexpr uint32_t kScriptStateFilter = 0;    // 261-byte text
inline constexpr uint32_t kScriptStateName = 261;    // 23-byte text: the chosen name
inline constexpr uint32_t kScriptStatePicked = 284;  // 1 after a line was taken
inline constexpr uint32_t kScriptStateMode = 288;    // 2, 1 or -1
inline constexpr uint32_t kScriptStatePage = 292;    // 0..6
inline constexpr uint32_t kScriptStateOption = 296;  // 0..2
inline constexpr uint32_t kScriptFilterSize = 261;
inline constexpr uint32_t kScriptNameSize = 23;     // 22 characters and the terminator
// The room of the script list's filter (kScriptListFilter), up to the end of
// the event variables.
inline constexpr uint32_t kScriptRunnerFilterSize = 88;

// Mission settings dialog (resource 120).
inline constexpr int32_t kMissionDialogResource = 120;
inline constexpr int32_t kMissionFirstCommand = 0x523;  // commands lie in 0x523..0x5C5
inline constexpr int32_t kMissionLastCommand = 0x5C5;
inline constexpr int32_t kMissionSaveAsId = 0x525;      // apply, then save under a new name
inline constexpr int32_t kMissionFileNameText = 0x522;
inline constexpr int32_t kMissionMapWidth = 0x53D;
inline constexpr int32_t kMissionMapHeight = 0x53E;
inline constexpr int32_t kMissionPathText = 0x542;
inline constexpr int32_t kMissionTextA = 0x54D;
inline constexpr int32_t kMissionTextC = 0x551;
inline constexpr int32_t kMissionOwnFileButton = 0x55B;  // enabled while the mission has a file name
inline constexpr int32_t kMissionTextB = 0x559;
inline constexpr std::array<int32_t, 4> kMissionPlayerWords = {0x568, 0x56D, 0x56F, 0x570};
inline constexpr int32_t kMissionWordB = 0x58C;
inline constexpr int32_t kMissionWordA = 0x58D;
inline constexpr int32_t kMissionFlag = 0x590;
inline constexpr int32_t kMissionOptionB = 0x5BC;
inline constexpr int32_t kMissionWordC = 0x5BD;
// The radio buttons of option byte A, for values 1..5.
inline constexpr std::array<int32_t, 5> kMissionKindButtons = {0x575, 0x576, 0x577, 0x564, 0x565};
inline constexpr int32_t kWordCUnit = 1600;       // word C is shown in these units
inline constexpr int32_t kMapSideLow = 10;        // the new-map action's side lengths
inline constexpr int32_t kMapSideHigh = 50;
inline constexpr int32_t kMapCellLimit = 42 * 42; // cells the map block holds

// Mission script file dialog (resource 135).
inline constexpr int32_t kLaunchDialogResource = 135;
inline constexpr int32_t kLaunchFirstCommand = 0x560;
inline constexpr int32_t kLaunchLastCommand = 0x563;
inline constexpr int32_t kLaunchPathText = 0x55F;
inline constexpr int32_t kLaunchEditA = 0x560;
inline constexpr int32_t kLaunchCreate = 0x561;
inline constexpr int32_t kLaunchClose = 0x562;
inline constexpr int32_t kLaunchEditB = 0x563;
inline constexpr std::array<int32_t, 4> kLaunchCheckBoxes = {0x567, 0x569, 0x56C, 0x56E};
inline constexpr std::array<int32_t, 3> kLaunchTexts = {0x571, 0x572, 0x573};

// ---- data of the game's image ----

// Texts, formats and command tables of the four dialogs, found in the user's
// copy of the executable at start-up (the image-data table); an address left
// 0 stops the run with its entry's name when a dialog first needs it, and a
// command id left 0 runs nothing.
struct DialogsImageData {
  // Debug information: the line formats of each view (C library formats
  // unless noted) and its fixed texts.
  uint32_t block_line_format = 0;   // index, size, info word 1, info word 2, name
  uint32_t free_block_format = 0;   // index
  uint32_t byte_line_format = 0;    // wsprintfA: byte value
  uint32_t byte_sum_format = 0;     // wsprintfA: sum
  std::array<uint32_t, 6> game_mode_texts{};    // modes 0..4, then any other
  std::array<uint32_t, 6> player_status_texts{};  // statuses 0..5
  uint32_t current_player_format = 0;  // wsprintfA: name, index
  uint32_t slot_count_format = 0;      // wsprintfA: count
  uint32_t mission_turn_format = 0;    // wsprintfA: mission file name, turn
  uint32_t player_texts_format = 0;    // wsprintfA: four texts
  uint32_t roster_line_format = 0;     // index, name, in use, byte +21, x, y, owner
  uint32_t roster_end_text = 0;
  std::array<uint32_t, 5> display_texts{};       // A..E
  std::array<uint32_t, 4> pixel_format_formats{};  // bit count, red, green, blue
  int32_t debug_memory_id = 0;
  int32_t debug_bytes_id = 0;
  int32_t debug_game_id = 0;
  int32_t debug_roster_id = 0;
  int32_t debug_display_id = 0;
  int32_t debug_close_id = 0;

  // The info pages' marked-up file, which the info-page openers name.
  uint32_t info_file_name = 0;

  // Script list: the seven page scripts, the title and file-name formats.
  std::array<uint32_t, kScriptPageCount> page_script_names{};
  uint32_t script_title_format = 0;      // wsprintfA: mission text C
  uint32_t script_list_file_format = 0;  // wsprintfA: path

  // Mission settings: formats, file-dialog texts, notices and questions.
  uint32_t integer_format = 0x4c11ccu;   // the game's one-number format
  uint32_t flag_format = 0;              // one value, printed as a character
  uint32_t mission_file_extension = 0;   // with its dot
  uint32_t scene_filter = 0;
  uint32_t scene_folder = 0;
  uint32_t mission_filter = 0;
  uint32_t object_filter = 0;
  uint32_t data_folder = 0;
  uint32_t default_object_file = 0;
  uint32_t default_mission_file = 0;
  uint32_t notice_caption = 0;
  uint32_t question_caption = 0;
  uint32_t error_caption = 0;
  uint32_t saved_text = 0;
  uint32_t save_failed_text = 0;
  uint32_t loaded_text = 0;
  uint32_t objects_loaded_text = 0;
  uint32_t engine_text = 0;
  uint32_t new_map_text = 0;
  uint32_t no_script_text = 0;
  uint32_t script_question_text = 0;
  uint32_t missing_messages_text = 0;
  uint32_t missing_messages_caption = 0;
  uint32_t copy_failed_text = 0;
  uint32_t message_file_format = 0x4c4000u;     // directory, language, mission path
  uint32_t default_messages_format = 0x4c3facu; // directory, language
  uint32_t language_file_format = 0;            // sprintf: language name
  uint32_t object_data_format = 0;              // wsprintfA: text C, text B
  uint32_t editor_format = 0;                   // wsprintfA: one path
  int32_t mission_close_id = 0;
  int32_t mission_save_id = kMissionOwnFileButton;
  int32_t mission_messages_id = 0;
  int32_t mission_language_id = 0;
  int32_t mission_engine_id = 0;
  int32_t mission_scene_file_id = 0;
  int32_t mission_load_id = 0;
  int32_t mission_new_map_id = 0;
  int32_t mission_script_file_id = 0;
  int32_t mission_load_objects_id = 0;
  int32_t mission_save_objects_id = 0;

  // Mission script file: the script-file name format (the one the mission
  // start uses), the delete question and the blank text.
  uint32_t script_file_format = 0x4c18e0u;  // wsprintfA: mission base path
  uint32_t delete_question_text = 0;
  uint32_t delete_question_caption = 0;
  uint32_t blank_text = 0;
  int32_t launch_edit_id = kLaunchEditA;
  int32_t launch_create_id = kLaunchCreate;
  int32_t launch_close_id = kLaunchClose;
  int32_t launch_delete_id = kLaunchEditB;
};
// The table in use; the image-data table fills it, tests plant their own.
DialogsImageData& dialogs_image_data();

// ---- routines: debug information ----

// The dialog procedure of resource 108: 1 for WM_PAINT, else 0.
GUEST_ROUTINE(DebugInfoDialogProc, 0x433a80, Stdcall,
              uint32_t(uint32_t dialog, uint32_t message, uint32_t wparam, uint32_t lparam));
// The views: each empties the list box and adds its lines.
void FillMemoryBlockList(GuestContext& ctx, uint32_t dialog);
void FillBlockByteList(GuestContext& ctx, uint32_t dialog);
void FillGameInfoList(GuestContext& ctx, uint32_t dialog);
void FillRosterList(GuestContext& ctx, uint32_t dialog);
void FillDisplayInfoList(GuestContext& ctx, uint32_t dialog);

// ---- routines: script list ----

// The dialog procedure of resource 127: 1 for WM_PAINT, else 0.
GUEST_ROUTINE(ScriptListDialogProc, 0x4647e0, Stdcall,
              uint32_t(uint32_t dialog, uint32_t message, uint32_t wparam, uint32_t lparam));
// Empties the list box and runs the list script `script_name` of data
// directory 11 into it, filtered by `filter`; 1, or 0 (logged).
GUEST_ROUTINE(RunChosenScript, 0x465140, Cdecl, int32_t(uint32_t list_box, uint32_t filter, uint32_t script_name));
// The address of ScriptDialogState.
GUEST_ROUTINE(GetScriptDialogState, 0x465260, Cdecl, uint32_t());
// The mode word from the option buttons: 1504 gives 2, 1505 gives 1, 1382
// gives -1, the last checked one winning; none keeps the word.
void ReadScriptDialogMode(GuestContext& ctx, uint32_t dialog);

// ---- routines: mission settings ----

// The dialog procedure of resource 120: 1 for WM_PAINT and for the message
// file action without a mission path, else 0.
GUEST_ROUTINE(SaveLoadDialogProc, 0x437560, Stdcall,
              uint32_t(uint32_t dialog, uint32_t message, uint32_t wparam, uint32_t lparam));
// Copies the mission record's values into the controls and centres the dialog.
void SaveLoadDialogControls(GuestContext& ctx, uint32_t dialog);

// ---- routines: mission script file ----

// The dialog procedure of resource 135: 1 for WM_PAINT, else 0.
GUEST_ROUTINE(LaunchDialogProc, 0x444c60, Stdcall,
              uint32_t(uint32_t dialog, uint32_t message, uint32_t wparam, uint32_t lparam));
// Shows the script file's path, enables create or edit and delete by whether
// it exists (clearing the script table when it doesn't), resets the unused
// controls and centres the dialog.
void LaunchDialogControls(GuestContext& ctx, uint32_t dialog);

}  // namespace game::exe
