#include "exe/common/image_data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "guest_test.h"

namespace game::exe {
namespace {

using recomp::ImageAnchor;
using recomp::ImageCheck;
using recomp::ImageEntryKind;

// Why an entry's rule could never find anything, or nothing when it can.
std::string unfindable(const recomp::ImageRule& rule) {
  switch (rule.kind) {
    case ImageEntryKind::Given:
      if (rule.address == 0) return "a given address of 0";
      break;
    case ImageEntryKind::Storage:
      break;
    case ImageEntryKind::Import:
      if (!rule.dll || !*rule.dll) return "an import without a library";
      if (!rule.function && rule.ordinal == 0) return "an import without a function or an ordinal";
      break;
    case ImageEntryKind::Callback:
      if (!rule.callback) return "a callback without a routine";
      break;
    case ImageEntryKind::OwnText:
      if (!rule.text) return "a runtime text without a text";
      break;
    case ImageEntryKind::Operand: {
      const recomp::OperandRule& o = rule.operand;
      if (o.routine == 0) return "an operand of routine 0";
      if (o.via_count > std::size(o.via)) return "more via steps than a rule holds";
      if (o.anchor == ImageAnchor::CallTo && o.target == 0) return "a call to no target";
      if (o.anchor == ImageAnchor::CallImport && (!o.dll || !*o.dll || !o.function || !*o.function))
        return "an import call without a library or a function";
      break;
    }
  }
  // A check is made of values that lie in the module: given addresses and
  // operands; on any other kind it would never be made.
  const bool in_module = rule.kind == ImageEntryKind::Given || rule.kind == ImageEntryKind::Operand;
  if (rule.check != ImageCheck::None && !in_module) return "a check on a value the runtime provides";
  if (rule.check == ImageCheck::Format && !rule.conversions) return "a format check without its conversions";
  if (rule.check == ImageCheck::Table && rule.size == 0) return "a table check without a size";
  return "";
}

TEST(ImageEntries, EachHasAWayToBeFound) {
  std::set<std::string> names;
  std::map<const uint32_t*, std::string> words;
  for (const ImageEntry& entry : image_entries()) {
    ASSERT_NE(entry.name, nullptr);
    const std::string name = entry.name;
    EXPECT_TRUE(names.insert(name).second) << "two entries are named " << name;
    ASSERT_NE(entry.word, nullptr) << name;
    const uint32_t* word = entry.word() + entry.index;
    auto [it, fresh] = words.emplace(word, name);
    EXPECT_TRUE(fresh) << name << " fills the word " << it->second << " fills";
    const std::string why = unfindable(entry.rule);
    EXPECT_EQ(why, "") << name << " (" << recomp::describe_image_rule(entry.rule) << ")";
  }
}

class ImageWordTest : public recomp::testkit::GuestTest {};

// An entry the executable did not give stops the run when read, naming the
// entry, its rule and what was found instead.
TEST_F(ImageWordTest, AMissingEntryStopsNamingItsRule) {
  const ImageEntry* chosen = nullptr;
  for (const ImageEntry& entry : image_entries())
    if (entry.rule.kind == ImageEntryKind::Operand) {
      chosen = &entry;
      break;
    }
  if (!chosen) GTEST_SKIP() << "the table has no entry read from the executable's code yet";
  // An executable with no code gives no operand.
  const ImageStatus status = resolve_image_entries(ctx, recomp::PeImage{});
  EXPECT_LT(status.resolved, status.total);
  EXPECT_FALSE(status.first_missing.empty());
  const uint32_t& field = *(chosen->word() + chosen->index);
  EXPECT_EQ(field, 0u);
  const std::string message = recomp::testkit::fatal_message([&] { image_word(field); });
  EXPECT_THAT(message, ::testing::HasSubstr(chosen->name));
  EXPECT_THAT(message, ::testing::HasSubstr(recomp::describe_image_rule(chosen->rule)));
  EXPECT_THAT(message, ::testing::HasSubstr("is not in the executable's code"));
}

}  // namespace
}  // namespace game::exe
