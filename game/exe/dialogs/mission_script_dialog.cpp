// The mission script file dialog: shows where the edited mission's script
// file lies and creates it from the built-in template, opens it in the
// outside editor, or deletes it.
#include <string>

#include "exe/common/window_messages.h"
#include "exe/dialogs/dialog_calls.h"
#include "exe/players/players.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/window_helpers.h"

namespace game::exe {

using namespace dialog;

namespace {

// Byte capacities of the guest path buffers. The number passed to script_file_path has to be the
// size allocated, since the bound on the formatted path rests on it.
constexpr uint32_t kControlsBuffer = 264;
constexpr uint32_t kProcBuffer = 400;

const DialogsImageData& image() { return dialogs_image_data(); }

uint32_t mission_base_path(GuestContext& ctx) { return BuildDataPath(ctx, 9, GetMissionFileName(ctx)); }

// The mission's name is the player's choice and directory 9 comes from the
// options file; the path is kept to the caller's buffer so that a long one
// cannot run past it.
void script_file_path(GuestContext& ctx, uint32_t buffer, uint32_t capacity) {
  format_bounded_text(ctx, buffer, capacity, image_word(image().script_file_format), {mission_base_path(ctx)});
}

void on_edit(GuestContext& ctx) {
  // The base path goes in here, not the result of script_file_path, so whatever script_file_format
  // adds to it has to come from editor_format.
  launch_editor(ctx, image().editor_format, mission_base_path(ctx), kProcBuffer);
}

// The refresh at the end runs after a No as well, so declining still resets the check boxes and
// texts.
void on_delete(GuestContext& ctx, uint32_t dialog) {
  const int32_t answer = message_box(ctx, dialog, image_word(image().delete_question_text),
                                     image_word(image().delete_question_caption), wm::kMbYesNoExclamation);
  if (answer == wm::kIdYes) {
    GuestFrame frame(ctx);
    const uint32_t path = frame.alloc(kProcBuffer);
    script_file_path(ctx, path, kProcBuffer);
    // The result is not looked at: LaunchDialogControls tests for the file again, so the buttons
    // follow what is on disk even when the removal fails.
    RemoveFile(ctx, path);
  }
  LaunchDialogControls(ctx, dialog);
}

void on_create(GuestContext& ctx, uint32_t dialog) {
  {
    // The inner block ends this frame before the refresh allocates a path buffer of its own.
    GuestFrame frame(ctx);
    const uint32_t path = frame.alloc(kProcBuffer);
    script_file_path(ctx, path, kProcBuffer);
    ExportScriptFile(ctx, path);
  }
  LaunchDialogControls(ctx, dialog);
}

void on_command(GuestContext& ctx, uint32_t dialog, uint32_t wparam) {
  // The whole wparam is compared, notification code included. A button click has code 0 and leaves
  // the bare id, while an edit box's change notice arrives as 0x0300 in the high word and falls
  // outside a range of 16-bit ids.
  if (wparam < static_cast<uint32_t>(kLaunchFirstCommand) || wparam > static_cast<uint32_t>(kLaunchLastCommand))
    return;
  const auto id = static_cast<int32_t>(wparam);
  const DialogsImageData& ids = image();
  if (id == ids.launch_close_id) end_dialog(ctx, dialog, 0);
  else if (id == ids.launch_edit_id) on_edit(ctx);
  else if (id == ids.launch_delete_id) on_delete(ctx, dialog);
  else if (id == ids.launch_create_id) on_create(ctx, dialog);
}

}  // namespace

GUEST_BODY(LaunchDialogProc)(GuestContext& ctx, uint32_t dialog, uint32_t message, uint32_t wparam, uint32_t) {
  switch (message) {
    case wm::kWmPaint:
      return paint(ctx, dialog);
    case wm::kWmInitDialog:
      LaunchDialogControls(ctx, dialog);
      // Zero here tells Windows not to set the default keyboard focus.
      return 0;
    case wm::kWmCommand:
      on_command(ctx, dialog, wparam);
      return 0;
    default:
      return 0;
  }
}

// Brings the dialog in line with the disk; run at start-up and again after each create or delete
// request.
void LaunchDialogControls(GuestContext& ctx, uint32_t dialog) {
  {
    GuestFrame frame(ctx);
    const uint32_t path = frame.alloc(kControlsBuffer);
    script_file_path(ctx, path, kControlsBuffer);
    set_item_text(ctx, dialog, kLaunchPathText, path);
    if (FileExists(ctx, path) != 0) {
      enable_item(ctx, dialog, kLaunchCreate, false);
      enable_item(ctx, dialog, kLaunchEditA, true);
      enable_item(ctx, dialog, kLaunchEditB, true);
    } else {
      // With no file, creating is offered only if the mission name is not empty, that is, its
      // first byte is not 0.
      enable_item(ctx, dialog, kLaunchCreate, ctx.read8(GetMissionFileName(ctx)) != 0);
      enable_item(ctx, dialog, kLaunchEditA, false);
      enable_item(ctx, dialog, kLaunchEditB, false);
      // Reached whenever the file is missing, so merely opening the dialog for a mission without a
      // script clears the table too.
      ClearScriptTable(ctx);
    }
  }
  const uint32_t blank = image_word(image().blank_text);
  check_item(ctx, dialog, kLaunchCheckBoxes[0], false);
  set_item_text(ctx, dialog, kLaunchTexts[0], blank);
  check_item(ctx, dialog, kLaunchCheckBoxes[1], false);
  check_item(ctx, dialog, kLaunchCheckBoxes[2], false);
  set_item_text(ctx, dialog, kLaunchTexts[1], blank);
  check_item(ctx, dialog, kLaunchCheckBoxes[3], false);
  set_item_text(ctx, dialog, kLaunchTexts[2], blank);
  PlaceWindowOnScreen(ctx, dialog);
}

}  // namespace game::exe
