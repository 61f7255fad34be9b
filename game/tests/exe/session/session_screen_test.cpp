/*
 * Tests the lobby screen from three sides: entering and leaving it, handling its window messages,
 * and updating its frames. Each fixture replaces the functions around the code under test with
 * small substitutes, many of which append a line to `calls`, so a test reads that log to see which
 * steps ran and in what order. LobbyScreen drives EnterLobbyScreen and the page builders,
 * LobbyHandler adds an open session and feeds messages to LobbyScreenHandler, and LobbyFrame runs
 * UpdateLobbyScreen against a drawing layer that reports locks and presents. Results come back
 * through the lobby globals, the next-code word in guest memory and the list of sent network
 * messages. The log grows until it is cleared, so a count covers everything since the last clear.
 */
#include <bit>
#include <string>
#include <vector>

#include "exe/between_missions/result_screen.h"
#include "exe/common/kernel_imports.h"
#include "exe/display/ddraw_driver.h"
#include "exe/display/display.h"
#include "exe/display/event_messages.h"
#include "exe/display/fonts.h"
#include "exe/display/line_editor.h"
#include "exe/display/list_boxes.h"
#include "exe/display/menu_kit.h"
#include "exe/display/mouse.h"
#include "exe/display/options_panel.h"
#include "exe/display/pictures.h"
#include "exe/display/presentation.h"
#include "exe/display/text_windows.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/players/players.h"
#include "exe/session/session_pages.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/process.h"
#include "exe/shell/random.h"
#include "exe/shell/text_banks.h"
#include "exe/shell/window_helpers.h"
#include "exe/shell/window_state.h"
#include "exe/turns/network.h"
#include "session/session_test.h"

namespace game::exe::test {
namespace {


// Fixture for entering and leaving the screen. Its constructor runs after LobbyTest's, so the
// substitutes installed here take the place of the silent ones there, for example CloseTextWindow,
// which now logs the window number.
class LobbyScreen : public LobbyTest {
 protected:
  LobbyScreen() {
    // Builds a substitute that ignores its arguments, logs a fixed line and returns a fixed
    // result. The text and the result are captured by value, since the lambda outlives this call.
    auto named = [this](const char* what, int32_t result = 1) {
      return [this, what, result](GuestContext&) { return logged(what, result); };
    };
    // The result is read from the member each time the function runs, so a test can make the next
    // entry fail by changing `text_bank_ok`.
    stand_in(LoadTextBank, [this](GuestContext&, int32_t, uint32_t) { return logged("text bank", text_bank_ok); });
    stand_in(ShowFullScreenPicture, [this](GuestContext&, uint32_t) { return logged("waiting picture"); });
    stand_in(EndMission, named("end mission"));
    stand_in(LoadMenuScreenResources, [this](GuestContext&, uint32_t) { return logged("resources"); });
    // Fills in the block number even when `data_file_ok` is 0; the failure is told by the return
    // value alone.
    stand_in(ReadFileToBlock, [this](GuestContext& c, uint32_t, uint32_t block) {
      c.write32(block, 5);
      return logged("data file", data_file_ok);
    });
    // Hands the name back as it came, so file names reach the later calls without a folder in
    // front.
    stand_in(BuildDataPath, [](GuestContext&, uint32_t, uint32_t name) { return name; });
    stand_in(SetUpTextWindows, [this](GuestContext&, uint32_t) { return logged("text windows"); });
    stand_in(SetResultScreenArg, [this](GuestContext&, int32_t v) { return logged("result arg " + std::to_string(v)); });
    stand_in(ResetMouseButtons, [](GuestContext&) {});
    stand_in(GetMusicState, [this](GuestContext&) { return music_state; });
    stand_in(StopMusic, named("stop music"));
    // Leaves no line in the log. Whether the disc was opened shows indirectly, by the presence or
    // absence of a "track" line.
    stand_in(OpenCdDevice, [this](GuestContext&) { return cd_open; });
    stand_in(SelectMusicTrack, [this](GuestContext& c, uint32_t t) { return logged("track " + read_text(t)); });
    stand_in(StartMusic, named("start music"));
    stand_in(SelectTextBank, [](GuestContext&, int32_t) { return 1; });
    stand_in(GetDisplayMode, [](GuestContext&) { return 1; });
    stand_in(SelectFirstPlayerInGame, named("first player"));
    stand_in(GetCurrentPlayer, [](GuestContext&) { return static_cast<uint8_t>(1); });
    // Logs whether a callback was given, not its address: "callback 1" for one that is set and
    // "callback 0" for a cleared one.
    stand_in(SetMenuRedrawCallback, [this](GuestContext&, uint32_t r) { log("callback " + std::to_string(r != 0)); });
    stand_in(LoadMenuBackground, [this](GuestContext&, uint32_t f) { return logged("background " + read_text(f)); });
    stand_in(RedrawMenuScreen, [](GuestContext&) { return 1; });
    stand_in(CloseTextWindow, [this](GuestContext&, int32_t n) { log("close " + std::to_string(n)); });
    stand_in(OpenTextWindow, [this](GuestContext&, int32_t n) { log("open " + std::to_string(n)); });
    // UpdateLobbyScreen is reduced to a "frame" line here, so these tests see that a page asked
    // for a frame but not what it drew. LobbyFrame runs the real function.
    stand_in(UpdateLobbyScreen, [this](GuestContext&) { log("frame"); });
    stand_in(SetMousePosition, [this](GuestContext&, int32_t x, int32_t y) {
      log("mouse " + std::to_string(x) + " " + std::to_string(y));
    });
    stand_in(SetCursorVisible, [this](GuestContext&, int32_t v) { log("cursor " + std::to_string(v)); });
    stand_in(GetMouseX, [](GuestContext&) { return 320; });
    stand_in(GetMouseY, [](GuestContext&) { return 430; });
    stand_in(PressMenuItem, [this](GuestContext&, int32_t, int32_t) { return logged("press"); });
    // Sleep is reached through an import slot, so a code address is planted in guest memory
    // instead of replacing a function. It returns at once, which lets a test check a wait of 1500
    // ms without spending it.
    plant32(kSleepSlot, code<uint32_t(uint32_t)>([this](GuestContext&, uint32_t ms) {
      log("sleep " + std::to_string(ms));
      return 0u;
    }));
    // These texts are what the log shows. The closing track and the closing picture both read
    // "closing" and are told apart by their prefixes, "track closing" and "background closing".
    lobby_text(&LobbyImageData::text_bank_file, "lobby.txt");
    lobby_text(&LobbyImageData::resource_name, "lobby");
    lobby_text(&LobbyImageData::data_file, "lobby.dat");
    lobby_text(&LobbyImageData::text_window_file, "lobby.win");
    lobby_text(&LobbyImageData::music_track, "menu");
    lobby_text(&LobbyImageData::closing_music_track, "closing");
    lobby_text(&LobbyImageData::page_script, "lobby.scr");
    lobby_text(&LobbyImageData::intro_picture1, "intro1");
    lobby_text(&LobbyImageData::intro_picture2, "intro2");
    lobby_text(&LobbyImageData::closing_picture, "closing");
  }
  // Clears the log first, so counts and positions such as `calls[1]` refer to this entry alone.
  // Lobby globals are left as they are, which is how a test sees the effect of one entry on the
  // next.
  int32_t enter() {
    calls.clear();
    return call(EnterLobbyScreen);
  }
  // The page an entry opened: the last builder it ran.
  std::string page_built() const {
    // Goes backwards to meet the newest script line first. `rfind` with position 0 can match only
    // at the start of the line, so it acts as a prefix test, and an empty result means that no
    // script ran.
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->rfind("script ", 0) == 0)
        return *it;
    return "";
  }

