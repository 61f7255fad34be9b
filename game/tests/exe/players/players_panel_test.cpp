// The players' panel against fakes of the drawing routines: the clip
// rectangle, both standard fonts pointed at the caller's bitmap, text bank 3
// selected and the caller's bank put back, and for each active slot a line
// of label and name and the texts of the two goals.
#include <map>

#include "exe/display/blitter.h"
#include "exe/display/fonts.h"
#include "exe/shell/text_banks.h"
#include "players/players_test.h"
#include "test_memory.h"

namespace game::exe::test {
namespace {

constexpr uint32_t kPanelTarget = 0x0A000000u;
constexpr int32_t kLineFontSlot = 6;
constexpr int32_t kGoalFontSlot = 5;

struct Drawn {
  int32_t slot;
  std::string text;
  int32_t x, y;
  uint32_t reserved, c1, c2, c3, c4;
  int32_t alignment;
  bool operator==(const Drawn&) const = default;
};

// Used in failure messages. It leaves out reserved, c3, c4 and alignment, which operator== does
// compare, so two entries that print alike can still differ.
std::ostream& operator<<(std::ostream& out, const Drawn& d) {
  return out << d.slot << " '" << d.text << "' (" << d.x << ", " << d.y << ") " << std::hex << d.c1 << " " << d.c2
             << std::dec;
}

class PlayerPanel : public PlayersTest {
 protected:
  PlayerPanel() {
    plant_cstr(kPanelLineFormat, "%s: %s");
    uint32_t at = 0x08200000u;
    // Labels are texts 80 to 83 by slot, goals 100 to 107 by value: slot 2 reads text 82 and goal
    // value 7 reads text 107. A value of 8 or more finds no text.
    for (int32_t n = 0; n < 4; ++n) texts[80 + n] = plant_cstr(at += 0x40, "Player " + std::to_string(n + 1));
    for (int32_t v = 0; v < 8; ++v) texts[100 + v] = plant_cstr(at += 0x40, "goal " + std::to_string(v));
    stand_in(GetBankText, [this](recomp::GuestContext&, int32_t n) {
      EXPECT_EQ(bank, 3) << "text " << n << " read from another bank";
      // A missing number answers address 0, the case that stops the panel. Looking with count()
      // first keeps operator[] from adding an entry.
      return texts.count(n) ? texts[n] : 0u;
    });
    stand_in(GetTextBank, [this](recomp::GuestContext&) { return bank; });
    stand_in(SelectTextBank, [this](recomp::GuestContext&, int32_t b) {
      selected.push_back(b);
      bank = b;
      return 1;
    });
    stand_in(GetFont, [](recomp::GuestContext&, int32_t n) { return n == 0 ? kGoalFontSlot : n == 1 ? kLineFontSlot : -1; });
    stand_in(SetFontTarget, [this](recomp::GuestContext&, int32_t slot, uint32_t target, int32_t pitch) {
      EXPECT_EQ(target, kPanelTarget);
      EXPECT_EQ(pitch, kScreenPitch);
      targeted.push_back(slot);
      return 1;
    });
    stand_in(DrawFontText, [this](recomp::GuestContext&, int32_t slot, uint32_t text, int32_t x, int32_t y,
                                  uint32_t reserved, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                  int32_t alignment) {
      // The text is copied during the call, so the log stays right if the guest memory behind it
      // is written again.
      drawn.push_back({slot, text_at(text), x, y, reserved, c1, c2, c3, c4, alignment});
      return 1;
    });
    clip = &fake(SetClipRectEdges.address);
    plant_cstr(player_name(0), "Ada");
    plant_cstr(player_name(1), "Bo");
    plant_cstr(player_name(2), "Cy");
    plant_cstr(player_name(3), "Di");
  }
  Drawn line(const std::string& text, int32_t x, int32_t y) {
    return {kLineFontSlot, text, x, y, 0, 0xffff, 0x632c, 0, 0, 0};
  }
  // The x given here already includes the 20 pixels by which goals are indented; goal() adds
  // nothing.
  Drawn goal(const std::string& text, int32_t x, int32_t y) {
    return {kGoalFontSlot, text, x, y, 0, 0x9cd3, 0x39e7, 0, 0, 0};
  }

