// The session screen (screen state 1): the game's front end in every mode.
// Its entry, leave, draw, frame and message routines; the entry selectors
// that start-up and the between-mission screen set; the network pump with the
// session notices the games of a session exchange before a game starts; the
// version identity; and the set-up routines the page logic calls before a
// game begins. The intro and closing pages are session_intro.h's, the words
// the pages share with the screen lobby.h's.
//
// Everything a peer sends is untrusted: a chat line is read within its
// message, a set-up or a start is taken only from the host's slot, a start
// number outside 1..20 is refused, and a mission name from a set-up is used
// only when it is a bare file name of at most 260 characters.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/common/pending_routine.h"
#include "exe/module.h"
#include "exe/session/lobby.h"
#include "exe/session/session_intro.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

// The local game's version number: kVersionNumber (net/network_session.h).

// Pages of the session screen, the closing page's scrolling texts and the
// screen's image data: session/lobby.h.

// What the handler does at the next window message.
inline constexpr int32_t kLobbyActionStart = 2;
inline constexpr int32_t kLobbyActionStartPage = 3;

// Session notices (kind 4) by their code.
inline constexpr uint16_t kNetChatLine = 1;
inline constexpr uint16_t kNetSessionNotice = 4;
inline constexpr uint16_t kNoticeRefresh = 3;
inline constexpr uint16_t kNoticeStart = 21;
inline constexpr uint16_t kNoticeGameSetup = 22;
inline constexpr uint16_t kNoticeHostLeaves = 23;
inline constexpr uint16_t kNoticePlayerLeaves = 24;
inline constexpr uint16_t kNoticeVersion = 25;
inline constexpr uint16_t kNoticeMissionMissing = 26;
inline constexpr uint16_t kNoticeVersionCheck = 27;
// Offsets of the notices' payloads.
inline constexpr uint32_t kChatText = 6;          // ends before kNetMessageReceived
inline constexpr uint32_t kNoticeNumber = 8;      // start number; version number
inline constexpr uint32_t kNoticeText = 48;       // version text
inline constexpr uint32_t kSetupSessionValue6 = 8;
inline constexpr uint32_t kSetupStartSlot = 12;
inline constexpr uint32_t kSetupBalances = 16;    // int32[4]
inline constexpr uint32_t kSetupOption3 = 32;
inline constexpr uint32_t kSetupOption2 = 36;
inline constexpr uint32_t kSetupNetworkByte = 40;
inline constexpr uint32_t kSetupOption1 = 44;
inline constexpr uint32_t kSetupMissionName = 48;
// The longest mission name a set-up may carry (the game's buffer holds 260
// characters and the zero).
inline constexpr uint32_t kMissionNameLongest = 260;
// The host is the first player of a session: network slot 0.
inline constexpr int32_t kHostNetSlot = 0;
inline constexpr int32_t kStartNumberLow = 1;
inline constexpr int32_t kStartNumberHigh = 20;

// The first bank text of the player lines of page 4 (slot 0).
inline constexpr int32_t kChatBankText = 50;


// ---- routines: the screen ----

GUEST_ROUTINE(EnterLobbyScreen, 0x44b220, Cdecl, int32_t());
GUEST_ROUTINE(LobbyScreenHandler, 0x44b710, Cdecl,
              int32_t(uint32_t message, uint32_t code, uint32_t wparam, uint32_t lparam));
GUEST_ROUTINE(LeaveLobbyScreen, 0x44b4e0, Cdecl, void());
// DrawLobbyScreen and UpdateLobbyScreen, which the pages call: session/lobby.h.

// ---- routines: entry selectors and the version identity ----

GUEST_ROUTINE(SetLobbyFlag1, 0x44bc50, Cdecl, void());
GUEST_ROUTINE(SetLobbyValue, 0x44bc60, Cdecl, void(int32_t value));
GUEST_ROUTINE(SetLobbyFlag2, 0x450530, Cdecl, void());
// Fills the version text and number and formats the version caption into
// `buffer` (the start page passes 512 bytes); the caption's length.
GUEST_ROUTINE(LoadLobbySettings, 0x450540, Cdecl, void(uint32_t buffer));

