/*
 * Runs guest routines that build, delete and unwind a family of component objects, and checks the
 * result word by word in guest memory. The fixtures plant the virtual-base tables those routines
 * follow and hook operator new, the base constructor and the part destructors. A test takes a
 * patterned block from next_block, calls a factory or constructor by address, then compares words
 * at fixed offsets or the recorded order of destroyed parts. Tables must be planted and the block
 * prepared before the guest call, because the constructors find their interfaces through the
 * tables and their memory through the hooked allocator. The exception tests also rebuild the frame
 * layout that unwind entries read through EBP.
 */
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

// Shared fixture for the component tests. The tables and the ComponentBase hook are installed once
// per test by the constructor, while next_block and watch_parts install hooks for one object and
// are called again for the next one.
class ComponentsTest : public ObjectsTest {
 protected:
  // A virtual-base table holds distances relative to the pointer that leads to it, so one object
  // needs a different table for each place that holds such a pointer. A wrong distance here would
  // send a constructor's writes to another word of the block.
  ComponentsTest() {
    // ComponentA's virtual-base tables: from +4 and +8 to the InterfaceRoot
    // at +84 and the ComponentInterface at +92; from +96 back to +84.
    plant_dwords(0x4b1bb8, {0, 80, 88});
    // The same two targets as the table before, seen from +8 instead of +4: 8 + 76 = 84 and 8 + 84
    // = 92.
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
    // The pointer at +340 lies behind its target, so the stored distance is 328 - 340 = -12, kept
    // as an unsigned word that wraps back when the guest adds it.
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
      // For ComponentF, whose root is 80, this stores 76, 84 and 92, which lead from +4 to +80,
      // +88 and +96. The last two tables sit at +92 and +100 and hold negative distances.
      plant_vb(row.vb[0], 4, {row.root, row.root + 8, row.root + 16});
      plant_vb(row.vb[1], 8, {row.root, row.root + 8, row.root + 16});
      plant_vb(row.vb[2], row.root + 12, {row.root});
      plant_vb(row.vb[3], row.root + 20, {row.root, row.root + 8});
    }
    // The ComponentBase constructor as a base part: name, list, its tables
    // into the virtual bases and their displacement words.
    stand_in(ConstructComponentBase, [this](GuestContext& c, uint32_t part, uint32_t most_derived) {
      // The root's table word is read before it is overwritten below, so a test can tell which
      // constructor wrote it last before the base part was built.
      bases.push_back({part, most_derived, c.read32(virtual_base(c, part, 0, 1))});
      make_string("", part + 4);
      make_list(part + 20);
      // make_list leaves a plain toolkit list, and the component's own list table then replaces
      // its first word, so this line has to follow make_list.
      c.write32(part + 20, kComponentBaseListTable);
      const uint32_t table = c.read32(part);
      c.write32(virtual_base(c, part, 0, 1), 0x4b33fc);
      c.write32(virtual_base(c, part, 0, 2), 0x4b33cc);
      // The word before an interface tells how far it lies from its place in a ComponentBase built
      // alone, with the root at +40 and the interface at +48. For the part of ComponentA the root
      // distance is 76, so 36 is stored at +80, and the factory test expects 0 there once the
      // whole object is finished.
      c.write32(virtual_base(c, part, 0, 1) - 4, c.read32(table + 4) - 40);
      c.write32(virtual_base(c, part, 0, 2) - 4, c.read32(table + 8) - 48);
      c.write32(part + 16, 0);
      return part;
    });
  }
  // A virtual-base table at `table` for the pointer at `from`, leading to
  // the given places.
  void plant_vb(uint32_t table, uint32_t from, std::initializer_list<uint32_t> places) {
    // Entry 0 is skipped and keeps what memory held, since the planted places begin at entry 1.
    // The distance is unsigned, so a place before the pointer wraps to a negative value.
    uint32_t at = table + 4;
    for (uint32_t place : places) plant32(std::exchange(at, at + 4), place - from);
  }
  // The classes over ComponentCommon: factory, size, InterfaceRoot, their
  // virtual-base tables and own tables.
  struct CommonRow {
    const char* name;
    // root is the offset of the InterfaceRoot. The other interface offsets follow from it, at root
    // + 8 and root + 16, so one number describes the tail of the object.
    uint32_t factory, size, root;
    // vb holds the tables for the pointers at +4, +8, root + 12 and root + 20. own holds the
    // tables expected at +0, root, root + 8 and root + 16, in that order.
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
    // The block must exist before the factory runs, because the caller needs its address to work
    // out the expected results. A size of 0 allocates nothing and skips the fill loop.
    const uint32_t block = size ? guest_alloc(ctx, size + kFillGuard) : 0;
    for (uint32_t i = 0; block && i < size + kFillGuard; i += 4) ctx.write32(block + i, kFillPattern);
    // A later call to next_block replaces this hook, so prepare one block, use it, then prepare
    // the next. The hook returns the same block however often it is asked, which suits routines
    // that allocate once.
    stand_in(OperatorNew, [this, block, size](GuestContext&, uint32_t asked) {
      // The size asked for is kept even when the answer is 0, so a test can check the request of a
      // failed allocation too.
      requested = asked;
      (void)size;
      return block;
    });
    return block;
  }
  // Records each part destroyed in `object`, by name and offset.
  void watch_parts(uint32_t object) {
    // Construction may already have run hooks that write here, so the record starts empty for the
    // object about to be destroyed.
    order.clear();
    // Offsets are taken from the start of the object, so the expected lists stay the same wherever
    // the block was allocated.
    auto note = [this, object](const char* name, uint32_t at) {
      order.push_back(std::string(name) + "@" + std::to_string(at - object));
    };
    // The handle is noted but not released, which lets a test put a made-up value such as 0x7777
    // into the handle word without anything following it.
    stand_in(RefHandleRelease, [note](GuestContext&, uint32_t handle) { note("handle", handle); });
    // The note comes first and the real routine runs afterwards. Parts nested inside this one
    // therefore appear later in the list, and the memory still ends up as the real destructor
    // leaves it.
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
    // The first base's destructor call reaches DoNothing, so hooking that routine is how the step
    // becomes visible. There is no further work to pass on.
    stand_in(DoNothing, [note](GuestContext&, uint32_t part) { note("first base", part); });
  }
  // Stands in for the part destructor `routine`, noting `label(at)` and the
  // part's offset in `object` before the part is taken apart.
  template <class Routine, class Label>
  void note_part(Routine& routine, uint32_t object, Label label) {
    // routine is captured by reference because its real code is called from inside the hook, so it
    // must outlive the test. The label is computed from the address before the part changes.
    stand_in(routine, [this, &routine, object, label](GuestContext& c, uint32_t at) {
      order.push_back(std::string(label(at)) + "@" + std::to_string(at - object));
      routine.call_original(c, at);
    });
  }
  template <class Routine>
  void note_part(Routine& routine, uint32_t object, const char* name) {
    // A fixed name is wrapped in a callable, which selects the other overload. A string literal
    // picks this one, as the more specialised of the two templates.
    note_part(routine, object, [name](uint32_t) { return name; });
  }
  // Destroyed parts in the order they were reached, written as name@offset, for example "child
  // list@52".
  std::vector<std::string> order;
  struct BaseCall {
    // One call of the base constructor: the part's address, its most-derived argument, and the
    // table the root held on entry.
    uint32_t part, most_derived, root_table_then;
  };
  std::vector<BaseCall> bases;
  // Size last passed to operator new.
  uint32_t requested = 0;
};

// One row per factory: the words it leaves (offset, value); every other
// word up to the guard keeps the pattern unless listed as built by a part.
struct FactoryCase {
  const char* name;
  // interface is the offset the factory's result must have from the block, not the start of the
  // object.
  uint32_t factory, size, interface;
  // Words checked for an exact value. An offset in neither list must still hold the fill pattern,
  // so a forgotten entry fails the test instead of passing unnoticed.
  std::vector<std::pair<uint32_t, uint32_t>> words;
  std::vector<uint32_t> parts;  // words the parts' constructors write (not checked for value)
};

