// The synthetic executable's class tables and type records, taken from the
// routines and tables the game's code declares.
#include "synthetic_class_tables.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "exe/objects/bridges.h"
#include "exe/objects/callbacks.h"
#include "exe/objects/collections.h"
#include "exe/objects/component_base.h"
#include "exe/objects/component_classes.h"
#include "exe/objects/component_group.h"
#include "exe/objects/components.h"
#include "exe/objects/descriptors.h"
#include "exe/objects/factories.h"
#include "exe/objects/interfaces.h"
#include "exe/objects/file_image.h"
#include "exe/objects/key_tracks.h"
#include "exe/objects/library_root.h"
#include "exe/objects/library_scene.h"
#include "exe/objects/lists.h"
#include "exe/objects/node_hierarchy.h"
#include "exe/objects/key_evaluation.h"
#include "exe/objects/object_groups.h"
#include "exe/objects/registry.h"
#include "exe/objects/scene_nodes.h"
#include "exe/objects/scene_view.h"
#include "exe/objects/small_classes.h"
#include "exe/objects/startup.h"
#include "exe/objects/streamables.h"
#include "exe/objects/streams.h"
#include "exe/objects/typed_lists.h"
#include "exe/objects/value_components.h"
#include "exe/objects/wide_component.h"
#include "exe/saves/display_preview.h"
#include "harvolink/toolkit_list.h"

namespace game::synthetic {

namespace {

using namespace game::exe;

// The do-nothing operations of the library's small classes, by what they
// answer: the component descriptors' consent (1) and release notice
// (nothing) in the synthetic tables.
constexpr uint32_t kAnswerOne = 0x483fa8u;     // no arguments, EAX = 1
constexpr uint32_t kKeepNoArgs = 0x483fc3u;    // no arguments, EAX left

// The object lists' three operations are served wherever their class table
// names them (the code binds them when it first builds a list): three words
// of the synthetic image's code that no routine of the game uses.
constexpr uint32_t kObjectListDelete = 0x4afff0u;
constexpr uint32_t kObjectListCopyNode = 0x4afff4u;
constexpr uint32_t kObjectListDeleteNode = 0x4afff8u;

// The class and factory of each row of the table of statics.
struct Described {
  const char* name;
  uint32_t factory;
};
const Described kDescribed[kStaticDescriptorCount] = {
    {"StreamObjectA", CreateStreamObjectA.address},   {"StreamObjectB", CreateStreamObjectB.address},
    {"ObjectGroupC", CreateObjectGroupC.address},     {"StreamObjectD", CreateStreamObjectD.address},
    {"StreamObjectE", CreateStreamObjectE.address},   {"KeyTrackA", CreateKeyTrackA.address},
    {"ScalarKey", CreateScalarKey.address},           {"KeyTrackB", CreateKeyTrackB.address},
    {"Vector3Key", CreateVector3Key.address},         {"KeyTrackC", CreateKeyTrackC.address},
    {"QuaternionKey", CreateQuaternionKey.address},   {"KeyTrackD", CreateKeyTrackD.address},
    {"Vector3KeyB", CreateVector3KeyB.address},       {"KeyTrackE", CreateKeyTrackE.address},
    {"Matrix3Key", CreateMatrix3Key.address},         {"KeyTrackF", CreateKeyTrackF.address},
    {"QuaternionKeyB", CreateQuaternionKeyB.address}, {"ComponentA", CreateComponentA.address},
    {"ComponentB", CreateComponentB.address},         {"ComponentC", CreateComponentC.address},
    // The record of ComponentD leaves room for a name of 9 characters.
    {"WideComp", CreateComponentD.address},           {"ComponentE", CreateComponentE.address},
    {"ComponentF", CreateComponentF.address},         {"ComponentG", CreateComponentG.address},
    {"ComponentH", CreateComponentH.address},         {"ComponentI", CreateComponentI.address},
    {"ComponentJ", CreateComponentJ.address},         {"ComponentK", CreateComponentK.address},
    {"ComponentL", CreateComponentL.address},         {"ComponentM", CreateComponentM.address},
    {"ComponentN", CreateComponentN.address},
};

uint32_t deleter_of(uint32_t table) {
  for (const DescriptorDeleter& d : kClassDescriptorDeleters)
    if (d.table == table) return d.address;
  for (const DescriptorDeleter& d : kComponentDescriptorDeleters)
    if (d.table == table) return d.address;
  return 0;
}

std::string decorated(const char* name) { return std::string(".?AV") + name + "@@"; }

// The component classes' operations that the program binds where the
// copy's tables name them: made-up words of the synthetic image's code,
// one for each routine (and for each this-adjusting form of one), in the
// order a compiler would have placed their code, class by class.
enum ComponentCode : uint32_t {
  kGroupInit, kGroupChildCount, kGroupChild, kGroupIsStarted, kGroupStartAll, kGroupSettle,
  kGroupIgnore,                                                         // ComponentA
  kPlaybackInit, kPlaybackUpdate, kPlaybackCollect, kPlaybackFind,      // ComponentB
  kPlaybackNoOp, kPlaybackIsPlaying, kPlaybackPlay, kPlaybackPause, kPlaybackRewind, kPlaybackTrackTime,
  kPlaybackIsFinished, kPlaybackLength, kPlaybackSetSpeed, kPlaybackSetRangeStart, kPlaybackSetRepeat,
  kTransformGetE, kTransformSetE,                                       // ComponentE
  kWideAdd, kWideRemove, kWideFindNode, kWideRelease, kWideSum,         // ComponentWide, ComponentD
  kWideFindInterface, kWideUpdate, kWideSetTransform, kTransformGetD, kWideFindCreated,
  kGroupAddChild, kGroupRemoveChild, kGroupFindChild, kGroupParent,     // ComponentA, on
  kValueSourceDelete, kPairCopy, kPairDelete,                           // KeyTrackBase
  kGroupCDelete, kNamedValueCopy, kNamedValueDelete,                    // ObjectGroupC
  kModelSourceDelete,                                                   // StreamObjectE
  kWordNodeCopy, kWordNodeDelete, kHolderNodeCopy, kHolderNodeDelete,   // the root's and the clock's lists
  kGroupADelete,                                                        // ObjectGroupA
  kComponentCodeCount
};
constexpr uint32_t kComponentCode = 0x4afe00u;
constexpr uint32_t code_word(ComponentCode routine) { return kComponentCode + 8 * routine; }

// The model instance's refresh of its created objects, which its primary
// table names where its node tree's notice goes: the program tells it by
// its code, so the image holds that code, after the words above.
constexpr uint32_t kWideRefreshCode = (code_word(kComponentCodeCount) + 15) & ~15u;

// The refresh as a compiler lays it out: a walk along the links of the
// created objects' list, the test at the bottom, and for each object its
// slots 13 and 10, and 11 (out of line) where 10 answered nonzero.
std::vector<uint8_t> refresh_code() {
  const auto b = [](uint32_t v) { return static_cast<uint8_t>(v); };
  const uint32_t list = exe::kWideCreatedObjects;
  const uint32_t first = list + harvolink::kListFirst, end = list + harvolink::kListSentinel;
  const auto call_slot = [&](uint32_t slot) {  // mov ecx, [esi+item]; mov eax, [ecx]; call [eax+slot]
    return std::vector<uint8_t>{0x8B, 0x4E, b(harvolink::kLinkItem), 0x8B, 0x01, 0xFF, 0x50, b(slot)};
  };
  std::vector<uint8_t> code = {0x56, 0x57, 0x8B, 0xF9,                          // push esi; push edi; mov edi, ecx
                               0x8B, 0xB7, b(first), b(first >> 8), 0, 0,       // mov esi, [edi+first]
                               0x8D, 0xBF, b(end), b(end >> 8), 0, 0};          // lea edi, [edi+end]
  const auto append = [&](const std::vector<uint8_t>& more) { code.insert(code.end(), more.begin(), more.end()); };
  const auto jump = [&](uint8_t opcode) {  // a short jump, its distance set later
    code.insert(code.end(), {opcode, 0});
    return code.size();
  };
  const auto land = [&](size_t jump_end, size_t target) { code[jump_end - 1] = b(target - jump_end); };
  const size_t to_test = jump(0xEB);
  const size_t body = code.size();
  append(call_slot(exe::kObjectChangedSlot));
  append(call_slot(exe::kObjectRunningSlot));
  append({0x85, 0xC0});  // test eax, eax
  const size_t to_start = jump(0x75);
  const size_t next = code.size();
  append({0x8B, 0x76, b(harvolink::kLinkNext)});  // mov esi, [esi+next]
  land(to_test, code.size());
  append({0x3B, 0xF7});  // cmp esi, edi
  const size_t to_body = jump(0x75);
  code[to_body - 1] = b(body - to_body);
  append({0x5F, 0x5E, 0xC3});
  land(to_start, code.size());
  append(call_slot(exe::kObjectStartedSlot));
  const size_t to_next = jump(0xEB);
  code[to_next - 1] = b(next - to_next);
  code.resize((code.size() + 15) & ~size_t{15}, 0xCC);
  return code;
}

// The scene node's NodeInterface entries that forward to its transform
// part (ECX less 132), 16 bytes apart in the game's code.
constexpr uint32_t kNodeForwardEntries = 0x494940u, kNodeForwardStep = 16;

// The component classes' this-adjusting entries into the component base's
// operations: ECX moved from the class's ComponentInterface to where the
// base part's operations expect it, then a jump to the operation; 16 bytes
// apart, the scene node's first, each class's in the order of its slots.
constexpr uint32_t kAdjustingEntries = 0x4af980u, kAdjustingStep = 16;
// The base operations in the order of their ComponentInterface slots; 0
// where the class has its own.
constexpr uint32_t kBaseOperations[] = {
    InitComponent.address, 0, GetNameString.address, HasName.address, QueryContextA.address,
    QueryContextB.address, GetContext.address, GetOwnerScene.address, AddChild.address, RemoveChild.address,
    SumChildResults.address};
constexpr size_t kBaseOperationCount = std::size(kBaseOperations);

// sub ecx, n; jmp target; int3 up to the next entry.
std::vector<uint8_t> adjusting_code(uint32_t at, uint32_t adjust, uint32_t target) {
  std::vector<uint8_t> code;
  const auto word = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) code.push_back(static_cast<uint8_t>(v >> 8 * i));
  };
  if (adjust < 0x80) {
    code = {0x83, 0xE9, static_cast<uint8_t>(adjust)};
  } else {
    code = {0x81, 0xE9};
    word(adjust);
  }
  code.push_back(0xE9);
  word(target - (at + static_cast<uint32_t>(code.size()) + 4));
  code.resize(kAdjustingStep, 0xCC);
  return code;
}

