#include "exe/objects/library_scene.h"

#include "exe/common/toolkit_imports.h"
#include "exe/objects/animation_helpers.h"
#include "exe/objects/interfaces.h"
#include "exe/objects/lists.h"
#include "exe/objects/scene_view.h"
#include "exe/objects/small_classes.h"
#include "exe/objects/startup.h"
#include "exe/objects/typed_lists.h"
#include "exe/shell/crt_entries.h"

namespace game::exe {

namespace {

// The toolkit's error record takes 24 bytes; only the toolkit's routines
// touch it, so the slot may be larger.
constexpr uint32_t kErrorRecordSize = 0x20;
// Builds a 12-byte ClockSubscription (this-call, no arguments).
constexpr uint32_t kConstructClockSubscription = 0x483ce9u;
constexpr uint32_t kIteratorSize = toolkit::kIteratorSize;

// The source's answers through its primary table.
uint32_t source_class_name(GuestContext& ctx, uint32_t source) {
  return call_virtual<uint32_t(uint32_t)>(ctx, source, 0);
}
uint32_t source_name(GuestContext& ctx, uint32_t source) { return call_virtual<uint32_t(uint32_t)>(ctx, source, 4); }
int32_t source_kind(GuestContext& ctx, uint32_t source) { return call_virtual<int32_t(uint32_t)>(ctx, source, 12); }

// Attaches a new object that is a ClockedObject.
void attach_if_clocked(GuestContext& ctx, uint32_t self, uint32_t object) {
  const uint32_t clocked = DynamicCast(ctx, object, 0, kComponentInterfaceType, kClockedObjectType, 0);
  if (clocked != 0) append_new_cell(ctx, self + kSceneAttached, clocked);
}

// Initialises a new object (its ComponentInterface slot 0 with a source
// handle by value, the name, the descriptor and the scene); an object that
// refuses goes back through slot 8. The object, or 0.
uint32_t init_or_remove(GuestContext& ctx, uint32_t self, uint32_t object, uint32_t source_copy, uint32_t name,
                        uint32_t descriptor) {
  using Init = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
  if (call_virtual<Init>(ctx, object, 0, source_copy, name, descriptor, self) != 0) return object;
  call_virtual<void(uint32_t, uint32_t, uint32_t)>(ctx, self, kSceneRemoveObjectSlot, object, 0u);
  return 0;
}

// The event a pending-list iterator stands on.
uint32_t event_at(const GuestContext& ctx, uint32_t iterator) {
  return toolkit::iterator_cell(ctx, iterator) + toolkit::kCellElement;
}

// Whether a cell of the scene's subscription list holds `subscription`.
// Events keep plain pointers to their subscriptions, which a listener may
// have cancelled earlier in the step; the pointer alone is looked for, so
// that a record already freed is never read.
bool subscription_cell_listed(GuestContext& ctx, uint32_t self, uint32_t subscription) {
  const uint32_t list = self + kSceneSubscriptions;
  for (uint32_t cell = ctx.read32(list + 8), n = 0; cell != list + 4 && cell != 0; cell = ctx.read32(cell + 4), ++n) {
    // A chain whose links loop back short of the sentinel would keep this
    // walk going for ever; far more cells than any scene holds means one.
    if (n > (1u << 20)) return false;
    if (ctx.read32(cell + toolkit::kCellElement) == subscription) return true;
  }
  return false;
}

// Whether `subscription` is still one of the scene's records, holding the
// three words given: a record freed and taken again at once for a new
// subscription is listed but is not the one the words came from.
bool subscription_is_live(GuestContext& ctx, uint32_t self, uint32_t subscription, uint32_t tag, uint32_t source,
                          uint32_t listener) {
  return subscription_cell_listed(ctx, self, subscription) &&
         ctx.read32(subscription + kSubscriptionTag) == tag &&
         ctx.read32(subscription + kSubscriptionSource) == source &&
         ctx.read32(subscription + kSubscriptionListener) == listener;
}
bool subscription_is_listed(GuestContext& ctx, uint32_t self, uint32_t subscription) {
  // An event a source appended without its subscription: its three words
  // would then be read from guest address 0.
  return subscription != 0 && subscription_cell_listed(ctx, self, subscription);
}

// Removes every subscription that `matches` accepts: the listener's slot 1,
// the record freed, its cell removed. Whether one matched.
template <class Match>
bool remove_subscriptions(GuestContext& ctx, uint32_t self, Match&& matches) {
  GuestFrame frame(ctx);
  const uint32_t it = frame.alloc(kIteratorSize);
  toolkit::construct_iterator(ctx, it, self + kSceneSubscriptions);
  bool found = false;
  while (!toolkit::iterator_at_end(ctx, it)) {
    const uint32_t record = toolkit::iterator_element(ctx, it);
    if (matches(record)) {
      found = true;
      call_virtual<void(uint32_t)>(ctx, ctx.read32(record + kSubscriptionListener), 4);
      OperatorDelete(ctx, record);
      toolkit::iterator_remove(ctx, it);
    } else {
      toolkit::iterator_next(ctx, it);
    }
  }
  DestroySubscriptionListIterator(ctx, it);
  return found;
}

// Clears the clock's re-entry flag on every way out of an advance, an
// exception's too: the flag is shared by every scene, and left set it would
// stop all their clocks for good.
struct ReentryGuard {
  GuestContext& ctx;
  ~ReentryGuard() { ctx.write32(kClockReentryFlag, 0); }
};

float threshold(const GuestContext& ctx) { return ctx.read_f32(kClockStepThreshold); }

// The order object's test: nonzero when event a must come after event b.
uint32_t comes_after(GuestContext& ctx, uint32_t order, uint32_t a, uint32_t b) {
  return call_virtual<uint32_t(uint32_t, uint32_t, uint32_t)>(ctx, order, 4, a, b);
}

// Insertion sort of the pending list by the order object, moving events
// between cells by assignment.
void sort_pending(GuestContext& ctx, uint32_t list) {
  GuestFrame frame(ctx);
  const uint32_t order = frame.alloc(4);
  ctx.write32(order, kClockEventOrderBaseTable);
  ctx.write32(order, kClockEventOrderTable);
  const uint32_t begin = frame.alloc(kIteratorSize), end = frame.alloc(kIteratorSize);
  toolkit::construct_iterator(ctx, begin, list);
  toolkit::construct_iterator(ctx, end, list);
  toolkit::iterator_to_end(ctx, end);
  if (!toolkit::same_position(ctx, begin, end) && !toolkit::iterator_at_end(ctx, begin)) {
    const uint32_t i = frame.alloc(kIteratorSize), j = frame.alloc(kIteratorSize);
    const uint32_t k = frame.alloc(kIteratorSize), m = frame.alloc(kIteratorSize);
    const uint32_t t = frame.alloc(kClockEventSize);
    toolkit::copy_iterator(ctx, i, begin);
    toolkit::copy_iterator(ctx, j, begin);
    toolkit::iterator_next(ctx, j);
    toolkit::copy_iterator(ctx, k, begin);
    toolkit::copy_iterator(ctx, m, begin);
    while (!toolkit::same_position(ctx, j, end)) {
      if (comes_after(ctx, order, event_at(ctx, i), event_at(ctx, j))) {
        CopyOwnedObject(ctx, t, event_at(ctx, j));
        toolkit::assign_iterator(ctx, k, i);
        toolkit::assign_iterator(ctx, m, j);
        for (;;) {
          AssignOwnedObjectHolder(ctx, event_at(ctx, m), event_at(ctx, k));
          toolkit::iterator_previous(ctx, k);
          toolkit::iterator_previous(ctx, m);
          if (toolkit::same_position(ctx, m, begin)) break;
          if (!comes_after(ctx, order, event_at(ctx, k), t)) break;
        }
        AssignOwnedObjectHolder(ctx, event_at(ctx, m), t);
        DeleteOwnedObject(ctx, t);
      }
      toolkit::iterator_next(ctx, i);
      toolkit::iterator_next(ctx, j);
    }
    for (uint32_t it : {m, k, j, i}) DestroyEventListIterator(ctx, it);
  }
  DestroyEventListIterator(ctx, end);
  DestroyEventListIterator(ctx, begin);
  DestroyClockEventOrder(ctx, order);
}

}  // namespace

void report_library_message(GuestContext& ctx, std::initializer_list<MessagePart> parts) {
  GuestFrame frame(ctx);
  const uint32_t message = frame.alloc(toolkit::kStringSize);
  const uint32_t piece = frame.alloc(toolkit::kStringSize);
  const uint32_t error = frame.alloc(kErrorRecordSize);
  bool built = false;
  for (const MessagePart& part : parts) {
    if (!built) {
      if (part.kind == MessagePart::kText) toolkit::construct_string(ctx, message, part.address);
      else toolkit::copy_string(ctx, message, part.address);
      built = true;
    } else if (part.kind == MessagePart::kText) {
      toolkit::construct_string(ctx, piece, part.address);
      toolkit::append_string(ctx, message, piece);
      toolkit::destroy_string(ctx, piece);
    } else {
      toolkit::append_string(ctx, message, part.address);
    }
  }
  // Without a part the message string was never constructed: the error
  // record would be built from, and the destroy run on, stray frame words.
  if (!built) return;
  toolkit::construct_error(ctx, error, message, 0);
  toolkit::send_error(ctx, error);
  toolkit::destroy_error(ctx, error);
  toolkit::destroy_string(ctx, message);
}

// The game frames the two names with three texts of its data, whose places
// in the data are not known here: the report carries the two names alone,
// still naming the object and the component it is not held by.
void report_not_held(GuestContext& ctx, uint32_t object_interface, uint32_t own_interface) {
  const uint32_t object_name = call_virtual<uint32_t(uint32_t)>(ctx, object_interface, kComponentNameSlot);
  const uint32_t own_name = call_virtual<uint32_t(uint32_t)>(ctx, own_interface, kComponentNameSlot);
  report_library_message(ctx, {string_part(object_name), string_part(own_name)});
}

// ---- construction, creation and removal ----

// None of these keeps the game's unwind frame: no guest exception is ever
// dispatched in this runtime (see DeleteStreamableObject), so the members,
// messages and handle copies that frame would take down after a throw never
// need it.

GUEST_BODY(ConstructLibraryScene)(GuestContext& ctx, uint32_t self, uint32_t name) {
  ctx.write32(self, kInterfaceRootTable);
  ctx.write32(self, kSceneBaseTable);
  toolkit::copy_string(ctx, self + kSceneName, name);
  const std::pair<uint32_t, uint32_t> lists[] = {{kSceneAttached, kAttachedListTable},
                                                 {kSceneSubscriptions, kSubscriptionListTable},
                                                 {kScenePending, kPendingListTable}};
  for (const auto& [offset, table] : lists) {
    toolkit::construct_list(ctx, self + offset);
    ctx.write32(self + offset, table);
  }
  ctx.write32(self, kLibrarySceneTable);
  ResetClockTime(ctx, self);
  ctx.write32(self + kSceneViewObject, 0);
  ctx.write32(kClockReentryFlag, 0);
  return self;
}

GUEST_BODY(DestroyLibraryScene)(GuestContext& ctx, uint32_t self) {
  ctx.write32(self, kLibrarySceneTable);
  DetachAllClockedObjects(ctx, self);
  DestroyPendingEventList(ctx, self + kScenePending);
  DestroySubscriptionList(ctx, self + kSceneSubscriptions);
  DestroyAttachedObjectList(ctx, self + kSceneAttached);
  toolkit::destroy_string(ctx, self + kSceneName);
  DestroySceneBase(ctx, self);
}

GUEST_BODY(LibrarySceneGetName)(GuestContext&, uint32_t self) { return self + kSceneName; }

GUEST_BODY(LibrarySceneCreateFromSource)(GuestContext& ctx, uint32_t self, uint32_t source, uint32_t) {
  GuestFrame frame(ctx);
  const uint32_t held = frame.alloc(4);
  ctx.write32(held, source);
  uint32_t result = 0;
  [&] {
    // An empty handle (a null element of a loaded object's child list
    // reaches here through InitComponent) describes nothing; the game's code
    // would ask its kind through a null table. Nothing is made.
    if (source == 0) return;
    const int32_t kind = source_kind(ctx, source);
    if (kind < 0 || source_kind(ctx, source) > 6) {
      const uint32_t name = source_name(ctx, source);
      const uint32_t class_name = source_class_name(ctx, source);
      report_library_message(ctx, {text_part(kBadKindText), string_part(name), text_part(kBadKindNameText),
                                   string_part(class_name), text_part(kBadKindTail)});
      return;
    }
    // Without the library's root (before start-up or after shutdown) there
    // is no descriptor to find, and the lookup would call through a null
    // table: the source is then reported as of no known class.
    const uint32_t root = ctx.read32(kLibraryRootPointer);
    const uint32_t class_name = source_class_name(ctx, source);
    const int32_t asked_kind = source_kind(ctx, source);
    const uint32_t descriptor =
        root != 0 ? call_virtual<uint32_t(uint32_t, int32_t, uint32_t)>(ctx, root, kRootFindDescriptorByKindSlot,
                                                                         asked_kind, class_name)
                  : 0;
    if (descriptor == 0) {
      const uint32_t name = source_name(ctx, source);
      const uint32_t class_again = source_class_name(ctx, source);
      const int32_t kind_again = source_kind(ctx, source);
      // The kind names cover kinds 0 to 6. The kind is asked a third time
      // here, and a source whose answer changed would index past the table
      // of names: such a kind is named by nothing.
      const bool named = kind_again >= 0 && kind_again <= 6;
      const uint32_t kind_name = kObjectKindNames + 8 * static_cast<uint32_t>(named ? kind_again : 0);
      if (named) {
        report_library_message(ctx, {text_part(kNoKindClassText), string_part(name), text_part(kNoKindClassNameText),
                                     string_part(class_again), text_part(kNoKindClassKindText),
                                     string_part(kind_name), text_part(kNoKindClassTail)});
      } else {
        report_library_message(ctx, {text_part(kNoKindClassText), string_part(name), text_part(kNoKindClassNameText),
                                     string_part(class_again), text_part(kNoKindClassKindText),
                                     text_part(kNoKindClassTail)});
      }
      return;
    }
    const uint32_t object = call_virtual<uint32_t(uint32_t)>(ctx, descriptor, kDescriptorCreateObjectSlot);
    if (object == 0) return;
    attach_if_clocked(ctx, self, object);
    // The arguments are pushed last first: the name is asked before the copy.
    const uint32_t name = source_name(ctx, source);
    result = init_or_remove(ctx, self, object, handle_copy(ctx, held), name, descriptor);
  }();
  RefHandleRelease(ctx, held);
  return result;
}

GUEST_BODY(LibrarySceneCreateByClass)(GuestContext& ctx, uint32_t self, uint32_t name, uint32_t class_name,
                                      uint32_t) {
  // No root: as in LibrarySceneCreateFromSource.
  const uint32_t root = ctx.read32(kLibraryRootPointer);
  const uint32_t descriptor =
      root != 0 ? call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, root, kRootFindDescriptorByNameSlot, class_name) : 0;
  if (descriptor == 0) {
    report_library_message(ctx, {text_part(kNoClassText), string_part(class_name), text_part(kNoClassTail)});
    return 0;
  }
  const uint32_t object = call_virtual<uint32_t(uint32_t)>(ctx, descriptor, kDescriptorCreateObjectSlot);
  if (object == 0) return 0;
  attach_if_clocked(ctx, self, object);
  GuestFrame frame(ctx);
  const uint32_t null_source = frame.alloc(4);
  ConstructNullRefHandle(ctx, null_source);
  return init_or_remove(ctx, self, object, ctx.read32(null_source), name, descriptor);
}

