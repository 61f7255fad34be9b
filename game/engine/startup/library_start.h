// The engine library's start: its entry point, which LoadLibraryA runs once
// with DLL_PROCESS_ATTACH when the executable binds the library. Only the
// user's copy gives the entry's address, so the program serves the start
// there when it loads the modules, and reads from the entry's code the
// initializer tables its C start-up runs.
//
// This header is the same in both builds: each build defines the templates
// for its own library (startup/library_start.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "cpu/guest_context.h"
#include "engine/library.h"
#include "pe/pe_image.h"

namespace game::engine {

// One initializer table of the C start-up: the words [begin, end), each a
// routine to call, or 0.
struct InitializerTable {
  uint32_t begin = 0;
  uint32_t end = 0;
};

// DllMain's shape (instance, reason, reserved): on DLL_PROCESS_ATTACH (1)
// runs the tables found when the start was served, every word checked
// first: a word no routine serves stops the run, naming the library, the
// word and its table. What else the entry's code does (the library's own
// DllMain behind a C start-up) is not run. 1: the library may stay loaded.
template <class Library>
uint32_t LibraryStart(recomp::GuestContext& ctx, uint32_t instance, uint32_t reason, uint32_t reserved);

// Serves LibraryStart at the library's entry point (none: nothing) and keeps
// the tables its code runs, which it returns, in the order it runs them: in
// the code the entry reaches (its own and that of the routines it calls
// directly, a few calls deep), every direct call whose first two arguments
// bound a table of words inside one section of the library (begin <= end)
// and whose callee calls through a register, the loop over the table, and
// every call of the C runtime library's _initterm with such bounds. None
// when the entry's code is no such start-up.
template <class Library>
const std::vector<InitializerTable>& BindLibraryStart(recomp::GuestContext& ctx, const recomp::PeImage& library);

}  // namespace game::engine
