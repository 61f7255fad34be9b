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

// Address passed to the handler as its second argument; leaving the editor is expected to have put
// 0 into the word there.
constexpr uint32_t kEditorNext = 0x08000000;
// The one map cell of these tests: the GetMapCell replacement returns it for whatever coordinates
// it is given, so tests tell cells apart by the planted 7, 8 and not by address.
constexpr uint32_t kEditedCell = 0x08100000;
constexpr uint32_t kGroundObject = 0x08200000;
// Base of the unit table. The record of unit n lies at n times kUnitRecordSize from here, which is
// how the tests reach units 0 and 5.
constexpr uint32_t kEditorUnitTable = 0x08300000;

// Command bodies by their place in the planted target table.
constexpr uint32_t kTargets[] = {0x41c2db, 0x41c3a4, 0x41c465, 0x41c530, 0x41c5ed, 0x41c6b9, 0x41c78a, 0x41c9b8,
                                 0x41cb0b, 0x41cb85, 0x41c19f, 0x41cbbe, 0x41cced, 0x41ce4f, 0x41cf6b, 0x41c103,
                                 0x41c6a8, 0x41d08a, 0x41d097, 0x41d0ba, 0x41d147, 0x41d166, 0x41d188, 0x41d19b,
                                 0x41d1ae, 0x41d1c0, 0x41d1ce, 0x41d1ec, 0x41d1fa, 0x41d231, 0x41d4e0};
// The values are positions in kTargets, so the two lists must keep the same order and length:
// kTool1 is 0 and selects 0x41c2db, kEditorExit is 30 and selects the last entry, 0x41d4e0. They
// are bytes because the code table holds one byte for each command code.
enum : uint8_t {
  kTool1, kTool2, kTool4, kTool5, kTool6, kEditUnit, kChoose, kRemove, kPlace, kUnmark, kFirstTable, kMinusFive,
  kPlusFive, kPlusOne, kMinusOne, kPicture, kEditorNewMap, kEditorUp, kEditorDown, kEditorLeave, kSound, kSequence, kUnmarkAll, kMarkAll,
  kEditorDigit, kFiles, kTerrain, kVariants, kSaveLoad, kStatistics, kEditorExit
};