GUEST_BODY(LibrarySceneRemoveObject)(GuestContext& ctx, uint32_t self, uint32_t object, uint32_t remove_children) {
  if (object == 0) return;  // the clock's detach may forward 0
  if (remove_children != 0) call_virtual<void(uint32_t)>(ctx, object, 4);
  const uint32_t view = DynamicCast(ctx, object, 0, kComponentInterfaceType, kCameraType, 0);
  if (view == ctx.read32(self + kSceneViewObject))
    call_virtual<void(uint32_t, uint32_t)>(ctx, self, kSceneSetViewObjectSlot, 0u);
  const uint32_t clocked = DynamicCast(ctx, object, 0, kComponentInterfaceType, kClockedObjectType, 0);
  if (clocked != 0)
    remove_first_holding(
        ctx, self + kSceneAttached, clocked, [](uint32_t) {}, [](bool) {},
        [&ctx](uint32_t it) { DestroyAttachedListIterator(ctx, it); });
  // An object that never went through InitComponent has no descriptor as
  // its context (its constructor leaves 0 there); handing it back would
  // call through a null table.
  const uint32_t descriptor = call_virtual<uint32_t(uint32_t)>(ctx, object, 24);
  if (descriptor != 0) call_virtual<void(uint32_t, uint32_t)>(ctx, descriptor, kDescriptorTakeBackSlot, object);
  RemoveSubscriptionsOfSource(ctx, self, object);
}

