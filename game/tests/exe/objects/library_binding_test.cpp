#include "exe/objects/library_binding.h"

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include <gmock/gmock.h>
#include <set>
#include <string>
#include <utility>

#include "exe/objects/callbacks.h"
#include "exe/objects/component_base.h"
#include "exe/objects/component_group.h"
#include "exe/objects/library_scene.h"
#include "exe/objects/node_hierarchy.h"
#include "exe/objects/object_groups.h"
#include "exe/objects/scene_nodes.h"
#include "exe/objects/scene_view.h"
#include "exe/objects/wide_component.h"
#include "group_a_class_data.h"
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

// Routines' code with forward and backward short jumps to labels, as the
// places told by their code read it.
class Assembly {
 public:
  Assembly& operator()(std::initializer_list<uint8_t> bytes) {
    code_.insert(code_.end(), bytes);
    return *this;
  }
  Assembly& word(uint32_t v) {
    for (int i = 0; i < 4; ++i) code_.push_back(static_cast<uint8_t>(v >> 8 * i));
    return *this;
  }
  Assembly& label(char name) {
    labels_[name] = code_.size();
    return *this;
  }
  // jmp (EB) or a jcc (7x) to a label.
  Assembly& jump(uint8_t opcode, char name) {
    code_.push_back(opcode);
    jumps_.push_back({code_.size(), name});
    code_.push_back(0);
    return *this;
  }
  // mov reg, [ecx or the object's register]; call [reg+offset]: a call
  // through the table of the object in `object` (an r/m code: 1 ecx, 7 edi).
  Assembly& table_call(uint8_t object, uint8_t offset) {
    (*this)({0x8B, static_cast<uint8_t>(object)});  // mov eax, [object]
    if (object != 1) (*this)({0x8B, static_cast<uint8_t>(0xC8 | object)});  // mov ecx, object
    return (*this)({0xFF, 0x50, offset});
  }
  Assembly& import_call(uint32_t word_at) { return (*this)({0xFF, 0x15}).word(word_at); }
  std::vector<uint8_t> code() const {
    std::vector<uint8_t> done = code_;
    for (const auto& [at, name] : jumps_) done[at] = static_cast<uint8_t>(labels_.at(name) - (at + 1));
    return done;
  }

 private:
  std::vector<uint8_t> code_;
  std::map<char, size_t> labels_;
  std::vector<std::pair<size_t, char>> jumps_;
};

// Import words the shaped routines call through (never run).
constexpr uint32_t kImportA = 0x4b9000u, kImportB = 0x4b9004u, kImportC = 0x4b9008u, kImportD = 0x4b900cu;

// RefreshCreatedObjects as a compiler lays it out: each created object's
// slots 13 and 10, and 11 where 10 answered nonzero.
enum class Refresh {
  TestFirst,         // the list's links, the end tested before the body
  BodyAfterAJump,    // the test at the bottom, slot 11's call out of line
  ThroughAnIterator, // a toolkit iterator on the stack, a frame state word
  OnlyTwoSlots,      // slot 11's call left out
  SlotsInAnotherOrder,
};
std::vector<uint8_t> refresh_code(Refresh layout) {
  Assembly a;
  const auto body_calls = [&](uint8_t object) {
    a.table_call(object, layout == Refresh::SlotsInAnotherOrder ? 0x28 : 0x34);
    if (object == 1) a({0x8B, 0x4E, 0x08});  // mov ecx, [esi+8]
    a.table_call(object, layout == Refresh::SlotsInAnotherOrder ? 0x34 : 0x28);
  };
  if (layout == Refresh::ThroughAnIterator) {
    a({0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x10, 0x56, 0x57, 0x8B, 0xF1});  // frame; mov esi, ecx
    a({0x8D, 0x86, 0x88, 0, 0, 0, 0x50, 0x8D, 0x4D, 0xF0}).import_call(kImportA);
    a({0xC7, 0x45, 0xFC, 0, 0, 0, 0}).jump(0xEB, 't');  // mov [ebp-4], 0
    a.label('l')({0x8D, 0x4D, 0xF0}).import_call(kImportB)({0x8B, 0xF8});  // the element: edi
    body_calls(7);
    a({0x85, 0xC0}).jump(0x74, 'n').table_call(7, 0x2c);
    a.label('n')({0x8D, 0x4D, 0xF0}).import_call(kImportC);
    a.label('t')({0x8D, 0x4D, 0xF0}).import_call(kImportD)({0x85, 0xC0}).jump(0x74, 'l');
    a({0x8D, 0x4D, 0xF0}).import_call(kImportA)({0x5F, 0x5E, 0x8B, 0xE5, 0x5D, 0xC3});
    return a.code();
  }
  // push esi; push edi; mov edi, ecx; mov esi, [edi+0x90]; lea edi, [edi+0x8c]
  a({0x56, 0x57, 0x8B, 0xF9, 0x8B, 0xB7, 0x90, 0, 0, 0, 0x8D, 0xBF, 0x8C, 0, 0, 0});
  const auto item = [&] { a({0x8B, 0x4E, 0x08}); };  // mov ecx, [esi+8]
  if (layout == Refresh::BodyAfterAJump) {
    a.jump(0xEB, 't');
    a.label('l'), item(), body_calls(1);
    a({0x85, 0xC0}).jump(0x75, 's');
    a.label('n')({0x8B, 0x76, 0x04});
    a.label('t')({0x3B, 0xF7}).jump(0x75, 'l')({0x5F, 0x5E, 0xC3});
    a.label('s'), item(), a.table_call(1, 0x2c).jump(0xEB, 'n');
    return a.code();
  }
  a({0x3B, 0xF7}).jump(0x74, 'd');
  a.label('l'), item(), body_calls(1);
  if (layout != Refresh::OnlyTwoSlots) a({0x85, 0xC0}).jump(0x74, 'n'), item(), a.table_call(1, 0x2c);
  a.label('n')({0x8B, 0x76, 0x04, 0x3B, 0xF7}).jump(0x75, 'l');
  a.label('d')({0x5F, 0x5E, 0xC3});
  return a.code();
}

