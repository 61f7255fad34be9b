// The shared destructor chains of the component classes' common parts.
#include "crt/eh_frame.h"
#include "exe/objects/component_classes.h"
#include "exe/objects/components.h"
#include "exe/objects/interfaces.h"
#include "exe/objects/lists.h"
#include "exe/objects/streamables.h"

namespace game::exe {

namespace {

// Most frames keep their address at EBP-16; ReleaseComponentChildren and
// DestroyWholeComponentCommon at EBP-20, DestroyComponentWide at EBP-24.
constexpr uint32_t kKept = 16, kKeptFar = 20, kKeptWide = 24;
// Where the common parts keep their InterfaceRoot when built alone.
constexpr uint32_t kCommonRoot = 72, kBaseExtRoot = 40, kTransformBaseRoot = 108, kShapedRoot = 8;

// The handler is the guest address a frame installs, and the record is the address its
// frame_handler_entry is built with. The two belong together, so a wrong pairing would unwind with
// another routine's steps.
struct Chain {
  uint32_t handler, record;
};
constexpr Chain kRelease{0x493e9d, 0x4bb210}, kPartB{0x493d17, 0x4bb198}, kPartC{0x493d7a, 0x4bb1c0},
    kWideSub{0x493de7, 0x4bb1e8}, kWholeCommon{0x493ca9, 0x4bb160}, kWholeSibling{0x492e48, 0x4baed8},
    kWholeData{0x492ec8, 0x4baf00}, kWholeBaseExt{0x4931d8, 0x4bafb8}, kWholeTransform{0x4934ed, 0x4bb078},
    kDeleteCommon{0x493f58, 0x4bb248}, kDeletePartA{0x4930f5, 0x4baf90}, kDeletePartB{0x4932d5, 0x4bb010},
    kLarge{0x493256, 0x4bafe0}, kWide{0x493421, 0x4bb038};

// The unwind entries, each destroying one piece.
constexpr uint32_t kReleaseHandle = 0x493e58, kReleaseBaseExt = 0x493e64, kReleaseFirstBase = 0x493e91;
constexpr uint32_t kPartBNamedList = 0x493d0e, kPartCPartB = 0x493d6e, kWideSubPartA = 0x493dde;
constexpr uint32_t kWholeCommonHandle = 0x493c4d, kWholeCommonBaseExt = 0x493c59, kWholeCommonFirstBase = 0x493c84;
constexpr uint32_t kWholeSiblingRelease = 0x492e23, kWholeDataRelease = 0x492ea3;
constexpr uint32_t kWholeBaseExtNamedList = 0x4931b3, kWholeTransformPartB = 0x4934c3;
constexpr uint32_t kDeleteCommonRelease = 0x493f13, kDeletePartAUnwind = 0x4930ce, kDeletePartBUnwind = 0x4932ae;
constexpr uint32_t kLargeList = 0x49323b, kLargeBaseExt = 0x493247;
constexpr uint32_t kWideList = 0x4933b5, kWideSubPiece = 0x4933c4, kWideTransformBase = 0x4933eb, kWideFirstBase = 0x493418;

template <uint32_t Kept, int32_t Offset, uint32_t Target>
void piece(GuestContext& ctx) {
  // Offsets may be negative because some destructors are entered in the middle of an object. The
  // cast relies on 32-bit wraparound: -20 becomes 0xFFFFFFEC, and adding that to 0x1014 gives
  // 0x1000.
  unwind_call_on_member<Kept, static_cast<uint32_t>(Offset), Target>(ctx);
}

const RoutineRegistrar kEntries[] = {
    {kRelease.handler, &frame_handler_entry<kRelease.record>, "ReleaseComponentChildren frame handler"},
    {kReleaseHandle, &piece<kKeptFar, -20, RefHandleRelease.address>, "ReleaseComponentChildren unwind"},
    {kReleaseBaseExt, &piece<kKeptFar, -24, DestroyComponentPartB.address>, "ReleaseComponentChildren unwind"},
    {kReleaseFirstBase, &piece<kKeptFar, -64, DoNothing.address>, "ReleaseComponentChildren unwind"},
    {kPartB.handler, &frame_handler_entry<kPartB.record>, "DestroyComponentPartB frame handler"},
    {kPartBNamedList, &piece<kKept, 0, DestroyNamedList.address>, "DestroyComponentPartB unwind"},
    {kPartC.handler, &frame_handler_entry<kPartC.record>, "DestroyComponentPartC frame handler"},
    {kPartCPartB, &piece<kKept, -68, DestroyComponentPartB.address>, "DestroyComponentPartC unwind"},
    {kWideSub.handler, &frame_handler_entry<kWideSub.record>, "DestroyWideSubPart frame handler"},
    {kWideSubPartA, &piece<kKept, 0, DestroyComponentPartA.address>, "DestroyWideSubPart unwind"},
    {kWholeCommon.handler, &frame_handler_entry<kWholeCommon.record>, "DestroyWholeComponentCommon frame handler"},
    {kWholeCommonHandle, &piece<kKeptFar, 52, RefHandleRelease.address>, "DestroyWholeComponentCommon unwind"},
    {kWholeCommonBaseExt, &piece<kKeptFar, 48, DestroyComponentPartB.address>, "DestroyWholeComponentCommon unwind"},
    {kWholeCommonFirstBase, &piece<kKeptFar, 8, DoNothing.address>, "DestroyWholeComponentCommon unwind"},
    {kWholeSibling.handler, &frame_handler_entry<kWholeSibling.record>,
     "DestroyWholeSiblingComponentBase frame handler"},
    {kWholeSiblingRelease, &piece<kKept, kCommonRoot, ReleaseComponentChildren.address>,
     "DestroyWholeSiblingComponentBase unwind"},
    {kWholeData.handler, &frame_handler_entry<kWholeData.record>, "DestroyWholeDataComponentBase frame handler"},
    {kWholeDataRelease, &piece<kKept, kCommonRoot, ReleaseComponentChildren.address>,
     "DestroyWholeDataComponentBase unwind"},
    {kWholeBaseExt.handler, &frame_handler_entry<kWholeBaseExt.record>, "DestroyWholeComponentBaseExt frame handler"},
    {kWholeBaseExtNamedList, &piece<kKept, kBaseExtRoot, DestroyNamedList.address>,
     "DestroyWholeComponentBaseExt unwind"},
    {kWholeTransform.handler, &frame_handler_entry<kWholeTransform.record>,
     "DestroyWholeComponentTransformBase frame handler"},
    {kWholeTransformPartB, &piece<kKept, kBaseExtRoot, DestroyComponentPartB.address>,
     "DestroyWholeComponentTransformBase unwind"},
    {kDeleteCommon.handler, &frame_handler_entry<kDeleteCommon.record>, "DeleteComponentCommon frame handler"},
    {kDeleteCommonRelease, &piece<kKept, 0, ReleaseComponentChildren.address>, "DeleteComponentCommon unwind"},
    {kDeletePartA.handler, &frame_handler_entry<kDeletePartA.record>, "DeletePartADerivedA frame handler"},
    {kDeletePartAUnwind, &piece<kKept, 0, DestroyComponentPartA.address>, "DeletePartADerivedA unwind"},
    {kDeletePartB.handler, &frame_handler_entry<kDeletePartB.record>, "DeletePartADerivedB frame handler"},
    {kDeletePartBUnwind, &piece<kKept, 0, DestroyComponentPartA.address>, "DeletePartADerivedB unwind"},
    {kLarge.handler, &frame_handler_entry<kLarge.record>, "DestroyComponentLarge frame handler"},
    {kLargeList, &piece<kKept, -20, DestroyComponentCPart.address>, "DestroyComponentLarge unwind"},
    {kLargeBaseExt, &piece<kKept, -152, DestroyComponentPartB.address>, "DestroyComponentLarge unwind"},
    {kWide.handler, &frame_handler_entry<kWide.record>, "DestroyComponentWide frame handler"},
    {kWideList, &piece<kKeptWide, 128, DestroyComponentDPart.address>, "DestroyComponentWide unwind"},
    {kWideSubPiece, &piece<kKeptWide, 0, DestroyWideSubPart.address>, "DestroyComponentWide unwind"},
    {kWideTransformBase, &piece<kKeptWide, 112, DestroyComponentPartC.address>, "DestroyComponentWide unwind"},
    {kWideFirstBase, &piece<kKeptWide, 0, DoNothing.address>, "DestroyComponentWide unwind"},
};

// A complete-object destructor: the base destructor's one piece, then the
// InterfaceRoot at its complete-object place.
void destroy_whole(GuestContext& ctx, uint32_t self, uint32_t handler, uint32_t piece_entry, uint32_t root) {
  // The same entries serve normal destruction and unwinding, so each piece is described once, by
  // its offset and target in kEntries.
  destroy_in_pieces(ctx, self, kKept, handler, {piece_entry});
  // The InterfaceRoot is shared as a virtual base, so only the destructor of a complete object
  // resets it. The part destructors leave it alone, or it would be torn down once for each part.
  ctx.write32(self + root, kInterfaceRootTable);
}

// The deleting twins of the interface-shaped destructors, entered at the
// InterfaceRoot of an object built alone.
uint32_t delete_shaped(GuestContext& ctx, uint32_t root, uint32_t flags) {
  // Entered at the root, 8 bytes into the block, so the start has to be worked out before freeing:
  // root 0x1008 gives 0x1000. Passing the root itself to OperatorDelete would hand it an address
  // that was never allocated.
  ctx.write32(root, kInterfaceRootTable);
  const uint32_t start = root - kShapedRoot;
  if (flags & 1) OperatorDelete(ctx, start);
  return start;
}

// Unlike delete_shaped, this is entered at the start of the block, so self goes to OperatorDelete
// unchanged.
uint32_t delete_part_a_derived(GuestContext& ctx, uint32_t self, uint32_t flags, uint32_t handler, uint32_t unwind) {
  destroy_in_pieces(ctx, self, kKept, handler, {unwind});
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

}  // namespace

// Entered at the InterfaceRoot, 72 bytes into the common part, hence the negative piece offsets.
// They reach the same places as in DestroyWholeComponentCommon: 72 - 20 = 52, 72 - 24 = 48 and 72
// - 64 = 8. A layout change has to be made in both sets.
GUEST_BODY(ReleaseComponentChildren)(GuestContext& ctx, uint32_t self) {
  destroy_in_pieces(ctx, self, kKeptFar, kRelease.handler, {kReleaseHandle, kReleaseBaseExt, kReleaseFirstBase});
}

// Its single piece, the named list, starts at self itself. Callers must therefore pass the address
// of the list, which lies 40 bytes into the part when that is built alone.
GUEST_BODY(DestroyComponentPartB)(GuestContext& ctx, uint32_t self) {
  destroy_in_pieces(ctx, self, kKept, kPartB.handler, {kPartBNamedList});
}

// Steps back 68 bytes to reach part B. This agrees with DestroyWholeComponentTransformBase, whose
// root is at 108 and whose part B is at 40: 108 - 68 = 40.
GUEST_BODY(DestroyComponentPartC)(GuestContext& ctx, uint32_t self) {
  destroy_in_pieces(ctx, self, kKept, kPartC.handler, {kPartCPartB});
}

// Has nothing of its own to release; it hands the same address on to DestroyComponentPartA.
GUEST_BODY(DestroyWideSubPart)(GuestContext& ctx, uint32_t self) {
  destroy_in_pieces(ctx, self, kKept, kWideSub.handler, {kWideSubPartA});
}

// Both pieces lie below the entry address, at -20 and -152, so self must be the inner address and
// not the start of the object.
GUEST_BODY(DestroyComponentLarge)(GuestContext& ctx, uint32_t self) {
  destroy_in_pieces(ctx, self, kKept, kLarge.handler, {kLargeList, kLargeBaseExt});
}

// The kept offset has to match the one the wide unwind entries are built with, because they read
// self from that frame slot. With kKept they would pick up a different word. The first base is
// listed last, after the parts that sit on it.
GUEST_BODY(DestroyComponentWide)(GuestContext& ctx, uint32_t self) {
  destroy_in_pieces(ctx, self, kKeptWide, kWide.handler, {kWideList, kWideSubPiece, kWideTransformBase, kWideFirstBase});
}

// Works from the start of the object, so its offsets are positive. It does not go through
// destroy_whole, because that helper takes one piece and uses kKept, while this one has three
// pieces and keeps self at kKeptFar.
GUEST_BODY(DestroyWholeComponentCommon)(GuestContext& ctx, uint32_t self) {
  destroy_in_pieces(ctx, self, kKeptFar, kWholeCommon.handler,
                    {kWholeCommonHandle, kWholeCommonBaseExt, kWholeCommonFirstBase});
  ctx.write32(self + kCommonRoot, kInterfaceRootTable);
}

// Passes the inner address at 72 to ReleaseComponentChildren, which takes the common part down
// from there; the root at that same address is reset afterwards.
GUEST_BODY(DestroyWholeSiblingComponentBase)(GuestContext& ctx, uint32_t self) {
  destroy_whole(ctx, self, kWholeSibling.handler, kWholeSiblingRelease, kCommonRoot);
}

GUEST_BODY(DestroyWholeDataComponentBase)(GuestContext& ctx, uint32_t self) {
  destroy_whole(ctx, self, kWholeData.handler, kWholeDataRelease, kCommonRoot);
}

// Here the named list and the root share offset 40. The list must go first, since resetting the
// root overwrites the word at that address.
GUEST_BODY(DestroyWholeComponentBaseExt)(GuestContext& ctx, uint32_t self) {
  destroy_whole(ctx, self, kWholeBaseExt.handler, kWholeBaseExtNamedList, kBaseExtRoot);
}

// The piece offset and the root offset differ in this layout: part B is entered at 40, while the
// root to reset is at 108.
GUEST_BODY(DestroyWholeComponentTransformBase)(GuestContext& ctx, uint32_t self) {
  destroy_whole(ctx, self, kWholeTransform.handler, kWholeTransformPartB, kTransformBaseRoot);
}

// There are no pieces to destroy, so no exception frame is needed and resetting the root is the
// whole job.
GUEST_BODY(DestroyWholeTransformedInterfaceBase)(GuestContext& ctx, uint32_t self) {
  ctx.write32(self + kShapedRoot, kInterfaceRootTable);
}

GUEST_BODY(DeleteComponentCommon)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  // The word just below self holds a displacement that is subtracted to find the real root. With
  // self at 0x2048 and a displacement of 0, the root is 0x2048 and the block starts 72 bytes
  // earlier, at 0x2000.
  const uint32_t root = self - ctx.read32(self - 4);
  // Let go of a node it still drives first: the node would otherwise go on
  // evaluating a deleted component every frame.
  DetachBeforeDeleting(ctx, root - kCommonRoot);
  // Has to follow the detach, which needs the component whole; after this step the handle and the
  // base parts are gone.
  destroy_in_pieces(ctx, root, kKept, kDeleteCommon.handler, {kDeleteCommonRelease});
  ctx.write32(root, kInterfaceRootTable);
  const uint32_t start = root - kCommonRoot;
  if (flags & 1) OperatorDelete(ctx, start);
  return start;
}

// The three entries share one body but stay separate routines, each defined under its own name,
// and each expects self to be the root and not the start of the block.
GUEST_BODY(DeleteInterfaceRootAt8)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_shaped(ctx, self, flags);
}
GUEST_BODY(DeleteInterfaceRootB)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_shaped(ctx, self, flags);
}
GUEST_BODY(DeleteInterfaceRootC)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_shaped(ctx, self, flags);
}

// This and the next routine do the same work and differ only in handler and unwind addresses, so
// each installs the frame data registered for it.
GUEST_BODY(DeletePartADerivedA)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_part_a_derived(ctx, self, flags, kDeletePartA.handler, kDeletePartAUnwind);
}
GUEST_BODY(DeletePartADerivedB)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_part_a_derived(ctx, self, flags, kDeletePartB.handler, kDeletePartBUnwind);
}

}  // namespace game::exe
