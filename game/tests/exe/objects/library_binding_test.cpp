#include "exe/objects/library_binding.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "exe/objects/component_group.h"
#include "exe/objects/scene_nodes.h"
#include "objects_test.h"

namespace game::exe::test {
namespace {

using namespace recomp;

// The code of the copy: the library's entries lie below 0x4b0000; the
// routines the copy's tables name are made-up words from kFreshCode on.
constexpr uint32_t kFreshCode = 0x00680000u, kFreshEnd = 0x00690000u;
constexpr uint32_t kDraw = 0x494ba0u;

class LibraryBindingTest : public ObjectsTest {
 protected:
  LibraryBindingTest() {
    // Each place gets its routine's own word (one word for one routine,
    // wherever it is bound), an entry the entry it must hold. The draw
    // entry stands in the middle of the three pass slots, the other two
    // get words of their own.
    std::map<GuestFn, uint32_t> words;
    uint32_t next = kFreshCode;
    for (const LibraryBinding& b : library_bindings()) {
      uint32_t& at = layout[{b.place.table, b.place.slot}];
      switch (b.kind) {
        case LibraryPlaceKind::Routine:
          if (!words.count(b.routine)) words[b.routine] = next += 16;
          at = words[b.routine];
          break;
        case LibraryPlaceKind::Entry: at = b.entry; break;
        case LibraryPlaceKind::EntryAmong: break;
        case LibraryPlaceKind::Unidentified: at = next += 16; break;
      }
    }
    layout[{0x4b21a4u, 16u}] = kDraw;
  }

  void plant_layout() {
    for (const auto& [place, word] : layout) plant32(place.first + place.second, word);
  }
  void bind() {
    BindLibraryTables(ctx, {[this](uint32_t table) { return !missing_tables.count(table); },
                            [](uint32_t word) { return (word >= 0x401000u && word < 0x4b0000u) ||
                                                       (word >= kFreshCode && word < kFreshEnd); }});
  }
  uint32_t word(uint32_t table, uint32_t slot) { return ctx.read32(table + slot); }

 public:
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> layout;
  std::set<uint32_t> missing_tables;
};

TEST_F(LibraryBindingTest, AGoodLayoutBindsEachSlotToItsRoutine) {
  plant_layout();
  bind();
  bind();  // binding again changes nothing

  // ComponentD's placement through its TransformInterface (+192, its
  // displacement word at +188 taken off): SetTransform replaces the matrix
  // of its transform part (+12, the matrix at +40 of it), GetTransform gives
  // it back.
  const uint32_t d = kData, m = kData + 0x400, out = kData + 0x500;
  plant32(d + 188, 0);
  for (uint32_t i = 0; i < 16; ++i) plant_f32(m + 4 * i, static_cast<float>(i) - 0.5f);
  call<Thiscall, void(uint32_t, uint32_t)>(word(0x4b21a4, 4), d + 192, m);
  EXPECT_EQ(ctx.read_f32(d + 52), -0.5f);
  EXPECT_EQ(ctx.read_f32(d + 52 + 60), 14.5f);
  EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(word(0x4b21a4, 0), d + 192, out)), out);
  EXPECT_EQ(ctx.read_f32(out + 60), 14.5f);

  // ComponentE's: the same operations on its transform part at +8, from its
  // TransformInterface at +144; a displacement word of 4 moves the object.
  const uint32_t e = kData + 0x1000;
  plant32(e + 4 + 140, 4);
  call<Thiscall, void(uint32_t, uint32_t)>(word(0x4b236c, 4), e + 4 + 144, m);
  EXPECT_EQ(ctx.read_f32(e + 48 + 4), 0.5f);
  EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(word(0x4b236c, 0), e + 4 + 144, out)), out);
  EXPECT_EQ(ctx.read_f32(out + 4), 0.5f);

  // ComponentB's PlaybackInterface (+80) answers the playback's words.
  const uint32_t b = kData + 0x2000;
  plant32(b + kPlaybackPlaying, 1);
  plant32(b + kPlaybackFinished, 7);
  plant_f32(b + kPlaybackTrackTime, 2.25f);
  EXPECT_EQ((call<Thiscall, uint32_t(uint32_t)>(word(0x4b1ddc, 12), b + 80)), 1u);
  EXPECT_EQ((call<Thiscall, uint32_t(uint32_t)>(word(0x4b1ddc, 32), b + 80)), 7u);
  EXPECT_EQ((call<Thiscall, float(uint32_t)>(word(0x4b1ddc, 28), b + 80)), 2.25f);
  // The query its playback runs by is the group's started word, in
  // ComponentA's table and ComponentB's alike.
  plant32(b + kGroupStarted, 0);
  EXPECT_EQ((call<Thiscall, uint32_t(uint32_t)>(word(0x4b1e3c, 40), b)), 0u);
  plant32(b + kGroupStarted, 3);
  EXPECT_EQ((call<Thiscall, uint32_t(uint32_t)>(word(0x4b1e3c, 40), b)), 3u);
  EXPECT_EQ((call<Thiscall, uint32_t(uint32_t)>(word(0x4b1c14, 40), b)), 3u);
  EXPECT_EQ(word(0x4b1c14, 44), word(0x4b1e3c, 44));  // one StartAll for both classes

  // The entries take the displacement word off and go on into their routine.
  uint32_t seen = 0;
  stand_in(GetModelProperty, [&](GuestContext&, uint32_t self, uint32_t) { return seen = self, 9u; });
  plant32(d + 160, 8);
  EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(word(0x4b220c, 12), d + 164, 0u)), 9u);
  EXPECT_EQ(seen, d + 156);

  // A place whose routine is not known stops the game when it is called,
  // naming the place.
  EXPECT_FATAL((call<Thiscall, void(uint32_t, uint32_t)>(word(0x4b23ec, 0), e, 0u)),
               "the class table 0x004b23ec, slot 0 (ComponentE: bind");
  EXPECT_FATAL((call<Thiscall, void(uint32_t)>(word(0x4b1e3c, 4), b)), "0x004b1e3c, slot 1");
  EXPECT_FATAL((call<Thiscall, void(uint32_t)>(word(0x4b21a4, 12), d + 192)), "0x004b21a4, slot 3");
}

