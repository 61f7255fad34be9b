// The render target, the depth limit and world box, the frame's control
// words and statistics, and ConvertColour.
#include "engine/state/render_state.h"
#include "engine_fixture.h"

namespace game::engine::ENGINE_NS::test {
namespace {

constexpr uint32_t kStateOut = 0x08100000u;

class RenderState : public EngineTest {
 protected:
  RenderState() {
    plant_f64(Render::kSlopeScale, 65536.0);
    plant_f64(Render::kDepthScaleNumerator, 2.0);
    plant_f32(Render::kWindowOffset, 0.5f);
    plant_f32(Render::kDepthLimitF, 1000.0f);
    plant32(Render::kViewWidth, 0xFFFFFFFFu);  // the image's values: no real call passes them
    plant32(Render::kFrameBuffer, 0xFFFFFFFFu);
  }
  void target(int32_t width, int32_t height, int32_t distance, int32_t pitch = 1280, int32_t x = 0, int32_t y = 0) {
    call(SetRenderTarget, x, y, width, height, distance, pitch, 0x04000000u, 0x05000000u);
  }
};

ENGINE_TEST_F(RenderState, SideCullingValuesRoundByTheControlWord) {
  struct Case {
    uint16_t control;
    int32_t radius_x, radius_y, slope_x, slope_y;
  } cases[] = {{0x037F, 92683, 81921, 65536, 49152}, {0x0C7F, 92682, 81921, 65536, 49152}};
  for (const Case& c : cases) {
    plant32(Render::kViewWidth, 0);  // force the extent group
    ctx.fpu_control = c.control;
    target(640, 480, 320);
    EXPECT_EQ(ctx.read_i32(Render::kSideRadiusScaleX), c.radius_x) << std::hex << c.control;
    EXPECT_EQ(ctx.read_i32(Render::kSideRadiusScaleY), c.radius_y);
    EXPECT_EQ(ctx.read_i32(Render::kSideSlopeX), c.slope_x);
    EXPECT_EQ(ctx.read_i32(Render::kSideSlopeY), c.slope_y);
  }
  ctx.fpu_control = 0x037F;
}

ENGINE_TEST_F(RenderState, TheTwoGroupsAreRecomputedOnlyWhenTheirInputsChange) {
  target(640, 480, 320, 1280, 10, 20);
  EXPECT_EQ(ctx.read32(Render::kViewOrigin), 0x04000000u + 20 * 1280 + 20);
  EXPECT_EQ(ctx.read_f32(Render::kWindowXF), 10.5f);
  EXPECT_EQ(ctx.read_f32(Render::kProjectionDistanceF), 320.0f);
  EXPECT_EQ(ctx.read_f32(Render::kDepthScale), 2.0f / 320.0f);
  EXPECT_EQ(ctx.read_f32(Render::kDistanceOverLimit), 0.32f);

  plant32(Render::kViewOrigin, 1);
  plant32(Render::kHalfWidth, 2);
  plant32(Render::kSpanPoolBase, 3);
  target(640, 480, 320, 1280, 10, 20);  // the same values: only the span pool
  EXPECT_EQ(ctx.read32(Render::kViewOrigin), 1u);
  EXPECT_EQ(ctx.read32(Render::kHalfWidth), 2u);
  EXPECT_EQ(ctx.read32(Render::kSpanPoolBase), 0x05000000u);

  target(640, 480, 320, 2048, 10, 20);  // a new pitch: both groups
  EXPECT_EQ(ctx.read32(Render::kViewOrigin), 0x04000000u + 20 * 2048 + 20);
  EXPECT_EQ(ctx.read32(Render::kHalfWidth), 320u);
  EXPECT_EQ(ctx.read_f32(Render::kInverseDepthLimit), 1.0f / 1000.0f);

  // each of the origin's inputs alone recomputes it
  target(640, 480, 320, 2048, 12, 20);  // x
  EXPECT_EQ(ctx.read32(Render::kViewOrigin), 0x04000000u + 20 * 2048 + 24);
  target(640, 480, 320, 2048, 12, 21);  // y
  EXPECT_EQ(ctx.read32(Render::kViewOrigin), 0x04000000u + 21 * 2048 + 24);
  call(SetRenderTarget, 12, 21, 640, 480, 320, 2048, 0x04100000u, 0x05000000u);  // the frame buffer
  EXPECT_EQ(ctx.read32(Render::kViewOrigin), 0x04100000u + 21 * 2048 + 24);
}

ENGINE_TEST_F(RenderState, HalvesShiftArithmetically) {
  struct Case {
    int32_t width, half, last;
  } cases[] = {{641, 320, 640}, {-3, -2, -4}, {1, 0, 0}};
  for (const Case& c : cases) {
    target(c.width, 480, 320);
    EXPECT_EQ(ctx.read_i32(Render::kHalfWidth), c.half) << c.width;
    EXPECT_EQ(ctx.read_i32(Render::kLastColumn), c.last);
    EXPECT_EQ(ctx.read_f32(Render::kHalfWidthF), static_cast<float>(c.half));
  }
}

ENGINE_TEST_F(RenderState, TheFrameBracketsTheControlWord) {
  ctx.fpu_control = 0x027F;
  call(SetDepthLimit, 0x7FFFFFFF);
  EXPECT_EQ(ctx.read_f32(Render::kDepthLimitF), 2147483648.0f);
  plant16(Render::kDefaultControlWord, 0x037F);
  plant16(Render::kFrameControlWord, 0x0C7F);
  plant_dwords(Render::kLeafPolygonCount, {5, 6, 7});
  Fake& compose = fake(Render::kComposeViewMatrix);
  Fake& angle = fake(Render::kAngleOfVectorCore).returns(300);
  Fake& turn = fake(Render::kMultiplyMatrixB);
  plant_dwords(Render::kCameraRotation, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  if constexpr (!Library::kGlide) fake(Render::kResetSpanLists);
  ctx.fpu_push(1.0);  // left by the caller: the frame starts with an empty stack
  ctx.push32(0);
  recomp::call_guest_address(ctx, Render::kBeginFrame);
  EXPECT_EQ(ctx.fpu_control, 0x0C7Fu);
  EXPECT_EQ(ctx.fpu_top, 0u);
  call(GetStatistics, kStateOut, kStateOut + 4, kStateOut + 8);
  EXPECT_EQ(ctx.read32(kStateOut) + ctx.read32(kStateOut + 4) + ctx.read32(kStateOut + 8), 0u);
  EXPECT_EQ(compose.last().eax, Render::kCameraRotation);
  EXPECT_EQ(compose.last().ebx, Render::kCameraRotationFloat);
  EXPECT_EQ(angle.last().eax, 2u);  // row 0, column 1
  EXPECT_EQ(angle.last().ebx, 5u);  // row 1, column 1
  EXPECT_EQ(turn.last().eax, 300u);
  EXPECT_EQ(turn.last().ebx, Render::kCameraRotation);
  EXPECT_EQ(turn.last().edi, Render::kCameraTurnRotation);
  EXPECT_EQ(ctx.read32(Render::kPolygonQueuePointerA), Render::kPolygonQueueA);
  call(EndFrame);
  EXPECT_EQ(ctx.fpu_control, 0x037Fu);
}

ENGINE_TEST_F(RenderState, TheStartsLastStepBuildsTheRasteriserInKovraOnly) {
  if constexpr (!Library::kGlide) {
    Fake& rasteriser = fake(Render::kInitRasteriser);
    Fake& fog = fake(Render::kBuildFogTables);
    init_fpu_control(ctx);
    EXPECT_EQ((std::array{rasteriser.count(), fog.count()}), (std::array{size_t{1}, size_t{1}}));
  } else {
    init_fpu_control(ctx);
  }
  EXPECT_EQ(ctx.read_i32(Render::kDepthLimit), 0x7FFFFFFF);
  // The control words come from the reset unit, whatever word the game ran
  // with, and neither is loaded: the unit keeps the reset word.
  ctx.fpu_control = 0x027F;
  init_fpu_control(ctx);
  EXPECT_EQ(ctx.read16(Render::kDefaultControlWord), 0x037Fu);
  EXPECT_EQ(ctx.read16(Render::kFrameControlWord), 0x0C7Fu);
  EXPECT_EQ(ctx.fpu_control, 0x037Fu);
}

ENGINE_TEST_F(RenderState, SpanResetOnlyInKovraAndOnlyWhenNotInhibited) {
  fake(Render::kComposeViewMatrix);
  fake(Render::kAngleOfVectorCore);
  fake(Render::kMultiplyMatrixB);
  if constexpr (!Library::kGlide) {
    Fake& reset = fake(Render::kResetSpanLists);
    call(BeginFrame);
    EXPECT_EQ(reset.count(), 1u);
    plant32(Render::kSpanResetInhibit, 1);
    call(BeginFrame);
    EXPECT_EQ(reset.count(), 1u);
    EXPECT_EQ(ctx.read32(Render::kPolygonQueuePointerB), Render::kPolygonQueueB);
  } else {
    call(BeginFrame);  // no span lists to reset
  }
  call(EndFrame);
  plant32(Render::kSpanPoolPointer, 0x05000400u);
  call(GetSpanPoolUse, 0x05000000u, kStateOut);
  EXPECT_EQ(ctx.read32(kStateOut), 0x400u);
}

ENGINE_TEST_F(RenderState, WorldBoundsAndColourConversionOfEveryBit) {
  plant32(Render::kBoundsMin + 12, 0x5A5A5A5Au);  // the maxima lie first, then the minima
  call(SetWorldBounds, -1, -2, -3, 4, 5, 6);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ctx.read_i32(Render::kBoundsMin + 4 * i), -1 - static_cast<int32_t>(i));
    EXPECT_EQ(ctx.read_i32(Render::kBoundsMax + 4 * i), 4 + static_cast<int32_t>(i));
  }
  EXPECT_EQ(ctx.read32(Render::kBoundsMin + 12), 0x5A5A5A5Au);

