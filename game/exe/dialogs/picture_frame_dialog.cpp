// The picture-frame dialog: opens one picture set whole into a memory block,
// pages through its frames, sets the shown frame's hot spot where the user
// clicks, exchanges two frames' records and writes the set back.
#include <algorithm>

#include "exe/common/shared_texts.h"
#include "exe/common/window_messages.h"
#include "exe/dialogs/picture_internal.h"
#include "exe/display/bitmaps.h"
#include "exe/display/gdi.h"
#include "exe/display/mouse.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/window_helpers.h"

namespace game::exe {

using namespace picture;

namespace {

constexpr char kSource[] = "picture_frames";
constexpr uint32_t kChooserBuffer = 512;
constexpr size_t kFileNameKept = 263;
constexpr uint32_t kNumbersTextSize = 64;
constexpr uint32_t kExchangeTextLimit = 20;
constexpr uint32_t kPaintRecordSize = 64;
// Frames wider or taller than this are not pictures of the game.
constexpr int64_t kLargestSide = 1 << 16;

PictureFrameDialogState& state() { return picture_frame_dialog_state(); }

uint32_t set_data(GuestContext& ctx) {
  return state().set_block == -1 ? 0u : GetMemBlockPtr(ctx, state().set_block);
}

int32_t frame_count(GuestContext& ctx) { return static_cast<int32_t>(GetPictureWord1(ctx, set_data(ctx))); }

void redraw(GuestContext& ctx, uint32_t dialog) {
  const uint32_t set = set_data(ctx);
  ShowPictureFrame(ctx, dialog_item(ctx, dialog, kFrameView), state().current_frame, set,
                   check_state(ctx, dialog, kFrameViewMode));
  ShowPictureFrameInfo(ctx, dialog_item(ctx, dialog, kFrameRecordText), state().current_frame, set);
}

void set_numbers(GuestContext& ctx, uint32_t dialog, int32_t id, uint32_t PictureToolsImageData::*format, uint32_t a,
                 uint32_t b) {
  GuestFrame frame(ctx);
  const uint32_t text = frame.alloc(kNumbersTextSize);
  // The format is a game text; what it prints is kept to the buffer so that
  // it cannot run on into the frame.
  sprintf_bounded_text(ctx, text, kNumbersTextSize, image_text(format), a, b);
  set_item_text(ctx, dialog, id, text);
}

void show_header(GuestContext& ctx, uint32_t dialog) {
  const uint32_t set = set_data(ctx);
  set_numbers(ctx, dialog, kFrameSetHeader, &PictureToolsImageData::header_format, GetPictureWord0(ctx, set),
              GetPictureWord1(ctx, set));
}

// Asks for a file with the two 512-byte buffers preset with the shared text;
// false when the user cancels.
bool choose_file(GuestContext& ctx, uint32_t dialog, uint32_t filter, uint32_t folder, std::string& path) {
  GuestFrame frame(ctx);
  const uint32_t ofn = frame.alloc(kOfnSize);
  const uint32_t file = frame.alloc(kChooserBuffer);
  const uint32_t title = frame.alloc(kChooserBuffer);
  guest_fill(ctx, ofn, 0, kOfnSize);
  // The empty text fits both buffers.
  copy_guest_text(ctx, file, texts::kEmptyText, kChooserBuffer);
  copy_guest_text(ctx, title, texts::kEmptyText, kChooserBuffer);
  ctx.write32(ofn, kOfnSize);
  ctx.write32(ofn + kOfnOwner, dialog);
  ctx.write32(ofn + kOfnFilter, filter);
  ctx.write32(ofn + kOfnFilterIndex, 0);
  ctx.write32(ofn + kOfnFile, file);
  ctx.write32(ofn + kOfnMaxFile, kChooserBuffer);
  ctx.write32(ofn + kOfnFileTitle, title);
  ctx.write32(ofn + kOfnMaxFileTitle, kChooserBuffer);
  ctx.write32(ofn + kOfnInitialDir, folder);
  ctx.write32(ofn + kOfnFlags, kFrameChooserFlags);
  const uint32_t chosen = call_guest<Stdcall, uint32_t(uint32_t)>(
      ctx, import_slot_address(ctx, "comdlg32.dll", "GetOpenFileNameA"), ofn);
  if (chosen == 0) return false;
  path = read_guest_bytes_until_nul(ctx, file, kChooserBuffer - 1);
  return true;
}

// Reads the set the state names into a new block; on success the block of
// the set held before goes back. A file that can't be read or doesn't hold a
// whole set leaves the set held before in place: the frame count, the
// records' offsets and sizes are the file's own words, and the views read
// pixels and records where they point.
bool read_set(GuestContext& ctx, int line) {
  GuestFrame frame(ctx);
  const uint32_t name = stack_text(frame, ctx, state().file_name);
  const uint32_t word = frame.alloc(4);
  if (ReadFileToBlock(ctx, name, word) == 0) {
    debug_log(ctx, kSource, line);
    return false;
  }
  const int32_t block = ctx.read_i32(word);
  const uint32_t size = ctx.read32(memory_block_entry(block) + kBlockBytes) - 1;
  if (!PictureSetFits(ctx, GetMemBlockPtr(ctx, block), size)) {
    FreeMemBlock(ctx, block);
    debug_log(ctx, kSource, line, "not a picture set");
    return false;
  }
  if (state().set_block != -1) FreeMemBlock(ctx, state().set_block);
  state().set_block = block;
  return true;
}

void on_init(GuestContext& ctx, uint32_t dialog) {
  PlaceWindowOnScreen(ctx, dialog);
  state().current_frame = -1;
  // A set still held from a dialog that ended without its WM_DESTROY would
  // keep its block for the rest of the run.
  if (state().set_block != -1) FreeMemBlock(ctx, state().set_block);
  state().set_block = -1;

  std::string path;
  if (!choose_file(ctx, dialog, image_text(&PictureToolsImageData::palette_filter),
                   image_text(&PictureToolsImageData::palette_folder), path))
    return;
  GuestFrame frame(ctx);
  const uint32_t palette = frame.alloc(kPaletteRecordSize);
  guest_fill(ctx, palette, 0, kPaletteRecordSize);
  ctx.write16(palette, 0x300);
  ctx.write16(palette + 2, 256);
  if (LoadBitmapPalette(ctx, stack_text(frame, ctx, path), palette, 0, 255) == 0) debug_log(ctx, kSource, 254);
  const uint32_t dc = window_dc(ctx, "GetDC", dialog);
  CreateGdiPalette(ctx, palette);
  RealizeGdiPalette(ctx, dc);
  release_dc(ctx, dialog, dc);
  set_item_text(ctx, dialog, kFrameFileName, image_text(&PictureToolsImageData::file_name_preset));
}

void on_open(GuestContext& ctx, uint32_t dialog) {
  std::string path;
  if (!choose_file(ctx, dialog, image_text(&PictureToolsImageData::set_filter),
                   image_text(&PictureToolsImageData::set_folder), path))
    return;
  // A cut name would be another file, and save would write there.
  if (path.size() > kFileNameKept) {
    debug_log(ctx, kSource, 325, "path too long");
    return;
  }
  state().file_name = path;
  if (!read_set(ctx, 325)) return;
  {
    GuestFrame frame(ctx);
    set_item_text(ctx, dialog, kFrameFileName, stack_text(frame, ctx, state().file_name));
  }
  state().current_frame = 0;
  show_header(ctx, dialog);
  redraw(ctx, dialog);
}

void on_exchange(GuestContext& ctx, uint32_t dialog) {
  if (state().current_frame == -1) return;
  GuestFrame frame(ctx);
  const uint32_t text = frame.alloc(kExchangeTextLimit);
  get_item_text(ctx, dialog, kFrameExchangeWith, text, kExchangeTextLimit);
  const int32_t n = guest_atoi(ctx, text);
  if (n < 0 || n > frame_count(ctx) - 1) {
    debug_log(ctx, kSource, "exchange frame out of range");
    return;
  }
  const uint32_t set = set_data(ctx);
  const uint32_t a = GetPictureFrame(ctx, state().current_frame, set), b = GetPictureFrame(ctx, n, set);
  const uint32_t copy = frame.alloc(kPictureFrameSize);
  guest_copy(ctx, copy, a, kPictureFrameSize);
  guest_copy(ctx, a, b, kPictureFrameSize);
  guest_copy(ctx, b, copy, kPictureFrameSize);
  redraw(ctx, dialog);
}

void on_save(GuestContext& ctx) {
  if (state().set_block == -1) return;
  GuestFrame frame(ctx);
  const uint32_t name = stack_text(frame, ctx, state().file_name);
  const uint32_t word = frame.alloc(4);
  const int32_t block = state().set_block;
  const uint32_t size = ctx.read32(memory_block_entry(block) + kBlockBytes) - 1;
  bool written = false;
  // A file that can't be opened gives no handle to write through or to
  // close: the save counts as a failed write.
  if (OpenFileReadWrite(ctx, word, name) != 0) {
    const uint32_t handle = ctx.read32(word);
    written = FileWrite(ctx, handle, GetMemBlockPtr(ctx, block), size) != 0;
    CloseFileHandle(ctx, handle);
  }
  if (!written)
    debug_log(ctx, kSource, 510);
  else
    debug_log(ctx, kSource, "picture set written");
}

void on_reload(GuestContext& ctx, uint32_t dialog) {
  if (!read_set(ctx, 532)) return;
  state().current_frame = 0;
  show_header(ctx, dialog);
  redraw(ctx, dialog);
}

void on_command(GuestContext& ctx, uint32_t dialog, uint32_t wparam) {
  if (wparam - static_cast<uint32_t>(kFrameFirstCommand) >= 249) return;
  const auto id = static_cast<int32_t>(wparam);
  const PictureToolsImageData& ids = picture_tools_image_data();
  PictureFrameDialogState& s = state();
  if (id == ids.frame_open_id) {
    on_open(ctx, dialog);
  } else if (id == ids.frame_previous_id) {
    if (s.current_frame == -1 || s.current_frame == 0) return;
    --s.current_frame;
    redraw(ctx, dialog);
  } else if (id == ids.frame_next_id) {
    if (s.current_frame == -1 || s.current_frame == frame_count(ctx) - 1) return;
    ++s.current_frame;
    redraw(ctx, dialog);
  } else if (id == ids.frame_exchange_id) {
    on_exchange(ctx, dialog);
  } else if (id == ids.frame_redraw_id) {
    if (s.current_frame != -1) redraw(ctx, dialog);
  } else if (id == ids.frame_close_id) {
    call_guest<Stdcall, uint32_t(uint32_t, int32_t)>(ctx, user32(ctx, "EndDialog"), dialog, -1);
  } else if (id == ids.frame_save_id) {
    on_save(ctx);
  } else if (id == ids.frame_reload_id) {
    on_reload(ctx, dialog);
  }
}

void on_mouse_move(GuestContext& ctx, uint32_t dialog) {
  PictureFrameDialogState& s = state();
  GuestFrame frame(ctx);
  const uint32_t rect = frame.alloc(16);
  // A view the system can't measure leaves the rectangle as it was: empty,
  // not what an earlier call left on the stack.
  guest_fill(ctx, rect, 0, 16);
  window_rect(ctx, dialog_item(ctx, dialog, kFrameView), rect);
  ReadMouseScreenPosition(ctx);
  const int32_t x = GetMouseX(ctx), y = GetMouseY(ctx);
  const int32_t left = ctx.read_i32(rect), top = ctx.read_i32(rect + 4);
  if (left <= x && x <= ctx.read_i32(rect + 8) && top <= y && y <= ctx.read_i32(rect + 12)) {
    s.view_x = x - left;
    s.view_y = y - top;
  } else {
    s.view_x = s.view_y = -1;
  }
  set_numbers(ctx, dialog, kFramePointer, &PictureToolsImageData::pointer_format, static_cast<uint32_t>(s.view_x),
              static_cast<uint32_t>(s.view_y));
  if (s.current_frame == -1 || s.view_x == -1) {
    s.candidate_x = s.candidate_y = -1;
    return;
  }
  MapViewPointToFrame(ctx, dialog, s.view_x, s.view_y, s.candidate_x, s.candidate_y);
  set_numbers(ctx, dialog, kFrameCandidate, &PictureToolsImageData::candidate_format,
              static_cast<uint32_t>(s.candidate_x), static_cast<uint32_t>(s.candidate_y));
}

void on_click(GuestContext& ctx, uint32_t dialog) {
  const PictureFrameDialogState& s = state();
  if (s.current_frame == -1 || s.candidate_x == -1) return;
  const uint32_t record = GetPictureFrame(ctx, s.current_frame, set_data(ctx));
  ctx.write32(record + kFrameRecordOriginX, static_cast<uint32_t>(s.candidate_x));
  ctx.write32(record + kFrameRecordOriginY, static_cast<uint32_t>(s.candidate_y));
  redraw(ctx, dialog);
}

}  // namespace

PictureFrameDialogState& picture_frame_dialog_state() {
  static PictureFrameDialogState s;
  return s;
}

// The set is read from a file the user picks: its header, frame table and
// records are checked here so that no later step reads past the block. The
// offsets are summed in 64 bits, where no sum of the file's words can wrap
// back under the size.
bool PictureSetFits(GuestContext& ctx, uint32_t set, uint32_t size) {
  if (size < kPictureSetHeaderSize) return false;
  const uint64_t count = ctx.read32(set + kPictureFrameCount);
  const uint64_t table = ctx.read32(set + kPictureFrameTable);
  const uint64_t area = ctx.read32(set + kPicturePixelArea);
  // The dialog shows frame 0 as soon as a set is read: a set without frames
  // would have that record read from past its table.
  if (count == 0 || table + kPictureFrameSize * count > size) return false;
  for (uint64_t i = 0; i < count; ++i) {
    const uint32_t record = set + static_cast<uint32_t>(table + kPictureFrameSize * i);
    const int64_t width = ctx.read_i32(record + kFrameRecordWidth);
    const int64_t height = ctx.read_i32(record + kFrameRecordHeight);
    // A negative or oversized side would wrap the end computed below.
    if (width < 0 || height < 0 || width > kLargestSide || height > kLargestSide) return false;
    const uint64_t end = area + ctx.read32(record + kFrameRecordPixels) + static_cast<uint64_t>(width * height);
    if (end > size) return false;
  }
  return true;
}

uint32_t PictureFrameDialogProc(GuestContext& ctx, uint32_t dialog, uint32_t message, uint32_t wparam, uint32_t) {
  switch (message) {
    case wm::kWmInitDialog:
      on_init(ctx, dialog);
      return 0;
    case wm::kWmCommand:
      on_command(ctx, dialog, wparam);
      return 0;
    case wm::kWmMouseMove:
      on_mouse_move(ctx, dialog);
      return 0;
    case wm::kWmLButtonDown:
      on_click(ctx, dialog);
      return 0;
    case wm::kWmPaint: {
      GuestFrame frame(ctx);
      const uint32_t paint = frame.alloc(kPaintRecordSize);
      using PaintFn = uint32_t(uint32_t, uint32_t);
      call_guest<Stdcall, PaintFn>(ctx, user32(ctx, "BeginPaint"), dialog, paint);
      if (state().current_frame != -1) redraw(ctx, dialog);
      call_guest<Stdcall, PaintFn>(ctx, user32(ctx, "EndPaint"), dialog, paint);
      return 1;
    }
    case wm::kWmDestroy:
      if (state().set_block != -1) FreeMemBlock(ctx, state().set_block);
      state().set_block = -1;
      return 0;
    default:
      return 0;
  }
}

void MapViewPointToFrame(GuestContext& ctx, uint32_t dialog, int32_t view_x, int32_t view_y, int32_t& x_out,
                         int32_t& y_out) {
  const uint32_t set = set_data(ctx);
  const int32_t frame = state().current_frame;
  // Without a shown frame its record would be read from guest address 0 or
  // from outside the frame table; the outputs stay as they are.
  if (set == 0 || frame < 0 || frame >= frame_count(ctx)) return;
  GuestFrame locals(ctx);
  const uint32_t rect = locals.alloc(16);
  guest_fill(ctx, rect, 0, 16);  // empty when the view can't be measured, as above
  window_rect(ctx, dialog_item(ctx, dialog, kFrameView), rect);
  // in 64 bits: the frame's hot-spot words come from the file, and the 32-bit
  // differences and sums with them would wrap
  const int64_t view_width = std::abs(int64_t{ctx.read_i32(rect + 8)} - ctx.read_i32(rect));
  const int64_t view_height = std::abs(int64_t{ctx.read_i32(rect + 12)} - ctx.read_i32(rect + 4));
  const int32_t w = GetPictureFrameWidth(ctx, frame, set), h = GetPictureFrameHeight(ctx, frame, set);
  if (check_state(ctx, dialog, kFrameViewMode) == 0) {
    // A view without area has no point to map, and the scaling would
    // divide by zero.
    if (view_width == 0 || view_height == 0) {
      x_out = y_out = -1;
      return;
    }
    const auto x = static_cast<int32_t>(static_cast<uint32_t>(w) * static_cast<uint32_t>(view_x));
    const auto y = static_cast<int32_t>(static_cast<uint32_t>(h) * static_cast<uint32_t>(view_y));
    x_out = static_cast<int32_t>(x / view_width);
    y_out = static_cast<int32_t>(y / view_height);
    return;
  }
  const int64_t x0 = view_width / 2 - GetPictureFrameWord28(ctx, frame, set);
  const int64_t y0 = view_height / 2 - GetPictureFrameWord32(ctx, frame, set);
  if (x0 <= view_x && view_x <= x0 + w && y0 <= view_y && view_y <= y0 + h) {
    x_out = static_cast<int32_t>(view_x - x0);
    y_out = static_cast<int32_t>(view_y - y0);
  }
}

}  // namespace game::exe
