#include "exe/objects/library_binding.h"

#include <functional>
#include <map>
#include <span>
#include <vector>

#include <gmock/gmock.h>
#include <set>
#include <string>
#include <utility>

#include "exe/objects/component_base.h"
#include "exe/objects/component_group.h"
#include "exe/objects/node_hierarchy.h"
#include "exe/objects/scene_nodes.h"
#include "objects_test.h"

namespace game::exe::test {
namespace {

using namespace recomp;

// The code of the copy: the library's entries lie below 0x4b0000; the
// routines the copy's tables name are made-up words from kFreshCode on.
constexpr uint32_t kFreshCode = 0x00680000u, kFreshEnd = 0x00690000u;
constexpr uint32_t kDraw = 0x494ba0u;

// A this-adjusting entry's code at `at`: optionally sub ecx, [ecx-4], then
// sub ecx, n (or add ecx, -n), then jmp target.
struct EntryShape {
  bool displaced = false;
  bool add_form = false;
};
std::vector<uint8_t> entry_code(uint32_t at, uint32_t adjust, uint32_t target, EntryShape shape = {}) {
  std::vector<uint8_t> code;
  const auto word = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) code.push_back(static_cast<uint8_t>(v >> 8 * i));
  };
  if (shape.displaced) code = {0x2B, 0x49, 0xFC};
  code.push_back(0x81), code.push_back(shape.add_form ? 0xC1 : 0xE9);
  word(shape.add_form ? 0u - adjust : adjust);
  code.push_back(0xE9);
  word(target - (at + static_cast<uint32_t>(code.size()) + 4));
  return code;
}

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
        case LibraryPlaceKind::Adjusting:
          at = next += 16;
          code[at] = entry_code(at, b.adjust, b.entry);
          break;
      }
    }
    layout[{0x4b21a4u, 16u}] = kDraw;
  }

  void plant_layout() {
    for (const auto& [place, word] : layout) plant32(place.first + place.second, word);
    for (const auto& [at, bytes] : code) plant_bytes(at, bytes);
  }
  static bool is_code(uint32_t word) {
    return (word >= 0x401000u && word < 0x4b0000u) || (word >= kFreshCode && word < kFreshEnd);
  }
  LibraryImage image() {
    return {[this](uint32_t table) { return !missing_tables.count(table); }, &is_code,
            [this](uint32_t address) {
              if (!is_code(address)) return std::span<const uint8_t>();
              return std::span<const uint8_t>(ctx.ptr(address), (address < kFreshCode ? 0x4b0000u : kFreshEnd) - address);
            }};
  }
  void bind() { BindLibraryTables(ctx, image()); }
  uint32_t word(uint32_t table, uint32_t slot) { return ctx.read32(table + slot); }

 public:
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> layout;
  std::map<uint32_t, std::vector<uint8_t>> code;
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

  // The component base's operations through a class's adjusting entries:
  // the model instance's ComponentInterface (+172) reaches them at +60, the
  // scene node's (+336) at +52; the node's NodeInterface entries that
  // forward to its transform part take 132 off.
  uint32_t init_self = 0, root_self = 0;
  stand_in(InitComponent, [&](GuestContext&, uint32_t self, uint32_t, uint32_t, uint32_t, uint32_t) {
    return init_self = self, 1u;
  });
  stand_in(NodeIsRoot, [&](GuestContext&, uint32_t self) { return root_self = self, 5u; });
  using Init = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
  EXPECT_EQ((call<Thiscall, Init>(word(0x4b21dc, 0), d + 172, 0u, 0u, 0u, 0u)), 1u);
  EXPECT_EQ(init_self, d + 60);
  const uint32_t node = kData + 0x3000;
  EXPECT_EQ((call<Thiscall, Init>(word(0x4b1fa4, 0), node + 336, 0u, 0u, 0u, 0u)), 1u);
  EXPECT_EQ(init_self, node + 52);
  EXPECT_EQ((call<Thiscall, uint32_t(uint32_t)>(word(0x4b1f44, 4), node + 352)), 5u);
  EXPECT_EQ(root_self, node + 220);
  // The playback component's (+144) at its base part's +48, the base part at +8.
  EXPECT_EQ((call<Thiscall, Init>(word(0x4b1d94, 0), b + 144, 0u, 0u, 0u, 0u)), 1u);
  EXPECT_EQ(init_self, b + 56);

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

// The adjusting entries the compilers of the game's time lay out, and
// other code that a table word may lead to.
struct EntryCase {
  const char* name;
  std::vector<uint8_t> code;  // at kFreshCode + 0x100; a second entry may follow at + 0x200
  std::vector<uint8_t> second;
  bool displaced;
  uint32_t adjust;  // 0: refused
  const char* refused;
};
constexpr uint32_t kEntryAt = kFreshCode + 0x100, kSecondAt = kFreshCode + 0x200, kBindingTarget = 0x4998cau;

