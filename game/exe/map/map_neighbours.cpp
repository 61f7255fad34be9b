// The step from a cell to one of its eight neighbours, and the test that a
// diagonal step cuts no blocked corner.
#include "exe/common/jump_cases.h"
#include "exe/map/map.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

// The bodies of GetNeighbourCell's switch in code order: the four edge
// neighbours, then the four diagonal ones.
struct NeighbourCase {
  int32_t dx, dy;
  bool diagonal;
};
constexpr NeighbourCase kNeighbourCases[kDirectionCount] = {
    {-1, 0, false}, {0, 1, false},  {1, 0, false},  {0, -1, false},
    {-1, 1, true},  {-1, -1, true}, {1, -1, true},  {1, 1, true},
};

// The bodies of IsDiagonalStepFree's switch in code order: the two edge
// directions that flank each diagonal.
constexpr int32_t kFlankingDirections[4][2] = {{0, 1}, {0, 3}, {2, 1}, {2, 3}};

// 0 when the flanking neighbour written to (x_at, y_at) blocks the step,
// -1 when its cell is missing, else 1.
int32_t flank_is_free(GuestContext& ctx, uint32_t x_at, uint32_t y_at, uint32_t unit_id) {
  const uint32_t cell = GetMapCell(ctx, ctx.read32(x_at), ctx.read32(y_at));
  if (cell == 0) {
    debug_log(ctx, "no cell for a neighbour on the map");
    return -1;
  }
  return IsCellFreeForUnit(ctx, ctx.read8(cell + kCellGridX), ctx.read8(cell + kCellGridY), unit_id) != 0 ? 1 : 0;
}

}  // namespace

GUEST_BODY(GetNeighbourCell)(GuestContext& ctx, int32_t direction, int32_t x, int32_t y, uint32_t out_x,
                             uint32_t out_y, int32_t allow_diagonal) {
  if (static_cast<uint32_t>(direction) >= kDirectionCount) {
    debug_log(ctx, "no such direction", direction);
    return 0;
  }
  const NeighbourCase& step = kNeighbourCases[jump_case_in_code_order<kDirectionCount>(
      ctx, kNeighbourJumpTable, static_cast<uint32_t>(direction), GetNeighbourCell.address, kDirectionCount,
      kDirectionCount)];
  if (step.diagonal && allow_diagonal == 0) return 0;
  ctx.write32(out_x, static_cast<uint32_t>(x) + static_cast<uint32_t>(step.dx));
  ctx.write32(out_y, static_cast<uint32_t>(y) + static_cast<uint32_t>(step.dy));
  // Only the first coordinate found outside the map is pulled back onto it.
  if (ctx.read_i32(out_x) < 0) {
    ctx.write32(out_x, 0);
    return 0;
  }
  if (ctx.read_i32(out_y) < 0) {
    ctx.write32(out_y, 0);
    return 0;
  }
  const int32_t width = ctx.read_i32(kMapWidth);
  if (ctx.read_i32(out_x) >= width) {
    ctx.write32(out_x, static_cast<uint32_t>(width - 1));
    return 0;
  }
  const int32_t height = ctx.read_i32(kMapHeight);
  if (ctx.read_i32(out_y) >= height) {
    ctx.write32(out_y, static_cast<uint32_t>(height - 1));
    return 0;
  }
  return 1;
}

GUEST_BODY(IsDiagonalStepFree)(GuestContext& ctx, int32_t direction, int32_t x, int32_t y, uint32_t unit_id) {
  if (direction < 4 || direction >= kDirectionCount) return 0;
  const uint32_t body = jump_case_in_code_order<4>(ctx, kDiagonalJumpTable, static_cast<uint32_t>(direction - 4),
                                                   IsDiagonalStepFree.address, 4, 4);
  // Both flanking cells are neighbours of the cell the step starts from: the
  // step may not cut the corner of either cell beside it. Taking the second
  // from the first flank's position instead would test the diagonal cell
  // itself and never the other flank. The positions go to locals of their
  // own; what the game's arguments hold afterwards is read by nothing.
  GuestFrame frame(ctx);
  const uint32_t first = frame.alloc(8);
  const uint32_t second = frame.alloc(8);
  const int32_t first_inside = GetNeighbourCell(ctx, kFlankingDirections[body][0], x, y, first, first + 4, 1);
  const int32_t second_inside = GetNeighbourCell(ctx, kFlankingDirections[body][1], x, y, second, second + 4, 1);
  int32_t result = 1;
  for (const auto& [inside, at] : {std::pair{first_inside, first}, std::pair{second_inside, second}}) {
    if (inside == 0) continue;  // off the map: blocks nothing
    const int32_t free = flank_is_free(ctx, at, at + 4, unit_id);
    if (free < 0) return 0;
    if (free == 0) result = 0;
  }
  return result;
}

}  // namespace game::exe
