// The dialogs' and the picture tools' rows of the executable's image data
// that read the code around a place (a text copied in one case of a switch,
// a command's case), tried on small executables assembled here: code laid
// out as the procedures do their steps gives each row its word, and code
// where the step is missing or ambiguous gives it none rather than a
// neighbour's word.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/image_rows_fixture.h"
#include "exe/dialogs/dialogs.h"
#include "exe/dialogs/picture_tools.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/process.h"

namespace game::exe {
namespace {

using namespace image_rows_test;

// ---- the mission settings dialog's save paths ----

struct MissionShape {
  bool extension_later = false;  // the own file's path is tested before the extension joins it
  bool two_defaults = false;     // the save-as chooser's block copies two texts
  bool script_apart = false;     // the script file's action opens its dialog through a routine of its own
};

struct MissionTexts {
  uint32_t extension = 0, mission = 0, objects = 0, objects_filter = 0;
};

constexpr uint32_t kMissionIds = 163;  // 1315 ..= 1477
constexpr uint32_t kScriptFileId = 1330, kLoadObjectsId = 1390, kObjectsId = 1400;

MissionTexts assemble_mission(Image& image, const MissionShape& shape) {
  MissionTexts t;
  const uint32_t filter = image.text("Missions");
  const uint32_t folder = image.text("DATA");
  t.mission = image.text("NEWMISSION");
  const uint32_t title = image.text("TITLE");
  t.extension = image.text(".MIS");
  const uint32_t script = image.text("%s.SCR");
  const uint32_t objects_filter = image.text("Objects");
  t.objects = image.text("OBJECTS.DAT");
  const uint32_t table = image.words(std::vector<uint32_t>(kMissionIds, 0));

  Asm a = image.code(SaveLoadDialogProc.address);
  a.raw({0x8B, 0x44, 0x24, 0x0C});  // mov eax, [esp+12]: wParam
  const uint32_t out_slot = a.switch_on_eax(1315, kMissionIds - 1, table);

  // Apply: save as (0x525), else to the mission's own file, then the script.
  const uint32_t apply = a.at();
  a.call(kHelpers + 0x10);
  a.raw({0x81, 0x7C, 0x24, 0x0C}), a.word(0x525);  // cmp dword [esp+12], 0x525
  const uint32_t own_slot = a.branch_if(0x85);
  a.raw({0xF3, 0xAB});  // rep stosd: the record zeroed
  a.store_local(0x2C, filter);
  a.mov_esi(t.mission), a.raw({0xF3, 0xA5});
  if (shape.two_defaults) a.mov_esi(title), a.raw({0xF3, 0xA5});
  a.store_local(0x4C, folder);
  a.raw({0x8D, 0x44, 0x24, 0x20, 0x50});  // lea eax, [esp+32]; push eax
  a.call_word(image.save_word());
  const uint32_t tail_slot = a.jump();
  a.land(own_slot);
  a.call(kHelpers + 0x20);  // the mission file name
  a.raw({0x50}), a.push8(9);
  a.call(BuildDataPath.address);
  a.raw({0x83, 0xC4, 0x08, 0x8B, 0xF8, 0xF2, 0xAE});  // add esp, 8; mov edi, eax; repne scasb
  if (shape.extension_later) {
    a.raw({0x85, 0xC0});
    const uint32_t skip = a.branch_if(0x84);
    a.land(skip);
  }
  a.mov_esi(t.extension), a.raw({0xF3, 0xA4});
  a.call(kHelpers + 0x30);
  // Either save: the file opened, the mission saved; then the script file,
  // and dialog 135 when asked for.
  a.land(tail_slot);
  a.call(OpenFileReadWrite.address);
  a.call(SaveMissionState.address);
  a.push8(9);
  a.call(BuildDataPath.address);
  a.raw({0x83, 0xC4, 0x08, 0x50});
  a.push(script);
  a.call(kHelpers + 0x40);
  a.push8(0), a.push(LaunchDialogProc.address), a.push8(0), a.push(135), a.push8(0);
  a.call_word(image.dialog_word());
  const uint32_t apply_out = a.jump();

  // The script file: dialog 135.
  const uint32_t script_file = a.at();
  if (shape.script_apart) {
    a.call(kHelpers + 0x50);
  } else {
    a.push8(0), a.push(LaunchDialogProc.address), a.push8(0), a.push(135), a.push8(0);
    a.call_word(image.dialog_word());
  }
  const uint32_t script_out = a.jump();

  // Load scene objects: the open chooser, then the file opened.
  const uint32_t load_objects = a.at();
  a.store_local(0x2C, objects_filter);
  a.raw({0x8D, 0x44, 0x24, 0x20, 0x50});
  a.call_word(image.open_word());
  a.call(OpenFileReadWrite.address);
  const uint32_t load_out = a.jump();

  // Save scene objects: the default name copied a word at a time.
  const uint32_t objects = a.at();
  a.store_local(0x2C, objects_filter);
  a.raw({0xA1}), a.word(t.objects);                        // mov eax, [name]
  a.raw({0x89, 0x44, 0x24, 0x60});                         // mov [esp+96], eax
  a.raw({0x8B, 0x0D}), a.word(t.objects + 4);              // mov ecx, [name + 4]
  a.raw({0x89, 0x4C, 0x24, 0x64});
  a.raw({0x8D, 0x44, 0x24, 0x20, 0x50});
  a.call_word(image.save_word());
  a.call(OpenFileReadWrite.address);
  const uint32_t objects_out = a.jump();

  a.land(out_slot);
  const uint32_t out = a.at();
  for (uint32_t slot : {apply_out, script_out, load_out, objects_out}) a.land(slot);
  a.raw({0x33, 0xC0, 0xC2, 0x10, 0x00});  // xor eax, eax; ret 16
  patch_table(image, table, kMissionIds, 1315, out,
              {{0x525, apply}, {kScriptFileId, script_file}, {kLoadObjectsId, load_objects}, {kObjectsId, objects}});
  t.objects_filter = objects_filter;
  return t;
}

TEST(MissionImageRows, TheSavePathsTextsAreTheApplyCasesAndTheObjectChoosers) {
  Image image;
  const MissionTexts t = assemble_mission(image, {});
  const recomp::PeImage pe = image.build();
  EXPECT_EQ(find(pe, "dialogs.mission_file_extension"), t.extension) << why(pe, "dialogs.mission_file_extension");
  EXPECT_EQ(find(pe, "dialogs.default_mission_file"), t.mission) << why(pe, "dialogs.default_mission_file");
  // The apply case's chooser comes first; the objects' is the one outside it.
  EXPECT_EQ(find(pe, "dialogs.default_object_file"), t.objects) << why(pe, "dialogs.default_object_file");
  EXPECT_EQ(find(pe, "dialogs.object_filter"), t.objects_filter) << why(pe, "dialogs.object_filter");
}

// The actions the apply action shares its calls with: each the one case
// other than apply's (and, for loading the objects, than saving them) that
// makes its call.
TEST(MissionImageRows, TheSceneObjectAndScriptActionsAreTheCasesApartFromApply) {
  Image image;
  assemble_mission(image, {});
  const recomp::PeImage pe = image.build();
  EXPECT_EQ(find(pe, "dialogs.mission_script_file_id"), kScriptFileId) << why(pe, "dialogs.mission_script_file_id");
  EXPECT_EQ(find(pe, "dialogs.mission_load_objects_id"), kLoadObjectsId) << why(pe, "dialogs.mission_load_objects_id");
  EXPECT_EQ(find(pe, "dialogs.mission_save_objects_id"), kObjectsId) << why(pe, "dialogs.mission_save_objects_id");

  // Only apply's case opening dialog 135: the script file's action is not
  // taken for it.
  Image apart;
  assemble_mission(apart, {.script_apart = true});
  const recomp::PeImage bad = apart.build();
  EXPECT_EQ(find(bad, "dialogs.mission_script_file_id"), std::nullopt);
  EXPECT_NE(why(bad, "dialogs.mission_script_file_id").find("has 0 calls of user32.dll!DialogBoxParamA"),
            std::string::npos)
      << why(bad, "dialogs.mission_script_file_id");
}

TEST(MissionImageRows, ASavePathTextNotWhereTheStepsPutItIsNotFound) {
  Image image;
  assemble_mission(image, {.extension_later = true, .two_defaults = true});
  const recomp::PeImage pe = image.build();
  EXPECT_EQ(find(pe, "dialogs.mission_file_extension"), std::nullopt);
  EXPECT_NE(why(pe, "dialogs.mission_file_extension").find("0 copied texts in case 1317 of switch 1 from 1315 after call 1"),
            std::string::npos)
      << why(pe, "dialogs.mission_file_extension");
  EXPECT_EQ(find(pe, "dialogs.default_mission_file"), std::nullopt);
  EXPECT_NE(why(pe, "dialogs.default_mission_file").find("2 copied texts"), std::string::npos)
      << why(pe, "dialogs.default_mission_file");
}

// ---- the picture tools ----

struct PictureShape {
  bool second_preset = false;  // the browse chooser's block copies another text
  bool shared_read = false;    // reading a set is a routine of its own
  bool two_numbers = false;    // two cases read a number with atoi
  bool shared_redraw = false;  // the redraw is a routine of its own
};

struct PictureTexts {
  uint32_t set_name = 0, index_name = 0, pattern = 0, header = 0, info = 0;
};

constexpr uint32_t kFrameIds = 249;  // 1031 ..= 1279
constexpr uint32_t kOpenId = 1032, kPreviousId = 1033, kReloadId = 1037, kExchangeId = 1050, kSaveId = 1100;
constexpr uint32_t kReadSetup = kHelpers + 0x100, kProcessList = kHelpers + 0x200, kFrameProc = kHelpers + 0x300,
                   kReadSet = kHelpers + 0x380, kShowFrame = kHelpers + 0x800, kShowFrameInfo = kHelpers + 0x880,
                   kRedraw = kHelpers + 0x900;

PictureTexts assemble_pictures(Image& image, const PictureShape& shape) {
  PictureTexts t;
  t.set_name = image.text("SET.PIC");
  t.index_name = image.text("INDEX.PIC");
  t.pattern = image.text("*.bmp");
  const uint32_t other = image.text("other");
  const uint32_t extension = image.text("bmp");
  t.header = image.text("%d %d");
  t.info = image.text("%d: %d %d %dx%d at %d,%d");
  Asm info = image.code(kShowFrameInfo);
  for (int i = 0; i < 7; ++i) info.raw({0x50});
  info.push(t.info), info.raw({0x57});
  info.call_word(image.sprintf_word());
  info.ret();
  Asm redraw = image.code(kRedraw);
  redraw.call(kShowFrame), redraw.call(kShowFrameInfo), redraw.ret();
  const uint32_t global = image.words({7});

  // The set-up: its three direct calls, the browse command, the frame dialog.
  Asm a = image.code(PictureSetupDialogProc.address);
  a.call(kHelpers + 0x10);
  a.call(kHelpers + 0x20);
  a.call(kReadSetup);
  a.raw({0x85, 0xC0});
  const uint32_t browse_slot = a.branch_if(0x84);
  a.push8(0), a.push(kFrameProc), a.push8(0), a.push(103), a.push8(0);
  a.call_word(image.dialog_word());
  a.ret();
  a.land(browse_slot);
  a.raw({0xF3, 0xAB});
  a.mov_esi(t.pattern), a.raw({0xF3, 0xA5});
  a.mov_esi(texts::kEmptyText), a.raw({0xF3, 0xA5});
  if (shape.second_preset) a.mov_esi(other), a.raw({0xF3, 0xA5});
  a.store_local(0x5C, extension);
  a.raw({0x8D, 0x44, 0x24, 0x20, 0x50});
  a.call_word(image.open_word());
  a.ret();

  Asm setup = image.code(kReadSetup);
  setup.call(kProcessList);
  setup.ret();

  // ProcessPictureList: the prefix and the set file's name (copied a word
  // at a time), then the index file's, then a global.
  Asm list = image.code(kProcessList);
  list.raw({0xA1}), list.word(t.set_name);
  list.raw({0x89, 0x07});                      // mov [edi], eax
  list.raw({0x8B, 0x0D}), list.word(t.set_name + 4);
  list.raw({0x89, 0x4F, 0x04});                // mov [edi+4], ecx
  list.push(t.index_name);
  list.raw({0x56});
  list.call(kHelpers + 0x30);
  list.raw({0xA1}), list.word(global);
  list.ret();

  // The frame dialog: the palette's chooser, then the switch on the ids.
  const uint32_t table = image.words(std::vector<uint32_t>(kFrameIds, 0));
  Asm f = image.code(kFrameProc);
  f.raw({0x8D, 0x44, 0x24, 0x20, 0x50});
  f.call_word(image.open_word());
  f.raw({0x8B, 0x44, 0x24, 0x0C});
  const uint32_t out_slot = f.switch_on_eax(kOpenId - 1, kFrameIds - 1, table);
  std::vector<uint32_t> outs;
  // A set read: its header line, then the redraw (the frame, then its
  // numbers), with the report of a failed read on the way.
  const auto read_set = [&] {
    f.raw({0x56}), f.push(0x4f2000);
    f.call(shape.shared_read ? kReadSet : ReadFileToBlock.address);
    f.push8(0), f.call(DebugLogStub.address);
    f.raw({0x51, 0x52}), f.push(t.header), f.raw({0x57});
    f.call_word(image.sprintf_word());
    if (shape.shared_redraw) {
      f.call(kRedraw);
    } else {
      f.call(kShowFrame);
      f.call(kShowFrameInfo);
    }
  };
  const uint32_t reload = f.at();
  read_set();
  outs.push_back(f.jump());
  const uint32_t open = f.at();
  f.raw({0x8D, 0x44, 0x24, 0x20, 0x50});
  f.call_word(image.open_word());
  read_set();
  outs.push_back(f.jump());
  const uint32_t exchange = f.at();
  f.raw({0x8D, 0x44, 0x24, 0x10, 0x50});
  f.call_word(image.atoi_word());
  outs.push_back(f.jump());
  const uint32_t save = f.at();
  f.push(0x4f2000), f.raw({0x56});
  f.call(OpenFileReadWrite.address);
  outs.push_back(f.jump());
  const uint32_t previous = f.at();
  f.call(kHelpers + 0x40);
  if (shape.two_numbers) f.call_word(image.atoi_word());
  outs.push_back(f.jump());
  f.land(out_slot);
  const uint32_t out = f.at();
  for (uint32_t o : outs) f.land(o);
  f.raw({0x33, 0xC0, 0xC2, 0x10, 0x00});
  patch_table(image, table, kFrameIds, kOpenId - 1, out,
              {{kOpenId, open}, {kPreviousId, previous}, {kReloadId, reload}, {kExchangeId, exchange}, {kSaveId, save}});
  return t;
}

TEST(PictureImageRows, TheOutputNamesThePatternAndTheFrameCommandsIds) {
  Image image;
  const PictureTexts t = assemble_pictures(image, {});
  const recomp::PeImage pe = image.build();
  EXPECT_EQ(find(pe, "picture_tools.set_file_name"), t.set_name) << why(pe, "picture_tools.set_file_name");
  EXPECT_EQ(find(pe, "picture_tools.index_file_name"), t.index_name) << why(pe, "picture_tools.index_file_name");
  EXPECT_EQ(find(pe, "picture_tools.browse_pattern"), t.pattern) << why(pe, "picture_tools.browse_pattern");
  const struct {
    const char* row;
    uint32_t id;
  } ids[] = {{"picture_tools.frame_open_id", kOpenId},
             {"picture_tools.frame_exchange_id", kExchangeId},
             {"picture_tools.frame_save_id", kSaveId},
             {"picture_tools.frame_reload_id", kReloadId}};
  for (const auto& i : ids) EXPECT_EQ(find(pe, i.row), i.id) << i.row << ": " << why(pe, i.row);
  EXPECT_EQ(find(pe, "picture_tools.header_format"), t.header) << why(pe, "picture_tools.header_format");
  EXPECT_EQ(find(pe, "picture_tools.frame_info_format"), t.info) << why(pe, "picture_tools.frame_info_format");
}

TEST(PictureImageRows, TheFrameInfoFormatIsNotTakenFromARedrawOfItsOwn) {
  // The redraw a routine of its own: the second call after the header line
  // is the next case's, which formats nothing.
  Image image;
  assemble_pictures(image, {.shared_redraw = true});
  const recomp::PeImage pe = image.build();
  EXPECT_EQ(find(pe, "picture_tools.frame_info_format"), std::nullopt);
  EXPECT_NE(why(pe, "picture_tools.frame_info_format").find("0 calls of msvcrt.dll!sprintf"), std::string::npos)
      << why(pe, "picture_tools.frame_info_format");
}

TEST(PictureImageRows, ACommandOrTextThatIsNotTheOnlyOneOfItsKindIsNotFound) {
  Image image;
  assemble_pictures(image, {.second_preset = true, .shared_read = true, .two_numbers = true});
  const recomp::PeImage pe = image.build();
  for (const char* row : {"picture_tools.browse_pattern", "picture_tools.frame_exchange_id"}) {
    EXPECT_EQ(find(pe, row), std::nullopt) << row;
    EXPECT_NE(why(pe, row).find("wanted exactly 1"), std::string::npos) << why(pe, row);
  }
  // The set read by a routine of its own: no case reads it but open's.
  EXPECT_EQ(find(pe, "picture_tools.frame_reload_id"), std::nullopt);
  EXPECT_NE(why(pe, "picture_tools.frame_reload_id").find("0 calls to 0x4472f0"), std::string::npos)
      << why(pe, "picture_tools.frame_reload_id");
  EXPECT_EQ(find(pe, "picture_tools.frame_save_id"), kSaveId);
}

}  // namespace
}  // namespace game::exe
