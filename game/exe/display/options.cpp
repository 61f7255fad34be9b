#include "exe/display/options.h"

#include <algorithm>
#include <initializer_list>

#include "exe/shell/data_paths.h"
#include "exe/display/display.h"
#include "exe/shell/files.h"
#include "exe/common/guest_text.h"
#include "exe/display/options_panel.h"
#include "exe/players/players.h"
#include "exe/shell/process.h"
#include "exe/shell/text_banks.h"

namespace game::exe {

namespace {

using CloseHandleFn = uint32_t(uint32_t handle);

uint32_t options_path(GuestContext& ctx) { return BuildDataPath(ctx, kOptionsDirectory, kOptionsFileName); }

int32_t word(GuestContext& ctx, int32_t n) { return ctx.read_i32(option_word(n)); }
void set_word(GuestContext& ctx, int32_t n, int32_t value) { ctx.write32(option_word(n), static_cast<uint32_t>(value)); }

bool close_handle(GuestContext& ctx, uint32_t handle) {
  return call_guest<Stdcall, CloseHandleFn>(ctx, ctx.read32(kCloseHandleSlot), handle) != 0;
}

// What a missing file gives, word by word.
constexpr int32_t kDefaultWords[kOptionWordCount] = {1, 25000, 0, -512, -512, -512, 0, 1, 2, 2, 3};

// A word's allowed values; an empty list allows anything (the reserved words).
struct WordRange {
  std::initializer_list<int32_t> values;
};
const WordRange kWordRanges[kOptionWordCount] = {
    {{1, -1}},
    {{0, 10000, 25000, 50000}},
    {{}},
    {{0, -512, -1024, -10000}},
    {{}},
    {{0, -512, -1024, -10000}},
    {{0, 1, 2}},
    {{0, 1}},
    {{1, 2, 3}},
    {{1, 2}},
    {{1, 2, 3}},
};

// The file is outside input: a word it gives that the options cannot take is
// put back to its default, and the name is kept terminated inside its field.
// The game keeps such a word, and its readers were written for the panel's
// values only: the stereo sign multiplies a pan that a wild sign takes past
// 32 bits, the volumes go to the sound device, which refuses a level outside
// its range, the panel shows no choice picture for a value it does not know,
// and the difficulty's switches only log one. The name is read as a text by
// the session screen.
void keep_record_in_range(GuestContext& ctx) {
  for (int32_t n = 0; n < kOptionWordCount; ++n) {
    const auto& allowed = kWordRanges[n].values;
    if (allowed.size() == 0) continue;
    if (std::find(allowed.begin(), allowed.end(), word(ctx, n)) == allowed.end()) set_word(ctx, n, kDefaultWords[n]);
  }
  ctx.write8(kOptionsName + kOptionsNameSize - 1, 0);
}

// Copies text 198 of bank 3 into the name, keeping the current bank.
void set_default_name(GuestContext& ctx) {
  const int32_t bank = GetTextBank(ctx);
  SelectTextBank(ctx, kDefaultNameBank);
  const uint32_t text = GetBankText(ctx, kDefaultNameText);
  // Without that text (no bank loaded) the name stays as it was rather than
  // being copied from address 0.
  if (text != 0) copy_guest_text(ctx, kOptionsName, text, kOptionsNameSize);
  if (bank != -1) SelectTextBank(ctx, bank);
}

}  // namespace

GUEST_BODY(GetOptionWord0)(GuestContext& ctx) { return word(ctx, kOptionStereoSign); }
GUEST_BODY(GetOptionWord3)(GuestContext& ctx) { return word(ctx, kOptionEffectVolume); }
GUEST_BODY(GetOptionWord5)(GuestContext& ctx) { return word(ctx, kOptionUnitVolume); }

GUEST_BODY(GetOptionWord6)(GuestContext& ctx) {
  if (CountActivePlayers(ctx) != 1 || IsMultiSideGame(ctx) != 0) {
    set_word(ctx, kOptionDifficulty, 1);
    return 1;
  }
  return word(ctx, kOptionDifficulty);
}

GUEST_BODY(GetOptionWord7)(GuestContext& ctx) { return word(ctx, kOptionWord7); }

GUEST_BODY(GetOptionWord8)(GuestContext& ctx) {
  return ctx.read_i32(kDisplayMode) == kDisplayGlide ? 2 : word(ctx, kOptionWord8);
}

GUEST_BODY(GetOptionWord9)(GuestContext& ctx) {
  return ctx.read_i32(kDisplayMode) == kDisplayGlide ? 2 : word(ctx, kOptionWord9);
}

GUEST_BODY(GetOptionWord10)(GuestContext& ctx) { return word(ctx, kOptionWord10); }

GUEST_BODY(SetOptionWord10)(GuestContext& ctx, int32_t value) {
  if (value >= 1 && value <= 3) set_word(ctx, kOptionWord10, value);
  return value;
}

GUEST_BODY(SaveOptionsFile)(GuestContext& ctx) {
  GuestFrame frame(ctx);
  const uint32_t handle = frame.alloc(4);
  if (OpenFileReadWrite(ctx, handle, options_path(ctx)) == 0) {
    debug_log(ctx, kOptionsSourceText, 453);
    return 0;
  }
  const uint32_t file = ctx.read32(handle);
  // A failed write or read still closes the file: the handle would otherwise
  // stay open, unshared, for the rest of the run, and the next save could
  // not open the file.
  if (FileWrite(ctx, file, kOptionsRecord, kOptionsRecordSize) == 0) {
    debug_log(ctx, kOptionsSourceText, 459);
    close_handle(ctx, file);
    return 0;
  }
  if (!close_handle(ctx, file)) {
    debug_log(ctx, kOptionsSourceText, 465);
    return 0;
  }
  return 1;
}

GUEST_BODY(LoadOptionsFile)(GuestContext& ctx) {
  GuestFrame frame(ctx);
  const uint32_t handle = frame.alloc(4);
  if (OpenFileReadPlain(ctx, handle, options_path(ctx)) == 0) {
    debug_log(ctx, kOptionsSourceText, 492);
    return 0;
  }
  const uint32_t file = ctx.read32(handle);
  if (FileRead(ctx, file, kOptionsRecord, kOptionsRecordSize) == 0) {
    debug_log(ctx, kOptionsSourceText, 498);
    // Closed here too, for the same reason as a failed save: the handle
    // would stay open and unshared, and the next save could not open the file.
    close_handle(ctx, file);
    return 0;
  }
  keep_record_in_range(ctx);
  if (!close_handle(ctx, file)) {
    debug_log(ctx, kOptionsSourceText, 504);
    return 0;
  }
  return 1;
}

bool start_options(GuestContext& ctx) {
  set_default_name(ctx);
  if (FileExistsPlain(ctx, options_path(ctx)) == 0) {
    for (int32_t n = 0; n < kOptionWordCount; ++n) set_word(ctx, n, kDefaultWords[n]);
    if (SaveOptionsFile(ctx) == 0) {
      debug_log(ctx, kOptionsSourceText, "options file not written");
      return false;
    }
    return true;
  }
  if (LoadOptionsFile(ctx) == 0) {
    debug_log(ctx, kOptionsSourceText, "options file not read");
    return false;
  }
  ToggleOptionB(ctx, kStepApply);
  return true;
}

}  // namespace game::exe
