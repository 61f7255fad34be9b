// The mission preview by code: camera flights, display pages and missions
// loaded by name, through the game's case tables; and the mission names.
#include "exe/engine_binding/camera.h"
#include "exe/mission/mission.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/between_missions/prep_pages2.h"
#include "exe/units/unit_values.h"
#include "prep_page_fixture.h"

namespace game::exe::test {
namespace {

// Case numbers the planted byte table gives codes 1..216.
constexpr uint32_t kFlyoverLevel9 = 0x45c972;  // mission 5, levels 9..9
// These are addresses of case bodies, as the dword table holds them; the byte table holds case
// numbers that index that table.
constexpr uint32_t kFlyoverMission2 = 0x45c836;  // levels 0..3, previewed
constexpr uint32_t kDisplayKind14 = 0x45ce23;
constexpr uint32_t kNameCase = 0x45ce3b;
constexpr uint32_t kExit = 0x45ce75;

// PreviewMission finds its case in two steps: the byte at code - 1 gives a case number, and the
// dword with that number gives the body. Code 14 reads byte 13, finds 3, and entry 3 is the body
// that opens display kind 14. The constructor plants both tables and the name table, so a test can
// redirect a code by changing one byte or one dword.
class MissionPreview : public PrepPageTest {
 protected:
  MissionPreview() {
    // Case addresses: 0 exit, 1 flyover of mission 5, 2 flyover of mission
    // 2, 3 display kind 14, 4 the name case.
    plant_dwords(kPreviewCaseTable, {kExit, kFlyoverLevel9, kFlyoverMission2, kDisplayKind14, kNameCase});
    // This fill must come before the single bytes below, which take four codes out of the name
    // case again.
    for (uint32_t code = 1; code <= 216; ++code) plant8(kPreviewCaseBytes + code - 1, 4);
    plant8(kPreviewCaseBytes + 4, 1);   // code 5
    plant8(kPreviewCaseBytes + 1, 2);   // code 2
    plant8(kPreviewCaseBytes + 13, 3);  // code 14
    plant8(kPreviewCaseBytes + 2, 0);   // code 3
    // Names: codes 51..129 lead to the first body except code 52 (plain
    // return) and code 53 (the second body).
    for (uint32_t i = 0; i < 79; ++i) plant32(kMissionNameTable + 4 * i, 0x45c219);
    // The name table starts at code 51, so code 52 is the entry at offset 4 and code 53 the one at
    // offset 8.
    plant32(kMissionNameTable + 4, 0x45c52d);
    plant32(kMissionNameTable + 8, 0x45c223);
    plant_cstr(0x4c4280, "_C_051");
    plant_cstr(0x4cadbc, "_C_053");
    // A known starting name lets tests see whether the name case wrote to it.
    plant_cstr(kMissionFileName, "MAP");

    stand_in(PlayMissionFlyover, [this](GuestContext&, int32_t n) {
      return logged("flyover " + std::to_string(n), flyover_ok);
    });
    stand_in(GetCamera, [this](GuestContext& c, uint32_t a, uint32_t b, uint32_t d, uint32_t e, uint32_t f, uint32_t g) {
      // The six outputs get 11 to 16 in argument order, so a swapped pair in the saved camera
      // would show.
      int32_t v = 11;
      for (uint32_t at : {a, b, d, e, f, g}) c.write32(at, static_cast<uint32_t>(v++));
      log("camera");
    });
    // The output is written just when a record is found; with -1 it stays untouched, so the page
    // itself has to provide the 0 for "nothing found".
    stand_in(FindNextClassInRange, [this](GuestContext& c, int32_t from, int32_t lo, int32_t hi, uint32_t, uint32_t out) {
      log("classes " + std::to_string(from) + " " + std::to_string(lo) + ".." + std::to_string(hi));
      if (found_class >= 0) c.write32(out, static_cast<uint32_t>(found_class));
      return found_class >= 0 ? 1 : 0;
    });
    stand_in(FindNextOrderRecordInRange, [this](GuestContext& c, int32_t from, int32_t lo, int32_t hi, uint32_t,
                                                uint32_t out) {
      log("orders " + std::to_string(from) + " " + std::to_string(lo) + ".." + std::to_string(hi));
      if (found_order >= 0) c.write32(out, static_cast<uint32_t>(found_order));
      return found_order >= 0 ? 1 : 0;
    });
    stand_in(OpenRosterPage, [this](GuestContext&) { return logged("roster page"); });
    // Answers 0 on purpose, so a 1 from PreviewMission cannot come from the page.
    stand_in(OpenPrepDisplayPage, [this](GuestContext&, int32_t kind) {
      return logged("display " + std::to_string(kind), 0);
    });
    stand_in(EndMission, [this](GuestContext&) { return logged("end"); });
    stand_in(LoadMission, [this](GuestContext& c, int32_t m) {
      return logged("load " + std::to_string(m) + " " + recomp::read_guest_cstr(c, kMissionFileName));
    });
    stand_in(ResetMissionState, [this](GuestContext&) { log("reset"); });
    stand_in(RefreshPlayerMapState, [this](GuestContext&) { return logged("refresh"); });
  }
  int32_t flyover_ok = 1;
  int32_t found_class = -1, found_order = -1;
};

// Valid codes run from 1 to 216. Those on either side, negative ones included, answer 1 without a
// call.
TEST_F(MissionPreview, CodesOutsideTheTableDoNothing) {
  for (int32_t code : {0, 217, -1, -300}) {
    EXPECT_EQ(call(PreviewMission, code), 1) << code;
  }
  EXPECT_TRUE(calls.empty());
  // Code 3 is inside the range and reaches the same result through case 0.
  EXPECT_EQ(call(PreviewMission, 3), 1) << "the common exit";
  EXPECT_TRUE(calls.empty());
}

TEST_F(MissionPreview, FlyoverWithLevelsNineFindsNothingAndOpensTheRoster) {
  // Nonzero leftovers are planted so that the resets can be seen: both choices must drop to 0, the
  // page mode to 1 and the previewed flag from 5 to 0.
  plant32(kPrepClassChoice, 7);
  plant32(kPrepOrderChoice, 8);
  plant32(kPrepUnitPageMode, 2);
  plant8(kPrepMissionPreviewed, 5);
  EXPECT_EQ(call(PreviewMission, 5), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"flyover 5", "camera", "classes 0 9..9", "orders 0 9..9", "roster page"}));
  // The two bytes of the list key hold the lowest and highest level, both 9 for this body.
  EXPECT_EQ(ctx.read8(kPrepMissionListKey), 9);
  EXPECT_EQ(ctx.read8(kPrepMissionListKey + 1), 9);
  EXPECT_EQ(ctx.read32(kPrepClassChoice), 0u);
  EXPECT_EQ(ctx.read32(kPrepOrderChoice), 0u);
  EXPECT_EQ(ctx.read32(kPrepUnitPageMode), 1u);
  EXPECT_EQ(ctx.read8(kPrepMissionPreviewed), 0);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(ctx.read32(kPrepSavedCamera + 4 * i), 11 + i);
}

