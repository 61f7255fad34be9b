// A guest world for the game fixes: a clock the test moves by hand (sleeps
// advance it and are recorded), a game folder of its own, and the fix under
// test installed over a recording fake of the game's routine.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "cpu/dispatch.h"
#include "guest_test.h"
#include "fixes/game_fix.h"
#include "mods.h"
#include "sys/platform.h"
#include "temp_folder.h"

namespace recomp::testkit {

class ModTest : public GuestTest {
 protected:
  static constexpr uint64_t kMs = 1'000'000;
  static constexpr uint32_t kCaller = 0x401234;  // a return address in the game's code

  ModTest() {
    sys::hooks().monotonic_ns = [this] { return now; };
    sys::hooks().sleep_ns = [this](uint64_t ns) {
      sleeps.push_back(ns);
      now += ns;
    };
    sys::hooks().get_env = [this](const std::string& name) -> std::optional<std::string> {
      auto it = environment.find(name);
      if (it == environment.end()) return std::nullopt;
      return it->second;
    };
    host().clocks.start_ns = now;
    host().game_folder = folder.path();
    host().mod_values = {{"frame_limiter", 1}, {"give_up", 1}};
  }
  ~ModTest() override { sys::hooks() = {}; }

  // The fix at its address over a fake of the routine it replaces.
  Fake& install(uint32_t address, GuestFn fix) {
    Fake& original = fake(address);
    install_game_fix(ctx, GameFix{address, fix, "fix"});
    return original;
  }

  // Calls the fix the way the game's code does: C convention, arguments
  // removed by the caller afterwards. Checks that the call came back with
  // only its return address removed.
  uint32_t call_fix(uint32_t address, std::initializer_list<uint32_t> args) {
    const uint32_t before = ctx.esp;
    for (auto it = std::rbegin(args); it != std::rend(args); ++it) ctx.push32(*it);
    ctx.push32(kCaller);
    call_guest_address(ctx, address);
    EXPECT_EQ(ctx.esp, before - 4 * static_cast<uint32_t>(args.size())) << "the caller removes the arguments";
    ctx.esp = before;
    return ctx.eax;
  }

  void write_file(const std::string& relative, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path path = std::filesystem::path(folder.path()) / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  void write_file(const std::string& relative, const std::string& text) {
    write_file(relative, std::vector<uint8_t>(text.begin(), text.end()));
  }

  uint64_t now = 1'000'000'000;
  std::vector<uint64_t> sleeps;
  std::map<std::string, std::string> environment;
  TempFolder folder;
};

inline std::vector<uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// A text in the game's scrambled form: the marker, then every byte combined
// with the key.
inline std::vector<uint8_t> scrambled(std::string_view text, uint8_t key) {
  std::vector<uint8_t> out{254};
  for (char c : text) out.push_back(static_cast<uint8_t>(c) ^ key);
  return out;
}

}  // namespace recomp::testkit
