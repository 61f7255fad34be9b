// The synthetic engine set's models and what the images of KOSVELT.DLL and
// Kovra.dll bring for drawing them.
//
// A model is an engine object whose command list draws its solids through
// the command table KOSVELT's and Kovra's images hold (the words below):
// a rotation (the camera's, CmdRotationCamera, or the instance's angles on
// the camera's, CmdRotateOnCamera), its vertices, transformed and projected
// (TransformModelVertices), its face normals dotted with its position
// (DotNormalsWithPosition) and its polygon tree, one leaf (CmdDrawPolygonTree).
// Each face is tested against its plane, so that only faces turned toward
// the eye are drawn; each is stored in both windings, and the drivers draw
// whichever the screen takes.
//
// The models, in world units around the instance's position (z up; a map
// cell is 3200 x 3200, its ground object placed at the cell's middle):
//   ground     a flat square the size of a cell, green (the cells' ground
//              objects, which the scene does not draw: see the backdrop);
//   rifle.3do  a pyramid 1400 wide and 2000 high, turned by the instance's
//              angles, textured "rifle" (the textured family);
//   gun.3do    a box 1200 x 1200 x 2200, likewise, textured "gun";
//   tank.3do   a choice of two detail levels by the distance
//              (CmdChooseDetail, row 0): within kDetailDistance tank.near,
//              a box 2200 x 2200 x 1000 turned by the instance's angles,
//              textured "tank" (the family of the object's own drawing
//              routines, chosen by SelectRoutinesByDistance), with a turret
//              1000 x 1000 x 600 on it, kept world-aligned and textured
//              "turret" (the near-textured family, which both engines queue
//              and draw at the frame's end), drawn between CmdPushTransform
//              and CmdPopTransform with its vertices and planes after the
//              hull's; farther, tank.far, the hull alone, flat blue;
//   cannon.3do the gun's box, turned by the instance's rotation matrix
//              (CmdInstanceOnCamera: a scene node's world rotation);
//   barrel.3do a bar reaching along y from the origin, flat green, turned
//              the same way;
//   mast.3do   the barrel's bar, flat kMastColour, turned by the instance's
//              rotation matrix alone (CmdRotationInstance: a scene node's
//              world rotation taken as the view's, which holds where the
//              camera is unturned, as the engine display's is).
// Every other resource is the minimal object: a radius and an empty list.
#pragma once

#include <array>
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

// The polygon kinds the models use: byte offsets into the drivers' tables,
// the same families in both engines (flat; textured; near-textured, which
// is queued; textured by the object's own routines).
inline constexpr uint16_t kFlatPolygon = 0, kTexturedPolygon = 8, kNearTexturedPolygon = 16, kTexturedBPolygon = 32;
// The other kinds, which only the polygon kinds' model (below) uses.
inline constexpr uint16_t kShadedPolygon = 4, kMappedPolygon = 12, kAdditivePolygon = 20, kDarkeningPolygon = 24,
                          kDisabledPolygon = 28, kHalfFlatPolygon = 36;
inline constexpr int16_t kShadeValue = 0x1000;  // every corner's shade on the shaded kind's faces
// The images' shade ramp 0, which the shaded kind's faces take: one colour.
inline constexpr uint16_t kShadeColour = 0x801F;  // purple
inline constexpr int32_t kShadeRampLength = 256;

// The models' textures: VISN images of kTextureSide x kTextureSide texels in
// the top left of their slot, whose four quarters show two colours by
// turns; record kFirstModelTexture on, after the textures StartEngine makes
// resident. The colours are those the decoder makes of the images' samples
// (luma, blue and red difference).
inline constexpr int32_t kTextureSide = 64;
// The polygons' texture coordinates count 128 to a texel (the software
// engine's edge scan takes them so; KOSVELT's scale of them is 1/128).
inline constexpr int16_t kTexelUnit = 128;
// The texture coordinates of a face's corners: the middles of the square's
// corner texels.
inline constexpr int16_t kTextureNear = kTexelUnit / 2, kTextureFar = kTextureSide * kTexelUnit - kTexelUnit / 2;
inline constexpr int32_t kFirstModelTexture = 4;
inline constexpr uint8_t kVisnBlockMode = 2;  // 4:4:4 blocks, full size
struct ModelTexture {
  const char* name;
  int32_t index;
  uint16_t colours[2];
  std::array<int, 3> yuv[2];
  // How its image is coded: the mode (kVisnBlockMode; kVisnMacroblockMode,
  // 4:2:0 macroblocks of 16 x 16 texels; kVisnHalfBlockMode, 4:4:4 blocks
  // the decoder halves, from an image twice the side), the decoded
  // texture's side, the quality, and a term of the highest frequency in
  // every luma block (0: none), which stirs the texels around the two
  // colours by a few steps.
  uint8_t mode = kVisnBlockMode;
  int32_t side = kTextureSide;
  uint8_t quality = 50;
  int32_t ripple = 0;
  // When set, its code's sections leave out the symbols of the negative
  // direct values, which no texture codes, as zero runs.
  bool sparse_code = false;
};
inline constexpr uint8_t kVisnMacroblockMode = 0, kVisnHalfBlockMode = 1;
std::vector<ModelTexture> model_textures();
std::vector<uint8_t> texture_image(const ModelTexture& texture);

