// The in-game panel's strips, the overview map and the roster deployment.
#include <functional>

#include "controls_fixture.h"
#include "exe/engine_binding/camera.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/saves/saved_games.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/text_banks.h"

namespace game::exe::test {
namespace {

// The place tables as the game lays them out: row r of the left strip holds
// code kLeft[r], of the right strip kRight[r]; row 7 holds none.
constexpr uint32_t kLeftBodies[9] = {0x4514f0, 0x4514f6, 0x4514fc, 0x451502, 0x451508,
                                     0x45150e, 0x451514, 0x451520, 0x45151a};
// Entry 7 holds the same address, 0x451520, in both strips, which is why HitTests expects code 0
// for row 7 on either side. The addresses don't follow row order there: entry 8 of the left strip
// is 0x45151a, below entry 7.
constexpr uint32_t kRightBodies[9] = {0x4514b0, 0x4514b6, 0x4514bc, 0x4514c2, 0x4514c8,
                                      0x4514ce, 0x4514d4, 0x451520, 0x4514da};
// Code n's place body (the inverse of the above).
constexpr uint32_t kPlaceBodies[16] = {0x451655, 0x4516a3, 0x45166f, 0x451689, 0x4515d3, 0x4515b9,
                                       0x45159f, 0x451585, 0x45163b, 0x45170b, 0x4515ed, 0x4516bd,
                                       0x4516f1, 0x4516d7, 0x451607, 0x451621};
// Code n's availability body, code by code.
constexpr uint32_t kFrameBodies[16] = {0x451a97, 0x451aba, 0x451ade, 0x451b27, 0x451b75, 0x451bb4,
                                       0x451bbd, 0x451bed, 0x451c03, 0x451c0c, 0x451c22, 0x451c2b,
                                       0x451c34, 0x451c61, 0x451c77, 0x451cc2};
// Indexed by a key's byte in kKeyBytes, not by button code. Entries 0 and 1 turn the view, 2 to 17
// lead to a button and 18 gives code 0.
constexpr uint32_t kKeyBodies[19] = {0x451312, 0x451328, 0x45133b, 0x451342, 0x451349, 0x451350, 0x451357,
                                     0x45135e, 0x451365, 0x45136c, 0x451373, 0x45137a, 0x451381, 0x451388,
                                     0x45138f, 0x451396, 0x45139d, 0x4513a4, 0x4513ab};

class Panel : public InGameControlsTest {
 protected:
  Panel() {
    for (uint32_t r = 0; r < 9; ++r) {
      // Table entries are 32-bit addresses, hence the step of four bytes: row 2 of the left strip
      // lies at kLeftRowTable + 8.
      plant32(game_panel::kLeftRowTable + 4 * r, kLeftBodies[r]);
      plant32(game_panel::kRightRowTable + 4 * r, kRightBodies[r]);
    }
    for (uint32_t i = 0; i < 16; ++i) {
      plant32(game_panel::kPlaceTable + 4 * i, kPlaceBodies[i]);
      plant32(game_panel::kFrameTable + 4 * i, kFrameBodies[i]);
    }
    for (uint32_t i = 0; i < 19; ++i) plant32(game_panel::kKeyTable + 4 * i, kKeyBodies[i]);
    // This fill has to come before the four single keys below, whose codes (69 to 83) lie inside
    // its range and would be overwritten by it.
    for (uint32_t k = 0; k <= 84; ++k) plant8(game_panel::kKeyBytes + k, 18);  // code 0
    plant8(game_panel::kKeyBytes + 'Q', 0);                                     // turn one way
    plant8(game_panel::kKeyBytes + 'E', 1);                                     // the other
    plant8(game_panel::kKeyBytes + 'S', 2);                                     // code 8
    plant8(game_panel::kKeyBytes + 'L', 11);                                    // code 1

    stand_in(CountActivePlayers, [this](recomp::GuestContext&) { return players; });
    stand_in(IsMultiSideGame, [this](recomp::GuestContext&) { return multi; });
    // Answers the queued values in turn and keeps the last one for good: {0, 1} gives 0, 1, 1 and
    // so on, {2} gives 2 each time. This lets a test tell the first call from the second. An empty
    // queue answers 0.
    stand_in(GetOptionWord6, [this](recomp::GuestContext&) {
      const int32_t v = option6.empty() ? 0 : option6.front();
      if (option6.size() > 1) option6.erase(option6.begin());
      return v;
    });
    // Slots 31, 32 and 33 map to saved[0], saved[1] and saved[2]. The array has no other entries,
    // so a caller asking for a further slot needs a larger array here.
    stand_in(GetSaveSlotInUse, [this](recomp::GuestContext&, int32_t n) { return saved[n - 31]; });
    stand_in(FindFirstUnitOfPlayer, [this](recomp::GuestContext&, uint32_t) { return first_unit; });
    // The odd answer 7 shows that PressGamePanelKey and ClickGameMap hand back this function's
    // result rather than one of their own.
    stand_in(GameMenuCommand, [this](recomp::GuestContext&, int32_t code) {
      commands.push_back(code);
      return 7;
    });
    stand_in(TurnChaseViewQuarter, [this](recomp::GuestContext&, int32_t d) { log.push_back("quarter " + std::to_string(d)); });
    stand_in(ApplyGameViewMode, [this](recomp::GuestContext&) {
      log.push_back("apply view");
      return 1;
    });
    // With turn 1, mode 1 and the member defaults, all sixteen buttons are available;
    // EveryKeyBodyGivesItsButton depends on that.
    set_turn(1);
    set_mode(1);
    // -1 in these words means nothing is highlighted, so the first hover in a test counts as a
    // change.
    for (uint32_t w : {game_panel::kLitStrip, game_panel::kLitRow, game_panel::kLitFrame}) set_word(w, -1);
    // Hover and click get different sound numbers so that the log shows which of the two was
    // played.
    plant32(game_panel::kHoverSound, 15);
    plant32(game_panel::kClickSound, 16);
  }

