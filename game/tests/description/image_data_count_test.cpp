// The launcher's count of the image data a copy gives, without guest memory:
// every entry and every gap is counted, and of the gaps those the scene
// module's statics give in this copy, found through the toolkit library's
// exports as the loader would bind them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "description.h"
#include "exe/common/image_data.h"
#include "exe/common/toolkit_imports.h"
#include "exe/scenes/scene_tables.h"
#include "guest_test.h"
#include "loader/module_loader.h"
#include "pe/pe_image.h"
#include "pe_builder.h"

namespace game {
namespace {

using recomp::testkit::Assembler;
using recomp::testkit::PeBuilder;

constexpr uint32_t kBase = 0x400000u;
constexpr uint32_t kDataRva = 0x2000u;
constexpr uint32_t kToolkitBase = 0x11000000u;
constexpr uint32_t kConstructMessageHandler = 0x11001046u;

// An executable whose C start-up runs its static constructors with
// _initterm, one of them the error box reporter's: it builds the toolkit's
// message handler through an imported word and installs its class table,
// whose report operation names the line and the box styles and shows the
// box. With `ends_swapped` the constructors' table is handed over with its
// ends the wrong way round.
recomp::PeImage executable(bool ends_swapped = false) {
  PeBuilder b(kBase, false);
  const std::vector<uint32_t> words =
      b.imports({{"MSVCRT.dll", {{std::string("_initterm"), 0}}}, {"Harvolink.dll", {{std::string("HandlerCtor"), 0}}},
                 {"USER32.dll", {{std::string("MessageBoxA"), 0}}}});
  const uint32_t initterm = kBase + words[0], handler = kBase + words[1], box = kBase + words[2];
  b.align(16);
  Assembler a(b);
  const uint32_t reporter = kBase + kDataRva, table = reporter + 0x10, line = reporter + 0x20;
  const uint32_t styles = reporter + 0x40, c_table = reporter + 0x60, constructors = reporter + 0x70;

  const uint32_t reporter_initializer = a.at();
  a.raw({0xB9}), a.word(reporter);  // mov ecx, reporter
  a.raw({0xFF, 0x15}), a.word(handler);
  a.raw({0xC7, 0x05}), a.word(reporter), a.word(table);
  a.ret();
  const uint32_t report = a.at();
  a.raw({0x6A, 0x01});
  a.push(line);
  a.raw({0x8B, 0xCE});  // mov ecx, esi
  a.call_word(exe::toolkit::kConstructStringExSlot);
  a.raw({0x8B, 0x04, 0x85}), a.word(styles);  // mov eax, [styles + eax*4]
  a.call_word(box);
  a.ret();
  const uint32_t entry = a.at();
  a.push(c_table + 4);
  a.push(c_table);
  a.call_word(initterm);
  a.push(ends_swapped ? constructors : constructors + 8);
  a.push(ends_swapped ? constructors + 8 : constructors);
  a.call_word(initterm);
  a.raw({0x83, 0xC4, 0x10});  // add esp, 16
  a.ret();

  std::vector<uint8_t> data(0x100, 0);
  const auto put32 = [&](uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) data[at - reporter + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put32(table, report - 0x10);
  put32(table + 4, report);
  const std::string text = "\nGo on?";
  std::copy(text.begin(), text.end(), data.begin() + (line - reporter));
  for (uint32_t i = 0; i < 5; ++i) put32(styles + 4 * i, 0x10 * (i + 1));
  put32(constructors + 4, reporter_initializer);
  b.add_section({kDataRva, 0x100, data, false, 0xC0000040});
  b.set_entry(entry - kBase);
  std::optional<recomp::PeImage> image = recomp::parse_pe_image(b.build());
  EXPECT_TRUE(image.has_value());
  if (!image) return {};
  // The toolkit string's constructor is imported at its fixed word.
  image->imports.push_back({"harvolink.dll", std::string("StringCtor"), exe::toolkit::kConstructStringExSlot, 0});
  return *image;
}

// The toolkit library, exporting the handler's constructor at `at`.
recomp::ModuleImage toolkit(uint32_t at) {
  PeBuilder b(kToolkitBase, true);
  b.add_bytes(std::vector<uint8_t>(0x1100, 0));
  b.exports(1, {{std::string("HandlerCtor"), at - kToolkitBase, {}}});
  std::optional<recomp::PeImage> image = recomp::parse_pe_image(b.build());
  EXPECT_TRUE(image.has_value());
  return {"harvolink.dll", image ? *image : recomp::PeImage{}};
}

TEST(ImageDataCount, CountsEntriesGapsAndTheStaticsWords) {
  const std::vector<recomp::ModuleImage> bound = {{"morvanteth.exe", executable()}, toolkit(kConstructMessageHandler)};
  const recomp::ImageDataCount count = description().count_image_data(bound);
  const size_t words = exe::image_entries().size() + exe::image_gaps().size();
  EXPECT_EQ(count.total, words);
  EXPECT_EQ(count.found + count.not_found + count.gaps, count.total);
  EXPECT_GT(count.not_found, 0u);
  EXPECT_FALSE(count.first_missing.empty());
  // The statics' three words are given: the reporter's table, its line and
  // its styles; every other gap is open.
  EXPECT_EQ(count.gaps, exe::image_gaps().size() - 3);

  // With the word bound to another of the toolkit's routines no static
  // builds the handler, and the three stay open.
  const std::vector<recomp::ModuleImage> elsewhere = {{"morvanteth.exe", executable()}, toolkit(0x11001050u)};
  const recomp::ImageDataCount other = description().count_image_data(elsewhere);
  EXPECT_EQ(other.total, words);
  EXPECT_EQ(other.gaps, exe::image_gaps().size());
  EXPECT_EQ(other.found + 3, count.found);
  EXPECT_EQ(other.not_found, count.not_found);

  // Without the toolkit library nothing is bound to the word either.
  const std::vector<recomp::ModuleImage> alone = {{"morvanteth.exe", executable()}};
  EXPECT_EQ(description().count_image_data(alone).gaps, exe::image_gaps().size());

  // A table's ends out of order are refused as the start refuses them:
  // both ends are not found, and no static is looked for between them.
  const std::vector<recomp::ModuleImage> swapped = {{"morvanteth.exe", executable(true)},
                                                    toolkit(kConstructMessageHandler)};
  const recomp::ImageDataCount refused = description().count_image_data(swapped);
  EXPECT_EQ(refused.not_found, count.not_found + 2);
  EXPECT_EQ(refused.gaps, exe::image_gaps().size());
}

// The start, on the same copy: its line counts the entries found and not
// found and the gaps left open, a line names each entry not found, the
// statics are served, and the start goes on.
class ImageDataStart : public recomp::testkit::GuestTest {};

TEST_F(ImageDataStart, ReportsWhatTheCopyGivesAndGoesOn) {
  const std::vector<recomp::ModuleImage> modules = {{"morvanteth.exe", executable()}};
  const recomp::PeImage& image = modules.front().image;
  recomp::copy_module_image(ctx, image);
  for (const recomp::PeImport& import : image.imports)
    if (import.function == "HandlerCtor") ctx.write32(import.slot_address, kConstructMessageHandler);
  std::string text;
  {
    recomp::testkit::CapturedOutput output;
    description().resolve_image_data(ctx, modules);
    text = output.text();
  }
  unsigned found = 0, total = 0, not_found = 0, gaps = 0;
  ASSERT_EQ(std::sscanf(text.c_str(), "image data: %u of %u entries found, %u not found, %u gaps", &found, &total,
                        &not_found, &gaps),
            4)
      << text;
  EXPECT_EQ(total, exe::image_entries().size());
  EXPECT_EQ(found + not_found, total);
  EXPECT_GT(not_found, 0u);
  EXPECT_EQ(gaps, exe::image_gaps().size() - 3);
  size_t lines = 0;
  for (size_t at = text.find("\nimage data not found: "); at != std::string::npos;
       at = text.find("\nimage data not found: ", at + 1))
    ++lines;
  EXPECT_EQ(lines, not_found);
  // This copy's script loader gives no key: the text fixes tell each file's
  // key from its letters, and the start says so.
  EXPECT_THAT(text, ::testing::HasSubstr("\ntext key: not found in this copy (scripts.text_key)"));
  EXPECT_FALSE(ctx.host->text_key.has_value());
  // The launcher counts what the start finds, by the same checks.
  const recomp::ImageDataCount count = description().count_image_data(modules);
  EXPECT_EQ(count.not_found, not_found);
  // The reporter's static is served where the copy's table names it.
  EXPECT_NE(exe::scene_image_data().error_box_reporter_table, 0u);
  exe::scene_image_data() = {};
}

}  // namespace
}  // namespace game
