// The network layer under the front end and the screens of a network game:
// the session state and the player table (network slots bound to game
// players), the 538-byte game messages, the DirectPlay providers and
// sessions, the result texts, the lobby launch and the session's players.
//
// Everything a peer sends is untrusted: a received game message is kept only
// when it is 538 bytes long and its sender word names the slot whose player
// DirectPlay reports as the sender; names, version texts and event texts are
// read within their fields; a slot taken from a long name indexes the player
// table only when it is 0..4.
#pragma once

#include <array>
#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data: the session state ----

inline constexpr uint32_t kNetRole = 0x504614u;           // int32: 0 none, 1 host, 2 joined
inline constexpr uint32_t kLocalNetSlot = 0x5043ecu;      // int32
inline constexpr uint32_t kNetPlayerCount = 0x5043f4u;    // int32, -1 after a reset
inline constexpr uint32_t kLobbyLaunched = 0x504608u;     // int32
inline constexpr uint32_t kGamePlayerOfSlot = 0x504618u;  // int32[4], 99 unbound
inline constexpr uint32_t kSlotOfGamePlayer = 0x504628u;  // int32[4], 99 unbound
inline constexpr uint32_t kApplicationGuid = 0x4b16e0u;   // 16 bytes

// The local game's version number (150), which the session screen sets and
// every player's record and version notice carries. Saved games carry its
// low byte and the loader compares it.
inline constexpr uint32_t kVersionNumber = 0x522ed0u;
inline constexpr int32_t kVersionNumberValue = 150;

inline constexpr int32_t kNetRoleNone = 0;
inline constexpr int32_t kNetRoleHost = 1;
inline constexpr int32_t kNetRoleJoined = 2;
inline constexpr int32_t kNetUnbound = 99;
inline constexpr int32_t kNetBindings = 4;     // slots and game players 0..3 are bound
inline constexpr int32_t kNetPlayerSlots = 5;  // records 0..4

// NetPlayerRecord (796 bytes).
inline constexpr uint32_t kNetPlayerRecordSize = 796;
inline constexpr uint32_t kNetPlayerInUse = 0;         // int32
inline constexpr uint32_t kNetPlayerShortName = 4;     // char[256]
inline constexpr uint32_t kNetPlayerLongName = 260;    // char[256]
inline constexpr uint32_t kNetPlayerKindText = 516;    // char[256]
inline constexpr uint32_t kNetPlayerFlags = 772;       // uint32, as the enumeration gave them
inline constexpr uint32_t kNetPlayerId = 776;          // DPID
inline constexpr uint32_t kNetPlayerVersionText = 780;  // char[12]
inline constexpr uint32_t kNetPlayerVersionNumber = 792;  // int32
inline constexpr uint32_t kNetNameField = 256;
inline constexpr uint32_t kNetVersionField = 12;
inline constexpr uint32_t kNetErrorTextSize = 512;

// NetMessage (538 bytes): kind, the code (a game message) or the DirectPlay
// system message type (a system event, 32 bits), the event's slot and text,
// the size as received, the sender's and the destination's slot.
inline constexpr uint32_t kNetMessageSize = 538;
inline constexpr uint32_t kNetMessageKind = 0;         // int16
inline constexpr uint32_t kNetMessageCode = 6;         // int16; a system event's type is 32 bits
inline constexpr uint32_t kNetMessageEventSlot = 10;   // int32, 99 when none
inline constexpr uint32_t kNetMessageEventText = 14;   // text ending before kNetMessageReceived
inline constexpr uint32_t kNetMessageEventTextSize = 516;
inline constexpr uint32_t kNetMessageReceived = 530;   // int32: size as received
inline constexpr uint32_t kNetMessageSender = 534;     // int16
inline constexpr uint32_t kNetMessageDestination = 536;  // int16
inline constexpr uint16_t kNetSystemEvent = 3;
// The destination argument for every other player; 9198 in the destination word.
inline constexpr uint32_t kNetAllPlayers = 140270;

// ServiceProviderEntry (276 bytes, 11 entries).
inline constexpr uint32_t kProviderEntrySize = 276;
inline constexpr uint32_t kProviderGuidRef = 0;
inline constexpr uint32_t kProviderGuid = 4;
inline constexpr uint32_t kProviderName = 20;
inline constexpr int32_t kProviderEntries = 11;

