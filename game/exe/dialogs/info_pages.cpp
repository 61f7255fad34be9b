#include "exe/dialogs/info_pages.h"

#include "exe/common/shared_texts.h"
#include "exe/display/event_messages.h"
#include "exe/map/map.h"
#include "exe/units/units.h"
#include "exe/common/image_data.h"
#include "exe/dialogs/dialogs.h"

namespace game::exe {

namespace {

constexpr uint8_t kNoPage = '#';
constexpr uint8_t kUnitTypeKey = '0';
constexpr uint8_t kOrderKey = '1';
constexpr uint8_t kUnitClassKey = '2';
constexpr uint32_t kOrderPageKey = 41;       // order record: its last byte
constexpr uint8_t kNoPlayer = 255;
// Record numbers come from unit records and script data: a number past its
// table would take the page key from whatever memory follows the table, so
// such a number opens nothing.
constexpr uint32_t kLastUnitType = 100;
constexpr uint32_t kLastOrder = 20;
constexpr uint32_t kLastUnitClass = 49;

// The info file's name is a text of the game's data that only these openers
// name; the start finds it (dialogs.info_file_name).
uint32_t info_file_name() { return image_word(dialogs_image_data().info_file_name); }

int32_t open_page(GuestContext& ctx, int32_t x, int32_t y, int32_t width, int32_t height, uint8_t first, uint8_t second,
                  uint32_t title) {
  OpenEventMessageForDialog(ctx, info_file_name(), x, y, width, height, first, second, title);
  return 1;
}

}  // namespace

int32_t ShowUnitTypeInfo(GuestContext& ctx, uint32_t unit) {
  const uint8_t type = ctx.read8(unit + kUnitTypeIndex);
  if (type > kLastUnitType) return 1;
  const uint8_t key = ctx.read8(unit_type_record(type) + kTypeInfoLetter);
  return open_page(ctx, 230, 200, 180, 300, key, kUnitTypeKey, unit + kUnitName);
}

GUEST_BODY(ShowCellUnitInfo)(GuestContext& ctx, uint32_t x, uint32_t y) {
  const uint32_t cell = GetMapCell(ctx, x & 0xFF, y & 0xFF);
  if (cell == 0) return 0;
  const uint16_t id = ctx.read16(cell + kCellOccupantId);
  if (id == 0xFFFF) return 1;
  const uint32_t unit = GetUnit(ctx, id);
  if (unit == 0) {
    debug_log(ctx, "info_pages", 87);
    return 0;
  }
  if (ctx.read8(unit + kUnitOwner) == kNoPlayer && ctx.read8(unit + kUnitDisplayState) == 0)
    return ShowUnitTypeInfo(ctx, unit);
  return 1;
}

GUEST_BODY(ShowOrderInfo)(GuestContext& ctx, int32_t n, int32_t x, int32_t y, int32_t width, int32_t height,
                         uint32_t use_shared_text) {
  // compared unsigned: a number past the table, or a negative one before it,
  // would have its page key and name read from whatever lies there
  if (static_cast<uint32_t>(n) > kLastOrder) return 1;
  const uint32_t record = kOrderRecordTable + kOrderRecordSize * static_cast<uint32_t>(n);
  const uint8_t key = ctx.read8(record + kOrderPageKey);
  if (key == kNoPage) return 1;
  return open_page(ctx, x, y, width, height, key, kOrderKey,
                   use_shared_text != 0 ? texts::kEmptyText : record + kOrderName);
}

GUEST_BODY(ShowUnitClassInfo)(GuestContext& ctx, int32_t n, int32_t x, int32_t y, int32_t width, int32_t height,
                             uint32_t use_shared_text) {
  // as for orders: a class outside the table, either side, opens nothing
  if (static_cast<uint32_t>(n) > kLastUnitClass) return 1;
  const uint32_t record = unit_class_record(static_cast<uint32_t>(n));
  const uint8_t key = ctx.read8(record + kClassInfoLetter);
  if (key == kNoPage) return 1;
  return open_page(ctx, x, y, width, height, key, kUnitClassKey,
                   use_shared_text != 0 ? texts::kEmptyText : record + kClassName);
}

}  // namespace game::exe
