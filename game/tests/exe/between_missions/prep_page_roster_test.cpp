// The roster page: its list and rows from the current player's roster, the
// recruit button's rules, the drawn rows, and its commands (open a unit,
// dismiss with refund, scroll, recruit, undo, done) through the game's tables.
#include "exe/between_missions/prep_pages2.h"
#include "exe/display/display.h"
#include "exe/display/fonts.h"
#include "exe/display/list_boxes.h"
#include "exe/display/primitives.h"
#include "exe/map/map.h"
#include "exe/mission/info_panels.h"
#include "exe/units/units.h"
#include "prep_page_fixture.h"

namespace game::exe::test {
namespace {

// Slots of the planted roster page tables: 0 row, 1 dismiss, 2 up, 3 down,
// 4 recruit, 5 undo, 6 done, 7 common exit.
constexpr std::initializer_list<uint32_t> kRosterBodies = {0x45b682, 0x45b713, 0x45b799, 0x45b7c1,
                                                     0x45b7f8, 0x45b8cb, 0x45b919, 0x45bda3};
// These are window numbers, not slots: the byte table turns window 27, for instance, into slot 4.
constexpr int32_t kRosterUp = 20, kRosterDown = 21, kRecruit = 27, kRosterUndo = 28, kDone = 22;

// Runs the roster page on a roster in guest memory and a list box replaced by the `list` vector.
// The fakes for clearing, adding, reading and counting share that vector, so a test can fill it
// directly or let the page fill it from the roster. Unit counts are taken from the guest memory at
// call time and follow what a command does.
class RosterPage : public PrepPageTest {
 protected:
  RosterPage() {
    plant_dwords(kRosterPageTable, kRosterBodies);
    // Must precede the plants below, which overwrite part of it. Windows 0..8 become rows and
    // 10..18 their dismiss buttons, while 9 and 19 keep the exit.
    for (int32_t w = 0; w < 30; ++w) plant8(kRosterPageBytes + w, 7);
    for (int32_t w = 0; w < 9; ++w) plant8(kRosterPageBytes + w, 0);
    for (int32_t w = 10; w < 19; ++w) plant8(kRosterPageBytes + w, 1);
    plant8(kRosterPageBytes + kRosterUp, 2);
    plant8(kRosterPageBytes + kRosterDown, 3);
    plant8(kRosterPageBytes + kRecruit, 4);
    plant8(kRosterPageBytes + kRosterUndo, 5);
    plant8(kRosterPageBytes + kDone, 6);
    plant_cstr(kPrepListSuffix, "*");
    plant_cstr(kPrepFixedCapacity, "-");
    plant8(unit_class_record(0) + kClassPrice, 100);  // a recruit costs 150

    stand_in(ClearMenuListBox, [this](GuestContext&, int32_t) {
      list.clear();
      return 1;
    });
    stand_in(AddMenuListItem, [this](GuestContext& c, int32_t, uint32_t text) {
      list.push_back(recomp::read_guest_cstr(c, text));
      return 1;
    });
    // Outside the list it returns 0 and leaves the output buffer unwritten, so the caller has to
    // go by the result.
    stand_in(GetMenuListItem, [this](GuestContext& c, int32_t, int32_t i, uint32_t out) {
      if (i < 0 || i >= static_cast<int32_t>(list.size())) return 0;
      recomp::write_guest_cstr(c, out, list[static_cast<size_t>(i)]);
      return 1;
    });
    stand_in(GetMenuListCount, [this](GuestContext&, int32_t) { return static_cast<int32_t>(list.size()); });
    stand_in(SortRosterByStrength, [this](GuestContext&, int32_t r) { log("sort " + std::to_string(r)); });
    stand_in(BackupPlayerState, [this](GuestContext&) { log("backup"); });
    stand_in(RestorePlayerState, [this](GuestContext&) { log("restore"); });
    stand_in(CheckCellClassBand70, [this](GuestContext&, int32_t) { return capacity; });
    stand_in(CountRosterUnits, [this](GuestContext&, int32_t) { return units(); });
    // Derived from the same count as the units in use, so the two always add up to 30.
    stand_in(CountFreeRosterEntries, [this](GuestContext&, int32_t) { return 30 - units(); });
    stand_in(CountActivePlayers, [this](GuestContext&) { return active; });
    stand_in(GetSessionOption2, [this](GuestContext&) { return option2; });
    stand_in(IsMultiSideGame, [this](GuestContext&) { return multi_side; });
    // Takes the first free entry, as 1 in a roster where only entry 0 is in use, and returns 0
    // when the thirty are taken. The search uses roster `r` but `add_unit` writes to the current
    // player's, so both must be the same roster.
    stand_in(GenerateRosterUnit, [this](GuestContext& c, int32_t r) {
      log("generate " + std::to_string(r));
      for (int32_t i = 0; i < 30; ++i)
        if (c.read8(roster_entry(r, i) + kUnitInUse) == 0) {
          add_unit(i, "NEW");
          return 1;
        }
      return 0;
    });
    // Only logs the removal; the entry itself stays in memory.
    stand_in(RemoveRosterEntry, [this](GuestContext&, int32_t r, int32_t i) {
      return logged("remove " + std::to_string(r) + " " + std::to_string(i));
    });
    stand_in(OpenUnitClassPage, [this](GuestContext&, int32_t open) {
      return logged("unit page " + std::to_string(open));
    });
    stand_in(OpenPurchaseWindow, [this](GuestContext&) { return logged("purchase window"); });
    stand_in(OpenPrepMapPage, [this](GuestContext&) { return logged("map page"); });
    stand_in(OpenPrepMainPage, [this](GuestContext&) { return logged("main page"); });
  }

