// The picture-set builder: each picture of the list box (BMP files) or of a
// range of character codes (glyphs of a font) is decorated, cut, shown in the
// preview and appended: its pixels to the set file, its frame record to the
// index file. At the end the index file gets the real header and the two are
// joined, the index in front, into the finished set.
#include <algorithm>

#include "exe/common/window_messages.h"
#include "exe/dialogs/picture_internal.h"
#include "exe/display/bitmaps.h"
#include "exe/display/gdi.h"
#include "exe/display/palette.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/window_helpers.h"

namespace game::exe {

using namespace picture;

namespace {

constexpr char kSource[] = "picture_builder";
constexpr char kFrameBlockName[] = "picture frame";
constexpr int32_t kCanvasWidth = 640;
constexpr int32_t kCanvasHeight = 480;
// The biggest list picture the builder takes: far more than any of the
// game's pictures, small enough for every size it computes.
constexpr uint64_t kLargestPicture = uint64_t{1} << 24;
constexpr int32_t kGlyphTextSize = 6;
constexpr int32_t kBoldWeight = 700;
constexpr int32_t kNormalWeight = 400;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kTransparent = 1;
constexpr uint32_t kBaselineAlign = 24;  // TA_BASELINE

uint32_t slot_word(int32_t slot, uint32_t field) { return dib_section(slot) + field; }

void clear_palette(GuestContext& ctx, uint32_t palette) {
  guest_fill(ctx, palette, 0, kPaletteRecordSize);
  ctx.write16(palette, 0x300);
  ctx.write16(palette + 2, 256);
}

void set_colour(GuestContext& ctx, uint32_t palette, uint32_t entry, uint8_t red, uint8_t green, uint8_t blue) {
  const uint32_t at = palette + 4 + 4 * entry;
  ctx.write8(at, red);
  ctx.write8(at + 1, green);
  ctx.write8(at + 2, blue);
}

// The glyph preview's palette: a grey ramp with black at 255, and the
// builder's five marking colours at 1..5.
void glyph_palette(GuestContext& ctx, uint32_t palette) {
  for (uint32_t i = 0; i < 255; ++i) {
    const auto grey = static_cast<uint8_t>(i);
    set_colour(ctx, palette, i, grey, grey, grey);
  }
  set_colour(ctx, palette, 1, 255, 0, 0);
  set_colour(ctx, palette, 2, 0, 255, 0);
  set_colour(ctx, palette, 3, 0, 0, 255);
  set_colour(ctx, palette, 4, 255, 0, 255);
  set_colour(ctx, palette, 5, 0, 255, 255);
}

// `prefix` followed by `name` into the 260-byte buffer at `dst`; false when
// the joined path doesn't fit.
bool join_path(GuestContext& ctx, uint32_t dst, uint32_t prefix, uint32_t name) {
  const std::string joined =
      read_guest_bytes_until_nul(ctx, prefix, kPathSize) + read_guest_bytes_until_nul(ctx, name, kPathSize);
  // The prefix comes from the dialog's edit box: a longer path would run
  // past the 260-byte buffer.
  if (joined.size() >= kPathSize) return false;
  copy_to_guest(ctx, dst, joined.data(), static_cast<uint32_t>(joined.size()));
  ctx.write8(dst + static_cast<uint32_t>(joined.size()), 0);
  return true;
}

enum class Entry { kFile, kNone, kFolder };

// Selects entry `index` of the list box and reads its text into `name`
// (260 bytes): a file, no such entry, or a folder or drive entry.
Entry read_list_entry(GuestContext& ctx, uint32_t list_box, int32_t index, uint32_t name) {
  send_message(ctx, list_box, wm::kLbSetCurSel, static_cast<uint32_t>(index), 0);
  const uint32_t selected = send_message(ctx, list_box, wm::kLbGetCurSel, 0, 0);
  if (selected == wm::kLbErr) return Entry::kNone;
  // An entry too long for the 260-byte name buffer is not read: the list
  // box would write it whole, past the buffer's end.
  const uint32_t length = send_message(ctx, list_box, wm::kLbGetTextLen, selected, 0);
  if (length == wm::kLbErr || length >= kPathSize) return Entry::kNone;
  // Emptied first: a list box that answers without writing would otherwise
  // leave the last picture's name, and that picture would be taken twice.
  ctx.write8(name, 0);
  send_message(ctx, list_box, wm::kLbGetText, selected, name);
  ctx.write8(name + kPathSize - 1, 0);
  const uint8_t first = ctx.read8(name);
  return first == '[' || first == '.' ? Entry::kFolder : Entry::kFile;
}

// Copies the cut rectangle of the picture into `dst`, rows packed. Columns
// and rows of the rectangle outside the picture (an aligned width past the
// right edge) are 0: read from the picture they would be the next row's first
// pixels, and on its last row bytes past the picture's block.
void copy_frame(GuestContext& ctx, uint32_t pixels, int32_t width, int32_t height, const PictureCut& cut,
                uint32_t dst) {
  const auto frame_width = static_cast<uint32_t>(cut.width);
  for (int32_t row = 0; row < cut.height; ++row) {
    const uint32_t out = dst + static_cast<uint32_t>(row) * frame_width;
    const int32_t y = cut.top + row;
    const int32_t inside = y < height ? std::clamp(width - cut.left, 0, cut.width) : 0;
    if (inside > 0)
      guest_copy(ctx, out, pixels + static_cast<uint32_t>(y) * static_cast<uint32_t>(width) +
                               static_cast<uint32_t>(cut.left),
                 static_cast<uint32_t>(inside));
    if (inside < cut.width) guest_fill(ctx, out + static_cast<uint32_t>(inside), 0, frame_width - inside);
  }
}

// The guest buffers of one run, on the job's stack frame.
struct JobBuffers {
  uint32_t word, size_word, set_path, index_path, name, glyph, palette, preview_palette, header, record, file_header,
      info_header, block_name;
};

// What one run holds; every stop gives it all back.
struct BuilderRun {
  GuestContext& ctx;
  uint32_t params;
  JobBuffers at;
  bool font_mode = false;
  int32_t last_code = 0;
  uint32_t set_handle = kInvalidHandle, index_handle = kInvalidHandle;
  int32_t canvas = -1, picture = -1, block = -1, font = -1;
  int32_t frame_number = 0, frames = 0, list_index = 0, code = 0;
  uint32_t pixel_offset = 0;

