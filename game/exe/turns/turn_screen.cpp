// The turn screen's life cycle: entering loads its text bank, background
// picture, gauge pictures and sounds and starts the next turn (unless one is
// pending); leaving releases them. The state block is saved and loaded raw.
#include <algorithm>

#include "exe/display/bitmaps.h"
#include "exe/display/display.h"
#include "exe/display/message_lines.h"
#include "exe/display/mouse.h"
#include "exe/display/options.h"
#include "exe/display/palette.h"
#include "exe/mission/mission.h"
#include "exe/players/players.h"
#include "exe/screens/screens.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/files.h"
#include "exe/shell/frame.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/sound.h"
#include "exe/shell/text_banks.h"
#include "exe/turns/network.h"
#include "exe/screens/ingame_controls.h"
#include "exe/turns/turns.h"

namespace game::exe {

namespace {

// Matches the room the state block reserves for the gauge palette: 0x522a08 plus 1028 is 0x522e0c,
// where the next field starts.
constexpr uint32_t kPaletteRecordSize = 1028;
constexpr int32_t kSoundCategory = 2;
constexpr int32_t kNoIndex = -1;
constexpr uint32_t kPictureRowBytes = 640;

// The memory-block and sound-slot words that a visit fills and the leave
// routine releases.
constexpr uint32_t kVisitBlocks[] = {kTurnPictureBlock, kTurnPictureColourBlock, kTurnGaugePictureBlock,
                                     kTurnGaugeColourBlock};
// Log line numbers, paired by position with kVisitBlocks: entry 0 (445) belongs to the picture
// block, entry 3 (463) to the gauge colours. Reorder both arrays together.
constexpr int kVisitBlockLines[] = {445, 451, 457, 463};

// The state words hold block indices, not addresses, so the data address is looked up in the
// block's table entry at each use. The index must be that of an allocated block; -1 is not checked
// here.
uint32_t block_data(GuestContext& ctx, int32_t index) {
  return ctx.read32(memory_block_entry(index) + kBlockData);
}

// Always returns false, so a caller can log and give up in one statement.
bool fail(GuestContext& ctx, int line) {
  debug_log(ctx, line, kTurnSourceFile);
  return false;
}

// Builds the 16-bit colour table first, then expands the 8-bit background through it into the
// picture buffer. The picture block must already be allocated. The colour table stays loaded
// because LoadTurnPictures uses it again later in the visit.
bool load_background(GuestContext& ctx) {
  GuestFrame frame(ctx);
  const uint32_t palette = frame.alloc(kPaletteRecordSize);
  if (LoadBitmapPalette(ctx, BuildDataPath(ctx, 0, kPaletteFileName), palette, 0, 255) == 0) return fail(ctx, 224);
  if (BuildPalette16(ctx, palette, kTurnPictureColourBlock, IsRgb565(ctx)) == 0) {
    debug_log(ctx, 232, kTurnSourceFile);
    return fail(ctx, 233);
  }
  // AllocMemBlock delivers the new index through a guest address, so the result needs a word in
  // guest memory rather than a C++ local.
  const uint32_t temporary = frame.alloc(4);
  if (AllocMemBlock(ctx, temporary, kTurnBackgroundPixels, kTurnTemporaryBlockName) == 0) return fail(ctx, 243);
  const int32_t t = ctx.read_i32(temporary);
  if (LoadBitmapPixels(ctx, BuildDataPath(ctx, 0, kBackgroundFileName), block_data(ctx, t)) == 0) return fail(ctx, 251);
  // One byte per pixel becomes two: 307,200 bytes are read and 614,400 written, which is why the
  // picture buffer has that minimum size.
  ExpandPixels8To16(ctx, block_data(ctx, t), block_data(ctx, ctx.read_i32(kTurnPictureBlock)),
                    block_data(ctx, ctx.read_i32(kTurnPictureColourBlock)), kTurnBackgroundPixels);
  // The picture is complete by now, so a failed release is logged but does not fail the entry.
  if (FreeMemBlock(ctx, t) == 0) fail(ctx, 267);
  return true;
}

// The caller passes its own log line, so the log tells which of the two sounds failed.
bool load_sound(GuestContext& ctx, uint32_t slot, uint32_t file, int line) {
  if (LoadSoundSlot(ctx, slot, BuildDataPath(ctx, 8, file), kSoundCategory, GetOptionWord3(ctx), -1) == 0)
    return fail(ctx, line);
  return true;
}

// Runs the steps in order and stops at the first failure without undoing the earlier ones.
// Whatever they stored in the visit's words stays there for LeaveTurnScreen to release.
bool enter(GuestContext& ctx) {
  // Indices of an earlier visit or of a loaded game are not this visit's:
  // when a step below fails, the leave routine would otherwise free through
  // them blocks and sounds that now belong to someone else.
  for (uint32_t word : kVisitBlocks) ctx.write32(word, static_cast<uint32_t>(kNoIndex));
  ctx.write32(kTurnSoundSlot, static_cast<uint32_t>(kNoIndex));
  ctx.write32(kNextTurnSoundSlot, static_cast<uint32_t>(kNoIndex));

  if (LoadTextBank(ctx, 0, kTurnTextBankFile) == 0) return fail(ctx, 189);
  ClearMessageLines(ctx);
  // Parameter 2 is the bytes per pixel and parameter 4 the pixels per row, so 640 pixels of 2
  // bytes give a pitch of 1280.
  const int32_t pitch = GetDisplayParam(ctx, 2) * GetDisplayParam(ctx, 4);
  const int32_t height = GetDisplayParam(ctx, 3);
  // The background is always expanded to 640 x 480 pixels of 2 bytes, also
  // on a display of 1 byte per pixel: the buffer is never smaller than that.
  const uint32_t size = std::max(static_cast<uint32_t>(pitch) * static_cast<uint32_t>(height), 2 * kTurnBackgroundPixels);
  if (AllocMemBlock(ctx, kTurnPictureBlock, size, kTurnPictureBlockName) == 0) return fail(ctx, 208);
  // Records the pitch in the block's entry, from where LoadTurnPictures reads it to step through
  // the rows.
  SetMemBlockInfo(ctx, ctx.read_i32(kTurnPictureBlock), pitch, height, pitch);
  if (!load_background(ctx)) return false;

  const int32_t full[] = {0, 0, kTurnViewWidth, kTurnViewHeight};
  const int32_t view[] = {kTurnViewX, kTurnViewY, kTurnViewWidth, kTurnViewHeight};
  // Each rectangle is four consecutive words, x, y, width and height, so i = 2 writes the width
  // 520 at offset 8 of both.
  for (uint32_t i = 0; i < 4; ++i) {
    ctx.write32(kTurnFullViewRect + 4 * i, static_cast<uint32_t>(full[i]));
    ctx.write32(kTurnViewRect + 4 * i, static_cast<uint32_t>(view[i]));
  }
  if (ReadFileToBlock(ctx, BuildDataPath(ctx, 4, kTurnGaugeFile), kTurnGaugePictureBlock) == 0) return fail(ctx, 289);
  if (LoadBitmapPalette(ctx, BuildDataPath(ctx, 0, kTurnGaugePaletteFile), kTurnGaugePalette, 0, 255) == 0)
    return fail(ctx, 299);
  ResetFrameTimer(ctx);
  BuildPalette16(ctx, kTurnGaugePalette, kTurnGaugeColourBlock, IsRgb565(ctx));
  if (!load_sound(ctx, kTurnSoundSlot, kTurnSoundFile, 323)) return false;
  if (!load_sound(ctx, kNextTurnSoundSlot, kNextTurnSoundFile, 331)) return false;
  ctx.write32(kTurnGaugeShown, 0);
  if (LoadMission(ctx, GetGameMode(ctx) == 1 ? 0 : 3) == 0) return fail(ctx, 358);
  SetCursorVisible(ctx, 0);
  InitViewCameras(ctx);
  ResetMouseButtons(ctx);
  // This comes after all the loading because both branches rely on it: LoadTurnPictures needs the
  // picture and colour blocks, and BeginNextTurn may call it too and may play the next-turn sound.
  // A pending turn only gets phase 0 and a fresh view; the turn is not advanced again.
  if (GetNextTurnPending(ctx) != 0) {
    SetTurnPhase(ctx, 0);
    LoadTurnPictures(ctx);
  } else if (BeginNextTurn(ctx) == 0) {
    return fail(ctx, 398);
  }
  SetOrderPhase(ctx, 1);
  return true;
}

}  // namespace

GUEST_BODY(EnterTurnScreen)(GuestContext& ctx) { return enter(ctx) ? 1 : 0; }

// Returns 1 even when a release fails; failures are only logged, so the remaining resources still
// get their turn.
GUEST_BODY(LeaveTurnScreen)(GuestContext& ctx) {
  // Only what this visit loaded is released, and once: a visit that failed
  // part-way left -1 in the words it never filled, and a second leave must
  // not free blocks that were handed out again since.
  if (FreeSoundSlot(ctx, ctx.read_i32(kTurnSoundSlot)) == 0) debug_log(ctx, 432, kTurnSourceFile);
  if (FreeSoundSlot(ctx, ctx.read_i32(kNextTurnSoundSlot)) == 0) debug_log(ctx, 433, kTurnSourceFile);
  if (FreeTextBank(ctx, 0) == 0) debug_log(ctx, 439, kTurnSourceFile);
  for (uint32_t i = 0; i < 4; ++i) {
    const int32_t index = ctx.read_i32(kVisitBlocks[i]);
    // An index of -1 is logged like a failed release, but never reaches FreeMemBlock.
    if (index == kNoIndex || FreeMemBlock(ctx, index) == 0) debug_log(ctx, kVisitBlockLines[i], kTurnSourceFile);
    ctx.write32(kVisitBlocks[i], static_cast<uint32_t>(kNoIndex));
  }
  ctx.write32(kTurnSoundSlot, static_cast<uint32_t>(kNoIndex));
  ctx.write32(kNextTurnSoundSlot, static_cast<uint32_t>(kNoIndex));
  return 1;
}

// The 1,100 bytes run from the active flag to the gauge-shown word, so the visit's block indices
// and sound slots are saved along with the phase and the rectangles.
GUEST_BODY(SaveTurnScreenState)(GuestContext& ctx, uint32_t handle) {
  if (FileWrite(ctx, handle, kTurnScreenState, kTurnScreenStateSize) == 0) {
    debug_log(ctx, 2294, kTurnSourceFile);
    return 0;
  }
  return 1;
}

// Overwrites the whole block, including indices that were valid only in the session that saved
// them. Entering the screen resets those words to -1 before loading its own.
GUEST_BODY(LoadTurnScreenState)(GuestContext& ctx, uint32_t handle) {
  if (FileRead(ctx, handle, kTurnScreenState, kTurnScreenStateSize) == 0) {
    debug_log(ctx, 2325, kTurnSourceFile);
    return 0;
  }
  return 1;
}

// The flag is the first word of the state block. While it is 0, BeginNextTurn treats the next turn
// as the mission's first: it resets the mission state, may split the balance, and sets the flag
// itself.
GUEST_BODY(SetTurnScreenActive)(GuestContext& ctx) { ctx.write32(kTurnScreenState, 1); }
GUEST_BODY(ClearTurnScreenActive)(GuestContext& ctx) { ctx.write32(kTurnScreenState, 0); }

GUEST_BODY(SetTurnPhase)(GuestContext& ctx, int32_t phase) {
  // Stored without a range check; the phases in use are 0 to 6.
  ctx.write32(kTurnPhase, static_cast<uint32_t>(phase));
  return phase;
}

GUEST_BODY(GetTurnPhase)(GuestContext& ctx) { return ctx.read_i32(kTurnPhase); }

// Reads the background file again and expands only the view area, leaving the frame around it
// untouched. The picture and colour blocks must still be loaded from entering the screen.
GUEST_BODY(LoadTurnPictures)(GuestContext& ctx) {
  GuestFrame frame(ctx);
  const uint32_t temporary = frame.alloc(4);
  if (AllocMemBlock(ctx, temporary, kTurnBackgroundPixels, kTurnTemporaryBlockName) == 0) {
    debug_log(ctx, 0x4bf090u, 3532, kTurnSourceFile);
    return 0;
  }
  const int32_t t = ctx.read_i32(temporary);
  if (LoadBitmapPixels(ctx, BuildDataPath(ctx, 0, kBackgroundFileName), block_data(ctx, t)) == 0) {
    debug_log(ctx, 0x4c1a00u, 3540, kTurnSourceFile);
    // The temporary block is known only to this call, so it has to be freed before returning
    // early.
    FreeMemBlock(ctx, t);
    return 0;
  }
  SetMemBlockInfo(ctx, t, 640, 480, 640);
  const int32_t picture = ctx.read_i32(kTurnPictureBlock);
  const int32_t row = ctx.read_i32(memory_block_entry(picture) + kBlockPitch);
  // The two sides step differently. The source has 1 byte per pixel and rows of 640, so the view
  // starts at 34 * 640 + 60 = 21,820. The target uses the buffer's own pitch and the display's
  // pixel size: with a pitch of 1280 and 2 bytes per pixel it starts at 34 * 1280 + 120 = 43,640.
  ExpandPixelRect8To16(ctx, block_data(ctx, t) + kTurnViewY * kPictureRowBytes + kTurnViewX,
                       block_data(ctx, picture) + static_cast<uint32_t>(kTurnViewY * row) +
                           static_cast<uint32_t>(kTurnViewX * GetDisplayParam(ctx, 2)),
                       block_data(ctx, ctx.read_i32(kTurnPictureColourBlock)), static_cast<int32_t>(kPictureRowBytes),
                       row, kTurnViewWidth, kTurnViewHeight);
  if (FreeMemBlock(ctx, t) == 0) debug_log(ctx, 0x4bfbe8u, 3564, kTurnSourceFile);
  return 1;
}

// ---- computer player state ----

GUEST_BODY(InitComputerPlayer)(GuestContext& ctx, int32_t value) {
  ctx.write32(kComputerPlayerFlag, static_cast<uint32_t>(value));
  return value;
}

GUEST_BODY(GetComputerPlayerFlag)(GuestContext& ctx) { return ctx.read_i32(kComputerPlayerFlag); }

GUEST_BODY(SetComputerPlayerBusy)(GuestContext& ctx, int32_t value) {
  ctx.write32(kComputerPlayerBusy, static_cast<uint32_t>(value));
  return value;
}

GUEST_BODY(ResetComputerPlayer)(GuestContext& ctx) {
  // Marks the slots empty without freeing them. Sounds still held must go through
  // FreeComputerPlayerSounds first, or their slot numbers are lost.
  for (int32_t i = 0; i < kComputerSoundSlotCount; ++i) ctx.write32(kComputerSoundSlots + 4 * i, 0xffffffffu);
  return 1;
}

GUEST_BODY(FreeComputerPlayerSounds)(GuestContext& ctx) {
  for (int32_t i = 0; i < kComputerSoundSlotCount; ++i) {
    const uint32_t word = kComputerSoundSlots + 4 * static_cast<uint32_t>(i);
    const int32_t slot = ctx.read_i32(word);
    // Empty slots are skipped, so a repeated call does nothing and logs nothing.
    if (slot == -1) continue;
    if (FreeSoundSlot(ctx, slot) == 0) debug_log(ctx, kComputerSoundNotFreedText, 207, kComputerSoundsSourceFile);
    // Cleared even when the release failed, so a slot is never tried twice.
    ctx.write32(word, 0xffffffffu);
  }
  return 1;
}

GUEST_BODY(ShutdownComputerPlayer)(GuestContext& ctx) {
  // The result is not looked at because FreeComputerPlayerSounds always returns 1.
  FreeComputerPlayerSounds(ctx);
  return 1;
}

}  // namespace game::exe
