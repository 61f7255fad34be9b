// The between-missions preview: display set-up and close with a stand-in
// engine and scene view, the loader's resource sets by kind and phase, the
// frame drawing through the sets, and the resource-set classes, over the
// object-library fixture's toolkit stand-in.
#include "exe/saves/display_preview.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "exe/common/toolkit_imports.h"
#include "exe/display/display.h"
#include "exe/display/options.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/objects/scene_view.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/crt_entries.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/files.h"
#include "loader/imports.h"
#include "objects/objects_test.h"

namespace game::exe::test {
namespace {

using namespace recomp;
namespace tk = game::exe::toolkit;

constexpr uint32_t kPreviewDirectory = 0x08f00000u;
constexpr uint32_t kPreviewPixels = 0x08f10000u;

// One resource set as text, in the order its four strings lie in a list node. The defaulted
// comparison lets whole lists be checked at once.
struct Set {
  std::string first_file, first_name, second_file, second_name;
  bool operator==(const Set&) const = default;
};

class DisplayPreviewTest : public ObjectsTest {
 protected:
  DisplayPreviewTest() {
    plant32(kWsprintfASlot, plant_import("user32.dll!wsprintfA", user32_resolve("wsprintfA")));
    plant_cstr(kPreviewDirectory, "data");
    stand_in(GetPathEntry, [this](GuestContext&, uint32_t directory) {
      // The requested directory number is only recorded; every request gets "data", so "%s/one"
      // becomes "data/one".
      path_entries.push_back(directory);
      return kPreviewDirectory;
    });
    stand_in(GetOptionWord9, [this](GuestContext&) { return option9; });
    stand_in(GetSpanPoolBlock, [](GuestContext&) { return 0x0a000000u; });
    plant32(kSetWorldBoundsSlot, code([this](GuestContext& c) {
              std::vector<int32_t> b;
              // Six bounds lie above the return address. Only the return address is popped below,
              // because the caller removes the arguments.
              for (uint32_t i = 1; i <= 6; ++i) b.push_back(c.read_i32(c.esp + 4 * i));
              bounds.push_back(b);
              c.esp += 4;
            }));
    plant32(kSetDepthLimitSlot, code([this](GuestContext& c) {
              depth_limits.push_back(c.read_i32(c.esp + 4));
              c.esp += 4;
            }));
    stand_in(RestartEngine, [this](GuestContext& c, uint32_t a, uint32_t b, uint32_t d) {
      restarts.push_back({read_guest_cstr(c, a), read_guest_cstr(c, b), read_guest_cstr(c, d)});
      // Notes how many sets were already in the list when the restart came, which fixes the order
      // of building and restarting.
      sets_at_restart = sets().size();
      return restart_result;
    });
    stand_in(CallEngineShutdown, [this](GuestContext&) {
      ++shutdowns;
      return shutdown_result;
    });
    stand_in(ConstructSceneView, [this](GuestContext& c, uint32_t self, int32_t x, int32_t y, int32_t w, int32_t h,
                                        uint32_t pool, int32_t depth, int32_t half) {
      // Order here is x, y, width, height, pool, depth, half; the expected views in the set-up
      // test follow it.
      view = {x, y, w, h, static_cast<int32_t>(pool), depth, half};
      c.write32(self + 68, static_cast<uint32_t>(w) * 2);
      return self;
    });
    stand_in(CallEngineSequence, [this](GuestContext&, uint32_t self, uint32_t pixels, uint32_t step) {
      EXPECT_EQ(self, ctx.read32(kDisplayObject));
      EXPECT_EQ(pixels, kPreviewPixels);
      float f = 0;
      // The step arrives as the raw 32 bits of a float, so it is copied bit by bit and not
      // converted.
      std::memcpy(&f, &step, 4);
      steps.push_back(f);
      // The n-th recorded step takes the n-th answer and the last answer repeats: {6, 0} gives 6,
      // 0, 0. Clearing steps starts the sequence again, and an empty list always answers 0.
      return sequence_results.empty() ? 0u : sequence_results[std::min(steps.size(), sequence_results.size()) - 1];
    });
    // The scene view takes over its by-value arguments and destroys them.
    install_function(LoadObjectFiles.address, [this](GuestContext& c) {
      // The list itself lies on the stack as a by-value argument. Its sets are copied out before
      // it is destroyed, since its nodes go with it.
      const uint32_t list = c.esp + 4;
      loaded.push_back(sets_of(list));
      DestroyResourceSetList(c, list);
      decltype(LoadObjectFiles)::Shape::serve(
          c, [](GuestContext&, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return 0u; });
    });
    install_function(ProcessObjectLists.address, [this](GuestContext& c) {
      // Two strings of 8 bytes each follow the return address, at +4 and +12, which puts the next
      // argument at +20.
      const uint32_t first = c.esp + 4, second = c.esp + 12;
      named.push_back({text_of(first), text_of(second)});
      EXPECT_EQ(c.read32(c.esp + 20), 0u);
      tk::destroy_string(c, first);
      tk::destroy_string(c, second);
      decltype(ProcessObjectLists)::Shape::serve(
          c, [](GuestContext&, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, int32_t) { return 0u; });
    });
    plant32(kGetTickCountSlot, code([this](GuestContext& c) {
              c.eax = tick;
              c.esp += 4;
            }));
    plant_f64(kDisplayDepthFactor, 0.75);
    // Turns milliseconds into seconds: 40 ticks become a step of 0.04.
    plant_f32(kDisplayTimeFactor, 0.001f);
    plant32(kDisplayPitch, 1280);

    // The toolkit's parts this list class needs beyond the fixture's: the
    // list owns its nodes (removal deletes them, copying copies them).
    plant32(tk::kAssignStringTextSlot, code([this](GuestContext& c) {
              detail::Shape<Thiscall, uint32_t(uint32_t, uint32_t)>::serve(
                  c, [this](GuestContext& g, uint32_t self, uint32_t text) {
                    // The old text is released before the new one is made, so assigning leaves the
                    // number of live strings in balance.
                    tk::destroy_string(g, self);
                    make_string(read_guest_cstr(g, text), self);
                    return self;
                  });
            }));
    plant32(tk::kClearListSlot, code([](GuestContext& c) {
              detail::Shape<Thiscall, void(uint32_t)>::serve(c, [](GuestContext& g, uint32_t self) {
                // The list's ring closes on a sentinel at self + 4, whose next link is at self +
                // 8. A node keeps its previous link at +0 and its next link at +4, so an empty
                // list never enters the loop.
                for (uint32_t node = g.read32(self + 8); node != self + 4;) {
                  // Read before the node is deleted, since its links can't be used afterwards.
                  const uint32_t next = g.read32(node + 4);
                  g.write32(g.read32(node) + 4, next);
                  g.write32(next, g.read32(node));
                  DeleteResourceSetNode(g, self, node);
                  node = next;
                }
              });
            }));
    plant32(tk::kCopyElementsSlot, code([](GuestContext& c) {
              detail::Shape<Thiscall, uint32_t(uint32_t, uint32_t)>::serve(c, [](GuestContext& g, uint32_t self,
                                                                                 uint32_t other) {
                for (uint32_t node = g.read32(other + 8); node != other + 4; node = g.read32(node + 4)) {
                  // Copies each node with its strings, then links the copy at the end, which keeps
                  // the order of the source.
                  const uint32_t copy = CopyResourceSetNode(g, self, node);
                  tk::append_cell(g, self, copy);
                }
                return self;
              });
            }));
    plant32(tk::kIteratorToFirstSlot, code([](GuestContext& c) {
              detail::Shape<Thiscall, uint32_t(uint32_t)>::serve(c, [](GuestContext& g, uint32_t self) {
                // The iterator holds its list at +0 and its current node at +4. On an empty list
                // the current node becomes the sentinel.
                g.write32(self + 4, g.read32(g.read32(self) + 8));
                return self;
              });
            }));
    call(InitStaticResourceSetList);
    call(InitStaticResourceSetIterator);
    // Counted after the static list and iterator exist, so a test that ends with an empty list can
    // compare against it to find strings left behind.
    strings_at_start = live_strings();

    // Music.
    stand_in(GetMusicState, [this](GuestContext&) { return cd_state; });
    stand_in(StopMusic, [this](GuestContext&) {
      music.push_back("stop");
      return 1;
    });
    stand_in(OpenCdDevice, [this](GuestContext&) {
      music.push_back("open");
      return open_result;
    });
    stand_in(SetMusicNoContinue, [this](GuestContext&, int32_t flag) {
      music.push_back("no-continue " + std::to_string(flag));
      return flag;
    });
    stand_in(SelectMusicTrack, [this](GuestContext& c, uint32_t text) {
      // Adds a mark when the text is not at kDisplayMusicText, so an expected plain "select
      // track4" also checks the address passed.
      music.push_back("select " + read_guest_cstr(c, text) + (text == kDisplayMusicText ? "" : " (elsewhere)"));
      return 1;
    });
    stand_in(StartMusic, [this](GuestContext&) {
      music.push_back("start");
      return 1;
    });
    plant_cstr(kDisplayMusicReference, "");
  }

