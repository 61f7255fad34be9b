// The data-definition commands: unit types and classes, order records,
// terrain, text sets and the mission text.
#include <string>

#include "exe/map/map.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/script_commands/script_commands.h"
#include "scripts/script_fixture.h"

namespace game::exe::test {
namespace {

constexpr uint32_t kTextSets = 0x518368u;

class ScriptDefinitionsTest : public ScriptTest {
 protected:
  std::string bytes(uint32_t at, uint32_t n) { return guest_bytes(at, n); }
};

TEST_F(ScriptDefinitionsTest, AUnitTypeFillsItsRecordOnce) {
  command(ScriptDefineUnitType, {100, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0x10c}, {"Heavy walker", "walker.3do", "Tx"});
  const uint32_t r = unit_type_record(100);
  EXPECT_EQ(bytes(r, 8), std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
  EXPECT_EQ(guest_text(r + kTypeDisplayName), "Heavy walker");
  EXPECT_EQ(guest_text(r + kTypeModelName), "walker.3do");
  EXPECT_EQ(bytes(r + 121, 5), std::string("\x09\x0a\x0b\x0cT", 5));  // 0x10c keeps its low byte

  // A second definition is refused while the model name is set.
  command(ScriptDefineUnitType, {100, 50}, {"Other", "other.3do"});
  EXPECT_EQ(ctx.read8(r), 1);
  EXPECT_EQ(guest_text(r + kTypeModelName), "walker.3do");

  // Out of range: nothing written, nothing beside the table either.
  guest_fill(ctx, unit_type_record(101), 0x5a, kUnitTypeSize);
  guest_fill(ctx, unit_type_record(0) - kUnitTypeSize, 0x5a, kUnitTypeSize);
  command(ScriptDefineUnitType, {101, 1}, {"x", "x.3do"});
  command(ScriptDefineUnitType, {-1, 1}, {"x", "x.3do"});
  EXPECT_EQ(bytes(unit_type_record(101), kUnitTypeSize), std::string(kUnitTypeSize, '\x5a'));
  EXPECT_EQ(bytes(unit_type_record(0) - kUnitTypeSize, kUnitTypeSize), std::string(kUnitTypeSize, '\x5a'));
  EXPECT_EQ(bytes(unit_type_record(0), kUnitTypeSize), std::string(kUnitTypeSize, '\0'));  // nor the first type
  command(ScriptDefineUnitType, {0, 4}, {"First", "first.3do"});
  EXPECT_EQ(guest_text(unit_type_record(0) + kTypeModelName), "first.3do");
}

TEST_F(ScriptDefinitionsTest, ATypeWithoutModelStaysFreeAndLeftOutArgumentsStore255) {
  command(ScriptDefineUnitType, {3}, {"Ghost"});
  const uint32_t r = unit_type_record(3);
  EXPECT_EQ(bytes(r, 8), std::string(8, '\xff'));
  EXPECT_EQ(bytes(r + 121, 4), std::string(4, '\xff'));
  EXPECT_EQ(ctx.read8(r + 125), 0);  // the empty text's first character
  command(ScriptDefineUnitType, {3, 7}, {"Real", "real.3do"});
  EXPECT_EQ(ctx.read8(r), 7);
  EXPECT_EQ(guest_text(r + kTypeDisplayName), "Real");
}

TEST_F(ScriptDefinitionsTest, LongTextsAreCutToTheirFields) {
  const std::string long_text(99, 'n');
  // The model name (12 characters) ends before the type's range byte.
  plant8(unit_type_record(4) + 121, 0x77);
  command(ScriptDefineUnitType, {4}, {long_text, long_text});
  EXPECT_EQ(guest_text(unit_type_record(4) + kTypeDisplayName), long_text);
  EXPECT_EQ(guest_text(unit_type_record(4) + kTypeModelName), std::string(12, 'n'));
  // The class name (35) ends before the sound name, which ClassA leaves alone.
  plant_cstr(unit_class_record(6) + 37, "boom");
  command(ScriptDefineUnitClassA, {6}, {long_text});
  EXPECT_EQ(guest_text(unit_class_record(6) + kClassName), std::string(35, 'n'));
  EXPECT_EQ(guest_text(unit_class_record(6) + 37), "boom");
  // The sound name (8) ends before the attack distances.
  plant8(unit_class_record(7) + 46, 0x42);
  command(ScriptDefineUnitClassB, {7}, {long_text});
  EXPECT_EQ(guest_text(unit_class_record(7) + 37), std::string(8, 'n'));
  EXPECT_EQ(ctx.read8(unit_class_record(7) + 46), 0x42);
  // The order name (29), the terrain name (19), the set texts (19 each).
  command(ScriptDefineOrderRecord, {2, 9}, {long_text});
  EXPECT_EQ(guest_text(kOrderRecordTable + 2 * kOrderRecordSize + kOrderName), std::string(29, 'n'));
  EXPECT_EQ(ctx.read8(kOrderRecordTable + 2 * kOrderRecordSize + 32), 9);
  command(ScriptDefineTerrain, {10}, {long_text});
  EXPECT_EQ(guest_text(kTerrainTable + 10 * kTerrainRecordSize + kTerrainName), std::string(19, 'n'));
  plant8(kTextSets + 101 * 120, 0x33);
  command(ScriptDefineTextSet, {100}, {long_text, "b", "c", "d", "e", long_text});
  EXPECT_EQ(guest_text(kTextSets + 100 * 120 + 100), std::string(19, 'n'));
  EXPECT_EQ(ctx.read8(kTextSets + 101 * 120), 0x33);
  // The mission text (260).
  command(ScriptSetMissionText, {}, {long_text});
  EXPECT_EQ(guest_text(kMissionRecordTextA), long_text);
}

TEST_F(ScriptDefinitionsTest, UnitClassesTakeTwoCommandsInEitherOrder) {
  // ClassB first fills its fields and leaves the class free.
  command(ScriptDefineUnitClassB, {50, 12, 30, 4}, {"shot", "Cz"});
  const uint32_t r = unit_class_record(50);
  EXPECT_EQ(ctx.read8(r + kClassDefined), 0);
  EXPECT_EQ(guest_text(r + 37), "shot");
  EXPECT_EQ(bytes(r + 61, 1) + bytes(r + 64, 3), std::string("\x0c"
                                                             "C\x1e\x04",
                                                             4));

  command(ScriptDefineUnitClassA, {50, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, {"Gunner"});
  EXPECT_EQ(ctx.read8(r + kClassDefined), 1);
  EXPECT_EQ(guest_text(r + kClassName), "Gunner");
  const std::pair<uint32_t, uint8_t> fields[] = {{46, 1},  {47, 2},  {48, 3},  {49, 4},  {50, 5},  {51, 6},
                                                 {52, 7},  {53, 8},  {54, 9},  {60, 10}, {55, 11}, {56, 12},
                                                 {57, 13}, {58, 14}, {62, 15}, {59, 16}, {63, 17}};
  for (auto [offset, value] : fields) EXPECT_EQ(ctx.read8(r + offset), value) << offset;
  EXPECT_EQ(guest_text(r + 37), "shot");  // ClassA does not clear ClassB's fields
  EXPECT_EQ(ctx.read8(r + 61), 12);

  // ClassA is refused a second time; ClassB may be repeated.
  command(ScriptDefineUnitClassA, {50, 99}, {"Again"});
  EXPECT_EQ(guest_text(r + kClassName), "Gunner");
  command(ScriptDefineUnitClassB, {50, 13}, {"bang"});
  EXPECT_EQ(guest_text(r + 37), "bang");
  EXPECT_EQ(ctx.read8(r + 66), 0xff);

  // Slot 51 and -1 are refused.
  guest_fill(ctx, unit_class_record(51), 0, kUnitClassSize);
  command(ScriptDefineUnitClassA, {51, 1}, {"x"});
  command(ScriptDefineUnitClassB, {51, 1}, {"x"});
  command(ScriptDefineUnitClassA, {-1, 1}, {"x"});
  EXPECT_EQ(bytes(unit_class_record(51), kUnitClassSize), std::string(kUnitClassSize, '\0'));
  EXPECT_EQ(ctx.read8(unit_class_record(0) - kUnitClassSize), 0);
  EXPECT_EQ(bytes(unit_class_record(0), kUnitClassSize), std::string(kUnitClassSize, '\0'));  // nor class 0
  // Class 0 is a class.
  command(ScriptDefineUnitClassA, {0, 5}, {"First"});
  EXPECT_EQ(ctx.read8(unit_class_record(0) + kClassDefined), 1);
  EXPECT_EQ(guest_text(unit_class_record(0) + kClassName), "First");
  EXPECT_EQ(ctx.read8(unit_class_record(0) + 46), 5);
}

TEST_F(ScriptDefinitionsTest, OrderRecordsTerrainTextSetsAndTheMissionText) {
  command(ScriptDefineOrderRecord, {20, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {"Scout", "Oq"});
  const uint32_t r = kOrderRecordTable + 20 * kOrderRecordSize;
  EXPECT_EQ(ctx.read8(r + kOrderDefined), 1);
  EXPECT_EQ(guest_text(r + kOrderName), "Scout");
  EXPECT_EQ(bytes(r + 32, 10), std::string("\x01\x08\x09\x02\x03\x04\x05\x06\x07O", 10));
  command(ScriptDefineOrderRecord, {20, 50}, {"Again"});
  EXPECT_EQ(guest_text(r + kOrderName), "Scout");
  command(ScriptDefineOrderRecord, {21, 50}, {"Out"});
  EXPECT_EQ(ctx.read8(r + kOrderRecordSize), 0);

  // Terrain goes through the map's own routine, any number of times.
  command(ScriptDefineTerrain, {10, 6, 2, 300}, {"Swamp"});
  command(ScriptDefineTerrain, {10, 7, 3, 300}, {"Marsh"});
  const uint32_t t = kTerrainTable + 10 * kTerrainRecordSize;
  EXPECT_EQ(bytes(t, 3), std::string("\x07\x03\x2c", 3));
  EXPECT_EQ(guest_text(t + kTerrainName), "Marsh");
  plant8(t + kTerrainRecordSize, 0x11);
  command(ScriptDefineTerrain, {11, 1}, {"Out"});
  EXPECT_EQ(ctx.read8(t + kTerrainRecordSize), 0x11);

  // Record 0 is a record like the others, of terrain and of orders; -1 is
  // refused and leaves what lies before the tables.
  command(ScriptDefineTerrain, {0, 4, 5, 6}, {"Plain"});
  EXPECT_EQ(bytes(kTerrainTable, 3), std::string("\x04\x05\x06", 3));
  EXPECT_EQ(guest_text(kTerrainTable + kTerrainName), "Plain");
  command(ScriptDefineOrderRecord, {0, 1}, {"First", "Fa"});
  EXPECT_EQ(ctx.read8(kOrderRecordTable + kOrderDefined), 1);
  EXPECT_EQ(guest_text(kOrderRecordTable + kOrderName), "First");
  plant8(kTerrainTable - kTerrainRecordSize, 0x22);
  plant8(kOrderRecordTable - kOrderRecordSize + kOrderDefined, 0x22);
  command(ScriptDefineTerrain, {-1, 1}, {"Before"});
  command(ScriptDefineOrderRecord, {-1, 1}, {"Before"});
  EXPECT_EQ(ctx.read8(kTerrainTable - kTerrainRecordSize), 0x22);
  EXPECT_EQ(ctx.read8(kOrderRecordTable - kOrderRecordSize + kOrderDefined), 0x22);

  // Text sets are overwritten whole: left-out texts become empty.
  command(ScriptDefineTextSet, {0}, {"a", "b", "c", "d", "e", "f"});
  command(ScriptDefineTextSet, {0}, {"one", "two"});
  const char* expected[] = {"one", "two", "", "", "", ""};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(guest_text(kTextSets + 20 * i), expected[i]);

  command(ScriptSetMissionText, {}, {"The valley"});
  EXPECT_EQ(guest_text(kMissionRecordTextA), "The valley");
  command(ScriptSetMissionText, {}, {});
  EXPECT_EQ(guest_text(kMissionRecordTextA), "");
}

}  // namespace
}  // namespace game::exe::test
