// The unit-record editor, the cell-variant list and the start-up dialog,
// driven through their dialog procedures over a model of their controls.
#include "exe/saves/setup_dialogs.h"

#include <string>
#include <vector>

#include "exe/common/window_messages.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/mission/info_panels.h"
#include "exe/rules/unit_rules.h"
#include "exe/shell/files.h"
#include "exe/shell/process.h"
#include "exe/shell/system_probe.h"
#include "exe/shell/window_helpers.h"
#include "exe/shell/window_state.h"
#include "exe/units/units.h"
#include "loader/imports.h"
#include "saves/dialog_controls.h"

namespace game::exe::test {
namespace {

using namespace recomp;

// Runs UnitEditDialogProc, CellVariantDialogProc and StartUpDialogProc over modelled controls. The
// fixtures plant the texts, records and switch tables the procedures read and stand in for the
// rule routines they call; a test then sets controls, sends window messages and looks at the
// outcome. Outcomes show in the control model, in the results gathered in ended and, for the unit
// editor, in the record copy at kUnitEditCopy. Tests that send messages to the editor begin with
// open(), which fills the copy before WM_INITDIALOG puts it on show.
constexpr uint32_t kOk = 1210;
constexpr uint32_t kFirstOwner = 1300;   // owners 0..3, then no owner
constexpr uint32_t kFirstFacing = 1310;  // facings 0..7
// Esc reaches a dialog as a WM_COMMAND with this identifier, and none of the three procedures ends
// on it.
constexpr uint32_t kCancel = 2;

class SetupDialogsTest : public DialogControlsTest {
 protected:
  SetupDialogsTest() {
    // Recording the window handles lets a test check that opening places the dialog itself, and
    // does so exactly once.
    stand_in(PlaceWindowOnScreen, [this](GuestContext&, uint32_t window) {
      placed.push_back(window);
      return 1u;
    });
    // Number formatting goes through the import slot, so the slot must hold a callable wsprintfA
    // before a dialog shows its first number.
    plant32(kWsprintfASlot, plant_import("user32.dll!wsprintfA", user32_resolve("wsprintfA")));
  }

