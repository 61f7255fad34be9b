/*
 * Creates stream objects, keys and key tracks in guest memory and loads them from a stream, with
 * one shared body driven by a small record per class. The body allocates, constructs, then calls
 * the object's virtual read; if that returns 0 the object is deleted and the factory returns 0. On
 * success the caller gets the Streamable part, which for classes with a virtual base is looked up
 * rather than taken as the object's start. The last two routines take apart a descriptor base that
 * owns nothing but its table pointer.
 */
#include "exe/objects/factories.h"

#include "crt/eh_frame.h"
#include "exe/objects/collections.h"
#include "exe/objects/key_tracks.h"
#include "exe/objects/object_groups.h"
#include "exe/objects/library_classes_decl.h"
#include "exe/objects/streams.h"
#include "exe/shell/crt_entries.h"

namespace game::exe {

namespace {

struct Factory {
  // Bytes requested from OperatorNew; it has to cover all that the constructor writes, virtual
  // base included.
  uint32_t size;
  // Guest address, called with the new block as its object.
  uint32_t constructor;
  bool virtual_base;  // Streamable is a virtual base: the constructor takes the most-derived flag
  // The frame handler stub put into the exception frame; it needs an entry of its own in kEntries.
  uint32_t handler;
};

// The flag has to agree with the constructor's parameters: true passes a second argument and makes
// every later virtual call go through streamable_part, false uses the object's start for both.
constexpr Factory kStreamObjectA{kStreamObjectASize, ConstructStreamObjectA.address, false, 0x487e07};
constexpr Factory kStreamObjectB{kStreamObjectBSize, ConstructStreamObjectB.address, false, 0x487ef7};
constexpr Factory kObjectGroupC{104, ConstructObjectGroupC.address, true, 0x488037};
constexpr Factory kStreamObjectD{64, ConstructStreamObjectD.address, true, 0x488177};
constexpr Factory kStreamObjectE{76, ConstructStreamObjectE.address, true, 0x4882b7};
constexpr Factory kKeyTrackA{132, ConstructKeyTrackA.address, true, 0x4883fa};
constexpr Factory kScalarKey{12, ConstructScalarKey.address, false, 0x4884e7};
constexpr Factory kKeyTrackB{132, ConstructKeyTrackB.address, true, 0x48862a};
constexpr Factory kVector3Key{20, ConstructVector3Key.address, false, 0x488717};
constexpr Factory kKeyTrackC{132, ConstructKeyTrackC.address, true, 0x48885a};
constexpr Factory kQuaternionKey{24, ConstructQuaternionKey.address, false, 0x488947};
constexpr Factory kKeyTrackD{132, ConstructKeyTrackD.address, true, 0x488b8a};
// The constructor's name differs from the record's here and for kMatrix3Key; the address is what
// create calls, and the size belongs to that constructor.
constexpr Factory kVector3KeyB{20, ConstructScalarTangentKey.address, false, 0x488d77};
constexpr Factory kKeyTrackE{132, ConstructKeyTrackE.address, true, 0x488fba};
constexpr Factory kMatrix3Key{44, ConstructVector3TangentKey.address, false, 0x4891a7};
constexpr Factory kKeyTrackF{132, ConstructKeyTrackF.address, true, 0x4893ea};
constexpr Factory kQuaternionKeyB{56, ConstructQuaternionKeyB.address, false, 0x4895f7};

// The factory's locals (distances below EBP).
constexpr uint32_t kObject = 0x10, kBlock = 0x14, kConstructed = 0x18, kCopyA = 0x1c, kCopyB = 0x20;
constexpr uint32_t kDescriptor = 0x24;

// Every factory needs two entries, its frame handler and the unwind that frees the block. The
// unwind lies 13 bytes before the handler: 0x487dfa and 0x487e07 for the first.
const RoutineRegistrar kEntries[] = {
    {0x487e07, &frame_handler_entry<0x4b9358>, "CreateStreamObjectA frame handler"},
    {0x487ef7, &frame_handler_entry<0x4b9380>, "CreateStreamObjectB frame handler"},
    {0x488037, &frame_handler_entry<0x4b93a8>, "CreateObjectGroupC frame handler"},
    {0x488177, &frame_handler_entry<0x4b93d0>, "CreateStreamObjectD frame handler"},
    {0x4882b7, &frame_handler_entry<0x4b93f8>, "CreateStreamObjectE frame handler"},
    {0x4883fa, &frame_handler_entry<0x4b9420>, "CreateKeyTrackA frame handler"},
    {0x4884e7, &frame_handler_entry<0x4b9448>, "CreateScalarKey frame handler"},
    {0x48862a, &frame_handler_entry<0x4b9470>, "CreateKeyTrackB frame handler"},
    {0x488717, &frame_handler_entry<0x4b9498>, "CreateVector3Key frame handler"},
    {0x48885a, &frame_handler_entry<0x4b94c0>, "CreateKeyTrackC frame handler"},
    {0x488947, &frame_handler_entry<0x4b94e8>, "CreateQuaternionKey frame handler"},
    {0x487dfa, &unwind_delete_kept<kBlock>, "CreateStreamObjectA unwind"},
    {0x487eea, &unwind_delete_kept<kBlock>, "CreateStreamObjectB unwind"},
    {0x48802a, &unwind_delete_kept<kBlock>, "CreateObjectGroupC unwind"},
    {0x48816a, &unwind_delete_kept<kBlock>, "CreateStreamObjectD unwind"},
    {0x4882aa, &unwind_delete_kept<kBlock>, "CreateStreamObjectE unwind"},
    {0x4883ed, &unwind_delete_kept<kBlock>, "CreateKeyTrackA unwind"},
    {0x4884da, &unwind_delete_kept<kBlock>, "CreateScalarKey unwind"},
    {0x48861d, &unwind_delete_kept<kBlock>, "CreateKeyTrackB unwind"},
    {0x48870a, &unwind_delete_kept<kBlock>, "CreateVector3Key unwind"},
    {0x48884d, &unwind_delete_kept<kBlock>, "CreateKeyTrackC unwind"},
    {0x48893a, &unwind_delete_kept<kBlock>, "CreateQuaternionKey unwind"},
    {0x488b8a, &frame_handler_entry<0x4b9550>, "CreateKeyTrackD frame handler"},
    {0x488d77, &frame_handler_entry<0x4b95b8>, "CreateVector3KeyB frame handler"},
    {0x488fba, &frame_handler_entry<0x4b9620>, "CreateKeyTrackE frame handler"},
    {0x4891a7, &frame_handler_entry<0x4b9688>, "CreateMatrix3Key frame handler"},
    {0x4893ea, &frame_handler_entry<0x4b96f0>, "CreateKeyTrackF frame handler"},
    {0x4895f7, &frame_handler_entry<0x4b9758>, "CreateQuaternionKeyB frame handler"},
    {0x488b7d, &unwind_delete_kept<kBlock>, "CreateKeyTrackD unwind"},
    {0x488d6a, &unwind_delete_kept<kBlock>, "CreateVector3KeyB unwind"},
    {0x488fad, &unwind_delete_kept<kBlock>, "CreateKeyTrackE unwind"},
    {0x48919a, &unwind_delete_kept<kBlock>, "CreateMatrix3Key unwind"},
    {0x4893dd, &unwind_delete_kept<kBlock>, "CreateKeyTrackF unwind"},
    {0x4895ea, &unwind_delete_kept<kBlock>, "CreateQuaternionKeyB unwind"},
};

// The common factory body. For kKeyTrackA it asks for 132 bytes, calls the constructor with the
// block and 1, reads from the stream and returns the Streamable part. The descriptor is only kept
// in the frame; what gets built depends on f alone.
uint32_t create(GuestContext& ctx, const Factory& f, uint32_t descriptor, uint32_t stream) {
  EhFrame frame(ctx, EhFrame::Inline{}, f.handler);
  // Below the 12 bytes of the exception frame, 24 more reach down to EBP-36, the lowest local.
  frame.reserve(24);
  ctx.write32(frame.local(kDescriptor), descriptor);
  const uint32_t block = OperatorNew(ctx, f.size);
  // Stored before state 0 is set, because the unwind entry takes the block to free from this word.
  ctx.write32(frame.local(kBlock), block);
  frame.state(0);
  uint32_t object = 0;
  // A failed allocation skips the constructor, and the zero object then passes through to a zero
  // result.
  if (block != 0)
    object = f.virtual_base ? call_guest<Thiscall, uint32_t(uint32_t, uint32_t)>(ctx, f.constructor, block, 1u)
                            : call_guest<Thiscall, uint32_t(uint32_t)>(ctx, f.constructor, block);
  ctx.write32(frame.local(kConstructed), object);
  // Construction is over, so this frame no longer frees the block; from now on the object's own
  // deleting destructor releases it.
  frame.state(-1);
  ctx.write32(frame.local(kObject), object);
  // The lookup starts from the object itself, so it is used only on a non-zero address; both uses
  // below are guarded by such a test.
  auto part = [&](uint32_t o) { return f.virtual_base ? streamable_part(ctx, o) : o; };
  // The test for zero has to come first, as the virtual call reads the object's table. A read
  // result of 0 means failure, anything else success.
  if (object != 0 &&
      call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, part(object), kStreamableRead, stream) == 0) {
    ctx.write32(frame.local(kCopyB), object);
    ctx.write32(frame.local(kCopyA), object);
    // The flag 1 asks the deleting destructor to free the storage as well, so nothing remains of a
    // half-read object.
    call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, part(object), kStreamableDelete, 1u);
    // Clearing this word turns the failure into a zero result, since the return value is read back
    // from it.
    ctx.write32(frame.local(kObject), 0);
  }
  const uint32_t result = ctx.read32(frame.local(kObject));
  // Zero is returned as it is; passing it to part would start a lookup at address 0.
  return result == 0 ? 0 : part(result);
}

}  // namespace

