#include "exe/objects/component_group.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "cpu/routine.h"
#include "exe/common/toolkit_imports.h"
#include "exe/objects/animation_helpers.h"
#include "exe/objects/components.h"
#include "exe/objects/library_scene.h"
#include "exe/objects/small_classes.h"
#include "exe/objects/value_components.h"
#include "exe/objects/startup.h"
#include "exe/shell/crt_entries.h"
#include "sys/fatal.h"

namespace game::exe {

using namespace recomp;

namespace {

uint32_t children(uint32_t self) { return self + kGroupChildren; }
uint32_t own_interface(const GuestContext& ctx, uint32_t self) { return component_interface(ctx, self); }
uint32_t owner_of(GuestContext& ctx, uint32_t self) {
  return call_virtual<uint32_t(uint32_t)>(ctx, own_interface(ctx, self), kGetOwnerSceneSlot);
}
// An object given back to the owner with the flag. A component outside any
// scene has no owner to give it to; the call would go through address 0.
void give_back(GuestContext& ctx, uint32_t self, uint32_t object, uint32_t flag) {
  const uint32_t owner = owner_of(ctx, self);
  if (owner != 0)
    call_virtual<void(uint32_t, uint32_t, uint32_t)>(ctx, owner, kOwnerReleaseSlot, component_interface(ctx, object),
                                                     flag);
}
uint32_t object_call(GuestContext& ctx, uint32_t object, uint32_t slot) {
  return call_virtual<uint32_t(uint32_t)>(ctx, object, slot);
}

template <class F>
void for_each(GuestContext& ctx, uint32_t list, F&& f) {
  for_each_element(ctx, list, f);
}

uint16_t percent(GuestContext& ctx, uint32_t self, uint32_t counted_slot) {
  uint16_t count = 0;
  for_each(ctx, children(self), [&](uint32_t child) {
    if (object_call(ctx, child, counted_slot) != 0) ++count;
    return false;
  });
  const uint32_t total = object_call(ctx, self, kObjectChildCountSlot);
  if (total == 0) return 100;
  return static_cast<uint16_t>(static_cast<uint32_t>(count) * 100u / total);
}

float f32(const GuestContext& ctx, uint32_t self, uint32_t at) { return ctx.read_f32(self + at); }

// Refresh: the component's own Update with 0.0.
void refresh(GuestContext& ctx, uint32_t self) {
  call_virtual<void(uint32_t, float)>(ctx, self, kObjectUpdateSlot, 0.0f);
}

// A holder {request, delay, event} added to the holder list `out`; false when
// no memory was left for its node.
bool add_holder(GuestContext& ctx, uint32_t out, uint32_t request, float delay, uint32_t event) {
  GuestFrame frame(ctx);
  const uint32_t holder = frame.alloc(12);
  ctx.write32(holder, request);
  ctx.write_f32(holder + 4, delay);
  ctx.write32(holder + 8, 0);
  // The game's allocator answers null when memory runs out, and the game
  // would then build the node at address 0; the answer is dropped instead,
  // with the event it would have owned, so nothing is written through null
  // and nothing leaks.
  const uint32_t cell = OperatorNew(ctx, kListHolderSize);
  if (cell != 0) {
    toolkit::construct_cell(ctx, cell);
    CopyOwnedObject(ctx, cell + toolkit::kCellElement, holder);
    toolkit::append_cell(ctx, out, cell);
    if (event != 0) SetOwnedObject(ctx, cell + toolkit::kCellElement, event);
  } else if (event != 0) {
    call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, event, 0, 1u);
  }
  DeleteOwnedObject(ctx, holder);
  return cell != 0;
}

// A new MarkerEvent: its base table, its empty list, its own table.
uint32_t new_marker_event(GuestContext& ctx) {
  // No memory: no event (rather than one built at address 0); its markers
  // are still walked past, and the holder owns nothing.
  const uint32_t event = OperatorNew(ctx, kListHolderSize);
  if (event == 0) return 0;
  ctx.write32(event, kListHolderBaseTable);
  toolkit::construct_list(ctx, event + 4);
  ctx.write32(event + 4, kHolderListTable);
  ctx.write32(event, kListHolderTable);
  return event;
}

uint32_t base_collect(GuestContext& ctx, uint32_t self, float step, uint32_t request, uint32_t out) {
  return SumChildResults(ctx, self + kGroupBaseInterface, std::bit_cast<uint32_t>(step), request, out);
}

}  // namespace

// ---- ComponentA ----

