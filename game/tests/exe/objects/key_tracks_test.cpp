#include "exe/objects/key_tracks.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "exe/objects/streams.h"
#include "exe/objects/track_keys.h"
#include "exe/shell/crt_entries.h"
#include "host/heap.h"
#include "tracks_test.h"

namespace game::exe::test {
namespace {

using namespace recomp;

// The KeyTrack record of a version-1 track (version 3, no lists).
Record track_tail() { return Record().u16(3).track_base(0, "", ""); }

// A version-1 track A record with the given (time, value) keys.
Record scalar_track(const std::vector<std::pair<float, float>>& keys) {
  Record r;
  r.u16(1).u32(static_cast<uint32_t>(keys.size()));
  if (!keys.empty()) r.str("ScalarKey");
  for (auto [t, v] : keys) r.u16(0).f32(t).f32(v);
  return r.add(track_tail());
}

class KeyTracksTest : public TracksTest {
 protected:
  // Reads a track of class `i` through its factory; its start, or 0.
  uint32_t read_track(int i, const std::vector<uint8_t>& bytes, uint32_t* stream_out = nullptr) {
    const uint32_t stream = make_stream(bytes);
    if (stream_out) *stream_out = stream;
    const uint32_t factories[] = {CreateKeyTrackA.address, CreateKeyTrackB.address, CreateKeyTrackC.address,
                                  CreateKeyTrackD.address, CreateKeyTrackE.address, CreateKeyTrackF.address};
    const uint32_t part = call<Thiscall, uint32_t(uint32_t, uint32_t)>(factories[i], 0u, stream);
    return part == 0 ? 0 : part - kTrackStreamable;
  }
  std::vector<uint8_t> write_track(int i, uint32_t track) {
    const uint32_t stream = make_stream();
    call<Thiscall, uint32_t(uint32_t, uint32_t)>(kWriteTrack[i], track + kTrackStreamable, stream);
    return stream_bytes(stream);
  }
};

TEST_F(KeyTracksTest, AConstructedTrackIsEmptyWithItsClassTables) {
  for (int i = 0; i < 6; ++i) {
    const TrackClass& t = *kTracks[i];
    const uint32_t track = make_track(i, {});
    EXPECT_EQ(ctx.read32(track), t.table);
    EXPECT_EQ(ctx.read32(track + 4), t.vb_table);
    EXPECT_EQ(ctx.read32(track + kTrackStreamable), t.streamable_table);
    EXPECT_EQ(ctx.read32(track + 124), 0u);
    EXPECT_EQ(ctx.read32(track + kTrackKeyCount), 0u);
    EXPECT_EQ(ctx.read32(track + kTrackKeys), 0u);
    EXPECT_EQ(ctx.read32(track + kObjectKind), 3u);
    EXPECT_EQ(ctx.read32(track + kRefCount), 0u);
    EXPECT_EQ(ctx.read32(track + kTrackNamedValues), kNamedValueListTable);
    EXPECT_EQ(ctx.read32(track + kTrackKeyObjects), kTrackWordListTable);
    EXPECT_TRUE(elements_of(track + kTrackKeyObjects).empty());
    EXPECT_EQ(text_of(track + kObjectClassName), std::string("TrackInstance") + char('A' + i));
    EXPECT_EQ(text_of(track + kObjectName), "unnamed");
  }
}

TEST_F(KeyTracksTest, TrackARecordReadsAndWritesByteForByte) {
  const Record image = scalar_track({{0.0f, 1.0f}, {2.0f, 5.0f}});
  uint32_t stream = 0;
  const uint32_t track = read_track(0, image.bytes, &stream);
  ASSERT_NE(track, 0u);
  EXPECT_EQ(stream_cursor(stream), image.bytes.size());
  EXPECT_EQ(call(GetKeyCountA, track), 2u);
  const uint32_t keys = call(GetKeysA, track);
  EXPECT_EQ(guest_block_size(ctx, keys - 4), 4u + 2 * 12);
  EXPECT_EQ(ctx.read32(keys - 4), 2u);
  for (uint32_t n = 0; n < 2; ++n) EXPECT_EQ(ctx.read32(keys + 12 * n), kScalarKeyClass.table);
  EXPECT_EQ(ctx.read_f32(keys + 12 + 4), 2.0f);
  EXPECT_EQ(ctx.read_f32(keys + 12 + 8), 5.0f);
  EXPECT_EQ(write_track(0, track), image.bytes);
}

TEST_F(KeyTracksTest, EveryTrackClassRoundTripsItsKeysBitForBit) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int i = 0; i < 6; ++i) {
    const KeyClass& k = kTracks[i]->key;
    Record r;
    r.u16(1).u32(2).str(kKeyNames[i]);
    for (int n = 0; n < 2; ++n) {
      r.u16(0).f32(static_cast<float>(n));
      for (uint32_t f = 0; f < k.streamed_floats; ++f) r.f32(f == 0 ? -0.0f : f == 1 ? nan : 0.25f * f + n);
    }
    r.add(track_tail());
    const uint32_t track = read_track(i, r.bytes);
    ASSERT_NE(track, 0u) << i;
    EXPECT_EQ(write_track(i, track), r.bytes) << i;
    if (i == 5) {
      // Track F's keys get equal control quaternions once read.
      for (uint32_t n = 0; n < 2; ++n) {
        const uint32_t key = key_at(track, i, n);
        for (uint32_t w = 0; w < 16; w += 4) EXPECT_EQ(ctx.read32(key + 24 + w), ctx.read32(key + 40 + w));
      }
    }
  }
}

