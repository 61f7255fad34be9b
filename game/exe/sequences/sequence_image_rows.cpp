#include "exe/sequences/sequence_image_rows.h"

#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "exe/common/image_rows.h"
#include "exe/effects/effects.h"
#include "exe/sequences/sequences.h"
#include "exe/shell/data_paths.h"
#include "exe/units/units.h"

namespace game::exe {

using namespace image_rows;

void add_sequence_rows(std::vector<ImageEntry>& rows) {
  const auto add = [&](const char* name, uint32_t* (*word)(), recomp::ImageRule r, uint32_t index = 0) {
    rows.push_back({name, word, index, r});
  };

  add("sequences.frame_block_name", IMAGE_FIELD(sequence_image_data, frame_block_name),
      rule::own_text("sequence frame buffer"));

  // PlayAttackEffect runs its stages in order: the headline, the camera, the
  // scan of the targets with its switch over the four kinds, the sounds with
  // the switch over the extra sounds, the launch switch, the hit wait, the
  // impact switch and the target results. A two-level switch keeps its byte
  // table right behind the jump table.
  const uint32_t attack = PlayAttackEffect.address;
  add("sequences.kind_cases", IMAGE_FIELD(sequence_image_data, kind_cases), switch_table(attack, 0, 4 * 4));
  add("sequences.extra_sound_cases", IMAGE_FIELD(sequence_image_data, extra_sound_cases),
      switch_table(attack, 1, 4 * 4 + kAttackExtraSoundClasses));
  add("sequences.launch_cases", IMAGE_FIELD(sequence_image_data, launch_cases),
      switch_table(attack, 2, 4 * kAttackLaunchBodies + kAttackLaunchClasses));
  add("sequences.impact_cases", IMAGE_FIELD(sequence_image_data, impact_cases),
      switch_table(attack, 3, 4 * kAttackImpactEntries + kAttackImpactClasses));
  // wsprintfA writes every text of the routine: the headline or else the
  // empty text, then the labels of kinds 0 to 3 in the order of their bodies
  // (kind 1: bank text 19, else the fixed text; kind 3: the empty text), then
  // the class sound's file name.
  add("sequences.headline_format", IMAGE_FIELD(sequence_image_data, headline_format),
      format(wsprintf(attack, {}, 0), "ssds"));
  add("sequences.kind_one_label", IMAGE_FIELD(sequence_image_data, kind_one_label), text(wsprintf(attack, {}, 4)));
  add("sequences.label_number_format", IMAGE_FIELD(sequence_image_data, label_number_format),
      format(wsprintf(attack, {}, 5), "d"));
  add("sequences.class_sound_format", IMAGE_FIELD(sequence_image_data, class_sound_format),
      format(wsprintf(attack, {}, 7), "s"));
  // BuildDataPath joins directory 8 to the class sound's name, then to the
  // extra sound in each body of the extra-sound switch, the voice and the
  // sound of the first state-5 target. The bodies lie in an order of the
  // compiler's: each is known by the level of its sound (A 80, B 81, C 95),
  // which it alone holds, and loads its sound's file.
  static const char* const extra_sound_names[] = {"sequences.extra_sound_names[0]", "sequences.extra_sound_names[1]",
                                                  "sequences.extra_sound_names[2]"};
  static const char* const extra_sound_bodies[] = {"sequences.extra_sound_bodies[0]",
                                                   "sequences.extra_sound_bodies[1]",
                                                   "sequences.extra_sound_bodies[2]"};
  constexpr uint32_t kExtraSoundLevels[3] = {80, 81, 95};
  constexpr uint16_t kExtraSoundSwitch = 1;
  for (uint32_t i = 0; i < 3; ++i) {
    OperandRule level = reach(attack, {}, ImageAnchor::Immediate, 0, 0);
    level.target = kExtraSoundLevels[i];
    level.cases.scope = recomp::ImageCaseScope::AnyCase;
    level.cases.case_switch = kExtraSoundSwitch;
    level.count = 1;
    level.read = recomp::ImageRead::CaseStart;
    add(extra_sound_bodies[i], IMAGE_ARRAY(sequence_image_data, extra_sound_bodies),
        rule::operand(level, ImageCheck::Code), i);
    OperandRule load = call_to(attack, {}, BuildDataPath.address, 0, 2);
    load.cases.scope = recomp::ImageCaseScope::Case;
    load.cases.case_switch = kExtraSoundSwitch;
    load.cases.by_call = true;
    load.cases.call.anchor = ImageAnchor::Immediate;
    load.cases.call.target = kExtraSoundLevels[i];
    load.count = 1;
    add(extra_sound_names[i], IMAGE_ARRAY(sequence_image_data, extra_sound_names), file_name(load), i);
  }
  add("sequences.target_sound_name", IMAGE_FIELD(sequence_image_data, target_sound_name),
      file_name(call_to(attack, {}, BuildDataPath.address, 5, 2)));
  // Each voice goes with its sound id: the name's address stands in the one
  // block that also puts the id. Names 1 to 3 have ids of their own (50 to
  // 52 with the first counter); name 4 has 63; names 5 to 7 and 8 to 10
  // share the ids 56 to 58, told apart by the counter the block turns.
  static const auto voice_names = [] {
    std::array<std::string, std::tuple_size_v<decltype(SequenceImageData::voice_names)>> names;
    for (size_t i = 0; i < names.size(); ++i) names[i] = "sequences.voice_names[" + std::to_string(i) + "]";
    return names;
  }();
  static_assert(std::tuple_size_v<decltype(SequenceImageData::voice_names)> == 10);
  const struct {
    uint32_t id;
    uint32_t counter;
  } voices[] = {{50, 0}, {51, 0}, {52, 0}, {63, 0}, {56, kSequenceVoiceCycleA}, {57, kSequenceVoiceCycleA},
                {58, kSequenceVoiceCycleA}, {56, kSequenceVoiceCycleB}, {57, kSequenceVoiceCycleB},
                {58, kSequenceVoiceCycleB}};
  for (uint32_t i = 0; i < voice_names.size(); ++i) {
    OperandRule o = reach(attack, {}, ImageAnchor::BesideValue, 0, 0);
    o.target = voices[i].id;
    o.beside_word = voices[i].counter;
    o.count = 1;
    add(voice_names[i].c_str(), IMAGE_ARRAY(sequence_image_data, voice_names), file_name(o), i);
  }
  // The cinematic camera compares RandomReal (0, 10) with the threshold at
  // once: the first number of the game's data read after that call.
  {
    OperandRule o = reach(attack, {}, ImageAnchor::FloatData, 0, 0);
    o.cases.bound.kind = recomp::ImageBoundKind::After;
    o.cases.bound.target = RandomReal.address;
    o.cases.bound.in_block = true;
    add("sequences.view_threshold", IMAGE_FIELD(sequence_image_data, view_threshold),
        rule::operand(o, ImageCheck::Table, nullptr, 8));
  }
  // Launch row 1 is the one call of SpawnParticlesFromUnit; row 19 makes the
  // third call of SpawnModelsKind15And11FromUnit (after row 10 and its own
  // first) with the second launch point.
  add("sequences.launch_point_names[0]", IMAGE_ARRAY(sequence_image_data, launch_point_names),
      text(call_to(attack, {}, SpawnParticlesFromUnit.address, 0, 7)), 0);
  add("sequences.launch_point_names[1]", IMAGE_ARRAY(sequence_image_data, launch_point_names),
      text(call_to(attack, {}, SpawnModelsKind15And11FromUnit.address, 2, 7)), 1);
  add("sequences.summoned_unit_name", IMAGE_FIELD(sequence_image_data, summoned_unit_name),
      text(call_to(attack, {}, PlaceUnitNear.address, 0, 3)));
}

}  // namespace game::exe
