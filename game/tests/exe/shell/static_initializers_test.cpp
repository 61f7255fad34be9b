// The executable's C start-up runs the initializers of its table before the
// game's entry; _initterm stops the run at a word that reaches no routine, so
// every initializer the table holds must be a routine of the program.
#include "exe/objects/file_image.h"
#include "exe/objects/registry.h"
#include "exe/objects/scene_nodes.h"
#include "exe/objects/small_classes.h"
#include "exe/objects/value_components.h"
#include "exe/saves/display_preview.h"
#include "guest_test.h"

namespace game::exe::test {
namespace {

class StaticInitializers : public recomp::testkit::GuestTest {};

TEST_F(StaticInitializers, EveryKnownInitializerIsARoutineOfTheProgram) {
  const uint32_t initializers[] = {
      InitClassRegistry.address,      InitNoParentMarker.address,     InitObjectKindNames.address,
      InitFileImageStatics.address,   InitStaticResourceSetList.address, InitStaticResourceSetIterator.address,
      InitComponentGroupName.address, InitInterfaceNameA.address,     InitInterfaceNameB.address,
      InitChannelNames.address,       InitInterfaceNameC.address,     InitHiddenPropertyName.address};
  for (const uint32_t at : initializers) EXPECT_TRUE(ctx.functions.contains(at)) << std::hex << at;
}

}  // namespace
}  // namespace game::exe::test
