#include "pe/code_probe.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <list>
#include <map>
#include <memory>
#include <unordered_map>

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

// Where one walk over a routine's code has decoded an instruction: for each
// byte of the executable sections, the walk that decoded one starting there
// and its place in that walk's list. Kept in pages made as walks reach them,
// and reused walk after walk without clearing.
class WalkMarks {
 public:
  explicit WalkMarks(const PeImage& image) {
    uint32_t low = UINT32_MAX, high = 0;
    for (const PeSection& s : image.sections)
      if (s.executable && s.end > s.start) low = std::min(low, s.start), high = std::max(high, s.end);
    if (low < high) {
      low_ = low;
      pages_.resize((uint64_t{high} - low + kPage - 1) / kPage);
    }
  }

  void next_walk() {
    if (++walk_ != 0) return;
    for (std::unique_ptr<Page>& page : pages_) page.reset();
    walk_ = 1;
  }

  bool holds(uint32_t address) const { return slot(address).has_value(); }

  void mark(uint32_t address, uint32_t place) {
    const uint32_t offset = address - low_;
    std::unique_ptr<Page>& page = pages_[offset / kPage];
    if (!page) page = std::make_unique<Page>();
    page->walk[offset % kPage] = walk_;
    page->place[offset % kPage] = place;
  }

  // The place of the instruction this walk decoded nearest before
  // `address`, at most the longest instruction's length before it.
  std::optional<uint32_t> before(uint32_t address) const {
    for (uint32_t back = 1; back <= 15 && back <= address; ++back)
      if (std::optional<uint32_t> found = slot(address - back)) return found;
    return std::nullopt;
  }

 private:
  static constexpr uint32_t kPage = 4096;
  struct Page {
    uint32_t walk[kPage] = {};
    uint32_t place[kPage] = {};
  };

  std::optional<uint32_t> slot(uint32_t address) const {
    const uint32_t offset = address - low_;
    if (address < low_ || offset / kPage >= pages_.size()) return std::nullopt;
    const Page* page = pages_[offset / kPage].get();
    if (!page || page->walk[offset % kPage] != walk_) return std::nullopt;
    return page->place[offset % kPage];
  }

