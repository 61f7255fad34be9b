/*
 * Builds and tears down a family of component objects in guest memory, where 32-bit guest
 * addresses stand for objects and function tables. A factory stores the virtual-base tables first,
 * then builds the shared interfaces at the end of the object, then calls its part's constructor
 * with most_derived 0, and last writes its own tables over those the part left behind.
 * Constructors that open an EhFrame keep its state in step with what exists so far, and the rows
 * of kEntries hold the steps that undo that work when an exception passes through. The
 * whole-object destructors hand addresses from the same table to destroy_in_pieces and then put
 * the interface root's table back; the deleting forms also release the block. Order matters
 * throughout: a virtual-base table has to be in place before anything reaches a base through it,
 * and a class's final tables go in after its parts are built.
 */
#include "exe/objects/component_classes.h"

#include "crt/eh_frame.h"
#include "exe/common/toolkit_imports.h"
#include "exe/objects/component_base.h"
#include "exe/objects/component_build.h"
#include "exe/objects/components.h"
#include "exe/objects/interfaces.h"
#include "exe/objects/list_parts.h"
#include "exe/objects/lists.h"
#include "exe/objects/maths.h"

namespace game::exe {

namespace {

using toolkit::kDestroyListSlot;
using IK = InterfaceKind;

// Shorthands for the unwind entries that test a construction flag.
constexpr uint32_t kRoot = DestroyInterfaceRoot.address, kAt8 = DestroyInterfaceRootAt8.address,
                   kRootB = DestroyInterfaceRootB.address, kRootC = DestroyInterfaceRootC.address;

// ---- ComponentC ----
// The factory keeps the object at EBP-56 and the descriptor at EBP-60.
constexpr FactoryFrame kCFrame{0x48a9a6, 56, 60, kComponentCSize};
// Must stay equal to the second number in kCFrame: the factory keeps the object in that frame
// slot, and the CreateComponentC rows of kEntries read it back from there to find what to destroy.
constexpr uint32_t kCObject = 56;
// DeleteComponentC keeps the start at EBP-20, DestroyComponentCBase at EBP-16.
constexpr uint32_t kDeleteCKept = 20, kKept = 16;
// Addresses of the frame handler and of the two destroy steps of DeleteComponentC. They serve
// twice, as rows of kEntries and as arguments of destroy_in_pieces, and the two uses have to
// agree.
constexpr uint32_t kDeleteCHandler = 0x491236, kDeleteCBase = 0x4911c0, kDeleteCLarge = 0x4911c9;
// DestroyComponentCBase has a single step, for the part whose table CreateComponentC stores first
// at offset 0.
constexpr uint32_t kCBaseHandler = 0x491e97, kCBasePartA = 0x491e8e;
// Second of the three tables that CreateComponentC puts at offset 0: kComponentPartATable, then
// this one, then the class's own 0x4b1fec. The last is the one left when the factory returns.
constexpr uint32_t kComponentCBaseTable = 0x4b1eec;
// Where the ComponentLarge part lies and where its base destructor is entered.
constexpr uint32_t kCLarge = 4, kLargeRoot = 192, kCRoot = 328;

// ---- ComponentLarge ----
// The constructor keeps its flags at EBP-16 and the part at EBP-52.
constexpr uint32_t kLargeBuilt = 16, kLargeKept = 52, kLargeHandler = 0x491bb1;
// The two matrices lie back to back in front of the list: 44 + 64 = 108 and 108 + 64 = 172. The
// offsets count from the start of the ComponentLarge part, so in a ComponentC, where that part
// starts at 4, they become 48, 112 and 176.
constexpr uint32_t kLargeMatrixA = 44, kLargeMatrixB = 108, kLargeList = 172;
// The list goes first and the base part second, the reverse of the order in which
// ConstructComponentLarge builds them.
constexpr uint32_t kWholeLargeHandler = 0x491e2c, kWholeLargeList = 0x491df0, kWholeLargeBaseExt = 0x491dff;

// ---- the list members ----
constexpr uint32_t kLargeListHandler = 0x491c2a, kLargeListUnwind = 0x491c20;
// The deleting routine destroys the list within a frame of its own instead of calling
// DestroyComponentCPart, so it needs a separate handler and unwind entry, although the entry does
// the same work.
constexpr uint32_t kDeleteLargeListHandler = 0x491d78, kDeleteLargeListUnwind = 0x491d50;
// For a copy, the unwind entry undoes an allocation and not a list: it releases the block kept in
// the slot kCopiedCellBlock.
constexpr uint32_t kCopyLargeHandler = 0x491cdd, kCopyLargeUnwind = 0x491cd0;
// From here the same three pairs follow for the list that carries kComponentWideListTable.
constexpr uint32_t kWideListHandler = 0x4920da, kWideListUnwind = 0x4920d0;
constexpr uint32_t kDeleteWideListHandler = 0x492228, kDeleteWideListUnwind = 0x492200;
constexpr uint32_t kCopyWideHandler = 0x49218d, kCopyWideUnwind = 0x492180;

// ---- ComponentD and ComponentWide ----
constexpr FactoryFrame kDFrame{0x48b140, 56, 60, kComponentDSize};
// Same slot as the second number of kDFrame; the CreateComponentD rows depend on the two agreeing.
constexpr uint32_t kDObject = 56;
// The one step runs on the address DeleteComponentD is entered with, 8 bytes into the object, and
// not on the object's start.
constexpr uint32_t kDeleteDHandler = 0x491f41, kDeleteDWide = 0x491ef3;
// From the address DeleteComponentD is entered with (+8) to the InterfaceRoot.
constexpr uint32_t kDRootFromSub = 156;
// DestroyWholeComponentWide keeps the object at EBP-24.
constexpr uint32_t kWholeWideKept = 24, kWholeWideHandler = 0x492059;
// Given in the order of destruction: the list, which is built last, then the part at kWideX, then
// the transform part, and at the end the base at 8, whose step is DoNothing.
constexpr uint32_t kWholeWideList = 0x491fca, kWholeWideSub = 0x491fd9, kWholeWideTransformBase = 0x492001,
                   kWholeWideFirstBase = 0x49202c;
// Root offset of a ComponentWide that is an object by itself. In a ComponentD the root lies at
// 164, which is why kDRootFromSub is 164 - 8 = 156 and not 160 - 8 = 152.
constexpr uint32_t kWideRoot = 160;
// While ConstructComponentWide runs, the part at kWideX carries this table between
// kComponentPartATable and 0x4b3784.
constexpr uint32_t kWideSubBaseTable = 0x4b37cc;

// ---- ComponentE and ComponentTransformed ----
constexpr FactoryFrame kEFrame{0x48b7ea, 52, 56, kComponentESize};
// Differs from the 56 of the C and D factories; it has to match the second number of kEFrame.
constexpr uint32_t kEObject = 52;
// ConstructComponentTransformed keeps its flags at EBP-16 and the object at
// EBP-48; the function after it its flags at EBP-16 and its object at EBP-32.
constexpr uint32_t kTransformedBuilt = 16, kTransformedKept = 48, kTransformedHandler = 0x492a1a;
constexpr uint32_t kNextKept = 32;
// The first step enters DestroyComponentPartC at kTransformedRoot, which is 108 past the transform
// part at 8. DestroyWholeComponentWide follows the same rule with kWideTransformPart + 108.
constexpr uint32_t kWholeTransformedKept = 20, kWholeTransformedHandler = 0x492dc5,
                   kWholeTransformedPartC = 0x492d70, kWholeTransformedFirst = 0x492d9b;
// The transform part starts at 8 and, standing alone, has its root 108 bytes further on. Since 8 +
// 108 = 116, the root is just where the part by itself would have it.
constexpr uint32_t kTransformedRoot = 116, kTransformedBase = 8;

// ---- ComponentCommon and the classes over it ----
constexpr uint32_t kCommonBuilt = 16, kCommonKept = 48, kCommonHandler = 0x493bcb;
// ComponentCommon has its own table at 0 and its virtual-base pointer at 4, so the base part
// follows at 8. That part starts with a virtual-base pointer too, which is why two tables are
// stored at the front of the object, at 4 and at 8.
constexpr uint32_t kCommonBaseExt = 8;
// Tables of the level between ComponentCommon and the classes F to K. The first goes to the
// object's start, the other three into the virtual bases reached through the pointer at 4.
constexpr uint32_t kSiblingBaseTables[4] = {0x4b2494, 0x4b247c, 0x4b244c, 0x4b2434};
// The same level for L, M and N, the classes with data at kDataMember.
constexpr uint32_t kDataBaseTables[4] = {0x4b2b0c, 0x4b2af4, 0x4b2ac4, 0x4b2aac};
// Goes into the FactoryFrame made by create_over_common as well as into the macro rows, so the
// slot written by the factory and the slot read while unwinding are one and the same.
constexpr uint32_t kCommonObject = 56;  // the object's local in every factory over ComponentCommon

// A class over ComponentCommon: its factory, size and where its interfaces
// lie, its four virtual-base tables and its four own tables.
struct CommonClass {
  // The record is the argument of frame_handler_entry. The size is root + 24 in each of the nine
  // classes, for example 80 + 24 = 104 for kF and 136 + 24 = 160 for kN: the root takes 4 bytes, a
  // displacement word 4, and the two interfaces after it 8 each.
  uint32_t factory, handler, record, size;
  uint32_t root;  // ComponentInterface at root + 8, ComponentInterfaceExt at root + 16
  // In the order they are stored: at object + 4, object + 8, root + 12 and root + 20. The last two
  // places are offset 4 within the interfaces at root + 8 and root + 16.
  uint32_t vb[4];
  // First the table for the object's start, then the three that store_into_bases puts into the
  // virtual bases.
  uint32_t own[4];
};
// Distance from the start of a factory to its frame handler, valid for F to K. L, M and N give the
// handler's full address instead.
constexpr uint32_t kSiblingHandler = 0x534;
// These have to be constant expressions, because the macros below pass root and record on as
// template arguments.
constexpr CommonClass kF{CreateComponentF.address, CreateComponentF.address + kSiblingHandler, 0x4b9c10, 104, 80,
                         {0x4b24f0, 0x4b24e0, 0x4b24d8, 0x4b24c8}, {0x4b2564, 0x4b254c, 0x4b251c, 0x4b2504}};
constexpr CommonClass kG{CreateComponentG.address, CreateComponentG.address + kSiblingHandler, 0x4b9ce0, 104, 80,
                         {0x4b25c0, 0x4b25b0, 0x4b25a8, 0x4b2598}, {0x4b2634, 0x4b261c, 0x4b25ec, 0x4b25d4}};
constexpr CommonClass kH{CreateComponentH.address, CreateComponentH.address + kSiblingHandler, 0x4b9db0, 104, 80,
                         {0x4b2690, 0x4b2680, 0x4b2678, 0x4b2668}, {0x4b2704, 0x4b26ec, 0x4b26bc, 0x4b26a4}};
constexpr CommonClass kI{CreateComponentI.address, CreateComponentI.address + kSiblingHandler, 0x4b9e80, 104, 80,
                         {0x4b2760, 0x4b2750, 0x4b2748, 0x4b2738}, {0x4b27d4, 0x4b27bc, 0x4b278c, 0x4b2774}};
constexpr CommonClass kJ{CreateComponentJ.address, CreateComponentJ.address + kSiblingHandler, 0x4b9f50, 104, 80,
                         {0x4b2830, 0x4b2820, 0x4b2818, 0x4b2808}, {0x4b28a4, 0x4b288c, 0x4b285c, 0x4b2844}};
constexpr CommonClass kK{CreateComponentK.address, CreateComponentK.address + kSiblingHandler, 0x4ba020, 104, 80,
                         {0x4b2900, 0x4b28f0, 0x4b28e8, 0x4b28d8}, {0x4b2974, 0x4b295c, 0x4b292c, 0x4b2914}};
// One float at 68 ends at 72, the root's displacement word takes 72 to 76, and so the root comes
// to 76.
constexpr CommonClass kL{CreateComponentL.address, 0x48e544, 0x4ba0f0, 100, 76,
                         {0x4b29d0, 0x4b29c0, 0x4b29b8, 0x4b29a8}, {0x4b2a44, 0x4b2a2c, 0x4b29fc, 0x4b29e4}};
// Three words from 68 end at 80; with the displacement word after them the root comes to 84.
constexpr CommonClass kM{CreateComponentM.address, 0x48ebd7, 0x4ba1c0, 108, 84,
                         {0x4b2b60, 0x4b2b50, 0x4b2b48, 0x4b2b38}, {0x4b2bd4, 0x4b2bbc, 0x4b2b8c, 0x4b2b74}};
// A matrix of 64 bytes from 68 ends at 132; with the displacement word after it the root comes to
// 136.
constexpr CommonClass kN{CreateComponentN.address, 0x48f2ae, 0x4ba290, 160, 136,
                         {0x4b2c28, 0x4b2c18, 0x4b2c10, 0x4b2c00}, {0x4b2c9c, 0x4b2c84, 0x4b2c54, 0x4b2c3c}};
// Where the data of L, M and N begins.
constexpr uint32_t kDataMember = 68;

// The fourteen unwind entries of a sibling factory, at these distances from
// its start.
#define SIBLING_UNWINDS(C, Name)                                                                                 \
  {C.factory + 0x0ec, &unwind_if_never_built<kFactoryBuilt, 8>, Name " unwind"},                               \
      {C.factory + 0x1a1, &unwind_if_never_built<kFactoryBuilt, 64>, Name " unwind"},                          \
      {C.factory + 0x20e, &unwind_if_never_built<kFactoryBuilt, 32>, Name " unwind"},                          \
      {C.factory + 0x224, &unwind_if_never_built<kFactoryBuilt, 16>, Name " unwind"},                          \
      {C.factory + 0x2f3, &unwind_if_never_built<kFactoryBuilt, 1024>, Name " unwind"},                        \
      {C.factory + 0x3c2, &unwind_call_on_member<kCommonObject, 0, DestroyWholeComponentCommon.address>,        \
       Name " unwind"},                                                                                          \
      {C.factory + 0x3cb, &unwind_if_never_built<kFactoryBuilt, 512>, Name " unwind"},                         \
      {C.factory + 0x3e1, &unwind_if_never_built<kFactoryBuilt, 256>, Name " unwind"},                         \
      {C.factory + 0x3f7, &unwind_if_never_built<kFactoryBuilt, 128>, Name " unwind"},                         \
      {C.factory + 0x493, &unwind_call_on_member<kCommonObject, 0, DestroyWholeSiblingComponentBase.address>,   \
       Name " unwind"},                                                                                          \
      {C.factory + 0x49c, &unwind_if_built<kFactoryBuilt, 4, kCommonObject, C.root + 16, kRootB>, Name " unwind"}, \
      {C.factory + 0x4b2, &unwind_if_built<kFactoryBuilt, 2, kCommonObject, C.root + 8, kAt8>, Name " unwind"},   \
      {C.factory + 0x4c8, &unwind_if_built<kFactoryBuilt, 1, kCommonObject, C.root, kRoot>, Name " unwind"},      \
      {C.factory + 0x527, &unwind_delete_kept<kFactoryBlock>, Name " unwind"},                                   \
      {C.handler, &frame_handler_entry<C.record>, Name " frame handler"}

// The same for L, M and N, whose entries the table gives one by one: the
// flags 8, 64, 32, 16, 1024, the ComponentCommon part, the flags 512, 256,
// 128, the DataComponentBase part, the three interfaces and the allocation.
#define DATA_UNWINDS(C, Name, a, b, c, d, e, f, g, h, i, j, k, l, m, n)                                       \
  {a, &unwind_if_never_built<kFactoryBuilt, 8>, Name " unwind"},                                               \
      {b, &unwind_if_never_built<kFactoryBuilt, 64>, Name " unwind"},                                          \
      {c, &unwind_if_never_built<kFactoryBuilt, 32>, Name " unwind"},                                          \
      {d, &unwind_if_never_built<kFactoryBuilt, 16>, Name " unwind"},                                          \
      {e, &unwind_if_never_built<kFactoryBuilt, 1024>, Name " unwind"},                                        \
      {f, &unwind_call_on_member<kCommonObject, 0, DestroyWholeComponentCommon.address>, Name " unwind"},       \
      {g, &unwind_if_never_built<kFactoryBuilt, 512>, Name " unwind"},                                         \
      {h, &unwind_if_never_built<kFactoryBuilt, 256>, Name " unwind"},                                         \
      {i, &unwind_if_never_built<kFactoryBuilt, 128>, Name " unwind"},                                         \
      {j, &unwind_call_on_member<kCommonObject, 0, DestroyWholeDataComponentBase.address>, Name " unwind"},     \
      {k, &unwind_if_built<kFactoryBuilt, 4, kCommonObject, C.root + 16, kRootB>, Name " unwind"},             \
      {l, &unwind_if_built<kFactoryBuilt, 2, kCommonObject, C.root + 8, kAt8>, Name " unwind"},                \
      {m, &unwind_if_built<kFactoryBuilt, 1, kCommonObject, C.root, kRoot>, Name " unwind"},                   \
      {n, &unwind_delete_kept<kFactoryBlock>, Name " unwind"}, {C.handler, &frame_handler_entry<C.record>, Name " frame handler"}

// A row joins an address, the routine that runs for it and a name. Bits 1, 2 and 4, and 8 where
// there is a fourth interface, mark interfaces that the function built itself, and unwind_if_built
// destroys one only if its bit is set. This matters for a part built with most_derived 0, whose
// interfaces belong to the enclosing object. The higher bits serve the unwind_if_never_built rows.
// Each handler address that a frame in this code uses has its row here, so a new frame needs one
// as well.
const RoutineRegistrar kEntries[] = {
    // CreateComponentC
    {0x48a50c, &unwind_if_never_built<kFactoryBuilt, 16>, "CreateComponentC unwind"},
    {0x48a5e1, &unwind_if_never_built<kFactoryBuilt, 128>, "CreateComponentC unwind"},
    {0x48a662, &unwind_if_never_built<kFactoryBuilt, 64>, "CreateComponentC unwind"},
    {0x48a67b, &unwind_if_never_built<kFactoryBuilt, 32>, "CreateComponentC unwind"},
    {0x48a79e, &unwind_if_never_built<kFactoryBuilt, 1024>, "CreateComponentC unwind"},
    {0x48a7b7, &unwind_if_never_built<kFactoryBuilt, 512>, "CreateComponentC unwind"},
    {0x48a7d0, &unwind_if_never_built<kFactoryBuilt, 256>, "CreateComponentC unwind"},
    {0x48a837, &unwind_call_on_member<kCObject, 0, DestroyComponentPartA.address>, "CreateComponentC unwind"},
    {0x48a8d7, &unwind_call_on_member<kCObject, 0, DestroyComponentCBase.address>, "CreateComponentC unwind"},
    {0x48a8e0, &unwind_call_on_member<kCObject, kCLarge, DestroyWholeComponentLarge.address>,
     "CreateComponentC unwind"},
    {0x48a8ec, &unwind_if_built<kFactoryBuilt, 8, kCObject, 352, kRootC>, "CreateComponentC unwind"},
    {0x48a905, &unwind_if_built<kFactoryBuilt, 4, kCObject, 344, kRootB>, "CreateComponentC unwind"},
    {0x48a91e, &unwind_if_built<kFactoryBuilt, 2, kCObject, 336, kAt8>, "CreateComponentC unwind"},
    {0x48a937, &unwind_if_built<kFactoryBuilt, 1, kCObject, kCRoot, kRoot>, "CreateComponentC unwind"},
    {0x48a999, &unwind_delete_kept<kFactoryBlock>, "CreateComponentC unwind"},
    {kCFrame.handler, &frame_handler_entry<0x4b99a0>, "CreateComponentC frame handler"},
    // DeleteComponentC, DestroyComponentCBase
    {kDeleteCBase, &unwind_call_on_member<kDeleteCKept, 0, DestroyComponentCBase.address>, "DeleteComponentC unwind"},
    {kDeleteCLarge, &unwind_call_on_member<kDeleteCKept, kCLarge + kLargeRoot, DestroyComponentLarge.address>,
     "DeleteComponentC unwind"},
    {kDeleteCHandler, &frame_handler_entry<0x4baab8>, "DeleteComponentC frame handler"},
    {kCBasePartA, &unwind_call_on_member<kKept, 0, DestroyComponentPartA.address>, "DestroyComponentCBase unwind"},
    {kCBaseHandler, &frame_handler_entry<0x4bac88>, "DestroyComponentCBase frame handler"},
    // ConstructComponentLarge
    {0x491531, &unwind_if_never_built<kLargeBuilt, 16>, "ConstructComponentLarge unwind"},
    {0x491606, &unwind_if_never_built<kLargeBuilt, 128>, "ConstructComponentLarge unwind"},
    {0x491687, &unwind_if_never_built<kLargeBuilt, 64>, "ConstructComponentLarge unwind"},
    {0x4916a0, &unwind_if_never_built<kLargeBuilt, 32>, "ConstructComponentLarge unwind"},
    {0x491785, &unwind_if_never_built<kLargeBuilt, 2048>, "ConstructComponentLarge unwind"},
    {0x491841, &unwind_if_never_built<kLargeBuilt, 1024>, "ConstructComponentLarge unwind"},
    {0x49185a, &unwind_if_never_built<kLargeBuilt, 512>, "ConstructComponentLarge unwind"},
    {0x491873, &unwind_if_never_built<kLargeBuilt, 256>, "ConstructComponentLarge unwind"},
    {0x49193a, &unwind_if_never_built<kLargeBuilt, 32768>, "ConstructComponentLarge unwind"},
    {0x491a03, &unwind_if_never_built<kLargeBuilt, 16384>, "ConstructComponentLarge unwind"},
    {0x491a19, &unwind_if_never_built<kLargeBuilt, 8192>, "ConstructComponentLarge unwind"},
    {0x491a2f, &unwind_if_never_built<kLargeBuilt, 4096>, "ConstructComponentLarge unwind"},
    {0x4919fa, &unwind_call_on_member<kLargeKept, 0, DestroyWholeComponentBase.address>,
     "ConstructComponentLarge unwind"},
    {0x491a9f, &unwind_slot_on_member<kLargeKept, kLargeList, kDestroyListSlot>, "ConstructComponentLarge unwind"},
    {0x491b35, &unwind_call_on_member<kLargeKept, kLargeList, DestroyComponentCPart.address>,
     "ConstructComponentLarge unwind"},
    {0x491b44, &unwind_call_on_member<kLargeKept, 0, DestroyWholeComponentBaseExt.address>,
     "ConstructComponentLarge unwind"},
    {0x491b4d, &unwind_if_built<kLargeBuilt, 8, kLargeKept, 216, kRootC>, "ConstructComponentLarge unwind"},
    {0x491b66, &unwind_if_built<kLargeBuilt, 4, kLargeKept, 208, kRootB>, "ConstructComponentLarge unwind"},
    {0x491b7f, &unwind_if_built<kLargeBuilt, 2, kLargeKept, 200, kAt8>, "ConstructComponentLarge unwind"},
    {0x491b98, &unwind_if_built<kLargeBuilt, 1, kLargeKept, kLargeRoot, kRoot>, "ConstructComponentLarge unwind"},
    {kLargeHandler, &frame_handler_entry<0x4bab20>, "ConstructComponentLarge frame handler"},
    // DestroyWholeComponentLarge
    {kWholeLargeList, &unwind_call_on_member<kKept, kLargeList, DestroyComponentCPart.address>,
     "DestroyWholeComponentLarge unwind"},
    {kWholeLargeBaseExt, &unwind_call_on_member<kKept, 40, DestroyComponentPartB.address>,
     "DestroyWholeComponentLarge unwind"},
    {kWholeLargeHandler, &frame_handler_entry<0x4bac58>, "DestroyWholeComponentLarge frame handler"},
    // The list members
    {kLargeListHandler, &frame_handler_entry<0x4babe0>, "DestroyComponentCPart frame handler"},
    {kLargeListUnwind, &unwind_slot_on_kept<kDerivedListKept, kDestroyListSlot>, "DestroyComponentCPart unwind"},
    {kDeleteLargeListHandler, &frame_handler_entry<0x4bac30>, "DeleteComponentLargeList frame handler"},
    {kDeleteLargeListUnwind, &unwind_slot_on_kept<kDerivedListKept, kDestroyListSlot>,
     "DeleteComponentLargeList unwind"},
    {kCopyLargeHandler, &frame_handler_entry<0x4bac08>, "CopyLargeListElement frame handler"},
    {kCopyLargeUnwind, &unwind_delete_kept<kCopiedCellBlock>, "CopyLargeListElement unwind"},
    {kWideListHandler, &frame_handler_entry<0x4bad18>, "DestroyComponentDPart frame handler"},
    {kWideListUnwind, &unwind_slot_on_kept<kDerivedListKept, kDestroyListSlot>, "DestroyComponentDPart unwind"},
    {kDeleteWideListHandler, &frame_handler_entry<0x4bad68>, "DeleteComponentWideList frame handler"},
    {kDeleteWideListUnwind, &unwind_slot_on_kept<kDerivedListKept, kDestroyListSlot>,
     "DeleteComponentWideList unwind"},
    {kCopyWideHandler, &frame_handler_entry<0x4bad40>, "CopyWideListElement frame handler"},
    {kCopyWideUnwind, &unwind_delete_kept<kCopiedCellBlock>, "CopyWideListElement unwind"},
    // CreateComponentD
    {0x48ac56, &unwind_if_never_built<kFactoryBuilt, 0x10>, "CreateComponentD unwind"},
    {0x48ad2b, &unwind_if_never_built<kFactoryBuilt, 0x80>, "CreateComponentD unwind"},
    {0x48adac, &unwind_if_never_built<kFactoryBuilt, 0x40>, "CreateComponentD unwind"},
    {0x48adc5, &unwind_if_never_built<kFactoryBuilt, 0x20>, "CreateComponentD unwind"},
    {0x48aeaa, &unwind_if_never_built<kFactoryBuilt, 0x800>, "CreateComponentD unwind"},
    {0x48af66, &unwind_if_never_built<kFactoryBuilt, 0x400>, "CreateComponentD unwind"},
    {0x48af7f, &unwind_if_never_built<kFactoryBuilt, 0x200>, "CreateComponentD unwind"},
    {0x48af98, &unwind_if_never_built<kFactoryBuilt, 0x100>, "CreateComponentD unwind"},
    {0x48b07d, &unwind_call_on_member<kDObject, 0, DestroyWholeComponentWide.address>, "CreateComponentD unwind"},
    {0x48b086, &unwind_if_built<kFactoryBuilt, 8, kDObject, 192, kRootC>, "CreateComponentD unwind"},
    {0x48b09f, &unwind_if_built<kFactoryBuilt, 4, kDObject, 180, kRootB>, "CreateComponentD unwind"},
    {0x48b0b8, &unwind_if_built<kFactoryBuilt, 2, kDObject, 172, kAt8>, "CreateComponentD unwind"},
    {0x48b0d1, &unwind_if_built<kFactoryBuilt, 1, kDObject, 164, kRoot>, "CreateComponentD unwind"},
    {0x48b133, &unwind_delete_kept<kFactoryBlock>, "CreateComponentD unwind"},
    {kDFrame.handler, &frame_handler_entry<0x4b9a78>, "CreateComponentD frame handler"},
    // DeleteComponentD, DestroyWholeComponentWide
    {kDeleteDWide, &unwind_call_on_member<kKept, 0, DestroyComponentWide.address>, "DeleteComponentD unwind"},
    {kDeleteDHandler, &frame_handler_entry<0x4bacb0>, "DeleteComponentD frame handler"},
    {kWholeWideList, &unwind_call_on_member<kWholeWideKept, kWideCreatedObjects, DestroyComponentDPart.address>,
     "DestroyWholeComponentWide unwind"},
    {kWholeWideSub, &unwind_call_on_member<kWholeWideKept, kWideX, DestroyWideSubPart.address>,
     "DestroyWholeComponentWide unwind"},
    {kWholeWideTransformBase,
     &unwind_call_on_member<kWholeWideKept, kWideTransformPart + 108, DestroyComponentPartC.address>,
     "DestroyWholeComponentWide unwind"},
    {kWholeWideFirstBase, &unwind_call_on_member<kWholeWideKept, 8, DoNothing.address>,
     "DestroyWholeComponentWide unwind"},
    {kWholeWideHandler, &frame_handler_entry<0x4bacd8>, "DestroyWholeComponentWide frame handler"},
    // CreateComponentE
    {0x48b38e, &unwind_if_never_built<kFactoryBuilt, 0x10>, "CreateComponentE unwind"},
    {0x48b463, &unwind_if_never_built<kFactoryBuilt, 0x80>, "CreateComponentE unwind"},
    {0x48b4e4, &unwind_if_never_built<kFactoryBuilt, 0x40>, "CreateComponentE unwind"},
    {0x48b4fd, &unwind_if_never_built<kFactoryBuilt, 0x20>, "CreateComponentE unwind"},
    {0x48b620, &unwind_if_never_built<kFactoryBuilt, 0x400>, "CreateComponentE unwind"},
    {0x48b639, &unwind_if_never_built<kFactoryBuilt, 0x200>, "CreateComponentE unwind"},
    {0x48b652, &unwind_if_never_built<kFactoryBuilt, 0x100>, "CreateComponentE unwind"},
    {0x48b72d, &unwind_call_on_member<kEObject, 0, DestroyWholeComponentTransformed.address>,
     "CreateComponentE unwind"},
    {0x48b736, &unwind_if_built<kFactoryBuilt, 8, kEObject, 144, kRootC>, "CreateComponentE unwind"},
    {0x48b74f, &unwind_if_built<kFactoryBuilt, 4, kEObject, 132, kRootB>, "CreateComponentE unwind"},
    {0x48b768, &unwind_if_built<kFactoryBuilt, 2, kEObject, 124, kAt8>, "CreateComponentE unwind"},
    {0x48b77e, &unwind_if_built<kFactoryBuilt, 1, kEObject, kTransformedRoot, kRoot>, "CreateComponentE unwind"},
    {0x48b7dd, &unwind_delete_kept<kFactoryBlock>, "CreateComponentE unwind"},
    {kEFrame.handler, &frame_handler_entry<0x4b9b48>, "CreateComponentE frame handler"},
    // ConstructComponentTransformed
    {0x492344, &unwind_if_never_built<kTransformedBuilt, 0x10>, "ConstructComponentTransformed unwind"},
    {0x492419, &unwind_if_never_built<kTransformedBuilt, 0x80>, "ConstructComponentTransformed unwind"},
    {0x49249a, &unwind_if_never_built<kTransformedBuilt, 0x40>, "ConstructComponentTransformed unwind"},
    {0x4924b3, &unwind_if_never_built<kTransformedBuilt, 0x20>, "ConstructComponentTransformed unwind"},
    {0x492598, &unwind_if_never_built<kTransformedBuilt, 0x800>, "ConstructComponentTransformed unwind"},
    {0x492679, &unwind_if_never_built<kTransformedBuilt, 0x2000>, "ConstructComponentTransformed unwind"},
    {0x492692, &unwind_if_never_built<kTransformedBuilt, 0x1000>, "ConstructComponentTransformed unwind"},
    {0x492730, &unwind_if_never_built<kTransformedBuilt, 0x400>, "ConstructComponentTransformed unwind"},
    {0x492749, &unwind_if_never_built<kTransformedBuilt, 0x200>, "ConstructComponentTransformed unwind"},
    {0x492762, &unwind_if_never_built<kTransformedBuilt, 0x100>, "ConstructComponentTransformed unwind"},
    {0x492891, &unwind_if_never_built<kTransformedBuilt, 0x20000>, "ConstructComponentTransformed unwind"},
    {0x4928a7, &unwind_if_never_built<kTransformedBuilt, 0x10000>, "ConstructComponentTransformed unwind"},
    {0x4928bd, &unwind_if_never_built<kTransformedBuilt, 0x8000>, "ConstructComponentTransformed unwind"},
    {0x4928d3, &unwind_if_never_built<kTransformedBuilt, 0x4000>, "ConstructComponentTransformed unwind"},
    {0x4929a7, &unwind_call_on_member<kTransformedKept, kTransformedBase, DestroyWholeComponentTransformBase.address>,
     "ConstructComponentTransformed unwind"},
    {0x4929b3, &unwind_call_on_member<kTransformedKept, 0, DestroyWholeTransformedInterfaceBase.address>,
     "ConstructComponentTransformed unwind"},
    {0x4929bc, &unwind_if_built<kTransformedBuilt, 8, kTransformedKept, 144, kRootC>,
     "ConstructComponentTransformed unwind"},
    {0x4929d5, &unwind_if_built<kTransformedBuilt, 4, kTransformedKept, 132, kRootB>,
     "ConstructComponentTransformed unwind"},
    {0x4929ee, &unwind_if_built<kTransformedBuilt, 2, kTransformedKept, 124, kAt8>,
     "ConstructComponentTransformed unwind"},
    {0x492a04, &unwind_if_built<kTransformedBuilt, 1, kTransformedKept, kTransformedRoot, kRoot>,
     "ConstructComponentTransformed unwind"},
    {kTransformedHandler, &frame_handler_entry<0x4bad90>, "ConstructComponentTransformed frame handler"},
    // The function after ConstructComponentTransformed, which nothing reaches.
    {0x492b0b, &unwind_if_built<kTransformedBuilt, 8, kNextKept, 20, kRoot>, "unreached constructor unwind"},
    {0x492bc0, &unwind_if_built<kTransformedBuilt, 0x40, kNextKept, 40, kRoot>, "unreached constructor unwind"},
    {0x492c2d, &unwind_if_built<kTransformedBuilt, 0x20, kNextKept, 32, kAt8>, "unreached constructor unwind"},
    {0x492c43, &unwind_if_built<kTransformedBuilt, 0x10, kNextKept, 28, kRoot>, "unreached constructor unwind"},
    {0x492cbd, &unwind_if_built<kTransformedBuilt, 4, kNextKept, 20, kRootB>, "unreached constructor unwind"},
    {0x492cd3, &unwind_if_built<kTransformedBuilt, 2, kNextKept, 12, kAt8>, "unreached constructor unwind"},
    {0x492ce9, &unwind_if_built<kTransformedBuilt, 1, kNextKept, 8, kRoot>, "unreached constructor unwind"},
    // DestroyWholeComponentTransformed
    {kWholeTransformedPartC,
     &unwind_call_on_member<kWholeTransformedKept, kTransformedRoot, DestroyComponentPartC.address>,
     "DestroyWholeComponentTransformed unwind"},
    {kWholeTransformedFirst, &unwind_call_on_member<kWholeTransformedKept, 8, DoNothing.address>,
     "DestroyWholeComponentTransformed unwind"},
    {kWholeTransformedHandler, &frame_handler_entry<0x4baea8>, "DestroyWholeComponentTransformed frame handler"},
    // ConstructComponentCommon
    {0x493bb5, &unwind_if_built<kCommonBuilt, 1, kCommonKept, 72, kRoot>, "ConstructComponentCommon unwind"},
    {0x493b9f, &unwind_if_built<kCommonBuilt, 2, kCommonKept, 80, kAt8>, "ConstructComponentCommon unwind"},
    {0x493b89, &unwind_if_built<kCommonBuilt, 4, kCommonKept, 88, kRootB>, "ConstructComponentCommon unwind"},
    {0x493b80, &unwind_call_on_member<kCommonKept, 0, kRootC>, "ConstructComponentCommon unwind"},
    {0x493a84, &unwind_call_on_member<kCommonKept, kCommonBaseExt, DestroyWholeComponentBase.address>,
     "ConstructComponentCommon unwind"},
    {0x493b74, &unwind_call_on_member<kCommonKept, kCommonBaseExt, DestroyWholeComponentBaseExt.address>,
     "ConstructComponentCommon unwind"},
    {0x493b68, &unwind_call_on_member<kCommonKept, kComponentCommonHandle, RefHandleRelease.address>,
     "ConstructComponentCommon unwind"},
    {0x4935e5, &unwind_if_never_built<kCommonBuilt, 8>, "ConstructComponentCommon unwind"},
    {0x49369a, &unwind_if_never_built<kCommonBuilt, 64>, "ConstructComponentCommon unwind"},
    {0x493707, &unwind_if_never_built<kCommonBuilt, 32>, "ConstructComponentCommon unwind"},
    {0x49371d, &unwind_if_never_built<kCommonBuilt, 16>, "ConstructComponentCommon unwind"},
    {0x4937e2, &unwind_if_never_built<kCommonBuilt, 1024>, "ConstructComponentCommon unwind"},
    {0x4938a3, &unwind_if_never_built<kCommonBuilt, 4096>, "ConstructComponentCommon unwind"},
    {0x4938b9, &unwind_if_never_built<kCommonBuilt, 2048>, "ConstructComponentCommon unwind"},
    {0x493939, &unwind_if_never_built<kCommonBuilt, 512>, "ConstructComponentCommon unwind"},
    {0x49394f, &unwind_if_never_built<kCommonBuilt, 256>, "ConstructComponentCommon unwind"},
    {0x493965, &unwind_if_never_built<kCommonBuilt, 128>, "ConstructComponentCommon unwind"},
    {0x493a90, &unwind_if_never_built<kCommonBuilt, 32768>, "ConstructComponentCommon unwind"},
    {0x493aa6, &unwind_if_never_built<kCommonBuilt, 16384>, "ConstructComponentCommon unwind"},
    {0x493abc, &unwind_if_never_built<kCommonBuilt, 8192>, "ConstructComponentCommon unwind"},
    {kCommonHandler, &frame_handler_entry<0x4bb0a0>, "ConstructComponentCommon frame handler"},
    // The nine factories over ComponentCommon
    SIBLING_UNWINDS(kF, "CreateComponentF"),
    SIBLING_UNWINDS(kG, "CreateComponentG"),
    SIBLING_UNWINDS(kH, "CreateComponentH"),
    SIBLING_UNWINDS(kI, "CreateComponentI"),
    SIBLING_UNWINDS(kJ, "CreateComponentJ"),
    SIBLING_UNWINDS(kK, "CreateComponentK"),
    DATA_UNWINDS(kL, "CreateComponentL", 0x48e0fc, 0x48e1b1, 0x48e21e, 0x48e234, 0x48e303, 0x48e3d2, 0x48e3db,
                 0x48e3f1, 0x48e407, 0x48e4a3, 0x48e4ac, 0x48e4c2, 0x48e4d8, 0x48e537),
    DATA_UNWINDS(kM, "CreateComponentM", 0x48e76c, 0x48e821, 0x48e88e, 0x48e8a4, 0x48e973, 0x48ea42, 0x48ea4b,
                 0x48ea61, 0x48ea77, 0x48eb36, 0x48eb3f, 0x48eb55, 0x48eb6b, 0x48ebca),
    DATA_UNWINDS(kN, "CreateComponentN", 0x48ee19, 0x48eeeb, 0x48ef6c, 0x48ef85, 0x48f057, 0x48f126, 0x48f12f,
                 0x48f145, 0x48f15b, 0x48f204, 0x48f20d, 0x48f226, 0x48f23f, 0x48f2a1),
};

#undef SIBLING_UNWINDS
#undef DATA_UNWINDS

// The ComponentBaseExt level's tables into its three bases, reached
// through the part's virtual-base table at `vbptr`.
void store_base_ext_tables(GuestContext& ctx, uint32_t vbptr) {
  // The bases are found by their index in the virtual-base table, so the table at vbptr must
  // already be stored. A class with a fourth interface fills that one later, in its own call of
  // store_into_bases.
  store_into_bases(ctx, vbptr, {0x4b2e34, 0x4b2e04, 0x4b2dec});
  // Bases 1 and 2 are the root and the ComponentInterface. The third has no displacement word in
  // front of it: it starts at root + 16, straight after the 8 bytes of the interface at root + 8.
  clear_displacements(ctx, vbptr, {1, 2});
}

// A class over ComponentCommon: the virtual bases, the ComponentCommon
// part, the intermediate class's tables (`middle`), the class's data
// (`data`) and its own tables.
template <class Data>
uint32_t create_over_common(GuestContext& ctx, uint32_t descriptor, const CommonClass& c, const uint32_t (&middle)[4],
                            Data&& data) {
  // The 60 is the frame slot of the descriptor, the same as in kCFrame and kDFrame.
  const FactoryFrame frame_layout{c.handler, kCommonObject, 60, c.size};
  // If an exception leaves the steps below, the unwind_delete_kept row of the class releases the
  // block. The steps themselves only have to keep frame.state in line with what has been built.
  return run_component_factory(ctx, descriptor, frame_layout, [&](EhFrame& frame, uint32_t o, uint32_t built) {
    // All four pointers are written here because ConstructComponentCommon sets them only when its
    // most_derived is not 0, and then with tables for its own, shorter layout.
    ctx.write32(o + 4, c.vb[0]);
    ctx.write32(o + 8, c.vb[1]);
    ctx.write32(o + c.root + 12, c.vb[2]);
    ctx.write32(o + c.root + 20, c.vb[3]);
    // The second list holds the unwind states for the three interfaces, in the same order. They
    // are one above the {0, 2, 6} of ConstructComponentCommon, since a factory also has an
    // allocation to give back.
    build_interfaces(ctx, frame, o, built, {{IK::Root, c.root}, {IK::Component, c.root + 8}, {IK::Ext, c.root + 16}},
                     {1, 3, 7});
    // The 0 keeps the constructor from building interfaces at 72, 80 and 88, where a
    // ComponentCommon by itself has them. It still stores its own tables into the interfaces built
    // above, so the stores that follow cannot be moved in front of it.
    ConstructComponentCommon(ctx, o, 0u);
    frame.state(12);
    // The tables of the middle level hold while data runs and are then replaced by the class's
    // own, in the same four words.
    ctx.write32(o, middle[0]);
    store_into_bases(ctx, o + 4, {middle[1], middle[2], middle[3]});
    clear_displacements(ctx, o + 4, {1, 2});
    // State 7 is that of the interfaces alone. Passing through it exchanges one undo step for
    // another: at 12 the ComponentCommon part is destroyed by itself, at 13 as a piece of the
    // middle class, and so not by both.
    frame.state(7);
    frame.state(13);
    // Gets the guest address of the object's start. It comes after the ComponentCommon part
    // because the data begins at kDataMember, the very place where that part by itself has the
    // displacement word of its root (72 - 4 = 68).
    data(o);
    ctx.write32(o, c.own[0]);
    store_into_bases(ctx, o + 4, {c.own[1], c.own[2], c.own[3]});
    clear_displacements(ctx, o + 4, {1, 2});
  });
}

uint32_t create_sibling(GuestContext& ctx, uint32_t descriptor, const CommonClass& c) {
  // The data step is empty, so after the ComponentCommon part nothing but tables and displacement
  // words is written for F to K.
  return create_over_common(ctx, descriptor, c, kSiblingBaseTables, [](uint32_t) {});
}

// A part's interfaces built when it is the whole object (no frame of its
// own to record them in).
void build_alone(GuestContext& ctx, uint32_t object, std::initializer_list<InterfacePlace> places) {
  // Builds in the order of the list, and the lists given here put the root first. No state is set
  // and no flag bit is recorded, so in contrast to build_interfaces there is nothing for an unwind
  // entry to test.
  for (const InterfacePlace& p : places) build_interface(ctx, p.kind, object + p.offset);
}

}  // namespace

// ---- ComponentC ----

GUEST_BODY(CreateComponentC)(GuestContext& ctx, uint32_t descriptor) {
  return run_component_factory(ctx, descriptor, kCFrame, [&](EhFrame& frame, uint32_t o, uint32_t built) {
    // Offset 4 is the first word of the ComponentLarge part. The other three places are offset 4
    // of the interfaces at 336, 344 and 352; the root at 328 has no such pointer.
    ctx.write32(o + 4, 0x4b1f28);
    ctx.write32(o + 340, 0x4b1f20);
    ctx.write32(o + 348, 0x4b1f10);
    ctx.write32(o + 356, 0x4b1f00);
    // The ComponentLarge part by itself would have its root at 4 + 192 = 196, but here it lies at
    // 328. The part can therefore reach it only through the table at offset 4, never by a constant
    // offset of its own.
    build_interfaces(ctx, frame, o, built, {{IK::Root, kCRoot}, {IK::Component, kCRoot + 8}, {IK::Ext, kCRoot + 16}, {IK::Large, 352}}, {1, 3, 7, 11});
    ConstructComponentLarge(ctx, o + kCLarge, 0u);
    frame.state(12);
    // The three stores to offset 0 go from the innermost class to the outermost. State 13 stands
    // for the bare part, and after the return to 12 state 14 stands for the complete base that
    // DestroyComponentCBase takes down.
    ctx.write32(o, kComponentPartATable);
    frame.state(13);
    ctx.write32(o, kComponentCBaseTable);
    frame.state(12);
    frame.state(14);
    ctx.write32(o, 0x4b1fec);
    // The fourth table is for the interface at 352. It is left out of the displacements cleared
    // next, because it starts right behind the 8 bytes of the interface at 344 and has no word of
    // its own in between.
    store_into_bases(ctx, o + 4, {0x4b1fd4, 0x4b1fa4, 0x4b1f8c, 0x4b1f44});
    clear_displacements(ctx, o + 4, {1, 2});
  });
}

GUEST_BODY(DeleteComponentC)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  // The base at offset 0 was built last and goes first. The step for the ComponentLarge part
  // enters its destructor at 4 + 192 = 196, where the root would be if the part stood alone, and
  // not at the object's real root at 328.
  destroy_in_pieces(ctx, self, kDeleteCKept, kDeleteCHandler, {kDeleteCBase, kDeleteCLarge});
  // The root outlives the parts, so its plain table is put back after them and before the memory
  // can be released.
  ctx.write32(self + kCRoot, kInterfaceRootTable);
  // Bit 0 of flags asks for the memory to be released. The address is returned in either case, so
  // after a release the caller may not follow it.
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

GUEST_BODY(DeleteComponentCFromRoot)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  // The word in front of the root is its displacement, which the factory cleared. For an object at
  // 0x1000 the call arrives with 0x1000 + 328 = 0x1148, and 0x1148 - 0 - 328 gives 0x1000 again.
  return DeleteComponentC(ctx, self - ctx.read32(self - 4) - kCRoot, flags);
}