// The resource names that carry a model, with the model's flat colour (the
// textured faces carry it too, unused).
struct ModelName {
  const char* name;
  uint16_t colour;
};
std::vector<ModelName> model_names();
// The cell's ground model's resource name.
inline constexpr char kGroundModelResource[] = "ground";

// The tank's detail levels, resources of their own.
inline constexpr char kTankNearResource[] = "tank.near";
inline constexpr char kTankFarResource[] = "tank.far";
// The tank's model as a library model's hull: the same detail levels, its
// object flagged so that the engine walks the nodes hung under it (the
// turret node), which it walks under no other model.
inline constexpr char kHullModelResource[] = "hull.3do";
// The library models' turned parts, which a scene node's rotation turns
// (the node's world rotation on the camera's): the turret, the gun's box
// textured "gun", whose object also walks the nodes hung under it; and the
// barrel, flat kBarrelColour, kBarrelWidth square and kBarrelLength long
// from its node's origin along its y axis.
inline constexpr char kCannonModelResource[] = "cannon.3do";
inline constexpr char kBarrelModelResource[] = "barrel.3do";
inline constexpr uint16_t kBarrelColour = 0x07E0;  // green
inline constexpr int32_t kBarrelWidth = 400, kBarrelLength = 2000;
inline constexpr char kMastModelResource[] = "mast.3do";
inline constexpr uint16_t kMastColour = 0xF81F;  // magenta
std::vector<std::string> detail_resource_names();
inline constexpr int32_t kDetailDistance = 60000;  // the depth, less the tank's radius
inline constexpr int32_t kTurretRise = 1000;
inline constexpr int32_t kNearLevelSize = 8000;

// One engine object: the model of `name` (a name model_names() or
// detail_resource_names() lists), or the minimal object for any other name;
// `handle_of` gives the handle of a resource the model chains to.
std::vector<uint8_t> engine_object(const std::string& name, const std::function<int32_t(const std::string&)>& handle_of);