  void release() {
    if (block != -1) FreeMemBlock(ctx, block);
    if (picture != -1) ReleaseDibSection(ctx, picture);
    if (canvas != -1) ReleaseDibSection(ctx, canvas);
    if (font != -1) DeleteGdiFont(ctx, font);
    if (set_handle != kInvalidHandle) CloseFileHandle(ctx, set_handle);
    if (index_handle != kInvalidHandle) CloseFileHandle(ctx, index_handle);
    block = picture = canvas = font = -1;
    set_handle = index_handle = kInvalidHandle;
  }
  bool stop(int line) {
    debug_log(ctx, kSource, line);
    release();
    return false;
  }
  int32_t param(uint32_t field) const { return ctx.read_i32(params + field); }
};

// The picture being made: its slot's size and pixels, and the frame cut from it.
struct CurrentPicture {
  int32_t width = kGlyphPictureWidth, height = kGlyphPictureHeight;
  uint32_t pixels = 0;
  PictureCut cut{};
  uint32_t bytes = 0;  // the frame's byte count
  uint32_t data = 0;   // the frame's pixels, in the block
};

bool open_read_write(GuestContext& ctx, uint32_t word, uint32_t path, uint32_t& handle) {
  const bool opened = OpenFileReadWrite(ctx, word, path) != 0;
  if (opened) handle = ctx.read32(word);
  return opened;
}

// Start: the output paths, the preview canvas, both files emptied and opened,
// the placeholder header, then the first list entry or the font.
bool start_job(BuilderRun& run, uint32_t list_box) {
  GuestContext& ctx = run.ctx;
  const JobBuffers& at = run.at;
  run.font_mode = run.param(kJobFontMode) != 0;
  const int32_t first_code = run.param(kJobFirstCode);
  run.last_code = run.param(kJobLastCode);
  // A range that ends before it starts would run through every code.
  if (run.font_mode && first_code > run.last_code) return run.stop(600);
  const uint32_t prefix = ctx.read32(run.params + kJobOutputPrefix);
  if (!join_path(ctx, at.set_path, prefix, image_text(&PictureToolsImageData::set_file_name)) ||
      !join_path(ctx, at.index_path, prefix, image_text(&PictureToolsImageData::index_file_name)))
    return run.stop(500);

  if (BuildDibSection(ctx, at.word, kCanvasWidth, kCanvasHeight) == 0) return run.stop(510);
  run.canvas = ctx.read_i32(at.word);
  RemoveFile(ctx, at.set_path);
  RemoveFile(ctx, at.index_path);
  if (!open_read_write(ctx, at.word, at.set_path, run.set_handle)) return run.stop(530);
  if (!open_read_write(ctx, at.word, at.index_path, run.index_handle)) return run.stop(537);
  guest_fill(ctx, at.header, 0, kPictureSetHeaderSize);
  ctx.write32(at.header + kPictureWord0, kPictureSetMarker);
  if (FileWrite(ctx, run.index_handle, at.header, kPictureSetHeaderSize) == 0) return run.stop(553);

  run.code = first_code;
  if (!run.font_mode) {
    const Entry entry = read_list_entry(ctx, list_box, run.list_index, at.name);
    if (entry == Entry::kNone) return run.stop(584);
    if (entry == Entry::kFolder) return run.stop(592);
  } else {
    const int32_t weight = run.param(kJobBold) == 1 ? kBoldWeight : kNormalWeight;
    if (CreateGdiFont(ctx, at.word, run.param(kJobFontHeight), 0, weight, run.param(kJobItalic), 0, 0,
                      ctx.read32(run.params + kJobFaceName)) == 0)
      return run.stop(634);
    run.font = ctx.read_i32(at.word);
  }
  return true;
}

enum class Loaded { kPicture, kListOver, kStopped };

// Load it: the list's BMP file, remapped to its own palette, or the code's
// glyph drawn with the font, into a picture slot of its own.
Loaded load_picture(BuilderRun& run, CurrentPicture& picture) {
  GuestContext& ctx = run.ctx;
  const JobBuffers& at = run.at;
  if (!run.font_mode) {
    if (ReadBitmapHeaders(ctx, at.name, at.file_header, at.info_header) == 0) {
      debug_log(ctx, kSource, 664);  // the list is over
      return Loaded::kListOver;
    }
    picture.width = ctx.read_i32(at.info_header + kBitmapWidth);
    picture.height = ctx.read_i32(at.info_header + kBitmapHeight);
    // the area in 64 bits: the sides are the file's, and their 32-bit product
    // could wrap under the limit
    const bool fits = picture.width > 0 && picture.height > 0 &&
                      static_cast<uint64_t>(picture.width) * static_cast<uint64_t>(picture.height) <= kLargestPicture;
    if (!fits || BuildDibSection(ctx, at.word, picture.width, picture.height) == 0) {
      run.stop(672);
      return Loaded::kStopped;
    }
    run.picture = ctx.read_i32(at.word);
    if (LoadBitmapPixels(ctx, at.name, ctx.read32(slot_word(run.picture, kDibSectionPixels))) == 0) {
      run.stop(678);
      return Loaded::kStopped;
    }
    clear_palette(ctx, at.palette);
    LoadBitmapPalette(ctx, at.name, at.palette, 0, 255);
    RemapPixelsToPalette(ctx, at.palette, ctx.read32(slot_word(run.picture, kDibSectionPixels)),
                         picture.width * picture.height);
  } else {
    if (BuildDibSection(ctx, at.word, picture.width, picture.height) == 0) {
      run.stop(704);
      return Loaded::kStopped;
    }
    run.picture = ctx.read_i32(at.word);
    const uint32_t dc = ctx.read32(slot_word(run.picture, kDibSectionDc));
    using DcValueFn = uint32_t(uint32_t, uint32_t);
    call_guest<Stdcall, DcValueFn>(ctx, gdi32(ctx, "SetTextColor"), dc, kWhite);
    call_guest<Stdcall, DcValueFn>(ctx, gdi32(ctx, "SetBkColor"), dc, 0u);
    call_guest<Stdcall, DcValueFn>(ctx, gdi32(ctx, "SetBkMode"), dc, kTransparent);
    call_guest<Stdcall, DcValueFn>(ctx, gdi32(ctx, "SetTextAlign"), dc, kBaselineAlign);
    // The format is a game text and the glyph buffer holds six bytes; only
    // what fits is kept, so a longer text cannot run into the buffers beside.
    sprintf_bounded_text(ctx, at.glyph, kGlyphTextSize, image_text(&PictureToolsImageData::glyph_format),
                         static_cast<int32_t>(static_cast<int8_t>(run.code & 0xFF)));
    if (DrawGdiFontText(ctx, run.font, dc, at.glyph, kGlyphPictureWidth / 2, kGlyphBaseline) == 0) {
      run.stop(724);
      return Loaded::kStopped;
    }
  }
  picture.pixels = ctx.read32(slot_word(run.picture, kDibSectionPixels));
  return Loaded::kPicture;
}

// The effect passes: mask (glyphs only), outlines, corner fill, relief.
void run_effect_passes(BuilderRun& run, const CurrentPicture& picture) {
  GuestContext& ctx = run.ctx;
  const uint32_t count = static_cast<uint32_t>(picture.width) * static_cast<uint32_t>(picture.height);
  std::vector<uint8_t> p(count);
  copy_from_guest(ctx, p.data(), picture.pixels, count);
  PictureEffects effects;
  effects.mask = run.font_mode;
  effects.outline = run.param(kJobOutline) != 0;
  effects.corner = run.param(kJobCorner) != 0;
  effects.relief = run.param(kJobRelief) != 0;
  effects.colour1 = ctx.read32(run.params + kJobOutlineColour1);
  effects.colour2 = ctx.read32(run.params + kJobOutlineColour2);
  effects.colour3 = ctx.read32(run.params + kJobOutlineColour3);
  ApplyPictureEffects(p, picture.width, effects);
  copy_to_guest(ctx, picture.pixels, p.data(), count);
}

// Decide the frame rectangle: cut to the visible pixels, or the whole picture.
void decide_frame_rectangle(BuilderRun& run, CurrentPicture& picture) {
  picture.cut = CutPicture(run.ctx, picture.pixels, picture.width, picture.height, run.params);
  picture.bytes = static_cast<uint32_t>(picture.cut.width) * static_cast<uint32_t>(picture.cut.height);
}

// The frame's pixels into a block of their own, then onto the set file.
bool append_pixels(BuilderRun& run, CurrentPicture& picture) {
  GuestContext& ctx = run.ctx;
  if (AllocMemBlock(ctx, run.at.word, picture.bytes, run.at.block_name) == 0) return run.stop(1278);
  run.block = ctx.read_i32(run.at.word);
  picture.data = GetMemBlockPtr(ctx, run.block);
  copy_frame(ctx, picture.pixels, picture.width, picture.height, picture.cut, picture.data);
  if (FileWrite(ctx, run.set_handle, picture.data, picture.bytes) == 0) return run.stop(1334);
  return true;
}

// Preview palette, the frame on the canvas, and the canvas stretched over
// the preview area.
void show_preview(BuilderRun& run, const CurrentPicture& picture, uint32_t preview_dc) {
  GuestContext& ctx = run.ctx;
  const JobBuffers& at = run.at;
  clear_palette(ctx, at.preview_palette);
  if (!run.font_mode)
    LoadBitmapPalette(ctx, at.name, at.preview_palette, 0, 255);
  else
    glyph_palette(ctx, at.preview_palette);
  CreateGdiPalette(ctx, at.preview_palette);
  SetDibColours(ctx, run.canvas, 0, 255);
  const PictureCut& cut = picture.cut;
  const uint32_t canvas = ctx.read32(slot_word(run.canvas, kDibSectionPixels));
  const int32_t shown_rows = std::min(cut.height, kCanvasHeight), shown_columns = std::min(cut.width, kCanvasWidth);
  for (int32_t row = 0; row < shown_rows; ++row)
    guest_copy(ctx, canvas + static_cast<uint32_t>(row * kCanvasWidth),
               picture.data + static_cast<uint32_t>(row) * static_cast<uint32_t>(cut.width),
               static_cast<uint32_t>(shown_columns));
  RealizeGdiPalette(ctx, preview_dc);
  stretch_blt(ctx, preview_dc, 0, 0, run.param(kJobPreviewWidth), run.param(kJobPreviewHeight),
              ctx.read32(slot_word(run.canvas, kDibSectionDc)), cut.width, cut.height);
}

// The frame's record onto the index file.
bool append_frame_record(BuilderRun& run, const CurrentPicture& picture) {
  GuestContext& ctx = run.ctx;
  const uint32_t record = run.at.record;
  ctx.write32(record + kFrameRecordKind, kPictureFrameKind);
  ctx.write32(record + kFrameRecordWidth, static_cast<uint32_t>(picture.cut.width));
  ctx.write32(record + kFrameRecordHeight, static_cast<uint32_t>(picture.cut.height));
  ctx.write32(record + kFrameRecordReserved, 0);
  ctx.write32(record + kFrameRecordPixels, run.pixel_offset);
  ctx.write32(record + kFrameRecordNumber, static_cast<uint32_t>(run.frame_number));
  ctx.write32(record + kFrameRecordByteCount, picture.bytes);
  ctx.write32(record + kFrameRecordOriginX, static_cast<uint32_t>(picture.cut.hot_x));
  ctx.write32(record + kFrameRecordOriginY, static_cast<uint32_t>(picture.cut.hot_y));
  if (FileWrite(ctx, run.index_handle, record, kPictureFrameSize) == 0) return run.stop(1452);
  return true;
}

// Done with the picture: the offset moves on, its block and slot go.
bool release_picture(BuilderRun& run, const CurrentPicture& picture) {
  run.pixel_offset += picture.bytes;
  ++run.frames;
  FreeMemBlock(run.ctx, run.block);
  run.block = -1;
  if (ReleaseDibSection(run.ctx, run.picture) == 0) return run.stop(1475);
  run.picture = -1;
  return true;
}

// Next picture: the list's next file entry or the next code; false when the
// list or the range is over.
bool next_picture(BuilderRun& run, uint32_t list_box) {
  if (!run.font_mode) {
    if (read_list_entry(run.ctx, list_box, ++run.list_index, run.at.name) != Entry::kFile) return false;
  } else {
    if (run.code == run.last_code) return false;
    ++run.code;
  }
  ++run.frame_number;
  return true;
}

// End steps: the real header at the start of the index file, the canvas and
// font given back, then the two files joined, the index in front.
bool finish_set(BuilderRun& run) {
  GuestContext& ctx = run.ctx;
  const JobBuffers& at = run.at;
  FileSize(ctx, run.index_handle, at.word);
  FileSize(ctx, run.set_handle, at.size_word);
  const uint32_t total = ctx.read32(at.word) + ctx.read32(at.size_word);
  CloseFileHandle(ctx, run.index_handle);
  run.index_handle = kInvalidHandle;
  open_read_write(ctx, at.word, at.index_path, run.index_handle);
  const auto frames = static_cast<uint32_t>(run.frames);
  ctx.write32(at.header + kPictureWord0, kPictureSetMarker);
  ctx.write32(at.header + kPictureFrameCount, frames);
  ctx.write32(at.header + kPictureSetTotalSize, total);
  ctx.write32(at.header + kPictureFrameTable, kPictureSetHeaderSize);
  ctx.write32(at.header + kPicturePixelArea, kPictureSetHeaderSize + kPictureFrameSize * frames);
  if (run.index_handle == kInvalidHandle || FileWrite(ctx, run.index_handle, at.header, kPictureSetHeaderSize) == 0)
    return run.stop(1548);

  ReleaseDibSection(ctx, run.canvas);
  run.canvas = -1;
  if (run.font != -1 && DeleteGdiFont(ctx, run.font) == 0) debug_log(ctx, kSource, 1566);
  run.font = -1;
  CloseFileHandle(ctx, run.set_handle);
  CloseFileHandle(ctx, run.index_handle);
  run.set_handle = run.index_handle = kInvalidHandle;
  if (ConcatenateFiles(ctx, at.set_path, at.index_path, at.set_path) == 0) return run.stop(1583);
  debug_log(ctx, kSource, "picture set finished", run.frames);
  return true;
}

}  // namespace

PictureToolsImageData& picture_tools_image_data() {
  static PictureToolsImageData data;
  return data;
}

int32_t ProcessPictureList(GuestContext& ctx, uint32_t preview_dc, uint32_t list_box, uint32_t params) {
  GuestFrame frame(ctx);
  JobBuffers at{};
  at.word = frame.alloc(4);
  at.size_word = frame.alloc(4);
  at.set_path = frame.alloc(kPathSize);
  at.index_path = frame.alloc(kPathSize);
  at.name = frame.alloc(kPathSize);
  at.glyph = frame.alloc(kGlyphTextSize);
  at.palette = frame.alloc(kPaletteRecordSize);
  at.preview_palette = frame.alloc(kPaletteRecordSize);
  at.header = frame.alloc(kPictureSetHeaderSize);
  at.record = frame.alloc(kPictureFrameSize);
  at.file_header = frame.alloc(kBitmapFileHeaderSize);
  at.info_header = frame.alloc(kBitmapInfoHeaderSize);
  at.block_name = stack_text(frame, ctx, kFrameBlockName);

  BuilderRun run{ctx, params, at};
  if (!start_job(run, list_box)) return 0;
  for (;;) {
    CurrentPicture picture;
    const Loaded loaded = load_picture(run, picture);
    if (loaded == Loaded::kListOver) break;
    if (loaded == Loaded::kStopped) return 0;
    run_effect_passes(run, picture);
    decide_frame_rectangle(run, picture);
    if (!append_pixels(run, picture)) return 0;
    show_preview(run, picture, preview_dc);
    if (!append_frame_record(run, picture)) return 0;
    if (!release_picture(run, picture)) return 0;
    if (!next_picture(run, list_box)) break;
  }
  return finish_set(run) ? 1 : 0;
}

}  // namespace game::exe
