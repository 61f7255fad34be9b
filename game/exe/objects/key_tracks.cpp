#include "exe/objects/key_tracks.h"

#include "exe/common/toolkit_imports.h"
#include "exe/objects/animation_helpers.h"
#include "exe/objects/callbacks.h"
#include "exe/objects/collections.h"
#include "exe/objects/key_evaluation.h"
#include "exe/objects/lists.h"
#include "exe/objects/registry.h"
#include "exe/objects/streamables.h"
#include "exe/objects/streams.h"
#include "exe/shell/crt_entries.h"

namespace game::exe {

namespace tk = toolkit;

namespace {

constexpr uint32_t kNodeElement = tk::kCellElement;

int32_t vb_entry(const GuestContext& ctx, uint32_t object) { return ctx.read_i32(ctx.read32(object + 4) + 4); }

void append_word(GuestContext& ctx, uint32_t list, uint32_t word) {
  const uint32_t node = OperatorNew(ctx, tk::kCellSize);
  tk::construct_cell(ctx, node);
  ctx.write32(node + kNodeElement, word);
  tk::append_cell(ctx, list, node);
}

// A key array of `count` keys: the block's first word the count, then the
// keys built by their constructor; key 0's address, or 0. A count above
// kMaxTrackKeys is refused before anything is allocated: a damaged count
// would otherwise have its size wrap in 32 bits (and the keys built past a
// too small block) or take the whole heap before the first key is read.
uint32_t new_key_array(GuestContext& ctx, const KeyClass& k, uint32_t count) {
  if (count > kMaxTrackKeys) return 0;
  const uint32_t block = OperatorNew(ctx, count * k.size + 4);
  if (block == 0) return 0;
  ctx.write32(block, count);
  ConstructArray(ctx, block + 4, k.size, static_cast<int32_t>(count), k.constructor, k.destructor);
  return block + 4;
}

// The key's data words, +4 up to its size - 4.
void copy_key_words(GuestContext& ctx, const KeyClass& k, uint32_t to, uint32_t from) {
  for (uint32_t at = 4; at < k.size; at += 4) ctx.write32(to + at, ctx.read32(from + at));
}

// ---- the class routines ----

// With no frame of its own, as ConstructStreamableObject says why.
uint32_t construct_track(GuestContext& ctx, uint32_t self, uint32_t most_derived, const TrackClass& t) {
  if (most_derived != 0) {
    ctx.write32(self + 4, t.vb_table);
    ctx.write32(self + kTrackStreamable, kStreamableTable);
  }
  ConstructKeyTrackBase(ctx, self, 0);
  tk::construct_list(ctx, self + kTrackNamedValues);
  ctx.write32(self + kTrackNamedValues, kNamedValueListTable);
  tk::construct_list(ctx, self + kTrackKeyObjects);
  ctx.write32(self + kTrackKeyObjects, kTrackWordListTable);
  const uint32_t streamable = streamable_part(ctx, self);
  ctx.write32(self, kKeyTrackLevelTable);
  ctx.write32(streamable, kKeyTrackLevelStreamableTable);
  ctx.write32(streamable - 4, 0);
  ctx.write32(self, t.table);
  ctx.write32(streamable, t.streamable_table);
  ctx.write32(streamable - 4, static_cast<uint32_t>(vb_entry(ctx, self) - 124));
  ctx.write32(self + kTrackKeyCount, 0);
  ctx.write32(self + kTrackKeys, 0);
  tk::slot_call<uint32_t>(ctx, tk::kAssignStringTextSlot, self + kObjectClassName, t.class_text);
  return self;
}

void destroy_track(GuestContext& ctx, uint32_t self, const TrackClass& t) {
  const uint32_t track = self - kTrackStreamable;
  ctx.write32(track, t.table);
  ctx.write32(self, t.streamable_table);
  ctx.write32(self - 4, static_cast<uint32_t>(vb_entry(ctx, track) - 124));
  const uint32_t keys = ctx.read32(track + kTrackKeys);
  if (keys != 0) call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, keys, 0, 3u);
  DestroyKeyTrackPart(ctx, self - 8);
}

uint32_t delete_track(GuestContext& ctx, uint32_t self, uint32_t flags, uint32_t destructor) {
  self -= ctx.read32(self - 4);
  call_guest<Thiscall, void(uint32_t)>(ctx, destructor, self);
  ctx.write32(self, kStreamableTable);
  if (flags & 1) OperatorDelete(ctx, self - kTrackStreamable);
  return self - kTrackStreamable;
}

// The key reads keep no unwind frame: the array block a throwing key
// constructor would leave, and the two name strings, are only freed by it
// after a throw, and a throw ends the run (see DeleteStreamableObject).
uint32_t set_keys_from_list(GuestContext& ctx, uint32_t self, uint32_t list, const TrackClass& t) {
  const uint32_t count = tk::list_count(ctx, list);
  ctx.write32(self + kTrackKeyCount, count);
  if (count == 0) return 1;
  const uint32_t keys = new_key_array(ctx, t.key, count);
  ctx.write32(self + kTrackKeys, keys);
  if (keys == 0) return 0;
  uint32_t at = keys;
  while (tk::list_is_empty(ctx, list) == 0) {
    const uint32_t object = tk::first_element(ctx, list);
    // Only keys of the track's own class can be copied: another class's
    // words are not this key's fields (a smaller key would be read past its
    // end), and a null element has no words at all; the game's code copies
    // either. The read then fails; what is left stays in the list, which
    // the track's destructor empties.
    if (object == 0 || DynamicCast(ctx, object, 0, kTrackKeyType, t.key.type, 0) == 0) return 0;
    copy_key_words(ctx, t.key, at, object);
    call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, object, 0, 1u);
    tk::remove_first_cell(ctx, list);
    at += t.key.size;
  }
  return 1;
}

