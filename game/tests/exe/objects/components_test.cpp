#include "exe/objects/components.h"

#include "exe/objects/component_classes.h"

#include "exe/common/toolkit_imports.h"
#include "exe/objects/interfaces.h"
#include "exe/objects/component_base.h"
#include "exe/objects/library_classes_decl.h"
#include "exe/objects/lists.h"
#include "objects_test.h"

namespace game::exe::test {
namespace {

using namespace recomp;
namespace tk = game::exe::toolkit;

constexpr uint32_t kPattern = 0xa5a5a5a5u, kGuard = 16;

class ComponentsTest : public ObjectsTest {
 protected:
  ComponentsTest() {
    // ComponentA's virtual-base tables: from +4 and +8 to the InterfaceRoot
    // at +84 and the ComponentInterface at +92; from +96 back to +84.
    plant_dwords(0x4b1bb8, {0, 80, 88});
    plant_dwords(0x4b1ba8, {0, 76, 84});
    plant_dwords(0x4b1ba0, {0, static_cast<uint32_t>(-12)});
    // ComponentA's first base built alone: root at +8, interface at +12.
    plant_dwords(0x4b1c58, {0, 4, 8});
    plant_dwords(0x4b1c50, {0, static_cast<uint32_t>(-8)});
    // ComponentB's: InterfaceRoot at +136, ComponentInterface at +144.
    plant_dwords(0x4b1d80, {0, 132, 140});
    plant_dwords(0x4b1d70, {0, 128, 136});
    plant_dwords(0x4b1d68, {0, static_cast<uint32_t>(-12)});
    // The wider classes: each virtual-base table from its pointer to the
    // object's interfaces.
    plant_vb(0x4b1f28, 4, {328, 336, 344, 352});  // ComponentC
    plant_vb(0x4b1f20, 340, {328});
    plant_vb(0x4b1f10, 348, {328, 336});
    plant_vb(0x4b1f00, 356, {328, 336, 344});
    plant_vb(0x4b2188, 4, {164, 172, 180, 192});  // ComponentD
    plant_vb(0x4b2170, 12, {164, 172, 180, 192});
    plant_vb(0x4b2168, 176, {164});
    plant_vb(0x4b2158, 184, {164, 172});
    plant_vb(0x4b2148, 196, {164, 172, 180});
    plant_vb(0x4b2350, 4, {116, 124, 132, 144});  // ComponentE
    plant_vb(0x4b2338, 8, {116, 124, 132, 144});
    plant_vb(0x4b2330, 128, {116});
    plant_vb(0x4b2320, 136, {116, 124});
    plant_vb(0x4b2310, 148, {116, 124, 132});
    for (const CommonRow& row : kCommonRows) {  // F to N
      plant_vb(row.vb[0], 4, {row.root, row.root + 8, row.root + 16});
      plant_vb(row.vb[1], 8, {row.root, row.root + 8, row.root + 16});
      plant_vb(row.vb[2], row.root + 12, {row.root});
      plant_vb(row.vb[3], row.root + 20, {row.root, row.root + 8});
    }
    // The ComponentBase constructor as a base part: name, list, its tables
    // into the virtual bases and their displacement words.
    stand_in(ConstructComponentBase, [this](GuestContext& c, uint32_t part, uint32_t most_derived) {
      bases.push_back({part, most_derived, c.read32(virtual_base(c, part, 0, 1))});
      make_string("", part + 4);
      make_list(part + 20);
      c.write32(part + 20, kComponentBaseListTable);
      const uint32_t table = c.read32(part);
      c.write32(virtual_base(c, part, 0, 1), 0x4b33fc);
      c.write32(virtual_base(c, part, 0, 2), 0x4b33cc);
      c.write32(virtual_base(c, part, 0, 1) - 4, c.read32(table + 4) - 40);
      c.write32(virtual_base(c, part, 0, 2) - 4, c.read32(table + 8) - 48);
      c.write32(part + 16, 0);
      return part;
    });
  }
  // A virtual-base table at `table` for the pointer at `from`, leading to
  // the given places.
  void plant_vb(uint32_t table, uint32_t from, std::initializer_list<uint32_t> places) {
    uint32_t at = table + 4;
    for (uint32_t place : places) plant32(std::exchange(at, at + 4), place - from);
  }
  // The classes over ComponentCommon: factory, size, InterfaceRoot, their
  // virtual-base tables and own tables.
  struct CommonRow {
    const char* name;
    uint32_t factory, size, root;
    uint32_t vb[4], own[4];
  };
  static constexpr CommonRow kCommonRows[] = {
      {"ComponentF", 0x48b930, 104, 80, {0x4b24f0, 0x4b24e0, 0x4b24d8, 0x4b24c8}, {0x4b2564, 0x4b254c, 0x4b251c, 0x4b2504}},
      {"ComponentG", 0x48bfa0, 104, 80, {0x4b25c0, 0x4b25b0, 0x4b25a8, 0x4b2598}, {0x4b2634, 0x4b261c, 0x4b25ec, 0x4b25d4}},
      {"ComponentH", 0x48c610, 104, 80, {0x4b2690, 0x4b2680, 0x4b2678, 0x4b2668}, {0x4b2704, 0x4b26ec, 0x4b26bc, 0x4b26a4}},
      {"ComponentI", 0x48cca0, 104, 80, {0x4b2760, 0x4b2750, 0x4b2748, 0x4b2738}, {0x4b27d4, 0x4b27bc, 0x4b278c, 0x4b2774}},
      {"ComponentJ", 0x48d310, 104, 80, {0x4b2830, 0x4b2820, 0x4b2818, 0x4b2808}, {0x4b28a4, 0x4b288c, 0x4b285c, 0x4b2844}},
      {"ComponentK", 0x48d980, 104, 80, {0x4b2900, 0x4b28f0, 0x4b28e8, 0x4b28d8}, {0x4b2974, 0x4b295c, 0x4b292c, 0x4b2914}},
      {"ComponentL", 0x48e010, 100, 76, {0x4b29d0, 0x4b29c0, 0x4b29b8, 0x4b29a8}, {0x4b2a44, 0x4b2a2c, 0x4b29fc, 0x4b29e4}},
      {"ComponentM", 0x48e680, 108, 84, {0x4b2b60, 0x4b2b50, 0x4b2b48, 0x4b2b38}, {0x4b2bd4, 0x4b2bbc, 0x4b2b8c, 0x4b2b74}},
      {"ComponentN", 0x48ed10, 160, 136, {0x4b2c28, 0x4b2c18, 0x4b2c10, 0x4b2c00}, {0x4b2c9c, 0x4b2c84, 0x4b2c54, 0x4b2c3c}},
  };
  // operator new's next block: `size` patterned bytes and a patterned guard
  // past them (0: operator new fails).
  uint32_t next_block(uint32_t size) {
    const uint32_t block = size ? guest_alloc(ctx, size + kGuard) : 0;
    for (uint32_t i = 0; block && i < size + kGuard; i += 4) ctx.write32(block + i, kPattern);
    stand_in(OperatorNew, [this, block, size](GuestContext&, uint32_t asked) {
      requested = asked;
      (void)size;
      return block;
    });
    return block;
  }
  // Records each part destroyed in `object`, by name and offset.
  void watch_parts(uint32_t object) {
    order.clear();
    auto note = [this, object](const char* name, uint32_t at) {
      order.push_back(std::string(name) + "@" + std::to_string(at - object));
    };
    stand_in(RefHandleRelease, [note](GuestContext&, uint32_t handle) { note("handle", handle); });
    stand_in(DestroyComponentPartA, [note](GuestContext& c, uint32_t part) {
      note("second base", part);
      DestroyComponentPartA.call_original(c, part);
    });
    stand_in(DestroyComponentChildList, [note](GuestContext& c, uint32_t list) {
      note("child list", list);
      DestroyComponentChildList.call_original(c, list);
    });
    stand_in(DestroyComponentList, [note](GuestContext& c, uint32_t list) {
      note("base list", list);
      DestroyComponentList.call_original(c, list);
    });
    stand_in(DoNothing, [note](GuestContext&, uint32_t part) { note("first base", part); });
  }
  std::vector<std::string> order;
  struct BaseCall {
    uint32_t part, most_derived, root_table_then;
  };
  std::vector<BaseCall> bases;
  uint32_t requested = 0;
};

// One row per factory: the words it leaves (offset, value); every other
// word up to the guard keeps the pattern unless listed as built by a part.
struct FactoryCase {
  const char* name;
  uint32_t factory, size, interface;
  std::vector<std::pair<uint32_t, uint32_t>> words;
  std::vector<uint32_t> parts;  // words the parts' constructors write (not checked for value)
};

// The words a ComponentBase part at `part` leaves (its name and the rest of
// its list are the toolkit's), and a zero or identity matrix at `at`.
void add_base_part(FactoryCase& c, uint32_t part) {
  c.words.insert(c.words.end(), {{part + 16, 0}, {part + 20, kComponentBaseListTable}});
  c.parts.insert(c.parts.end(), {part + 4, part + 8, part + 24, part + 28, part + 32});
}
void add_matrix(FactoryCase& c, uint32_t at, bool identity) {
  for (uint32_t i = 0; i < 16; ++i) c.words.push_back({at + 4 * i, identity && i % 5 == 0 ? 0x3f800000u : 0u});
}

TEST_F(ComponentsTest, FactoriesBuildEveryTableAndLeaveTheRestAsAllocated) {
  std::vector<FactoryCase> cases = {
      {"ComponentA", CreateComponentA.address, 100, 92,
       {{0, 0x4b1c14}, {4, 0x4b1bb8}, {8, 0x4b1ba8}, {52, kComponentChildListTable}, {68, 0}, {72, 0},
        {76, 0}, {80, 0}, {84, 0x4b1bfc}, {88, 0}, {92, 0x4b1bcc}, {96, 0x4b1ba0}},
       {12, 16, 24, 28, 32, 36, 40, 56, 60, 64}},
      {"ComponentB", CreateComponentB.address, 152, 144,
       {{0, 0x4b1e3c}, {4, 0x4b1d80}, {8, 0x4b1d70}, {52, kComponentChildListTable}, {68, 0}, {72, 0},
        {76, 0}, {80, 0x4b1ddc}, {84, 0}, {132, 0}, {136, 0x4b1dc4}, {140, 0}, {144, 0x4b1d94}, {148, 0x4b1d68}},
       {12, 16, 24, 28, 32, 36, 40, 56, 60, 64}},
  };
  // ComponentC: ComponentLarge at +4 (its list at +176), its own 132 bytes
  // at +192 as allocated.
  FactoryCase c{"ComponentC", CreateComponentC.address, 360, 336,
                {{0, 0x4b1fec}, {4, 0x4b1f28}, {176, kComponentLargeListTable}, {324, 0}, {328, 0x4b1fd4}, {332, 0},
                 {336, 0x4b1fa4}, {340, 0x4b1f20}, {344, 0x4b1f8c}, {348, 0x4b1f10}, {352, 0x4b1f44}, {356, 0x4b1f00}},
                {180, 184, 188}};
  add_base_part(c, 4);
  add_matrix(c, 48, false);
  add_matrix(c, 112, false);
  cases.push_back(c);
  // ComponentD: ComponentWide with its ComponentTransformBase at +12; +156
  // and +116 to +123 as allocated.
  FactoryCase d{"ComponentD", CreateComponentD.address, 200, 172,
                {{0, 0x4b2244}, {4, 0x4b2188}, {8, 0x4b2224}, {12, 0x4b2170}, {48, 1}, {124, 0}, {128, 0}, {132, 0},
                 {136, kComponentWideListTable}, {152, 0}, {160, 0}, {164, 0x4b220c}, {168, 0}, {172, 0x4b21dc},
                 {176, 0x4b2168}, {180, 0x4b21c4}, {184, 0x4b2158}, {188, 0}, {192, 0x4b21a4}, {196, 0x4b2148}},
                {140, 144, 148}};
  add_base_part(d, 12);
  add_matrix(d, 52, true);
  cases.push_back(d);
  // ComponentE: ComponentTransformBase at +8.
  FactoryCase e{"ComponentE", CreateComponentE.address, 152, 124,
                {{0, 0x4b23ec}, {4, 0x4b2350}, {8, 0x4b2338}, {44, 1}, {112, 0}, {116, 0x4b23d4}, {120, 0},
                 {124, 0x4b23a4}, {128, 0x4b2330}, {132, 0x4b238c}, {136, 0x4b2320}, {140, 0}, {144, 0x4b236c},
                 {148, 0x4b2310}},
                {}};
  add_base_part(e, 8);
  add_matrix(e, 48, true);
  cases.push_back(e);
  // F to N: ComponentCommon (ComponentBase at +8, the handle at +52), then
  // the class's data: F to L as allocated, M's three words and N's matrix 0.
  for (const CommonRow& row : kCommonRows) {
    const uint32_t r = row.root;
    FactoryCase f{row.name, row.factory, row.size, r + 8,
                  {{0, row.own[0]}, {4, row.vb[0]}, {8, row.vb[1]}, {52, 0}, {r - 4, 0}, {r, row.own[1]}, {r + 4, 0},
                   {r + 8, row.own[2]}, {r + 12, row.vb[2]}, {r + 16, row.own[3]}, {r + 20, row.vb[3]}},
                  {}};
    add_base_part(f, 8);
    if (row.factory == CreateComponentM.address) f.words.insert(f.words.end(), {{68, 0}, {72, 0}, {76, 0}});
    if (row.factory == CreateComponentN.address) add_matrix(f, 68, false);
    cases.push_back(f);
  }
  ASSERT_EQ(cases.size(), 14u);
  for (const FactoryCase& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t object = next_block(c.size);
    bases.clear();
    EXPECT_EQ((call<Thiscall, uint32_t(uint32_t)>(c.factory, 0x524158u)), object + c.interface);
    EXPECT_EQ(requested, c.size);
    for (const auto& [offset, value] : c.words) EXPECT_EQ(ctx.read32(object + offset), value) << "+" << offset;
    for (uint32_t at = 0; at < c.size + kGuard; at += 4) {
      bool listed = std::find(c.parts.begin(), c.parts.end(), at) != c.parts.end();
      for (const auto& w : c.words) listed |= w.first == at;
      if (!listed) EXPECT_EQ(ctx.read32(object + at), kPattern) << "+" << at;
    }
    EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);

    // No memory: 0, and nothing built.
    next_block(0);
    bases.clear();
    EXPECT_EQ((call<Thiscall, uint32_t(uint32_t)>(c.factory, 0x524158u)), 0u);
    EXPECT_TRUE(bases.empty());
  }
}

TEST_F(ComponentsTest, ComponentABuildsItsBasePartOverItsFirstBasesTables) {
  const uint32_t object = next_block(100);
  call(CreateComponentA, 0x524158u);
  ASSERT_EQ(bases.size(), 1u);
  EXPECT_EQ(bases[0].part, object + 8);
  EXPECT_EQ(bases[0].most_derived, 0u);
  EXPECT_EQ(bases[0].root_table_then, 0x4b1c9cu);
  EXPECT_TRUE(elements_of(object + 52).empty());
}

TEST_F(ComponentsTest, ComponentAUnwindActionsDoOneStepEach) {
  const uint32_t object = next_block(100);
  call(CreateComponentA, 0x524158u);
  const uint32_t ebp = 0x09000400u;
  ctx.ebp = ebp;
  plant32(ebp - 52, object);
  plant32(ebp - 24, object);
  auto snapshot = [&] {
    std::vector<uint32_t> words;
    for (uint32_t at = 0; at < 100 + kGuard; at += 4) words.push_back(ctx.read32(object + at));
    return words;
  };
  // Flags never set, the first base's and the interface's parts: no change.
  plant32(ebp - 32, 3);
  const std::vector<uint32_t> before = snapshot();
  for (uint32_t entry : {0x489822u, 0x4898d7u, 0x489940u, 0x489956u, 0x489a6cu, 0x489a75u}) {
    call<Cdecl, void()>(entry);
    EXPECT_EQ(snapshot(), before) << std::hex << entry;
  }
  // The InterfaceRoot only once built.
  plant32(ebp - 32, 2);
  call<Cdecl, void()>(0x489a8bu);
  EXPECT_EQ(ctx.read32(object + 84), 0x4b1bfcu);
  plant32(ebp - 32, 1);
  call<Cdecl, void()>(0x489a8bu);
  EXPECT_EQ(ctx.read32(object + 84), kInterfaceRootTable);
  // The finished child list, then the ComponentBase part (whose root word
  // lies at +48 inside the object).
  const size_t strings = live_strings();
  call<Cdecl, void()>(0x489a54u);
  EXPECT_EQ(ctx.read32(object + 52), kComponentChildListTable);
  call<Cdecl, void()>(0x489a60u);
  EXPECT_EQ(live_strings(), strings - 1);
  EXPECT_EQ(ctx.read32(object + 48), kInterfaceRootTable);
  for (uint32_t at = 100; at < 100 + kGuard; at += 4) EXPECT_EQ(ctx.read32(object + at), kPattern);
  call<Cdecl, void()>(0x489aeau);
  EXPECT_FALSE(host().heap.live_blocks.count(object));
  EXPECT_EQ(ctx.ebp, ebp);
}

TEST_F(ComponentsTest, WholeComponentATakesItsPartsApartInReverse) {
  const uint32_t object = next_block(100);
  call(CreateComponentA, 0x524158u);
  watch_parts(object);
  const size_t strings = live_strings();
  call(DestroyWholeComponentA, object);
  EXPECT_EQ(order, (std::vector<std::string>{"child list@52", "base list@28", "first base@8"}));
  EXPECT_EQ(live_strings(), strings - 1);
  EXPECT_EQ(ctx.read32(object + 84), kInterfaceRootTable);
  EXPECT_EQ(ctx.read32(object + 92), 0x4b1bccu);  // the interface part is left alone
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
}

TEST_F(ComponentsTest, ComponentAFirstBaseConstructor) {
  // Built alone (20 bytes).
  const uint32_t alone = next_block(20);
  EXPECT_EQ(call(ConstructComponentAInterfaceBase, alone, 1u), alone);
  const std::vector<uint32_t> expected = {0x4b1cb4, 0x4b1c58, 0x4b1c9c, 0x4b1c6c, 0x4b1c50, kPattern};
  for (uint32_t i = 0; i < expected.size(); ++i) EXPECT_EQ(ctx.read32(alone + 4 * i), expected[i]) << i;

  // As a part: +0 and the two words its table at +4 leads to.
  const uint32_t part = next_block(24), table = kTables + 0x80;
  plant_dwords(table, {0, 12, 16});
  plant32(part + 4, table);
  call(ConstructComponentAInterfaceBase, part, 0u);
  const std::vector<uint32_t> as_part = {0x4b1cb4, table, kPattern, kPattern, 0x4b1c9c, 0x4b1c6c, kPattern};
  for (uint32_t i = 0; i < as_part.size(); ++i) EXPECT_EQ(ctx.read32(part + 4 * i), as_part[i]) << i;
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
}

TEST_F(ComponentsTest, DeletingAComponentBFromItsRootTakesItApartInOrder) {
  for (uint32_t flags : {0u, 1u, 2u}) {
    SCOPED_TRACE(flags);
    const uint32_t object = next_block(152);
    call(CreateComponentB, 0x5241a0u);
    plant32(object + 84, 0x7777);  // a handle holding an object
    watch_parts(object);
    EXPECT_EQ(call(DeleteComponentBFromRoot, object + 136, flags), object);
    EXPECT_EQ(order, (std::vector<std::string>{"handle@84", "second base@80", "child list@52", "base list@28",
                                              "first base@8"}));
    const bool freed = flags & 1;
    EXPECT_EQ(host().heap.live_blocks.count(object) == 0, freed);
    if (!freed) {
      EXPECT_EQ(ctx.read32(object + 136), kInterfaceRootTable);
      EXPECT_EQ(ctx.read32(object + 80), kComponentPartATable);
      EXPECT_EQ(ctx.read32(object + 84), 0x7777u);  // the handle word itself is not cleared
      EXPECT_EQ(ctx.read32(object + 144), 0x4b1d94u);
      for (uint32_t at = 152; at < 152 + kGuard; at += 4) EXPECT_EQ(ctx.read32(object + at), kPattern);
    }
    EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
  }
}

TEST_F(ComponentsTest, ComponentBUnwindActionsStayInsideTheObject) {
  const uint32_t object = next_block(152);
  call(CreateComponentB, 0x5241a0u);
  stand_in(RefHandleRelease, [](GuestContext&, uint32_t) {});
  const uint32_t ebp = 0x09000400u;
  ctx.ebp = ebp;
  plant32(ebp - 56, object);
  plant32(ebp - 24, object);
  plant32(ebp - 32, 0);
  // Flags clear: the interface parts are left as they are.
  call<Cdecl, void()>(0x48a1d2u);
  call<Cdecl, void()>(0x48a1ebu);
  EXPECT_EQ(ctx.read32(object + 136), 0x4b1dc4u);
  plant32(ebp - 32, 3);
  // The finished ComponentA part: its InterfaceRoot word lands on the handle.
  call<Cdecl, void()>(0x48a1c9u);
  EXPECT_EQ(ctx.read32(object + 84), kInterfaceRootTable);
  call<Cdecl, void()>(0x48a119u);
  EXPECT_EQ(ctx.read32(object + 80), kComponentPartATable);
  call<Cdecl, void()>(0x48a1d2u);
  call<Cdecl, void()>(0x48a1ebu);
  EXPECT_EQ(ctx.read32(object + 136), kInterfaceRootTable);
  EXPECT_EQ(ctx.read32(object + 144), 0x4b1d94u);
  for (uint32_t at = 152; at < 152 + kGuard; at += 4) EXPECT_EQ(ctx.read32(object + at), kPattern);
  call<Cdecl, void()>(0x48a24du);
  EXPECT_FALSE(host().heap.live_blocks.count(object));
  EXPECT_EQ(ctx.ebp, ebp);
}

}  // namespace
}  // namespace game::exe::test