// The node's NodeInterface slots that forward to its transform part, in
// slot order, with the transform part's operation of each.
struct Forwarded {
  uint32_t slot, routine;
};
constexpr Forwarded kNodeForwarded[] = {
    {kNodeIsRootSlot, NodeIsRoot.address},         {kNodeParentSlot, GetParentNode.address},
    {kNodeOwnerSlot, GetNodeOwner.address},        {kNodeChildCountSlot, GetNodeChildCount.address},
    {kNodeChildSlot, GetNodeChild.address},        {kNodeFindSlot, FindNodeByName.address},
    {kNodeBroadcastSlot, BroadcastNodeValue.address}, {kNodeRestSlot, GetRestTransform.address},
    {kNodeLocalSlot, GetLocalTransform.address},   {kNodeWorldSlot, GetWorldTransform.address},
    {kNodeParentWorldSlot, GetParentWorldTransform.address}};

// The classes whose ComponentInterface reaches the base operations through
// adjusting entries: where their entries lie, how far they move ECX, and
// the slots they serve (the others are the class's own).
struct AdjustedClass {
  uint32_t first, adjust;
  std::vector<size_t> slots;
};
enum AdjustedClassIndex : size_t { kAdjustedSceneNode, kAdjustedModelInstance, kAdjustedGroup, kAdjustedPlayback };
const std::vector<AdjustedClass>& adjusted_classes() {
  static const std::vector<AdjustedClass> kClasses = [] {
    // The scene node's base part lies at +4, its ComponentInterface at
    // +336; the model instance's at +12 and +172; the group's and the
    // playback component's at +8, and +92 and +144.
    std::vector<AdjustedClass> classes = {{0, 284, {0, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                                          {0, 112, {0, 2, 3, 4, 5, 6, 7, 8, 9}},
                                          {0, 36, {0, 2, 3, 4, 5, 6, 7, 8, 9}},
                                          {0, 88, {0, 2, 3, 4, 5, 6, 7, 8, 9}}};
    uint32_t at = kAdjustingEntries;
    for (AdjustedClass& c : classes) c.first = std::exchange(at, at + kAdjustingStep * static_cast<uint32_t>(c.slots.size()));
    return classes;
  }();
  return kClasses;
}

// A class's ComponentInterface words: its adjusting entries in the slots
// they serve, `own` in the others.
std::vector<uint32_t> interface_words(AdjustedClassIndex index, std::initializer_list<std::pair<size_t, uint32_t>> own) {
  const AdjustedClass& c = adjusted_classes()[index];
  std::vector<uint32_t> words(kBaseOperationCount, 0);
  for (const auto& [slot, word] : own) words.at(slot) = word;
  uint32_t next = c.first;
  for (size_t slot : c.slots) words.at(slot) = std::exchange(next, next + kAdjustingStep);
  return words;
}

// ---- the common-layout component classes ----

// The track instances (ComponentF to ComponentK, one per key track class in
// its order) and the value components (ComponentL to ComponentN), as their
// factories lay them out: InterfaceRoot at `root`, ComponentInterface and
// the value interface 8 and 16 bytes after it; virtual-base tables at +4,
// +8 (the base part's), root + 12 and root + 20; the class's own four
// tables. Their primary tables: the bind, the binding's resolve (settled
// and settle), attached query (a member's count), group, attach (start)
// and detach (stop), the evaluation, and for a track instance the time of
// its last key.
struct CommonLayoutClass {
  int row;
  uint32_t root;
  uint32_t vb[4], own[4];
  uint32_t bind, evaluate, last_time, deleter;
  uint32_t key_search;  // a track instance's value interface slot 4; 0: a value component
};
const std::vector<CommonLayoutClass>& common_layout_classes() {
  static const std::vector<CommonLayoutClass> kClasses = {
      {22, 80, {0x4b24f0, 0x4b24e0, 0x4b24d8, 0x4b24c8}, {0x4b2564, 0x4b254c, 0x4b251c, 0x4b2504},
       BindTrackA.address, EvaluateScalarTrack.address, GetLastKeyTimeA.address, DeleteSiblingComponentF.address,
       FindKeysA.address},
      {23, 80, {0x4b25c0, 0x4b25b0, 0x4b25a8, 0x4b2598}, {0x4b2634, 0x4b261c, 0x4b25ec, 0x4b25d4},
       BindTrackB.address, EvaluateVector3Track.address, GetLastKeyTimeB.address, DeleteSiblingComponentG.address,
       FindKeysB.address},
      {24, 80, {0x4b2690, 0x4b2680, 0x4b2678, 0x4b2668}, {0x4b2704, 0x4b26ec, 0x4b26bc, 0x4b26a4},
       BindTrackC.address, EvaluateQuaternionTrack.address, GetLastKeyTimeC.address,
       DeleteSiblingComponentH.address, FindKeysC.address},
      {25, 80, {0x4b2760, 0x4b2750, 0x4b2748, 0x4b2738}, {0x4b27d4, 0x4b27bc, 0x4b278c, 0x4b2774},
       BindTrackD.address, EvaluateScalarTangentTrack.address, GetLastKeyTimeD.address,
       DeleteSiblingComponentI.address, FindKeysD.address},
      {26, 80, {0x4b2830, 0x4b2820, 0x4b2818, 0x4b2808}, {0x4b28a4, 0x4b288c, 0x4b285c, 0x4b2844},
       BindTrackE.address, EvaluateVector3TangentTrack.address, GetLastKeyTimeE.address,
       DeleteSiblingComponentJ.address, FindKeysE.address},
      {27, 80, {0x4b2900, 0x4b28f0, 0x4b28e8, 0x4b28d8}, {0x4b2974, 0x4b295c, 0x4b292c, 0x4b2914},
       BindTrackF.address, EvaluateQuaternionSquadTrack.address, GetLastKeyTimeF.address,
       DeleteSiblingComponentK.address, FindKeysF.address},
      {28, 76, {0x4b29d0, 0x4b29c0, 0x4b29b8, 0x4b29a8}, {0x4b2a44, 0x4b2a2c, 0x4b29fc, 0x4b29e4},
       BindScalarComponentTrack.address, EvaluateScalarComponent.address, 0, DeleteComponentL.address, 0},
      {29, 84, {0x4b2b60, 0x4b2b50, 0x4b2b48, 0x4b2b38}, {0x4b2bd4, 0x4b2bbc, 0x4b2b8c, 0x4b2b74},
       0, EvaluateVector3Component.address, 0, DeleteComponentM.address, 0},  // (its bind is not known here)
      {30, 136, {0x4b2c28, 0x4b2c18, 0x4b2c10, 0x4b2c00}, {0x4b2c9c, 0x4b2c84, 0x4b2c54, 0x4b2c3c},
       BindMatrixComponentTrack.address, EvaluateMatrixComponent.address, 0, DeleteComponentN.address, 0},
  };
  return kClasses;
}
// Their this-adjusting entries, in the image's own code section: one set
// of the base operations' entries for each distance (the six track
// instances share theirs, as a linker folds equal code), then the track
// instances' entries into the value defaults.
constexpr uint32_t kCommonBaseSlots[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
constexpr uint32_t kCommonBaseOperations[] = {
    InitComponent.address, RemoveAllChildren.address, GetNameString.address, HasName.address, QueryContextA.address,
    QueryContextB.address, GetContext.address, GetOwnerScene.address, AddChild.address, RemoveChild.address};
constexpr uint32_t kValueDefaults[] = {GetUnsetCode.address, RejectPair.address, IgnoreNoticeA.address,
                                       ReturnFalse.address};
constexpr uint32_t kTrackValueToDefaults = 32;
uint32_t common_to_base(const CommonLayoutClass& c) { return c.root + 8 - (8 + 48); }
std::vector<uint32_t> common_distances() {
  std::vector<uint32_t> distances;
  for (const CommonLayoutClass& c : common_layout_classes())
    if (std::find(distances.begin(), distances.end(), common_to_base(c)) == distances.end())
      distances.push_back(common_to_base(c));
  return distances;
}
uint32_t common_base_entry(uint32_t distance, size_t slot) {
  const std::vector<uint32_t> distances = common_distances();
  const size_t set = static_cast<size_t>(std::find(distances.begin(), distances.end(), distance) - distances.begin());
  const size_t index = static_cast<size_t>(
      std::find(std::begin(kCommonBaseSlots), std::end(kCommonBaseSlots), slot) - std::begin(kCommonBaseSlots));
  return kClassEntryCode + kAdjustingStep * static_cast<uint32_t>(set * std::size(kCommonBaseSlots) + index);
}
uint32_t value_default_entry(size_t slot) {
  return kClassEntryCode +
         kAdjustingStep * static_cast<uint32_t>(common_distances().size() * std::size(kCommonBaseSlots) + slot);
}

// The model instance's two passes besides the draw entry: after the value
// defaults' entries.
const uint32_t kVisitPassEntry = value_default_entry(std::size(kValueDefaults));
const uint32_t kNothingPassEntry = kVisitPassEntry + kAdjustingStep;
// The model instance's parameter part's (+8) query of its value (+120) and
// its setter, where the game's motion control releases it and sets its
// flag, and where a scene node under the model's root asks for the flag;
// then its vector's (+124) query, where that node asks for its scale (two
// steps long).
const uint32_t kParameterQuery = kNothingPassEntry + kAdjustingStep;
const uint32_t kParameterSetter = kParameterQuery + kAdjustingStep;
const uint32_t kParameterVectorQuery = kParameterSetter + kAdjustingStep;
static_assert(exe::kWideParameterValue - 8 == 0x70, "the parameter value's offset in the code below");
// The playback component's query of its position (+68), the offset a scene
// node under the model's root asks its driver's owner for (two steps long).
const uint32_t kPlaybackPositionQuery = kParameterVectorQuery + 2 * kAdjustingStep;
// A query of three words at `offset` of the object: mov eax, [esp+4]; mov
// edx, [ecx+offset]; mov [eax], edx; mov edx, [ecx+offset+4]; mov [eax+4],
// edx; mov ecx, [ecx+offset+8]; mov [eax+8], ecx; ret 4.
std::vector<uint8_t> vector_query_code(uint32_t offset) {
  const auto b = [](uint32_t v) { return static_cast<uint8_t>(v); };
  return {0x8B, 0x44, 0x24, 0x04, 0x8B, 0x51, b(offset), 0x89, 0x10, 0x8B, 0x51, b(offset + 4), 0x89, 0x50,
          0x04, 0x8B, 0x49, b(offset + 8), 0x89, 0x48, 0x08, 0xC2, 0x04, 0x00};
}
// The transformed component's (ComponentE's, the camera's) entries into
// the component base's operations and the value defaults, from its
// InterfaceRoot (+116), ComponentInterface (+124) and value interface
// (+132) to where the operations expect them (its base part lies at +8):
// 68 bytes off each, in the order of its tables' slots.
constexpr uint32_t kTransformedToBase = 124 - (8 + 48);
constexpr uint32_t kTransformedInterfaceOperations[] = {
    InitComponent.address,  RemoveAllChildren.address, GetNameString.address, HasName.address,
    QueryContextA.address,  QueryContextB.address,     GetContext.address,    GetOwnerScene.address,
    AddChild.address,       RemoveChild.address,       SumChildResults.address};
constexpr uint32_t kTransformedValueOperations[] = {GetUnsetCode.address, RejectPair.address, IgnoreNoticeA.address,
                                                    ReturnFalse.address, IgnoreNoticeB.address};
const uint32_t kTransformedRootEntry = kPlaybackPositionQuery + 2 * kAdjustingStep;
const uint32_t kTransformedInterfaceEntries = kTransformedRootEntry + kAdjustingStep;
const uint32_t kTransformedValueEntries =
    kTransformedInterfaceEntries + kAdjustingStep * static_cast<uint32_t>(std::size(kTransformedInterfaceOperations));

// Routines the program tells by their code, as a compiler lays them out,
// each in 64 bytes of its own after those entries: the camera's two small
// operations, its clock step and its passes (which do nothing), and a
// group's start and stop as another group's child (ComponentB keeps
// ComponentA's).
enum ShapedRoutine : uint32_t { kCameraHandle, kCameraOwner, kTransformedStep, kTransformedPass, kGroupStart,
                                kGroupStop, kShapedRoutineCount };
constexpr uint32_t kShapedRoutineRoom = 64;
const uint32_t kShapedRoutines =
    kTransformedValueEntries + kAdjustingStep * static_cast<uint32_t>(std::size(kTransformedValueOperations));
uint32_t shaped_word(ShapedRoutine routine) { return kShapedRoutines + kShapedRoutineRoom * routine; }

// AcceptHandle: lea ecx, [esp+4]; call RefHandleRelease; mov eax, 1; ret 4.
// MatchesOwnerQuery: the camera's ComponentInterface through its
// virtual-base table, its owner (slot 7), the owner's view object (slot
// 18) compared with the camera.
std::vector<uint8_t> shaped_code(ShapedRoutine routine, uint32_t at) {
  const auto b = [](uint32_t v) { return static_cast<uint8_t>(v); };
  switch (routine) {
    case kCameraHandle: {
      const uint32_t call = exe::RefHandleRelease.address - (at + 9);
      return {0x8D, 0x4C, 0x24, 0x04, 0xE8, b(call), b(call >> 8), b(call >> 16), b(call >> 24),
              0xB8, 0x01, 0x00, 0x00, 0x00, 0xC2, 0x04, 0x00};
    }
    case kCameraOwner:
      return {0x56, 0x8B, 0xF1,                    // push esi; mov esi, ecx
              0x8B, 0x46, 0x04, 0x8B, 0x40, 0x08,  // mov eax, [esi+4]; mov eax, [eax+8]
              0x8D, 0x4C, 0x30, 0x04,              // lea ecx, [eax+esi+4]
              0x8B, 0x01, 0xFF, 0x50, b(exe::kGetOwnerSceneSlot),         // mov eax, [ecx]; call [eax+28]
              0x8B, 0xC8, 0x8B, 0x11, 0xFF, 0x52, b(exe::kSceneGetViewObjectSlot),  // its slot 18
              0x33, 0xC9, 0x3B, 0xC6, 0x0F, 0x94, 0xC1,  // xor ecx, ecx; cmp eax, esi; sete cl
              0x8B, 0xC1, 0x5E, 0xC3};
    case kTransformedStep: return {0xC2, 0x04, 0x00};
    case kTransformedPass: return {0xC3};
    case kGroupStart:
    case kGroupStop: {
      // Along the links of the child list, each child's slot 8 (or slot 9
      // with 0), then the started word set (or cleared).
      const bool stop = routine == kGroupStop;
      const uint32_t first = exe::kGroupChildren + harvolink::kListFirst;
      const uint32_t end = exe::kGroupChildren + harvolink::kListSentinel;
      std::vector<uint8_t> code = {0x53, 0x56, 0x57, 0x8B, 0xD9,  // push ebx, esi, edi; mov ebx, ecx
                                   0x8B, 0x73, b(first), 0x8D, 0x7B, b(end), 0xEB, 0};  // mov esi; lea edi; jmp
      const size_t body = code.size();
      if (stop) code.insert(code.end(), {0x6A, 0x00});
      code.insert(code.end(), {0x8B, 0x4E, b(harvolink::kLinkItem), 0x8B, 0x01, 0xFF, 0x50,
                               b(stop ? exe::kObjectStopSlot : exe::kObjectStartSlot), 0x8B, 0x76,
                               b(harvolink::kLinkNext)});
      code[body - 1] = b(code.size() - body);
      code.insert(code.end(), {0x3B, 0xF7, 0x75, 0});  // cmp esi, edi; jne body
      code.back() = b(body - code.size());
      code.insert(code.end(), {0xC7, 0x43, b(exe::kGroupStarted), b(stop ? 0 : 1), 0, 0, 0});
      if (!stop) code.insert(code.end(), {0xB8, 0x01, 0, 0, 0});
      code.insert(code.end(), {0x5F, 0x5E, 0x5B});
      if (stop) code.insert(code.end(), {0xC2, 0x04, 0x00});
      else code.push_back(0xC3);
      return code;
    }
    case kShapedRoutineCount: break;
  }
  return {};
}

// ---- the component classes' type data ----

// Where the image keeps the component classes' type records: the last page
// of the room the entries' values are written in, which they leave.
constexpr uint32_t kComponentTypeData = 0x4ef000u;
// Each class's records take this much room: a locator per table, the
// hierarchy, its base array and the bases.
constexpr uint32_t kClassTypeRoom = 0x120;

// A virtual-base table: its address, where its pointer lies in the object
// and where the part it belongs to starts, and how many of the class's
// virtual bases it reaches (each entry the distance from the pointer to a
// base, entry 0 to its own part's start).
struct VbTable {
  uint32_t address, at, part;
  int bases;
};
// A base of a class as the run-time casts find it: its type, and where it
// lies (a member displacement, or an entry of the virtual-base table at +4).
struct TypeBase {
  uint32_t type;
  uint32_t vb_entry;    // 0: not a virtual base
  uint32_t member = 0;  // where a base that is not virtual lies
};
struct ComponentType {
  int row;                          // in the table of statics: its type record
  std::vector<uint32_t> table_at;   // where its class tables lie in the object, in their order
  std::vector<uint32_t> virtual_bases;  // the interfaces' places, in the order of the table at +4
  std::vector<VbTable> vb_tables;
  std::vector<TypeBase> bases;      // after the class itself
};

// The model instance (ComponentD): its tables at +0, +8 and the four
// interfaces at +164, +172, +180 and +192 (as its factory lays it out);
// virtual-base tables A at +4 (the object's), B at +12 (its transform base
// part's, which starts there), C, D and E of the ComponentInterface,
// ComponentInterfaceExt and TransformInterface parts. The scene hands it
// out as the type of its start, and steps its TransformInterface; a scene
// node under its root casts its parameter part (+8) to the scale
// interface.
// The scene node (ComponentC): its tables at +0 and the four interfaces at
// +328, +336, +344 and +352 (its NodeInterface); virtual-base tables at
// +4, +340, +348 and +356. Its primary interface, the one its name query
// hands out to the game's drawing, is the drawing interface.
// The group (ComponentA): its tables at +0 and the two interfaces at +84
// and +92; virtual-base tables at +4 (the object's), +8 (its ComponentBase
// part's, which starts there) and +96 (the ComponentInterface part's). The
// playback component (ComponentB) adds its PlaybackInterface table at +80
// and has its interfaces at +136 and +144. Both are ComponentObjectInterfaces
// at their start, what a model instance converts the objects it creates to
// and what a notification's callback converts its subject to.
// Then the common-layout classes, in the order of their list above:
// track instances are component objects at their start, value components
// value components.
// The transformed component (ComponentE), the scene view's camera: its
// tables at +0 and the four interfaces at +116, +124, +132 and +144;
// virtual-base tables A at +4, B at +8 (its transform part's, which starts
// there), C, D and E of the ComponentInterface, value interface and
// TransformInterface parts. The scene view casts it to the camera class
// (its start), the scene attaches it as a clocked object (its
// TransformInterface, which it steps and passes).
enum ComponentTypeIndex : uint32_t {
  kModelInstanceType, kSceneNodeTypeData, kGroupTypeData, kPlaybackTypeData, kTransformedTypeData,
  kFirstCommonTypeData, kComponentTypes = kFirstCommonTypeData + 9
};
static_assert(kClassTypeRoom * kComponentTypes <= 0x1000, "the classes' type data outgrows its page");
// ComponentObjectInterface's type record: the class a clock
// subscription's notification casts its subject (a component's
// ComponentInterface) to, to ask the component for an interface of its.
constexpr uint32_t kComponentObjectType = kSubjectType;
const ComponentType& component_type(ComponentTypeIndex index) {
  static const std::vector<ComponentType> kTypes = [] {
  std::vector<ComponentType> types = {
      {20,
       {0, 8, 164, 172, 180, 192},
       {164, 172, 180, 192},
       {{0x4b2188u, 4, 0, 4}, {0x4b2170u, 12, 12, 4}, {0x4b2168u, 176, 172, 1}, {0x4b2158u, 184, 180, 2},
        {0x4b2148u, 196, 192, 3}},
       {{kAttachedObjectType, 0}, {kComponentInterfaceType, 8}, {kClockedObjectType, 16},
        {kScaleInterfaceType, 0, 8}}},
      {19,
       {0, 328, 336, 344, 352},
       {328, 336, 344, 352},
       {{0x4b1f28u, 4, 0, 4}, {0x4b1f20u, 340, 336, 1}, {0x4b1f10u, 348, 344, 2}, {0x4b1f00u, 356, 352, 3}},
       {{kDrawingInterfaceType, 0, 0}, {kComponentInterfaceType, 8}, {kNodeInterfaceType, 16}}},
      {17,
       {0, 84, 92},
       {84, 92},
       {{0x4b1bb8u, 4, 0, 2}, {0x4b1ba8u, 8, 8, 2}, {0x4b1ba0u, 96, 92, 1}},
       {{kComponentObjectType, 0}, {kComponentInterfaceType, 8}}},
      {18,
       {0, 80, 136, 144},
       {136, 144},
       {{0x4b1d80u, 4, 0, 2}, {0x4b1d70u, 8, 8, 2}, {0x4b1d68u, 148, 144, 1}},
       {{kStaticDescriptors[17].type, 0}, {kComponentObjectType, 0}, {kComponentInterfaceType, 8},
        {kPlaybackInterfaceType, 0, 80}}},
      {21,
       {0, 116, 124, 132, 144},
       {116, 124, 132, 144},
       {{0x4b2350u, 4, 0, 4}, {0x4b2338u, 8, 8, 4}, {0x4b2330u, 128, 124, 1}, {0x4b2320u, 136, 132, 2},
        {0x4b2310u, 148, 144, 3}},
       {{kCameraType, 0, 0}, {kComponentInterfaceType, 8}, {kClockedObjectType, 16}}},
  };
  for (const CommonLayoutClass& c : common_layout_classes()) {
    const uint32_t r = c.root;
    types.push_back({c.row,
                     {0, r, r + 8, r + 16},
                     {r, r + 8, r + 16},
                     {{c.vb[0], 4, 0, 3}, {c.vb[1], 8, 8, 3}, {c.vb[2], r + 12, r + 8, 1}, {c.vb[3], r + 20, r + 16, 2}},
                     {{c.key_search != 0 ? kComponentObjectType : kValueComponentType, 0},
                      {kComponentInterfaceType, 8}}});
  }
  return types;
  }();
  return kTypes.at(index);
}
// The locator of a class's table at `at` in its object.
uint32_t component_locator(ComponentTypeIndex index, uint32_t at) {
  const std::vector<uint32_t>& places = component_type(index).table_at;
  const auto it = std::find(places.begin(), places.end(), at);
  return kComponentTypeData + kClassTypeRoom * index + kLocatorSize * static_cast<uint32_t>(it - places.begin());
}
uint32_t model_instance_locator(uint32_t at) { return component_locator(kModelInstanceType, at); }
uint32_t scene_node_locator(uint32_t at) { return component_locator(kSceneNodeTypeData, at); }
uint32_t group_locator(uint32_t at) { return component_locator(kGroupTypeData, at); }
uint32_t playback_locator(uint32_t at) { return component_locator(kPlaybackTypeData, at); }
uint32_t transformed_locator(uint32_t at) { return component_locator(kTransformedTypeData, at); }
uint32_t common_locator(size_t index, uint32_t at) {
  return component_locator(static_cast<ComponentTypeIndex>(kFirstCommonTypeData + index), at);
}

std::vector<uint8_t> words_of(std::initializer_list<uint32_t> values) {
  std::vector<uint8_t> out;
  for (uint32_t v : values)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> 8 * i));
  return out;
}

}  // namespace

