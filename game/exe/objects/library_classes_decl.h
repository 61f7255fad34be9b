// What the object library's core reaches of its component, streamable,
// shared-base and key-track classes, whose code comes with later work.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"
#include "exe/objects/scene_nodes.h"
#include "exe/objects/typed_lists.h"
#include "exe/objects/value_components.h"

namespace game::exe {

using namespace recomp;

// The LibraryRoot's base-part, list and iterator destructors are in
// typed_lists.h; ConstructStreamObjectD and E in scene_nodes.h; the key and
// track constructors in track_keys.h and key_tracks.h, ObjectGroupC's in
// object_groups.h.

}  // namespace game::exe
