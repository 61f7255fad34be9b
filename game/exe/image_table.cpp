// The executable's image data: every text, table, global, import word and
// callback that the translated code reads and no fixed address locates, with
// the rule that finds it in the user's copy. Each subsystem's rows stand in
// its own block; the values land in that subsystem's image-data record.
#include <vector>

#include "exe/common/image_data.h"
#include "exe/dialogs/dialogs.h"
#include "exe/dialogs/picture_tools.h"
#include "exe/scenes/scene_tables.h"
#include "exe/sequences/sequences.h"
#include "exe/session/network_session.h"
#include "exe/session/session_pages.h"
#include "exe/session/session_screen.h"

namespace game::exe {

namespace {

using recomp::ImageAnchor;
using recomp::ImageCheck;
using recomp::OperandRule;
namespace rule = recomp::image_rule;

// The first word of a field of a subsystem's record.
#define IMAGE_FIELD(record, field) [] { return &record().field; }
#define IMAGE_ARRAY(record, field) [] { return record().field.data(); }

void add_session_rows(std::vector<ImageEntry>& rows) {
  // ---- the network layer, the session screen and its pages ----
  (void)rows;
}




void add_scene_rows(std::vector<ImageEntry>& rows) {
  // ---- the scene tables and the animated sequences ----
  (void)rows;
}




void add_dialog_rows(std::vector<ImageEntry>& rows) {
  // ---- the native dialogs and the picture tools ----
  // The texts are operands of the dialog procedures, whose entries are known,
  // and of the routines they call directly. Calls are counted in the order
  // the procedures handle their messages (paint, set-up, commands) and run
  // their actions; the routines a procedure calls are counted among its
  // direct calls in that order.
  const auto call = [](uint32_t routine, std::initializer_list<uint16_t> via, const char* dll, const char* function,
                       uint16_t occurrence, uint8_t argument) {
    OperandRule o;
    o.routine = routine;
    for (const uint16_t step : via) o.via[o.via_count++] = step;
    o.anchor = ImageAnchor::CallImport;
    o.dll = dll;
    o.function = function;
    o.occurrence = occurrence;
    o.argument = argument;
    return o;
  };
  const auto user32 = [&](uint32_t routine, std::initializer_list<uint16_t> via, const char* function,
                          uint16_t occurrence, uint8_t argument) {
    return call(routine, via, "user32.dll", function, occurrence, argument);
  };
  // SendMessageA's text (its fourth argument): a line added to a list box or
  // a control's new text.
  const auto sent_text = [&](uint32_t routine, std::initializer_list<uint16_t> via, uint16_t occurrence) {
    return rule::operand(user32(routine, via, "SendMessageA", occurrence, 4), ImageCheck::Text);
  };
  const auto wsprintf_format = [&](uint32_t routine, std::initializer_list<uint16_t> via, uint16_t occurrence,
                                   const char* conversions) {
    return rule::operand(user32(routine, via, "wsprintfA", occurrence, 2), ImageCheck::Format, conversions);
  };
  const auto sprintf_format = [&](uint32_t routine, std::initializer_list<uint16_t> via, uint16_t occurrence,
                                  const char* conversions) {
    return rule::operand(call(routine, via, "msvcrt.dll", "sprintf", occurrence, 2), ImageCheck::Format,
                         conversions);
  };
  // MessageBoxA's text (argument 2) or caption (argument 3).
  const auto box_text = [&](uint32_t routine, uint16_t occurrence, uint8_t argument) {
    return rule::operand(user32(routine, {}, "MessageBoxA", occurrence, argument), ImageCheck::Text);
  };
  const auto given_format = [](uint32_t address, const char* conversions) {
    recomp::ImageRule r = rule::given(address, ImageCheck::Format);
    r.conversions = conversions;
    return r;
  };
  // A control id of a command: a number, not an address.
  const auto id = [](int32_t value) { return rule::given(static_cast<uint32_t>(value)); };
#define DIALOG_ID(field) [] { return reinterpret_cast<uint32_t*>(&dialogs_image_data().field); }

  // Debug information. The procedure's direct calls: PlaceWindowOnScreen,
  // then the five views in the order of their commands.
  const uint32_t debug = DebugInfoDialogProc.address;
  constexpr uint16_t kMemoryView = 1, kBytesView = 2, kGameView = 3, kRosterView = 4, kDisplayView = 5;
  // Line formats: sprintf (the C library) or wsprintfA, counted per view.
  const struct {
    const char* name;
    uint32_t* (*word)();
    uint16_t view;
    bool wide;  // wsprintfA
    uint16_t call;
    const char* conversions;
  } formats[] = {
      {"dialogs.block_line_format", IMAGE_FIELD(dialogs_image_data, block_line_format), kMemoryView, false, 0, "dddds"},
      {"dialogs.free_block_format", IMAGE_FIELD(dialogs_image_data, free_block_format), kMemoryView, false, 1, "d"},
      {"dialogs.byte_line_format", IMAGE_FIELD(dialogs_image_data, byte_line_format), kBytesView, true, 0, "d"},
      {"dialogs.byte_sum_format", IMAGE_FIELD(dialogs_image_data, byte_sum_format), kBytesView, true, 1, "d"},
      {"dialogs.current_player_format", IMAGE_FIELD(dialogs_image_data, current_player_format), kGameView, true, 0,
       "sd"},
      {"dialogs.slot_count_format", IMAGE_FIELD(dialogs_image_data, slot_count_format), kGameView, true, 1, "d"},
      {"dialogs.mission_turn_format", IMAGE_FIELD(dialogs_image_data, mission_turn_format), kGameView, true, 2, "sd"},
      {"dialogs.player_texts_format", IMAGE_FIELD(dialogs_image_data, player_texts_format), kGameView, true, 3, "ssss"},
      {"dialogs.roster_line_format", IMAGE_FIELD(dialogs_image_data, roster_line_format), kRosterView, false, 0,
       "dsddddd"},
  };
  for (const auto& f : formats)
    rows.push_back({f.name, f.word, 0,
                    f.wide ? wsprintf_format(debug, {f.view}, f.call, f.conversions)
                           : sprintf_format(debug, {f.view}, f.call, f.conversions)});
  // Each view's first SendMessageA empties the list; the game view then adds
  // one of six mode texts, then one of six status texts.
  static constexpr const char* kModeNames[] = {
      "dialogs.game_mode_texts[0]", "dialogs.game_mode_texts[1]", "dialogs.game_mode_texts[2]",
      "dialogs.game_mode_texts[3]", "dialogs.game_mode_texts[4]", "dialogs.game_mode_texts[5]"};
  static constexpr const char* kStatusNames[] = {
      "dialogs.player_status_texts[0]", "dialogs.player_status_texts[1]", "dialogs.player_status_texts[2]",
      "dialogs.player_status_texts[3]", "dialogs.player_status_texts[4]", "dialogs.player_status_texts[5]"};
  for (uint16_t i = 0; i < 6; ++i) {
    rows.push_back({kModeNames[i], IMAGE_ARRAY(dialogs_image_data, game_mode_texts), i,
                    sent_text(debug, {kGameView}, static_cast<uint16_t>(1 + i))});
    rows.push_back({kStatusNames[i], IMAGE_ARRAY(dialogs_image_data, player_status_texts), i,
                    sent_text(debug, {kGameView}, static_cast<uint16_t>(7 + i))});
  }
  // The roster's SendMessageA: empty, a record's line, the closing line.
  rows.push_back({"dialogs.roster_end_text", IMAGE_FIELD(dialogs_image_data, roster_end_text), 0,
                  sent_text(debug, {kRosterView}, 2)});
  // The display view: empty, texts A to D, the four mask lines, text E.
  static constexpr const char* kDisplayNames[] = {"dialogs.display_texts[0]", "dialogs.display_texts[1]",
                                                  "dialogs.display_texts[2]", "dialogs.display_texts[3]",
                                                  "dialogs.display_texts[4]"};
  static constexpr uint16_t kDisplayCalls[] = {1, 2, 3, 4, 9};
  for (uint16_t i = 0; i < 5; ++i)
    rows.push_back({kDisplayNames[i], IMAGE_ARRAY(dialogs_image_data, display_texts), i,
                    sent_text(debug, {kDisplayView}, kDisplayCalls[i])});
  static constexpr const char* kPixelNames[] = {"dialogs.pixel_format_formats[0]", "dialogs.pixel_format_formats[1]",
                                                "dialogs.pixel_format_formats[2]", "dialogs.pixel_format_formats[3]"};
  for (uint16_t i = 0; i < 4; ++i)
    rows.push_back({kPixelNames[i], IMAGE_ARRAY(dialogs_image_data, pixel_format_formats), i,
                    sprintf_format(debug, {kDisplayView}, i, "d")});
  // debug_memory_id .. debug_close_id: not listed. Which of the ids between
  // 1122 and 1333 runs which view lies only in the procedure's switch; it
  // needs the case value whose branch calls the n-th view routine.

  // Script list: the page buttons' RunChosenScript calls come after the one
  // of the set-up, one per page in page order.
  const uint32_t script_list = ScriptListDialogProc.address;
  static constexpr const char* kPageNames[] = {
      "dialogs.page_script_names[0]", "dialogs.page_script_names[1]", "dialogs.page_script_names[2]",
      "dialogs.page_script_names[3]", "dialogs.page_script_names[4]", "dialogs.page_script_names[5]",
      "dialogs.page_script_names[6]"};
  static_assert(sizeof kPageNames / sizeof kPageNames[0] == kScriptPageCount);
  for (uint16_t page = 0; page < kScriptPageCount; ++page) {
    OperandRule o;
    o.routine = script_list;
    o.anchor = ImageAnchor::CallTo;
    o.target = RunChosenScript.address;
    o.occurrence = static_cast<uint16_t>(1 + page);
    o.argument = 3;
    rows.push_back({kPageNames[page], IMAGE_ARRAY(dialogs_image_data, page_script_names), page,
                    rule::operand(o, ImageCheck::FileName)});
  }
  rows.push_back({"dialogs.script_title_format", IMAGE_FIELD(dialogs_image_data, script_title_format), 0,
                  wsprintf_format(script_list, {}, 0, "s")});
  rows.push_back({"dialogs.script_list_file_format", IMAGE_FIELD(dialogs_image_data, script_list_file_format), 0,
                  wsprintf_format(RunChosenScript.address, {}, 0, "s")});

  // Mission settings. Its message boxes, in the order of its actions: edit
  // messages (no script, missing file, copy failed), restart engine, load
  // mission, new map, load scene objects, apply (saved, script question).
  const uint32_t mission = SaveLoadDialogProc.address;
  rows.push_back({"dialogs.integer_format", IMAGE_FIELD(dialogs_image_data, integer_format), 0,
                  given_format(0x4c11ccu, "d")});
  // SaveLoadDialogControls is the procedure's first direct call; the record's
  // flag is its first wsprintfA.
  rows.push_back({"dialogs.flag_format", IMAGE_FIELD(dialogs_image_data, flag_format), 0,
                  wsprintf_format(mission, {0}, 0, "c")});
  // mission_file_extension, default_mission_file, default_object_file: not
  // listed; the save paths take them through string copies, not a call's
  // argument. scene_filter, scene_folder, mission_filter, object_filter,
  // data_folder: not listed; they are stored into the OPENFILENAME record,
  // which needs an anchor on the immediate stored at the record's filter
  // (+12) or folder (+44) before the n-th GetOpenFileNameA/GetSaveFileNameA.
  const struct {
    const char* name;
    uint32_t* (*word)();
    uint16_t box;
    uint8_t argument;
  } boxes[] = {
      {"dialogs.no_script_text", IMAGE_FIELD(dialogs_image_data, no_script_text), 0, 2},
      {"dialogs.error_caption", IMAGE_FIELD(dialogs_image_data, error_caption), 0, 3},
      {"dialogs.missing_messages_text", IMAGE_FIELD(dialogs_image_data, missing_messages_text), 1, 2},
      {"dialogs.missing_messages_caption", IMAGE_FIELD(dialogs_image_data, missing_messages_caption), 1, 3},
      {"dialogs.copy_failed_text", IMAGE_FIELD(dialogs_image_data, copy_failed_text), 2, 2},
      {"dialogs.engine_text", IMAGE_FIELD(dialogs_image_data, engine_text), 3, 2},
      {"dialogs.notice_caption", IMAGE_FIELD(dialogs_image_data, notice_caption), 3, 3},
      {"dialogs.loaded_text", IMAGE_FIELD(dialogs_image_data, loaded_text), 4, 2},
      {"dialogs.new_map_text", IMAGE_FIELD(dialogs_image_data, new_map_text), 5, 2},
      {"dialogs.question_caption", IMAGE_FIELD(dialogs_image_data, question_caption), 5, 3},
      {"dialogs.objects_loaded_text", IMAGE_FIELD(dialogs_image_data, objects_loaded_text), 6, 2},
      {"dialogs.saved_text", IMAGE_FIELD(dialogs_image_data, saved_text), 7, 2},
      {"dialogs.script_question_text", IMAGE_FIELD(dialogs_image_data, script_question_text), 8, 2},
  };
  for (const auto& b : boxes) rows.push_back({b.name, b.word, 0, box_text(mission, b.box, b.argument)});
  // The game saves without telling when it fails; this notice is ours.
  rows.push_back({"dialogs.save_failed_text", IMAGE_FIELD(dialogs_image_data, save_failed_text), 0,
                  rule::own_text("The mission was not saved.")});
  // The message file formats are the ones the message-file loader uses.
  rows.push_back({"dialogs.message_file_format", IMAGE_FIELD(dialogs_image_data, message_file_format), 0,
                  given_format(0x4c4000u, "sss")});
  rows.push_back({"dialogs.default_messages_format", IMAGE_FIELD(dialogs_image_data, default_messages_format), 0,
                  given_format(0x4c3facu, "ss")});
  // The language file is the procedure's one sprintf; its wsprintfA, in
  // action order: message file, template file, editor, editor, object data.
  rows.push_back({"dialogs.language_file_format", IMAGE_FIELD(dialogs_image_data, language_file_format), 0,
                  sprintf_format(mission, {}, 0, "s")});
  rows.push_back({"dialogs.object_data_format", IMAGE_FIELD(dialogs_image_data, object_data_format), 0,
                  wsprintf_format(mission, {}, 4, "ss")});
  // Which id runs which action lies in the procedure's switch; only the
  // save-to-own-file id follows from the control it enables. The others
  // (close, messages, language, engine, scene file, load, new map, script
  // file, load and save objects) need the case value whose branch runs the
  // action: not listed.
  rows.push_back({"dialogs.mission_save_id", DIALOG_ID(mission_save_id), 0, id(kMissionOwnFileButton)});

  // Mission script file: its first wsprintfA is the edit action's command
  // line, its one MessageBoxA the delete question; LaunchDialogControls is
  // its first direct call, whose SendMessageA set the path, then the three
  // blank texts.
  const uint32_t launch = LaunchDialogProc.address;
  rows.push_back({"dialogs.editor_format", IMAGE_FIELD(dialogs_image_data, editor_format), 0,
                  wsprintf_format(launch, {}, 0, "s")});
  rows.push_back({"dialogs.script_file_format", IMAGE_FIELD(dialogs_image_data, script_file_format), 0,
                  given_format(0x4c18e0u, "s")});
  rows.push_back({"dialogs.delete_question_text", IMAGE_FIELD(dialogs_image_data, delete_question_text), 0,
                  box_text(launch, 0, 2)});
  rows.push_back({"dialogs.delete_question_caption", IMAGE_FIELD(dialogs_image_data, delete_question_caption), 0,
                  box_text(launch, 0, 3)});
  rows.push_back({"dialogs.blank_text", IMAGE_FIELD(dialogs_image_data, blank_text), 0, sent_text(launch, {0}, 1)});
  // Create needs the file missing, edit and delete need it present.
  rows.push_back({"dialogs.launch_edit_id", DIALOG_ID(launch_edit_id), 0, id(kLaunchEditA)});
  rows.push_back({"dialogs.launch_create_id", DIALOG_ID(launch_create_id), 0, id(kLaunchCreate)});
  rows.push_back({"dialogs.launch_close_id", DIALOG_ID(launch_close_id), 0, id(kLaunchClose)});
  rows.push_back({"dialogs.launch_delete_id", DIALOG_ID(launch_delete_id), 0, id(kLaunchEditB)});
#undef DIALOG_ID

  // Picture set-up: its SendMessageA set 1015, 1016, 1018, 1019, then the
  // three presets. Its direct calls: PlaceWindowOnScreen, GetPathEntry,
  // ReadPictureSetupDialog, whose first is ProcessPictureList.
  const uint32_t setup = PictureSetupDialogProc.address;
  rows.push_back({"picture_tools.origin_x_preset", IMAGE_FIELD(picture_tools_image_data, origin_x_preset), 0,
                  sent_text(setup, {}, 4)});
  rows.push_back({"picture_tools.origin_y_preset", IMAGE_FIELD(picture_tools_image_data, origin_y_preset), 0,
                  sent_text(setup, {}, 5)});
  rows.push_back({"picture_tools.key_colour_preset", IMAGE_FIELD(picture_tools_image_data, key_colour_preset), 0,
                  sent_text(setup, {}, 6)});
  // The glyph of a font picture is its character.
  rows.push_back({"picture_tools.glyph_format", IMAGE_FIELD(picture_tools_image_data, glyph_format), 0,
                  sprintf_format(setup, {2, 0}, 0, "c")});
  rows.push_back({"picture_tools.frame_dialog_proc", IMAGE_FIELD(picture_tools_image_data, frame_dialog_proc), 0,
                  rule::callback(&recomp::emulated<recomp::Stdcall, PictureFrameDialogProc>)});
  // set_file_name, index_file_name: not listed; the builder appends them to
  // the output prefix with string copies, not a call's argument.
  // browse_pattern, browse_extension: not listed; copied into the chooser's
  // buffer and stored into its OPENFILENAME (+60), not a call's argument.
  // The frame dialog's texts (palette_filter, palette_folder, set_filter,
  // set_folder, file_name_preset, header_format, pointer_format,
  // candidate_format) and frame_info_format (of ShowPictureFrameInfo, which
  // only it calls): not listed; its procedure has no known entry. It is
  // argument 4 of the set-up procedure's DialogBoxParamA, which a rule could
  // step into if a step could follow a routine pushed as an argument.
  // The command ids of both picture dialogs: not listed; which id runs which
  // command lies only in the procedures' switches.
}

}  // namespace

std::span<const ImageEntry> image_entries() {
  static const std::vector<ImageEntry> rows = [] {
    std::vector<ImageEntry> all;
    add_session_rows(all);
    add_scene_rows(all);
    add_dialog_rows(all);
    return all;
  }();
  return rows;
}

}  // namespace game::exe
