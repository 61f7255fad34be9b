// Tests of the streamable objects, key tracks and groups: the objects
// fixture with the game's tables of these classes planted, the typed lists'
// node deletion behind the toolkit's remove-all, a registry that knows the
// key and track classes, a run-time cast over the planted tables, the
// library's constants and the C runtime's maths.
#pragma once

#include <bit>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "crt/crt.h"
#include "exe/common/toolkit_imports.h"
#include "exe/objects/collections.h"
#include "exe/objects/component_base.h"
#include "exe/objects/factories.h"
#include "exe/objects/key_evaluation.h"
#include "exe/objects/key_tracks.h"
#include "exe/objects/lists.h"
#include "exe/objects/maths.h"
#include "exe/objects/object_groups.h"
#include "exe/objects/registry.h"
#include "exe/objects/small_classes.h"
#include "exe/objects/streamables.h"
#include "exe/objects/streams.h"
#include "exe/objects/track_keys.h"
#include "exe/scenes/scene_tables.h"
#include "exe/shell/crt_entries.h"
#include "objects_test.h"
#include "stream_records.h"

namespace game::exe::test {

// Lets a test compare floats as bit patterns, which tells -0.0 (0x80000000) from +0.0 and one NaN
// from another where == cannot.
inline uint32_t float_bits(float f) { return std::bit_cast<uint32_t>(f); }

// Gives derived tests a guest image in which the six track classes A to F can be built, read,
// bound and searched. An index i from 0 to 5 picks the same class in each of the parallel arrays
// at the end. A usual run is make_track, make_instance, bind, then a change of now, find_keys, and
// pair_of to see which keys were chosen.
class TracksTest : public ObjectsTest {
 protected:
  // Order matters towards the end: the registry is set up before the first describe adds a class
  // to it, and the tables are planted before a test can build an object that points at them.
  TracksTest() {
    namespace tk = toolkit;
    // Maths.
    for (auto [slot, name] : {std::pair{kSinSlot, "sin"}, {kCosSlot, "cos"}, {kAcosSlot, "acos"},
                              {kAtan2Slot, "atan2"}})
      plant32(slot, plant_import(std::string("msvcrt.dll!") + name, crt_function("msvcrt.dll", name)));
    // Each constant is planted in the width its reader loads, so 0.5 takes four bytes at
    // kSwitchPoint but eight at kOppositeAngleB. Changing plant_f32 to plant_f64 would spill into
    // the next four bytes.
    plant_f32(kSmallestSpan, 1e-4f);
    plant_f32(kParameterZero, 0.0f);
    plant_f32(kSwitchPoint, 0.5f);
    plant_f32(kTangentDivisor, 3.0f);
    plant_f32(kParameterRange, 1.0f);
    // Pi cut to fifteen digits, slightly below the nearest double to pi. Exact expectations have
    // to be worked out from this value and not from a library constant.
    plant_f64(kOppositeAngleA, 3.14159265358979);
    plant_f64(kOppositeAngleB, 0.5);
    plant_f64(kBlendEpsilon, 1e-6);
    plant_f64(kInverseZero, 0.0);
    plant_f64(kBlendOne, 1.0);
    plant_f32(kSquadC1, 1.0f);
    plant_f32(kSquadC2, 2.0f);
    plant_f32(kControlFactor, -0.25f);
    plant_f32(kUnreadFloat, -1.0f);
    plant_f64(kQuaternionScale, 2.0);
    plant_f64(kQuaternionOne, 1.0);
    // The same word that make_instance stores at kBindCode, so a fresh instance compares equal to
    // it.
    plant32(kUnsetCode, 0xFFFFFFFFu);

    // Texts of the game's data.
    plant_cstr(kDefaultClassNameText, "Unknown");
    plant_cstr(kDefaultObjectNameText, "unnamed");
    const char* instance_names[] = {"TrackInstanceA", "TrackInstanceB", "TrackInstanceC",
                                    "TrackInstanceD", "TrackInstanceE", "TrackInstanceF"};
    for (int i = 0; i < 6; ++i) {
      // These texts differ from the names the tracks are registered under: class A has the text
      // "TrackInstanceA" here but is described as "KeyTrackA" further down.
      plant_cstr(kTracks[i]->class_text, instance_names[i]);
      // A key's text, its type name and its registry entry all come from kKeyNames, so they agree
      // as long as that array is the one place where a name changes.
      plant_cstr(kTracks[i]->key.name_text, kKeyNames[i]);
    }

    // The toolkit's string assignment from a text.
    uint32_t assign_text = 0;
    // Called as a member function: the string is in ecx, the text pointer lies just above the
    // return address, and the callee pops those 4 bytes.
    fake_code(&assign_text).pops(4).does([this](GuestContext& c) {
      const uint32_t self = c.ecx, text = c.read32(c.esp + 4);
      // The text is copied to the host before the old string is destroyed, so it survives even
      // when it points into that string's own buffer.
      const std::string t = read_guest_bytes_until_nul(c, text, 1000);
      call_guest<Thiscall, void(uint32_t)>(c, c.read32(tk::kDestroyStringSlot), self);
      make_string(t, self);
      c.eax = self;
    });
    plant32(toolkit::kAssignStringTextSlot, assign_text);
    // Remove-all hands every unlinked node to the list's slot 2, where the
    // list's table has one.
    uint32_t clear = 0;
    // The list's end cell sits at self + 4, with the previous link in a cell's first word and the
    // next link in its second. The walk therefore starts from self + 8, and an empty list, whose
    // next link is self + 4 itself, skips the loop.
    fake_code(&clear).does([](GuestContext& c) {
      const uint32_t self = c.ecx;
      for (uint32_t cell = c.read32(self + 8); cell != self + 4;) {
        // Both links are read before the cell is handed over, because the disposal may free it.
        // With a single cell both are self + 4, so the two writes below make the end cell point at
        // itself again.
        const uint32_t next = c.read32(cell + 4), prev = c.read32(cell);
        c.write32(prev + 4, next);
        c.write32(next, prev);
        // Slot 2 lies 8 bytes into the table. The list's table word is read afresh for each cell,
        // so the table in place at that moment decides who deletes it.
        const uint32_t dispose = c.read32(c.read32(self) + 8);
        if (dispose != 0) {
          call_guest<Thiscall, void(uint32_t, uint32_t)>(c, dispose, self, cell);
        } else {
          // With a zero in slot 2 the cell is just freed, and whatever its element points to is
          // left alone.
          guest_free(c, cell);
        }
        cell = next;
      }
    });
    plant32(tk::kClearListSlot, clear);
    using Dispose = void(uint32_t, uint32_t);
    list_table(kObjectListTable, &DeleteObjectListNode);
    list_table(kStringPairListTable, &DeleteStringPairNode);
    list_table(kNamedValueListTable, &DeleteNamedValueNode);
    list_table(kTrackWordListTable, &DeleteWordNode);
    (void)sizeof(Dispose*);

    // The classes' tables.
    for (int i = 0; i < 6; ++i) {
      const TrackClass& t = *kTracks[i];
      // The displacement 124 counts from the virtual-base pointer at +4, so the Streamable part
      // lies at 4 + 124 = 128. That is why the casts entry for this class steps back by 128; the
      // two numbers must change together.
      plant_dwords(t.vb_table, {0, 124});
      // Slots 4 and 5 of the track's own table give the key count and the key array; the zeros
      // before them would make a call through those slots stand out at once.
      plant_dwords(t.table, {0, 0, 0, 0, kGetKeyCount[i], kGetKeys[i]});
      plant_dwords(t.streamable_table, {kDeleteTrack[i], GetClassName.address, kReadTrack[i], kWriteTrack[i],
                                        WriteObject.address});
      set_type_name(t.streamable_table, std::string("class KeyTrack") + char('A' + i));
      casts(t.streamable_table, -128, {kListElementType, kKeyTrackType});
      const KeyClass& k = t.key;
      // A key's table begins with the same five slots as a streamable table and adds the key's
      // time as slot 5. A key is its own Streamable part, hence the cast offset of 0.
      plant_dwords(k.table, {k.deleter, GetClassName.address, kReadKey[i], kWriteKey[i], WriteObject.address,
                             kKeyTime[i]});
      set_type_name(k.table, std::string("class ") + kKeyNames[i]);
      casts(k.table, 0, {kTrackKeyType, k.type});
    }
    plant_dwords(kKeyTrackBaseVbTable, {0, 84});
    // Functions that carry an address go into the table directly; a plain host function such as
    // DeleteKeyTrackBase first gets one from code_for.
    plant_dwords(kKeyTrackBaseStreamableTable, {code_for(&DeleteKeyTrackBase), GetClassName.address,
                                                ReadKeyTrackBase.address, WriteKeyTrackBase.address,
                                                WriteObject.address});
    // By the same sum as for the tracks, 4 + 48 = 52 is where the Streamable part starts, and the
    // cast below goes back by 52.
    plant_dwords(kStreamableObjectVbTable, {0, 48});
    plant_dwords(kStreamableObjectStreamableTable,
                 {code_for(&DeleteStreamableObject), GetClassName.address, ReadStreamableObject.address,
                  WriteStreamableObject.address, WriteObject.address});
    set_type_name(kStreamableObjectStreamableTable, "class Object");
    casts(kStreamableObjectStreamableTable, -52, {kListElementType});
    plant_dwords(kStreamableObjectTable, {StreamableGetClassName.address, StreamableGetObjectName.address,
                                          StreamableHasObjectName.address, StreamableGetKind.address});

    uint32_t cast = 0;
    // Takes the five stack arguments of the C++ runtime's dynamic cast: object, offset of its
    // table pointer, source type, target type and the reference flag. The source type is not
    // looked at, and the caller pops the arguments.
    fake_code(&cast).does([this](GuestContext& c) {
      EXPECT_EQ(c.read32(c.esp + 8), 0u);  // a pointer cast from the object's start
      // Zero means a pointer cast, where a failure answers null; a reference cast would have to
      // throw instead.
      EXPECT_EQ(c.read32(c.esp + 20), 0u);
      const uint32_t object = c.read32(c.esp + 4), target = c.read32(c.esp + 16);
      c.eax = 0;
      if (object == 0) return;
      // The object is recognised by its first word alone, so a part whose table has no casts entry
      // yields 0, just as a type outside the entry's set does.
      const auto it = casts_.find(c.read32(object));
      if (it != casts_.end() && it->second.types.count(target))
        c.eax = object + static_cast<uint32_t>(it->second.offset);
    });
    plant32(kDynamicCastSlot, cast);

    plant_cstr(kUnknownClassText, "unknown class ");
    plant_cstr(kUnknownClassTail, "");
    call(InitClassRegistry);
    describe("Object", code_for_factory(ConstructStreamableObject.address, kStreamableObjectSize));
    const uint32_t factories[] = {CreateKeyTrackA.address, CreateKeyTrackB.address, CreateKeyTrackC.address,
                                  CreateKeyTrackD.address, CreateKeyTrackE.address, CreateKeyTrackF.address};
    const uint32_t key_factories[] = {CreateScalarKey.address,   CreateVector3Key.address,
                                      CreateQuaternionKey.address, CreateVector3KeyB.address,
                                      CreateMatrix3Key.address,  CreateQuaternionKeyB.address};
    for (int i = 0; i < 6; ++i) {
      // The names become "KeyTrackA" to "KeyTrackF", matching the type names set above without
      // their "class " prefix.
      describe(std::string("KeyTrack") + char('A' + i), factories[i]);
      describe(kKeyNames[i], key_factories[i]);
    }
  }

