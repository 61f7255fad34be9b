// The decoder against Zydis, an independent decoder: over real machine code
// compiled for 32-bit Windows at build time (every instruction of each
// function, decoded from its start to the next symbol) and over random
// bytes. Built with Zydis only where the build found it.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "corpus.h"
#include "pe/pe_image.h"
#include "pe/x86_decode.h"

#if RECOMP_HAVE_ZYDIS
#include <Zydis/Zydis.h>
#endif

namespace recomp::x86 {
namespace {

#if RECOMP_HAVE_ZYDIS

// What both decoders tell of one instruction.
struct Facts {
  bool valid = false;
  int length = 0;
  Kind kind = Kind::Invalid;
  bool has_immediate = false;
  uint32_t immediate = 0;  // masked to its encoded size
  uint32_t target = 0;
  Memory memory;
  uint8_t reg = kNoReg;  // the register operand of the kinds that have one

  bool operator==(const Facts&) const = default;
};

std::string describe(const Facts& f) {
  char text[200];
  std::snprintf(text, sizeof text,
                "valid %d length %d kind %d imm %d:%#x target %#x mem %d base %d index %d scale %d disp %#x reg %d",
                f.valid, f.length, static_cast<int>(f.kind), f.has_immediate, f.immediate, f.target,
                f.memory.present, f.memory.base, f.memory.index, f.memory.scale, f.memory.disp, f.reg);
  return text;
}

uint32_t mask(int bytes) { return bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1; }

Facts our_facts(const uint8_t* bytes, size_t size, uint32_t address) {
  const Instruction in = decode({bytes, size}, address);
  Facts f;
  f.valid = in.valid();
  if (!f.valid) return f;
  f.length = in.length;
  f.kind = in.kind;
  f.has_immediate = in.has_immediate;
  const bool widened = in.opcode == 0x6A || in.opcode == 0x6B || in.opcode == 0x83;
  f.immediate = widened ? in.immediate : in.immediate & mask(in.immediate_size);
  f.target = in.target;
  f.memory = in.memory;
  if (!f.memory.present) f.memory = {};
  if (f.memory.index == kNoReg) f.memory.scale = 1;
  if (in.address16) f.memory.disp &= 0xFFFF;
  switch (in.kind) {
    case Kind::PushReg: case Kind::MovRegImm: case Kind::Lea: f.reg = in.reg; break;
    case Kind::CallIndirect: case Kind::JmpIndirect: case Kind::PushMem: f.reg = in.rm_reg; break;
    default: break;
  }
  return f;
}

uint8_t zydis_gpr(ZydisRegister r) {
  if (r >= ZYDIS_REGISTER_EAX && r <= ZYDIS_REGISTER_EDI) return static_cast<uint8_t>(r - ZYDIS_REGISTER_EAX);
  switch (r) {  // 16-bit addressing
    case ZYDIS_REGISTER_BX: return kEbx;
    case ZYDIS_REGISTER_BP: return kEbp;
    case ZYDIS_REGISTER_SI: return kEsi;
    case ZYDIS_REGISTER_DI: return kEdi;
    default: return kNoReg;
  }
}

struct Zydis {
  ZydisDecoder decoder;
  Zydis() { ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_LEGACY_32, ZYDIS_STACK_WIDTH_32); }

  // Whether the instruction belongs to the sets the decoder covers: the
  // base set, x87 and MMX.
  bool covered(const ZydisDecodedInstruction& in) const {
    return in.meta.isa_ext == ZYDIS_ISA_EXT_BASE || in.meta.isa_ext == ZYDIS_ISA_EXT_X87 ||
           in.meta.isa_ext == ZYDIS_ISA_EXT_MMX;
  }