void FindComponentGroupTypes(GuestContext& ctx, const std::function<bool(uint32_t)>& holds) {
  if (!holds(kComponentATable)) return;
  // The group class's row of the table of statics: its type record.
  const uint32_t group_type = kStaticDescriptors[17].type;
  const auto refuse = [&](const std::string& what) {
    recomp::fatal("the object library can't find the component interface's type: the group class's table " +
                  recomp::hex8(kComponentATable) + " " + what);
  };
  const auto in_image = [&](uint32_t address, const char* what) {
    if (!holds(address)) refuse(std::string("names ") + what + " at " + recomp::hex8(address) + ", outside the executable");
    return address;
  };
  const uint32_t locator = in_image(ctx.read32(kComponentATable - 4), "its locator");
  if (ctx.read32(locator + 4) != 0) refuse("has a locator for a table that is not at the object's start");
  if (ctx.read32(locator + 12) != group_type)
    refuse("has a locator of the type " + recomp::hex8(ctx.read32(locator + 12)) + ", not the group class's " +
           recomp::hex8(group_type));
  const uint32_t hierarchy = in_image(ctx.read32(locator + 16), "its hierarchy");
  // A class's bases: itself, then its primary base at its start.
  constexpr uint32_t kMostBases = 64;
  const uint32_t count = ctx.read32(hierarchy + 8);
  if (count < 2 || count > kMostBases) refuse("has a hierarchy of " + std::to_string(count) + " classes");
  const uint32_t bases = in_image(ctx.read32(hierarchy + 12), "its base array");
  const uint32_t own = in_image(ctx.read32(bases), "its own base record"),
                 first = in_image(ctx.read32(bases + 4), "its first base's record");
  if (ctx.read32(own) != group_type) refuse("lists another class before its bases");
  const uint32_t type = in_image(ctx.read32(first), "its first base's type");
  if (type == group_type || ctx.read32(first + 8) != 0 || ctx.read32(first + 12) != 0xffffffffu)
    refuse("has no primary base at the object's start");
  component_group_types.component_object = type;
}

uint32_t ComponentGroupInit(GuestContext& ctx, uint32_t self, uint32_t handle, uint32_t parent) {
  HeldHandle held(ctx, handle, true);
  ctx.write32(self + kGroupParent, parent);
  ctx.write32(self + kGroupStarted, 0);
  const uint32_t group = held.object();
  // A null handle has no template: its position and members would be read
  // through guest address 0.
  if (group == 0) return 0;
  guest_copy(ctx, self + kGroupPosition, group + kTemplatePosition, 12);
  bool complete = true;
  GuestFrame frame(ctx);
  const uint32_t it = frame.alloc(toolkit::kIteratorSize);
  toolkit::construct_iterator(ctx, it, group + kTemplateMembers);
  for (; !toolkit::iterator_at_end(ctx, it); toolkit::iterator_next(ctx, it)) {
    const uint32_t entry = toolkit::iterator_cell(ctx, it) + toolkit::kCellElement;  // a RefHandle
    // Without an owner nothing can be created: the entry fails as one the
    // owner does not create (a call through address 0 otherwise).
    const uint32_t owner = owner_of(ctx, self);
    const uint32_t created =
        owner != 0 ? call_virtual<uint32_t(uint32_t, uint32_t, uint32_t)>(ctx, owner, kOwnerCreateSlot,
                                                                           handle_copy(ctx, entry),
                                                                           own_interface(ctx, self))
                   : 0;
    const uint32_t child = DynamicCast(ctx, created, 0, kComponentInterfaceType,
                                       component_group_types.component_object, 0);
    if (child == 0) {
      complete = false;
      break;
    }
    if (call_virtual<uint32_t(uint32_t, uint32_t, uint32_t)>(ctx, child, kObjectInitSlot, handle_copy(ctx, entry),
                                                             self) == 0) {
      give_back(ctx, self, child, 0);
      complete = false;
      break;
    }
    append_new_cell(ctx, children(self), child);
  }
  if (complete) call_virtual<void(uint32_t)>(ctx, self, kObjectChangedSlot);
  else call_virtual<void(uint32_t)>(ctx, own_interface(ctx, self), 4);
  toolkit::destroy_iterator(ctx, it);
  return complete ? 1 : 0;
}

