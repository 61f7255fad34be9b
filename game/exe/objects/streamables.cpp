#include "exe/objects/streamables.h"

#include <bit>

#include "exe/common/toolkit_imports.h"
#include "exe/objects/collections.h"
#include "exe/objects/component_base.h"
#include "exe/objects/components.h"
#include "exe/objects/lists.h"
#include "exe/objects/registry.h"
#include "exe/objects/small_classes.h"
#include "exe/objects/streams.h"
#include "exe/shell/crt_entries.h"

namespace game::exe {

namespace tk = toolkit;

namespace {

// A node of a typed list: the toolkit's two links, then the element.
constexpr uint32_t kNodeElement = tk::kCellElement;
constexpr uint32_t kStringPairNodeSize = 8 + 16;
constexpr uint32_t kNamedValueNodeSize = 8 + 12;

int32_t vb_entry(const GuestContext& ctx, uint32_t object, uint32_t index) {
  return ctx.read_i32(ctx.read32(object + 4) + 4 * index);
}

// Drops one reference; the last one deletes the object through Streamable.
void drop_reference(GuestContext& ctx, uint32_t object) {
  const int32_t count = ctx.read_i32(object + kRefCount) - 1;
  ctx.write32(object + kRefCount, static_cast<uint32_t>(count));
  if (count <= 0) call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, streamable_part(ctx, object), kStreamableDelete, 1u);
}

// Reads a string into a temporary, assigns it to `member` and destroys it.
void read_string_into(GuestContext& ctx, uint32_t member, uint32_t stream) {
  GuestFrame frame(ctx);
  const uint32_t text = frame.alloc(tk::kStringSize);
  ReadString(ctx, text, stream);
  tk::assign_string(ctx, member, text);
  tk::destroy_string(ctx, text);
}

// The value interface of an object: entry 3 of its virtual-base table.
uint32_t value_interface(const GuestContext& ctx, uint32_t object) { return virtual_base(ctx, object, 4, 3); }

uint32_t unset_code(const GuestContext& ctx) { return ctx.read32(kUnsetCode); }

// DestroyKeyTrackBaseWhole's frame: the object at EBP - 0x10, a piece for
// the pair list, the two names and the StreamableObject part.
constexpr uint32_t kWholeBaseKept = 0x10, kWholeBaseHandler = 0x4ada9b;
constexpr uint32_t kWholeBasePairs = 0x4ada5a, kWholeBaseSecond = 0x4ada66, kWholeBaseFirst = 0x4ada73,
                   kWholeBaseObject = 0x4ada80;

const RoutineRegistrar kEntries[] = {
    {kWholeBaseHandler, &frame_handler_in_image<kWholeBaseHandler>, "DestroyKeyTrackBaseWhole frame handler"},
    {kWholeBasePairs, &unwind_call_on_member<kWholeBaseKept, kTrackPairs, DestroyKeyTrackBasePart.address>,
     "DestroyKeyTrackBaseWhole unwind"},
    {kWholeBaseSecond, &unwind_slot_on_member<kWholeBaseKept, kTrackSecondName, tk::kDestroyStringSlot>,
     "DestroyKeyTrackBaseWhole unwind"},
    {kWholeBaseFirst, &unwind_slot_on_member<kWholeBaseKept, kTrackFirstName, tk::kDestroyStringSlot>,
     "DestroyKeyTrackBaseWhole unwind"},
    {kWholeBaseObject, &unwind_call_on_member<kWholeBaseKept, kObjectStreamable, DestroyStreamableObjectPart.address>,
     "DestroyKeyTrackBaseWhole unwind"},
};

}  // namespace

// ---- checked reads ----

bool read_string_checked(GuestContext& ctx, uint32_t result, uint32_t stream) {
  GuestFrame frame(ctx);
  const uint32_t local = frame.alloc(4);
  const bool counted = stream_read(ctx, stream, local, 4) != 0;
  const uint32_t length = counted ? ctx.read32(local) : 0;
  const uint32_t text = length == 0 ? 0 : read_text_block(ctx, stream, length);
  if (text == 0) {
    tk::construct_empty_string(ctx, result);
    return counted && length == 0;
  }
  tk::construct_string(ctx, result, text, 0);
  return true;
}

