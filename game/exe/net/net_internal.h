// Helpers shared by the network layer's own files.
#pragma once

#include <cstdint>
#include <string>

#include "cpu/routine.h"
#include "exe/common/image_data.h"
#include "exe/net/network_session.h"

namespace game::exe::net {

using namespace recomp;

// Method offsets of IDirectPlay2A.
inline constexpr uint32_t kQueryInterface = 0;
inline constexpr uint32_t kRelease = 8;
inline constexpr uint32_t kClose = 16;
inline constexpr uint32_t kCreatePlayer = 24;
inline constexpr uint32_t kDestroyPlayer = 36;
inline constexpr uint32_t kEnumPlayers = 48;
inline constexpr uint32_t kEnumSessions = 52;
inline constexpr uint32_t kGetPlayerData = 80;
inline constexpr uint32_t kGetSessionDesc = 88;
inline constexpr uint32_t kOpen = 96;
inline constexpr uint32_t kReceive = 100;
inline constexpr uint32_t kSend = 104;
inline constexpr uint32_t kSetSessionDesc = 124;
// Method offsets of IDirectPlayLobbyA.
inline constexpr uint32_t kLobbyRelease = 8;
inline constexpr uint32_t kLobbyConnect = 12;
inline constexpr uint32_t kLobbyGetConnectionSettings = 32;
inline constexpr uint32_t kLobbySetConnectionSettings = 48;

// DPSESSIONDESC2 (80 bytes).
inline constexpr uint32_t kDescSize = 80;
inline constexpr uint32_t kDescFlags = 4;
inline constexpr uint32_t kDescInstance = 8;
inline constexpr uint32_t kDescApplication = 24;
inline constexpr uint32_t kDescMaxPlayers = 40;
inline constexpr uint32_t kDescCurrentPlayers = 44;
inline constexpr uint32_t kDescName = 48;
inline constexpr uint32_t kDescPassword = 52;
inline constexpr uint32_t kSessionKeepAliveMigrateHost = 0x44;
inline constexpr uint32_t kSessionClosedToNewcomers = 0x21;
// DPNAME (16 bytes).
inline constexpr uint32_t kNameRecordSize = 16;
inline constexpr uint32_t kNameShort = 8;
inline constexpr uint32_t kNameLong = 12;
// DPLCONNECTION.
inline constexpr uint32_t kConnectionFlags = 4;
inline constexpr uint32_t kConnectionSessionDesc = 8;
inline constexpr uint32_t kConnectionPlayerName = 12;
inline constexpr uint32_t kConnectionMinimum = 16;
inline constexpr uint32_t kConnectionCreateSession = 2;

inline constexpr uint32_t kHkeyLocalMachine = 0x80000002u;
inline constexpr uint32_t kKeyAllAccess = 0xf003fu;
inline constexpr uint32_t kRegDword = 4;

inline bool failed(uint32_t result) { return (result & 0x80000000u) != 0; }

// The session interface, 0 when there is none.
uint32_t session(GuestContext& ctx);
// The result text of a failed call into NetErrorText.
void report(GuestContext& ctx, uint32_t result);
// A fixed text of the game's data into NetErrorText.
void report_text(GuestContext& ctx, const uint32_t& text);

// Record `slot` (0..4) of the player table.
uint32_t player_record(int32_t slot);
// Slot 0..4 whose record is in use.
bool slot_in_use(GuestContext& ctx, int32_t slot);

// The guest address of an enumeration callback: the runtime's own, which the
// dispatch already reaches, or one where its body is put when nothing runs
// there yet.
uint32_t callback(GuestContext& ctx, const uint32_t& field, GuestFn body);

// Writes the session-running value of the registry (silently nothing when
// the key cannot be opened).
void write_running_flag(GuestContext& ctx, uint32_t value);

// Copies the text at `src` into a field of `capacity` bytes, cut at it:
// names and texts from DirectPlay and the peers may be longer than the
// game's fields, and a whole copy would run into the next field of the
// record. A null source gives an empty text. DirectPlay leaves a name null
// when none was given (a peer's player without a short name, a session
// without a name): the game's copy would read it from address 0.
void copy_text(GuestContext& ctx, uint32_t dst, uint32_t src, uint32_t capacity);

}  // namespace game::exe::net
