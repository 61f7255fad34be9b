// Routines of the component base, the streamable classes and the library
// lists that the scene, the value components and the scene nodes call, whose
// code comes with the neighbouring work on the object library.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"
#include "exe/objects/object_groups.h"
#include "exe/objects/streamables.h"

namespace game::exe {

using namespace recomp;

// Component binding, the streamable classes and the scene's list members
// and base part: streamables.h, object_groups.h and typed_lists.h.

}  // namespace game::exe
