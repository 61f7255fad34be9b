// The game's C runtime (MSVCRT.DLL) and stream library (msvcirt.dll): host
// functions of our own, bound to those modules' exports.
#pragma once

#include "cpu/guest_context.h"

namespace recomp {

// For every loaded module named "msvcrt.dll" or "msvcirt.dll" in the host
// state's module list, installs this layer's functions in ctx.functions at the
// addresses of the exports they stand for (by name, or by ordinal), and the
// libraries' own start-up at their entry points. Exports this layer doesn't
// have stay without code: a call to one stops the run.
void bind_crt_exports(GuestContext& ctx);

}  // namespace recomp
