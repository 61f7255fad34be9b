// The synthetic executable's switch tables: each in the image's code, none on
// another's bytes, on the texts and class tables the image holds at fixed
// addresses, or on the game's data the code reads at a fixed address; each
// index table's entries name entries of its jump table.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "exe/common/image_data.h"
#include "exe/map/map.h"
#include "exe/units/unit_targets.h"
#include "exe/units/units.h"
#include "guest_test.h"
#include "synthetic_class_tables.h"
#include "synthetic_files.h"
#include "synthetic_game.h"
#include "synthetic_switch_tables.h"

namespace game::synthetic {
namespace {

// The image's code: from its first page to the start of its data.
constexpr uint32_t kCodeStart = 0x401000u;
// The synthetic image's own code (its entry and the static initializers it
// writes) at the end of the code section.
constexpr uint32_t kOwnCode = 0x4afc00u;

std::string hex(uint32_t v) {
  std::ostringstream out;
  out << "0x" << std::hex << v;
  return out.str();
}

struct Range {
  uint32_t begin, end;
  std::string what;
};

bool overlap(const Range& a, const Range& b) { return a.begin < b.end && b.begin < a.end; }

std::vector<Range> table_ranges() {
  std::vector<Range> ranges;
  for (const SwitchTable& t : switch_tables()) ranges.push_back({t.address, t.end(), "the table at " + hex(t.address)});
  return ranges;
}

// A unit's facing steps toward the neighbour cell of the same direction:
// the camera that looks past a unit looks where its orders go.
class SyntheticFacings : public recomp::testkit::GuestTest {};

TEST_F(SyntheticFacings, StepTowardTheNeighbourCellOfTheSameDirection) {
  for (const SwitchTable& t : switch_tables())
    if (t.address == exe::kFacingStepJumpTable || t.address == exe::kNeighbourJumpTable)
      for (size_t i = 0; i < t.entries.size(); ++i) plant32(t.address + 4 * static_cast<uint32_t>(i), t.entries[i]);
  plant32(exe::kMapWidth, 16);
  plant32(exe::kMapHeight, 16);
  constexpr uint32_t kUnit = 0x600000, kX = 0x601000, kY = 0x601004, kStepX = 0x601008, kStepY = 0x60100c;
  plant8(kUnit + exe::kUnitInUse, 1);
  for (uint8_t facing = 0; facing < 8; ++facing) {
    SCOPED_TRACE(testing::Message() << "facing " << int{facing});
    plant8(kUnit + exe::kUnitFacing, facing);
    ASSERT_EQ(call(exe::GetUnitFacingStep, kUnit, kStepX, kStepY), 1);
    ASSERT_EQ(call(exe::GetNeighbourCell, facing, 5, 5, kX, kY, 1), 1);
    EXPECT_EQ(ctx.read_i32(kX) - 5, ctx.read_i32(kStepX));
    EXPECT_EQ(ctx.read_i32(kY) - 5, ctx.read_i32(kStepY));
  }
}

TEST(SyntheticSwitchTables, LieInTheCodeSection) {
  for (const SwitchTable& t : switch_tables()) {
    EXPECT_TRUE(t.entry_size == 1 || t.entry_size == 4) << hex(t.address);
    EXPECT_FALSE(t.entries.empty()) << hex(t.address);
    EXPECT_GE(t.address, kCodeStart) << hex(t.address);
    EXPECT_LE(t.end(), kOwnCode) << hex(t.address);
    if (t.entry_size == 4) {
      EXPECT_EQ(t.address % 4, 0u) << hex(t.address);
    }
    for (uint32_t e : t.entries) {
      if (t.entry_size == 1) {
        EXPECT_LE(e, 0xffu) << hex(t.address);
      } else if (e != 0) {  // 0: an index the game's code never reaches
        EXPECT_TRUE(e >= kCodeStart && e < kDataStart) << hex(t.address) << ": case " << hex(e);
      }
    }
  }
}

TEST(SyntheticSwitchTables, IndexTablesNameEntriesOfTheirJumpTables) {
  std::map<uint32_t, size_t> jump_entries;
  for (const SwitchTable& t : switch_tables())
    if (t.entry_size == 4) jump_entries[t.address] = t.entries.size();
  for (const SwitchTable& t : switch_tables()) {
    if (t.entry_size == 4) {
      EXPECT_EQ(t.jump_table, 0u) << hex(t.address);
      continue;
    }
    if (t.jump_table == 0) continue;  // a switch on the byte itself
    ASSERT_TRUE(jump_entries.contains(t.jump_table)) << hex(t.address) << " indexes " << hex(t.jump_table);
    for (size_t i = 0; i < t.entries.size(); ++i)
      EXPECT_LT(t.entries[i], jump_entries.at(t.jump_table)) << hex(t.address) << " entry " << i;
  }
}

TEST(SyntheticSwitchTables, NoTwoShareBytes) {
  std::vector<Range> ranges = table_ranges();
  std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.begin < b.begin; });
  for (size_t i = 1; i < ranges.size(); ++i)
    EXPECT_LE(ranges[i - 1].end, ranges[i].begin) << ranges[i - 1].what << " and " << ranges[i].what;
}

TEST(SyntheticSwitchTables, LieOnNothingElseTheImageHoldsAtAFixedAddress) {
  std::vector<Range> others;
  for (const auto& [address, text] : start_up_texts())
    others.push_back({address, address + static_cast<uint32_t>(text.size()) + 1, "the text \"" + text + "\""});
  for (const auto& [address, bytes] : code_tables())
    others.push_back({address, address + static_cast<uint32_t>(bytes.size()), "the code table at " + hex(address)});
  // A class table with the word before it (its locator).
  for (const ClassTable& t : class_tables())
    others.push_back({t.address - 4, t.address + 4 * static_cast<uint32_t>(t.slots.size()), t.name});
  for (const TypeRecord& r : type_records())
    others.push_back({r.address, r.address + type_record_size(r), r.decorated_name});
  for (const exe::ImageEntry& e : exe::image_entries())
    if (e.rule.kind == recomp::ImageEntryKind::Given) others.push_back({e.rule.address, e.rule.address + 1, e.name});
  for (const Range& t : table_ranges())
    for (const Range& o : others) EXPECT_FALSE(overlap(t, o)) << t.what << " lies on " << o.what;
}

}  // namespace
}  // namespace game::synthetic