// Track F works out its control quaternions after a read of either
// version, and not after a read that fails.
TEST_F(KeyTracksTest, TrackFComputesItsControlsOnlyAfterARead) {
  std::vector<uint32_t> computed;
  stand_in(ComputeTrackFControlQuaternions, [&](GuestContext&, uint32_t track) { computed.push_back(track); });
  struct Case {
    const char* name;
    Record record;
    uint32_t result;
  } cases[] = {{"version 1", scalar_track({}), 1},
               {"version 0", Record().u16(0).add(track_tail()), 1},
               {"version 2", Record().u16(2).add(track_tail()), 0},
               {"another key class", Record().u16(1).u32(1).str("ScalarKey").u16(0).f32(0).f32(0), 0}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    computed.clear();
    const uint32_t track = make_track(5, {});
    EXPECT_EQ(call(ReadKeyTrackF, track + kTrackStreamable, make_stream(c.record.bytes)), c.result);
    EXPECT_EQ(computed, c.result ? std::vector<uint32_t>{track} : std::vector<uint32_t>{});
  }
}

TEST_F(KeyTracksTest, AnEmptyTrackWritesNoClassName) {
  const Record image = scalar_track({});
  const uint32_t track = read_track(0, image.bytes);
  ASSERT_NE(track, 0u);
  EXPECT_EQ(ctx.read32(track + kTrackKeys), 0u);
  EXPECT_EQ(write_track(0, track), image.bytes);
}

TEST_F(KeyTracksTest, BadRecordsFailWithoutReadingOn) {
  {  // version 2: two bytes
    uint32_t stream = 0;
    EXPECT_EQ(read_track(0, Record().u16(2).u32(0).add(track_tail()).bytes, &stream), 0u);
    EXPECT_EQ(stream_cursor(stream), 2u);
  }
  {  // another key class's name: the count is kept, no array is made
    const uint32_t track = make_track(0, {});
    const uint32_t stream = make_stream(Record().u16(1).u32(1).str("Vector3Key").u16(0).f32(0).f32(0).bytes);
    const size_t blocks = host().heap.live_blocks.size();
    EXPECT_EQ(call(ReadKeyTrackA, track + kTrackStreamable, stream), 0u);
    EXPECT_EQ(ctx.read32(track + kTrackKeyCount), 1u);
    EXPECT_EQ(ctx.read32(track + kTrackKeys), 0u);
    EXPECT_EQ(host().heap.live_blocks.size(), blocks);
  }
  {  // a key whose own version is 1
    const uint32_t track = make_track(0, {});
    const uint32_t stream = make_stream(Record().u16(1).u32(2).str("ScalarKey").u16(0).f32(3).f32(4).u16(1).bytes);
    EXPECT_EQ(call(ReadKeyTrackA, track + kTrackStreamable, stream), 0u);
    EXPECT_EQ(ctx.read_f32(key_at(track, 0, 0) + 4), 3.0f);  // the keys before it stay
  }
}

TEST_F(KeyTracksTest, HugeCountsAndShortStreamsEndAtOnce) {
  // 0x15555556 keys of 12 bytes would wrap to a 12-byte block, the others
  // take the heap before the first key is read: none is allocated.
  for (uint32_t count : {0x15555556u, 0xFFFFFFFFu, 0x10000000u, kMaxTrackKeys + 1}) {
    const uint32_t track = make_track(0, {});
    const uint32_t stream = make_stream(Record().u16(1).u32(count).str("ScalarKey").u16(0).f32(1).f32(2).bytes);
    const size_t blocks = host().heap.live_blocks.size();
    EXPECT_EQ(call(ReadKeyTrackA, track + kTrackStreamable, stream), 0u) << count;
    EXPECT_EQ(ctx.read32(track + kTrackKeys), 0u);
    EXPECT_EQ(host().heap.live_blocks.size(), blocks);
  }
  // 1000 keys announced, one there: the second key's factory finds the
  // stream dry and the read ends.
  stream_calls.clear();
  EXPECT_EQ(read_track(0, Record().u16(1).u32(1000).str("ScalarKey").u16(0).f32(1).f32(2).bytes), 0u);
  EXPECT_LT(stream_calls.size(), 20u);
}