// Version 1's keys: the class name, then `count` key records of it.
uint32_t read_keys(GuestContext& ctx, uint32_t track, uint32_t stream, uint32_t count, const TrackClass& t) {
  GuestFrame frame(ctx);
  const uint32_t name = frame.alloc(tk::kStringSize), expected = frame.alloc(tk::kStringSize);
  ReadString(ctx, name, stream);
  tk::construct_string(ctx, expected, t.key.name_text);
  const int32_t differ = tk::compare_string(ctx, name, expected);
  tk::destroy_string(ctx, expected);
  uint32_t result = 0;
  if (differ == 0) {
    const uint32_t keys = new_key_array(ctx, t.key, count);
    ctx.write32(track + kTrackKeys, keys);
    if (keys != 0) {
      uint32_t i = 0;
      for (; i < count; ++i) {
        const uint32_t key =
            cast_read_object(ctx, CreateObjectByName(ctx, stream, name), kStreamableType, t.key.type);
        if (key == 0) break;
        copy_key_words(ctx, t.key, keys + i * t.key.size, key);
        call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, key, 0, 1u);
      }
      result = i == count ? 1 : 0;
    }
  }
  tk::destroy_string(ctx, name);
  return result;
}

uint32_t read_track(GuestContext& ctx, uint32_t self, uint32_t stream, const TrackClass& t, uint32_t set_keys) {
  self -= ctx.read32(self - 4);
  const uint32_t track = self - kTrackStreamable;
  const uint32_t version = ReadU16(ctx, stream) & 0xFFFF;
  if (version == 0) {
    if (ReadCompositeObject(ctx, self - 8, stream) == 0) return 0;
    if (call_guest<Thiscall, uint32_t(uint32_t, uint32_t)>(ctx, set_keys, track, track + kTrackKeyObjects) == 0)
      return 0;
  } else if (version == 1) {
    const uint32_t count = ReadU32(ctx, stream);
    ctx.write32(track + kTrackKeyCount, count);
    if (count != 0 && read_keys(ctx, track, stream, count, t) == 0) return 0;
    if (ReadCompositeObject(ctx, self - 8, stream) == 0) return 0;
  } else {
    return 0;
  }
  if (t.squad) ComputeTrackFControlQuaternions(ctx, track);
  return 1;
}

uint32_t write_track(GuestContext& ctx, uint32_t self, uint32_t stream, const TrackClass& t) {
  self -= ctx.read32(self - 4);
  const uint32_t track = self - kTrackStreamable;
  WriteU16(ctx, stream, 1);
  const uint32_t count = ctx.read32(track + kTrackKeyCount), keys = ctx.read32(track + kTrackKeys);
  WriteU32(ctx, stream, count);
  // A count without an array (its block was refused) has no keys to write:
  // the game's code would call the first key's table at guest address 0.
  if (keys != 0)
    for (uint32_t i = 0; i < count; ++i)
      call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, keys + i * t.key.size, i == 0 ? kStreamableWriteObject : kStreamableWrite,
                                       stream);
  return WriteCompositeObject(ctx, self - 8, stream);
}

uint32_t bind_track(GuestContext& ctx, uint32_t self, uint32_t track, uint32_t group, const TrackClass& t) {
  GuestFrame frame(ctx);
  const uint32_t handle = frame.alloc(4), copy = frame.alloc(4);
  ctx.write32(handle, track);
  RefHandleAssign(ctx, copy, handle);
  ComponentBind(ctx, self, ctx.read32(copy), group);
  const uint32_t bound = ctx.read32(self + kBindSource);
  // Without a track, or with a track of another class, the instance holds
  // no keys: the game's code would ask a null track for its keys, and step
  // another class's keys with this class's size, off their fields and past
  // the array's end.
  const uint32_t keys =
      bound != 0 && ctx.read32(bound) == t.table ? call_virtual<uint32_t(uint32_t)>(ctx, bound, 20) : 0u;
  ctx.write32(self + kInstanceNextKey, keys);
  ctx.write32(self + kInstancePrevKey, keys);
  RefHandleRelease(ctx, handle);
  return 1;
}

