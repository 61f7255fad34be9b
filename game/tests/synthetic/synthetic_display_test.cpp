// The synthetic game's engine display: its texts, each with its zero, lie
// on no other text the image holds at a fixed address, nor on a text of the
// game's that the program reads at one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "exe/common/image_data.h"
#include "exe/objects/scene_view.h"
#include "synthetic_closing_display.h"
#include "synthetic_display.h"
#include "synthetic_files.h"
#include "synthetic_mission.h"

namespace game::synthetic {
namespace {

TEST(SyntheticDisplay, TextsLieOnNoOtherFixedText) {
  struct Placed {
    uint32_t begin, end;
    std::string text;
  };
  std::vector<Placed> texts;
  for (const auto& list : {start_up_texts(), campaign_texts(), display_texts()})
    for (const auto& [address, text] : list)
      texts.push_back({address, address + static_cast<uint32_t>(text.size()) + 1, text});
  for (const auto& [address, text] : closing_display_texts())
    texts.push_back({address, address + static_cast<uint32_t>(text.size()) + 1, text});
  // The game's texts the program reads, where no planted text is that text.
  const size_t planted = texts.size();
  auto planted_at = [&](uint32_t address) {
    return std::any_of(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(planted),
                       [&](const Placed& p) { return p.begin == address; });
  };
  for (const exe::ImageEntry& e : exe::image_entries())
    if (e.rule.kind == recomp::ImageEntryKind::Given && !planted_at(e.rule.address))
      texts.push_back({e.rule.address, e.rule.address + 1, e.name});
  if (!planted_at(exe::kCameraPrefixText))
    texts.push_back({exe::kCameraPrefixText, exe::kCameraPrefixText + 1, "the camera's prefix"});
  std::sort(texts.begin(), texts.end(), [](const Placed& a, const Placed& b) { return a.begin < b.begin; });
  for (size_t i = 1; i < texts.size(); ++i)
    EXPECT_LE(texts[i - 1].end, texts[i].begin) << '"' << texts[i - 1].text << "\" and \"" << texts[i].text << '"';
}

}  // namespace
}  // namespace game::synthetic
