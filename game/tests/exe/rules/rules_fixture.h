// A world for the attack and order rules: the small unit world with the
// direction tables planted, a scripted game generator, and a journal of the
// calls into other modules in the order they were made.
#pragma once

#include <cstdint>
#include <deque>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "exe/actions/actions.h"
#include "exe/shell/random.h"
#include "rules/rules_world.h"
#include "units/unit_world.h"

namespace game::exe::test {

// Where the rule tests plant their object records.
inline constexpr uint32_t kRuleObjects = 0x09310000u;

class RulesWorldTest : public UnitWorldTest {
 protected:
  RulesWorldTest() {
    plant_direction_data(ctx);
    stand_in(GameRandomInt, [this](recomp::GuestContext&, int32_t low, int32_t range) {
      draws_asked.emplace_back(low, range);
      if (draws.empty()) return low;
      const int32_t v = draws.front();
      draws.pop_front();
      return v;
    });
  }

  // "Name(a,b,c)" in the journal.
  template <class... A>
  void note(const char* name, A... args) {
    std::ostringstream s;
    s << name << '(';
    [[maybe_unused]] const char* sep = "";
    ((s << sep << static_cast<int64_t>(args), sep = ","), ...);
    s << ')';
    journal.push_back(s.str());
  }
  // The journal entries that start with `prefix`.
  std::vector<std::string> journal_of(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& e : journal)
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
  }

  // ApplyAttackDamage taking the damage's low byte off the hit points as it
  // is, noted as name(id,damage,facing).
  void fake_damage(const char* name) {
    stand_in(ApplyAttackDamage, [this, name](recomp::GuestContext& c, uint32_t unit, int32_t damage, uint32_t facing,
                                             uint32_t dealt) {
      note(name, c.read8(unit + kUnitId), damage, facing);
      const uint8_t d = static_cast<uint8_t>(damage), hp = c.read8(unit + kUnitInUse);
      c.write8(unit + kUnitInUse, d >= hp ? 0 : hp - d);
      c.write8(dealt, d);
      return 1;
    });
  }
  // RemoveUnit taking the unit off its cell, noted.
  void fake_removal() {
    stand_in(RemoveUnit, [this](recomp::GuestContext& c, uint32_t x, uint32_t y) {
      note("RemoveUnit", x, y);
      const uint32_t at = cell(static_cast<int32_t>(x), static_cast<int32_t>(y));
      c.write8(unit(c.read16(at + kCellOccupantId)) + kUnitInUse, 0);
      c.write16(at + kCellOccupantId, kNoUnit);
      return 1;
    });
  }

  uint32_t type_record(uint32_t type) const { return unit_type_record(type); }
  uint32_t class_record(uint32_t cls) const { return unit_class_record(cls); }
  uint8_t mark(int32_t x, int32_t y) { return ctx.read8(cell(x, y) + kCellClass); }
  void set_mark(int32_t x, int32_t y, uint8_t m) { plant8(cell(x, y) + kCellClass, m); }

  std::deque<int32_t> draws;  // the values the generator gives, in order; `low` once empty
  std::vector<std::pair<int32_t, int32_t>> draws_asked;
  std::vector<std::string> journal;
};

}  // namespace game::exe::test
