// The order panel: which buttons are available for the selected unit, the
// pointer and key paths to the current button, its highlight and sound, the
// hint line, orders chosen there, and the panel's pictures.
#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include "controls_fixture.h"
#include "exe/map/map.h"
#include "exe/rules/unit_rules.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/text_banks.h"
#include "exe/units/unit_occupancy.h"
#include "exe/units/unit_targets.h"

namespace game::exe::test {
namespace {

// Availability bodies by kind, in the numbering of the tests: kind 1 frame
// 2, 2 frame 8, 3 frame 4, 5 frame 10, 7 frame 6, 8 frame 12.
constexpr uint32_t kKindBodies[8] = {0x4725d9, 0x4725f4, 0x47261c, 0x4725d9,
                                     0x472641, 0x4725d9, 0x472670, 0x47268b};

// The code under test dispatches through tables in guest memory, so the fixture plants them and
// the key bytes before any call. The unit checks behind the buttons are replaced by plain fields,
// which lets a test switch one button on or off without building the map situation for it.
class OrderPanel : public InGameControlsTest {
 protected:
  OrderPanel() {
    // Entries are indexed by kind minus 1. Kinds 4 and 6 have no button in the grid, and their
    // entries repeat the body of kind 1.
    plant_table(kOrderFrameTable, {kKindBodies[0], kKindBodies[1], kKindBodies[2], kKindBodies[3], kKindBodies[4],
                                   kKindBodies[5], kKindBodies[6], kKindBodies[7]});
    plant_table(kOrderCellTable,
                {0x473825, 0x473859, 0x47383f, 0x4738c1, 0x47388d, 0x4738c1, 0x473873, 0x4738a7});
    // Seven bodies, reached through the key bytes: entries 0 to 5 give kinds 1, 2, 5, 7, 8 and 3,
    // and entry 6 gives kind 0.
    plant_table(kOrderKeyTable, {0x47375a, 0x473761, 0x473768, 0x47376f, 0x473776, 0x47377d, 0x473784});
    // Twenty bytes cover the keys D (68) to W (87), indexed by the key minus 68; F, for instance,
    // is byte 2 and S is byte 15. The three keys below are then given real kinds.
    for (uint32_t k = 0; k < 20; ++k) plant8(kOrderKeyBytes + k, 6);  // kind 0
    plant8(kOrderKeyBytes + ('F' - 68), 1);                              // kind 2
    plant8(kOrderKeyBytes + ('S' - 68), 5);                              // kind 3
    plant8(kOrderKeyBytes + ('W' - 68), 3);                              // kind 7
    // The fourth and sixth entries lead to the body that draws no text.
    plant_table(kOrderHintTable, {0x472065, 0x472069, 0x47206d, 0x4720ab, 0x472071, 0x4720ab, 0x472075, 0x472079});

    stand_in(GetUnitClassFlag, [this](recomp::GuestContext&, uint32_t) { return available[0]; });
    stand_in(IsFrontOrOwnCountBelowMax, [this](recomp::GuestContext&, uint32_t) { return int32_t(available[1]); });
    stand_in(GetUnitClassLimit, [this](recomp::GuestContext&, uint32_t) { return available[2]; });
    // This and the three checks that follow log themselves, so that the order of the tests behind
    // the move-ahead button can be compared.
    stand_in(GetFreeCellAheadMarker, [this](recomp::GuestContext&, uint32_t, uint32_t, uint32_t) {
      log.push_back("target ahead");
      return target_ahead;
    });
    stand_in(GetNeighbourCell, [this](recomp::GuestContext& c, int32_t, int32_t x, int32_t y, uint32_t ox, uint32_t oy,
                                      int32_t) {
      c.write32(ox, static_cast<uint32_t>(x));
      // The cell ahead is one row further down whatever the direction asked for, which is enough
      // for the later checks to have a cell.
      c.write32(oy, static_cast<uint32_t>(y + 1));
      log.push_back("neighbour");
      return 1;
    });
    stand_in(IsWayAheadClear, [this](recomp::GuestContext&, int32_t, int32_t, uint32_t) {
      log.push_back("way clear");
      return way_clear;
    });
    stand_in(IsMarker70CellFreeForUnit, [this](recomp::GuestContext&, uint32_t, uint32_t, uint32_t) {
      log.push_back("enterable");
      return enterable;
    });
    stand_in(IsCellOfKind2, [this](recomp::GuestContext&, uint32_t, uint32_t, uint32_t) {
      log.push_back("link two");
      return link_two;
    });
    add_unit(4, 3, 3, 0);
    set_turn(1);
  }

