/*
 * Runs the group, playback and wide-component functions on objects laid out by hand in guest
 * memory, then compares results, fields and an ordered call log. A shared fixture builds a scene,
 * a group and children whose method tables hold recording lambdas; library objects decide which
 * child the scene hands out. Two derived fixtures add a started playback and a component with a
 * root node. A child and its interface are different addresses, 0x20 apart, so the scene deals in
 * interfaces and the cast table leads back to the object.
 */
#include "exe/objects/component_group.h"

#include <bit>
#include <functional>
#include <string>
#include <vector>

#include "animation_test.h"
#include "exe/objects/animation_calls_decl.h"
#include "exe/objects/component_classes.h"
#include "exe/objects/components.h"
#include "exe/objects/interfaces.h"
#include "exe/objects/library_scene.h"
#include "exe/objects/lists.h"
#include "exe/objects/node_hierarchy.h"
#include "exe/objects/small_classes.h"
#include "exe/objects/startup.h"
#include "exe/objects/value_components.h"
#include "exe/objects/wide_component.h"
#include "exe/shell/crt_entries.h"

namespace game::exe::test {
namespace {

using namespace recomp;
namespace tk = game::exe::toolkit;

// Used as keys in casts, paired with an address: a cast finds an object only for the pairs a test
// has entered there.
constexpr uint32_t kObjectType = 0x4f9000u, kTimedType = 0x4f9100u;

// A group (ComponentA/B) whose own operations are the translated ones, a
// scene that makes prepared children, and children that record their calls.
class GroupTest : public AnimationTest {
 protected:
  GroupTest() {
    // This is state outside the fixture, replaced here so that casts ask for the two types above.
    // A test that needs the program's own timed types has to put them back first.
    component_group_types = {kObjectType, {kTimedType}};
    stand_in(SumChildResults, [this](GuestContext&, uint32_t, uint32_t, uint32_t, uint32_t) {
      log.push_back("base collect");
      return 0u;
    });
    scene = block(16);
    // Slot 7 takes one reference from the library object, logs its name and returns the interface
    // of the child registered in made, or 0 if there is none. That 0 is how a test makes a
    // creation fail. Slot 8 receives an interface, so it subtracts 0x20 to find the child's name.
    ctx.write32(scene, table({{7, this_method<uint32_t(uint32_t, uint32_t, uint32_t)>(
                                      [this](GuestContext& c, uint32_t, uint32_t source, uint32_t) {
                                        c.write32(source + 8, c.read32(source + 8) - 1);
                                        log.push_back("create " + text_of(source + 20));
                                        return made.count(source) ? made[source] + 0x20 : 0u;
                                      })},
                              {8, this_method<void(uint32_t, uint32_t, uint32_t)>(
                                      [this](GuestContext&, uint32_t, uint32_t object, uint32_t flag) {
                                        log.push_back("release " + name_of(object - 0x20) + " " + std::to_string(flag));
                                      })}}));
    group = block(160);
    names[group] = "group";
    make_list(group + kGroupChildren);
    const uint32_t vb = block(12);
    // The displacement counts from the pointer at group + 4, hence 4 + 140 = 144.
    ctx.write32(vb + 8, 140);  // ComponentB's ComponentInterface at +144
    ctx.write32(group + 4, vb);
    // Slots 2, 3, 10 and 14 lead to the functions under test, so a call made through the table
    // runs the same code as a direct one. Slots 11 and 13 are recorders; 13 also notes how many
    // iterators are alive at that moment.
    ctx.write32(group, table({{2, this_method<uint32_t(uint32_t)>(ComponentGroupChildCount)},
                              {3, this_method<uint32_t(uint32_t, uint32_t)>(ComponentGroupChild)},
                              {10, this_method<uint32_t(uint32_t)>(ComponentGroupIsStarted)},
                              {11, this_method<uint32_t(uint32_t)>([this](GuestContext&, uint32_t) {
                                 log.push_back("slot 11");
                                 return 1u;
                               })},
                              {13, this_method<void(uint32_t)>([this](GuestContext&, uint32_t) {
                                 log.push_back("changed");
                                 walks_open.push_back(live_iterators());
                               })},
                              {14, this_method<void(uint32_t, float)>(UpdatePlayback)}}));
    ctx.write32(group + 144, interface_table("group"));
    // These methods are entered with the interface's address, so they subtract kPlaybackInterface
    // to get back to the group before reading its fields.
    ctx.write32(group + kPlaybackInterface,
                table({{3, this_method<uint32_t(uint32_t)>([](GuestContext& c, uint32_t self) {
                         return c.read32(self - kPlaybackInterface + kPlaybackPlaying);
                       })},
                       {8, this_method<uint32_t(uint32_t)>([](GuestContext& c, uint32_t self) {
                         return c.read32(self - kPlaybackInterface + kPlaybackFinished);
                       })}}));
  }
  uint32_t interface_table(const std::string& name) {
    // Slot 1 is what a failed Init calls on the group, seen in the logs as "group.op1". It notes
    // the live iterators just as the group's slot 13 does, so walks_open holds both kinds of
    // notice in order.
    return table({{1, this_method<void(uint32_t)>([this, name](GuestContext&, uint32_t) {
                    log.push_back(name + ".op1");
                    walks_open.push_back(live_iterators());
                  })},
                  {2, this_method<uint32_t(uint32_t)>([this, name](GuestContext&, uint32_t) { return make_string(name); })},
                  {3, this_method<uint32_t(uint32_t, uint32_t)>([this, name](GuestContext&, uint32_t, uint32_t n) {
                    return text_of(n) == name ? 1u : 0u;
                  })},
                  {7, this_method<uint32_t(uint32_t)>([this](GuestContext&, uint32_t) { return scene; })},
                  {10, this_method<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>(
                           [](GuestContext&, uint32_t, uint32_t, uint32_t, uint32_t) { return 2u; })}});
  }
  // A child: +0 its table, +4 its virtual-base table (the interface at +0x20);
  // +0x10 IsSettled, +0x18 Init's answer, +0x1c its own child count.
  uint32_t child(const std::string& name, uint32_t init = 1, uint32_t children_count = 0) {
    // Ends at +0x40, which leaves room for the interface pointer at +0x20. The fields at +0x10,
    // +0x18 and +0x1c are read by the table's lambdas at call time, so a test may change an answer
    // after the child is made.
    const uint32_t x = block(0x40);
    names[x] = name;
    ctx.write32(x + 0x18, init);
    ctx.write32(x + 0x1c, children_count);
    auto note = [this, name](const std::string& what) { log.push_back(name + "." + what); };
    ctx.write32(x, table({{0, this_method<uint32_t(uint32_t, uint32_t, uint32_t)>(
                                  [note](GuestContext& c, uint32_t self, uint32_t handle, uint32_t) {
                                    note("init");
                                    // Init uses up the reference behind its handle, if it was
                                    // given one, whatever answer it then returns.
                                    if (handle) c.write32(handle + 8, c.read32(handle + 8) - 1);
                                    return c.read32(self + 0x18);
                                  })},
                          {1, this_method<uint32_t(uint32_t)>([](GuestContext& c, uint32_t self) {
                             return c.read32(self + 0x10);
                           })},
                          {2, this_method<uint32_t(uint32_t)>([](GuestContext& c, uint32_t self) {
                             return c.read32(self + 0x1c);
                           })},
                          {6, this_method<uint32_t(uint32_t)>([this, note](GuestContext& c, uint32_t self) {
                             note("try");
                             // A child without an entry in settle gets an empty function from the
                             // map, which tests false, so it settles at the first try. On success
                             // +0x10 becomes 1, which slot 1 then reports.
                             const uint32_t ok = settle[self] ? settle[self]() : 1u;
                             if (ok) c.write32(self + 0x10, 1);
                             return ok;
                           })},
                          {8, this_method<uint32_t(uint32_t)>([note](GuestContext&, uint32_t) {
                             note("start");
                             return 0u;
                           })},
                          {9, this_method<uint32_t(uint32_t, uint32_t)>([note](GuestContext&, uint32_t, uint32_t v) {
                             note("stop " + std::to_string(v));
                             // The value a playback takes as its track length when this child is
                             // its first one.
                             return 0u;
                           })},
                          {11, this_method<double(uint32_t)>([](GuestContext&, uint32_t) { return 4.0; })}}));
    const uint32_t vb = block(12);
    // Again counted from +4: 4 + 0x1c = 0x20, the place of the interface.
    ctx.write32(vb + 8, 0x1c);
    ctx.write32(x + 4, vb);
    ctx.write32(x + 0x20, interface_table(name));
    // The scene hands out x + 0x20, and this entry lets the cast to the object type turn it back
    // into x, the address the group keeps in its list.
    casts[{x + 0x20, kObjectType}] = x;
    return x;
  }
  // A template group (ObjectGroupC layout) with library objects as members.
  uint32_t template_group(std::vector<uint32_t> members, std::vector<float> markers = {}) {
    const uint32_t t = block(104);
    // The reference count starts at 5, so one released reference shows as 4 and the count stays
    // clear of zero, where the object would be deleted.
    ctx.write32(t + 8, 5);
    make_list(t + kTemplateMembers);
    for (uint32_t m : members) append_element(t + kTemplateMembers, m);
    set_floats(t + kTemplatePosition, {1, 2, 3});
    make_list(t + kTemplateMarkers);
    for (float v : markers) {
      // The marker's float goes into the cell at +8. The cells are appended in the order given,
      // and the marker tests depend on that order because it decides which markers are neighbours.
      const uint32_t cell = block(20);
      tk::construct_cell(ctx, cell);
      ctx.write_f32(cell + 8, v);
      tk::append_cell(ctx, t + kTemplateMarkers, cell);
    }
    return t;
  }
  uint32_t library_object(const std::string& name, uint32_t made_child = 0) {
    const uint32_t o = block(32);
    ctx.write32(o + 8, 5);
    make_string(name, o + 20);
    // Without a made_child nothing is registered, and the scene's slot 7 answers 0 for this
    // object.
    if (made_child) made[o] = made_child;
    return o;
  }
  void set_floats(uint32_t at, std::initializer_list<float> v) {
    uint32_t i = 0;
    for (float f : v) ctx.write_f32(at + 4 * i++, f);
  }
  // An address nobody named gives "?", so an unexpected object shows up in the log comparison
  // without adding an entry to names.
  std::string name_of(uint32_t x) { return names.count(x) ? names[x] : "?"; }
  std::vector<uint32_t> kids() { return elements_of(group + kGroupChildren); }

