// The library's start: the initializer tables its C start-up runs, read from
// the entry's code in a small library assembled here, run when the start is
// called with DLL_PROCESS_ATTACH.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "engine/startup/library_start.h"
#include "engine_fixture.h"
#include "loader/module_loader.h"
#include "pe/pe_image.h"
#include "pe_builder.h"

namespace game::engine::ENGINE_NS::test {
namespace {

using recomp::testkit::Assembler;
using recomp::testkit::PeBuilder;

constexpr uint32_t kBase = Library::kModuleBase;
constexpr uint32_t kDataRva = 0x8000u;
constexpr uint32_t kDllProcessAttach = 1;

// What a variant changes: the table loop calls through the word ESI
// points at; the second table's bounds are handed over swapped, or its end
// `end_extra` bytes further on; a word lies in the gap after the first.
struct Variant {
  bool memory_loop = false, swapped = false;
  uint32_t end_extra = 0, gap_word = 0;
};

class LibraryStartTest : public recomp::testkit::GuestTest {
 protected:
  // A start-up laid out as the C runtime's: the entry calls the runtime's
  // start, which calls the C initialization, which runs the C initializers
  // and then the static constructors through the table loop. Beside them a
  // copy of one table into another (both bounds in the data, but a callee
  // that calls nothing) that is no initializer table.
  recomp::PeImage build(const std::vector<uint32_t>& c_words, const std::vector<uint32_t>& cpp_words, Variant v = {}) {
    PeBuilder b(kBase, true);
    Assembler a(b);
    const uint32_t data = kBase + kDataRva;
    c_begin = data;
    c_end = c_begin + 4 * static_cast<uint32_t>(c_words.size());
    cpp_begin = c_end + 0x10;
    cpp_end = cpp_begin + 4 * static_cast<uint32_t>(cpp_words.size()) + v.end_extra;

    uint32_t initterm = 0;
    if (v.memory_loop) {
      initterm = a.at();
      a.raw({0x56, 0x8B, 0x74, 0x24, 0x08});  // push esi; mov esi, [esp + 8]
      a.raw({0x3B, 0x74, 0x24, 0x0C});        // cmp esi, [esp + 12]
      a.raw({0x73, 0x0C});                    // jae done
      a.raw({0x83, 0x3E, 0x00});              // cmp dword [esi], 0
      a.raw({0x74, 0x02});                    // je next
      a.raw({0xFF, 0x16});                    // call [esi]
      a.raw({0x83, 0xC6, 0x04});              // next: add esi, 4
      a.raw({0xEB, 0xEE});                    // jmp to the cmp
      a.raw({0x5E});                          // done: pop esi
      a.ret();
    } else {
      initterm = a.initializer_loop();
    }
    const uint32_t copy = a.at();
    a.ret();
    const uint32_t c_init = a.at();
    a.push(cpp_begin + 0x20);  // the copy: destination, source
    a.push(c_begin);
    a.call(copy);
    a.raw({0x83, 0xC4, 0x08});  // add esp, 8
    a.push(c_end);
    a.push(c_begin);
    a.call(initterm);
    a.raw({0x83, 0xC4, 0x08});
    a.raw({0xB9}), a.word(v.swapped ? cpp_begin : cpp_end);  // mov ecx, end
    a.raw({0x51});                                            // push ecx
    a.push(v.swapped ? cpp_end : cpp_begin);
    a.call(initterm);
    a.raw({0x83, 0xC4, 0x08});
    a.ret();
    const uint32_t runtime_start = a.at();
    a.call(c_init);
    a.raw({0xB8, 0x01, 0x00, 0x00, 0x00});  // mov eax, 1
    a.ret();
    entry = a.at();
    a.raw({0x83, 0x7C, 0x24, 0x08, 0x01});  // cmp dword [esp + 8], DLL_PROCESS_ATTACH
    const uint32_t skip = a.branch({0x0F, 0x85});
    a.call(runtime_start);
    a.land(skip);
    a.raw({0xB8, 0x01, 0x00, 0x00, 0x00});
    a.raw({0xC2, 0x0C, 0x00});  // ret 12
    b.set_entry(entry - kBase);

    const uint32_t size = std::max<uint32_t>(0x100, (cpp_begin + 4 * static_cast<uint32_t>(cpp_words.size()) - data + 0xFF) & ~0xFFu);
    std::vector<uint8_t> bytes(size, 0);
    const auto put = [&](uint32_t at, const std::vector<uint32_t>& words) {
      for (size_t i = 0; i < words.size(); ++i)
        for (int k = 0; k < 4; ++k) bytes[at - data + 4 * i + k] = static_cast<uint8_t>(words[i] >> (8 * k));
    };
    put(c_begin, c_words);
    put(cpp_begin, cpp_words);
    put(c_end, {v.gap_word});
    b.add_section({kDataRva, size, bytes, false, 0xC0000040});
    std::optional<recomp::PeImage> image = recomp::parse_pe_image(b.build());
    EXPECT_TRUE(image.has_value());
    if (!image) return {};
    recomp::copy_module_image(ctx, *image);
    return *image;
  }