  std::vector<uint32_t> placed;
};

// ---- the unit-record editor ----

class UnitEditDialogTest : public SetupDialogsTest {
 protected:
  UnitEditDialogTest() {
    plant_cstr(kEmptyText, "");
    plant_cstr(0x4c2ce4, "-");
    // The addresses are in list order, which runs downwards in memory for these texts. Numbering
    // them by list position makes a swapped or skipped text show up as the wrong "stateN".
    const uint32_t states[] = {0x4cc504, 0x4cc4f4, 0x4cc4e4, 0x4cc4d4, 0x4cc4c4, 0x4cc4b8,
                               0x4cc4a8, 0x4cc4a0, 0x4cc48c, 0x4cc478, 0x4cc470};
    for (uint32_t i = 0; i < 11; ++i) plant_cstr(states[i], "state" + std::to_string(i));
    const uint32_t flags[] = {0x4cc564, 0x4cc558, 0x4cc550, 0x4cc544, 0x4cc53c, 0x4cc534, 0x4cc528,
                              0x4cc520, 0x4cc514, 0x4cc50c};
    for (uint32_t i = 0; i < 10; ++i) plant_cstr(flags[i], "flag" + std::to_string(i));
    // The fifth text belongs to "no owner": the button that stores 255 in the copy shows "O4".
    const uint32_t owners[] = {0x4c11d0, 0x4bfb90, 0x4bfb58, 0x4bfb38, 0x4cc45c};
    for (uint32_t i = 0; i < 5; ++i) plant_cstr(owners[i], "O" + std::to_string(i));
    // These addresses do not rise with the facing, so the order here is what ties facing i to the
    // text "Fi".
    const uint32_t facings[] = {0x4cc43c, 0x4cc454, 0x4cc440, 0x4cc448, 0x4cc444, 0x4cc450, 0x4cc44c, 0x4cc458};
    for (uint32_t i = 0; i < 8; ++i) plant_cstr(facings[i], "F" + std::to_string(i));
    // The two prefixes have equal width. "* " marks the current type and class and each order that
    // is set; the other lines get two spaces.
    plant_cstr(0x4cc468, "* ");
    plant_cstr(0x4cc460, "  ");

    // Owner and class differ from type to type so that a copied record can be recognised: type 6
    // gives owner 6 % 4 = 2 and class 6 % 50 = 6.
    for (uint32_t t = 0; t < 100; ++t) {
      const uint32_t r = unit_type_record(t);
      plant8(r + 0, static_cast<uint8_t>(t % 4));
      plant8(r + 6, static_cast<uint8_t>(t % 50));
      plant_cstr(r + 8, "type" + std::to_string(t));
    }
    for (uint32_t k = 0; k < 50; ++k) {
      const uint32_t r = unit_class_record(k);
      // Class 7 alone gets a zero first byte, which makes it undefined; its line must read "  -"
      // although a name is planted for it.
      plant8(r, k == 7 ? 0 : 1);
      plant_cstr(r + 1, "class" + std::to_string(k));
      // Starting at 100 keeps this byte apart from the class number itself: class 12 carries 112,
      // which a class choice must bring to +61 of the copy.
      plant8(r + 57, static_cast<uint8_t>(100 + k));
    }
    for (uint32_t o = 0; o < 21; ++o) plant_cstr(kOrderRecordTable + 42 * o + 2, "order" + std::to_string(o));

    // The switch tables: the list cases and the button cases in code order,
    // the switch's end last.
    for (uint32_t i = 0; i < 7; ++i) plant32(0x468d54 + 4 * i, 0x468a00 + 0x10 * i);
    // The list switch takes two steps: the byte at id - 1234 gives an index, and the index picks a
    // body address. Every byte first gets 6, the switch's end, so only the six lists named next
    // lead to a body of their own.
    for (uint32_t id = 1234; id <= 1470; ++id) plant8(0x468d70 + id - 1234, 6);
    const uint32_t lists[] = {1234, 1284, 1366, 1287, 1288, 1470};
    for (uint8_t i = 0; i < 6; ++i) plant8(0x468d70 + lists[i] - 1234, i);
    for (uint32_t i = 0; i < 15; ++i) plant32(0x468e60 + 4 * i, 0x468b00 + 0x10 * i);
    // The buttons use the same two steps from 1209 on, with 14 as the end. OK takes index 0, the
    // owners 1 to 5 and the facings 6 to 13. Facing 2, for example, is id 1312, index 8 and body
    // 0x468b80.
    for (uint32_t id = 1209; id <= 1365; ++id) plant8(0x468e9c + id - 1209, 14);
    plant8(0x468e9c + kOk - 1209, 0);
    for (uint8_t i = 0; i < 5; ++i) plant8(0x468e9c + kFirstOwner + i - 1209, static_cast<uint8_t>(1 + i));
    for (uint8_t i = 0; i < 8; ++i) plant8(0x468e9c + kFirstFacing + i - 1209, static_cast<uint8_t>(6 + i));

    stand_in(GetUnitMoveRange, [](GuestContext&, uint32_t) { return uint8_t{7}; });
    // The value is wider than a byte on purpose: the copy and its field keep only the low byte, 9.
    stand_in(GetTypeValuePlusStrength, [](GuestContext&, uint32_t) { return 0x109u; });
    stand_in(GetUnitStrengthLevel, [](GuestContext&, uint32_t) { return uint8_t{3}; });
    stand_in(GetUnitStateCode, [](GuestContext&, uint32_t) { return 4u; });
    stand_in(GetUnitStateCode2, [](GuestContext&, uint32_t) { return 5u; });
    // Clears +24 and reports a cost as a charged change would, so that a test can tell whether the
    // dialog puts the old +24 back afterwards.
    stand_in(SetUnitClass, [this](GuestContext& c, uint32_t unit, int32_t cls, uint32_t cost) {
      c.write8(unit + 63, static_cast<uint8_t>(cls));
      c.write8(unit + 24, 0);  // charged
      c.write32(cost, 12);
      rule_calls.push_back("class " + std::to_string(cls));
      return 1;
    });
    // Order flags are one byte each from +33, so order 2 toggles +35. Choosing the same line twice
    // therefore returns the flag to 0.
    stand_in(ToggleUnitOrder, [this](GuestContext& c, uint32_t unit, int32_t order, uint32_t cost) {
      c.write8(unit + 33 + order, c.read8(unit + 33 + order) ? 0 : 1);
      c.write8(unit + 24, 0);
      c.write32(cost, 24);
      rule_calls.push_back("order " + std::to_string(order));
      return 1;
    });
  }

