/*
 * Runs three native dialogs over guest memory: a unit-record editor, a pick list of numbered lines
 * and a start-up chooser. The editor works directly on one shared record, kUnitEditCopy. List
 * choices and the owner and facing buttons change that record at once, while typed fields reach it
 * only when the OK case calls TakeUnitEditControls. The record must already hold a unit when the
 * editor opens, because WM_INITDIALOG shows it as it stands. For the editor and the chooser,
 * tables in guest memory decide which case a control identifier takes, so the case numbers here
 * follow the order of the case bodies in code.
 */
#include "exe/saves/setup_dialogs.h"

#include <algorithm>
#include <array>
#include <string>

#include "exe/common/guest_format.h"
#include "exe/common/guest_text.h"
#include "exe/common/jump_cases.h"
#include "exe/common/shared_texts.h"
#include "exe/common/window_messages.h"
#include "exe/dialogs/dialogs.h"
#include "exe/dialogs/picture_tools.h"
#include "exe/display/list_boxes.h"
#include "exe/mission/info_panels.h"
#include "exe/objects/scene_view.h"
#include "exe/rules/unit_rules.h"
#include "exe/screens/screens.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/process.h"
#include "exe/shell/system_probe.h"
#include "exe/shell/window_helpers.h"
#include "exe/shell/window_state.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

using texts::kEmptyText;

// ---- window services through the import slots ----

uint32_t dialog_item(GuestContext& ctx, uint32_t dialog, uint32_t id) {
  // The slot in guest memory holds the function's address, so it is read at every call and not
  // kept. The window services called here are Stdcall, while atoi and _itoa are Cdecl; mixing the
  // two would leave the guest stack unbalanced.
  return call_guest<Stdcall, uint32_t(uint32_t, uint32_t)>(ctx, ctx.read32(kGetDlgItemSlot), dialog, id);
}
uint32_t send(GuestContext& ctx, uint32_t window, uint32_t message, uint32_t wparam, uint32_t lparam) {
  return call_guest<Stdcall, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>(ctx, ctx.read32(kSendMessageASlot),
                                                                               window, message, wparam, lparam);
}
uint32_t send_item(GuestContext& ctx, uint32_t dialog, uint32_t id, uint32_t message, uint32_t wparam,
                   uint32_t lparam) {
  return send(ctx, dialog_item(ctx, dialog, id), message, wparam, lparam);
}
void end_dialog(GuestContext& ctx, uint32_t dialog, int32_t result) {
  call_guest<Stdcall, uint32_t(uint32_t, int32_t)>(ctx, ctx.read32(kDialogEndSlot), dialog, result);
}
void check_button(GuestContext& ctx, uint32_t dialog, uint32_t id, uint32_t checked) {
  call_guest<Stdcall, uint32_t(uint32_t, uint32_t, uint32_t)>(ctx, ctx.read32(kCheckDlgButtonSlot), dialog, id,
                                                              checked);
}
// Only BST_CHECKED (1) counts as checked; BST_INDETERMINATE (2) reads as false.
bool button_checked(GuestContext& ctx, uint32_t dialog, uint32_t id) {
  return call_guest<Stdcall, uint32_t(uint32_t, uint32_t)>(ctx, ctx.read32(kIsDlgButtonCheckedSlot), dialog, id) ==
         1;
}
// The dialog is modal: the call comes back only when the dialog has ended, with the value given to
// end_dialog, or with -1 if it could not be created. The resource is a number such as 102, passed
// where a name pointer could also stand, and the procedure is a guest address for Windows to call
// back.
int32_t open_dialog(GuestContext& ctx, uint32_t resource, uint32_t owner, uint32_t procedure) {
  return call_guest<Stdcall, int32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)>(
      ctx, ctx.read32(kDialogBoxParamASlot), ctx.read32(kAppInstance), resource, owner, procedure, 0);
}
int32_t atoi_of(GuestContext& ctx, uint32_t text) {
  return call_guest<Cdecl, int32_t(uint32_t)>(ctx, ctx.read32(kAtoiSlot), text);
}

// BeginPaint and EndPaint on the dialog; nothing is drawn.
uint32_t paint_nothing(GuestContext& ctx, uint32_t dialog) {
  GuestFrame frame(ctx);
  // PAINTSTRUCT takes 64 bytes in 32-bit Windows. BeginPaint marks the dialog's update region as
  // valid; answering 1 without that call would make Windows send WM_PAINT again and again.
  const uint32_t paint = frame.alloc(64);
  call_guest<Stdcall, uint32_t(uint32_t, uint32_t)>(ctx, ctx.read32(kBeginPaintSlot), dialog, paint);
  call_guest<Stdcall, uint32_t(uint32_t, uint32_t)>(ctx, ctx.read32(kEndPaintSlot), dialog, paint);
  return 1;
}

