// The synthetic executable: one section over the whole image, holding the
// texts and tables at the addresses the game's code reads them from, the
// import words at the addresses it calls through, the static constructors'
// table, the scene module's two static initializers and an entry point.
#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "exe/common/image_data.h"
#include "exe/entry/game_main.h"
#include "exe/objects/bridges.h"
#include "exe/objects/component_base.h"
#include "exe/objects/file_image.h"
#include "exe/objects/key_evaluation.h"
#include "exe/objects/maths.h"
#include "exe/objects/lists.h"
#include "exe/objects/registry.h"
#include "exe/objects/scene_nodes.h"
#include "exe/objects/scene_view.h"
#include "exe/objects/small_classes.h"
#include "exe/objects/value_components.h"
#include "exe/rules/unit_rules.h"
#include "exe/saves/display_preview.h"
#include "exe/screens/ingame_controls.h"
#include "exe/script_commands/script_commands.h"
#include "exe/shell/frame.h"
#include "exe/turns/turns.h"
#include "exe/shell/window_helpers.h"
#include "exe/shell/random.h"
#include "exe/scenes/scene_tables.h"
#include "exe/common/toolkit_imports.h"
#include "exe/units/unit_values.h"
#include "exe/display/display.h"
#include "exe/display/menu_kit.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/shell/crt_entries.h"
#include "harvolink/toolkit_message.h"
#include "pe_builder.h"
#include "scripts/script_fixture.h"
#include "synthetic_class_tables.h"
#include "synthetic_display.h"
#include "synthetic_file_objects.h"
#include "synthetic_files.h"
#include "synthetic_front_end.h"
#include "synthetic_game.h"
#include "synthetic_library.h"
#include "synthetic_mission.h"
#include "synthetic_objects.h"
#include "exe/units/unit_values.h"
#include "synthetic_saves.h"
#include "synthetic_rule_code.h"
#include "synthetic_switch_tables.h"
#include "description.h"
#include "loader/image_rules.h"
#include "pe/pe_image.h"
#include <cstdio>

namespace game::synthetic {

namespace {

constexpr uint32_t kBase = 0x400000u;
// Places of the synthetic image that the game's own data does not use.
constexpr uint32_t kCode = 0x4afc00u;           // the entry and the scene statics' code
constexpr uint32_t kEntry = kCode;
constexpr uint32_t kStaticsCode = kCode + 0x80;
// The code section of the image's own: the routines the rules reach only
// through a call.
constexpr uint32_t kHelpers = kImageEnd;
constexpr uint32_t kHelpersEnd = kImageEnd + 0x20000u;
static_assert(kClassEntryCodeEnd == kHelpersEnd);
constexpr uint32_t kStatics = 0x4e8000u;        // the initializer tables, the reporter's data
constexpr uint32_t kEntryTexts = 0x4e9000u;     // the values of the entries read from code
constexpr uint32_t kEntryTextsEnd = 0x4ee000u;  // then the object classes' type records
// The toolkit's message-handler constructor, as the executable reaches it:
// an import word of the synthetic image's own.
constexpr uint32_t kHandlerWord = 0x529ff0u;
// Doubles of the game's data the effects' spawners and behaviours read.
constexpr uint32_t kShotSpeed = 0x4b12c8u;       // lobbed shots and rockets (kinds 22, 6, 77)
constexpr uint32_t kHomingStart = 0x4b12d8u;     // how far behind the launch point homing models start
constexpr uint32_t kHomingSpeed = 0x4b12d0u;     // their first speed (kinds 26, 27, 61)
constexpr uint32_t kHomingSteering = 0x4b1238u;  // the steering of the homing behaviours
constexpr uint32_t kFlyInSpeed = 0x4b1300u;      // the decoration scene's flying model (kind 52)
constexpr uint32_t kModelChoice = 0x4b1230u;     // a draw above it takes the second model
constexpr uint32_t kColumnTypeChoice = 0x4b1268u;  // a draw above it gives unit types 50, 51, 56 plain columns
constexpr uint32_t kShotStepNear = 0x4b1270u;    // the particle shots from a unit's part (kind 69)
constexpr uint32_t kShotStep = 0x4b1278u;        // trails, volleys, beams and lances (kinds 73, 74, 15, 1, 12, 38)
constexpr uint32_t kModelShotStep = 0x4b1280u;   // the model shots (kind 15)
constexpr uint32_t kSideThrowX = 0x4b1288u;      // the models thrown sideways from a shot (kind 11)
constexpr uint32_t kSideThrowY = 0x4b1290u;
constexpr uint32_t kVolleyOffsetA = 0x4b1298u;   // the two shots of a volley beside each other
constexpr uint32_t kVolleyOffsetB = 0x4b12a0u;
constexpr uint32_t kVolleyThrowA = 0x4b12a8u;    // a volley's models thrown sideways; the line's speed
constexpr uint32_t kVolleyThrowB = 0x4b12b0u;
constexpr uint32_t kParticleShotSpeed = 0x4b12b8u;  // paired shots, streams, fans (kinds 32, 49, 34, 19, 62)
constexpr uint32_t kBeamSpacing = 0x4b12c0u;     // the beam of puffs (kind 46), a stream's passes
constexpr uint32_t kLanceAim = 0x4b12e0u;        // the lance's and the column's direction
constexpr uint32_t kLanceHeadSpeed = 0x4b12e8u;  // the lance's head
constexpr uint32_t kStreamStep = 0x4b12f0u;      // along a stream's pass (kind 49)
constexpr uint32_t kLineStep = 0x4b12f8u;        // the line of particles (kind 70)
constexpr uint32_t kGuidedStep = 0x4b1308u;      // the guided stream (kind 63)
constexpr uint32_t kMainRva = recomp::testkit::PeBuilder::kMainRva;

class Image {
 public:
  Image() : bytes_(kImageEnd - kBase - kMainRva, 0), used_(bytes_.size(), false) {}

