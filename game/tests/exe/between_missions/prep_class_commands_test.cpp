// The unit page's commands through the game's tables: buying, renaming,
// advancing, stepping through the choices and the roster, the training
// lists, undo and leaving; and the training list's commands.
#include "exe/display/line_editor.h"
#include "exe/display/mouse.h"
#include "exe/session/session_screen.h"
#include "prep_unit_page_fixture.h"

namespace game::exe::test {
namespace {

// Unit page windows of the planted tables, by body.
enum : int32_t {
  kBuy = 0, kToRoster = 1, kPreviousChoice = 2, kRename = 3, kNextChoice = 4, kAdvance = 5, kClassList = 6,
  kOrderList = 7, kPictures = 8, kLeave = 9, kUndo = 18, kPreviousUnit = 20, kNextUnit = 21,
};
constexpr std::initializer_list<uint32_t> kClassCommandBodies = {0x45a970, 0x45abfb, 0x45ad2d, 0x45adb9, 0x45af03,
                                                     0x45b07b, 0x45b1c0, 0x45b23e, 0x45b2d6, 0x45b3c9,
                                                     0x45b4bc, 0x45b507, 0x45b583, 0x45b5f0};
// Training list: 0 other list, 1 classes, 2 classes, 3 orders, 4 reopen, 5 a name field.
constexpr std::initializer_list<uint32_t> kListBodies = {0x45b957, 0x45b962, 0x45b97d, 0x45b998, 0x45b9a2, 0x45b9b3};

class UnitPageCommands : public UnitPageTest {
 protected:
  UnitPageCommands() {
    plant_dwords(kUnitPageTable, kClassCommandBodies);
    for (int32_t w = 0; w < 22; ++w) plant8(kUnitPageBytes + w, 13);
    const std::pair<int32_t, uint8_t> slots[] = {
        {kBuy, 0},       {kRename, 1},     {kToRoster, 2}, {kAdvance, 3}, {kPreviousChoice, 4},
        {kNextChoice, 5}, {kPreviousUnit, 6}, {kNextUnit, 7}, {kClassList, 8}, {kOrderList, 9},
        {kPictures, 10}, {kUndo, 11},      {kLeave, 12}};
    for (auto [w, s] : slots) plant8(kUnitPageBytes + w, s);
    plant_dwords(kTrainingListTable, kListBodies);
    for (int32_t w = 0; w < 28; ++w) plant8(kTrainingListBytes + w, 5);
    for (int32_t w = 0; w < 4; ++w) plant8(kTrainingListBytes + w, static_cast<uint8_t>(w));
    plant_cstr(kEditCursorMark, "_");
    plant_cstr(kPrepBackgroundName, "PREP.BMP");

    set32(kPrepModelShown, 1);
    set_window(3, "ANNA");
    stand_in(OpenUnitClassPage, [this](GuestContext&, int32_t open) {
      return logged("unit page " + std::to_string(open));
    });
    stand_in(UpdateUnitPageControls, [this](GuestContext&) { return logged("controls"); });
    stand_in(RefreshUnitClassChoice, [this](GuestContext& c) {
      return logged("class " + std::to_string(c.read_i32(kPrepClassChoice)));
    });
    stand_in(RefreshOrderRecordChoice, [this](GuestContext& c) {
      return logged("order " + std::to_string(c.read_i32(kPrepOrderChoice)));
    });
    stand_in(OpenTrainingListPage, [this](GuestContext& c) {
      return logged("list " + std::to_string(c.read_i32(kPrepUnitPageMode)));
    });
    stand_in(FreeUnitPagePicture, [this](GuestContext&) { log("free pictures"); });
    stand_in(OpenRosterPage, [this](GuestContext&) { return logged("roster page"); });
    stand_in(OpenPrepMapPage, [this](GuestContext&) { return logged("map page"); });
    stand_in(OpenPrepMainPage, [this](GuestContext&) { return logged("main page"); });
    stand_in(SetUnitClass, [this](GuestContext& c, uint32_t u, int32_t cls, uint32_t) {
      c.write8(u + kUnitClassIndex, static_cast<uint8_t>(cls));
      return logged("take class " + std::to_string(cls));
    });
    stand_in(ToggleUnitOrder, [this](GuestContext& c, uint32_t u, int32_t r, uint32_t) {
      c.write8(u + kUnitOrderFlags + static_cast<uint32_t>(r), 1);
      return logged("take order " + std::to_string(r));
    });
    stand_in(UsePlayerCounter, [this](GuestContext&, int32_t) { return logged("use counter"); });
    stand_in(SetCursorVisible, [this](GuestContext&, int32_t v) { log("cursor " + std::to_string(v)); });
    stand_in(DrawLobbyScreen, [this](GuestContext&) { return logged("lobby redraw"); });
  }

