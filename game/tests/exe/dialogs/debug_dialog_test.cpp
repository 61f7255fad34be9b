// The debug information dialog on the control model: each view's lines in
// their order, the byte view bounded by what its block holds, and the
// command guards.
#include <string>
#include <vector>

#include "dialogs/dialog_fixture.h"
#include "exe/common/window_messages.h"
#include "exe/dialogs/dialogs.h"
#include "exe/display/ddraw_driver.h"
#include "exe/display/display.h"
#include "exe/players/players.h"
#include "exe/shell/memory_blocks.h"
#include "exe/units/units.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

// The unnumbered names count on from 1122, so the byte, game, roster and display commands are 1123
// to 1126. The constructor puts these values in the image data, and the tests send the same ones.
enum : uint32_t { kDebugMemory = 1122, kDebugBytes, kDebugGame, kDebugRoster, kDebugDisplay, kDebugClose = 1333 };
constexpr uint32_t kBlockData5 = 0x0A000000u;

// Every text and format the dialog takes from the image data is short and distinct here, so a list
// line shows which entry made it. A test plants the game's state, sends a command through proc and
// compares what lines() then holds.
class DebugDialog : public DialogTest {
 protected:
  DebugDialog() {
    // A reference to the shared record, not a copy: a test can change one entry after construction
    // and the next command sees it.
    DialogsImageData& image = dialogs_image_data();
    // Cleared before the entries are filled, so nothing an earlier test changed is carried over.
    image = {};
    image.block_line_format = image_text("%d:%u:%u:%u:%s");
    image.free_block_format = image_text("%d free");
    image.byte_line_format = image_text("%u");
    image.byte_sum_format = image_text("sum %u");
    const char* modes[] = {"mode 0", "mode 1", "mode 2", "mode 3", "mode 4", "mode ?"};
    // Modes 0 to 4 have their own text. The sixth entry serves a mode past them, as 9 gives "mode
    // ?" below.
    for (size_t i = 0; i < 6; ++i) image.game_mode_texts[i] = image_text(modes[i]);
    const char* statuses[] = {"s0", "s1", "s2", "s3", "s4", "s5"};
    for (size_t i = 0; i < 6; ++i) image.player_status_texts[i] = image_text(statuses[i]);
    image.current_player_format = image_text("now %s (%d)");
    image.slot_count_format = image_text("%d slots");
    image.mission_turn_format = image_text("%s turn %d");
    image.player_texts_format = image_text("%s/%s/%s/%s");
    image.roster_line_format = image_text("%d %s %u %u %u,%u %u");
    image.roster_end_text = image_text("end");
    const char* display[] = {"no ddraw", "kind", "back", "rgb", "palette"};
    for (size_t i = 0; i < 5; ++i) image.display_texts[i] = image_text(display[i]);
    image.pixel_format_formats = {image_text("bits %u"), image_text("r %x"), image_text("g %x"), image_text("b %x")};
    image.debug_memory_id = kDebugMemory;
    image.debug_bytes_id = kDebugBytes;
    image.debug_game_id = kDebugGame;
    image.debug_roster_id = kDebugRoster;
    image.debug_display_id = kDebugDisplay;
    image.debug_close_id = kDebugClose;
    // With the whole table zero, each entry counts as free until block() marks it in use.
    recomp::guest_fill(ctx, kMemoryBlockTable, 0, kMemoryBlockSize * kMemoryBlockCount);
  }

  uint32_t proc(uint32_t message, uint32_t wparam = 0) {
    return call(DebugInfoDialogProc, kDialog, message, wparam, 0u);
  }
  // This is the list's live content, so the same call gives different lines after each command.
  const std::vector<std::string>& lines() { return item(kDebugList).items; }
  // Width and height are fixed at 7 and 8, the third and fourth fields of a memory line: block(0,
  // 0x1000, 100, "alpha") is listed as "0:100:7:8:alpha".
  void block(int32_t index, uint32_t data, uint32_t size, const char* name = "") {
    const uint32_t entry = memory_block_entry(index);
    plant32(entry + kBlockInUse, 1);
    plant32(entry + kBlockData, data);
    plant32(entry + kBlockBytes, size);
    plant32(entry + kBlockWidth, 7);
    plant32(entry + kBlockHeight, 8);
    plant_cstr(entry + kBlockName, name);
  }
};

