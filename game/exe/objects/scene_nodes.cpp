#include "exe/objects/scene_nodes.h"

#include "exe/common/toolkit_imports.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/objects/animation_calls_decl.h"
#include "exe/objects/animation_helpers.h"
#include "exe/objects/callbacks.h"
#include "exe/objects/component_base.h"
#include "exe/objects/engine_slots_decl.h"
#include "exe/objects/key_evaluation.h"
#include "exe/objects/library_scene.h"
#include "exe/objects/maths.h"
#include "exe/objects/node_hierarchy.h"
#include "exe/objects/small_classes.h"
#include "exe/objects/streams.h"
#include "exe/objects/value_components.h"
#include "exe/objects/wide_component.h"
#include "exe/shell/crt_entries.h"
#include "exe/shell/memory_helpers.h"

namespace game::exe {

namespace {

// The default property operations of InterfaceRoot.
constexpr uint32_t kGetDefaultProperty = 0x483432u, kSetDefaultProperty = 0x48344cu;

uint32_t node_of_values(uint32_t values) { return values - kSceneNodeValues; }
uint32_t node_of_nodes(uint32_t nodes) { return nodes - kSceneNodeNodes; }
// The node's NodeInterface through its virtual-base table (entry 4).
uint32_t nodes_of(const GuestContext& ctx, uint32_t node) { return virtual_base(ctx, node, 4, 4); }
uint32_t values_of(const GuestContext& ctx, uint32_t node) { return virtual_base(ctx, node, 4, 3); }
uint32_t is_root(GuestContext& ctx, uint32_t nodes) {
  return call_virtual<uint32_t(uint32_t)>(ctx, nodes, kNodeIsRootSlot);
}
uint32_t unset_code(const GuestContext& ctx) { return ctx.read32(kUnsetCode); }
// The driver word of a code, or 0 for a code no node value has: a code of 3
// or more would reach past the three words into the visible flag and the
// engine record, so it attaches, detaches and answers nothing.
uint32_t driver_word(uint32_t node, uint32_t code) { return code <= kVisibilityCode ? node + kSceneNodeDrivers + 4 * code : 0; }

uint32_t engine_call(GuestContext& ctx, uint32_t slot, uint32_t a) {
  return call_guest<Cdecl, uint32_t(uint32_t)>(ctx, ctx.read32(slot), a);
}
uint32_t engine_call(GuestContext& ctx, uint32_t slot, uint32_t a, uint32_t b) {
  return call_guest<Cdecl, uint32_t(uint32_t, uint32_t)>(ctx, ctx.read32(slot), a, b);
}

// A driver evaluated at the time into `out`: its value interface's slot 4,
// then its evaluation with the node's value interface and the channel name.
void evaluate_driver(GuestContext& ctx, uint32_t driver, float time, uint32_t out, uint32_t values, uint32_t channel) {
  call_virtual<void(uint32_t, float)>(ctx, virtual_base(ctx, driver, 4, 3), kValueAnimateSlot, time);
  call_virtual<void(uint32_t, uint32_t, uint32_t, uint32_t)>(ctx, driver, kDriverEvaluateSlot, out, values,
                                                             kChannelNames + 8 * channel);
}

float f32_at(const GuestContext& ctx, uint32_t at) { return ctx.read_f32(at); }
// Element (r, c) of a Matrix4.
uint32_t element(uint32_t m, uint32_t r, uint32_t c) { return m + 16 * r + 4 * c; }
// A float times a scale constant, truncated toward zero by the C runtime's
// conversion, whose low dword is kept (a product past the 32-bit range keeps
// the low bits of its 64-bit truncation).
int32_t scaled(GuestContext& ctx, uint32_t at, uint32_t scale) {
  return crt_ftol(ctx, static_cast<double>(ctx.read_f32(at)) * static_cast<double>(ctx.read_f32(scale)));
}

// Position P of AnimateNode from driver 0 under a parent that is the root:
// scaled by the owner's interface found under InterfaceNameB, then moved
// by the driver's owner's offset.
void place_under_root(GuestContext& ctx, uint32_t nodes, uint32_t driver, uint32_t p) {
  GuestFrame frame(ctx);
  const uint32_t holder = frame.alloc(8), v = frame.alloc(12), buffer = frame.alloc(12);
  const uint32_t owner = call_virtual<uint32_t(uint32_t)>(ctx, nodes, kNodeOwnerSlot);
  uint32_t s = 0;
  if (owner != 0) {
    const uint32_t found = call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, virtual_base(ctx, owner, 4, 1), 4,
                                                                      kInterfaceNameB);
    s = DynamicCast(ctx, found, 0, kInterfaceSourceType, kScaleInterfaceType, 0);
  }
  ctx.write32(holder, 0);
  ctx.write32(holder + 4, s);
  if (s != 0) {
    if (call_virtual<uint32_t(uint32_t)>(ctx, s, 12) != 0) {
      ctx.write_f32(p, 0.0f);
      ctx.write_f32(p + 4, 0.0f);
    }
    call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, s, 20, v);
    for (uint32_t i = 0; i < 12; i += 4) ctx.write_f32(p + i, f32_at(ctx, p + i) * f32_at(ctx, v + i));
  }
  // A driver with no owner has no offset to add; the game's code would call
  // its slot 9 through a null table.
  const uint32_t driver_owner = call_virtual<uint32_t(uint32_t)>(ctx, driver, kDriverOwnerSlot);
  if (driver_owner != 0) {
    const uint32_t w = call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, driver_owner, 36, buffer);
    for (uint32_t i = 0; i < 12; i += 4) ctx.write_f32(p + i, f32_at(ctx, p + i) + f32_at(ctx, w + i));
  }
  ReleaseHeldObject(ctx, holder);  // lets go of S
}


}  // namespace

