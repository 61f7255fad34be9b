// The synthetic engine set's models and the tables of KOSVELT.DLL and
// Kovra.dll that draw them.
//
// The engine libraries' headers are written for one build of the engine;
// they are read as KOSVELT's build's here, and Kovra's words are taken
// through its layouts by tag.
#define ENGINE_NS kosvelt
#define ENGINE_LIBRARY Kosvelt

#include "synthetic_models.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <map>
#include <tuple>

#include "engine/geometry/clipping.h"
#include "engine/geometry/geometry.h"
#include "engine/glide/glide.h"
#include "engine/model/model_commands.h"
#include "engine/objects/draw_lists.h"
#include "engine/software/software.h"
#include "engine/state/render_state.h"
#include "engine/textures/texture_cache.h"
#include "engine/visn/visn.h"
#include "exe/engine_binding/engine_binding.h"
#include "synthetic_file_objects.h"
#include "tests/engine/visn_reference.h"

namespace game::synthetic {

namespace {

// ---- little-endian writing ----

void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  for (size_t i = 0; i < 2; ++i) b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}
void push16(std::vector<uint8_t>& b, uint16_t v) {
  b.resize(b.size() + 2);
  put16(b, b.size() - 2, v);
}
void push32(std::vector<uint8_t>& b, uint32_t v) {
  b.resize(b.size() + 4);
  put32(b, b.size() - 4, v);
}

// ---- the shapes ----

struct Vertex {
  int32_t x, y, z;
};
// A face: its corners (vertex numbers) in one winding.
using Face = std::vector<uint16_t>;
struct Shape {
  std::vector<Vertex> vertices;
  std::vector<Face> faces;
  uint16_t colour;
  std::vector<uint16_t> face_colours = {};  // when set, each face's own
  // When set, a direction each face's outer side lies toward (a surface, not
  // a solid, whose faces are seen from one side).
  std::vector<std::array<int32_t, 3>> face_outward = {};
  std::vector<uint16_t> face_kinds = {};  // when set, each face's own polygon kind
  // Each face in its own winding only (a blended face drawn in both would
  // blend twice where the screen takes both).
  bool one_winding = false;
};

// A box of `width` x `width` on the ground, `height` high.
Shape box(int32_t width, int32_t height, uint16_t colour) {
  const int32_t h = width / 2;
  Shape s{{{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}, {-h, -h, height}, {h, -h, height}, {h, h, height}, {-h, h, height}},
          {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}},
          colour};
  return s;
}
// A pyramid on a `width` x `width` square, `height` high.
Shape pyramid(int32_t width, int32_t height, uint16_t colour) {
  const int32_t h = width / 2;
  return {{{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}, {0, 0, height}},
          {{0, 1, 2, 3}, {0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}},
          colour};
}
// The ground of a cell: a flat square of the cell's size at the height of
// its position.
Shape ground() {
  constexpr int32_t h = kCellSize / 2;
  return {{{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}}, {{0, 1, 2, 3}}, kGroundColour};
}

// The four sides of a cell.
constexpr std::array<int32_t, 2> kSides[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr int32_t kSkirtBlock = 4;

// A riser: the upright face on the edge from (ex - ax, ey - ay) to
// (ex + ax, ey + ay), from height `low` up to `high`, turned toward (dx, dy).
template <class MakeVertex>
void add_riser(Shape& s, MakeVertex&& vertex, int32_t ex, int32_t ey, int32_t ax, int32_t ay, int32_t low, int32_t high,
               uint16_t colour, int32_t dx, int32_t dy) {
  s.faces.push_back({vertex(ex - ax, ey - ay, low), vertex(ex + ax, ey + ay, low), vertex(ex + ax, ey + ay, high),
                     vertex(ex - ax, ey - ay, high)});
  s.face_colours.push_back(colour);
  s.face_outward.push_back({dx, dy, 0});
}

// The map's landscape: each cell a square at its height, above the origin
// by the backdrop's depth, and a margin of cells around the map at the
// height of the map's nearest cell; where a cell stands above its
// neighbour, a riser in its colour closes the step. The corners that cells
// at one height share are one vertex.
Shape landscape(const std::vector<GroundCell>& cells) {
  constexpr int32_t h = kCellSize / 2;
  Shape s{{}, {}, kGroundColour};
  const std::vector<GroundCell> ground = landscape_cells(cells);
  std::map<std::pair<int32_t, int32_t>, int32_t> heights;
  for (const GroundCell& c : ground) heights[{c.x, c.y}] = c.height;

  std::map<std::array<int32_t, 3>, uint16_t> numbers;
  auto vertex = [&](int32_t x, int32_t y, int32_t z) {
    const auto [at, added] = numbers.try_emplace({x, y, z}, static_cast<uint16_t>(s.vertices.size()));
    if (added) s.vertices.push_back({x, y, z});
    return at->second;
  };
  for (const GroundCell& c : ground) {
    const int32_t x = c.x * kCellSize, y = c.y * kCellSize, z = kBackdropRise + c.height;
    const uint16_t colour = landscape_colour(c.x, c.y);
    s.faces.push_back({vertex(x - h, y - h, z), vertex(x + h, y - h, z), vertex(x + h, y + h, z), vertex(x - h, y + h, z)});
    s.face_colours.push_back(colour);
    s.face_outward.push_back({0, 0, 1});
    // The risers down to the lower neighbours: along the shared edge, from
    // the neighbour's height up to this cell's.
    for (const auto& [dx, dy] : kSides) {
      const auto next = heights.find({c.x + dx, c.y + dy});
      if (next == heights.end() || next->second >= c.height) continue;
      add_riser(s, vertex, x + dx * h, y + dy * h, dy * h, dx * h, kBackdropRise + next->second, z, colour, dx, dy);
    }
  }
  // The skirt: blocks of kSkirtBlock x kSkirtBlock cells around the margin,
  // out to kSkirtCells cells beyond it, each at the height of the map's
  // nearest cell (the map's height bands line up with the blocks). A
  // block's edge on the margin's boundary takes the margin's corners on it
  // too, so that no crack opens between the two.
  if (ground.empty()) return s;
  const int32_t gx0 = ground.front().x, gy0 = ground.front().y, gx1 = ground.back().x, gy1 = ground.back().y;
  const int32_t blocks = kSkirtCells / kSkirtBlock;
  auto block_height = [&](int32_t bx, int32_t by) {
    const int32_t cx = gx0 + bx * kSkirtBlock, cy = gy0 + by * kSkirtBlock;  // the block's first cell
    const auto at = heights.find({std::clamp(cx, gx0, gx1), std::clamp(cy, gy0, gy1)});
    return at == heights.end() ? 0 : at->second;
  };
  auto in_margin = [&](int32_t bx, int32_t by) {
    return bx >= 0 && by >= 0 && gx0 + bx * kSkirtBlock <= gx1 && gy0 + by * kSkirtBlock <= gy1;
  };
  const int32_t bx1 = (gx1 - gx0 + kSkirtBlock) / kSkirtBlock + blocks;
  const int32_t by1 = (gy1 - gy0 + kSkirtBlock) / kSkirtBlock + blocks;
  for (int32_t by = -blocks; by < by1; ++by) {
    for (int32_t bx = -blocks; bx < bx1; ++bx) {
      if (in_margin(bx, by)) continue;
      const int32_t height = block_height(bx, by), z = kBackdropRise + height;
      const int32_t left = (gx0 + bx * kSkirtBlock) * kCellSize - h, bottom = (gy0 + by * kSkirtBlock) * kCellSize - h;
      constexpr int32_t size = kSkirtBlock * kCellSize;
      // The corners counter-clockwise from the lower left, with every
      // corner of a margin cell that lies on an edge.
      Face face;
      const int32_t corners[4][2] = {
          {left, bottom}, {left + size, bottom}, {left + size, bottom + size}, {left, bottom + size}};
      for (int k = 0; k < 4; ++k) {
        const auto [ax, ay] = corners[k];
        const auto [ex, ey] = corners[(k + 1) % 4];
        for (int32_t step = 0; step < kSkirtBlock; ++step) {
          const int32_t px = ax + (ex - ax) / kSkirtBlock * step, py = ay + (ey - ay) / kSkirtBlock * step;
          if (step == 0 || numbers.contains({px, py, z})) face.push_back(vertex(px, py, z));
        }
      }
      const uint16_t colour = landscape_colour(bx, by);
      s.faces.push_back(face);
      s.face_colours.push_back(colour);
      s.face_outward.push_back({0, 0, 1});
      for (const auto& [dx, dy] : kSides) {
        if (in_margin(bx + dx, by + dy)) continue;
        const int32_t next = block_height(bx + dx, by + dy);
        if (bx + dx < -blocks || by + dy < -blocks || bx + dx >= bx1 || by + dy >= by1 || next >= height) continue;
        const int32_t half = size / 2, mx = left + half, my = bottom + half;
        add_riser(s, vertex, mx + dx * half, my + dy * half, dy * half, dx * half, kBackdropRise + next, z, colour, dx, dy);
      }
    }
  }
  return s;
}

// A face's outward unit normal (0x4000 long) and its distance from the
// origin along it, from the shape's centre.
struct Plane {
  std::array<int16_t, 3> normal;
  int32_t distance;
};
Plane plane_of(const Shape& s, size_t face) {
  const Face& f = s.faces.at(face);
  double centre[3] = {0, 0, 0};
  for (const Vertex& v : s.vertices) centre[0] += v.x, centre[1] += v.y, centre[2] += v.z;
  for (double& c : centre) c /= static_cast<double>(s.vertices.size());
  auto at = [&](uint16_t k) {
    const Vertex& v = s.vertices.at(k);
    return std::array<double, 3>{static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z)};
  };
  // The normal by the sum over the edges (corners in a row on one edge
  // count for nothing).
  const auto a = at(f[0]);
  double n[3] = {0, 0, 0};
  for (size_t i = 0; i < f.size(); ++i) {
    const auto p = at(f[i]), q = at(f[(i + 1) % f.size()]);
    n[0] += (p[1] - q[1]) * (p[2] + q[2]);
    n[1] += (p[2] - q[2]) * (p[0] + q[0]);
    n[2] += (p[0] - q[0]) * (p[1] + q[1]);
  }
  const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (double& v : n) v /= length;
  // Outward: toward the face's given side, or away from the centre.
  const double side = (a[0] - centre[0]) * n[0] + (a[1] - centre[1]) * n[1] + (a[2] - centre[2]) * n[2];
  bool inward = side < 0 || (side == 0 && n[2] < 0);
  if (!s.face_outward.empty()) {
    const auto& o = s.face_outward.at(face);
    inward = o[0] * n[0] + o[1] * n[1] + o[2] * n[2] < 0;
  }
  if (inward)
    for (double& v : n) v = -v;
  Plane p{};
  for (int i = 0; i < 3; ++i) p.normal[i] = static_cast<int16_t>(std::lround(n[i] * 0x4000));
  p.distance = static_cast<int32_t>(std::lround(a[0] * n[0] + a[1] * n[1] + a[2] * n[2]));
  return p;
}