  // Settings the substitutes read at call time. By default the files load, the music state is 0
  // and the disc does not open.
  int32_t text_bank_ok = 1, data_file_ok = 1, music_state = 0, cd_open = 0;
};

// The first entry uses up the intro request: `enter_intro` is 0 afterwards, so the second entry,
// made without setting anything, ends on script 7 instead of 13. The waiting picture belongs to
// that second path and must come directly after the text bank.
TEST_F(LobbyScreen, StartUpShowsTheIntroOnceThenTheStartPageAfterTheWaitingPicture) {
  call(SetLobbyFlag1);
  call(SetLobbyValue, 0);
  EXPECT_EQ(enter(), 1);
  EXPECT_EQ(page_built(), "script 13");
  EXPECT_EQ(count("waiting picture"), 0);
  EXPECT_EQ(count("sleep 1500"), 1);
  EXPECT_EQ(global(&LobbyImageData::page), kLobbyIntroPage);
  EXPECT_EQ(global(&LobbyImageData::enter_intro), 0);
  EXPECT_EQ(global(&LobbyImageData::pending_action), 1);

  EXPECT_EQ(enter(), 1);
  EXPECT_EQ(calls.front(), "text bank");
  EXPECT_EQ(calls[1], "waiting picture");
  EXPECT_EQ(page_built(), "script 7");
}

// Calls the page builder without the entry around it, so the whole log can be compared. The order
// matters: the cursor is hidden before the first picture's frame and the wait, and comes back
// before the second picture and the script that builds the button.
TEST_F(LobbyScreen, TheIntroPageShowsItsFirstPictureAWhileThenOpensTheStartButton) {
  set_global(&LobbyImageData::enter_intro, 1);
  // A page number other than the expected one, so the check below proves that the builder wrote
  // it.
  set_global(&LobbyImageData::page, 99);
  EXPECT_EQ(ShowIntroPage(ctx), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"callback 1", "background intro1", "close 0", "cursor 0", "frame",
                                             "sleep 1500", "cursor 1", "background intro2", "script 13", "close 0",
                                             "open 0", "mouse 320 430", "press"}));
  EXPECT_EQ(global(&LobbyImageData::enter_intro), 0);
  EXPECT_EQ(global(&LobbyImageData::page), kLobbyIntroPage);

  // Without its script the page stops before its window and the press.
  calls.clear();
  // The script still logs its line before it returns 0, so "script 13" as the last line shows that
  // neither the window nor the mouse and press steps followed.
  script_ok = 0;
  EXPECT_EQ(ShowIntroPage(ctx), 0);
  EXPECT_EQ(calls.back(), "script 13");
}

