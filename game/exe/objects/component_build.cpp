/*
 * Writes the method tables and displacement words of an object's virtual bases into guest memory
 * during construction. The interfaces are built first, then a class level stores its own tables
 * over theirs and sets the displacements. Virtual-base table pointers must be in place beforehand,
 * because the bases are located through them.
 */
#include "exe/objects/component_build.h"

#include "exe/objects/interfaces.h"

namespace game::exe {

namespace {

// Each interface class's own table and the tables it stores into its own
// virtual bases (InterfaceRoot, ComponentInterface, ComponentInterfaceExt).
struct InterfaceTables {
  uint32_t own;
  uint32_t into[3];
  uint32_t bases;
};
// Indexed by the InterfaceKind value, so the rows must keep the enum's order.
constexpr InterfaceTables kInterfaceTables[] = {
    {kInterfaceRootTable, {}, 0},
    {kComponentInterfaceTable, {kComponentInterfaceRootTable}, 1},
    {0x4b2134, {0x4b211c, 0x4b20ec}, 2},            // ComponentInterfaceExt
    {0x4b208c, {0x4b2074, 0x4b2044, 0x4b202c}, 3},  // ComponentInterfaceLarge
    {0x4b22f4, {0x4b22dc, 0x4b22ac, 0x4b2294}, 3},  // TransformInterface
};

}  // namespace

void build_interface(GuestContext& ctx, InterfaceKind kind, uint32_t at) {
  const InterfaceTables& t = kInterfaceTables[static_cast<int>(kind)];
  ctx.write32(at, t.own);
  for (uint32_t k = 0; k < t.bases; ++k) ctx.write32(virtual_base(ctx, at, 4, k + 1), t.into[k]);
}

// List a base before the interface that uses it: Component overwrites the table Root stored, and
// the reverse order would undo that. `states` needs an entry for each place.
void build_interfaces(GuestContext& ctx, EhFrame& frame, uint32_t object, uint32_t built,
                      std::initializer_list<InterfacePlace> places, std::initializer_list<int32_t> states) {
  const int32_t* state = states.begin();
  uint32_t bit = 1;
  for (const InterfacePlace& p : places) {
    build_interface(ctx, p.kind, object + p.offset);
    if (bit != 1) frame.state(state[-1]);
    ctx.write32(built, ctx.read32(built) | bit);
    frame.state(*state++);
    bit <<= 1;
  }
}

void store_into_bases(GuestContext& ctx, uint32_t vbptr, std::initializer_list<uint32_t> tables) {
  uint32_t k = 1;
  for (uint32_t table : tables) ctx.write32(virtual_base(ctx, vbptr, 0, k++), table);
}

void clear_displacements(GuestContext& ctx, uint32_t vbptr, std::initializer_list<uint32_t> entries) {
  for (uint32_t k : entries) ctx.write32(virtual_base(ctx, vbptr, 0, k) - 4, 0);
}

// With expected 40, a base at distance 40 gets 0 and one at 84 gets 44.
void set_displacement(GuestContext& ctx, uint32_t vbptr, uint32_t entry, uint32_t expected) {
  const uint32_t distance = ctx.read32(ctx.read32(vbptr) + 4 * entry);
  ctx.write32(vbptr + distance - 4, distance - expected);
}

}  // namespace game::exe
