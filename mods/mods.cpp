// The game fixes are collected here as they are written: each is installed at
// its guest address in the game's table of translated functions.
#include "cpu/routine.h"
