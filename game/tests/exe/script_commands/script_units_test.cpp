// Unit, event-message, menu-kit, text-bank and list commands, with the
// routines they call faked.
#include <functional>
#include <string>
#include <vector>

#include "exe/common/window_messages.h"
#include "exe/display/event_messages.h"
#include "exe/display/list_boxes.h"
#include "exe/display/markup.h"
#include "exe/display/menu_kit.h"
#include "exe/display/options.h"
#include "exe/screens/ingame_controls.h"
#include "exe/script_commands/script_commands.h"
#include "exe/shell/files.h"
#include "exe/shell/text_banks.h"
#include "exe/units/unit_values.h"
#include "loader/imports.h"
#include "scripts/script_fixture.h"

namespace game::exe::test {
namespace {

using Calls = std::vector<std::vector<uint32_t>>;

class ScriptUnitsTest : public ScriptTest {
 protected:
  ScriptUnitsTest() {
    plant_world();
    // Creates no unit record: it notes the call, writes new_id through the id_out address and
    // reports failure when that id is 0xffffffff. The name arrives as a guest address, so its text
    // is read at once and kept in a list of its own. A test that looks at the created unit must
    // put that record in place itself.
    stand_in(PlaceUnitNear, [this](GuestContext& c, uint32_t owner, uint32_t type, uint32_t name, uint32_t level,
                                   uint32_t mark, uint32_t x, uint32_t y, uint32_t force, uint32_t id_out) {
      placed.push_back({owner, type, level, mark, x, y, force});
      names.push_back(guest_text(name));
      c.write32(id_out, new_id);
      return new_id == 0xffffffffu ? 0 : 1;
    });
    stand_in(RecomputeUnitVisibility, [this](GuestContext&, uint32_t side) {
      sides.push_back(side);
      return 1;
    });
    stand_in(GetOptionWord6, [this](GuestContext&) { return option6; });
    // Stands for the random routine, which is called through a pointer in guest memory: the next
    // line puts this fake's address into that slot, and the result goes back in eax.
    fake(0x0e200000u).does([this](GuestContext& c) { c.eax = static_cast<uint32_t>(rand_value); });
    plant32(0x5255fcu, 0x0e200000u);
    plant8(kCurrentPlayer, 2);
  }

  Calls placed;
  std::vector<std::string> names;
  std::vector<uint32_t> sides;
  int32_t option6 = 1;
  int32_t rand_value = 0;
  // The id handed out for a created unit; 0xffffffff means that nothing was created.
  uint32_t new_id = 4;
};

// The seventh number is the count asked for, and the option word decides how the random value r
// turns it into a number of units. Option 0 with 5 asked and r = 9 gives 9 mod 4 = 1; with 1 asked
// it gives 5 mod 1 = 0. Option 1 with 5 asked gives 9 mod 5 = 4. A divisor of -1 leaves remainder
// 0, so nothing is created.
TEST_F(ScriptUnitsTest, CreatingUnitsCountsByTheOptionWord) {
  struct Case {
    int32_t option, most, r;
    size_t created;
  } cases[] = {
      {7, 0, 5, 1},  // no count asked: one, whatever the option
      {0, 1, 5, 0},  {0, 5, 9, 1},
      {0, 2, 3, 1},  // option 0: r mod (n - 1) above 2, else r mod n
      {1, 5, 9, 4},  {2, 5, 9, 5},
      {3, 5, 9, 0},                              // no count for another option
      {1, -1, 9, 0},
      {1, -1, INT32_MIN, 0},                     // the remainder of the one quotient that overflows
      {1, 1000000, 999999, 200},                 // no more tries than the table has slots
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.option << " " << c.most << " " << c.r);
    placed.clear();
    sides.clear();
    option6 = c.option;
    rand_value = c.r;
    // 0x10c and 0x104 are wider than a byte: the expected record below holds 12 and 4, so type and
    // column are cut to their low byte on the way to PlaceUnitNear.
    command(ScriptCreateUnit, {1, 0x10c, 2, 3, 0x104, 5, c.most}, {"Hero"});
    EXPECT_EQ(placed.size(), c.created);
    // Visibility is recomputed once per command, not once per unit, and also when the count came
    // out as 0.
    EXPECT_EQ(sides, std::vector<uint32_t>{2});
  }
  // The list is emptied before each case, so this is the first unit of the last case. The order is
  // owner, type, level, mark, x, y, force.
  EXPECT_EQ(placed[0], (std::vector<uint32_t>{1, 12, 2, 3, 4, 5, 0}));
  EXPECT_EQ(names[0], "Hero");

