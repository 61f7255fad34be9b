/*
 * Runs the guest functions that build, fill, draw and delete a scene view, with fakes planted in
 * guest memory for the library objects, engine slots and runtime imports they call. The fixture's
 * constructor plants those fakes, and a test then usually goes through construct(), add_element()
 * and process() before it draws, sends a notification or deletes the view. Fakes made by logged()
 * append their names to one shared log, so a test clears the log and compares it after a call to
 * check the order of calls. Fakes kept in members can be given another answer halfway through a
 * test to force a failure path. The second fixture builds on the first and replaces file reading
 * with tables held in memory.
 */
#include "exe/objects/scene_view.h"

#include <array>
#include <bit>

#include "crt/crt.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/objects/callbacks.h"
#include "exe/objects/engine_slots_decl.h"
#include "exe/objects/file_image.h"
#include "exe/objects/lists.h"
#include "exe/objects/maths.h"
#include "exe/objects/startup.h"
#include "exe/screens/ingame_controls.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/crt_entries.h"
#include "objects_test.h"

namespace game::exe::test {
namespace {

using namespace recomp;

constexpr uint32_t kSceneView = 0x08500000u;
constexpr uint32_t kViewRoot = 0x08510000u, kViewedScene = 0x08511000u, kCamera = 0x08512000u;
constexpr uint32_t kViewedInstance = 0x08513000u, kBound = 0x08514000u, kInterface = 0x08515000u;
constexpr uint32_t kPlaced = 0x08516000u;

// Recording fakes behind every library object and engine slot the view uses;
// `log` holds the calls that matter for their order.
class SceneViewTest : public ObjectsTest {
 protected:
  SceneViewTest() {
    for (auto [slot, name] : {std::pair{kStrtokSlot, "strtok"}, {kAtoiSlot, "atoi"}, {kStrncmpSlot, "strncmp"},
                              {kItoaSlot, "_itoa"}})
      plant32(slot, plant_import(std::string("msvcrt.dll!") + name, crt_function("msvcrt.dll", name)));
    // Answers the object itself for a cast, which fits the start-of-object layout the two checks
    // demand. With source_casts false a cast to kSubjectType gives 0, as for a source of another
    // class; the flag is read at each call, so a test can flip it late.
    uint32_t cast = 0;
    fake_code(&cast).does([this](GuestContext& c) {
      EXPECT_EQ(c.read32(c.esp + 8), 0u);  // a pointer cast from the object's start
      EXPECT_EQ(c.read32(c.esp + 20), 0u);
      const uint32_t object = c.read32(c.esp + 4), target = c.read32(c.esp + 16);
      c.eax = (target == kSubjectType && !source_casts) ? 0 : object;
    });
    plant32(kDynamicCastSlot, cast);

    // These slots pop no argument bytes, so their caller clears the stack. Each fake is also kept
    // in engine_ under its logged name, which lets a test read its arguments later.
    for (auto [slot, name] : {std::pair{kSetFogColourSlot, "fog"}, {kSetRenderTargetSlot, "target"},
                              {kResetObjectListsSlot, "reset"}, {kBeginFrameSlot, "begin"},
                              {kDrawObjectListSlot, "draw"}, {kDrawSortedObjectsSlot, "sorted"},
                              {kFlushPolygonsSlot, "flush"}, {kEndFrameSlot, "end"}})
      plant32(slot, logged(name, 0, 0, &engine_[name]));

    // The root hands out the scene; the scene makes the camera and instance.
    object(kViewRoot, {{7, logged("root.scene", 4, kViewedScene)}, {8, logged("root.release", 4, 0)}});
    // The number after each name is how many argument bytes the fake removes, so it must match
    // what the caller pushed: 12 stands for three dwords. A wrong number would shift the stack for
    // the code that runs after the call.
    object(kViewedScene, {{6, logged("scene.camera", 12, kCamera)},
                    {10, logged("scene.instance", 4, 0, &make_instance_)},
                    {11, logged("scene.remove", 4, 0)},
                    {14, logged("scene.step", 0, 0)},
                    {16, logged("scene.time", 8, 0)},
                    {19, logged("scene.add_camera", 4, 0)},
                    {20, logged("scene.register", 12, 0, &registers_)},
                    {21, logged("scene.unregister", 12, 0)}});
    make_instance_->returns(kViewedInstance);
    // The last list is the virtual-base table, whose pointer lies at +4; its offsets count from
    // that pointer. Entry 4 is 0x1c, so the base lies at 4 + 0x1c = 0x20, which is where the next
    // line puts an object with its own table.
    object(kCamera, {{0, logged("camera.handle", 4, 0)}}, {0, 0, 0, 0, 0x1c});
    object(kCamera + 0x20, {{1, logged("camera.place", 4, 0, &camera_placed_)}});
    object(kViewedInstance, {{1, logged("instance.bind", 12, 0, &bind_)},
                       {2, logged("instance.unbind", 4, 0)},
                       {7, logged("instance.find", 4, kPlaced, &find_)}});
    bind_->returns(kBound);
    object(kPlaced, {{14, logged("placed.matrix", 4, 0)}});
    // Two virtual bases: 4 + 0x1c = 0x20 and 4 + 0x2c = 0x30. The first hands out the interface,
    // the second is the address given to the scene when callbacks are registered, so moving either
    // object means changing these offsets too.
    object(kBound, {}, {0, 0x1c, 0x2c});
    object(kBound + 0x20, {{1, logged("bound.interface", 4, kInterface, &interface_query_)}});
    object(kBound + 0x30, {});
    object(kInterface, {{2, logged("interface.release", 0, 0)},
                        {8, logged("interface.stop", 0, 0, &stop_)},
                        {11, logged("interface.speed", 4, 0)},
                        {17, logged("interface.loop", 4, 0)}});
    // The view's own operations 1 and 2.
    object(kSceneView + 0x200, {{1, logged("view.first", 8, 0, &first_op_)}, {2, logged("view.second", 8, 0)}});
    plant32(kLibraryRootPointer, kViewRoot);
    for (auto [at, text] : {std::pair{kSceneNameText, "scene"}, {kCameraFirstNameText, "cam"},
                            {kCameraSecondNameText, "era"}, {kCameraPrefixText, "cam"},
                            {kNoObjectsText, "no objects"}, {kNoFirstObjectText, "no first"},
                            {kNoSecondObjectText, "no second"}, {kNoInstanceText, "no instance"},
                            {kNoBoundObjectText, "no bound"}, {kKeywordFirstOperation, "play_sound"},
                            {kKeywordSecondOperation, "stop_snd"}, {kKeywordCamera, "camera"},
                            {kKeywordDepth, "depth"}, {kKeywordLevel, "levl"}, {kLineDelimiters, " ,"}})
      plant_cstr(at, text);
    // The depth switch: 24..200, every value to case 2 (613) except 100 to case 6 (3500).
    for (uint32_t i = 0; i < 8; ++i) plant32(kDepthJumpTable + 4 * i, 0x480400 + 0x10 * i);
    // The index table is entered with the value minus 24, so 100 is byte 76 and the 177 bytes end
    // at 200. An index of 6 then picks the jump table's entry 6, which holds 0x480460.
    for (uint32_t n = 0; n < 177; ++n) plant8(kDepthIndexTable + n, n + 24 == 100 ? 6 : 2);
    // The scale is the height times one of these factors: 480 gives 1.0 at full size and 240 gives
    // 1.0 at half size, where the result is then halved by the last constant.
    plant_f32(kFullSizeHeightFactor, 1.0f / 480);
    plant_f32(kHalfSizeHeightFactor, 1.0f / 240);
    plant_f64(kHalfSizeDepthScale, 0.5);
  }

