/*
 * Decodes one instruction by walking its bytes in encoding order: prefixes, opcode, ModRM with its
 * SIB byte and displacement, then the immediate. The form tables say which of those parts follow
 * an opcode, and one Reader hands out the bytes, so its final position is the instruction's
 * length. decode() then rejects encodings the tables let through but the ModRM byte rules out, and
 * only after the last byte is read sets a kind other than Invalid. The mask of written registers
 * is gathered last, from the implicit writes, the ModRM fields, registers held in the opcode
 * itself and stack use. No state is kept from one call to the next.
 */
#include "pe/x86_decode.h"

namespace recomp::x86 {

namespace {

// The processor's own limit, prefixes included. Reader::take enforces it, so a long run of
// prefixes ends as a cut instruction even when more bytes are at hand.
constexpr uint8_t kMaxLength = 15;
constexpr uint8_t kAll = 0xFF;

// `reg` must be below 8: kNoReg would shift by 255, which is undefined. bit(kEbx) is 1 << 3 =
// 0x08.
constexpr uint8_t bit(uint8_t reg) { return static_cast<uint8_t>(1u << reg); }

// What follows the opcode (and the ModRM bytes) of an instruction.
enum class Imm : uint8_t {
  None,
  Ib,    // one byte
  Iw,    // two bytes
  Iz,    // two or four bytes, by the operand size
  Ap,    // a far pointer: offset (two or four bytes) and segment
  Ob,    // an address (two or four bytes, by the address size)
  // Two bytes, then one more. decode reads both parts but keeps only the first as the immediate.
  IwIb,  // enter
  Jb,    // a relative branch, one byte
  Jz,    // a relative branch, two or four bytes
};

// The defaults describe an opcode that is refused, so a table rejects one by returning an empty
// Form.
struct Form {
  bool valid = false;
  bool modrm = false;
  Imm imm = Imm::None;
};

// Ranges are tested before the single opcodes, and what neither names counts as an instruction
// without operands. No opcode is refused here; refusals that depend on the ModRM byte come later
// in decode. Prefixes and 0x0F are taken out before this is called.
Form one_byte_form(uint8_t op) {
  if (op < 0x40) {
    // The arithmetic rows repeat every eight opcodes, so the low three bits settle the layout:
    // 0x2D (sub eax, imm) has 5 there and takes an Iz, while 0x2B has 3 and takes a ModRM byte.
    switch (op & 7) {
      case 4: return {true, false, Imm::Ib};
      case 5: return {true, false, Imm::Iz};
      case 6:
      case 7: return {true, false, Imm::None};  // push/pop seg, daa and friends
      default: return {true, true, Imm::None};
    }
  }
  if (op >= 0x70 && op <= 0x7F) return {true, false, Imm::Jb};
  // Only 0x81 has a full-size immediate; 0x80, 0x82 and 0x83 have one byte, and 0x84 to 0x8F none.
  if (op >= 0x80 && op <= 0x8F) return {true, true, (op == 0x81) ? Imm::Iz : (op <= 0x83 ? Imm::Ib : Imm::None)};
  if (op >= 0xB0 && op <= 0xB7) return {true, false, Imm::Ib};
  if (op >= 0xB8 && op <= 0xBF) return {true, false, Imm::Iz};
  if (op >= 0xD8 && op <= 0xDF) return {true, true, Imm::None};
  if (op >= 0xE0 && op <= 0xE3) return {true, false, Imm::Jb};
  if (op >= 0xE4 && op <= 0xE7) return {true, false, Imm::Ib};
  switch (op) {
    // 0xF6 and 0xF7 are listed without an immediate because only their test forms have one, and
    // that shows only in the ModRM byte. decode adds it once the extension is known.
    case 0x62: case 0x63: case 0xC4: case 0xC5: case 0xD0: case 0xD1: case 0xD2: case 0xD3:
    case 0xF6: case 0xF7: case 0xFE: case 0xFF:
      return {true, true, Imm::None};
    case 0x69: case 0xC7: return {true, true, Imm::Iz};
    case 0x6B: case 0xC0: case 0xC1: case 0xC6: return {true, true, Imm::Ib};
    case 0x68: case 0xA9: return {true, false, Imm::Iz};
    case 0x6A: case 0xA8: case 0xCD: case 0xD4: case 0xD5: return {true, false, Imm::Ib};
    case 0x9A: case 0xEA: return {true, false, Imm::Ap};
    case 0xA0: case 0xA1: case 0xA2: case 0xA3: return {true, false, Imm::Ob};
    case 0xC2: case 0xCA: return {true, false, Imm::Iw};
    case 0xC8: return {true, false, Imm::IwIb};
    case 0xE8: case 0xE9: return {true, false, Imm::Jz};
    case 0xEB: return {true, false, Imm::Jb};
    default: return {true, false, Imm::None};
  }
}

// The MMX instructions of the two-byte map that take a ModRM byte.
bool is_mmx(uint8_t op) {
  // 0x6C and 0x6D are left out of the first range, being SSE2 instructions. 0x70 to 0x73 are left
  // out because they also carry an immediate; two_byte_form handles them.
  if ((op >= 0x60 && op <= 0x6B) || op == 0x6E || op == 0x6F || (op >= 0x74 && op <= 0x76) || op == 0x7E ||
      op == 0x7F)
    return true;
  if (op < 0xD0) return false;
  switch (op) {
    // Holes in the upper rows: 0xD4, 0xF4 and 0xFB, for instance, came with SSE2, and 0xFF is an
    // undefined-instruction opcode that two_byte_form lists itself.
    case 0xD0: case 0xD4: case 0xD6: case 0xE6: case 0xF0: case 0xF4: case 0xFB: case 0xFF:
      return false;
    default:
      return true;
  }
}

// Unlike the one-byte table, this one refuses what it doesn't name. The SSE arithmetic opcodes,
// such as 0x58 (addps), therefore come back invalid.
Form two_byte_form(uint8_t op) {
  if (op >= 0x80 && op <= 0x8F) return {true, false, Imm::Jz};
  if ((op >= 0x40 && op <= 0x4F) || (op >= 0x90 && op <= 0x9F) || (op >= 0x18 && op <= 0x1F) || is_mmx(op))
    return {true, true, Imm::None};
  if (op >= 0xC8 && op <= 0xCF) return {true, false, Imm::None};  // bswap
  // Shuffles and shifts by a constant. The shift groups, 0x71 to 0x73, are narrowed further in
  // decode by extension and register form.
  if (op >= 0x70 && op <= 0x73) return {true, true, Imm::Ib};
  switch (op) {
    case 0x00: case 0x01: case 0x02: case 0x03: case 0x20: case 0x21: case 0x22: case 0x23:
    case 0xA3: case 0xA5: case 0xAB: case 0xAD: case 0xAF: case 0xB0: case 0xB1: case 0xB2: case 0xB3:
    case 0xB4: case 0xB5: case 0xB6: case 0xB7: case 0xBB: case 0xBC: case 0xBD: case 0xBE: case 0xBF:
    case 0xC0: case 0xC1: case 0xC7: case 0x0D: case 0xB9: case 0xFF:
      return {true, true, Imm::None};
    case 0xA4: case 0xAC: case 0xBA: case 0xC4: case 0xC5: return {true, true, Imm::Ib};
    case 0x05: case 0x06: case 0x07: case 0x08: case 0x09: case 0x0B: case 0x30: case 0x31: case 0x32:
    case 0x33: case 0x34: case 0x35: case 0x77:
    case 0xA0: case 0xA1: case 0xA2: case 0xA8: case 0xA9: case 0xAA:
      return {true, false, Imm::None};
    default: return {};
  }
}

// The x87 register forms (mod 3) that are instructions.
bool x87_register_form_valid(uint8_t op, uint8_t modrm) {
  // Expects mod 3, so modrm is at least 0xC0. Masking off the stack register lets one test cover a
  // row of eight: 0xD3 & 0xF8 = 0xD0.
  const uint8_t row = modrm & 0xF8;
  switch (op) {
    case 0xD9:
      // fnop is the one instruction in its row, so it has to be accepted before the row is
      // refused.
      if (modrm == 0xD0) return true;
      if (row == 0xD0) return false;
      return !(modrm == 0xE2 || modrm == 0xE3 || modrm == 0xE6 || modrm == 0xE7 || modrm == 0xEF);
    case 0xDA: return modrm < 0xE0 || modrm == 0xE9;
    case 0xDB: return modrm <= 0xE4 || (modrm >= 0xE8 && modrm < 0xF8);
    case 0xDD: return modrm < 0xF0;
    // 0xD9 (fcompp) is the only valid byte from 0xD8 to 0xDF.
    case 0xDE: return modrm < 0xD8 || modrm == 0xD9 || modrm >= 0xE0;
    case 0xDF: return modrm < 0xE1 || (modrm >= 0xE8 && modrm < 0xF8);
    default: return true;  // D8, DC
  }
}

// The x87 memory forms (mod 0-2) that are instructions, by the reg field.
bool x87_memory_form_valid(uint8_t op, uint8_t ext) {
  // Extension 1 of 0xDB, 0xDD and 0xDF is fisttp, which arrived with SSE3; the other refused
  // values are undefined encodings.
  switch (op) {
    case 0xD9: return ext != 1;
    case 0xDB: return ext != 1 && ext != 4 && ext != 6;
    case 0xDD: return ext != 1 && ext != 5;
    case 0xDF: return ext != 1;
    default: return true;
  }
}

// Whether a lock prefix may stand before the instruction: a read-modify-write
// of memory.
bool lockable(uint16_t opcode, uint8_t ext, bool memory) {
  if (!memory) return false;
  // Low bits 0 and 1 mean the result goes to the r/m operand, and row 7 is cmp, which stores
  // nothing. So 0x01 (add) may be locked, but 0x39 (cmp, 0x39 >> 3 = 7) may not.
  if (opcode < 0x40) return (opcode & 7) < 2 && (opcode >> 3) != 7;
  switch (opcode) {
    // Extension 7 is cmp here too. Further down, 2 and 3 of 0xF6 and 0xF7 are not and neg, 0 and 1
    // of 0xFE and 0xFF are inc and dec, and 5 to 7 of 0x0FBA are bts, btr and btc, while 4 (bt)
    // only reads.
    case 0x80: case 0x81: case 0x82: case 0x83: return ext != 7;
    case 0x86: case 0x87: return true;
    case 0xF6: case 0xF7: return ext == 2 || ext == 3;
    case 0xFE: case 0xFF: return ext <= 1;
    case 0x0FAB: case 0x0FB3: case 0x0FBB: case 0x0FB0: case 0x0FB1: case 0x0FC0: case 0x0FC1: return true;
    case 0x0FBA: return ext >= 5;
    case 0x0FC7: return ext == 1;
    default: return false;
  }
}

// Whether the ModRM reg field names a general register the instruction
// writes, and whether the r/m register (mod 3) is one it writes.
bool writes_reg_field(uint16_t op) {
  // Low bits 2 and 3 make the reg field the destination, except in cmp's row: 0x03 (add) writes
  // it, 0x3B (cmp) doesn't.
  if (op < 0x40) return (op & 7) == 2 || (op & 7) == 3 ? (op >> 3) != 7 : false;
  // Only the readers are listed, so an opcode added to the form tables counts as writing its reg
  // field until it is named here. decode asks only for opcodes whose reg field is a general
  // register.
  switch (op) {
    case 0x62: case 0x63: case 0x84: case 0x85: case 0x88: case 0x89: case 0x8C: case 0x8E: case 0x0FB9:
    case 0x0FFF:
    case 0x0FA3: case 0x0FA4: case 0x0FA5: case 0x0FAB: case 0x0FAC: case 0x0FAD: case 0x0FB3: case 0x0FBB:
    case 0x0FB0: case 0x0FB1:
      return false;
    default: return true;
  }
}

bool writes_rm_field(uint16_t op, uint8_t ext) {
  if (op < 0x40) return (op & 7) < 2 && (op >> 3) != 7;
  // cmov writes its reg field; r/m is the source.
  if (op >= 0x0F40 && op <= 0x0F4F) return false;
  if (op >= 0x0F18 && op <= 0x0F1F) return false;  // hints
  // Here too the exceptions are the ones listed: loads, tests and widening moves, whose r/m
  // operand is a source. Anything unlisted counts as a write.
  switch (op) {
    case 0x62: case 0x69: case 0x6B: case 0x84: case 0x85: case 0x8A: case 0x8B: case 0x8D:
    case 0x8E: case 0x0F02: case 0x0F03: case 0x0FA3: case 0x0FAF: case 0x0FB6: case 0x0FB7: case 0x0FBC:
    case 0x0FBD: case 0x0FBE: case 0x0FBF: case 0x0F0D: case 0x0FB9: case 0x0FFF: case 0x0F6E: case 0x0FC4:
      return false;
    case 0x0F00: return ext <= 1;  // sldt and str; lldt, ltr, verr and verw only read
    case 0x0F01: return ext == 4;  // smsw; lmsw only reads
    case 0x80: case 0x81: case 0x82: case 0x83: return ext != 7;
    case 0xF6: case 0xF7: return ext == 2 || ext == 3;
    case 0xFF: return ext <= 1;
    case 0x0FBA: return ext >= 5;
    default: return true;
  }
}

// General registers written without being named.
uint8_t implicit_writes(uint16_t op, uint8_t ext, uint8_t modrm) {
  switch (op) {
    case 0x27: case 0x2F: case 0x37: case 0x3F: case 0x98: case 0x9F: case 0xD4: case 0xD5: case 0xD6:
    case 0xD7: case 0xE4: case 0xE5: case 0xEC: case 0xED:
    // add, or, adc, sbb, and, sub and xor of the accumulator with an immediate
    case 0x04: case 0x05: case 0x0C: case 0x0D: case 0x14: case 0x15: case 0x1C: case 0x1D: case 0x24: case 0x25:
    case 0x2C: case 0x2D: case 0x34: case 0x35:
      return bit(kEax);
    case 0x99: return bit(kEdx);
    // Control goes to a handler or the system, or popa reloads the registers, so none can be
    // assumed to keep its value.
    case 0x61: case 0xCC: case 0xCD: case 0xCE: case 0xF1: case 0x0F34: return kAll;
    case 0xC8: case 0xC9: return bit(kEbp) | bit(kEsp);
    case 0x0F35: return bit(kEsp);  // sysexit loads it from ecx
    case 0xE0: case 0xE1: case 0xE2: return bit(kEcx);
    // The string instructions step their pointers; the repeat count is
    // written only under a repeat prefix (see decode).
    case 0xA4: case 0xA5: case 0xA6: case 0xA7: return bit(kEsi) | bit(kEdi);
    case 0xAA: case 0xAB: case 0xAE: case 0xAF: case 0x6C: case 0x6D: return bit(kEdi);
    case 0xAC: case 0xAD: return bit(kEsi) | bit(kEax);
    case 0x6E: case 0x6F: return bit(kEsi);
    // The byte forms of mul and div leave the result in ax alone.
    case 0xF6: return ext >= 4 ? bit(kEax) : 0;
    // Extensions 4 to 7 are mul, imul, div and idiv, whose wide result or quotient and remainder
    // use edx as well as eax. The test, not and neg forms touch neither implicitly.
    case 0xF7: return ext >= 4 ? bit(kEax) | bit(kEdx) : 0;
    // 0xE0 is fnstsw ax, the one x87 form that writes a general register.
    case 0xDF: return modrm == 0xE0 ? bit(kEax) : 0;
    case 0xE8: case 0x9A: return bit(kEax) | bit(kEcx) | bit(kEdx);
    case 0xFF: return (ext == 2 || ext == 3) ? bit(kEax) | bit(kEcx) | bit(kEdx) : 0;
    case 0x0FA2: return bit(kEax) | bit(kEcx) | bit(kEdx) | bit(kEbx);
    // cmpxchg8b loads edx:eax only when its comparison fails, but the mask holds what may change,
    // so both are counted. The same goes for eax in cmpxchg below.
    case 0x0F31: case 0x0F32: case 0x0F33: case 0x0FC7: return bit(kEax) | bit(kEdx);
    case 0x0FB0: case 0x0FB1: return bit(kEax);
    default: return 0;
  }
}

// Pushes, pops, calls, returns and frames move the stack pointer.
bool changes_stack(uint16_t op, uint8_t ext) {
  if (op >= 0x50 && op <= 0x61) return true;
  switch (op) {
    case 0x06: case 0x07: case 0x0E: case 0x16: case 0x17: case 0x1E: case 0x1F: case 0x68: case 0x6A:
    case 0x8F: case 0x9A: case 0x9C: case 0x9D: case 0xC2: case 0xC3: case 0xC8: case 0xC9: case 0xCA:
    case 0xCB: case 0xCF: case 0xE8: case 0x0FA0: case 0x0FA1: case 0x0FA8: case 0x0FA9:
      return true;
    // Near call, far call and push. The jumps, extensions 4 and 5, leave the stack alone.
    case 0xFF: return ext == 2 || ext == 3 || ext == 6;
    default: return false;
  }
}

// A cursor whose failure sticks: once `cut` is set, further reads fail too, so decode can make
// several and test once.
struct Reader {
  std::span<const uint8_t> bytes;
  size_t at = 0;
  bool cut = false;

