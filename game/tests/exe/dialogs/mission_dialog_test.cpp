// The mission settings dialog on the control model: the record's values in
// the controls and back, saving under a new name and to the mission's own
// file (a failed save keeps the old file), new maps and their sizes, the
// scene file's name split into texts B and C, and the guards of the
// command range.
#include <string>

#include "dialogs/dialog_fixture.h"
#include "exe/common/window_messages.h"
#include "exe/common/guest_text.h"
#include "exe/dialogs/dialogs.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/players/players.h"
#include "exe/scenes/scene_tables.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/files.h"
#include "exe/shell/window_state.h"
#include "exe/shell/process.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

// Command ids the constructor binds through the image data. They have to lie within 0x523 to
// 0x5C5, the range the procedure accepts; kMissionClose sits on its lower edge.
enum : uint32_t {
  kMissionClose = 0x523,
  kLoad = 0x524,
  kMessages = 0x526,
  kEngine = 0x528,
  kSceneFile = 0x529,
  kMissionNewMap = 0x52B,
  kScriptFile = 0x52C,
  kLoadObjects = 0x52D,
  kLanguage = 0x52E,
  kSaveObjects = 0x52F,
};

// Gives the dialog short, distinct texts and its own command ids, and replaces the map, the save
// routine and the path builder, so a test can follow a command by its boxes, files and counters.
class MissionDialog : public DialogTest {
 protected:
  MissionDialog() {
    DialogsImageData& image = dialogs_image_data();
    // The image data is shared by all tests, and some of them rebind an id; clearing it first
    // keeps one test's values out of the next.
    image = {};
    // The formats are used by the real sprintf, so they must be valid for their arguments; the
    // plain words further down just have to differ from each other.
    image.integer_format = image_text("%d");
    image.flag_format = image_text("%c");
    image.mission_file_extension = image_text(".msn");
    image.scene_filter = image_text("scenes");
    image.scene_folder = image_text("sc");
    image.mission_filter = image_text("missions");
    image.object_filter = image_text("objects");
    image.data_folder = image_text("data");
    image.default_mission_file = image_text("new.msn");
    image.default_object_file = image_text("new.obj");
    image.notice_caption = image_text("notice");
    image.question_caption = image_text("question");
    image.error_caption = image_text("error");
    image.saved_text = image_text("saved");
    image.save_failed_text = image_text("not saved");
    image.objects_loaded_text = image_text("objects loaded");
    image.new_map_text = image_text("new map?");
    image.no_script_text = image_text("no script");
    image.script_question_text = image_text("make a script?");
    image.engine_text = image_text("engine");
    // Takes the mission's script path: "new1" gives "new1.scr", the file whose absence brings up
    // the script question.
    image.script_file_format = image_text("%s.scr");
    image.mission_close_id = kMissionClose;
    image.mission_messages_id = kMessages;
    image.mission_load_id = kLoad;
    image.loaded_text = image_text("loaded");
    image.missing_messages_text = image_text("no messages");
    image.missing_messages_caption = image_text("messages");
    image.copy_failed_text = image_text("not copied");
    // Filled with folder, language and mission, so an empty folder, "en" and "m2" give
    // "en_m2.txt".
    image.message_file_format = image_text("%s%s_%s.txt");
    image.default_messages_format = image_text("%s%s_default.txt");
    image.editor_format = image_text("editor %s");
    image.object_data_format = image_text("%s-%s.obj");
    image.mission_engine_id = kEngine;
    image.mission_scene_file_id = kSceneFile;
    image.mission_new_map_id = kMissionNewMap;
    image.mission_script_file_id = kScriptFile;
    image.mission_load_objects_id = kLoadObjects;
    image.mission_language_id = kLanguage;
    image.mission_save_objects_id = kSaveObjects;
    image.language_file_format = image_text("lang_%s.txt");

    // Directory 9 is the game folder itself.
    stand_in(BuildDataPath, [](GuestContext& c, uint32_t, uint32_t name) {
      // The name is used unchanged, so "old.msn" is a file in the temporary game folder. The path
      // comes back in the shared work buffer, and the next call overwrites it.
      copy_guest_text(c, kPathWorkBuffer, name, 261);
      return kPathWorkBuffer;
    });
    stand_in(SyncCellHeights, [](GuestContext&) {});
    // Freeing and creating a map are counted only; the tests need to know whether the procedure
    // went that far, not what a map holds.
    stand_in(FreeMap, [this](GuestContext&) {
      ++freed_maps;
      return 1;
    });
    stand_in(CreateMap, [this](GuestContext&) {
      ++created_maps;
      return 1;
    });
    // The mission's file: a marker, then (when `save_works` is false) a stop
    // half-way.
    stand_in(SaveMissionState, [this](GuestContext& c, uint32_t handle) {
      // Taken in the middle of the save, since the state written to the file must already name the
      // new mission; afterwards it would be too late to tell.
      path_when_saved = text_at(call(GetMissionScriptPath));
      recomp::copy_to_guest(c, kBuffer, "MISSION", 7);
      // A failing save leaves "MIS" behind and answers 0, so a procedure that wrote straight over
      // the old file would be caught.
      FileWrite(c, handle, kBuffer, save_works ? 7 : 3);
      return save_works ? 1 : 0;
    });
    // The main window's handle, which the launch dialog is later expected to get as its owner.
    plant32(kMainWindow, 0x4321);
  }

