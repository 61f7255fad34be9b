// What DirectPlay hands the network layer's receive: game messages of other
// machines and system messages whose names and player data come from them.
// The input is a run of entries, each a control byte (bit 0: a system
// message, else a game message; the rest picks the sender's player id), a
// 16-bit size and that many bytes. Whatever they hold, the layer writes
// nothing outside the caller's 538-byte record, keeps a game message only
// whole and from the slot its sender word names, and leaves every text of
// the record and of the player table ended within its field.
#include <algorithm>

#include "fuzz_target.h"
#include "little_endian.h"
#include "net/net_test.h"

namespace recomp::fuzz {
namespace {

using namespace game::exe;
using namespace game::exe::test;

constexpr uint32_t kRecord = 0x08100000u;
constexpr uint32_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xa5;
constexpr size_t kMaxMessage = 800;

struct Guest : NetTest {
  Guest() {
    open_session();
    plant32(kNetRole, 1);
    plant32(kLocalNetSlot, 0);
    players = {{0x100, 1, "Ann", "0 host", 8},
               {0x101, 1, "Bob", "1 guest", 16},
               {0x102, 1, "Cid", "2 guest", 16},
               {0x103, 1, "Dee", "3 guest", 16},
               {0x104, 1, "Eve", "4 guest", 16}};
    RefreshNetPlayers(ctx);
  }
  void TestBody() override {}
  using NetTest::call;
  using NetTest::ctx;
  using NetTest::forget_fake_calls;
  using NetTest::queue;
  using NetTest::sent;
};

Guest& guest() {
  static Guest g;
  return g;
}

bool ended_within(GuestContext& ctx, uint32_t at, uint32_t field) {
  return read_guest_bytes_until_nul(ctx, at, field).size() < field;
}

using recomp::testkit::put_le16;
using recomp::testkit::put_le32;

std::string entry(uint8_t control, const std::string& bytes) {
  std::string e(3, '\0');
  e[0] = static_cast<char>(control);
  put_le16(e, 1, static_cast<uint32_t>(bytes.size()));
  return e + bytes;
}

}  // namespace

std::vector<std::string> seeds() {
  std::string game(kNetMessageSize, 'g');
  game[0] = 4;
  game[kNetMessageSender] = 1;
  game[kNetMessageSender + 1] = 0;
  std::string destroy(52, '\0');
  put_le32(destroy, 0, 5);
  put_le32(destroy, 4, 1);
  put_le32(destroy, 8, 0x103);
  put_le32(destroy, 36, 0x08100400u);  // a name somewhere in memory
  std::string create(48, '\0');
  put_le32(create, 0, 3);
  put_le32(create, 4, 1);
  put_le32(create, 8, 0x101);
  put_le32(create, 16, 0x08100300u);
  put_le32(create, 20, 29);
  std::string group(12, '\0');
  put_le32(group, 0, 33);
  put_le32(group, 8, 0x102);
  return {entry(2, game) + entry(4, game) + entry(2, game.substr(0, 100)),
          entry(1, destroy) + entry(1, create) + entry(1, group),
          entry(2, game + "overlong") + entry(1, std::string(3, '\x31')) + entry(6, std::string())};
}

}  // namespace recomp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace recomp::fuzz;
  using namespace game::exe;
  if (size > 16 * (kMaxMessage + 3)) return 0;
  Guest& g = guest();
  recomp::GuestContext& ctx = g.ctx;
  // Texts that system messages may point at: one long name, some player data.
  ctx.write8(0x08100400u + 600, 0);
  recomp::guest_fill(ctx, 0x08100400u, 'n', 600);
  for (uint32_t i = 0; i < 29; ++i) ctx.write8(0x08100300u + i, static_cast<uint8_t>(i == 0 ? 150 : 'v'));
  g.queue.clear();
  g.sent.clear();
  g.forget_fake_calls();
  size_t at = 0;
  while (at + 3 <= size) {
    const uint8_t control = data[at];
    const size_t length = std::min<size_t>(data[at + 1] | data[at + 2] << 8, kMaxMessage);
    at += 3;
    const size_t take = std::min(length, size - at);
    game::exe::test::Incoming m{(control & 1) ? 0u : 0x100u + (control >> 1) % 7u,
                                std::vector<uint8_t>(data + at, data + at + take)};
    at += take;
    g.queue.push_back(m);
  }
  while (!g.queue.empty()) {
    recomp::guest_fill(ctx, kRecord - kGuard, kGuardByte, kNetMessageSize + 2 * kGuard);
    const size_t waiting = g.queue.size();
    const uint32_t from = g.queue.front().from;
    const size_t length = g.queue.front().bytes.size();
    const int32_t taken = g.call(ReceiveNetMessages, kRecord);
    FUZZ_CHECK(g.queue.size() < waiting);  // nothing stays stuck at the head
    for (uint32_t i = 0; i < kGuard; ++i) {
      FUZZ_CHECK(ctx.read8(kRecord - kGuard + i) == kGuardByte);
      FUZZ_CHECK(ctx.read8(kRecord + kNetMessageSize + i) == kGuardByte);
    }
    if (taken != 0 && from != 0) {
      FUZZ_CHECK(length == kNetMessageSize);
      const uint16_t sender = ctx.read16(kRecord + kNetMessageSender);
      FUZZ_CHECK(sender < 5 && ctx.read32(game::exe::test::kPlayers + kNetPlayerRecordSize * sender + kNetPlayerId) == from);
    }
    if (taken != 0 && from == 0)
      FUZZ_CHECK(read_guest_bytes_until_nul(ctx, kRecord + kNetMessageEventText, kNetMessageEventTextSize).size() <
                 kNetMessageEventTextSize);
    if (taken == 0) FUZZ_CHECK(ctx.read8(kRecord) == kGuardByte);
    for (int32_t s = 0; s < kNetPlayerSlots; ++s) {
      const uint32_t r = game::exe::test::kPlayers + kNetPlayerRecordSize * static_cast<uint32_t>(s);
      FUZZ_CHECK(ended_within(ctx, r + kNetPlayerVersionText, kNetVersionField));
      FUZZ_CHECK(ended_within(ctx, r + kNetPlayerShortName, kNetNameField));
    }
  }
  return 0;
}