TEST_F(KeyTracksTest, VersionZeroTakesTheKeyObjectsOfTheTrackRecord) {
  // Layout A of the KeyTrack record: each key with its class name.
  Record r;
  r.u16(0).u16(0).u32(3);
  for (float t : {0.0f, 1.0f, 2.0f}) r.str("ScalarKey").u16(0).f32(t).f32(10 * t);
  r.u32(0).track_base(0, "", "");
  const uint32_t track = read_track(0, r.bytes);
  ASSERT_NE(track, 0u);
  EXPECT_EQ(ctx.read32(track + kTrackKeyCount), 3u);
  for (uint32_t n = 0; n < 3; ++n) EXPECT_EQ(ctx.read_f32(key_at(track, 0, n) + 8), 10.0f * n);
  EXPECT_TRUE(elements_of(track + kTrackKeyObjects).empty());

  // Layout B: one class name for two keys; layout D (version 3): no keys.
  Record b;
  b.u16(0).u16(1).u32(2).str("ScalarKey").u16(0).f32(4).f32(5).u16(0).f32(6).f32(7).u32(0).track_base(0, "", "");
  const uint32_t track_b = read_track(0, b.bytes);
  ASSERT_NE(track_b, 0u);
  EXPECT_EQ(ctx.read_f32(key_at(track_b, 0, 1) + 4), 6.0f);
  const uint32_t empty = read_track(0, Record().u16(0).add(track_tail()).bytes);
  ASSERT_NE(empty, 0u);
  EXPECT_EQ(ctx.read32(empty + kTrackKeyCount), 0u);
  EXPECT_EQ(ctx.read32(empty + kTrackKeys), 0u);
}

TEST_F(KeyTracksTest, KeyTrackRecordVersionsAndNamedValues) {
  const uint32_t track = make_track(0, {});
  const uint32_t level = track + kKeyTrackLevelStreamable;
  {  // version 4: two bytes
    const uint32_t stream = make_stream(Record().u16(4).u32(0).bytes);
    EXPECT_EQ(call(ReadCompositeObject, level, stream), 0u);
    EXPECT_EQ(stream_cursor(stream), 2u);
  }
  {  // layout C with no objects: no class name, then the base record
    const uint32_t stream = make_stream(Record().u16(2).u32(0).track_base(7, "a", "b").bytes);
    EXPECT_EQ(call(ReadCompositeObject, level, stream), 1u);
    EXPECT_EQ(ctx.read32(track + kTrackCode), 7u);
  }
  {  // layout B with named values, appended to what the list holds
    const uint32_t stream =
        make_stream(Record().u16(1).u32(0).u32(2).f32(1.5f).str("x").f32(-2).str("y").track_base(0, "", "").bytes);
    EXPECT_EQ(call(ReadCompositeObject, level, stream), 1u);
    const uint32_t first = ctx.read32(track + kTrackNamedValues + 8);
    EXPECT_EQ(ctx.read_f32(first + 8), 1.5f);
    EXPECT_EQ(text_of(first + 12), "x");
    EXPECT_EQ(elements_of(track + kTrackNamedValues).size(), 2u);
  }
  {  // layout C whose base record is of a version it does not know (a track of its own)
    const uint32_t other = make_track(0, {});
    EXPECT_EQ(call(ReadCompositeObject, other + kKeyTrackLevelStreamable, make_stream(Record().u16(2).u32(0).u16(1).bytes)),
              0u);
  }
  {  // layout A: a key, then an object of a class that is no key (read whole,
     // then refused): 0, and only the key before it kept
    const uint32_t other = make_track(0, {});
    Record read;
    read.u16(0).u32(3).str("ScalarKey").u16(0).f32(1).f32(2).str("Object").object("x", "first", 7);
    const size_t consumed = read.bytes.size();
    const uint32_t stream = make_stream(read.str("ScalarKey").u16(0).f32(3).f32(4).bytes);
    EXPECT_EQ(call(ReadCompositeObject, other + kKeyTrackLevelStreamable, stream), 0u);
    EXPECT_EQ(stream_cursor(stream), consumed);
    const std::vector<uint32_t> kept = elements_of(other + kTrackKeyObjects);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ctx.read_f32(kept[0] + 8), 2.0f);
  }
  {  // a value count with the stream running dry after one value
    const uint32_t stream = make_stream(Record().u16(1).u32(0).u32(0x7FFFFFFF).f32(3).str("z").f32(4).bytes);
    stream_calls.clear();
    EXPECT_EQ(call(ReadCompositeObject, level, stream), 0u);
    EXPECT_LT(stream_calls.size(), 12u);
  }
  // Written again, a track is version 3 with neither list.
  const uint32_t out = make_stream();
  call(WriteCompositeObject, level, out);
  EXPECT_EQ(stream_bytes(out), Record().u16(3).track_base(0, "", "").bytes);
}

