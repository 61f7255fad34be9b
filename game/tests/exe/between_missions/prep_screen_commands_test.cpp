// The between-mission screen's page commands with the pages stood in for:
// dispatch through the game's page and window tables, the leaving codes, the
// sounds the briefing and ending pages free, the network notice and the
// mission message.
#include <string>
#include <vector>

#include "exe/between_missions/prep_pages.h"
#include "exe/between_missions/prep_pages2.h"
#include "exe/between_missions/prep_screen.h"
#include "exe/display/event_messages.h"
#include "exe/display/mouse.h"
#include "exe/display/text_windows.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/saves/display_preview.h"
#include "exe/saves/saved_games.h"
#include "exe/screens/screens.h"
#include "exe/session/session_screen.h"
#include "exe/shell/sound.h"
#include "exe/units/units.h"
#include "guest_test.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

// Guest address that RunPrepScreenPage gets as its second argument and where a page body writes
// the leaving code. Tests plant 0 here first when an untouched word has to be told from a written
// one.
constexpr uint32_t kCommandsCode = 0x08000000u;

class PrepCommands : public recomp::testkit::GuestTest {
 protected:
  PrepCommands() {
    // One body address per page, indexed by kPrepPage from 0 to 11. Pages 3 and 7 hold the same
    // address, 0x45bda3, which is the common exit: it answers 0 and calls nothing.
    plant_dwords(kPrepPageTable, {0x45a78e, 0x45a84f, 0x45a951, 0x45bda3, 0x45b663, 0x45b938, 0x45bc9b, 0x45bda3,
                                  0x45ba6f, 0x45bb20, 0x45bd23, 0x45bd3f});
    // Indexed by the window on page 0. Entry 4 is the common exit again, and entry 5 is an address
    // that belongs to no body, so the tests can show that it ends the same way.
    plant_dwords(kPrepMainWindowTable, {0x45a7a5, 0x45a83e, 0x45b927, 0x45bc03, 0x45bda3, 0x45ffff});
    // Indexed by game mode minus one. The fourth entry, for mode 4, is the address of main window
    // 0, the very body that reads this table.
    plant_dwords(kPrepModeTable, {0x45a7bb, 0x45a7d5, 0x45a7ef, 0x45a7a5});
    // Windows 0 to 3 of the briefing page; window 4 is already past the end and takes the common
    // exit.
    plant_dwords(kPrepBriefingTable, {0x45a866, 0x45a89f, 0x45a8ba, 0x45a8d5});
    auto named = [this](const char* name) {
      return [this, name](GuestContext&) { return logged(name); };
    };
    stand_in(OpenPrepMainPage, named("main page"));
    stand_in(OpenPrepMapPage, named("map page"));
    // Reads the part word at the moment of the call, so the logged number proves that the command
    // stored the part before it opened the window.
    stand_in(OpenBriefingWindow, [this](GuestContext& c) {
      return logged("briefing part " + std::to_string(c.read_i32(kPrepBriefingPart)));
    });
    stand_in(OpenRosterPage, named("roster page"));
    stand_in(OpenMapOverviewWindow, named("overview"));
    stand_in(RedrawPrepScreen, named("redraw"));
    stand_in(SwitchScreen, named("SwitchScreen"));
    // The result is read through the fixture when the call happens, so a test may change
    // display_result after construction. The same holds for the other result knobs.
    stand_in(CloseEngineDisplay, [this](GuestContext&) { return logged("close display", display_result); });
    stand_in(DismissEventMessage, named("dismiss"));
    stand_in(ResetTextWindowFocus, [this](GuestContext&) { log("focus reset"); });
    stand_in(SetCursorVisible, [this](GuestContext&, int32_t v) { log("cursor " + std::to_string(v)); });
    stand_in(RequestScreen, [this](GuestContext&, int32_t code) {
      log("RequestScreen " + std::to_string(code));
      return code;
    });
    stand_in(SetLobbyValue, [this](GuestContext&, int32_t v) { log("lobby " + std::to_string(v)); });
    stand_in(CopyRoster, [this](GuestContext&, int32_t from, int32_t to) {
      return logged("CopyRoster " + std::to_string(from) + " " + std::to_string(to));
    });
    stand_in(FreeSoundSlot, [this](GuestContext&, int32_t slot) {
      return logged("free sound " + std::to_string(slot), free_result);
    });
    stand_in(GetGameMode, [this](GuestContext&) { return mode; });
    stand_in(IsNetworkGame, [this](GuestContext&) { return network; });
    // Copies the message out during the call, because the sender may have built it in stack space
    // that is reused once it returns.
    stand_in(SendNetMessage, [this](GuestContext& c, uint32_t to, uint32_t message, uint32_t length) {
      log("send " + std::to_string(to) + " " + std::to_string(length));
      sent.assign(length, 0);
      for (uint32_t i = 0; i < length; ++i) sent[i] = c.read8(message + i);
      return 1;
    });
    stand_in(PreviewMission, [this](GuestContext&, int32_t mission) {
      return logged("preview " + std::to_string(mission), preview_result);
    });
    // The four pages with their own command handlers answer 7, a number the screen's own bodies do
    // not give in these tests. A 7 from RunPrepScreenPage therefore shows that the handler's
    // result was passed on unchanged.
    auto page_command = [this](const char* name) {
      return [this, name](GuestContext&, int32_t window, uint32_t) {
        return logged(std::string(name) + " " + std::to_string(window), 7);
      };
    };
    stand_in(RunUnitPageCommand, page_command("unit"));
    stand_in(RunRosterPageCommand, page_command("roster"));
    stand_in(RunTrainingListCommand, page_command("training"));
    stand_in(RunPurchaseWindowCommand, page_command("purchase"));
  }
  void log(const std::string& line) { calls.push_back(line); }
  int32_t logged(const std::string& line, int32_t result = 1) {
    log(line);
    return result;
  }
  // Puts a loaded sound into slot `slot` and its number into `word`.
  void load_sound(uint32_t word, int32_t slot) {
    // Both writes are needed: the word names the slot, and the in-use mark makes that slot count
    // as holding a sound. Without the mark the page would skip the freeing.
    plant32(word, static_cast<uint32_t>(slot));
    plant32(sound_slot(slot) + kSlotInUse, 1);
  }
  std::vector<std::string> calls;
  std::vector<uint8_t> sent;
  uint32_t mode = 1;
  int32_t network = 0, free_result = 1, display_result = 1, preview_result = 1;
};