uint32_t ComponentGroupGetParent(GuestContext& ctx, uint32_t self) { return ctx.read32(self + kGroupParent); }
uint32_t ComponentGroupIsStarted(GuestContext& ctx, uint32_t self) { return ctx.read32(self + kGroupStarted); }
uint32_t ComponentGroupGetPosition(GuestContext& ctx, uint32_t self, uint32_t result) {
  guest_copy(ctx, result, self + kGroupPosition, 12);
  return result;
}
uint32_t ComponentGroupChildCount(GuestContext& ctx, uint32_t self) {
  return toolkit::list_count(ctx, children(self));
}

uint32_t ComponentGroupChild(GuestContext& ctx, uint32_t self, uint32_t index) {
  return element_at(ctx, children(self), index);
}

void ComponentGroupAddChild(GuestContext& ctx, uint32_t self, uint32_t child) {
  append_new_cell(ctx, children(self), child);
  call_virtual<void(uint32_t)>(ctx, self, kObjectChangedSlot);
  if (ctx.read32(self + kGroupStarted) != 0) call_virtual<uint32_t(uint32_t)>(ctx, self, kObjectStartedSlot);
}

void ComponentGroupRemoveChild(GuestContext& ctx, uint32_t self, uint32_t child) {
  remove_first_holding(
      ctx, children(self), child, [&](uint32_t c) { give_back(ctx, self, c, 1); },
      [&](bool found) {
        if (found) {
          call_virtual<void(uint32_t)>(ctx, self, kObjectChangedSlot);
        } else if (child != 0) {
          // The report names the child: a null one has no name to read.
          report_not_held(ctx, component_interface(ctx, child), own_interface(ctx, self));
        }
      });
}

uint32_t ComponentGroupFindChild(GuestContext& ctx, uint32_t self, uint32_t name) {
  uint32_t found = 0;
  for_each(ctx, children(self), [&](uint32_t child) {
    if (call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, component_interface(ctx, child), kComponentHasNameSlot,
                                                   name) == 0)
      return false;
    found = child;
    return true;
  });
  return found;
}

uint32_t ComponentGroupStartAll(GuestContext& ctx, uint32_t self) {
  for_each(ctx, children(self), [&](uint32_t child) {
    object_call(ctx, child, kObjectStartSlot);
    return false;
  });
  ctx.write32(self + kGroupStarted, 1);
  return 1;
}

void ComponentGroupStopAll(GuestContext& ctx, uint32_t self) {
  for_each(ctx, children(self), [&](uint32_t child) {
    call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, child, kObjectStopSlot, 0u);
    return false;
  });
  ctx.write32(self + kGroupStarted, 0);
}

void ComponentGroupSettleChildren(GuestContext& ctx, uint32_t self) {
  bool progressed = true, pending = true;
  while (progressed && pending) {
    progressed = pending = false;
    for_each(ctx, children(self), [&](uint32_t child) {
      if (object_call(ctx, child, kObjectIsSettledSlot) != 0) return false;
      if (object_call(ctx, child, kObjectTrySettleSlot) != 0) progressed = true;
      else pending = true;
      return false;
    });
  }
}

uint16_t ComponentGroupSettledPercent(GuestContext& ctx, uint32_t self) {
  return percent(ctx, self, kObjectIsSettledSlot);
}
uint16_t ComponentGroupNonEmptyChildPercent(GuestContext& ctx, uint32_t self) {
  return percent(ctx, self, kObjectChildCountSlot);
}
void ComponentGroupIgnore(GuestContext&, uint32_t, uint32_t) {}

// ---- two small component operations ----

uint32_t AcceptHandle(GuestContext& ctx, uint32_t, uint32_t handle) {
  HeldHandle held(ctx, handle, true);
  return 1;
}

// A component outside any scene has no owner to ask: the query would go
// through guest address 0, so such a component is no match.
uint32_t MatchesOwnerQuery(GuestContext& ctx, uint32_t self) {
  const uint32_t owner = owner_of(ctx, self);
  return owner != 0 && call_virtual<uint32_t(uint32_t)>(ctx, owner, kSceneGetViewObjectSlot) == self ? 1 : 0;
}

// ---- ComponentB ----