  int32_t players = 1, multi = 0;
  std::vector<int32_t> option6{0};
  uint32_t saved[3] = {1, 1, 1};
  // 0xffff stands for no unit found; code 7 in round 0 depends on it.
  uint32_t first_unit = 0xffff;
  std::vector<int32_t> commands;
};

// Rows are 31 pixels high and start at y 66: y 96 is still row 0, y 97 is row 1, and 344 gives
// (344 - 66) / 31 = 8. At y 345 the point is still in the strip but its row is 9, which has no
// button; at 346 the strip itself is -1. The left strip spans x 11 to 49.
TEST_F(Panel, HitTests) {
  struct Case {
    int32_t x, y, code, strip, row, frame;
  } cases[] = {
      {11, 66, 8, 0, 0, 26},    {49, 96, 8, 0, 0, 26},     {49, 97, 7, 0, 1, 12},
      {11, 283, 0, 0, 7, -1},   {632, 283, 0, 1, 7, -1},   {594, 66, 1, 1, 0, 10},
      {49, 344, 9, 0, 8, 24},   {49, 345, 0, 0, 9, -1},    {50, 66, 0, -1, -1, -1},   {11, 346, 0, -1, -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call(HitTestGamePanel, c.x, c.y, 42u), c.code) << c.x << "," << c.y;
    EXPECT_EQ(word(game_panel::kHoverStrip), c.strip) << c.x << "," << c.y;
    EXPECT_EQ(word(game_panel::kHoverRow), c.row) << c.x << "," << c.y;
    // Frame -1 goes with code 0: a place without a button has no picture to show, even when strip
    // and row are set.
    EXPECT_EQ(word(game_panel::kHoverFrame), c.frame) << c.x << "," << c.y;
  }
  // The right strip tests no y: above the rows the row is 9 or more.
  EXPECT_EQ(call(HitTestGamePanel, 600, 20, 42u), 0);
  EXPECT_EQ(word(game_panel::kHoverStrip), 1);
  // The word is read unsigned, so a negative row, as y 20 would give by (20 - 66) / 31, also
  // passes as 9 or more.
  EXPECT_GE(ctx.read32(game_panel::kHoverRow), 9u);
  EXPECT_EQ(word(game_panel::kHoverFrame), -1);
  // Place and code are inverse to each other.
  for (int32_t code = 1; code <= 16; ++code) {
    // Writes the strip to the first address and the row to the second; the next line feeds both
    // back and must get the same code.
    ASSERT_EQ(call(GetPanelButtonIndexB, code, kOut, kOut + 4), 1);
    EXPECT_EQ(call(GetPanelButtonIndex, word(kOut), word(kOut + 4)), code);
  }
  // A marker value: for code 17, past the last button, the call must answer 0 and leave the output
  // word alone.
  set_word(kOut, 5);
  EXPECT_EQ(call(GetPanelButtonIndexB, 17, kOut, kOut + 4), 0);
  EXPECT_EQ(word(kOut), 5);
}

// Each case changes the default state through `set` and names the picture frame expected, -1
// meaning that the button isn't available. Pairs of cases for one code differ in the condition
// that decides it.
TEST_F(Panel, AvailabilityPerBody) {
  struct Case {
    int32_t code;
    std::function<void()> set;
    int32_t frame;
  } cases[] = {
      {1, [] {}, 10},
      {1, [&] { rule_word = 1; }, -1},
      {2, [] {}, 4},
      {2, [&] { players = 2; }, -1},
      {3, [&] { set_mode(3); }, 2},
      {3, [&] { set_mode(2); }, -1},
      {3, [&] { set_turn(0); }, -1},
      {4, [] {}, 8},
      {4, [&] { saved[1] = 0; }, -1},
      {4, [&] { option6 = {2}; }, -1},
      {5, [&] { multi = 1; }, -1},
      {5, [] {}, 6},
      {6, [&] { set_turn(0); }, 16},
      {7, [&] { set_turn(0); }, -1},
      {7, [&] {
         // Round 0 alone hides code 7, as the case before shows; a unit found for the player
         // brings it back with frame 12.
         set_turn(0);
         first_unit = 3;
       }, 12},
      {8, [&] { set_turn(0); }, -1},
      {9, [&] { set_turn(0); }, 24},
      {13, [&] { players = 3; }, -1},
      {13, [&] {
         // Three players hide code 13 unless the game is also a multi-side one, so both values are
         // needed to reach frame 18.
         players = 3;
         multi = 1;
       }, 18},
      {15, [] {}, 33},
      {15, [&] { option6 = {0, 1}; }, -1},  // the second call answers 1
      {15, [&] { saved[2] = 0; }, -1},
      {16, [&] { saved[0] = 0; }, -1},
      {16, [] {}, 35},
  };
  for (const Case& c : cases) {
    // Every value a case may change is put back first, including the option queue, which earlier
    // calls may have shortened. `set` has to run after these resets.
    set_turn(1);
    set_mode(1);
    players = 1;
    multi = 0;
    option6 = {0};
    saved[0] = saved[1] = saved[2] = 1;
    first_unit = 0xffff;
    rule_word = 0;
    c.set();
    // GetPanelButtonFrame takes a place, not a code, so the code is first turned into strip and
    // row.
    ASSERT_EQ(call(GetPanelButtonIndexB, c.code, kOut, kOut + 4), 1);
    EXPECT_EQ(call(GetPanelButtonFrame, word(kOut), word(kOut + 4)), c.frame) << "code " << c.code;
  }
}

TEST_F(Panel, DrawingHoverAndItsSound) {
  set_mouse(300, 300);  // on no button
  EXPECT_EQ(call(DrawGamePanel), 1);
  // Nine rows in two strips, drawn left strip first: blits 0 to 8 are the left rows, 9 to 17 the
  // right ones. Row 7 is drawn too, at y 66 + 217 = 283.
  ASSERT_EQ(blits.size(), 18u);
  EXPECT_EQ(blits[7], (PanelBlit{31, 11, 66 + 31 * 7})) << "row 7 is an empty place";
  EXPECT_EQ(blits[0], (PanelBlit{26, 11, 66}));
  EXPECT_EQ(blits[9], (PanelBlit{10, 594, 66}));

  // The pan is ten times the distance from the screen's middle column, positive on the left: (320
  // - 11) * 10 = 3090 and (320 - 632) * 10 = -3120.
  struct Case {
    int32_t x, y;
    std::string pan;
  } cases[] = {{11, 66, "pan 15 3090"}, {632, 66, "pan 15 -3120"}};
  for (const Case& c : cases) {
    set_mouse(c.x, c.y);
    log.clear();
    blits.clear();
    call(HoverGamePanel);
    // The pan must be set before the sound starts, and moving straight from one button to another
    // plays the sound once.
    EXPECT_EQ(log, (std::vector<std::string>{c.pan, "play 15"}));
  }
  // Row 7 takes the highlight away without a sound.
  log.clear();
  blits.clear();
  set_mouse(632, 283);
  call(HoverGamePanel);
  // The one blit is the button left behind, right row 0, going back to its normal frame 10; row 7
  // gets no highlight of its own.
  EXPECT_EQ(blits, (std::vector<PanelBlit>{{10, 594, 66}}));
  EXPECT_TRUE(log.empty());
  // A button staying under the pointer is drawn normal by a redraw.
  set_mouse(11, 66);
  call(HoverGamePanel);
  blits.clear();
  // The hover above has lit left row 0. A 19th blit here would mean that the redraw had put the
  // highlight back.
  call(DrawGamePanel);
  EXPECT_EQ(blits.size(), 18u) << "no new highlight until the hovered button changes";
}

TEST_F(Panel, KeysAndClicks) {
  // 0x12a lies beyond the last key with a table byte, so it gives code 0, yet the command is still
  // sent and its answer 7 returned.
  EXPECT_EQ(call(PressGamePanelKey, 0x100u + 42), 7);
  EXPECT_EQ(call(PressGamePanelKey, 85u), 7);
  EXPECT_EQ(call(PressGamePanelKey, static_cast<uint32_t>('S')), 7);
  // In round 0 code 8 isn't available, so the same key that sent 8 above now sends 0.
  set_turn(0);
  EXPECT_EQ(call(PressGamePanelKey, static_cast<uint32_t>('S')), 7) << "code 8 needs a later round";
  EXPECT_EQ(call(PressGamePanelKey, static_cast<uint32_t>('Q')), 7);
  EXPECT_EQ(call(PressGamePanelKey, static_cast<uint32_t>('E')), 7);
  // One command for each of the six presses, in order: a key without a usable button, and the two
  // turning keys, send 0 instead of sending nothing.
  EXPECT_EQ(commands, (std::vector<int32_t>{0, 0, 8, 0, 0, 0}));
  EXPECT_EQ(log, (std::vector<std::string>{"quarter -1", "apply view", "quarter 1", "apply view"}));
  // Keys up to 84 have a table byte; 85 and above give code 0 whatever their byte.
  set_turn(1);
  // Both neighbours get entry 2, which leads to code 8, so a bound that is one off in either
  // direction changes the expected pair {8, 0}.
  plant8(game_panel::kKeyBytes + 84, 2);
  plant8(game_panel::kKeyBytes + 85, 2);
  commands.clear();
  EXPECT_EQ(call(PressGamePanelKey, 84u), 7);
  EXPECT_EQ(call(PressGamePanelKey, 85u), 7);
  EXPECT_EQ(commands, (std::vector<int32_t>{8, 0}));

  log.clear();
  set_turn(1);
  set_mouse(594, 66);
  EXPECT_EQ(call(ClickGameMap, 3u, 4u), 7);
  // Sound 16 is the click sound, panned by the same rule as the hover: (320 - 594) * 10 = -2740.
  EXPECT_EQ(log, (std::vector<std::string>{"pan 16 -2740", "play 16"}));
  set_mouse(300, 300);
  log.clear();
  call(ClickGameMap, 3u, 4u);
  EXPECT_TRUE(log.empty()) << "no sound for no button";
  // A click beside the buttons is silent but still sends command 0.
  EXPECT_EQ(commands.back(), 0);
}

// Covers the whole path from key byte through the key table to the command, once per table entry.
TEST_F(Panel, EveryKeyBodyGivesItsButton) {
  // Key table entries 2..18 in order, each with the button code its body gives.
  constexpr int32_t kCodes[19] = {0, 0, 8, 7, 16, 10, 12, 9, 13, 14, 15, 1, 2, 3, 4, 5, 6, 11, 0};
  // Entries 0 and 1 are left out because they turn the view; KeysAndClicks covers them.
  for (uint32_t entry = 2; entry < 19; ++entry) {
    // One key is enough: its table byte is replaced in each round, so 'A' leads to a different
    // body every time.
    plant8(game_panel::kKeyBytes + 'A', static_cast<uint8_t>(entry));
    commands.clear();
    EXPECT_EQ(call(PressGamePanelKey, static_cast<uint32_t>('A')), 7);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], kCodes[entry]) << "entry " << entry;
    // Code 0 belongs to no place, so there is no strip and row to check for it.
    if (kCodes[entry] == 0) continue;
    // The key lights the button's place as the pointer would.
    EXPECT_EQ(call(GetPanelButtonIndex, word(game_panel::kHoverStrip), word(game_panel::kHoverRow)), kCodes[entry])
        << "entry " << entry;
  }
  // The log also records sounds, so an empty one shows that these keys play none.
  EXPECT_TRUE(log.empty()) << "only the first two entries turn the view";
}