  // A fake at a fresh address that logs `name`, removes `pops` bytes and answers `result`.
  uint32_t logged(const std::string& name, uint32_t pops, uint32_t result, testkit::Fake** keep = nullptr) {
    uint32_t at = 0;
    // The logging action sets no result, so the answer stays the one given to returns(), and a
    // later returns() changes it without losing the log entry. A later does() replaces the
    // logging, so such an action must push the name itself.
    testkit::Fake& f = fake_code(&at).pops(pops).returns(result).does([this, name](GuestContext&) { log.push_back(name); });
    if (keep) *keep = &f;
    return at;
  }
  // An object with its own table (slots given) and, when given, a virtual-base table.
  void object(uint32_t at, std::initializer_list<std::pair<int, uint32_t>> slots,
              std::initializer_list<uint32_t> bases = {}) {
    // Room for 24 slots; the highest one planted in these tests is 21. A second call for the same
    // address gives the object a fresh table and drops the slots of the first.
    const uint32_t table = guest_alloc(ctx, 4 * 24);
    for (auto [slot, fn] : slots) plant32(table + 4 * slot, fn);
    plant32(at, table);
    if (bases.size()) {
      const uint32_t base_table = guest_alloc(ctx, 32);
      uint32_t p = base_table;
      for (uint32_t b : bases) plant32(p, b), p += 4;
      plant32(at + 4, base_table);
    }
  }
  // The arguments are left, top, width, height, a value handed on to the render target, the depth
  // and the half-size flag. The defaults give full size at height 480.
  void construct(int32_t height = 480, int32_t half = 0) {
    call(ConstructSceneView, kSceneView, 10, 20, 320, height, 0x7000u, 99, half);
    // Must follow the constructor call, since it replaces the table pointer in the view's first
    // word. The keyword operations are reached through this table, so without it their fakes would
    // not be called.
    plant32(kSceneView, ctx.read32(kSceneView + 0x200));  // the derived class's table
  }
  // An element of the view's list: name at slot 1, kind at slot 3.
  void add_element(const std::string& name, uint32_t kind) {
    const uint32_t e = guest_alloc(ctx, 16);
    uint32_t name_fn = 0, kind_fn = 0;
    fake_code(&name_fn).returns(make_string(name));
    fake_code(&kind_fn).returns(kind);
    const uint32_t table = guest_alloc(ctx, 16);
    plant_dwords(table, {0, name_fn, 0, kind_fn});
    // The third dword is the reference count, set by hand to 1 for the list that is about to hold
    // the element.
    plant_dwords(e, {table, 0, 1});  // the list's reference
    append_element(kSceneView + kViewObjects, e);
  }
  uint32_t process(const std::string& first, const std::string& second, int32_t value) {
    // A string is two dwords, and both are copied into the argument area, so the callee takes over
    // the strings made here. Nothing in this helper releases them, which is why the failure test
    // can expect the live count to return to its earlier value.
    const uint32_t a = make_string(first), b = make_string(second);
    return call(ProcessObjectLists, kSceneView, ctx.read32(a), ctx.read32(a + 4), ctx.read32(b), ctx.read32(b + 4),
                value);
  }
  // A notification whose list holds named values with these names.
  uint32_t notification(std::initializer_list<const char*> lines) {
    // The list starts at +4 of the notification, and each value keeps its 8-byte name at +4 of its
    // 12 bytes. Those names stay alive after the call, one for each line, and tests that count
    // strings must allow for them.
    const uint32_t n = guest_alloc(ctx, 20);
    make_list(n + 4);
    for (const char* line : lines) {
      const uint32_t v = guest_alloc(ctx, 12);
      make_string(line, v + 4);
      append_element(n + 4, v);
    }
    return n;
  }
  uint32_t field(uint32_t offset) { return ctx.read32(kSceneView + offset); }