// The object's fields before its command list, and the list's commands.
constexpr size_t kCommandSize = 6;
constexpr int16_t kEndOfCommands = -1;
constexpr int32_t kMinimalRadius = 1600;

int32_t radius_of(const Shape& s) {
  double r = 0;
  for (const Vertex& v : s.vertices)
    r = std::max(r, std::sqrt(1.0 * v.x * v.x + 1.0 * v.y * v.y + 1.0 * v.z * v.z));
  return static_cast<int32_t>(std::ceil(r)) + 1;
}

// The object flag under which the engine walks an instance's children.
constexpr uint16_t kWalkChildrenFlag = 2;

// An object's command list: each command with its operand, or with data
// that the object holds after the list (the operand then the distance from
// its own address to the data).
class CommandList {
 public:
  void add(int16_t word, int32_t operand) { commands_.push_back({word, operand, {}, false}); }
  void add(int16_t word, std::vector<uint8_t> data) { commands_.push_back({word, 0, std::move(data), true}); }
  std::vector<uint8_t> object(int32_t radius, uint16_t flags = 0) const {
    std::vector<uint8_t> b(engine::kObjectCommands + kCommandSize * commands_.size() + 2, 0);
    put32(b, engine::kObjectRadius, static_cast<uint32_t>(radius));
    put16(b, engine::kObjectFlags, flags);
    for (size_t k = 0; k < commands_.size(); ++k) {
      const Command& c = commands_[k];
      const size_t at = engine::kObjectCommands + kCommandSize * k;
      put16(b, at, static_cast<uint16_t>(c.word));
      put32(b, at + 2, static_cast<uint32_t>(c.has_data ? static_cast<int32_t>(b.size() - (at + 2)) : c.operand));
      if (c.has_data) b.insert(b.end(), c.data.begin(), c.data.end());
    }
    put16(b, engine::kObjectCommands + kCommandSize * commands_.size(), static_cast<uint16_t>(kEndOfCommands));
    return b;
  }

 private:
  struct Command {
    int16_t word;
    int32_t operand;
    std::vector<uint8_t> data;
    bool has_data;
  };
  std::vector<Command> commands_;
};

// How a shape's faces are drawn: the polygons' kind and, for the textured
// kinds, the texture's record number.
struct Surface {
  uint16_t kind = kFlatPolygon;
  int32_t texture = -1;
};

std::vector<uint8_t> vertex_data(const Shape& s) {
  std::vector<uint8_t> b;
  push16(b, static_cast<uint16_t>(s.vertices.size()));
  for (const Vertex& v : s.vertices) {
    push32(b, static_cast<uint32_t>(v.x));
    push32(b, static_cast<uint32_t>(v.y));
    push32(b, static_cast<uint32_t>(v.z));
  }
  return b;
}

std::vector<Plane> planes_of(const Shape& s) {
  std::vector<Plane> planes;
  for (size_t k = 0; k < s.faces.size(); ++k) planes.push_back(plane_of(s, k));
  return planes;
}

std::vector<uint8_t> normal_data(const std::vector<Plane>& planes) {
  std::vector<uint8_t> b;
  push16(b, static_cast<uint16_t>(planes.size()));
  for (const Plane& p : planes)
    for (int16_t c : p.normal) push16(b, static_cast<uint16_t>(c));
  return b;
}

// The texture square's corner for corner i of a face of n corners: the
// square's corners in turn, a triangle's third at the middle of the far
// side. The corners are the middles of the square's corner texels, so that
// a filter mixes in nothing from outside it.
std::pair<int16_t, int16_t> texture_corner(size_t i, size_t n) {
  constexpr int16_t kNear = kTextureNear, kFar = kTextureFar, kMiddle = (kNear + kFar) / 2;
  if (n == 3) return i == 0 ? std::pair{kNear, kNear} : i == 1 ? std::pair{kFar, kNear} : std::pair{kMiddle, kFar};
  const std::pair<int16_t, int16_t> corners[4] = {{kNear, kNear}, {kFar, kNear}, {kFar, kFar}, {kNear, kFar}};
  return corners[i % 4];
}

// A leaf of the faces from `from` to before `to`: each in both windings,
// drawn only while the eye lies on the face's outer side (its plane value,
// the object's position along the normal, below minus the face's distance).
std::vector<uint8_t> leaf_data(const Shape& s, const std::vector<Plane>& planes, Surface surface, size_t from,
                               size_t to) {
  std::vector<uint8_t> b;
  push16(b, static_cast<uint16_t>((s.one_winding ? 1 : 2) * (to - from)));
  for (size_t k = from; k < to; ++k) {
    const uint16_t kind = s.face_kinds.empty() ? surface.kind : s.face_kinds.at(k);
    // The family data after the corners: none (flat, half flat), a shade a
    // corner and a ramp (shaded), the texture alone (mapped), or a texture
    // coordinate pair a corner and the texture (the others, the disabled
    // kind too: the software engine textures it).
    const bool none = kind == kFlatPolygon || kind == kHalfFlatPolygon;
    const bool shaded = kind == kShadedPolygon, mapped = kind == kMappedPolygon;
    for (bool reversed : {false, true}) {
      if (!reversed && s.one_winding) continue;
      std::vector<size_t> order(s.faces[k].size());
      for (size_t i = 0; i < order.size(); ++i) order[i] = reversed ? order.size() - 1 - i : i;
      const size_t n = order.size();
      const size_t data = none ? 0 : shaded ? 2 * n + 2 : mapped ? 4 : 4 * n + 4;
      push16(b, kind);
      push16(b, static_cast<uint16_t>(k + 1));  // plane k + 1
      push32(b, static_cast<uint32_t>(-planes[k].distance));
      push16(b, static_cast<uint16_t>(14 + 2 * n + data));
      push16(b, s.face_colours.empty() ? s.colour : s.face_colours.at(k));
      push16(b, static_cast<uint16_t>(n));
      for (size_t i : order) push16(b, s.faces[k][i]);
      if (none) continue;
      if (shaded) {
        for (size_t i = 0; i < n; ++i) push16(b, static_cast<uint16_t>(kShadeValue));
        push16(b, 0);  // ramp 0
        continue;
      }
      if (!mapped) {
        for (size_t i : order) {
          const auto [u, v] = texture_corner(i, n);
          push16(b, static_cast<uint16_t>(u));
          push16(b, static_cast<uint16_t>(v));
        }
      }
      push32(b, static_cast<uint32_t>(surface.texture));
    }
  }
  return b;
}

// One leaf of every face.
std::vector<uint8_t> tree_data(const Shape& s, const std::vector<Plane>& planes, Surface surface) {
  return leaf_data(s, planes, surface, 0, s.faces.size());
}

// A node that splits the faces over two leaves by the first face's plane
// (the eye's side of it orders the two; each leaf's faces are still drawn
// by their own sides), then the two leaves.
std::vector<uint8_t> split_tree_data(const Shape& s, const std::vector<Plane>& planes, Surface surface) {
  const size_t half = s.faces.size() / 2;
  const std::vector<uint8_t> first = leaf_data(s, planes, surface, 0, half);
  std::vector<uint8_t> b;
  push16(b, 0xffff);  // a node
  push16(b, 1);       // plane 1
  push32(b, static_cast<uint32_t>(-planes[0].distance));
  push16(b, static_cast<uint16_t>(8 + first.size()));  // from its plane word to the second leaf
  b.insert(b.end(), first.begin(), first.end());
  const std::vector<uint8_t> second = leaf_data(s, planes, surface, half, s.faces.size());
  b.insert(b.end(), second.begin(), second.end());
  return b;
}