  uint32_t proc(uint32_t message, uint32_t wparam = 0) {
    return call(SaveLoadDialogProc, kDialog, message, wparam, 0u);
  }
  // Stops at a NUL or after max bytes. Text C fills ten bytes without a NUL when it is full, so
  // reads of it have to pass 10.
  std::string text_at(uint32_t at, uint32_t max = 261) { return recomp::read_guest_bytes_until_nul(ctx, at, max); }
  std::vector<std::string> box_texts() {
    std::vector<std::string> texts;
    for (const Box& b : boxes) texts.push_back(b.text);
    return texts;
  }

  // Both stay at 0 unless a new map is really made.
  int freed_maps = 0, created_maps = 0;
  bool save_works = true;
  // The script path as it stood when SaveMissionState ran.
  std::string path_when_saved;
};

TEST_F(MissionDialog, TheControlsShowTheRecord) {
  struct Case {
    int32_t word_c;
    const char* shown;
  };
  // The control shows the value divided by 1600 and cut towards zero: 3250 gives 2, and -1599
  // gives 0, where rounding down would give -1.
  for (const Case& c : {Case{3250, "2"}, Case{-1599, "0"}, Case{-3200, "-2"}, Case{1599, "0"}}) {
    call(SetMissionValueC, c.word_c);
    EXPECT_EQ(proc(wm::kWmInitDialog), 0u);
    EXPECT_EQ(item(kMissionWordC).text, c.shown) << c.word_c;
  }
  call(SetMissionRecordFlag, uint32_t{'q'});
  call(SetMissionPlayerSetting, 2, -40);
  call(SetMissionMapSize, 12, 14);
  call(SetSkipDeploymentFlag, 3u);
  // Option B is shown as an unsigned byte; read as signed, 200 would appear as -56.
  call(SetMissionOptionB, 200u);
  plant_cstr(kMissionFileName, "m1");
  // Text C fills its ten bytes; the control shows no more of the record.
  recomp::copy_to_guest(ctx, call(GetMissionRecordTextC), "0123456789ZZZ", 13);
  proc(wm::kWmInitDialog);
  EXPECT_EQ(item(kMissionFlag).text, "q");
  EXPECT_EQ(item(kMissionPlayerWords[2]).text, "-40");
  EXPECT_EQ(item(kMissionMapWidth).text, "12");
  EXPECT_EQ(item(kMissionMapHeight).text, "14");
  EXPECT_EQ(item(kMissionOptionB).text, "200");
  EXPECT_EQ(item(kMissionFileNameText).text, "m1");
  EXPECT_EQ(item(kMissionTextC).text, "0123456789");
  EXPECT_TRUE(item(kMissionOwnFileButton).enabled);
  // Kind 3 belongs to the third button, index 2.
  for (size_t k = 0; k < 5; ++k) EXPECT_EQ(item(kMissionKindButtons[k]).checked, k == 2) << k;

  // A kind outside 1..5 checks no button; a mission without a name can't be
  // saved to its own file.
  call(SetSkipDeploymentFlag, 9u);
  plant_cstr(kMissionFileName, "");
  proc(wm::kWmInitDialog);
  for (int32_t button : kMissionKindButtons) EXPECT_FALSE(item(button).checked);
  EXPECT_FALSE(item(kMissionOwnFileButton).enabled);
  // Four fills in the loop and two after it.
  EXPECT_EQ(placed, 6);  // every fill centres the dialog
}

