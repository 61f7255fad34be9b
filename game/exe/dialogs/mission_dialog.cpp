// The mission settings dialog: the editing desk for the loaded mission. It
// shows the mission record's values, applies edited ones and saves the
// mission, loads another, makes a new blank map, takes the scene texts from a
// scene file's name, restarts the 3D engine, loads and saves the scene
// objects, opens the message and language files in the outside editor and
// opens the mission's script file dialog.
#include <string>

#include "exe/common/window_messages.h"
#include "exe/dialogs/dialog_calls.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/players/players.h"
#include "exe/scenes/scene_tables.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/files.h"
#include "exe/shell/process.h"
#include "exe/shell/window_helpers.h"

namespace game::exe {

using namespace dialog;

namespace {

constexpr char kSource[] = "mission_dialog";
constexpr uint32_t kTextSize = 261;      // the record's and the session's texts
constexpr uint32_t kTextCSize = 10;
constexpr uint32_t kNumberSize = 32;  // a 32-bit number in decimal (11 characters) and what the format adds
constexpr uint32_t kWorkSize = 512;
constexpr uint32_t kExtensionLength = 4;  // a dot and three letters
constexpr uint32_t kChooserFlags = 0x1808;  // OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST
constexpr char kTemporarySuffix[] = ".new";

const DialogsImageData& image() { return dialogs_image_data(); }

// ---- controls ----

// A text of at most `capacity` - 1 bytes from `source` into the control.
// The record's texts come from the mission file, and the scene choice can
// leave text C without its terminator: each is shown cut to its field rather
// than read on into the next one.
void show_text(GuestContext& ctx, uint32_t dialog, int32_t id, uint32_t source, uint32_t capacity) {
  GuestFrame frame(ctx);
  const uint32_t text = frame.alloc(capacity);
  copy_guest_text(ctx, text, source, capacity);
  set_item_text(ctx, dialog, id, text);
}

void show_number(GuestContext& ctx, uint32_t dialog, int32_t id, int32_t value, bool c_library) {
  GuestFrame frame(ctx);
  const uint32_t text = frame.alloc(kNumberSize);
  const uint32_t format = image_word(image().integer_format);
  // The format is a game text and may print more than the number buffer holds;
  // only what fits is kept, so the control's text never runs past it.
  if (c_library) sprintf_bounded_text(ctx, text, kNumberSize, format, value);
  else format_bounded_text(ctx, text, kNumberSize, format, {static_cast<uint32_t>(value)});
  set_item_text(ctx, dialog, id, text);
}

int32_t read_number(GuestContext& ctx, uint32_t dialog, int32_t id, uint32_t limit) {
  GuestFrame frame(ctx);
  const uint32_t text = frame.alloc(limit);
  get_item_text(ctx, dialog, id, text, limit);
  return guest_atoi(ctx, text);
}

// ---- file choices ----

struct Choice {
  bool save;
  uint32_t filter;
  uint32_t index;
  uint32_t size;     // of the path and the title buffers
  uint32_t preset;   // initial text of the path, 0: empty
  uint32_t folder;
};

struct Chosen {
  std::string path;
  std::string title;
};

// Zeroed OPENFILENAME, filled as the game fills it; false when cancelled.
bool choose(GuestContext& ctx, uint32_t dialog, const Choice& c, Chosen& out) {
  using namespace picture;
  GuestFrame frame(ctx);
  const uint32_t ofn = frame.alloc(kOfnSize);
  const uint32_t file = frame.alloc(c.size);
  const uint32_t title = frame.alloc(c.size);
  guest_fill(ctx, ofn, 0, kOfnSize);
  ctx.write8(file, 0);
  // The presets are the game's own texts, which fit the buffer.
  if (c.preset != 0) copy_guest_text(ctx, file, c.preset, c.size);
  ctx.write8(title, 0);
  ctx.write32(ofn, kOfnSize);
  ctx.write32(ofn + kOfnOwner, dialog);
  ctx.write32(ofn + kOfnFilter, c.filter);
  ctx.write32(ofn + kOfnFilterIndex, c.index);
  ctx.write32(ofn + kOfnFile, file);
  ctx.write32(ofn + kOfnMaxFile, c.size);
  ctx.write32(ofn + kOfnFileTitle, title);
  ctx.write32(ofn + kOfnMaxFileTitle, c.size);
  ctx.write32(ofn + kOfnInitialDir, c.folder);
  ctx.write32(ofn + kOfnFlags, kChooserFlags);
  const uint32_t chosen = call_guest<Stdcall, uint32_t(uint32_t)>(
      ctx, import_slot_address(ctx, "comdlg32.dll", c.save ? "GetSaveFileNameA" : "GetOpenFileNameA"), ofn);
  if (chosen == 0) return false;
  out.path = read_guest_bytes_until_nul(ctx, file, c.size - 1);
  out.title = read_guest_bytes_until_nul(ctx, title, c.size - 1);
  return true;
}

// The title without its four-character extension; a shorter title is kept.
std::string without_extension(const std::string& title) {
  return title.size() >= kExtensionLength ? title.substr(0, title.size() - kExtensionLength) : title;
}

// Into a 261-byte field of the record or the session, cut to it: a title
// from the file dialog may be longer (the scene file's has 512 bytes).
void store_text(GuestContext& ctx, uint32_t field, const std::string& text) {
  GuestFrame frame(ctx);
  copy_guest_text(ctx, field, stack_text(frame, ctx, text), kTextSize);
}

// The image's texts pass by reference: image_word names the entry of a
// field that is still 0.
void notice(GuestContext& ctx, uint32_t owner, const uint32_t& text, const uint32_t& caption) {
  message_box(ctx, owner, image_word(text), image_word(caption), wm::kMbOk);
}

// ---- saving ----

// Writes the mission to `path` through a file of its own beside it, which
// takes the old file's place only once the whole mission is in it: removing
// the old file first, as the game does, loses the mission when the write then
// fails.
bool save_mission_to(GuestContext& ctx, const std::string& path) {
  GuestFrame frame(ctx);
  const uint32_t target = stack_text(frame, ctx, path);
  const uint32_t temporary = stack_text(frame, ctx, path + kTemporarySuffix);
  const uint32_t handle_word = frame.alloc(4);
  RemoveFile(ctx, temporary);
  if (OpenFileReadWrite(ctx, handle_word, temporary) == 0) {
    debug_log(ctx, kSource, "mission file not opened");
    return false;
  }
  const uint32_t handle = ctx.read32(handle_word);
  const bool written = SaveMissionState(ctx, handle) != 0;
  const bool closed = CloseFileHandle(ctx, handle) != 0;
  if (!written || !closed) {
    RemoveFile(ctx, temporary);
    debug_log(ctx, kSource, "mission not written");
    return false;
  }
  const uint32_t move = import_slot_address(ctx, "kernel32.dll", "MoveFileA");
  using MoveFn = uint32_t(uint32_t, uint32_t);
  if (call_guest<Stdcall, MoveFn>(ctx, move, temporary, target) != 0) return true;
  // MoveFileA doesn't replace a file: the old one goes only now.
  RemoveFile(ctx, target);
  if (call_guest<Stdcall, MoveFn>(ctx, move, temporary, target) != 0) return true;
  debug_log(ctx, kSource, "mission file not replaced");
  return false;
}

// A write that failed says so: the saved notice that follows a save would
// report a mission the file does not hold as saved.
void report_failed_save(GuestContext& ctx, uint32_t dialog) {
  notice(ctx, dialog, image().save_failed_text, image().error_caption);
}

void offer_script_file(GuestContext& ctx, uint32_t dialog) {
  GuestFrame frame(ctx);
  const uint32_t path = frame.alloc(kWorkSize);
  // The mission's name is the player's choice and the format a game text; the
  // whole path could be longer than the buffer, so only what fits is kept.
  format_bounded_text(ctx, path, kWorkSize, image_word(image().script_file_format),
                      {BuildDataPath(ctx, 9, GetMissionFileName(ctx))});
  if (FileExists(ctx, path) != 0) return;
  const int32_t answer = message_box(ctx, dialog, image_word(image().script_question_text),
                                     image_word(image().question_caption), wm::kMbYesNoExclamation);
  if (answer == wm::kIdYes) open_dialog(ctx, kLaunchDialogResource, LaunchDialogProc.address);
}

void apply(GuestContext& ctx, uint32_t dialog, bool save_as) {
  SyncCellHeights(ctx);
  get_item_text(ctx, dialog, kMissionTextC, GetMissionRecordTextC(ctx), kTextCSize);
  {
    GuestFrame frame(ctx);
    const uint32_t flag = frame.alloc(4);
    get_item_text(ctx, dialog, kMissionFlag, flag, 4);
    SetMissionRecordFlag(ctx, ctx.read8(flag));
  }
  get_item_text(ctx, dialog, kMissionTextA, GetMissionRecordTextA(ctx), 100);
  for (int32_t p = 0; p < 4; ++p)
    SetMissionPlayerSetting(ctx, p, read_number(ctx, dialog, kMissionPlayerWords[static_cast<size_t>(p)], 5));
  SetMissionValueB(ctx, read_number(ctx, dialog, kMissionWordB, 4));
  SetMissionValueA(ctx, read_number(ctx, dialog, kMissionWordA, 4));
  SetMissionOptionB(ctx, static_cast<uint32_t>(read_number(ctx, dialog, kMissionOptionB, 4)) & 0xFF);
  SetMissionValueC(ctx, read_number(ctx, dialog, kMissionWordC, 4) * kWordCUnit);
  for (size_t k = 0; k < kMissionKindButtons.size(); ++k)
    if (is_checked(ctx, dialog, kMissionKindButtons[k]) == 1) SetSkipDeploymentFlag(ctx, static_cast<uint32_t>(k + 1));

  if (save_as) {
    Chosen chosen;
    const Choice c{true, image_word(image().mission_filter), 1, kTextSize, image_word(image().default_mission_file),
                   image_word(image().data_folder)};
    if (!choose(ctx, dialog, c, chosen)) return;
    // The record names its own mission before it is written, so the file
    // saved holds the new name.
    const std::string name = without_extension(chosen.title);
    const uint32_t mission_path = GetMissionScriptPath(ctx);
    const std::string old_path = read_guest_bytes_until_nul(ctx, mission_path, kTextSize - 1);
    store_text(ctx, mission_path, name);
    if (!save_mission_to(ctx, chosen.path)) {
      // Nothing was saved: the record keeps naming the file it came from.
      store_text(ctx, mission_path, old_path);
      report_failed_save(ctx, dialog);
      return;
    }
    store_text(ctx, GetMissionFileName(ctx), name);
  } else {
    const std::string path =
        read_guest_bytes_until_nul(ctx, BuildDataPath(ctx, 9, GetMissionFileName(ctx)), kTextSize) +
        read_guest_bytes_until_nul(ctx, image_word(image().mission_file_extension), 16);
    // The path is built in a 512-byte buffer: a longer one (a deep data
    // folder) would run past it. The save then stops silently, as for a
    // file that isn't there.
    if (path.size() >= kWorkSize) {
      debug_log(ctx, kSource, "mission path too long");
      return;
    }
    // Only a mission that has its file already is saved to it. The old file
    // goes only once the new one is written (save_mission_to), so the failed
    // removal that stops the game's save is asked here as whether the file
    // is there; the stop is silent, as the game's is.
    {
      GuestFrame frame(ctx);
      if (FileExists(ctx, stack_text(frame, ctx, path)) == 0) {
        debug_log(ctx, kSource, "no mission file to replace");
        return;
      }
    }
    if (!save_mission_to(ctx, path)) {
      report_failed_save(ctx, dialog);
      return;
    }
  }
  SaveLoadDialogControls(ctx, dialog);
  notice(ctx, dialog, image().saved_text, image().notice_caption);
  offer_script_file(ctx, dialog);
}

// ---- the other actions ----

void edit_messages(GuestContext& ctx) {
  GuestFrame frame(ctx);
  const uint32_t name = frame.alloc(kWorkSize);
  const uint32_t other = frame.alloc(kWorkSize);
  // The folder, language and mission names come from the options and the
  // mission; formatted whole they could run past the buffers into the frame.
  format_bounded_text(ctx, name, kWorkSize, image_word(image().message_file_format),
                      {GetPathEntry(ctx, 5), GetLanguageName(ctx), GetMissionScriptPath(ctx)});
  if (FileExists(ctx, name) == 0) {
    notice(ctx, 0, image().missing_messages_text, image().missing_messages_caption);
    // As above: only what fits the buffer is kept.
    format_bounded_text(ctx, other, kWorkSize, image_word(image().default_messages_format),
                        {GetPathEntry(ctx, 5), GetLanguageName(ctx)});
    if (CopyFileNoReplace(ctx, other, name) == 0)
      notice(ctx, 0, image().copy_failed_text, image().error_caption);
  }
  launch_editor(ctx, image().editor_format, name, kWorkSize);
}

void edit_language(GuestContext& ctx) {
  GuestFrame frame(ctx);
  const uint32_t name = frame.alloc(kWorkSize);
  // The language name comes from the options; a long one must not run past
  // the buffer, so only what fits is kept.
  sprintf_bounded_text(ctx, name, kWorkSize, image_word(image().language_file_format), GetLanguageName(ctx));
  launch_editor(ctx, image().editor_format, BuildDataPath(ctx, 5, name), kWorkSize);
}

void restart_engine(GuestContext& ctx, uint32_t dialog) {
  const uint32_t text_c = GetMissionRecordTextC(ctx);
  const uint32_t text_b = GetMissionRecordTextB(ctx);
  get_item_text(ctx, dialog, kMissionTextC, text_c, kTextCSize);
  if (StartEngine(ctx, text_c, text_b) == 0) {
    debug_log(ctx, kSource, "engine not started");
    return;
  }
  notice(ctx, dialog, image().engine_text, image().notice_caption);
  GuestFrame frame(ctx);
  const uint32_t name = frame.alloc(kWorkSize);
  // Texts B and C come from the mission file and may lack their terminator; the
  // name is kept to the buffer so that it cannot run into the frame.
  format_bounded_text(ctx, name, kWorkSize, image_word(image().object_data_format), {text_c, text_b});
  if (LoadFileObjects(ctx, BuildDataPath(ctx, 10, name)) == 0) debug_log(ctx, kSource, "objects not loaded");
}

void choose_scene_file(GuestContext& ctx, uint32_t dialog) {
  Chosen chosen;
  const Choice c{false, image_word(image().scene_filter), 0, kWorkSize, 0, image_word(image().scene_folder)};
  if (!choose(ctx, dialog, c, chosen)) return;
  store_text(ctx, GetMissionRecordTextB(ctx), without_extension(chosen.title));
  // The three characters after the file name's first underscore begin text
  // C (strncpy's way: no terminator after three, zeros after fewer). The
  // folders are not searched, since an underscore in a folder's name would
  // give text C letters of the folder; a name without one leaves text C
  // alone, where the game would copy from the failed search's null result.
  const size_t name_start = chosen.path.size() - std::min(chosen.path.size(), chosen.title.size());
  const size_t underscore = chosen.path.find('_', name_start);
  if (underscore != std::string::npos) {
    const std::string tail = chosen.path.substr(underscore + 1, 3);
    const uint32_t text_c = GetMissionRecordTextC(ctx);
    for (uint32_t i = 0; i < 3; ++i) ctx.write8(text_c + i, i < tail.size() ? static_cast<uint8_t>(tail[i]) : 0);
  }
  SaveLoadDialogControls(ctx, dialog);
}

void load_mission(GuestContext& ctx, uint32_t dialog) {
  Chosen chosen;
  const Choice c{false, image_word(image().mission_filter), 0, 256, 0, image_word(image().data_folder)};
  if (!choose(ctx, dialog, c, chosen)) return;
  store_text(ctx, GetMissionFileName(ctx), without_extension(chosen.title));
  for (int32_t p = 0; p < 4; ++p) SetPlayerSlotState(ctx, p, 1);
  SetSessionOption1(ctx, 1);
  if (EndMission(ctx) == 0) debug_log(ctx, kSource, "mission not ended");
  if (LoadMission(ctx, 3) == 0) debug_log(ctx, kSource, "mission not loaded");
  SaveLoadDialogControls(ctx, dialog);
  notice(ctx, dialog, image().loaded_text, image().notice_caption);
}

void new_map(GuestContext& ctx, uint32_t dialog) {
  const int32_t answer = message_box(ctx, dialog, image_word(image().new_map_text),
                                     image_word(image().question_caption), wm::kMbYesNoExclamation);
  if (answer == wm::kIdNo) return;
  const int32_t width = read_number(ctx, dialog, kMissionMapWidth, 20);
  const int32_t height = read_number(ctx, dialog, kMissionMapHeight, 20);
  if (width < kMapSideLow || width > kMapSideHigh) {
    debug_log(ctx, kSource, "map width out of range");
    return;
  }
  if (height < kMapSideLow || height > kMapSideHigh) {
    debug_log(ctx, kSource, "map height out of range");
    return;
  }
  // The map block holds 42 x 42 cells; a larger map keeps the old one.
  if (width * height > kMapCellLimit) {
    debug_log(ctx, kSource, "map larger than its block");
    return;
  }
  SetMissionMapSize(ctx, width, height);
  FreeMap(ctx);
  if (CreateMap(ctx) == 0) debug_log(ctx, kSource, "map not made");
}

// Opens the chosen file for the scene-object table; the handle, or nothing
// when the user cancelled or the file didn't open. A file that didn't open
// has no handle: the table would be read from, or written to, whatever the
// handle word last held.
bool open_object_file(GuestContext& ctx, uint32_t dialog, bool save, uint32_t& handle) {
  Chosen chosen;
  const Choice c{save, image_word(image().object_filter), save ? 1u : 0u, save ? kTextSize : 256u,
                 save ? image_word(image().default_object_file) : 0u, image_word(image().data_folder)};
  if (!choose(ctx, dialog, c, chosen)) return false;
  GuestFrame frame(ctx);
  const uint32_t word = frame.alloc(4);
  if (OpenFileReadWrite(ctx, word, stack_text(frame, ctx, chosen.path)) == 0) {
    debug_log(ctx, kSource, "object file not opened");
    return false;
  }
  handle = ctx.read32(word);
  return true;
}

void load_scene_objects(GuestContext& ctx, uint32_t dialog) {
  uint32_t handle = 0;
  if (!open_object_file(ctx, dialog, false, handle)) return;
  LoadSceneObjects(ctx, handle);
  CloseFileHandle(ctx, handle);
  SaveLoadDialogControls(ctx, dialog);
  notice(ctx, dialog, image().objects_loaded_text, image().notice_caption);
}

void save_scene_objects(GuestContext& ctx, uint32_t dialog) {
  uint32_t handle = 0;
  if (!open_object_file(ctx, dialog, true, handle)) return;
  SaveSceneObjects(ctx, handle);
  CloseFileHandle(ctx, handle);
}

// The command's action; 1 only for the message file of a mission without a path.
uint32_t on_command(GuestContext& ctx, uint32_t dialog, uint32_t wparam) {
  if (wparam < static_cast<uint32_t>(kMissionFirstCommand) || wparam > static_cast<uint32_t>(kMissionLastCommand))
    return 0;
  const auto id = static_cast<int32_t>(wparam);
  const DialogsImageData& ids = image();
  if (id == kMissionSaveAsId) {
    apply(ctx, dialog, true);
  } else if (id == ids.mission_save_id) {
    apply(ctx, dialog, false);
  } else if (id == ids.mission_close_id) {
    end_dialog(ctx, dialog, 0);
  } else if (id == ids.mission_messages_id) {
    if (ctx.read8(GetMissionScriptPath(ctx)) == 0) {
      notice(ctx, 0, ids.no_script_text, ids.error_caption);
      return 1;
    }
    edit_messages(ctx);
  } else if (id == ids.mission_language_id) {
    edit_language(ctx);
  } else if (id == ids.mission_engine_id) {
    restart_engine(ctx, dialog);
  } else if (id == ids.mission_scene_file_id) {
    choose_scene_file(ctx, dialog);
  } else if (id == ids.mission_load_id) {
    load_mission(ctx, dialog);
  } else if (id == ids.mission_new_map_id) {
    new_map(ctx, dialog);
  } else if (id == ids.mission_script_file_id) {
    open_dialog(ctx, kLaunchDialogResource, LaunchDialogProc.address);
  } else if (id == ids.mission_load_objects_id) {
    load_scene_objects(ctx, dialog);
  } else if (id == ids.mission_save_objects_id) {
    save_scene_objects(ctx, dialog);
  }
  return 0;
}

}  // namespace

GUEST_BODY(SaveLoadDialogProc)(GuestContext& ctx, uint32_t dialog, uint32_t message, uint32_t wparam, uint32_t) {
  switch (message) {
    case wm::kWmPaint:
      return paint(ctx, dialog);
    case wm::kWmInitDialog:
      SaveLoadDialogControls(ctx, dialog);
      return 0;
    case wm::kWmCommand:
      return on_command(ctx, dialog, wparam);
    default:
      return 0;
  }
}

void SaveLoadDialogControls(GuestContext& ctx, uint32_t dialog) {
  const uint32_t file_name = GetMissionFileName(ctx);
  enable_item(ctx, dialog, kMissionOwnFileButton, ctx.read8(file_name) != 0);
  {
    GuestFrame frame(ctx);
    const uint32_t text = frame.alloc(kNumberSize);
    // The one-value format is a game text; what it prints is kept to the
    // number buffer.
    format_bounded_text(ctx, text, kNumberSize, image_word(image().flag_format),
                        {static_cast<uint32_t>(static_cast<int8_t>(GetMissionRecordFlag(ctx)))});
    set_item_text(ctx, dialog, kMissionFlag, text);
  }
  for (int32_t p = 0; p < 4; ++p)
    show_number(ctx, dialog, kMissionPlayerWords[static_cast<size_t>(p)], GetMissionPlayerSetting(ctx, p), false);
  show_number(ctx, dialog, kMissionWordA, GetMissionValueA(ctx), false);
  show_number(ctx, dialog, kMissionWordB, GetMissionValueB(ctx), false);
  show_text(ctx, dialog, kMissionFileNameText, file_name, kTextSize);
  show_text(ctx, dialog, kMissionTextA, GetMissionRecordTextA(ctx), kTextSize);
  show_text(ctx, dialog, kMissionPathText, GetMissionScriptPath(ctx), kTextSize);
  show_text(ctx, dialog, kMissionTextC, GetMissionRecordTextC(ctx), kTextCSize + 1);
  show_number(ctx, dialog, kMissionOptionB, static_cast<int32_t>(GetMissionOptionB(ctx) & 0xFF), true);
  show_text(ctx, dialog, kMissionTextB, GetMissionRecordTextB(ctx), kTextSize);
  show_number(ctx, dialog, kMissionMapWidth, GetMissionMapWidth(ctx), true);
  show_number(ctx, dialog, kMissionMapHeight, GetMissionMapHeight(ctx), true);
  show_number(ctx, dialog, kMissionWordC, GetMissionValueC(ctx) / kWordCUnit, false);
  for (int32_t button : kMissionKindButtons) check_item(ctx, dialog, button, false);
  const uint32_t kind = GetSkipDeploymentFlag(ctx) & 0xFF;
  if (kind >= 1 && kind <= 5) check_item(ctx, dialog, kMissionKindButtons[kind - 1], true);
  PlaceWindowOnScreen(ctx, dialog);
}

}  // namespace game::exe