uint32_t group_c_delete_word() { return code_word(kGroupCDelete); }
uint32_t model_source_delete_word() { return code_word(kModelSourceDelete); }
uint32_t group_a_delete_word() { return code_word(kGroupADelete); }

std::vector<std::pair<uint32_t, std::vector<uint8_t>>> component_type_data() {
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> data;
  for (uint32_t index = 0; index < kComponentTypes; ++index) {
    const ComponentType& c = component_type(static_cast<ComponentTypeIndex>(index));
    for (const VbTable& t : c.vb_tables) {
      std::vector<uint32_t> entries = {t.part - t.at};
      for (int k = 0; k < t.bases; ++k) entries.push_back(c.virtual_bases[static_cast<size_t>(k)] - t.at);
      std::vector<uint8_t> bytes;
      for (uint32_t e : entries) {
        const std::vector<uint8_t> w = words_of({e});
        bytes.insert(bytes.end(), w.begin(), w.end());
      }
      data.push_back({t.address, bytes});
    }
    // One locator per class table, then the hierarchy (single inheritance:
    // a cast takes the first base of its target's type) and its bases: the
    // class itself first.
    const uint32_t type = kStaticDescriptors[c.row].type;
    const uint32_t start = kComponentTypeData + kClassTypeRoom * index;
    const uint32_t tables = static_cast<uint32_t>(c.table_at.size()), count = 1 + static_cast<uint32_t>(c.bases.size());
    const uint32_t hierarchy = start + kLocatorSize * tables, array = hierarchy + kHierarchySize;
    const uint32_t first_base = array + 4 * count;
    static_assert(kLocatorSize * 6 + kHierarchySize + 4 * 5 + kBaseSize * 5 <= kClassTypeRoom);
    if (c.table_at.size() > 6 || count > 5) throw std::logic_error("a class's type data outgrows its room");
    for (uint32_t t = 0; t < tables; ++t)
      data.push_back({start + kLocatorSize * t, words_of({0, c.table_at[t], 0, type, hierarchy})});
    data.push_back({hierarchy, words_of({0, 0, count, array})});
    std::vector<uint8_t> bases;
    for (uint32_t k = 0; k < count; ++k) {
      const std::vector<uint8_t> w = words_of({first_base + kBaseSize * k});
      bases.insert(bases.end(), w.begin(), w.end());
    }
    data.push_back({array, bases});
    data.push_back({first_base, words_of({type, count - 1, 0, kNoVbTable, 0, 0})});
    for (uint32_t k = 1; k < count; ++k) {
      const TypeBase& b = c.bases[k - 1];
      data.push_back({first_base + kBaseSize * k, b.vb_entry == 0 ? words_of({b.type, 0, b.member, kNoVbTable, 0, 0})
                                                                  : words_of({b.type, 0, 0, 4, b.vb_entry, 0})});
    }
  }
  return data;
}

