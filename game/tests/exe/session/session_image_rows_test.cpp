// The rows of the image-data table that fill the network layer's, the
// session screen's and the page logic's records: what their operands check,
// and what the runtime gives the rows it serves itself.
#include <map>
#include <string_view>

#include "exe/common/image_data.h"
#include "loader/image_rules.h"
#include "net/net_test.h"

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

// What an operand of the game's code gives is checked before it is used: a
// text, a file name, a format with its conversions or an interface id.
TEST_F(SessionImageRows, EveryOperandIsChecked) {
  size_t operands = 0;
  for (const ImageEntry& e : image_entries()) {
    const std::string_view name = e.name;
    if (!name.starts_with("net.") && !name.starts_with("lobby.") && !name.starts_with("pages.")) continue;
    if (e.rule.kind != ImageEntryKind::Operand) continue;
    ++operands;
    EXPECT_NE(e.rule.check, ImageCheck::None) << name;
  }
  EXPECT_GT(operands, 0u);
}

// A global the runtime gives is a word, or room for the whole table or text
// its routines write there.
TEST_F(SessionImageRows, EachGlobalHasRoomForWhatItsRoutinesWrite) {
  const std::map<std::string_view, uint32_t> rooms = {
      {"net.error_text", kNetErrorTextSize},
      {"net.player_table", kNetPlayerRecordSize * kNetPlayerSlots},
      {"net.provider_table", kProviderEntrySize * kProviderEntries},
      {"net.session_table", kSessionEntrySize * kSessionEntries},
      {"net.session_record", kNetSessionRecordSize},
      {"net.version_text", kNetVersionField},
      {"lobby.mission_name", kLobbyMissionNameSize},
      {"lobby.provider_rows", 4 * static_cast<uint32_t>(kProviderRows)},
  };
  size_t globals = 0, tables = 0;
  for (const ImageEntry& e : image_entries()) {
    const std::string_view name = e.name;
    if (!name.starts_with("net.") && !name.starts_with("lobby.") && !name.starts_with("pages.")) continue;
    if (e.rule.kind != ImageEntryKind::Storage) continue;
    ++globals;
    const auto room = rooms.find(name);
    if (room == rooms.end()) {
      EXPECT_EQ(e.rule.size, 4u) << name;
    } else {
      ++tables;
      EXPECT_EQ(e.rule.size, room->second) << name;
    }
  }
  EXPECT_EQ(tables, rooms.size());
  EXPECT_GT(globals, 20u);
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
