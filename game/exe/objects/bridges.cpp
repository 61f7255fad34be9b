/*
 * Converts between the game's integer coordinates and the library's float matrices, so that game
 * code can place, query and aim library objects. The setters build or read a placement matrix on
 * the guest stack, change it there and hand it back whole through set_placement. Both aiming paths
 * end in MatrixAimAtPoint, which takes the viewing position from the matrix it is given, so the
 * translation has to be set before it runs. GetObjectDrawHandle and ComposeObjectMatrix also hold
 * resources across guest calls and track them with EhFrame states.
 */
#include "exe/objects/bridges.h"

#include <bit>
#include <cmath>

#include "crt/eh_frame.h"
#include "exe/common/toolkit_imports.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/objects/callbacks.h"
#include "exe/objects/library_classes_decl.h"
#include "exe/objects/maths.h"
#include "exe/objects/scene_nodes.h"
#include "exe/objects/small_classes.h"
#include "exe/shell/crt_entries.h"

namespace game::exe {

namespace {

constexpr uint32_t kDrawHandleHandler = 0x4afda8;
constexpr uint32_t kDrawHandleUnwind = 0x4afda0;
constexpr uint32_t kComposeHandler = 0x4afdd8;
constexpr uint32_t kInterfacePair = 20;  // EBP-20: {object, interface}

// Runs when an exception leaves GetObjectDrawHandle in state 0. ReleaseHeldObject gets the address
// of the pair in that frame, so both words must be stored before the state is set.
void release_interface_pair(GuestContext& ctx) {
  unwind_tail_call(ctx, ctx.ebp - kInterfacePair, ReleaseHeldObject.address);
}

const RoutineRegistrar kEntries[] = {
    {kDrawHandleHandler, &frame_handler_in_image<kDrawHandleHandler>, "GetObjectDrawHandle frame handler"},
    {kDrawHandleUnwind, &release_interface_pair, "GetObjectDrawHandle unwind"},
    {kComposeHandler, &frame_handler_in_image<kComposeHandler>, "ComposeObjectMatrix frame handler"},
};

// Object and node slots.
constexpr uint32_t kNodeNamed = 28;
constexpr uint32_t kNodeMatrix = 56;
// Byte offset of a table entry that ComposeObjectMatrix uses twice: called on the node it gives
// the part, called on the part it gives the object above it.
constexpr uint32_t kUpperObject = 8;
constexpr uint32_t kPartMatrix = 48;

uint32_t placement(const GuestContext& ctx, uint32_t object) { return virtual_base(ctx, object, 4, 4); }
void get_placement(GuestContext& ctx, uint32_t object, uint32_t matrix) {
  call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, placement(ctx, object), 0, matrix);
}
void set_placement(GuestContext& ctx, uint32_t object, uint32_t matrix) {
  call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, placement(ctx, object), 4, matrix);
}
uint32_t node_named(GuestContext& ctx, uint32_t object, uint32_t name) {
  return call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, object, kNodeNamed, name);
}

// Guest routines take float arguments as 32-bit words, so the value is narrowed to float first and
// its bits are passed: 1.0 becomes 0x3F800000.
uint32_t float_bits(double value) { return std::bit_cast<uint32_t>(static_cast<float>(value)); }
double f32(const GuestContext& ctx, uint32_t address) { return ctx.read_f32(address); }

// A vector of three game coordinates in library units, each rounded to float.
void scaled_vector(GuestContext& ctx, uint32_t vector, int32_t x, int32_t y, int32_t z) {
  const double s = f32(ctx, kGameToLibraryScale);
  ctx.write_f32(vector, static_cast<float>(x * s));
  ctx.write_f32(vector + 4, static_cast<float>(y * s));
  ctx.write_f32(vector + 8, static_cast<float>(z * s));
}

// (d(0x4b1320) × d(axis)) × d(0x4b1358), rounded to float.
uint32_t turn(const GuestContext& ctx, uint32_t axis) {
  // The grouping matters: floating-point multiplication is not associative, and another order
  // could change the last bit of the angle.
  return float_bits((ctx.read_f64(kTurnFactor) * ctx.read_f64(axis)) * ctx.read_f64(kTurnDivisor));
}

// The target comes in game units but the matrix translation is in library units, so it is scaled
// before MatrixAimAtPoint subtracts one from the other.
void aim_at(GuestContext& ctx, int32_t tx, int32_t ty, int32_t tz, uint32_t matrix) {
  const double s = f32(ctx, kGameToLibraryScale);
  MatrixAimAtPoint(ctx, float_bits(tx * s), float_bits(ty * s), float_bits(tz * s), matrix);
}