// Drives GameCommandHandler through the same tables it uses for real keys: the character gives a
// byte in kEditorCodeBytes, the byte an entry in kEditorCodeTable, and the entry the command body.
// Some bodies then branch again by tool through further tables. The constructor plants these
// tables, one cell with its ground object, and replacements that record their calls in log, help
// and scales.
class Editor : public ScreensTest {
 protected:
  Editor() {
    // All 0x78 codes start out on the plain exit, and the calls of key below then give single
    // characters a command. A key without a command thus does nothing instead of reading an
    // unplanted byte.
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
    // Eight entries for the mouse buttons. The third and the sixth hold 0x41d4e0, the address that
    // kTargets also has for the plain exit.
    plant_dwords(kEditorButtonTable, {0x41d484, 0x41d49f, 0x41d4e0, 0x41d444, 0x41d464, 0x41d4e0, 0x41d4b5, 0x41d4cb});
    plant32(kGameViewLeft, 60);
    plant32(kGameViewTop, 34);
    plant32(kGameViewWidth, 520);
    plant32(kGameViewHeight, 340);
    plant32(kUnitTableBase, kEditorUnitTable);
    plant_cstr(0x4c2034, "Objects");
    plant_cstr(0x4c1dd8, "Unmark");
    plant8(kEngineEmptyText, 0);

    // The character becomes the command code unchanged, cut to one byte. That is why key can plant
    // a command directly at the character's own value.
    stand_in(MapCharToEditCode, [](GuestContext& c, int32_t ch, uint32_t, uint32_t out) {
      c.write8(out, static_cast<uint8_t>(ch));
      return 0;
    });
    // Help lines are recorded by the address of their format and not by their text, so the
    // expected lists need no strings planted for them.
    stand_in(AddMessageLine, [this](GuestContext&, uint32_t format, recomp::VarArgs) { help.push_back(format); });
    // A nonzero result stands for marked cells having been stepped, in which case the selected
    // cell must stay as it is.
    stand_in(StepMarkedCellsByte11, [this](GuestContext&, int32_t) { return marked; });
    stand_in(PickCellAtScreenPoint,
             [this](GuestContext&, int32_t x, int32_t y, int32_t rx, int32_t ry, int32_t flag, uint32_t) {
               log.push_back("Pick " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(rx) + " " +
                             std::to_string(ry) + " " + std::to_string(flag));
               return kGroundObject;
             });
    stand_in(GetMapCell, [](GuestContext&, uint32_t, uint32_t) { return kEditedCell; });
    // Checks the cell and the slot of -1 on every call; the unit number or failure it returns
    // comes from place_result.
    stand_in(PlaceUnit, [this](GuestContext&, uint32_t, uint32_t cell, int32_t slot) {
      EXPECT_EQ(cell, kEditedCell);
      EXPECT_EQ(slot, -1);
      return place_result;
    });
    // Keeps the scale, which is how the picture keys differ, and checks the counter of -1. No file
    // is written.
    stand_in(WriteBmpFile, [this](GuestContext&, uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t,
                                  int32_t counter, double scale) {
      EXPECT_EQ(counter, -1);
      scales.push_back(scale);
      return 1;
    });
    // Keeps the frame drawing out of these tests; the log shows when a frame was asked for and
    // whether it was a full one.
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
    // The cell starts at 7, 8 without a unit on it, and bytes 68 and 69 of the ground object name
    // the same cell. A pick therefore leads back to the cell that GetMapCell returns.
    plant8(kEditedCell + kCellGridX, 7);
    plant8(kEditedCell + kCellGridY, 8);
    plant16(kEditedCell + kCellOccupantId, kNoUnitId);
    plant8(kGroundObject + 68, 7);
    plant8(kGroundObject + 69, 8);
    plant32(kEditorMode, 1);
  }
  // The cast keeps a character above 0x7f from turning into a negative offset where char is
  // signed.
  void key(char c, uint8_t body) { plant8(kEditorCodeBytes + static_cast<uint8_t>(c), body); }
  // Sends one character message and returns the handler's answer. The log is cleared first, so it
  // describes this key alone, while help and the counts in the fakes go on growing over several
  // keys.
  int32_t press(uint32_t ch) {
    log.clear();
    return call(GameCommandHandler, wm::kWmChar, kEditorNext, ch, 0u);
  }
  // Plants the mouse position before sending the message, because the coordinates are read from
  // these words and the message's own arguments are 0.
  int32_t move(int32_t x, int32_t y) {
    log.clear();
    plant32(kMouseX, static_cast<uint32_t>(x));
    plant32(kMouseY, static_cast<uint32_t>(y));
    return call(GameCommandHandler, wm::kWmMouseMove, kEditorNext, 0u, 0u);
  }
  bool called(const std::string& name) const { return std::find(log.begin(), log.end(), name) != log.end(); }
  // Sets the cell and the pick together, since placing a unit needs both.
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
  // Both presses clear the message lines, but the second adds no help, so the list stays at five
  // entries.
  EXPECT_EQ(fakes["ClearMessageLines"]->count(), 2u);
  EXPECT_EQ(help.size(), 5u);
  // Tool 6 unmarks every cell when chosen, not when switched off.
  EXPECT_EQ(press('f'), 1);
  EXPECT_EQ(fakes["SetClassInAllCells"]->count(), 1u);
  EXPECT_EQ(fakes["SetClassInAllCells"]->last().arg(1), 1u);
  EXPECT_EQ(press('f'), 1);
  EXPECT_EQ(fakes["SetClassInAllCells"]->count(), 1u);
}

TEST_F(Editor, EachToolKeyGivesItsToolTitleAndHelp) {
  const char* titles[] = {"Objects", "Units", "Variants", "Cells", "Unmark"};
  const uint32_t title_at[] = {0x4c2034, 0x4c1f98, 0x4c1f18, 0x4c1e6c, 0x4c1dd8};
  for (size_t k = 0; k < 5; ++k) plant_cstr(title_at[k], titles[k]);
  struct Case {
    char key;
    uint32_t tool;
    const char* title;
    std::vector<uint32_t> help;
    uint32_t preview_after;
  } cases[] = {
      {'a', 1, "Objects", {0x4c201c, 0x4c2004, 0x4c1fe8, 0x4c1fc0, 0x4c1fa4}, 0},
      {'u', 2, "Units", {0x4c1f74, 0x4c1f54, 0x4c1f40, 0x4c1f2c}, 0},
      {'d', 4, "Variants", {0x4c1efc, 0x4c1ee0, 0x4c1ec4, 0x4c1ea4, 0x4c1e84}, 3},
      {'e', 5, "Cells", {0x4c1e4c, 0x4c1e2c, 0x4c1e0c, 0x4c1dec}, 3},
      {'f', 6, "Unmark", {0x4c1dbc, 0x4c1da0, 0x4c1d8c}, 3},
  };
  for (const Case& c : cases) {
    // Starts without a tool, so that the key selects its tool instead of switching an active one
    // off. The preview word starts at 3 to show whether the tool clears it or leaves it alone.
    plant32(kEditorTool, 0);
    plant32(kEditorPreview, 3);
    help.clear();
    EXPECT_EQ(press(static_cast<uint8_t>(c.key)), 1) << c.key;
    EXPECT_EQ(ctx.read32(kEditorTool), c.tool) << c.key;
    EXPECT_EQ(recomp::read_guest_cstr(ctx, kEditorToolTitle), c.title) << c.key;
    EXPECT_EQ(help, c.help) << c.key;
    EXPECT_EQ(ctx.read32(kEditorPreview), c.preview_after) << c.key << ": only the object and unit tools drop it";
  }
}