TEST_F(MissionDialog, ApplyTakesTheTypedValuesBack) {
  // Set beforehand because no kind button is checked in the first round, and the kind must then
  // keep this value.
  call(SetSkipDeploymentFlag, 4u);
  // The way back multiplies by 1600, so 2 becomes 3200.
  item(kMissionWordC).text = "2";
  item(kMissionFlag).text = "ab";
  item(kMissionTextA).text = "a mission";
  // The limit of ten includes the NUL, so nine characters are taken, although the record itself
  // can hold ten.
  item(kMissionTextC).text = "abcdefghijklmn";
  item(kMissionPlayerWords[0]).text = "1234567";  // limit 5: four digits
  // The option is one byte wide: 300 is stored as 44.
  item(kMissionOptionB).text = "300";
  item(kMissionWordA).text = "-5";
  // The typed values are taken before the file chooser opens, so they stay in the record even
  // though nothing is saved.
  proc(wm::kWmCommand, kMissionSaveAsId);  // the save dialog is cancelled
  EXPECT_EQ(call(GetMissionValueC), 3200);
  EXPECT_EQ(call(GetMissionRecordFlag), 'a');
  EXPECT_EQ(text_at(call(GetMissionRecordTextA)), "a mission");
  EXPECT_EQ(text_at(call(GetMissionRecordTextC), 10), "abcdefghi");
  EXPECT_EQ(call(GetMissionPlayerSetting, 0), 1234);
  EXPECT_EQ(call(GetMissionOptionB) & 0xFF, 300u & 0xFF);
  EXPECT_EQ(call(GetMissionValueA), -5);
  EXPECT_EQ(call(GetSkipDeploymentFlag) & 0xFF, 4u);  // no button checked: kept
  ASSERT_EQ(choosers.size(), 1u);
  EXPECT_TRUE(boxes.empty());

  // An empty text clears the flag to 0 instead of leaving the earlier 'a'.
  item(kMissionFlag).text = "";
  // The second and the fifth button are both checked, and the result is 5, the later one.
  item(kMissionKindButtons[1]).checked = true;
  item(kMissionKindButtons[4]).checked = true;
  proc(wm::kWmCommand, kMissionSaveAsId);
  EXPECT_EQ(call(GetMissionRecordFlag), 0);
  EXPECT_EQ(call(GetSkipDeploymentFlag) & 0xFF, 5u);  // the last checked wins

  // The first button is kind 1.
  for (int32_t button : kMissionKindButtons) item(button).checked = false;
  item(kMissionKindButtons[0]).checked = true;
  proc(wm::kWmCommand, kMissionSaveAsId);
  EXPECT_EQ(call(GetSkipDeploymentFlag) & 0xFF, 1u);
}