  // Writes straight into the current player's roster, so `player` has to be set before the call. A
  // mark of 2 is what the list shows with the suffix; 1 and 0 leave the name plain.
  void add_unit(int32_t i, const std::string& name, uint8_t mark = 0) {
    const uint32_t unit = roster_entry(player, i);
    plant_cstr(unit + kUnitName, name);
    plant8(unit + kUnitInUse, 1);
    plant8(unit + kUnitRosterMark, mark);
  }
  // Counts entries 0..29 only, so the spare entry 30 that some tests mark as used does not add to
  // it.
  int32_t units() {
    int32_t n = 0;
    for (int32_t i = 0; i < 30; ++i) n += ctx.read8(roster_entry(player, i) + kUnitInUse) != 0 ? 1 : 0;
    return n;
  }
  // The page's commands with its own openers stood in for.
  void stand_in_openers() {
    // Called by the tests that check commands, where a page change should be a log entry and not a
    // real rebuild. Tests of opening, refreshing and drawing leave these two functions in place.
    stand_in(OpenRosterPage, [this](GuestContext&) { return logged("roster page"); });
    stand_in(RefreshRosterPage, [this](GuestContext&, int32_t first) { return logged("rows " + std::to_string(first)); });
  }

  std::vector<std::string> list;
  int32_t capacity = 6, active = 1, option2 = 0, multi_side = 0;
};

// Entry 1 is empty and must leave no gap in the list. Entry 29 is the last that counts, and entry
// 30, though in use, must not appear.
TEST_F(RosterPage, ListSkipsEmptyEntriesAndMarksStartingUnits) {
  add_unit(0, "ANNA", 2);
  add_unit(2, "BERT", 1);
  add_unit(29, "CARL", 2);
  plant_cstr(roster_entry(player, 30) + kUnitName, "SPARE");
  plant8(roster_entry(player, 30) + kUnitInUse, 1);
  EXPECT_EQ(call(FillRosterListBox), 1);
  EXPECT_EQ(list, (std::vector<std::string>{"ANNA*", "BERT", "CARL*"}));

  // A name running over its field stays within the list's 400 bytes.
  plant_cstr(roster_entry(player, 0) + kUnitName, std::string(600, 'X'));
  call(FillRosterListBox);
  // 400 bytes hold 399 characters and the closing zero. The result is a single long text at index
  // 0, which also shows that the fill empties the list first.
  EXPECT_EQ(list[0], std::string(399, 'X'));
  // So does a starting unit's name with a suffix that runs past them.
  list.clear();
  plant_cstr(roster_entry(player, 0) + kUnitName, "ANNA");
  plant8(roster_entry(player, 0) + kUnitRosterMark, 2);
  plant_cstr(kPrepListSuffix, std::string(500, '*'));
  call(FillRosterListBox);
  // The cut applies to name and suffix together: 4 + 395 = 399.
  EXPECT_EQ(list[0], "ANNA" + std::string(395, '*'));
}

// In game mode 1 with two units, opening has to reset the chosen unit, back up the state, fill the
// bank texts and rows, and press the button last.
TEST_F(RosterPage, OpeningTakesBackupsAndFillsTheRows) {
  mode = 1;
  player = 1;
  add_unit(0, "ANNA");
  add_unit(1, "BERT");
  plant32(kPrepRosterTop, 0);
  // A value other than -1, so that the reset checked below is seen to happen.
  plant32(kPrepRosterIndex, 5);
  plant8(kPrepMissionPreviewed, 1);
  EXPECT_EQ(call(OpenRosterPage), 1);
  EXPECT_EQ(ctx.read32(kPrepPage), 4u);
  EXPECT_EQ(ctx.read_i32(kPrepRosterIndex), -1);
  EXPECT_EQ(ctx.read32(kMenuRedrawCallback), DrawRosterPage.address);
  EXPECT_EQ(bank[85], "1");
  EXPECT_FALSE(bank[84].empty()) << "the balance";
  EXPECT_EQ(bank[88], "-") << "the fixed text in game mode 1";
  EXPECT_EQ(bank[90], "2");
  // The sort is the first call logged, and it is for roster 0 although the current player is 1.
  EXPECT_EQ(calls[0], "sort 0");
  EXPECT_TRUE(called("backup"));
  // Looks at the second record of the backup, so copying only the first unit would not pass.
  EXPECT_EQ(ctx.read8(kPrepRosterBackup + kUnitRecordSize + kUnitInUse), 1);
  EXPECT_EQ(window_text(0), "ANNA");
  EXPECT_EQ(window_text(1), "BERT");
  EXPECT_EQ(window_text(2), "");
  // Rows 0 and 1 hold units, yet their dismiss windows are closed as well: in mode 1 it is the
  // mode that decides, not the row's text.
  for (int32_t k = 0; k < 9; ++k) EXPECT_EQ(ctx.read32(window_word(10 + k)), 0u) << "mode 1 closes row " << k;
  EXPECT_EQ(calls.back(), "press");

  // A page whose script fails must not take a backup, as that would replace the state which undo
  // goes back to.
  script_ok = 0;
  calls.clear();
  EXPECT_EQ(call(OpenRosterPage), 0);
  EXPECT_FALSE(called("backup"));
}

// A balance of 0 closes the button but 1 keeps it open, although a recruit costs 150: the price is
// checked by the command, not here. In mode 2 the zone's capacity counts, so 6 of 6 closes and 5
// of 6 does not. Mode 1 ignores capacity but needs the mission previewed. With 30 units the button
// closes even at a capacity of 40, as no entry is free.
TEST_F(RosterPage, RecruitButtonRules) {
  struct Case {
    uint32_t mode;
    int32_t balance, units, capacity;
    uint8_t previewed;
    bool closed;
  };
  const Case cases[] = {
      {2, 0, 1, 6, 1, true},   {2, 1, 1, 6, 1, false}, {2, 500, 6, 6, 1, true}, {2, 500, 5, 6, 1, false},
      {1, 500, 6, 6, 1, false}, {1, 500, 1, 6, 0, true}, {2, 500, 1, 6, 0, false}, {2, 500, 30, 40, 1, true},
  };
  for (const Case& c : cases) {
    // Rewrites the 31 flags, the spare entry included, so no unit is left over from the case
    // before.
    for (int32_t i = 0; i < 31; ++i) plant8(roster_entry(player, i) + kUnitInUse, i < c.units ? 1 : 0);
    mode = c.mode;
    balance = c.balance;
    capacity = c.capacity;
    // The capacity is supplied both as this stored count and through the faked function, so the
    // two agree in each case.
    plant32(kPrepZoneCellCount, static_cast<uint32_t>(c.capacity));
    plant8(kPrepMissionPreviewed, c.previewed);
    calls.clear();
    call(RefreshRosterPage, 0);
    EXPECT_EQ(called("close 27"), c.closed) << c.mode << " " << c.balance << " " << c.units << " " << int{c.previewed};
    // Refreshing only closes the button; in none of these cases does it open it.
    EXPECT_FALSE(called("open 27"));
  }
}

// A row shows the list text at the first index plus its own number. Its dismiss window, ten
// further on, is open only while that text exists.
TEST_F(RosterPage, RowsFollowTheListAndEmptyRowsCloseTheirControls) {
  for (int i = 0; i < 20; ++i) list.push_back("U" + std::to_string(i));
  // The window after the nine rows, and its control, are no row's.
  plant_cstr(window_word(9) + kWindowText, "keep");
  plant32(window_word(19), 1);
  call(RefreshRosterPage, 0);
  EXPECT_EQ(window_text(8), "U8");
  EXPECT_EQ(window_text(9), "keep");
  EXPECT_EQ(ctx.read32(window_word(19)), 1u);
  list.resize(12);
  // Twelve items from index 5 leave 12 - 5 = 7 texts, so rows 0..6 are filled and rows 7 and 8 are
  // emptied.
  call(RefreshRosterPage, 5);
  EXPECT_EQ(window_text(0), "U5");
  EXPECT_EQ(window_text(6), "U11");
  EXPECT_EQ(window_text(7), "");
  // Window 16 belongs to row 6, the last filled one, and window 17 to the empty row 7.
  EXPECT_EQ(ctx.read32(window_word(16)), 1u);
  EXPECT_EQ(ctx.read32(window_word(17)), 0u);
  EXPECT_EQ(window_text(9), "keep");
  EXPECT_EQ(ctx.read32(window_word(19)), 1u);
  // Outside mode 1 this text is the capacity as a number, not the fixed "-".
  EXPECT_EQ(bank[88], "6");
  EXPECT_EQ(calls.back(), "redraw");
  // A list text longer than a window's field is cut to it.
  list[5] = std::string(100, 'L');
  call(RefreshRosterPage, 5);
  // The field is 64 bytes: 63 characters and the closing zero.
  EXPECT_EQ(window_text(0), std::string(63, 'L'));
}

TEST_F(RosterPage, DrawnRowsShowTheirValues) {
  stand_in(GetMenuBackgroundPixels, [](GuestContext&) { return kPrepBackground; });
  stand_in(GetMenuBackgroundValue, [](GuestContext&) { return 1280u; });
  stand_in(IsRgb565, [](GuestContext&) { return 1; });
  // Adding 10 keeps the handle apart from the font number, so the 10 expected below proves that
  // the handle of font 0 is passed on.
  stand_in(GetFont, [](GuestContext&, int32_t n) { return n + 10; });
  int32_t targets = 0;
  stand_in(SetFontTarget, [&](GuestContext&, int32_t font, uint32_t pixels, int32_t pitch) {
    EXPECT_EQ((std::vector<uint32_t>{static_cast<uint32_t>(font), pixels, static_cast<uint32_t>(pitch)}),
              (std::vector<uint32_t>{10, kPrepBackground, 1280}));
    return ++targets;
  });
  stand_in(SetInfoPanelTarget, [](GuestContext&, uint32_t, int32_t) { return 1; });
  stand_in(DrawPanelIconB, [this](GuestContext&, int32_t x, int32_t y, int32_t frame) {
    return logged("icon " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(frame));
  });
  stand_in(DrawUnitDetailPanel, [this](GuestContext&, uint32_t, uint32_t, int32_t, int32_t x, int32_t y, int32_t) {
    log("panel " + std::to_string(x) + " " + std::to_string(y));
  });
  stand_in(DrawFontText, [this](GuestContext& c, int32_t, uint32_t text, int32_t x, int32_t y, uint32_t, uint32_t colour,
                                uint32_t, uint32_t, uint32_t, int32_t) {
    return logged("text " + recomp::read_guest_cstr(c, text) + " " + std::to_string(x) + " " + std::to_string(y) +
                  " " + std::to_string(colour));
  });
  stand_in(DrawLine, [this](GuestContext&, uint32_t, int32_t x, int32_t y, uint32_t d, int32_t n, uint32_t, int32_t,
                            int32_t) {
    log("line " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(d) + " " + std::to_string(n));
  });
  // One letter per label makes the logged texts short: A, B and C come from bank texts 91, 93 and
  // 92.
  plant_cstr(kBankTexts + 64 * 91, "A");
  plant_cstr(kBankTexts + 64 * 92, "C");
  plant_cstr(kBankTexts + 64 * 93, "B");
  add_unit(1, "ANNA");
  const uint32_t unit = roster_entry(player, 1);
  // The value after A is not the raw byte: 11 is drawn as 0 here, and the 12 of the second unit as
  // 1.
  plant8(unit + kUnitSecondStrength, 11);
  plant8(unit + kUnitStrength, 7);
  // Worth is stored in tens, so 25 is drawn as 250.
  plant8(unit + kUnitRosterValue2, 25);
  plant8(unit + kUnitClassIndex, 3);
  plant8(unit_class_record(3) + 66, 42);
  add_unit(2, "BERT");
  plant8(roster_entry(player, 2) + kUnitSecondStrength, 12);
  plant8(roster_entry(player, 2) + kUnitClassIndex, 200);  // no such class: no icon
  plant32(kPrepRosterTop, 1);
  active = 2;
  call(DrawRosterPage);
  // The whole log is compared, so the order counts too: backdrop, frame lines, then for each unit
  // icon, panel, texts and its two lines. Rows are 30 pixels apart, as the panels at 78 and 108
  // show, and they start with roster entry 1 because the top is 1.
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "backdrop 1", "line 415 62 3 298", "line 416 62 3 298",
                       "icon 123 80 42", "panel 300 78", "text A0 130 96 46418", "text B7 190 96 46418",
                       "text C250 245 96 52825", "line 130 71 1 240", "line 130 100 1 240",
                       "panel 300 108", "text A1 130 126 46418", "text B0 190 126 46418", "text C0 245 126 52825",
                       "line 130 101 1 240", "line 130 130 1 240"}));
  // Two units with three values each.
  EXPECT_EQ(targets, 6) << "each value's text draws into the background";
  // One active player: no worth; and rows stay inside the roster.
  active = 1;
  // Nine rows from 25 would reach entry 33. Only 29 may be drawn, in row 4, although entry 30 is
  // marked as used.
  plant32(kPrepRosterTop, 25);
  add_unit(29, "LAST");
  plant8(roster_entry(player, 30) + kUnitInUse, 1);
  calls.clear();
  call(DrawRosterPage);
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& s) { return s.rfind("panel", 0) == 0; }), 1);
  // Row 4 lies at 96 + 4 * 30 = 216, so this is the worth text that the last unit would have had
  // with two active players.
  EXPECT_FALSE(called("text C0 245 216 52825"));
}

