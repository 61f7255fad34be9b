/*
 * Serves the library's Windows imports from the host. The constructor makes a temporary folder and
 * points each import slot at a handler or a fake. The file handlers share one map from invented
 * handles to open C streams: an open adds an entry, reads, size queries and seeks look it up, and
 * a close removes it. Several handlers also note their calls for the tests to check.
 */
#include "kostrab_test.h"

#include <stdlib.h>

#include <algorithm>
#include <stdexcept>

namespace game::kostrab::test {

using recomp::GuestContext;

namespace {
// Where the stand-ins sit; the import slot words point here.
constexpr uint32_t kStandIns = 0x0F000000u;
}  // namespace

// Sig fixes how many stdcall arguments are taken off the guest's stack. The slot gets the
// routine's address, so a guest call through the slot ends in f.
template <class Sig, class F>
void KostrabTest::plant_system_function(uint32_t slot, uint32_t at, F f) {
  install_function(at, [f](GuestContext& c) mutable { recomp::detail::Shape<recomp::Stdcall, Sig>::serve(c, f); });
  plant32(slot, at);
}

KostrabTest::KostrabTest() {
  // mkdtemp replaces the X's in place, so pattern afterwards holds the new folder's name.
  std::string pattern = (std::filesystem::temp_directory_path() / "kostrab-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("couldn't make a temporary folder");
  folder_ = pattern;

  plant_system_function<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)>(
      kCreateFileASlot, kStandIns + 0x00,
      [this](GuestContext& c, uint32_t name, uint32_t access, uint32_t share_mode, uint32_t security,
             uint32_t disposition, uint32_t flags, uint32_t template_file) -> uint32_t {
        const std::string text = recomp::read_guest_bytes_until_nul(c, name, 4096);
        // Noted before the open is tried, so failed opens are listed too.
        creates.push_back({text, access, share_mode, security, disposition, flags, template_file});
        // An empty name would leave the path of the folder itself, which fopen may open for
        // reading.
        std::FILE* f = text.empty() ? nullptr : std::fopen((folder_ / text).c_str(), "rb");
        if (f == nullptr) return kInvalidHandle;
        const uint32_t handle = next_handle_;
        // The first two opens give 0x100 and 0x104; a closed handle's number isn't handed out
        // again.
        next_handle_ += 4;
        files_[handle] = f;
        return handle;
      });

  plant_system_function<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)>(
      kReadFileSlot, kStandIns + 0x10,
      [this](GuestContext& c, uint32_t handle, uint32_t buffer, uint32_t bytes, uint32_t bytes_read,
             uint32_t overlapped) -> uint32_t {
        empty_flag_during_reads.push_back(c.read32(kLibLastReadEmpty));
        // The library's handles are not opened for overlapped reads.
        if (overlapped != 0) ADD_FAILURE() << "ReadFile was given an OVERLAPPED structure";
        // As Windows does, the count is 0 before anything else is looked at.
        if (bytes_read != 0) c.write32(bytes_read, 0);
        auto it = files_.find(handle);
        if (it == files_.end()) return 0;  // ERROR_INVALID_HANDLE
        // The limit holds for each call, not in total: with a limit of 3, a read of 10 delivers up
        // to 3 bytes, reports that count and still returns 0.
        const uint32_t wanted = reads_fail_after ? std::min(bytes, *reads_fail_after) : bytes;
        std::vector<uint8_t> data(wanted);
        const auto got = static_cast<uint32_t>(std::fread(data.data(), 1, wanted, it->second));
        recomp::copy_to_guest(c, buffer, data.data(), got);
        if (bytes_read != 0) c.write32(bytes_read, got);
        // At the end of the file this is still success, with a count of 0.
        return reads_fail_after ? 0u : 1u;
      });

  plant_system_function<uint32_t(uint32_t, uint32_t)>(
      kGetFileInformationByHandleSlot, kStandIns + 0x20, [this](GuestContext& c, uint32_t handle, uint32_t info) {
        ++info_calls;
        auto it = files_.find(handle);
        if (info_fails || (it == files_.end() && info_refuses_unknown_handles)) return 0u;
        uint32_t size = 0;
        if (it != files_.end()) {
          // The position is put back afterwards, so asking for the size doesn't move the next
          // read.
          const long at = std::ftell(it->second);
          std::fseek(it->second, 0, SEEK_END);
          size = static_cast<uint32_t>(std::ftell(it->second));
          std::fseek(it->second, at, SEEK_SET);
        }
        recomp::guest_fill(c, info, 0, 52);
        c.write32(info + 0, 32);  // FILE_ATTRIBUTE_ARCHIVE
        c.write32(info + 36, size);
        return 1u;
      });

  plant_system_function<uint32_t(uint32_t, int32_t, uint32_t, uint32_t)>(
      kSetFilePointerSlot, kStandIns + 0x30,
      [this](GuestContext&, uint32_t handle, int32_t distance, uint32_t distance_high, uint32_t method) {
        seeks.push_back({handle, distance, distance_high, method});
        auto it = files_.find(handle);
        // Also keeps method inside the three entries of origin.
        if (it == files_.end() || method > 2) return 0xFFFFFFFFu;
        const int origin[] = {SEEK_SET, SEEK_CUR, SEEK_END};
        if (std::fseek(it->second, distance, origin[method]) != 0) return 0xFFFFFFFFu;
        // In a 10-byte file, distance -4 with method 2 gives 6.
        return static_cast<uint32_t>(std::ftell(it->second));
      });

  plant_system_function<uint32_t(uint32_t)>(kCloseHandleSlot, kStandIns + 0x40, [this](GuestContext&, uint32_t handle) {
    auto it = files_.find(handle);
    if (it == files_.end()) return 0u;
    std::fclose(it->second);
    // An entry left here would be closed again by the destructor.
    files_.erase(it);
    return 1u;
  });

  owner_window = &fake(kStandIns + 0x50).returns(kOwnerWindow);
  plant32(kOwnerWindowSlot, kStandIns + 0x50);
  // MessageBoxA takes its four 4-byte arguments off the stack itself, hence 16.
  message_box = &fake(kStandIns + 0x60).returns(1).pops(16);  // IDOK
  plant32(kMessageBoxASlot, kStandIns + 0x60);
}

KostrabTest::~KostrabTest() {
  for (auto& [handle, f] : files_) std::fclose(f);
  std::error_code ignored;
  // The error_code form doesn't throw on a failed removal, which in a destructor would end the
  // program.
  std::filesystem::remove_all(folder_, ignored);
}

void KostrabTest::write_file(const std::string& name, const std::string& bytes) {
  std::FILE* f = std::fopen((folder_ / name).c_str(), "wb");
  // A failure here leaves only this function; the calling test runs on.
  ASSERT_NE(f, nullptr) << name;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Keeps zero bytes, so a test can compare the terminator as well.
std::string KostrabTest::guest_bytes(uint32_t at, uint32_t length) {
  std::string out(length, '\0');
  recomp::copy_from_guest(ctx, out.data(), at, length);
  return out;
}

}  // namespace game::kostrab::test