// ---- the clock ----

GUEST_BODY(AdvanceObjectClock)(GuestContext& ctx, uint32_t self, float delta, uint32_t force) {
  if (ctx.read32(kClockReentryFlag) != 0) return;
  ctx.write32(kClockReentryFlag, 1);
  ReentryGuard guard{ctx};
  float remaining = delta;
  if (!(remaining > threshold(ctx))) {
    if (force != 0) {
      (void)StepObjectClock(ctx, self, remaining, 1u);
      AdvanceClockedObjects(ctx, self, 0.0f);
      FireDueClockEvents(ctx, self, 0.0f);
    } else {
      AdvanceClockedObjects(ctx, self, 0.0f);
    }
    return;
  }
  uint32_t first = 1, stalled = 0;
  for (uint32_t steps = 0; remaining > threshold(ctx) && steps < kMaxClockSteps; ++steps) {
    const float step = StepObjectClock(ctx, self, remaining, first);
    ctx.write_f32(self + kSceneClockTime, ctx.read_f32(self + kSceneClockTime) + step);
    AdvanceClockedObjects(ctx, self, step);
    FireDueClockEvents(ctx, self, step);
    const float next = remaining - step;
    if (!(step < threshold(ctx) || step > threshold(ctx))) first = 0;  // equal or unordered
    // A step that leaves the remaining delta where it was (a zero step
    // before its events are pruned) is allowed once in a row; a second
    // means a stopping event below the threshold or a step too small to
    // count, which would repeat for ever.
    if (!(next < remaining)) {
      if (++stalled >= 2) break;
    } else {
      stalled = 0;
    }
    remaining = next;
  }
}

