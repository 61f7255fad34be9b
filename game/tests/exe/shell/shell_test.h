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
  // Memory blocks of the table in use (those held back after their free
  // left out).
  int blocks_in_use();
  // A freed memory block's entry is held back a while, as the test heap
  // holds back a freed block: it stays taken, its data a poisoned block, so
  // the next block gets another index and a stale index to the freed one
  // reaches no other block. A second free through it is refused, as the
  // table refuses a free entry; a write to the poison fails the test when
  // it ends. The table's own tests, and those that need the entry taken
  // again at once, take the game's reuse.
  void take_freed_blocks_at_once();
  bool held_back(int32_t index) const;
  // Whether the entry was freed (free, or held back).
  bool block_freed(int32_t index);
  // Fails the test when a held-back entry's poison was written (the
  // fixture does it when the test ends).
  void check_held_back_blocks();

  // What CreateFileA was asked.
  struct CreateCall {
    std::string name;
    uint32_t access, share_mode, security, disposition, attributes, template_file;
  };
  std::vector<CreateCall> creates;
  int close_calls = 0;

 private:
  void release_held_back_block();

  std::filesystem::path folder_;
  std::set<uint32_t> open_handles_;
  struct HeldBack {
    int32_t index;
    uint32_t data;  // the freed block's address, which the table keeps
  };
  std::vector<HeldBack> held_back_;  // oldest first
  bool hold_back_ = true;
  uint32_t poison_ = 0;
};

}  // namespace game::exe::test
