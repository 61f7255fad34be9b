// The decoder against Zydis, an independent decoder: over real machine code
// compiled for 32-bit Windows at build time (every instruction of each
// function, decoded from its start to the next symbol) and over random
// bytes, length, operands and the registers each instruction writes. One
// corpus is MinGW's code; the other has the shapes of the game's compiler:
// exception frames linked through fs:[0], the inline string functions,
// switches through a byte table and calls through import words. Built with
// Zydis only where the build found it.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <set>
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

constexpr uint8_t bit(uint8_t reg) { return static_cast<uint8_t>(1u << reg); }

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
  uint8_t writes = 0;    // the general registers it may change

  bool operator==(const Facts&) const = default;
};

std::string describe(const Facts& f) {
  char text[220];
  std::snprintf(text, sizeof text,
                "valid %d length %d kind %d imm %d:%#x target %#x mem %d base %d index %d scale %d disp %#x reg %d "
                "writes %#04x",
                f.valid, f.length, static_cast<int>(f.kind), f.has_immediate, f.immediate, f.target,
                f.memory.present, f.memory.base, f.memory.index, f.memory.scale, f.memory.disp, f.reg, f.writes);
  return text;
}

std::string hex_bytes(const uint8_t* bytes, size_t size) {
  std::string text;
  char b[4];
  for (size_t i = 0; i < size && i < 15; ++i) {
    std::snprintf(b, sizeof b, "%02x ", bytes[i]);
    text += b;
  }
  return text;
}

uint32_t mask(int bytes) { return bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1; }

Facts our_facts(const Instruction& in) {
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
  f.writes = in.writes;
  return f;
}

Facts our_facts(const uint8_t* bytes, size_t size, uint32_t address) {
  return our_facts(decode({bytes, size}, address));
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

struct ZydisInstruction {
  bool valid = false;
  ZydisDecodedInstruction in;
  ZydisDecodedOperand ops[ZYDIS_MAX_OPERAND_COUNT];
};

struct Zydis {
  ZydisDecoder decoder;
  Zydis() { ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_LEGACY_32, ZYDIS_STACK_WIDTH_32); }

  ZydisInstruction decode(const uint8_t* bytes, size_t size) const {
    ZydisInstruction z;
    z.valid = ZYAN_SUCCESS(ZydisDecoderDecodeFull(&decoder, bytes, size, &z.in, z.ops));
    return z;
  }

  // Whether the instruction belongs to the sets the decoder covers: the
  // base set, x87 and MMX.
  static bool covered(const ZydisDecodedInstruction& in) {
    return in.meta.isa_ext == ZYDIS_ISA_EXT_BASE || in.meta.isa_ext == ZYDIS_ISA_EXT_X87 ||
           in.meta.isa_ext == ZYDIS_ISA_EXT_MMX;
  }

  Facts facts(const uint8_t* bytes, size_t size, uint32_t address, bool* in_scope = nullptr) const {
    const ZydisInstruction z = decode(bytes, size);
    if (in_scope) *in_scope = !z.valid || covered(z.in);
    return facts(z, address);
  }

  static Facts facts(const ZydisInstruction& z, uint32_t address) {
    Facts f;
    if (!z.valid) return f;
    const ZydisDecodedInstruction& in = z.in;
    const ZydisDecodedOperand* ops = z.ops;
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
    f.kind = kind(in);
    const ZydisDecodedOperand& first = ops[0];
    switch (f.kind) {
      case Kind::PushReg: case Kind::MovRegImm: case Kind::Lea:
      case Kind::CallIndirect: case Kind::JmpIndirect: case Kind::PushMem:
        if (first.type == ZYDIS_OPERAND_TYPE_REGISTER) f.reg = zydis_gpr(first.reg.value);
        break;
      default: break;
    }
    f.writes = writes(in, ops);
    return f;
  }

  // The general registers the instruction changes, its operands written or
  // written under a condition, visible or not, and a part of a register
  // counted as the whole. To that comes what the decoder counts as changed
  // beyond the instruction itself: a call may change the calling
  // conventions' scratch registers (eax, ecx, edx), and an interrupt or an
  // entry into the system any register. Zydis's tables leave out the pointer
  // steps of cmps, scas, ins and outs (movs, lods and stos have them); they
  // are added here.
  static uint8_t writes(const ZydisDecodedInstruction& in, const ZydisDecodedOperand* ops) {
    uint8_t m = 0;
    for (int i = 0; i < in.operand_count; ++i) {
      const ZydisDecodedOperand& op = ops[i];
      if (op.type != ZYDIS_OPERAND_TYPE_REGISTER || !(op.actions & ZYDIS_OPERAND_ACTION_MASK_WRITE)) continue;
      const uint8_t reg = zydis_gpr(ZydisRegisterGetLargestEnclosing(ZYDIS_MACHINE_MODE_LEGACY_32, op.reg.value));
      if (reg != kNoReg) m |= bit(reg);
    }
    switch (in.mnemonic) {
      case ZYDIS_MNEMONIC_CALL: return m | bit(kEax) | bit(kEcx) | bit(kEdx);
      case ZYDIS_MNEMONIC_INT: case ZYDIS_MNEMONIC_INT1: case ZYDIS_MNEMONIC_INT3: case ZYDIS_MNEMONIC_INTO:
      case ZYDIS_MNEMONIC_SYSENTER:
        return 0xFF;
      case ZYDIS_MNEMONIC_CMPSB: case ZYDIS_MNEMONIC_CMPSW: case ZYDIS_MNEMONIC_CMPSD:
        return in.meta.category == ZYDIS_CATEGORY_STRINGOP ? m | bit(kEsi) | bit(kEdi) : m;
      case ZYDIS_MNEMONIC_SCASB: case ZYDIS_MNEMONIC_SCASW: case ZYDIS_MNEMONIC_SCASD:
      case ZYDIS_MNEMONIC_INSB: case ZYDIS_MNEMONIC_INSW: case ZYDIS_MNEMONIC_INSD:
        return m | bit(kEdi);
      case ZYDIS_MNEMONIC_OUTSB: case ZYDIS_MNEMONIC_OUTSW: case ZYDIS_MNEMONIC_OUTSD: return m | bit(kEsi);
      default: return m;
    }
  }

  static Kind kind(const ZydisDecodedInstruction& in) {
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
        return in.meta.category == ZYDIS_CATEGORY_COND_BR && relative ? Kind::Jcc : Kind::Other;
    }
  }
};