// The commands that draw a shape: its vertices, its planes and its tree.
void add_shape(CommandList& list, const Shape& s, Surface surface) {
  const std::vector<Plane> planes = planes_of(s);
  list.add(kVerticesCommand, vertex_data(s));
  list.add(kPlanesCommand, normal_data(planes));
  list.add(kPolygonTreeCommand, tree_data(s, planes, surface));
}

// A flat shape, world-aligned.
std::vector<uint8_t> model_object(const Shape& s) {
  CommandList list;
  list.add(kCameraRotationCommand, 0);
  add_shape(list, s, {});
  return list.object(radius_of(s));
}

std::vector<uint8_t> minimal_object() {
  std::vector<uint8_t> b(engine::kObjectCommands + 2, 0);
  put32(b, engine::kObjectRadius, static_cast<uint32_t>(kMinimalRadius));
  put16(b, engine::kObjectCommands, static_cast<uint16_t>(kEndOfCommands));
  return b;
}

// A shade ramp: kShadeRampLength colours, all `colour`.
std::vector<uint8_t> shade_ramp(uint16_t colour = kShadeColour) {
  std::vector<uint8_t> b;
  for (int32_t i = 0; i < kShadeRampLength; ++i) push16(b, colour);
  return b;
}

// 8 bits of a channel of `bits` bits.
uint32_t expand(uint32_t v, int bits) { return bits == 5 ? (v << 3 | v >> 2) : (v << 2 | v >> 4); }

// The two dwords of a double at `address`.
std::array<std::pair<uint32_t, uint32_t>, 2> double_words(uint32_t address, double value) {
  const auto bits = std::bit_cast<uint64_t>(value);
  return {{{address, static_cast<uint32_t>(bits)}, {address + 4, static_cast<uint32_t>(bits >> 32)}}};
}

}  // namespace

std::vector<uint8_t> flat_box_object(int32_t side, int32_t height, uint16_t colour) {
  return model_object(box(side, height, colour));
}

std::vector<ModelName> model_names() {
  return {{kGroundModelResource, kGroundColour}, {"rifle.3do", kRifleColour}, {"tank.3do", kTankColour},
          {"gun.3do", kGunColour}, {kHullModelResource, kTankColour}, {kCannonModelResource, kGunColour},
          {kBarrelModelResource, kBarrelColour}, {kMastModelResource, kMastColour}};
}

std::vector<std::string> detail_resource_names() { return {kTankNearResource, kTankFarResource}; }

std::vector<ModelTexture> model_textures() {
  // Two colours each (luma, blue and red difference of the decoder's
  // samples), none near another texture's, the models' or the ground's.
  const struct {
    const char* name;
    std::array<int, 3> yuv[2];
  } kTextures[] = {
      {"rifle", {{150, 60, 220}, {230, 128, 128}}},  // orange, light grey
      {"tank", {{170, 170, 40}, {90, 200, 190}}},    // cyan, purple
      {"turret", {{180, 140, 200}, {60, 190, 110}}},  // pink, navy
      {"gun", {{100, 220, 100}, {150, 60, 220}}},    // light blue, orange
  };
  std::vector<ModelTexture> textures;
  for (size_t k = 0; k < std::size(kTextures); ++k) {
    ModelTexture t{kTextures[k].name, kFirstModelTexture + static_cast<int32_t>(k), {}, {}};
    for (int c = 0; c < 2; ++c) {
      t.yuv[c] = kTextures[k].yuv[c];
      t.colours[c] = visn_reference::ref_pixel(t.yuv[c][0], t.yuv[c][1], t.yuv[c][2]);
    }
    textures.push_back(t);
  }
  return textures;
}

// The coefficient code's symbol of a zero term (symbol 58 + v codes the
// direct value v): the textures code no term below it.
constexpr int kZeroTermSymbol = 58;

std::vector<uint8_t> texture_image(const ModelTexture& t) {
  // Blocks band by band, each with nothing but the DC term (and the luma
  // blocks with the ripple's term, the first after it): the quarters of the
  // square in the two colours by turns.
  visn_reference::Encoder e;
  if (t.sparse_code) {
    std::vector<int> lengths = visn_reference::coefficient_lengths();
    std::fill(lengths.begin(), lengths.begin() + kZeroTermSymbol, 0);
    e.code = visn_reference::canonical(lengths);
    e.lengths_with_runs(lengths);
    e.lengths_with_runs(lengths);
  } else {
    e.lengths(visn_reference::coefficient_lengths());
    e.lengths(visn_reference::coefficient_lengths());
  }
  auto luma = [&](int y) {
    visn_reference::Block b{8 * y, {}};
    if (t.ripple != 0) b.coded = {t.ripple};
    return b;
  };
  if (t.mode == kVisnMacroblockMode) {
    // 4:2:0 macroblocks of 16 x 16 texels: U, V, then the four Y blocks.
    const int blocks = t.side / 16, quarter = blocks / 2;
    for (int by = 0; by < blocks; ++by) {
      for (int bx = 0; bx < blocks; ++bx) {
        const std::array<int, 3>& yuv = t.yuv[(bx / quarter + by / quarter) % 2];
        e.block({8 * yuv[1], {}});
        e.block({8 * yuv[2], {}});
        for (int k = 0; k < 4; ++k) e.block(luma(yuv[0]));
      }
    }
    return e.image(t.side, t.side, t.quality, t.mode);
  }
  // 4:4:4 blocks of 8 x 8 texels, each its U, V and Y block; an image twice
  // the side for the decoder that halves it.
  const int side = t.mode == kVisnHalfBlockMode ? 2 * t.side : t.side;
  const int blocks = side / 8, quarter = blocks / 2;
  for (int by = 0; by < blocks; ++by) {
    for (int bx = 0; bx < blocks; ++bx) {
      const std::array<int, 3>& yuv = t.yuv[(bx / quarter + by / quarter) % 2];
      for (int component : {1, 2, 0}) e.block(component == 0 ? luma(yuv[0]) : visn_reference::Block{8 * yuv[component], {}});
    }
  }
  return e.image(side, side, t.quality, t.mode);
}

std::vector<uint8_t> engine_object(const std::string& name, const std::function<int32_t(const std::string&)>& handle_of) {
  const std::vector<ModelTexture> textures = model_textures();
  auto texture = [&](const char* n) {
    for (const ModelTexture& t : textures)
      if (std::string(t.name) == n) return t.index;
    return -1;
  };
  if (name.starts_with("en_")) return engine_road_object(name, handle_of);
  if (is_file_object_resource(name)) return file_object_engine_object(name);
  if (name == kGroundModelResource) return model_object(ground());
  if (name == "rifle.3do" || name == "gun.3do") {
    // Turned by the instance's angles, textured.
    const bool rifle = name == "rifle.3do";
    const Shape s = rifle ? pyramid(1400, 2000, kRifleColour) : box(1200, 2200, kGunColour);
    CommandList list;
    list.add(kRotateOnCameraCommand, kInstanceAngles);
    add_shape(list, s, {kTexturedPolygon, texture(rifle ? "rifle" : "gun")});
    return list.object(radius_of(s));
  }
  if (name == kCannonModelResource || name == kBarrelModelResource || name == kMastModelResource) {
    // Turned by the node's world rotation on the camera's (the mast by the
    // node's rotation alone); the turret's object walks the nodes hung
    // under it (the barrel).
    const bool cannon = name == kCannonModelResource, mast = name == kMastModelResource;
    Shape s = box(cannon ? 1200 : kBarrelWidth, cannon ? 2200 : kBarrelLength,
                  cannon ? kGunColour : mast ? kMastColour : kBarrelColour);
    if (!cannon) {
      // The bar lies along y, from the origin on, around its axis.
      for (Vertex& v : s.vertices) v = {v.x, v.z, v.y};
    }
    CommandList list;
    list.add(mast ? kRotationInstanceCommand : kInstanceOnCameraCommand, 0);
    add_shape(list, s, {cannon ? kTexturedPolygon : kFlatPolygon, cannon ? texture("gun") : -1});
    return list.object(radius_of(s), cannon ? kWalkChildrenFlag : 0);
  }
  const Shape hull = box(2200, 1000, kTankColour);
  if (name == "tank.3do" || name == kHullModelResource) {
    // The detail level by the distance: near within kDetailDistance.
    CommandList list;
    std::vector<uint8_t> choice;
    push16(choice, 2);
    push32(choice, static_cast<uint32_t>(handle_of(kTankNearResource)));
    push32(choice, static_cast<uint32_t>(handle_of(kTankFarResource)));
    list.add(kChooseDetailCommand, choice);
    return list.object(radius_of(hull) + kTurretRise, name == kHullModelResource ? kWalkChildrenFlag : 0);
  }
  if (name == kTankNearResource) {
    // The hull turned by the instance's angles, the turret on it kept
    // world-aligned: its vertices and planes after the hull's on the
    // transform stack.
    Shape turret = box(1000, 600, kTankColour);
    for (Vertex& v : turret.vertices) v.z += kTurretRise;
    CommandList list;
    list.add(kSelectRoutinesCommand, 0);
    list.add(kRotateOnCameraCommand, kInstanceAngles);
    add_shape(list, hull, {kTexturedBPolygon, texture("tank")});
    std::vector<uint8_t> push;
    const auto vertices = static_cast<uint32_t>(hull.vertices.size()), normals = static_cast<uint32_t>(hull.faces.size());
    for (uint32_t word : {0u, 0u, 0u, vertices, normals, 0u}) push32(push, word);
    list.add(kPushTransformCommand, push);
    list.add(kCameraRotationCommand, 0);
    add_shape(list, turret, {kNearTexturedPolygon, texture("turret")});
    list.add(kPopTransformCommand, 0);
    // The first word, which the routine selection compares the depth with,
    // makes the near level's polygons perspective-correct in the views.
    return list.object(kNearLevelSize);
  }
  if (name == kTankFarResource) return model_object(hull);
  return minimal_object();
}

