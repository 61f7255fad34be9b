// Frame drawing, the view target, the span pool and the guarded wrappers.
#include "engine_binding/engine_binding_fixture.h"
#include "exe/display/display.h"
#include "exe/engine_binding/camera.h"
#include "exe/shell/memory_blocks.h"

namespace game::exe::test {
namespace {

constexpr uint32_t kDrawEffectsAddress = 0x41e490u;

// Starts from a bound engine with block 7 in use as the span pool, whose data address 0x03000000
// the tests look for among the entries' arguments.
class EngineFrame : public EngineBindingTest {
 protected:
  EngineFrame() {
    bind_slots();
    // Logs a name but no guard, so a frame that calls it leaves one guard fewer than it leaves
    // names.
    fake(kDrawEffectsAddress).returns(1).does([this](recomp::GuestContext&) { log.push_back("DrawEffects"); });
    plant32(kSpanPoolBlockIndex, 7);
    plant32(memory_block_entry(7) + kBlockInUse, 1);
    plant32(memory_block_entry(7) + kBlockData, 0x03000000u);
  }
  // Fixes what the display reports and logs the lock and unlock calls in the same list as the
  // engine's entries, so their place around the frame can be compared.
  void display(int32_t mode, int32_t locked) {
    stand_in(GetDisplayMode, [mode](recomp::GuestContext&) { return mode; });
    stand_in(IsScreenLocked, [locked](recomp::GuestContext&) { return locked; });
    stand_in(UnlockScreen, [this](recomp::GuestContext&) {
      log.push_back("UnlockScreen");
      return 0;
    });
    stand_in(LockScreen, [this](recomp::GuestContext&) {
      log.push_back("LockScreen");
      return 0u;
    });
  }
};

TEST_F(EngineFrame, RenderSceneUnlocksTheGlideScreenAroundTheFrame) {
  const std::vector<std::string> frame = {"BeginFrame",    "DrawSortedObjects", "DrawObjectList", "DrawEffects",
                                          "FlushPolygons", "FlushPolygonList",  "EndFrame"};
  struct Case {
    int32_t mode, locked;
    // Only mode 3 with a locked screen expects the pair. The case 3, 0 shows that the mode is not
    // enough, and 2, 1 and 0, 1 that the lock is not.
    bool relock;
  } cases[] = {{3, 1, true}, {3, 0, false}, {2, 1, false}, {0, 1, false}};
  for (const Case& c : cases) {
    display(c.mode, c.locked);
    log.clear();
    // Set again for every case, so the 0 read afterwards must come from this RenderScene call.
    plant32(kCameraLockFlag, 1);
    EXPECT_EQ(call(RenderScene), 1);
    std::vector<std::string> expected = frame;
    if (c.relock) {
      // The unlock has to come before BeginFrame and the new lock after EndFrame, with nothing of
      // the frame outside them.
      expected.insert(expected.begin(), "UnlockScreen");
      expected.push_back("LockScreen");
    }
    EXPECT_EQ(log, expected) << c.mode << " " << c.locked;
    EXPECT_EQ(ctx.read32(kCameraLockFlag), 0u);
  }
  // BeginFrame comes before the fault guard; the drawing calls run inside it.
  guards.clear();
  display(0, 0);
  call(RenderScene);
  const Guard none, draw{0x4b1050u, 0};
  // Six guards for seven logged names, since DrawEffects records none: BeginFrame has no guard,
  // and the five from DrawSortedObjects to EndFrame share one scope table.
  EXPECT_EQ(guards, (std::vector<Guard>{none, draw, draw, draw, draw, draw}));
}

TEST_F(EngineFrame, ViewTargetPicksTheProjectionDistance) {
  // With no view factor and no scale, the distance is the width times this number, cut to a whole:
  // 518 * 0.8125 = 420.875 gives 420.
  plant_f64(kProjectionFactor, 0.8125);
  // A nonzero view factor comes first: 518 / 4 = 129.5 gives 129, even with a scale of 77. Without
  // one, a nonzero scale is the distance itself, and only when both are 0 does the projection
  // factor count.
  struct Case {
    uint32_t factor, width;
    int32_t scale, distance;
  } cases[] = {{4, 518, 0, 129}, {0, 518, 200, 200}, {0, 200, 200, 200}, {0, 518, 0, 420}, {4, 518, 77, 129}};
  for_each_case(cases, [&](const Case& c) {
    plant32(kViewFactor, c.factor);
    EXPECT_EQ(call(SetViewTarget, 0x04000000u, 1280, 65, 57, c.width, 306, c.scale), 1);
    const auto& target = entry(3).single();
    EXPECT_EQ(static_cast<int32_t>(target.arg(5)), c.distance) << c.factor << " " << c.scale;
    // The entry takes its arguments in another order than SetViewTarget: 1280 moves from second to
    // sixth and 0x04000000 from first to seventh. The eighth is the span pool's data address,
    // which the caller doesn't pass.
    EXPECT_EQ(std::vector<uint32_t>({target.arg(1), target.arg(2), target.arg(3), target.arg(4), target.arg(6),
                                     target.arg(7), target.arg(8)}),
              (std::vector<uint32_t>{65, 57, c.width, 306, 1280, 0x04000000u, 0x03000000u}));
  });
  EXPECT_EQ(call(SetViewFactor, 4u), 4u);
  EXPECT_EQ(ctx.read32(kViewFactor), 4u);
}

// Indices 0 to 100 name entries of the table; an entry in use gives its
// data. Entries out of the range are never read, even where the words
// there look like a block in use.
TEST_F(EngineFrame, SpanPoolBlockChecksItsIndexAndEntry) {
  for (int32_t index : {-1, 0, 100, 101}) {
    plant32(memory_block_entry(index) + kBlockInUse, 1);
    // Each entry gets data of its own: index 100 gives 0x03100064. Index -1 wraps to 0x030FFFFF,
    // which is not 0, so a result of 0 there means that the entry was refused.
    plant32(memory_block_entry(index) + kBlockData, 0x03100000u + static_cast<uint32_t>(index));
  }
  // The last index is the lowest 32-bit integer, written as a subtraction because 2147483648 alone
  // doesn't fit an int.
  struct Case {
    int32_t index;
    uint32_t data;
  } cases[] = {{7, 0x03000000u}, {0, 0x03100000u}, {100, 0x03100064u}, {-1, 0}, {101, 0}, {-2147483647 - 1, 0}};
  for (const Case& c : cases) {
    plant32(kSpanPoolBlockIndex, static_cast<uint32_t>(c.index));
    EXPECT_EQ(call(GetSpanPoolBlock), c.data) << c.index;
  }
  plant32(kSpanPoolBlockIndex, 7);
  // The data address stays in place, so the 0 below depends on the in-use word alone.
  plant32(memory_block_entry(7) + kBlockInUse, 0);
  EXPECT_EQ(call(GetSpanPoolBlock), 0u);
}

TEST_F(EngineFrame, SpanPoolUseIsTheWordTheEngineFills) {
  // This action takes the place of the fixture's recording one, so it has to note the guard
  // itself.
  entry(51).does([this](recomp::GuestContext& c) {
    guards.push_back(current_guard(c));
    EXPECT_EQ(entry(51).last().arg(1), 0x03000000u);
    // The second argument is the address of the result word. Getting 4321 back shows that the
    // wrapper returns that word, not the entry's own result.
    c.write32(entry(51).last().arg(2), 4321);
  });
  EXPECT_EQ(call(CheckSpanPoolUse), 4321u);
  EXPECT_EQ(guards, (std::vector<Guard>{{0x4b10a0u, 0}}));
}

TEST_F(EngineFrame, RenderPolygonFillsTheSpriteRecord) {
  // The offset is taken off the two sizes: 160 - 0.5 = 159.5 at offset 28 and 64 - 0.5 = 63.5 at
  // offset 32.
  plant_f64(kSpriteCoordinateOffset, 0.5);
  plant32(kSpriteTextureIndex, 12);
  call(RenderPolygon, 100, -200, 300, 0x102u, 5u, 0xFFFFFFFFu, 3u);
  EXPECT_EQ(entry(63).last().arg(1), kSpriteRecord);
  EXPECT_EQ(ctx.read_i32(kSpriteRecord + 0), 100);
  // Read as signed, so a negative coordinate must arrive unchanged.
  EXPECT_EQ(ctx.read_i32(kSpriteRecord + 4), -200);
  EXPECT_EQ(ctx.read_i32(kSpriteRecord + 8), 300);
  EXPECT_EQ(ctx.read_i32(kSpriteRecord + 12), 480);
  EXPECT_EQ(ctx.read_i32(kSpriteRecord + 16), 480);
  EXPECT_EQ(ctx.read_f32(kSpriteRecord + 20), 160.0f);
  EXPECT_EQ(ctx.read_f32(kSpriteRecord + 24), 64.0f);
  EXPECT_EQ(ctx.read_f32(kSpriteRecord + 28), 159.5f);
  EXPECT_EQ(ctx.read_f32(kSpriteRecord + 32), 63.5f);
  EXPECT_EQ(ctx.read_i32(kSpriteRecord + 36), 12);
}

TEST_F(EngineFrame, WrappersPassTheirArgumentsAndTheEntrysResult) {
  // Ordinal 9 stands twice with different scope tables: the guard is what tells RenderObjectTree
  // from RenderObjectTreeB.
  struct Case {
    int ordinal;
    // Gives the wrapper's result. The GetRenderStatistics case drops it and gives 0x1028, which is
    // 0x1000 + 40, so for that wrapper only the arguments, the guard and the chain are really
    // tested.
    std::function<uint32_t()> run;
    std::vector<uint32_t> args;
    uint32_t scope_table;
  } cases[] = {
      {2, [&] { return static_cast<uint32_t>(call(FindEngineResource, 0x1111u)); }, {0x1111}, 0x4b1080u},
      {8, [&] { return call(ResetEngineLists); }, {}, 0x4b10b0u},
      {9, [&] { return call(RenderObjectTree, 0x2222u); }, {0x2222}, 0x4b10c0u},
      {9, [&] { return call(RenderObjectTreeB, 0x2222u); }, {0x2222}, 0x4b10d0u},
      {45, [&] { return call(RenderObjectTreeRange, 0x3333u, 4, 152); }, {0x3333, 4, 152}, 0x4b10e0u},
      {23, [&] { return static_cast<uint32_t>(call(ScaleEngineModelList, 0x4444u)); }, {0x4444}, 0x4b10f0u},
      {50, [&] { return static_cast<uint32_t>(call(SetEngineModelSphere, 0x5555u, 0x6666u, 9)); }, {0x5555, 0x6666, 9},
       0x4b1100u},
      {49, [&] { return call(CallNoOperation8); }, {}, 0x4b1110u},
      {83, [&] { return static_cast<uint32_t>(call(SelectEngineTexture, 0x7777u)); }, {0x7777}, 0x4b1120u},
      {22, [&] { return static_cast<uint32_t>(call(RenderModel, 0x8888u, 2)); }, {0x8888, 2}, 0x4b1130u},
      {40, [&] { return (call(GetRenderStatistics, 1u, 2u, 3u), 0x1028u); }, {1, 2, 3}, 0x4b1090u},
  };
  const uint32_t chain = ctx.read32(ctx.fs_base);
  for_each_case(cases, [&](const Case& c) {
    guards.clear();
    // A result made from the ordinal, such as 0x1002 for ordinal 2, shows that the wrapper hands
    // on what its own entry returned.
    entry(c.ordinal).returns(0x1000u + static_cast<uint32_t>(c.ordinal));
    EXPECT_EQ(c.run(), 0x1000u + static_cast<uint32_t>(c.ordinal)) << entry_name(c.ordinal);
    for (size_t i = 0; i < c.args.size(); ++i) EXPECT_EQ(entry(c.ordinal).single().arg(i + 1), c.args[i]);
    EXPECT_EQ(guards, (std::vector<Guard>{{c.scope_table, 0}})) << entry_name(c.ordinal);
    // The wrapper must take its guard record off the chain before it returns.
    EXPECT_EQ(ctx.read32(ctx.fs_base), chain);
  });
}

}  // namespace
}  // namespace game::exe::test