GUEST_BODY(DestroyComponentCBase)(GuestContext& ctx, uint32_t self) {
  // There is no step for the interfaces or the memory here; both are left to whoever destroys the
  // whole object.
  destroy_in_pieces(ctx, self, kKept, kCBaseHandler, {kCBasePartA});
}

GUEST_BODY(DeleteComponentObject)(GuestContext& ctx, uint32_t, uint32_t object) {
  // A null object is accepted and nothing happens.
  if (object == 0) return;
  // The root's distance varies by class (328 in ComponentC, 164 in ComponentD, 80 in
  // CreateComponentF's objects), so it is looked up as entry 1 of the virtual-base table. This
  // relies on the object having its virtual-base pointer at 4, as the objects built by the
  // factories here do.
  const uint32_t root = virtual_base(ctx, object, 4, 1);
  // Calls slot 0 of the root's table with flags 1, the bit that the deleting routines take as the
  // order to release the memory. The object's address must not be used afterwards.
  call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, root, 0, 1u);
}

// ---- ComponentLarge ----

GUEST_BODY(ConstructComponentLarge)(GuestContext& ctx, uint32_t self, uint32_t most_derived) {
  EhFrame frame(ctx, EhFrame::Inline{}, kLargeHandler);
  // The rows for this constructor read the object from EBP-52 and the flags from EBP-16, so the
  // two slots passed here have to agree with them.
  const uint32_t built = open_constructor_frame(ctx, frame, self, kLargeKept, kLargeBuilt);
  // Only a ComponentLarge that is the whole object brings its own interfaces. As a part of
  // ComponentC it finds the pointer at self already set by the factory and must leave it alone,
  // since that table leads to the interfaces from 328 on.
  if (most_derived != 0) {
    ctx.write32(self, 0x4b2d00);
    ctx.write32(self + 204, 0x4b2cf8);
    ctx.write32(self + 212, 0x4b2ce8);
    ctx.write32(self + 220, 0x4b2cd8);
    build_interfaces(ctx, frame, self, built, {{IK::Root, kLargeRoot}, {IK::Component, kLargeRoot + 8}, {IK::Ext, kLargeRoot + 16}, {IK::Large, 216}}, {0, 2, 6, 11});
  }
  // The base part starts at self too and shares the virtual-base pointer there, hence the same
  // address for this call and for the table store that follows.
  ConstructComponentBase(ctx, self, 0u);
  frame.state(16);
  store_base_ext_tables(ctx, self);
  // State 11 is the one the interface list ends with. It is set again so that the base part's undo
  // step from 16 gives way to the one at 17, which covers the part with its ComponentBaseExt
  // level.
  frame.state(11);
  frame.state(17);
  MatrixInit(ctx, self + kLargeMatrixA, 0);
  MatrixInit(ctx, self + kLargeMatrixB, 0);
  // The list is built as a plain toolkit list and becomes the derived kind through the table
  // stored below. For the time in between there is a separate row, which destroys it through
  // kDestroyListSlot and not through DestroyComponentCPart.
  toolkit::construct_list(ctx, self + kLargeList);
  frame.state(18);
  ctx.write32(self + kLargeList, kComponentLargeListTable);
  frame.state(17);
  frame.state(19);
  // The class's tables wait until now because the base level stored its own into the same
  // interfaces; an earlier store would be overwritten.
  store_into_bases(ctx, self, {0x4b2dac, 0x4b2d7c, 0x4b2d64, 0x4b2d1c});
  clear_displacements(ctx, self, {1, 2});
  // State -1 means that nothing is left to undo: from here on the finished object is for the
  // caller to destroy.
  frame.state(-1);
  return self;
}