  // In order, these answer for kinds 1, 3 and 7; setting one to 0 makes that button unavailable.
  uint32_t available[3] = {1, 1, 1};
  // -1 means that there is no target ahead; another value, such as 5, makes the move-ahead button
  // available.
  int32_t target_ahead = -1;
  int32_t link_two = 0, way_clear = 0, enterable = 0;
};

// Checks the frames first as drawn on the panel and then as returned for a single button. The two
// differ for an unavailable button: GetOrderButtonFrame returns -1, and the panel draws frame 0.
TEST_F(OrderPanel, FramesPerButton) {
  set_turn(0);  // no hover after drawing
  call(DrawOrderButtons);
  EXPECT_EQ(blits, (std::vector<PanelBlit>{{0, 404, 382}, {0, 404, 430}, {0, 434, 382}, {0, 434, 430},
                                           {0, 464, 382}, {0, 464, 430}}))
      << "nothing selected: every button idle";

  select(4, 3, 3);
  // With bonus moves the button of kind 2 is available and shows frame 8.
  plant8(unit(4) + kUnitBonusMoves, 2);
  blits.clear();
  call(DrawOrderButtons);
  // Columns: kinds 1 / 3, 2 / 7, 5 / 8.
  EXPECT_EQ(blits, (std::vector<PanelBlit>{{2, 404, 382}, {4, 404, 430}, {8, 434, 382}, {6, 434, 430},
                                           {10, 464, 382}, {0, 464, 430}}));

  // The move-ahead button makes every test, in order.
  log.clear();
  // Just the last check passes, so the log must contain all the checks before it as well.
  link_two = 1;
  EXPECT_EQ(call(GetOrderButtonFrame, 2, 1), 12);
  EXPECT_EQ(log, (std::vector<std::string>{"target ahead", "neighbour", "way clear", "enterable", "link two"}));
  // Any one of the four tests makes the button available.
  struct Ahead {
    int32_t target, way, enter, link, frame;
  } aheads[] = {{5, 0, 0, 0, 12}, {-1, 1, 0, 0, 12}, {-1, 0, 1, 0, 12}, {-1, 0, 0, 1, 12}, {-1, 0, 0, 0, -1}};
  for (const Ahead& a : aheads) {
    target_ahead = a.target, way_clear = a.way, enterable = a.enter, link_two = a.link;
    EXPECT_EQ(call(GetOrderButtonFrame, 2, 1), a.frame) << a.target << a.way << a.enter << a.link;
  }
  // Kind 8 is made available again, so that its row below fails because of the type kind alone.
  target_ahead = -1, way_clear = 0, enterable = 0, link_two = 1;
  struct Case {
    const char* what;
    std::function<void()> set;
    // A missing unit record gives 0, as when nothing is selected, whereas a button that exists but
    // cannot be used gives -1.
    int32_t column, row, frame;
  } cases[] = {
      {"no actions left", [&] { plant8(unit(4) + kUnitMovesLeft, 0); }, 1, 0, -1},
      {"bonus 255", [&] { plant8(unit(4) + kUnitBonusMoves, 255); }, 1, 0, -1},
      {"acted", [&] { plant8(unit(4) + kUnitSpecialMark, 3); }, 2, 0, -1},
      {"type kind 3", [&] { plant8(unit_type_record(0) + kTypeKind, 3); }, 2, 0, -1},
      {"type kind 3 ahead", [&] { plant8(unit_type_record(0) + kTypeKind, 3); }, 2, 1, -1},
      {"record missing", [&] { plant8(unit(4) + kUnitInUse, 0); }, 0, 0, 0},
      {"no class flag", [&] { available[0] = 0; }, 0, 0, -1},
  };
  for (const Case& c : cases) {
    add_unit(4, 3, 3, 0);
    // Rows change the bonus moves, the type kind and the first flag, so these are put back before
    // each row is applied.
    plant8(unit(4) + kUnitBonusMoves, 2);
    plant8(unit_type_record(0) + kTypeKind, 0);
    available[0] = 1;
    c.set();
    EXPECT_EQ(call(GetOrderButtonFrame, c.column, c.row), c.frame) << c.what;
  }
}

// Buttons are 30 wide and 48 high from 404,382, so 433,429 is the last pixel of kind 1 and 434,430
// the first of kind 7. The accepted area is slightly larger than the grid: x 494 gives (494 - 404)
// / 30 = 3, a column without buttons, while x 495 lies outside and gives -1.
TEST_F(OrderPanel, PointerEdgesNameNoButton) {
  select(4, 3, 3);
  struct Case {
    int32_t x, y, kind, column, row, frame;
  } cases[] = {
      {404, 382, 1, 0, 0, 2},  {433, 429, 1, 0, 0, 2}, {434, 430, 7, 1, 1, 6}, {494, 400, 0, 3, 0, -1},
      {480, 478, 0, 2, 2, -1}, {403, 400, 0, -1, -1, -1}, {495, 400, 0, -1, -1, -1}, {450, 381, 0, -1, -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call(UpdateOrderPanel, c.x, c.y, 0x12au), c.kind) << c.x << "," << c.y;
    EXPECT_EQ(word(selection::kCurrentColumn), c.column) << c.x << "," << c.y;
    EXPECT_EQ(word(selection::kCurrentRow), c.row) << c.x << "," << c.y;
    EXPECT_EQ(word(selection::kCurrentFrame), c.frame) << c.x << "," << c.y;
  }
  // Without a selected unit neither the pointer nor a key names a button, and the current frame
  // falls back to -1.
  select(0xffff, -1, -1);
  EXPECT_EQ(call(UpdateOrderPanel, 404, 382, 42u), 0);
  EXPECT_EQ(call(UpdateOrderPanel, 0, 0, static_cast<uint32_t>('F')), 0);
  EXPECT_EQ(word(selection::kCurrentFrame), -1);
}

TEST_F(OrderPanel, KeysByThePlantedTables) {
  select(4, 3, 3);
  int32_t issued = 0;
  // Records the kind and answers 0, a refusal; SelectOrderByKey is still expected to return 1 for
  // the key it handled.
  stand_in(IssueSpecialOrder, [&](recomp::GuestContext&, int32_t x, int32_t y, int32_t kind) {
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 3);
    issued = kind;
    return 0;
  });
  EXPECT_EQ(call(UpdateOrderPanel, -1, -1, static_cast<uint32_t>('W')), 7);
  EXPECT_EQ(word(selection::kCurrentColumn), 1);
  EXPECT_EQ(word(selection::kCurrentRow), 1);
  // A key of kind 0 leaves the current button where it was.
  EXPECT_EQ(call(UpdateOrderPanel, -1, -1, static_cast<uint32_t>('E')), 0);
  EXPECT_EQ(word(selection::kCurrentColumn), 1);