bool read_float_checked(GuestContext& ctx, uint32_t stream, float& value) {
  GuestFrame frame(ctx);
  const uint32_t local = frame.alloc(4);
  // A dry stream is told apart from a 0.0, so that a loop whose count came
  // from the file can end there.
  if (stream_read(ctx, stream, local, 4) == 0) return false;
  value = static_cast<float>(static_cast<double>(ctx.read_f32(local)));  // through the x87 stack
  return true;
}

// The object a reader made, cast to the class the record needs. An object of
// another class is deleted: the game's readers drop it with no handle to it
// and so leak it, once for every such object a file holds.
uint32_t cast_read_object(GuestContext& ctx, uint32_t object, uint32_t from, uint32_t to) {
  const uint32_t cast = DynamicCast(ctx, object, 0, from, to, 0);
  if (cast == 0 && object != 0) call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, object, kStreamableDelete, 1u);
  return cast;
}

// ---- ObjectList ----

void destroy_object_list(GuestContext& ctx, uint32_t list) {
  ctx.write32(list, kObjectListTable);
  tk::clear_list(ctx, list);
  tk::destroy_list(ctx, list);
}

void append_object_reference(GuestContext& ctx, uint32_t list, uint32_t object) {
  GuestFrame frame(ctx);
  const uint32_t handle = frame.alloc(4);
  ctx.write32(handle, object);
  if (object != 0) ctx.write32(object + kRefCount, ctx.read32(object + kRefCount) + 1);
  const uint32_t node = OperatorNew(ctx, tk::kCellSize);
  // Out of memory: constructing the node would write through null. The
  // object is then not listed, and the local handle's release below gives
  // back the reference taken for it.
  if (node != 0) {
    tk::construct_cell(ctx, node);
    RefHandleAssign(ctx, node + kNodeElement, handle);
    tk::append_cell(ctx, list, node);
  }
  RefHandleRelease(ctx, handle);
}

void destroy_typed_list(GuestContext& ctx, uint32_t list, uint32_t table) {
  ctx.write32(list, table);
  tk::clear_list(ctx, list);
  tk::destroy_list(ctx, list);
}

// ---- StreamableObject ----

// With no frame of its own: the game's frame only takes apart what a
// throwing member constructor leaves, and no guest exception is ever
// dispatched here (see DeleteStreamableObject).
GUEST_BODY(ConstructStreamableObject)(GuestContext& ctx, uint32_t self, uint32_t most_derived) {
  if (most_derived != 0) {
    ctx.write32(self + 4, kStreamableObjectVbTable);
    ctx.write32(self + kObjectStreamable, kStreamableTable);
  }
  ctx.write32(self + kRefCount, 0);
  ctx.write32(self, kRefCountedTable);
  ctx.write32(streamable_part(ctx, self), kRefCountedStreamableTable);
  tk::construct_string(ctx, self + kObjectClassName, kDefaultClassNameText);
  tk::construct_string(ctx, self + kObjectName, kDefaultObjectNameText);
  tk::construct_list(ctx, self + kObjectChildren);
  ctx.write32(self + kObjectChildren, kObjectListTable);
  ctx.write32(self, kStreamableObjectTable);
  const uint32_t streamable = streamable_part(ctx, self);
  ctx.write32(streamable, kStreamableObjectStreamableTable);
  ctx.write32(streamable - 4, static_cast<uint32_t>(vb_entry(ctx, self, 1) - 48));
  ctx.write32(self + kObjectKind, 7);
  return self;
}

GUEST_BODY(StreamableGetClassName)(GuestContext&, uint32_t self) { return self + kObjectClassName; }
GUEST_BODY(StreamableGetObjectName)(GuestContext&, uint32_t self) { return self + kObjectName; }

GUEST_BODY(StreamableHasObjectName)(GuestContext& ctx, uint32_t self, uint32_t name) {
  const uint32_t own = call_virtual<uint32_t(uint32_t)>(ctx, self, 4);
  return tk::compare_string(ctx, own, name) == 0 ? 1u : 0u;
}

GUEST_BODY(StreamableGetKind)(GuestContext& ctx, uint32_t self) { return ctx.read32(self + kObjectKind); }

