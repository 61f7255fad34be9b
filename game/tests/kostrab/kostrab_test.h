// The support library's tests: a fixture whose stand-ins answer the
// library's kernel32 and user32 import slots, the file functions over small
// files in a temporary folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "guest_test.h"
#include "kostrab/support_exports.h"

namespace game::kostrab::test {

// Guest addresses the tests keep their data at.
inline constexpr uint32_t kNameText = 0x08000000u;
inline constexpr uint32_t kBuffer = 0x08010000u;
inline constexpr uint32_t kOtherBuffer = 0x08020000u;

class KostrabTest : public recomp::testkit::GuestTest {
 protected:
  KostrabTest();
  ~KostrabTest() override;

  // A file of the temporary folder, opened by that name.
  void write_file(const std::string& name, const std::string& bytes);
  // The name as a guest text at kNameText; returns its address.
  uint32_t name_text(const std::string& name) { return plant_cstr(kNameText, name); }
  std::string guest_bytes(uint32_t at, uint32_t length);
  size_t open_files() const { return files_.size(); }
  size_t live_blocks() { return host().heap.live_blocks.size(); }

  // How the stand-ins answer.
  // GetFileInformationByHandle: Windows refuses a handle it doesn't know;
  // false gives the runtime's answer instead (success, size 0).
  bool info_refuses_unknown_handles = true;
  bool info_fails = false;  // for every handle
  // ReadFile fails, after delivering up to this many bytes.
  std::optional<uint32_t> reads_fail_after;

  // What the stand-ins saw.
  struct CreateCall {
    std::string name;
    uint32_t access, share_mode, security, disposition, flags, template_file;
  };
  std::vector<CreateCall> creates;
  struct SeekCall {
    uint32_t handle;
    int32_t distance;
    uint32_t distance_high, method;
  };
  std::vector<SeekCall> seeks;
  std::vector<uint32_t> empty_flag_during_reads;  // LibLastReadEmpty as ReadFile found it
  int info_calls = 0;

  static constexpr uint32_t kOwnerWindow = 0x5A5A0001u;
  recomp::testkit::Fake* owner_window = nullptr;
  recomp::testkit::Fake* message_box = nullptr;

 private:
  template <class Sig, class F>
  void plant_system_function(uint32_t slot, uint32_t at, F f);

  std::filesystem::path folder_;
  std::map<uint32_t, std::FILE*> files_;
  uint32_t next_handle_ = 0x100;
};

}  // namespace game::kostrab::test
