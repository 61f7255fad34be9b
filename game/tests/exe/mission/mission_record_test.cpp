// The mission record: accessor widths, reading the record alone, and writing
// the mission block.
#include "mission/mission_fixture.h"

namespace game::exe::test {
namespace {

class MissionRecord : public MissionTest {};

TEST_F(MissionRecord, ByteSettersStoreTheLowByteAndKeepTheRestOfEax) {
  struct Case {
    const char* name;
    std::function<uint8_t(recomp::GuestContext&, uint32_t)> set;
    std::function<uint32_t(recomp::GuestContext&)> get;
    // The guest address is spelled out instead of taken from the module's constants, so a field
    // that moves in the record makes the test fail.
    uint32_t at;
  } cases[] = {
      {"type", [](auto& c, uint32_t v) { return SetSkipDeploymentFlag(c, v); },
       [](auto& c) { return GetSkipDeploymentFlag(c); }, 0x4fd0f2},
      {"preview", [](auto& c, uint32_t v) { return SetMissionOptionB(c, v); },
       [](auto& c) { return GetMissionOptionB(c); }, 0x4fd0f3},
      {"flag", [](auto& c, uint32_t v) { return SetMissionRecordFlag(c, v); },
       [](auto& c) { return static_cast<uint32_t>(GetMissionRecordFlag(c)); }, 0x4fd22f},
  };
  for (const Case& c : cases) {
    // The byte behind belongs to the record as well: for 0x4fd0f2 it is the next case's 0x4fd0f3.
    // A setter that stored a whole word would wipe out the 0x5a.
    plant8(c.at + 1, 0x5a);
    ctx.eax = 0xabcdef00u;
    EXPECT_EQ(c.set(ctx, 0x1234), 0x34) << c.name;
    EXPECT_EQ(ctx.eax, 0xabcdef34u) << c.name;
    EXPECT_EQ(ctx.read8(c.at), 0x34) << c.name;
    EXPECT_EQ(ctx.read8(c.at + 1), 0x5a) << c.name << ": the byte behind is untouched";
    // 0xf1 has its top bit set, so a getter that extended the sign instead of clearing the upper
    // bytes would return 0xfffffff1 in the check after the loop.
    plant8(c.at, 0xf1);
    ctx.eax = 0xabcdef00u;
    c.get(ctx);
    // Only the low byte is compared here, because the getters differ in what they leave in the
    // upper three.
    EXPECT_EQ(ctx.eax & 0xff, 0xf1u) << c.name;
  }
  // The getters of the two zero-extended bytes clear EAX; the flag's keeps it.
  ctx.eax = 0xffffffffu;
  EXPECT_EQ(call(GetSkipDeploymentFlag), 0xf1u);
  ctx.eax = 0xabcdef00u;
  call(GetMissionRecordFlag);
  EXPECT_EQ(ctx.eax, 0xabcdeff1u);
}

TEST_F(MissionRecord, WordAccessorsMeetTheRecordsPackedOffsets) {
  EXPECT_EQ(call(SetMissionValueA, -5), -5);
  // The address is not a multiple of four: the fields follow each other without padding, and value
  // B starts just four bytes on, at 0x4fd0ee.
  EXPECT_EQ(ctx.read_i32(0x4fd0ea), -5);
  EXPECT_EQ(call(GetMissionValueA), -5);
  EXPECT_EQ(call(SetMissionValueB, 0x01020304), 0x01020304);
  EXPECT_EQ(ctx.read_i32(0x4fd0ee), 0x01020304);
  EXPECT_EQ(call(GetMissionValueB), 0x01020304);
  EXPECT_EQ(call(SetMissionValueC, 19200), 19200);
  EXPECT_EQ(ctx.read_i32(0x4fd0f4), 19200);
  EXPECT_EQ(call(GetMissionValueC), 19200);
  EXPECT_EQ(call(SetMissionPlayerSetting, 3, 2500), 2500);
  // Setting 3 lies 3 * 4 bytes in, at 0x4fd0e6, and ends exactly where value A begins, so a larger
  // index would run into that field.
  EXPECT_EQ(ctx.read_i32(0x4fd0da + 12), 2500);
  EXPECT_EQ(call(GetMissionPlayerSetting, 3), 2500);
  // The setter takes width and height but returns the width.
  EXPECT_EQ(call(SetMissionMapSize, 33, 44), 33);
  EXPECT_EQ(call(GetMissionMapWidth), 33);
  EXPECT_EQ(call(GetMissionMapHeight), 44);
  EXPECT_EQ(ctx.read_i32(0x4fd227), 33);
  EXPECT_EQ(ctx.read_i32(0x4fd22b), 44);
  plant32(0x4fd223, 9);
  EXPECT_EQ(call(GetMissionScriptBlock), 9);
  // These four getters return the address of a text inside the record, not a copy, so what a
  // caller holds changes with the record.
  EXPECT_EQ(call(GetMissionRecordTextA), 0x4fced0u);
  EXPECT_EQ(call(GetMissionScriptPath), 0x4fcfd5u);
  EXPECT_EQ(call(GetMissionRecordTextB), 0x4fd114u);
  EXPECT_EQ(call(GetMissionRecordTextC), 0x4fd219u);
}

TEST_F(MissionRecord, ReadingAShortFileKeepsTheRestOfTheRecord) {
  guest_fill(ctx, kMissionRecord, 0xee, kMissionRecordSize);
  file.assign(100, 0x11);
  plant_cstr(kTestPath, "short.mis");
  EXPECT_EQ(call(ReadMissionRecord, kTestPath), 1);
  const auto record = live_record();
  EXPECT_EQ(std::count(record.begin(), record.begin() + 100, 0x11), 100);
  // The two counts add up to the whole record: 100 bytes come from the file and the remainder
  // keeps the 0xee fill. The result is still 1, so a short file is not an error to this routine.
  EXPECT_EQ(std::count(record.begin() + 100, record.end(), 0xee), static_cast<long>(kMissionRecordSize - 100));
  EXPECT_EQ(count("CloseFileHandle"), 1u);
  EXPECT_EQ(opened, std::vector<std::string>{"short.mis"});
}

TEST_F(MissionRecord, ReadingFailsWithoutTheFileOrOnAFailedRead) {
  guest_fill(ctx, kMissionRecord, 0xee, kMissionRecordSize);
  file.assign(900, 0x11);
  file_present = false;
  EXPECT_EQ(call(ReadMissionRecord, plant_cstr(kTestPath, "gone.mis")), 0);
  EXPECT_EQ(count("CloseFileHandle"), 0u);
  file_present = true;
  results["FileRead"] = 0;
  EXPECT_EQ(call(ReadMissionRecord, kTestPath), 0);
  // The counts run on from the first half of the test, where the file never opened and so nothing
  // was closed.
  EXPECT_EQ(count("CloseFileHandle"), 1u) << "a failed read still closes the file";
  const auto record = live_record();
  EXPECT_EQ(std::count(record.begin(), record.end(), 0xee), static_cast<long>(kMissionRecordSize));
}

TEST_F(MissionRecord, SavingWritesTheBlockInOrderAndStopsAtTheFirstFailure) {
  const std::vector<std::string> steps = {"FileWrite", "SaveMapCells", "SaveUnitTable", "SaveGameObjects"};
  // One round more than there are steps: in the last one nothing fails and the save has to return
  // 1.
  for (size_t failing = 0; failing <= steps.size(); ++failing) {
    calls.clear();
    file.clear();
    results.clear();
    if (failing < steps.size()) results[steps[failing]] = 0;
    EXPECT_EQ(call(SaveMissionState, kFileHandle), failing == steps.size() ? 1 : 0) << failing;
    // The failing step is itself called, so a failure at index 1 leaves two names in calls,
    // FileWrite and SaveMapCells.
    const size_t made = std::min(failing + 1, steps.size());
    EXPECT_EQ(calls, std::vector<std::string>(steps.begin(), steps.begin() + made)) << failing;
    EXPECT_EQ(count("CloseFileHandle"), 0u) << "the caller owns the file";
  }
  // The file is emptied at the start of each round, so this is the output of the last, complete
  // save: the record and one marker for each of three tables.
  EXPECT_EQ(file.size(), kMissionRecordSize + 3);
}

}  // namespace
}  // namespace game::exe::test
