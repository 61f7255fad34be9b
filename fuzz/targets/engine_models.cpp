// Object data as the engine's collision queries read it: a packed model (its
// header, collision command list, face tree and faces) from the engine's
// object data file, tested by a sphere query and by a segment query. The
// walk stays within its tree bounds, records at most ten contacts and never
// writes past the face vertex buffer.
#include <string>

#include "engine/geometry/collision.h"
#include "engine/interface/body_entries.h"
#include "engine/model/model_commands.h"
#include "engine/objects/draw_lists.h"
#include "engine/startup/startup.h"
#include "fuzz_target.h"
#include "guest_test.h"
#include "little_endian.h"

namespace recomp::fuzz {
namespace {

namespace engine = game::engine;
namespace kovra = game::engine::kovra;
using Collision = engine::CollisionLayout<engine::Kovra>;
using Objects = engine::ObjectLayout<engine::Kovra>;
using Model = engine::ModelLayout<engine::Kovra>;
using Startup = engine::StartupLayout<engine::Kovra>;

constexpr uint32_t kModel = 0x08000000u, kInstance = 0x07F00000u, kHandler = 0x0E000400u;
constexpr uint32_t kStart = 0x07F00100u, kVector = 0x07F00110u, kPlanes = 0x07F00200u;
constexpr uint32_t kGuardWord = Collision::kModelQueryState + engine::kQueryFaceBuffer + 4 + 12 * 25;
constexpr uint32_t kGuard = 0x600DF00Du;

struct Guest : testkit::GuestTest {
  using GuestTest::forget_fake_calls;
  Guest() {
    install_function(kHandler, [](GuestContext& c) { c.esp += 4; });
    for (uint32_t k = 0; k < engine::kModelCommandCount; ++k) ctx.write32(Objects::kModelCommandTable + 4 * k, kHandler);
    ctx.write32(Startup::kObjectHandleTable + 4, kModel);
    ctx.write32(kInstance + 8, 1);
    ctx.write32(kInstance + 12, 0x10000000);
  }
  void TestBody() override {}
  using testkit::GuestTest::call;
  using testkit::GuestTest::ctx;
};

Guest& guest() {
  static Guest g;
  return g;
}

using recomp::testkit::le16;
using recomp::testkit::le32;

// A model: header (box, flags, list offsets), a collision list of one
// command, and the tree from +0x80.
std::string model(const std::string& tree) {
  std::string m(0x80, '\0');
  m.replace(42, 4, le32(0x40 - 42));
  m.replace(46, 4, le32(0x46 - 46));
  m.replace(0x40, 6, le16(4) + le32(0x10));
  m.replace(0x46, 6, le16(0xFFFF) + le32(0x80 - 0x48));
  return m + tree;
}
std::string face(int16_t normal, int32_t d, std::initializer_list<uint16_t> vertices) {
  std::string f = le16(0) + le16(static_cast<uint16_t>(normal)) + le32(static_cast<uint32_t>(d));
  f += le16(static_cast<uint16_t>(14 + 2 * vertices.size())) + le16(0) + le16(static_cast<uint16_t>(vertices.size()));
  for (uint16_t v : vertices) f += le16(v);
  return f;
}

}  // namespace

std::vector<std::string> seeds() {
  const std::string a = face(1, 0, {0, 1, 2, 3}), b = face(-1, 10, {4, 7, 6, 5});
  const std::string leaf1 = le16(1) + a, leaf2 = le16(1) + b;
  const std::string split = le16(0xFFFF) + std::string(6, '\0') + le16(static_cast<uint16_t>(leaf1.size() + 8));
  std::string many(26, '\0');
  return {model(split + leaf1 + leaf2),
          model(le16(0xFFFF) + std::string(6, '\0') + le16(0xFFFE) + leaf1),  // a split that is its own second child
          model(le16(0) + a),                                                  // a leaf of no faces
          // a split whose first child leads back to it over a leaf of many faces of length 0
          model(le16(0xFFFF) + std::string(6, '\0') + le16(0xFFFE) + le16(0xFFFF) + std::string(6, '\0') +
                le16(static_cast<uint16_t>(-12)) + le16(30000) + face(1, 0, {0}).replace(8, 2, le16(0))),
          model(le16(2) + face(1, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}) + a)};
}

}  // namespace recomp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace recomp::fuzz;
  if (size > (1u << 16)) return 0;
  Guest& g = guest();
  g.forget_fake_calls();  // one fixture serves every input
  recomp::GuestContext& ctx = g.ctx;
  recomp::guest_fill(ctx, kModel, 0, 1u << 16);
  recomp::copy_to_guest(ctx, kModel, data, static_cast<uint32_t>(size));
  // the vertices and normals a collision list would leave: a square of eight
  for (uint32_t v = 0; v < 8; ++v) {
    const int32_t xy[4][2] = {{-50, -50}, {-50, 50}, {50, 50}, {50, -50}};
    ctx.write32(Model::kVertexBuffer + 12 * v, static_cast<uint32_t>(xy[v % 4][0]));
    ctx.write32(Model::kVertexBuffer + 12 * v + 4, static_cast<uint32_t>(xy[v % 4][1]));
    ctx.write32(Model::kVertexBuffer + 12 * v + 8, v < 4 ? 0u : 10u);
  }
  ctx.write16(Model::kNormalBuffer + 4, 0x4000);
  ctx.write32(kGuardWord, kGuard);
  g.call(kovra::SetModelParams, 0, 0, 5, 10, -10);
  g.call(kovra::DrawModel, kInstance, 1);
  FUZZ_CHECK(ctx.read32(Collision::kModelQueryState + engine::kQueryContactCount) <= 10);
  ctx.write32(kStart, 0), ctx.write32(kStart + 4, 0), ctx.write32(kStart + 8, static_cast<uint32_t>(-10));
  ctx.write32(kVector, 0), ctx.write32(kVector + 4, 0), ctx.write32(kVector + 8, 40);
  g.call(kovra::SetModelSphere, kStart, kVector, 0);
  g.call(kovra::DrawModel, kInstance, 2);
  FUZZ_CHECK(g.call(kovra::ScaleModelList, kPlanes) <= 10);
  FUZZ_CHECK(ctx.read32(kGuardWord) == kGuard);
  return 0;
}
