#include "pe/code_probe.h"

#include <cstdio>
#include <map>

namespace recomp {

namespace {

using x86::Instruction;
using x86::Kind;

// A routine larger than this is no routine of the game's.
constexpr size_t kMaxInstructions = 200000;

constexpr const char* kRegisterNames[8] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};

std::string hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", v);
  return text;
}

const PeSection* section_of(const PeImage& image, uint32_t address) {
  for (const PeSection& s : image.sections)
    if (address >= s.start && address < s.end) return &s;
  return nullptr;
}

bool is_code(const PeImage& image, uint32_t address) {
  const PeSection* s = section_of(image, address);
  return s && s->executable && !section_bytes(image, address, true).empty();
}

bool is_data(const PeImage& image, uint32_t address) {
  const PeSection* s = section_of(image, address);
  return s && !s->executable && !section_bytes(image, address).empty();
}

// Whether control can go on from `in` to the next instruction.
bool falls_through(const Instruction& in) {
  switch (in.kind) {
    case Kind::Invalid: case Kind::JmpRel: case Kind::JmpIndirect: case Kind::Ret: case Kind::Int3: return false;
    default: return in.opcode != 0x0F0B && in.opcode != 0xF4;  // ud2, hlt
  }
}

bool is_push(const Instruction& in) {
  switch (in.opcode) {
    case 0x06: case 0x0E: case 0x16: case 0x1E: case 0x9C: case 0x0FA0: case 0x0FA8: return true;
    default: return in.kind == Kind::PushImm || in.kind == Kind::PushReg || in.kind == Kind::PushMem ||
                    (in.opcode >= 0x50 && in.opcode <= 0x57) || in.opcode == 0x68 || in.opcode == 0x6A ||
                    (in.opcode == 0xFF && in.extension == 6);
  }
}

// The code of a routine with the reading of its blocks.
class Code {
 public:
  Code(const PeImage& image, uint32_t entry) : image_(image), routine_(probe_routine(image, entry)) {}

  const std::vector<Instruction>& list() const { return routine_.code; }

  // Whether the instruction at `index` starts a block: nothing falls into
  // it from the instruction before, or a branch lands on it.
  bool starts_block(size_t index) const {
    if (index == 0) return true;
    const Instruction& in = routine_.code[index];
    const Instruction& before = routine_.code[index - 1];
    return routine_.branch_targets.count(in.address) || before.end() != in.address || !falls_through(before);
  }

  // The instruction that last changed `reg` before `index`: within the
  // block, or (`across_blocks`) anywhere earlier in address order.
  std::optional<size_t> last_write(size_t index, uint8_t reg, bool across_blocks) const {
    for (size_t i = index; i > 0;) {
      if (!across_blocks && starts_block(i)) return std::nullopt;
      --i;
      if (routine_.code[i].writes & (1u << reg)) return i;
    }
    return std::nullopt;
  }

  // The import word an indirect call goes through, if any: call [word],
  // call reg after mov reg, [word], or a direct call of a jmp [word].
  std::optional<uint32_t> call_word(size_t index) const {
    const Instruction& in = routine_.code[index];
    if (in.kind == Kind::CallIndirect) {
      if (in.memory.absolute()) return in.memory.disp;
      if (in.rm_reg == x86::kNoReg) return std::nullopt;
      std::optional<size_t> load = last_write(index, in.rm_reg, true);
      if (!load) return std::nullopt;
      const Instruction& mov = routine_.code[*load];
      if (mov.opcode == 0x8B && mov.reg == in.rm_reg && mov.memory.absolute() && !mov.operand16)
        return mov.memory.disp;
      return std::nullopt;
    }
    if (in.kind == Kind::CallRel) {
      std::span<const uint8_t> bytes = section_bytes(image_, in.target, true);
      if (bytes.empty()) return std::nullopt;
      const Instruction thunk = x86::decode(bytes, in.target);
      if (thunk.kind == Kind::JmpIndirect && thunk.memory.absolute()) return thunk.memory.disp;
    }
    return std::nullopt;
  }

 private:
  const PeImage& image_;
  ProbedRoutine routine_;
};