TEST_F(DebugDialog, TheMemoryViewListsTheFirstHundredEntries) {
  // A line from before the command must go: were it kept, the list would have 101 lines.
  item(kDebugList).items = {"old"};
  block(0, 0x1000, 100, "alpha");
  block(99, 0x2000, 5, "last");
  // Entry 100 is the first one past the view. Its size must stay out of the total too: 100 + 5 + 1
  // is 106, and with it the total would be 1106.
  block(100, 0x3000, 1000, "never");
  // A name that fills its 50 bytes ends there.
  block(3, 0x4000, 1);
  // Filled after block(), which writes a name of its own. No zero byte is left in the field, so
  // only its size can end the name.
  recomp::guest_fill(ctx, memory_block_entry(3) + kBlockName, 'n', kBlockNameSize);
  proc(wm::kWmCommand, kDebugMemory);
  ASSERT_EQ(lines().size(), 100u);
  EXPECT_EQ(lines()[0], "0:100:7:8:alpha");
  EXPECT_EQ(lines()[1], "1 free");
  EXPECT_EQ(lines()[3], "3:1:7:8:" + std::string(kBlockNameSize, 'n'));
  EXPECT_EQ(lines()[99], "99:5:7:8:last");
  EXPECT_EQ(item(kDebugTotal).text, "106");

  // A line ends within its 256 bytes, whatever the format makes of it.
  dialogs_image_data().block_line_format = image_text(std::string(300, 'x') + "%d");
  proc(wm::kWmCommand, kDebugMemory);
  // The closing zero takes one of the 256 bytes, which leaves 255 characters. The format has 300
  // before its number, so the index is never seen.
  EXPECT_EQ(lines()[0], std::string(255, 'x'));
}

// At most 500 bytes get a line each, while the sum covers up to 1000, and the sum's line is always
// last. So 1200 bytes give 501 lines, 3 bytes give 4, and a block not in use gives the sum line
// alone.
TEST_F(DebugDialog, TheByteViewReadsOnlyWhatBlockFiveHolds) {
  struct Case {
    bool in_use;
    uint32_t size;
    size_t lines;
    uint32_t sum;
  };
  // Bytes i & 0xFF: the first 1000 sum to 3 x 32640 + (0 + ... + 231).
  for (const Case& c : {Case{true, 1200, 501, 3 * 32640 + 231 * 232 / 2}, Case{true, 3, 4, 0 + 1 + 2},
                        Case{false, 1200, 1, 0}}) {
    // Without this the last case would still find the block the case before it planted.
    recomp::guest_fill(ctx, memory_block_entry(5), 0, kMemoryBlockSize);
    // All 1200 bytes are written even when the block holds 3, so reading past its size would
    // change both the line count and the sum.
    for (uint32_t i = 0; i < 1200; ++i) ctx.write8(kBlockData5 + i, static_cast<uint8_t>(i));
    if (c.in_use) block(5, kBlockData5, c.size);
    proc(wm::kWmCommand, kDebugBytes);
    ASSERT_EQ(lines().size(), c.lines) << c.size;
    // The free block's list has only its sum line, so there is no third line to look at.
    if (c.lines > 2) {
      EXPECT_EQ(lines()[2], "2");
    }
    EXPECT_EQ(lines().back(), "sum " + std::to_string(c.sum)) << c.size;
  }
}