// The words a ComponentBase part at `part` leaves (its name and the rest of
// its list are the toolkit's), and a zero or identity matrix at `at`.
void add_base_part(FactoryCase& c, uint32_t part) {
  // Only part + 16 and the list's table word have fixed values. part + 12 is left out of both
  // lists on purpose of the check: it has to keep the pattern.
  c.words.insert(c.words.end(), {{part + 16, 0}, {part + 20, kComponentBaseListTable}});
  c.parts.insert(c.parts.end(), {part + 4, part + 8, part + 24, part + 28, part + 32});
}
void add_matrix(FactoryCase& c, uint32_t at, bool identity) {
  // In a 4 by 4 matrix stored as 16 words the diagonal is at 0, 5, 10 and 15, the multiples of 5,
  // and 0x3f800000 is the bit pattern of 1.0f.
  for (uint32_t i = 0; i < 16; ++i) c.words.push_back({at + 4 * i, identity && i % 5 == 0 ? 0x3f800000u : 0u});
}

// Checks both directions: the listed words have their values, and the words nobody should write
// still hold the pattern, including the guard after the block. A constructor that writes one word
// too far fails here.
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
    // For root 80 the tail runs from the displacement word at +76 to the last table pointer at
    // +100, which fills the 104 bytes. ComponentL's root of 76 moves the same tail down by one
    // word.
    const uint32_t r = row.root;
    FactoryCase f{row.name, row.factory, row.size, r + 8,
                  {{0, row.own[0]}, {4, row.vb[0]}, {8, row.vb[1]}, {52, 0}, {r - 4, 0}, {r, row.own[1]}, {r + 4, 0},
                   {r + 8, row.own[2]}, {r + 12, row.vb[2]}, {r + 16, row.own[3]}, {r + 20, row.vb[3]}},
                  {}};
    add_base_part(f, 8);
    // ComponentM's root is 84, so its displacement word is at +80 and the three words at +68, +72
    // and +76 belong to the class itself.
    if (row.factory == CreateComponentM.address) f.words.insert(f.words.end(), {{68, 0}, {72, 0}, {76, 0}});
    // The matrix covers +68 to +131, which ends just before the displacement word at 136 - 4 =
    // 132.
    if (row.factory == CreateComponentN.address) add_matrix(f, 68, false);
    cases.push_back(f);
  }
  // Five cases written out above plus the nine rows of kCommonRows, so a dropped row is noticed
  // before the loop runs.
  ASSERT_EQ(cases.size(), 14u);
  for (const FactoryCase& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t object = next_block(c.size);
    bases.clear();
    // The factory hands back the ComponentInterface inside the object: for ComponentA that is 92
    // bytes past the block, for ComponentF 88.
    EXPECT_EQ((call<Thiscall, uint32_t(uint32_t)>(c.factory, 0x524158u)), object + c.interface);
    EXPECT_EQ(requested, c.size);
    for (const auto& [offset, value] : c.words) EXPECT_EQ(ctx.read32(object + offset), value) << "+" << offset;
    // The walk goes past the object into the guard, so an overrun is reported with its offset.
    for (uint32_t at = 0; at < c.size + kFillGuard; at += 4) {
      bool listed = std::find(c.parts.begin(), c.parts.end(), at) != c.parts.end();
      for (const auto& w : c.words) listed |= w.first == at;
      if (!listed) {
        EXPECT_EQ(ctx.read32(object + at), kFillPattern) << "+" << at;
      }
    }
    // FS:[0] is the head of the Windows exception-handler chain and 0xFFFFFFFF marks its end. The
    // value shows that the factory took its own frame off again.
    EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);

    // No memory: 0, and nothing built.
    next_block(0);
    bases.clear();
    // The result must be plain 0 and not 0 plus the interface offset, or a caller testing for null
    // would take it for an object.
    EXPECT_EQ((call<Thiscall, uint32_t(uint32_t)>(c.factory, 0x524158u)), 0u);
    EXPECT_TRUE(bases.empty());
  }
}

// Checks the order inside the factory by looking at what the base constructor found when it was
// called, which the finished object no longer shows.
TEST_F(ComponentsTest, ComponentABuildsItsBasePartOverItsFirstBasesTables) {
  const uint32_t object = next_block(100);
  call(CreateComponentA, 0x524158u);
  ASSERT_EQ(bases.size(), 1u);
  EXPECT_EQ(bases[0].part, object + 8);
  // 0 tells the base part that it is not the complete object, so it must not set up the shared
  // virtual bases itself.
  EXPECT_EQ(bases[0].most_derived, 0u);
  // 0x4b1c9c is the root table that ConstructComponentAInterfaceBase writes, so the first base was
  // built before the base part. The finished object has 0x4b1bfc in this word instead.
  EXPECT_EQ(bases[0].root_table_then, 0x4b1c9cu);
  EXPECT_TRUE(elements_of(object + 52).empty());
}

