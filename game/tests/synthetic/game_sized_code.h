// The synthetic game's executable made the size of the game's: its empty
// code filled with compiled-code-shaped routines (testkit/compiled_code.h),
// one starting at each routine an image-data rule reads or names as a
// call's target, so that the rules walk code as they would in a copy of the
// game. For the image-data step's benchmark and its tests.
#pragma once

#include <cstdint>
#include <vector>

#include "compiled_code.h"
#include "exe/common/image_data.h"
#include "pe/pe_image.h"

namespace game::synthetic {

// Every routine a rule starts at or names as a call's target.
inline std::vector<uint32_t> image_rule_routines(const recomp::PeImage& image) {
  std::vector<uint32_t> routines{image.entry};
  auto call = [&](recomp::ImageAnchor anchor, uint32_t target) {
    if (anchor == recomp::ImageAnchor::CallTo && target) routines.push_back(target);
  };
  for (const exe::ImageEntry& entry : exe::image_entries()) {
    if (entry.rule.kind != recomp::ImageEntryKind::Operand) continue;
    const recomp::OperandRule& o = entry.rule.operand;
    if (o.routine) routines.push_back(o.routine);
    call(o.anchor, o.target);
    call(o.enter.anchor, o.enter.target);
    call(o.then.anchor, o.then.target);
    for (const recomp::ImageBound* b : {&o.cases.bound, &o.cases.also}) call(b->anchor, b->target);
    if (o.cases.uncounted_call) routines.push_back(o.cases.uncounted_call);
  }
  return routines;
}

// `image` with its empty code filled.
inline recomp::PeImage game_sized(recomp::PeImage image) {
  recomp::testkit::CompiledCode::fill(image, image_rule_routines(image));
  return image;
}

}  // namespace game::synthetic
