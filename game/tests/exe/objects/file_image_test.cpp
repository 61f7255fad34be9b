/*
 * Tests a stream object that loads a whole file into memory on opening and then serves reads from
 * that buffer. The fixture connects the guest's C runtime slots to a host implementation working
 * in a temporary folder and plants the pieces of the error messages, so opens run against real
 * files unless a test swaps a slot for a fake. The object has four members in a row: table, buffer
 * at +4, length at +8 and cursor at +12. Failed opens leave a null buffer and report an error, and
 * later reads check against that state. The closing tests cover deletion, a static text and the
 * unwind entries.
 */
#include "exe/objects/file_image.h"

#include <fstream>

#include "crt/crt.h"
#include "exe/common/shared_texts.h"
#include "exe/common/toolkit_imports.h"
#include "exe/shell/crt_entries.h"
#include "exe/shell/memory_blocks.h"
#include "objects_test.h"
#include "temp_folder.h"

namespace game::exe::test {
namespace {

using namespace recomp;
namespace tk = game::exe::toolkit;

// The object, its file name at +0x100 and the read destination at +0x200 share one data area, so a
// planted name has to stay below 256 bytes including its terminator.
constexpr uint32_t kImage = kData;
constexpr uint32_t kImageName = kData + 0x100;

class FileImageTest : public ObjectsTest {
 protected:
  FileImageTest() {
    host().game_folder = folder.path();
    // Each slot gets the address of a planted import, so the guest's indirect calls end up in the
    // host's C runtime functions.
    for (auto [slot, name] : {std::pair{kSopenSlot, "_sopen"}, {kFilelengthSlot, "_filelength"},
                              {kReadSlot, "_read"}, {kCloseSlot, "_close"}, {kErrnoSlot, "_errno"},
                              {kMemcpySlot, "memcpy"}})
      plant32(slot, plant_import(std::string("msvcrt.dll!") + name, crt_function("msvcrt.dll", name)));
    // The reports are put together from these pieces, so the exact strings the tests expect depend
    // on them: "cannot open " + name + ", error " + number + ".".
    plant_cstr(kOpenFailedText, "cannot open ");
    plant_cstr(kOpenFailedErrnoText, ", error ");
    plant_cstr(texts::kCellLabelBlank, ".");
    plant_cstr(kNoMemoryText, "no memory for ");
    plant_cstr(kNoMemoryTail, " bytes");
    plant_cstr(kShortReadText, "short read of ");
  }
  void write_file(const std::string& name, const std::string& bytes) {
    std::ofstream(folder / name, std::ios::binary) << bytes;
  }
  // The object as allocated holds the fill, as a debug heap's would: the
  // open must set every member itself.
  uint32_t open(const std::string& name) {
    plant_cstr(kImageName, name);
    guest_fill(ctx, kImage, 0xa5, kFileImageSize);
    return call(FileImageOpen, kImage, kImageName);
  }
  // Answers 1 when the whole count was copied and 0 when the read was refused; a partial copy is
  // not a possible result.
  uint32_t read(uint32_t count) { return call(FileImageRead, kImage, kData + 0x200, count); }
  uint32_t buffer() { return ctx.read32(kImage + 4); }
  uint32_t length() { return ctx.read32(kImage + 8); }
  uint32_t cursor() { return ctx.read32(kImage + 12); }

