#include "exe/objects/object_groups.h"

#include <bit>
#include <string_view>

#include "exe/common/toolkit_imports.h"
#include "exe/objects/collections.h"
#include "exe/objects/component_base.h"
#include "exe/objects/key_tracks.h"
#include "exe/objects/library_root.h"
#include "exe/objects/lists.h"
#include "exe/objects/maths.h"
#include "exe/objects/typed_lists.h"
#include "exe/objects/registry.h"
#include "exe/objects/small_classes.h"
#include "exe/objects/startup.h"
#include "exe/objects/streamables.h"
#include "exe/objects/streams.h"
#include "exe/shell/crt_entries.h"
#include "sys/fatal.h"

namespace game::exe {

namespace tk = toolkit;

namespace {

constexpr uint32_t kNodeElement = tk::kCellElement;
// The report of a tree node that names no member. The game's own two texts
// for it are in its data at places not known here; these frame the name the
// same way.
constexpr std::string_view kUnboundLead = "Object group: no member for the tree node \"";
constexpr std::string_view kUnboundTail = "\"";

// A node tree from the stream: the class-tagged object, when it is a
// StreamObjectA (a class with no subclasses: its table tells it), or 0. An
// object of another class is deleted: nothing else holds it, and the game
// would leave it behind unowned, a leak with every read of such a file.
uint32_t read_node_tree(GuestContext& ctx, uint32_t stream) {
  const uint32_t object = ReadObject(ctx, stream);
  if (object == 0 || ctx.read32(object) == kStreamObjectATable) return object;
  call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, object, kStreamableDelete, 1u);
  return 0;
}

void delete_streamable(GuestContext& ctx, uint32_t streamable) {
  call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, streamable, kStreamableDelete, 1u);
}

// The members of a group record: each class-tagged and a StreamableObject.
bool read_members(GuestContext& ctx, uint32_t object, uint32_t stream) {
  const uint32_t count = ReadU32(ctx, stream);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t member = cast_read_object(ctx, ReadObject(ctx, stream), kStreamableType, kListElementType);
    if (member == 0) return false;
    append_object_reference(ctx, object + kObjectGroupMembers, member);
  }
  return true;
}

// Members, tree flag and tree: the shared part of both groups' writes.
void write_members_and_tree(GuestContext& ctx, uint32_t object, uint32_t stream) {
  WriteU16(ctx, stream, 0);
  WriteU32(ctx, stream, tk::list_count(ctx, object + kObjectGroupMembers));
  {
    GuestFrame frame(ctx);
    const uint32_t iterator = frame.alloc(tk::kIteratorSize);
    tk::construct_iterator(ctx, iterator, object + kObjectGroupMembers);
    while (tk::iterator_at_end(ctx, iterator) == 0) {
      const uint32_t member = tk::iterator_element(ctx, iterator);
      call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, streamable_part(ctx, member), kStreamableWriteObject, stream);
      tk::iterator_next(ctx, iterator);
    }
    tk::destroy_iterator(ctx, iterator);
  }
  const uint32_t tree = ctx.read32(object + kObjectGroupTree);
  WriteU16(ctx, stream, tree != 0 ? 1u : 0u);
  if (tree != 0) call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, tree, kStreamableWriteObject, stream);
}

// Members released, the tree deleted, the list and the StreamableObject part.
void destroy_group_level(GuestContext& ctx, uint32_t object) {
  tk::clear_list(ctx, object + kObjectGroupMembers);
  const uint32_t tree = ctx.read32(object + kObjectGroupTree);
  if (tree != 0) delete_streamable(ctx, tree);
  destroy_object_list(ctx, object + kObjectGroupMembers);
  DestroyStreamableObjectPart(ctx, object + kObjectStreamable);
}

uint32_t guest_text(GuestContext& ctx, GuestFrame& frame, std::string_view text) {
  const uint32_t at = frame.alloc(static_cast<uint32_t>(text.size()) + 1);
  copy_to_guest(ctx, at, text.data(), static_cast<uint32_t>(text.size()));
  ctx.write8(at + static_cast<uint32_t>(text.size()), 0);
  return at;
}

void report_unbound(GuestContext& ctx, uint32_t name) {
  GuestFrame frame(ctx);
  const uint32_t lead = guest_text(ctx, frame, kUnboundLead), tail = guest_text(ctx, frame, kUnboundTail);
  report_names(ctx, lead, {{name, tail}}, 0);
}