  // Pixels whose red, green and blue each mix set and clear bits, and whose
  // lowest green bit (the one 5-5-5 drops) is set in some and not in others,
  // through the lone first pixel of an odd count and both halves of a pair.
  // Odd and even counts, 2 the smallest, over a destination holding a
  // pattern, which must stay just past the count's last pixel.
  const uint16_t pixels[] = {0xA5E3, 0x5A1C, 0xC7B9, 0x3826, 0x0861};
  for (size_t i = 0; i < std::size(pixels); ++i) plant16(kStateOut + 2 * i, pixels[i]);
  for (int32_t count : {5, 4, 2}) {
    recomp::guest_fill(ctx, kStateOut + 16, 0x5A, 16);
    call(ConvertColour, kStateOut, kStateOut + 16, count);
    for (int32_t i = 0; i < count; ++i) {
      const uint16_t p = pixels[i];
      const uint16_t red = p >> 11, green = (p >> 5) & 0x3F, blue = p & 0x1F;
      EXPECT_EQ(ctx.read16(kStateOut + 16 + 2 * i), (red << 10) | ((green >> 1) << 5) | blue) << count << " pixel " << i;
    }
    EXPECT_EQ(ctx.read16(kStateOut + 16 + 2 * count), 0x5A5Au) << count;
  }
  plant16(kStateOut + 32, 0x1234);
  call(ConvertColour, kStateOut, kStateOut + 32, 1);  // below the contract: nothing
  EXPECT_EQ(ctx.read16(kStateOut + 32), 0x1234u);
}

}  // namespace
}  // namespace game::engine::ENGINE_NS::test