  uint8_t* at(uint32_t address, size_t size) {
    if (address < kBase + kMainRva || address + size > kImageEnd)
      throw std::out_of_range("synthetic image: address outside the image");
    std::fill_n(used_.begin() + (address - kBase - kMainRva), size, true);
    return &bytes_[address - kBase - kMainRva];
  }
  // Whether nothing was written to [address, address + size) yet.
  bool free(uint32_t address, size_t size) const {
    if (address < kBase + kMainRva || address + size > kImageEnd) return false;
    const auto first = used_.begin() + (address - kBase - kMainRva);
    return std::none_of(first, first + static_cast<std::ptrdiff_t>(size), [](bool u) { return u; });
  }
  void put(uint32_t address, const std::vector<uint8_t>& b) { std::copy(b.begin(), b.end(), at(address, b.size())); }
  void put32(uint32_t address, uint32_t v) { std::memcpy(at(address, 4), &v, 4); }
  void put_f64(uint32_t address, double v) { std::memcpy(at(address, 8), &v, 8); }
  void put_f32(uint32_t address, float v) { std::memcpy(at(address, 4), &v, 4); }
  void put_text(uint32_t address, const std::string& text) {
    std::copy(text.begin(), text.end(), at(address, text.size() + 1));
    *at(address + static_cast<uint32_t>(text.size()), 1) = 0;
  }
  uint8_t byte(uint32_t address) const {
    if (address < kBase + kMainRva || address >= kImageEnd) throw std::out_of_range("synthetic image: address outside the image");
    return bytes_[address - kBase - kMainRva];
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  std::vector<bool> used_;
};

// Machine code written into the image from `at` on.
class Code {
 public:
  Code(Image& image, uint32_t at) : image_(image), at_(at) {}
  uint32_t at() const { return at_; }
  void raw(const std::vector<uint8_t>& b) {
    image_.put(at_, b);
    at_ += static_cast<uint32_t>(b.size());
  }
  void word(uint32_t v) {
    image_.put32(at_, v);
    at_ += 4;
  }
  void call(uint32_t target) { raw({0xE8}), word(target - (at_ + 4)); }

 private:
  Image& image_;
  uint32_t at_;
};

// Free room for the entries' values, handed out in order.
class Room {
 public:
  Room(Image& image, uint32_t begin, uint32_t end) : image_(image), next_(begin), end_(end) {}
  uint32_t text(const std::string& text) {
    const uint32_t address = take(static_cast<uint32_t>(text.size()) + 1);
    image_.put_text(address, text);
    return address;
  }
  uint32_t zeros(uint32_t size) { return take(size); }
  uint32_t bytes(const std::vector<uint8_t>& b) {
    const uint32_t address = take(static_cast<uint32_t>(b.size()));
    image_.put(address, b);
    return address;
  }

