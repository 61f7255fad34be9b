// KOSTRAB.DLL's translated routines register themselves from the files beside this one.
#include "module.h"
