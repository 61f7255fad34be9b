/*
 * Checks that a registered stdcall guest routine can be called and adds 2 and 3 to 5.
 */
#include "guest_test.h"

namespace {
using namespace recomp;
GUEST_ROUTINE(AddTwo, 0x401000, Stdcall, uint32_t(uint32_t a, uint32_t b));
GUEST_BODY(AddTwo)(GuestContext& ctx, uint32_t a, uint32_t b) { return a + b; }

class Smoke : public testkit::GuestTest {};
TEST_F(Smoke, CallsARegisteredRoutine) { EXPECT_EQ(call(AddTwo, 2u, 3u), 5u); }
}  // namespace