// ---- value interface (this = node + 344) ----

GUEST_BODY(FindNodeValue)(GuestContext& ctx, uint32_t self, uint32_t name) {
  const uint32_t node = node_of_values(self);
  if (is_root(ctx, nodes_of(ctx, node)) != 0) return unset_code(ctx);
  for (uint32_t i = 0; i < 3; ++i)
    if (toolkit::compare_string(ctx, kChannelNames + 8 * i, name) == 0) return i;
  return unset_code(ctx);
}

GUEST_BODY(AttachNodeDriver)(GuestContext& ctx, uint32_t self, uint32_t code, uint32_t component) {
  const uint32_t node = node_of_values(self);
  if (is_root(ctx, nodes_of(ctx, node)) != 0) return 0;
  if (code == unset_code(ctx)) return 0;
  const uint32_t word = driver_word(node, code);
  // A code past the three channels would store the driver over another field.
  if (word == 0) return 0;
  const uint32_t current = ctx.read32(word);
  if (current != 0) {
    const uint32_t old_rank = call_virtual<uint32_t(uint32_t)>(ctx, current, kDriverRankSlot);
    const uint32_t new_rank = call_virtual<uint32_t(uint32_t)>(ctx, component, kDriverRankSlot);
    if (old_rank >= new_rank) return 0;
    call_virtual<void(uint32_t, uint32_t)>(ctx, values_of(ctx, node), kValueDetachSlot, code);
  }
  ctx.write32(word, component);
  return 1;
}

GUEST_BODY(DetachNodeDriver)(GuestContext& ctx, uint32_t self, uint32_t code) {
  if (code == unset_code(ctx)) return;
  const uint32_t word = driver_word(node_of_values(self), code);
  // A code past the three channels has no driver word to let go of.
  if (word == 0 || ctx.read32(word) == 0) return;
  // The driver is forgotten before it is told: told with 1, it detaches
  // itself telling its target, this node, which then has no driver of the
  // code left to let go of again.
  const uint32_t driver = ctx.read32(word);
  ctx.write32(word, 0);
  call_virtual<void(uint32_t, uint32_t)>(ctx, driver, kDriverReleaseSlot, 1u);
}

