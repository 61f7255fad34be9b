#include "exe/objects/streams.h"

#include <algorithm>

#include "crt/eh_frame.h"
#include "exe/common/toolkit_imports.h"
#include "exe/shell/crt_entries.h"
#include "host/heap.h"

namespace game::exe {

namespace {

constexpr uint32_t kReadStringHandler = 0x4af8c8;
constexpr uint32_t kReadStringUnwind = 0x4af8b8;
constexpr uint32_t kReadStringBuiltFlag = 0x10;  // EBP-0x10, bit 0: the result is built

// The longest text the guest heap could ever hold: a longer count cannot be
// delivered, and its count + 1 may not even fit 32 bits.
constexpr uint32_t kLongestText = kHeapEnd - kHeapStart - 1;
// Texts longer than this are read a chunk at a time.
constexpr uint32_t kTextChunk = 0x10000;

// The writers hand the stream the value's own argument slot, above the
// return address and the stream argument.
uint32_t value_argument(const GuestContext& ctx) { return ctx.esp + 8; }

// The result string is destroyed only once it has been built.
void read_string_unwind(GuestContext& ctx) {
  if (!(ctx.read8(ctx.ebp - kReadStringBuiltFlag) & 1)) return unwind_return(ctx);
  unwind_tail_call(ctx, ctx.read32(ctx.ebp + 8), ctx.read32(toolkit::kDestroyStringSlot));
}

const RoutineRegistrar kEntries[] = {
    {kReadStringHandler, &frame_handler_entry<0x4be658>, "ReadString frame handler"},
    {kReadStringUnwind, &read_string_unwind, "ReadString unwind"},
};

}  // namespace

uint32_t read_text_block(GuestContext& ctx, uint32_t stream, uint32_t length) {
  // More than any stream can deliver, where length + 1 would even wrap to a
  // block too small for the terminator.
  if (length > kLongestText) return 0;
  auto terminated = [&](uint32_t block) {
    ctx.write8(block + length, ctx.read8(ctx.read32(toolkit::kTerminatorItemSlot)));
    return block;
  };
  if (length <= kTextChunk) {
    const uint32_t block = OperatorNew(ctx, length + 1);
    if (stream_read(ctx, stream, block, length) != 0) return terminated(block);
    OperatorDelete(ctx, block);
    return 0;
  }
  // A long text is taken a chunk at a time into a block that grows with what
  // the stream delivers, so that a damaged length costs no more memory than
  // the stream holds: asked for whole, a count from a damaged file could
  // exhaust the guest heap, which stops the run. A text the stream refuses
  // part way is left partly read, where one whole request would have left
  // the stream after the count; what follows a count that large is not
  // readable data either way.
  uint32_t capacity = kTextChunk, block = OperatorNew(ctx, capacity), got = 0;
  while (got < length) {
    const uint32_t n = std::min(kTextChunk, length - got);
    if (got + n > capacity) {
      capacity = std::min(length, std::max(2 * capacity, got + n));
      const uint32_t larger = OperatorNew(ctx, capacity);
      guest_copy(ctx, larger, block, got);
      OperatorDelete(ctx, block);
      block = larger;
    }
    if (stream_read(ctx, stream, block + got, n) == 0) {
      OperatorDelete(ctx, block);
      return 0;
    }
    got += n;
  }
  const uint32_t text = OperatorNew(ctx, length + 1);
  guest_copy(ctx, text, block, length);
  OperatorDelete(ctx, block);
  return terminated(text);
}

GUEST_BODY(ReadU16)(GuestContext& ctx, uint32_t stream) {
  GuestFrame frame(ctx);
  const uint32_t local = frame.alloc(4);
  const uint32_t read = stream_read(ctx, stream, local + 2, 2);
  return (read & 0xFFFF0000u) | (read != 0 ? ctx.read16(local + 2) : 0u);
}

GUEST_BODY(ReadU32)(GuestContext& ctx, uint32_t stream) {
  GuestFrame frame(ctx);
  const uint32_t local = frame.alloc(4);
  return stream_read(ctx, stream, local, 4) != 0 ? ctx.read32(local) : 0u;
}

GUEST_BODY(ReadFloat)(GuestContext& ctx, uint32_t stream) {
  GuestFrame frame(ctx);
  const uint32_t local = frame.alloc(4);
  const uint32_t from = stream_read(ctx, stream, local, 4) != 0 ? local : kUnreadFloat;
  return static_cast<double>(ctx.read_f32(from));
}

GUEST_BODY(ReadString)(GuestContext& ctx, uint32_t result, uint32_t stream) {
  EhFrame frame(ctx, kEhPrologEntry, kReadStringHandler);
  frame.reserve(4);
  ctx.write8(frame.local(kReadStringBuiltFlag), 0);
  const uint32_t length = ReadU32(ctx, stream);
  // A count of 0 (or one that could not be read) still asks the stream for
  // its 0 bytes, and the string then owns a 1-byte block.
  const uint32_t buffer = read_text_block(ctx, stream, length);
  if (buffer == 0) {
    toolkit::construct_empty_string(ctx, result);
  } else {
    toolkit::construct_string(ctx, result, buffer, 0);  // takes the block over
  }
  ctx.write8(frame.local(kReadStringBuiltFlag), ctx.read8(frame.local(kReadStringBuiltFlag)) | 1);
  return result;
}

GUEST_BODY(WriteU16)(GuestContext& ctx, uint32_t stream, uint32_t) {
  return stream_write(ctx, stream, value_argument(ctx), 2);
}

GUEST_BODY(WriteU32)(GuestContext& ctx, uint32_t stream, uint32_t) {
  return stream_write(ctx, stream, value_argument(ctx), 4);
}

GUEST_BODY(WriteString)(GuestContext& ctx, uint32_t stream, uint32_t string) {
  const uint32_t length = toolkit::string_length(ctx, string);
  WriteU32(ctx, stream, length);
  const uint32_t text = toolkit::string_text(ctx, string);
  return stream_write(ctx, stream, text, length);
}

GUEST_BODY(DestroyStreamableBase)(GuestContext& ctx, uint32_t self) { ctx.write32(self, kStreamableTable); }

GUEST_BODY(DeleteStreamable)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  ctx.write32(self, kStreamableTable);
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

}  // namespace game::exe
