#include <string>
#include <vector>

#include "net/net_test.h"

namespace game::exe::test {
namespace {

// DirectPlay's "buffer too small" result. For the size query this is the success case, because it
// comes with the number of bytes needed.
constexpr uint32_t kBufferTooSmall = 0x8877001eu;

using NetLobby = NetTest;

TEST_F(NetLobby, AnOrdinaryStartIsNotLobbyLaunched) {
  // A stale flag from an earlier launch is planted so the check has to clear it. The return value
  // 1 means the check completed, not that a lobby started the game.
  plant32(kLobbyLaunched, 1);
  EXPECT_EQ(call(CheckLobbyLaunch), 1);
  EXPECT_EQ(ctx.read32(kLobbyLaunched), 0u);
  EXPECT_EQ(ctx.read32(kLobby), kLobbyObject);
  EXPECT_EQ(calls["GetConnectionSettings"], 1);
  EXPECT_EQ(blocks_allocated, 0);
  EXPECT_EQ(call(IsLobbyLaunched), 0);
}

TEST_F(NetLobby, EachLobbyCallIsTriedTwentyTimes) {
  // One scripted failure answers all twenty tries. Running out of them returns 0 and leaves an
  // error text.
  answers["DirectPlayLobbyCreateA"] = {kDpErrGeneric};
  EXPECT_EQ(call(CheckLobbyLaunch), 0);
  EXPECT_EQ(calls["DirectPlayLobbyCreateA"], 20);
  EXPECT_EQ(read_text(kErrorText), "R2");

  // DP_OK to the size query is a failed try too.
  answers["DirectPlayLobbyCreateA"] = {0};
  answers["GetConnectionSettings"] = {0};
  EXPECT_EQ(call(CheckLobbyLaunch), 0);
  EXPECT_EQ(calls["GetConnectionSettings"], 20);
  EXPECT_EQ(read_text(kErrorText), "general");

  // Nineteen failures and then the size: the launch goes on.
  calls.clear();
  // The size arrives on the twentieth and last permitted try, and reading the settings takes one
  // more call, which makes 21. The counts were cleared first, or the earlier 20 would be included.
  std::deque<uint32_t> tries(19, kDpErrGeneric);
  tries.push_back(kBufferTooSmall);
  tries.push_back(0);
  answers["GetConnectionSettings"] = tries;
  EXPECT_EQ(call(CheckLobbyLaunch), 1);
  EXPECT_EQ(calls["GetConnectionSettings"], 21);
  EXPECT_EQ(ctx.read32(kLobbyLaunched), 1u);
}

TEST_F(NetLobby, ALobbyLaunchStoresTheAdjustedSettings) {
  answers["GetConnectionSettings"] = {kBufferTooSmall, 0};
  EXPECT_EQ(call(CheckLobbyLaunch), 1);
  EXPECT_EQ(call(IsLobbyLaunched), 1);
  const uint32_t conn = ctx.read32(kConnSettings);
  // The block written back to DirectPlay is the same one kept in kConnSettings, not a copy.
  EXPECT_EQ(set_connection, conn);
  // In DirectPlay's layouts, offset 8 of the connection points to the session description. There,
  // offset 4 holds the flags, with 0x44 being host migration plus keep-alive, offset 40 the player
  // limit and offset 52 the password.
  const uint32_t desc = ctx.read32(conn + 8);
  EXPECT_EQ(ctx.read32(desc + 4), 0x44u);
  EXPECT_EQ(ctx.read32(desc + 40), 4u);
  EXPECT_EQ(read_text(ctx.read32(desc + 52)), "secret");
  EXPECT_EQ(blocks_allocated, 1);
  EXPECT_EQ(blocks_freed, 0);

  // The block lives until the shutdown, which frees it once.
  plant32(kLobbyDp, 0);
  // The second shutdown has to find nothing left: both the block and the lobby object are given up
  // once, and the lobby pointer is zero afterwards.
  call(ShutdownNetwork);
  call(ShutdownNetwork);
  EXPECT_EQ(blocks_freed, 1);
  EXPECT_EQ(calls["Lobby Release"], 1);
  EXPECT_EQ(ctx.read32(kLobby), 0u);
}

TEST_F(NetLobby, TheSettingsBlockTakesSixteenBytesAtLeast) {
  // A needed size of 15 is refused before any allocation, while 16 gets a block. Neither counts as
  // a launch here.
  for (const auto& [needed, allocated] : {std::pair{15u, 0}, {16u, 1}}) {
    SCOPED_TRACE(needed);
    connection_needed = needed;
    blocks_allocated = 0;
    answers["GetConnectionSettings"] = {kBufferTooSmall, 0};
    EXPECT_EQ(call(CheckLobbyLaunch), 0);
    EXPECT_EQ(blocks_allocated, allocated);
    EXPECT_EQ(ctx.read32(kLobbyLaunched), 0u);
  }
}

// A size a failed try leaves is not offered again: the query asks with 0,
// and each read offers the block's own size.
TEST_F(NetLobby, EachSettingsTryOffersTheSizeOfTheFirst) {
  std::vector<uint32_t> offered;
  // Slot 8 of the lobby's method table is GetConnectionSettings. The first query fails but leaves
  // 99, the second reports 200, and then each read is refused with 4096. The offers are therefore
  // 0, 0 and twenty times 200; passing on 4096 would claim more room than the block has.
  method<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>(
      kLobbyTable, 8, [&](GuestContext& c, uint32_t, uint32_t, uint32_t data, uint32_t size) {
        offered.push_back(c.read32(size));
        if (data == 0 && offered.size() == 1) {
          c.write32(size, 99);
          return kDpErrGeneric;
        }
        c.write32(size, data == 0 ? 200u : 4096u);  // settings that grew since the query
        return kBufferTooSmall;
      });
  EXPECT_EQ(call(CheckLobbyLaunch), 0);
  std::vector<uint32_t> expected{0, 0};
  expected.insert(expected.end(), 20, 200u);
  EXPECT_EQ(offered, expected);
  EXPECT_EQ(blocks_freed, 1);
}

TEST_F(NetLobby, AFailedSettingsWriteFreesTheBlock) {
  answers["GetConnectionSettings"] = {kBufferTooSmall, 0};
  answers["SetConnectionSettings"] = {kDpErrGeneric};
  EXPECT_EQ(call(CheckLobbyLaunch), 0);
  EXPECT_EQ(calls["SetConnectionSettings"], 20);
  EXPECT_EQ(blocks_freed, 1);
  EXPECT_EQ(ctx.read32(kConnSettings), 0u);

  // Now the read fails rather than the write, and the block already allocated must be freed on
  // this path too, bringing the count to 2.
  answers["GetConnectionSettings"] = {kBufferTooSmall, kDpErrGeneric};
  EXPECT_EQ(call(CheckLobbyLaunch), 0);
  EXPECT_EQ(blocks_freed, 2);
  EXPECT_EQ(ctx.read32(kLobbyLaunched), 0u);
}

class NetLobbyConnect : public NetLobby {
 protected:
  // Runs the launch that ConnectFromLobby depends on. The application GUID is planted as bytes
  // 0x60 to 0x6f, so its first byte in memory is 0x60, which a test can find again in the session
  // record.
  int32_t launch_and_connect() {
    answers["GetConnectionSettings"] = {kBufferTooSmall, 0};
    EXPECT_EQ(call(CheckLobbyLaunch), 1);
    plant_dwords(kApplicationGuid, {0x63626160, 0x67666564, 0x6b6a6968, 0x6f6e6d6c});
    return call(ConnectFromLobby);
  }
};

TEST_F(NetLobbyConnect, TheHostOfALobbySessionCreatesTheServerPlayer) {
  lobby_player = "A-very-long-lobby-name";
  EXPECT_EQ(launch_and_connect(), 1);
  EXPECT_EQ(registry_writes, (std::vector<uint32_t>{0}));
  EXPECT_EQ(ctx.read32(kNetRole), 1u);
  EXPECT_EQ(ctx.read32(kSession), kDpObject);
  // The interface that Connect returns is only an intermediate: once kSession holds the queried
  // one, it is released, leaving a single reference.
  EXPECT_EQ(ctx.read32(kLobbyDp), 0u);
  EXPECT_EQ(references, 1);
  EXPECT_EQ(read_text(kSessionRecord + kSessionRecordName), "A-very-long-lob");
  // Names are cut to 15 characters, in the session record and for the created player alike.
  EXPECT_EQ(created_short, "A-very-long-lob");
  EXPECT_EQ(created_flags, 0x100u);
  EXPECT_EQ(ctx.read32(kSessionRecord + kSessionRecordMaxPlayers), 4u);
  EXPECT_EQ(ctx.read32(kSessionRecord + kSessionRecordOpen), 1u);
  EXPECT_EQ(ctx.read32(kSessionRecord + kSessionRecordOpen2), 1u);
  EXPECT_EQ(connect_args, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}}));
  EXPECT_EQ(ctx.read8(kSessionRecord + kSessionRecordInstance), 0x40);
  EXPECT_EQ(ctx.read8(kSessionRecord + kSessionRecordApplication), 0x60);
  EXPECT_EQ(ctx.read32(kLocalNetSlot), 0u);
}