  uint8_t copy(uint32_t offset) { return ctx.read8(kUnitEditCopy + offset); }
  void set_copy(uint32_t offset, uint8_t value) { plant8(kUnitEditCopy + offset, value); }
  uint32_t proc(uint32_t message, uint32_t wparam = 0) { return call(UnitEditDialogProc, kDialog, message, wparam, 0u); }
  // Chooses line `line` of list `id`, as a click does.
  void choose(uint32_t id, int32_t line) {
    // The selection has to be in place before the message, since a list box sends LBN_SELCHANGE
    // after its selection has changed and the procedure then asks for the current line.
    control(id).selection = line;
    proc(wm::kWmCommand, command(id, wm::kLbnSelChange));
  }
  void open() {
    // InitUnitEditCopy does not write the whole copy. The filler makes bytes it leaves alone
    // visible as 0xEE, where zeroed memory would hide them.
    for (uint32_t i = 0; i < kUnitEditCopySize; ++i) set_copy(i, 0xEE);
    call(InitUnitEditCopy);
    set_copy(23, 11);
    set_copy(24, 50);
    // +71 and +73 are still 0xEE after InitUnitEditCopy, which is beyond the eleven lines of their
    // lists, so they need a valid line number before the dialog opens.
    set_copy(71, 2);
    set_copy(73, 3);
    set_copy(85, 4);
    set_copy(77, 0);
    proc(wm::kWmInitDialog);
  }

