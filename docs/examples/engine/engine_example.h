// Worked example of the engine libraries' code (see "The engine libraries" in
// docs/translated-routines.md): one source, built once per library. The
// addresses are made up; the shapes are those of the engines' code.
#pragma once

#include "engine/module.h"

namespace game::engine {

// Where each library keeps what the example uses. The same routine and the
// same global lie at unrelated places in the two images.
template <class Library>
struct ExampleLayout;
template <>
struct ExampleLayout<Kovra> {
  // entries (exported, C convention)
  static constexpr uint32_t kAddToTotal = 0x16003000u;
  static constexpr uint32_t kWalkCommands = 0x16003040u;
  static constexpr uint32_t kExampleVersion = 0x16003080u;  // Kovra only
  // bodies and model-command handlers
  static constexpr uint32_t kAddToTotalCore = 0x16003100u;
  static constexpr uint32_t kCmdAddData = 0x16003140u;
  static constexpr uint32_t kCmdSkipNext = 0x16003180u;
  // data
  static constexpr uint32_t kTotal = 0x16014100u;
  static constexpr uint32_t kCommandTable = 0x16014200u;
};
template <>
struct ExampleLayout<Kosvelt> {
  static constexpr uint32_t kAddToTotal = 0x15003200u;
  static constexpr uint32_t kWalkCommands = 0x15003240u;
  static constexpr uint32_t kExampleVersion = kNone;
  static constexpr uint32_t kAddToTotalCore = 0x15003300u;
  static constexpr uint32_t kCmdAddData = 0x15003340u;
  static constexpr uint32_t kCmdSkipNext = 0x15003380u;
  static constexpr uint32_t kTotal = 0x15010500u;
  static constexpr uint32_t kCommandTable = 0x15010600u;
};

}  // namespace game::engine

namespace game::engine::ENGINE_NS {

using Example = ExampleLayout<Library>;

// Adds `amount` to the library's total and returns the new total; KOSVELT
// doubles the amount first (a listed difference).
GUEST_ROUTINE(AddToTotal, Example::kAddToTotal, Cdecl, int32_t(int32_t amount));
// Its body: the amount in EAX, the new total in EAX; changes ECX.
GUEST_ROUTINE(AddToTotalCore, Example::kAddToTotalCore, Raw<0>, void());

// Runs a list of six-byte commands (16-bit word, 32-bit operand) through the
// command table; a negative word ends it, as does the 64th command.
GUEST_ROUTINE(WalkCommands, Example::kWalkCommands, Cdecl, void(uint32_t list));
// Adds the dword at its data address (ESI) to the total.
GUEST_ROUTINE(CmdAddData, Example::kCmdAddData, Raw<0>, void());
// Makes the walker skip the next command (moves the list position on).
GUEST_ROUTINE(CmdSkipNext, Example::kCmdSkipNext, Raw<0>, void());

// Kovra only: the interface version, 100.
GUEST_ROUTINE(ExampleVersion, Example::kExampleVersion, Cdecl, int32_t());

}  // namespace game::engine::ENGINE_NS