  std::vector<std::string> log;
  std::map<std::string, testkit::Fake*> engine_;
  testkit::Fake *make_instance_ = nullptr, *registers_ = nullptr, *camera_placed_ = nullptr, *bind_ = nullptr;
  testkit::Fake *find_ = nullptr, *interface_query_ = nullptr, *stop_ = nullptr, *first_op_ = nullptr;
  bool source_casts = true;
};

TEST_F(SceneViewTest, ConstructionBindsSceneAndCamera) {
  construct();
  // The pitch is two bytes for each pixel of the width: 320 * 2 = 640.
  EXPECT_EQ(field(kViewPitch), 640u);
  EXPECT_EQ(field(kViewStopped), 1u);
  EXPECT_EQ(field(kViewScene), kViewedScene);
  EXPECT_EQ(field(kViewCamera), kCamera);
  EXPECT_EQ(field(kViewDepth), 99u);
  EXPECT_EQ(field(kViewLevel), 100u);
  EXPECT_EQ(log, (std::vector<std::string>{"fog", "root.scene", "scene.camera", "camera.handle", "camera.place",
                                           "scene.add_camera"}));
  // The head of the exception chain is back at its end marker, so the calls so far have unlinked
  // each handler they installed. The other tests repeat this check after their failure paths too.
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);

