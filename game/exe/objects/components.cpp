/*
 * Builds and destroys ComponentA and ComponentB objects in guest memory, keeping an exception
 * frame's state number in step with the parts that exist. A factory body gives
 * run_component_factory a lambda that stores the virtual-base pointers, builds the shared bases
 * and the ComponentA part, and ends with the class's own tables; CreateComponentB adds its second
 * base and handle before that end. Destruction goes through destroy_in_pieces, which runs
 * registered unwind routines by address, so ordinary deletion and exception unwinding share them.
 * Those routines find their object through a frame slot, which has to be filled before they run.
 */
#include "exe/objects/components.h"

#include "crt/eh_frame.h"
#include "exe/common/toolkit_imports.h"
#include "exe/objects/component_build.h"
#include "exe/objects/interfaces.h"
#include "exe/objects/component_base.h"
#include "exe/objects/lists.h"

namespace game::exe {

namespace {

using toolkit::kDestroyListSlot;
using toolkit::kDestroyStringSlot;

// Destructors and part constructors keep their object at EBP-16 and their
// construction flags at EBP-20.
constexpr uint32_t kKept = 16, kBuilt = 20;


// ---- ComponentA ----
// The factory's frame: the allocation at EBP-24, the construction flags at
// EBP-32, the object at EBP-52, the descriptor at EBP-56.
constexpr uint32_t kFactoryObject = 52, kFactoryDescriptor = 56;

// Virtual-base tables for the pointers at +4, +8 and +96. virtual_base finds the shared bases
// through such tables, so a ComponentA part inside a ComponentB needs that class's set: there the
// bases lie at +136 and +144, not +84 and +92.
constexpr uint32_t kAVbTable = 0x4b1bb8, kABaseVbTable = 0x4b1ba8, kAInterfaceVbTable = 0x4b1ba0;
constexpr uint32_t kARootTable = 0x4b1bfc, kAInterfaceTable = 0x4b1bcc;
// In a factory these last only until store_final_tables overwrites the same three words; a first
// base built on its own keeps them.
constexpr uint32_t kAFirstBaseTable = 0x4b1cb4, kAFirstBaseRootTable = 0x4b1c9c,
                   kAFirstBaseInterfaceTable = 0x4b1c6c;
// Used only when ConstructComponentAInterfaceBase gets a nonzero most_derived; the shared bases
// then follow directly at +8 and +12.
constexpr uint32_t kAFirstBaseAloneVbTable = 0x4b1c58, kAFirstBaseAloneInterfaceVbTable = 0x4b1c50;
// Where the parts of a ComponentA lie.
constexpr uint32_t kABase = 8, kAChildList = 52, kAWords = 68, kARoot = 84, kAInterface = 92,
                   kAInterfaceVb = 96;

constexpr uint32_t kCreateAHandler = 0x489af7;
constexpr uint32_t kFirstBaseHandler = 0x490cc3;
// The piece addresses serve twice: kEntries registers an unwind routine at each, and
// DestroyWholeComponentA passes them to destroy_in_pieces. A new piece needs an entry there as
// well as a constant here.
constexpr uint32_t kWholeAHandler = 0x4910f4, kWholeAChildList = 0x49109d, kWholeABase = 0x4910a9,
                   kWholeAFirstBase = 0x4910d4;
constexpr uint32_t kNamedListHandler = 0x492fb4, kNamedListList = 0x492f9b, kNamedListName = 0x492fa7;

// ---- ComponentB ----
// The factory's frame: the allocation at EBP-24, the flags at EBP-32, the
// object at EBP-56, the descriptor at EBP-60.
constexpr uint32_t kFactoryBObject = 56, kFactoryBDescriptor = 60;
constexpr uint32_t kBVbTable = 0x4b1d80, kBBaseVbTable = 0x4b1d70, kBInterfaceVbTable = 0x4b1d68;
constexpr uint32_t kBTable = 0x4b1e3c, kBSecondTable = 0x4b1ddc, kBRootTable = 0x4b1dc4, kBInterfaceTable = 0x4b1d94;
constexpr uint32_t kBSecondBaseTable = 0x4b1e7c;
// Offset 84 is the template handle here but InterfaceRoot in a lone ComponentA, so kARoot and
// kAInterface do not locate the shared bases of a ComponentB.
constexpr uint32_t kBSecond = 80, kBHandle = 84, kBRoot = 136, kBInterface = 144, kBInterfaceVb = 148;
constexpr uint32_t kCreateBHandler = 0x48a25a;
constexpr uint32_t kDeleteBHandler = 0x491024, kDeleteBHandle = 0x490fad, kDeleteBSecond = 0x490fb9,
                   kDeleteBAPart = 0x490fe0;
constexpr uint32_t kSecondBaseHandler = 0x491157, kSecondBasePartA = 0x49114e;
// DestroyComponentAFromRoot keeps its address at EBP-20.
constexpr uint32_t kAFromRootKept = 20;
constexpr uint32_t kAFromRootHandler = 0x49306d, kAFromRootChildList = 0x493028, kAFromRootBase = 0x493034,
                   kAFromRootFirstBase = 0x493061;

// Stores the first base's tables into the part at `part` and into the two
// virtual bases its table at +4 leads to.
void store_a_first_base_tables(GuestContext& ctx, uint32_t part) {
  // The pointer at part + 4 must already be stored, since both lookups below go through it. That
  // indirection lets one routine serve a part whose root lies at +84, at +136 or, standing alone,
  // at +8.
  ctx.write32(part, kAFirstBaseTable);
  ctx.write32(virtual_base(ctx, part, 4, 1), kAFirstBaseRootTable);
  ctx.write32(virtual_base(ctx, part, 4, 2), kAFirstBaseInterfaceTable);
}

// The virtual-base table pointers and the two shared virtual bases of a
// component object: where they lie and the tables its most-derived class
// stores first.
struct VirtualBases {
  uint32_t vb_table, base_vb_table, interface_vb_table;
  uint32_t root, interface, interface_vb;
};
// Stores the virtual-base table pointers, builds InterfaceRoot (flag 1)
// and ComponentInterface over it (flag 2); state 3.
void build_virtual_bases(GuestContext& ctx, EhFrame& frame, uint32_t object, uint32_t built, const VirtualBases& v) {
  // The later table stores look the shared bases up through these pointers, so they go in before
  // any part is built.
  ctx.write32(object + 4, v.vb_table);
  ctx.write32(object + 8, v.base_vb_table);
  ctx.write32(object + v.interface_vb, v.interface_vb_table);
  build_interfaces(ctx, frame, object, built, {{InterfaceKind::Root, v.root}, {InterfaceKind::Component, v.interface}},
                   {1, 3});
}

// The most-derived level's own tables: `table` at +0, the two virtual
// bases' tables through the table at +4, and their displacement words 0.
void store_final_tables(GuestContext& ctx, uint32_t object, uint32_t table, uint32_t root_table,
                        uint32_t interface_table) {
  // Must follow the base levels: they have stored their own tables in these words, and the last
  // store decides which virtual functions the finished object answers with.
  ctx.write32(object, table);
  const uint32_t root = virtual_base(ctx, object, 4, 1), interface = virtual_base(ctx, object, 4, 2);
  ctx.write32(root, root_table);
  ctx.write32(interface, interface_table);
  // The word just before a shared base holds its displacement: +80 and +88 in a ComponentA, +132
  // and +140 in a ComponentB. DeleteComponentBFromRoot subtracts the root's word to get back to
  // the object.
  ctx.write32(root - 4, 0);
  ctx.write32(interface - 4, 0);
}

// A ComponentA part at `object` over its finished first base: the
// ComponentBase part, the child list, the three words and ComponentA's
// tables, with the states both factories' exception tables use.
void build_component_a_part(GuestContext& ctx, EhFrame& frame, uint32_t object) {
  frame.state(7);
  ConstructComponentBase(ctx, object + kABase, 0u);
  // The state rises only after the part is complete, so an exception inside its constructor does
  // not also destroy it as a finished part.
  frame.state(8);
  toolkit::construct_list(ctx, object + kAChildList);
  frame.state(9);
  ctx.write32(object + kAChildList, kComponentChildListTable);
  // State 9 spans only the gap between construct_list and the store of the child list's own table.
  // Going back to 8 and on to 10 switches the unwinding from the plain list to the finished child
  // list.
  frame.state(8);
  frame.state(10);
  // These are the three position floats, at +68, +72 and +76; zero bits are 0.0f. They end right
  // before the displacement word at +80 of a lone ComponentA.
  for (uint32_t i = 0; i < 3; ++i) ctx.write32(object + kAWords + 4 * i, 0);
  store_final_tables(ctx, object, kComponentATable, kARootTable, kAInterfaceTable);
}

// Template arguments name the frame slot holding the object and the offset of the part in it, so
// they must agree with the slots the bodies fill. The unwind_if_built entries also test a flag
// bit, leaving alone a shared base that this frame did not build.
const RoutineRegistrar kEntries[] = {
    // CreateComponentA
    {0x489822, &unwind_if_never_built<kFactoryBuilt, 4>, "CreateComponentA unwind"},
    {0x4898d7, &unwind_if_never_built<kFactoryBuilt, 32>, "CreateComponentA unwind"},
    {0x489940, &unwind_if_never_built<kFactoryBuilt, 16>, "CreateComponentA unwind"},
    {0x489956, &unwind_if_never_built<kFactoryBuilt, 8>, "CreateComponentA unwind"},
    {0x4899b5, &unwind_slot_on_member<kFactoryObject, kAChildList, kDestroyListSlot>, "CreateComponentA unwind"},
    {0x489a54, &unwind_call_on_member<kFactoryObject, kAChildList, DestroyComponentChildList.address>,
     "CreateComponentA unwind"},
    {0x489a60, &unwind_call_on_member<kFactoryObject, kABase, DestroyWholeComponentBase.address>,
     "CreateComponentA unwind"},
    {0x489a6c, &unwind_call_on_member<kFactoryObject, 0, DestroyInterfaceRootB.address>, "CreateComponentA unwind"},
    {0x489a75, &unwind_if_built<kFactoryBuilt, 2, kFactoryObject, kAInterface, DestroyInterfaceRootAt8.address>,
     "CreateComponentA unwind"},
    {0x489a8b, &unwind_if_built<kFactoryBuilt, 1, kFactoryObject, kARoot, DestroyInterfaceRoot.address>,
     "CreateComponentA unwind"},
    {0x489aea, &unwind_delete_kept<kFactoryBlock>, "CreateComponentA unwind"},
    {kCreateAHandler, &frame_handler_entry<0x4b97c0>, "CreateComponentA frame handler"},
    // ConstructComponentAInterfaceBase
    {0x490c31, &unwind_if_never_built<kBuilt, 4>, "ConstructComponentAInterfaceBase unwind"},
    {0x490c97, &unwind_if_built<kBuilt, 2, kKept, 12, DestroyInterfaceRootAt8.address>,
     "ConstructComponentAInterfaceBase unwind"},
    {0x490cad, &unwind_if_built<kBuilt, 1, kKept, 8, DestroyInterfaceRoot.address>,
     "ConstructComponentAInterfaceBase unwind"},
    {kFirstBaseHandler, &frame_handler_entry<0x4ba940>, "ConstructComponentAInterfaceBase frame handler"},
    // DestroyWholeComponentA
    {kWholeAChildList, &unwind_call_on_member<kKept, kAChildList, DestroyComponentChildList.address>,
     "DestroyWholeComponentA unwind"},
    {kWholeABase, &unwind_call_on_member<kKept, kABase + kComponentBaseRoot, DestroyNamedList.address>,
     "DestroyWholeComponentA unwind"},
    {kWholeAFirstBase, &unwind_call_on_member<kKept, 8, DoNothing.address>, "DestroyWholeComponentA unwind"},
    {kWholeAHandler, &frame_handler_entry<0x4baa58>, "DestroyWholeComponentA frame handler"},
    // CreateComponentB
    {0x489ebc, &unwind_if_never_built<kFactoryBuilt, 4>, "CreateComponentB unwind"},
    {0x489f7e, &unwind_if_never_built<kFactoryBuilt, 32>, "CreateComponentB unwind"},
    {0x48a0b2, &unwind_if_never_built<kFactoryBuilt, 16>, "CreateComponentB unwind"},
    {0x48a0c8, &unwind_if_never_built<kFactoryBuilt, 8>, "CreateComponentB unwind"},
    {0x489ff2, &unwind_slot_on_member<kFactoryBObject, kAChildList, kDestroyListSlot>, "CreateComponentB unwind"},
    {0x48a091, &unwind_call_on_member<kFactoryBObject, kAChildList, DestroyComponentChildList.address>,
     "CreateComponentB unwind"},
    {0x48a09d, &unwind_call_on_member<kFactoryBObject, kABase, DestroyWholeComponentBase.address>,
     "CreateComponentB unwind"},
    {0x48a0a9, &unwind_call_on_member<kFactoryBObject, 0, DestroyInterfaceRootB.address>, "CreateComponentB unwind"},
    {0x48a119, &unwind_call_on_member<kFactoryBObject, kBSecond, DestroyComponentPartA.address>,
     "CreateComponentB unwind"},
    {0x48a1b1, &unwind_call_on_member<kFactoryBObject, kBHandle, RefHandleRelease.address>, "CreateComponentB unwind"},
    {0x48a1bd, &unwind_call_on_member<kFactoryBObject, kBSecond, DestroyComponentBSecondBase.address>,
     "CreateComponentB unwind"},
    {0x48a1c9, &unwind_call_on_member<kFactoryBObject, 0, DestroyWholeComponentA.address>, "CreateComponentB unwind"},
    {0x48a1d2, &unwind_if_built<kFactoryBuilt, 2, kFactoryBObject, kBInterface, DestroyInterfaceRootAt8.address>,
     "CreateComponentB unwind"},
    {0x48a1eb, &unwind_if_built<kFactoryBuilt, 1, kFactoryBObject, kBRoot, DestroyInterfaceRoot.address>,
     "CreateComponentB unwind"},
    {0x48a24d, &unwind_delete_kept<kFactoryBlock>, "CreateComponentB unwind"},
    {kCreateBHandler, &frame_handler_entry<0x4b98c8>, "CreateComponentB frame handler"},
    // DeleteComponentB (kept: the second base at object + 80)
    {kDeleteBHandle, &unwind_call_on_member<kKept, kBHandle - kBSecond, RefHandleRelease.address>,
     "DeleteComponentB unwind"},
    {kDeleteBSecond, &unwind_call_on_member<kKept, 0, DestroyComponentBSecondBase.address>, "DeleteComponentB unwind"},
    {kDeleteBAPart, &unwind_call_on_member<kKept, kARoot - kBSecond, DestroyComponentAFromRoot.address>,
     "DeleteComponentB unwind"},
    {kDeleteBHandler, &frame_handler_entry<0x4baa20>, "DeleteComponentB frame handler"},
    {kSecondBasePartA, &unwind_call_on_member<kKept, 0, DestroyComponentPartA.address>,
     "DestroyComponentBSecondBase unwind"},
    {kSecondBaseHandler, &frame_handler_entry<0x4baa90>, "DestroyComponentBSecondBase frame handler"},
    // DestroyComponentAFromRoot (kept: the part + 84)
    {kAFromRootChildList, &unwind_call_on_member<kAFromRootKept, kAChildList - kARoot, DestroyComponentChildList.address>,
     "DestroyComponentAFromRoot unwind"},
    {kAFromRootBase, &unwind_call_on_member<kAFromRootKept, kABase + kComponentBaseRoot - kARoot, DestroyNamedList.address>,
     "DestroyComponentAFromRoot unwind"},
    {kAFromRootFirstBase, &unwind_call_on_member<kAFromRootKept, 8 - kARoot, DoNothing.address>,
     "DestroyComponentAFromRoot unwind"},
    {kAFromRootHandler, &frame_handler_entry<0x4baf58>, "DestroyComponentAFromRoot frame handler"},
    // DestroyNamedList
    {kNamedListList, &unwind_call_on_member<kKept, 0u - (kComponentBaseRoot - kComponentBaseList), DestroyComponentList.address>,
     "DestroyNamedList unwind"},
    {kNamedListName, &unwind_slot_on_member<kKept, 0u - (kComponentBaseRoot - kComponentBaseName), kDestroyStringSlot>,
     "DestroyNamedList unwind"},
    {kNamedListHandler, &frame_handler_entry<0x4baf28>, "DestroyNamedList frame handler"},
};

}  // namespace

GUEST_BODY(CreateComponentA)(GuestContext& ctx, uint32_t descriptor) {
  constexpr FactoryFrame kFrame{kCreateAHandler, kFactoryObject, kFactoryDescriptor, kComponentASize};
  constexpr VirtualBases kBases{kAVbTable, kABaseVbTable, kAInterfaceVbTable, kARoot, kAInterface, kAInterfaceVb};
  return run_component_factory(ctx, descriptor, kFrame, [&](EhFrame& frame, uint32_t object, uint32_t built) {
    build_virtual_bases(ctx, frame, object, built, kBases);
    // The first base, the ComponentBase part and the members.
    store_a_first_base_tables(ctx, object);
    frame.state(3);
    build_component_a_part(ctx, frame, object);
  });
}

// With most_derived 0 the caller owns the shared bases and must have stored the pointer at +4;
// only the tables are written. Otherwise the routine first builds both shared bases itself.
GUEST_BODY(ConstructComponentAInterfaceBase)(GuestContext& ctx, uint32_t self, uint32_t most_derived) {
  EhFrame frame(ctx, EhFrame::Inline{}, kFirstBaseHandler);
  frame.reserve(kBuilt - 12);
  ctx.write32(frame.local(kKept), self);
  const uint32_t built = frame.local(kBuilt);
  // Cleared before the branch: on the path with most_derived 0 the word stays 0, so unwinding this
  // frame leaves the caller's shared bases untouched.
  ctx.write32(built, 0);
  if (most_derived != 0) {
    ctx.write32(self + 4, kAFirstBaseAloneVbTable);
    ctx.write32(self + 16, kAFirstBaseAloneInterfaceVbTable);
    ctx.write32(self + 8, kInterfaceRootTable);
    // The flag is set once the base is in place. The word goes from 0 to 1 here and to 3 after
    // ComponentInterface; the unwind routines test bit 2 for +12 and bit 1 for +8.
    ctx.write32(built, ctx.read32(built) | 1);
    frame.state(0);
    ctx.write32(self + 12, kComponentInterfaceTable);
    // Goes through the table pointer at +16, which is why that was stored beforehand.
    ctx.write32(virtual_base(ctx, self, 16, 1), kComponentInterfaceRootTable);
    frame.state(0);
    ctx.write32(built, ctx.read32(built) | 2);
    frame.state(2);
  }
  store_a_first_base_tables(ctx, self);
  // Nothing is left for this frame to undo; from here the caller's own states answer for the part.
  frame.state(-1);
  return self;
}

// Runs the child list, then the ComponentBase part, then DoNothing for the first base: the reverse
// of the building order.
GUEST_BODY(DestroyWholeComponentA)(GuestContext& ctx, uint32_t self) {
  destroy_in_pieces(ctx, self, kKept, kWholeAHandler, {kWholeAChildList, kWholeABase, kWholeAFirstBase});
  // Written after the pieces, at a fixed +84 rather than through the pointer at +4.
  // DestroyComponentAFromRoot has no such store and leaves the root to its caller.
  ctx.write32(self + kARoot, kInterfaceRootTable);
}

// The 0 passed to ConstructComponentAInterfaceBase keeps it from building the shared bases a
// second time, as build_virtual_bases has already placed them for a ComponentB.
GUEST_BODY(CreateComponentB)(GuestContext& ctx, uint32_t descriptor) {
  constexpr FactoryFrame kFrame{kCreateBHandler, kFactoryBObject, kFactoryBDescriptor, kComponentBSize};
  constexpr VirtualBases kBases{kBVbTable, kBBaseVbTable, kBInterfaceVbTable, kBRoot, kBInterface, kBInterfaceVb};
  return run_component_factory(ctx, descriptor, kFrame, [&](EhFrame& frame, uint32_t object, uint32_t built) {
    build_virtual_bases(ctx, frame, object, built, kBases);
    // The ComponentA part.
    ConstructComponentAInterfaceBase(ctx, object, 0u);
    build_component_a_part(ctx, frame, object);
    // The ComponentA part is complete, so its member states 7 to 10 are left behind and it counts
    // as one part from state 11 on.
    frame.state(3);
    frame.state(11);
    // The second base, the handle and ComponentB's own tables.
    ctx.write32(object + kBSecond, kComponentPartATable);
    frame.state(12);
    ctx.write32(object + kBSecond, kBSecondBaseTable);
    frame.state(11);
    frame.state(13);
    // Zeroed before the state moves on, so the unwind routine that releases the handle cannot meet
    // leftover memory contents.
    ctx.write32(object + kBHandle, 0);
    frame.state(14);
    ctx.write32(object + kBSecond, kBSecondTable);
    store_final_tables(ctx, object, kBTable, kBRootTable, kBInterfaceTable);
  });
}

// Here self is the second base, 80 bytes into the object. The handle goes first, at self + 4, then
// the second base, then the ComponentA part.
GUEST_BODY(DeleteComponentB)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  const uint32_t object = self - kBSecond;
  destroy_in_pieces(ctx, self, kKept, kDeleteBHandler, {kDeleteBHandle, kDeleteBSecond, kDeleteBAPart});
  ctx.write32(object + kBRoot, kInterfaceRootTable);
  // Bit 0 of flags asks for the memory to be freed as well. The whole object's address is passed,
  // not self, because that is where the allocation begins.
  if (flags & 1) OperatorDelete(ctx, object);
  return object;
}

