// The clippers by bit pattern: corners on and across the near and far
// planes and the screen edges, signed zeros, the pools' limit, and the
// screen quad's rejections and trims.
#include "engine/geometry/clipping.h"

#include <array>
#include <bit>
#include <cmath>

#include "engine/state/render_state.h"
#include "engine_fixture.h"

namespace game::engine::ENGINE_NS::test {
namespace {

constexpr uint32_t kClipCorners = 0x08300000u, kClipList = 0x08310000u, kQuad = 0x08320000u;

struct Out {
  uint32_t count;
  uint32_t list;
  std::vector<uint32_t> corners;
};

class Clipping : public EngineTest {
 protected:
  Clipping() {
    plant_f32(Render::kHalfWidthF, 320);
    plant_f32(Render::kHalfHeightF, 240);
    plant_f32(Render::kViewWidthF, 640);
    plant_f32(Render::kViewHeightF, 480);
    plant32(Render::kProjectionDistance, 100);
    plant_f32(Render::kProjectionDistanceF, 100);
    plant_f32(Render::kInverseDistance, 0.01f);
    plant_f32(Render::kDistanceOverLimit, 0.1f);
    plant_f32(Render::kDepthLimitF, 1000);
    plant_f32(Render::kInverseDepthLimit, 0.001f);
    plant_f32(Clip::kClipLowEdge, 0.0f);
    plant_f32(Clip::kQuadExtentScale, 1.0f);
    plant_f32(Clip::kQuadDepthBias, 0.5f);
    plant_dwords(Clip::kQuadCornerList, {Clip::kQuadCorners, Clip::kQuadCorners + 36, Clip::kQuadCorners + 72,
                                         Clip::kQuadCorners + 108});
  }
  // Corner k of the input records.
  static uint32_t corner(uint32_t k) { return kClipCorners + kPolygonVertexSize * k; }
  void view_corner(uint32_t k, float vx, float vy, float vz, float attr = 0, float v = 0) {
    plant_f32(corner(k) + kVertexVx, vx);
    plant_f32(corner(k) + kVertexVy, vy);
    plant_f32(corner(k) + kVertexVz, vz);
    plant_f32(corner(k) + kVertexAttr, attr);
    plant_f32(corner(k) + kVertexV, v);
  }
  void screen_corner(uint32_t k, float sx, float sy, float vz = 100, float u = 0, float v = 0) {
    plant_f32(corner(k) + kVertexSx, sx);
    plant_f32(corner(k) + kVertexSy, sy);
    plant_f32(corner(k) + kVertexVz, vz);
    plant_f32(corner(k) + kVertexRz, 1 / vz);
    plant_f32(corner(k) + kVertexU, u);
    plant_f32(corner(k) + kVertexV, v);
  }
  Out clip(uint32_t stage, std::vector<uint32_t> corners) {
    for (uint32_t k = 0; k < corners.size(); ++k) plant32(kClipList + 4 * k, corner(corners[k]));
    plant32(kClipList + 4 * static_cast<uint32_t>(corners.size()), 0xEEEEEEEEu);
    const BodyResult r = call_body_registers(ctx, stage, {.eax = static_cast<uint32_t>(corners.size()), .esi = kClipList});
    EXPECT_EQ(ctx.zf, r.eax == 0 ? 1 : 0);
    EXPECT_EQ(ctx.sf, 0);
    EXPECT_EQ(r.edi, r.esi + 4 * r.eax);
    Out out{r.eax, r.esi, {}};
    for (uint32_t k = 0; k < r.eax; ++k) out.corners.push_back(ctx.read32(r.esi + 4 * k));
    return out;
  }
  float at(uint32_t record, uint32_t field) { return ctx.read_f32(record + field); }
  uint32_t made1(uint32_t k) const { return Clip::kClipPool1 + kPolygonVertexSize * k; }
  uint32_t made2(uint32_t k) const { return Clip::kClipPool2 + kPolygonVertexSize * k; }
};

ENGINE_TEST_F(Clipping, InsidePolygonsComeBackAsTheyWere) {
  for (uint32_t k = 0; k < 4; ++k) view_corner(k, 10.0f * k, 5, k == 0 ? 100 : k == 3 ? 1000 : 500);  // on both planes
  for (uint32_t stage : {Clip::kClipPolygonStage1A, Clip::kClipPolygonStage1B, Clip::kClipPolygonStage1C}) {
    const Out out = clip(stage, {0, 1, 2, 3});
    EXPECT_EQ(out.list, Clip::kClipList1);
    EXPECT_EQ(out.corners, (std::vector<uint32_t>{corner(0), corner(1), corner(2), corner(3)}));
    EXPECT_EQ(ctx.read32(kClipList + 16), corner(0));  // slot n took slot 0
    EXPECT_EQ(ctx.read32(Clip::kClipPool1Next), Clip::kClipPool1);
  }
  for (uint32_t k = 0; k < 3; ++k) screen_corner(k, k == 0 ? 0.0f : 640.0f, k == 2 ? 480.0f : 0.0f);
  const Out out = clip(Clip::kClipPolygonStage2C, {0, 1, 2});
  EXPECT_EQ(out.corners, (std::vector<uint32_t>{corner(0), corner(1), corner(2)}));
  EXPECT_EQ(out.list, Clip::kClipList2 + 16);  // after the first pass and its closing slot
  // one or two corners come back as they are
  EXPECT_EQ(clip(Clip::kClipPolygonStage1A, {1}).count, 1u);
  EXPECT_EQ(clip(Clip::kClipPolygonStage2A, {0, 1}).count, 2u);
}

ENGINE_TEST_F(Clipping, NearAndFarPlanesMakeProjectedCorners) {
  // a triangle with one corner in front (z 50) and one beyond (z 1500)
  view_corner(0, 0, 0, 500, 1, 2);
  view_corner(1, 100, 40, 1500, 3, 4);
  view_corner(2, -50, -20, 50, 5, 6);
  const Out out = clip(Clip::kClipPolygonStage1C, {0, 1, 2});
  // 0 inside: 0, far(0-1); 1 beyond, 2 in front: far(1-2), near(1-2); 2 in front, 0 inside: near(2-0)
  EXPECT_EQ(out.corners, (std::vector<uint32_t>{corner(0), made1(0), made1(1), made1(2), made1(3)}));
  // far corner of 0-1: t = 0.5, x 50, y 20 scaled by near/far
  EXPECT_EQ(std::bit_cast<uint32_t>(at(made1(0), kVertexVz)), std::bit_cast<uint32_t>(1000.0f));
  EXPECT_EQ(at(made1(0), kVertexRz), 0.001f);
  EXPECT_FLOAT_EQ(at(made1(0), kVertexSx), 320 + 50 * 0.1f);
  EXPECT_FLOAT_EQ(at(made1(0), kVertexSy), 240 - 20 * 0.1f);
  EXPECT_FLOAT_EQ(at(made1(0), kVertexU), 2);
  EXPECT_FLOAT_EQ(at(made1(0), kVertexV), 3);
  // from beyond to in front: the far corner first, then the near one
  EXPECT_EQ(at(made1(1), kVertexVz), 1000.0f);
  EXPECT_EQ(at(made1(2), kVertexVz), 100.0f);
  EXPECT_EQ(at(made1(2), kVertexRz), 0.01f);
  // near corner of 1-2: t = (100 - 1500) / (50 - 1500), unscaled
  const double t = (100.0 - 1500.0) / (50.0 - 1500.0);
  EXPECT_FLOAT_EQ(at(made1(2), kVertexSx), static_cast<float>(320 + (-150 * t + 100)));
  EXPECT_FLOAT_EQ(at(made1(2), kVertexSy), static_cast<float>(240 + ((40 + 20) * t - 40)));
  EXPECT_FLOAT_EQ(at(made1(2), kVertexU), static_cast<float>(2 * t + 3));
  // the edge routine's registers: EBX, ECX, EDX, ESI kept, EAX the rz bits, EDI moved on
  ctx.write32(Clip::kClipPool1Next, Clip::kClipPool1);
  ctx.ebx = 0x11, ctx.esi = 0x22;
  ctx.eax = Render::kProjectionDistanceF, ctx.ecx = corner(0), ctx.edx = corner(2), ctx.edi = 0x08330000u;
  ctx.push32(0);
  recomp::call_guest_address(ctx, Clip::kClipEdgeStage1A);
  EXPECT_EQ((std::array{ctx.ebx, ctx.ecx, ctx.edx, ctx.esi, ctx.edi}),
            (std::array{0x11u, corner(0), corner(2), 0x22u, 0x08330004u}));
  EXPECT_EQ(ctx.eax, std::bit_cast<uint32_t>(0.01f));
  EXPECT_EQ(ctx.read32(0x08330000u), made1(0));
}

ENGINE_TEST_F(Clipping, PlaneCasesByDepthBits) {
  view_corner(0, 0, 0, 100);  // exactly on the near plane: inside
  view_corner(1, 0, 0, 50);
  view_corner(2, 0, 0, -0.0f);  // negative zero: in front
  view_corner(3, 0, 0, 2000);
  // on the plane to outside: a corner at the same place
  Out out = clip(Clip::kClipPolygonStage1A, {0, 1});
  EXPECT_EQ(out.corners, (std::vector<uint32_t>{corner(0), made1(0), made1(1)}));
  EXPECT_EQ(at(made1(0), kVertexSx), 320.0f);
  // wholly in front, wholly beyond
  EXPECT_EQ(clip(Clip::kClipPolygonStage1A, {1, 2, 1}).count, 0u);
  EXPECT_EQ(clip(Clip::kClipPolygonStage1A, {3, 3, 3}).count, 0u);
  // in front to beyond: near first; beyond to in front: far first
  out = clip(Clip::kClipPolygonStage1A, {2, 3});
  ASSERT_EQ(out.count, 4u);
  EXPECT_EQ((std::array{at(made1(0), kVertexVz), at(made1(1), kVertexVz), at(made1(2), kVertexVz), at(made1(3), kVertexVz)}),
            (std::array{100.0f, 1000.0f, 1000.0f, 100.0f}));
}

ENGINE_TEST_F(Clipping, ScreenEdgesAcceptTheirBoundsAndNotNegativeZero) {
  screen_corner(0, 640, 100);
  screen_corner(1, 0.0f, 200);
  screen_corner(2, 320, 480);
  EXPECT_EQ(clip(Clip::kClipPolygonStage2A, {0, 1, 2}).count, 3u);
  EXPECT_EQ(ctx.read32(Clip::kClipPool2Next), Clip::kClipPool2);
  // -0.0 lies outside on the low side: two corners at the low edge
  screen_corner(1, -0.0f, 200);
  Out out = clip(Clip::kClipPolygonStage2A, {0, 1, 2});
  EXPECT_EQ(out.corners, (std::vector<uint32_t>{corner(0), made2(0), made2(1), corner(2)}));
  EXPECT_EQ(std::bit_cast<uint32_t>(at(made2(0), kVertexSx)), 0u);  // ClipLowEdge's bits
  // wholly right: nothing after the first pass; wholly below: nothing after the second
  for (uint32_t k = 0; k < 3; ++k) screen_corner(k, 700.0f + k, 100);
  out = clip(Clip::kClipPolygonStage2A, {0, 1, 2});
  EXPECT_EQ(out.count, 0u);
  EXPECT_EQ(out.list, Clip::kClipList2);
  for (uint32_t k = 0; k < 3; ++k) screen_corner(k, 100.0f + k, 500);
  EXPECT_EQ(clip(Clip::kClipPolygonStage2A, {0, 1, 2}).count, 0u);
}

ENGINE_TEST_F(Clipping, ScreenCornersInterpolatePerspectiveCorrectly) {
  // an edge from x -100 (depth 100) to x 300 (depth 300) crossing the left edge
  screen_corner(0, -100, 100, 100, 10, 20);
  screen_corner(1, 300, 300, 300, 50, 60);
  screen_corner(2, 300, 100, 300, 50, 20);
  const Out out = clip(Clip::kClipPolygonStage2C, {0, 1, 2});
  // x pass: made(0) on 2-0 (entering), then... 0 out, 1 in: made on 0-1 first
  ASSERT_EQ(out.count, 4u);
  const uint32_t n = made2(0);
  EXPECT_EQ(at(n, kVertexSx), 0.0f);
  const double t = 100.0 / 400.0;  // along the screen
  EXPECT_FLOAT_EQ(at(n, kVertexSy), static_cast<float>(200 * t + 100));
  EXPECT_FLOAT_EQ(at(n, kVertexRz), static_cast<float>((1.0 / 300 - 1.0 / 100) * t + 1.0 / 100));
  const double view_t = (100.0 * 100) / ((300.0 - 0) * 300 + 100.0 * 100);
  EXPECT_FLOAT_EQ(at(n, kVertexVz), static_cast<float>(200 * view_t + 100));
  EXPECT_FLOAT_EQ(at(n, kVertexU), static_cast<float>(40 * view_t + 10));
  EXPECT_FLOAT_EQ(at(n, kVertexV), static_cast<float>(40 * view_t + 20));
  // a Stage 2 edge routine keeps EAX as well
  ctx.write32(Clip::kClipPool2Next, Clip::kClipPool2);
  ctx.eax = Render::kViewHeightF, ctx.ecx = corner(0), ctx.edx = corner(1), ctx.edi = 0x08330000u;
  ctx.push32(0);
  recomp::call_guest_address(ctx, Clip::kClipEdgeStage2YB);
  EXPECT_EQ(ctx.eax, Render::kViewHeightF);
  EXPECT_EQ(ctx.edi, 0x08330004u);
}

// The three formats clip alike and differ in what their new corners carry:
// A neither attribute, B the one at +24, C both u and v; what a format does
// not carry keeps what the pool record held.
ENGINE_TEST_F(Clipping, EachFormatInterpolatesOnlyItsOwnAttributes) {
  constexpr uint32_t kKept = 0xEEEEEEEEu;
  auto spoil_pools = [&] {
    for (uint32_t k = 0; k < 12; ++k)
      for (uint32_t field : {kVertexAttr, kVertexV}) plant32(made1(k) + field, kKept), plant32(made2(k) + field, kKept);
  };
  const double t1 = 0.5;  // the far corner of edge 0-1 below
  const double t2 = (100.0 * 100) / ((300.0 - 0) * 300 + 100.0 * 100);  // the left-edge corner's view t
  const struct {
    char format;
    uint32_t stage1, stage2;
    bool attr, v;
  } formats[] = {
      {'A', Clip::kClipPolygonStage1A, Clip::kClipPolygonStage2A, false, false},
      {'B', Clip::kClipPolygonStage1B, Clip::kClipPolygonStage2B, true, false},
      {'C', Clip::kClipPolygonStage1C, Clip::kClipPolygonStage2C, true, true},
  };
  for (const auto& f : formats) {
    SCOPED_TRACE(std::string("format ") + f.format);
    // near and far: one corner beyond the far plane
    view_corner(0, 0, 0, 500, 1, 2);
    view_corner(1, 100, 40, 1500, 3, 4);
    view_corner(2, -50, -20, 500, 5, 6);
    spoil_pools();
    Out out = clip(f.stage1, {0, 1, 2});
    ASSERT_EQ(out.count, 4u);
    EXPECT_EQ(out.corners, (std::vector<uint32_t>{corner(0), made1(0), made1(1), corner(2)}));
    EXPECT_FLOAT_EQ(at(made1(0), kVertexSx), 320 + 50 * 0.1f);
    if (f.attr) EXPECT_FLOAT_EQ(at(made1(0), kVertexAttr), static_cast<float>(2 * t1 + 1));
    else EXPECT_EQ(ctx.read32(made1(0) + kVertexAttr), kKept);
    if (f.v) EXPECT_FLOAT_EQ(at(made1(0), kVertexV), static_cast<float>(2 * t1 + 2));
    else EXPECT_EQ(ctx.read32(made1(0) + kVertexV), kKept);
    // the screen: an edge entering over the left edge, its attribute (u) 10 to 50
    screen_corner(0, -100, 100, 100, 10, 20);
    screen_corner(1, 300, 300, 300, 50, 60);
    screen_corner(2, 300, 100, 300, 50, 20);
    spoil_pools();
    out = clip(f.stage2, {0, 1, 2});
    ASSERT_EQ(out.count, 4u);
    EXPECT_EQ(at(made2(0), kVertexSx), 0.0f);
    EXPECT_FLOAT_EQ(at(made2(0), kVertexVz), static_cast<float>(200 * t2 + 100));
    if (f.attr) EXPECT_FLOAT_EQ(at(made2(0), kVertexAttr), static_cast<float>(40 * t2 + 10));
    else EXPECT_EQ(ctx.read32(made2(0) + kVertexAttr), kKept);
    if (f.v) EXPECT_FLOAT_EQ(at(made2(0), kVertexV), static_cast<float>(40 * t2 + 20));
    else EXPECT_EQ(ctx.read32(made2(0) + kVertexV), kKept);
  }
}

ENGINE_TEST_F(Clipping, MoreNewCornersThanThePoolHoldsAreRefused) {
  // a star of 8 corners each alternating far beyond and in front: 2 new corners per edge
  for (uint32_t k = 0; k < 8; ++k) view_corner(k, static_cast<float>(k), 0, k % 2 ? 5000.0f : 10.0f);
  const uint32_t pool_end = Clip::kClipPool1 + kClipPoolRecords * kPolygonVertexSize;  // ClipList1 follows
  const Out refused = clip(Clip::kClipPolygonStage1A, {0, 1, 2, 3, 4, 5, 6, 7});
  EXPECT_EQ(refused.count, 0u);
  EXPECT_EQ(ctx.read32(Clip::kClipPool1Next), pool_end);  // twelve made, no thirteenth
  // six of them need exactly twelve
  EXPECT_EQ(clip(Clip::kClipPolygonStage1A, {0, 1, 2, 3, 4, 5}).count, 12u);
  // a count of 0, a negative one and one past the list's room take nothing
  for (uint32_t n : {0u, 0xFFFFFFFFu, 72u}) {
    const BodyResult r = call_body_registers(ctx, Clip::kClipPolygonStage1A, {.eax = n, .esi = kClipList});
    EXPECT_EQ(r.eax, 0u) << n;
    EXPECT_EQ(ctx.zf, 1);
  }
  // an edge routine with its pool taken makes nothing
  ctx.write32(Clip::kClipPool2Next, Clip::kClipPool2 + kClipPoolRecords * kPolygonVertexSize);
  screen_corner(0, -10, 0);
  screen_corner(1, 10, 0);
  const BodyResult r = call_body_registers(
      ctx, Clip::kClipEdgeStage2XA, {.eax = Clip::kClipLowEdge, .ecx = corner(0), .edx = corner(1), .edi = 0x08330000u});
  EXPECT_EQ(r.edi, 0x08330000u);
}

// The first stage's output list holds 72 corners: 71 corners of which one
// lies beyond the far plane give 72 and are clipped; two such corners give
// 73, refused whether the last output is a corner passed on or one made,
// and nothing is written past the list. 72 corners are more than the stage
// takes, however they lie.
ENGINE_TEST_F(Clipping, OutputsThatWouldPassTheListAreRefused) {
  const uint32_t after = Clip::kClipList1 + 4 * kClipList1Slots;
  std::vector<uint32_t> all(72);
  for (uint32_t k = 0; k < 72; ++k) all[k] = k;
  const struct {
    const char* what;
    std::vector<uint32_t> beyond;
    uint32_t n, count;
  } cases[] = {{"one beyond", {10}, 71, 72},
               {"two beyond, a corner passed on last", {10, 20}, 71, 0},
               {"two beyond, a corner made last", {0, 20}, 71, 0},
               {"72 corners", {}, 72, 0}};
  for (const auto& c : cases) {
    for (uint32_t k = 0; k < 72; ++k) view_corner(k, static_cast<float>(k), 0, 500.0f);
    for (uint32_t k : c.beyond) view_corner(k, static_cast<float>(k), 0, 5000.0f);
    plant32(after, 0x5A5A5A5Au);
    const Out out = clip(Clip::kClipPolygonStage1A, std::vector<uint32_t>(all.begin(), all.begin() + c.n));
    EXPECT_EQ(out.count, c.count) << c.what;
    EXPECT_EQ(ctx.read32(after), 0x5A5A5A5Au) << c.what;
  }
}

// The second stage's list holds 144: an x pass filling it whole leaves no
// room for the y pass, and nothing goes past the list.
ENGINE_TEST_F(Clipping, AnXPassFillingTheSecondListIsRefused) {
  const uint32_t after = Clip::kClipList2 + 4 * kClipList2Slots;
  std::vector<uint32_t> all(143);
  for (uint32_t k = 0; k < 143; ++k) {
    screen_corner(k, 100.0f + k, 100.0f);
    all[k] = k;
  }
  screen_corner(50, -20.0f, 100.0f);  // left of the screen: two corners for one
  plant32(after, 0x5A5A5A5Au);
  EXPECT_EQ(clip(Clip::kClipPolygonStage2A, all).count, 0u);
  EXPECT_EQ(ctx.read32(after), 0x5A5A5A5Au);
}

class QuadClip : public Clipping {
 protected:
  // x, depth, y, half width, half height; u left, v top, u right, v bottom
  BodyResult quad(int32_t x, int32_t d, int32_t y, int32_t w, int32_t h) {
    plant_dwords(kQuad, {static_cast<uint32_t>(x), static_cast<uint32_t>(d), static_cast<uint32_t>(y),
                         static_cast<uint32_t>(w), static_cast<uint32_t>(h)});
    plant_f32(kQuad + kQuadULeft, 0.0f);
    plant_f32(kQuad + kQuadVTop, 0.25f);
    plant_f32(kQuad + kQuadURight, 1.0f);
    plant_f32(kQuad + kQuadVBottom, 0.5f);
    return call_body_registers(ctx, Clip::kClipPolygonFull, {.esi = kQuad});
  }
  float v(int k, uint32_t field) { return at(Clip::kQuadCorners + kPolygonVertexSize * k, field); }
};

ENGINE_TEST_F(QuadClip, AcceptedQuadsAreProjectedAndScaled) {
  const BodyResult r = quad(0, 200, 0, 100, 50);
  EXPECT_EQ(r.eax, 4u);
  EXPECT_EQ(r.esi, Clip::kQuadCornerList);
  EXPECT_EQ((std::array{ctx.zf, ctx.sf, ctx.of, ctx.cf}), (std::array<uint8_t, 4>{0, 0, 0, 0}));
  // scale 0.5 at depth 200
  EXPECT_EQ((std::array{v(0, kVertexSx), v(0, kVertexSy), v(2, kVertexSx), v(2, kVertexSy)}),
            (std::array{270.0f, 215.0f, 370.0f, 265.0f}));
  EXPECT_EQ((std::array{v(1, kVertexSx), v(1, kVertexSy), v(3, kVertexSx), v(3, kVertexSy)}),
            (std::array{370.0f, 215.0f, 270.0f, 265.0f}));
  // texture coordinates times 128; +0.0 becomes 2^-120
  EXPECT_EQ(v(0, kVertexU), std::ldexp(1.0f, -120));
  EXPECT_EQ((std::array{v(1, kVertexU), v(0, kVertexV), v(3, kVertexV)}), (std::array{128.0f, 32.0f, 64.0f}));
  EXPECT_FLOAT_EQ(v(2, kVertexRz), 1.0f / 150);
}

ENGINE_TEST_F(QuadClip, RejectionsAndTrims) {
  const BodyResult r = quad(0, 100, 0, 10, 10);  // at the near distance
  EXPECT_EQ(r.eax, 0xFFFFFFFFu);
  EXPECT_EQ(r.esi, kQuad);
  EXPECT_EQ((std::array{ctx.zf, ctx.sf, ctx.of, ctx.cf}), (std::array<uint8_t, 4>{0, 1, 0, 0}));
  EXPECT_EQ(quad(2000, 200, 0, 10, 10).eax, 0xFFFFFFFFu);   // wholly right
  EXPECT_EQ(quad(-2000, 200, 0, 10, 10).eax, 0xFFFFFFFFu);  // wholly left
  EXPECT_EQ(quad(0, 200, -2000, 10, 10).eax, 0xFFFFFFFFu);  // wholly below
  // the left edge exactly at the width: kept, trimmed to zero width
  EXPECT_EQ(quad(660, 200, 0, 20, 10).eax, 4u);  // left 640, right 660
  EXPECT_EQ((std::array{v(0, kVertexSx), v(1, kVertexSx), v(2, kVertexSx)}), (std::array{640.0f, 640.0f, 640.0f}));
  EXPECT_EQ(v(1, kVertexU), v(0, kVertexU));  // t = 0: the left u
  // the top edge exactly at the height: kept
  EXPECT_EQ(quad(0, 200, -490, 10, 10).eax, 4u);
  EXPECT_EQ(v(0, kVertexSy), 480.0f);
  // the right edge exactly +0.0: kept
  EXPECT_EQ(quad(-660, 200, 0, 20, 10).eax, 4u);
  EXPECT_EQ(v(2, kVertexSx), 0.0f);
  // wider than the screen on both sides: left trimmed first, then right across the trimmed span
  EXPECT_EQ(quad(0, 200, 0, 1280, 10).eax, 4u);  // -320 .. 960 on screen
  EXPECT_EQ((std::array{v(0, kVertexSx), v(3, kVertexSx), v(1, kVertexSx), v(2, kVertexSx)}),
            (std::array{0.0f, 0.0f, 640.0f, 640.0f}));
  const float left = 128.0f * 0.25f;  // a quarter of the way across
  EXPECT_FLOAT_EQ(v(0, kVertexU), left);
  EXPECT_FLOAT_EQ(v(1, kVertexU), (128.0f - left) * (640.0f / 960.0f) + left);
}

}  // namespace
}  // namespace game::engine::ENGINE_NS::test