uint32_t low_word(uint32_t w) { return w & 0xFFFF; }
uint32_t high_word(uint32_t w) { return w >> 16; }

// ---- the unit copy ----

uint8_t copy_byte(const GuestContext& ctx, uint32_t offset) { return ctx.read8(kUnitEditCopy + offset); }
// Keeps only the low byte of the value: a typed 300 (0x12C) is stored as 44, and -1 as 255.
void set_copy_byte(GuestContext& ctx, uint32_t offset, uint32_t value) {
  ctx.write8(kUnitEditCopy + offset, static_cast<uint8_t>(value));
}

// The type and class names come from the mission script's definitions: the
// name is cut to the copy's 20 characters.
void set_copy_name(GuestContext& ctx, uint32_t text) { copy_guest_text(ctx, kUnitEditCopy, text, kUnitEditNameSize); }

uint32_t type_record(uint32_t type) { return unit_type_record(type); }
uint32_t class_record(uint32_t cls) { return unit_class_record(cls); }
uint32_t order_record(uint32_t order) { return kOrderRecordTable + kOrderRecordSize * order; }

// In the type, class and order lists the line index is the record number itself, so a record
// without a name still needs its line; leaving one out would shift every choice after it.
constexpr uint32_t kTypeLines = 100;  // the type list shows types 0..99
constexpr auto kClassLines = static_cast<uint32_t>(kUnitClassCount);
constexpr auto kOrderLines = static_cast<uint32_t>(kOrderRecordCount);

constexpr uint32_t kOwnMark = 0x4cc468u;    // before the copy's own type, class or order
constexpr uint32_t kOtherMark = 0x4cc460u;  // before every other line
constexpr uint32_t kNoName = 0x4c2ce4u;

constexpr uint32_t kTypeList = 1234, kClassList = 1284, kOrderList = 1366;
constexpr uint32_t kFirstStateList = 1287, kSecondStateList = 1288, kFlagsList = 1470;
constexpr uint32_t kNameField = 1211, kOwnerField = 1254, kFacingField = 1255;
constexpr uint32_t kFirstCheckBox = 1374, kSecondCheckBox = 1396;

constexpr uint32_t kLineSize = 256;
constexpr uint32_t kNumberSize = 36;  // room for _itoa's longest text

// The row index is the value stored in the copy's bytes +71 and +73, so these eleven texts stand
// for 0..10 and can't be reordered without changing what a stored byte means.
constexpr std::array<uint32_t, 11> kStateTexts = {0x4cc504, 0x4cc4f4, 0x4cc4e4, 0x4cc4d4, 0x4cc4c4, 0x4cc4b8,
                                                  0x4cc4a8, 0x4cc4a0, 0x4cc48c, 0x4cc478, 0x4cc470};
// The row index is the value stored in byte +85. Rows 0, 8 and 9 share the text at kNoName's
// address and are kept so that the rows after them hold their numbers.
constexpr std::array<uint32_t, 13> kFlagTexts = {0x4c2ce4, 0x4cc564, 0x4cc558, 0x4cc550, 0x4cc544,
                                                 0x4cc53c, 0x4cc534, 0x4cc528, 0x4c2ce4, 0x4c2ce4,
                                                 0x4cc520, 0x4cc514, 0x4cc50c};

// A list line in the caller's buffer: the mark, then the name, within the
// buffer whatever their length.
void build_line(GuestContext& ctx, uint32_t line, bool own, uint32_t name) {
  // The length of the mark places the name right behind it and is taken off the room left: after a
  // mark of 2 characters the name has 254 bytes.
  const uint32_t used = copy_guest_text(ctx, line, own ? kOwnMark : kOtherMark, kLineSize);
  copy_guest_text(ctx, line + used, name, kLineSize - used);
}

// Replaces line i of the list in place, for i from 0 on.
template <class Line>
void refill_list(GuestContext& ctx, uint32_t dialog, uint32_t id, uint32_t count, Line&& line_of) {
  GuestFrame frame(ctx);
  const uint32_t line = frame.alloc(kLineSize);
  // Delete comes before insert so that line i is exchanged and the count stays the same; the other
  // way round, the new line would be the one deleted. On an empty list the delete fails harmlessly
  // and the insert at i, then equal to the count, appends. Deleting the selected line also drops
  // the selection, so a caller that wants one must set it afterwards.
  for (uint32_t i = 0; i < count; ++i) {
    line_of(i, line);
    send_item(ctx, dialog, id, wm::kLbDeleteString, i, 0);
    send_item(ctx, dialog, id, wm::kLbInsertString, i, line);
  }
}

