// The dialogs' rows of the executable's image-data table: each fills a word
// of its own record, once, and every format says which conversions it holds.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "exe/common/image_data.h"
#include "exe/dialogs/dialogs.h"
#include "exe/dialogs/picture_tools.h"

namespace game::exe::test {
namespace {

bool inside(const uint32_t* word, const void* record, size_t size) {
  const auto* at = reinterpret_cast<const unsigned char*>(word);
  const auto* start = static_cast<const unsigned char*>(record);
  return at >= start && at + sizeof(uint32_t) <= start + size;
}

TEST(DialogImageRows, EachFillsOneWordOfItsOwnRecord) {
  std::set<std::string> names;
  std::set<const uint32_t*> words;
  size_t dialogs = 0, tools = 0;
  for (const ImageEntry& entry : image_entries()) {
    const std::string_view name = entry.name;
    const bool dialog = name.rfind("dialogs.", 0) == 0;
    const bool tool = name.rfind("picture_tools.", 0) == 0;
    if (!dialog && !tool) continue;
    SCOPED_TRACE(entry.name);
    dialogs += dialog;
    tools += tool;
    const uint32_t* word = entry.word() + entry.index;
    const bool in_record = dialog ? inside(word, &dialogs_image_data(), sizeof(DialogsImageData))
                                  : inside(word, &picture_tools_image_data(), sizeof(PictureToolsImageData));
    EXPECT_TRUE(in_record);
    EXPECT_TRUE(names.insert(entry.name).second);
    EXPECT_TRUE(words.insert(word).second);
    const recomp::ImageRule& rule = entry.rule;
    if (rule.check == recomp::ImageCheck::Format) {
      EXPECT_NE(rule.conversions, nullptr);
    }
    if (rule.kind == recomp::ImageEntryKind::Operand) {
      EXPECT_NE(rule.operand.routine, 0u);
      // A command id is a case value of the procedure's switch on the ids,
      // which the rule names by its first id; every other operand is checked.
      const bool command = name.ends_with("_id");
      EXPECT_EQ(rule.operand.read == recomp::ImageRead::CaseValue, command);
      if (command) {
        EXPECT_NE(rule.operand.cases.switch_first, 0u);
      } else {
        EXPECT_NE(rule.check, recomp::ImageCheck::None);
      }
    }
  }
  EXPECT_GT(dialogs, 0u);
  EXPECT_GT(tools, 0u);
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
    EXPECT_EQ(o.cases.switch_first, 1031u);
  }
  EXPECT_EQ(frame_rows, 10u);
}

}  // namespace
}  // namespace game::exe::test