// Unwind entries take no arguments and read what they need from the frame at EBP. The test fakes
// such a frame with the object at EBP-52, the allocation at EBP-24 and the flags at EBP-32, then
// calls entries one at a time.
TEST_F(ComponentsTest, ComponentAUnwindActionsDoOneStepEach) {
  const uint32_t object = next_block(100);
  call(CreateComponentA, 0x524158u);
  const uint32_t ebp = 0x09000400u;
  ctx.ebp = ebp;
  plant32(ebp - 52, object);
  plant32(ebp - 24, object);
  // Copies the whole block with its guard, so a comparison also catches writes outside the object.
  auto snapshot = [&] {
    std::vector<uint32_t> words;
    for (uint32_t at = 0; at < 100 + kFillGuard; at += 4) words.push_back(ctx.read32(object + at));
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
  // Bit 0 guards the root. With flags 2 the word at +84 stayed as built, and with flags 1 the same
  // entry puts the bare root table there.
  plant32(ebp - 32, 1);
  call<Cdecl, void()>(0x489a8bu);
  EXPECT_EQ(ctx.read32(object + 84), kInterfaceRootTable);
  // The finished child list, then the ComponentBase part (whose root word
  // lies at +48 inside the object).
  const size_t strings = live_strings();
  call<Cdecl, void()>(0x489a54u);
  EXPECT_EQ(ctx.read32(object + 52), kComponentChildListTable);
  call<Cdecl, void()>(0x489a60u);
  // The string that goes away is the base part's name.
  EXPECT_EQ(live_strings(), strings - 1);
  // The part's destructor works as if the part were a ComponentBase built alone, with its root at
  // +40. The part starts at +8, so the word it writes is at 8 + 40 = 48, still within the 100
  // bytes.
  EXPECT_EQ(ctx.read32(object + 48), kInterfaceRootTable);
  for (uint32_t at = 100; at < 100 + kFillGuard; at += 4) EXPECT_EQ(ctx.read32(object + at), kFillPattern);
  // This entry reads the allocation from EBP-24 and frees it, so it has to come last: the checks
  // above still read the block.
  call<Cdecl, void()>(0x489aeau);
  EXPECT_FALSE(host().heap.live_blocks.count(object));
  EXPECT_EQ(ctx.ebp, ebp);
}

TEST_F(ComponentsTest, WholeComponentATakesItsPartsApartInReverse) {
  const uint32_t object = next_block(100);
  call(CreateComponentA, 0x524158u);
  watch_parts(object);
  const size_t strings = live_strings();
  // Takes the start of the object, unlike the deleting destructors, which are given the address of
  // the root. It does not free the block.
  call(DestroyWholeComponentA, object);
  EXPECT_EQ(order, (std::vector<std::string>{"child list@52", "base list@28", "first base@8"}));
  EXPECT_EQ(live_strings(), strings - 1);
  EXPECT_EQ(ctx.read32(object + 84), kInterfaceRootTable);
  EXPECT_EQ(ctx.read32(object + 92), 0x4b1bccu);  // the interface part is left alone
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
}

// Builds the same class twice. As a complete object it places its own virtual-base pointers, and
// as a part it has to follow the pointer its caller left at +4.
TEST_F(ComponentsTest, ComponentAFirstBaseConstructor) {
  // Built alone (20 bytes).
  const uint32_t alone = next_block(20);
  EXPECT_EQ(call(ConstructComponentAInterfaceBase, alone, 1u), alone);
  // Six words for a 20-byte object: the sixth is the first guard word. The root at +8 and the
  // interface at +12 come from the table at +4, as 4 + 4 and 4 + 8.
  const std::vector<uint32_t> expected = {0x4b1cb4, 0x4b1c58, 0x4b1c9c, 0x4b1c6c, 0x4b1c50, kFillPattern};
  for (uint32_t i = 0; i < expected.size(); ++i) EXPECT_EQ(ctx.read32(alone + 4 * i), expected[i]) << i;

  // As a part: +0 and the two words its table at +4 leads to.
  const uint32_t part = next_block(24), table = kTables + 0x80;
  // Distances of 12 and 16 put the interfaces at +16 and +20, away from the places used when built
  // alone, so a constructor with fixed offsets would fail.
  plant_dwords(table, {0, 12, 16});
  plant32(part + 4, table);
  call(ConstructComponentAInterfaceBase, part, 0u);
  // With 0 as the second argument the pointer at +4 must survive and the words at +8 and +12 must
  // stay untouched, as they belong to the enclosing object.
  const std::vector<uint32_t> as_part = {0x4b1cb4, table, kFillPattern, kFillPattern, 0x4b1c9c, 0x4b1c6c, kFillPattern};
  for (uint32_t i = 0; i < as_part.size(); ++i) EXPECT_EQ(ctx.read32(part + 4 * i), as_part[i]) << i;
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
}

TEST_F(ComponentsTest, DeletingAComponentBFromItsRootTakesItApartInOrder) {
  // Bit 0 alone decides whether the block is freed. The value 2 has another bit set and must
  // behave like 0.
  for (uint32_t flags : {0u, 1u, 2u}) {
    SCOPED_TRACE(flags);
    const uint32_t object = next_block(152);
    call(CreateComponentB, 0x5241a0u);
    plant32(object + 84, 0x7777);  // a handle holding an object
    watch_parts(object);
    // The routine is entered at the root, 136 bytes into the object, but returns the start of the
    // block.
    EXPECT_EQ(call(DeleteComponentBFromRoot, object + 136, flags), object);
    EXPECT_EQ(order, (std::vector<std::string>{"handle@84", "second base@80", "child list@52", "base list@28",
                                              "first base@8"}));
    const bool freed = flags & 1;
    EXPECT_EQ(host().heap.live_blocks.count(object) == 0, freed);
    // After a free the words may no longer be read, so the contents are checked only when the
    // block is still alive.
    if (!freed) {
      EXPECT_EQ(ctx.read32(object + 136), kInterfaceRootTable);
      EXPECT_EQ(ctx.read32(object + 80), kComponentPartATable);
      EXPECT_EQ(ctx.read32(object + 84), 0x7777u);  // the handle word itself is not cleared
      EXPECT_EQ(ctx.read32(object + 144), 0x4b1d94u);
      for (uint32_t at = 152; at < 152 + kFillGuard; at += 4) EXPECT_EQ(ctx.read32(object + at), kFillPattern);
    }
    EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
  }
}

TEST_F(ComponentsTest, ComponentBUnwindActionsStayInsideTheObject) {
  const uint32_t object = next_block(152);
  call(CreateComponentB, 0x5241a0u);
  // The handle's release is silenced because the ComponentA part's unwind step overwrites the
  // handle word with a table address, which is no object to release.
  stand_in(RefHandleRelease, [](GuestContext&, uint32_t) {});
  const uint32_t ebp = 0x09000400u;
  ctx.ebp = ebp;
  plant32(ebp - 56, object);
  plant32(ebp - 24, object);
  // With both flags clear the first pass must change nothing. The same two entries run again below
  // with flags 3, where the root is taken back.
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
  for (uint32_t at = 152; at < 152 + kFillGuard; at += 4) EXPECT_EQ(ctx.read32(object + at), kFillPattern);
  // Frees the allocation kept at EBP-24. Only the heap and EBP are looked at after this.
  call<Cdecl, void()>(0x48a24du);
  EXPECT_FALSE(host().heap.live_blocks.count(object));
  EXPECT_EQ(ctx.ebp, ebp);
}

}  // namespace
}  // namespace game::exe::test

namespace game::exe::test {
namespace {

// ---- the wider classes: destruction, construction alone, unwinding ----

class WideComponentsTest : public ComponentsTest {
 protected:
  // The base fixture's constructor has already run, so these tables come on top of the factories'
  // tables. They describe the same classes as complete objects, where the interfaces lie at
  // different distances than inside a larger class.
  WideComponentsTest() {
    // Alone, ComponentLarge has its root at +192. Inside ComponentC it starts at +4 and 132 bytes
    // of ComponentC's own data follow, which moves the root to 192 + 4 + 132 = 328.
    plant_vb(0x4b2d00, 0, {192, 200, 208, 216});  // ComponentLarge alone
    plant_vb(0x4b2cf8, 204, {192});
    plant_vb(0x4b2ce8, 212, {192, 200});
    plant_vb(0x4b2cd8, 220, {192, 200, 208});
    plant_vb(0x4b3048, 4, {72, 80, 88});  // ComponentCommon alone
    plant_vb(0x4b3038, 8, {72, 80, 88});
    plant_vb(0x4b3030, 84, {72});
    plant_vb(0x4b3020, 92, {72, 80});
    // These offsets equal those of ComponentE: that class adds no data of its own, so its
    // interfaces do not move.
    plant_vb(0x4b2f78, 4, {116, 124, 132, 144});  // ComponentTransformed alone
    plant_vb(0x4b2f60, 8, {116, 124, 132, 144});
    plant_vb(0x4b2f58, 128, {116});
    plant_vb(0x4b2f48, 136, {116, 124});
    plant_vb(0x4b2f38, 148, {116, 124, 132});
    // Four bytes less than in ComponentD, whose own word at +156 comes before the virtual bases
    // and moves the root from 160 to 164.
    plant_vb(0x4b36e8, 4, {160, 168, 176, 188});  // ComponentWide alone
    plant_vb(0x4b36d0, 12, {160, 168, 176, 188});
    plant_vb(0x4b36c8, 172, {160});
    plant_vb(0x4b36b8, 180, {160, 168});
    plant_vb(0x4b36a8, 192, {160, 168, 176});
    plant_vb(0x4b3528, 0, {108, 116, 124, 136});  // ComponentTransformBase alone
    plant_vb(0x4b3520, 120, {108});
    plant_vb(0x4b3510, 128, {108, 116});
    plant_vb(0x4b3500, 140, {108, 116, 124});
  }
  // watch_parts and the two list members.
  void watch_all(uint32_t object) {
    // watch_parts also clears the record, so it has to be called before the two extra hooks are of
    // use.
    watch_parts(object);
    auto note = [this, object](const char* name, uint32_t at) {
      order.push_back(std::string(name) + "@" + std::to_string(at - object));
    };
    stand_in(DestroyComponentCPart, [note](GuestContext& c, uint32_t list) {
      note("large list", list);
      DestroyComponentCPart.call_original(c, list);
    });
    stand_in(DestroyComponentDPart, [note](GuestContext& c, uint32_t list) {
      note("wide list", list);
      DestroyComponentDPart.call_original(c, list);
    });
  }
  // Returns at the first changed word. The block must come from next_block, which writes the
  // pattern behind the object.
  bool guard_intact(uint32_t object, uint32_t size) {
    for (uint32_t at = size; at < size + kFillGuard; at += 4)
      if (ctx.read32(object + at) != kFillPattern) return false;
    return true;
  }
  // The built object at `object` deleted through its root at +`root` by
  // `deleter` with `flags`: its parts taken apart in `order`, one string
  // fewer alive, the block freed only for flag bit 0, and otherwise left as
  // a bare root with the bytes after it untouched.
  void expect_deleted(uint32_t object, uint32_t size, uint32_t root, uint32_t deleter, uint32_t flags,
                      const std::vector<std::string>& parts) {
    // The count is taken after construction and before deletion, so the drop of one is the
    // object's own name string.
    const size_t strings = live_strings();
    watch_all(object);
    // The hooks from watch_all must be in place by now, because the deletion fills the list
    // compared on the next line.
    EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(deleter, object + root, flags)), object);
    EXPECT_EQ(order, parts);
    EXPECT_EQ(live_strings(), strings - 1);
    const bool freed = flags & 1;
    EXPECT_EQ(host().heap.live_blocks.count(object) == 0, freed);
    // The root table is the last trace of a deleted object, and it can be read only if the flags
    // left the block allocated.
    if (!freed) {
      EXPECT_EQ(ctx.read32(object + root), kInterfaceRootTable);
      EXPECT_TRUE(guard_intact(object, size));
    }
    EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
  }
};