std::vector<uint8_t> polygon_kinds_object() {
  // Tiles of kKindTileSize in rows of five from the lower left, kKindTileRise
  // above the instance's position, world-aligned, one kind each.
  Shape s{{}, {}, kGroundColour};
  s.one_winding = true;
  const std::vector<PolygonKindTile> tiles = polygon_kind_tiles();
  for (const PolygonKindTile& t : tiles) {
    const auto first = static_cast<uint16_t>(s.vertices.size());
    constexpr int32_t h = kKindTileSize / 2;
    for (const auto& [dx, dy] : {std::pair{-h, -h}, {h, -h}, {h, h}, {-h, h}})
      s.vertices.push_back({t.x + dx, t.y + dy, kKindTileRise});
    s.faces.push_back({first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2),
                       static_cast<uint16_t>(first + 3)});
    s.face_colours.push_back(t.colour);
    s.face_outward.push_back({0, 0, 1});
    s.face_kinds.push_back(t.kind);
  }
  CommandList list;
  list.add(kCameraRotationCommand, 0);
  int32_t gun = -1;
  for (const ModelTexture& t : model_textures())
    if (std::string(t.name) == "gun") gun = t.index;
  add_shape(list, s, {kTexturedPolygon, gun});
  return list.object(radius_of(s));
}

std::vector<PolygonKindTile> polygon_kind_tiles() {
  const uint16_t kinds[] = {kFlatPolygon,     kShadedPolygon,   kTexturedPolygon,  kMappedPolygon,   kNearTexturedPolygon,
                            kAdditivePolygon, kDarkeningPolygon, kDisabledPolygon, kTexturedBPolygon, kHalfFlatPolygon};
  std::vector<PolygonKindTile> tiles;
  for (int32_t k = 0; k < 10; ++k) {
    const uint16_t colour = kinds[k] == kHalfFlatPolygon ? kHalfFlatColour : kKindFlatColour;
    tiles.push_back({kinds[k], colour, (k % 5 - 2) * kKindTileSize, (k / 5) * kKindTileSize - kKindTileSize / 2});
  }
  return tiles;
}

std::vector<uint8_t> landscape_object(const std::vector<GroundCell>& cells) { return model_object(landscape(cells)); }

std::vector<GroundCell> landscape_cells(const std::vector<GroundCell>& cells) {
  std::map<std::pair<int32_t, int32_t>, int32_t> heights;
  for (const GroundCell& c : cells) heights[{c.x, c.y}] = c.height;
  if (heights.empty()) return {};
  const int32_t x0 = std::min_element(cells.begin(), cells.end(), [](auto& a, auto& b) { return a.x < b.x; })->x;
  const int32_t x1 = std::max_element(cells.begin(), cells.end(), [](auto& a, auto& b) { return a.x < b.x; })->x;
  const int32_t y0 = std::min_element(cells.begin(), cells.end(), [](auto& a, auto& b) { return a.y < b.y; })->y;
  const int32_t y1 = std::max_element(cells.begin(), cells.end(), [](auto& a, auto& b) { return a.y < b.y; })->y;
  std::vector<GroundCell> ground;
  for (int32_t y = y0 - kLandscapeMargin; y <= y1 + kLandscapeMargin; ++y) {
    for (int32_t x = x0 - kLandscapeMargin; x <= x1 + kLandscapeMargin; ++x) {
      // The margin at the height of the map's nearest cell (a map without
      // that cell: 0).
      const auto at = heights.find({std::clamp(x, x0, x1), std::clamp(y, y0, y1)});
      ground.push_back({x, y, at == heights.end() ? 0 : at->second});
    }
  }
  return ground;
}

// The transform stack's room at the end of the library's data.
constexpr uint32_t kTransformStackBytes = 0x400;
// A detail threshold no distance reaches.
constexpr int32_t kNever = 0x7fffffff;
// The distance beyond which the road's towers would be drawn flat.
constexpr int32_t kTowerFlatDistance = 50000;

// The bytes from `at` on, as dwords (the last filled with zeros).
void add_byte_words(std::vector<std::pair<uint32_t, uint32_t>>& words, uint32_t at, const std::vector<uint8_t>& bytes) {
  for (size_t k = 0; k < bytes.size(); k += 4) {
    uint32_t word = 0;
    for (size_t i = 0; i < 4 && k + i < bytes.size(); ++i) word |= static_cast<uint32_t>(bytes[k + i]) << (8 * i);
    words.emplace_back(at + static_cast<uint32_t>(k), word);
  }
}

// The VISN decoder's tables of the library image, those the encoder of the
// textures assumes: the length code's lengths, the coefficient orders, flat
// quantiser matrices, a straight channel curve, the colour coefficients, the
// mode routines (4:2:0 and 4:4:4) and first values no image's width or
// quality equals.
template <class Library>
void add_visn_words(std::vector<std::pair<uint32_t, uint32_t>>& words) {
  using Visn = engine::VisnLayout<Library>;
  std::vector<uint8_t> order(64), zigzag(64), quant(64, 16), curve(256);
  for (uint32_t k = 0; k < 64; ++k) order[k] = static_cast<uint8_t>(k), zigzag[k] = visn_reference::kZigzag[k];
  for (uint32_t i = 0; i < 256; ++i) curve[i] = static_cast<uint8_t>(i);
  add_byte_words(words, Visn::kLengthCodeLengths, std::vector<uint8_t>(17, 5));
  add_byte_words(words, Visn::kQuantOrder, order);
  add_byte_words(words, Visn::kZigzag, zigzag);
  add_byte_words(words, Visn::kBaseQuantLuma, quant);
  add_byte_words(words, Visn::kBaseQuantChroma, quant);
  for (uint32_t k = 0; k < 64; ++k) words.emplace_back(Visn::kQuantScale + 4 * k, 1u << 14);
  add_byte_words(words, Visn::kChannelCurve, curve);
  for (uint32_t i = 0; i < 4; ++i)
    for (const auto& word : double_words(Visn::kColourCoefficients + 8 * i, visn_reference::kCoefficients[i]))
      words.push_back(word);
  words.emplace_back(Visn::kModeRoutines, Visn::kMacroblockRows);
  words.emplace_back(Visn::kModeRoutines + 4, Visn::kRowsHalf);
  words.emplace_back(Visn::kLastQuality, 0xffffffffu);
  words.emplace_back(Visn::kLastWidth, 0xffffffffu);
  if constexpr (Visn::kPairOffset != engine::kNone) words.emplace_back(Visn::kPairOffset, 512);
}

