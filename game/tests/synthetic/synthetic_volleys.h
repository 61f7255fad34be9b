// The volleys' missions (fx_volleys_a and fx_volleys_b): a column of
// player 0's attackers, each of an attack class of its own (20 to 40) whose
// launch body and impact entry the image's attack-effect tables name, and
// across from each, three cells on (one where its neighbours would be in
// the way), a target of the computer side that stands still, of a type
// whose hit shows its own result: destroyed, wounded, a wide unit, a unit
// whose loss is seen at its own cell, units that blow up. Every class
// strikes the target cell alone, never misses and takes exactly two hit
// points a hit (one from the two that blow up, whose hit takes any damage).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "synthetic_mission.h"

namespace game::synthetic {

// The targets' unit types: each of the computer side, of a class that
// reaches nothing.
inline constexpr uint8_t kDummyType = 40;       // two hit points: destroyed by a hit
inline constexpr uint8_t kTrophyType = 41;      // a dummy whose loss gives its attacker twelve rank points
inline constexpr uint8_t kPostType = 42;        // ten hit points: wounded by a hit
inline constexpr uint8_t kBlockhouseType = 43;  // a dummy on its cell and the eight around it
inline constexpr uint8_t kBeaconType = 44;      // a dummy whose range byte is 3: its loss shows at its own cell
inline constexpr uint8_t kTankerType = 45;      // a dummy that blows up as it is destroyed (category 16)
inline constexpr uint8_t kDepotType = 46;       // one hit point, stays when its side is gone, blows up when hit (category 12)
inline constexpr uint8_t kNestType = 47;        // one hit point, stays when its side is gone, takes any damage (category 13)
// Dummies of the two unit types whose loss shows columns of the type's own
// (the game's code names the types): three model names in turn, one.
inline constexpr uint8_t kColumnType = 50;
inline constexpr uint8_t kPillarType = 56;
inline constexpr uint8_t kSummonedType = 24;    // the unit the summoning impact places (the game's code names it)
// The class of the targets: no distance it can reach.
inline constexpr uint8_t kHarmlessClass = 41;

// One volley: the attacker's class and unit type (48 to 75, none a
// target's nor one the type rules place, 52 and 54, nor the computer
// side's 70 to 73), its launch body (1..26) and impact entry (1..16) in the
// image's tables, the target's type and its cell, the attacker's on x =
// kVolleyAttackerColumn of the same row.
struct Volley {
  uint8_t attack_class, attacker_type, launch, impact, target_type;
  std::pair<uint8_t, uint8_t> target;
};
inline constexpr uint8_t kVolleyAttackerColumn = 3;
// The two missions' volleys, in the order the road fires them: from the
// row nearest the player's zone toward row 0, one row a volley.
std::vector<Volley> volleys_a();
std::vector<Volley> volleys_b();
// Every volley's class, once, for the image's tables.
std::vector<Volley> all_volleys();

inline constexpr char kVolleysMissionA[] = "fx_volleys_a";
inline constexpr char kVolleysMissionB[] = "fx_volleys_b";
// The mission of the volleys: the first mission's map with the attackers
// (units 0 on, in the volleys' order) and then their targets (one each, in
// the same order), no other unit.
MissionLayout volleys_mission(const std::string& name, const std::vector<Volley>& volleys);
// The unit id of volley k's attacker and target.
inline size_t volley_attacker(size_t k) { return k; }
inline size_t volley_target(size_t count, size_t k) { return count + k; }

// The missions' script: the first mission's (the first's ending a round
// later, at round 4's start), and at the start of round 1,
// for the first mission option word 10 set to kVolleyLossesShownA (losses
// shown in the first of the game's three ways: particles where the others
// throw models), for the second three emitters of the types whose models no
// other road's emitters make (3, 4 and 5, kinds 54, 55 and 57) over cell
// kVolleyEmittersCell.
std::vector<uint8_t> volleys_script(const std::string& name);
inline constexpr std::pair<int, int> kVolleyEmittersCell{12, 14};
inline constexpr int32_t kVolleyLossesShownA = 1;

// The unit definitions' statements of the volleys' classes and types.
std::vector<std::string> volley_unit_definitions(
    const std::function<std::string(const std::string&, const std::vector<int>&, const std::vector<std::string>&)>&
        statement);

// What a unit record takes from a volley type: its name, hit points, class
// and model; nothing for another type.
struct VolleyTypeFacts {
  const char* name;
  uint8_t hit_points, unit_class;
  const char* model;
};
std::optional<VolleyTypeFacts> volley_type_facts(uint8_t type);

}  // namespace game::synthetic
