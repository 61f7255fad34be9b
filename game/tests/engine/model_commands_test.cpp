// The model-command handlers, the routine selectors and the detail thresholds.
#include "engine/model/model_commands.h"
#include "engine/objects/draw_lists.h"
#include "engine/state/render_state.h"
#include "engine_fixture.h"

namespace game::engine::ENGINE_NS::test {
namespace {

constexpr uint32_t kList = 0x08300000u;
constexpr uint32_t kObject = 0x08400000u;
constexpr uint32_t kInstance = 0x08500000u;

class ModelCommands : public EngineTest {
 protected:
  ModelCommands() {
    plant32(Objects::kCurrentObject, kObject);
    plant32(Objects::kCurrentInstance, kInstance);
  }
  // Runs `handler` for a command whose operand (at kList + 2) is `operand`;
  // where the walker goes on.
  uint32_t run(uint32_t handler, int32_t operand = 0) {
    plant32(kList + 2, static_cast<uint32_t>(operand));
    return run_command(ctx, handler, kList + 2, 0);
  }
  void position(int32_t x, int32_t depth, int32_t y) {
    plant_dwords(Objects::kCurrentPosition, {static_cast<uint32_t>(x), static_cast<uint32_t>(depth), static_cast<uint32_t>(y)});
  }
  std::vector<int32_t> words(uint32_t at, int n) {
    std::vector<int32_t> v;
    for (int i = 0; i < n; ++i) v.push_back(ctx.read_i32(at + 4u * i));
    return v;
  }
};

ENGINE_TEST_F(ModelCommands, ModeTableEntriesAreBoundedToFourByFour) {
  for (uint32_t row = 0; row < 4; ++row) plant32(Model::kDetailRowPointers + 4 * row, Model::kDetailThresholds + 16 * row);
  EXPECT_EQ(call(SetModeTableEntry, 3u, 3u, 77), 0);
  EXPECT_EQ(ctx.read_i32(Model::kDetailThresholds + 16 * 3 + 12), 77);
  const std::pair<uint32_t, uint32_t> refused[] = {{4, 0}, {0, 4}, {0xFFFFFFFFu, 0}, {0, 0xFFFFFFFFu}};
  for (auto [row, index] : refused) EXPECT_EQ(call(SetModeTableEntry, row, index, 5), -1) << row << " " << index;
  EXPECT_EQ(ctx.read_i32(Model::kDetailThresholds), 0);
}

ENGINE_TEST_F(ModelCommands, SelectorsPickByDistance) {
  plant32(kObject, 100);  // s
  if constexpr (Library::kGlide) {
    run(Model::kSelectRoutinesXOnly);
    run(Model::kSelectRoutinesNoDepth);
    EXPECT_EQ(ctx.read32(Model::kPolygonClassWord), 6u);
    position(0, 12345, 0);
    run(Model::kSelectRoutinesByDistance);
    EXPECT_EQ(ctx.read32(Model::kPolygonClassWord), 0u);
  } else {
    struct Case {
      int32_t d;
      uint32_t span11, span8, edge;
    } cases[] = {{-5, kDrawSpansPerspectiveA, kDrawSpansPerspectiveG, kScanEdgesB},
                 {399, kDrawSpansPerspectiveA, kDrawSpansPerspectiveG, kScanEdgesB},
                 {400, kDrawSpansTexturedB, kDrawSpansPerspectiveG, kScanEdgesB},
                 {500, kDrawSpansTexturedB, kDrawSpansTexturedF, kScanEdgesC}};
    for (const Case& c : cases) {
      position(0, c.d, 0);
      run(Model::kSelectRoutinesByDistance);
      EXPECT_EQ(ctx.read32(Model::kSpanRoutineSlots + 44), c.span11) << c.d;
      EXPECT_EQ(ctx.read32(Model::kSpanRoutineSlots + 32), c.span8) << c.d;
      EXPECT_EQ(ctx.read32(Model::kSpanRoutineSlots + 40), c.edge) << c.d;
      EXPECT_EQ(ctx.read32(Model::kSpanRoutineSlots + 4), kFillSpanSolid);
    }
    run(Model::kSelectRoutinesXOnly);
    EXPECT_EQ(ctx.read32(Model::kSpanRoutineSlots + 4), kFillSpanSolidB);
    EXPECT_EQ(ctx.read32(Model::kSpanRoutineSlots + 44), kDrawSpansTexturedC);
  }
}

ENGINE_TEST_F(ModelCommands, DetailChoiceChainsToTheChosenObject) {
  plant_dwords(Model::kDetailThresholds + 16, {100, 200, 300, 400});  // row 1
  plant32(kObject, 0);
  const uint32_t objects[3] = {0x08410000u, 0x08420000u, 0x08430000u};
  for (uint32_t h = 0; h < 3; ++h) plant32(Startup::kObjectHandleTable + 4 * (10 + h), objects[h]);
  // data: count 3, handles 10, 11, 12 (at the operand's address + 8)
  plant_bytes(kList + 2 + 8, {3, 0, 10, 0, 0, 0, 11, 0, 0, 0, 12, 0, 0, 0});
  const std::pair<int32_t, int> cases[] = {{99, 0}, {100, 1}, {250, 2}, {1000, 2}};
  for (auto [d, chosen] : cases) {
    plant32(Objects::kCurrentObject, kObject);
    position(0, d, 0);
    EXPECT_EQ(run(Model::kCmdChooseDetail[1], 8), objects[chosen] + kObjectListStart + 4) << d;
    EXPECT_EQ(ctx.read32(Objects::kCurrentObject), objects[chosen]);
  }
  // No handles, or an empty entry: the current list goes on.
  plant_bytes(kList + 2 + 8, {0, 0});
  EXPECT_EQ(run(Model::kCmdChooseDetail[1], 8), kList + 6);
  plant32(Objects::kCurrentObject, kObject);
  EXPECT_EQ(run(Model::kCmdChainObject, 13), kList + 6);
  EXPECT_EQ(run(Model::kCmdChainObject, 2500), kList + 6);
  EXPECT_EQ(run(Model::kCmdChainObject, 11), objects[1] + kObjectListStart + 4);
}

ENGINE_TEST_F(ModelCommands, DriverTableSteps) {
  plant_dwords(Model::kDetailThresholds + 32, {500, 0, 0, 0});  // row 2
  plant32(kObject, 0);
  struct Case {
    int32_t d;
    uint32_t inhibit;
    uint32_t step;
  } cases[] = {{500, 0, 176}, {499, 0, 0}, {900, 1, 0}};
  for (const Case& c : cases) {
    plant32(Objects::kCurrentDriverTable, 0x1000);
    plant32(Model::kDriverStepInhibit, c.inhibit);
    position(0, c.d, 0);
    run(Model::kCmdStepDriverTableBeyond[2]);
    EXPECT_EQ(ctx.read32(Objects::kCurrentDriverTable), 0x1000 + c.step) << c.d;
  }
}

ENGINE_TEST_F(ModelCommands, VertexAndNormalLists) {
  position(10, 20, 30);
  plant32(Model::kVertexBase, 2);
  plant_bytes(kList + 2 + 8, {2, 0});
  plant_dwords(kList + 12, {1, 2, 3, static_cast<uint32_t>(-4), 5, 6});
  plant32(Model::kCurrentRotation, 0);
  run(Model::kCmdTransformVertices, 8);
  EXPECT_EQ(words(Model::kVertexBuffer + 24, 6), (std::vector<int32_t>{11, 22, 33, 6, 25, 36}));
  // A turn with every entry non-zero: out i = (m[i] x + m[3 + i] y + m[6 + i] z) >> 14, then the position.
  const uint32_t turn = 0x08600000u;
  plant_dwords(turn, {0x4000, 0x2000, static_cast<uint32_t>(-0x1000), 0x1000, 0x4000, 0x2000,
                      static_cast<uint32_t>(-0x2000), 0x1000, 0x4000});
  plant32(Model::kCurrentRotation, turn);
  plant_dwords(kList + 12, {1600, 3200, 3200, static_cast<uint32_t>(-6400), 8000, 9600});
  recomp::guest_fill(ctx, Model::kVertexBuffer, 0, 100);
  run(Model::kCmdTransformVertices, 8);
  EXPECT_EQ(words(Model::kVertexBuffer + 24, 6), (std::vector<int32_t>{810, 4820, 4430, -9190, 7220, 15230}));
  EXPECT_EQ(ctx.read32(Model::kVertexListCount), 2u);
  // Past the buffer: cut off.
  plant32(Model::kVertexBase, kVertexRecords - 1);
  plant32(Model::kVertexBuffer + 12 * kVertexRecords, 0xABCDu);
  run(Model::kCmdTransformVertices, 8);
  EXPECT_EQ(ctx.read32(Model::kVertexBuffer + 12 * kVertexRecords), 0xABCDu);

  plant32(Model::kCurrentRotation, 0);
  plant32(Objects::kNormalBase, 0);
  plant_bytes(kList + 2 + 8, {1, 0, 1, 0, 2, 0, 3, 0, 9, 9});
  plant32(Model::kNormalBuffer + 4, 0xEEEEEEEEu);
  run(Model::kCmdTransformNormals, 8);
  EXPECT_EQ(ctx.read16(Model::kNormalBuffer + 4), 3u);
  EXPECT_EQ(ctx.read16(Model::kNormalBuffer + 6), 0xEEEEu);  // exactly six bytes
  // Turned by the same matrix, in 16 bits.
  plant32(Model::kCurrentRotation, turn);
  plant16(kList + 2 + 8, 1);
  plant_dwords(kList + 12, {0x0640u | (static_cast<uint32_t>(static_cast<uint16_t>(-3200)) << 16), 4800});
  plant16(Model::kNormalBuffer + 6, 0xEEEE);
  run(Model::kCmdTransformNormals, 8);
  EXPECT_EQ(static_cast<int16_t>(ctx.read16(Model::kNormalBuffer)), -1600);
  EXPECT_EQ(static_cast<int16_t>(ctx.read16(Model::kNormalBuffer + 2)), -1200);
  EXPECT_EQ(static_cast<int16_t>(ctx.read16(Model::kNormalBuffer + 4)), 2800);
  EXPECT_EQ(ctx.read16(Model::kNormalBuffer + 6), 0xEEEEu);
}

ENGINE_TEST_F(ModelCommands, PushThenPopRestoresRotationMatrixAndPosition) {
  const uint32_t matrix = 0x08600000u;
  plant_dwords(matrix, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  plant32(Model::kCurrentRotation, matrix);
  position(7, 8, 9);
  const uint32_t stack = Render::kCameraRotation + 0x1000;  // room inside the library's data
  plant32(Model::kTransformStackPointer, stack);
  plant_dwords(kList + 10, {100, 200, 300, 4, 5, 6});
  run(Model::kCmdPushTransform, 8);
  EXPECT_EQ(ctx.read32(Model::kTransformStackPointer), stack + 52);
  EXPECT_EQ(ctx.read32(Model::kVertexBase), 4u);
  plant_dwords(matrix, {0, 0, 0, 0, 0, 0, 0, 0, 0});
  plant32(Model::kCurrentRotation, 0x1234);
  position(0, 0, 0);
  run(Model::kCmdPopTransform);
  EXPECT_EQ(ctx.read32(Model::kCurrentRotation), matrix);
  EXPECT_EQ(words(matrix, 9), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(words(Objects::kCurrentPosition, 3), (std::vector<int32_t>{7, 8, 9}));
  EXPECT_EQ(ctx.read32(Model::kVertexBase) + ctx.read32(Objects::kNormalBase) + ctx.read32(Model::kShadeBase), 0u);
  EXPECT_EQ(ctx.read32(Model::kTransformStackPointer), stack);
  // A pop with nothing pushed below the data, or a push that would leave it: nothing.
  plant32(Model::kTransformStackPointer, 0x100);
  run(Model::kCmdPopTransform);
  EXPECT_EQ(ctx.read32(Model::kTransformStackPointer), 0x100u);
}

ENGINE_TEST_F(ModelCommands, SingleAngleShortcutIsTheSameForBothCameraCommands) {
  Fake& axis = fake(Model::kBuildAxisRotation);
  Fake& turned = fake(Model::kMultiplyMatrixB);
  Fake& full = fake(Model::kBuildRotationCore);
  plant32(kInstance + 28, 0);                  // the parameter block inline at +32
  plant_bytes(kInstance + 32 + 4, {0, 0, 0, 0, 0x34, 0x12});  // angles (0, 0, 0x1234) at offset 4
  run(Model::kCmdRotateOnCamera, 4);
  run(Model::kCmdRotateInverseOnCamera, 4);
  ASSERT_EQ(axis.count(), 2u);
  EXPECT_EQ(axis.last().eax, 0x1234u);
  EXPECT_EQ(axis.last().edi, Model::kLocalRotation);
  EXPECT_EQ(turned.last().ebx, Render::kCameraRotation);
  EXPECT_EQ(full.count(), 0u);
  EXPECT_EQ(ctx.read32(Model::kCurrentRotation), Model::kComposedRotation);

  fake(Model::kMultiplyMatrix);
  plant_bytes(kInstance + 32 + 4, {1, 0, 0, 0, 0x34, 0x12});
  run(Model::kCmdRotateOnCamera, 4);
  EXPECT_EQ(full.last().ebx, 1u);
  EXPECT_EQ(full.last().edx, 0x1234u);
}

ENGINE_TEST_F(ModelCommands, AListThatChainsToItselfEnds) {
  plant32(Startup::kObjectHandleTable + 4 * 5, kObject);
  plant32(Objects::kModelCommandTable, Model::kCmdChainObject);
  Fake& step = fake(Model::kCmdPushTransform);
  plant32(Objects::kModelCommandTable + 4, Model::kCmdPushTransform);
  // a step, then a chain to object 5: itself, whose list starts with the step again
  plant_bytes(kObject + kObjectCommands, {4, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0});
  run_command_list(ctx, kObject + kObjectCommands);
  // cut off after its budget of 4096 commands, half of them the step
  EXPECT_EQ(step.count(), 2048u);
  EXPECT_EQ(step.last().esi, kObject + kObjectCommands + 2);
  EXPECT_EQ(ctx.read32(Objects::kCurrentObject), kObject);
}

}  // namespace
}  // namespace game::engine::ENGINE_NS::test
