// Picture-set files read by the picture-frame dialog: a set it takes has its
// frame table and every frame's pixels inside the block it was read into;
// paging through it, pointing, clicking, exchanging and saving then stay
// within the block, and closing the dialog gives back every block, file and
// DIB slot.
#include "dialogs/dialog_fixture.h"
#include "dialogs/picture_sets.h"
#include "exe/dialogs/picture_tools.h"
#include "exe/display/gdi.h"
#include "exe/display/mouse.h"
#include "exe/shell/memory_blocks.h"
#include "fuzz_target.h"

namespace recomp::fuzz {
namespace {

using namespace game::exe;
using namespace game::exe::test;

constexpr uint32_t kCommand = 0x111, kDestroy = 2, kMove = 0x200, kClick = 0x201;
enum : int32_t { kNext = 1031, kExchange, kSave, kReload };
constexpr int32_t kMostFramesVisited = 32;

struct PictureSets : DialogTest {
  PictureSets() {
    PictureToolsImageData& image = picture_tools_image_data();
    image = {};
    image.header_format = plant_cstr(0x08040000u, "%d %d");
    image.pointer_format = image.header_format;
    image.candidate_format = image.header_format;
    image.frame_info_format = plant_cstr(0x08040040u, "%d %d %d %d %d %d %d");
    image.frame_next_id = kNext;
    image.frame_exchange_id = kExchange;
    image.frame_save_id = kSave;
    image.frame_reload_id = kReload;
    stand_in(ReadMouseScreenPosition, [](GuestContext&) {});
    stand_in(GetMouseX, [](GuestContext&) { return 7; });
    stand_in(GetMouseY, [](GuestContext&) { return 5; });
    item(kFrameExchangeWith).text = "1";
  }
  void TestBody() override {}

  void proc(uint32_t message, uint32_t wparam = 0) { PictureFrameDialogProc(ctx, kDialog, message, wparam, 0); }

  void run(std::string_view file) {
    sections.clear();
    forget_fake_calls();
    next_pixels_ = 0x0B000000u;
    write_file("f.pic", std::string(file));
    picture_frame_dialog_state() = {};
    picture_frame_dialog_state().file_name = "f.pic";
    proc(kCommand, kReload);
    const PictureFrameDialogState& state = picture_frame_dialog_state();
    if (state.current_frame == 0) {
      check_inside_block();
      const auto count = static_cast<int32_t>(GetPictureWord1(ctx, GetMemBlockPtr(ctx, state.set_block)));
      for (int32_t i = 0; i < count && i < kMostFramesVisited; ++i) {
        item(kFrameViewMode).checked = (i % 2) != 0;
        proc(kMove);
        proc(kClick);
        proc(kCommand, kNext);
      }
      proc(kCommand, kExchange);
      proc(kCommand, kSave);
      FUZZ_CHECK(read_file("f.pic").size() == file.size());
    }
    proc(kDestroy);
    FUZZ_CHECK(blocks_in_use() == 0);
    FUZZ_CHECK(open_handles().empty());
    for (int32_t slot = 0; slot < kDibSectionCount; ++slot)
      FUZZ_CHECK(ctx.read32(dib_section(slot) + kDibSectionInUse) == 0);
  }

  // Every record and every frame's pixels, found through the set's own
  // accessors, lie inside the file's bytes in the block.
  void check_inside_block() {
    const int32_t block = picture_frame_dialog_state().set_block;
    const uint64_t data = GetMemBlockPtr(ctx, block);
    const uint64_t end = data + ctx.read32(memory_block_entry(block) + kBlockBytes) - 1;
    const uint32_t set = static_cast<uint32_t>(data);
    const uint32_t count = GetPictureWord1(ctx, set);
    FUZZ_CHECK(count > 0);
    for (uint32_t i = 0; i < count; ++i) {
      const uint64_t record = GetPictureFrame(ctx, static_cast<int32_t>(i), set);
      FUZZ_CHECK(record >= data && record + kPictureFrameSize <= end);
      const int64_t width = GetPictureFrameWidth(ctx, static_cast<int32_t>(i), set);
      const int64_t height = GetPictureFrameHeight(ctx, static_cast<int32_t>(i), set);
      FUZZ_CHECK(width >= 0 && height >= 0);
      const uint64_t pixels = GetPictureFramePixels(ctx, static_cast<int32_t>(i), set);
      FUZZ_CHECK(pixels >= data && pixels + static_cast<uint64_t>(width * height) <= end);
    }
  }
};

}  // namespace

std::vector<std::string> seeds() {
  return {picture_set({{4, 3, 1, 1, "abcdefghijkl"}, {2, 2, 0, 0, "mnop"}}), picture_set({{13, 2, -1, 5, ""}}),
          picture_set({{1, 1, 0, 0, "x"}}).substr(0, 30), std::string(20, '\xff')};
}

}  // namespace recomp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static recomp::fuzz::PictureSets sets;  // one guest for the whole run: each input gives back what it took
  sets.run(recomp::fuzz::as_text(data, size));
  return 0;
}