GUEST_BODY(DeleteComponentBFromRoot)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  // With the displacement word 0, as the factory leaves it, a root at object + 136 gives 136 - 0 -
  // 56 = 80, the second base that DeleteComponentB expects.
  const uint32_t second = self - ctx.read32(self - 4) - (kBRoot - kBSecond);
  return DeleteComponentB(ctx, second, flags);
}

GUEST_BODY(DestroyComponentBSecondBase)(GuestContext& ctx, uint32_t self) {
  destroy_in_pieces(ctx, self, kKept, kSecondBaseHandler, {kSecondBasePartA});
}

// Takes the address 84 bytes past the start of the ComponentA part, whatever lies there: inside a
// ComponentB that is the handle's position. The unwind offsets are therefore negative, such as 52
// - 84 = -32 for the child list, and rely on unsigned wraparound.
GUEST_BODY(DestroyComponentAFromRoot)(GuestContext& ctx, uint32_t self) {
  destroy_in_pieces(ctx, self, kAFromRootKept, kAFromRootHandler,
                    {kAFromRootChildList, kAFromRootBase, kAFromRootFirstBase});
}

// The game's body only links a plain frame that holds its this-pointer and
// unlinks it again: nothing outside its own stack, nor any register its
// callers read, changes, so there is nothing to keep of it.
GUEST_BODY(DoNothing)(GuestContext&, uint32_t) {}