  std::vector<Set> sets_of(uint32_t list) {
    std::vector<Set> out;
    // Walks the ring from the first node to the sentinel. The limit of 1000 ends the walk if the
    // links are broken and never come back to it.
    for (uint32_t node = ctx.read32(list + 8); node != list + 4 && out.size() < 1000; node = ctx.read32(node + 4))
      out.push_back({text_of(node + 8), text_of(node + 16), text_of(node + 24), text_of(node + 32)});
    return out;
  }
  std::vector<Set> sets() { return sets_of(kResourceSetList); }

  // Display kind k runs the path block and the loader variant given.
  void route_kind(uint32_t kind, uint32_t path_block, uint32_t variant) {
    // The lookup has two steps: a byte per kind gives an index, and the index picks a 4-byte table
    // entry. Index 1 therefore reads the entry at +4.
    plant8(kDisplayPathIndexes + kind, 1);
    plant32(kDisplayPathTable + 4, path_block);
    // Uses index 2, entry +8, so the loader's tables can't be confused with the path tables and
    // still give the right result.
    plant8(kResourceKindIndexes + kind, 2);
    plant32(kResourceKindTable + 8, variant);
  }

  // A display set up for kind 3 with the given variant, loading.
  void open_display(uint32_t variant) {
    // Call this on a reset display: set-up refuses one that is already open. The three formats
    // below are the ones path block 0x465601 reads.
    route_kind(3, 0x465601, variant);
    plant_cstr(0x4cb628, "%s/one");
    plant_cstr(0x4cb610, "%s/two");
    plant_cstr(0x4cb5fc, "%s/three");
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_EQ(call(SetUpEngineDisplay, 0, 0, 640, 480, 3), 1);
  }

  // The fourth variant's texts.
  void plant_fourth_variant() {
    // The first five texts serve phase 0, the rest phase 1. The "%d" formats are filled with
    // numbers from 1 to 18.
    plant_cstr(0x4cb9a0, "%s/intro.obj");
    plant_cstr(0x4cb994, "intro");
    plant_cstr(0x4cb974, "%s/intro2.obj");
    plant_cstr(0x4cb964, "intro2");
    plant_cstr(0x4cb95c, "track4");
    plant_cstr(0x4cba50, "%s/p1");
    plant_cstr(0x4cba38, "%s/p2");
    plant_cstr(0x4cba24, "%s/p3");
    plant_cstr(0x4cba08, "%s/base.obj");
    plant_cstr(0x4cb9fc, "base");
    plant_cstr(0x4cb9d8, "%s/part%d.obj");
    plant_cstr(0x4cb9c4, "part%d");
    plant_cstr(0x4cb9bc, "track5");
  }

