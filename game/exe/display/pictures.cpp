#include "exe/display/pictures.h"

#include <algorithm>

#include "exe/common/guest_format.h"
#include "exe/common/shared_texts.h"
#include "exe/display/bitmaps.h"
#include "exe/display/blitter.h"
#include "exe/shell/data_paths.h"
#include "exe/display/display.h"
#include "exe/shell/files.h"
#include "exe/display/fonts.h"
#include "exe/common/guest_text.h"
#include "exe/shell/memory_blocks.h"
#include "exe/display/menu_kit.h"
#include "exe/display/mouse.h"
#include "exe/display/palette.h"
#include "exe/players/players.h"
#include "exe/display/presentation.h"
#include "exe/shell/text_banks.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

using SetCursorFn = uint32_t(uint32_t cursor);
using FormatFn = uint32_t(uint32_t out, uint32_t format, VarArgs rest);

constexpr uint32_t kPictureBytes = kFullScreenWidth * kFullScreenHeight;
constexpr int32_t kPictureDirectory = 0;
// wsprintfA never writes more than 1024 bytes, so a line buffer of that
// size holds whatever the texts put into it.
constexpr uint32_t kLineSize = 1024;
constexpr uint32_t kOwnerSize = 512;

uint32_t block_data(GuestContext& ctx, int32_t index) {
  return ctx.read32(memory_block_entry(index) + kBlockData);
}

// The picture must be the screen's size: the block and the conversion
// onto the screen are made for 640 x 480 pixels. The file is the user's:
// one of another size would be decoded into rows the conversion reads 640
// pixels wide (a garbled screen), and a larger one, run-length encoded in a
// small file, would be decoded past the end of the block.
bool is_screen_sized(GuestContext& ctx, uint32_t path) {
  GuestFrame frame(ctx);
  const uint32_t file_header = frame.alloc(kBitmapFileHeaderSize);
  const uint32_t info_header = frame.alloc(kBitmapInfoHeaderSize);
  // A header cut short by the file's end reads as zeros, not as the stack's
  // old bytes, and fails the size test.
  guest_fill(ctx, info_header, 0, kBitmapInfoHeaderSize);
  if (ReadBitmapHeaders(ctx, path, file_header, info_header) == 0) return false;
  return ctx.read_i32(info_header + kBitmapWidth) == kFullScreenWidth &&
         ctx.read_i32(info_header + kBitmapHeight) == kFullScreenHeight;
}

}  // namespace

GUEST_BODY(LoadFullScreenPicture)(GuestContext& ctx, uint32_t path) {
  GuestFrame frame(ctx);
  const uint32_t handle = frame.alloc(4);
  const uint32_t size_word = frame.alloc(4);
  if (OpenFileRead(ctx, handle, path) == 0) {
    debug_log(ctx, kPicturesSourceText, 262);
    return 0;
  }
  const uint32_t file = ctx.read32(handle);
  if (FileSize(ctx, file, size_word) == 0) {
    debug_log(ctx, kPicturesSourceText, 270);
    // The file is still open: without this close every failed size would
    // leave one more handle behind for the rest of the run.
    CloseFileHandle(ctx, file);
    return 0;
  }
  if (CloseFileHandle(ctx, file) == 0) {
    debug_log(ctx, kPicturesSourceText, 276);
    return 0;
  }
  if (!is_screen_sized(ctx, path)) {
    debug_log(ctx, kPicturesSourceText, "not a full-screen picture");
    return 0;
  }
  // A run-length encoded file is smaller than its pixels.
  const uint32_t bytes = std::max(ctx.read32(size_word), kPictureBytes);
  if (AllocMemBlock(ctx, kFullScreenPictureBlock, bytes, kFullScreenBlockName) == 0) {
    debug_log(ctx, kPicturesSourceText, 286);
    return 0;
  }
  const int32_t picture_block = ctx.read_i32(kFullScreenPictureBlock);
  SetMemBlockInfo(ctx, picture_block, kFullScreenWidth, kFullScreenHeight, kFullScreenWidth);
  const uint32_t picture = block_data(ctx, picture_block);
  if (LoadBitmapPixels(ctx, path, picture) == 0) {
    debug_log(ctx, kPicturesSourceText, 298);
    FreeMemBlock(ctx, picture_block);
    return 0;
  }
  if (LoadBitmapPalette(ctx, path, kFullScreenPalette, 0, 255) == 0) {
    debug_log(ctx, kPicturesSourceText, 308);
    FreeMemBlock(ctx, picture_block);
    return 0;
  }
  // No block yet: a failed build that allocated none leaves -1 here, so
  // the clean-up below frees only a table block the build really made and
  // never a block an earlier load left named in the word.
  ctx.write32(kFullScreenPaletteBlock, static_cast<uint32_t>(-1));
  if (BuildPalette16(ctx, kFullScreenPalette, kFullScreenPaletteBlock, IsRgb565(ctx)) == 0) {
    FreeMemBlock(ctx, picture_block);
    const int32_t table_block = ctx.read_i32(kFullScreenPaletteBlock);
    if (table_block != -1) FreeMemBlock(ctx, table_block);
    return 0;
  }
  const int32_t table_block = ctx.read_i32(kFullScreenPaletteBlock);
  const uint32_t table = block_data(ctx, table_block);
  SetBlitPalette(ctx, table);

  const uint32_t screen = LockScreen(ctx);
  ExpandPixelRect8To16(ctx, picture, screen, table, kFullScreenWidth, GetScreenPitch(ctx), kFullScreenWidth,
                       kFullScreenHeight);
  UnlockScreen(ctx);

  if (FreeMemBlock(ctx, picture_block) == 0) debug_log(ctx, kPicturesSourceText, 348);
  if (FreeMemBlock(ctx, table_block) == 0) debug_log(ctx, kPicturesSourceText, 354);
  return 1;
}