  Facts facts(const uint8_t* bytes, size_t size, uint32_t address, bool* in_scope = nullptr) const {
    ZydisDecodedInstruction in;
    ZydisDecodedOperand ops[ZYDIS_MAX_OPERAND_COUNT];
    Facts f;
    if (in_scope) *in_scope = true;
    if (!ZYAN_SUCCESS(ZydisDecoderDecodeFull(&decoder, bytes, size, &in, ops))) return f;
    if (in_scope) *in_scope = covered(in);
    f.valid = true;
    f.length = in.length;
    const auto& imm = in.raw.imm[0];
    if (imm.size && imm.is_relative) {
      ZyanU64 target = 0;
      for (int i = 0; i < in.operand_count; ++i)
        if (ops[i].type == ZYDIS_OPERAND_TYPE_IMMEDIATE && ops[i].imm.is_relative)
          ZydisCalcAbsoluteAddress(&in, &ops[i], address, &target);
      f.target = static_cast<uint32_t>(target);
    } else if (imm.size) {
      f.has_immediate = true;
      f.immediate = static_cast<uint32_t>(imm.value.u) & mask(imm.size / 8);
      if (in.opcode == 0x6A || in.opcode == 0x6B || in.opcode == 0x83)  // widened from a byte
        f.immediate = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(imm.value.u)));
    }
    for (int i = 0; i < in.operand_count_visible; ++i) {
      const ZydisDecodedOperand& op = ops[i];
      if (op.type != ZYDIS_OPERAND_TYPE_MEMORY || op.visibility != ZYDIS_OPERAND_VISIBILITY_EXPLICIT) continue;
      f.memory.present = true;
      f.memory.base = zydis_gpr(op.mem.base);
      f.memory.index = zydis_gpr(op.mem.index);
      f.memory.scale = f.memory.index == kNoReg ? 1 : op.mem.scale;
      f.memory.disp = static_cast<uint32_t>(op.mem.disp.value);
      if (in.address_width == 16) f.memory.disp &= 0xFFFF;
      break;
    }
    f.kind = kind(in, ops);
    const ZydisDecodedOperand& first = ops[0];
    switch (f.kind) {
      case Kind::PushReg: case Kind::MovRegImm: case Kind::Lea:
      case Kind::CallIndirect: case Kind::JmpIndirect: case Kind::PushMem:
        if (first.type == ZYDIS_OPERAND_TYPE_REGISTER) f.reg = zydis_gpr(first.reg.value);
        break;
      default: break;
    }
    return f;
  }

  static Kind kind(const ZydisDecodedInstruction& in, const ZydisDecodedOperand* ops) {
    const bool near = in.meta.branch_type != ZYDIS_BRANCH_TYPE_FAR;
    const bool relative = in.raw.imm[0].size && in.raw.imm[0].is_relative;
    const bool wide = in.operand_width == 32;
    switch (in.mnemonic) {
      case ZYDIS_MNEMONIC_CALL: return !near ? Kind::Other : relative ? Kind::CallRel : Kind::CallIndirect;
      case ZYDIS_MNEMONIC_JMP: return !near ? Kind::Other : relative ? Kind::JmpRel : Kind::JmpIndirect;
      case ZYDIS_MNEMONIC_RET: case ZYDIS_MNEMONIC_IRET: case ZYDIS_MNEMONIC_IRETD: return Kind::Ret;
      case ZYDIS_MNEMONIC_INT3: return Kind::Int3;
      case ZYDIS_MNEMONIC_PUSH:
        if (!wide) return Kind::Other;
        if (in.opcode == 0x68 || in.opcode == 0x6A) return Kind::PushImm;
        if (in.opcode == 0xFF) return Kind::PushMem;
        if (in.opcode >= 0x50 && in.opcode <= 0x57) return Kind::PushReg;
        return Kind::Other;
      case ZYDIS_MNEMONIC_MOV:
        return wide && in.opcode_map == ZYDIS_OPCODE_MAP_DEFAULT && in.opcode >= 0xB8 && in.opcode <= 0xBF
                   ? Kind::MovRegImm
                   : Kind::Other;
      case ZYDIS_MNEMONIC_LEA: return wide ? Kind::Lea : Kind::Other;
      default:
        (void)ops;
        return in.meta.category == ZYDIS_CATEGORY_COND_BR && relative ? Kind::Jcc : Kind::Other;
    }
  }
};

