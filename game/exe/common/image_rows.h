// What the subsystems' rows of the executable's image data are written with:
// the field a row fills, the gaps beside them, and the operand rules that
// count an anchor in a routine. Each subsystem writes its rows beside its
// own code (<subsystem>/*_image_rows.cpp); the start walks them all as one
// table (image_entries()).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "exe/common/image_data.h"
#include "loader/image_rules.h"

namespace game::exe::image_rows {

using recomp::ImageAnchor;
using recomp::ImageBoundKind;
using recomp::ImageCheck;
using recomp::OperandRule;
namespace rule = recomp::image_rule;

// The first word of a field of a subsystem's record.
#define IMAGE_FIELD(record, field) [] { return &record().field; }
#define IMAGE_ARRAY(record, field) [] { return record().field.data(); }

// Words no rule finds yet, all for one reason.
struct GapWord {
  const char* name;
  uint32_t* (*word)();
  uint32_t index = 0;
};
inline void add_gaps(std::vector<ImageGap>& gaps, const char* reason, std::initializer_list<GapWord> words) {
  for (const GapWord& w : words) gaps.push_back({w.name, w.word, w.index, reason});
}

using Via = std::initializer_list<uint16_t>;

// An anchor counted in the routine reached from `routine` through the direct
// calls `via`, and the argument read there.
inline OperandRule reach(uint32_t routine, Via via, ImageAnchor anchor, uint16_t occurrence, uint8_t argument) {
  OperandRule o;
  o.routine = routine;
  for (uint16_t step : via) o.via[o.via_count++] = step;
  o.anchor = anchor;
  o.occurrence = occurrence;
  o.argument = argument;
  return o;
}
inline OperandRule call_to(uint32_t routine, Via via, uint32_t target, uint16_t occurrence, uint8_t argument) {
  OperandRule o = reach(routine, via, ImageAnchor::CallTo, occurrence, argument);
  o.target = target;
  return o;
}
inline OperandRule import_call(uint32_t routine, Via via, const char* dll, const char* function,
                               uint16_t occurrence, uint8_t argument) {
  OperandRule o = reach(routine, via, ImageAnchor::CallImport, occurrence, argument);
  o.dll = dll;
  o.function = function;
  return o;
}

// The rows of the scene tables and the animated sequences count calls and
// switches in address order. A step that fails and reports to the debug
// logger leaves that call in line right behind the step's own call, so it
// counts among the direct calls of its routine.
inline OperandRule wsprintf(uint32_t routine, Via via, uint16_t occurrence) {
  return import_call(routine, via, "user32.dll", "wsprintfA", occurrence, 2);
}
inline recomp::ImageRule switch_table(uint32_t routine, uint16_t occurrence, uint32_t bytes) {
  return rule::operand(reach(routine, {}, ImageAnchor::TableJump, occurrence, 0), ImageCheck::Table, nullptr, bytes);
}
inline recomp::ImageRule text(const OperandRule& o) { return rule::operand(o, ImageCheck::Text); }
inline recomp::ImageRule file_name(const OperandRule& o) { return rule::operand(o, ImageCheck::FileName); }
inline recomp::ImageRule format(const OperandRule& o, const char* conversions) {
  return rule::operand(o, ImageCheck::Format, conversions);
}

}  // namespace game::exe::image_rows