TEST_F(MissionDialog, SaveAsNamesTheMissionAndOffersItsScriptFile) {
  chooser_answers.push_back("new1.msn");
  // Boxes take these in order: the first closes the "saved" notice, the second says yes to making
  // a script, which opens the launch dialog.
  box_answers = {1, wm::kIdYes};
  proc(wm::kWmCommand, kMissionSaveAsId);
  ASSERT_EQ(choosers.size(), 1u);
  const Chooser& asked = choosers[0];
  EXPECT_TRUE(asked.save);
  EXPECT_EQ(asked.owner, kDialog);
  EXPECT_EQ(asked.filter_index, 1u);
  EXPECT_EQ(asked.max_file, 261u);
  EXPECT_EQ(asked.max_file_title, 261u);
  EXPECT_EQ(asked.preset, "new.msn");
  EXPECT_EQ(asked.initial_dir_text, "data");
  EXPECT_EQ(asked.flags, 0x1808u);

  EXPECT_EQ(read_file("new1.msn"), "MISSION");
  EXPECT_EQ(path_when_saved, "new1") << "the file saved names its new mission";
  // The working file with the added ".new" must be gone once the mission has its name.
  EXPECT_FALSE(file_exists("new1.msn.new"));
  EXPECT_EQ(text_at(call(GetMissionScriptPath)), "new1");
  EXPECT_EQ(text_at(kMissionFileName), "new1");
  EXPECT_EQ(item(kMissionFileNameText).text, "new1");
  EXPECT_EQ(box_texts(), (std::vector<std::string>{"saved", "make a script?"}));
  ASSERT_EQ(dialog_box.count(), 1u);
  // The arguments are counted from 1: template 135, then the owner, which is the main window and
  // not this dialog, then the dialog procedure.
  EXPECT_EQ(dialog_box.last().arg(2), 135u);
  EXPECT_EQ(dialog_box.last().arg(3), 0x4321u);
  EXPECT_EQ(dialog_box.last().arg(4), LaunchDialogProc.address);

  // With its script file there the question isn't asked.
  write_file("new1.scr", "");
  boxes.clear();
  // Now that the mission has a name, it can be saved to its own file without a chooser.
  proc(wm::kWmCommand, kMissionOwnFileButton);
  EXPECT_EQ(box_texts(), std::vector<std::string>{"saved"});
}

TEST_F(MissionDialog, AFailedSaveKeepsTheOldFile) {
  plant_cstr(kMissionFileName, "old");
  write_file("old.msn", "OLD MISSION");
  // The script file is there so that the script question stays out of the box lists below.
  write_file("old.scr", "");
  save_works = false;
  proc(wm::kWmCommand, kMissionOwnFileButton);
  EXPECT_EQ(read_file("old.msn"), "OLD MISSION");
  EXPECT_FALSE(file_exists("old.msn.new"));
  EXPECT_EQ(box_texts(), std::vector<std::string>{"not saved"});
  EXPECT_EQ(boxes[0].caption, "error");

  // Saved as a new name that fails: the names stay.
  plant_cstr(call(GetMissionScriptPath), "old");
  chooser_answers.push_back("other.msn");
  proc(wm::kWmCommand, kMissionSaveAsId);
  EXPECT_FALSE(file_exists("other.msn"));
  EXPECT_EQ(text_at(kMissionFileName), "old");
  EXPECT_EQ(text_at(call(GetMissionScriptPath)), "old");

  // The earlier failures must leave nothing that gets in the way of a later save to the same file.
  save_works = true;
  boxes.clear();
  proc(wm::kWmCommand, kMissionOwnFileButton);
  EXPECT_EQ(read_file("old.msn"), "MISSION");
  EXPECT_EQ(box_texts(), std::vector<std::string>{"saved"});

  // A file of its own that cannot be made: not saved, the old file kept.
  stand_in(OpenFileReadWrite, [](GuestContext&, uint32_t, uint32_t) { return 0; });
  write_file("old.msn", "OLD MISSION");
  boxes.clear();
  proc(wm::kWmCommand, kMissionOwnFileButton);
  EXPECT_EQ(read_file("old.msn"), "OLD MISSION");
  EXPECT_EQ(box_texts(), std::vector<std::string>{"not saved"});
  // The real function is put back for the last case, where it is the missing file that must
  // prevent the save.
  stand_in(OpenFileReadWrite, [](GuestContext& c, uint32_t handle, uint32_t name) {
    return OpenFileReadWrite.call_original(c, handle, name);
  });

  // A mission whose file isn't there isn't saved to it, and nothing is said.
  plant_cstr(kMissionFileName, "gone");
  boxes.clear();
  proc(wm::kWmCommand, kMissionOwnFileButton);
  EXPECT_FALSE(file_exists("gone.msn"));
  EXPECT_TRUE(boxes.empty());
}