  uint32_t scene = 0, group = 0;
  std::map<uint32_t, uint32_t> made;
  std::map<uint32_t, std::string> names;
  std::map<uint32_t, std::function<uint32_t()>> settle;
  std::vector<std::string> log;
  std::vector<size_t> walks_open;  // the iterators alive at each notice to the group
};

// The scene has no child for "b", so the walk ends there and "c" is not asked for. The child
// already made stays in the group.
TEST_F(GroupTest, InitMakesChildrenUntilOneFails) {
  const uint32_t a = child("a"), c = child("c");
  const uint32_t t = template_group({library_object("a", a), library_object("b"), library_object("c", c)});
  EXPECT_EQ(ComponentGroupInit(ctx, group, t, 0x99u), 0u);
  EXPECT_EQ(log, (std::vector<std::string>{"create a", "a.init", "create b", "group.op1"}));
  EXPECT_EQ(kids(), std::vector<uint32_t>{a});
  // The parent is stored even though this Init failed.
  EXPECT_EQ(ComponentGroupGetParent(ctx, group), 0x99u);
  // 5 - 1: the failed Init let go of the template it was given.
  EXPECT_EQ(ctx.read32(t + 8), 4u);

  log.clear();
  const uint32_t empty = template_group({});
  // With no members there is nothing that can fail, so Init succeeds and the group gets its change
  // notice. The child "a" from the earlier call stays, as the last check of this test shows: Init
  // adds to the list without clearing it.
  EXPECT_EQ(ComponentGroupInit(ctx, group, empty, 0u), 1u);
  EXPECT_EQ(log, std::vector<std::string>{"changed"});
  // The third of the template's position values 1, 2, 3, copied at 4 bytes each.
  EXPECT_EQ(ctx.read_f32(group + kGroupPosition + 8), 3.0f);

  // A child whose init fails goes back with the flag 0 and is not kept.
  log.clear();
  const uint32_t refused = child("refused", 0);
  EXPECT_EQ(ComponentGroupInit(ctx, group, template_group({library_object("r", refused)}), 0u), 0u);
  EXPECT_EQ(log, (std::vector<std::string>{"create r", "refused.init", "release refused 0", "group.op1"}));
  EXPECT_EQ(kids(), std::vector<uint32_t>{a});
}

// The group hears of its changed children, and of a failed Init, while the
// walk that made or removed them still has its iterator; adding walks
// nothing.
TEST_F(GroupTest, TheGroupIsToldBeforeItsWalkEnds) {
  const uint32_t a = child("a");
  ComponentGroupInit(ctx, group, template_group({library_object("a", a)}), 0u);
  ComponentGroupInit(ctx, group, template_group({library_object("b")}), 0u);
  ComponentGroupRemoveChild(ctx, group, a);
  ComponentGroupAddChild(ctx, group, a);
  // In call order: the successful Init, the failed one, the removal and the addition. The first
  // three notices arrive with one iterator open, the last with none.
  EXPECT_EQ(walks_open, (std::vector<size_t>{1, 1, 1, 0}));
  EXPECT_EQ(live_iterators(), 0u);
}

TEST_F(GroupTest, ChildrenAreAddedIndexedRemovedAndCounted) {
  const uint32_t x = child("x"), y = child("y"), z = child("z");
  // x goes in twice on purpose: the list accepts duplicates, and the removal below has to choose
  // between them.
  for (uint32_t k : {x, y, z, x}) ComponentGroupAddChild(ctx, group, k);
  EXPECT_EQ(ComponentGroupChild(ctx, group, 0u), x);
  EXPECT_EQ(ComponentGroupChild(ctx, group, 2u), z);
  // An index past the end gives 0 and raises no error, as the later count of one error confirms.
  EXPECT_EQ(ComponentGroupChild(ctx, group, 9u), 0u);
  EXPECT_EQ(ComponentGroupFindChild(ctx, group, make_string("y")), y);
  log.clear();
  ComponentGroupRemoveChild(ctx, group, x);
  // From x, y, z, x the removal takes the first x and leaves the second.
  EXPECT_EQ(kids(), (std::vector<uint32_t>{y, z, x}));
  EXPECT_EQ(log, (std::vector<std::string>{"release x 1", "changed"}));
  // An object that is not in the list is reported through errors; no exception or fatal stop is
  // involved, since the test carries on.
  ComponentGroupRemoveChild(ctx, group, child("stranger"));
  EXPECT_EQ(errors.size(), 1u);

  log.clear();
  ComponentGroupStartAll(ctx, group);
  ComponentGroupAddChild(ctx, group, child("late"));
  // The group counts as started once StartAll has run. A child added after that brings a call to
  // the group's own slot 11, following the change notice, and no direct "late.start".
  EXPECT_EQ(log, (std::vector<std::string>{"y.start", "z.start", "x.start", "changed", "slot 11"}));
  ComponentGroupStopAll(ctx, group);
  EXPECT_EQ(ComponentGroupIsStarted(ctx, group), 0u);
  // Stopping passes 0 to the children, in list order, so the child added last is the last one
  // heard.
  EXPECT_EQ(log.back(), "late.stop 0");
}

TEST_F(GroupTest, PercentagesAndSettling) {
  // A group without children counts as fully settled, which also avoids dividing by a count of
  // zero.
  EXPECT_EQ(ComponentGroupSettledPercent(ctx, group), 100);
  const uint32_t a = child("a"), b = child("b"), c = child("c", 1, 2);
  for (uint32_t k : {a, b, c}) ComponentGroupAddChild(ctx, group, k);
  ctx.write32(a + 0x10, 1);
  // Percentages are cut off, not rounded: 1 of 3 gives 33 and 2 of 3 gives 66, where rounding
  // would give 67.
  EXPECT_EQ(ComponentGroupSettledPercent(ctx, group), 33);
  ctx.write32(b + 0x10, 1);
  EXPECT_EQ(ComponentGroupSettledPercent(ctx, group), 66);
  // Of the three, c alone reports children of its own (2), so 1 of 3 gives 33.
  EXPECT_EQ(ComponentGroupNonEmptyChildPercent(ctx, group), 33);

  // [A, B]: A settles only once B has; two passes, no third.
  const uint32_t g2 = group;
  tk::clear_list(ctx, g2 + kGroupChildren);
  const uint32_t p = child("p"), q = child("q");
  // p succeeds only after q's slot 6 has written 1 to q + 0x10. Because p stands before q in the
  // list, its first try has to fail.
  settle[p] = [this, q] { return ctx.read32(q + 0x10); };
  for (uint32_t k : {p, q}) ComponentGroupAddChild(ctx, group, k);
  log.clear();
  ComponentGroupSettleChildren(ctx, group);
  // Pass one tries p (fails) and q (succeeds). Pass two tries p alone, as q already reports itself
  // settled. With nothing left unsettled there is no further try.
  EXPECT_EQ(log, (std::vector<std::string>{"p.try", "q.try", "p.try"}));
}

TEST_F(GroupTest, AcceptHandleAndTheOwnerTest) {
  const uint32_t o = library_object("o");
  // One reference left, so the release inside AcceptHandle brings the count to 0 and must delete
  // the object.
  ctx.write32(o + 8, 1);
  const uint32_t vb = block(8);
  // Leads to the part that holds the deleting method: 4 + 20 = 24, where the table with slot 0 is
  // planted.
  ctx.write32(vb + 4, 20);
  ctx.write32(o + 4, vb);
  bool deleted = false;
  ctx.write32(o + 24, table({{0, this_method<uint32_t(uint32_t, uint32_t)>([&](GuestContext&, uint32_t, uint32_t) {
                                deleted = true;
                                return 0u;
                              })}}));
  EXPECT_EQ(AcceptHandle(ctx, group, o), 1u);
  EXPECT_TRUE(deleted);
  // A null handle is accepted too, with nothing to release.
  EXPECT_EQ(AcceptHandle(ctx, group, 0u), 1u);
  // Captured by reference below, so that changing it changes what the scene's slot 18 answers.
  uint32_t answer = group;
  ctx.write32(scene, table({{18, this_method<uint32_t(uint32_t)>([&](GuestContext&, uint32_t) { return answer; })}}));
  EXPECT_EQ(MatchesOwnerQuery(ctx, group), 1u);
  // The comparison is by plain address: group + 144 lies in the same object but does not match
  // group.
  answer = group + 144;  // another interface of the same object
  EXPECT_EQ(MatchesOwnerQuery(ctx, group), 0u);
  scene = 0;  // outside any scene: no owner to ask
  EXPECT_EQ(MatchesOwnerQuery(ctx, group), 0u);
}

// ---- the playback component ----

class PlaybackTest : public GroupTest {
 protected:
  // Started, playing, over [start, end] of a track `length` long.
  void play(float start, float end, std::vector<float> markers = {}, float length = 10.0f) {
    const uint32_t timed = child("track");
    // child() enters the interface under the object type; this second entry makes the object
    // itself pass as a timed one, without which the playback would get no length.
    casts[{timed, kTimedType}] = timed;
    ASSERT_EQ(InitPlayback(ctx, group, template_group({library_object("t", timed)}, markers), 0u), 1u);
    EXPECT_EQ(ctx.read_f32(group + kPlaybackLength), 4.0f);  // the first child's slot 11
    // These writes have to follow Init, which sets the length from the first child and the end of
    // the range from that length.
    ctx.write_f32(group + kPlaybackLength, length);
    ctx.write_f32(group + kPlaybackRangeStart, start);
    ctx.write_f32(group + kPlaybackRangeEnd, end);
    ctx.write32(group + kGroupStarted, 1);
  }
  // Takes an offset within the group, not a guest address.
  float f(uint32_t at) { return ctx.read_f32(group + at); }
  // One collected cell, copied out of guest memory: the request it belongs to, the time until the
  // event, and the markers the event carries.
  struct Holder {
    uint32_t request;
    float delay;
    std::vector<float> markers;
  };
  std::vector<Holder> collect(float step, uint32_t kind) {
    const uint32_t request = block(8), out = make_list();
    // In these tests kind 0 collects the end of playback and kind 1 the markers passed.
    ctx.write32(request, kind);
    const uint32_t n = CollectTimedEvents(ctx, group, step, request, out);
    std::vector<Holder> got;
    // The list's end node is at out + 4. The walk starts from the pointer at out + 8, follows the
    // one at cell + 4, and stops on coming back to the end node, so an empty list gives no turns.
    for (uint32_t cell = ctx.read32(out + 8); cell != out + 4; cell = ctx.read32(cell + 4)) {
      Holder h{ctx.read32(cell + 8), ctx.read_f32(cell + 12), {}};
      const uint32_t event = ctx.read32(cell + 16);
      // The cell may carry no event object; its markers then stay empty.
      if (event != 0)
        for (uint32_t m : elements_of(event + 4)) h.markers.push_back(ctx.read_f32(m));
      EXPECT_EQ(h.request, request);
      got.push_back(h);
    }
    // Holds for every call in this class: the returned count must agree with the cells really
    // added, including when both are zero.
    EXPECT_EQ(n, got.size());
    return got;
  }
};

// The program's timed objects: a first child of a track-instance class
// (ComponentH here) gives a playback its length through its slot 11; a
// child of another class gives none.
TEST_F(PlaybackTest, ATrackInstanceIsWhatAPlaybackTakesItsLengthFrom) {
  // Undoes the fixture's replacement by taking the default member value, so the cast below is
  // tried against the program's own types.
  component_group_types.timed_objects = ComponentGroupTypes{}.timed_objects;
  const uint32_t other = child("value");
  casts[{other, kTimedType}] = other;  // a timed object of the fixture's own, not of the program's
  ASSERT_EQ(InitPlayback(ctx, group, template_group({library_object("v", other)}, {}), 0u), 1u);
  EXPECT_EQ(f(kPlaybackLength), 0.0f);
  // The first child now a track instance.
  const uint32_t instance = child("track");
  casts[{instance, kStaticDescriptors[24].type}] = instance;
  // Init appends, so without an empty list "value" would remain the first child and the length
  // would again be 0.
  make_list(group + kGroupChildren);  // the group's children forgotten
  ASSERT_EQ(InitPlayback(ctx, group, template_group({library_object("t", instance)}, {}), 0u), 1u);
  EXPECT_EQ(f(kPlaybackLength), 4.0f);
  // Init also sets the end of the range to the length found, so a fresh playback covers the whole
  // track.
  EXPECT_EQ(f(kPlaybackRangeEnd), 4.0f);
}

TEST_F(PlaybackTest, UpdatesRunToTheEndOfTheRange) {
  play(0, 2);
  // Four steps of 0.5 at speed 1 come to 2.0, exactly the end of the range.
  for (int i = 0; i < 4; ++i) UpdatePlayback(ctx, group, 0.5f);
  EXPECT_EQ(f(kPlaybackTime), 2.0f);
  EXPECT_EQ(ctx.read32(group + kPlaybackFinished), 1u);
  EXPECT_EQ(PlaybackGetTrackTime(ctx, group), 2.0f);
  EXPECT_EQ(PlaybackIsFinished(ctx, group), 1u);
  // Reaching the end sets the finished flag but does not clear the playing one; the two are
  // independent.
  EXPECT_EQ(PlaybackIsPlaying(ctx, group), 1u);
  PlaybackRewind(ctx, group);
  EXPECT_EQ(ctx.read32(group + kPlaybackFinished), 0u);
  EXPECT_EQ(f(kPlaybackTrackTime), 0.0f);
  PlaybackPause(ctx, group);
  // Paused, the step of 1.0 leaves the time at the 0 set by the rewind.
  UpdatePlayback(ctx, group, 1.0f);
  EXPECT_EQ(f(kPlaybackTime), 0.0f);
  PlaybackSetRangeStart(ctx, group, -1.0f);
  // The range is held within the track: -1 becomes 0 here, and below 11 becomes 10, the length
  // that play() wrote.
  EXPECT_EQ(f(kPlaybackRangeStart), 0.0f);
  PlaybackSetRangeEnd(ctx, group, 11.0f);
  EXPECT_EQ(f(kPlaybackRangeEnd), 10.0f);
  PlaybackSetRangeStart(ctx, group, 12.0f);
  // The start no longer lies before the end at 10, so end minus start is not positive and the
  // least cycle length is returned in its place. That keeps the cycle length above zero.
  EXPECT_EQ(GetCycleLength(ctx, group), kMinCycleLength);
  // No cycle at all: the refresh ends the playback where it starts.
  PlaybackSetRangeStart(ctx, group, 0.0f);
  PlaybackPlay(ctx, group);
  UpdatePlayback(ctx, group, 1.0f);
  // Makes sure the playback is still running, so that the finished flag seen next comes from
  // setting the repeat count.
  ASSERT_EQ(ctx.read32(group + kPlaybackFinished), 0u);
  PlaybackSetRepeatCount(ctx, group, 0);
  EXPECT_EQ(f(kPlaybackTime), 0.0f);
  EXPECT_EQ(ctx.read32(group + kPlaybackFinished), 1u);
}

// A refused Init leaves the playback as it was and lets its argument go; a
// successful one keeps the template's reference and lets the old one go.
TEST_F(PlaybackTest, InitKeepsOneReferenceToItsTemplate) {
  const uint32_t timed = child("track");
  casts[{timed, kTimedType}] = timed;
  const uint32_t first = template_group({library_object("t", timed)});
  ASSERT_EQ(InitPlayback(ctx, group, first, 0u), 1u);
  EXPECT_EQ(ctx.read32(group + kPlaybackGroup), first);
  EXPECT_EQ(ctx.read32(first + 8), 5u);  // the caller's reference, now the playback's
  // A value that differs from the default: it must survive the refused Init and be reset to 1 by
  // the successful one.
  ctx.write_f32(group + kPlaybackSpeed, 3.0f);
  const uint32_t refused = template_group({library_object("none")});
  EXPECT_EQ(InitPlayback(ctx, group, refused, 0u), 0u);
  EXPECT_EQ(ctx.read32(group + kPlaybackGroup), first);
  EXPECT_EQ(f(kPlaybackSpeed), 3.0f);
  // Here the template was not kept, so its reference was let go: 5 - 1 = 4.
  EXPECT_EQ(ctx.read32(refused + 8), 4u);
  make_list(group + kGroupChildren);  // the group's children forgotten
  const uint32_t second = template_group({library_object("t2", timed)});
  ASSERT_EQ(InitPlayback(ctx, group, second, 0u), 1u);
  EXPECT_EQ(ctx.read32(group + kPlaybackGroup), second);
  // The replaced template loses the reference the playback held, while the new one stays at 5
  // because its reference passes to the playback.
  EXPECT_EQ(ctx.read32(first + 8), 4u);
  EXPECT_EQ(ctx.read32(second + 8), 5u);
  EXPECT_EQ(f(kPlaybackSpeed), 1.0f);
}

TEST_F(PlaybackTest, TrackTimeByDirection) {
  // The cycle is 2 long. Forwards, 3 gives 1, but 4 gives 2: an exact multiple is the end of a
  // cycle, not the start of the next. Reversed, 0.5 gives 2 - 0.5 = 1.5. With ping-pong the second
  // cycle runs back, so 2.5 gives 1.5, and the third runs forwards, so 4.5 gives 0.5. A reverse
  // value of 2 acts like 1 without ping-pong, but with it the first cycle runs forwards.
  play(0, 2);
  ctx.write_f32(group + kPlaybackTime, 1.0f);
  struct Case {
    uint32_t reverse, ping_pong;
    float t, expected;
  } cases[] = {{0, 0, 3.0f, 1.0f}, {0, 0, 4.0f, 2.0f}, {1, 0, 3.0f, 1.0f}, {1, 0, 0.5f, 1.5f},
               {0, 1, 2.5f, 1.5f}, {0, 1, 4.5f, 0.5f}, {2, 0, 0.5f, 1.5f}, {2, 1, 0.5f, 0.5f}};
  for (const Case& c : cases) {
    ctx.write32(group + kPlaybackReverse, c.reverse);
    ctx.write32(group + kPlaybackPingPong, c.ping_pong);
    EXPECT_EQ(MapToTrackTime(ctx, group, c.t), c.expected) << c.t << " " << c.reverse << c.ping_pong;
  }
}

TEST_F(PlaybackTest, TheEndOfPlaybackIsAnEventWhenTheStepReachesIt) {
  play(0, 10);
  ctx.write_f32(group + kPlaybackTime, 8.0f);
  // 8 + 1 = 9 stops short of the end at 10, so there is no event.
  EXPECT_TRUE(collect(1.0f, 0).empty());
  // The base class's collection is still called, even when the playback itself adds nothing.
  EXPECT_EQ(log.back(), "base collect");
  // 8 + 2 = 10 touches the end exactly, and that is enough.
  auto got = collect(2.0f, 0);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].delay, 2.0f);
  ctx.write_f32(group + kPlaybackSpeed, 2.0f);
  got = collect(1.0f, 0);
  ASSERT_EQ(got.size(), 1u);
  // The delay is measured in the step's time, not in track time: 2 units remain and at speed 2
  // they take 1.
  EXPECT_EQ(got[0].delay, 1.0f);
  ctx.write32(group + kPlaybackFinished, 1);
  // Once finished, a playback yields neither kind of event, however long the step.
  EXPECT_TRUE(collect(5.0f, 0).empty());
  EXPECT_TRUE(collect(5.0f, 1).empty());
}