// Entered with the address of the ComponentBase part's root position; the list and the name are
// reached by stepping back from it. The list is destroyed before the name.
GUEST_BODY(DestroyNamedList)(GuestContext& ctx, uint32_t self) {
  destroy_in_pieces(ctx, self, kKept, kNamedListHandler, {kNamedListList, kNamedListName});
}

// The pieces must be given in destruction order, and their count must match the states of the
// handler's exception table. Any table store or freeing of memory is left to the caller.
void destroy_in_pieces(GuestContext& ctx, uint32_t self, uint32_t kept, uint32_t handler,
                       std::initializer_list<uint32_t> pieces) {
  EhFrame frame(ctx, EhFrame::Inline{}, handler);
  // The frame's own record takes the 12 bytes below EBP, so a slot at EBP-16 needs 4 more bytes
  // and one at EBP-20 needs 8.
  frame.reserve(kept - 12);
  // The pieces take no object argument and read this slot, so it is filled before any of them
  // runs.
  ctx.write32(frame.local(kept), self);
  const int32_t n = static_cast<int32_t>(pieces.size());
  for (int32_t state = 0; state < n; ++state) frame.state(state);
  int32_t k = 1;
  for (uint32_t piece : pieces) {
    // Lowered before the piece runs, so an exception inside it unwinds only the pieces still to
    // come and never repeats this one. Three pieces run in states 1, 0 and -1; a single piece runs
    // in -1.
    frame.state(n - 1 - k++);
    call_unwind(ctx, piece);
  }
}

}  // namespace game::exe