  int32_t option9 = 0;
  int32_t restart_result = 1;
  // The guest's clock in milliseconds; it moves only when a test assigns it.
  uint32_t tick = 1000;
  int32_t cd_state = 0, open_result = 1;
  std::vector<uint32_t> path_entries;
  std::vector<std::vector<int32_t>> bounds;
  std::vector<int32_t> depth_limits;
  std::vector<std::vector<std::string>> restarts;
  // Overwritten by each restart, so it tells about the latest one only.
  size_t sets_at_restart = 0;
  int shutdowns = 0;
  int32_t shutdown_result = 1;
  std::vector<int32_t> view;
  std::vector<float> steps;
  std::vector<uint32_t> sequence_results;
  // One entry per hand-over to the scene view, each a full copy of the list passed, so an empty
  // entry differs from no entry.
  std::vector<std::vector<Set>> loaded;
  // The two names of the set made current, without its file paths.
  std::vector<std::pair<std::string, std::string>> named;
  std::vector<std::string> music;
  size_t strings_at_start = 0;
};

TEST_F(DisplayPreviewTest, StaticListAndIteratorAreBuiltAndQueuedForExit) {
  EXPECT_EQ(ctx.read32(kResourceSetList), kResourceSetListTable);
  EXPECT_TRUE(sets().empty());
  EXPECT_EQ(ctx.read32(kResourceSetIterator), kResourceSetList);
  // The list is registered before the iterator. Exit routines run in reverse order, so the
  // iterator goes before the list it points to.
  EXPECT_EQ(exit_routines,
            (std::vector<uint32_t>{DestroyStaticResourceSetList.address, DestroyStaticResourceSetIterator.address}));
}

TEST_F(DisplayPreviewTest, SetUpSizesTheViewByOptionWord9) {
  struct Case {
    int32_t option;
    std::vector<int32_t> view;  // x, y, width, height, pool, depth, half
  };
  // Option 1 halves the size but not the position: 518 by 306 becomes 259 by 153, still at 65, 57.
  // The depth comes from the full width in both cases: 518 * 0.75 = 388.5, passed as 388.
  const Case cases[] = {{1, {65, 57, 259, 153, 0x0a000000, 388, 1}}, {0, {65, 57, 518, 306, 0x0a000000, 388, 0}}};
  route_kind(7, 0x4657a7, 0x467df2);
  plant_cstr(0x4cb4d8, "%s\\data");
  plant_cstr(0x4cb4c4, "%s\\textures");
  plant_cstr(0x4cb4b4, "%s\\angles");
  for (const Case& k : cases) {
    option9 = k.option;
    restarts.clear();
    // Without the reset the second case would meet an open display and be refused.
    call(ResetEngineDisplayState);
    EXPECT_EQ(call(SetUpEngineDisplay, 65, 57, 518, 306, 7), 1);
    EXPECT_EQ(view, k.view);
    const uint32_t object = ctx.read32(kDisplayObject);
    ASSERT_NE(object, 0u);
    EXPECT_EQ(ctx.read32(object), kDisplaySceneObjectTable);
    // The pitch planted at kDisplayPitch, not one worked out from the view's width.
    EXPECT_EQ(ctx.read32(object + kDisplayObjectPitch), 1280u);
    EXPECT_EQ(ctx.read32(kDisplaySetUp), 1u);
    EXPECT_EQ(ctx.read32(kDisplayKind), 7u);
    EXPECT_EQ(restarts, (std::vector<std::vector<std::string>>{{"data\\data", "data\\textures", "data\\angles"}}));
  }
  // Three paths for each of two set-ups, all asked for with directory number 13.
  EXPECT_EQ(path_entries, (std::vector<uint32_t>(6, 13)));
  // Set-up opens the world to the full signed range; the test of closing checks the smaller range
  // put back.
  EXPECT_EQ(bounds.back(), (std::vector<int32_t>{-0x7FFFFFFF, -0x7FFFFFFF, -0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF,
                                                 0x7FFFFFFF}));
  EXPECT_EQ(depth_limits.back(), 0x7FFFFFFF);
}

TEST_F(DisplayPreviewTest, EachPathBlockRestartsWithItsOwnPaths) {
  // Each row pairs a path block with the addresses of its three formats, in the order the restart
  // receives them.
  const struct {
    uint32_t block;
    std::array<uint32_t, 3> formats;
  } blocks[] = {
      {0x4655ac, {0x4cb664, 0x4cb650, 0x4cb640}}, {0x465601, {0x4cb628, 0x4cb610, 0x4cb5fc}},
      {0x465656, {0x4cb5e4, 0x4cb5cc, 0x4cb5b8}}, {0x4656ab, {0x4cb5a0, 0x4cb588, 0x4cb574}},
      {0x465700, {0x4cb55c, 0x4cb544, 0x4cb530}}, {0x465755, {0x4cb518, 0x4cb500, 0x4cb4ec}},
      {0x4657a7, {0x4cb4d8, 0x4cb4c4, 0x4cb4b4}},
  };
  // Every format names its block and its place, so a block that takes another's paths shows.
  for (size_t b = 0; b < std::size(blocks); ++b)
    for (size_t i = 0; i < 3; ++i)
      plant_cstr(blocks[b].formats[i], "%s/" + std::to_string(b) + "." + std::to_string(i));
  for (size_t b = 0; b < std::size(blocks); ++b) {
    // Kinds 0 and 15, the first and the last of the table, take turns.
    const uint32_t kind = b % 2 == 0 ? 0 : 15;
    // For b = 3 the kind is 15: byte 15 holds 3, entry 3 at +12 holds 0x4656ab, and the restart
    // must get "data/3.0", "data/3.1" and "data/3.2".
    plant8(kDisplayPathIndexes + kind, static_cast<uint8_t>(b));
    plant32(kDisplayPathTable + 4 * static_cast<uint32_t>(b), blocks[b].block);
    restarts.clear();
    call(ResetEngineDisplayState);
    EXPECT_EQ(call(SetUpEngineDisplay, 0, 0, 640, 480, static_cast<int32_t>(kind)), 1) << b;
    const std::string n = std::to_string(b);
    EXPECT_EQ(restarts, (std::vector<std::vector<std::string>>{{"data/" + n + ".0", "data/" + n + ".1",
                                                                "data/" + n + ".2"}}))
        << std::hex << blocks[b].block;
  }
}

TEST_F(DisplayPreviewTest, EachVariantBuildsItsOwnSetsInItsPhases) {
  // The first variant picks its body by phase through this table, so all four entries are needed
  // before its phases can run.
  plant_dwords(kResourcePhaseTable, {0x465d66, 0x465e72, 0x4660c6, 0x466606});
  for (auto [format, text] : std::vector<std::pair<uint32_t, const char*>>{
           {0x4cbff8, "%s/a%d"}, {0x4cbf68, "%s/b%d"}, {0x4cbed8, "%s/c"}, {0x4cbd58, "%s/d"},
           {0x4cbb24, "%s/second"}, {0x4cbabc, "f%d"}, {0x4cb9a0, "%s/fourth"}, {0x4cb940, "%s/fifth"},
           {0x4cb828, "%s/s%d"}, {0x4cb898, "%s/t%d"}, {0x4cb7bc, "%s/v%d"}})
    plant_cstr(format, text);
  // One loader variant in one phase, with the expected answer and number of sets. A phase past a
  // variant's last answers 0 with no sets, while 0x467df2 answers 1 and builds nothing.
  struct Case {
    uint32_t variant, phase;
    int32_t result;
    size_t sets;
    std::string first;  // the first text of the first set
  } cases[] = {
      {0x465d51, 0, 1, 15, "data/a1"}, {0x465d51, 1, 1, 34, "data/b1"}, {0x465d51, 2, 1, 4, "data/c"},
      {0x465d51, 3, 1, 7, "data/d"},   {0x466eef, 0, 1, 1, "data/second"}, {0x466eef, 1, 0, 0, ""},
      {0x46706f, 0, 1, 9, "f1"},       {0x4671f2, 0, 1, 1, "data/fourth"}, {0x467693, 0, 1, 1, "data/fifth"},
      {0x467693, 1, 0, 0, ""},         {0x467813, 0, 1, 11, "data/s1"},    {0x467813, 1, 1, 21, "data/t1"},
      {0x467813, 2, 0, 0, ""},         {0x467c41, 0, 1, 8, "data/v1"},     {0x467c41, 1, 0, 0, ""},
      {0x467df2, 2, 1, 0, ""},
  };
  for (const Case& c : cases) {
    call(ResetEngineDisplayState);
    open_display(c.variant);
    // Writing the phase directly lets each body run alone, without loading the phases before it.
    ctx.write32(kDisplayPhase, c.phase);
    EXPECT_EQ(call(LoadDisplayResources), c.result) << std::hex << c.variant << " phase " << c.phase;
    const std::vector<Set> built = sets();
    // Must stop the test on a mismatch, because the next check reads the first set.
    ASSERT_EQ(built.size(), c.sets) << std::hex << c.variant << " phase " << c.phase;
    if (c.sets != 0) { EXPECT_EQ(built[0].first_file, c.first) << std::hex << c.variant << " phase " << c.phase; }
  }
}

TEST_F(DisplayPreviewTest, SetUpRefusals) {
  call(ResetEngineDisplayState);
  route_kind(2, 0x4011aa, 0x467df2);  // a table entry that leads to no path block
  // 16 and -1 lie just outside the kinds 0 to 15; 2 is inside but routed to an entry that is no
  // path block. All three end before a restart is tried.
  for (int32_t kind : {16, -1, 2}) {
    call(ResetEngineDisplayState);
    EXPECT_EQ(call(SetUpEngineDisplay, 0, 0, 640, 480, kind), 0) << kind;
    EXPECT_TRUE(restarts.empty()) << kind;
    // Left half open, as after a failed restart.
    EXPECT_EQ(ctx.read32(kDisplaySetUp), 1u);
  }
  // A second set-up on an open display still widens the world first.
  bounds.clear();
  const uint32_t object = ctx.read32(kDisplayObject);
  EXPECT_EQ(call(SetUpEngineDisplay, 0, 0, 640, 480, 2), 0);
  // The world bounds were set once more, yet the object stays the same: the call was refused only
  // after widening.
  EXPECT_EQ(bounds.size(), 1u);
  EXPECT_EQ(ctx.read32(kDisplayObject), object);
}

TEST_F(DisplayPreviewTest, FailedRestartLeavesTheDisplayHalfOpen) {
  restart_result = 0;
  call(ResetEngineDisplayState);
  route_kind(3, 0x465601, 0x467df2);
  for (uint32_t f : {0x4cb628u, 0x4cb610u, 0x4cb5fcu}) plant_cstr(f, "%s");
  EXPECT_EQ(call(SetUpEngineDisplay, 0, 0, 640, 480, 3), 0);
  // One attempt, no retry. The set-up flag and the object both stay, unlike after a failed
  // allocation.
  EXPECT_EQ(restarts.size(), 1u);
  EXPECT_EQ(ctx.read32(kDisplaySetUp), 1u);
  EXPECT_NE(ctx.read32(kDisplayObject), 0u);
}

TEST_F(DisplayPreviewTest, FailedAllocationWritesNothingAndLeavesTheDisplayClosed) {
  // Allocation now answers null. The function pops only its return address, as its caller removes
  // the size argument.
  plant32(kOperatorNewSlot, code([](GuestContext& c) {
            c.eax = 0;
            c.esp += 4;
          }));
  // The field's offset used as an address: a write through a null object would land exactly here
  // and replace the marker.
  plant32(kDisplayObjectPitch, 0xA5A5A5A5u);
  call(ResetEngineDisplayState);
  route_kind(3, 0x465601, 0x467df2);
  EXPECT_EQ(call(SetUpEngineDisplay, 0, 0, 640, 480, 3), 0);
  EXPECT_EQ(ctx.read32(kDisplayObjectPitch), 0xA5A5A5A5u);
  EXPECT_EQ(ctx.read32(kDisplaySetUp), 0u);
  EXPECT_EQ(ctx.read32(kDisplayObject), 0u);
  EXPECT_TRUE(restarts.empty());
}

TEST_F(DisplayPreviewTest, FourthVariantWalksItsTwoPhases) {
  call(ResetEngineDisplayState);
  plant_fourth_variant();
  open_display(0x4671f2);
  // Opening the display has already recorded a restart and three path requests, which would upset
  // the counts below.
  restarts.clear();
  path_entries.clear();

  // Starts the loading and runs phase 0 in the same call, so the phase reads 1 afterwards.
  ASSERT_EQ(call(PrepareDisplayResourcesB), 1);
  EXPECT_EQ(sets(), (std::vector<Set>{{"data/intro.obj", "intro", "data/intro2.obj", "intro2"}}));
  EXPECT_EQ(ctx.read32(kDisplayPhase), 1u);
  // Only the second and fourth strings of the first set are passed on.
  EXPECT_EQ(named, (std::vector<std::pair<std::string, std::string>>{{"intro", "intro2"}}));
  EXPECT_EQ(music, (std::vector<std::string>{"open", "no-continue 1", "select track4", "start"}));
  EXPECT_EQ(ctx.read32(kDisplayMusicFlag), 1u);
  // One request for each of the two texts with "%s"; the names need no directory.
  EXPECT_EQ(path_entries.size(), 2u);

  // Phase 1: the engine restarted after 18 sets, then the last set again.
  named.clear();
  ASSERT_EQ(call(LoadDisplayResources), 1);
  const std::vector<Set> phase1 = sets();
  ASSERT_EQ(phase1.size(), 19u);
  for (size_t i = 0; i < 18; ++i)
    EXPECT_EQ(phase1[i], (Set{"data/base.obj", "base", "data/part" + std::to_string(i + 1) + ".obj",
                              "part" + std::to_string(i + 1)}));
  // The nineteenth set repeats the eighteenth, "part18", and is added after the restart, hence 18
  // sets at the restart and 19 in the list.
  EXPECT_EQ(phase1[18], phase1[17]);
  EXPECT_EQ(sets_at_restart, 18u);
  EXPECT_EQ(shutdowns, 1);
  EXPECT_EQ(restarts, (std::vector<std::vector<std::string>>{{"data/p1", "data/p2", "data/p3"}}));
  // The scene view gets the whole list, including the set added after the restart.
  EXPECT_EQ(loaded.back(), phase1);
  EXPECT_EQ(named, (std::vector<std::pair<std::string, std::string>>{{"base", "part1"}}));
  EXPECT_EQ(ctx.read32(kDisplayPhase), 2u);

  // No third phase: the list is left empty and nothing else moves.
  const size_t loads = loaded.size();
  EXPECT_EQ(call(LoadDisplayResources), 0);
  EXPECT_TRUE(sets().empty());
  EXPECT_EQ(loaded.size(), loads);
  EXPECT_EQ(ctx.read32(kDisplayPhase), 2u);
  // With the list empty, every string made in both phases, by-value copies included, must be gone.
  EXPECT_EQ(live_strings(), strings_at_start);
}

TEST_F(DisplayPreviewTest, SetsWithoutADisplayObjectAreBuiltButHandedToNothing) {
  call(ResetEngineDisplayState);
  plant_fourth_variant();
  open_display(0x4671f2);
  // Clears the object pointer behind the loader's back while kind and variant stay valid, so the
  // sets can still be built.
  ctx.write32(kDisplayObject, 0);
  ctx.write32(kDisplayPhase, 0);
  loaded.clear();
  named.clear();
  EXPECT_EQ(call(LoadDisplayResources), 1);
  EXPECT_EQ(sets().size(), 1u);
  EXPECT_TRUE(loaded.empty());
  EXPECT_TRUE(named.empty());
  // The phase moves on even though no object took the sets.
  EXPECT_EQ(ctx.read32(kDisplayPhase), 1u);
}

TEST_F(DisplayPreviewTest, KindsWithoutSetsBuildNothing) {
  // After a reset (kind -1, no object): nothing built, nothing handed on.
  call(ResetEngineDisplayState);
  EXPECT_EQ(call(LoadDisplayResources), 1);
  EXPECT_TRUE(sets().empty());
  EXPECT_TRUE(loaded.empty());
  // With no valid kind the call succeeds but the phase stays at 0, unlike the routed kind without
  // a body below, which moves on to 1.
  EXPECT_EQ(ctx.read32(kDisplayPhase), 0u);

  // A kind whose entry leads to no body: the object's list is emptied, no
  // first set named, no music.
  open_display(0x467df2);
  ctx.write32(kDisplayPhase, 0);
  EXPECT_EQ(call(LoadDisplayResources), 1);
  // One hand-over of an empty list, not the absence of a hand-over.
  EXPECT_EQ(loaded, (std::vector<std::vector<Set>>{{}}));
  EXPECT_TRUE(named.empty());
  EXPECT_TRUE(music.empty());
  EXPECT_EQ(ctx.read32(kDisplayPhase), 1u);
}

TEST_F(DisplayPreviewTest, FirstVariantPhasesFollowTheImageAndFailOutsideThem) {
  call(ResetEngineDisplayState);
  open_display(0x465d51);
  plant_dwords(kResourcePhaseTable, {0x465d66, 0x465e72, 0x4660c6, 0x466606});
  plant_cstr(0x4cbff8, "%s/a%d");
  plant_cstr(0x4cbfec, "a%d");
  plant_cstr(0x4cbfd0, "%s/b%d");
  plant_cstr(0x4cbfc0, "b%d");
  plant_cstr(0x4cbfb8, "");
  ctx.write32(kDisplayPhase, 0);
  // Drops the restart that set-up made, so an empty record shows that phase 0 makes none.
  restarts.clear();
  shutdowns = 0;
  ASSERT_EQ(call(LoadDisplayResources), 1);
  const std::vector<Set> phase0 = sets();
  ASSERT_EQ(phase0.size(), 15u);
  // Indexes run from 1, so the fifteenth set ends in 15. All four strings take the same number.
  EXPECT_EQ(phase0[14], (Set{"data/a15", "a15", "data/b15", "b15"}));
  EXPECT_TRUE(music.empty());  // the reference text: the music stays
  EXPECT_TRUE(restarts.empty());
  EXPECT_EQ(shutdowns, 0);

  // Phase 1: the engine restarted with its own paths after 34 indexed sets.
  plant_cstr(0x4cbfa4, "%s/r1a");
  plant_cstr(0x4cbf90, "%s/r1b");
  plant_cstr(0x4cbf80, "%s/r1c");
  plant_cstr(0x4cbf68, "%s/m%d");
  plant_cstr(0x4cbf5c, "m%d");
  plant_cstr(0x4cbf40, "%s/n%d");
  plant_cstr(0x4cbf30, "n%d");
  plant_cstr(0x4cbf28, "trk9");
  ASSERT_EQ(call(LoadDisplayResources), 1);
  const std::vector<Set> phase1 = sets();
  ASSERT_EQ(phase1.size(), 34u);
  for (size_t i = 0; i < 34; ++i) {
    const std::string n = std::to_string(i + 1);
    EXPECT_EQ(phase1[i], (Set{"data/m" + n, "m" + n, "data/n" + n, "n" + n}));
  }
  EXPECT_EQ(restarts, (std::vector<std::vector<std::string>>{{"data/r1a", "data/r1b", "data/r1c"}}));
  // All 34 sets are in the list before the engine restarts; this variant adds none afterwards,
  // unlike the fourth.
  EXPECT_EQ(sets_at_restart, 34u);
  EXPECT_EQ(shutdowns, 1);
  EXPECT_EQ(music.back(), "start");
  EXPECT_NE(std::find(music.begin(), music.end(), "select trk9"), music.end());
  EXPECT_EQ(ctx.read32(kDisplayPhase), 2u);

  // Phases 2 and 3: fixed sets, four and seven of them, each string from its
  // own text; the last phase's music is the reference text itself.
  const std::vector<std::array<uint32_t, 4>> fixed2 = {{0x4cbed8, 0x4cbecc, 0x4cbeb0, 0x4cbea0},
                                                       {0x4cbe88, 0x4cbe7c, 0x4cbe60, 0x4cbe50},
                                                       {0x4cbe38, 0x4cbe2c, 0x4cbe10, 0x4cbe00},
                                                       {0x4cbde8, 0x4cbddc, 0x4cbdc0, 0x4cbdb0}};
  const std::vector<std::array<uint32_t, 4>> fixed3 = {
      {0x4cbd58, 0x4cbd4c, 0x4cbd30, 0x4cbd20}, {0x4cbd08, 0x4cbcfc, 0x4cbce0, 0x4cbcd0},
      {0x4cbcb8, 0x4cbcac, 0x4cbc90, 0x4cbc80}, {0x4cbc68, 0x4cbc5c, 0x4cbc40, 0x4cbc30},
      {0x4cbc18, 0x4cbc0c, 0x4cbbf0, 0x4cbbe0}, {0x4cbbc8, 0x4cbbbc, 0x4cbba0, 0x4cbb90},
      {0x4cbb78, 0x4cbb6c, 0x4cbb50, 0x4cbb40}};
  // What one later phase needs: its set texts, its three restart paths and its track text. A music
  // value of 0 means no track text is planted and no switch is expected.
  struct Later {
    uint32_t phase;
    const std::vector<std::array<uint32_t, 4>>* fixed;
    std::array<uint32_t, 3> paths;
    uint32_t music;
  } later[] = {{2, &fixed2, {0x4cbf14, 0x4cbf00, 0x4cbef0}, 0x4cbda8},
               {3, &fixed3, {0x4cbd94, 0x4cbd80, 0x4cbd70}, 0}};
  for (const Later& l : later) {
    SCOPED_TRACE(l.phase);
    const std::string tag = "p" + std::to_string(l.phase);
    std::vector<Set> expected;
    for (size_t k = 0; k < l.fixed->size(); ++k) {
      // Every text is unique, so a string read from the wrong place shows. In phase 2, set 0
      // becomes "data/p2s0a", "p2s0b", "data/p2s0c" and "p2s0d".
      const std::string n = tag + "s" + std::to_string(k);
      const auto& f = (*l.fixed)[k];
      plant_cstr(f[0], "%s/" + n + "a");
      plant_cstr(f[1], n + "b");
      plant_cstr(f[2], "%s/" + n + "c");
      plant_cstr(f[3], n + "d");
      expected.push_back({"data/" + n + "a", n + "b", "data/" + n + "c", n + "d"});
    }
    for (uint32_t j = 0; j < 3; ++j) plant_cstr(l.paths[j], "%s/" + tag + char('a' + j));
    if (l.music) plant_cstr(l.music, "trk" + std::to_string(l.phase));
    restarts.clear();
    // Earlier phases have left music calls in the record; only those after this mark belong to the
    // phase under test.
    const size_t tracks = music.size();
    // The phase is not written here: each load relies on the number the one before it left, so the
    // rows must stay in order.
    ASSERT_EQ(call(LoadDisplayResources), 1);
    EXPECT_EQ(sets(), expected);
    EXPECT_EQ(restarts, (std::vector<std::vector<std::string>>{{"data/" + tag + "a", "data/" + tag + "b",
                                                                 "data/" + tag + "c"}}));
    EXPECT_EQ(sets_at_restart, expected.size());
    // Phases 1, 2 and 3 each shut the engine down once, so the running total equals the phase
    // number.
    EXPECT_EQ(shutdowns, static_cast<int>(l.phase));
    if (l.music)
      EXPECT_NE(std::find(music.begin() + static_cast<long>(tracks), music.end(), "select trk2"), music.end());
    else
      EXPECT_EQ(music.size(), tracks) << "the reference text: the music stays";
    EXPECT_EQ(ctx.read32(kDisplayPhase), l.phase + 1);
  }
  // The phase after the last fails, the list left empty.
  EXPECT_EQ(call(LoadDisplayResources), 0);
  EXPECT_TRUE(sets().empty());
  EXPECT_EQ(ctx.read32(kDisplayPhase), 4u);

  // Just past the last phase, and -1 when read as signed. Neither may reach the four-entry table,
  // and the phase stays as it was.
  for (uint32_t phase : {4u, 0xFFFFFFFFu}) {
    ctx.write32(kDisplayPhase, phase);
    EXPECT_EQ(call(LoadDisplayResources), 0) << phase;
    EXPECT_TRUE(sets().empty());
    EXPECT_EQ(ctx.read32(kDisplayPhase), phase);
  }
}

TEST_F(DisplayPreviewTest, ThirdVariantUsesNoDirectory) {
  call(ResetEngineDisplayState);
  open_display(0x46706f);
  // Set-up asked for three paths, so the record must be emptied before checking that the loader
  // asks for none.
  path_entries.clear();
  plant_cstr(0x4cbabc, "f%d");
  plant_cstr(0x4cbaac, "n%d");
  plant_cstr(0x4cba84, "g%d");
  plant_cstr(0x4cba70, "m%d");
  plant_cstr(0x4cba68, "t3");
  ctx.write32(kDisplayPhase, 0);
  ASSERT_EQ(call(LoadDisplayResources), 1);
  EXPECT_EQ(sets().size(), 9u);
  // The formats hold only "%d", so the texts come out without a directory: the ninth set gives
  // "f9", not "data/f9".
  EXPECT_EQ(sets()[8], (Set{"f9", "n9", "g9", "m9"}));
  EXPECT_TRUE(path_entries.empty());
}

TEST_F(DisplayPreviewTest, MusicSwitch) {
  struct Case {
    int32_t cd_state, opens;
    const char* reference;
    std::vector<std::string> calls;
    uint32_t flag;
  };
  // States 1 and 2 stop the music first, state 0 does not. When the device won't open, the calls
  // end there but the flag is still set. When the track equals the reference text, nothing is
  // called and the flag stays 0.
  const Case cases[] = {
      {1, 1, "", {"stop", "open", "no-continue 1", "select tune", "start"}, 1},
      {2, 1, "", {"stop", "open", "no-continue 1", "select tune", "start"}, 1},
      {0, 1, "", {"open", "no-continue 1", "select tune", "start"}, 1},
      {0, 0, "", {"open"}, 1},
      {1, 1, "tune", {}, 0},
  };
  plant_cstr(0x4cbb24, "%s/s.obj");
  plant_cstr(0x4cbb18, "s");
  plant_cstr(0x4cbaf8, "%s/t.obj");
  plant_cstr(0x4cbae8, "t");
  plant_cstr(0x4cbae0, "tune");
  call(ResetEngineDisplayState);
  open_display(0x466eef);
  for (const Case& k : cases) {
    cd_state = k.cd_state;
    open_result = k.opens;
    plant_cstr(kDisplayMusicReference, k.reference);
    music.clear();
    // Cleared for each case, so a 1 afterwards can only come from this load.
    ctx.write32(kDisplayMusicFlag, 0);
    // The previous case moved the phase to 1, where this variant has nothing to load and would
    // fail.
    ctx.write32(kDisplayPhase, 0);
    EXPECT_EQ(call(LoadDisplayResources), 1);
    EXPECT_EQ(music, k.calls);
    EXPECT_EQ(ctx.read32(kDisplayMusicFlag), k.flag);
  }

  // A body whose nodes can't be allocated still ran: its music is switched,
  // though no first set is named.
  plant_cstr(kDisplayMusicReference, "");
  // State 0 keeps "stop" out of the expected calls.
  cd_state = 0;
  open_result = 1;
  music.clear();
  named.clear();
  plant32(kOperatorNewSlot, code([](GuestContext& c) {
            c.eax = 0;
            c.esp += 4;
          }));
  ctx.write32(kDisplayPhase, 0);
  EXPECT_EQ(call(LoadDisplayResources), 1);
  EXPECT_TRUE(sets().empty());
  EXPECT_TRUE(named.empty());
  EXPECT_EQ(music, (std::vector<std::string>{"open", "no-continue 1", "select tune", "start"}));
}

TEST_F(DisplayPreviewTest, RestartFailureInAPhaseKeepsItsSets) {
  call(ResetEngineDisplayState);
  open_display(0x467813);
  for (uint32_t f : {0x4cb8e4u, 0x4cb8ccu, 0x4cb8b8u}) plant_cstr(f, "%s/p");
  for (uint32_t f : {0x4cb898u, 0x4cb864u}) plant_cstr(f, "%s/x%d");
  for (uint32_t f : {0x4cb888u, 0x4cb850u}) plant_cstr(f, "y%d");
  plant_cstr(0x4cb848, "t6");
  // Set after open_display, so the display itself opened normally and only the restart inside the
  // phase fails.
  restart_result = 0;
  ctx.write32(kDisplayPhase, 1);
  EXPECT_EQ(call(LoadDisplayResources), 0);
  // All 21 sets were built before the restart was tried and they stay in the list. The failure
  // comes before the hand-over, the music switch and the phase change.
  EXPECT_EQ(sets().size(), 21u);
  EXPECT_TRUE(loaded.empty());
  EXPECT_TRUE(music.empty());
  EXPECT_EQ(ctx.read32(kDisplayPhase), 1u);
}

TEST_F(DisplayPreviewTest, FramesWalkTheSetsAndThePhases) {
  call(ResetEngineDisplayState);
  plant_fourth_variant();
  open_display(0x4671f2);
  // Before the loading starts nothing is drawn.
  EXPECT_EQ(call(PrepareDisplayResources, kPreviewPixels), 0);
  EXPECT_TRUE(steps.empty());
  ASSERT_EQ(call(PrepareDisplayResourcesB), 1);
  EXPECT_EQ(call(PrepareDisplayResourcesB), 0);  // loading already

  // The music changed: the first frame counts from now.
  tick = 1000;
  EXPECT_EQ(call(PrepareDisplayResources, kPreviewPixels), 1);
  // The first frame uses up the flag that the music switch set; that is why its step is 0, while
  // the next one covers the 40 ms from 1000 to 1040.
  EXPECT_EQ(ctx.read32(kDisplayMusicFlag), 0u);
  tick = 1040;
  EXPECT_EQ(call(PrepareDisplayResources, kPreviewPixels), 1);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0], 0.0f);
  EXPECT_FLOAT_EQ(steps[1], 0.04f);
  EXPECT_EQ(ctx.read32(kDisplayLastTick), 1040u);