// The model commands' table and a clip driver table for each clip class
// (the drivers' families in order, each with the variant of the class:
// none, screen, depth, both), as an engine library's image holds them.
template <class Library, class DriverRows>
void add_command_and_driver_words(std::vector<std::pair<uint32_t, uint32_t>>& words, const DriverRows& drivers,
                                  const std::function<uint32_t(const std::vector<uint8_t>&)>& place) {
  using Objects = engine::ObjectLayout<Library>;
  using Model = engine::ModelLayout<Library>;
  using Geometry = engine::GeometryLayout<Library>;
  words.emplace_back(Objects::kModelCommandTable + kCameraRotationCommand, Model::kCmdRotationCamera);
  words.emplace_back(Objects::kModelCommandTable + kVerticesCommand, Geometry::kTransformModelVertices);
  words.emplace_back(Objects::kModelCommandTable + kPlanesCommand, Geometry::kDotNormalsWithPosition);
  words.emplace_back(Objects::kModelCommandTable + kPolygonTreeCommand, Objects::kCmdDrawPolygonTree);
  words.emplace_back(Objects::kModelCommandTable + kRotateOnCameraCommand, Model::kCmdRotateOnCamera);
  words.emplace_back(Objects::kModelCommandTable + kPushTransformCommand, Model::kCmdPushTransform);
  words.emplace_back(Objects::kModelCommandTable + kPopTransformCommand, Model::kCmdPopTransform);
  words.emplace_back(Objects::kModelCommandTable + kChooseDetailCommand, Model::kCmdChooseDetail[0]);
  words.emplace_back(Objects::kModelCommandTable + kSelectRoutinesCommand, Model::kSelectRoutinesByDistance);
  // The engine road's models' commands.
  const std::pair<int16_t, uint32_t> road_commands[] = {
      {kTransformVerticesCommand, Model::kCmdTransformVertices},
      {kTransformNormalsCommand, Model::kCmdTransformNormals},
      {kRotationNoneCommand, Model::kCmdRotationNone},
      {kRotateCommand, Model::kCmdRotate},
      {kRotateInverseCommand, Model::kCmdRotateInverse},
      {kRotateInverseOneAngleCommand, Model::kCmdRotateInverseOneAngle},
      {kPivotRotateCommand, Model::kCmdPivotRotate},
      {kRotationFixedCommand, Model::kCmdRotationFixed},
      {kRotationCameraTurnCommand, Model::kCmdRotationCameraTurn},
      {kChainObjectCommand, Model::kCmdChainObject},
      {kChooseDetail1Command, Model::kCmdChooseDetail[1]},
      {kStepDriverTableCommand, Model::kCmdStepDriverTable},
      {kStepBeyond3Command, Model::kCmdStepDriverTableBeyond[3]},
      {kLightCommand, Geometry::kLightVertices},
      {kAngleCoordsCommand, Geometry::kComputeAngleTexCoords},
      {kSelectXOnlyCommand, Model::kSelectRoutinesXOnly},
      {kSelectNoDepthCommand, Model::kSelectRoutinesNoDepth},
      {kTurnCameraCommand, Model::kCmdTurnCamera},
      {kRotateInverseOnCameraCommand, Model::kCmdRotateInverseOnCamera},
      {kRotationFixedBCommand, Model::kCmdRotationFixedB},
      {kRotationCameraTurnBCommand, Model::kCmdRotationCameraTurnB},
      {kStepBeyond0Command, Model::kCmdStepDriverTableBeyond[0]},
      {kStepBeyond1Command, Model::kCmdStepDriverTableBeyond[1]},
      {kStepBeyond2Command, Model::kCmdStepDriverTableBeyond[2]},
  };
  for (const auto& [word, handler] : road_commands) words.emplace_back(Objects::kModelCommandTable + word, handler);
  words.emplace_back(Objects::kModelCommandTable + kInstanceOnCameraCommand, Model::kCmdInstanceOnCamera);
  words.emplace_back(Objects::kModelCommandTable + kChooseDetail2Command, Model::kCmdChooseDetail[2]);
  words.emplace_back(Objects::kModelCommandTable + kChooseDetail3Command, Model::kCmdChooseDetail[3]);
  words.emplace_back(Objects::kModelCommandTable + kRotationInstanceCommand, Model::kCmdRotationInstance);
  // Detail row 0: the near level within kDetailDistance; row 1 the engine
  // road's three levels; rows 2 and 3 the road's driver steps (row 3's every
  // object in front of the eye); the others never.
  const int32_t rows[4][4] = {{kDetailDistance, kNever, kNever, kNever},
                              {kDetailNearLimit, kDetailMidLimit, kNever, kNever},
                              {kTowerFlatDistance, kNever, kNever, kNever},
                              {0, kNever, kNever, kNever}};
  for (uint32_t r = 0; r < 4; ++r)
    for (uint32_t k = 0; k < 4; ++k)
      words.emplace_back(Model::kDetailThresholds + 16 * r + 4 * k, static_cast<uint32_t>(rows[r][k]));
  // The fixed rotation: model to view as it is (x across, y the depth, z up).
  for (uint32_t k = 0; k < 9; ++k) words.emplace_back(Model::kFixedRotation + 4 * k, k % 4 == 0 ? 0x4000u : 0u);
  // The light: from above and in front, a unit vector.
  const int32_t light[3] = {0, -0x2D41, 0x2D41};
  for (uint32_t k = 0; k < 3; ++k) words.emplace_back(Geometry::kLightVector + 4 * k, static_cast<uint32_t>(light[k]));
  words.emplace_back(Model::kTransformStackPointer, Model::kDataEnd - kTransformStackBytes);
  // A texture slot: 256 x 256 texels of 16 bits.
  words.emplace_back(engine::TextureCacheLayout<Library>::kTextureSlotSize, exe::kTextureSlotBytes);
  // The quad of an effect's particle (ClipPolygonFull): its half-extents
  // are half the edge the effect asks for, its depth for the reciprocal
  // half its edge nearer, and its four corners those of the quad's
  // scratch corners, in order.
  using Clip = engine::ClipLayout<Library>;
  words.emplace_back(Clip::kQuadExtentScale, std::bit_cast<uint32_t>(0.5f));
  words.emplace_back(Clip::kQuadDepthBias, std::bit_cast<uint32_t>(0.5f));
  for (uint32_t k = 0; k < 4; ++k) words.emplace_back(Clip::kQuadCornerList + 4 * k, Clip::kQuadCorners + engine::kPolygonVertexSize * k);
  add_visn_words<Library>(words);
  // The driver tables lie one after the other, kDriverTableStep bytes for
  // the four, each with a spare entry after the families (the flat one);
  // the second four, which CmdStepDriverTable steps to, draw the textured
  // families flat in their colour words.
  constexpr uint32_t kEntries = engine::kDriverTableStep / 16;
  std::vector<uint8_t> tables;
  for (bool stepped : {false, true}) {
    for (uint32_t variant = 0; variant < 4; ++variant) {
      for (uint32_t kind = 0; kind < kEntries; ++kind) {
        const bool textured = kind == kTexturedPolygon / 4 || kind == kNearTexturedPolygon / 4 || kind == kTexturedBPolygon / 4;
        const bool flat = kind >= std::size(drivers) || (stepped && textured);
        push32(tables, drivers[flat ? 0 : kind][variant]);
      }
    }
  }
  const uint32_t first = place(tables);
  for (uint32_t variant = 0; variant < 4; ++variant)
    words.emplace_back(Objects::kClipDriverTables + 4 * variant, first + 4 * kEntries * variant);
}

std::vector<std::pair<uint32_t, uint32_t>> glide_image_words(
    const std::function<uint32_t(const std::vector<uint8_t>&)>& place) {
  using Geometry = engine::GeometryLayout<engine::Kosvelt>;
  using Glide = engine::GlideLayout<engine::Kosvelt>;
  using Render = engine::RenderLayout<engine::Kosvelt>;
  std::vector<std::pair<uint32_t, uint32_t>> words;

  add_command_and_driver_words<engine::Kosvelt>(words, Glide::kDrivers, place);

  // Vertex list n: the first n scratch vertices, and room for the first again.
  for (uint32_t n = 0; n <= engine::kMaxGlideVertices; ++n) {
    std::vector<uint8_t> list;
    for (uint32_t i = 0; i <= n; ++i) push32(list, Glide::kScratchVertices + engine::kPolygonVertexSize * (i % std::max(n, 1u)));
    words.emplace_back(Glide::kVertexListTable + 4 * n, place(list));
  }

  // The flat colour parts of 0xAARRGGBB: opaque red, green, blue.
  for (uint32_t v = 0; v < 32; ++v) {
    words.emplace_back(Glide::kFlatRedParts + 4 * v, 0xFF000000u | expand(v, 5) << 16);
    words.emplace_back(Glide::kFlatBlueParts + 4 * v, expand(v, 5));
  }
  for (uint32_t v = 0; v < 64; ++v) words.emplace_back(Glide::kFlatGreenParts + 4 * v, expand(v, 6) << 8);

  // Shade ramp 0, of one colour, and the shade levels of a ramp colour's
  // channels (0 to 63, from none to full).
  words.emplace_back(Glide::kShadeRampTable, place(shade_ramp()));
  words.emplace_back(Glide::kShadeRampTable + 4, place(shade_ramp(kPlazaColour)));
  for (uint32_t v = 0; v < 64; ++v)
    words.emplace_back(Glide::kShadeLevels + 4 * v, std::bit_cast<uint32_t>(static_cast<float>(v * 255.0 / 63)));

  // The scale of the camera's float matrix: 2.14 to 1.
  words.emplace_back(Geometry::kViewMatrixScale, std::bit_cast<uint32_t>(1.0f / 16384));
  // Texture coordinates in Glide's texels; no texture emitted yet; every
  // near-textured polygon near enough to be queued.
  words.emplace_back(Glide::kTexCoordScale, std::bit_cast<uint32_t>(1.0f / kTexelUnit));
  words.emplace_back(Glide::kLastEmittedTexture, 0xffffffffu);
  words.emplace_back(Glide::kNearDetailLimit, std::bit_cast<uint32_t>(1e9f));
  // The render target's two doubles: the side-culling values' scale (they
  // are 16.16) and the depth scale's numerator.
  for (const auto& word : double_words(Render::kSlopeScale, 65536.0)) words.push_back(word);
  for (const auto& word : double_words(Render::kDepthScaleNumerator, kGameProjectionDistance)) words.push_back(word);
  return words;
}

