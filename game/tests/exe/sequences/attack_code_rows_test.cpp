// The attack's rows of the executable's image data that read the code around
// a place (a voice's name beside its id and counter, the number compared
// right after a call), tried on small executables assembled here: code laid
// out as the attack does its steps gives each row its word, and code where
// the step is missing or ambiguous gives it none rather than a neighbour's.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/image_rows_fixture.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/sequences/sequences.h"
#include "exe/shell/random.h"

namespace game::exe {
namespace {

using namespace image_rows_test;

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

// ---- the attack's four switches ----

// Each switch's table, with the byte table right behind it for the
// two-level ones, must lie whole in a section: a table that just fits
// before the data's end is taken, one a byte short of room is not.
TEST(AttackImageRows, EachSwitchTableIsTakenOnlyWithRoomForItsWholeSize) {
  const struct {
    const char* row;
    uint32_t bytes;
  } rows[] = {
      {"sequences.kind_cases", 4 * 4},
      {"sequences.extra_sound_cases", 4 * 4 + kAttackExtraSoundClasses},
      {"sequences.launch_cases", 4 * kAttackLaunchBodies + kAttackLaunchClasses},
      {"sequences.impact_cases", 4 * kAttackImpactEntries + kAttackImpactClasses},
  };
  for (size_t n = 0; n < std::size(rows); ++n) {
    for (const uint32_t short_by : {0u, 1u}) {
      SCOPED_TRACE(std::string(rows[n].row) + (short_by != 0 ? ", a byte short" : ""));
      Image image;
      Asm a = image.code(PlayAttackEffect.address);
      uint32_t tested = 0;
      std::vector<uint32_t> outs;
      for (size_t k = 0; k < std::size(rows); ++k) {
        const uint32_t table =
            k == n ? kImageEnd - rows[n].bytes + short_by : image.words(std::vector<uint32_t>(64, 0));
        if (k == n) tested = table;
        // Three cases (room for them even a byte short), each going on to
        // the next switch.
        outs.push_back(a.switch_on_eax(0, 2, table));
        patch_table(image, table, 3, 0, a.at(), {});
      }
      for (const uint32_t out : outs) a.land(out);
      a.ret();
      const recomp::PeImage pe = image.build();
      if (short_by == 0) {
        EXPECT_EQ(find(pe, rows[n].row), tested) << why(pe, rows[n].row);
      } else {
        EXPECT_EQ(find(pe, rows[n].row), std::nullopt);
      }
    }
  }
}

}  // namespace
}  // namespace game::exe
