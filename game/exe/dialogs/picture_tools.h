// The picture tools: the set-up dialog that collects the settings of the
// picture-set builder and runs it, the builder itself (BMP files of a list or
// the glyphs of a font, decorated, cut and appended to one picture set and
// its index file), and the frame dialog that pages through a set, sets hot
// spots and exchanges frames, with its frame display routines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cpu/routine.h"
#include "exe/display/blitter.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- the builder's parameters (PictureJobParams), by offset ----

inline constexpr uint32_t kJobPreviewWidth = 0;
inline constexpr uint32_t kJobPreviewHeight = 4;
inline constexpr uint32_t kJobOutputPrefix = 8;    // text address
inline constexpr uint32_t kJobCrop = 12;           // low byte 1: cut to the visible pixels
inline constexpr uint32_t kJobOriginX = 16;
inline constexpr uint32_t kJobOriginY = 20;
inline constexpr uint32_t kJobAlign = 24;          // non-zero: cut widths rounded up to 4
inline constexpr uint32_t kJobKeyColour = 28;      // -1: the picture's first pixel
inline constexpr uint32_t kJobOutline = 32;
inline constexpr uint32_t kJobOutlineColour1 = 36;
inline constexpr uint32_t kJobOutlineColour2 = 40;
inline constexpr uint32_t kJobOutlineColour3 = 44;
inline constexpr uint32_t kJobFontMode = 48;
inline constexpr uint32_t kJobFirstCode = 52;
inline constexpr uint32_t kJobLastCode = 56;
inline constexpr uint32_t kJobFaceName = 60;       // text address
inline constexpr uint32_t kJobBold = 64;           // 1: weight 700
inline constexpr uint32_t kJobItalic = 68;
inline constexpr uint32_t kJobCorner = 72;
inline constexpr uint32_t kJobRelief = 76;
inline constexpr uint32_t kJobFontHeight = 80;
inline constexpr uint32_t kJobDescent = 84;
inline constexpr uint32_t kPictureJobParamsSize = 88;

// ---- the picture-set file (read layout in blitter.h) ----

inline constexpr uint32_t kPictureSetMarker = 255;
inline constexpr uint32_t kPictureSetHeaderSize = 20;
inline constexpr uint32_t kPictureSetTotalSize = 8;
inline constexpr uint32_t kFrameRecordKind = 0;         // always 2
inline constexpr uint32_t kFrameRecordReserved = 12;
inline constexpr uint32_t kFrameRecordNumber = 20;      // position in the set when written
inline constexpr uint32_t kFrameRecordByteCount = 24;   // width x height
inline constexpr uint32_t kPictureFrameKind = 2;

// The builder draws glyphs into a picture of this size, the baseline at
// row 160, the text's reference point at column 320.
inline constexpr int32_t kGlyphPictureWidth = 640;
inline constexpr int32_t kGlyphPictureHeight = 480;
inline constexpr int32_t kGlyphBaseline = 160;

// ---- dialog controls ----

// Picture set-up dialog (resource 102).
inline constexpr int32_t kSetupDialogResource = 102;
inline constexpr int32_t kSetupFirstCommand = 1014;  // ids 1014..1114 carry its commands
inline constexpr int32_t kSetupLastCommand = 1114;
inline constexpr int32_t kSetupSharedText = 1015;
inline constexpr int32_t kSetupBrowseResult = 1016;
inline constexpr int32_t kSetupOutputFolder = 1018;
inline constexpr int32_t kSetupOutputName = 1019;
inline constexpr int32_t kSetupPreview = 1027;
inline constexpr int32_t kSetupOriginX = 1112;
inline constexpr int32_t kSetupOriginY = 1113;
inline constexpr int32_t kSetupKeyColour = 1360;
inline constexpr int32_t kSetupFileList = 1293;
inline constexpr int32_t kSetupAlign = 1296;
inline constexpr int32_t kSetupFontMode = 1297;
inline constexpr int32_t kSetupCrop = 1298;
inline constexpr int32_t kSetupFaceName = 1299;
inline constexpr int32_t kSetupBold = 1300;
inline constexpr int32_t kSetupItalic = 1301;
inline constexpr int32_t kSetupRelief = 1302;
inline constexpr int32_t kSetupFontHeight = 1303;
inline constexpr int32_t kSetupDescent = 1304;
inline constexpr int32_t kSetupFirstCode = 1306;
inline constexpr int32_t kSetupLastCode = 1307;
inline constexpr int32_t kSetupOutlineColour1 = 1308;
inline constexpr int32_t kSetupOutlineColour2 = 1309;
inline constexpr int32_t kSetupOutlineColour3 = 1310;
inline constexpr int32_t kSetupOutline = 1311;
inline constexpr int32_t kSetupCorner = 1465;
// DlgDirListA's file types: drives, sub-directories and ordinary files.
inline constexpr uint32_t kSetupListTypes = 0x4030;

