// The developer-mode editor through planted command and tool tables: tool
// keys, the bounds of its steps, placing a unit, picking under the mouse,
// pictures of the view, painting and leaving the editor.
#include "exe/common/window_messages.h"
#include "exe/display/display.h"
#include "exe/display/message_lines.h"
#include "exe/display/mouse.h"
#include "exe/display/picture_writer.h"
#include "exe/engine_binding/camera.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/players/players.h"
#include "exe/actions/actions.h"
#include "exe/saves/setup_dialogs.h"
#include "exe/scenes/scene_tables.h"
#include "exe/screens/ingame_controls.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/screens/screens.h"
#include "exe/shell/window_state.h"
#include "exe/shell/window_helpers.h"
#include "exe/turns/turns.h"
#include "exe/units/units.h"
#include "screens/screens_fixture.h"

namespace game::exe::test {
namespace {

constexpr uint32_t kEditorNext = 0x08000000;
constexpr uint32_t kEditedCell = 0x08100000;
constexpr uint32_t kGroundObject = 0x08200000;
constexpr uint32_t kEditorUnitTable = 0x08300000;

// Command bodies by their place in the planted target table.
constexpr uint32_t kTargets[] = {0x41c2db, 0x41c3a4, 0x41c465, 0x41c530, 0x41c5ed, 0x41c6b9, 0x41c78a, 0x41c9b8,
                                 0x41cb0b, 0x41cb85, 0x41c19f, 0x41cbbe, 0x41cced, 0x41ce4f, 0x41cf6b, 0x41c103,
                                 0x41c6a8, 0x41d08a, 0x41d097, 0x41d0ba, 0x41d147, 0x41d166, 0x41d188, 0x41d19b,
                                 0x41d1ae, 0x41d1c0, 0x41d1ce, 0x41d1ec, 0x41d1fa, 0x41d231, 0x41d4e0};
enum : uint8_t {
  kTool1, kTool2, kTool4, kTool5, kTool6, kEditUnit, kChoose, kRemove, kPlace, kUnmark, kFirstTable, kMinusFive,
  kPlusFive, kPlusOne, kMinusOne, kPicture, kEditorNewMap, kEditorUp, kEditorDown, kEditorLeave, kSound, kSequence, kUnmarkAll, kMarkAll,
  kEditorDigit, kFiles, kTerrain, kVariants, kSaveLoad, kStatistics, kEditorExit
};

class Editor : public ScreensTest {
 protected:
  Editor() {
    for (uint32_t code = 0; code < 0x78; ++code) plant8(kEditorCodeBytes + code, kEditorExit);
    for (uint32_t k = 0; k < std::size(kTargets); ++k) plant32(kEditorCodeTable + 4 * k, kTargets[k]);
    key('a', kTool1);
    key('u', kTool2);
    key('d', kTool4);
    key('e', kTool5);
    key('f', kTool6);
    key('g', kFirstTable);
    key('h', kPlusOne);
    key('i', kMinusOne);
    key('j', kPlusFive);
    key('k', kMinusFive);
    key('b', kPicture);
    key('n', kPicture);
    key('p', kPicture);
    key('l', kEditorLeave);
    key('s', kStatistics);
    for (char c = '0'; c <= '9'; ++c) key(c, kEditorDigit);
    // Tool tables: tools 1..6.
    plant_dwords(0x41d610, {0x41c28a, 0x41c1f3, 0x41c1b5, 0x41c1d7, 0x41c1b5, 0x41c1d7});
    plant_dwords(0x41d628, {0x41cc37, 0x41cbd7, 0x41cc53, 0x41cc53, 0x41cc8d});
    plant_dwords(0x41d63c, {0x41cd66, 0x41cd06, 0x41cdbd, 0x41cdbd, 0x41cdee});
    plant_dwords(0x41d650, {0x41ce65, 0x41cebd, 0x41ceda, 0x41ceda, 0x41cf0b, 0x41cebd});
    plant_dwords(0x41d668, {0x41cf84, 0x41cfdb, 0x41cff8, 0x41cff8, 0x41d029, 0x41cfdb});
    plant_dwords(kEditorButtonTable, {0x41d484, 0x41d49f, 0x41d4e0, 0x41d444, 0x41d464, 0x41d4e0, 0x41d4b5, 0x41d4cb});
    plant32(kGameViewLeft, 60);
    plant32(kGameViewTop, 34);
    plant32(kGameViewWidth, 520);
    plant32(kGameViewHeight, 340);
    plant32(kUnitTableBase, kEditorUnitTable);
    plant_cstr(0x4c2034, "Objects");
    plant_cstr(0x4c1dd8, "Unmark");
    plant8(kEngineEmptyText, 0);

    stand_in(MapCharToEditCode, [](GuestContext& c, int32_t ch, uint32_t, uint32_t out) {
      c.write8(out, static_cast<uint8_t>(ch));
      return 0;
    });
    stand_in(AddMessageLine, [this](GuestContext&, uint32_t format, recomp::VarArgs) { help.push_back(format); });
    stand_in(StepMarkedCellsByte11, [this](GuestContext&, int32_t) { return marked; });
    stand_in(PickCellAtScreenPoint,
             [this](GuestContext&, int32_t x, int32_t y, int32_t rx, int32_t ry, int32_t flag, uint32_t) {
               log.push_back("Pick " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(rx) + " " +
                             std::to_string(ry) + " " + std::to_string(flag));
               return kGroundObject;
             });
    stand_in(GetMapCell, [](GuestContext&, uint32_t, uint32_t) { return kEditedCell; });
    stand_in(PlaceUnit, [this](GuestContext&, uint32_t, uint32_t cell, int32_t slot) {
      EXPECT_EQ(cell, kEditedCell);
      EXPECT_EQ(slot, -1);
      return place_result;
    });
    stand_in(WriteBmpFile, [this](GuestContext&, uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t,
                                  int32_t counter, double scale) {
      EXPECT_EQ(counter, -1);
      scales.push_back(scale);
      return 1;
    });
    stand_in(DrawGameScreen, [this](GuestContext&, int32_t full) {
      log.push_back("DrawGameScreen " + std::to_string(full));
      return 1;
    });
    stand_in(LockScreen, [](GuestContext&) { return 0x0a000000u; });
    for (const auto& [name, address] : std::vector<std::pair<const char*, uint32_t>>{
             {"ClearExtraObject", ClearExtraObject.address},
             {"ClearMessageLines", ClearMessageLines.address},
             {"SetClassInAllCells", SetClassInAllCells.address},
             {"RebuildUnitInstances", RebuildUnitInstances.address},
             {"RotateCameraByMouse", RotateCameraByMouse.address},
             {"MoveCameraByMouse", MoveCameraByMouse.address},
             {"ReadMousePosition", ReadMousePosition.address},
             {"CreateExtraObject", CreateExtraObject.address},
             {"UnlockScreen", UnlockScreen.address},
             {"RedrawView", RedrawView.address},
             {"GetScreenPitch", GetScreenPitch.address},
             {"SetGameMode", SetGameMode.address},
             {"SetUpPlayers", SetUpPlayers.address},
             {"SetCurrentPlayer", SetCurrentPlayer.address},
             {"SetPlayerSlotState", SetPlayerSlotState.address},
             {"SetTurnCounter", SetTurnCounter.address},
             {"LeaveGameScreen", LeaveGameScreen.address},
             {"EnterGameScreen", EnterGameScreen.address},
             {"UpdateWindowOrigin", UpdateWindowOrigin.address},
         }) {
      fakes[name] = &logged(name, address);
    }
    plant8(kEditedCell + kCellGridX, 7);
    plant8(kEditedCell + kCellGridY, 8);
    plant16(kEditedCell + kCellOccupantId, kNoUnitId);
    plant8(kGroundObject + 68, 7);
    plant8(kGroundObject + 69, 8);
    plant32(kEditorMode, 1);
  }
  void key(char c, uint8_t body) { plant8(kEditorCodeBytes + static_cast<uint8_t>(c), body); }
  int32_t press(uint32_t ch) {
    log.clear();
    return call(GameCommandHandler, wm::kWmChar, kEditorNext, ch, 0u);
  }
  int32_t move(int32_t x, int32_t y) {
    log.clear();
    plant32(kMouseX, static_cast<uint32_t>(x));
    plant32(kMouseY, static_cast<uint32_t>(y));
    return call(GameCommandHandler, wm::kWmMouseMove, kEditorNext, 0u, 0u);
  }
  bool called(const std::string& name) const { return std::find(log.begin(), log.end(), name) != log.end(); }
  void select_cell() {
    plant32(kEditorCell, kEditedCell);
    plant32(kEditorPick, kGroundObject);
  }

