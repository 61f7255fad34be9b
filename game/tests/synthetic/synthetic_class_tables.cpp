// The synthetic executable's class tables and type records, taken from the
// routines and tables the game's code declares.
#include "synthetic_class_tables.h"

#include <iterator>

#include "exe/objects/bridges.h"
#include "exe/objects/callbacks.h"
#include "exe/objects/collections.h"
#include "exe/objects/component_base.h"
#include "exe/objects/component_classes.h"
#include "exe/objects/components.h"
#include "exe/objects/descriptors.h"
#include "exe/objects/factories.h"
#include "exe/objects/interfaces.h"
#include "exe/objects/file_image.h"
#include "exe/objects/key_tracks.h"
#include "exe/objects/library_root.h"
#include "exe/objects/library_scene.h"
#include "exe/objects/lists.h"
#include "exe/objects/registry.h"
#include "exe/objects/scene_nodes.h"
#include "exe/objects/scene_view.h"
#include "exe/objects/small_classes.h"
#include "exe/objects/startup.h"
#include "exe/objects/streams.h"
#include "exe/objects/typed_lists.h"
#include "exe/objects/value_components.h"
#include "exe/saves/display_preview.h"
#include "harvolink/toolkit_list.h"

namespace game::synthetic {

namespace {

using namespace game::exe;

// The do-nothing operations of the library's small classes, by what they
// answer: the component descriptors' consent (1), release notice and
// take-back (nothing) in the synthetic tables.
constexpr uint32_t kAnswerOne = 0x483fa8u;     // no arguments, EAX = 1
constexpr uint32_t kKeepNoArgs = 0x483fc3u;    // no arguments, EAX left
constexpr uint32_t kKeepOneArg = 0x483fd9u;    // one argument, EAX left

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
  kTransformGetE, kTransformSetE, kTransformedBind,                     // ComponentE
  kWideAdd, kWideRemove, kWideFindNode, kWideRelease, kWideSum,         // ComponentWide, ComponentD
  kWideFindInterface, kWideUpdate, kWideSetTransform, kTransformGetD,
};
constexpr uint32_t kComponentCode = 0x4afe00u;
constexpr uint32_t code_word(ComponentCode routine) { return kComponentCode + 8 * routine; }

// Operations of this build at their own addresses that fill places of the
// synthetic tables: do-nothing passes (no arguments, EAX kept) and the
// playback's run query (no arguments, EAX = 1).
constexpr uint32_t kPassNothingA = 0x483fc3u, kPassNothingB = 0x483ff1u;

}  // namespace