// Two independent choices are crossed here. Music states 1 and 2 cause a stop while 0 and 3 do
// not, and the track is chosen and started when the disc opens, whatever the state was. State 1
// with an opening disc therefore gives stop, track, start, and state 3 without one gives no music
// line at all.
TEST_F(LobbyScreen, TheClosingPageStopsOnlyPlayingOrOpenMusicAndPlaysItsTrackWhenTheDiscOpens) {
  struct Case {
    int32_t state, opens;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {0, 1, {"track closing", "start music", "callback 0", "background closing", "script 15", "draw",
              "mouse 320 430", "press"}},
      {1, 1, {"stop music", "track closing", "start music", "callback 0", "background closing", "script 15",
              "draw", "mouse 320 430", "press"}},
      {2, 0, {"stop music", "callback 0", "background closing", "script 15", "draw", "mouse 320 430", "press"}},
      {3, 0, {"callback 0", "background closing", "script 15", "draw", "mouse 320 430", "press"}},
  };
  for (const Case& c : cases) {
    calls.clear();
    music_state = c.state;
    cd_open = c.opens;
    // The scroll values and the intro flag start out different from what the page must leave
    // behind, so a builder that skipped one of the resets would fail in each case.
    set_global(&LobbyImageData::scroll_text_top, 5);
    set_global(&LobbyImageData::scroll_text_delay, 9);
    set_global(&LobbyImageData::enter_intro, 1);
    EXPECT_EQ(ShowScrollingTextPage(ctx), 1) << c.state;
    EXPECT_EQ(calls, c.expected) << c.state;
    EXPECT_EQ(global(&LobbyImageData::scroll_text_top), kScrollStartRow);
    EXPECT_EQ(global(&LobbyImageData::scroll_text_delay), 0);
    EXPECT_EQ(global(&LobbyImageData::enter_intro), 0);
    EXPECT_EQ(global(&LobbyImageData::page), kLobbyClosingPage);
  }
  calls.clear();
  script_ok = 0;
  EXPECT_EQ(ShowScrollingTextPage(ctx), 0);
  EXPECT_EQ(calls.back(), "script 15");
}

// Unlike the intro flag, `enter_closing` is still 1 after the entry. The second `enter()` changes
// nothing beforehand and lands on script 15 again for that reason.
TEST_F(LobbyScreen, AReturnFromTheBetweenMissionScreenOpensTheClosingPageUntilSomethingClearsIt) {
  call(SetLobbyValue, 1);
  cd_open = 1;
  music_state = 2;
  EXPECT_EQ(enter(), 1);
  EXPECT_EQ(page_built(), "script 15");
  EXPECT_EQ(global(&LobbyImageData::page), kLobbyClosingPage);
  EXPECT_EQ(global(&LobbyImageData::scroll_text_top), kScrollStartRow);
  EXPECT_EQ(count("close 1"), 1) << "the closing flag closes text window 1";
  EXPECT_EQ(count("track closing"), 1);
  EXPECT_EQ(global(&LobbyImageData::enter_closing), 1);
  EXPECT_EQ(enter(), 1);
  EXPECT_EQ(page_built(), "script 15");
}

// Both flags are raised, yet the last script is 10 and not the intro's 13, so a lobby launch takes
// precedence; both requests are cleared by the same entry. The pending values must equal what the
// session getters in LobbyTest return.
TEST_F(LobbyScreen, ALobbyLaunchedHostTakesThePendingSetupFromTheSession) {
  call(SetLobbyFlag1);
  call(SetLobbyFlag2);
  role = kNetRoleHost;
  EXPECT_EQ(enter(), 1);
  EXPECT_EQ(page_built(), "script 10");
  // The getter returns 100 * (p + 1) and the current player is 1, so the balance is 100 * 2 = 200.
  // Player 0 would have given 100, which makes a wrong player index visible.
  EXPECT_EQ(global(&LobbyImageData::pending_balance), 200);
  EXPECT_EQ(global(&LobbyImageData::start_balance), 200);
  EXPECT_EQ(global(&LobbyImageData::pending_session_value6), 6);
  EXPECT_EQ(global(&LobbyImageData::pending_start_slot), 0xfe);
  EXPECT_EQ(global(&LobbyImageData::pending_option2), 2);
  EXPECT_EQ(global(&LobbyImageData::pending_option3), 3);
  EXPECT_EQ(global(&LobbyImageData::pending_network_byte), 0x81);
  EXPECT_EQ(global(&LobbyImageData::pending_option1), 1);
  EXPECT_EQ(global(&LobbyImageData::enter_intro), 0);
  EXPECT_EQ(global(&LobbyImageData::enter_launched), 0);
  EXPECT_EQ(count("slot state 0 1"), 1) << "the host takes the first slot";

  // The launch request was used up by the entry above and has to be raised again. With the joined
  // role the same request leads to script 3 instead of the host's script 10.
  call(SetLobbyFlag2);
  role = kNetRoleJoined;
  EXPECT_EQ(enter(), 1);
  EXPECT_EQ(page_built(), "script 3");
}