TEST_F(KeyTracksTest, SetKeysFromListTakesOnlyKeysOfItsClass) {
  const uint32_t track = make_track(0, {});
  const uint32_t list = track + kTrackKeyObjects;
  auto key = [&](const KeyClass& k, float t) {
    const uint32_t object = guest_alloc(ctx, k.size);
    call<Thiscall, uint32_t(uint32_t)>(k.constructor, object);
    plant_f32(object + 4, t);
    return object;
  };
  append_element(list, key(kScalarKeyClass, 1));
  append_element(list, key(kScalarKeyClass, 2));
  EXPECT_EQ(call(SetKeysFromListA, track, list), 1u);
  EXPECT_EQ(ctx.read_f32(key_at(track, 0, 1) + 4), 2.0f);
  EXPECT_TRUE(elements_of(list).empty());

  for (uint32_t bad : {0u, key(kVector3KeyClass, 3)}) {
    const uint32_t other = make_track(0, {});
    append_element(other + kTrackKeyObjects, bad);
    EXPECT_EQ(call(SetKeysFromListA, other, other + kTrackKeyObjects), 0u);
    EXPECT_EQ(elements_of(other + kTrackKeyObjects).size(), 1u);  // left to the destructor
  }
}

TEST_F(KeyTracksTest, DeletingATrackFreesItsKeyArrayAndItself) {
  const uint32_t track = read_track(0, scalar_track({{0, 1}, {1, 2}, {2, 3}}).bytes);
  ASSERT_NE(track, 0u);
  const uint32_t keys = ctx.read32(track + kTrackKeys);
  EXPECT_EQ(call(DeleteKeyTrackA, track + kTrackStreamable, 0u), track);
  EXPECT_FALSE(host().heap.live_blocks.count(keys - 4));  // the array block from its count word
  EXPECT_TRUE(host().heap.live_blocks.count(track));
  EXPECT_EQ(ctx.read32(track + kTrackStreamable), kStreamableTable);

  const uint32_t empty = read_track(0, scalar_track({}).bytes);
  const size_t strings = live_strings();
  EXPECT_EQ(call(DeleteKeyTrackA, empty + kTrackStreamable, 1u), empty);
  EXPECT_FALSE(host().heap.live_blocks.count(empty));
  EXPECT_EQ(live_strings(), strings - 4);  // class, object, first and second name
}

TEST_F(KeyTracksTest, KeyArrayDeleteDestroysEveryKeyThenTheBlock) {
  const uint32_t block = guest_alloc(ctx, 4 + 3 * 12);
  plant32(block, 3);
  for (uint32_t n = 0; n < 3; ++n) call(ConstructScalarKey, block + 4 + 12 * n);
  EXPECT_EQ(call(DeleteScalarKey, block + 4, 3u), block + 4);
  EXPECT_FALSE(host().heap.live_blocks.count(block));
  for (uint32_t n = 0; n < 3; ++n) EXPECT_EQ(ctx.read32(block + 4 + 12 * n), kStreamableTable);

  const uint32_t one = guest_alloc(ctx, 12);
  call(ConstructScalarKey, one);
  EXPECT_EQ(call(DeleteScalarKey, one, 0u), one);
  EXPECT_TRUE(host().heap.live_blocks.count(one));
  call(DeleteScalarKey, one, 1u);
  EXPECT_FALSE(host().heap.live_blocks.count(one));
}