  // Ends an entry laid out by the test (mov eax, 1; ret 12), adds the data
  // section and maps the image.
  recomp::PeImage map_entry(PeBuilder& b, Assembler& a, std::vector<uint8_t> data) {
    a.raw({0xB8, 0x01, 0x00, 0x00, 0x00});  // mov eax, 1
    a.raw({0xC2, 0x0C, 0x00});              // ret 12
    b.set_entry(entry - kBase);
    const auto size = static_cast<uint32_t>(data.size());
    b.add_section({kDataRva, size, std::move(data), false, 0xC0000040});
    std::optional<recomp::PeImage> image = recomp::parse_pe_image(b.build());
    EXPECT_TRUE(image.has_value());
    if (!image) return {};
    recomp::copy_module_image(ctx, *image);
    return *image;
  }

  uint32_t attach(uint32_t reason = kDllProcessAttach) {
    return call<recomp::Stdcall, uint32_t(uint32_t, uint32_t, uint32_t)>(entry, kBase, reason, 0u);
  }

  // Initializers that note their order.
  std::vector<int> order;
  void initializer(uint32_t address, int n) {
    fake(address).does([this, n](recomp::GuestContext&) { order.push_back(n); });
  }

  uint32_t entry = 0;
  uint32_t c_begin = 0, c_end = 0, cpp_begin = 0, cpp_end = 0;
};

constexpr uint32_t kFirst = kBase + 0x3010u, kSecond = kBase + 0x3020u, kThird = kBase + 0x3030u;

ENGINE_TEST_F(LibraryStartTest, RunsTheCInitializersThenTheStaticConstructorsOnAttach) {
  const recomp::PeImage image = build({0, kFirst, 0, kSecond}, {kThird, 0});
  initializer(kFirst, 1);
  initializer(kSecond, 2);
  initializer(kThird, 3);
  const std::vector<InitializerTable> tables = BindLibraryStart<Library>(ctx, image);
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0].begin, c_begin);
  EXPECT_EQ(tables[0].end, c_end);
  EXPECT_EQ(tables[1].begin, cpp_begin);
  EXPECT_EQ(tables[1].end, cpp_end);

  EXPECT_EQ(attach(), 1u);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  // Another reason runs nothing.
  EXPECT_EQ(attach(0), 1u);
  EXPECT_EQ(attach(2), 1u);
  EXPECT_EQ(order.size(), 3u);
}