 private:
  uint32_t take(uint32_t size) {
    next_ = (next_ + 3) & ~3u;
    if (next_ + size > end_) throw std::out_of_range("synthetic image: no room left for the entries' values");
    const uint32_t address = next_;
    next_ += size;
    return address;
  }
  Image& image_;
  uint32_t next_, end_;
};

// The switch tables of the game's code, as the game's own image holds them.
void plant_switch_tables(Image& image) {
  for (const SwitchTable& t : switch_tables()) {
    for (size_t i = 0; i < t.entries.size(); ++i) {
      const uint32_t at = t.address + t.entry_size * static_cast<uint32_t>(i);
      if (t.entry_size == 1) image.put(at, {static_cast<uint8_t>(t.entries[i])});
      else image.put32(at, t.entries[i]);
    }
  }
}

// A value for an entry read from the code that no file or step of the run
// depends on: something its check accepts.
uint32_t filler(Room& room, const exe::ImageEntry& entry, uint32_t& number) {
  const std::string name = entry.name;
  const std::string field = name.substr(name.find('.') + 1);
  switch (entry.rule.check) {
    case recomp::ImageCheck::Text: return room.text(name);
    case recomp::ImageCheck::FileName: return room.text(field);
    case recomp::ImageCheck::Format: {
      std::string format;
      for (const char* c = entry.rule.conversions; c && *c; ++c) format += std::string(format.empty() ? "" : " ") + "%" + *c;
      return room.text(format);
    }
    case recomp::ImageCheck::Table: return room.zeros(std::max<uint32_t>(entry.rule.size, 4));
    case recomp::ImageCheck::Guid: return room.bytes(std::vector<uint8_t>(16, 0x11));
    case recomp::ImageCheck::Code: return 0;
    case recomp::ImageCheck::None: break;
  }
  // Numbers read from the code (control ids, case values): distinct ones.
  return number++;
}

Executable build(const ExecutableChange& change) {
  Executable exe;
  Image image;

  // The scene module's two static initializers, in the shape the program
  // recognizes them by, and the reporter's class table and report code.
  const uint32_t reporter = kStatics + 0x100, table = kStatics + 0x110, line = kStatics + 0x120,
                 styles = kStatics + 0x140;
  Code code(image, kStaticsCode);
  // The exit routines the initializers queue (the program queues its own).
  const uint32_t exit_routine = code.at();
  code.raw({0xC3});
  const uint32_t list_initializer = code.at();
  code.raw({0xB9}), code.word(exe::kLoadedObjectList);
  code.raw({0xC7, 0x05}), code.word(exe::kLoadedObjectList), code.word(exe::kObjectListTable);
  code.raw({0x68}), code.word(exit_routine);
  code.call(exe::AtExit.address);
  code.raw({0x59, 0xC3});
  const uint32_t reporter_initializer = code.at();
  code.raw({0xB9}), code.word(reporter);
  code.raw({0xFF, 0x15}), code.word(kHandlerWord);
  code.raw({0xC7, 0x05}), code.word(reporter), code.word(table);
  code.raw({0x68}), code.word(exit_routine);
  code.call(exe::AtExit.address);
  code.raw({0x59, 0xC3});
  const uint32_t destructor = code.at();
  code.raw({0xC3});
  const uint32_t report = code.at();
  code.raw({0x6A, 0x01, 0x68}), code.word(line);
  code.raw({0x8B, 0xCE, 0xFF, 0x15}), code.word(exe::toolkit::kConstructStringExSlot);
  code.raw({0x8B, 0x04, 0x85}), code.word(styles);
  code.raw({0xFF, 0x15}), code.word(exe::kMessageBoxASlot);
  code.raw({0xC3});
  image.put32(table, destructor);
  image.put32(table + 4, report);
  image.put_text(line, "\n(synthetic game)");
  for (uint32_t i = 0; i < 5; ++i) image.put32(styles + 4 * i, 0);
  image.put32(styles, 0x30);  // MB_ICONWARNING for code 0

  // The engine libraries the start-up loads by name.
  image.put_text(exe::kGlideEngineLibrary, "KOSVELT.DLL");
  image.put_text(exe::kOtherEngineLibrary, "Kovra.dll");
  // The engine's entry points, by their ordinals' decimal texts.
  for (int ordinal = 1; ordinal <= exe::kEngineEntryCount; ++ordinal)
    image.put_text(exe::engine_ordinal_text(ordinal), std::to_string(ordinal));

  // The texts the start-up and the session screen read at fixed addresses.
  for (const auto& [address, text] : start_up_texts()) image.put_text(address, text);
  for (const auto& [address, text] : campaign_texts()) image.put_text(address, text);
  for (const auto& [address, text] : display_texts()) image.put_text(address, text);
  for (const auto& [address, text] : save_menu_texts()) image.put_text(address, text);
  for (const auto& [address, value] : save_menu_words()) image.put32(address, value);
  for (const auto& [address, text] : library_texts()) image.put_text(address, text);
  for (const auto& [address, text] : front_end_texts()) image.put_text(address, text);

  // The display kinds' set-ups: the start-up's kinds 0 (a window picture),
  // 3 and 7 (16-bit DirectDraw: the software engine, -DIRECTX, draws at 16
  // bits) and 11 (Glide).
  image.put(exe::kDisplayKindTable, {0, 1, 2, 3, 4, 5, 0, 3, 1, 3, 4, 4});

  // Texts of the image at given addresses that nothing above wrote: the
  // shortest text the entry's check takes, so that no neighbour is covered.
  for (const exe::ImageEntry& entry : exe::image_entries()) {
    const recomp::ImageRule& rule = entry.rule;
    if (rule.kind != recomp::ImageEntryKind::Given || rule.address < kBase + 0x1000 || rule.address >= kImageEnd ||
        image.byte(rule.address) != 0)
      continue;
    if (rule.check == recomp::ImageCheck::Format) {
      std::string format;
      for (const char* c = rule.conversions; c && *c; ++c) format += std::string("%") + *c;
      image.put_text(rule.address, format);
    } else if (rule.check == recomp::ImageCheck::Text || rule.check == recomp::ImageCheck::FileName) {
      image.put_text(rule.address, "x");
    }
  }

  plant_switch_tables(image);
  for (const auto& [address, bytes] : change.patches) image.put(address, bytes);
  // The script reader's tables and the command dispatcher's letters.
  for (const auto& [address, bytes] : code_tables()) image.put(address, bytes);
  // The fonts' glyphs of two-byte characters and the tables that lead to
  // them, in room nothing else of the image takes.
  for (const auto& [address, bytes] : double_byte_tables()) {
    const uint8_t* there = image.at(address, bytes.size());
    if (std::any_of(there, there + bytes.size(), [](uint8_t v) { return v != 0; }))
      throw std::logic_error("synthetic image: the glyph tables cover other bytes");
    image.put(address, bytes);
  }

  // The factor SetViewTarget takes a view's projection distance from when
  // no scale is set. Without it every point of such a view would project
  // onto the view's centre.
  image.put_f64(exe::kProjectionFactor, kViewProjectionFactor);
  // The engine display's depth (its projection distance) for a view of
  // width w: w times this.
  image.put_f64(exe::kDisplayDepthFactor, kDisplayDepthFactor);
  // The steepest climb and fall a fire line may have (height per cell):
  // two cells' height either way, so that units on the same or nearby
  // ground can shoot at one another.
  image.put_f64(exe::kFireLineMaxSlope, kFireLineSlopeLimit);
  image.put_f64(exe::kFireLineMinSlope, -kFireLineSlopeLimit);
  // The computer player's weight of a cell's distance from the farthest
  // unit of another side: a unit that falls back goes as far from the
  // enemy as it can.
  image.put_f64(exe::kDistanceWeight, kComputerDistanceWeight);
  // The random generators' multiplier, modulus and scale: the minimal
  // standard generator's, 16807 x n modulo 2^31 - 1, each draw turned into
  // a fraction below 1.
  image.put_f64(exe::kRandomMultiplier, 16807.0);
  image.put_f64(exe::kRandomModulus, 2147483647.0);
  image.put_f64(exe::kRandomScale, 1.0 / 2147483647.0);
  // The constants the game's arithmetic keeps in its data under their
  // value's name (the zeros are the image's zeros already).
  for (const auto& [address, value] : {std::pair{exe::kRulesOne, 1.0}, {exe::kRulesMinusOne, -1.0},
                                       {exe::kQuaternionOne, 1.0}, {exe::kBlendOne, 1.0}})
    image.put_f64(address, value);
  // The speeds of the effects that fly (units a frame along their line's
  // longer axis, which their spawners' steps measure): a lobbed shot or a
  // rocket covers the 800 a frame its spawner counts its flight frames by;
  // the models sent toward a cell's unit leave 1600 behind their launch
  // point at 800 a frame and are steered toward the unit by 400 a frame
  // more (their speed settles at 2400); the model the decoration's scene
  // flies in over the map covers the 368000 from its start to its end
  // point within the 150 frames of its life.
  for (const auto& [address, value] : {std::pair{kShotSpeed, 800.0}, {kHomingStart, 1600.0}, {kHomingSpeed, 800.0},
                                       {kHomingSteering, -400.0}, {kFlyInSpeed, 2480.0}})
    image.put_f64(address, value);
  // The gains of experience a kill brings: above strength 108 half a kill's
  // value (half a point for a value of 1); a strength or rank of 144 is the
  // most a unit reaches.
  image.put_f32(exe::kGainFirstValue, 0.5f);
  image.put_f32(exe::kGainFactor, 0.5f);
  image.put_f32(exe::kStrengthCap, 144.0f);
  // An effect's particle shows the whole texture cell its column and row
  // choose: the sprite's texture corners a cell less a texel apart.
  image.put_f64(exe::kSpriteCoordinateOffset, -31.0);
  // The other steps and speeds of the attacks' effects, each along the
  // direction from the attacker toward its target (the spawners subtract a
  // step where the game's data holds it negative, and add one where it is
  // positive): the shots from a unit cover the distance their spawner
  // counts their flight frames by (1600, 2400 and 2240 a frame); the
  // models thrown sideways from a shot leave at right angles to it; the
  // lance's and the beam's models stand 2400 apart, its head flies 2400 a
  // frame; the beam of puffs steps 960, the line of particles 320, the
  // guided stream 480; the paired shots, the stream's particles and the
  // fans of models fly 1600 a frame; the line toward a cell moves on by 200.
  // A draw of 0..10 above 5 picks the second of two models; no draw of
  // 0..10 is above 10, so the loss of a unit of type 50, 51 or 56 always
  // shows its type's own columns.
  for (const auto& [address, value] :
       {std::pair{kShotStepNear, -1600.0}, {kShotStep, -2400.0}, {kModelShotStep, -2240.0}, {kSideThrowX, -200.0},
        {kSideThrowY, 200.0}, {kVolleyOffsetA, 200.0}, {kVolleyOffsetB, 200.0}, {kVolleyThrowA, -200.0},
        {kVolleyThrowB, 200.0}, {kParticleShotSpeed, 1600.0}, {kBeamSpacing, -960.0}, {kLanceAim, -2400.0},
        {kLanceHeadSpeed, 2400.0}, {kStreamStep, 320.0}, {kLineStep, 320.0}, {kGuidedStep, 480.0},
        {kModelChoice, 5.0}, {kColumnTypeChoice, 10.0}})
    image.put_f64(address, value);
  // The balance a game of several sides shares among n players, each
  // balance x (ShareScaleB - n x ShareScaleA) / n: with two players each
  // has half of it.
  image.put_f64(exe::kShareScaleA, kShareScaleA);
  image.put_f64(exe::kShareScaleB, kShareScaleB);
  // The chase camera's pan by a right-button drag: 100 world units a pixel
  // along the view's ground step (whose larger part is 1).
  image.put_f64(exe::view::kPanScale, 100.0);
  // The library's units are the game's world units; the engine's matrices
  // are 2.14 fixed point, its positions world units: a library object's
  // placement reaches its scene nodes' engine records unscaled.
  image.put_f32(exe::kGameToLibraryScale, 1.0f);
  image.put_f32(exe::kLibraryToGameScale, 1.0f);
  image.put_f32(exe::kEngineMatrixScale, 1.0f / 16384.0f);
  image.put_f32(exe::kRotationScale, 16384.0f);
  image.put_f32(exe::kPositionScale, 1.0f);
  if (change.display_time_factor != 0) image.put_f32(exe::kDisplayTimeFactor, change.display_time_factor);
  // The library's maths, as its code's constants: a quaternion's matrix
  // scaled by two over its squared norm, a determinant too small against
  // its terms, the blend's closeness to one and its half turn (pi by a
  // half) for opposite quaternions; the cubic's tangent divisor and its
  // parameter's range, the key a span too short for interpolation takes
  // past half of it, the squad's weight 2 t (1 - t) and its control
  // points' quarter. The bridges' turns are degrees by pi over 180, and the
  // synthetic models need none (a part points along its y axis, as the aim
  // turns it); the aim's side vector is always long enough (its length
  // less one below a thousandth).
  image.put_f64(exe::kQuaternionScale, 2.0);
  image.put_f64(exe::kInverseLimit, 1e-10);
  image.put_f64(exe::kBlendEpsilon, 1e-6);
  image.put_f64(exe::kOppositeAngleA, 3.14159265358979323846);
  image.put_f64(exe::kOppositeAngleB, 0.5);
  image.put_f32(exe::kTangentDivisor, 3.0f);
  image.put_f32(exe::kParameterRange, 1.0f);
  image.put_f32(exe::kSwitchPoint, 0.5f);
  image.put_f32(exe::kSquadC1, 1.0f);
  image.put_f32(exe::kSquadC2, 2.0f);
  image.put_f32(exe::kControlFactor, -0.25f);
  image.put_f64(exe::kTurnFactor, 3.14159265358979323846);
  image.put_f64(exe::kTurnDivisor, 1.0 / 180.0);
  image.put_f64(exe::kAimSideOffset, 1.0);
  image.put_f64(exe::kAimSideLimit, 1e-3);
  // The code a binding holds until it finds its target's value: one that no
  // value has (a scene node's position is code 0).
  image.put32(exe::kUnsetCode, 0xffffffffu);

  // The static constructors' table, then an empty one of C initializers.
  const uint32_t constructors[] = {
      exe::InitClassRegistry.address,      exe::InitNoParentMarker.address,     exe::InitObjectKindNames.address,
      exe::InitFileImageStatics.address,   exe::InitStaticResourceSetList.address,
      exe::InitStaticResourceSetIterator.address, exe::InitComponentGroupName.address,
      exe::InitInterfaceNameA.address,     exe::InitInterfaceNameB.address,     exe::InitChannelNames.address,
      exe::InitInterfaceNameC.address,     exe::InitHiddenPropertyName.address, list_initializer,
      reporter_initializer};
  const uint32_t cpp_begin = kStatics;
  uint32_t at = cpp_begin;
  for (uint32_t word : constructors) image.put32(at, word), at += 4;
  const uint32_t cpp_end = at;
  const uint32_t c_begin = at + 4;
  exe.image_data["start.cpp_initializers_begin"] = cpp_begin;
  exe.image_data["start.cpp_initializers_end"] = cpp_end;
  exe.image_data["start.c_initializers_begin"] = c_begin;
  exe.image_data["start.c_initializers_end"] = c_begin;

  // The class tables, the type records and, for the objects whose class
  // name is read through typeid, a locator before the table that leads to
  // the record (with the smallest hierarchy: the class itself).
  for (const ClassTable& t : class_tables()) {
    for (size_t i = 0; i < t.slots.size(); ++i) {
      uint32_t at = t.address + 4 * static_cast<uint32_t>(i);
      if (change.swapped_word != 0 && at == change.swapped_word) at = change.swapped_with;
      else if (change.swapped_word != 0 && at == change.swapped_with) at = change.swapped_word;
      image.put32(at, t.slots[i]);
    }
    if (t.locator != 0) image.put32(t.address - 4, t.locator);
  }
  for (const TypeRecord& r : type_records()) {
    image.put32(r.address, 0);
    image.put32(r.address + 4, 0);
    image.put_text(r.address + kTypeRecordName, r.decorated_name);
  }
  for (const auto& [address, bytes] : object_class_data()) image.put(address, bytes);
  const auto [group_a_constructor, group_a_code] = object_group_a_constructor();
  if (!image.free(group_a_constructor, group_a_code.size()))
    throw std::logic_error("synthetic image: ObjectGroupA's constructor covers other bytes");
  image.put(group_a_constructor, group_a_code);
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> own_section_entries;
  for (const auto& [address, bytes] : component_entry_code()) {
    if (address >= kHelpers) {
      own_section_entries.push_back({address, bytes});
      continue;
    }
    const uint8_t* there = image.at(address, bytes.size());
    if (std::any_of(there, there + bytes.size(), [](uint8_t v) { return v != 0; }))
      throw std::logic_error("synthetic image: an adjusting entry covers other bytes");
    image.put(address, bytes);
  }

  // The entries that name the run's files, then every other entry read
  // from the code: a value its check accepts.
  Room room(image, kEntryTexts, kEntryTextsEnd);
  for (const auto& [name, text] : start_up_image_texts()) exe.image_data[name] = room.text(text);
  for (const auto& [name, text] : object_file_image_texts()) exe.image_data[name] = room.text(text);
  for (const auto& [name, text] : library_image_texts()) exe.image_data[name] = room.text(text);
  // The key the script loader and the marked-up pages' loader hand the
  // descrambler: one constant of their code, as the game's loaders share.
  exe.image_data["scripts.text_key"] = kSyntheticTextKey;
  exe.image_data["display.markup_text_key"] = kSyntheticTextKey;
  for (const auto& [name, text] : campaign_image_texts()) exe.image_data[name] = room.text(text);
  for (const auto& [name, text] : front_end_image_texts()) exe.image_data[name] = room.text(text);
  for (const auto& [name, text] : file_object_image_texts()) exe.image_data[name] = room.text(text);
  for (const PlacedSwitchTable& t : placed_switch_tables()) {
    std::vector<uint8_t> words;
    for (uint32_t c : t.cases)
      for (int i = 0; i < 4; ++i) words.push_back(static_cast<uint8_t>(c >> (8 * i)));
    words.insert(words.end(), t.indexes.begin(), t.indexes.end());
    exe.image_data[t.entry] = room.bytes(words);
  }
  // The bodies of the switches the code tells apart by what they do: the
  // extra sounds A, B and C in the first three bodies of theirs, the
  // model names of lists B and D in the first three of theirs.
  for (const PlacedSwitchTable& t : placed_switch_tables()) {
    const std::string entry = t.entry;
    for (size_t i = 0; i < 3 && entry == "sequences.extra_sound_cases"; ++i)
      exe.image_data["sequences.extra_sound_bodies[" + std::to_string(i) + "]"] = t.cases[i];
    if (entry != "scenes.model_name_table") continue;
    exe.image_data["scenes.model_list_b_body"] = t.cases[0];
    exe.image_data["scenes.model_list_d_bodies[0]"] = t.cases[1];
    exe.image_data["scenes.model_list_d_bodies[1]"] = t.cases[2];
  }
  for (const auto& [table, record] : type_locators()) {
    const uint32_t base = room.bytes(std::vector<uint8_t>(24, 0));
    image.put32(base, record);
    image.put32(base + 12, 0xffffffffu);  // no virtual-base table
    const uint32_t bases = room.bytes(std::vector<uint8_t>(4, 0));
    image.put32(bases, base);
    const uint32_t hierarchy = room.bytes(std::vector<uint8_t>(16, 0));
    image.put32(hierarchy + 8, 1);
    image.put32(hierarchy + 12, bases);
    const uint32_t locator = room.bytes(std::vector<uint8_t>(20, 0));
    image.put32(locator + 12, record);
    image.put32(locator + 16, hierarchy);
    image.put32(table - 4, locator);
  }
  uint32_t number = 0x7000;
  for (const exe::ImageEntry& entry : exe::image_entries()) {
    if (entry.rule.kind != recomp::ImageEntryKind::Operand || exe.image_data.contains(entry.name)) continue;
    exe.image_data[entry.name] = filler(room, entry, number);
  }

  // The routines' code the rules read, giving each entry its word; the
  // import words that code calls through and the image has no word for get
  // one of their own.
  std::vector<recomp::testkit::PeBuilder::PlacedImport> words;
  for (const ImportWord& w : executable_imports())
    words.push_back({w.slot - kBase, w.dll, w.function ? std::optional<std::string>(w.function) : std::nullopt,
                     w.ordinal});
  std::vector<uint32_t> routines;
  for (const recomp::TranslatedFunction& f : game::description().translated_functions)
    if (f.address >= kBase + kMainRva && f.address < kDataStart) routines.push_back(static_cast<uint32_t>(f.address));
  std::sort(routines.begin(), routines.end());
  std::map<std::string, uint32_t> values = exe.image_data;
  if (!change.entry.empty()) values.at(change.entry) = values.at(change.word_of);
  RuleCodeLayout layout;
  layout.values = &values;
  layout.moved_routine = change.moved_routine;
  layout.entry = kEntry;
  layout.import_word = [&](const char* dll, const char* function) -> uint32_t {
    for (const auto& w : words)
      if (w.dll == dll && w.name && *w.name == function) return kBase + w.rva;
    const uint32_t word = room.zeros(8);
    words.push_back({word - kBase, dll, std::string(function), 0});
    return word;
  };
  layout.free = [&](uint32_t address, uint32_t size) { return image.free(address, size); };
  layout.routines = &routines;
  layout.scratch_word = room.zeros(4);
  layout.scratch_text = room.text("synthetic");
  layout.helpers_begin = kHelpers;
  layout.helpers_end = kClassEntryCode;
  layout.data_begin = kDataStart;
  layout.data_end = kImageEnd;
  layout.reserve_data = [&](uint32_t size) { return room.zeros(size); };
  layout.scratch_number = room.zeros(8);
  std::map<std::string, std::pair<std::vector<uint32_t>, std::vector<uint8_t>>> tables;
  for (const PlacedSwitchTable& t : placed_switch_tables()) tables[t.entry] = {t.cases, t.indexes};
  layout.switch_tables = &tables;
  const RuleCode laid = lay_rule_code(layout);
  for (const auto& [name, value] : laid.chosen) exe.image_data[name] = value;
  for (const auto& [address, table] : laid.data) image.put(address, table);
  std::vector<uint8_t> helpers(kHelpersEnd - kHelpers, 0xCC);
  for (const auto& [address, body] : laid.bodies) {
    if (address >= kHelpers) std::copy(body.begin(), body.end(), helpers.begin() + (address - kHelpers));
    else image.put(address, body);
  }
  for (const auto& [address, bytes] : own_section_entries)
    std::copy(bytes.begin(), bytes.end(), helpers.begin() + (address - kHelpers));
  if (!change.view_stop_test.empty()) {
    // After the last routine of the helpers' code.
    const auto end = std::find_if(helpers.rbegin() + (kHelpersEnd - kClassEntryCode), helpers.rend(),
                                  [](uint8_t v) { return v != 0xCC; });
    const uint32_t at = (kHelpers + static_cast<uint32_t>(helpers.rend() - end) + 16) & ~15u;
    if (at + change.view_stop_test.size() > kClassEntryCode)
      throw std::logic_error("synthetic image: no room for the view callbacks' own stop test");
    std::copy(change.view_stop_test.begin(), change.view_stop_test.end(), helpers.begin() + (at - kHelpers));
    image.put32(exe::kViewCallbackTable + 8, at);
  }

  // The import directory first, at the start of the code section, where the
  // image holds nothing (the words themselves go where the code calls
  // through them); then the rest of the code up to the data's start, then
  // the data (neither code nor run), then the helpers' code.
  recomp::testkit::PeBuilder b(kBase, false);
  words.push_back({kHandlerWord - kBase, "harvolink.dll",
                   harvolink_export_name(harvolink::ConstructToolkitMessageHandler.address), 0});
  b.placed_imports(std::move(words));
  const std::vector<uint8_t>& bytes = image.bytes();
  const size_t directory = b.here() - kMainRva;
  if (std::any_of(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(directory), [](uint8_t v) { return v != 0; }))
    throw std::logic_error("synthetic image: the import directory covers the image's own bytes");
  const size_t code_size = kDataStart - kBase - kMainRva;
  b.add_bytes(std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(directory),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(code_size)));
  recomp::testkit::PeBuilder::ExtraSection data;
  data.rva = kDataStart - kBase;
  data.virtual_size = kImageEnd - kDataStart;
  data.raw.assign(bytes.begin() + static_cast<std::ptrdiff_t>(code_size), bytes.end());
  b.add_section(std::move(data));
  recomp::testkit::PeBuilder::ExtraSection code_of_own;
  code_of_own.rva = kHelpers - kBase;
  code_of_own.virtual_size = kHelpersEnd - kHelpers;
  code_of_own.raw = std::move(helpers);
  code_of_own.characteristics = 0x60000020;  // code, execute, read
  b.add_section(std::move(code_of_own));
  b.set_entry(kEntry - kBase);
  exe.file = b.build();