// Releasing the right button turns the view by the side clicked: x below 320 turns by -1, above it
// by 1, and 320 itself applies the view without turning. From y 400 down, or after a camera drag,
// only the cursor is set.
TEST_F(Panel, RightButtonRelease) {
  int32_t frame_up = 0;
  stand_in(GetObjectModuleValue, [&](recomp::GuestContext&) { return frame_up; });
  struct Case {
    int32_t x, y, dragged;
    std::vector<std::string> calls;
  } cases[] = {
      {100, 200, 0, {"quarter -1", "apply view", "cursor 1"}},
      {400, 399, 0, {"quarter 1", "apply view", "cursor 1"}},
      {320, 200, 0, {"apply view", "cursor 1"}},
      {100, 400, 0, {"cursor 1"}},
      {100, 200, 1, {"cursor 1"}},
  };
  for (const Case& c : cases) {
    set_mouse(c.x, c.y);
    set_word(view::kCameraDragged, c.dragged);
    log.clear();
    EXPECT_EQ(call(ChangeViewModeByClick), 1);
    EXPECT_EQ(log, c.calls) << c.x << "," << c.y;
    // The drag mark is used up by one release: it must be 0 afterwards even in the case that
    // started with 1, or the next plain click would be ignored as well.
    EXPECT_EQ(word(view::kCameraDragged), 0);
  }
  // A nonzero value makes both functions give up at once with 0, before any view or cursor call.
  frame_up = 1;
  log.clear();
  EXPECT_EQ(call(ChangeViewModeByClick), 0);
  EXPECT_EQ(call(UpdateGameCursor), 0);
  EXPECT_TRUE(log.empty());
}