// The shapes of code the corpus is meant to hold, counted as it is compared.
enum Shape {
  kFrameLoad,        // mov reg, fs:[0]
  kFrameStore,       // mov fs:[0], reg (or esp)
  kRepMovs,
  kRepneScas,
  kRepeCmps,
  kRepStos,
  kByteSwitch,       // jmp [index*4 + table], the index loaded from a table of bytes
  kImportCall,       // call [import word]
  kImportJump,       // jmp [import word], the linker's stubs
  kImportRegCall,    // call reg, reg loaded from an import word
  kShapeCount
};

constexpr const char* kShapeNames[kShapeCount] = {
    "loads of fs:[0]", "stores to fs:[0]", "rep movs", "repne scas", "repe cmps", "rep stos",
    "switches through a byte table", "calls through an import word", "jumps through an import word",
    "calls through a register loaded from an import word",
};

constexpr const char* kKindNames[] = {"invalid", "other",     "call rel",    "call indirect", "jmp rel",
                                      "jmp indirect", "jcc", "ret",        "push imm",      "push reg",
                                      "push mem",     "mov reg, imm", "lea", "int3"};

struct Tally {
  size_t libraries = 0, instructions = 0;
  std::map<Kind, size_t> kinds;
  size_t shapes[kShapeCount] = {};

  std::string text() const {
    std::string t = "compared " + std::to_string(instructions) + " instructions of " + std::to_string(libraries) +
                    " libraries (length, kind, operands and registers written); by kind:";
    for (const auto& [k, n] : kinds) t += " " + std::to_string(n) + " " + kKindNames[static_cast<int>(k)] + ",";
    t += " of the shapes:";
    for (int s = 0; s < kShapeCount; ++s) t += " " + std::to_string(shapes[s]) + " " + kShapeNames[s] + ",";
    t.pop_back();
    return t;
  }
};