// A moving step covers the times after its start up to and including its end. So a marker at 0 is
// not reported when starting from 0, while the one met exactly at the end of the step is.
// Neighbours with equal times share an event; order in the list decides this, and the events are
// not sorted by delay.
TEST_F(PlaybackTest, MarkersCrossedByTheStep) {
  struct Case {
    const char* name;
    std::vector<float> markers;
    float time, step, speed;
    uint32_t repeat;
    // Delays count from the current time. From 3, a step of 18 runs to 21 and meets markers 1 and
    // 4 at 4, 11, 14 and 21, giving 1, 8, 11 and 18. From 8 with two cycles, marker 1 comes at 11,
    // giving 3. From -15 a step of 20 ends at 5, so marker 1 comes after 16 and marker 6 is not
    // reached.
    std::vector<std::pair<float, std::vector<float>>> events;  // delay, markers
  } cases[] = {
      {"equal neighbours form one event", {0, 2, 2, 6}, 0, 5, 1, 1, {{2.0f, {2, 2}}}},
      {"apart they are two", {2, 3, 2}, 0, 5, 1, 1, {{2.0f, {2}}, {3.0f, {3}}, {2.0f, {2}}}},
      {"two runs", {2, 4}, 0, 5, 1, 1, {{2.0f, {2}}, {4.0f, {4}}}},
      {"standing still on a marker", {2}, 2, 1, 0, 1, {{0.0f, {2}}}},
      {"standing still at the start", {0}, 0, 1, 0, 1, {}},
      {"a later cycle: its true delay", {1}, 8, 5, 1, 2, {{3.0f, {1}}}},
      {"every cycle the step covers", {1, 4}, 3, 18, 1, 3, {{1.0f, {4}}, {8.0f, {1}}, {11.0f, {4}}, {18.0f, {1}}}},
      // Left before the track by a negative speed: the markers passed on the
      // way past zero, with the time it takes to reach them.
      {"from just before the track", {1, 6}, -2, 5, 1, 1, {{3.0f, {1}}}},
      {"from cycles before the track", {1, 6}, -15, 20, 1, 1, {{16.0f, {1}}}},
      {"before the track all the step", {1}, -15, 5, 1, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Comes before the three writes below because a successful Init puts the speed back to 1,
    // which would undo the case's own value.
    play(0, 10, c.markers);
    ctx.write_f32(group + kPlaybackTime, c.time);
    ctx.write_f32(group + kPlaybackSpeed, c.speed);
    ctx.write32(group + kPlaybackRepeat, c.repeat);
    const auto got = collect(c.step, 1);
    ASSERT_EQ(got.size(), c.events.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].delay, c.events[i].first) << i;
      EXPECT_EQ(got[i].markers, c.events[i].second) << i;
    }
  }
  // Playing without a template: no markers, and no read of a missing one.
  play(0, 10, {2});
  ctx.write32(group + kPlaybackGroup, 0);
  EXPECT_TRUE(collect(5.0f, 1).empty());
}

