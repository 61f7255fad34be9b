// The picture functions the game touches besides DirectDraw but never relies
// on: DrawDib, whose frames become the DirectDraw screen's video frame, and
// the common controls, whose image lists exist only as handles.
#include <string_view>
#include <unordered_map>

#include "cpu/routine.h"
#include "ddraw/ddraw.h"
#include "host/host_state.h"
#include "loader/imports.h"

namespace recomp {
namespace {

// ------------------------------------------------------------ DrawDib and image lists

uint32_t new_handle(GuestContext& ctx) { return ctx.host->next_handle(); }

uint32_t DrawDibOpen(GuestContext& ctx) { return new_handle(ctx); }

// The game's video frames: the bitmap becomes the full-screen video frame at
// the top-left corner, unscaled; both rectangles and the flags are ignored.
uint32_t DrawDibDraw(GuestContext& ctx, uint32_t /*hdd*/, uint32_t /*hdc*/, uint32_t /*xDst*/, uint32_t /*yDst*/,
                     uint32_t /*dxDst*/, uint32_t /*dyDst*/, uint32_t lpbi, uint32_t lpBits, uint32_t /*xSrc*/,
                     uint32_t /*ySrc*/, uint32_t /*dxSrc*/, uint32_t /*dySrc*/, uint32_t /*wFlags*/) {
  return draw_dib(ctx, lpbi, lpBits) ? 1 : 0;
}

uint32_t ImageList_Create(GuestContext& ctx, uint32_t /*cx*/, uint32_t /*cy*/, uint32_t /*flags*/,
                          uint32_t /*cInitial*/, uint32_t /*cGrow*/) {
  return new_handle(ctx);  // no image list exists behind it
}

}  // namespace

GuestFn msvfw32_resolve(std::string_view name) {
  static const ExportTable table = {
      {"DrawDibOpen", emulated<Stdcall, DrawDibOpen>},
      {"DrawDibBegin", constant_answer<8, 1>},
      {"DrawDibDraw", emulated<Stdcall, DrawDibDraw>},
      {"DrawDibClose", constant_answer<1, 1>},
  };
  return find_export(table, name);
}

GuestFn comctl32_resolve(std::string_view name) {
  static const ExportTable table = {
      {"#17", constant_answer<0, 0>},  // InitCommonControls
      {"ImageList_Create", emulated<Stdcall, ImageList_Create>},
      {"ImageList_ReplaceIcon", constant_answer<3, 0>},
  };
  return find_export(table, name);
}

}  // namespace recomp