// One place an anchor matched: the instruction, and the value it gives.
struct Match {
  size_t index = 0;
  uint32_t value = 0;
};

std::string ordinal(size_t n) { return std::to_string(n + 1); }

std::string import_name(const OperandRule& rule) {
  return std::string(rule.dll ? rule.dll : "?") + "!" + (rule.function ? rule.function : "?");
}

// "call 2 to 0x45a100": the anchor's place `n` (counted from 1 in texts).
std::string anchor_text(const OperandRule& rule, size_t n) {
  switch (rule.anchor) {
    case ImageAnchor::CallTo: return "call " + ordinal(n) + " to " + hex(rule.target);
    case ImageAnchor::CallImport: return "call " + ordinal(n) + " of " + import_name(rule);
    case ImageAnchor::AnyCall: return "call " + ordinal(n);
    case ImageAnchor::TableJump: return "jump through a table " + ordinal(n);
    case ImageAnchor::DataReference: return "data reference " + ordinal(n);
  }
  return "?";
}

// "3 calls to 0x45a100"
std::string anchor_count(const OperandRule& rule, size_t count) {
  const std::string n = std::to_string(count);
  switch (rule.anchor) {
    case ImageAnchor::CallTo: return n + " calls to " + hex(rule.target);
    case ImageAnchor::CallImport: return n + " calls of " + import_name(rule);
    case ImageAnchor::AnyCall: return n + " calls";
    case ImageAnchor::TableJump: return n + " jumps through a table";
    case ImageAnchor::DataReference: return n + " data references";
  }
  return "?";
}

// The value of the `argument`-th push before the call at `index`, or what
// was there instead.
ImageResolution call_argument(const Code& code, size_t index, const OperandRule& rule) {
  const std::vector<Instruction>& list = code.list();
  const Instruction& call = list[index];
  const std::string which = "argument " + std::to_string(rule.argument) + " of " +
                            anchor_text(rule, rule.occurrence) + " (at " + hex(call.address) + ")";
  if (rule.argument == 0) {
    if (call.kind == Kind::CallRel) return {true, call.target, {}};
    if (call.memory.absolute()) return {true, call.memory.disp, {}};
    return {false, 0, which + " is a call through " + (call.rm_reg != x86::kNoReg ? kRegisterNames[call.rm_reg] : "a pointer")};
  }
  unsigned pushes = 0;
  for (size_t i = index; i > 0;) {
    if (code.starts_block(i)) break;
    const Instruction& in = list[--i];
    if (in.is_call()) return {false, 0, which + ": a call at " + hex(in.address) + " comes after " + std::to_string(pushes) + " pushes"};
    if (!is_push(in)) {
      if (in.writes & (1u << x86::kEsp))
        return {false, 0, which + ": the stack pointer changes at " + hex(in.address) + " after " + std::to_string(pushes) + " pushes"};
      continue;
    }
    if (++pushes < rule.argument) continue;
    if (in.kind == Kind::PushImm) return {true, in.immediate, {}};
    if (in.kind == Kind::PushMem && in.memory.present)
      return {false, 0, which + " is pushed from memory" + (in.memory.absolute() ? " at " + hex(in.memory.disp) : "")};
    const uint8_t reg = in.kind == Kind::PushReg ? in.reg : in.kind == Kind::PushMem ? in.rm_reg : uint8_t{x86::kNoReg};
    if (reg == x86::kNoReg) return {false, 0, which + " is pushed by the instruction at " + hex(in.address)};
    const std::string from = which + " is pushed from " + kRegisterNames[reg];
    std::optional<size_t> load = code.last_write(i, reg, false);
    if (!load) return {false, 0, from + ", which its block does not load"};
    const Instruction& set = list[*load];
    if (set.kind == Kind::MovRegImm && set.reg == reg) return {true, set.immediate, {}};
    if (set.kind == Kind::Lea && set.reg == reg && set.memory.absolute()) return {true, set.memory.disp, {}};
    return {false, 0, from + ", loaded at " + hex(set.address) + " with no constant"};
  }
  return {false, 0, which + ": its block has " + std::to_string(pushes) + " pushes before the call"};
}