// Walks page and window pairs through the planted tables. The pairs sit on both sides of the
// limits: the unit page hands over window 21 but not 22, the roster page 29 but not 30, the
// training page 27 but not 28.
TEST_F(PrepCommands, EveryPageHandsItsWindowToTheBodyItsTableNames) {
  struct Case {
    int32_t page, window;
    int32_t result;
    uint32_t code;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      // main page: leave by game mode (mode 1 -> code 16), overview, shared bodies, common exit, unknown
      {0, 0, -1, 16, {}},
      {0, 1, 0, 0, {"overview"}},
      {0, 2, 0, 0, {"map page"}},
      {0, 3, 0, 0, {"roster page"}},
      {0, 4, 0, 0, {}},
      {0, 5, 0, 0, {}},
      {0, 6, 0, 0, {}},
      {0, -1, 0, 0, {}},
      // briefing: the two parts keep the sound
      {1, 1, 0, 0, {"briefing part 1"}},
      {1, 2, 0, 0, {"briefing part 0"}},
      {1, 4, 0, 0, {}},
      // pages with their own command tables get the window when it passes the test
      {2, 21, 7, 0, {"unit 21"}},
      {2, 22, 0, 0, {}},
      {4, 29, 7, 0, {"roster 29"}},
      {4, 30, 0, 0, {}},
      {5, 27, 7, 0, {"training 27"}},
      {5, 28, 0, 0, {}},
      {9, 0, 7, 0, {"purchase 0"}},
      {9, 30, 0, 0, {}},
      // pages 3 and 7: the common exit
      {3, 0, 0, 0, {}},
      {7, 0, 0, 0, {}},
      // map page
      {6, 0, -1, 4, {}},
      {6, 2, 0, 0, {"cursor 0", "focus reset", "redraw", "redraw", "RequestScreen 11", "SwitchScreen"}},
      {6, 3, 0, 0, {}},
      // display page
      {8, 0, 0, 0, {"close display", "dismiss", "map page"}},
      {8, 2, 0, 0, {}},
      // overview and ending
      {10, 0, 0, 0, {"main page"}},
      {10, 1, 0, 0, {}},
      {11, 1, 0, 0, {}},
      // beyond the page table
      {12, 0, 0, 0, {}},
      {-1, 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    calls.clear();
    // The words are planted anew for each pair, so nothing a former case wrote can pass for this
    // one's result. Save kind starts at 7 to make the later check for 1 prove a write.
    plant32(kPrepPage, static_cast<uint32_t>(c.page));
    plant32(kCommandsCode, 0);
    plant32(kSaveKind, 7);
    EXPECT_EQ(call(RunPrepScreenPage, c.window, kCommandsCode), c.result) << c.page << " " << c.window;
    EXPECT_EQ(ctx.read32(kCommandsCode), c.code) << c.page << " " << c.window;
    EXPECT_EQ(calls, c.calls) << c.page << " " << c.window;
    // This command leads to another screen by RequestScreen 11 instead of a leaving code, and it
    // must also set the save kind to 1.
    if (c.page == 6 && c.window == 2) {
      EXPECT_EQ(ctx.read32(kSaveKind), 1u);
    }
  }
}

// Overwrites just the first entry, the one for page 0. An address without a body must end quietly
// with 0, as it does in the main window table.
TEST_F(PrepCommands, AnUnknownPageHandlerIsTheCommonExit) {
  plant_dwords(kPrepPageTable, {0x45ffff});
  plant32(kPrepPage, 0);
  plant32(kCommandsCode, 0);
  EXPECT_EQ(call(RunPrepScreenPage, 0, kCommandsCode), 0);
  EXPECT_TRUE(calls.empty());
}

// Window 0 of page 0 looks up mode minus one in the mode table. Modes 0 and 5 fall outside its
// four entries and run the same steps as window 2 of the map page, while mode 3 also sends a
// notice when the game is a network game.
TEST_F(PrepCommands, TheMainPageLeavesByGameMode) {
  plant32(kPrepPage, 0);
  struct Case {
    uint32_t mode;
    int32_t network;
    int32_t result;
    uint32_t code;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {2, 0, -1, 16, {}},
      {3, 0, -1, 4, {}},
      {3, 1, -1, 4, {"send 140270 538"}},
      // the mode table leads back to the body that reads it: no second round
      {4, 0, 0, 0, {}},
      {0, 0, 0, 0, {"cursor 0", "focus reset", "redraw", "redraw", "RequestScreen 11", "SwitchScreen"}},
      {5, 0, 0, 0, {"cursor 0", "focus reset", "redraw", "redraw", "RequestScreen 11", "SwitchScreen"}},
  };
  for (const Case& c : cases) {
    calls.clear();
    mode = c.mode;
    network = c.network;
    plant32(kCommandsCode, 0);
    EXPECT_EQ(call(RunPrepScreenPage, 0, kCommandsCode), c.result) << c.mode;
    EXPECT_EQ(ctx.read32(kCommandsCode), c.code) << c.mode;
    EXPECT_EQ(calls, c.calls) << c.mode;
  }
}

// Fills the 0x1000 bytes below the stack pointer, where the called code places its locals, with
// 0xA5. The message has 538 bytes and just bytes 0 and 6 carry a value, so a byte that was not
// cleared first would show up as 0xA5 in the comparison.
TEST_F(PrepCommands, TheLeaveNoticeCarriesKindAndCodeAndNothingElse) {
  // Whatever an earlier call left on the stack must not travel with it.
  for (uint32_t at = ctx.esp - 0x1000; at < ctx.esp; at += 4) plant32(at, 0xA5A5A5A5u);
  mode = 3;
  network = 1;
  plant32(kPrepPage, 0);
  EXPECT_EQ(call(RunPrepScreenPage, 0, kCommandsCode), -1);
  ASSERT_EQ(sent.size(), 538u);
  std::vector<uint8_t> expected(538, 0);
  expected[0] = 4;
  expected[6] = 25;
  EXPECT_EQ(sent, expected);
}

// Window 3 of the briefing dismisses the message, frees the sound in slot 3, copies roster 0 to
// roster 1 and leaves with code 16. The copy comes last, after the freeing has succeeded.
TEST_F(PrepCommands, StartingTheMissionKeepsTheRosterForAReplayAndFreesTheBriefing) {
  plant32(kPrepPage, 1);
  load_sound(kPrepBriefingSound, 3);
  free_result = 1;
  EXPECT_EQ(call(RunPrepScreenPage, 3, kCommandsCode), -1);
  EXPECT_EQ(ctx.read32(kCommandsCode), 16u);
  EXPECT_EQ(calls, (std::vector<std::string>{"dismiss", "free sound 3", "CopyRoster 0 1"}));
  // The word keeps the freed slot: only choosing a mission clears it.
  EXPECT_EQ(ctx.read_i32(kPrepBriefingSound), 3);
}

// Tries three values that name no loaded sound: a negative number, a valid slot that is not in
// use, and the first number past the table. Each must let the page go on to the map and leave the
// sound word as it was.
TEST_F(PrepCommands, ASoundSlotHoldingNoSoundCountsAsFreed) {
  // The briefing's sound failed to load (or never played): the page can still
  // be left, and nothing is asked to free it.
  // The record past the table looks loaded: slot 21 is no slot.
  plant32(sound_slot(kSoundSlotCount) + kSlotInUse, 1);
  for (int32_t none : {-1, 3, 21}) {
    calls.clear();
    plant32(kPrepPage, 1);
    plant32(kPrepBriefingSound, static_cast<uint32_t>(none));
    // Makes 3 a slot within range but empty. The other two values are refused by their range
    // alone.
    plant32(sound_slot(3) + kSlotInUse, 0);
    EXPECT_EQ(call(RunPrepScreenPage, 0, kCommandsCode), 0) << none;
    EXPECT_EQ(calls, (std::vector<std::string>{"dismiss", "map page"})) << none;
    EXPECT_EQ(ctx.read_i32(kPrepBriefingSound), none) << none;
  }
  // The ending page follows the same rule with its own sound word: without a sound to free it goes
  // straight on to lobby value 1 and code 4.
  calls.clear();
  plant32(kPrepPage, 11);
  plant32(kPrepEndingSound, static_cast<uint32_t>(-1));
  plant32(kCommandsCode, 0);
  EXPECT_EQ(call(RunPrepScreenPage, 0, kCommandsCode), -1);
  EXPECT_EQ(ctx.read32(kCommandsCode), 4u);
  EXPECT_EQ(calls, (std::vector<std::string>{"lobby 1"}));
}

// Counterpart of the case above: slot 5 is in use and the freeing answers 0. The command then
// stops at once, so the result is 0, the code word stays 0 and the lobby value is not set.
TEST_F(PrepCommands, ALoadedSoundThatCannotBeFreedKeepsThePage) {
  plant32(kPrepPage, 11);
  load_sound(kPrepEndingSound, 5);
  free_result = 0;
  plant32(kCommandsCode, 0);
  EXPECT_EQ(call(RunPrepScreenPage, 0, kCommandsCode), 0);
  EXPECT_EQ(ctx.read32(kCommandsCode), 0u);
  EXPECT_EQ(calls, (std::vector<std::string>{"free sound 5"}));
  EXPECT_EQ(ctx.read_i32(kPrepEndingSound), 5);
}

// Closing the display comes first, and its 0 ends the command, so neither the dismissal nor the
// map page follows.
TEST_F(PrepCommands, AFailedDisplayCloseStaysOnTheDisplayPage) {
  plant32(kPrepPage, 8);
  display_result = 0;
  EXPECT_EQ(call(RunPrepScreenPage, 0, kCommandsCode), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"close display"}));
}