void fill_texts(GuestContext& ctx, uint32_t dialog, uint32_t id, const uint32_t* texts, uint32_t count) {
  // Meant for a list that was just emptied: inserting at 0, 1, 2 and so on would otherwise push
  // old lines down behind the new ones.
  for (uint32_t i = 0; i < count; ++i) send_item(ctx, dialog, id, wm::kLbInsertString, i, texts[i]);
}

void set_number(GuestContext& ctx, uint32_t dialog, uint32_t id, uint32_t value) {
  GuestFrame frame(ctx);
  const uint32_t text = frame.alloc(kNumberSize);
  call_guest<Cdecl, uint32_t(uint32_t, uint32_t, uint32_t)>(ctx, ctx.read32(kItoaSlot), value, text, 10);
  send_item(ctx, dialog, id, wm::kWmSetText, 0, text);
}

// The field's text (at most limit - 1 characters) as atoi reads it. The
// buffer starts empty and keeps an end byte past the limit: the text comes
// through the window system, and should it leave the buffer unwritten or
// unterminated, atoi still reads 0 or stops inside the buffer rather than
// reading the stack beyond it.
int32_t field_number(GuestContext& ctx, uint32_t dialog, uint32_t id, uint32_t limit) {
  GuestFrame frame(ctx);
  // A limit of 10 reserves 11 bytes. WM_GETTEXT counts the end byte in its limit, so it writes at
  // most 9 characters and their end, and offset 10 is left for the forced end.
  const uint32_t text = frame.alloc(limit + 1);
  ctx.write8(text, 0);
  send_item(ctx, dialog, id, wm::kWmGetText, limit, text);
  ctx.write8(text + limit, 0);
  return atoi_of(ctx, text);
}

// ---- the unit dialog's commands ----

// The list-choice cases in code order, the last the switch's end.
enum class ListCase : uint32_t { kTypes, kClasses, kOrders, kFirstState, kSecondState, kFlags, kNone };
// The button cases in code order, the last the switch's end.
constexpr uint32_t kButtonOk = 0, kFirstOwnerButton = 1, kFirstFacingButton = 6, kButtonNone = 14;

// These bounds are also the bounds of the byte tables indexed by identifier: 237 entries for the
// lists and 157 for the buttons. The dialog procedure checks them before it calls, because the
// functions below subtract the first identifier unchecked.
constexpr uint32_t kFirstListId = 1234, kLastListId = 1470;
constexpr uint32_t kFirstButtonId = 1209, kLastButtonId = 1365;

// One button's effect: the text it puts into the number field and the byte it stores in the copy.
struct ButtonText {
  uint32_t text;
  uint8_t value;
};
constexpr std::array<ButtonText, 5> kOwnerButtons = {
    {{0x4c11d0, 0}, {0x4bfb90, 1}, {0x4bfb58, 2}, {0x4bfb38, 3}, {0x4cc45c, 255}}};
constexpr std::array<ButtonText, 8> kFacingButtons = {{{0x4cc43c, 0},
                                                       {0x4cc454, 1},
                                                       {0x4cc440, 2},
                                                       {0x4cc448, 3},
                                                       {0x4cc444, 4},
                                                       {0x4cc450, 5},
                                                       {0x4cc44c, 6},
                                                       {0x4cc458, 7}}};

// Class and order choices let the unit rules recompute the copy; its byte
// +24 keeps its value and the cost they charge is dropped.
template <class Change>
void change_keeping_points(GuestContext& ctx, Change&& change) {
  GuestFrame frame(ctx);
  const uint32_t scratch = frame.alloc(4);
  // The value has to be read before the change runs, since the rule works on the same record and
  // may write this byte. Only the points byte is put back; whatever else the rule altered stays.
  const uint8_t points = copy_byte(ctx, 24);
  change(scratch);
  set_copy_byte(ctx, 24, points);
}