  // Phase 0 has one set: its end loads phase 1 without drawing again.
  steps.clear();
  named.clear();
  // An answer of 6 from the engine sequence marks the end of the current set.
  sequence_results = {6};
  tick = 1100;
  EXPECT_EQ(call(PrepareDisplayResources, kPreviewPixels), 1);
  EXPECT_EQ(steps.size(), 1u);
  EXPECT_EQ(sets().size(), 19u);
  // Loading phase 1 names its first set, and the next frame draws it.
  EXPECT_EQ(named.size(), 1u);

  // The end of a set with a successor draws twice: the next set's names in
  // between, the second time with the time since the previous frame.
  steps.clear();
  named.clear();
  // Loading phase 1 switched the music and set this flag again; left set, the next frame would
  // count from now and its step would be 0.
  ctx.write32(kDisplayMusicFlag, 0);
  sequence_results = {6, 0};
  tick = 1200;
  EXPECT_EQ(call(PrepareDisplayResources, kPreviewPixels), 1);
  EXPECT_EQ(steps.size(), 2u);
  EXPECT_FLOAT_EQ(steps[0], 0.16f);
  EXPECT_FLOAT_EQ(steps[1], 0.16f);  // since the frame at 1040: the set end drew no frame of its own
  // The second set is named once, between the two draws.
  EXPECT_EQ(named, (std::vector<std::pair<std::string, std::string>>{{"base", "part2"}}));
  EXPECT_EQ(ctx.read32(kDisplayLastTick), 1200u);