  static constexpr uint32_t kEngineEmptyText = 0x4fa524;
  std::map<std::string, Fake*> fakes;
  std::vector<uint32_t> help;
  std::vector<double> scales;
  int32_t marked = 0, place_result = 0;
};

TEST_F(Editor, AToolKeyTwiceLeavesNoToolAndAnEmptyTitle) {
  EXPECT_EQ(press('a'), 1);
  EXPECT_EQ(ctx.read32(kEditorTool), 1u);
  EXPECT_EQ(recomp::read_guest_cstr(ctx, kEditorToolTitle), "Objects");
  EXPECT_EQ(help, (std::vector<uint32_t>{0x4c201c, 0x4c2004, 0x4c1fe8, 0x4c1fc0, 0x4c1fa4}));
  EXPECT_EQ(press('a'), 1);
  EXPECT_EQ(ctx.read32(kEditorTool), 0u);
  EXPECT_EQ(recomp::read_guest_cstr(ctx, kEditorToolTitle), "");
  EXPECT_EQ(fakes["ClearMessageLines"]->count(), 2u);
  EXPECT_EQ(help.size(), 5u);
  // Tool 6 unmarks every cell when chosen, not when switched off.
  EXPECT_EQ(press('f'), 1);
  EXPECT_EQ(fakes["SetClassInAllCells"]->count(), 1u);
  EXPECT_EQ(fakes["SetClassInAllCells"]->last().arg(1), 1u);
  EXPECT_EQ(press('f'), 1);
  EXPECT_EQ(fakes["SetClassInAllCells"]->count(), 1u);
}

TEST_F(Editor, EachPlainCommandKeyRunsItsOwnBody) {
  const auto note = [this](const std::string& line) { log.push_back(line); };
  stand_in(InitMapCells, [=](GuestContext&) { note("InitMapCells"); });
  stand_in(MoveCamera, [=](GuestContext&, int32_t dx, int32_t dy, int32_t dz, uint32_t, uint32_t, uint32_t) {
    note("MoveCamera " + std::to_string(dx) + " " + std::to_string(dy) + " " + std::to_string(dz));
    return 1;
  });
  stand_in(PlayCellObjectSound, [=](GuestContext&, uint32_t x, uint32_t y) {
    note("Sound " + std::to_string(x) + " " + std::to_string(y));
    return 1;
  });
  stand_in(RunUnitSequence, [=](GuestContext&, int32_t a, int32_t b, int32_t x, int32_t y) {
    note("Sequence " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(x) + " " + std::to_string(y));
    return 1;
  });
  stand_in(SetClassInAllCells, [=](GuestContext&, uint32_t cls) { note("Class " + std::to_string(cls)); });
  stand_in(ToggleFileObjects, [=](GuestContext&) { return note("Files"), 1; });
  stand_in(SetMarkedCellsTerrain, [=](GuestContext&, uint32_t t) { note("Terrain " + std::to_string(t)); });
  stand_in(MarkDeploymentCorners, [=](GuestContext&) { return note("Corners"), 1; });
  plant32(kEditorCellX, 5);
  plant32(kEditorCellY, 6);
  plant8(kEditorValue, 9);
  struct Case {
    char key;
    uint8_t body;
    int32_t result;
    std::string call;
  } cases[] = {
      {'m', kEditorNewMap, 1, "InitMapCells"},   {'o', kEditorUp, 1, "MoveCamera 0 0 2000"},
      {'q', kEditorDown, 1, "MoveCamera 0 0 -2000"}, {'r', kSound, 0, "Sound 5 6"},
      {'t', kSequence, 0, "Sequence 0 0 5 6"}, {'v', kUnmarkAll, 0, "Class 1"},
      {'w', kMarkAll, 0, "Class 2"},       {'Y', kFiles, 0, "Files"},
      {'Z', kTerrain, 0, "Terrain 9"},     {'c', kVariants, 0, "Corners"},
  };
  // 'w' is the last command code of the table.
  for (const Case& c : cases) key(c.key, c.body);
  for (const Case& c : cases) {
    EXPECT_EQ(press(static_cast<uint8_t>(c.key)), c.result) << c.key;
    EXPECT_EQ(log, (std::vector<std::string>{c.call})) << c.key;
  }
}

TEST_F(Editor, KeysOutsideTheCommandCodesAreNotTaken) {
  EXPECT_EQ(press(0x78), 0);
  EXPECT_EQ(press(0x80), 0);  // a negative code
  EXPECT_EQ(press('w'), 0);   // the table's plain exit
  EXPECT_EQ(call(GameCommandHandler, 0x20u, kEditorNext, 0u, 0u), 1u);
  plant_dwords(kEditorCodeTable + 4 * kEditorExit, {0x401000});
  EXPECT_FATAL(press('w'), "");
}

TEST_F(Editor, TheEditorValueStaysWithinItsRange) {
  plant32(kEditorTool, 2);
  EXPECT_EQ(press('9'), 0);
  EXPECT_EQ(ctx.read8(kEditorValue), 9u);
  for (int k = 0; k < 3; ++k) press('h');
  EXPECT_EQ(ctx.read8(kEditorValue), 10u);
  for (int k = 0; k < 12; ++k) press('i');
  EXPECT_EQ(ctx.read8(kEditorValue), 0u);
}

TEST_F(Editor, TheSelectedCellsVariantStepsWithinItsBounds) {
  plant32(kEditorTool, 4);
  select_cell();
  struct Case {
    char key;
    uint8_t before, after;
  };
  for (const Case& c : {Case{'k', 4, 4}, Case{'k', 5, 0}, Case{'j', 248, 253}, Case{'j', 249, 249},
                        Case{'h', 253, 254}, Case{'h', 254, 254}, Case{'i', 0, 0}, Case{'i', 1, 0}}) {
    plant8(kEditedCell + kCellMarker, c.before);
    EXPECT_EQ(press(c.key), 0);
    EXPECT_EQ(ctx.read8(kEditedCell + kCellMarker), c.after) << c.key << " " << int(c.before);
  }
  // With marked cells only they change.
  marked = 1;
  plant8(kEditedCell + kCellMarker, 100);
  press('h');
  EXPECT_EQ(ctx.read8(kEditedCell + kCellMarker), 100u);
}

TEST_F(Editor, ThePreviewTurnsAndTheGroundStepsByEachKeysAmount) {
  struct Case {
    char key;
    int32_t turn, ground;
  };
  const Case cases[] = {{'k', -1024, -160}, {'j', 1024, 160}, {'h', -100, 1600}, {'i', 100, -1600}};
  plant32(kEditorPreview, 1);
  plant16(kEditorPreviewAngles + 4, 30000);
  int32_t angle = 30000;
  plant32(kEditorTool, 1);
  for (const Case& c : cases) {
    press(c.key);
    angle += c.turn;
    EXPECT_EQ(ctx.read16(kEditorPreviewAngles + 4), angle) << c.key;
    EXPECT_EQ(fakes["CreateExtraObject"]->last().arg(7), static_cast<uint32_t>(angle)) << c.key;
  }
  stand_in(GetCellObject, [](GuestContext&, uint32_t) { return kGroundObject; });
  select_cell();
  plant32(kGroundObject + 24, 5000);
  int32_t height = 5000;
  plant32(kEditorTool, 5);
  for (const Case& c : cases) {
    press(c.key);
    height += c.ground;
    EXPECT_EQ(ctx.read_i32(kGroundObject + 24), height) << c.key;
  }
}

TEST_F(Editor, PlacingAUnitLeavesTheCellWhenPlaceUnitRefuses) {
  plant32(kEditorTool, 2);
  select_cell();
  plant32(kEditorUnitReady, 1);
  plant32(kEditorCellX, 7);
  plant32(kEditorCellY, 8);
  const uint32_t unit0 = kEditorUnitTable;
  struct Case {
    int32_t result;
    uint8_t slot0_in_use, slot0_x;
    uint16_t cell_after;
  };
  for (const Case& c : {Case{-1, 0, 0, kNoUnitId}, Case{0, 0, 0, kNoUnitId}, Case{0, 1, 3, kNoUnitId},
                        Case{0, 1, 7, 0}, Case{12, 0, 0, 12}}) {
    plant16(kEditedCell + kCellOccupantId, kNoUnitId);
    plant8(unit0 + kUnitInUse, c.slot0_in_use);
    plant8(unit0 + kUnitCellX, c.slot0_x);
    plant8(unit0 + kUnitCellY, 8);
    place_result = c.result;
    EXPECT_EQ(press('g'), 1);
    EXPECT_EQ(ctx.read16(kEditedCell + kCellOccupantId), c.cell_after) << c.result << " " << int(c.slot0_x);
    EXPECT_EQ(ctx.read8(kUnitEditCopy + kUnitCellX), 7u);
    EXPECT_EQ(ctx.read8(kUnitEditCopy + kUnitCellY), 8u);
  }
  // An occupied cell is refused before PlaceUnit.
  plant16(kEditedCell + kCellOccupantId, 3);
  const size_t rebuilds = fakes["RebuildUnitInstances"]->count();
  press('g');
  EXPECT_EQ(fakes["RebuildUnitInstances"]->count(), rebuilds);
  EXPECT_EQ(ctx.read16(kEditedCell + kCellOccupantId), 3u);
}

TEST_F(Editor, TheMouseTurnsMovesOrPicksInsideTheViewEdges) {
  struct Case {
    int32_t x, y;
    bool picks;
  };
  for (const Case& c : {Case{60, 34, true}, Case{580, 374, true}, Case{59, 100, false}, Case{300, 375, false},
                        Case{581, 100, false}}) {
    plant32(kEditorCell, 0);
    move(c.x, c.y);
    EXPECT_EQ(ctx.read32(kEditorCell) == kEditedCell, c.picks) << c.x << " " << c.y;
    if (c.picks) {
      EXPECT_EQ(log[1], "Pick " + std::to_string(c.x - 60) + " " + std::to_string(c.y - 34) + " 50 50 0");
      EXPECT_EQ(ctx.read32(kEditorCellX), 7u);
    }
  }
  plant8(kLeftButton, 1);
  plant8(kRightButton, 1);
  move(100, 100);
  EXPECT_EQ(log, (std::vector<std::string>{"ReadMousePosition", "RotateCameraByMouse"}));
  plant8(kLeftButton, 0);
  move(100, 100);
  EXPECT_EQ(log, (std::vector<std::string>{"ReadMousePosition", "MoveCameraByMouse"}));
}

TEST_F(Editor, PicturesOfTheViewOnlyForTheirTwoKeys) {
  EXPECT_EQ(press('b'), 0);
  EXPECT_EQ(press('n'), 0);
  EXPECT_EQ(press('p'), 0);
  EXPECT_EQ(scales, (std::vector<double>{0.2, 0.5}));
  EXPECT_EQ(fakes["RedrawView"]->count(), 3u);
  EXPECT_EQ(fakes["UnlockScreen"]->count(), 3u);
}

TEST_F(Editor, PaintingAndLeavingTheEditor) {
  constexpr uint32_t kBegin = 0x0b100000, kEnd = 0x0b100100, kDone = 0x0b100200;
  plant32(kBeginPaintSlot, kBegin);
  plant32(kEndPaintSlot, kEnd);
  plant32(kPaintDoneSlot, kDone);
  plant32(kMainWindow, 0x77);
  auto& begin = logged("BeginPaint", kBegin, 0x99).pops(8);
  auto& end = logged("EndPaint", kEnd).pops(8);
  auto& done = logged("PaintDone", kDone).pops(4);
  log.clear();
  EXPECT_EQ(call(GameCommandHandler, 0x0fu, kEditorNext, 0u, 0u), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"BeginPaint", "DrawGameScreen 1", "EndPaint", "PaintDone"}));
  EXPECT_EQ(begin.last().arg(1), 0x77u);
  EXPECT_EQ(end.last().arg(2), begin.last().arg(2));
  EXPECT_EQ(done.last().arg(1), 0x99u);
  EXPECT_EQ(call(GameCommandPaint), 1);
  EXPECT_EQ(begin.count(), 2u);

  plant32(kEditorTool, 4);
  plant32(kGameViewLeft, 0);
  EXPECT_EQ(press('l'), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"ClearExtraObject", "SetGameMode", "SetUpPlayers", "SetCurrentPlayer",
                                           "SetPlayerSlotState", "SetTurnCounter", "LeaveGameScreen",
                                           "EnterGameScreen", "DrawGameScreen 1"}));
  EXPECT_EQ(ctx.read32(kEditorMode), 0u);
  EXPECT_EQ(ctx.read32(kEditorTool), 0u);
  EXPECT_EQ(ctx.read32(kGameViewLeft), 60u);
  EXPECT_EQ(ctx.read32(kTurnScreenState), 1u);
  EXPECT_EQ(ctx.read32(kEditorNext), 0u);
  EXPECT_EQ(fakes["SetGameMode"]->last().arg(1), 3u);

  // The entry before the handler runs into it.
  log.clear();
  EXPECT_EQ(call(GameCommandHandlerEntry, wm::kWmChar, kEditorNext, 's', 0u), 1);
  EXPECT_EQ(ctx.read32(kStatisticsLine), 1u);
}

}  // namespace
}  // namespace game::exe::test