// NetSessionEntry (284 bytes, 41 entries).
inline constexpr uint32_t kSessionEntrySize = 284;
inline constexpr uint32_t kSessionEntryInUse = 0;
inline constexpr uint32_t kSessionEntryName = 4;
inline constexpr uint32_t kSessionEntryPlayers = 260;
inline constexpr uint32_t kSessionEntryMaxPlayers = 264;
inline constexpr uint32_t kSessionEntryInstance = 268;
inline constexpr int32_t kSessionEntries = 41;

// NetSessionRecord (300 bytes): the session this game opened or joined.
inline constexpr uint32_t kSessionRecordOpen = 0;
inline constexpr uint32_t kSessionRecordName = 4;
inline constexpr uint32_t kSessionRecordInstance = 260;
inline constexpr uint32_t kSessionRecordApplication = 276;
inline constexpr uint32_t kSessionRecordMaxPlayers = 292;
inline constexpr uint32_t kSessionRecordOpen2 = 296;
inline constexpr uint32_t kNetSessionRecordSize = 300;
inline constexpr uint32_t kLobbyNameLength = 15;  // a lobby's player name is cut to this

// DirectPlay result codes the layer acts on.
inline constexpr uint32_t kDpOk = 0;
inline constexpr uint32_t kDpErrBufferTooSmall = 0x8877001eu;
inline constexpr uint32_t kDpErrNoMessages = 0x887700beu;
inline constexpr uint32_t kDpErrNotLobbied = 0x8877042eu;
// The 46 result codes that have a text of their own, in the order of their texts.
inline constexpr std::array<uint32_t, 46> kDPlayResultCodes = {
    0x80004001u, 0x80004002u, 0x80004005u, 0x8007000eu, 0x80070057u, 0x88770005u, 0x8877000au, 0x88770014u,
    0x8877001eu, 0x88770028u, 0x88770032u, 0x8877003cu, 0x88770046u, 0x88770050u, 0x8877005au, 0x88770078u,
    0x88770082u, 0x88770096u, 0x8877009bu, 0x887700a0u, 0x887700aau, 0x887700beu, 0x887700c8u, 0x887700d2u,
    0x887700dcu, 0x887700e6u, 0x887700f0u, 0x887700fau, 0x8877010eu, 0x88770118u, 0x8877012cu, 0x88770136u,
    0x88770140u, 0x8877014au, 0x88770154u, 0x8877015eu, 0x887703e8u, 0x887703f2u, 0x887703fcu, 0x88770406u,
    0x8877041au, 0x8877042eu, 0x887707d0u, 0x887707dau, 0x887707e4u, 0x887707eeu};

// A GUID passed by value: four dwords.
using NetGuid = std::array<uint32_t, 4>;