  // Walk to the last set; its end finds no third phase.
  for (uint32_t i = 0; i < 17; ++i) {
    sequence_results = {6, 0};
    steps.clear();
    ASSERT_EQ(call(PrepareDisplayResources, kPreviewPixels), 1);
  }
  steps.clear();
  sequence_results = {6};
  // The last set has no successor and phase 2 has no sets, so the frame answers 0 and loading
  // ends; later frames are refused without drawing.
  EXPECT_EQ(call(PrepareDisplayResources, kPreviewPixels), 0);
  EXPECT_EQ(steps.size(), 1u);
  EXPECT_EQ(ctx.read32(kDisplayLoading), 0u);
  steps.clear();
  EXPECT_EQ(call(PrepareDisplayResources, kPreviewPixels), 0);
  EXPECT_TRUE(steps.empty());
  EXPECT_EQ(live_strings(), strings_at_start);
}

TEST_F(DisplayPreviewTest, TheSceneObjectsDestructorFreesItsBlockByItsFlag) {
  std::vector<std::string> done;
  stand_in(DestroySceneView, [&](GuestContext&, uint32_t self) { done.push_back("view " + std::to_string(self)); });
  stand_in(OperatorDelete, [&](GuestContext&, uint32_t block) { done.push_back("delete " + std::to_string(block)); });
  // Flag 0 destroys the scene view part only. The address 0x5000 appears as 20480 in the record.
  EXPECT_EQ(call(DestroyDisplaySceneObject, 0x5000u, 0u), 0x5000u);
  EXPECT_EQ(done, std::vector<std::string>{"view 20480"});
  done.clear();
  EXPECT_EQ(call(DestroyDisplaySceneObject, 0x5000u, 1u), 0x5000u);
  // The block is freed after the view is destroyed, as the view still lives in it.
  EXPECT_EQ(done, (std::vector<std::string>{"view 20480", "delete 20480"}));
}

