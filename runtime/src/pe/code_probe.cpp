#include "pe/code_probe.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>

#include "cpu/dispatch.h"

namespace recomp {

namespace {

using x86::Instruction;
using x86::Kind;

// A routine larger than this is no routine of the game's.
constexpr size_t kMaxInstructions = 200000;

constexpr const char* kRegisterNames[8] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};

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

// The most cases a table of a switch is read for.
constexpr uint32_t kMaxCases = 1024;

uint32_t read_word(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// A switch's jump through a table, as far as the code before it tells.
struct Switch {
  uint32_t jump = 0;
  uint32_t bias = 0;                    // the value switched on is the index plus this
  std::optional<uint32_t> default_target;  // where the bounding branch goes
  std::vector<uint32_t> cases;          // the table's words
  std::vector<uint32_t> by_index;       // the case's code for each index 0 ..= bound
};

// What an instruction that last set the compared register says of the bias
// the code took off the value switched on before bounding it.
uint32_t switch_bias(const Instruction& in, uint8_t reg) {
  if ((in.opcode == 0x83 || in.opcode == 0x81) && in.rm_reg == reg && !in.memory.present) {
    if (in.extension == 5) return in.immediate;                         // sub reg, n
    if (in.extension == 0) return 0u - in.immediate;                    // add reg, -n
  }
  if (reg == x86::kEax && !in.operand16 && in.opcode == 0x2D) return in.immediate;       // sub eax, n
  if (reg == x86::kEax && !in.operand16 && in.opcode == 0x05) return 0u - in.immediate;  // add eax, -n
  if (in.kind == Kind::Lea && in.reg == reg && in.memory.base != x86::kNoReg && in.memory.index == x86::kNoReg)
    return 0u - in.memory.disp;  // lea reg, [other - n]
  if (in.opcode == 0x48u + reg) return 1;   // dec reg
  if (in.opcode == 0x40u + reg) return ~0u;  // inc reg
  return 0;
}

// The cases of a switch's jump through a table, jmp [table + reg*4], when
// the code before it in the same block bounds the index: cmp reg, n; ja
// (the index is at most n), optionally with the index first looked up in a
// table of bytes, mov reg8, [bytes + other] or movzx reg, byte [...]. No
// bound, no cases: the words after a table may be anything.
std::optional<Switch> read_switch(const PeImage& image, const std::map<uint32_t, Instruction>& decoded,
                                  const std::set<uint32_t>& targets, const Instruction& jump) {
  Switch found;
  found.jump = jump.address;
  uint8_t index = jump.memory.index;
  std::optional<uint32_t> byte_table;
  std::optional<uint32_t> above;
  std::optional<uint32_t> bound;
  auto it = decoded.find(jump.address);
  // Whether the walk back may go on from `it` to the instruction before.
  auto step_back = [&] {
    if (it == decoded.begin()) return false;
    const uint32_t after = it->first;
    --it;
    return it->second.end() == after && !targets.count(after) && falls_through(it->second);
  };
  while (!bound && step_back()) {
    const Instruction& in = it->second;
    if (in.opcode == 0x77 || in.opcode == 0x0F87) above = in.target;
    const bool compare = (in.opcode == 0x83 || in.opcode == 0x81) && in.extension == 7 && in.rm_reg == index;
    const bool compare_eax = in.opcode == 0x3D && index == x86::kEax && !in.operand16;
    if ((compare || compare_eax) && above) {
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
    above.reset();
  }
  if (!bound || *bound >= kMaxCases) return std::nullopt;
  found.default_target = above;
  while (step_back())
    if (it->second.writes & (1u << index)) {
      found.bias = switch_bias(it->second, index);
      break;
    }
  uint32_t count = *bound + 1;
  std::span<const uint8_t> bytes;
  if (byte_table) {
    bytes = section_bytes(image, *byte_table);
    if (bytes.size() < count) return std::nullopt;
    count = 0;
    for (uint32_t i = 0; i <= *bound; ++i) count = std::max<uint32_t>(count, bytes[i] + 1u);
  }
  std::span<const uint8_t> words = section_bytes(image, jump.memory.disp);
  if (words.size() / 4 < count) return std::nullopt;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t target = read_word(words, 4 * i);
    if (!is_code(image, target)) return std::nullopt;
    found.cases.push_back(target);
  }
  for (uint32_t i = 0; i <= *bound; ++i) found.by_index.push_back(found.cases[byte_table ? bytes[i] : i]);
  return found;
}

bool is_table_jump(const Instruction& in) {
  return in.kind == Kind::JmpIndirect && in.memory.present && in.memory.base == x86::kNoReg &&
         in.memory.index != x86::kNoReg && in.memory.scale == 4 && !in.address16;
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

  // The switches whose cases the code follows, in address order.
  const std::vector<Switch>& switches() const {
    if (!switches_) {
      switches_.emplace();
      std::map<uint32_t, Instruction> decoded;
      for (const Instruction& in : routine_.code) decoded.emplace(in.address, in);
      for (const Instruction& in : routine_.code)
        if (is_table_jump(in))
          if (std::optional<Switch> s = read_switch(image_, decoded, routine_.branch_targets, in))
            switches_->push_back(std::move(*s));
    }
    return *switches_;
  }

  // The code of the case at `target` of switch `s`: the instructions
  // reached from the target (through branches and the cases of switches
  // inside it) before another of its cases, its default, or a join of its
  // cases (where a jump from the code between its first and last case goes
  // past the last case's start). Addresses of instructions.
  const std::set<uint32_t>& case_code(const Switch& s, uint32_t target) const {
    const auto key = std::make_pair(s.jump, target);
    if (auto known = case_codes_.find(key); known != case_codes_.end()) return known->second;
    std::set<uint32_t> stops(s.cases.begin(), s.cases.end());
    if (s.default_target) stops.insert(*s.default_target);
    const auto [low, high] = std::minmax_element(s.cases.begin(), s.cases.end());
    for (const Instruction& in : routine_.code)
      if (in.kind == Kind::JmpRel && in.address >= *low && in.address < *high && in.target > *high)
        stops.insert(in.target);
    stops.erase(target);
    std::set<uint32_t> code;
    std::vector<uint32_t> pending{target};
    while (!pending.empty()) {
      uint32_t at = pending.back();
      pending.pop_back();
      for (;;) {
        const auto it = std::lower_bound(routine_.code.begin(), routine_.code.end(), at,
                                         [](const Instruction& in, uint32_t a) { return in.address < a; });
        if (it == routine_.code.end() || it->address != at || stops.count(at) || !code.insert(at).second) break;
        const Instruction& in = *it;
        if (in.kind == Kind::JmpRel || in.kind == Kind::Jcc) pending.push_back(in.target);
        if (is_table_jump(in))
          for (const Switch& inner : switches())
            if (inner.jump == in.address) pending.insert(pending.end(), inner.cases.begin(), inner.cases.end());
        if (!falls_through(in)) break;
        at = in.end();
      }
    }
    return case_codes_.emplace(key, std::move(code)).first->second;
  }

  bool has_case(const Switch& s, uint32_t value) const {
    const uint32_t index = value - s.bias;
    return index < s.by_index.size() && s.by_index[index] != s.default_target;
  }

  // The value of the case of `s` whose code holds `address`: of the cases
  // that do (code may be shared), the one starting nearest before it, else
  // nearest after it; its lowest value.
  std::optional<uint32_t> case_holding(const Switch& s, uint32_t address) const {
    std::optional<uint32_t> start, index;
    auto nearer = [&](uint32_t t) {
      if (!start) return true;
      if ((t <= address) != (*start <= address)) return t <= address;
      return t <= address ? t > *start : t < *start;
    };
    for (uint32_t i = 0; i < s.by_index.size(); ++i) {
      const uint32_t t = s.by_index[i];
      if (t == s.default_target || (start && t == *start) || !nearer(t)) continue;
      if (case_code(s, t).count(address)) start = t, index = i;
    }
    if (!index) return std::nullopt;
    return *index + s.bias;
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
  mutable std::optional<std::vector<Switch>> switches_;
  mutable std::map<std::pair<uint32_t, uint32_t>, std::set<uint32_t>> case_codes_;
};

// One place an anchor matched: the instruction, and the value it gives.
struct Match {
  size_t index = 0;
  uint32_t value = 0;
};

std::string ordinal(size_t n) { return std::to_string(n + 1); }

std::string import_name(const OperandRule& rule) {
  if (!rule.dll && !rule.function && rule.target != 0) return "the import word " + hex_short(rule.target);
  return std::string(rule.dll ? rule.dll : "?") + "!" + (rule.function ? rule.function : "?");
}

// "call 2 to 0x45a100": the anchor's place `n` (counted from 1 in texts).
std::string anchor_text(const OperandRule& rule, size_t n) {
  switch (rule.anchor) {
    case ImageAnchor::CallTo: return "call " + ordinal(n) + " to " + hex_short(rule.target);
    case ImageAnchor::CallImport:
      if (!rule.dll && !rule.function && rule.target != 0)
        return "call " + ordinal(n) + " through " + import_name(rule);
      return "call " + ordinal(n) + " of " + import_name(rule);
    case ImageAnchor::AnyCall: return "call " + ordinal(n);
    case ImageAnchor::DirectCall: return "direct call " + ordinal(n);
    case ImageAnchor::TableJump: return "jump through a table " + ordinal(n);
    case ImageAnchor::DataReference: return "data reference " + ordinal(n);
  }
  return "?";
}

// "3 calls to 0x45a100"
std::string anchor_count(const OperandRule& rule, size_t count) {
  const std::string n = std::to_string(count);
  switch (rule.anchor) {
    case ImageAnchor::CallTo: return n + " calls to " + hex_short(rule.target);
    case ImageAnchor::CallImport: return n + " calls of " + import_name(rule);
    case ImageAnchor::AnyCall: return n + " calls";
    case ImageAnchor::DirectCall: return n + " direct calls";
    case ImageAnchor::TableJump: return n + " jumps through a table";
    case ImageAnchor::DataReference: return n + " data references";
  }
  return "?";
}

// The instruction that pushes argument `argument` (1 or more) of the call
// at `index`, or why none in its block does.
struct Push {
  std::optional<size_t> at;
  std::string why;
};

Push argument_push(const Code& code, size_t index, uint8_t argument) {
  const std::vector<Instruction>& list = code.list();
  unsigned pushes = 0;
  for (size_t i = index; i > 0;) {
    if (code.starts_block(i)) break;
    const Instruction& in = list[--i];
    if (in.is_call()) return {{}, ": a call at " + hex_short(in.address) + " comes after " + std::to_string(pushes) + " pushes"};
    if (!is_push(in)) {
      if (in.writes & (1u << x86::kEsp))
        return {{}, ": the stack pointer changes at " + hex_short(in.address) + " after " + std::to_string(pushes) + " pushes"};
      continue;
    }
    if (++pushes == argument) return {i, {}};
  }
  return {{}, ": its block has " + std::to_string(pushes) + " pushes before the call"};
}

// The value of the `argument`-th push before the call at `index`, or what
// was there instead.
ImageResolution call_argument(const Code& code, size_t index, const OperandRule& rule) {
  const std::vector<Instruction>& list = code.list();
  const Instruction& call = list[index];
  const std::string which = "argument " + std::to_string(rule.argument) + " of " +
                            anchor_text(rule, rule.occurrence) + " (at " + hex_short(call.address) + ")";
  if (rule.argument == 0) {
    if (call.kind == Kind::CallRel) return {true, call.target, {}};
    if (call.memory.absolute()) return {true, call.memory.disp, {}};
    return {false, 0, which + " is a call through " + (call.rm_reg != x86::kNoReg ? kRegisterNames[call.rm_reg] : "a pointer")};
  }
  const Push push = argument_push(code, index, rule.argument);
  if (!push.at) return {false, 0, which + push.why};
  const size_t i = *push.at;
  const Instruction& in = list[i];
  if (in.kind == Kind::PushImm) return {true, in.immediate, {}};
  if (in.kind == Kind::PushMem && in.memory.present)
    return {false, 0, which + " is pushed from memory" + (in.memory.absolute() ? " at " + hex_short(in.memory.disp) : "")};
  const uint8_t reg = in.kind == Kind::PushReg ? in.reg : in.kind == Kind::PushMem ? in.rm_reg : uint8_t{x86::kNoReg};
  if (reg == x86::kNoReg) return {false, 0, which + " is pushed by the instruction at " + hex_short(in.address)};
  const std::string from = which + " is pushed from " + kRegisterNames[reg];
  std::optional<size_t> load = code.last_write(i, reg, false);
  if (!load) return {false, 0, from + ", which its block does not load"};
  const Instruction& set = list[*load];
  if (set.kind == Kind::MovRegImm && set.reg == reg) return {true, set.immediate, {}};
  if (set.kind == Kind::Lea && set.reg == reg && set.memory.absolute()) return {true, set.memory.disp, {}};
  return {false, 0, from + ", loaded at " + hex_short(set.address) + " with no constant"};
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
      case ImageAnchor::DirectCall:
        if (in.kind == Kind::CallRel) matches.push_back({i, in.target});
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

// How the instruction at `index` moves the stack pointer (after less
// before), where that is known: pushes, pops, add and sub of a constant,
// and calls whose arguments the caller removes (an add esp follows them).
std::optional<int32_t> stack_change(const std::vector<Instruction>& list, size_t index) {
  const Instruction& in = list[index];
  if (!(in.writes & (1u << x86::kEsp))) return 0;
  auto adjusts_esp = [](const Instruction& i, uint8_t extension) {
    return (i.opcode == 0x83 || i.opcode == 0x81) && i.rm_reg == x86::kEsp && i.extension == extension;
  };
  if (in.is_call())
    return index + 1 < list.size() && adjusts_esp(list[index + 1], 0) ? std::optional<int32_t>(0) : std::nullopt;
  if (is_push(in)) return in.operand16 ? -2 : -4;
  if ((in.opcode >= 0x58 && in.opcode <= 0x5F) || (in.opcode == 0x8F && in.extension == 0)) return 4;
  if (adjusts_esp(in, 0)) return static_cast<int32_t>(in.immediate);
  if (adjusts_esp(in, 5)) return -static_cast<int32_t>(in.immediate);
  return std::nullopt;
}

// The constant stored at offset `rule.field` of the record whose address is
// argument `rule.argument` of the call at `index`: the last store before
// the call, searching back to `stop` (the call's previous match, or the
// entry).
ImageResolution record_field(const Code& code, size_t index, size_t stop, const OperandRule& rule) {
  const std::vector<Instruction>& list = code.list();
  const std::string which = "offset " + std::to_string(rule.field) + " of the record in argument " +
                            std::to_string(rule.argument) + " of " + anchor_text(rule, rule.occurrence) + " (at " +
                            hex_short(list[index].address) + ")";
  if (rule.argument == 0) return {false, 0, which + ": argument 0 is the call's target"};
  const Push push = argument_push(code, index, rule.argument);
  if (!push.at) return {false, 0, which + push.why};
  // The record is [base + disp]; with the stack pointer as its base, as
  // the instruction at `from` sees it.
  uint8_t base = x86::kNoReg;
  uint32_t disp = 0;
  size_t from = *push.at;
  const Instruction& in = list[from];
  if (in.kind == Kind::PushImm) {
    disp = in.immediate;
  } else if (in.kind == Kind::PushReg) {
    const std::optional<size_t> load = code.last_write(from, in.reg, false);
    const Instruction* set = load ? &list[*load] : nullptr;
    if (set && set->kind == Kind::MovRegImm && set->reg == in.reg) {
      disp = set->immediate;
    } else if (set && set->kind == Kind::Lea && set->reg == in.reg && set->memory.index == x86::kNoReg) {
      base = set->memory.base;
      disp = set->memory.disp;
      from = *load;
    } else {
      return {false, 0, which + ": the record's address is no constant and no lea"};
    }
  } else {
    return {false, 0, which + ": the record's address is pushed by the instruction at " + hex_short(in.address)};
  }
  const bool on_stack = base == x86::kEsp;
  // The offset from the stack pointer as the call sees it.
  for (size_t k = from; on_stack && k < index; ++k) {
    const std::optional<int32_t> change = stack_change(list, k);
    if (!change) return {false, 0, which + ": the stack pointer changes at " + hex_short(list[k].address) + " by no known amount"};
    disp -= static_cast<uint32_t>(*change);
  }
  for (size_t j = index; j > stop;) {
    const Instruction& at = list[--j];
    const x86::Memory& m = at.memory;
    const bool store = (at.opcode == 0xC7 || at.opcode == 0x89) && !at.operand16 && m.present && !at.address16;
    if (store && m.base == base && m.index == x86::kNoReg && m.disp == disp + rule.field) {
      if (at.opcode == 0xC7) return {true, at.immediate, {}};
      const std::optional<size_t> load = code.last_write(j, at.reg, false);
      if (load && list[*load].kind == Kind::MovRegImm && list[*load].reg == at.reg)
        return {true, list[*load].immediate, {}};
      return {false, 0, which + " is stored at " + hex_short(at.address) + " from " + kRegisterNames[at.reg] +
                            ", which its block does not load with a constant"};
    }
    if (!on_stack) continue;
    const std::optional<int32_t> change = stack_change(list, j);
    if (!change && at.is_call())
      return {false, 0, which + ": the search stops at the call at " + hex_short(at.address) +
                            ", whose callee removes its arguments"};
    if (!change) return {false, 0, which + ": the search stops at " + hex_short(at.address) + ", which changes the stack pointer"};
    disp += static_cast<uint32_t>(*change);
  }
  return {false, 0, which + ": no constant is stored there before the call"};
}

// The import word of a rule's dll and function, if the image imports it. A
// rule with no dll names the word itself (`target`): an import whose name is
// not known but whose word is fixed.
std::optional<uint32_t> import_word_of(const PeImage& image, const char* dll, const char* function,
                                       uint32_t target) {
  std::optional<uint32_t> word;
  if (!dll && !function && target != 0) {
    for (const PeImport& import : image.imports)
      if (import.slot_address == target) word = target;
    return word;
  }
  for (const PeImport& import : image.imports)
    if (dll && function && import.library == dll && import.function == function) word = import.slot_address;
  return word;
}

// "switch 2 from 1031"
std::string switch_text(const ImageCases& cases) {
  return "switch " + ordinal(cases.case_switch) +
         (cases.switch_first ? " from " + std::to_string(cases.switch_first) : std::string());
}

// Keeps the matches that lie where `cases` lets places count; `chosen` is
// the switch it means (none for ImageCaseScope::All unless `need_switch`),
// `scope` a text of the limit. An error when there is no such switch.
std::optional<std::string> limit_to_cases(const Code& code, uint32_t routine, const ImageCases& cases,
                                          bool need_switch, std::vector<Match>& matches, const Switch*& chosen,
                                          std::string& scope) {
  chosen = nullptr;
  if (cases.scope == ImageCaseScope::All && !need_switch) return std::nullopt;
  const bool by_value = cases.scope == ImageCaseScope::Case;
  size_t seen = 0;
  for (const Switch& s : code.switches())
    if ((!cases.switch_first || s.bias == cases.switch_first) && (!by_value || code.has_case(s, cases.case_value)) &&
        seen++ == cases.case_switch) {
      chosen = &s;
      break;
    }
  if (!chosen)
    return "routine " + hex_short(routine) + " has " + std::to_string(seen) + " switches" +
           (cases.switch_first ? " from " + std::to_string(cases.switch_first) : std::string()) +
           (by_value ? " with a case " + std::to_string(cases.case_value) : std::string()) + ", wanted " +
           switch_text(cases);
  if (by_value) {
    const uint32_t start = chosen->by_index[cases.case_value - chosen->bias];
    const std::set<uint32_t>& held = code.case_code(*chosen, start);
    scope = " in case " + std::to_string(cases.case_value) + " of " + switch_text(cases);
    std::erase_if(matches, [&](const Match& m) { return !held.count(code.list()[m.index].address); });
  } else if (cases.scope != ImageCaseScope::All) {
    const bool inside = cases.scope == ImageCaseScope::AnyCase;
    scope = (inside ? " in the cases of " : " outside the cases of ") + switch_text(cases);
    std::erase_if(matches, [&](const Match& m) {
      return code.case_holding(*chosen, code.list()[m.index].address).has_value() != inside;
    });
  }
  return std::nullopt;
}

// The routine a call site of `routine` gives: one pushed as an argument of
// the call, or the call's own target.
ImageResolution enter_routine(const PeImage& image, uint32_t routine, const ImageCallSite& site) {
  OperandRule call;
  call.routine = routine;
  call.anchor = site.anchor;
  call.target = site.target;
  call.dll = site.dll;
  call.function = site.function;
  call.occurrence = site.occurrence;
  call.argument = site.argument;
  std::optional<uint32_t> word;
  if (site.anchor == ImageAnchor::CallImport) {
    word = import_word_of(image, site.dll, site.function, site.target);
    if (!word) return {false, 0, "the executable does not import " + import_name(call)};
  }
  const Code code(image, routine);
  std::vector<Match> matches = anchor_matches(image, code, call, word);
  const Switch* chosen = nullptr;
  std::string scope;
  if (std::optional<std::string> error = limit_to_cases(code, routine, site.cases, false, matches, chosen, scope))
    return {false, 0, *error};
  if (site.occurrence >= matches.size())
    return {false, 0, "routine " + hex_short(routine) + " has " + anchor_count(call, matches.size()) + scope + ", wanted " +
                          anchor_text(call, site.occurrence) + " to enter"};
  ImageResolution r = call_argument(code, matches[site.occurrence].index, call);
  if (r.ok && !is_code(image, r.value))
    return {false, 0, (site.argument ? "argument " + std::to_string(site.argument) + " of " : std::string("")) +
                          anchor_text(call, site.occurrence) + " of routine " + hex_short(routine) + " is " + hex_short(r.value) +
                          ", outside the executable's code"};
  return r;
}

}  // namespace

std::string describe_anchor(const OperandRule& rule, size_t n) { return anchor_text(rule, n); }
std::string describe_switch(const ImageCases& cases) { return switch_text(cases); }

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
      if (is_table_jump(in))
        if (const std::optional<Switch> cases = read_switch(image, decoded, routine.branch_targets, in))
          for (uint32_t target : cases->cases) {
            routine.branch_targets.insert(target);
            pending.push_back(target);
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
  uint32_t routine = rule.from_entry ? image.entry : rule.routine;
  if (rule.from_entry && routine == 0) return {false, 0, "the executable has no entry point"};
  if (!is_code(image, routine)) return {false, 0, "routine " + hex_short(routine) + " is not in the executable's code"};
  const size_t steps = std::min<size_t>(rule.via_count, std::size(rule.via));
  for (size_t step = 0; step <= steps; ++step) {
    if (step == rule.enter_after && rule.enters) {
      const ImageResolution entered = enter_routine(image, routine, rule.enter);
      if (!entered.ok) return entered;
      routine = entered.value;
    }
    if (step == steps) break;
    Code code(image, routine);
    size_t seen = 0;
    std::optional<uint32_t> next;
    for (const Instruction& in : code.list())
      if (in.kind == Kind::CallRel && seen++ == rule.via[step]) {
        next = in.target;
        break;
      }
    if (!next)
      return {false, 0, "routine " + hex_short(routine) + " has " + std::to_string(seen) + " direct calls, wanted call " +
                            ordinal(rule.via[step])};
    if (!is_code(image, *next))
      return {false, 0, "direct call " + ordinal(rule.via[step]) + " of routine " + hex_short(routine) + " goes to " +
                            hex_short(*next) + ", outside the executable's code"};
    routine = *next;
  }

  std::optional<uint32_t> import_word;
  if (rule.anchor == ImageAnchor::CallImport) {
    import_word = import_word_of(image, rule.dll, rule.function, rule.target);
    if (!import_word) return {false, 0, "the executable does not import " + import_name(rule)};
  }

  Code code(image, routine);
  if (code.list().empty()) return {false, 0, "routine " + hex_short(routine) + " is not code"};
  std::vector<Match> matches = anchor_matches(image, code, rule, import_word);
  const Switch* chosen = nullptr;
  std::string scope;
  if (std::optional<std::string> error =
          limit_to_cases(code, routine, rule.cases, rule.read == ImageRead::CaseValue, matches, chosen, scope))
    return {false, 0, *error};
  if (rule.occurrence >= matches.size())
    return {false, 0, "routine " + hex_short(routine) + " has " + anchor_count(rule, matches.size()) + scope +
                          ", wanted " + anchor_text(rule, rule.occurrence)};
  const Match& match = matches[rule.occurrence];
  if (rule.read == ImageRead::CaseValue) {
    const uint32_t at = code.list()[match.index].address;
    if (std::optional<uint32_t> value = code.case_holding(*chosen, at)) return {true, *value, {}};
    return {false, 0, anchor_text(rule, rule.occurrence) + " (at " + hex_short(at) + ") lies in no case of " +
                          switch_text(rule.cases)};
  }
  const bool call_anchor = rule.anchor == ImageAnchor::CallTo || rule.anchor == ImageAnchor::CallImport ||
                           rule.anchor == ImageAnchor::AnyCall || rule.anchor == ImageAnchor::DirectCall;
  if (rule.read == ImageRead::RecordField) {
    if (!call_anchor) return {false, 0, "a record's field is read at a call only"};
    const size_t stop = rule.occurrence > 0 ? matches[rule.occurrence - 1].index + 1 : 0;
    return record_field(code, match.index, stop, rule);
  }
  if (!call_anchor) return {true, match.value, {}};
  return call_argument(code, match.index, rule);
}

}  // namespace recomp