// The choosing key by tool, each through its dialog: the object chooser,
// the unit editor, the variant list.
class EditorDialogs : public Editor {
 protected:
  // Invented address for the dialog function. The editor calls through kDialogBoxParamASlot, so
  // planting the address there sends its dialogs to the fake.
  static constexpr uint32_t kDialogFn = 0x0b200000;
  EditorDialogs() {
    key('C', kChoose);
    key('R', kRemove);
    plant32(kDialogBoxParamASlot, kDialogFn);
    // DialogBoxParamA takes five 4-byte arguments and removes them itself, hence the 20 bytes. On
    // entry the return address is at esp and the instance at esp + 4, so the template is found at
    // esp + 8.
    fake(kDialogFn).pops(20).does([this](GuestContext& c) {
      const uint32_t name = c.read32(c.esp + 8);
      dialogs.push_back(name);
      preview_during.push_back(c.read32(kEditorPreview));
      // The fake plays the user's part by writing what the dialog would leave behind: for 127 the
      // choice flag and a model name, for 112 the name, type and facing of the edited unit. Other
      // dialogs just give dialog_result.
      if (name == 127) {
        plant32(kChooserFlag, chooser_flag);
        plant_cstr(kChooserName, "tree.3do");
      } else if (name == 112) {
        plant8(kUnitEditCopy + kUnitName, unit_named ? 'T' : 0);
        plant8(kUnitEditCopy + kUnitTypeIndex, unit_type);
        plant8(kUnitEditCopy + kUnitFacing, 3);
      }
      c.eax = static_cast<uint32_t>(dialog_result);
    });
    // Facing 3 becomes 1536, the angle expected for the unit model in the tests.
    stand_in(DirectionToAngle, [](GuestContext&, uint32_t d) { return static_cast<int32_t>(512 * d); });
    stand_in(CycleMarkedCellsVariant, [this](GuestContext&, int32_t v) { log.push_back("Cycle " + std::to_string(v)); });
    stand_in(InitUnitEditCopy, [this](GuestContext&) { log.push_back("InitUnitEditCopy"); });
  }
  std::vector<uint32_t> dialogs, preview_during;
  uint32_t chooser_flag = 1, unit_type = 2;
  bool unit_named = true;
  int32_t dialog_result = 1;
};

TEST_F(EditorDialogs, TheObjectChooserShowsThePreviewUnlessItFails) {
  plant32(kEditorTool, 1);
  plant32(kEditorPreview, 1);
  // An old angle that a newly chosen object must not inherit; it is expected to be 0 afterwards.
  plant16(kEditorPreviewAngles + 4, 700);
  EXPECT_EQ(press('C'), 1);
  EXPECT_EQ(dialogs, (std::vector<uint32_t>{127}));
  EXPECT_EQ(preview_during, (std::vector<uint32_t>{0})) << "no preview while choosing";
  EXPECT_EQ(ctx.read32(kEditorPreview), 1u);
  EXPECT_EQ(recomp::read_guest_cstr(ctx, kEditorPreviewName), "tree.3do");
  EXPECT_EQ(ctx.read16(kEditorPreviewAngles + 4), 0u);
  EXPECT_EQ(fakes["CreateExtraObject"]->last().arg(1), kEditorPreviewName);
  // Nothing chosen: no preview made.
  chooser_flag = 0;
  // The chooser has already filled in a name here, so the unchanged count shows that the flag
  // decides and not the name.
  const size_t made = fakes["CreateExtraObject"]->count();
  EXPECT_EQ(press('C'), 1);
  EXPECT_EQ(ctx.read32(kEditorPreview), 0u);
  EXPECT_EQ(fakes["CreateExtraObject"]->count(), made);
  // A model the engine cannot make: no name, no preview.
  chooser_flag = 1;
  fakes["CreateExtraObject"]->returns(0);
  EXPECT_EQ(press('C'), 1);
  EXPECT_EQ(ctx.read32(kEditorPreview), 0u);
  EXPECT_EQ(ctx.read8(kEditorPreviewName), 0u);
}