GUEST_BODY(DestroyWholeComponentLarge)(GuestContext& ctx, uint32_t self) {
  destroy_in_pieces(ctx, self, kKept, kWholeLargeHandler, {kWholeLargeList, kWholeLargeBaseExt});
  // The root stands at 192 when this constructor's class builds its own interfaces, and it is
  // dealt with after both steps.
  ctx.write32(self + kLargeRoot, kInterfaceRootTable);
}

// ---- the list members ----

GUEST_BODY(DestroyComponentCPart)(GuestContext& ctx, uint32_t self) {
  // Works on the list inside ComponentLarge, so self is the list's own address, 172 past the start
  // of that part. Should the destruction throw, the unwind entry finishes the plain list through
  // kDestroyListSlot.
  destroy_derived_list(ctx, self, kComponentLargeListTable, kLargeListHandler, kLargeListUnwind);
}

GUEST_BODY(DeleteComponentLargeList)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  destroy_derived_list(ctx, self, kComponentLargeListTable, kDeleteLargeListHandler, kDeleteLargeListUnwind);
  // The list's contents are dealt with by now; this releases only the memory of the list object,
  // and only if bit 0 is set.
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

GUEST_BODY(CopyLargeListElement)(GuestContext& ctx, uint32_t self, uint32_t element) {
  // The work is shared with CopyWideListElement. The handler is the difference, and through it the
  // row that releases the new cell if the copying throws.
  return copy_derived_list_cell(ctx, self, element, kCopyLargeHandler);
}

