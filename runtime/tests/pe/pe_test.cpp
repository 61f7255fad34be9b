/*
 * Checks how parse_pe_image lays a 32-bit Windows file out in memory and lists its sections,
 * exports, imports and relocations, and how the moving, loading, naming and problem-reporting
 * functions around it behave. One group of tests reads a library and a program that the MinGW
 * cross compiler builds once for the whole suite. The other assembles files with PeBuilder, then
 * patches words in the builder or bytes in the finished file to get layouts a linker wouldn't
 * write. An offset into a parsed image equals the address relative to the module's base, so tests
 * reach a byte by subtracting the base.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "pe_builder.h"
#include "guest_test.h"
#include "pe/pe_image.h"

namespace {
using namespace recomp;
using testkit::PeBuilder;
using testkit::TempFolder;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::Optional;

// A file that can't be opened gives an empty vector, which parse_pe_image refuses like any other
// file that is too short.
std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Takes an absolute address, not an offset, and checks no bounds: all four bytes must lie inside
// the image. The copy through memcpy allows addresses of any alignment.
uint32_t word_at(const PeImage& pe, uint32_t address) {
  uint32_t v;
  std::memcpy(&v, pe.image.data() + (address - pe.base), 4);
  return v;
}

// The result points into pe.exports, so it is good only while pe lives and its list is unchanged.
// An export without a name compares unequal to every text and is never found here; a missing name
// gives null.
const PeExport* export_named(const PeImage& pe, std::string_view name) {
  for (const PeExport& e : pe.exports)
    if (e.name == name) return &e;
  return nullptr;
}

// ---- real files from the cross compiler ----

// A library with exports by name, one by ordinal only and one forwarded to
// another library, built for 0x10000000; and a program that imports from it
// by name and by ordinal and from kernel32.
class CompiledPeTest : public ::testing::Test {
 protected:
  // Runs once before the suite's first test. Without the compiler it returns with folder_ still
  // null, which is how SetUp knows to skip.
  static void SetUpTestSuite() {
    if (std::system("command -v i686-w64-mingw32-gcc >/dev/null 2>&1") != 0) return;
    folder_ = new TempFolder;
    const TempFolder& f = *folder_;
    // Each stream is a temporary that closes at the end of its statement, so the sources are fully
    // written before the compiler starts. pointer_to_value is there to give the library a word
    // that needs relocating.
    std::ofstream(f / "lib.c") << "int value = 42;\n"
                                  "int *pointer_to_value = &value;\n"
                                  "int add_one(int x) { return x + 1; }\n"
                                  "int hidden(void) { return 7; }\n"
                                  "int __stdcall DllMain(void *h, unsigned long r, void *p) { return 1; }\n";
    // The ordinals leave gaps at 4 and 6. NONAME exports hidden by its ordinal alone, and the
    // entry with 7 holds no code of this library, only the name of another library's function.
    std::ofstream(f / "lib.def") << "LIBRARY Lib.DLL\nEXPORTS\n"
                                    "  add_one @1\n  value @2 DATA\n  pointer_to_value @3 DATA\n"
                                    "  hidden @5 NONAME\n  Forwarded = KERNEL32.GetTickCount @7\n";
    std::ofstream(f / "exe.c") << "__declspec(dllimport) int add_one(int);\n"
                                  "__declspec(dllimport) int hidden(void);\n"
                                  "__declspec(dllimport) unsigned long __stdcall GetTickCount(void);\n"
                                  "__declspec(dllimport) void __stdcall ExitProcess(unsigned);\n"
                                  "void start(void) { ExitProcess(add_one(hidden()) + GetTickCount()); }\n";
    const std::string cd = "cd '" + f.path() + "' && ";
    // The library is built first because the program links against the liblib.a this step writes.
    // With -nostdlib there is no startup code, so both entry points are named, and kernel32 has to
    // be asked for.
    built_ = std::system((cd + "i686-w64-mingw32-gcc -shared -nostdlib -O1 -o Lib.DLL lib.c lib.def "
                               "-Wl,--image-base,0x10000000 -Wl,-e,_DllMain@12 -Wl,--out-implib,liblib.a "
                               "&& i686-w64-mingw32-gcc -nostdlib -O1 -o Game.exe exe.c -L. -llib -lkernel32 "
                               "-Wl,-e,_start")
                                  .c_str()) == 0;
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override {
    // A missing compiler skips the tests, while a compiler that is there but fails to build makes
    // them fail.
    if (!folder_) GTEST_SKIP() << "i686-w64-mingw32-gcc isn't installed: no PE files to read";
    ASSERT_TRUE(built_) << "the cross compiler couldn't build the test modules";
  }
  static PeImage parse(const std::string& name) {
    // Throws because an ASSERT can't leave a function that returns a value; the test framework
    // reports the exception as a failure of the test that called this.
    std::optional<PeImage> pe = parse_pe_image(read_file(*folder_ / name));
    if (!pe) throw std::runtime_error(name + " didn't parse");
    return std::move(*pe);
  }

  // Shared by the suite's tests, which only read the built files. built_ tells something only when
  // folder_ isn't null.
  static inline TempFolder* folder_ = nullptr;
  static inline bool built_ = false;
};

TEST_F(CompiledPeTest, LibraryExportsByNameAndOrdinalButNotItsForwarder) {
  const PeImage pe = parse("Lib.DLL");
  EXPECT_TRUE(pe.is_library);
  EXPECT_EQ(pe.base, 0x10000000u);
  EXPECT_EQ(pe.image.size() % 0x1000, 0u);

  std::vector<std::pair<std::optional<std::string>, uint32_t>> seen;
  for (const PeExport& e : pe.exports) seen.push_back({e.name, e.ordinal});
  // The match is exact in length and order, so the forwarder with ordinal 7 would show up as a
  // fifth element.
  EXPECT_THAT(seen, ElementsAre(std::pair<std::optional<std::string>, uint32_t>{"add_one", 1},
                                std::pair<std::optional<std::string>, uint32_t>{"value", 2},
                                std::pair<std::optional<std::string>, uint32_t>{"pointer_to_value", 3},
                                std::pair<std::optional<std::string>, uint32_t>{std::nullopt, 5}));

  // Code exports and the entry lie in an executable section; data doesn't.
  auto section_of = [&](uint32_t a) -> const PeSection* {
    // The end is exclusive, so an address on the border of two adjoining sections belongs to the
    // later one.
    for (const PeSection& s : pe.sections)
      if (a >= s.start && a < s.end) return &s;
    return nullptr;
  };
  ASSERT_NE(section_of(pe.entry), nullptr);
  EXPECT_TRUE(section_of(pe.entry)->executable);
  ASSERT_NE(section_of(export_named(pe, "add_one")->address), nullptr);
  EXPECT_TRUE(section_of(export_named(pe, "add_one")->address)->executable);
  ASSERT_NE(section_of(export_named(pe, "value")->address), nullptr);
  EXPECT_FALSE(section_of(export_named(pe, "value")->address)->executable);
  // Reading the initial value back shows that the section's bytes were copied to where the
  // export's address points.
  EXPECT_EQ(word_at(pe, export_named(pe, "value")->address), 42u);
}

TEST_F(CompiledPeTest, ProgramImportsByNameAndOrdinalUnderLowerCaseLibraryNames) {
  const PeImage pe = parse("Game.exe");
  EXPECT_FALSE(pe.is_library);
  EXPECT_EQ(pe.base, 0x400000u);
  ASSERT_EQ(pe.imports.size(), 4u);
  EXPECT_EQ(pe.imports[0].library, "lib.dll");
  EXPECT_EQ(pe.imports[0].function, "add_one");
  EXPECT_EQ(pe.imports[0].ordinal, 0);
  EXPECT_EQ(pe.imports[1].library, "lib.dll");
  EXPECT_EQ(pe.imports[1].function, std::nullopt);
  EXPECT_EQ(pe.imports[1].ordinal, 5);
  EXPECT_EQ(pe.imports[2].library, "kernel32.dll");
  EXPECT_EQ(pe.imports[2].function, "ExitProcess");
  EXPECT_EQ(pe.imports[3].function, "GetTickCount");
  // Slots are consecutive import address table words inside the image; an
  // ordinal slot still holds the file's ordinal word.
  EXPECT_EQ(pe.imports[1].slot_address, pe.imports[0].slot_address + 4);
  EXPECT_EQ(pe.imports[3].slot_address, pe.imports[2].slot_address + 4);
  for (const PeImport& i : pe.imports) EXPECT_LE(i.slot_address - pe.base + 4, pe.image.size());
  // The top bit marks an import by ordinal and the low half is the ordinal, here the 5 that
  // lib.def gives to hidden.
  EXPECT_EQ(word_at(pe, pe.imports[1].slot_address), 0x80000005u);
}

TEST_F(CompiledPeTest, MovingALibraryAdjustsEveryRelocatedWordAndAddress) {
  const PeImage original = parse("Lib.DLL");
  // The unmoved image is kept, as every check below compares the two.
  PeImage moved = original;
  rebase_image(moved, 0x12000000);
  constexpr uint32_t kDelta = 0x02000000;

  // Without a relocation the loop below would pass having checked nothing.
  ASSERT_FALSE(original.relocations.empty());
  for (size_t i = 0; i < original.relocations.size(); ++i) {
    EXPECT_EQ(moved.relocations[i], original.relocations[i] + kDelta);
    // The list of relocations moves along with the image, so each word is looked up by its own
    // image's address: the same offset in both.
    EXPECT_EQ(word_at(moved, moved.relocations[i]), word_at(original, original.relocations[i]) + kDelta);
  }
  // The pointer the library initialises points at its value where it now is.
  EXPECT_EQ(word_at(moved, export_named(moved, "pointer_to_value")->address), export_named(moved, "value")->address);
  EXPECT_EQ(moved.base, 0x12000000u);
  EXPECT_EQ(moved.entry, original.entry + kDelta);
  for (size_t i = 0; i < original.exports.size(); ++i)
    EXPECT_EQ(moved.exports[i].address, original.exports[i].address + kDelta);
  for (size_t i = 0; i < original.sections.size(); ++i) {
    EXPECT_EQ(moved.sections[i].start, original.sections[i].start + kDelta);
    EXPECT_EQ(moved.sections[i].end, original.sections[i].end + kDelta);
  }
  // Only relocated words changed.
  size_t changed = 0;
  // Adding 0x02000000 changes only the top byte of a word, so each relocation shows up in exactly
  // one step of four bytes. A count above the number of relocations would mean that something else
  // was written.
  for (size_t i = 0; i < original.image.size(); i += 4)
    if (std::memcmp(&original.image[i], &moved.image[i], 4) != 0) ++changed;
  EXPECT_EQ(changed, original.relocations.size());

  PeImage same = original;
  // A move to the base it already has is a difference of 0 and must leave every byte alone.
  rebase_image(same, original.base);
  EXPECT_EQ(same.image, original.image);
}

TEST_F(CompiledPeTest, LoadingAModuleMovesItAndNamesItInLowerCase) {
  const ModuleImage module = load_module_image(*folder_ / "Lib.DLL", 0x12000000);
  EXPECT_EQ(module.name, "lib.dll");
  EXPECT_EQ(module.image.base, 0x12000000u);
  // The program is loaded at the base it was built for, so its import slots must be where plain
  // parsing puts them.
  const ModuleImage program = load_module_image(*folder_ / "Game.exe", 0x400000);
  EXPECT_EQ(program.name, "game.exe");
  EXPECT_EQ(program.image.imports[0].slot_address, parse("Game.exe").imports[0].slot_address);
}

// ---- files made by hand ----

std::vector<uint8_t> small_library() {
  // The entry of a library takes three stdcall arguments, hence a return that drops 12 bytes. The
  // finished file is 1024 bytes long, which the cases that cut or overrun it count on.
  PeBuilder b(0x10000000, true);
  b.add_bytes({0xC2, 0x0C, 0x00});  // ret 12
  b.set_entry(PeBuilder::kMainRva);
  return b.build();
}

TEST(PeImageTest, RefusesFilesItCannotLayOut) {
  const std::vector<uint8_t> good = small_library();
  // The file must parse before it is spoiled, or the refusals below would prove nothing.
  ASSERT_TRUE(parse_pe_image(good).has_value());
  // The cases count from the PE signature: +4 is the machine, +6 the number of sections, +52 the
  // base, +80 the image's size and +84 the headers' size. Forty section headers of 40 bytes need
  // 1600 bytes, more than the file has. A base of 0xFFFFF000 leaves 0x1000 bytes of address space,
  // and the code only starts at offset 0x1000.
  constexpr uint32_t h = PeBuilder::kHeader;
  struct Case {
    const char* what;
    // Edits the file in place. Where a case shrinks the image it also sets the headers' size to 0,
    // so that the headers being larger than the image isn't what gets it refused.
    std::function<void(std::vector<uint8_t>&)> spoil;
  } cases[] = {
      {"shorter than the DOS header", [](auto& f) { f.resize(63); }},
      {"PE header offset beyond the file", [](auto& f) { PeBuilder::put32(f, 60, uint32_t(f.size()) + 16); }},
      {"PE header offset near 4 GiB", [](auto& f) { PeBuilder::put32(f, 60, 0xFFFFFFF0u); }},
      {"bad signature", [](auto& f) { f[h + 1] = 'F'; }},
      {"machine other than i386", [](auto& f) { PeBuilder::put16(f, h + 4, 0x8664); }},
      {"header ends before the data directories", [](auto& f) { f.resize(h + 160); }},
      {"section table runs past the end of the file", [](auto& f) { PeBuilder::put16(f, h + 6, 40); }},
      {"headers larger than the file", [](auto& f) { PeBuilder::put32(f, h + 84, uint32_t(f.size()) + 1); }},
      {"headers larger than the image", [](auto& f) { PeBuilder::put32(f, h + 80, 0x100); }},
      {"an empty image with empty headers",
       [](auto& f) { PeBuilder::put32(f, h + 80, 0), PeBuilder::put32(f, h + 84, 0); }},
      {"an image ending inside its section table",
       [](auto& f) { PeBuilder::put32(f, h + 80, PeBuilder::kSectionTable + 39), PeBuilder::put32(f, h + 84, 0); }},
      {"an image of 2 GiB", [](auto& f) { PeBuilder::put32(f, h + 80, 0x80000000u); }},
      {"an image past the end of the 32-bit space", [](auto& f) { PeBuilder::put32(f, h + 52, 0xFFFFF000u); }},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so the damage of one doesn't carry into the next.
    std::vector<uint8_t> file = good;
    c.spoil(file);
    EXPECT_EQ(parse_pe_image(file), std::nullopt) << c.what;
  }
  EXPECT_EQ(parse_pe_image({}), std::nullopt);
}

TEST(PeImageTest, SectionsAreCopiedAsFarAsTheFileHoldsThemAndZeroBeyond) {
  PeBuilder b(0x10000000, true);
  b.add_bytes({0xC3});
  // A raw offset of 0 means the file holds nothing for this section. Taken as a real offset, it
  // would copy the file's own headers to 0x2000.
  b.add_section({.rva = 0x2000, .virtual_size = 0x100, .raw = std::vector<uint8_t>(0x200, 0xCD),
                 .raw_offset_zero = true});                                     // uninitialised data
  b.add_section({.rva = 0x3000, .virtual_size = 0x80, .raw = std::vector<uint8_t>(0x200, 0xAB),
                 .characteristics = 0x60000020});                              // code, cut short below
  std::vector<uint8_t> file = b.build();
  // Takes 0x120 of the last section's 0x200 bytes, leaving 0xE0: the copy must end at 0x30E0 and
  // the rest stay zero. That is also past the section's virtual size of 0x80, which doesn't limit
  // the copy.
  file.resize(file.size() - 0x120);

  const std::optional<PeImage> pe = parse_pe_image(file);
  ASSERT_TRUE(pe.has_value());
  ASSERT_EQ(pe->image.size(), 0x4000u);
  // The range is in image offsets, with to exclusive.
  auto all = [&](uint32_t from, uint32_t to, uint8_t v) {
    for (uint32_t i = from; i < to; ++i)
      if (pe->image[i] != v) return false;
    return true;
  };
  EXPECT_TRUE(all(0x2000, 0x3000, 0x00));
  EXPECT_TRUE(all(0x3000, 0x30E0, 0xAB));
  EXPECT_TRUE(all(0x30E0, 0x4000, 0x00));
  EXPECT_EQ(pe->image[0x1000], 0xC3);
  EXPECT_EQ(std::memcmp(pe->image.data(), file.data(), PeBuilder::kHeadersSize), 0);

  // The builder's own code section at 0x1000 comes first, so the two added here are numbers 1 and
  // 2.
  ASSERT_EQ(pe->sections.size(), 3u);
  // A section reaches to the larger of its two sizes.
  EXPECT_EQ(pe->sections[1].start, 0x10002000u);
  EXPECT_EQ(pe->sections[1].end, 0x10002200u);
  EXPECT_FALSE(pe->sections[1].executable);
  EXPECT_TRUE(pe->sections[2].executable);
  EXPECT_EQ(pe->entry, 0u);  // no entry point
}

TEST(PeImageTest, ExportsSkipHolesAndForwardersAndKeepOrdinalsOfUnnamedOnes) {
  PeBuilder b(0x10000000, true);
  b.add_bytes(std::vector<uint8_t>(16, 0x90));
  // Ordinals count up from 10 through every entry, the left-out ones too: the hole uses 11 and the
  // forwarder 13, so the unnamed export is 12 and the last one 14.
  b.exports(10, {{.name = "First", .rva = 0x1000},
                 {.name = "Hole", .rva = 0},
                 {.rva = 0x1004},
                 {.name = "Elsewhere", .forwarder = "OTHER.Function"},
                 {.name = std::string("Bad\xFF" "Name"), .rva = 0x1008}});
  const std::optional<PeImage> pe = parse_pe_image(b.build());
  ASSERT_TRUE(pe.has_value());
  ASSERT_EQ(pe->exports.size(), 3u);
  EXPECT_EQ(pe->exports[0].name, "First");
  EXPECT_EQ(pe->exports[0].ordinal, 10u);
  EXPECT_EQ(pe->exports[0].address, 0x10001000u);
  EXPECT_EQ(pe->exports[1].name, std::nullopt);
  EXPECT_EQ(pe->exports[1].ordinal, 12u);
  EXPECT_EQ(pe->exports[2].name, "Bad\xEF\xBF\xBDName");  // not UTF-8: a replacement character
  EXPECT_EQ(pe->exports[2].ordinal, 14u);
}

TEST(PeImageTest, ExportsAtTheExportDirectorysEdges) {
  // Every address inside the directory, its first byte too, names a
  // forwarder text rather than code; the first byte past it is code again.
  PeBuilder b(0x10000000, true);
  b.add_bytes(std::vector<uint8_t>(16, 0x90));
  const uint32_t dir = b.exports(1, {{.name = "AtStart", .rva = 0x1000}, {.name = "Plain", .rva = 0x1004},
                                     {.name = "JustPast", .rva = 0x1008}});
  // Taken right after the directory is written, so this is the first address beyond it.
  const uint32_t end = b.here();
  // The address table follows the 40-byte directory header.
  b.patch_dword(dir + 40, dir);
  // Entries are four bytes, so this is the third, JustPast. Plain, at dir + 44, keeps its address
  // in the code and shows that the entries between are still read.
  b.patch_dword(dir + 48, end);
  const std::optional<PeImage> pe = parse_pe_image(b.build());
  ASSERT_TRUE(pe.has_value());
  ASSERT_EQ(pe->exports.size(), 2u);
  EXPECT_EQ(pe->exports[0].name, "Plain");
  EXPECT_EQ(pe->exports[0].ordinal, 2u);
  EXPECT_EQ(pe->exports[1].name, "JustPast");
  EXPECT_EQ(pe->exports[1].address, 0x10000000u + end);
}

TEST(PeImageTest, HostileTableSizesEndAtTheImage) {
  // Counts and sizes that no file could back: the reading ends where the
  // image ends instead of running through billions of entries.
  PeBuilder b(0x10000000, true);
  b.add_bytes(std::vector<uint8_t>(16, 0x90));
  const uint32_t dir = b.exports(1, {{.name = "Only", .rva = 0x1000}});
  b.patch_dword(dir + 20, 0xFFFFFFFFu);  // functions
  b.patch_dword(dir + 24, 0xFFFFFFFFu);  // names
  // An entry holds its type in the top 4 bits and an offset into the page in the low 12: 0x3000 is
  // type 3, HIGHLOW, at offset 0 of page 0x1000.
  const uint32_t relocs = b.relocations({{0x1000, {0x3000}}});
  b.patch_dword(relocs + 4, 0xFFFFFFF8u);  // a block size that would wrap back to the start
  b.set_reloc_dir(relocs, 0xFFFFFFF0u);

  const auto started = std::chrono::steady_clock::now();
  const std::optional<PeImage> pe = parse_pe_image(b.build());
  // The time limit is what shows that the loops stop early; walking four billion entries would
  // still end, only much later.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  ASSERT_TRUE(pe.has_value());
  // The number of exports isn't checked, since with such a count the bytes after the one-entry
  // table are read as addresses too and may yield more.
  ASSERT_FALSE(pe->exports.empty());
  EXPECT_EQ(pe->exports[0].name, "Only");
  EXPECT_THAT(pe->relocations, ElementsAre(0x10001000u));
}

TEST(PeImageTest, ImportsByNameAndOrdinalWithOrWithoutALookupTable) {
  PeBuilder b(0x10000000, true);
  // One address per library, in the order given: where its import address table starts.
  const std::vector<uint32_t> iats =
      b.imports({{"KERNEL32.DLL", {{.name = "GetTickCount"}, {.ordinal = 17}}}, {"Ddraw.dll", {{.name = "DirectDrawCreate"}}}});
  // The second library has no lookup table: its address table serves.
  b.patch_dword(b.import_dir() + 20, 0);
  const std::optional<PeImage> plain = parse_pe_image(b.build());
  ASSERT_TRUE(plain.has_value());
  ASSERT_EQ(plain->imports.size(), 3u);

  struct Expect {
    const char* library;
    std::optional<std::string> function;
    uint16_t ordinal;
    // Slots are four bytes apart, so the second import of a library sits at its table's start plus
    // 4.
    uint32_t slot;
  } expected[] = {{"kernel32.dll", "GetTickCount", 0, 0x10000000u + iats[0]},
                  {"kernel32.dll", std::nullopt, 17, 0x10000000u + iats[0] + 4},
                  {"ddraw.dll", "DirectDrawCreate", 0, 0x10000000u + iats[1]}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(plain->imports[i].library, expected[i].library) << i;
    EXPECT_EQ(plain->imports[i].function, expected[i].function) << i;
    EXPECT_EQ(plain->imports[i].ordinal, expected[i].ordinal) << i;
    EXPECT_EQ(plain->imports[i].slot_address, expected[i].slot) << i;
  }
  // Moved, the slots move with the module.
  PeImage moved = *plain;
  rebase_image(moved, 0x12000000);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(moved.imports[i].slot_address, expected[i].slot + 0x02000000u) << i;
}

// The import directory's size only says that there is one: a size whose
// low three bytes are 0 still names the tables.
TEST(PeImageTest, ImportsAreReadWhateverTheDirectorysSize) {
  PeBuilder b(0x10000000, true);
  b.imports({{"KERNEL32.DLL", {{.name = "GetTickCount"}}}});
  b.set_import_dir(b.import_dir(), 0x01000000);
  const std::optional<PeImage> pe = parse_pe_image(b.build());
  ASSERT_TRUE(pe.has_value());
  ASSERT_EQ(pe->imports.size(), 1u);
  EXPECT_EQ(pe->imports[0].function, "GetTickCount");
}

TEST(PeImageTest, ARelocationBlockEndsAtItsSize) {
  PeBuilder b(0x10000000, true);
  // These two words are what the first block's page holds; its one entry, 0x3004, names the
  // second.
  b.add_dword(0);
  b.add_dword(0);
  // The second block's page (0x13000, beyond the image) would read as a
  // HIGHLOW entry for offset 0 if the first block ran one entry long.
  b.relocations({{0x1000, {0x3004}}, {0x13000, {0x3008}}});
  const std::optional<PeImage> pe = parse_pe_image(b.build());
  ASSERT_TRUE(pe.has_value());
  // The first block is 8 bytes of header and 2 of entry. The two bytes after it are the low half
  // of 0x13000, so reading on would have added 0x10001000. The second block's own entry lies
  // outside the image and is dropped.
  EXPECT_THAT(pe->relocations, ElementsAre(0x10001004u));
}

TEST(PeImageTest, AnImportListWithoutItsEndingEntryStopsAtTheImageEnd) {
  PeBuilder b(0x10000000, true);
  b.imports({{"kernel32.dll", {{.name = "GetTickCount"}}}, {"user32.dll", {{.name = "GetDC"}}}},
            /*terminated=*/false);
  const uint32_t end = b.here();
  std::vector<uint8_t> file = b.build();
  // A list normally ends with a descriptor of zeros. Here that one would start exactly at the
  // image's end, so reaching the end has to finish the list too.
  PeBuilder::put32(file, PeBuilder::kHeader + 80, end);  // the image ends right after the descriptors
  const std::optional<PeImage> pe = parse_pe_image(file);
  ASSERT_TRUE(pe.has_value());
  ASSERT_EQ(pe->imports.size(), 2u);
  EXPECT_EQ(pe->imports[1].function, "GetDC");
}