uint32_t InitPlayback(GuestContext& ctx, uint32_t self, uint32_t handle, uint32_t parent) {
  HeldHandle held(ctx, handle, true);
  if (ComponentGroupInit(ctx, self, held.copy(), parent) == 0) return 0;
  {
    // A counted assignment: the template taken first, the old one let go.
    GuestFrame frame(ctx);
    const uint32_t old = frame.alloc(4);
    ctx.write32(old, ctx.read32(self + kPlaybackGroup));
    RefHandleAssign(ctx, self + kPlaybackGroup, held.word());
    RefHandleRelease(ctx, old);
  }
  ctx.write_f32(self + kPlaybackLength, 0.0f);
  if (object_call(ctx, self, kObjectChildCountSlot) != 0) {
    const uint32_t child = call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, self, kObjectChildSlot, 0u);
    uint32_t timed = 0;
    for (const uint32_t type : component_group_types.timed_objects)
      if (timed == 0 && type != 0)
        timed = DynamicCast(ctx, child, 0, component_group_types.component_object, type, 0);
    if (timed != 0) ctx.write_f32(self + kPlaybackLength, static_cast<float>(call_virtual<double(uint32_t)>(ctx, timed, 44)));
  }
  for (uint32_t at : {kPlaybackTime, kPlaybackTrackTime, kPlaybackRangeStart}) ctx.write_f32(self + at, 0.0f);
  ctx.write_f32(self + kPlaybackSpeed, 1.0f);
  ctx.write32(self + kPlaybackRangeEnd, ctx.read32(self + kPlaybackLength));
  ctx.write32(self + kPlaybackRepeat, 1);
  ctx.write32(self + kPlaybackReverse, 0);
  ctx.write32(self + kPlaybackPingPong, 0);
  ctx.write32(self + kPlaybackPlaying, 1);
  ctx.write32(self + kPlaybackFinished, 0);
  return 1;
}

void UpdatePlayback(GuestContext& ctx, uint32_t self, float step) {
  if (object_call(ctx, self, kObjectRunningSlot) == 0) return;
  if (object_call(ctx, self + kPlaybackInterface, kPlaybackIsPlayingSlot) == 0) return;
  const float time = f32(ctx, self, kPlaybackTime) + f32(ctx, self, kPlaybackSpeed) * step;
  ctx.write_f32(self + kPlaybackTime, time);
  const float total = GetTotalLength(ctx, self);
  if (time < total || std::isnan(time) || std::isnan(total)) {
    ctx.write32(self + kPlaybackFinished, 0);
  } else {
    ctx.write_f32(self + kPlaybackTime, total);
    ctx.write32(self + kPlaybackFinished, 1);
  }
  ctx.write_f32(self + kPlaybackTrackTime, MapToTrackTime(ctx, self, f32(ctx, self, kPlaybackTime)));
}

float GetCycleLength(GuestContext& ctx, uint32_t self) {
  const float d = f32(ctx, self, kPlaybackRangeEnd) - f32(ctx, self, kPlaybackRangeStart);
  if (kMinCycleLength < d || std::isnan(d)) return d;
  return kMinCycleLength;
}

float GetTotalLength(GuestContext& ctx, uint32_t self) {
  float total = GetCycleLength(ctx, self) * static_cast<float>(ctx.read32(self + kPlaybackRepeat));
  if (ctx.read32(self + kPlaybackPingPong) != 0) total = total * kPingPongFactor;
  return total;
}

float MapToTrackTime(GuestContext& ctx, uint32_t self, float t) {
  const float cycle = GetCycleLength(ctx, self);
  float r = static_cast<float>(std::fmod(static_cast<double>(t), static_cast<double>(cycle)));
  bool forward;
  if (ctx.read32(self + kPlaybackPingPong) != 0) {
    const int32_t n = trunc_to_i32(static_cast<double>(t) / static_cast<double>(cycle));
    forward = (n % 2) == 0;
    if (ctx.read32(self + kPlaybackReverse) == 1) forward = !forward;
  } else {
    forward = ctx.read32(self + kPlaybackReverse) == 0;
  }
  if (r == kTimeZero && f32(ctx, self, kPlaybackTime) != kTimeZero) r = cycle;
  return forward ? f32(ctx, self, kPlaybackRangeStart) + r : f32(ctx, self, kPlaybackRangeEnd) - r;
}