GUEST_BODY(DestroyComponentDPart)(GuestContext& ctx, uint32_t self) {
  // Twin of DestroyComponentCPart for the list at kWideCreatedObjects. The table and the two
  // addresses belong together and have to be changed together.
  destroy_derived_list(ctx, self, kComponentWideListTable, kWideListHandler, kWideListUnwind);
}

GUEST_BODY(DeleteComponentWideList)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  destroy_derived_list(ctx, self, kComponentWideListTable, kDeleteWideListHandler, kDeleteWideListUnwind);
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

GUEST_BODY(CopyWideListElement)(GuestContext& ctx, uint32_t self, uint32_t element) {
  return copy_derived_list_cell(ctx, self, element, kCopyWideHandler);
}

// ---- ComponentD and ComponentWide ----

GUEST_BODY(CreateComponentD)(GuestContext& ctx, uint32_t descriptor) {
  return run_component_factory(ctx, descriptor, kDFrame, [&](EhFrame& frame, uint32_t o, uint32_t built) {
    // Two pointers lie at the front of the object, at 4 and 12. The other three places are offset
    // 4 of the interfaces at 172, 180 and 192.
    ctx.write32(o + 4, 0x4b2188);
    ctx.write32(o + 12, 0x4b2170);
    ctx.write32(o + 176, 0x4b2168);
    ctx.write32(o + 184, 0x4b2158);
    ctx.write32(o + 196, 0x4b2148);
    // The last interface starts at 192 although the third ends at 180 + 8 = 188: the word at 188
    // is its displacement, which the fourth interface of ComponentC does not have.
    build_interfaces(ctx, frame, o, built, {{IK::Root, 164}, {IK::Component, 164 + 8}, {IK::Ext, 164 + 16}, {IK::Transform, 192}}, {1, 3, 7, 12});
    ConstructComponentWide(ctx, o, 0u);
    frame.state(13);
    ctx.write32(o, 0x4b2244);
    // The part at kWideX, 8 bytes in, has a table of its own besides the one at the object's
    // start, so the class has to replace both.
    ctx.write32(o + kWideX, 0x4b2224);
    store_into_bases(ctx, o + 4, {0x4b220c, 0x4b21dc, 0x4b21c4, 0x4b21a4});
    // ConstructComponentWide sets the displacements for its own layout with the root at 160, while
    // here it is at 164. They are cleared after that call, and DeleteComponentDFromRoot depends on
    // it: it arrives at start + 8 only if the word before the root is 0.
    clear_displacements(ctx, o + 4, {1, 2, 4});
  });
}