  set_turn(0);
  // Set beforehand to show that a key in round 0 clears the word although it issues no order.
  plant32(selection::kUnitFinished, 1);
  EXPECT_EQ(call(SelectOrderByKey, static_cast<uint32_t>('F')), 1);
  EXPECT_EQ(issued, 0) << "no orders in round 0";
  EXPECT_EQ(word(selection::kUnitFinished), 0);
  set_turn(1);
  EXPECT_EQ(call(SelectOrderByKey, static_cast<uint32_t>('C')), 0) << "below D";
  EXPECT_EQ(call(SelectOrderByKey, static_cast<uint32_t>('X')), 0) << "above W";
  EXPECT_EQ(issued, 0);
  available[1] = 0;
  EXPECT_EQ(call(SelectOrderByKey, static_cast<uint32_t>('S')), 0) << "kind 3 not available";
  // 'W' plus 0x100 must act like 'W' and issue kind 7.
  EXPECT_EQ(call(SelectOrderByKey, 0x100u + 'W'), 1) << "only the low byte counts";
  EXPECT_EQ(issued, 7);
}

TEST_F(OrderPanel, EveryKeyBodyLeadsToItsButton) {
  select(4, 3, 3);
  // Kinds 2 and 8 are unavailable in the fixture's default state, and an unavailable kind would be
  // reported as 0.
  plant8(unit(4) + kUnitBonusMoves, 2);  // kind 2 available
  link_two = 1;                          // kind 8 too
  // Key table entries in order: the kind each body gives and that kind's place.
  struct Case {
    uint8_t entry;
    int32_t kind, column, row;
  } cases[] = {{0, 1, 0, 0}, {1, 2, 1, 0}, {2, 5, 2, 0}, {3, 7, 1, 1}, {4, 8, 2, 1}, {5, 3, 0, 1}};
  // D and W are the first and the last key of the table.
  for (const char key : {'D', 'W'}) {
    for (const Case& c : cases) {
      // The same key is pointed at each entry in turn, so the test covers the bodies and both ends
      // of the key table together.
      plant8(kOrderKeyBytes + static_cast<uint32_t>(key - 68), c.entry);
      // Reset to -1 so that the place left by the previous entry cannot satisfy the checks.
      set_word(selection::kCurrentColumn, -1);
      set_word(selection::kCurrentRow, -1);
      EXPECT_EQ(call(UpdateOrderPanel, -1, -1, static_cast<uint32_t>(key)), c.kind) << key << " entry " << int{c.entry};
      EXPECT_EQ(word(selection::kCurrentColumn), c.column) << key << " entry " << int{c.entry};
      EXPECT_EQ(word(selection::kCurrentRow), c.row) << key << " entry " << int{c.entry};
    }
  }
  // Just outside the range: C and X give kind 0 whatever the table holds.
  plant8(kOrderKeyBytes + 20, 0);
  for (const char key : {'C', 'X'}) {
    EXPECT_EQ(call(UpdateOrderPanel, -1, -1, static_cast<uint32_t>(key)), 0) << key;
  }
}

TEST_F(OrderPanel, EveryButtonHasItsHint) {
  select(4, 3, 3);
  // The pointer stays inside the hint area throughout; the button is chosen by writing the current
  // column and row directly.
  set_mouse(420, 400);
  constexpr uint32_t kText = 0x09600000u;
  plant_cstr(kText, "hint");
  std::vector<int32_t> texts;
  stand_in(GetTextBank, [](recomp::GuestContext&) { return 2; });
  stand_in(SelectTextBank, [](recomp::GuestContext&, int32_t) { return 1; });
  stand_in(GetBankText, [&](recomp::GuestContext&, int32_t n) {
    texts.push_back(n);
    return kText;
  });
  stand_in(SetFontTarget, [](recomp::GuestContext&, int32_t, uint32_t, int32_t) { return 1; });
  stand_in(DrawFontText, [](recomp::GuestContext&, int32_t, uint32_t, int32_t, int32_t, uint32_t, uint32_t, uint32_t,
                            uint32_t, uint32_t, int32_t) { return 1; });
  // Kinds 1, 2, 3, 5, 7, 8 in their places.
  for (auto [column, row] : {std::pair{0, 0}, {1, 0}, {0, 1}, {2, 0}, {1, 1}, {2, 1}}) {
    set_word(selection::kCurrentColumn, column);
    set_word(selection::kCurrentRow, row);
    call(DrawOrderButtonHint, kOffscreen, 1280, 2);
  }
  // The text numbers run from 40 in the order of the kinds 1, 2, 3, 5, 7 and 8.
  EXPECT_EQ(texts, (std::vector<int32_t>{40, 41, 42, 43, 44, 45}));
  // A kind whose entry leads to the no-text body draws nothing.
  plant_table(kOrderHintTable, {0x4720ab, 0x472069, 0x47206d, 0x4720ab, 0x472071, 0x4720ab, 0x472075, 0x472079});
  set_word(selection::kCurrentColumn, 0);
  set_word(selection::kCurrentRow, 0);
  call(DrawOrderButtonHint, kOffscreen, 1280, 2);
  // The count is unchanged from the loop above, so no text was even looked up.
  EXPECT_EQ(texts.size(), 6u);
  // In the hint's area but on no button: no text.
  for (auto [column, row] : {std::pair{-1, -1}, {3, 0}, {0, 2}}) {
    set_word(selection::kCurrentColumn, column);
    set_word(selection::kCurrentRow, row);
    call(DrawOrderButtonHint, kOffscreen, 1280, 2);
  }
  EXPECT_EQ(texts.size(), 6u);
}

TEST_F(OrderPanel, HighlightFollowsThePointerWithItsSound) {
  select(4, 3, 3);
  plant32(selection::kHighlightSound, 11);
  // Nothing is lit at the start, so the first hover has no old button to restore.
  for (uint32_t w : {selection::kLitColumn, selection::kLitRow, selection::kLitFrame}) set_word(w, -1);
  set_mouse(410, 390);  // kind 1, frame 2
  EXPECT_EQ(call(HoverOrderPanel), 1);
  // The lit picture is the one after the normal frame: 2 becomes 3 here, and 6 becomes 7 for the
  // next button.
  EXPECT_EQ(blits, (std::vector<PanelBlit>{{3, 404, 382}}));
  EXPECT_EQ(log, (std::vector<std::string>{"pan 11 " + std::to_string(10 * (320 - 410)), "play 11"}));

  log.clear();
  blits.clear();
  set_mouse(440, 440);  // kind 7, frame 6
  call(HoverOrderPanel);
  // The old button is restored before the new one is lit.
  EXPECT_EQ(blits, (std::vector<PanelBlit>{{2, 404, 382}, {7, 434, 430}}));
  EXPECT_EQ(log.size(), 2u);

  // The pointer has not moved, but the frame of its button becomes -1, which counts as leaving the
  // button. It is restored with its remembered frame 6, not with the idle frame 0.
  available[2] = 0;  // kind 7 unavailable now; then onto another unavailable place
  log.clear();
  blits.clear();
  call(HoverOrderPanel);
  EXPECT_EQ(blits, (std::vector<PanelBlit>{{6, 434, 430}})) << "the old button back to normal";
  EXPECT_TRUE(log.empty()) << "no sound onto an unavailable button";
  blits.clear();
  set_mouse(494, 400);
  call(HoverOrderPanel);
  EXPECT_TRUE(blits.empty());

  // Pan 0 at x 320: stands for the centre.
  set_mouse(320, 200);
  plant32(kOptionsRecord, static_cast<uint32_t>(-1));
  call(DrawOrderButtonHighlight);
  // The current button is written by hand because x 320 lies outside the panel and hovering there
  // would name no button.
  set_word(selection::kCurrentColumn, 0);
  set_word(selection::kCurrentRow, 0);
  set_word(selection::kCurrentFrame, 2);
  log.clear();
  call(DrawOrderButtonHighlight);
  // The pan is 10 * (320 - x), so x 320 gives 0, just as x 410 gave -900 above.
  EXPECT_EQ(log.front(), "pan 11 0");
}

TEST_F(OrderPanel, TheHandlesTrackThePointerWhileAFrameIsUp) {
  select(4, 3, 3);
  plant32(selection::kHighlightSound, 11);
  plant32(selection::kViewLeft, 60);
  plant32(selection::kViewTop, 34);
  plant32(selection::kCellAction, 1);
  // The handle starts at a value other than the one the search returns, so the first hover sees a
  // change.
  plant32(selection::kHandle, 8);
  int32_t nearest = 5;
  stand_in(FindListedObjectAt, [&](recomp::GuestContext& c, int32_t x, int32_t y, int32_t, int32_t, uint32_t h,
                                   uint32_t d) {
    // The search works in view coordinates, so the view's left and top are taken off the pointer:
    // 40 and 66.
    EXPECT_EQ(x, 100 - 60);
    EXPECT_EQ(y, 100 - 34);
    c.write32(h, static_cast<uint32_t>(nearest));
    c.write32(d, 3);
    return 1u;
  });
  set_mouse(100, 100);
  EXPECT_EQ(call(HoverOrderPanel), 1);
  // The second call finds the same handle 5 and must stay silent, which leaves a single sound in
  // the log.
  EXPECT_EQ(call(HoverOrderPanel), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"play 11"}));
  EXPECT_EQ(word(selection::kHandle), 5);
  EXPECT_TRUE(blits.empty());
}