TEST(X86DecodeAgainstZydis, AgreeOnEveryInstructionOfCompiledCode) {
  const std::vector<std::string> paths = testkit::corpus_paths();
  if (paths.empty()) GTEST_SKIP() << "no compiled corpus: the build found no i686-w64-mingw32-gcc";
  const Zydis zydis;
  size_t instructions = 0, libraries = 0;
  std::map<Kind, size_t> kinds;
  for (const std::string& path : paths) {
    std::optional<testkit::CorpusLibrary> library = testkit::load_corpus_library(path);
    ASSERT_TRUE(library) << path;
    ++libraries;
    const PeImage* image = &library->image;
    ASSERT_FALSE(library->functions.empty()) << path;
    for (const testkit::CorpusFunction& fn : library->functions) {
      for (uint32_t at = fn.start; at < fn.end;) {
        const uint8_t* bytes = image->image.data() + (at - image->base);
        const size_t size = fn.end - at;
        const Facts ours = our_facts(bytes, size, at);
        const Facts theirs = zydis.facts(bytes, size, at);
        ASSERT_EQ(describe(ours), describe(theirs)) << path << " " << fn.name << " at " << std::hex << at;
        ASSERT_TRUE(ours.valid) << path << " " << fn.name << " at " << std::hex << at;
        ++kinds[ours.kind];
        ++instructions;
        at += ours.length;
      }
    }
  }
  EXPECT_EQ(libraries, 4u);
  // The corpus has every shape a reader of the code looks for.
  for (Kind k : {Kind::CallRel, Kind::CallIndirect, Kind::JmpRel, Kind::JmpIndirect, Kind::Jcc, Kind::Ret,
                 Kind::PushImm, Kind::PushReg, Kind::PushMem, Kind::MovRegImm, Kind::Lea})
    EXPECT_GT(kinds[k], 0u) << "no instruction of kind " << static_cast<int>(k);
  EXPECT_GT(instructions, 1000u);
}

TEST(X86DecodeAgainstZydis, AgreeOnLengthAndValidityOfRandomBytes) {
  const Zydis zydis;
  size_t compared = 0;
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(200000);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    // Every fourth run starts with common prefixes and the two-byte escape
    // more often than chance would.
    if (seed == 4)
      for (size_t i = 0; i + 1 < bytes.size(); i += 7) bytes[i] = (random() & 1) ? 0x0F : 0x66;
    for (size_t at = 0; at < bytes.size();) {
      const size_t size = std::min<size_t>(16, bytes.size() - at);
      bool in_scope = true;
      const Facts theirs = zydis.facts(&bytes[at], size, static_cast<uint32_t>(at), &in_scope);
      const Facts ours = our_facts(&bytes[at], size, static_cast<uint32_t>(at));
      if (in_scope) {
        ++compared;
        ASSERT_EQ(ours.valid, theirs.valid) << "seed " << seed << " at " << at << ": " << describe(ours) << " / "
                                            << describe(theirs) << " bytes " << std::hex << int(bytes[at]) << " "
                                            << int(bytes[at + 1]) << " " << int(bytes[at + 2]) << " "
                                            << int(bytes[at + 3]);
        ASSERT_EQ(ours.length, theirs.length) << "seed " << seed << " at " << at;
      }
      at += theirs.valid ? theirs.length : 1;
    }
  }
  EXPECT_GT(compared, 100000u);
}

#else

TEST(X86DecodeAgainstZydis, AgreeOnEveryInstructionOfCompiledCode) {
  GTEST_SKIP() << "Zydis (libzydis-dev) was not found when the build was configured: the decoder is not compared";
}

#endif

}  // namespace
}  // namespace recomp::x86