GUEST_BODY(DeleteComponentD)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  destroy_in_pieces(ctx, self, kKept, kDeleteDHandler, {kDeleteDWide});
  // self is 8 bytes into the object, and 8 + 156 = 164 is the root of the whole ComponentD.
  ctx.write32(self + kDRootFromSub, kInterfaceRootTable);
  const uint32_t start = self - kWideX;
  // The block begins at start, so that address has to go to OperatorDelete; self would point 8
  // bytes inside the block.
  if (flags & 1) OperatorDelete(ctx, start);
  return start;
}

GUEST_BODY(DeleteComponentDFromRoot)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  // The result has to be the address DeleteComponentD expects, which is start + 8 and not start.
  // With a displacement of 0 that is start + 164 - 0 - 156.
  return DeleteComponentD(ctx, self - ctx.read32(self - 4) - kDRootFromSub, flags);
}

GUEST_BODY(DestroyWholeComponentWide)(GuestContext& ctx, uint32_t self) {
  // Four steps, in the reverse of the order in which ConstructComponentWide puts the parts
  // together.
  destroy_in_pieces(ctx, self, kWholeWideKept, kWholeWideHandler,
                    {kWholeWideList, kWholeWideSub, kWholeWideTransformBase, kWholeWideFirstBase});
  ctx.write32(self + kWideRoot, kInterfaceRootTable);
}