// Vec3Cross takes both operands by value, so a and b are addresses whose three components are
// loaded here as raw words.
uint32_t cross(GuestContext& ctx, uint32_t result, uint32_t a, uint32_t b) {
  return Vec3Cross(ctx, result, ctx.read32(a), ctx.read32(a + 4), ctx.read32(a + 8), ctx.read32(b),
                   ctx.read32(b + 4), ctx.read32(b + 8));
}

// result = a × b through a temporary, copied back.
void multiply_into(GuestContext& ctx, uint32_t result, uint32_t a, uint32_t b) {
  // The temporary lets result be one of the operands. ComposeObjectMatrix passes m4 as both, and a
  // product written in place would overwrite elements still to be read.
  GuestFrame frame(ctx);
  const uint32_t temp = frame.alloc(kMatrix4Size);
  MatrixMultiply(ctx, temp, a, b);
  guest_copy(ctx, result, temp, kMatrix4Size);
}

}  // namespace

GUEST_BODY(TransformPointByObject)(GuestContext& ctx, uint32_t object, uint32_t name, uint32_t x, uint32_t y,
                                   uint32_t z) {
  const uint32_t node = node_named(ctx, object, name);
  if (node == 0) return 0;
  GuestFrame frame(ctx);
  const uint32_t m = frame.alloc(kMatrix4Size), n = frame.alloc(kMatrix4Size);
  const uint32_t t1 = frame.alloc(12), t2 = frame.alloc(12), p = frame.alloc(12);
  call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, node, kNodeMatrix, m);
  MatrixGetTranslation(ctx, m, t1);
  get_placement(ctx, object, n);
  MatrixGetTranslation(ctx, n, t2);
  // With its translation cleared, n only rotates the node's offset t1. Otherwise the object's
  // position would count twice, once here and once in the sums below.
  MatrixClearTranslation(ctx, n);
  const uint32_t turned = TransformPoint(ctx, p, t1, n);
  const double k = f32(ctx, kLibraryToGameScale);
  ctx.write32(x, static_cast<uint32_t>(ftol(ctx, (f32(ctx, t2) + f32(ctx, turned)) * k)));
  // The y and z sums are rounded to float before scaling while the x sum stays in double, so a
  // shared helper for the three would have to keep that difference.
  ctx.write32(y, static_cast<uint32_t>(
                     ftol(ctx, static_cast<float>(f32(ctx, t2 + 4) + f32(ctx, turned + 4)) * k)));
  ctx.write32(z, static_cast<uint32_t>(
                     ftol(ctx, static_cast<float>(f32(ctx, t2 + 8) + f32(ctx, turned + 8)) * k)));
  return 1;
}

// Finds the node, asks its first virtual base for the drawing interface by key, and calls the
// interface's entry at byte 12 for the handle. A missing node, base or interface gives 0.
GUEST_BODY(GetObjectDrawHandle)(GuestContext& ctx, uint32_t object) {
  EhFrame frame(ctx, EhFrame::Inline{}, kDrawHandleHandler);
  frame.reserve(8);
  const uint32_t root = node_named(ctx, object, kNoParentMarkerString);
  if (root == 0) return 0;
  const uint32_t base = virtual_base(ctx, root, 4, 1);
  uint32_t interface = 0;
  if (base != 0) {
    const uint32_t found = call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, base, 4, kInterfaceNameC);
    interface = DynamicCast(ctx, found, 0, kInterfaceSourceType, kDrawingInterfaceType, 0);
  }
  ctx.write32(frame.local(kInterfacePair), base);
  ctx.write32(frame.local(kInterfacePair - 4), interface);
  frame.state(0);
  const uint32_t result = interface != 0 ? call_virtual<uint32_t(uint32_t)>(ctx, interface, 12) : 0;
  // The state is cleared before the normal release, so an exception from the release itself cannot
  // make the unwind entry release the pair again.
  frame.state(-1);
  if (interface != 0) call_virtual<uint32_t(uint32_t)>(ctx, interface, 8);
  return result;
}

// ftol cuts toward zero, so a scaled -12.7 is stored as -12. As SetObjectPosition rounds to float
// on the way in, a position can come back one unit nearer zero.
GUEST_BODY(QueryObjectTransformB)(GuestContext& ctx, uint32_t object, uint32_t x, uint32_t y, uint32_t z) {
  GuestFrame frame(ctx);
  const uint32_t n = frame.alloc(kMatrix4Size), t = frame.alloc(12);
  get_placement(ctx, object, n);
  MatrixGetTranslation(ctx, n, t);
  const double k = f32(ctx, kLibraryToGameScale);
  ctx.write32(x, static_cast<uint32_t>(ftol(ctx, f32(ctx, t) * k)));
  ctx.write32(y, static_cast<uint32_t>(ftol(ctx, f32(ctx, t + 4) * k)));
  ctx.write32(z, static_cast<uint32_t>(ftol(ctx, f32(ctx, t + 8) * k)));
}