std::vector<std::pair<uint32_t, uint32_t>> software_image_words(
    const std::function<uint32_t(const std::vector<uint8_t>&)>& place) {
  using Geometry = engine::GeometryLayout<engine::Kovra>;
  using Render = engine::RenderLayout<engine::Kovra>;
  using Software = engine::SoftwareLayout<engine::Kovra>;
  std::vector<std::pair<uint32_t, uint32_t>> words;

  add_command_and_driver_words<engine::Kovra>(words, Software::kDrivers, place);

  // Corner list n: the first n work corners, and room for the copy of the
  // first the edge scan makes (the corners' limits are the same in both
  // builds).
  namespace corners = engine::ENGINE_NS;
  for (uint32_t n = 0; n <= corners::kMaxCorners; ++n) {
    std::vector<uint8_t> list;
    for (uint32_t i = 0; i <= n; ++i)
      push32(list, Software::kPolygonWorkVertices + corners::kCornerBytes * (i % std::max(n, 1u)));
    words.emplace_back(Software::kCornerListTable + 4 * n, place(list));
  }

  // The span routines the start-up puts in the slots: the flat edges and
  // fills, the shade ramp's, the textured and perspective ones (those of
  // the polygons drawn at once inserting six interpolants, those of the
  // queued near ones five), the blends.
  const uint32_t slots[] = {Software::kScanEdgesA,         Software::kFillSpanSolid,          Software::kFillSpanHalf565,
                            Software::kScanEdgesD,         Software::kDrawSpansE,             Software::kScanEdgesB,
                            Software::kDrawSpansTexturedB, Software::kScanEdgesB,             Software::kDrawSpansPerspectiveG,
                            Software::kDrawSpansPerspectiveA, Software::kScanEdgesB,          Software::kDrawSpansPerspectiveA,
                            Software::kDrawSpansBlendH,    Software::kDrawSpansBlendI};
  for (uint32_t k = 0; k < std::size(slots); ++k) words.emplace_back(Software::kDefaultSpanRoutineSlots + 4 * k, slots[k]);

  // The tables of entries of the span routines' unrolled code.
  auto entries = [&](uint32_t at, const auto& table, uint32_t count) {
    for (uint32_t c = 0; c < count; ++c) words.emplace_back(at + 4 * c, table[c]);
  };
  entries(Software::kHalfTails565, Software::kHalfTailEntries565, 8);
  entries(Software::kHalfTails555, Software::kHalfTailEntries555, 8);
  entries(Software::kDrawRemainderE, Software::kRampDrawEntries, 8);
  entries(Software::kSkipRemainderE, Software::kRampSkipEntries, 8);
  entries(Software::kDrawRemainderB, Software::kDrawEntriesB, 16);
  entries(Software::kSkipRemainderB, Software::kSkipEntriesB, 16);
  entries(Software::kDrawRemainderC, Software::kDrawEntriesC, 16);
  entries(Software::kSkipRemainderC, Software::kSkipEntriesC, 16);
  entries(Software::kEntryTableD, Software::kDrawEntriesD, 16);
  entries(Software::kDrawRemainderF, Software::kDrawEntriesF, 8);
  entries(Software::kSkipRemainderF, Software::kSkipEntriesF, 8);
  entries(Software::kDrawRemainderH, Software::kDrawEntriesH, 8);
  entries(Software::kSkipRemainderH, Software::kSkipEntriesH, 8);
  entries(Software::kDrawRemainderI, Software::kDrawEntriesI, 8);
  entries(Software::kSkipRemainderI, Software::kSkipEntriesI, 8);
  entries(Software::kDrawRemainderJ, Software::kDrawEntriesJ, 8);
  entries(Software::kSkipRemainderJ, Software::kSkipEntriesJ, 8);
  entries(Software::kDrawRemainderK, Software::kDrawEntriesK, 8);
  entries(Software::kSkipRemainderK, Software::kSkipEntriesK, 8);
  entries(Software::kEntryTableA, Software::kEntriesA, 17);
  entries(Software::kEntryTableG, Software::kEntriesG, 17);

  // The float constants: the float-to-fixed conversion's, the edge scan's
  // start fraction, numerator and sample offset, the depth range beyond
  // which an edge is scanned carefully, the reciprocal of 0 (1) and the
  // view matrix's scale.
  auto float_word = [&](uint32_t at, float value) { words.emplace_back(at, std::bit_cast<uint32_t>(value)); };
  float_word(Software::kFloatToFixedMagic, 12582912.0f);
  float_word(Software::kFloatZero, 0.0f);
  float_word(Software::kFloatOne, 1.0f);
  float_word(Software::kLineSampleOffset, 0.5f);
  float_word(Software::kDepthRangeRatio, 0.25f);
  float_word(Software::kReciprocalTable, 1.0f);
  float_word(Geometry::kViewMatrixScale, 1.0f / 16384);
  // Every near-textured polygon near enough to be queued.
  float_word(Software::kNearDepthThreshold, 1e9f);
  // Shade ramp 0, as KOSVELT's.
  words.emplace_back(Software::kShadeRampTable, place(shade_ramp()));
  words.emplace_back(Software::kShadeRampTable + 4, place(shade_ramp(kPlazaColour)));
  // The additive blend's carry flags at 5-6-5 (index words from
  // kBlendParameters + 0x00, masks from + 0x18): each flag's key bit, where
  // the span routines put its carry, and the bits of the channel it fills:
  // the low pixel's red, blue and green, then the high pixel's.
  const struct {
    uint32_t index_at, key, mask;
  } flags[] = {{0x10, 1u << 1, 0xF800u},     {0x08, 1u << 5, 0x001Fu},     {0x00, 1u << 11, 0x07E0u},
               {0x14, 1u << 0, 0xF8000000u}, {0x0C, 1u << 6, 0x001F0000u}, {0x04, 1u << 12, 0x07E00000u}};
  for (uint32_t k = 0; k < 6; ++k) {
    words.emplace_back(Software::kBlendParameters + flags[k].index_at, flags[k].key);
    words.emplace_back(Software::kBlendParameters + 0x18 + 4 * k, flags[k].mask);
  }
  // The render target's doubles, as KOSVELT's.
  for (const auto& word : double_words(Render::kSlopeScale, 65536.0)) words.push_back(word);
  for (const auto& word : double_words(Render::kDepthScaleNumerator, kGameProjectionDistance)) words.push_back(word);
  return words;
}

// ---- the engine's road ----