  // The group classes and the node trees: ObjectGroupC registered as
  // "GroupC", the trees as "Collection" and "Node".
  void register_groups() {
    // A test that streams groups or node trees calls this itself, since the constructor leaves
    // these classes out. 96 + 4 = 100 again gives the distance used in the cast entry.
    plant_dwords(kObjectGroupCVbTable, {0, 96});
    plant_dwords(kObjectGroupCStreamableTable, {code_for(&DeleteObjectGroupC), GetClassName.address,
                                                ReadObjectGroupCEntry.address, WriteObjectGroupCEntry.address,
                                                WriteObject.address});
    plant_dwords(kObjectGroupCTable, {StreamableGetClassName.address, StreamableGetObjectName.address,
                                      StreamableHasObjectName.address, StreamableGetKind.address});
    set_type_name(kObjectGroupCStreamableTable, "class GroupC");
    casts(kObjectGroupCStreamableTable, -100, {kListElementType});
    describe("GroupC", CreateObjectGroupC.address);
    plant_dwords(kValueOrderTable, {0, NamedValueGreater.address});
    // These entries are keyed by the tracks' own tables, next to the earlier ones for their
    // Streamable tables. A cast can then start from either address: offset 0 from the object's
    // start, -128 from the part.
    for (const TrackClass* t : kTracks) casts(t->table, 0, {kListElementType, kKeyTrackType});
    casts(kStreamableObjectTable, 0, {kListElementType});
    plant_dwords(kStreamObjectATable, {DeleteStreamObjectA.address, GetClassName.address,
                                       ReadObjectCollection.address, WriteObjectCollection.address,
                                       WriteObject.address});
    plant_dwords(kStreamObjectBTable, {DeleteStreamObjectB.address, GetClassName.address, ReadStreamObjectB.address,
                                       WriteStreamObjectB.address, WriteObject.address});
    set_type_name(kStreamObjectATable, "class Collection");
    set_type_name(kStreamObjectBTable, "class Node");
    casts(kStreamObjectBTable, 0, {kStreamObjectBType});
    plant_cstr(kSecondRootText, "second root");
    make_string("-", kNoParentMarkerString);
    describe("Collection", CreateStreamObjectA.address);
    describe("Node", CreateStreamObjectB.address);
  }