GUEST_BODY(AdvanceClockedObjects)(GuestContext& ctx, uint32_t self, float step) {
  GuestFrame frame(ctx);
  const uint32_t it = frame.alloc(kIteratorSize);
  toolkit::construct_iterator(ctx, it, self + kSceneAttached);
  for (; !toolkit::iterator_at_end(ctx, it); toolkit::iterator_next(ctx, it))
    call_virtual<void(uint32_t, float)>(ctx, toolkit::iterator_element(ctx, it), 8, step);
  DestroyAttachedListIterator(ctx, it);
}

GUEST_BODY(FireDueClockEvents)(GuestContext& ctx, uint32_t self, float step) {
  GuestFrame frame(ctx);
  const uint32_t it = frame.alloc(kIteratorSize);
  toolkit::construct_iterator(ctx, it, self + kScenePending);
  for (; !toolkit::iterator_at_end(ctx, it); toolkit::iterator_next(ctx, it)) {
    const uint32_t event = event_at(ctx, it);
    if (GetHolderKey(ctx, event) > step) break;
    const uint32_t s = GetHolderValue(ctx, event);
    // An event of a subscription cancelled earlier in the step is dropped:
    // the cancel freed its record, whose words would be read from freed
    // memory.
    if (!subscription_is_listed(ctx, self, s)) continue;
    const uint32_t tag = ctx.read32(s + kSubscriptionTag), source = ctx.read32(s + kSubscriptionSource),
                   listener = ctx.read32(s + kSubscriptionListener);
    const uint32_t payload = GetOwnedObject(ctx, event);
    const uint32_t keep = call_virtual<uint32_t(uint32_t, uint32_t, uint32_t)>(ctx, listener, 12, source, payload);
    // The listener may have removed its subscription itself: its record is
    // then freed, and cancelling it again would read the freed record (the
    // three words were taken before the call for that reason).
    if (keep == 0 && subscription_is_live(ctx, self, s, tag, source, listener)) {
      call_virtual<void(uint32_t, uint32_t, uint32_t, uint32_t)>(ctx, self, kSceneRemoveSubscriptionSlot, tag, source,
                                                                 listener);
    }
  }
  toolkit::clear_list(ctx, self + kScenePending);
  DestroyEventListIterator(ctx, it);
}

