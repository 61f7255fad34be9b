// Data-definition commands: unit types, unit classes, order records, terrain,
// text sets and the mission text. Numbers keep their low byte (a left-out one
// becomes 255); the script's texts may be of any length, and a text longer
// than its field is cut to the field, never written past it into the
// record's next field.
#include "exe/common/guest_text.h"
#include "exe/common/shared_texts.h"
#include "exe/map/map.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/script_commands/script_args.h"
#include "exe/script_commands/script_commands.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/units/unit_helpers.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

// Field sizes of the records, with their terminators.
constexpr int32_t kClassSlots = 51;  // the definitions take slots 0..50
constexpr uint32_t kOrderNameSize = 30;
constexpr uint32_t kOrderPanelValue = 32;
constexpr uint32_t kOrderRangeKey = 33;
constexpr uint32_t kOrderShownValue = 34;
constexpr uint32_t kOrderTargets = 35;  // six target values, numbers 2..7
constexpr uint32_t kOrderInfoLetter = 41;
constexpr uint32_t kTerrainNameSize = 20;
constexpr uint32_t kTextSetTable = 0x518368u;
constexpr uint32_t kTextSetSize = 120;
constexpr int32_t kTextSetCount = 101;
constexpr int32_t kTextSetTexts = 6;
constexpr uint32_t kTextSetTextSize = 20;

// Where ScriptDefineUnitClassA stores its numbers 1..17.
constexpr uint8_t kClassAFields[17] = {46, 47, 48, 49, 50, 51, 52, 53, 54, 60, 55, 56, 57, 58, 62, 59, 63};

// Numeric argument 0 when it names one of `count` records, else -1 (logged).
int32_t record_index(GuestContext& ctx, int32_t count, const char* what) {
  const int32_t n = script_num(ctx, 0);
  if (n >= 0 && n < count) return n;
  debug_log(ctx, what, n);
  return -1;
}

}  // namespace

GUEST_BODY(ScriptDefineUnitType)(GuestContext& ctx) {
  const int32_t n = record_index(ctx, kUnitTypeCount, "unit type out of range");
  if (n < 0) return;
  const uint32_t record = unit_type_record(static_cast<uint32_t>(n));
  if (!guest_texts_equal(ctx, record + kTypeModelName, texts::kEmptyText)) {
    debug_log(ctx, "unit type defined already", n);
    return;
  }
  copy_guest_text(ctx, record + kTypeDisplayName, script_text_arg(0), kTypeDisplayNameSize);
  copy_guest_text(ctx, record + kTypeModelName, script_text_arg(1), kTypeModelNameSize);
  ctx.write8(record + kTypeInfoLetter, script_letter(ctx, 2));
  for (int32_t k = 1; k <= 8; ++k) ctx.write8(record + static_cast<uint32_t>(k - 1), script_num_byte(ctx, k));
  // Numbers 9..12 go to the four bytes from kTypeKind on (+121..+124).
  for (int32_t k = 9; k <= 12; ++k)
    ctx.write8(record + kTypeKind + static_cast<uint32_t>(k - 9), script_num_byte(ctx, k));
}

GUEST_BODY(ScriptDefineUnitClassA)(GuestContext& ctx) {
  const int32_t n = record_index(ctx, kClassSlots, "unit class out of range");
  if (n < 0) return;
  const uint32_t record = unit_class_record(static_cast<uint32_t>(n));
  if (ctx.read8(record + kClassDefined) != 0) {
    debug_log(ctx, "unit class defined already", n);
    return;
  }
  ctx.write8(record + kClassDefined, 1);
  copy_guest_text(ctx, record + kClassName, script_text_arg(0), kClassNameSize);
  for (int32_t k = 1; k <= 17; ++k) ctx.write8(record + kClassAFields[k - 1], script_num_byte(ctx, k));
}

GUEST_BODY(ScriptDefineUnitClassB)(GuestContext& ctx) {
  const int32_t n = record_index(ctx, kClassSlots, "unit class out of range");
  if (n < 0) return;
  const uint32_t record = unit_class_record(static_cast<uint32_t>(n));
  copy_guest_text(ctx, record + kClassSoundName, script_text_arg(0), kClassSoundNameSize);
  ctx.write8(record + kClassAdvanceTo, script_num_byte(ctx, 1));
  ctx.write8(record + kClassInfoLetter, script_letter(ctx, 1));
  ctx.write8(record + kClassAttackCost, script_num_byte(ctx, 2));
  ctx.write8(record + kClassPicture, script_num_byte(ctx, 3));
}

GUEST_BODY(ScriptDefineOrderRecord)(GuestContext& ctx) {
  const int32_t n = record_index(ctx, kOrderRecordCount, "order record out of range");
  if (n < 0) return;
  const uint32_t record = kOrderRecordTable + kOrderRecordSize * static_cast<uint32_t>(n);
  if (ctx.read8(record + kOrderDefined) != 0) {
    debug_log(ctx, "order record defined already", n);
    return;
  }
  copy_guest_text(ctx, record + kOrderName, script_text_arg(0), kOrderNameSize);
  ctx.write8(record + kOrderDefined, 1);
  ctx.write8(record + kOrderPanelValue, script_num_byte(ctx, 1));
  for (int32_t k = 2; k <= 7; ++k)
    ctx.write8(record + kOrderTargets + static_cast<uint32_t>(k - 2), script_num_byte(ctx, k));
  ctx.write8(record + kOrderRangeKey, script_num_byte(ctx, 8));
  ctx.write8(record + kOrderShownValue, script_num_byte(ctx, 9));
  ctx.write8(record + kOrderInfoLetter, script_letter(ctx, 1));
}

GUEST_BODY(ScriptDefineTerrain)(GuestContext& ctx) {
  const int32_t n = record_index(ctx, kTerrainRecordCount, "terrain out of range");
  if (n < 0) return;
  GuestFrame frame(ctx);
  const uint32_t record = frame.alloc(kTerrainRecordSize);
  ctx.write8(record + kTerrainKind, script_num_byte(ctx, 1));
  ctx.write8(record + kTerrainMoveCost, script_num_byte(ctx, 2));
  ctx.write8(record + kTerrainValue, script_num_byte(ctx, 3));
  // SetTerrainRecord copies all 23 bytes: the bytes behind a short name are
  // cleared so that the table does not take whatever the stack held there.
  guest_fill(ctx, record + kTerrainName, 0, kTerrainNameSize);
  copy_guest_text(ctx, record + kTerrainName, script_text_arg(0), kTerrainNameSize);
  SetTerrainRecord(ctx, n, record);
}

GUEST_BODY(ScriptDefineTextSet)(GuestContext& ctx) {
  const int32_t n = record_index(ctx, kTextSetCount, "text set out of range");
  if (n < 0) return;
  const uint32_t record = kTextSetTable + kTextSetSize * static_cast<uint32_t>(n);
  for (int32_t t = 0; t < kTextSetTexts; ++t)
    copy_guest_text(ctx, record + kTextSetTextSize * static_cast<uint32_t>(t), script_text_arg(t), kTextSetTextSize);
}

GUEST_BODY(ScriptSetMissionText)(GuestContext& ctx) {
  copy_guest_text(ctx, kMissionRecordTextA, script_text_arg(0), kMissionRecordTextASize);
}

}  // namespace game::exe
