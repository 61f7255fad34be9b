// DirectPlay's exported functions, which the game touches but never relies
// on. Every multiplayer start fails cleanly: the session functions report
// failure and the lobby says the game was not started by a lobby.
#include <string_view>
#include <unordered_map>

#include "com/com.h"
#include "cpu/routine.h"
#include "loader/imports.h"

namespace recomp {
namespace {

constexpr uint32_t kEFail = 0x80004005u;
constexpr uint32_t kDpOk = 0;
constexpr uint32_t kDpErrNotLobbied = 0x8877042Eu;
constexpr uint32_t kLobbySlots = 16;

// ------------------------------------------------------------ DirectPlay

uint32_t DirectPlayLobbyCreateA(GuestContext& ctx, uint32_t /*lpGUIDDSP*/, uint32_t lplpDPL, uint32_t /*lpUnk*/,
                                uint32_t /*lpData*/, uint32_t /*dwDataSize*/) {
  const uint32_t table = build_com_vtable(ctx, "IDirectPlayLobby", kLobbySlots,
                                          {
                                              {0x04, 1, constant_answer<1, 1>},  // AddRef
                                              {0x08, 1, constant_answer<1, 0>},  // Release: nothing freed
                                              // GetConnectionSettings: the game was not started by a lobby
                                              {0x20, 4, constant_answer<4, kDpErrNotLobbied>},
                                          });
  ctx.write32(lplpDPL, new_com_object(ctx, table));
  return kDpOk;
}

}  // namespace

GuestFn dplayx_resolve(std::string_view name) {
  static const ExportTable table = {
      {"#1", constant_answer<3, kEFail>},  // DirectPlayCreate: writes nothing
      {"#2", constant_answer<2, kEFail>},  // DirectPlayEnumerateA: the callback is never called
      {"#4", emulated<Stdcall, DirectPlayLobbyCreateA>},
  };
  return find_export(table, name);
}

}  // namespace recomp
