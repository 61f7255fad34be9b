// The library's start, served at its entry point.
#include "harvolink/library_start.h"

#include "harvolink/toolkit_message.h"
#include "toolkit_test.h"

namespace game::harvolink::test {
namespace {

class LibraryStartTest : public ToolkitTest {};

// Only the process attach runs the static initializers; every call answers 1.
TEST_F(LibraryStartTest, RunsTheStaticInitializersOnAttachOnly) {
  constexpr uint32_t kEntry = 0x11006000u;
  BindLibraryStart(ctx, kEntry);
  for (uint32_t reason : {0u, 2u, 3u}) EXPECT_EQ((call<recomp::Stdcall, uint32_t(uint32_t, uint32_t, uint32_t)>(kEntry, 0x11000000u, reason, 0u)), 1u);
  EXPECT_EQ(at_exit->count(), 0u);
  EXPECT_EQ((call<recomp::Stdcall, uint32_t(uint32_t, uint32_t, uint32_t)>(kEntry, 0x11000000u, 1u, 0u)), 1u);
  ASSERT_EQ(at_exit->count(), 1u);
  EXPECT_EQ(at_exit->last().arg(1), DestroyToolkitErrorPrefixes.address);
  // A copy without an entry has nothing to bind.
  BindLibraryStart(ctx, 0);
  EXPECT_FALSE(ctx.functions.contains(0));
}

// The library's exit queue is never run (the process ends without unloading
// it): queuing answers success, as atexit does.
TEST_F(LibraryStartTest, TheExitQueueAnswersSuccess) {
  EXPECT_EQ(ToolkitAtExit.call_original(ctx, DestroyToolkitErrorPrefixes.address), 0u);
}

}  // namespace
}  // namespace game::harvolink::test