GUEST_BODY(ReadStreamableObject)(GuestContext& ctx, uint32_t self, uint32_t stream) {
  const uint32_t object = self - kObjectStreamable;
  if ((ReadU16(ctx, stream) & 0xFFFF) != 0) return 0;
  read_string_into(ctx, object + kObjectClassName, stream);
  read_string_into(ctx, object + kObjectName, stream);
  ctx.write32(object + kObjectKind, ReadU16(ctx, stream) & 0xFFFF);
  const uint32_t count = ReadU32(ctx, stream);
  for (uint32_t i = 0; i < count; ++i) {
    // A stream that ran dry answers no object here, which ends the read, so
    // the file's child count needs no bound of its own. A child of another
    // class is deleted rather than left allocated with no handle to it: the
    // game's read leaks it, once for every such child a file holds.
    const uint32_t child = cast_read_object(ctx, ReadObject(ctx, stream), kStreamableType, kListElementType);
    if (child == 0) return 0;
    append_object_reference(ctx, object + kObjectChildren, child);
  }
  return 1;
}

GUEST_BODY(WriteStreamableObject)(GuestContext& ctx, uint32_t self, uint32_t stream) {
  const uint32_t object = self - kObjectStreamable;
  WriteU16(ctx, stream, 0);
  WriteString(ctx, stream, object + kObjectClassName);
  WriteString(ctx, stream, object + kObjectName);
  WriteU16(ctx, stream, ctx.read32(object + kObjectKind));
  WriteU32(ctx, stream, tk::list_count(ctx, object + kObjectChildren));
  GuestFrame frame(ctx);
  const uint32_t iterator = frame.alloc(tk::kIteratorSize);
  tk::construct_iterator(ctx, iterator, object + kObjectChildren);
  while (tk::iterator_at_end(ctx, iterator) == 0) {
    const uint32_t child = tk::iterator_element(ctx, iterator);
    call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, streamable_part(ctx, child), kStreamableWriteObject, stream);
    tk::iterator_next(ctx, iterator);
  }
  tk::slot_call<void>(ctx, tk::kDestroyIteratorASlot, iterator);
  return 1;
}

// ---- destructor parts ----

// These take their members apart straight through, with no unwind frame;
// DeleteStreamableObject below says why no member's throw is ever met.
GUEST_BODY(DestroyStreamableObjectPart)(GuestContext& ctx, uint32_t self) {
  const uint32_t object = self - kObjectStreamable;
  destroy_object_list(ctx, object + kObjectChildren);
  tk::destroy_string(ctx, object + kObjectName);
  tk::destroy_string(ctx, object + kObjectClassName);
  DoNothing(ctx, object);
}

GUEST_BODY(DestroyStreamableObjectComplete)(GuestContext& ctx, uint32_t self) {
  DestroyStreamableObjectPart(ctx, self + kObjectStreamable);
  ctx.write32(self + kObjectStreamable, kStreamableTable);
}

GUEST_BODY(DestroyRefCountedBase)(GuestContext& ctx, uint32_t self) { ctx.write32(self + 12, kStreamableTable); }

// Its members are destroyed straight through, with no unwind frame: no guest
// exception is ever dispatched in this runtime (a throw, a fault or a failed
// allocation ends the run), so the game's way of still destroying the later
// members when one of them throws can never be taken.
uint32_t DeleteStreamableObject(GuestContext& ctx, uint32_t self, uint32_t flags) {
  self -= ctx.read32(self - 4);
  const uint32_t object = self - kObjectStreamable;
  DestroyStreamableObjectPart(ctx, self);
  ctx.write32(self, kStreamableTable);
  if (flags & 1) OperatorDelete(ctx, object);
  return object;
}

uint32_t DeleteRefCounted(GuestContext& ctx, uint32_t self, uint32_t flags) {
  const uint32_t object = self - 12;
  ctx.write32(self, kStreamableTable);
  if (flags & 1) OperatorDelete(ctx, object);
  return object;
}

// Straight through, as DeleteStreamableObject says why.
GUEST_BODY(DeleteStreamObjectD)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  self -= ctx.read32(self - 4);
  tk::destroy_string(ctx, self - 12);
  DestroyStreamableObjectPart(ctx, self - 8);
  ctx.write32(self, kStreamableTable);
  if (flags & 1) OperatorDelete(ctx, self - 60);
  return self - 60;
}