void choose_in_list(GuestContext& ctx, uint32_t dialog, uint32_t id) {
  // Two steps lead to the case: the byte table turns the identifier into a table index, and the
  // jump table's target for that index is ranked by its place in the code. Identifiers in the
  // range that belong to no handled list end at kNone.
  const uint32_t index = ctx.read8(kSetupListCaseBytes + (id - kFirstListId));
  const auto which = static_cast<ListCase>(jump_case_in_code_order<7>(ctx, kSetupListCaseTable, index, 0x4687b0, 7, 7));
  if (which == ListCase::kNone) return;
  const auto s = static_cast<int32_t>(send_item(ctx, dialog, id, wm::kLbGetCurSel, 0, 0));
  // LB_GETCURSEL answers LB_ERR when no line is selected; past this point s is a real line index
  // and can serve as a record number.
  if (static_cast<uint32_t>(s) == wm::kLbErr) return;
  switch (which) {
    case ListCase::kTypes:
      // The type byte goes in first because SetUnitEditCopyType hands the whole copy to the unit
      // rules and expects it there. The redraw comes last so that the new derived values and the
      // moved mark both show. It also overwrites typed text that has not yet been taken into the
      // copy.
      set_copy_byte(ctx, 76, static_cast<uint32_t>(s));
      SetUnitEditCopyType(ctx, s);
      ShowUnitEditCopy(ctx, dialog);
      break;
    case ListCase::kClasses:
      change_keeping_points(ctx, [&](uint32_t scratch) { SetUnitClass(ctx, kUnitEditCopy, s, scratch); });
      // Written after SetUnitClass, so the class record's byte +57 is what remains in +61 whatever
      // the rule left there.
      set_copy_byte(ctx, 61, ctx.read8(class_record(static_cast<uint32_t>(s)) + 57));
      ShowUnitEditCopy(ctx, dialog);
      break;
    case ListCase::kOrders:
      change_keeping_points(ctx, [&](uint32_t scratch) { ToggleUnitOrder(ctx, kUnitEditCopy, s, scratch); });
      ShowUnitEditCopy(ctx, dialog);
      break;
    // These three choices change nothing else that is on show, so they store the row index and
    // skip the redraw.
    case ListCase::kFirstState: set_copy_byte(ctx, 71, static_cast<uint32_t>(s)); break;
    case ListCase::kSecondState: set_copy_byte(ctx, 73, static_cast<uint32_t>(s)); break;
    case ListCase::kFlags: set_copy_byte(ctx, 85, static_cast<uint32_t>(s)); break;
    case ListCase::kNone: break;
  }
}

void press_button(GuestContext& ctx, uint32_t dialog, uint32_t id) {
  const uint32_t index = ctx.read8(kSetupButtonCaseBytes + (id - kFirstButtonId));
  const uint32_t which = jump_case_in_code_order<15>(ctx, kSetupButtonCaseTable, index, 0x4687b0, 15, 15);
  if (which == kButtonNone) return;
  if (which == kButtonOk) {
    // The controls are read while the dialog still exists, and before the result 1 tells the
    // opener that the copy is ready.
    TakeUnitEditControls(ctx, dialog);
    end_dialog(ctx, dialog, 1);
    return;
  }
  // After the two returns above, the case is 1..13. Case 5 gives owner entry 4, with value 255;
  // case 6 gives facing entry 0.
  const bool owner = which < kFirstFacingButton;
  const ButtonText& b = owner ? kOwnerButtons[which - kFirstOwnerButton] : kFacingButtons[which - kFirstFacingButton];
  // Field and copy are set together. The owner field is read back through atoi on OK, so its text
  // has the last word on byte +69; the facing field is not read back, so byte +70 keeps the value
  // stored here.
  send_item(ctx, dialog, owner ? kOwnerField : kFacingField, wm::kWmSetText, 0, b.text);
  set_copy_byte(ctx, owner ? 69 : 70, b.value);
}

// ---- the cell-variant list ----

constexpr uint32_t kVariantList = 1415, kVariantCancel = 1412;
// LB_GETTEXT is told no buffer size, so this has to exceed the longest variant text, its end byte
// included.
constexpr uint32_t kVariantLineSize = 512;
// The dialog's result is the number read from the start of the chosen text, not the row, so moving
// a line leaves its result unchanged while editing its leading number does not.
constexpr std::array<uint32_t, 45> kVariantTexts = {
    0x4cc430, 0x4cc41c, 0x4cc400, 0x4cc3e4, 0x4cc3c8, 0x4cc3ac, 0x4cc398, 0x4cc38c, 0x4cc37c,
    0x4cc368, 0x4cc350, 0x4cc338, 0x4cc328, 0x4cc318, 0x4cc300, 0x4cc2e8, 0x4cc2d8, 0x4cc2bc,
    0x4cc2a0, 0x4cc288, 0x4cc26c, 0x4cc250, 0x4cc240, 0x4cc230, 0x4cc220, 0x4cc210, 0x4cc1fc,
    0x4cc1ec, 0x4cc1dc, 0x4cc1d0, 0x4cc1bc, 0x4cc1ac, 0x4cc198, 0x4cc17c, 0x4cc150, 0x4cc130,
    0x4cc110, 0x4cc0f0, 0x4cc0d0, 0x4cc0b0, 0x4cc090, 0x4cc070, 0x4cc050, 0x4cc030, 0x4cc010};

// ---- the start-up dialog ----

constexpr uint32_t kStartLaunchFormat = 0x4cc570u;

// The actions in code order, the last the switch's end.
enum class StartAction : uint32_t {
  kFirstStart,
  kSecondStart,
  kQuit,
  kChoice1013,
  kChoice112,
  kChoice13,
  kChoice1213,
  kPictureSetup,
  kLaunch,
  kSystemProbe,
  kNone,
};
constexpr uint32_t kStartActionCount = 11;