  std::map<int32_t, uint32_t> texts;
  // The caller's bank. It is not 3, so a panel that failed to select its bank or to put this one
  // back would be noticed.
  int32_t bank = 1;
  std::vector<int32_t> selected, targeted;
  std::vector<Drawn> drawn;
  recomp::testkit::Fake* clip = nullptr;
};

// From origin (30, 100) a slot's goals lie 20 to the right and 15 and 30 below its label, and the
// next slot starts 47 lower: 100, 147, 194.
TEST_F(PlayerPanel, DrawsEveryActiveSlotAndPutsTheBankBack) {
  set_slots({1, 1, 1, 0});
  plant8(player_goal(0, 0), 2);
  plant8(player_goal(0, 1), 7);
  plant8(player_goal(1, 0), 0);
  plant8(player_goal(1, 1), 5);
  plant8(player_goal(2, 0), 1);
  plant8(player_goal(2, 1), 6);

  EXPECT_EQ(call(DrawPlayerPanel, kPanelTarget, kScreenPitch, 30, 100), 1);

  ASSERT_EQ(clip->count(), 1u);
  EXPECT_EQ(clip->last().arg(1), 0u);
  EXPECT_EQ(clip->last().arg(2), 0u);
  EXPECT_EQ(clip->last().arg(3), 639u);
  EXPECT_EQ(clip->last().arg(4), 479u);
  // Each font is aimed at the bitmap once for the whole panel, not once per slot.
  EXPECT_EQ(targeted, (std::vector<int32_t>{kLineFontSlot, kGoalFontSlot}));
  EXPECT_EQ(selected, (std::vector<int32_t>{3, 1}));
  // The caller's bank is kept in guest memory during the call and its value is still there
  // afterwards.
  EXPECT_EQ(ctx.read_i32(kSavedTextBank), 1);
  const std::vector<Drawn> expected = {
      line("Player 1: Ada", 30, 100), goal("goal 2", 50, 115), goal("goal 7", 50, 130),
      line("Player 2: Bo", 30, 147),  goal("goal 0", 50, 162), goal("goal 5", 50, 177),
      line("Player 3: Cy", 30, 194),  goal("goal 1", 50, 209), goal("goal 6", 50, 224),
  };
  EXPECT_EQ(drawn, expected);
}

TEST_F(PlayerPanel, AnEmptySlotBelowTheActiveCountLeavesAGapAndLaterSlotsAreNotDrawn) {
  // Slots 0 and 2 active: the loop visits slots 0 and 1 only.
  set_slots({1, 0, 1, 2});
  plant8(player_goal(0, 0), 3);
  plant8(player_goal(0, 1), 4);
  plant8(player_goal(2, 0), 9);  // never looked at
  EXPECT_EQ(call(DrawPlayerPanel, kPanelTarget, kScreenPitch, 0, 0), 1);
  const std::vector<Drawn> expected = {line("Player 1: Ada", 0, 0), goal("goal 3", 20, 15), goal("goal 4", 20, 30)};
  EXPECT_EQ(drawn, expected);

  // A taken slot that is not active is drawn when it lies below the count.
  drawn.clear();
  set_slots({1, 2, 1, 0});
  plant8(player_goal(1, 0), 1);
  plant8(player_goal(1, 1), 2);
  plant8(player_goal(2, 0), 0);
  EXPECT_EQ(call(DrawPlayerPanel, kPanelTarget, kScreenPitch, 0, 0), 1);
  // Two slots of three texts each. Slot 2 is active but lies past the count of two active slots,
  // so it adds nothing.
  ASSERT_EQ(drawn.size(), 6u);
  EXPECT_EQ(drawn[3], line("Player 2: Bo", 0, 47));
}

TEST_F(PlayerPanel, AGoalWithoutATextStopsThePanel) {
  set_slots({1, 1, 0, 0});
  plant8(player_goal(0, 0), 1);
  plant8(player_goal(0, 1), 9);  // no value could be given
  plant8(player_goal(1, 0), 2);
  plant8(player_goal(1, 1), 3);
  EXPECT_EQ(call(DrawPlayerPanel, kPanelTarget, kScreenPitch, 10, 10), 0);
  // Value 9 asks for text 109, which is absent. What was drawn before it stays, and slot 1, whose
  // goals are both valid, is never reached.
  const std::vector<Drawn> expected = {line("Player 1: Ada", 10, 10), goal("goal 1", 30, 25)};
  EXPECT_EQ(drawn, expected);
  EXPECT_EQ(selected, (std::vector<int32_t>{3, 1}));  // the caller's bank again

  // A goal value whose text the bank lacks stops it the same way.
  texts.erase(101);
  drawn.clear();
  selected.clear();
  EXPECT_EQ(call(DrawPlayerPanel, kPanelTarget, kScreenPitch, 10, 10), 0);
  // Text 101 belongs to slot 0's first goal, so only the label line comes out.
  EXPECT_EQ(drawn.size(), 1u);
  EXPECT_EQ(selected, (std::vector<int32_t>{3, 1}));
}

}  // namespace
}  // namespace game::exe::test
