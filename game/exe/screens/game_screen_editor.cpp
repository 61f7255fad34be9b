// The in-game screen's developer-mode editor: keys choose a tool and give
// commands on the map, its cells, scene objects and units; the mouse turns
// and moves the camera and picks the cell to work on.
#include <array>
#include <optional>

#include "exe/actions/actions.h"
#include "exe/common/guest_text.h"
#include "exe/common/shared_texts.h"
#include "exe/common/window_messages.h"
#include "exe/dialogs/dialogs.h"
#include "exe/display/display.h"
#include "exe/display/message_lines.h"
#include "exe/display/mouse.h"
#include "exe/display/picture_writer.h"
#include "exe/engine_binding/camera.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/rules/unit_rules.h"
#include "exe/saves/setup_dialogs.h"
#include "exe/scenes/scene_tables.h"
#include "exe/screens/game_screen_internal.h"
#include "exe/screens/ingame_controls.h"
#include "exe/screens/screens.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/shell/process.h"
#include "exe/shell/window_helpers.h"
#include "exe/shell/window_state.h"
#include "exe/turns/turns.h"
#include "exe/units/units.h"

namespace game::exe {

using namespace screens_detail;

namespace {

using texts::kEmptyText;

using DialogBoxParamAFn = int32_t(uint32_t instance, uint32_t name, uint32_t parent, uint32_t proc, uint32_t param);
using PaintFn = uint32_t(uint32_t window, uint32_t paint);
using DcFn = uint32_t(uint32_t dc);

// The size of a Win32 PAINTSTRUCT in a 32-bit process; paint() reserves this many bytes in guest
// memory for BeginPaint to fill.
constexpr uint32_t kPaintStructSize = 64;
// Codes 0 to 0x77 index the byte table kEditorCodeBytes; command() turns away anything outside
// that range before it reads the table.
constexpr int32_t kLastCommandCode = 0x77;
constexpr uint32_t kHandlerEnd = kEditorCodeTable;  // the code table follows the handler
constexpr uint32_t kUnitEditTemplate = 112;
constexpr uint32_t kSaveLoadTemplate = 120;
constexpr uint32_t kObjectChooserTemplate = 127;
constexpr uint32_t kUnitListTemplate = 138;

// DialogBoxParamA is modal: it returns only when the box closes, so callers can read what the
// dialog left in guest memory straight afterwards. The result is the box's closing value, or -1
// when it could not be opened.
int32_t dialog(GuestContext& ctx, uint32_t name, uint32_t proc) {
  return call_guest<Stdcall, DialogBoxParamAFn>(ctx, ctx.read32(kDialogBoxParamASlot), ctx.read32(kAppInstance), name,
                                                ctx.read32(kMainWindow), proc, 0u);
}

// 0 means no tool. The dispatchers subtract 1 from this number to index their jump tables, so
// their first entry belongs to tool 1.
int32_t tool(GuestContext& ctx) { return word(ctx, kEditorTool); }
// Guest address of the cell record mouse_move last picked. It outlives later picks that hit
// nothing, so a nonzero value does not mean the mouse is over that cell now.
uint32_t selected_cell(GuestContext& ctx) { return ctx.read32(kEditorCell); }

// The titles are the game's own texts and fit the 68-byte title.
void set_title(GuestContext& ctx, uint32_t source) {
  copy_guest_text(ctx, kEditorToolTitle, source, kEditorToolTitleSize);
}

// `pos` addresses three consecutive 32-bit words and `angles` at least two 16-bit ones. The third
// angle is passed separately because the unit preview derives it from the unit's facing, while the
// object preview reads it from its own angle words.
void show_extra(GuestContext& ctx, uint32_t name, uint32_t pos, uint32_t angles, uint32_t third_angle) {
  CreateExtraObject(ctx, name, ctx.read_i32(pos), ctx.read_i32(pos + 4), ctx.read_i32(pos + 8), ctx.read16(angles),
                    ctx.read16(angles + 2), third_angle);
}

void show_preview(GuestContext& ctx) {
  show_extra(ctx, kEditorPreviewName, kEditorPreviewPos, kEditorPreviewAngles, ctx.read16(kEditorPreviewAngles + 4));
}

// Reads the same name, position and angle words as show_preview, so the object is added where and
// how the preview was last shown.
void add_preview_object(GuestContext& ctx) {
  AddSceneObject(ctx, kEditorPreviewName, ctx.read_i32(kEditorPreviewPos), ctx.read_i32(kEditorPreviewPos + 4),
                 ctx.read_i32(kEditorPreviewPos + 8), ctx.read16(kEditorPreviewAngles),
                 ctx.read16(kEditorPreviewAngles + 2), ctx.read16(kEditorPreviewAngles + 4));
}

// The record of the unit standing on `cell`: 0 when the cell holds none,
// nothing when it names a unit without a record.
std::optional<uint32_t> occupant(GuestContext& ctx, uint32_t cell) {
  const uint16_t id = ctx.read16(cell + kCellOccupantId);
  if (id == kNoUnitId) return 0u;
  const uint32_t unit = GetUnit(ctx, id);
  if (unit == 0) {
    debug_log(ctx, "GameCommandHandler: no unit record");
    return std::nullopt;
  }
  return unit;
}

// ---- tool keys ----

struct ToolKey {
  // Address inside the guest handler that the code table yields for this key; command() compares
  // against it. The title and help values are guest addresses of texts.
  uint32_t entry;
  int32_t tool;
  uint32_t title;
  std::array<uint32_t, 5> help;  // 0 ends the list
};
constexpr std::array<ToolKey, 5> kToolKeys = {{
    {0x41c2db, 1, 0x4c2034, {0x4c201c, 0x4c2004, 0x4c1fe8, 0x4c1fc0, 0x4c1fa4}},
    {0x41c3a4, 2, 0x4c1f98, {0x4c1f74, 0x4c1f54, 0x4c1f40, 0x4c1f2c, 0}},
    {0x41c465, 4, 0x4c1f18, {0x4c1efc, 0x4c1ee0, 0x4c1ec4, 0x4c1ea4, 0x4c1e84}},
    {0x41c530, 5, 0x4c1e6c, {0x4c1e4c, 0x4c1e2c, 0x4c1e0c, 0x4c1dec, 0}},
    {0x41c5ed, 6, 0x4c1dd8, {0x4c1dbc, 0x4c1da0, 0x4c1d8c, 0, 0}},
}};

// A tool key is a toggle: pressing the key of the current tool goes back to tool 0 and an empty
// title. For example, with tool 4 active the third entry switches it off, while the fourth entry
// switches straight to tool 5.
int32_t choose_tool(GuestContext& ctx, const ToolKey& key) {
  ClearExtraObject(ctx);
  ClearMessageLines(ctx);
  // Tools 1 and 2 start without an object preview, and lose it when switched off, so mouse_move
  // shows none until choose_object sets the flag again.
  if (key.tool == 1 || key.tool == 2) set(ctx, kEditorPreview, 0);
  if (tool(ctx) == key.tool) {
    set(ctx, kEditorTool, 0);
    set_title(ctx, kEmptyText);
    return 1;
  }
  set(ctx, kEditorTool, key.tool);
  // Class 1 is also what unmark_selected writes, so tool 6 begins with every cell in that state.
  if (key.tool == 6) SetClassInAllCells(ctx, 1);
  set_title(ctx, key.title);
  for (uint32_t help : key.help)
    if (help != 0) AddMessageLine(ctx, help);
  return 1;
}

// ---- commands by tool ----

int32_t edit_or_drop(GuestContext& ctx) {
  // One key with two meanings: with tool 1 it drops the object preview, with tool 2 it edits the
  // unit on the selected cell. Other tools answer 1 and do nothing.
  if (tool(ctx) == 1) {
    set(ctx, kEditorPreview, 0);
    ClearExtraObject(ctx);
    return 1;
  }
  if (tool(ctx) != 2) return 1;
  const uint32_t cell = selected_cell(ctx);
  // A pick whose cell lay off the map leaves no cell selected; its unit id
  // would be read from guest address 7.
  if (ctx.read32(kEditorPick) == 0 || cell == 0) return 1;
  const std::optional<uint32_t> unit = occupant(ctx, cell);
  if (!unit) return 0;
  if (*unit == 0) return 1;
  // The dialog works on the shared buffer kUnitEditCopy, not on the live record. The whole record
  // is copied in before the dialog and back after it, whatever the dialog returned, and the unit
  // instances are rebuilt last so that they follow the new record.
  guest_copy(ctx, kUnitEditCopy, *unit, kUnitRecordSize);
  dialog(ctx, kUnitEditTemplate, UnitEditDialogProc.address);
  guest_copy(ctx, *unit, kUnitEditCopy, kUnitRecordSize);
  RebuildUnitInstances(ctx);
  return 1;
}

int32_t choose_object(GuestContext& ctx) {
  ClearExtraObject(ctx);
  set(ctx, kEditorPreview, 0);
  // The dialog's return value is not used: the chooser reports through kChooserFlag and
  // kChooserName, which the next lines copy into the preview's own state.
  dialog(ctx, kObjectChooserTemplate, ScriptListDialogProc.address);
  set(ctx, kEditorPreview, word(ctx, kChooserFlag));
  // Cut to the name field: a longer choice would run on into the preview's
  // position words that follow it.
  copy_guest_text(ctx, kEditorPreviewName, kChooserName, kEditorPreviewNameSize);
  if (word(ctx, kEditorPreview) == 0) return 1;
  // A newly chosen object starts with a third angle of 0; the turning keys change this word
  // afterwards.
  ctx.write16(kEditorPreviewAngles + 4, 0);
  ClearExtraObject(ctx);
  // This first creation tests whether the name can be shown at all. On 0 both the name and the
  // flag are cleared, so mouse_move does not keep trying a name that failed. On success mouse_move
  // shows the object again at the picked position.
  if (CreateExtraObject(ctx, kEditorPreviewName, 30000, 30000, 30000, 0, 0, 0) == 0) {
    ctx.write8(kEditorPreviewName, 0);
    set(ctx, kEditorPreview, 0);
  }
  return 1;
}

// Fills kUnitEditCopy with a new unit through the dialog and shows its model. place_unit later
// places from that buffer, and only while kEditorUnitReady is set; the flag is cleared first so
// that leaving early keeps placement off.
int32_t prepare_unit(GuestContext& ctx) {
  ClearExtraObject(ctx);
  set(ctx, kEditorUnitReady, 0);
  InitUnitEditCopy(ctx);
  dialog(ctx, kUnitEditTemplate, UnitEditDialogProc.address);
  // An empty name after the dialog means no unit was made, so the ready flag stays 0.
  if (ctx.read8(kUnitEditCopy + kUnitName) == 0) return 1;
  ClearExtraObject(ctx);
  set(ctx, kEditorUnitReady, 1);
  // The type comes from the dialog; past the table's end its record, and
  // the model name read from it, would be whatever data follows the table.
  const uint8_t type = ctx.read8(kUnitEditCopy + kUnitTypeIndex);
  if (type < kUnitTypeCount)
    copy_guest_text(ctx, kEditorUnitModel, unit_type_record(type) + kTypeModelName,
                    kEditorUnitModelSize);  // cut as the object's name is
  else
    ctx.write8(kEditorUnitModel, 0);
  const auto angle = static_cast<uint32_t>(DirectionToAngle(ctx, ctx.read8(kUnitEditCopy + kUnitFacing)));
  ctx.write16(kEditorUnitAngles + 4, static_cast<uint16_t>(angle));
  CreateExtraObject(ctx, kEditorUnitModel, 30000, 30000, 30000, 0, 0, angle);
  return 1;
}

int32_t choose(GuestContext& ctx) {
  switch (tool(ctx)) {
    case 1: return choose_object(ctx);
    case 2: return prepare_unit(ctx);
    case 4: {
      const int32_t r = dialog(ctx, kUnitListTemplate, CellVariantDialogProc.address);
      // -1 means there is no variant to apply; any other result, 0 included, is handed on for the
      // marked cells.
      if (r != -1) CycleMarkedCellsVariant(ctx, r);
      return 1;
    }
    default: return 1;
  }
}

struct MousePoint {
  int32_t x, y;
};
// Converts the mouse position to view coordinates, which the picking functions take. With the
// view's left edge at 60, a mouse x of 300 becomes 240.
MousePoint in_view(GuestContext& ctx) {
  return {GetMouseX(ctx) - word(ctx, kGameViewLeft), GetMouseY(ctx) - word(ctx, kGameViewTop)};
}

int32_t remove_thing(GuestContext& ctx) {
  GuestFrame frame(ctx);
  const uint32_t out = frame.alloc(4);
  const MousePoint p = in_view(ctx);
  if (tool(ctx) == 1) {
    const uint32_t object = PickSceneObjectAtScreenPoint(ctx, p.x, p.y, 40, 40, out);
    // Runs before the removal, while the object still exists, and before the null test, so the
    // callee is also given 0 when nothing was hit.
    UpdateCellHeight(ctx, object, 1, 0, 0);
    if (object == 0) return 1;
    // The picking call stores the number that identifies the object to RemoveSceneObject in `out`;
    // its return value is the object's address.
    if (RemoveSceneObject(ctx, ctx.read_i32(out)) == 0) debug_log(ctx, "GameCommandHandler: object not removed");
    return 1;
  }
  if (tool(ctx) != 2) return 1;
  const uint32_t object = PickCellAtScreenPoint(ctx, p.x, p.y, 50, 50, 0, out);
  if (object == 0) return 1;
  // Bytes 68 and 69 of a picked object hold the grid position of its cell; mouse_move relies on
  // the same two bytes.
  const uint32_t cell = GetMapCell(ctx, ctx.read8(object + 68), ctx.read8(object + 69));
  // Cell bytes off the map name no cell; its unit id would be read from guest address 7.
  if (cell == 0) return 1;
  const std::optional<uint32_t> unit = occupant(ctx, cell);
  if (!unit) return 0;
  if (*unit == 0) return 1;
  // The message reads the unit's record, so it has to be built before RemoveUnit.
  SetExtraMessageLine(ctx, kRemovedUnitFormat, static_cast<uint32_t>(ctx.read8(*unit + kUnitInstance)));
  if (RemoveUnit(ctx, ctx.read8(cell + kCellGridX), ctx.read8(cell + kCellGridY)) == 0)
    debug_log(ctx, "GameCommandHandler: unit not removed");
  // The cell is marked free even when RemoveUnit answered 0, so it no longer refers to the unit
  // either way.
  ctx.write16(cell + kCellOccupantId, kNoUnitId);
  return 1;
}

int32_t place_or_apply(GuestContext& ctx) {
  if (tool(ctx) == 1) {
    add_preview_object(ctx);
    UpdateCellHeight(ctx, 0, ctx.read8(kEditorValue), 1, 0);
  } else if (tool(ctx) == 5) {
    ApplyToMarkedCellObjects(ctx);
  }
  return 1;
}

int32_t unmark_selected(GuestContext& ctx) {
  const int32_t t = tool(ctx);
  // Puts back class 1 on a cell that first_dispatch may have set to 2. Only tools 4 and 5 do this,
  // and only with a cell selected.
  if ((t == 4 || t == 5) && selected_cell(ctx) != 0) ctx.write8(selected_cell(ctx) + kCellClass, 1);
  return 1;
}

// PlaceUnit answers 0 both for slot 0 and for a refusal; a unit really
// placed in slot 0 stands on the cell afterwards.
bool placed(GuestContext& ctx, int32_t id, uint32_t cell) {
  // An id of -1 is a refusal and an id of 7 a success without further checks. For 0, unit 0 must
  // be in use and its cell position must equal that of `cell`.
  if (id < 0) return false;
  if (id != 0) return true;
  const uint32_t unit = GetUnit(ctx, 0);
  return unit != 0 && ctx.read8(unit + kUnitInUse) != 0 && ctx.read8(unit + kUnitCellX) == ctx.read8(cell + kCellGridX) &&
         ctx.read8(unit + kUnitCellY) == ctx.read8(cell + kCellGridY);
}

void place_unit(GuestContext& ctx) {
  const uint32_t cell = selected_cell(ctx);
  // As for the unit editor: without a selected cell its unit id would be
  // read, and the new unit's id written, at guest address 7.
  if (word(ctx, kEditorUnitReady) == 0 || ctx.read32(kEditorPick) == 0 || cell == 0) return;
  if (ctx.read16(cell + kCellOccupantId) != kNoUnitId) {
    debug_log(ctx, "GameCommandHandler: cell taken");
    return;
  }
  // mouse_move sets these two words together with kEditorCell, so they name the same cell. The
  // position must be in the buffer before PlaceUnit reads it.
  ctx.write8(kUnitEditCopy + kUnitCellX, ctx.read8(kEditorCellX));
  ctx.write8(kUnitEditCopy + kUnitCellY, ctx.read8(kEditorCellY));
  ctx.write8(kUnitEditCopy + kUnitOrderCode, 0);
  const int32_t id = PlaceUnit(ctx, kUnitEditCopy, cell, -1);
  RebuildUnitInstances(ctx);
  // The id is written only after a confirmed placement; a refused one leaves the cell marked free.
  if (placed(ctx, id, cell))
    ctx.write16(cell + kCellOccupantId, static_cast<uint16_t>(id));
  else
    debug_log(ctx, "GameCommandHandler: placing refused");
}

int32_t first_dispatch(GuestContext& ctx) {
  // The subtraction is unsigned, so tool 0 wraps to 0xffffffff and fails the range test like any
  // number above 6. Tools 1 to 6 become 0 to 5.
  const uint32_t index = static_cast<uint32_t>(tool(ctx)) - 1;
  if (index > 5) return 1;
  const uint32_t target = jump_table_target(ctx, kEditorToolTable, index);
  const uint32_t cell = selected_cell(ctx);
  // The table holds addresses inside the guest handler, and each case stands for the body at that
  // address. An address with no case is reported as a bad jump rather than ignored.
  switch (target) {
    case 0x41c1b5:
      if (cell != 0) ctx.write8(cell + kCellTerrainIndex, ctx.read8(kEditorValue));
      return 1;
    case 0x41c1d7:
      if (cell != 0) ctx.write8(cell + kCellClass, 2);
      return 1;
    case 0x41c1f3:
      place_unit(ctx);
      return 1;
    case 0x41c28a:
      if (word(ctx, kEditorPreview) != 0) add_preview_object(ctx);
      return 1;
    default: bad_jump_target(0x41c19f, target);
  }
}

// The step bodies of the four other tool tables.
enum class Step { kTurnUnitB, kTurnUnitA, kTurnPreview, kVariant, kGround, kValue };
// `amount` is the signed step for its kind. It is 0 for the unit turns, whose new direction comes
// from a mapping of the current facing.
struct StepBody {
  uint32_t entry;
  Step kind;
  int32_t amount;
};
constexpr std::array<StepBody, 16> kStepBodies = {{
    {0x41cbd7, Step::kTurnUnitB, 0},     {0x41cd06, Step::kTurnUnitA, 0},   {0x41cc37, Step::kTurnPreview, -1024},
    {0x41cd66, Step::kTurnPreview, 1024}, {0x41ce65, Step::kTurnPreview, -100}, {0x41cf84, Step::kTurnPreview, 100},
    {0x41cc53, Step::kVariant, -5},      {0x41cdbd, Step::kVariant, 5},     {0x41ceda, Step::kVariant, 1},
    {0x41cff8, Step::kVariant, -1},      {0x41cc8d, Step::kGround, -160},   {0x41cdee, Step::kGround, 160},
    {0x41cf0b, Step::kGround, 1600},     {0x41d029, Step::kGround, -1600},  {0x41cebd, Step::kValue, 1},
    {0x41cfdb, Step::kValue, -1},
}};

void step_variant(GuestContext& ctx, int32_t step) {
  const uint32_t cell = selected_cell(ctx);
  // A nonzero answer means the step was dealt with on the marked cells; only otherwise is the
  // selected cell stepped on its own. step_ground follows the same rule.
  if (StepMarkedCellsByte11(ctx, step) != 0 || cell == 0) return;
  const uint8_t v = ctx.read8(cell + kCellMarker);
  // The limits keep the byte from wrapping. A step of 5 is taken up to 248, giving 253, and a step
  // of 1 up to 253, giving 254. At 250 the larger step is ignored, while the smaller one gives
  // 251. Downwards the lowest result is 0.
  const bool ok = (step == -5 && v >= 5) || (step == 5 && v < 249) || (step == 1 && v < 254) || (step == -1 && v > 0);
  if (ok) ctx.write8(cell + kCellMarker, static_cast<uint8_t>(v + step));
}

void step_ground(GuestContext& ctx, int32_t step) {
  const uint32_t cell = selected_cell(ctx);
  if (UpdateMarkedCellObjects(ctx, step) != 0 || cell == 0) return;
  const uint32_t object = GetCellObject(ctx, ctx.read16(cell + kCellGroundObjectId));
  if (object == 0) {
    debug_log(ctx, "GameCommandHandler: no ground object");
    return;
  }
  // The word is signed, so negative steps such as -160 lower it; no limit is applied here.
  ctx.write32(object + 24, static_cast<uint32_t>(ctx.read_i32(object + 24) + step));
}

void turn_unit(GuestContext& ctx, bool b_table) {
  const uint32_t cell = selected_cell(ctx);
  if (cell == 0) return;
  const std::optional<uint32_t> unit = occupant(ctx, cell);
  if (!unit || *unit == 0) return;
  const uint8_t facing = ctx.read8(*unit + kUnitFacing);
  // The two mappings give the next facing for the two turning keys. The unit is then addressed by
  // its cell's grid position, not by its id.
  const uint32_t to = b_table ? MapDirectionB(ctx, facing) : MapDirectionA(ctx, facing);
  // The game pushes a fourth word, 1; SetUnitFacing takes three and does
  // not read it.
  call_guest<Cdecl, int32_t(int32_t, int32_t, uint32_t, int32_t)>(ctx, SetUnitFacing.address, ctx.read8(cell + kCellGridX),
                                                                  ctx.read8(cell + kCellGridY), to, 1);
}

int32_t step_dispatch(GuestContext& ctx, uint32_t site, uint32_t table, uint32_t tools) {
  const uint32_t index = static_cast<uint32_t>(tool(ctx)) - 1;
  // `tools` is the number of entries in the table, 5 or 6 depending on the key. Tool 0 wraps to a
  // huge index and ends here too, so no read goes past the table.
  if (index >= tools) return 0;
  const uint32_t target = jump_table_target(ctx, table, index);
  for (const StepBody& body : kStepBodies) {
    if (body.entry != target) continue;
    switch (body.kind) {
      case Step::kTurnUnitB: turn_unit(ctx, true); break;
      case Step::kTurnUnitA: turn_unit(ctx, false); break;
      case Step::kTurnPreview:
        if (word(ctx, kEditorPreview) != 0) {
          // The angle is 16 bits wide and wraps round: turning by -1024 from 0 gives 64512, and
          // 1024 more brings it back to 0.
          ctx.write16(kEditorPreviewAngles + 4, static_cast<uint16_t>(ctx.read16(kEditorPreviewAngles + 4) + body.amount));
          show_preview(ctx);
        }
        break;
      case Step::kVariant: step_variant(ctx, body.amount); break;
      case Step::kGround: step_ground(ctx, body.amount); break;
      case Step::kValue: {
        const uint8_t v = ctx.read8(kEditorValue);
        // Stepping keeps the value between 0 and 10; at either end the key has no effect.
        if (body.amount > 0 && v < 10) ctx.write8(kEditorValue, static_cast<uint8_t>(v + 1));
        if (body.amount < 0 && v > 0) ctx.write8(kEditorValue, static_cast<uint8_t>(v - 1));
        break;
      }
    }
    return 0;
  }
  bad_jump_target(site, target);
}

// ---- commands of every tool ----

int32_t take_picture(GuestContext& ctx, int32_t code) {
  // The screen is drawn before it is locked, and the view is then rendered into the locked pixels
  // that the file is written from.
  DrawGameScreen(ctx, 1);
  const uint32_t pixels = LockScreen(ctx);
  // Without a locked screen there is nothing to render into or write out;
  // the game would go through a null address.
  if (pixels != 0) {
    const ViewRect v = view_rect(ctx);
    RedrawView(ctx, pixels, GetScreenPitch(ctx), v.left, v.top, v.width, v.height, 1, 1);
    // The two codes differ only in the last argument. Any other code that leads here redraws the
    // view but writes no file.
    if (code == 'b') WriteBmpFile(ctx, kBmpPrefix, 60, 34, 520, 340, 640, pixels, -1, 0.2);
    if (code == 'n') WriteBmpFile(ctx, kBmpPrefix, 60, 34, 520, 340, 640, pixels, -1, 0.5);
  }
  UnlockScreen(ctx);
  return 0;
}

// The editor flags are cleared before the screen is left and entered again, so both steps run with
// the editor off. Players, current player, slot state and turn counter are set between, so the
// screen is entered with them in place.
int32_t leave_editor(GuestContext& ctx) {
  set_view_rect(ctx);
  set(ctx, kEditorMode, 0);
  set(ctx, kEditorTool, 0);
  ClearExtraObject(ctx);
  SetGameMode(ctx, 3);
  SetUpPlayers(ctx);
  SetCurrentPlayer(ctx, 0);
  SetPlayerSlotState(ctx, 0, 1);
  SetTurnCounter(ctx, 1);
  LeaveGameScreen(ctx);
  EnterGameScreen(ctx);
  DrawGameScreen(ctx, 1);
  set(ctx, kTurnScreenState, 1);
  return 1;
}

// Looks a code up in two stages: the byte table turns it into an index, and the jump table turns
// that into the address of a body. Several codes can share a body, which is why take_picture
// receives the code as well. The result is 1 when the key is dealt with and 0 when it should be
// passed on.
int32_t command(GuestContext& ctx, int32_t code) {
  if (code < 0 || code > kLastCommandCode) return 0;
  const uint32_t target = jump_table_target(ctx, kEditorCodeTable, ctx.read8(kEditorCodeBytes + code));
  for (const ToolKey& key : kToolKeys)
    if (key.entry == target) return choose_tool(ctx, key);
  switch (target) {
    case 0x41c6b9: return edit_or_drop(ctx);
    case 0x41c78a: return choose(ctx);
    case 0x41c9b8: return remove_thing(ctx);
    case 0x41cb0b: return place_or_apply(ctx);
    case 0x41cb85: return unmark_selected(ctx);
    case 0x41c19f: return first_dispatch(ctx);
    case 0x41cbbe: return step_dispatch(ctx, target, kEditorStepTableA, 5);
    case 0x41cced: return step_dispatch(ctx, target, kEditorStepTableB, 5);
    case 0x41ce4f: return step_dispatch(ctx, target, kEditorStepTableC, 6);
    case 0x41cf6b: return step_dispatch(ctx, target, kEditorStepTableD, 6);
    case 0x41c103: return take_picture(ctx, code);
    case 0x41c6a8: InitMapCells(ctx); return 1;
    case 0x41d08a: MoveCamera(ctx, 0, 0, 2000, 0, 0, 0); return 1;
    case 0x41d097: MoveCamera(ctx, 0, 0, -2000, 0, 0, 0); return 1;
    case 0x41d0ba: return leave_editor(ctx);
    case 0x41d147:
      PlayCellObjectSound(ctx, ctx.read32(kEditorCellX), ctx.read32(kEditorCellY));
      return 0;
    case 0x41d166:
      RunUnitSequence(ctx, 0, 0, word(ctx, kEditorCellX), word(ctx, kEditorCellY));
      return 0;
    case 0x41d188: SetClassInAllCells(ctx, 1); return 0;
    case 0x41d19b: SetClassInAllCells(ctx, 2); return 0;
    // Turns a digit's character code into its number: 0x35 stores 5.
    case 0x41d1ae: ctx.write8(kEditorValue, static_cast<uint8_t>(code - 0x30)); return 0;
    case 0x41d1c0: ToggleFileObjects(ctx); return 0;
    case 0x41d1ce: SetMarkedCellsTerrain(ctx, ctx.read8(kEditorValue)); return 0;
    case 0x41d1ec: MarkDeploymentCorners(ctx); return 0;
    case 0x41d1fa:
      set(ctx, kEditorPreview, 0);
      ClearExtraObject(ctx);
      dialog(ctx, kSaveLoadTemplate, SaveLoadDialogProc.address);
      return 1;
    case 0x41d231:
      set(ctx, kStatisticsLine, word(ctx, kStatisticsLine) == 0 ? 1 : 0);
      return 1;
    default:
      // The handler's two plain exits, one answering 1 and one 0. Which of
      // its places is which isn't known here, so every place inside the
      // handler that starts no body answers 0: the key goes on to
      // DefWindowProcA, which does nothing with it the editor would do.
      if (target > GameCommandHandler.address && target < kHandlerEnd) return 0;
      bad_jump_target(GameCommandHandler.address, target);
  }
}

int32_t mouse_move(GuestContext& ctx) {
  ReadMousePosition(ctx);
  // While a button is held the movement goes to the camera and no cell is picked, so the selection
  // stays as it was. The left button wins when both are down.
  if (GetLeftButton(ctx) == 1) {
    RotateCameraByMouse(ctx);
    return 1;
  }
  if (GetRightButton(ctx) == 1) {
    MoveCameraByMouse(ctx);
    return 1;
  }
  const auto x = static_cast<uint32_t>(GetMouseX(ctx));
  const auto y = static_cast<uint32_t>(GetMouseY(ctx));
  const ViewRect v = view_rect(ctx);
  // The comparison is unsigned, so a negative coordinate cannot pass: -3 becomes 4294967293 and
  // lies beyond the right or bottom edge. Those two edges themselves count as inside.
  if (x < static_cast<uint32_t>(v.left) || y < static_cast<uint32_t>(v.top) ||
      x > static_cast<uint32_t>(v.left + v.width) || y > static_cast<uint32_t>(v.top + v.height))
    return 1;
  GuestFrame frame(ctx);
  const uint32_t out = frame.alloc(4);
  const uint32_t object = PickCellAtScreenPoint(ctx, static_cast<int32_t>(x) - v.left, static_cast<int32_t>(y) - v.top,
                                                50, 50, 0, out);
  // Stored even when it is 0, unlike kEditorCell, which keeps its last cell. Commands on the unit
  // under the mouse therefore test both words.
  ctx.write32(kEditorPick, object);
  if (object != 0) {
    const uint32_t cell = GetMapCell(ctx, ctx.read8(object + 68), ctx.read8(object + 69));
    // An object whose cell bytes lie off the map names no cell; the game would
    // read the cell's place through a null address. The selection stays.
    if (cell != 0) {
      ctx.write32(kEditorCell, cell);
      set(ctx, kEditorCellX, ctx.read8(cell + kCellGridX));
      set(ctx, kEditorCellY, ctx.read8(cell + kCellGridY));
    }
  }
  const int32_t t = tool(ctx);
  if (t != 1 && t != 2) return 1;
  if (t == 2 && word(ctx, kEditorUnitReady) != 0) {
    if (object == 0) return 1;
    // Words 16, 20 and 24 of the picked object are its position; the preview is put at the same
    // place.
    for (uint32_t k = 0; k < 3; ++k) ctx.write32(kEditorUnitPos + 4 * k, ctx.read32(object + 16 + 4 * k));
    show_extra(ctx, kEditorUnitModel, kEditorUnitPos, kEditorUnitAngles,
               static_cast<uint32_t>(DirectionToAngle(ctx, ctx.read8(kUnitEditCopy + kUnitFacing))));
  }
  // choose_tool clears this flag on entering tool 2, so after a unit preview the function normally
  // ends here, and the object preview belongs to tool 1.
  if (word(ctx, kEditorPreview) == 0 || object == 0) return 1;
  for (uint32_t k = 0; k < 3; ++k) ctx.write32(kEditorPreviewPos + 4 * k, ctx.read32(object + 16 + 4 * k));
  show_preview(ctx);
  return 1;
}

int32_t button(GuestContext& ctx, uint32_t message) {
  // The range test in command_handler guarantees an index from 0 to 7: WM_LBUTTONDOWN is 0x201 and
  // gives 0, WM_RBUTTONDOWN is 0x204 and gives 3, WM_MBUTTONUP is 0x208 and gives 7.
  const uint32_t target = jump_table_target(ctx, kEditorButtonTable, message - wm::kWmLButtonDown);
  switch (target) {
    case 0x41d484:
      SetLeftButton(ctx, 1);
      SaveMousePosition(ctx);
      return 1;
    case 0x41d49f: SetLeftButton(ctx, 0); return 1;
    case 0x41d444:
      SetRightButton(ctx, 1);
      SaveMousePosition(ctx);
      UpdateGameCursor(ctx);
      return 1;
    case 0x41d464:
      SetRightButton(ctx, 0);
      SetCursorVisible(ctx, 1);
      return 1;
    case 0x41d4b5: SetThirdButton(ctx, 1); return 1;
    case 0x41d4cb:
      SetThirdButton(ctx, 0);
      SetCursorKind(ctx, 0);
      return 1;
    default:
      // The double-click entries lead to a plain exit; answered 0 as for the
      // keys.
      if (target > GameCommandHandler.address && target < kHandlerEnd) return 0;
      bad_jump_target(GameCommandHandler.address, target);
  }
}

int32_t paint(GuestContext& ctx) {
  GuestFrame frame(ctx);
  const uint32_t ps = frame.alloc(kPaintStructSize);
  const uint32_t window = ctx.read32(kMainWindow);
  // BeginPaint also validates the window's update region; without it Windows would go on sending
  // WM_PAINT. EndPaint needs the same structure, so the frame must live until after that call.
  const uint32_t dc = call_guest<Stdcall, PaintFn>(ctx, ctx.read32(kBeginPaintSlot), window, ps);
  DrawGameScreen(ctx, 1);
  call_guest<Stdcall, PaintFn>(ctx, ctx.read32(kEndPaintSlot), window, ps);
  call_guest<Stdcall, DcFn>(ctx, ctx.read32(kPaintDoneSlot), dc);
  return 1;
}

// Routes a window message to its part of the editor. A result of 0 leaves the message to default
// handling.
int32_t command_handler(GuestContext& ctx, uint32_t message, uint32_t wparam, uint32_t lparam) {
  const uint32_t m = message & 0xffff;
  // Answering 1 keeps default handling from replacing the cursor the game has set.
  if (m == wm::kWmSetCursor) return 1;
  if (m == wm::kWmPaint) return paint(ctx);
  if (m == wm::kWmWindowPosChanged) {
    UpdateWindowOrigin(ctx);
    DrawGameScreen(ctx, 1);
    return 0;
  }
  if (m == wm::kWmKeyDown || m == wm::kWmChar) {
    GuestFrame frame(ctx);
    const uint32_t code = frame.alloc(4);
    if (m == wm::kWmKeyDown)
      MapKeyToEditCode(ctx, static_cast<int32_t>(wparam), lparam, code);
    else
      MapCharToEditCode(ctx, static_cast<int32_t>(wparam), lparam, code);
    // The code is read as a signed byte, so 0x80 and above arrive negative and command() rejects
    // them.
    return command(ctx, ctx.read_i8(code));
  }
  if (m == wm::kWmMouseMove) return mouse_move(ctx);
  if (m >= wm::kWmLButtonDown && m <= wm::kWmMButtonUp) return button(ctx, m);
  return 0;
}

}  // namespace

GUEST_BODY(GameCommandHandler)(GuestContext& ctx, uint32_t message, uint32_t, uint32_t wparam, uint32_t lparam) {
  return command_handler(ctx, message, wparam, lparam);
}

// A second entry point with the same arguments and behaviour as GameCommandHandler; both must go
// on sharing command_handler to stay alike.
GUEST_BODY(GameCommandHandlerEntry)(GuestContext& ctx, uint32_t message, uint32_t, uint32_t wparam, uint32_t lparam) {
  return command_handler(ctx, message, wparam, lparam);
}

GUEST_BODY(GameCommandPaint)(GuestContext& ctx) { return paint(ctx); }

}  // namespace game::exe
