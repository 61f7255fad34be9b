#include "exe/objects/track_keys.h"

#include "exe/objects/streams.h"
#include "exe/shell/crt_entries.h"

namespace game::exe {

namespace {

uint32_t construct(GuestContext& ctx, uint32_t self, const KeyClass& k) {
  ctx.write32(self, kStreamableTable);
  ctx.write32(self, kTrackKeyTable);
  if (k.zeroed_floats == 1) {
    // The scalar key stores its table first, then zeroes time and value.
    ctx.write32(self, k.table);
    ctx.write_f32(self + kKeyTime, 0.0f);
    ctx.write_f32(self + kKeyValue, 0.0f);
    return self;
  }
  for (uint32_t i = 0; i < k.zeroed_floats; ++i) ctx.write_f32(self + kKeyValue + 4 * i, 0.0f);
  ctx.write32(self, k.table);
  ctx.write_f32(self + kKeyTime, 0.0f);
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
    if (stream_read(ctx, stream, version, 2) == 0 || ctx.read16(version) != 0) return 0;
  }
  for (uint32_t i = 0; i <= k.streamed_floats; ++i)
    ctx.write_f32(self + kKeyTime + 4 * i, static_cast<float>(ReadFloat(ctx, stream)));
  return 1;
}

uint32_t write(GuestContext& ctx, uint32_t self, uint32_t stream, const KeyClass& k) {
  WriteU16(ctx, stream, 0);
  for (uint32_t i = 0; i <= k.streamed_floats; ++i) WriteU32(ctx, stream, ctx.read32(self + kKeyTime + 4 * i));
  return 1;
}

uint32_t delete_key(GuestContext& ctx, uint32_t self, uint32_t flags, const KeyClass& k) {
  if (flags & 2) {
    DestroyArray(ctx, self, k.size, ctx.read_i32(self - 4), k.destructor);
    OperatorDelete(ctx, self - 4);
    return self;
  }
  DestroyTrackKey(ctx, self);
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

}  // namespace

double key_time(GuestContext& ctx, uint32_t key) { return call_virtual<double(uint32_t)>(ctx, key, kKeyTimeSlot); }

#define KEY_CLASS_BODIES(Name, Class)                                                                         \
  GUEST_BODY(Construct##Name)(GuestContext & ctx, uint32_t self) { return construct(ctx, self, Class); }      \
  GUEST_BODY(Get##Name##Time)(GuestContext & ctx, uint32_t self) { return time_of(ctx, self); }               \
  GUEST_BODY(Read##Name)(GuestContext & ctx, uint32_t self, uint32_t stream) {                                \
    return read(ctx, self, stream, Class);                                                                    \
  }                                                                                                           \
  GUEST_BODY(Write##Name)(GuestContext & ctx, uint32_t self, uint32_t stream) {                               \
    return write(ctx, self, stream, Class);                                                                   \
  }                                                                                                           \
  GUEST_BODY(Destroy##Name)(GuestContext & ctx, uint32_t self) { DestroyTrackKey(ctx, self); }                \
  GUEST_BODY(Delete##Name)(GuestContext & ctx, uint32_t self, uint32_t flags) {                               \
    return delete_key(ctx, self, flags, Class);                                                               \
  }

KEY_CLASS_BODIES(ScalarKey, kScalarKeyClass)
KEY_CLASS_BODIES(Vector3Key, kVector3KeyClass)
KEY_CLASS_BODIES(QuaternionKey, kQuaternionKeyClass)
KEY_CLASS_BODIES(ScalarTangentKey, kScalarTangentKeyClass)
KEY_CLASS_BODIES(Vector3TangentKey, kVector3TangentKeyClass)
KEY_CLASS_BODIES(QuaternionKeyB, kQuaternionKeyBClass)
#undef KEY_CLASS_BODIES

GUEST_BODY(DestroyTrackKey)(GuestContext& ctx, uint32_t self) { DestroyStreamableBase(ctx, self); }

GUEST_BODY(DeleteTrackKey)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  DestroyStreamableBase(ctx, self);
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

}  // namespace game::exe
