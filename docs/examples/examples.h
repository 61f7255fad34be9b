// Worked examples of translated routines (see docs/translated-routines.md).
// The addresses are made up; the shapes are those of the game's code.
#pragma once

#include "cpu/routine.h"

namespace examples {

using namespace recomp;

// ---- one routine of each convention ----

// int __cdecl ClampValue(int value, int low, int high)
GUEST_ROUTINE(ClampValue, 0x401000, Cdecl, int32_t(int32_t value, int32_t low, int32_t high));

// BOOL __stdcall IsCellInside(DWORD x, DWORD y): result in the whole of EAX.
GUEST_ROUTINE(IsCellInside, 0x401040, Stdcall, uint32_t(uint32_t x, uint32_t y));

// A member function: `this` in ECX, the callee removes its stack argument.
// Counter::Add(amount) returns the new total.
GUEST_ROUTINE(CounterAdd, 0x401080, Thiscall, uint32_t(uint32_t self, uint32_t amount));

// The counter's scalar deleting destructor: flags bit 0 frees the storage.
GUEST_ROUTINE(CounterDelete, 0x4010c0, Thiscall, uint32_t(uint32_t self, uint32_t flags));
// operator delete of the game's C runtime (C convention), called by it.
GUEST_ROUTINE(OperatorDelete, 0x401100, Cdecl, void(uint32_t block));

// An engine-library body taking its arguments in EAX and EDX, and the
// exported stack wrapper that loads them.
using EaxEdx = Regcall<Reg::eax, Reg::edx>;
GUEST_ROUTINE(ScaleBody, 0x15001000, EaxEdx, int32_t(int32_t value, int32_t shift));
GUEST_ROUTINE(ScaleExport, 0x15002000, Stdcall, int32_t(int32_t value, int32_t shift));

// int __cdecl SumValues(int count, ...)
GUEST_ROUTINE(SumValues, 0x401140, Cdecl, int32_t(uint32_t count, VarArgs rest));

// Results that fill only part of EAX, EDX:EAX, or the x87 top.
GUEST_ROUTINE(IsEven, 0x401180, Cdecl, uint8_t(uint32_t value));            // AL only
GUEST_ROUTINE(LowWord, 0x4011c0, Cdecl, uint16_t(uint32_t value));         // AX only
GUEST_ROUTINE(Widen, 0x401200, Cdecl, uint64_t(uint32_t high, uint32_t low));  // EDX:EAX
GUEST_ROUTINE(Average, 0x401240, Cdecl, double(double a, double b));       // ST0

// A raw body: reads its argument from the stack itself and answers in EAX
// and ECX (for the rare routine whose callers read more than EAX).
GUEST_ROUTINE(SplitWord, 0x401280, Raw<4>, void());

// ---- calls between routines ----

// Opens a resource: calls LoadResource (another subsystem) and returns what
// it returned plus one. Tests stand a fake in for LoadResource.
GUEST_ROUTINE(LoadResource, 0x4012c0, Stdcall, uint32_t(uint32_t id));
GUEST_ROUTINE(OpenResource, 0x401300, Stdcall, uint32_t(uint32_t id));

// ---- a jump-table switch ----

// The game's switch over an order kind reads its jump table at 0x4a0000.
inline constexpr uint32_t kOrderJumpTable = 0x4a0000;
GUEST_ROUTINE(OrderCost, 0x401340, Cdecl, uint32_t(uint32_t kind));

// ---- a virtual call ----

// Calls slot 2 (offset 8) of the object's virtual table, a this-call method
// taking one argument.
GUEST_ROUTINE(NotifyObject, 0x401380, Cdecl, uint32_t(uint32_t object, uint32_t code));

// ---- locals on the guest stack ----

// Fills a 16-byte rectangle through GetRect(&rect) and returns its width.
GUEST_ROUTINE(GetRect, 0x4013c0, Stdcall, void(uint32_t rect));
GUEST_ROUTINE(RectWidth, 0x401400, Cdecl, int32_t());

// ---- floating point ----

// (int)(value * scale) as the game converts: truncation, and the integer
// indefinite for NaN and values out of range.
GUEST_ROUTINE(ScaledInt, 0x401440, Cdecl, int32_t(float value, float scale));

}  // namespace examples