// The array form is bit 1 alone: the block goes from its count word with
// or without bit 0, the keys from the last down, and an empty array calls
// no key destructor.
TEST_F(KeyTracksTest, KeyArrayDeleteFreesTheBlockWithoutBitZeroAndDestroysTheLastKeyFirst) {
  for (const uint32_t count : {0u, 3u})
    for (const uint32_t flags : {2u, 3u}) {
      SCOPED_TRACE(testing::Message() << "count " << count << " flags " << flags);
      const uint32_t block = guest_alloc(ctx, 4 + 3 * 12);
      plant32(block, count);
      for (uint32_t n = 0; n < 3; ++n) call(ConstructScalarKey, block + 4 + 12 * n);
      std::vector<uint32_t> destroyed;
      stand_in(DestroyTrackKey, [&](GuestContext& c, uint32_t self) {
        destroyed.push_back(self);
        DestroyTrackKey.call_original(c, self);
      });
      std::vector<uint32_t> freed;
      stand_in(OperatorDelete, [&](GuestContext&, uint32_t at) { freed.push_back(at); });
      EXPECT_EQ(call(DeleteScalarKey, block + 4, flags), block + 4);
      const std::vector<uint32_t> last_first =
          count == 0 ? std::vector<uint32_t>{} : std::vector<uint32_t>{block + 28, block + 16, block + 4};
      EXPECT_EQ(destroyed, last_first);
      EXPECT_EQ(freed, std::vector<uint32_t>{block});
    }
}

// The track key's own deleting destructor is the scalar form: bit 1 does
// not make it an array delete; only bit 0 frees, the key itself.
TEST_F(KeyTracksTest, TheTrackKeysDeleteIsScalarWhateverBitOne) {
  for (const uint32_t flags : {0u, 1u, 2u, 3u}) {
    SCOPED_TRACE(flags);
    const uint32_t block = guest_alloc(ctx, 4 + 12);
    plant32(block, 3);  // what an array's count word would be
    const uint32_t key = block + 4;
    call(ConstructScalarKey, key);
    std::vector<uint32_t> destroyed;
    stand_in(DestroyStreamableBase, [&](GuestContext& c, uint32_t self) {
      destroyed.push_back(self);
      DestroyStreamableBase.call_original(c, self);
    });
    std::vector<uint32_t> freed;
    stand_in(OperatorDelete, [&](GuestContext&, uint32_t at) { freed.push_back(at); });
    EXPECT_EQ(call(DeleteTrackKey, key, flags), key);
    EXPECT_EQ(destroyed, std::vector<uint32_t>{key});
    EXPECT_EQ(freed, (flags & 1) ? std::vector<uint32_t>{key} : std::vector<uint32_t>{});
    EXPECT_EQ(ctx.read32(key), kStreamableTable);
    EXPECT_EQ(ctx.read32(block), 3u);
    EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
  }
}

// The KeyTrack level's whole-object destructor: its part's destructor on
// the level's Streamable place (+120), then the Streamable table there.
TEST_F(KeyTracksTest, TheWholeKeyTrackDestructorTakesTheLevelAtItsStreamablePlace) {
  const uint32_t object = guest_alloc(ctx, 136);
  for (uint32_t at = 0; at < 136; at += 4) plant32(object + at, 0x5100u + at);
  std::vector<std::pair<uint32_t, uint32_t>> parts;  // the address and its word at the time
  stand_in(DestroyKeyTrackPart, [&](GuestContext& c, uint32_t self) { parts.push_back({self, c.read32(self)}); });
  call(DestroyKeyTrackWhole, object);
  EXPECT_EQ(parts, (std::vector<std::pair<uint32_t, uint32_t>>{{object + 120, 0x5100u + 120}}));
  EXPECT_EQ(ctx.read32(object + 120), 0x4b181cu);
  for (uint32_t at = 0; at < 136; at += 4)
    if (at != 120) { EXPECT_EQ(ctx.read32(object + at), 0x5100u + at) << at; }
}

// The level's destructor deletes every key object its list still holds,
// the last first, each once, through slot 0 with the flag 1, passing over a
// null one.
TEST_F(KeyTracksTest, TheLevelDestructorDeletesTheKeyObjectsLeft) {
  uint32_t delete_fn = 0;
  auto& deleted = fake_code(&delete_fn).pops(4);
  const uint32_t table = guest_alloc(ctx, 4);
  plant32(table, delete_fn);
  const uint32_t track = make_track(0, {});
  std::vector<uint32_t> objects;
  for (int i = 0; i < 3; ++i) {
    objects.push_back(guest_alloc(ctx, 4));
    plant32(objects.back(), table);
    append_element(track + kTrackKeyObjects, objects.back());
    if (i == 0) append_element(track + kTrackKeyObjects, 0);
  }
  call(DestroyKeyTrackPart, track + kKeyTrackLevelStreamable);
  std::vector<uint32_t> seen;
  for (const auto& c : deleted.calls()) {
    seen.push_back(c.ecx);
    EXPECT_EQ(c.arg(1), 1u);
  }
  EXPECT_EQ(seen, (std::vector<uint32_t>{objects[2], objects[1], objects[0]}));
}