// The shape of one instruction as Zydis reads it: fs:[0] and the repeated
// string instructions.
std::optional<Shape> single_shape(const ZydisInstruction& z) {
  for (int i = 0; i < z.in.operand_count_visible; ++i) {
    const ZydisDecodedOperand& op = z.ops[i];
    if (op.type == ZYDIS_OPERAND_TYPE_MEMORY && op.mem.segment == ZYDIS_REGISTER_FS &&
        op.mem.base == ZYDIS_REGISTER_NONE && op.mem.index == ZYDIS_REGISTER_NONE && op.mem.disp.value == 0)
      return (op.actions & ZYDIS_OPERAND_ACTION_MASK_WRITE) ? kFrameStore : kFrameLoad;
  }
  if (z.in.meta.category != ZYDIS_CATEGORY_STRINGOP) return std::nullopt;
  const bool rep = z.in.attributes & ZYDIS_ATTRIB_HAS_REP, repe = z.in.attributes & ZYDIS_ATTRIB_HAS_REPE,
             repne = z.in.attributes & ZYDIS_ATTRIB_HAS_REPNE;
  switch (z.in.mnemonic) {
    case ZYDIS_MNEMONIC_MOVSB: case ZYDIS_MNEMONIC_MOVSW: case ZYDIS_MNEMONIC_MOVSD:
      return rep ? std::optional(kRepMovs) : std::nullopt;
    case ZYDIS_MNEMONIC_STOSB: case ZYDIS_MNEMONIC_STOSW: case ZYDIS_MNEMONIC_STOSD:
      return rep ? std::optional(kRepStos) : std::nullopt;
    case ZYDIS_MNEMONIC_SCASB: case ZYDIS_MNEMONIC_SCASW: case ZYDIS_MNEMONIC_SCASD:
      return repne ? std::optional(kRepneScas) : std::nullopt;
    case ZYDIS_MNEMONIC_CMPSB: case ZYDIS_MNEMONIC_CMPSW: case ZYDIS_MNEMONIC_CMPSD:
      return repe ? std::optional(kRepeCmps) : std::nullopt;
    default: return std::nullopt;
  }
}

// The shapes that take more than one instruction, found at `code[i]` from
// the decoder's reading of the function before it (straight-line: the last
// instruction before it that wrote the register).
std::optional<Shape> sequence_shape(const std::vector<Instruction>& code, size_t i,
                                    const std::set<uint32_t>& import_words) {
  auto last_write = [&](uint8_t reg) -> const Instruction* {
    for (size_t j = i; j-- > 0;)
      if (code[j].writes & bit(reg)) return &code[j];
    return nullptr;
  };
  auto import_word = [&](const Memory& m) { return m.absolute() && import_words.count(m.disp) > 0; };
  const Instruction& in = code[i];
  if (in.kind == Kind::JmpIndirect && import_word(in.memory)) return kImportJump;
  if (in.kind == Kind::CallIndirect && import_word(in.memory)) return kImportCall;
  if (in.kind == Kind::JmpIndirect && in.memory.present && in.memory.base == kNoReg &&
      in.memory.index != kNoReg && in.memory.scale == 4) {
    const Instruction* load = last_write(in.memory.index);
    if (load && (load->opcode == 0x0FB6 || load->opcode == 0x8A) && load->memory.present &&
        load->memory.base != kNoReg && load->memory.disp != 0)
      return kByteSwitch;
  }
  if (in.kind == Kind::CallIndirect && in.rm_reg != kNoReg) {
    const Instruction* load = last_write(in.rm_reg);
    if (load && load->opcode == 0x8B && !load->operand16 && import_word(load->memory)) return kImportRegCall;
  }
  return std::nullopt;
}

