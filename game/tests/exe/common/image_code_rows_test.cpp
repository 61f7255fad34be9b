// The image-data rows that read the code around a place (a constant beside
// a text, the number read after a call, a text copied in one case of a
// switch), tried on small executables assembled here: code laid out as the
// game's routines do their steps gives each row its word, and code where
// the step the row stands on is missing or ambiguous gives it none rather
// than a neighbour's word.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "exe/common/image_data.h"
#include "exe/common/shared_texts.h"
#include "exe/dialogs/dialogs.h"
#include "exe/dialogs/file_helpers.h"
#include "exe/dialogs/picture_tools.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/display/menu_kit.h"
#include "exe/display/text_windows.h"
#include "exe/scenes/scene_tables.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/sequences/sequences.h"
#include "exe/session/network_session.h"
#include "exe/session/session_pages.h"
#include "exe/session/session_screen.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/files.h"
#include "exe/shell/process.h"
#include "exe/shell/random.h"
#include "exe/shell/text_banks.h"
#include "exe/turns/network.h"
#include "exe/units/units.h"
#include "host/image_rules.h"
#include "pe/pe_image.h"
#include "pe_builder.h"

namespace game::exe {
namespace {

using recomp::testkit::PeBuilder;

constexpr uint32_t kBase = 0x400000u;
constexpr uint32_t kCodeStart = 0x402000u;  // the import directory lies below
constexpr uint32_t kDataStart = 0x4f0000u;
constexpr uint32_t kImageEnd = 0x500000u;
// Routines of the game the rows reach through calls, placed where the
// game's entries leave room.
constexpr uint32_t kHelpers = 0x4c0000u;

const ImageEntry& entry(std::string_view name) {
  for (const ImageEntry& e : image_entries())
    if (name == e.name) return e;
  throw std::invalid_argument("no image entry " + std::string(name));
}

class Image;

// Machine code written from `at` on.
class Asm {
 public:
  Asm(Image& image, uint32_t at) : image_(image), at_(at) {}
  uint32_t at() const { return at_; }
  void raw(std::initializer_list<uint8_t> bytes);
  void word(uint32_t v) { raw({uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); }
  void push(uint32_t v) { raw({0x68}), word(v); }
  void push8(uint8_t v) { raw({0x6A, v}); }
  void call(uint32_t target) { raw({0xE8}), word(target - (at_ + 4)); }
  void call_word(uint32_t word_address) { raw({0xFF, 0x15}), word(word_address); }
  void mov_esi(uint32_t v) { raw({0xBE}), word(v); }
  void mov_edi(uint32_t v) { raw({0xBF}), word(v); }
  // mov dword [address], v
  void store(uint32_t address, uint32_t v) { raw({0xC7, 0x05}), word(address), word(v); }
  // mov dword [esp + offset], v
  void store_local(uint8_t offset, uint32_t v) { raw({0xC7, 0x44, 0x24, offset}), word(v); }
  void ret() { raw({0xC3}); }
  // A forward jump (E9) or conditional branch (0F 8x) patched by land().
  uint32_t jump() { return branch({0xE9}); }
  uint32_t branch_if(uint8_t condition) { return branch({0x0F, condition}); }
  void land(uint32_t slot);
  // cmp eax, bound; ja out; jmp [table + eax*4], after sub eax, first.
  uint32_t switch_on_eax(uint32_t first, uint32_t bound, uint32_t table) {
    if (first != 0) raw({0x2D}), word(first);
    raw({0x3D}), word(bound);
    const uint32_t out = branch_if(0x87);
    raw({0xFF, 0x24, 0x85}), word(table);
    return out;
  }

 private:
  uint32_t branch(std::initializer_list<uint8_t> opcode) {
    raw(opcode);
    const uint32_t slot = at_;
    word(0);
    return slot;
  }
  Image& image_;
  uint32_t at_;
};

// The image's bytes from the code section's start to the end of the data,
// and the import words its code calls through.
class Image {
 public:
  Image() : bytes_(kImageEnd - kCodeStart, 0xCC) {
    std::fill(bytes_.begin() + (kDataStart - kCodeStart), bytes_.end(), uint8_t{0});
    // The import words the rows' calls go through, bound by the loader.
    words_ = builder_.imports({{"comdlg32.dll", {{std::string("GetOpenFileNameA"), 0}, {std::string("GetSaveFileNameA"), 0}}},
                               {"msvcrt.dll", {{std::string("atoi"), 0}, {std::string("sprintf"), 0}}},
                               {"user32.dll", {{std::string("DialogBoxParamA"), 0}}}});
    if (builder_.here() > kCodeStart - kBase) throw std::logic_error("the import directory covers the code");
  }
  uint32_t open_word() const { return kBase + words_[0]; }
  uint32_t save_word() const { return kBase + words_[0] + 4; }
  uint32_t atoi_word() const { return kBase + words_[1]; }
  uint32_t sprintf_word() const { return kBase + words_[1] + 4; }
  uint32_t dialog_word() const { return kBase + words_[2]; }

  Asm code(uint32_t address) { return Asm(*this, address); }
  uint8_t* at(uint32_t address, size_t size) {
    if (address < kCodeStart || address + size > kImageEnd) throw std::out_of_range("address outside the image");
    return &bytes_[address - kCodeStart];
  }
  // A text of the data, away from the words the rows name by address.
  uint32_t text(const std::string& s) {
    const uint32_t address = take(static_cast<uint32_t>(s.size() + 1));
    std::memcpy(at(address, s.size() + 1), s.c_str(), s.size() + 1);
    return address;
  }
  uint32_t words(const std::vector<uint32_t>& values) {
    const uint32_t address = take(static_cast<uint32_t>(4 * values.size()));
    std::memcpy(at(address, 4 * values.size()), values.data(), 4 * values.size());
    return address;
  }
  uint32_t number(double v) {
    const uint32_t address = take(8);
    std::memcpy(at(address, 8), &v, 8);
    return address;
  }

  recomp::PeImage build() {
    PeBuilder b = builder_;
    b.add_bytes(std::vector<uint8_t>(kCodeStart - kBase - b.here(), 0));
    b.add_bytes(std::vector<uint8_t>(bytes_.begin(), bytes_.begin() + (kDataStart - kCodeStart)));
    b.add_section({kDataStart - kBase, kImageEnd - kDataStart,
                   std::vector<uint8_t>(bytes_.begin() + (kDataStart - kCodeStart), bytes_.end()), false, 0xC0000040});
    b.set_entry(kCodeStart - kBase);
    std::optional<recomp::PeImage> image = recomp::parse_pe_image(b.build());
    if (!image) throw std::logic_error("the assembled executable does not parse");
    return std::move(*image);
  }