// What bounds a table: a loop calling through the word a register points at
// counts as one; swapped bounds, an end past the section, or more than 4,096
// words do not; a word no routine serves just past a table's end is no part
// of it.
ENGINE_TEST_F(LibraryStartTest, WhatBoundsATable) {
  const uint32_t unknown = kBase + 0xfff44u;
  initializer(kFirst, 1);
  initializer(kThird, 3);
  struct Case {
    const char* what;
    std::vector<uint32_t> cpp;
    Variant v;
    size_t tables;
  };
  const Case cases[] = {
      {"a loop calling [esi]", {kThird}, {.memory_loop = true}, 2},
      {"swapped bounds", {kThird}, {.swapped = true}, 1},
      {"an end past the section", {kThird}, {.end_extra = 0x1000}, 1},
      {"4,096 words", std::vector<uint32_t>(4096, 0), {}, 2},
      {"4,097 words", std::vector<uint32_t>(4097, 0), {}, 1},
      {"an unknown word after the first table", {kThird}, {.gap_word = unknown}, 2},
  };
  for (const Case& c : cases) {
    order.clear();
    const recomp::PeImage image = build({kFirst}, c.cpp, c.v);
    const std::vector<InitializerTable> tables = BindLibraryStart<Library>(ctx, image);
    ASSERT_EQ(tables.size(), c.tables) << c.what;
    EXPECT_EQ((std::pair{tables[0].begin, tables[0].end}), (std::pair{c_begin, c_end})) << c.what;
    if (c.tables == 2) { EXPECT_EQ((std::pair{tables[1].begin, tables[1].end}), (std::pair{cpp_begin, cpp_end})) << c.what; }
    EXPECT_EQ(attach(), 1u) << c.what;
    EXPECT_EQ(order, c.tables == 2 && c.cpp[0] == kThird ? (std::vector<int>{1, 3}) : (std::vector<int>{1})) << c.what;
  }
}

// A word no routine serves stops the start before any initializer ran,
// naming the library, the word and its table.
ENGINE_TEST_F(LibraryStartTest, AWordNoRoutineServesStopsNamingIt) {
  const uint32_t unknown = kBase + 0xfff44u;  // past both libraries' images
  ASSERT_FALSE(ctx.functions.contains(unknown));
  const recomp::PeImage image = build({kFirst, 0}, {0, unknown});
  initializer(kFirst, 1);
  BindLibraryStart<Library>(ctx, image);
  const std::string message = recomp::testkit::fatal_message([&] { attach(); });
  EXPECT_THAT(message, ::testing::HasSubstr(std::string(Library::kFileName) + "'s start"));
  EXPECT_THAT(message, ::testing::HasSubstr(recomp::hex8(unknown) + " at " + recomp::hex8(cpp_begin + 4)));
  EXPECT_THAT(message, ::testing::HasSubstr(recomp::hex8(cpp_begin) + ".." + recomp::hex8(cpp_end)));
  EXPECT_THAT(message, ::testing::HasSubstr("is not known to this build"));
  EXPECT_TRUE(order.empty());
}

// A start-up linked against the C runtime library runs its table with the
// library's _initterm, through the import word.
ENGINE_TEST_F(LibraryStartTest, ATableRunByTheRuntimeLibrarysInittermIsRunToo) {
  PeBuilder b(kBase, true);
  const uint32_t slot = kBase + b.imports({{"MSVCRT.dll", {{std::string("_initterm"), 0}}}})[0];
  b.align(16);
  Assembler a(b);
  entry = a.at();
  const uint32_t begin = kBase + kDataRva, end = begin + 12;
  a.push(end);
  a.push(begin);
  a.call_word(slot);
  a.raw({0x83, 0xC4, 0x08});  // add esp, 8
  std::vector<uint8_t> data(0x20, 0);
  for (int k = 0; k < 4; ++k) data[8 + k] = static_cast<uint8_t>(kSecond >> (8 * k));
  const recomp::PeImage image = map_entry(b, a, data);
  initializer(kSecond, 2);
  const std::vector<InitializerTable> tables = BindLibraryStart<Library>(ctx, image);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].begin, begin);
  EXPECT_EQ(tables[0].end, end);
  EXPECT_EQ(attach(), 1u);
  EXPECT_EQ(order, (std::vector<int>{2}));
}