GUEST_BODY(GetNodeDriver)(GuestContext& ctx, uint32_t self, uint32_t code) {
  if (code == unset_code(ctx)) return 0;
  const uint32_t word = driver_word(node_of_values(self), code);
  return word != 0 ? ctx.read32(word) : 0;
}

// No unwind frame to let go of S after a throw: none is ever dispatched in
// this runtime (see DeleteStreamableObject), and S is let go of on the way out.
GUEST_BODY(AnimateNode)(GuestContext& ctx, uint32_t self, float time) {
  const uint32_t node = node_of_values(self);
  const uint32_t nodes = nodes_of(ctx, node);
  if (is_root(ctx, nodes) != 0) return;
  const uint32_t parent = call_virtual<uint32_t(uint32_t)>(ctx, nodes, kNodeParentSlot);
  // A node that is not the root has a parent; should none be there, asking
  // it would call through a null table, and the node is placed as one
  // directly under the root.
  const uint32_t parent_is_root = parent != 0 ? is_root(ctx, parent) : 1;
  GuestFrame frame(ctx);
  const uint32_t p = frame.alloc(12), r = frame.alloc(kMatrix4Size), m = frame.alloc(kMatrix4Size),
                 v = frame.alloc(4);
  const uint32_t rest = node + kSceneNodeRest;
  guest_fill(ctx, p, 0, 12);
  const uint32_t position = ctx.read32(node + kSceneNodeDrivers);
  if (position != 0) {
    evaluate_driver(ctx, position, time, p, self, kPositionCode);
    if (parent_is_root != 0) {
      place_under_root(ctx, nodes, position, p);
    } else {
      for (uint32_t i = 0; i < 3; ++i)
        ctx.write_f32(p + 4 * i, f32_at(ctx, p + 4 * i) + f32_at(ctx, element(rest, i, 3)));
    }
  } else {
    for (uint32_t i = 0; i < 3; ++i) ctx.write32(p + 4 * i, ctx.read32(element(rest, i, 3)));
  }
  MatrixInit(ctx, r, 0);
  const uint32_t rotation = ctx.read32(node + kSceneNodeDrivers + 4);
  if (rotation != 0) {
    evaluate_driver(ctx, rotation, time, r, self, kRotationCode);
  } else {
    guest_copy(ctx, r, rest, kMatrix4Size);
    for (uint32_t i = 0; i < 3; ++i) ctx.write_f32(element(r, i, 3), 0.0f);
  }
  guest_copy(ctx, m, r, kMatrix4Size);
  MatrixAddTranslation(ctx, m, p);
  call_virtual<void(uint32_t, uint32_t)>(ctx, nodes, kNodeSetLocalSlot, m);
  const uint32_t visibility = ctx.read32(node + kSceneNodeDrivers + 8);
  uint32_t visible = 1;
  if (visibility != 0) {
    evaluate_driver(ctx, visibility, time, v, self, kVisibilityCode);
    visible = f32_at(ctx, v) > f32_at(ctx, kParameterZero) ? 1 : 0;
  }
  ctx.write32(node + kSceneNodeVisible, visible);
}

GUEST_BODY(RemoveNodeChildren)(GuestContext& ctx, uint32_t self) {
  const uint32_t node = self - kSceneNodeInterface;
  const uint32_t values = values_of(ctx, node);
  for (uint32_t code = 0; code < 3; ++code)
    call_virtual<void(uint32_t, uint32_t)>(ctx, values, kValueDetachSlot, code);
  RemoveNodeTransformChildren(ctx, self - kTransformPartFromNodes);
}