// The places in the code where the rule's anchor matches, in address order.
std::vector<Match> anchor_matches(const PeImage& image, const Code& code, const OperandRule& rule,
                                  std::optional<uint32_t> import_word) {
  std::vector<Match> matches;
  const std::vector<Instruction>& list = code.list();
  for (size_t i = 0; i < list.size(); ++i) {
    const Instruction& in = list[i];
    switch (rule.anchor) {
      case ImageAnchor::CallTo:
        if (in.kind == Kind::CallRel && in.target == rule.target) matches.push_back({i, in.target});
        break;
      case ImageAnchor::CallImport:
        if (in.is_call() && code.call_word(i) == import_word) matches.push_back({i, *import_word});
        break;
      case ImageAnchor::AnyCall:
        if (in.is_call()) matches.push_back({i, 0});
        break;
      case ImageAnchor::TableJump:
        if (in.kind == Kind::JmpIndirect && in.memory.present && in.memory.base == x86::kNoReg &&
            in.memory.index != x86::kNoReg && in.memory.scale == 4)
          matches.push_back({i, in.memory.disp});
        break;
      case ImageAnchor::DataReference:
        // The memory operand before the immediate, as the instruction's
        // destination comes first.
        if (in.memory.present && !in.address16 && is_data(image, in.memory.disp)) matches.push_back({i, in.memory.disp});
        if (in.has_immediate && in.immediate_size == 4 && is_data(image, in.immediate))
          matches.push_back({i, in.immediate});
        break;
    }
  }
  return matches;
}

// The most cases a table of a switch is read for.
constexpr uint32_t kMaxCases = 1024;

uint32_t read_word(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// The cases of a switch's jump through a table, jmp [table + reg*4], when
// the code before it in the same block bounds the index: cmp reg, n; ja
// (the index is at most n), optionally with the index first looked up in a
// table of bytes, mov reg8, [bytes + other] or movzx reg, byte [...]. No
// bound, no cases: the words after a table may be anything.
std::vector<uint32_t> switch_cases(const PeImage& image, const std::map<uint32_t, Instruction>& decoded,
                                   const std::set<uint32_t>& targets, const Instruction& jump) {
  uint8_t index = jump.memory.index;
  std::optional<uint32_t> byte_table;
  bool above_taken = false;
  std::optional<uint32_t> bound;
  for (auto it = decoded.find(jump.address); it != decoded.begin() && !bound;) {
    const uint32_t after = it->first;
    --it;
    const Instruction& in = it->second;
    if (in.end() != after || targets.count(after) || !falls_through(in)) break;
    if (in.opcode == 0x77 || in.opcode == 0x0F87) above_taken = true;
    const bool compare = (in.opcode == 0x83 || in.opcode == 0x81) && in.extension == 7 && in.rm_reg == index;
    const bool compare_eax = in.opcode == 0x3D && index == x86::kEax && !in.operand16;
    if ((compare || compare_eax) && above_taken) {
      bound = in.immediate;
      break;
    }
    if (!(in.writes & (1u << index))) continue;
    const bool byte_load = (in.opcode == 0x8A || in.opcode == 0x0FB6) && in.reg == index && in.memory.present &&
                           !byte_table && !in.address16;
    if (!byte_load) break;
    const x86::Memory& m = in.memory;
    if (m.base != x86::kNoReg && m.index == x86::kNoReg)
      index = m.base;
    else if (m.base == x86::kNoReg && m.index != x86::kNoReg && m.scale == 1)
      index = m.index;
    else
      break;
    byte_table = m.disp;
    above_taken = false;
  }
  if (!bound || *bound >= kMaxCases) return {};
  uint32_t count = *bound + 1;
  if (byte_table) {
    std::span<const uint8_t> bytes = section_bytes(image, *byte_table);
    if (bytes.size() < count) return {};
    count = 0;
    for (uint32_t i = 0; i <= *bound; ++i) count = std::max<uint32_t>(count, bytes[i] + 1u);
  }
  std::span<const uint8_t> words = section_bytes(image, jump.memory.disp);
  if (words.size() / 4 < count) return {};
  std::vector<uint32_t> cases;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t target = read_word(words, 4 * i);
    if (!is_code(image, target)) return {};
    cases.push_back(target);
  }
  return cases;
}

}  // namespace