// Slot 7 is repointed for each body and reached through window 29, which the fixture leaves on
// that slot. The body address alone must decide which page opens, and the plain exit opens none.
TEST_F(RosterPage, TheTableCanNameThePageOpenersTheOtherBodiesEndIn) {
  stand_in_openers();
  const std::pair<uint32_t, const char*> openers[] = {
      {0x45b927, "map page"}, {0x45bd2e, "main page"}, {0x45bc03, "roster page"}, {0x45bda3, nullptr}};
  for (const auto& [body, opened] : openers) {
    plant32(kRosterPageTable + 4 * 7, body);
    calls.clear();
    EXPECT_EQ(RunRosterPageCommand(ctx, 29, 0u), 0) << std::hex << body;
    EXPECT_EQ(calls, opened ? std::vector<std::string>{opened} : std::vector<std::string>{}) << std::hex << body;
  }
}

// One below the cost does nothing, and the exact cost leaves a balance of 0. The charge comes
// before the unit is made; window 28, the undo button, then opens and the rows are refreshed.
TEST_F(RosterPage, RecruitAtExactlyTheCost) {
  stand_in_openers();
  add_unit(0, "ANNA");
  balance = 149;
  EXPECT_EQ(RunRosterPageCommand(ctx, kRecruit, 0u), 0);
  EXPECT_TRUE(calls.empty());
  balance = 150;
  mode = 1;
  EXPECT_EQ(RunRosterPageCommand(ctx, kRecruit, 0u), 0);
  EXPECT_EQ(balance, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"subtract 150", "generate 0", "open 28", "rows 0"}));
  EXPECT_EQ(list, (std::vector<std::string>{"ANNA", "NEW"}));
}

