// The object library's operations that the game reaches only through the
// class tables of the user's copy. The model instance (ComponentD), the
// transformed component (ComponentE), the component group and the playback
// component (ComponentA, ComponentB) and the scene node (ComponentC) keep
// operations at known places of their tables whose code has no fixed
// address here: at load time each such word of the copy's tables is served
// with the routine of its place. Where the word is already an entry of
// this build (the tables' this-adjusting entries, registered under their
// own addresses), the binding checks that the table holds that entry.
//
// A table the copy lays out otherwise stops the start, naming the table
// and the slot: a word that is no code, a word that already runs another
// routine, one word that two places claim for different routines, an
// entry where another belongs. A place whose routine is not known here is
// served with a stop that names the place when the game calls it. A place
// that more than one routine of this build fits is told by the code its
// word leads to: the copy's code must fit exactly one of them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "cpu/guest_context.h"

namespace game::exe {

using recomp::GuestContext;

// One place of a class table: the table's address in the copy and the
// slot's byte offset.
struct LibraryTablePlace {
  uint32_t table;
  uint32_t slot;
  const char* what;  // the class, its interface and the operation
};

// What the binding makes of a place.
enum class LibraryPlaceKind {
  Routine,       // served with `routine`
  Entry,         // must hold `entry`, an entry of this build
  EntryAmong,    // one of the slots from `slot` to `last_slot` must hold `entry`
  Adjusting,     // must hold code that takes `adjust` off ECX and jumps on into `entry`
  Unidentified,  // served with a stop naming it; `missing` says why
  ByCode,        // served with the one of `candidates` whose shape its code has
  // The same, but a word whose code has none of their shapes (or more than
  // one) is served with a stop naming it, `missing` saying why: a place
  // the game may never call in a copy whose class keeps other code there.
  ByCodeOrStop,
  // One of several operations without arguments the table holds in an
  // order nothing gives: `other_entry` (an entry of this build, bound by its
  // own place), an entry that takes `adjust` off ECX and jumps on into
  // `entry`, or code that returns at once (served with `routine`); any
  // other word is served with a stop naming it, `missing` saying why.
  OneOfThree,
  // An operation of the wide component's parameter part (ComponentWideX,
  // at `adjust` in the component) that the game calls in a slot nothing
  // gives: served, by its code, as the operation that does nothing (a bare
  // return), the parameter value's query (a load of it into EAX, then a
  // return), its setter (the stack argument stored there, then a return
  // of 4 bytes) or the parameter vector's query (its three words copied to
  // the address on the stack, then a return of 4 bytes); any other word is
  // served with a stop naming it, `missing` saying why.
  ParameterAccess,
  // A routine without arguments whose code only sets EAX to a constant and
  // returns (in a stack frame or not): served with that answer. A word
  // that runs a routine of this build runs as it is; any other code is
  // served with a stop naming the place, `missing` saying why.
  ConstantAnswer,
};

// What tells a routine apart by its code, read from its entry along its
// jumps and branches (not into the routines it calls).
inline constexpr uint32_t kNoCodeOffset = 0xFFFFFFFFu;
inline constexpr uint32_t kAnyPops = 0xFFFFFFFFu;
struct LibraryCodeShape {
  // A return at the entry: the routine does nothing.
  bool returns_at_once = false;
  // Its calls through the table of the object it calls (call [reg+n]), by
  // the byte offset n, in the order the code first reaches them; it makes
  // no other call through a table, a register or an indexed address.
  std::array<uint32_t, 4> table_calls{};
  uint32_t table_call_count = 0;
  // The offset of a table call the constant `flag` is pushed for
  // beforehand.
  uint32_t flag_for = kNoCodeOffset;
  uint32_t flag = 1;
  // Where it stores the constant `stored`, at this offset of a pointer
  // (mov [reg+n], imm; and [reg+n], 0 for 0); it stores no other constant
  // outside its own stack frame (none at all without).
  uint32_t stores_at = kNoCodeOffset;
  uint32_t stored = 1;
  // A routine of the executable it calls directly (call rel32); 0: its
  // direct calls are not looked at.
  uint32_t calls = 0;
  // The bytes of stack arguments every return of it removes (ret n).
  uint32_t pops = kAnyPops;
};
struct LibraryCandidate {
  const char* name;
  recomp::GuestFn routine;
  LibraryCodeShape shape;
};

struct LibraryBinding {
  LibraryTablePlace place;
  LibraryPlaceKind kind;
  recomp::GuestFn routine = nullptr;
  uint32_t entry = 0;
  uint32_t last_slot = 0;
  const char* missing = nullptr;
  uint32_t adjust = 0;
  std::span<const LibraryCandidate> candidates = {};
  uint32_t other_entry = 0;
};

// Every place the binding reads, in one list.
std::span<const LibraryBinding> library_bindings();

// What the binding asks of the executable: whether an address lies in its
// image, whether it is a word of its code, and the bytes of its code from
// an address to the end of the section (empty where it has no code).
struct LibraryImage {
  std::function<bool(uint32_t)> holds;
  std::function<bool(uint32_t)> is_code;
  std::function<std::span<const uint8_t>(uint32_t)> code;
};

// A this-adjusting entry as the compiler lays one out for a class whose
// interface lies elsewhere than the routine expects: optionally
// `sub ecx, [ecx-4]` (the displacement word below the interface), then
// `sub ecx, n` or `add ecx, -n`, then a jump to the routine, or to another
// such entry without a displacement step, whose adjustment adds up.
struct AdjustingEntry {
  bool displaced = false;
  uint32_t adjust = 0;  // taken off ECX, all steps together
  uint32_t routine = 0;
};
struct AdjustingEntryRead {
  std::optional<AdjustingEntry> entry;
  std::string refused;  // what was found instead
};
// Reads the entry at `word`; `known` says whether an address is a routine
// of this build.
AdjustingEntryRead ReadAdjustingEntry(const LibraryImage& image, const std::function<bool(uint32_t)>& known,
                                      uint32_t word);

// Which of `candidates` the routine at `word` is: the only one whose shape
// its code has. Refused, saying what the code does, when it has none of
// them, more than one, or is no code that can be read to its ends.
struct CodeIdentification {
  std::optional<size_t> candidate;
  std::string refused;
};
CodeIdentification IdentifyRoutineByCode(const LibraryImage& image, uint32_t word,
                                         std::span<const LibraryCandidate> candidates);

// An accessor's code, read straight on to its return: a bare return; a
// load of [ECX + offset] into EAX, then a return; the stack argument
// loaded into a register and stored at [ECX + offset], then a return of
// its 4 bytes; or a copy of three words: the stack argument loaded into
// EAX, the words at [ECX + offset] on each loaded into a register and
// stored at [EAX] on, then a return of 4 bytes. Other code (or none) is
// none of them.
struct AccessorReading {
  enum Kind : uint8_t { Nothing, Load, Store, Vector, Other };
  Kind kind = Other;
  uint32_t offset = 0;
};
AccessorReading ReadAccessor(const LibraryImage& image, uint32_t word);

// A routine's code read straight on to its return, where it does nothing
// but set EAX to a constant: its frame built and taken down again (pushes,
// pops, the frame pointer, room on the stack, registers kept in the frame),
// the constant loaded (mov eax, n; xor or sub eax, eax), short jumps
// followed, a return that removes nothing. Other code is refused, saying
// what was found.
struct ConstantAnswerReading {
  std::optional<uint32_t> answer;
  std::string refused;
};
ConstantAnswerReading ReadConstantAnswer(const LibraryImage& image, uint32_t word);

// A whole ObjectGroupA's class data, read from the copy's constructor
// (ConstructObjectGroupA, 0x49c92b): the tables its code stores as
// constants of the image's data (the primary table at +0, the
// virtual-base table at +4, the Streamable table at the Streamable part,
// reached through the virtual-base table or at +84; the Streamable class's
// own table there on the most-derived path is the virtual base's), the
// type records from the complete-object locator in the word before the
// primary and the Streamable tables, and the tables' slots: the
// StreamableObject operations in the primary table, the deleting
// destructor (served here), GetClassName, ReadObjectGroupA,
// WriteObjectGroupA and WriteObject in the Streamable table. Code of
// another shape, or class data laid out otherwise, stops the start naming
// the constructor. An executable without the object library's tables has
// none to read.
void BindObjectGroupAClass(GuestContext& ctx, const LibraryImage& image);

// Binds every place of `library_bindings()` from the tables in guest
// memory. Stops the run, naming the place, at a table laid out otherwise.
// An executable whose image holds none of the tables has no object library
// to bind, and nothing is bound.
void BindLibraryTables(GuestContext& ctx, const LibraryImage& image);

}  // namespace game::exe