// The insertion sort of a value list by the order object's slot 1 (nonzero:
// the first pair must stand after the second), through the value list's
// iterators, the pairs moved between nodes by assignment.
void sort_values(GuestContext& ctx, uint32_t list) {
  GuestFrame frame(ctx);
  const uint32_t order = frame.alloc(4);
  ctx.write32(order, kValueOrderBaseTable);
  ctx.write32(order, kValueOrderTable);
  const auto after = [&](uint32_t a, uint32_t b) {
    return call_virtual<uint32_t(uint32_t, uint32_t, uint32_t)>(ctx, order, 4, a, b) != 0;
  };
  const auto pair = [&](uint32_t iterator) { return tk::iterator_cell(ctx, iterator) + kNodeElement; };
  const uint32_t start = frame.alloc(tk::kIteratorSize), end = frame.alloc(tk::kIteratorSize);
  tk::construct_iterator(ctx, start, list);
  tk::construct_iterator(ctx, end, list);
  tk::iterator_to_end(ctx, end);
  if (tk::same_position(ctx, start, end) == 0 && tk::iterator_at_end(ctx, start) == 0) {
    const uint32_t a = frame.alloc(tk::kIteratorSize), b = frame.alloc(tk::kIteratorSize);
    const uint32_t c = frame.alloc(tk::kIteratorSize), d = frame.alloc(tk::kIteratorSize);
    const uint32_t held = frame.alloc(12);
    CopyTypedIteratorB(ctx, a, start);
    CopyTypedIteratorB(ctx, b, start);
    tk::iterator_next(ctx, b);
    CopyTypedIteratorB(ctx, c, start);
    CopyTypedIteratorB(ctx, d, start);
    while (tk::different_position(ctx, b, end) != 0) {
      if (after(pair(a), pair(b))) {
        CopyNamedValue(ctx, held, pair(b));
        AssignTypedIterator(ctx, c, a);
        AssignTypedIterator(ctx, d, b);
        for (;;) {
          AssignNamedValue(ctx, pair(d), pair(c));
          tk::iterator_previous(ctx, c);
          tk::iterator_previous(ctx, d);
          if (tk::same_position(ctx, d, start) != 0 || !after(pair(c), held)) break;
        }
        AssignNamedValue(ctx, pair(d), held);
        DestroyStringMember(ctx, held);
      }
      tk::iterator_next(ctx, a);
      tk::iterator_next(ctx, b);
    }
    for (uint32_t it : {d, c, b, a}) DestroyToolkitMemberB(ctx, it);
  }
  DestroyToolkitMemberB(ctx, end);
  DestroyToolkitMemberB(ctx, start);
  DestroyValueListOrder(ctx, order);
}

}  // namespace

// ---- ObjectGroupA ----

namespace {

// ComponentA's static descriptor: the class a group of this kind is made
// as, and whose name a whole ObjectGroupA bears as its class name.
constexpr uint32_t kGroupDescriptorRow = 17;

ObjectGroupAClass& group_a_class() {
  static ObjectGroupAClass found;
  return found;
}

}  // namespace

void UseObjectGroupAClass(const ObjectGroupAClass& found) { group_a_class() = found; }

const ObjectGroupAClass& object_group_a_class() {
  if (group_a_class().table == 0)
    recomp::fatal("a whole ObjectGroupA was made, but the start read no class data for it from the copy's "
                  "ConstructObjectGroupA");
  return group_a_class();
}

GUEST_BODY(ConstructObjectGroupA)(GuestContext& ctx, uint32_t self, uint32_t most_derived) {
  const ObjectGroupAClass& made = object_group_a_class();
  if (most_derived != 0) {
    ctx.write32(self + 4, made.vb_table);
    ctx.write32(self + kObjectGroupAStreamable, kStreamableTable);
  }
  construct_object_group_a_part(ctx, self);
  // The class name is the one a source of a group is made by: a scene
  // makes an object of the class of that name and the source's kind, and
  // the group class (ComponentA) takes an ObjectGroupA as its template.
  // The descriptor is a static that the class registration builds at start
  // and the exit takes down: outside that time it holds no table of its own
  // to call its name through, and the group keeps the base part's default
  // name rather than calling through whatever the static then holds.
  const StaticDescriptor& group = kStaticDescriptors[kGroupDescriptorRow];
  if (ctx.read32(group.object) == group.table)
    toolkit::assign_string(ctx, self + kObjectClassName,
                           call_virtual<uint32_t(uint32_t)>(ctx, group.object, kDescriptorNameSlot));
  ctx.write32(self, made.table);
  const uint32_t streamable = streamable_part(ctx, self);
  ctx.write32(streamable, made.streamable_table);
  ctx.write32(streamable - 4, ctx.read32(ctx.read32(self + 4) + 4) - (kObjectGroupAStreamable - 4));
  return self;
}

