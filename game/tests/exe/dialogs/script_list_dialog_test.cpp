// The script list on the control model: opening with the last page and
// option, page buttons running their list scripts into the list box, taking
// a line's name and the option's mode, and the ways out.
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/dialog_fixture.h"
#include "exe/common/window_messages.h"
#include "exe/common/guest_text.h"
#include "exe/dialogs/dialogs.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/memory_blocks.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

// Notification codes already shifted into the high word of a command's wparam; a control's id is
// or-ed into the low word. A plain button click has 0 there.
constexpr uint32_t kSelChange = 1u << 16, kDoubleClick = 2u << 16;

// Runs the script list procedure with its script files in the test folder. Loading uses real
// memory blocks, so the tests can check that each is given back, while the script runner is
// replaced by a simple line filter.
class ScriptList : public DialogTest {
 protected:
  ScriptList() {
    DialogsImageData& image = dialogs_image_data();
    image = {};
    for (size_t k = 0; k < kScriptPageCount; ++k) image.page_script_names[k] = image_text("p" + std::to_string(k));
    image.script_title_format = image_text("objects of %s");
    image.script_list_file_format = image_text("%s.lst");
    // Returns the bare name, so the script file is looked up in the test's own folder. Every path
    // the dialog builds must ask for directory 11.
    stand_in(BuildDataPath, [](GuestContext& c, uint32_t directory, uint32_t name) {
      EXPECT_EQ(directory, 11u);
      copy_guest_text(c, kPathWorkBuffer, name, 261);
      return kPathWorkBuffer;
    });
    const uint32_t block_name = image_text("script");
    // Notes the path before loading, so a file that does not exist is recorded too.
    stand_in(LoadScriptFile, [this, block_name](GuestContext& c, uint32_t block_out, uint32_t path) {
      loaded.push_back(recomp::read_guest_bytes_until_nul(c, path, 300));
      return load_script_file_whole(c, block_out, path, block_name);
    });
    // The list script: each line of the file that begins with the filter
    // goes to the runner's list box.
    stand_in(RunScript, [this](GuestContext& c, int32_t block) {
      std::istringstream text(recomp::read_guest_bytes_until_nul(c, GetMemBlockPtr(c, block), 4096));
      const std::string filter = recomp::read_guest_bytes_until_nul(c, kScriptListFilter, 100);
      for (std::string line; std::getline(text, line);)
        if (line.compare(0, filter.size(), filter) == 0) window(c.read32(kScriptListBox)).items.push_back(line.substr(filter.size()));
      // Decided after the lines were added, so a failing script may still have filled the list.
      return script_works ? 1 : 0;
    });
    // Only pages 0, 2 and 4 have a file; the tests open no other page successfully.
    write_file("p0.lst", "T1[crate>box\nT2[other\n");
    write_file("p2.lst", "T1[barrel>\nT1[drum\n");
    write_file("p4.lst", "T1[tree>\n");
    // Three bytes, so that the terminating zero goes along with the two letters.
    recomp::copy_to_guest(ctx, call(GetMissionRecordTextC), "T1", 3);
    // The state as an earlier use would have left it. The picked flag, the name and the mode 77
    // are values the dialog has to replace or leave, and either can be seen.
    set_state(kScriptStatePage, 2);
    set_state(kScriptStateOption, 1);
    set_state(kScriptStateMode, 77);
    set_state(kScriptStatePicked, 1);
    plant_cstr(kScriptDialogState + kScriptStateName, "stale");
  }

  uint32_t proc(uint32_t message, uint32_t wparam = 0) {
    return call(ScriptListDialogProc, kDialog, message, wparam, 0u);
  }
  void set_state(uint32_t field, int32_t value) { plant32(kScriptDialogState + field, static_cast<uint32_t>(value)); }
  int32_t state(uint32_t field) { return ctx.read_i32(kScriptDialogState + field); }
  std::string chosen() { return recomp::read_guest_bytes_until_nul(ctx, kScriptDialogState + kScriptStateName, 64); }
  // A reference to the list box's own lines, so a test can put in lines that no script would give.
  std::vector<std::string>& lines() { return item(kScriptList).items; }