// The releases of every created object, newest first, through the owner
// (ComponentInterfaceB's slot 7) with the flag 1: RemoveAllCreatedObjects
// then sets listChanged (+0x74); the component's ReleaseChildren does not,
// gives back its root node and goes on in the component base's version.
enum class Release { RemoveAll, ReleaseChildren, AfterARefresh };
std::vector<uint8_t> release_code(Release kind) {
  Assembly a;
  if (kind == Release::AfterARefresh) {
    std::vector<uint8_t> refresh = refresh_code(Refresh::TestFirst);
    refresh.pop_back();  // its ret: the release follows
    for (uint8_t b : refresh) a({b});
  }
  const auto release = [&](std::initializer_list<uint8_t> object_to_eax) {
    a({0x6A, 0x01})(object_to_eax);                   // push 1; the object
    a({0x8B, 0x48, 0x04, 0x8B, 0x49, 0x08, 0x8D, 0x4C, 0x01, 0x04, 0x51});  // its part B; push
    a({0x8B, 0x46, 0x04, 0x8B, 0x48, 0x08, 0x8D, 0x4C, 0x31, 0x04});        // the component's part B
    a.table_call(1, 0x1c)({0x8B, 0xC8, 0x8B, 0x10, 0xFF, 0x52, 0x20});     // its owner; release
  };
  a({0x56, 0x8B, 0xF1}).jump(0xEB, 't');
  a.label('l');
  release({0x8B, 0x86, 0x8C, 0, 0, 0, 0x8B, 0x40, 0x08});  // the last link's object
  a({0x8D, 0x8E, 0x88, 0, 0, 0}).import_call(kImportB);      // remove the last link
  a.label('t')({0x8D, 0x8E, 0x88, 0, 0, 0}).import_call(kImportC)({0x85, 0xC0}).jump(0x74, 'l');
  if (kind == Release::ReleaseChildren) {
    release({0x8B, 0x86, 0x98, 0, 0, 0});                  // the root node
    a({0x8D, 0x4E, 0x3C, 0x5E, 0xE9}).word(0x1234);        // on into the base's version
    return a.code();
  }
  a({0xC7, 0x46, 0x74, 0x01, 0, 0, 0, 0x5E, 0xC3});        // mov [esi+0x74], 1
  return a.code();
}

// AddCreatedObject: the owner's create (its slot 7), the new object's
// init (slot 0), on failure its release with the flag 0, and with the
// start flag its slot 11.
std::vector<uint8_t> add_created_code() {
  Assembly a;
  a({0x56, 0x57, 0x8B, 0xF1, 0x8B, 0x46, 0x04, 0x8B, 0x48, 0x08, 0x8D, 0x4C, 0x31, 0x04, 0x51});
  a.table_call(1, 0x1c)({0xFF, 0x74, 0x24, 0x10, 0x8B, 0xC8, 0x8B, 0x10, 0xFF, 0x52, 0x1C});
  a({0x85, 0xC0}).jump(0x74, 'd')({0x8B, 0xF8, 0xFF, 0x74, 0x24, 0x14, 0x8B, 0x07, 0x8B, 0xCF, 0xFF, 0x10});
  a({0x85, 0xC0}).jump(0x75, 'k');
  a({0x6A, 0x00, 0x8B, 0x46, 0x04, 0x8B, 0x48, 0x08, 0x8D, 0x4C, 0x31, 0x04});
  a.table_call(1, 0x1c)({0x8B, 0xC8, 0x8B, 0x10, 0xFF, 0x52, 0x20, 0x33, 0xC0}).jump(0xEB, 'd');
  a.label('k')({0x83, 0x7C, 0x24, 0x10, 0x00}).jump(0x74, 'r').table_call(7, 0x2c);
  a.label('r')({0x8B, 0xC7});
  a.label('d')({0x5F, 0x5E, 0xC2, 0x0C, 0x00});
  return a.code();
}

// A group's start and stop as another group's child: each child's slot 8
// (or slot 9 with 0) along the links of the group's child list (+52), then
// the started word (+44) set (or cleared); the stop removes the value it
// is called with. `through_an_iterator`: the toolkit's iterator on the
// stack, the word cleared with and.
std::vector<uint8_t> group_walk_code(bool stop, bool through_an_iterator = false) {
  Assembly a;
  const auto call_child = [&](uint8_t object) {
    if (stop) a({0x6A, 0x00});  // push 0
    a.table_call(object, stop ? 0x24 : 0x20);
  };
  if (through_an_iterator) {
    a({0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x08, 0x53, 0x57, 0x8B, 0xD9});  // frame; mov ebx, ecx
    a({0x8D, 0x43, 0x34, 0x50, 0x8D, 0x4D, 0xF8}).import_call(kImportA).jump(0xEB, 't');
    a.label('l')({0x8D, 0x4D, 0xF8}).import_call(kImportB)({0x8B, 0xF8});  // the element: edi
    call_child(7);
    a({0x8D, 0x4D, 0xF8}).import_call(kImportC);
    a.label('t')({0x8D, 0x4D, 0xF8}).import_call(kImportD)({0x85, 0xC0}).jump(0x74, 'l');
    a({0x83, 0x63, 0x2C, 0x00});  // and [ebx+0x2c], 0
    a({0x5F, 0x5B, 0x8B, 0xE5, 0x5D, 0xC2, 0x04, 0x00});
    return a.code();
  }
  // push ebx; push esi; push edi; mov ebx, ecx; mov esi, [ebx+0x3c]; lea edi, [ebx+0x38]
  a({0x53, 0x56, 0x57, 0x8B, 0xD9, 0x8B, 0x73, 0x3C, 0x8D, 0x7B, 0x38}).jump(0xEB, 't');
  a.label('l')({0x8B, 0x4E, 0x08});  // mov ecx, [esi+8]
  call_child(1);
  a({0x8B, 0x76, 0x04});  // mov esi, [esi+4]
  a.label('t')({0x3B, 0xF7}).jump(0x75, 'l');
  a({0xC7, 0x43, 0x2C, stop ? uint8_t{0} : uint8_t{1}, 0, 0, 0});  // mov [ebx+0x2c], 1 or 0
  if (!stop) a({0xB8, 0x01, 0, 0, 0});                             // mov eax, 1
  a({0x5F, 0x5E, 0x5B});
  if (stop) a({0xC2, 0x04, 0x00});
  else a({0xC3});
  return a.code();
}

// The camera's AcceptHandle at `at`: the handle argument released by a
// direct call (lea ecx, [esp+4]; call RefHandleRelease), 1 answered, the
// handle's 4 bytes removed. MatchesOwnerQuery: the owner through the
// component interface's slot 7, its slot 18 compared with the object.
std::vector<uint8_t> accept_handle_code(uint32_t at, bool releases = true) {
  Assembly a;
  if (releases) {
    a({0x8D, 0x4C, 0x24, 0x04, 0xE8}).word(0x405cd0u - (at + 9));
  }
  a({0xB8, 0x01, 0, 0, 0, 0xC2, 0x04, 0x00});
  return a.code();
}
std::vector<uint8_t> matches_owner_code() {
  Assembly a;
  a({0x56, 0x8B, 0xF1, 0x8B, 0x46, 0x04, 0x8B, 0x40, 0x08, 0x8D, 0x4C, 0x30, 0x04});  // its component interface
  a.table_call(1, 0x1c)({0x8B, 0xC8, 0x8B, 0x11, 0xFF, 0x52, 0x48});                 // the owner; its slot 18
  a({0x33, 0xC9, 0x3B, 0xC6, 0x0F, 0x94, 0xC1, 0x8B, 0xC1, 0x5E, 0xC3});             // == this
  return a.code();
}