TEST_F(EditorDialogs, TheUnitEditorPreparesAUnitWithItsTypesModel) {
  plant32(kEditorTool, 2);
  plant_cstr(unit_type_record(2) + kTypeModelName, "tank.3do");
  plant_cstr(unit_type_record(kUnitTypeCount - 1) + kTypeModelName, "last.3do");
  // This name sits one record past the last type. A type equal to kUnitTypeCount must yield an
  // empty model name and not this one, although the unit still counts as ready.
  plant_cstr(unit_type_record(kUnitTypeCount) + kTypeModelName, "beyond.3do");
  struct Case {
    bool named;
    uint32_t type;
    uint32_t ready;
    std::string model;
  } cases[] = {{true, 2, 1, "tank.3do"},
               {true, kUnitTypeCount - 1, 1, "last.3do"},
               {true, kUnitTypeCount, 1, ""},
               {false, 2, 0, "old.3do"}};
  for (const Case& c : cases) {
    unit_named = c.named;
    unit_type = c.type;
    plant_cstr(kEditorUnitModel, "old.3do");
    // 5 is neither result, so both the 1 for a named unit and the 0 for an unnamed one are seen to
    // be written.
    plant32(kEditorUnitReady, 5);
    const size_t made = fakes["CreateExtraObject"]->count();
    EXPECT_EQ(press('C'), 1);
    EXPECT_EQ(ctx.read32(kEditorUnitReady), c.ready) << c.type;
    EXPECT_EQ(recomp::read_guest_cstr(ctx, kEditorUnitModel), c.model) << c.type;
    // The old model goes first and the edit copy is set up after it, before the dialog opens.
    EXPECT_EQ(log.front(), "ClearExtraObject");
    EXPECT_EQ(log[1], "InitUnitEditCopy");
    if (c.named) {
      ASSERT_EQ(fakes["CreateExtraObject"]->count(), made + 1);
      EXPECT_EQ(fakes["CreateExtraObject"]->last().arg(1), kEditorUnitModel);
      EXPECT_EQ(fakes["CreateExtraObject"]->last().arg(7), 1536u) << "the facing's angle";
      EXPECT_EQ(ctx.read16(kEditorUnitAngles + 4), 1536u);
    } else {
      EXPECT_EQ(fakes["CreateExtraObject"]->count(), made);
    }
  }
  EXPECT_EQ(dialogs, (std::vector<uint32_t>(4, 112)));
}

TEST_F(EditorDialogs, TheVariantListCyclesTheMarkedCellsUnlessCancelled) {
  plant32(kEditorTool, 4);
  dialog_result = 3;
  EXPECT_EQ(press('C'), 1);
  dialog_result = -1;
  EXPECT_EQ(press('C'), 1);
  dialog_result = 0;
  EXPECT_EQ(press('C'), 1);
  EXPECT_EQ(dialogs, (std::vector<uint32_t>{138, 138, 138}));
  // The log holds just the last press, the one with result 0. That is the first variant and a
  // valid choice, unlike the -1 before it.
  EXPECT_EQ(log, (std::vector<std::string>{"Cycle 0"}));
  plant32(kEditorTool, 5);
  EXPECT_EQ(press('C'), 1);
  EXPECT_EQ(dialogs.size(), 3u) << "no dialog for the other tools";
}

TEST_F(EditorDialogs, TheEditKeyEditsTheSelectedUnitOrDropsThePreview) {
  key('E', kEditUnit);
  plant32(kEditorTool, 1);
  plant32(kEditorPreview, 1);
  EXPECT_EQ(press('E'), 1);
  EXPECT_EQ(ctx.read32(kEditorPreview), 0u);
  EXPECT_TRUE(called("ClearExtraObject"));

  // The unit tool: the selected cell's unit goes through the editor and back.
  const uint32_t unit = kEditorUnitTable + 5 * kUnitRecordSize;
  // Unit 5 is the one number with a record; others give 0, as for a unit that does not exist.
  stand_in(GetUnit, [unit](GuestContext&, uint32_t id) { return id == 5 ? unit : 0u; });
  plant32(kEditorTool, 2);
  select_cell();
  plant16(kEditedCell + kCellOccupantId, 5);
  plant8(unit + kUnitOwner, 3);
  // A wrong owner is left in the edit copy. The fake dialog does not touch the owner, so the 3
  // found in the record afterwards shows that the record was copied over this value before being
  // edited and written back.
  plant8(kUnitEditCopy + kUnitOwner, 0xee);
  EXPECT_EQ(press('E'), 1);
  EXPECT_EQ(dialogs, std::vector<uint32_t>{112});
  EXPECT_EQ(ctx.read8(unit + kUnitName), 'T');
  EXPECT_EQ(ctx.read8(unit + kUnitTypeIndex), 2);
  EXPECT_EQ(ctx.read8(unit + kUnitOwner), 3) << "the record is copied in before the dialog";
  EXPECT_TRUE(called("RebuildUnitInstances"));

  // A free cell, a unit without a record, no selected cell: no dialog.
  dialogs.clear();
  plant16(kEditedCell + kCellOccupantId, kNoUnitId);
  // A free cell and a missing selection still count as a key taken and return 1, while a unit
  // number without a record returns 0.
  EXPECT_EQ(press('E'), 1);
  plant16(kEditedCell + kCellOccupantId, 6);
  EXPECT_EQ(press('E'), 0);
  plant32(kEditorCell, 0);
  EXPECT_EQ(press('E'), 1);
  EXPECT_TRUE(dialogs.empty());
}