// At most eight _initterm calls are read in one routine: a ninth's table is
// not taken.
ENGINE_TEST_F(LibraryStartTest, EightInittermCallsARoutineAreRead) {
  PeBuilder b(kBase, true);
  const uint32_t slot = kBase + b.imports({{"MSVCRT.dll", {{std::string("_initterm"), 0}}}})[0];
  b.align(16);
  Assembler a(b);
  entry = a.at();
  const uint32_t data = kBase + kDataRva;
  for (uint32_t k = 0; k < 9; ++k) {
    a.push(data + 8 * k + 4);
    a.push(data + 8 * k);
    a.call_word(slot);
    a.raw({0x83, 0xC4, 0x08});  // add esp, 8
  }
  const std::vector<InitializerTable> tables =
      BindLibraryStart<Library>(ctx, map_entry(b, a, std::vector<uint8_t>(0x100, 0)));
  ASSERT_EQ(tables.size(), 8u);
  for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(tables[k].begin, data + 8 * k) << k;
}

// The table loop is looked for three calls below the entry and no deeper.
ENGINE_TEST_F(LibraryStartTest, TablesAreLookedForThreeCallsDeep) {
  PeBuilder b(kBase, true);
  Assembler a(b);
  const uint32_t data = kBase + kDataRva, shallow = data, deep = data + 0x10;
  const uint32_t loop = a.initializer_loop();
  const uint32_t r4 = a.at();  // four calls down: its table is not read
  a.push(deep + 4), a.push(deep), a.call(loop), a.raw({0x83, 0xC4, 0x08}), a.ret();
  const uint32_t r3 = a.at();  // three calls down
  a.push(shallow + 4), a.push(shallow), a.call(loop), a.raw({0x83, 0xC4, 0x08});
  a.call(r4), a.ret();
  const uint32_t r2 = a.at();
  a.call(r3), a.ret();
  const uint32_t r1 = a.at();
  a.call(r2), a.ret();
  entry = a.at();
  a.call(r1);
  const std::vector<InitializerTable> tables =
      BindLibraryStart<Library>(ctx, map_entry(b, a, std::vector<uint8_t>(0x100, 0)));
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].begin, shallow);
}

// A table word may name an import slot: one the runtime serves runs; one it
// does not serve, or past the slots, stops the start.
int import_runs = 0;
void served_import(recomp::GuestContext&) { ++import_runs; }
ENGINE_TEST_F(LibraryStartTest, ATableWordNamingAnImportSlotRunsItWhenServed) {
  ctx.import_slots.clear();
  ctx.import_slots.push_back({"served", &served_import});
  ctx.import_slots.push_back({"unserved", nullptr});
  const recomp::PeImage served = build({recomp::kImportSlotBase}, {0});
  BindLibraryStart<Library>(ctx, served);
  import_runs = 0;
  EXPECT_EQ(attach(), 1u);
  EXPECT_EQ(import_runs, 1);
  for (uint32_t k : {1u, 2u, 0x100u}) {
    const recomp::PeImage image = build({recomp::kImportSlotBase + k}, {0});
    BindLibraryStart<Library>(ctx, image);
    const std::string message = recomp::testkit::fatal_message([&] { attach(); });
    EXPECT_THAT(message, ::testing::HasSubstr("is not known to this build")) << k;
  }
  EXPECT_EQ(import_runs, 1);
}

// An entry that is a DllMain of its own, with no C start-up: served, it runs
// nothing and answers 1.
ENGINE_TEST_F(LibraryStartTest, AnEntryWithoutAStartUpRunsNothing) {
  PeBuilder b(kBase, true);
  Assembler a(b);
  entry = a.at();
  a.raw({0xB8, 0x01, 0x00, 0x00, 0x00});
  a.raw({0xC2, 0x0C, 0x00});
  b.set_entry(entry - kBase);
  std::optional<recomp::PeImage> image = recomp::parse_pe_image(b.build());
  ASSERT_TRUE(image.has_value());
  recomp::copy_module_image(ctx, *image);
  EXPECT_TRUE(BindLibraryStart<Library>(ctx, *image).empty());
  EXPECT_EQ(attach(), 1u);

  // A library without an entry has no start to serve.
  image->entry = 0;
  EXPECT_TRUE(BindLibraryStart<Library>(ctx, *image).empty());
}

}  // namespace
}  // namespace game::engine::ENGINE_NS::test