// Where the routines told by their code lie in the fixture's code.
constexpr uint32_t kShapedCode = 0x00688000u;
constexpr std::pair<uint32_t, uint32_t> kTreeNotice{0x4b2244u, 32u};
constexpr std::pair<uint32_t, uint32_t> kGroupStart{0x4b1c14u, 32u}, kGroupStop{0x4b1c14u, 36u};
constexpr std::pair<uint32_t, uint32_t> kPlaybackStart{0x4b1e3cu, 32u}, kPlaybackStop{0x4b1e3cu, 36u};
constexpr std::pair<uint32_t, uint32_t> kCameraHandle{0x4b23ecu, 0u}, kCameraOwner{0x4b23ecu, 4u};
// The camera's clock step and passes, through its TransformInterface.
constexpr std::pair<uint32_t, uint32_t> kCameraStep{0x4b236cu, 8u}, kCameraPass{0x4b236cu, 12u};

// The good code of a place told by its code, at `at`.
std::vector<uint8_t> shaped_code(std::pair<uint32_t, uint32_t> place, uint32_t at) {
  if (place == kGroupStart || place == kPlaybackStart) return group_walk_code(false);
  if (place == kGroupStop || place == kPlaybackStop) return group_walk_code(true);
  if (place == kCameraHandle) return accept_handle_code(at);
  if (place == kCameraOwner) return matches_owner_code();
  if (place == kCameraStep) return {0xC2, 0x04, 0x00};
  if (place.first == kCameraPass.first) return {0xC3};
  // The notification callbacks' notice of their subscription's removal.
  if (place.first == 0x4b138cu || place.first == 0x4b16bcu) return {0xC3};
  return refresh_code(Refresh::TestFirst);
}
// The model instance's parameter part's slots the game's motion control
// calls.
constexpr std::pair<uint32_t, uint32_t> kParameterRelease{0x4b2224u, 8u}, kParameterFlag{0x4b2224u, 16u};
// Its slots a scene node directly under the model's root calls: the flag's
// and the scale's queries.
constexpr std::pair<uint32_t, uint32_t> kParameterFlagQuery{0x4b2224u, 12u}, kParameterScale{0x4b2224u, 20u};
// A query of three words at `offset` of ECX, copied to the address on the
// stack, which it answers.
std::vector<uint8_t> vector_query_code(uint8_t offset) {
  return {0x8B, 0x44, 0x24, 0x04, 0x8B, 0x51, offset, 0x89, 0x10, 0x8B, 0x51, static_cast<uint8_t>(offset + 4), 0x89, 0x50,
          0x04, 0x8B, 0x49, static_cast<uint8_t>(offset + 8), 0x89, 0x48, 0x08, 0xC2, 0x04, 0x00};
}
// The model instance's per-frame passes besides the draw entry.
constexpr std::pair<uint32_t, uint32_t> kVisitPass{0x4b21a4u, 12u}, kNothingPass{0x4b21a4u, 20u};

