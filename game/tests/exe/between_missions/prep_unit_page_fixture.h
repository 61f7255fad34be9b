// Stand-ins shared by the tests of the unit page, its panel, its commands and
// the training list: one shown roster unit, planted class and order records
// (the searches and shortfalls are the game's own), and a log of the menu
// kit's and the model's calls.
#pragma once

#include <string>

#include "exe/between_missions/prep_pages2.h"
#include "exe/between_missions/prep_unit_page_common.h"
#include "exe/display/fonts.h"
#include "exe/display/list_boxes.h"
#include "exe/mission/info_panels.h"
#include "exe/objects/unit_model_names.h"
#include "exe/scenes/scene_tables.h"
#include "exe/shell/frame.h"
#include "exe/units/units.h"
#include "prep_page_fixture.h"

namespace game::exe::test {

class UnitPageTest : public PrepPageTest {
 protected:
  static constexpr int32_t kEntry = 2;

  UnitPageTest() {
    player = 1;
    set32(kPrepRosterIndex, kEntry);
    set32(kPrepUnitPageMode, 1);
    set32(kPrepModelShown, 0);
    plant_cstr(kUnitPageNoValue, "--");
    plant_cstr(kUnitPageTwoNumbers, "%d/%d");
    plant_cstr(kUnitPageNumberFormat, "+%d");
    stand_in(GetStartSlotValue, [](GuestContext&) { return uint8_t{7}; });
    stand_in(ResetFrameTimer, [](GuestContext&) { return 1; });
    stand_in(LoadMenuBackground, [this](GuestContext& c, uint32_t name) {
      return logged("background " + recomp::read_guest_cstr(c, name));
    });
    stand_in(SetTextWindowBankText, [this](GuestContext&, int32_t n, int32_t, int32_t text, int32_t, int32_t x,
                                           int32_t y, uint32_t) {
      return logged("name field " + std::to_string(n) + " " + std::to_string(text) + " " + std::to_string(x) + "," +
                    std::to_string(y));
    });
    // The offset of 10 tells a font handle from a font number in the logs: font 0 shows up as 10
    // and font 1 as 11.
    stand_in(GetFont, [](GuestContext&, int32_t n) { return 10 + n; });
    stand_in(SetMenuItemFlag, [this](GuestContext&, int32_t n) { return logged("enable " + std::to_string(n)); });
    stand_in(ClearMenuItemFlag, [this](GuestContext&, int32_t n) { return logged("disable " + std::to_string(n)); });
    stand_in(RecolourMenuItem, [this](GuestContext&, int32_t n, uint32_t a, uint32_t b, uint32_t, uint32_t) {
      return logged("colours " + std::to_string(n) + " " + std::to_string(a) + " " + std::to_string(b));
    });
    stand_in(GetPlayerCounter, [this](GuestContext&, int32_t) { return counter; });
    stand_in(CountRosterUnits, [this](GuestContext&, int32_t) { return roster_units; });
    stand_in(BackupPlayerState, [this](GuestContext&) { log("backup"); });
    stand_in(RestorePlayerState, [this](GuestContext&) { log("restore"); });
    stand_in(GetTypeDataNameA, [this](GuestContext&, uint32_t, uint32_t) { return has_model ? 1u : 0u; });
    stand_in(CreateInstance, [this](GuestContext&, uint32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, uint32_t,
                                    uint32_t) { return logged("create model", 0x1a5); });
    stand_in(RemoveUnitInstance, [this](GuestContext&, uint32_t) { return logged("remove model"); });

    const uint32_t u = unit();
    plant_cstr(u + kUnitName, "ANNA");
    plant8(u + kUnitInUse, 1);
    plant8(u + kUnitStrength, 70);  // advance limit 2
    // At 12 per missing attribute point this pays for 60 / 12 = 5 points.
    plant8(u + kUnitSecondStrength, 60);
    plant8(u + kUnitClassIndex, 0);
  }

  void set32(uint32_t at, int32_t v) { ctx.write32(at, static_cast<uint32_t>(v)); }
  int32_t get32(uint32_t at) { return ctx.read_i32(at); }
  uint32_t unit() const { return roster_entry(player, kEntry); }
  // Fills the bytes from the first attribute on; attributes beyond the end of the list keep what
  // they had.
  void set_attributes(std::initializer_list<uint8_t> values) {
    uint32_t i = 0;
    for (uint8_t v : values) plant8(unit() + kUnitStateBytes + i++, v);
  }
  // A unit class: name, level, price and the minimums of attributes 1..4.
  void add_class(uint32_t c, const std::string& name, uint8_t level, uint8_t price,
                 std::initializer_list<uint8_t> minimums = {}) {
    const uint32_t r = unit_class_record(c);
    plant_cstr(r + kClassName, name);
    plant8(r + 56, level);
    plant8(r + kClassPrice, price);
    // The first attribute's minimum sits behind the other three, at byte 54, so list position 0
    // maps there and positions 1 to 3 map to bytes 51 to 53. A list of more than four values would
    // index past this array.
    static constexpr uint32_t kAt[] = {54, 51, 52, 53};
    uint32_t i = 0;
    for (uint8_t m : minimums) plant8(r + kAt[i++], m);
  }
  // An order record: name, level, price and the minimums of attributes 1..6.
  void add_order(uint32_t n, const std::string& name, uint8_t level, uint8_t price,
                 std::initializer_list<uint8_t> minimums = {}) {
    // The index n is also the index into the unit's order flags, so record 1 is the unit's own
    // when the byte at kUnitOrderFlags + 1 is set.
    const uint32_t r = kOrderRecordTable + kOrderRecordSize * n;
    plant8(r, 1);
    plant_cstr(r + kOrderName, name);
    plant8(r + 33, level);
    plant8(r + kOrderPrice, price);
    uint32_t i = 0;
    // Order minimums run in sequence from byte 35, unlike those of a class. Values left out of the
    // list are not written.
    for (uint8_t m : minimums) plant8(r + 35 + i++, m);
  }
  // Two neighbouring bytes, low bound first, and both bounds count: 1 and 1 lists the entries of
  // level 1, while 3 and 1 lists nothing.
  void set_levels(uint8_t lo, uint8_t hi) {
    plant8(kPrepClassEntryKey, lo);
    plant8(kPrepClassEntryKey + 1, hi);
  }
  // A window counts as open when its guest word is not zero.
  bool window_open(int32_t n) { return ctx.read32(window_word(n)) != 0; }

  uint8_t counter = 1;
  int32_t roster_units = 5;
  bool has_model = true;
};

}  // namespace game::exe::test
