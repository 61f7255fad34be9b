// Morvanteth.exe's translated routines register themselves from the subsystem folders beside this one.
#include "exe/module.h"