// ---- KeyTrackBase ----

GUEST_BODY(ConstructKeyTrackBase)(GuestContext& ctx, uint32_t self, uint32_t most_derived) {
  if (most_derived != 0) {
    ctx.write32(self + 4, kKeyTrackBaseVbTable);
    ctx.write32(self + kKeyTrackBaseStreamable, kStreamableTable);
  }
  ConstructStreamableObject(ctx, self, 0);
  ctx.write32(self + kTrackCode, 0);
  tk::construct_empty_string(ctx, self + kTrackFirstName);
  tk::construct_empty_string(ctx, self + kTrackSecondName);
  tk::construct_list(ctx, self + kTrackPairs);
  ctx.write32(self + kTrackPairs, kStringPairListTable);
  ctx.write32(self, kKeyTrackBaseTable);
  const uint32_t streamable = streamable_part(ctx, self);
  ctx.write32(streamable, kKeyTrackBaseStreamableTable);
  ctx.write32(streamable - 4, static_cast<uint32_t>(vb_entry(ctx, self, 1) - 84));
  ctx.write32(self + kObjectKind, kKeyTrackBaseKind);
  ctx.write32(self + kTrackCode, 0);
  return self;
}

GUEST_BODY(ReadKeyTrackBase)(GuestContext& ctx, uint32_t self, uint32_t stream) {
  const uint32_t object = self - kKeyTrackBaseStreamable;
  if ((ReadU16(ctx, stream) & 0xFFFF) != 0) return 0;
  ctx.write32(object + kTrackCode, ReadU32(ctx, stream));
  read_string_into(ctx, object + kTrackFirstName, stream);
  read_string_into(ctx, object + kTrackSecondName, stream);
  const uint32_t count = ReadU32(ctx, stream);
  for (uint32_t i = 0; i < count; ++i) {
    GuestFrame frame(ctx);
    const uint32_t pair = frame.alloc(16), text = frame.alloc(tk::kStringSize);
    tk::construct_empty_string(ctx, pair);
    tk::construct_empty_string(ctx, pair + 8);
    const bool second = read_string_checked(ctx, text, stream);
    tk::assign_string(ctx, pair + 8, text);
    tk::destroy_string(ctx, text);
    const bool first = second && read_string_checked(ctx, text, stream);
    if (second) {
      tk::assign_string(ctx, pair, text);
      tk::destroy_string(ctx, text);
    }
    if (!first) {
      // The stream ran dry inside the pairs: a count read from a damaged
      // record must not go on making empty pairs.
      DestroyStringPair(ctx, pair);
      return 0;
    }
    const uint32_t node = OperatorNew(ctx, kStringPairNodeSize);
    tk::construct_cell(ctx, node);
    tk::copy_string(ctx, node + kNodeElement, pair);
    tk::copy_string(ctx, node + kNodeElement + 8, pair + 8);
    tk::append_cell(ctx, object + kTrackPairs, node);
    DestroyStringPair(ctx, pair);
  }
  return ReadStreamableObject(ctx, object + kObjectStreamable, stream) != 0 ? 1u : 0u;
}

GUEST_BODY(WriteKeyTrackBase)(GuestContext& ctx, uint32_t self, uint32_t stream) {
  const uint32_t object = self - kKeyTrackBaseStreamable;
  WriteU16(ctx, stream, 0);
  WriteU32(ctx, stream, ctx.read32(object + kTrackCode));
  WriteString(ctx, stream, object + kTrackFirstName);
  WriteString(ctx, stream, object + kTrackSecondName);
  WriteU32(ctx, stream, tk::list_count(ctx, object + kTrackPairs));
  {
    GuestFrame frame(ctx);
    const uint32_t iterator = frame.alloc(tk::kIteratorSize);
    tk::construct_iterator(ctx, iterator, object + kTrackPairs);
    while (tk::iterator_at_end(ctx, iterator) == 0) {
      const uint32_t pair = ctx.read32(iterator + tk::kIteratorCell) + kNodeElement;
      WriteString(ctx, stream, pair + 8);
      WriteString(ctx, stream, pair);
      tk::iterator_next(ctx, iterator);
    }
    tk::destroy_iterator(ctx, iterator);
  }
  return WriteStreamableObject(ctx, object + kObjectStreamable, stream);
}

