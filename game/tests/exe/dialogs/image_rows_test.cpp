// The dialogs' rows of the executable's image-data table: what their
// operands read and check, and how the frame dialog's rows reach it.
#include <gtest/gtest.h>

#include <string_view>

#include "exe/common/image_data.h"
#include "exe/dialogs/picture_tools.h"

namespace game::exe::test {
namespace {

// A command id is a case value of the procedure's switch on the ids, which
// the rule names by its first id; every other operand is checked.
TEST(DialogImageRows, CommandIdsAreCasesAndOtherOperandsAreChecked) {
  size_t commands = 0, others = 0;
  for (const ImageEntry& entry : image_entries()) {
    const std::string_view name = entry.name;
    if (!name.starts_with("dialogs.") && !name.starts_with("picture_tools.")) continue;
    if (entry.rule.kind != recomp::ImageEntryKind::Operand) continue;
    SCOPED_TRACE(entry.name);
    const recomp::OperandRule& o = entry.rule.operand;
    const bool command = name.ends_with("_id");
    EXPECT_EQ(o.read == recomp::ImageRead::CaseValue, command);
    if (command) {
      ++commands;
      EXPECT_NE(o.cases.switch_first, 0u);
    } else {
      ++others;
      EXPECT_NE(entry.rule.check, recomp::ImageCheck::None);
    }
  }
  EXPECT_GT(commands, 0u);
  EXPECT_GT(others, 0u);
}

// The frame dialog's rows step into its procedure, argument 4 of the set-up
// procedure's DialogBoxParamA, and tell its set-up from its commands by the
// switch on the ids from 1031.
TEST(DialogImageRows, TheFrameDialogIsReachedThroughItsOpener) {
  size_t frame_rows = 0;
  for (const ImageEntry& entry : image_entries()) {
    const recomp::OperandRule& o = entry.rule.operand;
    const std::string_view name = entry.name;
    if (!name.starts_with("picture_tools.") || entry.rule.kind != recomp::ImageEntryKind::Operand || !o.enters)
      continue;
    SCOPED_TRACE(entry.name);
    ++frame_rows;
    EXPECT_EQ(o.routine, PictureSetupDialogProc.address);
    EXPECT_EQ(o.enter.argument, 4);
    EXPECT_STREQ(o.enter.function, "DialogBoxParamA");
    // A row that steps on from the procedure counts its calls in the switch.
    EXPECT_EQ(o.enters_again ? o.then.cases.switch_first : o.cases.switch_first, 1031u);
  }
  EXPECT_EQ(frame_rows, 14u);
}

}  // namespace
}  // namespace game::exe::test
