// The unit page of the between-mission screen: one unit of the current
// player's roster against a unit class or an order record, with the texts,
// controls and preview model that go with it.
#include "exe/between_missions/prep_unit_page_common.h"
#include "exe/display/fonts.h"
#include "exe/display/list_boxes.h"
#include "exe/display/menu_kit.h"
#include "exe/display/text_windows.h"
#include "exe/objects/unit_model_names.h"
#include "exe/rules/unit_rules.h"
#include "exe/scenes/scene_tables.h"
#include "exe/shell/frame.h"
#include "exe/units/unit_values.h"

namespace game::exe {

using namespace prep;

namespace {

// Shows one roster unit against the class or order now chosen, and opens or shuts the controls
// that act on that choice. OpenUnitClassPage sets the page up, saves the unit and the player
// state, then calls UpdateUnitPageControls, which also creates the preview model, and the refresh
// that fits the page's mode. Both refreshes turn the chosen record into bank texts, pick the
// usable menu items and end in finish_refresh, which settles the accept control and redraws. The
// choices, the roster index and the model's flag are words in guest memory, shared between these
// calls.
constexpr int32_t kAcceptWindow = 0;
constexpr int32_t kNameWindow = 3;
constexpr int32_t kAdvanceWindow = 5;
constexpr int32_t kUndoWindow = 18;
constexpr int32_t kPreviousUnitWindow = 20;
constexpr int32_t kNextUnitWindow = 21;
constexpr int32_t kAcceptItem = 8;
constexpr int32_t kChoiceItems[] = {8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19};
constexpr int32_t kOrderItems[] = {8, 9, 15};
// Equals ten points at the 12 per point used in show_availability; from this value on the advance
// control is shut.
constexpr uint32_t kTrainingLimit = 120;

// Class bytes shown as texts.
constexpr uint8_t kNoValue = 255;

// A text that cannot be set is only logged, so the rest of the page is still filled in.
void set_text(GuestContext& ctx, int32_t n, uint32_t text, const char* what) {
  if (SetBankText(ctx, n, text) == 0) debug_log(ctx, what);
}

// The accept control open when the unit can take the choice now: not what
// it has already, affordable, and its training pays for the missing points.
void show_availability(GuestContext& ctx, uint32_t unit, bool classes) {
  bool available;
  if (classes) {
    const int32_t c = word(ctx, kPrepClassChoice);
    // The factor 12 brings missing points to the scale of kUnitSecondStrength: 3 missing points
    // need 36, so a unit with 35 is refused and one with 36 accepted. The panel makes the same
    // test by dividing, where 35 / 12 gives 2, less than 3.
    available = c != ctx.read8(unit + kUnitClassIndex) &&
                ctx.read8(unit_class_record(static_cast<uint32_t>(c)) + kClassPrice) <= balance(ctx) &&
                12 * GetClassValues(ctx, static_cast<uint32_t>(c), unit, 0) <= ctx.read8(unit + kUnitSecondStrength);
  } else {
    const int32_t r = word(ctx, kPrepOrderChoice);
    // The order flags are one byte per order, indexed by the order's number; a nonzero byte means
    // the unit has it already.
    available = ctx.read8(unit + kUnitOrderFlags + static_cast<uint32_t>(r)) == 0 &&
                ctx.read8(order_record(static_cast<uint32_t>(r)) + kOrderPrice) <= balance(ctx) &&
                12 * GetOrderPanelValues(ctx, static_cast<uint32_t>(r), unit, 0) <= ctx.read8(unit + kUnitSecondStrength);
  }
  if (available) {
    OpenTextWindow(ctx, kAcceptWindow);
    CloseTextWindow(ctx, kUndoWindow);
    RecolourMenuItem(ctx, kAcceptItem, 1, 3, 0, 0);
  } else {
    // Unlike the branch above, this one leaves the undo window as it was.
    CloseTextWindow(ctx, kAcceptWindow);
    RecolourMenuItem(ctx, kAcceptItem, 6, 7, 0, 0);
  }
}

// Availability, the balance text and a redraw: the end of both refreshes.
int32_t finish_refresh(GuestContext& ctx, bool classes, uint32_t buffer, const char* what) {
  // The buffer is the caller's scratch room, so this must run while the caller's GuestFrame is
  // still alive.
  show_availability(ctx, shown_unit(ctx), classes);
  set_number_text(ctx, 107, buffer, balance(ctx), false, what);
  RedrawPrepScreen(ctx);
  return 1;
}

}  // namespace

// A nonzero open builds the whole page from its menu script; zero only refills the name window of
// a page already up. A failed script returns 0 before the unit and the player state are saved.
GUEST_BODY(OpenUnitClassPage)(GuestContext& ctx, int32_t open) {
  if (GetGameMode(ctx) == 1) {
    ctx.write8(kPrepClassEntryKey, ctx.read8(kPrepMissionListKey));
    ctx.write8(kPrepClassEntryKey + 1, ctx.read8(kPrepMissionListKey + 1));
  } else {
    ctx.write8(kPrepClassEntryKey, 0);
    ctx.write8(kPrepClassEntryKey + 1, GetStartSlotValue(ctx));
  }
  // Set ahead of both branches, because the name window is filled from text 110.
  set_text(ctx, 110, shown_unit(ctx) + kUnitName, "OpenUnitClassPage: text 110");
  ResetFrameTimer(ctx);
  if (open != 0) {
    SetMenuRedrawCallback(ctx, DrawUnitClassPanel.address);
    LoadMenuBackground(ctx, kUnitPageBackground);
    set(ctx, kPrepPage, 2);
    set(ctx, kScriptEventVars, 2);
    if (RunMenuScript(ctx, BuildDataPath(ctx, 5, kPrepMenuScript)) == 0) {
      debug_log(ctx, "OpenUnitClassPage: menu script");
      return 0;
    }
  } else {
    CloseTextWindow(ctx, kNameWindow);
    SetTextWindowBankText(ctx, kNameWindow, GetFont(ctx, 0), 110, 6, 145, 95, 5);
  }
  // The copy is taken before the player can change the unit on this page, and the undo window
  // starts shut because nothing has been changed yet.
  guest_copy(ctx, kPrepSavedRosterUnit, shown_unit(ctx), kUnitRecordSize);
  BackupPlayerState(ctx);
  CloseTextWindow(ctx, kUndoWindow);
  // The controls and the model come first, since the refresh below ends in a redraw that should
  // find them in place. In a mode that is neither classes nor orders, no refresh is called.
  UpdateUnitPageControls(ctx);
  const int32_t mode = unit_page_mode(ctx);
  if (mode == kModeClasses) RefreshUnitClassChoice(ctx);
  else if (mode == kModeOrders) RefreshOrderRecordChoice(ctx);
  press_under_mouse(ctx);
  return 1;
}

GUEST_BODY(RefreshUnitClassChoice)(GuestContext& ctx) {
  const uint32_t cls = unit_class_record(static_cast<uint32_t>(word(ctx, kPrepClassChoice)));
  GuestFrame frame(ctx);
  const uint32_t buffer = frame.alloc(kFormatRoom);
  set_text(ctx, 120, cls + kClassName, "RefreshUnitClassChoice: text 120");
  set_number_text(ctx, 122, buffer, ctx.read8(cls + kClassPrice), false, "RefreshUnitClassChoice: text 122");
  // The format reads 32-bit arguments, so the two distance bytes are widened before the call.
  guest_wsprintf(ctx, buffer, kUnitPageTwoNumbers, uint32_t{ctx.read8(cls + kClassLeastDistance)},
                 uint32_t{ctx.read8(cls + kClassGreatestDistance)});
  set_text(ctx, 124, buffer, "RefreshUnitClassChoice: text 124");
  guest_wsprintf(ctx, buffer, kUnitPageNumberFormat, uint32_t{ctx.read8(cls + kClassBaseHitValue)});
  set_text(ctx, 126, buffer, "RefreshUnitClassChoice: text 126");
  // A damage byte of 255 stands for no value and gets a fixed text; 254 would still be shown as a
  // number.
  if (ctx.read8(cls + kClassDamage) == kNoValue) set_text(ctx, 128, kUnitPageNoValue, "RefreshUnitClassChoice: text 128");
  else set_number_text(ctx, 128, buffer, ctx.read8(cls + kClassDamage), false, "RefreshUnitClassChoice: text 128");
  set_number_text(ctx, 130, buffer, ctx.read8(cls + kClassMoveCost), false, "RefreshUnitClassChoice: text 130");
  for (int32_t item : kChoiceItems) SetMenuItemFlag(ctx, item);
  return finish_refresh(ctx, true, buffer, "RefreshUnitClassChoice: text 107");
}

GUEST_BODY(RefreshOrderRecordChoice)(GuestContext& ctx) {
  const uint32_t record = order_record(static_cast<uint32_t>(word(ctx, kPrepOrderChoice)));
  // The order items are a subset of the choice items, so all are cleared first and three set
  // again. In the other order the clearing would undo the setting.
  for (int32_t item : kChoiceItems) ClearMenuItemFlag(ctx, item);
  for (int32_t item : kOrderItems) SetMenuItemFlag(ctx, item);
  GuestFrame frame(ctx);
  const uint32_t buffer = frame.alloc(kFormatRoom);
  // Only the name and price are replaced; texts 124 to 130, which the class refresh fills, keep
  // their contents.
  set_text(ctx, 120, record + kOrderName, "RefreshOrderRecordChoice: text 120");
  set_number_text(ctx, 122, buffer, ctx.read8(record + kOrderPrice), false, "RefreshOrderRecordChoice: text 122");
  return finish_refresh(ctx, false, buffer, "RefreshOrderRecordChoice: text 107");
}

GUEST_BODY(UpdateUnitPageControls)(GuestContext& ctx) {
  GuestFrame frame(ctx);
  const uint32_t buffer = frame.alloc(kFormatRoom);
  set_number_text(ctx, 107, buffer, balance(ctx), true, "UpdateUnitPageControls: text 107");
  set_number_text(ctx, 109, buffer, GetPlayerCounter(ctx, GetCurrentPlayer(ctx)), true,
                  "UpdateUnitPageControls: text 109");
  const int32_t index = word(ctx, kPrepRosterIndex);
  // The controls shut at the ends of the roster: with five units, index 0 shuts the previous one
  // and index 4 the next one. A single unit shuts both.
  if (index != 0) OpenTextWindow(ctx, kPreviousUnitWindow);
  else CloseTextWindow(ctx, kPreviousUnitWindow);
  if (index == CountRosterUnits(ctx, GetCurrentPlayer(ctx)) - 1) CloseTextWindow(ctx, kNextUnitWindow);
  else OpenTextWindow(ctx, kNextUnitWindow);

  const uint32_t unit = shown_unit(ctx);
  // Opened first, then shut again if any one of three tests fails: the player's counter is 0, the
  // unit's advance count has reached its health class, or its training has reached the limit.
  OpenTextWindow(ctx, kAdvanceWindow);
  if (GetPlayerCounter(ctx, GetCurrentPlayer(ctx)) == 0) CloseTextWindow(ctx, kAdvanceWindow);
  if (int32_t{ctx.read8(unit + kUnitAdvanceCount)} >= static_cast<int32_t>(GetUnitHealthClass(ctx, unit)))
    CloseTextWindow(ctx, kAdvanceWindow);
  if (ctx.read8(unit + kUnitSecondStrength) >= kTrainingLimit) CloseTextWindow(ctx, kAdvanceWindow);
  // OpenUnitClassPage may just have refilled this window, so the test has to come after that step.
  if (ctx.read8(unit + kUnitRosterMark) == 2) CloseTextWindow(ctx, kNameWindow);
  if (CreateUnitPreviewModel(ctx, unit) == 0) debug_log(ctx, "UpdateUnitPageControls: model already shown");
  return 1;
}

// Returns 0 only when a model is already shown. A unit without a model name also gives 1, so
// kPrepModelShown, not the result, tells whether there is a model.
GUEST_BODY(CreateUnitPreviewModel)(GuestContext& ctx, uint32_t unit) {
  if (word(ctx, kPrepModelShown) != 0) {
    debug_log(ctx, "CreateUnitPreviewModel: model already shown");
    return 0;
  }
  if (GetTypeDataNameA(ctx, unit, kPrepModelName) == 0) {
    set(ctx, kPrepModelShown, 0);
    return 1;
  }
  // The instance is made from a private copy of the record, so its number below is written there
  // and the roster unit stays unchanged.
  guest_copy(ctx, kPrepModelUnit, unit, kUnitRecordSize);
  set(ctx, kPrepModelShown, 1);
  const int32_t instance = CreateInstance(ctx, kPrepModelUnit, 0, 0, 0, 0, 0, 0, 1);
  set(ctx, kPrepModelInstance, instance);
  // The record has one byte for the instance and takes the low eight bits; kPrepModelInstance
  // keeps the full number.
  ctx.write8(kPrepModelUnit + kUnitInstance, static_cast<uint8_t>(instance));
  return 1;
}

}  // namespace game::exe
