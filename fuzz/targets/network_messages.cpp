// Messages from other machines of a network game, as the status pump of the
// in-game screens and the order replay of the turn screen take them: each
// 538-byte piece of the input is one received message. Whatever they hold,
// no sender slot looks up a player outside the four the session binds, the
// chat lines stay within their fields, and the sound is on again afterwards.
#include <algorithm>

#include "exe/common/kernel_imports.h"
#include "exe/display/message_lines.h"
#include "exe/map/map.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/screens/ingame_controls.h"
#include "exe/shell/sound.h"
#include "exe/turns/turns.h"
#include "exe/units/unit_sounds.h"
#include "exe/units/units.h"
#include "fuzz_target.h"
#include "little_endian.h"
#include "turns/turns_test.h"

namespace recomp::fuzz {
namespace {

using namespace game::exe;

constexpr uint32_t kTimeImport = 0x08400100u;
constexpr uint32_t kSleepImport = 0x08400200u;
constexpr uint32_t kUnitTable = 0x08200000u;

struct Guest : game::exe::test::TurnsTest {
  Guest() {
    plant_dwords(kPumpCodeTable, {0x481100, 0x481200, 0x481300, 0x481400, 0x481180, 0x481450, 0x481460});
    const uint8_t pump[18] = {0, 3, 6, 6, 6, 1, 2, 4, 6, 6, 6, 6, 6, 6, 6, 6, 6, 5};
    for (uint32_t i = 0; i < 18; ++i) plant8(kPumpCodeBytes + i, pump[i]);
    plant_dwords(kNetOrderCodeTable, {0x47e86e, 0x47e7a0, 0x47e7e6, 0x47e86e, 0x47e049, 0x47e86e, 0x47e1a4,
                                      0x47df49, 0x47e83b, 0x47e335, 0x47e516, 0x47e63d, 0x47e6b8, 0x47e499,
                                      0x47e3f3, 0x47e728, 0x47e86e, 0x47e2bb, 0x47e24b});
    // The import slots hold addresses that the game code calls through, so each is pointed at a
    // fake. Both kernel functions take one 4-byte argument that the callee removes, hence pops(4);
    // without it the guest stack would drift with every call.
    plant32(kGetLocalTimeSlot, kTimeImport);
    fake(kTimeImport).pops(4);
    plant32(kSleepSlot, kSleepImport);
    fake(kSleepImport).pops(4);
    stand_in(GetPlayerOfNetSlot, [](GuestContext&, uint32_t slot) {
      FUZZ_CHECK(slot < 4);
      return static_cast<int32_t>(slot);
    });
    // Every call delivers the current piece, read through this at call time, so the loop below
    // only has to refill message. Its fixed size of kNetMessageSize keeps the copy inside the
    // vector.
    stand_in(ReceiveNetMessages, [this](GuestContext& c, uint32_t record) {
      copy_to_guest(c, record, message.data(), kNetMessageSize);
      return 1;
    });
    stand_in(GetUnitTableBase, [](GuestContext&) { return kUnitTable; });
    stand_in(GetMapCell, [](GuestContext&, uint32_t, uint32_t) { return 0u; });
    stand_in(GetTurnCounter, [this](GuestContext&) { return round; });
    // Gives 0, 1 or 2 by column, so the input's coordinates decide whether a cell counts as in
    // view.
    stand_in(IsCellInLocalView, [this](GuestContext&, uint32_t x, uint32_t) { return static_cast<int32_t>(x % 3); });
    for (uint32_t a : {RemoveAllUnitsOfPlayer.address, AddMessageLine.address, DisableOrderPanel.address,
                       FlagLocalPlayerWithoutUnits.address, FollowRemoteCamera.address, FollowRemoteCamera2.address,
                       RestoreNetCamera.address, SetPlayerStatus.address, LoadTurnPictures.address,
                       PlaySoundSlot.address, IsLobbyLaunched.address, IsMultiSideGame.address,
                       CountActivePlayers.address, EvaluatePlayerStatus.address, GetCurrentPlayer.address})
      fake(a).returns(0);
    // The result of each order comes from the input: the lowest bit of the message's last byte,
    // 537 of 0 to 537, so both outcomes can be reached.
    for (uint32_t a : {IssueRemoveOrder.address, IssuePlaceOrder.address, IssueMoveOrder.address,
                       IssueOrder3.address, IssueSpecialOrder.address, IssueAttackOrder.address,
                       IssueSelectOrder.address, IssueDeselectOrder.address, IssueFacingOrder.address,
                       BeginNextTurn.address})
      fake(a).does([this](GuestContext& c) { c.eax = message[537] & 1; });
    // Planted once and not again between pieces or inputs, so the sound check after each piece
    // also shows that the state was put back.
    plant8(kSoundState, 1);
  }
  void TestBody() override {}
  using TurnsTest::call;
  using TurnsTest::ctx;
  using TurnsTest::forget_fake_calls;