// The level's deleting destructor is reached through the streamable part,
// moved by the adjustment word before it; only bit 0 frees the block.
TEST_F(KeyTracksTest, TheCommonDeleteFreesOnlyWithBitZero) {
  std::vector<uint32_t> parts;
  stand_in(DestroyKeyTrackPart, [&](GuestContext&, uint32_t self) { parts.push_back(self); });
  for (const uint32_t flags : {0u, 2u, 1u}) {
    SCOPED_TRACE(flags);
    const uint32_t object = guest_alloc(ctx, 136);
    plant32(object + 124, 8);  // the adjustment from the place it is called at
    parts.clear();
    EXPECT_EQ(DeleteKeyTrackCommon(ctx, object + 128, flags), object);
    EXPECT_EQ(parts, std::vector<uint32_t>{object + 120});
    EXPECT_EQ(host().heap.live_blocks.count(object) != 0, (flags & 1) == 0);
    if ((flags & 1) == 0) {
      EXPECT_EQ(ctx.read32(object + 120), kStreamableTable);
    }
  }
}

// The key objects a track still holds are deleted the last first, each
// with flag 1, and their list is left empty.
TEST_F(KeyTracksTest, TheLevelDestructorDeletesItsKeyObjectsTheLastFirst) {
  // The walk from the end: the end is the list's sentinel (+4), whose +0
  // links the last cell, as every cell's +0 links the one before it.
  auto iterator_step = [this](uint32_t slot, auto step) {
    plant32(slot, code([step](GuestContext& c) mutable {
              recomp::detail::Shape<Thiscall, uint32_t(uint32_t)>::serve(c, step);
            }));
  };
  iterator_step(toolkit::kIteratorToEndSlot, [](GuestContext& c, uint32_t self) {
    c.write32(self + 4, c.read32(self) + 4);
    return self;
  });
  iterator_step(toolkit::kIteratorPreviousSlot, [](GuestContext& c, uint32_t self) {
    c.write32(self + 4, c.read32(c.read32(self + 4)));
    return self;
  });
  const uint32_t track = make_track(0, {});
  uint32_t deleter = 0;
  testkit::Fake& deleted = fake_code(&deleter).pops(4);
  const uint32_t table = guest_alloc(ctx, 4);
  plant32(table, deleter);
  std::vector<uint32_t> objects;
  for (int i = 0; i < 3; ++i) {
    objects.push_back(guest_alloc(ctx, 8));
    plant32(objects.back(), table);
    append_element(track + kTrackKeyObjects, objects.back());
  }
  append_element(track + kTrackKeyObjects, 0);  // a null entry is skipped
  call(DestroyKeyTrackPart, track + kKeyTrackLevelStreamable);
  std::vector<std::pair<uint32_t, uint32_t>> calls;
  for (const testkit::FakeCall& c : deleted.calls()) calls.push_back({c.ecx, c.arg(1)});
  EXPECT_EQ(calls, (std::vector<std::pair<uint32_t, uint32_t>>{{objects[2], 1}, {objects[1], 1}, {objects[0], 1}}));
  EXPECT_TRUE(elements_of(track + kTrackKeyObjects).empty());
}

TEST_F(KeyTracksTest, KeyUnwindEntriesTakeTheKeyFromTheFrame) {
  // Every constructor's two pieces and every destructor's piece leave the
  // Streamable table on the key kept at EBP - 0x10.
  const uint32_t pieces[] = {0x4a871d, 0x4a875e, 0x4adbbe, 0x4adb33, 0x4a95eb, 0x4a9645, 0x4addbe, 0x4add33,
                             0x4aa4f8, 0x4aa55c, 0x4adede, 0x4ade53, 0x4ab463, 0x4ab4b8, 0x4adffe, 0x4adf73,
                             0x4ac49f, 0x4ac53f, 0x4ae11e, 0x4ae093, 0x4ad6cb, 0x4ad789, 0x4ae23e, 0x4ae1b3,
                             0x4adc1e, 0x4adc7e};
  const uint32_t key = guest_alloc(ctx, 12), ebp = 0x09000100u;
  for (uint32_t piece : pieces) {
    plant32(key, kScalarKeyClass.table);
    plant32(ebp - 0x10, key);
    ctx.ebp = ebp;
    call<Cdecl, void()>(piece);
    EXPECT_EQ(ctx.read32(key), kStreamableTable) << std::hex << piece;
  }
}