// The zeros the MinGW linker puts between one object's code and the next
// object's, which is aligned to 16 bytes: no instructions.
bool linker_fill(const uint8_t* bytes, size_t size) {
  if (size >= 16) return false;
  for (size_t i = 0; i < size; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

// Decodes every instruction of every function of the libraries with both
// decoders; the first difference stops the comparison.
void compare_libraries(const std::vector<std::string>& paths, Tally& tally) {
  const Zydis zydis;
  for (const std::string& path : paths) {
    std::optional<testkit::CorpusLibrary> library = testkit::load_corpus_library(path);
    ASSERT_TRUE(library) << path;
    ++tally.libraries;
    const PeImage& image = library->image;
    ASSERT_FALSE(library->functions.empty()) << path;
    std::set<uint32_t> import_words;
    for (const PeImport& import : image.imports) import_words.insert(import.slot_address);
    // Section symbols (".text") share their address with a function or with
    // the constructor lists; labels of one address are read once.
    std::set<uint32_t> compared;
    for (const testkit::CorpusFunction& fn : library->functions) {
      if (fn.name.starts_with('.') || !compared.insert(fn.start).second) continue;
      std::vector<Instruction> code;
      for (uint32_t at = fn.start; at < fn.end;) {
        const uint8_t* bytes = image.image.data() + (at - image.base);
        const size_t size = fn.end - at;
        if (linker_fill(bytes, size)) break;
        const Instruction in = decode({bytes, size}, at);
        const ZydisInstruction z = zydis.decode(bytes, size);
        ASSERT_EQ(describe(our_facts(in)), describe(Zydis::facts(z, at)))
            << path << " " << fn.name << " at " << std::hex << at << ": " << hex_bytes(bytes, size);
        ASSERT_TRUE(in.valid()) << path << " " << fn.name << " at " << std::hex << at;
        code.push_back(in);
        ++tally.kinds[in.kind];
        ++tally.instructions;
        if (const std::optional<Shape> s = single_shape(z)) ++tally.shapes[*s];
        if (const std::optional<Shape> s = sequence_shape(code, code.size() - 1, import_words)) ++tally.shapes[*s];
        at += in.length;
      }
    }
  }
}

// Says what was compared, and that it was the whole corpus with every kind
// of instruction a reader of the code looks for.
void report(const Tally& tally, size_t libraries) {
  std::printf("%s\n", tally.text().c_str());
  ::testing::Test::RecordProperty("compared", tally.text());
  EXPECT_EQ(tally.libraries, libraries);
  for (Kind k : {Kind::CallRel, Kind::CallIndirect, Kind::JmpRel, Kind::JmpIndirect, Kind::Jcc, Kind::Ret,
                 Kind::PushImm, Kind::PushReg, Kind::PushMem, Kind::MovRegImm, Kind::Lea})
    EXPECT_GT(tally.kinds.count(k), 0u) << "no instruction of kind " << kKindNames[static_cast<int>(k)];
  EXPECT_GT(tally.instructions, 1000u);
}

TEST(X86DecodeAgainstZydis, AgreeOnEveryInstructionOfCompiledCode) {
  const std::vector<std::string> paths = testkit::corpus_paths();
  if (paths.empty()) GTEST_SKIP() << "no compiled corpus: the build found no i686-w64-mingw32-gcc";
  Tally tally;
  compare_libraries(paths, tally);
  if (HasFatalFailure()) return;
  report(tally, 4);
}

TEST(X86DecodeAgainstZydis, AgreeOnEveryInstructionOfTheGameCompilersShapes) {
  const std::vector<std::string> paths = testkit::corpus_paths(testkit::kMsvcCorpus);
  if (paths.empty()) GTEST_SKIP() << "no corpus of the MSVC shapes: the build found no clang-16";
  Tally tally;
  compare_libraries(paths, tally);
  if (HasFatalFailure()) return;
  report(tally, 2);
  for (int s = 0; s < kShapeCount; ++s) EXPECT_GT(tally.shapes[s], 0u) << "no " << kShapeNames[s];
}

TEST(X86DecodeAgainstZydis, AgreeOnLengthValidityAndWritesOfRandomBytes) {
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
                                            << describe(theirs) << " bytes " << hex_bytes(&bytes[at], size);
        ASSERT_EQ(ours.length, theirs.length) << "seed " << seed << " at " << at;
        ASSERT_EQ(ours.writes, theirs.writes)
            << "seed " << seed << " at " << at << " bytes " << hex_bytes(&bytes[at], theirs.length);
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