  std::vector<std::string> rule_calls;
};

TEST_F(UnitEditDialogTest, NewUnitTakesTypeZeroAndKeepsTheBytesNotCleared) {
  for (uint32_t i = 0; i < kUnitEditCopySize; ++i) set_copy(i, 0xEE);
  call(InitUnitEditCopy);
  EXPECT_EQ(read_guest_cstr(ctx, kUnitEditCopy), "type0");
  EXPECT_EQ(copy(69), 0);   // owner of type 0
  EXPECT_EQ(copy(63), 0);   // class of type 0
  EXPECT_EQ(copy(21), 7);   // derived values
  EXPECT_EQ(copy(22), 9);
  EXPECT_EQ(copy(25), 3);
  EXPECT_EQ(copy(54), 4);
  EXPECT_EQ(copy(55), 5);
  // Offsets that must be cleared. They lie in several runs with gaps between them: +31 and +33 are
  // cleared, while +32 in the next check is not.
  for (uint32_t at : {23, 24, 26, 27, 28, 29, 30, 31, 33, 43, 53, 56, 61, 62, 66, 67, 68, 70, 76, 77})
    EXPECT_EQ(copy(at), 0) << at;
  for (uint32_t at : {32, 57, 58, 59, 60, 64, 65, 71, 72, 73, 74, 75, 78, 84, 90}) EXPECT_EQ(copy(at), 0xEE) << at;
  EXPECT_EQ(call(GetUnitEditCopy), kUnitEditCopy);
}

TEST_F(UnitEditDialogTest, LongDisplayNamesAreCutToTheNameBytes) {
  plant_cstr(unit_type_record(5) + 8, "An exceedingly long unit type name");
  set_copy(21, 0x55);
  set_copy(76, 5);
  call(SetUnitEditCopyType, 5);
  // Exactly 20 characters survive, with the terminator in byte 20. The byte after it, +21, belongs
  // to the move range, so a longer copy would run into other fields.
  EXPECT_EQ(read_guest_cstr(ctx, kUnitEditCopy), "An exceedingly long ");
  EXPECT_EQ(copy(21), 7);  // written by the type, not by the name
  EXPECT_EQ(copy(22), 9);
}

TEST_F(UnitEditDialogTest, OpeningShowsTheCopy) {
  open();
  EXPECT_EQ(placed, (std::vector<uint32_t>{kDialog}));
  EXPECT_EQ(control(1211).text, "type0");
  EXPECT_EQ(control(1215).text, "11");
  EXPECT_EQ(control(1216).text, "50");
  EXPECT_EQ(control(1214).text, "9");   // the byte of the computed value
  EXPECT_EQ(control(1230).text, "100"); // byte +57 of class 0
  EXPECT_EQ(control(1252).text, "0");
  // The list sizes are fixed by the tables: 100 types, 50 classes and 21 orders. An undefined
  // class still takes a line, which keeps line number and class number equal.
  ASSERT_EQ(control(1234).lines.size(), 100u);
  EXPECT_EQ(control(1234).lines[0], "* type0");
  EXPECT_EQ(control(1234).lines[99], "  type99");
  EXPECT_EQ(control(1234).selection, 0);
  ASSERT_EQ(control(1284).lines.size(), 50u);
  EXPECT_EQ(control(1284).lines[0], "* class0");
  EXPECT_EQ(control(1284).lines[7], "  -");  // no class defined
  ASSERT_EQ(control(1366).lines.size(), 21u);
  EXPECT_EQ(control(1366).lines[3], "  order3");  // InitUnitEditCopy cleared the flags
  // The order list holds toggles, so no line stays selected; the prefix of a line carries its
  // state.
  EXPECT_EQ(control(1366).selection, -1);
  EXPECT_EQ(control(1287).lines.size(), 11u);
  EXPECT_EQ(control(1288).lines[10], "state10");
  EXPECT_EQ(control(1287).selection, 2);
  EXPECT_EQ(control(1288).selection, 3);
  ASSERT_EQ(control(1470).lines.size(), 13u);
  EXPECT_EQ(control(1470).lines[8], "-");
  EXPECT_EQ(control(1470).selection, 4);
  // With +77 at 0 neither box is checked.
  EXPECT_EQ(control(1374).checked, 0u);
  EXPECT_EQ(control(1396).checked, 0u);

  // Refilling keeps the lists' lengths.
  set_copy(33 + 3, 1);
  // Showing the copy again must empty the lists before filling them. Otherwise the types would
  // grow to 200 lines, and the line numbers taken from a selection would no longer match the
  // records.
  call(ShowUnitEditCopy, kDialog);
  EXPECT_EQ(control(1234).lines.size(), 100u);
  EXPECT_EQ(control(1366).lines.size(), 21u);
  EXPECT_EQ(control(1366).lines[3], "* order3");
  EXPECT_EQ(control(1287).lines.size(), 11u);
}

TEST_F(UnitEditDialogTest, OwnerAndFacingFieldsShowTheCopy) {
  open();
  set_copy(69, 3);
  set_copy(70, 5);
  call(ShowUnitEditCopy, kDialog);
  // A refill writes the plain number. The owner and facing buttons write a text such as "O3" into
  // the same fields instead.
  EXPECT_EQ(control(1254).text, "3");
  EXPECT_EQ(control(1255).text, "5");
}

TEST_F(UnitEditDialogTest, TheButtonsRunFromTheFirstIdToTheLast) {
  open();
  // The first and last ids of the range lead to owner buttons here; the bytes
  // either side of the range would too.
  plant8(0x468e9c - 1, 3);
  plant8(0x468e9c + 0, 1);
  plant8(0x468e9c + 1365 - 1209, 2);
  plant8(0x468e9c + 1366 - 1209, 4);
  set_copy(69, 9);
  // The range test has to come before the byte is read. Without it 1208 would find 3 and store
  // owner 2, and 1366 would find 4 and store owner 3; the planted 9 shows that neither happened.
  for (const uint32_t id : {1208u, 1366u}) {
    proc(wm::kWmCommand, id);
    EXPECT_EQ(copy(69), 9) << id;
  }
  proc(wm::kWmCommand, 1209);
  EXPECT_EQ(copy(69), 0);
  proc(wm::kWmCommand, 1365);
  EXPECT_EQ(copy(69), 1);
}

TEST_F(UnitEditDialogTest, ListChoices) {
  open();
  // A type replaces name, owner and class even after edits.
  set_copy(69, 1);
  set_copy(63, 9);
  // Type 6 brings owner 2 and class 6 with it, overwriting the edits made just before.
  choose(1234, 6);
  EXPECT_EQ(copy(76), 6);
  EXPECT_EQ(read_guest_cstr(ctx, kUnitEditCopy), "type6");
  EXPECT_EQ(copy(69), 2);
  EXPECT_EQ(copy(63), 6);
  EXPECT_EQ(control(1211).text, "type6");
  EXPECT_EQ(control(1234).lines[6], "* type6");

  // Class and order choices keep +24 and drop the charge.
  choose(1284, 12);
  EXPECT_EQ(copy(63), 12);
  EXPECT_EQ(copy(61), 112);
  EXPECT_EQ(copy(24), 50);
  choose(1366, 2);
  EXPECT_EQ(copy(35), 1);
  EXPECT_EQ(copy(24), 50);
  choose(1366, 2);
  EXPECT_EQ(copy(35), 0);
  EXPECT_EQ(rule_calls, (std::vector<std::string>{"class 12", "order 2", "order 2"}));
  EXPECT_EQ(control(1239).text, "12");

  choose(1287, 5);
  choose(1288, 6);
  choose(1470, 12);
  EXPECT_EQ(copy(71), 5);
  EXPECT_EQ(copy(73), 6);
  EXPECT_EQ(copy(85), 12);

  // Nothing selected, or an identifier the table sends nowhere.
  choose(1287, -1);
  // A selection of -1 means no line is chosen, and the earlier choice must survive instead of
  // turning into 255.
  EXPECT_EQ(copy(71), 5);
  choose(1300, 1);
  EXPECT_TRUE(ended.empty());
}

TEST_F(UnitEditDialogTest, OkTakesTheTypedFields) {
  open();
  control(1211).text = "A name far longer than the field";
  control(1215).text = "300";
  control(1294).text = "-1";
  control(1216).text = "abc";
  control(1254).text = " 3";
  control(1313).text = "77";
  control(1252).text = "9";  // the cell is shown only
  control(1374).checked = 1;
  control(1396).checked = 1;
  control(1287).selection = -1;
  control(1470).selection = -1;
  proc(wm::kWmCommand, kOk);
  EXPECT_EQ(ended, (std::vector<int32_t>{1}));
  // Here 19 characters are kept, because the 20 bytes read from the edit field include the
  // terminator. A type name set by SetUnitEditCopyType keeps 20.
  EXPECT_EQ(read_guest_cstr(ctx, kUnitEditCopy), "A name far longer t");
  // Typed numbers are cut to a byte with no range check: 300 - 256 = 44, and -1 becomes 255. Text
  // without digits counts as 0, and leading spaces are skipped.
  EXPECT_EQ(copy(23), 44);
  EXPECT_EQ(copy(21), 255);
  EXPECT_EQ(copy(24), 0);
  EXPECT_EQ(copy(69), 3);
  EXPECT_EQ(copy(78), 77);
  EXPECT_EQ(copy(66), 0);
  // With both boxes checked the value is 2, the one that belongs to 1396.
  EXPECT_EQ(copy(77), 2);
  // The lists differ on OK when nothing is selected: +71 takes the -1 as 255, whereas +85 keeps
  // its 4.
  EXPECT_EQ(copy(71), 255);
  EXPECT_EQ(copy(73), 3);
  EXPECT_EQ(copy(85), 4);

  // Neither box checked: +77 keeps its value.
  control(1374).checked = 0;
  control(1396).checked = 0;
  proc(wm::kWmCommand, kOk);
  EXPECT_EQ(copy(77), 2);
}

TEST_F(UnitEditDialogTest, CloseBoxKeepsChoicesAndDropsTypedFields) {
  open();
  choose(1288, 9);
  proc(wm::kWmCommand, kFirstOwner + 4);  // no owner
  proc(wm::kWmCommand, kFirstFacing + 5);
  control(1215).text = "99";
  proc(wm::kWmCommand, kCancel);  // Esc does nothing
  EXPECT_TRUE(ended.empty());
  // Closing ends with -1 but undoes nothing. List and button choices went into the copy at once;
  // typed fields are read only on OK, so +23 is still 11.
  proc(wm::kWmClose);
  EXPECT_EQ(ended, (std::vector<int32_t>{-1}));
  EXPECT_EQ(copy(73), 9);
  EXPECT_EQ(copy(69), 255);
  EXPECT_EQ(copy(70), 5);
  EXPECT_EQ(copy(23), 11);
}

TEST_F(UnitEditDialogTest, OwnerAndFacingButtons) {
  open();
  // The fifth button stores 255 for no owner, not its position 4.
  const uint8_t owners[] = {0, 1, 2, 3, 255};
  for (uint32_t i = 0; i < 5; ++i) {
    proc(wm::kWmCommand, kFirstOwner + i);
    EXPECT_EQ(copy(69), owners[i]);
    EXPECT_EQ(control(1254).text, "O" + std::to_string(i));
  }
  for (uint32_t i = 0; i < 8; ++i) {
    proc(wm::kWmCommand, kFirstFacing + i);
    EXPECT_EQ(copy(70), i);
    EXPECT_EQ(control(1255).text, "F" + std::to_string(i));
  }
  EXPECT_EQ(proc(wm::kWmPaint), 1u);
  EXPECT_EQ(paints, 1);
  EXPECT_TRUE(ended.empty());
}

// ---- the cell-variant list ----

TEST_F(SetupDialogsTest, CellVariantListHoldsEveryTextInOrderAndEndsWithTheDoubleClickedNumber) {
  // The 45 texts in the order the list gets them, each planted with a text of
  // its own (short: the closest two lie 12 bytes apart), so that a text left
  // out, repeated or out of place shows.
  const uint32_t texts[] = {
      0x4cc430, 0x4cc41c, 0x4cc400, 0x4cc3e4, 0x4cc3c8, 0x4cc3ac, 0x4cc398, 0x4cc38c, 0x4cc37c,
      0x4cc368, 0x4cc350, 0x4cc338, 0x4cc328, 0x4cc318, 0x4cc300, 0x4cc2e8, 0x4cc2d8, 0x4cc2bc,
      0x4cc2a0, 0x4cc288, 0x4cc26c, 0x4cc250, 0x4cc240, 0x4cc230, 0x4cc220, 0x4cc210, 0x4cc1fc,
      0x4cc1ec, 0x4cc1dc, 0x4cc1d0, 0x4cc1bc, 0x4cc1ac, 0x4cc198, 0x4cc17c, 0x4cc150, 0x4cc130,
      0x4cc110, 0x4cc0f0, 0x4cc0d0, 0x4cc0b0, 0x4cc090, 0x4cc070, 0x4cc050, 0x4cc030, 0x4cc010};
  std::vector<std::string> planted;
  for (size_t i = 0; i < std::size(texts); ++i) {
    planted.push_back(i == 2 ? "no number" : std::to_string(30 + i) + " v" + std::to_string(i));
    plant_cstr(texts[i], planted.back());
  }
  auto proc = [this](uint32_t message, uint32_t w) { return call(CellVariantDialogProc, kDialog, message, w, 0u); };
  EXPECT_EQ(proc(wm::kWmInitDialog, 0), 0u);
  EXPECT_EQ(control(1415).lines, planted);
  EXPECT_EQ(placed, (std::vector<uint32_t>{kDialog}));

  control(1415).selection = 1;
  proc(wm::kWmCommand, command(1415, wm::kLbnSelChange));  // a single click
  proc(wm::kWmCommand, kCancel);
  proc(wm::kWmClose, 0);
  EXPECT_TRUE(ended.empty());
  proc(wm::kWmCommand, command(1415, wm::kLbnDblClk));
  control(1415).selection = 2;
  proc(wm::kWmCommand, command(1415, wm::kLbnDblClk));
  proc(wm::kWmCommand, 1412);
  // Only the two double clicks and button 1412 end the dialog. The single click, Esc and the close
  // message before them added nothing.
  EXPECT_EQ(ended, (std::vector<int32_t>{31, 0, -1}));
  EXPECT_EQ(proc(wm::kWmPaint, 0), 1u);
}

// ---- the start-up dialog ----

class StartUpDialogTest : public SetupDialogsTest {
 protected:
  StartUpDialogTest() {
    // Action bodies in code order: first start, second start, quit, the
    // fixed choices 0x1013, 0x112, 0x13, 0x1213, picture set-up, launch,
    // system probe, and the switch's end.
    plant_dwords(0x46a234, {0x46a000, 0x46a010, 0x46a020, 0x46a070});
    plant_dwords(0x46a244, {0x46a030, 0x46a040, 0x46a050, 0x46a060, 0x46a080, 0x46a090, 0x46a0a0});
    for (uint32_t id = 1325; id <= 1339; ++id) plant8(0x46a260 + id - 1325, 6);
    const std::pair<uint32_t, uint8_t> routes[] = {{1325, 0}, {1326, 1}, {1327, 2}, {1328, 3}, {1330, 4}, {1331, 5}};
    for (auto [id, index] : routes) plant8(0x46a260 + id - 1325, index);
    plant32(kAppInstance, 0x400000);
    plant32(kMainWindow, 0x1234);
    plant_cstr(0x4cc570, "setup.exe /config");
    // The folder is recorded as a number, so a null folder pointer appears as 0 before the command
    // line.
    stand_in(LaunchProgram, [this](GuestContext& c, uint32_t folder, uint32_t line) {
      launched.push_back(std::to_string(folder) + " " + read_guest_cstr(c, line));
      return 1;
    });
    stand_in(ApplySystemProbe, [this](GuestContext&) {
      ++probes;
      return 1;
    });
  }
  uint32_t press(uint32_t id) { return call(StartUpDialogProc, kDialog, wm::kWmCommand, id, 0u); }