  std::vector<uint8_t> message = std::vector<uint8_t>(kNetMessageSize);
  uint8_t round = 1;
};

// Built on the first call and kept for the process, so guest memory carries over from one input to
// the next.
Guest& guest() {
  static Guest g;
  return g;
}

// Builds one full-size message, zero where nothing is set. Kind and sender are cut to their low
// byte, so a sender of 65535 is stored as 255.
std::string message(uint16_t kind, uint16_t code, uint16_t sender, std::string payload = {}) {
  std::string m(kNetMessageSize, '\0');
  m[0] = static_cast<char>(kind);
  recomp::testkit::put_le16(m, 6, code);
  // At most 500 payload bytes are copied, from offset 8 to 507, which stays inside the 538. The
  // sender is written afterwards so that no payload can cover it.
  std::copy(payload.begin(), payload.begin() + static_cast<long>(std::min<size_t>(payload.size(), 500)),
            m.begin() + 8);
  m[kNetSender] = static_cast<char>(sender);
  return m;
}

}  // namespace

std::vector<std::string> seeds() {
  std::string chat = message(2, 'h', 1, std::string(600, 'x'));
  // The explicit length of 8 keeps the zero bytes, where a plain literal would end at the first
  // one.
  std::string session = message(3, 5, 0, std::string("\x04\0\0\0%s%n", 8));
  return {chat, session, message(4, 34, 4, "abcd") + message(4, 35, 1, "\x01\0\0\0\x02"),
          message(4, 25, 9) + message(4, 30, 2) + message(4, 29, 65535), message(4, 42, 1) + message(9, 0, 0)};
}

}  // namespace recomp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace recomp::fuzz;
  using namespace game::exe;
  // Sixteen messages, 8608 bytes, bound the work done for one input.
  if (size == 0 || size > 16 * kNetMessageSize) return 0;
  Guest& g = guest();
  recomp::GuestContext& ctx = g.ctx;
  g.forget_fake_calls();
  ClearChatLines(ctx);
  for (size_t at = 0; at < size; at += kNetMessageSize) {
    // Clearing first matters for a short last piece: with 600 bytes the second piece has 62, and
    // the other 476 would otherwise still hold the first message's bytes.
    std::fill(g.message.begin(), g.message.end(), 0);
    std::copy(data + at, data + std::min(size, at + kNetMessageSize), g.message.begin());
    // Bytes 3, 4 and 5 of the message also steer the run: the turn counter, a phase from 0 to 7,
    // and which of the two readers takes the piece. They are not removed from the message, so the
    // pieces stay aligned.
    g.round = g.message[3];
    ctx.write32(kTurnPhase, g.message[4] % 8);
    if (g.message[5] & 1) {
      g.call(PollNetworkStatus);
    } else {
      g.call(PlayNetworkOrders);
    }
    FUZZ_CHECK(ctx.read32(kReplaySoundMuted) == 0);
    FUZZ_CHECK(ctx.read8(kSoundState) == 1);
    // The read stops at kChatTextSize bytes, so a shorter result means that a terminating zero was
    // found within the field.
    for (int32_t n = 0; n < kChatLineCount; ++n)
      FUZZ_CHECK(read_guest_bytes_until_nul(ctx, chat_line(n), kChatTextSize).size() < kChatTextSize);
    FUZZ_CHECK(read_guest_bytes_until_nul(ctx, kNetNoticeText, kChatTextSize).size() < kChatTextSize);
  }
  return 0;
}
