/*
 * Builds the emulated surroundings a shell test runs in and checks them when it ends. The
 * constructor makes a temporary game folder and fills the import slots, putting recorders in front
 * of opening and closing files, so the set of open handles follows what the code under test does.
 * It also wraps the freeing of memory blocks: a freed entry is marked as taken and pointed at one
 * shared poison block, then given back to the table later, oldest first. The table and the
 * held-back list must agree, so the helpers consult both. The destructor looks for writes to the
 * poison before it removes the folder.
 */
#include "shell/shell_test.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "crt/crt.h"
#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/memory_helpers.h"
#include "exe/shell/process.h"
#include "loader/imports.h"
#include "test_memory.h"

namespace game::exe::test {

using recomp::GuestContext;

namespace {
constexpr uint32_t kRecorders = 0x0F000000u;
// Freed memory blocks' entries held back at once, and the poison their data
// points to while they are.
constexpr size_t kHeldBackBlocks = 8;
constexpr uint32_t kPoisonBytes = 256;
constexpr uint8_t kPoisonByte = 0xDB;

using CreateFileASig = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
}  // namespace

// Uses kOtherWord and the word behind it for the handle and the size, so a test's own data there
// is overwritten. When the file can't be opened, it returns before block_out is written.
int32_t load_script_file_whole(GuestContext& c, uint32_t block_out, uint32_t path, uint32_t block_name) {
  const uint32_t handle = kOtherWord, size = kOtherWord + 4;
  if (OpenFileRead(c, handle, path) == 0) return 0;
  FileSize(c, c.read32(handle), size);
  // One byte more than the file for the closing zero: a 10-byte file gets 11 bytes, with the zero
  // at data + 10.
  AllocMemBlock(c, block_out, c.read32(size) + 1, block_name);
  const uint32_t data = GetMemBlockPtr(c, c.read_i32(block_out));
  FileRead(c, c.read32(handle), data, c.read32(size));
  c.write8(data + c.read32(size), 0);
  CloseFileHandle(c, c.read32(handle));
  return 1;
}

ShellTest::ShellTest() {
  std::string pattern = (std::filesystem::temp_directory_path() / "shell-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so the folder's name is known only after this call.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("couldn't make a temporary folder");
  folder_ = pattern;
  host().game_folder = folder_.string();

  auto kernel32 = [this](uint32_t slot, const char* name) {
    const uint32_t at = plant_import(std::string("kernel32.dll!") + name, recomp::kernel32_resolve(name));
    plant32(slot, at);
    return at;
  };
  for (auto [slot, name] : {std::pair{kGetFileSizeSlot, "GetFileSize"}, {kLlseekSlot, "_llseek"},
                            {kReadFileSlot, "ReadFile"}, {kWriteFileSlot, "WriteFile"},
                            {kGetDriveTypeASlot, "GetDriveTypeA"}})
    kernel32(slot, name);

  // CloseHandle: the emulation, for code that closes through the slot
  // without CloseFileHandle as well.
  const uint32_t close = plant_import("kernel32.dll!CloseHandle", recomp::kernel32_resolve("CloseHandle"));
  install_function(kRecorders + 0x10, [this, close](GuestContext& c) {
    recomp::detail::Shape<recomp::Stdcall, uint32_t(uint32_t)>::serve(c, [this, close](GuestContext& g, uint32_t h) {
      // Erased before the call, so the handle leaves the set whatever CloseHandle answers.
      open_handles_.erase(h);
      return recomp::call_guest<recomp::Stdcall, uint32_t(uint32_t)>(g, close, h);
    });
  });
  plant32(kCloseHandleSlot, kRecorders + 0x10);

  // CreateFileA: the emulation, with what it was asked recorded.
  const uint32_t create = plant_import("kernel32.dll!CreateFileA", recomp::kernel32_resolve("CreateFileA"));
  install_function(kRecorders, [this, create](GuestContext& c) {
    recomp::detail::Shape<recomp::Stdcall, CreateFileASig>::serve(
        c, [this, create](GuestContext& g, uint32_t name, uint32_t access, uint32_t share, uint32_t security,
                          uint32_t disposition, uint32_t attributes, uint32_t tmpl) {
          // Recorded before the call, so failed opens are listed too; only a valid handle joins
          // open_handles_.
          creates.push_back({recomp::read_guest_bytes_until_nul(g, name, 4096), access, share, security,
                             disposition, attributes, tmpl});
          const uint32_t handle = recomp::call_guest<recomp::Stdcall, CreateFileASig>(
              g, create, name, access, share, security, disposition, attributes, tmpl);
          if (handle != kInvalidHandle) open_handles_.insert(handle);
          return handle;
        });
  });
  plant32(kCreateFileASlot, kRecorders);

  // CloseFileHandle belongs to the engine binding: CloseHandle through its slot.
  stand_in(CloseFileHandle, [this](GuestContext& c, uint32_t handle) {
    ++close_calls;
    // The recorder behind the slot erases the handle again, which does no harm. A test that plants
    // its own fake in the slot bypasses that recorder, and the set still stays right.
    open_handles_.erase(handle);
    return recomp::call_guest<recomp::Stdcall, uint32_t(uint32_t)>(c, c.read32(kCloseHandleSlot), handle);
  });

  plant32(kWsprintfASlot, plant_import("user32.dll!wsprintfA", recomp::user32_resolve("wsprintfA")));

  const auto crt = recomp::crt_install_for_tests(ctx, kTestCrtBase);
  plant32(kMallocSlot, crt.at("malloc"));
  plant32(kFreeSlot, crt.at("free"));
  plant32(kFtolSlot, crt.at("_ftol"));

  // The memory block table's frees, with the freed entries held back.
  stand_in(FreeMemBlock, [this](GuestContext& c, int32_t index) {
    if (held_back(index)) return 0;  // refused, as the table refuses a free entry
    const int32_t freed = FreeMemBlock.call_original(c, index);
    if (freed == 0 || !hold_back_) return freed;
    // Made at the first held-back free; until then poison_ is 0 and there is nothing to check.
    if (poison_ == 0) {
      poison_ = recomp::guest_alloc(c, kPoisonBytes);
      recomp::guest_fill(c, poison_, kPoisonByte, kPoisonBytes);
    }
    const uint32_t entry = memory_block_entry(index);
    // The real data address is saved before the poison replaces it, because the release has to put
    // it back.
    held_back_.push_back({index, c.read32(entry + kBlockData)});
    c.write32(entry + kBlockInUse, 1);
    c.write32(entry + kBlockData, poison_);
    // At most eight entries stay held back: the ninth free releases the oldest.
    if (held_back_.size() > kHeldBackBlocks) release_held_back_block();
    return freed;
  });
  // Freeing every block leaves the table empty, the held-back entries too.
  stand_in(FreeAllMemBlocks, [this](GuestContext& c) {
    while (!held_back_.empty()) release_held_back_block();
    // Holding back is off during the original, so that blocks it may free through FreeMemBlock
    // aren't marked as taken again.
    const bool hold_back = hold_back_;
    hold_back_ = false;
    FreeAllMemBlocks.call_original(c);
    hold_back_ = hold_back;
  });
}

void ShellTest::release_held_back_block() {
  const HeldBack oldest = held_back_.front();
  // Asked before the erase, since held_back looks the index up in the list.
  const bool marked = held_back(oldest.index);  // else the table was written over since (a copy put back)
  held_back_.erase(held_back_.begin());
  if (!marked) return;
  const uint32_t entry = memory_block_entry(oldest.index);
  ctx.write32(entry + kBlockInUse, 0);
  ctx.write32(entry + kBlockData, oldest.data);
}

void ShellTest::take_freed_blocks_at_once() {
  while (!held_back_.empty()) release_held_back_block();
  hold_back_ = false;
}

// A held-back entry reads as in use in the table, so the table alone would call it taken.
bool ShellTest::block_freed(int32_t index) {
  return held_back(index) || ctx.read32(memory_block_entry(index) + kBlockInUse) == 0;
}

bool ShellTest::held_back(int32_t index) const {
  // Held back while the entry still holds the mark: code that puts back a
  // copy of the whole table frees it so.
  const uint32_t entry = memory_block_entry(index);
  // The answer depends on the table's entry alone, so the first match is enough even if an index
  // is listed twice.
  for (const HeldBack& h : held_back_)
    if (h.index == index)
      return ctx.read32(entry + kBlockInUse) == 1 && ctx.read32(entry + kBlockData) == poison_;
  return false;
}

void ShellTest::check_held_back_blocks() {
  if (poison_ == 0) return;
  for (uint32_t i = 0; i < kPoisonBytes; ++i)
    if (ctx.read8(poison_ + i) != kPoisonByte) {
      ADD_FAILURE() << "a freed memory block's data was written through a stale index (byte " << i << ")";
      break;
    }
  // Refilled so that a check made during the test and the one in the destructor don't report the
  // same write twice.
  recomp::guest_fill(ctx, poison_, kPoisonByte, kPoisonBytes);
}

ShellTest::~ShellTest() {
  check_held_back_blocks();
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(folder_, ignored);
}

void ShellTest::write_file(const std::string& name, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // the code under test opens it.
  std::ofstream(folder_ / name, std::ios::binary | std::ios::trunc) << bytes;
}

// A missing file and an empty one both give an empty string; file_exists tells them apart.
std::string ShellTest::read_file(const std::string& name) {
  std::ifstream in(folder_ / name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool ShellTest::file_exists(const std::string& name) { return std::filesystem::exists(folder_ / name); }

std::string ShellTest::guest_text(uint32_t at) { return recomp::read_guest_bytes_until_nul(ctx, at, 4096); }

std::string ShellTest::guest_bytes(uint32_t at, uint32_t length) {
  std::string out(length, '\0');
  recomp::copy_from_guest(ctx, out.data(), at, length);
  return out;
}

// With three blocks allocated and one of them freed but held back, the table shows three in use
// and this gives 2.
int ShellTest::blocks_in_use() {
  int n = 0;
  for (int32_t i = 0; i < kMemoryBlockCount; ++i)
    n += ctx.read32(memory_block_entry(i) + kBlockInUse) != 0 && !held_back(i);
  return n;
}

}  // namespace game::exe::test
