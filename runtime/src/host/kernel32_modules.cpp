// PLACEHOLDER: replaced by the module and process functions.
#include "host/kernel32.h"
namespace recomp {
GuestFn kernel32_modules_resolve(std::string_view) { return nullptr; }
}  // namespace recomp