  std::vector<std::string> loaded;
  // Cleared by a test to make the list script report failure.
  bool script_works = true;
};

TEST_F(ScriptList, OpeningShowsTheLastPageAndOption) {
  EXPECT_EQ(proc(wm::kWmInitDialog), 0u);
  EXPECT_EQ(placed, 1);
  // Nothing is selected yet, so there is nothing to take. The button is enabled by the list's
  // selection change.
  EXPECT_FALSE(item(kScriptTake).enabled);
  EXPECT_TRUE(item(kScriptEnable).checked);
  EXPECT_EQ(state(kScriptStatePicked), 0);
  EXPECT_EQ(chosen(), "");
  // The title takes its text from the mission record, the same one used as the filter.
  EXPECT_EQ(window(kDialog).text, "objects of T1");
  EXPECT_EQ(loaded, std::vector<std::string>{"p2.lst"});
  // The filter has been cut from the front of each line, so "T1[barrel>" shows as "[barrel>".
  EXPECT_EQ(lines(), (std::vector<std::string>{"[barrel>", "[drum"}));
  for (size_t k = 0; k < kScriptPageCount; ++k) EXPECT_EQ(item(kScriptPageButtons[k]).checked, k == 2) << k;
  EXPECT_FALSE(item(kScriptOption0).checked);
  EXPECT_TRUE(item(kScriptOption1).checked);
  EXPECT_FALSE(item(kScriptOption2).checked);
  // The block of the list script was freed after its run; the lines now live only in the list box.
  EXPECT_EQ(blocks_in_use(), 0);

  // A page of 7 or more runs nothing; an option outside 0..2 checks nothing.
  set_state(kScriptStatePage, 7);
  set_state(kScriptStateOption, -1);
  // Checked by hand so that the next opening has something to clear. An option of -1 must actively
  // uncheck the buttons, not just leave them.
  item(kScriptOption1).checked = true;
  proc(wm::kWmInitDialog);
  // Still the one load from the first opening.
  EXPECT_EQ(loaded.size(), 1u);
  EXPECT_FALSE(item(kScriptOption1).checked);
  set_state(kScriptStatePage, -1);  // before the first page: no script either
  proc(wm::kWmInitDialog);
  EXPECT_EQ(loaded.size(), 1u);
  for (int32_t b : kScriptPageButtons) EXPECT_FALSE(item(b).checked) << b;
  set_state(kScriptStateOption, 3);
  proc(wm::kWmInitDialog);
  for (int32_t b : {kScriptOption0, kScriptOption1, kScriptOption2}) EXPECT_FALSE(item(b).checked) << b;

  // Page 0 and option 0 are shown as any other.
  set_state(kScriptStatePage, 0);
  set_state(kScriptStateOption, 0);
  proc(wm::kWmInitDialog);
  EXPECT_EQ(loaded.back(), "p0.lst");
  EXPECT_TRUE(item(kScriptPageButtons[0]).checked);
  EXPECT_TRUE(item(kScriptOption0).checked);
}

TEST_F(ScriptList, PageAndOptionButtonsAreKept) {
  proc(wm::kWmInitDialog);
  proc(wm::kWmCommand, kScriptPageButtons[4]);
  EXPECT_EQ(state(kScriptStatePage), 4);
  // The new page's lines replace those of page 2; they are not added behind them.
  EXPECT_EQ(lines(), std::vector<std::string>{"[tree>"});
  proc(wm::kWmCommand, kScriptOption2);
  EXPECT_EQ(state(kScriptStateOption), 2);
  EXPECT_TRUE(item(kScriptOption2).checked);
  // With a notification code a page button runs nothing.
  proc(wm::kWmCommand, kSelChange | static_cast<uint32_t>(kScriptPageButtons[0]));
  EXPECT_EQ(state(kScriptStatePage), 4);
  // Opening again reads the page back from the state, which outlives the dialog.
  proc(wm::kWmInitDialog);
  EXPECT_EQ(lines(), std::vector<std::string>{"[tree>"});
  EXPECT_TRUE(item(kScriptPageButtons[4]).checked);
}