TEST_F(OrderPanel, TheTargetFrameAndTheSelectedUnitsPanel) {
  std::vector<int32_t> markers;
  stand_in(PlaceHoverMarkers, [&](recomp::GuestContext&, int32_t x, int32_t y, int32_t z) {
    markers = {x, y, z};
    return 1;
  });
  stand_in(SetObjectModuleValue, [this](recomp::GuestContext&, int32_t v) {
    log.push_back("frame " + std::to_string(v));
    return v;
  });
  plant32(selection::kTargetX, 3);
  plant32(selection::kTargetY, 3);
  const uint32_t ground = object(3, 3);
  // These three words of the ground object at the target cell are what the markers are placed by.
  plant32(ground + 16, 9600);
  plant32(ground + 20, 9700);
  plant32(ground + 24, 800);
  log.clear();
  call(ShowTargetCellFrame);
  EXPECT_EQ(markers, (std::vector<int32_t>{9600, 9700, 800}));
  EXPECT_EQ(log, (std::vector<std::string>{"frame 1"}));

  // 64-bit values hold guest addresses and signed arguments in one list without changing either.
  std::vector<std::vector<int64_t>> drawn;
  stand_in(DrawPictureBlock, [&](recomp::GuestContext&, uint32_t pixels, int32_t pitch, int32_t block, int32_t x,
                                 int32_t y, int32_t flags) {
    drawn.push_back({pixels, pitch, block, x, y, flags});
    return 1;
  });
  stand_in(DrawUnitInfoPanel, [&](recomp::GuestContext&, uint32_t record, uint32_t pixels, int32_t pitch, int32_t x,
                                  int32_t y, int32_t flags, int32_t font, int32_t value_font) {
    drawn.push_back({record, pixels, pitch, x, y, flags, font, value_font});
    return 1;
  });
  plant32(selection::kPanelDrawing, 1);
  plant32(selection::kPixels, kOffscreen);
  plant32(selection::kPitch, 1280);
  plant32(selection::kStripBlock, 9);
  plant32(selection::kFont, 3);
  select(4, 3, 3);
  call(ShowSelectedUnitInfo);
  // The background strip must be drawn before the unit's panel, since both start at 60,415 and the
  // later one lies on top.
  EXPECT_EQ(drawn, (std::vector<std::vector<int64_t>>{{kOffscreen, 1280, 9, 60, 415, 0},
                                                      {unit(4), kOffscreen, 1280, 60, 415, 0, 3, 3}}));
  EXPECT_EQ(call(SetOrderPhase, 7), 7);
  EXPECT_EQ(word(selection::kOrderPhase), 7);
}

