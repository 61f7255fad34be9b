// The picture-set builder: each picture of the list box (BMP files) or of a
// range of character codes (glyphs of a font) is decorated, cut, shown in the
// preview and appended: its pixels to the set file, its frame record to the
// index file. At the end the index file gets the real header and the two are
// joined, the index in front, into the finished set.
#include <algorithm>

#include "exe/common/window_messages.h"
#include "exe/dialogs/file_helpers.h"
#include "exe/dialogs/gdi.h"
#include "exe/dialogs/picture_internal.h"
#include "exe/display/bitmaps.h"
#include "exe/display/palette.h"
#include "exe/engine_binding/engine_binding.h"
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
  // An entry too long for the name buffer is not read.
  const uint32_t length = send_message(ctx, list_box, wm::kLbGetTextLen, selected, 0);
  if (length == wm::kLbErr || length >= kPathSize) return Entry::kNone;
  ctx.write8(name, 0);
  send_message(ctx, list_box, wm::kLbGetText, selected, name);
  ctx.write8(name + kPathSize - 1, 0);
  const uint8_t first = ctx.read8(name);
  return first == '[' || first == '.' ? Entry::kFolder : Entry::kFile;
}

// Copies the cut rectangle of the picture into `dst`, rows packed. Columns
// and rows of the rectangle outside the picture (an aligned width past the
// right edge) are 0.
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

// What one run holds; every stop gives it all back.
struct BuilderRun {
  GuestContext& ctx;
  uint32_t set_handle = kInvalidHandle, index_handle = kInvalidHandle;
  int32_t canvas = -1, picture = -1, block = -1, font = -1;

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
  int32_t stop(int line) {
    debug_log(ctx, kSource, line);
    release();
    return 0;
  }
};

bool open_read_write(GuestContext& ctx, uint32_t word, uint32_t path, uint32_t& handle) {
  const bool opened = OpenFileReadWrite(ctx, word, path) != 0;
  if (opened) handle = ctx.read32(word);
  return opened;
}

}  // namespace

PictureToolsImageData& picture_tools_image_data() {
  static PictureToolsImageData data;
  return data;
}