class LibraryBindingTest : public ObjectsTest {
 protected:
  LibraryBindingTest() {
    // Each place gets its routine's own word (one word for one routine,
    // wherever it is bound), an entry the entry it must hold. The draw
    // entry stands in the middle of the three pass slots, the root node's
    // visit before it and the operation that does nothing after it.
    std::map<GuestFn, uint32_t> words;
    uint32_t next = kFreshCode, shaped = kShapedCode;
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
        case LibraryPlaceKind::ByCode:
        case LibraryPlaceKind::ByCodeOrStop:
          at = shaped += 0x200;
          code[at] = shaped_code({b.place.table, b.place.slot}, at);
          break;
        case LibraryPlaceKind::ConstantAnswer:
          at = shaped += 0x200;
          code[at] = {0xB8, 0x01, 0, 0, 0, 0xC3};  // mov eax, 1; ret
          break;
        case LibraryPlaceKind::OneOfThree: at = next += 16; break;
        case LibraryPlaceKind::ParameterAccess: at = next += 16; break;
      }
    }
    // The parameter part's (+8) query of its value (+120) where the game
    // releases it, its setter where the game sets its flag.
    code[layout[kParameterRelease]] = {0x8B, 0x41, 0x70, 0xC3};
    code[layout[kParameterFlag]] = {0x8B, 0x44, 0x24, 0x04, 0x89, 0x41, 0x70, 0xC2, 0x04, 0x00};
    code[layout[kParameterFlagQuery]] = {0x8B, 0x41, 0x70, 0xC3};
    // (Longer than the room between fresh words.)
    layout[kParameterScale] = shaped += 0x200;
    code[layout[kParameterScale]] = vector_query_code(kWideParameterVector - 8);
    code[layout[kVisitPass]] = entry_code(layout[kVisitPass], 4, WideVisitTree.address);
    layout[{0x4b21a4u, 16u}] = kDraw;
    code[layout[kNothingPass]] = {0xC3};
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
  // ComponentD's primary table begins with its bind entry, as the scene's
  // attach hands it out.
  EXPECT_EQ(word(0x4b2244, 0), BindModelInstance.address);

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
  // Play, Pause and Rewind go on to the playback's own, at the object's
  // start, each telling the object to update.
  uint32_t update = 0;
  auto& updates = fake_code(&update).pops(4);
  plant32(kData + 0x2800 + kObjectUpdateSlot, update);
  plant32(b, kData + 0x2800);
  plant32(b + kPlaybackPlaying, 0);
  plant_f32(b + kPlaybackTime, 3.0f);
  call<Thiscall, void(uint32_t)>(word(0x4b1ddc, 16), b + 80);
  EXPECT_EQ(ctx.read32(b + kPlaybackPlaying), 1u);
  call<Thiscall, void(uint32_t)>(word(0x4b1ddc, 20), b + 80);
  EXPECT_EQ(ctx.read32(b + kPlaybackPlaying), 0u);
  EXPECT_EQ(ctx.read_f32(b + kPlaybackTime), 3.0f);
  call<Thiscall, void(uint32_t)>(word(0x4b1ddc, 24), b + 80);
  EXPECT_EQ(ctx.read_f32(b + kPlaybackTime), 0.0f);
  ASSERT_EQ(updates.count(), 3u);
  for (const auto& u : updates.calls()) EXPECT_EQ(u.ecx, b);
  plant32(b + kPlaybackPlaying, 1);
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

  // The notice the model instance's tree gives it, told by its code, is
  // the refresh: each created object's slots 13 and 10, and 11 where 10
  // answers nonzero.
  std::vector<std::string> refreshed;
  const uint32_t wide = kData + 0x4000;
  make_list(wide + kWideCreatedObjects);
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t object = kData + 0x5000 + 0x100 * i, table = object + 0x40;
    plant32(object, table);
    for (const uint32_t s : {kObjectChangedSlot, kObjectRunningSlot, kObjectStartedSlot})
      plant32(table + s, ObjectsTest::code([&refreshed, i, s](GuestContext& c) {
                detail::Shape<Thiscall, uint32_t(uint32_t)>::serve(c, [&](GuestContext&, uint32_t) {
                  refreshed.push_back(std::to_string(i) + ": " + std::to_string(s / 4));
                  return s == kObjectRunningSlot ? i : 0u;
                });
              }));
    append_element(wide + kWideCreatedObjects, object);
  }
  call<Thiscall, void(uint32_t)>(word(kTreeNotice.first, kTreeNotice.second), wide);
  EXPECT_EQ(refreshed, (std::vector<std::string>{"0: 13", "0: 10", "1: 13", "1: 10", "1: 11"}));

  // The camera (ComponentE): the component base's operations through its
  // ComponentInterface (+124) at its base part's (+8) +48; the handle it
  // accepts, released, answering 1; whether it is its owner's view object.
  EXPECT_EQ((call<Thiscall, Init>(word(0x4b23a4, 0), e + 124, 0u, 0u, 0u, 0u)), 1u);
  EXPECT_EQ(init_self, e + 56);
  const uint32_t held = kData + 0x6000;
  plant32(held + 4, kData + 0x6100);  // its virtual-base table: the first base at +20
  plant32(kData + 0x6104, 16);
  uint32_t deleted = 0;
  plant32(held + 20, kData + 0x6200);
  plant32(kData + 0x6200, ObjectsTest::code([&deleted](GuestContext& c) {
            detail::Shape<Thiscall, uint32_t(uint32_t, uint32_t)>::serve(
                c, [&](GuestContext&, uint32_t self, uint32_t) { return deleted = self; });
          }));
  plant32(held + 8, 1);  // its last reference
  EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(word(0x4b23ec, 0), e, held)), 1u);
  EXPECT_EQ(deleted, held + 20);
  // The camera's owner answers a view object: the camera, then another.
  const uint32_t camera = kData + 0x7000, owner = kData + 0x7400;
  plant32(camera + 4, kData + 0x7300);
  plant_dwords(kData + 0x7300, {0xfffffffcu, 112, 120});  // its component interface at +124
  plant32(camera + 124, 0x4b23a4);
  plant32(camera + 120, 0);
  plant32(camera + 8 + 12, owner);  // the base part's owner scene
  uint32_t view_object = camera;
  plant32(owner, kData + 0x7500);
  plant32(kData + 0x7500 + kSceneGetViewObjectSlot, ObjectsTest::code([&view_object](GuestContext& c) {
            detail::Shape<Thiscall, uint32_t(uint32_t)>::serve(c, [&](GuestContext&, uint32_t) { return view_object; });
          }));
  EXPECT_EQ((call<Thiscall, uint32_t(uint32_t)>(word(0x4b23ec, 4), camera)), 1u);
  view_object = camera + 124;  // another interface of it is not it
  EXPECT_EQ((call<Thiscall, uint32_t(uint32_t)>(word(0x4b23ec, 4), camera)), 0u);
  EXPECT_EQ(word(0x4b23ec, 8), SendCameraToEngine.address);
  // Its clock step and passes do nothing (the call's checks see the step's
  // 4 bytes removed).
  ctx.eax = 0x1234;
  call<Thiscall, void(uint32_t, float)>(word(kCameraStep.first, kCameraStep.second), camera + 144, 1.0f);
  for (uint32_t slot : {12u, 16u, 20u}) call<Thiscall, void(uint32_t)>(word(0x4b236c, slot), camera + 144);
  EXPECT_EQ(ctx.eax, 0x1234u);

  // A group's start and stop as another group's child, told by their code:
  // each child's start (its slot 8), then the group started; each child's
  // stop (its slot 9, with 0), then the group stopped.
  const uint32_t group = kData + 0x8000;
  make_list(group + kGroupChildren);
  std::vector<std::string> asked;
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t child = kData + 0x8400 + 0x100 * i, table = child + 0x40;
    plant32(child, table);
    plant32(table + kObjectStartSlot, ObjectsTest::code([&asked, i](GuestContext& c) {
              detail::Shape<Thiscall, uint32_t(uint32_t)>::serve(c, [&](GuestContext&, uint32_t) {
                asked.push_back(std::to_string(i) + " start");
                return 1u;
              });
            }));
    plant32(table + kObjectStopSlot, ObjectsTest::code([&asked, i](GuestContext& c) {
              detail::Shape<Thiscall, void(uint32_t, uint32_t)>::serve(c, [&](GuestContext&, uint32_t, uint32_t value) {
                asked.push_back(std::to_string(i) + " stop " + std::to_string(value));
              });
            }));
    append_element(group + kGroupChildren, child);
  }
  for (const auto& [start, stop] : {std::pair{kGroupStart, kGroupStop}, std::pair{kPlaybackStart, kPlaybackStop}}) {
    asked.clear();
    plant32(group + kGroupStarted, 0);
    call<Thiscall, uint32_t(uint32_t)>(word(start.first, start.second), group);
    EXPECT_EQ(ctx.read32(group + kGroupStarted), 1u);
    call<Thiscall, void(uint32_t, uint32_t)>(word(stop.first, stop.second), group, 0u);
    EXPECT_EQ(ctx.read32(group + kGroupStarted), 0u);
    EXPECT_EQ(asked, (std::vector<std::string>{"0 start", "1 start", "0 stop 0", "1 stop 0"}));
  }
  // A group's slot 1 answers its parent, where its members' bindings look
  // their targets up.
  plant32(b + kGroupParent, 0x5150u);
  EXPECT_EQ((call<Thiscall, uint32_t(uint32_t)>(word(0x4b1e3c, 4), b)), 0x5150u);

  // The per-frame passes: the visit runs at the ComponentInterfaceD
  // position, 4 below the interface; the other pass does nothing.
  uint32_t visited = 0;
  stand_in(WideVisitTree, [&](GuestContext&, uint32_t self) { visited = self; });
  call<Thiscall, void(uint32_t)>(word(kVisitPass.first, kVisitPass.second), d + 192);
  EXPECT_EQ(visited, d + 188);
  ctx.eax = 0x1234;
  call<Thiscall, void(uint32_t)>(word(kNothingPass.first, kNothingPass.second), d + 192);
  EXPECT_EQ(ctx.eax, 0x1234u);

  // The parameter part's setter and query, told by their code.
  call<Thiscall, void(uint32_t, uint32_t)>(word(kParameterFlag.first, kParameterFlag.second), d + 8, 0x5A5Au);
  EXPECT_EQ(ctx.read32(d + kWideParameterValue), 0x5A5Au);
  EXPECT_EQ((call<Thiscall, uint32_t(uint32_t)>(word(kParameterRelease.first, kParameterRelease.second), d + 8)),
            0x5A5Au);
  EXPECT_EQ((call<Thiscall, uint32_t(uint32_t)>(word(kParameterFlagQuery.first, kParameterFlagQuery.second), d + 8)),
            0x5A5Au);
  const uint32_t scale = kData + 0x800;
  for (uint32_t i = 0; i < 3; ++i) plant32(d + kWideParameterVector + 4 * i, 0x100u + i);
  EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(word(kParameterScale.first, kParameterScale.second), d + 8, scale)),
            scale);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ctx.read32(scale + 4 * i), 0x100u + i);
}