TEST_F(EditorDialogs, RemovingAnObjectOrAUnitUnderTheMouse) {
  std::vector<std::string> removed;
  int32_t object_index = 42;
  uint32_t picked_object = 0x08400000;
  // The replacement writes the object's index through the last argument only when it finds
  // something, so a caller has to look at the result before using the index.
  stand_in(PickSceneObjectAtScreenPoint, [&](GuestContext& c, int32_t x, int32_t y, int32_t rx, int32_t ry,
                                             uint32_t out) {
    removed.push_back("pick object " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(rx) + " " +
                      std::to_string(ry));
    if (picked_object != 0) c.write32(out, static_cast<uint32_t>(object_index));
    return picked_object;
  });
  stand_in(UpdateCellHeight, [&](GuestContext&, uint32_t object, uint32_t a, uint32_t b, uint32_t d) {
    removed.push_back("height " + std::to_string(object) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                      std::to_string(d));
    return 1;
  });
  stand_in(RemoveSceneObject, [&](GuestContext&, int32_t n) {
    removed.push_back("remove object " + std::to_string(n));
    return 1;
  });
  stand_in(SetExtraMessageLine, [&](GuestContext&, uint32_t format, recomp::VarArgs v) {
    EXPECT_EQ(format, kRemovedUnitFormat);
    removed.push_back("message " + std::to_string(v.next32()));
  });
  stand_in(RemoveUnit, [&](GuestContext&, uint32_t x, uint32_t y) {
    removed.push_back("remove unit " + std::to_string(x) + "," + std::to_string(y));
    return 1;
  });
  stand_in(GetUnit, [](GuestContext&, uint32_t id) { return id == 5 ? kEditorUnitTable + 5 * kUnitRecordSize : 0u; });
  plant32(kMouseX, 100);
  plant32(kMouseY, 50);
  // The neighbouring bytes hold 8 and 10, so a message showing 9 proves that exactly this byte was
  // read.
  plant8(kEditorUnitTable + 5 * kUnitRecordSize + kUnitInstance, 9);
  plant8(kEditorUnitTable + 5 * kUnitRecordSize + kUnitInstance - 1, 8);
  plant8(kEditorUnitTable + 5 * kUnitRecordSize + kUnitInstance + 1, 10);

  plant32(kEditorTool, 1);
  EXPECT_EQ(press('R'), 1);
  // The mouse at 100, 50 less the view's corner at 60, 34 gives the point 40, 16. The height is
  // updated before the object is removed, while the object can still be referred to.
  EXPECT_EQ(removed, (std::vector<std::string>{"pick object 40,16 40 40", "height " + std::to_string(picked_object) +
                                                                             " 1 0 0",
                                               "remove object 42"}));
  removed.clear();
  picked_object = 0;
  EXPECT_EQ(press('R'), 1);
  // With nothing under the mouse the height update still runs, with object 0, but there is no
  // index and no removal.
  EXPECT_EQ(removed, (std::vector<std::string>{"pick object 40,16 40 40", "height 0 1 0 0"}));

  // The unit tool: the unit on the picked cell goes, and the cell is free.
  removed.clear();
  plant32(kEditorTool, 2);
  plant16(kEditedCell + kCellOccupantId, 5);
  EXPECT_EQ(press('R'), 1);
  // The message takes its number from the unit's record, so it comes before the removal, and the
  // cell is marked free as well.
  EXPECT_EQ(removed, (std::vector<std::string>{"message 9", "remove unit 7,8"}));
  EXPECT_EQ(ctx.read16(kEditedCell + kCellOccupantId), kNoUnitId);
  EXPECT_EQ(log.front(), "Pick 40 16 50 50 0");
  // A free cell, a unit without a record: nothing removed.
  removed.clear();
  // The previous press freed the cell, so this one finds no unit. Number 6 after it has no record:
  // the key returns 0 and the cell keeps its number.
  EXPECT_EQ(press('R'), 1);
  plant16(kEditedCell + kCellOccupantId, 6);
  EXPECT_EQ(press('R'), 0);
  EXPECT_EQ(ctx.read16(kEditedCell + kCellOccupantId), 6u);
  EXPECT_TRUE(removed.empty());
  // Other tools remove nothing.
  plant16(kEditedCell + kCellOccupantId, 5);
  plant32(kEditorTool, 4);
  EXPECT_EQ(press('R'), 1);
  EXPECT_TRUE(removed.empty());
  EXPECT_TRUE(log.empty());
}