  // What the run-time cast makes of an object whose table is `table`.
  void casts(uint32_t table, int32_t offset, std::initializer_list<uint32_t> types) {
    // A second call for the same table replaces the earlier offset and types, it does not add to
    // them. The offset is what leads from the cast part to the result.
    casts_[table] = {offset, std::set<uint32_t>(types)};
  }
  // A host function with a typed shape at a fresh address.
  template <class R, class... A>
  uint32_t code_for(R (*f)(GuestContext&, A...)) {
    // The shape takes the function's first argument from ecx and the rest from the stack, so f
    // must have the object as its first parameter after the context.
    return code([f](GuestContext& c) { recomp::detail::Shape<Thiscall, R(A...)>::serve(c, f); });
  }
  // A factory of a plain StreamableObject (the class descriptor's Create).
  uint32_t code_for_factory(uint32_t constructor, uint32_t size) {
    return code([constructor, size](GuestContext& c) {
      // The descriptor arrives as the object and is ignored; only the stream argument is used.
      recomp::detail::Shape<Thiscall, uint32_t(uint32_t, uint32_t)>::serve(
          c, [constructor, size](GuestContext& g, uint32_t, uint32_t stream) -> uint32_t {
            const uint32_t block = OperatorNew(g, size);
            // The 1 marks a whole object, so the constructor also sets up the virtual base that
            // streamable_part looks for next.
            call_guest<Thiscall, uint32_t(uint32_t, uint32_t)>(g, constructor, block, 1u);
            const uint32_t part = streamable_part(g, block);
            // A nonzero answer means the object was read, and the caller gets its Streamable part,
            // not the start of the block. After a failed read the object is deleted with flag 1,
            // which also frees it, and the caller gets 0 with nothing to release.
            if (call_virtual<uint32_t(uint32_t, uint32_t)>(g, part, kStreamableRead, stream) != 0) return part;
            call_virtual<uint32_t(uint32_t, uint32_t)>(g, part, kStreamableDelete, 1u);
            return 0;
          });
    });
  }
  void list_table(uint32_t table, void (*dispose)(GuestContext&, uint32_t, uint32_t)) {
    // The dispose function goes into slot 2, the one the fake remove-all reads at table + 8.
    plant_dwords(table, {0, 0, code_for(dispose)});
  }