// The list must end with the new unit visible in nine rows. From 20 units there are 21 afterwards,
// so the top is 21 - 9 = 12; with 6 or exactly 9 units the whole list fits and the top is 0.
TEST_F(RosterPage, RecruitScrollsTheNewUnitIntoView) {
  stand_in_openers();
  for (auto [before, top] : {std::pair{20, 12}, {5, 0}, {8, 0}}) {
    for (int32_t i = 0; i < 31; ++i) plant8(roster_entry(player, i) + kUnitInUse, 0);
    for (int32_t i = 0; i < before; ++i) add_unit(i, "U");
    balance = 1000;
    // Starting from 3, a top of 0 is a real change and not just the value left in memory.
    plant32(kPrepRosterTop, 3);
    RunRosterPageCommand(ctx, kRecruit, 0u);
    EXPECT_EQ(ctx.read_i32(kPrepRosterTop), top) << before;
  }
}

// With the thirty entries in use and ample money, the balance must end where it began.
TEST_F(RosterPage, RecruitWithoutAFreeEntryCostsNothing) {
  stand_in_openers();
  for (int32_t i = 0; i < 30; ++i) add_unit(i, "U");
  balance = 1000;
  RunRosterPageCommand(ctx, kRecruit, 0u);
  EXPECT_EQ(balance, 1000);
}