TEST_F(KeyTracksTest, KeyRecords) {
  const uint32_t key = guest_alloc(ctx, 12);
  call(ConstructScalarKey, key);
  uint32_t stream = make_stream(Record().u16(0).f32(1.5f).f32(-2.0f).bytes);
  EXPECT_EQ(call(ReadScalarKey, key, stream), 1u);
  EXPECT_EQ(stream_cursor(stream), 10u);
  EXPECT_EQ(ctx.read_f32(key + 4), 1.5f);
  EXPECT_EQ(ctx.read_f32(key + 8), -2.0f);
  // Version 1: two bytes, the key unchanged.
  stream = make_stream(Record().u16(1).f32(9).f32(9).bytes);
  EXPECT_EQ(call(ReadScalarKey, key, stream), 0u);
  EXPECT_EQ(stream_cursor(stream), 2u);
  EXPECT_EQ(ctx.read_f32(key + 4), 1.5f);
  // A stream that ends after the time fills the rest with the fallback.
  const uint32_t q = guest_alloc(ctx, 24);
  call(ConstructQuaternionKey, q);
  EXPECT_EQ(call(ReadQuaternionKey, q, make_stream(Record().u16(0).f32(2).bytes)), 1u);
  for (uint32_t at = 8; at < 24; at += 4) EXPECT_EQ(ctx.read_f32(q + at), -1.0f);
  // A stream without even the version gives no key.
  EXPECT_EQ(call(ReadQuaternionKey, q, make_stream()), 0u);
  // Fresh keys of every class.
  for (int i = 0; i < 6; ++i) {
    const KeyClass& k = kTracks[i]->key;
    const uint32_t fresh = guest_alloc(ctx, k.size);
    for (uint32_t at = 0; at < k.size; at += 4) plant32(fresh + at, 0xDDDDDDDDu);
    call<Thiscall, uint32_t(uint32_t)>(k.constructor, fresh);
    EXPECT_EQ(ctx.read32(fresh), k.table);
    for (uint32_t at = 4; at < k.size; at += 4) EXPECT_EQ(ctx.read32(fresh + at), 0u) << i << " " << at;
  }
}

// ---- binding and the key search ----

TEST_F(KeyTracksTest, BindCountsTheTrackAndPutsBothKeysOnKeyZero) {
  const uint32_t track = make_track(0, {{0, 0}, {1, 0}});
  const uint32_t instance = make_instance();
  bind(instance, track, 0);
  EXPECT_EQ(ctx.read32(track + kRefCount), 1u);
  EXPECT_EQ(pair_of(instance, track, 0), std::make_pair(0, 0));
  EXPECT_EQ(ctx.read32(instance + kBindGroup), 0x1234u);
  // Binding the same track again keeps it alive; another one drops it.
  bind(instance, track, 0);
  EXPECT_EQ(ctx.read32(track + kRefCount), 1u);
  const uint32_t other = make_track(0, {{5, 0}});
  plant32(track + kRefCount, 2);  // someone else holds it too
  bind(instance, other, 0);
  EXPECT_EQ(ctx.read32(track + kRefCount), 1u);
  EXPECT_EQ(ctx.read32(other + kRefCount), 1u);
  // A null handle, and a track of another class, give no keys.
  bind(instance, 0, 0);
  EXPECT_EQ(pair_of(instance, track, 0), std::make_pair(-1, -1));
  bind(instance, make_track(1, {{0, 1, 2, 3}}), 0);
  EXPECT_EQ(ctx.read32(instance + kInstancePrevKey), 0u);
  find_keys(instance, 0);  // nothing to search
  EXPECT_EQ(time_asked, 0);
}