// A side may run from 10 to 50, and the area has a limit of its own: 42 by 42 is 1764 cells and
// fits, 43 by 43 is 1849 and doesn't, while 50 by 20 is 1000 and does.
TEST_F(MissionDialog, NewMapsStayInsideTheMapBlock) {
  struct Case {
    const char* width;
    const char* height;
    bool made;
  };
  for (const Case& c : {Case{"9", "9", false}, Case{"10", "10", true}, Case{"42", "42", true},
                        Case{"43", "43", false}, Case{"51", "51", false}, Case{"50", "20", true},
                        Case{"10", "x", false}, Case{"10", "51", false}}) {
    // Starting from 20 by 20 each time lets a refused size show as an unchanged width.
    call(SetMissionMapSize, 20, 20);
    freed_maps = created_maps = 0;
    // A text that isn't a number, such as "x", is read as 0 and so falls below the smallest side.
    item(kMissionMapWidth).text = c.width;
    item(kMissionMapHeight).text = c.height;
    // No answer is queued, so the question gets 1, which isn't "no", and the sizes are read.
    proc(wm::kWmCommand, kMissionNewMap);
    EXPECT_EQ(freed_maps, c.made ? 1 : 0) << c.width << " x " << c.height;
    EXPECT_EQ(created_maps, c.made ? 1 : 0) << c.width << " x " << c.height;
    EXPECT_EQ(call(GetMissionMapWidth), c.made ? std::stoi(c.width) : 20) << c.width << " x " << c.height;
  }
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes[0].text, "new map?");
  // 0x34 is a yes/no box with the warning icon.
  EXPECT_EQ(boxes[0].style, 0x34u);

  // Only "no" stops before the sizes are read.
  item(kMissionMapWidth).text = "10";
  item(kMissionMapHeight).text = "10";
  // The answer 2 stands for cancel, yet the map is still made, since the procedure compares with
  // "no" alone.
  for (uint32_t answer : {static_cast<uint32_t>(wm::kIdNo), 2u}) {
    freed_maps = 0;
    box_answers = {answer};
    proc(wm::kWmCommand, kMissionNewMap);
    EXPECT_EQ(freed_maps, answer == static_cast<uint32_t>(wm::kIdNo) ? 0 : 1) << answer;
  }
}

// Text B gets the file's name without folder and extension. Text C gets the three bytes after the
// name's underscore, copied over its beginning: "xyz" over "0123456" leaves "xyz3456".
TEST_F(MissionDialog, TheSceneFileNamesTextsBAndC) {
  struct Case {
    const char* path;
    const char* text_b;
    const char* text_c;  // from "0123456"
  };
  // The three bytes are taken as they come, so "q_a.scn" yields "a.s", and "ab_" yields the
  // closing NUL, which empties text C. An underscore in the folder's name doesn't count.
  for (const Case& c : {Case{"sc\\ab_xyz9.scn", "ab_xyz9", "xyz3456"}, Case{"q_a.scn", "q_a", "a.s3456"},
                        Case{"ab_", "ab_", ""}, Case{"plain.scn", "plain", "0123456"},
                        Case{"my_dir\\abc.scn", "abc", "0123456"}}) {
    // Planted again for each path, because the copy changes just the first three bytes and the
    // rest must be known.
    plant_cstr(call(GetMissionRecordTextC), "0123456");
    chooser_answers.push_back(c.path);
    proc(wm::kWmCommand, kSceneFile);
    EXPECT_EQ(text_at(call(GetMissionRecordTextB)), c.text_b) << c.path;
    EXPECT_EQ(text_at(call(GetMissionRecordTextC), 10), c.text_c) << c.path;
    EXPECT_EQ(item(kMissionTextB).text, c.text_b) << c.path;
  }
  EXPECT_FALSE(choosers.back().save);
  EXPECT_EQ(choosers.back().max_file, 512u);
  EXPECT_EQ(choosers.back().initial_dir_text, "sc");
}