namespace {

// A command of a road object: its word with an operand, or with data that
// the object holds after its lists.
struct RoadCommand {
  int16_t word;
  int32_t operand = 0;
  std::vector<uint8_t> data = {};
  bool has_data = false;
};
RoadCommand with_data(int16_t word, std::vector<uint8_t> data) { return {word, 0, std::move(data), true}; }

// An object with its draw list and, when it is solid, a collision list and
// the face tree the collision walk tests.
struct RoadObject {
  int32_t radius = kMinimalRadius;
  uint16_t flags = 0;
  std::array<int32_t, 6> box{};  // x minimum and maximum, y's, z's, from the instance's position
  std::vector<RoadCommand> draw = {}, collision = {};
  std::vector<uint8_t> tree = {};
};
constexpr uint16_t kUnsortedFlag = 1, kBoxBoundsFlag = 4;
constexpr size_t kObjectBox = 4, kObjectCollisionList = 42;

std::vector<uint8_t> road_object_bytes(const RoadObject& o) {
  const size_t draw_at = engine::kObjectCommands;
  const size_t collision_at = draw_at + kCommandSize * o.draw.size() + 2;
  // The collision list's end is followed by its tree's offset.
  const size_t data_at = collision_at + (o.collision.empty() ? 0 : kCommandSize * o.collision.size() + 6);
  std::vector<uint8_t> b(data_at, 0);
  put32(b, engine::kObjectRadius, static_cast<uint32_t>(o.radius));
  for (size_t k = 0; k < o.box.size(); ++k) put32(b, kObjectBox + 4 * k, static_cast<uint32_t>(o.box[k]));
  put16(b, engine::kObjectFlags, o.flags);
  auto write = [&](const std::vector<RoadCommand>& list, size_t at) {
    for (size_t k = 0; k < list.size(); ++k) {
      const RoadCommand& c = list[k];
      const size_t entry = at + kCommandSize * k;
      put16(b, entry, static_cast<uint16_t>(c.word));
      put32(b, entry + 2, static_cast<uint32_t>(c.has_data ? static_cast<int32_t>(b.size() - (entry + 2)) : c.operand));
      if (c.has_data) b.insert(b.end(), c.data.begin(), c.data.end());
    }
    put16(b, at + kCommandSize * list.size(), static_cast<uint16_t>(kEndOfCommands));
  };
  write(o.draw, draw_at);
  if (!o.collision.empty()) {
    put32(b, kObjectCollisionList, static_cast<uint32_t>(collision_at - kObjectCollisionList));
    write(o.collision, collision_at);
    const size_t end = collision_at + kCommandSize * o.collision.size();
    put32(b, end + 2, static_cast<uint32_t>(b.size() - (end + 2)));
    b.insert(b.end(), o.tree.begin(), o.tree.end());
  }
  return b;
}

// The sum over a face's edges (Newell's), which points to the side from
// which its corners run counter-clockwise.
std::array<double, 3> winding_normal(const Shape& s, const Face& f) {
  std::array<double, 3> n{};
  for (size_t i = 0; i < f.size(); ++i) {
    const Vertex &p = s.vertices.at(f[i]), &q = s.vertices.at(f[(i + 1) % f.size()]);
    n[0] += (1.0 * p.y - q.y) * (1.0 * p.z + q.z);
    n[1] += (1.0 * p.z - q.z) * (1.0 * p.x + q.x);
    n[2] += (1.0 * p.x - q.x) * (1.0 * p.y + q.y);
  }
  return n;
}

// The collision walk's face tree: one leaf, every face once, its corners
// clockwise as seen from outside (the walk's inside test), its normal the
// plane's, its constant the negated distance of the plane.
std::vector<uint8_t> collision_tree(const Shape& s, const std::vector<Plane>& planes) {
  std::vector<uint8_t> b;
  push16(b, static_cast<uint16_t>(s.faces.size()));
  for (size_t k = 0; k < s.faces.size(); ++k) {
    Face f = s.faces[k];
    const auto w = winding_normal(s, f);
    if (w[0] * planes[k].normal[0] + w[1] * planes[k].normal[1] + w[2] * planes[k].normal[2] > 0)
      std::reverse(f.begin(), f.end());
    push16(b, 0);
    push16(b, static_cast<uint16_t>(k + 1));
    push32(b, static_cast<uint32_t>(-planes[k].distance));
    push16(b, static_cast<uint16_t>(14 + 2 * f.size()));
    push16(b, 0);
    push16(b, static_cast<uint16_t>(f.size()));
    for (uint16_t v : f) push16(b, v);
  }
  return b;
}

// A shape's vertices' directions from its middle: as 2.14 normals (the
// lighting's), or as they are (the angle coordinates').
std::array<double, 3> middle_of(const Shape& s) {
  std::array<double, 3> m{};
  for (const Vertex& v : s.vertices) m[0] += v.x, m[1] += v.y, m[2] += v.z;
  for (double& c : m) c /= static_cast<double>(s.vertices.size());
  return m;
}
std::vector<uint8_t> vertex_normal_data(const Shape& s) {
  const auto m = middle_of(s);
  std::vector<uint8_t> b;
  push16(b, static_cast<uint16_t>(s.vertices.size()));
  for (const Vertex& v : s.vertices) {
    const double d[3] = {v.x - m[0], v.y - m[1], v.z - m[2]};
    const double length = std::max(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 1.0);
    for (double c : d) push16(b, static_cast<uint16_t>(static_cast<int16_t>(std::lround(c / length * 0x4000))));
  }
  return b;
}
std::vector<uint8_t> direction_data(const Shape& s) {
  const auto m = middle_of(s);
  std::vector<uint8_t> b;
  push16(b, static_cast<uint16_t>(s.vertices.size()));
  for (const Vertex& v : s.vertices)
    for (double c : {v.x - m[0], v.y - m[1], v.z - m[2]}) push32(b, static_cast<uint32_t>(static_cast<int32_t>(std::lround(c))));
  return b;
}

// The draw list's commands of a shape: its vertices, planes and tree (one
// leaf, or two under a node).
void add_road_shape(std::vector<RoadCommand>& list, const Shape& s, Surface surface, bool split = false) {
  const std::vector<Plane> planes = planes_of(s);
  list.push_back(with_data(kVerticesCommand, vertex_data(s)));
  list.push_back(with_data(kPlanesCommand, normal_data(planes)));
  list.push_back(with_data(kPolygonTreeCommand, split ? split_tree_data(s, planes, surface) : tree_data(s, planes, surface)));
}

int32_t road_texture(const char* name) {
  for (const ModelTexture& t : engine_road_textures())
    if (std::string(t.name) == name) return t.index;
  return -1;
}

// An upright square of `side` around x = 0, from `rise` up, in the x-z
// plane, seen from both sides (its two faces turned apart).
Shape upright_square(int32_t side, int32_t rise, uint16_t colour) {
  const int32_t h = side / 2;
  Shape s{{{-h, 0, rise}, {h, 0, rise}, {h, 0, rise + side}, {-h, 0, rise + side}}, {{0, 1, 2, 3}, {0, 1, 2, 3}}, colour};
  s.face_outward = {{0, -1, 0}, {0, 1, 0}};
  return s;
}

// The tower: sides shaded, roof textured, bottom flat.
Shape tower() {
  Shape s = box(kTowerSide, kTowerHeight, kShadeColour);
  s.face_kinds = {kFlatPolygon, kTexturedPolygon, kShadedPolygon, kShadedPolygon, kShadedPolygon, kShadedPolygon};
  return s;
}

RoadObject tower_object(int16_t collision_rotation, int32_t rotation_operand) {
  const Shape s = tower();
  const std::vector<Plane> planes = planes_of(s);
  RoadObject o;
  o.radius = radius_of(s);
  o.flags = kBoxBoundsFlag;
  constexpr int32_t reach = kTowerSide * 3 / 4;  // the turned square's
  o.box = {-reach, reach, -reach, reach, 0, kTowerHeight};
  o.collision = {{collision_rotation, rotation_operand},
                 with_data(kTransformVerticesCommand, vertex_data(s)),
                 with_data(kTransformNormalsCommand, normal_data(planes))};
  o.tree = collision_tree(s, planes);
  return o;
}

// The floor: one square, shaded in ramp 1 with a shade of its own at each
// corner, both windings.
std::vector<uint8_t> plaza_object() {
  constexpr int32_t h = kPlazaSize / 2;
  Shape s{{{-h, -h, kPlazaRise}, {h, -h, kPlazaRise}, {h, h, kPlazaRise}, {-h, h, kPlazaRise}}, {{0, 1, 2, 3}}, kPlazaColour};
  s.face_outward = {{0, 0, 1}};
  const std::vector<Plane> planes = planes_of(s);
  const int16_t shades[4] = {0x0800, 0x3800, 0x2000, 0x1000};
  std::vector<uint8_t> tree;
  push16(tree, 2);
  for (bool reversed : {false, true}) {
    push16(tree, kShadedPolygon);
    push16(tree, 1);
    push32(tree, static_cast<uint32_t>(-planes[0].distance));
    push16(tree, static_cast<uint16_t>(14 + 2 * 4 + 2 * 4 + 2));
    push16(tree, kPlazaColour);
    push16(tree, 4);
    for (int i = 0; i < 4; ++i) push16(tree, static_cast<uint16_t>(reversed ? 3 - i : i));
    for (int i = 0; i < 4; ++i) push16(tree, static_cast<uint16_t>(shades[reversed ? 3 - i : i]));
    push16(tree, 1);  // ramp 1
  }
  RoadObject o;
  o.radius = radius_of(s);
  o.draw = {{kSelectRoutinesCommand, 0},
            {kCameraRotationCommand, 0},
            with_data(kVerticesCommand, vertex_data(s)),
            with_data(kPlanesCommand, normal_data(planes)),
            with_data(kPolygonTreeCommand, tree)};
  return road_object_bytes(o);
}

// The pivot: a world-aligned base and a barrel on it turned about the
// pivot on its top, its vertices and planes after the base's.
std::vector<uint8_t> pivot_object() {
  const Shape base = box(kPivotBaseSide, kPivotBaseHeight, kPivotBaseColour);
  constexpr int32_t h = kBarrelSide / 2;
  Shape barrel{{{-h, 0, -h}, {h, 0, -h}, {h, kPivotBarrelLength, -h}, {-h, kPivotBarrelLength, -h},
                {-h, 0, h}, {h, 0, h}, {h, kPivotBarrelLength, h}, {-h, kPivotBarrelLength, h}},
               {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}},
               kPivotBaseColour};
  RoadObject o;
  o.radius = kPivotBarrelLength + kPivotBaseHeight;
  o.draw.push_back({kSelectRoutinesCommand, 0});
  o.draw.push_back({kStepBeyond0Command, 0});
  o.draw.push_back({kCameraRotationCommand, 0});
  add_road_shape(o.draw, base, {});
  std::vector<uint8_t> push;
  for (int32_t word : {0, 0, kPivotBaseHeight, static_cast<int32_t>(base.vertices.size()),
                       static_cast<int32_t>(base.faces.size()), 0})
    push32(push, static_cast<uint32_t>(word));
  o.draw.push_back(with_data(kPushTransformCommand, push));
  o.draw.push_back({kPivotRotateCommand, kInstanceAngles});
  o.draw.push_back(with_data(kLightCommand, vertex_normal_data(barrel)));
  add_road_shape(o.draw, barrel, {kTexturedPolygon, road_texture("en_half")});
  o.draw.push_back({kPopTransformCommand, 0});
  return road_object_bytes(o);
}

// A square facing the screen, or the camera's heading, by `rotation`.
std::vector<uint8_t> facing_object(int16_t rotation, uint16_t colour, Surface surface) {
  const Shape s = upright_square(kSpriteSide, kSpriteRise, colour);
  RoadObject o;
  o.radius = radius_of(s);
  o.draw.push_back({kSelectRoutinesCommand, 0});
  o.draw.push_back({rotation, 0});
  add_road_shape(o.draw, s, surface);
  return road_object_bytes(o);
}

// The detail level `level` (0 near, 1 middle, 2 far): the same box, its
// faces textured; the middle and far levels through the stepped driver set.
// Its tree splits its faces over two leaves.
std::vector<uint8_t> detail_level_object(int level) {
  const Shape s = box(kDetailSide, kDetailSide, level == 2 ? kDetailFarColour : kDetailMidColour);
  RoadObject o;
  o.radius = radius_of(s);
  o.draw.push_back({kSelectRoutinesCommand, 0});
  if (level == 0) o.draw.push_back({kStepBeyond1Command, 0});
  if (level == 1) o.draw.push_back({kStepBeyond3Command, 0});
  if (level == 2) o.draw.push_back({kStepDriverTableCommand, 0});
  o.draw.push_back({kTurnCameraCommand, kInstanceAngles + 4});
  add_road_shape(o.draw, s, {kTexturedPolygon, road_texture("en_half")}, true);
  return road_object_bytes(o);
}