// The parameter part's slots the game calls, by their code: a bare return
// does nothing; code of another offset or shape stops the game when it is
// called, naming the slot.
TEST_F(LibraryBindingTest, TheParameterPartsSlotsAreToldByTheirCode) {
  code[layout[kParameterRelease]] = {0xC3};
  code[layout[kParameterFlag]] = {0x8B, 0x44, 0x24, 0x04, 0x89, 0x41, 0x74, 0xC2, 0x04, 0x00};  // +116, not +112
  plant_layout();
  bind();
  const uint32_t d = kData;
  plant32(d + kWideParameterValue, 7);
  ctx.eax = 0x1234;
  call<Thiscall, void(uint32_t)>(word(kParameterRelease.first, kParameterRelease.second), d + 8);
  EXPECT_EQ(ctx.eax, 0x1234u);
  EXPECT_FATAL((call<Thiscall, void(uint32_t, uint32_t)>(word(kParameterFlag.first, kParameterFlag.second), d + 8, 1u)),
               "the class table 0x004b2224, slot 4 (ComponentD's ComponentWideX: the flag setter");
}

// A group's slot 9 told by its code as its position's query (what a scene
// node under a model's root asks its driver's owner for): the position
// copied out to the address given, which it answers. A scale query of
// three words elsewhere than the parameter vector stops the game when it
// is called.
TEST_F(LibraryBindingTest, AGroupsPositionAndAScaleQueryAreToldByTheirCode) {
  code[layout[kPlaybackStop]] = vector_query_code(kGroupPosition);
  code[layout[kParameterScale]] = vector_query_code(kWideParameterVector - 4);
  plant_layout();
  bind();
  const uint32_t group = kData, out = kData + 0x800;
  for (uint32_t i = 0; i < 3; ++i) plant32(group + kGroupPosition + 4 * i, 0x200u + i);
  EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(word(kPlaybackStop.first, kPlaybackStop.second), group, out)),
            out);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ctx.read32(out + 4 * i), 0x200u + i);
  EXPECT_FATAL((call<Thiscall, uint32_t(uint32_t, uint32_t)>(word(kParameterScale.first, kParameterScale.second),
                                                              kData + 8, out)),
               "the class table 0x004b2224, slot 5 (ComponentD's ComponentWideX: the scale query");
}

// A pass slot whose code is none of the passes stops the game when it is
// called, naming the slot; the start binds the rest.
struct OtherPassCase {
  const char* name;
  uint32_t adjust;  // an entry into the visit taking this off ECX; 0: `code`
  std::vector<uint8_t> code;
};
class LibraryBindingOtherPass : public LibraryBindingTest, public ::testing::WithParamInterface<OtherPassCase> {};

TEST_P(LibraryBindingOtherPass, StopsWhenCalled) {
  const uint32_t at = layout[kVisitPass];
  code[at] = GetParam().adjust != 0 ? entry_code(at, GetParam().adjust, WideVisitTree.address) : GetParam().code;
  plant_layout();
  bind();
  EXPECT_FATAL((call<Thiscall, void(uint32_t)>(word(kVisitPass.first, kVisitPass.second), kData + 192)),
               "the class table 0x004b21a4, slot 3 (ComponentD's TransformInterface: a per-frame pass)");
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LibraryBindingOtherPass,
    ::testing::Values(OtherPassCase{"AnotherAdjustment", 8, {}},
                      OtherPassCase{"AReturnThatTakesAnArgument", 0, {0xC2, 0x04, 0x00}},
                      OtherPassCase{"ACallThroughATable", 0, {0x8B, 0x01, 0xFF, 0x50, 0x28, 0xC3}}),
    [](const ::testing::TestParamInfo<OtherPassCase>& info) { return std::string(info.param.name); });

// The camera's step and passes with code other than the do-nothing ones
// the start knows: the start binds the rest, and a call stops the game
// naming the slot. A stop that walks the children through the toolkit's
// iterator and clears the started word with and is the group's stop all
// the same.
TEST_F(LibraryBindingTest, TheCamerasStepAndPassesOfOtherCodeStopWhenCalled) {
  code[layout[kCameraStep]] = {0xC3};
  code[layout[kCameraPass]] = {0xC2, 0x04, 0x00};
  code[layout[kGroupStop]] = group_walk_code(true, true);
  plant_layout();
  bind();
  EXPECT_FATAL((call<Thiscall, void(uint32_t, float)>(word(kCameraStep.first, kCameraStep.second), kData, 1.0f)),
               "the class table 0x004b236c, slot 2 (ComponentE's TransformInterface: the clock step), at 0x");
  EXPECT_FATAL((call<Thiscall, void(uint32_t)>(word(kCameraPass.first, kCameraPass.second), kData)),
               "slot 3 (ComponentE's TransformInterface: a per-frame pass), at 0x00688a00: its code is not a pass "
               "that does nothing (a bare return)");
  EXPECT_EQ(ctx.functions.find(word(kGroupStop.first, kGroupStop.second)),
            ctx.functions.find(word(kPlaybackStop.first, kPlaybackStop.second)));
}

// A routine that only answers a constant, as the library's unoptimised
// code lays one out: its frame, `this` kept in it, the answer, a jump to
// the common exit, the frame taken down.
std::vector<uint8_t> framed_answer(uint32_t answer, bool leave = false) {
  Assembly a;
  a({0x55, 0x8B, 0xEC});                              // push ebp; mov ebp, esp
  if (leave) a({0x83, 0xEC, 0x08});                   // sub esp, 8
  else a({0x51});                                     // push ecx
  a({0x53, 0x56, 0x57, 0x89, 0x4D, 0xFC});            // push ebx, esi, edi; mov [ebp-4], ecx
  if (answer == 0) a({0x33, 0xC0});                   // xor eax, eax
  else a({0xB8}).word(answer);                        // mov eax, answer
  a.jump(0xEB, 'x').label('x')({0x5F, 0x5E, 0x5B});   // jmp exit; pop edi, esi, ebx
  if (leave) a({0xC9});                               // leave
  else a({0x8B, 0xE5, 0x5D});                         // mov esp, ebp; pop ebp
  return a({0xC3}).code();
}