TEST_F(MissionDialog, CommandsOutsideThePlainRangeAndUnopenedFilesDoNothing) {
  // The first two carry a notification code in the high word, which makes the whole wparam differ
  // from the plain id. The other two lie just outside the range on either side.
  for (uint32_t wparam : {0x10000u | kMissionSaveAsId, 0x10000u | kMissionClose, 0x522u, 0x5C6u}) proc(wm::kWmCommand, wparam);
  EXPECT_TRUE(choosers.empty());
  EXPECT_EQ(end_dialog.count(), 0u);
  // The range holds whatever ids the game's data binds.
  for (uint32_t outside : {0x522u, 0x5C6u}) {
    // Binding the close command to an outside id shows that the range is checked apart from the
    // ids: even a matching id is turned away.
    dialogs_image_data().mission_close_id = static_cast<int32_t>(outside);
    proc(wm::kWmCommand, outside);
  }
  EXPECT_EQ(end_dialog.count(), 0u);
  // Its first and last ids act.
  for (uint32_t edge : {0x523u, 0x5C5u}) {
    dialogs_image_data().mission_close_id = static_cast<int32_t>(edge);
    proc(wm::kWmCommand, edge);
  }
  EXPECT_EQ(end_dialog.count(), 2u);
  // The two closes above are forgotten so that the single close at the end can be counted from
  // zero.
  end_dialog.forget_calls();
  dialogs_image_data().mission_close_id = kMissionClose;

  // Scene objects come only from a file that opened.
  chooser_answers.push_back("no such folder\\x.obj");
  proc(wm::kWmCommand, kLoadObjects);
  EXPECT_EQ(choosers.size(), 1u);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(placed, 0);

  // The message file of a mission without a path: a notice without owner.
  plant_cstr(call(GetMissionScriptPath), "");
  // The answer is 1 here, while a run that gets as far as the editor answers 0.
  EXPECT_EQ(proc(wm::kWmCommand, kMessages), 1u);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].owner, 0u);
  EXPECT_EQ(boxes[0].text, "no script");

  proc(wm::kWmCommand, kScriptFile);
  EXPECT_EQ(dialog_box.count(), 1u);
  proc(wm::kWmCommand, kMissionClose);
  ASSERT_EQ(end_dialog.count(), 1u);
  // The dialog closes with the result 0.
  EXPECT_EQ(end_dialog.last().arg(2), 0u);
}

