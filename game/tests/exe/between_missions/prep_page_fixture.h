// Stand-ins shared by the tests of the between-mission pages: the menu kit,
// the players' balances and the text bank record what the pages do.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "crt/crt.h"
#include "exe/between_missions/prep_pages.h"
#include "exe/common/shared_texts.h"
#include "exe/display/menu_kit.h"
#include "exe/display/mouse.h"
#include "exe/display/text_windows.h"
#include "exe/players/players.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/files.h"
#include "exe/shell/text_banks.h"
#include "exe/scripts/mission_scripts.h"
#include "guest_test.h"
#include "loader/imports.h"

namespace game::exe::test {

// The menu background's pixels that the pages draw over.
inline constexpr uint32_t kPrepBackground = 0x0b000000u;

using recomp::GuestContext;

class PrepPageTest : public recomp::testkit::GuestTest {
 protected:
  static constexpr uint32_t kPath = 0x08100000u;
  static constexpr uint32_t kBankTexts = 0x08200000u;  // bank text n at + 64 n

  PrepPageTest() {
    plant32(kWsprintfASlot, plant_import("user32.dll!wsprintfA", recomp::user32_resolve("wsprintfA")));
    plant32(kSprintfSlot, plant_import("msvcrt.dll!sprintf", recomp::crt_function("msvcrt.dll", "sprintf")));
    plant32(kAtoiSlot, plant_import("msvcrt.dll!atoi", recomp::crt_function("msvcrt.dll", "atoi")));
    plant_cstr(0x4c11cc, "%d");
    plant_cstr(0x4c12b4, "%s");
    plant_cstr(0x4c12f4, "%s%d");
    plant_cstr(texts::kEmptyText, "");
    stand_in(RedrawPrepScreen, [this](GuestContext&) { return logged("redraw"); });
    stand_in(PressMenuItem, [this](GuestContext&, int32_t, int32_t) { return logged("press"); });
    stand_in(GetMouseX, [](GuestContext&) { return 5; });
    stand_in(GetMouseY, [](GuestContext&) { return 6; });
    // This one writes the hook to guest memory and logs nothing, so tests compare
    // kMenuRedrawCallback with the page's draw routine.
    stand_in(SetMenuRedrawCallback, [this](GuestContext& c, uint32_t hook) { c.write32(kMenuRedrawCallback, hook); });
    stand_in(BuildDataPath, [](GuestContext&, uint32_t, uint32_t) { return kPath; });
    stand_in(RunMenuScript, [this](GuestContext&, uint32_t) { return logged("script", script_ok); });
    stand_in(DrawDimmedMapView, [this](GuestContext&, int32_t choice) {
      return logged("backdrop " + std::to_string(choice));
    });
    // The first word of a window's entry serves as its open flag: 1 here, 0 after CloseTextWindow.
    stand_in(OpenTextWindow, [this](GuestContext& c, int32_t n) {
      c.write32(window_word(n), 1);
      log("open " + std::to_string(n));
    });
    stand_in(CloseTextWindow, [this](GuestContext& c, int32_t n) {
      c.write32(window_word(n), 0);
      log("close " + std::to_string(n));
    });
    stand_in(GetTextWindowText, [](GuestContext&, int32_t n) {
      return kTextWindowTable + kTextWindowSize * static_cast<uint32_t>(n) + kWindowText;
    });
    stand_in(GetCurrentPlayer, [this](GuestContext&) { return static_cast<uint8_t>(player); });
    stand_in(GetGameMode, [this](GuestContext&) { return mode; });
    stand_in(GetGameVariant, [this](GuestContext&) { return variant; });
    // Asking for a player other than the current one gives -1, which shows up if a page passes the
    // wrong number.
    stand_in(GetPlayerValue, [this](GuestContext&, int32_t n) { return n == player ? balance : -1; });
    stand_in(AddPlayerValue, [this](GuestContext&, int32_t, int32_t amount) {
      balance += amount;
      log("add " + std::to_string(amount));
      return balance;
    });
    // The attempt is logged before the check, so a refused payment appears in calls too. With a
    // balance of 1000, 1000 is paid and leaves 0, while 1001 returns 0 and leaves 1000.
    stand_in(SubtractPlayerValue, [this](GuestContext&, int32_t, int32_t amount) {
      log("subtract " + std::to_string(amount));
      if (amount > balance) return 0;
      balance -= amount;
      return 1;
    });
    // The text is copied at the time of the call, so later reuse of the guest buffer does not
    // change the record.
    stand_in(SetBankText, [this](GuestContext& c, int32_t n, uint32_t text) {
      bank[n] = recomp::read_guest_cstr(c, text);
      return 1;
    });
    // This returns a fixed address, not what SetBankText recorded; a test must plant the text
    // there, for example text 2 at 0x08200080.
    stand_in(GetBankText, [](GuestContext&, int32_t n) { return kBankTexts + 64 * static_cast<uint32_t>(n); });
  }

  static uint32_t window_word(int32_t n) { return kTextWindowTable + kTextWindowSize * static_cast<uint32_t>(n); }
  std::string window_text(int32_t n) { return recomp::read_guest_cstr(ctx, window_word(n) + kWindowText); }
  void log(const std::string& line) { calls.push_back(line); }
  int32_t logged(const std::string& line, int32_t result = 1) {
    log(line);
    return result;
  }
  // Matches a whole line exactly and ignores order.
  bool called(const std::string& line) const {
    for (const std::string& c : calls)
      if (c == line) return true;
    return false;
  }

  std::vector<std::string> calls;
  std::map<int32_t, std::string> bank;
  int32_t script_ok = 1;
  int32_t player = 0;
  uint32_t mode = 2;
  int32_t variant = 0;
  int32_t balance = 1000;
};

}  // namespace game::exe::test