GUEST_BODY(StepObjectClock)(GuestContext& ctx, uint32_t self, float remaining, uint32_t first) {
  GuestFrame frame(ctx);
  const uint32_t pending = self + kScenePending;
  // Collect: every source appends the events it schedules.
  const uint32_t subs = frame.alloc(kIteratorSize);
  toolkit::construct_iterator(ctx, subs, self + kSceneSubscriptions);
  for (; !toolkit::iterator_at_end(ctx, subs); toolkit::iterator_next(ctx, subs)) {
    const uint32_t s = toolkit::iterator_element(ctx, subs);
    call_virtual<uint32_t(uint32_t, float, uint32_t, uint32_t)>(ctx, ctx.read32(s + kSubscriptionSource), 40,
                                                                remaining, s, pending);
  }
  sort_pending(ctx, pending);
  // Prune: after a zero step, the events at the threshold are done.
  if (first == 0) {
    while (!toolkit::list_is_empty(ctx, pending)) {
      const double time = GetHolderKey(ctx, ctx.read32(pending + 8) + toolkit::kCellElement);
      const float limit = threshold(ctx);
      if (time < limit || time > limit) break;  // an unordered time counts as equal
      toolkit::remove_first_cell(ctx, pending);
    }
  }
  // The step ends at the first event its listener marks as stopping.
  float length = remaining;
  const uint32_t it = frame.alloc(kIteratorSize);
  toolkit::construct_iterator(ctx, it, pending);
  for (; !toolkit::iterator_at_end(ctx, it); toolkit::iterator_next(ctx, it)) {
    const uint32_t event = event_at(ctx, it);
    const uint32_t s = GetHolderValue(ctx, event);
    // A subscription removed since its event was collected is freed: its
    // listener would be read from freed memory.
    if (!subscription_is_listed(ctx, self, s)) continue;
    if (call_virtual<uint32_t(uint32_t)>(ctx, ctx.read32(s + kSubscriptionListener), 8) != 0) {
      length = static_cast<float>(GetHolderKey(ctx, event));
      break;
    }
  }
  DestroyEventListIterator(ctx, it);
  DestroySubscriptionListIterator(ctx, subs);
  return length;
}