GUEST_BODY(InitChannelNames)(GuestContext& ctx) {
  ConstructChannelNames(ctx);
  RegisterChannelNamesExit(ctx);
}
GUEST_BODY(ConstructChannelNames)(GuestContext& ctx) {
  for (uint32_t i = 0; i < 3; ++i) toolkit::construct_string(ctx, kChannelNames + 8 * i, kChannelNameTexts[i]);
}
GUEST_BODY(RegisterChannelNamesExit)(GuestContext& ctx) { AtExit(ctx, DestroyChannelNames.address); }
GUEST_BODY(DestroyChannelNames)(GuestContext& ctx) {
  DestroyArray(ctx, kChannelNames, toolkit::kStringSize, 3, ctx.read32(toolkit::kDestroyStringSlot));
}

// ---- the engine record (this = node + 352) ----

GUEST_BODY(InitSceneNode)(GuestContext& ctx, uint32_t self, uint32_t source, uint32_t parent, uint32_t owner,
                          uint32_t matrix_source) {
  const uint32_t node = node_of_nodes(self);
  HeldHandle held(ctx, source, true);
  ctx.write32(node + kSceneNodeVisible, 1);
  guest_fill(ctx, node + kSceneNodeRecord, 0, kEngineRecordSize);
  if (InitNodeTransform(ctx, self - kTransformPartFromNodes, held.copy(), parent, owner, matrix_source) == 0)
    return 0;
  // Only a node source carries a resource name; another object (or none)
  // names none: its word at +48 is no string, and reading it as one would
  // follow whatever pointer stands there.
  uint32_t index = kNoResource;
  const uint32_t object = held.object();
  if (object != 0 && ctx.read32(object) == kStreamObjectDTable &&
      toolkit::string_is_empty(ctx, object + kStreamObjectDResource) == 0) {
    const uint32_t text = toolkit::slot_call<uint32_t>(ctx, toolkit::kStringTextBSlot, object + kStreamObjectDResource);
    const int32_t found = static_cast<int32_t>(engine_call(ctx, kFindNamedResourceSlot, text));
    index = found == -1 ? kNoResource : static_cast<uint32_t>(found);
    OperatorDelete(ctx, text);
  }
  ctx.write32(node + kSceneNodeRecord + kRecordResource, index);
  for (uint32_t code = 0; code < 3; ++code) ctx.write32(node + kSceneNodeDrivers + 4 * code, 0);
  return 1;
}

GUEST_BODY(AddChildNode)(GuestContext& ctx, uint32_t self, uint32_t child) {
  const uint32_t c = DynamicCast(ctx, child, 0, kNodeInterfaceType, kSceneNodeType, 0);
  if (c != 0) engine_call(ctx, kObjectListInsertSlot, node_of_nodes(self) + kSceneNodeRecord, c + kSceneNodeRecord);
  AddNodeChild(ctx, self - kTransformPartFromNodes, child);
}

GUEST_BODY(RemoveChildNode)(GuestContext& ctx, uint32_t self, uint32_t child) {
  const uint32_t c = DynamicCast(ctx, child, 0, kNodeInterfaceType, kSceneNodeType, 0);
  if (c != 0) engine_call(ctx, kObjectListRemoveSlot, node_of_nodes(self) + kSceneNodeRecord, c + kSceneNodeRecord);
  RemoveNodeChild(ctx, self - kTransformPartFromNodes, child);
}

GUEST_BODY(UpdateNodeVisibility)(GuestContext& ctx, uint32_t self) {
  const uint32_t node = node_of_nodes(self);
  const uint32_t record = node + kSceneNodeRecord;
  if (ctx.read32(record + kRecordResource) != kNoResource) {
    engine_call(ctx, ctx.read32(node + kSceneNodeVisible) != 0 ? kClearObjectHighBitSlot : kSetObjectHighBitSlot,
                record);
  }
  UpdateChildNodes(ctx, self - kTransformPartFromNodes);
}