// Thirteen classes with three flag values each. The expected lists show that derived parts go
// before the base part's list, and that the empty first base, where there is one, goes last.
TEST_F(WideComponentsTest, DeletingFromTheRootTakesThePartsApartInOrder) {
  struct Case {
    const char* name;
    // root is the offset at which the deleting destructor is entered, and the factory's result is
    // not used for it.
    uint32_t factory, size, root, deleter;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {"ComponentC", CreateComponentC.address, 360, 328, DeleteComponentCFromRoot.address,
       {"second base@0", "large list@176", "base list@24"}},
      {"ComponentD", CreateComponentD.address, 200, 164, DeleteComponentDFromRoot.address,
       {"wide list@136", "second base@8", "base list@32", "first base@8"}},
      {"ComponentA", CreateComponentA.address, 100, 84, DeleteComponentA.address,
       {"child list@52", "base list@28", "first base@8"}},
      {"ComponentE", CreateComponentE.address, 152, 116, DeleteComponentE.address, {"base list@28", "first base@8"}},
      {"ComponentF", CreateComponentF.address, 104, 80, DeleteSiblingComponentF.address,
       {"handle@52", "base list@28", "first base@8"}},
      {"ComponentG", CreateComponentG.address, 104, 80, DeleteSiblingComponentG.address,
       {"handle@52", "base list@28", "first base@8"}},
      {"ComponentH", CreateComponentH.address, 104, 80, DeleteSiblingComponentH.address,
       {"handle@52", "base list@28", "first base@8"}},
      {"ComponentI", CreateComponentI.address, 104, 80, DeleteSiblingComponentI.address,
       {"handle@52", "base list@28", "first base@8"}},
      {"ComponentJ", CreateComponentJ.address, 104, 80, DeleteSiblingComponentJ.address,
       {"handle@52", "base list@28", "first base@8"}},
      {"ComponentK", CreateComponentK.address, 104, 80, DeleteSiblingComponentK.address,
       {"handle@52", "base list@28", "first base@8"}},
      {"ComponentL", CreateComponentL.address, 100, 76, DeleteComponentL.address,
       {"handle@52", "base list@28", "first base@8"}},
      {"ComponentM", CreateComponentM.address, 108, 84, DeleteComponentM.address,
       {"handle@52", "base list@28", "first base@8"}},
      {"ComponentN", CreateComponentN.address, 160, 136, DeleteComponentN.address,
       {"handle@52", "base list@28", "first base@8"}},
  };
  for (const Case& c : cases) {
    for (uint32_t flags : {0u, 1u, 2u}) {
      SCOPED_TRACE(std::string(c.name) + " flags " + std::to_string(flags));
      // A fresh block for each flag value, since the previous object is destroyed and perhaps
      // freed.
      const uint32_t object = next_block(c.size);
      call<Thiscall, uint32_t(uint32_t)>(c.factory, 0x524158u);
      expect_deleted(object, c.size, c.root, c.deleter, flags, c.order);
    }
  }
}

TEST_F(WideComponentsTest, PartsBuiltAloneAreDeletedThroughTheirOwnRoot) {
  // The common, transformed and large classes as complete objects: their
  // own deleting destructors take exactly their parts apart.
  struct Case {
    const char* name;
    uint32_t constructor, size, root, deleter;
    std::vector<std::string> order;
  };
  // Offsets are those of the class alone: the large list is at +172 here and at +176 inside
  // ComponentC, where the part starts at +4.
  const Case cases[] = {
      {"ComponentCommon", ConstructComponentCommon.address, 96, 72, DeleteCommonComponent.address,
       {"handle@52", "base list@28", "first base@8"}},
      {"ComponentTransformed", ConstructComponentTransformed.address, 152, 116, DeleteTransformedComponent.address,
       {"base list@28", "first base@8"}},
      {"ComponentLarge", ConstructComponentLarge.address, 224, 192, DeleteLargeComponent.address,
       {"large list@172", "base list@20"}},
  };
  for (const Case& c : cases) {
    for (uint32_t flags : {0u, 1u}) {
      SCOPED_TRACE(std::string(c.name) + " flags " + std::to_string(flags));
      const uint32_t object = next_block(c.size);
      // The second argument 1 makes the constructor set up its virtual bases itself, as no
      // enclosing class has done it.
      call<Thiscall, uint32_t(uint32_t, uint32_t)>(c.constructor, object, 1u);
      expect_deleted(object, c.size, c.root, c.deleter, flags, c.order);
    }
  }
}

// The destructors must keep their exception state current while they call out, because an
// exception inside a step is unwound from exactly that state. The test records the state at the
// start of each step instead of throwing.
TEST_F(WideComponentsTest, DeletingDestructorsKeepTheirFrameThroughEveryStep) {
  // Each step, as it starts, sees the handler chain of the routines it was
  // called from: per frame its state and the address it keeps at EBP-16
  // (offsets from the object). With n steps the states run n-1 down to -1.
  using Frames = std::vector<std::pair<int32_t, uint32_t>>;
  struct Case {
    const char* name;
    uint32_t deleter, root;
    std::vector<std::pair<std::string, Frames>> steps;
  };
  // ComponentA has three steps, so its states are 1, 0 and -1, all with the root at +84. In
  // ComponentL's row the first pair is the common destructor with its own root offset 72, and the
  // second is the caller with 76.
  const Case cases[] = {
      {"ComponentA", DeleteComponentA.address, 84,
       {{"child list@52", {{1, 84}}}, {"named list@48", {{0, 84}}}, {"first base@8", {{-1, 84}}}}},
      {"ComponentL", DeleteComponentL.address, 76, {{"common part@72", {{-1, 72}, {-1, 76}}}}},
      {"ComponentM", DeleteComponentM.address, 84, {{"common part@72", {{-1, 72}, {-1, 84}}}}},
      {"ComponentN", DeleteComponentN.address, 136, {{"common part@72", {{-1, 72}, {-1, 136}}}}},
      {"ComponentF", DeleteSiblingComponentF.address, 80, {{"common part@72", {{-1, 72}, {-1, 80}}}}},
      {"ComponentK", DeleteSiblingComponentK.address, 80, {{"common part@72", {{-1, 72}, {-1, 80}}}}},
      {"ComponentBase", DeleteComponentBase.address, 40, {{"named list@40", {{-1, 40}}}}},
      {"ComponentCommon", DeleteCommonComponent.address, 72,
       {{"handle@52", {{1, 72}}}, {"ext part@48", {{0, 72}}}, {"first base@8", {{-1, 72}}}}},
      {"ComponentTransformed", DeleteTransformedComponent.address, 116,
       {{"transform part@116", {{0, 116}}}, {"first base@8", {{-1, 116}}}}},
      {"ComponentE", DeleteComponentE.address, 116,
       {{"transform part@116", {{0, 116}, {-1, 116}}}, {"first base@8", {{-1, 116}, {-1, 116}}}}},
      {"ComponentLarge", DeleteLargeComponent.address, 192,
       {{"large list@172", {{0, 192}}}, {"ext part@40", {{-1, 192}}}}},
  };
  // The chain's head before the call is where the walk must stop, since anything beyond it does
  // not belong to the destructors.
  const uint32_t outside = ctx.read32(ctx.fs_base);
  // Declared outside the loop because the note lambda holds it by reference and has to see the
  // current object.
  uint32_t object = 0;
  std::vector<std::pair<std::string, Frames>> seen;
  auto note = [&](GuestContext& c, const char* name, uint32_t at) {
    Frames frames;
    // A record holds the link at +0, the handler at +4 and the state at +8. EBP is record + 12, so
    // the address kept at EBP-16 is read at record - 4. The limit of 8 ends the walk if the chain
    // never meets the outer record.
    for (uint32_t record = c.read32(c.fs_base); record != outside && frames.size() < 8; record = c.read32(record))
      frames.push_back({c.read_i32(record + 8), c.read32(record - 4) - object});
    seen.push_back({std::string(name) + "@" + std::to_string(at - object), frames});
  };
  // These hooks only take notes and do not run the real destructors, so the object below can be
  // raw memory with nothing built in it.
  stand_in(DestroyComponentChildList, [&](GuestContext& c, uint32_t at) { note(c, "child list", at); });
  stand_in(DestroyNamedList, [&](GuestContext& c, uint32_t at) { note(c, "named list", at); });
  stand_in(DoNothing, [&](GuestContext& c, uint32_t at) { note(c, "first base", at); });
  stand_in(ReleaseComponentChildren, [&](GuestContext& c, uint32_t at) { note(c, "common part", at); });
  stand_in(RefHandleRelease, [&](GuestContext& c, uint32_t at) { note(c, "handle", at); });
  stand_in(DestroyComponentPartB, [&](GuestContext& c, uint32_t at) { note(c, "ext part", at); });
  stand_in(DestroyComponentPartC, [&](GuestContext& c, uint32_t at) { note(c, "transform part", at); });
  stand_in(DestroyComponentCPart, [&](GuestContext& c, uint32_t at) { note(c, "large list", at); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    // 256 bytes cover the farthest case, where the root at 192 is entered at 204.
    object = guest_alloc(ctx, 256);
    // Entered 12 bytes past the root, the displacement word says so.
    plant32(object + c.root + 8, 12);
    // The word just before the entry address, at root + 12 - 4, holds 12. The routine subtracts it
    // and works on the real root, which the expected offsets and the final root table confirm.
    EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(c.deleter, object + c.root + 12, 0u)), object);
    EXPECT_EQ(seen, c.steps);
    EXPECT_EQ(ctx.read32(object + c.root), kInterfaceRootTable);
    EXPECT_EQ(ctx.read32(ctx.fs_base), outside);
  }
}