GUEST_BODY(ShowFullScreenPicture)(GuestContext& ctx, uint32_t caption) {
  call_guest<Stdcall, SetCursorFn>(ctx, ctx.read32(kSetCursorSlot), 0u);
  if (LoadFullScreenPicture(ctx, BuildDataPath(ctx, kPictureDirectory, kFullScreenPictureName)) == 0) {
    debug_log(ctx, kPicturesSourceText, 94);
    return 0;
  }
  GuestFrame frame(ctx);
  const uint32_t slot_word = frame.alloc(4);
  if (LoadFont(ctx, slot_word, BuildDataPath(ctx, kFontDirectory, kCaptionFontName), 15, 7, 1) == 0) {
    debug_log(ctx, kPicturesSourceText, 106);
    return 0;
  }
  const int32_t slot = ctx.read_i32(slot_word);
  const uint32_t screen = LockScreen(ctx);
  // A lock that failed gives no pixels: the caption would be drawn from
  // address 0.
  if (screen != 0) {
    SetFontTarget(ctx, slot, screen, GetScreenPitch(ctx));
    SetClipRectEdges(ctx, 0, 0, kFullScreenWidth, kFullScreenHeight);
    DrawFontText(ctx, slot, caption, 320, 65, 0u, 0xF79Eu, 0x632Cu, 0u, 0u, 1);
  }
  UnlockScreen(ctx);
  PresentFrame(ctx, 1u, 1u);
  if (FreeFont(ctx, slot) == 0) debug_log(ctx, kPicturesSourceText, 150);
  return 1;
}

GUEST_BODY(DrawTopUnitList)(GuestContext& ctx, int32_t x, int32_t y) {
  GuestFrame frame(ctx);
  const uint32_t line = frame.alloc(kLineSize);
  const uint32_t owner = frame.alloc(kOwnerSize);
  const uint32_t name = frame.alloc(kUnitNameSize);
  const int32_t font = GetMenuFont(ctx, 0);

  // Without the title text (no bank selected, or an empty slot) GetBankText
  // answers 0, which would be read from address 0: the title is then empty.
  const uint32_t title = GetBankText(ctx, kTopUnitTitleText);
  guest_wsprintf(ctx, line, texts::kFormatOneText, title != 0 ? title : texts::kEmptyText);
  DrawFontText(ctx, font, line, x, y, 0u, 0xFFFFu, 0x632Cu, 0u, 0u, 1);

  for (int32_t i = 0; i < kTopUnitCount; ++i) {
    const uint32_t unit = kTopUnitTable + kUnitRecordSize * static_cast<uint32_t>(i);
    const uint8_t ranking = ctx.read8(unit + kUnitCounter83);
    if (ctx.read8(unit + kUnitInUse) == 0 || ranking == 0) continue;
    const uint8_t player = ctx.read8(unit + kUnitOwner);
    uint32_t owner_text = player == kNoOwner ? kNoOwnerText : GetPlayerName(ctx, player);
    // An owner byte outside the players has no name (GetPlayerName answers
    // 0): the copy would read from address 0, so the unit is listed without
    // an owner.
    if (owner_text == 0) owner_text = texts::kEmptyText;
    copy_guest_text(ctx, owner, owner_text, kOwnerSize);
    // The name is copied within its field: a name without its terminator
    // would otherwise run on into the unit's other fields on the line.
    copy_guest_text(ctx, name, unit + kUnitName, kUnitNameSize);
    const bool has_owner =
        read_guest_bytes_until_nul(ctx, owner, kOwnerSize) != read_guest_bytes_until_nul(ctx, texts::kEmptyText, kOwnerSize);
    if (has_owner)
      guest_wsprintf(ctx, line, kTopUnitOwnerFormat, name, static_cast<uint32_t>(ranking), owner);
    else
      guest_wsprintf(ctx, line, kTopUnitPlainFormat, name, static_cast<uint32_t>(ranking));
    DrawFontText(ctx, font, line, x, y + 15 + 12 * i, 0u, 0xA514u, 0x528Au, 0u, 0u, 1);
  }
}

}  // namespace game::exe
