#include "exe/dialogs/dialog_image_rows.h"

#include <initializer_list>
#include <vector>

#include "exe/common/image_rows.h"
#include "exe/dialogs/dialogs.h"
#include "exe/dialogs/info_pages.h"
#include "exe/dialogs/picture_tools.h"
#include "exe/display/event_messages.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/process.h"

namespace game::exe {

using namespace image_rows;

void add_dialog_rows(std::vector<ImageEntry>& rows, std::vector<ImageGap>& gaps) {
  // ---- the native dialogs and the picture tools ----
  // The texts are operands of the dialog procedures, whose entries are known,
  // and of the routines they call directly. Calls are counted in the order
  // the procedures handle their messages (paint, set-up, commands) and run
  // their actions; the routines a procedure calls are counted among its
  // direct calls in that order.
  const auto user32 = [&](uint32_t routine, std::initializer_list<uint16_t> via, const char* function,
                          uint16_t occurrence, uint8_t argument) {
    return import_call(routine, via, "user32.dll", function, occurrence, argument);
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
    return rule::operand(import_call(routine, via, "msvcrt.dll", "sprintf", occurrence, 2), ImageCheck::Format,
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
  // The command id whose case of the procedure's switch on ids (from
  // `first`, the id the code subtracts) holds the place `o` matches.
  const auto command_id = [](OperandRule o, uint32_t first) {
    o.read = recomp::ImageRead::CaseValue;
    o.cases.switch_first = first;
    return rule::operand(o, ImageCheck::None);
  };
  const auto direct_call = [](uint32_t routine, uint16_t occurrence) {
    OperandRule o;
    o.routine = routine;
    o.anchor = ImageAnchor::DirectCall;
    o.occurrence = occurrence;
    return o;
  };
  // A text stored at `field` of the OPENFILENAME record that the call `o`
  // of a file chooser is given: +12 the filter, +44 the initial folder, +60
  // the default extension.
  const auto chooser_text = [](OperandRule o, uint16_t field, ImageCheck check) {
    o.argument = 1;
    o.read = recomp::ImageRead::RecordField;
    o.field = field;
    return rule::operand(o, check);
  };
  constexpr uint16_t kChooserFilter = 12, kChooserFolder = 44, kChooserExtension = 60;
#define DIALOG_ID(field) [] { return reinterpret_cast<uint32_t*>(&dialogs_image_data().field); }
#define TOOL_ID(field) [] { return reinterpret_cast<uint32_t*>(&picture_tools_image_data().field); }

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
  // The command ids: the cases of the switch on the ids from 1122 that call
  // each view, and the one that ends the dialog.
  const struct {
    const char* name;
    uint32_t* (*word)();
    uint16_t view;
  } views[] = {
      {"dialogs.debug_memory_id", DIALOG_ID(debug_memory_id), kMemoryView},
      {"dialogs.debug_bytes_id", DIALOG_ID(debug_bytes_id), kBytesView},
      {"dialogs.debug_game_id", DIALOG_ID(debug_game_id), kGameView},
      {"dialogs.debug_roster_id", DIALOG_ID(debug_roster_id), kRosterView},
      {"dialogs.debug_display_id", DIALOG_ID(debug_display_id), kDisplayView},
  };
  constexpr uint32_t kDebugFirstId = 1122;
  for (const auto& v : views) rows.push_back({v.name, v.word, 0, command_id(direct_call(debug, v.view), kDebugFirstId)});
  rows.push_back({"dialogs.debug_close_id", DIALOG_ID(debug_close_id), 0,
                  command_id(user32(debug, {}, "EndDialog", 0, 1), kDebugFirstId)});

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
  // The info pages' file: the name the openers hand OpenEventMessageForDialog
  // (its first argument), ShowOrderInfo's one call of it.
  rows.push_back({"dialogs.info_file_name", IMAGE_FIELD(dialogs_image_data, info_file_name), 0,
                  file_name(call_to(ShowOrderInfo.address, {}, OpenEventMessageForDialog.address, 0, 1))});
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
  // The actions are the cases of the procedure's switch on the ids from
  // 1315, in an order of the compiler's; each is known by a call only it
  // makes: edit messages GetPathEntry, restart engine StartEngine, choose
  // scene file strncpy, load mission LoadMission, new map CreateMap, apply
  // (both saves in one case) SaveMissionState. Inside an action its steps
  // keep their order.
  constexpr uint32_t kMissionFirstId = 1315;
  const auto call_to_routine = [](uint32_t target) {
    recomp::ImageCaseCall c;
    c.target = target;
    return c;
  };
  const recomp::ImageCaseCall edit_messages = call_to_routine(GetPathEntry.address);
  const recomp::ImageCaseCall restart_engine = call_to_routine(StartEngine.address);
  const recomp::ImageCaseCall load_mission = call_to_routine(LoadMission.address);
  const recomp::ImageCaseCall new_map = call_to_routine(CreateMap.address);
  const recomp::ImageCaseCall apply = call_to_routine(SaveMissionState.address);
  recomp::ImageCaseCall choose_scene;
  choose_scene.anchor = ImageAnchor::CallImport;
  choose_scene.dll = "msvcrt.dll";
  choose_scene.function = "strncpy";
  // The call `o` in the action's case, of which the case makes `count`.
  const auto in_action = [](OperandRule o, const recomp::ImageCaseCall& action, uint16_t count) {
    o.cases.scope = recomp::ImageCaseScope::Case;
    o.cases.switch_first = kMissionFirstId;
    o.cases.by_call = true;
    o.cases.call = action;
    o.count = count;
    return o;
  };
  const auto open_chooser = [&](const recomp::ImageCaseCall& action) {
    return in_action(import_call(mission, {}, "comdlg32.dll", "GetOpenFileNameA", 0, 1), action, 1);
  };
  // The save paths. Apply is the case of 1317 (the id of save as); saving
  // to the mission's own file joins the extension to its BuildDataPath, the
  // case's first. The save choosers' file buffers are preset with the
  // default names before GetSaveFileNameA: the mission's in that case, the
  // scene objects' in the other.
  constexpr uint32_t kApplyCase = 0x525;
  {
    OperandRule o = reach(mission, {}, ImageAnchor::CopiedText, 0, 0);
    o.cases.scope = recomp::ImageCaseScope::Case;
    o.cases.switch_first = kMissionFirstId;
    o.cases.case_value = kApplyCase;
    o.cases.bound.kind = recomp::ImageBoundKind::After;
    o.cases.bound.target = BuildDataPath.address;
    o.cases.bound.in_block = true;
    rows.push_back({"dialogs.mission_file_extension", IMAGE_FIELD(dialogs_image_data, mission_file_extension), 0,
                    rule::operand(o, ImageCheck::FileName)});
    o.cases.bound.kind = recomp::ImageBoundKind::Before;
    o.cases.bound.anchor = ImageAnchor::CallImport;
    o.cases.bound.target = 0;
    o.cases.bound.dll = "comdlg32.dll";
    o.cases.bound.function = "GetSaveFileNameA";
    o.count = 1;
    rows.push_back({"dialogs.default_mission_file", IMAGE_FIELD(dialogs_image_data, default_mission_file), 0,
                    rule::operand(o, ImageCheck::FileName)});
    o.cases.scope = recomp::ImageCaseScope::AnyCase;
    o.cases.bound.skips_case = true;
    o.cases.bound.skipped_case = kApplyCase;
    rows.push_back({"dialogs.default_object_file", IMAGE_FIELD(dialogs_image_data, default_object_file), 0,
                    rule::operand(o, ImageCheck::FileName)});
  }
  rows.push_back({"dialogs.scene_filter", IMAGE_FIELD(dialogs_image_data, scene_filter), 0,
                  chooser_text(open_chooser(choose_scene), kChooserFilter, ImageCheck::Text)});
  rows.push_back({"dialogs.scene_folder", IMAGE_FIELD(dialogs_image_data, scene_folder), 0,
                  chooser_text(open_chooser(choose_scene), kChooserFolder, ImageCheck::FileName)});
  rows.push_back({"dialogs.mission_filter", IMAGE_FIELD(dialogs_image_data, mission_filter), 0,
                  chooser_text(open_chooser(load_mission), kChooserFilter, ImageCheck::Text)});
  rows.push_back({"dialogs.data_folder", IMAGE_FIELD(dialogs_image_data, data_folder), 0,
                  chooser_text(open_chooser(load_mission), kChooserFolder, ImageCheck::FileName)});
  // The message boxes of each action, in its steps: edit messages (no
  // script, missing file, copy failed), restart engine, load mission, new
  // map, apply (saved, script question).
  const struct {
    const char* name;
    uint32_t* (*word)();
    const recomp::ImageCaseCall* action;
    uint16_t box, boxes;
    uint8_t argument;
  } boxes[] = {
      {"dialogs.no_script_text", IMAGE_FIELD(dialogs_image_data, no_script_text), &edit_messages, 0, 3, 2},
      {"dialogs.error_caption", IMAGE_FIELD(dialogs_image_data, error_caption), &edit_messages, 0, 3, 3},
      {"dialogs.missing_messages_text", IMAGE_FIELD(dialogs_image_data, missing_messages_text), &edit_messages, 1, 3,
       2},
      {"dialogs.missing_messages_caption", IMAGE_FIELD(dialogs_image_data, missing_messages_caption), &edit_messages, 1,
       3, 3},
      {"dialogs.copy_failed_text", IMAGE_FIELD(dialogs_image_data, copy_failed_text), &edit_messages, 2, 3, 2},
      {"dialogs.engine_text", IMAGE_FIELD(dialogs_image_data, engine_text), &restart_engine, 0, 1, 2},
      {"dialogs.notice_caption", IMAGE_FIELD(dialogs_image_data, notice_caption), &restart_engine, 0, 1, 3},
      {"dialogs.loaded_text", IMAGE_FIELD(dialogs_image_data, loaded_text), &load_mission, 0, 1, 2},
      {"dialogs.new_map_text", IMAGE_FIELD(dialogs_image_data, new_map_text), &new_map, 0, 1, 2},
      {"dialogs.question_caption", IMAGE_FIELD(dialogs_image_data, question_caption), &new_map, 0, 1, 3},
      {"dialogs.saved_text", IMAGE_FIELD(dialogs_image_data, saved_text), &apply, 0, 2, 2},
      {"dialogs.script_question_text", IMAGE_FIELD(dialogs_image_data, script_question_text), &apply, 1, 2, 2},
  };
  for (const auto& b : boxes)
    rows.push_back({b.name, b.word, 0,
                    rule::operand(in_action(user32(mission, {}, "MessageBoxA", b.box, b.argument), *b.action, b.boxes),
                                  ImageCheck::Text)});
  // The scene-object actions and the script file's make no call of a known
  // routine that another action does not make too: the apply action (the
  // case that makes SaveMissionState) also opens and closes a file, asks for
  // a file to save to and opens the script file dialog. Apart from it, only
  // saving the objects asks for a file to save to, only the script file's
  // action opens a dialog, and only loading the objects opens a file besides
  // saving them.
  const auto outside_apply = [&](OperandRule o) {
    o.cases.scope = recomp::ImageCaseScope::AnyCase;
    o.cases.switch_first = kMissionFirstId;
    o.cases.bound.kind = ImageBoundKind::OtherCase;
    o.cases.bound.target = SaveMissionState.address;
    o.count = 1;
    return o;
  };
  const OperandRule save_objects =
      outside_apply(import_call(mission, {}, "comdlg32.dll", "GetSaveFileNameA", 0, 1));
  OperandRule load_objects = outside_apply(call_to(mission, {}, OpenFileReadWrite.address, 0, 0));
  load_objects.cases.also.kind = ImageBoundKind::OtherCase;
  load_objects.cases.also.anchor = ImageAnchor::CallImport;
  load_objects.cases.also.dll = "comdlg32.dll";
  load_objects.cases.also.function = "GetSaveFileNameA";
  load_objects.cases.also.skips_case = true;
  load_objects.cases.also.skipped_case = kApplyCase;
  rows.push_back({"dialogs.object_filter", IMAGE_FIELD(dialogs_image_data, object_filter), 0,
                  chooser_text(save_objects, kChooserFilter, ImageCheck::Text)});
  add_gaps(gaps,
           "its action's case is known only as the one apart from apply's and the objects' save that opens a file, "
           "and the procedure's other cases show message boxes too",
           {{"dialogs.objects_loaded_text", IMAGE_FIELD(dialogs_image_data, objects_loaded_text)}});
  // The game saves without telling when it fails; this notice is ours.
  rows.push_back({"dialogs.save_failed_text", IMAGE_FIELD(dialogs_image_data, save_failed_text), 0,
                  rule::own_text("The mission was not saved.")});
  // The message file formats are the ones the message-file loader uses.
  rows.push_back({"dialogs.message_file_format", IMAGE_FIELD(dialogs_image_data, message_file_format), 0,
                  given_format(0x4c4000u, "sss")});
  rows.push_back({"dialogs.default_messages_format", IMAGE_FIELD(dialogs_image_data, default_messages_format), 0,
                  given_format(0x4c3facu, "ss")});
  // The language file is the procedure's one sprintf; the object data file
  // the restart-engine action's one wsprintfA.
  {
    recomp::ImageRule language = sprintf_format(mission, {}, 0, "s");
    language.operand.count = 1;
    rows.push_back(
        {"dialogs.language_file_format", IMAGE_FIELD(dialogs_image_data, language_file_format), 0, language});
    rows.push_back({"dialogs.object_data_format", IMAGE_FIELD(dialogs_image_data, object_data_format), 0,
                    rule::operand(in_action(user32(mission, {}, "wsprintfA", 0, 2), restart_engine, 1),
                                  ImageCheck::Format, "ss")});
  }
  // Which id runs which action: the case that makes the action's own call.
  // Only the save-to-own-file id, which shares the apply action's case,
  // follows from the control it enables.
  rows.push_back({"dialogs.mission_save_id", DIALOG_ID(mission_save_id), 0, id(kMissionOwnFileButton)});
  const auto only = [](OperandRule o) {
    o.count = 1;
    return o;
  };
  OperandRule scene_copy = import_call(mission, {}, "msvcrt.dll", "strncpy", 0, 0);
  const struct {
    const char* name;
    uint32_t* (*word)();
    OperandRule call;
  } actions[] = {
      {"dialogs.mission_close_id", DIALOG_ID(mission_close_id), only(user32(mission, {}, "EndDialog", 0, 1))},
      {"dialogs.mission_messages_id", DIALOG_ID(mission_messages_id), call_to(mission, {}, GetPathEntry.address, 0, 0)},
      {"dialogs.mission_language_id", DIALOG_ID(mission_language_id),
       only(import_call(mission, {}, "msvcrt.dll", "sprintf", 0, 1))},
      {"dialogs.mission_engine_id", DIALOG_ID(mission_engine_id),
       only(call_to(mission, {}, StartEngine.address, 0, 0))},
      {"dialogs.mission_scene_file_id", DIALOG_ID(mission_scene_file_id), only(scene_copy)},
      {"dialogs.mission_load_id", DIALOG_ID(mission_load_id), only(call_to(mission, {}, LoadMission.address, 0, 0))},
      {"dialogs.mission_new_map_id", DIALOG_ID(mission_new_map_id),
       only(call_to(mission, {}, CreateMap.address, 0, 0))},
  };
  for (const auto& a : actions) rows.push_back({a.name, a.word, 0, command_id(a.call, kMissionFirstId)});
  rows.push_back({"dialogs.mission_script_file_id", DIALOG_ID(mission_script_file_id), 0,
                  command_id(outside_apply(user32(mission, {}, "DialogBoxParamA", 0, 1)), kMissionFirstId)});
  rows.push_back({"dialogs.mission_load_objects_id", DIALOG_ID(mission_load_objects_id), 0,
                  command_id(load_objects, kMissionFirstId)});
  rows.push_back({"dialogs.mission_save_objects_id", DIALOG_ID(mission_save_objects_id), 0,
                  command_id(save_objects, kMissionFirstId)});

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
  // ProcessPictureList's first step joins the output prefix to the set
  // file's name, then to the index file's: its first two copied texts.
  rows.push_back({"picture_tools.set_file_name", IMAGE_FIELD(picture_tools_image_data, set_file_name), 0,
                  rule::operand(reach(setup, {2, 0}, ImageAnchor::CopiedText, 0, 0), ImageCheck::FileName)});
  rows.push_back({"picture_tools.index_file_name", IMAGE_FIELD(picture_tools_image_data, index_file_name), 0,
                  rule::operand(reach(setup, {2, 0}, ImageAnchor::CopiedText, 1, 0), ImageCheck::FileName)});
  // The browse command's chooser names the default extension.
  const OperandRule browse = import_call(setup, {}, "comdlg32.dll", "GetOpenFileNameA", 0, 1);
  // Its file buffer is preset with the pattern before the chooser, beside
  // the copy of the shared text that becomes its folder.
  {
    OperandRule o = reach(setup, {}, ImageAnchor::CopiedText, 0, 0);
    o.cases.bound.kind = recomp::ImageBoundKind::Before;
    o.cases.bound.anchor = ImageAnchor::CallImport;
    o.cases.bound.dll = "comdlg32.dll";
    o.cases.bound.function = "GetOpenFileNameA";
    o.cases.bound.in_block = true;
    o.other_than = texts::kEmptyText;
    o.count = 1;
    rows.push_back({"picture_tools.browse_pattern", IMAGE_FIELD(picture_tools_image_data, browse_pattern), 0,
                    rule::operand(o, ImageCheck::FileName)});
  }
  rows.push_back({"picture_tools.browse_extension", IMAGE_FIELD(picture_tools_image_data, browse_extension), 0,
                  chooser_text(browse, kChooserExtension, ImageCheck::FileName)});
  // The set-up's commands, in its switch on the ids from 1014: browse (the
  // chooser), the frame dialog (DialogBoxParamA), close (EndDialog) and run
  // (ReadPictureSetupDialog, its third direct call).
  constexpr uint32_t kSetupFirstId = 1014;
  rows.push_back({"picture_tools.setup_browse_id", TOOL_ID(setup_browse_id), 0, command_id(browse, kSetupFirstId)});
  rows.push_back({"picture_tools.setup_frames_id", TOOL_ID(setup_frames_id), 0,
                  command_id(user32(setup, {}, "DialogBoxParamA", 0, 1), kSetupFirstId)});
  rows.push_back({"picture_tools.setup_close_id", TOOL_ID(setup_close_id), 0,
                  command_id(user32(setup, {}, "EndDialog", 0, 1), kSetupFirstId)});
  rows.push_back({"picture_tools.setup_run_id", TOOL_ID(setup_run_id), 0,
                  command_id(direct_call(setup, 2), kSetupFirstId)});

  // The frame dialog's procedure is argument 4 of the set-up's
  // DialogBoxParamA. Its switch on the command ids from 1031 holds the open
  // command's chooser and the header line of a set just read; outside it the
  // set-up asks for the palette with a chooser and presets the path's text,
  // and the pointer's movement writes the pointer's and the candidate's
  // lines, in that order.
  constexpr uint32_t kFrameFirstId = 1031;
  const auto frame = [&](OperandRule o, recomp::ImageCaseScope scope) {
    o.routine = setup;
    o.enters = true;
    o.enter.anchor = ImageAnchor::CallImport;
    o.enter.dll = "user32.dll";
    o.enter.function = "DialogBoxParamA";
    o.enter.argument = 4;
    o.cases.scope = scope;
    o.cases.switch_first = kFrameFirstId;
    return o;
  };
  using recomp::ImageCaseScope;
  const OperandRule palette = frame(import_call(0, {}, "comdlg32.dll", "GetOpenFileNameA", 0, 1), ImageCaseScope::NoCase);
  const OperandRule open = frame(import_call(0, {}, "comdlg32.dll", "GetOpenFileNameA", 0, 1), ImageCaseScope::AnyCase);
  const auto frame_format = [&](uint16_t occurrence, ImageCaseScope scope) {
    return rule::operand(frame(import_call(0, {}, "msvcrt.dll", "sprintf", occurrence, 2), scope), ImageCheck::Format, "dd");
  };
  const struct {
    const char* name;
    uint32_t* (*word)();
    recomp::ImageRule rule;
  } frame_rows[] = {
      {"picture_tools.palette_filter", IMAGE_FIELD(picture_tools_image_data, palette_filter),
       chooser_text(palette, kChooserFilter, ImageCheck::Text)},
      {"picture_tools.palette_folder", IMAGE_FIELD(picture_tools_image_data, palette_folder),
       chooser_text(palette, kChooserFolder, ImageCheck::FileName)},
      {"picture_tools.set_filter", IMAGE_FIELD(picture_tools_image_data, set_filter),
       chooser_text(open, kChooserFilter, ImageCheck::Text)},
      {"picture_tools.set_folder", IMAGE_FIELD(picture_tools_image_data, set_folder),
       chooser_text(open, kChooserFolder, ImageCheck::FileName)},
      {"picture_tools.file_name_preset", IMAGE_FIELD(picture_tools_image_data, file_name_preset),
       rule::operand(frame(user32(0, {}, "SendMessageA", 0, 4), ImageCaseScope::NoCase), ImageCheck::Text)},
      {"picture_tools.header_format", IMAGE_FIELD(picture_tools_image_data, header_format),
       frame_format(0, ImageCaseScope::AnyCase)},
      {"picture_tools.pointer_format", IMAGE_FIELD(picture_tools_image_data, pointer_format),
       frame_format(0, ImageCaseScope::NoCase)},
      {"picture_tools.candidate_format", IMAGE_FIELD(picture_tools_image_data, candidate_format),
       frame_format(1, ImageCaseScope::NoCase)},
      {"picture_tools.frame_open_id", TOOL_ID(frame_open_id), command_id(open, kFrameFirstId)},
      {"picture_tools.frame_close_id", TOOL_ID(frame_close_id),
       command_id(frame(user32(0, {}, "EndDialog", 0, 1), ImageCaseScope::All), kFrameFirstId)},
  };
  for (const auto& f : frame_rows) rows.push_back({f.name, f.word, 0, f.rule});
  // A set just read is redrawn right after its header line: ShowPictureFrame,
  // then ShowPictureFrameInfo, whose one sprintf writes the frame's seven
  // numbers.
  {
    OperandRule o = frame(import_call(0, {}, "msvcrt.dll", "sprintf", 0, 2), ImageCaseScope::All);
    o.cases = {};
    o.count = 1;
    o.enters_again = true;
    o.then.anchor = ImageAnchor::DirectCall;
    o.then.occurrence = 1;
    o.then.argument = 0;
    o.then.cases.scope = ImageCaseScope::AnyCase;
    o.then.cases.switch_first = kFrameFirstId;
    o.then.cases.bound.kind = recomp::ImageBoundKind::After;
    o.then.cases.bound.anchor = ImageAnchor::CallImport;
    o.then.cases.bound.dll = "msvcrt.dll";
    o.then.cases.bound.function = "sprintf";
    o.then.cases.uncounted_call = DebugLogStub.address;
    rows.push_back({"picture_tools.frame_info_format", IMAGE_FIELD(picture_tools_image_data, frame_info_format), 0,
                    rule::operand(o, ImageCheck::Format, "ddddddd")});
  }
  // Exchange reads the number with atoi, save opens the file with
  // OpenFileReadWrite, and reload reads the set with ReadFileToBlock in a
  // case other than open's: each the one case that does.
  const auto only_case = [&](OperandRule o) {
    o.count = 1;
    return command_id(frame(o, ImageCaseScope::AnyCase), kFrameFirstId);
  };
  OperandRule reload = reach(0, {}, ImageAnchor::CallTo, 0, 1);
  reload.target = ReadFileToBlock.address;
  reload.cases.bound.kind = recomp::ImageBoundKind::OtherCase;
  reload.cases.bound.anchor = ImageAnchor::CallImport;
  reload.cases.bound.dll = "comdlg32.dll";
  reload.cases.bound.function = "GetOpenFileNameA";
  OperandRule save = reach(0, {}, ImageAnchor::CallTo, 0, 1);
  save.target = OpenFileReadWrite.address;
  rows.push_back({"picture_tools.frame_exchange_id", TOOL_ID(frame_exchange_id), 0,
                  only_case(import_call(0, {}, "msvcrt.dll", "atoi", 0, 1))});
  rows.push_back({"picture_tools.frame_save_id", TOOL_ID(frame_save_id), 0, only_case(save)});
  rows.push_back({"picture_tools.frame_reload_id", TOOL_ID(frame_reload_id), 0, only_case(reload)});
  // These cases only step the frame or redraw, through routines of no known
  // entry that the dialog's other cases call too.
  add_gaps(gaps,
           "its case only calls the redraw's routines, which other cases call too, and tests the frame number; "
           "nothing a call or a constant shows tells it from the other stepping cases",
           {{"picture_tools.frame_previous_id", TOOL_ID(frame_previous_id)},
            {"picture_tools.frame_next_id", TOOL_ID(frame_next_id)},
            {"picture_tools.frame_redraw_id", TOOL_ID(frame_redraw_id)}});
#undef DIALOG_ID
#undef TOOL_ID
}

}  // namespace game::exe