void construct_object_group_a_part(GuestContext& ctx, uint32_t object) {
  ConstructStreamableObject(ctx, object, 0);
  tk::construct_list(ctx, object + kObjectGroupMembers);
  ctx.write32(object + kObjectGroupMembers, kObjectListTable);
  for (uint32_t i = 0; i < 3; ++i) ctx.write_f32(object + kObjectGroupPosition + 4 * i, 0.0f);
  ctx.write32(object + kObjectKind, kObjectGroupAKind);
  ctx.write32(object + kObjectGroupTree, 0);
}

GUEST_BODY(ReadObjectGroupA)(GuestContext& ctx, uint32_t self, uint32_t stream) {
  const uint32_t object = self - kObjectGroupAStreamable;
  if ((ReadU16(ctx, stream) & 0xFFFF) != 0) return 0;
  if (!read_members(ctx, object, stream)) return 0;
  if ((ReadU16(ctx, stream) & 0xFFFF) != 0) {
    const uint32_t tree = read_node_tree(ctx, stream);
    if (tree == 0) return 0;
    const uint32_t root = ctx.read32(tree + kCollectionRoot);
    if (root == 0) {
      // A tree without a root has no translation to give: the record is bad.
      delete_streamable(ctx, tree);
      return 0;
    }
    MatrixGetTranslation(ctx, root + kNodeMatrix, object + kObjectGroupPosition);
    delete_streamable(ctx, tree);
  }
  return ReadStreamableObject(ctx, object + kObjectStreamable, stream) != 0 ? 1u : 0u;
}

GUEST_BODY(WriteObjectGroupA)(GuestContext& ctx, uint32_t self, uint32_t stream) {
  const uint32_t object = self - kObjectGroupAStreamable;
  write_members_and_tree(ctx, object, stream);
  return WriteStreamableObject(ctx, object + kObjectStreamable, stream);
}

// The game puts the group's own tables back before this level is taken
// down; here they are left as they stand. Nothing this level does calls
// through the object's own tables (the members, the tree and the list are
// reached through theirs), so a group C taken down through here behaves the
// same with its tables still in place, and a run that only ever makes
// groups C needs no class data of a whole group A for them.
void DestroyObjectGroupA(GuestContext& ctx, uint32_t object) { destroy_group_level(ctx, object); }

uint32_t DeleteObjectGroupA(GuestContext& ctx, uint32_t self, uint32_t flags) {
  self -= ctx.read32(self - 4);
  const uint32_t object = self - kObjectGroupAStreamable;
  DestroyObjectGroupA(ctx, object);
  ctx.write32(self, kStreamableTable);
  if (flags & 1) OperatorDelete(ctx, object);
  return object;
}

// ---- ObjectGroupC ----

// The class's own label text is the one the StreamableObject part starts
// with: its value is ours to choose, and only the class descriptor makes
// these groups, to read one at once (the record replaces the label; a failed
// read deletes the group), so no one ever sees it. Built with no unwind
// frame: a throw ends the run (see DeleteStreamableObject).
GUEST_BODY(ConstructObjectGroupC)(GuestContext& ctx, uint32_t self, uint32_t most_derived) {
  if (most_derived != 0) {
    ctx.write32(self + 4, kObjectGroupCVbTable);
    ctx.write32(self + kObjectGroupCStreamable, kStreamableTable);
  }
  construct_object_group_a_part(ctx, self);
  // The class's own label text lies in the game's data at a place not known
  // here; only its descriptor makes this class, and the read that always
  // follows replaces the label with the stored one.
  tk::construct_list(ctx, self + kObjectGroupValues);
  ctx.write32(self + kObjectGroupValues, kNamedValueListTable);
  ctx.write32(self, kObjectGroupCTable);
  const uint32_t streamable = streamable_part(ctx, self);
  ctx.write32(streamable, kObjectGroupCStreamableTable);
  ctx.write32(streamable - 4, ctx.read32(ctx.read32(self + 4) + 4) - 96);
  return self;
}

