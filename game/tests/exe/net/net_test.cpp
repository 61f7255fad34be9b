/*
 * Sets up the network layer's test world: guest addresses and texts go into the global image data,
 * and fake imports and COM-style objects go into guest memory. The layer calls these fakes through
 * import slots and method tables; they record what they were asked and mostly take their result
 * from answer(), so a test steers them by filling answers and the state fields. The session fakes
 * share one DirectPlay object and one reference count, whichever route handed the object out.
 * Texts, fake data and code stubs each come from their own moving address counter.
 */
#include "little_endian.h"
#include "net/net_test.h"

#include <algorithm>
#include <sstream>

namespace game::exe::test {

using namespace recomp;

namespace {

// Results the fakes below give by themselves when a queue is empty, a buffer is too short or no
// lobby started the program.
constexpr uint32_t kDpErrNoMessagesCode = 0x887700beu;
constexpr uint32_t kDpErrBufferTooSmallCode = 0x8877001eu;
constexpr uint32_t kDpErrNotLobbiedCode = 0x8877042eu;

using recomp::testkit::put_le16;
using recomp::testkit::put_le32;

}  // namespace

// The image data is cleared before anything is filled in, because text() writes into the same
// global structure that d refers to. Clearing it later would drop the text addresses again.
NetTest::NetTest() {
  NetImageData& d = net_image_data();
  d = NetImageData{};
  d.direct_play_session = kSession;
  d.direct_play_object = kObject;
  d.lobby_object = kLobby;
  d.lobby_direct_play = kLobbyDp;
  d.connection_block = kConnBlock;
  d.connection_settings = kConnSettings;
  d.local_player_id = kLocalId;
  d.error_text = kErrorText;
  d.player_table = kPlayers;
  d.provider_count = kProviderCount;
  d.provider_index = kProviderIndex;
  d.provider_table = kProviders;
  d.session_count = kSessionCount;
  d.session_table = kSessions;
  d.session_record = kSessionRecord;
  d.version_text = kVersionText;
  d.interface_id = kInterfaceId;
  text(&NetImageData::session_password, "secret");
  text(&NetImageData::default_version_text, "v0");
  text(&NetImageData::player_entry_format, "%d. %s");
  text(&NetImageData::host_long_name_format, "%d host");
  text(&NetImageData::join_long_name_format, "%d guest");
  text(&NetImageData::kind_local_text, "local");
  text(&NetImageData::kind_remote_text, "remote");
  text(&NetImageData::kind_group_text, "group");
  text(&NetImageData::local_player_missing_text, "no local player");
  text(&NetImageData::session_desc_block_failed_text, "no description block");
  text(&NetImageData::receive_block_name, "receive");
  text(&NetImageData::connection_block_name, "connection");
  text(&NetImageData::session_desc_block_name, "description");
  text(&NetImageData::registry_key, "Software\\Game");
  text(&NetImageData::registry_value, "Running");
  text(&NetImageData::created_player_text, "player joined");
  text(&NetImageData::created_group_text, "group made");
  text(&NetImageData::destroyed_format, "%s %d %s left");
  text(&NetImageData::destroyed_player_kind, "player");
  text(&NetImageData::destroyed_group_kind, "group");
  text(&NetImageData::destroyed_other_kind_format, "type %d");
  text(&NetImageData::added_to_group_format, "%d into %d");
  text(&NetImageData::deleted_from_group_format, "%d out of %d");
  text(&NetImageData::session_lost_text, "session lost");
  text(&NetImageData::host_text, "new host");
  text(&NetImageData::player_data_text, "player data");
  text(&NetImageData::group_data_text, "group data");
  text(&NetImageData::player_name_text, "player name");
  text(&NetImageData::group_name_text, "group name");
  text(&NetImageData::session_desc_text, "description");
  text(&NetImageData::group_added_text, "group added");
  text(&NetImageData::group_deleted_text, "group deleted");
  text(&NetImageData::secure_message_text, "secure");
  text(&NetImageData::start_session_text, "start");
  text(&NetImageData::chat_text, "chat");
  text(&NetImageData::other_system_format, "system %d");
  // The last entry gets "general" and the others "R" with their index, so with three entries the
  // texts are R0, R1 and general. A test can tell from the text which entry was chosen.
  for (size_t n = 0; n < d.result_texts.size(); ++n) {
    d.result_texts[n] = next_text_;
    plant_cstr(next_text_, n + 1 < d.result_texts.size() ? "R" + std::to_string(n) : std::string("general"));
    next_text_ += 64;
  }
  // These offsets must agree with the fakes planted at the same slots: kImports, +4 and +8 for the
  // DirectPlay entry points, +12 for the registry write.
  d.direct_play_create_slot = kImports;
  d.direct_play_enumerate_slot = kImports + 4;
  d.lobby_create_slot = kImports + 8;
  d.reg_set_value_slot = kImports + 12;
  d.providers_callback = kCallbacks;
  d.sessions_callback = kCallbacks + 16;
  d.players_callback = kCallbacks + 32;
  plant_cstr(kVersionText, "1.50e");
  plant32(kVersionNumber, 150);
  plant32(kNetRole, 0);
  plant32(kLocalNetSlot, 0);
  fake_platform();
  fake_session();
  fake_lobby();
}

// The image data is global and outlives the fixture, so it is emptied to keep these addresses from
// reaching whatever runs next.
NetTest::~NetTest() { net_image_data() = NetImageData{}; }

// Each text takes whole 64-byte steps with room for its closing zero: 6 characters move the
// counter by 64, 63 characters also by 64, and 64 characters by 128.
uint32_t NetTest::text(uint32_t NetImageData::*field, const std::string& value) {
  const uint32_t at = next_text_;
  next_text_ += static_cast<uint32_t>(value.size() + 64) & ~63u;
  plant_cstr(at, value);
  net_image_data().*field = at;
  return at;
}

// Writes only the in-use mark, short name and id; the other fields of the record keep what they
// held.
void NetTest::put_player(int32_t slot, uint32_t id, const std::string& name) {
  const uint32_t r = record(slot);
  plant32(r + kNetPlayerInUse, 1);
  plant_cstr(r + kNetPlayerShortName, name);
  plant32(r + kNetPlayerId, id);
}

// Built at full size first, so the fixed offsets can be written even for a short message, then cut
// or zero-extended to the size asked for. A cut message may therefore lack its sender. Only the
// low byte of kind is stored.
std::vector<uint8_t> NetTest::game_message(uint16_t kind, uint16_t code, uint16_t sender, size_t size) {
  std::vector<uint8_t> m(std::max<size_t>(size, kNetMessageSize), 0);
  m[0] = static_cast<uint8_t>(kind);
  put_le16(m, 6, code);
  // Fills the text with letters and no zero byte, starting at 'i' for offset 8 (8 % 26 = 8), so
  // nothing ends the string before the bytes that follow.
  for (size_t i = 8; i < 530; ++i) m[i] = static_cast<uint8_t>('a' + i % 26);
  m[530] = m[531] = m[532] = m[533] = 0xee;  // whatever the sender put there
  put_le16(m, kNetMessageSender, sender);
  m.resize(size);
  return m;
}

// Returns an address inside a 1 MiB ring. Earlier data stays intact only until the counter starts
// over, so an address should not be kept across long runs. The step is a multiple of 16 and always
// exceeds the data: 16 bytes advance it by 32, 30 bytes also by 32.
uint32_t NetTest::fake_bytes(const std::vector<uint8_t>& bytes) {
  if (next_data_ + bytes.size() > kFakeData + 0x100000) next_data_ = kFakeData;  // long runs start over
  const uint32_t at = next_data_;
  plant_bytes(at, bytes);
  next_data_ += static_cast<uint32_t>(bytes.size() + 16) & ~15u;
  return at;
}

uint32_t NetTest::fake_text(const std::string& text) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  // fake_bytes copies just the bytes it is given, so the closing zero has to be part of them.
  bytes.push_back(0);
  return fake_bytes(bytes);
}

