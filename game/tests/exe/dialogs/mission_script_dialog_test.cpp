// The mission script file dialog on the control model: which buttons the
// script file's presence enables, creating, deleting and editing it, and
// clicks that carry a notification code.
#include <string>

#include "dialogs/dialog_fixture.h"
#include "exe/common/window_messages.h"
#include "exe/common/guest_text.h"
#include "exe/dialogs/dialogs.h"
#include "exe/players/players.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/process.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

class MissionScriptDialog : public DialogTest {
 protected:
  MissionScriptDialog() {
    DialogsImageData& image = dialogs_image_data();
    // Starting from a fresh image undoes what another test changed in it, such as launch_close_id
    // in the range test.
    image = {};
    image.script_file_format = image_text("%s.scr");
    image.editor_format = image_text("edit \"%s\"");
    image.delete_question_text = image_text("delete?");
    image.delete_question_caption = image_text("script");
    image.blank_text = image_text("-");
    // Directory 9 is the game folder itself.
    stand_in(BuildDataPath, [](GuestContext& c, uint32_t directory, uint32_t name) {
      EXPECT_EQ(directory, 9u);
      // The name comes back with no folder in front, so "m1" leads to "m1.scr" in the test's own
      // folder. The limit of 261 leaves room for 260 characters and the terminator.
      copy_guest_text(c, kPathWorkBuffer, name, 261);
      return kPathWorkBuffer;
    });
    stand_in(LaunchProgram, [this](GuestContext& c, uint32_t directory, uint32_t command) {
      launched.push_back(recomp::read_guest_bytes_until_nul(c, command, 400));
      EXPECT_EQ(directory, 0u);
      return 1;
    });
    stand_in(ExportScriptFile, [this](GuestContext& c, uint32_t path) {
      write_file(recomp::read_guest_bytes_until_nul(c, path, 400), "script");
      return 1;
    });
    // Table, texts and boxes start out filled, so a refresh that clears them can be told from one
    // that leaves them alone.
    for (int32_t i = 0; i < kScriptTableCount; ++i) plant32(kScriptTable + 4 * static_cast<uint32_t>(i), 7);
    for (int32_t text : kLaunchTexts) item(text).text = "x";
    for (int32_t box : kLaunchCheckBoxes) item(box).checked = true;
  }

  void name_mission(const char* name) { plant_cstr(kMissionFileName, name); }
  uint32_t proc(uint32_t message, uint32_t wparam = 0) { return call(LaunchDialogProc, kDialog, message, wparam, 0u); }
  // Create, edit, delete as the model shows them.
  std::string buttons() {
    // The ids do not follow the order of the letters: 0x561 creates, 0x560 edits and 0x563
    // deletes. With a script file present the result is "-ED".
    return std::string(item(0x561).enabled ? "C" : "-") + (item(0x560).enabled ? "E" : "-") +
           (item(0x563).enabled ? "D" : "-");
  }
  // Two words stand for the whole table: index 0 and index 99 (396 / 4).
  bool script_table_cleared() { return ctx.read32(kScriptTable) == 0 && ctx.read32(kScriptTable + 396) == 0; }

  std::vector<std::string> launched;
};

TEST_F(MissionScriptDialog, WithoutANameNothingButCloseIsOffered) {
  name_mission("");
  EXPECT_EQ(proc(wm::kWmInitDialog), 0u);
  // An empty base path still goes through "%s.scr", which leaves the bare extension.
  EXPECT_EQ(item(0x55F).text, ".scr");
  EXPECT_EQ(buttons(), "---");
  EXPECT_TRUE(script_table_cleared());
  for (int32_t box : kLaunchCheckBoxes) EXPECT_FALSE(item(box).checked) << box;
  for (int32_t text : kLaunchTexts) EXPECT_EQ(item(text).text, "-") << text;
  // The count goes up by one with each refresh, and opening the dialog does the first.
  EXPECT_EQ(placed, 1);
  EXPECT_EQ(proc(wm::kWmPaint), 1u);
  EXPECT_EQ(begin_paint.count(), 1u);
  EXPECT_EQ(end_paint.count(), 1u);

  proc(wm::kWmCommand, kLaunchClose);
  ASSERT_EQ(end_dialog.count(), 1u);
  EXPECT_EQ(end_dialog.last().arg(1), kDialog);
  EXPECT_EQ(end_dialog.last().arg(2), 0u);
}