// A model of one tile of each of the ten polygon kinds: squares of
// kKindTileSize in two rows of five around the instance's position,
// kKindTileRise above it, world-aligned and facing up; the textured kinds
// take the gun's texture, the flat kinds kKindFlatColour but the half flat
// one, kHalfFlatColour.
inline constexpr int32_t kKindTileSize = 500;
inline constexpr int32_t kKindTileRise = 40;
inline constexpr uint16_t kKindFlatColour = 0xF81F;  // magenta
inline constexpr uint16_t kHalfFlatColour = 0xFFFF;  // white, halved by the kind
struct PolygonKindTile {
  uint16_t kind, colour;
  int32_t x, y;  // the tile's middle, from the instance's position
};
std::vector<PolygonKindTile> polygon_kind_tiles();
std::vector<uint8_t> polygon_kinds_object();
// A box `side` square on the ground and `height` high, flat `colour`, world-aligned.
std::vector<uint8_t> flat_box_object(int32_t side, int32_t height, uint16_t colour);
// The same box, solid: with a collision list and face tree, so that the
// engine's model probe meets it.
std::vector<uint8_t> solid_box_object(int32_t side, int32_t height, uint16_t colour);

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
inline constexpr int16_t kRotateOnCameraCommand = 16;
inline constexpr int16_t kPushTransformCommand = 20;
inline constexpr int16_t kPopTransformCommand = 24;
inline constexpr int16_t kChooseDetailCommand = 28;
inline constexpr int16_t kSelectRoutinesCommand = 32;
// The engine road's models' commands.
inline constexpr int16_t kTransformVerticesCommand = 36, kTransformNormalsCommand = 40, kRotationNoneCommand = 44;
inline constexpr int16_t kRotateCommand = 48, kRotateInverseCommand = 52, kRotateInverseOneAngleCommand = 56;
inline constexpr int16_t kPivotRotateCommand = 60, kRotationFixedCommand = 64, kRotationCameraTurnCommand = 68;
inline constexpr int16_t kChainObjectCommand = 72, kChooseDetail1Command = 76, kStepDriverTableCommand = 80;
inline constexpr int16_t kStepBeyond3Command = 84, kLightCommand = 88, kAngleCoordsCommand = 92;
inline constexpr int16_t kSelectXOnlyCommand = 96, kSelectNoDepthCommand = 100, kTurnCameraCommand = 104;
inline constexpr int16_t kRotateInverseOnCameraCommand = 108, kRotationFixedBCommand = 112;
inline constexpr int16_t kRotationCameraTurnBCommand = 116;
inline constexpr int16_t kStepBeyond0Command = 120, kStepBeyond1Command = 124, kStepBeyond2Command = 128;
inline constexpr int16_t kInstanceOnCameraCommand = 132;  // after the engine road's
inline constexpr int16_t kChooseDetail2Command = 136, kChooseDetail3Command = 140;
inline constexpr int16_t kRotationInstanceCommand = 144;
// CmdRotateOnCamera's operand: the angles' offset in the instance's block
// (the scene's records hold them at +32, their word at +28 being 0).
inline constexpr int32_t kInstanceAngles = 0;

// The dwords of KOSVELT.DLL's image the models are drawn through, by guest
// address: the command table's entries, the four clip classes' driver
// tables (the flat family first in each), the detail thresholds, the
// transform stack's start, the texture slots' size, the VISN decoder's
// tables, the vertex lists the drivers gather into, the flat colour parts,
// the scale of the camera's float matrix, the texture coordinates' scale,
// the near-textured polygons' depth limit, the side-culling scale and the
// depth scale's numerator (the game's projection distance, so that a
// vertex's Glide depth is its view depth, as the fog expects). `place` puts
// bytes behind the image's own range and answers their guest address.
std::vector<std::pair<uint32_t, uint32_t>> glide_image_words(
    const std::function<uint32_t(const std::vector<uint8_t>&)>& place);
// The same for Kovra.dll's image, drawing in software (-DIRECTX): the
// command table, the driver tables of its polygon modes, the detail
// thresholds, the transform stack's start, the texture slots' size, the
// VISN decoder's tables, the near-textured polygons' depth limit, the corner lists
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

