/*
 * Builds component interfaces in guest memory and reads back the table pointers left in the object
 * and its virtual bases. The fixture plants the virtual-base table through which a build finds
 * those bases, and a fill written beforehand shows which places stayed untouched. The fill has to
 * come before the layout, since it would otherwise overwrite the pointer at +4.
 */
#include "exe/objects/component_build.h"

#include <vector>

#include "exe/objects/interfaces.h"
#include "objects_test.h"

namespace game::exe::test {
namespace {

using namespace recomp;

class ComponentBuildTest : public ObjectsTest {
 protected:
  // An object whose interface at `at` reaches its virtual bases 1 to 3 through
  // the table at +4: 0x40, 0x50 and 0x60 bytes past that pointer.
  void lay_out(uint32_t at) {
    // The displacements count from at + 4, so 0x40 leads to at + 0x44, where tables_at looks. One
    // table can serve several objects because it holds distances, not addresses.
    plant_dwords(kTables + 0x800, {0, 0x40, 0x50, 0x60});
    plant32(at + 4, kTables + 0x800);
  }
  std::vector<uint32_t> tables_at(uint32_t at) {
    return {ctx.read32(at), ctx.read32(at + 0x44), ctx.read32(at + 0x54), ctx.read32(at + 0x64)};
  }
};

TEST_F(ComponentBuildTest, EachInterfaceStoresItsOwnTablesIntoItsBases) {
  constexpr uint32_t kAt = kData + 0x100;
  const struct {
    InterfaceKind kind;
    std::vector<uint32_t> tables;  // its own, then virtual bases 1 to 3 (the fill where none)
  } cases[] = {
      {InterfaceKind::Root, {kInterfaceRootTable, kFillPattern, kFillPattern, kFillPattern}},
      {InterfaceKind::Component, {kComponentInterfaceTable, kComponentInterfaceRootTable, kFillPattern, kFillPattern}},
      {InterfaceKind::Ext, {0x4b2134, 0x4b211c, 0x4b20ec, kFillPattern}},
      {InterfaceKind::Large, {0x4b208c, 0x4b2074, 0x4b2044, 0x4b202c}},
      {InterfaceKind::Transform, {0x4b22f4, 0x4b22dc, 0x4b22ac, 0x4b2294}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    guest_fill(ctx, kAt, 0xa5, 0x80);
    lay_out(kAt);
    build_interface(ctx, c.kind, kAt);
    EXPECT_EQ(tables_at(kAt), c.tables);
  }
}

TEST_F(ComponentBuildTest, BuildingInOrderSetsEachFlagAfterItsInterface) {
  constexpr uint32_t kObject = kData + 0x200;
  guest_fill(ctx, kObject, 0xa5, 0x200);
  lay_out(kObject + 0x10);
  lay_out(kObject + 0x90);
  const uint32_t built = kData;
  ctx.write32(built, 0);
  {
    EhFrame frame(ctx, EhFrame::Inline{}, 0x4b0000u);
    frame.reserve(8);
    build_interfaces(ctx, frame, kObject, built, {{InterfaceKind::Ext, 0x10}, {InterfaceKind::Large, 0x90}}, {4, 5});
    // Read while the frame is still open; 5 is the second of the two states passed in.
    EXPECT_EQ(ctx.read32(frame.local(4)), 5u);  // the last state
  }
  // Bit 0 belongs to the first interface and bit 1 to the second: 1 | 2 = 3.
  EXPECT_EQ(ctx.read32(built), 3u);
  EXPECT_EQ(tables_at(kObject + 0x10), (std::vector<uint32_t>{0x4b2134, 0x4b211c, 0x4b20ec, kFillPattern}));
  EXPECT_EQ(tables_at(kObject + 0x90), (std::vector<uint32_t>{0x4b208c, 0x4b2074, 0x4b2044, 0x4b202c}));
}

}  // namespace
}  // namespace game::exe::test