  // Stopped: nothing reaches the scene or the engine.
  log.clear();
  // A stopped view answers 6 before it touches anything. The time goes in as the bits of a float
  // because the argument area holds dwords.
  EXPECT_EQ(call(CallEngineSequence, kSceneView, 0x9000000u, std::bit_cast<uint32_t>(0.5f)), 6u);
  EXPECT_TRUE(log.empty());
}

TEST_F(SceneViewTest, WithoutALibraryTheViewMakesNoCalls) {
  plant32(kLibraryRootPointer, 0);
  construct();
  EXPECT_EQ(field(kViewScene), 0u);
  EXPECT_EQ(field(kViewCamera), 0u);
  EXPECT_EQ(log, std::vector<std::string>{"fog"});
  // Drawing such a view, once something has cleared its stopped flag, runs
  // the engine's frame alone.
  plant32(kSceneView + kViewStopped, 0);
  log.clear();
  EXPECT_EQ(call(CallEngineSequence, kSceneView, 0x9000000u, 0u), 0u);
  EXPECT_EQ(log, (std::vector<std::string>{"target", "reset", "begin", "draw", "sorted", "flush", "end"}));
  std::vector<uint32_t> freed;
  // The view lies at a fixed address that no allocator gave out, so the delete operator is
  // replaced by a recorder before the flag with bit 0 set is tried.
  stand_in(OperatorDelete, [&](GuestContext&, uint32_t block) { freed.push_back(block); });
  call(DeleteSceneView, kSceneView, 0u);
  EXPECT_EQ(ctx.read32(kSceneView), kSceneViewTable);
  EXPECT_TRUE(freed.empty());  // bit 0 alone frees the view
  // Bit 1 is set and bit 0 is clear, which shows that the flag is tested as a bit and not as a
  // nonzero value.
  call(DeleteSceneView, kSceneView, 2u);
  EXPECT_TRUE(freed.empty());
  call(DeleteSceneView, kSceneView, 1u);
  EXPECT_EQ(freed, std::vector<uint32_t>{kSceneView});
}

TEST_F(SceneViewTest, ASceneThatMakesNoCameraLeavesTheViewWithoutOne) {
  // The camera slot now answers 0. The add_camera slot stays planted so that an unwanted call
  // would show up in the log.
  object(kViewedScene, {{6, logged("scene.camera", 12, 0)}, {19, logged("scene.add_camera", 4, 0)}});
  construct();
  EXPECT_EQ(field(kViewScene), kViewedScene);
  EXPECT_EQ(field(kViewCamera), 0u);
  EXPECT_EQ(log, (std::vector<std::string>{"fog", "root.scene", "scene.camera"}));
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
}

TEST_F(SceneViewTest, ProcessFailuresAreReportedAndAnswerNine) {
  construct();
  add_element("model", 0);
  add_element("motion", 2);
  // The cases fail one step later each time: first name, second name, instance, bound object. The
  // second case asks for "model", which exists with kind 0, so it fails on the kind and not on the
  // name.
  struct Case {
    const char* what;
    std::string first, second;
    uint32_t instance, bound;
    const char* report;
  } cases[] = {
      {"no first object", "ghost", "motion", kViewedInstance, kBound, "no first"},
      {"no second object of kind 2", "model", "model", kViewedInstance, kBound, "no second"},
      {"no instance", "model", "motion", 0, kBound, "no instance"},
      {"no bound object", "model", "motion", kViewedInstance, 0, "no bound"},
  };
  // Its count is checked after all four cases. It starts at 1 for the list, the first two cases
  // leave it as it was, and the last two each hand the scene a counted copy that the fake never
  // releases, which gives 3.
  const uint32_t model = elements_of(kSceneView + kViewObjects)[0];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors.clear();
    make_instance_->returns(c.instance);
    bind_->returns(c.bound);
    // Counted before process() makes its two strings, so equality afterwards means that they and
    // any report text were released.
    const size_t strings = live_strings();
    EXPECT_EQ(process(c.first, c.second, 0), 9u);
    EXPECT_EQ(errors, std::vector<std::string>{c.report});
    EXPECT_EQ(field(kViewStopped), 1u);
    EXPECT_EQ(field(kViewCallbackKind1), 0u);
    EXPECT_EQ(live_strings(), strings);  // the two names passed by value are gone
    EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
  }
  // The list's reference and the two copies the scene took stay counted.
  EXPECT_EQ(ctx.read32(model + kRefCount), 3u);
}