void find_keys(GuestContext& ctx, uint32_t self, const TrackClass& t) {
  const uint32_t instance = self - kInstanceValueInterface;
  uint32_t prev = ctx.read32(instance + kInstancePrevKey), next = ctx.read32(instance + kInstanceNextKey);
  const uint32_t track = ctx.read32(instance + kBindSource);
  // An instance bound to no track, or to one without keys, has no pair to
  // move: the game's walk would read key times through null pointers.
  if (prev == 0 || next == 0 || track == 0) return;
  const uint32_t count = ctx.read32(track + kTrackKeyCount), first = ctx.read32(track + kTrackKeys);
  if (count == 0 || first == 0) return;
  const uint32_t size = t.key.size, last = first + (count - 1) * size;
  float now = 0.0f;
  // An owner that is no playback component has no time to move the pair to.
  if (!instance_owner_time(ctx, instance, now)) return;
  // The walks stop at the array's ends: a time before the first key or
  // after the last one (or NaN, which never ends a forward walk) leaves the
  // pair on the first or last two keys.
  if (key_time(ctx, prev) > now) {
    while (prev != first && key_time(ctx, prev) > now) prev -= size;
    next = prev != last ? prev + size : prev;
  } else if (!(key_time(ctx, next) >= now)) {
    while (next != last && !(key_time(ctx, next) >= now)) next += size;
    prev = next != first ? next - size : next;
  } else {
    return;
  }
  ctx.write32(instance + kInstancePrevKey, prev);
  ctx.write32(instance + kInstanceNextKey, next);
}

}  // namespace

// ---- the KeyTrack level ----

GUEST_BODY(ReadCompositeObject)(GuestContext& ctx, uint32_t self, uint32_t stream) {
  const uint32_t track = self - kKeyTrackLevelStreamable;
  const uint32_t version = ReadU16(ctx, stream) & 0xFFFF;
  if (version > 3) return 0;
  if (version < 3) {
    const uint32_t objects = ReadU32(ctx, stream);
    if (version == 0) {
      for (uint32_t i = 0; i < objects; ++i) {
        const uint32_t key = cast_read_object(ctx, ReadObject(ctx, stream), kStreamableType, kTrackKeyType);
        if (key == 0) return 0;
        append_word(ctx, track + kTrackKeyObjects, key);
      }
    } else if (objects != 0) {
      GuestFrame frame(ctx);
      const uint32_t name = frame.alloc(tk::kStringSize);
      ReadString(ctx, name, stream);
      for (uint32_t i = 0; i < objects; ++i) {
        const uint32_t key =
            cast_read_object(ctx, CreateObjectByName(ctx, stream, name), kStreamableType, kTrackKeyType);
        if (key == 0) {
          tk::destroy_string(ctx, name);
          return 0;
        }
        append_word(ctx, track + kTrackKeyObjects, key);
      }
      tk::destroy_string(ctx, name);
    }
    if (version < 2) {
      const uint32_t values = ReadU32(ctx, stream);
      // A stream that runs dry inside the values ends the read there.
      // The count comes from the file: a damaged one would otherwise go on
      // appending empty values (the readers give 0 and an empty name once
      // the stream is dry) until memory runs out.
      for (uint32_t i = 0; i < values; ++i)
        if (!read_named_value_node(ctx, stream, track + kTrackNamedValues)) return 0;
    }
  }
  return ReadKeyTrackBase(ctx, track + kKeyTrackBaseStreamable, stream) != 0 ? 1u : 0u;
}

GUEST_BODY(WriteCompositeObject)(GuestContext& ctx, uint32_t self, uint32_t stream) {
  WriteU16(ctx, stream, 3);
  return WriteKeyTrackBase(ctx, self - kKeyTrackLevelStreamable + kKeyTrackBaseStreamable, stream);
}

GUEST_BODY(DestroyKeyTrackPart)(GuestContext& ctx, uint32_t self) {
  const uint32_t track = self - kKeyTrackLevelStreamable;
  ctx.write32(track, kKeyTrackLevelTable);
  const uint32_t streamable = streamable_part(ctx, track);
  ctx.write32(streamable, kKeyTrackLevelStreamableTable);
  ctx.write32(streamable - 4, static_cast<uint32_t>(vb_entry(ctx, track) - 116));
  // The key objects go the last first, each before its node.
  const uint32_t objects = track + kTrackKeyObjects;
  remove_from_last(ctx, objects, [&](uint32_t object) {
    if (object != 0) call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, object, 0, 1u);
  });
  DestroyKeyTrackSharedPart(ctx, objects);
  DestroyKeyTrackBase(ctx, track + kTrackNamedValues);
  DestroyKeyTrackBaseMembers(ctx, track);
}