// The read and the write keep no unwind frame: a throw ends the run (see
// DeleteStreamableObject), so the game's frame that destroys their locals
// when one is thrown can never be taken.
GUEST_BODY(ReadObjectGroupC)(GuestContext& ctx, uint32_t self, uint32_t stream) {
  const uint32_t object = self - kObjectGroupCStreamable, values = object + kObjectGroupValues;
  const uint32_t version = ReadU16(ctx, stream) & 0xFFFF;
  if (version > 1) return 0;
  if (version == 1) {
    const uint32_t count = ReadU32(ctx, stream);
    // A stream that runs dry inside the values ends the read there: the
    // count comes from the file, and the game's read would go on making
    // pairs from nothing, up to 2^32 of them.
    for (uint32_t i = 0; i < count; ++i)
      if (!read_named_value_node(ctx, stream, values)) return 0;
  }
  if (ReadObjectGroupA(ctx, object + kObjectGroupAStreamable, stream) == 0) return 0;
  {
    GuestFrame frame(ctx);
    const uint32_t iterator = frame.alloc(tk::kIteratorSize);
    tk::construct_iterator(ctx, iterator, object + kObjectGroupMembers);
    while (tk::iterator_at_end(ctx, iterator) == 0) {
      const uint32_t member = tk::iterator_element(ctx, iterator);
      const uint32_t track = DynamicCast(ctx, member, 0, kListElementType, kKeyTrackType, 0);
      if (track != 0) tk::take_all_cells(ctx, values, track + kTrackNamedValues);
      tk::iterator_next(ctx, iterator);
    }
    tk::destroy_iterator(ctx, iterator);
  }
  sort_values(ctx, values);
  return 1;
}

GUEST_BODY(WriteObjectGroupC)(GuestContext& ctx, uint32_t self, uint32_t stream) {
  const uint32_t object = self - kObjectGroupCStreamable, values = object + kObjectGroupValues;
  WriteU16(ctx, stream, 1);
  WriteU32(ctx, stream, tk::list_count(ctx, values));
  {
    GuestFrame frame(ctx);
    const uint32_t iterator = frame.alloc(tk::kIteratorSize);
    tk::construct_iterator(ctx, iterator, values);
    while (tk::iterator_at_end(ctx, iterator) == 0) {
      const uint32_t value = ctx.read32(iterator + tk::kIteratorCell) + kNodeElement;
      WriteU32(ctx, stream, std::bit_cast<uint32_t>(static_cast<float>(GetNamedValue(ctx, value))));
      WriteString(ctx, stream, GetNameMember(ctx, value));
      tk::iterator_next(ctx, iterator);
    }
    tk::destroy_iterator(ctx, iterator);
  }
  return WriteObjectGroupA(ctx, object + kObjectGroupAStreamable, stream);
}

GUEST_BODY(ReadObjectGroupCEntry)(GuestContext& ctx, uint32_t self, uint32_t stream) {
  return ReadObjectGroupC(ctx, self - ctx.read32(self - 4), stream);
}

GUEST_BODY(WriteObjectGroupCEntry)(GuestContext& ctx, uint32_t self, uint32_t stream) {
  return WriteObjectGroupC(ctx, self - ctx.read32(self - 4), stream);
}

// Straight through, as DeleteStreamableObject says why.
uint32_t DeleteObjectGroupC(GuestContext& ctx, uint32_t self, uint32_t flags) {
  self -= ctx.read32(self - 4);
  const uint32_t object = self - kObjectGroupCStreamable;
  destroy_typed_list(ctx, object + kObjectGroupValues, kNamedValueListTable);
  DestroyObjectGroupA(ctx, object);
  ctx.write32(self, kStreamableTable);
  if (flags & 1) OperatorDelete(ctx, object);
  return object;
}

// ---- ObjectGroupB ----