class AdjustingEntryReading : public LibraryBindingTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(AdjustingEntryReading, ReadsTheAdjustmentOrSaysWhatItFound) {
  const EntryCase& c = GetParam();
  plant_bytes(kEntryAt, c.code);
  if (!c.second.empty()) plant_bytes(kSecondAt, c.second);
  const AdjustingEntryRead read =
      ReadAdjustingEntry(image(), [](uint32_t address) { return address == kBindingTarget; }, kEntryAt);
  if (c.adjust == 0) {
    ASSERT_FALSE(read.entry.has_value());
    EXPECT_THAT(read.refused, ::testing::HasSubstr(c.refused));
    return;
  }
  ASSERT_TRUE(read.entry.has_value()) << read.refused;
  EXPECT_EQ(read.entry->displaced, c.displaced);
  EXPECT_EQ(read.entry->adjust, c.adjust);
  EXPECT_EQ(read.entry->routine, kBindingTarget);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, AdjustingEntryReading,
    ::testing::Values(
        EntryCase{"SubtractsAConstant", entry_code(kEntryAt, 112, kBindingTarget), {}, false, 112, nullptr},
        EntryCase{"ShortForm", {0x83, 0xE9, 0x24, 0xE9, 0xC2, 0x97, 0xE1, 0xFF}, {}, false, 36, nullptr},
        EntryCase{"AddsTheNegative", entry_code(kEntryAt, 284, kBindingTarget, {false, true}), {}, false, 284, nullptr},
        EntryCase{"TakesTheDisplacementWordFirst", entry_code(kEntryAt, 156, kBindingTarget, {true, false}), {}, true,
                  156, nullptr},
        EntryCase{"JumpsIntoAnotherEntry", entry_code(kEntryAt, 8, kSecondAt), entry_code(kSecondAt, 4, kBindingTarget),
                  false, 12, nullptr},
        EntryCase{"AdjustsAnotherRegister", {0x83, 0xEA, 0x04, 0xE9, 0, 0, 0, 0}, {}, false, 0,
                  "is no adjustment of ECX by a constant"},
        EntryCase{"IsARoutine", {0x55, 0x8B, 0xEC, 0x5D, 0xC3}, {}, false, 0, "is no adjustment of ECX"},
        EntryCase{"ReturnsAfterAdjusting", {0x83, 0xE9, 0x04, 0xC3}, {}, false, 0, "does not jump on"},
        EntryCase{"JumpsToAnUnknownPlace", entry_code(kEntryAt, 8, kSecondAt), {0xCC, 0xCC}, false, 0,
                  "is no adjustment of ECX"},
        EntryCase{"JumpsOutOfTheCode", entry_code(kEntryAt, 8, 0x4c0000u), {}, false, 0,
                  "the code at 0x004c0000 is no code of the executable"},
        EntryCase{"DisplacesInASecondEntry", entry_code(kEntryAt, 8, kSecondAt),
                  entry_code(kSecondAt, 4, kBindingTarget, {true, false}), false, 0, "is no adjustment of ECX"}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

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
        OtherLayout{"AnEntryOfAnotherShape",
                    [](LibraryBindingTest& t) { t.code[t.layout[{0x4b21dcu, 0u}]] = {0x55, 0x8B, 0xEC, 0xC3}; },
                    "the class table 0x004b21dc, slot 0 (ComponentD's ComponentInterface: InitComponent): the code "
                    "at 0x"},
        OtherLayout{"AnEntryWithAnotherAdjustment",
                    [](LibraryBindingTest& t) {
                      const uint32_t at = t.layout[{0x4b21dcu, 0u}];
                      t.code[at] = entry_code(at, 108, 0x4998cau);
                    },
                    "slot 0 (ComponentD's ComponentInterface: InitComponent): its entry 0x"},
        OtherLayout{"AnEntryIntoAnUnknownPlace",
                    [](LibraryBindingTest& t) {
                      const uint32_t at = t.layout[{0x4b1f44u, 8u}];
                      t.code[at] = entry_code(at, 132, kFreshEnd - 0x100);
                      t.code[kFreshEnd - 0x100] = {0xC3};
                    },
                    "the class table 0x004b1f44, slot 2 (ComponentC's NodeInterface: GetParentNode): the code at "
                    "0x0068ff00 is no adjustment of ECX"},
        OtherLayout{"AForwardingEntryInTwoSlots",
                    [](LibraryBindingTest& t) { t.layout[{0x4b1f44u, 8u}] = t.layout[{0x4b1f44u, 4u}]; },
                    "(ComponentC's NodeInterface: GetParentNode): its word 0x"},
        OtherLayout{"AForwardingEntryWhereTheNodeHasItsOwn",
                    [](LibraryBindingTest& t) { t.layout[{0x4b1f44u, 24u}] = t.layout[{0x4b1f44u, 4u}]; },
                    "the class table 0x004b1f44, slot 6 (ComponentC's NodeInterface: AddChildNode): it holds 0x"},
        OtherLayout{"ATableTheCopyLacks", [](LibraryBindingTest& t) { t.missing_tables.insert(0x4b1ddcu); },
                    "the class table 0x004b1ddc, slot 2 (ComponentB's PlaybackInterface: release (does nothing)): "
                    "the executable has no table there"}),
    [](const ::testing::TestParamInfo<OtherLayout>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace game::exe::test
