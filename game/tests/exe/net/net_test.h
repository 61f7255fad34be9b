// A fixture for the network layer: the layer's globals and texts at test
// addresses, wsprintfA, memory blocks and the registry, and fake DirectPlay
// objects in guest memory (an IDirectPlay2A session, the object
// DirectPlayCreate gives and the IDirectPlayLobbyA lobby) whose methods
// record their calls and answer what the test sets.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "exe/net/network_session.h"
#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/system_probe.h"
#include "guest_test.h"
#include "loader/imports.h"

namespace game::exe::test {

using recomp::GuestContext;

// Globals of the layer.
inline constexpr uint32_t kSession = 0x09000000u;
inline constexpr uint32_t kObject = 0x09000004u;
inline constexpr uint32_t kLobby = 0x09000008u;
inline constexpr uint32_t kLobbyDp = 0x0900000cu;
inline constexpr uint32_t kConnBlock = 0x09000010u;
inline constexpr uint32_t kConnSettings = 0x09000014u;
inline constexpr uint32_t kLocalId = 0x09000018u;
inline constexpr uint32_t kProviderCount = 0x0900001cu;
inline constexpr uint32_t kProviderIndex = 0x09000020u;
inline constexpr uint32_t kSessionCount = 0x09000024u;
inline constexpr uint32_t kErrorText = 0x09000100u;
inline constexpr uint32_t kPlayers = 0x09001000u;
inline constexpr uint32_t kProviders = 0x09002000u;
inline constexpr uint32_t kSessions = 0x09003000u;
inline constexpr uint32_t kSessionRecord = 0x09006000u;
inline constexpr uint32_t kVersionText = 0x09006200u;
inline constexpr uint32_t kInterfaceId = 0x09006300u;
inline constexpr uint32_t kTexts = 0x09100000u;    // texts of the game's data, 64 bytes each
inline constexpr uint32_t kImports = 0x09200000u;  // import slot words
inline constexpr uint32_t kCallbacks = 0x09300000u;
// The fake objects and their method tables.
inline constexpr uint32_t kDpObject = 0x09400000u;
inline constexpr uint32_t kDpTable = 0x09400100u;
inline constexpr uint32_t kLobbyObject = 0x09410000u;
inline constexpr uint32_t kLobbyTable = 0x09410100u;
inline constexpr uint32_t kCode = 0x09500000u;      // fake methods and imports, 16 bytes each
inline constexpr uint32_t kFakeData = 0x09600000u;  // what the fakes plant for the layer
inline constexpr uint32_t kBlocks = 0x09800000u;    // memory blocks, 64 KiB each
// Block numbers come round again after this many, so a fixture kept for
// millions of calls (the fuzz targets) never hands out memory beyond its own.
inline constexpr uint32_t kBlockSlots = 64;
inline constexpr uint32_t kNetScratch = 0x08000000u;    // the tests' own buffers

inline constexpr uint32_t kDpErrGeneric = 0x80004005u;
inline constexpr uint32_t kDpErrInvalidPlayer = 0x88770096u;

struct FakePlayer {
  uint32_t id;
  uint32_t type;  // 1 player, 0 group
  std::string short_name;  // "-" for none
  std::string long_name;   // "-" for none
  uint32_t flags;
};

struct FakeSession {
  std::string name;
  uint32_t players, max_players;
  uint32_t guid_byte;
};

struct Incoming {
  uint32_t from;
  std::vector<uint8_t> bytes;
  uint32_t claimed = 0;  // when set, the size DirectPlay reports for it, and no buffer ever takes it
};

struct Sent {
  uint32_t from, to, flags, size;
  std::vector<uint8_t> bytes;
};

class NetTest : public recomp::testkit::GuestTest {
 protected:
  NetTest();
  ~NetTest() override;

  // Text n of the game's data that the layer uses; its value is `value`.
  uint32_t text(uint32_t NetImageData::*field, const std::string& value);
  std::string read_text(uint32_t at, uint32_t max = 1024) { return recomp::read_guest_bytes_until_nul(ctx, at, max); }
  uint32_t record(int32_t slot) const { return kPlayers + kNetPlayerRecordSize * static_cast<uint32_t>(slot); }
  // A player-table record in use.
  void put_player(int32_t slot, uint32_t id, const std::string& name);
  // The session interface exists (as after CreateDirectPlay).
  void open_session() { plant32(kSession, kDpObject); }
  // A 538-byte game message from slot `sender`.
  static std::vector<uint8_t> game_message(uint16_t kind, uint16_t code, uint16_t sender, size_t size = kNetMessageSize);
  // Fake data for the layer to read (names, player data); returns its address.
  uint32_t fake_bytes(const std::vector<uint8_t>& bytes);
  uint32_t fake_text(const std::string& text);

  template <class Sig, class F>
  uint32_t code(F f) {
    const uint32_t at = next_code_;
    next_code_ += 16;
    install_function(at, [f](GuestContext& c) mutable { recomp::detail::Shape<recomp::Stdcall, Sig>::serve(c, f); });
    return at;
  }
  template <class Sig, class F>
  void method(uint32_t table, uint32_t slot, F f) {
    plant32(table + 4 * slot, code<Sig>(f));
  }

  // Results the fake methods answer, by name; each call takes the front one,
  // the last stays.
  uint32_t answer(const std::string& method, uint32_t otherwise = 0);
  std::map<std::string, std::deque<uint32_t>> answers;
  std::map<std::string, int> calls;

  // The session's state.
  std::deque<Incoming> queue;
  std::vector<uint32_t> receive_rooms;  // the room each Receive was offered
  std::vector<Sent> sent;
  std::vector<FakePlayer> players;
  std::vector<uint32_t> enum_player_flags;
  std::vector<FakeSession> sessions;
  bool session_timeout = false;
  std::map<uint32_t, std::vector<uint8_t>> player_data;
  uint32_t created_flags = 0, created_id = 0x5000;
  std::string created_short, created_long;
  std::vector<uint8_t> created_data;
  std::vector<uint32_t> opened;  // Open's flags
  uint32_t open_desc_flags = 0, open_max = 0, open_password = 0;
  uint32_t session_desc_flags = 0x44, set_desc_flags = 0;
  int references = 0;      // of the DirectPlay objects
  uint32_t release_left = 0;  // what a release of the session answers
  std::vector<std::string> providers;
  // The lobby's state.
  uint32_t lobby_connection_flags = 2;
  std::string lobby_player = "Lobbyist";
  uint32_t set_connection = 0;
  uint32_t connection_needed = 40 + 80 + 16 + 64;  // the size the settings ask for
  std::vector<std::pair<uint32_t, uint32_t>> connect_args;  // flags and the last word of each Connect
  // Memory blocks and the registry.
  int blocks_allocated = 0, blocks_freed = 0;
  bool block_fails = false;
  std::vector<uint32_t> registry_writes;
  std::vector<std::string> registry_calls;  // "open ROOT KEY ACCESS" in hex, "set KEY NAME type T size S"
  // What each EnumSessions was asked: its time-out, password, and the
  // instance and application guids of its description.
  struct EnumRequest {
    uint32_t timeout;
    std::string password;
    std::vector<uint32_t> guids;
    bool operator==(const EnumRequest&) const = default;
  };
  std::vector<EnumRequest> enum_requests;

 private:
  void fake_session();
  void fake_lobby();
  void fake_platform();
  uint32_t next_code_ = kCode;
  uint32_t next_data_ = kFakeData;
  uint32_t next_text_ = kTexts;
};

}  // namespace game::exe::test