TEST_F(SceneViewTest, DrawingAfterASuccessfulBind) {
  construct(480);
  add_element("model", 0);
  add_element("motion", 2);
  EXPECT_EQ(process("model", "motion", 0), 0u);
  EXPECT_EQ(field(kViewStopped), 0u);
  EXPECT_EQ(field(kViewInstance), kViewedInstance);
  EXPECT_EQ(field(kViewBound), kBound);
  EXPECT_EQ(field(kViewCameraNumber), 1u);
  // Guards the indexing of calls() below; one callback is registered for each of the two
  // notification kinds.
  ASSERT_EQ(registers_->count(), 2u);
  EXPECT_EQ(registers_->calls()[0].arg(1), 1u);
  EXPECT_EQ(registers_->calls()[0].arg(2), kBound + 0x30);
  const uint32_t callback = registers_->calls()[0].arg(3);
  EXPECT_EQ(ctx.read32(callback), kViewCallbackTable);
  EXPECT_EQ(ctx.read32(callback + 8), MapValueThroughTable.address);

  // A two-digit number shows that the searched name is the prefix followed by the whole number in
  // decimal, "cam" and 12 giving "cam12".
  plant32(kSceneView + kViewCameraNumber, 12);
  std::string camera_name;
  // This replaces the logging action, so it pushes the name itself. The text is copied during the
  // call, because the caller may release it once the call returns.
  find_->does([&](GuestContext& c) {
    log.push_back("instance.find");
    camera_name = text_of(c.read32(c.esp + 4));
  });
  log.clear();
  EXPECT_EQ(call(CallEngineSequence, kSceneView, 0x9000000u, std::bit_cast<uint32_t>(0.5f)), 0u);
  // The interface is fetched first and released last, around the whole frame. The stop question
  // comes before the scene's time is set and the target is chosen, and the camera is placed before
  // the object lists are reset.
  EXPECT_EQ(log, (std::vector<std::string>{"bound.interface", "interface.stop", "scene.time", "target",
                                           "instance.find", "placed.matrix", "camera.place", "reset", "scene.step",
                                           "begin", "draw", "sorted", "flush", "end", "interface.release"}));
  EXPECT_EQ(camera_name, "cam12");
  // The target receives the constructor's rectangle, the depth 99, the pitch 640, the address
  // passed to this call and the constructor's 0x7000, in that order.
  const testkit::FakeCall& target = engine_["target"]->last();
  EXPECT_EQ(std::vector<uint32_t>(target.args, target.args + 8),
            (std::vector<uint32_t>{10, 20, 320, 480, 99, 640, 0x9000000u, 0x7000u}));

  // An instance without the camera's object, or no instance at all: the
  // camera is not placed, the frame is drawn all the same.
  const std::vector<std::string> unplaced = {"bound.interface", "interface.stop", "scene.time", "target",
                                             "instance.find", "reset", "scene.step", "begin", "draw",
                                             "sorted", "flush", "end", "interface.release"};
  // With no object found, "placed.matrix" and "camera.place" drop out of the log while
  // "instance.find" stays. Clearing the instance further down removes the search as well.
  find_->returns(0);
  log.clear();
  EXPECT_EQ(call(CallEngineSequence, kSceneView, 0x9000000u, 0u), 0u);
  EXPECT_EQ(log, unplaced);
  plant32(kSceneView + kViewInstance, 0);
  log.clear();
  EXPECT_EQ(call(CallEngineSequence, kSceneView, 0x9000000u, 0u), 0u);
  std::vector<std::string> no_instance = unplaced;
  std::erase(no_instance, "instance.find");
  EXPECT_EQ(log, no_instance);
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);

  // The interface asks to stop: the frame is not drawn.
  stop_->returns(1);
  EXPECT_EQ(call(CallEngineSequence, kSceneView, 0x9000000u, 0u), 6u);
  EXPECT_EQ(field(kViewStopped), 1u);
  // A kind-0 notification stops the view as well.
  plant32(kSceneView + kViewStopped, 0);
  EXPECT_EQ(call(InvokeViewCallback, registers_->calls()[1].arg(3), kBound, 0u), 1u);
  EXPECT_EQ(field(kViewStopped), 1u);
}

