// Tests of the script module: the class tables, keywords and texts of the
// game's image planted as a small game would have them, scripts planted
// straight into memory blocks, and the C runtime's atoi behind its slot.
//
// The tables (for the characters the tests use):
//   blanks       tab, LF, CR and space are skipped; other characters 9..32 stop
//   words        tab, space, ',' and ']' end the word outside quotes and are
//                consumed; CR, LF, ';', ':' and ')' end it and stay; '"'
//                opens and closes quotes; '(' is dropped; '\'' and '!' are
//                kept only in a quoted word; byte 11 fails the read
//   statements   '#' line comment, ':' end check (the end word "end"), '>',
//                '&' and '|' conditions, '^' else, '*' always, '@' skipped
//                word, everything else a command
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cpu/guest_context.h"
#include "crt/crt.h"
#include "exe/common/shared_texts.h"
#include "exe/players/players.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/memory_blocks.h"
#include "exe/units/units.h"
#include "map/map_fixture.h"

namespace game::exe::test {

inline constexpr uint32_t kScriptTexts = 0x0a000000u;  // block n's text at + 0x10000 x n
inline constexpr char kEndWord[] = "end";

// Word handler places of the planted classes 0..9.
inline constexpr uint32_t kWordPlaces[10] = {0x440027u, 0x43ffe2u, 0x440017u, 0x44004au, 0x440035u,
                                             0x440097u, 0x44005cu, 0x44005cu, 0x44000fu, 0x440041u};

// Writes `text` and its zero at `at`.
inline void put_guest_text(recomp::GuestContext& ctx, uint32_t at, std::string_view text) {
  recomp::copy_to_guest(ctx, at, text.data(), static_cast<uint32_t>(text.size()));
  ctx.write8(at + static_cast<uint32_t>(text.size()), 0);
}

// The class and handler tables of the script reader, as a small game's image
// holds them: each block of bytes at its address.
struct PlacedScriptTable {
  uint32_t address;
  std::vector<uint8_t> bytes;
};
inline std::vector<PlacedScriptTable> script_class_tables() {
  const auto words = [](uint32_t address, std::initializer_list<uint32_t> values) {
    PlacedScriptTable t{address, {}};
    for (uint32_t v : values)
      for (int i = 0; i < 4; ++i) t.bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return t;
  };
  PlacedScriptTable word_classes{kScriptWordClasses, std::vector<uint8_t>(93 - 9 + 1, 9)};
  const auto word_class = [&](char c, uint8_t cls) { word_classes.bytes[static_cast<uint8_t>(c) - 9] = cls; };
  for (char c : {'\t', ' ', ','}) word_class(c, 8);
  for (char c : {'\n', '\r'}) word_class(c, 6);
  word_class('"', 1);
  word_class('(', 3);
  word_class(')', 6);
  word_class(':', 7);
  word_class(';', 7);
  word_class(']', 8);
  word_class('\'', 0);
  word_class('!', 4);
  word_class('\v', 5);

  // Blanks 9..32: tab, LF, CR and space skipped, the others stop.
  PlacedScriptTable blank_classes{kScriptBlankClasses, std::vector<uint8_t>(32 - 9 + 1, 1)};
  for (int c : {9, 10, 13, 32}) blank_classes.bytes[static_cast<size_t>(c - 9)] = 0;

  PlacedScriptTable statement_classes{kScriptStatementClasses, std::vector<uint8_t>('|' - '#' + 1, 6)};
  const auto statement = [&](char c, uint8_t kind) { statement_classes.bytes[static_cast<size_t>(c - '#')] = kind; };
  statement('#', 0);
  statement(':', 1);
  for (char c : {'>', '&', '|'}) statement(c, 2);
  statement('^', 3);
  statement('*', 4);
  statement('@', 5);

  return {
      words(kScriptWordHandlers, {kWordPlaces[0], kWordPlaces[1], kWordPlaces[2], kWordPlaces[3], kWordPlaces[4],
                                  kWordPlaces[5], kWordPlaces[6], kWordPlaces[7], kWordPlaces[8], kWordPlaces[9]}),
      word_classes,
      // skip, stop and the two others
      words(kScriptBlankHandlers, {0x440259u, 0x44025eu, 0x440262u, 0x440266u}),
      blank_classes,
      words(kScriptStatementHandlers,
            {0x43f78eu, 0x43f7a9u, 0x43f819u, 0x43f8a0u, 0x43f8b8u, 0x43f8cbu, 0x43f8f6u, 0x43f900u, 0x43f910u}),
      statement_classes,
  };
}

// Plants the class tables, the end word, the reset text and the empty text.
inline void plant_script_tables(recomp::GuestContext& ctx) {
  for (const PlacedScriptTable& t : script_class_tables())
    recomp::copy_to_guest(ctx, t.address, t.bytes.data(), static_cast<uint32_t>(t.bytes.size()));
  put_guest_text(ctx, kScriptEndWord, kEndWord);
  put_guest_text(ctx, kScriptResetText, "");
  put_guest_text(ctx, texts::kEmptyText, "");
}

// Makes block `block` an in-use block holding `text`, its size word the
// text's length (no terminating zero).
inline void plant_script_block(recomp::GuestContext& ctx, int32_t block, std::string_view text) {
  const uint32_t bytes = kScriptTexts + 0x10000u * static_cast<uint32_t>(block);
  recomp::copy_to_guest(ctx, bytes, text.data(), static_cast<uint32_t>(text.size()));
  const uint32_t entry = memory_block_entry(block);
  ctx.write32(entry + kBlockInUse, 1);
  ctx.write32(entry + kBlockData, bytes);
  ctx.write32(entry + kBlockBytes, static_cast<uint32_t>(text.size()));
}

class ScriptTest : public MapTest {
 protected:
  ScriptTest() {
    plant_script_tables(ctx);
    plant32(kAtoiSlot, plant_import("msvcrt.dll!atoi", recomp::crt_function("msvcrt.dll", "atoi")));
  }

