// The six libraries of the synthetic game and the executable's import words.
//
// Each library is laid out as its translated code expects it: the main
// section spans the library's code, data and import words at their
// addresses (all zero: the translated routines stand for the code), and its
// export and import tables follow behind them.

// The engine libraries' headers are written for one build of the engine;
// their layouts give both libraries' addresses, so reading them as the
// software build's is enough here.
#define ENGINE_NS kovra
// The pair of macros has to come before the engine includes below, since a header reads them at
// the point where it is included. They settle the namespace and library the headers are written
// for; code here that needs one library or the other names it as a template argument, as in
// StartupLayout<Library> or GlideSlots<engine::Kosvelt>.
#define ENGINE_LIBRARY Kovra

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "cpu/routine.h"
#include "crt/crt.h"
#include "description.h"
#include "engine/glide/glide.h"
#include "engine/interface/interface.h"
#include "engine/startup/startup.h"
#include "exe/common/kernel_imports.h"
#include "exe/common/toolkit_imports.h"
#include "exe/display/bitmaps.h"
#include "exe/display/ddraw_driver.h"
#include "exe/display/list_boxes.h"
#include "exe/display/message_lines.h"
#include "exe/display/mouse.h"
#include "exe/display/presentation.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/entry/game_main.h"
#include "exe/entry/main_window.h"
#include "exe/objects/file_image.h"
#include "exe/objects/key_evaluation.h"
#include "exe/objects/maths.h"
#include "exe/objects/scene_view.h"
#include "exe/players/players.h"
#include "exe/saves/setup_dialogs.h"
#include "exe/screens/screens.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/crt_entries.h"
#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/memory_helpers.h"
#include "exe/shell/process.h"
#include "exe/shell/sound.h"
#include "exe/shell/system_probe.h"
#include "exe/shell/text_banks.h"
#include "exe/shell/window_helpers.h"
#include "exe/shell/window_state.h"
#include "exe/turns/turns.h"
#include "harvolink/toolkit_lifetime.h"
#include "harvolink/toolkit_list.h"
#include "harvolink/toolkit_message.h"
#include "harvolink/toolkit_runtime.h"
#include "harvolink/toolkit_slist.h"
#include "harvolink/toolkit_string.h"
#include "kostrab/support_exports.h"
#include "pe_builder.h"
#include "synthetic_game.h"
#include "synthetic_mission.h"
#include "synthetic_models.h"

namespace game::synthetic {

namespace {

using recomp::testkit::PeBuilder;
using Placed = PeBuilder::PlacedImport;

constexpr const char* kHarvolink = "harvolink.dll";
// This string does two jobs: it is the library name in the import words, and add_libraries hands
// it to c_library, which looks up the runtime's export list by it. A changed spelling would have
// to suit both. The same holds for kMsvcirt.
constexpr const char* kMsvcrt = "msvcrt.dll";
constexpr const char* kMsvcirt = "msvcirt.dll";
constexpr const char* kKostrab = "kostrab.dll";
constexpr const char* kKernel32 = "kernel32.dll";
constexpr const char* kUser32 = "user32.dll";
constexpr const char* kGdi32 = "gdi32.dll";
constexpr const char* kAdvapi32 = "advapi32.dll";
// The MCI and mixer functions, as the runtime names their library.
constexpr const char* kAudio = "audio.dll";
constexpr const char* kDdraw = "ddraw.dll";
constexpr const char* kDsound = "dsound.dll";
constexpr const char* kDplayx = "dplayx.dll";
// Used by glide_imports alone, so it ends up in the import table of the Kosvelt library and not in
// Kovra's.
constexpr const char* kGlide = "glide2x.dll";

// The two runtime libraries' bases have to match the bases in the game's description:
// add_libraries picks the builder by comparing them. If they differed, the module would fall into
// the default case and its library would be left out without an error.
constexpr uint32_t kMsvcrtBase = 0x12000000u;
constexpr uint32_t kMsvcirtBase = 0x13000000u;

// The toolkit's entry stubs: five bytes each from here on.
constexpr uint32_t kToolkitStubs = 0x11001000u;
// Exclusive: toolkit_entries takes addresses below it. The range of 0x1000 bytes has room for 819
// whole stubs of five bytes.
constexpr uint32_t kToolkitStubsEnd = 0x11002000u;

// A library's image: its base, the end of what its code addresses (code,
// data and import words), and the builder whose main section covers that.
class LibraryImage {
 public:
  // The main section starts at kMainRva behind the base and is filled with zeros up to the end, so
  // an address below the end can be patched later. The end must lie above base + kMainRva: the
  // difference is unsigned, and a smaller end would wrap to a huge size.
  LibraryImage(uint32_t base, uint32_t end) : b_(base, true) {
    b_.add_bytes(std::vector<uint8_t>(end - base - PeBuilder::kMainRva, 0));
  }
  // For what the wrappers below do not cover: the export tables, and the assembler that writes the
  // C start-up. The builder works in offsets from the base, so addresses given to it go through
  // rva() first.
  PeBuilder& builder() { return b_; }
  // Turns a guest address into an offset from the image's base; with the base 0x12000000 the
  // address 0x12001000 becomes 0x1000. An address below the base would wrap round instead of
  // failing.
  uint32_t rva(uint32_t address) const { return address - b_.base(); }
  // Overwrites four bytes that are already in the image; it does not make room. Use it for words
  // inside the library's own range, or inside bytes that add() has returned an address for.
  void put32(uint32_t address, uint32_t value) { b_.patch_dword(rva(address), value); }
  // Writes the text and a closing zero over the bytes at the address, so a text of three
  // characters takes four bytes. Nothing here checks the length against what follows, so the place
  // must be large enough for the terminator as well.
  void put_text(uint32_t address, const std::string& text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    b_.patch_bytes(rva(address), bytes);
  }
  // Guest address of bytes added behind the library's own range.
  uint32_t add(const std::vector<uint8_t>& bytes) { return b_.base() + b_.add_bytes(bytes); }
  // Puts import words at fixed addresses inside the main section, where the translated code reads
  // them. An empty list is skipped, so a library without imports gets no import table from this
  // call.
  void imports(const std::vector<Placed>& words) {
    if (!words.empty()) b_.placed_imports(words);
  }
  // Takes the entry as a guest address, with 0 standing for no entry. Call it last: patches and
  // added bytes have to be in the builder by then to be part of the returned file.
  std::vector<uint8_t> build(uint32_t entry) {
    if (entry != 0) b_.set_entry(rva(entry));
    return b_.build();
  }