TEST_F(DebugDialog, TheGameViewListsAllButTheLastSlot) {
  uint32_t slots = 4;
  uint32_t mode = 2;
  stand_in(GetGameMode, [&](GuestContext&) { return mode; });
  stand_in(GetPlayerSlotCount, [&](GuestContext&) { return slots; });
  int32_t first_status = 3;
  // Player 1 has status 7, past the six texts. The others have n + first_status, so 3 gives "s3"
  // for player 0 and "s5" for player 2.
  stand_in(GetPlayerStatus, [&](GuestContext&, int32_t n) { return n == 1 ? 7 : n + first_status; });
  stand_in(GetCurrentPlayer, [](GuestContext&) { return uint8_t{2}; });
  stand_in(GetTurnCounter, [](GuestContext&) { return uint8_t{17}; });
  stand_in(GetPlayerName, [this](GuestContext&, int32_t n) { return plant_cstr(kText, "P" + std::to_string(n)); });
  // The four texts appear in one line together, so each needs its own place, 0x100 bytes apart; in
  // a shared one the last would overwrite the others.
  stand_in(GetPlayerText2, [this](GuestContext&, int32_t n) {
    return plant_cstr(kOtherText + 0x100 * static_cast<uint32_t>(n), "t" + std::to_string(n));
  });
  stand_in(GetMissionFileName, [this](GuestContext&) { return plant_cstr(kThirdText, "m1"); });
  proc(wm::kWmCommand, kDebugGame);
  // Players 0 and 2 (status 7 of player 1 adds nothing), not player 3.
  EXPECT_EQ(lines(), (std::vector<std::string>{"mode 2", "s3", "s5", "now P2 (2)", "4 slots", "m1 turn 17",
                                               "t0/t1/t2/t3"}));
  // With one slot, all but the last is none, so no status line appears. The line of four player
  // texts does not depend on the count.
  slots = 1;
  mode = 9;
  proc(wm::kWmCommand, kDebugGame);
  EXPECT_EQ(lines(), (std::vector<std::string>{"mode ?", "now P2 (2)", "1 slots", "m1 turn 17", "t0/t1/t2/t3"}));
  // Status 0 has its text too; -1 has none.
  slots = 4;
  first_status = 0;
  proc(wm::kWmCommand, kDebugGame);
  EXPECT_EQ(lines()[1], "s0");
  EXPECT_EQ(lines()[2], "s2");
  // Player 0 now has -1 and adds nothing, while player 2 has -1 + 2 = 1, so "s1" comes straight
  // after the mode.
  first_status = -1;
  proc(wm::kWmCommand, kDebugGame);
  EXPECT_EQ(lines()[1], "s1");
  EXPECT_EQ(lines()[2], "now P2 (2)");
}

TEST_F(DebugDialog, TheRosterViewSkipsFreeRecords) {
  // The count bounds the record numbers looked at, not the units found: with 3, records 0 to 2 are
  // read, and record 2 is listed although record 1 is free.
  stand_in(CountRosterUnits, [](GuestContext&, int32_t roster) { return roster == 0 ? 3 : 0; });
  recomp::guest_fill(ctx, roster_entry(0, 0), 0, kRosterSize);
  for (int32_t i : {0, 2}) {
    const uint32_t unit = roster_entry(0, i);
    plant_cstr(unit + kUnitName, "unit" + std::to_string(i));
    plant8(unit + kUnitInUse, 1);
    plant8(unit + kUnitMovesLeft, 4);
    // The cell's column and the owner differ by record, 10 and 3 against 12 and 5, so a line built
    // from the wrong record would show.
    plant8(unit + kUnitCellX, 10 + i);
    plant8(unit + kUnitCellY, 20);
    plant8(unit + kUnitOwner, static_cast<uint8_t>(3 + i));
  }
  // A record in use past the count is not listed.
  plant8(roster_entry(0, 5) + kUnitInUse, 1);
  proc(wm::kWmCommand, kDebugRoster);
  EXPECT_EQ(lines(), (std::vector<std::string>{"0 unit0 1 4 10,20 3", "2 unit2 1 4 12,20 5", "end"}));

  // A count past the roster's 31 records lists none of the roster behind it.
  stand_in(CountRosterUnits, [](GuestContext&, int32_t) { return 40; });
  // The loop goes one past the last record on purpose. Record 31 is in use as well, so a view that
  // followed the count of 40 would list it and give 33 lines instead of 32.
  for (int32_t i = 0; i <= kRosterEntries; ++i) plant8(roster_entry(0, i) + kUnitInUse, 1);
  proc(wm::kWmCommand, kDebugRoster);
  EXPECT_EQ(lines().size(), static_cast<size_t>(kRosterEntries) + 1);
  EXPECT_EQ(lines().back(), "end");
}

