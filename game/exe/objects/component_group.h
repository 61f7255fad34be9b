// The component group (ComponentA) and the playback component (ComponentB)
// built on it. A group makes its children from a template ObjectGroupA
// when it is initialised and passes start, stop and settling on to them;
// a playback component also plays its template (an ObjectGroupC) like a
// track and tells the object clock when its playback ends and which of the
// template's markers a step crosses.
//
// These operations are reached only through the game's virtual tables, at
// addresses not placed yet: they are typed routines, each taking the object
// (ComponentA or ComponentB at its start) as `self`.
//
// ComponentA: +8 its ComponentBase part, +44 started, +48 parent, +52 the
// child list, +68 position (3 floats), +84 InterfaceRoot, +92
// ComponentInterface. ComponentB adds +80 its PlaybackInterface, +84 the
// template handle and the playback words from +88.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "cpu/guest_context.h"
#include "exe/objects/startup.h"

namespace game::exe {

using recomp::GuestContext;

inline constexpr uint32_t kGroupStarted = 44, kGroupParent = 48, kGroupChildren = 52, kGroupPosition = 68;
// Where ComponentA's ComponentBase part has its own interface positions.
inline constexpr uint32_t kGroupBaseRoot = 48, kGroupBaseInterface = 56;
// A template group's members and position (ObjectGroupA), and an
// ObjectGroupC's marker list.
inline constexpr uint32_t kTemplateMembers = 48, kTemplatePosition = 68, kTemplateMarkers = 80;

// ComponentObjectInterface operations, by byte offset.
inline constexpr uint32_t kObjectInitSlot = 0, kObjectIsSettledSlot = 4, kObjectChildCountSlot = 8,
                          kObjectChildSlot = 12, kObjectTrySettleSlot = 24, kObjectStartSlot = 32,
                          kObjectStopSlot = 36, kObjectRunningSlot = 40, kObjectStartedSlot = 44,
                          kObjectChangedSlot = 52, kObjectUpdateSlot = 56;
// The owner (the scene): create and release.
inline constexpr uint32_t kOwnerCreateSlot = 28, kOwnerReleaseSlot = 32;

// Run-time type descriptors of the game's data these operations convert
// to: ComponentObjectInterface (also what a wide component's created
// objects are; read from the copy's type records at the start), and the
// classes a playback takes its length from, the timed objects: the track
// instances (ComponentF to ComponentK, one for each key track class),
// whose slot 11 answers the time of their track's last key. 0: none.
inline constexpr size_t kTimedObjectClasses = 6;
struct ComponentGroupTypes {
  uint32_t component_object = 0;
  std::array<uint32_t, kTimedObjectClasses> timed_objects = {
      kStaticDescriptors[22].type, kStaticDescriptors[23].type, kStaticDescriptors[24].type,
      kStaticDescriptors[25].type, kStaticDescriptors[26].type, kStaticDescriptors[27].type};
};
inline ComponentGroupTypes component_group_types;
// Finds ComponentObjectInterface's type record in the copy: the group
// class's primary base, as the type records of its primary table name it
// (the locator in the word before the table, its hierarchy, the base after
// the class itself). `holds` says whether an address lies in the
// executable's image. An image without the table has no object library
// and nothing is set; records laid out otherwise stop the start, saying
// what was found.
void FindComponentGroupTypes(GuestContext& ctx, const std::function<bool(uint32_t)>& holds);

// ---- ComponentA ----

uint32_t ComponentGroupInit(GuestContext& ctx, uint32_t self, uint32_t handle, uint32_t parent);
uint32_t ComponentGroupGetParent(GuestContext& ctx, uint32_t self);
uint32_t ComponentGroupIsStarted(GuestContext& ctx, uint32_t self);
uint32_t ComponentGroupGetPosition(GuestContext& ctx, uint32_t self, uint32_t result);
uint32_t ComponentGroupChildCount(GuestContext& ctx, uint32_t self);
// The child at the index in order of adding; 0 past the last.
uint32_t ComponentGroupChild(GuestContext& ctx, uint32_t self, uint32_t index);
void ComponentGroupAddChild(GuestContext& ctx, uint32_t self, uint32_t child);
void ComponentGroupRemoveChild(GuestContext& ctx, uint32_t self, uint32_t child);
uint32_t ComponentGroupFindChild(GuestContext& ctx, uint32_t self, uint32_t name);
uint32_t ComponentGroupStartAll(GuestContext& ctx, uint32_t self);
void ComponentGroupStopAll(GuestContext& ctx, uint32_t self);
void ComponentGroupSettleChildren(GuestContext& ctx, uint32_t self);
uint16_t ComponentGroupSettledPercent(GuestContext& ctx, uint32_t self);
uint16_t ComponentGroupNonEmptyChildPercent(GuestContext& ctx, uint32_t self);
void ComponentGroupIgnore(GuestContext& ctx, uint32_t self, uint32_t value);

// ---- two small component operations ----

// Releases the handle given by value; 1.
uint32_t AcceptHandle(GuestContext& ctx, uint32_t self, uint32_t handle);
// 1 when the owner's slot 18 answers this very object.
uint32_t MatchesOwnerQuery(GuestContext& ctx, uint32_t self);

// ---- ComponentB ----

inline constexpr uint32_t kPlaybackInterface = 80, kPlaybackGroup = 84, kPlaybackTime = 88, kPlaybackTrackTime = 92,
                          kPlaybackLength = 96, kPlaybackSpeed = 100, kPlaybackRangeStart = 104,
                          kPlaybackRangeEnd = 108, kPlaybackRepeat = 112, kPlaybackReverse = 116,
                          kPlaybackPingPong = 120, kPlaybackPlaying = 124, kPlaybackFinished = 128;
// PlaybackInterface operations the component calls on itself, by byte offset.
inline constexpr uint32_t kPlaybackIsPlayingSlot = 12, kPlaybackIsFinishedSlot = 32;
// Constants of the time axis.
inline constexpr float kTimeZero = 0.0f, kPingPongFactor = 2.0f, kMinCycleLength = 1.0f / 1024.0f;

uint32_t InitPlayback(GuestContext& ctx, uint32_t self, uint32_t handle, uint32_t parent);
void UpdatePlayback(GuestContext& ctx, uint32_t self, float step);
float GetCycleLength(GuestContext& ctx, uint32_t self);
float GetTotalLength(GuestContext& ctx, uint32_t self);
float MapToTrackTime(GuestContext& ctx, uint32_t self, float t);
// The playback controls and their readers (self = the object).
void PlaybackNoOp(GuestContext& ctx, uint32_t self);
uint32_t PlaybackIsPlaying(GuestContext& ctx, uint32_t self);
float PlaybackGetTrackTime(GuestContext& ctx, uint32_t self);
uint32_t PlaybackIsFinished(GuestContext& ctx, uint32_t self);
float PlaybackGetLength(GuestContext& ctx, uint32_t self);
float PlaybackGetSpeed(GuestContext& ctx, uint32_t self);
float PlaybackGetRangeStart(GuestContext& ctx, uint32_t self);
float PlaybackGetRangeEnd(GuestContext& ctx, uint32_t self);
uint32_t PlaybackGetRepeatCount(GuestContext& ctx, uint32_t self);
uint32_t PlaybackGetReverse(GuestContext& ctx, uint32_t self);
uint32_t PlaybackGetPingPong(GuestContext& ctx, uint32_t self);
void PlaybackPlay(GuestContext& ctx, uint32_t self);
void PlaybackPause(GuestContext& ctx, uint32_t self);
void PlaybackRewind(GuestContext& ctx, uint32_t self);
void PlaybackSetSpeed(GuestContext& ctx, uint32_t self, float speed);
void PlaybackSetRangeStart(GuestContext& ctx, uint32_t self, float value);
void PlaybackSetRangeEnd(GuestContext& ctx, uint32_t self, float value);
void PlaybackSetRepeatCount(GuestContext& ctx, uint32_t self, uint32_t count);
void PlaybackSetReverse(GuestContext& ctx, uint32_t self, uint32_t reverse);
void PlaybackSetPingPong(GuestContext& ctx, uint32_t self, uint32_t ping_pong);
// Calls the visitor's slot 1 with (the component's ComponentInterface, a
// marker) for every marker of the template; 0 as soon as one answers 0.
uint32_t PlaybackForEachMarker(GuestContext& ctx, uint32_t self, uint32_t visitor);
// The PlaybackInterface for its name, else ComponentBase's answer.
uint32_t PlaybackFindInterface(GuestContext& ctx, uint32_t self, uint32_t name);
// The events of the coming step: kind 0 the end of the playback, kind 1
// the markers crossed; the number of holders added to `out`.
uint32_t CollectTimedEvents(GuestContext& ctx, uint32_t self, float step, uint32_t request, uint32_t out);
// A step covers at most this many cycles of the track.
inline constexpr uint32_t kMaxCyclesPerStep = 1024;

}  // namespace game::exe
