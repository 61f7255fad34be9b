// A fixture for the turn screen, the computer player and the network module:
// wsprintfA through its import slot, the format and bank texts they use, and
// stand-ins for the session layer (names, slots, sending and receiving).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "exe/display/line_editor.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/shell/files.h"
#include "exe/shell/text_banks.h"
#include "exe/turns/network.h"
#include "exe/screens/ingame_controls.h"
#include "guest_test.h"
#include "loader/imports.h"

namespace game::exe::test {

// The unit table and the 10 x 10 cells (23 bytes each) of the turn tests.
inline constexpr uint32_t kTurnUnitTable = 0x08200000u;
inline constexpr uint32_t kTurnCells = 0x08300000u;

inline constexpr uint32_t kTurnsScratch = 0x08000000u;  // the tests' own guest buffers
inline constexpr uint32_t kBankTexts = 0x08100000u;     // bank text n at kBankTexts + 64 n

// One outgoing message with the net slot it was sent to. kind and code are little-endian words at
// bytes 0 and 6, so bytes must hold at least 8 entries.
struct SentMessage {
  uint32_t slot;
  std::vector<uint8_t> bytes;
  uint16_t kind() const { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }
  uint16_t code() const { return static_cast<uint16_t>(bytes[6] | bytes[7] << 8); }
  // Stops at a zero byte or at the end of the message, so a text without terminator is cut off
  // there; a start past the end gives an empty text.
  std::string text_at(uint32_t at) const {
    std::string s;
    for (uint32_t i = at; i < bytes.size() && bytes[i] != 0; ++i) s += static_cast<char>(bytes[i]);
    return s;
  }
};

class TurnsTest : public recomp::testkit::GuestTest {
 protected:
  TurnsTest() {
    // Guest code calls wsprintfA through this pointer, so it must be planted before anything
    // formats a text.
    plant32(kWsprintfASlot, plant_import("user32.dll!wsprintfA", recomp::user32_resolve("wsprintfA")));
    plant_cstr(texts::kEmptyText, "");
    plant_cstr(kNetInitialNotice, "NOTICE");
    plant_cstr(kNetInitialName, "?");
    plant_cstr(kEditCursorMark, "_");
    // There are four marks, so kChatSlots must not exceed 4.
    const char* marks[] = {"a", "b", "c", "d"};
    for (int s = 0; s < kChatSlots; ++s) plant_cstr(kChatMarkTexts[s], marks[s]);
    plant_cstr(kChatLabelFormat, "F%d");
    plant_cstr(kChatOutMarksFormat, "%s%s[%s]: %s");
    plant_cstr(kChatOutFormat, "%s%s: %s");
    plant_cstr(kChatMarksFormat, "%s[%s]: %s");
    plant_cstr(kPanelLineFormat, "%s: %s");
    plant_cstr(kPlayerLeftFormat, "%s %s");
    plant_cstr(texts::kFormatOneText, "%s");
    plant_cstr(kEndNoticeFormat, "%s %s %d");
    plant_cstr(kSessionLostFormat, "%s %d");

    stand_in(GetTextBank, [this](recomp::GuestContext&) { return bank; });
    stand_in(SelectTextBank, [this](recomp::GuestContext&, int32_t b) {
      bank = b;
      return 1;
    });
    // The text names its own origin: with bank 2 selected, text 5 reads "B2.5" and lies at
    // kBankTexts + 320. The address does not depend on the bank, so asking for the same number in
    // another bank overwrites the earlier text.
    stand_in(GetBankText, [this](recomp::GuestContext&, int32_t n) {
      const uint32_t at = kBankTexts + 64u * static_cast<uint32_t>(n);
      plant_cstr(at, "B" + std::to_string(bank) + "." + std::to_string(n));
      return at;
    });
    // A slot past the list and a slot with an empty name both count as free: the buffer receives
    // an empty text and the answer is 0.
    stand_in(GetNetPlayerName, [this](recomp::GuestContext&, uint32_t slot, uint32_t buffer) {
      const bool used = slot < names.size() && !names[slot].empty();
      plant_cstr(buffer, used ? names[slot] : std::string());
      return used ? 1 : 0;
    });
    stand_in(GetLocalNetSlot, [this](recomp::GuestContext&) { return local_slot; });
    // Adding 10 keeps slots and players apart: slot 2 is player 12, so a test notices when one is
    // used for the other.
    stand_in(GetPlayerOfNetSlot, [this](recomp::GuestContext&, uint32_t slot) {
      player_lookups.push_back(slot);
      return static_cast<int32_t>(slot) + 10;
    });
    stand_in(GetSessionPlayerCount, [this](recomp::GuestContext&, uint32_t, uint32_t, uint32_t, uint32_t) {
      return session_players;
    });
    // The bytes are copied at the time of sending, so a sender that reuses its buffer does not
    // change messages already recorded.
    stand_in(SendNetMessage, [this](recomp::GuestContext& c, uint32_t slot, uint32_t message, uint32_t) {
      SentMessage m{slot, std::vector<uint8_t>(kNetMessageSize)};
      recomp::copy_from_guest(c, m.bytes.data(), message, kNetMessageSize);
      sent.push_back(m);
      return 1;
    });
  }

  std::string text_at(uint32_t at, uint32_t max = 4096) { return recomp::read_guest_bytes_until_nul(ctx, at, max); }

  std::vector<std::string> names{"Ann", "Bob", "Cid", "Dee"};
  int32_t local_slot = 0;
  // Not derived from names: a test that empties a name has to lower this count itself.
  int32_t session_players = 4;
  int32_t bank = 0;
  std::vector<uint32_t> player_lookups;
  std::vector<SentMessage> sent;
};

}  // namespace game::exe::test