// Picture-frame dialog (resource 103).
inline constexpr int32_t kFrameDialogResource = 103;
inline constexpr int32_t kFrameFirstCommand = 1031;  // ids 1031..1279 carry its commands
inline constexpr int32_t kFrameLastCommand = 1279;
inline constexpr int32_t kFrameFileName = 1029;
inline constexpr int32_t kFrameSetHeader = 1035;
inline constexpr int32_t kFrameRecordText = 1036;
inline constexpr int32_t kFrameView = 1041;
inline constexpr int32_t kFramePointer = 1043;
inline constexpr int32_t kFrameCandidate = 1044;
inline constexpr int32_t kFrameViewMode = 1111;      // checked: natural size around the hot spot
inline constexpr int32_t kFrameExchangeWith = 1278;
inline constexpr uint32_t kFrameChooserFlags = 0x1808;  // OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR

// ---- data of the game's image ----

// Texts, formats and the command tables of the two dialogs, found in the
// user's copy of the executable at start-up (the image-data table); an
// address left 0 stops the run with its entry's name when the tools first
// need it, and a command id left 0 runs nothing. The frame dialog's
// procedure is a runtime address that reaches PictureFrameDialogProc.
struct PictureToolsImageData {
  // Builder: the names appended to the output prefix, and the sprintf
  // format of a glyph's text (one character value).
  uint32_t set_file_name = 0;
  uint32_t index_file_name = 0;
  uint32_t glyph_format = 0;
  // Frame display: the sprintf format of a record's seven numbers.
  uint32_t frame_info_format = 0;
  // Set-up dialog: presets of the origin and key edits, the browse
  // command's file pattern and default extension.
  uint32_t origin_x_preset = 0;
  uint32_t origin_y_preset = 0;
  uint32_t key_colour_preset = 0;
  uint32_t browse_pattern = 0;
  uint32_t browse_extension = 0;
  // Frame dialog: the chooser filters and folders, the file control's
  // preset, the two-number formats of the header, pointer and candidate
  // texts, and the guest address of its dialog procedure.
  uint32_t palette_filter = 0;
  uint32_t palette_folder = 0;
  uint32_t set_filter = 0;
  uint32_t set_folder = 0;
  uint32_t file_name_preset = 0;
  uint32_t header_format = 0;
  uint32_t pointer_format = 0;
  uint32_t candidate_format = 0;
  uint32_t frame_dialog_proc = 0;
  // Which control id runs each command (0: none).
  int32_t setup_browse_id = 0;
  int32_t setup_frames_id = 0;
  int32_t setup_close_id = 0;
  int32_t setup_run_id = 0;
  int32_t frame_open_id = 0;
  int32_t frame_previous_id = 0;
  int32_t frame_next_id = 0;
  int32_t frame_exchange_id = 0;
  int32_t frame_redraw_id = 0;
  int32_t frame_close_id = 0;
  int32_t frame_save_id = 0;
  int32_t frame_reload_id = 0;
};
PictureToolsImageData& picture_tools_image_data();

// The frame dialog's statics, kept from one opening to the next.
struct PictureFrameDialogState {
  std::string file_name;       // the set file last opened
  int32_t current_frame = -1;  // -1: no set loaded since the dialog opened
  int32_t candidate_x = -1;    // hot spot a click would give; -1: none
  int32_t candidate_y = -1;
  int32_t set_block = -1;      // memory block of the loaded set; -1: none
  int32_t view_x = -1;         // pointer in the frame view; -1: outside
  int32_t view_y = -1;
};
PictureFrameDialogState& picture_frame_dialog_state();