// Without memory no holder is added, and none is counted.
TEST_F(PlaybackTest, NoMemoryAddsAndCountsNoHolder) {
  play(0, 10, {2});
  const uint32_t real_new = ctx.read32(kOperatorNewSlot);
  uint32_t no_memory = 0;
  // Guest code that allocates through the slot now gets 0, as it would with memory used up.
  fake_code(&no_memory).returns(0);
  plant32(kOperatorNewSlot, no_memory);
  // Two paths are tried: from 8 a step of 2 reaches the end of the range, and from 0 a step of 5
  // passes the marker at 2. With memory, both would add a holder. collect() also checks that the
  // returned count is zero.
  ctx.write_f32(group + kPlaybackTime, 8.0f);
  EXPECT_TRUE(collect(2.0f, 0).empty());
  ctx.write_f32(group + kPlaybackTime, 0.0f);
  EXPECT_TRUE(collect(5.0f, 1).empty());
  // The checks above are EXPECT, which do not return early, so the real allocator is put back even
  // when one of them fails.
  plant32(kOperatorNewSlot, real_new);
}

TEST_F(PlaybackTest, AStepCoversABoundedNumberOfCycles) {
  // Start and end are equal, so kMinCycleLength is used as the cycle, and the marker at 0.0005
  // falls inside it.
  play(0, 0, {0.0005f});  // the least cycle, repeated without end
  ctx.write32(group + kPlaybackRepeat, 0xffffffffu);
  const auto got = collect(1.0e6f, 1);
  // The step and the repeat count would allow far more cycles than this; the limit keeps one call
  // from building an enormous list.
  ASSERT_EQ(got.size(), kMaxCyclesPerStep);
  // One event per cycle, from the first on, each a cycle after the last.
  for (size_t c : {size_t{0}, size_t{1}, got.size() - 1})
    EXPECT_FLOAT_EQ(got[c].delay, static_cast<float>(c) * kMinCycleLength + 0.0005f) << c;
}