std::span<const uint8_t> section_bytes(const PeImage& image, uint32_t address, bool executable_only) {
  const PeSection* s = section_of(image, address);
  if (!s || (executable_only && !s->executable) || address < image.base) return {};
  const uint64_t image_end = uint64_t{image.base} + image.image.size();
  const uint64_t end = std::min<uint64_t>(s->end, image_end);
  if (address >= end) return {};
  return std::span<const uint8_t>(image.image).subspan(address - image.base, static_cast<size_t>(end - address));
}

ProbedRoutine probe_routine(const PeImage& image, uint32_t entry) {
  ProbedRoutine routine;
  routine.entry = entry;
  std::map<uint32_t, Instruction> decoded;
  std::vector<uint32_t> pending{entry};
  while (!pending.empty() && decoded.size() < kMaxInstructions) {
    uint32_t at = pending.back();
    pending.pop_back();
    while (!decoded.count(at) && decoded.size() < kMaxInstructions) {
      std::span<const uint8_t> bytes = section_bytes(image, at, true);
      if (bytes.empty()) break;
      const Instruction in = x86::decode(bytes, at);
      if (!in.valid()) {
        if (!routine.undecodable || at < *routine.undecodable) routine.undecodable = at;
        break;
      }
      decoded.emplace(at, in);
      if (in.kind == Kind::JmpRel || in.kind == Kind::Jcc) {
        routine.branch_targets.insert(in.target);
        pending.push_back(in.target);
      }
      if (in.kind == Kind::JmpIndirect && in.memory.present && in.memory.base == x86::kNoReg &&
          in.memory.index != x86::kNoReg && in.memory.scale == 4 && !in.address16) {
        for (uint32_t target : switch_cases(image, decoded, routine.branch_targets, in)) {
          routine.branch_targets.insert(target);
          pending.push_back(target);
        }
      }
      if (!falls_through(in)) break;
      at = in.end();
    }
  }
  routine.code.reserve(decoded.size());
  for (auto& [address, in] : decoded) routine.code.push_back(in);
  return routine;
}

ImageResolution probe_operand(const PeImage& image, const OperandRule& rule) {
  uint32_t routine = rule.routine;
  if (!is_code(image, routine)) return {false, 0, "routine " + hex(routine) + " is not in the executable's code"};
  for (size_t step = 0; step < rule.via_count && step < std::size(rule.via); ++step) {
    Code code(image, routine);
    size_t seen = 0;
    std::optional<uint32_t> next;
    for (const Instruction& in : code.list())
      if (in.kind == Kind::CallRel && seen++ == rule.via[step]) {
        next = in.target;
        break;
      }
    if (!next)
      return {false, 0, "routine " + hex(routine) + " has " + std::to_string(seen) + " direct calls, wanted call " +
                            ordinal(rule.via[step])};
    if (!is_code(image, *next))
      return {false, 0, "direct call " + ordinal(rule.via[step]) + " of routine " + hex(routine) + " goes to " +
                            hex(*next) + ", outside the executable's code"};
    routine = *next;
  }

  std::optional<uint32_t> import_word;
  if (rule.anchor == ImageAnchor::CallImport) {
    for (const PeImport& import : image.imports)
      if (rule.dll && rule.function && import.library == rule.dll && import.function == rule.function)
        import_word = import.slot_address;
    if (!import_word) return {false, 0, "the executable does not import " + import_name(rule)};
  }

  Code code(image, routine);
  const std::vector<Match> matches = anchor_matches(image, code, rule, import_word);
  if (rule.occurrence >= matches.size()) {
    if (code.list().empty()) return {false, 0, "routine " + hex(routine) + " is not code"};
    return {false, 0, "routine " + hex(routine) + " has " + anchor_count(rule, matches.size()) + ", wanted " +
                          anchor_text(rule, rule.occurrence)};
  }
  const Match& match = matches[rule.occurrence];
  switch (rule.anchor) {
    case ImageAnchor::TableJump:
    case ImageAnchor::DataReference:
      return {true, match.value, {}};
    default:
      return call_argument(code, match.index, rule);
  }
}

}  // namespace recomp