TEST_F(WideComponentsTest, DeleteComponentObjectGoesThroughTheRootsSlotZero) {
  const uint32_t object = next_block(360);
  // The factory returns object + 336. The pointer next to it at +340 leads 12 bytes back to the
  // root at +328.
  const uint32_t interface = call(CreateComponentC, 0x5241a0u);
  // 0x4b1fd4 is the table address the factory stores in ComponentC's root, so planting the
  // deleting destructor in its first slot lets the virtual call land there.
  plant32(0x4b1fd4, DeleteComponentCFromRoot.address);
  call(DeleteComponentObject, 0u, 0u);  // no object: nothing
  EXPECT_TRUE(host().heap.live_blocks.count(object));
  call(DeleteComponentObject, 0u, interface);
  EXPECT_FALSE(host().heap.live_blocks.count(object));
}

// Complements the factory test: here the classes are complete objects and have to write the tables
// and zero displacement words of their virtual bases themselves.
TEST_F(WideComponentsTest, PartsBuiltAloneCarryTheirInterfacesAtTheEnd) {
  struct Case {
    const char* name;
    uint32_t constructor, size;
    std::vector<std::pair<uint32_t, uint32_t>> words;  // the interfaces' final tables and displacements
  };
  const Case cases[] = {
      {"ComponentLarge", ConstructComponentLarge.address, 224,
       {{0, 0x4b2d00}, {188, 0}, {192, 0x4b2dac}, {196, 0}, {200, 0x4b2d7c}, {204, 0x4b2cf8}, {208, 0x4b2d64},
        {212, 0x4b2ce8}, {216, 0x4b2d1c}, {220, 0x4b2cd8}}},
      {"ComponentCommon", ConstructComponentCommon.address, 96,
       {{0, 0x4b30bc}, {4, 0x4b3048}, {8, 0x4b3038}, {52, 0}, {68, 0}, {72, 0x4b30a4}, {76, 0}, {80, 0x4b3074},
        {84, 0x4b3030}, {88, 0x4b305c}, {92, 0x4b3020}}},
      {"ComponentTransformed", ConstructComponentTransformed.address, 152,
       {{0, 0x4b3014}, {4, 0x4b2f78}, {8, 0x4b2f60}, {112, 0}, {116, 0x4b2ffc}, {120, 0}, {124, 0x4b2fcc},
        {128, 0x4b2f58}, {132, 0x4b2fb4}, {136, 0x4b2f48}, {140, 0}, {144, 0x4b2f94}, {148, 0x4b2f38}}},
      {"ComponentWide", ConstructComponentWide.address, 196,
       {{0, 0x4b37a4}, {4, 0x4b36e8}, {8, 0x4b3784}, {12, 0x4b36d0}, {152, 0}, {156, 0}, {160, 0x4b376c}, {164, 0},
        {168, 0x4b373c}, {172, 0x4b36c8}, {176, 0x4b3724}, {180, 0x4b36b8}, {184, 0}, {188, 0x4b3704},
        {192, 0x4b36a8}}},
      {"ComponentTransformBase", ConstructComponentTransformBase.address, 144,
       {{0, 0x4b3528}, {36, 1}, {104, 0}, {108, 0x4b35ac}, {112, 0}, {116, 0x4b357c}, {120, 0x4b3520},
        {124, 0x4b3564}, {128, 0x4b3510}, {132, 0}, {136, 0x4b3544}, {140, 0x4b3500}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t object = next_block(c.size);
    // A constructor returns the start of the object, while a factory returns the interface.
    EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(c.constructor, object, 1u)), object);
    for (const auto& [offset, value] : c.words) EXPECT_EQ(ctx.read32(object + offset), value) << "+" << offset;
    EXPECT_TRUE(guard_intact(object, c.size));
    EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
  }
}

// Each row builds a complete object, fakes the factory's frame around it and runs a single entry.
// The flags say which virtual bases count as built, one bit for each: 15 for four of them and 7
// for three.
TEST_F(WideComponentsTest, FactoryUnwindActionsDoOneStepInsideTheObject) {
  // Each factory's frame: the object and the allocation kept, all its
  // virtual bases built. One row per unwind entry: the word it changes.
  struct Case {
    const char* name;
    // object_local is the distance below EBP where the frame keeps the object. For a part's entry,
    // changed is the root's place when that part's class stands alone: 72 for ComponentCommon and
    // 160 for ComponentWide, even inside a larger object.
    uint32_t factory, size, object_local, entry, flags, changed;  // changed: offset, or ~0u for none
  };
  // No word has this offset, so the comparison below then covers the whole block.
  const uint32_t kNone = ~0u;
  const Case cases[] = {
      {"C root", CreateComponentC.address, 360, 56, 0x48a937, 15, 328},
      {"C root, flag clear", CreateComponentC.address, 360, 56, 0x48a937, 14, kNone},
      {"C large interface", CreateComponentC.address, 360, 56, 0x48a8ec, 15, kNone},
      {"C never built", CreateComponentC.address, 360, 56, 0x48a7d0, ~0u, kNone},
      {"C its base part", CreateComponentC.address, 360, 56, 0x48a837, 15, 0},
      {"D root", CreateComponentD.address, 200, 56, 0x48b0d1, 15, 164},
      {"D the wide part", CreateComponentD.address, 200, 56, 0x48b07d, 15, 160},
      {"D transform interface", CreateComponentD.address, 200, 56, 0x48b086, 15, kNone},
      {"E root", CreateComponentE.address, 152, 52, 0x48b77e, 15, 116},
      {"E the transformed part", CreateComponentE.address, 152, 52, 0x48b72d, 15, 116},
      {"Transformed its transform base", CreateComponentE.address, 152, 48, 0x4929a7, 15, 16},
      {"F root", CreateComponentF.address, 104, 56, 0x48b930 + 0x4c8, 7, 80},
      {"F common part", CreateComponentF.address, 104, 56, 0x48b930 + 0x3c2, 7, 72},
      {"K sibling part", CreateComponentK.address, 104, 56, 0x48d980 + 0x493, 7, 72},
      {"L root", CreateComponentL.address, 100, 56, 0x48e4d8, 7, 76},
      {"N root", CreateComponentN.address, 160, 56, 0x48f23f, 7, 136},
      {"N data part", CreateComponentN.address, 160, 56, 0x48f204, 7, 72},
  };
  stand_in(RefHandleRelease, [](GuestContext&, uint32_t) {});
  const uint32_t ebp = 0x09000400u;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t object = next_block(c.size);
    call<Thiscall, uint32_t(uint32_t)>(c.factory, 0x524158u);
    // Taken after the factory has finished, so the differences found later come from the one
    // unwind entry.
    std::vector<uint32_t> before;
    for (uint32_t at = 0; at < c.size + kFillGuard; at += 4) before.push_back(ctx.read32(object + at));
    ctx.ebp = ebp;
    // The object and the allocation are the same address but separate locals, and entries may read
    // either one, so both are planted.
    plant32(ebp - c.object_local, object);
    plant32(ebp - 24, object);
    plant32(ebp - 32, c.flags);
    call<Cdecl, void()>(c.entry);
    // The one step changes its word (a part's own destructor may change
    // more of that part); nothing past the object changes.
    for (uint32_t at = 0, i = 0; at < c.size + kFillGuard; at += 4, ++i) {
      // Where a word is named it must differ from before, and the other words inside the object
      // are not compared. For kNone and for the guard each word must be the same.
      if (at == c.changed) {
        EXPECT_NE(ctx.read32(object + at), before[i]) << "+" << at;
      } else if (c.changed == kNone || at >= c.size) {
        EXPECT_EQ(ctx.read32(object + at), before[i]) << "+" << at;
      }
    }
    EXPECT_EQ(ctx.ebp, ebp);
  }
  // The allocation's entry gives the block back.
  const uint32_t object = next_block(104);
  call(CreateComponentF, 0x524158u);
  ctx.ebp = ebp;
  // The entry that frees needs nothing but the allocation at EBP-24, so the object and flag locals
  // are not planted again.
  plant32(ebp - 24, object);
  call<Cdecl, void()>(0x48b930u + 0x527);
  EXPECT_FALSE(host().heap.live_blocks.count(object));
}