TEST_F(Editor, EachPlainCommandKeyRunsItsOwnBody) {
  // Captured by value in the replacements below, so each holds its own copy of this small
  // function, which appends to the fixture's log.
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
  // The comma operator logs first and then returns 1, as the note itself has no value.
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
    // Comparing the whole log shows that the key ran its own command and caused no other logged
    // call.
    EXPECT_EQ(log, (std::vector<std::string>{c.call})) << c.key;
  }
}

TEST_F(Editor, KeysOutsideTheCommandCodesAreNotTaken) {
  // The table covers codes 0 to 0x77, so 0x78 is the first one past it, and 'w' is 0x77, the last
  // one inside. A byte of 0x80 is negative when read as signed and must not be used as an index.
  EXPECT_EQ(press(0x78), 0);
  EXPECT_EQ(press(0x80), 0);  // a negative code
  EXPECT_EQ(press('w'), 0);   // the table's plain exit
  EXPECT_EQ(call(GameCommandHandler, 0x20u, kEditorNext, 0u, 0u), 1u);
  // An address that does not belong to the handler must end in a fatal error and not be quietly
  // ignored.
  plant_dwords(kEditorCodeTable + 4 * kEditorExit, {0x401000});
  EXPECT_FATAL(press('w'), "");
}

TEST_F(Editor, TheEditorValueStaysWithinItsRange) {
  plant32(kEditorTool, 2);
  EXPECT_EQ(press('9'), 0);
  EXPECT_EQ(ctx.read8(kEditorValue), 9u);
  // From 9 the first step reaches 10 and the other two change nothing. Twelve steps down from 10
  // likewise stop at 0 instead of wrapping the byte to 255.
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
  // A step that does not fit is left out, not shortened: 4 less 5 stays 4 and 249 plus 5 stays
  // 249. Five-steps end at 253 or below, while single steps go on to 254.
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
  // The single steps turn the preview and move the ground in opposite senses: 'h' turns by -100
  // but raises by 1600. With 'k' and 'j' both amounts have the same sign.
  const Case cases[] = {{'k', -1024, -160}, {'j', 1024, 160}, {'h', -100, 1600}, {'i', 100, -1600}};
  plant32(kEditorPreview, 1);
  plant16(kEditorPreviewAngles + 4, 30000);
  int32_t angle = 30000;
  plant32(kEditorTool, 1);
  for (const Case& c : cases) {
    press(c.key);
    // The total carries over from key to key: 28976, 30000, 29900 and 30000, so it stays within a
    // signed 16-bit angle.
    angle += c.turn;
    EXPECT_EQ(ctx.read16(kEditorPreviewAngles + 4), angle) << c.key;
    EXPECT_EQ(fakes["CreateExtraObject"]->last().arg(7), static_cast<uint32_t>(angle)) << c.key;
  }
  stand_in(GetCellObject, [](GuestContext&, uint32_t) { return kGroundObject; });
  select_cell();
  // The ground height is the word at offset 24 of the cell's object. It runs through 4840, 5000,
  // 6600 and back to 5000.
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
  // A result of 0 can mean unit 0 or a refusal. It counts as a unit only if slot 0 is in use and
  // stands on this very cell: x 3 leaves the cell free, x 7 puts unit 0 on it. The results -1 and
  // 12 need no such check.
  for (const Case& c : {Case{-1, 0, 0, kNoUnitId}, Case{0, 0, 0, kNoUnitId}, Case{0, 1, 3, kNoUnitId},
                        Case{0, 1, 7, 0}, Case{12, 0, 0, 12}}) {
    plant16(kEditedCell + kCellOccupantId, kNoUnitId);
    plant8(unit0 + kUnitInUse, c.slot0_in_use);
    plant8(unit0 + kUnitCellX, c.slot0_x);
    plant8(unit0 + kUnitCellY, 8);
    place_result = c.result;
    EXPECT_EQ(press('g'), 1);
    EXPECT_EQ(ctx.read16(kEditedCell + kCellOccupantId), c.cell_after) << c.result << " " << int(c.slot0_x);
    // The edit copy receives the cell's coordinates even when PlaceUnit refuses.
    EXPECT_EQ(ctx.read8(kUnitEditCopy + kUnitCellX), 7u);
    EXPECT_EQ(ctx.read8(kUnitEditCopy + kUnitCellY), 8u);
  }
  // Without a prepared unit, a pick under the mouse or a selected cell (the
  // pick's cell off the map) nothing is placed.
  for (int k = 0; k < 3; ++k) {
    plant16(kEditedCell + kCellOccupantId, kNoUnitId);
    plant32(kEditorUnitReady, k == 0 ? 0 : 1);
    plant32(kEditorPick, k == 1 ? 0 : kGroundObject);
    plant32(kEditorCell, k == 2 ? 0 : kEditedCell);
    plant16(kCellOccupantId, kNoUnitId);  // what a null cell's unit id would read
    place_result = 12;
    const size_t rebuilds = fakes["RebuildUnitInstances"]->count();
    EXPECT_EQ(press('g'), 1);
    EXPECT_EQ(fakes["RebuildUnitInstances"]->count(), rebuilds) << k;
    EXPECT_EQ(ctx.read16(kEditedCell + kCellOccupantId), kNoUnitId) << k;
  }
  select_cell();
  plant32(kEditorUnitReady, 1);
  // An occupied cell is refused before PlaceUnit.
  plant16(kEditedCell + kCellOccupantId, 3);
  const size_t rebuilds = fakes["RebuildUnitInstances"]->count();
  // RebuildUnitInstances follows a placement, so its unchanged count shows that the key stopped
  // before that.
  press('g');
  EXPECT_EQ(fakes["RebuildUnitInstances"]->count(), rebuilds);
  EXPECT_EQ(ctx.read16(kEditedCell + kCellOccupantId), 3u);
}