// The session option alone sends the command to the purchase window, with a result of 1; the
// number of active players is still 1 here.
TEST_F(RosterPage, RecruitInASharedGameOpensThePurchaseWindow) {
  stand_in_openers();
  option2 = 1;
  EXPECT_EQ(RunRosterPageCommand(ctx, kRecruit, 0u), 1);
  EXPECT_EQ(calls, std::vector<std::string>{"purchase window"});
  mode = 1;
  calls.clear();
  // With no money a mode 1 recruit ends without a call, so the empty log shows that the purchase
  // window stayed out of it.
  balance = 0;
  EXPECT_EQ(RunRosterPageCommand(ctx, kRecruit, 0u), 0);
  EXPECT_TRUE(calls.empty()) << "mode 1 recruits even so";
}

// The refund is ten times the stored worth, so a unit bought for 1239 brings back 1230. Payment
// comes before removal, and the page is reopened only if the removal succeeds.
TEST_F(RosterPage, DismissRefundsTheUnitsWorth) {
  stand_in_openers();
  add_unit(4, "X");
  plant8(roster_entry(player, 4) + kUnitRosterValue2, 123);  // bought for 1239
  plant32(kPrepRosterTop, 2);
  balance = 10;
  // Window 12 is the dismiss button of row 2, and with the top at 2 it means entry 4.
  EXPECT_EQ(RunRosterPageCommand(ctx, 12, 0u), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"add 1230", "remove 0 4", "roster page"}));
  EXPECT_EQ(balance, 1240);
  // The entry is not asked whether it is in use; a refused removal keeps
  // the refund and leaves the page as it is.
  plant8(roster_entry(player, 5) + kUnitInUse, 0);
  plant8(roster_entry(player, 5) + kUnitRosterValue2, 7);
  stand_in(RemoveRosterEntry, [this](GuestContext&, int32_t r, int32_t i) {
    log("remove " + std::to_string(r) + " " + std::to_string(i));
    return 0;
  });
  calls.clear();
  // Window 13 is row 3, hence entry 5 with worth 7: 1240 + 70 = 1310.
  EXPECT_EQ(RunRosterPageCommand(ctx, 13, 0u), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"add 70", "remove 0 5"}));
  EXPECT_EQ(balance, 1310);
  // An entry past the roster's units pays nothing.
  plant32(kPrepRosterTop, 25);
  calls.clear();
  // Row 8 from a top of 25 is entry 33, past the thirty units, so it is refused before money
  // moves.
  EXPECT_EQ(RunRosterPageCommand(ctx, 18, 0u), 0);
  EXPECT_TRUE(calls.empty());
  // Nor does a player without a roster.
  plant32(kPrepRosterTop, 2);
  // These player numbers have no roster, and the command must return before it works out an entry
  // from them.
  for (int32_t p : {-1, 5, 200}) {
    player = p;
    calls.clear();
    EXPECT_EQ(RunRosterPageCommand(ctx, 12, 0u), 0) << p;
    EXPECT_TRUE(calls.empty()) << p;
  }
}

