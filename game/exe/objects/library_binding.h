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
// served with a stop that names the place when the game calls it.
#pragma once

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
};

struct LibraryBinding {
  LibraryTablePlace place;
  LibraryPlaceKind kind;
  recomp::GuestFn routine = nullptr;
  uint32_t entry = 0;
  uint32_t last_slot = 0;
  const char* missing = nullptr;
  uint32_t adjust = 0;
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

// Binds every place of `library_bindings()` from the tables in guest
// memory. Stops the run, naming the place, at a table laid out otherwise.
// An executable whose image holds none of the tables has no object library
// to bind, and nothing is bound.
void BindLibraryTables(GuestContext& ctx, const LibraryImage& image);

}  // namespace game::exe