  // A track of class `i` built in a fresh block, with `times` and, per key,
  // the value floats.
  uint32_t make_track(int i, const std::vector<std::vector<float>>& keys) {
    const TrackClass& t = *kTracks[i];
    const uint32_t track = guest_alloc(ctx, kKeyTrackSize);
    call<Thiscall, uint32_t(uint32_t, uint32_t)>(kConstruct[i], track, 1u);
    // Without keys the count and array pointer stay as the constructor left them.
    if (keys.empty()) return track;
    // The extra 4 bytes hold the element count in front of the array, as Microsoft's C++ runtime
    // lays out arrays with destructors. Code that destroys the keys finds the count at the array
    // pointer minus 4.
    const uint32_t block = guest_alloc(ctx, 4 + t.key.size * static_cast<uint32_t>(keys.size()));
    plant32(block, static_cast<uint32_t>(keys.size()));
    for (size_t n = 0; n < keys.size(); ++n) {
      const uint32_t key = block + 4 + t.key.size * static_cast<uint32_t>(n);
      call<Thiscall, uint32_t(uint32_t)>(t.key.constructor, key);
      // The first word of a key is its table, so the floats start at +4. For key 2, the third
      // float goes to block + 4 + 2 * size + 4 + 8.
      for (size_t f = 0; f < keys[n].size(); ++f) plant_f32(key + 4 + 4 * static_cast<uint32_t>(f), keys[n][f]);
    }
    plant32(track + kTrackKeyCount, static_cast<uint32_t>(keys.size()));
    // The track points at the first key, past the count word.
    plant32(track + kTrackKeys, block + 4);
    return track;
  }
  uint32_t key_at(uint32_t track, int i, uint32_t n) {
    // The index is not checked, so n has to be below the count given to make_track.
    return ctx.read32(track + kTrackKeys) + n * kTracks[i]->key.size;
  }

