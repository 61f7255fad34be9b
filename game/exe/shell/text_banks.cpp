#include "exe/shell/text_banks.h"

#include <string>

#include "exe/common/guest_format.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/shell/process.h"

namespace game::exe {

namespace {


bool is_bank(int32_t bank) { return bank >= 0 && bank < kTextBankCount; }
bool is_text_number(int32_t n) { return n >= 0 && n < kBankTextCount; }

// The current bank when it is loaded, else -1. Texts are read and stored only
// there: a freed bank's slots still point into its released storage.
int32_t loaded_current_bank(GuestContext& ctx) {
  const int32_t bank = ctx.read_i32(kCurrentTextBank);
  if (!is_bank(bank) || ctx.read32(text_bank(bank) + kBankLoaded) == 0) return -1;
  return bank;
}

// The start of the text that follows `at` in the bank's storage (the lowest
// text above it of any slot but `n`), or 0 when none does.
uint32_t following_text(GuestContext& ctx, int32_t bank, int32_t n, uint32_t at) {
  uint32_t next = 0;
  for (int32_t k = 0; k < kBankTextCount; ++k) {
    const uint32_t p = ctx.read32(bank_text_slot(bank, k));
    if (k != n && p > at && (next == 0 || p < next)) next = p;
  }
  return next;
}

}  // namespace

GUEST_BODY(LoadTextBank)(GuestContext& ctx, int32_t bank, uint32_t name) {
  if (!is_bank(bank)) {
    debug_log(ctx, "no such text bank", bank);
    return 0;
  }
  const uint32_t record = text_bank(bank);
  if (ctx.read32(record + kBankLoaded) == 1) {
    debug_log(ctx, "text bank already loaded", bank);
    return 0;
  }
  SelectTextBank(ctx, bank);

  GuestFrame frame(ctx);
  const uint32_t file_name = frame.alloc(kTextBankFileNameSize);
  const uint32_t handle = frame.alloc(4);
  const uint32_t size = frame.alloc(4);
  const uint32_t block = frame.alloc(4);
  const uint32_t script_block = frame.alloc(4);
  guest_sprintf(ctx, file_name, kTextBankFileFormat, GetLanguageName(ctx), name);

  if (OpenFileRead(ctx, handle, BuildDataPath(ctx, kTextDirectory, file_name)) == 0) {
    debug_log(ctx, "text bank file missing", bank);
    return 0;
  }
  const int32_t sized = FileSize(ctx, ctx.read32(handle), size);
  // The file is only sized here; it is closed whether or not that worked,
  // so that a failed size does not leave its handle open for the run.
  CloseFileHandle(ctx, ctx.read32(handle));
  if (sized == 0) {
    debug_log(ctx, "text bank file size", bank);
    return 0;
  }
  const uint32_t storage_size = ctx.read32(size);
  if (AllocMemBlock(ctx, block, storage_size, kTextBankStorageName) == 0) {
    debug_log(ctx, "no memory for text bank", bank);
    return 0;
  }
  const int32_t index = ctx.read_i32(block);
  const uint32_t storage = ctx.read32(memory_block_entry(index) + kBlockData);
  ctx.write32(record + kBankLoaded, 1);
  ctx.write32(record + kBankStorageSize, storage_size);
  ctx.write32(record + kBankStorage, storage);
  ctx.write32(record + kBankBlock, static_cast<uint32_t>(index));
  ctx.write32(record + kBankCursor, storage);
  guest_fill(ctx, record + kBankTexts, 0, 4 * kBankTextCount);

  // The file is a script whose set-text commands fill the current bank.
  if (LoadScriptFile(ctx, script_block, BuildDataPath(ctx, kTextDirectory, file_name)) == 0) {
    debug_log(ctx, "text bank script not loaded", bank);
    return 0;
  }
  const int32_t script = ctx.read_i32(script_block);
  if (RunScript(ctx, script) == 0) {
    debug_log(ctx, "text bank script failed", bank);
    // The script's block goes whatever became of its run: kept, it would
    // hold one of the table's 101 entries for the rest of the game, one more
    // at every failing load.
    FreeScriptBlock(ctx, script);
    return 0;
  }
  if (FreeScriptBlock(ctx, script) == 0) {
    debug_log(ctx, "text bank script not freed", bank);
    return 0;
  }
  return 1;
}

GUEST_BODY(FreeTextBank)(GuestContext& ctx, int32_t bank) {
  if (!is_bank(bank)) {
    debug_log(ctx, "no such text bank", bank);
    return 0;
  }
  const uint32_t record = text_bank(bank);
  if (ctx.read32(record + kBankLoaded) == 0) {
    debug_log(ctx, "text bank not loaded", bank);
    return 0;
  }
  ctx.write32(record + kBankLoaded, 0);
  if (ctx.read_i32(kCurrentTextBank) == bank) ctx.write32(kCurrentTextBank, 0xFFFFFFFFu);
  if (FreeMemBlock(ctx, ctx.read_i32(record + kBankBlock)) == 0) debug_log(ctx, "text bank storage not freed", bank);
  return 1;
}

// A new text goes to the cursor, which moves past it first. A replacement is
// written in place and must leave the byte before the text that follows it
// alone (that text's own zero in front of it): the copy stops after the byte
// before that one, as it always did for text n + 1, and now whichever slot's
// text follows, so no other text is overwritten. The storage's last text may
// grow up to the storage's end, the cursor moving behind it so that a later
// new text doesn't land on it. A copy that reaches the storage's end leaves
// its text ended by a zero in the storage's last byte: unterminated, the
// text would be read past the storage by whoever shows it.
GUEST_BODY(SetBankText)(GuestContext& ctx, int32_t n, uint32_t text) {
  const int32_t bank = loaded_current_bank(ctx);
  if (!is_text_number(n) || bank < 0) {
    debug_log(ctx, "text not stored", n);
    return 0;
  }
  const uint32_t record = text_bank(bank);
  const uint32_t storage = ctx.read32(record + kBankStorage);
  const uint32_t end = storage + ctx.read32(record + kBankStorageSize);
  uint32_t cursor = ctx.read32(record + kBankCursor);
  const uint32_t slot = bank_text_slot(bank, n);

  uint32_t at = ctx.read32(slot);
  uint32_t next_text = 0;
  if (at == 0) {
    // A full storage refuses the text before its slot is set: pointed at
    // the cursor there, the slot would hand out whatever lies behind the
    // storage as text n.
    if (cursor >= end) {
      debug_log(ctx, "text bank full", n);
      return 0;
    }
    // The text is measured only as far as the storage reaches (it may be
    // longer than the whole block); one that does not fit leaves the cursor
    // at the storage's end, where no later new text is taken either.
    const auto length = static_cast<uint32_t>(read_guest_bytes_until_nul(ctx, text, end - cursor).size());
    at = cursor;
    ctx.write32(slot, at);
    cursor = length + 1 >= end - cursor ? end : cursor + length + 1;
    ctx.write32(record + kBankCursor, cursor);
  } else {
    next_text = following_text(ctx, bank, n, at);
  }

  for (uint32_t i = 0;; ++i) {
    const uint32_t to = at + i;
    if (to >= end) {
      if (to > at) ctx.write8(to - 1, 0);
      debug_log(ctx, "text runs past the bank's storage", n);
      return 0;
    }
    const uint8_t c = ctx.read8(text + i);
    // Only an empty old text meets the next text's zero before its first
    // byte. Its zero may be written again there, since that changes nothing;
    // any other byte would run on into the text that follows.
    if (next_text != 0 && to >= next_text - 1 && c != 0) {
      debug_log(ctx, "text runs into the next text", n);
      return 0;
    }
    ctx.write8(to, c);
    if (next_text == 0 && to >= cursor) {
      cursor = to + 1;
      ctx.write32(record + kBankCursor, cursor);
    }
    if (next_text != 0 && to + 1 == next_text - 1) {
      debug_log(ctx, "text runs into the next text", n);
      return 0;
    }
    if (c == 0) return 1;
  }
}

GUEST_BODY(GetBankText)(GuestContext& ctx, int32_t n) {
  const int32_t bank = loaded_current_bank(ctx);
  if (!is_text_number(n) || bank < 0) {
    debug_log(ctx, "no such text", n);
    return 0;
  }
  return ctx.read32(bank_text_slot(bank, n));
}

GUEST_BODY(HasBankText)(GuestContext& ctx, int32_t n) {
  const int32_t bank = loaded_current_bank(ctx);
  if (!is_text_number(n) || bank < 0) return 0;
  return ctx.read32(bank_text_slot(bank, n)) != 0 ? 1 : 0;
}

GUEST_BODY(SelectTextBank)(GuestContext& ctx, int32_t bank) {
  if (!is_bank(bank)) {
    debug_log(ctx, "no such text bank", bank);
    return 0;
  }
  ctx.write32(kCurrentTextBank, static_cast<uint32_t>(bank));
  return 1;
}

GUEST_BODY(GetTextBank)(GuestContext& ctx) { return ctx.read_i32(kCurrentTextBank); }

}  // namespace game::exe