GUEST_BODY(DestroyKeyTrackBase)(GuestContext& ctx, uint32_t self) {
  destroy_typed_list(ctx, self, kNamedValueListTable);
}

GUEST_BODY(DestroyKeyTrackSharedPart)(GuestContext& ctx, uint32_t self) {
  destroy_typed_list(ctx, self, kTrackWordListTable);
}

GUEST_BODY(DestroyKeyTrackWhole)(GuestContext& ctx, uint32_t self) {
  DestroyKeyTrackPart(ctx, self + kKeyTrackLevelStreamable);
  ctx.write32(self + kKeyTrackLevelStreamable, kStreamableTable);
}

uint32_t DeleteKeyTrackCommon(GuestContext& ctx, uint32_t self, uint32_t flags) {
  self -= ctx.read32(self - 4);
  const uint32_t track = self - kKeyTrackLevelStreamable;
  DestroyKeyTrackPart(ctx, self);
  ctx.write32(self, kStreamableTable);
  if (flags & 1) OperatorDelete(ctx, track);
  return track;
}

// ---- track instances ----

bool instance_owner_time(GuestContext& ctx, uint32_t instance, float& now) {
  const uint32_t owner = call_virtual<uint32_t(uint32_t)>(ctx, instance, kOwnerSlot);
  const uint32_t playback = DynamicCast(ctx, owner, 0, kSubjectType, kPlaybackComponentType, 0);
  // An owner that is no ComponentB gives no time: the game's code would call
  // its time slot through the address 80. Its callers then go without one.
  if (playback == 0) return false;
  now = static_cast<float>(call_virtual<double(uint32_t)>(ctx, playback + kPlaybackTimeInterface, kPlaybackTimeSlot));
  return true;
}

}  // namespace game::exe

namespace game::exe {

#define KEY_TRACK_BODIES(X, Class)                                                                              \
  GUEST_BODY(ConstructKeyTrack##X)(GuestContext & ctx, uint32_t self, uint32_t most_derived) {                  \
    return construct_track(ctx, self, most_derived, Class);                                                     \
  }                                                                                                             \
  GUEST_BODY(DestroyKeyTrack##X)(GuestContext & ctx, uint32_t self) { destroy_track(ctx, self, Class); }        \
  GUEST_BODY(DeleteKeyTrack##X)(GuestContext & ctx, uint32_t self, uint32_t flags) {                            \
    return delete_track(ctx, self, flags, DestroyKeyTrack##X.address);                                          \
  }                                                                                                             \
  GUEST_BODY(GetKeyCount##X)(GuestContext & ctx, uint32_t self) { return ctx.read32(self + kTrackKeyCount); }   \
  GUEST_BODY(GetKeys##X)(GuestContext & ctx, uint32_t self) { return ctx.read32(self + kTrackKeys); }           \
  GUEST_BODY(ReadKeyTrack##X)(GuestContext & ctx, uint32_t self, uint32_t stream) {                             \
    return read_track(ctx, self, stream, Class, SetKeysFromList##X.address);                                    \
  }                                                                                                             \
  GUEST_BODY(WriteKeyTrack##X)(GuestContext & ctx, uint32_t self, uint32_t stream) {                            \
    return write_track(ctx, self, stream, Class);                                                               \
  }                                                                                                             \
  GUEST_BODY(SetKeysFromList##X)(GuestContext & ctx, uint32_t self, uint32_t list) {                            \
    return set_keys_from_list(ctx, self, list, Class);                                                          \
  }                                                                                                             \
  GUEST_BODY(BindTrack##X)(GuestContext & ctx, uint32_t self, uint32_t track, uint32_t group) {                 \
    return bind_track(ctx, self, track, group, Class);                                                          \
  }                                                                                                             \
  GUEST_BODY(FindKeys##X)(GuestContext & ctx, uint32_t self, float) { find_keys(ctx, self, Class); }

KEY_TRACK_BODIES(A, kTrackA)
KEY_TRACK_BODIES(B, kTrackB)
KEY_TRACK_BODIES(C, kTrackC)
KEY_TRACK_BODIES(D, kTrackD)
KEY_TRACK_BODIES(E, kTrackE)
KEY_TRACK_BODIES(F, kTrackF)
#undef KEY_TRACK_BODIES

}  // namespace game::exe