// Counts the call even when no result is set. With answers of 5 then 0, the first call gets 5 and
// all later ones 0, since the last entry is never removed; with none set, the caller's default is
// returned.
uint32_t NetTest::answer(const std::string& method, uint32_t otherwise) {
  ++calls[method];
  auto it = answers.find(method);
  if (it == answers.end() || it->second.empty()) return otherwise;
  const uint32_t result = it->second.front();
  if (it->second.size() > 1) it->second.pop_front();
  return result;
}

void NetTest::fake_platform() {
  plant32(kWsprintfASlot, plant_import("user32.dll!wsprintfA", recomp::user32_resolve("wsprintfA")));
  stand_in(AllocMemBlock, [this](GuestContext& c, uint32_t index_out, uint32_t size, uint32_t) {
    // A larger request would run into the next block, as the blocks lie 0x10000 bytes apart. A
    // refused request is not counted and uses up no number.
    if (block_fails || size > 0x10000) return 0;
    // Numbers run from 0 to 63 and then repeat, so the 65th allocation gets block 0 again and
    // overwrites its contents.
    const int32_t n = blocks_allocated++ % static_cast<int32_t>(kBlockSlots);
    c.write32(index_out, static_cast<uint32_t>(n));
    guest_fill(c, kBlocks + 0x10000u * static_cast<uint32_t>(n), 0xcc, size);  // malloc leaves garbage
    return 1;
  });
  stand_in(GetMemBlockPtr, [](GuestContext&, int32_t n) { return kBlocks + 0x10000u * static_cast<uint32_t>(n); });
  // Freeing only counts. The block's bytes stay in place until its number comes round again.
  stand_in(FreeMemBlock, [this](GuestContext&, int32_t) {
    ++blocks_freed;
    return 1;
  });
  plant32(kRegOpenKeyExASlot,
          code<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)>(
              [this](GuestContext& c, uint32_t root, uint32_t key, uint32_t, uint32_t access, uint32_t out) {
                std::ostringstream line;
                line << "open " << std::hex << root << " " << read_text(key) << " " << access;
                registry_calls.push_back(line.str());
                // The handle is written whatever result is answered, so a later log line with key
                // 77 shows that the handle came from this call.
                c.write32(out, 77);
                return answer("RegOpenKeyExA");
              }));
  plant32(kImports + 12, code<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)>(
                             [this](GuestContext& c, uint32_t key, uint32_t name, uint32_t, uint32_t type,
                                    uint32_t data, uint32_t size) {
                               registry_calls.push_back("set " + std::to_string(key) + " " + read_text(name) +
                                                        " type " + std::to_string(type) + " size " +
                                                        std::to_string(size));
                               // Reads one 32-bit word whatever size was passed; the size itself
                               // appears only in the log line.
                               registry_writes.push_back(c.read32(data));
                               return 0u;
                             }));
  plant32(kRegCloseKeySlot, code<uint32_t(uint32_t)>([this](GuestContext&, uint32_t key) {
            registry_calls.push_back("close " + std::to_string(key));
            return 0u;
          }));
}