// The action the two tables give identifier w: its target's place among the
// distinct targets of both tables, lowest address first.
StartAction start_action(GuestContext& ctx, uint32_t w) {
  // Four entries from the first table and seven from the second, eleven in all, which is also the
  // number of actions: each entry must therefore lead to a target of its own.
  std::array<uint32_t, 4 + 7> targets{};
  for (uint32_t i = 0; i < 4; ++i) targets[i] = jump_table_target(ctx, kSetupStartFirstTable, i);
  for (uint32_t i = 0; i < 7; ++i) targets[4 + i] = jump_table_target(ctx, kSetupStartSecondTable, i);
  // Identifier 1002 takes entry 2 of the first table directly. Identifier 1330 reads byte 5 of the
  // byte table, and that byte selects the entry of the second.
  const uint32_t target =
      w <= 1003 ? jump_table_target(ctx, kSetupStartFirstTable, w - 1000)
                : jump_table_target(ctx, kSetupStartSecondTable, ctx.read8(kSetupStartSecondBytes + w - 1325));
  // Sorting by address turns a target into its rank in the code. std::unique drops only
  // neighbouring repeats, so it relies on the sort before it.
  std::sort(targets.begin(), targets.end());
  const auto end = std::unique(targets.begin(), targets.end());
  // With fewer than eleven distinct targets the ranks would slide and name the wrong actions, so
  // this is reported as a bad jump, with the dialog procedure's address, before any rank is used.
  if (end - targets.begin() != kStartActionCount) bad_jump_target(0x469f80, target);
  const auto place = std::lower_bound(targets.begin(), end, target) - targets.begin();
  return static_cast<StartAction>(place);
}

// Packs the radio choice (1..3), `extra` and the 0x1000 bit of check box 1334. With 1179 and 1334
// checked, the second start button gives 3 | 0x10 | 0x1000 = 0x1013, the same word that
// kChoice1013 returns directly. `extra` is added only along with a radio choice.
uint32_t start_result(GuestContext& ctx, uint32_t dialog, uint32_t extra) {
  uint32_t result = 0;
  if (button_checked(ctx, dialog, 1319)) result |= 1 | extra;
  if (button_checked(ctx, dialog, 1178)) result |= 2 | extra;
  if (button_checked(ctx, dialog, 1179)) result |= 3 | extra;
  if (button_checked(ctx, dialog, 1334)) result |= 0x1000;
  return result;
}

void run_start_action(GuestContext& ctx, uint32_t dialog, StartAction action) {
  switch (action) {
    case StartAction::kFirstStart: end_dialog(ctx, dialog, static_cast<int32_t>(start_result(ctx, dialog, 0))); break;
    case StartAction::kSecondStart:
      end_dialog(ctx, dialog, static_cast<int32_t>(start_result(ctx, dialog, 0x10)));
      break;
    case StartAction::kQuit: end_dialog(ctx, dialog, -1); break;
    case StartAction::kChoice1013: end_dialog(ctx, dialog, 0x1013); break;
    case StartAction::kChoice112: end_dialog(ctx, dialog, 0x112); break;
    case StartAction::kChoice13: end_dialog(ctx, dialog, 0x13); break;
    case StartAction::kChoice1213: end_dialog(ctx, dialog, 0x1213); break;
    // This action, the launch and the system probe do not end the start-up dialog; the player
    // returns to it and can still choose a start.
    case StartAction::kPictureSetup: open_dialog(ctx, 102, ctx.read32(kMainWindow), PictureSetupDialogProc.address); break;
    case StartAction::kLaunch: {
      GuestFrame frame(ctx);
      // The game formats into 400 bytes, but the format text comes from the
      // user's copy and may be longer: wsprintfA writes at most 1024
      // characters and the end, so this buffer can't be overrun.
      const uint32_t command = frame.alloc(1025);
      guest_wsprintf(ctx, command, kStartLaunchFormat);
      LaunchProgram(ctx, 0, command);
      break;
    }
    case StartAction::kSystemProbe: ApplySystemProbe(ctx); break;
    case StartAction::kNone: break;
  }
}

}  // namespace

// ---- the unit-record editor ----