TEST_F(PlaybackTest, MarkersAreVisitedUntilTheVisitorStops) {
  play(0, 10, {1, 2, 3});
  std::vector<float> seen;
  const uint32_t visitor = block(8);
  // The visitor's slot 1 gets the address of the marker, not its value, and answers nonzero to go
  // on or 0 to stop. This one stops at the second marker.
  ctx.write32(visitor, table({{1, this_method<uint32_t(uint32_t, uint32_t, uint32_t)>(
                                      [&](GuestContext& c, uint32_t, uint32_t, uint32_t marker) {
                                        seen.push_back(c.read_f32(marker));
                                        return seen.size() < 2 ? 1u : 0u;
                                      })}}));
  // 0 tells that the visitor stopped the walk. A walk that runs to its end gives 1, and so does
  // one with no markers at all.
  EXPECT_EQ(PlaybackForEachMarker(ctx, group, visitor), 0u);
  EXPECT_EQ(seen, (std::vector<float>{1, 2}));
  seen.clear();
  play(0, 10);  // a template without markers
  EXPECT_EQ(PlaybackForEachMarker(ctx, group, visitor), 1u);
  EXPECT_TRUE(seen.empty());
  // Plants the interface's name where the lookup expects it; the query uses a separate string, so
  // a match rests on the text.
  make_string("PlaybackControl", kInterfaceNameA);
  EXPECT_EQ(PlaybackFindInterface(ctx, group, make_string("PlaybackControl")), group + kPlaybackInterface);
}