  uint32_t take(size_t n) {
    if (at + n > bytes.size() || at + n > kMaxLength) {
      cut = true;
      // Moving to the end makes a later, shorter read fail as well, instead of picking up bytes
      // from the middle of the broken instruction.
      at = bytes.size();
      return 0;
    }
    uint32_t v = 0;
    // Bytes are joined lowest first: 78 56 34 12 gives 0x12345678. `n` may be at most 4, or the
    // shift would leave the 32-bit value.
    for (size_t i = 0; i < n; ++i) v |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
    at += n;
    return v;
  }
};

// 0xFE with a size of 1 becomes 0xFFFFFFFE, which adds as -2. A four-byte value comes back
// unchanged.
uint32_t sign_extend(uint32_t v, size_t bytes) {
  if (bytes == 1) return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v)));
  if (bytes == 2) return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v)));
  return v;
}

// The memory operand of a ModRM byte (mod 0-2), with its SIB byte and
// displacement.
Memory read_memory(Reader& r, uint8_t modrm, bool address16) {
  // A read that runs out of bytes yields zeros here and is reported only through r.cut, so the
  // result means nothing until decode has tested that.
  Memory m;
  m.present = true;
  const uint8_t mod = modrm >> 6, rm = modrm & 7;
  if (address16) {
    // The fixed register pairs of 16-bit addressing, indexed by rm: 0 is bx+si, 3 is bp+di and 7
    // is bx alone.
    static constexpr uint8_t kBase[8] = {kEbx, kEbx, kEbp, kEbp, kEsi, kEdi, kEbp, kEbx};
    static constexpr uint8_t kIndex[8] = {kEsi, kEdi, kEsi, kEdi, kNoReg, kNoReg, kNoReg, kNoReg};
    // This slot would be plain [bp] but encodes a bare 16-bit address, so it must be caught before
    // the tables are used.
    if (mod == 0 && rm == 6) {
      m.disp = r.take(2);
      return m;
    }
    m.base = kBase[rm];
    m.index = kIndex[rm];
    if (mod == 1) m.disp = sign_extend(r.take(1), 1);
    if (mod == 2) m.disp = sign_extend(r.take(2), 2);
    return m;
  }
  uint8_t base = rm;
  // rm 4 announces a SIB byte. It comes before the displacement and so must be read first.
  if (rm == 4) {
    const uint8_t sib = static_cast<uint8_t>(r.take(1));
    const uint8_t index = (sib >> 3) & 7;
    // Index 4 means no index, which is why esp can never be one. SIB 0x88 splits into scale 2,
    // index 1 and base 0: eax + ecx * 4.
    if (index != kEsp) {
      m.index = index;
      m.scale = static_cast<uint8_t>(1u << (sib >> 6));
    }
    base = sib & 7;
  }
  // Tested after the SIB byte because its base field follows the same rule: with mod 0, 5 means a
  // 32-bit displacement and no base. An index already found stays, as in [ecx*4 + disp]. Plain
  // [ebp] is encoded as mod 1 with a zero displacement.
  if (mod == 0 && base == kEbp) {
    m.disp = r.take(4);
    return m;
  }
  m.base = base;
  if (mod == 1) m.disp = sign_extend(r.take(1), 1);
  if (mod == 2) m.disp = r.take(4);
  return m;
}