  uint32_t low_ = 0;
  uint32_t walk_ = 0;
  std::vector<std::unique_ptr<Page>> pages_;
};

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
// `before(address)` gives the decoded instruction nearest before `address`
// (at most 15 bytes before it: one that ends there, if any does), or none.
template <class Before>
std::optional<Switch> read_switch(const PeImage& image, const Before& before, const std::set<uint32_t>& targets,
                                  const Instruction& jump) {
  Switch found;
  found.jump = jump.address;
  uint8_t index = jump.memory.index;
  std::optional<uint32_t> byte_table;
  std::optional<uint32_t> above;
  std::optional<uint32_t> bound;
  uint32_t cursor = jump.address;
  const Instruction* it = nullptr;
  // Whether the walk back may go on from `cursor` to the instruction before.
  auto step_back = [&] {
    const uint32_t after = cursor;
    it = before(after);
    if (!it) return false;
    cursor = it->address;
    return it->end() == after && !targets.count(after) && falls_through(*it);
  };
  while (!bound && step_back()) {
    const Instruction& in = *it;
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
    if (it->writes & (1u << index)) {
      found.bias = switch_bias(*it, index);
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
  Code(const PeImage& image, ProbedRoutine routine) : image_(image), routine_(std::move(routine)) {}

  const std::vector<Instruction>& list() const { return routine_.code; }
  uint32_t entry() const { return routine_.entry; }

  // Whether the instruction at `index` starts a block: nothing falls into
  // it from the instruction before, or a branch lands on it.
  bool starts_block(size_t index) const {
    if (index == 0) return true;
    const Instruction& in = routine_.code[index];
    const Instruction& before = routine_.code[index - 1];
    return routine_.branch_targets.count(in.address) || before.end() != in.address || !falls_through(before);
  }

  // The instruction that last changed `reg` before `index` within its block.
  std::optional<size_t> last_write(size_t index, uint8_t reg) const {
    for (size_t i = index; i > 0;) {
      if (starts_block(i)) return std::nullopt;
      --i;
      if (routine_.code[i].writes & (1u << reg)) return i;
    }
    return std::nullopt;
  }

  // The switches whose cases the code follows, in address order.
  const std::vector<Switch>& switches() const {
    if (!switches_) {
      switches_.emplace();
      const std::vector<Instruction>& code = routine_.code;
      const auto before = [&code](uint32_t address) -> const Instruction* {
        const auto it = std::lower_bound(code.begin(), code.end(), address,
                                         [](const Instruction& in, uint32_t a) { return in.address < a; });
        return it == code.begin() ? nullptr : &*std::prev(it);
      };
      for (const Instruction& in : code)
        if (is_table_jump(in)) {
          if (std::optional<Switch> s = read_switch(image_, before, routine_.branch_targets, in))
            switches_->push_back(std::move(*s));
          else
            unread_tables_.insert(in.address);
        }
    }
    return *switches_;
  }

  // Where code of the routine may be missing, from the lowest address on:
  // bytes on a path that are no instruction or no code, or a jump through
  // a table whose bound the code does not show (whose cases are not read).
  struct Gap {
    uint32_t address = 0;
    bool table = false;  // the jump through a table at `address`
    std::string what;
  };
  std::optional<Gap> gap() const {
    switches();
    std::optional<Gap> found;
    auto lower = [&](uint32_t address, bool table, std::string what) {
      if (!found || address < found->address) found = Gap{address, table, std::move(what)};
    };
    if (routine_.truncated) return Gap{0, false, "the routine is larger than any of the game's"};
    if (routine_.undecodable)
      lower(*routine_.undecodable, false, "a path runs into bytes at " + hex_short(*routine_.undecodable) +
                                              " that are no code the probe reads");
    std::set<uint32_t> tables = unread_tables_;
    tables.insert(routine_.unread_tables.begin(), routine_.unread_tables.end());
    if (!tables.empty())
      lower(*tables.begin(), true, "the cases of the jump through a table at " + hex_short(*tables.begin()) +
                                       " are not known (no bound before it, or words that are no code)");
    return found;
  }

  // Whether a place at `address` is counted soundly: no code before it may
  // be missing. A jump through a table whose cases are not known is itself
  // known.
  std::optional<std::string> unsound_at(uint32_t address) const {
    const std::optional<Gap> g = gap();
    if (!g || address < g->address || (g->table && address == g->address)) return std::nullopt;
    return g->what;
  }

  // The instruction index at `address`, if the routine holds one there.
  std::optional<size_t> index_at(uint32_t address) const {
    const auto it = std::lower_bound(routine_.code.begin(), routine_.code.end(), address,
                                     [](const Instruction& in, uint32_t a) { return in.address < a; });
    if (it == routine_.code.end() || it->address != address) return std::nullopt;
    return static_cast<size_t>(it - routine_.code.begin());
  }

  // The instructions control can come from to the one at `index`.
  const std::vector<size_t>& predecessors(size_t index) const {
    if (!predecessors_) {
      predecessors_.emplace(routine_.code.size());
      for (size_t i = 0; i < routine_.code.size(); ++i) {
        const Instruction& in = routine_.code[i];
        auto from = [&](uint32_t to) {
          if (std::optional<size_t> j = index_at(to)) (*predecessors_)[*j].push_back(i);
        };
        if (falls_through(in)) from(in.end());
        if (in.kind == Kind::JmpRel || in.kind == Kind::Jcc) from(in.target);
        if (is_table_jump(in))
          for (const Switch& s : switches())
            if (s.jump == in.address)
              for (uint32_t target : std::set<uint32_t>(s.cases.begin(), s.cases.end())) from(target);
      }
    }
    return (*predecessors_)[index];
  }

  // The instructions that last changed `reg` before `index` on the paths
  // that lead there: none when one of them comes from the entry without
  // changing it.
  std::optional<std::set<size_t>> reaching_writes(size_t index, uint8_t reg) const {
    std::set<size_t> writes, seen;
    std::vector<size_t> pending(predecessors(index));
    if (pending.empty()) return std::nullopt;
    while (!pending.empty()) {
      const size_t i = pending.back();
      pending.pop_back();
      if (!seen.insert(i).second) continue;
      if (routine_.code[i].writes & (1u << reg)) {
        writes.insert(i);
        continue;
      }
      const std::vector<size_t>& before = predecessors(i);
      if (before.empty()) return std::nullopt;
      pending.insert(pending.end(), before.begin(), before.end());
    }
    return writes;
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
        const std::optional<size_t> here = index_at(at);
        if (!here || stops.count(at) || !code.insert(at).second) break;
        const Instruction& in = routine_.code[*here];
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
  std::optional<uint32_t> case_holding(const Switch& s, uint32_t address, uint32_t* case_start = nullptr) const {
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
    if (case_start) *case_start = *start;
    return *index + s.bias;
  }

  // The import word an indirect call goes through, if any: call [word],
  // call reg where every path to the call last loads reg with mov reg,
  // [word], or a direct call of a jmp [word].
  std::optional<uint32_t> call_word(size_t index) const {
    const Instruction& in = routine_.code[index];
    if (in.kind == Kind::CallIndirect) {
      if (in.memory.absolute()) return in.memory.disp;
      if (in.rm_reg == x86::kNoReg) return std::nullopt;
      const std::optional<std::set<size_t>> loads = reaching_writes(index, in.rm_reg);
      if (!loads || loads->empty()) return std::nullopt;
      std::optional<uint32_t> word;
      for (size_t load : *loads) {
        const Instruction& mov = routine_.code[load];
        if (mov.opcode != 0x8B || mov.reg != in.rm_reg || !mov.memory.absolute() || mov.operand16 ||
            (word && *word != mov.memory.disp))
          return std::nullopt;
        word = mov.memory.disp;
      }
      return word;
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
  mutable std::set<uint32_t> unread_tables_;
  mutable std::optional<std::vector<std::vector<size_t>>> predecessors_;
  mutable std::map<std::pair<uint32_t, uint32_t>, std::set<uint32_t>> case_codes_;
};

ProbedRoutine walk_routine(const PeImage& image, uint32_t entry, WalkMarks& marks);

}  // namespace

// The routines a reader keeps, the most recently read first, and where each
// stands in that order.
struct CodeReader::Routines {
  explicit Routines(const PeImage& image) : marks(image) {}
  WalkMarks marks;
  std::list<std::pair<uint32_t, std::shared_ptr<const Code>>> recent;
  std::unordered_map<uint32_t, std::list<std::pair<uint32_t, std::shared_ptr<const Code>>>::iterator> by_entry;
  size_t kept = 0;  // instructions
};

CodeReader::CodeReader(const PeImage& image, size_t kept_instructions)
    : image_(image), kept_instructions_(kept_instructions), routines_(std::make_unique<Routines>(image)) {}
CodeReader::~CodeReader() = default;

namespace {

// The code of the routine at `entry`, read once for every rule.
std::shared_ptr<const Code> read_code(CodeReader& reader, uint32_t entry) {
  CodeReader::Routines& r = reader.routines();
  if (const auto known = r.by_entry.find(entry); known != r.by_entry.end()) {
    r.recent.splice(r.recent.begin(), r.recent, known->second);
    return known->second->second;
  }
  auto code = std::make_shared<const Code>(reader.image(), walk_routine(reader.image(), entry, r.marks));
  r.kept += code->list().size();
  r.recent.emplace_front(entry, code);
  r.by_entry[entry] = r.recent.begin();
  while (r.recent.size() > 1 && r.kept > reader.kept_instructions()) {
    r.kept -= r.recent.back().second->list().size();
    r.by_entry.erase(r.recent.back().first);
    r.recent.pop_back();
  }
  return code;
}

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
    case ImageAnchor::Immediate: return "immediate " + std::to_string(rule.target) + " " + ordinal(n);
    case ImageAnchor::FloatData: return "x87 data operand " + ordinal(n);
    case ImageAnchor::CopiedText: return "copied text " + ordinal(n);
    case ImageAnchor::BesideValue:
      return "data address " + ordinal(n) + " beside the constant " + std::to_string(rule.target) +
             (rule.beside_word ? " and the word " + hex_short(rule.beside_word) : std::string());
    case ImageAnchor::FieldStore:
      return "data address " + ordinal(n) + " stored at offset " + std::to_string(rule.field) + " beside " +
             std::to_string(rule.target) + " at offset " + std::to_string(rule.beside_field);
    case ImageAnchor::WhenEqual: return "data address " + ordinal(n) + " when a value is " + std::to_string(rule.target);
    case ImageAnchor::WhenNotEqual:
      return "data address " + ordinal(n) + " when a value is not " + std::to_string(rule.target);
    case ImageAnchor::CopiedIntoBuffer:
      return "text " + ordinal(n) + " copied beside a buffer in argument " + std::to_string(rule.argument) +
             " of a direct call";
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
    case ImageAnchor::Immediate: return n + " immediates " + std::to_string(rule.target);
    case ImageAnchor::FloatData: return n + " x87 data operands";
    case ImageAnchor::CopiedText: return n + " copied texts";
    case ImageAnchor::BesideValue:
      return n + " data addresses beside the constant " + std::to_string(rule.target) +
             (rule.beside_word ? " and the word " + hex_short(rule.beside_word) : std::string());
    case ImageAnchor::FieldStore:
      return n + " data addresses stored at offset " + std::to_string(rule.field) + " beside " +
             std::to_string(rule.target) + " at offset " + std::to_string(rule.beside_field);
    case ImageAnchor::WhenEqual: return n + " data addresses when a value is " + std::to_string(rule.target);
    case ImageAnchor::WhenNotEqual: return n + " data addresses when a value is not " + std::to_string(rule.target);
    case ImageAnchor::CopiedIntoBuffer:
      return n + " texts copied beside a buffer in argument " + std::to_string(rule.argument) + " of a direct call";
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
  std::optional<size_t> load = code.last_write(i, reg);
  if (!load) return {false, 0, from + ", which its block does not load"};
  const Instruction& set = list[*load];
  if (set.kind == Kind::MovRegImm && set.reg == reg) return {true, set.immediate, {}};
  if (set.kind == Kind::Lea && set.reg == reg && set.memory.absolute()) return {true, set.memory.disp, {}};
  return {false, 0, from + ", loaded at " + hex_short(set.address) + " with no constant"};
}

// The first instruction of the block that holds the one at `index`, and
// the one past its last.
size_t block_first(const Code& code, size_t index) {
  while (!code.starts_block(index)) --index;
  return index;
}
size_t block_end(const Code& code, size_t index) {
  size_t end = index + 1;
  while (end < code.list().size() && !code.starts_block(end)) ++end;
  return end;
}

// Whether `in` has a 32-bit immediate that is a data address.
bool data_immediate(const PeImage& image, const Instruction& in) {
  return in.has_immediate && in.immediate_size == 4 && is_data(image, in.immediate);
}

bool absolute_data(const PeImage& image, const Instruction& in) {
  return in.memory.absolute() && !in.address16 && is_data(image, in.memory.disp);
}

// Whether `in` puts the constant `value` into a register, onto the stack or
// into memory.
bool puts_constant(const Instruction& in, uint32_t value) {
  const bool put = in.kind == Kind::PushImm || in.kind == Kind::MovRegImm || (in.opcode == 0xC7 && in.memory.present);
  return put && in.has_immediate && in.immediate == value;
}

// Whether the x87 instruction `in` reads its memory operand (loads,
// arithmetic and compares; not the stores and control words).
bool x87_reads_memory(const Instruction& in) {
  if (!in.memory.present || in.opcode < 0xD8 || in.opcode > 0xDF) return false;
  switch (in.opcode) {
    case 0xD8: case 0xDA: case 0xDC: case 0xDE: return true;
    case 0xD9: case 0xDD: return in.extension == 0;
    case 0xDB: return in.extension == 0 || in.extension == 5;
    case 0xDF: return in.extension == 0 || in.extension == 4 || in.extension == 5;
    default: return false;
  }
}

// The data address `in` copies a text from, if any: push, mov reg or lea of
// it, or a load from it.
std::optional<uint32_t> copied_address(const PeImage& image, const Instruction& in) {
  if ((in.kind == Kind::PushImm || in.kind == Kind::MovRegImm) && data_immediate(image, in)) return in.immediate;
  const bool load = in.kind == Kind::Lea || in.opcode == 0x8A || in.opcode == 0x8B || in.opcode == 0xA0 ||
                    in.opcode == 0xA1 || in.opcode == 0x0FB6 || in.opcode == 0x0FBE;
  if (load && absolute_data(image, in)) return in.memory.disp;
  return std::nullopt;
}

// The length of the text at `address`, as far as its section holds it.
size_t text_length(const PeImage& image, uint32_t address) {
  const std::span<const uint8_t> bytes = section_bytes(image, address);
  const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
  return static_cast<size_t>(end - bytes.begin());
}

// How a chain of compares and subtractions ending at the instruction
// before the branch at `index` tests its value: the constant the branch's
// "equal" means, if it is one.
std::optional<uint32_t> equal_value(const Code& code, size_t index) {
  const std::vector<Instruction>& list = code.list();
  if (index == 0 || code.starts_block(index)) return std::nullopt;
  const Instruction& flags = list[index - 1];
  if ((flags.opcode == 0x83 || flags.opcode == 0x81) && flags.extension == 7 && !flags.operand16) return flags.immediate;
  if (flags.opcode == 0x3D && !flags.operand16) return flags.immediate;  // cmp eax, n
  // test reg, reg / or reg, reg: the value is 0.
  if ((flags.opcode == 0x85 || flags.opcode == 0x09 || flags.opcode == 0x0B) && !flags.memory.present &&
      flags.reg == flags.rm_reg && !flags.operand16)
    return 0u;
  // sub reg, n / dec reg, after earlier ones of the chain and their branches.
  auto step = [](const Instruction& in, uint8_t& reg) -> std::optional<uint32_t> {
    if (in.operand16) return std::nullopt;
    uint8_t r = x86::kNoReg;
    uint32_t n = 0;
    if ((in.opcode == 0x83 || in.opcode == 0x81) && in.extension == 5 && !in.memory.present) r = in.rm_reg, n = in.immediate;
    else if (in.opcode == 0x2D) r = x86::kEax, n = in.immediate;
    else if (in.opcode >= 0x48 && in.opcode <= 0x4F) r = static_cast<uint8_t>(in.opcode - 0x48), n = 1;
    else return std::nullopt;
    if (reg != x86::kNoReg && r != reg) return std::nullopt;
    reg = r;
    return n;
  };
  uint8_t reg = x86::kNoReg;
  uint32_t sum = 0;
  bool any = false;
  for (size_t k = index; k > 0;) {
    const Instruction& in = list[--k];
    if (in.kind == Kind::Jcc && any) {
      if (code.starts_block(k)) break;
      continue;
    }
    const std::optional<uint32_t> n = step(in, reg);
    if (!n) break;
    sum += *n;
    any = true;
    if (code.starts_block(k)) break;
  }
  if (!any) return std::nullopt;
  return sum;
}

// The places of the anchors that read the code around them (operand_rule.h).
std::vector<Match> surrounding_matches(const PeImage& image, const Code& code, const OperandRule& rule) {
  std::vector<Match> matches;
  const std::vector<Instruction>& list = code.list();
  switch (rule.anchor) {
    case ImageAnchor::FloatData:
      for (size_t i = 0; i < list.size(); ++i)
        if (x87_reads_memory(list[i]) && absolute_data(image, list[i])) matches.push_back({i, list[i].memory.disp});
      break;
    case ImageAnchor::CopiedText:
      for (size_t i = 0; i < list.size(); ++i) {
        const std::optional<uint32_t> from = copied_address(image, list[i]);
        if (!from) continue;
        const size_t first = block_first(code, i);
        const bool inside = std::any_of(matches.begin(), matches.end(), [&](const Match& m) {
          return m.index >= first && *from > m.value && *from <= m.value + text_length(image, m.value);
        });
        if (!inside) matches.push_back({i, *from});
      }
      break;
    case ImageAnchor::BesideValue:
      for (size_t first = 0; first < list.size();) {
        const size_t end = block_end(code, first);
        bool value = false, word = rule.beside_word == 0;
        for (size_t i = first; i < end; ++i) {
          value = value || puts_constant(list[i], rule.target);
          word = word || (list[i].memory.absolute() && list[i].memory.disp == rule.beside_word);
        }
        for (size_t i = first; value && word && i < end; ++i)
          if (data_immediate(image, list[i])) matches.push_back({i, list[i].immediate});
        first = end;
      }
      break;
    case ImageAnchor::FieldStore:
      for (size_t i = 0; i < list.size(); ++i) {
        const Instruction& in = list[i];
        const x86::Memory& m = in.memory;
        if (in.opcode != 0xC7 || !m.present || m.base == x86::kNoReg || m.index != x86::kNoReg ||
            m.disp != rule.field || !data_immediate(image, in))
          continue;
        // The constant at the other offset of the same record, the base
        // register unchanged in between.
        const size_t first = block_first(code, i), end = block_end(code, i);
        for (size_t j = first; j < end; ++j) {
          const Instruction& other = list[j];
          if (other.opcode != 0xC7 || other.memory.base != m.base || other.memory.index != x86::kNoReg ||
              other.memory.disp != rule.beside_field || other.immediate != rule.target)
            continue;
          bool kept = true;
          for (size_t k = std::min(i, j) + 1; k < std::max(i, j); ++k) kept = kept && !(list[k].writes & (1u << m.base));
          if (kept) {
            matches.push_back({i, in.immediate});
            break;
          }
        }
      }
      break;
    case ImageAnchor::WhenEqual:
    case ImageAnchor::WhenNotEqual: {
      // The entered code's text addresses: immediates, or loads from a
      // text (a load from inside one found before is part of its copy).
      std::set<size_t> places;
      const bool equal = rule.anchor == ImageAnchor::WhenEqual;
      for (size_t i = 0; i < list.size(); ++i) {
        const Instruction& in = list[i];
        const bool je = in.opcode == 0x74 || in.opcode == 0x0F84, jne = in.opcode == 0x75 || in.opcode == 0x0F85;
        if (in.kind != Kind::Jcc || !(je || jne) || equal_value(code, i) != rule.target) continue;
        size_t entry = i + 1;
        if (je == equal) {
          const auto it = std::lower_bound(list.begin(), list.end(), in.target,
                                           [](const Instruction& x, uint32_t a) { return x.address < a; });
          if (it == list.end() || it->address != in.target) continue;
          entry = static_cast<size_t>(it - list.begin());
        }
        if (entry >= list.size()) continue;
        for (size_t k = entry, end = block_end(code, entry); k < end; ++k)
          if (data_immediate(image, list[k]) || copied_address(image, list[k])) places.insert(k);
      }
      for (size_t k : places) {
        const uint32_t value = data_immediate(image, list[k]) ? list[k].immediate : *copied_address(image, list[k]);
        if (text_length(image, value) == 0) continue;  // a zeroed buffer the text goes into
        const size_t first = block_first(code, k);
        const bool inside = std::any_of(matches.begin(), matches.end(), [&](const Match& m) {
          return m.index >= first && value > m.value && value <= m.value + text_length(image, m.value);
        });
        if (!inside) matches.push_back({k, value});
      }
      break;
    }
    case ImageAnchor::CopiedIntoBuffer: {
      // The buffers: data addresses pushed as the argument of a direct call.
      std::set<uint32_t> buffers;
      for (size_t i = 0; i < list.size(); ++i)
        if (list[i].kind == Kind::CallRel && rule.argument != 0 && list[i].target != rule.cases.uncounted_call) {
          const ImageResolution pushed = call_argument(code, i, rule);
          if (pushed.ok && is_data(image, pushed.value)) buffers.insert(pushed.value);
        }
      auto refers = [&](const Instruction& in) {
        return (in.memory.absolute() && buffers.count(in.memory.disp)) ||
               (in.has_immediate && in.immediate_size == 4 && buffers.count(in.immediate));
      };
      for (size_t first = 0; first < list.size();) {
        // A straight run: it ends after a branch, a jump or a return, or
        // before a place a branch lands on.
        size_t end = first + 1;
        while (end < list.size() && !code.starts_block(end) && list[end - 1].kind != Kind::Jcc) ++end;
        bool beside = false;
        for (size_t i = first; i < end; ++i) beside = beside || refers(list[i]);
        for (size_t i = first; beside && i < end; ++i) {
          const std::optional<uint32_t> from = copied_address(image, list[i]);
          if (!from || buffers.count(*from)) continue;
          const bool inside = std::any_of(matches.begin(), matches.end(), [&](const Match& m) {
            return m.index >= first && *from > m.value && *from <= m.value + text_length(image, m.value);
          });
          if (!inside) matches.push_back({i, *from});
        }
        first = end;
      }
      break;
    }
    default:
      break;
  }
  if (rule.other_than != 0) std::erase_if(matches, [&](const Match& m) { return m.value == rule.other_than; });
  return matches;
}

// The places in the code where the rule's anchor matches, in address order.
std::vector<Match> anchor_matches(const PeImage& image, const Code& code, const OperandRule& rule,
                                  std::optional<uint32_t> import_word) {
  switch (rule.anchor) {
    case ImageAnchor::FloatData: case ImageAnchor::CopiedText: case ImageAnchor::BesideValue:
    case ImageAnchor::FieldStore: case ImageAnchor::WhenEqual: case ImageAnchor::WhenNotEqual:
    case ImageAnchor::CopiedIntoBuffer:
      return surrounding_matches(image, code, rule);
    default:
      break;
  }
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
      case ImageAnchor::Immediate:
        if (in.has_immediate && in.immediate == rule.target) matches.push_back({i, in.immediate});
        break;
      default:
        break;
    }
  }
  return matches;
}

// ---- the path a routine runs for a given argument ----

// A register's value on a path: a constant, or the stack pointer at the
// routine's entry plus a constant.
struct Value {
  enum Kind : uint8_t { Unknown, Constant, Stack } kind = Unknown;
  uint32_t v = 0;
};

// The flags of the last instruction that set them, as the conditional
// branches read them.
struct Flags {
  bool known = false;
  bool carry_known = false;
  bool zero = false, sign = false, carry = false, overflow = false;
};

Flags flags_of_sub(uint32_t a, uint32_t b) {
  const uint32_t r = a - b;
  return {true, true, r == 0, (r >> 31) != 0, a < b, (((a ^ b) & (a ^ r)) >> 31) != 0};
}
Flags flags_of_add(uint32_t a, uint32_t b) {
  const uint32_t r = a + b;
  return {true, true, r == 0, (r >> 31) != 0, r < a, ((~(a ^ b) & (a ^ r)) >> 31) != 0};
}
Flags flags_of_logic(uint32_t r) { return {true, true, r == 0, (r >> 31) != 0, false, false}; }

// Whether a conditional jump with condition `cc` (the low four bits of its
// opcode) is taken; none when the flags it reads are not known.
std::optional<bool> condition(uint8_t cc, const Flags& f) {
  if (!f.known) return std::nullopt;
  const bool needs_carry = cc == 2 || cc == 3 || cc == 6 || cc == 7;
  if (needs_carry && !f.carry_known) return std::nullopt;
  bool taken;
  switch (cc >> 1) {
    case 0: taken = f.overflow; break;
    case 1: taken = f.carry; break;
    case 2: taken = f.zero; break;
    case 3: taken = f.carry || f.zero; break;
    case 4: taken = f.sign; break;
    case 5: return std::nullopt;  // parity
    case 6: taken = f.sign != f.overflow; break;
    default: taken = f.zero || f.sign != f.overflow; break;
  }
  return (cc & 1) ? !taken : taken;
}

// Instructions that leave the flags alone: moves, lea, pushes and pops,
// string moves and stores, nop.
bool keeps_flags(const Instruction& in) {
  const uint16_t op = in.opcode;
  return (op >= 0x88 && op <= 0x8B) || op == 0x8D || op == 0xC6 || op == 0xC7 || (op >= 0xB0 && op <= 0xBF) ||
         (op >= 0x50 && op <= 0x5F) || op == 0x68 || op == 0x6A || op == 0x8F || (op >= 0xA0 && op <= 0xA5) ||
         op == 0xAA || op == 0xAB || op == 0x90 || op == 0x0FB6 || op == 0x0FB7 || op == 0x0FBE ||
         op == 0x0FBF || (op == 0xFF && in.extension == 6);
}

// The instructions the routine runs from its entry when its stack argument
// `path.argument` holds `path.value`, in the order it runs them, as far as
// the probe can follow: the values of the registers are tracked through
// moves, loads of the argument, arithmetic with constants, compares and
// tests, and the path goes through the branches they decide and the jumps
// through tables they index. `stop` says where and why the walk ended
// before a return (empty when it reached one).
std::vector<size_t> walk_path(const PeImage& image, const Code& code, const ImagePath& path, std::string& stop) {
  const std::vector<Instruction>& list = code.list();
  std::vector<size_t> run;
  Value regs[8];
  regs[x86::kEsp] = {Value::Stack, 0};
  Flags flags;
  const uint32_t argument_offset = 4u * path.argument;
  auto value_of_memory = [&](const x86::Memory& m) -> Value {
    if (!m.present || m.index != x86::kNoReg || m.base == x86::kNoReg) return {};
    const Value base = regs[m.base];
    if (base.kind == Value::Stack && base.v + m.disp == argument_offset) return {Value::Constant, path.value};
    return {};
  };
  // The value an operand of a group-1 instruction or compare reads: its
  // register or its memory.
  auto operand = [&](const Instruction& in) -> Value {
    if (in.rm_reg != x86::kNoReg) return regs[in.rm_reg];
    return value_of_memory(in.memory);
  };
  auto set_reg = [&](uint8_t reg, Value v) {
    if (reg < 8) regs[reg] = v;
  };
  std::optional<size_t> at = code.index_at(code.entry());
  if (!at) stop = "the routine's entry is no code the probe reads";
  constexpr size_t kMaxSteps = 100000;
  while (at && run.size() < kMaxSteps) {
    const Instruction& in = list[*at];
    run.push_back(*at);
    const std::string here = hex_short(in.address);
    std::optional<uint32_t> next = in.end();
    const uint16_t op = in.opcode;
    const bool group1 = (op == 0x81 || op == 0x83) && !in.operand16;
    const bool acc = !in.operand16 && (op == 0x05 || op == 0x2D || op == 0x3D || op == 0x25 || op == 0xA9);
    Flags after;  // unknown unless set below
    bool flags_set = false;
    auto arith = [&](uint8_t ext, Value a, uint32_t b, uint8_t dest) {
      if (a.kind != Value::Constant) {
        if (dest < 8 && ext != 7) set_reg(dest, a.kind == Value::Stack && (ext == 0 || ext == 5)
                                                    ? Value{Value::Stack, ext == 0 ? a.v + b : a.v - b}
                                                    : Value{});
        return;
      }
      uint32_t r = a.v;
      switch (ext) {
        case 0: after = flags_of_add(a.v, b), r = a.v + b; break;
        case 5: case 7: after = flags_of_sub(a.v, b), r = a.v - b; break;
        case 4: r = a.v & b, after = flags_of_logic(r); break;
        case 1: r = a.v | b, after = flags_of_logic(r); break;
        case 6: r = a.v ^ b, after = flags_of_logic(r); break;
        default: set_reg(dest, {}); return;
      }
      flags_set = true;
      if (ext != 7) set_reg(dest, {Value::Constant, r});
    };
    switch (in.kind) {
      case Kind::Ret: return run;
      case Kind::Invalid: case Kind::Int3:
        stop = "the path ends at " + here + " in no instruction";
        return run;
      case Kind::JmpRel: next = in.target; break;
      case Kind::Jcc: {
        const bool plain = (op >= 0x70 && op <= 0x7F) || (op >= 0x0F80 && op <= 0x0F8F);
        const std::optional<bool> taken = plain ? condition(static_cast<uint8_t>(op & 0xF), flags) : std::nullopt;
        if (!taken) {
          stop = "the branch at " + here + " depends on what the probe does not know";
          return run;
        }
        if (*taken) next = in.target;
        break;
      }
      case Kind::JmpIndirect: {
        const Value index = in.memory.index < 8 ? regs[in.memory.index] : Value{};
        if (is_table_jump(in) && index.kind == Value::Constant) {
          std::span<const uint8_t> words = section_bytes(image, in.memory.disp + 4 * index.v);
          if (words.size() >= 4 && index.v < kMaxCases) {
            next = read_word(words, 0);
            break;
          }
        }
        stop = "the jump at " + here + " goes where the probe does not know";
        return run;
      }
      case Kind::CallRel: case Kind::CallIndirect: {
        // The caller removes the arguments where an add esp follows; else
        // the callee did, by an amount the call does not show.
        const bool caller_cleans = *at + 1 < list.size() && list[*at + 1].address == in.end() &&
                                   (list[*at + 1].opcode == 0x83 || list[*at + 1].opcode == 0x81) &&
                                   list[*at + 1].rm_reg == x86::kEsp && list[*at + 1].extension == 0;
        for (uint8_t r : {x86::kEax, x86::kEcx, x86::kEdx}) regs[r] = {};
        if (!caller_cleans) regs[x86::kEsp] = {};
        break;
      }
      case Kind::MovRegImm: set_reg(in.reg, {Value::Constant, in.immediate}); break;
      case Kind::Lea: {
        const x86::Memory& m = in.memory;
        const Value base = m.base < 8 ? regs[m.base] : Value{Value::Constant, 0};
        set_reg(in.reg, m.index == x86::kNoReg && base.kind != Value::Unknown ? Value{base.kind, base.v + m.disp}
                                                                              : Value{});
        break;
      }
      default:
        if (in.operand16) {
          for (uint8_t r = 0; r < 8; ++r)
            if (in.writes & (1u << r)) regs[r] = {};
        } else if (op == 0x8B) {
          set_reg(in.reg, in.rm_reg != x86::kNoReg ? regs[in.rm_reg] : value_of_memory(in.memory));
        } else if (op == 0x89 && in.rm_reg != x86::kNoReg) {
          set_reg(in.rm_reg, regs[in.reg]);
        } else if ((op == 0x33 || op == 0x31 || op == 0x2B || op == 0x29) && in.rm_reg == in.reg) {
          set_reg(in.reg, {Value::Constant, 0});
          after = flags_of_logic(0), flags_set = true;
        } else if (group1) {
          arith(in.extension, operand(in), in.immediate, in.rm_reg);
        } else if (acc) {
          const uint8_t ext = op == 0x05 ? 0 : op == 0x2D ? 5 : op == 0x3D ? 7 : 4;
          arith(ext, regs[x86::kEax], in.immediate, op == 0xA9 ? uint8_t{x86::kNoReg} : uint8_t{x86::kEax});
        } else if ((op == 0x3B || op == 0x39 || op == 0x85) && in.rm_reg != x86::kNoReg) {
          const Value a = op == 0x39 ? regs[in.rm_reg] : regs[in.reg];
          const Value b = op == 0x39 ? regs[in.reg] : regs[in.rm_reg];
          if (a.kind == Value::Constant && b.kind == Value::Constant)
            after = op == 0x85 ? flags_of_logic(a.v & b.v) : flags_of_sub(a.v, b.v), flags_set = true;
        } else if (op >= 0x40 && op <= 0x4F) {
          const uint8_t r = static_cast<uint8_t>(op & 7);
          const bool dec = op >= 0x48;
          if (regs[r].kind == Value::Constant) {
            after = dec ? flags_of_sub(regs[r].v, 1) : flags_of_add(regs[r].v, 1);
            after.carry_known = false, flags_set = true;
            regs[r].v += dec ? ~0u : 1u;
          } else {
            regs[r] = {};
          }
        } else if ((op == 0x0FB6 || op == 0x8A) && in.memory.present && !in.address16) {
          // A byte of the image's data: mov reg8 or movzx reg of [table + reg].
          const x86::Memory& m = in.memory;
          const Value base = m.base < 8 ? regs[m.base] : Value{Value::Constant, 0};
          const Value index = m.index < 8 ? regs[m.index] : Value{Value::Constant, 0};
          Value loaded;
          if (base.kind == Value::Constant && index.kind == Value::Constant) {
            std::span<const uint8_t> byte = section_bytes(image, base.v + index.v * m.scale + m.disp);
            if (!byte.empty()) {
              // mov r8 names AL to BL (ModRM 0 to 3) or AH to BH (4 to 7),
              // the low byte of a register or the one above it.
              const uint32_t shift = in.extension >= 4 ? 8 : 0;
              if (op == 0x0FB6)
                loaded = {Value::Constant, byte[0]};
              else if (regs[in.reg].kind == Value::Constant)
                loaded = {Value::Constant, (regs[in.reg].v & ~(0xFFu << shift)) | uint32_t{byte[0]} << shift};
            }
          }
          set_reg(in.reg, loaded);
        } else if (is_push(in) || (op >= 0x58 && op <= 0x5F) || (op == 0x8F && in.extension == 0)) {
          const bool pop = !is_push(in);
          if (pop && op != 0x8F) regs[op - 0x58] = {};
          if (regs[x86::kEsp].kind == Value::Stack) regs[x86::kEsp].v += pop ? 4u : ~3u;
        } else {
          for (uint8_t r = 0; r < 8; ++r)
            if (in.writes & (1u << r)) regs[r] = {};
        }
        break;
    }
    if (flags_set)
      flags = after;
    else if (!keeps_flags(in) && in.kind != Kind::JmpRel && in.kind != Kind::Jcc)
      flags = {};
    if (!next) return run;
    at = code.index_at(*next);
    if (!at) stop = "the path leaves the probed code at " + hex_short(*next);
  }
  if (at) stop = "the path runs longer than any of the game's";
  return run;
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
    const std::optional<size_t> load = code.last_write(from, in.reg);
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
      const std::optional<size_t> load = code.last_write(j, at.reg);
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

// Whether the place at `address` of the routine counts soundly; else why not.
std::optional<std::string> unsound_place(const Code& code, uint32_t routine, uint32_t address,
                                         const std::string& place) {
  if (std::optional<std::string> why = code.unsound_at(address))
    return "routine " + hex_short(routine) + ": " + place + " (at " + hex_short(address) +
           ") cannot be counted, as " + *why;
  return std::nullopt;
}

// A rule of the call anchor `anchor` (CallTo `target`, CallImport `dll`!
// `function`, AnyCall or DirectCall), for counting calls.
OperandRule call_rule(ImageAnchor anchor, uint32_t target, const char* dll, const char* function) {
  OperandRule call;
  call.anchor = anchor;
  call.target = target;
  call.dll = dll;
  call.function = function;
  return call;
}

// The places of the call anchor of `call` in `code`, or why there are none.
std::optional<std::string> call_places(const PeImage& image, const Code& code, const OperandRule& call,
                                       std::vector<Match>& found) {
  std::optional<uint32_t> word;
  if (call.anchor == ImageAnchor::CallImport) {
    word = import_word_of(image, call.dll, call.function, call.target);
    if (!word) return "the executable does not import " + import_name(call);
  }
  found = anchor_matches(image, code, call, word);
  return std::nullopt;
}

// Keeps the matches that lie where `cases` lets places count; `chosen` is
// the switch it means (none for ImageCaseScope::All unless `need_switch`),
// `scope` a text of the limit. An error when there is no such switch.
std::optional<std::string> limit_to_cases(const PeImage& image, const Code& code, uint32_t routine,
                                          const ImageCases& cases, bool need_switch, std::vector<Match>& matches,
                                          const Switch*& chosen, std::string& scope) {
  chosen = nullptr;
  if (cases.scope == ImageCaseScope::All && !need_switch) return std::nullopt;
  const bool by_value = cases.scope == ImageCaseScope::Case && !cases.by_call;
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
  if (std::optional<std::string> why = unsound_place(code, routine, chosen->jump, switch_text(cases)))
    return why;
  if (cases.scope == ImageCaseScope::Case) {
    uint32_t value = cases.case_value;
    if (cases.by_call) {
      // The case that makes the call.
      const OperandRule call = call_rule(cases.call.anchor, cases.call.target, cases.call.dll, cases.call.function);
      std::vector<Match> calls;
      if (std::optional<std::string> error = call_places(image, code, call, calls)) return error;
      std::erase_if(calls, [&](const Match& m) { return !code.case_holding(*chosen, code.list()[m.index].address); });
      const std::string which = anchor_text(call, cases.call.occurrence);
      if (cases.call.occurrence >= calls.size())
        return "routine " + hex_short(routine) + " has " + anchor_count(call, calls.size()) + " in the cases of " +
               switch_text(cases) + ", wanted " + which + " to choose one";
      const uint32_t at = code.list()[calls[cases.call.occurrence].index].address;
      if (std::optional<std::string> why = unsound_place(code, routine, at, which)) return why;
      value = *code.case_holding(*chosen, at);
      scope = " in the case of " + switch_text(cases) + " that makes " + which;
    } else {
      scope = " in case " + std::to_string(value) + " of " + switch_text(cases);
    }
    const uint32_t start = chosen->by_index[value - chosen->bias];
    const std::set<uint32_t>& held = code.case_code(*chosen, start);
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

// The place `occurrence` of `matches` (the places of `anchor` that count,
// `scope` their limit), or why there is none: fewer places, another number
// of them than `count` (where that is not 0), or code before the place (for
// a count, anywhere) that may be missing. `on_path`: the places lie on a
// path the probe ran, which no missing code can shift.
std::optional<std::string> pick_place(const Code& code, uint32_t routine, const OperandRule& anchor,
                                      size_t occurrence, uint16_t count, const std::vector<Match>& matches,
                                      const std::string& scope, bool on_path, const std::string& purpose) {
  const std::string has = "routine " + hex_short(routine) + " has " + anchor_count(anchor, matches.size()) + scope;
  if (count != 0 && !on_path) {
    if (const std::optional<Code::Gap> g = code.gap())
      return has + ", and exactly " + std::to_string(count) + " were wanted, which cannot be told, as " + g->what;
  }
  if (count != 0 && matches.size() != count) return has + ", wanted exactly " + std::to_string(count);
  if (occurrence >= matches.size()) {
    std::string why = has + ", wanted " + anchor_text(anchor, occurrence) + purpose;
    if (const std::optional<Code::Gap> g = code.gap(); g && !on_path) why += ", and " + g->what;
    return why;
  }
  if (on_path) return std::nullopt;
  return unsound_place(code, routine, code.list()[matches[occurrence].index].address,
                       anchor_text(anchor, occurrence) + scope);
}

// Takes the direct calls of the routine `cases` does not count out of `found`.
void drop_uncounted(const Code& code, const ImageCases& cases, std::vector<Match>& found) {
  if (cases.uncounted_call == 0) return;
  std::erase_if(found, [&](const Match& m) {
    const Instruction& in = code.list()[m.index];
    return in.kind == Kind::CallRel && in.target == cases.uncounted_call;
  });
}

// Keeps the matches that lie where `bound` (a bound of `cases`) lets them.
std::optional<std::string> apply_bound(const PeImage& image, const Code& code, uint32_t routine,
                                       const ImageCases& cases, const ImageBound& bound, std::vector<Match>& matches,
                                       const Switch* chosen, std::string& scope) {
  if (bound.kind == ImageBoundKind::None) return std::nullopt;
  const std::vector<Instruction>& list = code.list();

  const OperandRule call = call_rule(bound.anchor, bound.target, bound.dll, bound.function);
  std::vector<Match> calls;
  if (std::optional<std::string> error = call_places(image, code, call, calls)) return error;
  drop_uncounted(code, cases, calls);
  const Switch* same = nullptr;
  std::string ignored;
  limit_to_cases(image, code, routine, cases, bound.skips_case, calls, same, ignored);
  if (bound.skips_case) {
    if (!same) return "routine " + hex_short(routine) + " has no " + switch_text(cases) + " to skip a case of";
    std::erase_if(calls, [&](const Match& m) {
      return code.case_holding(*same, list[m.index].address) == std::optional<uint32_t>(bound.skipped_case);
    });
  }
  if (bound.occurrence >= calls.size())
    return "routine " + hex_short(routine) + " has " + anchor_count(call, calls.size()) + scope + ", wanted " +
           anchor_text(call, bound.occurrence) + " to count from";
  const size_t at = calls[bound.occurrence].index;
  const std::string which = anchor_text(call, bound.occurrence) + " (at " + hex_short(list[at].address) + ")";
  // Whether a block starts after `from`, up to `to`.
  auto block_between = [&](size_t from, size_t to) {
    for (size_t k = from + 1; k <= to; ++k)
      if (code.starts_block(k)) return true;
    return false;
  };
  switch (bound.kind) {
    case ImageBoundKind::After:
      std::erase_if(matches, [&](const Match& m) { return m.index <= at || (bound.in_block && block_between(at, m.index)); });
      scope += std::string(" after ") + which + (bound.in_block ? " in its block" : "");
      break;
    case ImageBoundKind::Before:
      std::erase_if(matches, [&](const Match& m) { return m.index >= at || (bound.in_block && block_between(m.index, at)); });
      scope += std::string(" before ") + which + (bound.in_block ? " in its block" : "");
      break;
    case ImageBoundKind::OtherCase: {
      const std::optional<uint32_t> held = code.case_holding(*chosen, list[at].address);
      if (!held) return which + " lies in no case of " + switch_text(cases);
      std::erase_if(matches, [&](const Match& m) { return code.case_holding(*chosen, list[m.index].address) == held; });
      scope += " outside the case of " + which;
      break;
    }
    case ImageBoundKind::None:
      break;
  }
  return std::nullopt;
}

// Keeps the matches that the scope of `cases` lets count (limit_to_cases),
// without the calls of its uncounted routine, and within its bound.
std::optional<std::string> limit_places(const PeImage& image, const Code& code, uint32_t routine,
                                        const ImageCases& cases, bool need_switch, std::vector<Match>& matches,
                                        const Switch*& chosen, std::string& scope) {
  drop_uncounted(code, cases, matches);
  const bool by_case = cases.bound.kind == ImageBoundKind::OtherCase || cases.also.kind == ImageBoundKind::OtherCase;
  if (std::optional<std::string> error =
          limit_to_cases(image, code, routine, cases, need_switch || by_case, matches, chosen, scope))
    return error;
  for (const ImageBound* b : {&cases.bound, &cases.also})
    if (std::optional<std::string> error = apply_bound(image, code, routine, cases, *b, matches, chosen, scope))
      return error;
  return std::nullopt;
}

// The routine a call site of `routine` gives: one pushed as an argument of
// the call, or the call's own target.
ImageResolution enter_routine(CodeReader& reader, uint32_t routine, const ImageCallSite& site) {
  const PeImage& image = reader.image();
  OperandRule call = call_rule(site.anchor, site.target, site.dll, site.function);
  call.routine = routine;
  call.occurrence = site.occurrence;
  call.argument = site.argument;
  const std::shared_ptr<const Code> read = read_code(reader, routine);
  const Code& code = *read;
  std::vector<Match> matches;
  if (std::optional<std::string> error = call_places(image, code, call, matches)) return {false, 0, *error};
  const Switch* chosen = nullptr;
  std::string scope;
  if (std::optional<std::string> error = limit_places(image, code, routine, site.cases, false, matches, chosen, scope))
    return {false, 0, *error};
  if (site.from_last) {
    // Counted back from the end: code missing anywhere could hold the last.
    if (const std::optional<Code::Gap> g = code.gap())
      return {false, 0, "routine " + hex_short(routine) + " has " + anchor_count(call, matches.size()) + scope +
                            ", counted from the last, which cannot be told, as " + g->what};
    std::reverse(matches.begin(), matches.end());
    scope += ", counted from the last";
  }
  if (std::optional<std::string> error =
          pick_place(code, routine, call, site.occurrence, 0, matches, scope, site.from_last, " to enter"))
    return {false, 0, *error};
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
  // A section's extent is the file's word: it may claim more than was laid out.
  const uint64_t end = std::min<uint64_t>(s->end, image_end);
  if (address >= end) return {};
  return std::span<const uint8_t>(image.image).subspan(address - image.base, static_cast<size_t>(end - address));
}

std::optional<uint32_t> ProbedRoutine::incomplete_from() const {
  if (truncated) return 0u;
  std::optional<uint32_t> from = undecodable;
  if (!unread_tables.empty() && (!from || *unread_tables.begin() < *from)) from = *unread_tables.begin();
  return from;
}

namespace {

ProbedRoutine walk_routine(const PeImage& image, uint32_t entry, WalkMarks& marks) {
  ProbedRoutine routine;
  routine.entry = entry;
  marks.next_walk();
  std::vector<Instruction>& decoded = routine.code;
  const auto before = [&](uint32_t address) -> const Instruction* {
    const std::optional<uint32_t> slot = marks.before(address);
    return slot ? &decoded[*slot] : nullptr;
  };
  std::vector<uint32_t> pending{entry};
  while (!pending.empty() && !routine.truncated) {
    uint32_t at = pending.back();
    pending.pop_back();
    while (!marks.holds(at)) {
      if (decoded.size() >= kMaxInstructions) {
        routine.truncated = true;
        break;
      }
      std::span<const uint8_t> bytes = section_bytes(image, at, true);
      const Instruction in = bytes.empty() ? Instruction{} : x86::decode(bytes, at);
      if (!in.valid()) {
        if (!routine.undecodable || at < *routine.undecodable) routine.undecodable = at;
        break;
      }
      marks.mark(at, static_cast<uint32_t>(decoded.size()));
      decoded.push_back(in);
      if (in.kind == Kind::JmpRel || in.kind == Kind::Jcc) {
        routine.branch_targets.insert(in.target);
        pending.push_back(in.target);
      }
      if (is_table_jump(in)) {
        if (const std::optional<Switch> cases = read_switch(image, before, routine.branch_targets, in)) {
          for (uint32_t target : cases->cases) {
            routine.branch_targets.insert(target);
            pending.push_back(target);
          }
        } else {
          routine.unread_tables.insert(in.address);
        }
      }
      if (!falls_through(in)) break;
      at = in.end();
    }
  }
  // In address order.
  const auto earlier = [](const Instruction& a, const Instruction& b) { return a.address < b.address; };
  if (!std::is_sorted(decoded.begin(), decoded.end(), earlier)) std::sort(decoded.begin(), decoded.end(), earlier);
  return routine;
}

}  // namespace

ProbedRoutine probe_routine(const PeImage& image, uint32_t entry) {
  WalkMarks marks(image);
  return walk_routine(image, entry, marks);
}

std::vector<ImportCall> import_calls(const PeImage& image, uint32_t entry) {
  std::vector<ImportCall> calls;
  const Code code(image, probe_routine(image, entry));
  for (size_t i = 0; i < code.list().size(); ++i)
    if (code.list()[i].is_call())
      if (const std::optional<uint32_t> word = code.call_word(i)) calls.push_back({code.list()[i].address, *word});
  return calls;
}

ImageResolution probe_operand(const PeImage& image, const OperandRule& rule) {
  CodeReader reader(image);
  return probe_operand(reader, rule);
}

ImageResolution probe_operand(CodeReader& reader, const OperandRule& rule) {
  const PeImage& image = reader.image();
  uint32_t routine = rule.from_entry ? image.entry : rule.routine;
  if (rule.from_entry && routine == 0) return {false, 0, "the executable has no entry point"};
  if (!is_code(image, routine)) return {false, 0, "routine " + hex_short(routine) + " is not in the executable's code"};
  // A rule that counts more steps than it holds takes the ones it has, not
  // the words behind its table.
  const size_t steps = std::min<size_t>(rule.via_count, std::size(rule.via));
  for (size_t step = 0; step <= steps; ++step) {
    if (step == rule.enter_after && rule.enters) {
      const ImageResolution entered = enter_routine(reader, routine, rule.enter);
      if (!entered.ok) return entered;
      routine = entered.value;
      if (rule.enters_again) {
        const ImageResolution again = enter_routine(reader, routine, rule.then);
        if (!again.ok) return again;
        routine = again.value;
      }
    }
    if (step == steps) break;
    const std::shared_ptr<const Code> read = read_code(reader, routine);
    const Code& code = *read;
    size_t seen = 0;
    std::optional<uint32_t> next;
    for (const Instruction& in : code.list())
      if (in.kind == Kind::CallRel && seen++ == rule.via[step]) {
        next = in.target;
        if (std::optional<std::string> why =
                unsound_place(code, routine, in.address, "direct call " + ordinal(rule.via[step])))
          return {false, 0, *why};
        break;
      }
    if (!next) {
      std::string why = "routine " + hex_short(routine) + " has " + std::to_string(seen) +
                        " direct calls, wanted call " + ordinal(rule.via[step]);
      if (const std::optional<Code::Gap> g = code.gap()) why += ", and " + g->what;
      return {false, 0, why};
    }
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

  const std::shared_ptr<const Code> read = read_code(reader, routine);
  const Code& code = *read;
  if (code.list().empty()) return {false, 0, "routine " + hex_short(routine) + " is not code"};
  std::vector<Match> matches = anchor_matches(image, code, rule, import_word);
  const Switch* chosen = nullptr;
  std::string scope;
  if (std::optional<std::string> error =
          limit_places(image, code, routine, rule.cases,
                       rule.read == ImageRead::CaseValue || rule.read == ImageRead::CaseStart, matches, chosen, scope))
    return {false, 0, *error};
  if (rule.path.given) {
    // The places on the path, in the order it runs them.
    std::string stop;
    const std::vector<size_t> run = walk_path(image, code, rule.path, stop);
    std::vector<Match> on_path;
    for (size_t i : run)
      for (const Match& m : matches)
        if (m.index == i) on_path.push_back(m);
    matches = std::move(on_path);
    scope += " on the path run with argument " + std::to_string(rule.path.argument) + " " + hex_short(rule.path.value);
    if (rule.occurrence >= matches.size() && !stop.empty())
      return {false, 0, "routine " + hex_short(routine) + " has " + anchor_count(rule, matches.size()) + scope +
                            " as far as the probe follows it, wanted " + anchor_text(rule, rule.occurrence) + ": " +
                            stop};
  }
  if (std::optional<std::string> error =
          pick_place(code, routine, rule, rule.occurrence, rule.count, matches, scope, rule.path.given, ""))
    return {false, 0, *error};
  const Match& match = matches[rule.occurrence];
  if (rule.twice_at) {
    const size_t first = rule.occurrence + rule.twice_at - 1u;
    if (first + 1 >= matches.size())
      return {false, 0, "routine " + hex_short(routine) + " has " + anchor_count(rule, matches.size()) + scope +
                            ", wanted places " + ordinal(first) + " and " + ordinal(first + 1) + " to give one word"};
    if (matches[first].value != matches[first + 1].value)
      return {false, 0, anchor_text(rule, first) + " and " + ordinal(first + 1) + " of routine " + hex_short(routine) +
                            " give " + hex_short(matches[first].value) + " and " + hex_short(matches[first + 1].value) +
                            ", wanted one word used twice"};
    if (std::optional<std::string> why =
            unsound_place(code, routine, code.list()[matches[first + 1].index].address, anchor_text(rule, first + 1)))
      return {false, 0, *why};
  }
  if (rule.read == ImageRead::CaseValue || rule.read == ImageRead::CaseStart) {
    const uint32_t at = code.list()[match.index].address;
    uint32_t start = 0;
    if (std::optional<uint32_t> value = code.case_holding(*chosen, at, &start))
      return {true, rule.read == ImageRead::CaseStart ? start : *value, {}};
    return {false, 0, anchor_text(rule, rule.occurrence) + " (at " + hex_short(at) + ") lies in no case of " +
                          switch_text(rule.cases)};
  }
  const bool call_anchor = rule.anchor == ImageAnchor::CallTo || rule.anchor == ImageAnchor::CallImport ||
                           rule.anchor == ImageAnchor::AnyCall || rule.anchor == ImageAnchor::DirectCall;
  if (rule.read == ImageRead::RecordField) {
    if (!call_anchor) return {false, 0, "a record's field is read at a call only"};
    const size_t stop = rule.occurrence > 0 && !rule.path.given ? matches[rule.occurrence - 1].index + 1 : 0;
    return record_field(code, match.index, stop, rule);
  }
  if (!call_anchor) return {true, match.value, {}};
  return call_argument(code, match.index, rule);
}

}  // namespace recomp
