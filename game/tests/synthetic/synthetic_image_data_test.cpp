// The image-data step over the whole table: one reader shared by every rule
// gives each rule the answer it gets on its own, on the synthetic executable
// and on the same executable filled with code of the game's size.
#include <gtest/gtest.h>

#include <optional>

#include "exe/common/image_data.h"
#include "game_sized_code.h"
#include "loader/image_rules.h"
#include "pe/code_probe.h"
#include "pe/pe_image.h"
#include "synthetic_game.h"

namespace game::synthetic {
namespace {

TEST(SyntheticImageData, OneReaderForEveryRuleGivesEachRuleItsOwnAnswer) {
  std::optional<recomp::PeImage> plain = recomp::parse_pe_image(executable().file);
  ASSERT_TRUE(plain);
  const recomp::PeImage filled = game_sized(*plain);
  size_t found_in_filled = 0, found_in_plain = 0, resolvable = 0;
  const recomp::PeImage* both[] = {&*plain, &filled};
  for (const recomp::PeImage* image : both) {
    recomp::CodeReader kept(*image), forgetting(*image, 1);
    for (const exe::ImageEntry& entry : exe::image_entries()) {
      const std::optional<recomp::ImageResolution> shared = recomp::resolve_image_rule_in_image(kept, entry.rule);
      const std::optional<recomp::ImageResolution> last = recomp::resolve_image_rule_in_image(forgetting, entry.rule);
      ASSERT_EQ(shared.has_value(), last.has_value()) << entry.name;
      if (!shared) continue;
      if (image != &filled) ++resolvable;
      EXPECT_EQ(shared->ok, last->ok) << entry.name;
      EXPECT_EQ(shared->value, last->value) << entry.name;
      EXPECT_EQ(shared->found, last->found) << entry.name;
      (image == &filled ? found_in_filled : found_in_plain) += shared->ok;
      // Each rule on its own over the filled code (the plain executable's
      // start runs it so, and every word found there is checked by its
      // builder).
      if (image != &filled) continue;
      const std::optional<recomp::ImageResolution> alone = recomp::resolve_image_rule_in_image(*image, entry.rule);
      EXPECT_EQ(shared->ok, alone->ok) << entry.name;
      EXPECT_EQ(shared->value, alone->value) << entry.name;
      EXPECT_EQ(shared->found, alone->found) << entry.name;
    }
  }
  // The synthetic executable's code gives every rule its word, and code
  // laid into the stretches between its routines takes none away.
  EXPECT_EQ(found_in_plain, resolvable);
  EXPECT_EQ(found_in_filled, found_in_plain);
}

}  // namespace
}  // namespace game::synthetic