TEST_F(Panel, ButtonNamesAreBounded) {
  // Sixteen bodies, code n at entry n - 1. They lie four bytes apart except for code 14's,
  // 0x451815, which is followed by 0x451826: it chooses between two texts.
  plant_table(game_panel::kTextTable, {0x4517e1, 0x4517e5, 0x4517e9, 0x4517ed, 0x4517f1, 0x4517f5, 0x4517f9, 0x4517fd,
                                       0x451801, 0x451805, 0x451809, 0x45180d, 0x451811, 0x451815, 0x451826, 0x45182a});
  constexpr uint32_t kText = 0x09600000u;
  // 300 characters are far more than the 128-byte buffer holds, so the drawn text must be cut to
  // 127 and a closing NUL.
  plant_cstr(kText, std::string(300, 'n'));
  std::vector<int32_t> texts;
  // -1 means that no bank was selected before, so there is none to select again after drawing.
  stand_in(GetTextBank, [](recomp::GuestContext&) { return -1; });
  stand_in(SelectTextBank, [this](recomp::GuestContext&, int32_t bank) {
    log.push_back("bank " + std::to_string(bank));
    return 1;
  });
  stand_in(GetBankText, [&](recomp::GuestContext&, int32_t n) {
    texts.push_back(n);
    return kText;
  });
  stand_in(SetFontTarget, [](recomp::GuestContext&, int32_t, uint32_t, int32_t) { return 1; });
  size_t length = 0;
  stand_in(DrawFontText, [&](recomp::GuestContext& c, int32_t, uint32_t text, int32_t, int32_t, uint32_t, uint32_t,
                             uint32_t, uint32_t, uint32_t, int32_t) {
    length = recomp::read_guest_bytes_until_nul(c, text, 1000).size();
    // The buffer lies on the guest stack: past its 128 bytes comes the return address and then, at
    // 132, the first argument of DrawGamePanelTexts. A copy that ran over would have replaced
    // kOffscreen there.
    EXPECT_EQ(c.read32(text + 128 + 4), kOffscreen) << "the arguments above the buffer are intact";
    return 1;
  });
  // Code 14 (right strip row 5) names text 33 or 32 by the panel mode.
  set_word(game_panel::kHoverStrip, 1);
  set_word(game_panel::kHoverRow, 5);
  // Needs to be something other than -1, or no name is drawn at all, as the end of this test
  // shows.
  set_word(game_panel::kHoverFrame, 22);
  call(DrawGamePanelTexts, kOffscreen, 1280, 0);
  // The panel mode word is 0 for the first draw, giving text 32, and 1 for the second, giving 33.
  // It isn't what set_mode(1) in the constructor sets, or the first draw would have named 33.
  set_word(game_panel::kMode, 1);
  call(DrawGamePanelTexts, kOffscreen, 1280, 0);
  EXPECT_EQ(texts, (std::vector<int32_t>{32, 33}));
  EXPECT_EQ(length, 127u);
  EXPECT_EQ(log, (std::vector<std::string>{"bank 3", "bank 3"})) << "no bank to go back to";
  set_word(game_panel::kHoverFrame, -1);
  call(DrawGamePanelTexts, kOffscreen, 1280, 0);
  // The count stays at two: without a hovered frame the text isn't even looked up.
  EXPECT_EQ(texts.size(), 2u);
}

TEST_F(Panel, EveryButtonHasItsName) {
  plant_table(game_panel::kTextTable, {0x4517e1, 0x4517e5, 0x4517e9, 0x4517ed, 0x4517f1, 0x4517f5, 0x4517f9, 0x4517fd,
                                       0x451801, 0x451805, 0x451809, 0x45180d, 0x451811, 0x451815, 0x451826, 0x45182a});
  constexpr uint32_t kText = 0x09600000u;
  plant_cstr(kText, "name");
  std::vector<int32_t> texts;
  stand_in(GetTextBank, [](recomp::GuestContext&) { return 3; });
  stand_in(SelectTextBank, [](recomp::GuestContext&, int32_t) { return 1; });
  stand_in(GetBankText, [&](recomp::GuestContext&, int32_t n) {
    texts.push_back(n);
    return kText;
  });
  stand_in(SetFontTarget, [](recomp::GuestContext&, int32_t, uint32_t, int32_t) { return 1; });
  stand_in(DrawFontText, [](recomp::GuestContext&, int32_t, uint32_t, int32_t, int32_t, uint32_t, uint32_t, uint32_t,
                            uint32_t, uint32_t, int32_t) { return 1; });
  // The frame doesn't choose the name, strip and row do; it just has to differ from -1 for the
  // names to be drawn.
  set_word(game_panel::kHoverFrame, 2);
  for (int32_t code = 1; code <= 16; ++code) {
    // Writes the place straight into the hover words, as if the pointer were on the button with
    // this code.
    ASSERT_EQ(call(GetPanelButtonIndexB, code, game_panel::kHoverStrip, game_panel::kHoverRow), 1);
    call(DrawGamePanelTexts, kOffscreen, 1280, 0);
  }
  // Code 14 names text 32 while the panel mode word is 0.
  EXPECT_EQ(texts, (std::vector<int32_t>{30, 25, 24, 29, 28, 35, 38, 36, 34, 31, 27, 26, 37, 32, 39, 46}));
}