GUEST_BODY(UnitEditDialogProc)(GuestContext& ctx, uint32_t dialog, uint32_t message, uint32_t wparam, uint32_t) {
  switch (message) {
    case wm::kWmPaint: return paint_nothing(ctx, dialog);
    // Closing answers -1 but does not roll anything back: choices already made in the lists or
    // with the owner and facing buttons are still in the copy.
    case wm::kWmClose: end_dialog(ctx, dialog, -1); return 0;
    case wm::kWmInitDialog:
      PlaceWindowOnScreen(ctx, dialog);
      ShowUnitEditCopy(ctx, dialog);
      return 0;
    case wm::kWmCommand:
      // WM_COMMAND carries the notification code in the high word and the control identifier in
      // the low word, so the list branch has to take the identifier out first.
      if (high_word(wparam) == wm::kLbnSelChange) {
        const uint32_t id = low_word(wparam);
        if (id >= kFirstListId && id <= kLastListId) choose_in_list(ctx, dialog, id);
      } else if (wparam >= kFirstButtonId && wparam <= kLastButtonId) {
        // A button click has notification code 0, so the whole wparam equals the identifier. The
        // range test on the full word thereby turns away other notifications from the same
        // controls.
        press_button(ctx, dialog, wparam);
      }
      return 0;
    default: return 0;
  }
}

// Hands out the address of the one shared record, not a duplicate: what a caller writes there is
// what the dialog shows next.
GUEST_BODY(GetUnitEditCopy)(GuestContext&) { return kUnitEditCopy; }

GUEST_BODY(InitUnitEditCopy)(GuestContext& ctx) {
  set_copy_name(ctx, kEmptyText);
  for (uint32_t at = 21; at <= 31; ++at) set_copy_byte(ctx, at, 0);
  for (uint32_t at = 33; at <= 53; ++at) set_copy_byte(ctx, at, 0);
  // Byte +76 is cleared here, which is what SetUnitEditCopyType needs for type 0. That call must
  // stay last, since it fills bytes cleared above, such as +21, +22, +25, +63 and +69, and the
  // name.
  for (uint32_t at : {54, 55, 56, 61, 62, 63, 66, 67, 68, 69, 70, 76, 77}) set_copy_byte(ctx, at, 0);
  SetUnitEditCopyType(ctx, 0);
}

GUEST_BODY(SetUnitEditCopyType)(GuestContext& ctx, int32_t type) {
  const uint32_t record = type_record(static_cast<uint32_t>(type));
  // Owner and class are stored ahead of the derived values because the rule functions receive the
  // copy itself and see whatever it holds at the moment of the call. Each result is kept as a
  // single byte.
  set_copy_byte(ctx, 69, ctx.read8(record + 0));
  set_copy_byte(ctx, 63, ctx.read8(record + 6));
  set_copy_byte(ctx, 22, GetTypeValuePlusStrength(ctx, kUnitEditCopy));
  set_copy_byte(ctx, 21, GetUnitMoveRange(ctx, kUnitEditCopy));
  set_copy_byte(ctx, 25, GetUnitStrengthLevel(ctx, kUnitEditCopy));
  set_copy_byte(ctx, 54, GetUnitStateCode(ctx, kUnitEditCopy));
  set_copy_byte(ctx, 55, GetUnitStateCode2(ctx, kUnitEditCopy));
  // The type's name replaces the one in the copy, so a name given earlier does not survive a
  // change of type.
  set_copy_name(ctx, record + 8);
}

GUEST_BODY(ShowUnitEditCopy)(GuestContext& ctx, uint32_t dialog) {
  // Refilling the lists from inside a list choice does not loop: Windows sends LBN_SELCHANGE for
  // the user's selection, not for LB_SETCURSEL.
  FillUnitClassControl(ctx, dialog);
  FillUnitStateList(ctx, dialog);
  FillUnitOrderControl(ctx, dialog);
  FillUnitTypeControl(ctx, dialog);
  FillUnitFlagsControl(ctx, dialog);
  send_item(ctx, dialog, kNameField, wm::kWmSetText, 0, kUnitEditCopy);

  auto byte = [&](uint32_t offset) -> uint32_t { return copy_byte(ctx, offset); };
  set_number(ctx, dialog, 1215, byte(23));
  // Several stored values are shown beside the one the rules compute now, so an edited value can
  // be compared: 1294 with 1212, 1217 with 1218, 1213 with 1214 and 1231 with 1230. The computed
  // fields are for display and are not read back.
  set_number(ctx, dialog, 1294, byte(21));
  set_number(ctx, dialog, 1212, GetUnitMoveRange(ctx, kUnitEditCopy));
  set_number(ctx, dialog, 1216, byte(24));
  set_number(ctx, dialog, 1217, byte(25));
  set_number(ctx, dialog, 1218, GetUnitStrengthLevel(ctx, kUnitEditCopy));
  // Field and byte advance together: 1219 shows byte +26 and 1223 shows byte +30.
  for (uint32_t i = 0; i < 5; ++i) set_number(ctx, dialog, 1219 + i, byte(26 + i));
  set_number(ctx, dialog, 1213, byte(22));
  // Cut to a byte so that it compares with the stored +22, which was cut in the same way.
  set_number(ctx, dialog, 1214, GetTypeValuePlusStrength(ctx, kUnitEditCopy) & 0xFF);
  set_number(ctx, dialog, 1231, byte(61));
  set_number(ctx, dialog, 1230, ctx.read8(class_record(byte(63)) + 57));
  set_number(ctx, dialog, 1239, byte(63));
  set_number(ctx, dialog, 1256, byte(68));
  set_number(ctx, dialog, 1252, byte(66));
  set_number(ctx, dialog, 1253, byte(67));
  set_number(ctx, dialog, 1289, byte(72));
  set_number(ctx, dialog, 1290, byte(74));
  set_number(ctx, dialog, 1255, byte(70));
  set_number(ctx, dialog, 1254, byte(69));
  set_number(ctx, dialog, 1313, byte(78));
  // One byte drives both boxes: 1 checks the first, 2 the second, and other values leave both
  // clear.
  check_button(ctx, dialog, kFirstCheckBox, byte(77) == 1 ? 1 : 0);
  check_button(ctx, dialog, kSecondCheckBox, byte(77) == 2 ? 1 : 0);
  return 1;
}