// The layer's globals, texts, import words and callbacks, found when the
// program starts (session_image_rows.cpp). A word still 0 when a routine needs
// it stops the run with a message that names its entry. The exceptions are the
// session interface and the player table: without them no interface can exist
// and no enumeration can fill the table, so the layer behaves as without a
// session and without players.
struct NetImageData {
  // Globals.
  uint32_t direct_play_session = 0;  // IDirectPlay2A reference
  uint32_t direct_play_object = 0;   // DirectPlayCreate's object
  uint32_t lobby_object = 0;         // IDirectPlayLobbyA reference
  uint32_t lobby_direct_play = 0;    // the interface the lobby's Connect gives
  uint32_t connection_block = 0;     // int32: memory-block index of the lobby's connection
  uint32_t connection_settings = 0;  // address of that DPLCONNECTION record, 0 when none is held
  uint32_t local_player_id = 0;      // DPID
  uint32_t error_text = 0;           // NetErrorText, 512 bytes
  uint32_t player_table = 0;         // NetPlayerRecord[5]
  uint32_t provider_count = 0;       // int32
  uint32_t provider_index = 0;       // int32
  uint32_t provider_table = 0;       // ServiceProviderEntry[11]
  uint32_t session_count = 0;        // int32
  uint32_t session_table = 0;        // NetSessionEntry[41]
  uint32_t session_record = 0;       // NetSessionRecord
  uint32_t version_text = 0;         // the local game's version text
  uint32_t session_password = 0;     // the password text of every session description
  // Game data.
  uint32_t interface_id = 0;         // the interface id asked of QueryInterface
  uint32_t default_version_text = 0;
  uint32_t player_entry_format = 0;  // wsprintfA: slot + 1, name
  uint32_t host_long_name_format = 0;  // wsprintfA: player count
  uint32_t join_long_name_format = 0;
  uint32_t kind_local_text = 0;
  uint32_t kind_remote_text = 0;
  uint32_t kind_group_text = 0;
  uint32_t local_player_missing_text = 0;
  uint32_t session_desc_block_failed_text = 0;
  uint32_t receive_block_name = 0;
  uint32_t connection_block_name = 0;
  uint32_t session_desc_block_name = 0;
  uint32_t registry_key = 0;         // subkey of HKEY_LOCAL_MACHINE
  uint32_t registry_value = 0;       // DWORD value name
  // Texts of the system events.
  uint32_t created_player_text = 0;
  uint32_t created_group_text = 0;
  uint32_t destroyed_format = 0;       // wsprintfA: kind text, id, short name
  uint32_t destroyed_player_kind = 0;
  uint32_t destroyed_group_kind = 0;
  uint32_t destroyed_other_kind_format = 0;  // wsprintfA: type number
  uint32_t added_to_group_format = 0;        // wsprintfA: player id, group id
  uint32_t deleted_from_group_format = 0;    // wsprintfA: player id, group id
  uint32_t session_lost_text = 0;
  uint32_t host_text = 0;
  uint32_t player_data_text = 0;
  uint32_t group_data_text = 0;
  uint32_t player_name_text = 0;
  uint32_t group_name_text = 0;
  uint32_t session_desc_text = 0;
  uint32_t group_added_text = 0;
  uint32_t group_deleted_text = 0;
  uint32_t secure_message_text = 0;
  uint32_t start_session_text = 0;
  uint32_t chat_text = 0;
  uint32_t other_system_format = 0;  // wsprintfA: type number
  // The result texts in the order of kDPlayResultCodes, then the general text.
  std::array<uint32_t, 47> result_texts{};
  // Import slots.
  uint32_t direct_play_create_slot = 0;
  uint32_t direct_play_enumerate_slot = 0;
  uint32_t lobby_create_slot = 0;
  uint32_t reg_set_value_slot = 0;
  // The enumeration callbacks handed to DirectPlay.
  uint32_t providers_callback = 0;
  uint32_t sessions_callback = 0;
  uint32_t players_callback = 0;
};
// The table in use; the image data's resolver (or a test) fills it.
NetImageData& net_image_data();

// ---- routines: state and player table ----

GUEST_ROUTINE(IsNetworkGame, 0x4368a0, Cdecl, int32_t());
// The local player's network slot; -1 outside a network game.
GUEST_ROUTINE(GetLocalNetSlot, 0x4368b0, Cdecl, int32_t());
// The game player of the local network slot; -1 outside a network game.
GUEST_ROUTINE(GetLocalGamePlayer, 0x436980, Cdecl, int32_t());
// The game player of network slot 0..3 / the network slot of game player
// 0..3; 99 when unbound or out of range.
GUEST_ROUTINE(GetPlayerOfNetSlot, 0x4369a0, Cdecl, int32_t(uint32_t slot));
GUEST_ROUTINE(GetNetSlotOfPlayer, 0x4369b0, Cdecl, int32_t(uint32_t player));
GUEST_ROUTINE(IsLobbyLaunched, 0x4368e0, Cdecl, int32_t());
// Copies the short name of slot 0..4 into the 256-byte `buffer`; 1, or 0 and
// an empty text for a slot not in use.
GUEST_ROUTINE(GetNetPlayerName, 0x436930, Cdecl, int32_t(uint32_t slot, uint32_t buffer));
// Clears the session globals; 0 while a session interface exists.
GUEST_ROUTINE(ResetNetSession, 0x434bf0, Cdecl, int32_t());

// Binds network slot and game player (both 0..3; nothing happens otherwise).
void BindNetSlotToPlayer(GuestContext& ctx, int32_t slot, int32_t player);
uint32_t GetNetErrorText(GuestContext& ctx);
// The short name of the slot bound to game player 0..3, into 256 bytes.
int32_t GetGamePlayerNetName(GuestContext& ctx, int32_t player, uint32_t buffer);
// The player-label text (slot + 1, name) of a slot in use, into 256 bytes.
int32_t FormatNetPlayerEntry(GuestContext& ctx, int32_t slot, uint32_t buffer);
int32_t SetNetPlayerVersion(GuestContext& ctx, int32_t slot, int32_t value, uint32_t text);
// `text_out` takes up to 12 bytes.
int32_t GetNetPlayerVersion(GuestContext& ctx, int32_t slot, uint32_t value_out, uint32_t text_out);