// ---- the wide component's created objects ----

class WideTest : public GroupTest {
 protected:
  WideTest() {
    // Both wide and root follow the children's layout, with the interface at +0x20 reached through
    // the pointer at +4. The scene's slot 8 can thus name them by subtracting 0x20, just as it
    // does for a child.
    wide = block(200);
    names[wide] = "wide";
    make_list(wide + kWideCreatedObjects);
    const uint32_t vb = block(12);
    ctx.write32(vb + 8, 0x1c);
    ctx.write32(wide + 4, vb);
    ctx.write32(wide + 0x20, interface_table("wide"));
    root = block(0x24);
    names[root] = "root";
    const uint32_t root_vb = block(12);
    ctx.write32(root_vb + 8, 0x1c);
    ctx.write32(root + 4, root_vb);
    ctx.write32(root + 0x20, interface_table("root"));
    ctx.write32(root, table({{9, this_method<void(uint32_t, uint32_t)>([this](GuestContext&, uint32_t, uint32_t v) {
                               log.push_back("root.broadcast " + std::to_string(v));
                             })},
                             {13, this_method<void(uint32_t, uint32_t)>([this](GuestContext& c, uint32_t, uint32_t m) {
                                // What the component's own matrix holds when the root is told.
                                log.push_back("root.set " + std::to_string(c.read32(m)) + ", own " +
                                              std::to_string(c.read32(wide + kWideTransform)));
                              })}}));
    // The parent for created objects that are added with a parent of 0, and the node that updates
    // and transforms are passed on to.
    ctx.write32(wide + kWideDefaultParent, root);
    stand_in(RemoveAllChildren, [this](GuestContext&, uint32_t) { log.push_back("base release"); });
  }
  // A created object that records its init's parent and its slots.
  uint32_t created_object(const std::string& name) {
    const uint32_t x = child(name);
    // Entries are 4 bytes wide, so +0 is slot 0, +44 slot 11 and +56 slot 14. The new slot 0 logs
    // the parent as well, which the one from child() leaves out.
    const uint32_t t = ctx.read32(x);
    ctx.write32(t + 0, this_method<uint32_t(uint32_t, uint32_t, uint32_t)>(
                           [this, name](GuestContext& c, uint32_t, uint32_t handle, uint32_t parent) {
                             log.push_back(name + ".init under " + name_of(parent));
                             if (handle) c.write32(handle + 8, c.read32(handle + 8) - 1);
                             return 1u;
                           }));
    ctx.write32(t + 44, this_method<uint32_t(uint32_t)>([this, name](GuestContext&, uint32_t) {
                  log.push_back(name + ".slot 11");
                  return 0u;
                }));
    ctx.write32(t + 56, this_method<void(uint32_t, uint32_t)>([this, name](GuestContext&, uint32_t, uint32_t v) {
                  log.push_back(name + ".update " + std::to_string(v));
                }));
    return x;
  }
  // A nonzero start asks for the object's slot 11 after its init; a parent of 0 means the default
  // one.
  uint32_t add(const std::string& name, uint32_t start = 0, uint32_t parent = 0) {
    const uint32_t x = created_object(name);
    return AddCreatedObject(ctx, wide, library_object(name, x), start, parent);
  }
  uint32_t wide = 0, root = 0;
};