TEST_F(RosterPage, UndoBringsBackTheRosterAndPlayerBlock) {
  stand_in_openers();
  add_unit(0, "ANNA");
  // The opener that normally takes the backup is faked here, so the test copies the roster itself,
  // before the new unit is added.
  guest_copy(ctx, kPrepRosterBackup, roster_entry(player, 0), kRosterSize);
  add_unit(1, "NEW");
  ctx.write32(window_word(kRosterUndo), 1);
  EXPECT_EQ(RunRosterPageCommand(ctx, kRosterUndo, 0u), 0);
  // Entry 1 was free when the copy was made, so restoring the whole roster makes it free again.
  EXPECT_EQ(ctx.read8(roster_entry(player, 1) + kUnitInUse), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"restore", "close 28", "roster page"}));
}

// The top stays between 0 and the item count less nine rows, here 12 - 9 = 3. A scroll that would
// leave this range must not refresh either: of five steps down only three are logged, and the
// first step up logs nothing.
TEST_F(RosterPage, RowsScrollAndDoneCommands) {
  stand_in_openers();
  for (int i = 0; i < 12; ++i) list.push_back("U");
  plant32(kPrepRosterTop, 0);
  RunRosterPageCommand(ctx, kRosterUp, 0u);
  EXPECT_EQ(ctx.read_i32(kPrepRosterTop), 0);
  for (int i = 0; i < 5; ++i) RunRosterPageCommand(ctx, kRosterDown, 0u);
  EXPECT_EQ(ctx.read_i32(kPrepRosterTop), 3) << "12 items stop at 3";
  RunRosterPageCommand(ctx, kRosterUp, 0u);
  EXPECT_EQ(ctx.read_i32(kPrepRosterTop), 2);
  EXPECT_EQ(calls, (std::vector<std::string>{"rows 1", "rows 2", "rows 3", "rows 2"}));
  calls.clear();
  EXPECT_EQ(RunRosterPageCommand(ctx, kDone, 0u), 0);
  // Done depends on the mode: the main page before this line, the map page in mode 1.
  mode = 1;
  EXPECT_EQ(RunRosterPageCommand(ctx, kDone, 0u), 0);
  EXPECT_EQ(RunRosterPageCommand(ctx, 29, 0u), 0);
  // Windows 30 and -1 lie on either side of the thirty planted bytes and must be turned away
  // before the table is read.
  EXPECT_EQ(RunRosterPageCommand(ctx, 30, 0u), 0);
  EXPECT_EQ(RunRosterPageCommand(ctx, -1, 0u), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"main page", "map page"}));
}

