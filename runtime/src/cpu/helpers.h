// Shared helpers for guest instructions that loop, trap, or need careful
// floating-point work. Each takes the context and operands the translated
// code has already evaluated.
#pragma once

#include <cstdint>

#include "cpu/guest_context.h"

namespace recomp {

// DIV and IDIV: dividend in EDX:EAX, DX:AX or AX; a zero divisor or an
// overflowing signed division stops the run.
void div_u32(GuestContext& ctx, uint32_t divisor);
void div_u16(GuestContext& ctx, uint16_t divisor);
void div_u8(GuestContext& ctx, uint8_t divisor);
void idiv_i32(GuestContext& ctx, int32_t divisor);
void idiv_i16(GuestContext& ctx, int16_t divisor);
void idiv_i8(GuestContext& ctx, int8_t divisor);

void pushad(GuestContext& ctx);
void popad(GuestContext& ctx);
uint32_t flags_to_eflags(const GuestContext& ctx);

// String instructions. size is 1, 2 or 4; repeat 0 or 1; prefix 0 none,
// 1 REPE, anything else REPNE.
void rep_movs(GuestContext& ctx, uint32_t size, uint32_t repeat);
void rep_stos(GuestContext& ctx, uint32_t size, uint32_t repeat);
void rep_lods(GuestContext& ctx, uint32_t size, uint32_t repeat);
void rep_scas(GuestContext& ctx, uint32_t size, uint32_t prefix);
void rep_cmps(GuestContext& ctx, uint32_t size, uint32_t prefix);

// x87.
double load_f80(const GuestContext& ctx, uint32_t address);
void store_f80(GuestContext& ctx, uint32_t address, double value);
double fpu_round(const GuestContext& ctx, double value);  // by the control word
int16_t fist16(const GuestContext& ctx, double value);
int32_t fist32(const GuestContext& ctx, double value);
int64_t fist64(const GuestContext& ctx, double value);
void fxam(GuestContext& ctx);
void fprem(GuestContext& ctx);
void fscale(GuestContext& ctx);

}  // namespace recomp