// Each case covers a full entry. The list tops are preset to 5, 6 and 7 so that the zeros
// afterwards must come from the entry, also in the second and third rounds, where the previous one
// already left zeros.
TEST_F(LobbyScreen, EntryPutsTheListsAtTheirTopsAndStartsTheMenuMusic) {
  struct Case {
    int32_t state, opens;
    std::vector<std::string> music;
  };
  // State 1 stops the old music before the menu track starts, state 2 without a disc ends in
  // silence, and state 3 has nothing to stop and goes straight to the track.
  const std::vector<Case> cases = {
      {1, 1, {"stop music", "track menu", "start music"}},
      {2, 0, {"stop music"}},
      {3, 1, {"track menu", "start music"}},
  };
  for (const Case& c : cases) {
    music_state = c.state;
    cd_open = c.opens;
    set_global(&LobbyImageData::provider_list_top, 5);
    set_global(&LobbyImageData::session_list_top, 6);
    set_global(&LobbyImageData::mission_list_top, 7);
    EXPECT_EQ(enter(), 1);
    EXPECT_EQ(global(&LobbyImageData::provider_list_top), 0);
    EXPECT_EQ(global(&LobbyImageData::session_list_top), 0);
    EXPECT_EQ(global(&LobbyImageData::mission_list_top), 0);
    EXPECT_EQ(count("result arg 0"), 1);
    std::vector<std::string> music;
    // An entry logs many other steps, so the music lines are picked out in order before the
    // comparison. The track line is matched by prefix, which lets a wrong track name show up in
    // the result.
    for (const std::string& line : calls)
      if (line == "stop music" || line.rfind("track ", 0) == 0 || line == "start music") music.push_back(line);
    EXPECT_EQ(music, c.music) << c.state << " " << c.opens;
  }
}

// The generator states are doubles kept in guest memory as 64 raw bits, hence the `bit_cast` in
// both directions. Comparing with `==` is exact here, because the values are whole numbers that a
// double holds without rounding.
TEST_F(LobbyScreen, EntryStartsThePeersSharedSequenceAgainAndLeavesTheGeneralOneAlone) {
  // Both generators somewhere along their sequences, the game one with draws
  // counted: entering puts the game generator back to 1.0 with a fresh count.
  ctx.write64(kRandomState, std::bit_cast<uint64_t>(12345.0));
  ctx.write64(kGameRandomState, std::bit_cast<uint64_t>(777.0));
  ctx.write32(kGameRandomDraws, 9);
  ctx.write32(kGameRandomSum, 40);
  EXPECT_EQ(enter(), 1);
  EXPECT_EQ(std::bit_cast<double>(ctx.read64(kGameRandomState)), 1.0);
  EXPECT_EQ(ctx.read32(kGameRandomDraws), 0u);
  EXPECT_EQ(ctx.read32(kGameRandomSum), 0u);
  EXPECT_EQ(std::bit_cast<double>(ctx.read64(kRandomState)), 12345.0);
}

TEST_F(LobbyScreen, LeavingFreesTheScreensBlockWindowsResourcesAndTexts) {
  // All four frees return 0 in this test, while LeaveLobbyScreen is still expected to return 1.
  // None of their results may therefore cut the sequence short or reach the caller.
  stand_in(FreeMemBlock, [this](GuestContext&, int32_t block) { return logged("free block " + std::to_string(block), 0); });
  stand_in(FreeTextWindows, [this](GuestContext&) { return logged("free windows", 0); });
  stand_in(FreeMenuScreenResources, [this](GuestContext&) { return logged("free resources", 0); });
  stand_in(FreeTextBank, [this](GuestContext&, int32_t n) { return logged("free bank " + std::to_string(n), 0); });
  // The block number comes from the global, so "free block 9" proves that the stored block is the
  // one released.
  set_global(&LobbyImageData::file_block, 9);
  // The game's callers read EAX: 1, failures only reported.
  EXPECT_EQ((call<recomp::Cdecl, uint32_t()>(LeaveLobbyScreen.address)), 1u);
  EXPECT_EQ(calls, (std::vector<std::string>{"free block 9", "free windows", "free resources", "free bank 0"}));
}