  // A track instance (104 bytes) whose owner answers `now_` as its time.
  uint32_t make_instance() {
    const uint32_t instance = guest_alloc(ctx, 104), table = guest_alloc(ctx, 16);
    recomp::guest_fill(ctx, instance, 0, 104);  // as constructed: bound to nothing yet
    const uint32_t owner = guest_alloc(ctx, 96), time_table = guest_alloc(ctx, 32);
    plant_dwords(table, {0, 0, 0, owner_fn()});
    plant32(instance, table);
    // Owners are looked up through this one member when asked, so after a second make_instance
    // both instances report the newer owner. They still see the same time, as every owner made
    // here answers from now.
    owner_ = owner;
    const uint32_t owner_table = guest_alloc(ctx, 4);
    plant32(owner, owner_table);
    // Lets the cast from the owner to the playback component succeed and return the same address.
    casts(owner_table, 0, {kPlaybackComponentType});
    // The time is asked through an interface part inside the owner, which has a table of its own.
    plant32(owner + kPlaybackTimeInterface, time_table);
    plant32(time_table + kPlaybackTimeSlot, code([this](GuestContext& c) {
              recomp::detail::Shape<Thiscall, double(uint32_t)>::serve(c, [this](GuestContext&, uint32_t) {
                ++time_asked;
                return static_cast<double>(now);
              });
            }));
    plant32(instance + kBindCode, 0xFFFFFFFFu);
    return instance;
  }
  uint32_t owner_fn() {
    return code([this](GuestContext& c) {
      recomp::detail::Shape<Thiscall, uint32_t(uint32_t)>::serve(c, [this](GuestContext&, uint32_t) { return owner_; });
    });
  }
  // Binds the instance to the track (a counted handle by value).
  void bind(uint32_t instance, uint32_t track, int i) {
    // The callee releases the handle it is given, so the count is raised first to keep the test's
    // own reference intact. A null track has no count to raise.
    if (track != 0) plant32(track + kRefCount, ctx.read32(track + kRefCount) + 1);
    call<Thiscall, uint32_t(uint32_t, uint32_t, uint32_t)>(kBind[i], instance, track, 0x1234u);
  }
  // The index of the instance's previous and next key (or -1 for none).
  std::pair<int, int> pair_of(uint32_t instance, uint32_t track, int i) {
    const uint32_t keys = ctx.read32(track + kTrackKeys), size = kTracks[i]->key.size;
    // The pointer difference is divided by the key size: with keys at 0x2000 and a size of 16, key
    // 0x2020 has index 2. The key must belong to the given track, or the number means nothing.
    auto index = [&](uint32_t key) { return key == 0 ? -1 : static_cast<int>((key - keys) / size); };
    return {index(ctx.read32(instance + kInstancePrevKey)), index(ctx.read32(instance + kInstanceNextKey))};
  }
  void find_keys(uint32_t instance, int i) {
    // The search is entered through the instance's value interface, so that part's address is
    // passed as the object. The float argument is fixed at 0; a test varies the owner's time
    // through now.
    call<Thiscall, void(uint32_t, float)>(kFind[i], instance + kInstanceValueInterface, 0.0f);
  }