std::vector<std::pair<uint32_t, std::vector<uint8_t>>> component_entry_code() {
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> code;
  uint32_t forward = kNodeForwardEntries;
  for (const Forwarded& f : kNodeForwarded) {
    code.push_back({forward, adjusting_code(forward, exe::kTransformPartFromNodes, f.routine)});
    forward += kNodeForwardStep;
  }
  for (const AdjustedClass& c : adjusted_classes()) {
    uint32_t at = c.first;
    for (size_t slot : c.slots) {
      code.push_back({at, adjusting_code(at, c.adjust, kBaseOperations[slot])});
      at += kAdjustingStep;
    }
  }
  for (uint32_t distance : common_distances())
    for (uint32_t slot : kCommonBaseSlots) {
      const uint32_t at = common_base_entry(distance, slot);
      code.push_back({at, adjusting_code(at, distance, kCommonBaseOperations[slot])});
    }
  for (size_t slot = 0; slot < std::size(kValueDefaults); ++slot) {
    const uint32_t at = value_default_entry(slot);
    code.push_back({at, adjusting_code(at, kTrackValueToDefaults, kValueDefaults[slot])});
  }
  // The model instance's per-frame passes besides the draw entry: the root
  // node's visit, through an entry from its TransformInterface (+192) to
  // the ComponentInterfaceD position (+188), and an operation that does
  // nothing.
  code.push_back({kVisitPassEntry, adjusting_code(kVisitPassEntry, 4, exe::WideVisitTree.address)});
  code.push_back({kNothingPassEntry, {0xC3}});
  // mov eax, [ecx+0x70]; ret -- and mov eax, [esp+4]; mov [ecx+0x70], eax; ret 4
  code.push_back({kParameterQuery, {0x8B, 0x41, 0x70, 0xC3}});
  code.push_back({kParameterSetter, {0x8B, 0x44, 0x24, 0x04, 0x89, 0x41, 0x70, 0xC2, 0x04, 0x00}});
  code.push_back({kParameterVectorQuery, vector_query_code(exe::kWideParameterVector - 8)});
  code.push_back({kPlaybackPositionQuery, vector_query_code(exe::kGroupPosition)});
  code.push_back({kTransformedRootEntry, adjusting_code(kTransformedRootEntry, kTransformedToBase, QueryByName.address)});
  for (size_t slot = 0; slot < std::size(kTransformedInterfaceOperations); ++slot) {
    const uint32_t at = kTransformedInterfaceEntries + kAdjustingStep * static_cast<uint32_t>(slot);
    code.push_back({at, adjusting_code(at, kTransformedToBase, kTransformedInterfaceOperations[slot])});
  }
  for (size_t slot = 0; slot < std::size(kTransformedValueOperations); ++slot) {
    const uint32_t at = kTransformedValueEntries + kAdjustingStep * static_cast<uint32_t>(slot);
    code.push_back({at, adjusting_code(at, kTransformedToBase, kTransformedValueOperations[slot])});
  }
  for (uint32_t r = 0; r < kShapedRoutineCount; ++r) {
    const ShapedRoutine routine = static_cast<ShapedRoutine>(r);
    std::vector<uint8_t> bytes = shaped_code(routine, shaped_word(routine));
    if (bytes.size() > kShapedRoutineRoom) throw std::logic_error("synthetic image: a shaped routine outgrows its room");
    bytes.resize(kShapedRoutineRoom, 0xCC);
    code.push_back({shaped_word(routine), std::move(bytes)});
  }
  if (shaped_word(kShapedRoutineCount) > kClassEntryCodeEnd)
    throw std::logic_error("synthetic image: the classes' entries run out of their room");
  std::vector<uint8_t> refresh = refresh_code();
  if (kWideRefreshCode + refresh.size() > kObjectListDelete)
    throw std::logic_error("synthetic image: the model instance's refresh covers the object lists' words");
  code.push_back({kWideRefreshCode, std::move(refresh)});
  return code;
}