// Shows where an entry gives up. Without the text bank nothing else is even tried, and without the
// data file that step is the last line in the log. A page script that fails comes later and leaves
// the entry's result at 1.
TEST_F(LobbyScreen, EntryFailsOnlyWithoutItsTextsResourcesOrDataFile) {
  text_bank_ok = 0;
  EXPECT_EQ(enter(), 0);
  EXPECT_EQ(calls, std::vector<std::string>{"text bank"});
  text_bank_ok = 1;
  data_file_ok = 0;
  EXPECT_EQ(enter(), 0);
  EXPECT_EQ(calls.back(), "data file");
  data_file_ok = 1;
  script_ok = 0;
  EXPECT_EQ(enter(), 1) << "a failed page does not fail the entry";
}

// Fixture for LobbyScreenHandler with a session open on the player page. The host sits in slot 0
// and the local player in slot 1 with id 0x101, while text window 4, active by default, holds the
// chat line.
class LobbyHandler : public LobbyScreen {
 protected:
  LobbyHandler() {
    stand_in(HandleDisplayMessage, [](GuestContext&, uint32_t, uint32_t, uint32_t) { return 0; });
    stand_in(OnMusicNotify, [](GuestContext&, uint32_t, uint32_t, uint32_t) { return 0; });
    // Simulates an edit by overwriting the first character, so "hi all" becomes "zi all". With
    // `edit_result` 0 the line stays untouched, as if the key were of no use to the editor.
    stand_in(EditTextLine, [this](GuestContext& c, uint32_t, uint32_t, uint32_t, uint32_t out) {
      if (edit_result != 0) c.write8(out, 'z');
      return edit_result;
    });
    stand_in(GetActiveTextWindow, [this](GuestContext&) { return active; });
    // Window texts lie in cells of 64 bytes, so window 4 starts at byte 256. The planted chat line
    // below uses the same arithmetic.
    stand_in(GetTextWindowText, [](GuestContext&, int32_t n) { return kWindowTexts + 64u * static_cast<uint32_t>(n); });
    stand_in(HandleOptionsPanel, [](GuestContext&, uint32_t, uint32_t, uint32_t, uint32_t) { return 0; });
    stand_in(DrawMenuWindowsToBackground, [this](GuestContext&, int32_t n) { return logged("window " + std::to_string(n)); });
    stand_in(ReadMousePosition, [](GuestContext&) {});
    stand_in(SetCursorKind, [](GuestContext&, uint8_t) { return 0; });
    stand_in(SetLeftButton, [](GuestContext&, uint8_t v) { return v; });
    stand_in(SaveMousePosition, [](GuestContext&) {});
    stand_in(DismissEventMessage, [](GuestContext&) { return 1; });
    stand_in(PlayMenuSound, [](GuestContext&, int32_t) { return 1; });
    stand_in(GetGameMode, [this](GuestContext&) { return mode; });
    stand_in(GetNetModuleWordA, [this](GuestContext&) { return chat_open; });
    // Writes 3 as the next code whether it succeeds or not. A 3 in `next_code()` thus proves that
    // the page logic ran and that its code reached the handler's caller.
    stand_in(RunLobbyPage, [this](GuestContext& c, int32_t window, uint32_t code) {
      c.write32(code, 3);
      return logged("page logic " + std::to_string(window), page_result);
    });
    stand_in(MapKeyToEditCode, [this](GuestContext& c, int32_t, uint32_t, uint32_t out) {
      c.write8(out, edit_code);
      return 1;
    });
    plant_cstr(kWindowTexts + 64 * 4, "hi all");
    plant32(kLocalNetSlot, 1);
    plant32(kNetRole, kNetRoleJoined);
    set_global(&LobbyImageData::page, kLobbyPlayerPage);
    open_session();
    join(0, 0x100, "Host");
    join(1, 0x101, "Me");
    // Must be the id that slot 1 joined with, so that the local id and the local slot name the
    // same player.
    plant32(kLocalId, 0x101);
  }
  // Sends one message with the last argument 0 and returns the handler's result. The next-code
  // word is zeroed first, so a code read afterwards cannot be a leftover from the previous
  // message.
  int32_t handle(uint32_t message, uint32_t wparam = 0) {
    plant32(kNetScratch, 0);
    return call(LobbyScreenHandler, message, kNetScratch, wparam, 0u);
  }
  int32_t next_code() { return ctx.read_i32(kNetScratch); }

  // Read by the substitutes on each call. An `active` of -1 means that no text window is active,
  // and `mode` 2 is what the tests use for a network game.
  int32_t edit_result = 0, active = 4, page_result = 1;
  uint32_t mode = 1, chat_open = 0;
  uint8_t edit_code = 0;
};