TEST_F(WideComponentsTest, AnExceptionOutOfTheTransformBaseUndoesAllOfComponentE) {
  // ConstructComponentTransformBase throws while CreateComponentE builds:
  // the frame handler finds ConstructComponentTransformed's frame at state
  // 18 and the factory's at state 11, and runs the unwind entries of each
  // with that frame's EBP before the exception goes on to the caller.
  struct Thrown {};
  // Both the hook and the final check compare against this head: two frames must lie above it
  // during the throw and none after it.
  const uint32_t outside = ctx.read32(ctx.fs_base);
  const uint32_t object = next_block(152);
  order.clear();
  auto note = [this, object](const char* name, uint32_t at) {
    order.push_back(std::string(name) + "@" + std::to_string(at - object));
  };
  // These hooks run the real routines after noting them, so the unwind entries have their full
  // effect on memory.
  note_part(DestroyWholeTransformedInterfaceBase, object, "first base");
  note_part(DestroyInterfaceRootC, object, "transform interface");
  note_part(DestroyInterfaceRootB, object, "ext interface");
  note_part(DestroyInterfaceRootAt8, object, "interface");
  note_part(DestroyInterfaceRoot, object, "root");
  // The real delete runs too, because the check for live blocks below depends on it.
  stand_in(OperatorDelete, [note](GuestContext& c, uint32_t block) {
    note("freed", block);
    OperatorDelete.call_original(c, block);
  });
  struct Frame {
    uint32_t handler;
    int32_t state;
    std::vector<uint32_t> unwind;
  };
  // Frames from the inside out, with the unwind entries in the order they are to run. The inner
  // constructor gets five entries but adds one line to the record, since its flags for the
  // interfaces are clear.
  const Frame expected[] = {
      {0x492a1a, 18, {0x4929b3, 0x4929bc, 0x4929d5, 0x4929ee, 0x492a04}},  // ConstructComponentTransformed
      {0x48b7ea, 11, {0x48b736, 0x48b74f, 0x48b768, 0x48b77e, 0x48b7dd}},  // CreateComponentE
  };
  // This replaces the base constructor and plays the part of the frame handler. It must check the
  // handler and state before running the entries.
  stand_in(ConstructComponentTransformBase, [&](GuestContext& c, uint32_t part, uint32_t) -> uint32_t {
    EXPECT_EQ(part, object + 8);
    const uint32_t ebp = c.ebp;
    uint32_t record = c.read32(c.fs_base);
    for (const Frame& f : expected) {
      EXPECT_EQ(c.read32(record + 4), f.handler);
      EXPECT_EQ(c.read_i32(record + 8), f.state);
      // Unwind entries address their frame's locals through EBP, and a frame's EBP is its record's
      // address plus 12.
      c.ebp = record + 12;
      for (uint32_t entry : f.unwind) call_guest<Cdecl, void()>(c, entry);
      record = c.read32(record);
    }
    // No further frame may lie between the factory and the test.
    EXPECT_EQ(record, outside);
    // EBP goes back to the value at entry before the exception leaves, as the loop has moved it
    // from frame to frame.
    c.ebp = ebp;
    throw Thrown{};
  });
  const uint32_t esp = ctx.esp, ebp = ctx.ebp;
  EXPECT_THROW((call_guest<Thiscall, uint32_t(uint32_t)>(ctx, CreateComponentE.address, 0x524158u)), Thrown);
  // The first base, the interfaces from the last built to the first (the
  // constructor built none of its own), then the block.
  EXPECT_EQ(order, (std::vector<std::string>{"first base@0", "transform interface@144", "ext interface@132",
                                             "interface@124", "root@116", "freed@0"}));
  EXPECT_FALSE(host().heap.live_blocks.count(object));
  EXPECT_EQ(ctx.read32(ctx.fs_base), outside);
  ctx.esp = esp;  // the call's own words, which only its return takes off
  ctx.ebp = ebp;
}