GUEST_BODY(ConstructComponentWide)(GuestContext& ctx, uint32_t self, uint32_t most_derived) {
  // This constructor opens no EhFrame, hence build_alone for interfaces of its own. Inside a
  // ComponentD most_derived is 0, and the factory's frame and flags look after the interfaces.
  if (most_derived != 0) {
    ctx.write32(self + 4, 0x4b36e8);
    ctx.write32(self + 12, 0x4b36d0);
    ctx.write32(self + 172, 0x4b36c8);
    ctx.write32(self + 180, 0x4b36b8);
    ctx.write32(self + 192, 0x4b36a8);
    build_alone(ctx, self, {{IK::Root, kWideRoot}, {IK::Component, kWideRoot + 8}, {IK::Ext, kWideRoot + 16}, {IK::Transform, 188}});
  }
  // Tables of the first base. They hold only for a while: the transform part next stores its own
  // into the same interfaces, and the class's final ones follow at the end.
  ctx.write32(self, 0x4b3684);
  store_into_bases(ctx, self + 4, {0x4b366c, 0x4b363c, 0x4b3624, 0x4b3604});
  // Reaches the interfaces through the virtual-base pointer at its own first word, so that pointer
  // must have been set, either above or by the factory.
  ConstructComponentTransformBase(ctx, self + kWideTransformPart, 0u);
  ctx.write32(self + kWideX, kComponentPartATable);
  ctx.write32(self + kWideX, kWideSubBaseTable);
  for (uint32_t i = 0; i < 3; ++i) ctx.write32(self + kWideParameterVector + 4 * i, 0);
  toolkit::construct_list(ctx, self + kWideCreatedObjects);
  ctx.write32(self + kWideCreatedObjects, kComponentWideListTable);
  ctx.write32(self, 0x4b37a4);
  ctx.write32(self + kWideX, 0x4b3784);
  store_into_bases(ctx, self + 4, {0x4b376c, 0x4b373c, 0x4b3724, 0x4b3704});
  // The numbers are distances from the pointer at 4 to the interfaces of a ComponentWide by
  // itself: 160 - 4 = 156 for the root, 168 - 4 = 164 and 188 - 4 = 184. In a ComponentD the root
  // is 160 away from that pointer, 4 more than stated here.
  set_displacement(ctx, self + 4, 1, 156);
  set_displacement(ctx, self + 4, 2, 164);
  set_displacement(ctx, self + 4, 4, 184);
  ctx.write32(self + kWideDefaultParent, 0);
  return self;
}