// A non-zero editor result on window 4 of the player page sends the edited line and then redraws
// that window. The handler returns 2 in all three situations, so the sent list is what separates a
// chat line from an ordinary edit.
TEST_F(LobbyHandler, ALineEditorCommandOnTheChatLineOfThePlayerPageSendsIt) {
  edit_result = 1;
  EXPECT_EQ(handle(0x102, 'a'), 2);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes[0], kNetChatLine);
  // The number in front is the local slot plus one, 1 + 1 = 2, and the "z" shows that the text was
  // taken after the edit and not before it.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sent[0].bytes[kChatText])), "2. zi all");
  // The text "2. zi all" has 9 characters and a terminating zero, which fills offsets 0 to 9. From
  // offset 10 on the message must be zero, so no leftover bytes of guest memory travel with it.
  for (size_t i = kChatText + 10; i < kNetMessageReceived; ++i) ASSERT_EQ(sent[0].bytes[i], 0) << "byte " << i;
  EXPECT_EQ(calls.back(), "window 4");

  sent.clear();
  active = 3;
  EXPECT_EQ(handle(0x102, 'a'), 2);
  set_global(&LobbyImageData::page, kLobbySetupPage);
  active = 4;
  EXPECT_EQ(handle(0x102, 'a'), 2);
  EXPECT_TRUE(sent.empty()) << "another window or page sends nothing";
}

// The result is 1 in each of the three cases, so the log and the next code have to tell them
// apart. An open line edit holds the click back and leaves the code at 0.
TEST_F(LobbyHandler, AClickGoesToThePageLogicUnlessALineIsBeingEdited) {
  EXPECT_EQ(handle(513), 1);
  EXPECT_EQ(count("page logic 4"), 1);
  EXPECT_EQ(next_code(), 3);
  plant32(kEditLineActive, 1);
  calls.clear();
  EXPECT_EQ(handle(513), 1);
  EXPECT_EQ(count("page logic 4"), 0);
  EXPECT_EQ(next_code(), 0);
  plant32(kEditLineActive, 0);
  // With no active window there is no index to pass on, so the page logic must not run with -1.
  active = -1;
  EXPECT_EQ(handle(513), 1);
  EXPECT_EQ(count("page logic -1"), 0);
}

// Checks one message at a time against the exact list of calls it causes. The page logic that a
// left click also runs logs to `calls` and so does not appear in `done`.
TEST_F(LobbyHandler, TheWindowAndButtonMessagesEachDoTheirOwnThing) {
  uint32_t display_flag = 0;
  std::vector<std::string> done;
  // The substitutes below copy `note`, but it holds `done` by reference, so they all append to the
  // same list. In `return note(...), 1` the comma runs the note first and then yields the 1. They
  // refer to locals of this test and must not run after it ends.
  const auto note = [&](const std::string& s) { done.push_back(s); };
  stand_in(ApplySystemCursor, [=](GuestContext&, int32_t n) { return note("cursor " + std::to_string(n)), 1; });
  stand_in(GetDisplayFlag, [&](GuestContext&) { return display_flag; });
  stand_in(UpdateWindowOrigin, [=](GuestContext&) { return note("origin"), 1; });
  stand_in(DrawLobbyScreen, [=](GuestContext&) { return note("draw"), 1; });
  stand_in(SetCursorKind, [=](GuestContext&, uint8_t k) { return note("kind " + std::to_string(k)), 0; });
  stand_in(SetLeftButton, [=](GuestContext&, uint8_t v) { return note("left " + std::to_string(v)), v; });
  stand_in(SetRightButton, [=](GuestContext&, uint8_t v) { return note("right " + std::to_string(v)), v; });
  stand_in(DismissEventMessage, [=](GuestContext&) { return note("dismiss"), 1; });
  // Painting depends on this flag as well as on the display flag; the end of the test clears it
  // and expects no drawing.
  plant32(kAppActive, 1);
  // The display flag works in opposite directions: a paint draws when it is 1, while a window move
  // updates the origin and draws when it is 0. Paint and move return 0 in either case. A button
  // press also dismisses the event message, a release does not.
  struct Case {
    uint32_t message, flag;
    int32_t result;
    std::vector<std::string> done;
  } cases[] = {
      {wm::kWmSetCursor, 0, 1, {"cursor 0"}},
      {wm::kWmPaint, 1, 0, {"draw"}},
      {wm::kWmPaint, 0, 0, {}},
      {wm::kWmWindowPosChanged, 0, 0, {"origin", "draw"}},
      {wm::kWmWindowPosChanged, 1, 0, {}},
      {wm::kWmLButtonDown, 0, 1, {"kind 1", "left 1", "dismiss"}},
      {wm::kWmLButtonUp, 0, 1, {"kind 0", "left 0"}},
      {wm::kWmRButtonDown, 0, 1, {"right 1", "dismiss"}},
      {wm::kWmRButtonUp, 0, 1, {"right 0"}},
      {wm::kWmRButtonDblClk, 0, 0, {}},
  };
  for (const Case& c : cases) {
    display_flag = c.flag;
    done.clear();
    EXPECT_EQ(handle(c.message), c.result) << std::hex << c.message;
    EXPECT_EQ(done, c.done) << std::hex << c.message << " flag " << c.flag;
  }
  // A paint while the application is inactive draws nothing.
  plant32(kAppActive, 0);
  display_flag = 1;
  done.clear();
  EXPECT_EQ(handle(wm::kWmPaint), 0);
  EXPECT_TRUE(done.empty());
}