GUEST_BODY(GetClockTime)(GuestContext& ctx, uint32_t self) { return ctx.read_f32(self + kSceneClockTime); }
GUEST_BODY(ResetClockTime)(GuestContext& ctx, uint32_t self) { ctx.write_f32(self + kSceneClockTime, 0.0f); }
GUEST_BODY(GetSceneViewObject)(GuestContext& ctx, uint32_t self) { return ctx.read32(self + kSceneViewObject); }
GUEST_BODY(SetSceneViewObject)(GuestContext& ctx, uint32_t self, uint32_t object) {
  ctx.write32(self + kSceneViewObject, object);
}

// ---- subscriptions ----

// The subscription routines keep no unwind frame either: the block being
// built, the iterators and the report's strings would only be taken down by
// it after a throw, and a throw ends the run (see DeleteStreamableObject).
GUEST_BODY(AddClockSubscription)(GuestContext& ctx, uint32_t self, uint32_t tag, uint32_t source,
                                 uint32_t listener) {
  const uint32_t record = OperatorNew(ctx, kSubscriptionSize);
  // No memory: the record would be built at guest address 0.
  if (record == 0) return;
  call_guest<Thiscall, uint32_t(uint32_t)>(ctx, kConstructClockSubscription, record);
  ctx.write32(record + kSubscriptionTag, tag);
  ctx.write32(record + kSubscriptionSource, source);
  ctx.write32(record + kSubscriptionListener, listener);
  const uint32_t cell = OperatorNew(ctx, toolkit::kCellSize);
  // No memory for the cell: it would be built at guest address 0, and a
  // record no list holds could never be removed, so it goes too.
  if (cell == 0) {
    OperatorDelete(ctx, record);
    return;
  }
  toolkit::construct_cell(ctx, cell);
  ctx.write32(cell + toolkit::kCellElement, record);
  toolkit::append_cell(ctx, self + kSceneSubscriptions, cell);
}

