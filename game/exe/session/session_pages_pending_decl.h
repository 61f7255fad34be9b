// What the session screen's page logic needs of the screen's own spine, its
// page builders, lists and texts, and of the players module, that is not
// declared elsewhere yet: routines without a known guest address, called
// directly until their code installs the bodies (tests install stand-ins),
// and the screen's globals at addresses a build fills in.
#pragma once

#include <cstdint>

#include "exe/common/pending_routine.h"

namespace game::exe {

// ---- page builders: 1 when the page was built ----

inline PendingRoutine<int32_t()> ShowLobbyStartPage{"ShowLobbyStartPage"};
inline PendingRoutine<int32_t()> ShowProviderPage{"ShowProviderPage"};
inline PendingRoutine<int32_t()> ShowHostOrJoinPage{"ShowHostOrJoinPage"};
inline PendingRoutine<int32_t()> ShowHostNamePage{"ShowHostNamePage"};
inline PendingRoutine<int32_t()> ShowPlayerPage{"ShowPlayerPage"};
inline PendingRoutine<int32_t()> ShowSessionPage{"ShowSessionPage"};
inline PendingRoutine<int32_t()> ShowSessionSearchPage{"ShowSessionSearchPage"};
inline PendingRoutine<int32_t()> ShowJoinNamePage{"ShowJoinNamePage"};
inline PendingRoutine<int32_t()> ShowSetupPage{"ShowSetupPage"};
inline PendingRoutine<int32_t()> ShowOneComputerSetupPage{"ShowOneComputerSetupPage"};
inline PendingRoutine<int32_t()> ShowScrollingTextPage{"ShowScrollingTextPage"};

// ---- list rows and page texts ----

// Show five (providers, sessions) or ten (missions) list rows from `top`.
inline PendingRoutine<int32_t(int32_t top)> ShowProviderListRows{"ShowProviderListRows"};
inline PendingRoutine<int32_t(int32_t top)> ShowSessionListRows{"ShowSessionListRows"};
inline PendingRoutine<int32_t(int32_t top)> ShowMissionListRows{"ShowMissionListRows"};
// Writes the pending set-up values into the set-up page's windows.
inline PendingRoutine<int32_t()> RefreshSetupPageTexts{"RefreshSetupPageTexts"};

// ---- game set-up and session notices ----

// A one-player game of the campaign of the current game variant.
inline PendingRoutine<int32_t()> PrepareCampaignGame{"PrepareCampaignGame"};
// Takes the chosen mission's starting values.
inline PendingRoutine<int32_t()> ApplyChosenMissionDefaults{"ApplyChosenMissionDefaults"};
// Sends the committed set-up to every player.
inline PendingRoutine<int32_t()> SendGameSetupMessage{"SendGameSetupMessage"};
// Binds the session's players to game players.
inline PendingRoutine<int32_t()> BindNetPlayersToGamePlayers{"BindNetPlayersToGamePlayers"};

// ---- players module ----

// Stores the start number of the game; returns it.
inline PendingRoutine<int32_t(int32_t n)> SetStartNumber{"SetStartNumber"};

// ---- the session screen's globals ----

// Addresses of the screen's globals; 0 is one this build does not know, and
// the page logic stops the run with its name when it needs it.
struct SessionScreenPendingData {
  uint32_t lobby_page = 0;          // int32
  uint32_t provider_list_top = 0;   // int32
  uint32_t session_list_top = 0;    // int32
  uint32_t mission_list_top = 0;    // int32, a multiple of 10
  uint32_t provider_row_table = 0;  // int32[10]: row to provider index, 999 none
  uint32_t lobby_mission_name = 0;  // text of kLobbyMissionNameSize bytes
  uint32_t lobby_setup_valid = 0;   // int32
};
SessionScreenPendingData& session_screen_pending_data();

inline constexpr int32_t kProviderRows = 10;
inline constexpr int32_t kNoProvider = 999;
inline constexpr uint32_t kLobbyMissionNameSize = 261;

}  // namespace game::exe
