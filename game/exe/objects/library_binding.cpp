#include "exe/objects/library_binding.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cpu/dispatch.h"
#include "cpu/routine.h"
#include "exe/objects/callbacks.h"
#include "exe/objects/collections.h"
#include "exe/objects/component_base.h"
#include "exe/objects/component_classes.h"
#include "exe/objects/component_group.h"
#include "exe/objects/components.h"
#include "exe/objects/library_root.h"
#include "exe/objects/library_scene.h"
#include "exe/objects/lists.h"
#include "exe/objects/scene_nodes.h"
#include "exe/objects/scene_view.h"
#include "exe/objects/streamables.h"
#include "exe/objects/streams.h"
#include "exe/objects/node_hierarchy.h"
#include "exe/objects/key_tracks.h"
#include "exe/objects/object_groups.h"
#include "exe/objects/registry.h"
#include "exe/objects/wide_component.h"
#include "pe/x86_decode.h"
#include "sys/fatal.h"

namespace game::exe {

namespace {

// ---- the this-adjusting entries ----

// An entry that takes the displacement word just below the interface it is
// entered with off ECX and continues into the routine (the entries of
// ComponentA's RemoveAllChildren are registered with its own routines).
template <uint32_t Routine>
void displaced(GuestContext& ctx) {
  ctx.ecx -= ctx.read32(ctx.ecx - 4);
  call_guest_address(ctx, Routine);
}

const RoutineRegistrar kEntries[] = {
    {0x494ba0, &displaced<DrawModelInstance.address>, "DrawModelInstance entry"},
    {0x494a50, &displaced<GetModelProperty.address>, "GetModelProperty entry"},
    {0x494a60, &displaced<SetModelProperty.address>, "SetModelProperty entry"},
    {0x494880, &displaced<QueryNodeByName.address>, "QueryNodeByName entry"},
    {0x4948a0, &displaced<RemoveNodeChildren.address>, "RemoveNodeChildren entry"},
    {0x4ae330, &displaced<ReadStreamObjectD.address>, "ReadStreamObjectD entry"},
    {0x4ae340, &displaced<WriteStreamObjectD.address>, "WriteStreamObjectD entry"},
    {0x4ae400, &displaced<ReadStreamObjectE.address>, "ReadStreamObjectE entry"},
    {0x4ae410, &displaced<WriteStreamObjectE.address>, "WriteStreamObjectE entry"},
};

// ---- the routines as their tables reach them ----

// The object an interface belongs to: the interface's displacement word
// (0 once the object is built) and its place in a finished object.
uint32_t owner_of(const GuestContext& ctx, uint32_t interface, uint32_t place) {
  return interface - ctx.read32(interface - 4) - place;
}

// ComponentD: InterfaceRoot +164, ComponentInterface +172, TransformInterface
// +192; its ComponentTransformBase part at +12.
constexpr uint32_t kDRoot = 164, kDInterface = 172, kDTransform = 192, kDTransformPart = 12;
uint32_t d_get_transform(GuestContext& ctx, uint32_t self, uint32_t result) {
  return GetTransform(ctx, owner_of(ctx, self, kDTransform) + kDTransformPart, result);
}
void d_set_transform(GuestContext& ctx, uint32_t self, uint32_t matrix) {
  WideSetTransform(ctx, owner_of(ctx, self, kDTransform), matrix);
}
void d_update(GuestContext& ctx, uint32_t self, uint32_t value) {
  UpdateCreatedObjects(ctx, owner_of(ctx, self, kDTransform), value);
}
uint32_t d_find_interface(GuestContext& ctx, uint32_t self, uint32_t name) {
  return WideFindInterface(ctx, owner_of(ctx, self, kDRoot), name);
}
void d_release_children(GuestContext& ctx, uint32_t self) {
  ReleaseWideChildren(ctx, owner_of(ctx, self, kDInterface));
}
uint32_t d_sum_queries(GuestContext& ctx, uint32_t self, uint32_t a, uint32_t b, uint32_t c) {
  return SumCreatedObjectQueries(ctx, owner_of(ctx, self, kDInterface), a, b, c);
}

// How far the this-adjusting entries move ECX from a ComponentInterface to
// the position the component base's operations expect: ComponentD's base
// part lies at +12, ComponentC's at +4, and the operations find the part
// 48 bytes below ECX.
constexpr uint32_t kBaseInterfaceOffset = 48, kCBasePart = 4;
constexpr uint32_t kDToBase = kDInterface - kWideBaseInterface;
constexpr uint32_t kCToBase = kSceneNodeInterface - (kCBasePart + kBaseInterfaceOffset);
// ComponentA's (+92); ComponentB's below. Their base part lies at +8.
constexpr uint32_t kAInterface = 92;
constexpr uint32_t kAToBase = kAInterface - kGroupBaseInterface;

// The common-layout classes (the track instances ComponentF to ComponentK,
// the value components ComponentL to ComponentN): their base part lies at
// +8 and their ComponentInterface 8 bytes past their InterfaceRoot.
constexpr uint32_t kCommonBasePart = 8;
constexpr uint32_t common_to_base(uint32_t root) { return root + 8 - (kCommonBasePart + kBaseInterfaceOffset); }
constexpr uint32_t kSiblingToBase = common_to_base(80), kLToBase = common_to_base(76), kMToBase = common_to_base(84),
                   kNToBase = common_to_base(136);
// A track instance's value interface (+96) reaches the value defaults
// through entries that take 32 off ECX, to the instance's +64.
constexpr uint32_t kTrackValueToDefaults = 32;

// ComponentE: InterfaceRoot +116, ComponentInterface +124, its value
// interface +132, TransformInterface +144; its transform part at +8, whose
// first part is the component base part. Each interface is 68 bytes beyond
// where the base part's operations expect it.
constexpr uint32_t kETransform = 144, kETransformPart = 8, kEInterface = 124;
constexpr uint32_t kEToBase = kEInterface - (kETransformPart + kBaseInterfaceOffset);
static_assert(kEToBase == 68);
uint32_t e_get_transform(GuestContext& ctx, uint32_t self, uint32_t result) {
  return GetTransform(ctx, owner_of(ctx, self, kETransform) + kETransformPart, result);
}
void e_set_transform(GuestContext& ctx, uint32_t self, uint32_t matrix) {
  SetTransform(ctx, owner_of(ctx, self, kETransform) + kETransformPart, matrix);
}

// ComponentB: InterfaceRoot +136, ComponentInterface +144, and its
// PlaybackInterface, a plain base at +80.
constexpr uint32_t kBRoot = 136, kBInterface = 144;
constexpr uint32_t kBToBase = kBInterface - kGroupBaseInterface;
uint32_t b_find_interface(GuestContext& ctx, uint32_t self, uint32_t name) {
  return PlaybackFindInterface(ctx, owner_of(ctx, self, kBRoot), name);
}
uint32_t b_collect_events(GuestContext& ctx, uint32_t self, float step, uint32_t request, uint32_t out) {
  return CollectTimedEvents(ctx, owner_of(ctx, self, kBInterface), step, request, out);
}
void p_no_op(GuestContext& ctx, uint32_t self) { PlaybackNoOp(ctx, self - kPlaybackInterface); }
uint32_t p_is_playing(GuestContext& ctx, uint32_t self) { return PlaybackIsPlaying(ctx, self - kPlaybackInterface); }
void p_play(GuestContext& ctx, uint32_t self) { PlaybackPlay(ctx, self - kPlaybackInterface); }
void p_pause(GuestContext& ctx, uint32_t self) { PlaybackPause(ctx, self - kPlaybackInterface); }
void p_rewind(GuestContext& ctx, uint32_t self) { PlaybackRewind(ctx, self - kPlaybackInterface); }
float p_length(GuestContext& ctx, uint32_t self) { return PlaybackGetLength(ctx, self - kPlaybackInterface); }
void p_set_range_start(GuestContext& ctx, uint32_t self, float value) {
  PlaybackSetRangeStart(ctx, self - kPlaybackInterface, value);
}
float p_track_time(GuestContext& ctx, uint32_t self) { return PlaybackGetTrackTime(ctx, self - kPlaybackInterface); }
uint32_t p_is_finished(GuestContext& ctx, uint32_t self) { return PlaybackIsFinished(ctx, self - kPlaybackInterface); }
void p_set_speed(GuestContext& ctx, uint32_t self, float speed) {
  PlaybackSetSpeed(ctx, self - kPlaybackInterface, speed);
}
void p_set_repeat(GuestContext& ctx, uint32_t self, uint32_t count) {
  PlaybackSetRepeatCount(ctx, self - kPlaybackInterface, count);
}

// ---- the list ----

using K = LibraryPlaceKind;
template <auto Fn>
constexpr GuestFn thiscall = &emulated<Thiscall, Fn>;

constexpr LibraryBinding routine(uint32_t table, uint32_t slot, const char* what, GuestFn fn) {
  return {{table, slot, what}, K::Routine, fn};
}
constexpr LibraryBinding entry(uint32_t table, uint32_t slot, const char* what, uint32_t address) {
  return {{table, slot, what}, K::Entry, nullptr, address};
}
// A place that holds a this-adjusting entry: code that takes `adjust` off
// ECX and goes on into the routine at `address`.
constexpr LibraryBinding adjusting(uint32_t table, uint32_t slot, const char* what, uint32_t address,
                                   uint32_t adjust) {
  return {{table, slot, what}, K::Adjusting, nullptr, address, 0, nullptr, adjust};
}
constexpr LibraryBinding unidentified(uint32_t table, uint32_t slot, const char* what, const char* missing) {
  return {{table, slot, what}, K::Unidentified, nullptr, 0, 0, missing};
}

// The model instance's operations without arguments and result, one of
// which its node tree calls whenever a node is added or removed: the
// refresh calls slots 13, 10 and 11 of each created object; the removal of
// them all asks for the owner, releases each object with the flag 1 and
// sets listChanged; the third does nothing.
constexpr LibraryCandidate kTreeNoticeCandidates[] = {
    {"RefreshCreatedObjects", thiscall<RefreshCreatedObjects>,
     {.table_calls = {kObjectChangedSlot, kObjectRunningSlot, kObjectStartedSlot}, .table_call_count = 3}},
    {"RemoveAllCreatedObjects", thiscall<RemoveAllCreatedObjects>,
     {.table_calls = {kGetOwnerSceneSlot, kSceneRemoveObjectSlot},
      .table_call_count = 2,
      .flag_for = kSceneRemoveObjectSlot,
      .stores_at = kWideListChanged}},
    {"the wide component's operation that does nothing", thiscall<WideNoOp>, {.returns_at_once = true, .pops = 0}},
};
constexpr LibraryBinding by_code(uint32_t table, uint32_t slot, const char* what,
                                 std::span<const LibraryCandidate> candidates) {
  return {{table, slot, what}, K::ByCode, nullptr, 0, 0, nullptr, 0, candidates};
}

// A place told by its code that the game may never call: code of none of
// `candidates`' shapes is served with a stop naming the place.
constexpr LibraryBinding by_code_or_stop(uint32_t table, uint32_t slot, const char* what,
                                         std::span<const LibraryCandidate> candidates, const char* missing) {
  return {{table, slot, what}, K::ByCodeOrStop, nullptr, 0, 0, missing, 0, candidates};
}

// A place whose routine answers a constant, told by its code.
constexpr LibraryBinding constant_answer(uint32_t table, uint32_t slot, const char* what, const char* missing) {
  return {{table, slot, what}, K::ConstantAnswer, nullptr, 0, 0, missing};
}

// A group's operations as another group's child, which the parent's
// StartAll and StopAll call on each of its children: its start (slot 8)
// starts each of its own children (their slot 8) and marks the group
// started; its stop (slot 9, called with one 32-bit value, 0) stops each
// child (their slot 9 with 0) and marks the group stopped. The stop is
// served as its slot is called, removing the value it does not read.
void group_stop(GuestContext& ctx, uint32_t self, uint32_t) { ComponentGroupStopAll(ctx, self); }
constexpr LibraryCandidate kGroupStartCandidates[] = {
    {"StartAll (the children's slot 8, then started 1)", thiscall<ComponentGroupStartAll>,
     {.table_calls = {kObjectStartSlot}, .table_call_count = 1, .stores_at = kGroupStarted, .stored = 1, .pops = 0}}};
// Slot 9 is also what a scene node directly under a model's root calls on
// its driver's owner, the group, with the address of a vector to fill:
// the group's position (GetPosition, returned by value through that
// address). A copy's group keeps either there.
constexpr LibraryCandidate kGroupSlot9Candidates[] = {
    {"StopAll (the children's slot 9 with 0, then started 0, removing its value)", thiscall<group_stop>,
     {.table_calls = {kObjectStopSlot},
      .table_call_count = 1,
      .flag_for = kObjectStopSlot,
      .flag = 0,
      .stores_at = kGroupStarted,
      .stored = 0,
      .pops = 4}},
    {"GetPosition (the position copied out to the address it is given)", thiscall<ComponentGroupGetPosition>,
     {.pops = 4}}};

// The camera's (ComponentE's) first two operations: AcceptHandle (one
// handle by value, which it releases; it answers 1) and MatchesOwnerQuery
// (whether its owner, the scene, has this very object for its view
// object), each told by its code: a direct call of the handle's release
// and a return of the handle's 4 bytes; the owner's query through the
// component interface, then the owner's slot 18.
constexpr LibraryCandidate kCameraHandleCandidates[] = {
    {"AcceptHandle", thiscall<AcceptHandle>, {.calls = RefHandleRelease.address, .pops = 4}}};
constexpr LibraryCandidate kCameraOwnerCandidates[] = {
    {"MatchesOwnerQuery", thiscall<MatchesOwnerQuery>,
     {.table_calls = {kGetOwnerSceneSlot, kSceneGetViewObjectSlot}, .table_call_count = 2, .pops = 0}}};
// The transformed component's clock step and per-frame passes through its
// TransformInterface, which the scene calls when it has attached the
// component: a step that does nothing (a return of the step's 4 bytes) and
// passes that do nothing (a bare return).
constexpr LibraryCandidate kTransformedStepCandidates[] = {
    {"a step that does nothing", thiscall<ComponentGroupIgnore>, {.returns_at_once = true, .pops = 4}}};
constexpr LibraryCandidate kTransformedPassCandidates[] = {
    {"a pass that does nothing", thiscall<WideNoOp>, {.returns_at_once = true, .pops = 0}}};
constexpr LibraryCandidate kListenerNoticeCandidates[] = {
    {"a notice that does nothing", thiscall<WideNoOp>, {.returns_at_once = true, .pops = 0}}};

// ComponentD's parameter part (ComponentWideX) at +8: its operations the
// game's motion control calls, told by their code.
constexpr uint32_t kDWideX = 8;
constexpr LibraryBinding parameter_access(uint32_t slot, const char* what) {
  return {{0x4b2224, slot, what},
          K::ParameterAccess,
          nullptr,
          0,
          0,
          "its code is none of the parameter part's operations the game can call there: a bare return, the "
          "parameter value's query or its setter, or the parameter vector's query",
          kDWideX};
}
uint32_t x_get_value(GuestContext& ctx, uint32_t self) { return GetParameterValue(ctx, self - kDWideX); }
void x_set_value(GuestContext& ctx, uint32_t self, uint32_t value) { SetParameterValue(ctx, self - kDWideX, value); }
uint32_t x_get_vector(GuestContext& ctx, uint32_t self, uint32_t result) {
  return GetParameterVector(ctx, self - kDWideX, result);
}

// One of the model instance's three per-frame passes (0x4B21A4 slots 3 to
// 5): the draw entry, the root node's visit through an entry from this
// interface (+192) to the ComponentInterfaceD position (+188), or the
// operation that does nothing.
constexpr LibraryBinding frame_pass(uint32_t slot) {
  return {{0x4b21a4, slot, "ComponentD's TransformInterface: a per-frame pass"},
          K::OneOfThree,
          thiscall<WideNoOp>,
          WideVisitTree.address,
          0,
          "its code is none of the three passes: the draw entry 0x494ba0, an entry taking 4 off ECX into the "
          "root node's visit 0x49fa68, or a routine that returns at once",
          kDTransform - kWideTransformInterface,
          {},
          0x494ba0};
}

// A common-layout class's ComponentInterface: the component base's
// operations, through this-adjusting entries from the interface to the
// base part's position.
#define COMMON_INTERFACE(table, name, adjust)                                                                 \
  adjusting(table, 0, name "'s ComponentInterface: InitComponent", InitComponent.address, adjust),            \
      adjusting(table, 4, name "'s ComponentInterface: RemoveAllChildren", RemoveAllChildren.address, adjust), \
      adjusting(table, 8, name "'s ComponentInterface: GetNameString", GetNameString.address, adjust),        \
      adjusting(table, 12, name "'s ComponentInterface: HasName", HasName.address, adjust),                   \
      adjusting(table, 16, name "'s ComponentInterface: QueryContextA", QueryContextA.address, adjust),       \
      adjusting(table, 20, name "'s ComponentInterface: QueryContextB", QueryContextB.address, adjust),       \
      adjusting(table, 24, name "'s ComponentInterface: GetContext", GetContext.address, adjust),             \
      adjusting(table, 28, name "'s ComponentInterface: GetOwnerScene", GetOwnerScene.address, adjust),       \
      adjusting(table, 32, name "'s ComponentInterface: AddChild", AddChild.address, adjust),                 \
      adjusting(table, 36, name "'s ComponentInterface: RemoveChild", RemoveChild.address, adjust)
// A value interface whose slots are all the value defaults, through
// entries that take `adjust` off ECX.
#define VALUE_DEFAULTS(table, name, adjust)                                                                   \
  adjusting(table, 0, name "'s value interface: the code of a name", GetUnsetCode.address, adjust),           \
      adjusting(table, 4, name "'s value interface: attach", RejectPair.address, adjust),                    \
      adjusting(table, 8, name "'s value interface: detach", IgnoreNoticeA.address, adjust),                 \
      adjusting(table, 12, name "'s value interface: the driver of a code", ReturnFalse.address, adjust),    \
      adjusting(table, 16, name "'s value interface: the time a value is asked for", IgnoreNoticeB.address, adjust)
// A notification callback's table as a scene's clock calls it: the notice
// of its subscription's removal told by its code (one that does nothing),
// the stop test (the answer 1 of ReturnOne, a routine of this build where
// the copy holds it) and its notification.
#define LISTENER(table, name, notification)                                                                   \
  by_code_or_stop(table, 4, name ": the notice of its subscription's removal", kListenerNoticeCandidates,     \
                  "its code is not a notice that does nothing (a bare return)"),                               \
      constant_answer(table, 8, name ": whether a notification stops the clock's step",                       \
                      "its code does more than answer a constant"),                                            \
      entry(table, 12, name ": the notification", notification)
// A track instance's value interface: the value defaults in slots 0 to 3,
// through entries that take 32 off ECX.
#define TRACK_VALUE_DEFAULTS(table, name)                                                                        \
  adjusting(table, 0, name "'s value interface: the code of a name", GetUnsetCode.address, kTrackValueToDefaults), \
      adjusting(table, 4, name "'s value interface: attach", RejectPair.address, kTrackValueToDefaults),          \
      adjusting(table, 8, name "'s value interface: detach", IgnoreNoticeA.address, kTrackValueToDefaults),       \
      adjusting(table, 12, name "'s value interface: the driver of a code", ReturnFalse.address,                  \
                kTrackValueToDefaults)

// Slots are byte offsets. The tables are those the classes' constructors
// store; an interface reached as a virtual base is entered with its own
// address, a primary table with the object's start.
constexpr LibraryBinding kBindings[] = {
    // ComponentD, the model instance: its primary table (what the scene's
    // attach hands out), its InterfaceRoot, ComponentInterface and
    // TransformInterface (its fourth virtual base and the interface the
    // scene's clock steps and passes reach).
    entry(0x4b2244, 0, "ComponentD: bind", BindModelInstance.address),
    routine(0x4b2244, 4, "ComponentD: AddCreatedObject (attach a model)", thiscall<AddCreatedObject>),
    routine(0x4b2244, 8, "ComponentD: RemoveCreatedObject (detach a model)", thiscall<RemoveCreatedObject>),
    routine(0x4b2244, 24, "ComponentD: FindCreatedObject (a child by name, as the game's value access finds it)",
            thiscall<FindCreatedObject>),
    routine(0x4b2244, 28, "ComponentD: FindTreeNode (a node by name)", thiscall<FindTreeNode>),
    by_code(0x4b2244, 32, "ComponentD: the notice its node tree gives it when a node is added or removed",
            kTreeNoticeCandidates),
    entry(0x4b220c, 0, "ComponentD's InterfaceRoot: deleting destructor", DeleteComponentDFromRoot.address),
    routine(0x4b220c, 4, "ComponentD's InterfaceRoot: FindInterface", thiscall<d_find_interface>),
    entry(0x4b220c, 12, "ComponentD's InterfaceRoot: GetModelProperty", 0x494a50),
    entry(0x4b220c, 16, "ComponentD's InterfaceRoot: SetModelProperty", 0x494a60),
    routine(0x4b21dc, 4, "ComponentD's ComponentInterface: ReleaseChildren", thiscall<d_release_children>),
    routine(0x4b21dc, 40, "ComponentD's ComponentInterface: SumCreatedObjectQueries", thiscall<d_sum_queries>),
    // Its ComponentInterface keeps the component base's operations but the
    // two it replaces, entered through this-adjusting entries that move ECX
    // from the interface (+172) to where the base part's operations expect
    // it (+60).
    adjusting(0x4b21dc, 0, "ComponentD's ComponentInterface: InitComponent", InitComponent.address, kDToBase),
    adjusting(0x4b21dc, 8, "ComponentD's ComponentInterface: GetNameString", GetNameString.address, kDToBase),
    adjusting(0x4b21dc, 12, "ComponentD's ComponentInterface: HasName", HasName.address, kDToBase),
    adjusting(0x4b21dc, 16, "ComponentD's ComponentInterface: QueryContextA", QueryContextA.address, kDToBase),
    adjusting(0x4b21dc, 20, "ComponentD's ComponentInterface: QueryContextB", QueryContextB.address, kDToBase),
    adjusting(0x4b21dc, 24, "ComponentD's ComponentInterface: GetContext", GetContext.address, kDToBase),
    adjusting(0x4b21dc, 28, "ComponentD's ComponentInterface: GetOwnerScene", GetOwnerScene.address, kDToBase),
    adjusting(0x4b21dc, 32, "ComponentD's ComponentInterface: AddChild", AddChild.address, kDToBase),
    adjusting(0x4b21dc, 36, "ComponentD's ComponentInterface: RemoveChild", RemoveChild.address, kDToBase),
    routine(0x4b21a4, 0, "ComponentD's TransformInterface: GetTransform", thiscall<d_get_transform>),
    routine(0x4b21a4, 4, "ComponentD's TransformInterface: SetTransform", thiscall<d_set_transform>),
    routine(0x4b21a4, 8, "ComponentD's TransformInterface: UpdateCreatedObjects (the clock step)",
            thiscall<d_update>),
    parameter_access(8, "ComponentD's ComponentWideX: the release the game's motion control calls"),
    parameter_access(12, "ComponentD's ComponentWideX: the flag query a scene node under the root calls"),
    parameter_access(16, "ComponentD's ComponentWideX: the flag setter the game's motion control calls"),
    parameter_access(20, "ComponentD's ComponentWideX: the scale query a scene node under the root calls"),
    {{0x4b21a4, 12, "ComponentD's TransformInterface: the draw pass"}, K::EntryAmong, nullptr, 0x494ba0, 20},
    // The other two of the three passes are the wide component's two
    // operations without arguments: the root node's visit (WideVisitTree,
    // which runs at the ComponentInterfaceD position, +188, 4 below this
    // interface) and the operation that does nothing.
    frame_pass(12),
    frame_pass(16),
    frame_pass(20),

    // ComponentE, the transformed component, the scene view's camera: its
    // primary table (the two small operations, and the pass the scene runs
    // on its view object, which sends the camera to the engine), its
    // InterfaceRoot, ComponentInterface and value interface (the component
    // base's operations and the value defaults, through this-adjusting
    // entries from each interface, +116, +124 and +132, to where the base
    // part's operations expect it: the base part lies at +8), and its
    // TransformInterface (its fourth virtual base: a scene's camera is
    // placed through slot 1, and the scene steps and passes it there).
    by_code(0x4b23ec, 0, "ComponentE: the handle it accepts (a scene view gives its camera a null one)",
            kCameraHandleCandidates),
    by_code(0x4b23ec, 4, "ComponentE: whether the camera may be set (it is its scene's view object)",
            kCameraOwnerCandidates),
    entry(0x4b23ec, 8, "ComponentE: the pass a scene runs on its view object (the camera sent to the engine)",
          SendCameraToEngine.address),
    entry(0x4b23d4, 0, "ComponentE's InterfaceRoot: deleting destructor", DeleteComponentE.address),
    adjusting(0x4b23d4, 4, "ComponentE's InterfaceRoot: QueryByName", QueryByName.address, kEToBase),
    COMMON_INTERFACE(0x4b23a4, "ComponentE", kEToBase),
    adjusting(0x4b23a4, 40, "ComponentE's ComponentInterface: SumChildResults", SumChildResults.address, kEToBase),
    VALUE_DEFAULTS(0x4b238c, "ComponentE", kEToBase),
    routine(0x4b236c, 0, "ComponentE's TransformInterface: GetTransform", thiscall<e_get_transform>),
    routine(0x4b236c, 4, "ComponentE's TransformInterface: SetTransform", thiscall<e_set_transform>),
    by_code_or_stop(0x4b236c, 8, "ComponentE's TransformInterface: the clock step", kTransformedStepCandidates,
                    "its code is not a step that does nothing (a return of its 4 bytes)"),
    by_code_or_stop(0x4b236c, 12, "ComponentE's TransformInterface: a per-frame pass", kTransformedPassCandidates,
                    "its code is not a pass that does nothing (a bare return)"),
    by_code_or_stop(0x4b236c, 16, "ComponentE's TransformInterface: a per-frame pass", kTransformedPassCandidates,
                    "its code is not a pass that does nothing (a bare return)"),
    by_code_or_stop(0x4b236c, 20, "ComponentE's TransformInterface: a per-frame pass", kTransformedPassCandidates,
                    "its code is not a pass that does nothing (a bare return)"),

    // ComponentA, the component group, and ComponentB, the playback
    // component built on it: their primary tables, InterfaceRoots and
    // ComponentInterfaces, and ComponentB's PlaybackInterface. Slots 10, 11,
    // 13 and 14 are the group's own operations of the shapes their callers
    // need: the playback runs while the group is started (IsStarted), a
    // child added to a started group is started with the others (StartAll),
    // a change of the children settles them (SettleChildren), and a group
    // that plays nothing ignores the step; ComponentB's step is its own
    // Update. Slots 4, 5 and 6 are where the game's value access adds,
    // removes and finds a group's children by name, and slot 1 is where a
    // member's binding asks the group for the object it looks its target
    // up in: the group's parent (a settled child answers nonzero there
    // too). The operations a group calls on its children as a child itself
    // (start, stop) have no such match among its operations: which stands
    // in which slot is not known. Their
    // ComponentInterfaces (+92, +144) keep the component base's operations
    // but the two a group replaces (slots 1 and 10), through adjusting
    // entries to the base part's position (+56).
    entry(0x4b1bfc, 0, "ComponentA's InterfaceRoot: deleting destructor", DeleteComponentA.address),
    entry(0x4b1bcc, 4, "ComponentA's ComponentInterface: RemoveExtraChildren", 0x4955d0),
    adjusting(0x4b1bcc, 0, "ComponentA's ComponentInterface: InitComponent", InitComponent.address, kAToBase),
    adjusting(0x4b1bcc, 8, "ComponentA's ComponentInterface: GetNameString", GetNameString.address, kAToBase),
    adjusting(0x4b1bcc, 12, "ComponentA's ComponentInterface: HasName", HasName.address, kAToBase),
    adjusting(0x4b1bcc, 16, "ComponentA's ComponentInterface: QueryContextA", QueryContextA.address, kAToBase),
    adjusting(0x4b1bcc, 20, "ComponentA's ComponentInterface: QueryContextB", QueryContextB.address, kAToBase),
    adjusting(0x4b1bcc, 24, "ComponentA's ComponentInterface: GetContext", GetContext.address, kAToBase),
    adjusting(0x4b1bcc, 28, "ComponentA's ComponentInterface: GetOwnerScene", GetOwnerScene.address, kAToBase),
    adjusting(0x4b1bcc, 32, "ComponentA's ComponentInterface: AddChild", AddChild.address, kAToBase),
    adjusting(0x4b1bcc, 36, "ComponentA's ComponentInterface: RemoveChild", RemoveChild.address, kAToBase),
    routine(0x4b1c14, 0, "ComponentA: Init", thiscall<ComponentGroupInit>),
    routine(0x4b1c14, 4, "ComponentA: GetParent (where its members' bindings look their targets up)",
            thiscall<ComponentGroupGetParent>),
    routine(0x4b1c14, 8, "ComponentA: GetChildCount", thiscall<ComponentGroupChildCount>),
    routine(0x4b1c14, 12, "ComponentA: GetChild", thiscall<ComponentGroupChild>),
    routine(0x4b1c14, 16, "ComponentA: AddChild (a value component handed to the group)", thiscall<ComponentGroupAddChild>),
    routine(0x4b1c14, 20, "ComponentA: RemoveChild", thiscall<ComponentGroupRemoveChild>),
    routine(0x4b1c14, 24, "ComponentA: FindChild (a child by name, as the game's value access finds it)",
            thiscall<ComponentGroupFindChild>),
    by_code(0x4b1c14, 32, "ComponentA: Start (as another group's child)", kGroupStartCandidates),
    by_code(0x4b1c14, 36, "ComponentA: Stop (as another group's child) or GetPosition", kGroupSlot9Candidates),
    routine(0x4b1c14, 40, "ComponentA: IsStarted (the query a playback runs by)", thiscall<ComponentGroupIsStarted>),
    routine(0x4b1c14, 44, "ComponentA: StartAll (what adding to a started group calls)",
            thiscall<ComponentGroupStartAll>),
    routine(0x4b1c14, 52, "ComponentA: SettleChildren (the change notice)", thiscall<ComponentGroupSettleChildren>),
    routine(0x4b1c14, 56, "ComponentA: the step a group ignores", thiscall<ComponentGroupIgnore>),
    routine(0x4b1e3c, 0, "ComponentB: Init", thiscall<InitPlayback>),
    routine(0x4b1e3c, 4, "ComponentB: GetParent (where its members' bindings look their targets up)",
            thiscall<ComponentGroupGetParent>),
    routine(0x4b1e3c, 8, "ComponentB: GetChildCount", thiscall<ComponentGroupChildCount>),
    routine(0x4b1e3c, 12, "ComponentB: GetChild", thiscall<ComponentGroupChild>),
    routine(0x4b1e3c, 16, "ComponentB: AddChild (a value component handed to the group)", thiscall<ComponentGroupAddChild>),
    routine(0x4b1e3c, 20, "ComponentB: RemoveChild", thiscall<ComponentGroupRemoveChild>),
    routine(0x4b1e3c, 24, "ComponentB: FindChild (a child by name, as the game's value access finds it)",
            thiscall<ComponentGroupFindChild>),
    by_code(0x4b1e3c, 32, "ComponentB: Start (as another group's child)", kGroupStartCandidates),
    by_code(0x4b1e3c, 36, "ComponentB: Stop (as another group's child) or GetPosition (the offset a scene node under "
                          "the root asks its driver's owner for)",
            kGroupSlot9Candidates),
    routine(0x4b1e3c, 40, "ComponentB: IsStarted (the query its playback runs by)", thiscall<ComponentGroupIsStarted>),
    routine(0x4b1e3c, 44, "ComponentB: StartAll (what adding to a started group calls)",
            thiscall<ComponentGroupStartAll>),
    routine(0x4b1e3c, 52, "ComponentB: SettleChildren (the change notice)", thiscall<ComponentGroupSettleChildren>),
    routine(0x4b1e3c, 56, "ComponentB: Update", thiscall<UpdatePlayback>),
    entry(0x4b1dc4, 0, "ComponentB's InterfaceRoot: deleting destructor", DeleteComponentBFromRoot.address),
    routine(0x4b1dc4, 4, "ComponentB's InterfaceRoot: FindInterface", thiscall<b_find_interface>),
    // ComponentB keeps ComponentA's extra child list: its ComponentInterface
    // (+144) lies 52 bytes beyond the place of ComponentA's (+92), the
    // distance the second entry of RemoveExtraChildren takes off.
    entry(0x4b1d94, 4, "ComponentB's ComponentInterface: RemoveExtraChildren", 0x494a10),
    adjusting(0x4b1d94, 0, "ComponentB's ComponentInterface: InitComponent", InitComponent.address, kBToBase),
    adjusting(0x4b1d94, 8, "ComponentB's ComponentInterface: GetNameString", GetNameString.address, kBToBase),
    adjusting(0x4b1d94, 12, "ComponentB's ComponentInterface: HasName", HasName.address, kBToBase),
    adjusting(0x4b1d94, 16, "ComponentB's ComponentInterface: QueryContextA", QueryContextA.address, kBToBase),
    adjusting(0x4b1d94, 20, "ComponentB's ComponentInterface: QueryContextB", QueryContextB.address, kBToBase),
    adjusting(0x4b1d94, 24, "ComponentB's ComponentInterface: GetContext", GetContext.address, kBToBase),
    adjusting(0x4b1d94, 28, "ComponentB's ComponentInterface: GetOwnerScene", GetOwnerScene.address, kBToBase),
    adjusting(0x4b1d94, 32, "ComponentB's ComponentInterface: AddChild", AddChild.address, kBToBase),
    adjusting(0x4b1d94, 36, "ComponentB's ComponentInterface: RemoveChild", RemoveChild.address, kBToBase),
    routine(0x4b1d94, 40, "ComponentB's ComponentInterface: CollectTimedEvents", thiscall<b_collect_events>),
    // The playback controls stand in the order of their definitions from
    // slot 2 on; the slots listed are those the library and the game call.
    routine(0x4b1ddc, 8, "ComponentB's PlaybackInterface: release (does nothing)", thiscall<p_no_op>),
    routine(0x4b1ddc, 12, "ComponentB's PlaybackInterface: IsPlaying", thiscall<p_is_playing>),
    routine(0x4b1ddc, 16, "ComponentB's PlaybackInterface: Play", thiscall<p_play>),
    routine(0x4b1ddc, 20, "ComponentB's PlaybackInterface: Pause", thiscall<p_pause>),
    routine(0x4b1ddc, 24, "ComponentB's PlaybackInterface: Rewind", thiscall<p_rewind>),
    routine(0x4b1ddc, 28, "ComponentB's PlaybackInterface: GetTrackTime", thiscall<p_track_time>),
    routine(0x4b1ddc, 32, "ComponentB's PlaybackInterface: IsFinished", thiscall<p_is_finished>),
    routine(0x4b1ddc, 36, "ComponentB's PlaybackInterface: GetLength", thiscall<p_length>),
    routine(0x4b1ddc, 44, "ComponentB's PlaybackInterface: SetSpeed", thiscall<p_set_speed>),
    routine(0x4b1ddc, 52, "ComponentB's PlaybackInterface: SetRangeStart", thiscall<p_set_range_start>),
    routine(0x4b1ddc, 68, "ComponentB's PlaybackInterface: SetRepeatCount", thiscall<p_set_repeat>),

    // ComponentC, the scene node: its InterfaceRoot and ComponentInterface.
    entry(0x4b1fd4, 0, "ComponentC's InterfaceRoot: deleting destructor", DeleteComponentCFromRoot.address),
    entry(0x4b1fd4, 4, "ComponentC's InterfaceRoot: QueryNodeByName", 0x494880),
    entry(0x4b1fa4, 4, "ComponentC's ComponentInterface: RemoveNodeChildren", 0x4948a0),
    // The other operations of its ComponentInterface (+336) are the
    // component base's, which expect ECX at its base part's position (+52).
    adjusting(0x4b1fa4, 0, "ComponentC's ComponentInterface: InitComponent", InitComponent.address, kCToBase),
    adjusting(0x4b1fa4, 8, "ComponentC's ComponentInterface: GetNameString", GetNameString.address, kCToBase),
    adjusting(0x4b1fa4, 12, "ComponentC's ComponentInterface: HasName", HasName.address, kCToBase),
    adjusting(0x4b1fa4, 16, "ComponentC's ComponentInterface: QueryContextA", QueryContextA.address, kCToBase),
    adjusting(0x4b1fa4, 20, "ComponentC's ComponentInterface: QueryContextB", QueryContextB.address, kCToBase),
    adjusting(0x4b1fa4, 24, "ComponentC's ComponentInterface: GetContext", GetContext.address, kCToBase),
    adjusting(0x4b1fa4, 28, "ComponentC's ComponentInterface: GetOwnerScene", GetOwnerScene.address, kCToBase),
    adjusting(0x4b1fa4, 32, "ComponentC's ComponentInterface: AddChild", AddChild.address, kCToBase),
    adjusting(0x4b1fa4, 36, "ComponentC's ComponentInterface: RemoveChild", RemoveChild.address, kCToBase),
    adjusting(0x4b1fa4, 40, "ComponentC's ComponentInterface: SumChildResults", SumChildResults.address, kCToBase),
    // Its NodeInterface (+352): the five operations the node replaces, and
    // in every other slot the entry that forwards to its transform part's
    // operation of that slot (ECX less 132).
    entry(0x4b1f44, kNodeInitSlot, "ComponentC's NodeInterface: InitSceneNode", InitSceneNode.address),
    adjusting(0x4b1f44, kNodeIsRootSlot, "ComponentC's NodeInterface: NodeIsRoot", NodeIsRoot.address,
              kTransformPartFromNodes),
    adjusting(0x4b1f44, kNodeParentSlot, "ComponentC's NodeInterface: GetParentNode", GetParentNode.address,
              kTransformPartFromNodes),
    adjusting(0x4b1f44, kNodeOwnerSlot, "ComponentC's NodeInterface: GetNodeOwner", GetNodeOwner.address,
              kTransformPartFromNodes),
    adjusting(0x4b1f44, kNodeChildCountSlot, "ComponentC's NodeInterface: GetNodeChildCount",
              GetNodeChildCount.address, kTransformPartFromNodes),
    adjusting(0x4b1f44, kNodeChildSlot, "ComponentC's NodeInterface: GetNodeChild", GetNodeChild.address,
              kTransformPartFromNodes),
    entry(0x4b1f44, kNodeAddChildSlot, "ComponentC's NodeInterface: AddChildNode", AddChildNode.address),
    entry(0x4b1f44, kNodeRemoveChildSlot, "ComponentC's NodeInterface: RemoveChildNode", RemoveChildNode.address),
    adjusting(0x4b1f44, kNodeFindSlot, "ComponentC's NodeInterface: FindNodeByName", FindNodeByName.address,
              kTransformPartFromNodes),
    adjusting(0x4b1f44, kNodeBroadcastSlot, "ComponentC's NodeInterface: BroadcastNodeValue",
              BroadcastNodeValue.address, kTransformPartFromNodes),
    entry(0x4b1f44, kNodeVisitSlot, "ComponentC's NodeInterface: UpdateNodeVisibility",
          UpdateNodeVisibility.address),
    adjusting(0x4b1f44, kNodeRestSlot, "ComponentC's NodeInterface: GetRestTransform", GetRestTransform.address,
              kTransformPartFromNodes),
    adjusting(0x4b1f44, kNodeLocalSlot, "ComponentC's NodeInterface: GetLocalTransform",
              GetLocalTransform.address, kTransformPartFromNodes),
    entry(0x4b1f44, kNodeSetLocalSlot, "ComponentC's NodeInterface: SetNodeMatrix", SetNodeMatrix.address),
    adjusting(0x4b1f44, kNodeWorldSlot, "ComponentC's NodeInterface: GetWorldTransform",
              GetWorldTransform.address, kTransformPartFromNodes),
    adjusting(0x4b1f44, kNodeParentWorldSlot, "ComponentC's NodeInterface: GetParentWorldTransform",
              GetParentWorldTransform.address, kTransformPartFromNodes),

    // The model sources (StreamObjectE, the ObjectGroupB layout with
    // tables of its own and no member of its own): the deleting destructor
    // a source's last handle reaches (a display's loaded objects are let go
    // when its view is destroyed).
    routine(kStreamObjectEStreamableTable, 0, "StreamObjectE's Streamable: deleting destructor",
            thiscall<DeleteObjectGroupB>),
    // The node and model sources' Streamable tables: Read and Write.
    entry(0x4b390c, 8, "StreamObjectD's Streamable: Read", 0x4ae330),
    entry(0x4b390c, 12, "StreamObjectD's Streamable: Write", 0x4ae340),
    entry(0x4b3944, 8, "StreamObjectE's Streamable: Read", 0x4ae400),
    entry(0x4b3944, 12, "StreamObjectE's Streamable: Write", 0x4ae410),

    // The value sources (KeyTrackBase, what the game's value access makes
    // a value component from): the deleting destructor a source's last
    // handle reaches, and its pair list's node copy and node deletion.
    routine(kKeyTrackBaseStreamableTable, 0, "KeyTrackBase's Streamable: deleting destructor",
            thiscall<DeleteKeyTrackBase>),
    routine(kStringPairListTable, 4, "StringPairList: copy of a node", thiscall<CopyStringPairNode>),
    routine(kStringPairListTable, 8, "StringPairList: deletion of a node", thiscall<DeleteStringPairNode>),

    // The lists of the library root (its descriptors and scenes) and of a
    // scene's clock (its attached objects and subscriptions, words each,
    // and its pending events, a holder each): their node copy and node
    // deletion, which the toolkit's list calls as it copies, unlinks and
    // empties them.
    routine(kDescriptorListTable, 4, "RootWordListA (the root's descriptors): copy of a node", thiscall<CopyWordNode>),
    routine(kDescriptorListTable, 8, "RootWordListA (the root's descriptors): deletion of a node",
            thiscall<DeleteWordNode>),
    routine(kSceneListTable, 4, "RootWordListB (the root's scenes): copy of a node", thiscall<CopyWordNode>),
    routine(kSceneListTable, 8, "RootWordListB (the root's scenes): deletion of a node", thiscall<DeleteWordNode>),
    routine(kAttachedListTable, 4, "ClockWordListA (a scene's attached objects): copy of a node",
            thiscall<CopyWordNode>),
    routine(kAttachedListTable, 8, "ClockWordListA (a scene's attached objects): deletion of a node",
            thiscall<DeleteWordNode>),
    routine(kSubscriptionListTable, 4, "ClockWordListB (a scene's subscriptions): copy of a node",
            thiscall<CopyWordNode>),
    routine(kSubscriptionListTable, 8, "ClockWordListB (a scene's subscriptions): deletion of a node",
            thiscall<DeleteWordNode>),
    routine(kPendingListTable, 4, "ClockHolderList (a scene's pending events): copy of a node",
            thiscall<CopyHolderNode>),
    routine(kPendingListTable, 8, "ClockHolderList (a scene's pending events): deletion of a node",
            thiscall<DeleteHolderNode>),

    // The notification callbacks the game hands a scene's clock as the
    // listeners of its subscriptions: a model's marker callback and the
    // scene view's callbacks. The clock tells a listener of its
    // subscription's removal (slot 1), asks whether an event stops its step
    // (slot 2) and hands it the notification (slot 3).
    LISTENER(kMarkerCallbackTable, "MarkerCallback", InvokeMarkerCallback.address),
    LISTENER(kViewCallbackTable, "ViewCallback", InvokeViewCallback.address),

    // The object groups with values (ObjectGroupC, a playback's template):
    // the deleting destructor, and the value list's node copy and deletion.
    routine(kObjectGroupCStreamableTable, 0, "ObjectGroupC's Streamable: deleting destructor",
            thiscall<DeleteObjectGroupC>),
    routine(kNamedValueListTable, 4, "NamedValueList: copy of a node", thiscall<CopyNamedValueNode>),
    routine(kNamedValueListTable, 8, "NamedValueList: deletion of a node", thiscall<DeleteNamedValueNode>),
    // The key tracks' list of key objects (the keys of a track stored in
    // the old form, until its read moves them into the key array): words.
    routine(kTrackWordListTable, 4, "TrackWordList (a key track's key objects): copy of a node",
            thiscall<CopyWordNode>),
    routine(kTrackWordListTable, 8, "TrackWordList (a key track's key objects): deletion of a node",
            thiscall<DeleteWordNode>),

    // The track instances (ComponentF to ComponentK) and the value
    // components (ComponentL to ComponentN).
    COMMON_INTERFACE(0x4b251c, "ComponentF", kSiblingToBase),
    COMMON_INTERFACE(0x4b25ec, "ComponentG", kSiblingToBase),
    COMMON_INTERFACE(0x4b26bc, "ComponentH", kSiblingToBase),
    COMMON_INTERFACE(0x4b278c, "ComponentI", kSiblingToBase),
    COMMON_INTERFACE(0x4b285c, "ComponentJ", kSiblingToBase),
    COMMON_INTERFACE(0x4b292c, "ComponentK", kSiblingToBase),
    COMMON_INTERFACE(0x4b29fc, "ComponentL", kLToBase),
    COMMON_INTERFACE(0x4b2b8c, "ComponentM", kMToBase),
    COMMON_INTERFACE(0x4b2c54, "ComponentN", kNToBase),
    TRACK_VALUE_DEFAULTS(0x4b2504, "ComponentF"),
    TRACK_VALUE_DEFAULTS(0x4b25d4, "ComponentG"),
    TRACK_VALUE_DEFAULTS(0x4b26a4, "ComponentH"),
    TRACK_VALUE_DEFAULTS(0x4b2774, "ComponentI"),
    TRACK_VALUE_DEFAULTS(0x4b2844, "ComponentJ"),
    TRACK_VALUE_DEFAULTS(0x4b2914, "ComponentK"),
};
#undef COMMON_INTERFACE
#undef TRACK_VALUE_DEFAULTS
#undef VALUE_DEFAULTS
#undef LISTENER

std::string place_text(const LibraryTablePlace& place) {
  return "the class table " + recomp::hex8(place.table) + ", slot " + std::to_string(place.slot / 4) + " (" +
         place.what + ")";
}

template <size_t I>
void stop_unidentified(GuestContext& ctx) {
  const LibraryBinding& b = kBindings[I];
  fatal("the game called " + place_text(b.place) + ", at " + recomp::hex8(ctx.read32(b.place.table + b.place.slot)) +
        ": " + b.missing);
}

template <size_t... I>
constexpr std::array<GuestFn, sizeof...(I)> unidentified_stops(std::index_sequence<I...>) {
  return {&stop_unidentified<I>...};
}
constexpr auto kStops = unidentified_stops(std::make_index_sequence<std::size(kBindings)>{});

// The answers the constant places' code gives, by place, and the routines
// that give them.
std::array<uint32_t, std::size(kBindings)> constant_answers{};
template <size_t I>
void answer_constant(GuestContext& ctx) {
  ctx.eax = constant_answers[I];
  ctx.esp += 4;
}
template <size_t... I>
constexpr std::array<GuestFn, sizeof...(I)> constant_routines(std::index_sequence<I...>) {
  return {&answer_constant<I>...};
}
constexpr auto kConstantAnswers = constant_routines(std::make_index_sequence<std::size(kBindings)>{});

// The routines a this-adjusting entry of the copy is served with: as its
// code does, the displacement word below the interface taken off first
// where the entry does so.
template <size_t I, bool Displaced>
void adjusted(GuestContext& ctx) {
  const LibraryBinding& b = kBindings[I];
  if constexpr (Displaced) ctx.ecx -= ctx.read32(ctx.ecx - 4);
  ctx.ecx -= b.adjust;
  call_guest_address(ctx, b.entry);
}
template <bool Displaced, size_t... I>
constexpr std::array<GuestFn, sizeof...(I)> adjusted_entries(std::index_sequence<I...>) {
  return {&adjusted<I, Displaced>...};
}
constexpr auto kAdjusted = adjusted_entries<false>(std::make_index_sequence<std::size(kBindings)>{});
constexpr auto kAdjustedDisplaced = adjusted_entries<true>(std::make_index_sequence<std::size(kBindings)>{});

// Whether an address runs a routine of this build, not an entry bound here
// (an entry that jumps into another is read on to its routine).
bool is_routine(const GuestContext& ctx, uint32_t address) {
  const GuestFn fn = ctx.functions.find(address);
  return fn != nullptr && std::find(kAdjusted.begin(), kAdjusted.end(), fn) == kAdjusted.end() &&
         std::find(kAdjustedDisplaced.begin(), kAdjustedDisplaced.end(), fn) == kAdjustedDisplaced.end();
}

// Whether two places of the list may share one word: they bind it alike
// (the places served with a routine, with the routine each serves it with).
bool bind_alike(const LibraryBinding& a, GuestFn a_routine, const LibraryBinding& b, GuestFn b_routine) {
  // Two places that answer a constant: the same answer.
  if (a.kind == K::ConstantAnswer && b.kind == K::ConstantAnswer)
    return constant_answers[static_cast<size_t>(&a - kBindings)] == constant_answers[static_cast<size_t>(&b - kBindings)];
  const auto by_routine = [](const LibraryBinding& x) {
    return x.kind == K::Routine || x.kind == K::ByCode || x.kind == K::ByCodeOrStop || x.kind == K::OneOfThree ||
           x.kind == K::ParameterAccess;
  };
  if (by_routine(a) && by_routine(b)) return a_routine == b_routine;
  if (a.kind != b.kind) return false;
  if (a.kind == K::Adjusting) return a.entry == b.entry && a.adjust == b.adjust;
  return a.routine == b.routine;
}

// A chain of entries longer than this is no compiler's.
constexpr int kMaxAdjustingSteps = 4;
// The longest instruction of an entry.
constexpr size_t kMaxEntryInstruction = 15;

[[noreturn]] void refuse(const LibraryBinding& b, const std::string& why) {
  fatal("the object library can't bind " + place_text(b.place) + ": " + why);
}

}  // namespace

std::span<const LibraryBinding> library_bindings() { return kBindings; }

AdjustingEntryRead ReadAdjustingEntry(const LibraryImage& image, const std::function<bool(uint32_t)>& known,
                                      uint32_t word) {
  namespace x86 = recomp::x86;
  AdjustingEntry found;
  uint32_t at = word;
  const auto next = [&]() {
    const std::span<const uint8_t> bytes = image.code(at);
    const x86::Instruction in = x86::decode(bytes.first(std::min(bytes.size(), kMaxEntryInstruction)), at);
    if (in.valid()) at = in.end();
    return in;
  };
  const auto plain = [](const x86::Instruction& in) { return !in.operand16 && !in.address16; };
  for (int step = 0; step < kMaxAdjustingSteps; ++step) {
    const uint32_t start = at;
    const auto refused = [&](const std::string& what) {
      return AdjustingEntryRead{std::nullopt, "the code at " + recomp::hex8(start) + " " + what};
    };
    if (image.code(start).empty()) return refused("is no code of the executable");
    x86::Instruction in = next();
    // sub ecx, [ecx-4]
    if (step == 0 && in.valid() && plain(in) && in.opcode == 0x2B && in.reg == x86::kEcx && in.memory.present &&
        in.memory.base == x86::kEcx && in.memory.index == x86::kNoReg && in.memory.disp == 0xFFFFFFFCu) {
      found.displaced = true;
      in = next();
    }
    // sub ecx, n / add ecx, -n
    const bool immediate_form = in.valid() && plain(in) && (in.opcode == 0x81 || in.opcode == 0x83) &&
                                !in.memory.present && in.rm_reg == x86::kEcx;
    if (immediate_form && in.extension == 5) found.adjust += in.immediate;
    else if (immediate_form && in.extension == 0) found.adjust -= in.immediate;
    else return refused("is no adjustment of ECX by a constant");
    in = next();
    if (!in.valid() || in.kind != x86::Kind::JmpRel) return refused("does not jump on after adjusting ECX");
    if (known(in.target)) {
      found.routine = in.target;
      return {found, {}};
    }
    at = in.target;
  }
  return {std::nullopt, "the entry at " + recomp::hex8(word) + " reaches no routine of this build in " +
                            std::to_string(kMaxAdjustingSteps) + " jumps"};
}

namespace {

// How far a routine's branches may reach from its entry, and how many of
// its instructions the reading follows: the routines told apart by their
// code are short.
constexpr uint32_t kMaxRoutineSpan = 0x400;
constexpr size_t kMaxRoutineInstructions = 512;

// What a routine's code does, in the order the reading first reaches it:
// the fall-through of each branch first, then its target.
struct CodeReading {
  enum class Step : uint8_t { TableCall, OtherIndirectCall, PushImmediate, ConstantStore, DirectCall, Return };
  struct Event {
    Step step;
    uint32_t offset = 0;  // of the table call or the store
    uint32_t value = 0;   // the constant pushed or stored, the routine called, the bytes a return removes
    bool indexed = false;  // a store through a base and an index register
    bool word = false;     // a store of a 32-bit constant
  };
  bool returns_at_once = false;
  std::vector<Event> events;
  std::string broken;  // where the code can't be read to its ends
};

std::string offset_hex(uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

bool frame_register(uint8_t reg) { return reg == recomp::x86::kEsp || reg == recomp::x86::kEbp; }

CodeReading read_routine(const LibraryImage& image, uint32_t word) {
  namespace x86 = recomp::x86;
  CodeReading reading;
  const auto within = [&](uint32_t address) { return address >= word && address - word < kMaxRoutineSpan; };
  std::vector<uint32_t> pending = {word};
  std::set<uint32_t> seen;
  size_t count = 0;
  while (!pending.empty()) {
    uint32_t at = pending.back();
    pending.pop_back();
    while (seen.insert(at).second) {
      if (++count > kMaxRoutineInstructions) {
        reading.broken = "goes on for more than " + std::to_string(kMaxRoutineInstructions) + " instructions";
        return reading;
      }
      const std::span<const uint8_t> bytes = image.code(at);
      if (bytes.empty()) {
        reading.broken = "runs out of the executable's code at " + recomp::hex8(at);
        return reading;
      }
      const x86::Instruction in = x86::decode(bytes.first(std::min(bytes.size(), kMaxEntryInstruction)), at);
      if (!in.valid()) {
        reading.broken = "holds no instruction at " + recomp::hex8(at);
        return reading;
      }
      if (at == word && in.kind == x86::Kind::Ret) reading.returns_at_once = true;
      const auto event = [&](CodeReading::Step step, uint32_t offset = 0, uint32_t value = 0) {
        reading.events.push_back({step, offset, value});
      };
      // A store into memory outside the stack frame.
      const bool outside_frame = in.memory.present && !(in.memory.base != x86::kNoReg && frame_register(in.memory.base));
      bool ends = false;
      switch (in.kind) {
        case x86::Kind::Ret:
          event(CodeReading::Step::Return, 0, in.opcode == 0xC2 ? in.immediate : 0);
          ends = true;
          break;
        case x86::Kind::Int3:
        case x86::Kind::JmpIndirect:
          if (in.kind == x86::Kind::JmpIndirect) event(CodeReading::Step::OtherIndirectCall);
          ends = true;
          break;
        case x86::Kind::JmpRel:
          // A jump out of the routine goes on in another one, as a call would.
          if (within(in.target)) pending.push_back(in.target);
          ends = true;
          break;
        case x86::Kind::Jcc:
          if (within(in.target)) pending.push_back(in.target);
          break;
        case x86::Kind::CallRel:
          event(CodeReading::Step::DirectCall, 0, in.target);
          break;
        case x86::Kind::CallIndirect:
          // Through an import word: a routine of another module, as a direct call.
          if (in.memory.absolute()) break;
          if (in.memory.present && in.memory.index == x86::kNoReg && !frame_register(in.memory.base) &&
              !in.operand16)
            event(CodeReading::Step::TableCall, in.memory.disp);
          else
            event(CodeReading::Step::OtherIndirectCall);
          break;
        case x86::Kind::PushImm:
          event(CodeReading::Step::PushImmediate, 0, in.immediate);
          break;
        default:
          // mov r/m, imm, and and r/m, 0 (a store of 0), into memory outside
          // the stack frame.
          if ((in.opcode == 0xC6 || in.opcode == 0xC7) && in.extension == 0 && outside_frame) {
            event(CodeReading::Step::ConstantStore, in.memory.disp, in.immediate);
            reading.events.back().indexed = in.memory.index != x86::kNoReg;
            reading.events.back().word = in.opcode == 0xC7 && !in.operand16;
          }
          else if ((in.opcode == 0x81 || in.opcode == 0x83) && in.extension == 4 && in.immediate == 0 && outside_frame)
            event(CodeReading::Step::ConstantStore, in.memory.disp, 0);
          break;
      }
      if (ends) break;
      at = in.end();
    }
  }
  return reading;
}

bool has_shape(const CodeReading& reading, const LibraryCodeShape& shape) {
  using Step = CodeReading::Step;
  if (reading.returns_at_once != shape.returns_at_once) return false;
  std::vector<uint32_t> calls;
  std::set<uint32_t> pushed;
  bool flag_pushed = shape.flag_for == kNoCodeOffset, stored = false, called = shape.calls == 0;
  for (const CodeReading::Event& e : reading.events) {
    switch (e.step) {
      case Step::OtherIndirectCall: return false;
      case Step::PushImmediate: pushed.insert(e.value); break;
      case Step::TableCall:
        if (std::find(calls.begin(), calls.end(), e.offset) == calls.end()) calls.push_back(e.offset);
        if (e.offset == shape.flag_for && !flag_pushed) {
          if (!pushed.contains(shape.flag)) return false;
          flag_pushed = true;
        }
        break;
      case Step::ConstantStore:
        if (e.offset != shape.stores_at || e.value != shape.stored) return false;
        stored = true;
        break;
      case Step::DirectCall: called = called || e.value == shape.calls; break;
      case Step::Return:
        if (shape.pops != kAnyPops && e.value != shape.pops) return false;
        break;
    }
  }
  return flag_pushed && called && stored == (shape.stores_at != kNoCodeOffset) &&
         std::equal(calls.begin(), calls.end(), shape.table_calls.begin(),
                    shape.table_calls.begin() + shape.table_call_count) &&
         calls.size() == shape.table_call_count;
}

std::string offsets_text(const std::vector<uint32_t>& offsets) {
  std::string text;
  for (size_t i = 0; i < offsets.size(); ++i)
    text += (i == 0 ? "" : i + 1 == offsets.size() ? " and " : ", ") + offset_hex(offsets[i]);
  return text;
}

// What the reading found, for a refusal.
std::string found_text(const CodeReading& reading) {
  using Step = CodeReading::Step;
  std::vector<uint32_t> calls, pushed, direct, pops;
  std::vector<std::string> stores;
  bool other = false;
  const auto add = [](std::vector<uint32_t>& to, uint32_t v) {
    if (std::find(to.begin(), to.end(), v) == to.end()) to.push_back(v);
  };
  for (const CodeReading::Event& e : reading.events) {
    if (e.step == Step::TableCall) add(calls, e.offset);
    if (e.step == Step::PushImmediate) add(pushed, e.value);
    if (e.step == Step::DirectCall) add(direct, e.value);
    if (e.step == Step::Return && e.value != 0) add(pops, e.value);
    if (e.step == Step::ConstantStore) stores.push_back(std::to_string(e.value) + " at " + offset_hex(e.offset));
    other = other || e.step == Step::OtherIndirectCall;
  }
  if (reading.returns_at_once)
    return pops.empty() ? "returns at once" : "returns at once, removing " + std::to_string(pops.front()) + " bytes";
  std::string text = calls.empty() ? "makes no call through a table" : "calls through tables at " + offsets_text(calls);
  if (other) text += ", calls through a register or an indexed address";
  for (uint32_t v : pushed) text += ", pushes " + std::to_string(v);
  for (uint32_t v : direct) text += ", calls " + recomp::hex8(v);
  for (const std::string& s : stores) text += ", stores " + s;
  for (uint32_t v : pops) text += ", returns removing " + std::to_string(v) + " bytes";
  return text;
}

}  // namespace

AccessorReading ReadAccessor(const LibraryImage& image, uint32_t word) {
  namespace x86 = recomp::x86;
  x86::Instruction in[8];
  uint32_t at = word;
  for (x86::Instruction& i : in) {
    const std::span<const uint8_t> bytes = image.code(at);
    // Code that runs out of the executable is none of the accessor shapes:
    // Other, which binds nothing.
    if (bytes.empty()) return {};
    i = x86::decode(bytes.first(std::min(bytes.size(), kMaxEntryInstruction)), at);
    if (!i.valid() || i.kind == x86::Kind::Ret) break;
    at = i.end();
  }
  const auto returns = [](const x86::Instruction& i, uint32_t popped) {
    return i.kind == x86::Kind::Ret && (popped == 0 ? i.opcode == 0xC3 : i.opcode == 0xC2 && i.immediate == popped);
  };
  const auto at_ecx = [](const x86::Instruction& i) {
    return i.memory.present && i.memory.base == x86::kEcx && i.memory.index == x86::kNoReg && !i.operand16;
  };
  if (returns(in[0], 0)) return {AccessorReading::Nothing};
  if (in[0].opcode == 0x8B && at_ecx(in[0]) && in[0].reg == x86::kEax && returns(in[1], 0))
    return {AccessorReading::Load, in[0].memory.disp};
  if (in[0].opcode == 0x8B && in[0].memory.present && in[0].memory.base == x86::kEsp &&
      in[0].memory.index == x86::kNoReg && in[0].memory.disp == 4 && !in[0].operand16 && in[1].opcode == 0x89 &&
      at_ecx(in[1]) && in[1].reg == in[0].reg && returns(in[2], 4))
    return {AccessorReading::Store, in[1].memory.disp};
  // The result's address from the stack into EAX, then each word loaded
  // from [ECX + offset + 4k] and stored at [EAX + 4k]; ECX may take the
  // last word only.
  if (in[0].opcode == 0x8B && in[0].memory.present && in[0].memory.base == x86::kEsp &&
      in[0].memory.index == x86::kNoReg && in[0].memory.disp == 4 && !in[0].operand16 && in[0].reg == x86::kEax &&
      returns(in[7], 4)) {
    const uint32_t offset = in[1].memory.disp;
    for (uint32_t k = 0; k < 3; ++k) {
      const x86::Instruction &load = in[1 + 2 * k], &store = in[2 + 2 * k];
      const bool copied = load.opcode == 0x8B && at_ecx(load) && load.memory.disp == offset + 4 * k &&
                          load.reg != x86::kEax && (load.reg != x86::kEcx || k == 2) && store.opcode == 0x89 &&
                          store.memory.present && store.memory.base == x86::kEax &&
                          store.memory.index == x86::kNoReg && !store.operand16 && store.memory.disp == 4 * k &&
                          store.reg == load.reg;
      // A word not copied as the vector accessor copies it: Other, so that a
      // routine of another shape is never served as the vector getter.
      if (!copied) return {};
    }
    return {AccessorReading::Vector, offset};
  }
  return {};
}

ConstantAnswerReading ReadConstantAnswer(const LibraryImage& image, uint32_t word) {
  namespace x86 = recomp::x86;
  // The bytes pushed since the entry, and where the frame pointer was set.
  int64_t depth = 0;
  std::optional<int64_t> frame;
  std::optional<uint32_t> eax;
  uint32_t at = word;
  const auto refused = [&](const std::string& what) {
    return ConstantAnswerReading{std::nullopt, "the code at " + recomp::hex8(word) + " " + what};
  };
  const auto is_reg = [](const x86::Instruction& in, uint8_t reg) { return !in.memory.present && in.rm_reg == reg; };
  for (size_t count = 0; count < kMaxRoutineInstructions; ++count) {
    const std::span<const uint8_t> bytes = image.code(at);
    if (bytes.empty()) return refused("runs out of the executable's code at " + recomp::hex8(at));
    const x86::Instruction in = x86::decode(bytes.first(std::min(bytes.size(), kMaxEntryInstruction)), at);
    if (!in.valid()) return refused("holds no instruction at " + recomp::hex8(at));
    const auto other = [&] { return refused("does more than answer a constant at " + recomp::hex8(at)); };
    if (in.operand16 || in.address16) return other();
    const uint16_t op = in.opcode;
    at = in.end();
    if (in.kind == x86::Kind::Ret) {
      if (op != 0xC3) return refused("returns removing " + std::to_string(in.immediate) + " bytes");
      if (depth != 0) return refused("returns with its stack moved by " + std::to_string(depth) + " bytes");
      if (!eax) return refused("returns without setting EAX to a constant");
      return {eax, {}};
    }
    if (in.kind == x86::Kind::JmpRel) {
      if (in.target < word || in.target - word >= kMaxRoutineSpan) return other();
      at = in.target;
    } else if (in.kind == x86::Kind::PushReg) {
      depth += 4;
    } else if (op >= 0x58 && op <= 0x5F) {  // pop reg
      if (in.reg == x86::kEax) eax.reset();
      if ((depth -= 4) < 0) return other();
    } else if (in.kind == x86::Kind::MovRegImm && in.reg == x86::kEax) {
      eax = in.immediate;
    } else if ((op == 0x33 || op == 0x31 || op == 0x2B || op == 0x29) && in.reg == x86::kEax &&
               is_reg(in, x86::kEax)) {  // xor or sub eax, eax
      eax = 0;
    } else if ((op == 0x8B && in.reg == x86::kEbp && is_reg(in, x86::kEsp)) ||
               (op == 0x89 && in.reg == x86::kEsp && is_reg(in, x86::kEbp))) {  // mov ebp, esp
      frame = depth;
    } else if ((op == 0x8B && in.reg == x86::kEsp && is_reg(in, x86::kEbp)) ||
               (op == 0x89 && in.reg == x86::kEbp && is_reg(in, x86::kEsp)) || op == 0xC9) {  // mov esp, ebp; leave
      if (!frame) return other();
      depth = *frame;
      if (op == 0xC9 && (depth -= 4) < 0) return other();
    } else if ((op == 0x81 || op == 0x83) && is_reg(in, x86::kEsp) && (in.extension == 5 || in.extension == 0)) {
      depth += in.extension == 5 ? int64_t{in.immediate} : -int64_t{in.immediate};  // sub or add esp, n
      if (depth < 0) return other();
    } else if (op == 0x89 && in.memory.present && in.memory.index == x86::kNoReg &&
               (in.memory.base == x86::kEbp || in.memory.base == x86::kEsp)) {
      // A register kept in the frame (this, in the library's unoptimised code).
    } else if (op != 0x90) {
      return other();
    }
  }
  return refused("goes on for more than " + std::to_string(kMaxRoutineInstructions) + " instructions");
}

CodeIdentification IdentifyRoutineByCode(const LibraryImage& image, uint32_t word,
                                         std::span<const LibraryCandidate> candidates) {
  const CodeReading reading = read_routine(image, word);
  const std::string code = "the code at " + recomp::hex8(word);
  if (!reading.broken.empty()) return {std::nullopt, code + " " + reading.broken};
  std::vector<size_t> fits;
  for (size_t i = 0; i < candidates.size(); ++i)
    if (has_shape(reading, candidates[i].shape)) fits.push_back(i);
  if (fits.size() == 1) return {fits.front(), {}};
  std::string names;
  const auto list = [&](const std::vector<size_t>& which) {
    for (size_t i = 0; i < which.size(); ++i)
      names += std::string(i == 0 ? "" : i + 1 == which.size() ? " or " : ", ") + candidates[which[i]].name;
  };
  if (fits.empty() && candidates.size() == 1)
    return {std::nullopt, code + " " + found_text(reading) + ": it is not " + candidates.front().name};
  if (fits.empty()) {
    std::vector<size_t> all(candidates.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;
    list(all);
    return {std::nullopt, code + " " + found_text(reading) + ": it is none of " + names};
  }
  list(fits);
  return {std::nullopt, code + " " + found_text(reading) + ": it fits more than one of " + names};
}

namespace {

// Whether the executable has an object library: one of its tables at least.
bool has_object_library(const LibraryImage& image) {
  return std::any_of(std::begin(kBindings), std::end(kBindings),
                     [&](const LibraryBinding& b) { return image.holds(b.place.table); });
}

// The slots of a whole ObjectGroupA's tables that hold entries of this
// build: the StreamableObject operations of its primary table, and
// Streamable's from slot 1 on (slot 0, its deleting destructor, is served).
struct GroupASlot {
  uint32_t slot;
  uint32_t entry;
  const char* what;
};
constexpr GroupASlot kGroupAPrimarySlots[] = {
    {0, StreamableGetClassName.address, "StreamableGetClassName"},
    {4, StreamableGetObjectName.address, "StreamableGetObjectName"},
    {8, StreamableHasObjectName.address, "StreamableHasObjectName"},
    {12, StreamableGetKind.address, "StreamableGetKind"},
};
constexpr GroupASlot kGroupAStreamableSlots[] = {
    {4, GetClassName.address, "GetClassName"},
    {8, ReadObjectGroupA.address, "ReadObjectGroupA"},
    {12, WriteObjectGroupA.address, "WriteObjectGroupA"},
    {16, WriteObject.address, "WriteObject"},
};
// The most classes a hierarchy of the copy's type records may list.
constexpr uint32_t kMostHierarchyBases = 64;
// A locator's words: the table's offset in the object, the type record,
// the hierarchy; a hierarchy's: the count of its bases and their array.
constexpr uint32_t kLocatorOffset = 4, kLocatorType = 12, kLocatorHierarchy = 16;
constexpr uint32_t kHierarchyCount = 8, kHierarchyBases = 12;

}  // namespace

void BindObjectGroupAClass(GuestContext& ctx, const LibraryImage& image) {
  if (!has_object_library(image)) return;
  const uint32_t constructor = ConstructObjectGroupA.address;
  const auto refuse = [&](const std::string& why) {
    fatal("the object library can't read a whole ObjectGroupA's class data from the copy's ConstructObjectGroupA (" +
          recomp::hex8(constructor) + "): " + why);
  };
  if (!image.is_code(constructor)) refuse("it is no code of the executable");
  const CodeReading reading = read_routine(image, constructor);
  if (!reading.broken.empty()) refuse("its code " + reading.broken);

  // The tables its code stores: constants of the image's data, each at its
  // place in the object.
  std::set<uint32_t> primary, vb, streamable;
  for (const CodeReading::Event& e : reading.events) {
    if (e.step == CodeReading::Step::Return && e.value != 4)
      refuse("it returns removing " + std::to_string(e.value) + " bytes, not its flag's 4");
    if (e.step != CodeReading::Step::ConstantStore || !e.word || !image.holds(e.value) || image.is_code(e.value))
      continue;
    if (!e.indexed && e.offset == 0) primary.insert(e.value);
    if (!e.indexed && e.offset == 4) vb.insert(e.value);
    const bool at_streamable = (e.indexed && e.offset == 4) || (!e.indexed && e.offset == kObjectGroupAStreamable);
    if (at_streamable && e.value != kStreamableTable) streamable.insert(e.value);
  }
  const auto one = [&](const std::set<uint32_t>& found, const char* what) {
    if (found.size() != 1)
      refuse("its code stores " + std::to_string(found.size()) + " tables of the image's data " + what +
             ", not one");
    return *found.begin();
  };
  const uint32_t table = one(primary, "at the object's start");
  const uint32_t vb_table = one(vb, "at +4 (the virtual-base table)");
  const uint32_t streamable_table = one(streamable, "at its Streamable part");

  // Where the virtual-base table puts the Streamable part.
  if (ctx.read32(vb_table + 4) != kObjectGroupAStreamable - 4)
    refuse("its virtual-base table " + recomp::hex8(vb_table) + " puts the Streamable part at +" +
           std::to_string(ctx.read32(vb_table + 4) + 4) + ", not at +" + std::to_string(kObjectGroupAStreamable));

  // The type records, from the locators before the two tables.
  const auto in_image = [&](uint32_t address, const std::string& what) {
    if (!image.holds(address)) refuse(what + " " + recomp::hex8(address) + " lies outside the executable");
    return address;
  };
  const auto locator_of = [&](uint32_t of, uint32_t offset, const char* name) {
    const uint32_t locator = in_image(ctx.read32(of - 4), std::string("the locator of its ") + name);
    if (ctx.read32(locator + kLocatorOffset) != offset)
      refuse(std::string("the locator of its ") + name + " " + recomp::hex8(of) + " is for a table at +" +
             std::to_string(ctx.read32(locator + kLocatorOffset)) + ", not at +" + std::to_string(offset));
    return locator;
  };
  const uint32_t locator = locator_of(table, 0, "primary table");
  const uint32_t streamable_locator = locator_of(streamable_table, kObjectGroupAStreamable, "Streamable table");
  const uint32_t type = in_image(ctx.read32(locator + kLocatorType), "its type record");
  if (ctx.read32(streamable_locator + kLocatorType) != type)
    refuse("its two tables' locators name two types, " + recomp::hex8(type) + " and " +
           recomp::hex8(ctx.read32(streamable_locator + kLocatorType)));
  const uint32_t hierarchy = in_image(ctx.read32(locator + kLocatorHierarchy), "its class hierarchy");
  const uint32_t count = ctx.read32(hierarchy + kHierarchyCount);
  if (count < 3 || count > kMostHierarchyBases)
    refuse("its class hierarchy lists " + std::to_string(count) + " classes");
  const uint32_t bases = in_image(ctx.read32(hierarchy + kHierarchyBases), "its base array");
  std::set<uint32_t> types;
  for (uint32_t k = 0; k < count; ++k)
    types.insert(ctx.read32(in_image(ctx.read32(bases + 4 * k), "a base record of its hierarchy")));
  if (ctx.read32(ctx.read32(bases)) != type) refuse("its class hierarchy lists another class before its bases");
  // The casts of the library find a group's StreamableObject part and its
  // Streamable part through them.
  if (!types.contains(kListElementType) || !types.contains(kStreamableType))
    refuse("its class hierarchy lacks the StreamableObject or the Streamable class");

  // The tables' slots.
  for (const auto& [at, slots] : {std::pair{table, std::span<const GroupASlot>(kGroupAPrimarySlots)},
                                  std::pair{streamable_table, std::span<const GroupASlot>(kGroupAStreamableSlots)}})
    for (const GroupASlot& s : slots)
      if (ctx.read32(at + s.slot) != s.entry)
        refuse("its table " + recomp::hex8(at) + ", slot " + std::to_string(s.slot / 4) + " holds " +
               recomp::hex8(ctx.read32(at + s.slot)) + ", not " + s.what + " " + recomp::hex8(s.entry));
  const uint32_t destructor = ctx.read32(streamable_table);
  if (!image.is_code(destructor))
    refuse("its deleting destructor " + recomp::hex8(destructor) + " is no code of the executable");
  const GuestFn deleting = thiscall<DeleteObjectGroupA>;
  const GuestFn there = ctx.functions.find(destructor);
  if (there != nullptr && there != deleting)
    refuse("its deleting destructor " + recomp::hex8(destructor) + " already runs another routine of this build");
  recomp::replace_function(ctx, destructor, deleting);
  UseObjectGroupAClass({table, vb_table, streamable_table, type});
}

void BindLibraryTables(GuestContext& ctx, const LibraryImage& image) {
  if (!has_object_library(image)) return;
  // The word each routine was bound at, by which place and with what.
  std::map<uint32_t, std::pair<size_t, GuestFn>> claimed;
  const auto word_of = [&](const LibraryBinding& b, uint32_t slot) { return ctx.read32(b.place.table + slot); };
  const auto require_code = [&](const LibraryBinding& b, uint32_t word) {
    if (!image.is_code(word)) refuse(b, "its word " + recomp::hex8(word) + " is no code of the executable");
  };
  // Whether a word was bound already by another place, which must bind it
  // alike (`routine`: what this place serves it with).
  const auto already_claimed = [&](size_t i, uint32_t word, GuestFn routine) {
    const auto it = claimed.find(word);
    if (it == claimed.end()) return false;
    const auto& [other, other_routine] = it->second;
    if (!bind_alike(kBindings[other], other_routine, kBindings[i], routine))
      refuse(kBindings[i], "its word " + recomp::hex8(word) + " is also " + place_text(kBindings[other].place) +
                               ", a different routine");
    return true;
  };
  // Serves a word with a routine, unless it runs another one already.
  const auto serve = [&](size_t i, uint32_t word, GuestFn routine) {
    if (already_claimed(i, word, routine)) return;
    const GuestFn there = ctx.functions.find(word);
    if (there != nullptr && there != routine)
      refuse(kBindings[i], "its word " + recomp::hex8(word) + " already runs another routine of this build");
    recomp::replace_function(ctx, word, routine);
    claimed.emplace(word, std::pair{i, routine});
  };
  for (size_t i = 0; i < std::size(kBindings); ++i) {
    const LibraryBinding& b = kBindings[i];
    if (!image.holds(b.place.table)) refuse(b, "the executable has no table there");
    const uint32_t word = word_of(b, b.place.slot);
    switch (b.kind) {
      case K::Routine:
        require_code(b, word);
        serve(i, word, b.routine);
        break;
      case K::ByCode: {
        require_code(b, word);
        const CodeIdentification found = IdentifyRoutineByCode(image, word, b.candidates);
        if (!found.candidate) refuse(b, found.refused);
        serve(i, word, b.candidates[*found.candidate].routine);
        break;
      }
      case K::ByCodeOrStop: {
        require_code(b, word);
        // A routine of this build runs as it is; a word another place bound
        // must be bound alike where its code has a shape here, and runs as
        // that place bound it where not. Code of none of the shapes is left
        // to the stop below.
        if (claimed.count(word) == 0 && is_routine(ctx, word)) break;
        const CodeIdentification found = IdentifyRoutineByCode(image, word, b.candidates);
        if (found.candidate) serve(i, word, b.candidates[*found.candidate].routine);
        break;
      }
      case K::Adjusting: {
        require_code(b, word);
        if (already_claimed(i, word, nullptr)) break;
        const GuestFn there = ctx.functions.find(word);
        if (there != nullptr && there != kAdjusted[i] && there != kAdjustedDisplaced[i])
          refuse(b, "its word " + recomp::hex8(word) + " already runs another routine of this build");
        const AdjustingEntryRead read =
            ReadAdjustingEntry(image, [&](uint32_t address) { return is_routine(ctx, address); }, word);
        if (!read.entry) refuse(b, read.refused);
        if (read.entry->routine != b.entry || read.entry->adjust != b.adjust)
          refuse(b, "its entry " + recomp::hex8(word) + " takes " + std::to_string(static_cast<int32_t>(read.entry->adjust)) +
                        " off ECX and goes on at " + recomp::hex8(read.entry->routine) + ", not " +
                        std::to_string(b.adjust) + " and " + recomp::hex8(b.entry));
        const GuestFn adjusted = read.entry->displaced ? kAdjustedDisplaced[i] : kAdjusted[i];
        recomp::replace_function(ctx, word, adjusted);
        claimed.emplace(word, std::pair{i, adjusted});
        break;
      }
      case K::Entry:
        if (word != b.entry) refuse(b, "it holds " + recomp::hex8(word) + ", not the entry " + recomp::hex8(b.entry));
        break;
      case K::EntryAmong: {
        bool found = false;
        for (uint32_t slot = b.place.slot; slot <= b.last_slot; slot += 4) found = found || word_of(b, slot) == b.entry;
        if (!found)
          refuse(b, "none of slots " + std::to_string(b.place.slot / 4) + " to " + std::to_string(b.last_slot / 4) +
                        " holds the entry " + recomp::hex8(b.entry));
        break;
      }
      case K::Unidentified:
        require_code(b, word);
        break;
      case K::OneOfThree: {
        require_code(b, word);
        // The entry of this build, or a word that runs one of its routines
        // or that another place has bound (the same code there), runs as
        // it is.
        if (word == b.other_entry || claimed.count(word) != 0 || is_routine(ctx, word)) break;
        if (ReadAccessor(image, word).kind == AccessorReading::Nothing) {
          serve(i, word, b.routine);
          break;
        }
        const AdjustingEntryRead read =
            ReadAdjustingEntry(image, [&](uint32_t address) { return is_routine(ctx, address); }, word);
        if (read.entry && !read.entry->displaced && read.entry->routine == b.entry && read.entry->adjust == b.adjust) {
          recomp::replace_function(ctx, word, kAdjusted[i]);
          claimed.emplace(word, std::pair{i, kAdjusted[i]});
        }
        // Anything else is left to the stop below.
        break;
      }
      case K::ConstantAnswer: {
        require_code(b, word);
        // A routine of this build (ReturnOne, the library's own constant
        // answers) runs as it is.
        if (claimed.count(word) == 0 && is_routine(ctx, word)) break;
        const ConstantAnswerReading read = ReadConstantAnswer(image, word);
        if (!read.answer) break;  // left to the stop below
        constant_answers[i] = *read.answer;
        serve(i, word, kConstantAnswers[i]);
        break;
      }
      case K::ParameterAccess: {
        require_code(b, word);
        if (claimed.count(word) != 0 || is_routine(ctx, word)) break;
        const AccessorReading read = ReadAccessor(image, word);
        const uint32_t value_at = kWideParameterValue - b.adjust;
        if (read.kind == AccessorReading::Nothing)
          serve(i, word, thiscall<WideNoOp>);
        else if (read.kind == AccessorReading::Load && read.offset == value_at)
          serve(i, word, thiscall<x_get_value>);
        else if (read.kind == AccessorReading::Store && read.offset == value_at)
          serve(i, word, thiscall<x_set_value>);
        else if (read.kind == AccessorReading::Vector && read.offset == kWideParameterVector - b.adjust)
          serve(i, word, thiscall<x_get_vector>);
        break;
      }
    }
  }
  // A place whose routine is not known stops the game when it is called,
  // unless its word already runs a routine: an entry of this build or a
  // routine bound above.
  for (size_t i = 0; i < std::size(kBindings); ++i) {
    const LibraryBinding& b = kBindings[i];
    if (b.kind != K::Unidentified && b.kind != K::OneOfThree && b.kind != K::ParameterAccess &&
        b.kind != K::ByCodeOrStop && b.kind != K::ConstantAnswer)
      continue;
    const uint32_t word = word_of(b, b.place.slot);
    if (ctx.functions.find(word) == nullptr) recomp::replace_function(ctx, word, kStops[i]);
  }
}

}  // namespace game::exe
