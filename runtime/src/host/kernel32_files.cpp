// PLACEHOLDER: replaced by the file functions.
#include "host/kernel32.h"
namespace recomp {
GuestFn kernel32_files_resolve(std::string_view) { return nullptr; }
}  // namespace recomp