TEST_F(LibraryBindingTest, ACopyWithoutTheLibrarysTablesBindsNothing) {
  for (const LibraryBinding& b : library_bindings()) missing_tables.insert(b.place.table);
  bind();
  EXPECT_EQ(ctx.functions.find(kFreshCode + 16), nullptr);
}

// Tables laid out otherwise than the binding knows them: each stops the
// start, naming the table and the slot.
struct OtherLayout {
  const char* name;
  std::function<void(LibraryBindingTest&)> change;
  const char* stop;
  friend void PrintTo(const OtherLayout& layout, std::ostream* out) { *out << layout.name; }
};

class LibraryBindingRefusal : public LibraryBindingTest, public ::testing::WithParamInterface<OtherLayout> {};

TEST_P(LibraryBindingRefusal, StopsNamingTheSlot) {
  GetParam().change(*this);
  plant_layout();
  EXPECT_FATAL(bind(), GetParam().stop);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LibraryBindingRefusal,
    ::testing::Values(
        OtherLayout{"PropertiesInAnotherOrder",
                    [](LibraryBindingTest& t) {
                      std::swap(t.layout[{0x4b220cu, 12u}], t.layout[{0x4b220cu, 16u}]);
                    },
                    "the class table 0x004b220c, slot 3 (ComponentD's InterfaceRoot: GetModelProperty): it holds "
                    "0x00494a60, not the entry 0x00494a50"},
        OtherLayout{"TransformSlotsInAnotherOrder",
                    [](LibraryBindingTest& t) {
                      // The draw entry where the placement belongs.
                      std::swap(t.layout[{0x4b21a4u, 4u}], t.layout[{0x4b21a4u, 16u}]);
                    },
                    "the class table 0x004b21a4, slot 1 (ComponentD's TransformInterface: SetTransform): its "
                    "word 0x00494ba0 already runs another routine"},
        OtherLayout{"OneWordForTwoRoutines",
                    [](LibraryBindingTest& t) { t.layout[{0x4b236cu, 0u}] = t.layout[{0x4b21a4u, 0u}]; },
                    " is also the class table 0x004b21a4, slot 0 (ComponentD's TransformInterface: GetTransform), "
                    "a different routine"},
        OtherLayout{"AMissingWord", [](LibraryBindingTest& t) { t.layout[{0x4b1e3cu, 56u}] = 0; },
                    "the class table 0x004b1e3c, slot 14 (ComponentB: Update): its word 0x00000000 is no code"},
        OtherLayout{"AMissingUnknownWord", [](LibraryBindingTest& t) { t.layout[{0x4b23ecu, 0u}] = 0x4b2244u; },
                    "the class table 0x004b23ec, slot 0 (ComponentE: bind"},
        OtherLayout{"NoDrawEntry", [](LibraryBindingTest& t) { t.layout[{0x4b21a4u, 16u}] = kFreshEnd - 4; },
                    "the class table 0x004b21a4, slot 3 (ComponentD's TransformInterface: the draw pass): none of "
                    "slots 3 to 5 holds the entry 0x00494ba0"},
        OtherLayout{"ATableTheCopyLacks", [](LibraryBindingTest& t) { t.missing_tables.insert(0x4b1ddcu); },
                    "the class table 0x004b1ddc, slot 2 (ComponentB's PlaybackInterface: release (does nothing)): "
                    "the executable has no table there"}),
    [](const ::testing::TestParamInfo<OtherLayout>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace game::exe::test