GUEST_BODY(TakeUnitEditControls)(GuestContext& ctx, uint32_t dialog) {
  {
    GuestFrame frame(ctx);
    constexpr uint32_t kNameLimit = 20;
    const uint32_t name = frame.alloc(kNameLimit + 1);
    // As in field_number: an empty start and a forced end keep the copy's
    // name a terminated text within the limit whatever the field hands back.
    ctx.write8(name, 0);
    send_item(ctx, dialog, kNameField, wm::kWmGetText, kNameLimit, name);
    ctx.write8(name + kNameLimit - 1, 0);
    set_copy_name(ctx, name);
  }
  struct Field {
    uint32_t id, offset, limit;
  };
  // Only these fields and 1313 are read back as numbers. 1239, 1252, 1253 and 1255 are shown from
  // the copy but left out, so text typed there has no effect. A limit of 20 admits 19 characters,
  // a limit of 10 admits 9.
  constexpr Field kFields[] = {{1215, 23, 20}, {1294, 21, 20}, {1216, 24, 20}, {1217, 25, 20}, {1219, 26, 20},
                               {1220, 27, 20}, {1221, 28, 20}, {1222, 29, 20}, {1223, 30, 20}, {1213, 22, 10},
                               {1231, 61, 10}, {1256, 68, 10}, {1254, 69, 10}, {1289, 72, 10}, {1290, 74, 10}};
  for (const Field& f : kFields)
    set_copy_byte(ctx, f.offset, static_cast<uint32_t>(field_number(ctx, dialog, f.id, f.limit)));
  // The row index is the stored value. With no row selected LB_GETCURSEL gives -1, which is kept
  // as 255.
  set_copy_byte(ctx, 71, send_item(ctx, dialog, kFirstStateList, wm::kLbGetCurSel, 0, 0));
  set_copy_byte(ctx, 73, send_item(ctx, dialog, kSecondStateList, wm::kLbGetCurSel, 0, 0));
  set_copy_byte(ctx, 78, static_cast<uint32_t>(field_number(ctx, dialog, 1313, 10)));
  // The second box is looked at last, so with both checked the byte ends as 2.
  if (button_checked(ctx, dialog, kFirstCheckBox)) set_copy_byte(ctx, 77, 1);
  if (button_checked(ctx, dialog, kSecondCheckBox)) set_copy_byte(ctx, 77, 2);
  return 1;
}

GUEST_BODY(FillUnitClassControl)(GuestContext& ctx, uint32_t dialog) {
  const uint8_t own = copy_byte(ctx, 63);
  refill_list(ctx, dialog, kClassList, kClassLines, [&](uint32_t i, uint32_t line) {
    const uint32_t record = class_record(i);
    // A record whose first byte is 0 gets the kNoName text but keeps its line; otherwise the name
    // starts one byte in, behind that first byte.
    build_line(ctx, line, i == own, ctx.read8(record) == 0 ? kNoName : record + 1);
  });
  // The refill deleted the selected line along with the others, so the selection is set again from
  // the copy.
  send_item(ctx, dialog, kClassList, wm::kLbSetCurSel, own, 0);
}

GUEST_BODY(FillUnitStateList)(GuestContext& ctx, uint32_t dialog) {
  // Both lists are emptied first because this runs on every redraw; without it, each one would add
  // another eleven rows.
  send_item(ctx, dialog, kFirstStateList, wm::kLbResetContent, 0, 0);
  send_item(ctx, dialog, kSecondStateList, wm::kLbResetContent, 0, 0);
  fill_texts(ctx, dialog, kFirstStateList, kStateTexts.data(), kStateTexts.size());
  fill_texts(ctx, dialog, kSecondStateList, kStateTexts.data(), kStateTexts.size());
  send_item(ctx, dialog, kFirstStateList, wm::kLbSetCurSel, copy_byte(ctx, 71), 0);
  send_item(ctx, dialog, kSecondStateList, wm::kLbSetCurSel, copy_byte(ctx, 73), 0);
}