GUEST_BODY(SetNodeMatrix)(GuestContext& ctx, uint32_t self, uint32_t matrix) {
  StoreNodeMatrix(ctx, self - kTransformPartFromNodes, matrix);
  const uint32_t record = node_of_nodes(self) + kSceneNodeRecord;
  const bool root = is_root(ctx, nodes_of(ctx, node_of_nodes(self))) != 0;
  const uint32_t rotation = record + (root ? kRecordWorldRotation : kRecordLocalRotation);
  for (uint32_t r = 0; r < 3; ++r)
    for (uint32_t c = 0; c < 3; ++c)
      ctx.write32(rotation + 4 * (3 * c + r), static_cast<uint32_t>(scaled(ctx, element(matrix, r, c), kRotationScale)));
  const uint32_t position = record + (root ? kRecordWorldPosition : kRecordLocalPosition);
  for (uint32_t i = 0; i < 3; ++i)
    ctx.write32(position + 4 * i, static_cast<uint32_t>(scaled(ctx, element(matrix, i, 3), kPositionScale)));
  if (root)
    for (uint32_t i = 0; i < 3; ++i) ctx.write32(record + kRecordLocalPosition + 4 * i, 0);
}

GUEST_BODY(QueryNodeByName)(GuestContext& ctx, uint32_t self, uint32_t name) {
  if (toolkit::compare_string(ctx, name, kInterfaceNameC) == 0) return self - kSceneNodeRoot;
  return QueryByName(ctx, self - 284, name);
}
GUEST_BODY(ReleaseNodeInterface)(GuestContext&, uint32_t) {}
GUEST_BODY(GetNodeEngineObject)(GuestContext&, uint32_t self) { return self + kSceneNodeRecord; }
GUEST_BODY(GetInterfaceNameC)(GuestContext&, uint32_t) { return kInterfaceNameC; }
GUEST_BODY(InitInterfaceNameC)(GuestContext& ctx) {
  ConstructInterfaceNameC(ctx);
  RegisterInterfaceNameCExit(ctx);
}
GUEST_BODY(ConstructInterfaceNameC)(GuestContext& ctx) {
  toolkit::construct_string(ctx, kInterfaceNameC, kInterfaceNameCText);
}
GUEST_BODY(RegisterInterfaceNameCExit)(GuestContext& ctx) { AtExit(ctx, DestroyInterfaceNameC.address); }
GUEST_BODY(DestroyInterfaceNameC)(GuestContext& ctx) { destroy_guarded_string(ctx, kInterfaceNameC, kInterfaceNameCGuard); }

// ---- node and model sources ----

namespace {
// The constructors' common steps around the base part's constructor.
// The two source constructors, their node source's Read and the model's
// bind keep no unwind frame: what it would take down (the parts built, the
// local string, the new block and the handle copies) matters only after a
// throw, which ends the run (see DeleteStreamableObject).
template <class Base>
uint32_t construct_source(GuestContext& ctx, uint32_t self, uint32_t most_derived, uint32_t vb_table,
                          uint32_t streamable_at, uint32_t table, uint32_t streamable_table, uint32_t class_text,
                          Base&& base) {
  if (most_derived != 0) {
    ctx.write32(self + 4, vb_table);
    ctx.write32(self + streamable_at, kStreamableTable);
  }
  base();
  ctx.write32(self, table);
  const uint32_t entry = ctx.read32(ctx.read32(self + 4) + 4);
  const uint32_t streamable = self + 4 + entry;
  ctx.write32(streamable, streamable_table);
  ctx.write32(streamable - 4, entry - (streamable_at - 4));
  return streamable;
}
}  // namespace

GUEST_BODY(ConstructStreamObjectD)(GuestContext& ctx, uint32_t self, uint32_t most_derived) {
  construct_source(ctx, self, most_derived, kStreamObjectDVbTable, 60, kStreamObjectDTable,
                   kStreamObjectDStreamableTable, kStreamObjectDClassText, [&] {
                     ConstructStreamableObject(ctx, self, 0u);
                     toolkit::construct_empty_string(ctx, self + kStreamObjectDResource);
                   });
  ctx.write32(self + 28, 1);
  toolkit::assign_string_text(ctx, self + 12, kStreamObjectDClassText);
  return self;
}