 private:
  // Holds the whole state of the image; the methods above only translate addresses for it. Bytes
  // behind the main section are laid down in the order of the calls.
  PeBuilder b_;
};

// Describes one import by name. The slot is given as a guest address and stored relative to the
// base, so the base must be that of the library whose image receives the word. The last field
// stays 0 because these imports go by name.
Placed word(uint32_t base, uint32_t address, const char* dll, std::string name) {
  return {address - base, dll, std::move(name), 0};
}

// The C runtime's rand, as the mission scripts' unit code calls it.
constexpr uint32_t kRandSlot = 0x5255fcu;
// The imports the game finds through the executable's import table (its C
// start-up, the folder search, the registry write, DirectPlay): a copy may
// hold them anywhere, so the synthetic executable puts them in free words of
// their library's run.
constexpr uint32_t kRegSetValueExASlot = 0x5254d0u;
// The first of three consecutive words. executable_imports gives 0x5254e8 ordinal 1, 0x5254ec
// ordinal 2 and 0x5254f0 ordinal 4; the ordinals skip 3 but the words leave no gap.
constexpr uint32_t kDirectPlayWords = 0x5254e8u;  // ordinals 1, 2 and 4
// This and the slots after it must stay clear of the slots that the exe headers define. Both kinds
// end in one sorted list in executable_imports, which does not look for duplicates, so a shared
// address would give one word two imports.
constexpr uint32_t kGetCommandLineASlot = 0x52557cu;
constexpr uint32_t kGetStartupInfoASlot = 0x525580u;
constexpr uint32_t kGetModuleHandleASlot = 0x525584u;
constexpr uint32_t kFindFirstFileASlot = 0x5255acu;
constexpr uint32_t kFindNextFileASlot = 0x5255b0u;
constexpr uint32_t kFindCloseSlot = 0x5255c0u;
constexpr uint32_t kSetCurrentDirectoryASlot = 0x5255d8u;
// Four neighbouring words, 0x525650 to 0x52565c, for the steps of the executable's C start-up: the
// application type, the initializer tables, the arguments of main, and the exit.
constexpr uint32_t kSetAppTypeSlot = 0x525650u;
constexpr uint32_t kInittermSlot = 0x525654u;
constexpr uint32_t kGetmainargsSlot = 0x525658u;
constexpr uint32_t kExitSlot = 0x52565cu;

// ---- Harvolink.dll ----

// The toolkit entries the translated code serves, by address.
std::vector<uint32_t> toolkit_entries() {
  // Filled from the routines registered in the program, so a toolkit routine that is newly served
  // gets its export without a list to maintain here.
  std::vector<uint32_t> entries;
  // The registry covers more than the toolkit, so the address range is tested first. The test for
  // a multiple of five then keeps the stubs' starts: 0x1100100a is ten bytes in and is taken,
  // 0x11001003 is not. The range test also has to come first because the subtraction is unsigned.
  for (const recomp::RoutineInfo& r : recomp::registered_routines())
    if (r.address >= kToolkitStubs && r.address < kToolkitStubsEnd && (r.address - kToolkitStubs) % 5 == 0)
      entries.push_back(r.address);
  // Makes the export order independent of the order of registration. As harvolink_export_name
  // writes eight hex digits for an entry, ascending addresses give ascending names too.
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Builds the toolkit library in four steps: import words for the C runtime, the two virtual
// tables, the exports, and the start. The export names come from harvolink_export_name, which
// executable_imports uses as well, so both sides agree without a shared table.
std::vector<uint8_t> harvolink() {
  namespace hv = game::harvolink;
  // The image ends at 0x1100f000, which takes in the stubs from kToolkitStubs to kToolkitStubsEnd.
  // The terminator and the start added further down lie behind that end.
  const uint32_t base = hv::kModuleBase;
  LibraryImage image(base, 0x1100f000u);
  // The C runtime functions behind the slots that hold one of several: as
  // the library's tests bind them (A upper case, B lower case, C reversal;
  // the first parser strtoul, the second strtol).
  image.imports({
      word(base, hv::kConsoleStreamSlot, kMsvcirt, "?cout@@3Vostream_withassign@@A"),
      word(base, hv::kLineEndSlot, kMsvcirt, "?endl@@YAAAVostream@@AAV1@@Z"),
      word(base, hv::kInsertTextSlot, kMsvcirt, "??6ostream@@QAEAAV0@PBD@Z"),
      word(base, hv::kStrstrSlot, kMsvcrt, "strstr"),
      word(base, hv::kConvertSlotC, kMsvcrt, "_strrev"),
      word(base, hv::kStrchrSlot, kMsvcrt, "strchr"),
      word(base, hv::kStricmpSlot, kMsvcrt, "_stricmp"),
      word(base, hv::kStrcmpSlot, kMsvcrt, "strcmp"),
      word(base, hv::kStrnicmpSlot, kMsvcrt, "_strnicmp"),
      word(base, hv::kStrncmpSlot, kMsvcrt, "strncmp"),
      word(base, hv::kVsnprintfSlot, kMsvcrt, "_vsnprintf"),
      word(base, hv::kParseIntegerSlotB, kMsvcrt, "strtol"),
      word(base, hv::kStrtodSlot, kMsvcrt, "strtod"),
      word(base, hv::kFtolSlot, kMsvcrt, "_ftol"),
      word(base, hv::kParseIntegerSlotA, kMsvcrt, "strtoul"),
      word(base, hv::kMemmoveSlot, kMsvcrt, "memmove"),
      word(base, hv::kConvertSlotA, kMsvcrt, "_strupr"),
      word(base, hv::kConvertSlotB, kMsvcrt, "_strlwr"),
      word(base, hv::kOperatorDeleteSlot, kMsvcrt, "??3@YAXPAX@Z"),
      word(base, hv::kStrlenSlot, kMsvcrt, "strlen"),
      word(base, hv::kOperatorNewSlot, kMsvcrt, "??2@YAPAXI@Z"),
      word(base, hv::kSqrtSlot, kMsvcrt, "sqrt"),
      word(base, hv::kAbsSlot, kMsvcrt, "abs"),
  });
  // The lists' virtual tables: deleting destructor, copy of a link, release
  // of a link.
  const uint32_t list_table[] = {hv::DeleteToolkitList.address, hv::CopyToolkitLink.address,
                                 hv::DeleteToolkitNode.address};
  // Differs from the plain list's table in its first word alone: a cursor list is deleted by its
  // own destructor, while links are copied and released the same way in both.
  const uint32_t cursor_list_table[] = {hv::DeleteToolkitCursorList.address, hv::CopyToolkitLink.address,
                                        hv::DeleteToolkitNode.address};
  // The tables lie in the zeroed main section, so they have to be written out before a virtual
  // call can go through them. An entry is four bytes wide, and its index is its place in the
  // table: a change of order would send a delete to the copy routine.
  for (uint32_t i = 0; i < 3; ++i) {
    image.put32(hv::kToolkitListVtable + 4 * i, list_table[i]);
    // The same index goes into both tables, so their arrays must keep equal length and order.
    image.put32(hv::kToolkitCursorListVtable + 4 * i, cursor_list_table[i]);
  }
  // A word of four zero bytes behind the library's range. It is exported as data under
  // kToolkitTerminatorItem, and executable_imports binds the executable's terminator slot to the
  // same name.
  const uint32_t terminator = image.add({0, 0, 0, 0});
  std::vector<PeBuilder::ExportRow> rows;
  // An export address is relative to the base, unlike the entry's guest address that the name is
  // made from. For 0x1100100a the name is entry_1100100a.
  for (uint32_t entry : toolkit_entries()) rows.push_back({harvolink_export_name(entry), image.rva(entry), {}});
  // Follows the stubs because it is no routine and so does not turn up in toolkit_entries.
  rows.push_back({kToolkitTerminatorItem, image.rva(terminator), {}});
  // The numbering of ordinals starts at 1. The executable imports these rows by name, so their
  // positions may shift when stubs are added.
  image.builder().exports(1, rows);
  // The library's start: the program serves it at the entry when it loads
  // the modules.
  const uint32_t start = image.add({0xC3});
  // The start is a single return instruction, added behind the range so that it cannot cover an
  // address the translated code uses.
  return image.build(start);
}

// ---- MSVCRT.DLL and msvcirt.dll ----

// Functions 16 bytes apart from the code's start, the library's entry
// behind them, then the data objects.
std::vector<uint8_t> c_library(const char* dll, uint32_t base) {
  // The export list comes from the runtime itself, so the synthetic library offers the names that
  // the runtime can serve under this library name. An entry with a data size of 0 is a function,
  // another size makes it a data object.
  const std::vector<recomp::CrtExportName> names = recomp::crt_export_names(dll);
  // First pass: the sizes have to be known before the image is made, because its main section gets
  // its length in the constructor. A function takes 16 bytes, and a data object its size rounded
  // up to a multiple of 16.
  uint32_t functions = 0, data = 0;
  for (const recomp::CrtExportName& e : names)
    e.data_size == 0 ? functions += 16 : data += (e.data_size + 15) & ~15u;
  const uint32_t code = base + PeBuilder::kMainRva;
  // The library's entry takes the 16 bytes after the last function, so it shares its address with
  // none of the exports.
  const uint32_t entry = code + functions;
  // Steps over the entry's 16 bytes and rounds up to the next page of 0x1000. An entry at
  // 0x12002ff0 puts the data at 0x12003000; one at 0x12003000 puts it at 0x12004000. Data
  // therefore never shares a page with a function or the entry.
  const uint32_t data_start = (entry + 16 + 0xFFF) & ~0xFFFu;
  // The end is rounded up to a page as well. The data objects start out as zeros, since the
  // constructor fills the section with them and nothing here writes to them.
  LibraryImage image(base, (data_start + data + 0xFFF) & ~0xFFFu);
  std::vector<PeBuilder::ExportRow> rows;
  // Second pass: two running addresses, one for functions and one for data, so that the rows keep
  // the order of the runtime's list although the two kinds lie in different places.
  uint32_t function_at = code, data_at = data_start;
  for (const recomp::CrtExportName& e : names) {
    // A reference, so that the step below advances whichever of the two addresses was just used.
    uint32_t& at = e.data_size == 0 ? function_at : data_at;
    rows.push_back({std::string(e.name), image.rva(at), {}});
    // Must round as the first pass did. A data object of 20 bytes moves the address by 32 in both;
    // if the two disagreed, later objects could run past the end of the image.
    at += e.data_size == 0 ? 16 : (e.data_size + 15) & ~15u;
  }
  image.builder().exports(1, rows);
  // The entry's address goes in as the guest address, which build() makes relative.
  return image.build(entry);
}

// ---- KOSTRAB.DLL ----

struct SupportExport {
  // The routine's guest address, as the translated support library declares it. It is made
  // relative to the base when the export rows are built.
  uint32_t address;
  const char* name;
};
// These names are what the engine libraries' imports in support_imports look for, so a name
// changed here must change there too. LibMultiply is exported although that function has no word
// for it.
constexpr SupportExport kSupportExports[] = {
    {kostrab::LibMessage.address, "LibMessage"},       {kostrab::LibFileSeek.address, "LibFileSeek"},
    {kostrab::LibFileResult.address, "LibFileResult"}, {kostrab::LibFileClose.address, "LibFileClose"},
    {kostrab::LibFileRead.address, "LibFileRead"},     {kostrab::LibFileLoad.address, "LibFileLoad"},
    {kostrab::LibFileOpen.address, "LibFileOpen"},     {kostrab::LibAlloc.address, "LibAlloc"},
    {kostrab::LibFree.address, "LibFree"},             {kostrab::LibMultiply.address, "LibMultiply"},
    {kostrab::LibFill.address, "LibFill"},             {kostrab::LibStrCompare.address, "LibStrCompare"},
    {kostrab::LibStrCopy.address, "LibStrCopy"},       {kostrab::LibStrAppend.address, "LibStrAppend"},
    {kostrab::LibMakePath.address, "LibMakePath"},
};

// Unlike the toolkit's exports, these come from a fixed table, because the engine libraries bind
// to readable names rather than to names made from addresses.
std::vector<uint8_t> kostrab_library() {
  namespace ks = game::kostrab;
  const uint32_t base = ks::kModuleBase;
  // The end takes in the import words below. Their slots have to lie inside the image, since
  // placing an import writes within the main section.
  LibraryImage image(base, 0x14009000u);
  // The owner window of the message box: the active window.
  image.imports({
      word(base, ks::kCloseHandleSlot, kKernel32, "CloseHandle"),
      word(base, ks::kReadFileSlot, kKernel32, "ReadFile"),
      word(base, ks::kGetFileInformationByHandleSlot, kKernel32, "GetFileInformationByHandle"),
      word(base, ks::kCreateFileASlot, kKernel32, "CreateFileA"),
      word(base, ks::kSetFilePointerSlot, kKernel32, "SetFilePointer"),
      word(base, ks::kOwnerWindowSlot, kUser32, "GetActiveWindow"),
      word(base, ks::kMessageBoxASlot, kUser32, "MessageBoxA"),
  });
  std::vector<PeBuilder::ExportRow> rows;
  // The name is given and the third field left empty, so the row is found by name; its ordinal
  // follows from its position, counting from 1.
  for (const SupportExport& e : kSupportExports) rows.push_back({e.name, image.rva(e.address), {}});
  image.builder().exports(1, rows);
  // The runtime never runs this library's entry.
  return image.build(0);
}

// ---- KOSVELT.DLL and Kovra.dll ----

// Kovra's do-nothing entries answer the Glide ordinals: the one returning 0
// where the entry answers whether it worked.
constexpr uint32_t kZero = engine::EntryLayout<engine::Kovra>::kReturnZero;
// Several ordinals share this address and kZero. That works because an export row just names an
// address, and two rows may name the same one.
constexpr uint32_t kAtOnce = engine::EntryLayout<engine::Kovra>::kReturnAtOnce;

// One engine function with its address in both libraries. The two export the same ordinals, so the
// executable can bind to either without knowing which it has.
struct EngineOrdinal {
  uint16_t ordinal;
  // Guest addresses within each library's own range. engine_library picks the one that belongs to
  // the library it builds.
  uint32_t kovra, kosvelt;
};
// Kept apart from the table so that the assertion below it catches a row that was dropped or added
// by mistake.
constexpr size_t kEngineEntryCount = 86;
// The order of the rows is what counts: engine_library exports them by position and does not read
// the ordinal field, which is there for the reader. A row out of place would bind callers to the
// wrong function, and a missing one would shift those behind it. Kovra answers 67 to 82 and 86
// with its do-nothing entries, but has real ones for 83 to 85.
constexpr EngineOrdinal kEngineOrdinals[] = {
    {1, 0x16001fe0u, 0x15002a20u},  // EngineInit
    {2, 0x16001fecu, 0x15002a2cu},  // FindNamedResource
    {3, 0x16001ff8u, 0x15002a38u},  // SetRenderTarget
    {4, 0x1600202cu, 0x15002a6cu},  // EngineShutdown
    {5, 0x16002038u, 0x15002a78u},  // BeginFrame
    {6, 0x16002044u, 0x15002a84u},  // EndFrame
    {7, 0x16002050u, 0x15002a90u},  // SetModeTableEntry
    {8, 0x16002068u, 0x15002aa8u},  // ResetObjectLists
    {9, 0x16002070u, 0x15002ab0u},  // DrawObjectTree
    {10, 0x16002080u, 0x15002ac0u},  // DrawSortedObjects
    {11, 0x1600208cu, 0x15002accu},  // DrawObjectList
    {12, 0x16002098u, 0x15002ad8u},  // SetCameraMatrix
    {13, 0x160020acu, 0x15002aecu},  // BuildInverseRotation
    {14, 0x160020c8u, 0x15002b08u},  // BuildRotation
    {15, 0x160020e4u, 0x15002b24u},  // RotateVector
    {16, 0x160020fcu, 0x15002b3cu},  // ProjectPoint
    {17, 0x1600211cu, 0x15002b5cu},  // WalkModel
    {18, 0x16002130u, 0x15002b70u},  // GetResourceValueA
    {19, 0x1600213cu, 0x15002b7cu},  // SetModelParams
    {20, 0x1600215cu, 0x15002b9cu},  // DrawModelA
    {21, 0x16002180u, 0x15002bc0u},  // DrawModelB
    {22, 0x160021a0u, 0x15002be0u},  // DrawModel
    {23, 0x160021b4u, 0x15002bf4u},  // ScaleModelList
    {24, 0x160021c4u, 0x15002c04u},  // DotProduct64
    {25, 0x160021dcu, 0x15002c1cu},  // BuildLookMatrix
    {26, 0x160021f8u, 0x15002c38u},  // BuildMatrixFromVectors
    {27, 0x16002208u, 0x15002c48u},  // AngleOfVector
    {28, 0x1600221cu, 0x15002c5cu},  // SinLookup
    {29, 0x1600222cu, 0x15002c6cu},  // CosLookup
    {30, 0x1600223cu, 0x15002c7cu},  // SinScaled
    {31, 0x1600224cu, 0x15002c8cu},  // CosScaled
    {32, 0x1600225cu, 0x15002c9cu},  // IntSqrt
    {33, 0x16002268u, 0x15002ca8u},  // NoOperation1
    {34, 0x1600227cu, 0x15002cbcu},  // NoOperation2
    {35, 0x16002290u, 0x15002cd0u},  // NoOperation3
    {36, 0x160022a4u, 0x15002ce4u},  // NoOperation4
    {37, 0x160022b8u, 0x15002cf8u},  // NoOperation5
    {38, 0x160022ccu, 0x15002d0cu},  // NoOperation6
    {39, 0x160022e0u, 0x15002d20u},  // NoOperation7
    {40, 0x160022f4u, 0x15002d34u},  // GetStatistics
    {41, 0x16002308u, 0x15002d48u},  // SetEngineFlag
    {42, 0x16002310u, 0x15002d50u},  // ClearEngineFlag
    {43, 0x16002318u, 0x15002d58u},  // SetWorldBounds
    {44, 0x1600233cu, 0x15002d7cu},  // SetDepthLimit
    {45, 0x1600234cu, 0x15002d8cu},  // DrawObjectTreeRange
    {46, 0x16002364u, 0x15002da4u},  // FlushPolygons
    {47, 0x16002370u, 0x15002db0u},  // FlushPolygonList
    {48, 0x1600237cu, 0x15002dbcu},  // IntSqrt64
    {49, 0x16002394u, 0x15002dd4u},  // NoOperation8
    {50, 0x16002398u, 0x15002dd8u},  // SetModelSphere
    {51, 0x160023b0u, 0x15002df0u},  // GetSpanPoolUse
    {52, 0x160023c0u, 0x15002e00u},  // PointVisible
    {53, 0x160023d8u, 0x15002e18u},  // VisnSetup
    {54, 0x160023e8u, 0x15002e28u},  // VisnDecodeFrame
    {55, 0x16002400u, 0x15002e40u},  // ObjectListCount
    {56, 0x1600240cu, 0x15002e4cu},  // ObjectListInsert
    {57, 0x16002420u, 0x15002e60u},  // ObjectListReplace
    {58, 0x16002438u, 0x15002e78u},  // ObjectListRemove
    {59, 0x16002448u, 0x15002e88u},  // GetObjectPart64
    {60, 0x16002454u, 0x15002e94u},  // SetObjectHighBit
    {61, 0x16002460u, 0x15002ea0u},  // ClearObjectHighBit
    {62, 0x1600246cu, 0x15002eacu},  // SetFogColour
    {63, 0x16002480u, 0x15002ec0u},  // DrawPolygonA
    {64, 0x16002490u, 0x15002ed0u},  // DrawPolygonB
    {65, 0x160024a0u, 0x15002ee0u},  // DrawPolygonC
    {66, 0x160024b0u, 0x15002ef0u},  // FindTexture
    {67, kZero, 0x15002efcu},  // GlideOpenScreen
    {68, kAtOnce, 0x15002f08u},  // GlideEndFrameExport
    {69, kAtOnce, 0x15002f30u},  // GlideSwap
    {70, kAtOnce, 0x15002f3cu},  // GlideFogOn
    {71, kAtOnce, 0x15002f44u},  // GlideFogOff
    {72, kAtOnce, 0x15002f4cu},  // GlideSetFogRange
    {73, kAtOnce, 0x15002f6cu},  // GlideDepthOn
    {74, kAtOnce, 0x15002f74u},  // GlideDepthOff
    {75, kZero, 0x15002f7cu},  // GlideBegin2D
    {76, kAtOnce, 0x15002f8cu},  // GlideEnd2D
    {77, kZero, 0x15002f94u},  // GlideLockBackBuffer
    {78, kAtOnce, 0x15002fa4u},  // GlideUnlockBackBuffer
    {79, kZero, 0x15002facu},  // GlideLockDepthBuffer
    {80, kAtOnce, 0x15002fbcu},  // GlideUnlockDepthBuffer
    {81, kAtOnce, 0x15002fc4u},  // GlideDeactivate
    {82, kAtOnce, 0x15002fccu},  // GlideActivate
    {83, 0x160024c4u, 0x15002fd4u},  // SelectTexture
    {84, 0x160024d0u, 0x15002fe0u},  // ConvertColour
    {85, 0x160024ecu, 0x15002ff8u},  // GetResourceValueB
    {86, kAtOnce, 0x15003004u},  // GlideShutdown
};
// Checks the number of rows when compiling. It does not check their order or the ordinal numbers
// written in them.
static_assert(std::size(kEngineOrdinals) == kEngineEntryCount);

// The same fourteen functions for both engine libraries; what differs is where each keeps its
// words. The slot addresses come from the layout of the library given as the template argument, so
// one list serves both.
template <class Library>
std::vector<Placed> support_imports() {
  using Startup = engine::StartupLayout<Library>;
  // The base must be the same library's as the slots. Mixed up, word() would compute an offset
  // that does not lie in the image.
  const uint32_t base = Library::kModuleBase;
  return {
      word(base, Startup::kLibAllocSlot, kKostrab, "LibAlloc"),
      word(base, Startup::kLibFreeSlot, kKostrab, "LibFree"),
      word(base, Startup::kLibFileCloseSlot, kKostrab, "LibFileClose"),
      word(base, Startup::kLibFileResultSlot, kKostrab, "LibFileResult"),
      word(base, Startup::kLibReportErrorSlot, kKostrab, "LibMessage"),
      word(base, Startup::kLibFileOpenSlot, kKostrab, "LibFileOpen"),
      word(base, Startup::kLibFileReadSlot, kKostrab, "LibFileRead"),
      word(base, Startup::kLibFileLoadSlot, kKostrab, "LibFileLoad"),
      word(base, Startup::kLibFileSeekSlot, kKostrab, "LibFileSeek"),
      word(base, Startup::kLibMakePathSlot, kKostrab, "LibMakePath"),
      word(base, Startup::kLibFillSlot, kKostrab, "LibFill"),
      word(base, Startup::kLibStrAppendSlot, kKostrab, "LibStrAppend"),
      word(base, Startup::kLibStrCompareSlot, kKostrab, "LibStrCompare"),
      word(base, Startup::kLibStrCopySlot, kKostrab, "LibStrCopy"),
  };
}

// KOSVELT's Glide imports: stdcall, named with their argument bytes.
std::vector<Placed> glide_imports() {
  using G = engine::GlideSlots<engine::Kosvelt>;
  // The number behind the @ is the size of the arguments in bytes, four for each 32-bit one:
  // _grBufferClear@12 takes three, _grGlideInit@0 none. It is part of the name the import is
  // looked up by, so it has to be exact.
  const std::pair<uint32_t, const char*> words[] = {
      {G::grAlphaBlendFunction, "_grAlphaBlendFunction@16"},
      {G::grBufferClear, "_grBufferClear@12"},
      {G::grBufferSwap, "_grBufferSwap@4"},
      {G::grChromakeyMode, "_grChromakeyMode@4"},
      {G::grChromakeyValue, "_grChromakeyValue@4"},
      {G::grClipWindow, "_grClipWindow@16"},
      {G::grColorCombine, "_grColorCombine@20"},
      {G::grColorMask, "_grColorMask@8"},
      {G::grConstantColorValue, "_grConstantColorValue@4"},
      {G::grDepthBufferFunction, "_grDepthBufferFunction@4"},
      {G::grDepthBufferMode, "_grDepthBufferMode@4"},
      {G::grDepthMask, "_grDepthMask@4"},
      {G::grDisableAllEffects, "_grDisableAllEffects@0"},
      {G::grDrawPolygonVertexList, "_grDrawPolygonVertexList@8"},
      {G::grDrawTriangle, "_grDrawTriangle@12"},
      {G::grFogColorValue, "_grFogColorValue@4"},
      {G::grFogMode, "_grFogMode@4"},
      {G::grFogTable, "_grFogTable@4"},
      {G::grGlideInit, "_grGlideInit@0"},
      {G::grGlideShutdown, "_grGlideShutdown@0"},
      {G::grLfbLock, "_grLfbLock@24"},
      {G::grLfbUnlock, "_grLfbUnlock@8"},
      {G::grRenderBuffer, "_grRenderBuffer@4"},
      {G::grSstControl, "_grSstControl@4"},
      {G::grSstIdle, "_grSstIdle@0"},
      {G::grSstQueryBoards, "_grSstQueryBoards@4"},
      {G::grSstQueryHardware, "_grSstQueryHardware@4"},
      {G::grSstSelect, "_grSstSelect@4"},
      {G::grSstWinOpen, "_grSstWinOpen@28"},
      {G::grTexCombineFunction, "_grTexCombineFunction@8"},
      {G::grTexDownloadMipMap, "_grTexDownloadMipMap@16"},
      {G::grTexMaxAddress, "_grTexMaxAddress@4"},
      {G::grTexMinAddress, "_grTexMinAddress@4"},
      {G::grTexSource, "_grTexSource@16"},
      {G::grTexTextureMemRequired, "_grTexTextureMemRequired@8"},
      {G::guColorCombineFunction, "_guColorCombineFunction@4"},
      {G::guFogGenerateLinear, "_guFogGenerateLinear@12"},
      {G::guTexAllocateMemory, "_guTexAllocateMemory@60"},
      {G::guTexMemReset, "_guTexMemReset@0"},
      {G::guTexSource, "_guTexSource@4"},
  };
  std::vector<Placed> placed;
  // The slots are addresses in Kosvelt's image, so that library's base is used here whatever the
  // caller is building.
  for (const auto& [slot, name] : words) placed.push_back(word(engine::Kosvelt::kModuleBase, slot, kGlide, name));
  return placed;
}

// A library's C start-up behind its range, as a compiler lays it out: on
// DLL_PROCESS_ATTACH it runs its initializer table through the loop of the
// runtime's start, then answers 1. The program serves the start at the entry
// and runs the table's words itself. Returns the entry.
uint32_t c_start_up(LibraryImage& image, const std::vector<uint32_t>& initializers) {
  // The table is stored low byte first, as the guest reads it: the word 0x15002dd4 becomes the
  // bytes d4, 2d, 00, 15. Splitting it by shifts gives this order on whatever machine builds the
  // image.
  std::vector<uint8_t> words;
  for (uint32_t w : initializers)
    for (int shift = 0; shift < 32; shift += 8) words.push_back(static_cast<uint8_t>(w >> shift));
  // The table goes in before the code, because its two bounds are operands of the instructions
  // below and must be known when these are written.
  const uint32_t begin = image.add(words);
  // One past the last word, as the runtime's loop takes a half-open range: three words give an end
  // 12 bytes after the beginning.
  const uint32_t end = begin + static_cast<uint32_t>(words.size());
  recomp::testkit::Assembler a(image.builder());
  // The loop is a routine of its own, laid down ahead of the start-up. Its address is kept for the
  // call.
  const uint32_t initterm = a.initializer_loop();
  // Taken after the loop has been written, so that the entry is the comparison below and not the
  // first instruction of the loop.
  const uint32_t entry = a.at();
  // At the entry the stack holds the return address, then the module at +4, the reason at +8 and
  // the reserved word at +12. The reason for a process attach is 1.
  a.raw({0x83, 0x7C, 0x24, 0x08, 0x01});  // cmp dword [esp + 8], DLL_PROCESS_ATTACH
  // Skips 0x12 bytes, which are the two pushes and the call of five bytes each and the three bytes
  // of the stack correction: 5 + 5 + 5 + 3 = 18. If an instruction between here and the answer
  // changes length, this distance must change too.
  a.raw({0x75, 0x12});                    // jne answer
  // The end is pushed first so that the beginning lies on top and becomes the loop's first
  // argument.
  a.push(end);
  a.push(begin);
  a.call(initterm);
  // The loop leaves its two arguments on the stack, so the caller takes the eight bytes off.
  // Without this the return below would take the wrong word for its address.
  a.raw({0x83, 0xC4, 0x08});              // add esp, 8
  // Reached on each path: an attach arrives here after its initializers, another reason directly.
  // Both therefore report success.
  a.raw({0xB8, 0x01, 0x00, 0x00, 0x00});  // answer: mov eax, 1
  // The start is stdcall with three arguments, so it removes their twelve bytes itself.
  a.raw({0xC2, 0x0C, 0x00});              // ret 12
  // A guest address, as LibraryImage::build expects it.
  return entry;
}

// The image spans the library's code, data and import words up to `end`;
// its entry is a C start-up whose table holds a routine the program serves.
template <class Library>
std::vector<uint8_t> engine_library(uint32_t end) {
  // Both engine libraries go through the same steps: imports, exports, texts, model tables,
  // start-up. Library::kGlide decides where they differ, and the end is passed in by the caller.
  LibraryImage image(Library::kModuleBase, end);
  std::vector<Placed> words = support_imports<Library>();
  // Decided when compiling. Kovra draws in software and has no Glide words; the slots in
  // glide_imports are addresses in Kosvelt's image and would mean nothing relative to another
  // base.
  if constexpr (Library::kGlide) {
    const std::vector<Placed> glide = glide_imports();
    // Joined to the support words so that one call places the imports of both libraries together.
    words.insert(words.end(), glide.begin(), glide.end());
  }
  image.imports(words);
  std::vector<PeBuilder::ExportRow> rows;
  // The rows carry no name, so a caller can find them by ordinal alone. The ordinal is the row's
  // position counted from 1, which is why the table's order must not change.
  for (const EngineOrdinal& o : kEngineOrdinals)
    rows.push_back({std::nullopt, image.rva(Library::kGlide ? o.kosvelt : o.kovra), {}});
  image.builder().exports(1, rows);
  // The texts that name the engine set's files, each library its own.
  for (const auto& [address, text] : engine_library_texts())
    if (address >= Library::kModuleBase && address < end) image.put_text(address, text);
  // The library's own tables that draw the engine set's models.
  const auto place = [&](const std::vector<uint8_t>& b) { return image.add(b); };
  // The calls to place add the tables' bytes behind the library's range and return their
  // addresses; the pairs that come back say which words of the library must hold what. The bytes
  // are thus in the image before the words that refer to them are patched in.
  for (const auto& [address, value] : Library::kGlide ? glide_image_words(place) : software_image_words(place))
    image.put32(address, value);
  // The initializer table holds one routine between two zero words. The C runtime's loop passes
  // over zero words, so the do-nothing entry is the one that would be called. Building comes last,
  // with the entry that c_start_up returns.
  return image.build(c_start_up(image, {0, engine::EntryLayout<Library>::kNoOperation8, 0}));
}

}  // namespace

// Makes the name from the entry's address, in lower-case hex with leading zeros, so 0x1100100a
// gives entry_1100100a. The library's exports and the executable's imports both use it, so they
// match as long as they name the same address.
std::string harvolink_export_name(uint32_t entry) {
  // The name takes 6 characters for the prefix and 8 for the digits, and with the closing zero 15
  // of the 16 bytes.
  char name[16];
  std::snprintf(name, sizeof name, "entry_%08x", entry);
  return name;
}

// Goes by the game's description rather than by a list of its own, and adds one built file to the
// map for each module base it knows. A file already there under the same name is replaced.
void add_libraries(Files& files) {
  // Each under the name the game's description gives the module at its base.
  for (const recomp::ModuleRecord& module : game::description().modules) {
    // The name is copied to a string to serve as the key of the map. It is the description's
    // spelling, which need not be that of the constants used in the import words.
    const std::string name(module.file_name);
    // The module is told by its base address, as that is also what its image is laid out for.
    switch (module.base) {
      case harvolink::kModuleBase: files[name] = harvolink(); break;
      case kMsvcrtBase: files[name] = c_library(kMsvcrt, kMsvcrtBase); break;
      case kMsvcirtBase: files[name] = c_library(kMsvcirt, kMsvcirtBase); break;
      case kostrab::kModuleBase: files[name] = kostrab_library(); break;
      // The number is the end of the range the library's code addresses, and so the size of its
      // main section. Each engine library has its own, as their code and data differ in length.
      case engine::Kosvelt::kModuleBase: files[name] = engine_library<engine::Kosvelt>(0x15097000u); break;
      case engine::Kovra::kModuleBase: files[name] = engine_library<engine::Kovra>(0x1609a000u); break;
      // Bases without a case add nothing to the map.
      default: break;  // the executable
    }
  }
}

// Lists the executable's import words in order of their slots: those by name, the toolkit's
// entries, the terminator and DirectPlay's ordinals. The list is built on the first call and kept,
// so the span and the names in it stay valid for the rest of the program.
std::span<const ImportWord> executable_imports() {
  namespace tk = exe::toolkit;
  namespace hv = game::harvolink;
  // A named import before it becomes an ImportWord. It leaves out the ordinal, which is 0 for
  // these.
  struct Word {
    // An absolute guest address in the executable, unlike the offsets that word() makes for the
    // libraries.
    uint32_t slot;
    const char* dll;
    const char* function;
  };
  // The C runtime's letter-case conversion of the command line: lower case,
  // as the command words are written. The export stamp: today's date.
  static const Word kNamed[] = {
      {exe::kRegOpenKeyExASlot, kAdvapi32, "RegOpenKeyExA"},
      {kRegSetValueExASlot, kAdvapi32, "RegSetValueExA"},
      {exe::kRegCloseKeySlot, kAdvapi32, "RegCloseKey"},
      {exe::kDirectDrawCreateClipperSlot, kDdraw, "DirectDrawCreateClipper"},
      {exe::kDirectDrawCreateSlot, kDdraw, "DirectDrawCreate"},
      {exe::kDirectSoundCreateSlot, kDsound, "DirectSoundCreate"},
      {exe::kPaintDoneSlot, kGdi32, "DeleteDC"},
      {exe::kBitBltSlot, kGdi32, "BitBlt"},
      {exe::kRealizePaletteSlot, kGdi32, "RealizePalette"},
      {exe::kGetStockObjectSlot, kGdi32, "GetStockObject"},
      {exe::kCreateFontASlot, kGdi32, "CreateFontA"},
      {exe::kTextOutASlot, kGdi32, "TextOutA"},
      {exe::kGetDeviceCapsSlot, kGdi32, "GetDeviceCaps"},
      {exe::kDeleteObjectSlot, kGdi32, "DeleteObject"},
      {exe::kSelectObjectSlot, kGdi32, "SelectObject"},
      {exe::kGetLastErrorSlot, kKernel32, "GetLastError"},
      {exe::kCreateProcessASlot, kKernel32, "CreateProcessA"},
      {exe::kGlobalMemoryStatusSlot, kKernel32, "GlobalMemoryStatus"},
      {exe::kCreateMutexASlot, kKernel32, "CreateMutexA"},
      {exe::kGetDiskFreeSpaceASlot, kKernel32, "GetDiskFreeSpaceA"},
      {exe::kGetSystemInfoSlot, kKernel32, "GetSystemInfo"},
      {exe::kReleaseMutexSlot, kKernel32, "ReleaseMutex"},
      {exe::kLstrcpyASlot, kKernel32, "lstrcpyA"},
      {exe::kGetCurrentDirectoryASlot, kKernel32, "GetCurrentDirectoryA"},
      {kGetCommandLineASlot, kKernel32, "GetCommandLineA"},
      {kGetStartupInfoASlot, kKernel32, "GetStartupInfoA"},
      {kGetModuleHandleASlot, kKernel32, "GetModuleHandleA"},
      {exe::kGetTickCountSlot, kKernel32, "GetTickCount"},
      {exe::kLstrlenASlot, kKernel32, "lstrlenA"},
      {exe::kGetLocalTimeSlot, kKernel32, "GetLocalTime"},
      {exe::kGetCurrentProcessSlot, kKernel32, "GetCurrentProcess"},
      {exe::kSetPriorityClassSlot, kKernel32, "SetPriorityClass"},
      {exe::kGetCurrentThreadSlot, kKernel32, "GetCurrentThread"},
      {exe::kSetThreadPrioritySlot, kKernel32, "SetThreadPriority"},
      {exe::kGetDriveTypeASlot, kKernel32, "GetDriveTypeA"},
      {kFindFirstFileASlot, kKernel32, "FindFirstFileA"},
      {kFindNextFileASlot, kKernel32, "FindNextFileA"},
      {exe::kWriteFileSlot, kKernel32, "WriteFile"},
      {exe::kLlseekSlot, kKernel32, "_llseek"},
      {exe::kGetFileSizeSlot, kKernel32, "GetFileSize"},
      {kFindCloseSlot, kKernel32, "FindClose"},
      {exe::kSleepSlot, kKernel32, "Sleep"},
      {exe::kFreeLibrarySlot, kKernel32, "FreeLibrary"},
      {exe::kSetFilePointerSlot, kKernel32, "SetFilePointer"},
      {exe::kReadFileSlot, kKernel32, "ReadFile"},
      {exe::kCreateFileASlot, kKernel32, "CreateFileA"},
      {kSetCurrentDirectoryASlot, kKernel32, "SetCurrentDirectoryA"},
      {exe::kGetVersionExASlot, kKernel32, "GetVersionExA"},
      {exe::kOpenFileSlot, kKernel32, "OpenFile"},
      {exe::kGetProcAddressSlot, kKernel32, "GetProcAddress"},
      {exe::kLoadLibraryASlot, kKernel32, "LoadLibraryA"},
      {exe::kCloseHandleSlot, kKernel32, "CloseHandle"},
      {exe::kGetFileInformationByHandleSlot, kKernel32, "GetFileInformationByHandle"},
      {kRandSlot, kMsvcrt, "rand"},
      {exe::kFopenSlot, kMsvcrt, "fopen"},
      {exe::kExportStampSlot, kMsvcrt, "_strdate"},
      {exe::kFprintfSlot, kMsvcrt, "fprintf"},
      {exe::kTextCaseSlot, kMsvcrt, "_strupr"},
      {exe::kItoaSlot, kMsvcrt, "_itoa"},
      {exe::kSqrtSlot, kMsvcrt, "sqrt"},
      {exe::kStrncpySlot, kMsvcrt, "strncpy"},
      {exe::kErrnoSlot, kMsvcrt, "_errno"},
      {exe::kSopenSlot, kMsvcrt, "_sopen"},
      {exe::kCloseSlot, kMsvcrt, "_close"},
      {exe::kReadSlot, kMsvcrt, "_read"},
      {exe::kMemcpySlot, kMsvcrt, "memcpy"},
      {exe::kTypeInfoNameSlot, kMsvcrt, "?name@type_info@@QBEPBDXZ"},
      {exe::kFreeSlot, kMsvcrt, "free"},
      {exe::kAtan2Slot, kMsvcrt, "atan2"},
      {kSetAppTypeSlot, kMsvcrt, "__set_app_type"},
      {kInittermSlot, kMsvcrt, "_initterm"},
      {kGetmainargsSlot, kMsvcrt, "__getmainargs"},
      {kExitSlot, kMsvcrt, "exit"},
      {exe::kOperatorNewSlot, kMsvcrt, "??2@YAPAXI@Z"},
      {exe::kStrtokSlot, kMsvcrt, "strtok"},
      {exe::kCosSlot, kMsvcrt, "cos"},
      {exe::kSinSlot, kMsvcrt, "sin"},
      {exe::kEhPrologSlot, kMsvcrt, "_EH_prolog"},
      {exe::kFabsSlot, kMsvcrt, "fabs"},
      {exe::kAcosSlot, kMsvcrt, "acos"},
      {exe::kTypeidSlot, kMsvcrt, "__RTtypeid"},
      {exe::kFilelengthSlot, kMsvcrt, "_filelength"},
      {exe::kFcloseSlot, kMsvcrt, "fclose"},
      {exe::kSprintfSlot, kMsvcrt, "sprintf"},
      {exe::kAtoiSlot, kMsvcrt, "atoi"},
      {exe::kMallocSlot, kMsvcrt, "malloc"},
      {exe::kFrameHandlerSlot, kMsvcrt, "__CxxFrameHandler"},
      {exe::kFtolSlot, kMsvcrt, "_ftol"},
      {exe::kDynamicCastSlot, kMsvcrt, "__RTDynamicCast"},
      {exe::kStrncmpSlot, kMsvcrt, "strncmp"},
      {exe::kSetWindowPosSlot, kUser32, "SetWindowPos"},
      {exe::kFindWindowASlot, kUser32, "FindWindowA"},
      {exe::kSetFocusSlot, kUser32, "SetFocus"},
      {exe::kSetCursorSlot, kUser32, "SetCursor"},
      {exe::kSetCursorPosSlot, kUser32, "SetCursorPos"},
      {exe::kWvsprintfASlot, kUser32, "wvsprintfA"},
      {exe::kLoadCursorASlot, kUser32, "LoadCursorA"},
      {exe::kLoadIconASlot, kUser32, "LoadIconA"},
      {exe::kRegisterClassASlot, kUser32, "RegisterClassA"},
      {exe::kNewWindowSlot, kUser32, "UpdateWindow"},
      {exe::kShowWindowSlot, kUser32, "ShowWindow"},
      {exe::kPostQuitMessageSlot, kUser32, "PostQuitMessage"},
      {exe::kGetCursorPosSlot, kUser32, "GetCursorPos"},
      {exe::kTranslateMessageSlot, kUser32, "TranslateMessage"},
      {exe::kWaitMessageSlot, kUser32, "WaitMessage"},
      {exe::kDispatchMessageASlot, kUser32, "DispatchMessageA"},
      {exe::kScreenDCSlot, kUser32, "GetWindowDC"},
      {exe::kCreateWindowExASlot, kUser32, "CreateWindowExA"},
      {exe::kCheckDlgButtonSlot, kUser32, "CheckDlgButton"},
      {exe::kDestroyWindowSlot, kUser32, "DestroyWindow"},
      {exe::kClientToScreenSlot, kUser32, "ClientToScreen"},
      {exe::kGetDCSlot, kUser32, "GetDC"},
      {exe::kGetWindowRectSlot, kUser32, "GetWindowRect"},
      {exe::kIsDlgButtonCheckedSlot, kUser32, "IsDlgButtonChecked"},
      {exe::kGetDlgItemSlot, kUser32, "GetDlgItem"},
      {exe::kSendMessageASlot, kUser32, "SendMessageA"},
      {exe::kDialogEndSlot, kUser32, "EndDialog"},
      {exe::kReleaseDCSlot, kUser32, "ReleaseDC"},
      {exe::kGetSystemMetricsSlot, kUser32, "GetSystemMetrics"},
      {exe::kBeginPaintSlot, kUser32, "BeginPaint"},
      {exe::kEndPaintSlot, kUser32, "EndPaint"},
      {exe::kDialogBoxParamASlot, kUser32, "DialogBoxParamA"},
      {exe::kDefWindowProcASlot, kUser32, "DefWindowProcA"},
      {exe::kClipCursorSlot, kUser32, "ClipCursor"},
      {exe::kGetClipCursorSlot, kUser32, "GetClipCursor"},
      {exe::kWsprintfASlot, kUser32, "wsprintfA"},
      {exe::kMessageBoxASlot, kUser32, "MessageBoxA"},
      {exe::kPeekMessageASlot, kUser32, "PeekMessageA"},
      {exe::kMciSendCommandASlot, kAudio, "mciSendCommandA"},
      {exe::kMixerCloseSlot, kAudio, "mixerClose"},
      {exe::kMciGetErrorStringASlot, kAudio, "mciGetErrorStringA"},
      {exe::kMixerGetControlDetailsASlot, kAudio, "mixerGetControlDetailsA"},
      {exe::kMixerGetLineControlsASlot, kAudio, "mixerGetLineControlsA"},
      {exe::kMixerGetLineInfoASlot, kAudio, "mixerGetLineInfoA"},
      {exe::kMixerGetNumDevsSlot, kAudio, "mixerGetNumDevs"},
      {exe::kMixerSetControlDetailsSlot, kAudio, "mixerSetControlDetails"},
      {exe::kMixerOpenSlot, kAudio, "mixerOpen"},
  };
  // The toolkit entry behind each of the executable's toolkit slots.
  static const std::pair<uint32_t, uint32_t> kToolkit[] = {
      {tk::kConstructListSlot, hv::ConstructToolkitList.address},
      {tk::kClearListSlot, hv::RemoveAllToolkitNodes.address},
      {tk::kDestroyListSlot, hv::DestroyToolkitList.address},
      {tk::kConstructCellSlot, hv::ClearToolkitWordPairA.address},  // a link's two words, 0
      {tk::kAppendCellSlot, hv::InsertToolkitNodeAtBack.address},
      {tk::kTakeAllCellsSlot, hv::MoveToolkitListToBack.address},
      {tk::kCopyCellsSlot, hv::AssignToolkitList.address},
      {tk::kCopyElementsSlot, hv::PrependToolkitListCopies.address},
      {tk::kListIsEmptySlot, hv::IsToolkitListEmpty.address},
      {tk::kListCountSlot, hv::CountToolkitNodes.address},
      {tk::kRemoveFirstCellSlot, hv::RemoveLastToolkitNode.address},  // the link at +8
      {tk::kConstructIteratorSlot, hv::ConstructToolkitListIterator.address},
      {tk::kIteratorAtEndSlot, hv::IsToolkitIteratorOff.address},
      {tk::kIteratorNextSlot, hv::RetreatToolkitIterator.address},
      {tk::kIteratorRemoveSlot, hv::RemoveToolkitIteratorNode.address},
      {tk::kDestroyIteratorSlot, hv::DestroyToolkitCursorIterator.address},
      {tk::kDestroyIteratorASlot, hv::DestroyToolkitListIterator.address},
      {tk::kIteratorPreviousSlot, hv::AdvanceToolkitCursor.address},  // steps back along prev
      {tk::kIteratorToFirstSlot, hv::RewindToolkitIterator.address},
      {tk::kIteratorToEndSlot, hv::MoveToolkitIteratorOff.address},
      {tk::kCopyIteratorSlot, hv::CopyToolkitListIterator.address},
      {tk::kAssignIteratorSlot, hv::AssignToolkitListIterator.address},
      {tk::kSamePositionSlot, hv::ToolkitIteratorsEqual.address},
      {tk::kDifferentPositionSlot, hv::ToolkitIteratorsDiffer.address},
      {tk::kStringIsEmptySlot, hv::IsToolkitTextEmpty.address},
      {tk::kAssignStringTextSlot, hv::AssignToolkitText.address},
      {tk::kConstructEmptyStringSlot, hv::ConstructEmptyToolkitString.address},
      {tk::kConstructStringExSlot, hv::ConstructToolkitStringEx.address},
      {tk::kCopyStringSlot, hv::ConstructToolkitString.address},
      {tk::kAssignStringSlot, hv::AssignToolkitString.address},
      {tk::kAppendStringSlot, hv::AppendToolkitText.address},
      {tk::kStringMidSlot, hv::ToolkitStringTail.address},
      {tk::kCompareStringSlot, hv::CompareToolkitString.address},
      {tk::kStringLengthSlot, hv::ToolkitStringLength.address},
      {tk::kStringTextSlot, hv::GetToolkitWordAt4.address},  // the text word
      {tk::kStringTextBSlot, hv::CopyToolkitText.address},
      {tk::kDestroyStringSlot, hv::DestroyToolkitString.address},
      {tk::kNumberStringASlot, hv::FormatToolkitNumber.address},
      {tk::kNumberStringBSlot, hv::FormatToolkitInteger.address},
      {tk::kConstructErrorSlot, hv::ConstructToolkitMessageText.address},
      {tk::kErrorSinkSlot, hv::GetMessageDispatcher.address},
      {tk::kSendErrorSlot, hv::DeliverToolkitMessage.address},
      {tk::kDestroyErrorSlot, hv::DestroyToolkitMessage.address},
  };
  // A static local with an initializer that is called at once: the list is assembled a single
  // time, and later calls return the same vector.
  static const std::vector<ImportWord> words = [] {
    // Owns the toolkit names, for which the import words hold bare pointers. It is static so that
    // the texts outlive this function along with the list.
    static std::vector<std::string> names;
    // Needed for more than speed. A vector that grows moves its strings, and a short string may
    // keep its characters inside the object, so pointers taken earlier would be left dangling.
    // With the full number reserved, none of the pushes below moves a string.
    names.reserve(std::size(kToolkit));
    std::vector<ImportWord> all;
    // The names are string literals, so their pointers can be passed on as they are. The ordinal 0
    // goes with an import by name.
    for (const Word& w : kNamed) all.push_back({w.slot, w.dll, w.function, 0});
    // A slot is paired with an entry whose name may read the other way round: kIteratorNextSlot
    // gets RetreatToolkitIterator, and kIteratorPreviousSlot gets AdvanceToolkitCursor. Do not
    // swap such pairs to make the names agree.
    for (const auto& [slot, entry] : kToolkit) {
      names.push_back(harvolink_export_name(entry));
      // The pointer is taken from the string stored in names, not from the temporary that made it,
      // which is gone after the line above.
      all.push_back({slot, kHarvolink, names.back().c_str(), 0});
    }
    // The one toolkit import that is data: the word of zeros that harvolink() adds and exports
    // under this name.
    all.push_back({tk::kTerminatorItemSlot, kHarvolink, kToolkitTerminatorItem, 0});
    // DirectPlay's functions are imported by number, so these words have a null name and an
    // ordinal other than 0. A reader of the list has to test for that before using the name.
    const uint16_t direct_play[] = {1, 2, 4};
    // The index gives the word and the array gives the ordinal, so the third word, at 0x5254e8 +
    // 8, gets ordinal 4.
    for (uint32_t i = 0; i < std::size(direct_play); ++i)
      all.push_back({kDirectPlayWords + 4 * i, kDplayx, nullptr, direct_play[i]});
    // The parts above were appended one after another, so their addresses are mixed. Sorting puts
    // neighbouring words side by side again: the DirectPlay words from 0x5254e8 come before rand
    // at 0x5255fc, although they were added last.
    std::sort(all.begin(), all.end(), [](const ImportWord& a, const ImportWord& b) { return a.slot < b.slot; });
    return all;
  }();
  // The span refers to the static vector and copies nothing. Callers may keep it, but it is a view
  // of constant words.
  return words;
}

}  // namespace game::synthetic