int32_t ProcessPictureList(GuestContext& ctx, uint32_t preview_dc, uint32_t list_box, uint32_t params) {
  GuestFrame frame(ctx);
  const uint32_t word = frame.alloc(4);
  const uint32_t size_word = frame.alloc(4);
  const uint32_t set_path = frame.alloc(kPathSize);
  const uint32_t index_path = frame.alloc(kPathSize);
  const uint32_t name = frame.alloc(kPathSize);
  const uint32_t glyph = frame.alloc(kGlyphTextSize);
  const uint32_t palette = frame.alloc(kPaletteRecordSize);
  const uint32_t preview_palette = frame.alloc(kPaletteRecordSize);
  const uint32_t header = frame.alloc(kPictureSetHeaderSize);
  const uint32_t record = frame.alloc(kPictureFrameSize);
  const uint32_t file_header = frame.alloc(kBitmapFileHeaderSize);
  const uint32_t info_header = frame.alloc(kBitmapInfoHeaderSize);
  const uint32_t block_name = stack_text(frame, ctx, kFrameBlockName);

  BuilderRun run{ctx};
  const bool font_mode = ctx.read32(params + kJobFontMode) != 0;
  const int32_t first_code = ctx.read_i32(params + kJobFirstCode);
  const int32_t last_code = ctx.read_i32(params + kJobLastCode);
  // A range that ends before it starts would run through every code.
  if (font_mode && first_code > last_code) return run.stop(600);
  const uint32_t prefix = ctx.read32(params + kJobOutputPrefix);
  if (!join_path(ctx, set_path, prefix, image_text(&PictureToolsImageData::set_file_name)) ||
      !join_path(ctx, index_path, prefix, image_text(&PictureToolsImageData::index_file_name)))
    return run.stop(500);

  if (BuildDibSection(ctx, word, kCanvasWidth, kCanvasHeight) == 0) return run.stop(510);
  run.canvas = ctx.read_i32(word);
  RemoveFile(ctx, set_path);
  RemoveFile(ctx, index_path);
  if (!open_read_write(ctx, word, set_path, run.set_handle)) return run.stop(530);
  if (!open_read_write(ctx, word, index_path, run.index_handle)) return run.stop(537);
  guest_fill(ctx, header, 0, kPictureSetHeaderSize);
  ctx.write32(header + kPictureWord0, kPictureSetMarker);
  if (FileWrite(ctx, run.index_handle, header, kPictureSetHeaderSize) == 0) return run.stop(553);

  int32_t frame_number = 0;
  int32_t frames = 0;
  uint32_t pixel_offset = 0;
  int32_t list_index = 0;
  int32_t code = first_code;
  if (!font_mode) {
    const Entry entry = read_list_entry(ctx, list_box, list_index, name);
    if (entry == Entry::kNone) return run.stop(584);
    if (entry == Entry::kFolder) return run.stop(592);
  } else {
    const int32_t weight = ctx.read_i32(params + kJobBold) == 1 ? kBoldWeight : kNormalWeight;
    if (CreateGdiFont(ctx, word, ctx.read_i32(params + kJobFontHeight), 0, weight, ctx.read_i32(params + kJobItalic),
                      0, 0, ctx.read32(params + kJobFaceName)) == 0)
      return run.stop(634);
    run.font = ctx.read_i32(word);
  }

  for (;;) {
    // 1. The picture, into a slot of its own.
    int32_t width = kGlyphPictureWidth, height = kGlyphPictureHeight;
    if (!font_mode) {
      if (ReadBitmapHeaders(ctx, name, file_header, info_header) == 0) {
        debug_log(ctx, kSource, 664);  // the list is over
        break;
      }
      width = ctx.read_i32(info_header + kBitmapWidth);
      height = ctx.read_i32(info_header + kBitmapHeight);
      const bool fits = width > 0 && height > 0 &&
                        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= kLargestPicture;
      if (!fits || BuildDibSection(ctx, word, width, height) == 0) return run.stop(672);
      run.picture = ctx.read_i32(word);
      if (LoadBitmapPixels(ctx, name, ctx.read32(slot_word(run.picture, kDibSectionPixels))) == 0)
        return run.stop(678);
      clear_palette(ctx, palette);
      LoadBitmapPalette(ctx, name, palette, 0, 255);
      RemapPixelsToPalette(ctx, palette, ctx.read32(slot_word(run.picture, kDibSectionPixels)), width * height);
    } else {
      if (BuildDibSection(ctx, word, width, height) == 0) return run.stop(704);
      run.picture = ctx.read_i32(word);
      const uint32_t dc = ctx.read32(slot_word(run.picture, kDibSectionDc));
      using DcValueFn = uint32_t(uint32_t, uint32_t);
      call_guest<Stdcall, DcValueFn>(ctx, gdi32(ctx, "SetTextColor"), dc, kWhite);
      call_guest<Stdcall, DcValueFn>(ctx, gdi32(ctx, "SetBkColor"), dc, 0u);
      call_guest<Stdcall, DcValueFn>(ctx, gdi32(ctx, "SetBkMode"), dc, kTransparent);
      call_guest<Stdcall, DcValueFn>(ctx, gdi32(ctx, "SetTextAlign"), dc, kBaselineAlign);
      format_text(ctx, glyph, kGlyphTextSize, image_text(&PictureToolsImageData::glyph_format),
                  static_cast<int32_t>(static_cast<int8_t>(code & 0xFF)));
      if (DrawGdiFontText(ctx, run.font, dc, glyph, kGlyphPictureWidth / 2, kGlyphBaseline) == 0)
        return run.stop(724);
    }
    const uint32_t pixels = ctx.read32(slot_word(run.picture, kDibSectionPixels));
    const uint32_t count = static_cast<uint32_t>(width) * static_cast<uint32_t>(height);

    // 2. The effect passes, 3. the frame rectangle.
    {
      std::vector<uint8_t> p(count);
      copy_from_guest(ctx, p.data(), pixels, count);
      PictureEffects effects;
      effects.mask = font_mode;
      effects.outline = ctx.read32(params + kJobOutline) != 0;
      effects.corner = ctx.read32(params + kJobCorner) != 0;
      effects.relief = ctx.read32(params + kJobRelief) != 0;
      effects.colour1 = ctx.read32(params + kJobOutlineColour1);
      effects.colour2 = ctx.read32(params + kJobOutlineColour2);
      effects.colour3 = ctx.read32(params + kJobOutlineColour3);
      ApplyPictureEffects(p, width, effects);
      copy_to_guest(ctx, pixels, p.data(), count);
    }
    const PictureCut cut = CutPicture(ctx, pixels, width, height, params);
    const uint32_t bytes = static_cast<uint32_t>(cut.width) * static_cast<uint32_t>(cut.height);

    // 4. The frame's pixels into a block, 5. onto the set file.
    if (AllocMemBlock(ctx, word, bytes, block_name) == 0) return run.stop(1278);
    run.block = ctx.read_i32(word);
    const uint32_t data = GetMemBlockPtr(ctx, run.block);
    copy_frame(ctx, pixels, width, height, cut, data);
    if (FileWrite(ctx, run.set_handle, data, bytes) == 0) return run.stop(1334);

    // 6.-9. The preview.
    clear_palette(ctx, preview_palette);
    if (!font_mode)
      LoadBitmapPalette(ctx, name, preview_palette, 0, 255);
    else
      glyph_palette(ctx, preview_palette);
    CreateGdiPalette(ctx, preview_palette);
    SetDibColours(ctx, run.canvas, 0, 255);
    const uint32_t canvas = ctx.read32(slot_word(run.canvas, kDibSectionPixels));
    const int32_t shown_rows = std::min(cut.height, kCanvasHeight), shown_columns = std::min(cut.width, kCanvasWidth);
    for (int32_t row = 0; row < shown_rows; ++row)
      guest_copy(ctx, canvas + static_cast<uint32_t>(row * kCanvasWidth),
                 data + static_cast<uint32_t>(row) * static_cast<uint32_t>(cut.width),
                 static_cast<uint32_t>(shown_columns));
    RealizeGdiPalette(ctx, preview_dc);
    stretch_blt(ctx, preview_dc, 0, 0, ctx.read_i32(params + kJobPreviewWidth),
                ctx.read_i32(params + kJobPreviewHeight), ctx.read32(slot_word(run.canvas, kDibSectionDc)),
                cut.width, cut.height);

    // 10. The frame record.
    ctx.write32(record + kFrameRecordKind, kPictureFrameKind);
    ctx.write32(record + kFrameRecordWidth, static_cast<uint32_t>(cut.width));
    ctx.write32(record + kFrameRecordHeight, static_cast<uint32_t>(cut.height));
    ctx.write32(record + kFrameRecordReserved, 0);
    ctx.write32(record + kFrameRecordPixels, pixel_offset);
    ctx.write32(record + kFrameRecordNumber, static_cast<uint32_t>(frame_number));
    ctx.write32(record + kFrameRecordByteCount, bytes);
    ctx.write32(record + kFrameRecordOriginX, static_cast<uint32_t>(cut.hot_x));
    ctx.write32(record + kFrameRecordOriginY, static_cast<uint32_t>(cut.hot_y));
    if (FileWrite(ctx, run.index_handle, record, kPictureFrameSize) == 0) return run.stop(1452);

    // 11. Done with this picture.
    pixel_offset += bytes;
    ++frames;
    FreeMemBlock(ctx, run.block);
    run.block = -1;
    if (ReleaseDibSection(ctx, run.picture) == 0) return run.stop(1475);
    run.picture = -1;

    // 12. The next one.
    if (!font_mode) {
      if (read_list_entry(ctx, list_box, ++list_index, name) != Entry::kFile) break;
    } else {
      if (code == last_code) break;
      ++code;
    }
    ++frame_number;
  }

  // The real header at the start of the index file, then the join.
  FileSize(ctx, run.index_handle, word);
  FileSize(ctx, run.set_handle, size_word);
  const uint32_t total = ctx.read32(word) + ctx.read32(size_word);
  CloseFileHandle(ctx, run.index_handle);
  run.index_handle = kInvalidHandle;
  open_read_write(ctx, word, index_path, run.index_handle);
  ctx.write32(header + kPictureWord0, kPictureSetMarker);
  ctx.write32(header + kPictureFrameCount, static_cast<uint32_t>(frames));
  ctx.write32(header + kPictureSetTotalSize, total);
  ctx.write32(header + kPictureFrameTable, kPictureSetHeaderSize);
  ctx.write32(header + kPicturePixelArea, kPictureSetHeaderSize + kPictureFrameSize * static_cast<uint32_t>(frames));
  if (run.index_handle == kInvalidHandle || FileWrite(ctx, run.index_handle, header, kPictureSetHeaderSize) == 0)
    return run.stop(1548);

  ReleaseDibSection(ctx, run.canvas);
  run.canvas = -1;
  if (run.font != -1 && DeleteGdiFont(ctx, run.font) == 0) debug_log(ctx, kSource, 1566);
  run.font = -1;
  CloseFileHandle(ctx, run.set_handle);
  CloseFileHandle(ctx, run.index_handle);
  run.set_handle = run.index_handle = kInvalidHandle;
  if (ConcatenateFiles(ctx, set_path, index_path, set_path) == 0) return run.stop(1583);
  debug_log(ctx, kSource, "picture set finished", frames);
  return 1;
}

}  // namespace game::exe