TEST_F(WideTest, CreatedObjectsComeAndGo) {
  const uint32_t x = add("x"), y = add("y", 1, group), z = add("z");
  // Of the three, y alone was added with start 1 and a parent of its own, so it has a "slot 11"
  // entry and the others are put under root.
  EXPECT_EQ(log, (std::vector<std::string>{"create x", "x.init under root", "create y", "y.init under group",
                                           "y.slot 11", "create z", "z.init under root"}));
  EXPECT_EQ(GetCreatedObjectCount(ctx, wide), 3u);
  EXPECT_EQ(GetCreatedObject(ctx, wide, 0u), x);
  EXPECT_EQ(GetCreatedObject(ctx, wide, 2u), z);
  EXPECT_EQ(GetCreatedObject(ctx, wide, 3u), 0u);
  EXPECT_EQ(FindCreatedObject(ctx, wide, make_string("y")), y);
  // Each object's interface answers 2 from slot 10: 3 * 2 = 6.
  EXPECT_EQ(SumCreatedObjectQueries(ctx, wide, 0u, 0u, 0u), 6u);

  log.clear();
  RemoveCreatedObject(ctx, wide, y);
  EXPECT_EQ(log, std::vector<std::string>{"release y 1"});
  EXPECT_EQ(ctx.read32(wide + kWideListChanged), 1u);
  // y has already gone, so this second removal reports an error.
  RemoveCreatedObject(ctx, wide, y);
  EXPECT_EQ(errors.size(), 1u);

  log.clear();
  ctx.write32(wide + kWideListChanged, 0);
  UpdateCreatedObjects(ctx, wide, 7u);
  EXPECT_EQ(log, (std::vector<std::string>{"x.update 7", "z.update 7", "root.broadcast 7"}));
  log.clear();
  RemoveAllCreatedObjects(ctx, wide);
  // Emptying works from the newest object back to the oldest.
  EXPECT_EQ(log, (std::vector<std::string>{"release z 1", "release x 1"}));
  log.clear();
  // With an empty list, the root hears of an update only while the change flag is set. Emptying
  // the list set it and the update with 8 uses it up, so the one with 9 reaches nobody.
  UpdateCreatedObjects(ctx, wide, 8u);
  UpdateCreatedObjects(ctx, wide, 9u);
  EXPECT_EQ(log, std::vector<std::string>{"root.broadcast 8"});

  // Emptied again, the list still reports a change and sums to nothing.
  ctx.write32(wide + kWideListChanged, 0);
  RemoveAllCreatedObjects(ctx, wide);
  EXPECT_EQ(ctx.read32(wide + kWideListChanged), 1u);
  EXPECT_EQ(SumCreatedObjectQueries(ctx, wide, 0u, 0u, 0u), 0u);
  // Of two that match, the search finds the older.
  const uint32_t older = add("twin");
  add("twin");
  EXPECT_EQ(FindCreatedObject(ctx, wide, make_string("twin")), older);
}

// Nothing made, or an object whose init fails (given back with the flag 0):
// no object, and the list stays as it was.
TEST_F(WideTest, AnObjectThatIsNotMadeOrRefusesItsInitIsNotKept) {
  const uint32_t kept = add("kept");
  log.clear();
  // The start argument is 1 in both failing calls, yet no slot 11 is logged: starting comes only
  // after a successful init.
  EXPECT_EQ(AddCreatedObject(ctx, wide, library_object("none"), 1u, 0u), 0u);
  EXPECT_EQ(log, std::vector<std::string>{"create none"});
  log.clear();
  const uint32_t refused = child("refused", 0);
  EXPECT_EQ(AddCreatedObject(ctx, wide, library_object("r", refused), 1u, 0u), 0u);
  // A release with 0 marks an object that was never kept; those removed from the list go back with
  // 1.
  EXPECT_EQ(log, (std::vector<std::string>{"create r", "refused.init", "release refused 0"}));
  EXPECT_EQ(elements_of(wide + kWideCreatedObjects), std::vector<uint32_t>{kept});
}

// Each object in turn is told of the change (slot 13) and asked whether it
// runs (slot 10); only one that runs is started again (slot 11).
TEST_F(WideTest, RefreshTellsEachObjectAndRestartsTheRunningOnes) {
  for (const auto& [name, running] : {std::pair{"x", 1u}, {"y", 0u}}) {
    const uint32_t table_at = ctx.read32(add(name));
    // The lambdas run after this loop has ended, so they hold copies of the name and the answer.
    // +52 is slot 13 and, below, +40 is slot 10.
    ctx.write32(table_at + 52, this_method<void(uint32_t)>([this, name = std::string(name)](GuestContext&, uint32_t) {
                  log.push_back(name + ".slot 13");
                }));
    ctx.write32(table_at + 40, this_method<uint32_t(uint32_t)>(
                                   [this, name = std::string(name), running = running](GuestContext&, uint32_t) {
                                     log.push_back(name + ".slot 10");
                                     return running;
                                   }));
  }
  log.clear();
  RefreshCreatedObjects(ctx, wide);
  EXPECT_EQ(log, (std::vector<std::string>{"x.slot 13", "x.slot 10", "x.slot 11", "y.slot 13", "y.slot 10"}));
}

// The component interface's type, read from the group class's type records:
// its locator, hierarchy and first base, each case one record laid otherwise.
TEST_F(GroupTest, TheComponentInterfaceTypeIsTheGroupClassPrimaryBase) {
  const uint32_t group_type = kStaticDescriptors[17].type, records = block(0x100);
  const uint32_t locator = records, hierarchy = records + 0x20, bases = records + 0x40, own = records + 0x60,
                 first = records + 0x80, interface_type = records + 0xc0;
  const auto lay = [&] {
    // The locator's address sits in the word just before the method table, the usual place in the
    // Visual C++ type records.
    plant32(kComponentATable - 4, locator);
    plant_dwords(locator, {0, 0, 0, group_type, hierarchy});
    plant_dwords(hierarchy, {0, 0, 3, bases});
    // The array starts with the class itself, followed by its first base. That second entry
    // supplies the answer.
    plant_dwords(bases, {own, first, own});
    // After the type come the number of contained bases, the member displacement and 0xffffffff,
    // which marks a base that is not virtual.
    plant_dwords(own, {group_type, 2, 0, 0xffffffffu, 0, 0});
    plant_dwords(first, {interface_type, 0, 0, 0xffffffffu, 0, 0});
  };
  // Decides which addresses may be followed; null is refused, and so is anything from 0x60000000
  // up.
  const auto in_image = [](uint32_t address) { return address != 0 && address < 0x60000000u; };
  lay();
  // Cleared first, so that the value checked below can only come from the call.
  component_group_types.component_object = 0;
  FindComponentGroupTypes(ctx, in_image);
  EXPECT_EQ(component_group_types.component_object, interface_type);
  // An executable without the group's table has no library: nothing is read.
  component_group_types.component_object = 7;
  FindComponentGroupTypes(ctx, [](uint32_t) { return false; });
  EXPECT_EQ(component_group_types.component_object, 7u);

  // Each entry spoils one word and names the text expected in the failure. Offset 12 in first
  // turns it into a virtual base, and offset 8 moves it 80 bytes away from the object's start;
  // both are refused with the same message as a repeated group type.
  const std::vector<std::pair<std::function<void()>, std::string>> otherwise = {
      {[&] { plant32(kComponentATable - 4, 0); }, "locator at 0x00000000, outside"},
      {[&] { plant32(locator + 4, 84); }, "not at the object's start"},
      {[&] { plant32(locator + 12, interface_type); }, "not the group class's"},
      {[&] { plant32(hierarchy + 8, 1); }, "a hierarchy of 1 classes"},
      {[&] { plant32(hierarchy + 8, 100000); }, "a hierarchy of 100000 classes"},
      {[&] { plant32(own, interface_type); }, "another class before its bases"},
      {[&] { plant32(first, group_type); }, "no primary base at the object's start"},
      {[&] { plant32(first + 12, 4); }, "no primary base at the object's start"},
      {[&] { plant32(first + 8, 80); }, "no primary base at the object's start"},
  };
  for (const auto& [change, text] : otherwise) {
    // Every case starts from correct records, so the changes do not add up from one case to the
    // next.
    lay();
    change();
    EXPECT_FATAL(FindComponentGroupTypes(ctx, in_image), text);
  }
}