// Both conditions are needed to hold a move back: mode 2 and an open chat input. The handler
// returns 1 either way, so the "press" count, which is not cleared between the steps, has to go 0,
// 1, 2.
TEST_F(LobbyHandler, MouseMovesAreIgnoredWhileTheChatInputOfANetworkGameIsOpen) {
  mode = 2;
  chat_open = 1;
  EXPECT_EQ(handle(512), 1);
  EXPECT_EQ(count("press"), 0);
  chat_open = 0;
  EXPECT_EQ(handle(512), 1);
  EXPECT_EQ(count("press"), 1);
  // The chat flag outside a network game holds back nothing.
  mode = 1;
  chat_open = 1;
  EXPECT_EQ(handle(512), 1);
  EXPECT_EQ(count("press"), 2);
}

// Pending actions are carried out when a message arrives, here 0x400. Returning to the start page
// gives 1, while starting the game gives 0 and passes on the code 16.
TEST_F(LobbyHandler, PendingActionsStartTheGameOrReturnToTheStartPage) {
  set_global(&LobbyImageData::pending_action, 1);
  EXPECT_EQ(handle(0x400), 0);
  EXPECT_EQ(global(&LobbyImageData::pending_action), 1) << "1 means nothing";
  set_global(&LobbyImageData::pending_action, kLobbyActionStartPage);
  EXPECT_EQ(handle(0x400), 1);
  EXPECT_EQ(page_built(), "script 7");
  set_global(&LobbyImageData::pending_action, kLobbyActionStart);
  // An edit is left open on purpose: starting the game has to end it, and it must not block the
  // action.
  plant32(kEditLineActive, 1);
  EXPECT_EQ(handle(0x400), 0);
  EXPECT_EQ(next_code(), 16);
  EXPECT_EQ(ctx.read32(kEditLineActive), 0u);
  EXPECT_EQ(count("slot state 0 1"), 1);
}

// The key is first mapped to an edit code, which the test chooses directly. Code 1 runs the page
// logic and returns 1, or 2 when that logic returns 0; codes 0 and 12 do nothing here and return
// 2.
TEST_F(LobbyHandler, KeysMoveBetweenWindowsOrActivateThroughThePageLogic) {
  stand_in(FocusNextTextWindow, [this](GuestContext&) { return logged("next", -1); });
  stand_in(FocusPreviousTextWindow, [this](GuestContext&) { return logged("previous", 2); });
  struct Case {
    uint8_t edit;
    int32_t page_result;
    int32_t expected;
    const char* call;
  };
  // Code 4 ends with "next", whose substitute returns -1, so no redraw comes after it. Code 3 ends
  // with a redraw of window 4. A null `call` means that the page logic must be absent from the
  // log.
  for (const Case& c : {Case{1, 1, 1, "page logic 4"}, Case{1, 0, 2, "page logic 4"}, Case{3, 1, 1, "window 4"},
                        Case{4, 1, 1, "next"}, Case{0, 1, 2, nullptr}, Case{12, 1, 2, nullptr}}) {
    calls.clear();
    edit_code = c.edit;
    page_result = c.page_result;
    EXPECT_EQ(handle(256), c.expected) << int{c.edit};
    if (c.call != nullptr) EXPECT_EQ(calls.back(), c.call) << int{c.edit};
    else EXPECT_EQ(count("page logic 4"), 0) << int{c.edit};
  }
  // Window 0 is activated as any other; no window is nothing to activate.
  edit_code = 1;
  page_result = 1;
  // Window 0 is a valid index, so the handler has to compare with -1 and cannot treat 0 as "none".
  // In both cases the result is 1, and the log shows the difference.
  active = 0;
  calls.clear();
  EXPECT_EQ(handle(256), 1);
  EXPECT_EQ(count("page logic 0"), 1);
  active = -1;
  calls.clear();
  EXPECT_EQ(handle(256), 1);
  EXPECT_EQ(count("page logic -1"), 0);
}

// Uses the setup page, where an edit of window 4 would not be sent as chat. The first and last
// windows are edited in place, which turns "ab" into "zb".
TEST_F(LobbyHandler, TheLineEditorWorksOnTheFieldOfAnyActiveWindowAndOnNoneOutsideThem) {
  edit_result = 1;
  set_global(&LobbyImageData::page, kLobbySetupPage);
  for (int32_t w : {0, kTextWindowCount - 1}) {
    plant_cstr(kWindowTexts + 64u * static_cast<uint32_t>(w), "ab");
    active = w;
    EXPECT_EQ(handle(0x102, 'a'), 2) << w;
    EXPECT_EQ(read_text(kWindowTexts + 64u * static_cast<uint32_t>(w)), "zb") << w;
  }
  // Outside the windows the editor starts from an empty line.
  std::string given;
  // Records the line the editor is handed before changing it. The test sets `given` to "unset"
  // beforehand, so an empty string afterwards proves that the editor ran and received an empty
  // line.
  stand_in(EditTextLine, [&given](GuestContext& c, uint32_t, uint32_t, uint32_t, uint32_t out) {
    given = recomp::read_guest_bytes_until_nul(c, out, 512);
    c.write8(out, 'z');
    return 1;
  });
  for (int32_t w : {-1, kTextWindowCount}) {
    // Plants text one cell past the last window and one cell before the first, exactly where
    // indexes kTextWindowCount and -1 would land. If the handler used such an index unchecked,
    // "ab" would turn up in `given` or become "zb".
    plant_cstr(kWindowTexts + 64u * static_cast<uint32_t>(kTextWindowCount), "ab");
    plant_cstr(kWindowTexts - 64u, "ab");
    active = w;
    given = "unset";
    handle(0x102, 'a');
    EXPECT_EQ(given, "") << w;
    EXPECT_EQ(read_text(kWindowTexts + 64u * static_cast<uint32_t>(kTextWindowCount)), "ab") << w;
    EXPECT_EQ(read_text(kWindowTexts - 64u), "ab") << w;
  }
}