TEST(PeImageTest, OnlyWholeWordRelocationsInsideTheImageAreKept) {
  PeBuilder b(0x10000000, true);
  b.add_dword(0x10001010u);  // a pointer into the image at 0x1000
  b.add_dword(0x11111111u);  // a word that no HIGHLOW entry names
  b.relocations({{0x1000, {0x3000, 0x1004, 0x2008, 0x0000}},  // HIGHLOW, HIGH, LOW, padding
                 {0x7000, {0x3000}},                          // outside the image
                 {0x1000, {0x3FFE}}});                        // inside, but its word crosses the end
  std::vector<uint8_t> file = b.build();
  const std::optional<PeImage> pe = parse_pe_image(file);
  ASSERT_TRUE(pe.has_value());
  // HIGH, LOW and padding entries are left out, as is the page outside the image. The last entry
  // is listed because its first byte is inside, though its word isn't whole.
  EXPECT_THAT(pe->relocations, ElementsAre(0x10001000u, 0x10001FFEu));

  PeImage moved = *pe;
  rebase_image(moved, 0x12000000);
  // 0x10001010 plus the move of 0x02000000: the pointer still leads to offset 0x1010 of the
  // module.
  EXPECT_EQ(word_at(moved, 0x12001000u), 0x12001010u);
  EXPECT_EQ(word_at(moved, 0x12001004u), 0x11111111u);
  EXPECT_EQ(moved.image[0x1FFE], 0);  // the partial word stays as it was
  EXPECT_THAT(moved.relocations, ElementsAre(0x12001000u, 0x12001FFEu));
}

