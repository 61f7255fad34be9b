// The engine example, compiled once per library into the examples' binary:
// each build's suite runs against its own addresses, and both builds are
// linked, so a call into one leaves the other's data alone.
#include "engine_build_test.h"
#include "engine_example.h"
#include "guest_test.h"

namespace game::engine::ENGINE_NS {
namespace {

using Other = ExampleLayout<std::conditional_t<Library::kGlide, Kovra, Kosvelt>>;

class EngineExample : public recomp::testkit::GuestTest {};

ENGINE_TEST_F(EngineExample, EachBuildKeepsItsOwnTotal) {
  plant32(Example::kTotal, 5);
  plant32(Other::kTotal, 0xA5A5A5A5);
  EXPECT_EQ(call(AddToTotal, 3), Library::kGlide ? 11 : 8);
  EXPECT_EQ(ctx.read32(Other::kTotal), 0xA5A5A5A5u);
  // the other build's routine is linked too, at its own address
  const uint32_t other_total = 0xA5A5A5A5u + (Library::kGlide ? 1 : 2);
  EXPECT_EQ((call<Cdecl, int32_t(int32_t)>(Other::kAddToTotal, 1)), static_cast<int32_t>(other_total));
}

ENGINE_TEST_F(EngineExample, HandlersTakeTheirDataInEsiAndMoveTheListPosition) {
  plant_dwords(Example::kCommandTable, {Example::kCmdAddData, Example::kCmdSkipNext});
  plant32(Example::kTotal, 0);
  const uint32_t list = 0x00300000;
  plant_bytes(list, {0, 0, 20, 0, 0, 0,   // add the dword 20 bytes past the operand
                     4, 0, 0, 0, 0, 0,    // skip the next command
                     0, 0, 16, 0, 0, 0,   // skipped
                     0xFF, 0xFF});        // end
  plant32(list + 2 + 20, 40);
  plant32(list + 14 + 16, 1000);
  ctx.esi = 0x1234;
  call(WalkCommands, list);  // also checks that EBX, ESI, EDI and EBP came back
  EXPECT_EQ(ctx.read_i32(Example::kTotal), 40);
}

ENGINE_TEST_F(EngineExample, OneLibraryRoutinesAreRegisteredInTheirBuildOnly) {
  if constexpr (Library::kGlide) {
    EXPECT_EQ(ExampleVersion.address, kNone);
  } else {
    EXPECT_EQ(call(ExampleVersion), 100);
  }
}

}  // namespace
}  // namespace game::engine::ENGINE_NS