 private:
  uint32_t take(uint32_t size) {
    next_ = (next_ + 3) & ~3u;
    const uint32_t address = next_;
    next_ += size;
    if (next_ > kDataStart + 0x8000) throw std::out_of_range("no room left for the data");
    return address;
  }
  PeBuilder builder_{kBase, false};
  std::vector<uint32_t> words_;
  std::vector<uint8_t> bytes_;
  uint32_t next_ = kDataStart + 0x1000;
};

void Asm::raw(std::initializer_list<uint8_t> bytes) {
  std::copy(bytes.begin(), bytes.end(), image_.at(at_, bytes.size()));
  at_ += static_cast<uint32_t>(bytes.size());
}
void Asm::land(uint32_t slot) {
  const uint32_t offset = at_ - (slot + 4);
  std::memcpy(image_.at(slot, 4), &offset, 4);
}

// What the row `name` finds in `image`: its value, or nothing.
std::optional<uint32_t> find(const recomp::PeImage& image, std::string_view name) {
  const std::optional<recomp::ImageResolution> r = recomp::resolve_image_rule_in_image(image, entry(name).rule);
  if (!r || !r->ok) return std::nullopt;
  return r->value;
}
std::string why(const recomp::PeImage& image, std::string_view name) {
  const std::optional<recomp::ImageResolution> r = recomp::resolve_image_rule_in_image(image, entry(name).rule);
  return r ? r->found : "not read from the image";
}

// ---- the attack's voices and camera ----

struct AttackShape {
  bool counters = true;         // the shared ids' blocks turn their counter
  bool second_fifty = false;    // another block puts 50 beside a text
  bool threshold_later = false;  // the threshold is read in a block after the call's
};

struct AttackTexts {
  std::vector<uint32_t> voices;  // names 1 to 10
  uint32_t threshold = 0;
};

AttackTexts assemble_attack(Image& image, const AttackShape& shape) {
  AttackTexts t;
  for (int i = 1; i <= 10; ++i) t.voices.push_back(image.text("voice name " + std::to_string(i) + ".wav"));
  const uint32_t extra = image.text("extra sound A.wav");
  const uint32_t other_name = image.text("another name.wav");
  const uint32_t earlier = image.number(2.5);
  t.threshold = image.number(6.5);
  const uint32_t later = image.number(1.25);
  constexpr uint32_t kCopy = kHelpers;

  Asm a = image.code(PlayAttackEffect.address);
  // The camera: a number read before the draw, then RandomReal (0, 10) and
  // the comparison, then another number.
  a.raw({0xDD, 0x05}), a.word(earlier);  // fld qword [earlier]
  a.push8(10), a.push8(0);
  a.call(RandomReal.address);
  a.raw({0x83, 0xC4, 0x08});
  if (shape.threshold_later) {
    const uint32_t next = a.jump();
    a.land(next);
  }
  a.raw({0xDC, 0x1D}), a.word(t.threshold);  // fcomp qword [threshold]
  a.raw({0xDF, 0xE0});                       // fnstsw ax
  a.raw({0xDC, 0x0D}), a.word(later);        // fmul qword [later]

  // The voice choice: one block per (name, id, counter), each ending in the
  // shared load.
  struct Voice {
    int name;
    uint32_t id;
    uint32_t counter;
  };
  std::vector<Voice> voices = {{1, 50, kSequenceVoiceCycleA}, {2, 51, kSequenceVoiceCycleA}, {3, 52, kSequenceVoiceCycleA},
                               {1, 53, kSequenceVoiceCycleB}, {2, 54, kSequenceVoiceCycleB}, {3, 55, kSequenceVoiceCycleB},
                               {4, 63, 0},
                               {5, 56, kSequenceVoiceCycleA}, {6, 57, kSequenceVoiceCycleA}, {7, 58, kSequenceVoiceCycleA},
                               {8, 56, kSequenceVoiceCycleB}, {9, 57, kSequenceVoiceCycleB}, {10, 58, kSequenceVoiceCycleB}};
  std::vector<uint32_t> into;
  for (size_t i = 0; i < voices.size() + 2; ++i) {
    a.raw({0x85, 0xC0});  // test eax, eax
    into.push_back(a.branch_if(0x84));
  }
  std::vector<uint32_t> joins{a.jump()};
  size_t n = 0;
  // The extra sound: its own id beside its name.
  a.land(into[n++]);
  a.mov_esi(extra);
  a.push8(80);
  joins.push_back(a.jump());
  // Another block that puts 50 (a count), with a text only when asked.
  a.land(into[n++]);
  a.push8(50);
  if (shape.second_fifty) a.push(other_name);
  a.call(kCopy);
  joins.push_back(a.jump());
  for (const Voice& v : voices) {
    a.land(into[n++]);
    a.mov_esi(t.voices[static_cast<size_t>(v.name - 1)]);
    a.mov_edi(v.id);
    if (v.counter != 0 && (shape.counters || v.id < 56)) a.store(v.counter, 1);
    joins.push_back(a.jump());
  }
  for (uint32_t j : joins) a.land(j);
  a.raw({0x56});  // push esi
  a.call(kCopy);
  a.raw({0x57});  // push edi
  a.call(LoadSoundChecked.address);
  a.ret();
  return t;
}

std::string voice_row(size_t i) { return "sequences.voice_names[" + std::to_string(i) + "]"; }

TEST(AttackImageRows, EachVoiceNameIsTheTextBesideItsIdAndCounter) {
  Image image;
  const AttackTexts t = assemble_attack(image, {});
  const recomp::PeImage pe = image.build();
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(find(pe, voice_row(i)), t.voices[i]) << voice_row(i) << ": " << why(pe, voice_row(i));
}

TEST(AttackImageRows, AVoiceWhoseBlockIsNotToldApartIsNotFound) {
  {
    // The shared ids' blocks turn no counter: names 5 to 10 have no block.
    Image image;
    const AttackTexts t = assemble_attack(image, {.counters = false});
    const recomp::PeImage pe = image.build();
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(find(pe, voice_row(i)), t.voices[i]) << voice_row(i);
    for (size_t i = 4; i < 10; ++i) EXPECT_EQ(find(pe, voice_row(i)), std::nullopt) << voice_row(i);
    EXPECT_NE(why(pe, voice_row(4)).find("0 data addresses beside the constant 56"), std::string::npos) << why(pe, voice_row(4));
  }
  {
    // Two blocks put 50 beside a text: name 1 is not taken from either.
    Image image;
    const AttackTexts t = assemble_attack(image, {.second_fifty = true});
    const recomp::PeImage pe = image.build();
    EXPECT_EQ(find(pe, voice_row(0)), std::nullopt);
    EXPECT_NE(why(pe, voice_row(0)).find("wanted exactly 1"), std::string::npos) << why(pe, voice_row(0));
    EXPECT_EQ(find(pe, voice_row(1)), t.voices[1]);
  }
}

TEST(AttackImageRows, TheViewThresholdIsTheNumberComparedRightAfterTheDraw) {
  Image image;
  const AttackTexts t = assemble_attack(image, {});
  EXPECT_EQ(find(image.build(), "sequences.view_threshold"), t.threshold);

  // Read only in a later block: not the draw's comparison.
  Image later;
  assemble_attack(later, {.threshold_later = true});
  const recomp::PeImage pe = later.build();
  EXPECT_EQ(find(pe, "sequences.view_threshold"), std::nullopt);
  EXPECT_NE(why(pe, "sequences.view_threshold").find("after call 1 to 0x4638e0 (at"), std::string::npos)
      << why(pe, "sequences.view_threshold");
}

// ---- CreateUnitModel's two dispatches ----

struct ModelShape {
  bool fixed_body = true;     // a name source copies the fixed name
  bool second_number = false;  // the timed set-up reads another number of the data
};

struct ModelTexts {
  uint32_t name = 0, scale = 0;
};

ModelTexts assemble_model(Image& image, const ModelShape& shape) {
  ModelTexts t;
  t.name = image.text("fixed model.3do");
  const uint32_t empty = image.text("");
  const uint32_t outside = image.text("slot name");
  t.scale = image.number(0.5);  // read as a float; any 4 bytes of the data do
  const uint32_t other = image.number(3.0);
  const uint32_t names = image.words({0, 0, 0, 0, 0});
  const uint32_t setups = image.words({0, 0, 0, 0, 0});
  std::vector<uint32_t> name_cases, setup_cases;

  Asm a = image.code(CreateUnitModel.address);
  a.raw({0x8B, 0x44, 0x24, 0x0C});  // mov eax, [esp+12]: the kind
  const uint32_t no_name = a.switch_on_eax(0, 4, names);
  std::vector<uint32_t> to_join;
  // List B, list D (twice): their readers' calls.
  for (uint32_t reader : {kHelpers + 0x10, kHelpers + 0x20, kHelpers + 0x20}) {
    name_cases.push_back(a.at());
    a.raw({0x53, 0x56});  // push ebx; push esi
    a.call(reader);
    a.raw({0x83, 0xC4, 0x08});
    to_join.push_back(a.jump());
  }
  // The fixed name, copied inline: two words of one text.
  name_cases.push_back(a.at());
  if (shape.fixed_body) {
    a.raw({0xA1}), a.word(t.name);                    // mov eax, [name]
    a.raw({0x89, 0x44, 0x24, 0x10});                  // mov [esp+16], eax
    a.raw({0x8B, 0x0D}), a.word(t.name + 4);          // mov ecx, [name + 4]
    a.raw({0x89, 0x4C, 0x24, 0x14});                  // mov [esp+20], ecx
  } else {
    a.call(kHelpers + 0x30);
  }
  to_join.push_back(a.jump());
  // The default: the empty text.
  a.land(no_name);
  const uint32_t default_body = a.at();
  a.raw({0xA0}), a.word(empty);  // mov al, [empty]
  for (uint32_t j : to_join) a.land(j);
  // The slot's name, outside the dispatch.
  a.push(outside);
  a.call(kHelpers + 0x40);
  a.raw({0xD9, 0x05}), a.word(other);  // fld dword [other]
  a.raw({0x8B, 0x44, 0x24, 0x0C});
  const uint32_t no_setup = a.switch_on_eax(0, 4, setups);
  to_join.clear();
  // Looping move: the rate as an immediate.
  setup_cases.push_back(a.at());
  a.push(100000), a.call(kHelpers + 0x50);
  a.push(0x40000000u), a.call(kHelpers + 0x50);
  to_join.push_back(a.jump());
  // Timed one-shot: the length times the scale.
  setup_cases.push_back(a.at());
  a.push(0x40C00000u), a.call(kHelpers + 0x50);
  a.call(kHelpers + 0x60);
  a.raw({0xD8, 0x0D}), a.word(t.scale);  // fmul dword [scale]
  if (shape.second_number) a.raw({0xD8, 0x05}), a.word(other);  // fadd dword [other]
  a.raw({0xD9, 0x5E, 0x14});             // fstp dword [esi+20]
  to_join.push_back(a.jump());
  // Looping random phase: RandomReal's result onto the stack.
  setup_cases.push_back(a.at());
  a.push8(10), a.push8(0), a.call(RandomReal.address);
  a.raw({0xD9, 0x1C, 0x24});  // fstp dword [esp]
  to_join.push_back(a.jump());
  a.land(no_setup);
  const uint32_t none = a.at();
  for (uint32_t j : to_join) a.land(j);
  a.ret();

  // Kinds 0..4: list B, list D, the fixed name, list D, the default; and
  // move, timed, random, timed, none.
  const std::vector<uint32_t> name_table = {name_cases[0], name_cases[1], name_cases[3], name_cases[2], default_body};
  const std::vector<uint32_t> setup_table = {setup_cases[0], setup_cases[1], setup_cases[2], setup_cases[1], none};
  std::memcpy(image.at(names, 20), name_table.data(), 20);
  std::memcpy(image.at(setups, 20), setup_table.data(), 20);
  return t;
}

TEST(SceneImageRows, TheFixedModelNameAndTheScaleAreTheDispatchesOwnData) {
  Image image;
  const ModelTexts t = assemble_model(image, {});
  const recomp::PeImage pe = image.build();
  EXPECT_EQ(find(pe, "scenes.fixed_model_name"), t.name) << why(pe, "scenes.fixed_model_name");
  EXPECT_EQ(find(pe, "scenes.play_length_scale"), t.scale) << why(pe, "scenes.play_length_scale");

  // No body copies a name, and the timed set-up reads two numbers: neither
  // row takes a word from elsewhere in the routine.
  Image other;
  assemble_model(other, {.fixed_body = false, .second_number = true});
  const recomp::PeImage bad = other.build();
  EXPECT_EQ(find(bad, "scenes.fixed_model_name"), std::nullopt);
  EXPECT_NE(why(bad, "scenes.fixed_model_name").find("0 copied texts in the cases of switch 1"), std::string::npos)
      << why(bad, "scenes.fixed_model_name");
  EXPECT_EQ(find(bad, "scenes.play_length_scale"), std::nullopt);
  EXPECT_NE(why(bad, "scenes.play_length_scale").find("2 x87 data operands in the cases of switch 2"), std::string::npos)
      << why(bad, "scenes.play_length_scale");
}

// Fills the jump table at `table`: `count` words, each `out` except the
// given cases.
void patch_table(Image& image, uint32_t table, uint32_t count, uint32_t first, uint32_t out,
                 std::initializer_list<std::pair<uint32_t, uint32_t>> cases) {
  std::vector<uint32_t> words(count, out);
  for (const auto& [value, code] : cases) words.at(value - first) = code;
  std::memcpy(image.at(table, 4 * count), words.data(), 4 * count);
}

// ---- the mission settings dialog's save paths ----

struct MissionShape {
  bool extension_later = false;  // the own file's path is tested before the extension joins it
  bool two_defaults = false;     // the save-as chooser's block copies two texts
  bool script_apart = false;     // the script file's action opens its dialog through a routine of its own
};

struct MissionTexts {
  uint32_t extension = 0, mission = 0, objects = 0, objects_filter = 0;
};

constexpr uint32_t kMissionIds = 163;  // 1315 ..= 1477
constexpr uint32_t kScriptFileId = 1330, kLoadObjectsId = 1390, kObjectsId = 1400;

MissionTexts assemble_mission(Image& image, const MissionShape& shape) {
  MissionTexts t;
  const uint32_t filter = image.text("Missions");
  const uint32_t folder = image.text("DATA");
  t.mission = image.text("NEWMISSION");
  const uint32_t title = image.text("TITLE");
  t.extension = image.text(".MIS");
  const uint32_t script = image.text("%s.SCR");
  const uint32_t objects_filter = image.text("Objects");
  t.objects = image.text("OBJECTS.DAT");
  const uint32_t table = image.words(std::vector<uint32_t>(kMissionIds, 0));

  Asm a = image.code(SaveLoadDialogProc.address);
  a.raw({0x8B, 0x44, 0x24, 0x0C});  // mov eax, [esp+12]: wParam
  const uint32_t out_slot = a.switch_on_eax(1315, kMissionIds - 1, table);

  // Apply: save as (0x525), else to the mission's own file, then the script.
  const uint32_t apply = a.at();
  a.call(kHelpers + 0x10);
  a.raw({0x81, 0x7C, 0x24, 0x0C}), a.word(0x525);  // cmp dword [esp+12], 0x525
  const uint32_t own_slot = a.branch_if(0x85);
  a.raw({0xF3, 0xAB});  // rep stosd: the record zeroed
  a.store_local(0x2C, filter);
  a.mov_esi(t.mission), a.raw({0xF3, 0xA5});
  if (shape.two_defaults) a.mov_esi(title), a.raw({0xF3, 0xA5});
  a.store_local(0x4C, folder);
  a.raw({0x8D, 0x44, 0x24, 0x20, 0x50});  // lea eax, [esp+32]; push eax
  a.call_word(image.save_word());
  const uint32_t tail_slot = a.jump();
  a.land(own_slot);
  a.call(kHelpers + 0x20);  // the mission file name
  a.raw({0x50}), a.push8(9);
  a.call(BuildDataPath.address);
  a.raw({0x83, 0xC4, 0x08, 0x8B, 0xF8, 0xF2, 0xAE});  // add esp, 8; mov edi, eax; repne scasb
  if (shape.extension_later) {
    a.raw({0x85, 0xC0});
    const uint32_t skip = a.branch_if(0x84);
    a.land(skip);
  }
  a.mov_esi(t.extension), a.raw({0xF3, 0xA4});
  a.call(kHelpers + 0x30);
  // Either save: the file opened, the mission saved; then the script file,
  // and dialog 135 when asked for.
  a.land(tail_slot);
  a.call(OpenFileReadWrite.address);
  a.call(SaveMissionState.address);
  a.push8(9);
  a.call(BuildDataPath.address);
  a.raw({0x83, 0xC4, 0x08, 0x50});
  a.push(script);
  a.call(kHelpers + 0x40);
  a.push8(0), a.push(LaunchDialogProc.address), a.push8(0), a.push(135), a.push8(0);
  a.call_word(image.dialog_word());
  const uint32_t apply_out = a.jump();

  // The script file: dialog 135.
  const uint32_t script_file = a.at();
  if (shape.script_apart) {
    a.call(kHelpers + 0x50);
  } else {
    a.push8(0), a.push(LaunchDialogProc.address), a.push8(0), a.push(135), a.push8(0);
    a.call_word(image.dialog_word());
  }
  const uint32_t script_out = a.jump();

  // Load scene objects: the open chooser, then the file opened.
  const uint32_t load_objects = a.at();
  a.store_local(0x2C, objects_filter);
  a.raw({0x8D, 0x44, 0x24, 0x20, 0x50});
  a.call_word(image.open_word());
  a.call(OpenFileReadWrite.address);
  const uint32_t load_out = a.jump();

  // Save scene objects: the default name copied a word at a time.
  const uint32_t objects = a.at();
  a.store_local(0x2C, objects_filter);
  a.raw({0xA1}), a.word(t.objects);                        // mov eax, [name]
  a.raw({0x89, 0x44, 0x24, 0x60});                         // mov [esp+96], eax
  a.raw({0x8B, 0x0D}), a.word(t.objects + 4);              // mov ecx, [name + 4]
  a.raw({0x89, 0x4C, 0x24, 0x64});
  a.raw({0x8D, 0x44, 0x24, 0x20, 0x50});
  a.call_word(image.save_word());
  a.call(OpenFileReadWrite.address);
  const uint32_t objects_out = a.jump();

  a.land(out_slot);
  const uint32_t out = a.at();
  for (uint32_t slot : {apply_out, script_out, load_out, objects_out}) a.land(slot);
  a.raw({0x33, 0xC0, 0xC2, 0x10, 0x00});  // xor eax, eax; ret 16
  patch_table(image, table, kMissionIds, 1315, out,
              {{0x525, apply}, {kScriptFileId, script_file}, {kLoadObjectsId, load_objects}, {kObjectsId, objects}});
  t.objects_filter = objects_filter;
  return t;
}

TEST(MissionImageRows, TheSavePathsTextsAreTheApplyCasesAndTheObjectChoosers) {
  Image image;
  const MissionTexts t = assemble_mission(image, {});
  const recomp::PeImage pe = image.build();
  EXPECT_EQ(find(pe, "dialogs.mission_file_extension"), t.extension) << why(pe, "dialogs.mission_file_extension");
  EXPECT_EQ(find(pe, "dialogs.default_mission_file"), t.mission) << why(pe, "dialogs.default_mission_file");
  // The apply case's chooser comes first; the objects' is the one outside it.
  EXPECT_EQ(find(pe, "dialogs.default_object_file"), t.objects) << why(pe, "dialogs.default_object_file");
  EXPECT_EQ(find(pe, "dialogs.object_filter"), t.objects_filter) << why(pe, "dialogs.object_filter");
}

// The actions the apply action shares its calls with: each the one case
// other than apply's (and, for loading the objects, than saving them) that
// makes its call.
TEST(MissionImageRows, TheSceneObjectAndScriptActionsAreTheCasesApartFromApply) {
  Image image;
  assemble_mission(image, {});
  const recomp::PeImage pe = image.build();
  EXPECT_EQ(find(pe, "dialogs.mission_script_file_id"), kScriptFileId) << why(pe, "dialogs.mission_script_file_id");
  EXPECT_EQ(find(pe, "dialogs.mission_load_objects_id"), kLoadObjectsId) << why(pe, "dialogs.mission_load_objects_id");
  EXPECT_EQ(find(pe, "dialogs.mission_save_objects_id"), kObjectsId) << why(pe, "dialogs.mission_save_objects_id");

  // Only apply's case opening dialog 135: the script file's action is not
  // taken for it.
  Image apart;
  assemble_mission(apart, {.script_apart = true});
  const recomp::PeImage bad = apart.build();
  EXPECT_EQ(find(bad, "dialogs.mission_script_file_id"), std::nullopt);
  EXPECT_NE(why(bad, "dialogs.mission_script_file_id").find("has 0 calls of user32.dll!DialogBoxParamA"),
            std::string::npos)
      << why(bad, "dialogs.mission_script_file_id");
}

TEST(MissionImageRows, ASavePathTextNotWhereTheStepsPutItIsNotFound) {
  Image image;
  assemble_mission(image, {.extension_later = true, .two_defaults = true});
  const recomp::PeImage pe = image.build();
  EXPECT_EQ(find(pe, "dialogs.mission_file_extension"), std::nullopt);
  EXPECT_NE(why(pe, "dialogs.mission_file_extension").find("0 copied texts in case 1317 of switch 1 from 1315 after call 1"),
            std::string::npos)
      << why(pe, "dialogs.mission_file_extension");
  EXPECT_EQ(find(pe, "dialogs.default_mission_file"), std::nullopt);
  EXPECT_NE(why(pe, "dialogs.default_mission_file").find("2 copied texts"), std::string::npos)
      << why(pe, "dialogs.default_mission_file");
}

// ---- the picture tools ----

struct PictureShape {
  bool second_preset = false;  // the browse chooser's block copies another text
  bool shared_read = false;    // reading a set is a routine of its own
  bool two_numbers = false;    // two cases read a number with atoi
  bool shared_redraw = false;  // the redraw is a routine of its own
};

struct PictureTexts {
  uint32_t set_name = 0, index_name = 0, pattern = 0, header = 0, info = 0;
};

constexpr uint32_t kFrameIds = 249;  // 1031 ..= 1279
constexpr uint32_t kOpenId = 1032, kPreviousId = 1033, kReloadId = 1037, kExchangeId = 1050, kSaveId = 1100;
constexpr uint32_t kReadSetup = kHelpers + 0x100, kProcessList = kHelpers + 0x200, kFrameProc = kHelpers + 0x300,
                   kReadSet = kHelpers + 0x380, kShowFrame = kHelpers + 0x800, kShowFrameInfo = kHelpers + 0x880,
                   kRedraw = kHelpers + 0x900;

PictureTexts assemble_pictures(Image& image, const PictureShape& shape) {
  PictureTexts t;
  t.set_name = image.text("SET.PIC");
  t.index_name = image.text("INDEX.PIC");
  t.pattern = image.text("*.bmp");
  const uint32_t other = image.text("other");
  const uint32_t extension = image.text("bmp");
  t.header = image.text("%d %d");
  t.info = image.text("%d: %d %d %dx%d at %d,%d");
  Asm info = image.code(kShowFrameInfo);
  for (int i = 0; i < 7; ++i) info.raw({0x50});
  info.push(t.info), info.raw({0x57});
  info.call_word(image.sprintf_word());
  info.ret();
  Asm redraw = image.code(kRedraw);
  redraw.call(kShowFrame), redraw.call(kShowFrameInfo), redraw.ret();
  const uint32_t global = image.words({7});

  // The set-up: its three direct calls, the browse command, the frame dialog.
  Asm a = image.code(PictureSetupDialogProc.address);
  a.call(kHelpers + 0x10);
  a.call(kHelpers + 0x20);
  a.call(kReadSetup);
  a.raw({0x85, 0xC0});
  const uint32_t browse_slot = a.branch_if(0x84);
  a.push8(0), a.push(kFrameProc), a.push8(0), a.push(103), a.push8(0);
  a.call_word(image.dialog_word());
  a.ret();
  a.land(browse_slot);
  a.raw({0xF3, 0xAB});
  a.mov_esi(t.pattern), a.raw({0xF3, 0xA5});
  a.mov_esi(texts::kEmptyText), a.raw({0xF3, 0xA5});
  if (shape.second_preset) a.mov_esi(other), a.raw({0xF3, 0xA5});
  a.store_local(0x5C, extension);
  a.raw({0x8D, 0x44, 0x24, 0x20, 0x50});
  a.call_word(image.open_word());
  a.ret();

  Asm setup = image.code(kReadSetup);
  setup.call(kProcessList);
  setup.ret();

  // ProcessPictureList: the prefix and the set file's name (copied a word
  // at a time), then the index file's, then a global.
  Asm list = image.code(kProcessList);
  list.raw({0xA1}), list.word(t.set_name);
  list.raw({0x89, 0x07});                      // mov [edi], eax
  list.raw({0x8B, 0x0D}), list.word(t.set_name + 4);
  list.raw({0x89, 0x4F, 0x04});                // mov [edi+4], ecx
  list.push(t.index_name);
  list.raw({0x56});
  list.call(kHelpers + 0x30);
  list.raw({0xA1}), list.word(global);
  list.ret();

  // The frame dialog: the palette's chooser, then the switch on the ids.
  const uint32_t table = image.words(std::vector<uint32_t>(kFrameIds, 0));
  Asm f = image.code(kFrameProc);
  f.raw({0x8D, 0x44, 0x24, 0x20, 0x50});
  f.call_word(image.open_word());
  f.raw({0x8B, 0x44, 0x24, 0x0C});
  const uint32_t out_slot = f.switch_on_eax(kOpenId - 1, kFrameIds - 1, table);
  std::vector<uint32_t> outs;
  // A set read: its header line, then the redraw (the frame, then its
  // numbers), with the report of a failed read on the way.
  const auto read_set = [&] {
    f.raw({0x56}), f.push(0x4f2000);
    f.call(shape.shared_read ? kReadSet : ReadFileToBlock.address);
    f.push8(0), f.call(DebugLogStub.address);
    f.raw({0x51, 0x52}), f.push(t.header), f.raw({0x57});
    f.call_word(image.sprintf_word());
    if (shape.shared_redraw) {
      f.call(kRedraw);
    } else {
      f.call(kShowFrame);
      f.call(kShowFrameInfo);
    }
  };
  const uint32_t reload = f.at();
  read_set();
  outs.push_back(f.jump());
  const uint32_t open = f.at();
  f.raw({0x8D, 0x44, 0x24, 0x20, 0x50});
  f.call_word(image.open_word());
  read_set();
  outs.push_back(f.jump());
  const uint32_t exchange = f.at();
  f.raw({0x8D, 0x44, 0x24, 0x10, 0x50});
  f.call_word(image.atoi_word());
  outs.push_back(f.jump());
  const uint32_t save = f.at();
  f.push(0x4f2000), f.raw({0x56});
  f.call(OpenFileReadWrite.address);
  outs.push_back(f.jump());
  const uint32_t previous = f.at();
  f.call(kHelpers + 0x40);
  if (shape.two_numbers) f.call_word(image.atoi_word());
  outs.push_back(f.jump());
  f.land(out_slot);
  const uint32_t out = f.at();
  for (uint32_t o : outs) f.land(o);
  f.raw({0x33, 0xC0, 0xC2, 0x10, 0x00});
  patch_table(image, table, kFrameIds, kOpenId - 1, out,
              {{kOpenId, open}, {kPreviousId, previous}, {kReloadId, reload}, {kExchangeId, exchange}, {kSaveId, save}});
  return t;
}

TEST(PictureImageRows, TheOutputNamesThePatternAndTheFrameCommandsIds) {
  Image image;
  const PictureTexts t = assemble_pictures(image, {});
  const recomp::PeImage pe = image.build();
  EXPECT_EQ(find(pe, "picture_tools.set_file_name"), t.set_name) << why(pe, "picture_tools.set_file_name");
  EXPECT_EQ(find(pe, "picture_tools.index_file_name"), t.index_name) << why(pe, "picture_tools.index_file_name");
  EXPECT_EQ(find(pe, "picture_tools.browse_pattern"), t.pattern) << why(pe, "picture_tools.browse_pattern");
  const struct {
    const char* row;
    uint32_t id;
  } ids[] = {{"picture_tools.frame_open_id", kOpenId},
             {"picture_tools.frame_exchange_id", kExchangeId},
             {"picture_tools.frame_save_id", kSaveId},
             {"picture_tools.frame_reload_id", kReloadId}};
  for (const auto& i : ids) EXPECT_EQ(find(pe, i.row), i.id) << i.row << ": " << why(pe, i.row);
  EXPECT_EQ(find(pe, "picture_tools.header_format"), t.header) << why(pe, "picture_tools.header_format");
  EXPECT_EQ(find(pe, "picture_tools.frame_info_format"), t.info) << why(pe, "picture_tools.frame_info_format");
}

TEST(PictureImageRows, TheFrameInfoFormatIsNotTakenFromARedrawOfItsOwn) {
  // The redraw a routine of its own: the second call after the header line
  // is the next case's, which formats nothing.
  Image image;
  assemble_pictures(image, {.shared_redraw = true});
  const recomp::PeImage pe = image.build();
  EXPECT_EQ(find(pe, "picture_tools.frame_info_format"), std::nullopt);
  EXPECT_NE(why(pe, "picture_tools.frame_info_format").find("0 calls of msvcrt.dll!sprintf"), std::string::npos)
      << why(pe, "picture_tools.frame_info_format");
}

TEST(PictureImageRows, ACommandOrTextThatIsNotTheOnlyOneOfItsKindIsNotFound) {
  Image image;
  assemble_pictures(image, {.second_preset = true, .shared_read = true, .two_numbers = true});
  const recomp::PeImage pe = image.build();
  for (const char* row : {"picture_tools.browse_pattern", "picture_tools.frame_exchange_id"}) {
    EXPECT_EQ(find(pe, row), std::nullopt) << row;
    EXPECT_NE(why(pe, row).find("wanted exactly 1"), std::string::npos) << why(pe, row);
  }
  // The set read by a routine of its own: no case reads it but open's.
  EXPECT_EQ(find(pe, "picture_tools.frame_reload_id"), std::nullopt);
  EXPECT_NE(why(pe, "picture_tools.frame_reload_id").find("0 calls to 0x4472f0"), std::string::npos)
      << why(pe, "picture_tools.frame_reload_id");
  EXPECT_EQ(find(pe, "picture_tools.frame_save_id"), kSaveId);
}


// ---- the network layer and the session screen ----

struct LobbyShape {
  bool record_changes = false;  // the description's address is loaded again before the password
};

uint32_t assemble_lobby_launch(Image& image, const LobbyShape& shape) {
  const uint32_t password = image.text("");
  const uint32_t launched = image.words({0});
  const uint32_t error_text = image.words(std::vector<uint32_t>(128, 0));
  Asm a = image.code(CheckLobbyLaunch.address);
  a.call(kHelpers + 0x10);
  a.raw({0x8B, 0x43, 0x08});                // mov eax, [ebx+8]: the session description
  a.store(launched, 1);
  a.raw({0xC7, 0x40, 0x04}), a.word(0x44);  // mov dword [eax+4], 0x44
  a.raw({0xC7, 0x40, 0x28}), a.word(4);     // mov dword [eax+40], 4
  if (shape.record_changes) a.raw({0x8B, 0x43, 0x0C});  // mov eax, [ebx+12]
  a.raw({0xC7, 0x40, 0x34}), a.word(password);  // mov dword [eax+52], password
  a.push(error_text);
  a.call(kHelpers + 0x20);
  a.ret();
  return password;
}

TEST(NetImageRows, ThePasswordIsStoredBesideTheLaunchedSessionsFlags) {
  Image image;
  const uint32_t password = assemble_lobby_launch(image, {});
  EXPECT_EQ(find(image.build(), "net.session_password"), password);

  Image other;
  assemble_lobby_launch(other, {.record_changes = true});
  const recomp::PeImage pe = other.build();
  EXPECT_EQ(find(pe, "net.session_password"), std::nullopt);
  EXPECT_NE(why(pe, "net.session_password").find("0 data addresses stored at offset 52 beside 68 at offset 4"),
            std::string::npos)
      << why(pe, "net.session_password");
}

enum class KindTest { Subtractions, Compares, Bits };

struct KindTexts {
  uint32_t local = 0, remote = 0, group = 0;
};

constexpr uint32_t kCreateLocalPlayer = kHelpers + 0x400, kRefreshPlayers = kHelpers + 0x480,
                   kPlayersCallback = kHelpers + 0x500;

// ConnectFromLobby's fourth direct call creates the local player, whose
// first refreshes the players: EnumPlayers with the callback, which
// appends the kind text of the flags.
KindTexts assemble_players(Image& image, KindTest test) {
  KindTexts t{image.text("local"), image.text("remote"), image.text("group")};
  const uint32_t session = image.words({0});
  const uint32_t slot_text = image.text("slot");
  Asm c = image.code(ConnectFromLobby.address);
  c.call(kHelpers + 0x10), c.call(kHelpers + 0x20), c.call(kHelpers + 0x30), c.call(kCreateLocalPlayer);
  c.ret();
  Asm l = image.code(kCreateLocalPlayer);
  l.call(kRefreshPlayers);
  l.ret();
  Asm r = image.code(kRefreshPlayers);
  r.raw({0xA1}), r.word(session);  // mov eax, [session]
  r.push8(0), r.push8(0), r.push(kPlayersCallback), r.push8(0), r.raw({0x50});
  r.raw({0x8B, 0x08, 0xFF, 0x51, 0x30});  // mov ecx, [eax]; call [ecx+48]
  r.ret();

  Asm a = image.code(kPlayersCallback);
  a.raw({0x83, 0x7C, 0x24, 0x08, 0x01});  // cmp dword [esp+8], 1: a player
  const uint32_t group_slot = a.branch_if(0x85);
  a.push(slot_text);  // the slot's record, by the long name
  a.call(kHelpers + 0x40);
  a.raw({0x8B, 0x44, 0x24, 0x10});  // mov eax, [esp+16]: the flags
  std::vector<uint32_t> done;
  const auto append = [&](uint32_t text) {
    a.push(text), a.raw({0x57});
    a.call(kHelpers + 0x50);
    a.raw({0x83, 0xC4, 0x08});
    done.push_back(a.jump());
  };
  switch (test) {
    case KindTest::Subtractions: {
      a.raw({0x83, 0xE8, 0x08});  // sub eax, 8
      const uint32_t local = a.branch_if(0x84);
      a.raw({0x83, 0xE8, 0x08});
      const uint32_t remote = a.branch_if(0x84);
      a.raw({0x83, 0xE8, 0x10});  // sub eax, 16
      done.push_back(a.branch_if(0x85));
      append(t.group);
      a.land(local);
      append(t.local);
      a.land(remote);
      append(t.remote);
      break;
    }
    case KindTest::Compares:
      for (const auto& [flags, text] : {std::pair{8u, t.local}, {16u, t.remote}, {32u, t.group}}) {
        a.raw({0x83, 0xF8, static_cast<uint8_t>(flags)});  // cmp eax, flags
        const uint32_t next = a.branch_if(0x85);
        append(text);
        a.land(next);
      }
      break;
    case KindTest::Bits:
      for (const auto& [flags, text] : {std::pair{8u, t.local}, {16u, t.remote}, {32u, t.group}}) {
        a.raw({0xA8, static_cast<uint8_t>(flags)});  // test al, flags
        const uint32_t next = a.branch_if(0x84);
        append(text);
        a.land(next);
      }
      break;
  }
  a.land(group_slot);
  for (uint32_t d : done) a.land(d);
  a.raw({0xB8}), a.word(1), a.raw({0xC2, 0x14, 0x00});  // mov eax, 1; ret 20
  return t;
}

TEST(NetImageRows, EachKindTextIsTheOneAppendedWhenTheFlagsAreExactlyItsValue) {
  for (KindTest test : {KindTest::Subtractions, KindTest::Compares}) {
    SCOPED_TRACE(test == KindTest::Subtractions ? "subtractions" : "compares");
    Image image;
    const KindTexts t = assemble_players(image, test);
    const recomp::PeImage pe = image.build();
    EXPECT_EQ(find(pe, "net.kind_local_text"), t.local) << why(pe, "net.kind_local_text");
    EXPECT_EQ(find(pe, "net.kind_remote_text"), t.remote) << why(pe, "net.kind_remote_text");
    EXPECT_EQ(find(pe, "net.kind_group_text"), t.group) << why(pe, "net.kind_group_text");
  }
  // Flags tested bit by bit are no exact values: no text is taken.
  Image image;
  assemble_players(image, KindTest::Bits);
  const recomp::PeImage pe = image.build();
  for (const char* row : {"net.kind_local_text", "net.kind_remote_text", "net.kind_group_text"})
    EXPECT_EQ(find(pe, row), std::nullopt) << row;
  EXPECT_NE(why(pe, "net.kind_local_text").find("0 data addresses when a value is 8"), std::string::npos)
      << why(pe, "net.kind_local_text");
}

constexpr uint32_t kProviderPage = kHelpers + 0x700;

// RunLobbyPage's start page: the network game's action ends with the
// provider page after ResetNetSession and the report of its failure.
uint32_t assemble_start_page(Image& image, bool reset_in_start_page) {
  const uint32_t picture = image.text("SHARED.PCX");
  const uint32_t page = image.words({0});
  const uint32_t table = image.words(std::vector<uint32_t>(16, 0));
  Asm a = image.code(RunLobbyPage.address);
  a.raw({0xA1}), a.word(page);
  const uint32_t out_slot = a.switch_on_eax(0, 15, table);
  const uint32_t start = a.at();
  a.call(SetGameMode.address);
  a.call(kHelpers + 0x10);
  a.call(ClearAllRosters.address);
  if (reset_in_start_page) a.call(ResetNetSession.address);
  a.raw({0x85, 0xC0});
  const uint32_t ok = a.branch_if(0x85);
  a.push8(0);
  a.call(DebugLogStub.address);
  a.raw({0x83, 0xC4, 0x04});
  a.land(ok);
  a.call(kProviderPage);
  const uint32_t start_out = a.jump();
  const uint32_t intro = a.at();
  if (!reset_in_start_page) a.call(ResetNetSession.address);
  a.call(kHelpers + 0x20);
  a.call(kProviderPage);
  a.land(out_slot);
  const uint32_t out = a.at();
  a.land(start_out);
  a.ret();
  patch_table(image, table, 16, 0, out, {{0, start}, {13, intro}});

  Asm p = image.code(kProviderPage);
  p.push8(0), p.call(kHelpers + 0x30);
  p.push(picture), p.call(LoadMenuBackground.address);
  p.raw({0x83, 0xC4, 0x08});
  p.ret();
  return picture;
}

TEST(LobbyImageRows, TheSharedPictureIsTheProviderPagesBackground) {
  Image image;
  const uint32_t picture = assemble_start_page(image, true);
  const recomp::PeImage pe = image.build();
  EXPECT_EQ(find(pe, "lobby.shared_picture"), picture) << why(pe, "lobby.shared_picture");

  // ResetNetSession outside the start page's case: the action is not found.
  Image other;
  assemble_start_page(other, false);
  const recomp::PeImage bad = other.build();
  EXPECT_EQ(find(bad, "lobby.shared_picture"), std::nullopt);
  EXPECT_NE(why(bad, "lobby.shared_picture").find("0 calls to 0x434bf0 in case 0 of switch 1"), std::string::npos)
      << why(bad, "lobby.shared_picture");
}


// ---- the player page's texts ----

struct PlayerPageShape {
  bool role_first = false;  // the lines' step asks for the role once, before the lines
};

struct PlayerPageTexts {
  uint32_t open = 0, close = 0, separator = 0, multi_side = 0;
};

constexpr uint32_t kShowPlayerPageAt = kHelpers + 0xA00, kPlayerPageTexts = kHelpers + 0xB00;

PlayerPageTexts assemble_player_page(Image& image, const PlayerPageShape& shape) {
  PlayerPageTexts t{image.text(" ("), image.text(")"), image.text(" - "), image.text("several sides")};
  const uint32_t empty = image.text("");
  const uint32_t default_version = image.text("0.00");
  const uint32_t script = image.text("PLAYERS.SCR");

  // EnterLobbyScreen: 36 direct calls of its steps, then the player page's
  // builder (after the set-up page's).
  Asm e = image.code(EnterLobbyScreen.address);
  for (int i = 0; i < 36; ++i) e.call(kHelpers + 0x10);
  e.call(kShowPlayerPageAt);
  e.ret();

  Asm b = image.code(kShowPlayerPageAt);
  b.push8(0), b.call(SetMenuRedrawCallback.address);
  b.call(kHelpers + 0x20);
  b.push(script), b.push8(5), b.call(BuildDataPath.address);
  b.raw({0x50}), b.call(RunMenuScript.address);
  b.raw({0x85, 0xC0});
  const uint32_t ran = b.branch_if(0x85);
  b.push8(0), b.call(DebugLogStub.address);
  b.raw({0x33, 0xC0});
  b.ret();
  b.land(ran);
  b.call(kPlayerPageTexts);
  b.ret();

  Asm a = image.code(kPlayerPageTexts);
  a.push(empty), a.push8(42), a.call(SetBankText.address);
  for (uint8_t w : {1, 2, 3}) a.push8(w), a.call(CloseTextWindow.address);
  if (shape.role_first) a.call(IsNetworkGame.address);
  // A slot's line: its label and version, the version text between the
  // separators when it is not the default.
  const uint32_t loop = a.at();
  a.call(kHelpers + 0x30);  // FormatNetPlayerEntry
  a.call(kHelpers + 0x40);  // GetNetPlayerVersion
  a.mov_esi(default_version);
  const uint32_t compare = a.at();
  a.raw({0x8A, 0x06, 0x3A, 0x07});  // mov al, [esi]; cmp al, [edi]
  const uint32_t differ = a.branch_if(0x85);
  a.raw({0x46, 0x47, 0x84, 0xC0});  // inc esi; inc edi; test al, al
  a.raw({0x0F, 0x85}), a.word(compare - (a.at() + 4));
  const uint32_t same = a.jump();
  a.land(differ);
  a.mov_edi(t.open), a.raw({0xF2, 0xAE});
  a.mov_edi(t.close), a.raw({0xF2, 0xAE});
  a.land(same);
  a.raw({0x8D, 0x44, 0x24, 0x20, 0x50}), a.push8(42), a.call(SetBankText.address);
  if (!shape.role_first) a.call(IsNetworkGame.address);
  a.raw({0x83, 0xF8, 0x01});
  a.raw({0x0F, 0x85}), a.word(loop - (a.at() + 4));
  // The title's note.
  a.push8(0), a.push8(0), a.push8(3), a.push8(1), a.push8(12), a.call(RecolourMenuItem.address);
  a.call(kHelpers + 0x50);  // CheckPlayerVersions
  a.raw({0x85, 0xC0});
  const uint32_t valid = a.branch_if(0x85);
  a.mov_edi(t.separator), a.raw({0xF2, 0xAE});
  a.push8(202), a.call(GetBankText.address);
  a.land(valid);
  a.call(IsMultiSideGame.address);
  a.raw({0x85, 0xC0});
  const uint32_t single = a.branch_if(0x84);
  a.push(t.multi_side), a.push(151), a.call(SetBankText.address);
  a.land(single);
  a.ret();
  return t;
}

TEST(LobbyImageRows, ThePlayerPagesTextsStandWhereItsStepsCopyThem) {
  Image image;
  const PlayerPageTexts t = assemble_player_page(image, {});
  const recomp::PeImage pe = image.build();
  EXPECT_EQ(find(pe, "lobby.version_open"), t.open) << why(pe, "lobby.version_open");
  EXPECT_EQ(find(pe, "lobby.version_close"), t.close) << why(pe, "lobby.version_close");
  EXPECT_EQ(find(pe, "lobby.note_separator"), t.separator) << why(pe, "lobby.note_separator");
  EXPECT_EQ(find(pe, "lobby.multi_side_text"), t.multi_side) << why(pe, "lobby.multi_side_text");

  // The role asked for before the lines: the texts before it are not the
  // version's separators.
  Image other;
  const PlayerPageTexts u = assemble_player_page(other, {.role_first = true});
  const recomp::PeImage bad = other.build();
  for (const char* row : {"lobby.version_open", "lobby.version_close"}) {
    EXPECT_EQ(find(bad, row), std::nullopt) << row;
    EXPECT_NE(why(bad, row).find("has 0 copied texts after call 3 to 0x43aaf0"), std::string::npos) << why(bad, row);
  }
  EXPECT_EQ(find(bad, "lobby.note_separator"), u.separator) << why(bad, "lobby.note_separator");
}

// ---- the network layer's error texts ----

constexpr uint32_t kDPlayErrorTextAt = kHelpers + 0xC00, kUpdateSessionDesc = kHelpers + 0xD00,
                   kConnectCreatePlayer = kHelpers + 0xE00;

// A copy of `text` into `buffer` as the compiler writes strcpy inline.
void copy_into(Asm& a, uint32_t text, uint32_t buffer) {
  a.mov_edi(text);
  a.raw({0x83, 0xC9, 0xFF, 0x33, 0xC0, 0xF2, 0xAE, 0xF7, 0xD1, 0x2B, 0xF9});  // or ecx,-1; xor eax,eax; repne scasb; not ecx; sub edi,ecx
  a.raw({0x8B, 0xF7});  // mov esi, edi
  a.mov_edi(buffer);
  a.raw({0xF3, 0xA4});  // rep movsb
}

struct ErrorTexts {
  uint32_t missing = 0, block_failed = 0;
};

ErrorTexts assemble_error_texts(Image& image, bool into_error_text, bool reported) {
  ErrorTexts t{image.text("The new player is missing."), image.text("No block for the description.")};
  const uint32_t error_text = image.words(std::vector<uint32_t>(128, 0));
  const uint32_t version_text = image.words(std::vector<uint32_t>(4, 0));
  const uint32_t host_format = image.text("%d host");
  const uint32_t local = 0x4f7000;  // another buffer, no argument of any call

  // ConnectFromLobby's fourth direct call: CreateLocalNetPlayer.
  Asm c = image.code(ConnectFromLobby.address);
  c.call(kHelpers + 0x10), c.call(kHelpers + 0x20), c.call(kHelpers + 0x30), c.call(kConnectCreatePlayer);
  c.ret();
  Asm p = image.code(kConnectCreatePlayer);
  p.call(kHelpers + 0x40);  // RefreshNetPlayers
  p.push(host_format), p.raw({0x57}), p.call(kHelpers + 0x50);
  copy_into(p, version_text, 0x4f7100);  // the player data's version text
  p.call(kHelpers + 0x60);               // CreatePlayer
  p.raw({0x85, 0xC0});
  const uint32_t created = p.branch_if(0x84);
  p.raw({0x50}), p.push(error_text), p.call(kDPlayErrorTextAt);
  p.raw({0x33, 0xC0}), p.ret();
  p.land(created);
  p.call(kHelpers + 0x40);
  p.raw({0x85, 0xF6});
  const uint32_t found = p.branch_if(0x85);
  copy_into(p, t.missing, into_error_text ? error_text : local);
  p.raw({0x33, 0xC0}), p.ret();
  p.land(found);
  p.ret();

  // RunLobbyPage's player page: the host's start action.
  const uint32_t page = image.words({0});
  const uint32_t table = image.words(std::vector<uint32_t>(16, 0));
  Asm r = image.code(RunLobbyPage.address);
  r.raw({0xA1}), r.word(page);
  const uint32_t out_slot = r.switch_on_eax(0, 15, table);
  const uint32_t players = r.at();
  r.call(kHelpers + 0x70);  // the notices, the players, the start number
  r.call(kHelpers + 0x80);  // BindNetPlayersToGamePlayers
  r.call(kUpdateSessionDesc);
  if (reported) {
    r.raw({0x85, 0xC0});
    const uint32_t ok = r.branch_if(0x85);
    r.call(kHelpers + 0x90);  // GetNetErrorText
    r.raw({0x50}), r.call(DebugLogStub.address);
    r.land(ok);
  }
  r.call(ResetNetworkChat.address);
  r.land(out_slot);
  const uint32_t out = r.at();
  r.ret();
  patch_table(image, table, 16, 0, out, {{static_cast<uint32_t>(kLobbyPlayerPage), players}});

  Asm u = image.code(kUpdateSessionDesc);
  u.call(kHelpers + 0xA0);  // the running flag
  u.raw({0x85, 0xC0});
  const uint32_t sized = u.branch_if(0x84);
  u.raw({0x50}), u.push(error_text), u.call(kDPlayErrorTextAt);
  u.raw({0x33, 0xC0}), u.ret();
  u.land(sized);
  u.call(kHelpers + 0xB0);  // AllocMemBlock
  u.raw({0x85, 0xC0});
  const uint32_t allocated = u.branch_if(0x85);
  copy_into(u, t.block_failed, error_text);
  u.raw({0x33, 0xC0}), u.ret();
  u.land(allocated);
  u.ret();
  return t;
}

TEST(NetImageRows, AnErrorTextIsTheOneCopiedIntoTheBufferOfDPlayErrorText) {
  Image image;
  const ErrorTexts t = assemble_error_texts(image, true, true);
  const recomp::PeImage pe = image.build();
  EXPECT_EQ(find(pe, "net.local_player_missing_text"), t.missing) << why(pe, "net.local_player_missing_text");
  EXPECT_EQ(find(pe, "net.session_desc_block_failed_text"), t.block_failed)
      << why(pe, "net.session_desc_block_failed_text");

  // Copied into another buffer, and the start action's failure unreported
  // (the call before ResetNetworkChat's neighbour is then not the update).
  Image other;
  assemble_error_texts(other, false, false);
  const recomp::PeImage bad = other.build();
  EXPECT_EQ(find(bad, "net.local_player_missing_text"), std::nullopt);
  EXPECT_NE(why(bad, "net.local_player_missing_text").find("0 texts copied beside a buffer"), std::string::npos)
      << why(bad, "net.local_player_missing_text");
  EXPECT_EQ(find(bad, "net.session_desc_block_failed_text"), std::nullopt);
}

// ---- the system messages' player and group texts ----

struct PlayerKindTexts {
  uint32_t created_player = 0, created_group = 0, destroyed_player = 0, destroyed_group = 0, data_player = 0,
           data_group = 0, name_player = 0, name_group = 0;
};

// ReceiveNetMessages' switch on the system message's type, each case telling
// a player from a group in a way of its own; `bits` tests the created
// player's type bit by bit instead.
PlayerKindTexts assemble_system_messages(Image& image, bool bits) {
  PlayerKindTexts t{image.text("player created"), image.text("group created"), image.text("player"),
                    image.text("group"), image.text("player data"), image.text("group data"),
                    image.text("player name"), image.text("group name")};
  const uint32_t other_format = image.text("type %d");
  const uint32_t table = image.words(std::vector<uint32_t>(266, 0));
  Asm a = image.code(ReceiveNetMessages.address);
  a.raw({0x8B, 0x06});  // mov eax, [esi]: the type
  const uint32_t out_slot = a.switch_on_eax(0, 265, table);
  std::vector<uint32_t> outs;
  const auto copy = [&](uint32_t text) {
    copy_into(a, text, 0x4f7000);
    outs.push_back(a.jump());
  };
  // Created: cmp type, 1; jne group (or a bit test).
  const uint32_t created = a.at();
  if (bits) {
    a.raw({0xF6, 0x46, 0x04, 0x01});  // test byte [esi+4], 1
    const uint32_t group = a.branch_if(0x84);
    copy(t.created_player);
    a.land(group);
  } else {
    a.raw({0x83, 0x7E, 0x04, 0x01});  // cmp dword [esi+4], 1
    const uint32_t group = a.branch_if(0x85);
    copy(t.created_player);
    a.land(group);
  }
  copy(t.created_group);
  // Destroyed: test type, type; je group; dec; jne other.
  const uint32_t destroyed = a.at();
  a.raw({0x8B, 0x4E, 0x04, 0x85, 0xC9});  // mov ecx, [esi+4]; test ecx, ecx
  const uint32_t group = a.branch_if(0x84);
  a.raw({0x49});  // dec ecx
  const uint32_t other = a.branch_if(0x85);
  copy(t.destroyed_player);
  a.land(group);
  copy(t.destroyed_group);
  a.land(other);
  a.push(other_format);
  a.call(kHelpers + 0x10);
  outs.push_back(a.jump());
  // Data set: dec type; je player.
  const uint32_t data = a.at();
  a.raw({0x8B, 0x4E, 0x04, 0x49});  // mov ecx, [esi+4]; dec ecx
  const uint32_t player = a.branch_if(0x84);
  copy(t.data_group);
  a.land(player);
  copy(t.data_player);
  // Name set: cmp type, 1; je player.
  const uint32_t name = a.at();
  a.raw({0x83, 0x7E, 0x04, 0x01});
  const uint32_t named = a.branch_if(0x84);
  copy(t.name_group);
  a.land(named);
  copy(t.name_player);
  a.land(out_slot);
  const uint32_t out = a.at();
  for (uint32_t o : outs) a.land(o);
  a.ret();
  patch_table(image, table, 266, 0, out, {{3, created}, {5, destroyed}, {258, data}, {259, name}});
  return t;
}

TEST(NetImageRows, APlayersTextIsTheOneForTypeOneAndAGroupsTheOther) {
  Image image;
  const PlayerKindTexts t = assemble_system_messages(image, false);
  const recomp::PeImage pe = image.build();
  const struct {
    const char* row;
    uint32_t text;
  } rows[] = {{"net.created_player_text", t.created_player}, {"net.created_group_text", t.created_group},
              {"net.destroyed_player_kind", t.destroyed_player}, {"net.destroyed_group_kind", t.destroyed_group},
              {"net.player_data_text", t.data_player},         {"net.group_data_text", t.data_group},
              {"net.player_name_text", t.name_player},         {"net.group_name_text", t.name_group}};
  for (const auto& r : rows) EXPECT_EQ(find(pe, r.row), r.text) << r.row << ": " << why(pe, r.row);

  // A type tested bit by bit tells no player from a group.
  Image other;
  assemble_system_messages(other, true);
  const recomp::PeImage bad = other.build();
  for (const char* row : {"net.created_player_text", "net.created_group_text"}) {
    EXPECT_EQ(find(bad, row), std::nullopt) << row;
    EXPECT_NE(why(bad, row).find("has 0 data addresses when a value is"), std::string::npos) << why(bad, row);
  }
  EXPECT_EQ(find(bad, "net.player_name_text"), t.name_player);
}

}  // namespace
}  // namespace game::exe
