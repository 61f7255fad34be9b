// The debug information dialog: five views of the game's state in one list
// box (the memory-block table, the bytes of one block, the game and player
// state, the first player's roster and the display set-up) and a close button.
#include <algorithm>
#include <string>

#include "exe/common/window_messages.h"
#include "exe/dialogs/dialog_calls.h"
#include "exe/display/display.h"
#include "exe/display/ddraw_driver.h"
#include "exe/players/players.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/window_helpers.h"
#include "exe/units/units.h"

namespace game::exe {

using namespace dialog;

namespace {

// Room for the longest line the formats make: a few numbers and one name,
// a block's of at most 49 characters or a unit's within its 91-byte record.
constexpr uint32_t kLineSize = 256;
constexpr uint32_t kDdpfRgb = 0x40;
constexpr uint32_t kDdpfPaletteIndexedTo8 = 0x10;
// DDPIXELFORMAT fields.
constexpr uint32_t kPixelFlags = 4;
constexpr uint32_t kPixelBitCount = 12;
constexpr uint32_t kPixelRedMask = 16;
constexpr uint32_t kPixelGreenMask = 20;
constexpr uint32_t kPixelBlueMask = 24;

const DialogsImageData& image() { return dialogs_image_data(); }

// The list box, emptied.
uint32_t empty_list(GuestContext& ctx, uint32_t dialog) {
  const uint32_t list = dialog_item(ctx, dialog, kDebugList);
  send_message(ctx, list, wm::kLbResetContent, 0, 0);
  return list;
}

// The image's texts and formats pass by reference: image_word names the
// entry of a field that is still 0.
void add_text(GuestContext& ctx, uint32_t list, const uint32_t& text) { add_line(ctx, list, image_word(text)); }

// The line formats are game texts and the values carry names from the block
// table and the players; only what fits the line buffer is kept, so a long
// line cannot run on into the frame.
template <class... A>
void add_printed(GuestContext& ctx, uint32_t list, const uint32_t& format, A... values) {
  GuestFrame frame(ctx);
  const uint32_t line = frame.alloc(kLineSize);
  sprintf_bounded_text(ctx, line, kLineSize, image_word(format), values...);
  add_line(ctx, list, line);
}

// As add_printed, through wsprintfA.
template <class... A>
void add_wsprinted(GuestContext& ctx, uint32_t list, const uint32_t& format, A... values) {
  static_assert(sizeof...(A) <= 6, "format_bounded_text passes six values at most");
  GuestFrame frame(ctx);
  const uint32_t line = frame.alloc(kLineSize);
  format_bounded_text(ctx, line, kLineSize, image_word(format), {static_cast<uint32_t>(values)...});
  add_line(ctx, list, line);
}

void on_command(GuestContext& ctx, uint32_t dialog, uint32_t wparam) {
  // The whole word: a notification code in the high half runs nothing.
  if (wparam < static_cast<uint32_t>(kDebugFirstCommand) || wparam > static_cast<uint32_t>(kDebugLastCommand))
    return;
  const auto id = static_cast<int32_t>(wparam);
  const DialogsImageData& ids = image();
  if (id == ids.debug_memory_id) FillMemoryBlockList(ctx, dialog);
  else if (id == ids.debug_bytes_id) FillBlockByteList(ctx, dialog);
  else if (id == ids.debug_game_id) FillGameInfoList(ctx, dialog);
  else if (id == ids.debug_roster_id) FillRosterList(ctx, dialog);
  else if (id == ids.debug_display_id) FillDisplayInfoList(ctx, dialog);
  else if (id == ids.debug_close_id) end_dialog(ctx, dialog, 0);
}

}  // namespace

DialogsImageData& dialogs_image_data() {
  static DialogsImageData data;
  return data;
}

GUEST_BODY(DebugInfoDialogProc)(GuestContext& ctx, uint32_t dialog, uint32_t message, uint32_t wparam, uint32_t) {
  switch (message) {
    case wm::kWmPaint:
      return paint(ctx, dialog);
    case wm::kWmInitDialog:
      PlaceWindowOnScreen(ctx, dialog);
      return 0;
    case wm::kWmCommand:
      on_command(ctx, dialog, wparam);
      return 0;
    default:
      return 0;
  }
}

void FillMemoryBlockList(GuestContext& ctx, uint32_t dialog) {
  const uint32_t list = empty_list(ctx, dialog);
  int32_t total = 0;
  for (int32_t i = 0; i < kDebugListedBlocks; ++i) {
    const uint32_t entry = memory_block_entry(i);
    if (ctx.read_i32(entry + kBlockInUse) != 0) {
      const uint32_t size = ctx.read32(entry + kBlockBytes);
      // The name is read through a copy that ends inside the entry: a name
      // that fills its 50 bytes has no terminator, and the format would read
      // on into the next entry.
      GuestFrame frame(ctx);
      const uint32_t name = frame.alloc(kBlockNameSize + 1);
      copy_guest_text(ctx, name, entry + kBlockName, kBlockNameSize + 1);
      add_printed(ctx, list, image().block_line_format, i, size, ctx.read32(entry + kBlockWidth),
                  ctx.read32(entry + kBlockHeight), name);
      total = static_cast<int32_t>(static_cast<uint32_t>(total) + size);
    } else {
      add_printed(ctx, list, image().free_block_format, i);
    }
  }
  GuestFrame frame(ctx);
  set_item_text(ctx, dialog, kDebugTotal, stack_text(frame, ctx, std::to_string(total)));
}

void FillBlockByteList(GuestContext& ctx, uint32_t dialog) {
  const uint32_t list = empty_list(ctx, dialog);
  // Only what the block holds: a free block, or one shorter than the view,
  // lists fewer bytes and sums fewer.
  const uint32_t entry = memory_block_entry(kDebugByteBlock);
  const uint32_t data = ctx.read32(entry + kBlockData);
  const uint32_t held =
      ctx.read_i32(entry + kBlockInUse) != 0 && data != 0 ? ctx.read32(entry + kBlockBytes) : 0u;
  const uint32_t listed = std::min(held, kDebugListedBytes);
  for (uint32_t i = 0; i < listed; ++i)
    add_wsprinted(ctx, list, image().byte_line_format, static_cast<uint32_t>(ctx.read8(data + i)));
  uint32_t sum = 0;
  for (uint32_t i = 0, n = std::min(held, kDebugSummedBytes); i < n; ++i) sum += ctx.read8(data + i);
  add_wsprinted(ctx, list, image().byte_sum_format, sum);
}

void FillGameInfoList(GuestContext& ctx, uint32_t dialog) {
  const uint32_t list = empty_list(ctx, dialog);
  const uint32_t mode = GetGameMode(ctx);
  add_text(ctx, list, image().game_mode_texts[std::min(mode, 5u)]);
  const auto slots = static_cast<int32_t>(GetPlayerSlotCount(ctx));
  for (int32_t i = 0; i < slots - 1; ++i) {
    const int32_t status = GetPlayerStatus(ctx, i);
    if (status >= 0 && status <= 5) add_text(ctx, list, image().player_status_texts[static_cast<size_t>(status)]);
  }
  const int32_t current = GetCurrentPlayer(ctx);
  add_wsprinted(ctx, list, image().current_player_format, GetPlayerName(ctx, current), current);
  add_wsprinted(ctx, list, image().slot_count_format, static_cast<uint32_t>(slots));
  add_wsprinted(ctx, list, image().mission_turn_format, GetMissionFileName(ctx), uint32_t{GetTurnCounter(ctx)});
  add_wsprinted(ctx, list, image().player_texts_format, GetPlayerText2(ctx, 0), GetPlayerText2(ctx, 1),
                GetPlayerText2(ctx, 2), GetPlayerText2(ctx, 3));
}

void FillRosterList(GuestContext& ctx, uint32_t dialog) {
  const uint32_t list = empty_list(ctx, dialog);
  // Roster 0 holds 31 records. The count is of its records in use and so
  // never passes them; the bound keeps the view inside roster 0 should a
  // count ever say more, since the records behind it are another roster's.
  for (int32_t i = 0; i < CountRosterUnits(ctx, 0) && i < kRosterEntries; ++i) {
    const uint32_t unit = roster_entry(0, i);
    const uint8_t in_use = ctx.read8(unit + kUnitInUse);
    if (in_use == 0) continue;
    // Cut to the record's name field: a name without its terminator would
    // take the record's own bytes behind it into the line.
    GuestFrame frame(ctx);
    const uint32_t name = frame.alloc(kUnitNameSize);
    copy_guest_text(ctx, name, unit + kUnitName, kUnitNameSize);
    add_printed(ctx, list, image().roster_line_format, i, name, static_cast<uint32_t>(in_use),
                static_cast<uint32_t>(ctx.read8(unit + kUnitMovesLeft)),
                static_cast<uint32_t>(ctx.read8(unit + kUnitCellX)),
                static_cast<uint32_t>(ctx.read8(unit + kUnitCellY)),
                static_cast<uint32_t>(ctx.read8(unit + kUnitOwner)));
  }
  add_text(ctx, list, image().roster_end_text);
}

void FillDisplayInfoList(GuestContext& ctx, uint32_t dialog) {
  const uint32_t list = empty_list(ctx, dialog);
  const auto& texts = image().display_texts;
  if (ctx.read32(kDirectDraw) == 0) {
    add_text(ctx, list, texts[0]);
    return;
  }
  if (GetDisplayParam(ctx, 5) != 0) add_text(ctx, list, texts[1]);
  if (ctx.read32(kBackSurfaceFlag) != 0) add_text(ctx, list, texts[2]);
  const uint32_t flags = ctx.read32(kPrimaryPixelFormat + kPixelFlags);
  if ((flags & kDdpfRgb) != 0) {
    add_text(ctx, list, texts[3]);
    const auto& formats = image().pixel_format_formats;
    add_printed(ctx, list, formats[0], ctx.read32(kPrimaryPixelFormat + kPixelBitCount));
    add_printed(ctx, list, formats[1], ctx.read32(kPrimaryPixelFormat + kPixelRedMask));
    add_printed(ctx, list, formats[2], ctx.read32(kPrimaryPixelFormat + kPixelGreenMask));
    add_printed(ctx, list, formats[3], ctx.read32(kPrimaryPixelFormat + kPixelBlueMask));
  }
  if ((flags & kDdpfPaletteIndexedTo8) != 0) add_text(ctx, list, texts[4]);
}

}  // namespace game::exe
