// The keyframe tracks: the KeyTrack level the six track classes share, the
// six 132-byte classes with their key arrays, and the two methods of a track
// instance that keep the pair of keys around its owner's time.
//
// A track (132 bytes): the KeyTrackBase part (+0..+83, see streamables.h),
// +84 its named values (NamedValueList), +100 the key objects an old record
// left (TrackWordList), +116 the key count, +120 the key array (key 0,
// 4 bytes into a block that starts with the count), +124 the displacement
// word, +128 Streamable.
//
// Its record: u16 version 1, u32 count, and when the count is not 0 the key
// class's name and the count key records; then the KeyTrack level's record
// (u16 version 3, then the KeyTrackBase record). Version 0 has no keys of
// its own: the KeyTrack record's key objects become the array.
//
// A track instance (104 bytes) holds the track at +52 and the previous and
// next key at +68 and +72; its value interface is at +96.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"
#include "exe/objects/track_keys.h"

namespace game::exe {

using namespace recomp;

// ---- the KeyTrack level ----

inline constexpr uint32_t kKeyTrackSize = 132;
inline constexpr uint32_t kKeyTrackLevelTable = 0x4b38a4u;
inline constexpr uint32_t kKeyTrackLevelStreamableTable = 0x4b388cu;
inline constexpr uint32_t kNamedValueListTable = 0x4b3824u;
inline constexpr uint32_t kTrackWordListTable = 0x4b38c4u;
// Fields.
inline constexpr uint32_t kTrackNamedValues = 84;
inline constexpr uint32_t kTrackKeyObjects = 100;
inline constexpr uint32_t kTrackKeyCount = 116;
inline constexpr uint32_t kTrackKeys = 120;
inline constexpr uint32_t kKeyTrackLevelStreamable = 120;  // where the level alone keeps Streamable
inline constexpr uint32_t kTrackStreamable = 128;
// Type descriptors: the key base (what the level's key objects are cast
// to) and the KeyTrack level itself.
inline constexpr uint32_t kTrackKeyType = 0x4f8238u;
inline constexpr uint32_t kKeyTrackType = 0x4f8210u;
// The most keys a track's record may announce (18 minutes of keys at 60 a
// second); a larger count fails the read.
inline constexpr uint32_t kMaxTrackKeys = 0x10000;

// `self` = track + 120. Versions 0 to 2 carry key objects (0: each with its
// class name, 1 and 2: one class name for all) and 0 and 1 named values;
// version 3 only the KeyTrackBase record. 1, or 0.
GUEST_ROUTINE(ReadCompositeObject, 0x4a26d5, Thiscall, uint32_t(uint32_t self, uint32_t stream));
GUEST_ROUTINE(WriteCompositeObject, 0x4a2f17, Thiscall, uint32_t(uint32_t self, uint32_t stream));
// The level's destructor (`self` = track + 120): the key objects deleted,
// the two lists, then the KeyTrackBase level.
GUEST_ROUTINE(DestroyKeyTrackPart, 0x4a25b0, Thiscall, void(uint32_t self));
// The named-value list's and the key-object list's destructors.
GUEST_ROUTINE(DestroyKeyTrackBase, 0x4a4280, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DestroyKeyTrackSharedPart, 0x4a44b0, Thiscall, void(uint32_t self));
// On the track's start, then Streamable's table at +120.
GUEST_ROUTINE(DestroyKeyTrackWhole, 0x4ad9c0, Thiscall, void(uint32_t self));
// The level's deleting destructor, entered at its Streamable part.
uint32_t DeleteKeyTrackCommon(GuestContext& ctx, uint32_t self, uint32_t flags);

// ---- the six track classes ----

struct TrackClass {
  const KeyClass& key;
  uint32_t vb_table, table, streamable_table;
  uint32_t class_text;  // the name of the track's instance class (game data)
  bool squad;           // track F: control quaternions after a read
};
inline constexpr TrackClass kTrackA{kScalarKeyClass, 0x4b3970u, 0x4b3994u, 0x4b397cu, 0x4f831cu, false};
inline constexpr TrackClass kTrackB{kVector3KeyClass, 0x4b39f8u, 0x4b3a1cu, 0x4b3a04u, 0x4f8340u, false};
inline constexpr TrackClass kTrackC{kQuaternionKeyClass, 0x4b3a58u, 0x4b3a7cu, 0x4b3a64u, 0x4f8368u, false};
inline constexpr TrackClass kTrackD{kScalarTangentKeyClass, 0x4b3ab8u, 0x4b3adcu, 0x4b3ac4u, 0x4f8394u, false};
inline constexpr TrackClass kTrackE{kVector3TangentKeyClass, 0x4b3b18u, 0x4b3b3cu, 0x4b3b24u, 0x4f83b8u, false};
inline constexpr TrackClass kTrackF{kQuaternionKeyBClass, 0x4b3b78u, 0x4b3b9cu, 0x4b3b84u, 0x4f83e0u, true};

// The routines of one class: the constructor (most-derived flag), the
// destructor (`self` = track + 128), the deleting destructor and the Read
// and Write entries (Streamable slots 0, 2, 3), the count and array, the
// key array built from the key-object list, and the instance's bind (a
// handle by value and the group; 1) and key search (`self` = instance + 96).
#define KEY_TRACK_ROUTINES(X, Construct, Destroy, Delete, Count, Keys, Read, Write, SetKeys, Bind, Find)     \
  GUEST_ROUTINE(ConstructKeyTrack##X, Construct, Thiscall, uint32_t(uint32_t self, uint32_t most_derived)); \
  GUEST_ROUTINE(DestroyKeyTrack##X, Destroy, Thiscall, void(uint32_t self));                                \
  GUEST_ROUTINE(DeleteKeyTrack##X, Delete, Thiscall, uint32_t(uint32_t self, uint32_t flags));              \
  GUEST_ROUTINE(GetKeyCount##X, Count, Thiscall, uint32_t(uint32_t self));                                  \
  GUEST_ROUTINE(GetKeys##X, Keys, Thiscall, uint32_t(uint32_t self));                                       \
  GUEST_ROUTINE(ReadKeyTrack##X, Read, Thiscall, uint32_t(uint32_t self, uint32_t stream));                 \
  GUEST_ROUTINE(WriteKeyTrack##X, Write, Thiscall, uint32_t(uint32_t self, uint32_t stream));               \
  GUEST_ROUTINE(SetKeysFromList##X, SetKeys, Thiscall, uint32_t(uint32_t self, uint32_t list));             \
  GUEST_ROUTINE(BindTrack##X, Bind, Thiscall, uint32_t(uint32_t self, uint32_t track, uint32_t group));     \
  GUEST_ROUTINE(FindKeys##X, Find, Thiscall, void(uint32_t self, float time))

KEY_TRACK_ROUTINES(A, 0x4a7e0a, 0x4a8051, 0x4ae420, 0x4a82ba, 0x4a82d6, 0x4ae490, 0x4ae4a0, 0x4a8124, 0x4a7aa2,
                   0x4a7b86);
KEY_TRACK_ROUTINES(B, 0x4a8cb6, 0x4a8efd, 0x4ae4b0, 0x4a9176, 0x4a9192, 0x4ae520, 0x4ae530, 0x4a8fd0, 0x4a88cb,
                   0x4a89af);
KEY_TRACK_ROUTINES(C, 0x4a9bb9, 0x4a9e00, 0x4ae540, 0x4aa07f, 0x4aa09b, 0x4ae5b0, 0x4ae5c0, 0x4a9ed3, 0x4a97f3,
                   0x4a98d7);
KEY_TRACK_ROUTINES(D, 0x4aab1e, 0x4aad65, 0x4ae5d0, 0x4aafe6, 0x4ab002, 0x4ae640, 0x4ae650, 0x4aae38, 0x4aa738,
                   0x4aa81c);
KEY_TRACK_ROUTINES(E, 0x4abaee, 0x4abd35, 0x4ae660, 0x4abfea, 0x4ac006, 0x4ae6d0, 0x4ae6e0, 0x4abe08, 0x4ab671,
                   0x4ab755);
KEY_TRACK_ROUTINES(F, 0x4acbb3, 0x4acdfa, 0x4ae6f0, 0x4ad0c1, 0x4ad0dd, 0x4ae760, 0x4ae770, 0x4acecd, 0x4ac7d3,
                   0x4ac8b7);
#undef KEY_TRACK_ROUTINES

// ---- track instances ----

inline constexpr uint32_t kInstancePrevKey = 68;
inline constexpr uint32_t kInstanceNextKey = 72;
inline constexpr uint32_t kInstanceValueInterface = 96;
// The owner's time: slot 3 of the instance, cast to the playback
// component, whose interface at +80 answers the time in its slot 7.
inline constexpr uint32_t kOwnerSlot = 12;
inline constexpr uint32_t kPlaybackComponentType = 0x4f74a0u;
inline constexpr uint32_t kPlaybackTimeInterface = 80;
inline constexpr uint32_t kPlaybackTimeSlot = 28;

// The owner's current time, or false when the owner is not a playback
// component.
bool instance_owner_time(GuestContext& ctx, uint32_t instance, float& now);

}  // namespace game::exe
