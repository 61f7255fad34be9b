#include "engine/geometry/collision.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "cpu/helpers.h"

#include "engine/geometry/geometry.h"
#include "engine/interface/interface.h"
#include "engine/model/model_commands.h"
#include "engine/objects/draw_lists.h"
#include "engine/startup/startup.h"

namespace game::engine::ENGINE_NS {

namespace {

int32_t negate(int32_t v) { return i32(0u - u32(v)); }

int32_t state(GuestContext& ctx, uint32_t offset) { return ctx.read_i32(query_field(offset)); }
void set_state(GuestContext& ctx, uint32_t offset, int32_t value) { ctx.write32(query_field(offset), u32(value)); }

struct Vec {
  int32_t x, y, z;
  int32_t operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
};
Vec read_vec(GuestContext& ctx, uint32_t at) { return {ctx.read_i32(at), ctx.read_i32(at + 4), ctx.read_i32(at + 8)}; }
void write_vec(GuestContext& ctx, uint32_t at, const Vec& v) {
  ctx.write32(at, u32(v.x));
  ctx.write32(at + 4, u32(v.y));
  ctx.write32(at + 8, u32(v.z));
}
Vec minus(const Vec& a, const Vec& b) { return {i32(u32(a.x) - u32(b.x)), i32(u32(a.y) - u32(b.y)), i32(u32(a.z) - u32(b.z))}; }

// The scaled dot product: three 64-bit products summed (wrapping), shifted
// arithmetically by 14, the low 32 bits.
int32_t dot14(const Vec& a, const Vec& n) {
  const uint64_t sum = static_cast<uint64_t>(int64_t{a.x} * n.x) + static_cast<uint64_t>(int64_t{a.y} * n.y) +
                       static_cast<uint64_t>(int64_t{a.z} * n.z);
  return shift14(static_cast<int64_t>(sum));
}

// The model an instance's handle names: 0 for an empty entry and for a
// handle outside the table (the hide bit is no part of the handle). The
// handle comes with the scene's data; past the table it would take any word
// that follows for a model.
uint32_t model_of(GuestContext& ctx, uint32_t instance) {
  const uint32_t handle = ctx.read32(instance + kInstanceHandle) & 0x3FFFFFFFu;
  if (handle >= static_cast<uint32_t>(kHandleCount)) return 0;
  return ctx.read32(Startup::kObjectHandleTable + 4 * handle);
}

// Runs a model's command list; the address of its end entry, or 0 when the
// list names a command outside the table (or between its entries) or runs
// on past the bound. The codes come from the model file: one outside the
// table would call through whatever word follows it, and a list without an
// end entry would run on through memory.
uint32_t run_to_end_entry(GuestContext& ctx, uint32_t at) {
  for (int n = 0; n < kMaxListCommands; ++n) {
    const int16_t word = ctx.read_i16(at);
    if (word < 0) return at;
    if (static_cast<uint32_t>(word) / 4 >= kModelCommandCount || word % 4 != 0) return 0;
    const uint32_t handler = ctx.read32(Objects::kModelCommandTable + static_cast<uint32_t>(word));
    at = run_command(ctx, handler, at + 2, static_cast<uint16_t>(word));
  }
  return 0;
}

// The face's normal (the table entry of its normal number, reversed for a
// negative number), stored in ModelQueryState.
Vec store_face_normal(GuestContext& ctx, uint32_t face) {
  const int32_t k = ctx.read_i16(face + kFaceNormal);
  const uint32_t m = static_cast<uint32_t>(k < 0 ? -k : k);
  const uint32_t at = Model::kNormalBuffer + 6 * (m - 1);
  Vec n{ctx.read_i16(at), ctx.read_i16(at + 2), ctx.read_i16(at + 4)};
  if (k < 0) n = {-n.x, -n.y, -n.z};
  write_vec(ctx, query_field(kQueryNormal), n);
  return n;
}

// (P - instance position).n + d.
int32_t plane_distance(GuestContext& ctx, uint32_t face, const Vec& n) {
  const Vec p = read_vec(ctx, query_field(kQueryPoint)), origin = read_vec(ctx, query_field(kQueryInstancePos));
  return i32(u32(dot14(minus(p, origin), n)) + ctx.read32(face + kFacePlane));
}

bool corner_count_fits(uint32_t n) { return n >= 1 && n <= kMaxFaceCorners; }

// The walk of one node: every leaf, first child first. The tree is packed
// depth first, so every node and face of a sound tree starts after all
// that the walk has been through before it: `next` is the lowest address
// the next one may take. A child or face that starts below it would walk
// again what was walked (a split whose children overlap or lead back) and
// is not walked, so a damaged tree costs at most one step per byte it
// spans, not the step budget on every query. Trees deeper than
// kMaxFaceTreeDepth, and walks longer than the step budget, are cut off.
void walk_node(GuestContext& ctx, uint32_t node, int depth, int32_t& steps, uint32_t& next) {
  if (depth > kMaxFaceTreeDepth || node < next || --steps < 0) return;
  const int16_t first = ctx.read_i16(node);
  if (first < 0) {
    next = node + 10;
    walk_node(ctx, node + 10, depth + 1, steps, next);
    walk_node(ctx, node + 2 + static_cast<uint32_t>(ctx.read_i16(node + 8)), depth + 1, steps, next);
    return;
  }
  next = node + 2;
  // A leaf without faces is no valid model data: the words after it are the
  // next node's, which would be tested as a face.
  if (first == 0) return;
  set_state(ctx, kQueryFacesLeft, first);
  uint32_t face = node + 2;
  do {
    if (face < next || --steps < 0) return;
    const uint32_t result = call_body(ctx, Collision::kTestModelFace, {.esi = face});
    if (result != 0) set_state(ctx, kQueryTreeResult, i32(result));
    next = face + 1;
    face += ctx.read16(face + kFaceLength);
    set_state(ctx, kQueryFacesLeft, state(ctx, kQueryFacesLeft) - 1);
  } while (state(ctx, kQueryFacesLeft) > 0);
}

}  // namespace

ENGINE_BODY(WalkModelCore)(GuestContext& ctx) {
  const uint32_t instance = ctx.esi, edi = ctx.edi, ebp = ctx.ebp;
  for (uint32_t i = 0; i < 3; ++i) ctx.write32(Objects::kCurrentPosition + 4 * i, ctx.read32(instance + kInstancePosition + 4 * i));
  ctx.write32(Objects::kCurrentInstance, instance);
  const uint32_t model = model_of(ctx, instance);
  if (model == 0) return;  // its walk list would be read from guest address 0
  run_command_list(ctx, model + kModelWalkList + ctx.read32(model + kModelWalkList));
  ctx.edi = edi;
  ctx.ebp = ebp;
}

ENGINE_BODY(StartModelTreeWalk)(GuestContext& ctx) {
  ctx.esi = ctx.read32(query_field(kQueryTreeRoot));
  set_state(ctx, kQueryTreeResult, 0);
  ctx.eax = call_body(ctx, Collision::kWalkModelTree, {.esi = ctx.esi});
}

ENGINE_BODY(WalkModelTree)(GuestContext& ctx) {
  int32_t steps = kMaxFaceTreeSteps;
  uint32_t next = ctx.esi;
  walk_node(ctx, ctx.esi, 0, steps, next);
  ctx.eax = u32(state(ctx, kQueryTreeResult));
}

ENGINE_BODY(TestModelFace)(GuestContext& ctx) {
  const uint32_t face = ctx.esi;
  ctx.eax = 0;
  write_vec(ctx, query_field(kQueryPoint), read_vec(ctx, query_field(kQueryCentre)));
  if (state(ctx, kQueryMode) == kSegmentMode) {
    const BodyResult crossing = call_body_registers(ctx, Collision::kIntersectFacePlane, {.esi = face});
    if (crossing.edx == 0) return;
    write_vec(ctx, query_field(kQueryPoint), {i32(crossing.eax), i32(crossing.ebx), i32(crossing.ecx)});
  } else {
    const int32_t distance = i32(call_body(ctx, Collision::kFacePlaneDistance, {.esi = face}));
    if (distance > state(ctx, kQueryRadius) || distance < state(ctx, kQueryLowest)) return;
  }
  if (call_body(ctx, Collision::kTestPointInFace, {.esi = face}) == 0) return;
  // the count is a word of the library's data: anything but 0 to 9 records nothing
  const uint32_t count = ctx.read32(query_field(kQueryContactCount));
  if (count < kMaxContacts) {
    ctx.write32(query_field(kQueryPlane), ctx.read32(face + kFacePlane));
    guest_copy(ctx, query_field(kQueryContacts) + kContactSize * count, query_field(kQueryInstancePos), kContactSize);
    ctx.write32(query_field(kQueryContactCount), count + 1);
  }
  set_state(ctx, kQueryHitFlag, kFaceHit);
  ctx.eax = kFaceHit;
}

ENGINE_BODY(FacePlaneDistance)(GuestContext& ctx) {
  const Vec n = store_face_normal(ctx, ctx.esi);
  ctx.eax = u32(plane_distance(ctx, ctx.esi, n));
}

ENGINE_BODY(IntersectFacePlane)(GuestContext& ctx) {
  const uint32_t face = ctx.esi;
  const Vec n = store_face_normal(ctx, face);
  const Vec h = read_vec(ctx, query_field(kQueryHalfVector));
  const int32_t along = dot14(h, n);
  const int32_t distance = plane_distance(ctx, face, n);
  // a segment parallel to the plane (1 / 0, an infinite t) never crosses it
  const double t = along == 0 ? 0.0 : static_cast<double>(negate(distance)) * (1.0 / static_cast<double>(along));
  // t rounded to a float, within [-1, 1]: the ends of the segment belong to it.
  // A t beyond 2 can round to no float within 1, and is turned away before
  // the rounding, since a double past the float range has no float value.
  const bool crosses = along != 0 && std::fabs(t) <= 2.0 && std::fabs(static_cast<float>(t)) <= 1.0f;
  if (crosses) ctx.write_f32(query_field(kQueryScratch), static_cast<float>(t));
  if (!crosses) {
    ctx.edx = 0;
    ctx.zf = 1;
    return;
  }
  const Vec p = read_vec(ctx, query_field(kQueryPoint));
  uint32_t point[3];
  for (int i = 0; i < 3; ++i) {
    const int32_t offset = fist32(ctx, static_cast<double>(h[i]) * t);
    ctx.write32(query_field(kQueryCrossing) + 4u * static_cast<uint32_t>(i), u32(offset));
    point[i] = u32(p[i]) + u32(offset);
  }
  ctx.eax = point[0];
  ctx.ebx = point[1];
  ctx.ecx = point[2];
  ctx.edx = 0xFFFFFFFFu;
  ctx.zf = 0;
  ctx.esi = face;
}

ENGINE_BODY(TestPointInFace)(GuestContext& ctx) {
  const uint32_t face = ctx.esi;
  ctx.eax = 0;
  ctx.zf = 1;
  // A face of no corners, or of more than the vertex buffer holds (which the
  // gathering takes as none), is not valid model data: with no edge to fail,
  // the polygon test would find every point inside it.
  if (!corner_count_fits(ctx.read16(face + kFaceCorners))) return;
  call_body(ctx, Collision::kGatherFaceVertices, {.esi = face, .edi = query_field(kQueryFaceBuffer)});
  const Vec p = read_vec(ctx, query_field(kQueryPoint));
  const Vec low = read_vec(ctx, query_field(kQueryBoxMin)), high = read_vec(ctx, query_field(kQueryBoxMax));
  const uint32_t r = u32(state(ctx, kQueryRadius));
  for (int i = 0; i < 3; ++i)
    if (i32(u32(p[i]) + r) < low[i] || i32(u32(p[i]) - r) > high[i]) return;
  ctx.eax = call_body(ctx, Collision::kPointInsideFacePolygon);
  ctx.zf = ctx.eax == 0 ? 1 : 0;
}

ENGINE_BODY(PointInsideFacePolygon)(GuestContext& ctx) {
  ctx.eax = 0;
  ctx.zf = 1;
  const uint32_t buffer = query_field(kQueryFaceBuffer);
  const uint32_t n = ctx.read32(buffer);
  if (!corner_count_fits(n)) return;  // more edges than the buffer holds would be read past its end
  const Vec normal = read_vec(ctx, query_field(kQueryNormal)), p = read_vec(ctx, query_field(kQueryPoint));
  // magnitudes taken in 64 bits: a component of -2^31 has no 32-bit magnitude and
  // would lose the comparison to every other axis
  const int64_t ax = std::llabs(normal.x), ay = std::llabs(normal.y), az = std::llabs(normal.z);
  // the two axes left after dropping the dominant one (ties: z, then y, then x)
  const int dominant = (az >= ax && az >= ay) ? 2 : (ay >= ax ? 1 : 0);
  const int a = dominant == 0 ? 1 : 0, b = dominant == 2 ? 1 : 2;
  // z and x: the edge passes on c < 0 for a normal component of 0 or more; y the other way round
  const bool positive = normal[dominant] >= 0;
  const bool pass_negative = dominant == 1 ? !positive : positive;
  for (uint32_t i = 0; i < n; ++i) {
    const Vec v = minus(read_vec(ctx, buffer + 4 + 12 * i), p), w = minus(read_vec(ctx, buffer + 16 + 12 * i), p);
    const int64_t c = static_cast<int64_t>(static_cast<uint64_t>(int64_t{v[a]} * w[b]) -
                                           static_cast<uint64_t>(int64_t{w[a]} * v[b]));
    if ((c < 0) != pass_negative) return;
  }
  ctx.eax = 0xFFFFFFFFu;
  ctx.zf = 0;
}

ENGINE_BODY(GatherFaceVertices)(GuestContext& ctx) {
  const uint32_t face = ctx.esi, buffer = ctx.edi;
  uint32_t n = ctx.read16(face + kFaceCorners);
  if (n > kMaxFaceCorners) n = 0;  // never past the buffer's 25 vertices; gathers nothing
  ctx.write32(buffer, n);
  Vec low{0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}, high{-0x7FFFFFFF, -0x7FFFFFFF, -0x7FFFFFFF};
  for (uint32_t k = 0; k < n; ++k) {
    const Vec v = read_vec(ctx, Model::kVertexBuffer + 12u * ctx.read16(face + kFaceVertices + 2 * k));
    low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
    high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
    write_vec(ctx, buffer + 4 + 12 * k, v);
  }
  if (n != 0) write_vec(ctx, buffer + 4 + 12 * n, read_vec(ctx, buffer + 4));
  write_vec(ctx, query_field(kQueryBoxMin), low);
  write_vec(ctx, query_field(kQueryBoxMax), high);
}

ENGINE_BODY(SetModelParamsCore)(GuestContext& ctx) {
  write_vec(ctx, query_field(kQueryCentre), {i32(ctx.eax), i32(ctx.ebx), i32(ctx.ecx)});
  set_state(ctx, kQueryRadius, i32(ctx.edx));
  set_state(ctx, kQueryLowest, i32(ctx.edi));
  set_state(ctx, kQueryContactCount, 0);
}

ENGINE_BODY(SetModelSphereCore)(GuestContext& ctx) {
  const uint32_t start = ctx.esi, ebp = ctx.ebp;
  const Vec v = read_vec(ctx, ctx.edi);
  const Vec h{v.x >> 1, v.y >> 1, v.z >> 1};
  int32_t r = i32(ctx.eax) >> 1;
  if (r <= 0) r = i32(call_body(ctx, Geometry::kVectorLengthCore, {.eax = u32(h.x), .ebx = u32(h.y), .ecx = u32(h.z)}));
  write_vec(ctx, query_field(kQueryHalfVector), h);
  set_state(ctx, kQueryRadius, r);
  const Vec s = read_vec(ctx, start);
  write_vec(ctx, query_field(kQueryCentre), {i32(u32(s.x) + u32(h.x)), i32(u32(s.y) + u32(h.y)), i32(u32(s.z) + u32(h.z))});
  set_state(ctx, kQueryContactCount, 0);
  ctx.esi = start;
  ctx.ebp = ebp;
}

ENGINE_BODY(TestModelInstanceCore)(GuestContext& ctx) {
  const uint32_t instance = ctx.esi, mode = ctx.ebx;
  ctx.eax = 0;
  const uint32_t model = model_of(ctx, instance);
  if (model == 0) return;
  const Vec centre = read_vec(ctx, query_field(kQueryCentre)), position = read_vec(ctx, instance + kInstancePosition);
  const uint32_t r = u32(state(ctx, kQueryRadius));
  if (ctx.read16(model + kModelFlags) & 4) {
    for (int axis : {2, 1, 0}) {
      const uint32_t box = model + kModelBoxMin + 8u * static_cast<uint32_t>(axis);
      if (i32(u32(position[axis]) + ctx.read32(box)) > i32(u32(centre[axis]) + r) ||
          i32(u32(position[axis]) + ctx.read32(box + 4)) < i32(u32(centre[axis]) - r))
        return;
    }
  } else {
    const int32_t reach = i32(r + ctx.read32(instance + kInstanceRadius));
    for (int axis : {1, 0, 2}) {
      const int32_t d = i32(u32(centre[axis]) - u32(position[axis]));
      if (d > reach || d < negate(reach)) return;
    }
  }
  ctx.write32(Objects::kCurrentObject, model);
  ctx.write32(Objects::kCurrentInstance, instance);
  set_state(ctx, kQueryMode, i32(mode));
  if (i32(mode) == kBoundsMode) {
    set_state(ctx, kQueryHitFlag, kBoundsHit);
    ctx.eax = kBoundsHit;
    return;
  }
  write_vec(ctx, query_field(kQueryInstancePos), position);
  write_vec(ctx, Objects::kCurrentPosition, position);
  const uint32_t list_offset = ctx.read32(model + kModelCollisionList);
  if (list_offset == 0) return;
  const uint32_t end = run_to_end_entry(ctx, model + kModelCollisionList + list_offset);
  if (end == 0) return;  // a damaged list has no end entry to take the tree from
  const uint32_t tree_offset = ctx.read32(end + 2);
  if (tree_offset == 0) return;
  ctx.write32(query_field(kQueryTreeRoot), end + 2 + tree_offset);
  ctx.eax = call_body(ctx, Collision::kStartModelTreeWalk);
}

ENGINE_BODY(TestModelInstanceEntry)(GuestContext& ctx) {
  const uint32_t ebp = ctx.ebp;
  set_state(ctx, kQueryHitFlag, 0);
  call_body(ctx, Collision::kTestModelInstanceCore, {.ebx = ctx.ebx, .esi = ctx.esi});
  ctx.eax = u32(state(ctx, kQueryHitFlag));
  ctx.ebp = ebp;
}

ENGINE_BODY(TestModelInstancesACore)(GuestContext& ctx) {
  const uint32_t first = ctx.esi, out = ctx.edi, ebp = ctx.ebp;
  const int32_t count = i32(ctx.eax), stride = i32(ctx.edx), range = i32(ctx.ecx);
  set_state(ctx, kQueryHitFlag, 0);
  set_state(ctx, kQueryARange, range);
  set_state(ctx, kQueryAStride, stride);
  set_state(ctx, kQueryAMode, i32(ctx.ebx));
  set_state(ctx, kQueryACount, count);
  ctx.eax = 0;
  if (count <= 0) return;
  const int32_t y = state(ctx, kQueryCentre + 4);
  auto record = [&](int32_t index) { return first + u32(index) * u32(stride); };
  auto y_of = [&](int32_t index) { return ctx.read_i32(record(index) + kInstancePosition + 4); };
  int32_t lo = 0, hi = count - 1;
  for (int32_t half = (hi - lo) >> 1; half != 0; half = (hi - lo) >> 1) {
    const int32_t mid = lo + half;
    if (y_of(mid) >= y)
      hi = mid;
    else
      lo = mid;
  }
  set_state(ctx, kQueryAStartIndex, lo);
  ctx.write32(query_field(kQueryAStartRecord), record(lo));
  // Tests record `index` when its y lies within the range; false when it does not.
  auto test = [&](int32_t index) {
    const int32_t d = i32(u32(y_of(index)) - u32(y));
    if (i32(d < 0 ? 0u - u32(d) : u32(d)) > state(ctx, kQueryARange)) return false;
    if (call_body(ctx, Collision::kTestModelInstanceCore, {.ebx = u32(state(ctx, kQueryAMode)), .esi = record(index)}) != 0)
      set_state(ctx, kQueryALastHit, index);
    return true;
  };
  for (int32_t i = lo; i >= 0 && test(i); --i) {
  }
  for (int32_t i = lo + 1; i < count && test(i); ++i) {
  }
  ctx.eax = u32(state(ctx, kQueryHitFlag));
  if (ctx.eax != 0) ctx.write32(out, u32(state(ctx, kQueryALastHit)));
  ctx.edi = out;
  ctx.ebp = ebp;
}

ENGINE_BODY(TestModelInstancesBCore)(GuestContext& ctx) {
  const uint32_t first = ctx.esi, out = ctx.edi, ebp = ctx.ebp;
  const int32_t count = i32(ctx.eax), stride = i32(ctx.edx);
  set_state(ctx, kQueryHitFlag, 0);
  ctx.eax = 0;
  if (count <= 0) return;
  const uint32_t end = first + u32(count) * u32(stride);
  ctx.write32(query_field(kQueryBEnd), end);
  set_state(ctx, kQueryBStride, stride);
  set_state(ctx, kQueryBMode, i32(ctx.ebx));
  ctx.write32(query_field(kQueryBFirst), first);
  uint32_t p = first;
  // The count bounds the walk as well: where count x stride passes 32 bits,
  // the wrapped end address alone could let the records go round the whole
  // address space, or for ever.
  for (int32_t n = 0; n < count && i32(p) < i32(end); ++n, p += u32(stride))
    if (call_body(ctx, Collision::kTestModelInstanceCore, {.ebx = u32(state(ctx, kQueryBMode)), .esi = p}) != 0)
      ctx.write32(query_field(kQueryBLastHit), p);
  ctx.eax = u32(state(ctx, kQueryHitFlag));
  // a stride of 0 tests no record, so a hit always has a stride to divide by
  if (ctx.eax != 0 && stride != 0) ctx.write32(out, (ctx.read32(query_field(kQueryBLastHit)) - first) / u32(stride));
  ctx.edi = out;
  ctx.ebp = ebp;
}

ENGINE_BODY(GetContactPlanesCore)(GuestContext& ctx) {
  const uint32_t out = ctx.edi, ebp = ctx.ebp;
  // The count is a word of the library's data that any guest store can
  // reach; above ten it would read past the contact records and write past
  // the caller's room for ten planes, so no more than ten are handed back.
  const uint32_t count = std::min(ctx.read32(query_field(kQueryContactCount)), kMaxContacts);
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t contact = query_field(kQueryContacts) + kContactSize * k;
    const Vec position = read_vec(ctx, contact), n = read_vec(ctx, contact + 12);
    const int32_t w = i32(ctx.read32(contact + 24) - u32(dot14(position, n)));
    write_vec(ctx, out + kContactPlaneSize * k, n);
    ctx.write32(out + kContactPlaneSize * k + 12, u32(w));
  }
  ctx.eax = count;
  ctx.ebp = ebp;
}

ENGINE_BODY(ProjectPointOntoPlaneCore)(GuestContext& ctx) {
  const uint32_t point = ctx.esi, plane = ctx.ebx, out = ctx.edi, ebp = ctx.ebp;
  const Vec n = read_vec(ctx, plane);
  const int32_t q = negate(i32(u32(dot14(read_vec(ctx, point), n)) + ctx.read32(plane + 12)));
  for (uint32_t i = 0; i < 3; ++i) {
    const int32_t in = ctx.read_i32(point + 4 * i);
    ctx.write32(out + 4 * i, u32(in) + u32(shift14(int64_t{q} * n[static_cast<int>(i)])));
  }
  ctx.ebp = ebp;
}

}  // namespace game::engine::ENGINE_NS