TEST_F(DebugDialog, TheDisplayView) {
  stand_in(GetDisplayParam, [](GuestContext&, int32_t n) { return n == 5 ? 1 : 0; });
  // Without a DirectDraw object the view stops at its first text, whatever the other words hold.
  plant32(kDirectDraw, 0);
  proc(wm::kWmCommand, kDebugDisplay);
  EXPECT_EQ(lines(), std::vector<std::string>{"no ddraw"});

  plant32(kDirectDraw, 0x1234);
  plant32(kBackSurfaceFlag, 1);
  // 0x50 joins the two flags tried singly below: 0x40 brings "rgb", the bit count and the three
  // masks, and 0x10 brings "palette".
  plant32(kPrimaryPixelFormat + 4, 0x50);
  plant32(kPrimaryPixelFormat + 12, 16);
  plant32(kPrimaryPixelFormat + 16, 0xF800);
  plant32(kPrimaryPixelFormat + 20, 0x7E0);
  plant32(kPrimaryPixelFormat + 24, 0x1F);
  proc(wm::kWmCommand, kDebugDisplay);
  EXPECT_EQ(lines(), (std::vector<std::string>{"kind", "back", "rgb", "bits 16", "r f800", "g 7e0", "b 1f",
                                               "palette"}));
  // Each flag alone gives its own lines only.
  plant32(kBackSurfaceFlag, 0);
  // The bit count and masks are still planted, so their absence from the list comes from the
  // missing 0x40 alone.
  plant32(kPrimaryPixelFormat + 4, 0x10);
  proc(wm::kWmCommand, kDebugDisplay);
  EXPECT_EQ(lines(), (std::vector<std::string>{"kind", "palette"}));
  plant32(kPrimaryPixelFormat + 4, 0x40);
  proc(wm::kWmCommand, kDebugDisplay);
  EXPECT_EQ(lines(), (std::vector<std::string>{"kind", "rgb", "bits 16", "r f800", "g 7e0", "b 1f"}));
}

TEST_F(DebugDialog, MessagesAndCommandGuards) {
  EXPECT_EQ(proc(wm::kWmInitDialog), 0u);
  EXPECT_EQ(placed, 1);
  EXPECT_EQ(proc(wm::kWmPaint), 1u);
  EXPECT_EQ(begin_paint.count(), 1u);
  item(kDebugList).items = {"kept"};
  // The high word of a WM_COMMAND wParam is the notification code, and a nonzero one is refused
  // even with a known id. 1121 and 1334 lie just outside the ids used here.
  for (uint32_t wparam : {0x10000u | kDebugMemory, 0x10000u | kDebugClose, 1121u, 1334u}) EXPECT_EQ(proc(wm::kWmCommand, wparam), 0u);
  EXPECT_EQ(lines(), std::vector<std::string>{"kept"});
  EXPECT_EQ(end_dialog.count(), 0u);
  proc(wm::kWmCommand, kDebugClose);
  ASSERT_EQ(end_dialog.count(), 1u);
  EXPECT_EQ(end_dialog.last().arg(2), 0u);
  EXPECT_EQ(proc(wm::kWmSetCursor), 0u) << "other messages are not handled";

  // The commands' range holds, whatever ids the game's data gives.
  dialogs_image_data().debug_close_id = kDebugLastCommand + 1;
  // The close id is moved to the very command sent, so only the range check can keep the dialog
  // open. The count stays at the 1 of the real close above.
  proc(wm::kWmCommand, kDebugLastCommand + 1);
  dialogs_image_data().debug_close_id = kDebugFirstCommand - 1;
  proc(wm::kWmCommand, kDebugFirstCommand - 1);
  EXPECT_EQ(end_dialog.count(), 1u);
}

// A text the executable's image data left 0 stops the view that needs it,
// naming its entry: the views read the record's own fields, not copies.
TEST_F(DebugDialog, ATextLeftZeroStopsNamingItsEntry) {
  // With this zero the display view needs display_texts[0], the entry its case clears.
  plant32(kDirectDraw, 0);
  const struct {
    uint32_t* field;
    uint32_t command;
    const char* entry;
  } cases[] = {
      {&dialogs_image_data().roster_end_text, kDebugRoster, "dialogs.roster_end_text"},
      {&dialogs_image_data().display_texts[0], kDebugDisplay, "dialogs.display_texts[0]"},
      {&dialogs_image_data().byte_sum_format, kDebugBytes, "dialogs.byte_sum_format"},
  };
  // No units, so the roster view comes straight to its end text. The byte view likewise has only
  // its sum to format, as block 5 is free.
  stand_in(CountRosterUnits, [](GuestContext&, int32_t) { return 0; });
  for (const auto& c : cases) {
    // Each entry is put back after its case, so the next one can stop only at its own.
    const uint32_t kept = *c.field;
    *c.field = 0;
    EXPECT_FATAL(proc(wm::kWmCommand, c.command), c.entry);
    *c.field = kept;
  }
}

}  // namespace
}  // namespace game::exe::test