// Segment overrides are consumed like the others but leave no mark in the Instruction, so fs:[0]
// gives the same memory operand as [0].
bool is_prefix(uint8_t b) {
  switch (b) {
    case 0xF0: case 0xF2: case 0xF3: case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65:
    case 0x66: case 0x67:
      return true;
    default: return false;
  }
}

}  // namespace

// An early return leaves kind Invalid and length 0, though opcode, memory and other fields may
// already be filled. A caller stepping through code must test valid() first, since end() would
// equal `address`.
Instruction decode(std::span<const uint8_t> bytes, uint32_t address) {
  Instruction in;
  in.address = address;
  Reader r{bytes};
  bool lock = false, rep = false;

  uint8_t op = 0;
  for (;;) {
    op = static_cast<uint8_t>(r.take(1));
    // Tested before the byte is used: a failed read returns 0, which would pass for the opcode of
    // an add.
    if (r.cut) return in;
    if (!is_prefix(op)) break;
    if (op == 0x66) in.operand16 = true;
    if (op == 0x67) in.address16 = true;
    if (op == 0xF0) lock = true;
    if (op == 0xF2 || op == 0xF3) rep = true;
  }

  Form form;
  uint16_t opcode = op;
  if (op == 0x0F) {
    const uint8_t second = static_cast<uint8_t>(r.take(1));
    if (r.cut) return in;
    // 0F AF becomes 0x0FAF. One-byte opcodes stay below 0x100, which the range tests further down
    // rely on.
    opcode = static_cast<uint16_t>(0x0F00 | second);
    form = two_byte_form(second);
    // The MMX and hint forms under a repeat prefix are later instruction sets.
    if (rep && (is_mmx(second) || (second >= 0x70 && second <= 0x73) || second == 0x77 || second == 0xB8))
      form.valid = false;
  } else {
    form = one_byte_form(op);
  }
  if (!form.valid) return in;
  in.opcode = opcode;

  uint8_t modrm = 0, mod = 3;
  if (form.modrm) {
    modrm = static_cast<uint8_t>(r.take(1));
    if (r.cut) return in;
    // Moves to and from control and debug registers take a register whatever mod says.
    mod = (opcode >= 0x0F20 && opcode <= 0x0F23) ? 3 : modrm >> 6;
    in.extension = (modrm >> 3) & 7;
    if (mod != 3)
      in.memory = read_memory(r, modrm, in.address16);
    else
      in.rm_reg = modrm & 7;
  }
  const uint8_t ext = in.extension;
  // Speaks only of ModRM operands. The direct-address moves, 0xA0 to 0xA3, fill in.memory later
  // while this stays false.
  const bool memory = form.modrm && mod != 3;

  // Forms that are not instructions in 32-bit code.
  bool valid = true;
  switch (opcode) {
    // These load from or compute an address, and a register operand has none.
    case 0x62: case 0xC4: case 0xC5: case 0x8D: case 0x0FB2: case 0x0FB4: case 0x0FB5: valid = memory; break;
    case 0x8C: valid = ext <= 5; break;
    // There are six segment registers, and cs (1) can't be loaded by a mov.
    case 0x8E: valid = ext <= 5 && ext != 1; break;
    case 0x8F: case 0xC6: case 0xC7: valid = ext == 0; break;
    case 0xFE: valid = ext <= 1; break;
    // Extensions 3 and 5 are the far call and jump, whose pointer is too wide for a register.
    case 0xFF: valid = ext != 7 && (memory || (ext != 3 && ext != 5)); break;
    case 0x0F00: valid = ext <= 5; break;
    case 0x0F01: valid = memory ? ext != 5 : (ext == 4 || ext == 6); break;
    case 0x0F20: case 0x0F22: valid = ext != 1 && ext <= 4; break;
    case 0x0F71: case 0x0F72: valid = !memory && (ext == 2 || ext == 4 || ext == 6); break;
    case 0x0F73: valid = !memory && (ext == 2 || ext == 6); break;
    case 0x0F1A: case 0x0F1B: case 0x0FC5: case 0x0FD7: case 0x0FF7: valid = !memory; break;
    case 0x0FE7: valid = memory; break;
    case 0x0FBA: valid = ext >= 4; break;
    case 0x0FC7: valid = memory && ext == 1; break;
    default:
      if (op >= 0xD8 && op <= 0xDF && opcode == op)
        valid = memory ? x87_memory_form_valid(op, ext) : x87_register_form_valid(op, modrm);
      break;
  }
  // The processor faults on a lock prefix before anything but a read-modify-write of memory, so
  // such bytes are taken as no instruction.
  if (!valid || (lock && !lockable(opcode, ext, memory))) return in;

  // The immediate operands.
  const size_t z = in.operand16 ? 2 : 4;
  Imm imm = form.imm;
  // Extensions 0 and 1 are test, the only members of these two groups with an immediate.
  if (opcode == 0xF6 && ext <= 1) imm = Imm::Ib;
  if (opcode == 0xF7 && ext <= 1) imm = Imm::Iz;
  size_t size = 0;
  switch (imm) {
    case Imm::None: break;
    case Imm::Ib: case Imm::Jb: size = 1; break;
    case Imm::Iw: case Imm::IwIb: size = 2; break;
    case Imm::Iz: case Imm::Jz: size = z; break;
    case Imm::Ap: size = z; break;
    case Imm::Ob: size = in.address16 ? 2 : 4; break;
  }
  if (size) {
    uint32_t value = r.take(size);
    // `size` covered only the offset; the segment is read to get the length right and then
    // dropped.
    if (imm == Imm::Ap) r.take(2);
    if (imm == Imm::IwIb) r.take(1);
    if (r.cut) return in;
    if (imm == Imm::Jb || imm == Imm::Jz) {
      // A branch counts from the end of its instruction, and no bytes follow the displacement, so
      // r.at is already the full length. EB FE at 0x1000 gives 0x1000 + 2 - 2 = 0x1000, a jump to
      // itself.
      in.target = static_cast<uint32_t>(address + r.at + sign_extend(value, size));
      if (in.operand16) in.target &= 0xFFFF;
    } else if (imm == Imm::Ob) {
      // base and index keep kNoReg, so absolute() holds for these moves.
      in.memory.present = true;
      in.memory.disp = value;
    } else {
      // Only these one-byte immediates are widened with their sign: 83 C4 F0 adds 0xFFFFFFF0 to
      // esp. Others, such as shift counts, stay as encoded. immediate_size is 1 either way.
      const bool widened = opcode == 0x6A || opcode == 0x6B || opcode == 0x83;
      in.has_immediate = true;
      in.immediate_size = static_cast<uint8_t>(size);
      in.immediate = widened ? sign_extend(value, size) : value;
    }
  }
  // Catches a displacement that was cut off when no immediate followed to reveal it.
  if (r.cut) return in;
  in.length = static_cast<uint8_t>(r.at);

  // The kind, the registers named and the registers written.
  const bool byte_op = (opcode < 0x100 && ((opcode < 0x40 && (opcode & 1) == 0) || opcode == 0x80 ||
                                          opcode == 0x82 || opcode == 0x84 || opcode == 0x86 || opcode == 0x88 ||
                                          opcode == 0x8A || opcode == 0xC0 || opcode == 0xC6 || opcode == 0xD0 ||
                                          opcode == 0xD2 || opcode == 0xF6 || opcode == 0xFE)) ||
                       (opcode >= 0x0F90 && opcode <= 0x0F9F) || opcode == 0x0FB0 || opcode == 0x0FC0;
  // A byte register names the low or high byte of one of the first four.
  auto gpr = [&](uint8_t n) -> uint8_t { return byte_op ? static_cast<uint8_t>(n & 3) : n; };
  // movzx and movsx from a byte have a byte source but a wider destination, so only r/m is folded
  // to the first four registers.
  const bool rm_byte = byte_op || opcode == 0x0FB6 || opcode == 0x0FBE;

  in.kind = Kind::Other;
  uint8_t writes = implicit_writes(opcode, ext, modrm);
  if (rep && ((opcode >= 0xA4 && opcode <= 0xA7) || (opcode >= 0xAA && opcode <= 0xAF) ||
              (opcode >= 0x6C && opcode <= 0x6F)))
    writes |= bit(kEcx);
  // Which of the ModRM fields name MMX registers rather than general ones.
  const bool mmx = opcode >= 0x0F00 && is_mmx(static_cast<uint8_t>(opcode));
  // pmovmskb (0x0FD7) writes its mask to a general register, and pinsrw (0x0FC4) takes its word
  // from one, so each mixes the two register files.
  const bool reg_is_mmx = (mmx && opcode != 0x0FD7) || opcode == 0x0F70 || opcode == 0x0FC4;
  const bool rm_is_mmx = (mmx && opcode != 0x0F6E && opcode != 0x0F7E) || (opcode >= 0x0F70 && opcode <= 0x0F73) ||
                         opcode == 0x0FC5;
  // Opcodes whose reg field selects the operation or, for setcc, is ignored. in.reg must stay
  // kNoReg for them.
  const bool group = (opcode >= 0x80 && opcode <= 0x83) || opcode == 0x8F || opcode == 0xC0 || opcode == 0xC1 ||
                     opcode == 0xC6 || opcode == 0xC7 || (opcode >= 0xD0 && opcode <= 0xD3) ||
                     (opcode >= 0xD8 && opcode <= 0xDF) || opcode == 0xF6 || opcode == 0xF7 || opcode == 0xFE ||
                     opcode == 0xFF || opcode == 0x0F00 || opcode == 0x0F01 || opcode == 0x0F0D ||
                     (opcode >= 0x0F18 && opcode <= 0x0F1F) ||
                     (opcode >= 0x0F71 && opcode <= 0x0F73) || opcode == 0x0FBA || opcode == 0x0FC7 ||
                     (opcode >= 0x0F90 && opcode <= 0x0F9F);
  const bool special_reg = opcode == 0x8C || opcode == 0x8E || (opcode >= 0x0F20 && opcode <= 0x0F23);
  if (form.modrm && !group && !special_reg && !reg_is_mmx) {
    in.reg = gpr(ext);
    if (writes_reg_field(opcode)) writes |= bit(in.reg);
  }
  if (form.modrm && mod == 3) {
    const bool x87 = opcode >= 0xD8 && opcode <= 0xDF;
    // The number stored earlier meant st(i) or an MMX register, so it is taken back.
    if (x87 || rm_is_mmx) {
      in.rm_reg = kNoReg;
    } else {
      if (rm_byte) in.rm_reg &= 3;
      // Of the segment, control and debug moves, only these three write the general register; the
      // others read it.
      if (special_reg ? opcode == 0x8C || opcode == 0x0F20 || opcode == 0x0F21 : writes_rm_field(opcode, ext))
        writes |= bit(in.rm_reg);
      // xchg and xadd write both of their operands.
      if (opcode == 0x86 || opcode == 0x87 || opcode == 0x0FC0 || opcode == 0x0FC1) writes |= bit(in.reg);
    }
  }
  if (opcode < 0x100 && op >= 0x40 && op <= 0x5F) in.reg = op & 7;
  // 0x90 is left out: as xchg eax, eax it is nop and changes nothing.
  if (opcode < 0x100 && op >= 0x91 && op <= 0x97) {
    in.reg = op & 7;
    writes |= bit(kEax) | bit(in.reg);
  }
  // Byte registers 4 to 7 are the high halves of the first four: 0xB4 (mov ah) gives 4 & 3 = 0,
  // eax.
  if (opcode < 0x100 && op >= 0xB0 && op <= 0xBF) in.reg = (op < 0xB8) ? (op & 3) : (op & 7);
  if (opcode >= 0x0FC8 && opcode <= 0x0FCF) in.reg = opcode & 7;
  // The pushes, 0x50 to 0x57, are skipped since they only read the register; their change to esp
  // is added by changes_stack.
  if (opcode < 0x100 && ((op >= 0x40 && op <= 0x4F) || (op >= 0x58 && op <= 0x5F))) writes |= bit(in.reg);
  if (opcode < 0x100 && op >= 0xB0 && op <= 0xBF) writes |= bit(in.reg);
  if (opcode >= 0x0FC8 && opcode <= 0x0FCF) writes |= bit(in.reg);
  if (opcode == 0xA0 || opcode == 0xA1) writes |= bit(kEax);

  switch (opcode) {
    case 0xE8: in.kind = Kind::CallRel; break;
    case 0xE9: case 0xEB: in.kind = Kind::JmpRel; break;
    case 0xC2: case 0xC3: case 0xCA: case 0xCB: case 0xCF: in.kind = Kind::Ret; break;
    case 0xCC: in.kind = Kind::Int3; break;
    case 0x68: case 0x6A: in.kind = Kind::PushImm; break;
    case 0x8D: in.kind = Kind::Lea; break;
    case 0xFF:
      // The far forms, extensions 3 and 5, keep Kind::Other.
      if (ext == 2) in.kind = Kind::CallIndirect;
      if (ext == 4) in.kind = Kind::JmpIndirect;
      if (ext == 6) in.kind = Kind::PushMem;
      break;
    default:
      if ((opcode >= 0x70 && opcode <= 0x7F) || (opcode >= 0xE0 && opcode <= 0xE3) ||
          (opcode >= 0x0F80 && opcode <= 0x0F8F))
        in.kind = Kind::Jcc;
      else if (opcode >= 0x50 && opcode <= 0x57)
        in.kind = Kind::PushReg;
      else if (opcode >= 0xB8 && opcode <= 0xBF && !in.operand16)
        in.kind = Kind::MovRegImm;
      break;
  }
  // Pushes and loads of 16-bit values are no 32-bit operands.
  if (in.operand16 && (in.kind == Kind::PushImm || in.kind == Kind::PushReg || in.kind == Kind::PushMem ||
                       in.kind == Kind::Lea))
    in.kind = Kind::Other;
  if (changes_stack(opcode, ext)) writes |= bit(kEsp);
  in.writes = writes;
  return in;
}

}  // namespace recomp::x86
