// The rows of the image-data table that fill the network layer's, the
// session screen's and the page logic's records: one entry per word, each
// inside its record, and what the runtime gives the rows it serves itself.
#include <set>
#include <string>
#include <string_view>

#include "exe/common/image_data.h"
#include "exe/session/session_pages.h"
#include "exe/session/session_screen.h"
#include "host/image_rules.h"
#include "session/net_test.h"

namespace game::exe::test {
namespace {

using SessionImageRows = NetTest;
using recomp::ImageCheck;
using recomp::ImageEntryKind;

const ImageEntry* find_entry(std::string_view name) {
  for (const ImageEntry& e : image_entries())
    if (name == e.name) return &e;
  return nullptr;
}

struct Record {
  std::string_view prefix;
  const char* begin;
  size_t size;
};

// The words the table leaves out because no chain of the game's code
// reaches them; they stop the run when first needed.
const std::set<std::string> kLeftOut = {
    "net.kind_local_text",  "net.kind_remote_text",    "net.kind_group_text",    "net.local_player_missing_text",
    "net.session_desc_block_failed_text", "net.session_password", "lobby.shared_picture", "lobby.version_open",
    "lobby.version_close",  "lobby.note_separator",    "lobby.multi_side_text"};

TEST_F(SessionImageRows, EveryWordOfTheRecordsHasOneEntryInsideItsRecord) {
  const Record records[] = {
      {"net.", reinterpret_cast<const char*>(&net_image_data()), sizeof(NetImageData)},
      {"lobby.", reinterpret_cast<const char*>(&lobby_image_data()), sizeof(LobbyImageData)},
      {"pages.", reinterpret_cast<const char*>(&session_page_data()), sizeof(SessionPageData)},
  };
  std::set<std::string> names;
  std::set<const uint32_t*> words;
  size_t total_words = 0;
  for (const Record& r : records) total_words += r.size / 4;
  for (const ImageEntry& e : image_entries()) {
    const std::string name = e.name;
    const Record* record = nullptr;
    for (const Record& r : records)
      if (name.starts_with(r.prefix)) record = &r;
    if (record == nullptr) continue;
    EXPECT_TRUE(names.insert(name).second) << name << " is named twice";
    EXPECT_EQ(kLeftOut.count(name), 0u) << name;
    const auto* word = reinterpret_cast<const char*>(e.word() + e.index);
    EXPECT_TRUE(word >= record->begin && word + 4 <= record->begin + record->size) << name;
    EXPECT_TRUE(words.insert(e.word() + e.index).second) << name << " fills a word another entry fills";
    if (e.rule.kind == ImageEntryKind::Operand) {
      EXPECT_NE(e.rule.operand.routine, 0u) << name;
      EXPECT_NE(e.rule.check, ImageCheck::None) << name;
      if (e.rule.check == ImageCheck::Format) {
        EXPECT_NE(e.rule.conversions, nullptr) << name;
      }
    }
  }
  EXPECT_EQ(words.size() + kLeftOut.size(), total_words);
}

TEST_F(SessionImageRows, TheRuntimeServesGlobalsImportsAndCallbacks) {
  const recomp::PeImage image;  // no imports: the runtime answers them itself
  auto resolve = [&](std::string_view name) {
    const ImageEntry* e = find_entry(name);
    EXPECT_NE(e, nullptr) << name;
    if (e == nullptr) return recomp::ImageResolution{};
    return recomp::resolve_image_rule(ctx, image, e->rule);
  };
  // A global is zeroed storage of its size.
  const auto error_text = resolve("net.error_text");
  ASSERT_TRUE(error_text.ok);
  for (uint32_t i = 0; i < kNetErrorTextSize; i += 4) ASSERT_EQ(ctx.read32(error_text.value + i), 0u) << i;
  // One pending set-up: the page logic edits the words the screen's entry fills.
  EXPECT_NE(find_entry("lobby.pending_balance"), nullptr);
  EXPECT_EQ(find_entry("pages.pending_balance"), nullptr);
  // An import word holds a routine the runtime serves.
  const auto find_first = resolve("lobby.find_first_file_slot");
  ASSERT_TRUE(find_first.ok);
  EXPECT_GE(ctx.read32(find_first.value), recomp::kImportSlotBase);
  // A callback's address reaches the game's routine through the dispatch.
  const auto callback = resolve("net.providers_callback");
  ASSERT_TRUE(callback.ok);
  EXPECT_GE(callback.value, recomp::kImportSlotBase);
  net_image_data().providers_callback = callback.value;
  providers = {"modem", "network"};
  EXPECT_EQ(ListServiceProviders(ctx), 2);
  EXPECT_EQ(GetServiceProviderName(ctx, 1, kNetScratch), 1);
  EXPECT_EQ(read_text(kNetScratch), "network");
  EXPECT_FALSE(ctx.functions.find(callback.value)) << "no routine is placed at a runtime callback";
}

}  // namespace
}  // namespace game::exe::test