std::vector<ClassTable> class_tables() {
  std::vector<ClassTable> tables;

  // The descriptors: a class descriptor's table holds its deleting
  // destructor, GetName and its class's factory; a component descriptor's
  // its deleting destructor, consent, release notice, name, kind, create
  // and take-back.
  for (int row = 0; row < kStaticDescriptorCount; ++row) {
    const StaticDescriptor& s = kStaticDescriptors[row];
    const uint32_t deleter = deleter_of(s.table);
    if (!s.component) {
      tables.push_back({s.table, {deleter, GetName.address, kDescribed[row].factory}, kDescribed[row].name});
    } else {
      tables.push_back({s.table,
                        {deleter, kAnswerOne, kKeepNoArgs, GetComponentClassName.address,
                         GetComponentClassKind.address, kDescribed[row].factory, kKeepOneArg},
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
  // Its two word lists. The program serves no node operations of their own;
  // the toolkit's link copy and release do what those do (copy the word,
  // free the node), so they stand in for them here and in the other lists
  // whose cells hold a plain word.
  const uint32_t copy_word = harvolink::CopyToolkitLink.address, free_node = harvolink::DeleteToolkitNode.address;
  tables.push_back({kDescriptorListTable, {0, copy_word, free_node}, "DescriptorList"});
  tables.push_back({kSceneListTable, {0, copy_word, free_node}, "SceneList"});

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
  tables.push_back({kAttachedListTable, {0, copy_word, free_node}, "AttachedObjectList"});
  tables.push_back({kSubscriptionListTable, {0, copy_word, free_node}, "SubscriptionList"});

  // The class registry and the object lists.
  tables.push_back({kClassRegistryTable,
                    {DeleteClassRegistry.address, CopyRegistryCell.address, DeleteRegistryCell.address},
                    "ClassRegistry"});
  tables.push_back({kObjectListTable, {kObjectListDelete, kObjectListCopyNode, kObjectListDeleteNode}, "ObjectList"});

  // The engine display: its scene object (a scene view), the view's
  // callbacks and the display's list of resource sets.
  tables.push_back({kDisplaySceneObjectTable, {DestroyDisplaySceneObject.address}, "DisplaySceneObject"});
  tables.push_back({kSceneViewTable, {DeleteSceneView.address}, "SceneView"});
  tables.push_back({kViewCallbackTable, {DeleteViewCallback.address, InvokeViewCallback.address}, "ViewCallback"});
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

  // The component classes' tables where the program binds them (the words
  // of other slots are 0: nothing of the synthetic game calls them).
  // The slots whose routines the program does not know hold do-nothing
  // operations of the shape their callers use: a group as a child settles
  // at once and ignores start and stop.
  tables.push_back({0x4b1bfcu, {DeleteComponentA.address}, "ComponentA.InterfaceRoot"});
  tables.push_back({0x4b1bccu, {0, 0x4955d0u}, "ComponentA.ComponentInterface"});
  tables.push_back({0x4b1c14u,
                    {code_word(kGroupInit), kAnswerOne, code_word(kGroupChildCount), code_word(kGroupChild), 0, 0,
                     kAnswerOne, 0, kKeepNoArgs, kKeepOneArg, code_word(kGroupIsStarted), code_word(kGroupStartAll), 0,
                     code_word(kGroupSettle), code_word(kGroupIgnore)},
                    "ComponentA"});
  tables.push_back({0x4b1e3cu,
                    {code_word(kPlaybackInit), kAnswerOne, code_word(kGroupChildCount), code_word(kGroupChild), 0, 0,
                     kAnswerOne, 0, kKeepNoArgs, kKeepOneArg, code_word(kGroupIsStarted), code_word(kGroupStartAll), 0,
                     code_word(kGroupSettle), code_word(kPlaybackUpdate)},
                    "ComponentB"});
  tables.push_back({0x4b1dc4u, {DeleteComponentBFromRoot.address, code_word(kPlaybackFind)}, "ComponentB.InterfaceRoot"});
  tables.push_back({0x4b1d94u, {0, 0x494a10u, 0, 0, 0, 0, 0, 0, 0, 0, code_word(kPlaybackCollect)},
                    "ComponentB.ComponentInterface"});
  tables.push_back({0x4b1ddcu,
                    {0, 0, code_word(kPlaybackNoOp), code_word(kPlaybackIsPlaying), code_word(kPlaybackPlay),
                     code_word(kPlaybackPause), code_word(kPlaybackRewind), code_word(kPlaybackTrackTime),
                     code_word(kPlaybackIsFinished), code_word(kPlaybackLength), 0, code_word(kPlaybackSetSpeed), 0,
                     code_word(kPlaybackSetRangeStart), 0, 0, 0, code_word(kPlaybackSetRepeat)},
                    "ComponentB.PlaybackInterface"});
  tables.push_back({0x4b1fd4u, {DeleteComponentCFromRoot.address, 0x494880u}, "ComponentC.InterfaceRoot"});
  tables.push_back({0x4b1fa4u, {0, 0x4948a0u}, "ComponentC.ComponentInterface"});
  tables.push_back({0x4b2244u,
                    {BindModelInstance.address, code_word(kWideAdd), code_word(kWideRemove), 0, 0, 0, 0,
                     code_word(kWideFindNode)},
                    "ComponentD"});
  tables.push_back({0x4b220cu, {DeleteComponentDFromRoot.address, code_word(kWideFindInterface), 0, 0x494a50u, 0x494a60u},
                    "ComponentD.InterfaceRoot"});
  // The parameter part's release and flag setter, as the game's motion
  // control calls them, do nothing here.
  tables.push_back({0x4b2224u, {0, 0, kKeepNoArgs, 0, kKeepOneArg}, "ComponentD.ComponentWideX"});
  tables.push_back({0x4b21dcu, {0, code_word(kWideRelease), 0, 0, 0, 0, 0, 0, 0, 0, code_word(kWideSum)},
                    "ComponentD.ComponentInterface"});
  tables.push_back({0x4b21a4u,
                    {code_word(kTransformGetD), code_word(kWideSetTransform), code_word(kWideUpdate), kPassNothingA,
                     0x494ba0u, kPassNothingB},
                    "ComponentD.TransformInterface"});
  tables.push_back({0x4b236cu, {code_word(kTransformGetE), code_word(kTransformSetE)}, "ComponentE.TransformInterface"});
  tables.push_back({0x4b23d4u, {DeleteComponentE.address}, "ComponentE.InterfaceRoot"});
  tables.push_back({0x4b23ecu, {code_word(kTransformedBind)}, "ComponentE"});
  // The model source's Streamable part: its Read and Write entries.
  tables.push_back({0x4b3944u, {0, GetClassName.address, 0x4ae400u, 0x4ae410u, WriteObject.address},
                    "StreamObjectE.Streamable"});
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
      {kSubjectType, "Subject"},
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