TEST_F(OrderPanel, TheHintKeepsItsBufferAndTheBank) {
  select(4, 3, 3);
  set_mouse(420, 400);
  set_word(selection::kCurrentColumn, 1);
  set_word(selection::kCurrentRow, 0);  // kind 2: text 41
  constexpr uint32_t kText = 0x09600000u;
  // Longer than the hint's 128-byte buffer, so the copy has to be cut.
  plant_cstr(kText, std::string(200, 'h'));
  std::vector<int32_t> banks;
  stand_in(GetTextBank, [](recomp::GuestContext&) { return 2; });
  stand_in(SelectTextBank, [&](recomp::GuestContext&, int32_t bank) {
    banks.push_back(bank);
    return 1;
  });
  stand_in(GetBankText, [&](recomp::GuestContext&, int32_t n) {
    EXPECT_EQ(n, 41);
    return kText;
  });
  stand_in(SetFontTarget, [](recomp::GuestContext&, int32_t, uint32_t, int32_t) { return 1; });
  std::string drawn;
  stand_in(DrawFontText, [&](recomp::GuestContext& c, int32_t font, uint32_t text, int32_t x, int32_t y, uint32_t,
                             uint32_t colour, uint32_t second, uint32_t, uint32_t, int32_t) {
    // The read limit of 1000 is well above the buffer size, so a copy that was not cut would show
    // up as a longer string.
    drawn = recomp::read_guest_bytes_until_nul(c, text, 1000);
    EXPECT_EQ(font, 2);
    EXPECT_EQ(x, 60);
    EXPECT_EQ(y, 22);
    EXPECT_EQ(colour, 0xffffu);
    EXPECT_EQ(second, 0x632cu);
    // Above the 128-byte buffer lie the return address and the arguments.
    EXPECT_EQ(c.read32(text + 128 + 4), kOffscreen);
    EXPECT_EQ(c.read32(text + 128 + 8), 1280u);
    EXPECT_EQ(c.read32(text + 128 + 12), 2u);
    return 1;
  });
  call(DrawOrderButtonHint, kOffscreen, 1280, 2);
  // 127 characters and the closing NUL fill the 128 bytes exactly.
  EXPECT_EQ(drawn, std::string(127, 'h'));
  // The hint switches to bank 3 for its text and then back to bank 2, the one that was current
  // before.
  EXPECT_EQ(banks, (std::vector<int32_t>{3, 2}));

  // The hint area is x 407 to 494, y 381 to 462; outside it nothing is drawn.
  for (auto [x, y, inside] : std::vector<std::tuple<int32_t, int32_t, bool>>{
           {406, 400, false}, {407, 400, true}, {494, 400, true}, {495, 400, false},
           {450, 380, false}, {450, 381, true}, {450, 462, true}, {450, 463, false}}) {
    drawn.clear();
    // The current column and row stay on kind 2, so whether text appears depends on the pointer's
    // place alone.
    set_mouse(x, y);
    call(DrawOrderButtonHint, kOffscreen, 1280, 2);
    EXPECT_EQ(!drawn.empty(), inside) << x << "," << y;
  }
}

