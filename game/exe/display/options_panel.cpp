/*
 * Draws a strip of eight option controls and its hint text, and turns mouse clicks on it into
 * changes of the option words. A click goes from HandleOptionsPanel through HitTestOptionsPanel
 * and two case tables to one toggle routine, which rewrites its word in the options record and,
 * where the option has an immediate effect, passes it to the sound slots, the mixer or the cursor.
 * The drawing routines hold no state: they read the same words and the mouse position again on
 * each call. InitOptionsPanel must have succeeded first, since clicks and drawing use the sound
 * slot and blocks it fills.
 */
#include "exe/display/options_panel.h"

#include <initializer_list>
#include <optional>

#include "exe/common/window_messages.h"
#include "exe/display/bitmaps.h"
#include "exe/display/blitter.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/data_paths.h"
#include "exe/display/display.h"
#include "exe/display/fonts.h"
#include "exe/common/guest_text.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/memory_blocks.h"
#include "exe/display/mouse.h"
#include "exe/display/options.h"
#include "exe/display/palette.h"
#include "exe/display/primitives.h"
#include "exe/screens/screens.h"
#include "exe/shell/sound.h"
#include "exe/shell/text_banks.h"

namespace game::exe {

namespace {

using MixerCloseFn = uint32_t(uint32_t mixer);

constexpr int32_t kClickSoundDirectory = 8;
constexpr int32_t kPanelPictureDirectory = 4;
constexpr int32_t kPanelPaletteDirectory = 0;
// The click sound is loaded under this category too, so its volume follows word 3 along with the
// other effects.
constexpr int32_t kEffectCategory = 2;
constexpr int32_t kHintBank = 3;
constexpr uint32_t kHintBufferSize = 132;
constexpr int32_t kScreenWidth = 640;
constexpr int32_t kScreenHeight = 480;
constexpr int32_t kInGameScreen = 3;

// Nothing keeps a copy of a word: what set_word stores is what the next read returns, so a toggle
// can store first and then apply the stored value.
int32_t word(GuestContext& ctx, int32_t n) { return ctx.read_i32(option_word(n)); }
void set_word(GuestContext& ctx, int32_t n, int32_t value) { ctx.write32(option_word(n), static_cast<uint32_t>(value)); }

// `index_word` is the address of a word holding a block index, not the index itself; the index
// leads to the block's entry, and the entry to its data.
uint32_t block_data(GuestContext& ctx, uint32_t index_word) {
  return ctx.read32(memory_block_entry(ctx.read_i32(index_word)) + kBlockData);
}

// A click that fails to play is only logged; the option step that asked for it still goes ahead.
void click(GuestContext& ctx) {
  if (PlaySoundSlot(ctx, ctx.read_i32(kClickSoundSlot), 0) == 0) debug_log(ctx, kOptionsSourceText, "click");
}

// Steps `value` along a cycle: forward to the next entry, backward to the
// one before. A value not in the cycle, or another direction, stays.
template <size_t N>
int32_t step_cycle(int32_t value, const int32_t (&cycle)[N], uint8_t direction) {
  for (size_t i = 0; i < N; ++i) {
    if (cycle[i] != value) continue;
    if (direction == kStepForward) return cycle[(i + 1) % N];
    // Adding N - 1 keeps the unsigned index from dropping below 0: from entry 0 of 4, (0 + 3) % 4
    // gives entry 3, the last one.
    if (direction == kStepBackward) return cycle[(i + N - 1) % N];
    return value;
  }
  return value;
}

// The word 3 volume to every loaded sound of the effect category.
void apply_effect_volume(GuestContext& ctx, int line) {
  // A slot that refuses the volume is logged and the loop goes on to the next. `line` comes from
  // the caller, so the log tells which toggle was at work.
  for (int32_t slot = 0; slot < kPlayableSoundSlots; ++slot) {
    if (GetSoundSlotCategory(ctx, slot) != kEffectCategory) continue;
    if (SetSoundSlotControl(ctx, kSoundControlVolume, slot, word(ctx, kOptionEffectVolume)) == 0)
      debug_log(ctx, kOptionsSourceText, line);
  }
}

bool sound_off(GuestContext& ctx) { return GetSoundState(ctx) == kSoundNotStarted; }
bool engine_display(GuestContext& ctx) { return GetDisplayMode(ctx) == kDisplayGlide; }

// Runs the step case the image's tables name; the control index it reports.
int32_t run_step_case(GuestContext& ctx, uint32_t target) {
  // The targets are code addresses taken from the image's tables and serve here only as case
  // labels. The number returned is the control's place in the strip, not its word: ToggleOptionE
  // changes word 3 and reports control 2.
  switch (target) {
    case 0x46056e: SetMusicVolumeOption(ctx, kStepForward); return 1;
    case 0x460582: ToggleOptionE(ctx, kStepForward); return 2;
    case 0x460596: ToggleOptionB(ctx, kStepForward); return 4;
    case 0x4605aa: ToggleOptionC(ctx, kStepForward); return 6;
    case 0x4605be: ToggleOptionF(ctx, kStepForward); return 3;
    case 0x4605d2: ToggleOptionA(ctx, kStepForward); return 7;
    case 0x46061a: SetMusicVolumeOption(ctx, kStepBackward); return 1;
    case 0x46062e: ToggleOptionE(ctx, kStepBackward); return 2;
    case 0x460651: ToggleOptionB(ctx, kStepBackward); return 4;
    case 0x460665: ToggleOptionC(ctx, kStepBackward); return 6;
    case 0x460679: ToggleOptionF(ctx, kStepBackward); return 3;
    case 0x46068d: ToggleOptionA(ctx, kStepBackward); return 7;
    case 0x46060b: ToggleSoundOption(ctx); return 0;
    case 0x460642: ToggleOptionD(ctx); return 5;
    default: bad_jump_target(HandleOptionsPanel.address, target);
  }
}

// The frame control k shows for its word; nothing for a value it has no
// frame for.
std::optional<uint32_t> control_frame(GuestContext& ctx, int32_t k) {
  struct Frame {
    int32_t value;
    uint32_t frame;
  };
  auto pick = [](int32_t value, std::initializer_list<Frame> frames) -> std::optional<uint32_t> {
    for (const Frame& f : frames)
      if (f.value == value) return f.frame;
    return std::nullopt;
  };
  // Control numbers and word numbers differ: controls 2 to 7 show words 3, 5, 8, 7, 9 and 6. This
  // order must agree with the indices run_step_case reports.
  switch (k) {
    case 0: return pick(word(ctx, kOptionStereoSign), {{1, 6}, {-1, 7}});
    case 1: return pick(word(ctx, kOptionMusicVolume), {{0, 2}, {10000, 3}, {25000, 4}, {50000, 5}});
    case 2: return pick(word(ctx, kOptionEffectVolume), {{-10000, 8}, {-1024, 9}, {-512, 10}, {0, 11}});
    case 3: return pick(word(ctx, kOptionUnitVolume), {{-10000, 19}, {-1024, 20}, {-512, 21}, {0, 22}});
    case 4: return pick(word(ctx, kOptionWord8), {{1, 12}, {2, 13}, {3, 14}});
    case 5: return pick(word(ctx, kOptionWord7), {{1, 15}, {0, 16}});
    case 6: return pick(word(ctx, kOptionWord9), {{1, 17}, {2, 18}});
    default: return pick(word(ctx, kOptionDifficulty), {{0, 23}, {1, 24}, {2, 25}});
  }
}

// Decides only whether the disabled frame is drawn over a control. The toggles behind controls 4,
// 6 and 7 make their own test of the display mode or screen state.
bool control_disabled(GuestContext& ctx, int32_t k) {
  switch (k) {
    case 1:
    case 2:
    case 3: return sound_off(ctx);
    case 4:
    case 6: return engine_display(ctx);
    case 7: return GetScreenState(ctx) == kInGameScreen;
    default: return false;
  }
}

// The hint text number of control k from the image's table.
int32_t hint_text(GuestContext& ctx, int32_t k) {
  // The table has entries for controls 0..7 only, so the caller must rule out the empty bands
  // first.
  const uint32_t target = jump_table_target(ctx, kOptionsHintCases, static_cast<uint32_t>(k));
  switch (target) {
    case 0x460d8b: return 50;
    case 0x460d8f: return 51;
    case 0x460d93: return 52;
    case 0x460d97: return 54;
    case 0x460d9b: return 55;
    case 0x460d9f: return 56;
    case 0x460da3: return 57;
    case 0x460da7: return 58;
    default: bad_jump_target(DrawOptionsHint.address, target);
  }
}

}  // namespace

GUEST_BODY(InitOptionsPanel)(GuestContext& ctx) {
  // The sound is loaded before the options are, with whatever word 3 holds at this point; the
  // ToggleOptionE call at the end gives it the volume from the loaded record.
  if (LoadSoundSlot(ctx, kClickSoundSlot, BuildDataPath(ctx, kClickSoundDirectory, kClickSoundName),
                    kEffectCategory, word(ctx, kOptionEffectVolume), -1) == 0) {
    debug_log(ctx, kOptionsSourceText, 246);
    return 0;
  }
  if (ReadFileToBlock(ctx, BuildDataPath(ctx, kPanelPictureDirectory, kOptionsPictureName), kOptionsPictureBlock) ==
      0) {
    debug_log(ctx, kOptionsSourceText, 256);
    return 0;
  }
  if (LoadBitmapPalette(ctx, BuildDataPath(ctx, kPanelPaletteDirectory, kOptionsPaletteName), kOptionsPanelPalette,
                        0, 255) == 0) {
    debug_log(ctx, kOptionsSourceText, 266);
    return 0;
  }
  // The 16-bit table must match the screen's pixel layout. Its block index goes to
  // kOptionsPaletteBlock, where DrawOptionsPanel finds it.
  BuildPalette16(ctx, kOptionsPanelPalette, kOptionsPaletteBlock, ctx.read_i32(kDisplayPixelLayout));
  if (!start_options(ctx)) return 0;
  // kStepApply matches neither step direction, so both words keep their loaded values and are only
  // handed to the mixer and the sound slots. This has to follow start_options, which fills the
  // record.
  SetMusicVolumeOption(ctx, kStepApply);
  ToggleOptionE(ctx, kStepApply);
  return 1;
}

GUEST_BODY(FreeOptionsPanel)(GuestContext& ctx) {
  // Each release is tried even if the one before it failed; failures are logged and do not change
  // the answer.
  if (FreeSoundSlot(ctx, ctx.read_i32(kClickSoundSlot)) == 0) debug_log(ctx, kOptionsSourceText, 414);
  if (FreeMemBlock(ctx, ctx.read_i32(kOptionsPictureBlock)) == 0) debug_log(ctx, kOptionsSourceText, 420);
  if (FreeMemBlock(ctx, ctx.read_i32(kOptionsPaletteBlock)) == 0) debug_log(ctx, kOptionsSourceText, 426);
  return 1;
}

GUEST_BODY(HandleOptionsPanel)(GuestContext& ctx, uint32_t message, uint32_t, uint32_t, uint32_t result) {
  // Written before any test, so each early return below leaves -1, meaning no control was stepped.
  ctx.write32(result, static_cast<uint32_t>(-1));
  const uint32_t code = message & 0xFFFF;
  if (code < wm::kWmLButtonDown || code > wm::kWmRButtonDblClk) return 0;
  // The range test above keeps the index within the table's six entries: message 0x204 gives index
  // 3.
  const uint32_t message_case = jump_table_target(ctx, kOptionsMessageCases, code - wm::kWmLButtonDown);
  uint32_t step_table;
  switch (message_case) {
    case 0x460549: step_table = kOptionsForwardCases; break;
    case 0x4605e6: step_table = kOptionsBackwardCases; break;
    case 0x46069d: return 0;
    default: bad_jump_target(HandleOptionsPanel.address, message_case);
  }
  if (GetMouseY(ctx) < kOptionsStripTop) return 0;
  const int32_t k = HitTestOptionsPanel(ctx);
  // Bands 8..17 lie in the strip but carry no control. At x = 300 the band is (300 - 6) / 35 = 8,
  // which stops here instead of reading past the eight-entry step table.
  if (k == -1 || k >= kOptionsControlCount) return 0;
  const int32_t control = run_step_case(ctx, jump_table_target(ctx, step_table, static_cast<uint32_t>(k)));
  ctx.write32(result, static_cast<uint32_t>(control));
  return 0;
}

GUEST_BODY(HitTestOptionsPanel)(GuestContext& ctx) {
  if (GetMouseY(ctx) < kOptionsStripTop) return -1;
  const int32_t x = GetMouseX(ctx);
  if (x <= 10 || x > 629) return -1;
  // Bands are 35 pixels wide and start 4 pixels left of the picture: x = 41..75 is band 1, whose
  // picture is drawn at 45. Band 0 is cut short by the edge test and covers 11..40; x = 629 gives
  // 17.
  return (x - 6) / 35;
}

GUEST_BODY(ToggleSoundOption)(GuestContext& ctx) {
  // Any value other than 1 becomes 1, so the word is 1 or -1 afterwards whatever it held before.
  set_word(ctx, kOptionStereoSign, word(ctx, kOptionStereoSign) == 1 ? -1 : 1);
  const int32_t slot = ctx.read_i32(kClickSoundSlot);
  // The pan, 1000 or -1000, is set before the sound is played, so the click itself is heard at the
  // new setting.
  if (SetSoundSlotControl(ctx, kSoundControlPan, slot, word(ctx, kOptionStereoSign) * 1000) == 0)
    debug_log(ctx, kOptionsSourceText, 1252);
  if (PlaySoundSlot(ctx, slot, 0) == 0) debug_log(ctx, kOptionsSourceText, 1253);
}

GUEST_BODY(SetMusicVolumeOption)(GuestContext& ctx, uint8_t direction) {
  click(ctx);
  static constexpr int32_t kCycle[] = {0, 50000, 25000, 10000};
  // Forward runs 0, 50000, 25000, 10000 and back to 0. The word is stored before the mixer is
  // opened, so the choice stands even when no mixer can be had.
  set_word(ctx, kOptionMusicVolume, step_cycle(word(ctx, kOptionMusicVolume), kCycle, direction));
  if (OpenVolumeMixer(ctx) == 0) return;
  if (SetMixerVolume(ctx, static_cast<uint32_t>(word(ctx, kOptionMusicVolume))) == 0) {
    debug_log(ctx, kOptionsSourceText, 1347);
    return;
  }
  // Once the volume is set the mixer is closed again, and both words are cleared so that no closed
  // handle is left in kMixerHandle.
  if (ctx.read32(kMixerReady) != 0) {
    const uint32_t mixer = ctx.read32(kMixerHandle);
    if (mixer != 0) call_guest<Stdcall, MixerCloseFn>(ctx, ctx.read32(kMixerCloseSlot), mixer);
    ctx.write32(kMixerHandle, 0);
    ctx.write32(kMixerReady, 0);
  }
}

GUEST_BODY(ToggleOptionE)(GuestContext& ctx, uint8_t direction) {
  // Played before the step, so the click starts at the old volume.
  click(ctx);
  static constexpr int32_t kCycle[] = {0, -512, -1024, -10000};
  set_word(ctx, kOptionEffectVolume, step_cycle(word(ctx, kOptionEffectVolume), kCycle, direction));
  apply_effect_volume(ctx, 1442);
}

GUEST_BODY(ToggleOptionF)(GuestContext& ctx, uint8_t direction) {
  click(ctx);
  // Both directions go the same way round.
  static constexpr int32_t kCycle[] = {0, -10000, -1024, -512};
  // From 0, either direction gives -10000, then -1024, -512 and 0 again. kStepApply passes through
  // unchanged and leaves the word as it is.
  const uint8_t way = direction == kStepBackward ? kStepForward : direction;
  set_word(ctx, kOptionUnitVolume, step_cycle(word(ctx, kOptionUnitVolume), kCycle, way));
  // The unit-sound volume takes effect when a unit sound is next loaded.
  apply_effect_volume(ctx, 1537);
}

GUEST_BODY(ToggleOptionB)(GuestContext& ctx, uint8_t direction) {
  // In the Glide display the word is held at 2: no click, no step, and the cursor flag is not
  // touched.
  if (engine_display(ctx)) {
    set_word(ctx, kOptionWord8, 2);
    return;
  }
  // kStepApply stays silent here, yet still goes on to set the cursor flag from the stored word.
  if (direction == kStepForward || direction == kStepBackward) click(ctx);
  static constexpr int32_t kCycle[] = {1, 3, 2};
  set_word(ctx, kOptionWord8, step_cycle(word(ctx, kOptionWord8), kCycle, direction));
  const int32_t value = word(ctx, kOptionWord8);
  // Forward from 1 gives 3 and turns the system cursor on; the next step gives 2 and turns it off.
  // A value outside 1..3 leaves the flag as it was.
  if (value == 3)
    SetSystemCursorFlag(ctx, 1);
  else if (value == 1 || value == 2)
    SetSystemCursorFlag(ctx, 0);
}

GUEST_BODY(ToggleOptionC)(GuestContext& ctx, uint8_t direction) {
  if (engine_display(ctx)) {
    set_word(ctx, kOptionWord9, 2);
    return;
  }
  // There is nothing to apply for this word beyond storing it, so kStepApply ends here. With two
  // entries in the cycle, both directions give the same result.
  if (direction != kStepForward && direction != kStepBackward) return;
  click(ctx);
  static constexpr int32_t kCycle[] = {1, 2};
  set_word(ctx, kOptionWord9, step_cycle(word(ctx, kOptionWord9), kCycle, direction));
}

GUEST_BODY(ToggleOptionD)(GuestContext& ctx) {
  click(ctx);
  set_word(ctx, kOptionWord7, word(ctx, kOptionWord7) == 1 ? 0 : 1);
}

GUEST_BODY(ToggleOptionA)(GuestContext& ctx, uint8_t direction) {
  // The difficulty is fixed in this screen state; returning before the click keeps the refused
  // step silent.
  if (GetScreenState(ctx) == kInGameScreen) return;
  click(ctx);
  // Forward goes 0, 2, 1 and back to 0; backward goes 0, 1, 2.
  static constexpr int32_t kCycle[] = {0, 2, 1};
  set_word(ctx, kOptionDifficulty, step_cycle(word(ctx, kOptionDifficulty), kCycle, direction));
}

GUEST_BODY(DrawOptionsPanel)(GuestContext& ctx, uint32_t pixels, int32_t pitch) {
  if (GetMouseY(ctx) < kOptionsStripTop) return;
  // The palette and clip rectangle are set on each draw, ahead of the blits that depend on them.
  SetBlitPalette(ctx, block_data(ctx, kOptionsPaletteBlock));
  SetClipRectEdges(ctx, 0, 0, kScreenWidth, kScreenHeight);
  const uint32_t set = block_data(ctx, kOptionsPictureBlock);
  // A value with no frame of its own shows the frame drawn before it.
  std::optional<uint32_t> frame;
  for (int32_t k = 0; k < kOptionsControlCount; ++k) {
    const int32_t x = 10 + 35 * k;
    // Until some control has matched a frame nothing is drawn, so an unlisted word 0 leaves the
    // first place without a picture, while an unlisted word 8 makes control 4 repeat control 3's
    // frame.
    if (auto own = control_frame(ctx, k)) frame = own;
    if (frame) BlitClipped(ctx, set, *frame, pixels, pitch, x, kOptionsStripTop);
    // Drawn after the control's own frame and at the same place, so it lies on top.
    if (control_disabled(ctx, k))
      BlitClippedVariant(ctx, set, kOptionsDisabledFrame, pixels, pitch, x, kOptionsStripTop, 0u);
  }
}

GUEST_BODY(DrawOptionsHint)(GuestContext& ctx, uint32_t pixels, int32_t pitch, int32_t font) {
  const int32_t k = HitTestOptionsPanel(ctx);
  if (k == -1) return;
  SetFontTarget(ctx, font, pixels, pitch);
  // The selected bank is remembered because hints come from their own bank; it is put back at the
  // end, also for a band without a control.
  const int32_t bank = GetTextBank(ctx);
  SelectTextBank(ctx, kHintBank);
  if (k < kOptionsControlCount) {
    GuestFrame frame(ctx);
    const uint32_t text = frame.alloc(kHintBufferSize);
    const uint32_t width_out = frame.alloc(4);
    // Ended at once, so the measuring and drawing below have a valid empty text if nothing is
    // copied.
    ctx.write8(text, 0);
    const uint32_t source = GetBankText(ctx, hint_text(ctx, k));
    // A hint missing from the bank (0) leaves the hint empty rather than
    // being copied from address 0.
    if (source != 0) copy_guest_text(ctx, text, source, kHintBufferSize);
    // A bad font slot leaves the width unwritten: it then measures 0.
    ctx.write32(width_out, 0);
    MeasureFontText(ctx, font, text, width_out);
    const int32_t width = ctx.read_i32(width_out);
    int32_t x = 35 * k + 12;
    // Moves a long hint left so that its box ends at 638. For control 7, x starts at 257; a width
    // of 400 would reach 661, so x becomes 236 and the box covers 234..637.
    if (x + width + 4 > kScreenWidth) x = kScreenWidth - 4 - width;
    // The box takes rows 433..447, just above the strip at 450, and is dimmed in two passes before
    // the text is drawn over it.
    DimRect(ctx, pixels, pitch, x - 2, 433, width + 4, 15);
    DimRect(ctx, pixels, pitch, x - 2, 433, width + 4, 15);
    DrawFontText(ctx, font, text, x, 445, 0u, 0xFFFFu, 0x632Cu, 0u, 0u, 0);
  }
  // A remembered bank of -1 is not selected again; the hint bank then stays selected.
  if (bank != -1) SelectTextBank(ctx, bank);
}

}  // namespace game::exe