GUEST_BODY(DestroyKeyTrackBasePart)(GuestContext& ctx, uint32_t self) {
  destroy_typed_list(ctx, self, kStringPairListTable);
}

// No unwind frame either, for DeleteStreamableObject's reason.
void DestroyKeyTrackBaseMembers(GuestContext& ctx, uint32_t object) {
  DestroyKeyTrackBasePart(ctx, object + kTrackPairs);
  tk::destroy_string(ctx, object + kTrackSecondName);
  tk::destroy_string(ctx, object + kTrackFirstName);
  DestroyStreamableObjectPart(ctx, object + kObjectStreamable);
}

GUEST_BODY(DestroyKeyTrackBaseWhole)(GuestContext& ctx, uint32_t self) {
  destroy_in_pieces(ctx, self, kWholeBaseKept, kWholeBaseHandler,
                    {kWholeBasePairs, kWholeBaseSecond, kWholeBaseFirst, kWholeBaseObject});
  ctx.write32(self + kKeyTrackBaseStreamable, kStreamableTable);
}

// Straight through, as DeleteStreamableObject says why.
uint32_t DeleteKeyTrackBase(GuestContext& ctx, uint32_t self, uint32_t flags) {
  self -= ctx.read32(self - 4);
  const uint32_t object = self - kKeyTrackBaseStreamable;
  DestroyKeyTrackBaseMembers(ctx, object);
  ctx.write32(self, kStreamableTable);
  if (flags & 1) OperatorDelete(ctx, object);
  return object;
}

// ---- string pairs and named values ----

// A throw out of the second string's destruction ends the run (see
// DeleteStreamableObject), so the first needs no unwind step to follow it.
void DestroyStringPair(GuestContext& ctx, uint32_t pair) {
  tk::destroy_string(ctx, pair + 8);
  tk::destroy_string(ctx, pair);
}

// The node copies build their element with no unwind frame, as
// DeleteStreamableObject says why: a string copy or a clone that throws ends
// the run, so the game's way of destroying the parts already built and
// freeing the node before the exception goes on can never be taken.
uint32_t CopyStringPairNode(GuestContext& ctx, uint32_t, uint32_t source) {
  const uint32_t node = OperatorNew(ctx, kStringPairNodeSize);
  if (node == 0) return 0;
  tk::construct_cell(ctx, node);
  tk::copy_string(ctx, node + kNodeElement, source + kNodeElement);
  tk::copy_string(ctx, node + kNodeElement + 8, source + kNodeElement + 8);
  return node;
}

void DeleteStringPairNode(GuestContext& ctx, uint32_t, uint32_t node) {
  if (node == 0) return;
  DestroyStringPair(ctx, node + kNodeElement);
  OperatorDelete(ctx, node);
}

GUEST_BODY(CopyNamedValue)(GuestContext& ctx, uint32_t self, uint32_t source) {
  ctx.write32(self, ctx.read32(source));
  tk::copy_string(ctx, self + 4, source + 4);
  return self;
}

GUEST_BODY(AssignNamedValue)(GuestContext& ctx, uint32_t self, uint32_t source) {
  ctx.write32(self, ctx.read32(source));
  tk::assign_string(ctx, self + 4, source + 4);
  return self;
}

GUEST_BODY(DestroyStringMember)(GuestContext& ctx, uint32_t self) { tk::destroy_string(ctx, self + 4); }

uint32_t CopyNamedValueNode(GuestContext& ctx, uint32_t, uint32_t source) {
  const uint32_t node = OperatorNew(ctx, kNamedValueNodeSize);
  if (node == 0) return 0;
  tk::construct_cell(ctx, node);
  CopyNamedValue(ctx, node + kNodeElement, source + kNodeElement);
  return node;
}

void DeleteNamedValueNode(GuestContext& ctx, uint32_t, uint32_t node) {
  if (node == 0) return;
  DestroyStringMember(ctx, node + kNodeElement);
  OperatorDelete(ctx, node);
}