// Window 1 of the map page previews the selected cell set, here 14. An answer of 1 keeps the
// player on the page; an answer of 0 opens briefing part 0 and returns -1. The code word still
// holds the planted 9 afterwards, so this way out writes no leaving code.
TEST_F(PrepCommands, TheMapPageStartsOnlyAMissionThatOpenedItsBriefing) {
  plant32(kPrepPage, 6);
  plant32(kPrepSelectedCellSet, 14);
  plant32(kCommandsCode, 9);
  preview_result = 1;  // nothing to load
  EXPECT_EQ(call(RunPrepScreenPage, 1, kCommandsCode), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"dismiss", "preview 14"}));
  calls.clear();
  // A leftover slot number, to show that choosing a mission sets the word to -1.
  plant32(kPrepBriefingSound, 6);
  preview_result = 0;
  EXPECT_EQ(call(RunPrepScreenPage, 1, kCommandsCode), -1);
  EXPECT_EQ(ctx.read32(kCommandsCode), 9u);
  EXPECT_EQ(calls, (std::vector<std::string>{"dismiss", "preview 14", "briefing part 0"}));
  EXPECT_EQ(ctx.read_i32(kPrepBriefingSound), -1);
}

class PrepMessages : public PrepCommands {
 protected:
  PrepMessages() {
    stand_in(OpenEventMessageAlt, [this](GuestContext&, uint32_t name, int32_t x, int32_t y, int32_t w, int32_t h,
                                         uint32_t key1, uint32_t key2, uint32_t title, int32_t value) {
      EXPECT_EQ(name, kPrepMessageFile);
      EXPECT_EQ(title, kPrepMessageTitle);
      EXPECT_EQ((std::vector<int32_t>{x, y, w, h, value}), (std::vector<int32_t>{39, 80, 600, 63, -1}));
      keys.push_back(std::string{static_cast<char>(key1), static_cast<char>(key2)});
      return found ? 1 : 0;
    });
    stand_in(SelectPrepCellSet, [this](GuestContext&, int32_t set) { return logged("select " + std::to_string(set)); });
  }
  std::vector<std::string> keys;
  bool found = true;
};

