// The mission-choice map of the between-mission screen: its cells carry
// region numbers in the marker byte, one cell per region, and an entry of the
// screen's list highlights the regions that belong to it as class 3.
#include <array>

#include "exe/map/map.h"

namespace game::exe {

namespace {

// Entry number - 1 -> case body; 79 entries.
constexpr uint32_t kEntryCount = 79;

// The routine's code ends just before its jump table; past the last case
// body lie only the shared tail and the reporting path, so a table entry
// there leads to the report.
constexpr uint32_t kLastCaseBody = 0x431c74u;

struct EntryCase {
  uint32_t body;
  std::array<int16_t, 5> regions;  // in the order they are highlighted; 0 ends the list
};

constexpr EntryCase kEntryCases[] = {
    {0x43143a, {1, 51, 10}},        {0x431464, {1, 52}},      {0x431482, {1, 4, 53, 54, 11}},
    {0x4314c4, {1, 4, 53, 54}},     {0x4314fa, {1, 4, 58}},   {0x431524, {1, 4, 55}},
    {0x43154e, {56}},               {0x431560, {57}},         {0x431572, {8, 59, 60, 15}},
    {0x4315a8, {8, 59, 60}},        {0x4315d2, {8, 61}},      {0x4315f0, {8, 62}},
    {0x43160e, {8, 63}},            {0x43162c, {8, 64}},      {0x43164a, {2, 65}},
    {0x431668, {2, 66}},            {0x431686, {2, 67}},      {0x4316a4, {2, 68}},
    {0x4316c2, {69, 22}},           {0x4316e0, {70, 6, 23}},  {0x43170a, {71, 72, 6}},
    {0x431734, {73, 6}},            {0x431752, {74, 5, 6}},   {0x43177c, {75, 6}},
    {0x43179a, {76, 6}},            {0x4317b8, {77}},         {0x4317ca, {78}},
    {0x4317dc, {79, 3}},            {0x4317fa, {80, 3}},      {0x431818, {81}},
    {0x43182a, {82, 7}},            {0x431848, {83, 7}},      {0x431866, {84}},
    {0x431878, {90}},               {0x43188a, {91, 210}},    {0x4318ab, {92, 210}},
    {0x4318cc, {93, 94, 210}},      {0x4318f9, {95, 211}},    {0x43191a, {96, 211}},
    {0x43193b, {97, 211}},          {0x43195c, {98, 211}},    {0x43197d, {99, 211}},
    {0x43199e, {100, 211}},         {0x4319bf, {101, 212}},   {0x4319e0, {102, 212}},
    {0x431a01, {103, 212}},         {0x431a22, {104, 105, 212}}, {0x431a4f, {106}},
    {0x431a61, {107}},              {0x431a73, {108}},        {0x431a85, {110, 109}},
    {0x431aa3, {111, 214}},         {0x431ac4, {112, 214}},   {0x431ae5, {113, 214}},
    {0x431b06, {114, 214}},         {0x431b27, {115, 214}},   {0x431b48, {116, 213}},
    {0x431b69, {117, 213}},         {0x431b8a, {118}},        {0x431b9c, {119, 120}},
    {0x431bba, {121, 215}},         {0x431bdb, {122, 215}},   {0x431bfc, {123, 215}},
    {0x431c1d, {124, 215}},         {0x431c3e, {125, 215}},   {0x431c5f, {126, 216}},
    {0x431c65, {127, 216}},         {0x431c6b, {128, 216}},   {0x431c74, {129, 216}},
};

const EntryCase* find_entry_case(uint32_t body) {
  for (const EntryCase& c : kEntryCases)
    if (c.body == body) return &c;
  return nullptr;
}

constexpr uint8_t kRegionOff = kCellPlain;

}  // namespace

GUEST_BODY(HighlightMapChoiceEntry)(GuestContext& ctx, int32_t entry) {
  ClearCellClasses(ctx);
  const uint32_t index = static_cast<uint32_t>(entry) - 1;
  if (index >= kEntryCount) {
    debug_log(ctx, "no such mission-choice entry", entry);
    return 0;
  }
  const uint32_t body = jump_table_target(ctx, kRegionEntryJumpTable, index);
  const EntryCase* c = find_entry_case(body);
  if (c == nullptr) {
    if (body > kLastCaseBody && body < kRegionEntryJumpTable) {
      debug_log(ctx, "no such mission-choice entry", entry);
      return 0;
    }
    bad_jump_target(HighlightMapChoiceEntry.address, body);
  }
  for (int16_t region : c->regions) {
    if (region == 0) break;
    SetMarkerCellClass(ctx, region, 1);
  }
  return 1;
}

GUEST_BODY(ClearCellClasses)(GuestContext& ctx) {
  const int32_t count = ctx.read_i32(kMapCellCount);
  for (int32_t i = 0; i < count; ++i) ctx.write8(map_cell_at(ctx, i) + kCellClass, kCellCleared);
}

GUEST_BODY(SetMarkerCellClass)(GuestContext& ctx, int32_t region, int32_t flag) {
  bool found = false;
  const int32_t count = ctx.read_i32(kMapCellCount);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t cell = map_cell_at(ctx, i);
    if (uint32_t{ctx.read8(cell + kCellMarker)} != static_cast<uint32_t>(region)) continue;
    if (found) {
      debug_log(ctx, "two cells carry one region", region);
      return 0;
    }
    ctx.write8(cell + kCellClass, flag != 0 ? kCellMarked : kRegionOff);
    found = true;
  }
  return 1;
}

}  // namespace game::exe