  // A cell tagged 71, or outside the map: nothing at all.
  placed.clear();
  sides.clear();
  // The cases above created units on this same cell, so the tag alone makes the next two commands
  // refuse it. The third command asks for row 6, which lies outside the map, and the recompute is
  // skipped too.
  set_byte(4, 5, kCellMarker, 71);
  command(ScriptCreateUnit, {1, 2, 0, 0, 4, 5, 0});
  command(ScriptCreateGroupUnit, {1, 2, 0, 0, 4, 5, 9});
  command(ScriptCreateUnit, {1, 2, 0, 0, 4, 6, 0});
  EXPECT_TRUE(placed.empty());
  EXPECT_TRUE(sides.empty());
}

TEST_F(ScriptUnitsTest, GroupUnitsAndTheirBytes) {
  put_unit(4, 1, 1, 0);
  command(ScriptCreateGroupUnit, {0, 2, 0, 0, 1, 1, 0x109});
  EXPECT_EQ(ctx.read8(kUnits + kUnitRecordSize * 4 + kUnitGroupTag), 9);
  // Unlike ScriptCreateUnit, the group command does not ask for a recompute of visibility.
  EXPECT_TRUE(sides.empty());
  new_id = 0xffffffffu;  // nothing created: nothing tagged
  // The tag goes back to 1 first, because the command above left 9 there and a second write of 9
  // would not show.
  plant8(kUnits + kUnitRecordSize * 4 + kUnitGroupTag, 1);
  command(ScriptCreateGroupUnit, {0, 2, 0, 0, 1, 1, 9});
  EXPECT_EQ(ctx.read8(kUnits + kUnitRecordSize * 4 + kUnitGroupTag), 1);

  put_unit(5, 2, 2, 0);
  put_unit(6, 3, 3, 0);
  plant8(kUnits + kUnitRecordSize * 5 + kUnitGroupTag, 9);
  plant8(kUnits + kUnitRecordSize * 6 + kUnitGroupTag, 9);
  plant8(kUnits + kUnitRecordSize * 6 + kUnitInUse, 0);
  // Behind the table's 200 records lies no unit, whatever the bytes say.
  plant8(kUnits + kUnitRecordSize * 200 + kUnitInUse, 1);
  plant8(kUnits + kUnitRecordSize * 200 + kUnitGroupTag, 9);
  // Both numbers are cut to a byte, so group 9 gets the value 0x77. Of the records set up here
  // only 5 qualifies: 6 has the tag but is not in use, 4 is in use but has tag 1, and 200 lies
  // past the end of the table.
  command(ScriptSetGroupUnitsByte85, {0x109, 0x177});
  EXPECT_EQ(ctx.read8(kUnits + kUnitRecordSize * 200 + kUnitRosterValue), 0);
  EXPECT_EQ(ctx.read8(kUnits + kUnitRecordSize * 5 + kUnitRosterValue), 0x77);
  EXPECT_EQ(ctx.read8(kUnits + kUnitRecordSize * 6 + kUnitRosterValue), 0);
  EXPECT_EQ(ctx.read8(kUnits + kUnitRecordSize * 4 + kUnitRosterValue), 0);

  Calls changes;
  stand_in(SetTaggedUnitBehaviour, [&](GuestContext&, uint32_t tag, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    changes.push_back({tag, a, b, c, d});
  });
  // The group tag 0x109 arrives as 9 and the last number, -1, as 255, not as 0xffffffff.
  command(ScriptChangeUnit, {0x109, 1, 2, 3, -1});
  EXPECT_EQ(changes, (Calls{{9, 1, 2, 3, 255}}));

  plant8(kUnits + kUnitRecordSize * 5 + kUnitClassValue, 8);
  // The two numbers name a cell, not a unit: record 5 stands on column 2, row 2, and is found
  // through it.
  command(ScriptClearCellUnitByte61, {2, 2});
  EXPECT_EQ(ctx.read8(kUnits + kUnitRecordSize * 5 + kUnitClassValue), 0);
}

// The first number picks the nth record of a player, counted from 0, and the second names the
// player. A count that starts at -1 and rises at each record of that player gives the results
// below. For {1, 1} it is 0 at records 0 and 1 and reaches 1 at record 2. For {-1, 1} record 0
// lifts it to 0 at once and -1 is never met, while for {-1, 2} it still stands at -1 on record 0.
TEST_F(ScriptUnitsTest, MessageAboutTheNthRecordOfAPlayer) {
  // Records 0 and 2 belong to player 1; record 1 is free but still counts
  // for player 3.
  put_unit(0, 0, 0, 1);
  put_unit(2, 1, 0, 1);
  plant8(kUnits + kUnitRecordSize * 1 + kUnitOwner, 3);
  // The other records go to an owner that no command below asks for, so records 0 to 2 alone
  // decide the results. Record 200 gets owner 1, so a search running past the table would find a
  // third record for {2, 1}.
  for (uint32_t id = 3; id < 200; ++id) plant8(kUnits + kUnitRecordSize * id + kUnitOwner, 255);
  plant8(kUnits + kUnitRecordSize * 200 + kUnitOwner, 1);  // behind the table: no record
  std::vector<uint32_t> titles;
  // The title it receives is the address of the chosen unit record, not a text. The key is the
  // first character of the second text argument, so "Mx" gives 'M'.
  stand_in(OpenEventMessageAlt, [&](GuestContext&, uint32_t, int32_t, int32_t, int32_t, int32_t, uint32_t key1,
                                    uint32_t, uint32_t title, int32_t event) {
    titles.push_back(title);
    EXPECT_EQ(key1, uint32_t{'M'});
    EXPECT_EQ(event, 6);
    return 1;
  });
  const auto record = [&](uint32_t id) { return kUnits + kUnitRecordSize * id; };
  command(ScriptShowMessageC, {1, 1, 0, 0, 0, 0, 6}, {"msg", "Mx"});
  command(ScriptShowMessageC, {0, 3, 0, 0, 0, 0, 6}, {"msg", "Mx"});
  command(ScriptShowMessageC, {2, 1, 0, 0, 0, 0, 6}, {"msg", "Mx"});   // no third record
  command(ScriptShowMessageC, {-1, 1, 0, 0, 0, 0, 6}, {"msg", "Mx"});  // record 0 is player 1's: none
  command(ScriptShowMessageC, {-1, 2, 0, 0, 0, 0, 6}, {"msg", "Mx"});  // record 0 is not player 2's: it
  EXPECT_EQ(titles, (std::vector<uint32_t>{record(2), record(1), record(0)}));
  // No unit table yet: no record to tell of.
  plant32(kUnitTableBase, 0);
  // The same numbers opened a message for record 0 just above, so the zero table base alone
  // accounts for the missing fourth title.
  command(ScriptShowMessageC, {-1, 2, 0, 0, 0, 0, 6}, {"msg", "Mx"});
  EXPECT_EQ(titles.size(), 3u);
}

TEST_F(ScriptUnitsTest, MessagesAndTheNextUnitPassTheirArguments) {
  Calls opened, queued;
  stand_in(OpenEventMessage, [&](GuestContext&, uint32_t name, int32_t a, int32_t b, int32_t c, int32_t d, uint32_t k1,
                                 uint32_t k2, uint32_t mode) {
    opened.push_back({name, uint32_t(a), uint32_t(b), uint32_t(c), uint32_t(d), k1, k2, mode});
    return 0;
  });
  stand_in(QueueEventMessage, [&](GuestContext&, int32_t slot, uint32_t name, int32_t a, int32_t b, int32_t c,
                                  int32_t d, uint32_t k1, uint32_t k2) {
    queued.push_back({uint32_t(slot), name, uint32_t(a), uint32_t(b), uint32_t(c), uint32_t(d), k1, k2});
    return 1;
  });
  // The name is passed on as the address of the first text slot. The mode 0x103 is cut to 3, and
  // the key "\xe9" must come out as 0xe9, without the sign extension that a signed char would
  // bring.
  command(ScriptShowMessageA, {1, 2, 3, 4, 0x103}, {"intro", "A", "\xe9"});
  // Here the slot stands first among the numbers. An empty key text gives key 0, and the sixth
  // number, 99, is not handed on.
  command(ScriptQueueEventMessage, {4, 1, 2, 3, 4, 99}, {"later", "", "Z"});
  EXPECT_EQ(opened, (Calls{{kScriptTextArgs, 1, 2, 3, 4, 'A', 0xe9, 3}}));
  EXPECT_EQ(queued, (Calls{{4, kScriptTextArgs, 1, 2, 3, 4, 0, 'Z'}}));

  int32_t next = 1;
  std::vector<std::string> views;
  // Its result picks the follow-up call: 1 leads to ApplyGameViewMode and 0 to SetCellView. The
  // list of views shows that exactly one of the two runs per command.
  stand_in(SelectNextUnit, [&](GuestContext&, int32_t mode) {
    EXPECT_EQ(mode, 0);
    return next;
  });
  stand_in(ApplyGameViewMode, [&](GuestContext&) {
    views.push_back("mode");
    return 1;
  });
  stand_in(SetCellView, [&](GuestContext&) {
    views.push_back("one");
    return 1;
  });
  command(ScriptSelectNextUnit, {});
  next = 0;
  command(ScriptSelectNextUnit, {});
  EXPECT_EQ(views, (std::vector<std::string>{"mode", "one"}));
}

// A line is added only if its key begins with the filter text, upper and lower case being
// distinct. With filter "ab" the keys "abc" and "ab" pass, while "xab", "a" and "AB" do not; an
// empty filter lets the key through.
TEST_F(ScriptUnitsTest, ListLinesPassTheFilter) {
  // The command formats its line through the wsprintfA import, so the slot needs a working routine
  // and the format text must be planted as well.
  plant32(kWsprintfASlot, plant_import("user32.dll!wsprintfA", recomp::user32_resolve("wsprintfA")));
  plant_cstr(0x4c52fcu, "%s|%s");
  plant32(0x50bf58u, 0x777u);
  std::vector<std::string> lines;
  // Takes the place of SendMessageA, which removes its own four arguments (16 bytes) from the
  // stack. At entry esp points to the return address, so the window is at esp + 4, the message at
  // esp + 8 and the text pointer at esp + 16. The text is copied during the call, as the buffer
  // behind it may be reused for the next line.
  fake(0x0e300000u).pops(16).does([&](GuestContext& c) {
    EXPECT_EQ(c.read32(c.esp + 4), 0x777u);
    EXPECT_EQ(c.read32(c.esp + 8), wm::kLbAddString);
    lines.push_back(guest_text(c.read32(c.esp + 16)));
  });
  plant32(kSendMessageASlot, 0x0e300000u);
  struct Case {
    const char* filter;
    const char* key;
  } cases[] = {{"ab", "abc"}, {"ab", "xab"}, {"ab", "a"}, {"ab", "ab"}, {"", "anything"}, {"ab", "AB"}};
  for (const Case& c : cases) {
    plant_cstr(0x50bf84u, c.filter);
    command(ScriptAddListLine, {}, {"name", c.key, c.key});
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"name|abc", "name|ab", "name|anything"}));
}

