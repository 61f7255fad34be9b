// A fixture for the session screen's page logic: the network layer's fake
// DirectPlay, and stand-ins for the page builders, the menu kit, the text
// bank, the players module and the music that record what a click does.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "exe/session/session_pages.h"
#include "net/net_test.h"

namespace game::exe::test {

// The page logic's globals and texts at test addresses.
inline constexpr uint32_t kPageGlobals = 0x08a00000u;
inline constexpr uint32_t kLobbyPageWord = kPageGlobals + 0x00;
inline constexpr uint32_t kProviderTopWord = kPageGlobals + 0x04;
inline constexpr uint32_t kSessionTopWord = kPageGlobals + 0x08;
inline constexpr uint32_t kMissionTopWord = kPageGlobals + 0x0c;
inline constexpr uint32_t kSetupValidWord = kPageGlobals + 0x10;
inline constexpr uint32_t kRowTable = kPageGlobals + 0x20;  // ten entries
inline constexpr uint32_t kPendingBalance = kPageGlobals + 0x60;
inline constexpr uint32_t kStartBalance = kPageGlobals + 0x64;
inline constexpr uint32_t kPendingValue6 = kPageGlobals + 0x68;
inline constexpr uint32_t kPendingOption2 = kPageGlobals + 0x6c;
inline constexpr uint32_t kPendingSlotValue = kPageGlobals + 0x70;
inline constexpr uint32_t kPendingOption3 = kPageGlobals + 0x74;
inline constexpr uint32_t kPendingNetworkByte = kPageGlobals + 0x78;
inline constexpr uint32_t kPendingOption1 = kPageGlobals + 0x7c;
inline constexpr uint32_t kMissionName = kPageGlobals + 0x100;          // 261 bytes
inline constexpr uint32_t kSessionMissionName = kPageGlobals + 0x300;   // 261 bytes
inline constexpr uint32_t kSessionNameFormat = kPageGlobals + 0x500;
inline constexpr uint32_t kDefaultPlayerFormat = kPageGlobals + 0x540;
inline constexpr uint32_t kMenuTrack = kPageGlobals + 0x580;
inline constexpr uint32_t kDefaultName = kPageGlobals + 0x5c0;
inline constexpr uint32_t kPageBankTexts = 0x08b00000u;  // bank text n at + 64 n
inline constexpr uint32_t kScreenCode = 0x08c00000u;
inline constexpr uint32_t kLocalTimeImport = 0x08c00100u;
inline constexpr uint32_t kSleepImport = 0x08c00110u;
inline constexpr uint32_t kGlideOff = 0x08c00120u;
inline constexpr uint32_t kGlideOn = 0x08c00130u;
inline constexpr int32_t kUntouchedCode = 77;

struct SentNotice {
  uint32_t destination;
  std::vector<uint8_t> bytes;
  uint16_t code() const { return static_cast<uint16_t>(bytes[6] | bytes[7] << 8); }
};

class PageTest : public NetTest {
 protected:
  PageTest();
  ~PageTest() override;

  // Clicks window w on page `page`; the result.
  int32_t click(int32_t page, int32_t w);
  int32_t screen_code() { return ctx.read_i32(kScreenCode); }

  void log(const std::string& line) { calls.push_back(line); }
  bool called(const std::string& line) const;
  int count(const std::string& line) const;
  std::string window_text(int32_t n);
  void set_window_text(int32_t n, const std::string& text);
  bool window_open(int32_t n);
  void set_bank_text(int32_t n, const std::string& text) { plant_cstr(kPageBankTexts + 64 * static_cast<uint32_t>(n), text); }
  int32_t pending(uint32_t at) { return ctx.read_i32(at); }

  std::vector<std::string> calls;
  std::vector<SentNotice> notices;
  std::map<int32_t, std::string> bank;
  std::map<int32_t, int32_t> item_value;
  std::map<int32_t, int32_t> item_flag;
  std::map<int32_t, std::string> names;
  std::map<int32_t, int32_t> slot_state;
  std::map<int32_t, int32_t> balances;
  std::vector<std::string> missions;  // list box 0
  int32_t list1_count = 0;
  uint32_t mode = 2;
  uint32_t slots = 4;
  int32_t active_players = 0;
  int32_t multi_side = 0;
  int32_t display_mode = 0;
  int32_t music_state = 0;
  int32_t cd_opens = 1;
  double random_draw = 7.9;
  int32_t start_number = -1;
  // Session values of the players module.
  int32_t value6 = 6, slot_value = 4, option1 = 0, option2 = 0, option3 = 0, network_byte = 20;
  std::vector<uint32_t> sleeps;
};

}  // namespace game::exe::test
