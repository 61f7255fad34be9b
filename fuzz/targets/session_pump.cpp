// Messages of the other games of a session as the session screen's pump takes
// them on the player page: chat lines, joins and leaves, and the notices
// before a game starts. Each 538-byte piece of the input is one message; its
// byte 1 picks whether this game hosts or joined, and the sender word picks
// the player it comes from. Whatever they hold, chat lines stay within their
// bank text, a mission name taken from a set-up is a bare file name of at
// most 260 characters, and a start number outside 1..20 starts nothing.
#include <algorithm>

#include "exe/players/players.h"
#include "fuzz_target.h"
#include "little_endian.h"
#include "session/session_test.h"

namespace recomp::fuzz {
namespace {

using namespace game::exe;
using namespace game::exe::test;

struct Guest : LobbyTest {
  Guest() {
    open_session();
    plant32(kLocalNetSlot, 1);
    for (int32_t s = 0; s < 5; ++s) join(s, 0x100u + static_cast<uint32_t>(s), "P" + std::to_string(s));
    SetStartNumber.install([](GuestContext&, int32_t n) {
      FUZZ_CHECK(n >= 1 && n <= 20);
      return n;
    });
    set_global(&LobbyImageData::page, kLobbyPlayerPage);
  }
  void TestBody() override {}
  using LobbyTest::bank;
  using LobbyTest::calls;
  using LobbyTest::ctx;
  using LobbyTest::mission_exists;
  using LobbyTest::queue;
  using LobbyTest::role;
  using LobbyTest::sent;
  using LobbyTest::forget_fake_calls;
};

Guest& guest() {
  static Guest g;
  return g;
}

std::string message(uint16_t kind, uint16_t code, uint16_t sender, uint8_t role, std::string payload = {},
                    size_t at = 8) {
  std::string m(kNetMessageSize, '\0');
  m[0] = static_cast<char>(kind);
  m[1] = static_cast<char>(role);
  recomp::testkit::put_le16(m, 6, code);
  std::copy(payload.begin(), payload.begin() + static_cast<long>(std::min(payload.size(), kNetMessageSize - at)),
            m.begin() + static_cast<long>(at));
  m[kNetMessageSender] = static_cast<char>(sender);
  return m;
}

}  // namespace

std::vector<std::string> seeds() {
  return {message(1, 0, 2, 2, std::string(600, 'x'), 6),
          message(4, 22, 0, 2, std::string(300, 'm'), 48) + message(4, 22, 0, 2, "..\\m01", 48),
          message(4, 22, 0, 2, "C:x", 48) + message(4, 26, 2, 1),
          message(4, 21, 0, 2, std::string("\x07\0\0\0", 4)) + message(4, 21, 0, 2, std::string("\x15\0\0\0", 4)),
          message(4, 25, 3, 1, std::string("\x95\0\0\0", 4)) + message(4, 27, 3, 1) + message(4, 1, 9, 1),
          message(3, 0, 0, 1) + message(4, 23, 0, 2) + message(4, 24, 4, 1)};
}

}  // namespace recomp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace recomp::fuzz;
  using namespace game::exe;
  if (size == 0 || size > 16 * kNetMessageSize) return 0;
  Guest& g = guest();
  recomp::GuestContext& ctx = g.ctx;
  for (size_t at = 0; at < size; at += kNetMessageSize) {
    std::vector<uint8_t> m(kNetMessageSize, 0);
    std::copy(data + at, data + std::min(size, at + kNetMessageSize), m.begin());
    g.role = 1 + (m[1] & 1);
    ctx.write32(kNetRole, static_cast<uint32_t>(g.role));
    g.mission_exists = m[2] & 1;
    const uint16_t sender = static_cast<uint16_t>(m[kNetMessageSender] % 5);
    m[kNetMessageSender] = static_cast<uint8_t>(sender);
    m[kNetMessageSender + 1] = 0;
    g.queue.clear();
    g.queue.push_back({0x100u + sender, m});
    g.calls.clear();
    g.sent.clear();
    g.forget_fake_calls();
    ctx.write8(kMissionBuffer, 0);
    PollLobbyNetwork(ctx);
    for (const auto& [n, text] : g.bank) FUZZ_CHECK(text.size() < kNetMessageReceived - kChatText);
    const std::string mission = read_guest_bytes_until_nul(ctx, kMissionBuffer, 1024);
    FUZZ_CHECK(mission.size() <= kMissionNameLongest);
    FUZZ_CHECK(mission.find_first_of(":\\/") == std::string::npos && mission.find("..") == std::string::npos);
    ctx.write32(lobby_image_data().pending_action, 0);
  }
  return 0;
}