// Freeing block 3 is made to fail, but the other three must still be freed and the result stay 1.
// The second call must free nothing, not even block 3 again, so each index has to be forgotten
// whatever its free answered.
TEST_F(Panel, GraphicsAreFreedOnce) {
  std::vector<int32_t> freed;
  stand_in(FreeMemBlock, [&](recomp::GuestContext&, int32_t index) {
    freed.push_back(index);
    return index == 3 ? 0 : 1;
  });
  plant32(game_panel::kButtonsBlock, 3);
  plant32(game_panel::kColoursBlock, 4);
  plant32(game_panel::kOverviewBlock, 5);
  plant32(game_panel::kOverviewColours, 6);
  EXPECT_EQ(call(FreeGamePanelGraphics), 1);
  EXPECT_EQ(call(FreeGamePanelGraphics), 1);
  EXPECT_EQ(freed, (std::vector<int32_t>{3, 4, 5, 6}));
}

// ---- the overview map ----

class OverviewMap : public InGameControlsTest {
 protected:
  OverviewMap() {
    make_map(16, 16);
    stand_in(GetCamera, [](recomp::GuestContext&, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {});
    stand_in(DirectionAngles, [](recomp::GuestContext& c, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                 uint32_t, uint32_t, uint32_t heading) { c.write32(heading, 0); });
    stand_in(RotatePointByAngles, [](recomp::GuestContext& c, uint32_t in, uint32_t angles, uint32_t out) {
      EXPECT_EQ(c.read16(angles + 4), 0);
      recomp::guest_copy(c, out, in, 12);
      return 1;
    });
    stand_in(GetPictureFrameWord28, [](recomp::GuestContext&, int32_t, uint32_t) { return 0; });
    stand_in(GetPictureFrameWord32, [](recomp::GuestContext&, int32_t, uint32_t) { return 0; });
    // Four x, y pairs, each 25 pixels from the map's centre at 546, 422: above, below, left and
    // right.
    static constexpr int32_t kCompass[8] = {546, 397, 546, 447, 521, 422, 571, 422};
    for (uint32_t i = 0; i < 8; ++i) plant32(game_panel::kCompassPoints + 4 * i, static_cast<uint32_t>(kCompass[i]));
    plant32(view::kOverviewZoom, 40);
    set_player(0);
  }
};

// The map is 90 by 66 pixels from x 501, with y counted up from 455, and the zoom is the number of
// cells across. Cell 14, 10 at zoom 40 gives 501 + 14 * 90 / 40 = 532 and 455 - 10 * 66 / 40 =
// 439, fractions dropped. Just the low byte of the cell x counts: 0x10e acts as 14. Points outside
// the map aren't clamped, as 685 shows.
TEST_F(OverviewMap, Points) {
  struct Case {
    uint32_t cx, cy;
    int32_t zoom, x, y;
  } cases[] = {{79, 0, 80, 589, 455}, {41, 41, 20, 685, 455 - 135}, {0x10e, 10, 40, 501 + 31, 455 - 16},
               {14, 10, 40, 532, 439}};
  for (const Case& c : cases) {
    call(CellToOverviewPoint, c.cx, c.cy, kOut, kOut + 4, c.zoom);
    EXPECT_EQ(word(kOut), c.x) << c.cx;
    EXPECT_EQ(word(kOut + 4), c.y) << c.cx;
  }
}

TEST_F(OverviewMap, TheCompassTurnsWithTheCameraAndHonoursHotSpots) {
  std::vector<int32_t> camera_seen;
  std::vector<int16_t> turns;
  uint32_t palette = 0;
  const uint32_t colours = memory_block_entry(4);
  // The palette is reached through the block table: the colours word holds index 4, and that
  // entry's data address must arrive at SetBlitPalette.
  plant32(colours + kBlockInUse, 1);
  plant32(colours + kBlockData, 0x09500000);
  plant32(game_panel::kOverviewColours, 4);
  stand_in(SetBlitPalette, [&](recomp::GuestContext&, uint32_t table) { return palette = table; });
  stand_in(GetCamera, [](recomp::GuestContext& c, uint32_t a, uint32_t b, uint32_t d, uint32_t e, uint32_t f,
                         uint32_t g) {
    const uint32_t outs[6] = {a, b, d, e, f, g};
    // Six different values, so that a swapped eye or target coordinate shows up in camera_seen.
    for (uint32_t i = 0; i < 6; ++i) c.write32(outs[i], 100 + i);
  });
  stand_in(DirectionAngles, [&](recomp::GuestContext& c, int32_t ex, int32_t ey, int32_t ez, int32_t tx, int32_t ty,
                                int32_t tz, uint32_t, uint32_t, uint32_t heading) {
    camera_seen = {ex, ey, ez, tx, ty, tz};
    c.write32(heading, 1024);
  });
  stand_in(RotatePointByAngles, [&](recomp::GuestContext& c, uint32_t in, uint32_t angles, uint32_t out) {
    turns.push_back(static_cast<int16_t>(c.read16(angles + 4)));
    recomp::guest_copy(c, out, in, 12);
    return 1;
  });
  // The two offsets depend on the frame and differ from each other, so the expected blits show
  // that each picture is moved left by the first and up by the second: frame 6 goes to 546 - 6,
  // 397 - 12.
  stand_in(GetPictureFrameWord28, [](recomp::GuestContext&, int32_t frame, uint32_t) { return frame; });
  stand_in(GetPictureFrameWord32, [](recomp::GuestContext&, int32_t frame, uint32_t) { return 2 * frame; });
  select(0xffff, -1, -1);
  EXPECT_EQ(call(DrawOverviewMap, kOffscreen, 1280), 1) << "nothing selected";
  EXPECT_EQ(palette, 0x09500000u);
  EXPECT_EQ(camera_seen, (std::vector<int32_t>{100, 101, 102, 103, 104, 105}));
  EXPECT_EQ(turns, (std::vector<int16_t>(4, 1024)));
  EXPECT_EQ(blits, (std::vector<PanelBlit>{{6, 546 - 6, 397 - 12}, {7, 546 - 7, 447 - 14}, {8, 521 - 8, 422 - 16},
                                           {9, 571 - 9, 422 - 18}}));

  // The unit marks turn with the compass: a quarter turn takes the mark 9
  // pixels right of the centre to 9 pixels below it.
  stand_in(RotatePointByAngles, [&](recomp::GuestContext& c, uint32_t in, uint32_t angles, uint32_t out) {
    turns.push_back(static_cast<int16_t>(c.read16(angles + 4)));
    // Turns x, y into -y, x, so the mark's offset 9, 0 becomes 0, 9.
    c.write32(out, static_cast<uint32_t>(-c.read_i32(in + 4)));
    c.write32(out + 4, c.read32(in));
    c.write32(out + 8, c.read32(in + 8));
    return 1;
  });
  add_unit(1, 10, 10, 0);
  select(1, 10, 10);
  add_unit(2, 14, 10, 1);
  turns.clear();
  blits.clear();
  EXPECT_EQ(call(DrawOverviewMap, kOffscreen, 1280), 1);
  EXPECT_EQ(turns, (std::vector<int16_t>(6, 1024)));
  ASSERT_EQ(blits.size(), 6u);
  // Blits 0 to 3 are the compass, so this is the mark of unit 2: the centre plus 9 downwards, less
  // the offsets 2 and 4 of frame 2.
  EXPECT_EQ(blits[4], (PanelBlit{2, 546 - 2, 422 + 9 - 4}));
}

TEST_F(OverviewMap, MarksAroundTheSelectedUnit) {
  select(0xffff, -1, -1);
  EXPECT_EQ(call(DrawOverviewMap, kOffscreen, 1280), 1);
  EXPECT_EQ(blits, (std::vector<PanelBlit>{{6, 546, 397}, {7, 546, 447}, {8, 521, 422}, {9, 571, 422}}))
      << "nothing selected: the compass only";
  add_unit(1, 10, 10, 0);
  select(1, 10, 10);
  // Four cells to the right at zoom 40 are 4 * 90 / 40 = 9 pixels, so the mark is at 546 + 9 =
  // 555.
  add_unit(2, 14, 10, 1);      // another player's: 9 pixels right
  add_unit(3, 10, 14, 252);    // neutral: no mark
  add_unit(4, 12, 10, 0);      // own: no mark
  add_unit(5, 6, 10, 2);
  set_class(6, 10, 30);        // not a plain cell: frame 3
  add_unit(7, 2, 2, 0);
  // Display state 1 gets a mark of frame 5 although the unit is the player's own. It lies 8 cells
  // off both ways: 8 * 90 / 40 = 18 left and 8 * 66 / 40 = 13 down.
  plant8(unit(7) + kUnitDisplayState, 1);
  add_unit(8, 3, 3, 1);
  // State 3 gives neither a mark nor an indicator: unit 8 stays in place to the end, where just
  // the compass is left.
  plant8(unit(8) + kUnitDisplayState, 3);
  // A record past the table's last slot is no unit.
  plant8(unit(kUnitSlotCount) + kUnitInUse, 1);
  plant8(unit(kUnitSlotCount) + kUnitDisplayState, 1);
  blits.clear();
  log.clear();
  EXPECT_EQ(call(DrawOverviewMap, kOffscreen, 1280), 1);
  // Drawing is clipped to the map's own rectangle and the full screen is restored afterwards;
  // without that, later drawing would stay cut to the map.
  EXPECT_EQ(log, (std::vector<std::string>{"clip 501 389 90 66", "clip 0 0 640 480"}));
  EXPECT_EQ(blits, (std::vector<PanelBlit>{{6, 546, 397}, {7, 546, 447}, {8, 521, 422}, {9, 571, 422},
                                           {2, 555, 422}, {3, 537, 422}, {5, 546 - 18, 422 + 13}, {11, 616, 453}}));

  // Only sensed units: the other indicator.
  for (uint16_t id : {2, 5}) plant8(unit(id) + kUnitInUse, 0);
  blits.clear();
  call(DrawOverviewMap, kOffscreen, 1280);
  EXPECT_EQ(blits.back(), (PanelBlit{10, 616, 453}));
  plant8(unit(7) + kUnitInUse, 0);
  blits.clear();
  call(DrawOverviewMap, kOffscreen, 1280);
  EXPECT_EQ(blits.size(), 4u) << "no marks, no indicator";

  plant8(unit(1) + kUnitInUse, 0);
  EXPECT_EQ(call(DrawOverviewMap, kOffscreen, 1280), 0) << "the selected record is missing";
}

// The map's left half, up to x 545, takes 5 off the zoom and the right half adds 5. The limit is
// tested before the step, not after: 80 and 20 stay, but 79 becomes 84 and 21 becomes 16. A click
// at a limit still answers 1; one outside x 501 to 591 or y 389 to 455 answers 0.
TEST_F(OverviewMap, ZoomSteps) {
  struct Case {
    int32_t x, y, zoom_before, result, zoom_after;
  } cases[] = {
      {545, 420, 40, 1, 35}, {546, 420, 40, 1, 45}, {500, 420, 40, 0, 40}, {592, 420, 40, 0, 40},
      {546, 420, 80, 1, 80}, {545, 420, 20, 1, 20}, {545, 388, 40, 0, 40}, {591, 455, 75, 1, 80},
      {501, 389, 40, 1, 35}, {546, 420, 79, 1, 84}, {545, 420, 21, 1, 16}, {546, 456, 40, 0, 40},
  };
  for (const Case& c : cases) {
    set_mouse(c.x, c.y);
    set_word(view::kOverviewZoom, c.zoom_before);
    EXPECT_EQ(call(ClickOverviewMap), c.result) << c.x << "," << c.y;
    EXPECT_EQ(word(view::kOverviewZoom), c.zoom_after) << c.x << "," << c.y;
  }
}

// ---- roster deployment ----

class Roster : public InGameControlsTest {
 protected:
  Roster() {
    make_map(41, 41);
    stand_in(CountRosterUnits, [this](recomp::GuestContext&, int32_t player) {
      EXPECT_EQ(player, 2);
      return roster;
    });
    stand_in(DrawPictureBlock, [this](recomp::GuestContext&, uint32_t pixels, int32_t pitch, int32_t block, int32_t x,
                                      int32_t y, int32_t flags) {
      EXPECT_EQ((std::vector<int64_t>{pixels, pitch, block, x, y, flags}),
                (std::vector<int64_t>{kOffscreen, 1280, 9, 60, 415, 0}));
      log.push_back("strip");
      return 1;
    });
    stand_in(DrawUnitInfoPanel, [this](recomp::GuestContext&, uint32_t record, uint32_t pixels, int32_t pitch,
                                       int32_t x, int32_t y, int32_t flags, int32_t font, int32_t value_font) {
      EXPECT_EQ((std::vector<int64_t>{pixels, pitch, x, y, flags, font, value_font}),
                (std::vector<int64_t>{kOffscreen, 1280, 60, 415, 0, 3, 3}));
      // Turns the record's address back into an entry number, so the log shows which roster entry
      // was drawn.
      log.push_back("entry " + std::to_string((record - roster_entry(2, 0)) / kUnitRecordSize));
      return 1;
    });
    stand_in(DeployRosterEntry, [this](recomp::GuestContext&, int32_t, int32_t entry, int32_t x, int32_t y,
                                       uint32_t facing) {
      // Logged before the refusal is looked at, so a refused attempt is visible too. A success
      // lowers the count, which the code under test sees when it counts again.
      log.push_back("deploy " + std::to_string(entry) + " " + std::to_string(x) + "," + std::to_string(y) + " " +
                    std::to_string(facing));
      if (refuse) return 0;
      --roster;
      return 1;
    });
    stand_in(ReturnUnitToRoster, [this](recomp::GuestContext&, int32_t, int32_t x, int32_t y) {
      log.push_back("return " + std::to_string(x) + "," + std::to_string(y));
      if (refuse) return 0;
      ++roster;
      return 1;
    });
    stand_in(GetMissionMapWidth, [this](recomp::GuestContext&) { return rows; });
    stand_in(GetMissionMapHeight, [this](recomp::GuestContext&) { return columns; });
    set_player(2);
    set_turn(0);
    set_mouse(300, 200);
    call(InitRosterDeployment, 60, 34, 520, 340, 1, kOffscreen, 1280, 3, 9, 21, 22);
  }
  int32_t roster = 3;
  int32_t rows = 40, columns = 40;
  bool refuse = false;  // DeployRosterEntry and ReturnUnitToRoster answer 0
};

// With three entries, a click on the right half goes forward (2 to 0, 0 to 1) and one on the left
// half goes back (0 to 2, 2 to 1).
TEST_F(Roster, BrowsingWraps) {
  EXPECT_EQ(word(deployment::kChosen), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"strip", "entry 0"}));
  struct Case {
    int32_t x, from, to;
  } cases[] = {{300, 2, 0}, {300, 0, 1}, {100, 0, 2}, {100, 2, 1}};
  for (const Case& c : cases) {
    set_mouse(c.x, 400);
    set_word(deployment::kChosen, c.from);
    log.clear();
    EXPECT_EQ(call(HandleRosterDeployment, 0u, 0u), 1);
    EXPECT_EQ(word(deployment::kChosen), c.to);
    EXPECT_EQ(log, (std::vector<std::string>{"play 22", "strip", "entry " + std::to_string(c.to)}));
  }
  // An empty roster: no sound, nothing changes.
  set_word(deployment::kChosen, -1);
  log.clear();
  EXPECT_EQ(call(HandleRosterDeployment, 0u, 0u), 1);
  EXPECT_TRUE(log.empty());
  // The roster panel's halves.
  struct Hit {
    int32_t x, y, half;
  } hits[] = {{48, 386, 2}, {219, 458, 2}, {220, 400, -1}, {221, 400, 1}, {393, 400, 1}, {394, 400, -1},
              {47, 400, -1}, {100, 385, -1}, {100, 459, -1}};
  // Half 2 covers x 48 to 219 and half 1 covers 221 to 393, both for y 386 to 458. Column 220
  // between them belongs to neither.
  for (const Hit& h : hits) {
    set_mouse(h.x, h.y);
    EXPECT_EQ(call(HitTestRosterPanel), h.half) << h.x << "," << h.y;
  }
  set_turn(1);
  set_mouse(100, 400);
  EXPECT_EQ(call(HandleRosterDeployment, 0u, 0u), 0) << "round 1";
}

