// The synthetic game's engine display: what the between-mission screen's
// display page opens (the 3D preview shown before a new campaign's map).
//
// Its scene view asks the object library for a scene of the display's name
// and makes its camera there by class; the engine is started again from
// the display's own engine set, in the data directory 13 ("Screen\"):
//   Screen\Fly\  the angle tables, the object data, the resource list, the
//                texture directory and data, as the campaign's engine set
//                (Objects\syn\) has them.
// The display kinds' loader variant shows no resource sets in the synthetic
// game (see the switch tables), so no object files are named.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "synthetic_game.h"

namespace game::synthetic {

// The display's engine set folder in the game folder.
inline constexpr char kDisplayEngineSetFolder[] = "Screen/Fly/";

// Every file of the display's engine set, by its path in the game folder.
void add_display_files(Files& files);
// The executable's texts of the display at their fixed guest addresses: the
// scene view's scene and camera names, the formats of the display kinds'
// engine directories, and the object library's reports the display makes.
std::vector<std::pair<uint32_t, std::string>> display_texts();

}  // namespace game::synthetic
