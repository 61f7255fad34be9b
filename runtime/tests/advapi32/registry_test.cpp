// The emulated registry: keys and handles, values, and the registry file
// that keeps them from one run to the next.
#include "advapi32/registry.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "guest_test.h"
#include "loader/imports.h"

namespace {
using namespace recomp;
namespace fs = std::filesystem;

constexpr uint32_t kHklm = 0x80000002;
constexpr uint32_t kHkcu = 0x80000001;
constexpr uint32_t kSuccess = 0, kFileNotFound = 2, kMoreData = 234;

class RegistryTest : public testkit::GuestTest {
 protected:
  static constexpr uint32_t kText = 0x00500000;    // key and value names
  static constexpr uint32_t kHandle = 0x00510000;  // phkResult
  static constexpr uint32_t kDisposition = 0x00510004;
  static constexpr uint32_t kType = 0x00510008;
  static constexpr uint32_t kSize = 0x0051000C;
  static constexpr uint32_t kData = 0x00520000;

  RegistryTest() {
    static int counter = 0;
    folder_ = fs::temp_directory_path() /
              ("registry-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(folder_);
    restart();
  }
  ~RegistryTest() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // A new run over the same game folder.
  void restart(const std::vector<RegistryRow>& defaults = {}) {
    host().registry = load_registry_file(folder_.string(), defaults);
  }
  fs::path file() const { return folder_ / "recomp-registry.txt"; }
  std::string file_text() const {
    std::ifstream in(file(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void write_file(const std::string& text) const { std::ofstream(file(), std::ios::binary) << text; }

  template <class... A>
  uint32_t api(std::string_view name, A... args) {
    return stdcall(resolve_advapi32(name), name, args...);
  }
  uint32_t text(std::string_view s, uint32_t slot = 0) { return plant_cstr(kText + 0x400 * slot, s); }

  // Opens a key; the handle, or 0 when the key doesn't exist.
  uint32_t open(uint32_t parent, std::string_view sub_key) {
    plant32(kHandle, 0);
    const uint32_t result = api("RegOpenKeyExA", parent, text(sub_key), 0, 0xF003F, kHandle);
    EXPECT_EQ(result == kSuccess, ctx.read32(kHandle) != 0) << sub_key;
    return result == kSuccess ? ctx.read32(kHandle) : 0;
  }
  // Creates or opens a key; (handle, disposition).
  std::pair<uint32_t, uint32_t> create(uint32_t parent, std::string_view sub_key) {
    EXPECT_EQ(api("RegCreateKeyExA", parent, text(sub_key), 0, 0, 0, 0xF003F, 0, kHandle, kDisposition), kSuccess);
    return {ctx.read32(kHandle), ctx.read32(kDisposition)};
  }
  void set(uint32_t key, std::string_view name, uint32_t type, const std::vector<uint8_t>& data) {
    plant_bytes(kData, data);
    EXPECT_EQ(api("RegSetValueExA", key, text(name, 1), 0, type, kData, data.size()), kSuccess);
  }
  void set_dword(uint32_t key, std::string_view name, uint32_t v) {
    set(key, name, 4, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
  }
  // The value's data, or nothing when the query doesn't find it.
  std::optional<std::vector<uint8_t>> query(uint32_t key, std::string_view name) {
    plant32(kSize, 0x1000);
    if (api("RegQueryValueExA", key, text(name, 1), 0, kType, kData, kSize) != kSuccess) return std::nullopt;
    std::vector<uint8_t> out(ctx.read32(kSize));
    copy_from_guest(ctx, out.data(), kData, static_cast<uint32_t>(out.size()));
    return out;
  }

  fs::path folder_;
};

TEST_F(RegistryTest, ResolvesTheFiveFunctionsOnly) {
  for (const char* name : {"RegOpenKeyExA", "RegCloseKey", "RegCreateKeyExA", "RegQueryValueExA", "RegSetValueExA"})
    EXPECT_NE(resolve_advapi32(name), nullptr) << name;
  for (const char* name : {"RegOpenKeyA", "RegDeleteValueA", "regclosekey", "RegQueryValueExW"})
    EXPECT_EQ(resolve_advapi32(name), nullptr) << name;
}

TEST_F(RegistryTest, ADwordReachesTheFileAsOneLine) {
  auto [game, disposition] = create(kHklm, "Software\\Maker\\Game");
  EXPECT_EQ(game, 0x104u);  // the run's first handle
  EXPECT_EQ(disposition, 1u);
  set_dword(game, "Volume", 1);
  EXPECT_EQ(file_text(), "Software\\Maker\\Game\\Volume=4:01000000\n");
  EXPECT_FALSE(fs::exists(folder_ / "recomp-registry.txt.tmp"));
}

TEST_F(RegistryTest, RootKeysAreAllTheSameRoot) {
  auto [game, disposition] = create(kHkcu, "\\Software\\Maker\\Game\\");
  set_dword(game, "Volume", 1);
  const uint32_t by_machine = open(kHklm, "Software\\Maker\\Game");
  const uint32_t by_user = open(kHkcu, "Software\\Maker\\Game");
  ASSERT_NE(by_machine, 0u);
  ASSERT_NE(by_user, 0u);
  EXPECT_NE(by_machine, by_user);  // every open is a new handle
  EXPECT_EQ(query(by_machine, "Volume"), query(by_user, "Volume"));
  EXPECT_EQ(ctx.read32(kType), 4u);

  // A sub key below a handle of the store.
  const uint32_t maker = open(0, "\\Software\\Maker\\");
  ASSERT_NE(maker, 0u);
  EXPECT_EQ(query(open(maker, "Game"), "Volume"), (std::vector<uint8_t>{1, 0, 0, 0}));

  // A sub key below a handle of the root is the sub key alone.
  const uint32_t root = open(kHklm, "");
  ASSERT_NE(root, 0u);
  EXPECT_EQ(query(open(root, "Software\\Maker\\Game"), "Volume"), (std::vector<uint8_t>{1, 0, 0, 0}));
}

TEST_F(RegistryTest, KeysExistByValuesBelowThemAndCompareWithCase) {
  auto [game, created] = create(kHklm, "Software\\Maker\\Game");
  set_dword(game, "Volume", 1);
  restart();  // created keys don't survive; the value does
  EXPECT_NE(open(kHklm, "Software\\Maker"), 0u);
  EXPECT_NE(open(kHklm, "Software\\Maker\\Game"), 0u);
  EXPECT_EQ(open(kHklm, "software\\maker\\game"), 0u);
  EXPECT_EQ(open(kHklm, "Software\\Mak"), 0u);  // a prefix of a name is no key
  EXPECT_EQ(open(kHklm, "Software\\Maker\\Game\\Volume"), 0u);
  EXPECT_NE(open(kHklm, ""), 0u);  // the root always exists
}

TEST_F(RegistryTest, CreatedKeysLastOnlyForTheRun) {
  EXPECT_EQ(create(kHklm, "Software\\Maker\\Empty").second, 1u);
  EXPECT_EQ(create(kHklm, "Software\\Maker\\Empty").second, 2u);
  EXPECT_NE(open(kHklm, "Software\\Maker\\Empty"), 0u);
  EXPECT_NE(open(kHklm, "Software\\Maker"), 0u);  // a created key's parents exist too
  restart();
  EXPECT_EQ(open(kHklm, "Software\\Maker\\Empty"), 0u);
  EXPECT_EQ(create(kHklm, "Software\\Maker\\Empty").second, 1u);

  // The disposition pointer may be 0.
  EXPECT_EQ(api("RegCreateKeyExA", kHklm, text("Other"), 0, 0, 0, 0, 0, kHandle, 0), kSuccess);
}

TEST_F(RegistryTest, QueryReportsSizesAndRefusesSmallBuffers) {
  auto [game, created] = create(kHklm, "Game");
  set_dword(game, "Volume", 0x11223344);
  const uint32_t name = text("Volume", 1);

  // No buffer: only the length.
  plant32(kSize, 0);
  EXPECT_EQ(api("RegQueryValueExA", game, name, 0, 0, 0, kSize), kSuccess);
  EXPECT_EQ(ctx.read32(kSize), 4u);

  // A buffer of 2 for 4 bytes.
  plant32(kSize, 2);
  plant32(kData, 0xEEEEEEEE);
  EXPECT_EQ(api("RegQueryValueExA", game, name, 0, kType, kData, kSize), kMoreData);
  EXPECT_EQ(ctx.read32(kSize), 4u);
  EXPECT_EQ(ctx.read32(kData), 0xEEEEEEEEu);

  // A buffer but no size: a size of 0.
  EXPECT_EQ(api("RegQueryValueExA", game, name, 0, 0, kData, 0), kMoreData);

  // Missing values write nothing.
  plant32(kSize, 77);
  plant32(kType, 77);
  EXPECT_EQ(api("RegQueryValueExA", game, text("Missing", 1), 0, kType, kData, kSize), kFileNotFound);
  EXPECT_EQ(ctx.read32(kSize), 77u);
  EXPECT_EQ(ctx.read32(kType), 77u);
}

TEST_F(RegistryTest, ValuesOutsideTheStoresHandlesLiveAtTheRoot) {
  set_dword(kHklm, "Loose", 5);
  set(kHklm, "", 1, {'x', 0});  // the default value of the root
  EXPECT_EQ(query(kHkcu, "Loose"), (std::vector<uint8_t>{5, 0, 0, 0}));
  EXPECT_EQ(query(open(kHklm, ""), "Loose"), (std::vector<uint8_t>{5, 0, 0, 0}));
  EXPECT_EQ(file_text(), "\\=1:7800\n\\Loose=4:05000000\n");

  // A closed handle is no handle of the store any more.
  const uint32_t key = create(kHklm, "Game").first;
  set_dword(key, "Inside", 1);
  EXPECT_EQ(api("RegCloseKey", key), kSuccess);
  EXPECT_EQ(api("RegCloseKey", 0x999), kSuccess);
  EXPECT_EQ(query(key, "Inside"), std::nullopt);
  EXPECT_EQ(query(key, "Loose"), (std::vector<uint8_t>{5, 0, 0, 0}));
}

TEST_F(RegistryTest, PathsDifferingInCaseAreTwoValues) {
  set_dword(kHklm, "Speed", 1);
  set_dword(kHklm, "speed", 2);
  set_dword(kHklm, "Speed", 3);  // replaces
  EXPECT_EQ(file_text(), "\\Speed=4:03000000\n\\speed=4:02000000\n");
}

TEST_F(RegistryTest, TheFileReadsLineByLine) {
  write_file(
      "Game\\Odd=3:0a0b0\n"          // the odd digit is dropped
      "Game\\Negative=-1:00\n"       // no unsigned type
      "Game\\Plus=+4:+f0A\r\n"       // a leading + in the type and in a pair; upper case
      "Game\\NoColon=4\n"
      "no equals sign\n"
      "Game\\NotHex=3:zz\n"
      "Game\\TooBig=4294967296:00\n"
      "Game\\Empty=3:\n"
      "\n"
      "Game\\Bad\xC3=3:01\n"         // broken UTF-8 costs only its own line
      "Game\\Caf\xC3\xA9=3:02\n"
      "Game\\Torn=3:0102");           // a last line without its line break
  restart();
  const RegistryStore& store = *host().registry;
  std::map<std::string, RegistryValue> expected = {
      {"Game\\Odd", {3, {0x0a, 0x0b}}},
      {"Game\\Plus", {4, {0x0f, 0x0a}}},
      {"Game\\Empty", {3, {}}},
      {"Game\\Caf\xC3\xA9", {3, {0x02}}},
      {"Game\\Torn", {3, {0x01, 0x02}}},
  };
  EXPECT_EQ(store.values, expected);

  // The next write replaces the file with what the store holds.
  set_dword(kHklm, "New", 1);
  EXPECT_EQ(file_text(),
            "Game\\Caf\xC3\xA9=3:02\nGame\\Empty=3:\nGame\\Odd=3:0a0b\nGame\\Plus=4:0f0a\nGame\\Torn=3:0102\n"
            "\\New=4:01000000\n");
}

TEST_F(RegistryTest, LatinOneNamesTravelAsUtf8) {
  const uint32_t key = create(kHklm, "Spiel").first;
  set(key, "Lautst\xE4rke", 3, {9});
  EXPECT_EQ(file_text(), "Spiel\\Lautst\xC3\xA4rke=3:09\n");
  restart();
  EXPECT_EQ(query(open(kHklm, "Spiel"), "Lautst\xE4rke"), (std::vector<uint8_t>{9}));
}

TEST_F(RegistryTest, NamesThatWouldBreakALineAreEscaped) {
  const uint32_t key = create(kHklm, "Game").first;
  set(key, "a=b", 3, {1});
  set(key, "two\nlines\r", 3, {2});
  set(key, "100%", 3, {3});  // needs nothing: stays plain
  set(key, "50%=", 3, {4});
  EXPECT_EQ(file_text(),
            "Game\\100%=3:03\n"
            "Game\\50%25%3D=%3:04\n"
            "Game\\a%3Db=%3:01\n"
            "Game\\two%0Alines%0D=%3:02\n");
  restart();
  const uint32_t again = open(kHklm, "Game");
  EXPECT_EQ(query(again, "a=b"), (std::vector<uint8_t>{1}));
  EXPECT_EQ(query(again, "two\nlines\r"), (std::vector<uint8_t>{2}));
  EXPECT_EQ(query(again, "100%"), (std::vector<uint8_t>{3}));
  EXPECT_EQ(query(again, "50%="), (std::vector<uint8_t>{4}));
  EXPECT_EQ(host().registry->values.size(), 4u);
}

TEST_F(RegistryTest, EveryValueThatLoadsSurvivesASaveAndALoad) {
  // An escaped name need not be UTF-8 once unescaped; written back plain its
  // line would be refused on the next load and the value lost.
  write_file("Game\\Bad%FF=%3:01\nGame\\Half%C3=%3:02\nGame\\Mixed%3D%C3%A9%FF=%3:03\n");
  restart();
  const std::map<std::string, RegistryValue> expected = {{"Game\\Bad\xFF", {3, {1}}},
                                                         {"Game\\Half\xC3", {3, {2}}},
                                                         {"Game\\Mixed=\xC3\xA9\xFF", {3, {3}}}};
  ASSERT_EQ(host().registry->values, expected);
  ASSERT_TRUE(save_registry_file(*host().registry));
  restart();
  EXPECT_EQ(host().registry->values, expected);
}

TEST_F(RegistryTest, PlainLinesReadAsTheyAlwaysDid) {
  // Percent signs and an "=" in a plain line keep their old meaning.
  write_file("Game\\50%3D=3:01\nGame\\a=b=3:02\nGame\\c=b=%3:03\nGame\\bad%zz=%3:04\n"
             // the digits' ranges, at both ends
             "Game\\G%G0=%3:05\nGame\\g%0g=%3:06\nGame\\colon%:0=%3:07\nGame\\slash%/0=%3:08\n"
             "Game\\at%@0=%3:09\nGame\\tick%0`=%3:0A\nGame\\%4f%4F%09%4a%41=%3:0B\n");
  restart();
  std::map<std::string, RegistryValue> expected = {{"Game\\50%3D", {3, {1}}}, {"Game\\OO\tJA", {3, {11}}}};
  EXPECT_EQ(host().registry->values, expected);
}

TEST_F(RegistryTest, LinesMayEndInACarriageReturn) {
  // (an odd digit left before the CR is dropped as at a line's end)
  write_file("Game\\a=3:05\r\nGame\\b=3:06\r\nGame\\c=3:075\r\n");
  restart();
  const std::map<std::string, RegistryValue> expected = {
      {"Game\\a", {3, {5}}}, {"Game\\b", {3, {6}}}, {"Game\\c", {3, {7}}}};
  EXPECT_EQ(host().registry->values, expected);
}

TEST_F(RegistryTest, AFileThatCannotBeReadGivesTheDefaults) {
  fs::create_directory(file());  // opens, but reading it fails
  restart({{"Software\\Maker\\Game", "Path", "C:\\GAME"}});
  ASSERT_NE(host().registry, nullptr);
  EXPECT_EQ(host().registry->values.size(), 1u);
}

TEST_F(RegistryTest, TheFileOverridesTheDefaults) {
  const std::vector<RegistryRow> defaults = {
      {"Software\\Maker\\Game", "Path", "C:\\GAME"},
      {"Software\\Maker\\Game", "Language", "en"},
  };
  restart(defaults);
  EXPECT_EQ(query(open(kHklm, "Software\\Maker\\Game"), "Path"),
            (std::vector<uint8_t>{'C', ':', '\\', 'G', 'A', 'M', 'E', 0}));
  EXPECT_EQ(ctx.read32(kType), 1u);
  EXPECT_FALSE(fs::exists(file()));  // defaults alone write nothing

  write_file("Software\\Maker\\Game\\Language=1:646500\n");
  restart(defaults);
  const uint32_t game = open(kHklm, "Software\\Maker\\Game");
  EXPECT_EQ(query(game, "Language"), (std::vector<uint8_t>{'d', 'e', 0}));
  EXPECT_EQ(query(game, "Path"), (std::vector<uint8_t>{'C', ':', '\\', 'G', 'A', 'M', 'E', 0}));
}

TEST_F(RegistryTest, AFailedWriteKeepsTheValueInTheStore) {
  host().registry->file_path = (folder_ / "missing-folder" / "recomp-registry.txt").string();
  set_dword(kHklm, "Kept", 7);
  EXPECT_EQ(query(kHklm, "Kept"), (std::vector<uint8_t>{7, 0, 0, 0}));
  EXPECT_FALSE(fs::exists(folder_ / "missing-folder"));
}

TEST_F(RegistryTest, AnOversizedValueIsRefused) {
  EXPECT_EQ(api("RegSetValueExA", kHklm, text("Huge"), 0, 3, kData, 0xFFFFFFFF), 87u);
  EXPECT_EQ(query(kHklm, "Huge"), std::nullopt);
  EXPECT_FALSE(fs::exists(file()));
  // Up to 1 MiB is a setting; one byte more is refused.
  EXPECT_EQ(api("RegSetValueExA", kHklm, text("Huge"), 0, 3, kData, (1u << 20) + 1), 87u);
  EXPECT_EQ(query(kHklm, "Huge"), std::nullopt);
  EXPECT_EQ(api("RegSetValueExA", kHklm, text("Large"), 0, 3, kData, 1u << 20), 0u);
  plant32(kSize, 0);
  EXPECT_EQ(api("RegQueryValueExA", kHklm, text("Large", 1), 0, kType, 0, kSize), kSuccess);
  EXPECT_EQ(ctx.read32(kSize), 1u << 20);
}

}  // namespace