// Fixture that runs the real UpdateLobbyScreen. Locking, drawing the cursor and presenting leave
// log lines, which is enough to tell a frame that was drawn from one that was skipped.
class LobbyFrame : public LobbyTest {
 protected:
  LobbyFrame() {
    stand_in(LockScreen, [this](GuestContext&) { return logged("lock", 0x0b000000); });
    stand_in(GetScreenPitch, [](GuestContext&) { return 1280; });
    stand_in(SetMenuScreenTarget, [](GuestContext&, uint32_t) {});
    stand_in(ShowMenuBackground, [](GuestContext&) { return 1; });
    stand_in(DrawOptionsPanel, [](GuestContext&, uint32_t, int32_t) {});
    stand_in(DrawOptionsHint, [](GuestContext&, uint32_t, int32_t, int32_t) {});
    stand_in(GetFont, [](GuestContext&, int32_t n) { return n; });
    stand_in(DrawEventMessage, [](GuestContext&, uint32_t, int32_t, int32_t) { return 1; });
    stand_in(SetCursorTarget, [](GuestContext&, uint32_t, int32_t) { return 1; });
    stand_in(DrawCursor, [this](GuestContext&) { return logged("cursor drawn"); });
    stand_in(UnlockScreen, [](GuestContext&) { return 1; });
    stand_in(PresentFrame, [this](GuestContext&, uint32_t, uint32_t) { return logged("present"); });
    open_session();
    plant32(kNetRole, kNetRoleJoined);
    join(0, 0x100, "Host");
  }
};

// The first update finds no message and goes through to the present. The second has a chat line
// from the host waiting, and handling it must end the update before the screen is locked, since a
// lock without a present would leave the frame half done.
TEST_F(LobbyFrame, OnThePlayerPageAFrameInWhichThePumpActedIsNotDrawn) {
  set_global(&LobbyImageData::page, kLobbyPlayerPage);
  call(UpdateLobbyScreen);
  EXPECT_EQ(count("present"), 1);
  EXPECT_EQ(count("cursor drawn"), 1);
  std::vector<uint8_t> m = game_message(kNetChatLine, 0, 0);
  m[6] = 0;
  queue.push_back({0x100, m});
  calls.clear();
  call(UpdateLobbyScreen);
  EXPECT_EQ(count("lock"), 0);
  EXPECT_EQ(count("present"), 0);
}

// The first update runs with no sessions and the second after one was added. The log is not
// cleared in between, so the counts span both: two presents mean that each update was drawn, and
// one "row 4" means that the row was drawn once in total.
TEST_F(LobbyFrame, TheSessionListIsShownAgainOnlyWhenItsLengthChanged) {
  // LobbyTest already replaces these list functions silently. They are installed again with
  // logging, so that each clear, added item and drawn row can be counted.
  stand_in(ClearMenuListBox, [this](GuestContext&, int32_t l) { return logged("clear " + std::to_string(l)); });
  stand_in(AddMenuListItem, [this](GuestContext& c, int32_t l, uint32_t t) {
    return logged("add " + std::to_string(l) + " " + read_text(t));
  });
  stand_in(GetMenuListItem, [](GuestContext&, int32_t, int32_t, uint32_t) { return 0; });
  stand_in(GetTextWindowText, [](GuestContext&, int32_t n) { return kWindowTexts + 64u * static_cast<uint32_t>(n); });
  stand_in(DrawMenuTextWindows, [this](GuestContext&, int32_t n) { return logged("row " + std::to_string(n)); });
  set_global(&LobbyImageData::page, kLobbySessionPage);
  set_global(&LobbyImageData::session_list_top, 3);
  call(UpdateLobbyScreen);
  EXPECT_EQ(count("clear 1"), 1);
  EXPECT_EQ(count("row 0"), 0);
  sessions.push_back({"Open game", 1, 4, 7});
  call(UpdateLobbyScreen);
  EXPECT_EQ(count("add 1 Open game"), 1);
  EXPECT_EQ(count("row 4"), 1);
  EXPECT_EQ(count("present"), 2);
}

}  // namespace
}  // namespace game::exe::test