// ConstructComponentBase throws while a factory or ComponentCommon's
// constructor builds: the frame handler finds the builder's frame at the
// state the base part's call has in its exception table, and that state's
// unwind entries take the rest apart in reverse (each interface only when
// its flag is set) before the exception goes on to the caller.
TEST_F(WideComponentsTest, AnExceptionOutOfTheBasePartUndoesWhatWasBuilt) {
  struct Thrown {};
  struct Case {
    const char* name;
    uint32_t size;
    bool factory;                 // else ComponentCommon's constructor with `most_derived`
    uint32_t most_derived;
    // kept and flags_at are distances below the builder's EBP, where it holds the object and the
    // flags of the interfaces built so far.
    uint32_t handler, kept, flags_at, root;
    int32_t state;
    // One bit for each interface built: 3 for the two of ComponentA and ComponentB, 7 for the
    // three of ComponentCommon. As a base part it has built none and must leave them to its
    // caller.
    uint32_t flags;
    std::vector<uint32_t> unwind;  // the state's entries, in the order the table runs them
    std::vector<std::string> undone;
  };
  // In the last row the same four unwind entries run as in the row before, but with flags 0 just
  // the first base is undone.
  const Case cases[] = {
      {"ComponentA", 100, true, 0, 0x489af7, 52, 32, 84, 7, 3, {0x489a6c, 0x489a75, 0x489a8b, 0x489aea},
       {"first base@0", "interface@92", "root@84", "freed@0"}},
      {"ComponentB", 152, true, 0, 0x48a25a, 56, 32, 136, 7, 3, {0x48a0a9, 0x48a1d2, 0x48a1eb, 0x48a24d},
       {"first base@0", "interface@144", "root@136", "freed@0"}},
      {"ComponentCommon alone", 96, false, 1, 0x493bcb, 48, 16, 72, 13, 7, {0x493b80, 0x493b89, 0x493b9f, 0x493bb5},
       {"common first base@0", "ext interface@88", "interface@80", "root@72"}},
      {"ComponentCommon as a base part", 96, false, 0, 0x493bcb, 48, 16, 72, 13, 0,
       {0x493b80, 0x493b89, 0x493b9f, 0x493bb5}, {"common first base@0"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const uint32_t outside = ctx.read32(ctx.fs_base);
    const uint32_t object = next_block(k.size);
    order.clear();
    uint32_t root_when_freed = 0;
    auto note = [this, object](const char* name, uint32_t at) {
      order.push_back(std::string(name) + "@" + std::to_string(at - object));
    };
    // One destructor serves two parts of the object, so the name depends on the address: the start
    // of the object is the first base, another address is the ext interface.
    note_part(DestroyInterfaceRootB, object,
              [object](uint32_t at) { return at == object ? "first base" : "ext interface"; });
    note_part(DestroyInterfaceRootC, object, "common first base");
    note_part(DestroyInterfaceRootAt8, object, "interface");
    note_part(DestroyInterfaceRoot, object, "root");
    stand_in(OperatorDelete, [&, note](GuestContext& c, uint32_t block) {
      note("freed", block);
      // The root's word has to be read before the real delete runs, while the block still exists.
      root_when_freed = c.read32(block + k.root);
      OperatorDelete.call_original(c, block);
    });
    stand_in(ConstructComponentBase, [&](GuestContext& c, uint32_t part, uint32_t) -> uint32_t {
      EXPECT_EQ(part, object + 8);
      const uint32_t ebp = c.ebp, record = c.read32(c.fs_base);
      EXPECT_EQ(c.read32(record + 4), k.handler);
      EXPECT_EQ(c.read_i32(record + 8), k.state);
      // record + 12 is the builder's EBP, so this reads its local at EBP-52 for ComponentA.
      EXPECT_EQ(c.read32(record + 12 - k.kept), object);
      EXPECT_EQ(c.read32(record + 12 - k.flags_at), k.flags);
      EXPECT_EQ(c.read32(record), outside);
      c.ebp = record + 12;
      for (uint32_t entry : k.unwind) call_guest<Cdecl, void()>(c, entry);
      c.ebp = ebp;
      throw Thrown{};
    });
    const uint32_t esp = ctx.esp, ebp = ctx.ebp;
    if (k.factory) {
      // The row's handler address tells the two factories apart.
      EXPECT_THROW((call_guest<Thiscall, uint32_t(uint32_t)>(ctx, k.handler == 0x489af7 ? CreateComponentA.address
                                                                                         : CreateComponentB.address,
                                                             0x524158u)),
                   Thrown);
      EXPECT_FALSE(host().heap.live_blocks.count(object));
      EXPECT_EQ(root_when_freed, kInterfaceRootTable) << "the root's table is put back before the block goes";
    } else {
      if (k.most_derived == 0) {
        // The caller has placed the virtual-base table pointers.
        plant32(object + 4, 0x4b3048);
        plant32(object + 8, 0x4b3038);
      }
      EXPECT_THROW((call_guest<Thiscall, uint32_t(uint32_t, uint32_t)>(ctx, ConstructComponentCommon.address, object,
                                                                       k.most_derived)),
                   Thrown);
      // A constructor does not own the memory it builds in, so the block is still there and its
      // guard can be read. The factory cases have freed theirs.
      EXPECT_TRUE(guard_intact(object, k.size));
    }
    EXPECT_EQ(order, k.undone);
    EXPECT_EQ(ctx.read32(ctx.fs_base), outside);
    ctx.esp = esp;  // the call's own words, which only its return takes off
    ctx.ebp = ebp;
  }
}

// The large and the wide list have the same routines at different addresses: destroy in place,
// destroy with an optional free, and copy one element.
TEST_F(WideComponentsTest, ListMembersEmptyThenDestroyAndCopyOnePayload) {
  struct Case {
    const char* name;
    uint32_t destroy, remove, copy, table;
  };
  const Case cases[] = {
      {"large", DestroyComponentCPart.address, DeleteComponentLargeList.address, CopyLargeListElement.address,
       kComponentLargeListTable},
      {"wide", DestroyComponentDPart.address, DeleteComponentWideList.address, CopyWideListElement.address,
       kComponentWideListTable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t list = make_list();
    append_element(list, 0x1111);
    append_element(list, 0x2222);
    // Destroying the member empties the list but leaves its storage and its own table word, so the
    // list can still be read on the next lines.
    call<Thiscall, void(uint32_t)>(c.destroy, list);
    EXPECT_EQ(ctx.read32(list), c.table);
    EXPECT_TRUE(elements_of(list).empty());
    for (uint32_t flags : {0u, 1u}) {
      const uint32_t other = make_list();
      append_element(other, 0x3333);
      EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(c.remove, other, flags)), other);
      // The flag is tested first, so a list that was just freed is not read.
      EXPECT_TRUE(flags || elements_of(other).empty());
      EXPECT_EQ(host().heap.live_blocks.count(other) == 0, flags == 1);
    }
    // The copy: one word, the payload; 0 without memory.
    const uint32_t cell = guest_alloc(ctx, 12);
    // The first two words are the cell's links and the third is the payload. Different values in
    // each show which of them the copy takes over.
    plant_dwords(cell, {0x5555, 0x6666, 0xfeed});
    next_block(12);
    const uint32_t copied = call<Thiscall, uint32_t(uint32_t, uint32_t)>(c.copy, list, cell);
    ASSERT_NE(copied, 0u);
    EXPECT_EQ(ctx.read32(copied + 8), 0xfeedu);
    // The copy's first word is 0 and not 0x5555, so the new cell is not linked to the source's
    // neighbour.
    EXPECT_EQ(ctx.read32(copied), 0u);
    next_block(0);
    EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(c.copy, list, cell)), 0u);
    // The full 12 bytes were asked for although the allocation failed.
    EXPECT_EQ(requested, 12u);
  }
}

// Remove-all throwing in a list member's destructor: the routine's frame is
// at state 0 with its own handler, its unwind entry destroys the list, and
// the storage stays for the caller's handlers. Likewise an element copy
// whose element constructor throws gives its new block back.
TEST_F(WideComponentsTest, ListMembersUndoTheirWorkWhenTheToolkitThrows) {
  struct Thrown {};
  struct Case {
    const char* name;
    // handler is the address expected in the routine's exception record, and unwind is the entry
    // that undoes its work at state 0.
    uint32_t routine, handler, unwind;
    // Selects the call's signature: a deleting routine takes flags as well.
    bool deleting;
  };
  const Case cases[] = {
      {"large part", DestroyComponentCPart.address, 0x491c2a, 0x491c20, false},
      {"large delete", DeleteComponentLargeList.address, 0x491d78, 0x491d50, true},
      {"wide part", DestroyComponentDPart.address, 0x4920da, 0x4920d0, false},
      {"wide delete", DeleteComponentWideList.address, 0x492228, 0x492200, true},
  };
  // A toolkit call on `self` that finds the routine's frame at state 0 with
  // its handler, runs the routine's unwind entry as the frame handler would,
  // and throws.
  const auto unwind_and_throw = [this](const Case& k, uint32_t self) {
    // Makes guest-callable code out of the lambda. The row is captured by reference, so it has to
    // live until the call is over, as the array elements do.
    return code([&k, self](GuestContext& c) {
      EXPECT_EQ(c.ecx, self);
      const uint32_t record = c.read32(c.fs_base);
      EXPECT_EQ(c.read32(record + 4), k.handler);
      EXPECT_EQ(c.read_i32(record + 8), 0);
      const uint32_t ebp = c.ebp;
      // The entry finds the list or the new block through this frame, so EBP is pointed at it for
      // the call and put back before the throw.
      c.ebp = record + 12;
      call_guest<Cdecl, void()>(c, k.unwind);
      c.ebp = ebp;
      throw Thrown{};
    });
  };
  // The toolkit's functions are reached through import slots. Their present targets are kept so
  // that the wrapper can call on and the clear slot can be restored.
  const uint32_t clear = ctx.read32(toolkit::kClearListSlot), destroy = ctx.read32(toolkit::kDestroyListSlot);
  std::vector<uint32_t> destroyed;
  // Notes the list and passes the call on to the real function with the registers unchanged, so
  // the list is truly destroyed.
  plant32(toolkit::kDestroyListSlot, code([&destroyed, destroy](GuestContext& c) {
            destroyed.push_back(c.ecx);
            call_guest_address(c, destroy);
          }));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const uint32_t list = make_list();
    destroyed.clear();
    // Clearing is the first toolkit call of the destructor, so throwing here leaves the
    // destruction to the unwind entry.
    plant32(toolkit::kClearListSlot, unwind_and_throw(k, list));
    const uint32_t esp = ctx.esp, ebp = ctx.ebp;
    if (k.deleting)
      EXPECT_THROW((call_guest<Thiscall, uint32_t(uint32_t, uint32_t)>(ctx, k.routine, list, 1u)), Thrown);
    else
      EXPECT_THROW((call_guest<Thiscall, void(uint32_t)>(ctx, k.routine, list)), Thrown);
    // Exactly one entry: the list must be destroyed by the unwind step and not a second time on
    // the way out.
    EXPECT_EQ(destroyed, std::vector<uint32_t>{list});
    // Holds for the deleting rows as well, although they are called with flags 1: the exception
    // leaves before the free is reached.
    EXPECT_TRUE(host().heap.live_blocks.count(list));
    ctx.esp = esp;
    ctx.ebp = ebp;
  }
  // The throwing function must not stay in the slot for the copies that follow.
  plant32(toolkit::kClearListSlot, clear);

  // The element copies: the new block goes back when its constructor throws.
  const Case copies[] = {{"large copy", CopyLargeListElement.address, 0x491cdd, 0x491cd0, false},
                         {"wide copy", CopyWideListElement.address, 0x49218d, 0x492180, false}};
  std::vector<uint32_t> freed;
  // The block is recorded and not really freed, which is enough to show that it was given back
  // once.
  stand_in(OperatorDelete, [&freed](GuestContext&, uint32_t block) { freed.push_back(block); });
  for (const Case& k : copies) {
    SCOPED_TRACE(k.name);
    const uint32_t list = make_list(), cell = guest_alloc(ctx, 12);
    const uint32_t block = next_block(12);
    freed.clear();
    // The element constructor is called on the new block, so the hook expects that address in ECX
    // and not the list.
    plant32(toolkit::kConstructCellSlot, unwind_and_throw(k, block));
    const uint32_t esp = ctx.esp, ebp = ctx.ebp;
    EXPECT_THROW((call_guest<Thiscall, uint32_t(uint32_t, uint32_t)>(ctx, k.routine, list, cell)), Thrown);
    EXPECT_EQ(freed, std::vector<uint32_t>{block});
    ctx.esp = esp;
    ctx.ebp = ebp;
  }
}