TEST_F(NetLobbyConnect, AJoinerWithoutANameCreatesAPlainPlayer) {
  // Flag 1 is DirectPlay's request to join a session, which gives role 2 instead of the host's 1
  // and a player without the server flag 0x100.
  lobby_connection_flags = 1;
  lobby_player = "";
  EXPECT_EQ(launch_and_connect(), 1);
  EXPECT_EQ(ctx.read32(kNetRole), 2u);
  EXPECT_EQ(created_short, "");
  EXPECT_EQ(created_flags, 0u);
}

TEST_F(NetLobbyConnect, FailuresOfTheConnection) {
  answers["Connect"] = {kDpErrGeneric};
  EXPECT_EQ(launch_and_connect(), 0);
  EXPECT_EQ(calls["Connect"], 20);
  answers["Connect"] = {0};
  // Connecting now succeeds, but the wanted interface is refused on each try. Both session
  // pointers must end at zero, so no half-open session remains.
  answers["QueryInterface"] = {0x80004002u};
  EXPECT_EQ(launch_and_connect(), 0);
  EXPECT_EQ(calls["QueryInterface"], 20);
  EXPECT_EQ(ctx.read32(kLobbyDp), 0u);
  EXPECT_EQ(ctx.read32(kSession), 0u);
  answers["QueryInterface"] = {0};
  answers["CreatePlayer"] = {0x8877003cu};
  EXPECT_EQ(launch_and_connect(), 0);
}

TEST_F(NetLobby, WithoutALobbyLaunchThereIsNothingToConnect) {
  EXPECT_EQ(call(CheckLobbyLaunch), 1);
  EXPECT_EQ(call(ConnectFromLobby), 0);
  EXPECT_EQ(calls["Connect"], 0);
}

}  // namespace
}  // namespace game::exe::test