  void set_window(int32_t n, const std::string& text) { plant_cstr(window_word(n) + kWindowText, text); }
  int32_t run(int32_t window) { return RunUnitPageCommand(ctx, window, 0); }
  int32_t run_list(int32_t window) { return RunTrainingListCommand(ctx, window, 0); }
};

TEST_F(UnitPageCommands, ChoiceSteppingCrossesBetweenTheLists) {
  set_levels(1, 2);
  add_class(0, "RECRUIT", 1, 0);
  add_class(4, "SCOUT", 1, 0);
  add_class(6, "GUNNER", 2, 0);
  add_order(3, "CLIMB", 1, 0);
  add_order(9, "SWIM", 2, 0);
  add_order(19, "DIG", 2, 0);  // above the backward start of 18
  struct Case {
    int32_t window, mode, classes, orders;  // before
    int32_t after_mode, after_classes, after_orders;
  };
  const Case cases[] = {
      {kNextChoice, 1, 4, 0, 1, 6, 0},        // next class
      {kNextChoice, 1, 6, 0, 2, 6, 3},        // past the last class: the first order record
      {kNextChoice, 2, 3, 9, 2, 3, 19},       // next order record
      {kNextChoice, 2, 3, 19, 1, 4, 19},      // past the last: classes after class 0
      {kPreviousChoice, 1, 6, 0, 1, 4, 0},    // previous class
      {kPreviousChoice, 1, 4, 7, 1, 0, 7},    // class 0 is found going back
      {kPreviousChoice, 1, 0, 7, 2, 0, 9},    // before the first class: order records below 18
      {kPreviousChoice, 2, 0, 3, 1, 6, 3},    // before the first record: classes below 18
  };
  for (const Case& c : cases) {
    set32(kPrepUnitPageMode, c.mode);
    set32(kPrepClassChoice, c.classes);
    set32(kPrepOrderChoice, c.orders);
    calls.clear();
    EXPECT_EQ(run(c.window), 0);
    EXPECT_EQ(get32(kPrepUnitPageMode), c.after_mode) << c.window << " " << c.mode << " " << c.classes << " " << c.orders;
    EXPECT_EQ(get32(kPrepClassChoice), c.after_classes) << c.window << " " << c.mode << " " << c.classes;
    EXPECT_EQ(get32(kPrepOrderChoice), c.after_orders) << c.window << " " << c.mode << " " << c.orders;
    EXPECT_EQ(calls.back(), c.after_mode == 1 ? "class " + std::to_string(c.after_classes)
                                              : "order " + std::to_string(c.after_orders));
  }
}

TEST_F(UnitPageCommands, ChoiceSteppingFallsBackWhenTheOtherListIsEmpty) {
  set_levels(1, 1);
  add_class(5, "SCOUT", 1, 0);
  // Forward from the only class: no order record, so record 0.
  set32(kPrepClassChoice, 5);
  run(kNextChoice);
  EXPECT_EQ(get32(kPrepUnitPageMode), 2);
  EXPECT_EQ(get32(kPrepOrderChoice), 0);
  // Back from record 0: classes below 18, the scout.
  run(kPreviousChoice);
  EXPECT_EQ(get32(kPrepUnitPageMode), 1);
  EXPECT_EQ(get32(kPrepClassChoice), 5);
  // With nothing in range at all: 17 backward, 0 forward.
  set_levels(9, 9);
  run(kPreviousChoice);
  EXPECT_EQ(get32(kPrepUnitPageMode), 2);
  EXPECT_EQ(get32(kPrepOrderChoice), 17);
  run(kNextChoice);
  EXPECT_EQ(get32(kPrepUnitPageMode), 1);
  EXPECT_EQ(get32(kPrepClassChoice), 0);
}

TEST_F(UnitPageCommands, BuyingAClassRefundsTheOldOneAndTakesItEvenWhenUnpaid) {
  add_class(0, "RECRUIT", 1, 40);
  add_class(5, "SCOUT", 1, 200);
  set32(kPrepClassChoice, 5);
  balance = 100;
  EXPECT_EQ(run(kBuy), 0);
  EXPECT_EQ(balance, 140);  // the refund, but not the price
  EXPECT_TRUE(called("subtract 200"));
  EXPECT_TRUE(called("take class 5"));
  EXPECT_TRUE(window_open(kUndo));
  EXPECT_EQ(get32(kPrepModelShown), 0);
  EXPECT_EQ(ctx.read8(unit() + kUnitRosterValue2), (200 + 50) / 10);
  EXPECT_EQ(calls.back(), "press");
}

TEST_F(UnitPageCommands, BuyingAnOrderRecord) {
  set32(kPrepUnitPageMode, 2);
  add_class(0, "RECRUIT", 1, 40);
  add_order(0, "FIRST", 1, 30);
  add_order(4, "CLIMB", 1, 60);
  set32(kPrepOrderChoice, 4);
  plant8(unit() + kUnitRosterValue2, 0xEE);
  run(kBuy);
  EXPECT_EQ(balance, 940);
  EXPECT_TRUE(called("take order 4"));
  EXPECT_TRUE(called("order 4"));
  // The worth takes the new record: (class 40 + record 60 + 50) / 10.
  EXPECT_EQ(ctx.read8(unit() + kUnitRosterValue2), 15);
  // Record 0 for a unit holding record 7: nothing is bought, the rest
  // happens, the worth recomputed too.
  set32(kPrepOrderChoice, 0);
  plant8(unit() + kUnitOrderFlags + 7, 1);
  plant8(unit() + kUnitRosterValue2, 0xEE);
  set32(kPrepModelShown, 1);
  calls.clear();
  run(kBuy);
  EXPECT_EQ(balance, 940);
  EXPECT_FALSE(called("take order 0"));
  EXPECT_TRUE(called("controls"));
  EXPECT_EQ(ctx.read8(unit() + kUnitRosterValue2), 15);
  EXPECT_EQ(calls.back(), "press");
  // Any other record is bought whatever the unit holds.
  set32(kPrepOrderChoice, 4);
  calls.clear();
  run(kBuy);
  EXPECT_TRUE(called("take order 4"));
}

TEST_F(UnitPageCommands, WindowsPastThePageAndThePreviewModel) {
  for (int32_t w : {22, -1, 100}) {
    calls.clear();
    EXPECT_EQ(run(w), 0) << w;
    EXPECT_TRUE(calls.empty()) << w;
  }
  stand_in(RemoveUnitInstance, [](GuestContext&, uint32_t) { return 1; });
  set32(kPrepModelShown, 0);
  EXPECT_EQ(call(RemoveUnitPreviewModel), 0);
  set32(kPrepModelShown, 1);
  EXPECT_EQ(call(RemoveUnitPreviewModel), 1);
  EXPECT_EQ(get32(kPrepModelShown), 0);
}

TEST_F(UnitPageCommands, Advance) {
  plant8(unit() + kUnitSecondStrength, 144);
  run(kAdvance);
  EXPECT_TRUE(calls.empty());
  plant8(unit() + kUnitSecondStrength, 132);
  plant8(unit() + prep::kUnitAdvanceCount, 1);
  run(kAdvance);
  EXPECT_EQ(ctx.read8(unit() + kUnitSecondStrength), 144);
  EXPECT_EQ(ctx.read8(unit() + prep::kUnitAdvanceCount), 2);
  EXPECT_TRUE(called("use counter"));
  EXPECT_TRUE(window_open(kUndo));
  EXPECT_EQ(calls.back(), "class 0");
  EXPECT_EQ(bank[110], "ANNA");
}

TEST_F(UnitPageCommands, RenameArmsTheEditorOnTheNameField) {
  plant8(kEditLineCallerByte, 7);
  plant8(unit() + kUnitRosterMark, 2);
  run(kRename);
  EXPECT_EQ(ctx.read32(kEditLineActive), 0u);
  plant8(unit() + kUnitRosterMark, 0);
  run(kRename);
  EXPECT_EQ(ctx.read32(kEditLineActive), 1u);
  EXPECT_EQ(ctx.read32(kEditLineMaxWidth), 160u);
  EXPECT_EQ(ctx.read_i32(kEditLineMaxLength), 18);
  EXPECT_EQ(ctx.read_i32(kEditLineFont), 10);
  EXPECT_EQ(recomp::read_guest_cstr(ctx, kEditLineBuffer), "ANNA");
  EXPECT_EQ(recomp::read_guest_cstr(ctx, kEditLineSaved), "ANNA");
  EXPECT_EQ(window_text(3), "ANNA_");
  EXPECT_TRUE(called("cursor 0"));
  EXPECT_EQ(ctx.read8(kEditLineCallerByte), 0u);
  // A full field keeps its terminator, and the next field stays as it is.
  set_window(3, std::string(kWindowTextSize - 1, 'N'));
  const uint32_t after = window_word(3) + kWindowText + kWindowTextSize;
  plant8(after, 'q');
  run(kRename);
  EXPECT_EQ(window_text(3).size(), kWindowTextSize - 1);
  EXPECT_EQ(ctx.read8(after), 'q');
  // A field with no end of its own is ended at its last byte; what lies
  // behind it is not written.
  set_window(3, std::string(kWindowTextSize + 6, 'N'));
  run(kRename);
  EXPECT_EQ(window_text(3), std::string(kWindowTextSize - 1, 'N'));
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(ctx.read8(after + i), 'N') << i;
}

TEST_F(UnitPageCommands, SteppingUnitsStoresTheNameWithinItsField) {
  set_window(3, "BERTHA");
  run(kNextUnit);
  EXPECT_EQ(recomp::read_guest_cstr(ctx, unit() + kUnitName), "BERTHA");
  EXPECT_EQ(get32(kPrepRosterIndex), kEntry + 1);
  EXPECT_EQ(calls.back(), "unit page 0");

  // A name longer than the unit's 20 characters is cut, not spilled over
  // the bytes behind it.
  set32(kPrepRosterIndex, kEntry);
  set32(kPrepModelShown, 1);
  plant8(unit() + 21, 0x5a);
  set_window(3, std::string(40, 'Z'));
  run(kPreviousUnit);
  EXPECT_EQ(recomp::read_guest_cstr(ctx, unit() + kUnitName), std::string(20, 'Z'));
  EXPECT_EQ(ctx.read8(unit() + 21), 0x5a);
  EXPECT_EQ(get32(kPrepRosterIndex), kEntry - 1);
}

// A unit without a model has none to remove: the commands that leave or
// rebuild the page go on all the same, and leaving removes no instance
// through the model's copy, which is no longer the shown unit's.
TEST_F(UnitPageCommands, WithoutAModelTheLeavingCommandsGoOn) {
  const std::pair<int32_t, std::vector<std::string>> cases[] = {
      {kToRoster, {"roster page"}},
      {kNextUnit, {"unit page 0"}},
      {kClassList, {"background PREP.BMP", "list 1"}},
      {kUndo, {"restore", "unit page 1"}},
      {kLeave, {"free pictures", "background PREP.BMP", "main page"}},
      {kAdvance, {"use counter", "open 18", "controls", "class 0"}},
  };
  for (const auto& [w, expected] : cases) {
    set32(kPrepModelShown, 0);
    set32(kPrepUnitPageMode, 1);
    set32(kPrepRosterIndex, kEntry);
    calls.clear();
    EXPECT_EQ(run(w), 0);
    EXPECT_EQ(calls, expected) << w;
    if (w == kNextUnit) { EXPECT_EQ(get32(kPrepRosterIndex), kEntry + 1); }
  }
}

TEST_F(UnitPageCommands, LeavingForTheListsTheRosterAndTheMap) {
  run(kOrderList);
  EXPECT_EQ(calls, (std::vector<std::string>{"remove model", "background PREP.BMP", "list 2"}));
  EXPECT_EQ(bank[110], "ANNA");

  set32(kPrepModelShown, 1);
  calls.clear();
  run(kToRoster);
  EXPECT_EQ(calls, (std::vector<std::string>{"remove model", "roster page"}));

  set32(kPrepModelShown, 1);
  calls.clear();
  mode = 1;
  run(kLeave);
  EXPECT_EQ(calls, (std::vector<std::string>{"remove model", "free pictures", "background PREP.BMP", "remove model",
                                             "map page"}));
}

TEST_F(UnitPageCommands, UndoPutsBackTheCopiesAndPicturesAlternate) {
  guest_copy(ctx, kPrepSavedRosterUnit, unit(), kUnitRecordSize);
  plant8(unit() + kUnitSecondStrength, 99);
  run(kUndo);
  EXPECT_EQ(ctx.read8(unit() + kUnitSecondStrength), 60);
  EXPECT_EQ(calls, (std::vector<std::string>{"remove model", "restore", "unit page 1"}));

  run(kPictures);
  EXPECT_EQ(get32(kPrepAnimationOff), 1);
  run(kPictures);
  EXPECT_EQ(get32(kPrepAnimationOff), 0);
}

TEST_F(UnitPageCommands, TrainingListNameFieldsChooseInListOrder) {
  set_levels(1, 1);
  add_class(2, "A", 1, 0);
  add_class(7, "B", 1, 0);
  add_class(9, "C", 1, 0);
  struct Case {
    int32_t window, choice;
  };
  for (const Case& c : {Case{4, 2}, Case{5, 7}, Case{6, 9}, Case{7, 9}}) {
    calls.clear();
    EXPECT_EQ(run_list(c.window), 0);
    EXPECT_EQ(get32(kPrepClassChoice), c.choice) << c.window;
    EXPECT_EQ(calls.back(), "unit page 1");
  }
  // Nothing in range: the choice becomes 0.
  set_levels(5, 5);
  run_list(4);
  EXPECT_EQ(get32(kPrepClassChoice), 0);
  // Order records the same way.
  set32(kPrepUnitPageMode, 2);
  add_order(6, "CLIMB", 5, 0);
  run_list(4);
  EXPECT_EQ(get32(kPrepOrderChoice), 6);
}

TEST_F(UnitPageCommands, TrainingListRefusesWindowsBeforeTheNameFields) {
  plant8(kTrainingListBytes + 2, 5);  // a table sending window 2 to the name fields' body
  set32(kPrepClassChoice, 7);
  EXPECT_EQ(run_list(2), 0);
  EXPECT_EQ(get32(kPrepClassChoice), 7);
  EXPECT_TRUE(calls.empty());
}

TEST_F(UnitPageCommands, TrainingListModeCommands) {
  struct Case {
    int32_t window, mode, after;
  };
  for (const Case& c : {Case{0, 1, 2}, Case{0, 2, 1}, Case{0, 3, 3}, Case{1, 2, 1}, Case{2, 2, 1}, Case{3, 1, 2}}) {
    set32(kPrepUnitPageMode, c.mode);
    calls.clear();
    run_list(c.window);
    EXPECT_EQ(calls, (std::vector<std::string>{"list " + std::to_string(c.after)})) << c.window << " " << c.mode;
  }
  calls.clear();
  EXPECT_EQ(run_list(28), 0);
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace game::exe::test