// The facing depends on which half of the map the cell is in, each way: low x and low y give 6,
// high x 5, high y 4, both high 7. The middle is half the size, rounded down, and counts as high:
// of 41, column 20 is high, so 20, 5 faces 5.
TEST_F(Roster, PlacementFacingsByTheMapQuarter) {
  struct Case {
    int32_t rows, x, y;
    uint32_t facing;
  } cases[] = {{40, 5, 30, 4}, {40, 25, 10, 5}, {40, 20, 20, 7}, {40, 19, 19, 6}, {41, 20, 5, 5},
               {40, 5, 20, 4}, {40, 30, 19, 5}};
  for (const Case& c : cases) {
    rows = c.rows;
    // Each placement takes one unit off the count, so it is refilled for every case.
    roster = 3;
    set_word(deployment::kChosen, 0);
    set_class(c.x, c.y, 70);
    log.clear();
    EXPECT_EQ(call(HandleRosterDeployment, static_cast<uint32_t>(c.x), static_cast<uint32_t>(c.y)), 1);
    // Entry 0 of the log is the sound, so the placement is entry 1.
    EXPECT_EQ(log.at(1), "deploy 0 " + std::to_string(c.x) + "," + std::to_string(c.y) + " " +
                             std::to_string(c.facing));
  }
}