TEST_F(SceneViewTest, KeywordLines) {
  construct(480);
  // The case value is multiplied by the height's scale. Values outside 24 to 200 take 765. "depth
  // 50" at height 240 gives 613 * 0.5 = 306.5, stored as 306; "depth 100" at half size gives 3500
  // * 1.0 * 0.5 = 1750.
  struct Case {
    const char* line;
    int32_t height, half;
    uint32_t depth;
  } depths[] = {
      {"depth 23", 480, 0, 765}, {"depth 201", 480, 0, 765}, {"depth -5", 480, 0, 765},
      {"depth 100", 480, 0, 3500}, {"depth 50", 240, 0, 306}, {"depth 100", 240, 1, 1750},
      {"depth 100", 0, 0, 77},  // a depth of 0 keeps the previous one
      {"depth 24", 480, 0, 613}, {"depth 200", 480, 0, 613},  // the table's two ends
  };
  for (const Case& c : depths) {
    SCOPED_TRACE(c.line);
    plant32(kSceneView + kViewHeight, static_cast<uint32_t>(c.height));
    plant32(kSceneView + kViewHalfSize, static_cast<uint32_t>(c.half));
    // A previous depth that no case yields by calculation, so a result of 77 can only mean that
    // the stored value was kept.
    plant32(kSceneView + kViewDepth, 77);
    EXPECT_EQ(call(MapValueThroughTable, kSceneView, kBound, notification({c.line})), 1u);
    EXPECT_EQ(field(kViewDepth), c.depth);
  }
  // An index byte past the eight cases jumps nowhere the switch has.
  plant8(kDepthIndexTable + (60 - 24), 8);
  EXPECT_FATAL(call(MapValueThroughTable, kSceneView, kBound, notification({"depth 60"})), "where no case begins");
  plant8(kDepthIndexTable + (60 - 24), 2);
  plant32(kSceneView + kViewHeight, 480);
  plant32(kSceneView + kViewHalfSize, 0);
  // The first level is capped at 100, so 150 becomes 100 while the second number 7 is stored as it
  // is. The second line holds two keywords, and the later one wins.
  call(MapValueThroughTable, kSceneView, kBound, notification({"levl 150 7", "camera 3 camera 5"}));
  EXPECT_EQ(field(kViewLevel), 100u);
  EXPECT_EQ(field(kViewLevelSecond), 7u);
  EXPECT_EQ(field(kViewCameraNumber), 5u);
  call(MapValueThroughTable, kSceneView, kBound, notification({"levl 0 2"}));
  EXPECT_EQ(field(kViewLevel), 0u);
  // A whole operation lets the line go on.
  call(MapValueThroughTable, kSceneView, kBound, notification({"stop_snd boom 3 camera 6"}));
  EXPECT_EQ(field(kViewCameraNumber), 6u);
  // Sets the camera number to 5, the value that later checks expect to find unchanged after lines
  // that take no effect.
  call(MapValueThroughTable, kSceneView, kBound, notification({"camera 5"}));
  call(MapValueThroughTable, kSceneView, kBound, notification({"levl 40 2", "play_sound boom 3"}));
  EXPECT_EQ(field(kViewLevel), 40u);
  ASSERT_EQ(first_op_->count(), 1u);
  // The operation is called on the view itself, and its second argument is the number from the
  // line, 3.
  EXPECT_EQ(first_op_->last().ecx, kSceneView);
  EXPECT_EQ(first_op_->last().arg(2), 3u);

  // A keyword that ends its line takes nothing and ends the line.
  const size_t strings = live_strings();
  for (const char* line : {"camera", "depth", "levl", "levl 30", "play_sound", "play_sound boom", "stop_snd x"})
    EXPECT_EQ(call(MapValueThroughTable, kSceneView, kBound, notification({line})), 1u) << line;
  EXPECT_EQ(field(kViewCameraNumber), 5u);
  // "levl 30" stores its first number before the missing second one ends the line, so the level
  // moves from 40 to 30. The operation keywords need both their words, hence the call count stays
  // at 1.
  EXPECT_EQ(field(kViewLevel), 30u);
  EXPECT_EQ(first_op_->count(), 1u);
  EXPECT_EQ(live_strings(), strings + 7);  // only the notifications' own names
  // Another source class changes nothing.
  source_casts = false;
  call(MapValueThroughTable, kSceneView, kBound, notification({"camera 9"}));
  EXPECT_EQ(field(kViewCameraNumber), 5u);
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
}