TEST_F(DisplayPreviewTest, CloseDeletesTheObjectAndShutsTheEngineDown) {
  call(ResetEngineDisplayState);
  // Closing a display that is not set up answers 0 and leaves the engine alone.
  EXPECT_EQ(call(CloseEngineDisplay), 0);
  EXPECT_EQ(shutdowns, 0);

  plant_fourth_variant();
  open_display(0x4671f2);
  ASSERT_EQ(call(PrepareDisplayResourcesB), 1);
  uint32_t destroy = 0;
  // A fake deleting destructor that removes its one 4-byte argument itself and records the call.
  testkit::Fake& deleted = fake_code(&destroy).pops(4);
  // The table's first entry is the one that close calls. Changing the table in place also reaches
  // the object made earlier.
  plant32(kDisplaySceneObjectTable, destroy);
  const uint32_t object = ctx.read32(kDisplayObject);
  music.clear();
  bounds.clear();
  EXPECT_EQ(call(CloseEngineDisplay), 1);
  EXPECT_EQ(music, (std::vector<std::string>{"no-continue 0"}));
  // Close puts the world back to a range of 0x400000 either way.
  EXPECT_EQ(bounds, (std::vector<std::vector<int32_t>>{
                        {-0x400000, -0x400000, -0x400000, 0x400000, 0x400000, 0x400000}}));
  ASSERT_EQ(deleted.count(), 1u);
  EXPECT_EQ(deleted.last().ecx, object);
  // The flag 1 asks the destructor to free the object's block as well.
  EXPECT_EQ(deleted.last().arg(1), 1u);
  EXPECT_EQ(shutdowns, 1);
  EXPECT_TRUE(sets().empty());
  EXPECT_EQ(ctx.read32(kDisplaySetUp), 0u);
  EXPECT_EQ(ctx.read32(kDisplayLoading), 0u);
  // The pointer keeps its old value after the close, so kDisplaySetUp tells whether a display is
  // open, not this pointer.
  EXPECT_EQ(ctx.read32(kDisplayObject), object);
}

