// PLACEHOLDER: replaced by the C runtime layer.
#include "crt/crt.h"
namespace recomp {
void bind_crt_exports(GuestContext&) {}
}  // namespace recomp