// The range 0..3 comes from the body for mission 2, and both searches start at record 0. The
// record numbers they write become the choices, and this body sets the previewed flag to 1 where
// the one for mission 5 clears it.
TEST_F(MissionPreview, FlyoverTakesTheFirstRecordsInItsRange) {
  found_class = 4;
  found_order = 6;
  EXPECT_EQ(call(PreviewMission, 2), 1);
  EXPECT_EQ(calls[0], "flyover 2");
  EXPECT_EQ(calls[2], "classes 0 0..3");
  EXPECT_EQ(ctx.read32(kPrepClassChoice), 4u);
  EXPECT_EQ(ctx.read32(kPrepOrderChoice), 6u);
  EXPECT_EQ(ctx.read8(kPrepMissionPreviewed), 1);
}

// The flyover runs before anything is stored, so its failure answers 0 and leaves the choice and
// the list key as they were.
TEST_F(MissionPreview, FailedFlyoverChangesNothing) {
  flyover_ok = 0;
  plant32(kPrepClassChoice, 7);
  plant16(kPrepMissionListKey, 0x0201);
  EXPECT_EQ(call(PreviewMission, 5), 0);
  EXPECT_EQ(calls, std::vector<std::string>{"flyover 5"});
  EXPECT_EQ(ctx.read32(kPrepClassChoice), 7u);
  EXPECT_EQ(ctx.read16(kPrepMissionListKey), 0x0201);
}

