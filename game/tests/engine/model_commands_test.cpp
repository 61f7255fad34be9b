// The model-command handlers, the routine selectors and the detail thresholds.
#include "engine/model/model_commands.h"

#include <array>

#include "engine/geometry/collision.h"
#include "engine/interface/body_entries.h"
#include "engine/interface/interface.h"
#include "engine/objects/draw_lists.h"
#include "engine/state/render_state.h"
#include "engine_fixture.h"

namespace game::engine::ENGINE_NS::test {
namespace {

constexpr uint32_t kCommandList = 0x08300000u;
constexpr uint32_t kObject = 0x08400000u;
constexpr uint32_t kCommandInstance = 0x08500000u;

class ModelCommands : public EngineTest {
 protected:
  ModelCommands() {
    plant32(Objects::kCurrentObject, kObject);
    plant32(Objects::kCurrentInstance, kCommandInstance);
  }
  // Runs `handler` for a command whose operand (at kCommandList + 2) is `operand`;
  // where the walker goes on.
  uint32_t run(uint32_t handler, int32_t operand = 0) {
    plant32(kCommandList + 2, static_cast<uint32_t>(operand));
    return run_command(ctx, handler, kCommandList + 2, 0);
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
  plant_bytes(kCommandList + 2 + 8, {3, 0, 10, 0, 0, 0, 11, 0, 0, 0, 12, 0, 0, 0});
  const std::pair<int32_t, int> cases[] = {{99, 0}, {100, 1}, {250, 2}, {1000, 2}};
  for (auto [d, chosen] : cases) {
    plant32(Objects::kCurrentObject, kObject);
    position(0, d, 0);
    EXPECT_EQ(run(Model::kCmdChooseDetail[1], 8), objects[chosen] + kObjectListStart + 4) << d;
    EXPECT_EQ(ctx.read32(Objects::kCurrentObject), objects[chosen]);
  }
  // One handle: chosen at any distance.
  plant_bytes(kCommandList + 2 + 8, {1, 0, 11, 0, 0, 0});
  plant32(Objects::kCurrentObject, kObject);
  position(0, 1000, 0);
  EXPECT_EQ(run(Model::kCmdChooseDetail[1], 8), objects[1] + kObjectListStart + 4);
  // Five handles: a row holds four thresholds, so the choice is among the
  // first four and the next row's first threshold is not read as a fifth.
  plant32(Model::kDetailThresholds + 32, 5000);
  plant_bytes(kCommandList + 2 + 8, {5, 0, 10, 0, 0, 0, 11, 0, 0, 0, 12, 0, 0, 0, 11, 0, 0, 0, 10, 0, 0, 0});
  plant32(Objects::kCurrentObject, kObject);
  position(0, 450, 0);
  EXPECT_EQ(run(Model::kCmdChooseDetail[1], 8), objects[1] + kObjectListStart + 4);
  // No handles, or an empty entry: the current list goes on.
  plant_bytes(kCommandList + 2 + 8, {0, 0});
  EXPECT_EQ(run(Model::kCmdChooseDetail[1], 8), kCommandList + 6);
  plant32(Objects::kCurrentObject, kObject);
  EXPECT_EQ(run(Model::kCmdChainObject, 13), kCommandList + 6);
  EXPECT_EQ(run(Model::kCmdChainObject, 2500), kCommandList + 6);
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
  plant_bytes(kCommandList + 2 + 8, {2, 0});
  plant_dwords(kCommandList + 12, {1, 2, 3, static_cast<uint32_t>(-4), 5, 6});
  plant32(Model::kCurrentRotation, 0);
  recomp::guest_fill(ctx, Model::kVertexBuffer + 48, 0x5A, 12);  // the record after the list's last
  run(Model::kCmdTransformVertices, 8);
  EXPECT_EQ(words(Model::kVertexBuffer + 24, 6), (std::vector<int32_t>{11, 22, 33, 6, 25, 36}));
  EXPECT_EQ(words(Model::kVertexBuffer + 48, 3), (std::vector<int32_t>(3, 0x5A5A5A5A)));
  // A turn with every entry non-zero: out i = (m[i] x + m[3 + i] y + m[6 + i] z) >> 14, then the position.
  const uint32_t turn = 0x08600000u;
  plant_dwords(turn, {0x4000, 0x2000, static_cast<uint32_t>(-0x1000), 0x1000, 0x4000, 0x2000,
                      static_cast<uint32_t>(-0x2000), 0x1000, 0x4000});
  plant32(Model::kCurrentRotation, turn);
  plant_dwords(kCommandList + 12, {1600, 3200, 3200, static_cast<uint32_t>(-6400), 8000, 9600});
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
  plant_bytes(kCommandList + 2 + 8, {1, 0, 1, 0, 2, 0, 3, 0, 9, 9});
  plant32(Model::kNormalBuffer + 4, 0xEEEEEEEEu);
  run(Model::kCmdTransformNormals, 8);
  EXPECT_EQ(ctx.read16(Model::kNormalBuffer + 4), 3u);
  EXPECT_EQ(ctx.read16(Model::kNormalBuffer + 6), 0xEEEEu);  // exactly six bytes
  // Turned by the same matrix, in 16 bits.
  plant32(Model::kCurrentRotation, turn);
  plant16(kCommandList + 2 + 8, 1);
  plant_dwords(kCommandList + 12, {0x0640u | (static_cast<uint32_t>(static_cast<uint16_t>(-3200)) << 16), 4800});
  plant16(Model::kNormalBuffer + 6, 0xEEEE);
  run(Model::kCmdTransformNormals, 8);
  EXPECT_EQ(static_cast<int16_t>(ctx.read16(Model::kNormalBuffer)), -1600);
  EXPECT_EQ(static_cast<int16_t>(ctx.read16(Model::kNormalBuffer + 2)), -1200);
  EXPECT_EQ(static_cast<int16_t>(ctx.read16(Model::kNormalBuffer + 4)), 2800);
  EXPECT_EQ(ctx.read16(Model::kNormalBuffer + 6), 0xEEEEu);

  // Empty lists, turned: nothing is written, in either buffer.
  plant16(kCommandList + 2 + 8, 0);
  plant32(Model::kVertexBase, 0);
  recomp::guest_fill(ctx, Model::kVertexBuffer, 0x5A, 12);
  recomp::guest_fill(ctx, Model::kNormalBuffer, 0x5A, 6);
  run(Model::kCmdTransformVertices, 8);
  run(Model::kCmdTransformNormals, 8);
  EXPECT_EQ(words(Model::kVertexBuffer, 3), (std::vector<int32_t>(3, 0x5A5A5A5A)));
  EXPECT_EQ(ctx.read16(Model::kNormalBuffer + 4), 0x5A5Au);
  EXPECT_EQ(ctx.read32(Model::kVertexListCount) + ctx.read32(Model::kNormalListCount), 0u);
}

ENGINE_TEST_F(ModelCommands, PushThenPopRestoresRotationMatrixAndPosition) {
  const uint32_t matrix = 0x08600000u;
  plant_dwords(matrix, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  plant32(Model::kCurrentRotation, matrix);
  position(7, 8, 9);
  const uint32_t stack = Render::kCameraRotation + 0x1000;  // room inside the library's data
  plant32(Model::kTransformStackPointer, stack);
  plant_dwords(kCommandList + 10, {100, 200, 300, 4, 5, 6});
  run(Model::kCmdPushTransform, 8);
  EXPECT_EQ(ctx.read32(Model::kTransformStackPointer), stack + 52);
  EXPECT_EQ(words(Model::kPivotOffset, 3), (std::vector<int32_t>{100, 200, 300}));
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
  // A push that just fits before the data's end is made; a byte further, or
  // with no current rotation, it is not.
  for (auto [top, rotation, made] : {std::tuple{Model::kDataEnd - 52, matrix, true}, {Model::kDataEnd - 51, matrix, false},
                                     {stack, 0u, false}}) {
    plant32(Model::kCurrentRotation, rotation);
    plant32(Model::kTransformStackPointer, top);
    recomp::guest_fill(ctx, stack, 0x5A, 4);
    run(Model::kCmdPushTransform, 8);
    EXPECT_EQ(ctx.read32(Model::kTransformStackPointer), made ? top + 52 : top) << std::hex << top << " " << rotation;
    if (!made && rotation == 0) { EXPECT_EQ(ctx.read32(stack), 0x5A5A5A5Au); }
  }
}

ENGINE_TEST_F(ModelCommands, SingleAngleShortcutIsTheSameForBothCameraCommands) {
  Fake& axis = fake(Model::kBuildAxisRotation);
  Fake& turned = fake(Model::kMultiplyMatrixB);
  Fake& full = fake(Model::kBuildRotationCore);
  plant32(kCommandInstance + 28, 0);                  // the parameter block inline at +32
  plant_bytes(kCommandInstance + 32 + 2, {0x77, 0});                 // the word before them: no angle
  plant_bytes(kCommandInstance + 32 + 4, {0, 0, 0, 0, 0x34, 0x12});  // angles (0, 0, 0x1234) at offset 4
  run(Model::kCmdRotateOnCamera, 4);
  run(Model::kCmdRotateInverseOnCamera, 4);
  ASSERT_EQ(axis.count(), 2u);
  EXPECT_EQ(axis.last().eax, 0x1234u);
  EXPECT_EQ(axis.last().edi, Model::kLocalRotation);
  EXPECT_EQ(turned.last().ebx, Render::kCameraRotation);
  EXPECT_EQ(full.count(), 0u);
  EXPECT_EQ(ctx.read32(Model::kCurrentRotation), Model::kComposedRotation);

  fake(Model::kMultiplyMatrix);
  plant_bytes(kCommandInstance + 32 + 4, {1, 0, 0, 0, 0x34, 0x12});
  run(Model::kCmdRotateOnCamera, 4);
  EXPECT_EQ(full.last().ebx, 1u);
  EXPECT_EQ(full.last().edx, 0x1234u);
}

// The commands that only point the current rotation somewhere.
ENGINE_TEST_F(ModelCommands, RotationCommandsPointAtTheirMatrix) {
  const std::pair<uint32_t, uint32_t> cases[] = {
      {Model::kCmdRotationNone, 0},
      {Model::kCmdRotationInstance, kCommandInstance + 28},
      {Model::kCmdRotationCameraTurn, Render::kCameraTurnRotation},
      {Model::kCmdRotationCameraTurnB, Render::kCameraTurnRotation},
      {Model::kCmdRotationFixed, Model::kFixedRotation},
      {Model::kCmdRotationFixedB, Model::kFixedRotation},
      {Model::kCmdRotationCamera, Render::kCameraRotation},
  };
  for (const auto& [handler, matrix] : cases) {
    plant32(Model::kCurrentRotation, 0xBAD0u);
    EXPECT_EQ(run(handler, 12345), kCommandList + 6) << std::hex << handler;
    EXPECT_EQ(ctx.read32(Model::kCurrentRotation), matrix) << std::hex << handler;
  }
}

// The commands that build a rotation from the instance's angles (or its
// matrix) into ComposedRotation: which builder each calls with what.
ENGINE_TEST_F(ModelCommands, AngleCommandsBuildIntoTheComposedRotation) {
  Fake& inverse = fake(Model::kBuildInverseRotationCore);
  Fake& forward = fake(Model::kBuildRotationCore);
  Fake& product = fake(Model::kMultiplyMatrix);
  Fake& turned = fake(Model::kMultiplyMatrixB);
  // the angles at offset 6 of a parameter block the instance points to
  constexpr uint32_t kBlock = 0x08510000u;
  plant32(kCommandInstance + 28, kBlock);
  plant_bytes(kBlock + 6, {0x11, 0x01, 0x22, 0x02, 0x33, 0x03});
  struct Case {
    const char* name;
    uint32_t handler;
    Fake* called;
    std::vector<uint32_t> registers;  // eax, ebx, ecx, edx, esi, edi of the one call
  } cases[] = {
      {"inverse, one angle", Model::kCmdRotateInverseOneAngle, &inverse, {0, 0, 0, 0x0111, 0, Model::kComposedRotation}},
      {"inverse", Model::kCmdRotateInverse, &inverse, {0, 0x0111, 0x0222, 0x0333, 0, Model::kComposedRotation}},
      {"rotate", Model::kCmdRotate, &forward, {0, 0x0111, 0x0222, 0x0333, 0, Model::kComposedRotation}},
      {"turn the camera", Model::kCmdTurnCamera, &turned, {0x0111, Render::kCameraRotation, 0, 0, 0, Model::kComposedRotation}},
      {"instance on camera", Model::kCmdInstanceOnCamera, &product,
       {0, Render::kCameraRotation, 0, 0, kCommandInstance + 28, Model::kComposedRotation}},
  };
  for (Case& c : cases) {
    for (Fake* f : {&inverse, &forward, &product, &turned}) f->forget_calls();
    plant32(Model::kCurrentRotation, 0);
    ctx.eax = ctx.ecx = ctx.edx = 0;
    run(c.handler, 6);
    ASSERT_EQ(c.called->count(), 1u) << c.name;
    EXPECT_EQ(inverse.count() + forward.count() + product.count() + turned.count(), 1u) << c.name;
    const auto& call = c.called->last();
    const std::vector<uint32_t> got = {c.called == &turned ? call.eax : 0,
                                       call.ebx,
                                       c.called == &turned || c.called == &product ? 0 : call.ecx,
                                       c.called == &turned || c.called == &product ? 0 : call.edx,
                                       c.called == &product ? call.esi : 0,
                                       call.edi};
    EXPECT_EQ(got, c.registers) << c.name;
    EXPECT_EQ(ctx.read32(Model::kCurrentRotation), Model::kComposedRotation) << c.name;
  }
}

// The pivot: the offset turned by the current rotation moves the position;
// the inverse rotation of the angles, times a copy of the current rotation,
// becomes the current one, also when the current one is the composed
// rotation itself.
ENGINE_TEST_F(ModelCommands, PivotMovesThePositionByTheTurnedOffset) {
  Fake& inverse = fake(Model::kBuildInverseRotationCore);
  Fake& product = fake(Model::kMultiplyMatrix);
  plant32(kCommandInstance + 28, 0);
  plant_bytes(kCommandInstance + 32, {0x10, 0, 0x20, 0, 0x30, 0});
  // a quarter turn about z as rows: x' = -y... (m[i] x + m[3 + i] y + m[6 + i] z) >> 14
  plant_dwords(Model::kComposedRotation, {0, 0x4000, 0, static_cast<uint32_t>(-0x4000), 0, 0, 0, 0, 0x2000});
  plant32(Model::kCurrentRotation, Model::kComposedRotation);
  plant_dwords(Model::kPivotOffset, {100, 200, 300});
  position(1000, 2000, 3000);
  run(Model::kCmdPivotRotate, 0);
  EXPECT_EQ(words(Objects::kCurrentPosition, 3), (std::vector<int32_t>{1000 - 200, 2000 + 100, 3000 + 150}));
  ASSERT_EQ(inverse.count(), 1u);
  EXPECT_EQ((std::array{inverse.last().ebx, inverse.last().ecx, inverse.last().edx, inverse.last().edi}),
            (std::array{0x10u, 0x20u, 0x30u, Model::kLocalRotation}));
  EXPECT_EQ(words(Model::kRotationSaveArea, 3), (std::vector<int32_t>{0, 0x4000, 0}));
  ASSERT_EQ(product.count(), 1u);
  EXPECT_EQ((std::array{product.last().esi, product.last().ebx, product.last().edi}),
            (std::array{Model::kLocalRotation, Model::kRotationSaveArea, Model::kComposedRotation}));
  EXPECT_EQ(ctx.read32(Model::kCurrentRotation), Model::kComposedRotation);

  // The offset is turned by the engine's register-result rotation.
  Fake& turn = fake(Objects::kRotateVectorToRegisters).does([](recomp::GuestContext& c) {
    c.eax = 1;
    c.ebx = 2;
    c.ecx = 3;
  });
  position(1000, 2000, 3000);
  run(Model::kCmdPivotRotate, 0);
  EXPECT_EQ(words(Objects::kCurrentPosition, 3), (std::vector<int32_t>{1001, 2002, 3003}));
  ASSERT_EQ(turn.count(), 1u);
  EXPECT_EQ((std::array{turn.last().ebx, turn.last().esi}),
            (std::array{Model::kComposedRotation, Model::kPivotOffset}));

  // Without a current rotation there is nothing to turn about: the position
  // and the rotations stay as they are.
  plant32(Model::kCurrentRotation, 0);
  position(1000, 2000, 3000);
  run(Model::kCmdPivotRotate, 0);
  EXPECT_EQ(words(Objects::kCurrentPosition, 3), (std::vector<int32_t>{1000, 2000, 3000}));
  EXPECT_EQ(turn.count(), 1u);
  EXPECT_EQ(inverse.count(), 2u);
  EXPECT_EQ(ctx.read32(Model::kCurrentRotation), 0u);
}

// The driver-table steps of every row, and the plain step; the detail
// choices of rows 2 and 3 read their own thresholds.
ENGINE_TEST_F(ModelCommands, EveryRowStepsAndChoosesByItsOwnThresholds) {
  plant32(kObject, 50);  // the distance is the depth less 50
  for (uint32_t row = 0; row < 4; ++row)
    plant_dwords(Model::kDetailThresholds + 16 * row, {1000 * (row + 1), 1000 * (row + 1) + 500, 0x7FFFFFFF, 0x7FFFFFFF});
  for (uint32_t row = 0; row < 4; ++row) {
    for (const int32_t d : {1000 * static_cast<int32_t>(row + 1) - 1, 1000 * static_cast<int32_t>(row + 1)}) {
      plant32(Objects::kCurrentDriverTable, 0x2000);
      plant32(Model::kDriverStepInhibit, 0);
      position(0, d + 50, 0);
      run(Model::kCmdStepDriverTableBeyond[row]);
      EXPECT_EQ(ctx.read32(Objects::kCurrentDriverTable), d < 1000 * static_cast<int32_t>(row + 1) ? 0x2000u : 0x2000u + 176)
          << "row " << row << ", d " << d;
    }
  }
  for (const uint32_t inhibit : {0u, 1u}) {
    plant32(Objects::kCurrentDriverTable, 0x2000);
    plant32(Model::kDriverStepInhibit, inhibit);
    run(Model::kCmdStepDriverTable);
    EXPECT_EQ(ctx.read32(Objects::kCurrentDriverTable), inhibit ? 0x2000u : 0x2000u + 176);
  }
  const uint32_t objects[2] = {0x08410000u, 0x08420000u};
  for (uint32_t h = 0; h < 2; ++h) plant32(Startup::kObjectHandleTable + 4 * (20 + h), objects[h]);
  plant_bytes(kCommandList + 2 + 8, {2, 0, 20, 0, 0, 0, 21, 0, 0, 0});
  for (uint32_t row : {0u, 2u, 3u}) {
    for (const auto& [d, chosen] : {std::pair{1000 * static_cast<int32_t>(row + 1) - 1, 0}, std::pair{1000 * static_cast<int32_t>(row + 1), 1}}) {
      plant32(Objects::kCurrentObject, kObject);
      position(0, d + 50, 0);
      EXPECT_EQ(run(Model::kCmdChooseDetail[row], 8), objects[chosen] + kObjectListStart + 4) << row << " " << d;
    }
  }
}

ENGINE_TEST_F(ModelCommands, TheSelectorWithoutDepthTestsTakesTheLinearSpans) {
  plant32(Model::kPolygonClassWord, 6);
  if constexpr (Library::kGlide) {
    run(Model::kSelectRoutinesNoDepth);
    EXPECT_EQ(ctx.read32(Model::kPolygonClassWord), 6u);  // nothing to choose under Glide
  } else {
    for (uint32_t slot = 0; slot < 14; ++slot) plant32(Model::kSpanRoutineSlots + 4 * slot, 0xAB00 + slot);
    run(Model::kSelectRoutinesNoDepth);
    const uint32_t expected[14] = {0xAB00, kFillSpanSolid, 0xAB02, 0xAB03, 0xAB04, 0xAB05, 0xAB06,
                                   kScanEdgesB, kDrawSpansTexturedF, 0xAB09, kScanEdgesB, kDrawSpansTexturedD, 0xAB0C, 0xAB0D};
    for (uint32_t slot = 0; slot < 14; ++slot)
      EXPECT_EQ(ctx.read32(Model::kSpanRoutineSlots + 4 * slot), expected[slot]) << "slot " << slot;
  }
}

// A model's walk list stores its transforms into the array WalkModel was
// given, record by record, and leaves the model's own data alone.
ENGINE_TEST_F(ModelCommands, StoredTransformsGoToTheWalksOutputArray) {
  constexpr uint32_t kModel = 0x08440000u, kOutput = 0x08450000u;
  constexpr uint32_t kHandle = 7;
  plant32(Startup::kObjectHandleTable + 4 * kHandle, kModel);
  plant32(kCommandInstance + kInstanceHandle, kHandle);
  plant_dwords(kCommandInstance + kInstancePosition, {10, 20, 30});
  plant32(Objects::kModelCommandTable + 0, Model::kCmdRotationFixed);
  plant32(Objects::kModelCommandTable + 4, Model::kCmdStoreTransform);
  // a command that uses EDI for its own ends: the next still gets the output
  constexpr uint32_t kUsesEdi = 0x08460000u;
  Fake& uses_edi = fake(kUsesEdi).does([](recomp::GuestContext& c) { c.edi = 0x08470000u; });
  plant32(Objects::kModelCommandTable + 8, kUsesEdi);
  plant_dwords(Model::kFixedRotation, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  // the walk list at +0x60: the fixed rotation, the command using EDI, then
  // store as record 1, then the end
  plant32(kModel + kModelWalkList, 0x60 - kModelWalkList);
  plant_bytes(kModel + 0x60, {0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 4, 0, 1, 0, 0, 0, 0xFF, 0xFF});
  recomp::guest_fill(ctx, kModel + 0x78, 0xCC, 0x100);
  recomp::guest_fill(ctx, kOutput, 0xEE, 0x100);
  call(WalkModel, kCommandInstance, kOutput);
  EXPECT_EQ(uses_edi.count(), 1u);
  EXPECT_EQ(words(kOutput + 48, 12), (std::vector<int32_t>{10, 20, 30, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(ctx.read32(kOutput), 0xEEEEEEEEu);  // record 0 untouched
  EXPECT_EQ(ctx.read32(kOutput + 96), 0xEEEEEEEEu);
  for (uint32_t at = kModel + 0x78; at < kModel + 0x178; at += 4) ASSERT_EQ(ctx.read32(at), 0xCCCCCCCCu) << std::hex << at;
  // without a rotation nothing is stored
  plant32(Objects::kModelCommandTable + 0, Model::kCmdRotationNone);
  recomp::guest_fill(ctx, kOutput, 0xEE, 0x100);
  call(WalkModel, kCommandInstance, kOutput);
  EXPECT_EQ(ctx.read32(kOutput + 48), 0xEEEEEEEEu);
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
