// Tests of the shell's services: a fixture with a temporary game folder behind
// the kernel32 emulation, the C runtime's malloc, free and _ftol, wsprintfA,
// and CloseFileHandle, all reached through the executable's import slots.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "guest_test.h"

namespace game::exe::test {

// Guest addresses the tests keep their data at.
inline constexpr uint32_t kText = 0x08000000u;
inline constexpr uint32_t kOtherText = 0x08001000u;
inline constexpr uint32_t kThirdText = 0x08002000u;
inline constexpr uint32_t kBuffer = 0x08010000u;
inline constexpr uint32_t kWord = 0x08020000u;
inline constexpr uint32_t kOtherWord = 0x08020010u;

// What the script module's file loader does, for stand-ins of it: the whole
// file into a new memory block named by `block_name`, with a zero byte
// behind it; 1, or 0 when the file can't be opened.
int32_t load_script_file_whole(recomp::GuestContext& ctx, uint32_t block_out, uint32_t path, uint32_t block_name);

class ShellTest : public recomp::testkit::GuestTest {
 protected:
  ShellTest();
  ~ShellTest() override;

  // Files of the game folder.
  void write_file(const std::string& name, const std::string& bytes);
  std::string read_file(const std::string& name);
  bool file_exists(const std::string& name);

  std::string guest_text(uint32_t at);
  std::string guest_bytes(uint32_t at, uint32_t length);

  // Handles the emulated CreateFileA gave out and CloseHandle has not closed.
  const std::set<uint32_t>& open_handles() const { return open_handles_; }
  // Memory blocks of the table in use.
  int blocks_in_use();

  // What CreateFileA was asked.
  struct CreateCall {
    std::string name;
    uint32_t access, share_mode, security, disposition, attributes, template_file;
  };
  std::vector<CreateCall> creates;
  int close_calls = 0;

 private:
  std::filesystem::path folder_;
  std::set<uint32_t> open_handles_;
};

}  // namespace game::exe::test