  // Every rule the code was laid for finds its entry's word, as the
  // program's own start reads it.
  const std::optional<recomp::PeImage> parsed = recomp::parse_pe_image(exe.file);
  if (!parsed) throw std::logic_error("synthetic image: the executable does not parse");
  // (A changed copy is meant to miss some.)
  if (change.moved_routine != 0 || !change.entry.empty()) return exe;
  std::string wrong;
  for (const exe::ImageEntry& entry : exe::image_entries()) {
    if (entry.rule.kind != recomp::ImageEntryKind::Operand) continue;
    const std::optional<recomp::ImageResolution> r = recomp::resolve_image_rule_in_image(*parsed, entry.rule);
    const uint32_t wanted = exe.image_data.at(entry.name);
    if (laid.laid.contains(entry.name) && r && r->ok && r->value == wanted) continue;
    wrong += std::string("\n  ") + entry.name + ": wanted " + recomp::hex_short(wanted) + ", " +
             (!laid.laid.contains(entry.name) ? "but no code is laid for its rule"
              : r && r->ok                    ? "found " + recomp::hex_short(r->value)
                                              : "found none: " + (r ? r->found : std::string()));
  }
  if (!wrong.empty()) throw std::logic_error("synthetic image: rules that miss their word:" + wrong);
  return exe;
}

}  // namespace

std::vector<std::pair<uint32_t, std::vector<uint8_t>>> code_tables() {
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> tables;
  for (const exe::test::PlacedScriptTable& t : exe::test::script_class_tables()) tables.emplace_back(t.address, t.bytes);

  // The command dispatcher's letters 'A'..'V': the search for a word starts
  // at the first command whose keyword begins with its letter, and at the
  // first command for a letter no keyword begins with.
  std::map<uint32_t, std::string> texts;
  for (const auto& [address, text] : start_up_texts()) texts[address] = text;
  for (const auto& [address, text] : campaign_texts()) texts[address] = text;
  std::vector<uint8_t> letters;
  for (uint32_t letter = 0; letter < exe::kScriptCommandLetterCount; ++letter) {
    int32_t first = 1;
    for (int32_t k = exe::kScriptCommandCount; k >= 1; --k) {
      const auto it = texts.find(exe::script_command_keyword(k));
      if (it != texts.end() && !it->second.empty() && it->second[0] == static_cast<char>('A' + letter)) first = k;
    }
    const uint32_t entry = exe::command_entry_address(first);
    for (int i = 0; i < 4; ++i) letters.push_back(static_cast<uint8_t>(entry >> (8 * i)));
  }
  tables.emplace_back(exe::kScriptCommandLetterTable, letters);
  return tables;
}

Executable executable_with(const ExecutableChange& change) { return build(change); }

const Executable& executable() {
  static const Executable built = build(ExecutableChange{});
  return built;
}

}  // namespace game::synthetic
