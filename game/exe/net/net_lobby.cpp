// The lobby launch: whether a DirectPlay lobby started the game, its
// connection settings, and the connection and local player it asks for.
#include "exe/net/net_internal.h"
#include "exe/shell/memory_blocks.h"

namespace game::exe {

using namespace net;

namespace {

constexpr int32_t kLobbyTries = 20;

// Frees the held connection block (a failure is only logged). The word that
// holds it is cleared so that nothing reaches the freed block afterwards:
// ConnectFromLobby and the network's shut-down test it.
void free_connection(GuestContext& ctx) {
  const uint32_t held = image_word(net_image_data().connection_settings);
  if (FreeMemBlock(ctx, ctx.read_i32(image_word(net_image_data().connection_block))) == 0)
    debug_log(ctx, "connection block not freed");
  ctx.write32(held, 0);
}

// Runs `call` until it succeeds or has failed kLobbyTries times; every failure
// leaves its result text.
template <class F>
bool with_tries(GuestContext& ctx, F call) {
  for (int32_t n = 0; n < kLobbyTries; ++n) {
    const uint32_t result = call();
    if (!failed(result)) return true;
    report(ctx, result);
  }
  return false;
}

}  // namespace

GUEST_BODY(CheckLobbyLaunch)(GuestContext& ctx) {
  ctx.write32(kLobbyLaunched, 0);
  const uint32_t lobby_global = image_word(net_image_data().lobby_object);
  const uint32_t create = ctx.read32(image_word(net_image_data().lobby_create_slot));
  using CreateFn = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
  if (!with_tries(ctx, [&] { return call_guest<Stdcall, CreateFn>(ctx, create, 0, lobby_global, 0, 0, 0); }))
    return 0;
  const uint32_t lobby = ctx.read32(lobby_global);

  using SettingsFn = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t);
  GuestFrame frame(ctx);
  const uint32_t size = frame.alloc(4);
  const uint32_t index = frame.alloc(4);
  bool sized = false;
  for (int32_t n = 0; n < kLobbyTries && !sized; ++n) {
    // Every try asks as the first does: a size a failed try left would make
    // the next one a query with a size and no buffer, another call.
    ctx.write32(size, 0);
    const uint32_t result = call_virtual<SettingsFn, Stdcall>(ctx, lobby, kLobbyGetConnectionSettings, 0, 0, size);
    if (result == kDpErrNotLobbied) return 1;  // an ordinary start
    if (result == kDpErrBufferTooSmall) {
      sized = true;
    } else {
      report(ctx, result);
    }
  }
  if (!sized) return 0;

  // The size is the lobby's word: a block smaller than the connection
  // record would have its session description read from past its end.
  const uint32_t block_size = ctx.read32(size);
  if (block_size < kConnectionMinimum ||
      AllocMemBlock(ctx, index, block_size,
                    image_word(net_image_data().connection_block_name)) == 0) {
    debug_log(ctx, "connection block not allocated");
    return 0;
  }
  const uint32_t block = GetMemBlockPtr(ctx, ctx.read_i32(index));
  // The block comes from malloc: a lobby that writes less than the record
  // leaves zeros in it, not stale bytes, so the session description below
  // is a null (refused) rather than a stray pointer.
  guest_fill(ctx, block, 0, block_size);
  ctx.write32(image_word(net_image_data().connection_block), ctx.read32(index));
  ctx.write32(image_word(net_image_data().connection_settings), block);
  const bool taken = with_tries(ctx, [&] {
    // A failed try may have raised the size to what the lobby needs now;
    // the block holds only block_size bytes, so that is what each try
    // offers, and the lobby cannot write past its end.
    ctx.write32(size, block_size);
    return call_virtual<SettingsFn, Stdcall>(ctx, lobby, kLobbyGetConnectionSettings, 0, block, size);
  });
  // A connection without a session description would have the flags, the
  // player count and the password written at guest address 0: it fails like
  // settings that could not be read.
  const uint32_t desc = taken ? ctx.read32(block + kConnectionSessionDesc) : 0;
  if (desc == 0) {
    free_connection(ctx);
    return 0;
  }

  ctx.write32(kLobbyLaunched, 1);
  ctx.write32(desc + kDescFlags, kSessionKeepAliveMigrateHost);
  ctx.write32(desc + kDescMaxPlayers, 4);
  ctx.write32(desc + kDescPassword, image_word(net_image_data().session_password));
  if (with_tries(ctx, [&] {
        return call_virtual<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t), Stdcall>(
            ctx, lobby, kLobbySetConnectionSettings, 0, 0, block);
      }))
    return 1;
  free_connection(ctx);
  return 0;
}

GUEST_BODY(ConnectFromLobby)(GuestContext& ctx) {
  write_running_flag(ctx, 0);
  const uint32_t lobby = ctx.read32(image_word(net_image_data().lobby_object));
  const uint32_t connection = ctx.read32(image_word(net_image_data().connection_settings));
  // Only a lobby launch holds the lobby and its settings; without them the
  // connection would be asked of a null object and read from a null record.
  if (lobby == 0 || connection == 0) return 0;
  const uint32_t lobby_dp = image_word(net_image_data().lobby_direct_play);
  using ConnectFn = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t);
  if (!with_tries(ctx, [&] { return call_virtual<ConnectFn, Stdcall>(ctx, lobby, kLobbyConnect, 0, lobby_dp, 0); }))
    return 0;

  const uint32_t session_global = image_word(net_image_data().direct_play_session);
  const uint32_t iid = image_word(net_image_data().interface_id);
  const bool queried = with_tries(ctx, [&] {
    return call_virtual<uint32_t(uint32_t, uint32_t, uint32_t), Stdcall>(ctx, ctx.read32(lobby_dp), kQueryInterface,
                                                                         iid, session_global);
  });
  call_virtual<uint32_t(uint32_t), Stdcall>(ctx, ctx.read32(lobby_dp), kRelease);
  ctx.write32(lobby_dp, 0);
  if (!queried) {
    // A failed query gives no interface: whatever the object left in the
    // word would otherwise be released by the network's shut-down.
    ctx.write32(session_global, 0);
    return 0;
  }

  const uint32_t desc = ctx.read32(connection + kConnectionSessionDesc);
  const uint32_t record = image_word(net_image_data().session_record);
  ctx.write32(record + kSessionRecordOpen, 1);
  ctx.write32(record + kSessionRecordOpen2, 1);
  ctx.write32(record + kSessionRecordMaxPlayers, ctx.read32(desc + kDescMaxPlayers));
  guest_copy(ctx, record + kSessionRecordInstance, desc + kDescInstance, 16);
  guest_copy(ctx, record + kSessionRecordApplication, desc + kDescApplication, 16);
  const uint32_t player_name = ctx.read32(connection + kConnectionPlayerName);
  copy_text(ctx, record + kSessionRecordName, player_name != 0 ? ctx.read32(player_name + kNameShort) : 0,
            kLobbyNameLength + 1);
  ctx.write32(kNetRole, ctx.read32(connection + kConnectionFlags) == kConnectionCreateSession ? kNetRoleHost
                                                                                             : kNetRoleJoined);
  return CreateLocalNetPlayer(ctx, record + kSessionRecordName) != 0 ? 1 : 0;
}

}  // namespace game::exe