// The first key is 'A' plus mission minus 10, the second '0' plus the page. Mission 21 gives 'L',
// and page 10 gives ':', the character after '9'. Missions 9 and 22 are refused before the file is
// asked, so just three keys are recorded for five calls.
TEST_F(PrepMessages, MessagePagesAreKeyedByMissionAndPage) {
  EXPECT_EQ(call(OpenMissionMessagePage, 10, 1), 1);
  EXPECT_EQ(call(OpenMissionMessagePage, 21, 10), 1);
  EXPECT_EQ(call(OpenMissionMessagePage, 9, 1), 0);
  EXPECT_EQ(call(OpenMissionMessagePage, 22, 1), 0);
  found = false;
  EXPECT_EQ(call(OpenMissionMessagePage, 12, 2), 0);
  EXPECT_EQ(keys, (std::vector<std::string>{"A1", "L:", "C2"}));
}

// Window 1 of the display page raises the page counter and then asks for that page: 0 becomes 1
// and asks for "A1", then 2 and "A2". The missing second page ends the message, yet the counter
// stays at 2.
TEST_F(PrepMessages, TheDisplayPageAsksForTheNextPageUntilOneIsMissing) {
  plant32(kPrepPage, 8);
  plant32(kPrepSelectedCellSet, 10);
  plant32(kPrepMessagePage, 0);
  EXPECT_EQ(call(RunPrepScreenPage, 1, kCommandsCode), 0);
  EXPECT_TRUE(calls.empty());
  found = false;
  EXPECT_EQ(call(RunPrepScreenPage, 1, kCommandsCode), 0);
  EXPECT_EQ(keys, (std::vector<std::string>{"A1", "A2"}));
  EXPECT_EQ(ctx.read_i32(kPrepMessagePage), 2);
  // Mission 10's last page leads on to mission 11.
  EXPECT_EQ(calls, (std::vector<std::string>{"dismiss", "preview 11"}));
  EXPECT_EQ(ctx.read_i32(kPrepSelectedCellSet), 11);

  // found is still false, so mission 13 ends its message at once. Unlike mission 10 it goes back
  // to the map page and selects its own cell set.
  calls.clear();
  plant32(kPrepSelectedCellSet, 13);
  EXPECT_EQ(call(RunPrepScreenPage, 1, kCommandsCode), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"dismiss", "map page", "select 13"}));

  // Mission 4 has no message key, so the file is not asked and the finish is a bare dismissal.
  calls.clear();
  keys.clear();
  plant32(kPrepSelectedCellSet, 4);
  EXPECT_EQ(call(RunPrepScreenPage, 1, kCommandsCode), 0);
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(calls, (std::vector<std::string>{"dismiss"}));
}