void PlaybackNoOp(GuestContext&, uint32_t) {}
uint32_t PlaybackIsPlaying(GuestContext& ctx, uint32_t self) { return ctx.read32(self + kPlaybackPlaying); }
float PlaybackGetTrackTime(GuestContext& ctx, uint32_t self) { return f32(ctx, self, kPlaybackTrackTime); }
uint32_t PlaybackIsFinished(GuestContext& ctx, uint32_t self) { return ctx.read32(self + kPlaybackFinished); }
float PlaybackGetLength(GuestContext& ctx, uint32_t self) { return f32(ctx, self, kPlaybackLength); }
float PlaybackGetSpeed(GuestContext& ctx, uint32_t self) { return f32(ctx, self, kPlaybackSpeed); }
float PlaybackGetRangeStart(GuestContext& ctx, uint32_t self) { return f32(ctx, self, kPlaybackRangeStart); }
float PlaybackGetRangeEnd(GuestContext& ctx, uint32_t self) { return f32(ctx, self, kPlaybackRangeEnd); }
uint32_t PlaybackGetRepeatCount(GuestContext& ctx, uint32_t self) { return ctx.read32(self + kPlaybackRepeat); }
uint32_t PlaybackGetReverse(GuestContext& ctx, uint32_t self) { return ctx.read32(self + kPlaybackReverse); }
uint32_t PlaybackGetPingPong(GuestContext& ctx, uint32_t self) { return ctx.read32(self + kPlaybackPingPong); }

void PlaybackPlay(GuestContext& ctx, uint32_t self) {
  ctx.write32(self + kPlaybackPlaying, 1);
  refresh(ctx, self);
}
void PlaybackPause(GuestContext& ctx, uint32_t self) {
  ctx.write32(self + kPlaybackPlaying, 0);
  refresh(ctx, self);
}
void PlaybackRewind(GuestContext& ctx, uint32_t self) {
  ctx.write_f32(self + kPlaybackTime, 0.0f);
  refresh(ctx, self);
}
void PlaybackSetSpeed(GuestContext& ctx, uint32_t self, float speed) {
  ctx.write_f32(self + kPlaybackSpeed, speed);
  refresh(ctx, self);
}

namespace {
void set_range(GuestContext& ctx, uint32_t self, uint32_t at, float x) {
  if (x < kTimeZero) x = 0.0f;
  if (f32(ctx, self, kPlaybackLength) < x) x = f32(ctx, self, kPlaybackLength);
  ctx.write_f32(self + at, x);
  refresh(ctx, self);
}
}  // namespace

void PlaybackSetRangeStart(GuestContext& ctx, uint32_t self, float value) {
  set_range(ctx, self, kPlaybackRangeStart, value);
}
void PlaybackSetRangeEnd(GuestContext& ctx, uint32_t self, float value) {
  set_range(ctx, self, kPlaybackRangeEnd, value);
}
void PlaybackSetRepeatCount(GuestContext& ctx, uint32_t self, uint32_t count) {
  ctx.write32(self + kPlaybackRepeat, count);
  refresh(ctx, self);
}
void PlaybackSetReverse(GuestContext& ctx, uint32_t self, uint32_t reverse) {
  ctx.write32(self + kPlaybackReverse, reverse);
  refresh(ctx, self);
}
void PlaybackSetPingPong(GuestContext& ctx, uint32_t self, uint32_t ping_pong) {
  ctx.write32(self + kPlaybackPingPong, ping_pong);
  refresh(ctx, self);
}

uint32_t PlaybackForEachMarker(GuestContext& ctx, uint32_t self, uint32_t visitor) {
  const uint32_t group = ctx.read32(self + kPlaybackGroup);
  // No template yet (before a successful Init): no markers, where its list
  // would be read through guest address 0.
  if (group == 0) return 1;
  uint32_t result = 1;
  const uint32_t interface = own_interface(ctx, self);
  GuestFrame frame(ctx);
  const uint32_t it = frame.alloc(toolkit::kIteratorSize);
  toolkit::construct_iterator(ctx, it, group + kTemplateMarkers);
  for (; !toolkit::iterator_at_end(ctx, it); toolkit::iterator_next(ctx, it)) {
    const uint32_t marker = toolkit::iterator_cell(ctx, it) + toolkit::kCellElement;
    if (call_virtual<uint32_t(uint32_t, uint32_t, uint32_t)>(ctx, visitor, 4, interface, marker) == 0) {
      result = 0;
      break;
    }
  }
  toolkit::destroy_iterator(ctx, it);
  return result;
}

uint32_t PlaybackFindInterface(GuestContext& ctx, uint32_t self, uint32_t name) {
  if (toolkit::compare_string(ctx, name, kInterfaceNameA) == 0) return self + kPlaybackInterface;
  return QueryByName(ctx, self + kGroupBaseRoot, name);
}