TEST_F(MissionPreview, DisplayCaseAnswersOneWhateverThePageDid) {
  EXPECT_EQ(call(PreviewMission, 14), 1);
  EXPECT_EQ(calls, std::vector<std::string>{"display 14"});
  // Every display body with its kind.
  const std::pair<uint32_t, int32_t> bodies[] = {{0x45cdf3, 2},  {0x45cdff, 3},  {0x45ce0b, 7},
                                                 {0x45ce17, 1},  {0x45ce23, 14}, {0x45ce2f, 15}};
  for (const auto& [body, kind] : bodies) {
    // Entry 5 is the first one behind the five planted cases. Pointing code 20 at each body in
    // turn shows that the display kind belongs to the body and not to the code.
    plant32(kPreviewCaseTable + 4 * 5, body);
    plant8(kPreviewCaseBytes + 19, 5);  // code 20
    calls.clear();
    EXPECT_EQ(call(PreviewMission, 20), 1);
    EXPECT_EQ(calls, std::vector<std::string>{"display " + std::to_string(kind)}) << std::hex << body;
  }
}

TEST_F(MissionPreview, TheByteAfterTheLastCodeIsNotRead) {
  // Offset 216 would be the byte for code 217; it holds a valid case number, so reading it would
  // open a display and fill calls.
  plant8(kPreviewCaseBytes + 216, 3);  // would lead to a display
  EXPECT_EQ(call(PreviewMission, 217), 1);
  EXPECT_TRUE(calls.empty());
}

// A successful load still answers 0, so a caller cannot tell it from a failure by the result
// alone. The mission name is in place before LoadMission runs, and the reset and refresh follow
// the load.
TEST_F(MissionPreview, NameCaseLoadsAndStartsTheMission) {
  EXPECT_EQ(call(PreviewMission, 60), 0) << "0 although the mission was loaded";
  EXPECT_EQ(calls, (std::vector<std::string>{"end", "load 3 _C_051", "reset", "refresh"}));
  calls.clear();
  EXPECT_EQ(call(PreviewMission, 53), 0);
  EXPECT_EQ(calls[1], "load 3 _C_053");
}

TEST_F(MissionPreview, NameCaseWithoutANameLoadsNothing) {
  // Code 200 lies outside the named codes; code 52's body writes nothing.
  for (int32_t code : {200, 52}) {
    // No name means answer 1, the running mission is not ended and the stored file name stays MAP.
    calls.clear();
    EXPECT_EQ(call(PreviewMission, code), 1) << code;
    EXPECT_TRUE(calls.empty()) << code;
    EXPECT_EQ(recomp::read_guest_cstr(ctx, kMissionFileName), "MAP");
  }
}

TEST_F(MissionPreview, NameCaseThroughAReplacedNameRoutine) {
  // What stands at the routine's address gives the name, for any code.
  install_function(GetMissionName.address, [](GuestContext& c) {
    // On entry esp points at the return address, so the code is at esp + 4 and the buffer at esp +
    // 8.
    recomp::write_guest_cstr(c, c.read32(c.esp + 8), std::string(400, 'N'));
    c.eax = 1;
  });
  // A marker right behind the file name buffer: the 400 characters must be cut to 260 on the way
  // there, and this byte must survive.
  plant8(kMissionFileName + kMissionFileNameSize, 0x5a);
  EXPECT_EQ(call(PreviewMission, 200), 0);
  EXPECT_EQ(recomp::read_guest_cstr(ctx, kMissionFileName), std::string(260, 'N'));
  EXPECT_EQ(ctx.read8(kMissionFileName + kMissionFileNameSize), 0x5a) << "the byte behind the buffer";
}

TEST_F(MissionPreview, EndOrLoadFailureAnswersZero) {
  stand_in(EndMission, [this](GuestContext&) { return logged("end", 0); });
  EXPECT_EQ(call(PreviewMission, 60), 0);
  EXPECT_EQ(calls, std::vector<std::string>{"end"});
  // The new name is already stored when ending the mission fails, so the old file name is gone
  // although nothing was loaded.
  EXPECT_EQ(recomp::read_guest_cstr(ctx, kMissionFileName), "_C_051");
}

TEST_F(MissionPreview, UnknownCaseStopsTheRun) {
  // Code 3 uses case 0, which now points at an address that is none of the bodies used here; the
  // run must stop instead of treating it as the exit.
  plant32(kPreviewCaseTable, 0x45c000);
  EXPECT_FATAL(call(PreviewMission, 3), "");
}