GUEST_BODY(ConstructStreamObjectE)(GuestContext& ctx, uint32_t self, uint32_t most_derived) {
  construct_source(ctx, self, most_derived, kStreamObjectEVbTable, 72, kStreamObjectETable,
                   kStreamObjectEStreamableTable, kStreamObjectEClassText,
                   [&] { ConstructObjectGroupB(ctx, self, 0u); });
  toolkit::assign_string_text(ctx, self + 12, kStreamObjectEClassText);
  return self;
}

GUEST_BODY(ReadStreamObjectD)(GuestContext& ctx, uint32_t self, uint32_t stream) {
  if ((ReadU16(ctx, stream) & 0xffff) != 0) return 0;
  GuestFrame frame(ctx);
  const uint32_t name = frame.alloc(toolkit::kStringSize);
  ReadString(ctx, name, stream);
  toolkit::assign_string(ctx, self - 12, name);
  toolkit::destroy_string(ctx, name);
  return ReadStreamableObject(ctx, self - 8, stream) != 0 ? 1 : 0;
}

GUEST_BODY(WriteStreamObjectD)(GuestContext& ctx, uint32_t self, uint32_t stream) {
  WriteU16(ctx, stream, 0);
  WriteString(ctx, stream, self - 12);
  return WriteStreamableObject(ctx, self - 8, stream);
}

GUEST_BODY(ReadStreamObjectE)(GuestContext& ctx, uint32_t self, uint32_t stream) {
  if ((ReadU16(ctx, stream) & 0xffff) != 0) return 0;
  return ReadObjectGroupB(ctx, self, stream) != 0 ? 1 : 0;
}

GUEST_BODY(WriteStreamObjectE)(GuestContext& ctx, uint32_t self, uint32_t stream) {
  WriteU16(ctx, stream, 0);
  return WriteObjectGroupB(ctx, self, stream);
}

// ---- the model instance ----

GUEST_BODY(BindModelInstance)(GuestContext& ctx, uint32_t self, uint32_t source) {
  HeldHandle held_source(ctx, source, true);
  ctx.write32(self + kModelHidden, 0);
  const uint32_t block = OperatorNew(ctx, kStreamObjectDSize);
  // Out of memory: the game's code would name a null source; the bind fails.
  if (block == 0) return 0;
  ConstructStreamObjectD(ctx, block, 1u);
  toolkit::assign_string(ctx, block + 20, kNoParentMarkerString);
  HeldHandle root_source(ctx, block, false);
  const uint32_t interface = component_interface(ctx, self);
  const auto scene = [&] { return call_virtual<uint32_t(uint32_t)>(ctx, interface, kGetOwnerSceneSlot); };
  // An instance in no scene has nowhere to create its root node; the call
  // would go through a null table. The bind fails as when nothing is made.
  const uint32_t first_scene = scene();
  const uint32_t created =
      first_scene != 0 ? call_virtual<uint32_t(uint32_t, uint32_t, uint32_t)>(
                             ctx, first_scene, kSceneCreateFromSourceSlot, root_source.copy(), interface)
                       : 0;
  const uint32_t node = DynamicCast(ctx, created, 0, kComponentInterfaceType, kNodeInterfaceType, 0);
  ctx.write32(self + kModelRootNode, node);
  if (node == 0) return 0;
  using Init = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
  if (call_virtual<Init>(ctx, node, kNodeInitSlot, root_source.copy(), 0u, self, 0u) == 0) {
    const uint32_t again = scene();
    if (again != 0)
      call_virtual<void(uint32_t, uint32_t, uint32_t)>(ctx, again, kSceneRemoveObjectSlot,
                                                       component_interface(ctx, node), 0u);
    // The node is gone (the scene hands it back to its descriptor, which
    // deletes it): kept at +152 as the game keeps it, a later pass would
    // reach freed memory through the instance.
    ctx.write32(self + kModelRootNode, 0);
    return 0;
  }
  return FillFromDescription(ctx, self, held_source.copy()) != 0 ? 1 : 0;
}

