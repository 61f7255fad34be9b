// kernel32.dll is emulated in several files by area; kernel32_resolve asks
// each of them in turn.
#pragma once

#include <string_view>

#include "cpu/guest_context.h"

namespace recomp {

GuestFn kernel32_files_resolve(std::string_view name);    // files and folders
GuestFn kernel32_modules_resolve(std::string_view name);  // modules, process, command line, environment

}  // namespace recomp
