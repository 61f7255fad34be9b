// The stream library msvcirt.dll: the console streams cout, cerr and clog,
// their insertions and manipulators, writing through the C library's
// descriptors 1 and 2 (standard output and standard error).
#include <algorithm>
#include <cstdio>

#include "crt/crt_format.h"
#include "crt/crt_internal.h"
#include "sys/fatal.h"

namespace recomp {

namespace {

// Turns the game's calls on console stream objects into writes on descriptors 1 and 2. A stream is
// known only by its guest address: crt_start_msvcirt maps the addresses found at binding to
// descriptors, so it has to run after binding and before the first insertion. Numbers are
// formatted into a host string first, while text and single characters go straight to
// insert_bytes. The exported functions hand the stream's address back, which lets the game chain
// its insertions.
constexpr CrtData kData[] = {
    {"?cout@@3Vostream_withassign@@A", 0x60},
    {"?cerr@@3Vostream_withassign@@A", 0x60},
    {"?clog@@3Vostream_withassign@@A", 0x60},
};

// The descriptor behind a stream object; only the console streams exist.
int descriptor_of(GuestContext& ctx, uint32_t stream) {
  const CrtState& state = crt_state(ctx);
  auto it = state.console_streams.find(stream);
  // The match is on the exact address, so a pointer into the middle of a stream object isn't
  // found. fatal must not return here, since the next step reads through the iterator.
  if (it == state.console_streams.end())
    fatal("the game wrote to the stream object at " + hex8(stream) + ", which is none of the console streams");
  return it->second;
}

uint32_t insert_bytes(GuestContext& ctx, uint32_t stream, std::string_view bytes) {
  const int fd = descriptor_of(ctx, stream);
  crt_write_host(ctx, fd, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return stream;
}

// A value formatted as the library does with its default flags.
template <class T>
uint32_t insert_formatted(GuestContext& ctx, uint32_t stream, const char* format, T value) {
  GuestFrame frame(ctx);
  // VarArgs reads its arguments from guest memory, so the value is stored there first. Eight bytes
  // fit the widest case, a double; a 32-bit value takes the first four.
  const uint32_t at = frame.alloc(8);
  // The size of T alone picks the layout: an 8-byte type is stored as a double, so a 64-bit
  // integer can't be passed through here.
  if constexpr (sizeof(T) == 8) ctx.write_f64(at, static_cast<double>(value));
  else ctx.write32(at, static_cast<uint32_t>(value));
  VarArgs args(ctx, at);
  StringSink text;
  crt_format_text(ctx, text, format, args);
  return insert_bytes(ctx, stream, text.text);
}

uint32_t insert_text(GuestContext& ctx, uint32_t self, uint32_t text) {
  return insert_bytes(ctx, self, guest_bytes(ctx, text));
}
// The view carries its length of 1, so a NUL character is written like any other.
uint32_t insert_char(GuestContext& ctx, uint32_t self, uint8_t c) {
  const char byte = static_cast<char>(c);
  return insert_bytes(ctx, self, std::string_view(&byte, 1));
}
uint32_t insert_int(GuestContext& ctx, uint32_t self, int32_t v) { return insert_formatted(ctx, self, "%d", v); }
// Widened with its sign to the full int that %d reads: 0xFFFB arrives as -5.
uint32_t insert_short(GuestContext& ctx, uint32_t self, int16_t v) {
  return insert_formatted(ctx, self, "%d", int32_t{v});
}
uint32_t insert_unsigned(GuestContext& ctx, uint32_t self, uint32_t v) { return insert_formatted(ctx, self, "%u", v); }
// Widened with zeros, so 0xFFFF prints as 65535.
uint32_t insert_ushort(GuestContext& ctx, uint32_t self, uint16_t v) {
  return insert_formatted(ctx, self, "%u", uint32_t{v});
}
// Without a precision, %g keeps six significant digits: 1234567.0 prints as 1.23457e+006.
uint32_t insert_double(GuestContext& ctx, uint32_t self, double v) { return insert_formatted(ctx, self, "%g", v); }
uint32_t insert_float(GuestContext& ctx, uint32_t self, float v) {
  return insert_formatted(ctx, self, "%g", static_cast<double>(v));
}

// stream << manipulator: the manipulator (C convention) is called with the
// stream.
uint32_t insert_manipulator(GuestContext& ctx, uint32_t self, uint32_t manipulator) {
  // The manipulator's own return value is dropped; the chain goes on with the stream it was
  // applied to.
  call_guest<Cdecl, uint32_t(uint32_t)>(ctx, manipulator, self);
  return self;
}

uint32_t flush_stream(GuestContext& ctx, uint32_t stream) {
  // Called only for its check, so flushing an unknown stream ends in the same fatal error as
  // writing to one.
  descriptor_of(ctx, stream);
  std::fflush(stdout);
  std::fflush(stderr);
  return stream;
}

uint32_t endl(GuestContext& ctx, uint32_t stream) {
  // The newline goes out before the flush, so that the flush covers it.
  insert_bytes(ctx, stream, "\n");
  return flush_stream(ctx, stream);
}
// The length is given because a view made from the literal alone would stop at the NUL and be
// empty.
uint32_t ends(GuestContext& ctx, uint32_t stream) { return insert_bytes(ctx, stream, std::string_view("\0", 1)); }

uint32_t put(GuestContext& ctx, uint32_t self, uint8_t c) { return insert_char(ctx, self, c); }
// The count's bytes as they are, NULs among them (no more than the guest
// space holds); a negative count writes none.
uint32_t write_bytes(GuestContext& ctx, uint32_t self, uint32_t bytes, int32_t count) {
  // The sign is tested before the cast, which would turn -1 into a huge count. With bytes at
  // 0xFFFFFFF0 and a count of 100, 16 bytes are written.
  const uint64_t n = count < 0 ? 0 : std::min<uint64_t>(static_cast<uint64_t>(count), room_to_top(bytes));
  return insert_bytes(ctx, self, std::string_view(reinterpret_cast<const char*>(ctx.ptr(bytes)), static_cast<size_t>(n)));
}

// Members take the stream as the this pointer (Thiscall), free functions as a stack argument
// (Cdecl), so flush_stream is listed once under each convention. int and long share a function
// because both have 32 bits here.
constexpr CrtExport kExports[] = {
    {"??6ostream@@QAEAAV0@PBD@Z", emulated<Thiscall, insert_text>},   // << const char*
    {"??6ostream@@QAEAAV0@PBE@Z", emulated<Thiscall, insert_text>},   // << const unsigned char*
    {"??6ostream@@QAEAAV0@PBC@Z", emulated<Thiscall, insert_text>},   // << const signed char*
    {"??6ostream@@QAEAAV0@D@Z", emulated<Thiscall, insert_char>},     // << char
    {"??6ostream@@QAEAAV0@E@Z", emulated<Thiscall, insert_char>},     // << unsigned char
    {"??6ostream@@QAEAAV0@C@Z", emulated<Thiscall, insert_char>},     // << signed char
    {"??6ostream@@QAEAAV0@H@Z", emulated<Thiscall, insert_int>},      // << int
    {"??6ostream@@QAEAAV0@J@Z", emulated<Thiscall, insert_int>},      // << long
    {"??6ostream@@QAEAAV0@F@Z", emulated<Thiscall, insert_short>},    // << short
    {"??6ostream@@QAEAAV0@I@Z", emulated<Thiscall, insert_unsigned>}, // << unsigned int
    {"??6ostream@@QAEAAV0@K@Z", emulated<Thiscall, insert_unsigned>}, // << unsigned long
    {"??6ostream@@QAEAAV0@G@Z", emulated<Thiscall, insert_ushort>},   // << unsigned short
    {"??6ostream@@QAEAAV0@N@Z", emulated<Thiscall, insert_double>},   // << double
    {"??6ostream@@QAEAAV0@M@Z", emulated<Thiscall, insert_float>},    // << float
    {"??6ostream@@QAEAAV0@P6AAAV0@AAV0@@Z@Z", emulated<Thiscall, insert_manipulator>},
    {"?endl@@YAAAVostream@@AAV1@@Z", emulated<Cdecl, endl>},
    {"?ends@@YAAAVostream@@AAV1@@Z", emulated<Cdecl, ends>},
    {"?flush@@YAAAVostream@@AAV1@@Z", emulated<Cdecl, flush_stream>},
    {"?flush@ostream@@QAEAAV1@XZ", emulated<Thiscall, flush_stream>},
    {"?put@ostream@@QAEAAV1@D@Z", emulated<Thiscall, put>},
    {"?write@ostream@@QAEAAV1@PBDH@Z", emulated<Thiscall, write_bytes>},
};

}  // namespace

std::span<const CrtExport> crt_iostream_exports() { return kExports; }
std::span<const CrtData> crt_msvcirt_data() { return kData; }

void crt_start_msvcirt(GuestContext& ctx) {
  CrtState& state = crt_state(ctx);
  // A repeated start leaves the map as it is.
  if (state.msvcirt_started) return;
  state.msvcirt_started = true;
  const std::pair<const char*, int> streams[] = {{"?cout@@3Vostream_withassign@@A", 1},
                                                 {"?cerr@@3Vostream_withassign@@A", 2},
                                                 {"?clog@@3Vostream_withassign@@A", 2}};
  for (const auto& [name, fd] : streams) {
    auto it = state.data_exports.find(name);
    // A stream whose name wasn't found at binding is passed over and gets no entry.
    if (it != state.data_exports.end()) state.console_streams[it->second] = fd;
  }
}

}  // namespace recomp