TEST_F(MissionPreview, MissionNamesByCode) {
  constexpr uint32_t kBuffer = 0x08300000u;
  // 50 and 130 lie just outside the named codes 51 to 129, and 52 has a body that only returns.
  // The answer is 1 in these cases too, so only the buffer tells whether a name was written.
  for (int32_t code : {50, 130, 52}) {
    plant_cstr(kBuffer, "KEEP");
    EXPECT_EQ(call(GetMissionName, code, kBuffer), 1) << code;
    EXPECT_EQ(recomp::read_guest_cstr(ctx, kBuffer), "KEEP") << code;
  }
  EXPECT_EQ(call(GetMissionName, 51, kBuffer), 1);
  EXPECT_EQ(recomp::read_guest_cstr(ctx, kBuffer), "_C_051");
  EXPECT_EQ(call(GetMissionName, 53, kBuffer), 1);
  EXPECT_EQ(recomp::read_guest_cstr(ctx, kBuffer), "_C_053");
  // The last table entry, index 78, still holds the first body from the constructor.
  EXPECT_EQ(call(GetMissionName, 129, kBuffer), 1);
  EXPECT_EQ(recomp::read_guest_cstr(ctx, kBuffer), "_C_051");

  // Every case body copies its own name: in address order the 8-byte slots
  // from 0x4cadbc down, but for three shared texts.
  constexpr uint32_t kBodies[] = {
      0x45c219, 0x45c223, 0x45c22d, 0x45c237, 0x45c241, 0x45c24b, 0x45c255, 0x45c25f, 0x45c269, 0x45c273,
      0x45c27d, 0x45c287, 0x45c291, 0x45c29b, 0x45c2a5, 0x45c2af, 0x45c2b9, 0x45c2c3, 0x45c2cd, 0x45c2d7,
      0x45c2e1, 0x45c2eb, 0x45c2f5, 0x45c2ff, 0x45c309, 0x45c313, 0x45c31d, 0x45c327, 0x45c331, 0x45c33b,
      0x45c345, 0x45c34f, 0x45c359, 0x45c363, 0x45c36d, 0x45c377, 0x45c381, 0x45c38b, 0x45c395, 0x45c39f,
      0x45c3a9, 0x45c3b3, 0x45c3bd, 0x45c3c7, 0x45c3d1, 0x45c3db, 0x45c3e5, 0x45c3ef, 0x45c3f9, 0x45c403,
      0x45c40d, 0x45c417, 0x45c421, 0x45c42b, 0x45c435, 0x45c43f, 0x45c449, 0x45c453, 0x45c45d, 0x45c467,
      0x45c46e, 0x45c478, 0x45c47f, 0x45c489, 0x45c490, 0x45c497, 0x45c49e, 0x45c4a5, 0x45c4ac, 0x45c4b3,
      0x45c4ba, 0x45c4c1, 0x45c4c8, 0x45c4cf, 0x45c4d6, 0x45c4dd, 0x45c509};
  std::vector<uint32_t> names;
  for (uint32_t i = 0, slot = 0x4cadbc; i < std::size(kBodies); ++i) {
    // Entries 0, 18 and 37 have texts elsewhere and use up no slot: entry 17 is at 0x4cad3c and
    // entry 19 directly below it at 0x4cad34.
    names.push_back(i == 0 ? 0x4c4280u : i == 18 ? 0x4c0470u : i == 37 ? 0x4c4288u : slot);
    if (i != 0 && i != 18 && i != 37) slot -= 8;
  }
  // Seven characters and the zero fill each slot.
  const auto name_of = [](uint32_t i) { return "_N_" + std::to_string(100 + i) + "Z"; };
  // All names are planted before the first call, so a body that copies from the wrong slot returns
  // another entry's name and fails. The 77 bodies take codes 51 to 127.
  for (uint32_t i = 0; i < std::size(kBodies); ++i) {
    plant_cstr(names[i], name_of(i));
    plant32(kMissionNameTable + 4 * i, kBodies[i]);
  }
  for (uint32_t i = 0; i < std::size(kBodies); ++i) {
    // Planted anew for each code, so a body that writes nothing leaves KEEP and not the name from
    // the round before.
    plant_cstr(kBuffer, "KEEP");
    EXPECT_EQ(call(GetMissionName, static_cast<int32_t>(51 + i), kBuffer), 1);
    EXPECT_EQ(recomp::read_guest_cstr(ctx, kBuffer), name_of(i)) << std::hex << kBodies[i];
  }
}

}  // namespace
}  // namespace game::exe::test