GUEST_BODY(RemoveClockSubscription)(GuestContext& ctx, uint32_t self, uint32_t tag, uint32_t source,
                                    uint32_t listener) {
  const bool found = remove_subscriptions(ctx, self, [&](uint32_t r) {
    return ctx.read32(r + kSubscriptionListener) == listener && ctx.read32(r + kSubscriptionSource) == source &&
           ctx.read32(r + kSubscriptionTag) == tag;
  });
  if (!found) report_library_message(ctx, {text_part(kNoSubscriptionText)});
}

GUEST_BODY(RemoveSubscriptionsOfSource)(GuestContext& ctx, uint32_t self, uint32_t source) {
  remove_subscriptions(ctx, self, [&](uint32_t r) { return ctx.read32(r + kSubscriptionSource) == source; });
}

// ---- attached objects and passes ----

GUEST_BODY(AttachClockedObject)(GuestContext& ctx, uint32_t self, uint32_t handle) {
  GuestFrame frame(ctx);
  const uint32_t held = frame.alloc(4);
  ctx.write32(held, handle);
  const uint32_t created = call_virtual<uint32_t(uint32_t, uint32_t, uint32_t)>(
      ctx, self, kSceneCreateFromSourceSlot, handle_copy(ctx, held), 0u);
  const uint32_t object = DynamicCast(ctx, created, 0, kComponentInterfaceType, kAttachedObjectType, 0);
  uint32_t result = 0;
  if (object != 0) {
    if (call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, object, 0, handle_copy(ctx, held)) != 0) {
      result = object;
    } else {
      call_virtual<void(uint32_t, uint32_t, uint32_t)>(ctx, self, kSceneRemoveObjectSlot,
                                                       component_interface(ctx, object), 0u);
      const uint32_t name = source_name(ctx, handle);
      const uint32_t class_name = source_class_name(ctx, handle);
      report_library_message(ctx, {text_part(kRefusedAttachText), string_part(name),
                                   text_part(kRefusedAttachClassText), string_part(class_name),
                                   text_part(kRefusedAttachTail)});
    }
  }
  RefHandleRelease(ctx, held);
  return result;
}

GUEST_BODY(DetachClockedObject)(GuestContext& ctx, uint32_t self, uint32_t object) {
  call_virtual<void(uint32_t, uint32_t, uint32_t)>(ctx, self, kSceneRemoveObjectSlot,
                                                   component_interface(ctx, object), 1u);
}