TEST_F(KeyTracksTest, FindKeysTable) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::vector<float> times;
    std::pair<int, int> start;  // (-1, -1): just bound
    float now;
    std::pair<int, int> expected;
  };
  const Case cases[] = {
      {{0, 1, 2}, {-1, -1}, 1.5f, {1, 2}},
      {{0, 1, 2}, {1, 2}, 0.5f, {0, 1}},
      {{0, 1, 1, 2}, {0, 1}, 1.0f, {0, 1}},
      {{0, 1, 1, 2}, {2, 3}, 1.0f, {2, 3}},
      {{0, 1, 1, 2}, {2, 3}, 0.5f, {0, 1}},
      {{0, 1, 1, 2}, {0, 1}, 1.5f, {2, 3}},
      {{0, 1, 2}, {-1, -1}, 0.0f, {0, 0}},
      {{0, 1, 2, 3}, {2, 3}, 1.0f, {1, 2}},
      // Outside the keys and NaN: the walks stop at the array's ends.
      {{0, 1, 2}, {1, 2}, -5.0f, {0, 1}},
      {{0, 1, 2}, {-1, -1}, 9.0f, {1, 2}},
      {{0, 1, 2}, {-1, -1}, nan, {1, 2}},
      {{3}, {-1, -1}, 9.0f, {0, 0}},
      {{3}, {-1, -1}, -9.0f, {0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<float>> keys;
    for (float t : c.times) keys.push_back({t, 0});
    const uint32_t track = make_track(0, keys);
    const uint32_t instance = make_instance();
    bind(instance, track, 0);
    if (c.start.first >= 0) {
      plant32(instance + kInstancePrevKey, key_at(track, 0, c.start.first));
      plant32(instance + kInstanceNextKey, key_at(track, 0, c.start.second));
    }
    now = c.now;
    find_keys(instance, 0);
    EXPECT_EQ(pair_of(instance, track, 0), c.expected) << c.times.size() << " keys, now " << c.now;
  }
}

TEST_F(KeyTracksTest, FindKeysStepsByTheKeySizeAndNeedsAPlaybackOwner) {
  const uint32_t track = make_track(4, {{0}, {1}, {2}});
  const uint32_t instance = make_instance();
  bind(instance, track, 4);
  now = 1.5f;
  find_keys(instance, 4);
  EXPECT_EQ(pair_of(instance, track, 4), std::make_pair(1, 2));
  // An owner that is no playback component leaves the pair alone.
  const uint32_t stranger = guest_alloc(ctx, 8);
  plant32(stranger, guest_alloc(ctx, 4));
  plant32(ctx.read32(instance) + 12, code([stranger](GuestContext& c) {
            detail::Shape<Thiscall, uint32_t(uint32_t)>::serve(c, [stranger](GuestContext&, uint32_t) {
              return stranger;
            });
          }));
  now = 0.0f;
  find_keys(instance, 4);
  EXPECT_EQ(pair_of(instance, track, 4), std::make_pair(1, 2));
}

// Each of the six classes through its own entries: its keys taken from a
// list (only keys of its own class), counted, searched by its key size, and
// the whole track with its key array deleted.
TEST_F(KeyTracksTest, EveryTrackClassTakesCountsFindsAndDeletesItsOwnKeys) {
  const uint32_t set_keys[] = {SetKeysFromListA.address, SetKeysFromListB.address, SetKeysFromListC.address,
                               SetKeysFromListD.address, SetKeysFromListE.address, SetKeysFromListF.address};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(std::string("track ") + char('A' + i));
    auto key = [&](const KeyClass& k, float t) {
      const uint32_t object = guest_alloc(ctx, k.size);
      call<Thiscall, uint32_t(uint32_t)>(k.constructor, object);
      plant_f32(object + 4, t);
      return object;
    };
    // a key of the next class is refused, and stays for the destructor
    const uint32_t refused = make_track(i, {});
    append_element(refused + kTrackKeyObjects, key(kTracks[(i + 1) % 6]->key, 0));
    EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(set_keys[i], refused, refused + kTrackKeyObjects)), 0u);
    EXPECT_EQ(elements_of(refused + kTrackKeyObjects).size(), 1u);

    const uint32_t track = make_track(i, {});
    for (float t : {0.0f, 1.0f, 2.0f}) append_element(track + kTrackKeyObjects, key(kTracks[i]->key, t));
    EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(set_keys[i], track, track + kTrackKeyObjects)), 1u);
    EXPECT_EQ((call<Thiscall, uint32_t(uint32_t)>(kGetKeyCount[i], track)), 3u);
    const uint32_t keys = call<Thiscall, uint32_t(uint32_t)>(kGetKeys[i], track);
    EXPECT_EQ(keys, ctx.read32(track + kTrackKeys));
    EXPECT_EQ(ctx.read32(keys - 4), 3u);
    for (uint32_t n = 0; n < 3; ++n) {
      EXPECT_EQ(ctx.read32(key_at(track, i, n)), kTracks[i]->key.table) << n;
      EXPECT_EQ(ctx.read_f32(key_at(track, i, n) + 4), static_cast<float>(n)) << n;
    }

    const uint32_t instance = make_instance();
    bind(instance, track, i);
    now = 1.5f;
    find_keys(instance, i);
    EXPECT_EQ(pair_of(instance, track, i), std::make_pair(1, 2));

    plant32(track + kRefCount, 0);
    EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(kDeleteTrack[i], track + kTrackStreamable, 1u)), track);
    EXPECT_FALSE(host().heap.live_blocks.count(track));
    EXPECT_FALSE(host().heap.live_blocks.count(keys - 4));
  }
}

}  // namespace
}  // namespace game::exe::test
