/*
 * Checks how numbers and strings pass between guest routines and a stream, including what is
 * returned when the stream runs dry. Streams record each request as a count and an answer, so the
 * tests can tell which reads were made as well as what came out. Where the exact call matters, a
 * fake vtable stands in, with write in slot 2 and read in slot 3. The rest covers the Streamable
 * base's destructors and the exception frame ReadString keeps while it works.
 */
#include "exe/objects/streams.h"

#include "exe/common/toolkit_imports.h"
#include "objects_test.h"

namespace game::exe::test {
namespace {

using namespace recomp;

class StreamsTest : public ObjectsTest {
 protected:
  // Joins pieces into one stream image; the text helper adds neither a length nor a terminator, so
  // cases can pair a length with the wrong amount of text.
  std::vector<uint8_t> bytes(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }
  std::vector<uint8_t> text(const std::string& t) { return {t.begin(), t.end()}; }
};

TEST_F(StreamsTest, ReadStringTakesWhatTheStreamDelivers) {
  // A string is a 32-bit length and then its bytes. Length 0xFFFFFFFF plus one for the terminator
  // wraps to 0, so it must be turned down before any text is read. With just two bytes on the
  // stream the length read is refused, consumes nothing and counts as 0.
  struct Case {
    const char* what;
    std::vector<uint8_t> stream;
    std::string text;
    uint32_t cursor;
    // The reads asked of the stream: (count, answer).
    std::vector<std::pair<uint32_t, uint32_t>> reads;
  } cases[] = {
      {"length and text", bytes({le32_bytes(3), text("abcd")}), "abc", 7, {{4, 1}, {3, 1}}},
      {"the length only", le32_bytes(3), "", 4, {{4, 1}, {3, 0}}},
      // A count of 0, read or not, still asks for its 0 bytes.
      {"an empty text", le32_bytes(0), "", 4, {{4, 1}, {0, 1}}},
      {"a length that wraps", bytes({le32_bytes(0xFFFFFFFFu), text("abc")}), "", 4, {{4, 1}}},
      {"a length beyond any heap", bytes({le32_bytes(0x40000000u), text("abc")}), "", 4, {{4, 1}}},
      {"a truncated length", {3, 0}, "", 0, {{4, 0}, {0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t stream = make_stream(c.stream);
    // Retaken each round, since the string of the round before still holds its block: ReadString
    // treats the result as raw memory.
    const size_t blocks = host().heap.live_blocks.size();
    const uint32_t result = kData;
    stream_calls.clear();
    EXPECT_EQ(call(ReadString, result, stream), result);
    EXPECT_EQ(text_of(result), c.text);
    EXPECT_EQ(stream_cursor(stream), c.cursor);
    EXPECT_EQ(stream_calls, c.reads);
    // The string's own text is the only block left.
    EXPECT_EQ(host().heap.live_blocks.size(), blocks + 1);
    // The exception frame must be unlinked on every one of these paths, failed reads included.
    EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
  }
}

TEST_F(StreamsTest, LongTextsTakeNoMoreMemoryThanTheStreamHolds) {
  // A text of 200000 bytes comes whole; a length of 0x30000000 on a short
  // stream gives an empty string without a block near that size.
  const std::string long_text(200000, 'q');
  uint32_t stream = make_stream(bytes({le32_bytes(200000), text(long_text)}));
  call(ReadString, kData, stream);
  EXPECT_EQ(text_of(kData), long_text);
  // The string keeps its text's address at +4. The block is 200000 bytes plus one for the
  // terminator.
  EXPECT_EQ(guest_block_size(ctx, ctx.read32(kData + 4)), 200001u);
  stream = make_stream(bytes({le32_bytes(0x30000000u), text(long_text)}));
  const uint32_t heap_top = host().heap.bump;
  const size_t blocks = host().heap.live_blocks.size();
  call(ReadString, kData + 8, stream);
  EXPECT_EQ(text_of(kData + 8), "");
  // Growth is held under 1 MiB although the length claims about 805 million bytes.
  EXPECT_LT(host().heap.bump - heap_top, 0x100000u);
  EXPECT_EQ(host().heap.live_blocks.size(), blocks + 1);  // the chunks given back, the empty text kept
}

TEST_F(StreamsTest, ReadStringEndsTheTextWithTheToolkitsTerminator) {
  const uint32_t stream = make_stream(bytes({le32_bytes(2), text("xy")}));
  call(ReadString, kData, stream);
  const uint32_t block = ctx.read32(kData + 4);
  // The two characters fill bytes 0 and 1, so the closing zero belongs at 2.
  EXPECT_EQ(ctx.read8(block + 2), 0);
  EXPECT_EQ(text_of(kData), "xy");
}

// Values are little-endian: the bytes 00 00 20 40 are 0x40200000, which is 2.5. After ten bytes
// the stream is dry; integers then read as 0, and a float as whatever kUnreadFloat holds.
TEST_F(StreamsTest, NumbersAndTheirRefusals) {
  const uint32_t stream = make_stream({0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0, 0, 0x20, 0x40});
  EXPECT_EQ(call(ReadU16, stream), 0x1234u);
  EXPECT_EQ(call(ReadU32, stream), 0x12345678u);
  EXPECT_EQ(call(ReadFloat, stream), 2.5);
  EXPECT_EQ(call(ReadU32, stream), 0u);
  EXPECT_EQ(call(ReadU16, stream), 0u);
  plant_f32(kUnreadFloat, -7.25f);
  EXPECT_EQ(call(ReadFloat, stream), -7.25);
  EXPECT_EQ(stream_cursor(stream), 10u);
}

// The two bytes land in the low half of the word that holds the read's answer, so 0xABCD0000 and
// 0x5678 give 0xABCD5678. Callers that want 16 bits must mask the result.
TEST_F(StreamsTest, ReadU16KeepsTheUpperHalfOfTheStreamsAnswer) {
  uint32_t read = 0;
  // The read delivers its two bytes and answers with more than a count.
  fake_code(&read).returns(0xABCD0000u).pops(8).does([](GuestContext& c) { c.write16(c.read32(c.esp + 4), 0x5678); });
  plant_dwords(kTables, {0, 0, 0, read});
  plant32(kData, kTables);
  EXPECT_EQ(call(ReadU16, kData), 0xABCD5678u);
}

TEST_F(StreamsTest, NumberWritersHandTheStreamTheValuesOwnArgument) {
  uint32_t write = 0, buffer = 0, count = 0;
  fake_code(&write).returns(1).pops(8).does([&](GuestContext& c) {
    buffer = c.read32(c.esp + 4);
    count = c.read32(c.esp + 8);
  });
  plant_dwords(kTables, {0, 0, write, 0});
  plant32(kData, kTables);
  for (auto [routine, bytes] : {std::pair{0, 2u}, {1, 4u}}) {
    // Taken before the call, because the expected buffer is the pushed argument itself. Two bytes
    // from that address are the value's low half, so WriteU16 needs no copy.
    const uint32_t esp = ctx.esp;  // the value is pushed last but one: just below this
    EXPECT_EQ(routine == 0 ? call(WriteU16, kData, 0xFFFF1234u) : call(WriteU32, kData, 0xFFFF1234u), 1u);
    EXPECT_EQ(buffer, esp - 4) << bytes;
    EXPECT_EQ(count, bytes);
  }
}

TEST_F(StreamsTest, WritersRoundTrip) {
  const uint32_t stream = make_stream();
  call(WriteU16, stream, 0xFFFF1234u);
  call(WriteU32, stream, 0xCAFEF00Du);
  call(WriteString, stream, make_string("name"));
  call(WriteString, stream, make_string(""));
  EXPECT_EQ(stream_bytes(stream), bytes({{0x34, 0x12}, le32_bytes(0xCAFEF00Du), le32_bytes(4), text("name"), le32_bytes(0)}));
  // The empty string's text is a write of no bytes.
  EXPECT_EQ(stream_calls.back(), std::make_pair(0u, 1u));

  // Reading begins at the first value written, so writing has not moved the read position.
  EXPECT_EQ(call(ReadU16, stream), 0x1234u);
  EXPECT_EQ(call(ReadU32, stream), 0xCAFEF00Du);
  call(ReadString, kData, stream);
  EXPECT_EQ(text_of(kData), "name");
}

TEST_F(StreamsTest, StreamableDestructorParts) {
  const uint32_t object = guest_alloc(ctx, 16);
  plant32(object, 0x4b9999u);
  // A stand-out value, so the check below proves that the destructor wrote the table.
  call(DestroyStreamableBase, object);
  EXPECT_EQ(ctx.read32(object), kStreamableTable);

  plant32(object, 0x4b9999u);
  EXPECT_EQ(call(DeleteStreamable, object, 0u), object);
  EXPECT_EQ(ctx.read32(object), kStreamableTable);
  EXPECT_TRUE(host().heap.live_blocks.count(object));
  EXPECT_EQ(call(DeleteStreamable, object, 1u), object);
  EXPECT_FALSE(host().heap.live_blocks.count(object));
}

TEST_F(StreamsTest, ReadStringsFrameAndUnwind) {
  // While the text is read the frame is linked, its state -1.
  uint32_t seen_record = 0, seen_handler = 0, seen_state = 0;
  const uint32_t stream = make_stream(bytes({le32_bytes(1), text("q")}));
  uint32_t read = 0;
  fake_code(&read).pops(8).returns(0).does([&](GuestContext& c) {
    // The word at fs_base is the newest frame record: its handler is at +4 and its state at +8.
    seen_record = c.read32(c.fs_base);
    seen_handler = c.read32(seen_record + 4);
    seen_state = c.read32(seen_record + 8);
  });
  // Replaces the read in slot 3 of the stream's table, so the frame is inspected in the middle of
  // ReadString.
  plant32(ctx.read32(stream) + 12, read);
  call(ReadString, kData, stream);
  EXPECT_EQ(seen_handler, 0x4af8c8u);
  EXPECT_EQ(seen_state, 0xFFFFFFFFu);

  // The unwind entry destroys the result only once it is built.
  uint32_t destroy = 0;
  auto& destroyed = fake_code(&destroy);
  plant32(toolkit::kDestroyStringSlot, destroy);
  // Builds just enough of a stack frame for the unwind entry: the result's address at ebp + 8 and,
  // at ebp - 0x10, the flag saying whether it is built. With 0 nothing is destroyed; with 1 the
  // result is, once.
  const uint32_t ebp = 0x09000100u;
  plant32(ebp + 8, kData);
  plant8(ebp - 0x10, 0);
  ctx.ebp = ebp;
  call<Cdecl, void()>(0x4af8b8u);
  EXPECT_EQ(destroyed.count(), 0u);
  plant8(ebp - 0x10, 1);
  call<Cdecl, void()>(0x4af8b8u);
  ASSERT_EQ(destroyed.count(), 1u);
  EXPECT_EQ(destroyed.last().ecx, kData);
}

}  // namespace
}  // namespace game::exe::test