TEST(PeImageTest, AFinalOddByteOfARelocationBlockCountsAsAnEntry) {
  PeBuilder b(0x10000000, true);
  b.add_dword(0);
  b.add_dword(0);
  const uint32_t dir = b.relocations({{0x1000, {0x3000, 0x3004}}});
  // Block size 11: one whole entry and a lone byte, which still makes an
  // entry with the byte that follows it.
  b.patch_dword(dir + 4, 11);
  const std::optional<PeImage> pe = parse_pe_image(b.build());
  ASSERT_TRUE(pe.has_value());
  EXPECT_THAT(pe->relocations, ElementsAre(0x10001000u, 0x10001004u));
}

TEST(PeImageTest, ModuleNamesAreLowerCasedBeyondAscii) {
  // Names are UTF-8 bytes. Beyond Latin-1 a capital often stands right before its small letter,
  // but which of them is even depends on the range: U+012E becomes U+012F, while U+0139 becomes
  // U+013A. Letters that are already small must come out unchanged, so the rows mix both kinds.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"MSVCRT.DLL", "msvcrt.dll"},       {"Kovra.dll", "kovra.dll"},
      {"\xC3\x84Z.DLL", "\xC3\xA4z.dll"},  // Ä
      {"\xCE\xA3", "\xCF\x83"},            // Greek sigma
      {"\xD0\x81", "\xD1\x91"},            // Cyrillic io
      {"\xC3\x97", "\xC3\x97"},            // the multiplication sign has no lower case
      {"A\xC4Z", "a\xC4z"},                // not UTF-8: ASCII letters only
      // The edges of the ranges beyond Latin-1.
      {"\xC4\x80\xC4\xAE\xC4\xAF", "\xC4\x81\xC4\xAF\xC4\xAF"},  // U+0100, U+012E, U+012F: upper even
      {"\xC4\xB9\xC4\xBA\xC5\xB9\xC5\xBE", "\xC4\xBA\xC4\xBA\xC5\xBA\xC5\xBE"},  // U+0139, U+013A, U+0179, U+017E: upper odd
      {"\xC5\xB8", "\xC3\xBF"},                                  // U+0178 to U+00FF
      {"\xD0\x90\xD0\xAF\xD0\xB0", "\xD0\xB0\xD1\x8F\xD0\xB0"},  // U+0410, U+042F, U+0430
      {"\xD0\x80\xD0\x8F", "\xD1\x90\xD1\x9F"},                  // U+0400, U+040F
      {"\xCE\x86\xCE\x91\xCE\xAB\xCE\xA2", "\xCE\xAC\xCE\xB1\xCF\x8B\xCE\xA2"},  // U+0386, U+0391, U+03AB; not U+03A2
  };
  for (const Case& c : cases) EXPECT_EQ(lower_module_name(c.in), c.out) << c.in;
}