// A first phase that won't load keeps the loading flag, so the start is
// refused from then on while the frames still draw; a shutdown that fails
// still leaves the display closed.
TEST_F(DisplayPreviewTest, AFailedFirstLoadAndAFailedShutdown) {
  call(ResetEngineDisplayState);
  open_display(0x467df2);
  // Replaces the loader only after the display is open, so the start of loading is the first to
  // see the failure.
  stand_in(LoadDisplayResources, [](GuestContext&) { return 0; });
  EXPECT_EQ(call(PrepareDisplayResourcesB), 0);
  EXPECT_EQ(ctx.read32(kDisplayLoading), 1u);
  EXPECT_EQ(ctx.read32(kDisplayPhase), 0u);
  // Refused because the loading flag is still set, not because the loader was tried again.
  EXPECT_EQ(call(PrepareDisplayResourcesB), 0);
  EXPECT_EQ(call(PrepareDisplayResources, kPreviewPixels), 1);
  EXPECT_EQ(steps.size(), 1u);

  uint32_t destroy = 0;
  fake_code(&destroy).pops(4);
  plant32(kDisplaySceneObjectTable, destroy);
  shutdown_result = 0;
  EXPECT_EQ(call(CloseEngineDisplay), 0);
  EXPECT_EQ(shutdowns, 1);
  EXPECT_EQ(ctx.read32(kDisplaySetUp), 0u);
  EXPECT_EQ(ctx.read32(kDisplayLoading), 0u);
  EXPECT_EQ(call(CloseEngineDisplay), 0);
  // Both closes answer 0, so the unchanged count shows that the second never reached the engine.
  EXPECT_EQ(shutdowns, 1);
}