TEST_F(SceneViewTest, DestroyUndoesTheBinding) {
  construct();
  add_element("model", 0);
  add_element("motion", 2);
  // With 4 as the last argument the camera number ends as 0, whereas 0 gave 1 in the drawing test.
  process("model", "motion", 4);
  EXPECT_EQ(field(kViewLastValue), 4u);
  EXPECT_EQ(field(kViewCameraNumber), 0u);
  log.clear();
  // Flag 0 destroys the view without freeing it, so the fields can still be read below. Teardown
  // runs against the order of binding: both callbacks leave first, then the instance is unbound
  // and removed, and the scene goes back to the root last.
  EXPECT_EQ(call(DeleteSceneView, kSceneView, 0u), kSceneView);
  EXPECT_EQ(log, (std::vector<std::string>{"scene.unregister", "scene.unregister", "instance.unbind", "scene.remove",
                                           "root.release"}));
  EXPECT_EQ(ctx.read32(kSceneView), kSceneViewTable);
  EXPECT_TRUE(elements_of(kSceneView + kViewObjects).empty());
  EXPECT_EQ(field(kViewCallbackKind1), 0u);
  EXPECT_EQ(field(kViewCallbackKind0), 0u);
}

TEST_F(SceneViewTest, ASecondBindUndoesTheFirstAndAViewNeverBoundRemovesNoInstance) {
  construct();
  add_element("model", 0);
  add_element("motion", 2);
  EXPECT_EQ(process("model", "motion", 0), 0u);
  log.clear();
  EXPECT_EQ(process("model", "motion", 0), 0u);
  // Stops the test before the two index reads if the log is too short. The old instance must be
  // unbound and removed before anything else happens in the new bind.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], "instance.unbind");
  EXPECT_EQ(log[1], "scene.remove");

  // Clearing the bound object and the instance by hand puts the view in the state of one without a
  // binding, so deletion must skip both calls on them.
  plant_dwords(kSceneView + kViewBound, {0});
  plant32(kSceneView + kViewInstance, 0);
  log.clear();
  call(DeleteSceneView, kSceneView, 0u);
  EXPECT_EQ(std::count(log.begin(), log.end(), "instance.unbind"), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "scene.remove"), 0);
}

}  // namespace
}  // namespace game::exe::test

namespace game::exe::test {
namespace {

// Loading: the images and list readers stand in, each file giving the
// objects named for it.
class LoadObjectFilesTest : public SceneViewTest {
 protected:
  // The view is constructed here, so each test of this fixture starts with a scene, a camera and
  // an empty object list.
  LoadObjectFilesTest() {
    construct();
    stand_in(FileImageOpen, [this](GuestContext& c, uint32_t image, uint32_t name) {
      // The image remembers its file by its index in `opened`, so the size must be read before the
      // name is appended. The list reader later uses that index to find the name again.
      c.write32(image + 4, static_cast<uint32_t>(opened.size()));
      opened.push_back(read_guest_bytes_until_nul(c, name, 64));
      return image;
    });
    stand_in(FileImageClose, [this](GuestContext&, uint32_t) { ++closed; });
    stand_in(ReadObjectList, [this](GuestContext& c, uint32_t list, uint32_t image) {
      // A name not in `contents` gets an empty entry from the map's index operator, so such a file
      // opens normally and gives no objects.
      for (uint32_t object : contents[opened[c.read32(image + 4)]]) append_element(list, object);
    });
  }
  // An ObjectFileList of records {first file, first object, second file,
  // second object}, passed by value: built where the call's argument area
  // will lie, so that its nodes link to that copy.
  uint32_t load(std::initializer_list<std::array<const char*, 4>> records) {
    // The list is four dwords passed on the stack, so its copy will start 16 bytes below the
    // current stack pointer. The stack pointer must be the same at the call below, or the nodes
    // would link to the wrong sentinel.
    const uint32_t list = ctx.esp - 16;
    std::vector<uint32_t> nodes;
    for (const auto& r : records) {
      // A node is 40 bytes: the previous and next links, then four strings of 8 bytes at +8, +16,
      // +24 and +32.
      const uint32_t node = guest_alloc(ctx, 40);
      for (int i = 0; i < 4; ++i) make_string(r[i], node + 8 + 8 * i);
      nodes.push_back(node);
    }
    // The sentinel is the pair of links inside the list, after its table pointer. The first node's
    // previous link and the last node's next link both lead to it, and an empty list has both its
    // own links pointing at itself.
    const uint32_t sentinel = list + 4;
    for (size_t i = 0; i < nodes.size(); ++i) {
      plant32(nodes[i], i == 0 ? sentinel : nodes[i - 1]);
      plant32(nodes[i] + 4, i + 1 == nodes.size() ? sentinel : nodes[i + 1]);
    }
    const uint32_t last = nodes.empty() ? sentinel : nodes.back(), first = nodes.empty() ? sentinel : nodes[0];
    return call(LoadObjectFiles, kSceneView, kToolkitListTable, last, first, 0u);
  }