// The copy has to move raw bits. Passing the values through floating-point registers could change
// some patterns, so the test picks values that would show it.
TEST_F(WideComponentsTest, TransformStartsAsIdentityAndCopiesBitForBit) {
  struct Case {
    const char* name;
    uint32_t factory, size, part;
  };
  const Case cases[] = {{"ComponentD", CreateComponentD.address, 200, 12},
                        {"ComponentE", CreateComponentE.address, 152, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t object = next_block(c.size);
    call<Thiscall, uint32_t(uint32_t)>(c.factory, 0x524158u);
    const uint32_t part = object + c.part, out = guest_alloc(ctx, 64), in = guest_alloc(ctx, 64);
    EXPECT_EQ(GetTransform(ctx, part, out), out);
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ctx.read32(out + 4 * i), i % 5 == 0 ? 0x3f800000u : 0u) << i;
    // 0x80000000 is negative zero, which compares equal to zero, and 0x7fc00001 is a NaN, which is
    // unequal even to itself. Comparing the words as integers catches a change in either.
    for (uint32_t i = 0; i < 16; ++i) ctx.write32(in + 4 * i, i == 3 ? 0x80000000u : i == 7 ? 0x7fc00001u : 0x40000000u + i);
    // 7 is neither of the values 0 and 1, so a SetTransform that touches the flag would be
    // noticed.
    ctx.write32(part + kTransformFlag, 7);
    SetTransform(ctx, part, in);
    GetTransform(ctx, part, out);
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ctx.read32(out + 4 * i), ctx.read32(in + 4 * i)) << i;
    EXPECT_EQ(ctx.read32(part + kTransformFlag), 7u);
  }
}

TEST_F(WideComponentsTest, BaseLevelsReleaseTheirListBeforeTheirNameAndNothingElse) {
  // The name strings destroyed, noted among the parts.
  const uint32_t destroy_string = ctx.read32(toolkit::kDestroyStringSlot);
  // Wraps the import slot for string destruction, so the name's release lands in the same list as
  // the parts and its order can be compared.
  plant32(toolkit::kDestroyStringSlot, code([this, destroy_string](GuestContext& c) {
            order.push_back("name");
            call_guest_address(c, destroy_string);
          }));
  // A ComponentTransformBase built alone, with two children listed.
  const uint32_t part = next_block(144);
  call(ConstructComponentTransformBase, part, 1u);
  // The list of the base part is at +20, and two elements make sure that emptying it takes real
  // work.
  append_element(part + 20, 0x1111);
  append_element(part + 20, 0x2222);
  watch_all(part);
  const uint32_t flag = ctx.read32(part + kTransformFlag), corner = ctx.read32(part + kTransformMatrix);
  // Given the root's address, 108 bytes into the part, not its start.
  call(DestroyComponentPartC, part + 108);
  EXPECT_EQ(order, (std::vector<std::string>{"base list@20", "name"}));
  EXPECT_TRUE(elements_of(part + 20).empty());
  EXPECT_EQ(ctx.read32(part + kTransformFlag), flag);
  EXPECT_EQ(ctx.read32(part + kTransformMatrix), corner);

  // A ComponentBase built alone, deleted through its root: the one block.
  plant_vb(0x4b33b8, 0, {40, 48});
  plant_vb(0x4b33b0, 52, {40});
  const uint32_t base = next_block(kComponentBaseSize);
  // The fixture hooks this constructor, so the real one is called directly, with 1 to make it set
  // up its own virtual bases.
  ConstructComponentBase.call_original(ctx, base, 1u);
  append_element(base + 20, 0x3333);
  watch_all(base);
  EXPECT_EQ(call(DeleteComponentBase, base + 40, 1u), base);
  EXPECT_EQ(order, (std::vector<std::string>{"base list@20", "name"}));
  EXPECT_FALSE(host().heap.live_blocks.count(base));
}

// Follows children from both lists of a ComponentA to a fake scene and checks which interface the
// scene is asked to remove, in which order and with which second argument.
TEST_F(WideComponentsTest, RemoveExtraChildrenEmptiesTheExtraListThenTheBaseList) {
  const uint32_t object = next_block(100);
  call(CreateComponentA, 0x524158u);
  std::vector<std::pair<uint32_t, uint32_t>> removed;
  uint32_t scene_table = 0, scene_remove = 0, owner = 0;
  const uint32_t scene = guest_alloc(ctx, 4);
  // On entry the return address is at ESP, so the two arguments are at ESP+4 and ESP+8. The callee
  // takes off those 8 bytes itself.
  fake_code(&scene_remove).pops(8).does([&](GuestContext& c) { removed.push_back({c.read32(c.esp + 4), c.read32(c.esp + 8)}); });
  scene_table = guest_alloc(ctx, 64);
  plant32(scene_table + kSceneRemoveObjectSlot, scene_remove);
  plant32(scene, scene_table);
  fake_code(&owner).returns(scene);
  // The scene is supplied twice: through a method in the table of the interface at +92, and as a
  // word in the base part at +8. Each of the two lists needs its own way to it.
  plant32(0x4b1bcc + kComponentOwnerSceneSlot, owner);
  plant32(object + 8 + kComponentBaseOwnerScene, scene);
  // Children: objects whose table at +4 leads to a ComponentInterface at +16.
  const uint32_t child_vb = kTables + 0x3000;
  // From the child's pointer at +4 the entries lead to 4 + 4 = 8 and 4 + 12 = 16.
  plant_dwords(child_vb, {0, 4, 12});
  std::vector<uint32_t> children;
  for (int i = 0; i < 3; ++i) {
    children.push_back(guest_alloc(ctx, 24));
    plant32(children.back() + 4, child_vb);
  }
  append_element(object + 52, children[0]);
  append_element(object + 52, children[1]);
  // +28 is the list of the base part, 8 + 20, while +52 is the component's own extra list.
  append_element(object + 28, children[2]);
  call(RemoveExtraChildren, object + 92);
  EXPECT_TRUE(elements_of(object + 52).empty());
  EXPECT_TRUE(elements_of(object + 28).empty());
  ASSERT_EQ(removed.size(), 3u);
  // Children 0 and 1 from the extra list come first and child 2 from the base list last, so the
  // order of removal is the order of creation here.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(removed[i].first, children[i] + 16) << i;
    EXPECT_EQ(removed[i].second, 1u) << i;
  }
  // Through its displacement-correcting entry, with the extra list empty:
  // straight on to the base part's own children.
  const uint32_t late = guest_alloc(ctx, 24);
  plant32(late + 4, child_vb);
  append_element(object + 28, late);
  // The object is the same one, with both lists emptied by the first call and one new child in the
  // base list, so a fourth removal must come from there.
  call<Thiscall, void(uint32_t)>(0x4955d0u, object + 92);
  ASSERT_EQ(removed.size(), 4u);
  EXPECT_EQ(removed[3].first, late + 16);
  EXPECT_TRUE(elements_of(object + 28).empty());
}

}  // namespace
}  // namespace game::exe::test
