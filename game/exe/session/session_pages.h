// The session screen's page logic: a click on a text window of the page on
// view (or the key that activates the focused one) runs what that window
// stands for: the intro, start and closing pages, the DirectPlay pages
// (service provider, host or join, names, session list and search, players
// with chat), the game set-up and the set-up of a game at one computer. An
// action may change the pending game set-up, call the network layer, send
// session notices, build another page, open the save and load overlay or end
// the screen with a screen code.
//
// Every notice leaves from a cleared 538-byte message area; names, labels
// and paths are cut to the fields that take them; list rows index their
// tables only within bounds.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/display/text_windows.h"
#include "exe/module.h"
#include "exe/players/players.h"
#include "exe/session/session_screen.h"

namespace game::exe {

using namespace recomp;

// ---- pages ----

inline constexpr int32_t kStartPage = 0;
inline constexpr int32_t kProviderPage = 1;
inline constexpr int32_t kHostOrJoinPage = 2;
inline constexpr int32_t kHostNamePage = 3;
inline constexpr int32_t kPlayerPage = 4;
inline constexpr int32_t kSessionPage = 5;
inline constexpr int32_t kSessionSearchPage = 6;
inline constexpr int32_t kJoinNamePage = 7;
inline constexpr int32_t kSetupPage = 10;
inline constexpr int32_t kOneComputerPage = 12;
inline constexpr int32_t kIntroPage = 13;
inline constexpr int32_t kClosingPage = 15;
inline constexpr uint32_t kLastPage = 16;

// Screen codes the page logic writes.
inline constexpr int32_t kScreenQuit = 3;
inline constexpr int32_t kScreenSaveOverlay = 11;
inline constexpr int32_t kScreenGame = 16;

// ---- the buttons the page script places without a fixed number ----

inline constexpr int32_t kListScrollUpWindow = 5;    // pages 1 and 5
inline constexpr int32_t kListScrollDownWindow = 6;  // pages 1 and 5
inline constexpr int32_t kListFurtherWindow = 7;     // page 1: back; page 5: search again
inline constexpr int32_t kListRows = 5;
inline constexpr int32_t kPlayerLeaveWindow = 5;     // page 4
inline constexpr int32_t kSetupBackWindow = 10;      // page 10
inline constexpr int32_t kSetupStartWindow = 11;
inline constexpr int32_t kSetupScrollUpWindow = 19;
inline constexpr int32_t kSetupScrollDownWindow = 20;
inline constexpr int32_t kSetupBriefingWindow = 23;
inline constexpr int32_t kSetupMissionRows = 10;
inline constexpr int32_t kOneComputerLoadWindow = 9;  // page 12
inline constexpr int32_t kOneComputerBackWindow = 10;

// ---- session notices the page logic sends (kind 4; codes in session_screen.h) ----

inline constexpr uint16_t kLobbyNoticeKind = 4;
inline constexpr uint32_t kNoticeStartNumber = 8;  // int32 of a start notice

// ---- set-up page texts and values ----

// The chosen mission's name on the session screen (assumed 261 bytes).
inline constexpr uint32_t kLobbyMissionNameSize = 261;

inline constexpr int32_t kChosenMissionText = 123;  // menu item 2's value once a row is chosen
inline constexpr int32_t kUnchosenMissionText = 134;
inline constexpr int32_t kOption2OffText = 131;
inline constexpr int32_t kOption2OnText = 130;
inline constexpr int32_t kSwitchOffText = 139;
inline constexpr int32_t kSwitchOnText = 140;
inline constexpr int32_t kChosenMissionWindow = 21;

// ---- one-computer page texts ----

inline constexpr int32_t kModeFourText = 91;
inline constexpr int32_t kModeThreeText = 92;
inline constexpr int32_t kOnePlayerText = 94;
inline constexpr int32_t kPlayersText = 95;
inline constexpr int32_t kGameModeWindow = 8;
inline constexpr int32_t kContinueWindow = 11;

// The texts of the game's data the page logic uses, found in the executable
// when the program starts (session_image_rows.cpp); the pending set-up of page
// 10 is the screen's (LobbyImageData). A text still 0 when it is needed stops
// the run with its name.
struct SessionPageData {
  uint32_t session_name_format = 0;    // name, hour, minute
  uint32_t default_player_format = 0;  // position 1..4
  uint32_t menu_track_text = 0;        // twelve bytes, writable
  uint32_t default_player_name = 0;
};
SessionPageData& session_page_data();

// ---- routines ----

// The page logic: carries out what text window `window` stands for on the
// page on view. 0 when the screen stays; 1 with 16 or 3 in the word at
// `screen_code` to start the game or quit; 1 without a write after a page
// change that the caller answers like a handled click.
GUEST_ROUTINE(RunLobbyPage, 0x44dcd0, Cdecl, int32_t(int32_t window, uint32_t screen_code));

// Steps several pages share.

// Before a DirectPlay call that may show the service provider's windows.
void HandDisplayToWindows(GuestContext& ctx);
void TakeDisplayBack(GuestContext& ctx);
// Starts editing text window `n` (up to `width` pixels and `length`
// characters), from its text when `keep` is set, else from nothing; 0.
int32_t StartTextWindowEdit(GuestContext& ctx, int32_t n, int32_t width, int32_t length, bool keep);
// The decimal value of window n's text (0 when it holds none).
int32_t WindowNumber(GuestContext& ctx, int32_t n);
// Shows `value` in window n, stores it in the pending value and redraws.
void StoreWindowNumber(GuestContext& ctx, int32_t n, uint32_t pending, int32_t value);
// Window n shows bank text b when it showed bank text a (1), else text a (0).
int32_t ToggleWindowText(GuestContext& ctx, int32_t n, int32_t a, int32_t b);
// The pending set-up from the session values.
void LoadPendingSetup(GuestContext& ctx);
// The pending set-up into the session values.
void CommitPendingSetup(GuestContext& ctx);
// Sends a notice with `code` (and the start number of a start notice) to a
// network slot or kNetAllPlayers, from a cleared message area.
void SendLobbyNotice(GuestContext& ctx, uint32_t destination, uint16_t code, int32_t start_number = 0);
// 1..20, the number a game starts with.
int32_t DrawStartNumber(GuestContext& ctx);

// The pages' actions; each answers as RunLobbyPage does.
int32_t RunIntroPage(GuestContext& ctx, int32_t window);
int32_t RunStartPage(GuestContext& ctx, int32_t window, uint32_t screen_code);
int32_t RunClosingPage(GuestContext& ctx, int32_t window, uint32_t screen_code);
int32_t RunProviderPage(GuestContext& ctx, int32_t window);
int32_t RunHostOrJoinPage(GuestContext& ctx, int32_t window);
int32_t RunSessionPage(GuestContext& ctx, int32_t window);
int32_t RunSessionSearchPage(GuestContext& ctx, int32_t window);
int32_t RunHostNamePage(GuestContext& ctx, int32_t window);
int32_t RunJoinNamePage(GuestContext& ctx, int32_t window);
int32_t RunSetupPage(GuestContext& ctx, int32_t window, uint32_t screen_code);
int32_t RunPlayerPage(GuestContext& ctx, int32_t window, uint32_t screen_code);
int32_t RunOneComputerPage(GuestContext& ctx, int32_t window);

}  // namespace game::exe