// ---- the engine's road: what the units' models leave out ----
//
// The mission kEngineRoadMission (synthetic_mission.h) stands models of its
// own on the first mission's map as scene objects, engine resources named
// en_...; each one's command list takes the engines where no unit's model
// does:
//   en_tower.3do   a tower kTowerSide square and kTowerHeight high, turned by
//                  its heading, its sides shaded (ramp 0), its roof textured
//                  "en_quad", its vertices lit; it is solid: its collision
//                  list turns its vertices and normals into the world
//                  (CmdRotate, CmdTransformVertices, CmdTransformNormals)
//                  for the face tree the camera's sight line is tested on.
//                  en_tower2.3do to en_tower4.3do draw by chaining to its list
//                  (CmdChainObject) and turn their collision geometry with
//                  CmdRotateInverse, CmdRotateInverseOneAngle and none
//                  (CmdRotationNone; their heading is 0);
//   en_pivot.3do   a world-aligned base, flat kPivotBaseColour, with a barrel
//                  on top turned about its pivot by the heading
//                  (CmdPushTransform, CmdPivotRotate, CmdPopTransform),
//                  pointing along +y at heading 0, textured "en_half";
//   en_sprite.3do  a square facing the screen (CmdRotationFixed; the
//                  images' fixed rotation is the identity: model to view),
//                  textured "en_quad"; en_sprite2.3do the same through
//                  CmdRotationFixedB;
//   en_banner.3do  an upright square that turns with the camera's heading
//                  (CmdRotationCameraTurn), flat kBannerColour;
//                  en_banner2.3do through CmdRotationCameraTurnB;
//   en_globe.3do   a box whose faces take their texture coordinates from
//                  the directions of its corners (ComputeAngleTexCoords,
//                  drawn in mode 4: textured "en_wide" in software,
//                  nowhere under Glide);
//   en_detail.3do  three detail levels by distance (CmdChooseDetail, row 1),
//                  each turned by the heading (CmdTurnCamera): near,
//                  textured "en_half"; middle, the same faces through
//                  the images' second driver set, which draws textured faces
//                  flat (CmdStepDriverTableBeyond, row 3), kDetailMidColour;
//                  far, stepped always (CmdStepDriverTable), kDetailFarColour;
//                  the near level would step beyond row 1's first threshold,
//                  the pivot beyond row 0's, the tower beyond row 2's, none
//                  of which they reach where they are drawn;
//   en_detail2.3do the far and the near level by detail row 2 (CmdChooseDetail:
//                  the far one within the tower's flat distance), standing
//                  where row 1 would choose the second;
//   en_detail3.3do the near and the middle level by detail row 3 (whose
//                  first threshold, 0, every object in front of the eye
//                  passes: the middle one), standing where row 1 would
//                  choose the first;
//   en_marker.3do  a small box drawn after the sorted objects, without the
//                  depth test in software (SelectRoutinesNoDepth), turned
//                  by CmdRotateInverseOnCamera, textured "en_wide" (its
//                  first colour: the faces take the texture's corner);
//   en_plaza.3do   a floor kPlazaSize square, kPlazaRise above its place,
//                  shaded in ramp 1 (kPlazaColour), reaching behind the
//                  in-game camera (the shaded polygons' near clipping).
// Each of them chooses its drawing routines by distance first
// (SelectRoutinesByDistance), as the tank's near level does: the routines
// stay chosen from one object to the next. The road's backdrop
// (engine_road_backdrop) is the landscape drawn by the object's own
// routines, which test a span's cover alone and record nothing
// (SelectRoutinesXOnly): right for the object drawn last, behind all the
// others (among its own polygons the last drawn is seen); after its cells it
// holds a box kXOnlySide square and
// kXOnlyHeight high at kXOnlyPlace, its sides textured "en_quad" in those
// routines' kind, its roof flat kXOnlyColour.
inline constexpr char kTowerResource[] = "en_tower.3do";
inline constexpr int32_t kTowerSide = 2400, kTowerHeight = 20000;
inline constexpr int32_t kPivotBaseSide = 1600, kPivotBaseHeight = 1400;
inline constexpr int32_t kPivotBarrelLength = 2600, kBarrelSide = 500;
inline constexpr int32_t kSpriteSide = 1600, kSpriteRise = 400;
inline constexpr int32_t kBannerSide = 1600;
inline constexpr int32_t kGlobeSide = 1600;
inline constexpr int32_t kDetailSide = 1800;
inline constexpr int32_t kXOnlySide = 1600, kXOnlyHeight = 1200;
struct WorldPlace {
  int32_t x, y, z;
};
inline constexpr WorldPlace kXOnlyPlace{-4 * kCellSize, 8 * kCellSize, 2 * 160};  // cell (-4, 8), on its ground
inline constexpr int32_t kMarkerSide = 700;
inline constexpr int32_t kPlazaSize = 140000, kPlazaRise = 30;
inline constexpr uint16_t kPivotBaseColour = 0x4208;   // dark grey
inline constexpr uint16_t kBannerColour = 0x07E0;      // green
inline constexpr uint16_t kDetailMidColour = 0xF81F;   // magenta
inline constexpr uint16_t kDetailFarColour = 0x0010;   // navy
inline constexpr uint16_t kXOnlyColour = 0xA000;       // dark red
inline constexpr uint16_t kPlazaColour = 0x8A22;       // brown, shade ramp 1
// The detail levels' thresholds (detail row 1): the near level below the
// first, the middle one below the second, the far one beyond.
inline constexpr int32_t kDetailNearLimit = 25000, kDetailMidLimit = 33000;
std::vector<std::string> engine_road_resource_names();
std::vector<uint8_t> engine_road_backdrop(const std::vector<GroundCell>& cells);
std::vector<uint8_t> engine_road_object(const std::string& name,
                                        const std::function<int32_t(const std::string&)>& handle_of);
// The road's textures, after the models' in the texture directory (none of
// them in a campaign mission's view).
std::vector<ModelTexture> engine_road_textures();

}  // namespace game::synthetic