void NetTest::fake_session() {
  // As with any COM object, the first word points to the method table. The slot numbers passed to
  // method() below are indexes into it, so slot 6 lies at byte 24.
  plant32(kDpObject, kDpTable);
  // DirectPlayCreate and DirectPlayEnumerateA.
  plant32(kImports, code<uint32_t(uint32_t, uint32_t, uint32_t)>([this](GuestContext& c, uint32_t, uint32_t out,
                                                                          uint32_t) {
    const uint32_t result = answer("DirectPlayCreate");
    // The out pointer and the reference count change only on success, so a failing answer leaves
    // the caller's variable as it was.
    if (result == 0) {
      c.write32(out, kDpObject);
      ++references;
    }
    return result;
  }));
  plant32(kImports + 4, code<uint32_t(uint32_t, uint32_t)>([this](GuestContext& c, uint32_t callback, uint32_t context) {
    for (const std::string& name : providers) {
      // The 16 guid bytes all equal the name's length: "abc" gives sixteen 3s. Providers that must
      // be told apart by guid need names of different lengths.
      const uint32_t guid = fake_bytes(std::vector<uint8_t>(16, static_cast<uint8_t>(name.size())));
      if (call_from_host<Stdcall, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)>(
              c, callback, guid, fake_text(name), 3, 0, context) == 0)
        break;
    }
    return answer("DirectPlayEnumerateA");
  }));
  using U = uint32_t;
  method<U(U, U, U)>(kDpTable, 0, [this](GuestContext& c, U, U iid, U out) {
    // Compares the address of the interface id, not the bytes stored there.
    EXPECT_EQ(iid, kInterfaceId);
    const uint32_t result = answer("QueryInterface");
    if (result == 0) {
      c.write32(out, kDpObject);
      ++references;
    }
    return result;
  });
  method<U(U)>(kDpTable, 2, [this](GuestContext&, U) {
    ++calls["Release"];
    --references;
    // The answer is independent of the references counter, so a test can report references left
    // over while still checking that the layer's own releases balance.
    return release_left;
  });
  method<U(U)>(kDpTable, 4, [this](GuestContext&, U) { return answer("Close"); });
  // The names, data and flags are recorded before the result is chosen, so a test can inspect them
  // after a failed creation too.
  method<U(U, U, U, U, U, U, U)>(kDpTable, 6, [this](GuestContext& c, U, U id, U name, U, U data, U size, U flags) {
    created_short = read_text(c.read32(name + 8));
    created_long = read_text(c.read32(name + 12));
    EXPECT_EQ(c.read32(name), 16u);
    created_data.resize(size);
    copy_from_guest(c, created_data.data(), data, size);
    created_flags = flags;
    const uint32_t result = answer("CreatePlayer");
    if (result == 0) {
      c.write32(id, created_id);
      // The new player joins the list, so a later EnumPlayers reports it. created_id does not
      // advance by itself; a test that creates two players must change it in between to get
      // distinct ids.
      players.push_back({created_id, 1, created_short, created_long, 8});
    }
    return result;
  });
  method<U(U, U)>(kDpTable, 9, [this](GuestContext&, U, U id) {
    // Counted twice: once under the id in decimal ("DestroyPlayer id 20480" for 0x5000) and once
    // under the plain name by answer(). The player list is left alone.
    calls["DestroyPlayer id " + std::to_string(id)]++;
    return answer("DestroyPlayer");
  });
  method<U(U, U, U, U, U)>(kDpTable, 12, [this](GuestContext& c, U, U guid, U callback, U context, U flags) {
    enum_player_flags.push_back(flags);
    if (flags == 0) {
      EXPECT_EQ(guid, 0u);
    }
    for (const FakePlayer& p : players) {
      const uint32_t name = fake_bytes(std::vector<uint8_t>(16, 0));
      plant32(name, 16);
      // "-" gives a null name pointer, while an empty string gives a valid pointer to an empty
      // text, so both cases can be tested.
      plant32(name + 8, p.short_name == "-" ? 0 : fake_text(p.short_name));
      plant32(name + 12, p.long_name == "-" ? 0 : fake_text(p.long_name));
      if (call_from_host<Stdcall, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)>(
              c, callback, p.id, p.type, name, p.flags, context) == 0)
        break;
    }
    // The result is taken after the callbacks, so a failing answer still comes with the players
    // already reported.
    return answer("EnumPlayers");
  });
  method<U(U, U, U, U, U, U)>(kDpTable, 13, [this](GuestContext& c, U, U desc, U timeout, U callback, U context,
                                                    U flags) {
    calls["EnumSessions flags " + std::to_string(flags)]++;
    EnumRequest request{timeout, read_text(c.read32(desc + 52)), {}};
    // Eight words from offset 8 to 39 cover the two 16-byte guids, instance first and application
    // second.
    for (uint32_t at = 8; at < 40; at += 4) request.guids.push_back(c.read32(desc + at));
    enum_requests.push_back(request);
    for (const FakeSession& s : sessions) {
      std::vector<uint8_t> d(80, 0);
      put_le32(d, 0, 80);
      for (int i = 0; i < 16; ++i) d[8 + i] = static_cast<uint8_t>(s.guid_byte);
      put_le32(d, 40, s.max_players);
      put_le32(d, 44, s.players);
      put_le32(d, 48, fake_text(s.name));
      // A callback answering 0 ends the enumeration at once, and the time-out call below is then
      // not made.
      if (call_from_host<Stdcall, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>(c, callback, fake_bytes(d), 0, 0,
                                                                                   context) == 0)
        return answer("EnumSessions");
    }
    if (session_timeout) {
      const uint32_t time = fake_bytes({0, 0, 0, 0});
      // The time-out call has a null description and flag 1, unlike the session calls. With two
      // sessions and session_timeout set, a callback that keeps going is called three times. Its
      // answer to this last call is ignored.
      call_from_host<Stdcall, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>(c, callback, 0, time, 1, context);
    }
    return answer("EnumSessions");
  });
  method<U(U, U, U, U, U)>(kDpTable, 20, [this](GuestContext& c, U, U id, U data, U size, U) {
    // The layer is expected to offer exactly 30 bytes. Longer stored data fails without touching
    // the size, and an id absent from player_data is an invalid player; an entry with no bytes
    // succeeds with size 0.
    EXPECT_EQ(c.read32(size), 30u);
    auto it = player_data.find(id);
    if (it == player_data.end()) return kDpErrInvalidPlayer;
    if (it->second.size() > c.read32(size)) return kDpErrBufferTooSmallCode;
    copy_to_guest(c, data, it->second.data(), static_cast<uint32_t>(it->second.size()));
    c.write32(size, static_cast<uint32_t>(it->second.size()));
    return 0u;
  });
  method<U(U, U, U)>(kDpTable, 22, [this](GuestContext& c, U, U data, U size) {
    // The size question is counted and answered under its own name, so a test can fail it
    // separately from the call that fills the block. The null check comes first, so the offered
    // size is then not read.
    if (data == 0 || c.read32(size) < 80) {
      c.write32(size, 80);
      return answer("GetSessionDesc size", kDpErrBufferTooSmallCode);
    }
    if (const uint32_t failure = answer("GetSessionDesc"); failure != 0) return failure;
    guest_fill(c, data, 0, 80);
    c.write32(data, 80);
    c.write32(data + 4, session_desc_flags);
    return 0u;
  });
  method<U(U, U, U)>(kDpTable, 24, [this](GuestContext& c, U, U desc, U flags) {
    opened.push_back(flags);
    open_desc_flags = c.read32(desc + 4);
    open_max = c.read32(desc + 40);
    // Keeps the guest address of the password, not its text.
    open_password = c.read32(desc + 52);
    const uint32_t result = answer("Open");
    if (result == 0) {
      // Success writes back into the caller's description: instance guid bytes 0x10 to 0x1f, and
      // when joining (flags 1) also application guid bytes 0x20 to 0x2f and a maximum of 3
      // players. The values the caller passed were recorded above, before being overwritten.
      for (uint32_t i = 0; i < 16; ++i) c.write8(desc + 8 + i, static_cast<uint8_t>(0x10 + i));  // the instance
      if (flags == 1) {
        for (uint32_t i = 0; i < 16; ++i) c.write8(desc + 24 + i, static_cast<uint8_t>(0x20 + i));
        c.write32(desc + 40, 3);
      }
    }
    return result;
  });
  method<U(U, U, U, U, U, U)>(kDpTable, 25, [this](GuestContext& c, U, U from, U, U flags, U data, U size) {
    ++calls["Receive"];
    receive_rooms.push_back(c.read32(size));
    EXPECT_EQ(flags, 1u);
    if (queue.empty()) return kDpErrNoMessagesCode;
    const Incoming& m = queue.front();
    // The message stays at the front of the queue, so the layer can retry with a larger buffer. A
    // 538-byte message offered 256 bytes sets the size to 538 and fails; a second call with 538
    // delivers it. With claimed set, it fails on every try.
    if (m.claimed != 0 || m.bytes.size() > c.read32(size)) {
      c.write32(size, m.claimed != 0 ? m.claimed : static_cast<uint32_t>(m.bytes.size()));
      return kDpErrBufferTooSmallCode;
    }
    if (!m.bytes.empty()) copy_to_guest(c, data, m.bytes.data(), static_cast<uint32_t>(m.bytes.size()));
    c.write32(size, static_cast<uint32_t>(m.bytes.size()));
    c.write32(from, m.from);
    // Removed last, because m refers to the queue's own element.
    queue.pop_front();
    return 0u;
  });
  method<U(U, U, U, U, U, U)>(kDpTable, 26, [this](GuestContext& c, U, U from, U to, U flags, U data, U size) {
    Sent s{from, to, flags, size, std::vector<uint8_t>(size)};
    // Copies the bytes during the call, so the record survives the layer reusing its buffer.
    copy_from_guest(c, s.bytes.data(), data, size);
    sent.push_back(s);
    return answer("Send");
  });
  method<U(U, U, U)>(kDpTable, 31, [this](GuestContext& c, U, U desc, U) {
    set_desc_flags = c.read32(desc + 4);
    return answer("SetSessionDesc");
  });
}