// Replaces only the translation of the current placement, which keeps the object's rotation.
GUEST_BODY(SetObjectPosition)(GuestContext& ctx, uint32_t object, int32_t x, int32_t y, int32_t z) {
  GuestFrame frame(ctx);
  const uint32_t v = frame.alloc(12), n = frame.alloc(kMatrix4Size);
  scaled_vector(ctx, v, x, y, z);
  get_placement(ctx, object, n);
  MatrixSetTranslation(ctx, n, v);
  set_placement(ctx, object, n);
}

GUEST_BODY(SetObjectTransform)(GuestContext& ctx, uint32_t object, int32_t a, int32_t b, int32_t c) {
  GuestFrame frame(ctx);
  const uint32_t n = frame.alloc(kMatrix4Size), t = frame.alloc(12), e = frame.alloc(36);
  const uint32_t m = frame.alloc(kMatrix4Size);
  get_placement(ctx, object, n);
  MatrixGetTranslation(ctx, n, t);
  // The third angle gets half a turn added, 2048 of 4096, so c = 0 is passed as 2048. The sum is
  // done unsigned because it may wrap, and signed overflow would be undefined.
  call_guest<Cdecl, void(int32_t, int32_t, int32_t, uint32_t)>(
      ctx, ctx.read32(kBuildInverseRotationSlot), a, b, static_cast<int32_t>(static_cast<uint32_t>(c) + 2048), e);
  MatrixInit(ctx, m, 1);
  const double scale = f32(ctx, kEngineMatrixScale);
  for (int32_t row = 0; row < 3; ++row)
    for (int32_t column = 0; column < 3; ++column) {
      // The nine integers are read transposed: row 0, column 1 of the matrix comes from e + 12,
      // the first entry of the second engine row. Each is scaled to float on the way.
      const double value = ctx.read_i32(e + 4 * (3 * column + row)) * scale;
      ctx.write_f32(MatrixElementRef(ctx, m, row, column), static_cast<float>(value));
    }
  MatrixSetTranslation(ctx, m, t);
  set_placement(ctx, object, m);
}

// Builds the placement from scratch without reading the old one. The position goes in first
// because the aim is measured from it, and the Z turn comes last so that it acts on the aimed
// matrix.
GUEST_BODY(BuildObjectRotation)(GuestContext& ctx, uint32_t object, int32_t x, int32_t y, int32_t z, int32_t tx,
                                int32_t ty, int32_t tz) {
  GuestFrame frame(ctx);
  const uint32_t m = frame.alloc(kMatrix4Size), v = frame.alloc(12);
  MatrixInit(ctx, m, 1);
  scaled_vector(ctx, v, x, y, z);
  MatrixSetTranslation(ctx, m, v);
  aim_at(ctx, tx, ty, tz, m);
  MatrixRotateZ(ctx, m, turn(ctx, kTurnZ));
  set_placement(ctx, object, m);
}

// Builds three perpendicular axes: d toward the target, c = d × up and b = c × d, stored as
// columns 1, 0 and 2. For d = (0, 1, 0), c is (1, 0, 0) and b is (0, 0, 1), which is the identity
// rotation.
GUEST_BODY(MatrixAimAtPoint)(GuestContext& ctx, uint32_t tx, uint32_t ty, uint32_t tz, uint32_t matrix) {
  GuestFrame frame(ctx);
  const uint32_t p = frame.alloc(12), d = frame.alloc(12), c = frame.alloc(12), b = frame.alloc(12);
  const uint32_t up = frame.alloc(12);
  MatrixGetTranslation(ctx, matrix, p);
  ctx.write_f32(d, static_cast<float>(static_cast<double>(std::bit_cast<float>(tx)) - f32(ctx, p)));
  ctx.write_f32(d + 4, static_cast<float>(static_cast<double>(std::bit_cast<float>(ty)) - f32(ctx, p + 4)));
  ctx.write_f32(d + 8, static_cast<float>(static_cast<double>(std::bit_cast<float>(tz)) - f32(ctx, p + 8)));
  Vec3Normalize(ctx, d);
  // Any earlier rotation is dropped here, and the translation with it, which is why p was read
  // first and is put back at the end.
  MatrixSetIdentity(ctx, matrix);
  ctx.write_f32(up, 0.0f);
  ctx.write_f32(up + 4, 0.0f);
  ctx.write_f32(up + 8, 1.0f);
  cross(ctx, c, d, up);
  Vec3Normalize(ctx, c);
  const double cx = f32(ctx, c), cy = f32(ctx, c + 4), cz = f32(ctx, c + 8);
  const double length = std::sqrt((cy * cy + cz * cz) + cx * cx);
  // The comparison is negated so that a NaN length also takes this branch; a plain less-than would
  // send it to the other one.
  if (!(length - ctx.read_f64(kAimSideOffset) >= ctx.read_f64(kAimSideLimit))) {
    cross(ctx, b, c, d);
    Vec3Normalize(ctx, b);
    MatrixSetColumn(ctx, matrix, 0, ctx.read32(c), ctx.read32(c + 4), ctx.read32(c + 8));
    MatrixSetColumn(ctx, matrix, 1, ctx.read32(d), ctx.read32(d + 4), ctx.read32(d + 8));
    MatrixSetColumn(ctx, matrix, 2, ctx.read32(b), ctx.read32(b + 4), ctx.read32(b + 8));
  } else {
    // Here the rotation is a plain quarter turn about X, and only the height component of d picks
    // its sign.
    const bool down = !(f32(ctx, d + 8) >= f32(ctx, kAimUpLimit));
    MatrixRotateX(ctx, matrix, std::bit_cast<uint32_t>(down ? -90.0f : 90.0f));
  }
  MatrixSetTranslation(ctx, matrix, p);
}

