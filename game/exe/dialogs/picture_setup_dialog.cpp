// The picture set-up dialog: its controls hold the builder's settings, its
// list box the files of the current directory; its commands browse for a
// file, open the frame dialog, close, and run the builder.
#include "exe/common/shared_texts.h"
#include "exe/common/window_messages.h"
#include "exe/dialogs/picture_internal.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/process.h"
#include "exe/shell/window_helpers.h"
#include "exe/shell/window_state.h"

namespace game::exe {

using namespace picture;

namespace {

constexpr char kSource[] = "picture_setup";
constexpr uint32_t kDirectoryBuffer = 261;
constexpr uint32_t kNumberBuffer = 8;  // at most seven characters
constexpr uint32_t kBrowseBuffer = 256;
constexpr uint32_t kBrowseTextSize = 264;
constexpr uint32_t kBrowseCutCharacters = 10;
constexpr uint32_t kLbnDoubleClick = 2;

uint32_t kernel32(GuestContext& ctx, const char* function) {
  return import_slot_address(ctx, "kernel32.dll", function);
}

// The buffer starts empty: a directory the system doesn't give (one longer
// than the buffer) leaves an empty text, not the stack's old bytes.
uint32_t current_directory(GuestContext& ctx, uint32_t buffer) {
  ctx.write8(buffer, 0);
  return call_guest<Stdcall, uint32_t(uint32_t, uint32_t)>(ctx, kernel32(ctx, "GetCurrentDirectoryA"), kPathSize,
                                                           buffer);
}

uint32_t list_directory(GuestContext& ctx, uint32_t dialog, uint32_t path) {
  using Fn = uint32_t(uint32_t, uint32_t, int32_t, int32_t, uint32_t);
  return call_guest<Stdcall, Fn>(ctx, user32(ctx, "DlgDirListA"), dialog, path, kSetupFileList, 0, kSetupListTypes);
}

void on_init(GuestContext& ctx, uint32_t dialog) {
  PlaceWindowOnScreen(ctx, dialog);
  GuestFrame frame(ctx);
  const uint32_t empty = frame.alloc(4);
  ctx.write32(empty, 0);
  set_item_text(ctx, dialog, kSetupSharedText, texts::kEmptyText);
  set_item_text(ctx, dialog, kSetupBrowseResult, empty);
  set_item_text(ctx, dialog, kSetupOutputFolder, GetPathEntry(ctx, 4));
  set_item_text(ctx, dialog, kSetupOutputName, texts::kEmptyText);
  const uint32_t directory = frame.alloc(kDirectoryBuffer);
  current_directory(ctx, directory);
  ctx.write8(directory + kDirectoryBuffer - 1, 0);  // the list reads a text that ends, whatever came back
  list_directory(ctx, dialog, directory);
  set_item_text(ctx, dialog, kSetupOriginX, image_text(&PictureToolsImageData::origin_x_preset));
  set_item_text(ctx, dialog, kSetupOriginY, image_text(&PictureToolsImageData::origin_y_preset));
  set_item_text(ctx, dialog, kSetupKeyColour, image_text(&PictureToolsImageData::key_colour_preset));
}

void on_browse(GuestContext& ctx, uint32_t dialog) {
  const uint32_t pattern = image_text(&PictureToolsImageData::browse_pattern);
  GuestFrame frame(ctx);
  const uint32_t ofn = frame.alloc(kOfnSize);
  const uint32_t file = frame.alloc(kBrowseBuffer);
  const uint32_t folder = frame.alloc(kPathSize);
  guest_fill(ctx, ofn, 0, kOfnSize);
  // The pattern is the game's own text and fits; the folder starts empty.
  copy_guest_text(ctx, file, pattern, kBrowseBuffer);
  copy_guest_text(ctx, folder, texts::kEmptyText, kPathSize);
  ctx.write32(ofn, kOfnSize);
  ctx.write32(ofn + kOfnOwner, dialog);
  ctx.write32(ofn + kOfnFile, file);
  ctx.write32(ofn + kOfnMaxFile, kBrowseBuffer);
  ctx.write32(ofn + kOfnFilterIndex, 1);
  ctx.write32(ofn + kOfnInitialDir, folder);
  ctx.write32(ofn + kOfnDefExt, image_text(&PictureToolsImageData::browse_extension));
  if (call_guest<Stdcall, uint32_t(uint32_t)>(ctx, import_slot_address(ctx, "comdlg32.dll", "GetOpenFileNameA"),
                                              ofn) == 0)
    return;
  // The shared text, the chosen path without its last ten characters (all
  // of a shorter one), the pattern.
  std::string path = read_guest_bytes_until_nul(ctx, file, kBrowseBuffer - 1);
  if (path.size() >= kBrowseCutCharacters) path.resize(path.size() - kBrowseCutCharacters);
  std::string text = read_guest_bytes_until_nul(ctx, texts::kEmptyText, kBrowseTextSize) + path +
                     read_guest_bytes_until_nul(ctx, pattern, kBrowseTextSize);
  if (text.size() >= kBrowseTextSize) text.resize(kBrowseTextSize - 1);
  set_item_text(ctx, dialog, kSetupBrowseResult, stack_text(frame, ctx, text));
}

void on_frames(GuestContext& ctx) {
  GuestFrame frame(ctx);
  const uint32_t saved = frame.alloc(kDirectoryBuffer);
  current_directory(ctx, saved);
  ctx.write8(saved + kDirectoryBuffer - 1, 0);  // restored from a text that ends, whatever came back
  using DialogFn = int32_t(uint32_t, int32_t, uint32_t, uint32_t, uint32_t);
  call_guest<Stdcall, DialogFn>(ctx, user32(ctx, "DialogBoxParamA"), ctx.read32(kAppInstance),
                                kFrameDialogResource, ctx.read32(kMainWindow),
                                image_text(&PictureToolsImageData::frame_dialog_proc), 0u);
  call_guest<Stdcall, uint32_t(uint32_t)>(ctx, kernel32(ctx, "SetCurrentDirectoryA"), saved);
}

void on_command(GuestContext& ctx, uint32_t dialog, uint32_t wparam) {
  if ((wparam >> 16) == kLbnDoubleClick && (wparam & 0xFFFF) == static_cast<uint32_t>(kSetupFileList)) {
    GuestFrame frame(ctx);
    // A double click with no entry selected writes nothing: the cleared
    // buffer lists the current directory again, where the game listed
    // whatever its stack held there.
    const uint32_t selected = frame.alloc(kDirectoryBuffer);
    guest_fill(ctx, selected, 0, kDirectoryBuffer);
    call_guest<Stdcall, uint32_t(uint32_t, uint32_t, uint32_t, int32_t)>(ctx, user32(ctx, "DlgDirSelectExA"), dialog,
                                                                         selected, kDirectoryBuffer, kSetupFileList);
    ctx.write8(selected + kDirectoryBuffer - 1, 0);  // relisted from a text that ends, whatever came back
    list_directory(ctx, dialog, selected);
  }
  if (wparam - static_cast<uint32_t>(kSetupFirstCommand) > 100) return;
  const auto id = static_cast<int32_t>(wparam);
  const PictureToolsImageData& ids = picture_tools_image_data();
  if (id == ids.setup_browse_id) {
    on_browse(ctx, dialog);
  } else if (id == ids.setup_frames_id) {
    on_frames(ctx);
  } else if (id == ids.setup_close_id) {
    call_guest<Stdcall, uint32_t(uint32_t, int32_t)>(ctx, user32(ctx, "EndDialog"), dialog, -1);
  } else if (id == ids.setup_run_id) {
    ReadPictureSetupDialog(ctx, dialog, dialog_item(ctx, dialog, kSetupFileList));
  }
}

}  // namespace

GUEST_BODY(PictureSetupDialogProc)(GuestContext& ctx, uint32_t dialog, uint32_t message, uint32_t wparam, uint32_t) {
  if (message == wm::kWmInitDialog)
    on_init(ctx, dialog);
  else if (message == wm::kWmCommand)
    on_command(ctx, dialog, wparam);
  return 0;
}

int32_t ReadPictureSetupDialog(GuestContext& ctx, uint32_t dialog, uint32_t list_box) {
  GuestFrame frame(ctx);
  const uint32_t prefix = frame.alloc(kPathSize);
  const uint32_t name = frame.alloc(kPathSize);
  get_item_text(ctx, dialog, kSetupOutputFolder, prefix, kPathSize);
  get_item_text(ctx, dialog, kSetupOutputName, name, kPathSize);
  // The joined prefix must fit its buffer whole: a cut one names another file.
  const std::string joined =
      read_guest_bytes_until_nul(ctx, prefix, kPathSize) + read_guest_bytes_until_nul(ctx, name, kPathSize);
  if (joined.size() >= kPathSize) {
    debug_log(ctx, kSource, "output path too long");
    return 0;
  }
  copy_to_guest(ctx, prefix, joined.data(), static_cast<uint32_t>(joined.size()));
  ctx.write8(prefix + static_cast<uint32_t>(joined.size()), 0);

  auto number = [&](int32_t id, uint32_t capacity) {
    GuestFrame text_frame(ctx);
    const uint32_t text = text_frame.alloc(capacity);
    get_item_text(ctx, dialog, id, text, capacity);
    return guest_atoi(ctx, text);
  };
  const int32_t origin_x = number(kSetupOriginX, kNumberBuffer);
  const int32_t origin_y = number(kSetupOriginY, kNumberBuffer);

  const uint32_t preview = dialog_item(ctx, dialog, kSetupPreview);
  const uint32_t dc = window_dc(ctx, "GetDC", preview);
  // A preview whose rectangle the system doesn't give measures 0 x 0, not
  // the stack's old bytes.
  const uint32_t rect = frame.alloc(16);
  guest_fill(ctx, rect, 0, 16);
  window_rect(ctx, preview, rect);

  const int32_t align = is_checked(ctx, dialog, kSetupAlign);
  const int32_t font_mode = is_checked(ctx, dialog, kSetupFontMode);
  const int32_t crop = is_checked(ctx, dialog, kSetupCrop);
  const int32_t bold = is_checked(ctx, dialog, kSetupBold);
  const int32_t italic = is_checked(ctx, dialog, kSetupItalic);
  const int32_t relief = is_checked(ctx, dialog, kSetupRelief);
  const int32_t outline = is_checked(ctx, dialog, kSetupOutline);
  const int32_t corner = is_checked(ctx, dialog, kSetupCorner);

  const uint32_t face = frame.alloc(kPathSize);
  get_item_text(ctx, dialog, kSetupFaceName, face, kPathSize);
  const int32_t font_height = number(kSetupFontHeight, kPathSize);
  const int32_t descent = number(kSetupDescent, kPathSize);
  const int32_t first_code = number(kSetupFirstCode, kPathSize);
  const int32_t last_code = number(kSetupLastCode, kPathSize);
  const int32_t colour1 = number(kSetupOutlineColour1, kPathSize);
  const int32_t colour2 = number(kSetupOutlineColour2, kPathSize);
  const int32_t colour3 = number(kSetupOutlineColour3, kPathSize);
  const int32_t key = number(kSetupKeyColour, kPathSize);

  // Cleared first, so the three bytes after the crop switch's byte, which
  // the game leaves as the stack had them, are 0; the builder reads only
  // the switch's low byte.
  const uint32_t params = frame.alloc(kPictureJobParamsSize);
  guest_fill(ctx, params, 0, kPictureJobParamsSize);
  auto put = [&](uint32_t field, int32_t value) { ctx.write32(params + field, static_cast<uint32_t>(value)); };
  put(kJobPreviewWidth, ctx.read_i32(rect + 8) - ctx.read_i32(rect));
  put(kJobPreviewHeight, ctx.read_i32(rect + 12) - ctx.read_i32(rect + 4));
  ctx.write32(params + kJobOutputPrefix, prefix);
  ctx.write8(params + kJobCrop, static_cast<uint8_t>(crop));
  put(kJobOriginX, origin_x);
  put(kJobOriginY, origin_y);
  put(kJobAlign, align);
  put(kJobKeyColour, key);
  put(kJobOutline, outline);
  put(kJobOutlineColour1, colour1);
  put(kJobOutlineColour2, colour2);
  put(kJobOutlineColour3, colour3);
  put(kJobFontMode, font_mode);
  put(kJobFirstCode, first_code);
  put(kJobLastCode, last_code);
  ctx.write32(params + kJobFaceName, face);
  put(kJobBold, bold);
  put(kJobItalic, italic);
  put(kJobCorner, corner);
  put(kJobRelief, relief);
  put(kJobFontHeight, font_height);
  put(kJobDescent, descent);

  const int32_t finished = ProcessPictureList(ctx, dc, list_box, params);
  release_dc(ctx, preview, dc);
  if (finished == 0) {
    debug_log(ctx, kSource, 463);
    return 0;
  }
  return 1;
}

}  // namespace game::exe