TEST_F(ScriptList, TakingALineGivesItsNamePart) {
  struct Case {
    std::string line, name;
  };
  // The first character is dropped and the name runs to the ">" or, without one, to the line's
  // end. Thus "[crate>box" gives "crate" and "[no mark" gives "no mark". Names are cut at 22
  // characters: of thirty only 22 are kept.
  for (const Case& c : {Case{"[crate>box", "crate"}, Case{"[no mark", "no mark"}, Case{"", ""}, Case{">", ""},
                        Case{"[" + std::string(30, 'x') + ">", std::string(22, 'x')}}) {
    // Each round opens the dialog anew, which clears the picked flag and the name and disables the
    // take button; otherwise the round before could satisfy the checks.
    proc(wm::kWmInitDialog);
    lines() = {"first", c.line};
    proc(wm::kWmCommand, kSelChange | static_cast<uint32_t>(kScriptList));
    EXPECT_TRUE(item(kScriptTake).enabled);
    // The second line is selected, so a procedure that always took the first would be noticed.
    item(kScriptList).selection = 1;
    const size_t ended = end_dialog.count();
    proc(wm::kWmCommand, static_cast<uint32_t>(kScriptTake));
    EXPECT_EQ(state(kScriptStatePicked), 1) << c.line;
    EXPECT_EQ(chosen(), c.name) << c.line;
    ASSERT_EQ(end_dialog.count(), ended + 1);
    EXPECT_EQ(end_dialog.last().arg(2), 1u);
  }
  // The cut name fills 22 bytes and the one after them ends it.
  EXPECT_EQ(ctx.read8(kScriptDialogState + kScriptStateName + 22), 0u);

  // A shorter name taken over a longer one ends where it ends.
  lines() = {"first", "[ab"};
  item(kScriptList).selection = 1;
  proc(wm::kWmCommand, static_cast<uint32_t>(kScriptTake));
  EXPECT_EQ(chosen(), "ab");

  // A line longer than the list's limit is not taken.
  proc(wm::kWmInitDialog);
  lines() = {"first", "[" + std::string(5000, 'y')};
  item(kScriptList).selection = 1;
  proc(wm::kWmCommand, static_cast<uint32_t>(kScriptTake));
  // Still 0 from the opening: the long line is refused whole, not shortened as a long name is.
  EXPECT_EQ(state(kScriptStatePicked), 0);
  EXPECT_EQ(chosen(), "");
}

TEST_F(ScriptList, ADoubleClickTakesAndClosesWithoutTheTakeButton) {
  proc(wm::kWmInitDialog);
  item(kScriptList).selection = 0;
  proc(wm::kWmCommand, kDoubleClick | static_cast<uint32_t>(kScriptList));
  // No selection change was sent, so the button never became enabled. The double click does not
  // depend on it.
  EXPECT_FALSE(item(kScriptTake).enabled);
  EXPECT_EQ(chosen(), "barrel");
  EXPECT_EQ(state(kScriptStateMode), 1);  // option 1 is checked
  EXPECT_EQ(end_dialog.count(), 1u);

  // Nothing selected: nothing taken, the dialog still closes.
  proc(wm::kWmInitDialog);
  // A list box reports -1 when no line is selected.
  item(kScriptList).selection = -1;
  proc(wm::kWmCommand, kDoubleClick | static_cast<uint32_t>(kScriptList));
  EXPECT_EQ(state(kScriptStatePicked), 0);
  EXPECT_EQ(chosen(), "");
  EXPECT_EQ(end_dialog.count(), 2u);
}

TEST_F(ScriptList, CancelAndCloseLeaveNothingPicked) {
  proc(wm::kWmInitDialog);
  proc(wm::kWmCommand, static_cast<uint32_t>(kScriptCancel));
  EXPECT_EQ(state(kScriptStatePicked), 0);
  EXPECT_EQ(chosen(), "");
  ASSERT_EQ(end_dialog.count(), 1u);
  // The same result as after taking a line. A caller has to look at the picked flag to tell the
  // two apart.
  EXPECT_EQ(end_dialog.last().arg(2), 1u);

  // Closing destroys the window, where cancelling ends the dialog with a result.
  EXPECT_EQ(proc(wm::kWmClose), 0u);
  EXPECT_EQ(destroy_window.count(), 1u);
  EXPECT_EQ(state(kScriptStatePicked), 0);
  EXPECT_EQ(proc(wm::kWmPaint), 1u);
}

