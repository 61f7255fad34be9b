// Reads a module's machine code for the operands its routines use: the
// instructions a routine can reach from its entry, and the value an operand
// rule (pe/operand_rule.h) picks from them. Works on the laid-out image
// alone; nothing is run.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "pe/operand_rule.h"
#include "pe/pe_image.h"
#include "pe/x86_decode.h"

namespace recomp {

// A routine's code: every instruction reachable from the entry through
// jumps, conditional branches and the cases of a switch's jump table (calls
// are not followed), in address order. A path ends at a return, any other
// jump through memory or a register, an int3, an undecodable instruction or
// the edge of the executable sections. A jump table's cases are followed
// only where the code before the jump bounds its index (cmp reg, n; ja),
// so the words after a table are never taken for cases.
//
// Where a path ends in bytes that are no instruction, leaves the executable
// sections, or jumps through a table whose bound the code does not show,
// the code after that place may be missing: every count of places from
// there on is unsound (`incomplete_from`).
struct ProbedRoutine {
  uint32_t entry = 0;
  std::vector<x86::Instruction> code;
  std::set<uint32_t> branch_targets;  // where a jump or branch lands
  std::optional<uint32_t> undecodable;  // the first bytes on a path that are no instruction, or no code
  std::set<uint32_t> unread_tables;     // jumps through a table whose cases were not followed
  bool truncated = false;               // the routine is larger than any of the game's

  // The lowest address from which code may be missing.
  std::optional<uint32_t> incomplete_from() const;
};

ProbedRoutine probe_routine(const PeImage& image, uint32_t entry);

// The routines of one image as the probe reads them, for many rules in a
// row: each routine is decoded once and its reading (blocks, switches,
// paths to a place) kept for every rule that reads it, the most recently
// read ones first, up to a bound on the instructions kept. The answers are
// those of the probe on its own. The image must stay as it is while the
// reader is in use.
class CodeReader {
 public:
  // About 40 MB of decoded instructions.
  static constexpr size_t kKeptInstructions = size_t{1} << 20;

  explicit CodeReader(const PeImage& image, size_t kept_instructions = kKeptInstructions);
  ~CodeReader();
  CodeReader(const CodeReader&) = delete;
  CodeReader& operator=(const CodeReader&) = delete;

  const PeImage& image() const { return image_; }
  size_t kept_instructions() const { return kept_instructions_; }

  struct Routines;
  Routines& routines() { return *routines_; }

 private:
  const PeImage& image_;
  size_t kept_instructions_;
  std::unique_ptr<Routines> routines_;
};

// A routine's calls through an import word, in address order: call [word],
// call reg where every path to the call last loads reg with mov reg, [word],
// or a direct call of a jmp [word] thunk.
struct ImportCall {
  uint32_t address = 0;  // the call's
  uint32_t word = 0;     // the import word it goes through
};
std::vector<ImportCall> import_calls(const PeImage& image, uint32_t entry);

// The bytes of the image from `address` to the end of the section that
// holds it; empty when no section does.
std::span<const uint8_t> section_bytes(const PeImage& image, uint32_t address, bool executable_only = false);

// The value an operand rule picks from the image's code, or what was found
// instead. The value is not checked.
ImageResolution probe_operand(const PeImage& image, const OperandRule& rule);
ImageResolution probe_operand(CodeReader& reader, const OperandRule& rule);

// How the probe names a rule's anchor at place `n` (from 0), e.g. "call 2 to
// 0x45a100", and a switch a rule means, e.g. "switch 2 from 1031".
std::string describe_anchor(const OperandRule& rule, size_t n);
std::string describe_switch(const ImageCases& cases);

}  // namespace recomp
