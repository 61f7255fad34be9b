// A decoder of 32-bit x86 machine code as the compilers of the game's time
// emit it: every one-byte opcode, the two-byte map's integer, system and
// MMX instructions, the x87 escapes and the operand-size, address-size,
// segment, lock and repeat prefixes. For each instruction it gives the
// length and the facts a reader of the code needs to find its operands: the
// kind of control transfer, the immediate, the memory operand and the
// registers named. Nothing is read past the bytes given.
#pragma once

#include <cstdint>
#include <span>

namespace recomp::x86 {

// The general registers, in encoding order.
enum Reg : uint8_t { kEax, kEcx, kEdx, kEbx, kEsp, kEbp, kEsi, kEdi, kNoReg = 0xFF };

enum class Kind : uint8_t {
  Invalid,       // not an instruction, or cut off by the end of the bytes
  Other,
  CallRel,       // call rel32: `target`
  CallIndirect,  // call r/m32: `memory` or `rm_reg`
  JmpRel,        // jmp rel8/rel32: `target`
  JmpIndirect,   // jmp r/m32: `memory` or `rm_reg`
  Jcc,           // a conditional jump, loop or jecxz: `target`
  Ret,           // ret, ret imm16, retf, iret
  PushImm,       // push imm8/imm32: `immediate`
  PushReg,       // push r32: `reg`
  PushMem,       // push r/m32: `memory` or `rm_reg`
  MovRegImm,     // mov r32, imm32: `reg`, `immediate`
  Lea,           // lea r32, m: `reg`, `memory`
  Int3,          // int3, the filler between routines
};

struct Memory {
  bool present = false;
  uint8_t base = kNoReg;
  uint8_t index = kNoReg;
  uint8_t scale = 1;  // 1, 2, 4 or 8
  uint32_t disp = 0;  // sign-extended
  // An address that no register takes part in: [disp].
  bool absolute() const { return present && base == kNoReg && index == kNoReg; }
};

struct Instruction {
  uint32_t address = 0;
  uint8_t length = 0;
  Kind kind = Kind::Invalid;
  uint16_t opcode = 0;   // the opcode byte; 0x0Fxx for the two-byte map
  uint8_t extension = 0; // the ModRM reg field, which selects in a group
  bool operand16 = false;
  bool address16 = false;
  bool has_immediate = false;
  uint8_t immediate_size = 0;  // bytes in the encoding of the first immediate
  uint32_t immediate = 0;      // the first immediate, sign-extended where the operation does
  uint32_t target = 0;         // relative branches and calls: the destination
  uint8_t reg = kNoReg;        // the general register the opcode or the ModRM reg field names
  uint8_t rm_reg = kNoReg;     // the general register of the ModRM r/m field (mod 3)
  Memory memory;
  // A mask (1 << Reg) of the general registers it may change, a part of a
  // register counting as the whole. A call adds eax, ecx and edx, which the
  // routine called may change; an interrupt or an entry into the system, all.
  uint8_t writes = 0;

  bool valid() const { return kind != Kind::Invalid; }
  uint32_t end() const { return address + length; }
  bool is_call() const { return kind == Kind::CallRel || kind == Kind::CallIndirect; }
};

// Decodes the instruction at the start of `bytes`, which lie at guest
// address `address`.
Instruction decode(std::span<const uint8_t> bytes, uint32_t address);

}  // namespace recomp::x86
