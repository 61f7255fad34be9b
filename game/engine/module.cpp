// The engine library's translated routines register themselves from the
// files of the subsystem folders beside this one (interface, startup, state,
// visn, ...), once per build.
#include "engine/module.h"
