// The unit page's commands: buy the chosen class or order record, rename,
// advance, step through the choices and the roster, the training lists, the
// picture switch, undo and leave; and the preview model's removal.
#include <string>

#include "exe/between_missions/prep_unit_page_common.h"
#include "exe/common/guest_text.h"
#include "exe/display/fonts.h"
#include "exe/display/line_editor.h"
#include "exe/display/menu_kit.h"
#include "exe/display/mouse.h"
#include "exe/display/text_windows.h"
#include "exe/mission/info_panels.h"
#include "exe/scenes/scene_tables.h"
#include "exe/session/session_screen.h"
#include "exe/units/unit_values.h"

namespace game::exe {

using namespace prep;

namespace {

constexpr int32_t kPageWindows = 22;
constexpr int32_t kNameWindow = 3;
constexpr int32_t kUndoWindow = 18;
constexpr uint32_t kTrainingFull = 144;
constexpr uint32_t kOrderFlag7 = 40;  // byte of order record 7

void refresh_choice(GuestContext& ctx) {
  const int32_t mode = unit_page_mode(ctx);
  if (mode == kModeClasses) RefreshUnitClassChoice(ctx);
  else if (mode == kModeOrders) RefreshOrderRecordChoice(ctx);
}

// The model goes first whenever the page is left or rebuilt. A unit without
// a model has none to remove: the command goes on all the same, or the page
// could not be left or rebuilt for such a unit at all.
void remove_model(GuestContext& ctx) {
  if (RemoveUnitPreviewModel(ctx) == 0) debug_log(ctx, "RunPrepScreenPage: no preview model");
}

// The name field's text as the unit's name. The field holds 64 bytes, the
// name 20: a longer text would run on into the unit's in-use byte and the
// fields after it, so the copy stops at the name's end.
void store_name(GuestContext& ctx, uint32_t unit) {
  copy_guest_text(ctx, unit + kUnitName, GetTextWindowText(ctx, kNameWindow), kUnitNameSize);
}

void set_name_text(GuestContext& ctx, uint32_t unit) {
  if (SetBankText(ctx, 110, unit + kUnitName) == 0) debug_log(ctx, "RunPrepScreenPage: text 110");
}

void buy_choice(GuestContext& ctx, uint32_t unit) {
  OpenTextWindow(ctx, kUndoWindow);
  const int32_t player = GetCurrentPlayer(ctx);
  const int32_t mode = unit_page_mode(ctx);
  GuestFrame frame(ctx);
  const uint32_t cost = frame.alloc(4);
  if (mode == kModeClasses) {
    const int32_t c = word(ctx, kPrepClassChoice);
    AddPlayerValue(ctx, player, ctx.read8(unit_class_of(ctx, unit) + kClassPrice));
    SubtractPlayerValue(ctx, player, ctx.read8(unit_class_record(static_cast<uint32_t>(c)) + kClassPrice));
    if (SetUnitClass(ctx, unit, c, cost) == 0) debug_log(ctx, "RunPrepScreenPage: class not bought");
    remove_model(ctx);
    UpdateUnitPageControls(ctx);
    RefreshUnitClassChoice(ctx);
  } else if (mode == kModeOrders) {
    const int32_t r = word(ctx, kPrepOrderChoice);
    if (r != 0 || ctx.read8(unit + kOrderFlag7) != 1) {
      SubtractPlayerValue(ctx, player, ctx.read8(order_record(static_cast<uint32_t>(r)) + kOrderPrice));
      if (ToggleUnitOrder(ctx, unit, r, cost) == 0) debug_log(ctx, "RunPrepScreenPage: order record not bought");
    }
    remove_model(ctx);
    UpdateUnitPageControls(ctx);
    RefreshOrderRecordChoice(ctx);
  }
  ctx.write8(unit + kUnitRosterValue2, static_cast<uint8_t>(ComputeUnitPrice(ctx, unit)));
  press_under_mouse(ctx);
}

// The line editor on the name field, which shows the cursor mark behind it.
void rename(GuestContext& ctx, uint32_t unit) {
  if (ctx.read8(unit + kUnitRosterMark) == 2) return;
  ctx.write32(kEditLineActive, 1);
  ctx.write8(kEditLineCallerByte, 0);
  ctx.write32(kEditLineMaxWidth, 160);
  set(ctx, kEditLineMaxLength, 18);
  set(ctx, kEditLineFont, GetFont(ctx, 0));
  ctx.write32(kEditLineDigitsOnly, 0);
  const uint32_t field = GetTextWindowText(ctx, kNameWindow);
  // The field's 64 bytes always fit the editor's buffers: the bound never cuts.
  copy_guest_text(ctx, kEditLineSaved, field, kEditLineBufferSize);
  copy_guest_text(ctx, kEditLineBuffer, field, kEditLineBufferSize);
  // The mark is appended within the field's 64 bytes, which the game's
  // append does not check: a field already full would have it written past
  // the field's end.
  const auto length = static_cast<uint32_t>(read_guest_bytes_until_nul(ctx, field, kWindowTextSize - 1).size());
  copy_guest_text(ctx, field + length, kEditCursorMark, kWindowTextSize - length);
  SetCursorVisible(ctx, 0);
  if (DrawLobbyScreen(ctx) == 0) debug_log(ctx, "RunPrepScreenPage: redraw");
}

void advance(GuestContext& ctx, uint32_t unit) {
  if (ctx.read8(unit + kUnitSecondStrength) == kTrainingFull) return;
  set_name_text(ctx, unit);
  ctx.write8(unit + kUnitAdvanceCount, static_cast<uint8_t>(ctx.read8(unit + kUnitAdvanceCount) + 1));
  ctx.write8(unit + kUnitSecondStrength, static_cast<uint8_t>(ctx.read8(unit + kUnitSecondStrength) + 12));
  if (UsePlayerCounter(ctx, GetCurrentPlayer(ctx)) == 0) debug_log(ctx, "RunPrepScreenPage: counter");
  OpenTextWindow(ctx, kUndoWindow);
  remove_model(ctx);
  UpdateUnitPageControls(ctx);
  refresh_choice(ctx);
}

// One step through a list; past its end the other list from `start`, with
// `fallback` when that has nothing in range either.
void step_choice(GuestContext& ctx, bool forward) {
  const int32_t lo = level_low(ctx), hi = level_high(ctx);
  GuestFrame frame(ctx);
  const uint32_t found = frame.alloc(4);
  const int32_t mode = unit_page_mode(ctx);
  if (mode != kModeClasses && mode != kModeOrders) return;
  const bool classes = mode == kModeClasses;
  const uint32_t here = classes ? kPrepClassChoice : kPrepOrderChoice;
  const uint32_t there = classes ? kPrepOrderChoice : kPrepClassChoice;
  auto search = [&](bool in_classes, int32_t from) {
    if (in_classes)
      return forward ? FindNextClassInRange(ctx, from, lo, hi, 0, found)
                     : FindPreviousClassInRange(ctx, from, lo, hi, 0, found);
    return forward ? FindNextOrderRecordInRange(ctx, from, lo, hi, 0, found)
                   : FindPreviousOrderRecordInRange(ctx, from, lo, hi, 0, found);
  };
  if (search(classes, word(ctx, here)) != 0) {
    set(ctx, here, word(ctx, found));
  } else {
    set(ctx, kPrepUnitPageMode, classes ? kModeOrders : kModeClasses);
    // Forward the order records start before record 0 but the classes after
    // class 0; backward both start below 18.
    const int32_t start = forward ? (classes ? -1 : 0) : 18;
    const int32_t fallback = forward ? 0 : 17;
    set(ctx, there, start);
    set(ctx, there, search(!classes, start) != 0 ? word(ctx, found) : fallback);
  }
  refresh_choice(ctx);
}

void step_unit(GuestContext& ctx, uint32_t unit, int32_t step) {
  remove_model(ctx);
  store_name(ctx, unit);
  set(ctx, kPrepRosterIndex, word(ctx, kPrepRosterIndex) + step);
  OpenUnitClassPage(ctx, 0);
}

void open_training_list(GuestContext& ctx, uint32_t unit, int32_t mode) {
  remove_model(ctx);
  LoadMenuBackground(ctx, kPrepBackgroundName);
  store_name(ctx, unit);
  set_name_text(ctx, unit);
  set(ctx, kPrepUnitPageMode, mode);
  OpenTrainingListPage(ctx);
}

void undo(GuestContext& ctx, uint32_t unit) {
  remove_model(ctx);
  guest_copy(ctx, unit, kPrepSavedRosterUnit, kUnitRecordSize);
  RestorePlayerState(ctx);
  OpenUnitClassPage(ctx, 1);
}

void leave(GuestContext& ctx, uint32_t unit) {
  // The model's copy is only the shown unit's while a model is shown: without
  // one, its instance byte may name another unit's instance by now.
  const bool shown = word(ctx, kPrepModelShown) != 0;
  remove_model(ctx);
  FreeUnitPagePicture(ctx);
  LoadMenuBackground(ctx, kPrepBackgroundName);
  if (shown && RemoveUnitInstance(ctx, kPrepModelUnit) == 0) {
    debug_log(ctx, "RunPrepScreenPage: model instance");
    return;
  }
  store_name(ctx, unit);
  if (GetGameMode(ctx) == 1) OpenPrepMapPage(ctx);
  else OpenPrepMainPage(ctx);
}

}  // namespace

GUEST_BODY(RemoveUnitPreviewModel)(GuestContext& ctx) {
  if (word(ctx, kPrepModelShown) == 0) {
    debug_log(ctx, "RemoveUnitPreviewModel: no model");
    return 0;
  }
  if (RemoveUnitInstance(ctx, kPrepModelUnit) == 0) debug_log(ctx, "RemoveUnitPreviewModel: instance");
  set(ctx, kPrepModelShown, 0);
  return 1;
}

GUEST_BODY(RunUnitPageCommand)(GuestContext& ctx, int32_t window, uint32_t /*code*/) {
  if (static_cast<uint32_t>(window) >= kPageWindows) return 0;
  const uint32_t unit = shown_unit(ctx);
  const uint32_t target = jump_table_target(ctx, kUnitPageTable, ctx.read8(kUnitPageBytes + window));
  switch (target) {
    case 0x45a970: buy_choice(ctx, unit); break;
    case 0x45abfb: rename(ctx, unit); break;
    case 0x45ad2d:  // back to the roster
      remove_model(ctx);
      store_name(ctx, unit);
      OpenRosterPage(ctx);
      break;
    case 0x45adb9: advance(ctx, unit); break;
    case 0x45af03: step_choice(ctx, false); break;
    case 0x45b07b: step_choice(ctx, true); break;
    case 0x45b1c0: step_unit(ctx, unit, -1); break;
    case 0x45b23e: step_unit(ctx, unit, 1); break;
    case 0x45b2d6: open_training_list(ctx, unit, kModeClasses); break;
    case 0x45b3c9: open_training_list(ctx, unit, kModeOrders); break;
    case 0x45b4bc: {  // the pictures or the event message
      const int32_t off = word(ctx, kPrepAnimationOff) + 1;
      set(ctx, kPrepAnimationOff, off == 2 ? 0 : off);
      refresh_choice(ctx);
      break;
    }
    case 0x45b507: undo(ctx, unit); break;
    case 0x45b583: leave(ctx, unit); break;
    default: break;  // the common exit
  }
  return 0;
}

}  // namespace game::exe