// ---- ComponentTransformBase ----

GUEST_BODY(ConstructComponentTransformBase)(GuestContext& ctx, uint32_t self, uint32_t most_derived) {
  // The virtual-base pointer is the first word of this part, with the root at 108 if the part
  // stands alone. The pointers at 120, 128 and 140 are offset 4 of the interfaces at 116, 124 and
  // 136.
  if (most_derived != 0) {
    ctx.write32(self, 0x4b3528);
    ctx.write32(self + 120, 0x4b3520);
    ctx.write32(self + 128, 0x4b3510);
    ctx.write32(self + 140, 0x4b3500);
    build_alone(ctx, self, {{IK::Root, 108}, {IK::Component, 108 + 8}, {IK::Ext, 108 + 16}, {IK::Transform, 136}});
  }
  // Passes 0 in both cases, since the interfaces exist by now, built either just above or by the
  // enclosing object.
  ConstructComponentBase(ctx, self, 0u);
  store_base_ext_tables(ctx, self);
  MatrixInit(ctx, self + kTransformMatrix, 0);
  store_into_bases(ctx, self, {0x4b35ac, 0x4b357c, 0x4b3564, 0x4b3544});
  // Here self is also the address of the pointer, so the distances are the interface offsets
  // unchanged: 108, 116 and 136. In a ComponentE the part lies at 8 and the root at 116, again 108
  // apart.
  set_displacement(ctx, self, 1, 108);
  set_displacement(ctx, self, 2, 116);
  set_displacement(ctx, self, 4, 136);
  ctx.write32(self + kTransformFlag, 1);
  // The identity is stored after MatrixInit, so a new part has a transform that changes nothing
  // until SetTransform is called.
  MatrixSetIdentity(ctx, self + kTransformMatrix);
  return self;
}

uint32_t GetTransform(GuestContext& ctx, uint32_t part, uint32_t result) {
  // The part is the address of the ComponentTransformBase part and not of the whole object; in a
  // ComponentE that is 8 past the start. The caller provides kMatrix4Size bytes at result and gets
  // the same address back.
  guest_copy(ctx, result, part + kTransformMatrix, kMatrix4Size);
  return result;
}