// ---- routines: set-up dialog ----

// The dialog procedure of resource 102; 0 for every message.
GUEST_ROUTINE(PictureSetupDialogProc, 0x4321a0, Stdcall,
              uint32_t(uint32_t dialog, uint32_t message, uint32_t wparam, uint32_t lparam));
// Reads the dialog's controls into a job record and runs the builder with
// the preview control's device context; 1 when the set was finished.
int32_t ReadPictureSetupDialog(GuestContext& ctx, uint32_t dialog, uint32_t list_box);

// ---- routines: the builder ----

// Builds the picture set and its index file from the list box's BMP files or
// from a font's glyphs as the job record at `params` says; 1, or 0 when the
// job stopped (its files closed, its slots, block and font given back).
int32_t ProcessPictureList(GuestContext& ctx, uint32_t preview_dc, uint32_t list_box, uint32_t params);

// The bounding box of the pixels that differ from `key` in the picture at
// `pixels`, with the hot spot relative to it; 1 with the six outputs
// written, 0 (outputs untouched) when every pixel is the key.
int32_t FindPictureBounds(GuestContext& ctx, uint32_t pixels, uint8_t key, int32_t align, int32_t start_x,
                          int32_t start_y, int32_t width, int32_t height, int32_t origin_x, int32_t origin_y,
                          uint32_t left_out, uint32_t top_out, uint32_t width_out, uint32_t height_out,
                          uint32_t hot_x_out, uint32_t hot_y_out);

// The effect passes over a picture of `width` columns held as one flat
// array; each takes its background from the first pixel.
struct PictureEffects {
  bool mask = false;     // font mode: every non-background pixel becomes 1
  bool outline = false;  // the ring passes of colours 1..3 (each only when non-zero)
  bool corner = false;   // concave corners in colour 2 (only with colour 1 non-zero)
  bool relief = false;   // edges above and below the 1-pixels, a rim around them
  uint32_t colour1 = 0, colour2 = 0, colour3 = 0;  // the job's colour words
};
void ApplyPictureEffects(std::vector<uint8_t>& pixels, int32_t width, const PictureEffects& effects);

// Where the builder cuts a picture, and the hot spot it gives the frame.
struct PictureCut {
  int32_t left = 0, top = 0, width = 0, height = 0, hot_x = 0, hot_y = 0;
};
// The cutting step: the frame rectangle of the picture at `pixels` (the
// slot's width x height) under the job record at `params`; with the crop
// switch every key pixel of the picture becomes 0.
PictureCut CutPicture(GuestContext& ctx, uint32_t pixels, int32_t width, int32_t height, uint32_t params);

// ---- routines: frame display ----

// Draws frame `frame` of the set at `set` into `window`: mode 0 stretched
// over it, mode 1 at natural size with the hot spot at its centre, other
// modes nothing. 1, or 0 for no set, no frame or no DIB slot.
int32_t ShowPictureFrame(GuestContext& ctx, uint32_t window, int32_t frame, uint32_t set, int32_t mode);
// Paints the window's rectangle white.
void ClearPictureWindow(GuestContext& ctx, uint32_t window);
// Sets the window's text to the frame's record values; WM_SETTEXT's result.
uint32_t ShowPictureFrameInfo(GuestContext& ctx, uint32_t window, int32_t frame, uint32_t set);

// ---- routines: frame dialog ----

// The dialog procedure of resource 103; 1 for WM_PAINT, else 0.
uint32_t PictureFrameDialogProc(GuestContext& ctx, uint32_t dialog, uint32_t message, uint32_t wparam,
                                uint32_t lparam);
// Turns a point of the frame view into pixel coordinates of the shown frame;
// writes the outputs or leaves them unchanged.
void MapViewPointToFrame(GuestContext& ctx, uint32_t dialog, int32_t view_x, int32_t view_y, int32_t& x_out,
                         int32_t& y_out);
// Whether the `size` bytes at `set` hold a picture set whose frame table and
// every frame's pixels lie inside them.
bool PictureSetFits(GuestContext& ctx, uint32_t set, uint32_t size);

}  // namespace game::exe