uint32_t CollectTimedEvents(GuestContext& ctx, uint32_t self, float step, uint32_t request, uint32_t out) {
  if (object_call(ctx, self, kObjectRunningSlot) == 0) return 0;
  if (ctx.read32(self + kPlaybackPlaying) == 0) return 0;
  if (object_call(ctx, self + kPlaybackInterface, kPlaybackIsFinishedSlot) != 0) return 0;
  const uint32_t kind = ctx.read32(request);
  const float speed = f32(ctx, self, kPlaybackSpeed);
  if (kind == 0) {
    float remaining = GetTotalLength(ctx, self) - f32(ctx, self, kPlaybackTime);
    if (speed != kTimeZero) remaining = remaining / speed;
    if (step < remaining) return base_collect(ctx, self, step, request, out);
    // The answer is the number of holders put into `out`: a holder dropped
    // for want of memory is not counted, or the caller would look for one
    // that is not there.
    return add_holder(ctx, out, request, remaining, 0) ? 1 : 0;
  }
  if (kind != 1) return base_collect(ctx, self, step, request, out);

  // A playback started before it was given a template has no group: it has
  // no markers either, rather than a marker list read at address 0.
  const uint32_t group = ctx.read32(self + kPlaybackGroup);
  if (group == 0 || toolkit::list_is_empty(ctx, group + kTemplateMarkers) != 0) return 0;
  uint32_t count = 0;
  const float cycle = GetCycleLength(ctx, self);
  const float t0 = f32(ctx, self, kPlaybackTime);
  float t1 = t0 + speed * step;
  const float total = GetTotalLength(ctx, self);
  if (total < t1) t1 = total;
  const float start = f32(ctx, self, kPlaybackRangeStart), end = f32(ctx, self, kPlaybackRangeEnd);
  // The first cycle is the one t0 lies in, counted in 64 bits, and a start
  // before the track (a negative time, left by a negative speed) counts from
  // cycle 0: taken as an unsigned count, a start one cycle or more before
  // zero would skip every marker the step then passes on its way past zero.
  // A step walks at most kMaxCyclesPerStep cycles: speed, range and repeat
  // count come from the game's data and scripts, and a long step over the
  // least cycle would otherwise walk the marker list and make events for
  // millions of cycles (with a repeat count near 2^32 and ping-pong, for more
  // cycles than a 32-bit count can hold).
  const int64_t first_cycle = std::max<int64_t>(0, trunc_to_i64(static_cast<double>(t0) / cycle));
  for (int64_t c = first_cycle; static_cast<double>(t1) / cycle > static_cast<double>(c) &&
                                c < first_cycle + static_cast<int64_t>(kMaxCyclesPerStep);
       ++c) {
    const float base = static_cast<float>(static_cast<double>(c) * cycle);
    float s = t0 - base;
    if (s < kTimeZero) s = 0.0f;
    float e = t1 - base;
    if (cycle < e) e = cycle;
    bool forward = ctx.read32(self + kPlaybackPingPong) == 0 || (c % 2) == 0;
    if (ctx.read32(self + kPlaybackReverse) == 1) forward = !forward;
    const float a = forward ? start + s : end - e;
    const float b = forward ? start + e : end - s;
    GuestFrame frame(ctx);
    const uint32_t it = frame.alloc(toolkit::kIteratorSize);
    toolkit::construct_iterator(ctx, it, group + kTemplateMarkers);
    while (!toolkit::iterator_at_end(ctx, it)) {
      const uint32_t marker = toolkit::iterator_cell(ctx, it) + toolkit::kCellElement;
      const float mt = static_cast<float>(GetNamedValue(ctx, marker));
      if ((mt <= a && speed != kTimeZero) || mt > b) {
        toolkit::iterator_next(ctx, it);
        continue;
      }
      const uint32_t event = new_marker_event(ctx);
      while (!toolkit::iterator_at_end(ctx, it)) {
        const uint32_t same = toolkit::iterator_cell(ctx, it) + toolkit::kCellElement;
        if (static_cast<float>(GetNamedValue(ctx, same)) != mt) break;
        if (event != 0) append_new_cell(ctx, event + 4, same);
        toolkit::iterator_next(ctx, it);
      }
      // The time from the step's start until the playback reaches the
      // marker: its place in the cycle, forward or backward, after the
      // cycles before it.
      const float local = forward ? mt - start : end - mt;
      // Standing still, the one marker taken is where the playback stands:
      // it is reached at once, not after a division by zero (0/0, a NaN
      // delay the clock could not order).
      const float delay = speed != kTimeZero ? (base + local - t0) / speed : 0.0f;
      if (add_holder(ctx, out, request, delay, event)) ++count;
    }
    toolkit::destroy_iterator(ctx, it);
  }
  return count;
}

}  // namespace game::exe