bool read_named_value_node(GuestContext& ctx, uint32_t stream, uint32_t list) {
  GuestFrame frame(ctx);
  const uint32_t name = frame.alloc(tk::kStringSize), named = frame.alloc(12);
  float value = 0.0f;
  // Nothing is appended once the stream is dry: the callers' counts come
  // from the file.
  if (!read_float_checked(ctx, stream, value)) return false;
  if (!read_string_checked(ctx, name, stream)) {
    tk::destroy_string(ctx, name);
    return false;
  }
  ConstructNamedValue(ctx, named, std::bit_cast<uint32_t>(value), name);
  const uint32_t node = OperatorNew(ctx, kNamedValueNodeSize);
  // Out of memory: a node built at null would be written through null, and
  // a null node in the list would be read through by every later walk. The
  // pair is left out; the stream stays in step for the next one.
  if (node != 0) {
    tk::construct_cell(ctx, node);
    CopyNamedValue(ctx, node + kNodeElement, named);
    tk::append_cell(ctx, list, node);
  }
  DestroyStringMember(ctx, named);
  tk::destroy_string(ctx, name);
  return true;
}

uint32_t CopyWordNode(GuestContext& ctx, uint32_t, uint32_t source) {
  const uint32_t node = OperatorNew(ctx, tk::kCellSize);
  if (node == 0) return 0;
  tk::construct_cell(ctx, node);
  ctx.write32(node + kNodeElement, ctx.read32(source + kNodeElement));
  return node;
}

void DeleteWordNode(GuestContext& ctx, uint32_t, uint32_t node) { OperatorDelete(ctx, node); }

uint32_t CopyHolderNode(GuestContext& ctx, uint32_t, uint32_t source) {
  const uint32_t node = OperatorNew(ctx, tk::kCellSize + 12);
  if (node == 0) return 0;
  tk::construct_cell(ctx, node);
  CopyOwnedObject(ctx, node + kNodeElement, source + kNodeElement);
  return node;
}

void DeleteHolderNode(GuestContext& ctx, uint32_t, uint32_t node) {
  if (node == 0) return;
  DeleteOwnedObject(ctx, node + kNodeElement);
  OperatorDelete(ctx, node);
}

// ---- binding ----

GUEST_BODY(ComponentBind)(GuestContext& ctx, uint32_t self, uint32_t source, uint32_t group) {
  GuestFrame frame(ctx);
  const uint32_t handle = frame.alloc(4);
  ctx.write32(handle, source);
  if (source != 0) ctx.write32(source + kRefCount, ctx.read32(source + kRefCount) + 1);
  const uint32_t old = ctx.read32(self + kBindSource);
  if (old != 0) drop_reference(ctx, old);
  ctx.write32(self + kBindSource, source);
  ctx.write32(self + kBindGroup, group);
  ctx.write32(self + kBindResolved, 0);
  ctx.write32(self + kBindAttached, 0);
  ctx.write32(self + kBindTarget, 0);
  ctx.write32(self + kBindCode, unset_code(ctx));
  RefHandleRelease(ctx, handle);
  return 1;
}

GUEST_BODY(GetResolvedFlag)(GuestContext& ctx, uint32_t self) { return ctx.read32(self + kBindResolved); }
GUEST_BODY(GetAttachedFlag)(GuestContext& ctx, uint32_t self) { return ctx.read32(self + kBindAttached); }
GUEST_BODY(GetBindGroup)(GuestContext& ctx, uint32_t self) { return ctx.read32(self + kBindGroup); }
GUEST_BODY(GetBoundTarget)(GuestContext& ctx, uint32_t self) { return ctx.read32(self + kBindTarget); }

GUEST_BODY(GetSourceTag)(GuestContext& ctx, uint32_t self) {
  const uint32_t source = ctx.read32(self + kBindSource);
  return source != 0 ? ctx.read32(source + kTrackCode) : 0u;  // no source: no tag
}