TEST_F(ScriptUnitsTest, MenuKitCommandsHandOnTheirNumbers) {
  // A mark right behind the four words of the menu area, to show a write that runs too far.
  plant32(kMenuArea + 16, 0x5a5a5a5au);
  command(ScriptSetMenuArea, {10, 20, -3, 400});
  EXPECT_EQ(ctx.read32(kMenuArea + 16), 0x5a5a5a5au);  // four words, no more
  EXPECT_EQ(ctx.read_i32(kMenuAreaX), 10);
  EXPECT_EQ(ctx.read_i32(kMenuAreaY), 20);
  EXPECT_EQ(ctx.read_i32(kMenuArea + 8), -3);
  EXPECT_EQ(ctx.read_i32(kMenuArea + 12), 400);

  Calls items;
  stand_in(DefineMenuItemFromScript,
           [&](GuestContext&, int32_t n, int32_t font, int32_t caption, int32_t x, int32_t y, uint32_t option,
               uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, int32_t value) {
             items.push_back({uint32_t(n), uint32_t(font), uint32_t(caption), uint32_t(x), uint32_t(y), option, c1, c2,
                              c3, c4, uint32_t(value)});
             return 1;
           });
  // Eleven numbers go through in the order of the script statement, without a change or a default.
  command(ScriptDefineMenuItem, {3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  EXPECT_EQ(items, (Calls{{3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}));

  std::vector<std::pair<int32_t, std::string>> texts;
  stand_in(SetBankText, [&](GuestContext&, int32_t n, uint32_t text) {
    texts.emplace_back(n, guest_text(text));
    return 1;
  });
  command(ScriptSetBankText, {400}, {"Fire"});
  EXPECT_EQ(texts, (std::vector<std::pair<int32_t, std::string>>{{400, "Fire"}}));

  Calls windows;
  const auto record = [&](std::initializer_list<int32_t> v) {
    std::vector<uint32_t> w;
    for (int32_t x : v) w.push_back(static_cast<uint32_t>(x));
    windows.push_back(w);
    return 1;
  };
  stand_in(SetTextWindowFromBank,
           [&](GuestContext&, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, uint32_t g, int32_t h) {
             return record({a, b, c, d, e, f, int32_t(g), h});
           });
  stand_in(SetPictureButtonWindow, [&](GuestContext&, int32_t a, int32_t b, int32_t c, int32_t d) {
    return record({a, b, c, d});
  });
  stand_in(SetGreyLabelWindow,
           [&](GuestContext&, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g) {
             return record({a, b, c, d, e, f, g});
           });
  // Each command gets one number more than its routine takes: A hands on 8 of 9, D 4 of 5 and G 7
  // of 8. The surplus one at the end must not turn up.
  command(ScriptMenuKitCommandA, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  command(ScriptMenuKitCommandD, {1, 2, 3, 4, 5});
  command(ScriptMenuKitCommandG, {1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(windows, (Calls{{1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4}, {1, 2, 3, 4, 5, 6, 7}}));
}

// The menu picture commands: the picture by its file name (the first text
// argument), the background cleared and shown, each once and alone.
TEST_F(ScriptUnitsTest, MenuPictureCommandsCallTheirMenuKitRoutine) {
  std::vector<std::string> calls;
  // "(T0)" is added only if the address is that of the first text slot, so the test covers the
  // pointer as well as the text behind it.
  stand_in(LoadMenuPicture, [&](GuestContext& c, uint32_t file) {
    calls.push_back("load " + read_guest_cstr(c, file) + (file == script_text_arg(0) ? " (T0)" : ""));
    return 1;
  });
  stand_in(ClearMenuBackground, [&](GuestContext&) {
    calls.push_back("clear");
    return 1;
  });
  stand_in(ShowMenuBackground, [&](GuestContext&) {
    calls.push_back("show");
    return 1;
  });
  command(ScriptLoadMenuPicture, {}, {"menu\\back.bmp", "other.bmp"});
  command(ScriptClearMenuBackground, {});
  command(ScriptShowMenuBackground, {});
  EXPECT_EQ(calls, (std::vector<std::string>{"load menu\\back.bmp (T0)", "clear", "show"}));
}

// The menu-kit commands B, C, E and F: their numbers handed on as they
// stand, the absent ones -1.
TEST_F(ScriptUnitsTest, MoreMenuKitCommandsHandOnTheirNumbers) {
  // Signed numbers here, so that an absent argument reads as -1 in the expected lists.
  std::vector<std::vector<int32_t>> windows;
  const auto record = [&](std::initializer_list<int32_t> v) {
    windows.emplace_back(v);
    return 1;
  };
  stand_in(SelectMarkupSection, [&](GuestContext&, int32_t section) { return record({section}); });
  stand_in(SetTextWindowBankText, [&](GuestContext&, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f,
                                      uint32_t g) { return record({a, b, c, d, e, f, static_cast<int32_t>(g)}); });
  stand_in(SetFramedWindowLeftText, [&](GuestContext&, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f,
                                        uint32_t g) { return record({a, b, c, d, e, f, static_cast<int32_t>(g)}); });
  stand_in(SetGreenLabelWindow,
           [&](GuestContext&, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g) {
             return record({a, b, c, d, e, f, g});
           });
  struct Case {
    // Holds the complete command, since the cases differ in the routine as well as in how many
    // numbers they give.
    std::function<void()> run;
    std::vector<int32_t> call;
  } cases[] = {
      {[&] { command(ScriptMenuKitCommandB, {0x10203, 7}); }, {0x10203}},
      {[&] { command(ScriptMenuKitCommandB, {}); }, {-1}},
      {[&] { command(ScriptMenuKitCommandC, {11, 12, 13, 14, 15, 16, 17, 18}); }, {11, 12, 13, 14, 15, 16, 17}},
      {[&] { command(ScriptMenuKitCommandC, {21, 22, 23}); }, {21, 22, 23, -1, -1, -1, -1}},
      {[&] { command(ScriptMenuKitCommandE, {31, -32, 33, 34, 35, 36, 0x10037}); }, {31, -32, 33, 34, 35, 36, 0x10037}},
      {[&] { command(ScriptMenuKitCommandF, {41, 42, 43, 44, 45, 46, 47, 48}); }, {41, 42, 43, 44, 45, 46, 47}},
      {[&] { command(ScriptMenuKitCommandF, {51}); }, {51, -1, -1, -1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    // Cleared per case, so the comparison also fails if a command calls its routine twice or not
    // at all.
    windows.clear();
    c.run();
    // The first number differs from case to case, so printing it tells which one failed.
    EXPECT_EQ(windows, std::vector<std::vector<int32_t>>{c.call}) << c.call[0];
  }
}

}  // namespace
}  // namespace game::exe::test
