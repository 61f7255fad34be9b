// Object streams: the primitives every reader and writer of the object
// library is written with, and the destructor parts of Streamable.
//
// A stream is any object whose table holds Write (slot 2) and Read (slot 3),
// this-calls with (buffer, count) answering non-zero on success; a read
// either delivers all the bytes asked for or none. The object file format is
// what the primitives make of that: numbers little-endian and unpadded, a
// string as a 32-bit byte count and that many bytes without a terminator,
// an object as its class name (a string) followed by its class's own data;
// a file is a 32-bit count of top-level objects and the objects.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- streams ----

inline constexpr uint32_t kStreamWrite = 8;
inline constexpr uint32_t kStreamRead = 12;

// The stream's Read and Write.
inline uint32_t stream_read(GuestContext& ctx, uint32_t stream, uint32_t buffer, uint32_t count) {
  return call_virtual<uint32_t(uint32_t, uint32_t, uint32_t)>(ctx, stream, kStreamRead, buffer, count);
}
inline uint32_t stream_write(GuestContext& ctx, uint32_t stream, uint32_t buffer, uint32_t count) {
  return call_virtual<uint32_t(uint32_t, uint32_t, uint32_t)>(ctx, stream, kStreamWrite, buffer, count);
}

// ---- Streamable ----

// Slots of the table of every object streams carry.
inline constexpr uint32_t kStreamableDelete = 0;
inline constexpr uint32_t kStreamableClassName = 4;
inline constexpr uint32_t kStreamableRead = 8;
inline constexpr uint32_t kStreamableWrite = 12;
inline constexpr uint32_t kStreamableWriteObject = 16;
// The table of the Streamable base itself.
inline constexpr uint32_t kStreamableTable = 0x4b181cu;

// The Streamable part of an object that has it as a virtual base: the
// object's virtual-base table lies at +4, and its entry 1 is the part's
// distance from there.
inline uint32_t streamable_part(const GuestContext& ctx, uint32_t object) {
  return virtual_base(ctx, object, 4, 1);
}

// ---- data of the game ----

// The float ReadFloat answers for a refused read.
inline constexpr uint32_t kUnreadFloat = 0x4b3c98u;

// ---- the primitives ----

// AX = the number, or 0 when the read is refused; the upper half of EAX is
// the upper half of the stream's answer.
GUEST_ROUTINE(ReadU16, 0x4af7c8, Cdecl, uint32_t(uint32_t stream));
// The number, or 0 when the read is refused.
GUEST_ROUTINE(ReadU32, 0x4af7ec, Cdecl, uint32_t(uint32_t stream));
// The float (ST0), or the float at kUnreadFloat when the read is refused.
GUEST_ROUTINE(ReadFloat, 0x4af810, Cdecl, double(uint32_t stream));
// Builds a ToolkitString at `result` from a counted text of the stream; an
// empty string when the text is not there. Returns `result`.
GUEST_ROUTINE(ReadString, 0x4af837, Cdecl, uint32_t(uint32_t result, uint32_t stream));
// A block from operator new holding `length` bytes of the stream and the
// terminator, or 0 (nothing allocated) when the stream does not deliver them.
uint32_t read_text_block(GuestContext& ctx, uint32_t stream, uint32_t length);
// Write the low 2 bytes, or all 4, of `value`; the stream's answer.
GUEST_ROUTINE(WriteU16, 0x4af8d2, Cdecl, uint32_t(uint32_t stream, uint32_t value));
GUEST_ROUTINE(WriteU32, 0x4af8e3, Cdecl, uint32_t(uint32_t stream, uint32_t value));
// The string's length, then its text; the answer of the text's write.
GUEST_ROUTINE(WriteString, 0x4af8f4, Cdecl, uint32_t(uint32_t stream, uint32_t string));

// ---- Streamable's destructor parts ----

GUEST_ROUTINE(DestroyStreamableBase, 0x485370, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DeleteStreamable, 0x485390, Thiscall, uint32_t(uint32_t self, uint32_t flags));

}  // namespace game::exe