// This and the factories below differ only in the record they pass. The result is 0 or an object
// already filled from the stream, which is then the caller's to delete.
GUEST_BODY(CreateStreamObjectA)(GuestContext& ctx, uint32_t descriptor, uint32_t stream) {
  return create(ctx, kStreamObjectA, descriptor, stream);
}
GUEST_BODY(CreateStreamObjectB)(GuestContext& ctx, uint32_t descriptor, uint32_t stream) {
  return create(ctx, kStreamObjectB, descriptor, stream);
}
GUEST_BODY(CreateObjectGroupC)(GuestContext& ctx, uint32_t descriptor, uint32_t stream) {
  return create(ctx, kObjectGroupC, descriptor, stream);
}
GUEST_BODY(CreateStreamObjectD)(GuestContext& ctx, uint32_t descriptor, uint32_t stream) {
  return create(ctx, kStreamObjectD, descriptor, stream);
}
GUEST_BODY(CreateStreamObjectE)(GuestContext& ctx, uint32_t descriptor, uint32_t stream) {
  return create(ctx, kStreamObjectE, descriptor, stream);
}
GUEST_BODY(CreateKeyTrackA)(GuestContext& ctx, uint32_t descriptor, uint32_t stream) {
  return create(ctx, kKeyTrackA, descriptor, stream);
}
GUEST_BODY(CreateScalarKey)(GuestContext& ctx, uint32_t descriptor, uint32_t stream) {
  return create(ctx, kScalarKey, descriptor, stream);
}
GUEST_BODY(CreateKeyTrackB)(GuestContext& ctx, uint32_t descriptor, uint32_t stream) {
  return create(ctx, kKeyTrackB, descriptor, stream);
}
GUEST_BODY(CreateVector3Key)(GuestContext& ctx, uint32_t descriptor, uint32_t stream) {
  return create(ctx, kVector3Key, descriptor, stream);
}
GUEST_BODY(CreateKeyTrackC)(GuestContext& ctx, uint32_t descriptor, uint32_t stream) {
  return create(ctx, kKeyTrackC, descriptor, stream);
}
GUEST_BODY(CreateQuaternionKey)(GuestContext& ctx, uint32_t descriptor, uint32_t stream) {
  return create(ctx, kQuaternionKey, descriptor, stream);
}