// For missions 13 and 21 the answer is whatever SelectPrepCellSet gives, 1 or 0. Missions 9 and 22
// lie just outside the range with messages; they select nothing and answer 1.
TEST_F(PrepMessages, FinishingAMessageAnswersWhetherItsCellSetWasChosen) {
  struct Case {
    int32_t mission, select_result, result;
    std::vector<std::string> calls;
  };
  for (const Case& c : {Case{13, 1, 1, {"dismiss", "map page", "select 13"}},
                        Case{21, 0, 0, {"dismiss", "map page", "select 21"}},
                        Case{9, 1, 1, {"dismiss"}}, Case{22, 1, 1, {"dismiss"}}}) {
    calls.clear();
    // Replaced in every round to answer with that round's value. Holding c by reference is fine
    // because the call happens before the round ends.
    stand_in(SelectPrepCellSet, [this, &c](GuestContext&, int32_t set) {
      return logged("select " + std::to_string(set), c.select_result);
    });
    plant32(kPrepSelectedCellSet, static_cast<uint32_t>(c.mission));
    EXPECT_EQ(call(FinishMissionMessage, c.mission), c.result) << c.mission;
    EXPECT_EQ(calls, c.calls) << c.mission;
  }
}

}  // namespace
}  // namespace game::exe::test