TEST_F(MissionScriptDialog, CreatingTheFileOffersEditAndDelete) {
  name_mission("m1");
  proc(wm::kWmInitDialog);
  EXPECT_EQ(buttons(), "C--");
  proc(wm::kWmCommand, kLaunchCreate);
  EXPECT_TRUE(file_exists("m1.scr"));
  EXPECT_EQ(buttons(), "-ED");
  EXPECT_EQ(item(0x55F).text, "m1.scr");
  EXPECT_EQ(placed, 2);

  proc(wm::kWmCommand, kLaunchEditA);
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0], "edit \"m1\"");  // the base path, not the script's
  EXPECT_EQ(placed, 2);                   // no refresh
}

TEST_F(MissionScriptDialog, DeletingAsksFirstAndAlwaysRefreshes) {
  name_mission("m1");
  write_file("m1.scr", "script");
  proc(wm::kWmInitDialog);
  EXPECT_EQ(buttons(), "-ED");
  // The planted 7s stay while a script file exists; the refresh after the delete further down
  // clears them.
  EXPECT_FALSE(script_table_cleared());

  box_answers = {wm::kIdNo};
  // In spite of its name, kLaunchEditB is the delete command: it asks, and removes the file on a
  // yes.
  proc(wm::kWmCommand, kLaunchEditB);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].owner, kDialog);
  EXPECT_EQ(boxes[0].text, "delete?");
  EXPECT_EQ(boxes[0].caption, "script");
  EXPECT_EQ(boxes[0].style, 0x34u);
  EXPECT_TRUE(file_exists("m1.scr"));
  // One refresh from opening and one after the answer no, although nothing was deleted.
  EXPECT_EQ(placed, 2);

  box_answers = {wm::kIdYes};
  proc(wm::kWmCommand, kLaunchEditB);
  EXPECT_FALSE(file_exists("m1.scr"));
  EXPECT_EQ(buttons(), "C--");
  EXPECT_TRUE(script_table_cleared());
}

TEST_F(MissionScriptDialog, OnlyPlainClicksInTheRangeAct) {
  name_mission("m1");
  // The high word of wparam is the notification code, so the first two values are valid ids with
  // code 1. The last two carry code 0 but lie just below the edit button and just above the delete
  // button.
  for (uint32_t wparam : {0x10000u | kLaunchCreate, 0x10000u | kLaunchClose, 0x55Fu, 0x564u})
    EXPECT_EQ(proc(wm::kWmCommand, wparam), 0u);
  EXPECT_FALSE(file_exists("m1.scr"));
  EXPECT_EQ(end_dialog.count(), 0u);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(proc(wm::kWmSetCursor), 0u) << "other messages are not handled";
  // The range holds whatever ids the game's data gives.
  dialogs_image_data().launch_close_id = kLaunchLastCommand + 1;
  // The click now equals the close id, so a dialog that stays open shows that a matching id
  // outside the range is not enough.
  proc(wm::kWmCommand, kLaunchLastCommand + 1);
  dialogs_image_data().launch_close_id = kLaunchFirstCommand - 1;
  proc(wm::kWmCommand, kLaunchFirstCommand - 1);
  EXPECT_EQ(end_dialog.count(), 0u);
}

TEST_F(MissionScriptDialog, TheShownPathIsCutToItsRoom) {
  name_mission(std::string(300, 'm').c_str());
  proc(wm::kWmInitDialog);
  // 260 letters and ".scr" make 264 characters; 263 are shown, so the text ends in ".sc".
  EXPECT_EQ(item(0x55F).text, (std::string(260, 'm') + ".scr").substr(0, 263));
}

TEST_F(MissionScriptDialog, AQuoteInTheMissionNameStartsNoEditor) {
  // Put into edit "%s", the name's own quote would end the quoted path after the a and leave the
  // rest outside it.
  name_mission("a\" & b");
  proc(wm::kWmCommand, kLaunchEditA);
  EXPECT_TRUE(launched.empty());
}

}  // namespace
}  // namespace game::exe::test
