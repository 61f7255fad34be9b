// The synthetic engine set's models and what the images of KOSVELT.DLL and
// Kovra.dll bring for drawing them.
//
// A model is an engine object whose command list draws one flat-coloured
// solid, world-aligned (only the camera turns it):
//   word 0  the camera's rotation        (CmdRotationCamera)
//   word 4  its vertices, transformed and projected (TransformModelVertices)
//   word 8  its face normals dotted with its position (DotNormalsWithPosition)
//   word 12 its polygon tree: one leaf of flat polygons (CmdDrawPolygonTree)
// The words index the command table KOSVELT's image holds (below). Each
// face is a polygon of the flat family (kind 0) tested against its plane,
// so that only faces turned toward the eye are drawn; each is stored in
// both windings, and the drivers draw whichever the screen takes.
//
// The models, in world units around the instance's position (z up; a map
// cell is 3200 x 3200, its ground object placed at the cell's middle):
//   ground     a flat square the size of a cell, green (the cells' ground
//              objects, which the scene does not draw: see the backdrop);
//   rifle.3do  a pyramid 1400 wide and 2000 high, red;
//   tank.3do   a box 2200 x 2200 x 1000, blue;
//   gun.3do    a box 1200 x 1200 x 2200, yellow.
// Every other resource is the minimal object: a radius and an empty list.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "synthetic_game.h"

namespace game::synthetic {

// The flat colours (5-6-5) of the models.
inline constexpr uint16_t kGroundColour = 0x2C85;   // green
inline constexpr uint16_t kGroundColourB = 0x3DA7;  // a lighter green
inline constexpr uint16_t kRifleColour = 0xF800;    // red
inline constexpr uint16_t kTankColour = 0x001F;     // blue
inline constexpr uint16_t kGunColour = 0xFFE0;      // yellow

// The resource names that carry a model, with the model's colour.
struct ModelName {
  const char* name;
  uint16_t colour;
};
std::vector<ModelName> model_names();
// The cell's ground model's resource name.
inline constexpr char kGroundModelResource[] = "ground";

// One engine object: the model of `name` (a name model_names() lists), or
// the minimal object for any other name.
std::vector<uint8_t> engine_object(const std::string& name);

// The map's landscape, the backdrop's model. The scene draws no cell's
// ground object: it draws the backdrop, placed kBackdropRise below the
// world's origin, which so comes last in the nearest-first order and lies
// behind everything else; its model rises by as much again. Each cell is a
// square of the cell's size at its height around the cell's middle
// (x * 3200, y * 3200), green and lighter green by turns, and the map has a
// margin of kLandscapeMargin cells on every side at the height of the
// map's nearest cell, so that every cell view the in-game camera's bounds
// allow (eye over the map, 24000 high, looking 3200 on) shows landscape to
// the view's edges; beyond the margin a skirt of squares of 4 x 4 cells
// reaches kSkirtCells further, as far as the chase views look. A cell that
// stands above its neighbour has a riser in its colour down to it.
inline constexpr char kBackdropModelResource[] = "backdrop";
inline constexpr int32_t kCellSize = 3200;
inline constexpr int32_t kBackdropRise = 1600000;
inline constexpr int32_t kLandscapeMargin = 4;
inline constexpr int32_t kSkirtCells = 20;
struct GroundCell {
  int32_t x, y, height;
};
std::vector<uint8_t> landscape_object(const std::vector<GroundCell>& cells);
// The landscape's cells for the map's `cells`: the map's and the margin's.
std::vector<GroundCell> landscape_cells(const std::vector<GroundCell>& cells);
// The colour of the landscape's cell (x, y).
inline uint16_t landscape_colour(int32_t x, int32_t y) { return (x + y) % 2 == 0 ? kGroundColour : kGroundColourB; }

// The command-table words of the models' commands.
inline constexpr int16_t kCameraRotationCommand = 0;
inline constexpr int16_t kVerticesCommand = 4;
inline constexpr int16_t kPlanesCommand = 8;
inline constexpr int16_t kPolygonTreeCommand = 12;

// The dwords of KOSVELT.DLL's image the models are drawn through, by guest
// address: the command table's four entries, the four clip classes' driver
// tables (the flat family first in each), the vertex lists the drivers
// gather into, the flat colour parts, the scale of the camera's float
// matrix, the side-culling scale and the depth scale's numerator (the
// game's projection distance, so that a vertex's Glide depth is its view
// depth, as the fog expects). `place` puts bytes behind the image's own
// range and answers their guest address.
std::vector<std::pair<uint32_t, uint32_t>> glide_image_words(
    const std::function<uint32_t(const std::vector<uint8_t>&)>& place);
// The same for Kovra.dll's image, drawing in software (-DIRECTX): the
// command table, the driver tables of its polygon modes, the corner lists
// its drivers hand the edge scan, the span routines its start-up puts in the
// slots, the entry tables of the span routines' unrolled code, the float
// constants of the edge scan and the span fills, and the same scale and
// doubles as KOSVELT's.
std::vector<std::pair<uint32_t, uint32_t>> software_image_words(
    const std::function<uint32_t(const std::vector<uint8_t>&)>& place);
// The in-game view's projection distance: the executable's factor of the
// view's width (520 pixels).
inline constexpr int32_t kGameViewWidth = 520;
inline constexpr int32_t kGameProjectionDistance = static_cast<int32_t>(kGameViewWidth * kViewProjectionFactor);

}  // namespace game::synthetic
