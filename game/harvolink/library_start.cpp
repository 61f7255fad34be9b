#include "library_start.h"

#include "toolkit_message.h"

namespace game::harvolink {

namespace {
constexpr uint32_t kProcessAttach = 1;
}  // namespace

uint32_t LibraryStart(GuestContext& ctx, uint32_t, uint32_t reason, uint32_t) {
  // The static initializers the C runtime's start of the library runs: the
  // error prefixes, whose destruction they queue for the exit.
  if (reason == kProcessAttach) InitToolkitErrorPrefixes(ctx);
  return 1;
}

void BindLibraryStart(GuestContext& ctx, uint32_t entry) {
  if (entry != 0) ctx.functions.set(entry, &emulated<Stdcall, LibraryStart>);
}

}  // namespace game::harvolink
