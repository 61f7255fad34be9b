// What the toolkit library's classes use of the C runtime: the import slots
// of MSVCRT.DLL and msvcirt.dll, the library's one-jump stubs in front of the
// most used ones, the array-destruction routine behind the vector deleting
// destructors, and the unwinding frame that functions holding objects across
// calls set up on entry.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "crt/eh_frame.h"
#include "module.h"

namespace game::harvolink {

using namespace recomp;

// ---- the library's import slots (each word holds the function's address) ----

inline constexpr uint32_t kStrstrSlot = 0x1100e210u;
inline constexpr uint32_t kConvertSlotC = 0x1100e214u;  // one of _strupr, _strlwr, _strrev
inline constexpr uint32_t kStrchrSlot = 0x1100e218u;
inline constexpr uint32_t kStricmpSlot = 0x1100e220u;
inline constexpr uint32_t kStrcmpSlot = 0x1100e224u;
inline constexpr uint32_t kStrnicmpSlot = 0x1100e228u;
inline constexpr uint32_t kStrncmpSlot = 0x1100e22cu;
inline constexpr uint32_t kVsnprintfSlot = 0x1100e230u;
inline constexpr uint32_t kParseIntegerSlotB = 0x1100e234u;  // strtol or strtoul
inline constexpr uint32_t kStrtodSlot = 0x1100e238u;
inline constexpr uint32_t kFtolSlot = 0x1100e23cu;
inline constexpr uint32_t kParseIntegerSlotA = 0x1100e264u;  // the other of strtoul and strtol
inline constexpr uint32_t kMemmoveSlot = 0x1100e268u;
inline constexpr uint32_t kConvertSlotA = 0x1100e26cu;  // one of _strupr, _strlwr, _strrev
inline constexpr uint32_t kConvertSlotB = 0x1100e270u;  // one of _strupr, _strlwr, _strrev
inline constexpr uint32_t kOperatorDeleteSlot = 0x1100e274u;
inline constexpr uint32_t kStrlenSlot = 0x1100e278u;
inline constexpr uint32_t kOperatorNewSlot = 0x1100e27cu;
inline constexpr uint32_t kSqrtSlot = 0x1100e280u;
inline constexpr uint32_t kAbsSlot = 0x1100e288u;
// msvcirt.dll: the standard output stream object (a data import: the word is
// the object's address), the line-end manipulator (C convention, takes the
// stream) and the insertion of a C string (this-call on the stream).
inline constexpr uint32_t kConsoleStreamSlot = 0x1100e1d4u;
inline constexpr uint32_t kLineEndSlot = 0x1100e1d8u;
inline constexpr uint32_t kInsertTextSlot = 0x1100e1dcu;

// The one-jump stub through which functions call _EH_prolog; the unwinding
// frame below writes its effect instead of calling it.
inline constexpr uint32_t kEhPrologStub = 0x11005e26u;

// ---- the one-jump stubs (each jumps through its import slot) ----

GUEST_ROUTINE(CrtOperatorDelete, 0x11005cb6, Cdecl, void(uint32_t block));
GUEST_ROUTINE(CrtStrlen, 0x11005dec, Cdecl, uint32_t(uint32_t text));
GUEST_ROUTINE(CrtOperatorNew, 0x11005de6, Cdecl, uint32_t(uint32_t size));
GUEST_ROUTINE(CrtStrcmp, 0x11005e44, Cdecl, int32_t(uint32_t a, uint32_t b));
GUEST_ROUTINE(CrtSqrt, 0x11005f14, Cdecl, double(double value));
GUEST_ROUTINE(CrtAbs, 0x11005f1a, Cdecl, int32_t(int32_t value));
// _ftol takes its value on ST0 (and pops it) and answers in EDX:EAX.
GUEST_ROUTINE(CrtFtol, 0x11005f20, Raw<0>, void());

// The library's atexit: queues a routine (C convention, no arguments) for the
// library's exit; it belongs to the library's C runtime start-up code.
GUEST_ROUTINE(ToolkitAtExit, 0x11005f00, Cdecl, int32_t(uint32_t routine));

// Destroys `count` elements of `size` bytes from `array` on, the last one
// first, with the this-call destructor at `destructor`.
GUEST_ROUTINE(DestroyToolkitArray, 0x11005cc0, Stdcall,
              void(uint32_t array, uint32_t size, uint32_t count, uint32_t destructor));

// ---- typed calls of the functions the library calls through their slots ----

void crt_memmove(GuestContext& ctx, uint32_t dst, uint32_t src, uint32_t length);
uint32_t crt_strchr(GuestContext& ctx, uint32_t text, int32_t c);
uint32_t crt_strstr(GuestContext& ctx, uint32_t text, uint32_t pattern);
int32_t crt_stricmp(GuestContext& ctx, uint32_t a, uint32_t b);
int32_t crt_strncmp(GuestContext& ctx, uint32_t a, uint32_t b, uint32_t n);
int32_t crt_strnicmp(GuestContext& ctx, uint32_t a, uint32_t b, uint32_t n);
int32_t crt_vsnprintf(GuestContext& ctx, uint32_t buffer, uint32_t count, uint32_t format, uint32_t args);
// _ftol through its stub: truncation toward zero as the C runtime does it.
int32_t crt_ftol(GuestContext& ctx, double value);
// The stream object of the console, and its two operations.
uint32_t console_stream(const GuestContext& ctx);
uint32_t stream_insert_text(GuestContext& ctx, uint32_t stream, uint32_t text);
uint32_t stream_line_end(GuestContext& ctx, uint32_t stream);

// ---- the unwinding frame ----

// A function that sets up its frame through _EH_prolog gets an EhFrame
// (crt/eh_frame.h) built in place with the unwinding table its entry code
// names: EhFrame frame(ctx, EhFrame::Inline{}, unwind_table_of(ctx, entry)).

// The unwinding table an entry's code hands to _EH_prolog: an entry stub
// (jmp rel32) leads to a body that begins "mov eax, table" and "call
// _EH_prolog"; 0 when the image holds something else there.
uint32_t unwind_table_of(const GuestContext& ctx, uint32_t entry);

// ---- deleting destructors ----

// Scalar form: runs the destructor (a this-call routine without stack
// arguments) and releases the object when bit 0 of the flags is set; returns
// the object.
template <class Destructor>
uint32_t delete_scalar(GuestContext& ctx, uint32_t self, uint32_t flags, const Destructor& destructor) {
  destructor(ctx, self);
  if (flags & 1) CrtOperatorDelete(ctx, self);
  return self;
}

// Vector form of the classes: with bit 1 the object is the first element of
// an array counted by the dword before it; every element is destroyed, the
// last one first, and with bit 0 the block from the count on is released.
// Returns the object. Without bit 1 it is the scalar form.
template <class Destructor>
uint32_t delete_vector(GuestContext& ctx, uint32_t self, uint32_t flags, uint32_t element_size,
                       const Destructor& destructor) {
  if (!(flags & 2)) return delete_scalar(ctx, self, flags, destructor);
  DestroyToolkitArray(ctx, self, element_size, ctx.read32(self - 4), Destructor::address);
  if (flags & 1) CrtOperatorDelete(ctx, self - 4);
  return self;
}

// Array form of the lifetime members: as the vector form, but with bit 1 the
// block is released whatever bit 0 says, and the count's address is returned.
template <class Destructor>
uint32_t delete_array_releasing(GuestContext& ctx, uint32_t self, uint32_t flags, uint32_t element_size,
                                const Destructor& destructor) {
  if (!(flags & 2)) return delete_scalar(ctx, self, flags, destructor);
  DestroyToolkitArray(ctx, self, element_size, ctx.read32(self - 4), Destructor::address);
  CrtOperatorDelete(ctx, self - 4);
  return self - 4;
}

}  // namespace game::harvolink