namespace {
// The attached objects that QueryContextB does not skip, in list order:
// `visit` answers true to stop.
template <class Visit>
void walk_counted(GuestContext& ctx, uint32_t self, Visit&& visit) {
  GuestFrame frame(ctx);
  const uint32_t it = frame.alloc(kIteratorSize);
  toolkit::construct_iterator(ctx, it, self + kSceneAttached);
  for (; !toolkit::iterator_at_end(ctx, it); toolkit::iterator_next(ctx, it)) {
    const uint32_t e = toolkit::iterator_element(ctx, it);
    // A null element has no interface to ask, and asking would call through
    // a table read from address 0; it is counted as one not skipped.
    const uint32_t interface = component_interface(ctx, e);
    if (interface != 0 && call_virtual<uint32_t(uint32_t)>(ctx, interface, 20) != 0) continue;
    if (visit(e)) break;
  }
  DestroyAttachedListIterator(ctx, it);
}
}  // namespace

GUEST_BODY(CountClockedObjects)(GuestContext& ctx, uint32_t self) {
  uint32_t count = 0;
  walk_counted(ctx, self, [&](uint32_t) {
    ++count;
    return false;
  });
  return count;
}

GUEST_BODY(GetClockedObject)(GuestContext& ctx, uint32_t self, uint32_t index) {
  uint32_t remaining = index, found = 0;
  bool reached = false;
  walk_counted(ctx, self, [&](uint32_t e) {
    if (remaining != 0) {
      --remaining;
      return false;
    }
    found = e;
    reached = true;
    return true;
  });
  if (reached) return DynamicCast(ctx, found, 0, kClockedObjectType, kAttachedObjectType, 0);
  GuestFrame frame(ctx);
  const uint32_t number = frame.alloc(toolkit::kStringSize);
  toolkit::number_string_b(ctx, number, index);
  report_library_message(ctx, {text_part(kBadIndexText), string_part(number), text_part(kBadIndexTail)});
  toolkit::destroy_string(ctx, number);
  return 0;
}

GUEST_BODY(DetachAllClockedObjects)(GuestContext& ctx, uint32_t self) {
  const uint32_t list = self + kSceneAttached;
  while (toolkit::list_is_empty(ctx, list) == 0) {
    const uint32_t cell = ctx.read32(list + 8);
    const uint32_t e = ctx.read32(cell + toolkit::kCellElement);
    call_virtual<void(uint32_t, uint32_t, uint32_t)>(ctx, self, kSceneRemoveObjectSlot, component_interface(ctx, e),
                                                     1u);
    // An element the removal does not unlink (a null one) is dropped here,
    // so that the loop ends.
    if (toolkit::list_is_empty(ctx, list) == 0 && ctx.read32(list + 8) == cell) toolkit::remove_first_cell(ctx, list);
  }
}

GUEST_BODY(RunClockedObjectPasses)(GuestContext& ctx, uint32_t self) {
  GuestFrame frame(ctx);
  const uint32_t it = frame.alloc(kIteratorSize);
  toolkit::construct_iterator(ctx, it, self + kSceneAttached);
  for (; !toolkit::iterator_at_end(ctx, it); toolkit::iterator_next(ctx, it))
    call_virtual<void(uint32_t)>(ctx, toolkit::iterator_element(ctx, it), 12);
  const uint32_t view = ctx.read32(self + kSceneViewObject);
  if (view != 0) call_virtual<void(uint32_t)>(ctx, view, 8);
  for (uint32_t slot : {16u, 20u}) {
    toolkit::iterator_to_first(ctx, it);
    for (; !toolkit::iterator_at_end(ctx, it); toolkit::iterator_next(ctx, it))
      call_virtual<void(uint32_t)>(ctx, toolkit::iterator_element(ctx, it), slot);
  }
  DestroyAttachedListIterator(ctx, it);
}

}  // namespace game::exe