TEST_F(Editor, TheFirstTableByTool) {
  select_cell();
  plant8(kEditorValue, 6);
  struct Case {
    uint32_t tool;
    // Tools 3 and 5 share the table entry 0x41c1b5 and set the terrain from the editor value;
    // tools 4 and 6 share 0x41c1d7 and set the class to 2. Tools 0 and 7 lie outside the six
    // entries and change neither byte.
    uint8_t terrain, cls;
  } cases[] = {{3, 6, 9}, {4, 9, 2}, {5, 6, 9}, {6, 9, 2}, {7, 9, 9}, {0, 9, 9}};
  for (const Case& c : cases) {
    plant32(kEditorTool, c.tool);
    plant8(kEditedCell + kCellTerrainIndex, 9);
    plant8(kEditedCell + kCellClass, 9);
    EXPECT_EQ(press('g'), 1) << c.tool;
    EXPECT_EQ(ctx.read8(kEditedCell + kCellTerrainIndex), c.terrain) << c.tool;
    EXPECT_EQ(ctx.read8(kEditedCell + kCellClass), c.cls) << c.tool;
  }
}

TEST_F(Editor, TheUnitToolTurnsTheSelectedUnitByEitherTable) {
  plant32(kEditorTool, 2);
  select_cell();
  plant16(kEditedCell + kCellOccupantId, 5);
  const uint32_t unit = kEditorUnitTable + 5 * kUnitRecordSize;
  plant8(unit + kUnitInUse, 1);
  plant8(unit + kUnitFacing, 3);
  stand_in(GetUnit, [=](GuestContext&, uint32_t id) { return id == 5 ? unit : 0u; });
  // The different offsets show which table a key used: facing 3 becomes 13 through MapDirectionA
  // for 'j' and 23 through MapDirectionB for 'k'.
  stand_in(MapDirectionA, [](GuestContext&, uint32_t d) { return d + 10; });
  stand_in(MapDirectionB, [](GuestContext&, uint32_t d) { return d + 20; });
  Fake& facing = fake(SetUnitFacing.address).returns(1);
  EXPECT_EQ(press('j'), 0);
  ASSERT_EQ(facing.count(), 1u);
  // The first two arguments are the cell's coordinates 7, 8, followed by the new facing.
  EXPECT_EQ((std::vector<uint32_t>{facing.last().arg(1), facing.last().arg(2), facing.last().arg(3),
                                   facing.last().arg(4)}),
            (std::vector<uint32_t>{7, 8, 13, 1}));
  EXPECT_EQ(press('k'), 0);
  ASSERT_EQ(facing.count(), 2u);
  EXPECT_EQ(facing.last().arg(3), 23u);
  // No unit on the cell: nothing turns.
  plant16(kEditedCell + kCellOccupantId, kNoUnitId);
  press('j');
  EXPECT_EQ(facing.count(), 2u);
}

TEST_F(Editor, AKeyLeadingOutsideTheHandlerStops) {
  // Both ends are excluded: a jump to the handler's own start would enter it again, and the code
  // table is data. One byte past the start lies inside the range and the key is simply not taken.
  for (uint32_t target : {GameCommandHandler.address, kEditorCodeTable}) {
    plant_dwords(kEditorCodeTable + 4 * kEditorExit, {target});
    EXPECT_FATAL(press('w'), "") << std::hex << target;
  }
  plant_dwords(kEditorCodeTable + 4 * kEditorExit, {GameCommandHandler.address + 1});
  EXPECT_EQ(press('w'), 0);
}