  std::vector<std::string> opened;
  int closed = 0;
  std::map<std::string, std::vector<uint32_t>> contents;
};

TEST_F(LoadObjectFilesTest, RecordsLoadInOrder) {
  EXPECT_EQ(load({}), 0u);
  EXPECT_TRUE(elements_of(kSceneView + kViewObjects).empty());

  // The objects are plain numbers with nothing planted at those addresses; the test compares them
  // as values and shows only the order in which they were collected.
  contents = {{"a1", {1, 2}}, {"a2", {3}}, {"b1", {4}}, {"b2", {5, 6}}};
  EXPECT_EQ(load({{"a1", "x", "a2", "y"}, {"b1", "x", "b2", "y"}}), 0u);
  EXPECT_EQ(elements_of(kSceneView + kViewObjects), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(opened, (std::vector<std::string>{"a1", "a2", "b1", "b2"}));
  EXPECT_EQ(closed, 4);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
}

TEST_F(LoadObjectFilesTest, AFileWithoutObjectsEndsTheLoad) {
  // "c1" has an object, so if the load went on to the second record after the failure, a 7 would
  // appear in the list.
  contents = {{"a1", {1, 2}}, {"c1", {7}}};
  const size_t strings = live_strings();
  EXPECT_EQ(load({{"a1", "x", "missing", "y"}, {"c1", "x", "c2", "y"}}), 9u);
  EXPECT_EQ(errors, std::vector<std::string>{"no objects"});
  // Objects read before the failure stay in the view's list; nothing is rolled back. The file that
  // gave no objects is closed like the other, hence two closes.
  EXPECT_EQ(elements_of(kSceneView + kViewObjects), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(opened, (std::vector<std::string>{"a1", "missing"}));
  EXPECT_EQ(closed, 2);
  // Only the records' own strings are left; every copy and report is gone.
  EXPECT_EQ(live_strings(), strings + 8);
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
}

TEST_F(LoadObjectFilesTest, UnwindEntriesReachTheFrameThroughItsRecord) {
  // EBP = R + 12: the argument list lies at EBP + 4, a local R - d at EBP - 12 - d.
  uint32_t destroy = 0;
  auto& destroyed = fake_code(&destroy);
  // The entries called below reach their destructor through this slot and pass the object in ECX,
  // so one fake can record all three.
  plant32(0x52571cu, destroy);
  const uint32_t ebp = 0x09000400u;
  ctx.ebp = ebp;
  // R - 112 is EBP - 12 - 112, which is EBP - 124. The entries take no arguments and find their
  // object from EBP alone, so a changed frame layout would make them destroy the wrong address.
  call<Cdecl, void()>(0x4b06d0u);  // the first name copy at R-112
  EXPECT_EQ(destroyed.last().ecx, ebp - 124);
  call<Cdecl, void()>(0x4b0799u);  // the first name passed by value at R+16
  EXPECT_EQ(destroyed.last().ecx, ebp + 4);
  call<Cdecl, void()>(0x4b0735u);  // the error's member at R-24
  EXPECT_EQ(destroyed.last().ecx, ebp - 36);
}

}  // namespace
}  // namespace game::exe::test