// The chosen unit is the top plus the row, 4 + 3 = 7, and it is stored as the page opens. The
// row's window text decides whether the row counts as filled, which is why the test writes one.
TEST_F(RosterPage, RowOpensTheUnitPageUnlessTheGameIsShared) {
  stand_in_openers();
  plant32(kPrepRosterTop, 4);
  recomp::write_guest_cstr(ctx, window_word(3) + kWindowText, "ANNA");
  EXPECT_EQ(RunRosterPageCommand(ctx, 3, 0u), 0);
  EXPECT_EQ(ctx.read_i32(kPrepRosterIndex), 7);
  EXPECT_EQ(calls, std::vector<std::string>{"unit page 1"});
  active = 2;
  option2 = 1;
  calls.clear();
  // With two active players and the option set, the command returns 1 and opens nothing.
  EXPECT_EQ(RunRosterPageCommand(ctx, 3, 0u), 1);
  EXPECT_TRUE(calls.empty());
  recomp::write_guest_cstr(ctx, window_word(3) + kWindowText, "");
  // The game is still shared here, so the 0 shows that the empty text is what settles the result.
  EXPECT_EQ(RunRosterPageCommand(ctx, 3, 0u), 0) << "an empty row";
}

}  // namespace
}  // namespace game::exe::test