constexpr const char* kDetailLevels[3] = {"en_detail.near", "en_detail.mid", "en_detail.far"};

}  // namespace

std::vector<std::string> engine_road_resource_names() {
  return {kTowerResource,  "en_tower2.3do",  "en_tower3.3do",  "en_tower4.3do",  "en_pivot.3do",
          "en_sprite.3do", "en_sprite2.3do", "en_banner.3do",  "en_banner2.3do", "en_globe.3do",
          "en_detail.3do", kDetailLevels[0], kDetailLevels[1], kDetailLevels[2], "en_marker.3do",
          "en_plaza.3do",  "en_detail2.3do", "en_detail3.3do"};
}

std::vector<uint8_t> engine_road_backdrop(const std::vector<GroundCell>& cells) {
  // The box after the cells: spans tested for cover alone record nothing,
  // so of the object's own polygons the last drawn is seen.
  Shape s = landscape(cells);
  s.face_kinds.assign(s.faces.size(), kFlatPolygon);
  Shape b = box(kXOnlySide, kXOnlyHeight, kXOnlyColour);
  const auto first = static_cast<uint16_t>(s.vertices.size());
  for (const Vertex& v : b.vertices)
    s.vertices.push_back({v.x + kXOnlyPlace.x, v.y + kXOnlyPlace.y, v.z + kBackdropRise + kXOnlyPlace.z});
  const std::array<int32_t, 3> outward[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
  const uint16_t kinds[6] = {kFlatPolygon, kFlatPolygon, kTexturedBPolygon, kTexturedBPolygon, kTexturedBPolygon,
                             kTexturedBPolygon};
  for (size_t k = 0; k < b.faces.size(); ++k) {
    Face f = b.faces[k];
    for (uint16_t& v : f) v = static_cast<uint16_t>(v + first);
    s.faces.push_back(f);
    s.face_colours.push_back(kXOnlyColour);
    s.face_outward.push_back(outward[k]);
    s.face_kinds.push_back(kinds[k]);
  }
  RoadObject o;
  o.radius = radius_of(s);
  o.draw = {{kSelectXOnlyCommand, 0}, {kCameraRotationCommand, 0}};
  add_road_shape(o.draw, s, {kTexturedBPolygon, road_texture("en_quad")});
  return road_object_bytes(o);
}

std::vector<ModelTexture> engine_road_textures() {
  // Textures of the other codings: 4:2:0 macroblocks whose luma blocks take
  // a term beyond the code's direct values; 4:4:4 blocks the decoder halves;
  // a texture as wide as its slot, whose code leaves out the symbols it never
  // uses.
  std::vector<ModelTexture> textures;
  const int32_t first = kFirstModelTexture + static_cast<int32_t>(model_textures().size());
  auto add = [&](const char* name, std::array<int, 3> a, std::array<int, 3> b, uint8_t mode, int32_t side,
                 uint8_t quality, int32_t ripple) {
    ModelTexture t{name, first + static_cast<int32_t>(textures.size()), {}, {a, b}, mode, side, quality, ripple};
    for (int c = 0; c < 2; ++c) t.colours[c] = visn_reference::ref_pixel(t.yuv[c][0], t.yuv[c][1], t.yuv[c][2]);
    textures.push_back(t);
  };
  add("en_quad", {200, 40, 120}, {110, 200, 40}, kVisnMacroblockMode, kTextureSide, 100, 59);  // yellow green, sky blue
  add("en_half", {120, 128, 30}, {210, 90, 160}, kVisnHalfBlockMode, kTextureSide, 50, 0);     // jade, peach
  add("en_wide", {40, 150, 150}, {170, 100, 60}, kVisnBlockMode, 256, 50, 0);                  // plum, mint
  textures.back().sparse_code = true;
  return textures;
}

std::vector<uint8_t> solid_box_object(int32_t side, int32_t height, uint16_t colour) {
  const Shape s = box(side, height, colour);
  const std::vector<Plane> planes = planes_of(s);
  RoadObject o;
  o.radius = radius_of(s);
  o.flags = kBoxBoundsFlag;
  o.box = {-side / 2, side / 2, -side / 2, side / 2, 0, height};
  o.draw.push_back({kCameraRotationCommand, 0});
  add_road_shape(o.draw, s, {});
  o.collision = {{kRotationNoneCommand, 0},
                 with_data(kTransformVerticesCommand, vertex_data(s)),
                 with_data(kTransformNormalsCommand, normal_data(planes))};
  o.tree = collision_tree(s, planes);
  return road_object_bytes(o);
}

std::vector<uint8_t> engine_road_object(const std::string& name,
                                        const std::function<int32_t(const std::string&)>& handle_of) {
  if (name == kTowerResource) {
    RoadObject o = tower_object(kRotateCommand, kInstanceAngles);
    const Shape s = tower();
    o.draw.push_back({kSelectRoutinesCommand, 0});
    o.draw.push_back({kStepBeyond2Command, 0});
    o.draw.push_back({kRotateOnCameraCommand, kInstanceAngles});
    o.draw.push_back(with_data(kLightCommand, vertex_normal_data(s)));
    add_road_shape(o.draw, s, {kTexturedPolygon, road_texture("en_quad")});
    return road_object_bytes(o);
  }
  if (name == "en_tower2.3do" || name == "en_tower3.3do" || name == "en_tower4.3do") {
    // The tower's drawing by its list; the collision geometry turned in a
    // way of its own (the one angle, the heading, third in the block).
    RoadObject o = name == "en_tower2.3do"   ? tower_object(kRotateInverseCommand, kInstanceAngles)
                   : name == "en_tower3.3do" ? tower_object(kRotateInverseOneAngleCommand, kInstanceAngles + 4)
                                             : tower_object(kRotationNoneCommand, 0);
    o.draw = {{kChainObjectCommand, handle_of(kTowerResource)}};
    return road_object_bytes(o);
  }
  if (name == "en_pivot.3do") return pivot_object();
  if (name == "en_sprite.3do" || name == "en_sprite2.3do")
    return facing_object(name == "en_sprite.3do" ? kRotationFixedCommand : kRotationFixedBCommand, kBannerColour,
                         {kTexturedPolygon, road_texture("en_quad")});
  if (name == "en_banner.3do" || name == "en_banner2.3do")
    return facing_object(name == "en_banner.3do" ? kRotationCameraTurnCommand : kRotationCameraTurnBCommand,
                         kBannerColour, {});
  if (name == "en_globe.3do") {
    const Shape s = box(kGlobeSide, kGlobeSide, 0);
    RoadObject o;
    o.radius = radius_of(s);
    o.draw.push_back({kSelectRoutinesCommand, 0});
    o.draw.push_back({kRotateOnCameraCommand, kInstanceAngles});
    o.draw.push_back(with_data(kAngleCoordsCommand, direction_data(s)));
    add_road_shape(o.draw, s, {kMappedPolygon, road_texture("en_wide")});
    return road_object_bytes(o);
  }
  if (name == "en_detail.3do") {
    RoadObject o;
    o.radius = radius_of(box(kDetailSide, kDetailSide, 0));
    std::vector<uint8_t> choice;
    push16(choice, 3);
    for (const char* level : kDetailLevels) push32(choice, static_cast<uint32_t>(handle_of(level)));
    o.draw = {with_data(kChooseDetail1Command, choice)};
    return road_object_bytes(o);
  }
  // Two levels by rows 2 and 3.
  for (const auto& [object, command, first, second] : {std::tuple{"en_detail2.3do", kChooseDetail2Command, 2, 0},
                                                       std::tuple{"en_detail3.3do", kChooseDetail3Command, 0, 1}}) {
    if (name != object) continue;
    RoadObject o;
    o.radius = radius_of(box(kDetailSide, kDetailSide, 0));
    std::vector<uint8_t> choice;
    push16(choice, 2);
    push32(choice, static_cast<uint32_t>(handle_of(kDetailLevels[first])));
    push32(choice, static_cast<uint32_t>(handle_of(kDetailLevels[second])));
    o.draw = {with_data(command, choice)};
    return road_object_bytes(o);
  }
  for (int level = 0; level < 3; ++level)
    if (name == kDetailLevels[level]) return detail_level_object(level);
  if (name == "en_marker.3do") {
    const Shape s = box(kMarkerSide, kMarkerSide, kXOnlyColour);
    RoadObject o;
    o.radius = radius_of(s);
    o.flags = kUnsortedFlag;
    o.draw = {{kSelectNoDepthCommand, 0}, {kRotateInverseOnCameraCommand, kInstanceAngles}};
    add_road_shape(o.draw, s, {kTexturedBPolygon, road_texture("en_wide")});
    return road_object_bytes(o);
  }
  if (name == "en_plaza.3do") return plaza_object();
  return minimal_object();
}

}  // namespace game::synthetic