std::vector<ClassTable> class_tables() {
  std::vector<ClassTable> tables;

  // The descriptors: a class descriptor's table holds its deleting
  // destructor, GetName and its class's factory; a component descriptor's
  // its deleting destructor, consent, release notice, name, kind, create
  // and take-back, which deletes the object its scene hands back (one
  // routine for every class, as a linker folds equal code).
  for (int row = 0; row < kStaticDescriptorCount; ++row) {
    const StaticDescriptor& s = kStaticDescriptors[row];
    const uint32_t deleter = deleter_of(s.table);
    if (!s.component) {
      tables.push_back({s.table, {deleter, GetName.address, kDescribed[row].factory}, kDescribed[row].name});
    } else {
      tables.push_back({s.table,
                        {deleter, kAnswerOne, kKeepNoArgs, GetComponentClassName.address,
                         GetComponentClassKind.address, kDescribed[row].factory, DeleteComponentObject.address},
                        kDescribed[row].name});
    }
  }
  tables.push_back({kDescriptorBaseATable, {DeleteDescriptorBaseA.address, 0, 0}, "DescriptorBaseA"});
  tables.push_back({kDescriptorBaseBTable, {DeleteDescriptorBaseB.address, 0, 0, 0, 0, 0, 0}, "DescriptorBaseB"});
  tables.push_back({kDescriptorBaseCTable, {DeleteDescriptorBaseC.address}, "DescriptorBaseC"});

  // The library root: slots 1 to 4 and 9 are called by no code.
  tables.push_back({kLibraryRootTable,
                    {DeleteLibraryRoot.address, 0, 0, 0, 0, RegisterDescriptor.address, UnregisterDescriptor.address,
                     CreateSceneByName.address, DeleteScene.address, 0, FindDescriptorByName.address,
                     FindDescriptorByKindAndName.address},
                    "LibraryRoot"});
  // Its two word lists, and the scene clock's three lists below: the node
  // operations of a typed list (a word copied, or a holder with a clone of
  // its object; the node freed), which the program binds where the tables
  // name them (one shared by the word lists, as a linker folds equal code).
  tables.push_back({kDescriptorListTable, {0, code_word(kWordNodeCopy), code_word(kWordNodeDelete)}, "DescriptorList"});
  tables.push_back({kSceneListTable, {0, code_word(kWordNodeCopy), code_word(kWordNodeDelete)}, "SceneList"});
  // The other lists' node deletion where it only frees the node: the
  // toolkit's release does that, so it stands in for it.
  const uint32_t free_node = harvolink::DeleteToolkitNode.address;

  // The library scene.
  tables.push_back({kLibrarySceneTable,
                    {DeleteLibraryScene.address,
                     0,
                     0,
                     0,
                     0,
                     LibrarySceneGetName.address,
                     LibrarySceneCreateByClass.address,
                     LibrarySceneCreateFromSource.address,
                     LibrarySceneRemoveObject.address,
                     DetachAllClockedObjects.address,
                     AttachClockedObject.address,
                     DetachClockedObject.address,
                     CountClockedObjects.address,
                     GetClockedObject.address,
                     RunClockedObjectPasses.address,
                     GetClockTime.address,
                     AdvanceObjectClock.address,
                     ResetClockTime.address,
                     GetSceneViewObject.address,
                     SetSceneViewObject.address,
                     AddClockSubscription.address,
                     RemoveClockSubscription.address},
                    "LibraryScene"});
  tables.push_back(
      {kAttachedListTable, {0, code_word(kWordNodeCopy), code_word(kWordNodeDelete)}, "AttachedObjectList"});
  tables.push_back(
      {kSubscriptionListTable, {0, code_word(kWordNodeCopy), code_word(kWordNodeDelete)}, "SubscriptionList"});
  tables.push_back(
      {kPendingListTable, {0, code_word(kHolderNodeCopy), code_word(kHolderNodeDelete)}, "PendingEventList"});
  // The order the clock sorts a step's pending events by: an event comes
  // after another when its time is greater.
  tables.push_back({kClockEventOrderTable, {0, HolderKeyGreater.address}, "ClockEventOrder"});

  // The class registry and the object lists.
  tables.push_back({kClassRegistryTable,
                    {DeleteClassRegistry.address, CopyRegistryCell.address, DeleteRegistryCell.address},
                    "ClassRegistry"});
  tables.push_back({kObjectListTable, {kObjectListDelete, kObjectListCopyNode, kObjectListDeleteNode}, "ObjectList"});

  // The engine display: its scene object (a scene view), the view's
  // callbacks and the display's list of resource sets.
  tables.push_back({kDisplaySceneObjectTable, {DestroyDisplaySceneObject.address}, "DisplaySceneObject"});
  tables.push_back({kSceneViewTable, {DeleteSceneView.address}, "SceneView"});
  // The notification callbacks a scene's clock subscriptions hold as their
  // listeners: the deleting destructor, the notice of the subscription's
  // removal (nothing to do), whether an event stops the clock's step (each
  // does: the step ends at the event) and the notification.
  tables.push_back({kViewCallbackTable,
                    {DeleteViewCallback.address, kKeepNoArgs, ReturnOne.address, InvokeViewCallback.address},
                    "ViewCallback"});
  tables.push_back({kNotificationCallbackTable, {DeleteNotificationCallback.address, kKeepNoArgs, ReturnOne.address, 0},
                    "NotificationCallback"});
  tables.push_back({kMarkerCallbackTable,
                    {DeleteMarkerCallback.address, kKeepNoArgs, ReturnOne.address, InvokeMarkerCallback.address},
                    "MarkerCallback"});
  tables.push_back({kResourceSetListTable,
                    {DeleteResourceSetList.address, CopyResourceSetNode.address, DeleteResourceSetNode.address},
                    "ResourceSetList"});

  // Streams and streamed objects: Streamable's five slots are the deleting
  // destructor, GetClassName, Read, Write and WriteObject.
  tables.push_back({kObjectStreamTable, {DeleteObjectStream.address, 0, 0, 0}, "ObjectStream"});
  tables.push_back({kFileImageTable, {DeleteFileImage.address, 0, 0, FileImageRead.address}, "FileImage"});
  tables.push_back(
      {kStreamableTable, {DeleteStreamable.address, GetClassName.address, 0, 0, WriteObject.address}, "Streamable"});
  tables.push_back({kStreamObjectATable,
                    {DeleteStreamObjectA.address, GetClassName.address, ReadObjectCollection.address,
                     WriteObjectCollection.address, WriteObject.address},
                    "StreamObjectA"});
  tables.push_back({kStreamObjectBTable,
                    {DeleteStreamObjectB.address, GetClassName.address, ReadStreamObjectB.address,
                     WriteStreamObjectB.address, WriteObject.address},
                    "StreamObjectB"});
  tables.push_back({kNodeListTable, {DeleteNodeList.address, CopyNodeListCell.address, free_node}, "NodeList"});
  tables.push_back({kListHolderBaseTable, {DeleteListHolderBase.address}, "ListHolderBase"});
  tables.push_back({kListHolderTable, {DeleteListHolder.address, CloneListHolder.address}, "ListHolder"});
  // The interfaces every component is built on, and the components' lists.
  tables.push_back({kInterfaceRootTable, {DeleteInterfaceRoot.address, QueryByName.address, 0, 0, 0}, "InterfaceRoot"});
  tables.push_back({kComponentInterfaceTable,
                    {InitComponent.address, RemoveAllChildren.address, GetNameString.address, HasName.address,
                     QueryContextA.address, QueryContextB.address, GetContext.address, GetOwnerScene.address,
                     AddChild.address, RemoveChild.address, SumChildResults.address},
                    "ComponentInterface"});
  tables.push_back({kComponentChildListTable,
                    {DeleteComponentChildList.address, CopyChildListElement.address, free_node},
                    "ComponentChildList"});
  tables.push_back({kComponentBaseListTable,
                    {DeleteComponentBaseList.address, CopyBaseListElement.address, free_node},
                    "ComponentBaseList"});
  tables.push_back({kHolderListTable, {DeleteHolderList.address, CopyHolderListCell.address, free_node}, "HolderList"});
  // The created-object lists of the model instance and the scene node.
  tables.push_back({kComponentWideListTable,
                    {DeleteComponentWideList.address, CopyWideListElement.address, free_node},
                    "ComponentWideList"});
  tables.push_back({kComponentLargeListTable,
                    {DeleteComponentLargeList.address, CopyLargeListElement.address, free_node},
                    "ComponentLargeList"});

  // The component classes' tables where the program binds them (the words
  // of other slots are 0: nothing of the synthetic game calls them).
  // The slots whose routines the program does not know hold do-nothing
  // operations of the shape their callers use: a group as a child
  // ignores start and stop. The playback's slot 9 is its position's
  // query, which a scene node under the model's root asks its driver's
  // owner, the playback, for.
  tables.push_back({0x4b1bfcu, {DeleteComponentA.address}, "ComponentA.InterfaceRoot", group_locator(84)});
  tables.push_back({0x4b1bccu, interface_words(kAdjustedGroup, {{1, 0x4955d0u}}), "ComponentA.ComponentInterface",
                    group_locator(92)});
  tables.push_back({0x4b1c14u,
                    {code_word(kGroupInit), code_word(kGroupParent), code_word(kGroupChildCount), code_word(kGroupChild),
                     code_word(kGroupAddChild), code_word(kGroupRemoveChild), code_word(kGroupFindChild), 0,
                     shaped_word(kGroupStart), shaped_word(kGroupStop), code_word(kGroupIsStarted),
                     code_word(kGroupStartAll), 0, code_word(kGroupSettle), code_word(kGroupIgnore)},
                    "ComponentA", group_locator(0)});
  tables.push_back({0x4b1e3cu,
                    {code_word(kPlaybackInit), code_word(kGroupParent), code_word(kGroupChildCount), code_word(kGroupChild),
                     code_word(kGroupAddChild), code_word(kGroupRemoveChild), code_word(kGroupFindChild), 0,
                     shaped_word(kGroupStart), kPlaybackPositionQuery, code_word(kGroupIsStarted),
                     code_word(kGroupStartAll), 0, code_word(kGroupSettle), code_word(kPlaybackUpdate)},
                    "ComponentB", playback_locator(0)});
  tables.push_back({0x4b1dc4u, {DeleteComponentBFromRoot.address, code_word(kPlaybackFind)}, "ComponentB.InterfaceRoot",
                    playback_locator(136)});
  tables.push_back({0x4b1d94u, interface_words(kAdjustedPlayback, {{1, 0x494a10u}, {10, code_word(kPlaybackCollect)}}),
                    "ComponentB.ComponentInterface", playback_locator(144)});
  tables.push_back({0x4b1ddcu,
                    {0, 0, code_word(kPlaybackNoOp), code_word(kPlaybackIsPlaying), code_word(kPlaybackPlay),
                     code_word(kPlaybackPause), code_word(kPlaybackRewind), code_word(kPlaybackTrackTime),
                     code_word(kPlaybackIsFinished), code_word(kPlaybackLength), 0, code_word(kPlaybackSetSpeed), 0,
                     code_word(kPlaybackSetRangeStart), 0, 0, 0, code_word(kPlaybackSetRepeat)},
                    "ComponentB.PlaybackInterface", playback_locator(80)});
  // The scene node: its NodeInterface (the five operations it replaces,
  // and in the other slots, in their order, the entries that forward to
  // its transform part), its value interface, ComponentInterface,
  // InterfaceRoot and primary table.
  {
    std::vector<uint32_t> node(16, 0);
    const std::pair<uint32_t, uint32_t> own[] = {{kNodeInitSlot, InitSceneNode.address},
                                                 {kNodeAddChildSlot, AddChildNode.address},
                                                 {kNodeRemoveChildSlot, RemoveChildNode.address},
                                                 {kNodeVisitSlot, UpdateNodeVisibility.address},
                                                 {kNodeSetLocalSlot, SetNodeMatrix.address}};
    for (const auto& [slot, routine] : own) node.at(slot / 4) = routine;
    uint32_t forward = kNodeForwardEntries;
    for (const Forwarded& f : kNodeForwarded) node.at(f.slot / 4) = std::exchange(forward, forward + kNodeForwardStep);
    tables.push_back({0x4b1f44u, node, "ComponentC.NodeInterface", scene_node_locator(352)});
  }
  tables.push_back({0x4b1f8cu,
                    {FindNodeValue.address, AttachNodeDriver.address, DetachNodeDriver.address, GetNodeDriver.address,
                     AnimateNode.address},
                    "ComponentC.ValueInterface", scene_node_locator(344)});
  tables.push_back({0x4b1fa4u, interface_words(kAdjustedSceneNode, {{1, 0x4948a0u}}), "ComponentC.ComponentInterface",
                    scene_node_locator(336)});
  tables.push_back({0x4b1fd4u, {DeleteComponentCFromRoot.address, 0x494880u}, "ComponentC.InterfaceRoot",
                    scene_node_locator(328)});
  tables.push_back({0x4b1fecu, {0, 0, ReleaseNodeInterface.address, GetNodeEngineObject.address}, "ComponentC",
                    scene_node_locator(0)});
  tables.push_back({0x4b2244u,
                    {BindModelInstance.address, code_word(kWideAdd), code_word(kWideRemove), 0, 0, 0,
                     code_word(kWideFindCreated), code_word(kWideFindNode), kWideRefreshCode},
                    "ComponentD", model_instance_locator(0)});
  tables.push_back({0x4b220cu, {DeleteComponentDFromRoot.address, code_word(kWideFindInterface), 0, 0x494a50u, 0x494a60u},
                    "ComponentD.InterfaceRoot", model_instance_locator(164)});
  // The parameter part: its value's query and setter where the game's
  // motion control releases it and sets its flag, its value's and its
  // vector's queries where a scene node asks for its flag and scale.
  tables.push_back({0x4b2224u, {0, 0, kParameterQuery, kParameterQuery, kParameterSetter, kParameterVectorQuery},
                    "ComponentD.ComponentWideX", model_instance_locator(8)});
  tables.push_back({0x4b21c4u, {0}, "ComponentD.ComponentInterfaceExt", model_instance_locator(180)});
  tables.push_back({0x4b21dcu,
                    interface_words(kAdjustedModelInstance, {{1, code_word(kWideRelease)}, {10, code_word(kWideSum)}}),
                    "ComponentD.ComponentInterface", model_instance_locator(172)});
  tables.push_back({0x4b21a4u,
                    {code_word(kTransformGetD), code_word(kWideSetTransform), code_word(kWideUpdate), kVisitPassEntry,
                     0x494ba0u, kNothingPassEntry},
                    "ComponentD.TransformInterface", model_instance_locator(192)});
  // The transformed component, the scene view's camera: its primary table
  // (the handle it accepts, whether it is its scene's view object, the pass
  // that sends it to the engine), InterfaceRoot, ComponentInterface, value
  // interface and TransformInterface (its placement, and the step and
  // passes the scene runs on it as a clocked object).
  tables.push_back({0x4b23ecu,
                    {shaped_word(kCameraHandle), shaped_word(kCameraOwner), SendCameraToEngine.address},
                    "ComponentE", transformed_locator(0)});
  tables.push_back({0x4b23d4u, {DeleteComponentE.address, kTransformedRootEntry}, "ComponentE.InterfaceRoot",
                    transformed_locator(116)});
  {
    std::vector<uint32_t> interface, values;
    for (size_t slot = 0; slot < std::size(kTransformedInterfaceOperations); ++slot)
      interface.push_back(kTransformedInterfaceEntries + kAdjustingStep * static_cast<uint32_t>(slot));
    for (size_t slot = 0; slot < std::size(kTransformedValueOperations); ++slot)
      values.push_back(kTransformedValueEntries + kAdjustingStep * static_cast<uint32_t>(slot));
    tables.push_back({0x4b23a4u, interface, "ComponentE.ComponentInterface", transformed_locator(124)});
    tables.push_back({0x4b238cu, values, "ComponentE.ComponentInterfaceExt", transformed_locator(132)});
  }
  tables.push_back({0x4b236cu,
                    {code_word(kTransformGetE), code_word(kTransformSetE), shaped_word(kTransformedStep),
                     shaped_word(kTransformedPass), shaped_word(kTransformedPass), shaped_word(kTransformedPass)},
                    "ComponentE.TransformInterface", transformed_locator(144)});
  // The track instances and value components: primary table, InterfaceRoot
  // (the deleting destructor), ComponentInterface (the component base's
  // operations through entries to the base part) and value interface (the
  // defaults, a track instance's through entries, and its key search).
  for (size_t i = 0; i < common_layout_classes().size(); ++i) {
    const CommonLayoutClass& c = common_layout_classes()[i];
    const char* name = kDescribed[c.row].name;
    std::vector<uint32_t> primary = {c.bind,      ResolveBinding.address, GetAttachedFlag.address,
                                     GetBindGroup.address, 0, 0, ResolveBinding.address, 0, AttachBinding.address,
                                     DetachBinding.address, c.evaluate};
    if (c.last_time != 0) primary.push_back(c.last_time);
    tables.push_back({c.own[0], primary, name, common_locator(i, 0)});
    tables.push_back({c.own[1], {c.deleter}, name, common_locator(i, c.root)});
    std::vector<uint32_t> interface(kBaseOperationCount, 0);
    for (uint32_t slot : kCommonBaseSlots) interface.at(slot) = common_base_entry(common_to_base(c), slot);
    tables.push_back({c.own[2], interface, name, common_locator(i, c.root + 8)});
    std::vector<uint32_t> values;
    if (c.key_search != 0) {
      for (size_t slot = 0; slot < std::size(kValueDefaults); ++slot) values.push_back(value_default_entry(slot));
      values.push_back(c.key_search);
    } else {
      values = {GetUnsetCode.address, RejectPair.address, IgnoreNoticeA.address, ReturnFalse.address,
                IgnoreNoticeB.address};
    }
    tables.push_back({c.own[3], values, name, common_locator(i, c.root + 16)});
  }

  // The value sources (KeyTrackBase) the game's value access makes: the
  // StreamableObject operations, the Streamable part's (deleting
  // destructor, class name, Read, Write, WriteObject) and the pair list's.
  tables.push_back({kKeyTrackBaseTable,
                    {StreamableGetClassName.address, StreamableGetObjectName.address,
                     StreamableHasObjectName.address, StreamableGetKind.address},
                    "KeyTrackBase"});
  tables.push_back({kKeyTrackBaseStreamableTable,
                    {code_word(kValueSourceDelete), GetClassName.address, ReadKeyTrackBase.address,
                     WriteKeyTrackBase.address, WriteObject.address},
                    "KeyTrackBase.Streamable"});
  tables.push_back({kStringPairListTable, {0, code_word(kPairCopy), code_word(kPairDelete)}, "StringPairList"});
  // The value groups' (ObjectGroupC) value list and the order its read
  // sorts by; the group's own tables, with its type data, are the object
  // files' class data (synthetic_objects.h).
  tables.push_back({kNamedValueListTable, {0, code_word(kNamedValueCopy), code_word(kNamedValueDelete)},
                    "NamedValueList"});
  // The key tracks' list of the key objects a track of the old form reads:
  // words, as the root's and the clock's lists.
  tables.push_back({kTrackWordListTable, {0, code_word(kWordNodeCopy), code_word(kWordNodeDelete)}, "TrackWordList"});
  tables.push_back({kValueOrderTable, {0, NamedValueGreater.address}, "ValueOrder"});
  // The model source's tables, with its type data, are the object files'
  // class data (synthetic_objects.h).
  return tables;
}