  std::vector<std::string> launched;
  int probes = 0;
};

TEST_F(StartUpDialogTest, StartButtonsPackTheChoices) {
  // Returning 0 from WM_INITDIALOG tells Windows to leave the focus where the procedure put it,
  // here on the second start button.
  EXPECT_EQ(call(StartUpDialogProc, kDialog, wm::kWmInitDialog, 0u, 0u), 0u);
  EXPECT_EQ(placed, (std::vector<uint32_t>{kDialog}));
  EXPECT_EQ(focus, handle_of(1001));
  press(1000);
  control(1334).checked = 1;
  press(1000);
  press(1001);
  control(1179).checked = 0;
  control(1178).checked = 1;
  press(1001);
  control(1178).checked = 0;
  press(1000);  // no radio button: only the check box
  // The result is a sum of parts: 2 or 3 for the radio buttons 1178 and 1179, 0x10 for the second
  // start button and 0x1000 for check box 1334. The third press gives 3 + 0x1000 + 0x10 = 0x1013.
  EXPECT_EQ(ended, (std::vector<int32_t>{3, 0x1003, 0x1013, 0x1012, 0x1000}));
}

TEST_F(StartUpDialogTest, FixedChoicesAndTheOtherActions) {
  for (uint32_t id : {1002u, 1325u, 1326u, 1327u, 1328u}) press(id);
  EXPECT_EQ(ended, (std::vector<int32_t>{-1, 0x1013, 0x112, 0x13, 0x1213}));
  ended.clear();

  press(1003);
  press(1135);
  // Each entry holds instance, template, parent, dialog procedure and parameter. The parent is the
  // main window, not the start-up dialog.
  EXPECT_EQ(opened, (std::vector<std::vector<uint32_t>>{{0x400000, 102, 0x1234, 0x4321a0, 0},
                                                         {0x400000, 108, 0x1234, 0x433a80, 0}}));
  press(1330);
  EXPECT_EQ(launched, (std::vector<std::string>{"0 setup.exe /config"}));
  press(1331);
  EXPECT_EQ(probes, 1);
  plant8(0x46a260 + 1340 - 1325, 0);  // past the action bytes: what would be the first action
  // None of these may act: ids beside either table, ids routed to the end, and 1000 with a
  // notification code in its high word, which no longer equals the plain id.
  for (uint32_t id : {1329u, 1339u, 999u, 1004u, 1324u, 1340u, command(1000, 1), kCancel}) press(id);  // Esc too
  EXPECT_EQ(call(StartUpDialogProc, kDialog, wm::kWmClose, 0u, 0u), 0u);
  EXPECT_TRUE(ended.empty());
}

TEST_F(StartUpDialogTest, TablesOfAnotherShapeStopTheRun) {
  // The replaced entry repeats the first start's body. The eleven expected bodies are then only
  // ten distinct ones, and a jump can no longer be matched to its action.
  plant32(0x46a244 + 4 * 6, 0x46a000);  // the switch's end gone: ten bodies
  EXPECT_FATAL(press(1339), "jumped to");
  EXPECT_TRUE(ended.empty());
}

TEST_F(UnitEditDialogTest, ButtonTableOfAnotherShapeStopsTheRun) {
  open();
  // Only the last facing's entry is changed, to the body of OK. Pressing OK still stops, although
  // its own entry is intact, because the bodies are told apart by the table as a whole.
  plant32(0x468e60 + 4 * 13, 0x468b00);
  EXPECT_FATAL(proc(wm::kWmCommand, kOk), "jumped to");
}

}  // namespace
}  // namespace game::exe::test
