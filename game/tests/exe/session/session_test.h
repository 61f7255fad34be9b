// A fixture for the session screen: the network layer's fixture (fake
// DirectPlay, the player table) with the screen's globals and texts at test
// addresses, and stand-ins that record what the screen asks of the menu kit,
// the players module and the pages.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "exe/session/session_screen.h"
#include "net/net_test.h"

namespace game::exe::test {

inline constexpr uint32_t kLobbyGlobals = 0x0a000000u;  // 4 bytes each
inline constexpr uint32_t kLobbyTexts = 0x0a100000u;    // 64 bytes each
inline constexpr uint32_t kMissionBuffer = 0x0a200000u;  // the players module's mission file name
inline constexpr uint32_t kBankTexts = 0x0a300000u;      // bank text n at + 64 n
inline constexpr uint32_t kWindowTexts = 0x0a400000u;   // text window n's text at + 64 n
inline constexpr uint32_t kLanguage = 0x0a500000u;      // the current language name
inline constexpr uint32_t kMainWindowHandle = 0x777u;

class LobbyTest : public NetTest {
 protected:
  LobbyTest();
  ~LobbyTest() override;

  int32_t global(uint32_t LobbyImageData::*field) { return ctx.read_i32(lobby_image_data().*field); }
  void set_global(uint32_t LobbyImageData::*field, int32_t v) { plant32(lobby_image_data().*field, static_cast<uint32_t>(v)); }
  uint32_t lobby_text(uint32_t LobbyImageData::*field, const std::string& value);

  // A player of the session in slot `slot` (player table and DirectPlay).
  void join(int32_t slot, uint32_t id, const std::string& name);
  // A session notice from `sender` (its DirectPlay id is 0x100 + slot).
  void notice(uint16_t code, uint16_t sender, std::vector<std::pair<uint32_t, uint32_t>> words = {},
              std::pair<uint32_t, std::string> text = {0, ""});
  std::vector<std::vector<uint8_t>> sent_notices(uint16_t code) const;

  void log(const std::string& line) { calls.push_back(line); }
  int32_t logged(const std::string& line, int32_t result = 1) {
    log(line);
    return result;
  }
  int count(const std::string& line) const;

  std::vector<std::string> calls;
  std::map<int32_t, std::string> bank;
  int32_t role = 0;
  int32_t lobby_launched = 0;
  int32_t mission_exists = 1;
  int32_t set_bank_result = 1;
  int32_t script_ok = 1;
  uint32_t setup_flag = 0;
};

}  // namespace game::exe::test