std::vector<TypeRecord> type_records() {
  std::vector<TypeRecord> records;
  for (int row = 0; row < kStaticDescriptorCount; ++row)
    records.push_back({kStaticDescriptors[row].type, decorated(kDescribed[row].name)});
  // The types of the dynamic casts. Their names are nowhere compared with a
  // text; each only has to differ from every other.
  const std::pair<uint32_t, const char*> casts[] = {
      {kStreamableType, "Streamable"},
      {kListElementType, "LibraryObject"},
      {kComponentInterfaceType, "CompInterface"},
      {kInterfaceSourceType, "InterfaceSource"},
      {kPlaybackInterfaceType, "PlaybackInterface"},
      {kDrawingInterfaceType, "DrawingInterface"},
      {kScaleInterfaceType, "ScaleInterface"},
      {kCameraType, "Camera"},
      {kClockedObjectType, "Clocked"},
      {kAttachedObjectType, "AttachedObject"},
      {kNodeInterfaceType, "NodeInterface"},
      {kValueComponentType, "ValueComponent"},
      {kKeyTrackType, "KeyTrack"},
      {kTrackKeyType, "TrackKey"},
      // What a component's AddChild casts a new child to (its code's own).
      {0x4f80d0u, "ChildPart"},
      {kComponentObjectType, "ComponentObject"},
  };
  for (const auto& [address, name] : casts) records.push_back({address, decorated(name)});
  return records;
}

std::vector<std::pair<uint32_t, uint32_t>> type_locators() {
  // The objects whose class name the code asks through typeid (GetClassName
  // in their tables): the streamed classes with a table here.
  return {{kStreamObjectATable, kStaticDescriptors[0].type}, {kStreamObjectBTable, kStaticDescriptors[1].type}};
}

std::vector<ImageRange> class_data_ranges() {
  std::vector<ImageRange> ranges;
  for (const ClassTable& t : class_tables())
    ranges.push_back({t.address - 4, t.address + 4 * static_cast<uint32_t>(t.slots.size()), t.name});
  for (const TypeRecord& r : type_records())
    ranges.push_back({r.address, r.address + type_record_size(r), r.decorated_name});
  return ranges;
}

}  // namespace game::synthetic