GUEST_BODY(ResolveBinding)(GuestContext& ctx, uint32_t self) {
  if (ctx.read32(self + kBindResolved) != 0) return 1;
  const uint32_t source = ctx.read32(self + kBindSource), group = ctx.read32(self + kBindGroup);
  // A component bound to no source or no group (ComponentBind takes an
  // empty handle) has nothing to resolve against, and the game's resolve
  // would read the names at +52 of no object and call through a null
  // group; it stays unresolved instead. So with a group that has no finder.
  if (source == 0 || group == 0) return ctx.read32(self + kBindResolved);
  const uint32_t finder = call_virtual<uint32_t(uint32_t)>(ctx, group, 4);
  // Its slot 8 would be called through an object at guest address 0.
  if (finder == 0) return ctx.read32(self + kBindResolved);
  const uint32_t first = call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, finder, 32, source + kTrackFirstName);
  if (first == 0) return ctx.read32(self + kBindResolved);
  uint32_t value = value_interface(ctx, first);
  const uint32_t unset = unset_code(ctx);
  GuestFrame frame(ctx);
  const uint32_t iterator = frame.alloc(tk::kIteratorSize);
  tk::construct_iterator(ctx, iterator, source + kTrackPairs);
  while (tk::iterator_at_end(ctx, iterator) == 0) {
    const uint32_t node = ctx.read32(iterator + tk::kIteratorCell);
    const uint32_t code = call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, value, 0, node + 8);
    if (code != unset) {
      const uint32_t part = call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, value, 12, code);
      if (part == 0) {
        value = 0;
        break;
      }
      value = value_interface(ctx, part);
      if (value == 0) break;
      const uint32_t named = virtual_base(ctx, value, 4, 2);
      if (call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, named, 12, node + 16) == 0) {
        value = 0;
        break;
      }
    }
    tk::iterator_next(ctx, iterator);
  }
  if (value != 0) {
    const uint32_t code = call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, value, 0, source + kTrackSecondName);
    if (code != unset) {
      ctx.write32(self + kBindTarget, value);
      ctx.write32(self + kBindCode, code);
      ctx.write32(self + kBindResolved, 1);
    }
  }
  tk::destroy_iterator(ctx, iterator);
  return ctx.read32(self + kBindResolved);
}

GUEST_BODY(ClearBinding)(GuestContext& ctx, uint32_t self) {
  ctx.write32(self + kBindTarget, 0);
  ctx.write32(self + kBindCode, unset_code(ctx));
  ctx.write32(self + kBindResolved, 0);
  if (call_virtual<uint32_t(uint32_t)>(ctx, self, 8) != 0) call_virtual<void(uint32_t, uint32_t)>(ctx, self, kBindDetachSlot, 0u);
}

GUEST_BODY(AttachBinding)(GuestContext& ctx, uint32_t self) {
  if (call_virtual<uint32_t(uint32_t)>(ctx, self, 4) == 0) return 0;
  if (ctx.read32(self + kBindAttached) != 0) return 1;
  const uint32_t target = ctx.read32(self + kBindTarget);
  if (call_virtual<uint32_t(uint32_t, uint32_t, uint32_t)>(ctx, target, 4, ctx.read32(self + kBindCode), self) == 0) return 0;
  ctx.write32(self + kBindAttached, 1);
  return 1;
}

void DetachBeforeDeleting(GuestContext& ctx, uint32_t object) {
  // The node a component drives keeps it as the driver of its value, and
  // evaluates it every frame, until it is told to let go: a component
  // deleted while attached would be evaluated after it is gone. So it
  // detaches first, telling its target, through its own detach operation
  // (slot 9), as the binding's clear reaches it; told, the node forgets the
  // driver before it answers, so nothing comes back. The attached flag is
  // the binding's (0 or 1; a component leaves its scene only once bound).
  if (ctx.read32(object + kBindAttached) == 1 && ctx.read32(object + kBindTarget) != 0)
    call_virtual<void(uint32_t, uint32_t)>(ctx, object, kBindDetachSlot, 1u);
}

GUEST_BODY(DetachBinding)(GuestContext& ctx, uint32_t self, uint32_t notify) {
  ctx.write32(self + kBindAttached, 0);
  const uint32_t target = ctx.read32(self + kBindTarget);
  // A cleared or never resolved binding has no target left to tell, and the
  // notice would call through a null table.
  if (notify != 0 && target != 0) call_virtual<void(uint32_t, uint32_t)>(ctx, target, 8, ctx.read32(self + kBindCode));
}

}  // namespace game::exe