TEST_F(WideTest, ReleasingChildrenGivesBackTheRootAndForgetsIt) {
  add("old");
  add("new");
  log.clear();
  ctx.write32(wide + kWideListChanged, 0);
  ReleaseWideChildren(ctx, wide);
  // Created objects go first, newest to oldest, then the root, and the base class's own release
  // comes last.
  EXPECT_EQ(log, (std::vector<std::string>{"release new 1", "release old 1", "release root 1", "base release"}));
  EXPECT_EQ(ctx.read32(wide + kWideDefaultParent), 0u);
  // Removing all created objects by itself leaves this flag at 1; after this release it is 0.
  EXPECT_EQ(ctx.read32(wide + kWideListChanged), 0u);
  // With no root node the forwarders do nothing.
  log.clear();
  // Set on purpose: with a root node this flag would cause a broadcast even for an empty list, so
  // the silence is due to the missing root.
  ctx.write32(wide + kWideListChanged, 1);
  UpdateCreatedObjects(ctx, wide, 1u);
  EXPECT_EQ(FindTreeNode(ctx, wide, 0u), 0u);
  EXPECT_TRUE(log.empty());
  // Released again with no root node, the owner is still told, of null.
  names[0u - 0x20u] = "null";
  ReleaseWideChildren(ctx, wide);
  EXPECT_EQ(log, (std::vector<std::string>{"release null 1", "base release"}));
}

TEST_F(WideTest, ParametersTransformAndInterface) {
  SetParameterVector(ctx, wide, 1.0f, 2.0f, 3.0f);
  const uint32_t v = block(12);
  // The result goes to the caller's buffer, whose address is also returned.
  EXPECT_EQ(GetParameterVector(ctx, wide, v), v);
  EXPECT_EQ(ctx.read_f32(v), 1.0f);
  EXPECT_EQ(ctx.read_f32(v + 4), 2.0f);
  EXPECT_EQ(ctx.read_f32(v + 8), 3.0f);
  SetParameterValue(ctx, wide, 0x1234u);
  EXPECT_EQ(GetParameterValue(ctx, wide), 0x1234u);
  const uint32_t m = block(64), got = block(64);
  for (uint32_t i = 0; i < 16; ++i) ctx.write32(m + 4 * i, 100 + i);
  WideSetTransform(ctx, wide, m);
  // The root gets the new matrix before the component stores its own copy, so the own one still
  // reads 0 at that moment.
  EXPECT_EQ(log, std::vector<std::string>{"root.set 100, own 0"});
  EXPECT_EQ(GetTransform(ctx, wide + kWideTransformPart, got), got);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ctx.read32(got + 4 * i), 100 + i) << i;
  make_string("scales", kInterfaceNameB);
  // The component answers for this name itself; any other is passed on, and the answer 0x77 comes
  // back as it is.
  EXPECT_EQ(WideFindInterface(ctx, wide, make_string("scales")), wide + kWideX);
  stand_in(QueryByName, [](GuestContext&, uint32_t, uint32_t) { return 0x77u; });
  EXPECT_EQ(WideFindInterface(ctx, wide, make_string("other")), 0x77u);
}

TEST_F(WideTest, DeletingTheWideComponentEmptiesItsListFirst) {
  add("x");
  std::vector<std::string> order;
  std::vector<uint32_t> freed;
  // The list goes through its own class's destructor, which puts its table
  // back before it empties it.
  stand_in(DestroyComponentDPart, [&](GuestContext& c, uint32_t at) {
    order.push_back("wide list " + std::to_string(at - wide));
    toolkit::clear_list(c, at);
    toolkit::destroy_list(c, at);
  });
  stand_in(DestroyComponentPartA, [&](GuestContext&, uint32_t at) { order.push_back("x part " + std::to_string(at - wide)); });
  stand_in(DestroyComponentPartC, [&](GuestContext& c, uint32_t at) {
    order.push_back("base part " + std::to_string(at - wide) + " list " +
                    std::to_string(elements_of(wide + kWideCreatedObjects).size()));
    (void)c;
  });
  stand_in(DoNothing, [&](GuestContext&, uint32_t) { order.push_back("nothing"); });
  stand_in(OperatorDelete, [&](GuestContext&, uint32_t b) { freed.push_back(b); });
  // Entered at the wide + kWideX part, but returns the start of the whole block. With flags 0 the
  // parts are destroyed and the memory is kept.
  EXPECT_EQ(DeleteComponentWide(ctx, wide + kWideX, 0u), wide);
  // The created-object list at 136 goes before the base part, which accordingly counts 0 elements.
  EXPECT_EQ(order, (std::vector<std::string>{"wide list 136", "x part 8", "base part 120 list 0", "nothing"}));
  EXPECT_TRUE(freed.empty());
  EXPECT_EQ(DeleteComponentWide(ctx, wide + kWideX, 1u), wide);
  EXPECT_EQ(freed, std::vector<uint32_t>{wide});
  // The interfaces' deleting destructors free only with bit 0 of the flags,
  // the whole block either way: ComponentInterfaceB is entered at its
  // ComponentInterfaceA part, 8 bytes into it.
  const uint32_t b = block(12);
  for (uint32_t flags : {0u, 2u, 1u, 3u}) {
    SCOPED_TRACE(flags);
    freed.clear();
    EXPECT_EQ(DeleteComponentInterfaceB(ctx, b + 8, flags), b);
    EXPECT_EQ(ctx.read32(b + 8), kInterfaceRootTable);
    EXPECT_EQ(DeleteComponentXInterface(ctx, 0x6000u, flags), 0x6000u);
    // 2 has bit 0 clear and frees nothing, while 3 has it set and frees as 1 does. The first
    // address freed is b, not the b + 8 passed in.
    EXPECT_EQ(freed, flags & 1 ? (std::vector<uint32_t>{b, 0x6000u}) : std::vector<uint32_t>{});
  }
}

}  // namespace
}  // namespace game::exe::test