GUEST_BODY(FillUnitOrderControl)(GuestContext& ctx, uint32_t dialog) {
  refill_list(ctx, dialog, kOrderList, kOrderLines, [&](uint32_t i, uint32_t line) {
    // A unit can have several orders at once, one flag byte each from +33 on, so more than one
    // line may carry the own mark. For that reason no single line is selected afterwards, unlike
    // in the class and type lists.
    build_line(ctx, line, copy_byte(ctx, 33 + i) == 1, order_record(i) + 2);
  });
}

GUEST_BODY(FillUnitTypeControl)(GuestContext& ctx, uint32_t dialog) {
  const uint8_t own = copy_byte(ctx, 76);
  refill_list(ctx, dialog, kTypeList, kTypeLines, [&](uint32_t i, uint32_t line) {
    build_line(ctx, line, i == own, type_record(i) + 8);
  });
  send_item(ctx, dialog, kTypeList, wm::kLbSetCurSel, own, 0);
}

GUEST_BODY(FillUnitFlagsControl)(GuestContext& ctx, uint32_t dialog) {
  send_item(ctx, dialog, kFlagsList, wm::kLbResetContent, 0, 0);
  fill_texts(ctx, dialog, kFlagsList, kFlagTexts.data(), kFlagTexts.size());
  send_item(ctx, dialog, kFlagsList, wm::kLbSetCurSel, copy_byte(ctx, 85), 0);
}

// ---- the cell-variant list ----

GUEST_BODY(CellVariantDialogProc)(GuestContext& ctx, uint32_t dialog, uint32_t message, uint32_t wparam, uint32_t) {
  switch (message) {
    case wm::kWmPaint: return paint_nothing(ctx, dialog);
    case wm::kWmInitDialog: FillCellVariantList(ctx, dialog); return 0;
    case wm::kWmCommand:
      if (high_word(wparam) == wm::kLbnDblClk && low_word(wparam) == kVariantList) {
        const uint32_t line = send_item(ctx, dialog, kVariantList, wm::kLbGetCurSel, 0, 0);
        GuestFrame frame(ctx);
        const uint32_t text = frame.alloc(kVariantLineSize);
        // With no line chosen LB_GETTEXT writes nothing: the empty text reads
        // as 0, where the game read whatever its stack held.
        ctx.write8(text, 0);
        send_item(ctx, dialog, kVariantList, wm::kLbGetText, line, text);
        end_dialog(ctx, dialog, atoi_of(ctx, text));
      }
      // The cancel button is compared with the full wparam. A double-click has LBN_DBLCLK in the
      // high word, so one message can't take both branches and end the dialog twice.
      if (wparam == kVariantCancel) end_dialog(ctx, dialog, -1);
      return 0;
    default: return 0;
  }
}

GUEST_BODY(FillCellVariantList)(GuestContext& ctx, uint32_t dialog) {
  // Lines are added without emptying the list, which suits the single WM_INITDIALOG call; a second
  // call would double them.
  for (uint32_t text : kVariantTexts) send_item(ctx, dialog, kVariantList, wm::kLbAddString, 0, text);
  PlaceWindowOnScreen(ctx, dialog);
}

// ---- the start-up dialog ----

GUEST_BODY(StartUpDialogProc)(GuestContext& ctx, uint32_t dialog, uint32_t message, uint32_t wparam, uint32_t) {
  if (message == wm::kWmInitDialog) {
    PlaceWindowOnScreen(ctx, dialog);
    // Preselects the radio button that start_result turns into choice 3.
    check_button(ctx, dialog, 1179, 1);
    // Returning 0 from WM_INITDIALOG tells Windows that the focus has been set here; a nonzero
    // answer would move it to the default control.
    call_guest<Stdcall, uint32_t(uint32_t)>(ctx, ctx.read32(kSetFocusSlot), dialog_item(ctx, dialog, 1001));
    return 0;
  }
  if (message != wm::kWmCommand) return 0;
  if (wparam == 1135) {
    open_dialog(ctx, 108, ctx.read32(kMainWindow), DebugInfoDialogProc.address);
    return 0;
  }
  // start_action subtracts 1000 or 1325 without a check of its own, so these ranges are what keeps
  // its table reads in bounds. Identifiers between them, such as 1004, are ignored.
  if ((wparam >= 1000 && wparam <= 1003) || (wparam >= 1325 && wparam <= 1339))
    run_start_action(ctx, dialog, start_action(ctx, wparam));
  return 0;
}

}  // namespace game::exe