  // The key classes' registered names (they fit the game data's room).
  static constexpr const char* kKeyNames[] = {"ScalarKey", "Vector3Key", "QuatKey", "TangentKey", "Vec3TanKey",
                                              "SquadKey"};
  // Entry i here and in the arrays around it must describe one class. Index 3, for example, pairs
  // kTrackD with "TangentKey", ReadScalarTangentKey and GetScalarTangentKeyTime.
  static constexpr const TrackClass* kTracks[] = {&kTrackA, &kTrackB, &kTrackC, &kTrackD, &kTrackE, &kTrackF};
  static constexpr uint32_t kConstruct[] = {ConstructKeyTrackA.address, ConstructKeyTrackB.address,
                                            ConstructKeyTrackC.address, ConstructKeyTrackD.address,
                                            ConstructKeyTrackE.address, ConstructKeyTrackF.address};
  static constexpr uint32_t kDeleteTrack[] = {DeleteKeyTrackA.address, DeleteKeyTrackB.address,
                                              DeleteKeyTrackC.address, DeleteKeyTrackD.address,
                                              DeleteKeyTrackE.address, DeleteKeyTrackF.address};
  static constexpr uint32_t kReadTrack[] = {ReadKeyTrackA.address, ReadKeyTrackB.address, ReadKeyTrackC.address,
                                            ReadKeyTrackD.address, ReadKeyTrackE.address, ReadKeyTrackF.address};
  static constexpr uint32_t kWriteTrack[] = {WriteKeyTrackA.address, WriteKeyTrackB.address,
                                             WriteKeyTrackC.address, WriteKeyTrackD.address,
                                             WriteKeyTrackE.address, WriteKeyTrackF.address};
  static constexpr uint32_t kGetKeyCount[] = {GetKeyCountA.address, GetKeyCountB.address, GetKeyCountC.address,
                                              GetKeyCountD.address, GetKeyCountE.address, GetKeyCountF.address};
  static constexpr uint32_t kGetKeys[] = {GetKeysA.address, GetKeysB.address, GetKeysC.address,
                                          GetKeysD.address, GetKeysE.address, GetKeysF.address};
  static constexpr uint32_t kBind[] = {BindTrackA.address, BindTrackB.address, BindTrackC.address,
                                       BindTrackD.address, BindTrackE.address, BindTrackF.address};
  static constexpr uint32_t kFind[] = {FindKeysA.address, FindKeysB.address, FindKeysC.address,
                                       FindKeysD.address, FindKeysE.address, FindKeysF.address};
  static constexpr uint32_t kReadKey[] = {ReadScalarKey.address,        ReadVector3Key.address,
                                          ReadQuaternionKey.address,    ReadScalarTangentKey.address,
                                          ReadVector3TangentKey.address, ReadQuaternionKeyB.address};
  static constexpr uint32_t kWriteKey[] = {WriteScalarKey.address,        WriteVector3Key.address,
                                           WriteQuaternionKey.address,    WriteScalarTangentKey.address,
                                           WriteVector3TangentKey.address, WriteQuaternionKeyB.address};
  static constexpr uint32_t kKeyTime[] = {GetScalarKeyTime.address,        GetVector3KeyTime.address,
                                          GetQuaternionKeyTime.address,    GetScalarTangentKeyTime.address,
                                          GetVector3TangentKeyTime.address, GetQuaternionKeyBTime.address};

  // Read at the moment an owner is asked, so a test can move time between two searches without
  // building a new instance.
  float now = 0.0f;
  // Goes up by one for each time query and is not reset by the fixture, so it can show whether a
  // call asked for the time at all.
  int time_asked = 0;

 private:
  struct Cast {
    int32_t offset = 0;
    std::set<uint32_t> types;
  };
  // Keyed by the address of an object's table, the only thing the fake cast knows an object by.
  std::map<uint32_t, Cast> casts_;
  uint32_t owner_ = 0;
};

}  // namespace game::exe::test