  testkit::TempFolder folder;
};

// An exception passing the open's frame reaches its frame-handler entry,
// which hands its function record (in EAX) and the dispatcher's four
// arguments on to the C runtime's frame handler and answers what it answers.
TEST_F(FileImageTest, TheOpensFrameHandlerEntryGoesToTheRuntimesHandlerWithItsRecord) {
  uint32_t handler = 0;
  auto& handled = fake_code(&handler).returns(1);
  plant32(kFrameHandlerSlot, handler);
  EXPECT_EQ((call<Cdecl, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>(0x4831aau, 0x11u, 0x22u, 0x33u, 0x44u)), 1u);
  ASSERT_EQ(handled.count(), 1u);
  EXPECT_EQ(handled.last().eax, 0x4b8608u);
  // The four arguments are multiples of 0x11, so a swapped or shifted one would show up in its
  // position.
  for (uint32_t i = 1; i <= 4; ++i) EXPECT_EQ(handled.last().arg(i), 0x11u * i) << i;
}

// With 10 bytes, two reads of 4 move the cursor to 8. A third would need 12, so it is refused and
// the cursor stays at 8, which leaves the last two bytes readable.
TEST_F(FileImageTest, ReadsAreWholeOrRefused) {
  write_file("ten.bin", "0123456789");
  EXPECT_EQ(open("ten.bin"), kImage);
  EXPECT_EQ(ctx.read32(kImage), kFileImageTable);
  EXPECT_EQ(length(), 10u);
  EXPECT_EQ(call(FileImageIsLoaded, kImage), 1u);
  EXPECT_EQ(read(4), 1u);
  EXPECT_EQ(read(4), 1u);
  EXPECT_EQ(read(4), 0u);
  EXPECT_EQ(cursor(), 8u);
  EXPECT_EQ(call(FileImageAtEnd, kImage), 0u);
  // 8 + 0xFFFFFFFE wraps round to 6 in 32 bits, which is below the length of 10. A plain
  // comparison of that sum would let the read through.
  EXPECT_EQ(read(0xFFFFFFFEu), 0u);  // passes the end only by wrapping
  EXPECT_EQ(read(2), 1u);
  EXPECT_EQ(read_guest_bytes_until_nul(ctx, kData + 0x200, 2), "89");
  EXPECT_EQ(call(FileImageAtEnd, kImage), 1u);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
  // The buffer's address is taken before the close, so that the block can be looked up in the heap
  // afterwards.
  const uint32_t block = buffer();
  call(FileImageClose, kImage);
  EXPECT_EQ(ctx.read32(kImage), kObjectStreamTable);
  EXPECT_FALSE(host().heap.live_blocks.count(block));
}

// Being loaded does not depend on having bytes. With length and cursor both 0 the object is at its
// end at once, a read of 1 is refused and a read of 0 succeeds.
TEST_F(FileImageTest, EmptyFileIsLoadedAndAtItsEnd) {
  write_file("empty.bin", "");
  open("empty.bin");
  EXPECT_EQ(call(FileImageIsLoaded, kImage), 1u);
  EXPECT_EQ(call(FileImageAtEnd, kImage), 1u);
  EXPECT_EQ(read(1), 0u);
  EXPECT_EQ(read(0), 1u);
}

TEST_F(FileImageTest, MissingFileIsReportedOnce) {
  const size_t strings = live_strings();
  open("missing.bin");
  EXPECT_EQ(buffer(), 0u);
  EXPECT_EQ(length(), 0u);
  EXPECT_EQ(cursor(), 0u);
  // Error 2 is the C runtime's ENOENT, which the open fetches through the errno slot.
  EXPECT_EQ(errors, std::vector<std::string>{"cannot open missing.bin, error 2."});
  EXPECT_EQ(live_strings(), strings);  // every temporary destroyed
  EXPECT_EQ(read(1), 0u);
  EXPECT_EQ(read(0), 1u);
  const size_t blocks = host().heap.live_blocks.size();
  // Closing with a null buffer must free nothing, so the number of live blocks stays the same.
  call(FileImageClose, kImage);
  EXPECT_EQ(host().heap.live_blocks.size(), blocks);
}

// In both failures the length keeps the file's 10 while the buffer is null, so the length alone
// does not say whether data is there.
TEST_F(FileImageTest, NoMemoryAndShortReadsLeaveNoData) {
  write_file("ten.bin", "0123456789");
  const uint32_t real_new = ctx.read32(kOperatorNewSlot);
  uint32_t no_memory = 0;
  fake_code(&no_memory).returns(0);
  plant32(kOperatorNewSlot, no_memory);
  open("ten.bin");
  EXPECT_EQ(buffer(), 0u);
  EXPECT_EQ(length(), 10u);
  // The working allocator has to be back before the second half, or the open would fail there
  // again and never get as far as the short read.
  plant32(kOperatorNewSlot, real_new);

  uint32_t short_read = 0;
  // Answers 9 for a file of 10 bytes, one short, which is enough for the open to drop the whole
  // buffer.
  fake_code(&short_read).returns(9);
  plant32(kReadSlot, short_read);
  const size_t blocks = host().heap.live_blocks.size();
  open("ten.bin");
  EXPECT_EQ(buffer(), 0u);
  EXPECT_EQ(length(), 10u);
  EXPECT_EQ(host().heap.live_blocks.size(), blocks);  // the buffer was freed
  // The cursor and length would allow one byte here; the read is refused because there is no
  // buffer.
  EXPECT_EQ(read(1), 0u);
  EXPECT_EQ(errors, (std::vector<std::string>{"no memory for 10 bytes", "short read of ten.bin."}));
}

TEST_F(FileImageTest, OpenKeepsItsStateAsAByte) {
  // While the open failure is sent the error object's state (6) is in force.
  uint32_t send = 0, seen_state = 0, seen_handler = 0;
  const uint32_t real_send = ctx.read32(tk::kSendErrorSlot);
  fake_code(&send).pops(4).does([&](GuestContext& c) {
    // The head of the exception chain is the open's own registration record: the previous link at
    // +0, the handler at +4 and the state at +8.
    const uint32_t record = c.read32(c.fs_base);
    seen_handler = c.read32(record + 4);
    seen_state = c.read32(record + 8);
  });
  plant32(tk::kSendErrorSlot, send);
  open("missing.bin");
  EXPECT_EQ(seen_handler, 0x4831aau);
  // The state starts as -1, or 0xFFFFFFFF. Writing 6 into the low byte alone leaves 0xFFFFFF06,
  // whereas a full dword store would give 6.
  EXPECT_EQ(seen_state, 0xFFFFFF06u);
  plant32(tk::kSendErrorSlot, real_send);
}

TEST_F(FileImageTest, DeletingDestructorsAndTheStaticText) {
  write_file("ten.bin", "0123456789");
  const uint32_t object = guest_alloc(ctx, kFileImageSize);
  plant_cstr(kImageName, "ten.bin");
  call(FileImageOpen, object, kImageName);
  // Flag 0 runs the destructor and keeps the block, so the same object can be passed on to the
  // base's deleter and then be freed with flag 1.
  EXPECT_EQ(call(DeleteFileImage, object, 0u), object);
  EXPECT_TRUE(host().heap.live_blocks.count(object));
  EXPECT_EQ(call(DeleteObjectStream, object, 0u), object);
  EXPECT_EQ(ctx.read32(object), kObjectStreamTable);
  EXPECT_TRUE(host().heap.live_blocks.count(object));
  call(DeleteFileImage, object, 1u);
  EXPECT_FALSE(host().heap.live_blocks.count(object));

  plant_cstr(kFileImageStaticSource, "static");
  EXPECT_EQ(call(InitFileImageStatics), 0);
  EXPECT_EQ(text_of(kFileImageStaticText), "static");
  // The initializer registers the text's destructor to run at exit, so the static string is
  // released without its owner being called.
  EXPECT_EQ(exit_routines, std::vector<uint32_t>{DestroyFileImageStaticText.address});
  const size_t strings = live_strings();
  call(DestroyFileImageStaticText);
  // The second call must do nothing: the live count drops by one in total, not by two.
  call(DestroyFileImageStaticText);
  EXPECT_EQ(live_strings(), strings - 1);
}

// The table pairs an unwind entry with the import it calls and with how far below EBP its object
// lies. For 0x482fb0 the string destructor must receive EBP-56.
TEST_F(FileImageTest, UnwindEntriesDestroyTheirObject) {
  const uint32_t ebp = 0x09000100u;
  struct Case {
    uint32_t entry, slot, distance;
  } cases[] = {
      {0x482fb0, tk::kDestroyStringSlot, 56}, {0x482f95, tk::kDestroyStringSlot, 88},
      {0x482f9e, tk::kDestroyStringSlot, 80}, {0x482f8c, tk::kDestroyStringSlot, 96},
      {0x482fa7, tk::kDestroyStringSlot, 24}, {0x482f83, tk::kDestroyErrorSlot, 48},
      {0x483094, tk::kDestroyStringSlot, 56}, {0x483082, tk::kDestroyStringSlot, 80},
      {0x48308b, tk::kDestroyStringSlot, 24}, {0x483079, tk::kDestroyErrorSlot, 48},
      {0x48317a, tk::kDestroyStringSlot, 32}, {0x483168, tk::kDestroyStringSlot, 24},
      {0x483171, tk::kDestroyStringSlot, 56}, {0x48315f, tk::kDestroyErrorSlot, 72},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.entry);
    uint32_t target = 0;
    // A new fake is planted for each case, so the count of 1 belongs to that entry alone.
    testkit::Fake& done = fake_code(&target);
    plant32(c.slot, target);
    ctx.ebp = ebp;
    call<Cdecl, void()>(c.entry);
    ASSERT_EQ(done.count(), 1u);
    EXPECT_EQ(done.last().ecx, ebp - c.distance);
  }
  // These two entries take the object's address from EBP-16 instead of finding the object inside
  // the frame, and they put the base stream's table back.
  for (uint32_t entry : {0x4831b4u, 0x48322au}) {
    plant32(ebp - 16, kImage);
    plant32(kImage, kFileImageTable);
    ctx.ebp = ebp;
    call<Cdecl, void()>(entry);
    EXPECT_EQ(ctx.read32(kImage), kObjectStreamTable);
  }
}

}  // namespace
}  // namespace game::exe::test
