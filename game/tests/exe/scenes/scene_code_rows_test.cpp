// The scene tables' rows of the executable's image data that read the code
// of CreateUnitModel's two dispatches, tried on small executables assembled
// here: each row takes the dispatches' own data, or nothing where a body
// does not hold it alone.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/image_rows_fixture.h"
#include "exe/scenes/scene_tables.h"
#include "exe/shell/random.h"

namespace game::exe {
namespace {

using namespace image_rows_test;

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

// ---- the switch tables ----

// A switch table must lie whole in a section: one that just fits before the
// data's end is taken, one a byte short of room is not.
TEST(SceneImageRows, EachSwitchTableIsTakenOnlyWithRoomForItsWholeSize) {
  const struct {
    const char* row;
    uint32_t routine, occurrence, switches;
  } rows[] = {
      {"scenes.decoration_kind_table", DrawSceneObjects.address, 0, 1},
      {"scenes.model_name_table", CreateUnitModel.address, 0, 2},
      {"scenes.model_setup_table", CreateUnitModel.address, 1, 2},
  };
  constexpr uint32_t kBytes = 5 * 4;
  for (const auto& r : rows) {
    for (const uint32_t short_by : {0u, 1u}) {
      SCOPED_TRACE(std::string(r.row) + (short_by != 0 ? ", a byte short" : ""));
      Image image;
      Asm a = image.code(r.routine);
      uint32_t tested = 0;
      std::vector<uint32_t> outs;
      for (uint32_t k = 0; k < r.switches; ++k) {
        const uint32_t table =
            k == r.occurrence ? kImageEnd - kBytes + short_by : image.words(std::vector<uint32_t>(8, 0));
        if (k == r.occurrence) tested = table;
        // Four cases (room for them even a byte short), each going on to
        // the next switch.
        outs.push_back(a.switch_on_eax(0, 3, table));
        patch_table(image, table, 4, 0, a.at(), {});
      }
      for (const uint32_t out : outs) a.land(out);
      a.ret();
      const recomp::PeImage pe = image.build();
      if (short_by == 0) {
        EXPECT_EQ(find(pe, r.row), tested) << why(pe, r.row);
      } else {
        EXPECT_EQ(find(pe, r.row), std::nullopt);
      }
    }
  }
}

}  // namespace
}  // namespace game::exe