TEST_F(OrderPanel, TheButtonGridGivesSixKindsAndNothingAroundIt) {
  // Columns 0..2, rows 0..1: kinds 1, 3 / 2, 7 / 5, 8; 0 anywhere else.
  const std::map<std::pair<int32_t, int32_t>, int32_t> grid = {{{0, 0}, 1}, {{0, 1}, 3}, {{1, 0}, 2},
                                                               {{1, 1}, 7}, {{2, 0}, 5}, {{2, 1}, 8}};
  // Both loops go one step beyond the grid on each side: 20 places, of which 6 have a kind and 14
  // must give 0.
  for (int32_t column = -1; column <= 3; ++column) {
    for (int32_t row = -1; row <= 2; ++row) {
      const auto it = grid.find({column, row});
      EXPECT_EQ(call(GetOrderButtonKind, column, row), it == grid.end() ? 0 : it->second) << column << "," << row;
    }
  }
}

TEST_F(OrderPanel, PanelOrdersRefreshTheButtonsAndHandOn) {
  select(4, 3, 3);
  plant32(selection::kOrderSound, 12);
  // Captured by reference: 0 makes the order refused, and 1, set later, makes it accepted.
  int32_t answer = 0;
  stand_in(IssueSpecialOrder, [&](recomp::GuestContext&, int32_t, int32_t, int32_t) { return answer; });
  log_view_calls();
  // The pointer is kept off the panel so that no highlight adds pictures or sounds to the redraw.
  set_mouse(0, 0);
  // With no actions left the unit is finished, so the call goes on to choose the next unit even
  // though the order was refused.
  plant8(unit(4) + kUnitMovesLeft, 0);
  EXPECT_EQ(call(SelectOrderAtCursor, 2), 1);
  EXPECT_EQ(blits.size(), 6u) << "refused, the buttons are still redrawn";
  EXPECT_EQ(log, (std::vector<std::string>{"clip 0 0 640 480", "next 0", "apply view"}));

  log.clear();
  answer = 1;
  rule_word = 1;
  EXPECT_EQ(call(SelectOrderAtCursor, 2), 1);
  // An accepted order adds its sound, panned by 10 * (320 - 0) = 3200. In a rule-word session the
  // next unit is not chosen here; the finished flag, phase 0 and the unit's cell as pending cell
  // are set instead.
  EXPECT_EQ(log, (std::vector<std::string>{"pan 12 3200", "play 12", "clip 0 0 640 480"}));
  EXPECT_EQ(word(selection::kUnitFinished), 1);
  EXPECT_EQ(word(selection::kOrderPhase), 0);
  EXPECT_EQ(word(selection::kPendingX), 3);

  plant8(unit(4) + kUnitInUse, 0);
  EXPECT_EQ(call(SelectOrderAtCursor, 2), 0) << "the selected record is missing";
}

TEST_F(OrderPanel, PicturesAreFreedOnce) {
  std::vector<int32_t> freed;
  stand_in(FreeMemBlock, [&](recomp::GuestContext&, int32_t index) {
    freed.push_back(index);
    return 1;
  });
  plant32(selection::kButtonsBlock, 7);
  plant32(selection::kColoursBlock, 9);
  EXPECT_EQ(call(FreeOrderGraphics), 1);
  // The first call sets both block words to -1, so the second finds nothing to free and still
  // returns 1.
  EXPECT_EQ(call(FreeOrderGraphics), 1);
  EXPECT_EQ(freed, (std::vector<int32_t>{7, 9}));
  EXPECT_EQ(word(selection::kButtonsBlock), -1);
  EXPECT_EQ(word(selection::kColoursBlock), -1);
}

}  // namespace
}  // namespace game::exe::test