struct AnswerCase {
  const char* name;
  std::vector<uint8_t> code;
  std::optional<uint32_t> answer;
  const char* refused;
};
class ConstantAnswerReadingTest : public LibraryBindingTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(ConstantAnswerReadingTest, ReadsTheAnswerOrSaysWhatItFound) {
  const AnswerCase& c = GetParam();
  plant_bytes(kFreshCode + 0x100, c.code);
  const ConstantAnswerReading read = ReadConstantAnswer(image(), kFreshCode + 0x100);
  EXPECT_EQ(read.answer, c.answer) << read.refused;
  if (!c.answer) {
    EXPECT_THAT(read.refused, ::testing::HasSubstr(c.refused));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ConstantAnswerReadingTest,
    ::testing::Values(
        AnswerCase{"One", {0xB8, 0x01, 0, 0, 0, 0xC3}, 1u, nullptr},
        AnswerCase{"ZeroByXor", {0x33, 0xC0, 0xC3}, 0u, nullptr},
        AnswerCase{"ZeroBySub", {0x2B, 0xC0, 0xC3}, 0u, nullptr},
        AnswerCase{"OneInAFrame", framed_answer(1), 1u, nullptr},
        AnswerCase{"ZeroInAFrame", framed_answer(0), 0u, nullptr},
        AnswerCase{"SevenInAFrameLeft", framed_answer(7, true), 7u, nullptr},
        AnswerCase{"RemovesAnArgument", {0xB8, 0x01, 0, 0, 0, 0xC2, 0x04, 0x00}, std::nullopt,
                   "returns removing 4 bytes"},
        AnswerCase{"AnswersAField", {0x8B, 0x41, 0x08, 0xC3}, std::nullopt, "does more than answer a constant at"},
        AnswerCase{"AnswersNothing", {0xC3}, std::nullopt, "returns without setting EAX to a constant"},
        AnswerCase{"LeavesAWordOnTheStack", {0x53, 0xB8, 0x01, 0, 0, 0, 0xC3}, std::nullopt,
                   "returns with its stack moved by 4 bytes"},
        AnswerCase{"TakesItsAnswerFromTheStack", {0xB8, 0x01, 0, 0, 0, 0x53, 0x58, 0xC3}, std::nullopt,
                   "returns without setting EAX"},
        AnswerCase{"CallsARoutine", {0xE8, 0, 0, 0, 0, 0xB8, 0x01, 0, 0, 0, 0xC3}, std::nullopt,
                   "does more than answer a constant"},
        AnswerCase{"RunsOutOfTheCode", {0xB8, 0x01, 0, 0, 0, 0xE9, 0, 0, 0x10, 0}, std::nullopt,
                   "does more than answer a constant"}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// The callbacks' answer whether a notification stops the clock's step, as
// a copy's own routine gives it: each table's word answers what its code
// does (here the marker callback's step ends at its markers, the view
// callback's does not); a word the two tables share answers alike; code of
// another shape stops the game when it is called, naming the slot.
constexpr std::pair<uint32_t, uint32_t> kMarkerStop{0x4b138cu, 8u}, kViewStop{0x4b16bcu, 8u};
struct StopAnswerCase {
  const char* name;
  std::vector<uint8_t> marker, view;
  bool shared;
  uint32_t marker_answer, view_answer;
  bool marker_stops;
};
class TheCallbacksStopAnswer : public LibraryBindingTest, public ::testing::WithParamInterface<StopAnswerCase> {};

TEST_P(TheCallbacksStopAnswer, IsToldByItsCode) {
  const StopAnswerCase& c = GetParam();
  code[layout[kMarkerStop]] = c.marker;
  code[layout[kViewStop]] = c.view;
  if (c.shared) layout[kViewStop] = layout[kMarkerStop];
  plant_layout();
  bind();
  const uint32_t callback = kData + 0x3000;
  plant32(callback, kViewCallbackTable);
  EXPECT_EQ(call_virtual<uint32_t(uint32_t)>(ctx, callback, 8), c.view_answer);
  plant32(callback, kMarkerCallbackTable);
  if (c.marker_stops) {
    EXPECT_FATAL(call_virtual<uint32_t(uint32_t)>(ctx, callback, 8),
                 "the game called the class table 0x004b138c, slot 2 (MarkerCallback: whether a notification stops "
                 "the clock's step), at " + hex8(layout[kMarkerStop]) + ": its code does more than answer a constant");
  } else {
    EXPECT_EQ(call_virtual<uint32_t(uint32_t)>(ctx, callback, 8), c.marker_answer);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Copies, TheCallbacksStopAnswer,
    ::testing::Values(StopAnswerCase{"EachItsOwn", framed_answer(1), framed_answer(0, true), false, 1, 0, false},
                      StopAnswerCase{"OneWordForBoth", framed_answer(1), {}, true, 1, 1, false},
                      StopAnswerCase{"AnswersAField", {0x8B, 0x41, 0x08, 0xC3}, framed_answer(1), false, 0, 1, true}),
    [](const ::testing::TestParamInfo<StopAnswerCase>& info) { return std::string(info.param.name); });

// A whole ObjectGroupA's class data, wherever the copy keeps it: read from
// the stores of its constructor's code (the Streamable table through the
// virtual-base table or at its offset), the type record from the tables'
// locators; its deleting destructor is served and the constructor stores
// the tables.
struct GroupAPlacesCase {
  const char* name;
  GroupAClassPlaces places;
  GroupAConstructorShape shape;
};
class GroupAClassReading : public LibraryBindingTest, public ::testing::WithParamInterface<GroupAPlacesCase> {};

TEST_P(GroupAClassReading, TakesTheTablesTheConstructorStores) {
  const GroupAClassPlaces& p = GetParam().places;
  put_group_a_class([&](uint32_t at, const std::vector<uint8_t>& bytes) { plant_bytes(at, bytes); }, p,
                    GetParam().shape);
  BindObjectGroupAClass(ctx, image());
  const ObjectGroupAClass& read = object_group_a_class();
  EXPECT_EQ(read.table, p.table);
  EXPECT_EQ(read.vb_table, p.vb_table);
  EXPECT_EQ(read.streamable_table, p.streamable_table);
  EXPECT_EQ(read.type, p.type);
  EXPECT_EQ(ctx.functions.find(p.deleting), (&emulated<Thiscall, DeleteObjectGroupA>));
  const uint32_t group = guest_alloc(ctx, kObjectGroupASize);
  call<Thiscall, uint32_t(uint32_t, uint32_t)>(ConstructObjectGroupA.address, group, 1u);
  EXPECT_EQ(ctx.read32(group), p.table);
  EXPECT_EQ(ctx.read32(group + 4), p.vb_table);
  EXPECT_EQ(ctx.read32(group + kObjectGroupAStreamable), p.streamable_table);
}

INSTANTIATE_TEST_SUITE_P(
    Copies, GroupAClassReading,
    ::testing::Values(
        GroupAPlacesCase{"Here", {0x4bc104u, 0x4bc120u, 0x4bc134u, 0x4bc160u, 0x4bc200u, kFreshCode + 0x800}, {}},
        GroupAPlacesCase{"ElsewhereInAnotherOrder",
                         {0x4be234u, 0x4be010u, 0x4be104u, 0x4be300u, 0x4be020u, kFreshCode + 0x900},
                         {.streamable_at_its_offset = true}}),
    [](const ::testing::TestParamInfo<GroupAPlacesCase>& info) { return std::string(info.param.name); });

// A constructor of another shape, or class data laid out otherwise, stops
// the start naming the constructor and what it found.
struct GroupARefusalCase {
  const char* name;
  GroupAConstructorShape shape;
  std::vector<std::pair<uint32_t, uint32_t>> words;  // words of the class data changed afterwards
  const char* refused;
};
constexpr GroupAClassPlaces kGroupAPlaces{0x4bc104u, 0x4bc120u, 0x4bc134u, 0x4bc160u, 0x4bc200u, kFreshCode + 0x800};
class GroupAClassRefusal : public LibraryBindingTest, public ::testing::WithParamInterface<GroupARefusalCase> {};

TEST_P(GroupAClassRefusal, StopsTheStartNamingTheConstructor) {
  put_group_a_class([&](uint32_t at, const std::vector<uint8_t>& bytes) { plant_bytes(at, bytes); }, kGroupAPlaces,
                    GetParam().shape);
  for (const auto& [at, value] : GetParam().words) plant32(at, value);
  EXPECT_FATAL(BindObjectGroupAClass(ctx, image()),
               std::string("the object library can't read a whole ObjectGroupA's class data from the copy's "
                           "ConstructObjectGroupA (0x0049c92b): ") +
                   GetParam().refused);
}

INSTANTIATE_TEST_SUITE_P(
    Copies, GroupAClassRefusal,
    ::testing::Values(
        GroupARefusalCase{"TwoTablesAtTheStart", {.second_primary = true}, {},
                          "its code stores 2 tables of the image's data at the object's start, not one"},
        GroupARefusalCase{"NoVirtualBaseTable", {.without_vb_table = true}, {},
                          "its code stores 0 tables of the image's data at +4"},
        GroupARefusalCase{"AReturnWithoutTheFlag", {.pops = 0}, {}, "it returns removing 0 bytes, not its flag's 4"},
        GroupARefusalCase{"TheStreamablePartElsewhere", {}, {{kGroupAPlaces.vb_table + 4, 76}},
                          "its virtual-base table 0x004bc120 puts the Streamable part at +80, not at +84"},
        GroupARefusalCase{"LocatorsOfTwoTypes", {}, {{kGroupAPlaces.records + 20 + 12, 0x4bc300u}},
                          "its two tables' locators name two types, 0x004bc200 and 0x004bc300"},
        GroupARefusalCase{"ALocatorForAnotherPlace", {}, {{kGroupAPlaces.records + 20 + 4, 80}},
                          "the locator of its Streamable table 0x004bc134 is for a table at +80, not at +84"},
        GroupARefusalCase{"NoStreamableObjectInItsHierarchy", {},
                          {{kGroupAPlaces.records + 20 + 20 + 16 + 12 + 24, 0x4bc300u}},
                          "its class hierarchy lacks the StreamableObject or the Streamable class"},
        GroupARefusalCase{"AnotherEntryInItsTable", {}, {{kGroupAPlaces.table + 8, 0x4a0000u}},
                          "its table 0x004bc104, slot 2 holds 0x004a0000, not StreamableHasObjectName"},
        GroupARefusalCase{"ADestructorThatIsNoCode", {}, {{kGroupAPlaces.streamable_table, 0x4c0000u}},
                          "its deleting destructor 0x004c0000 is no code of the executable"},
        GroupARefusalCase{"ADestructorThatIsAnotherRoutine", {}, {{kGroupAPlaces.streamable_table, 0x4a2f17u}},
                          "its deleting destructor 0x004a2f17 already runs another routine of this build"}),
    [](const ::testing::TestParamInfo<GroupARefusalCase>& info) { return std::string(info.param.name); });

TEST_F(LibraryBindingTest, ACopyWithoutTheLibrarysTablesBindsNothing) {
  for (const LibraryBinding& b : library_bindings()) missing_tables.insert(b.place.table);
  bind();
  EXPECT_EQ(ctx.functions.find(kFreshCode + 16), nullptr);
  UseObjectGroupAClass({});
  BindObjectGroupAClass(ctx, image());  // nor a whole ObjectGroupA's class data, whatever its constructor holds
  EXPECT_FATAL(object_group_a_class(), "the start read no class data for it");
}

// The model instance's tree notice as the copy's code may lay out each
// operation it can be: the word is served with that one.
struct NoticeCase {
  const char* name;
  std::vector<uint8_t> code;
  GuestFn routine;
};
class LibraryBindingByCode : public LibraryBindingTest, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(LibraryBindingByCode, ServesTheWordWithTheRoutineItsCodeIs) {
  code[layout[kTreeNotice]] = GetParam().code;
  plant_layout();
  bind();
  EXPECT_EQ(ctx.functions.find(word(kTreeNotice.first, kTreeNotice.second)), GetParam().routine);
  bind();  // binding again changes nothing
  EXPECT_EQ(ctx.functions.find(word(kTreeNotice.first, kTreeNotice.second)), GetParam().routine);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LibraryBindingByCode,
    ::testing::Values(
        NoticeCase{"RefreshTestingFirst", refresh_code(Refresh::TestFirst), &emulated<Thiscall, RefreshCreatedObjects>},
        NoticeCase{"RefreshWithItsBodyAfterAJump", refresh_code(Refresh::BodyAfterAJump),
                   &emulated<Thiscall, RefreshCreatedObjects>},
        NoticeCase{"RefreshThroughAnIterator", refresh_code(Refresh::ThroughAnIterator),
                   &emulated<Thiscall, RefreshCreatedObjects>},
        NoticeCase{"RemoveAll", release_code(Release::RemoveAll), &emulated<Thiscall, RemoveAllCreatedObjects>},
        NoticeCase{"NothingAtAll", {0xC3}, &emulated<Thiscall, WideNoOp>}),
    [](const ::testing::TestParamInfo<NoticeCase>& info) { return std::string(info.param.name); });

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

// Entries may jump into entries up to four deep; a fifth is refused.
TEST_F(LibraryBindingTest, AChainOfEntriesEndsAfterFourJumps) {
  for (uint32_t length : {4u, 5u}) {
    SCOPED_TRACE(length);
    for (uint32_t i = 0; i < length; ++i) {
      const uint32_t at = kEntryAt + 0x100 * i;
      plant_bytes(at, entry_code(at, 4, i + 1 < length ? at + 0x100 : kBindingTarget));
    }
    const AdjustingEntryRead read =
        ReadAdjustingEntry(image(), [](uint32_t address) { return address == kBindingTarget; }, kEntryAt);
    if (length == 4) {
      ASSERT_TRUE(read.entry.has_value()) << read.refused;
      EXPECT_EQ(read.entry->adjust, 16u);
    } else {
      EXPECT_FALSE(read.entry.has_value());
      EXPECT_THAT(read.refused, ::testing::HasSubstr("reaches no routine of this build in 4 jumps"));
    }
  }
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
        OtherLayout{"ACameraWordThatIsNoCode", [](LibraryBindingTest& t) { t.layout[{0x4b23ecu, 0u}] = 0x4b2244u; },
                    "the class table 0x004b23ec, slot 0 (ComponentE: the handle it accepts (a scene view gives its "
                    "camera a null one)): its word 0x004b2244 is no code"},
        OtherLayout{"TheCamerasTwoOperationsSwapped",
                    [](LibraryBindingTest& t) { std::swap(t.layout[kCameraHandle], t.layout[kCameraOwner]); },
                    "the class table 0x004b23ec, slot 0 (ComponentE: the handle it accepts (a scene view gives its "
                    "camera a null one)): the code at 0x"},
        OtherLayout{"ACameraThatKeepsTheHandle",
                    [](LibraryBindingTest& t) {
                      t.code[t.layout[kCameraHandle]] = accept_handle_code(t.layout[kCameraHandle], false);
                    },
                    "slot 0 (ComponentE: the handle it accepts (a scene view gives its camera a null one)): the code "
                    "at 0x00688400 makes no call through a table, returns removing 4 bytes: it is not AcceptHandle"},
        OtherLayout{"ACameraOwnerTestAskingAnotherSlot",
                    [](LibraryBindingTest& t) {
                      std::vector<uint8_t> other = matches_owner_code();
                      other[std::size(other) - 12] = 0x4c;  // its owner's slot 19, not 18
                      t.code[t.layout[kCameraOwner]] = other;
                    },
                    "slot 1 (ComponentE: whether the camera may be set (it is its scene's view object)): the code "
                    "at 0x00688600 calls through tables at 0x1c and 0x4c: it is not MatchesOwnerQuery"},
        OtherLayout{"ACameraWithoutItsPass", [](LibraryBindingTest& t) { t.layout[{0x4b23ecu, 8u}] = kDraw; },
                    "the class table 0x004b23ec, slot 2 (ComponentE: the pass a scene runs on its view object (the "
                    "camera sent to the engine)): it holds 0x00494ba0, not the entry 0x004a786c"},
        OtherLayout{"ACameraInterfaceOfAnotherLayout",
                    [](LibraryBindingTest& t) {
                      const uint32_t at = t.layout[{0x4b23a4u, 0u}];
                      t.code[at] = entry_code(at, 64, 0x4998cau);
                    },
                    "the class table 0x004b23a4, slot 0 (ComponentE's ComponentInterface: InitComponent): its "
                    "entry 0x"},
        OtherLayout{"AGroupsStartInItsStopSlot",
                    [](LibraryBindingTest& t) { t.code[t.layout[kGroupStop]] = group_walk_code(false); },
                    "the class table 0x004b1c14, slot 9 (ComponentA: Stop (as another group's child) or GetPosition): the "
                    "code at 0x00689200 calls through tables at 0x20, stores 1 at 0x2c: it is none of StopAll"},
        OtherLayout{"AStopThatRemovesNothing",
                    [](LibraryBindingTest& t) {
                      std::vector<uint8_t> stop = group_walk_code(true);
                      stop.resize(stop.size() - 3);
                      stop.push_back(0xC3);
                      t.code[t.layout[kPlaybackStop]] = stop;
                    },
                    "the code at 0x00689600 calls through tables at 0x24, pushes 0, stores 0 at 0x2c: it is none of "
                    "StopAll"},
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
        OtherLayout{"ANoticeOfAddCreatedObjectsShape",
                    [](LibraryBindingTest& t) { t.code[t.layout[kTreeNotice]] = add_created_code(); },
                    "the class table 0x004b2244, slot 8 (ComponentD: the notice its node tree gives it when a node "
                    "is added or removed): the code at 0x00688200 calls through tables at 0x1c, 0x0, 0x20 and 0x2c, "
                    "pushes 0, returns removing 12 bytes: it is none of RefreshCreatedObjects, "
                    "RemoveAllCreatedObjects or the wide component's operation that does nothing"},
        OtherLayout{"ANoticeCallingTwoOfTheRefreshsSlots",
                    [](LibraryBindingTest& t) { t.code[t.layout[kTreeNotice]] = refresh_code(Refresh::OnlyTwoSlots); },
                    "slot 8 (ComponentD: the notice its node tree gives it when a node is added or removed): the "
                    "code at 0x00688200 calls through tables at 0x34 and 0x28: it is none of"},
        OtherLayout{"ANoticeCallingTheRefreshsSlotsInAnotherOrder",
                    [](LibraryBindingTest& t) {
                      t.code[t.layout[kTreeNotice]] = refresh_code(Refresh::SlotsInAnotherOrder);
                    },
                    "calls through tables at 0x28, 0x34 and 0x2c: it is none of"},
        OtherLayout{"ANoticeOfReleaseChildrensShape",
                    [](LibraryBindingTest& t) { t.code[t.layout[kTreeNotice]] = release_code(Release::ReleaseChildren); },
                    "calls through tables at 0x1c and 0x20, pushes 1: it is none of"},
        OtherLayout{"ANoticeOfTwoShapesAtOnce",
                    [](LibraryBindingTest& t) { t.code[t.layout[kTreeNotice]] = release_code(Release::AfterARefresh); },
                    "calls through tables at 0x34, 0x28, 0x2c, 0x1c and 0x20, pushes 1, stores 1 at 0x74: it is "
                    "none of"},
        OtherLayout{"ANoticeThatDoesNothingAfterAPush",
                    [](LibraryBindingTest& t) { t.code[t.layout[kTreeNotice]] = {0x6A, 0x01, 0x59, 0xC3}; },
                    "the code at 0x00688200 makes no call through a table, pushes 1: it is none of"},
        OtherLayout{"ANoticeRunningOutOfTheCode",
                    [](LibraryBindingTest& t) {
                      t.layout[kTreeNotice] = kFreshEnd - 4;
                      t.code[kFreshEnd - 4] = {0xEB, 0x00, 0x90, 0x90};  // on past the code's end
                    },
                    "the code at 0x0068fffc runs out of the executable's code at 0x00690000"},
        OtherLayout{"ANoticeCallingThroughARegister",
                    [](LibraryBindingTest& t) { t.code[t.layout[kTreeNotice]] = {0xFF, 0xD0, 0xC3}; },
                    "the code at 0x00688200 makes no call through a table, calls through a register or an indexed "
                    "address: it is none of"},
        OtherLayout{"ANoticeThatNeverEnds",
                    [](LibraryBindingTest& t) {
                      // 600 instructions, then a jump back to the first.
                      std::vector<uint8_t> loop(600, 0x90);
                      const int32_t back = -static_cast<int32_t>(loop.size() + 5);
                      loop.push_back(0xE9);
                      for (int i = 0; i < 4; ++i) loop.push_back(static_cast<uint8_t>(static_cast<uint32_t>(back) >> (8 * i)));
                      t.code[t.layout[kTreeNotice]] = loop;
                    },
                    "the code at 0x00688200 goes on for more than 512 instructions"},
        OtherLayout{"ANoticeThatIsNoCode", [](LibraryBindingTest& t) { t.layout[kTreeNotice] = 0x4c0000u; },
                    "slot 8 (ComponentD: the notice its node tree gives it when a node is added or removed): its "
                    "word 0x004c0000 is no code"},
        OtherLayout{"ATableTheCopyLacks", [](LibraryBindingTest& t) { t.missing_tables.insert(0x4b1ddcu); },
                    "the class table 0x004b1ddc, slot 2 (ComponentB's PlaybackInterface: release (does nothing)): "
                    "the executable has no table there"}),
    [](const ::testing::TestParamInfo<OtherLayout>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace game::exe::test