GUEST_BODY(CreateKeyTrackD)(GuestContext& ctx, uint32_t descriptor, uint32_t stream) {
  return create(ctx, kKeyTrackD, descriptor, stream);
}
GUEST_BODY(CreateVector3KeyB)(GuestContext& ctx, uint32_t descriptor, uint32_t stream) {
  return create(ctx, kVector3KeyB, descriptor, stream);
}
GUEST_BODY(CreateKeyTrackE)(GuestContext& ctx, uint32_t descriptor, uint32_t stream) {
  return create(ctx, kKeyTrackE, descriptor, stream);
}
GUEST_BODY(CreateMatrix3Key)(GuestContext& ctx, uint32_t descriptor, uint32_t stream) {
  return create(ctx, kMatrix3Key, descriptor, stream);
}
GUEST_BODY(CreateKeyTrackF)(GuestContext& ctx, uint32_t descriptor, uint32_t stream) {
  return create(ctx, kKeyTrackF, descriptor, stream);
}
GUEST_BODY(CreateQuaternionKeyB)(GuestContext& ctx, uint32_t descriptor, uint32_t stream) {
  return create(ctx, kQuaternionKeyB, descriptor, stream);
}

// Putting back the base's table is the whole destruction; the base has no members to release here.
GUEST_BODY(DestroyDescriptorBaseC)(GuestContext& ctx, uint32_t self) { ctx.write32(self, kDescriptorBaseCTable); }

// Does the same and then, if bit 0 of flags is set, frees the storage. Flags of 0 leave the memory
// to its owner, as for a static or an embedded object.
GUEST_BODY(DeleteDescriptorBaseC)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  ctx.write32(self, kDescriptorBaseCTable);
  if (flags & 1) OperatorDelete(ctx, self);
  // Returned even when the storage has just been freed, so it serves as an address only.
  return self;
}

}  // namespace game::exe
