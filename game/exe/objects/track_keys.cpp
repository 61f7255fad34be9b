/*
 * Constructs, loads, saves and destroys keyframe keys held in guest memory. One shared body per
 * operation serves six key classes: a KeyClass supplies the table, size and float counts, and a
 * KeyFrames supplies the addresses used for exception unwinding. KEY_CLASS_BODIES wraps the shared
 * bodies as guest routines, while kEntries ties the handler and unwind addresses to host code.
 * Construction climbs from Streamable through TrackKey to the key's own table, and destruction
 * goes back down through the unwind pieces.
 */
#include "exe/objects/track_keys.h"

#include "crt/eh_frame.h"
#include "exe/objects/components.h"
#include "exe/objects/streams.h"
#include "exe/shell/crt_entries.h"

namespace game::exe {

namespace {

// The frames' entries: the key is kept at EBP - 0x10.
constexpr uint32_t kKept = 0x10;
// Field order matters, as the sets below are filled by position. construct_streamable undoes only
// the Streamable base and construct_key the whole TrackKey base, so swapping them would unwind a
// half-built key to the wrong depth.
struct KeyFrames {
  uint32_t construct_handler, construct_streamable, construct_key;  // state 0 and state 1 pieces
  uint32_t destroy_handler, destroy_piece;
  uint32_t delete_handler, delete_piece;
};
constexpr KeyFrames kScalarKeyFrames{0x4a8767, 0x4a871d, 0x4a875e, 0x4adbc7, 0x4adbbe, 0x4adb5a, 0x4adb33};
constexpr KeyFrames kVector3KeyFrames{0x4a964e, 0x4a95eb, 0x4a9645, 0x4addc7, 0x4addbe, 0x4add5a, 0x4add33};
constexpr KeyFrames kQuaternionKeyFrames{0x4aa565, 0x4aa4f8, 0x4aa55c, 0x4adee7, 0x4adede, 0x4ade7a, 0x4ade53};
constexpr KeyFrames kScalarTangentKeyFrames{0x4ab4c1, 0x4ab463, 0x4ab4b8, 0x4ae007, 0x4adffe, 0x4adf9a, 0x4adf73};
constexpr KeyFrames kVector3TangentKeyFrames{0x4ac548, 0x4ac49f, 0x4ac53f, 0x4ae127, 0x4ae11e, 0x4ae0ba, 0x4ae093};
constexpr KeyFrames kQuaternionKeyBFrames{0x4ad792, 0x4ad6cb, 0x4ad789, 0x4ae247, 0x4ae23e, 0x4ae1da, 0x4ae1b3};
// TrackKey's own pieces call DestroyStreamableBase, one level below the DestroyTrackKey that the
// six classes' pieces call.
constexpr uint32_t kTrackKeyDestroyHandler = 0x4adc27, kTrackKeyDestroyPiece = 0x4adc1e;
constexpr uint32_t kTrackKeyDeleteHandler = 0x4adca5, kTrackKeyDeletePiece = 0x4adc7e;

// F must be a constexpr object because its members become template arguments. Record goes to the
// constructor's handler only; the two destructor handlers are instantiated on their own addresses.
// The last entry has no trailing comma, so each use supplies it.
#define KEY_FRAME_ENTRIES(F, Record, Name)                                                                   \
  {F.construct_handler, &frame_handler_entry<Record>, Name " constructor frame handler"},                  \
      {F.construct_streamable, &unwind_call_on_member<kKept, 0, DestroyStreamableBase.address>,            \
       Name " constructor unwind"},                                                                        \
      {F.construct_key, &unwind_call_on_member<kKept, 0, DestroyTrackKey.address>, Name " constructor unwind"}, \
      {F.destroy_handler, &frame_handler_in_image<F.destroy_handler>, Name " destructor frame handler"},   \
      {F.destroy_piece, &unwind_call_on_member<kKept, 0, DestroyTrackKey.address>, Name " destructor unwind"}, \
      {F.delete_handler, &frame_handler_in_image<F.delete_handler>, Name " deleting destructor frame handler"}, \
      {F.delete_piece, &unwind_call_on_member<kKept, 0, DestroyTrackKey.address>, Name " deleting destructor unwind"}

const RoutineRegistrar kEntries[] = {
    KEY_FRAME_ENTRIES(kScalarKeyFrames, 0x4bdb18, "ScalarKey"),
    KEY_FRAME_ENTRIES(kVector3KeyFrames, 0x4bdc60, "Vector3Key"),
    KEY_FRAME_ENTRIES(kQuaternionKeyFrames, 0x4bdda8, "QuaternionKey"),
    KEY_FRAME_ENTRIES(kScalarTangentKeyFrames, 0x4bdef0, "ScalarTangentKey"),
    KEY_FRAME_ENTRIES(kVector3TangentKeyFrames, 0x4be038, "Vector3TangentKey"),
    KEY_FRAME_ENTRIES(kQuaternionKeyBFrames, 0x4be180, "QuaternionKeyB"),
    {kTrackKeyDestroyHandler, &frame_handler_in_image<kTrackKeyDestroyHandler>, "DestroyTrackKey frame handler"},
    {kTrackKeyDestroyPiece, &unwind_call_on_member<kKept, 0, DestroyStreamableBase.address>,
     "DestroyTrackKey unwind"},
    {kTrackKeyDeleteHandler, &frame_handler_in_image<kTrackKeyDeleteHandler>, "DeleteTrackKey frame handler"},
    {kTrackKeyDeletePiece, &unwind_call_on_member<kKept, 0, DestroyStreamableBase.address>,
     "DeleteTrackKey unwind"},
};
#undef KEY_FRAME_ENTRIES

// A destructor's one piece, through its unwind entry as a subroutine.
void destroy_through(GuestContext& ctx, uint32_t self, uint32_t handler, uint32_t piece) {
  // The piece destroys the base, not the whole key. For a ScalarKey it leads to DestroyTrackKey,
  // which comes back here with the piece for DestroyStreamableBase.
  destroy_in_pieces(ctx, self, kKept, handler, {piece});
}

uint32_t construct(GuestContext& ctx, uint32_t self, const KeyClass& k, const KeyFrames& f) {
  EhFrame frame(ctx, EhFrame::Inline{}, f.construct_handler);
  frame.reserve(4);
  // The unwind pieces find the object through this slot, so it has to be filled before the first
  // state is set.
  ctx.write32(frame.local(kKept), self);
  ctx.write32(self, kStreamableTable);
  // From here an unwind has a Streamable to destroy, but not yet a TrackKey.
  frame.state(0);
  ctx.write32(self, kTrackKeyTable);
  frame.state(-1);
  // The TrackKey part is complete, so an unwind now calls DestroyTrackKey, which takes the
  // Streamable part down as well.
  frame.state(1);
  // The two scalar keys store their table first, then zero the time and
  // the floats after it; the others zero their value floats first.
  const auto zero_values = [&] {
    // The count reaches exactly the end of the key: QuaternionKeyB zeroes 12 floats, from +8 to
    // +52, which fills its 56 bytes.
    for (uint32_t i = 0; i < k.zeroed_floats; ++i) ctx.write_f32(self + kKeyValue + 4 * i, 0.0f);
  };
  if (k.table == kScalarKeyClass.table || k.table == kScalarTangentKeyClass.table) {
    ctx.write32(self, k.table);
    ctx.write_f32(self + kKeyTime, 0.0f);
    zero_values();
  } else {
    zero_values();
    ctx.write32(self, k.table);
    ctx.write_f32(self + kKeyTime, 0.0f);
  }
  frame.state(-1);
  return self;
}

double time_of(GuestContext& ctx, uint32_t self) { return ctx.read_f32(self + kKeyTime); }

uint32_t read(GuestContext& ctx, uint32_t self, uint32_t stream, const KeyClass& k) {
  // The version as ReadU16 reads it, but a stream that refuses it has run
  // dry: a key count read from a truncated record must not go on making
  // keys from nothing.
  {
    GuestFrame frame(ctx);
    const uint32_t version = frame.alloc(4);
    // Only version 0 is accepted. On refusal the answer is 0 and the key keeps its former time and
    // values.
    if (stream_read(ctx, stream, version, 2) == 0 || ctx.read16(version) != 0) return 0;
  }
  // The <= takes in the time as float 0. A ScalarKey, with one streamed float, reads +4 and +8;
  // QuaternionKeyB reads +4 to +20 and leaves its floats from +24 on untouched.
  for (uint32_t i = 0; i <= k.streamed_floats; ++i)
    ctx.write_f32(self + kKeyTime + 4 * i, static_cast<float>(ReadFloat(ctx, stream)));
  return 1;
}

uint32_t write(GuestContext& ctx, uint32_t self, uint32_t stream, const KeyClass& k) {
  WriteU16(ctx, stream, 0);
  // The floats go out as raw 32-bit words, so their bits are not converted. The loop must cover
  // the same floats as read, or the next record would start at the wrong place.
  for (uint32_t i = 0; i <= k.streamed_floats; ++i) WriteU32(ctx, stream, ctx.read32(self + kKeyTime + 4 * i));
  return 1;
}

uint32_t delete_key(GuestContext& ctx, uint32_t self, uint32_t flags, const KeyClass& k, const KeyFrames& f) {
  // Bit 1 marks an array of keys. Its element count sits in the word before the first key, where
  // the allocation begins, so self - 4 is what gets freed. This path frees without looking at bit
  // 0.
  if (flags & 2) {
    DestroyArray(ctx, self, k.size, ctx.read_i32(self - 4), k.destructor);
    OperatorDelete(ctx, self - 4);
    return self;
  }
  destroy_through(ctx, self, f.delete_handler, f.delete_piece);
  // With bit 0 clear the key is destroyed in place and its memory stays with the caller.
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

}  // namespace

// kKeyTimeSlot is a byte offset into the table: slot 5 times 4 bytes gives 20.
double key_time(GuestContext& ctx, uint32_t key) { return call_virtual<double(uint32_t)>(ctx, key, kKeyTimeSlot); }

// Name is pasted into k##Name##Frames, so a new class needs a frame set of exactly that name.
// Destroy and Delete use different handler and piece addresses even though both end in
// DestroyTrackKey.
#define KEY_CLASS_BODIES(Name, Class)                                                                         \
  GUEST_BODY(Construct##Name)(GuestContext & ctx, uint32_t self) {                                            \
    return construct(ctx, self, Class, k##Name##Frames);                                                      \
  }                                                                                                           \
  GUEST_BODY(Get##Name##Time)(GuestContext & ctx, uint32_t self) { return time_of(ctx, self); }               \
  GUEST_BODY(Read##Name)(GuestContext & ctx, uint32_t self, uint32_t stream) {                                \
    return read(ctx, self, stream, Class);                                                                    \
  }                                                                                                           \
  GUEST_BODY(Write##Name)(GuestContext & ctx, uint32_t self, uint32_t stream) {                               \
    return write(ctx, self, stream, Class);                                                                   \
  }                                                                                                           \
  GUEST_BODY(Destroy##Name)(GuestContext & ctx, uint32_t self) {                                              \
    destroy_through(ctx, self, k##Name##Frames.destroy_handler, k##Name##Frames.destroy_piece);               \
  }                                                                                                           \
  GUEST_BODY(Delete##Name)(GuestContext & ctx, uint32_t self, uint32_t flags) {                               \
    return delete_key(ctx, self, flags, Class, k##Name##Frames);                                              \
  }

KEY_CLASS_BODIES(ScalarKey, kScalarKeyClass)
KEY_CLASS_BODIES(Vector3Key, kVector3KeyClass)
KEY_CLASS_BODIES(QuaternionKey, kQuaternionKeyClass)
KEY_CLASS_BODIES(ScalarTangentKey, kScalarTangentKeyClass)
KEY_CLASS_BODIES(Vector3TangentKey, kVector3TangentKeyClass)
KEY_CLASS_BODIES(QuaternionKeyB, kQuaternionKeyBClass)
#undef KEY_CLASS_BODIES

GUEST_BODY(DestroyTrackKey)(GuestContext& ctx, uint32_t self) {
  destroy_through(ctx, self, kTrackKeyDestroyHandler, kTrackKeyDestroyPiece);
}

GUEST_BODY(DeleteTrackKey)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  destroy_through(ctx, self, kTrackKeyDeleteHandler, kTrackKeyDeletePiece);
  // Only bit 0 is examined here; there is no array form as in delete_key.
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

}  // namespace game::exe