GUEST_BODY(ReadObjectGroupB)(GuestContext& ctx, uint32_t self, uint32_t stream) {
  const uint32_t object = self - kObjectGroupBStreamable;
  if ((ReadU16(ctx, stream) & 0xFFFF) != 0) return 0;
  if (!read_members(ctx, object, stream)) return 0;
  if ((ReadU16(ctx, stream) & 0xFFFF) != 0) {
    const uint32_t tree = read_node_tree(ctx, stream);
    ctx.write32(object + kObjectGroupTree, tree);
    if (tree == 0) return 0;
  }
  if (ReadStreamableObject(ctx, object + kObjectStreamable, stream) == 0) return 0;
  BindTreeNodes(ctx, object);
  return 1;
}

GUEST_BODY(WriteObjectGroupB)(GuestContext& ctx, uint32_t self, uint32_t stream) {
  const uint32_t object = self - kObjectGroupBStreamable;
  write_members_and_tree(ctx, object, stream);
  return WriteStreamableObject(ctx, object + kObjectStreamable, stream);
}

GUEST_BODY(ConstructObjectGroupB)(GuestContext& ctx, uint32_t self, uint32_t most_derived) {
  // Only a model source builds a group B, as its base part, and stores its
  // own tables over the group's; a whole group B would also build its
  // Streamable base and keep the group's own tables, whose places in the
  // game's data are not known.
  if (most_derived != 0) recomp::fatal("ConstructObjectGroupB: the tables of a whole ObjectGroupB are not known");
  // Built with no unwind frame: a throw ends the run (see
  // DeleteStreamableObject), so the parts built before it never need taking
  // down again.
  ConstructStreamableObject(ctx, self, 0);
  tk::construct_list(ctx, self + kObjectGroupMembers);
  ctx.write32(self + kObjectGroupMembers, kObjectListTable);
  ctx.write32(self + kObjectKind, 0);
  ctx.write32(self + kObjectGroupTree, 0);
  return self;
}

GUEST_BODY(DestroyObjectGroupB)(GuestContext& ctx, uint32_t self) {
  // The group's own tables are not put back first: their places in the
  // game's data are not known (see the constructor), and nothing this level
  // does calls through them.
  destroy_group_level(ctx, self - kObjectGroupBStreamable);
}

GUEST_BODY(DestroyObjectGroupBWhole)(GuestContext& ctx, uint32_t self) {
  DestroyObjectGroupB(ctx, self + kObjectGroupBStreamable);
  ctx.write32(self + kObjectGroupBStreamable, kStreamableTable);
}

uint32_t DeleteObjectGroupB(GuestContext& ctx, uint32_t self, uint32_t flags) {
  self -= ctx.read32(self - 4);
  const uint32_t object = self - kObjectGroupBStreamable;
  DestroyObjectGroupB(ctx, self);
  ctx.write32(self, kStreamableTable);
  if (flags & 1) OperatorDelete(ctx, object);
  return object;
}

uint32_t BindTreeNodes(GuestContext& ctx, uint32_t object) {
  const uint32_t tree = ctx.read32(object + kObjectGroupTree);
  if (tree == 0) return 1;
  uint32_t result = 1;
  GuestFrame frame(ctx);
  const uint32_t nodes = frame.alloc(tk::kIteratorSize), members = frame.alloc(tk::kIteratorSize);
  const uint32_t name = frame.alloc(tk::kStringSize);
  tk::construct_iterator(ctx, nodes, tree + kCollectionNodes);
  while (tk::iterator_at_end(ctx, nodes) == 0) {
    const uint32_t node = tk::iterator_element(ctx, nodes);
    tk::copy_string(ctx, name, node + kNodeName);
    tk::construct_iterator(ctx, members, object + kObjectGroupMembers);
    while (tk::iterator_at_end(ctx, members) == 0) {
      const uint32_t member = tk::iterator_element(ctx, members);
      if (call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, member, 8, name) != 0) {
        ctx.write32(member + kRefCount, ctx.read32(member + kRefCount) + 1);
        RefHandleRelease(ctx, node + kNodeReference);
        ctx.write32(node + kNodeReference, member);
        break;
      }
      tk::iterator_next(ctx, members);
    }
    if (ctx.read32(node + kNodeReference) == 0) {
      report_unbound(ctx, name);
      result = 0;
    }
    tk::destroy_iterator(ctx, members);
    tk::destroy_string(ctx, name);
    tk::iterator_next(ctx, nodes);
  }
  tk::destroy_iterator(ctx, nodes);
  return result;
}

}  // namespace game::exe