  // Block 0 holds `text`; the position word is set to `at`.
  void script(std::string_view text, uint32_t at = 0, int32_t block = 0) {
    plant_script_block(ctx, block, text);
    plant32(kPosition, at);
  }
  // The statement's operands and numbers: the ones given, -1 for the others.
  void args(std::initializer_list<int32_t> operands, std::initializer_list<int32_t> numbers) {
    for (int32_t k = 0; k < kScriptOperandSlots; ++k) {
      plant32(script_var_operand(k), 0xffffffffu);
      plant32(script_num_arg(k), 0xffffffffu);
    }
    int32_t k = 0;
    for (int32_t v : operands) plant32(script_var_operand(k++), static_cast<uint32_t>(v));
    k = 0;
    for (int32_t v : numbers) plant32(script_num_arg(k++), static_cast<uint32_t>(v));
  }
  void text_args(std::initializer_list<std::string_view> texts) {
    int32_t t = 0;
    for (std::string_view text : texts) put_guest_text(ctx, script_text_arg(t++), text);
  }

  // Runs a command handler with the numbers and texts given (the others -1
  // and empty) and the variable operands given (the others -1).
  template <class Rt>
  void command(const Rt& routine, std::initializer_list<int32_t> numbers,
               std::initializer_list<std::string_view> texts = {}, std::initializer_list<int32_t> operands = {}) {
    args(operands, numbers);
    for (int32_t t = 0; t < kScriptTextArgCount; ++t) put_guest_text(ctx, script_text_arg(t), "");
    text_args(texts);
    call(routine);
  }

  // A map of width x height plain cells and an empty unit table.
  void plant_world(int32_t width = 8, int32_t height = 6) {
    plant_map(width, height);
    plant32(kUnitTableBase, kUnits);
  }
  // A unit in use in slot `id` on cell (x, y).
  uint32_t put_unit(uint32_t id, int32_t x, int32_t y, uint8_t owner, uint8_t type = 0) {
    const uint32_t unit = kUnits + kUnitRecordSize * id;
    plant8(unit + kUnitInUse, 1);
    plant8(unit + kUnitOwner, owner);
    plant8(unit + kUnitTypeIndex, type);
    plant8(unit + kUnitId, static_cast<uint8_t>(id));
    plant8(unit + kUnitCellX, static_cast<uint8_t>(x));
    plant8(unit + kUnitCellY, static_cast<uint8_t>(y));
    plant16(cell(x, y) + kCellOccupantId, static_cast<uint16_t>(id));
    return unit;
  }

  uint32_t position() { return ctx.read32(kPosition); }
  int32_t num(int32_t k) { return ctx.read_i32(script_num_arg(k)); }
  int32_t operand(int32_t k) { return ctx.read_i32(script_var_operand(k)); }
  int32_t variable(int32_t i) { return ctx.read_i32(script_variable(i)); }
  std::string text_arg(int32_t t) { return guest_text(script_text_arg(t)); }

  static constexpr uint32_t kUnits = 0x0b000000u;
  static constexpr uint32_t kPosition = 0x08030000u;
  static constexpr uint32_t kWordOut = 0x08031000u;
  static constexpr uint32_t kQuoted = 0x08032000u;
};

}  // namespace game::exe::test
