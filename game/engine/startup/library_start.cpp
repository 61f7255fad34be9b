#include "engine/startup/library_start.h"

#include <optional>
#include <set>

#include "cpu/dispatch.h"
#include "cpu/routine.h"
#include "engine/module.h"
#include "pe/code_probe.h"
#include "sys/fatal.h"

namespace game::engine {

namespace {

using recomp::PeImage;
using recomp::x86::Instruction;
using recomp::x86::Kind;

constexpr uint32_t kProcessAttach = 1;
// The C start-up reaches its table loop through the runtime's start and the
// C initialization: the entry and three calls below it are read, at most
// this many routines.
constexpr int kCallDepth = 3;
constexpr size_t kMaxRoutines = 64;
// A table longer than this is no initializer table.
constexpr uint32_t kMaxTableWords = 4096;

// A start-up linked against the C runtime library calls its _initterm
// through the import word instead; at most this many such calls are read in
// one routine.
constexpr uint16_t kMaxImportCalls = 8;

// Argument `n` of the `call`-th call of `routine` that `anchor` names (a
// direct call, or a call of the C runtime library's _initterm), when it is a
// constant.
std::optional<uint32_t> call_argument(const PeImage& image, uint32_t routine, recomp::ImageAnchor anchor,
                                      uint16_t call, uint8_t n) {
  recomp::OperandRule rule;
  rule.routine = routine;
  rule.anchor = anchor;
  if (anchor == recomp::ImageAnchor::CallImport) {
    rule.dll = "msvcrt.dll";
    rule.function = "_initterm";
  }
  rule.occurrence = call;
  rule.argument = n;
  const recomp::ImageResolution found = recomp::probe_operand(image, rule);
  if (!found.ok) return std::nullopt;
  return found.value;
}

// The bounds are constants read out of the library's code: only a pair that
// lies inside one section is taken, so the start never runs words read past it.
bool bounds_a_table(const PeImage& image, uint32_t begin, uint32_t end) {
  if (begin == 0 || end < begin || (end - begin) % 4 != 0 || (end - begin) / 4 > kMaxTableWords) return false;
  const std::span<const uint8_t> section = recomp::section_bytes(image, begin);
  return !section.empty() && section.size() >= end - begin;
}

// The bounds the call hands on, when they bound a table.
std::optional<InitializerTable> table_of_call(const PeImage& image, uint32_t routine, recomp::ImageAnchor anchor,
                                              uint16_t call) {
  const std::optional<uint32_t> begin = call_argument(image, routine, anchor, call, 1);
  const std::optional<uint32_t> end = begin ? call_argument(image, routine, anchor, call, 2) : std::nullopt;
  if (!end || !bounds_a_table(image, *begin, *end)) return std::nullopt;
  return InitializerTable{*begin, *end};
}

// The loop over a table calls each word: through a register, or through
// the word a register points at.
bool calls_through_register(const PeImage& image, uint32_t routine) {
  for (const Instruction& in : recomp::probe_routine(image, routine).code)
    if (in.kind == Kind::CallIndirect && !(in.memory.present && in.memory.absolute())) return true;
  return false;
}

// The tables `routine` runs: through the C runtime library's _initterm,
// which a start-up linked against that library calls before anything else,
// then through its direct calls of a table loop, in address order (the
// routines it calls otherwise are read in turn).
void collect_tables(const PeImage& image, uint32_t routine, int depth, std::set<uint32_t>& seen,
                    std::vector<InitializerTable>& tables) {
  // Each routine is read once: calls that lead back, or a chain deeper than
  // the start's, would otherwise keep the reading going.
  if (depth > kCallDepth || seen.size() >= kMaxRoutines || !seen.insert(routine).second) return;
  for (uint16_t k = 0; k < kMaxImportCalls; ++k)
    if (const std::optional<InitializerTable> t = table_of_call(image, routine, recomp::ImageAnchor::CallImport, k))
      tables.push_back(*t);
  uint16_t call = 0;
  for (const Instruction& in : recomp::probe_routine(image, routine).code) {
    if (in.kind != Kind::CallRel) continue;
    const uint16_t k = call++;
    if (recomp::section_bytes(image, in.target, true).empty()) continue;
    const std::optional<InitializerTable> table = table_of_call(image, routine, recomp::ImageAnchor::DirectCall, k);
    if (table && calls_through_register(image, in.target)) {
      tables.push_back(*table);
      continue;
    }
    collect_tables(image, in.target, depth + 1, seen, tables);
  }
}

bool reaches_routine(const recomp::GuestContext& ctx, uint32_t target) {
  if (target >= recomp::kImportSlotBase) {
    const uint32_t k = target - recomp::kImportSlotBase;
    return k < ctx.import_slots.size() && ctx.import_slots[k].function;
  }
  return ctx.functions.contains(target);
}

// The tables of the library's start, as its entry's code showed them.
template <class Library>
std::vector<InitializerTable>& start_tables() {
  static std::vector<InitializerTable> tables;
  return tables;
}

}  // namespace

template <class Library>
uint32_t LibraryStart(recomp::GuestContext& ctx, uint32_t, uint32_t reason, uint32_t) {
  if (reason != kProcessAttach) return 1;
  const std::vector<InitializerTable>& tables = start_tables<Library>();
  // Every word before the first runs: a library is not left half started.
  for (const InitializerTable& table : tables)
    for (uint32_t p = table.begin; p < table.end; p += 4) {
      const uint32_t routine = ctx.read32(p);
      if (routine != 0 && !reaches_routine(ctx, routine)) {
        // Appended piece by piece: GCC 12 reports a false bounds warning on
        // this many joined temporaries.
        std::string why = Library::kFileName;
        why += "'s start: the initializer ";
        why += recomp::hex8(routine);
        why += " at ";
        why += recomp::hex8(p);
        why += " of its table ";
        why += recomp::hex8(table.begin);
        why += "..";
        why += recomp::hex8(table.end);
        why += " is not known to this build";
        recomp::fatal(why);
      }
    }
  for (const InitializerTable& table : tables)
    for (uint32_t p = table.begin; p < table.end; p += 4)
      if (const uint32_t routine = ctx.read32(p); routine != 0) recomp::call_guest<recomp::Cdecl, void()>(ctx, routine);
  return 1;
}

template <class Library>
const std::vector<InitializerTable>& BindLibraryStart(recomp::GuestContext& ctx, const PeImage& library) {
  std::vector<InitializerTable>& tables = start_tables<Library>();
  tables.clear();
  if (library.entry == 0) return tables;  // no entry: the loader calls no start to bind
  std::set<uint32_t> seen;
  collect_tables(library, library.entry, 0, seen, tables);
  ctx.functions.set(library.entry, &recomp::emulated<recomp::Stdcall, LibraryStart<Library>>);
  return tables;
}

// This build's library.
template uint32_t LibraryStart<ENGINE_NS::Library>(recomp::GuestContext&, uint32_t, uint32_t, uint32_t);
template const std::vector<InitializerTable>& BindLibraryStart<ENGINE_NS::Library>(recomp::GuestContext&,
                                                                                   const PeImage&);

}  // namespace game::engine
