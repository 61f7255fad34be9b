// The file exports: open, read with the end-of-file word, seek, close and
// whole-file loads, over files in a temporary folder.
#include "kostrab_test.h"

#include "host/heap.h"

namespace game::kostrab::test {
namespace {

using File = KostrabTest;

// Checks the arguments that reached the system's open call as well as the result. OPEN_EXISTING
// matters for the last case: a missing file must be refused, not created.
TEST_F(File, OpenAsksForAnExistingFileToReadAndCloseGivesTheSystemsAnswer) {
  write_file("model.dat", "abc");
  const uint32_t file = call(LibFileOpen, name_text("model.dat"));
  ASSERT_NE(file, kInvalidHandle);
  // Must hold before creates[0] is read, so it ends the test on failure.
  ASSERT_EQ(creates.size(), 1u);
  const CreateCall& c = creates[0];
  EXPECT_EQ(c.name, "model.dat");
  EXPECT_EQ(c.access, 0x80000000u);  // GENERIC_READ
  EXPECT_EQ(c.share_mode, 1u);       // FILE_SHARE_READ
  EXPECT_EQ(c.security, 0u);
  EXPECT_EQ(c.disposition, 3u);  // OPEN_EXISTING
  EXPECT_EQ(c.flags, 0u);
  EXPECT_EQ(c.template_file, 0u);
  EXPECT_EQ(open_files(), 1u);

  EXPECT_EQ(call(LibFileClose, file), 1u);
  EXPECT_EQ(open_files(), 0u);
  EXPECT_EQ(call(LibFileClose, file), 0u);  // no longer open: the system refuses

  EXPECT_EQ(call(LibFileOpen, name_text("missing.dat")), kInvalidHandle);
  EXPECT_EQ(open_files(), 0u);
}

TEST_F(File, ReadsSetTheEndWordFromWhatTheyDelivered) {
  write_file("records.dat", "abcdef");
  const uint32_t file = call(LibFileOpen, name_text("records.dat"));
  // Starting from 1 means the 0 expected after the first step has to come from the read itself.
  plant32(kLibLastReadEmpty, 1);
  struct Step {
    uint32_t bytes;
    std::string delivered;
    uint32_t empty;
  } steps[] = {
      {4, "abcd", 0},  // a full read
      {4, "ef", 0},    // fewer than asked but some: not the end yet
      {4, "", 1},      // nothing: the end of the file
      {4, "", 1},
      {0, "", 1},  // asking for nothing delivers nothing
  };
  for (const Step& s : steps) {
    // The buffer is refilled before each step so the byte just past the delivered ones can be
    // checked: after "ef" arrives, byte 2 must still be '#'. A read that delivers nothing still
    // returns 1, so callers tell the end of the file by the word, not by the return value.
    guest_fill(ctx, kBuffer, '#', 8);
    EXPECT_EQ(call(LibFileRead, file, kBuffer, s.bytes), 1u);
    EXPECT_EQ(guest_bytes(kBuffer, static_cast<uint32_t>(s.delivered.size())), s.delivered);
    EXPECT_EQ(ctx.read8(kBuffer + static_cast<uint32_t>(s.delivered.size())), '#');
    EXPECT_EQ(call(LibFileResult, file), s.empty) << "after asking for " << s.bytes;
  }
  // Every read starts with the word at 0, whatever the last one left.
  EXPECT_EQ(empty_flag_during_reads, (std::vector<uint32_t>{0, 0, 0, 0, 0}));
}

TEST_F(File, AFailedReadGivesTheSystemsAnswerAndTheEndWordFollowsTheCount) {
  struct Case {
    uint32_t delivers;
    uint32_t empty;
  } cases[] = {{0, 1}, {2, 0}};
  for (const Case& c : cases) {
    write_file("broken.dat", "abcdef");
    const uint32_t file = call(LibFileOpen, name_text("broken.dat"));
    reads_fail_after = c.delivers;
    // Plants the opposite of the expected word, so a read that left it alone would fail the check.
    // With 2 bytes delivered before the failure, 1 is planted and 0 expected; with none, 0 is
    // planted and 1 expected.
    plant32(kLibLastReadEmpty, 1 - c.empty);
    EXPECT_EQ(call(LibFileRead, file, kBuffer, 6u), 0u);
    EXPECT_EQ(call(LibFileResult, file), c.empty) << c.delivers << " bytes delivered";
    call(LibFileClose, file);
  }
}

TEST_F(File, TheEndWordConcernsTheLastReadOnAnyFile) {
  write_file("a.dat", "");
  write_file("b.dat", "xyz");
  const uint32_t a = call(LibFileOpen, name_text("a.dat"));
  const uint32_t b = call(LibFileOpen, name_text("b.dat"));
  // The file is empty, so this read delivers nothing and sets the word to 1. The next read, on the
  // other file, delivers 3 bytes and clears it for both handles.
  call(LibFileRead, a, kBuffer, 4u);
  EXPECT_EQ(call(LibFileResult, b), 1u);       // the handle plays no part
  EXPECT_EQ(call(LibFileResult, 0xDEADu), 1u);
  call(LibFileRead, b, kBuffer, 4u);
  EXPECT_EQ(call(LibFileResult, a), 0u);
}

TEST_F(File, SeekToTheStartKeepsTheEndWordUntilTheNextRead) {
  write_file("table.dat", "0123");
  const uint32_t file = call(LibFileOpen, name_text("table.dat"));
  call(LibFileRead, file, kBuffer, 8u);
  // It takes a second read to reach the end state: the first asks for 8 and delivers 4, which
  // leaves the word at 0.
  call(LibFileRead, file, kBuffer, 8u);
  ASSERT_EQ(call(LibFileResult, file), 1u);

  EXPECT_EQ(call(LibFileSeek, file, 0), 1u);
  ASSERT_EQ(seeks.size(), 1u);
  EXPECT_EQ(seeks[0].handle, file);
  EXPECT_EQ(seeks[0].distance, 0);
  EXPECT_EQ(seeks[0].distance_high, 0u);  // no high word
  EXPECT_EQ(seeks[0].method, 0u);         // FILE_BEGIN
  EXPECT_EQ(call(LibFileResult, file), 1u);

  EXPECT_EQ(call(LibFileRead, file, kBuffer, 2u), 1u);
  EXPECT_EQ(guest_bytes(kBuffer, 2), "01");
  EXPECT_EQ(call(LibFileResult, file), 0u);

  // Offset 3 is the last of the four bytes, so the read of 2 delivers one and only that one is
  // compared.
  EXPECT_EQ(call(LibFileSeek, file, 3), 1u);
  call(LibFileRead, file, kBuffer, 2u);
  EXPECT_EQ(guest_bytes(kBuffer, 1), "3");
}

TEST_F(File, SeekReportsTheSystemsRefusal) {
  plant32(kLibLastReadEmpty, 1);
  EXPECT_EQ(call(LibFileSeek, 0x7777u, 0), 0u);  // not an open file: 0xFFFFFFFF from the system
  write_file("short.dat", "ab");
  const uint32_t file = call(LibFileOpen, name_text("short.dat"));
  EXPECT_EQ(call(LibFileSeek, file, -1), 0u);  // before the start
  // Neither refused seek touches the word planted at the start.
  EXPECT_EQ(ctx.read32(kLibLastReadEmpty), 1u);
}

// Sizes run from empty to 5000 bytes. The empty file gives a block of size 0 at a nonzero address,
// which keeps a return of 0 free to mean failure.
TEST_F(File, LoadIntoANewBlockAllocatesExactlyTheFilesLength) {
  const std::string big(5000, 'q');
  struct Case {
    std::string bytes;
    uint32_t empty;
  } cases[] = {{"", 1}, {"x", 0}, {"hello", 0}, {big, 0}};
  for (const Case& c : cases) {
    write_file("whole.dat", c.bytes);
    const uint32_t block = call(LibFileLoad, name_text("whole.dat"), 0u);
    ASSERT_NE(block, 0u) << c.bytes.size() << " bytes";  // an empty file still yields a block
    EXPECT_EQ(guest_block_size(ctx, block), c.bytes.size());
    EXPECT_EQ(guest_bytes(block, static_cast<uint32_t>(c.bytes.size())), c.bytes);
    EXPECT_EQ(ctx.read32(kLibLastReadEmpty), c.empty);
    EXPECT_EQ(open_files(), 0u);
    // Counted after the load, so the drop of one shows that LibFree gives back the very block the
    // load allocated.
    const size_t live = live_blocks();
    call(LibFree, block);
    EXPECT_EQ(live_blocks(), live - 1);
  }
}

TEST_F(File, LoadIntoTheCallersBufferReturnsThatBuffer) {
  write_file("sine.tab", "\x01\x02\x03");
  guest_fill(ctx, kBuffer, 0xEE, 8);
  const size_t live = live_blocks();
  EXPECT_EQ(call(LibFileLoad, name_text("sine.tab"), kBuffer), kBuffer);
  // The fourth byte must keep its 0xEE fill: the load writes the file's three bytes and adds no
  // terminator.
  EXPECT_EQ(guest_bytes(kBuffer, 4), std::string("\x01\x02\x03\xEE"));
  EXPECT_EQ(live_blocks(), live);  // nothing allocated
  EXPECT_EQ(open_files(), 0u);
}

TEST_F(File, LoadOfAMissingFileFailsWhateverTheFileInformationCallAnswers) {
  // When the information call succeeds with size 0 for a bad handle, a missing file looks like an
  // empty one. The load must therefore go by the failed open, or it would hand out an empty block.
  for (bool refuses : {true, false}) {
    info_refuses_unknown_handles = refuses;  // false: success with size 0, as the runtime answers
    // Reads leave 0 or 1 in this word, so a surviving 7 shows that none took place.
    plant32(kLibLastReadEmpty, 7);
    const size_t live = live_blocks();
    EXPECT_EQ(call(LibFileLoad, name_text("absent.dat"), 0u), 0u) << refuses;
    EXPECT_EQ(call(LibFileLoad, name_text("absent.dat"), kBuffer), 0u) << refuses;
    EXPECT_EQ(live_blocks(), live);  // no empty buffer handed out
    EXPECT_EQ(open_files(), 0u);
    EXPECT_EQ(ctx.read32(kLibLastReadEmpty), 7u);  // no read was made
  }
}

// Makes one step after the open fail at a time, with and without a caller's buffer. There is no
// alloc case with a caller's buffer, since such a load allocates nothing.
TEST_F(File, LoadFailuresAfterTheOpenCloseTheFileAndFreeOnlyTheirOwnBlock) {
  enum class Fault { info, alloc, read };
  struct Case {
    Fault fault;
    bool own_buffer;
  } cases[] = {{Fault::info, false}, {Fault::info, true}, {Fault::alloc, false},
               {Fault::read, false}, {Fault::read, true}};
  write_file("data.bin", "payload");
  for (const Case& c : cases) {
    info_fails = c.fault == Fault::info;
    // Clears the limit left by an earlier case; a read case then sets it so that 3 of the 7 bytes
    // of "payload" arrive before the failure.
    reads_fail_after.reset();
    if (c.fault == Fault::read) reads_fail_after = 3u;
    if (c.fault == Fault::alloc) stand_in(LibAlloc, [](GuestContext&, uint32_t) { return 0u; });
    // Allocated before live is counted, so an equal count afterwards means the load's own block is
    // gone and this one remains.
    const uint32_t callers = recomp::guest_alloc(ctx, 16);
    const size_t live = live_blocks();
    const size_t reads = empty_flag_during_reads.size();
    EXPECT_EQ(call(LibFileLoad, name_text("data.bin"), c.own_buffer ? callers : 0u), 0u);
    EXPECT_EQ(empty_flag_during_reads.size(), reads + (c.fault == Fault::read ? 1 : 0))
        << "no read without a buffer to read into";
    EXPECT_EQ(open_files(), 0u);
    EXPECT_EQ(live_blocks(), live);  // a block of the load's own is given back, the caller's stays
    EXPECT_TRUE(host().heap.live_blocks.count(callers));
    // Puts the real allocator back. Without this, the read case that needs a block of its own
    // would fail at the allocation and never reach its read.
    if (c.fault == Fault::alloc) ctx.functions.set(LibAlloc.address, &LibAlloc_routine::entry);
  }
}

TEST_F(File, LoadReadsOnlyTheLowSizeWord) {
  // The file information call's high size word is not part of the length.
  write_file("small.dat", "abcd");
  // On entry ESP points to the return address, with the handle at +4 and the information block at
  // +8. The callee pops these three words itself, hence the 12.
  install_function(0x0F000100, [](GuestContext& c) {
    const uint32_t info = c.read32(c.esp + 8);
    recomp::guest_fill(c, info, 0, 52);
    c.write32(info + 32, 1);  // high word
    c.write32(info + 36, 2);  // low word
    c.eax = 1;
    c.esp += 12;
  });
  plant32(kGetFileInformationByHandleSlot, 0x0F000100);
  const uint32_t block = call(LibFileLoad, name_text("small.dat"), 0u);
  ASSERT_NE(block, 0u);
  // The planted size is 0x100000002 and the file holds 4 bytes, so a block of 2 can come only from
  // the low word.
  EXPECT_EQ(guest_block_size(ctx, block), 2u);
  EXPECT_EQ(guest_bytes(block, 2), "ab");
}

}  // namespace
}  // namespace game::kostrab::test