TEST_F(MissionDialog, LoadingRestartingAndEditingMessages) {
  std::vector<std::string> calls;
  // Fails on purpose: the load has to go ahead whatever EndMission answers.
  stand_in(EndMission, [&](GuestContext&) {
    calls.push_back("end");
    return 0;  // only logged
  });
  stand_in(LoadMission, [&](GuestContext&, int32_t mode) {
    // The name is logged at the time of the call, which shows that "data\\next.msn" was already
    // cut to "next" before the load began.
    calls.push_back("load " + std::to_string(mode) + " " + text_at(kMissionFileName));
    // Gives the record a value that wasn't there before; 4800 / 1600 puts "3" into the control,
    // which proves that the dialog is refilled after the load and not before.
    call(SetMissionValueC, 4800);
    return 1;
  });
  chooser_answers.push_back("data\\next.msn");
  proc(wm::kWmCommand, kLoad);
  EXPECT_EQ(calls, (std::vector<std::string>{"end", "load 3 next"}));
  for (int32_t p = 0; p < 4; ++p) EXPECT_EQ(ctx.read32(player_slot_state(p)), 1u) << p;
  EXPECT_EQ(call(GetSessionOption1), 1);
  EXPECT_EQ(item(kMissionWordC).text, "3");
  EXPECT_EQ(box_texts(), std::vector<std::string>{"loaded"});
  EXPECT_EQ(choosers.back().max_file, 256u);

  // Restarting takes a typed text C at once.
  std::string started;
  // Both texts are copied during the call. The scenery text is read with the ten-byte limit of
  // text C, as it may have no NUL.
  stand_in(StartEngine, [&](GuestContext&, uint32_t scenery, uint32_t path) {
    started = text_at(scenery, 10) + "|" + text_at(path);
    return 1;
  });
  plant_cstr(call(GetMissionRecordTextB), "sceneB");
  // Typed but not yet applied by any save; the restart has to pick it up from the control itself.
  item(kMissionTextC).text = "c9";
  proc(wm::kWmCommand, kEngine);
  EXPECT_EQ(started, "c9|sceneB");
  EXPECT_EQ(box_texts().back(), "engine");

  // A missing message file is made from the default one first.
  std::vector<std::string> launched;
  stand_in(LaunchProgram, [&](GuestContext&, uint32_t directory, uint32_t command) {
    // The directory is expected to be null, so the command text alone tells the launched program
    // what to open.
    EXPECT_EQ(directory, 0u);
    launched.push_back(text_at(command, 512));
    return 1;
  });
  // Directory 5 holds the message files.
  stand_in(GetPathEntry, [this](GuestContext&, uint32_t n) { return plant_cstr(kOtherText, n == 5 ? "" : "elsewhere\\"); });
  plant_cstr(kLanguageName, "en");
  plant_cstr(call(GetMissionScriptPath), "m2");
  // The default file's name is built from the same language, so "en" copies en_default.txt to
  // en_m2.txt.
  write_file("en_default.txt", "messages");
  boxes.clear();
  EXPECT_EQ(proc(wm::kWmCommand, kMessages), 0u);
  EXPECT_EQ(read_file("en_m2.txt"), "messages");
  EXPECT_EQ(box_texts(), std::vector<std::string>{"no messages"});
  EXPECT_EQ(boxes[0].owner, 0u);
  EXPECT_EQ(launched, std::vector<std::string>{"editor en_m2.txt"});

  // No default to copy: the copy failure is shown, the editor still starts.
  plant_cstr(kLanguageName, "fr");
  boxes.clear();
  proc(wm::kWmCommand, kMessages);
  EXPECT_FALSE(file_exists("fr_m2.txt"));
  EXPECT_EQ(box_texts(), (std::vector<std::string>{"no messages", "not copied"}));
  EXPECT_EQ(launched.back(), "editor fr_m2.txt");
}

TEST_F(MissionDialog, LanguageTextsAndTheSceneObjectTable) {
  std::vector<std::string> launched;
  stand_in(LaunchProgram, [&](GuestContext&, uint32_t directory, uint32_t command) {
    EXPECT_EQ(directory, 0u);
    launched.push_back(text_at(command, 512));
    return 1;
  });
  // The language's own text file depends on the language name alone, not on the mission.
  plant_cstr(kLanguageName, "en");
  EXPECT_EQ(proc(wm::kWmCommand, kLanguage), 0u);
  EXPECT_EQ(launched, std::vector<std::string>{"editor lang_en.txt"});

  // The table saved to a new file, with no refill and no notice; then read
  // back, which refills and says so.
  const uint32_t table = GetSceneObject(ctx, 0u);
  ctx.write32(table, 0x1234u);
  chooser_answers.push_back("objs.obj");
  proc(wm::kWmCommand, kSaveObjects);
  ASSERT_EQ(choosers.size(), 1u);
  EXPECT_TRUE(choosers[0].save);
  EXPECT_EQ(choosers[0].filter_index, 1u);
  EXPECT_EQ(choosers[0].max_file, 261u);
  EXPECT_EQ(choosers[0].preset, "new.obj");
  // The whole table is written at a fixed size, whatever number of objects is in use.
  EXPECT_EQ(read_file("objs.obj").size(), kSavedSceneObjectBytes);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(placed, 0);

  // The mark is wiped first, so that it can return only from the file.
  ctx.write32(table, 0);
  chooser_answers.push_back("objs.obj");
  proc(wm::kWmCommand, kLoadObjects);
  EXPECT_FALSE(choosers.back().save);
  EXPECT_EQ(choosers.back().max_file, 256u);
  EXPECT_EQ(ctx.read32(table), 0x1234u);
  EXPECT_EQ(box_texts(), std::vector<std::string>{"objects loaded"});
  // One refill in the whole test, and it belongs to the load; the save before it left the count at
  // 0.
  EXPECT_EQ(placed, 1);
}

}  // namespace
}  // namespace game::exe::test