// The chosen index stays unless it falls off the end: of three entries with 2 chosen, two remain
// and 1 is chosen. Placing the last unit leaves -1, and then just the empty strip is drawn.
TEST_F(Roster, TheChosenEntryAfterPlacingAndTakingBack) {
  set_class(4, 4, 71);
  struct Case {
    int32_t count, chosen, after;
  } cases[] = {{3, 2, 1}, {3, 0, 0}, {1, 0, -1}};
  for (const Case& c : cases) {
    roster = c.count;
    set_word(deployment::kChosen, c.chosen);
    log.clear();
    EXPECT_EQ(call(HandleRosterDeployment, 4u, 4u), 1);
    EXPECT_EQ(word(deployment::kChosen), c.after);
    EXPECT_EQ(log.back(), c.after == -1 ? "strip" : "entry " + std::to_string(c.after));
  }
  // An empty roster on a free deployment cell: only the flag and the strip.
  log.clear();
  EXPECT_EQ(call(HandleRosterDeployment, 4u, 4u), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"view changed", "strip"}));

  // Taking a unit back into the empty roster chooses entry 0.
  add_unit(9, 4, 4, 2);
  EXPECT_EQ(call(HandleRosterDeployment, 4u, 4u), 0) << "not a unit that may go back";
  // Without this mark the click before answered 0; with it the unit may go back to the roster.
  plant8(unit(9) + kUnitRosterMark, 2);
  log.clear();
  EXPECT_EQ(call(HandleRosterDeployment, 4u, 4u), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"play 21", "return 4,4", "strip", "entry 0", "view changed"}));
  EXPECT_EQ(word(deployment::kChosen), 0);

  // Not a deployment cell (classes 70..73 are), off the map, outside the view.
  for (const uint8_t cls : {69, 74, 1}) {
    set_class(4, 4, cls);
    log.clear();
    EXPECT_EQ(call(HandleRosterDeployment, 4u, 4u), 1) << int{cls};
    EXPECT_TRUE(log.empty()) << int{cls};
  }
  for (const uint8_t cls : {70, 73}) {
    set_class(4, 4, cls);
    log.clear();
    EXPECT_EQ(call(HandleRosterDeployment, 4u, 4u), 1) << int{cls};
    EXPECT_EQ(log.front(), "play 21") << int{cls};
  }
  set_class(4, 4, 1);
  // Column 60 lies beyond the 41 by 41 map. The click is inside the view, so it still counts as
  // handled.
  EXPECT_EQ(call(HandleRosterDeployment, 60u, 4u), 1);
  // The view is 60..580 by 34..374, its edges inside.
  struct Mouse {
    int32_t x, y;
    uint32_t result;
  } mice[] = {{580, 374, 1}, {60, 34, 1}, {581, 374, 0}, {59, 100, 0},
              {100, 33, 0},  {100, 375, 0}, {59, 33, 0}, {581, 375, 0}};
  // The cell stays off the map for all of these, so the answer depends on the pointer alone.
  for (const Mouse& m : mice) {
    set_mouse(m.x, m.y);
    EXPECT_EQ(call(HandleRosterDeployment, 60u, 4u), m.result) << m.x << "," << m.y;
  }
}