// ---- routines: the network pump and the session notices ----

// Takes one waiting message on the player page and acts on it; 1 when acted on.
int32_t PollLobbyNetwork(GuestContext& ctx);
// The host's game set-up to every other player; nothing unless hosting.
inline PendingRoutine<int32_t()> SendGameSetupMessage{"SendGameSetupMessage"};
// Packs the used network slots 0..3 into game players 0, 1, ...; 1.
inline PendingRoutine<int32_t()> BindNetPlayersToGamePlayers{"BindNetPlayersToGamePlayers"};
// 0 when a host sees a player of another version number, else 1.
int32_t CheckPlayerVersions(GuestContext& ctx);
// The chat line of text window 4 to every other player.
void SendLobbyChatLine(GuestContext& ctx);

// ---- routines: intro and closing pages: session/session_intro.h ----

// ---- routines: page builders (1 when the page was built) ----

inline PendingRoutine<int32_t()> ShowLobbyStartPage{"ShowLobbyStartPage"};
inline PendingRoutine<int32_t()> ShowOneComputerSetupPage{"ShowOneComputerSetupPage"};
inline PendingRoutine<int32_t()> ShowProviderPage{"ShowProviderPage"};
inline PendingRoutine<int32_t()> ShowHostOrJoinPage{"ShowHostOrJoinPage"};
inline PendingRoutine<int32_t()> ShowHostNamePage{"ShowHostNamePage"};
inline PendingRoutine<int32_t()> ShowJoinNamePage{"ShowJoinNamePage"};
inline PendingRoutine<int32_t()> ShowPlayerPage{"ShowPlayerPage"};
inline PendingRoutine<int32_t()> ShowSessionPage{"ShowSessionPage"};
inline PendingRoutine<int32_t()> ShowSessionSearchPage{"ShowSessionSearchPage"};
inline PendingRoutine<int32_t()> ShowSetupPage{"ShowSetupPage"};
void DrawSetupPageExtras(GuestContext& ctx);

// ---- routines: page texts ----

// The player lines, the host's and the client's windows, the local marker,
// the session title and the option items of the player page.
int32_t RefreshPlayerPageTexts(GuestContext& ctx);
// The chosen mission's start values and the pending set-up values of the
// set-up page, and which of its controls are live.
inline PendingRoutine<int32_t()> RefreshSetupPageTexts{"RefreshSetupPageTexts"};

// ---- routines: game set-up ----

// A one-player campaign from the start page; 0 when its first mission is missing.
inline PendingRoutine<int32_t()> PrepareCampaignGame{"PrepareCampaignGame"};
inline PendingRoutine<int32_t()> ApplyChosenMissionDefaults{"ApplyChosenMissionDefaults"};

// ---- routines: lists ----

inline constexpr int32_t kProviderRows = 10;
inline constexpr int32_t kNoProvider = 999;
// A list row's text, with its zero.
inline constexpr uint32_t kListRowRoom = 260;

// The providers for which DirectPlay can be created, into list box 1; 0 when
// they cannot be enumerated or an item cannot be added.
int32_t FillProviderList(GuestContext& ctx);
// The sessions found so far, into list box 1; 1.
int32_t FillSessionList(GuestContext& ctx);
// The mission files the set-up may choose, into list box 0; 0 when none was found.
int32_t FillMissionList(GuestContext& ctx);
// Rows top .. top + 4 of list box 1 into text windows 0..4; 1.
inline PendingRoutine<int32_t(int32_t top)> ShowProviderListRows{"ShowProviderListRows"};
inline PendingRoutine<int32_t(int32_t top)> ShowSessionListRows{"ShowSessionListRows"};
// Rows top .. top + 9 of list box 0 into text windows 0..9; 1.
inline PendingRoutine<int32_t(int32_t top)> ShowMissionListRows{"ShowMissionListRows"};

// The engine library's activate entry point, bound at start-up.
inline constexpr uint32_t kGlideActivateSlot = 0x4f9f1cu;

}  // namespace game::exe