TEST(PeImageTest, LoadingStopsTheRunNamingTheFileAndWhatIsWrong) {
  TempFolder folder;
  PeBuilder::write_file(folder / "notes.txt", {'h', 'e', 'l', 'l', 'o'});
  // The reason is the system's own text for the error, so the expectation asks strerror for it
  // instead of spelling it out.
  EXPECT_FATAL(load_module_image(folder / "absent.dll", 0x11000000),
               "a game file can't be read: " + (folder / "absent.dll") + ": " + std::strerror(ENOENT));
#if !defined(_WIN32)
  // Opened, but no read succeeds: the reason is the read's.
  std::filesystem::create_directory(folder / "folder.dll");
  EXPECT_FATAL(load_module_image(folder / "folder.dll", 0x11000000),
               "a game file can't be read: " + (folder / "folder.dll") + ": " + std::strerror(EISDIR));
#endif
  // This file can be read, so the message is the other one: it speaks of the content and adds the
  // reason found in it.
  EXPECT_FATAL(load_module_image(folder / "notes.txt", 0x11000000),
               "a game file isn't a 32-bit Windows program: " + (folder / "notes.txt") + ": it holds only 5 bytes");
}

// What the start's check tells of a file that is no whole program.
TEST(PeImageTest, TheProblemOfAFileIsToldAsTheUserShouldKnowIt) {
  const std::vector<uint8_t> good = small_library();
  // A whole file has no problem to tell; each case below then damages a copy of it in one way.
  EXPECT_EQ(pe_file_problem(good), std::nullopt);
  constexpr uint32_t h = PeBuilder::kHeader;
  const struct {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
    // Tells a program that lost its end from a file that is something else. Both 3 and 40 bytes
    // are less than the first header's 64, but the 40 are the start of a real program and count as
    // cut short, while the letters don't.
    bool cut_short;
    std::string why;
  } cases[] = {
      {"a few bytes", [](auto& f) { f.assign({'a', 'b', 'c'}); }, false, "it holds only 3 bytes"},
      {"cut in the first header", [](auto& f) { f.resize(40); }, true, "it ends at byte 40, inside its first header"},
      {"cut in the PE header", [](auto& f) { f.resize(h + 100); }, true, "it ends at byte 164, inside its headers"},
      {"no PE signature", [](auto& f) { f[h] = 'X'; }, false, "it has no PE header"},
      {"another processor", [](auto& f) { PeBuilder::put16(f, h + 4, 0x1C0); }, false,
       "it is made for another processor (machine type 0x01C0)"},
      {"an image too large", [](auto& f) { PeBuilder::put32(f, h + 80, 0x80000000u); }, false,
       "its headers are damaged (they ask for an image that no module of this game has)"},
      {"cut in its section's data", [](auto& f) { f.resize(f.size() - 1); }, true,
       "it ends at byte 1023, but its sections' data runs to byte 1024"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> file = good;
    c.spoil(file);
    const std::optional<PeFileProblem> problem = pe_file_problem(file);
    // Stops here when no problem is found, as the next lines read through the optional.
    ASSERT_TRUE(problem) << c.what;
    EXPECT_EQ(problem->cut_short, c.cut_short) << c.what;
    EXPECT_EQ(problem->why, c.why) << c.what;
  }
}

}  // namespace