TEST_F(ScriptList, TheOptionButtonsGiveTheMode) {
  struct Case {
    bool a, b, c;
    int32_t mode;
  };
  // Option 0 gives 2, option 1 gives 1 and option 2 gives -1. With several checked the highest one
  // counts, so 0 and 1 together give 1. With none checked the mode keeps its old value, here 77.
  for (const Case& c : {Case{true, true, false, 1}, Case{false, false, true, -1}, Case{true, false, false, 2},
                        Case{true, true, true, -1}, Case{false, false, false, 77}}) {
    set_state(kScriptStateMode, 77);
    item(kScriptOption0).checked = c.a;
    item(kScriptOption1).checked = c.b;
    item(kScriptOption2).checked = c.c;
    ReadScriptDialogMode(ctx, kDialog);
    EXPECT_EQ(state(kScriptStateMode), c.mode) << c.a << c.b << c.c;
  }
}

TEST_F(ScriptList, UncheckingTheEnableBoxDisablesTheOptionsAndTheResult) {
  proc(wm::kWmInitDialog);
  // The model does not toggle a check box by itself, so the new state is set before the command
  // that announces it.
  item(kScriptEnable).checked = false;
  proc(wm::kWmCommand, static_cast<uint32_t>(kScriptEnable));
  EXPECT_FALSE(item(kScriptOption0).enabled);
  EXPECT_FALSE(item(kScriptOption1).enabled);
  EXPECT_FALSE(item(kScriptOption2).enabled);
  item(kScriptList).selection = 0;
  proc(wm::kWmCommand, static_cast<uint32_t>(kScriptTake));
  ASSERT_EQ(end_dialog.count(), 1u);
  // The result follows the enable box: the same take gives 1 while it is checked.
  EXPECT_EQ(end_dialog.last().arg(2), 0u);
  item(kScriptEnable).checked = true;
  proc(wm::kWmCommand, static_cast<uint32_t>(kScriptEnable));
  EXPECT_TRUE(item(kScriptOption2).enabled);
}

TEST_F(ScriptList, RunningAListScript) {
  // The filter is the record's ten-byte text, however it ends.
  recomp::copy_to_guest(ctx, call(GetMissionRecordTextC), "0123456789ABC", 13);
  proc(wm::kWmInitDialog);
  EXPECT_EQ(recomp::read_guest_bytes_until_nul(ctx, kScriptListFilter, 100), "0123456789");
  // The list box handle is stored for the script, which has no other way to learn where its lines
  // go.
  EXPECT_EQ(ctx.read32(kScriptListBox), control(kScriptList));

  // Filter and script name are both needed during the call, so they are planted at different
  // addresses.
  const uint32_t filter = plant_cstr(kText, "T1");
  const uint32_t list = control(kScriptList);
  EXPECT_EQ(call(RunChosenScript, list, filter, plant_cstr(kOtherText, "p0")), 1);
  EXPECT_EQ(lines(), std::vector<std::string>{"[crate>box"});
  EXPECT_EQ(call(RunChosenScript, list, filter, plant_cstr(kOtherText, "missing")), 0);
  // The list was emptied before the file was looked for, so the line from the previous call is
  // gone although nothing was loaded.
  EXPECT_TRUE(lines().empty());
  script_works = false;
  EXPECT_EQ(call(RunChosenScript, list, filter, plant_cstr(kOtherText, "p0")), 0);
  EXPECT_EQ(blocks_in_use(), 0);  // a failed script gives its block back
  script_works = true;
  // Really frees the block and then reports failure, so the caller sees the error without a block
  // being left behind.
  stand_in(FreeMemBlock, [](GuestContext& c, int32_t index) {
    FreeMemBlock.call_original(c, index);
    return 0;
  });
  EXPECT_EQ(call(RunChosenScript, list, filter, plant_cstr(kOtherText, "p0")), 0) << "a block that will not free";
  EXPECT_EQ(call(GetScriptDialogState), kScriptDialogState);
}

}  // namespace
}  // namespace game::exe::test