GUEST_BODY(DrawModelInstance)(GuestContext& ctx, uint32_t self) {
  const uint32_t object = self - kModelDrawEntry;
  WideVisitTree(ctx, self - 4);
  if (call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, virtual_base(ctx, object, 4, 1), 12, kHiddenPropertyName) != 0)
    return;
  const uint32_t node = DynamicCast(ctx, ctx.read32(object + kModelRootNode), 0, kNodeInterfaceType, kSceneNodeType, 0);
  // Without a root node the cast gives 0 and the engine would be handed
  // guest address 208 as a record tree: there is nothing to draw.
  if (node != 0) engine_call(ctx, kDrawObjectTreeSlot, node + kSceneNodeRecord);
}

GUEST_BODY(GetModelProperty)(GuestContext& ctx, uint32_t self, uint32_t name) {
  if (toolkit::compare_string(ctx, name, kHiddenPropertyName) == 0) return ctx.read32(self - 8);
  return call_guest<Thiscall, uint32_t(uint32_t, uint32_t)>(ctx, kGetDefaultProperty, self, name);
}

GUEST_BODY(SetModelProperty)(GuestContext& ctx, uint32_t self, uint32_t name, uint32_t value) {
  if (toolkit::compare_string(ctx, name, kHiddenPropertyName) == 0) {
    ctx.write32(self - 8, value);
    return;
  }
  call_guest<Thiscall, void(uint32_t, uint32_t, uint32_t)>(ctx, kSetDefaultProperty, self, name, value);
}

GUEST_BODY(InitHiddenPropertyName)(GuestContext& ctx) {
  ConstructHiddenPropertyName(ctx);
  RegisterHiddenPropertyNameExit(ctx);
}
GUEST_BODY(ConstructHiddenPropertyName)(GuestContext& ctx) {
  toolkit::construct_string(ctx, kHiddenPropertyName, kHiddenPropertyNameText);
}
GUEST_BODY(RegisterHiddenPropertyNameExit)(GuestContext& ctx) { AtExit(ctx, DestroyHiddenPropertyName.address); }
GUEST_BODY(DestroyHiddenPropertyName)(GuestContext& ctx) { toolkit::destroy_string(ctx, kHiddenPropertyName); }

// ---- the camera ----

GUEST_BODY(SendCameraToEngine)(GuestContext& ctx, uint32_t self) {
  if (call_virtual<uint32_t(uint32_t)>(ctx, self, 4) == 0) return;
  GuestFrame frame(ctx);
  const uint32_t m = frame.alloc(kMatrix4Size), t = frame.alloc(kMatrix4Size);
  const uint32_t position = frame.alloc(12), rotation = frame.alloc(36);
  const uint32_t own = self + kCameraObjectMatrix;
  guest_copy(ctx, m, own, kMatrix4Size);
  for (uint32_t i = 0; i < 3; ++i) ctx.write_f32(element(m, i, 3), 0.0f);
  guest_copy(ctx, m, MatrixInverse(ctx, t, m), kMatrix4Size);
  for (uint32_t r = 0; r < 3; ++r)
    for (uint32_t c = 0; c < 3; ++c)
      ctx.write32(rotation + 4 * (3 * c + r), static_cast<uint32_t>(scaled(ctx, element(m, r, c), kRotationScale)));
  for (uint32_t i = 0; i < 3; ++i)
    ctx.write32(position + 4 * i, static_cast<uint32_t>(scaled(ctx, element(own, i, 3), kPositionScale)));
  engine_call(ctx, kSetCameraMatrixSlot, position, rotation);
}

}  // namespace game::exe