void SetTransform(GuestContext& ctx, uint32_t part, uint32_t matrix) {
  // The matrix is copied in, so the caller may reuse its own afterwards. The word at
  // kTransformFlag is not touched.
  guest_copy(ctx, part + kTransformMatrix, matrix, kMatrix4Size);
}

// ---- ComponentE and ComponentTransformed ----

GUEST_BODY(CreateComponentE)(GuestContext& ctx, uint32_t descriptor) {
  return run_component_factory(ctx, descriptor, kEFrame, [&](EhFrame& frame, uint32_t o, uint32_t built) {
    // The pointer at 4 is the object's and the one at 8 the transform part's; the rest are offset
    // 4 of the interfaces at 124, 132 and 144.
    ctx.write32(o + 4, 0x4b2350);
    ctx.write32(o + 8, 0x4b2338);
    ctx.write32(o + 128, 0x4b2330);
    ctx.write32(o + 136, 0x4b2320);
    ctx.write32(o + 148, 0x4b2310);
    // The interfaces lie at the same offsets as in a ComponentTransformed by itself, so the
    // distances set while the transform part is built fit this object as well.
    build_interfaces(ctx, frame, o, built, {{IK::Root, kTransformedRoot}, {IK::Component, kTransformedRoot + 8}, {IK::Ext, kTransformedRoot + 16}, {IK::Transform, 144}}, {1, 3, 7, 11});
    ConstructComponentTransformed(ctx, o, 0u);
    frame.state(12);
    ctx.write32(o, 0x4b23ec);
    store_into_bases(ctx, o + 4, {0x4b23d4, 0x4b23a4, 0x4b238c, 0x4b236c});
    // Base 4 is included, unlike in ComponentC: the interface at 132 ends at 140, and the word
    // there belongs to the one at 144.
    clear_displacements(ctx, o + 4, {1, 2, 4});
  });
}

GUEST_BODY(ConstructComponentTransformed)(GuestContext& ctx, uint32_t self, uint32_t most_derived) {
  EhFrame frame(ctx, EhFrame::Inline{}, kTransformedHandler);
  const uint32_t built = open_constructor_frame(ctx, frame, self, kTransformedKept, kTransformedBuilt);
  // When CreateComponentE calls, all of this has been done by the factory with its own tables, and
  // repeating it would replace them.
  if (most_derived != 0) {
    ctx.write32(self + 4, 0x4b2f78);
    ctx.write32(self + 8, 0x4b2f60);
    ctx.write32(self + 128, 0x4b2f58);
    ctx.write32(self + 136, 0x4b2f48);
    ctx.write32(self + 148, 0x4b2f38);
    build_interfaces(ctx, frame, self, built, {{IK::Root, kTransformedRoot}, {IK::Component, kTransformedRoot + 8}, {IK::Ext, kTransformedRoot + 16}, {IK::Transform, 144}}, {0, 2, 6, 13});
  }
  // These stores are all there is to building the first base. State 18 then stands for it until
  // the transform part is added.
  ctx.write32(self, 0x4b2f2c);
  store_into_bases(ctx, self + 4, {0x4b2f14, 0x4b2ee4, 0x4b2ecc, 0x4b2eac});
  // Needed on both paths: with most_derived 0 the list above has not run, and this is then the
  // first state the frame is given.
  frame.state(13);
  frame.state(18);
  ConstructComponentTransformBase(ctx, self + kTransformedBase, 0u);
  frame.state(19);
  // Replaces the first base's table at the start and, in the interfaces, the tables that
  // ConstructComponentTransformBase has just left there.
  ctx.write32(self, 0x4b3014);
  store_into_bases(ctx, self + 4, {0x4b2ffc, 0x4b2fcc, 0x4b2fb4, 0x4b2f94});
  clear_displacements(ctx, self + 4, {1, 2, 4});
  frame.state(-1);
  return self;
}

GUEST_BODY(DestroyWholeComponentTransformed)(GuestContext& ctx, uint32_t self) {
  // The transform part goes before the first base, whose step at 8 is DoNothing.
  destroy_in_pieces(ctx, self, kWholeTransformedKept, kWholeTransformedHandler,
                    {kWholeTransformedPartC, kWholeTransformedFirst});
  ctx.write32(self + kTransformedRoot, kInterfaceRootTable);
}

// ---- ComponentCommon and the nine classes over it ----

GUEST_BODY(ConstructComponentCommon)(GuestContext& ctx, uint32_t self, uint32_t most_derived) {
  EhFrame frame(ctx, EhFrame::Inline{}, kCommonHandler);
  const uint32_t built = open_constructor_frame(ctx, frame, self, kCommonKept, kCommonBuilt);
  if (most_derived != 0) {
    ctx.write32(self + 4, 0x4b3048);
    ctx.write32(self + 8, 0x4b3038);
    ctx.write32(self + 84, 0x4b3030);
    ctx.write32(self + 92, 0x4b3020);
    // The root lies at 72 with its displacement word at 68. In L, M and N that word is the start
    // of the data and the root moves up, to 76 in L for example, so code working on this part may
    // not assume 72.
    build_interfaces(ctx, frame, self, built, {{IK::Root, 72}, {IK::Component, 80}, {IK::Ext, 88}}, {0, 2, 6});
  }
  ctx.write32(self, 0x4b3174);
  store_into_bases(ctx, self + 4, {0x4b315c, 0x4b312c, 0x4b3114});
  frame.state(6);
  // State 6 covers the interfaces, 13 adds the base whose tables were just stored, and 18 below
  // adds the finished ComponentBaseExt part.
  frame.state(13);
  ConstructComponentBase(ctx, self + kCommonBaseExt, 0u);
  frame.state(17);
  // Uses the base part's pointer at 8 and not the one at 4. The bases are virtual, so both tables
  // lead to the same three interfaces.
  store_base_ext_tables(ctx, self + kCommonBaseExt);
  frame.state(13);
  frame.state(18);
  // Starts as an empty handle. It is written before state 19 because the row for it hands this
  // word to RefHandleRelease, which must not meet whatever the memory held before.
  ctx.write32(self + kComponentCommonHandle, 0);
  frame.state(19);
  // The third set of tables to pass through the interfaces, after those of the first base and of
  // ComponentBaseExt.
  ctx.write32(self, 0x4b30bc);
  store_into_bases(ctx, self + 4, {0x4b30a4, 0x4b3074, 0x4b305c});
  clear_displacements(ctx, self + 4, {1, 2});
  frame.state(-1);
  return self;
}

// The six factories from here to CreateComponentK share size, root offset and middle level; their
// CommonClass differs in tables, addresses and record only.
GUEST_BODY(CreateComponentF)(GuestContext& ctx, uint32_t descriptor) { return create_sibling(ctx, descriptor, kF); }
GUEST_BODY(CreateComponentG)(GuestContext& ctx, uint32_t descriptor) { return create_sibling(ctx, descriptor, kG); }
GUEST_BODY(CreateComponentH)(GuestContext& ctx, uint32_t descriptor) { return create_sibling(ctx, descriptor, kH); }
GUEST_BODY(CreateComponentI)(GuestContext& ctx, uint32_t descriptor) { return create_sibling(ctx, descriptor, kI); }
GUEST_BODY(CreateComponentJ)(GuestContext& ctx, uint32_t descriptor) { return create_sibling(ctx, descriptor, kJ); }
GUEST_BODY(CreateComponentK)(GuestContext& ctx, uint32_t descriptor) { return create_sibling(ctx, descriptor, kK); }

// L's float is left as allocated until the game sets it.
GUEST_BODY(CreateComponentL)(GuestContext& ctx, uint32_t descriptor) {
  // What sets this apart from create_sibling is the middle level, kDataBaseTables.
  return create_over_common(ctx, descriptor, kL, kDataBaseTables, [](uint32_t) {});
}

GUEST_BODY(CreateComponentM)(GuestContext& ctx, uint32_t descriptor) {
  return create_over_common(ctx, descriptor, kM, kDataBaseTables, [&](uint32_t o) {
    // Clears the words at 68, 72 and 76. The next one, at 80, is the root's displacement and is
    // cleared with the tables.
    for (uint32_t i = 0; i < 3; ++i) ctx.write32(o + kDataMember + 4 * i, 0);
  });
}

GUEST_BODY(CreateComponentN)(GuestContext& ctx, uint32_t descriptor) {
  // Sets up the matrix with the same 0 as those in ConstructComponentLarge; unlike in
  // ConstructComponentTransformBase, no identity is stored after it.
  return create_over_common(ctx, descriptor, kN, kDataBaseTables,
                            [&](uint32_t o) { MatrixInit(ctx, o + kDataMember, 0); });
}

}  // namespace game::exe