TEST_F(DisplayPreviewTest, ResourceSetClassesOwnTheirStrings) {
  const uint32_t list = guest_alloc(ctx, 16);
  tk::construct_list(ctx, list);
  const uint32_t node = guest_alloc(ctx, kResourceSetNodeSize);
  // A node starts with two 4-byte links, followed by four strings of 8 bytes at +8, +16, +24 and
  // +32.
  make_string("a", node + 8);
  make_string("b", node + 16);
  make_string("c", node + 24);
  make_string("d", node + 32);
  const size_t before = live_strings();
  const uint32_t copy = call(CopyResourceSetNode, list, node);
  ASSERT_NE(copy, 0u);
  EXPECT_EQ(text_of(copy + 8) + text_of(copy + 16) + text_of(copy + 24) + text_of(copy + 32), "abcd");
  // The copy has four strings of its own, so deleting either node leaves the other's texts alone.
  EXPECT_EQ(live_strings(), before + 4);
  // CopyResourceSetNode does not link the copy; the list owns it only from here on.
  tk::append_cell(ctx, list, copy);
  const uint32_t iterator = guest_alloc(ctx, 12);
  call(ConstructResourceSetIterator, iterator, list);
  // The current set is the address of its first string, just past the links, not the node itself.
  EXPECT_EQ(call(CurrentResourceSet, iterator), copy + 8);
  call(DeleteResourceSetNode, list, 0u);  // nothing to delete
  std::vector<uint32_t> deleted;
  // Planted after the copying is done; it records block addresses and frees nothing, so the list
  // can still be read after its deletion.
  stand_in(OperatorDelete, [&](GuestContext&, uint32_t block) { deleted.push_back(block); });
  EXPECT_EQ(call(DeleteResourceSetList, list, 0u), list);
  EXPECT_EQ(ctx.read32(list), kResourceSetListTable);
  // The copy's four strings are gone, while those of the original node, which was never linked
  // into the list, still count.
  EXPECT_EQ(live_strings(), before);
  // Flags 0: the list's cells go, its own block stays.
  EXPECT_EQ(std::count(deleted.begin(), deleted.end(), list), 0);
  const uint32_t other = guest_alloc(ctx, 16);
  tk::construct_list(ctx, other);
  deleted.clear();
  EXPECT_EQ(call(DeleteResourceSetList, other, 1u), other);
  // Guards the next line, which reads the last element.
  ASSERT_FALSE(deleted.empty());
  // The list's own block goes last, after everything the destructor had to do with it.
  EXPECT_EQ(deleted.back(), other);
  EXPECT_EQ(std::count(deleted.begin(), deleted.end(), other), 1);
}

}  // namespace
}  // namespace game::exe::test
