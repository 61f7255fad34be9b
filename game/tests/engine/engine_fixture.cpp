/*
 * Prepares the guest memory and host folder that an engine test runs against, and checks
 * afterwards that the engine stayed within its own data. The constructor makes a temporary folder,
 * fills the import slots so that file, memory and string services resolve to the support library
 * over emulated kernel32 calls, and diverts error reports into host vectors. It then paints
 * another library's data range with a guard value, which the destructor scans before it deletes
 * the folder. The remaining methods put files in that folder or plant texts and parameters in
 * guest memory, and two free functions build binary file contents as strings.
 */
#include "engine_fixture.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

#include "loader/imports.h"
#include "kostrab/support_exports.h"

namespace game::engine::ENGINE_NS::test {

using recomp::GuestContext;
namespace kostrab = ::game::kostrab;

namespace {
constexpr uint32_t kReportRecorder = 0x0E000000u;
}

EngineTest::EngineTest() {
  std::string pattern = (std::filesystem::temp_directory_path() / "engine-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so the path is only valid for folder_ after this
  // call.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("couldn't make a temporary folder");
  folder_ = pattern;
  host().game_folder = folder_.string();

  // The support library's own file services over the kernel32 emulation.
  for (auto [slot, name] : {std::pair{kostrab::kCreateFileASlot, "CreateFileA"}, {kostrab::kReadFileSlot, "ReadFile"},
                            {kostrab::kGetFileInformationByHandleSlot, "GetFileInformationByHandle"},
                            {kostrab::kSetFilePointerSlot, "SetFilePointer"}, {kostrab::kCloseHandleSlot, "CloseHandle"}})
    plant32(slot, plant_import(std::string("kernel32.dll!") + name, recomp::kernel32_resolve(name)));
  // Pairs each slot with the entry point of the support library's routine. The error report slot
  // is left out because the recorder below fills it.
  const std::pair<uint32_t, uint32_t> services[] = {
      {Startup::kLibAllocSlot, kostrab::LibAlloc.address},         {Startup::kLibFreeSlot, kostrab::LibFree.address},
      {Startup::kLibFileCloseSlot, kostrab::LibFileClose.address}, {Startup::kLibFileResultSlot, kostrab::LibFileResult.address},
      {Startup::kLibFileOpenSlot, kostrab::LibFileOpen.address},   {Startup::kLibFileReadSlot, kostrab::LibFileRead.address},
      {Startup::kLibFileLoadSlot, kostrab::LibFileLoad.address},   {Startup::kLibFileSeekSlot, kostrab::LibFileSeek.address},
      {Startup::kLibMakePathSlot, kostrab::LibMakePath.address},   {Startup::kLibFillSlot, kostrab::LibFill.address},
      {Startup::kLibStrAppendSlot, kostrab::LibStrAppend.address}, {Startup::kLibStrCompareSlot, kostrab::LibStrCompare.address},
      {Startup::kLibStrCopySlot, kostrab::LibStrCopy.address}};
  for (auto [slot, address] : services) plant32(slot, address);
  // Both vectors grow on each call, so reports[i] and quiet_words[i] describe the same report. The
  // text is read up to its NUL, with a limit of 4096.
  install_function(kReportRecorder, [this](GuestContext& c) {
    recomp::detail::Shape<recomp::Cdecl, uint32_t(uint32_t, int32_t)>::serve(c, [this](GuestContext& g, uint32_t text,
                                                                                      int32_t quiet) {
      reports.push_back(recomp::read_guest_bytes_until_nul(g, text, 4096));
      quiet_words.push_back(quiet);
      return 0u;
    });
  });
  plant32(Startup::kLibReportErrorSlot, kReportRecorder);

  // Any later write into this range trips the check in the destructor, unless it stores the guard
  // value itself.
  recomp::guest_fill(ctx, DataSpan<OtherLibrary>::kBegin, kGuard, DataSpan<OtherLibrary>::kEnd - DataSpan<OtherLibrary>::kBegin);
}

EngineTest::~EngineTest() {
  EXPECT_TRUE(other_library_untouched());
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(folder_, ignored);
}

// Stops at the first changed byte, so a large overwrite gives one address instead of a flood of
// failures.
bool EngineTest::other_library_untouched() {
  for (uint32_t at = DataSpan<OtherLibrary>::kBegin; at < DataSpan<OtherLibrary>::kEnd; ++at)
    if (ctx.read8(at) != kGuard) {
      ADD_FAILURE() << "the other library's data changed at " << std::hex << at;
      return false;
    }
  return true;
}

void EngineTest::write_file(const std::string& name, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are flushed before the
  // engine opens the file.
  std::ofstream(folder_ / name, std::ios::binary | std::ios::trunc) << bytes;
}

// A missing file gives an empty string, just as an empty one does.
std::string EngineTest::read_file(const std::string& name) {
  std::ifstream in(folder_ / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void EngineTest::remove_file(const std::string& name) { std::filesystem::remove(folder_ / name); }

void EngineTest::plant_image_texts() {
  plant_cstr(Startup::kPathAffix, "");
  plant_cstr(Startup::kObjectDataFileName, "OBJECTS.DAT");
  plant_cstr(Startup::kResourceListFileName, "RESOURCE.LST");
  plant_cstr(Startup::kSineFileName, "SINE.TAB");
  plant_cstr(Startup::kArctangentFileName, "AT.TAB");
  plant_cstr(Startup::kClosingText, ")");
  plant_cstr(Startup::kLongNameClosingText, " too long)");
  // The texts all differ, so a recorded report shows which step failed.
  const std::pair<uint32_t, const char*> messages[] = {
      {Startup::kSineFailedText, "sine:"},           {Startup::kArctangentFailedText, "atan:"},
      {Startup::kWorkBufferFailedText, "work:"},     {Startup::kResourceTableFailedText, "table:"},
      {Startup::kObjectDataFailedText, "objects:"},  {Startup::kResourceListFailedText, "list:"},
      {Startup::kCountLengthFailedText, "count length:"}, {Startup::kLongNameText, "long name:"},
      {Startup::kCountNameFailedText, "count name:"}, {Startup::kCountTailFailedText, "count tail:"},
      {Startup::kTooManyText, "too many"},           {Startup::kLengthFailedText, "length:"},
      {Startup::kNameFailedText, "name:"},           {Startup::kIgnoredFailedText, "ignored:"},
      {Startup::kOffsetFailedText, "offset:"},       {Startup::kNameCopyFailedText, "name copy"}};
  for (auto [at, text] : messages) plant_cstr(at, text);
}

void EngineTest::plant_params(int32_t slot_count) {
  // Clearing comes first, so fields not planted below read as zero.
  recomp::guest_fill(ctx, kParams, 0, 804);
  plant32(kParams + kParamsBitsPerPixel, 16);
  plant32(kParams + kParamsTextureSlotCount, static_cast<uint32_t>(slot_count));
  plant32(kParams + kParamsTextureMemory, 0x02000000u);
  plant32(kParams + kParamsTextureLoadCallback, 0x004041d0u);
}

// The name carries its length in front and no terminator: "AB" gives 4 + 2 + 1 + 4 = 11 bytes.
std::string resource_record(const std::string& name, uint32_t offset, uint8_t ignored) {
  return le32(static_cast<uint32_t>(name.size())) + name + std::string(1, static_cast<char>(ignored)) + le32(offset);
}

// A negative count writes the real number of entries. Any other value is written as given, so a
// header can claim 5 entries while 2 follow.
std::string dbin(const std::vector<std::tuple<int32_t, std::string, int32_t, int32_t>>& entries, int32_t count) {
  std::string s = "DBIN" + le32(static_cast<uint32_t>(count < 0 ? static_cast<int32_t>(entries.size()) : count));
  for (const auto& [index, name, a, b] : entries) {
    std::string field = name;
    // Pads or cuts the name to exactly 13 bytes, so an entry takes 4 + 13 + 4 + 4 = 25. A name of
    // 13 or more characters leaves no NUL in the field.
    field.resize(13, '\0');
    s += le32(static_cast<uint32_t>(index)) + field + le32(static_cast<uint32_t>(a)) + le32(static_cast<uint32_t>(b));
  }
  return s;
}

}  // namespace game::engine::ENGINE_NS::test