// Works out where the part sits in the world, aims a matrix from there, then takes the rotations
// of the object and the upper object out again, leaving a rotation relative to them in the
// component's matrix.
GUEST_BODY(ComposeObjectMatrix)(GuestContext& ctx, uint32_t object, uint32_t name, int32_t tx, int32_t ty,
                                int32_t tz) {
  const uint32_t node = node_named(ctx, object, name);
  if (node == 0) return 0;
  const uint32_t part = call_virtual<uint32_t(uint32_t)>(ctx, node, kUpperObject);
  if (part == 0) return 0;
  EhFrame frame(ctx, EhFrame::Inline{}, kComposeHandler);
  frame.reserve(16);
  const uint32_t first = frame.local(0x14), second = frame.local(0x1c);
  const uint32_t part_name = call_virtual<uint32_t(uint32_t)>(ctx, virtual_base(ctx, part, 4, 2), 8);
  toolkit::copy_string(ctx, first, part_name);
  frame.state(0);
  toolkit::construct_string(ctx, second, kPartSecondName);
  frame.state(1);
  const uint32_t component = CastObjectPartB(ctx, object, first, second, 101);
  // The state steps back before the second string is destroyed, so unwinding from here on covers
  // only the first, which lives until the end.
  frame.state(0);
  toolkit::destroy_string(ctx, second);
  if (component == 0) {
    frame.state(-1);
    toolkit::destroy_string(ctx, first);
    return 0;
  }
  GuestFrame locals(ctx);
  const uint32_t n1 = locals.alloc(kMatrix4Size), m2 = locals.alloc(kMatrix4Size);
  const uint32_t m3 = locals.alloc(kMatrix4Size), m4 = locals.alloc(kMatrix4Size);
  const uint32_t inverse = locals.alloc(kMatrix4Size), v = locals.alloc(12);
  get_placement(ctx, object, n1);
  const uint32_t upper = call_virtual<uint32_t(uint32_t)>(ctx, part, kUpperObject);
  call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, upper, kNodeMatrix, m2);
  call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, part, kPartMatrix, m3);
  MatrixInit(ctx, m4, 1);
  // Only the part's offset enters the chain n1 × m2 × offset. The rotation of that product is
  // unused, since the aim starts from the identity and keeps just the position.
  MatrixSetTranslation(ctx, m4, MatrixGetTranslation(ctx, m3, v));
  multiply_into(ctx, m4, m2, m4);
  multiply_into(ctx, m4, n1, m4);
  aim_at(ctx, tx, ty, tz, m4);
  // From here only rotations count. Leftover translations would be carried through the inverses
  // and shift the part.
  MatrixClearTranslation(ctx, m4);
  MatrixClearTranslation(ctx, n1);
  MatrixClearTranslation(ctx, m2);
  MatrixRotateX(ctx, m4, turn(ctx, kTurnX));
  MatrixRotateY(ctx, m4, turn(ctx, kTurnY));
  // The inverses are applied in the order of the chain, giving m2⁻¹ × n1⁻¹ × m4; swapping them
  // gives a different rotation, as matrix products do not commute.
  MatrixInverse(ctx, inverse, n1);
  multiply_into(ctx, m4, inverse, m4);
  MatrixInverse(ctx, inverse, m2);
  multiply_into(ctx, m4, inverse, m4);
  guest_copy(ctx, GetObjectPartB(ctx, component), m4, kMatrix4Size);
  frame.state(-1);
  toolkit::destroy_string(ctx, first);
  return component;
}

}  // namespace game::exe