void NetTest::fake_lobby() {
  // The lobby has its own object and table, but Connect hands out the same session object as
  // DirectPlayCreate.
  plant32(kLobbyObject, kLobbyTable);
  using U = uint32_t;
  plant32(kImports + 8, code<U(U, U, U, U, U)>([this](GuestContext& c, U, U out, U, U, U) {
            const uint32_t result = answer("DirectPlayLobbyCreateA");
            if (result == 0) c.write32(out, kLobbyObject);
            return result;
          }));
  method<U(U)>(kLobbyTable, 2, [this](GuestContext&, U) {
    // Counted apart from the session's "Release" and from references, which tracks the DirectPlay
    // object only.
    ++calls["Lobby Release"];
    return 0u;
  });
  method<U(U, U, U, U)>(kLobbyTable, 3, [this](GuestContext& c, U, U flags, U out, U last) {
    connect_args.emplace_back(flags, last);
    const uint32_t result = answer("Connect");
    if (result == 0) {
      c.write32(out, kDpObject);
      ++references;
    }
    return result;
  });
  // The connection: DPLCONNECTION, its session description and player name.
  method<U(U, U, U, U)>(kLobbyTable, 8, [this](GuestContext& c, U, U, U data, U size) {
    constexpr uint32_t kNeeded = 40 + 80 + 16 + 64;
    // By default the program was not started from a lobby. To play a lobby start, a test queues
    // the too-small code and then 0: the first call reports connection_needed, the second fills
    // the block.
    const uint32_t result = answer("GetConnectionSettings", kDpErrNotLobbiedCode);
    if (result == kDpErrBufferTooSmallCode) c.write32(size, connection_needed);
    if (result != 0 || data == 0) return data == 0 ? result : result;
    if (c.read32(size) < kNeeded) return kDpErrBufferTooSmallCode;  // settings that do not fit
    // The parts lie back to back in the caller's buffer and point to each other by guest address.
    // With data at 0x1000, the description is at 0x1028, the name at 0x1078, its text at 0x1088
    // and the end at 0x10c8, which is 200 bytes.
    const uint32_t desc = data + 40, name = desc + 80, text = name + 16;
    guest_fill(c, data, 0, kNeeded);
    c.write32(data, 40);
    c.write32(data + 4, lobby_connection_flags);
    c.write32(data + 8, desc);
    // An empty lobby_player leaves the connection without a name pointer, though the name part is
    // still written behind it.
    c.write32(data + 12, lobby_player.empty() ? 0 : name);
    c.write32(desc, 80);
    c.write32(desc + 4, 0x1234);
    // These guid patterns differ from the ones Open writes, so a test can see which of the two a
    // value came from.
    for (uint32_t i = 0; i < 16; ++i) c.write8(desc + 8 + i, static_cast<uint8_t>(0x40 + i));
    for (uint32_t i = 0; i < 16; ++i) c.write8(desc + 24 + i, static_cast<uint8_t>(0x60 + i));
    c.write32(desc + 40, 8);
    c.write32(name, 16);
    c.write32(name + 8, text);
    // At most 63 characters, so the closing zero still fits in the 64 bytes counted for the text.
    plant_cstr(text, lobby_player.substr(0, 63));
    return 0u;
  });
  method<U(U, U, U, U)>(kLobbyTable, 12, [this](GuestContext&, U, U, U, U conn) {
    // Only the address of the settings is kept; a test that wants their contents reads guest
    // memory there.
    set_connection = conn;
    return answer("SetConnectionSettings");
  });
}

}  // namespace game::exe::test