// A refused placement is only logged: the click still counts and the chosen
// entry stays, the roster being as it was. A refused return, or a cell whose
// unit id names no unit, gives 0 and leaves the panel alone.
TEST_F(Roster, RefusedPlacementsAndReturnsChangeNoChoice) {
  set_class(4, 4, 70);
  refuse = true;
  set_word(deployment::kChosen, 2);
  log.clear();
  EXPECT_EQ(call(HandleRosterDeployment, 4u, 4u), 1);
  // The flag and the redraw happen although the placement was refused. The facing is 6 because
  // cell 4, 4 is in the low half both ways.
  EXPECT_EQ(log, (std::vector<std::string>{"play 21", "deploy 2 4,4 6", "view changed", "strip", "entry 2"}));
  EXPECT_EQ(word(deployment::kChosen), 2);

  add_unit(9, 4, 4, 2);
  plant8(unit(9) + kUnitRosterMark, 2);
  set_word(deployment::kChosen, -1);
  log.clear();
  EXPECT_EQ(call(HandleRosterDeployment, 4u, 4u), 0);
  // No strip follows the refused return, unlike after the refused placement above.
  EXPECT_EQ(log, (std::vector<std::string>{"play 21", "return 4,4"}));
  EXPECT_EQ(word(deployment::kChosen), -1);

  // The cell still carries id 9 but its record is no longer in use, so the click ends before the
  // sound.
  plant8(unit(9) + kUnitInUse, 0);
  log.clear();
  EXPECT_EQ(call(HandleRosterDeployment, 4u, 4u), 0);
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace game::exe::test