// ---- routines: messages ----

// Stamps and sends the 538-byte message to slot `destination` or to
// kNetAllPlayers; 1 when sent or addressed to the local slot, else 0.
GUEST_ROUTINE(SendNetMessage, 0x435b30, Cdecl, int32_t(uint32_t destination, uint32_t message, uint32_t length));
// Fills the 538-byte record with one waiting message or system event; 0 when
// none (or the message was dropped).
GUEST_ROUTINE(ReceiveNetMessages, 0x435be0, Cdecl, int32_t(uint32_t record));

// ---- routines: providers and sessions ----

// Closes the session and releases DirectPlay and the lobby.
GUEST_ROUTINE(ShutdownNetwork, 0x434fa0, Cdecl, int32_t());
int32_t CreateDirectPlay(GuestContext& ctx, int32_t index);
int32_t EnumServiceProviders(GuestContext& ctx);
uint32_t EnumProvidersCallback(GuestContext& ctx, uint32_t guid, uint32_t name, uint32_t major, uint32_t minor,
                               uint32_t context);
int32_t ListServiceProviders(GuestContext& ctx);
int32_t ProbeServiceProvider(GuestContext& ctx, int32_t index);
int32_t GetServiceProviderName(GuestContext& ctx, int32_t index, uint32_t buffer);
int32_t EnumNetSessionsAsync(GuestContext& ctx);
int32_t EnumNetSessions(GuestContext& ctx);
uint32_t EnumNetSessionsCallback(GuestContext& ctx, uint32_t description, uint32_t timeout, uint32_t flags,
                                 uint32_t context);
int32_t RefreshNetSessionList(GuestContext& ctx, int32_t restart);
int32_t GetListedSessionName(GuestContext& ctx, int32_t index, uint32_t buffer);
NetGuid GetNetSessionGuid(GuestContext& ctx, int32_t index);
int32_t HostNetSession(GuestContext& ctx, int32_t max_players, uint32_t name);
int32_t JoinNetSession(GuestContext& ctx, const NetGuid& instance, uint32_t name);
int32_t GetNetSessionName(GuestContext& ctx, uint32_t buffer);
void SetNetSessionName(GuestContext& ctx, uint32_t text);
int32_t UpdateNetSessionDesc(GuestContext& ctx);
int32_t CloseNetSession(GuestContext& ctx);

// ---- routines: result texts ----

// Copies the text of `result` into the 512-byte `buffer`; 1 for a listed
// code, 0 for the general text.
int32_t DPlayErrorText(GuestContext& ctx, uint32_t buffer, uint32_t result);

// ---- routines: lobby launch ----

// Asks the DirectPlay lobby whether it launched the game and takes its
// settings; 1 when not launched or handled, 0 on failure.
GUEST_ROUTINE(CheckLobbyLaunch, 0x434800, Cdecl, int32_t());
// Connects through the lobby and creates the local player; 0 on failure.
GUEST_ROUTINE(ConnectFromLobby, 0x434a30, Cdecl, int32_t());

// ---- routines: session players ----

// The players of the session whose GUID is passed by value; -1 outside a
// network game.
GUEST_ROUTINE(GetSessionPlayerCount, 0x436840, Cdecl,
              int32_t(uint32_t guid0, uint32_t guid1, uint32_t guid2, uint32_t guid3));
// Removes the slot's DirectPlay player from the session.
GUEST_ROUTINE(DestroyLocalNetPlayer, 0x4353f0, Cdecl, int32_t(int32_t slot));
int32_t RefreshNetPlayers(GuestContext& ctx);
int32_t EnumSessionPlayers(GuestContext& ctx, const NetGuid& instance);
uint32_t EnumNetPlayersCallback(GuestContext& ctx, uint32_t id, uint32_t type, uint32_t name, uint32_t flags,
                                uint32_t context);
int32_t CreateLocalNetPlayer(GuestContext& ctx, uint32_t name);

}  // namespace game::exe
