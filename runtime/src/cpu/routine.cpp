/*
 * Gathers the translated routines in one list as their registrars are constructed, then enters
 * them into a dispatch map by guest address.
 */
#include "cpu/routine.h"

#include "sys/fatal.h"

namespace recomp {

namespace {
std::vector<RoutineInfo>& registry() {
  // A function-local static exists before the first registrar uses it, whichever source file is
  // initialised first.
  static std::vector<RoutineInfo> routines;
  return routines;
}
}  // namespace

const std::vector<RoutineInfo>& registered_routines() { return registry(); }

RoutineRegistrar::RoutineRegistrar(uint32_t address, GuestFn entry, const char* name) {
  registry().push_back({address, entry, name});
}

void add_registered_routines(FunctionMap& map) {
  for (const RoutineInfo& r : registry()) {
    // Also stops when the map already held the address before this call.
    if (map.contains(r.address))
      fatal(std::string("two routines are registered at ") + hex8(r.address) + ", the second is " + r.name);
    map.set(r.address, r.entry);
  }
}

void bad_jump_target(uint32_t site, uint32_t target) {
  fatal("the switch at " + hex8(site) + " jumped to " + hex8(target) + ", where no case begins");
}

}  // namespace recomp
