/*
 * Feeds hand-encoded 32-bit x86 instructions to decode() and compares the Instruction it returns
 * with values worked out by hand. Most tests walk a local table whose rows hold a label, the bytes
 * and the expected result, so a new encoding usually needs just a new row. The tables cover kind
 * and length first, then input that must be refused, then operand values, the registers named and
 * the registers changed. The tests share no changing state and can run in any order.
 */
#include "pe/x86_decode.h"

#include <gtest/gtest.h>

#include <vector>

namespace recomp::x86 {
namespace {

// The address the bytes are taken to lie at. It matters for relative branches, whose target counts
// from the end of the instruction; the other expectations here do not depend on it.
constexpr uint32_t kAt = 0x401000;

// A row for the tests of kind, length and refusal. The refusal table fills in kind and length too,
// but its loop looks at valid() alone.
struct Case {
  const char* what;
  std::vector<uint8_t> bytes;
  Kind kind;
  // The whole encoding counts: prefixes, opcode, ModRM, SIB, displacement and immediate. C7 05
  // with a 4-byte address and a 4-byte immediate gives 2 + 4 + 4 = 10.
  uint8_t length;
};

// The kinds and lengths of the shapes the operand reader depends on.
TEST(X86Decode, KindsAndLengths) {
  // Several rows are pairs in which one detail changes the length. The prefix 66 shrinks the
  // immediate of BF from four bytes to two, so 5 bytes become 1 + 1 + 2 = 4. For F7 the middle
  // ModRM field decides: C0 has 0 there (test) and takes an imm32, 6 bytes in all, while D0 has 2
  // (not) and ends after 2.
  const Case cases[] = {
      {"call rel32", {0xE8, 0xFB, 0x0F, 0x00, 0x00}, Kind::CallRel, 5},
      {"call [abs]", {0xFF, 0x15, 0x00, 0x20, 0x40, 0x00}, Kind::CallIndirect, 6},
      {"call esi", {0xFF, 0xD6}, Kind::CallIndirect, 2},
      {"jmp rel8", {0xEB, 0xFE}, Kind::JmpRel, 2},
      {"jmp rel32", {0xE9, 0x00, 0x00, 0x00, 0x00}, Kind::JmpRel, 5},
      {"jmp [table+eax*4]", {0xFF, 0x24, 0x85, 0x00, 0x30, 0x40, 0x00}, Kind::JmpIndirect, 7},
      {"jz rel8", {0x74, 0x10}, Kind::Jcc, 2},
      {"jnz rel32", {0x0F, 0x85, 0x10, 0x00, 0x00, 0x00}, Kind::Jcc, 6},
      {"loop", {0xE2, 0xFE}, Kind::Jcc, 2},
      {"ret", {0xC3}, Kind::Ret, 1},
      {"ret 8", {0xC2, 0x08, 0x00}, Kind::Ret, 3},
      {"push imm32", {0x68, 0x20, 0x01, 0x4C, 0x00}, Kind::PushImm, 5},
      {"push imm8", {0x6A, 0xFF}, Kind::PushImm, 2},
      {"push esi", {0x56}, Kind::PushReg, 1},
      {"push [ebp-8]", {0xFF, 0x75, 0xF8}, Kind::PushMem, 3},
      {"mov edi, imm32", {0xBF, 0x20, 0x01, 0x4C, 0x00}, Kind::MovRegImm, 5},
      {"mov di, imm16", {0x66, 0xBF, 0x20, 0x01}, Kind::Other, 4},
      // 16-bit pushes and loads are no 32-bit operands.
      {"push imm16", {0x66, 0x68, 0x20, 0x01}, Kind::Other, 4},
      {"push imm8 as 16 bits", {0x66, 0x6A, 0xFF}, Kind::Other, 3},
      {"push si", {0x66, 0x56}, Kind::Other, 2},
      {"push word [ebp-8]", {0x66, 0xFF, 0x75, 0xF8}, Kind::Other, 4},
      {"lea ax, [abs]", {0x66, 0x8D, 0x05, 0x20, 0x01, 0x4C, 0x00}, Kind::Other, 7},
      {"lea eax, [abs]", {0x8D, 0x05, 0x20, 0x01, 0x4C, 0x00}, Kind::Lea, 6},
      {"int3", {0xCC}, Kind::Int3, 1},
      {"mov eax, [esp+ecx*4+0x10]", {0x8B, 0x44, 0x8C, 0x10}, Kind::Other, 4},
      {"mov eax, [ebp+ecx*8+0x12345678]", {0x8B, 0x84, 0xCD, 0x78, 0x56, 0x34, 0x12}, Kind::Other, 7},
      {"mov [abs], imm32", {0xC7, 0x05, 0x00, 0x10, 0x4C, 0x00, 0x01, 0x00, 0x00, 0x00}, Kind::Other, 10},
      {"mov ax, [bx+si+4] (16-bit address)", {0x67, 0x66, 0x8B, 0x40, 0x04}, Kind::Other, 5},
      {"mov eax, moffs", {0xA1, 0x00, 0x10, 0x4C, 0x00}, Kind::Other, 5},
      {"test byte [ecx], 1", {0xF6, 0x01, 0x01}, Kind::Other, 3},
      {"test eax, imm32", {0xF7, 0xC0, 0x00, 0x00, 0x01, 0x00}, Kind::Other, 6},
      {"not eax (no immediate)", {0xF7, 0xD0}, Kind::Other, 2},
      {"enter 16, 0", {0xC8, 0x10, 0x00, 0x00}, Kind::Other, 4},
      {"fld qword [abs]", {0xDD, 0x05, 0x00, 0x10, 0x4C, 0x00}, Kind::Other, 6},
      {"fstp st(1)", {0xDD, 0xD9}, Kind::Other, 2},
      {"fnstsw ax", {0xDF, 0xE0}, Kind::Other, 2},
      {"shld eax, edx, 4", {0x0F, 0xA4, 0xD0, 0x04}, Kind::Other, 4},
      {"movzx eax, byte [ecx]", {0x0F, 0xB6, 0x01}, Kind::Other, 3},
      {"cmovl eax, ecx", {0x0F, 0x4C, 0xC1}, Kind::Other, 3},
      {"bt eax, 5", {0x0F, 0xBA, 0xE0, 0x05}, Kind::Other, 4},
      {"paddb mm0, [eax]", {0x0F, 0xFC, 0x00}, Kind::Other, 3},
      {"psrlq mm1, 8", {0x0F, 0x73, 0xD1, 0x08}, Kind::Other, 4},
      {"rep movsd", {0xF3, 0xA5}, Kind::Other, 2},
      {"lock inc dword [eax]", {0xF0, 0xFF, 0x00}, Kind::Other, 3},
      {"fs: mov eax, [0]", {0x64, 0xA1, 0x00, 0x00, 0x00, 0x00}, Kind::Other, 6},
  };
  for (const Case& c : cases) {
    // The vector ends where its instruction ends, so a decoder that wants one byte too many runs
    // out of input and fails the row as well.
    const Instruction in = decode(c.bytes, kAt);
    EXPECT_EQ(in.kind, c.kind) << c.what;
    EXPECT_EQ(in.length, c.length) << c.what;
  }
}

// Bytes that are complete but form no permitted instruction, along with an empty input, must come
// back as not valid.
TEST(X86Decode, NotInstructions) {
  // The ModRM byte rules out several rows. C0 after 8D has mode 3, a register, which has no
  // address for lea to take. F8 after FF has 7 in its middle field, which FF does not define. C8
  // after 8E selects cs, which mov cannot load. A lock prefix needs a memory destination and an
  // instruction that reads and writes it back, so add to a register and plain mov both fail.
  // Sixteen prefixes already exceed the 15-byte limit of an instruction.
  const Case cases[] = {
      {"lea with a register source", {0x8D, 0xC0}, Kind::Invalid, 0},
      {"ff /7", {0xFF, 0xF8}, Kind::Invalid, 0},
      {"lock on a register", {0xF0, 0x01, 0xC0}, Kind::Invalid, 0},
      {"lock on mov", {0xF0, 0x89, 0x00}, Kind::Invalid, 0},
      {"mov to cs", {0x8E, 0xC8}, Kind::Invalid, 0},
      {"an unknown two-byte opcode", {0x0F, 0x38, 0x00, 0xC0}, Kind::Invalid, 0},
      {"sixteen prefixes", std::vector<uint8_t>(16, 0x66), Kind::Invalid, 0},
      {"nothing", {}, Kind::Invalid, 0},
  };
  for (const Case& c : cases) EXPECT_FALSE(decode(c.bytes, kAt).valid()) << c.what;
}

// An instruction cut short by the end of the bytes is no instruction: the
// decoder never reads past what it is given.
TEST(X86Decode, CutShortIsInvalid) {
  // The samples end in different parts: a displacement after a SIB byte, an immediate after a
  // displacement, a 16-bit branch distance under prefix 66, a far pointer (4-byte offset, 2-byte
  // selector), and the two immediates of enter (2 bytes, then 1).
  const std::vector<std::vector<uint8_t>> whole = {
      {0x8B, 0x84, 0xCD, 0x78, 0x56, 0x34, 0x12},
      {0xC7, 0x05, 0x00, 0x10, 0x4C, 0x00, 0x01, 0x00, 0x00, 0x00},
      {0x66, 0x0F, 0x85, 0x10, 0x00},
      {0x9A, 0x00, 0x10, 0x00, 0x00, 0x08, 0x00},
      {0xC8, 0x10, 0x00, 0x00},
  };
  for (const std::vector<uint8_t>& bytes : whole) {
    // The full form must decode first; otherwise its shortened forms would be refused for an
    // unrelated reason and prove nothing.
    ASSERT_TRUE(decode(bytes, kAt).valid());
    // Starts at 0, the empty input, and stops one byte short of the full instruction.
    for (size_t n = 0; n < bytes.size(); ++n) {
      // A separate copy leaves the missing bytes out of the vector, rather than merely hiding them
      // behind a smaller size.
      const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
      EXPECT_FALSE(decode(cut, kAt).valid()) << n << " of " << bytes.size() << " bytes";
    }
  }
}

TEST(X86Decode, Operands) {
  // push 0x4c0120
  Instruction in = decode(std::vector<uint8_t>{0x68, 0x20, 0x01, 0x4C, 0x00}, kAt);
  EXPECT_EQ(in.immediate, 0x4C0120u);
  // push -1 is widened
  in = decode(std::vector<uint8_t>{0x6A, 0xFF}, kAt);
  // The single byte FF is sign-extended to 32 bits, as the processor does when it pushes it.
  EXPECT_EQ(in.immediate, 0xFFFFFFFFu);
  // call back 5 bytes: to itself
  in = decode(std::vector<uint8_t>{0xE8, 0xFB, 0xFF, 0xFF, 0xFF}, kAt);
  // Address plus length plus distance: 0x401000 + 5 - 5 = 0x401000.
  EXPECT_EQ(in.target, kAt);
  // jmp [0x403000 + eax*4]
  in = decode(std::vector<uint8_t>{0xFF, 0x24, 0x85, 0x00, 0x30, 0x40, 0x00}, kAt);
  // ModRM 24 announces a SIB byte. SIB 85 is 10 000 101 in bits: scale 4, index 0 (eax), and base
  // 5, which under mode 0 means no base but a 4-byte displacement.
  EXPECT_EQ(in.memory.base, kNoReg);
  EXPECT_EQ(in.memory.index, kEax);
  EXPECT_EQ(in.memory.scale, 4);
  EXPECT_EQ(in.memory.disp, 0x403000u);
  // Having no base is not enough to be absolute: the index still makes the address vary at run
  // time.
  EXPECT_FALSE(in.memory.absolute());
  // lea esi, [0x4c0120]
  in = decode(std::vector<uint8_t>{0x8D, 0x35, 0x20, 0x01, 0x4C, 0x00}, kAt);
  // ModRM 35 is 00 110 101 in bits: register 6 is esi, and mode 0 with 5 in the low field is a
  // bare 32-bit address.
  EXPECT_EQ(in.reg, kEsi);
  EXPECT_TRUE(in.memory.absolute());
  EXPECT_EQ(in.memory.disp, 0x4C0120u);
  // mov ecx, [ebp-8]: a negative displacement
  in = decode(std::vector<uint8_t>{0x8B, 0x4D, 0xF8}, kAt);
  EXPECT_EQ(in.memory.base, kEbp);
  // Displacements are kept as unsigned 32-bit values, so F8 (-8) is widened to 0xFFFFFFF8, and
  // adding it with wraparound subtracts 8.
  EXPECT_EQ(in.memory.disp, 0xFFFFFFF8u);
}

// The general registers the ModRM fields name; a byte register counts as the
// register it is a part of, and an MMX register as none.
TEST(X86Decode, RegistersNamed) {
  struct Named {
    const char* what;
    std::vector<uint8_t> bytes;
    // The expected register of the middle ModRM field and of the low field, in that order. Which
    // one is the destination depends on the opcode.
    uint8_t reg, rm_reg;
  };
  // Operand width decides what a number means. Byte registers 4 to 7 are ah, ch, dh and bh, so the
  // low field 7 of CF is bh and counts as ebx (7 - 4 = 3). In the word row the low field 6 of FE
  // stays 6, esi.
  const Named cases[] = {
      {"movzx ecx, bh", {0x0F, 0xB6, 0xCF}, kEcx, kEbx},
      {"movsx esi, ah", {0x0F, 0xBE, 0xF4}, kEsi, kEax},
      {"movzx edi, si (a word register)", {0x0F, 0xB7, 0xFE}, kEdi, kEsi},
      {"cmpxchg dh, bl", {0x0F, 0xB0, 0xDE}, kEbx, kEdx},
      {"pextrw edx, mm6, 1", {0x0F, 0xC5, 0xD6, 0x01}, kEdx, kNoReg},
      {"pmovmskb edi, mm2", {0x0F, 0xD7, 0xFA}, kEdi, kNoReg},
      {"pinsrw mm2, esi, 1", {0x0F, 0xC4, 0xD6, 0x01}, kNoReg, kEsi},
      {"movd ebp, mm3", {0x0F, 0x7E, 0xDD}, kNoReg, kEbp},
  };
  for (const Named& c : cases) {
    const Instruction in = decode(c.bytes, kAt);
    EXPECT_EQ(in.reg, c.reg) << c.what;
    EXPECT_EQ(in.rm_reg, c.rm_reg) << c.what;
  }
}

// The registers an instruction may change, which the operand reader uses to
// know whether a register still holds what was loaded into it.
TEST(X86Decode, RegistersWritten) {
  struct Write {
    const char* what;
    std::vector<uint8_t> bytes;
    // One bit for each general register, at the position of its number. For rep movsd, ecx (1),
    // esi (6) and edi (7) give 0x02 + 0x40 + 0x80 = 0xC2.
    uint8_t writes;
  };
  auto bit = [](int r) { return static_cast<uint8_t>(1u << r); };
  // One opcode can write or not depending on its ModRM byte: after 83, C4 has 0 in the middle
  // field (add, writes esp) and FC has 7 (cmp, writes nothing). A call counts eax, ecx and edx,
  // which the callee may overwrite by convention, and esp for the pushed return address.
  const Write cases[] = {
      {"mov esi, imm", {0xBE, 0, 0, 0, 0}, bit(kEsi)},
      {"mov [ebp-4], esi", {0x89, 0x75, 0xFC}, 0},
      {"mov esi, eax", {0x8B, 0xF0}, bit(kEsi)},
      {"cmp esi, ebx", {0x3B, 0xF3}, 0},
      {"test esi, esi", {0x85, 0xF6}, 0},
      {"xor esi, esi", {0x33, 0xF6}, bit(kEsi)},
      {"push esi", {0x56}, bit(kEsp)},
      {"pop esi", {0x5E}, bit(kEsi) | bit(kEsp)},
      {"mov cl, 1 (a part of ecx)", {0xB1, 0x01}, bit(kEcx)},
      {"mov bh, 1 (a part of ebx)", {0xB7, 0x01}, bit(kEbx)},
      {"call rel32", {0xE8, 0, 0, 0, 0}, static_cast<uint8_t>(bit(kEax) | bit(kEcx) | bit(kEdx) | bit(kEsp))},
      // The string instructions change their pointers, the count only when
      // repeated, and the accumulator only when they load it.
      {"rep movsd", {0xF3, 0xA5}, static_cast<uint8_t>(bit(kEsi) | bit(kEdi) | bit(kEcx))},
      {"movsb", {0xA4}, static_cast<uint8_t>(bit(kEsi) | bit(kEdi))},
      {"repne scasb", {0xF2, 0xAE}, static_cast<uint8_t>(bit(kEdi) | bit(kEcx))},
      {"repe cmpsb", {0xF3, 0xA6}, static_cast<uint8_t>(bit(kEsi) | bit(kEdi) | bit(kEcx))},
      {"rep stosd", {0xF3, 0xAB}, static_cast<uint8_t>(bit(kEdi) | bit(kEcx))},
      {"lodsw", {0x66, 0xAD}, static_cast<uint8_t>(bit(kEsi) | bit(kEax))},
      {"rep outsb", {0xF3, 0x6E}, static_cast<uint8_t>(bit(kEsi) | bit(kEcx))},
      {"insd", {0x6D}, bit(kEdi)},
      // mul and div of a byte leave edx; of a word or dword they write it.
      {"mul bl", {0xF6, 0xE3}, bit(kEax)},
      {"idiv byte [esi]", {0xF6, 0x3E}, bit(kEax)},
      {"mul ebx", {0xF7, 0xE3}, static_cast<uint8_t>(bit(kEax) | bit(kEdx))},
      // Byte registers of the two-byte map: bh is a part of ebx, ah of eax.
      {"cmpxchg bh, al", {0x0F, 0xB0, 0xC7}, static_cast<uint8_t>(bit(kEax) | bit(kEbx))},
      {"xadd ah, dl", {0x0F, 0xC0, 0xD4}, static_cast<uint8_t>(bit(kEax) | bit(kEdx))},
      {"arpl si, dx (writes its first operand)", {0x63, 0xD6}, bit(kEsi)},
      {"ltr bx", {0x0F, 0x00, 0xDB}, 0},
      {"str ebx", {0x0F, 0x00, 0xCB}, bit(kEbx)},
      {"lmsw si", {0x0F, 0x01, 0xF6}, 0},
      {"smsw esi", {0x0F, 0x01, 0xE6}, bit(kEsi)},
      {"nop edx (the hint form)", {0x0F, 0x1F, 0xC2}, 0},
      {"prefetch [ecx]", {0x0F, 0x0D, 0x09}, 0},
      {"ud1 edx, esi", {0x0F, 0xB9, 0xD6}, 0},
      {"sysexit (esp from ecx)", {0x0F, 0x35}, bit(kEsp)},
      // MMX registers are no general registers.
      {"movd mm1, esi", {0x0F, 0x6E, 0xCE}, 0},
      {"movd esi, mm1", {0x0F, 0x7E, 0xCE}, bit(kEsi)},
      {"pmovmskb edx, mm3", {0x0F, 0xD7, 0xD3}, bit(kEdx)},
      {"pextrw edx, mm6, 1", {0x0F, 0xC5, 0xD6, 0x01}, bit(kEdx)},
      {"pinsrw mm2, esi, 1", {0x0F, 0xC4, 0xD6, 0x01}, 0},
      {"pshufw mm2, mm6, 0x1b", {0x0F, 0x70, 0xD6, 0x1B}, 0},
      {"cdq", {0x99}, bit(kEdx)},
      {"xchg eax, esi", {0x96}, static_cast<uint8_t>(bit(kEax) | bit(kEsi))},
      {"add esp, 8", {0x83, 0xC4, 0x08}, bit(kEsp)},
      {"cmp esp, 8", {0x83, 0xFC, 0x08}, 0},
      {"sub eax, imm32", {0x2D, 0xE8, 0x03, 0, 0}, bit(kEax)},
      {"and al, imm8", {0x24, 0x0F}, bit(kEax)},
      {"cmp eax, imm32", {0x3D, 0xE8, 0x03, 0, 0}, 0},
      {"test al, imm8", {0xA8, 0x01}, 0},
  };
  // The whole mask is compared, so an extra register fails a row just as a missing one does. A
  // missing bit would let a reader rely on a stale value; an extra one would make it forget a
  // value that still holds.
  for (const Write& c : cases) EXPECT_EQ(decode(c.bytes, kAt).writes, c.writes) << c.what;
}

}  // namespace
}  // namespace recomp::x86