TEST_F(Editor, APreparedUnitFollowsTheMouseOnlyWithTheUnitTool) {
  // The unit's model is put at the position of the ground object under the mouse, read from
  // offsets 16, 20 and 24.
  plant32(kGroundObject + 16, 1000);
  plant32(kGroundObject + 20, 2000);
  plant32(kGroundObject + 24, 300);
  plant8(kUnitEditCopy + kUnitFacing, 3);
  stand_in(DirectionToAngle, [](GuestContext&, uint32_t d) { return static_cast<int32_t>(512 * d); });
  plant32(kEditorUnitReady, 1);
  plant32(kEditorPreview, 0);
  Fake& made = *fakes["CreateExtraObject"];
  plant32(kEditorTool, 1);
  move(100, 100);
  EXPECT_EQ(made.count(), 0u) << "the object tool shows no unit";
  plant32(kEditorTool, 2);
  // The mouse has not moved since the last call; the changed tool alone makes the model appear.
  move(100, 100);
  ASSERT_EQ(made.count(), 1u);
  EXPECT_EQ((std::vector<uint32_t>{made.last().arg(1), made.last().arg(2), made.last().arg(3), made.last().arg(4),
                                   made.last().arg(7)}),
            (std::vector<uint32_t>{kEditorUnitModel, 1000, 2000, 300, 1536}));
  EXPECT_EQ(ctx.read32(kEditorUnitPos + 4), 2000u);
  plant32(kEditorUnitReady, 0);
  move(100, 100);
  EXPECT_EQ(made.count(), 1u) << "no unit prepared";
}

TEST_F(Editor, TheMouseTurnsMovesOrPicksInsideTheViewEdges) {
  struct Case {
    int32_t x, y;
    bool picks;
  };
  // The view's edges belong to it: 60 and 60 + 520 = 580 across, 34 and 34 + 340 = 374 down still
  // pick, and one pixel further does not.
  for (const Case& c : {Case{60, 34, true}, Case{580, 374, true}, Case{59, 100, false}, Case{300, 375, false},
                        Case{581, 100, false}}) {
    plant32(kEditorCell, 0);
    move(c.x, c.y);
    EXPECT_EQ(ctx.read32(kEditorCell) == kEditedCell, c.picks) << c.x << " " << c.y;
    if (c.picks) {
      // Entry 0 of the log is the reading of the mouse, so the pick is entry 1. Its point is
      // relative to the view's corner.
      EXPECT_EQ(log[1], "Pick " + std::to_string(c.x - 60) + " " + std::to_string(c.y - 34) + " 50 50 0");
      EXPECT_EQ(ctx.read32(kEditorCellX), 7u);
    }
  }
  // With both buttons down the camera turns, with the right one alone it moves. Neither case picks
  // a cell.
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
  // 'p' is planted on the same command body but has no scale: the view is redrawn and the screen
  // unlocked a third time, yet no picture is written.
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
  // BeginPaint and EndPaint take two 4-byte arguments and the last function one, so they remove 8,
  // 8 and 4 bytes. The 0x99 returned here is what the last call must receive.
  auto& begin = logged("BeginPaint", kBegin, 0x99).pops(8);
  auto& end = logged("EndPaint", kEnd).pops(8);
  auto& done = logged("PaintDone", kDone).pops(4);
  log.clear();
  EXPECT_EQ(call(GameCommandHandler, 0x0fu, kEditorNext, 0u, 0u), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"BeginPaint", "DrawGameScreen 1", "EndPaint", "PaintDone"}));
  EXPECT_EQ(begin.last().arg(1), 0x77u);
  // EndPaint has to get the same paint structure that BeginPaint filled in.
  EXPECT_EQ(end.last().arg(2), begin.last().arg(2));
  EXPECT_EQ(done.last().arg(1), 0x99u);
  EXPECT_EQ(call(GameCommandPaint), 1);
  EXPECT_EQ(begin.count(), 2u);

  plant32(kEditorTool, 4);
  // A left edge of 0 would stay if the editor did not restore the view on leaving; 60 is expected
  // below.
  plant32(kGameViewLeft, 0);
  EXPECT_EQ(press('l'), 1);
  // The model is cleared and the game mode, players and turn are set before the game screen is
  // left and entered again, since entering builds on them. The full frame comes last.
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
  // Takes the same arguments as the handler and gives the same result: 's' switches the statistics
  // line on.
  EXPECT_EQ(call(GameCommandHandlerEntry, wm::kWmChar, kEditorNext, 's', 0u), 1);
  EXPECT_EQ(ctx.read32(kStatisticsLine), 1u);
}

}  // namespace
}  // namespace game::exe::test
